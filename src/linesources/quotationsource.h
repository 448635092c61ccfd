#pragma once
// A quotation (or inquiry) as a line source: the list the quotation picker shows, and the
// take-over of one quotation into an open document through its line target. No windows.
//
// The list reads its own queries (never the data module's quotation datasets, which an open
// quotation editor shows and writes). The take-over sets the document's header terms through
// the header's field rules, deletes every line of the document the way its editor deletes
// one, and appends one copy of each quotation line; everything stays pending in the
// editor's datasets until the editor's save writes it in one transaction, and its discard
// restores everything.
#include "data/engine/db.h"
#include "data/rights.h"
#include "linesources/linetarget.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kv::linesources {

// "询价" for purchase and processing contracts (5, 13), else "报价".
QString quotationCategory(int documentKind);
// The picker's caption: "询价单汇总" for 5 and 13, else "报价单汇总".
QString quotationPickerCaption(int documentKind);
// The reference scope that narrows the list for the document kind: CheckRefrence("报价单",
// "出口合同") for export contracts (4), ("报价单", "单证处理") for shipping documents (18, 19);
// nullopt for the kinds that see every quotation or inquiry.
std::optional<std::pair<QString, QString>> quotationReference(int documentKind);

enum class QuotePeriod { RecentDays, ThisYear, All };

// The dates a period covers, both days whole: [from, until) with `until` the start of the day
// after the last. RecentDays: today − `days` to today; ThisYear: 1 January to 31 December.
// Invalid dates for All.
struct PeriodBounds {
    QDateTime from, until;
};
PeriodBounds periodBounds(QuotePeriod period, const QDate &today, int days);

struct QuoteListRequest {
    int documentKind = 0;
    QuotePeriod period = QuotePeriod::RecentDays;
    QDate today;
    int recentDays = 0;   // yuqi.mrts
    QString search;       // a part of the number (any case; % and _ taken literally); no period then
    // CheckRefrence's answer for the kind (ignored for kinds without a reference scope).
    QString scope;
};

// The list's query: pricelist_id, wdate, expiry, terms, customer, contactor, salesman (with
// cust_id), in number order; every value bound.
BoundQuery quotationListQuery(int dbKind, const QuoteListRequest &request);
// The lines of one quotation in line order (columns of the picker's line grid).
BoundQuery quotationLinesQuery(const QString &pricelistId);

struct TakeOverOutcome {
    bool done = false;
    int lines = 0;        // lines appended
    QString message;      // why nothing was taken (the guard's refusal, a read error)
};

// Takes quotation `pricelistId` (read from `db`) into the target's document: the header
// terms, every line replaced. Checks the target first (alive, its guard). Writes nothing to
// the database; a sample's making sheets are queued with the sample's save.
TakeOverOutcome takeOverQuotation(const Db &db, LineTarget &target, const QString &pricelistId);

// How many lines the target's document holds now (for the question before a take-over).
int targetLineCount(LineTarget &target);

} // namespace kv::linesources
