#pragma once
// TfrmTask ("备忘录"): one memo of the memo page (82), modeless and shared: the page's New and
// Edit show it on the page's current memo. Enter moves to the next field (not in the
// description); "添加主题" adds a topic to the pick list of this window. Closing writes the
// page's memos in one transaction; a failed write asks again and may keep the window open.
#include "forms/rowdialog.h"

class QAction;
class QComboBox;

namespace kv {
class Dataset;
}
namespace kv::lists {
struct RecordRequest;
}

namespace kv::statistics {

class TfrmTask : public forms::RowDialog {
    Q_OBJECT
public:
    // Shows the shared window on the current row of the request's memo list.
    static void open(const lists::RecordRequest &r);
    static TfrmTask *instance();

    TfrmTask(Dataset *task, QWidget *parent = nullptr);

    QComboBox *topicBox() const;
    QAction *addTopicAction = nullptr;
    // "添加主题": asks for a topic and offers it in the pick list.
    void addTopic();
};

} // namespace kv::statistics
