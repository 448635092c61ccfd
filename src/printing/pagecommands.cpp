/*
 * Runs print, mail, Word and PDF for list pages from one table, whose rows give each module code
 * its routes, key column, layout and approval switch. installPageOutputs() registers a callback
 * for each command a row offers; the callback enters runPageOutput(), which tests the export right
 * and picks the route. Routes for a single record build their request through checkedRequest(),
 * which stops at a missing record or approval, and then hand it to a window, preview or file
 * export. The partner list skips that request and prints the page's rows through its own template.
 * Callbacks keep references to the table's rows, so the table must live unchanged once built.
 */
#include "printing/pagecommands.h"

#include "data/engine/dataset.h"
#include "data/session.h"
#include "forms/messages.h"
#include "lists/documentkind.h"
#include "lists/documenteditor.h"
#include "lists/listpage.h"
#include "lists/pagebase.h"
#include "platform/report/reportdata.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportpages.h"
#include "printing/docemail.h"
#include "printing/docprnchoice.h"
#include "printing/emailchoice.h"
#include "printing/pageoutput.h"
#include "printing/printchoice.h"
#include "printing/printhub.h"
#include "printing/printwindow.h"
#include "printing/reportoutput.h"

#include <QDir>
#include <QHash>
#include <QRadioButton>

namespace kv::printing {

namespace {

const QString kTitle = QStringLiteral("打印");
// Same text as kTitle but another role: this one is a command name that is registered and
// compared, while kTitle heads the messages.
const QString kPrint = QStringLiteral("打印");
const QString kMail = QStringLiteral("邮件");
const QString kWord = QStringLiteral("WORD");
const QString kPdf = QStringLiteral("PDF");

// Both ends are included: range(21, 28) gives eight codes. With from above to the list is empty.
QList<int> range(int from, int to)
{
    QList<int> codes;
    for (int c = from; c <= to; ++c)
        codes << c;
    return codes;
}

// Builds the table once for pageOutputs(). Each code stands in one row only; pageOutputFor() takes
// the first match, so a repeated code would hide its second row there.
QList<PageOutput> makeOutputs()
{
    using R = RecordPrint;
    using M = MailRoute;
    using F = FileRoute;
    const QString contracts = QStringLiteral("没有可打印合同资料");
    const QString contractUnapproved = QStringLiteral("该合同未审批过，请先审批");
    const QString quoteUnapproved = QStringLiteral("该报价未审批过，请先审批");
    // A contract kind: its page prints in layout 1 and mails and exports the same layout.
    auto contract = [&](int code, const char *approval, const char *subject) {
        // An empty approval name, as kind 12 passes, turns the approval check off:
        // approvalRefusal() then never reaches the refusal text set here.
        return PageOutput{.codes = {code}, .recordOption = QStringLiteral("打印合同"), .print = R::Hub, .mail = M::Record,
                          .file = F::Record, .keyColumn = QStringLiteral("cntr_id"), .layout = 1, .noRecord = contracts,
                          .approvalSwitch = QString::fromLatin1(approval), .approvalRefusal = contractUnapproved,
                          .mailSubject = QString::fromUtf8(subject)};
    };
    // These codes share a row without a record option, so printChoice() offers them the list
    // option alone.
    QList<int> excelOnly = {14, 83, 99, 300, 301, 304, 305, 600, 601, 999};
    excelOnly << range(21, 28) << range(101, 106) << range(500, 503);
    QList<int> partners = {3};
    partners << range(30, 39);
    return {
        {.codes = {1}, .print = R::OwnWindow}, // TfrmComPrnChoice and the data sheets
        {.codes = {2}, .recordOption = QStringLiteral("打印报价单"), .print = R::Hub, .mail = M::Record, .file = F::Record,
         .keyColumn = QStringLiteral("pricelist_id"), .mainTemplate = true, .noRecord = QStringLiteral("没有可打印的报价单"),
         .approvalSwitch = QStringLiteral("bjsp"), .approvalRefusal = quoteUnapproved, .mailSubject = QStringLiteral("QUOTATION")},
        {.codes = {20}, .recordOption = QStringLiteral("打印询价单"), .print = R::Hub, .mail = M::Record, .file = F::Record,
         .keyColumn = QStringLiteral("pricelist_id"), .mainTemplate = true, .noRecord = QStringLiteral("没有可打印的报价单"),
         .approvalSwitch = QStringLiteral("xjsp"), .approvalRefusal = quoteUnapproved},
        {.codes = partners, .recordOption = QStringLiteral("打印客户资料"), .print = R::Partners, .excelFirst = true,
         .file = F::Partners},
        {.codes = {41}, .printCommand = false, .file = F::Partners},
        contract(4, "sp", "Sales Confirmation"),
        contract(5, "ghsp", "购货合同"),
        contract(6, "jksp", "Contract"),
        contract(7, "xssp", "售货合同"),
        contract(13, "wtsp", "委托加工合同"),
        // The proforma invoices' page (12) prints their layouts; a proforma invoice has no approval.
        contract(12, "", "Pro Invoice"),
        {.codes = {8}, .print = R::Hub, .withoutDialog = true, .mail = M::Record, .file = F::Record,
         .keyColumn = QStringLiteral("cntr_id"), .noRecord = QStringLiteral("没有可打印的协议书"), .mailSubject = QStringLiteral("代理协议书")},
        // Orders: the one approval gate holds for mail too.
        {.codes = {10}, .printCommand = false, .mail = M::Record, .file = F::Record, .keyColumn = QStringLiteral("cntr_id"), .layout = 1,
         .noRecord = contracts, .approvalSwitch = QStringLiteral("sp"), .approvalRefusal = QStringLiteral("该订单未审批过，请先审批"),
         .mailSubject = QStringLiteral("订单")},
        {.codes = {11}, .mail = M::Record, .file = F::Record, .keyColumn = QStringLiteral("cntr_id"), .layout = 1, .noRecord = contracts,
         .mailSubject = QStringLiteral("Pro Invoice")},
        {.codes = excelOnly},
        {.codes = {15}, .recordOption = QStringLiteral("打印成本测算单"), .print = R::Hub, .mail = M::Record, .file = F::Record,
         .keyColumn = QStringLiteral("bianhao"), .noRecord = QStringLiteral("没有可打印的成本测算单"), .mailSubject = QStringLiteral("成本核算单")},
        {.codes = {16}, .recordOption = QStringLiteral("打印出仓单"), .print = R::Hub, .mail = M::Record, .file = F::Record,
         .keyColumn = QStringLiteral("bianhao"), .layout = 1, .noRecord = QStringLiteral("没有可打印的进出仓单"), .mailSubject = QStringLiteral("进仓单")},
        {.codes = {18, 19}, .recordOption = QStringLiteral("打印单证"), .print = R::Chooser, .mail = M::Documents, .file = F::Chooser,
         .keyColumn = QStringLiteral("invoice_id"), .noRecord = QStringLiteral("没有可打印的单证"), .mailSubject = QStringLiteral("Documents")},
        {.codes = {77}, .print = R::OwnWindow}, // TfrmTaxPrnChoice
        {.codes = {80}, .print = R::HubPrint, .withoutDialog = true, .keyColumn = QStringLiteral("ref"), .layout = 1,
         .noRecord = QStringLiteral("没有选定可打印的资料")},
        {.codes = {81}, .recordOption = QStringLiteral("打印用款单"), .print = R::HubPrint, .keyColumn = QStringLiteral("bianhao"),
         .noRecord = QStringLiteral("没有可打印的用款单"), .approvalSwitch = QStringLiteral("fksp"),
         .approvalRefusal = QStringLiteral("该用款单未审批过，请先审批")},
    };
}

// A static inside the function is built on first use, so a hook can be set before this file's own
// globals are ready.
QHash<int, PageRequestHook> &requestHooks()
{
    static QHash<int, PageRequestHook> h;
    return h;
}

// A field the list doesn't have reads as empty instead of failing, because the pages' datasets
// differ. For "zt" this means not approved: with the switch on, such a record is refused.
QString fieldText(const Dataset &row, const QString &field)
{
    return row.fieldIndex(field) >= 0 ? row.str(field) : QString();
}

// The request of the page's row when every check passes: the record, then the approval.
std::optional<lists::PrintRequest> checkedRequest(ListPage *page, const PageOutput &row, lists::PrintOutput output)
{
    // A row can cover several codes, so the module code comes from the session and not from the
    // row.
    const lists::PrintRequest r = pageOutputRequest(page, row, session().ModuleCode, output);
    if (r.key.isEmpty()) {
        showMessage(page, kTitle, row.noRecord);
        return std::nullopt;
    }
    // There is a current row here: without one the request came back with an empty key and the
    // function has already returned.
    const Dataset *rows = pageCurrentRow(page);
    // The setting is read only when the row names a switch.
    const bool switchOn = !row.approvalSwitch.isEmpty() && lists::DocumentEditor::settingOn(row.approvalSwitch);
    if (auto refused = approvalRefusal(row, switchOn, fieldText(*rows, QStringLiteral("zt")))) {
        showMessage(page, kTitle, *refused);
        return std::nullopt;
    }
    return r;
}

void printRecord(ListPage *page, const PageOutput &row)
{
    // The partner list has no single record, so it goes out before the key and approval checks.
    if (row.print == RecordPrint::Partners) {
        outputPartnerList(page, lists::PrintOutput::Preview);
        return;
    }
    auto r = checkedRequest(page, row, lists::PrintOutput::Hub);
    if (!r)
        return;
    QString error;
    switch (row.print) {
    case RecordPrint::Hub: TfrmPrint::instance()->showFor(*r); return;
    case RecordPrint::HubPrint:
        // The request was built for the hub; this route opens the report directly, so the output
        // is changed before the call.
        r->output = lists::PrintOutput::Preview;
        // A false result with an empty error ends quietly; a message appears only when there is a
        // text to show.
        if (!showReport(*r, report::ReportPreview::Mode::Full, page->window(), &error) && !error.isEmpty())
            showMessage(page, kTitle, error);
        return;
    case RecordPrint::Chooser: TfrmPrintChoice::instance()->showFor(*r); return;
    // Partners has returned above, and the other two have no record window to open from here.
    case RecordPrint::None:
    case RecordPrint::Partners:
    case RecordPrint::OwnWindow: return;
    }
}

// The partner's e-mail, read by its bound key.
QString partnerEmail(const QString &custId)
{
    // Without a hub or a partner number the address stays empty; mailRecord() still goes on, with
    // an empty recipient.
    if (!printHub || custId.trimmed().isEmpty())
        return {};
    // Both sides are put in upper case, so the number is found whatever its letter case.
    auto q = printHub->connection().exec(QStringLiteral("select email from customer where upper(cust_id)=upper(:id)"),
                                         {{QStringLiteral("id"), custId.trimmed()}});
    return q && q->next() ? q->value(0).toString().trimmed() : QString();
}

void mailRecord(ListPage *page, const PageOutput &row)
{
    auto r = checkedRequest(page, row, lists::PrintOutput::Mail);
    if (!r)
        return;
    // Set after the checks and over the row's own value: a contract row leaves mainTemplate unset,
    // yet its mail uses the main template.
    r->mainTemplate = true;
    if (row.mail == MailRoute::Documents) {
        TfrmDocEmail dialog(*r, page->window());
        dialog.exec();
        return;
    }
    // Looked up by the request's code, which may be the contract's own kind and not the page's.
    // The kind's subject counts only when the row has none, as for code 20; with neither the
    // subject is empty.
    const lists::DocumentKind *kind = lists::kindFor(r->moduleCode);
    const QString subject = !row.mailSubject.isEmpty() ? row.mailSubject : kind ? kind->print.mailSubject : QString();
    TfrmEmailChoice::mailRequest(page, kTitle, *r, TfrmEmailChoice::Recipients{partnerEmail(r->custId), subject});
}

void fileRecord(ListPage *page, const PageOutput &row, FileFormat format)
{
    const lists::PrintOutput output = format == FileFormat::Word ? lists::PrintOutput::Word : lists::PrintOutput::Pdf;
    // Like printing, the partner list's export needs neither a current record nor an approval.
    if (row.file == FileRoute::Partners) {
        outputPartnerList(page, output);
        return;
    }
    auto r = checkedRequest(page, row, output);
    if (!r)
        return;
    // Files use the main template whatever the row says, the same as mail.
    r->mainTemplate = true;
    if (row.file == FileRoute::Chooser)
        TfrmPrintChoice::instance()->showFor(*r);
    else
        exportRequestToFile(page, kTitle, *r, format);
}

// The fields of the partner list, as the template "clients" names them.
const QStringList &partnerFields()
{
    // The order matters: partnerRows() takes position 0 as the partner number and position 2 as
    // the address.
    static const QStringList f = {QStringLiteral("cust_id"), QStringLiteral("customer"), QStringLiteral("address"),
                                  QStringLiteral("contactor"), QStringLiteral("tel"), QStringLiteral("email")};
    return f;
}

// The page's visible rows, each with its address read from the partner's own row (one bound
// read of the addresses; the page's list says which partners are listed).
std::shared_ptr<report::MemoryDataSource> partnerRows(const Dataset &rows)
{
    // Keys are trimmed and in upper case, and the lookup below must treat the number the same way.
    // If the read fails the map stays empty and the list is still made, without addresses.
    QHash<QString, QString> addresses;
    if (printHub)
        if (auto q = printHub->connection().exec(QStringLiteral("select cust_id, address from customer")))
            while (q->next())
                addresses.insert(q->value(0).toString().trimmed().toUpper(), q->value(1).toString());
    auto source = std::make_shared<report::MemoryDataSource>(partnerFields());
    // Positions are looked up once for all rows; a field the list lacks is -1 and gives an empty
    // value.
    QList<int> columns;
    for (const QString &f : partnerFields())
        columns << rows.fieldIndex(f);
    for (int i = 0; i < rows.recordCount(); ++i) {
        QVariantList values;
        for (int c : columns)
            values << (c >= 0 ? rows.valueAt(i, c) : QVariant());
        // Replaces whatever address the list itself carried; a partner not found in the map gets
        // an empty one.
        values[2] = addresses.value(values[0].toString().trimmed().toUpper());
        source->addRow(values);
    }
    return source;
}

void printChoice(ListPage *page, const PageOutput &row)
{
    // The option's callback holds the row by reference. That works because rows live in the static
    // table and the dialog is run to its end inside this function.
    QList<TfrmDocPrnChoice::Option> options;
    if (!row.recordOption.isEmpty())
        options << TfrmDocPrnChoice::Option{row.recordOption, [page, &row] { printRecord(page, row); }};
    options << pageListOption(page);
    TfrmDocPrnChoice dialog(options, page->window());
    // The button is found by its caption, so this text has to match that of the list option
    // exactly.
    if (row.excelFirst)
        dialog.button(QStringLiteral("导出为EXCEL"))->setChecked(true);
    dialog.exec();
}

} // namespace

// Decides which commands installPageOutputs() registers. Code 10 has its print command switched
// off but offers mail, Word and PDF; codes 1 and 77 print through their own windows, so no print
// command is made for them here. An unknown command is not offered.
bool PageOutput::offers(const QString &command) const
{
    if (command == kPrint)
        return printCommand && print != RecordPrint::OwnWindow;
    if (command == kMail)
        return mail != MailRoute::None;
    if (command == kWord || command == kPdf)
        return file != FileRoute::None;
    return false;
}

const QList<PageOutput> &pageOutputs()
{
    // Built on the first call and kept until the program ends; the registered callbacks point into
    // this list.
    static const QList<PageOutput> rows = makeOutputs();
    return rows;
}

// Null when no row holds the code. Code 35, for example, finds the partners' row through its range
// 30 to 39.
const PageOutput *pageOutputFor(int moduleCode)
{
    for (const PageOutput &row : pageOutputs())
        if (row.codes.contains(moduleCode))
            return &row;
    return nullptr;
}

// Any command other than mail, Word and PDF gets the print wording.
QString rightRefusal(const QString &command)
{
    if (command == kMail)
        return QStringLiteral("您没有发送邮件的权限.");
    if (command == kWord || command == kPdf)
        return QStringLiteral("您没有导出资料的权限.");
    return QStringLiteral("您没有打印资料的权限.");
}

std::optional<QString> approvalRefusal(const PageOutput &row, bool switchOn, const QString &zt)
{
    // Passes when the row has no switch, the switch is off or the record is approved. For kind 4
    // with "sp" on, an empty state is refused, while "已审批" passes even with blanks around it.
    if (row.approvalSwitch.isEmpty() || !switchOn || zt.trimmed() == QStringLiteral("已审批"))
        return std::nullopt;
    return row.approvalRefusal;
}

lists::PrintRequest pageOutputRequest(ListPage *page, const PageOutput &row, int moduleCode, lists::PrintOutput output)
{
    lists::PrintRequest r;
    r.moduleCode = moduleCode;
    r.output = output;
    r.fromList = true;
    r.layout = row.layout;
    r.full = true;
    r.mainTemplate = row.mainTemplate;
    // Taken before the row is looked at, so a request without a record carries the page's rights
    // too.
    r.takeRights(page->rights());
    const Dataset *rows = pageCurrentRow(page);
    // The key stays empty here, which checkedRequest() reads as no record to print.
    if (!rows)
        return r;
    r.key = fieldText(*rows, row.keyColumn).trimmed();
    r.companyId = fieldText(*rows, QStringLiteral("company_id"));
    r.custId = fieldText(*rows, QStringLiteral("cust_id"));
    // The contract's own kind (`cntr_type`) decides its print, not the page that lists it.
    const lists::DocumentKind *pageKind = lists::kindFor(moduleCode);
    const QString type = fieldText(*rows, QStringLiteral("cntr_type")).trimmed();
    // Only a type that differs from the page's category starts the search, and the first printing
    // kind of that category wins. Without a match the page's code stays. Layout and main template
    // remain those of the page's row in either case.
    if (pageKind && !pageKind->category.isEmpty() && !type.isEmpty() && type != pageKind->category)
        for (const lists::DocumentKind *k : lists::kinds())
            if (k->category == type && k->print.prints()) {
                r.moduleCode = k->moduleCode;
                break;
            }
    // Looked up by the page's code, even when the request now bears another kind's. It runs last,
    // on a filled request, and not at all without a key.
    if (const PageRequestHook hook = requestHooks().value(moduleCode); hook && !r.key.isEmpty())
        hook(r, *rows, page->rights());
    return r;
}

void setPageRequestHook(int moduleCode, PageRequestHook hook)
{
    // An empty hook removes the one set for the code; a second hook for the same code replaces the
    // first.
    if (hook)
        requestHooks().insert(moduleCode, std::move(hook));
    else
        requestHooks().remove(moduleCode);
}

void runPageOutput(ListPage *page, const PageOutput &row, const QString &command)
{
    // All four commands hang on the same export right and differ only in the refusal's wording.
    // Testing it first means no dialog opens and no record is read without it.
    if (!page->rights().exportRight) {
        showMessage(page, kTitle, rightRefusal(command));
        return;
    }
    // The withoutDialog flag matters for print alone: codes 8 and 80 go straight to their record,
    // other print commands pass through the choice dialog.
    if (command == kMail)
        mailRecord(page, row);
    else if (command == kWord || command == kPdf)
        fileRecord(page, row, command == kWord ? FileFormat::Word : FileFormat::Pdf);
    else if (row.withoutDialog)
        printRecord(page, row);
    else
        printChoice(page, row);
}

bool outputPartnerList(ListPage *page, lists::PrintOutput output)
{
    // A page of another type gives null here and ends in the same message as a closed or empty
    // list.
    auto *list = qobject_cast<lists::GenericListPage *>(page);
    Dataset *rows = list ? list->dataset() : nullptr;
    if (!rows || !rows->isOpen() || rows->isEmpty()) {
        showMessage(page, kTitle, QStringLiteral("没有可打印的客户资料"));
        return false;
    }
    // Any output but Word and PDF ends in the preview, where the format is not used.
    const bool toFile = output == lists::PrintOutput::Word || output == lists::PrintOutput::Pdf;
    const FileFormat format = output == lists::PrintOutput::Word ? FileFormat::Word : FileFormat::Pdf;
    QString path;
    if (toFile) {
        // The path is asked for before the addresses are read, so cancelling costs no query; it
        // returns false without a message.
        path = askSaveFile(page, format == FileFormat::Word ? QStringLiteral("输出到WORD") : QStringLiteral("输出为PDF格式"),
                           QStringLiteral("clients"), format);
        if (path.isEmpty())
            return false;
    }
    const std::shared_ptr<report::MemoryDataSource> source = partnerRows(*rows);
    const QString file = QDir(lists::reportFolder()).filePath(QStringLiteral("clients.xml"));
    // The template finds its rows under this name. File and preview share the binding and so show
    // the same list.
    const auto bind = [&](report::ReportEngine &engine) { engine.bind(QStringLiteral("frDBCustomer"), source); };
    QString error;
    if (toFile) {
        bool written = false;
        const bool ok = writeWith(file, bind, format, path, &error, &written);
        return finishFileOutput(page, kTitle, format, path, ok, written, error);
    }
    report::PreparedReport pages;
    if (!prepareWith(file, bind, &pages, &error)) {
        if (!error.isEmpty())
            showMessage(page, kTitle, error);
        return false;
    }
    // The prepared pages are moved into the preview and must not be used afterwards.
    report::ReportPreview::showPreview(std::move(pages), report::ReportPreview::Mode::Full, QStringLiteral("客户资料"), page->window());
    return true;
}

void installPageOutputs()
{
    for (const PageOutput &row : pageOutputs())
        for (const QString &command : {kPrint, kMail, kWord, kPdf}) {
            if (!row.offers(command))
                continue;
            // The row is held by reference, as it lives in the static table. The command is
            // copied, because the list it comes from is gone when the loop ends.
            for (int code : row.codes)
                registerPageCommand(command, code, [&row, command](ListPage *page) { runPageOutput(page, row, command); });
        }
}

} // namespace kv::printing
