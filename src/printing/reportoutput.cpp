/*
 * Turns a print request, or a template with a caller's binding, into laid-out pages, a file, a
 * preview or an open template editor. Rendering loads a template into a local ReportEngine, binds
 * the data and lays it out; for a request the hub fills its datasets first, because that step also
 * chooses the template file. Those datasets are shared through printHub, so a later fill replaces
 * what an earlier binding reads. runEditorOutput serves the document editors and decides when the
 * record is saved, hidden or closed around the output.
 */
#include "printing/reportoutput.h"

#include "forms/messages.h"
#include "forms/progress.h"
#include "forms/waitcursor.h"
#include "lists/documentkind.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportexport.h"
#include "platform/report/reportrender.h"
#include "platform/report/templateeditor.h"
#include "printing/emailchoice.h"
#include "printing/printhub.h"
#include "printing/printwindow.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace kv::printing {

namespace {

// The returned reference lets the setter below replace the stored callback; while it is empty, the
// real file dialog is used. The two hooks after it work the same way.
std::function<QString(const QString &, const QString &)> &saveHook()
{
    static std::function<QString(const QString &, const QString &)> h;
    return h;
}
std::function<QString()> &templateHook()
{
    static std::function<QString()> h;
    return h;
}
std::function<void(const QString &)> &openHook()
{
    static std::function<void(const QString &)> h;
    return h;
}

// The progress window through the steps of one output; hidden on every way out.
struct Steps {
    explicit Steps(const QString &caption, int count)
    {
        if (frmProgress)
            frmProgress->start(caption, count);
    }
    // Without a progress window the answer is true, so the output runs to its end; false tells the
    // caller to stop.
    bool step(int n) { return !frmProgress || frmProgress->step(n); }
    ~Steps()
    {
        if (frmProgress)
            frmProgress->finish();
    }
};

} // namespace

QString extensionOf(FileFormat format)
{
    switch (format) {
    case FileFormat::Word: return QStringLiteral("rtf");
    case FileFormat::Excel: return QStringLiteral("xlsx");
    case FileFormat::Html: return QStringLiteral("html");
    case FileFormat::Report: return QStringLiteral("rmp");
    case FileFormat::Pdf: return QStringLiteral("pdf");
    }
    return {};
}

QString filterOf(FileFormat format)
{
    switch (format) {
    case FileFormat::Word: return QStringLiteral("WORD文件(*.rtf)");
    case FileFormat::Excel: return QStringLiteral("EXCEL文件(*.xlsx)");
    case FileFormat::Html: return QStringLiteral("HTML文件(*.html)");
    case FileFormat::Report: return QStringLiteral("报表文件(*.rmp)");
    case FileFormat::Pdf: return QStringLiteral("PDF文件(*.pdf)");
    }
    return {};
}

QString exportFailedText(FileFormat format)
{
    switch (format) {
    case FileFormat::Word: return QStringLiteral("不能保存为Word格式,请检查是否装有Word。");
    case FileFormat::Excel: return QStringLiteral("不能保存为Excel格式,请检查是否装有Excel。");
    case FileFormat::Html: return QStringLiteral("不能保存为Html格式.");
    case FileFormat::Report: return QStringLiteral("不能保存为报表文件。");
    case FileFormat::Pdf: return QStringLiteral("不能保存为PDF格式。");
    }
    return {};
}

// The extension is appended, not swapped, so a dot inside a name survives: for Pdf "offer.v2"
// becomes "offer.v2.pdf", while "offer.PDF" stays as it is because the comparison ignores case.
QString withExtension(const QString &path, FileFormat format)
{
    const QString ext = extensionOf(format);
    if (QFileInfo(path).suffix().compare(ext, Qt::CaseInsensitive) == 0)
        return path;
    return path + QLatin1Char('.') + ext;
}

namespace {

// A cancelled preparation ends with no message (an empty *error).
bool cancelled(QString *error)
{
    // The result is false either way, so callers can return it directly; the text of a real
    // failure stays when nobody cancelled.
    if (error && frmProgress && frmProgress->cancelled())
        error->clear();
    return false;
}

// The request's data read by the hub and bound to its template in `engine`.
bool loadRequest(const lists::PrintRequest &request, report::ReportEngine &engine, Steps &steps, QString *error)
{
    if (!printHub) {
        if (error)
            *error = QStringLiteral("打印系统尚未启动。");
        return false;
    }
    lists::TemplateChoice choice;
    // A failed fill and a stop at the first step both leave here. The template can be loaded only
    // after this, since fillReport sets choice.file.
    if (!printHub->fillReport(request, &choice, error) || !steps.step(1))
        return cancelled(error);
    if (!engine.loadTemplate(choice.file, error))
        return false;
    printHub->bindReport(engine, request, choice);
    return true;
}

bool loadWith(const QString &templateFile, const std::function<void(report::ReportEngine &engine)> &bind,
              report::ReportEngine &engine, Steps &steps, QString *error)
{
    if (!engine.loadTemplate(templateFile, error))
        return false;
    if (bind)
        bind(engine);
    return steps.step(1) || cancelled(error);
}

// The engine's report written to `path`: a PDF page by page as the pages are laid out, the
// other formats from the whole report.
bool writeEngine(report::ReportEngine &engine, Steps &steps, FileFormat format, const QString &path, QString *error,
                 bool *written)
{
    // Cleared before the work so that an early return leaves the caller's flag defined;
    // finishFileOutput reads it together with the result.
    if (written)
        *written = false;
    if (format == FileFormat::Pdf) {
        // The bar shows the pages written; stopping it leaves no file.
        bool done = false;
        // The callback runs while the file is being written, and its false answer stops the
        // writer. done tells whether a file came out, which the result alone does not: with ok
        // false and done true the error text is kept, because finishFileOutput shows it and still
        // opens the file.
        const bool ok = report::writePdf(engine, path, error, &done, [&](int) { return steps.step(1); });
        if (written)
            *written = done;
        if (!ok && !done)
            cancelled(error);
        return ok;
    }
    report::PreparedReport pages;
    if (!engine.prepare(&pages, error) || !steps.step(2))
        return cancelled(error);
    return writeReport(pages, format, path, error, written);
}

} // namespace

bool prepareRequest(const lists::PrintRequest &request, report::PreparedReport *pages, QString *error)
{
    WaitCursor wait;
    Steps steps(QStringLiteral("正在准备报表…"), 2);
    report::ReportEngine engine;
    if (!loadRequest(request, engine, steps, error) || !engine.prepare(pages, error))
        return false;
    steps.step(2);
    return true;
}

bool prepareWith(const QString &templateFile, const std::function<void(report::ReportEngine &engine)> &bind,
                 report::PreparedReport *pages, QString *error)
{
    WaitCursor wait;
    Steps steps(QStringLiteral("正在准备报表…"), 2);
    report::ReportEngine engine;
    if (!loadWith(templateFile, bind, engine, steps, error) || !engine.prepare(pages, error) || !steps.step(2))
        return cancelled(error);
    return true;
}

bool writeWith(const QString &templateFile, const std::function<void(report::ReportEngine &engine)> &bind,
               FileFormat format, const QString &path, QString *error, bool *written)
{
    if (written)
        *written = false;
    WaitCursor wait;
    Steps steps(QStringLiteral("正在准备报表…"), 2);
    report::ReportEngine engine;
    return loadWith(templateFile, bind, engine, steps, error) && writeEngine(engine, steps, format, path, error, written);
}

bool showReport(const lists::PrintRequest &request, report::ReportPreview::Mode mode, QWidget *parent, QString *error)
{
    report::PreparedReport pages;
    if (!prepareRequest(request, &pages, error))
        return false;
    const lists::DocumentKind *kind = lists::kindFor(request.moduleCode);
    const QString title = (kind ? kind->print.caption : QString()) + request.key.trimmed();
    // The wait cursor and the progress window belong to prepareRequest and are gone by now, so
    // they do not cover the preview. The pages are moved into it and must not be used afterwards.
    report::ReportPreview::showPreview(std::move(pages), mode, title, parent);
    return true;
}

// Takes pages that are already laid out, so it needs neither the hub nor a template. A format
// outside the switch writes nothing and returns false.
bool writeReport(const report::PreparedReport &pages, FileFormat format, const QString &path, QString *error,
                 bool *written)
{
    WaitCursor wait;
    if (written)
        *written = false;
    switch (format) {
    case FileFormat::Word: return report::exportRtf(pages, path, error, written);
    case FileFormat::Excel: return report::exportXlsx(pages, path, error, written);
    case FileFormat::Html: return report::exportHtml(pages, path, error, written);
    case FileFormat::Report: return pages.save(path, error, written);
    case FileFormat::Pdf: return report::writePdf(pages, path, error, written);
    }
    return false;
}

bool writeRequest(const lists::PrintRequest &request, FileFormat format, const QString &path, QString *error,
                  bool *written)
{
    if (written)
        *written = false;
    WaitCursor wait;
    Steps steps(QStringLiteral("正在准备报表…"), 2);
    report::ReportEngine engine;
    return loadRequest(request, engine, steps, error) && writeEngine(engine, steps, format, path, error, written);
}

// The two flags give three outcomes: with neither set, the failure is shown and the result is
// false; written but not ok shows the error, then still opens the file and returns true; ok opens
// it without a message.
bool finishFileOutput(QWidget *parent, const QString &title, FileFormat format, const QString &path, bool ok,
                      bool written, const QString &error)
{
    if (!ok && !written) {
        if (!error.isEmpty()) // a cancelled preparation says nothing
            showMessage(parent, title, exportFailedText(format) + QLatin1Char('\n') + QDir::toNativeSeparators(path) + QLatin1Char('\n') + error);
        return false;
    }
    if (!ok)
        showMessage(parent, title, error);
    openWrittenFile(path);
    return true;
}

// False means that the chooser was left without a file. A layout with no custom row returns true
// and leaves the request as it was.
bool pickCustomTemplate(QWidget *parent, const lists::PrintEntry &entry, lists::PrintRequest &request)
{
    for (const lists::TemplateRow &row : entry.templates)
        if (row.layout == request.layout && row.custom) {
            const QString file = askTemplateFile(parent);
            if (file.isEmpty())
                return false;
            request.customTemplate = file;
            return true;
        }
    return true;
}

bool exportRequestToFile(QWidget *parent, const QString &title, const lists::PrintRequest &request, FileFormat format,
                         const std::function<bool()> &beforeWrite)
{
    // The name is asked for before beforeWrite runs, so closing the dialog neither saves the
    // record nor reads report data.
    const QString path = askSaveFile(parent, format == FileFormat::Word ? QStringLiteral("输出到WORD") : QStringLiteral("输出为PDF格式"),
                                     request.key.trimmed(), format);
    if (path.isEmpty())
        return false;
    // A failed write stops here: the file would show older data.
    if (beforeWrite && !beforeWrite())
        return false;
    QString error;
    bool written = false;
    const bool ok = writeRequest(request, format, path, &error, &written);
    return finishFileOutput(parent, title, format, path, ok, written, error);
}

// r is a copy, so the template, output and reopen callback set here do not reach the caller's
// request. The template is asked for before a branch can save or close the editor, so giving up
// there changes nothing.
bool runEditorOutput(lists::PrintOutput output, lists::PrintRequest r, const EditorOutput &e)
{
    if (e.entry && !pickCustomTemplate(e.parent, *e.entry, r))
        return false;
    r.output = output;
    auto fail = [&e](const QString &text) {
        showMessage(e.parent, e.title, text);
        return false;
    };
    QString error;
    switch (output) {
    case lists::PrintOutput::Hub:
        // The order counts: the callback goes into the request before the editor closes, a refused
        // save keeps the editor open, and the print window appears after closeForPrint has run.
        r.reopen = e.reopen;
        if (!e.save())
            return false;
        e.closeForPrint();
        TfrmPrint::instance()->showFor(r);
        return true;
    case lists::PrintOutput::Preview:
        if (!e.save())
            return false;
        if (!showReport(r, report::ReportPreview::Mode::Restricted, e.parent, &error))
            return fail(error);
        return true;
    case lists::PrintOutput::Design: {
        lists::TemplateChoice choice;
        // This fill finds choice.file and reports a failure while the editor is still visible;
        // designTemplate fills the datasets again for its own binding.
        if (!printHub || !printHub->fillReport(r, &choice, &error))
            return fail(error);
        if (e.hide)
            e.hide();
        auto *editor = designTemplate(r, choice.file, nullptr, &error);
        if (!editor) {
            if (e.show)
                e.show();
            return fail(error);
        }
        // show is captured by value because e may be gone when the template editor closes.
        // WA_DeleteOnClose, set in designTemplate, makes closing destroy that editor, and this
        // signal then brings the hidden one back.
        if (e.show)
            QObject::connect(editor, &QObject::destroyed, [show = e.show] { show(); });
        return true;
    }
    case lists::PrintOutput::Word:
    case lists::PrintOutput::Pdf:
        return exportRequestToFile(e.parent, e.title, r, output == lists::PrintOutput::Word ? FileFormat::Word : FileFormat::Pdf,
                                   e.save);
    case lists::PrintOutput::Mail:
        if (!e.save())
            return false;
        return TfrmEmailChoice::mailRequest(e.parent, e.title, r);
    }
    return false;
}

report::TemplateEditor *designTemplate(const lists::PrintRequest &request, const QString &file, QWidget *parent,
                                       QString *error)
{
    lists::TemplateChoice choice;
    if (!printHub || !printHub->fillReport(request, &choice, error))
        return nullptr;
    auto *editor = new report::TemplateEditor(parent);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setWindowFlag(Qt::Window);
    editor->setWindowTitle(QStringLiteral("修改模版 - %1").arg(QFileInfo(file).fileName()));
    // The editor lays out on the data read for this record; the hub's datasets keep it until
    // the next print reads another one.
    editor->setBinder([request, choice](report::ReportEngine &engine) {
        if (printHub)
            printHub->bindReport(engine, request, choice);
    });
    // The window has not been shown, so no close will delete it; on failure it is freed by hand
    // and the caller gets null.
    if (!editor->openFile(file, error)) {
        delete editor;
        return nullptr;
    }
    editor->resize(1200, 800);
    editor->show();
    editor->reloadAndPreview();
    return editor;
}

QString askSaveFile(QWidget *parent, const QString &title, const QString &suggested, FileFormat format,
                    const QString &filter)
{
    QString path = saveHook() ? saveHook()(title, suggested)
                              : QFileDialog::getSaveFileName(parent, title, QDir::home().filePath(withExtension(suggested, format)),
                                                             filter.isEmpty() ? filterOf(format) : filter);
    // A name typed without the extension gets it here. An empty path must stay empty, since
    // callers take it as cancelled and withExtension would turn it into ".pdf".
    return path.isEmpty() ? QString() : withExtension(path, format);
}

// Passing an empty function brings the file dialog back, since askSaveFile tests the hook before
// calling it.
void setSaveFileHook(std::function<QString(const QString &, const QString &)> hook) { saveHook() = std::move(hook); }

QString askTemplateFile(QWidget *parent)
{
    if (templateHook())
        return templateHook()();
    return QFileDialog::getOpenFileName(parent, QStringLiteral("选择报表格式"), lists::reportFolder(),
                                        QStringLiteral("报表格式(*.xml)"));
}

void setTemplateFileHook(std::function<QString()> hook) { templateHook() = std::move(hook); }

// The path becomes a file URL through fromLocalFile, so characters such as # in a name are not
// read as URL syntax.
void openWrittenFile(const QString &path)
{
    if (openHook())
        openHook()(path);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void setOpenFileHook(std::function<void(const QString &)> hook) { openHook() = std::move(hook); }

} // namespace kv::printing
