/*
 * Carries the quotation editor's data work and decisions without windows: cost figures, line
 * commands, price visibility and the customer and currency queries. Line sums flow from lineSums
 * through calculateCost, which works on plain values, to CalculateCost, which changes the header
 * row only where a figure differs. repriceLines and deleteLine each open their own transaction,
 * while deleteQuotationRows relies on one held by its caller. repriceLines, addLine and SetOrder
 * post a pending line edit before they go on. Failure comes back as false or nullopt, with the
 * cause in `err` where the function takes one.
 */
#include "quotations/quotation/quotationlogic.h"

#include "data/rules/quotation.h"
#include "quotations/quotation/editorlayout.h"

#include "data/engine/allornothing.h"
#include "data/engine/dataset.h"
#include "data/engine/heldposts.h"
#include "data/engine/db.h"
#include "data/rules/numeric.h"
#include "data/rules/quotationrules.h"
#include "data/rules/contractrules.h"
#include "lists/pageroutines.h"
#include "data/rights.h"

#include <algorithm>
#include <cmath>

namespace kv::quotations {

namespace {


double toDouble(num::Real v) { return num::toStored(v); }

// Whether two stored figures are the same (so that setting one would change nothing).
bool sameFigure(const QVariant &stored, std::optional<double> figure)
{
    const bool storedEmpty = !stored.isValid() || stored.isNull() || stored.toString().trimmed().isEmpty();
    // Empty and 0 are different figures: an empty field given 0 is changed, an empty field given
    // no figure is not.
    if (!figure)
        return storedEmpty;
    // The comparison is exact, without a tolerance, so figures must be rounded the same way on
    // each run or an untouched header would count as edited.
    return !storedEmpty && stored.toDouble() == *figure;
}

// Skips the assignment when nothing would change, because setting a field puts the row into edit.
// No figure is stored as an invalid QVariant, which empties the field.
void setFigure(Dataset &header, const QString &field, std::optional<double> figure)
{
    if (sameFigure(header.value(field), figure))
        return;
    header.setValue(field, figure ? QVariant(*figure) : QVariant());
}

} // namespace

std::optional<QString> commandRefusal(const KindSpec &kind, Command command, const forms::GuardContext &context,
                                      const forms::RecordFacts &record)
{
    const std::optional<forms::CommandRule> rule = kind.ruleOf(int(command));
    // A command missing from the kind's table is refused here, before rights or approval are
    // looked at.
    if (!rule)
        return QStringLiteral("该功能不适用于%1。").arg(kind.title);
    return forms::commandRefusal(context, record, *rule, kind.texts);
}

// ---- approval ---------------------------------------------------------------------------------


// ---- cost forecast ------------------------------------------------------------------------------

namespace {
LineSums asLineSums(const rules::QuotationLineSums &r)
{
    LineSums s;
    s.amount = toDouble(r.amount);
    s.yjghamt = toDouble(r.yjghamt);
    s.tax = toDouble(r.tax);
    return s;
}
} // namespace

// Goes through all lines again on each call; the overload below asks a summary that already keeps
// the lines' shares.
LineSums lineSums(const Dataset &lines, const rules::RuleContext &ctx) { return asLineSums(rules::quotationLineSums(lines, ctx)); }

LineSums lineSums(rules::QuotationLineSummary &summary) { return asLineSums(summary.sums()); }

// `header` is taken by value, so the sums written into it feed the estimate without touching the
// caller's copy.
CostFigures calculateCost(const LineSums &sums, rules::QuotationEstimateInput header)
{
    CostFigures f;
    // The three sums with four decimals, as the footers hand them over.
    header.amount = num::roundHalfEven(sums.amount, 4);
    // The forecast must use the same rounded sums that are returned for the header; with the raw
    // sums the stored figures would not reproduce the stored cost. A sum of 1.23456 enters as
    // 1.2346.
    header.yjamt = num::roundHalfEven(sums.yjghamt, 4);
    header.tax = num::roundHalfEven(sums.tax, 4);
    f.amount = toDouble(header.amount);
    f.yjamt = toDouble(header.yjamt);
    f.tax = toDouble(header.tax);
    // Freight and other fees paid abroad reduce the foreign income (e of the cost per dollar).
    const num::Real foreign = rules::foreignCosts(header.frtrmb, header.frtcurency, header.othrmb, header.othcurency);
    f.yccost = rules::quotationForecastCost(rules::quotationEstimate(header), header.yjamt, header.tax, foreign);
    // A net dollar amount of 0 (or none) gives no cost per dollar: the figure is cleared, not
    // left from an earlier calculation.
    if (!f.yccost.change)
        f.yccost = rules::FieldUpdate::set(std::nullopt);
    return f;
}

void CalculateCost(Dataset &header, const LineSums &sums)
{
    if (!header.isOpen() || header.isEmpty())
        return;
    // Everything is computed from the row before the first field is set, so no figure is worked
    // out from a half-updated header.
    const CostFigures f = calculateCost(sums, rules::quotationEstimateInput(header));
    // The figures are one change: the header's controls are shown again once, not per figure.
    const Dataset::ControlsDisabled oneChange(header);
    setFigure(header, QStringLiteral("amount"), f.amount);
    setFigure(header, QStringLiteral("yjamt"), f.yjamt);
    setFigure(header, QStringLiteral("tax"), f.tax);
    if (f.yccost.change)
        setFigure(header, QStringLiteral("yccost"), f.yccost.value ? std::optional<double>(toDouble(*f.yccost.value)) : std::nullopt);
}

// An amount of 0 asks for nothing, even with an empty currency. With freight 500, frtrmb 0 and a
// blank frtcurency, both freight messages are returned, the converted amount first.
QList<CostCheck> priceCostCloseChecks(double freight, double frtrmb, const QString &frtcurency, double othfee,
                                      double othrmb, const QString &othcurency)
{
    QList<CostCheck> checks;
    if (freight != 0) {
        if (frtrmb == 0)
            checks.append({QStringLiteral("请输入折人民币运费."), QStringLiteral("frtrmb")});
        if (frtcurency.trimmed().isEmpty())
            checks.append({QStringLiteral("请输入运费币种."), QStringLiteral("frtcurency")});
    }
    if (othfee != 0) {
        if (othrmb == 0)
            checks.append({QStringLiteral("请输入折人民币其他费用."), QStringLiteral("othrmb")});
        if (othcurency.trimmed().isEmpty())
            checks.append({QStringLiteral("请输入其他费用币种."), QStringLiteral("othcurency")});
    }
    return checks;
}

// ---- lines ----------------------------------------------------------------------------------------

std::optional<double> parsePercent(const QString &text)
{
    QString t = text.trimmed();
    // One percent sign is dropped, ASCII or full-width, and the text is trimmed again: "5 %" gives
    // 5, while "5%%" keeps a sign and is refused.
    if (t.endsWith(QLatin1Char('%')) || t.endsWith(QChar(0xff05)))
        t.chop(1);
    t = t.trimmed();
    bool ok = false;
    const double p = t.toDouble(&ok);
    if (!ok || !std::isfinite(p))
        return std::nullopt;
    return p;
}

double repricedUnitPrice(double unitprice, double percent, int prcsize)
{
    const int decimals = std::clamp(prcsize, 0, 6);
    const num::Real f = std::pow(10.0L, decimals);
    return toDouble(num::roundEven(num::Real(unitprice) * f * (1 + num::Real(percent) * 0.01L)) / f);
}

bool repriceLines(Dataset &lines, double percent, int prcsize, DbError *err)
{
    if (!lines.isOpen())
        return false;
    // The loop below moves the current row, so its index is kept to return to it; it is negative
    // when there is no current line.
    const int keep = lines.recNo();
    // The grid and the line's picture follow once, at the end: after the transaction has
    // committed or rolled back, so that what they read again is read outside it.
    Dataset::ControlsDisabled quiet(lines);
    Transaction tx(lines.db());
    if (!tx.ok()) {
        if (err)
            *err = {Dataset::updateErrorText(), QStringLiteral("无法开始数据库事务。")};
        return false;
    }
    // Every line or none: the first line that fails gives the repricing up, so the lines
    // need no savepoint each.
    const AllOrNothing whole(lines.db());
    // The pending edit is posted inside the transaction, so that a later failure takes it back
    // together with the new prices.
    if ((lines.state() == DsState::Edit || lines.state() == DsState::Insert) && !lines.post(err))
        return false;
    {
        // The lines are written together once all are repriced: by one statement per few
        // hundred lines, not one each.
        HeldPosts held(lines);
        const int n = lines.recordCount();
        for (int r = 0; r < n; ++r) {
            lines.moveTo(r);
            // A line without a price stays without one instead of being given 0. Prices 10, empty
            // and 20 raised by 10 percent become 11, empty and 22.
            if (lines.isNull(QStringLiteral("unitprice")))
                continue;
            lines.setValue(QStringLiteral("unitprice"), repricedUnitPrice(lines.num(QStringLiteral("unitprice")), percent, prcsize));
            if (!lines.post(err))
                return false;
        }
        // The held posts reach the database here, so this must succeed before the commit below; a
        // post that passed in the loop is not yet a stored line.
        if (!held.write(err))
            return false;
    }
    if (!tx.commit()) {
        if (err)
            *err = {Dataset::updateErrorText(), lines.db().qdb().lastError().text()};
        return false;
    }
    if (keep >= 0)
        lines.moveTo(keep);
    return true;
}

bool addLine(Dataset &lines, const QString &documentNo, DbError *err)
{
    if (!lines.isOpen())
        return false;
    // A line still being edited is stored first, since its item number counts for the new line's
    // number; if it cannot be posted, nothing is appended.
    if ((lines.state() == DsState::Edit || lines.state() == DsState::Insert) && !lines.post(err))
        return false;
    const bool hasCurrent = !lines.isEmpty() && lines.recNo() >= 0;
    // The units are read before append(), which makes the new, empty row the current one.
    const QVariant unit = hasCurrent ? lines.value(QStringLiteral("unit")) : QVariant();
    const QVariant punit = hasCurrent ? lines.value(QStringLiteral("punit")) : QVariant();
    // After the current line; without one, 1 unless another user stored lines meanwhile.
    const auto item = NextLineNumberAfter(lines, rules::LineKind::Quotation, hasCurrent ? lines.num(QStringLiteral("item")) : 0, err);
    // Without a number nothing has been appended yet, so there is no row to cancel.
    if (!item)
        return false;
    lines.append();
    // append() reports no result here; a state other than Insert tells that the dataset refused
    // the new row.
    if (lines.state() != DsState::Insert) {
        if (err)
            *err = {QStringLiteral("不能添加明细行。"), lines.lastError().cause};
        return false;
    }
    lines.setValue(QStringLiteral("pricelist_id"), documentNo);
    lines.setValue(QStringLiteral("item"), *item);
    lines.setValue(QStringLiteral("unit"), unit);
    lines.setValue(QStringLiteral("punit"), punit);
    lines.setValue(QStringLiteral("update_new"), true);
    if (!lines.post(err)) {
        // Drops the row that could not be written, so that the grid does not keep an unsaved line
        // with a number already given.
        lines.cancel();
        return false;
    }
    return true;
}

bool deleteLine(Dataset &lines, const QString &documentNo, DbError *err)
{
    if (!lines.isOpen() || lines.isEmpty() || lines.recNo() < 0) {
        if (err)
            *err = {QStringLiteral("没有数据可以删除。"), {}};
        return false;
    }
    // Item and id are taken while the line is still current; the picture handling needs both
    // before remove() below.
    const QString item = lines.str(QStringLiteral("gsitem"));
    const QVariant id = lines.value(QStringLiteral("id"));
    // Another line of the quotation with the same item shows the same picture row.
    bool shared = false;
    if (!item.isEmpty()) {
        const int gi = lines.fieldIndex(QStringLiteral("gsitem"));
        const int me = lines.recNo();
        // Compares the held lines, trimmed and without regard to case. With items A1, B2 and a1,
        // deleting the first leaves the picture to the third, and the database is not asked.
        for (int r = 0; r < lines.recordCount() && !shared; ++r)
            shared = r != me && lines.valueAt(r, gi).toString().trimmed().compare(item, Qt::CaseInsensitive) == 0;
    }
    Transaction tx(lines.db());
    if (!tx.ok()) {
        if (err)
            *err = {Dataset::updateErrorText(), QStringLiteral("无法开始数据库事务。")};
        return false;
    }
    // A line without an item number has no picture row of its own to look for.
    if (!shared && !item.isEmpty()) {
        // A line without an id gets -1, because comparing with null in SQL would match no row and
        // the count would come out as 0.
        const QVariantMap p{{QStringLiteral("p"), documentNo}, {QStringLiteral("g"), item}, {QStringLiteral("id"), id.isValid() ? id : QVariant(-1)}};
        // Asks the stored rows as well, since they can include lines this dataset has not read.
        const QVariant others = lines.db().scalar(QStringLiteral("select count(*) from pricelst where pricelist_id=:p and gsitem=:g and id<>:id"),
                                                  p, err);
        // An invalid result means the count failed. It has to stop here: toInt() would turn it
        // into 0 and the picture would be deleted.
        if (!others.isValid())
            return false;
        if (others.toInt() == 0
            && !lines.db().exec(QStringLiteral("delete from pricephoto where pricelist_id=:p and gsitem=:g"), p, err))
            return false;
    }
    // Leaving here without a commit also gives up the picture deletion above, so a line that stays
    // keeps its picture.
    if (!lines.remove(err))
        return false;
    if (!tx.commit()) {
        if (err)
            *err = {Dataset::updateErrorText(), lines.db().qdb().lastError().text()};
        return false;
    }
    return true;
}

// This text also serves as the mark of the current order: SetOrder and orderLoadedLines compare it
// with the dataset's SQL, so both must take it from here. The :pricelist_id parameter is not bound
// here.
QString lineOrderSql(const QString &paixv)
{
    return paixv.trimmed() == QStringLiteral("公司货号") ? QStringLiteral("select * from pricelst where pricelist_id=:pricelist_id order by gsitem")
                                         : QStringLiteral("select * from pricelst where pricelist_id=:pricelist_id order by item");
}

bool SetOrder(Dataset &lines, const QString &paixv, DbError *err)
{
    if ((lines.state() == DsState::Edit || lines.state() == DsState::Insert) && !lines.post(err))
        return false;
    const QString sql = lineOrderSql(paixv);
    // The order is already right, so the rows are only read again; setting the SQL is kept for a
    // real change of order.
    if (lines.isOpen() && lines.sql() == sql)
        return lines.requery(err);
    lines.setSql(sql);
    return lines.open(err);
}

// Spares a second read after loading. Unlike SetOrder it returns at once when the order fits,
// without posting a pending edit or refreshing rows.
bool orderLoadedLines(Dataset &lines, const QString &paixv, DbError *err)
{
    if (lines.isOpen() && lines.sql() == lineOrderSql(paixv))
        return true;
    return SetOrder(lines, paixv, err);
}

// ---- columns ------------------------------------------------------------------------------------

QHash<QString, forms::Sight> priceColumnSights(PriceRule rule)
{
    using forms::Sees;
    if (rule == PriceRule::Buying)
        return {{QStringLiteral("unitprice"), Sees::Prices | Sees::Purchase}, {QStringLiteral("amount"), Sees::Prices | Sees::Purchase}};
    return {{QStringLiteral("gcprice"), Sees::Prices | Sees::PurchasePrice | Sees::Purchase},
            {QStringLiteral("unitprice"), Sees::Prices | Sees::Sales},
            {QStringLiteral("amount"), Sees::Prices | Sees::Sales}};
}

// Collects what the person holds as flags and hides each column whose needs are not all met.
// Selling with the price right and the sales flag, but no purchase flag, hides gcprice alone.
HiddenPrices hiddenPrices(const PriceVisibility &v, PriceRule rule)
{
    using forms::Sees;
    forms::Sight held;
    held.setFlag(Sees::Prices, v.priceRight);
    held.setFlag(Sees::Purchase, v.caigou);
    held.setFlag(Sees::Sales, v.xiaoshou);
    held.setFlag(Sees::Profit, v.yingkui);
    held.setFlag(Sees::PurchasePrice, v.showPurchasePrice);
    HiddenPrices h;
    const QHash<QString, forms::Sight> sights = priceColumnSights(rule);
    for (auto it = sights.cbegin(); it != sights.cend(); ++it)
        if (!forms::sees(held, it.value()))
            h.columns << it.key();
    // The profit fields depend on yingkui alone, not on the price right, and are never reported
    // for the buying side.
    h.profitFields = rule == PriceRule::Selling && !v.yingkui;
    return h;
}

QStringList lineWindowHiddenFields(bool inquiry, bool priceRight, bool xiaoshou, bool caigou)
{
    QStringList hidden;
    if (inquiry)
        hidden << QStringLiteral("gcprice") << QStringLiteral("hscode") << QStringLiteral("taxrate");
    else
        hidden << QStringLiteral("gcitem");
    // The flag that counts changes with the kind: an inquiry's prices are purchase prices, a
    // quotation's are sales prices. An inquiry with the price right but without caigou hides
    // unitprice and amount besides its three fixed fields.
    if (!priceRight || !(inquiry ? caigou : xiaoshou))
        hidden << QStringLiteral("unitprice") << QStringLiteral("amount");
    return hidden;
}

std::optional<forms::MeasureCaptions> documentUnits(const QString &metric)
{
    const rules::UnitCaptions u = rules::unitCaptions(metric);
    return forms::MeasureCaptions{u.weight, u.length, u.volume};
}

QList<QPair<QString, QString>> measureCaptions(const QString &metric)
{
    // Dereferenced without a test because documentUnits returns a value for any metric; if it
    // could return nullopt, this line would need a check.
    const forms::MeasureCaptions units = *documentUnits(metric);
    QList<QPair<QString, QString>> captions;
    for (const forms::LineColumn &c : lineColumns(quotationKind(), {}))
        if (c.unit != forms::Measure::None)
            captions.append({c.field, c.unitCaption.arg(units.of(c.unit))});
    return captions;
}

bool stampMetric(Dataset &lines)
{
    // A line that already names a system is left alone, so its measures are not relabelled with
    // units they were not entered in.
    if (!lines.isOpen() || lines.isEmpty() || lines.recNo() < 0 || !lines.str(QStringLiteral("metric")).isEmpty())
        return false;
    const std::pair<const char *, const char *> stamp[] = {{"metric", "公制"}, {"ltunit", "CM"}, {"wtunit", "KGS"}, {"volunit", "CBM"}};
    // The values are decoded as UTF-8 because 公制 is not Latin-1; the field names are plain ASCII.
    for (const auto &[field, value] : stamp)
        lines.setValue(QString::fromLatin1(field), QString::fromUtf8(value));
    return true;
}

// ---- the quotation as a whole -----------------------------------------------------------------

bool deleteQuotationRows(const Db &db, const QString &number, DbError *err)
{
    const QVariantMap p{{QStringLiteral("n"), number}};
    // The chain stops at the first failure, leaving earlier deletions for the caller to roll back.
    // The header goes last, after the rows that carry its number. Only priceatch rows of category
    // 报价 go; others with the same number stay.
    return db.exec(QStringLiteral("delete from pricelst where pricelist_id=:n"), p, err)
        && db.exec(QStringLiteral("delete from pricephoto where pricelist_id=:n"), p, err)
        && db.exec(QStringLiteral("delete from priceatch where pricelist_id=:n and category='报价'"), p, err)
        && db.exec(QStringLiteral("delete from price where pricelist_id=:n"), p, err);
}

BoundQuery customerCondition(const QString &scope, const PartnerList &partners)
{
    const BoundQuery f = referenceFilter(scope);
    // The condition is the kind's declared text, never a value typed or read.
    return {QStringLiteral("(") + partners.condition + f.sql + QStringLiteral(")"), f.params};
}

BoundQuery customerListQuery(const QString &scope, const QString &current, const PartnerList &partners)
{
    BoundQuery c = customerCondition(scope, partners);
    // Added to the scope's own parameters, so a scope filter must not use the name "current"
    // itself.
    c.params.insert(QStringLiteral("current"), current.trimmed());
    return {QStringLiteral("select cust_id, brief, customer from customer where ") + c.sql
                + QStringLiteral(" or cust_id=:current order by cust_id"),
            c.params};
}

bool openCustomerList(Dataset &list, const QString &scope, const QString &current, const PartnerList &partners)
{
    const BoundQuery q = customerListQuery(scope, current, partners);
    list.setQuery(q);
    return list.open();
}

QStringList columnValues(const Dataset *list, const QString &field)
{
    QStringList out;
    if (!list || !list->isOpen())
        return out;
    const int fi = list->fieldIndex(field);
    // An unknown field gives index -1 and so an empty list. Duplicates are compared with case,
    // after trimming: "CM" and " CM" are one value, "CM" and "cm" are two.
    for (int r = 0; fi >= 0 && r < list->recordCount(); ++r) {
        const QString v = list->valueAt(r, fi).toString().trimmed();
        if (!v.isEmpty() && !out.contains(v))
            out << v;
    }
    return out;
}

QString mailSubject(const QString &number)
{
    return QStringLiteral("QUOTATION:") + number.trimmed();
}

// A blank code, a failed query, an unknown code and an empty rate all give nullopt, and the error
// text is dropped. A stored rate of 0 is returned as 0, so a caller that divides by it must test
// for that.
std::optional<double> currencyUsdRate(const Db &db, const QString &currency)
{
    const QString code = currency.trimmed();
    if (code.isEmpty())
        return std::nullopt;
    DbError err;
    auto q = db.exec(QStringLiteral("select usdrate from curency where curency=:c"), {{QStringLiteral("c"), code}}, &err);
    if (!q || !q->next())
        return std::nullopt;
    return q->value(0).isNull() ? std::optional<double>() : q->value(0).toDouble();
}

} // namespace kv::quotations
