#pragma once
// The partner picker `TfrmCustlist`: the one modal list from which editors choose a customer,
// supplier or other partner.
//
// The picker reads its own list: the partners of its target's kind, narrowed by the reference
// scope with which the picking module may see partners (CheckRefrence; a person without a
// reference row sees the partners of his own records). It never shows what a page left in a
// shared partner dataset. "选定" (or a double click) hands the current partner to the target
// and closes; without a current row "选定" is disabled, so an empty list never clears the
// opener's partner. The opener's change guard runs before anything is written; the picker
// checks no rights of its own and changes none.
//
//   auto target = dict::partnerTarget(4);               // export contract: adodtstContract.cust_id
//   target->setGuard([this] { return changeGuard(); });
//   TfrmCustlist::pick(this, target);
#include "masterdata/dictionaries/picktargets.h"
#include "data/engine/db.h"
#include "data/rights.h"

#include <QDialog>
#include <memory>

class QPushButton;

namespace kv {

class Dataset;
class GridFilter;
class PageGrid;

// The query of a partner list: the kind's partners narrowed by a reference scope ("全部",
// "本部门", anything else: own records), every value bound, ordered by number.
BoundQuery partnerListQuery(dict::PartnerKind kind, const QString &referenceScope);

class TfrmCustlist : public QDialog {
    Q_OBJECT
public:
    TfrmCustlist(const Db &db, dict::PartnerTargetPtr target, QWidget *parent = nullptr);

    // Opens the picker modally on the main connection.
    static void pick(QWidget *parent, const dict::PartnerTargetPtr &target);

    Dataset *list() const { return list_; }
    PageGrid *grid() const { return grid_; }
    GridFilter *filter() const { return filter_; }
    QPushButton *chooseButton = nullptr; // "选定"

    // The columns of the grid and their captions, in order (tel, fax and email hidden).
    static const QList<QPair<QString, QString>> &columns();
    // Reads the list again (kind and reference scope of the target).
    bool reload(DbError *err = nullptr);
    // "选定": the current partner into the target, then close. False when nothing was written.
    bool choose();

private:
    void updateButtons();

    Db db_;
    dict::PartnerTargetPtr target_;
    Dataset *list_ = nullptr;
    PageGrid *grid_ = nullptr;
    GridFilter *filter_ = nullptr;
};

} // namespace kv
