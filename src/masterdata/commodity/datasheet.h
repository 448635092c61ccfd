#pragma once
// The report data of a commodity's data sheet (template `datasheet`), one routine for print,
// mail, Word and PDF (the print hub calls it for the commodity kind, PrintData::Own):
//   FRDBDataSet1    the commodity row with the supplier's name (`customer`), the company's
//                   English name, address, telephone, fax and e-mail (`company`, `address`,
//                   `tel`, `fax`, `email`), the English price unit (`punit_e`), the carton
//                   volume `meas` (three decimals) and `报价单位`;
//   RMDBDataSet1    its picture row;
//   RMDBComCost     its material lines;
//   RMDBHisComPrice its purchase history within the person's scope ("以往购货价格").
// The prices the request's rights do not show are left out of the rows (empty): without the
// price right every price, without `caigou` the factory price, the material prices and the
// purchase history, without `xiaoshou` the export price.
#include "lists/printentry.h"

namespace kv {
class Db;
}

namespace kv::commodity {

bool fillDataSheet(const Db &db, const lists::PrintRequest &request, lists::ReportLinks *links, QString *error);
} // namespace kv::commodity
