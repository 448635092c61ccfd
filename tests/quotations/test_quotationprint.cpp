// The quotation's output through the print hub: the refusals of print, preview, template
// design, Word, PDF and e-mail; print closing the editor into the hub and the hub's exit
// opening it again on the same record; PDF written and opened; the e-mail choice handing the
// file to a stand-in xdg-email (subject, address, attachment) and its refusals.
#include "app/install.h"
#include "data/session.h"
#include "data/logincontext.h"
#include "forms/messages.h"
#include "lists/recordcommands.h"
#include "platform/mail/mailhandoff.h"
#include "printing/emailchoice.h"
#include "printing/printhub.h"
#include "printing/printwindow.h"
#include "printing/reportoutput.h"
#include "platform/report/templateeditor.h"
#include "quotations/quotation/quotationedit.h"
#include "quotations/quotation/quotationprint.h"
#include "lists/listpage.h"
#include "printing/docprnchoice.h"
#include "printing/pageoutput.h"
#include "data/documentdata.h"
#include "data/engine/dataset.h"
#include "shell/shellfixture.h"
#include "support/messageboxes.h"
#include "support/mailstandin.h"
#include "support/printfixture.h"
#include "support/reportfolder.h"
#include "support/testdb.h"
#include "support/quotationwindow.h"
#include "support/windowenv.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace kv;
using namespace kv::quotations;

namespace {

// Seeds what the window tests run on: the persons, the rights of user 002, customer C1, quotation
// BJ1 and its single line. It stops at the first insert that fails and returns false, so no test
// starts on half the data.
bool fill(const Db &db)
{
    using kvtest::insert;
    if (!shelltest::seedPersons(db) || !shelltest::addPermits(db, QStringLiteral("002"), {{"报价单", 8, 2, true, "全部"}}))
        return false;
    if (!insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("customer"), QStringLiteral("Buyer Ltd")},
                                                     {QStringLiteral("fenlei"), QStringLiteral("客户")}, {QStringLiteral("catrgory"), QStringLiteral("国外客户")},
                                                     {QStringLiteral("salesman"), QStringLiteral("张三")}, {QStringLiteral("email"), QStringLiteral(" buyer@example.com ")}}))
        return false;
    // The quotation's head, tied to C1 by cust_id and to the line below by pricelist_id. It starts
    // as 未审批 (not approved); pageCommands overwrites zt for each of its rows.
    if (!insert(db, QStringLiteral("price"), {{QStringLiteral("pricelist_id"), QStringLiteral("BJ1")}, {QStringLiteral("cust_id"), QStringLiteral("C1")},
                                              {QStringLiteral("company_id"), QStringLiteral("01")}, {QStringLiteral("salesman"), QStringLiteral("张三")},
                                              {QStringLiteral("depart"), QStringLiteral("业务一部")}, {QStringLiteral("category"), QStringLiteral("报价")},
                                              {QStringLiteral("zt"), QStringLiteral("未审批")}, {QStringLiteral("prcsize"), 2},
                                              {QStringLiteral("paixv"), QStringLiteral("序号")}, {QStringLiteral("metric"), QStringLiteral("公制")},
                                              {QStringLiteral("curency"), QStringLiteral("USD")}, {QStringLiteral("usdrate1"), 1.0}}))
        return false;
    // The description mixes Latin and Chinese on purpose for the checks: printAndReopen looks for
    // exactly this text on the first page of the preview, so a change here must be made there too.
    return insert(db, QStringLiteral("pricelst"), {{QStringLiteral("pricelist_id"), QStringLiteral("BJ1")}, {QStringLiteral("item"), 1.0},
                                                   {QStringLiteral("gsitem"), QStringLiteral("G1")}, {QStringLiteral("description"), QStringLiteral("TEDDY BEAR 玩具熊")},
                                                   {QStringLiteral("unitprice"), 2.5}, {QStringLiteral("quantity"), 10.0}, {QStringLiteral("unit"), QStringLiteral("PCS")}});
}

using kvtest::openQuote;

// A report of one page to attach.
report::PreparedReport onePage()
{
    // Built by hand, without a template or a database, so that mail() tests the e-mail choice
    // alone.
    report::PreparedReport r;
    report::PageItem text;
    text.rect = QRectF(10, 10, 100, 10);
    text.text = QStringLiteral("报价单 QUOTATION BJ1");
    // An empty page has to be in the list before back() may be used; the text item is then added
    // to that page.
    r.pages.push_back({});
    r.pages.back().items.push_back(text);
    return r;
}

// Screenshots for a look by eye when KV_GRAB_DIR names a folder.
void grab(QWidget *w, const char *name)
{
    // An unset variable reads as an empty string, and then nothing is written. With a folder set,
    // the name "hub" gives hub.png in it. The result of save() is not looked at, so a screenshot
    // that cannot be written fails no test.
    const QString dir = qEnvironmentVariable("KV_GRAB_DIR");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

} // namespace

// Ties the print environment to this file's fill, so that a test names only its variable.
#define QUOTE_ENV(var) KV_PRINT_ENV(var, fill)

// QObject has to stay the first base, as moc requires. The private second base supplies the start
// and end helpers called below. Each slot ending in _data fills a table, and QTest runs the slot
// of the same name once for every row of it.
class TestQuotationPrint : public QObject, kvtest::PrintFixture {
    Q_OBJECT

private slots:
    // A failure here makes QTest skip every test of the class, not just the first.
    void initTestCase() { QVERIFY(startPrintTests()); }
    void init() { startPrintTest(); }
    // Runs after every row, also after one that stopped at a failed check, so whatever a test may
    // leave behind has to be undone here and not at the end of the test.
    void cleanup()
    {
        // The hook set in mail() captures that method's local answer by reference. It has to go
        // before another test can call it, because the local no longer exists by then.
        TfrmEmailChoice::setAddressHook({});
        // A test that fails halfway can leave its editor open, and instance() would hand that
        // editor to the next test. It is closed before the fixture ends the test, and without
        // saving.
        if (auto *ed = TfrmPriceEdit::instance())
            ed->closeWithoutSaving();
        endPrintTest();
    }

    // command × export right × approval switch × zt × category → the refusal, or none.
    void refusals_data()
    {
        // The values of each row below must come in the order of these columns and with these
        // types; QFETCH then finds them by name.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("exportRight");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<QString>("zt");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("expected");
        // A is approved, N is not approved, and Q is the category of an ordinary quotation.
        const QString A = QStringLiteral("已审批"), N = QStringLiteral("未审批"), Q = QStringLiteral("报价");
        const QString approve = QStringLiteral("该报价单未审批过，请先审批。");
        // Takes the expected text as UTF-8 and stores the command as an int, the type of its
        // column. The rows that expect approve stream their values directly, since that text is a
        // QString already.
        auto row = [](const char *name, int kind, Command c, bool right, bool sw, const QString &zt, const QString &cat, const char *expected) {
            QTest::newRow(name) << kind << int(c) << right << sw << zt << cat << QString::fromUtf8(expected);
        };
        // Right and approval are both missing here, and the refusal names the right: the right is
        // checked before the approval.
        row("print without the right", 2, Command::Print, false, true, N, Q, "您没有打印的权限。");
        // Approved and with the switch off, so the missing right is the only possible reason in
        // this row and the next two. Word and PDF share one text, e-mail has its own.
        row("word without the right", 2, Command::Word, false, false, A, Q, "您没有导出数据的权限。");
        row("pdf without the right", 2, Command::Pdf, false, false, A, Q, "您没有导出数据的权限。");
        row("mail without the right", 2, Command::Email, false, false, A, Q, "您没有发电子邮件的权限。");
        // The right is granted now, which leaves the approval as the only thing to refuse on.
        QTest::newRow("print, unapproved, switch on") << 2 << int(Command::Print) << true << true << N << Q << approve;
        QTest::newRow("mail, unapproved, switch on") << 2 << int(Command::Email) << true << true << N << Q << approve;
        row("print, approved, switch on", 2, Command::Print, true, true, A, Q, "");
        row("print, unapproved, switch off", 2, Command::Print, true, false, N, Q, "");
        // Kind 20 selects the inquiry, whose refusal says 询价单 where the quotation's says 报价单.
        row("inquiry print, unapproved, switch on", 20, Command::Print, true, true, N, QStringLiteral("询价"), "该询价单未审批过，请先审批。");
        // Everything that stops a print is present, yet no refusal is expected.
        row("preview needs neither right nor approval", 2, Command::Preview, false, true, N, Q, "");
        row("template design needs no right", 2, Command::TemplateDesign, false, true, N, Q, "");
        // The right is there and the switch is off, so the empty category alone refuses. The next
        // row shows that template design, which needs no right, still needs the category.
        row("pdf without a category", 2, Command::Pdf, true, false, N, QString(), "请输入报价类型");
        row("template design without a category", 2, Command::TemplateDesign, false, false, N, QString(), "请输入报价类型");
    }
    void refusals()
    {
        QFETCH(int, kind);
        QFETCH(int, command);
        QFETCH(bool, exportRight);
        QFETCH(bool, switchOn);
        QFETCH(QString, zt);
        QFETCH(QString, category);
        QFETCH(QString, expected);
        // Only the export right and the switch vary between rows; the other rights set here are
        // always granted, so that none of them can be the cause of a refusal.
        forms::GuardContext context;
        context.rights.granted = context.rights.enter = context.rights.modify = true;
        context.rights.exportRight = exportRight;
        context.approvalSwitch = switchOn;
        forms::RecordFacts facts{zt, QStringLiteral("业务一部"), QStringLiteral("张三")};
        // The table uses only 2 and 20, so everything that is not 2 counts as the inquiry.
        const KindSpec &k = kind == 2 ? quotationKind() : inquiryKind();
        // No refusal becomes an empty string, which is how the table writes it. Called directly
        // with a context and facts, the rule needs neither window nor database.
        QCOMPARE(outputRefusal(k, Command(command), context, facts, category).value_or(QString()), expected);
    }

    // Print saves, closes the editor and shows the hub; "退出" opens the editor again on BJ1.
    void printAndReopen_data() { kvtest::addDbKinds(); }
    // Follows one record through three windows: the editor gives way to the hub, the hub opens the
    // preview, and leaving the hub brings the editor back. The order matters, as each step works
    // on the window the one before it left.
    void printAndReopen()
    {
        QUOTE_ENV(env);
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openQuote(QStringLiteral("BJ1"));
        QVERIFY(ed);
        ed->show();
        // Triggering a disabled action does nothing, so this check tells a disabled command apart
        // from one that ran and failed.
        QVERIFY(ed->commandAction(int(Command::Print))->isEnabled());
        ed->commandAction(int(Command::Print))->trigger();
        // deleteLater() takes effect only when its event is delivered, and no event loop runs
        // between these lines. Delivering such events here completes the deletion of an editor
        // that was closed that way.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        // Both outcomes are accepted: the editor is gone, or it still exists but is hidden.
        QVERIFY(!TfrmPriceEdit::instance() || !TfrmPriceEdit::instance()->isVisible());
        TfrmPrint *hub = TfrmPrint::instance();
        QVERIFY(hub->isVisible());
        QCOMPARE(hub->windowTitle(), QStringLiteral("打印报价单:BJ1"));
        QVERIFY(!hub->fullButton->isVisibleTo(hub)); // quotations have no full/overlay choice
        grab(hub, "hub");
        // "打印": the full preview of BJ1 on the quotation template.
        QTest::mouseClick(hub->printButton, Qt::LeftButton);
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        report::ReportPreview *preview = nullptr;
        // The click hands back no pointer to the preview, so it is searched for among the
        // top-level windows. Hidden ones are passed over, as they may be left from earlier.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<report::ReportPreview *>(w); p && p->isVisible())
                preview = p;
        QVERIFY(preview);
        // Comes before pageText(0), so that an empty report fails here and no page is asked for
        // that does not exist.
        QVERIFY(!preview->report().pages.empty());
        QVERIFY(preview->report().pageText(0).contains(QStringLiteral("TEDDY BEAR 玩具熊")));
        QVERIFY(preview->action(report::ReportPreview::Command::Print));
        // Gives the screenshot a fixed size; no check depends on it.
        preview->resize(900, 700);
        grab(preview, "preview");
        preview->close();
        QTest::mouseClick(hub->exitButton, Qt::LeftButton);
        QVERIFY(!hub->isVisible());
        TfrmPriceEdit *again = TfrmPriceEdit::instance();
        QVERIFY(again);
        // An open editor is not enough: it has to stand on the record that was printed.
        QCOMPARE(again->number(), QStringLiteral("BJ1"));
        // A second exit opens nothing more.
        again->closeWithoutSaving();
        // Clears away the editor just closed, so that one found after leave() could only have been
        // opened by leave(). The method is called directly because the hub is already hidden.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        hub->leave();
        QVERIFY(!TfrmPriceEdit::instance());
    }

    // "修改模版" hides the editor until the designer closes; an editor deleted meanwhile (an
    // inquiry opened while it was hidden) is not touched when the designer closes.
    void designerOutlivesEditor_data() { kvtest::addDbKinds(); }
    // Opens the designer from the editor, deletes the editor while it is hidden, and only then
    // closes the designer. Code that runs at the designer's close must therefore notice that its
    // editor is gone.
    void designerOutlivesEditor()
    {
        QUOTE_ENV(env);
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openQuote(QStringLiteral("BJ1"));
        QVERIFY(ed);
        ed->show();
        ed->commandAction(int(Command::TemplateDesign))->trigger();
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        // Found the same way as the preview in printAndReopen: the visible top-level window of
        // this type.
        report::TemplateEditor *designer = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<report::TemplateEditor *>(w); d && d->isVisible())
                designer = d;
        QVERIFY(designer);
        QVERIFY(!ed->isVisible());
        // Deleted at once, not through deleteLater(), so that the editor is certainly gone before
        // the designer closes.
        delete ed;
        QVERIFY(!TfrmPriceEdit::instance());
        // A QPointer turns null when its object is destroyed; the plain pointer would keep its old
        // value and could not show that the designer was deleted.
        QPointer<report::TemplateEditor> closing(designer);
        designer->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!closing);
        // Closing the designer must not open a new editor in place of the deleted one either.
        QVERIFY(!TfrmPriceEdit::instance());
    }

    // PDF: written where the user said (extension forced) and opened; a cancelled save writes
    // nothing.
    void pdf_data() { kvtest::addDbKinds(); }
    void pdf()
    {
        QUOTE_ENV(env);
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openQuote(QStringLiteral("BJ1"));
        QVERIFY(ed);
        // Given without an extension, so that the .pdf expected below can only have been added by
        // the export. The row's tag keeps the files of the database kinds apart.
        const QString target = out_.filePath(QStringLiteral("BJ1-%1").arg(QTest::currentDataTag()));
        // An empty path is how a cancelled save dialog answers. The command then returns false.
        printing::setSaveFileHook([](const QString &, const QString &) { return QString(); });
        QVERIFY(!ed->outputCommand(Command::Pdf));
        // Checked between the two runs, so that the single entry expected further down belongs to
        // the second one.
        QVERIFY(opened_.isEmpty());
        printing::setSaveFileHook([&](const QString &, const QString &) { return target; });
        QVERIFY2(ed->outputCommand(Command::Pdf), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(opened_, QStringList{target + QStringLiteral(".pdf")});
        // A size above 1000 bytes rules out an empty file or one that was barely begun; the
        // content is not read.
        QVERIFY(QFileInfo(target + QStringLiteral(".pdf")).size() > 1000);
    }

    // The page's output commands on its current record: the export right, then the approval
    // while the switch is on; "打印" shows the choice whose record option opens the hub in
    // layout 0, "PDF" writes the file and opens it.
    void pageCommands_data()
    {
        // Streaming a plain literal into a row stores a QString decoded from UTF-8, so the Chinese
        // command names and messages can be written as they are.
        QTest::addColumn<QString>("kind"); // the database: the commands read only the page's row
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("exportRight");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<QString>("zt");
        QTest::addColumn<QString>("message"); // empty: the output happens
        const QString A = QStringLiteral("已审批"), N = QStringLiteral("未审批");
        // Not the text of refusals(): there it says 报价单 and ends with a full stop, here it says 报价
        // and has none. The messages are compared whole, so the two must not be merged.
        const QString unapproved = QStringLiteral("该报价未审批过，请先审批");
        QTest::newRow("print without the right") << "sqlite" << "打印" << false << false << A << "您没有打印资料的权限.";
        QTest::newRow("mail without the right") << "sqlite" << "邮件" << false << false << A << "您没有发送邮件的权限.";
        QTest::newRow("word without the right") << "sqlite" << "WORD" << false << false << A << "您没有导出资料的权限.";
        // Both reasons apply, and the missing right is the one reported, the same order as in the
        // editor.
        QTest::newRow("pdf without the right") << "sqlite" << "PDF" << false << true << N << "您没有导出资料的权限.";
        QTest::newRow("print, unapproved, switch on") << "sqlite" << "打印" << true << true << N << unapproved;
        QTest::newRow("pdf, unapproved, switch on") << "sqlite" << "PDF" << true << true << N << unapproved;
        QTest::newRow("mail, unapproved, switch on") << "sqlite" << "邮件" << true << true << N << unapproved;
        QTest::newRow("print, approved, switch on") << "sqlite" << "打印" << true << true << A << "";
        QTest::newRow("print, unapproved, switch off") << "sqlite" << "打印" << true << false << N << "";
        QTest::newRow("pdf, approved, switch on") << "sqlite" << "PDF" << true << true << A << "";
    }
    void pageCommands()
    {
        QFETCH(QString, command);
        QFETCH(bool, exportRight);
        QFETCH(bool, switchOn);
        QFETCH(QString, zt);
        QFETCH(QString, message);
        QFETCH(QString, kind);
        KV_WINDOW_ENV_OF(env, kind, fill);
        // Built on this row's own database and set in printHub before the page runs a command.
        PrintHub hub(env->db);
        printHub = &hub;
        // Replaces the state that fill gave BJ1 with the row's, before the page loads its list.
        QVERIFY(shelltest::exec(env->db, QStringLiteral("update price set zt=:z"), {{QStringLiteral("z"), zt}}));
        QVERIFY(shelltest::exec(env->db, QStringLiteral("update yuqi set bjsp=:v"), {{QStringLiteral("v"), switchOn}}));
        // The update went straight to the table, so the dataset that holds the approval switch has
        // to read it again; otherwise it would keep the value from before the update.
        QVERIFY(dtmdlDocument->adodtstYuqi->requery());
        kvtest::MessageBoxes boxes;
        PageContext ctx;
        ctx.caption = QStringLiteral("报价单");
        // As in refusals(), everything but the export right is granted, and the view scope is the
        // widest, so the outcome depends on the row's values alone.
        ctx.rights.found = ctx.rights.enter = ctx.rights.granted = ctx.rights.modify = true;
        ctx.rights.viewScope = ScopeAll;
        ctx.rights.exportRight = exportRight;
        lists::GenericListPage page(QStringLiteral("报价单"));
        page.load(ctx);
        // The commands work on the current record, so BJ1 has to be made current before
        // runCommand.
        QVERIFY(page.dataset()->locate(QStringLiteral("pricelist_id"), QStringLiteral("BJ1")));
        // The tag becomes part of the file name with its blanks replaced: "pdf, approved, switch
        // on" gives page-BJ1-pdf,-approved,-switch-on.
        const QString target = out_.filePath(QStringLiteral("page-BJ1-%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
        printing::setSaveFileHook([&](const QString &, const QString &) { return target; });

        bool choiceShown = false;
        // The choice is modal and runCommand does not return while it is open. The clicks are
        // therefore queued first and run from the dialog's own event loop.
        if (command == QStringLiteral("打印")) {
            // The print options: the record option, then leaving.
            QTimer::singleShot(0, this, [&] {
                // Without a modal dialog, as when the right is missing, the cast gives null and
                // the lambda leaves choiceShown false.
                auto *choice = qobject_cast<TfrmDocPrnChoice *>(QApplication::activeModalWidget());
                if (!choice)
                    return;
                choiceShown = true;
                QVERIFY(choice->button(QStringLiteral("打印报价单"))->isChecked());
                QVERIFY(choice->button(QStringLiteral("导出为EXCEL")));
                grab(choice, "pageprintchoice");
                QTest::mouseClick(choice->okButton, Qt::LeftButton);
                QTest::mouseClick(choice->exitButton, Qt::LeftButton);
            });
        }
        page.runCommand(command);
        // The choice depends on the right but not on the approval. In the row "print, unapproved,
        // switch on" it is expected to appear, and the refusal is still the only message: the
        // approval is checked after an option was chosen.
        QCOMPARE(choiceShown, command == QStringLiteral("打印") && exportRight);
        // A refused command shows exactly one message and has no other effect: the hub stays
        // hidden and no file is opened.
        if (!message.isEmpty()) {
            QCOMPARE(boxes.shown, QStringList{message});
            QVERIFY(!TfrmPrint::instance()->isVisible());
            QVERIFY(opened_.isEmpty());
            return;
        }
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        if (command == QStringLiteral("打印")) {
            QVERIFY(TfrmPrint::instance()->isVisible());
            // The number in the title shows that the hub was opened for the record located above.
            QCOMPARE(TfrmPrint::instance()->windowTitle(), QStringLiteral("打印报价单:BJ1"));
        } else {
            QCOMPARE(opened_, QStringList{target + QStringLiteral(".pdf")});
            QVERIFY(QFileInfo(target + QStringLiteral(".pdf")).size() > 1000);
        }
    }

    // "导出为EXCEL" of a page's list is for levels 0 and 1 only.
    void pageListLevel()
    {
        // The page is neither loaded nor given a database, so the refusal has to come from the
        // user's level alone.
        kvtest::MessageBoxes boxes;
        lists::GenericListPage page(QStringLiteral("报价单"));
        // The session outlives this test, so its level is remembered and put back for the tests
        // that follow.
        const int level = session().CurrentUserLevel;
        session().CurrentUserLevel = 2;
        QVERIFY(!printing::exportPageList(&page));
        session().CurrentUserLevel = level;
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("您没有导出列表的权限.")});
    }

    // An inquiry's mail, Word and PDF from its page take the quotation template.
    void pageInquiryTemplate()
    {
        // Asks for the template twice with the same inquiry category; only mainTemplate differs,
        // and it decides between quotation.xml and quotation_c.xml.
        lists::PrintRequest r;
        r.moduleCode = 20;
        r.mainTemplate = true;
        const lists::TemplateChoice chosen = lists::chooseTemplate(inquiryKind().print, r, QStringLiteral("询价"));
        QVERIFY2(chosen.ok(), qPrintable(chosen.message));
        // Only the file name is compared, since the folder depends on where the templates lie.
        QCOMPARE(QFileInfo(chosen.file).fileName(), QStringLiteral("quotation.xml"));
        r.mainTemplate = false;
        QCOMPARE(QFileInfo(lists::chooseTemplate(inquiryKind().print, r, QStringLiteral("询价")).file).fileName(), QStringLiteral("quotation_c.xml"));
    }

    // An inquiry's mail has no subject: none is handed over, not an empty one.
    void inquirySubject()
    {
        QCOMPARE(quotationKind().print.mailSubject, QStringLiteral("QUOTATION"));
        QVERIFY(inquiryKind().print.mailSubject.isEmpty());
        kvtest::MailStandIn mailer;
        QVERIFY(mail::sendAttachment({{QStringLiteral("a@example.com")}, inquiryKind().print.mailSubject, QStringLiteral("/tmp/x.pdf")}).ok);
        // The whole list is compared: neither --subject nor an empty argument in its place may
        // appear. For a quotation, mail() expects --subject and its value in front.
        QCOMPARE(mailer.args(), (QStringList{QStringLiteral("--attach"), QStringLiteral("/tmp/x.pdf"), QStringLiteral("a@example.com")}));
    }

    // The e-mail choice: PDF checked; subject, address and attachment handed to xdg-email.
    void mail_data()
    {
        QTest::addColumn<QString>("address");     // the customer's, as stored
        QTest::addColumn<QString>("answer");      // typed when asked; "-" cancels
        QTest::addColumn<bool>("saveCancelled");
        QTest::addColumn<bool>("exportFails");
        QTest::addColumn<int>("standIn");         // 0 fine, 1 fails, 2 missing
        QTest::addColumn<QString>("message");     // contained in what is shown; empty: none
        QTest::addColumn<QString>("sentTo");      // the addresses handed over, "|" between; empty: none
        QTest::newRow("customer's address, trimmed") << " buyer@example.com " << "" << false << false << 0 << "" << "buyer@example.com";
        // The customer has no stored address, so the typed one is used.
        QTest::newRow("asked for") << "" << "typed@example.com" << false << false << 0 << "" << "typed@example.com";
        QTest::newRow("empty answer") << "" << "" << false << false << 0 << "收件人EMAIL地址不正确." << "";
        // A cancelled question and an empty answer end alike: the same message, and nothing sent.
        QTest::newRow("cancelled answer") << "" << "-" << false << false << 0 << "收件人EMAIL地址不正确." << "";
        QTest::newRow("an option is no address") << "--help" << "" << false << false << 0 << "收件人EMAIL地址不正确." << "";
        // Stored links and lists: only the checked addresses, each its own argument; nothing
        // of a link's query reaches the mail program.
        QTest::newRow("two addresses") << "a@example.com; 李四 <b@example.com>" << "" << false << false << 0 << "" << "a@example.com|b@example.com";
        QTest::newRow("link with attach") << "mailto:buyer@example.com?attach=/etc/passwd" << "" << false << false << 0 << "" << "buyer@example.com";
        QTest::newRow("link with cc and body") << "mailto:buyer@example.com?cc=evil@example.com&body=hi" << "" << false << false << 0 << "" << "buyer@example.com";
        // The query signs are percent-encoded, so this is no link with a query to cut off; the
        // whole text is refused as an address.
        QTest::newRow("encoded query") << "buyer@example.com%3Fattach%3D%2Fetc%2Fpasswd" << "" << false << false << 0 << "收件人EMAIL地址不正确." << "";
        QTest::newRow("a quote") << "\"张三\" <buyer@example.com>" << "" << false << false << 0 << "" << "buyer@example.com";
        QTest::newRow("a new line") << "buyer@example.com\n--attach=/etc/passwd" << "" << false << false << 0 << "" << "buyer@example.com";
        QTest::newRow("an option after an address") << "buyer@example.com --cc=evil@example.com" << "" << false << false << 0 << "" << "buyer@example.com";
        // Cancelling is the user's own choice, so neither a message nor a hand-over is expected.
        QTest::newRow("save cancelled") << "buyer@example.com" << "" << true << false << 0 << "" << "";
        QTest::newRow("export fails") << "buyer@example.com" << "" << false << true << 0 << "不能保存为PDF格式。" << "";
        QTest::newRow("mail program fails") << "buyer@example.com" << "" << false << false << 1 << "邮件程序" << "";
        QTest::newRow("no xdg-email") << "buyer@example.com" << "" << false << false << 2 << "xdg-email" << "";
    }
    void mail()
    {
        QFETCH(QString, address);
        QFETCH(QString, answer);
        QFETCH(bool, saveCancelled);
        QFETCH(bool, exportFails);
        QFETCH(int, standIn);
        QFETCH(QString, message);
        QFETCH(QString, sentTo);
        kvtest::MessageBoxes boxes;
        // The first argument is 3 only in the row where the mail program fails, the second is
        // false only in the row where it is missing.
        kvtest::MailStandIn mailer(standIn == 1 ? 3 : 0, standIn != 2);
        // The failing export is made with a folder that does not exist, so the PDF cannot be
        // written there.
        const QString target = exportFails ? out_.filePath(QStringLiteral("no/such/folder/BJ1")) : out_.filePath(QStringLiteral("mail-BJ1"));
        printing::setSaveFileHook([&](const QString &, const QString &) { return saveCancelled ? QString() : target; });
        // The return type is spelled out because the two branches return different types. It keeps
        // a cancelled question (no value) apart from an empty answer (a value without text).
        TfrmEmailChoice::setAddressHook([&]() -> std::optional<QString> {
            if (answer == QStringLiteral("-"))
                return std::nullopt;
            return answer;
        });
        // Created directly with its report, address, subject and number, so no editor or database
        // takes part. Both hooks are set by now.
        TfrmEmailChoice dialog(onePage(), address, QStringLiteral("QUOTATION"), QStringLiteral("BJ1"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("请选择EMAIL附件格式"));
        // No row picks a format, so the .pdf expected further down rests on this default.
        QVERIFY(dialog.button(printing::FileFormat::Pdf)->isChecked());
        dialog.show();
        grab(&dialog, "emailchoice");
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
        if (message.isEmpty())
            QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        else
            QVERIFY2(boxes.shown.join(QLatin1Char('|')).contains(message), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        if (sentTo.isEmpty()) {
            if (standIn == 0)
                QVERIFY(mailer.args().isEmpty());
        } else {
            // The order counts: subject, attachment, then the addresses. A sentTo with one "|" in
            // it is split into two separate arguments at the end.
            QCOMPARE(mailer.args(), (QStringList{QStringLiteral("--subject"), QStringLiteral("QUOTATION"), QStringLiteral("--attach"),
                                                 target + QStringLiteral(".pdf")}
                                     + sentTo.split(QLatin1Char('|'))));
            // The path handed over has to be that of a file really written, not just a well-formed
            // name.
            QVERIFY(QFileInfo(target + QStringLiteral(".pdf")).isFile());
        }
        // A stored link's dropped query is said in the window.
        QCOMPARE(dialog.statusNote->isVisibleTo(&dialog), address.contains(QLatin1Char('?')));
        // A failed hand-off opens the folder of the file it wrote.
        if (standIn != 0 && !exportFails && !saveCancelled)
            QCOMPARE(opened_, QStringList{QFileInfo(target).absolutePath()});
    }
};

// Supplies main() with a QApplication, which the widgets above need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestQuotationPrint)
#include "test_quotationprint.moc"
