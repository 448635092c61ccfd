#pragma once
// The cost sheet's rules that no window needs (TfrmCost, costsheet.h): which fields show for
// the export mode, the print layout of a sheet and its print data by number.
//
// The print data is one link, frDBCost: the sheet's stored columns with every calculated
// figure (costsheetrules.h). While a window holds the sheet its row is printed as shown,
// unsaved edits included; otherwise the stored row is read by its bound number. Nothing of
// an open window is moved, filtered or hidden by a print.
#include "lists/printentry.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace kv {
class Dataset;
class Db;
}

namespace kv::shipping {

// The commands of TfrmCost, the ids of the kind's rules.
enum class CostCommand { Print = 1, Word, Delete, Exit, ClearPrincipal };

// The layouts of the kind's print entry: cost.xml and cost_daili.xml.
enum CostLayout { OwnExportLayout = 0, AgencyLayout = 1 };

// The fields that show only for an agency export ("代理出口"): the principal, the
// principal's profit, the settlement mode and its rate.
QStringList agencyFields();
bool agencyFieldsShown(const QString &ckfs);

// "打印" takes the agency layout for an agency sheet; "WORD" always the own-export one.
CostLayout printLayout(const QString &ckfs, bool word);

// The print request of sheet `number` with the rights of the caller; its layout follows the
// stored export mode (a list prints many sheets, each by its own number).
lists::PrintRequest costPrintRequest(const Db &db, const QString &number, const ItemRights &rights, bool word = false);

// The print data of a request (the kind's PrintData::Own routine).
bool fillCostSheetReport(const Db &db, const lists::PrintRequest &request, lists::ReportLinks *links, QString *error);

// The sheet a window holds for a number, or nullptr (TfrmCost registers itself).
using HeldSheet = std::function<Dataset *(const QString &number)>;
void setHeldSheet(HeldSheet held);

// The refusal of an output without the export right ("您没有打印的权限。").
QString noPrintRightText();

} // namespace kv::shipping
