#include "linesources/quotationsource.h"

#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/rules/numeric.h"
#include "data/rules/utils.h"
#include "lists/listfilter.h"

#include <QHash>
#include <QSqlRecord>

namespace kv::linesources {

namespace {

using rules::DocKind::ProcessingContract;
using rules::DocKind::PurchaseContract;

bool takesInquiries(int documentKind) { return documentKind == PurchaseContract || documentKind == ProcessingContract; }

// One field of the document written from the quotation: `to` ← the quotation's `from`, or a
// fixed value when `from` is empty. A field the target does not have, or a column the
// quotation does not have, is skipped.
struct FieldMap {
    const char *to;
    const char *from;
    QVariant fixed = {};
};

// Header terms by the kind of lines the document has.
const QList<FieldMap> &headerMap(LineKind kind)
{
    static const QList<FieldMap> contract = {
        {"cust_id", "cust_id"}, {"curency", "curency"}, {"payment", "payment"},   {"terms", "terms"},
        {"shipment", "shipment"}, {"loadport", "loadport"}, {"destport", "destport"}, {"usdrate", "usdrate"},
        {"prcsize", "prcsize"}, {"metric", "metric"},
    };
    static const QList<FieldMap> shipping = {
        {"cust_id", "cust_id"}, {"curency", "curency"}, {"payment", "payment"}, {"term", "terms"},
        {"prcsize", "prcsize"}, {"loadport", "loadport"}, {"destport", "destport"}, {"metric", "metric"},
        {"commission", nullptr, 0.0},
    };
    static const QList<FieldMap> sample = {{"cust_id", "cust_id"}, {"pricelist_id", "pricelist_id"}};
    static const QList<FieldMap> none;
    switch (kind) {
    case LineKind::Contract: return contract;
    case LineKind::Shipping: return shipping;
    case LineKind::Sample: return sample;
    case LineKind::Quotation:
    case LineKind::Warehouse: break;
    }
    return none;
}

// Line columns by the kind of lines; `packnum` is handled apart (a whole number).
const QList<FieldMap> &lineMap(LineKind kind, int documentKind)
{
    static const QList<FieldMap> contract = {
        {"item", "item"}, {"gsitem", "gsitem"}, {"gcitem", "gcitem"}, {"khitem", "khitem"},
        {"description", "description"}, {"description_c", "description_c"}, {"commodity_c", "commodity_c"},
        {"commodity", "commodity"}, {"quantity", "MOD"}, {"unit", "unit"}, {"hscode", "hscode"}, {"punit", "punit"},
        {"unitprice", "unitprice"}, {"amount", "amount"}, {"length", "length"}, {"width", "width"}, {"height", "height"},
        {"grsctn", "grsctn"}, {"netctn", "netctn"}, {"qtyctn", "qtyctn"}, {"package", "package"}, {"color", "color"},
        {"inner", "inner"}, {"outer", "outer"}, {"packunit", "packunit"}, {"codebar1", "codebar1"},
        {"codebar2", "codebar2"}, {"taxrate", "taxrate"}, {"yjcgdj", "gcprice"}, {"weight", "weight"},
        {"material", "material"}, {"型号", "型号"}, {"中文报关品名", "中文报关品名"}, {"英文报关品名", "英文报关品名"},
    };
    // Purchase and processing contracts also take the inquiry's purchase price.
    static const QList<FieldMap> purchase = contract + QList<FieldMap>{{"gcprice", "gcprice"}};
    static const QList<FieldMap> shipping = {
        {"item", "item"}, {"gsitem", "gsitem"}, {"description", "description"}, {"commodity", "commodity"},
        // The customs Chinese name, and the invoicing Chinese name from the quotation's.
        {"description_c", "中文报关品名"}, {"commodity_c", "description_c"}, {"quantity", "MOD"}, {"unit", "unit"},
        {"hscode", "hscode"}, {"punit", "punit"}, {"package", "packunit"}, {"unitprice", "unitprice"},
        {"bg_price", "unitprice"}, {"amount", "amount"}, {"客户货号", "khitem"}, {"中文品名描述", "commodity_c"},
        {"length", "length"}, {"width", "width"}, {"height", "height"}, {"grsctn", "grsctn"}, {"netctn", "netctn"},
        {"qtyctn", "qtyctn"}, {"taxrate", "taxrate"}, {"color", "color"}, {"yhzt", nullptr, QStringLiteral("待验")},
        {"英文报关品名", "英文报关品名"},
    };
    // Sample lines keep the Chinese description in description_c and the Chinese name in
    // commodity_c: the two swap.
    static const QList<FieldMap> sample = {
        {"gsitem", "gsitem"}, {"工厂货号", "gcitem"}, {"khitem", "khitem"}, {"description", "description"},
        {"description_c", "commodity_c"}, {"commodity_c", "description_c"}, {"commodity", "commodity"},
        {"unit", "unit"}, {"unitprice", "unitprice"},
    };
    static const QList<FieldMap> none;
    switch (kind) {
    case LineKind::Contract: return takesInquiries(documentKind) ? purchase : contract;
    case LineKind::Shipping: return shipping;
    case LineKind::Sample: return sample;
    case LineKind::Quotation:
    case LineKind::Warehouse: break;
    }
    return none;
}

// The rows of a query of the quotation, with its columns by lower-case name (the databases
// spell `MOD` differently).
struct SourceRows {
    QHash<QString, int> columns;
    QList<QVariantList> rows;
    int column(const char *name) const { return columns.value(QString::fromUtf8(name).toLower(), -1); }
};

std::optional<SourceRows> readRows(const Db &db, const QString &sql, const QString &key, DbError *err)
{
    auto q = db.exec(sql, {{QStringLiteral("p"), key}}, err);
    if (!q)
        return std::nullopt;
    SourceRows out;
    const QSqlRecord rec = q->record();
    const int n = rec.count();
    for (int i = 0; i < n; ++i)
        out.columns.insert(rec.fieldName(i).toLower(), i);
    while (q->next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.append(q->value(i));
        out.rows.append(std::move(row));
    }
    return out;
}

// A field map resolved against one dataset and one query, once for all rows: the target's
// field, and the query's column or the fixed value. Fields the target does not have and
// columns the quotation does not have are left out.
struct MapStep {
    QString to;
    int from; // -1: `fixed`
    QVariant fixed;
};

QList<MapStep> resolve(const Dataset &ds, const QList<FieldMap> &map, const SourceRows &source)
{
    QList<MapStep> steps;
    for (const FieldMap &m : map) {
        QString to = QString::fromUtf8(m.to);
        if (ds.fieldIndex(to) < 0)
            continue;
        if (!m.from) {
            steps.append({std::move(to), -1, m.fixed});
            continue;
        }
        const int from = source.column(m.from);
        if (from >= 0)
            steps.append({std::move(to), from, {}});
    }
    return steps;
}

// Sets the mapped fields of the dataset's current row through its field rules, in the map's
// order (a currency before the rate that the quotation gives).
void apply(Dataset &ds, const QList<MapStep> &steps, const QVariantList &row)
{
    for (const MapStep &s : steps)
        ds.setValue(s.to, s.from < 0 ? s.fixed : row.at(s.from));
}

// The sample's making sheets: the quotation's pictures under the sample's number, replacing
// the sample's own, written by the sample's save (a new sample has its number by then).
void queueMakingSheets(Dataset &sample, const QString &pricelistId)
{
    if (!dtmdlBusiness)
        return;
    const rules::RowRef head(sample);
    const QString known = sample.str(QStringLiteral("bianhao"));
    dtmdlBusiness->pendingWrites(TdtmdlBusiness::Record::Sample)
        ->put(QStringLiteral("dayang:quotation"), [head, known, pricelistId](const Db &db, DbError *err) {
            QString b = head.value(QStringLiteral("bianhao")).toString().trimmed();
            if (b.isEmpty())
                b = known;
            if (b.isEmpty())
                return true;
            const QVariantMap p{{QStringLiteral("b"), b}, {QStringLiteral("p"), pricelistId}};
            return db.exec(QStringLiteral("delete from dayang where bianhao=:b"), p, err).has_value()
                   && db.exec(QStringLiteral("insert into dayang (bianhao,gsitem,photo,图片二)"
                                             " select :b,gsitem,photo,图片二 from pricephoto where pricelist_id=:p"),
                              p, err)
                          .has_value();
        });
}

} // namespace

QString quotationCategory(int documentKind)
{
    return takesInquiries(documentKind) ? QStringLiteral("询价") : QStringLiteral("报价");
}

QString quotationPickerCaption(int documentKind)
{
    return takesInquiries(documentKind) ? QStringLiteral("询价单汇总") : QStringLiteral("报价单汇总");
}

std::optional<std::pair<QString, QString>> quotationReference(int documentKind)
{
    switch (documentKind) {
    case rules::DocKind::ExportContract:
        return std::pair{QStringLiteral("报价单"), QStringLiteral("出口合同")};
    case rules::DocKind::ShippingA:
    case rules::DocKind::ShippingB:
        return std::pair{QStringLiteral("报价单"), QStringLiteral("单证处理")};
    default:
        return std::nullopt;
    }
}

PeriodBounds periodBounds(QuotePeriod period, const QDate &today, int days)
{
    switch (period) {
    case QuotePeriod::RecentDays:
        return {QDateTime(today.addDays(-days), QTime(0, 0)), QDateTime(today.addDays(1), QTime(0, 0))};
    case QuotePeriod::ThisYear:
        return {QDateTime(QDate(today.year(), 1, 1), QTime(0, 0)), QDateTime(QDate(today.year() + 1, 1, 1), QTime(0, 0))};
    case QuotePeriod::All:
        break;
    }
    return {};
}

BoundQuery quotationListQuery(int dbKind, const QuoteListRequest &r)
{
    lists::WhereBuilder w;
    w.add(QStringLiteral("p.category=:category"), {{QStringLiteral("category"), quotationCategory(r.documentKind)}});
    if (quotationReference(r.documentKind))
        w.add(referenceFilter(r.scope, QStringLiteral("p.")));
    const QString search = r.search.trimmed();
    if (!search.isEmpty()) {
        w.add(sql::likeNoCase(dbKind, QStringLiteral("p.pricelist_id"), QStringLiteral("number")),
              {{QStringLiteral("number"), QLatin1Char('%') + sql::likeLiteral(search) + QLatin1Char('%')}});
    } else if (r.period != QuotePeriod::All) {
        const PeriodBounds b = periodBounds(r.period, r.today, r.recentDays);
        w.add(QStringLiteral("p.wdate>=:d1 and p.wdate<:d2"), {{QStringLiteral("d1"), b.from}, {QStringLiteral("d2"), b.until}});
    }
    const BoundQuery where = w.result();
    return {QStringLiteral("select p.pricelist_id, p.wdate, p.expiry, p.terms, c.customer, c.contactor, p.salesman, p.cust_id"
                           " from price p left join customer c on c.cust_id=p.cust_id")
                + where.sql + QStringLiteral(" order by p.pricelist_id"),
            where.params};
}

BoundQuery quotationLinesQuery(const QString &pricelistId)
{
    return {QStringLiteral("select id, item, gsitem, khitem, commodity, description, MOD, unit, unitprice, amount, description_c,"
                           " commodity_c from pricelst where pricelist_id=:p order by item, id"),
            {{QStringLiteral("p"), pricelistId}}};
}

int targetLineCount(LineTarget &target)
{
    Dataset *lines = target.lines();
    return lines && lines->isOpen() ? lines->recordCount() : 0;
}

TakeOverOutcome takeOverQuotation(const Db &db, LineTarget &target, const QString &pricelistId)
{
    TakeOverOutcome out;
    Dataset *lines = target.lines();
    Dataset *header = target.header();
    if (!target.alive() || !lines || !header || !header->isOpen() || header->recNo() < 0) {
        out.message = QStringLiteral("单据已关闭，不能导入数据。");
        return out;
    }
    if (const auto refused = target.refusal()) {
        out.message = *refused;
        return out;
    }
    DbError err;
    const auto head = readRows(db, QStringLiteral("select * from price where pricelist_id=:p"), pricelistId, &err);
    if (!head || head->rows.isEmpty()) {
        out.message = head ? QStringLiteral("报价单“%1”已不存在。").arg(pricelistId) : err.message;
        return out;
    }
    const auto quoted = readRows(db, QStringLiteral("select * from pricelst where pricelist_id=:p order by item, id"), pricelistId, &err);
    if (!quoted) {
        out.message = err.message;
        return out;
    }
    const LineKind kind = target.kind();
    // The lines' own rules (catalogue fill, picture copies) wait: every field is copied here.
    // The contract's total is summed once, when every line is in.
    ImportingRows importing(*lines);
    rules::ContractTotalHeld total(*lines);
    // The old lines go before the terms change, so that the header's rules that follow a term
    // into every line (units, currency) do not rewrite lines about to be deleted.
    target.removeAllLines();
    apply(*header, resolve(*header, headerMap(kind), *head), head->rows.first());
    const QString keyField = documentKeyField(kind);
    const QString documentNo = header->str(keyField);
    const QList<MapStep> map = resolve(*lines, lineMap(kind, target.documentKind()), *quoted);
    const bool setsKey = !documentNo.isEmpty() && lines->fieldIndex(keyField) >= 0;
    // Cartons are whole: the quoted figure rounded half to even.
    const int packnum = kind == LineKind::Contract && lines->fieldIndex(QStringLiteral("packnum")) >= 0 ? quoted->column("packnum") : -1;
    const QString packnumField = QStringLiteral("packnum");
    {
        Dataset::ControlsDisabled quiet(*lines);
        for (const QVariantList &row : quoted->rows) {
            lines->append();
            if (setsKey)
                lines->setValue(keyField, documentNo);
            apply(*lines, map, row);
            if (packnum >= 0) {
                const QVariant p = row.at(packnum);
                lines->setValue(packnumField, p.isNull() ? QVariant() : QVariant(num::toStored(num::roundEven(p.toDouble()))));
            }
            if (!lines->post(&err)) {
                lines->cancel();
                out.message = err.message.isEmpty() ? Dataset::updateErrorText() : err.message;
                return out;
            }
            ++out.lines;
        }
    }
    if (!quoted->rows.isEmpty())
        lines->first();
    if (kind == LineKind::Sample)
        queueMakingSheets(*header, pricelistId);
    out.done = true;
    return out;
}

} // namespace kv::linesources
