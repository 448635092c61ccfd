#pragma once
// The tax-refund tables of the declaration pages (77), without windows: the unit-conversion
// table "计量单位换算表" (12 columns under 6 header rows) and the exchange-cost explanation
// "外贸企业换汇成本说明表" (8 columns under 4), one table row per declaration row of the page, in
// its order, filled into the templates of templates/xls through the workbook cell writer.
// Every cell of a table row is framed, empty ones included; codes are written as text so that
// their leading zeros stay; a ratio whose divisor is 0 (or missing) leaves its cell empty.
//
//   QString error;
//   if (!writeTaxTable(TaxTable::ExchangeCost, *page->dataset(), templatePath, target, &error)) …
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>

namespace kv {
class Dataset;
}

namespace kv::shipping {

enum class TaxTable { UnitConversion, ExchangeCost };

struct TaxTableLayout {
    QString templateFile; // the file name in templates/xls
    int headerRows = 0;   // the template's rows above the table
    int columns = 0;
};
TaxTableLayout taxTableLayout(TaxTable table);

// One declaration row as the tables read it (the page's fields; calculated ones included).
struct TaxRow {
    QVariant jinhuono, taxinvitemno, hscode, unit, invoicedQty, kgrmb, taxamt, kgunit, net, fileno, usdfobamt, addtaxrate, taxrate;
};
// The current row of the page's dataset (`中文单位`, `开票数量` and the others by name).
TaxRow taxRowOf(const Dataset &rows);

// The exchange cost per US dollar: q ÷ 10000, q the integer nearest to
// taxamt × 10000 × (1 − (addtaxrate × 0.01 − taxrate × 0.01)) ÷ usdfobamt, ties to the even
// integer. Empty without an FOB amount (0 or missing).
std::optional<double> exchangeCostPerDollar(double taxamt, double addtaxrate, double taxrate, double usdfobamt);
// A number as plain decimal text: up to 15 significant digits, no exponent, no trailing zeros.
QString plainDecimal(double value);

// The cells of one table row: text (QString) where the table keeps text, numbers (double),
// empty cells as null values.
QVariantList unitConversionCells(const TaxRow &row);
QVariantList exchangeCostCells(const TaxRow &row);

// Writes the table of every row of `rows` (from the first, in their order) with its footers
// into a copy of the template at `target`. False with *error: "EXCEL文件有错，打不开文件。"
// for a template that is missing or cannot be read, otherwise the writer's message.
bool writeTaxTable(TaxTable table, Dataset &rows, const QString &templatePath, const QString &target, QString *error);

} // namespace kv::shipping
