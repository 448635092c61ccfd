/*
 * Gathers the rows a factory order print needs in two steps: a batch of named queries through
 * report::readLinks, then a separate assortment query whose last column is computed row by row.
 * Except for the letterhead, the statements bind the same trimmed order key, and the tables below
 * the order are reached through one shared subselect of its line ids. The assortments are appended
 * after the batch, so a failure in the second step returns false with links possibly already
 * filled.
 */
#include "contracts/order/orderprint.h"

#include "data/engine/db.h"
#include "platform/report/reportdata.h"
#include "printing/reportqueries.h"

#include <QRegularExpression>

namespace kv::contracts {

namespace {

// A null size counts as 0 and a null factor as 1: rows with S1=10, xishu=3 and S1=5, xishu=null
// give s1 = 30 + 5 = 35.
QString sizeSums()
{
    QStringList sums;
    // arg(n) replaces both %1 markers, so each alias carries the number of the column it sums.
    for (int n = 1; n <= 12; ++n)
        sums << QStringLiteral("sum(coalesce(S%1,0)*coalesce(xishu,1)) as s%1").arg(n);
    return sums.join(QStringLiteral(", "));
}

} // namespace

bool fillOrderReport(const Db &db, const lists::PrintRequest &request, lists::ReportLinks *links, QString *error)
{
    const QVariantMap key{{QStringLiteral("key"), request.key.trimmed()}};
    // This text contains :key itself, so a statement that appends it must also bind key.
    const QString lines = QStringLiteral("(select id from cdetails where cntr_id=:key)");
    // The pictures stay in the database: the rows hold references that the report reads when
    // it draws their pages.
    const auto pictures = report::databasePictures(db);
    const QStringList photos = report::pictureColumns(QStringLiteral("orderdetails"));
    // The result's own id is the contract line's, so the picture row is found through the alias
    // photo_row instead.
    const report::PictureRows::Pictures catalogue{pictures, QStringLiteral("photo"), {QStringLiteral("id")}, {QStringLiteral("photo_row")}, photos};
    const report::PictureRows::Pictures requirements{pictures, QStringLiteral("orderdetails"), {QStringLiteral("id"), QStringLiteral("category")},
                                                     {QStringLiteral("id"), QStringLiteral("category")}, photos};
    // The left joins keep an order without a matching factory, and a line without a catalogue
    // entry, in the result with nulls in the joined columns. For the catalogue pictures only the
    // lengths are selected, not the contents.
    const QList<report::LinkRead> reads = {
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
    if (!report::readLinks(db, reads, links, error))
        return false;
    // The assortment rows with the pieces of a row (its sizes, without the factor).
    const auto assorts = report::queryRows(db, QStringLiteral("select * from assort where category='订单' and id in ") + lines + QStringLiteral(" order by id, astname, item"),
                                key, error, {QStringLiteral("subttl")}, [sizes = QList<int>()](QVariantList &row, const QStringList &names) mutable {
                                    // The column positions are looked up on the first row and kept
                                    // in the mutable capture for the rest. The anchors stop S1
                                    // from matching S10, and a missing column gives -1, which adds
                                    // nothing.
                                    if (sizes.isEmpty())
                                        for (int n = 1; n <= 12; ++n)
                                            sizes << int(names.indexOf(QRegularExpression(QStringLiteral("^S%1$").arg(n),
                                                                                           QRegularExpression::CaseInsensitiveOption)));
                                    qlonglong pieces = 0;
                                    for (int c : sizes)
                                        pieces += c >= 0 ? row.at(c).toLongLong() : 0;
                                    // The computed subttl is the last value of the row; S1=10,
                                    // S2=20 and ten nulls give 30.
                                    row.last() = pieces;
                                });
    if (!assorts)
        return false;
    links->append({QStringLiteral("frDBAssort"), assorts});
    return true;
}

} // namespace kv::contracts
