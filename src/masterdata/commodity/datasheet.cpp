/*
 * Gathers in memory the four row sets that one commodity's printout needs. The request's rights
 * decide first which price columns stay empty. Each set is then read by its own query and copied
 * row by row, hidden values being blanked and computed fields added on the way. The links are
 * filled in only after all reads have succeeded, so a failed read returns false with the
 * database's message and leaves the caller's links untouched.
 */
#include "masterdata/commodity/datasheet.h"

#include "data/engine/db.h"
#include "data/pricehistory.h"
#include "data/rules/commodity.h"
#include "platform/report/reportdata.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace kv::commodity {

namespace {

using Rows = std::shared_ptr<report::MemoryDataSource>;

// The rows of a query, the fields of `hidden` left empty, `extra` computed for each row.
Rows readRows(const Db &db, const QString &sql, const QVariantMap &params, const QStringList &hidden, QString *error,
              const QStringList &extraFields = {}, const std::function<void(QVariantMap &)> &extra = {})
{
    DbError err;
    auto q = db.exec(sql, params, &err);
    if (!q) {
        if (error)
            *error = err.message;
        // Null means the query failed; a query that matches nothing gives a source with fields but
        // no rows. Callers test only for null, so a commodity without a picture or materials still
        // prints.
        return nullptr;
    }
    const QSqlRecord rec = q->record();
    QStringList fields;
    for (int i = 0; i < rec.count(); ++i)
        fields << rec.fieldName(i);
    auto rows = std::make_shared<report::MemoryDataSource>(fields + extraFields);
    while (q->next()) {
        QVariantMap row;
        // A hidden price is stored as an empty value under its field name instead of being
        // skipped, so the row keeps its full set of fields. The name is compared without case, so
        // RMBPRICE is hidden just as rmbprice is.
        for (int i = 0; i < rec.count(); ++i)
            row.insert(fields.at(i), hidden.contains(fields.at(i), Qt::CaseInsensitive) ? QVariant() : q->value(i));
        // Runs after the blanking, so a computed field cannot carry a hidden price back into the
        // row.
        if (extra)
            extra(row);
        rows->addRow(row);
    }
    return rows;
}

} // namespace

bool fillDataSheet(const Db &db, const lists::PrintRequest &request, lists::ReportLinks *links, QString *error)
{
    const QString code = request.key.trimmed();
    // Only the exact text "1" sets the purchase or sales flag; an empty or different text leaves
    // it off.
    const HistoryPrices prices{request.priceRight, request.cg == QStringLiteral("1"), request.xs == QStringLiteral("1")};
    QStringList hiddenPrices;
    if (!prices.shows(PriceSide::Purchase))
        hiddenPrices << QStringLiteral("rmbprice");
    if (!prices.shows(PriceSide::Sales))
        hiddenPrices << QStringLiteral("usdprice");
    // The left joins keep the commodity row when its supplier, company or price unit has no match;
    // the joined fields are then null.
    const QString commoditySql = QStringLiteral(
        "select a.*, s.customer as customer, c.name_e as company, c.addr_e as address, c.tel as tel, c.fax as fax,"
        " c.email as email, u.punit_e as punit_e from commodity a"
        " left join customer s on s.cust_id=a.cust_id left join company c on c.company_id=a.company_id"
        " left join price_unit u on u.punit_c=a.punit where a.bianhao=:code");
    const Rows commodity = readRows(db, commoditySql, {{QStringLiteral("code"), code}}, hiddenPrices, error,
                                    {QStringLiteral("meas"), QStringLiteral("报价单位")}, [](QVariantMap &row) {
        // A null dimension reaches the rule as 0. When the rule returns no volume, the field stays
        // empty instead of showing 0.
        const auto meas = rules::catalogueCartonVolume(row.value(QStringLiteral("length")).toDouble(), row.value(QStringLiteral("width")).toDouble(),
                                                       row.value(QStringLiteral("height")).toDouble(), row.value(QStringLiteral("metric")).toString());
        row.insert(QStringLiteral("meas"), meas ? QVariant(double(*meas)) : QVariant());
        row.insert(QStringLiteral("报价单位"), rules::priceUnitCaption(row.value(QStringLiteral("unit")).toString(),
                                                                   row.value(QStringLiteral("punit_e")).toString()));
    });
    if (!commodity)
        return false;
    const Rows photo = readRows(db, QStringLiteral("select * from photo where bianhao=:code"), {{QStringLiteral("code"), code}}, {}, error);
    if (!photo)
        return false;
    // Material lines follow the purchase side: without it their three price columns are blanked,
    // while the lines themselves still appear.
    const QStringList materialPrices = prices.shows(PriceSide::Purchase) ? QStringList()
                                                                         : QStringList{QStringLiteral("unitprice"), QStringLiteral("amount"), QStringLiteral("amount1")};
    // The id settles the order of lines that share the same xh, so they print in the same order
    // each time.
    const Rows materials = readRows(db, QStringLiteral("select * from goods where bianhao=:code order by xh, id"), {{QStringLiteral("code"), code}},
                                    materialPrices, error);
    if (!materials)
        return false;
    Rows purchases;
    if (historyVisible(History::Purchase, prices)) {
        // The prices go into the query itself, so no hidden columns are passed to readRows here.
        const BoundQuery q = historyQuery(History::Purchase, code, historyScope(db, History::Purchase), prices);
        purchases = readRows(db, q.sql, q.params, {}, error);
        if (!purchases)
            return false;
    } else {
        // The person does not see purchase prices: the history is left out, its columns kept.
        QStringList fields;
        for (const HistoryColumn &c : historyKind(History::Purchase).columns)
            fields << c.field;
        purchases = std::make_shared<report::MemoryDataSource>(fields);
    }
    *links = {{QStringLiteral("FRDBDataSet1"), commodity},
              {QStringLiteral("RMDBDataSet1"), photo},
              {QStringLiteral("RMDBComCost"), materials},
              {QStringLiteral("RMDBHisComPrice"), purchases}};
    return true;
}

} // namespace kv::commodity
