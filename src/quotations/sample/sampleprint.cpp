/*
 * Collects the rows a sample's printout draws on: four named queries go to report::readLinks in
 * one list, and its result is returned as it comes. Three of them share one bound key, the
 * request's number, compared through upper() on both sides so that letter case does not matter.
 */
#include "quotations/sample/sampleprint.h"

#include "data/engine/db.h"
#include "platform/report/reportdata.h"
#include "printing/reportqueries.h"


namespace kv::quotations {

bool fillSampleReport(const Db &db, const lists::PrintRequest &request, lists::ReportLinks *links, QString *error)
{
    // Trimmed because the queries compare the whole text: " S01 " would not match a stored S01.
    const QVariantMap key{{QStringLiteral("key"), request.key.trimmed()}};
    const auto pictures = report::databasePictures(db);
    // Only the dayang query below gets this description of its picture columns.
    const report::PictureRows::Pictures sheetPictures{pictures, QStringLiteral("dayang"), {QStringLiteral("xh")}, {QStringLiteral("xh")},
                                                      report::pictureColumns(QStringLiteral("dayang"))};
    // The left joins keep the sample and its lines when a customer, supplier, courier or making
    // sheet is not found; those columns are then null.
    return report::readLinks(db, {
        {"frDBCompany", QStringLiteral("select * from company where company_id=:c"), {{QStringLiteral("c"), request.companyId.trimmed()}}},
        {"frDBSample",
         QStringLiteral("select a.*, c.customer as customer, c.brief as custbrief, c.email as custemail, f.customer as supplier,"
                        " f.brief as supplierbrief, f.email as supplieremail, f.tel as supplier_tel, f.fax as supplier_fax,"
                        " p.customer as shipagent"
                        " from sample a left join customer c on c.cust_id=a.cust_id left join customer f on f.cust_id=a.supplier_id"
                        " left join customer p on p.cust_id=a.post_id where upper(a.bianhao)=upper(:key)"),
         key},
        {"frDBSampleDetails",
         QStringLiteral("select a.*, a.quantity*a.rmbprice as amount_c, d.xh as sheet from sampledetails a"
                        " left join dayang d on upper(d.bianhao)=upper(a.bianhao) and upper(d.gsitem)=upper(a.gsitem)"
                        " where upper(a.bianhao)=upper(:key) order by a.id"),
         key},
        {"frDBDayang",
         QStringLiteral("select %1 from dayang d where upper(d.bianhao)=upper(:key) order by d.xh")
             .arg(report::tableColumns(QStringLiteral("dayang"), QStringLiteral("d"), {}, true)),
         key, sheetPictures},
    }, links, error);
}

} // namespace kv::quotations
