#pragma once
// `TfrmContractEdit1` ("合同管理"): the export contract read-only, opened by Edit on the
// business-progress page (83), captioned "出口合同(只读)--" + number. It is the export
// contract editor in its read-only state over copies of the data module's contract datasets
// of its own (DatasetCopies, data/datasetcopies.h), so that a contract open in the editor keeps its rows and
// edits. Prices hide by the contract item's rights as in the editor; the line window, the
// delivery batches, the production requirements and the price dialogs open read-only and
// whatever they hold is dropped when the window closes. "删除打印重复资料" (which deletes
// catalogue pictures) is left out. Nothing is written. One window, modeless; another
// contract is shown in the open window.
#include "contracts/export/contractedit.h"

#include <QPointer>

namespace kv::contracts {

class TfrmContractEdit1 : public TfrmContractEdit {
    Q_OBJECT
public:
    static TfrmContractEdit1 *open(const lists::RecordRequest &r);
    static TfrmContractEdit1 *instance();
    // The datasets the window reads into.
    DataModule *rows() const { return rows_; }

protected:
    bool isView() const override { return true; }
    std::optional<bool> readOnlyOverride() const override { return true; }

private:
    TfrmContractEdit1(QWidget *parent, DataModule *rows);
    // A module holding copies of the contract datasets, with the contract `key` read into it;
    // nullptr after the message.
    static DataModule *readContract(QWidget *parent, const QString &key);

    DataModule *rows_ = nullptr;
};

} // namespace kv::contracts
