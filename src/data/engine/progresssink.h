#pragma once
// What long work reports its progress to, without knowing the window that shows it
// (forms/progress.h: TfrmProgress). A null sink reports nothing and is never cancelled.
#include <QString>

namespace kv {

class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    // Starts a run of `count` steps with a caption.
    virtual void start(const QString &caption, int count) = 0;
    // Reached step `row`; false when the user asked to stop.
    virtual bool step(int row) = 0;
    virtual void finish() = 0;
};

} // namespace kv
