/*
 * Holds the two fixed report descriptions and the checks shared by the quality windows. A check
 * returns the text of a refusal, or nullopt when the action may go on.
 */
#include "contracts/quality/reports.h"

#include "lists/rowrights.h"

namespace kv::contracts {

const ReportSpec &claimSpec()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const ReportSpec s{304, QStringLiteral("frmClaim"), QStringLiteral("索赔记录"), QStringLiteral("索赔"),
                              QStringLiteral("受赔厂商"), QStringLiteral("索赔内容"), QStringLiteral("索赔文件"), true};
    return s;
}

const ReportSpec &inspectionReportSpec()
{
    static const ReportSpec s{305, QStringLiteral("frmYanhuo"), QStringLiteral("验货记录"), QStringLiteral("单证"),
                              QStringLiteral("验货厂商"), QStringLiteral("验货结果"), QStringLiteral("验货文件"), false};
    return s;
}

std::optional<QString> reportRefusal(const Db &db, const QString &invoice, const ItemRights &rights)
{
    if (!rights.modify)
        return lists::noEditRightText();
    // With no invoice there is no department or salesman to test, so the modify right alone
    // decides.
    if (invoice.trimmed().isEmpty())
        return std::nullopt;
    auto q = db.exec(QStringLiteral("select depart, salesman from document where invoice_id=:i"), {{QStringLiteral("i"), invoice.trimmed()}});
    // A failed query refuses, while an invoice without a document passes below.
    if (!q)
        return lists::noEditRightText();
    if (!q->next())
        return std::nullopt;
    return lists::rowEditRefusal(rights, q->value(0).toString().trimmed(), q->value(1).toString().trimmed());
}

QString reportFileFilter() { return QStringLiteral("Word (*.doc *.docx);;Excel (*.xls *.xlsx);;RTF (*.rtf)"); }

std::optional<QString> pickEntryRefusal(const QStringList &entries, const QString &entry)
{
    const QString e = entry.trimmed();
    if (e.isEmpty())
        return QStringLiteral("请输入内容。");
    // Both sides are trimmed: with "Visual" in the list, " visual " is refused.
    for (const QString &x : entries)
        if (x.trimmed().compare(e, Qt::CaseInsensitive) == 0)
            return QStringLiteral("“%1”已经在列表中。").arg(e);
    return std::nullopt;
}

} // namespace kv::contracts
