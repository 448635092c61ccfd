#pragma once
// The template editor of administrators: the template's text on the left, the report laid
// out on live data on the right. "重新载入并预览" reads the text as it stands and lays it
// out again at once; "保存" writes the file. There is no drag-and-drop designer: the text
// is the template.
#include "platform/report/reportengine.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPlainTextEdit;

namespace kv::report {

class ReportPreview;

class TemplateEditor : public QWidget {
    Q_OBJECT
public:
    // The binder gives the engine its data links and variables (the caller's live data).
    using Binder = std::function<void(ReportEngine &)>;

    explicit TemplateEditor(QWidget *parent = nullptr);
    void setBinder(Binder binder) { binder_ = std::move(binder); }

    bool openFile(const QString &path, QString *error);
    bool save(QString *error);
    // Lays out the text in the editor; false with the message shown when it has an error.
    bool reloadAndPreview();

    QString text() const;
    void setText(const QString &text);
    QString message() const;
    ReportPreview *preview() const { return preview_; }

private:
    QString path_;
    Binder binder_;
    QPlainTextEdit *edit_ = nullptr;
    QLabel *message_ = nullptr;
    ReportPreview *preview_ = nullptr;
};

} // namespace kv::report
