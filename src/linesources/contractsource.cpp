/*
 * Lists contracts, reads the lines of a chosen one with the quantity still undrawn, and writes the
 * ticked lines into the document open in an editor. sourceKinds() decides by document kind which
 * contracts qualify and how drawn quantities are counted; readContractLines turns that into SQL
 * and fills a ContractLines table. The tick functions work on that table. The export functions
 * check the target, read the chosen contract by key, clear the lines for an overwrite, set header
 * values and append through appendTicked, reporting in a ContractExportOutcome.
 */
#include "linesources/contractsource.h"

#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/engine/dataset.h"
#include "data/rights.h"
#include "data/rules/cataloguerules.h"
#include "data/rules/contract.h"
#include "data/rules/utils.h"
#include "lists/listfilter.h"

#include <QSqlRecord>

namespace kv::linesources {

namespace {

using namespace rules::DocKind;

// Bound as a `cntr_type` value in the contract list, so it must equal the stored text.
const QString kExport = QStringLiteral("出口合同");

// The kinds the picker serves. Warehouse slips (16) and samples (40) list what their Parts
// give; their editors connect them when they land.
const QList<ContractSourceKind> &sourceKinds()
{
    using B = ContractSourceKind::Balance;
    const QString placedTitle = QStringLiteral("出口合同数量");
    // One entry per document kind drives list, balance and texts. `types` are the contract types
    // offered, `balance` picks the expression in drawnSql, and `placedType` must be set where the
    // balance is Placed, because that expression uses the parameter `:placed`. An empty `refItem`
    // switches the reference filter off.
    static const QList<ContractSourceKind> kinds = {
        {.documentKind = PurchaseContract, .types = {kExport}, .refItem = kExport, .refCategory = QStringLiteral("购货合同"),
         .balance = B::Placed, .placedType = QStringLiteral("购货合同"), .linkedPage = true, .chooseMode = false,
         .quantityTitle = placedTitle, .drawnTitle = QStringLiteral("已备货数量"), .balanceTitle = QStringLiteral("未备货数量"),
         .usedUpText = QStringLiteral(",该商品已备好货.")},
        {.documentKind = ProcessingContract, .types = {kExport, QStringLiteral("我的订单")}, .balance = B::Placed,
         .placedType = QStringLiteral("委托加工"), .quantityTitle = placedTitle, .drawnTitle = QStringLiteral("已备货数量"),
         .balanceTitle = QStringLiteral("未备货数量"), .usedUpText = QStringLiteral(",该商品已出货完毕.")},
        // A sales contract draws on an import contract as a purchase contract on an export one.
        {.documentKind = SalesContract, .types = {QStringLiteral("进口合同")}, .refItem = QStringLiteral("进口合同"),
         .refCategory = QStringLiteral("销售合同"), .balance = B::Placed, .placedType = QStringLiteral("销售合同"), .linkedPage = true,
         .quantityTitle = QStringLiteral("进口合同数量"), .drawnTitle = QStringLiteral("已出货数量"),
         .balanceTitle = QStringLiteral("未出货数量"), .usedUpText = QStringLiteral(",该商品已出货完毕.")},
        {.documentKind = 16, .types = {QStringLiteral("购货合同"), QStringLiteral("我的订单")}, .balance = B::AllLinked,
         .quantityTitle = QStringLiteral("购货合同数量"), .usedUpText = QStringLiteral(",该商品已出货完毕.")},
        {.documentKind = ShippingA, .types = {kExport}, .refItem = kExport, .refCategory = QStringLiteral("单证处理"),
         .balance = B::Shipped, .quantityTitle = QStringLiteral("购货合同数量"), .drawnTitle = QStringLiteral("已出货数量"),
         .balanceTitle = QStringLiteral("未出货数量"), .usedUpText = QStringLiteral(",该商品已出货完毕.")},
        {.documentKind = ShippingB, .types = {kExport}, .refItem = kExport, .refCategory = QStringLiteral("单证处理"),
         .balance = B::Shipped, .quantityTitle = QStringLiteral("购货合同数量"), .drawnTitle = QStringLiteral("已出货数量"),
         .balanceTitle = QStringLiteral("未出货数量"), .usedUpText = QStringLiteral(",该商品已出货完毕.")},
        {.documentKind = Sample, .types = {kExport}, .balance = B::None, .quantityTitle = QStringLiteral("购货合同数量")},
    };
    return kinds;
}

// The catalogue's factory price and the supplier's price of the item, beside a line `a`.
QString priceColumns()
{
    // Each subselect takes min() so that it yields exactly one value even when an item number
    // occurs twice; no match gives null. `ghs_id` is therefore the given supplier's id when he has
    // a price row for the item, else null. Whoever uses these columns must bind `:supplier`.
    return QStringLiteral("(select min(c.rmbprice) from commodity c where upper(c.bianhao)=upper(a.gsitem)) as gcprice1,"
                          " (select min(o.unitprice) from othersupplier o where o.supplier_id=:supplier"
                          " and upper(o.gsitem)=upper(a.gsitem)) as rmbprice,"
                          " (select min(o.supplier_id) from othersupplier o where o.supplier_id=:supplier"
                          " and upper(o.gsitem)=upper(a.gsitem)) as ghs_id");
}

// The lines of a contract with `drawn` as qty3 (an expression over the line `a`) and any
// `extra` columns.
QString linesSql(const QString &drawn, const QString &where, const QString &extra = {})
{
    // With 100 on the contract line and 30 drawn, `qty3` is 30 and `qtybalance` 70; a sum over no
    // rows is null and counts as 0. `extra` follows the price columns directly, so it must begin
    // with its own comma. The arguments go in with one arg() call, so a percent sign inside one of
    // them is not replaced again.
    return QStringLiteral("select a.*, coalesce(%1, 0) as qty3, coalesce(a.quantity, 0) - coalesce(%1, 0) as qtybalance, %2%4"
                          " from cdetails a where %3 order by a.item, a.id")
        .arg(drawn, priceColumns(), where, extra);
}

// What a shipping line takes beside the contract line: the Chinese name of its unit.
QString shippingColumns()
{
    // The leading comma is needed, as linesSql appends this text without a separator.
    return QStringLiteral(", (select min(g.unit_c) from gunit g where g.unit_e=a.unit) as unit_c");
}

// Gives a subselect that refers to the outer contract line as `a`, so it works only inside
// linesSql. `purchaseLines` matters for the Shipped balance alone.
QString drawnSql(const ContractSourceKind &k, bool purchaseLines)
{
    using B = ContractSourceKind::Balance;
    switch (k.balance) {
    case B::Placed:
        // Placed on contracts of the drawing kind that name this one, per item and export line.
        return QStringLiteral("(select sum(b.quantity) from cdetails b inner join contract h on h.cntr_id=b.cntr_id"
                              " where h.cntr_type=:placed and b.wxht=a.cntr_id and upper(b.gsitem)=upper(a.gsitem)"
                              " and b.xvhao=a.xvhao)");
    // Counts the lines of contracts of whatever type that name this one in `wxht`, by item number
    // only: two lines of the same item on the source contract both show the whole sum.
    case B::AllLinked:
        return QStringLiteral("(select sum(b.quantity) from cdetails b where b.wxht=a.cntr_id and upper(b.gsitem)=upper(a.gsitem))");
    case B::Shipped:
        // On shipping lines of the export contract: per purchase line, or per export line.
        return purchaseLines
            ? QStringLiteral("(select sum(d.quantity) from details d where d.order_id=a.wxht and d.ps_id=a.cntr_id"
                             " and upper(d.gsitem)=upper(a.gsitem) and d.xvhao=a.xvhao)")
            : QStringLiteral("(select sum(d.quantity) from details d where d.order_id=a.cntr_id and d.xvhao=a.id)");
    // The quantity is taken off itself, so a line of 100 shows a balance of 0. Samples do not
    // depend on it: initialTick ticks their lines regardless, and exportToSample copies no
    // quantity.
    case B::None:
        return QStringLiteral("a.quantity");
    }
    return QStringLiteral("0");
}


} // namespace

// Returns a copy of the entry, or nullopt for a kind the picker does not serve; callers must
// handle the latter.
std::optional<ContractSourceKind> contractSourceKind(int documentKind)
{
    for (const ContractSourceKind &k : sourceKinds())
        if (k.documentKind == documentKind)
            return k;
    return std::nullopt;
}

BoundQuery contractListQuery(int dbKind, const ContractListRequest &r)
{
    const auto k = contractSourceKind(r.documentKind);
    lists::WhereBuilder w;
    QStringList types;
    QVariantMap params;
    // Each type becomes a bound parameter: a processing contract gives `:type0,:type1`. An unknown
    // kind has no types and skips the loop.
    for (int i = 0; k && i < k->types.size(); ++i) {
        types << QStringLiteral(":type%1").arg(i);
        params.insert(QStringLiteral("type%1").arg(i), k->types.at(i));
    }
    // Without types the condition is `1=0`, so the query stays valid and lists nothing, where an
    // empty `in ()` would be a syntax error.
    w.add(types.isEmpty() ? QStringLiteral("1=0") : QStringLiteral("cntr_type in (%1)").arg(types.join(QLatin1Char(','))), params);
    if (k && !k->refItem.isEmpty())
        w.add(referenceFilter(r.scope));
    // A search text takes the place of the period, so a contract is found by part of its number
    // whatever its date. The type and reference conditions still apply.
    const QString search = r.search.trimmed();
    if (!search.isEmpty()) {
        w.add(sql::likeNoCase(dbKind, QStringLiteral("cntr_id"), QStringLiteral("number")),
              {{QStringLiteral("number"), QLatin1Char('%') + sql::likeLiteral(search) + QLatin1Char('%')}});
    } else if (r.period != QuotePeriod::All) {
        const PeriodBounds b = periodBounds(r.period, r.today, r.recentDays);
        // The upper bound is exclusive, so a contract dated with a time of day on the last day is
        // still inside when `until` is the start of the next day.
        w.add(QStringLiteral("sdate>=:d1 and sdate<:d2"), {{QStringLiteral("d1"), b.from}, {QStringLiteral("d2"), b.until}});
    }
    const BoundQuery where = w.result();
    // With the partner's name (`customer`) beside every column of the contract.
    return {QStringLiteral("select c.*, (select min(p.customer) from customer p where p.cust_id=c.cust_id) as customer from contract c")
                + where.sql + QStringLiteral(" order by c.cntr_id"),
            where.params};
}

QVariant ContractLines::value(int row, const QString &name) const
{
    // An unknown column or a row out of range gives an invalid QVariant, which reads as 0 or an
    // empty text. Callers use this to ask for columns that a query may not have.
    const int c = column(name);
    return c < 0 || row < 0 || row >= rows.size() ? QVariant() : rows.at(row).at(c);
}

std::optional<ContractLines> readContractLines(const Db &db, int documentKind, const QString &number, const QString &supplier,
                                               DbError *err)
{
    // An unserved kind returns nullopt with `err` untouched; a failed query returns nullopt with
    // the cause in it. A contract without lines is a valid, empty result.
    const auto k = contractSourceKind(documentKind);
    if (!k)
        return std::nullopt;
    ContractLines out;
    // `:supplier` is bound for every kind because the price columns use it, while `:placed` goes
    // in only for kinds with a placed type.
    QVariantMap p{{QStringLiteral("x"), number.trimmed()}, {QStringLiteral("supplier"), supplier.trimmed()}};
    if (!k->placedType.isEmpty())
        p.insert(QStringLiteral("placed"), k->placedType);
    if (k->balance == ContractSourceKind::Balance::Shipped) {
        // The purchase lines placed for the export contract first, each with the price of
        // its export line (`ckprice`, the export line of the same `xvhao`).
        const QString extra = shippingColumns()
            + QStringLiteral(", (select min(e.unitprice) from cdetails e where e.cntr_id=a.wxht and e.xvhao=a.xvhao) as ckprice");
        // Here the number is looked for in the lines' `wxht`, so the rows belong to purchase
        // contracts; the fallback below looks in `cntr_id` and lists the export contract's own
        // lines.
        if (!readInto(db, linesSql(drawnSql(*k, true), QStringLiteral("a.wxht=:x"), extra), p, out, err))
            return std::nullopt;
        // The flag has to travel with the rows: shippingLine uses it to choose the price column
        // and the value stored in `xvhao`.
        out.purchaseLines = !out.rows.isEmpty();
        if (out.purchaseLines)
            return out;
        if (!readInto(db, linesSql(drawnSql(*k, false), QStringLiteral("a.cntr_id=:x"), shippingColumns()), p, out, err))
            return std::nullopt;
        return out;
    }
    if (!readInto(db, linesSql(drawnSql(*k, false), QStringLiteral("a.cntr_id=:x")), p, out, err))
        return std::nullopt;
    return out;
}

bool initialTick(int documentKind, double balance, const QString &psId, bool allowZero)
{
    if (documentKind == Sample)
        return true;
    // A purchase contract ticks an open line only while its `ps_id` is blank: a balance of 40 with
    // a filled `ps_id` starts unticked, while other kinds tick it. A zero or negative balance
    // follows `allowZero` alone.
    if (balance > 0)
        return documentKind != PurchaseContract || psId.trimmed().isEmpty();
    return allowZero;
}

void setInitialTicks(ContractLines &lines, int documentKind, bool allowZero)
{
    // Writes by index, which relies on `ticked` having one entry per row, as readInto leaves it.
    for (int r = 0; r < lines.rows.size(); ++r)
        lines.ticked[r] = initialTick(documentKind, lines.balance(r), lines.value(r, QStringLiteral("ps_id")).toString(), allowZero);
}

std::optional<QString> tickRefusal(int documentKind, const ContractLines &lines, int row)
{
    const auto k = contractSourceKind(documentKind);
    // nullopt means the click may go ahead. A line already ticked is let through, so a tick can be
    // taken off whatever the balance.
    if (!k || documentKind == Sample || row < 0 || row >= lines.rows.size() || lines.ticked.value(row) || lines.balance(row) > 0)
        return std::nullopt;
    return QStringLiteral("出口合同：") + lines.value(row, QStringLiteral("cntr_id")).toString().trimmed() + k->usedUpText;
}

double purchasePrice(bool expectedFirst, double yjcgdj, double gcprice, double supplierPrice, double cataloguePrice)
{
    // With `expectedFirst` the value is returned as it is, even 0. Otherwise 0 means "no price"
    // and the next source is tried: gcprice 0, supplier price 12.5 and catalogue price 11 give
    // 12.5.
    if (expectedFirst)
        return yjcgdj;
    if (gcprice != 0)
        return gcprice;
    if (supplierPrice != 0)
        return supplierPrice;
    return cataloguePrice;
}

namespace {

// Header fields a contract takes from the chosen one.
const char *const kHeaderCopies[] = {"metric", "mark", "shipmark", "order_id", "frtcurency", "othcurency", "freight", "othfee",
                                     "frtrmb", "othrmb", "feerate", "discount", "gnfee", "yjusdrate"};
// Line fields copied as they are (texts trimmed); those the target lacks are skipped.
const char *const kLineTexts[] = {"gcitem", "khitem", "order_id", "gsitem", "description_c", "description", "commodity_c", "commodity"};
// Some names are Chinese, so this list must be read with fromUtf8; fromLatin1, which serves the
// header list, would garble them and the fields would be skipped as missing. `unitprice` and
// `quantity` are left out because exportToContract works them out itself.
const char *const kLineCopies[] = {"unit", "punit", "xvhao", "package", "color", "packunit", "codebar1", "codebar2", "hscode",
                                   "qtyctn", "length", "width", "height", "报关单价", "grsctn", "netctn", "taxrate", "inner",
                                   "outer", "yjcgdj", "addtaxrate", "gcprice", "中文报关品名", "英文报关品名"};

// The field name is put into the SQL text, so pass only a fixed column name. No row, a null value
// or a failed query all read as false.
bool setting(const Db &db, const char *field)
{
    auto q = db.exec(QStringLiteral("select %1 from yuqi").arg(QString::fromLatin1(field)), {}, nullptr);
    return q && q->next() && q->value(0).toBool();
}

std::optional<QString> contractRefusal(const Db &db, LineTarget &target, const QString &chosen, const ContractLines &lines,
                                       ExportMode mode)
{
    // The record position is tested as well as the open state, since an open dataset without a
    // current record has no header to write to.
    Dataset *header = target.header();
    if (!target.alive() || !header || !target.lines() || !header->isOpen() || header->recNo() < 0)
        return QStringLiteral("单据已关闭，不能导入数据。");
    if (!lines.ticked.contains(true))
        return QStringLiteral("没有选定任何商品");
    const int kind = target.documentKind();
    if ((kind == PurchaseContract || kind == ProcessingContract) && header->str(QStringLiteral("cust_id")).trimmed().isEmpty())
        return QStringLiteral("请先输入供货厂商.");
    const QString wxht = header->str(QStringLiteral("wxht")).trimmed();
    // Applies to adding into a contract that has lines and is linked already: lines from a second
    // export contract would not fit the single number in `wxht`. Letter case is ignored.
    if (mode == ExportMode::Add && target.lines()->recordCount() > 0 && !wxht.isEmpty()
        && wxht.compare(chosen.trimmed(), Qt::CaseInsensitive) != 0)
        return QStringLiteral("该购货合同只能从关联的出口合同：") + wxht + QStringLiteral("中添加数据.");
    Q_UNUSED(db);
    return target.refusal();
}

void copyHeader(Dataset &header, const QVariantMap &from, int kind)
{
    // A field is copied only when both sides have it. The names are looked up as written here,
    // which works because chosenContract stores its keys in lower case.
    for (const char *f : kHeaderCopies) {
        const QString name = QString::fromLatin1(f);
        if (header.fieldIndex(name) >= 0 && from.contains(name))
            header.setValue(name, from.value(name));
    }
    // The chosen contract's delivery less 5 days, when the open contract has a date and the
    // chosen one has one too; otherwise the open contract keeps its own.
    const QDateTime delivery = from.value(QStringLiteral("delivery")).toDateTime();
    // A chosen delivery of 20 March becomes 15 March. The test reads the open contract's date
    // before it is overwritten.
    if (!header.isNull(QStringLiteral("delivery")) && delivery.isValid())
        header.setValue(QStringLiteral("delivery"), delivery.addDays(-5));
    // This link is what contractRefusal reads at the next export to decide whether the chosen
    // contract fits.
    if (kind == PurchaseContract)
        header.setValue(QStringLiteral("wxht"), from.value(QStringLiteral("cntr_id")).toString().trimmed());
}

// The chosen contract by key, with its company's names and its partner's country.
std::optional<QVariantMap> chosenContract(const Db &db, const QString &chosen, QString *message)
{
    DbError err;
    // Left joins keep the contract even when its company or partner row is missing; those names
    // are then null. The `kv_` aliases keep the joined columns apart from those of `c.*`.
    auto q = db.exec(QStringLiteral("select c.*, m.name_c as kv_company_c, m.name_e as kv_company_e, m.addr_e as kv_addr_e,"
                                    " p.state as kv_state from contract c left join company m on m.company_id=c.company_id"
                                    " left join customer p on p.cust_id=c.cust_id where c.cntr_id=:x"),
                     {{QStringLiteral("x"), chosen}}, &err);
    // A null query means the statement failed, so the database's text is shown; a query without a
    // row means the contract is gone.
    if (!q || !q->next()) {
        *message = q ? QStringLiteral("合同“%1”已不存在。").arg(chosen) : err.message;
        return std::nullopt;
    }
    QVariantMap from;
    const QSqlRecord rec = q->record();
    // Lower-case keys make the lookups independent of how the database reports column names; use
    // lower-case names with the returned map.
    for (int i = 0; i < rec.count(); ++i)
        from.insert(rec.fieldName(i).toLower(), q->value(i));
    return from;
}

// The satellites of the chosen contract's lines, copied in the editor's save onto the new
// lines (found by their export line, `xvhao`) unless the line already has such rows.
void queueSatellites(const QString &chosen, const QString &target)
{
    if (!dtmdlBusiness)
        return;
    // The function is kept and run later, so it captures both numbers by value; references to the
    // caller's strings would be dead by then. It has to wait because it finds the new lines by
    // their `id` in `cdetails`.
    dtmdlBusiness->pendingWrites(TdtmdlBusiness::Record::Contract)
        ->put(QStringLiteral("satellites:") + chosen, [chosen, target](const Db &db, DbError *err) {
            const QVariantMap p{{QStringLiteral("x"), chosen}, {QStringLiteral("t"), target}};
            // The new line of a source line: the target's line with the same export line.
            const QString line = QStringLiteral("(select min(n.id) from cdetails n inner join cdetails s on s.id=%1"
                                                " where n.cntr_id=:t and n.xvhao=s.xvhao and upper(n.gsitem)=upper(s.gsitem))");
            // Builds the column names s1 to s24; `size1` takes all of them, `assort` the first
            // twelve.
            const QStringList sizes = [] { QStringList c; for (int i = 1; i <= 24; ++i) c << QStringLiteral("s%1").arg(i); return c; }();
            const QStringList sizes12 = sizes.mid(0, 12);
            struct Copy {
                QString table, recordColumn, lineColumn, columns;
            };
            // The tables name their keys differently: the record is `cntr_id` or `invoice_id`, the
            // line is `line_id` or `id`. Those two columns are filled from the target and must not
            // appear in the column list too.
            const QList<Copy> copies = {
                {QStringLiteral("size1"), QStringLiteral("cntr_id"), QStringLiteral("line_id"),
                 QStringLiteral("gsitem,sizename1,sizename2,") + sizes.join(QLatin1Char(','))},
                {QStringLiteral("astplan"), QStringLiteral("cntr_id"), QStringLiteral("line_id"), QStringLiteral("astname,quantity,gsitem,item")},
                {QStringLiteral("assort"), QStringLiteral("invoice_id"), QStringLiteral("id"),
                 QStringLiteral("item,qty1,gsitem,category,colorno,astname,length,width,height,qtyctn,grsctn,netctn,客户订单,")
                     + sizes12.join(QLatin1Char(','))},
                {QStringLiteral("orderdetails"), QStringLiteral("cntr_id"), QStringLiteral("id"),
                 QStringLiteral("material,auxmaterial,sampling1,sampling2,sampling3,require,shipmark,sidemark,washmark,packing,photo,"
                                "brand,alabel,gsitem,category,quantity,description")},
            };
            for (const Copy &c : copies) {
                QStringList cols;
                for (const QString &col : c.columns.split(QLatin1Char(',')))
                    cols << sql::ident(col);
                // Puts the satellite's own line column into the lookup, so each source row asks
                // for the new line that replaces its line.
                const QString to = line.arg(QStringLiteral("r.") + c.lineColumn);
                // A line that was not ticked has no counterpart, so the lookup is null and its
                // rows are left out. The `not exists` test keeps a second save from adding the
                // rows again. Columns `a,b` are selected as `r.a,r.b`, in the same order as in the
                // insert list.
                const QString sqlText = QStringLiteral("insert into %1 (%2, %3, %4) select :t, %5, %6 from %1 r where r.%2=:x"
                                                       " and %5 is not null and not exists (select 1 from %1 e where e.%2=:t and e.%3=%5)")
                                            .arg(c.table, c.recordColumn, c.lineColumn, cols.join(QLatin1Char(',')), to,
                                                 QStringLiteral("r.") + cols.join(QStringLiteral(",r.")));
                // Stops at the first failing table and returns false with the cause in `err`.
                if (!db.exec(sqlText, p, err))
                    return false;
            }
            return true;
        });
}

} // namespace

ContractExportOutcome exportToContract(const Db &db, LineTarget &target, const QString &chosen, const ContractLines &lines,
                                       ExportMode mode, const std::function<bool(const QString &)> &confirmOverwrite)
{
    ContractExportOutcome out;
    const auto k = contractSourceKind(target.documentKind());
    // Kinds that offer no choice of mode, such as the purchase contract, are forced to overwrite
    // whatever the caller passed. This must come before the refusal check, which looks at the
    // mode.
    if (k && !k->chooseMode)
        mode = ExportMode::Overwrite;
    if (auto refused = contractRefusal(db, target, chosen, lines, mode)) {
        out.message = *refused;
        return out;
    }
    Dataset &header = *target.header();
    Dataset &rows = *target.lines();
    // An empty callback means no question is put. On a "no", `asked` is set without a message, so
    // the caller can tell a declined question from a refusal.
    if (mode == ExportMode::Overwrite && rows.recordCount() > 0 && confirmOverwrite
        && !confirmOverwrite(QStringLiteral("您选择了覆盖，当前资料的所有商品明细将被所选的商品覆盖？"))) {
        out.asked = true;
        return out;
    }
    // Read before the lines are removed: if the contract no longer exists, the open document is
    // still untouched.
    const auto from = chosenContract(db, chosen.trimmed(), &out.message);
    if (!from)
        return out;
    DbError err;
    const int kind = target.documentKind();
    const bool expectedFirst = kind == PurchaseContract && setting(db, "yjcgdj");
    const QString number = header.str(QStringLiteral("cntr_id"));
    // Both objects work by scope, so they must exist before the first line is removed and last
    // until the function returns.
    ImportingRows importing(rows);
    rules::ContractTotalHeld total(rows);
    if (mode == ExportMode::Overwrite)
        target.removeAllLines();
    copyHeader(header, *from, kind);
    // Taken once for adding and counted up in the loop. It looks at the open rows too, so unsaved
    // lines are included in the numbering.
    double next = mode == ExportMode::Add ? rules::nextLineNumber(db, LineKind::Contract, number, &rows, &err) : 0;
    const bool appended = appendTicked(rows, lines, out, [&](int r) {
        rows.setValue(QStringLiteral("cntr_id"), number);
        // "覆盖" keeps the listed position; "添加" numbers after every line there is.
        rows.setValue(QStringLiteral("item"), mode == ExportMode::Overwrite ? double(r + 1) : next++);
        for (const char *f : kLineTexts)
            rows.setValue(QString::fromLatin1(f), lines.value(r, QString::fromLatin1(f)).toString().trimmed());
        for (const char *f : kLineCopies) {
            const QString name = QString::fromUtf8(f);
            if (rows.fieldIndex(name) >= 0 && lines.column(name) >= 0)
                rows.setValue(name, lines.value(r, name));
        }
        // Takes what is still undrawn, not the contracted quantity: 100 ordered with 30 drawn
        // gives 70.
        rows.setValue(QStringLiteral("quantity"), lines.balance(r));
        // The price is worked out for purchase contracts alone; for the other kinds this function
        // sets no `unitprice`.
        if (kind == PurchaseContract)
            rows.setValue(QStringLiteral("unitprice"),
                          purchasePrice(expectedFirst, lines.value(r, QStringLiteral("yjcgdj")).toDouble(),
                                        lines.value(r, QStringLiteral("gcprice")).toDouble(),
                                        lines.value(r, QStringLiteral("rmbprice")).toDouble(),
                                        lines.value(r, QStringLiteral("gcprice1")).toDouble()));
    });
    if (!appended)
        return out;
    if (out.lines > 0)
        rows.first();
    // Queued only when all ticked lines went in, since the copy searches for its lines under the
    // target's number.
    queueSatellites(chosen.trimmed(), number);
    out.done = true;
    out.message = QStringLiteral("合同:") + chosen.trimmed() + QStringLiteral("的数据已导入.");
    return out;
}

namespace {


// The document's header and cost row from the chosen contract, `cntr_id` the numbers given.
void shippingHeader(Dataset &header, Dataset *cost, const QVariantMap &c, const QString &numbers)
{
    // The caller has already joined the numbers, so a shipping document that draws on several
    // contracts keeps them all here.
    header.setValue(QStringLiteral("cntr_id"), numbers);
    const QString nameE = c.value(QStringLiteral("kv_company_e")).toString(), addrE = c.value(QStringLiteral("kv_addr_e")).toString();
    // Pairs each header field with its source, whose name often differs: `ref` comes from
    // `order_id`, `term` from `terms`, `shipmark` from `mark`. Values are written even when empty,
    // so they replace what the header held.
    const QList<std::pair<const char *, QVariant>> values = {
        {"cust_id", c.value(QStringLiteral("cust_id"))},       {"companyName", c.value(QStringLiteral("kv_company_c"))},
        {"company_id", c.value(QStringLiteral("company_id"))}, {"issuer", nameE},
        {"shipper", nameE + QStringLiteral("\r\n") + addrE}, {"issuerAddr", addrE},
        {"shipmark", c.value(QStringLiteral("mark"))},         {"curency", c.value(QStringLiteral("curency"))},
        {"loadport", c.value(QStringLiteral("loadport"))},     {"prcsize", c.value(QStringLiteral("prcsize"))},
        {"destport", c.value(QStringLiteral("destport"))},     {"payment", c.value(QStringLiteral("payment"))},
        {"term", c.value(QStringLiteral("terms"))},            {"ref", c.value(QStringLiteral("order_id"))},
        {"commodity", c.value(QStringLiteral("commodity"))},   {"commission", c.value(QStringLiteral("commission"))},
        {"freight", c.value(QStringLiteral("freight"))},       {"dealCountry", c.value(QStringLiteral("kv_state"))},
        {"destCountry", c.value(QStringLiteral("kv_state"))},  {"metric", c.value(QStringLiteral("metric"))},
    };
    for (const auto &[field, value] : values)
        if (header.fieldIndex(QString::fromLatin1(field)) >= 0)
            header.setValue(QString::fromLatin1(field), value);
    // A document that lost its pending cost row (a discard) gets it again.
    if (cost && cost->isOpen() && cost->isEmpty() && dtmdlDocument && cost == dtmdlDocument->dataset(QStringLiteral("adodtstCost")))
        dtmdlDocument->appendCostRow();
    // Tested again because the row may just have been appended above; without a cost row the two
    // freights are not written.
    if (cost && cost->isOpen() && cost->recNo() >= 0) {
        cost->setValue(QStringLiteral("rmbfreight"), c.value(QStringLiteral("gnfee")));
        cost->setValue(QStringLiteral("usdfreight"), c.value(QStringLiteral("freight")));
    }
}

// The cost row of the target's shipping document: the editor's, else the data module's when
// the header is the data module's document.
Dataset *shippingCostRow(const LineTarget &target)
{
    // May return null, which shippingHeader accepts. The header comparison keeps the data module's
    // cost row from being changed for a document that is not its own.
    if (target.costRow())
        return target.costRow();
    if (dtmdlDocument && target.header() == dtmdlDocument->dataset(QStringLiteral("adodtstDocument")))
        return dtmdlDocument->dataset(QStringLiteral("adodtstCost"));
    return nullptr;
}

// One shipping line from listed line `r` of the chosen contract `c`.
void shippingLine(Dataset &rows, const ContractLines &lines, int r, const QVariantMap &c, const QString &invoice, bool customsPrice)
{
    // `text` trims and `val` keeps the stored value; `put` skips fields the shipping lines lack.
    // All read names as UTF-8 because several are Chinese.
    auto text = [&](const char *f) { return lines.value(r, QString::fromUtf8(f)).toString().trimmed(); };
    auto val = [&](const char *f) { return lines.value(r, QString::fromUtf8(f)); };
    auto put = [&](const char *f, const QVariant &v) {
        if (rows.fieldIndex(QString::fromUtf8(f)) >= 0)
            rows.setValue(QString::fromUtf8(f), v);
    };
    const double discount = c.value(QStringLiteral("discount")).toDouble();
    // The export line's price (the purchase line's `ckprice` when purchase lines are listed),
    // less the contract's discount.
    const double exportPrice = lines.purchaseLines ? val("ckprice").toDouble() : val("unitprice").toDouble();
    const double customs = val("报关单价").toDouble();
    put("gsitem", text("gsitem"));
    put("description", text("description"));
    put("commodity", text("commodity"));
    // The Chinese names change places: the contract line's `description_c` goes to `commodity_c`,
    // its `commodity_c` to `中文品名描述`. `description_c` is filled further down from the customs name.
    put("commodity_c", text("description_c"));
    put("中文品名描述", text("commodity_c"));
    // Both quantities start from the undrawn balance, so a second shipment of a part-shipped line
    // proposes the rest.
    put("quantity", lines.balance(r));
    put("报关数量", lines.balance(r));
    put("unit", val("unit"));
    put("unit1", val("unit_c"));
    put("punit", val("punit"));
    put("pcrate", 1);
    put("hscode", val("hscode"));
    put("unitprice", double(rules::discountedPrice(exportPrice, discount)));
    // A customs price of 5 on the line gives 5. With 0 there, the `ckdj` setting on and an export
    // price of 8, it becomes 8, before discount. With the setting off, the field is left unset.
    if (customs != 0)
        put("bg_price", customs);
    else if (customsPrice)
        put("bg_price", exportPrice);
    put("supplier_id", val("supplier_id"));
    put("ps_id", val("ps_id"));
    // Names the export contract, also when purchase lines are listed; drawnSql finds shipped
    // quantities through it.
    put("order_id", c.value(QStringLiteral("cntr_id")));
    // For purchase lines the number of the export line they were bought for, for export lines
    // their own `id`. drawnSql compares with exactly these two.
    put("xvhao", lines.purchaseLines ? val("xvhao") : val("id"));
    put("invoice_id", invoice);
    for (const char *f : {"packnum", "grsctn", "netctn", "length", "width", "height", "qtyctn", "color", "taxrate", "addtaxrate", "yjcgdj"})
        put(f, val(f));
    put("客户货号", val("khitem"));
    put("客户订单", val("order_id"));
    put("客户条形码", val("codebar2"));
    put("package", val("packunit"));
    put("yhzt", QStringLiteral("待验"));
    put("description_c", val("中文报关品名"));
    put("英文报关品名", val("英文报关品名"));
}

} // namespace

ContractExportOutcome exportToShipping(const Db &db, LineTarget &target, const QString &chosenNumber, const ContractLines &lines,
                                       ExportMode mode, const std::function<bool(const QString &)> &confirmOverwrite)
{
    ContractExportOutcome out;
    const QString chosen = chosenNumber.trimmed();
    if (!mayExportInto(target, lines, mode, confirmOverwrite, out))
        return out;
    Dataset *header = target.header();
    Dataset &rows = *target.lines();
    // As in exportToContract, a contract that cannot be read ends the export before anything in
    // the document changes.
    const auto contract = chosenContract(db, chosen, &out.message);
    if (!contract)
        return out;
    const QString invoice = header->str(QStringLiteral("invoice_id"));
    const bool customsPrice = setting(db, "ckdj");
    DbError err;
    ImportingRows importing(rows);
    if (mode == ExportMode::Overwrite)
        target.removeAllLines();
    const QString old = header->str(QStringLiteral("cntr_id")).trimmed();
    // Adding contract B2 to a document that holds A1 gives `A1\B2`; overwriting, an empty number
    // or the same number gives just the chosen one.
    shippingHeader(*header, shippingCostRow(target), *contract,
                   mode == ExportMode::Overwrite || old.isEmpty() || old == chosen ? chosen : old + QLatin1Char('\\') + chosen);
    double next = mode == ExportMode::Add ? rules::nextLineNumber(db, LineKind::Shipping, invoice, &rows, &err) : 0;
    const bool appended = appendTicked(rows, lines, out, [&](int r) {
        rows.setValue(QStringLiteral("item"), mode == ExportMode::Overwrite ? double(r + 1) : next++);
        shippingLine(rows, lines, r, *contract, invoice, customsPrice);
    });
    if (!appended)
        return out;
    // Reached only when every ticked line was accepted, so a refused line leaves the contract's
    // shipped mark out of the save.
    rows.first();
    // The contract counts as shipped once the document holding its lines is saved.
    const Db target_db = db;
    // Captures a copy of the connection object and the number, because the write runs after this
    // function may have returned and `db` is only a reference here.
    target.queueWrite({QStringLiteral("出口合同"), [target_db, chosen](DbError *e) {
                           return target_db.exec(QStringLiteral("update contract set ship='1' where cntr_id=:x"),
                                                 {{QStringLiteral("x"), chosen}}, e).has_value();
                       }});
    // Saved now when the editor offers its save; a refused save keeps the lines for another
    // try (the save said why).
    if (target.hasSaver() && !target.save())
        return out;
    out.done = true;
    out.message = QStringLiteral("出口合同:") + chosen + QStringLiteral("的数据已导入.");
    return out;
}

namespace {

// The checks of an export into a record that takes the chosen contract's number and partner
// (a sample, a warehouse slip), then those two set; the contract read by key, or nullopt with
// `out`'s message.
std::optional<QVariantMap> recordFromContract(const Db &db, LineTarget &target, const QString &chosen, const ContractLines &lines,
                                              ExportMode mode, const std::function<bool(const QString &)> &confirmOverwrite,
                                              ContractExportOutcome &out)
{
    if (!mayExportInto(target, lines, mode, confirmOverwrite, out))
        return std::nullopt;
    auto contract = chosenContract(db, chosen, &out.message);
    if (!contract)
        return std::nullopt;
    // Set only after the contract was read, so a failure leaves the header's number and partner as
    // they were.
    target.header()->setValue(QStringLiteral("cntr_id"), chosen);
    target.header()->setValue(QStringLiteral("cust_id"), contract->value(QStringLiteral("cust_id")));
    return contract;
}

} // namespace

ContractExportOutcome exportToSample(const Db &db, LineTarget &target, const QString &chosenNumber, const ContractLines &lines,
                                     ExportMode mode, const std::function<bool(const QString &)> &confirmOverwrite)
{
    ContractExportOutcome out;
    const QString chosen = chosenNumber.trimmed();
    // The header already holds the new number and partner when this succeeds; the lines are still
    // the old ones until removed below.
    const auto contract = recordFromContract(db, target, chosen, lines, mode, confirmOverwrite, out);
    if (!contract)
        return out;
    Dataset &header = *target.header();
    Dataset &rows = *target.lines();
    ImportingRows importing(rows);
    if (mode == ExportMode::Overwrite)
        target.removeAllLines();
    const QString bianhao = header.str(QStringLiteral("bianhao"));
    // The result is not tested because `out` carries it: `done` and the message are set on
    // success, the refusal's text on failure. No quantity and no line number are set.
    appendLineValues(rows, lines, out, [&](int r) {
        auto val = [&](const char *f) { return lines.value(r, QString::fromUtf8(f)); };
        // The sample's two Chinese names are the contract line's, crossed.
        return LineValues{
            {"bianhao", bianhao},           {"description_c", val("commodity_c")}, {"commodity_c", val("description_c")},
            {"description", val("description")}, {"commodity", val("commodity")},     {"gsitem", val("gsitem")},
            {"khitem", val("khitem")},      {"工厂货号", val("gcitem")},            {"unit", val("unit")},
            {"order_id", val("order_id")},  {"unitprice", val("unitprice")}};
    }, QStringLiteral("合同:") + chosen + QStringLiteral("的数据已导入."));
    return out;
}

QVariantMap slipLineRates(const Db &db)
{
    // Both keys exist from the start with null values, so a failed query or an empty settings
    // table gives lines without rates. The column `addtax` supplies `addtaxrate`.
    QVariantMap rates{{QStringLiteral("addtaxrate"), QVariant()}, {QStringLiteral("taxrate"), QVariant()}};
    if (auto q = db.exec(QStringLiteral("select addtax, taxrate from yuqi"), {}, nullptr); q && q->next()) {
        rates[QStringLiteral("addtaxrate")] = q->value(0);
        rates[QStringLiteral("taxrate")] = q->value(1);
    }
    return rates;
}

ContractExportOutcome exportToWarehouse(const Db &db, LineTarget &target, const QString &chosenNumber, const ContractLines &lines,
                                        ExportMode mode)
{
    ContractExportOutcome out;
    const QString chosen = chosenNumber.trimmed();
    // Passes no question, so "覆盖" removes the slip's lines without asking here; a caller that
    // wants a confirmation has to ask first.
    const auto contract = recordFromContract(db, target, chosen, lines, mode, {}, out);
    if (!contract)
        return out;
    Dataset &header = *target.header();
    Dataset &rows = *target.lines();
    // Takes over the chosen contract's own link, not its number; the number went into `cntr_id`.
    header.setValue(QStringLiteral("wxht"), contract->value(QStringLiteral("wxht")));
    if (mode == ExportMode::Overwrite)
        target.removeAllLines();
    const QString bianhao = header.str(QStringLiteral("bianhao"));
    // Read once before the loop, since the same rates go into each line.
    const QVariantMap rates = slipLineRates(db);
    // The slip's line rules run: the amount follows quantity and price.
    appendLineValues(rows, lines, out, [&](int r) {
        auto text = [&](const char *f) { return lines.value(r, QString::fromUtf8(f)).toString().trimmed(); };
        auto val = [&](const char *f) { return lines.value(r, QString::fromUtf8(f)); };
        // Takes the whole contracted quantity, unlike the contract and shipping exports, which
        // take the undrawn balance.
        return LineValues{
            {"bianhao", bianhao},          {"description", text("commodity_c")}, {"commodity", text("description_c")},
            {"gsitem", text("gsitem")},    {"khitem", text("khitem")},           {"gcitem", text("gcitem")},
            {"quantity", val("quantity")}, {"unit", val("unit")},                {"unitprice", val("unitprice")},
            {"amount", val("amount")},     {"addtaxrate", rates.value(QStringLiteral("addtaxrate"))},
            {"taxrate", rates.value(QStringLiteral("taxrate"))}};
    }, QStringLiteral("合同:") + chosen + QStringLiteral("的数据已导入."));
    return out;
}

bool takeShippingHeader(const Db &db, LineTarget &target, const QString &number, const QString &numbers, QString *message)
{
    Dataset *header = target.header();
    // No open header counts as success with nothing to do; false is returned only when the
    // contract could not be read, with the reason in `message`.
    if (!header || !header->isOpen() || header->recNo() < 0)
        return true;
    const auto contract = chosenContract(db, number.trimmed(), message);
    if (!contract)
        return false;
    shippingHeader(*header, shippingCostRow(target), *contract, numbers);
    return true;
}

// Appends one line per ticked listed line, `fill` setting its values, counted in `out`; a row
// its rules refuse is dropped and the export stops with the reason.
bool appendTicked(Dataset &rows, const ContractLines &lines, ContractExportOutcome &out, const std::function<void(int)> &fill)
{
    // Holds back the attached views until the loop is over; it ends with the function, also on the
    // early return.
    Dataset::ControlsDisabled quiet(rows);
    DbError err;
    for (int r = 0; r < lines.rows.size(); ++r) {
        // value() gives false for an index past the end, so a short tick list skips rows and does
        // not fail.
        if (!lines.ticked.value(r))
            continue;
        rows.append();
        fill(r);
        if (!rows.post(&err)) {
            // Drops the refused row only. Rows posted before it stay, and `out.lines` counts them.
            rows.cancel();
            // A rule may refuse without giving a text; the general error text then makes sure the
            // user sees a reason.
            out.message = err.message.isEmpty() ? Dataset::updateErrorText() : err.message;
            return false;
        }
        ++out.lines;
    }
    return true;
}

bool appendLineValues(Dataset &rows, const ContractLines &lines, ContractExportOutcome &out,
                      const std::function<LineValues(int)> &valuesOf, const QString &doneMessage)
{
    const bool appended = appendTicked(rows, lines, out, [&](int r) {
        // Fields the dataset does not have are skipped, so one list of values can serve datasets
        // with different columns. They are set in list order, which matters where a field rule
        // reacts to a value already set.
        for (const auto &[field, value] : valuesOf(r))
            if (rows.hasField(QString::fromUtf8(field)))
                rows.setValue(QString::fromUtf8(field), value);
    });
    if (!appended)
        return false;
    // `done` and the message are set only past the refusal check, so the text of a refused row is
    // not overwritten.
    rows.first();
    out.done = true;
    out.message = doneMessage;
    return true;
}

// The checks before lines go into a shipping document or a sample: the document open,
// something ticked, the target's guard, and "覆盖" over existing lines confirmed.
bool mayExportInto(LineTarget &target, const ContractLines &lines, ExportMode mode,
                   const std::function<bool(const QString &)> &confirmOverwrite, ContractExportOutcome &out)
{
    Dataset *header = target.header();
    // The order matters: the document is checked before its lines are used, and the overwrite
    // question comes last, so the user is not asked about an export that would be refused anyway.
    if (!target.alive() || !header || !target.lines() || !header->isOpen() || header->recNo() < 0) {
        out.message = QStringLiteral("单据已关闭，不能导入数据。");
        return false;
    }
    if (!lines.ticked.contains(true)) {
        out.message = QStringLiteral("没有选定任何商品");
        return false;
    }
    if (auto refused = target.refusal()) {
        out.message = *refused;
        return false;
    }
    if (mode == ExportMode::Overwrite && target.lines()->recordCount() > 0 && confirmOverwrite
        && !confirmOverwrite(QStringLiteral("您选择了覆盖，当前资料的所有商品明细将被所选的商品覆盖？"))) {
        // No message here: `asked` alone tells the caller that the user said no.
        out.asked = true;
        return false;
    }
    return true;
}

bool readInto(const Db &db, const QString &sql, const QVariantMap &params, ContractLines &out, DbError *err)
{
    auto q = db.exec(sql, params, err);
    // A failed query returns before `out` is cleared, so earlier contents survive an error.
    if (!q)
        return false;
    const QSqlRecord rec = q->record();
    // The table may hold an earlier result, as when readContractLines falls back to its second
    // query, so columns and rows start afresh.
    out.columns.clear();
    out.rows.clear();
    for (int i = 0; i < rec.count(); ++i)
        out.columns << rec.fieldName(i).toLower();
    while (q->next()) {
        QVariantList row;
        for (int i = 0; i < rec.count(); ++i)
            row << q->value(i);
        out.rows << row;
    }
    // Restores the rule that `ticked` has one entry per row, all unticked; setInitialTicks then
    // sets the starting ticks.
    out.ticked = QList<bool>(out.rows.size(), false);
    return true;
}

} // namespace kv::linesources
