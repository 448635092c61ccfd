#pragma once
// TfrmClaim ("索赔记录") and TfrmYanhuo ("验货记录"): one claim or inspection report on a
// dataset of the window's own. New makes the row in the window (written when the window
// closes); "..." beside the content picks a clause phrase into this row only; "..." beside
// the file attaches a Word, Excel or RTF file (written at once); "删除" deletes the record;
// closing writes it in one transaction. A failed write is shown and the window stays open
// with the edits; the refusals of the opener's rights are checked when it opens, when it
// writes and when it deletes.
#include "contracts/quality/reports.h"
#include "forms/rowdialog.h"

class QPushButton;

namespace kv {
class Dataset;
}
namespace kv::lists {
struct RecordRequest;
}

namespace kv::contracts {

class TfrmClaim : public forms::RowDialog {
    Q_OBJECT
public:
    // New or Edit of the claim page (304) or the inspection-report page (305).
    static void open(const ReportSpec &spec, const lists::RecordRequest &r);
    // The file to attach; tests replace the open dialog (an empty function restores it).
    static void setFileChooser(std::function<QString(QWidget *parent)> chooser);

    TfrmClaim(const ReportSpec &spec, Dataset *record, const ItemRights &rights, QWidget *parent = nullptr);

    Dataset *record() const { return rows_; }
    QPushButton *okButton = nullptr;
    QPushButton *deleteButton = nullptr;
    bool deleted() const { return deleted_; }

    void attach();
    void pickPhrase();
    void deleteRecord();
    bool hasPendingChanges() const override;

protected:
    // Checks the rights for the invoice the record names now, then writes.
    bool writeChanges(QString *failed, DbError *err) override;

private:
    ReportSpec spec_;
    ItemRights rights_;
    bool deleted_ = false;
};

// The inspection report: the claim window with the report's captions.
class TfrmYanhuo : public TfrmClaim {
    Q_OBJECT
public:
    TfrmYanhuo(Dataset *record, const ItemRights &rights, QWidget *parent = nullptr)
        : TfrmClaim(inspectionReportSpec(), record, rights, parent) {}
};

} // namespace kv::contracts
