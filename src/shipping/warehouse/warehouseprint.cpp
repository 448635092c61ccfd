/*
 * Gathers the named data sources that a printed warehouse slip or payment application reads. Plain
 * rows come from SQL through report::readLinks, while the slip's lines are built in memory because
 * five of their columns are calculated, not stored. The request's price right decides which
 * columns are selected and whether those figures are filled. Both print functions report failure
 * by returning false, and the links are complete only after true.
 */
#include "shipping/warehouse/warehouseprint.h"

#include "data/rules/warehouse.h"
#include "platform/report/reportdata.h"
#include "printing/reportqueries.h"
#include "shipping/warehouse/warehouselogic.h"

#include <QSqlRecord>

namespace kv::shipping {

namespace {

// The order is fixed by slipLines, which appends unit cost, cost, VAT, refund and tax gap by
// position; a name added or moved here needs the same change there and in the count of empty
// values.
const char *const kFigures[] = {"成本单价", "进货成本", "增值税", "退税额", "税差"};

// The slip's lines with their figures, computed by the grid's own routine; without prices
// the figures stay empty.
std::shared_ptr<report::DataSource> slipLines(const Db &db, const QString &key, bool prices, QString *error)
{
    const QStringList hidden = prices ? QStringList() : QStringList{QStringLiteral("unitprice"), QStringLiteral("amount")};
    DbError err;
    auto q = db.exec(QStringLiteral("select %1 from whdetails a where upper(a.bianhao)=upper(:key) order by a.id")
                         .arg(report::tableColumns(QStringLiteral("whdetails"), QStringLiteral("a"), hidden, false)),
                     {{QStringLiteral("key"), key}}, &err);
    if (!q) {
        if (error)
            *error = err.cause.isEmpty() ? err.message : err.message + QLatin1Char('\n') + err.cause;
        return nullptr;
    }
    const QSqlRecord rec = q->record();
    QStringList fields;
    for (int i = 0; i < rec.count(); ++i)
        fields << rec.fieldName(i).toLower();
    for (const char *f : kFigures)
        fields << QString::fromUtf8(f);
    auto rows = std::make_shared<report::MemoryDataSource>(fields);
    // Looks the column up by its name in the record, on the query's current row. A null value
    // reads as 0, so a line without a tax rate is calculated with rate 0.
    const auto real = [&q, &rec](const char *f) { return num::Real(q->value(rec.indexOf(QString::fromLatin1(f))).toDouble()); };
    while (q->next()) {
        QVariantList values;
        for (int i = 0; i < rec.count(); ++i)
            values << q->value(i);
        // The calculation needs unitprice, which is among the hidden columns without the price
        // right, so it runs only when prices are allowed.
        if (prices) {
            const rules::WarehouseFigures x = rules::warehouseLine(real("unitprice"), real("quantity"), real("addtaxrate"), real("taxrate"));
            values << double(x.unitCost) << double(x.cost) << double(x.vat) << double(x.refund) << double(x.taxGap);
        } else {
            // Five empty values keep the row as long as the field list, so the layout still finds
            // the figure fields, just without content.
            for (int i = 0; i < 5; ++i)
                values << QVariant();
        }
        rows->addRow(values);
    }
    return rows;
}

// Shared by both prints, so the company block has the same source name and columns on each.
report::LinkRead company(const lists::PrintRequest &request)
{
    return {"frDBCompany", QStringLiteral("select * from company where company_id=:c"), {{QStringLiteral("c"), request.companyId.trimmed()}}};
}

} // namespace

int warehousePrintLayout(WarehouseLayout format, const QString &category)
{
    // The notice ignores the category; otherwise " 出仓单 " gives 2 after trimming, and an empty
    // category gives 3.
    if (format == WarehouseLayout::Notice)
        return 1;
    return category.trimmed() == kOutCategory ? 2 : 3;
}

bool PrintWareHouse(const Db &db, const lists::PrintRequest &request, lists::ReportLinks *links, QString *error)
{
    const QString key = request.key.trimmed();
    // Hides the slip's own total as well, since it is the sum of the line amounts and would reveal
    // what slipLines leaves out.
    const QStringList hidden = request.priceRight ? QStringList() : QStringList{QStringLiteral("amount")};
    if (!report::readLinks(db, {company(request),
                                {"frDBWarehouse",
                                 QStringLiteral("select %1, c.customer as customer, m.name_c as 公司名称 from warehouse a"
                                                " left outer join customer c on c.cust_id=a.cust_id"
                                                " left outer join company m on m.company_id=a.company_id where upper(a.bianhao)=upper(:key)")
                                     .arg(report::tableColumns(QStringLiteral("warehouse"), QStringLiteral("a"), hidden, false)),
                                 {{QStringLiteral("key"), key}}}},
                           links, error))
        return false;
    // Read after the other links, so a failure here returns false with those links possibly filled
    // already.
    auto lines = slipLines(db, key, request.priceRight, error);
    if (!lines)
        return false;
    links->append({QStringLiteral("frDBWHDetails"), lines});
    return true;
}

bool PrintPaymentApply(const Db &db, const lists::PrintRequest &request, lists::ReportLinks *links, QString *error)
{
    const QStringList hidden = request.priceRight ? QStringList() : QStringList{QStringLiteral("amount")};
    // The outer join keeps an application whose payee has no customer row; its name is then empty.
    return report::readLinks(
        db, {company(request),
             {"RMDBPaymentApply",
              QStringLiteral("select %1, c.customer as customer,"
                             " (select min(b.bank) from custbank b where b.cust_id=a.cust_id) as bank,"
                             " (select min(b.account) from custbank b where b.cust_id=a.cust_id) as account"
                             " from paymentapply a left outer join customer c on c.cust_id=a.cust_id where upper(a.bianhao)=upper(:key)")
                  .arg(report::tableColumns(QStringLiteral("paymentapply"), QStringLiteral("a"), hidden, false)),
              {{QStringLiteral("key"), request.key.trimmed()}}}},
        links, error);
}

} // namespace kv::shipping
