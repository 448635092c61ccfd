/*
 * Reads the three lists of document lines (contract, shipped, quoted) and copies selected lines
 * into an open document. Static tables give each list its joins, columns and field maps.
 * documentListColumns and documentListQuery filter the same column table through columnShown, so
 * grid and query agree on what is visible. The query also returns each line's id. exportListLines
 * takes those ids, reads the full source lines afresh, then appends, fills and posts one target
 * line per id found. A shipping document has its header filled last, from the contracts its lines
 * came from.
 */
#include "linesources/documentlists.h"
#include "linesources/contractsource.h"

#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/engine/dataset.h"
#include "data/rules/cataloguerules.h"
#include "data/rules/numeric.h"
#include "data/rules/utils.h"
#include "lists/listfilter.h"

#include <QHash>
#include <QSqlRecord>

namespace kv::linesources {

namespace {

using rules::DocKind::Sample;
using rules::DocKind::ShippingA;
using rules::DocKind::ShippingB;

bool shipping(int documentKind) { return documentKind == ShippingA || documentKind == ShippingB; }

// ---- the lists --------------------------------------------------------------------------------

// How one list reads: its tables, the header's date and number, the sales columns.
struct ListSource {
    // The aliases h and l are relied on by the column expressions, the scope filter's "h." prefix
    // and the customer join, so a new list must use them too.
    const char *from;      // header h joined to its lines l
    const char *date;      // the period's column
    const char *number;    // the search box's column
    bool numberWhole;      // the box is the whole number (else a part of it)
    // A parameter named here must be bound under the same name in documentListQuery, which
    // supplies :cntr_type for contracts and :category for quotations.
    const char *condition; // a fixed condition ("" for none)
    const char *order;
};

const ListSource &sourceOf(DocumentList list)
{
    static const ListSource contract{"contract h inner join cdetails l on l.cntr_id=h.cntr_id", "h.sdate", "h.cntr_id", true,
                                     "h.cntr_type=:cntr_type", "h.cntr_id, l.item, l.id"};
    static const ListSource shipped{"document h inner join details l on l.invoice_id=h.invoice_id", "h.invoiceDate", "h.invoice_id", false,
                                    "", "h.invoice_id, l.item, l.id"};
    static const ListSource quoted{"price h inner join pricelst l on l.pricelist_id=h.pricelist_id", "h.wdate", "h.pricelist_id", false,
                                   "h.category=:category", "h.pricelist_id, l.item, l.id"};
    // The Quoted case leaves the switch and shares the return below it, so the function returns a
    // valid reference for whatever value comes in.
    switch (list) {
    case DocumentList::Contract: return contract;
    case DocumentList::Shipped: return shipped;
    case DocumentList::Quoted: break;
    }
    return quoted;
}

// One grid column: its select expression, its name in the query and its caption.
struct ColumnSpec {
    const char *expression;
    // Serves as the SQL alias and as the key that salesColumn, shippedColumn and the qtybalance
    // step compare with. Renaming a field here without changing those tests would show a
    // restricted column or leave an expression incomplete.
    const char *field;
    const char *caption;
};
// Which columns need the sales right, and which only shipping documents see.
bool salesColumn(const QString &field) { return field == QStringLiteral("单价") || field == QStringLiteral("客户简称"); }
// Only the contract list has these two columns. With 100 ordered and 30 on shipping documents,
// qtyused is 30 and qtybalance 70.
bool shippedColumn(const QString &field) { return field == QStringLiteral("qtyused") || field == QStringLiteral("qtybalance"); }

// The shipped quantity of a contract line: its shipping-document lines (xvhao = the line's id).
constexpr const char *kShipped = "coalesce((select sum(s.quantity) from details s where s.xvhao=l.id),0)";

const QList<ColumnSpec> &columnSpecs(DocumentList list)
{
    // The order here is the order of the grid and of the select list. The qtybalance expression
    // ends in a minus sign and is not valid SQL until documentListQuery appends the
    // shipped-quantity subquery.
    static const QList<ColumnSpec> contract = {
        {"h.cntr_id", "出口合同", "出口合同"},
        {"h.order_id", "客户总订单", "客户总订单"},
        {"h.sdate", "sdate", "合同日期"},
        {"l.order_id", "order_id", " 客户订单"},
        {"l.gsitem", "公司货号", "公司货号"},
        {"l.quantity", "quantity", "合同数量"},
        {kShipped, "qtyused", "已出货数量"},
        {"coalesce(l.quantity,0)-" /* + kShipped */, "qtybalance", "可出货数量"},
        {"l.khitem", "客户货号", "客户货号"},
        {"l.commodity", "英文商品名称", "英文商品名称"},
        {"l.description", "英文品名描述", "英文品名描述"},
        {"l.description_c", "中文商品名称", "中文商品名称"},
        {"l.commodity_c", "中文品名描述", "中文品名描述"},
        {"l.hscode", "hscode", "商品编码"},
        {"h.curency", "货币", "货币"},
        {"l.unitprice", "单价", "单价"},
        {"l.packnum", "packnum", "件数"},
        {"l.packunit", "packunit", "包装单位"},
        {"p.brief", "客户简称", "客户简称"},
        {"h.terms", "价格条款", "价格条款"},
        {"h.salesman", "salesman", "业务员"},
    };
    static const QList<ColumnSpec> shipped = {
        {"h.invoice_id", "发票号码", "外销发票"},
        {"h.invoiceDate", "invoiceDate", "发票日期"},
        {"l.order_id", "order_id", "出口合同"},
        {"l.gsitem", "产品货号", "公司货号"},
        {"l.客户货号", "客户货号", "客户货号"},
        {"l.commodity", "英文商品名称", "英文商品名称"},
        {"l.description", "英文品名描述", "英文品名描述"},
        {"l.description_c", "中文商品名称", "中文商品名称"},
        {"l.hscode", "hscode", "商品编码"},
        {"h.curency", "货币", "货币"},
        {"l.unitprice", "单价", "单价"},
        {"l.quantity", "数量", "数量"},
        {"l.unit", "单位", "单位"},
        {"l.packnum", "packnum", "件数"},
        {"l.package", "package", "包装单位"},
        {"p.brief", "客户简称", "客户简称"},
        {"h.term", "价格条款", "价格条款"},
        {"h.salesman", "salesman", "业务员"},
    };
    static const QList<ColumnSpec> quoted = {
        {"h.pricelist_id", "报价单号", "报价单号"},
        {"h.wdate", "wdate", "报价日期"},
        {"l.gsitem", "公司货号", "公司货号"},
        {"l.khitem", "客户货号", "客户货号"},
        {"l.commodity", "英文商品名称", "英文商品名称"},
        {"l.description", "英文品名描述", "英文品名描述"},
        {"l.description_c", "中文商品名称", "中文商品名称"},
        {"l.commodity_c", "中文品名描述", "中文品名描述"},
        {"l.hscode", "hscode", "商品编码"},
        {"h.curency", "货币", "货币"},
        {"l.unitprice", "单价", "单价"},
        {"l.MOD", "报价数量", "数量"},
        {"l.packnum", "packnum", "件数"},
        {"l.packunit", "packunit", "包装单位"},
        {"p.brief", "客户简称", "客户简称"},
        {"h.terms", "价格条款", "价格条款"},
        {"h.salesman", "salesman", "业务员"},
    };
    switch (list) {
    case DocumentList::Contract: return contract;
    case DocumentList::Shipped: return shipped;
    case DocumentList::Quoted: break;
    }
    return quoted;
}

bool columnShown(const QString &field, int documentKind, bool salesRight)
{
    // The two conditions are independent and both must hold. A user with the sales right who opens
    // the contract list from a sample sees the unit price but not the shipped quantities.
    return (salesRight || !salesColumn(field)) && (shipping(documentKind) || !shippedColumn(field));
}

// ---- the export -------------------------------------------------------------------------------

// One field of the new line: `to` ← the source line's `from` (its column in lower case), or a
// fixed value when `from` is null. Fields the target has not are skipped.
struct FieldMap {
    const char *to;
    // Must be written in lower case, since readLines lowers the column names and the lookup is
    // exact: the quotation's l.MOD is found as "mod".
    const char *from;
    QVariant fixed = {};
};

// The source line's own columns as the lists read them (l.*), for each target line kind. The
// list's Chinese column names stand for these: 中文商品名称 is description_c and 中文品名描述 is
// commodity_c of contract and quotation lines; sample lines keep them the other way round.
const QList<FieldMap> &lineMap(DocumentList list, LineKind kind)
{
    // In each of these maps gsitem comes first. Setting it on a contract list export fills the
    // line from the catalogue, and the entries after it then overwrite that fill; moved further
    // down, it could undo values already copied.
    static const QList<FieldMap> contractIntoContract = {
        {"gsitem", "gsitem"},     {"khitem", "khitem"},       {"unitprice", "unitprice"},     {"gcprice", "gcprice"},
        {"quantity", "quantity"}, {"length", "length"},       {"width", "width"},             {"height", "height"},
        {"grsctn", "grsctn"},     {"netctn", "netctn"},       {"qtyctn", "qtyctn"},           {"packunit", "packunit"},
        {"package", "package"},   {"color", "color"},         {"hscode", "hscode"},           {"commodity", "commodity"},
        {"description", "description"}, {"description_c", "description_c"}, {"commodity_c", "commodity_c"},
        {"unit", "unit"},         {"punit", "punit"},
    };
    static const QList<FieldMap> contractIntoSample = {
        {"gsitem", "gsitem"},   {"khitem", "khitem"},       {"unitprice", "unitprice"},   {"order_id", "order_id"},
        {"工厂货号", "gcitem"}, {"commodity", "commodity"}, {"description", "description"}, {"commodity_c", "description_c"},
        {"description_c", "commodity_c"}, {"unit", "unit"},
    };
    // The open quantity, the customs price and the contract numbers are set apart.
    static const QList<FieldMap> contractIntoShipping = {
        {"gsitem", "gsitem"},       {"客户货号", "khitem"},     {"客户订单", "order_id"},     {"order_id", "cntr_id"},
        {"unitprice", "unitprice"}, {"yjcgdj", "yjcgdj"},       {"length", "length"},         {"width", "width"},
        {"height", "height"},       {"grsctn", "grsctn"},       {"netctn", "netctn"},         {"qtyctn", "qtyctn"},
        {"pcrate", nullptr, 1},     {"package", "packunit"},    {"color", "color"},           {"hscode", "hscode"},
        {"commodity", "commodity"}, {"description", "description"}, {"中文品名描述", "commodity_c"},
        {"英文报关品名", "英文报关品名"}, {"description_c", "中文报关品名"}, {"commodity_c", "description_c"},
        {"unit", "unit"},           {"punit", "punit"},         {"客户条形码", "codebar2"},   {"yhzt", nullptr, QStringLiteral("待验")},
        {"xvhao", "id"},            {"taxrate", "taxrate"},
    };
    // The source's unitprice goes into two fields, the unit price and the customs price 报关单价,
    // because the map may name one source column more than once.
    static const QList<FieldMap> shippedIntoContract = {
        {"gsitem", "gsitem"},     {"khitem", "客户货号"},  {"unitprice", "unitprice"}, {"报关单价", "unitprice"},
        {"quantity", "quantity"}, {"length", "length"},    {"width", "width"},         {"height", "height"},
        {"grsctn", "grsctn"},     {"netctn", "netctn"},    {"qtyctn", "qtyctn"},       {"package", "package"},
        {"hscode", "hscode"},     {"commodity", "commodity"}, {"description", "description"},
        {"description_c", "description_c"}, {"unit", "unit"}, {"punit", "punit"},
    };
    static const QList<FieldMap> quotedIntoContract = {
        {"gsitem", "gsitem"},   {"khitem", "khitem"},   {"unitprice", "unitprice"}, {"quantity", "mod"},
        {"gcprice", "gcprice"}, {"length", "length"},   {"width", "width"},         {"height", "height"},
        {"grsctn", "grsctn"},   {"netctn", "netctn"},   {"qtyctn", "qtyctn"},       {"taxrate", "taxrate"},
        {"packunit", "packunit"}, {"package", "package"}, {"color", "color"},       {"hscode", "hscode"},
        {"commodity", "commodity"}, {"description", "description"}, {"description_c", "description_c"},
        {"commodity_c", "commodity_c"}, {"unit", "unit"}, {"punit", "punit"},
    };
    // Has no quantity entry, so the quoted quantity is not carried into a sample, while a contract
    // receives it from "mod".
    static const QList<FieldMap> quotedIntoSample = {
        {"gsitem", "gsitem"},   {"khitem", "khitem"},       {"unitprice", "unitprice"},   {"工厂货号", "gcitem"},
        {"commodity", "commodity"}, {"description", "description"}, {"commodity_c", "description_c"},
        {"description_c", "commodity_c"}, {"unit", "unit"},
    };
    // An empty map is how an unsupported pair is reported: exportListLines refuses when it gets
    // one. Adding a pair means adding its map and a branch below.
    static const QList<FieldMap> none;
    switch (list) {
    case DocumentList::Contract:
        // The shipping map stores the contract line's id in xvhao, the column the shipped-quantity
        // subquery sums by. A saved shipping line thereby lowers the open quantity the contract
        // list shows next time.
        return kind == LineKind::Contract ? contractIntoContract
             : kind == LineKind::Sample   ? contractIntoSample
             : kind == LineKind::Shipping ? contractIntoShipping
                                          : none;
    case DocumentList::Shipped:
        // Shipped lines go only into contract lines; samples and shipping documents get the empty
        // map.
        return kind == LineKind::Contract ? shippedIntoContract : none;
    case DocumentList::Quoted:
        return kind == LineKind::Contract ? quotedIntoContract : kind == LineKind::Sample ? quotedIntoSample : none;
    }
    return none;
}

// The source lines by id, each as its columns by lower-case name.
using SourceLine = QVariantMap;

// Returns nullopt as soon as one query fails, so the caller never works with a partly read
// selection. An id that no longer exists is simply absent from the hash.
std::optional<QHash<qlonglong, SourceLine>> readLines(const Db &db, DocumentList list, const QVariantList &ids, DbError *err)
{
    QString select;
    switch (list) {
    case DocumentList::Contract:
        // qtyused is no column of cdetails and is computed here, because setShippingFigures needs
        // it to find the open quantity. The other two lists have no such figure.
        select = QStringLiteral("select l.*, %1 as qtyused from cdetails l").arg(QLatin1String(kShipped));
        break;
    case DocumentList::Shipped: select = QStringLiteral("select l.* from details l"); break;
    case DocumentList::Quoted: select = QStringLiteral("select l.* from pricelst l"); break;
    }
    QHash<qlonglong, SourceLine> out;
    // Keeps the number of bound parameters per statement bounded. A selection of 450 ids runs as
    // three queries of 200, 200 and 50; mid() shortens the last group by itself.
    constexpr int group = 200;
    for (qsizetype from = 0; from < ids.size(); from += group) {
        const QVariantList part = ids.mid(from, group);
        QStringList marks;
        QVariantMap params;
        // Numbering restarts with each group, so its names run from :i0 up to at most :i199. The
        // ids are bound as integers and not written into the SQL text.
        for (int i = 0; i < part.size(); ++i) {
            marks << QStringLiteral(":i%1").arg(i);
            params.insert(QStringLiteral("i%1").arg(i), part.at(i).toLongLong());
        }
        auto q = db.exec(select + QStringLiteral(" where l.id in (%1)").arg(marks.join(QLatin1Char(','))), params, err);
        if (!q)
            return std::nullopt;
        const QSqlRecord rec = q->record();
        while (q->next()) {
            SourceLine line;
            for (int c = 0; c < rec.count(); ++c)
                line.insert(rec.fieldName(c).toLower(), q->value(c));
            // The hash does not keep the order of the selection; exportListLines restores it by
            // walking the id list.
            out.insert(line.value(QStringLiteral("id")).toLongLong(), line);
        }
    }
    return out;
}

bool customsPriceFromUnitPrice(const Db &db)
{
    // The error stays local: a failed query, a missing row and a null all count as the setting
    // being off, and the export goes on.
    DbError err;
    const QVariant on = db.scalar(QStringLiteral("select ckdj from yuqi"), {}, &err);
    return on.isValid() && !on.isNull() && on.toBool();
}

// The export-contract line's figures into a shipping-document line: the quantity not yet
// shipped as quantity and declared quantity, the customs price by the setting.
void setShippingFigures(Dataset &line, const SourceLine &src, bool priceFromUnitPrice)
{
    const double open = src.value(QStringLiteral("quantity")).toDouble() - src.value(QStringLiteral("qtyused")).toDouble();
    line.setValue(QStringLiteral("quantity"), open);
    line.setValue(QStringLiteral("报关数量"), open);
    const double customs = src.value(QStringLiteral("报关单价")).toDouble();
    // The contract line's own customs price wins when it is not 0. Otherwise the unit price is
    // used if the setting is on; with the setting off, bg_price is not touched and keeps what the
    // line already had.
    if (customs != 0)
        line.setValue(QStringLiteral("bg_price"), customs);
    else if (priceFromUnitPrice)
        line.setValue(QStringLiteral("bg_price"), src.value(QStringLiteral("unitprice")));
}

void setMapped(Dataset &line, const QList<FieldMap> &map, const SourceLine &src)
{
    for (const FieldMap &m : map) {
        const QString to = QString::fromUtf8(m.to);
        // One map can thus serve target tables with differing columns: an entry without a matching
        // field is passed over and not treated as an error.
        if (line.fieldIndex(to) < 0)
            continue;
        if (!m.from) {
            line.setValue(to, m.fixed);
            continue;
        }
        const QString from = QString::fromUtf8(m.from);
        // Tests for the column and not for a value, so a null in the source is still written and
        // clears what a catalogue fill had put there.
        if (src.contains(from))
            line.setValue(to, src.value(from));
    }
    // Cartons are whole: the source's figure half to even.
    const QString packnum = QStringLiteral("packnum");
    // Done outside the maps because the value is rounded: 2.5 cartons become 2 and 3.5 become 4. A
    // null stays null instead of turning into 0.
    if (line.fieldIndex(packnum) >= 0 && src.contains(packnum)) {
        const QVariant p = src.value(packnum);
        line.setValue(packnum, p.isNull() ? QVariant() : QVariant(num::toStored(num::roundEven(p.toDouble()))));
    }
}

// A quoted line's pictures as a making sheet of the sample, written with the sample's save
// under its number (a new sample has it by then); the sample's other sheets stay.
void queueQuotedPictures(Dataset &sample, const QString &pricelistId, const QString &gsitem)
{
    if (!dtmdlBusiness)
        return;
    // Read again when the queued write runs, since a new sample may have no number yet. The number
    // known now is kept beside it as a fallback.
    const rules::RowRef head(sample);
    const QString known = sample.str(QStringLiteral("bianhao"));
    // The key is built from the quotation and item number, so two lines with the same pair share
    // one key. The lambda captures by value because it runs after this function has returned.
    dtmdlBusiness->pendingWrites(TdtmdlBusiness::Record::Sample)
        ->put(QStringLiteral("dayang:list:%1:%2").arg(pricelistId, gsitem), [head, known, pricelistId, gsitem](const Db &db, DbError *err) {
            // The header's number at save time comes first, then the one known when the line was
            // exported. With neither, the write reports success and inserts nothing, so the save
            // is not stopped.
            QString b = head.value(QStringLiteral("bianhao")).toString().trimmed();
            if (b.isEmpty())
                b = known;
            if (b.isEmpty())
                return true;
            // Copies inside the database, so the pictures do not pass through the program. If
            // pricephoto has no matching row, nothing is inserted and the write still succeeds.
            return db.exec(QStringLiteral("insert into dayang (bianhao,gsitem,photo,图片二,图片三,图片四,图片五,smallphoto)"
                                          " select :b,gsitem,photo,图片二,图片三,图片四,图片五,smallphoto from pricephoto"
                                          " where pricelist_id=:p and upper(gsitem)=upper(:g)"),
                           {{QStringLiteral("b"), b}, {QStringLiteral("p"), pricelistId}, {QStringLiteral("g"), gsitem}}, err)
                .has_value();
        });
}

} // namespace

QString documentListCaption(DocumentList list)
{
    switch (list) {
    case DocumentList::Contract: return QStringLiteral("出口合同商品列表");
    case DocumentList::Shipped: return QStringLiteral("出运商品列表");
    case DocumentList::Quoted: break;
    }
    return QStringLiteral("报价商品列表");
}

// These names must match the picker names in the chooser's table, which opens the lists by them.
QString documentListPicker(DocumentList list)
{
    switch (list) {
    case DocumentList::Contract: return QStringLiteral("TfrmContractList");
    case DocumentList::Shipped: return QStringLiteral("TfrmShipList");
    case DocumentList::Quoted: break;
    }
    return QStringLiteral("TfrmCommodityList");
}

// Decides whether the reference filter is applied. Shipped lines are filtered for each kind of
// document; contract and quotation lines are left unfiltered only when a sample is being filled.
bool documentListScoped(DocumentList list, int documentKind)
{
    return list == DocumentList::Shipped || documentKind != Sample;
}

// The bounds are half-open, from inclusive and until exclusive, so a time late on the last day
// still counts. With today the 15th, Month runs from the 1st at 00:00 up to the 16th at 00:00.
// Year covers the whole calendar year, days after today included. All gives empty bounds, and
// documentListQuery does not ask for them.
ListPeriodBounds listPeriodBounds(ListPeriod period, const QDate &today)
{
    switch (period) {
    case ListPeriod::Month:
        return {QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0)), QDateTime(today.addDays(1), QTime(0, 0))};
    case ListPeriod::Year:
        return {QDateTime(QDate(today.year(), 1, 1), QTime(0, 0)), QDateTime(QDate(today.year() + 1, 1, 1), QTime(0, 0))};
    case ListPeriod::All:
        break;
    }
    return {};
}

QList<ListColumn> documentListColumns(DocumentList list, int documentKind, bool salesRight)
{
    QList<ListColumn> out;
    for (const ColumnSpec &c : columnSpecs(list)) {
        const QString field = QString::fromUtf8(c.field);
        if (columnShown(field, documentKind, salesRight))
            out.append({field, QString::fromUtf8(c.caption)});
    }
    return out;
}

// Builds the text and its parameters without running anything. User input reaches the SQL only
// through bound parameters; the text pieces come from the tables above.
BoundQuery documentListQuery(int dbKind, const ListRequest &r)
{
    const ListSource &source = sourceOf(r.list);
    QStringList select;
    for (const ColumnSpec &c : columnSpecs(r.list)) {
        const QString field = QString::fromUtf8(c.field);
        if (!columnShown(field, r.documentKind, r.salesRight))
            continue;
        QString expression = QString::fromUtf8(c.expression);
        // Completes the expression left open in the column table, giving ordered minus shipped.
        if (field == QStringLiteral("qtybalance"))
            expression += QLatin1String(kShipped);
        select << expression + QStringLiteral(" as ") + field;
    }
    // Selected for each kind and right, although it is not among the grid's columns:
    // exportListLines needs these ids.
    select << QStringLiteral("l.id");
    QString from = QString::fromLatin1(source.from);
    // Joined under the same right that lets p.brief into the select list, so the alias exists
    // whenever it is used. The left join keeps documents whose customer is not found.
    if (r.salesRight)
        from += QStringLiteral(" left join customer p on p.cust_id=h.cust_id");

    lists::WhereBuilder w;
    if (r.list == DocumentList::Contract)
        w.add(QString::fromLatin1(source.condition), {{QStringLiteral("cntr_type"), QStringLiteral("出口合同")}});
    else if (r.list == DocumentList::Quoted)
        w.add(QString::fromLatin1(source.condition), {{QStringLiteral("category"), QStringLiteral("报价")}});
    if (documentListScoped(r.list, r.documentKind))
        w.add(referenceFilter(r.scope, QStringLiteral("h.")));
    const QString search = r.search.trimmed();
    const QString number = QString::fromLatin1(source.number);
    // A search replaces the period, so an old document is found by its number even with the month
    // selected. Contracts match the whole number without regard to case; the other two lists match
    // any part, with the typed text passed through likeLiteral before the wildcards go round it.
    if (!search.isEmpty()) {
        if (source.numberWhole)
            w.add(QStringLiteral("upper(%1)=upper(:number)").arg(number), {{QStringLiteral("number"), search}});
        else
            w.add(sql::likeNoCase(dbKind, number, QStringLiteral("number")),
                  {{QStringLiteral("number"), QLatin1Char('%') + sql::likeLiteral(search) + QLatin1Char('%')}});
    } else if (r.period != ListPeriod::All) {
        const ListPeriodBounds b = listPeriodBounds(r.period, r.today);
        w.add(QStringLiteral("%1>=:d1 and %1<:d2").arg(QString::fromLatin1(source.date)),
              {{QStringLiteral("d1"), b.from}, {QStringLiteral("d2"), b.until}});
    }
    const BoundQuery where = w.result();
    return {QStringLiteral("select ") + select.join(QStringLiteral(", ")) + QStringLiteral(" from ") + from + where.sql
                + QStringLiteral(" order by ") + QString::fromLatin1(source.order),
            where.params};
}

// Only neighbouring repeats are merged, and the order of the lines is kept: A, A, B, A becomes
// A\B\A. Numbers are joined with a backslash.
QString collectContractNumbers(const QStringList &numbers)
{
    QStringList out;
    for (const QString &n : numbers)
        if (out.isEmpty() || out.last() != n)
            out.append(n);
    return out.join(QLatin1Char('\\'));
}

// Works in two stages: the checks and the read come first, so a refusal or a failed read leaves
// the target without new lines. After that each line is posted on its own, and a later failure or
// a cancel keeps the ones already posted, counted in out.lines.
ExportOutcome exportListLines(const Db &db, LineTarget &target, DocumentList list, const QVariantList &lineIds,
                              const ExportProgress &progress)
{
    ExportOutcome out;
    if (lineIds.isEmpty()) {
        out.message = QStringLiteral("请选定要导出的商品");
        return out;
    }
    // Asked before the target's lines are touched; its text becomes the message and nothing is
    // exported.
    if (const auto refused = exportRefusal(target)) {
        out.message = *refused;
        return out;
    }
    Dataset *lines = target.lines();
    const LineKind kind = target.kind();
    const QList<FieldMap> &map = lineMap(list, kind);
    // Also catches a pair of list and line kind that lineMap does not support, such as shipped
    // lines into a sample.
    if (!lines || !lines->isOpen() || map.isEmpty()) {
        out.message = QStringLiteral("%1不能导入这种单据的明细。").arg(documentListCaption(list));
        return out;
    }
    DbError err;
    const auto source = readLines(db, list, lineIds, &err);
    if (!source) {
        out.message = err.message;
        return out;
    }
    const QString keyField = documentKeyField(kind);
    const QString documentNo = target.document().key;
    // Samples get no item numbers, nor does a target without an item field.
    const bool numbered = kind != LineKind::Sample && lines->fieldIndex(QStringLiteral("item")) >= 0;
    // Asked once, then counted up in the loop. A source line that has been deleted is skipped
    // before the count moves, so it leaves no gap in the numbers.
    double item = numbered ? rules::nextLineNumber(db, kind, documentNo, lines, &err) : 0;
    const bool intoShipping = kind == LineKind::Shipping;
    // The setting is read only for shipping documents, and once per export rather than once per
    // line.
    const bool priceFromUnitPrice = intoShipping && customsPriceFromUnitPrice(db);
    // Contract lines fill from the catalogue as a typed item number does, and the list's
    // values then overwrite what the fill gave; the other lists copy their values alone.
    std::optional<ImportingRows> importing;
    if (list != DocumentList::Contract)
        importing.emplace(*lines);
    rules::ContractTotalHeld total(*lines);
    QStringList contracts;
    {
        // Its block ends before the header step, so the controls are released by then. Being
        // scoped, it is also released when a failed post returns early.
        Dataset::ControlsDisabled quiet(*lines);
        for (int k = 0; k < lineIds.size(); ++k) {
            const auto found = source->constFind(lineIds.at(k).toLongLong());
            if (found == source->cend())
                continue; // deleted meanwhile
            const SourceLine &src = *found;
            lines->append();
            if (!documentNo.isEmpty() && lines->fieldIndex(keyField) >= 0)
                lines->setValue(keyField, documentNo);
            if (numbered)
                lines->setValue(QStringLiteral("item"), item++);
            // The map runs before the shipping figures, so the open quantity and customs price are
            // written after a catalogue fill triggered by gsitem and are not overwritten by it.
            setMapped(*lines, map, src);
            if (intoShipping) {
                setShippingFigures(*lines, src, priceFromUnitPrice);
                // Collected in export order with repeats. The last one supplies the shipping
                // header, and collectContractNumbers condenses the whole list for it.
                contracts << src.value(QStringLiteral("cntr_id")).toString();
            }
            if (!lines->post(&err)) {
                // Drops the row that could not be posted, so no half-filled line stays in edit.
                // The return also skips the header step.
                lines->cancel();
                out.message = err.message.isEmpty() ? Dataset::updateErrorText() : err.message;
                return out;
            }
            ++out.lines;
            // Queued only once the line is posted, so a refused line leaves no pictures waiting
            // for the save.
            if (list == DocumentList::Quoted && kind == LineKind::Sample && target.header())
                queueQuotedPictures(*target.header(), src.value(QStringLiteral("pricelist_id")).toString(),
                                    src.value(QStringLiteral("gsitem")).toString());
            if (progress && !progress(k + 1, int(lineIds.size())) && k + 1 < lineIds.size()) {
                // Stopping after the final line is not a cancel, as nothing is left to do. With
                // five lines, false after the second gives cancelled and two lines; false after
                // the fifth gives a complete export. A cancelled shipping export still takes its
                // header from the lines already added.
                out.cancelled = true;
                break;
            }
        }
    }
    // The header from the last row's contract (a failure leaves its message).
    if (intoShipping && !contracts.isEmpty())
        takeShippingHeader(db, target, contracts.last(), collectContractNumbers(contracts), &out.message);
    // The message can be set although lines were added, when the header step has failed, so the
    // caller should look at both.
    return out;
}

} // namespace kv::linesources
