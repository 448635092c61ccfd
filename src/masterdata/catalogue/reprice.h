#pragma once
// The repricing run of "调整商品出口价格" (TfrmCalComPrice: the catalogue or a top-level
// category) and "更新商品出口价格" (TfrmCalComPrice1: the page's selection), without windows.
//
// The commodities are named by key before anything is written; the run reads them by their
// keys inside one transaction, a group of keys to a statement, skips (and counts) the locked ones and
// those outside the modify scope of "商品资料", writes the new prices (rules::repricedCommodity)
// of each group with the date in one statement and checks that every row still held what was
// read. Cancel, a failed write or a row changed by
// another user in the meantime rolls the whole run back.
//
//   const auto keys = catalogueKeys(db, category, &err);      // or the page's selection
//   RepriceOutcome o = repriceCommodities(db, keys, settings, date, rights, progress);
#include "data/engine/db.h"
#include "data/rights.h"
#include "data/rules/exportprice.h"

#include <QDate>
#include <QStringList>
#include <optional>

namespace kv {
class ProgressSink;
}

namespace kv::catalogue {

// The keys of the whole catalogue, or of one top-level category (`category`, bound).
std::optional<QStringList> catalogueKeys(const Db &db, const QString &category, DbError *err = nullptr);
// The names of the top-level categories (`commoditycategory.item` of category "大类").
QStringList topCategories(const Db &db);

struct RepriceOutcome {
    int changed = 0;     // commodities written
    int locked = 0;      // skipped: locked
    int outOfScope = 0;  // skipped: outside the person's modify scope (or no modify right)
    int missing = 0;     // keys no longer in the catalogue
    bool cancelled = false;
    QString error;       // the run was rolled back for this reason (empty when it committed or was cancelled)
    bool committed() const { return !cancelled && error.isEmpty(); }
};

RepriceOutcome repriceCommodities(const Db &db, const QStringList &keys, const rules::RepriceSettings &settings,
                                  const QDate &date, const ItemRights &rights, ProgressSink *progress);

// The closing message: "商品价格调整完毕" with the skipped counts; the reason of a rollback.
QString repriceMessage(const RepriceOutcome &o);

} // namespace kv::catalogue
