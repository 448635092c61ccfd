// The export-price calculator: the six checks in their order, the contract's freight total,
// the histories by view scope, and the window driven from the quotation and the contract
// editor through its fields, its line list and its buttons, on both databases.
#include "app/install.h"
#include "contracts/export/contractedit.h"
#include "data/session.h"
#include "forms/form.h"
#include "forms/groupmodel.h"
#include "forms/linegrid.h"
#include "forms/pagegrid.h"
#include "lists/recordcommands.h"
#include "lists/thumbnails.h"
#include "quotations/pricecalc/calculateprice.h"
#include "quotations/pricecalc/calculatepricewindow.h"
#include "quotations/quotation/quotationedit.h"
#include "shell/shellfixture.h"
#include "support/faults.h"
#include "support/messageboxes.h"
#include "support/modaldialog.h"
#include "support/quotationwindow.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QBuffer>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace kv;
using namespace kv::quotations;

namespace {

using kvtest::row;

// The item of the histories: its number holds a quote.
const QString kItem = QStringLiteral("O'NEIL-1");

// Earlier documents of kItem: quotations, export contracts and shipments of 张三 (业务一部) and
// of 李四 (业务二部), and one of another item.
bool addHistory(const Db &db)
{
    struct Doc {
        const char *no, *salesman, *depart, *item;
    };
    const Doc docs[] = {{"H1", "张三", "业务一部", "O'NEIL-1"}, {"H2", "李四", "业务二部", "o'neil-1"}, {"H3", "李四", "业务一部", "O'NEIL-1"},
                        {"H4", "张三", "业务一部", "OTHER"}};
    for (const Doc &d : docs) {
        const QString no = QString::fromUtf8(d.no), item = QString::fromUtf8(d.item);
        const QVariant who = QString::fromUtf8(d.salesman), dep = QString::fromUtf8(d.depart);
        if (!kvtest::insert(db, "price", row({{"pricelist_id", "Q" + no}, {"cust_id", "C1"}, {"category", "报价"}, {"salesman", who}, {"depart", dep}}))
            || !kvtest::insert(db, "pricelst", row({{"pricelist_id", "Q" + no}, {"item", 1}, {"gsitem", item}, {"unitprice", 3.0}}))
            || !kvtest::insert(db, "contract", row({{"cntr_id", "E" + no}, {"cntr_type", "出口合同"}, {"cust_id", "C1"}, {"salesman", who}, {"depart", dep}}))
            || !kvtest::insert(db, "cdetails", row({{"cntr_id", "E" + no}, {"item", 1}, {"gsitem", item}, {"unitprice", 3.0}, {"gcprice", 9.0}}))
            || !kvtest::insert(db, "document", row({{"invoice_id", "I" + no}, {"cust_id", "C1"}, {"salesman", who}, {"depart", dep}}))
            || !kvtest::insert(db, "details", row({{"invoice_id", "I" + no}, {"item", 1}, {"gsitem", item}, {"unitprice", 3.0}})))
            return false;
    }
    return true;
}

bool fill(const Db &db)
{
    return shelltest::seedPersons(db)
           && shelltest::addPermits(db, QStringLiteral("002"), {{"报价单", 8, 2, true, "全部"}, {"出口合同", 13, 12, true, "全部"}})
           && kvtest::insert(db, "customer", row({{"cust_id", "C1"}, {"brief", "ACME"}, {"fenlei", "客户"}})) && addHistory(db);
}

// Quotation `no`: rate 8 RMB a dollar, the dollar as its currency, freight 100 dollars a
// cubic metre by volume, no fee, profit, insurance or commission, two price decimals. Its
// lines of 400 pieces, 40 a carton of 50 × 50 × 50 cm (0.125 m³): 1 (A1, bought at 16.00),
// 2 (A2, no purchase price) and 3 (A3, at 8.00), each now at 9.99.
bool addQuotation(const Db &db, const QString &no)
{
    if (!kvtest::insert(db, "price", row({{"pricelist_id", no}, {"cust_id", "C1"}, {"category", "报价"}, {"salesman", "张三"},
                                          {"depart", "业务一部"}, {"zt", "未审批"}, {"prcsize", 2}, {"paixv", "序号"},
                                          {"metric", "公制"}, {"curency", "USD"}, {"rate", 8.0}, {"usdrate1", 1.0},
                                          {"frtway", "体积"}, {"frate", 100.0}})))
        return false;
    const struct {
        int item;
        const char *gsitem;
        double gcprice;
    } lines[] = {{1, " A1 ", 16}, {2, "A2", 0}, {3, "A3", 8}};
    for (const auto &l : lines)
        if (!kvtest::insert(db, "pricelst", row({{"pricelist_id", no}, {"item", l.item}, {"gsitem", QString::fromUtf8(l.gsitem)},
                                                 {"MOD", 400.0}, {"unitprice", 9.99}, {"gcprice", l.gcprice}, {"qtyctn", 40.0},
                                                 {"packnum", 10.0}, {"length", 50.0}, {"width", 50.0}, {"height", 50.0}})))
            return false;
    return true;
}

// Export contract `no`: rate 8, the dollar, 100 dollars a cubic metre by volume, insurance
// 1 %, two price decimals. Line 1: 800 pieces bought at 5.412, 40 a carton of 50 × 50 × 50 cm;
// line 2: 400 pieces at 2.356, 40 a carton of 40 × 40 × 50 cm (0.08 m³). Both now at 0.80.
bool addContract(const Db &db, const QString &no)
{
    if (!kvtest::insert(db, "contract", row({{"cntr_id", no}, {"cntr_type", "出口合同"}, {"cust_id", "C1"}, {"salesman", "张三"},
                                             {"zt", "未审批"}, {"curency", "USD"}, {"prcsize", 2}, {"metric", "公制"},
                                             {"rate", 8.0}, {"usdrate1", 1.0}, {"frtway", "体积"}, {"frate", 100.0}, {"irate", 1.0},
                                             {"freight", 5.0}})))
        return false;
    const struct {
        int item;
        const char *gsitem;
        double quantity, gcprice, width;
    } lines[] = {{1, "G1", 800, 5.412, 50}, {2, " G2 ", 400, 2.356, 40}}; // the calculator trims " G2 "
    for (const auto &l : lines)
        if (!kvtest::insert(db, "cdetails", row({{"cntr_id", no}, {"item", l.item}, {"gsitem", QString::fromUtf8(l.gsitem)},
                                                 {"quantity", l.quantity}, {"unitprice", 0.8}, {"amount", l.quantity * 0.8},
                                                 {"gcprice", l.gcprice}, {"qtyctn", 40.0}, {"length", l.width},
                                                 {"width", l.width}, {"height", 50.0}})))
            return false;
    return true;
}

// Runs `drive` on the calculator once the editor's command has opened it, the window active
// (so that the focus leaving a field commits it as it does for a user); closes it afterwards.
void whenOpen(const std::function<void(TfrmCalculatePrice *)> &drive, bool *driven)
{
    kvtest::whenModal<TfrmCalculatePrice>([drive, driven](TfrmCalculatePrice *dlg) {
        dlg->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dlg));
        drive(dlg);
        *driven = true;
    });
}

double stored(const Db &db, const QString &sql, const QVariantMap &p) { return kvtest::firstValue(db, sql, p).toDouble(); }

// Types into a field of a form as a user does, ending with Enter.
void typeInto(forms::Form *form, const QString &field, const QString &text)
{
    QWidget *w = form->control(field);
    QVERIFY2(w, qPrintable(field));
    w->setFocus();
    auto *edit = qobject_cast<QLineEdit *>(w);
    QVERIFY2(edit, qPrintable(field));
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

#define CALC_ENV(var) KV_WINDOW_ENV(var, fill)

class TestPriceCalc : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installKinds(); }
    void init() { kvtest::startSession({.rights = {Right::xiaoshou, Right::caigou}}); }
    void cleanup() { kvtest::closeQuietly(TfrmPriceEdit::instance()); }

    void checks_data()
    {
        QTest::addColumn<double>("qtyctn");
        QTest::addColumn<double>("gcprice");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("usdrate1");
        QTest::addColumn<QString>("frtway");
        QTest::addColumn<double>("volume");
        QTest::addColumn<double>("gross");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("field");
        const QString vol = QStringLiteral("体积"), wt = QStringLiteral("重量");
        QTest::newRow("all set") << 40.0 << 16.0 << 8.0 << 1.0 << vol << 0.125 << 10.0 << QString() << QString();
        QTest::newRow("nothing set: cartons first") << 0.0 << 0.0 << 0.0 << 0.0 << vol << 0.0 << 0.0 << QStringLiteral("每箱数量不能为零.")
                                                    << QStringLiteral("qtyctn");
        QTest::newRow("purchase price") << 40.0 << 0.0 << 0.0 << 0.0 << vol << 0.0 << 0.0 << QStringLiteral("采购单价不能为零.") << QStringLiteral("gcprice");
        QTest::newRow("rate") << 40.0 << 16.0 << 0.0 << 0.0 << vol << 0.0 << 0.0 << QStringLiteral("换汇率不能为零.") << QStringLiteral("rate");
        QTest::newRow("dollar rate") << 40.0 << 16.0 << 8.0 << 0.0 << vol << 0.0 << 0.0 << QStringLiteral("成交货币对美元汇率不能为零.")
                                     << QStringLiteral("usdrate1");
        QTest::newRow("volume by volume") << 40.0 << 16.0 << 8.0 << 1.0 << vol << 0.0 << 10.0 << QStringLiteral("体积不能为零.") << QStringLiteral("length");
        QTest::newRow("weight by weight, volume set") << 40.0 << 16.0 << 8.0 << 1.0 << wt << 0.125 << 0.0 << QStringLiteral("每箱重量不能为零.")
                                                     << QStringLiteral("grsctn");
        QTest::newRow("by weight a volume of 0 passes") << 40.0 << 16.0 << 8.0 << 1.0 << wt << 0.0 << 10.0 << QString() << QString();
        QTest::newRow("no basis: neither checked") << 40.0 << 16.0 << 8.0 << 1.0 << QString() << 0.0 << 0.0 << QString() << QString();
    }
    void checks()
    {
        CalculatorInputs in;
        QFETCH(double, qtyctn);
        QFETCH(double, gcprice);
        QFETCH(double, rate);
        QFETCH(double, usdrate1);
        QFETCH(QString, frtway);
        QFETCH(double, volume);
        QFETCH(double, gross);
        in = {qtyctn, gcprice, rate, usdrate1, volume, gross, frtway};
        const auto problem = firstProblem(in);
        QFETCH(QString, message);
        QFETCH(QString, field);
        QCOMPARE(problem ? problem->message : QString(), message);
        QCOMPARE(problem ? problem->field : QString(), field);
    }

    void freightTotal_data()
    {
        QTest::addColumn<QList<double>>("figures"); // quantity, freight, premium for each line
        QTest::addColumn<double>("total");
        // 800 × (0.3125 + 0.0100) + 450 × (0.2000 + 0.0050) = 258.00 + 92.25 = 350.25.
        QTest::newRow("two lines") << QList<double>{800, 0.3125, 0.01, 450, 0.2, 0.005} << 350.25;
        // 1 × 0.125 and 1 × 0.375: halves go to the even cent.
        QTest::newRow("half down to even") << QList<double>{1, 0.125, 0} << 0.12;
        QTest::newRow("half up to even") << QList<double>{1, 0.375, 0} << 0.38;
        QTest::newRow("a line without figures adds nothing") << QList<double>{10, 0, 0, 3, 1.5, 0} << 4.5;
        QTest::newRow("no lines") << QList<double>{} << 0.0;
    }
    void freightTotal()
    {
        QFETCH(QList<double>, figures);
        QList<FreightShare> lines;
        for (int i = 0; i + 2 < figures.size(); i += 3)
            lines.append({figures[i], figures[i + 1], figures[i + 2]});
        QTEST(contractFreightTotal(lines), "total");
    }

    // Of the item's rows (H1 张三/业务一部, H2 李四/业务二部 in lower case, H3 李四/业务一部) each
    // scope keeps: none for 0, 1 and 4; the department for 2; the person's own for 3 and any
    // other value. The other item never shows.
    void historyScope_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("scope");
        QTest::addColumn<int>("rows");
        for (const char *kind : {"sqlite", "postgres"}) {
            for (const auto &[scope, rows] : std::initializer_list<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 2}, {3, 1}, {4, 3}, {9, 1}})
                QTest::addRow("%s scope %d", kind, scope) << QString::fromLatin1(kind) << scope << rows;
        }
    }
    void historyScope()
    {
        QFETCH(QString, kind);
        KV_WINDOW_ENV_OF(env, kind, fill);
        QFETCH(int, scope);
        QFETCH(int, rows);
        for (History h : {History::Quotation, History::Export, History::Shipment}) {
            const HistoryPrices prices{.priceRight = true, .purchase = false, .sales = true};
            const BoundQuery q = historyQuery(h, kItem, calculatorHistoryScope(scope), prices);
            Dataset ds(env->db);
            ds.setQuery(q);
            DbError err;
            QVERIFY2(ds.open(&err), qPrintable(err.message + err.cause));
            QCOMPARE(ds.recordCount(), rows);
            // Without `caigou` the purchase columns are not even read.
            QVERIFY(!ds.hasField(QStringLiteral("gcprice")));
            QVERIFY(!ds.hasField(QStringLiteral("gcitem")));
        }
    }

    // From the quotation editor: nothing written at opening; the lines ticked; a check on the
    // current line stops with its message and the focus on the field; "计算" then prices the
    // ticked lines, names the one without a purchase price and writes them at once.
    void fromQuotation_data() { kvtest::addDbKinds(); }
    void fromQuotation()
    {
        CALC_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("QC1");
        QVERIFY(addQuotation(db, no));
        kvtest::grant(Right::xiaoshou); // beside the person's own `caigou`
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = kvtest::openQuote(no);
        QVERIFY(ed);
        ed->show();
        bool driven = false;
        whenOpen([&](TfrmCalculatePrice *dlg) {
            QCOMPARE(dlg->objectName(), QStringLiteral("TfrmCalculatePrice1"));
            QCOMPARE(dlg->pages()->tabText(0), QStringLiteral("商品明细"));
            // Nothing written at opening: the stored ticks and the blanks of " A1 " stay.
            QCOMPARE(kvtest::countOf(db, "select count(*) from pricelst where pricelist_id=:n and update_new=:t", {{"n", no}, {"t", true}}), 0);
            QCOMPARE(kvtest::firstValue(db, "select gsitem from pricelst where pricelist_id=:n and item=1", {{"n", no}}).toString(), QStringLiteral(" A1 "));
            Dataset *lines = dlg->lineGrid()->dataset();
            QCOMPARE(lines->str(QStringLiteral("gsitem")), QStringLiteral("A1"));
            QVERIFY(lines->flag(QStringLiteral("update_new")));
            QCOMPARE(dlg->lineForm()->unitCaption(QStringLiteral("grsctn")), QStringLiteral("KGS"));
            QCOMPARE(dlg->lineForm()->unitCaption(QStringLiteral("length")), QStringLiteral("CM"));
            QVERIFY(!dlg->previousButton()->isEnabled());
            QVERIFY(dlg->nextButton()->isEnabled());
            // The rule's figures on line 1: 16 ÷ 8 = 2.00 plus 100 × 0.125 ÷ 40 = 0.3125 → 2.31.
            QCOMPARE(lines->num(QStringLiteral("fob")), 2.0);
            QCOMPARE(lines->num(QStringLiteral("freight")), 0.3125);
            QCOMPARE(lines->num(QStringLiteral("price")), 2.31);
            // With both flags every figure shows: the purchase and export prices, the rate.
            QVERIFY(!dlg->lineForm()->control(QStringLiteral("price"))->isHidden());
            QVERIFY(!dlg->headerForm()->control(QStringLiteral("rate"))->isHidden());
            QVERIFY(dlg->lineGrid()->isColumnVisible(QStringLiteral("unitprice")));
            QVERIFY(dlg->lineGrid()->isColumnVisible(QStringLiteral("gcprice")));
            kvtest::shoot(dlg, QStringLiteral("pricecalc-quotation"));

            // No pieces per carton on the current line: its message, the focus on the field.
            typeInto(dlg->lineForm(), QStringLiteral("qtyctn"), QStringLiteral("0"));
            QTest::mouseClick(dlg->calculateButton(), Qt::LeftButton);
            QCOMPARE(boxes.shown.value(0), QStringLiteral("每箱数量不能为零."));
            QCOMPARE(dlg->focusWidget(), dlg->lineForm()->control(QStringLiteral("qtyctn")));
            typeInto(dlg->lineForm(), QStringLiteral("qtyctn"), QStringLiteral("40"));
            // Enter went on to the next field.
            QCOMPARE(dlg->focusWidget(), dlg->lineForm()->control(QStringLiteral("grsctn")));
            QCOMPARE(lines->num(QStringLiteral("qtyctn")), 40.0);
            boxes.shown.clear();

            // The last line: "next" off, the history of its item on the history page.
            QTest::mouseClick(dlg->nextButton(), Qt::LeftButton);
            QTest::mouseClick(dlg->nextButton(), Qt::LeftButton);
            QCOMPARE(lines->num(QStringLiteral("item")), 3.0);
            QVERIFY(!dlg->nextButton()->isEnabled());
            QTest::mouseClick(dlg->previousButton(), Qt::LeftButton);
            QTest::mouseClick(dlg->previousButton(), Qt::LeftButton);
            QVERIFY(!dlg->previousButton()->isEnabled());

            QTest::mouseClick(dlg->calculateButton(), Qt::LeftButton);
        }, &driven);
        QVERIFY(ed->runCommand(int(Command::PriceCalculator)));
        QVERIFY(driven);
        QCOMPARE(boxes.shown.join('|'), QStringList({QStringLiteral("是否用预估出口单价更新当前报价单出口单价？"), QStringLiteral("已更新完当前合同出口单价."),
                                           QStringLiteral("以下选定的商品未更新出口单价：\n序号2 A2：采购单价不能为零.")}).join('|'));
        // Written at once: 2.31 and, for 8.00, 1.00 + 0.3125 = 1.3125 → 1.31; A2 keeps 9.99.
        const auto price = [&](int item) {
            return stored(db, "select unitprice from pricelst where pricelist_id=:n and item=:i", {{"n", no}, {"i", item}});
        };
        QCOMPARE(price(1), 2.31);
        QCOMPARE(price(2), 9.99);
        QCOMPARE(price(3), 1.31);
        QCOMPARE(kvtest::countOf(db, "select count(*) from pricelst where pricelist_id=:n and update_new=:t", {{"n", no}, {"t", true}}), 3);
        QCOMPARE(kvtest::firstValue(db, "select gsitem from pricelst where pricelist_id=:n and item=1", {{"n", no}}).toString(), QStringLiteral("A1"));
    }

    // The histories of the current line's item, read for the tab shown.
    void history_data() { kvtest::addDbKinds(); }
    void history()
    {
        CALC_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("QC2");
        QVERIFY(addQuotation(db, no));
        QVERIFY(kvtest::insert(db, "pricelst", row({{"pricelist_id", no}, {"item", 0}, {"gsitem", kItem}, {"MOD", 1.0}})));
        QVERIFY(db.exec(QStringLiteral("update price set metric=:m where pricelist_id=:n"), {{"m", "英制"}, {"n", no}}));
        {
            QImage red(40, 40, QImage::Format_RGB32);
            red.fill(QColor(255, 0, 0));
            QByteArray png;
            QBuffer buf(&png);
            buf.open(QIODevice::WriteOnly);
            red.save(&buf, "PNG");
            QVERIFY(kvtest::insert(db, "photo", row({{"bianhao", kItem}, {"smallphoto", png}})));
        }
        kvtest::grant(Right::caigou, false);
        TfrmPriceEdit *ed = kvtest::openQuote(no);
        QVERIFY(ed);
        bool driven = false;
        whenOpen([&](TfrmCalculatePrice *dlg) {
            QCOMPARE(dlg->lineGrid()->dataset()->str(QStringLiteral("gsitem")), kItem);
            QCOMPARE(dlg->lineForm()->unitCaption(QStringLiteral("grsctn")), QStringLiteral("LBS"));
            QCOMPARE(dlg->lineForm()->unitCaption(QStringLiteral("length")), QStringLiteral("IN"));
            QCOMPARE(dlg->lineForm()->unitCaption(QStringLiteral("meas")), QStringLiteral("CUFT"));
            // Nothing read while the history page is hidden.
            QVERIFY(!dlg->historyRows(0)->isOpen());
            // Without `caigou` no purchase price, neither the field nor the list's column.
            QVERIFY(dlg->lineForm()->control(QStringLiteral("gcprice"))->isHidden());
            QVERIFY(!dlg->lineGrid()->isColumnVisible(QStringLiteral("gcprice")));
            QVERIFY(dlg->headerForm()->control(QStringLiteral("rate"))->isHidden());
            dlg->pages()->setCurrentIndex(1);
            // "全部": the item's three earlier quotations and this one, under their salesman
            // (张三: H1 and this one; 李四: H2 and H3) and customer.
            QCOMPARE(dlg->historyTabs()->tabText(0), QStringLiteral("以往报价价格"));
            QCOMPARE(dlg->historyRows(0)->recordCount(), 4);
            QVERIFY(!dlg->historyRows(1)->isOpen());
            QTreeView *view = dlg->historyView(0);
            QCOMPARE(view->model()->rowCount(), 2); // 张三, 李四
            QVERIFY(view->isExpanded(view->model()->index(0, 0)));
            dlg->historyTabs()->setCurrentIndex(1);
            QCOMPARE(dlg->historyTabs()->tabText(1), QStringLiteral("以往出口合同价格"));
            QCOMPARE(dlg->historyRows(1)->recordCount(), 3);
            QVERIFY(!dlg->historyRows(1)->hasField(QStringLiteral("gcprice")));
            dlg->historyTabs()->setCurrentIndex(2);
            QCOMPARE(dlg->historyRows(2)->recordCount(), 3);
            // Each shipped line shows its item's thumbnail, read once for the rows painted.
            {
                QTreeView *shipped = dlg->historyView(2);
                auto *groups = qobject_cast<GroupModel *>(shipped->model());
                QVERIFY(groups);
                const int photo = dlg->historyRows(2)->fieldNames().indexOf(QStringLiteral("photo"));
                QVERIFY(photo >= 0);
                auto *thumbs = qobject_cast<lists::ThumbnailDelegate *>(shipped->itemDelegateForColumn(photo));
                QVERIFY(thumbs);
                dlg->resize(1200, 800);
                shipped->scrollTo(groups->mapFromSource(0, photo));
                shipped->grab();
                thumbs->fetchPending();
                QCOMPARE(thumbs->fetchedCount(), 1);
                const QImage shot = shipped->grab().toImage();
                const QRect cell = shipped->visualRect(groups->mapFromSource(0, photo));
                QVERIFY(cell.isValid());
                const QColor c = shot.pixelColor(cell.center() + QPoint(0, shipped->header()->height()));
                QVERIFY2(c.red() > 200 && c.green() < 60, qPrintable(c.name()));
                // A line under three levels of groups shows its whole item number.
                const QModelIndex item = groups->mapFromSource(0, dlg->historyRows(2)->fieldNames().indexOf(QStringLiteral("gsitem")));
                QCOMPARE(item.column(), 0);
                const int room = shipped->visualRect(item).width();
                QVERIFY2(room >= shipped->fontMetrics().horizontalAdvance(kItem) + 6, qPrintable(QString::number(room)));
            }
            kvtest::shoot(dlg, QStringLiteral("pricecalc-history"));
            // A click on another line reads the tab again: A1 has no shipments.
            dlg->lineGrid()->dataset()->next();
            QCOMPARE(dlg->historyRows(2)->recordCount(), 0);
        }, &driven);
        QVERIFY(ed->runCommand(int(Command::PriceCalculator)));
        QVERIFY(driven);
        // The layouts are kept in main.ini under the form's and the grid's names.
        QSettings ini(MainIniPath(), QSettings::IniFormat);
        QVERIFY(ini.contains(QStringLiteral("TfrmCalculatePrice1_dxDBGrid3/layout")));
    }

    // From the contract editor: an unticked line keeps its price but counts in the freight;
    // everything stays pending until the save, and discarding restores it.
    void fromContract_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("save");
        for (const char *kind : {"sqlite", "postgres"}) {
            QTest::addRow("%s saved", kind) << QString::fromLatin1(kind) << true;
            QTest::addRow("%s discarded", kind) << QString::fromLatin1(kind) << false;
        }
    }
    void fromContract()
    {
        QFETCH(QString, kind);
        QFETCH(bool, save);
        KV_WINDOW_ENV_OF(env, kind, fill);
        const Db &db = env->db;
        const QString no = save ? QStringLiteral("EC1") : QStringLiteral("EC2");
        QVERIFY(addContract(db, no));
        kvtest::MessageBoxes boxes;
        lists::RecordRequest request;
        request.moduleCode = 4;
        request.key = no;
        contracts::TfrmContractEdit *ed = contracts::TfrmContractEdit::open(request);
        QVERIFY(ed);
        auto closeAfter = qScopeGuard([ed] { kvtest::closeQuietly(ed); });
        bool driven = false;
        whenOpen([&](TfrmCalculatePrice *dlg) {
            QCOMPARE(dlg->objectName(), QStringLiteral("TfrmCalculatePrice"));
            QCOMPARE(dlg->pages()->tabText(0), QStringLiteral("商品明细列表"));
            QCOMPARE(dlg->lineForm()->unitCaption(QStringLiteral("measctn")), QStringLiteral("CBM"));
            forms::LineGrid *grid = dlg->lineGrid();
            // Line 2 unticked with the space bar on its box in the list.
            QTableView *view = grid->view();
            const QModelIndex tick = view->model()->index(1, grid->columnIndex(QStringLiteral("update_new")));
            view->setFocus();
            view->setCurrentIndex(tick);
            QTest::keyClick(view, Qt::Key_Space);
            Dataset *lines = grid->dataset();
            QVERIFY(lines->locate(QStringLiteral("item"), 2));
            QVERIFY(!lines->flag(QStringLiteral("update_new")));
            QVERIFY(lines->locate(QStringLiteral("item"), 1));
            QTest::mouseClick(dlg->calculateButton(), Qt::LeftButton);
        }, &driven);
        QVERIFY(ed->runCommand(int(contracts::ContractCommand::PriceCalculator)));
        QVERIFY(driven);
        QCOMPARE(boxes.shown, QStringList({QStringLiteral("是否按设定的参数更新当前合同出口单价？"), QStringLiteral("已更新完当前合同出口单价.")}));
        Dataset *lines = ed->lineGrid()->dataset();
        // Line 1: 5.412 ÷ 8 = 0.6765 plus 100 × 0.125 ÷ 40 = 0.3125 is 0.989, grossed up for
        // insurance 1 % on 110 %: 0.989 ÷ 0.989 = 1.00, the premium 0.0110.
        QVERIFY(lines->locate(QStringLiteral("item"), 1));
        QCOMPARE(lines->num(QStringLiteral("unitprice")), 1.0);
        QVERIFY(lines->locate(QStringLiteral("item"), 2));
        QCOMPARE(lines->num(QStringLiteral("unitprice")), 0.8);
        // Freight: 800 × (0.3125 + 0.0110) + 400 × (0.2000 + 0.0055) = 258.80 + 82.20.
        QCOMPARE(ed->master()->num(QStringLiteral("freight")), 341.0);
        const auto cell = [&](const char *sql) { return stored(db, QString::fromUtf8(sql), {{"n", no}}); };
        QCOMPARE(cell("select unitprice from cdetails where cntr_id=:n and item=1"), 0.8); // pending
        QCOMPARE(cell("select freight from contract where cntr_id=:n"), 5.0);
        if (save) {
            QVERIFY(ed->save());
            QCOMPARE(cell("select unitprice from cdetails where cntr_id=:n and item=1"), 1.0);
            QCOMPARE(cell("select unitprice from cdetails where cntr_id=:n and item=2"), 0.8);
            QCOMPARE(cell("select freight from contract where cntr_id=:n"), 341.0);
            QCOMPARE(db.scalar(QStringLiteral("select gsitem from cdetails where cntr_id=:n and item=2"), {{"n", no}}).toString(),
                     QStringLiteral("G2"));
        } else {
            // The ticks, the trimmed item number and the prices all go back to what was read.
            ed->discard();
            QVERIFY(!lines->hasPendingChanges());
            QVERIFY(lines->locate(QStringLiteral("item"), 2));
            QCOMPARE(lines->value(QStringLiteral("gsitem")).toString(), QStringLiteral(" G2 "));
            QVERIFY(!lines->flag(QStringLiteral("update_new")));
            QVERIFY(lines->locate(QStringLiteral("item"), 1));
            QVERIFY(!lines->flag(QStringLiteral("update_new")));
            QCOMPARE(lines->num(QStringLiteral("unitprice")), 0.8);
            QCOMPARE(ed->master()->num(QStringLiteral("freight")), 5.0);
            QCOMPARE(cell("select unitprice from cdetails where cntr_id=:n and item=1"), 0.8);
        }
    }
};

QTEST_MAIN(TestPriceCalc)
#include "test_pricecalc.moc"
