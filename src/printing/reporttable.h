#pragma once
// `TfrmReport` ("加载报表模版"): the table `report` of shipping-document templates — order, name,
// full-print and overlay files, whether it is offered — edited in a grid. A file picked for a
// row is copied into the report folder (asking before it replaces a file of that name) and the
// row keeps its bare name. "增加一行", "删除一行" and the restore of the default rows stay
// pending; "确定" writes them in one transaction, "放弃" drops them. The chooser reads the
// table each time it opens.
//
//   printing::TfrmReport dialog(db, editor);
//   dialog.exec();
#include "data/engine/db.h"

#include <QDialog>
#include <functional>
#include <optional>

class QPushButton;

namespace kv {
class Dataset;
namespace forms {
class LineGrid;
}

namespace printing {

// Puts the template `chosen` into `reportDir`: a file already there keeps its place; one from
// elsewhere is copied in, over a file of the same name only when `mayReplace(question)` says
// yes. The bare file name to store, or nullopt (declined, or the copy failed: *error).
std::optional<QString> placeTemplateFile(const QString &chosen, const QString &reportDir,
                                         const std::function<bool(const QString &question)> &mayReplace, QString *error);

// Copies the default templates that `backupDir` holds into `reportDir` (a missing one is
// skipped); the number copied.
int restoreDefaultTemplates(const QString &backupDir, const QString &reportDir);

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
    QPushButton *restoreButton = nullptr; // kept hidden, as shipped

    // "确定": every change in one transaction; false (message shown, window open) on failure.
    bool save();
    void addRow();
    void deleteRow();
    // The "…" of a file column ("quanda" or "taoda") on the current row.
    void pickFile(const QString &field);
    // "恢复默认值": the default files copied, the rows replaced by the defaults (pending).
    void restoreDefaults();
    // "放弃" and the close box: nothing written.
    void reject() override;

private:
    Dataset *rows_ = nullptr;
    forms::LineGrid *grid_ = nullptr;
};

} // namespace printing
} // namespace kv
