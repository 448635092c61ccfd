#pragma once
// Claims ("索赔", page 304) and inspection reports ("单证", page 305): rows of `priceatch`
// naming a shipping document (`pricelist_id`), a supplier (`subject`, by name), a content or
// result (`checkresult`) and an attached Word, Excel or RTF file, stored with the three-letter
// type of its extension ("docx" → "doc"). Who may change or delete one: the modify right of
// the page, and its modify scope for the department and salesman of the shipping document
// (a report whose document is not found yet needs the right alone).
//
// The pick lists of the delivery inspections (`inspectway`, `inspectresult`) take no empty
// entry and no entry that is there already in any letter case.
#include "data/engine/db.h"
#include "data/rights.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace kv::contracts {

struct ReportSpec {
    int moduleCode = 0;
    QString objectName;     // "frmClaim"
    QString caption;        // "索赔记录"
    QString category;       // "索赔"
    QString subjectCaption; // "受赔厂商"
    QString resultCaption;  // "索赔内容"
    QString fileCaption;    // "索赔文件"
    bool claim = false;     // shows the customer and the amount
};
const ReportSpec &claimSpec();
const ReportSpec &inspectionReportSpec();

// Why `rights` may not change or delete a report of the shipping document `invoice`.
std::optional<QString> reportRefusal(const Db &db, const QString &invoice, const ItemRights &rights);

// The open dialog's filter of the report files.
QString reportFileFilter();

// Why `entry` may not join a pick list that holds `entries`, or nullopt.
std::optional<QString> pickEntryRefusal(const QStringList &entries, const QString &entry);

} // namespace kv::contracts
