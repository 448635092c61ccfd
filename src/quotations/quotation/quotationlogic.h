#pragma once
// What the quotation editor decides without windows: the kind it edits (quotation or
// inquiry) with its command table, the approval state, the cost forecast, repricing, the
// line commands, the visibility of price columns and the deletion of a quotation.
//
// The editor is one window for both kinds of `price` rows: a KindSpec (kind.h) says
// everything that differs (rights item, approval switch and flag, captions, the approval check
// and message of each command). quotationKind() is the quotation editor's; the inquiry editor
// is the same window with inquiryKind().
//
//   const KindSpec &k = quotationKind();
//   if (auto r = commandRefusal(k, Command::AddLine, context, RecordFacts::of(*price)))
//       → show *r and stop
#include "forms/fieldshow.h"
#include "data/engine/boundquery.h"
#include "data/rules/quotation.h"
#include "data/rules/rulecontext.h"
#include "quotations/quotation/kind.h"
#include "forms/changeguard.h"
#include "data/logincontext.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace kv::rules {
class QuotationLineSummary;
}

namespace kv {
class Dataset;
class Db;
struct DbError;
}

namespace kv::quotations {

// The refusal of a command on a record, or nullopt. A command outside the kind's table is
// refused ("该功能不适用于…").
std::optional<QString> commandRefusal(const KindSpec &kind, Command command, const forms::GuardContext &context,
                                      const forms::RecordFacts &record);

// ---- approval -------------------------------------------------------------------------------

// ---- cost forecast ----------------------------------------------------------------------------

// Sums over every line the lines dataset holds, unsaved ones included; the calculated
// figures as the line rule computes them with `ctx` (the lines' rule context).
struct LineSums {
    double amount = 0;  // amount
    double yjghamt = 0; // expected purchase amount (calculated per line)
    double tax = 0;     // expected tax refund (calculated per line)
};
LineSums lineSums(const Dataset &lines, const rules::RuleContext &ctx);
// The same sums from a summary that keeps them line by line.
LineSums lineSums(rules::QuotationLineSummary &summary);

// CalculateCost on plain values: the header's amount, expected purchase amount and refund
// are the line sums to four decimals; the cost per US dollar follows from the header's
// estimate with them, and is empty without an expected purchase amount or when the net
// dollar amount is 0 or cannot be computed (yccost.change is then true with no value).
struct CostFigures {
    double amount = 0;
    double yjamt = 0;
    double tax = 0;
    rules::FieldUpdate yccost;
};
CostFigures calculateCost(const LineSums &sums, rules::QuotationEstimateInput header);
// CalculateCost on the header's current row: sets amount, yjamt, tax and yccost where they
// differ from what the row holds (so an unchanged quotation stays unchanged). Nothing is
// written to the database.
void CalculateCost(Dataset &header, const LineSums &sums);

// The close checks of the cost window, in their order: each message with the field that
// takes the focus. Every applicable one is shown.
struct CostCheck {
    QString message;
    QString field;
};
QList<CostCheck> priceCostCloseChecks(double freight, double frtrmb, const QString &frtcurency, double othfee,
                                      double othrmb, const QString &othcurency);

// ---- lines ----------------------------------------------------------------------------------

// The percentage typed for repricing; nullopt when the text is no number.
std::optional<double> parsePercent(const QString &text);
// Round(price × f × (1 + percent %)) ÷ f with f = 10^prcsize (prcsize 0 to 6; others are
// taken as the nearer end), half to even.
double repricedUnitPrice(double unitprice, double percent, int prcsize);
// Reprices every line in one transaction (each line through the field rules, so its amount
// follows). On failure nothing is written and the lines hold their old prices again.
bool repriceLines(Dataset &lines, double percent, int prcsize, DbError *err);

// Appends a line after the current one: unit and price unit copied from it, ticked for the
// catalogue update, numbered by the next free number after the current line's over stored
// and held lines (1 for the first line), and posts it (written at once). The new line is
// current afterwards. False (with `err`) when it could not be written.
bool addLine(Dataset &lines, const QString &documentNo, DbError *err);
// Deletes the current line and, when no other line of the quotation carries its item
// number, the item's picture row of the quotation, in one transaction. False (with `err`)
// when nothing was deleted.
bool deleteLine(Dataset &lines, const QString &documentNo, DbError *err);
// The lines' query for the header's line order: "公司货号" by the company item number's
// text, anything else by line number.
QString lineOrderSql(const QString &paixv);
// SetOrder: posts an unposted line, then reopens the lines in that order.
bool SetOrder(Dataset &lines, const QString &paixv, DbError *err);
// The lines of a record just loaded in the order `paixv` asks: read again only when the load
// read them in another order.
bool orderLoadedLines(Dataset &lines, const QString &paixv, DbError *err);

// ---- columns ----------------------------------------------------------------------------------

// What decides which price columns a person sees.
struct PriceVisibility {
    bool priceRight = false;        // the editor's rights: see prices
    bool caigou = false;            // the person's flags
    bool xiaoshou = false;
    bool yingkui = false;
    bool showPurchasePrice = false; // yuqi.showghprice1
};
struct HiddenPrices {
    QSet<QString> columns;          // line fields whose columns are hidden
    bool profitFields = false;      // the header's expected profit and cost per dollar
};
// HidePrice: price columns hidden by the rights, the person's flags and the setting; with
// PriceRule::Buying (inquiries) unit price and amount without the price right or without the
// purchase flag, nothing else.
HiddenPrices hiddenPrices(const PriceVisibility &v, PriceRule rule = PriceRule::Selling);
// What a person needs to see each price column of a kind's lines (declared on the columns,
// forms/fieldshow.h): the sales side by the price right and the sales flag, purchase prices
// also by the purchase flag and the setting; the buying side by the price right and the
// purchase flag.
QHash<QString, forms::Sight> priceColumnSights(PriceRule rule);
// The fields the line window hides: a quotation its factory item number, an inquiry its
// expected purchase price, HS code and tax rate; the unit price and amount without the item's
// price right or without the person's sales-price (quotation) or purchase-price (inquiry) flag.
QStringList lineWindowHiddenFields(bool inquiry, bool priceRight, bool xiaoshou, bool caigou);
// The unit captions of a document's measure system: "lbs", "IN", "CBFT" for "英制", else
// "KGS", "CM", "CBM" (the measure columns of quotations and contracts follow them).
std::optional<forms::MeasureCaptions> documentUnits(const QString &metric);
// ChangeMetric: the captions of the measure columns by the header's system (as the declared
// columns show them).
QList<QPair<QString, QString>> measureCaptions(const QString &metric);
// The current line without `metric` becomes metric: 公制, CM, KGS, CBM (left in edit for the
// grid's post). False when it had a system already or there is no current line.
bool stampMetric(Dataset &lines);

// ---- the quotation as a whole ---------------------------------------------------------------

// Deletes the header, lines, pictures and follow-up rows of quotation `number` (every value
// bound), inside the caller's transaction.
bool deleteQuotationRows(const Db &db, const QString &number, DbError *err);
// The customers the header's customer field finds, as a condition on `customer`: foreign
// customers within the person's reference scope for the kind ("客户" picked by "报价单";
// `scope` is CheckRefrence's answer). The kind's `partners` say which rows (inquiries:
// factories within "供货商").
BoundQuery customerCondition(const QString &scope, const PartnerList &partners = quotationKind().partners);
// The same customers as a list, and the document's own customer `current` whatever its
// scope, so that a box shows it.
BoundQuery customerListQuery(const QString &scope, const QString &current,
                             const PartnerList &partners = quotationKind().partners);
// Opens `list` (a window's own read-only dataset) on customerListQuery().
bool openCustomerList(Dataset &list, const QString &scope, const QString &current,
                      const PartnerList &partners = quotationKind().partners);
// The distinct values of a list dataset's column, trimmed, in its order (a grid's pick list).
QStringList columnValues(const Dataset *list, const QString &field);
// The subject of a mail to the quotation's customer: "QUOTATION:" + the trimmed number.
QString mailSubject(const QString &number);
// The US dollar rate of a currency code (curency.usdrate, the code compared without regard
// to case), or nullopt when the table has no such code.
std::optional<double> currencyUsdRate(const Db &db, const QString &currency);

} // namespace kv::quotations
