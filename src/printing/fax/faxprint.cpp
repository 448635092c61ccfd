/*
 * Reads the three data sets of a printed fax in one readLinks call, under the names the report
 * templates bind to.
 */
#include "printing/fax/faxprint.h"

#include "printing/reportqueries.h"

namespace kv::printing {

bool PrintFax(const Db &db, const lists::PrintRequest &request, lists::ReportLinks *links, QString *error)
{
    // The trimmed key serves both the letter and its text. Left joins keep the letter's row when
    // its customer or company has no match; the joined names and fax numbers are then null.
    const QVariantMap key{{QStringLiteral("key"), request.key.trimmed()}};
    return report::readLinks(
        db,
        {{"frDBCompany", QStringLiteral("select * from company where company_id=:c"), {{QStringLiteral("c"), request.companyId.trimmed()}}},
         {"RMDBFax",
          QStringLiteral("select f.*, c.customer as customer, c.fax as fax, m.name_c as company_c, m.name_e as company_e,"
                         " m.fax as companyFax from fax f left outer join customer c on c.cust_id=f.cust_id"
                         " left outer join company m on m.company_id=f.company_id where f.ref=:key"),
          key},
         {"RMDBFaxImage", QStringLiteral("select * from faximage where bianhao=:key and category='传真'"), key}},
        links, error);
}

} // namespace kv::printing
