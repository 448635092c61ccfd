#pragma once
// The catalogue update from the lines of an open document ("更新商品库"), without windows:
// the lines are read through the editor's line target (its unsaved lines included) and the
// catalogue is written in one transaction.
//
//   ComUpdateOptions o{.boxes = ticked};
//   ComUpdateResult r = runCatalogueUpdate(*target, o, &progress);   // progress may be null
//   showMessage(parent, title, r.message);
//
// For every ticked line (`update_new`) the commodity whose `bianhao` is the line's `gsitem`
// (letter case ignored; read a group of lines at a time) is updated (`updatedate` today) or
// created with the defaults of rules::newCommodityValues, then takes the ticked groups of
// rules::commodityUpdatePlan through the catalogue's field rules. With "产品图片" a quotation's
// or inquiry's line pictures (`pricephoto` of the document) or a sample's making sheet
// (`dayang` of this sample) fill all five picture slots of the commodity's `photo` row, its
// thumbnail made from the main picture. An inquiry (20) and a purchase contract (5) record
// every line's price as the document partner's supplier price (`othersupplier`: the
// supplier's row updated, else appended after the item's highest `item`, main supplier only
// when the item had no supplier yet). An unsettled shipping document can also push the
// ticked groups into the lines of the contracts its lines came from
// (rules::contractLinePlan): each changed line's amount by the contract line rule and the
// contract's total again; an approved contract is left alone and named. Cancel or a failure
// rolls everything back.
#include "data/engine/db.h"
#include "linesources/linetarget.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace kv {
class ProgressSink;
}

namespace kv::linesources {

struct ComUpdateOptions {
    QSet<int> boxes;       // the ticked field boxes (rules::updateBoxes numbers)
    bool catalogue = true; // "商品资料库" (only a shipping document may untick it)
    // An unsettled shipping document (18) also into the contracts its lines came from:
    bool purchase = false;        // "购货合同": the purchase lines bought for the line's export contract
    bool exportContracts = false; // "出口合同": the export contract's own lines
};

struct ComUpdateResult {
    bool ok = false;
    bool cancelled = false;
    int ticked = 0;           // ticked lines with an item number
    int created = 0;          // commodities created
    int updated = 0;          // commodities updated
    int suppliers = 0;        // supplier prices recorded
    QStringList priceKept;    // items whose unit price was not taken (another currency)
    QStringList pictureErrors; // items whose main picture could not be read for a thumbnail
    int contractLines = 0;      // contract lines updated from a shipping document
    QStringList approvedSkipped; // approved contracts left as they were
    QString message;          // what to tell the user
};

ComUpdateResult runCatalogueUpdate(LineTarget &target, const ComUpdateOptions &options, ProgressSink *progress = nullptr);

// The message at the end of a run that wrote.
QString comUpdateSummary(const ComUpdateResult &r);
// Ends a run in transaction `tx`: commits when `ok`, then gives `r` its message: a cancel, a
// failure with its cause (`err`, else the transaction's or the connection's error), or the
// summary of what was written (r.ok).
void finishCatalogueRun(const Db &db, Transaction &tx, bool ok, DbError err, ComUpdateResult &r);

} // namespace kv::linesources
