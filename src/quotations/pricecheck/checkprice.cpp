/*
 * Computes adjusted unit prices for a document's lines in memory and writes them back in one
 * transaction. checkRowsOf copies the lines into rows, runPriceCheck alters those rows step by
 * step, and applyCheckedPrices stores the result. unitprice2 is the running price: change,
 * freight, insurance and rounding each start from what the step before left in it. The rows find
 * their way back by the index in `row`, so the lines must keep their order between reading and
 * applying.
 */
#include "quotations/pricecheck/checkprice.h"

#include "data/engine/dataset.h"
#include "data/rules/numeric.h"
#include "data/rules/utils.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace kv::quotations {

namespace {

// Keeps "no number" apart from 0, which shareOf needs to choose between its two boxes. Qt also
// parses "inf" and "nan", so the finite check turns those away.
std::optional<double> number(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

double numberOr0(const QString &text) { return number(text).value_or(0); }

double round4(double x) { return num::toStored(num::roundHalfEven(x, 4)); }

// A percentage box read as a fraction, else its amount box; both 0 when neither is a number.
struct Share {
    double fraction = 0;
    double amount = 0;
};
// The percentage wins whenever it parses, even as 0: "5" gives a fraction of 0.05 and "0" gives no
// share at all, whatever the amount box holds. With an empty percentage, an amount of "0.3" gives
// 0.3 per unit.
Share shareOf(const QString &percent, const QString &amount)
{
    if (const auto p = number(percent))
        return {*p * 0.01, 0};
    return {0, numberOr0(amount)};
}

// Freight by volume at `rate` per cubic metre, spread over each line's pieces.
void freightByVolume(QVector<CheckRow> &rows, double rate)
{
    // With no rate there is nothing to spread, so lines without quantity are not marked
    // unfreighted either.
    if (rate == 0)
        return;
    for (CheckRow &r : rows) {
        if (r.quantity == 0) {
            r.unfreighted = true;
            continue;
        }
        // The line's whole freight divided by its pieces: 2 cubic metres at a rate of 50 over 400
        // pieces adds 0.25 to each unit price. The quantity test above keeps this from dividing by
        // zero.
        r.freight = round4(r.meas * rate / r.quantity);
        r.unitprice2 += r.freight;
    }
}

} // namespace

QVector<CheckRow> checkRowsOf(Dataset &ds, const QString &quantityField)
{
    QVector<CheckRow> rows;
    if (!ds.isOpen())
        return rows;
    // The values of each row as it stands, read in place: the current row does not move.
    const auto field = [&ds](const QString &name) { return ds.fieldIndex(name); };
    const int item = field(QStringLiteral("item")), quantity = field(quantityField), gsitem = field(QStringLiteral("gsitem")),
              description = field(QStringLiteral("description")), descriptionC = field(QStringLiteral("description_c")),
              commodity = field(QStringLiteral("commodity")), commodityC = field(QStringLiteral("commodity_c")),
              length = field(QStringLiteral("length")), width = field(QStringLiteral("width")), height = field(QStringLiteral("height")),
              packnum = field(QStringLiteral("packnum")), unitprice = field(QStringLiteral("unitprice"));
    const int n = ds.recordCount();
    // As Dataset::num and Dataset::str read a field: 0 for what is no number, text trimmed.
    const auto num = [&ds](int row, int f) {
        bool ok = false;
        const double d = ds.valueAt(row, f).toDouble(&ok);
        return ok ? d : 0.0;
    };
    const auto str = [&ds](int row, int f) { return ds.valueAt(row, f).toString().trimmed(); };
    rows.reserve(n);
    for (int i = 0; i < n; ++i) {
        CheckRow r;
        r.item = num(i, item);
        r.quantity = num(i, quantity);
        r.gsitem = str(i, gsitem);
        r.description = str(i, description);
        r.descriptionC = str(i, descriptionC);
        r.commodity = str(i, commodity);
        r.commodityC = str(i, commodityC);
        // Each side goes from centimetres to metres before multiplying: 50 × 40 × 30 cm in 10
        // cartons is 0.6 cubic metres.
        r.meas = num(i, length) * 0.01 * num(i, width) * 0.01 * num(i, height) * 0.01 * num(i, packnum);
        r.unitprice1 = r.unitprice2 = num(i, unitprice);
        // Taken before the sort below, so a row still points at its own line after it has moved.
        r.row = i;
        rows.append(r);
    }
    // Stable, so lines with the same item number stay in their document order.
    std::stable_sort(rows.begin(), rows.end(), [](const CheckRow &a, const CheckRow &b) { return a.item < b.item; });
    return rows;
}

// The order of the steps matters, since freight is taken on the changed price and insurance on the
// price including freight. Rows are altered in place, so a second run needs fresh rows or freight
// and insurance would be added twice. With no step switched on the outcome is Shown, even for no
// rows.
CheckOutcome runPriceCheck(QVector<CheckRow> &rows, const CheckRules &rules)
{
    if (rules.change) {
        if (rows.isEmpty())
            return CheckOutcome::Ended;
        const Share s = shareOf(rules.changePercent, rules.changeAmount);
        for (CheckRow &r : rows) {
            // At 5 percent a price of 10 gets a priceadd of 0.5 and becomes 10.5. The change is
            // computed from unitprice1, not from the running price.
            if (s.fraction != 0) {
                r.priceadd = r.unitprice1 * s.fraction;
                r.unitprice2 = r.unitprice1 * (1 + s.fraction);
            } else if (s.amount != 0) {
                r.priceadd = s.amount;
                r.unitprice2 = r.unitprice1 + s.amount;
            } else {
                r.unitprice2 = r.unitprice1;
            }
        }
    }
    if (rules.freight) {
        if (rows.isEmpty())
            return CheckOutcome::Ended;
        switch (rules.method) {
        case FreightMethod::Percent: {
            const Share s = shareOf(rules.freightPercent, rules.freightAmount);
            for (CheckRow &r : rows) {
                // Works on the price after the change: 10.5 with 10 percent freight takes 1.05 and
                // becomes 11.55. Quantity and volume play no part here, so no line is marked
                // unfreighted.
                if (s.fraction != 0) {
                    r.freight = r.unitprice2 * s.fraction;
                    r.unitprice2 = r.unitprice2 * (1 + s.fraction);
                } else if (s.amount != 0) {
                    r.freight = s.amount;
                    r.unitprice2 = r.unitprice2 + s.amount;
                } else {
                    r.freight = 0;
                }
            }
            break;
        }
        case FreightMethod::Containers: {
            const double total = numberOr0(rules.perContainer) * numberOr0(rules.containers);
            // Leaves after the change step has already altered the rows, and before insurance and
            // rounding.
            if (total == 0)
                return CheckOutcome::NoContainerFreight;
            // Without a total volume the whole container price is taken as the rate.
            const double rate = rules.totalVolume != 0 && std::isfinite(rules.totalVolume) ? total / rules.totalVolume : total;
            // Two containers at 3000 for a total volume of 60 give a rate of 100 per cubic metre.
            freightByVolume(rows, rate);
            break;
        }
        case FreightMethod::PerCubicMetre:
            freightByVolume(rows, numberOr0(rules.perCubicMetre));
            break;
        }
    }
    if (rules.insurance) {
        if (rows.isEmpty())
            return CheckOutcome::Ended;
        if (!rules.insuredPercent.trimmed().isEmpty() || !rules.premiumPercent.trimmed().isEmpty()) {
            // Insured share times premium rate: 110 and 0.5 make 0.0055, so a price of 20 carries
            // 0.11. One box left empty counts as 0 and no insurance is added.
            const double factor = numberOr0(rules.insuredPercent) * 0.01 * numberOr0(rules.premiumPercent) * 0.01;
            if (factor != 0) {
                for (CheckRow &r : rows) {
                    r.insurance = round4(r.unitprice2 * factor);
                    r.unitprice2 += r.insurance;
                }
            }
        }
    }
    // Rounding comes last so that no step works from a price already cut to the document's
    // decimals; outside 0 to 4 the price stays as computed.
    if (rules.priceDecimals >= 0 && rules.priceDecimals <= 4) {
        for (CheckRow &r : rows)
            r.unitprice2 = num::toStored(num::roundHalfEven(r.unitprice2, rules.priceDecimals));
    }
    return CheckOutcome::Shown;
}

QString unfreightedText(const QVector<CheckRow> &rows)
{
    // One entry for each line, so an item number on two unfreighted lines is listed twice.
    QStringList items;
    for (const CheckRow &r : rows)
        if (r.unfreighted)
            items << r.gsitem;
    return items.isEmpty() ? QString() : QStringLiteral("以下商品数量为0，未分摊运费：\n") + items.join(QLatin1Char('\n'));
}

bool applyCheckedPrices(Dataset &lines, const QVector<CheckRow> &rows, DbError *err)
{
    // This failure leaves `err` untouched, unlike a transaction that does not start or commit.
    if (!lines.isOpen())
        return false;
    Transaction tx(lines.db());
    if (!tx.ok()) {
        if (err)
            *err = tx.error();
        return false;
    }
    // Finishes the row being edited inside the transaction, before the column is set across the
    // lines.
    if ((lines.state() == DsState::Edit || lines.state() == DsState::Insert) && !lines.post(err))
        return false;
    {
        // Each line its own row: lines of one item may stand at different prices.
        const int n = lines.recordCount();
        std::vector<int> places;
        QVariantList prices;
        for (const CheckRow &r : rows) {
            // An index beyond the present lines is skipped, as is a price of 0, which leaves the
            // line's old price standing.
            if (r.row < 0 || r.row >= n || r.unitprice2 == 0)
                continue;
            // places and prices grow together: entry k of one belongs to entry k of the other.
            places.push_back(r.row);
            prices << r.unitprice2;
        }
        // The contract's amount is summed once, after the last line.
        const rules::ContractTotalHeld total(lines);
        // The enclosing block ends before the commit, so the hold on the contract's total is
        // released while the transaction is still open.
        if (!lines.setColumn(QStringLiteral("unitprice"), places, prices, err))
            return false;
    }
    if (!tx.commit()) {
        if (err)
            *err = tx.error();
        return false;
    }
    return true;
}

} // namespace kv::quotations
