#pragma once
// TfrmYwtrace ("业务跟单"): the follow-up record (`ywtrace`) of one export contract, opened by
// Edit on the follow-up page (11): milestones, customs and verification, the purchase and
// export accounts, after-sales service and settlement, one page each. The record is made
// only when something was typed; closing writes it in one transaction (a failed write asks
// again and may keep the window open). Without the page's modify right or outside its scope
// for the contract the record is shown read-only and never written.
#include "forms/rowdialog.h"

class QTabWidget;

namespace kv {
class Dataset;
}
namespace kv::lists {
struct RecordRequest;
}

namespace kv::statistics {

class TfrmYwtrace : public forms::RowDialog {
    Q_OBJECT
public:
    // The record of the contract that is current in the request's list; the list is read
    // again afterwards and returns to that contract.
    static void open(const lists::RecordRequest &r);

    // `record` holds the contract's row, or (`isNew`) a new unwritten one.
    TfrmYwtrace(Dataset *record, bool isNew, bool readOnly, QWidget *parent = nullptr);

    QTabWidget *pages() const { return pages_; }
    // A new record is pending only once something was typed into it.
    bool hasPendingChanges() const override;

private:
    QTabWidget *pages_ = nullptr;
    bool isNew_ = false;
    bool readOnly_ = false;
};

} // namespace kv::statistics
