/*
 * Turns the rows of a dataset into cells and writes them with footers into a copy of a template.
 * For each row writeTaxTable reads a TaxRow, passes it to the cell builder of the chosen table and
 * feeds the result to the filler. The layout's header and column counts place the table, its frame
 * and its footers, so they must agree with the template and with the number of cells the builders
 * return. The feed moves the caller's dataset, whose position is restored at the end.
 */
#include "shipping/payment/taxtables.h"

#include "data/engine/dataset.h"
#include "data/rules/numeric.h"
#include "platform/excel/templatefiller.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace kv::shipping {

namespace {

const QString kTemplateError = QStringLiteral("EXCEL文件有错，打不开文件。");

// A value as the table shows a number: the number, or empty.
std::optional<double> numberOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

QVariant numberCell(const QVariant &v)
{
    const auto n = numberOf(v);
    return n ? QVariant(*n) : QVariant();
}

// A value written as text (the spreadsheet keeps leading zeros): numbers as plain decimals.
QVariant textCell(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    // Floating values go through plainDecimal because toString can give an exponent; blank text
    // becomes a null cell.
    const int t = v.typeId();
    if (t == QMetaType::Double || t == QMetaType::Float)
        return plainDecimal(v.toDouble());
    const QString s = v.toString().trimmed();
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// The footers below a table of n rows, each a cell (row after the table, column, text).
struct Footer {
    int row;
    int col;
    const char *text;
};

} // namespace

TaxTableLayout taxTableLayout(TaxTable table)
{
    if (table == TaxTable::UnitConversion)
        return {QStringLiteral("计量单位换算表.xlsx"), 6, 12};
    return {QStringLiteral("外贸企业换汇成本说明表.xlsx"), 4, 8};
}

TaxRow taxRowOf(const Dataset &rows)
{
    // A column the dataset lacks reads as an invalid value, which ends as an empty cell.
    const auto v = [&rows](const char *field) {
        const QString f = QString::fromUtf8(field);
        return rows.hasField(f) ? rows.value(f) : QVariant();
    };
    // Filled by position: the order must match the members of TaxRow, and since all are QVariant
    // the compiler would not notice a swap.
    return {v("jinhuono"), v("taxinvitemno"), v("hscode"), v("中文单位"), v("开票数量"), v("kgrmb"), v("taxamt"),
            v("kgunit"),   v("net"),          v("fileno"), v("usdfobamt"), v("addtaxrate"), v("taxrate")};
}

std::optional<double> exchangeCostPerDollar(double taxamt, double addtaxrate, double taxrate, double usdfobamt)
{
    if (usdfobamt == 0 || !std::isfinite(usdfobamt))
        return std::nullopt;
    // The purchase amount less the VAT not refunded, per dollar, in 4 decimals.
    const num::Real share = 1.0L - (num::Real(addtaxrate) * 0.01L - num::Real(taxrate) * 0.01L);
    // With taxamt 1130, rates 13 and 9 and usdfobamt 140, share is 0.96 and the quotient 77485.71
    // rounds to 77486, giving 7.7486.
    const num::Real q = num::roundEven(num::Real(taxamt) * 10000.0L * share / num::Real(usdfobamt));
    return double(q / 10000.0L);
}

QString plainDecimal(double value)
{
    if (!std::isfinite(value))
        return QString();
    // 15 significant digits, written out in fixed notation.
    const double rounded = QString::number(value, 'g', 15).toDouble();
    // Counts the digits before the point to find how many decimals remain of 15: 1234.5 gives 4
    // and so 11 decimals, 0.05 gives -1 and so 16. Zero is set apart because its logarithm is not
    // finite; the clamp keeps large values from asking for negative decimals.
    const int magnitude = rounded == 0 ? 1 : int(std::floor(std::log10(std::fabs(rounded)))) + 1;
    QString s = QString::number(rounded, 'f', std::clamp(15 - magnitude, 0, 30));
    if (s.contains(QLatin1Char('.'))) {
        // Only behind a decimal point, otherwise 100 would shrink to 1.
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    // Negative zero, or a negative value too small for 30 decimals, is trimmed to "-0".
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QVariantList unitConversionCells(const TaxRow &r)
{
    // Net weight per invoiced unit: empty where nothing was invoiced.
    QVariant perUnit;
    const auto qty = numberOf(r.invoicedQty), net = numberOf(r.net);
    // 250 net over 8 units gives the text "31.25".
    if (qty && *qty != 0 && net)
        perUnit = plainDecimal(*net / *qty);
    // Twelve cells in column order; kgrmb fills columns 6 and 11, and column 12 stays empty.
    return {textCell(r.jinhuono), textCell(r.taxinvitemno), textCell(r.hscode), textCell(r.unit), numberCell(r.invoicedQty),
            textCell(r.kgrmb),    numberCell(r.taxamt),     textCell(r.kgunit), perUnit,          numberCell(r.net),
            textCell(r.kgrmb),    QVariant()};
}

QVariantList exchangeCostCells(const TaxRow &r)
{
    QVariant cost;
    // Without an FOB amount the cost stays empty, but a missing tax amount or rate counts as 0:
    // with both rates missing the cost is simply taxamt over usdfobamt.
    if (const auto fob = numberOf(r.usdfobamt))
        if (const auto c = exchangeCostPerDollar(numberOf(r.taxamt).value_or(0), numberOf(r.addtaxrate).value_or(0),
                                                 numberOf(r.taxrate).value_or(0), *fob))
            cost = *c;
    return {textCell(r.fileno), textCell(r.taxinvitemno), textCell(r.taxamt), QVariant(), QVariant(),
            numberCell(r.usdfobamt), cost, QVariant()};
}

// error must not be null. Nothing has moved in the dataset when the template is refused.
bool writeTaxTable(TaxTable table, Dataset &rows, const QString &templatePath, const QString &target, QString *error)
{
    const TaxTableLayout layout = taxTableLayout(table);
    excel::TemplateFiller filler;
    QString why;
    if (!QFileInfo(templatePath).isFile() || !filler.open(templatePath, &why)) {
        *error = kTemplateError;
        return false;
    }
    filler.setSheet(0);
    const int n = rows.isOpen() ? rows.recordCount() : 0;
    const int first = layout.headerRows + 1;
    // The table: one row per declaration row, every cell framed.
    const int kept = rows.recNo();
    int next = 0;
    // The callback holds next, n and rows by reference, so it may be called only while this
    // function runs.
    filler.setRowFeed(first, [&](QVariantList *cells) {
        if (next >= n || !rows.moveTo(next))
            return excel::TemplateFiller::Feed::End;
        ++next;
        const TaxRow r = taxRowOf(rows);
        *cells = table == TaxTable::UnitConversion ? unitConversionCells(r) : exchangeCostCells(r);
        return excel::TemplateFiller::Feed::Row;
    });
    // Three rows under 6 headers frame rows 7 to 9; without rows the range would end before it
    // starts.
    if (n > 0)
        filler.setLook(first, first + n - 1, 1, layout.columns, {.box = true});
    // The footers below it.
    const int end = layout.headerRows + n; // the table's last row (the header's without rows)
    // Rows count from end: with three rows it is 9, so the signature labels stand in row 11 and
    // the merged explanation in row 13.
    if (table == TaxTable::UnitConversion) {
        filler.setCell(end + 2, 4, QStringLiteral("负责人"));
        filler.setCell(end + 2, 10, QStringLiteral("日期"));
        filler.setCell(end + 3, 1, QStringLiteral("说明："));
        filler.setCell(end + 4, 1, QStringLiteral("本表供企业向税务机关说明申报数量与进货凭证所载数量不同的原因是出口货物出口单证（出口报关单）所载有的计量单位与"
                                                  "进货凭证所载计量单位不同、属正常合理时使用。本表应与有关进货明细资料一并装订报送."));
        filler.addMerge(end + 4, 1, 12);
        filler.setLook(end + 4, end + 4, 1, 1, {.wrap = true});
    } else {
        // With three rows end is 7: heading in row 8, remarks box in 9, notice in 10, company and
        // date in 12 and 13.
        filler.setCell(end + 1, 1, QStringLiteral("二、备注"));
        // An empty, framed remarks box over the width of the table.
        for (int c = 1; c <= layout.columns; ++c)
            filler.setCell(end + 2, c, QVariant());
        filler.addMerge(end + 2, 1, layout.columns);
        filler.setLook(end + 2, end + 2, 1, layout.columns, {.box = true, .wrap = true});
        filler.setCell(end + 3, 1, QStringLiteral("注意：若换汇成本高于8.20元，请务必随此说明附上相关证明资料（如:合同、协议书等）"));
        filler.setCell(end + 5, 6, QStringLiteral("企业名称：（公章)"));
        filler.setCell(end + 6, 6, QStringLiteral("日期："));
    }
    const bool ok = filler.save(target, error);
    // Done after a failed save too, because the feed has moved the page's own dataset.
    if (kept >= 0)
        rows.moveTo(kept);
    return ok;
}

} // namespace kv::shipping
