#pragma once
// The print data of a factory order (the print hub calls it for kind 10, PrintData::Own), all
// values bound:
//   frDBCompany      the letterhead
//   frDBContract     the order with its factory's name, address, telephone, fax and e-mail
//   frDBCdetails     the lines in line order, with the catalogue's pictures of their item
//   frDBOrderDetails the requirements of each line (`id` = the line's id)
//   RMDBSizeSet      the size names of each line (`line_id`)
//   RMDBAstplan      the plans of each line (`line_id`, in their order)
//   frDBAssort       the order assortments of each plan (`id`, `astname`), with `subttl`
//   RMDBAstSum       per line and colour the pieces of each size (size × factor), colours in
//                    the order of their first row
// The pictures (of the catalogue and of the requirements) are references to their rows
// (photo by `id`, orderdetails by `id` and `category`), read when their pages are drawn
// (report::PictureRef). Nothing is deleted or changed by a print.
#include "lists/printentry.h"

namespace kv {
class Db;
}

namespace kv::contracts {

bool fillOrderReport(const Db &db, const lists::PrintRequest &request, lists::ReportLinks *links, QString *error);

} // namespace kv::contracts
