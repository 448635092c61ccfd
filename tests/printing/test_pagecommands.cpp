// The output commands of the list pages from one table: which module code offers which
// command and where it goes, the approval gate of every kind, the export right, the
// "导出为EXCEL" levels; driven through pages: a contract's PDF, prices left out of the
// report data without the purchase flag, the partner list of the page's own rows, the
// shipping document's mail of several templates (TfrmDocEmail) handed to a stand-in
// xdg-email, and the recipient list of two mails in a row.
#include "app/install.h"
#include "data/engine/dataset.h"
#include "data/levels.h"
#include "data/session.h"
#include "lists/listpage.h"
#include "lists/pagebase.h"
#include "platform/mail/mailhandoff.h"
#include "printing/docemail.h"
#include "printing/docprnchoice.h"
#include "printing/emailchoice.h"
#include "printing/pagecommands.h"
#include "printing/pageoutput.h"
#include "printing/printhub.h"
#include "printing/printwindow.h"
#include "printing/reportoutput.h"
#include "shell/shellfixture.h"
#include "support/messageboxes.h"
#include "support/mailstandin.h"
#include "support/modaldialog.h"
#include "support/printfixture.h"
#include "support/reportfolder.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

using namespace kv;
using namespace kv::printing;

namespace {

using kvtest::insert;

QVariantMap customer(const char *id, const char *name, const char *salesman, const char *email)
{
    return {{QStringLiteral("cust_id"), QString::fromUtf8(id)},       {QStringLiteral("customer"), QString::fromUtf8(name)},
            {QStringLiteral("fenlei"), QStringLiteral("客户")},        {QStringLiteral("catrgory"), QStringLiteral("国外客户")},
            {QStringLiteral("salesman"), QString::fromUtf8(salesman)}, {QStringLiteral("depart"), QStringLiteral("业务一部")},
            {QStringLiteral("email"), QString::fromUtf8(email)},       {QStringLiteral("address"), QStringLiteral("No.%1 Harbour Road").arg(QString::fromUtf8(id))}};
}

// Two customers of 张三 and one of 李四; an export contract whose number holds a quote, with a
// purchase price on its line; a shipping document of C1 with three lines.
bool fill(const Db &db)
{
    if (!shelltest::seedPersons(db)
        || !shelltest::addPermits(db, QStringLiteral("002"), {{"出口合同", 13, 12, true, "全部"}, {"已托运单证", 19, 18, true, "全部"}}))
        return false;
    if (!insert(db, QStringLiteral("customer"), customer("C1", "Buyer Ltd", "张三", "buyer@example.com"))
        || !insert(db, QStringLiteral("customer"), customer("C2", "Second Buyer", "张三", "second@example.com"))
        || !insert(db, QStringLiteral("customer"), customer("C3", "Foreign Other", "李四", "other@example.com")))
        return false;
    for (const char *no : {"HT'01", "HT2"}) {
        const bool first = QByteArray(no) == "HT'01";
        if (!insert(db, QStringLiteral("contract"),
                    {{QStringLiteral("cntr_id"), QString::fromUtf8(no)}, {QStringLiteral("cntr_type"), QStringLiteral("出口合同")},
                     {QStringLiteral("cust_id"), first ? QStringLiteral("C1") : QStringLiteral("C2")}, {QStringLiteral("company_id"), QStringLiteral("01")},
                     {QStringLiteral("salesman"), QStringLiteral("张三")}, {QStringLiteral("depart"), QStringLiteral("业务一部")},
                     {QStringLiteral("zt"), QStringLiteral("已审批")}, {QStringLiteral("curency"), QStringLiteral("USD")},
                     {QStringLiteral("prcsize"), 2}, {QStringLiteral("paixv"), QStringLiteral("序号")}, {QStringLiteral("metric"), QStringLiteral("公制")},
                     {QStringLiteral("sdate"), QDateTime(QDate(2026, 3, 1), QTime(0, 0))}})
            || !insert(db, QStringLiteral("cdetails"),
                       {{QStringLiteral("cntr_id"), QString::fromUtf8(no)}, {QStringLiteral("item"), 1.0}, {QStringLiteral("gsitem"), QStringLiteral("G1")},
                        {QStringLiteral("description"), QStringLiteral("TEDDY BEAR")}, {QStringLiteral("quantity"), 100.0},
                        {QStringLiteral("unitprice"), 2.5}, {QStringLiteral("gcprice"), 1.75}, {QStringLiteral("amount"), 250.0},
                        {QStringLiteral("xvhao"), 0}}))
            return false;
    }
    if (!insert(db, QStringLiteral("document"),
                {{QStringLiteral("invoice_id"), QStringLiteral("WD-1")}, {QStringLiteral("cust_id"), QStringLiteral("C1")},
                 {QStringLiteral("company_id"), QStringLiteral("01")}, {QStringLiteral("salesman"), QStringLiteral("张三")},
                 {QStringLiteral("depart"), QStringLiteral("业务一部")}, {QStringLiteral("zt"), QStringLiteral("未审核")},
                 {QStringLiteral("curency"), QStringLiteral("USD")}, {QStringLiteral("metric"), QStringLiteral("公制")},
                 {QStringLiteral("paixv"), QStringLiteral("序号")}, {QStringLiteral("hzfs"), QStringLiteral("HS编码")},
                 {QStringLiteral("fphz"), QStringLiteral("不汇总")}, {QStringLiteral("zxdhz"), QStringLiteral("不汇总")},
                 {QStringLiteral("prcsize"), 2}, {QStringLiteral("totalamt"), 0}}))
        return false;
    for (int i = 1; i <= 3; ++i)
        if (!insert(db, QStringLiteral("details"),
                    {{QStringLiteral("invoice_id"), QStringLiteral("WD-1")}, {QStringLiteral("item"), double(i)},
                     {QStringLiteral("gsitem"), QStringLiteral("G%1").arg(i)}, {QStringLiteral("description"), QStringLiteral("TEDDY BEAR %1").arg(i)},
                     {QStringLiteral("quantity"), 100.0}, {QStringLiteral("amount"), 250.0}, {QStringLiteral("unit"), QStringLiteral("PCS")},
                     {QStringLiteral("packnum"), 10.0}}))
            return false;
    return true;
}

// The rows of a page, loaded with the rights of its item (scope "本人" keeps 张三's own rows).
std::unique_ptr<lists::GenericListPage> loadPage(const QString &caption, bool exportRight = true, int scope = ScopeAll)
{
    auto page = std::make_unique<lists::GenericListPage>(caption);
    PageContext ctx;
    ctx.caption = caption;
    ctx.rights = kvtest::itemRights(caption, true, QStringLiteral("全部"));
    ctx.rights.exportRight = exportRight;
    ctx.rights.viewScope = scope;
    page->load(ctx);
    return page;
}

QString text(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

} // namespace

#define PAGE_ENV(var) KV_PRINT_ENV(var, fill)
// The same for a data row whose tag is more than the database's name.
#define PAGE_ENV_OF(var, kind)                  \
    KV_WINDOW_ENV_OF(var, kind, fill);          \
    kv::PrintHub hub_(var->db);                 \
    kv::printHub = &hub_

class TestPageCommands : public QObject, kvtest::PrintFixture {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(startPrintTests()); }
    void init() { startPrintTest(); }
    void cleanup()
    {
        TfrmEmailChoice::setAddressHook({});
        endPrintTest();
    }

    // Every module code of the pages that print, mail or export, once: what "打印" opens (the
    // record option of TfrmDocPrnChoice, "导出为EXCEL" alone, the record at once, or the
    // page's own window), what "邮件", "WORD" and "PDF" do, and the message of a page without
    // a record. "-": the command is not offered (disabled with a hint).
    void pageTable_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("print");   // "choice:<record option>", "excel", "direct", "own", "-"
        QTest::addColumn<QString>("mail");    // "record:<subject>", "documents", "-"
        QTest::addColumn<QString>("file");    // "record", "chooser", "partners", "-"
        QTest::addColumn<QString>("noRecord");
        auto row = [](int code, const char *print, const char *mail, const char *file, const char *noRecord = "") {
            QTest::addRow("%d", code) << code << QString::fromUtf8(print) << QString::fromUtf8(mail) << QString::fromUtf8(file)
                                      << QString::fromUtf8(noRecord);
        };
        row(1, "own", "-", "-");
        row(2, "choice:打印报价单", "record:QUOTATION", "record", "没有可打印的报价单");
        row(20, "choice:打印询价单", "record:", "record", "没有可打印的报价单");
        for (int code : {3, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39})
            row(code, "partners:打印客户资料", "-", "partners");
        row(41, "-", "-", "partners");
        row(4, "choice:打印合同", "record:Sales Confirmation", "record", "没有可打印合同资料");
        row(5, "choice:打印合同", "record:购货合同", "record", "没有可打印合同资料");
        row(6, "choice:打印合同", "record:Contract", "record", "没有可打印合同资料");
        row(7, "choice:打印合同", "record:售货合同", "record", "没有可打印合同资料");
        row(13, "choice:打印合同", "record:委托加工合同", "record", "没有可打印合同资料");
        row(12, "choice:打印合同", "record:Pro Invoice", "record", "没有可打印合同资料"); // the proforma invoices' page
        row(8, "direct", "record:代理协议书", "record", "没有可打印的协议书");
        row(10, "-", "record:订单", "record", "没有可打印合同资料");
        row(11, "excel", "record:Pro Invoice", "record", "没有可打印合同资料");
        row(15, "choice:打印成本测算单", "record:成本核算单", "record", "没有可打印的成本测算单");
        row(16, "choice:打印出仓单", "record:进仓单", "record", "没有可打印的进出仓单");
        row(18, "choice:打印单证", "documents", "chooser", "没有可打印的单证");
        row(19, "choice:打印单证", "documents", "chooser", "没有可打印的单证");
        row(77, "own", "-", "-");
        row(80, "direct", "-", "-", "没有选定可打印的资料");
        row(81, "choice:打印用款单", "-", "-", "没有可打印的用款单");
        for (int code : {14, 21, 22, 23, 24, 25, 26, 27, 28, 83, 99, 101, 102, 103, 104, 105, 106, 300, 301, 304, 305, 500, 501, 502,
                         503, 600, 601, 999})
            row(code, "excel", "-", "-");
    }
    void pageTable()
    {
        QFETCH(int, code);
        QFETCH(QString, print);
        QFETCH(QString, mail);
        QFETCH(QString, file);
        QFETCH(QString, noRecord);
        const PageOutput *row = pageOutputFor(code);
        QVERIFY(row);
        QString seenPrint = QStringLiteral("-");
        if (row->print == RecordPrint::OwnWindow)
            seenPrint = QStringLiteral("own");
        else if (row->offers(QStringLiteral("打印")))
            seenPrint = row->withoutDialog                    ? QStringLiteral("direct")
                        : row->print == RecordPrint::Partners ? QStringLiteral("partners:") + row->recordOption
                        : row->recordOption.isEmpty()         ? QStringLiteral("excel")
                                                              : QStringLiteral("choice:") + row->recordOption;
        QCOMPARE(seenPrint, print);
        if (print == QStringLiteral("own"))
            return; // the page's subsystem registers its own commands
        QCOMPARE(row->excelFirst, row->print == RecordPrint::Partners);
        QString seenMail = QStringLiteral("-");
        if (row->mail == MailRoute::Documents)
            seenMail = QStringLiteral("documents");
        else if (row->mail == MailRoute::Record)
            seenMail = QStringLiteral("record:") + row->mailSubject;
        QCOMPARE(seenMail, mail);
        const QString seenFile = row->file == FileRoute::Record     ? QStringLiteral("record")
                                 : row->file == FileRoute::Chooser  ? QStringLiteral("chooser")
                                 : row->file == FileRoute::Partners ? QStringLiteral("partners")
                                                                    : QStringLiteral("-");
        QCOMPARE(seenFile, file);
        QCOMPARE(row->noRecord, noRecord);
        // The page tool bar: an offered command is registered (the commodity and tax pages
        // register their own windows); any other is disabled with a hint.
        for (const QString &command : {QStringLiteral("打印"), QStringLiteral("邮件"), QStringLiteral("WORD"), QStringLiteral("PDF")}) {
            const bool offered = command == QStringLiteral("打印") ? print != QStringLiteral("-")
                                 : command == QStringLiteral("邮件") ? mail != QStringLiteral("-")
                                                                     : file != QStringLiteral("-");
            QCOMPARE(hasPageCommand(command, code), offered);
            session().ModuleCode = code;
            PlaceholderPage page;
            QCOMPARE(page.commandRefusal(command).isEmpty(), offered);
        }
    }

    // Each code is in one row only.
    void codesOnce()
    {
        QList<int> seen;
        for (const PageOutput &row : pageOutputs())
            for (int code : row.codes) {
                QVERIFY2(!seen.contains(code), qPrintable(QString::number(code)));
                seen << code;
            }
    }

    // One approval gate per kind, the same for print, mail, Word and PDF.
    void gate_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("switchName");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<QString>("zt");
        QTest::addColumn<QString>("refusal"); // empty: the output goes on
        const QString A = QStringLiteral("已审批"), N = QStringLiteral("未审批");
        const QString contract = QStringLiteral("该合同未审批过，请先审批");
        QTest::newRow("quotation, on, unapproved") << 2 << "bjsp" << true << N << "该报价未审批过，请先审批";
        QTest::newRow("quotation, on, approved") << 2 << "bjsp" << true << A << "";
        QTest::newRow("quotation, off, unapproved") << 2 << "bjsp" << false << N << "";
        QTest::newRow("inquiry, on, unapproved") << 20 << "xjsp" << true << N << "该报价未审批过，请先审批";
        QTest::newRow("export contract") << 4 << "sp" << true << N << contract;
        QTest::newRow("purchase contract") << 5 << "ghsp" << true << N << contract;
        QTest::newRow("import contract") << 6 << "jksp" << true << N << contract;
        QTest::newRow("sales contract") << 7 << "xssp" << true << N << contract;
        QTest::newRow("processing contract") << 13 << "wtsp" << true << N << contract;
        QTest::newRow("processing contract, approved") << 13 << "wtsp" << true << A << "";
        QTest::newRow("order, mail too") << 10 << "sp" << true << N << "该订单未审批过，请先审批";
        QTest::newRow("payment application") << 81 << "fksp" << true << N << "该用款单未审批过，请先审批";
        QTest::newRow("payment application, off") << 81 << "fksp" << false << N << "";
        QTest::newRow("proforma invoice: no approval") << 11 << "" << true << N << "";
        QTest::newRow("warehouse slip: no approval") << 16 << "" << true << N << "";
    }
    void gate()
    {
        QFETCH(int, code);
        QFETCH(QString, switchName);
        QFETCH(bool, switchOn);
        QFETCH(QString, zt);
        QFETCH(QString, refusal);
        const PageOutput *row = pageOutputFor(code);
        QVERIFY(row);
        QCOMPARE(row->approvalSwitch, switchName);
        // The payment application answers its own switch only: another kind's switch is not read.
        QCOMPARE(approvalRefusal(*row, switchOn, zt).value_or(QString()), refusal);
        QCOMPARE(row->offers(QStringLiteral("邮件")), code != 81);
    }

    // Without the export right every command says so on the page and outputs nothing.
    void noExportRight_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message");
        QTest::newRow("print") << "sqlite" << "打印" << "您没有打印资料的权限.";
        QTest::newRow("mail") << "sqlite" << "邮件" << "您没有发送邮件的权限.";
        QTest::newRow("word") << "sqlite" << "WORD" << "您没有导出资料的权限.";
        QTest::newRow("pdf") << "sqlite" << "PDF" << "您没有导出资料的权限.";
    }
    void noExportRight()
    {
        QFETCH(QString, command);
        QFETCH(QString, message);
        QFETCH(QString, kind);
        PAGE_ENV_OF(env, kind);
        kvtest::MessageBoxes boxes;
        kvtest::MailStandIn mailer;
        auto page = loadPage(QStringLiteral("出口合同"), false);
        QVERIFY(page->dataset()->recordCount() > 0);
        page->runCommand(command);
        QCOMPARE(boxes.shown, QStringList{message});
        QVERIFY(opened_.isEmpty());
        QVERIFY(mailer.calls().isEmpty());
        QVERIFY(!TfrmPrint::instance()->isVisible());
    }

    // "导出为EXCEL" is for the administrator and the general manager; a position without a
    // level of its own gets the lowest, and is refused.
    void excelLevels_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("administrator") << "sqlite" << 0 << true;
        QTest::newRow("general manager") << "sqlite" << 1 << true;
        QTest::newRow("department manager") << "sqlite" << 2 << false;
        QTest::newRow("salesman") << "sqlite" << 3 << false;
        QTest::newRow("unknown position") << "sqlite" << personLevel(QStringLiteral("仓库保管")) << false;
    }
    void excelLevels()
    {
        QFETCH(int, level);
        QFETCH(bool, allowed);
        QFETCH(QString, kind);
        PAGE_ENV_OF(env, kind);
        kvtest::MessageBoxes boxes;
        session().CurrentUserLevel = level;
        auto page = loadPage(QStringLiteral("出口合同"));
        const QString target = out_.filePath(QStringLiteral("list-%1.xlsx").arg(level));
        printing::setSaveFileHook([&](const QString &, const QString &) { return target; });
        const bool exported = exportPageList(page.get());
        session().CurrentUserLevel = 3;
        QCOMPARE(exported, allowed);
        QCOMPARE(QFileInfo::exists(target), allowed);
        QCOMPARE(opened_, allowed ? QStringList{target} : QStringList{});
        QCOMPARE(boxes.shown.contains(QStringLiteral("您没有导出列表的权限.")), !allowed);
    }

    // "PDF" on the export-contract page: the save dialog first, the extension forced, the
    // contract whose number holds a quote read by its bound key, the file opened.
    void contractPdf_data() { kvtest::addDbKinds(); }
    void contractPdf()
    {
        PAGE_ENV(env);
        kvtest::MessageBoxes boxes;
        auto page = loadPage(QStringLiteral("出口合同"));
        QVERIFY(page->dataset()->locate(QStringLiteral("cntr_id"), QStringLiteral("HT'01")));
        const QString target = out_.filePath(QStringLiteral("contract-%1").arg(QTest::currentDataTag()));
        QString suggested;
        printing::setSaveFileHook([&](const QString &, const QString &s) {
            suggested = s;
            return target;
        });
        page->runCommand(QStringLiteral("PDF"));
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(suggested, QStringLiteral("HT'01"));
        QCOMPARE(opened_, QStringList{target + QStringLiteral(".pdf")});
        QVERIFY(QFileInfo(target + QStringLiteral(".pdf")).size() > 1000);
        QVERIFY(text(target + QStringLiteral(".pdf")).startsWith(QStringLiteral("%PDF")));
    }

    // Without "显示采购信息" the purchase price is not in the report's rows, whatever the
    // template shows; with it the price is there.
    void purchasePriceLeftOut_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("caigou");
        for (const char *kind : {"sqlite", "postgres"})
            for (bool on : {false, true})
                QTest::addRow("%s, caigou %s", kind, on ? "on" : "off") << QString::fromLatin1(kind) << on;
    }
    void purchasePriceLeftOut()
    {
        QFETCH(QString, kind);
        QFETCH(bool, caigou);
        PAGE_ENV_OF(env, kind);
        kvtest::grant(Right::caigou, caigou);
        auto page = loadPage(QStringLiteral("出口合同"));
        QVERIFY(page->dataset()->locate(QStringLiteral("cntr_id"), QStringLiteral("HT'01")));
        const lists::PrintRequest r = pageOutputRequest(page.get(), *pageOutputFor(4), 4, lists::PrintOutput::Mail);
        QCOMPARE(r.key, QStringLiteral("HT'01"));
        QCOMPARE(r.layout, 1);
        QString error;
        lists::TemplateChoice choice;
        QVERIFY2(printHub->fillReport(r, &choice, &error), qPrintable(error));
        Dataset *lines = printHub->adoReportCdetails;
        QCOMPARE(lines->recordCount(), 1);
        const int gc = lines->fieldIndex(QStringLiteral("gcprice"));
        const double seen = gc < 0 ? 0 : lines->valueAt(0, gc).toDouble();
        QCOMPARE(seen, caigou ? 1.75 : 0.0);
    }

    // "WORD" on a partner page writes the page's own rows (张三's customers under scope
    // "本人"), with their addresses, never another salesman's.
    void partnerWord_data() { kvtest::addDbKinds(); }
    void partnerWord()
    {
        PAGE_ENV(env);
        kvtest::MessageBoxes boxes;
        auto page = loadPage(QStringLiteral("客户信息"), true, ScopeOwn);
        QCOMPARE(page->dataset()->recordCount(), 2);
        const QString target = out_.filePath(QStringLiteral("clients-%1").arg(QTest::currentDataTag()));
        printing::setSaveFileHook([&](const QString &, const QString &) { return target; });
        page->runCommand(QStringLiteral("WORD"));
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(opened_, QStringList{target + QStringLiteral(".rtf")});
        const QString rtf = text(target + QStringLiteral(".rtf"));
        QVERIFY(rtf.contains(QStringLiteral("Buyer Ltd")));
        QVERIFY(rtf.contains(QStringLiteral("Second Buyer")));
        QVERIFY(rtf.contains(QStringLiteral("No.C2 Harbour Road")));
        QVERIFY(!rtf.contains(QStringLiteral("Foreign Other")));
    }

    // "邮件" on the shipping-document page: TfrmDocEmail with the enabled templates; three
    // ticked go in one hand-off named by their "附件名"; nothing ticked, a failing template
    // or an empty address answered empty send nothing.
    void documentMail_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("ticked");        // the first n templates
        QTest::addColumn<bool>("oneFails");     // the second ticked template's file is missing
        QTest::addColumn<bool>("noAddress");    // the customer has none and the answer is empty
        QTest::addColumn<QString>("message");   // contained in what is shown; empty: none
        for (const char *kind : {"sqlite", "postgres"}) {
            QTest::addRow("%s: three templates", kind) << QString::fromLatin1(kind) << 3 << false << false << "";
            QTest::addRow("%s: nothing ticked", kind) << QString::fromLatin1(kind) << 0 << false << false << "请选择要发送的单证";
            QTest::addRow("%s: one fails", kind) << QString::fromLatin1(kind) << 3 << true << false << "不能生成附件";
            QTest::addRow("%s: empty address", kind) << QString::fromLatin1(kind) << 2 << false << true << "收件人EMAIL地址不正确.";
        }
    }
    void documentMail()
    {
        QFETCH(QString, kind);
        QFETCH(int, ticked);
        QFETCH(bool, oneFails);
        QFETCH(bool, noAddress);
        QFETCH(QString, message);
        PAGE_ENV_OF(env, kind);
        // The shared fixture: the address is put back for the next rows.
        QVERIFY(shelltest::exec(env->db, QStringLiteral("update customer set email=:e where cust_id='C1'"),
                                {{QStringLiteral("e"), noAddress ? QVariant() : QVariant(QStringLiteral("buyer@example.com"))}}));
        kvtest::MessageBoxes boxes;
        kvtest::MailStandIn mailer;
        TfrmEmailChoice::setAddressHook([]() -> std::optional<QString> { return QString(); });
        auto restore = qScopeGuard([&env] {
            // The next tests find the customer's address and no answer prepared.
            TfrmEmailChoice::setAddressHook({});
            shelltest::exec(env->db, QStringLiteral("update customer set email=:e where cust_id='C1'"), {{QStringLiteral("e"), QStringLiteral("buyer@example.com")}});
        });
        auto page = loadPage(QStringLiteral("已托运单证"));
        QVERIFY(page->dataset()->locate(QStringLiteral("invoice_id"), QStringLiteral("WD-1")));
        QStringList names, attachments;
        kvtest::whenModal<TfrmDocEmail>([&](TfrmDocEmail *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("请选择要发送的单证"));
            QVERIFY(dialog->button(FileFormat::Pdf)->isChecked());
            QTableWidget *grid = dialog->templateGrid;
            QVERIFY(grid->rowCount() >= 3);
            dialog->show();
            kvtest::shoot(dialog, QStringLiteral("docemail"));
            for (int r = 0; r < ticked; ++r) {
                // A click on the box of "选定", then a new "附件名" typed into its cell.
                const QRect box = grid->visualItemRect(grid->item(r, 1));
                grid->item(r, 1)->setCheckState(Qt::Checked);
                QVERIFY(box.isValid());
                grid->item(r, 2)->setText(QStringLiteral("att%1").arg(r + 1));
                names << grid->item(r, 0)->text();
                attachments << QStringLiteral("att%1.pdf").arg(r + 1);
            }
            if (oneFails)
                grid->item(1, 0)->setData(Qt::UserRole, QStringLiteral("no-such-template.xml"));
            QTest::mouseClick(dialog->sendButton, Qt::LeftButton);
            if (dialog->isVisible())
                QTest::mouseClick(dialog->exitButton, Qt::LeftButton);
        });
        page->runCommand(QStringLiteral("邮件"));
        const QString shown = boxes.shown.join(QLatin1Char('|'));
        if (message.isEmpty())
            QVERIFY2(shown.isEmpty(), qPrintable(shown));
        else
            QVERIFY2(shown.contains(message), qPrintable(shown));
        if (oneFails)
            QVERIFY2(shown.contains(names.value(1)), qPrintable(shown));
        const QList<QStringList> calls = mailer.calls();
        if (!message.isEmpty()) {
            QVERIFY(calls.isEmpty());
            return;
        }
        QCOMPARE(calls.size(), 1);
        const QStringList args = calls.first();
        QCOMPARE(args.mid(0, 2), (QStringList{QStringLiteral("--subject"), QStringLiteral("Documents")}));
        QStringList files;
        for (int i = 2; i + 1 < args.size(); i += 2)
            if (args[i] == QStringLiteral("--attach"))
                files << args[i + 1];
        QCOMPARE(files.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(QFileInfo(files[i]).fileName(), attachments[i]);
            QVERIFY(QFileInfo(files[i]).size() > 500);
            QCOMPARE(QFileInfo(files[i]).absolutePath(), QFileInfo(files[0]).absolutePath());
        }
        QCOMPARE(args.last(), QStringLiteral("buyer@example.com"));
        QDir(QFileInfo(files[0]).absolutePath()).removeRecursively();
    }

    // Two mails in a row from the contract page: each goes to its own contract's customer
    // only (the address read by key; the recipients start empty every time).
    void twoMails_data() { kvtest::addDbKinds(); }
    void twoMails()
    {
        PAGE_ENV(env);
        kvtest::MessageBoxes boxes;
        kvtest::MailStandIn mailer;
        auto page = loadPage(QStringLiteral("出口合同"));
        int n = 0;
        printing::setSaveFileHook([&](const QString &, const QString &) { return out_.filePath(QStringLiteral("mail-%1-%2").arg(QTest::currentDataTag()).arg(++n)); });
        for (const char *no : {"HT'01", "HT2"}) {
            QVERIFY(page->dataset()->locate(QStringLiteral("cntr_id"), QString::fromUtf8(no)));
            kvtest::whenModal<TfrmEmailChoice>([](TfrmEmailChoice *dialog) {
                QVERIFY(dialog->button(FileFormat::Pdf)->isChecked());
                QTest::mouseClick(dialog->okButton, Qt::LeftButton);
            });
            page->runCommand(QStringLiteral("邮件"));
        }
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        const QList<QStringList> calls = mailer.calls();
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[0].mid(0, 2), (QStringList{QStringLiteral("--subject"), QStringLiteral("Sales Confirmation")}));
        QCOMPARE(calls[0].last(), QStringLiteral("buyer@example.com"));
        QCOMPARE(calls[1].last(), QStringLiteral("second@example.com"));
        QVERIFY(!calls[1].contains(QStringLiteral("buyer@example.com")));
    }
};

QTEST_MAIN(TestPageCommands)
#include "test_pagecommands.moc"
