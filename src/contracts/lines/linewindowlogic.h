#pragma once
// What the contract line windows decide without windows: which fields of the line window a
// person sees, the delivery batch a line starts with, the partner whose default marks a
// contract takes over and the takeover itself (pending in the contract's four mark sets).
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kv::lists {
struct DocumentKind;
}

namespace kv {
class Dataset;
class Db;
struct DbError;
}

namespace kv::contracts {

// The person's view of prices in a contract line window: the price right of the opener's
// item and the flags `xiaoshou`, `caigou`, `showjhamt`.
struct LinePriceRights {
    bool price = false;
    bool xiaoshou = false;
    bool caigou = false;
    bool showjhamt = false;
};
// The fields of the line window hidden (with their labels) for a kind and a person. Besides
// the line's fields the two lists of unit and packing are named by their shown column:
// "unit_e"/"package_e" (the English lists), "unit_c"/"package_c" (the Chinese ones).
// The export side (DocumentKind::exportSide) shows English units and packings and the
// expected purchase price; the purchase side Chinese units and the factory's item number.
QStringList contractLineHiddenFields(const lists::DocumentKind &kind, const LinePriceRights &rights);

// A line's delivery batch as a new one starts: the contract's default delivery date, the
// line's whole quantity, its unit and item number, keyed by the line's id.
struct DeliveryBatch {
    QString number; // the contract's
    QString gsitem;
    QString unit;
    QVariant lineId;
    QVariant delivery;
    double quantity = 0;
};
DeliveryBatch deliveryBatchOf(const Dataset &contract, const Dataset &lines);
// Appends the batch to `deliveries` as a pending row; false (with `err`) when it cannot be posted.
bool appendDeliveryBatch(Dataset &deliveries, const DeliveryBatch &batch, DbError *err);

// ---- marks ------------------------------------------------------------------------------------

// The four kinds of mark rows (leibie 1 to 4) and their captions in the contract mark window.
QStringList contractMarkCaptions();
// The partner whose default marks a contract offers first: an export-side contract's
// customer (`cust_id`), a purchase-side contract's buyer (`buyer_id`).
QString markPartnerOf(const lists::DocumentKind &kind, const Dataset &contract);

// One default mark row of a partner (custmark).
struct PartnerMark {
    int leibie = 0;
    QString xh, description, category;
};
// The default marks of partner `custId` (bound, compared ignoring case), by leibie and xh.
QList<PartnerMark> partnerMarks(const Db &db, const QString &custId, DbError *err);
// The takeover: every row of the four mark sets removed and the partner's rows appended to
// the set of their leibie with the contract's number; all pending, written with the
// contract's save. Rows of another leibie than 1 to 4 are left out. False (with `err`) when
// a row cannot be posted; what was done stays pending and is undone with the contract.
bool replaceContractMarks(const QList<Dataset *> &markSets, const QString &number, const QList<PartnerMark> &rows, DbError *err);

} // namespace kv::contracts
