// Warehouse slips: the access test and the slip's total as tables; on both databases the
// editor's save of slip, lines and total in one transaction (a failed line write leaves every
// table as it was and the window open with its edits), the delete of a slip with its lines,
// the read-only state outside the scope, and the print data: the template by layout and
// category, the slip's own letterhead, prices left out without the price right, the report's
// sums equal to the grid's footers, a 60-line slip on the page.
#include "app/install.h"
#include "data/session.h"
#include "forms/changeguard.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "linesources/install.h"
#include "linesources/mycontract.h"
#include "linesources/myinvoice.h"
#include "lists/recordcommands.h"
#include "platform/report/reportpages.h"
#include "platform/report/reportdata.h"
#include "printing/printhub.h"
#include "shipping/warehouse/kind.h"
#include "shipping/warehouse/warehouseedit.h"
#include "shipping/warehouse/warehouselogic.h"
#include "shipping/warehouse/warehouseprint.h"
#include "support/messageboxes.h"
#include "support/modaldialog.h"
#include "support/printfixture.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QRadioButton>
#include <QTabWidget>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace kv;
using namespace kv::shipping;
using forms::GuardContext;
using forms::RecordFacts;
using C = WarehouseCommand;

namespace {

QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::firstValue(db, sql, p); }
int count(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::countOf(db, sql, p); }
QVariantMap key(const QString &no) { return {{QStringLiteral("k"), no}}; }
int linesOf(const Db &db, const QString &no) { return count(db, QStringLiteral("select count(*) from whdetails where bianhao=:k"), key(no)); }
int slipsOf(const Db &db, const QString &no) { return count(db, QStringLiteral("select count(*) from warehouse where bianhao=:k"), key(no)); }

// 张三 (业务一部) may change every slip and print; the settings' rates are 16 % VAT and 11 %
// refund (not the fixed 17 and 13); supplier F1; companies A (the default) and B.
bool fill(const Db &db)
{
    using kvtest::insert;
    return shelltest::seedPersons(db)
        && shelltest::addPermits(db, QStringLiteral("002"), {{"进出仓单", 70, 1, true, "全部"}, {"单证处理", 18, 1, true, "全部"}})
        && shelltest::exec(db, QStringLiteral("update yuqi set addtax=16, taxrate=11"), {})
        && insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("F1")}, {QStringLiteral("customer"), QStringLiteral("宁波制衣厂")},
                                                   {QStringLiteral("fenlei"), QStringLiteral("供应商")}})
        && insert(db, QStringLiteral("company"), {{QStringLiteral("company_id"), QStringLiteral("A")}, {QStringLiteral("name_c"), QStringLiteral("甲公司")}})
        && insert(db, QStringLiteral("company"), {{QStringLiteral("company_id"), QStringLiteral("B")}, {QStringLiteral("name_c"), QStringLiteral("乙进出口公司")}});
}

// Slip `no` of 张三 (业务一部) for company B with `lines` lines G1, G2 … of quantity 50 at 23.4,
// VAT 17 %, refund 15 %.
bool addSlip(const Db &db, const QString &no, int lines, const QString &category = QStringLiteral("进仓单"),
             const QString &salesman = QStringLiteral("张三"))
{
    using kvtest::insert;
    if (!insert(db, QStringLiteral("warehouse"), {{QStringLiteral("bianhao"), no}, {QStringLiteral("categroy"), category},
                                                  {QStringLiteral("cust_id"), QStringLiteral("F1")}, {QStringLiteral("company_id"), QStringLiteral("B")},
                                                  {QStringLiteral("salesman"), salesman}, {QStringLiteral("depart"), QStringLiteral("业务一部")},
                                                  {QStringLiteral("place"), QStringLiteral("宁波北仑港区三号仓库")}, {QStringLiteral("amount"), 99.0}}))
        return false;
    for (int i = 1; i <= lines; ++i)
        if (!insert(db, QStringLiteral("whdetails"), {{QStringLiteral("bianhao"), no}, {QStringLiteral("gsitem"), QStringLiteral("G%1").arg(i)},
                                                      {QStringLiteral("commodity"), QStringLiteral("全棉男式衬衫")}, {QStringLiteral("quantity"), 50.0},
                                                      {QStringLiteral("unit"), QStringLiteral("件")}, {QStringLiteral("unitprice"), 23.4},
                                                      {QStringLiteral("amount"), 1170.0}, {QStringLiteral("addtaxrate"), 17.0}, {QStringLiteral("taxrate"), 15.0}}))
            return false;
    return true;
}

// Purchase contract PC1 of F1 for export contract E9: G7, 100 PCS at 8.5 (棉衬衫, 男式长袖), and
// G8, 20 at 3. Invoice INV9 of E9: line 1 G7 30 from PC1 of F1, line 2 G9 40 from no purchase
// contract.
bool addPickerSources(const Db &db)
{
    using kvtest::insert;
    using M = QVariantMap;
    return insert(db, QStringLiteral("contract"), M{{"cntr_id", "PC1"}, {"cntr_type", "购货合同"}, {"cust_id", "F1"}, {"wxht", "E9"},
                                                    {"sdate", QDate::currentDate()}})
        && insert(db, QStringLiteral("cdetails"), M{{"cntr_id", "PC1"}, {"item", 1}, {"gsitem", "G7"}, {"commodity_c", "棉衬衫"},
                                                    {"description_c", "男式长袖"}, {"khitem", "K7"}, {"gcitem", "F-7"}, {"quantity", 100.0},
                                                    {"unit", "PCS"}, {"unitprice", 8.5}, {"amount", 850.0}})
        && insert(db, QStringLiteral("cdetails"), M{{"cntr_id", "PC1"}, {"item", 2}, {"gsitem", "G8"}, {"quantity", 20.0},
                                                    {"unit", "PCS"}, {"unitprice", 3.0}, {"amount", 60.0}})
        && insert(db, QStringLiteral("document"), M{{"invoice_id", "INV9"}, {"cntr_id", "E9"}, {"invoicedate", QDateTime::currentDateTime()}})
        && insert(db, QStringLiteral("details"), M{{"invoice_id", "INV9"}, {"item", 1}, {"gsitem", "G7"}, {"quantity", 30.0}, {"order_id", "E9"},
                                                   {"description_c", " 衬衫 "}, {"supplier_id", "F1"}, {"ps_id", "PC1"}})
        && insert(db, QStringLiteral("details"), M{{"invoice_id", "INV9"}, {"item", 2}, {"gsitem", "G9"}, {"quantity", 40.0}, {"order_id", "E9"},
                                                   {"description_c", "帽子"}});
}

// One link of the slip's report data.
std::shared_ptr<report::DataSource> linkOf(const Db &db, const lists::PrintRequest &r, const char *link)
{
    lists::ReportLinks links;
    QString error;
    if (!PrintWareHouse(db, r, &links, &error))
        return nullptr;
    for (const auto &[name, rows] : links)
        if (name == QString::fromLatin1(link))
            return rows;
    return nullptr;
}

TfrmWarehouse *openSlip(const QString &no)
{
    lists::RecordRequest r;
    r.moduleCode = 16;
    r.key = no;
    return TfrmWarehouse::open(r);
}

bool goToItem(Dataset *lines, const QString &item)
{
    for (int row = 0; row < lines->recordCount(); ++row) {
        lines->moveTo(row);
        if (lines->str(QStringLiteral("gsitem")) == item)
            return true;
    }
    return false;
}

// On the lines page: Ctrl+A through the grid, then the item, quantity and price typed in.
void typeNewLine(TfrmWarehouse *ed, const QString &item, const QString &quantity, const QString &price)
{
    ed->pages()->setCurrentIndex(1);
    QTableView *view = ed->lineGrid()->view();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    kvtest::typeCell(ed->lineGrid(), QStringLiteral("gsitem"), item);
    kvtest::typeCell(ed->lineGrid(), QStringLiteral("quantity"), quantity);
    kvtest::typeCell(ed->lineGrid(), QStringLiteral("unitprice"), price);
}

} // namespace

#define SLIP_ENV(var) KV_PRINT_ENV(var, fill)

class TestWarehouseEditor : public QObject, kvtest::PrintFixture {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(startPrintTests());
        linesources::installLineSources(); // the header buttons' pickers
    }
    void init() { startPrintTest(); }
    void cleanup()
    {
        kvtest::closeQuietly(TfrmWarehouse::instance());
        endPrintTest();
    }

    // ---- rules as tables ------------------------------------------------------------------------

    // The access test of the commands: the slip is 张三's of 业务一部; the person is 张三 or
    // 王五 of 业务二部. Deleting says the department's wording for both scopes.
    void access_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("refusal"); // empty: allowed
        const QString noRight = QStringLiteral("您没有修改数据的权限。"), otherDepart = QStringLiteral("您没有修改本单数据的权限。"),
                      notOwn = QStringLiteral("您没有修改本单证数据的权限。");
        auto row = [](const char *name, C c, bool m, const char *scope, const char *user, const QString &r) {
            QTest::newRow(name) << int(c) << m << QString::fromUtf8(scope) << QString::fromUtf8(user) << r;
        };
        row("add line", C::AddLine, true, "全部", "王五", {});
        row("add line without right", C::AddLine, false, "全部", "张三", noRight);
        row("add line other department", C::AddLine, true, "本部门", "王五", otherDepart);
        row("add line another's", C::AddLine, true, "本人", "王五", notOwn);
        row("save own", C::Save, true, "本人", "张三", {});
        row("contract another's", C::PickContract, true, "本人", "王五", notOwn);
        row("invoice other department", C::PickInvoice, true, "本部门", "王五", otherDepart);
        row("delete another's", C::Delete, true, "本人", "王五", otherDepart);
        row("delete other department", C::Delete, true, "本部门", "王五", otherDepart);
        row("delete without right", C::Delete, false, "全部", "张三", noRight);
        row("print without right", C::Print, false, "全部", "王五", {});
        row("copy without right", C::Copy, false, "全部", "王五", {});
    }
    void access()
    {
        QFETCH(int, command);
        QFETCH(bool, modify);
        QFETCH(QString, scope);
        QFETCH(QString, user);
        QFETCH(QString, refusal);
        const bool own = user == QStringLiteral("张三");
        GuardContext ctx{kvtest::itemRights(QStringLiteral("进出仓单"), modify, scope), own ? QStringLiteral("业务一部") : QStringLiteral("业务二部"), user,
                         false};
        const RecordFacts facts{{}, QStringLiteral("业务一部"), QStringLiteral("张三")};
        const auto rule = warehouseSlipSpec().ruleOf(command);
        QVERIFY(rule);
        const forms::GuardTexts texts =
            command == int(C::Delete) ? slipDeleteTexts(warehouseSlipSpec().texts) : warehouseSlipSpec().texts;
        QCOMPARE(forms::commandRefusal(ctx, facts, *rule, texts).value_or(QString()), refusal);
    }

    // The slip's total: lines without an amount count as nothing; no line with one, no total.
    void total()
    {
        QVERIFY(!slipAmount(QList<num::Opt>{}));
        QVERIFY(!slipAmount(QList<num::Opt>{std::nullopt}));
        QCOMPARE(double(*slipAmount(QList<num::Opt>{1170.0, std::nullopt, 0.5})), 1170.5);
    }

    // ---- the editor on both databases ------------------------------------------------------------

    // The header's buttons: "购货合同" replaces the slip's line with PC1's lines (names crossed,
    // the settings' rates), taking its number, supplier and export contract; "外销发票" adds
    // INV9's lines at the purchase line's price and unit (none for G9). Nothing is written
    // before the save; a discard drops an export.
    void pickers_data() { kvtest::addDbKinds(); }
    void pickers()
    {
        SLIP_ENV(env);
        const Db &db = env->db;
        QVERIFY(addSlip(db, QStringLiteral("PK-1"), 1));
        QVERIFY(addPickerSources(db));
        kvtest::MessageBoxes boxes;
        TfrmWarehouse *ed = openSlip(QStringLiteral("PK-1"));
        QVERIFY(ed);
        ed->show();
        auto *contractButton = ed->findChild<QAbstractButton *>(QStringLiteral("SpeedButton1"));
        auto *invoiceButton = ed->findChild<QAbstractButton *>(QStringLiteral("SpeedButton2"));
        QVERIFY(contractButton && invoiceButton);

        kvtest::whenModal<linesources::TfrmMyContract>([](linesources::TfrmMyContract *d) {
            d->numberEdit()->setText(QStringLiteral("PC1"));
            d->searchContract();
            QVERIFY(d->contracts()->locate(QStringLiteral("cntr_id"), QStringLiteral("PC1")));
            d->pages()->setCurrentIndex(1);
            QCOMPARE(d->lineGrid()->rowCount(), 2);
            QVERIFY(d->lineGrid()->isColumnHidden(6));
            kvtest::shoot(d, QStringLiteral("warehouse-mycontract"));
            QTest::mouseClick(d->overwriteButton(), Qt::LeftButton);
            QTest::mouseClick(d->exportButton(), Qt::LeftButton);
        });
        QTest::mouseClick(contractButton, Qt::LeftButton);
        QCOMPARE(boxes.shown.join(QLatin1Char('|')), QStringLiteral("合同:PC1的数据已导入."));
        Dataset *slip = ed->slip();
        Dataset *lines = ed->lines();
        QCOMPARE(slip->str(QStringLiteral("cntr_id")), QStringLiteral("PC1"));
        QCOMPARE(slip->str(QStringLiteral("cust_id")), QStringLiteral("F1"));
        QCOMPARE(slip->str(QStringLiteral("wxht")), QStringLiteral("E9"));
        QCOMPARE(lines->recordCount(), 2);
        QVERIFY(goToItem(lines, QStringLiteral("G7")));
        QCOMPARE(lines->str(QStringLiteral("description")), QStringLiteral("棉衬衫"));
        QCOMPARE(lines->str(QStringLiteral("commodity")), QStringLiteral("男式长袖"));
        QCOMPARE(lines->str(QStringLiteral("gcitem")), QStringLiteral("F-7"));
        QCOMPARE(lines->num(QStringLiteral("quantity")), 100.0);
        QCOMPARE(lines->num(QStringLiteral("amount")), 850.0);
        QCOMPARE(lines->num(QStringLiteral("addtaxrate")), 16.0);
        QCOMPARE(lines->num(QStringLiteral("taxrate")), 11.0);
        QCOMPARE(linesOf(db, QStringLiteral("PK-1")), 1); // nothing written yet
        QVERIFY(ed->save());
        QCOMPARE(one(db, QStringLiteral("select count(*) from whdetails where bianhao='PK-1' and gsitem in ('G7','G8')")).toInt(), 2);
        QCOMPARE(linesOf(db, QStringLiteral("PK-1")), 2);
        QCOMPARE(one(db, QStringLiteral("select amount from warehouse where bianhao='PK-1'")).toDouble(), 910.0);
        QCOMPARE(one(db, QStringLiteral("select cntr_id from warehouse where bianhao='PK-1'")).toString(), QStringLiteral("PC1"));

        auto pickInvoice = [&] {
            boxes.shown.clear();
            kvtest::whenModal<linesources::TfrmMyInvoice>([](linesources::TfrmMyInvoice *d) {
                QTest::mouseClick(d->allButton(), Qt::LeftButton);
                QVERIFY(d->invoices()->locate(QStringLiteral("invoice_id"), QStringLiteral("INV9")));
                d->pages()->setCurrentIndex(1);
                QCOMPARE(d->lineGrid()->rowCount(), 2);
                QTest::mouseClick(d->exportButton(), Qt::LeftButton);
            });
            QTest::mouseClick(invoiceButton, Qt::LeftButton);
            QCOMPARE(boxes.shown.join(QLatin1Char('|')), QStringLiteral("外销发票:INV9的数据已导入."));
        };
        pickInvoice();
        QCOMPARE(lines->recordCount(), 4);
        QCOMPARE(slip->str(QStringLiteral("invoice_id")), QStringLiteral("INV9"));
        ed->pages()->setCurrentIndex(1);
        kvtest::shoot(ed, QStringLiteral("warehouse-picked"));
        ed->discard();
        QCOMPARE(linesOf(db, QStringLiteral("PK-1")), 2);
        QVERIFY(one(db, QStringLiteral("select invoice_id from warehouse where bianhao='PK-1'")).toString().isEmpty());

        pickInvoice();
        QVERIFY(ed->save());
        QCOMPARE(linesOf(db, QStringLiteral("PK-1")), 4);
        QCOMPARE(one(db, QStringLiteral("select invoice_id from warehouse where bianhao='PK-1'")).toString(), QStringLiteral("INV9"));
        const QVariantMap g9{{QStringLiteral("k"), QStringLiteral("PK-1")}, {QStringLiteral("g"), QStringLiteral("G9")}};
        // G7 from PC1: its price 8.5 and its unit by its Chinese name (the unit table names PCS
        // "个"); G9 without a purchase line: neither.
        QCOMPARE(one(db, QStringLiteral("select unitprice from whdetails where bianhao='PK-1' and gsitem='G7' and quantity=30")).toDouble(), 8.5);
        QCOMPARE(one(db, QStringLiteral("select unit from whdetails where bianhao='PK-1' and gsitem='G7' and quantity=30")).toString(), QStringLiteral("个"));
        QCOMPARE(one(db, QStringLiteral("select description from whdetails where bianhao='PK-1' and gsitem='G7' and quantity=30")).toString(), QStringLiteral("衬衫"));
        QVERIFY(one(db, QStringLiteral("select unitprice from whdetails where bianhao=:k and gsitem=:g"), g9).isNull());
        QVERIFY(one(db, QStringLiteral("select unit from whdetails where bianhao=:k and gsitem=:g"), g9).toString().isEmpty());
        QCOMPARE(one(db, QStringLiteral("select taxrate from whdetails where bianhao=:k and gsitem=:g"), g9).toDouble(), 11.0);
        kvtest::closeQuietly(ed);
    }

    // Two lines typed through the grid (the settings' rates), one stored line changed: one save
    // writes them and the total; the footers show the figures of rules::warehouseLine.
    void save_data() { kvtest::addDbKinds(); }
    void save()
    {
        SLIP_ENV(env);
        const Db &db = env->db;
        QVERIFY(addSlip(db, QStringLiteral("SV-1"), 1));
        kvtest::MessageBoxes boxes;
        TfrmWarehouse *ed = openSlip(QStringLiteral("SV-1"));
        QVERIFY(ed);
        QVERIFY(!ed->isReadOnly());
        QCOMPARE(ed->windowTitle(), QStringLiteral("进出仓单"));
        kvtest::shoot(ed, QStringLiteral("warehouse"));
        ed->show();
        QApplication::setActiveWindow(ed);
        QVERIFY(QTest::qWaitForWindowActive(ed));
        // Adding and deleting lines belongs to the lines page.
        ed->pages()->setCurrentIndex(0);
        QVERIFY(!ed->commandAction(int(C::AddLine))->isEnabled());
        typeNewLine(ed, QStringLiteral("N1"), QStringLiteral("10"), QStringLiteral("11.6"));
        QVERIFY(ed->commandAction(int(C::AddLine))->isEnabled());
        Dataset *lines = ed->lines();
        QCOMPARE(lines->num(QStringLiteral("addtaxrate")), 16.0);
        QCOMPARE(lines->num(QStringLiteral("taxrate")), 11.0);
        QCOMPARE(lines->num(QStringLiteral("amount")), 116.0);
        typeNewLine(ed, QStringLiteral("N2"), QStringLiteral("3"), QStringLiteral("10"));
        QVERIFY(goToItem(lines, QStringLiteral("G1")));
        kvtest::typeCell(ed->lineGrid(), QStringLiteral("quantity"), QStringLiteral("40"));
        // G1: 23.4 / 1.17 = 20, * 40 = 800, VAT 136, refund 120, gap 16; N1: 11.6 / 1.16 = 10,
        // * 10 = 100, VAT 16, refund 11, gap 5; N2: 10 / 1.16 = 8.620690, * 3 = 25.86207 ->
        // 25.86, VAT 4.1376 -> 4.14, refund 2.8446 -> 2.84, gap 1.30.
        QCOMPARE(ed->lineGrid()->footerValue(QStringLiteral("quantity")), 53.0);
        QCOMPARE(ed->lineGrid()->footerValue(QStringLiteral("amount")), 936.0 + 116.0 + 30.0);
        QVERIFY(qAbs(ed->lineGrid()->footerValue(QStringLiteral("进货成本")) - 925.86) < 1e-6);
        QVERIFY(qAbs(ed->lineGrid()->footerValue(QStringLiteral("增值税")) - 156.14) < 1e-6);
        QVERIFY(qAbs(ed->lineGrid()->footerValue(QStringLiteral("退税额")) - 133.84) < 1e-6);
        QVERIFY(qAbs(ed->lineGrid()->footerValue(QStringLiteral("税差")) - 22.30) < 1e-6);
        QCOMPARE(ed->lineGrid()->footerText(QStringLiteral("gsitem")), QStringLiteral("合计："));
        kvtest::shoot(ed, QStringLiteral("warehouse-lines"));
        QVERIFY(ed->commandAction(int(C::Save))->isEnabled());
        ed->commandAction(int(C::Save))->trigger();
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(linesOf(db, QStringLiteral("SV-1")), 3);
        QCOMPARE(one(db, QStringLiteral("select quantity from whdetails where bianhao='SV-1' and gsitem='G1'")).toDouble(), 40.0);
        QCOMPARE(one(db, QStringLiteral("select addtaxrate from whdetails where bianhao='SV-1' and gsitem='N2'")).toDouble(), 16.0);
        QCOMPARE(one(db, QStringLiteral("select taxrate from whdetails where bianhao='SV-1' and gsitem='N2'")).toDouble(), 11.0);
        QCOMPARE(one(db, QStringLiteral("select amount from warehouse where bianhao='SV-1'")).toDouble(), 1082.0);
    }

    // Two new lines and a changed one, then a line whose unit is wider than its column: nothing
    // is written, the window stays open with every edit, the part named.
    void failedSave_data() { kvtest::addDbKinds(); }
    void failedSave()
    {
        SLIP_ENV(env);
        const Db &db = env->db;
        QVERIFY(addSlip(db, QStringLiteral("FL-1"), 1));
        kvtest::MessageBoxes boxes;
        TfrmWarehouse *ed = openSlip(QStringLiteral("FL-1"));
        QVERIFY(ed);
        ed->show();
        QApplication::setActiveWindow(ed);
        QVERIFY(QTest::qWaitForWindowActive(ed));
        typeNewLine(ed, QStringLiteral("N1"), QStringLiteral("1"), QStringLiteral("2"));
        typeNewLine(ed, QStringLiteral("N2"), QStringLiteral("1"), QStringLiteral("2"));
        kvtest::typeCell(ed->lineGrid(), QStringLiteral("unit"), QString(40, QLatin1Char('x')));
        Dataset *lines = ed->lines();
        QVERIFY(goToItem(lines, QStringLiteral("G1")));
        kvtest::typeCell(ed->lineGrid(), QStringLiteral("quantity"), QStringLiteral("7"));
        // Closing writes: it fails, and the window stays.
        QVERIFY(!ed->close());
        QVERIFY2(boxes.shown.join(QLatin1Char('|')).contains(QStringLiteral("进仓商品")), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QVERIFY(ed->isVisible());
        QCOMPARE(linesOf(db, QStringLiteral("FL-1")), 1);
        QCOMPARE(one(db, QStringLiteral("select quantity from whdetails where bianhao='FL-1'")).toDouble(), 50.0);
        QCOMPARE(one(db, QStringLiteral("select amount from warehouse where bianhao='FL-1'")).toDouble(), 99.0);
        QCOMPARE(lines->recordCount(), 3);
        QVERIFY(goToItem(lines, QStringLiteral("G1")));
        QCOMPARE(lines->num(QStringLiteral("quantity")), 7.0);
        // Mended, the same window saves everything.
        QVERIFY(goToItem(lines, QStringLiteral("N2")));
        kvtest::typeCell(ed->lineGrid(), QStringLiteral("unit"), QStringLiteral("PCS"));
        boxes.shown.clear();
        QVERIFY2(ed->save(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(linesOf(db, QStringLiteral("FL-1")), 3);
        QCOMPARE(one(db, QStringLiteral("select amount from warehouse where bianhao='FL-1'")).toDouble(), 7 * 23.4 + 4.0);
    }

    // A slip whose lines are all deleted keeps no total; "删除一行" asks first.
    void emptyTotal_data() { kvtest::addDbKinds(); }
    void emptyTotal()
    {
        SLIP_ENV(env);
        const Db &db = env->db;
        QVERIFY(addSlip(db, QStringLiteral("ET-1"), 1));
        kvtest::MessageBoxes boxes;
        TfrmWarehouse *ed = openSlip(QStringLiteral("ET-1"));
        QVERIFY(ed);
        ed->pages()->setCurrentIndex(1);
        boxes.answerYes = false;
        ed->commandAction(int(C::DeleteLine))->trigger();
        QCOMPARE(boxes.shown.value(0), QStringLiteral("删除当前行？"));
        QCOMPARE(ed->lines()->recordCount(), 1);
        boxes.answerYes = true;
        ed->commandAction(int(C::DeleteLine))->trigger();
        QCOMPARE(ed->lines()->recordCount(), 0);
        QVERIFY(ed->save());
        QCOMPARE(linesOf(db, QStringLiteral("ET-1")), 0);
        QVERIFY(one(db, QStringLiteral("select amount from warehouse where bianhao='ET-1'")).isNull());
    }

    // "删除当前仓单资料": No keeps the window and the rows; Yes removes the slip and its lines
    // (a number with a quote), and leaves another slip alone.
    void deleteSlip_data() { kvtest::addDbKinds(); }
    void deleteSlip()
    {
        SLIP_ENV(env);
        const Db &db = env->db;
        QVERIFY(addSlip(db, QStringLiteral("DL'1"), 2));
        QVERIFY(addSlip(db, QStringLiteral("DL-2"), 2));
        kvtest::MessageBoxes boxes;
        TfrmWarehouse *ed = openSlip(QStringLiteral("DL'1"));
        QVERIFY(ed);
        ed->show();
        QPointer<TfrmWarehouse> alive(ed);
        boxes.answerYes = false;
        ed->commandAction(int(C::Delete))->trigger();
        QCOMPARE(boxes.shown.value(0), QStringLiteral("删除当前编号仓单？"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(alive && alive->isVisible());
        QCOMPARE(linesOf(db, QStringLiteral("DL'1")), 2);
        boxes.answerYes = true;
        ed->commandAction(int(C::Delete))->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive || !alive->isVisible());
        QCOMPARE(slipsOf(db, QStringLiteral("DL'1")), 0);
        QCOMPARE(linesOf(db, QStringLiteral("DL'1")), 0);
        QCOMPARE(slipsOf(db, QStringLiteral("DL-2")), 1);
        QCOMPARE(linesOf(db, QStringLiteral("DL-2")), 2);
    }

    // Another salesman's slip with the scope "本人": read only, every change refused with the
    // kind's wording, printing still allowed by the export right.
    void readOnly_data() { kvtest::addDbKinds(); }
    void readOnly()
    {
        SLIP_ENV(env);
        const Db &db = env->db;
        QVERIFY(addSlip(db, QStringLiteral("RO-1"), 1, QStringLiteral("进仓单"), QStringLiteral("李四")));
        QVERIFY(shelltest::exec(db, QStringLiteral("update permit set scope='本人', scope1='本人' where person_id='002' and item='进出仓单'"), {}));
        kvtest::MessageBoxes boxes;
        TfrmWarehouse *ed = openSlip(QStringLiteral("RO-1"));
        QVERIFY(ed);
        QVERIFY(ed->isReadOnly());
        QCOMPARE(ed->windowTitle(), QStringLiteral("进出仓单(只读)"));
        ed->pages()->setCurrentIndex(1);
        QVERIFY(!ed->commandAction(int(C::AddLine))->isEnabled());
        QVERIFY(!ed->commandAction(int(C::Save))->isEnabled());
        QVERIFY(!ed->runCommand(int(C::AddLine)));
        ed->commandAction(int(C::Delete))->trigger();
        QCOMPARE(boxes.shown, QStringList({QStringLiteral("您没有修改本单证数据的权限。"), QStringLiteral("您没有修改本单数据的权限。")}));
        QCOMPARE(slipsOf(db, QStringLiteral("RO-1")), 1);
        QVERIFY(ed->commandAction(int(C::Print))->isEnabled());
    }

    // ---- printing ------------------------------------------------------------------------------

    // Layout × category → template; the letterhead is the slip's company (B), not the default.
    void layouts_data() { kvtest::addDbKinds(); }
    void layouts()
    {
        SLIP_ENV(env);
        struct Case {
            WarehouseLayout layout;
            const char *category;
            const char *file;
        };
        const Case cases[] = {
            {WarehouseLayout::Notice, "进仓单", "warehouse.xml"},
            {WarehouseLayout::Notice, "出仓单", "warehouse.xml"},
            {WarehouseLayout::Slip, "出仓单", "warehouse1.xml"},
            {WarehouseLayout::Slip, "进仓单", "warehouse2.xml"},
            {WarehouseLayout::Slip, "", "warehouse2.xml"},
        };
        QVERIFY(addSlip(env->db, QStringLiteral("LY-1"), 2));
        kvtest::MessageBoxes boxes;
        TfrmWarehouse *ed = openSlip(QStringLiteral("LY-1"));
        QVERIFY(ed);
        for (const Case &c : cases) {
            // The category as the slip in the window holds it (typed, not yet saved).
            ed->slip()->setValue(QStringLiteral("categroy"), QString::fromUtf8(c.category));
            const bool slip = c.layout == WarehouseLayout::Slip;
            QTest::mouseClick(ed->findChild<QRadioButton *>(slip ? QStringLiteral("RadioButton2") : QStringLiteral("RadioButton1")), Qt::LeftButton);
            QCOMPARE(ed->layout(), c.layout);
            const lists::PrintRequest r = ed->printRequest();
            QCOMPARE(r.companyId, QStringLiteral("B"));
            lists::TemplateChoice choice;
            QString error;
            QVERIFY2(printHub->fillReport(r, &choice, &error), qPrintable(error));
            QCOMPARE(QFileInfo(choice.file).fileName(), QString::fromUtf8(c.file));
            const auto company = linkOf(env->db, r, "frDBCompany");
            QVERIFY(company);
            QCOMPARE(company->value(0, company->fieldIndex(QStringLiteral("name_c"))).toString(), QStringLiteral("乙进出口公司"));
            QCOMPARE(linkOf(env->db, r, "frDBWHDetails")->rowCount(), 2);
        }
    }

    // Each template on a 60-line slip: Chinese text, every item on the paper; the report's sums
    // of the figures equal the grid's footers; without the price right no price or figure.
    void reports_data() { kvtest::addDbKinds(); }
    void reports()
    {
        SLIP_ENV(env);
        const Db &db = env->db;
        QVERIFY(addSlip(db, QStringLiteral("PR-1"), 60));
        kvtest::MessageBoxes boxes;
        TfrmWarehouse *ed = openSlip(QStringLiteral("PR-1"));
        QVERIFY(ed);
        for (const auto &[layout, category] : {std::pair{1, "进仓单"}, std::pair{2, "出仓单"}, std::pair{2, "进仓单"}}) {
            ed->slip()->setValue(QStringLiteral("categroy"), QString::fromUtf8(category));
            ed->setLayout(WarehouseLayout(layout));
            report::PreparedReport pages;
            QString error;
            QVERIFY2(printHub->prepareReport(ed->printRequest(), &pages, &error), qPrintable(error));
            QVERIFY(pages.pageCount() >= 2);
            QVERIFY(pages.pageText(0).contains(QStringLiteral("乙进出口公司")));
            QVERIFY(pages.pageText(0).contains(QStringLiteral("宁波北仑港区三号仓库")));
            QVERIFY(pages.pageText(pages.pageCount() - 1).contains(QStringLiteral("合计：")));
            for (const report::Page &page : pages.pages)
                for (const report::PageItem &it : page.items)
                    QVERIFY2(it.rect.left() >= -0.01 && it.rect.top() >= -0.01 && it.rect.right() <= pages.paperMm.width() + 0.01
                                 && it.rect.bottom() <= pages.paperMm.height() + 0.01,
                             qPrintable(it.plainText()));
        }
        // The report's figures: the same routine as the grid's.
        const auto rows = linkOf(db, ed->printRequest(), "frDBWHDetails");
        QVERIFY(rows);
        QCOMPARE(rows->rowCount(), 60);
        for (const char *field : {"进货成本", "增值税", "退税额", "税差"}) {
            double sum = 0;
            for (int row = 0; row < rows->rowCount(); ++row)
                sum += rows->value(row, rows->fieldIndex(QString::fromUtf8(field))).toDouble();
            QVERIFY2(qAbs(sum - ed->lineGrid()->footerValue(QString::fromUtf8(field))) < 1e-6, field);
        }
        // 60 lines of 1000 cost each.
        QCOMPARE(ed->lineGrid()->footerValue(QStringLiteral("进货成本")), 60000.0);
        // Without the price right the report has no prices and no figures.
        lists::PrintRequest r = ed->printRequest();
        r.priceRight = false;
        const auto bare = linkOf(db, r, "frDBWHDetails");
        QVERIFY(bare);
        QCOMPARE(bare->fieldIndex(QStringLiteral("unitprice")), -1);
        QCOMPARE(bare->fieldIndex(QStringLiteral("amount")), -1);
        QVERIFY(bare->value(0, bare->fieldIndex(QStringLiteral("进货成本"))).isNull());
        QCOMPARE(linkOf(db, r, "frDBWarehouse")->fieldIndex(QStringLiteral("amount")), -1);
    }

    // Printing and the template designer need the export right.
    void outputRights_data() { kvtest::addDbKinds(); }
    void outputRights()
    {
        SLIP_ENV(env);
        const Db &db = env->db;
        QVERIFY(addSlip(db, QStringLiteral("OR-1"), 1));
        QVERIFY(shelltest::exec(db, QStringLiteral("update permit set export=:off where person_id='002' and item='进出仓单'"),
                                {{QStringLiteral("off"), false}}));
        kvtest::MessageBoxes boxes;
        TfrmWarehouse *ed = openSlip(QStringLiteral("OR-1"));
        QVERIFY(ed);
        ed->commandAction(int(C::Print))->trigger();
        ed->commandAction(int(C::Design))->trigger();
        QCOMPARE(boxes.shown, QStringList({QStringLiteral("您没有打印权限。"), QStringLiteral("您没有修改的权限。")}));
        QVERIFY(ed->isVisible() || TfrmWarehouse::instance() == ed);
    }
};

QTEST_MAIN(TestWarehouseEditor)
#include "test_warehouseeditor.moc"
