#pragma once
// The output commands of the list pages ("打印", "邮件", "WORD", "PDF") from one table: a row
// per group of module codes says what "打印" offers in TfrmDocPrnChoice (the record option,
// "导出为EXCEL" selected first or alone), where the record goes (the print hub, the hub's
// full preview at once, the shipping-document template chooser, the partner list), what mail,
// Word and PDF do, the key column, the layout, the message of a page without a record, the
// kind's approval switch and refusal, and the mail subject. One installer registers the
// commands of every row; no handler looks at a module code.
//
// Every output is one PrintRequest built from the page's current row (key, company, partner,
// layout, full print) and the page's own rights snapshot. The checks, in order: the export
// right ("您没有打印资料的权限.", "您没有发送邮件的权限.", "您没有导出资料的权限."), the
// record ("没有可打印合同资料" …), then the kind's approval, the same for every command.
// A command a row does not offer is not registered, and the page shows it disabled with a
// hint (ListPage::commandRefusal).
//
// Mail: the partner's address read by its bound key, the subject of the row, TfrmEmailChoice
// (or TfrmDocEmail for shipping documents); Word and PDF: the save dialog first, the extension
// forced, the report prepared with progress and cancel, the file opened when written.
#include "lists/printentry.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace kv {
class Dataset;
class ListPage;
}

namespace kv::printing {

// What the record option of "打印" does.
enum class RecordPrint {
    None,      // the page offers "导出为EXCEL" only
    Hub,       // TfrmPrint shown on the record
    HubPrint,  // the hub's "打印" at once: the full preview (fax letters, payment applications)
    Chooser,   // the shipping-document template chooser
    Partners,  // the page's own partner list through the template "clients"
    OwnWindow, // the page's subsystem registers a window of its own (commodities, tax refunds)
};
// What "邮件" does.
enum class MailRoute { None, Record, Documents };
// What "WORD" and "PDF" do.
enum class FileRoute { None, Record, Chooser, Partners };

struct PageOutput {
    QList<int> codes;
    QString recordOption;        // the record option's caption; empty: none
    RecordPrint print = RecordPrint::None;
    bool withoutDialog = false;  // "打印" goes to the record at once (agreements, faxes)
    bool excelFirst = false;     // "导出为EXCEL" selected when the dialog opens
    bool printCommand = true;    // the page offers "打印" (with the record option or Excel only)
    MailRoute mail = MailRoute::None;
    FileRoute file = FileRoute::None;
    QString keyColumn;           // the record's number in the page's row
    int layout = 0;              // the hub's layout of the request
    bool mainTemplate = false;   // the kind's main template whatever the record's category
    QString noRecord;            // the page has no record to print
    QString approvalSwitch;      // the kind's switch in `yuqi`; empty: no approval
    QString approvalRefusal;     // "该合同未审批过，请先审批"
    QString mailSubject;         // empty: the kind's own (or none)
    // Whether the row registers a command of the page tool bar.
    bool offers(const QString &command) const;
};

// Every row; each module code appears in one row.
const QList<PageOutput> &pageOutputs();
// The row of a module code, or nullptr.
const PageOutput *pageOutputFor(int moduleCode);

// The refusal of a command without the export right.
QString rightRefusal(const QString &command);
// The approval gate of a row, the same for every command: the refusal when the switch is on
// and the record's `zt` is not "已审批".
std::optional<QString> approvalRefusal(const PageOutput &row, bool switchOn, const QString &zt);
// The request of the page's current row for a row of the table (an empty key without a row).
lists::PrintRequest pageOutputRequest(ListPage *page, const PageOutput &row, int moduleCode, lists::PrintOutput output);

// A kind whose page request needs more than the row gives (the cost sheet's layout follows
// its export mode; a shipping document says whether the person may change it) adjusts it.
using PageRequestHook = std::function<void(lists::PrintRequest &request, const Dataset &row, const ItemRights &rights)>;
void setPageRequestHook(int moduleCode, PageRequestHook hook);

// Runs one output command of a page through its row (the installed handlers call it).
void runPageOutput(ListPage *page, const PageOutput &row, const QString &command);
// Registers the commands of every row with the page tool bar.
void installPageOutputs();

// The partner list of a page (its own visible rows, with their addresses read by key) as the
// report "clients": preview, Word or PDF. False when nothing was output.
bool outputPartnerList(ListPage *page, lists::PrintOutput output);

} // namespace kv::printing
