#pragma once
// The template window of every design command: the report designer on the template (with the
// document's data), the engine's preview of it on that data, and the template's text as
// "源代码". F5 lays the template out again and switches between the page and the preview.
// "保存" writes the file (checked by the engine first), "另存为" under another name.
#include "platform/report/reportengine.h"

#include <QWidget>
#include <functional>

class QPlainTextEdit;
class QTabWidget;

namespace kv::report {

class ReportDesigner;
class ReportPreview;

class TemplateEditor : public QWidget {
    Q_OBJECT
public:
    // The binder gives the engine its data links and variables (the caller's live data).
    using Binder = std::function<void(ReportEngine &)>;
    enum class Tab { Design, Preview, Source };

    explicit TemplateEditor(QWidget *parent = nullptr);
    void setBinder(Binder binder);
    // The data tree of the designer is filled from the engine the binder bound (reloadAndPreview).

    bool openFile(const QString &path, QString *error);
    // Saves to the file opened; the engine's check runs first. On failure nothing is lost: the
    // window stays open with the change.
    bool save(QString *error);
    bool saveAs(const QString &path, QString *error);
    // Lays out the template as it stands; false with the message shown when it has an error.
    bool reloadAndPreview();

    QString text() const;
    void setText(const QString &text);
    QString message() const;
    ReportPreview *preview() const { return preview_; }
    ReportDesigner *designer() const { return designer_; }
    QPlainTextEdit *sourceView() const { return edit_; }
    void showTab(Tab tab);
    Tab currentTab() const;

    // Answers the question asked on closing with unsaved changes (tests): QMessageBox's
    // Save, Discard or Cancel.
    static void setCloseQuestionHook(std::function<int(const QString &)> hook);

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void takeSource();
    void updateTitle();

    QString path_;
    Binder binder_;
    QTabWidget *tabs_ = nullptr;
    ReportDesigner *designer_ = nullptr;
    QPlainTextEdit *edit_ = nullptr;
    ReportPreview *preview_ = nullptr;
    bool sourceEdited_ = false;
};

} // namespace kv::report
