#pragma once
// `TfrmReport` ("加载报表模版"): the table `report` of shipping-document templates — order, name,
// full-print and overlay files, whether it is offered — edited in a grid. A file picked for a
// row must be a template; it is copied into the report folder (asking before it replaces a
// file of that name) and the row keeps its bare name. Edits, "增加一行", "删除一行" and the
// restore of the default rows stay pending; "确定" writes them in one transaction and then
// copies a restore's files from backup/report, "放弃" drops them all. The chooser reads the
// table each time it opens.
//
//   printing::TfrmReport dialog(db, editor);
//   dialog.exec();
#include "data/engine/db.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <optional>

class QPushButton;

namespace kv {
class Dataset;
namespace forms {
class LineGrid;
}

namespace printing {

// Puts the template `chosen` into `reportDir`: the file must be a template the report engine
// reads and its bare name may hold no path separator or ".."; a file already there keeps its
// place; one from elsewhere is copied in (through a temporary file renamed into place), over a
// file of the same name only when `mayReplace(question)` says yes. The bare file name to
// store, or nullopt (declined, refused or the copy failed: *error says why, empty when declined).
std::optional<QString> placeTemplateFile(const QString &chosen, const QString &reportDir,
                                         const std::function<bool(const QString &question)> &mayReplace, QString *error);

// The default template files (seed::defaultTemplateFiles) as they lie in a folder ("invoice.xml").
QStringList defaultTemplateFileNames();
// The default templates that `backupDir` lacks.
QStringList missingDefaultTemplates(const QString &backupDir);
// Copies the default templates that `backupDir` holds into `reportDir`, each through a
// temporary file renamed over the old one, so a failed copy leaves the old file whole. A file
// the backup lacks is left out and named in *missing; false when a copy failed (*error).
bool restoreDefaultTemplates(const QString &backupDir, const QString &reportDir, QStringList *missing, QString *error);

class TfrmReport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmReport(const Db &db, QWidget *parent = nullptr);

    forms::LineGrid *grid() const { return grid_; }
    Dataset *rows() const { return rows_; }
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *deleteButton = nullptr;
    QPushButton *restoreButton = nullptr; // shown to system administrators and general managers only

    // "确定": every change in one transaction; false (message shown, window open) on failure.
    bool save();
    void addRow();
    void deleteRow();
    // The "…" of a file column ("quanda" or "taoda") on the current row.
    void pickFile(const QString &field);
    // "恢复默认值": the rows replaced by the defaults and the default files marked for copying,
    // both pending until "确定" (the files after the rows are written).
    void restoreDefaults();
    bool restorePending() const { return restorePending_; }
    // "放弃" and the close box: nothing written.
    void reject() override;

private:
    Dataset *rows_ = nullptr;
    forms::LineGrid *grid_ = nullptr;
    bool restorePending_ = false;
};

} // namespace printing
} // namespace kv
