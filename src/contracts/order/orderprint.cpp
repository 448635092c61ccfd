#include "contracts/order/orderprint.h"

#include "data/engine/db.h"
#include "platform/report/reportdata.h"
#include "platform/report/reportpicturereader.h"

#include <QRegularExpression>
#include <optional>
#include <QSqlQuery>
#include <QSqlRecord>

namespace kv::contracts {

namespace {

using Rows = std::shared_ptr<report::MemoryDataSource>;

// The rows of a bound query as a report source; `each` may add computed fields to a row (its
// values in the order of `names`, then the computed fields).
Rows rowsOf(const Db &db, const QString &sql, const QVariantMap &params, QString *error, const QStringList &computed = {},
            const std::function<void(QVariantList &, const QStringList &names)> &each = {})
{
    DbError err;
    auto q = db.exec(sql, params, &err);
    if (!q) {
        if (error)
            *error = err.message;
        return nullptr;
    }
    const QSqlRecord columns = q->record();
    QStringList names;
    for (int c = 0; c < columns.count(); ++c)
        names << columns.fieldName(c);
    const QStringList all = names + computed;
    auto out = std::make_shared<report::MemoryDataSource>(all);
    while (q->next()) {
        QVariantList row;
        row.reserve(all.size());
        for (int c = 0; c < names.size(); ++c)
            row.append(q->value(c));
        row.resize(all.size());
        if (each)
            each(row, all);
        out->addRow(row);
    }
    return out;
}

QString sizeSums()
{
    QStringList sums;
    for (int n = 1; n <= 12; ++n)
        sums << QStringLiteral("sum(coalesce(S%1,0)*coalesce(xishu,1)) as s%1").arg(n);
    return sums.join(QStringLiteral(", "));
}

} // namespace

bool fillOrderReport(const Db &db, const lists::PrintRequest &request, lists::ReportLinks *links, QString *error)
{
    const QVariantMap key{{QStringLiteral("key"), request.key.trimmed()}};
    const QString lines = QStringLiteral("(select id from cdetails where cntr_id=:key)");
    // The pictures stay in the database: the rows hold references that the report reads when
    // it draws their pages.
    const auto pictures = report::databasePictures(db);
    const QStringList photos = report::pictureColumns(QStringLiteral("orderdetails"));
    const report::PictureRows::Pictures catalogue{pictures, QStringLiteral("photo"), {QStringLiteral("id")}, {QStringLiteral("photo_row")}, photos};
    const report::PictureRows::Pictures requirements{pictures, QStringLiteral("orderdetails"), {QStringLiteral("id"), QStringLiteral("category")},
                                                     {QStringLiteral("id"), QStringLiteral("category")}, photos};
    struct Read {
        const char *link;
        QString sql;
        QVariantMap params;
        std::optional<report::PictureRows::Pictures> pictures = {};
    };
    const Read reads[] = {
        {"frDBCompany", QStringLiteral("select * from company where company_id=:c"), {{QStringLiteral("c"), request.companyId.trimmed()}}},
        {"frDBContract",
         QStringLiteral("select a.*, f.customer as customer, f.address as address, f.tel as tel, f.fax as fax, f.email as email"
                        " from contract a left join customer f on f.cust_id=a.cust_id where a.cntr_id=:key"),
         key},
        {"frDBCdetails",
         QStringLiteral("select a.*, b.id as photo_row, length(b.photo) as photo, length(b.图片二) as 图片二, length(b.图片三) as 图片三,"
                        " length(b.图片四) as 图片四, length(b.图片五) as 图片五"
                        " from cdetails a left join photo b on upper(b.bianhao)=upper(a.gsitem) where a.cntr_id=:key order by a.item, a.id"),
         key, catalogue},
        {"frDBOrderDetails",
         QStringLiteral("select %1 from orderdetails o where o.category='订单' and o.id in ")
                 .arg(report::tableColumns(QStringLiteral("orderdetails"), QStringLiteral("o"), {}, true))
             + lines,
         key, requirements},
        {"RMDBSizeSet", QStringLiteral("select * from size1 where line_id in ") + lines, key},
        {"RMDBAstplan", QStringLiteral("select * from astplan where line_id in ") + lines + QStringLiteral(" order by line_id, item, id"), key},
        {"RMDBAstSum",
         QStringLiteral("select id, colorno, min(xh) as xh1, ") + sizeSums()
             + QStringLiteral(" from assort where category='订单' and id in ") + lines + QStringLiteral(" group by id, colorno order by id, min(xh)"),
         key},
    };
    for (const Read &r : reads) {
        const Rows rows = rowsOf(db, r.sql, r.params, error);
        if (!rows)
            return false;
        if (r.pictures)
            links->append({QString::fromLatin1(r.link), std::make_shared<report::PictureRows>(rows, *r.pictures)});
        else
            links->append({QString::fromLatin1(r.link), rows});
    }
    // The assortment rows with the pieces of a row (its sizes, without the factor).
    const Rows assorts = rowsOf(db, QStringLiteral("select * from assort where category='订单' and id in ") + lines + QStringLiteral(" order by id, astname, item"),
                                key, error, {QStringLiteral("subttl")}, [sizes = QList<int>()](QVariantList &row, const QStringList &names) mutable {
                                    if (sizes.isEmpty())
                                        for (int n = 1; n <= 12; ++n)
                                            sizes << int(names.indexOf(QRegularExpression(QStringLiteral("^S%1$").arg(n),
                                                                                           QRegularExpression::CaseInsensitiveOption)));
                                    qlonglong pieces = 0;
                                    for (int c : sizes)
                                        pieces += c >= 0 ? row.at(c).toLongLong() : 0;
                                    row.last() = pieces;
                                });
    if (!assorts)
        return false;
    links->append({QStringLiteral("frDBAssort"), assorts});
    return true;
}

} // namespace kv::contracts
