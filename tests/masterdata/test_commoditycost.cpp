// The commodity editor's cost sheet, material list, price summary and histories, data sheet and
// print options, driven through the window's controls where a user would use them.
#include "app/install.h"
#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/session.h"
#include "data/logincontext.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "forms/picktarget.h"
#include "lists/documentkind.h"
#include "masterdata/commodity/commodityedit.h"
#include "masterdata/commodity/commoditylogic.h"
#include "masterdata/commodity/comprint.h"
#include "masterdata/commodity/costpage.h"
#include "masterdata/commodity/datasheet.h"
#include "masterdata/commodity/historypage.h"
#include "masterdata/commodity/materiallist.h"
#include "masterdata/commodity/materials.h"
#include "platform/report/reportdata.h"
#include "platform/report/templateeditor.h"
#include "platform/rtf/richtexteditor.h"
#include "platform/rtf/rtf.h"
#include "printing/emailchoice.h"
#include "printing/printhub.h"
#include "printing/reportoutput.h"
#include "support/printfixture.h"
#include "support/messageboxes.h"
#include "support/reportfolder.h"
#include "support/faults.h"
#include "support/windowenv.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <xlsxwriter.h>

using namespace kv;
using namespace kv::commodity;

namespace {

using kvtest::insert;

using kvtest::row;

// The fixture, on the shell's persons (张三 "002" may change every commodity; 王五 "004" has no
// entry for the catalogue and sees it read-only):
//   M1  no cost sheet, no material lines;  M2  a cost row of its own ("直接分摊", 营业税, 6 %)
//   D1  imperial carton 24 × 16 × 12 in, factory price 8, export price 1.25, supplier S1
//   D2  metric carton 60 × 40 × 30 cm
//   materials Ab-1 (unit TKG = 千克), 50%off, XY_1, O'Brien
//   D1 has one export contract line E1/1 at 2.00 and one purchase line B1/1 at 8.00 bought for it
bool fill(const Db &db)
{
    // The permit goes on top of the seeded persons, so seedPersons() has to succeed first. A false
    // return ends the fixture here, before a commodity is inserted.
    if (!shelltest::seedPersons(db) || !shelltest::addPermits(db, QStringLiteral("002"), {{"商品资料", 3, 2, true, "全部"}}))
        return false;
    // Inserts one commodity. The map is taken by value because owner, department and code are
    // added to it here. Callers pass only what makes a record differ: item("M1", {}) gives a
    // metric commodity of 张三 in 业务一部 with no sizes and no prices.
    const auto item = [&](const char *code, QVariantMap values) {
        values.insert(QStringLiteral("bianhao"), QString::fromUtf8(code));
        values.insert(QStringLiteral("salesman"), QStringLiteral("张三"));
        values.insert(QStringLiteral("depart"), QStringLiteral("业务一部"));
        // QVariantMap::insert() replaces the value of an existing key, so the default goes in only
        // when the caller named no system. Without the test D1 would turn from 英制 into 公制, and its
        // 24 × 16 × 12 would no longer be read as inches.
        if (!values.contains(QStringLiteral("metric")))
            values.insert(QStringLiteral("metric"), QStringLiteral("公制"));
        return insert(db, QStringLiteral("commodity"), values);
    };
    // The inserts run from left to right and && stops at the first that fails, so fill() is true
    // only for a complete fixture. M3 is kept apart for the read-only test: costSheet() stores a
    // cost row for M1 and M2 starts with one, while that test has to count none.
    return insert(db, QStringLiteral("gunit"), row({{"unit_e", QStringLiteral("TKG")}, {"unit_c", QStringLiteral("千克")}}))
        && insert(db, QStringLiteral("customer"), row({{"cust_id", QStringLiteral("S1")}, {"customer", QStringLiteral("S1 Factory")}, {"brief", QStringLiteral("S1")},
                                                       {"fenlei", QStringLiteral("供应商")}}))
        && item("M1", {}) && item("M2", {}) && item("M3", {})
        && insert(db, QStringLiteral("goodscost"), row({{"bianhao", QStringLiteral("M2")}, {"choice", QStringLiteral("直接分摊")},
                                                        {"category", QStringLiteral("营业税")}, {"taxrate", 6.0}}))
        && item("D1", {{QStringLiteral("metric"), QStringLiteral("英制")}, {QStringLiteral("length"), 24.0}, {QStringLiteral("width"), 16.0},
                       {QStringLiteral("height"), 12.0}, {QStringLiteral("rmbprice"), 8.0}, {QStringLiteral("usdprice"), 1.25},
                       {QStringLiteral("cust_id"), QStringLiteral("S1")}, {QStringLiteral("unit"), QStringLiteral("PCS")}})
        && item("D2", {{QStringLiteral("length"), 60.0}, {QStringLiteral("width"), 40.0}, {QStringLiteral("height"), 30.0}})
        && insert(db, QStringLiteral("material"), row({{"dm", QStringLiteral("Ab-1")}, {"item", QStringLiteral("钢管")}, {"unit", QStringLiteral("TKG")},
                                                       {"unitprice", 2.5}, {"category", QStringLiteral("金属")}}))
        && insert(db, QStringLiteral("material"), row({{"dm", QStringLiteral("50%off")}, {"item", QStringLiteral("折扣料")}}))
        && insert(db, QStringLiteral("material"), row({{"dm", QStringLiteral("XY_1")}, {"item", QStringLiteral("下划线料")}}))
        && insert(db, QStringLiteral("material"), row({{"dm", QStringLiteral("O'Brien")}, {"item", QStringLiteral("奥'料")}}))
        && insert(db, QStringLiteral("contract"), row({{"cntr_id", QStringLiteral("E1")}, {"cntr_type", QStringLiteral("出口合同")}, {"salesman", QStringLiteral("张三")},
                                                       {"depart", QStringLiteral("业务一部")}, {"cust_id", QStringLiteral("S1")}}))
        && insert(db, QStringLiteral("cdetails"), row({{"cntr_id", QStringLiteral("E1")}, {"gsitem", QStringLiteral("D1")}, {"unitprice", 2.0}, {"quantity", 10.0},
                                                       {"amount", 20.0}, {"xvhao", 1}}))
        && insert(db, QStringLiteral("contract"), row({{"cntr_id", QStringLiteral("B1")}, {"cntr_type", QStringLiteral("购货合同")}, {"salesman", QStringLiteral("张三")},
                                                       {"depart", QStringLiteral("业务一部")}, {"cust_id", QStringLiteral("S1")}, {"wxht", QStringLiteral("E1")}}))
        && insert(db, QStringLiteral("cdetails"), row({{"cntr_id", QStringLiteral("B1")}, {"gsitem", QStringLiteral("D1")}, {"unitprice", 8.0}, {"quantity", 10.0},
                                                       {"amount", 80.0}, {"xvhao", 1}}));
}

// The window environment of `kind` (the data column), with 张三 or another person signed in.
kvtest::WindowEnv *envOf(const QString &kind, const QString &person, QString *why)
{
    // fill is handed over as a callback and supplies this suite's records. A null return means
    // there is no environment for `kind`, with the reason in *why; COST_ENV turns that into a skip
    // or a failure.
    return kvtest::windowEnv(kind, fill, {.person = person, .freshModules = true}, why);
}

// Starts a test body: declares `kind` from the data row, the reason string and the environment
// pointer `var`. QFAIL and QSKIP return from the enclosing function, so this belongs directly in
// the test slot and not in a helper. With CI set a missing environment fails the test; elsewhere
// it is skipped. It expands to several statements and declarations, so it can't follow an if
// without braces or be used twice in one scope.
#define COST_ENV(var, person)                                                                       \
    QFETCH(QString, kind);                                                                          \
    QString why_;                                                                                   \
    kvtest::WindowEnv *var = envOf(kind, QStringLiteral(person), &why_);                            \
    if (!var) {                                                                                     \
        if (qEnvironmentVariableIsSet("CI")) QFAIL(qPrintable(why_));                               \
        QSKIP(qPrintable(why_));                                                                    \
    }

// Reads one number, with the commodity code bound as :c. A NULL converts to 0.0, so a check
// against a non-zero figure fails for a value that was not stored, while a check against 0 could
// not tell the two apart.
double stored(const Db &db, const QString &sql, const QString &code)
{
    return kvtest::firstValue(db, sql, {{QStringLiteral("c"), code}}).toDouble();
}

// Replaces the content of a field by keystrokes and finishes the edit, which is what starts the
// calculation on the cost page. QVERIFY2 returns only from this helper: a missing field marks the
// test as failed, but the caller carries on with its next line.
void typeInto(forms::Form *form, const QString &field, const QString &text)
{
    auto *e = form->controlAs<QLineEdit>(field);
    QVERIFY2(e, qPrintable(field));
    e->setFocus();
    // With the old text selected the first key replaces it. Without this, typing 99 over a 10
    // would add to the figure already there.
    e->selectAll();
    QTest::keyClicks(e, text);
    // Focus is still in the box here, so the signal for leaving it is emitted by hand. The
    // recalculated amounts can then be read as soon as typeInto() returns.
    emit e->editingFinished();
}

// Chooses a page through a real click in the middle of its tab, so the click has to land on a tab
// that can be reached, unlike setCurrentIndex(), which some tests use when the click is not the
// point. A failed comparison ends only this helper.
void clickTab(QTabWidget *tabs, int index)
{
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
    QCOMPARE(tabs->currentIndex(), index);
}

using kvtest::typeCell;

// A workbook of the material layout: row 1 headings, then the rows given.
QString workbook(const QTemporaryDir &dir, const QString &name, const QList<QStringList> &rows)
{
    const QString path = dir.filePath(name);
    // libxlsxwriter collects the cells and produces the file in workbook_close(), which also frees
    // the workbook together with its worksheet. The file can therefore be read only after that
    // call, and ws needs no release of its own.
    lxw_workbook *wb = workbook_new(path.toUtf8().constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    const char *const heads[] = {"材料代码", "材料名称", "单位", "单价", "材料类别"};
    for (int c = 0; c < 5; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), heads[c], nullptr);
    // Sheet row 0 holds the headings, so rows[r] lands in row r + 1, which a user counts as row r
    // + 2: the second entry of the list is "第 3 行" in the import's message. A list shorter than
    // five leaves its last cells empty.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            bool isNumber = false;
            const double n = rows[r][c].toDouble(&isNumber);
            // Only the price column gets numeric cells, and only when the text parses: "3.5"
            // becomes the number 3.5, while "abc" stays text. That is how a test puts letters
            // where a price belongs. Digits in another column remain text.
            if (c == 3 && isNumber)
                worksheet_write_number(ws, lxw_row_t(r + 1), lxw_col_t(c), n, nullptr);
            else
                worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c), rows[r][c].toUtf8().constData(), nullptr);
        }
    workbook_close(wb);
    return path;
}

// Ends an editor whatever state its record is in: pending changes are discarded first, then the
// window closes without saving. Null is accepted because cleanup() passes on whatever instance()
// returns. Callers must not use the pointer afterwards.
void closeEditor(TfrmCommodityEdit *ed)
{
    if (ed) {
        ed->discard();
        ed->closeWithoutSaving();
    }
    // Objects given to deleteLater() are normally destroyed once control is back in the event
    // loop, which a running test does not reach by itself. Delivering the deferred deletes here
    // means the old editor is gone before the next one is opened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The report rows of one link of the data sheet.
const report::DataSource *linkOf(const lists::ReportLinks &links, const char *name)
{
    // The pointer returned still belongs to the entry in `links`, so it is good only as long as
    // that entry exists. After `links` is filled again the link has to be looked up anew. An
    // unknown name gives null.
    for (const auto &[link, rows] : links)
        if (link == QString::fromLatin1(name))
            return rows.get();
    return nullptr;
}

// A null source gives an invalid QVariant, which is also isNull() and converts to 0. A link that
// is absent would thus look like a withheld price, so tests that expect nulls check the pointer
// first.
QVariant valueOf(const report::DataSource *rows, int r, const char *field)
{
    return rows ? rows->value(r, rows->fieldIndex(QString::fromUtf8(field))) : QVariant();
}

} // namespace

// Each test has a _data function with a `kind` column, so it runs once or more per database kind,
// and COST_ENV picks the environment from it. The slots run in the order they are declared and
// leave records behind, so the order matters: the searches expect exactly the four seeded
// materials and stand before the import, which adds codes. opened_ and out_ come from the print
// fixture: the files an output opened, and the folder for generated ones.
class TestCommodityCost : public QObject, kvtest::PrintFixture {
    Q_OBJECT

private slots:
    // When this fails, Qt Test runs none of the test functions, so they can rely on the print
    // fixture being started.
    void initTestCase() { QVERIFY(startPrintTests()); }
    // Runs before every data row. Tests compare opened_ with a complete list of one file, so names
    // left from the row before would break them.
    void init() { opened_.clear(); }
    // Runs after every data row, also when a check has returned early from the test. The hooks
    // capture locals of the test by reference and printHub points to a local hub, so neither may
    // stay installed once the test function has ended.
    void cleanup()
    {
        printing::setSaveFileHook({});
        TfrmEmailChoice::setAddressHook({});
        closeEditor(TfrmCommodityEdit::instance());
        printHub = nullptr;
    }

    // The cost page of a commodity without a cost sheet: the defaults in memory, a material
    // line added by Ctrl+A and typed, the rates typed (each leaves its box: CalculateFee):
    //   line 10 × 10.00 → M 100; rates 10 / 5 / 8, tax 17 → 10.00, 5.00, 8.00; price 123 × 1.17
    //   = 143.91; tax 0.17 × 123 = 20.91.
    // The line's price changed to 20 (M 200) and saved without "计算价格": fees 20, 10, 16;
    // price 246 × 1.17 = 287.82, tax 41.82 are stored. A second save writes no second row.
    void costSheet_data() { kvtest::addDbKinds(); }
    void costSheet()
    {
        COST_ENV(env, "002");
        kvtest::MessageBoxes boxes;
        auto *ed = TfrmCommodityEdit::open(nullptr, QStringLiteral("M1"), nullptr, false);
        QVERIFY(ed);
        CostPage *page = ed->costPage();
        clickTab(ed->pages(), 4);
        Dataset *costs = page->form()->dataset();
        // The record exists only in the dataset: the default row is shown as one record while the
        // count in goodscost below is still 0. It reaches the table with the first save.
        QCOMPARE(costs->recordCount(), 1);
        QCOMPARE(costs->str(QStringLiteral("category")), QStringLiteral("增值税"));
        QCOMPARE(costs->str(QStringLiteral("choice")), QStringLiteral("按材料成本百分比分摊"));
        QCOMPARE(costs->num(QStringLiteral("taxrate")), 17.0);
        QVERIFY(page->choiceButton(false)->isChecked());
        QCOMPARE(kvtest::countOf(env->db, QStringLiteral("select count(*) from goodscost where bianhao='M1'")), 0); // not written yet

        forms::LineGrid *grid = page->materialsGrid();
        // Qt delivers a shortcut only to the active window. Without the activation and the wait,
        // Ctrl+A could be sent before the window manager has answered, and no line would be added.
        ed->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(ed));
        grid->view()->setFocus();
        QTest::keyClick(grid->view(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(grid->dataset()->recordCount(), 1);
        QCOMPARE(grid->dataset()->str(QStringLiteral("bianhao")), QStringLiteral("M1"));
        // The amount is quantity × price of the line, so it is complete only after the second
        // cell: 10 × 10 = 100. With a single line the footer has to show the same figure.
        typeCell(grid, QStringLiteral("quantity"), QStringLiteral("10"));
        typeCell(grid, QStringLiteral("unitprice"), QStringLiteral("10"));
        QCOMPARE(grid->dataset()->num(QStringLiteral("amount")), 100.0);
        QCOMPARE(grid->footerValue(QStringLiteral("amount")), 100.0);
        typeInto(page->form(), QStringLiteral("mngfeerate"), QStringLiteral("10"));
        typeInto(page->form(), QStringLiteral("salesfeerate"), QStringLiteral("5"));
        typeInto(page->form(), QStringLiteral("profitrate"), QStringLiteral("8"));
        // Each fee is its rate applied to the material total: 10 % of 100 is 10, 5 % is 5 and 8 %
        // is 8. Together with the 100 they make the 123 that the tax is put on.
        QCOMPARE(costs->num(QStringLiteral("mngfee")), 10.0);
        QCOMPARE(costs->num(QStringLiteral("salesfee")), 5.0);
        QCOMPARE(costs->num(QStringLiteral("proft")), 8.0);
        QCOMPARE(costs->num(QStringLiteral("price")), 143.91);
        QCOMPARE(costs->num(QStringLiteral("tax")), 20.91);
        // An amount typed under the rates is replaced from the rate when the box is left.
        typeInto(page->form(), QStringLiteral("mngfee"), QStringLiteral("99"));
        // The rate box still says 10 and the total is still 100, so leaving the amount box works
        // out 10 again and the typed 99 is lost.
        QCOMPARE(costs->num(QStringLiteral("mngfee")), 10.0);

        // Nothing is calculated between this edit and save(), so the stored figures show that
        // saving brings the fees up to date: the line is now 10 × 20 = 200 and the sum 200 + 20 +
        // 10 + 16 = 246.
        typeCell(grid, QStringLiteral("unitprice"), QStringLiteral("20"));
        QVERIFY(ed->save());
        // A column name can't be a bound parameter, so it is filled in through %1, while the
        // commodity code stays bound as :c in stored().
        const QString cost = QStringLiteral("select %1 from goodscost where bianhao=:c");
        QCOMPARE(stored(env->db, cost.arg(QStringLiteral("price")), QStringLiteral("M1")), 287.82);
        QCOMPARE(stored(env->db, cost.arg(QStringLiteral("tax")), QStringLiteral("M1")), 41.82);
        QCOMPARE(stored(env->db, cost.arg(QStringLiteral("taxrate")), QStringLiteral("M1")), 17.0);
        // The material line lives in a table of its own and has to be written by the same save as
        // the cost row: 10 × 20 = 200.
        QCOMPARE(stored(env->db, QStringLiteral("select amount from goods where bianhao=:c"), QStringLiteral("M1")), 200.0);
        QVERIFY(ed->save());
        QCOMPARE(kvtest::countOf(env->db, QStringLiteral("select count(*) from goodscost where bianhao='M1'")), 1);

        // Ctrl+L deletes the line without a question; the price follows at the next calculation.
        grid->view()->setFocus();
        QTest::keyClick(grid->view(), Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(grid->dataset()->recordCount(), 0);
        QVERIFY(boxes.shown.isEmpty());
        // Deleting the line leaves the price as it was; 287.82 still includes the 200 of the line
        // that is gone.
        QCOMPARE(costs->num(QStringLiteral("price")), 287.82);
        // This command adds up the fees as they stand and does not work them out from the rates.
        // From the rates every fee would be 0 with no material left, and the price 0 as well, so
        // 53.82 tells the two ways apart.
        QVERIFY(ed->runCommand(int(Command::CostPrice)));
        // M 0, amounts 20, 10, 16 as they stand: 46 × 1.17 = 53.82
        QCOMPARE(costs->num(QStringLiteral("price")), 53.82);
        // Pictures are taken only on request through KV_SHOTS. The kind in the name keeps the run
        // on one database from overwriting the picture of the other.
        if (qEnvironmentVariableIsSet("KV_SHOTS"))
            ed->grab().save(QStringLiteral("/tmp/commodity-cost-%1.png").arg(kind));
        closeEditor(ed);
    }

    // A cost row that has its method keeps it; "直接分摊" hides the rates, and clicking back
    // to the rates shows them and works the amounts out from them.
    void method_data() { kvtest::addDbKinds(); }
    void method()
    {
        COST_ENV(env, "002");
        auto *ed = TfrmCommodityEdit::open(nullptr, QStringLiteral("M2"), nullptr, false);
        QVERIFY(ed);
        clickTab(ed->pages(), 4);
        CostPage *page = ed->costPage();
        Dataset *costs = page->form()->dataset();
        // The row's own values have to survive loading. A row without them would show the defaults
        // that costSheet() sees, 增值税 and 17.
        QCOMPARE(costs->str(QStringLiteral("category")), QStringLiteral("营业税"));
        QCOMPARE(costs->num(QStringLiteral("taxrate")), 6.0);
        // choiceButton(true) is "直接分摊", where amounts are typed, and choiceButton(false) is the
        // way by rates.
        QVERIFY(page->choiceButton(true)->isChecked());
        // isHidden() asks about the control itself and not about its parents, so the answer does
        // not depend on whether the page is on screen. The amount boxes stay in both methods; only
        // the rate boxes come and go.
        QVERIFY(page->form()->control(QStringLiteral("mngfeerate"))->isHidden());
        QVERIFY(!page->form()->control(QStringLiteral("mngfee"))->isHidden());
        // Direct: typed 3, 2, 1 with M 0 and tax 6 %: 6 × 1.06 = 6.36, tax 0.36.
        typeInto(page->form(), QStringLiteral("mngfee"), QStringLiteral("3"));
        typeInto(page->form(), QStringLiteral("salesfee"), QStringLiteral("2"));
        typeInto(page->form(), QStringLiteral("proft"), QStringLiteral("1"));
        // The price is calculated again after each box, so only the third entry gives the full sum
        // 3 + 2 + 1 = 6.
        QCOMPARE(costs->num(QStringLiteral("price")), 6.36);
        QCOMPARE(costs->num(QStringLiteral("tax")), 0.36);
        QTest::mouseClick(page->choiceButton(false), Qt::LeftButton);
        QCOMPARE(costs->str(QStringLiteral("choice")), QStringLiteral("按材料成本百分比分摊"));
        QVERIFY(!page->form()->control(QStringLiteral("mngfeerate"))->isHidden());
        QCOMPARE(costs->num(QStringLiteral("mngfee")), 0.0); // from the empty rate
        // The typed 3, 2 and 1 are all replaced by amounts from empty rates, and M2 has no
        // material lines, so nothing is left to tax.
        QCOMPARE(costs->num(QStringLiteral("price")), 0.0);
        closeEditor(ed);
    }

    // A person who sees the commodity read-only: the cost page follows the read-only state and
    // nothing is written, not even the default cost row.
    void readOnlyWritesNothing_data() { kvtest::addDbKinds(); }
    void readOnlyWritesNothing()
    {
        COST_ENV(env, "004");
        kvtest::MessageBoxes boxes;
        // Both rights are given on purpose: whatever is disabled below then comes from the
        // read-only record and not from one of these rights being absent.
        kvtest::grant(Right::caigou);
        kvtest::grant(Right::xiaoshou);
        auto *ed = TfrmCommodityEdit::open(nullptr, QStringLiteral("M3"), nullptr, false);
        QVERIFY(ed);
        QVERIFY(ed->isReadOnly());
        ed->pages()->setCurrentIndex(4);
        CostPage *page = ed->costPage();
        // M1 shows one default record in the same situation. Here there is none, not even in
        // memory, so nothing is waiting to be written when the window closes.
        QCOMPARE(page->form()->dataset()->recordCount(), 0);
        QVERIFY(!page->choiceButton(false)->isEnabled());
        QVERIFY(page->materialsGrid()->isReadOnly());
        QVERIFY(!ed->commandAction(int(Command::AddMaterial))->isEnabled());
        // The ordinary close is used instead of closeEditor(), which discards first. This way the
        // path that could save is really taken, and the count afterwards shows that it wrote
        // nothing.
        ed->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(kvtest::countOf(env->db, QStringLiteral("select count(*) from goodscost where bianhao='M3'")), 0);
    }

    // "…" of the material code opens the material list onto the current line: the pick
    // copies code, name, the Chinese unit name and the price, and the amount follows.
    void pickMaterial_data() { kvtest::addDbKinds(); }
    void pickMaterial()
    {
        COST_ENV(env, "002");
        auto *ed = TfrmCommodityEdit::open(nullptr, QStringLiteral("M1"), nullptr, false);
        QVERIFY(ed);
        ed->pages()->setCurrentIndex(4);
        // The pick is copied onto the current line, so a line must exist before the list is
        // opened.
        QVERIFY(ed->runCommand(int(Command::AddMaterial)));
        Dataset *goods = ed->costPage()->materialsGrid()->dataset();
        // The quantity is set before the pick so that the copied price alone has to bring the
        // amount up to date: 4 × 2.5 = 10.
        goods->setValue(QStringLiteral("quantity"), 4.0);
        int opened = 0;
        // pickMaterial() does not return while the modal list is open. The timer is therefore
        // queued beforehand and fires inside the list's own event loop, where the list is the
        // active modal widget. A QVERIFY that fails in the lambda leaves only the lambda, which is
        // why `opened` is checked afterwards.
        QTimer::singleShot(0, [&] {
            auto *list = qobject_cast<TfrmMaterial *>(QApplication::activeModalWidget());
            QVERIFY(list);
            ++opened;
            list->byCode->setChecked(true);
            QTest::keyClicks(list->searchEdit, QStringLiteral("ab-"));
            QTest::keyClick(list->searchEdit, Qt::Key_Return);
            // With a single hit the current record can only be Ab-1, so the click on the pick
            // button needs no row to be selected first.
            QCOMPARE(list->materials()->recordCount(), 1);
            QTest::mouseClick(list->pickButton, Qt::LeftButton);
        });
        ed->pickMaterial();
        QCOMPARE(opened, 1);
        QCOMPARE(goods->str(QStringLiteral("dm")), QStringLiteral("Ab-1"));
        QCOMPARE(goods->str(QStringLiteral("item")), QStringLiteral("钢管"));
        // The material stores the unit code TKG, and the gunit row of the fixture translates it to
        // 千克. The code itself must not end up in the line.
        QCOMPARE(goods->str(QStringLiteral("unit")), QStringLiteral("千克"));
        QCOMPARE(goods->num(QStringLiteral("amount")), 10.0);
        closeEditor(ed);
    }

    // The list is written on every way of closing: Esc, the title bar's close, "关闭"; a
    // material typed and left by any of them is in the database.
    void materialsWrittenOnClose_data()
    {
        // Two databases times three ways of closing give six rows. The `kind` column has to be
        // there under that name because COST_ENV fetches it.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("how");
        for (const char *kind : {"sqlite", "postgres"})
            for (const char *how : {"Esc", "title bar", "关闭"})
                QTest::addRow("%s:%s", kind, how) << QString::fromLatin1(kind) << QString::fromUtf8(how);
    }
    void materialsWrittenOnClose()
    {
        COST_ENV(env, "002");
        QFETCH(QString, how);
        kvtest::MessageBoxes boxes;
        // Every way of closing writes a code of its own, so a row written by one of them can't
        // satisfy the count for another.
        const QString code = how == QLatin1String("Esc") ? QStringLiteral("CL-ESC") : how == QLatin1String("title bar") ? QStringLiteral("CL-TITLE") : QStringLiteral("CL-BTN");
        TfrmMaterial list(nullptr);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QTest::mouseClick(list.findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton); // 增加一行
        // The values are set but post() is not called, so the record is still being edited when
        // the window goes. Closing has to finish the edit as well as write the list.
        list.materials()->setValue(QStringLiteral("dm"), code);
        list.materials()->setValue(QStringLiteral("item"), QStringLiteral("铜线"));
        if (how == QLatin1String("Esc"))
            QTest::keyClick(&list, Qt::Key_Escape);
        else if (how == QLatin1String("title bar"))
            list.close();
        else
            QTest::mouseClick(list.findChild<QPushButton *>(QStringLiteral("Button4")), Qt::LeftButton);
        QVERIFY(!list.isVisible());
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(kvtest::countOf(env->db, QStringLiteral("select count(*) from material where dm=:c"), {{QStringLiteral("c"), code}}), 1);
        // The shared fixture's material list stays as the searches below expect it.
        kv::DbError err;
        QVERIFY(env->db.exec(QStringLiteral("delete from material where dm=:c"), {{QStringLiteral("c"), code}}, &err));
    }

    // The search, bound: another letter case finds, % _ and a quote are taken literally.
    void materialSearch_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("by");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("codes");
        for (const char *kind : {"sqlite", "postgres"}) {
            // For the single hits the text is chosen so that a wrong comparison shows: "aB" finds
            // Ab-1 only if case is ignored, and % or _ taken as LIKE wildcards would return all
            // four codes instead of one. The quote is looked for in the name 奥'料, and the result
            // is given by its code.
            QTest::addRow("%s:code other case", kind) << QString::fromUtf8(kind) << int(MaterialSearch::ByCode) << QStringLiteral("aB") << QStringList{QStringLiteral("Ab-1")};
            QTest::addRow("%s:percent", kind) << QString::fromUtf8(kind) << int(MaterialSearch::ByCode) << QStringLiteral("%") << QStringList{QStringLiteral("50%off")};
            QTest::addRow("%s:underscore", kind) << QString::fromUtf8(kind) << int(MaterialSearch::ByCode) << QStringLiteral("_") << QStringList{QStringLiteral("XY_1")};
            QTest::addRow("%s:quote by name", kind) << QString::fromUtf8(kind) << int(MaterialSearch::ByName) << QStringLiteral("'") << QStringList{QStringLiteral("O'Brien")};
            // With "all" chosen the typed text has no effect: "ab" would match only Ab-1, yet
            // every material is expected.
            QTest::addRow("%s:all", kind) << QString::fromUtf8(kind) << int(MaterialSearch::All) << QStringLiteral("ab") << QStringList{QStringLiteral("50%off"), QStringLiteral("Ab-1"), QStringLiteral("O'Brien"), QStringLiteral("XY_1")};
        }
    }
    void materialSearch()
    {
        COST_ENV(env, "002");
        QFETCH(int, by);
        QFETCH(QString, text);
        QFETCH(QStringList, codes);
        TfrmMaterial list(nullptr);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QRadioButton *choice = by == int(MaterialSearch::ByCode) ? list.byCode : by == int(MaterialSearch::ByName) ? list.byName : list.all;
        QTest::mouseClick(choice, Qt::LeftButton);
        QTest::keyClicks(list.searchEdit, text);
        QTest::keyClick(list.searchEdit, Qt::Key_Return);
        QStringList got;
        for (int r = 0; r < list.materials()->recordCount(); ++r)
            got << list.materials()->valueAt(r, list.materials()->fieldIndex(QStringLiteral("dm"))).toString();
        // Both lists are sorted the same way, so the test depends on which materials are found and
        // not on the order a database returns them in.
        got.sort(Qt::CaseInsensitive);
        codes.sort(Qt::CaseInsensitive);
        QCOMPARE(got, codes);
        // The list was opened by itself here and not from a cost line through pickMaterial(), so
        // there is no line to copy a pick onto and the button is hidden.
        QVERIFY(list.pickButton->isHidden());
    }

    // The import: a code in another case updates its material, letters as a price keep the row's
    // code, name and unit and name the row; last row 1 imports nothing; cancel writes nothing;
    // without `updt` it is refused.
    void materialImport_data() { kvtest::addDbKinds(); }
    void materialImport()
    {
        COST_ENV(env, "002");
        kvtest::MessageBoxes boxes;
        const Db &db = env->db;
        // Other tests use the same table, so the checks compare with the count found at the start
        // instead of a fixed number.
        const int before = kvtest::countOf(db, QStringLiteral("select count(*) from material"));
        const QString book = workbook(out_, QStringLiteral("materials-%1.xlsx").arg(kind),
                                      {{QStringLiteral("ab-1"), QStringLiteral("钢管新"), QStringLiteral("TKG"), QStringLiteral("3.5"), QStringLiteral("金属2")},
                                       {QStringLiteral("NEW-1"), QStringLiteral("新料"), QStringLiteral("TKG"), QStringLiteral("abc"), QStringLiteral("类别")},
                                       {QStringLiteral("NEW-2"), QStringLiteral("新料二"), QStringLiteral("TKG"), QStringLiteral("4"), QStringLiteral("类别")}});
        TfrmMaterial list(nullptr);
        list.show();
        kvtest::grant(Right::updt, false);
        // Button5 opens the import panel. The right is tested at this click, so without it the
        // panel never appears and no file can be named.
        QTest::mouseClick(list.findChild<QPushButton *>(QStringLiteral("Button5")), Qt::LeftButton);
        QCOMPARE(boxes.shown.value(0), QStringLiteral("你没有导入的权限。"));
        QVERIFY(!list.importPanel()->isVisible());
        kvtest::grant(Right::updt);
        QTest::mouseClick(list.findChild<QPushButton *>(QStringLiteral("Button5")), Qt::LeftButton);
        QVERIFY(list.importPanel()->isVisible());
        list.fileEdit->setText(book);
        // The last row is counted as in the sheet, headings included. Row 1 is the heading line
        // alone, so the import reports success and leaves the count as it was.
        QTest::keyClicks(list.lastRowEdit, QStringLiteral("1"));
        if (qEnvironmentVariableIsSet("KV_SHOTS"))
            list.grab().save(QStringLiteral("/tmp/commodity-materials-%1.png").arg(kind));
        boxes.shown.clear();
        QVERIFY(list.importFile());
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("导入完成")});
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from material")), before);

        list.importPanel()->show();
        // Row 4 is the last of the three data rows. "ab-1" updates the existing Ab-1, and NEW-1
        // and NEW-2 are added, hence before + 2 and not + 3.
        list.lastRowEdit->setText(QStringLiteral("4"));
        boxes.shown.clear();
        QVERIFY(list.importFile());
        // The text begins like that of a complete import but also names sheet row 3, the NEW-1 row
        // whose price is "abc". A bad price is reported without stopping the rows after it.
        QVERIFY2(boxes.shown.value(0).startsWith(QStringLiteral("导入完成")) && boxes.shown.value(0).contains(QStringLiteral("第 3 行")),
                 qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from material")), before + 2);
        // The lookup uses the old spelling and finds the new name, so the row was updated in place
        // and kept the code Ab-1, not the "ab-1" of the workbook.
        QCOMPARE(kvtest::firstValue(db, QStringLiteral("select item from material where dm='Ab-1'")).toString(), QStringLiteral("钢管新"));
        QCOMPARE(kvtest::firstValue(db, QStringLiteral("select unitprice from material where dm='Ab-1'")).toDouble(), 3.5);
        QCOMPARE(kvtest::firstValue(db, QStringLiteral("select item from material where dm='NEW-1'")).toString(), QStringLiteral("新料"));
        // An unreadable price is left empty. Storing 0 instead would turn it into a real price of
        // zero.
        QVERIFY(kvtest::firstValue(db, QStringLiteral("select unitprice from material where dm='NEW-1'")).isNull());
        QCOMPARE(kvtest::firstValue(db, QStringLiteral("select unitprice from material where dm='NEW-2'")).toDouble(), 4.0);

        // A long workbook cancelled at its first pause writes nothing.
        QList<QStringList> many;
        // 120 rows and the heading line make 121, the last row entered below. The book must be
        // long enough for the import to pause and let events through, otherwise the click on
        // cancel would come too late.
        for (int i = 0; i < 120; ++i)
            many << QStringList{QStringLiteral("C-%1").arg(i), QStringLiteral("料"), QStringLiteral("TKG"), QStringLiteral("1")};
        list.importPanel()->show();
        list.fileEdit->setText(workbook(out_, QStringLiteral("many-%1.xlsx").arg(kind), many));
        list.lastRowEdit->setText(QStringLiteral("121"));
        // importFile() blocks, so the click is queued first and is delivered when the import
        // processes events. The button is the timer's context object, so the call is dropped if
        // the button goes first.
        QTimer::singleShot(0, list.cancelImportButton, [&list] { QTest::mouseClick(list.cancelImportButton, Qt::LeftButton); });
        QVERIFY(!list.importFile());
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from material")), before + 2);

        // A write that fails keeps the window and its rows, with a message.
        list.materials()->append();
        list.materials()->setValue(QStringLiteral("dm"), QStringLiteral("KEEP-1"));
        // post() completes the record in the dataset only; the insert into the table comes when
        // the window closes, which is where the refusal set up below takes effect.
        list.materials()->post();
        QVERIFY(kvtest::refuseWrites(db, QStringLiteral("material"), QStringLiteral("insert"), true));
        boxes.shown.clear();
        // close() returns false when the window refuses to close. The unsaved row then stays in
        // the list, where the user can try again instead of losing it.
        QVERIFY(!list.close());
        QVERIFY(list.isVisible());
        QVERIFY(boxes.shown.value(0).contains(QStringLiteral("材料列表保存出错")));
        QVERIFY(list.materials()->locate(QStringLiteral("dm"), QStringLiteral("KEEP-1")));
        // The refusal is a state of the database and not of this window, so it is lifted before
        // the second attempt. The same window can then write the row it kept, and exactly once.
        QVERIFY(kvtest::refuseWrites(db, QStringLiteral("material"), QStringLiteral("insert"), false));
        QVERIFY(list.close());
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from material where dm='KEEP-1'")), 1);
    }

    // The data sheet's report data: carton volume, price unit, and the prices the rights leave in.
    //   D1: 24 × 16 × 12 in = 4608 in³ / 1728 = 2.6667 → 2.667 ft³; D2: 60 × 40 × 30 cm
    //   = 72000 cm³ / 1e6 = 0.072 m³.
    void dataSheetData_data()
    {
        // price, cg and xs go into the request; the last three columns say what has to come out.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("price");
        QTest::addColumn<bool>("cg");
        QTest::addColumn<bool>("xs");
        QTest::addColumn<bool>("factoryPrice");
        QTest::addColumn<bool>("exportPrice");
        QTest::addColumn<int>("purchases");
        for (const char *kind : {"sqlite", "postgres"}) {
            const QString k = QString::fromUtf8(kind);
            QTest::addRow("%s:all", kind) << k << true << true << true << true << true << 1;
            QTest::addRow("%s:no caigou", kind) << k << true << false << true << false << true << 0;
            // Each right governs its own figures: caigou the factory price and the purchase
            // history, xiaoshou the export price. Without the general price right in the next row
            // neither of the two helps, although both are set.
            QTest::addRow("%s:no xiaoshou", kind) << k << true << true << false << true << false << 1;
            QTest::addRow("%s:no price right", kind) << k << false << true << true << false << false << 0;
        }
    }
    void dataSheetData()
    {
        COST_ENV(env, "002");
        QFETCH(bool, price);
        QFETCH(bool, cg);
        QFETCH(bool, xs);
        QFETCH(bool, factoryPrice);
        QFETCH(bool, exportPrice);
        QFETCH(int, purchases);
        lists::PrintRequest r;
        r.moduleCode = 1;
        r.key = QStringLiteral("D1");
        r.priceRight = price;
        // The request carries these two rights as the texts "1" and "0", not as booleans.
        r.cg = cg ? QStringLiteral("1") : QStringLiteral("0");
        r.xs = xs ? QStringLiteral("1") : QStringLiteral("0");
        lists::ReportLinks links;
        QString error;
        QVERIFY2(fillDataSheet(env->db, r, &links, &error), qPrintable(error));
        const report::DataSource *sheet = linkOf(links, "FRDBDataSet1");
        QVERIFY(sheet);
        QCOMPARE(sheet->rowCount(), 1);
        QCOMPARE(valueOf(sheet, 0, "meas").toDouble(), 2.667);
        QCOMPARE(valueOf(sheet, 0, "customer").toString(), QStringLiteral("S1 Factory"));
        // A withheld price is still a field of the sheet but arrives as null, so a right that is
        // absent must show as null and a right that is given must show a value.
        QCOMPARE(valueOf(sheet, 0, "rmbprice").isNull(), !factoryPrice);
        QCOMPARE(valueOf(sheet, 0, "usdprice").isNull(), !exportPrice);
        const report::DataSource *history = linkOf(links, "RMDBHisComPrice");
        // The history link is there even when the rights leave no rows in it, so the test looks
        // for an empty source and not for an absent one.
        QVERIFY(history);
        QCOMPARE(history->rowCount(), purchases);
        if (purchases) {
            QCOMPARE(valueOf(history, 0, "unitprice").toDouble(), 8.0);
            // The export price of the line it was bought for, only with xiaoshou.
            QCOMPARE(history->fieldIndex(QStringLiteral("ckprice")) >= 0, xs);
        }
        r.key = QStringLiteral("D2");
        // The same request and links are used again with another key, so the link is looked up
        // afresh. Centimetres give cubic metres here, and the carton volume does not depend on the
        // price rights of the row.
        QVERIFY(fillDataSheet(env->db, r, &links, &error));
        QCOMPARE(valueOf(linkOf(links, "FRDBDataSet1"), 0, "meas").toDouble(), 0.072);
    }

    // The outputs: refused without the export right; mail to the stand-in with subject
    // "DATASHEET" and no earlier recipient; PDF written and opened; a failed save exports nothing.
    void outputs_data() { kvtest::addDbKinds(); }
    void outputs()
    {
        COST_ENV(env, "002");
        // The outputs reach the hub through the global printHub. The hub lives only as long as
        // this function, and cleanup() resets the pointer.
        PrintHub hub(env->db);
        printHub = &hub;
        kvtest::MessageBoxes boxes;
        auto *ed = TfrmCommodityEdit::open(nullptr, QStringLiteral("D1"), nullptr, false);
        QVERIFY(ed);
        DataSheetContext c = ed->outputContext();
        // Only the copy of the context loses its right; the editor keeps its own, so the commands
        // run further down are not refused.
        c.rights.exportRight = false;
        // The order of this list is the order of the three messages compared below, one for each
        // kind of output.
        for (auto o : {DataSheetOutput::Preview, DataSheetOutput::Mail, DataSheetOutput::Pdf})
            QVERIFY(!runDataSheetOutput(o, c));
        QCOMPARE(boxes.shown, (QStringList{QStringLiteral("您没有打印的权限。"), QStringLiteral("您没有发电子邮件的权限。"),
                                           QStringLiteral("您没有导出的权限。")}));
        // "修改模板" needs no right and writes nothing: the designer opens on the layout.
        boxes.shown.clear();
        int saves = 0;
        // The callback counts instead of saving. The context still lacks the export right at this
        // point, so the next call shows both things at once: the designer opens without the right,
        // and it asks for no save.
        c.save = [&saves] { ++saves; return true; };
        QVERIFY(runDataSheetOutput(DataSheetOutput::Design, c));
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(saves, 0);
        report::TemplateEditor *designer = nullptr;
        // The designer is not modal: the call has returned while its window is open, so it is
        // looked for among the visible top-level windows.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<report::TemplateEditor *>(w); d && d->isVisible())
                designer = d;
        QVERIFY(designer);
        designer->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        c = ed->outputContext();

        const QString pdf = out_.filePath(QStringLiteral("D1-%1").arg(kind));
        // The hook stands in for the file dialog and answers without an extension. The output adds
        // its own, .pdf here, .rtf for the Word command and .xlsx for a history.
        printing::setSaveFileHook([&](const QString &, const QString &) { return pdf; });
        boxes.shown.clear();
        QVERIFY(ed->runCommand(int(Command::Pdf)));
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QVERIFY(QFileInfo(pdf + QStringLiteral(".pdf")).size() > 0);
        QCOMPARE(opened_, QStringList{pdf + QStringLiteral(".pdf")});

        // A save that fails stops the output: no file.
        ed->form()->controlAs<QLineEdit>(QStringLiteral("khItem"))->setText(QStringLiteral("K-9"));
        // setText() does not emit editingFinished(), so it is emitted by hand to bring K-9 into
        // the record. The record then has a change, and the save before the output has an update
        // for the database to refuse.
        emit ed->form()->controlAs<QLineEdit>(QStringLiteral("khItem"))->editingFinished();
        QVERIFY(kvtest::refuseWrites(env->db, QStringLiteral("commodity"), QStringLiteral("update"), true));
        const QString failed = out_.filePath(QStringLiteral("failed-%1").arg(kind));
        printing::setSaveFileHook([&](const QString &, const QString &) { return failed; });
        boxes.shown.clear();
        ed->runCommand(int(Command::Word));
        QVERIFY2(boxes.shown.value(0).contains(QStringLiteral("数据保存出错")), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QVERIFY(!QFileInfo::exists(failed + QStringLiteral(".rtf")));
        // The refusal is lifted and K-9 discarded, so the mail step below starts from a record
        // without pending changes and its own save can't fail on them.
        QVERIFY(kvtest::refuseWrites(env->db, QStringLiteral("commodity"), QStringLiteral("update"), false));
        ed->discard();

        // Mail: the stand-in gets the subject and the address asked for.
        QTemporaryDir bin;
        // A small script named xdg-email takes the place of the system's mail command. It lies in
        // a temporary folder that is put at the front of PATH, so it is found before the real one.
        const QByteArray oldPath = qgetenv("PATH");
        {
            QFile f(bin.filePath(QStringLiteral("xdg-email")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The script writes each argument on a line of its own into the file `args`. arg()
            // replaces only %1, so the %s of printf passes through unchanged.
            f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"%1\"\n").arg(bin.filePath(QStringLiteral("args"))).toUtf8());
            f.close();
            // The execute permission is needed for the script to be started as a program.
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", bin.path().toUtf8() + ':' + oldPath);
        int asked = 0;
        TfrmEmailChoice::setAddressHook([&]() -> std::optional<QString> {
            ++asked;
            return QStringLiteral("buyer@example.com");
        });
        const QString mailed = out_.filePath(QStringLiteral("mail-%1").arg(kind));
        printing::setSaveFileHook([&](const QString &, const QString &) { return mailed; });
        // The command opens its choice dialog modally and blocks, so the click on OK is queued
        // beforehand and takes the dialog as it comes up.
        QTimer::singleShot(0, [] {
            if (auto *d = qobject_cast<TfrmEmailChoice *>(QApplication::activeModalWidget()))
                QTest::mouseClick(d->okButton, Qt::LeftButton);
        });
        ed->runCommand(int(Command::Email));
        // PATH belongs to the whole process. It is put back before the checks, because a failing
        // check returns at once and would leave the script in the way of the tests that follow.
        qputenv("PATH", oldPath);
        QCOMPARE(asked, 1);
        QFile args(bin.filePath(QStringLiteral("args")));
        QVERIFY(args.open(QIODevice::ReadOnly));
        const QStringList sent = QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(sent.value(0), QStringLiteral("--subject"));
        QCOMPARE(sent.value(1), QStringLiteral("DATASHEET"));
        // value() tolerates a list that is too short and last() does not; the two comparisons
        // before it have already shown that the list is not empty. The address asked for comes
        // last.
        QCOMPARE(sent.last(), QStringLiteral("buyer@example.com"));
        closeEditor(ed);
    }

    // Price summary and histories in the window: the summary follows the record, a history is
    // read when its tab is chosen, and the print options refuse a history without its flag.
    void summaryAndHistories_data() { kvtest::addDbKinds(); }
    void summaryAndHistories()
    {
        COST_ENV(env, "002");
        kvtest::grant(Right::caigou);
        kvtest::grant(Right::xiaoshou);
        kvtest::MessageBoxes boxes;
        auto *ed = TfrmCommodityEdit::open(nullptr, QStringLiteral("D1"), nullptr, false);
        QVERIFY(ed);
        // D1: one export line at 2.00 × 10 → 2.0000 everywhere (purchases are no sales price).
        QCOMPARE(ed->summaryText(0), QStringLiteral("2.0000"));
        QCOMPARE(ed->summaryText(2), QStringLiteral("2.0000"));
        clickTab(ed->pages(), 3);
        HistoryPages *h = ed->historyPages();
        // Clicking the history page reads only the history whose tab is in front, the export one.
        // The purchase history stays closed until its own tab is clicked, so opening the page
        // costs one query.
        QVERIFY(h->rows(History::Export)->isOpen());
        QCOMPARE(h->rows(History::Export)->recordCount(), 1);
        QVERIFY(!h->rows(History::Purchase)->isOpen());
        clickTab(h, h->tabOf(History::Purchase));
        QCOMPARE(h->rows(History::Purchase)->recordCount(), 1);
        if (qEnvironmentVariableIsSet("KV_SHOTS"))
            ed->grab().save(QStringLiteral("/tmp/commodity-history-%1.png").arg(kind));
        closeEditor(ed);

        kvtest::grant(Right::caigou, false);
        // The right is withdrawn with no editor open, and the new editor takes it into account
        // when it sets up its tabs.
        ed = TfrmCommodityEdit::open(nullptr, QStringLiteral("D1"), nullptr, false);
        QVERIFY(!ed->historyPages()->isTabVisible(ed->historyPages()->tabOf(History::Purchase)));
        // Of the three flags the middle one is false. Further down choice(2) is refused while
        // choice(1) runs.
        TfrmComPrint print(ed->outputContext(), ed->historyPages(), {true, false, true});
        // isVisibleTo() tells whether the box would show if the dialog were shown, so the dialog
        // need not be on screen. The Excel box belongs to the histories and appears once one is
        // chosen.
        QVERIFY(!print.excelBox->isVisibleTo(&print));
        print.choice(2)->setChecked(true);
        QVERIFY(print.excelBox->isVisibleTo(&print));
        if (qEnvironmentVariableIsSet("KV_SHOTS")) {
            print.show();
            print.grab().save(QStringLiteral("/tmp/commodity-print-%1.png").arg(kind));
        }
        QVERIFY(!print.run());
        QCOMPARE(boxes.shown.value(0), QStringLiteral("您没有权限打印该资料，请与系统管理员联系"));
        // The export history to Excel: written and opened.
        print.choice(1)->setChecked(true);
        print.excelBox->setChecked(true);
        const QString xlsx = out_.filePath(QStringLiteral("history-%1").arg(kind));
        printing::setSaveFileHook([&](const QString &, const QString &) { return xlsx; });
        QVERIFY(print.run());
        // The list holds this one file, which also shows that the refused run before it opened
        // nothing.
        QCOMPARE(opened_, QStringList{xlsx + QStringLiteral(".xlsx")});
        closeEditor(ed);
        kvtest::grant(Right::caigou);
    }

    // The packing, technical standard, history and cost pages are built when their tab is
    // first clicked: a save before then keeps every value they show as stored; each page
    // clicked shows the record's values, and what is typed there is saved.
    void pagesBuiltWhenShown_data() { kvtest::addDbKinds(); }
    void pagesBuiltWhenShown()
    {
        COST_ENV(env, "002");
        kvtest::grant(Right::caigou);
        kvtest::grant(Right::xiaoshou);
        kvtest::MessageBoxes boxes;
        // The quote in the code, and in the contract E'9 below, would end a string literal early
        // if a statement were put together as text. Every page and the save have to cope with it.
        const QString code = QStringLiteral("P'1");
        QVERIFY(insert(env->db, QStringLiteral("commodity"),
                       row({{"bianhao", code}, {"salesman", QStringLiteral("张三")}, {"depart", QStringLiteral("业务一部")}, {"metric", QStringLiteral("公制")},
                            {"commodity", QStringLiteral("MUG")}, {"length", 50.0}, {"grsctn", 8.5}, {"cnterqty", QStringLiteral("20' 500 CTNS")},
                            {"standard", QStringLiteral("ASTM F963")}, {"remark", QStringLiteral("glazed")}})));
        QVERIFY(insert(env->db, QStringLiteral("photo"), row({{"bianhao", code}, {"tech", QByteArray("{\\rtf1 Lead free}")}})));
        QVERIFY(insert(env->db, QStringLiteral("othersupplier"), row({{"item", 1}, {"gsitem", code}, {"supplier_id", QStringLiteral("S1")}, {"bz", true}})));
        QVERIFY(insert(env->db, QStringLiteral("goods"), row({{"bianhao", code}, {"xh", 1}, {"dm", QStringLiteral("Ab-1")}, {"item", QStringLiteral("钢管")},
                                                               {"quantity", 2.0}, {"unitprice", 2.5}, {"amount", 5.0}})));
        // The method and the 6 % differ from the defaults of a new cost row, by rates and 17 %. A
        // save that wrote defaults for a page not yet built would therefore show in the table.
        QVERIFY(insert(env->db, QStringLiteral("goodscost"), row({{"bianhao", code}, {"choice", QStringLiteral("直接分摊")}, {"category", QStringLiteral("增值税")},
                                                                   {"mngfee", 3.0}, {"taxrate", 6.0}})));
        QVERIFY(insert(env->db, QStringLiteral("contract"), row({{"cntr_id", QStringLiteral("E'9")}, {"cntr_type", QStringLiteral("出口合同")}, {"salesman", QStringLiteral("张三")},
                                                                  {"depart", QStringLiteral("业务一部")}, {"cust_id", QStringLiteral("S1")}})));
        QVERIFY(insert(env->db, QStringLiteral("cdetails"), row({{"cntr_id", QStringLiteral("E'9")}, {"gsitem", code}, {"unitprice", 3.0}, {"quantity", 4.0},
                                                                  {"amount", 12.0}, {"xvhao", 1}})));
        const auto value = [&](const char *sql) { return kvtest::firstValue(env->db, QString::fromUtf8(sql), {{QStringLiteral("c"), code}}); };
        // The RTF markup may change when the text is written again, so only the visible text is
        // compared.
        const auto plain = [](const QVariant &rtf) { return rtf::toPlainText(rtf.toByteArray()).trimmed(); };

        auto *ed = TfrmCommodityEdit::open(nullptr, code, nullptr, false);
        QVERIFY(ed);
        QVERIFY(QTest::qWaitForWindowExposed(ed));
        // Each page: its tab, a widget only it has, what it shows of the record, an edit typed
        // on it, and the stored value of that edit.
        struct Page {
            // One row of the table the test works through. An empty `type` means the page has
            // nothing to edit, and a null `sql` means the stored value is not checked in the loop:
            // the history is only read, and the technical text is compared separately because it
            // is no number.
            int tab;
            const char *part;
            std::function<QString()> shown;
            std::function<void()> type;
            const char *sql;
            double typed;
        };
        // The lambdas reach into controls that do not exist yet when the list is set up. They
        // capture only the editor and must not be called before their page has been clicked.
        const QList<Page> pages{
            {1, "btnContainer", [ed] { return ed->packingForm()->controlAs<QLineEdit>(QStringLiteral("grsctn"))->text() + QLatin1Char('|')
                                              + QString::number(ed->suppliersGrid()->view()->model()->rowCount()); },
             [ed] { typeInto(ed->packingForm(), QStringLiteral("grsctn"), QStringLiteral("9.25")); }, "select grsctn from commodity where bianhao=:c", 9.25},
            {2, "PageControl3", [ed] { return ed->findChild<QPlainTextEdit *>(QStringLiteral("standard"))->toPlainText() + QLatin1Char('|')
                                              + ed->techPane()->textEdit()->toPlainText().trimmed(); },
             [ed] {
                 // The rich text stands on an inner tab of this page, which has to be in front
                 // before keys can be typed into it.
                 clickTab(ed->findChild<QTabWidget *>(QStringLiteral("PageControl3")), 1); // "多媒体格式"
                 QTextEdit *text = ed->techPane()->textEdit();
                 // The new text has to follow the old one: "Lead free" and ", EN71" give the "Lead
                 // free, EN71" checked at the end.
                 text->moveCursor(QTextCursor::End);
                 QTest::keyClicks(text, QStringLiteral(", EN71"));
             }, nullptr, 0},
            {3, "PageControl2", [ed] { return QString::number(ed->historyPages()->grid(History::Export)->view()->model()->rowCount()); }, {}, nullptr, 0},
            {4, "TabSheet5", [ed] { return ed->costPage()->form()->controlAs<QLineEdit>(QStringLiteral("mngfee"))->text(); },
             [ed] { typeInto(ed->costPage()->form(), QStringLiteral("mngfee"), QStringLiteral("4")); }, "select mngfee from goodscost where bianhao=:c", 4.0},
        };
        // Both are asked, the editor's own record of the page and the widget itself, so a page
        // built without being recorded is noticed too.
        for (const Page &p : pages) {
            QVERIFY2(!ed->pageBuilt(p.tab), p.part);
            QVERIFY2(!ed->findChild<QWidget *>(QString::fromLatin1(p.part)), p.part);
        }

        // A save from the first page: the name written, everything the other pages show kept.
        typeInto(ed->form(), QStringLiteral("commodity"), QStringLiteral("MUG 350ML"));
        QVERIFY2(ed->save(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(value("select commodity from commodity where bianhao=:c").toString(), QStringLiteral("MUG 350ML"));
        QCOMPARE(value("select length from commodity where bianhao=:c").toDouble(), 50.0);
        QCOMPARE(value("select grsctn from commodity where bianhao=:c").toDouble(), 8.5);
        QCOMPARE(value("select cnterqty from commodity where bianhao=:c").toString(), QStringLiteral("20' 500 CTNS"));
        QCOMPARE(value("select standard from commodity where bianhao=:c").toString(), QStringLiteral("ASTM F963"));
        QCOMPARE(value("select remark from commodity where bianhao=:c").toString(), QStringLiteral("glazed"));
        QCOMPARE(plain(value("select tech from photo where bianhao=:c")), QStringLiteral("Lead free"));
        QCOMPARE(value("select count(*) from othersupplier where gsitem=:c").toInt(), 1);
        QCOMPARE(value("select quantity from goods where bianhao=:c").toDouble(), 2.0);
        QCOMPARE(value("select mngfee from goodscost where bianhao=:c").toDouble(), 3.0);
        QCOMPARE(value("select choice from goodscost where bianhao=:c").toString(), QStringLiteral("直接分摊"));
        // Saving must not build the pages either, otherwise the values could have been kept only
        // because the pages had been loaded in passing.
        for (const Page &p : pages)
            QVERIFY2(!ed->pageBuilt(p.tab), p.part);

        // Each tab clicked: its page shows the record, and an edit there goes with the save.
        const QStringList expected{QStringLiteral("8.5|1"), QStringLiteral("ASTM F963|Lead free"), QStringLiteral("1"), QStringLiteral("3")};
        for (int i = 0; i < pages.size(); ++i) {
            const Page &p = pages[i];
            clickTab(ed->pages(), p.tab);
            QWidget *part = ed->findChild<QWidget *>(QString::fromLatin1(p.part));
            QVERIFY2(part && part->isVisible(), p.part);
            // Commas are taken out before the comparison; none of the expected texts has one. The
            // shown values are read before type() runs, so the edit can't influence them.
            QCOMPARE(p.shown().remove(QLatin1Char(',')), expected[i]);
            if (p.type)
                p.type();
        }
        // One save has to carry the edits of three pages into commodity, photo and goodscost
        // together.
        QVERIFY2(ed->save(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        for (const Page &p : pages)
            if (p.sql)
                QCOMPARE(value(p.sql).toDouble(), p.typed);
        QCOMPARE(plain(value("select tech from photo where bianhao=:c")), QStringLiteral("Lead free, EN71"));
        QCOMPARE(value("select commodity from commodity where bianhao=:c").toString(), QStringLiteral("MUG 350ML"));
        closeEditor(ed);
    }
};

// Supplies main() with a QApplication, which the widgets need. The class is declared with Q_OBJECT
// in a .cpp file, so the generated .moc has to be included after it.
QTEST_MAIN(TestCommodityCost)
#include "test_commoditycost.moc"
