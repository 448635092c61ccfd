// The fulfilment windows and the read-only contract view, on both databases:
//   - the shipments of a purchase contract matched by all five keys (a near miss on each key
//     is left out), their ckamt with a declared total, without one, and rounded half to even;
//   - the purchase contracts placed for an export contract (one without lines listed once);
//   - TfrmCntrExecute, TfrmCntrExecute1 and TfrmBeiHuo opened by "履约" and "备货" on their
//     pages, captioned by the page, read again when activated, one window each;
//   - TfrmContractEdit1 from Edit on the business progress: read-only, its caption, no
//     "删除打印重复资料", the prices hidden without the price right, nothing written, and a
//     contract open in the editor keeps its rows.
#include "app/install.h"
#include "contracts/export/contractedit.h"
#include "contracts/export/contractview.h"
#include "contracts/export/kind.h"
#include "contracts/fulfilment/fulfilment.h"
#include "contracts/fulfilment/fulfilmentviews.h"
#include "data/engine/dataset.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "lists/listpage.h"
#include "lists/recordcommands.h"
#include "shell/shellfixture.h"
#include "support/messageboxes.h"
#include "support/tablesnapshot.h"
#include "support/windowenv.h"

#include <QAction>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

using namespace kv;
using namespace kv::contracts;

namespace {

bool exec(const Db &db, const QString &sql) { return shelltest::exec(db, sql, {}); }

QVariantMap row(std::initializer_list<std::pair<const char *, QVariant>> values)
{
    QVariantMap m;
    for (const auto &[k, v] : values)
        m.insert(QString::fromUtf8(k), v);
    return m;
}

bool insertAll(const Db &db, const char *table, const QList<QVariantMap> &rows)
{
    for (const QVariantMap &r : rows)
        if (!kvtest::insert(db, QString::fromLatin1(table), r))
            return false;
    return true;
}

// A shipping line of export contract E1's line 1, item G1, from supplier S1 on purchase
// contract P1, with one key changed by `change`.
QVariantMap line(const char *invoice, int item, double declared, std::initializer_list<std::pair<const char *, QVariant>> change = {})
{
    QVariantMap m = row({{"invoice_id", invoice}, {"item", item}, {"xvhao", 1}, {"supplier_id", "S1"}, {"ps_id", "P1"}, {"order_id", "E1"},
                         {"gsitem", "G1"}, {"quantity", 10}, {"unit", "PCS"}, {"amount", declared}, {"报关金额", declared}});
    for (const auto &[k, v] : change)
        m.insert(QString::fromUtf8(k), v);
    return m;
}

// Export contract E1 of customer C1 (客户一) with purchase contracts P1 (工厂一, one line of G1
// for export line 1) and P2 (工厂二, no lines). INV1 (declared total 1000, freight 30, no
// premium) ships G1 matched by all five keys (600 declared) and five near misses (export
// line 2, supplier S2, purchase contract P9, export contract E9, item G2); INV0 without a
// declared total ships a matching 250.5; INV2 (total 200, freight 1) a matching 25, whose
// share of 0.125 rounds to 0.12. P1 has one warehouse receipt.
bool addContracts(const Db &db)
{
    for (const char *t : {"contract", "cdetails", "document", "details", "warehouse", "whdetails", "customer", "priceatch"})
        if (!exec(db, QStringLiteral("delete from %1").arg(QString::fromLatin1(t))))
            return false;
    return insertAll(db, "customer", {row({{"cust_id", "C1"}, {"brief", "客户一"}, {"customer", "Customer One"}, {"fenlei", "客户"}}),
                                      row({{"cust_id", "S1"}, {"brief", "工厂一"}, {"customer", "工厂一有限公司"}, {"fenlei", "供应商"}}),
                                      row({{"cust_id", "S2"}, {"brief", "工厂二"}, {"customer", "工厂二有限公司"}, {"fenlei", "供应商"}})})
        && insertAll(db, "contract",
                     {row({{"cntr_id", "E1"}, {"cntr_type", "出口合同"}, {"cust_id", "C1"}, {"sdate", QDate(2026, 3, 1)}, {"amount", 1000},
                           {"curency", "USD"}, {"salesman", "张三"}, {"depart", "业务一部"}, {"zt", "未审批"}, {"paixv", "序号"}}),
                      row({{"cntr_id", "P1"}, {"cntr_type", "购货合同"}, {"cust_id", "S1"}, {"wxht", "E1"}, {"sdate", QDate(2026, 3, 2)}}),
                      row({{"cntr_id", "P2"}, {"cntr_type", "购货合同"}, {"cust_id", "S2"}, {"wxht", "E1"}, {"sdate", QDate(2026, 3, 3)}})})
        && insertAll(db, "cdetails",
                     {row({{"cntr_id", "E1"}, {"item", 1}, {"gsitem", "G1"}, {"xvhao", 1}, {"quantity", 100}, {"unitprice", 9.5}, {"amount", 950}}),
                      row({{"cntr_id", "P1"}, {"item", 1}, {"gsitem", "G1"}, {"xvhao", 1}, {"quantity", 100}, {"unitprice", 5}, {"amount", 500}})})
        && insertAll(db, "document",
                     {row({{"invoice_id", "INV1"}, {"报关金额总计", 1000}, {"freight", 30}, {"shipment", QDate(2026, 4, 1)}, {"cust_id", "C1"}}),
                      row({{"invoice_id", "INV0"}, {"freight", 10}, {"shipment", QDate(2026, 4, 2)}, {"cust_id", "C1"}}),
                      row({{"invoice_id", "INV2"}, {"报关金额总计", 200}, {"freight", 1}, {"premium", 0}, {"cust_id", "C1"}})})
        && insertAll(db, "details",
                     {line("INV1", 1, 600), line("INV1", 2, 1, {{"xvhao", 2}}), line("INV1", 3, 1, {{"supplier_id", "S2"}}),
                      line("INV1", 4, 1, {{"ps_id", "P9"}}), line("INV1", 5, 1, {{"order_id", "E9"}}), line("INV1", 6, 1, {{"gsitem", "G2"}}),
                      line("INV0", 1, 250.5), line("INV2", 1, 25)})
        && kvtest::insert(db, QStringLiteral("warehouse"), row({{"bianhao", "W1"}, {"cntr_id", "P1"}, {"cust_id", "S1"}, {"wdate", QDate(2026, 3, 20)}}))
        && kvtest::insert(db, QStringLiteral("whdetails"), row({{"bianhao", "W1"}, {"gsitem", "G1"}, {"quantity", 60}, {"amount", 300}}));
}

bool fill(const Db &db) { return shelltest::seedPersons(db); }

bool grant(const Db &db, bool price)
{
    return exec(db, QStringLiteral("delete from permit where person_id='002' and item<>'客户'"))
        && shelltest::addPermits(db, QStringLiteral("002"), {{"出口合同", 13, 12, true, "全部", true, price},
                                                             {"购货合同", 14, 12, true, "全部", true, price},
                                                             {"业务进程", 40, 12, true, "全部", true, price}});
}

Dataset *openRows(const Db &db, const BoundQuery &q, bool figures = false)
{
    auto *ds = new Dataset(db, QStringLiteral("rows"));
    if (figures)
        installShipmentFigures(*ds);
    ds->setQuery(q);
    if (!ds->open())
        qWarning("%s", qPrintable(ds->lastError().message + ds->lastError().cause));
    return ds;
}

QStringList column(Dataset *ds, const char *field)
{
    QStringList out;
    for (bool more = ds->first(); more; more = ds->next())
        out << ds->str(QString::fromUtf8(field));
    return out;
}

// Every row of the tables a contract view shows, with its version on the server.
QString snapshot(const Db &db)
{
    return kvtest::tableSnapshot(db, {QStringLiteral("contract"), QStringLiteral("cdetails"), QStringLiteral("cntrdelivery"), QStringLiteral("priceatch"), QStringLiteral("photo")});
}

// The page of `caption` loaded with all rights of its item, on the row whose `field` is `key`.
bool loadOn(lists::GenericListPage &page, const QString &caption, const char *field, const char *key, bool price = true)
{
    PageContext ctx;
    ctx.caption = caption;
    ctx.rights = kvtest::itemRights(page.descriptor().item.isEmpty() ? caption : page.descriptor().item, true, QStringLiteral("全部"), price);
    page.load(ctx);
    return page.dataset() && page.dataset()->locate(QString::fromUtf8(field), QString::fromUtf8(key));
}

void activate(QWidget *w)
{
    QEvent e(QEvent::WindowActivate);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

class TestFulfilment : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installKinds(); }
    void init() { kvtest::startSession({.personId = QStringLiteral("002")}); }
    void cleanup()
    {
        for (QWidget *w : QList<QWidget *>{TfrmCntrExecute::instance(), TfrmCntrExecute1::instance(), TfrmBeiHuo::instance()})
            if (w)
                w->close();
        kvtest::closeQuietly(TfrmContractEdit1::instance());
        kvtest::closeQuietly(TfrmContractEdit::instance());
    }

    // Only the shipping lines that match a purchase-contract line by all five keys; ckamt as
    // declared less the share of freight and insurance: 600 - 600/1000 × 30 = 582; no
    // declared total: the declared 250.5; 25 - 25/200 × 1 = 25 - 0.125 → 0.12 (half to even)
    // = 24.88.
    void shipmentsOfPurchaseContract_data() { kvtest::addDbKinds(); }
    void shipmentsOfPurchaseContract()
    {
        KV_WINDOW_ENV(env, fill);
        QVERIFY(addContracts(env->db));
        std::unique_ptr<Dataset> rows(openRows(env->db, purchaseShipments(QStringLiteral("P1")), true));
        QCOMPARE(column(rows.get(), "invoice_id"), (QStringList{QStringLiteral("INV0"), QStringLiteral("INV1"), QStringLiteral("INV2")}));
        const double expected[] = {250.5, 582, 24.88};
        int i = 0;
        for (bool more = rows->first(); more; more = rows->next(), ++i) {
            QCOMPARE(rows->value(QStringLiteral("ckamt")).toDouble(), expected[i]);
            QCOMPARE(rows->str(QStringLiteral("供货厂商")), QStringLiteral("工厂一"));
            QCOMPARE(rows->str(QStringLiteral("客户简称")), QStringLiteral("客户一"));
            QCOMPARE(rows->value(QStringLiteral("合同数量")).toDouble(), 100.0);
        }
        // A purchase contract without lines has no shipments.
        std::unique_ptr<Dataset> none(openRows(env->db, purchaseShipments(QStringLiteral("P2")), true));
        QVERIFY(none->isEmpty());
    }

    // The purchase contracts placed for E1: P1 with its line, P2 once without line values;
    // the shipments of E1 are every line whose export contract it is (not the one of E9).
    void stockingAndExportShipments_data() { kvtest::addDbKinds(); }
    void stockingAndExportShipments()
    {
        KV_WINDOW_ENV(env, fill);
        QVERIFY(addContracts(env->db));
        std::unique_ptr<Dataset> stock(openRows(env->db, stocking(QStringLiteral(" E1 "))));
        QCOMPARE(column(stock.get(), "cntr_id"), (QStringList{QStringLiteral("P1"), QStringLiteral("P2")}));
        QCOMPARE(column(stock.get(), "gsitem"), (QStringList{QStringLiteral("G1"), QString()}));
        QCOMPARE(column(stock.get(), "supplier"), (QStringList{QStringLiteral("工厂一有限公司"), QStringLiteral("工厂二有限公司")}));
        std::unique_ptr<Dataset> shipped(openRows(env->db, exportShipments(QStringLiteral("E1"))));
        QCOMPARE(shipped->recordCount(), 7);
        std::unique_ptr<Dataset> quoted(openRows(env->db, stocking(QStringLiteral("E1' or 1=1 --"))));
        QVERIFY(quoted->isEmpty());
    }

    void captions()
    {
        QCOMPARE(exportExecutionCaption(83, QStringLiteral(" E1 ")), QStringLiteral("出口合同:E1"));
        QCOMPARE(exportExecutionCaption(4, QStringLiteral("E1")), QStringLiteral("出口合同履约情况"));
        QCOMPARE(stockingCaption(4, QStringLiteral("E1 ")), QStringLiteral("出口合同:E1备货情况"));
        QCOMPARE(stockingCaption(83, QStringLiteral("E1")), QStringLiteral("出口合同:E1备货情况"));
        QCOMPARE(stockingCaption(11, QStringLiteral("PI-1")), QStringLiteral("形式发票:PI-1备货情况"));
    }

    // "履约" on the purchase contracts opens TfrmCntrExecute1 on P1: one receipt, three
    // shipments; a new shipment shows when the window is activated again; "履约" again keeps
    // the one window.
    void purchaseExecutionWindow_data() { kvtest::addDbKinds(); }
    void purchaseExecutionWindow()
    {
        KV_WINDOW_ENV(env, fill);
        QVERIFY(addContracts(env->db) && grant(env->db, true));
        lists::GenericListPage page(QStringLiteral("购货合同"));
        QVERIFY(loadOn(page, QStringLiteral("购货合同"), "cntr_id", "P1"));
        page.runCommand(QStringLiteral("履约"));
        TfrmCntrExecute1 *w = TfrmCntrExecute1::instance();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("购货合同履约情况"));
        QCOMPARE(w->pages()->tabText(0), QStringLiteral("进仓情况"));
        QCOMPARE(w->pages()->tabText(1), QStringLiteral("出运情况"));
        QCOMPARE(w->receipts()->recordCount(), 1);
        QCOMPARE(w->shipments()->recordCount(), 3);
        QCOMPARE(w->shipmentGrid()->footerValue(QStringLiteral("quantity")), 30.0);
        w->pages()->setCurrentIndex(1);
        kvtest::shoot(w, QStringLiteral("cntrexecute1"));
        QVERIFY(kvtest::insert(env->db, QStringLiteral("details"), line("INV2", 2, 5)));
        activate(w);
        QCOMPARE(w->shipments()->recordCount(), 4);
        page.runCommand(QStringLiteral("履约"));
        QCOMPARE(TfrmCntrExecute1::instance(), w);
    }

    // "备货" and "履约" on the business progress: the caption names the contract, the
    // execution window's header hides; "履约" on the export contracts shows the header.
    void progressWindows_data() { kvtest::addDbKinds(); }
    void progressWindows()
    {
        KV_WINDOW_ENV(env, fill);
        QVERIFY(addContracts(env->db) && grant(env->db, true));
        kvtest::MessageBoxes boxes;
        lists::GenericListPage progress(QStringLiteral("业务进程"));
        QVERIFY(loadOn(progress, QStringLiteral("业务进程"), "出口合同", "E1"));
        progress.runCommand(QStringLiteral("备货"));
        TfrmBeiHuo *stock = TfrmBeiHuo::instance();
        QVERIFY2(stock, qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(stock->windowTitle(), QStringLiteral("出口合同:E1备货情况"));
        QCOMPARE(stock->rows()->recordCount(), 2);
        QCOMPARE(stock->header()->str(QStringLiteral("customer")), QStringLiteral("客户一"));
        kvtest::shoot(stock, QStringLiteral("beihuo"));
        progress.runCommand(QStringLiteral("履约"));
        TfrmCntrExecute *exec = TfrmCntrExecute::instance();
        QVERIFY(exec);
        QCOMPARE(exec->windowTitle(), QStringLiteral("出口合同:E1"));
        QVERIFY(exec->headerPanel()->isHidden());
        QCOMPARE(exec->shipments()->recordCount(), 7);

        lists::GenericListPage contracts(QStringLiteral("出口合同"));
        QVERIFY(loadOn(contracts, QStringLiteral("出口合同"), "cntr_id", "E1"));
        contracts.runCommand(QStringLiteral("履约"));
        QCOMPARE(TfrmCntrExecute::instance(), exec);
        QCOMPARE(exec->windowTitle(), QStringLiteral("出口合同履约情况"));
        QVERIFY(!exec->headerPanel()->isHidden());
        QCOMPARE(exec->header()->str(QStringLiteral("customer")), QStringLiteral("客户一"));
        kvtest::shoot(exec, QStringLiteral("cntrexecute"));
        QVERIFY(boxes.shown.isEmpty());
    }

    // Edit on the business progress shows E1 read-only on rows of its own: its caption, no
    // "删除打印重复资料", nothing written by opening and closing; a contract open in the
    // editor keeps its rows and its edit.
    void readOnlyContract_data() { kvtest::addDbKinds(); }
    void readOnlyContract()
    {
        KV_WINDOW_ENV(env, fill);
        QVERIFY(addContracts(env->db) && grant(env->db, true));
        QVERIFY(kvtest::insert(env->db, QStringLiteral("contract"), row({{"cntr_id", "E2"}, {"cntr_type", "出口合同"}, {"cust_id", "C1"},
                                                                          {"salesman", "张三"}, {"depart", "业务一部"}, {"zt", "未审批"}})));
        const QString before = snapshot(env->db);
        kvtest::MessageBoxes boxes;
        // The editor holds E2 with an edit not yet saved.
        lists::GenericListPage contracts(QStringLiteral("出口合同"));
        QVERIFY(loadOn(contracts, QStringLiteral("出口合同"), "cntr_id", "E2"));
        contracts.runCommand(QStringLiteral("编辑"));
        TfrmContractEdit *editor = TfrmContractEdit::instance();
        QVERIFY2(editor, qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QVERIFY(editor->form()->dataset()->setValue(QStringLiteral("splace"), QStringLiteral("宁波")));

        lists::GenericListPage progress(QStringLiteral("业务进程"));
        QVERIFY(loadOn(progress, QStringLiteral("业务进程"), "出口合同", "E1"));
        progress.runCommand(QStringLiteral("编辑"));
        TfrmContractEdit1 *view = TfrmContractEdit1::instance();
        QVERIFY2(view, qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QPointer<TfrmContractEdit1> guard(view);
        QCOMPARE(view->windowTitle(), QStringLiteral("出口合同(只读)--E1"));
        QVERIFY(view->isReadOnly());
        QVERIFY(view->form()->isReadOnly());
        QCOMPARE(view->lineGrid()->dataset()->recordCount(), 1);
        QVERIFY(view->lineGrid()->dataset() != DataModule::find(QStringLiteral("TdtmdlBusiness.adodtstCdetails")));
        QVERIFY(!view->commandAction(int(ContractCommand::DuplicatePictures)));
        QVERIFY(view->commandAction(int(ContractCommand::Delivery))->isEnabled());
        kvtest::shoot(view, QStringLiteral("contractedit1"));
        // The editor's record is untouched.
        QCOMPARE(editor->number(), QStringLiteral("E2"));
        QCOMPARE(editor->form()->dataset()->str(QStringLiteral("splace")), QStringLiteral("宁波"));
        view->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
        QCOMPARE(editor->form()->dataset()->str(QStringLiteral("splace")), QStringLiteral("宁波"));
        kvtest::closeQuietly(editor);
        QCOMPARE(snapshot(env->db), before);
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
    }

    // Without the price right of the export contracts the line prices are hidden in the view.
    void readOnlyContractPrices_data() { kvtest::addDbKinds(); }
    void readOnlyContractPrices()
    {
        KV_WINDOW_ENV(env, fill);
        QVERIFY(addContracts(env->db) && grant(env->db, false));
        lists::RecordRequest r;
        r.moduleCode = 83;
        r.key = QStringLiteral("E1");
        TfrmContractEdit1 *view = TfrmContractEdit1::open(r);
        QVERIFY(view);
        for (const char *f : {"unitprice", "amount"})
            QVERIFY2(!view->lineGrid()->isColumnVisible(QString::fromLatin1(f)), f);
    }
};

QTEST_MAIN(TestFulfilment)
#include "test_fulfilment.moc"
