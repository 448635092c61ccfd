/*
 * Turns a document line into a list of column writes and leaves the writing itself to the caller.
 * The mappings are constant tables of Copy rows; planOf walks one table, drops rows by tick, kind,
 * currency, absent column and emptiness, and appends the rest in table order. commodityUpdatePlan
 * picks the table by document kind, and contractLinePlan reuses the same walk with a contract side
 * in place of the kind. Apart from that path, newCommodityValues builds the starting values of a
 * new commodity, and the box functions describe what the dialog shows.
 */
#include "data/rules/commodityupdate.h"

#include <QtGlobal>
#include <initializer_list>

namespace kv::rules {

namespace {

// The kinds a copy applies to (document kinds are below 64): all but `except`, or only
// those of `only` when it names any.
constexpr quint64 kinds(std::initializer_list<int> list)
{
    // One bit per kind: kinds({2, 20}) sets bits 2 and 20. The shifted 1 has to be 64 bits wide,
    // because 40, 62 and 63 do not fit in an int. Values must stay within 0 to 63.
    quint64 m = 0;
    for (int k : list)
        m |= quint64(1) << k;
    return m;
}
struct Kinds {
    quint64 only = 0;
    quint64 except = 0;
    bool has(int kind) const
    {
        // A kind outside 0 to 63 gets no bit, since a shift that far is undefined. It then passes
        // the rows that name no kinds in only, and fails those that do.
        const quint64 bit = kind >= 0 && kind < 64 ? quint64(1) << kind : 0;
        return (only == 0 || (only & bit)) && !(except & bit);
    }
};

// Decides both the emptiness test and the type written: a Number is empty at 0, a Text when it is
// blank.
enum class Value { Text, Number };
enum class Empty { Skip, Write }; // Write: copied even when empty or 0

// One row of a copy table. Rows may share a box, either because the box stands for several columns
// or because different kinds read the same column from different sources.
struct Copy {
    int box;
    const char *column; // commodity column; empty: the kind's unit-price column
    const char *source; // line column
    Value type = Value::Text;
    Kinds applies = {};
    Empty empty = Empty::Skip;
};

// The shipping kinds take khitem from 客户货号 and skip the rows for gcitem, inner, outer and package.
constexpr quint64 kShipping = kinds({18, 19});

// The document lines of every kind but samples, in the order the boxes are copied.
const Copy kLineCopies[] = {
    {1, "gcitem", "gcitem", Value::Text, {.except = kShipping}},
    {2, "khitem", "khitem", Value::Text, {.except = kShipping}},
    {2, "khitem", "客户货号", Value::Text, {.only = kShipping}},
    {28, "hscode", "hscode"},
    {27, "codebar1", "codebar1", Value::Text, {}, Empty::Write},
    {29, "codebar2", "codebar2", Value::Text, {}, Empty::Write},
    {3, "commodity", "commodity"},
    {4, "description", "description"},
    {5, "description_c", "description_c"},
    {6, "commodity_c", "commodity_c", Value::Text, {.except = kinds({18})}},
    {6, "commodity_c", "中文品名描述", Value::Text, {.only = kinds({18})}},
    {kUnitPriceBox, "", "unitprice", Value::Number},
    {8, "length", "length", Value::Number},
    {9, "width", "width", Value::Number},
    {10, "height", "height", Value::Number},
    {11, "grsctn", "grsctn", Value::Number},
    {12, "netctn", "netctn", Value::Number},
    {13, "inner", "inner", Value::Number, {.except = kShipping}},
    {14, "outer", "outer", Value::Number, {.except = kShipping}},
    {15, "qtyctn", "qtyctn", Value::Number},
    {16, "color", "color"},
    {23, "rmbprice", "gcprice", Value::Number, {.except = kinds({5})}, Empty::Write},
    {25, "package", "package", Value::Text, {.except = kShipping}},
    {22, "mod", "mod", Value::Number, {.only = kinds({2, 20})}, Empty::Write},
    {26, "remark", "remark", Value::Text, {.only = kinds({2, 20})}, Empty::Write},
    {30, "型号", "型号", Value::Text, {.only = kinds({2, 4, 5})}},
    {31, "material", "material", Value::Text, {.only = kinds({2, 4, 5})}},
    {32, "weight", "weight", Value::Text, {.only = kinds({2, 4, 5})}},
};

// Sample lines: the factory's item number is `工厂货号`, the Chinese columns are crossed.
const Copy kSampleCopies[] = {
    {1, "gcitem", "工厂货号"},
    {2, "khitem", "khitem"},
    {3, "commodity", "commodity"},
    {4, "description", "description"},
    {5, "description_c", "commodity_c"},
    {6, "commodity_c", "description_c"},
};

// The contract lines that a shipping document's line reaches: the purchase lines bought for
// its export contract, and the export contract's own lines (told apart by two marks in the
// place of a document kind).
constexpr int kPurchaseSide = 62, kExportSide = 63;
// Here the first name is a contract line column. Box 22 moves quantity and packnum together. Box 5
// has one row per side, so the same description_c lands in description_c of a purchase line but in
// commodity_c of an export line.
const Copy kContractPush[] = {
    {4, "description", "description"},
    {2, "khitem", "客户货号"},
    {5, "description_c", "description_c", Value::Text, {.only = kinds({kPurchaseSide})}},
    {5, "commodity_c", "description_c", Value::Text, {.only = kinds({kExportSide})}},
    {3, "commodity", "commodity"},
    {15, "qtyctn", "qtyctn", Value::Number},
    {11, "grsctn", "grsctn", Value::Number},
    {12, "netctn", "netctn", Value::Number},
    {8, "length", "length", Value::Number},
    {9, "width", "width", Value::Number},
    {10, "height", "height", Value::Number},
    {22, "quantity", "quantity", Value::Number},
    {22, "packnum", "packnum", Value::Number},
    {kUnitPriceBox, "unitprice", "unitprice", Value::Number, {.only = kinds({kExportSide})}},
};

bool isEmptyValue(const QVariant &v, Value type)
{
    // A text that does not parse converts to 0 and therefore counts as empty in a number row.
    if (type == Value::Number)
        return v.isNull() || v.toDouble() == 0;
    return v.isNull() || v.toString().trimmed().isEmpty();
}

} // namespace

// The list is built on the first call and lives until the program ends, so the reference stays
// valid. The numbers have gaps, so look a box up by its number and not by its position. The two
// barcodes are the boxes that start unticked, which matters because their rows copy even an empty
// value over the commodity's.
const QList<UpdateBox> &updateBoxes()
{
    static const QList<UpdateBox> boxes = {
        {1, QStringLiteral("工厂货号")},      {2, QStringLiteral("客户货号")},        {3, QStringLiteral("英文商品名称")},
        {4, QStringLiteral("英文品名描述")},  {5, QStringLiteral("中文商品名称")},    {6, QStringLiteral("中文商品描述")},
        {7, QStringLiteral("单价")},          {8, QStringLiteral("外箱长")},          {9, QStringLiteral("外箱宽")},
        {10, QStringLiteral("外箱高")},       {11, QStringLiteral("每箱毛重")},       {12, QStringLiteral("每箱净重")},
        {13, QStringLiteral("内盒数量")},     {14, QStringLiteral("每箱内盒")},       {15, QStringLiteral("每箱数量")},
        {16, QStringLiteral("颜色")},         {19, QStringLiteral("产品图片")},       {22, QStringLiteral("最小订单数")},
        {23, QStringLiteral("采购单价")},     {25, QStringLiteral("包装描述")},       {26, QStringLiteral("备注")},
        {27, QStringLiteral("公司条形码"), false}, {28, QStringLiteral("HS编码")},    {29, QStringLiteral("客户条形码"), false},
        {30, QStringLiteral("规格型号")},     {31, QStringLiteral("材料")},           {32, QStringLiteral("重量")},
    };
    return boxes;
}

// Concerns the display only. planOf does not ask it, but goes by the ticked set and the kinds in
// the tables, so a hidden box left in that set can still write.
bool updateBoxShown(int kind, int box)
{
    if (box == kPictureBox)
        return updateCarriesPictures(kind);
    if (kind == 40)
        return !((box >= 7 && box <= 16) || box == 22 || box == 23 || box == 25 || box == 26);
    if (kind == 18)
        return box != 25 && box != 26;
    if (kind == 4 || kind == 5)
        return box != 26;
    return true;
}

QString unitPriceColumn(int kind)
{
    // Supplies the target of the row whose column text is empty: the line's unitprice goes to
    // rmbprice for kind 5 and to usdprice for kind 2.
    const bool purchaseSide = kind == 5 || kind == 7 || kind == 13 || kind == 20;
    return purchaseSide ? QStringLiteral("rmbprice") : QStringLiteral("usdprice");
}

bool priceCurrencyMatches(const QString &documentCurrency, const QString &commodityCurrency)
{
    // Both sides are trimmed, so " usd" matches "USD". An empty document currency matches only a
    // commodity that has none.
    const QString held = commodityCurrency.trimmed();
    return held.isEmpty() || held.compare(documentCurrency.trimmed(), Qt::CaseInsensitive) == 0;
}

QVariant lineColumn(const QVariantMap &line, const QString &column)
{
    // An exact name wins over one that differs in letter case. A column that is present but holds
    // an invalid value comes back as an empty text, so that an invalid result means only that the
    // column is absent; planOf and newCommodityValues rely on this difference.
    const auto exact = line.constFind(column);
    if (exact != line.cend())
        return exact.value().isValid() ? exact.value() : QVariant(QString());
    // The map is sorted by key, so among several spellings the first in key order is taken.
    for (auto it = line.cbegin(); it != line.cend(); ++it)
        if (it.key().compare(column, Qt::CaseInsensitive) == 0)
            return it.value().isValid() ? it.value() : QVariant(QString());
    return {};
}

namespace {

template <size_t N>
QList<CommodityWrite> planOf(const Copy (&table)[N], const CommodityUpdate &update, const QVariantMap &line)
{
    QList<CommodityWrite> out;
    for (const Copy &c : table) {
        if (!update.ticked.contains(c.box) || !c.applies.has(update.kind))
            continue;
        // A price in another currency is dropped alone; the other ticked boxes still write.
        if (c.box == kUnitPriceBox && !update.priceCurrencyMatches)
            continue;
        const QVariant v = lineColumn(line, QString::fromUtf8(c.source));
        if (!v.isValid()) // the lines have no such column: the group is skipped
            continue;
        // Rows marked Write pass here, so an emptied remark clears the commodity's remark, while
        // an empty color leaves the commodity's color as it is.
        if (c.empty == Empty::Skip && isEmptyValue(v, c.type))
            continue;
        const QString column = *c.column ? QString::fromUtf8(c.column) : unitPriceColumn(update.kind);
        // The value is converted to the row's type whatever type the line holds, so a Write row
        // with an empty number stores 0.0 and one with an empty text stores "".
        if (c.type == Value::Number)
            out.append({column, v.isNull() ? 0.0 : v.toDouble()});
        else
            out.append({column, v.isNull() ? QString() : v.toString()});
    }
    return out;
}

} // namespace

QList<CommodityWrite> commodityUpdatePlan(const CommodityUpdate &update, const QVariantMap &line)
{
    // Kind 40 has its own table because its columns are named and crossed differently. Boxes
    // without a row there write nothing, even when ticked.
    return update.kind == 40 ? planOf(kSampleCopies, update, line) : planOf(kLineCopies, update, line);
}

QList<CommodityWrite> contractLinePlan(bool exportSide, const QSet<int> &ticked, const QVariantMap &line)
{
    // priceCurrencyMatches keeps its default of true, so the currency never holds back the unit
    // price here. The purchase side still gets none, because that row names only the export side.
    return planOf(kContractPush, {.kind = exportSide ? kExportSide : kPurchaseSide, .ticked = ticked}, line);
}

QList<CommodityWrite> newCommodityValues(const NewCommodityFacts &f)
{
    const bool sample = f.kind == 40;
    const bool shipping = f.kind == 18 || f.kind == 19;
    // The fallback is read only when the first column is absent, not when it is empty: a shipping
    // line with a blank unit_e gives a blank unit even if its unit column is filled.
    auto line = [&f](const char *first, const char *fallback) {
        const QVariant v = lineColumn(f.line, QString::fromUtf8(first));
        return v.isValid() || !fallback ? v : lineColumn(f.line, QString::fromUtf8(fallback));
    };
    auto header = [&f](const char *column) { return lineColumn(f.header, QString::fromUtf8(column)); };
    const QVariant prcsize = header("prcsize");
    // Several values depend on each other: the container volumes and weight limits are m³ and
    // tonnes, matching the metric system set here. bianhao is converted to text, so it is written
    // even when the line has no gsitem. A sample or a document without prcsize gets 2 decimals,
    // while a stored 0 is kept.
    QList<CommodityWrite> out = {
        {QStringLiteral("bianhao"), lineColumn(f.line, QStringLiteral("gsitem")).toString().trimmed()},
        {QStringLiteral("depart"), header("depart")},
        {QStringLiteral("salesman"), header("salesman")},
        {QStringLiteral("company_id"), header("company_id")},
        {QStringLiteral("unit"), shipping ? line("unit_e", "unit") : line("unit", nullptr)},
        {QStringLiteral("punit"), sample ? QVariant(QStringLiteral("一")) : line("punit", nullptr)},
        {QStringLiteral("packunit"), sample ? QVariant(QStringLiteral("CTNS")) : line("package_e", "packunit")},
        {QStringLiteral("prcsize"), sample || !prcsize.isValid() || prcsize.isNull() ? QVariant(2) : prcsize},
        {QStringLiteral("metric"), QStringLiteral("公制")},
        {QStringLiteral("wdate"), f.today},
        {QStringLiteral("updatedate"), f.today},
        {QStringLiteral("c20"), 26},
        {QStringLiteral("c40"), 55},
        {QStringLiteral("c40hq"), 65},
        {QStringLiteral("c20wt"), 17},
        {QStringLiteral("c40wt"), 20},
        {QStringLiteral("c40hqwt"), 26},
        {QStringLiteral("taxrate"), f.taxrate},
        {QStringLiteral("addtaxrate"), f.addtax},
        {QStringLiteral("curency"), f.currency.trimmed().isEmpty() ? QStringLiteral("USD") : f.currency.trimmed()},
    };
    // Columns that neither the document nor the line has are left to the table's defaults.
    out.removeIf([](const CommodityWrite &w) { return !w.value.isValid(); });
    return out;
}

} // namespace kv::rules
