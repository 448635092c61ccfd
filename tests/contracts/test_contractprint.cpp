// The export contract editor's output through the print hub: the refusals of print, preview,
// template design, Word, PDF and e-mail by kind, format, right, approval switch and state, and
// the file each format takes; print saving and closing the editor into the hub ("全打"/"套打")
// and the hub's exit opening it again; a failed save printing nothing; PDF written and opened.
#include "app/install.h"
#include "contracts/export/contractedit.h"
#include "contracts/export/contractoutput.h"
#include "contracts/export/kind.h"
#include "data/databusiness.h"
#include "data/session.h"
#include "data/logincontext.h"
#include "forms/form.h"
#include "lists/recordcommands.h"
#include "platform/report/reportpreview.h"
#include "printing/printhub.h"
#include "printing/printwindow.h"
#include "printing/reportoutput.h"
#include "shell/shellfixture.h"
#include "support/faults.h"
#include "support/messageboxes.h"
#include "support/printfixture.h"
#include "support/reportfolder.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QAbstractItemView>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace kv;
using namespace kv::contracts;
using O = ContractOutput;

namespace {

// 张三 may change and export every export contract. Customer C1; contract HT1 with a line.
bool fill(const Db &db)
{
    using kvtest::insert;
    // The && chain stops at the first failed insert and the function returns false, so no test
    // starts on a half-filled database. HT1 stays 未审批 on purpose to no test's harm: the window
    // tests below print it, while the refusal table expects the same state to be held when the
    // approval switch is on, so they rely on that switch being off in their environment. The
    // line's figures agree with each other: 100 × 2.5 = 250.
    return shelltest::seedPersons(db)
        && shelltest::addPermits(db, QStringLiteral("002"), {{"出口合同", 13, 12, true, "全部"}, {"进口合同", 14, 12, true, "全部"}})
        && insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("customer"), QStringLiteral("Buyer Ltd")},
                                                   {QStringLiteral("fenlei"), QStringLiteral("客户")}, {QStringLiteral("catrgory"), QStringLiteral("国外客户")},
                                                   {QStringLiteral("email"), QStringLiteral("buyer@example.com")}})
        && insert(db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), QStringLiteral("HT1")}, {QStringLiteral("cntr_type"), QStringLiteral("出口合同")},
                                                   {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("company_id"), QStringLiteral("01")},
                                                   {QStringLiteral("salesman"), QStringLiteral("张三")}, {QStringLiteral("depart"), QStringLiteral("业务一部")},
                                                   {QStringLiteral("zt"), QStringLiteral("未审批")}, {QStringLiteral("curency"), QStringLiteral("USD")},
                                                   {QStringLiteral("prcsize"), 2}, {QStringLiteral("paixv"), QStringLiteral("序号")},
                                                   {QStringLiteral("metric"), QStringLiteral("公制")},
                                                   {QStringLiteral("delivery"), QDateTime(QDate(2026, 3, 1), QTime(0, 0))}})
        && insert(db, QStringLiteral("cdetails"), {{QStringLiteral("cntr_id"), QStringLiteral("HT1")}, {QStringLiteral("item"), 1.0},
                                                   {QStringLiteral("gsitem"), QStringLiteral("G1")}, {QStringLiteral("description"), QStringLiteral("TEDDY BEAR")},
                                                   {QStringLiteral("description_c"), QStringLiteral("玩具熊")}, {QStringLiteral("quantity"), 100.0},
                                                   {QStringLiteral("unitprice"), 2.5}, {QStringLiteral("amount"), 250.0}, {QStringLiteral("xvhao"), 0}});
}

// Goes straight to the editor without a list page. Module code 4 is the export contract; the
// refusal table uses 6 for import contracts and 11 for proforma invoices. Callers check the result
// for null before they use it.
TfrmContractEdit *openContract(const QString &no)
{
    lists::RecordRequest r;
    r.moduleCode = 4;
    r.key = no;
    return TfrmContractEdit::open(r);
}

} // namespace

// A macro rather than a function because it declares the variable in the calling test, which then
// reaches the database as env->db.
#define PRINT_ENV(var) KV_PRINT_ENV(var, fill)

// QObject has to be the first base for moc. The fixture is inherited privately and supplies out_,
// the folder the PDFs go to, and opened_, the list of files the output code opened.
class TestContractPrint : public QObject, kvtest::PrintFixture {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots; a failed check here skips the whole class.
    void initTestCase() { QVERIFY(startPrintTests()); }
    void init() { startPrintTest(); }
    // Qt Test calls this after each data row, also when a check in the row failed and left the
    // function early. State that outlives a test is therefore reset here and not at the end of the
    // tests.
    void cleanup()
    {
        // pdf() installs a hook that answers every template choice with a cancel. Left in place,
        // it would still answer for the tests that follow.
        printing::setTemplateFileHook({});
        kvtest::closeQuietly(TfrmContractEdit::instance());
        endPrintTest();
    }

    // command × kind × format × export right × approval switch × zt → the refusal, or the
    // template the command takes.
    void refusals_data()
    {
        // The column names and types have to match the QFETCH calls in refusals(), and the values
        // streamed by the row helper must come in this order.
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("format");   // the format box's index
        QTest::addColumn<bool>("exportRight");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<QString>("zt");
        QTest::addColumn<QString>("expected"); // a refusal, or the template's file name
        const QString A = QStringLiteral("已审批"), N = QStringLiteral("未审批");
        const QString approve = QStringLiteral("该合同未审批过，请先审批后再打印。"), none = QStringLiteral("没有该格式");
        // The command travels as an int because the column is declared as int; refusals() casts it
        // back to the enum.
        auto row = [](const char *name, O c, int kind, int format, bool right, bool sw, const QString &zt, const QString &expected) {
            QTest::newRow(name) << int(c) << kind << format << right << sw << zt << expected;
        };
        // Both the right and the approval are missing here, and the message about the right is
        // expected: the right is checked before the approval.
        row("print without the right", O::Print, 4, 0, false, true, N, QStringLiteral("您没有打印合同的权限。"));
        // This and the next three rows use an approved contract with the switch off, so the
        // missing right is the one possible cause of the refusal. Each command group has its own
        // wording.
        row("design without the right", O::TemplateDesign, 4, 0, false, false, A, QStringLiteral("您没有修改模版的权限。"));
        row("word without the right", O::Word, 4, 0, false, false, A, QStringLiteral("您没有导出合同的权限。"));
        row("pdf without the right", O::Pdf, 4, 0, false, false, A, QStringLiteral("您没有导出合同的权限。"));
        row("mail without the right", O::Email, 4, 0, false, false, A, QStringLiteral("您没有发电子邮件的权限。"));
        row("print, unapproved, switch on", O::Print, 4, 0, true, true, N, approve);
        row("pdf, unapproved, switch on", O::Pdf, 4, 1, true, true, N, approve);
        row("mail, unapproved, switch on", O::Email, 6, 0, true, true, N, approve);
        row("print, approved, switch on", O::Print, 4, 0, true, true, A, QStringLiteral("salescfm1.xml"));
        // With the switch off the state no longer matters. Index 1 becomes layout 2, hence the
        // second sales confirmation.
        row("print, unapproved, switch off", O::Print, 4, 1, true, false, N, QStringLiteral("salescfm2.xml"));
        row("preview needs neither right nor approval", O::Preview, 4, 3, false, true, N, QStringLiteral("salescfm4.xml"));
        row("design needs no approval", O::TemplateDesign, 4, 5, true, true, N, QStringLiteral("orderdetails1_e.xml"));
        // The switch is asked for, but refusals() turns it off again for a kind that has none, so
        // the unapproved state does not hold the invoice.
        row("a proforma prints unapproved", O::Print, 11, 0, true, true, N, QStringLiteral("proforma1.xml"));
        row("proforma format three", O::Word, 11, 2, true, true, N, none);
        row("proforma format four in preview", O::Preview, 11, 3, false, false, N, none);
        row("import format three", O::Print, 6, 2, true, true, A, none);
        row("import format four in design", O::TemplateDesign, 6, 3, true, false, N, none);
        // Two things are wrong, the right and the format, and the right is reported. Together with
        // the next row this fixes the order of the checks: right, approval, format.
        row("import format three: the right first", O::Pdf, 6, 2, false, false, N, QStringLiteral("您没有导出合同的权限。"));
        row("import format three: approval before format", O::Pdf, 6, 2, true, true, N, approve);
        // The counterpart of the "format three" refusals above: index 2 has no template for import
        // contracts and proforma invoices but is valid for export contracts.
        row("export format three", O::Pdf, 4, 2, true, false, N, QStringLiteral("salescfm3.xml"));
        row("import format two", O::Pdf, 6, 1, true, false, N, QStringLiteral("contractgs2.xml"));
        // Where the editor would have the user pick a file, the file printing takes.
        row("import 形式发票一 takes print's file", O::Word, 6, 6, true, false, N, QStringLiteral("contractgs2.xml"));
        row("proforma 形式发票二 takes print's file", O::Email, 11, 7, true, false, N, QStringLiteral("proformags2.xml"));
        row("export 形式发票一", O::Pdf, 4, 6, true, false, N, QStringLiteral("proforma1.xml"));
    }
    // Runs the refusal rule and the template choice directly, without a window or a database. A
    // row passes either when nothing is refused and the right file is chosen, or when the exact
    // refusal text comes back.
    void refusals()
    {
        QFETCH(int, command);
        QFETCH(int, kind);
        QFETCH(int, format);
        QFETCH(bool, exportRight);
        QFETCH(bool, switchOn);
        QFETCH(QString, zt);
        QFETCH(QString, expected);
        forms::GuardContext context;
        // The other rights are always granted, so a refusal about rights can come from the export
        // right alone.
        context.rights.granted = context.rights.enter = context.rights.modify = true;
        context.rights.exportRight = exportRight;
        // A kind without an approval switch (proforma invoices) is never held by approval.
        context.approvalSwitch = switchOn && !contractSpecFor(kind).approvalSwitch.isEmpty();
        const forms::RecordFacts facts{zt, QStringLiteral("业务一部"), QStringLiteral("张三")};
        const lists::DocumentKind &k = contractSpecFor(kind);
        // Makes sure the lookup returned the kind asked for; otherwise a row could pass on another
        // kind's rules.
        QCOMPARE(k.moduleCode, kind);
        const auto refusal = contractOutputRefusal(k, O(command), context, facts, format);
        // The ending of the expected text tells the two sorts of row apart: a template name means
        // the command must be allowed.
        if (expected.endsWith(QStringLiteral(".xml"))) {
            QVERIFY2(!refusal, qPrintable(refusal.value_or(QString())));
            lists::PrintRequest r;
            r.moduleCode = kind;
            // The box counts from 0 and layouts from 1: index 6, "形式发票一", is layout 7.
            r.layout = format + 1;
            const lists::TemplateChoice c = lists::chooseTemplate(k.print, r, {});
            QVERIFY2(c.ok(), qPrintable(c.message));
            // Compares the bare file name, so the result does not depend on the folder the
            // templates are in.
            QCOMPARE(QFileInfo(c.file).fileName(), expected);
        } else {
            // A command that is wrongly allowed gives an empty text here, which fails the
            // comparison instead of reading an empty optional.
            QCOMPARE(refusal.value_or(QString()), expected);
        }
    }

    // The format box: eight formats, "格式一" first; the request's layout is the index + 1.
    void formatBox()
    {
        QCOMPARE(contractFormats().size(), 8);
        QCOMPARE(contractFormats().first(), QStringLiteral("格式一"));
        QCOMPARE(contractFormats().last(), QStringLiteral("形式发票二"));
        // Without a parent nothing else deletes this box, so the test does so below. The boxes
        // made later belong to the window on the stack.
        QComboBox *box = makeFormatBox(nullptr);
        QCOMPARE(box->currentText(), QStringLiteral("格式一"));
        QCOMPARE(box->accessibleName(), QStringLiteral("打印格式"));
        delete box;

        // Shown, it is as wide as Qt makes a box of the same formats that adjusts to them; its
        // list, made when it first opens, offers every format and chooses one from the keys.
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        QComboBox *shown = makeFormatBox(&window);
        auto *adjusted = new QComboBox(&window);
        adjusted->addItems(contractFormats());
        adjusted->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        row->addWidget(shown);
        row->addWidget(adjusted);
        // The stretch takes up the spare width of the row. Without it the layout could widen the
        // two boxes, and comparing their widths would say nothing about their own size.
        row->addStretch(1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(shown->sizeHint(), adjusted->sizeHint());
        QCOMPARE(shown->width(), adjusted->width());
        shown->showPopup();
        QAbstractItemView *list = shown->view();
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(list->model()->rowCount(), 8);
        // From index 0 three steps down reach index 3, the fourth format; Return then takes it and
        // closes the list.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(shown->currentText(), contractFormats().at(3));
        QTRY_VERIFY(!list->isVisible());
    }

    // Print saves, closes the editor and shows the hub with "全打"/"套打"; "套打" prints the
    // overlay; "退出" opens the editor again on HT1.
    void printAndReopen_data() { kvtest::addDbKinds(); }
    void printAndReopen()
    {
        PRINT_ENV(env);
        kvtest::MessageBoxes boxes;
        TfrmContractEdit *ed = openContract(QStringLiteral("HT1"));
        QVERIFY(ed);
        ed->show();
        QVERIFY(QTest::qWaitForWindowExposed(ed));
        // "格式二" chosen with the keyboard on the format box, a change in the header.
        ed->formatBox()->setFocus();
        QTest::keyClick(ed->formatBox(), Qt::Key_Down);
        QCOMPARE(ed->formatBox()->currentText(), QStringLiteral("格式二"));
        // Gives the editor something to save, so the value read from the database after printing
        // proves that the save took place.
        ed->form()->dataset()->setValue(QStringLiteral("splace"), QStringLiteral("宁波"));
        kvtest::shoot(ed, QStringLiteral("contract-output"));
        QVERIFY(ed->commandAction(int(ContractCommand::Print))->isEnabled());
        ed->commandAction(int(ContractCommand::Print))->trigger();
        // A deleteLater call is carried out by the event loop, which does not run inside the test.
        // Sending these events by hand completes any deletion the closing editor asked for; the
        // check below accepts an editor that is gone or just hidden.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        // Saved first, then closed.
        QCOMPARE(kvtest::firstValue(env->db, QStringLiteral("select splace from contract where cntr_id='HT1'")).toString(), QStringLiteral("宁波"));
        QVERIFY(!TfrmContractEdit::instance() || !TfrmContractEdit::instance()->isVisible());
        TfrmPrint *hub = TfrmPrint::instance();
        QVERIFY(hub->isVisible());
        QCOMPARE(hub->windowTitle(), QStringLiteral("打印出口合同:HT1"));
        QVERIFY(hub->fullButton->isVisibleTo(hub));
        QCOMPARE(hub->request().layout, 2);
        QVERIFY(QTest::qWaitForWindowExposed(hub));
        kvtest::shoot(hub, QStringLiteral("contract-hub"));
        // Clicks near the left edge, on the indicator: a radio button wider than its text does not
        // react to a click in the empty part.
        QTest::mouseClick(hub->overlayButton, Qt::LeftButton, {}, QPoint(4, hub->overlayButton->height() / 2));
        QVERIFY(hub->overlayButton->isChecked());
        QTest::mouseClick(hub->printButton, Qt::LeftButton);
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        // Printing hands back no window, so the preview is looked up among the visible top-level
        // widgets.
        report::ReportPreview *preview = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<report::ReportPreview *>(w); p && p->isVisible())
                preview = p;
        QVERIFY(preview);
        const QString page = preview->report().pageText(0);
        QVERIFY2(page.contains(QStringLiteral("TEDDY BEAR")) && page.contains(QStringLiteral("Buyer Ltd")), qPrintable(page));
        // The overlay prints the data without the form's texts.
        QVERIFY2(!page.contains(QStringLiteral("SALES CONFIRMATION")), qPrintable(page));
        preview->close();
        hub->fullButton->setChecked(true);
        QTest::mouseClick(hub->exitButton, Qt::LeftButton);
        QVERIFY(!hub->isVisible());
        TfrmContractEdit *again = TfrmContractEdit::instance();
        QVERIFY(again);
        QCOMPARE(again->number(), QStringLiteral("HT1"));
    }

    // A save that fails prints nothing: the message, the editor open with its edits, no hub.
    void failedSavePrintsNothing_data() { kvtest::addDbKinds(); }
    void failedSavePrintsNothing()
    {
        PRINT_ENV(env);
        kvtest::MessageBoxes boxes;
        TfrmContractEdit *ed = openContract(QStringLiteral("HT1"));
        QVERIFY(ed);
        ed->show();
        ed->form()->dataset()->setValue(QStringLiteral("splace"), QStringLiteral("上海"));
        // The database refuses the contract's update: the save fails.
        QVERIFY(kvtest::refuseWrites(env->db, QStringLiteral("contract"), QStringLiteral("update"), true));
        QVERIFY2(!ed->isReadOnly(), "read-only");
        // A clean or read-only editor would have nothing to save, and the refused update would
        // never be reached.
        QVERIFY(ed->isDirty());
        QVERIFY2(!ed->outputCommand(O::Print), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QVERIFY(!boxes.shown.isEmpty());
        QVERIFY(!TfrmPrint::instance()->isVisible());
        QVERIFY(ed->isVisible());
        QCOMPARE(ed->form()->dataset()->str(QStringLiteral("splace")), QStringLiteral("上海"));
        QVERIFY(kvtest::firstValue(env->db, QStringLiteral("select splace from contract where cntr_id='HT1'")).toString() != QStringLiteral("上海"));
        // Nor does a PDF get written.
        printing::setSaveFileHook([this](const QString &, const QString &) { return out_.filePath(QStringLiteral("failed")); });
        // The edit is still unsaved after the failed print, so this command has to save as well
        // and fails on the same refusal.
        QVERIFY(!ed->outputCommand(O::Pdf));
        QVERIFY(opened_.isEmpty());
        QVERIFY(!QFileInfo::exists(out_.filePath(QStringLiteral("failed.pdf"))));
        QVERIFY(kvtest::refuseWrites(env->db, QStringLiteral("contract"), QStringLiteral("update"), false));
    }

    // PDF of "格式三": written where the user said (extension forced) and opened; the custom
    // format asks for a file, and a cancelled choice writes nothing.
    void pdf_data() { kvtest::addDbKinds(); }
    void pdf()
    {
        PRINT_ENV(env);
        kvtest::MessageBoxes boxes;
        TfrmContractEdit *ed = openContract(QStringLiteral("HT1"));
        QVERIFY(ed);
        // The data tag in the name keeps the files of the two databases apart. The extension is
        // left out to show that it gets added.
        const QString target = out_.filePath(QStringLiteral("HT1-%1").arg(QTest::currentDataTag()));
        printing::setSaveFileHook([&](const QString &, const QString &) { return target; });
        ed->formatBox()->setCurrentIndex(4); // "自定义"
        // An empty path stands for a cancelled choice, on which the command returns false before
        // anything is written or opened.
        printing::setTemplateFileHook([] { return QString(); });
        QVERIFY(!ed->outputCommand(O::Pdf));
        QVERIFY(opened_.isEmpty());
        ed->formatBox()->setCurrentIndex(2);
        QVERIFY2(ed->outputCommand(O::Pdf), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(opened_, QStringList{target + QStringLiteral(".pdf")});
        // The lower bound catches an empty or cut-off file; the content is not checked.
        QVERIFY(QFileInfo(target + QStringLiteral(".pdf")).size() > 1000);
    }
};

// Supplies main() with the application object the widgets need. The moc include after it is
// required because the class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TestContractPrint)
#include "test_contractprint.moc"
