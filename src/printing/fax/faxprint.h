#pragma once
// The report data of a fax letter: the letter with its partner's and our company's names and
// fax numbers (RMDBFax), its text (RMDBFaxImage, the "传真" row of the letter's number) and
// the letterhead (frDBCompany). Layout 1 prints in full (fax.xml), any other layout over the
// pre-printed form (faxa.xml).
#include "data/engine/db.h"
#include "lists/printentry.h"

namespace kv::printing {

inline constexpr int kFaxFullPrint = 1;
inline constexpr int kFaxOverlay = 2;

bool PrintFax(const Db &db, const lists::PrintRequest &request, lists::ReportLinks *links, QString *error);

} // namespace kv::printing
