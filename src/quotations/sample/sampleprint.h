#pragma once
// The print data of a sample (the print hub calls it for kind 40, PrintData::Own), every value
// bound, read by the sample's number:
//   frDBCompany        the letterhead: the sample's company
//   frDBSample         the sample with its customer's and factory's names and e-mail
//                      addresses and its courier company's name
//   frDBSampleDetails  the lines, with `sheet` the item's making sheet (xh) when it has one
//   frDBDayang         the making sheets of the sample (by `gsitem`), their pictures as
//                      references read when their pages are drawn (report::PictureRows)
// Nothing is filtered or changed: the editor's datasets stay as they are.
#include "lists/printentry.h"

namespace kv {
class Db;
}

namespace kv::quotations {

bool fillSampleReport(const Db &db, const lists::PrintRequest &request, lists::ReportLinks *links, QString *error);

} // namespace kv::quotations
