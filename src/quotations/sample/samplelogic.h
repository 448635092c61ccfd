#pragma once
// What the sample dispatch editor decides without windows: its commands, the print options
// and their templates, the checks of the outputs, the mail's subject and recipients, the
// making sheets that follow their lines, and the delete of a sample with its satellites.
//
//   if (auto r = sampleOutputRefusal(SampleCommand::Print, option, approved, rights.exportRight)) → show *r
//   const SheetPlan plan = planSheets(lines, deletedItems, sheetItems); → applied before the save
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace kv {
class Db;
struct DbError;
}

namespace kv::quotations {

// The commands of the sample editor; the kind's commandRules hold the check of each.
enum class SampleCommand {
    Save,            // "保存数据"
    Close,
    Delete,          // "删除当前资料"
    Import,          // "导入数据"
    Copy,            // "转抄"
    AddLine,         // "增加一行明细"
    DeleteLine,      // "删除一行明细"
    Sheet,           // "打样要求", the "打样" column
    ItemSearch,      // the `gsitem` column's search
    PrintEnvelope,   // "打印快件信封"
    Preview,         // "打印预览"
    Email,           // "发电子邮件"
    Word,            // "导出为WORD格式"
    TemplateDesign,  // "修改模板"
    UpdateCatalogue, // "更新商品资料"
    Approve,
    Withdraw,
    References,      // the contract, quotation and invoice buttons
    SampleFrom,      // "设置样品来源 "
    SampleTo,        // the destination dictionary
    PickParty,       // the customer and factory buttons
};

// ---- print options -------------------------------------------------------------------------

// The print option box, by index: 0 "寄样通知", 1 "送样通知", 2 "样品标签", 3 … 9 the courier
// forms ("EMS" … "申通"), 10 "样品发票".
const QStringList &sampleOptions();
// The template of an option in the report folder: mailadv.xml, sendadv.xml, samplelog.xml,
// 样品发票.xml, the courier forms by their name (EMS.xml, 申通.xml); empty for no option.
QString sampleTemplateFile(int option);
// Mail and Word exist for the two notices only.
bool isNotice(int option);

// The refusal of an output command for the chosen option, or nullopt: mail and Word of
// another option "没有该功能"; printing, mail and Word of a sample not approved "请先审批后再打印.",
// then the export right ("您没有打印的权限。", Word "您没有导出数据的权限。"); template design
// the export right ("您没有修改的权限。"). The preview needs nothing.
std::optional<QString> sampleOutputRefusal(SampleCommand command, int option, bool approved, bool exportRight);

// The withdrawal by another person than the approver (names compared without blanks):
// "你不是该样品单的审批人，请原审批人:" + approver + "撤消审批.".
std::optional<QString> sampleWithdrawRefusal(const QString &approver, const QString &currentUser);

// ---- mail ----------------------------------------------------------------------------------

// The subject of a mailed notice: "Sample Advice" for "寄样通知", "送样通知" for the other.
QString sampleMailSubject(int option);
// Who gets a notice: "寄样通知" the customer, then the factory; "送样通知" the factory.
enum class Recipient { Customer, Factory };
QList<Recipient> sampleMailRecipients(int option);

// ---- making sheets -------------------------------------------------------------------------

// A line's item number as read and as it is now (a new line was read with none).
struct LineItem {
    QString before;
    QString now;
};
// What the sheets of a sample do before its save: sheets removed (by item number) and sheets
// moved to a line's new item number (from, to). A sheet goes only when no line of the sample
// holds its item any more; a line whose item changed takes its sheet along unless another
// line still holds the old item or a sheet of the new item exists (then the old one goes when
// nothing holds it). Items compare without case and blanks.
struct SheetPlan {
    QStringList removed;
    QList<QPair<QString, QString>> moved;
};
SheetPlan planSheets(const QList<LineItem> &lines, const QStringList &deletedItems, const QStringList &sheetItems);

// ---- the sample as a whole -------------------------------------------------------------------

// Deletes the sample `number` with its making sheets, lines and follow-up rows (category
// "样品"), inside the caller's transaction.
bool deleteSampleRows(const Db &db, const QString &number, DbError *err);

} // namespace kv::quotations
