#pragma once
// HS codes (table hscode) and the catalogue's refund rates.
//
// A commodity carries the customs code `hscode` and the export refund rate `taxrate` (in
// percent). The HS dictionary keeps one rate per code; when a code's rate is saved, every
// commodity of that code takes it, in the same transaction as the HS row itself, so an
// abandoned edit or a failed write leaves the catalogue as it was. Codes compare without
// regard to letter case.
#include "data/engine/db.h"

#include <QList>
#include <QString>

namespace kv {
class Dataset;
}

namespace kv::rules {

// The refund rate a new HS code starts with: the settings' default (yuqi.taxrate); 0 when the
// settings row has none.
double defaultHsRate(const Db &db);

// A rate that a save of the HS codes gives to the commodities of one code.
struct RateSpread {
    QString hscode;
    double taxrate = 0;
    bool operator==(const RateSpread &o) const { return hscode == o.hscode && taxrate == o.taxrate; }
};

// The spreads that the pending rows of `hs` carry: every new row with a code and a rate, and
// every row read from the database whose rate differs from the rate it was read with (under
// its code as it is now). Moves through the rows and comes back to the current one.
QList<RateSpread> pendingRateSpreads(Dataset &hs);

// The refusal of a save by a person who may not maintain the codes (without the flag
// `bCode`): changing the rate of a code read from the database. New codes are open to all.
QString hsRateRightText(); // "您没有修改已有HS编码退税率的权限，请与管理员联系。"
bool changesExistingRates(Dataset &hs);

// Gives `rate` to every commodity whose code equals `hscode` ignoring letter case. Runs in
// the caller's transaction when one is open.
bool spreadHsRate(const Db &db, const QString &hscode, double rate, DbError *err = nullptr);

// Saves the HS codes: one transaction (a savepoint inside a caller's) that spreads each
// pending rate to the catalogue, then writes the pending rows of `hs`. On failure nothing
// of it is written, the edits stay pending and `err` says why. Without `mayChangeRates` a
// changed rate of an existing code refuses the save (hsRateRightText()) and writes nothing.
bool saveHsCodes(Dataset &hs, bool mayChangeRates, DbError *err = nullptr);

// `ChangeTaxrate`: the catalogue commodity of a document line (bianhao = the line's gsitem,
// ignoring case) takes the line's hscode and taxrate, written at once. A line without a
// catalogue commodity changes nothing. False only when the write fails.
bool ChangeTaxrate(const Db &db, const Dataset &line, DbError *err = nullptr);

} // namespace kv::rules
