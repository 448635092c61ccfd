#pragma once
// The outputs of a print request through the report engine: the hub's full preview, the
// restricted preview of the editors, files (Word, PDF, Excel, HTML, the report file) and the
// template editor on live data. Each prepares the report with the progress window shown.
//
//   QString error;
//   if (!showReport(request, ReportPreview::Mode::Restricted, this, &error)) → show error
//   if (!writeRequest(request, FileFormat::Pdf, path, &error)) → exportFailedText(Pdf) + error
#include "lists/printentry.h"
#include "platform/report/reportpreview.h"

#include <QString>
#include <functional>

class QWidget;

namespace kv::report {
class ReportEngine;
class TemplateEditor;
struct PreparedReport;
}

namespace kv::printing {

enum class FileFormat { Word, Excel, Html, Report, Pdf };

// The file's extension ("rtf", "xlsx", "html", "rmp", "pdf") and the save dialog's filter.
QString extensionOf(FileFormat format);
QString filterOf(FileFormat format);
// The message of a failed export ("不能保存为PDF格式。" …).
QString exportFailedText(FileFormat format);
// `path` with the format's extension, whatever the user typed.
QString withExtension(const QString &path, FileFormat format);

// The print hub's report of the request laid out, with progress; false with *error.
bool prepareRequest(const lists::PrintRequest &request, report::PreparedReport *pages, QString *error);
// A report that is not a record's: `templateFile` loaded, its data bound by `bind`, laid out
// with the progress window (cancel ends it with an empty *error); false with *error.
bool prepareWith(const QString &templateFile, const std::function<void(report::ReportEngine &engine)> &bind,
                 report::PreparedReport *pages, QString *error);
// The same report written to `path` in a format (a PDF page by page while it is laid out, so
// a long report is never held whole); false with *error, *written as writeReport's.
bool writeWith(const QString &templateFile, const std::function<void(report::ReportEngine &engine)> &bind,
               FileFormat format, const QString &path, QString *error, bool *written = nullptr);
// Prepares and shows the report in a preview of its own.
bool showReport(const lists::PrintRequest &request, report::ReportPreview::Mode mode, QWidget *parent,
                QString *error);
// Writes a prepared report in a format. False with *error also when a picture could not be
// read and the file was written without it: *written (when given) tells that apart.
bool writeReport(const report::PreparedReport &pages, FileFormat format, const QString &path, QString *error,
                 bool *written = nullptr);
// Prepares the request and writes it (a PDF page by page, as writeWith).
bool writeRequest(const lists::PrintRequest &request, FileFormat format, const QString &path, QString *error,
                  bool *written = nullptr);
// After a file output of a user's: opens the file when it was written, and tells what went
// wrong under `title` — a file not written as a failed export (exportFailedText), a file
// written without some pictures by naming them. True when the file was written.
bool finishFileOutput(QWidget *parent, const QString &title, FileFormat format, const QString &path, bool ok,
                      bool written, const QString &error);
// Word or PDF of a record: asks for the file ("输出到WORD"/"输出为PDF格式", named by the key),
// runs `beforeWrite` (the record's save; false stops, its message shown), writes the request
// (a failure says so under `title`) and opens the file. False when cancelled or failed.
bool exportRequestToFile(QWidget *parent, const QString &title, const lists::PrintRequest &request, FileFormat format,
                         const std::function<bool()> &beforeWrite = {});
// The template editor on `file`, laid out on the request's data; null with *error when the
// data cannot be read.
report::TemplateEditor *designTemplate(const lists::PrintRequest &request, const QString &file, QWidget *parent,
                                       QString *error);

// What an editor lends its output commands once their checks have passed.
struct EditorOutput {
    QWidget *parent = nullptr;
    QString title;                            // of the messages
    const lists::PrintEntry *entry = nullptr; // the kind's print entry (its custom layout)
    std::function<bool()> save;               // the record written in one transaction (message shown on failure)
    std::function<void()> closeForPrint;      // closes the editor without asking
    std::function<void()> reopen;             // opens the editor again on the record
    std::function<void()> hide, show;         // template design hides the editor until the designer closes
};
// One output of a record's request (the custom layout's file asked for first; cancelling does
// nothing): Hub saves (a failed save prints nothing), closes the editor and shows TfrmPrint,
// whose exit reopens it; Preview saves, then the restricted preview; Design opens the template
// editor on the record's data; Word and Pdf ask for the file, save, write and open it; Mail
// saves, then TfrmEmailChoice. False when cancelled or failed (the message was shown).
bool runEditorOutput(lists::PrintOutput output, lists::PrintRequest request, const EditorOutput &editor);

// Asks for a file to write (a save dialog; tests answer through the hook). Empty: cancelled.
// `filter` replaces the format's own filter of the dialog.
QString askSaveFile(QWidget *parent, const QString &title, const QString &suggested, FileFormat format,
                    const QString &filter = {});
void setSaveFileHook(std::function<QString(const QString &title, const QString &suggested)> hook);
// The custom layout's file for a request whose layout is the kind's custom one: asked for
// into request.customTemplate. False when the user cancelled the choice (nothing changed);
// true at once for any other layout.
bool pickCustomTemplate(QWidget *parent, const lists::PrintEntry &entry, lists::PrintRequest &request);
// Asks for an existing template file (the custom layout). Empty: cancelled.
QString askTemplateFile(QWidget *parent);
void setTemplateFileHook(std::function<QString()> hook);
// Opens a written file with the desktop's program (tests replace the opening).
void openWrittenFile(const QString &path);
void setOpenFileHook(std::function<void(const QString &path)> hook);

} // namespace kv::printing
