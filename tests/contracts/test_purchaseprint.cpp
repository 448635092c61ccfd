// The purchase editor's output through the print hub and into Excel: the refusals of print,
// preview, design, Word, PDF and e-mail by kind (purchase, sales, processing), format, export
// right, approval switch and state, and the file each format takes; the default delivery
// question before printing; a failed save printing nothing; every purchase-side template laid
// out on a contract of 30 lines with materials, requirements and assortments (Chinese on the
// page, nothing off the page, the overlay's data where the full layout puts it); the Excel
// export read back with and without the price flag.
#include "contracts/export/contractexcel.h"
#include "contracts/export/contractoutput.h"
#include "contracts/purchase/kind.h"
#include "contracts/purchase/purchaseedit.h"
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/session.h"
#include "forms/form.h"
#include "lists/recordcommands.h"
#include "platform/excel/excelcell.h"
#include "platform/excel/excelini.h"
#include "printing/excelfolder.h"
#include "platform/excel/workbook.h"
#include "platform/report/reportpages.h"
#include "quotations/quotation/quotationexcelmenu.h"
#include "shell/shellfixture.h"
#include "support/messageboxes.h"
#include "support/printfixture.h"
#include "support/faults.h"
#include "support/testdb.h"

#include <QAction>
#include <QApplication>
#include <QRadioButton>
#include <QHash>
#include <QSet>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

using namespace kv;
using namespace kv::contracts;
using O = ContractOutput;

namespace {

bool exec(const Db &db, const QString &sql, const QVariantMap &p = {}) { return shelltest::exec(db, sql, p); }

// 张三 may change and export contracts of the three kinds. Factory F1; purchase contract P1
// with 30 lines (玩具熊 1 … 30, 10 pieces at 2.5 each), two processing materials, the
// requirements and an assortment of line 1; sales contract S1 and processing contract J1
// with one line each. P1 has no default delivery date.
bool fill(const Db &db)
{
    using kvtest::insert;
    // Every insert hangs on ok, so the first failure skips all the later ones and fill returns
    // false. The texts written here are what the tests look for later, so changing one means
    // changing the expected texts too.
    bool ok = shelltest::seedPersons(db)
        && shelltest::addPermits(db, QStringLiteral("002"), {{"购货合同", 15, 12, true, "全部"}, {"销售合同", 16, 12, true, "全部"},
                                                              {"委托加工合同", 17, 12, true, "全部"}})
        && insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("F1")}, {QStringLiteral("customer"), QStringLiteral("宁波玩具厂")},
                                                   {QStringLiteral("fenlei"), QStringLiteral("供应商")}, {QStringLiteral("address"), QStringLiteral("宁波市江北区")}});
    // The first column becomes cntr_id and the second cntr_type. The processing type is stored as
    // 委托加工, without the 合同 that the permit name above carries. All three contracts start as 未审批,
    // which the approval case in failedSavePrintsNothing relies on.
    const char *kinds[][2] = {{"P1", "购货合同"}, {"S1", "销售合同"}, {"J1", "委托加工"}};
    for (const auto &k : kinds)
        ok = ok && insert(db, QStringLiteral("contract"),
                          {{QStringLiteral("cntr_id"), QString::fromUtf8(k[0])}, {QStringLiteral("cntr_type"), QString::fromUtf8(k[1])},
                           {QStringLiteral("cust_id"), QStringLiteral("F1")}, {QStringLiteral("company_id"), QStringLiteral("01")},
                           {QStringLiteral("salesman"), QStringLiteral("张三")}, {QStringLiteral("depart"), QStringLiteral("业务一部")},
                           {QStringLiteral("zt"), QStringLiteral("未审批")}, {QStringLiteral("curency"), QStringLiteral("RMB")},
                           {QStringLiteral("prcsize"), 2}, {QStringLiteral("paixv"), QStringLiteral("序号")}, {QStringLiteral("metric"), QStringLiteral("公制")},
                           {QStringLiteral("quality"), QStringLiteral("符合国家标准")}, {QStringLiteral("payment"), QStringLiteral("货到付款")},
                           {QStringLiteral("mkcategory"), false}});
    // Amounts are stored as given, so they have to agree by hand: 10 × 2.5 = 25. The running
    // number in the name tells the lines apart: 玩具熊30 occurs once and proves that the last line
    // came through, whereas 玩具熊1 is also the start of 玩具熊10 to 玩具熊19.
    for (int i = 1; i <= 30 && ok; ++i)
        ok = insert(db, QStringLiteral("cdetails"), {{QStringLiteral("cntr_id"), QStringLiteral("P1")}, {QStringLiteral("item"), double(i)},
                                                     {QStringLiteral("gsitem"), QStringLiteral("G%1").arg(i)}, {QStringLiteral("gcitem"), QStringLiteral("F-%1").arg(i)},
                                                     {QStringLiteral("commodity_c"), QStringLiteral("玩具熊%1").arg(i)},
                                                     {QStringLiteral("description_c"), QStringLiteral("毛绒，高三十厘米")},
                                                     {QStringLiteral("standard"), QStringLiteral("符合欧盟玩具安全标准")},
                                                     {QStringLiteral("quantity"), 10.0}, {QStringLiteral("unitprice"), 2.5}, {QStringLiteral("amount"), 25.0},
                                                     {QStringLiteral("qtyctn"), 10.0}, {QStringLiteral("length"), 60.0}, {QStringLiteral("width"), 40.0},
                                                     {QStringLiteral("height"), 50.0}, {QStringLiteral("xvhao"), 0}});
    // Again the amount is written out, 5 × 3 = 15. These two contracts get no requirements and no
    // assortment.
    for (const char *c : {"S1", "J1"})
        ok = ok && insert(db, QStringLiteral("cdetails"), {{QStringLiteral("cntr_id"), QString::fromLatin1(c)}, {QStringLiteral("item"), 1.0},
                                                           {QStringLiteral("gsitem"), QStringLiteral("G1")}, {QStringLiteral("commodity_c"), QStringLiteral("玩具熊")},
                                                           {QStringLiteral("quantity"), 5.0}, {QStringLiteral("unitprice"), 3.0}, {QStringLiteral("amount"), 15.0}});
    // One material goes to P1 and one to J1. 棉花 is the text the jiagong template has to show on
    // its first page, so it must stay with J1.
    ok = ok && insert(db, QStringLiteral("jiagong"), {{QStringLiteral("cntr_id"), QStringLiteral("P1")}, {QStringLiteral("commodity"), QStringLiteral("面料")},
                                                      {QStringLiteral("quantity"), 100.0}, {QStringLiteral("unit"), QStringLiteral("米")}})
        && insert(db, QStringLiteral("jiagong"), {{QStringLiteral("cntr_id"), QStringLiteral("J1")}, {QStringLiteral("commodity"), QStringLiteral("棉花")},
                                                  {QStringLiteral("quantity"), 20.0}, {QStringLiteral("unit"), QStringLiteral("公斤")}});
    const QVariant line1 = kvtest::firstValue(db, QStringLiteral("select id from cdetails where cntr_id='P1' and item=1"));
    return ok
        && insert(db, QStringLiteral("orderdetails"), {{QStringLiteral("id"), line1}, {QStringLiteral("cntr_id"), QStringLiteral("P1")},
                                                       {QStringLiteral("gsitem"), QStringLiteral("G1")}, {QStringLiteral("category"), QStringLiteral("订单")},
                                                       {QStringLiteral("material"), QStringLiteral("短毛绒")}, {QStringLiteral("packing"), QStringLiteral("每只一个胶袋")}})
        && insert(db, QStringLiteral("assort"), {{QStringLiteral("id"), line1}, {QStringLiteral("invoice_id"), QStringLiteral("P1")},
                                                 {QStringLiteral("gsitem"), QStringLiteral("G1")}, {QStringLiteral("category"), QStringLiteral("订单")},
                                                 {QStringLiteral("astname"), QStringLiteral("A")}, {QStringLiteral("colorno"), QStringLiteral("红")},
                                                 {QStringLiteral("S1"), 4}, {QStringLiteral("S2"), 6}, {QStringLiteral("xh"), 1}, {QStringLiteral("item"), 1}});
}

TfrmPurchaseEdit *openPurchase(const QString &no, int code)
{
    lists::RecordRequest r;
    r.moduleCode = code;
    r.key = no;
    return TfrmPurchaseEdit::open(r);
}

// Finds a menu entry by the command number in its data; Export is also accepted by its caption, so
// it is found even if its data does not carry the number. The first match wins, and nullptr means
// that no entry fits. The editor must already have its Excel button with a menu, which excel()
// checks before calling this.
QAction *excelItem(TfrmPurchaseEdit *ed, quotations::ExcelCommand command)
{
    for (QAction *a : ed->findChildren<QToolButton *>(QStringLiteral("RxSpeedButton1")).value(0)->menu()->actions())
        if (a->data().toInt() == int(command) || (command == quotations::ExcelCommand::Export && a->text() == QStringLiteral("导出EXCEL")))
            return a;
    return nullptr;
}

} // namespace

// Binds fill to the fixture's macro, so the tests that run on each database kind start from the
// same contracts. It has to be a macro because it declares the variable var in the scope of the
// test.
#define PRINT_ENV(var) KV_PRINT_ENV(var, fill)

// Qt Test calls initTestCase once, then init and cleanup around every data row, and fills the rows
// of each test from its _data method. The output folder out_ and the list opened_ come from the
// print fixture. The tests range from pure rule checks on hand-made facts to a real editor on a
// seeded database.
class TestPurchasePrint : public QObject, kvtest::PrintFixture {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(startPrintTests());
        // The shipped Excel templates beside the report folder of the test's installation.
        const QDir source(qEnvironmentVariable("KORVALIS_SOURCE_DIR") + QStringLiteral("/templates/ExcelTemplate"));
        // A missing folder would give an empty file list, and the copy loop would pass without
        // copying anything. Checking first turns a wrong or unset source directory into a failure
        // that names the path.
        QVERIFY2(source.exists(), qPrintable(source.path()));
        const QDir target(excel::excelTemplateFolder());
        QVERIFY(QDir().mkpath(target.path()));
        // QFile::copy does not overwrite, so a file of the same name already in the target folder
        // fails the setup.
        for (const QString &f : source.entryList(QDir::Files))
            QVERIFY(QFile::copy(source.filePath(f), target.filePath(f)));
    }
    void init() { startPrintTest(); }
    void cleanup()
    {
        // A failed check returns from the test at once, so the hooks are reset here, where it
        // happens after failures too. The Excel hooks set by excel() hold references to its local
        // variables and must not be called once that test has returned.
        printing::setTemplateFileHook({});
        quotations::setExcelDialogHooks({});
        kvtest::closeQuietly(TfrmPurchaseEdit::instance());
        endPrintTest();
    }

    // kind × command × format × export right × approval switch × zt → the refusal, or the
    // template the command takes.
    void refusals_data()
    {
        // The kind is a module code: 5 is purchase, 7 sales and 13 processing. The expected column
        // serves two purposes, and the test tells them apart by the .xml ending.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("format"); // the format box's index
        QTest::addColumn<bool>("exportRight");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<QString>("zt");
        QTest::addColumn<QString>("expected"); // a refusal, or the template's file name
        const QString A = QStringLiteral("已审批"), N = QStringLiteral("未审批");
        const QString approve = QStringLiteral("该合同未审批过，请先审批后再打印。"), none = QStringLiteral("没有该格式的报表");
        const QString exportText = QStringLiteral("您没有导出资料的权限。");
        // The command is passed as int because QFETCH reads a column with exactly the type it was
        // declared with, and the column is declared int.
        auto row = [](const char *name, int kind, O c, int format, bool right, bool sw, const QString &zt, const QString &expected) {
            QTest::newRow(name) << kind << int(c) << format << right << sw << zt << expected;
        };
        // The right first, with each command's own text.
        row("print without the right", 5, O::Print, 0, false, true, N, QStringLiteral("您没有打印合同的权限。"));
        row("word without the right", 5, O::Word, 0, false, false, A, exportText);
        // Two refusals would apply here, the missing right and the unapproved contract. The
        // expected text is that of the right, which pins down the order of the checks. The Word
        // row above has an approved contract and the switch off, so only the right can refuse it.
        row("pdf without the right", 13, O::Pdf, 1, false, true, N, exportText);
        row("mail without the right", 7, O::Email, 0, false, false, A, QStringLiteral("您没有发电子邮件的权限。"));
        row("design without the right", 5, O::TemplateDesign, 0, false, false, A, QStringLiteral("您没有修改模版的权限。"));
        // Then the kind's own approval switch, for print, Word, PDF and e-mail.
        row("purchase print unapproved", 5, O::Print, 0, true, true, N, approve);
        row("sales word unapproved", 7, O::Word, 0, true, true, N, approve);
        row("processing mail unapproved", 13, O::Email, 0, true, true, N, approve);
        // Format index 2 does not exist for sales and the contract is unapproved as well; the
        // approval text has to win. With the switch off, the same index gives the missing-report
        // text in the rows further down.
        row("sales unapproved before its format", 7, O::Pdf, 2, true, true, N, approve);
        // Preview passes with no export right, the switch on and an unapproved contract, so
        // neither check may apply to it. The design row below shows that design skips the approval
        // check but, as seen above, not the right.
        row("purchase preview unapproved", 5, O::Preview, 0, false, true, N, QStringLiteral("purchase1.xml"));
        row("purchase design unapproved", 5, O::TemplateDesign, 5, true, true, N, QStringLiteral("orderdetails1.xml"));
        row("purchase print approved", 5, O::Print, 3, true, true, A, QStringLiteral("purchase4.xml"));
        row("purchase pdf switch off", 5, O::Pdf, 1, true, false, N, QStringLiteral("purchase2.xml"));
        row("purchase 技术标准", 5, O::Word, 6, true, false, N, QStringLiteral("standard.xml"));
        // Then the formats the kind has no report for.
        row("sales format three", 7, O::Print, 2, true, false, N, none);
        row("sales format four in preview", 7, O::Preview, 3, false, false, N, none);
        row("sales format two", 7, O::Pdf, 1, true, false, N, QStringLiteral("salesgs2.xml"));
        row("sales format one", 7, O::Email, 0, true, true, A, QStringLiteral("sales.xml"));
        row("sales 技术标准", 7, O::Pdf, 6, true, false, N, QStringLiteral("standard.xml"));
        row("sales design format three", 7, O::TemplateDesign, 2, true, false, N, QStringLiteral("销售合同没有格式三和格式四"));
        row("processing format two", 13, O::Word, 1, true, false, N, none);
        row("processing format four", 13, O::Preview, 3, true, false, N, none);
        row("processing format one", 13, O::Pdf, 0, true, false, N, QStringLiteral("jiagong.xml"));
        row("processing requirements", 13, O::Pdf, 5, true, false, N, QStringLiteral("orderdetails1.xml"));
        row("processing design format two", 13, O::TemplateDesign, 1, true, false, N, QStringLiteral("加工合同没有格式二，格式三和格式四"));
        // Design refuses index 6 for processing with the same text as formats two to four,
        // although the text does not mention 技术标准. Index 5, in the next row, is allowed.
        row("processing design 技术标准", 13, O::TemplateDesign, 6, true, false, N, QStringLiteral("加工合同没有格式二，格式三和格式四"));
        row("processing design requirements", 13, O::TemplateDesign, 5, true, false, N, QStringLiteral("orderdetails1.xml"));
    }
    void refusals()
    {
        QFETCH(int, kind);
        QFETCH(int, command);
        QFETCH(int, format);
        QFETCH(bool, exportRight);
        QFETCH(bool, switchOn);
        QFETCH(QString, zt);
        QFETCH(QString, expected);
        forms::GuardContext context;
        // These rights are held constant so that a refusal can only come from the export right,
        // the approval switch, the state or the format. No database or editor is needed, as the
        // facts are built by hand.
        context.rights.granted = context.rights.enter = context.rights.modify = true;
        context.rights.exportRight = exportRight;
        context.approvalSwitch = switchOn;
        const forms::RecordFacts facts{zt, QStringLiteral("业务一部"), QStringLiteral("张三")};
        const lists::DocumentKind &k = purchaseSpecFor(kind);
        // Makes sure the lookup returned the requested kind, since the rows would otherwise be
        // checked against another kind's rules.
        QCOMPARE(k.moduleCode, kind);
        const auto refusal = contractOutputRefusal(k, O(command), context, facts, format);
        if (expected.endsWith(QStringLiteral(".xml"))) {
            QVERIFY2(!refusal, qPrintable(refusal.value_or(QString())));
            lists::PrintRequest r;
            r.moduleCode = kind;
            // The format box counts from 0 and layouts count from 1: index 3 asks for layout 4,
            // which for a purchase contract is purchase4.xml.
            r.layout = format + 1;
            const lists::TemplateChoice c = lists::chooseTemplate(k.print, r, {});
            QVERIFY2(c.ok(), qPrintable(c.message));
            QCOMPARE(QFileInfo(c.file).fileName(), expected);
        } else {
            // A missing refusal turns into an empty string, which differs from every expected
            // text, so a command that wrongly passes fails here.
            QCOMPARE(refusal.value_or(QString()), expected);
        }
    }

    // Every purchase-side template on P1 (30 lines, materials, requirements, assortment):
    // laid out, Chinese on the first page, every item on the paper; an overlay puts each of
    // its items where the full layout puts the same text.
    void templates_data()
    {
        QTest::addColumn<QString>("kind"); // the database
        QTest::addColumn<int>("module"); // the kind of contract
        QTest::addColumn<int>("layout");
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("expected"); // a text of the first page
        // Each purchase format is laid out twice, as the full form and as the overlay with the
        // suffix a. The full one is recognised by its title. The overlay leaves the title out, so
        // its row looks for a line's goods name instead.
        for (int n = 1; n <= 4; ++n) {
            QTest::newRow(qPrintable(QStringLiteral("purchase%1").arg(n))) << QStringLiteral("sqlite") << 5 << n << true << QStringLiteral("购货合同");
            QTest::newRow(qPrintable(QStringLiteral("purchase%1a").arg(n))) << QStringLiteral("sqlite") << 5 << n << false << QStringLiteral("玩具熊1");
        }
        QTest::newRow("orderdetails1") << QStringLiteral("sqlite") << 5 << 6 << true << QStringLiteral("短毛绒");
        QTest::newRow("standard") << QStringLiteral("sqlite") << 5 << 7 << true << QStringLiteral("符合欧盟玩具安全标准");
        QTest::newRow("sales") << QStringLiteral("sqlite") << 7 << 1 << true << QStringLiteral("销售合同");
        QTest::newRow("salesgs2") << QStringLiteral("sqlite") << 7 << 2 << true << QStringLiteral("销售合同");
        QTest::newRow("jiagong") << QStringLiteral("sqlite") << 13 << 1 << true << QStringLiteral("棉花");
    }
    void templates()
    {
        QFETCH(int, module);
        QFETCH(int, layout);
        QFETCH(bool, full);
        QFETCH(QString, expected);
        KV_WINDOW_ENV_OF(env, QStringLiteral("sqlite"), fill);
        PrintHub hub(env->db);
        printHub = &hub;
        // Both rights are granted because the rows cover purchase as well as sales contracts, and
        // the prepared report should not depend on a missing one.
        kvtest::grant(Right::caigou);
        kvtest::grant(Right::xiaoshou);
        const QString no = module == 5 ? QStringLiteral("P1") : module == 7 ? QStringLiteral("S1") : QStringLiteral("J1");
        lists::PrintRequest r{.moduleCode = module, .key = no, .companyId = QStringLiteral("01"), .layout = layout, .full = full};
        r.cg = r.xs = QStringLiteral("1");
        report::PreparedReport pages;
        QString error;
        QVERIFY2(printing::prepareRequest(r, &pages, &error), qPrintable(error));
        QVERIFY(pages.pageCount() >= 1);
        QVERIFY2(pages.pageText(0).contains(expected), qPrintable(pages.pageText(0)));
        // Layout 6, the requirements sheet, is the one layout that need not show the contract
        // number on its first page.
        QVERIFY2(pages.pageText(0).contains(no) || layout == 6, qPrintable(pages.pageText(0)));
        const QRectF paper(QPointF(0, 0), pages.paperMm);
        // normalized() turns rectangles with a negative width or height the right way round before
        // the test. Shrinking each side by 0.01 mm lets an item that touches the paper's edge pass
        // despite rounding: one starting at -0.005 mm is accepted, one at -0.5 mm is not.
        for (const report::Page &p : pages.pages)
            for (const report::PageItem &item : p.items)
                QVERIFY2(paper.contains(item.rect.normalized().adjusted(0.01, 0.01, -0.01, -0.01)),
                         qPrintable(QStringLiteral("%1 at %2,%3").arg(item.plainText()).arg(item.rect.x()).arg(item.rect.y())));
        // A line may land on any page, so the text of all pages is joined before looking for the
        // last one.
        if (module == 5 && layout <= 4) {
            // 30 lines: more than one page, the last line printed.
            QString all;
            for (int i = 0; i < pages.pageCount(); ++i)
                all += pages.pageText(i);
            QVERIFY2(all.contains(QStringLiteral("玩具熊30")), qPrintable(all));
        }
        if (!full) {
            r.full = true;
            report::PreparedReport fullPages;
            QVERIFY2(printing::prepareRequest(r, &fullPages, &error), qPrintable(error));
            auto place = [](const report::PageItem &item) {
                const QRectF r = item.rect;
                return QStringLiteral("%1@%2,%3,%4,%5").arg(item.text).arg(r.x(), 0, 'f', 2).arg(r.y(), 0, 'f', 2).arg(r.width(), 0, 'f', 2)
                    .arg(r.height(), 0, 'f', 2);
            };
            QSet<QString> where;
            for (const report::PageItem &item : fullPages.pages.front().items)
                if (item.kind == report::ItemKind::Text && !item.text.isEmpty())
                    where.insert(place(item));
            // Counts the compared texts, because a loop over an empty overlay would pass without
            // checking anything. Lines, pictures and empty texts are left out, as the set of the
            // full page holds only non-empty texts.
            int placed = 0;
            for (const report::PageItem &item : pages.pages.front().items) {
                if (item.kind != report::ItemKind::Text || item.text.isEmpty())
                    continue;
                QVERIFY2(where.contains(place(item)), qPrintable(place(item)));
                ++placed;
            }
            QVERIFY(placed > 30);
            // The form's own texts stay out of the overlay.
            QVERIFY(!pages.pageText(0).contains(QStringLiteral("购货合同")));
        }
        // The hub is a local variable, so the shared pointer is cleared before it goes out of
        // scope.
        printHub = nullptr;
    }

    // Print with no default delivery date asks first: "是" leaves the focus on the date and
    // prints nothing; "否" saves, closes the editor and shows the hub on P1's format.
    void deliveryQuestion_data() { kvtest::addDbKinds(); }
    void deliveryQuestion()
    {
        PRINT_ENV(env);
        kvtest::MessageBoxes boxes;
        TfrmPurchaseEdit *ed = openPurchase(QStringLiteral("P1"), 5);
        QVERIFY(ed);
        ed->show();
        // The focus checks further down need a window that is really on screen, so the test waits
        // for it before sending keys.
        QVERIFY(QTest::qWaitForWindowExposed(ed));
        ed->formatBox()->setFocus();
        QTest::keyClick(ed->formatBox(), Qt::Key_Down);
        QCOMPARE(ed->formatBox()->currentText(), QStringLiteral("格式二"));
        QAction *print = ed->commandAction(int(PurchaseCommand::Print));
        QVERIFY(print && print->isEnabled());
        boxes.answerYes = true;
        print->trigger();
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("默认交货日期没有输入，是否输入？")});
        QVERIFY(ed->isVisible());
        QVERIFY(!TfrmPrint::instance()->isVisible());
        QWidget *date = ed->form()->control(QStringLiteral("delivery"));
        QVERIFY(date);
        // The date control may pass the focus on to an inner editor, so a focused child counts as
        // well.
        QVERIFY(date->hasFocus() || date->isAncestorOf(QApplication::focusWidget()));

        boxes.shown.clear();
        boxes.answerYes = false;
        // An unsaved change gives the next print something to save; finding 宁波 in the table
        // afterwards proves that the save took place.
        ed->form()->dataset()->setValue(QStringLiteral("splace"), QStringLiteral("宁波"));
        print->trigger();
        // Objects released with deleteLater go only when their deferred delete events are handled,
        // so these are delivered by hand. The last check therefore accepts an editor that is gone
        // as well as one that is hidden.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("默认交货日期没有输入，是否输入？")});
        QCOMPARE(kvtest::firstValue(env->db, QStringLiteral("select splace from contract where cntr_id='P1'")).toString(), QStringLiteral("宁波"));
        TfrmPrint *hub = TfrmPrint::instance();
        QVERIFY(hub->isVisible());
        QCOMPARE(hub->windowTitle(), QStringLiteral("打印购货合同:P1"));
        // 格式二 has index 1 in the box and arrives at the hub as layout 2.
        QCOMPARE(hub->request().layout, 2);
        QVERIFY(hub->fullButton->isVisibleTo(hub));
        QVERIFY(!TfrmPurchaseEdit::instance() || !TfrmPurchaseEdit::instance()->isVisible());
    }

    // A save that fails outputs nothing (print, PDF); the approval switch refuses the print
    // of an unapproved contract before anything is saved.
    void failedSavePrintsNothing_data() { kvtest::addDbKinds(); }
    void failedSavePrintsNothing()
    {
        PRINT_ENV(env);
        kvtest::MessageBoxes boxes;
        // With a delivery date in place the question about it does not come up, so the message box
        // expected below belongs to the failed save. The date is written before the editor opens
        // and loads the contract.
        QVERIFY(exec(env->db, QStringLiteral("update contract set delivery=:d where cntr_id='P1'"),
                     {{QStringLiteral("d"), QDateTime(QDate(2026, 6, 1), QTime(0, 0))}}));
        TfrmPurchaseEdit *ed = openPurchase(QStringLiteral("P1"), 5);
        QVERIFY(ed);
        ed->show();
        ed->form()->dataset()->setValue(QStringLiteral("splace"), QStringLiteral("上海"));
        QVERIFY(kvtest::refuseWrites(env->db, QStringLiteral("contract"), QStringLiteral("update"), true));
        QVERIFY(!ed->outputCommand(O::Print));
        QVERIFY(!boxes.shown.isEmpty());
        QVERIFY(!TfrmPrint::instance()->isVisible());
        QVERIFY(ed->isVisible());
        // Answers the save dialog with a path that has no suffix; an exported file would end up as
        // failed.pdf, which is the name checked below.
        printing::setSaveFileHook([this](const QString &, const QString &) { return out_.filePath(QStringLiteral("failed")); });
        QVERIFY(!ed->outputCommand(O::Pdf));
        QVERIFY(opened_.isEmpty());
        QVERIFY(!QFileInfo::exists(out_.filePath(QStringLiteral("failed.pdf"))));
        // Writes are allowed again, so from here on only the approval switch can stop the output.
        QVERIFY(kvtest::refuseWrites(env->db, QStringLiteral("contract"), QStringLiteral("update"), false));
        // The switch on: refused before the save.
        boxes.shown.clear();
        QVERIFY(exec(env->db, QStringLiteral("update yuqi set ghsp=:on"), {{QStringLiteral("on"), true}}));
        // The fixture's database serves the later cases: the switch goes off again.
        const auto switchOff = qScopeGuard([&] {
            exec(env->db, QStringLiteral("update yuqi set ghsp=:on"), {{QStringLiteral("on"), false}});
            dtmdlDocument->adodtstYuqi->requery();
        });
        // The switch is read from a loaded dataset, so the changed row takes effect only after a
        // requery. The guard above does the same when it puts the value back, and it also runs
        // when a check fails.
        QVERIFY(dtmdlDocument->adodtstYuqi->requery());
        QVERIFY(!ed->outputCommand(O::Print));
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("该合同未审批过，请先审批后再打印。")});
        // The edit to 上海 is still pending in the editor and writes are no longer refused, so its
        // absence from the table shows that the refusal came before any save.
        QVERIFY(kvtest::firstValue(env->db, QStringLiteral("select splace from contract where cntr_id='P1'")).toString() != QStringLiteral("上海"));
    }

    // The Excel menu of the purchase editor: its items, the button disabled on "制作要求" and
    // "技术标准", Purchase1 filled with the contract and read back; without the purchase flag
    // no price or amount reaches the sheet.
    void excel_data()
    {
        QTest::addColumn<bool>("prices");
        QTest::newRow("with the purchase flag") << true;
        QTest::newRow("without it") << false;
    }
    void excel()
    {
        QFETCH(bool, prices);
        KV_WINDOW_ENV_OF(env, QStringLiteral("sqlite"), fill);
        PrintHub hub(env->db);
        printHub = &hub;
        // The second argument decides whether the purchase flag is granted, so the two rows differ
        // in nothing but this right.
        kvtest::grant(Right::caigou, prices);
        kvtest::MessageBoxes boxes;
        // The bool becomes 1 or 0 in the name, giving p1-1 and p1-0, so the second row cannot read
        // back the workbook of the first.
        const QString target = out_.filePath(QStringLiteral("p1-%1").arg(prices));
        QStringList opened;
        // The hooks replace the dialogs and the opening of files. The save target is returned
        // without a suffix and the export adds .xlsx; opened files are only recorded, so no other
        // program starts.
        quotations::setExcelDialogHooks({.saveTarget = [&](QWidget *, const QString &) { return target; },
                                         .pickTemplate = {},
                                         .openFile = [&](const QUrl &u) { opened << u.toLocalFile(); return true; }});
        TfrmPurchaseEdit *ed = openPurchase(QStringLiteral("P1"), 5);
        QVERIFY(ed);
        ed->show();
        auto *button = ed->findChild<QToolButton *>(QStringLiteral("RxSpeedButton1"));
        QVERIFY(button);
        QStringList items;
        for (QAction *a : button->menu()->actions())
            items << a->text();
        QCOMPARE(items, (QStringList{"导出EXCEL", "修改EXCEL模版", "调整EXCEL产品图片大小", "模版说明"}));
        // Index 5 is 制作要求 and index 6 is 技术标准. Going back to 0 matters for the export as well,
        // since it selects the first format before the command is triggered.
        ed->formatBox()->setCurrentIndex(5);
        QVERIFY(!button->isEnabled());
        ed->formatBox()->setCurrentIndex(6);
        QVERIFY(!button->isEnabled());
        ed->formatBox()->setCurrentIndex(0);
        QVERIFY(button->isEnabled());
        excelItem(ed, quotations::ExcelCommand::Export)->trigger();
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join('|')));
        QCOMPARE(opened, QStringList{target + QStringLiteral(".xlsx")});
        excel::Workbook b;
        QString error;
        QVERIFY2(b.load(target + QStringLiteral(".xlsx"), &error), qPrintable(error));
        const excel::Sheet &s = b.sheet(0);
        QString all;
        // Cells are numbered from 1. Each text is followed by a bar, so a search for |P1| matches
        // a whole cell and not part of a longer text; the very first cell has no bar in front of
        // it.
        for (int r = 1; r <= s.rowCount(); ++r)
            for (int c = 1; c <= s.columnCount(); ++c)
                all += excel::cellText(s.cell(r, c)) + QLatin1Char('|');
        QVERIFY2(all.contains(QStringLiteral("|P1|")) && all.contains(QStringLiteral("宁波玩具厂")) && all.contains(QStringLiteral("玩具熊30"))
                     && all.contains(QStringLiteral("符合国家标准")),
                 qPrintable(all));
        QVERIFY2(!all.contains(QLatin1Char('{')), qPrintable(all));
        // 2.5 a piece, 25 a line: there only with the flag.
        QCOMPARE(all.contains(QStringLiteral("|2.5|")), prices);
        // Comparing with prices checks both directions: the amount must be there with the flag and
        // absent without it. The bars keep 250 or 12.25 from counting as 25.
        QCOMPARE(all.contains(QStringLiteral("|25|")), prices);
        // 模版说明 opens the purchase guide.
        opened.clear();
        // The list was emptied first because it still held the exported workbook; now it must
        // contain the guide alone.
        excelItem(ed, quotations::ExcelCommand::Guide)->trigger();
        QCOMPARE(opened, QStringList{QDir(excel::excelTemplateFolder()).filePath(QStringLiteral("购货合同.xlsx"))});
        printHub = nullptr;
    }
};

// Creates the QApplication that the widgets need and runs the class. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPurchasePrint)
#include "test_purchaseprint.moc"
