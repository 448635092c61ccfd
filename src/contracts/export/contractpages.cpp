/*
 * Shows how far a contract's goods are covered by purchases, on two read-only pages: ordered
 * against bought quantities for each export line, and the purchase lines with their suppliers.
 * Both rest on `wxht`, in which a purchase line names the export contract. For each page a dataset
 * is first prepared with its SQL and field types, then opened with a contract number, and a grid
 * is laid over it. Preparing has to come before opening, because the open functions set only the
 * parameter.
 */
#include "contracts/export/contractpages.h"

#include "data/engine/dataset.h"
#include "forms/linegrid.h"

#include <QTableView>

namespace kv::contracts {

namespace {

const QString kQuantityFormat = QStringLiteral("#,#.##");

} // namespace

// Null counts as 0: 100 ordered with nothing bought gives 100. The result is not cut off at zero,
// so 100 ordered and 120 bought give -20, a surplus.
double shortage(const QVariant &quantity, const QVariant &bought)
{
    const double ordered = quantity.isNull() ? 0.0 : quantity.toDouble();
    const double have = bought.isNull() ? 0.0 : bought.toDouble();
    return ordered - have;
}

// The purchases are summed before the join, so several purchase lines cannot multiply an export
// line: 30 and 20 bought for one line give a single row with `qty` 50. The outer join keeps lines
// for which nothing was bought, with `qty` null. `:cntr_id` stands in the statement twice, once
// for each side, and one parameter fills both.
QString stockingSql()
{
    // The purchase lines are summed per export line number, item and customer item; a line
    // without a customer item matches one without (null never equals null in SQL). The
    // grouping starts with the customer item, so that SQLite reads the purchase lines by
    // `wxht` rather than the whole table in `xvhao` order (most lines have no `wxht`, which
    // the statistics make look unselective).
    return QStringLiteral(
        "select a.gsitem, a.khitem, a.order_id, a.quantity, b.qty, a.commodity from cdetails a"
        " left outer join (select xvhao, gsitem as gsitem1, coalesce(khitem, '') as khitem1, sum(quantity) as qty"
        " from cdetails where wxht = :cntr_id group by coalesce(khitem, ''), gsitem, xvhao) b"
        " on a.xvhao = b.xvhao and a.gsitem = b.gsitem1 and coalesce(a.khitem, '') = b.khitem1"
        " where a.cntr_id = :cntr_id order by a.item");
}

void prepareStocking(Dataset &stocking)
{
    stocking.setReadOnly(true);
    stocking.setSql(stockingSql());
    stocking.setFieldType(QStringLiteral("quantity"), FieldType::Double);
    // `qty` is a sum, and SQLite gives an expression no declared column type, so the type is
    // stated here.
    stocking.setFieldType(QStringLiteral("qty"), FieldType::Double);
    // `qty1` is not in the select. It has to be declared as a field so that the calculation rule
    // below has somewhere to put its result.
    stocking.addCalculatedField(QStringLiteral("qty1"), FieldType::Double, kQuantityFormat);
    stocking.setFieldFormat(QStringLiteral("quantity"), kQuantityFormat);
    stocking.setFieldFormat(QStringLiteral("qty"), kQuantityFormat);
    stocking.setCalcRule([](Dataset &d) {
        d.setCalc(QStringLiteral("qty1"), shortage(d.value(QStringLiteral("quantity")), d.value(QStringLiteral("qty"))));
    });
}

// To show another contract, call this again with its number; the SQL and the rule stay as
// prepared.
bool openStocking(Dataset &stocking, const QString &number, DbError *err)
{
    stocking.setParam(QStringLiteral("cntr_id"), number);
    return stocking.open(err);
}

// A unit that `gunit` does not know falls back to the line's own text, so "PCS" without an entry
// still shows as "PCS". The outer joins also keep lines whose supplier is not found, with an empty
// name. Each line appears once only as long as `unit_e` and `cust_id` are unique in their tables.
QString supplierLinesSql()
{
    return QStringLiteral(
        "select c.gsitem, c.khitem, c.gcitem, c.quantity, coalesce(u.unit_c, c.unit) as unit_c, c.ps_id, s.customer as supplier"
        " from cdetails c left outer join gunit u on u.unit_e = c.unit left outer join customer s on s.cust_id = c.supplier_id"
        " where c.wxht = :cntr_id order by c.supplier_id, c.item");
}

void prepareSupplierLines(Dataset &lines)
{
    lines.setReadOnly(true);
    lines.setSql(supplierLinesSql());
    lines.setFieldType(QStringLiteral("quantity"), FieldType::Double);
}

bool openSupplierLines(Dataset &lines, const QString &number, DbError *err)
{
    // The parameter is called `cntr_id` but is compared with `wxht`: it takes the number of the
    // export contract, not of a purchase contract.
    lines.setParam(QStringLiteral("cntr_id"), number);
    return lines.open(err);
}

// Expects a dataset set up by `prepareStocking`, since `qty1` exists only there. The footer adds
// up the signed shortages, so a surplus lowers the total: 100 missing on one line and 20 too many
// on another show 80.
forms::LineGrid *buildStockingPage(QWidget *parent, Dataset *stocking)
{
    using forms::Footer;
    auto *grid = new forms::LineGrid(parent);
    grid->setObjectName(QStringLiteral("DBGridEh3"));
    grid->setColumns(stocking, {
        {.field = QStringLiteral("gsitem"), .caption = QStringLiteral("公司货号"), .width = 110, .footer = Footer::Text,
         .footerText = QStringLiteral("合计："), .readOnly = true},
        {.field = QStringLiteral("khitem"), .caption = QStringLiteral("客户货号"), .width = 110, .readOnly = true},
        {.field = QStringLiteral("order_id"), .caption = QStringLiteral("客户订单"), .width = 110, .readOnly = true},
        {.field = QStringLiteral("commodity"), .caption = QStringLiteral("英文商品名称"), .width = 240, .readOnly = true},
        {.field = QStringLiteral("quantity"), .caption = QStringLiteral("出口合同数量"), .width = 100, .footer = Footer::Sum,
         .footerFormat = kQuantityFormat, .readOnly = true},
        {.field = QStringLiteral("qty"), .caption = QStringLiteral("已备货数量"), .width = 100, .footer = Footer::Sum,
         .footerFormat = kQuantityFormat, .readOnly = true},
        {.field = QStringLiteral("qty1"), .caption = QStringLiteral("缺货数量"), .width = 100, .footer = Footer::Sum,
         .footerFormat = kQuantityFormat, .readOnly = true},
    });
    grid->setReadOnly(true);
    grid->setAccessibleCaption(QStringLiteral("备货数量"));
    return grid;
}

// The columns `unit_c` and `supplier` are aliases made in `supplierLinesSql()`, so renaming one
// there means renaming it here. The grid belongs to `parent`; the caller must not delete the
// returned pointer as its own.
forms::LineGrid *buildSupplierPage(QWidget *parent, Dataset *purchaseLines)
{
    auto *grid = new forms::LineGrid(parent);
    grid->setObjectName(QStringLiteral("DBGridEh2"));
    grid->setColumns(purchaseLines, {
        {.field = QStringLiteral("gsitem"), .caption = QStringLiteral("公司货号"), .width = 110, .readOnly = true},
        {.field = QStringLiteral("khitem"), .caption = QStringLiteral("客户货号"), .width = 110, .readOnly = true},
        {.field = QStringLiteral("gcitem"), .caption = QStringLiteral("工厂货号"), .width = 110, .readOnly = true},
        {.field = QStringLiteral("quantity"), .caption = QStringLiteral("数量"), .width = 90, .readOnly = true},
        {.field = QStringLiteral("unit_c"), .caption = QStringLiteral("单位"), .width = 60, .readOnly = true},
        {.field = QStringLiteral("ps_id"), .caption = QStringLiteral("购货合同"), .width = 130, .readOnly = true},
        {.field = QStringLiteral("supplier"), .caption = QStringLiteral("供货厂商"), .width = 220, .readOnly = true},
    });
    grid->setReadOnly(true);
    grid->setAccessibleCaption(QStringLiteral("供货厂商"));
    return grid;
}

} // namespace kv::contracts
