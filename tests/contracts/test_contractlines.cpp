// The contract line windows: which fields of the line window a person sees by kind and rights;
// on both databases the line window of the export and purchase editors (stepping, "增加一行"
// through its opener, a read-only opener), the delivery schedule and the packing materials of
// a line (pending with the contract, kept by line, written by its save) and the takeover of a
// partner's default marks (guard, question, real number, one save).
#include "app/install.h"
#include "contracts/kinds.h"
#include "contracts/export/contractedit.h"
#include "contracts/lines/cntrcomedit.h"
#include "contracts/lines/linerowswindow.h"
#include "contracts/lines/linewindowlogic.h"
#include "contracts/lines/markwindows.h"
#include "contracts/purchase/purchaseedit.h"
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/engine/datasetmodel.h"
#include "data/session.h"
#include "data/rights.h"
#include "forms/cellbuttons.h"
#include "forms/columnsettings.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "lists/recordcommands.h"
#include "masterdata/dictionaries/install.h"
#include "printing/printhub.h"
#include "quotations/lineeditor/prcecomedit.h"
#include "quotations/quotation/quotationedit.h"
#include "support/faults.h"
#include "support/modaldialog.h"
#include "support/messageboxes.h"
#include "support/quotationwindow.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace kv;
using namespace kv::contracts;
using C = ContractCommand;
using P = PurchaseCommand;

namespace {

QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::firstValue(db, sql, p); }
int count(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::countOf(db, sql, p); }
bool exec(const Db &db, const QString &sql, const QVariantMap &p = {}) { return shelltest::exec(db, sql, p); }

// 张三 (002) may change contracts of every kind. Customers C1 and O'NEIL (a number with a
// quote), factory F1.
bool fill(const Db &db)
{
    using kvtest::insert;
    auto customer = [&db](const char *id, const char *name, const char *fenlei) {
        return insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QString::fromUtf8(id)}, {QStringLiteral("customer"), QString::fromUtf8(name)},
                                                       {QStringLiteral("brief"), QString::fromUtf8(id)}, {QStringLiteral("fenlei"), QString::fromUtf8(fenlei)}});
    };
    return shelltest::seedPersons(db)
        && shelltest::addPermits(db, QStringLiteral("002"), {{"出口合同", 13, 12, true, "全部"}, {"进口合同", 14, 12, true, "全部"},
                                                              {"购货合同", 15, 12, true, "全部"}, {"销售合同", 16, 12, true, "全部"},
                                                              {"委托加工合同", 17, 12, true, "全部"}, {"报价单", 8, 2, true, "全部"}})
        && customer("C1", "C1 Trading Ltd", "客户") && customer("O'NEIL", "O'Neil & Sons", "客户") && customer("C2", "Empty Marks Ltd", "客户")
        && customer("F1", "宁波工厂", "供应商")
        // C1's default marks: two outer main marks and one inner side mark; O'NEIL's one.
        && insert(db, QStringLiteral("custmark"), {{QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("leibie"), 1}, {QStringLiteral("xh"), QStringLiteral("1")},
                                                   {QStringLiteral("description"), QStringLiteral("C1 MAIN")}, {QStringLiteral("category"), QStringLiteral("无")}})
        && insert(db, QStringLiteral("custmark"), {{QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("leibie"), 1}, {QStringLiteral("xh"), QStringLiteral("2")},
                                                   {QStringLiteral("description"), QStringLiteral("ITEM NO.:")}, {QStringLiteral("category"), QStringLiteral("公司货号")}})
        && insert(db, QStringLiteral("custmark"), {{QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("leibie"), 4}, {QStringLiteral("xh"), QStringLiteral("1")},
                                                   {QStringLiteral("description"), QStringLiteral("QTY:")}, {QStringLiteral("category"), QStringLiteral("内盒数量")}})
        && insert(db, QStringLiteral("custmark"), {{QStringLiteral("cust_id"), QStringLiteral("O'NEIL")}, {QStringLiteral("leibie"), 2}, {QStringLiteral("xh"), QStringLiteral("1")},
                                                   {QStringLiteral("description"), QStringLiteral("MADE IN CHINA")}, {QStringLiteral("category"), QStringLiteral("无")}});
}

QString typeOf(int code)
{
    switch (code) {
    case 6: return QStringLiteral("进口合同");
    case 11: return QStringLiteral("形式发票");
    case 5: return QStringLiteral("购货合同");
    case 7: return QStringLiteral("销售合同");
    case 13: return QStringLiteral("委托加工合同");
    default: return QStringLiteral("出口合同");
    }
}

// Contract `no` of kind `code` of 张三 (buyer C1, delivery 2026-03-01) with lines 1 and 2 of
// item G1 (100 and 200 PCS) and line 3 of G2 (10 PCS); no side rows.
bool addContract(const Db &db, const QString &no, int code, const QString &zt = QStringLiteral("未审批"))
{
    using kvtest::insert;
    const bool exportSide = contractKindOf(code).exportSide;
    // A purchase-side contract serves an export contract of C1, whose customer is its buyer.
    const QString served = QStringLiteral("EX-") + no;
    if (!exportSide
        && !insert(db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), served}, {QStringLiteral("cntr_type"), QStringLiteral("出口合同")},
                                                    {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("curency"), QStringLiteral("USD")},
                                                    {QStringLiteral("zt"), QStringLiteral("未审批")}}))
        return false;
    if (!insert(db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), no}, {QStringLiteral("cntr_type"), typeOf(code)},
                                                 {QStringLiteral("wxht"), exportSide ? QVariant() : QVariant(served)},
                                                 {QStringLiteral("cust_id"), exportSide ? QStringLiteral("C1") : QStringLiteral("F1")},
                                                 {QStringLiteral("buyer_id"), QStringLiteral("C1")}, {QStringLiteral("salesman"), QStringLiteral("张三")},
                                                 {QStringLiteral("depart"), QStringLiteral("业务一部")}, {QStringLiteral("zt"), zt},
                                                 {QStringLiteral("curency"), exportSide ? QStringLiteral("USD") : QStringLiteral("RMB")},
                                                 {QStringLiteral("yjrate"), 7.0}, {QStringLiteral("yjusdrate"), 7.0}, {QStringLiteral("prcsize"), 2},
                                                 {QStringLiteral("paixv"), QStringLiteral("序号")}, {QStringLiteral("metric"), QStringLiteral("公制")},
                                                 {QStringLiteral("delivery"), QDateTime(QDate(2026, 3, 1), QTime(0, 0))}}))
        return false;
    const struct {
        double item;
        const char *gsitem;
        double quantity;
    } lines[] = {{1, "G1", 100}, {2, "G1", 200}, {3, "G2", 10}};
    for (const auto &l : lines)
        if (!insert(db, QStringLiteral("cdetails"), {{QStringLiteral("cntr_id"), no}, {QStringLiteral("item"), l.item}, {QStringLiteral("gsitem"), QString::fromUtf8(l.gsitem)},
                                                     {QStringLiteral("quantity"), l.quantity}, {QStringLiteral("unit"), QStringLiteral("PCS")},
                                                     {QStringLiteral("unitprice"), 2.0}, {QStringLiteral("amount"), 2.0 * l.quantity},
                                                     {QStringLiteral("punit"), QStringLiteral("一")}}))
            return false;
    return true;
}

QVariant lineId(const Db &db, const QString &no, double item)
{
    return one(db, QStringLiteral("select id from cdetails where cntr_id=:c and item=:i"), {{QStringLiteral("c"), no}, {QStringLiteral("i"), item}});
}

ContractEditor *openEditor(const QString &no, int code)
{
    lists::RecordRequest r;
    r.moduleCode = code;
    r.key = no;
    if (contractKindOf(code).exportSide)
        return TfrmContractEdit::open(r);
    return TfrmPurchaseEdit::open(r);
}

// The editor of contract `no` shown on the page of its lines (null when it did not open).
ContractEditor *showLines(const QString &no, int code)
{
    ContractEditor *ed = openEditor(no, code);
    if (!ed)
        return nullptr;
    ed->show();
    if (!QTest::qWaitForWindowExposed(ed))
        return nullptr;
    ed->pages()->setCurrentIndex(1);
    return ed;
}

int addCommandOf(int code) { return contractKindOf(code).exportSide ? int(C::AddLine) : int(P::AddLine); }

bool setSettings(const Db &db, const QString &assignments, const QVariantMap &p = {})
{
    return exec(db, QStringLiteral("update yuqi set ") + assignments, p) && dtmdlDocument->adodtstYuqi->requery();
}

// Runs `inspect` on the modal window of type W as soon as it shows, then closes it; *seen tells
// whether it showed. The flag is shared with the waiting timers, which may outlive the test
// (they look again every 10 ms until `tries` runs out).
template <class W>
void whenModal(std::function<void(W *)> inspect, const std::shared_ptr<bool> &seen, int tries = 200)
{
    *seen = false;
    QTimer::singleShot(10, [inspect, seen, tries] {
        auto *w = qobject_cast<W *>(QApplication::activeModalWidget());
        if (!w) {
            if (tries > 0)
                whenModal<W>(inspect, seen, tries - 1);
            return;
        }
        *seen = true;
        inspect(w);
        w->close();
    });
}

void click(QPushButton *b) { QTest::mouseClick(b, Qt::LeftButton); }

QString text(quotations::LineWindow *w, const char *field)
{
    auto *e = w->form()->controlAs<QLineEdit>(QString::fromUtf8(field));
    return e ? e->text() : QString();
}

QSet<QString> setOf(const QStringList &l) { return QSet<QString>(l.begin(), l.end()); }

using kvtest::closeQuietly;

} // namespace

#define LINES_ENV(var) KV_WINDOW_ENV(var, fill)

class TestContractLines : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        installKinds();
        dict::installDictionaries();
    }
    void init()
    {
        session().PersonRights.fill(false);
        session().CurrentUserLevel = 2;
    }
    void cleanup()
    {
        closeQuietly(TfrmContractEdit::instance());
        closeQuietly(TfrmPurchaseEdit::instance());
        closeQuietly(quotations::TfrmPriceEdit::instance());
        printHub = nullptr;
    }

    // ---- which fields show -----------------------------------------------------------------

    void hiddenFields_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("price");
        QTest::addColumn<bool>("xiaoshou");
        QTest::addColumn<bool>("caigou");
        QTest::addColumn<bool>("showjhamt");
        QTest::addColumn<QStringList>("hidden");
        // The export side shows English units and packings and no factory item number; the
        // purchase side Chinese lists, no expected purchase price, no customs price.
        const QStringList exportBase{QStringLiteral("unit_c"), QStringLiteral("package_c"), QStringLiteral("gcitem")};
        const QStringList purchaseBase{QStringLiteral("unit_e"), QStringLiteral("package_e"), QStringLiteral("yjcgdj"), QStringLiteral("报关单价")};
        const QStringList sale{QStringLiteral("unitprice"), QStringLiteral("amount")};
        const QStringList allPrices = sale + QStringList{QStringLiteral("yjcgdj"), QStringLiteral("报关单价")};
        const QStringList expected{QStringLiteral("yjcgdj")};
        QTest::newRow("export, every right") << 4 << true << true << true << true << exportBase;
        QTest::newRow("export, no price right") << 4 << false << true << true << true << exportBase + allPrices;
        QTest::newRow("export, no sales flag") << 4 << true << false << true << true << exportBase + sale;
        QTest::newRow("export, no purchase flag") << 4 << true << true << false << true << exportBase + expected;
        QTest::newRow("export, no settled amounts") << 4 << true << true << true << false << exportBase + sale;
        QTest::newRow("import, no purchase flag") << 6 << true << true << false << true << exportBase + expected;
        // A proforma invoice is an export document.
        QTest::newRow("proforma, every right") << 11 << true << true << true << true << exportBase;
        QTest::newRow("proforma, no sales flag") << 11 << true << false << true << true << exportBase + sale;
        QTest::newRow("purchase, every right") << 5 << true << true << true << true << purchaseBase;
        // Without caigou neither price nor amount (每箱数量 is never among them).
        QTest::newRow("purchase, no purchase flag") << 5 << true << true << false << true << purchaseBase + sale;
        QTest::newRow("sales contract, no price right") << 7 << false << true << true << true << purchaseBase + sale;
        QTest::newRow("processing, no sales flag") << 13 << true << false << true << false << purchaseBase;
    }
    void hiddenFields()
    {
        QFETCH(int, kind);
        QFETCH(bool, price);
        QFETCH(bool, xiaoshou);
        QFETCH(bool, caigou);
        QFETCH(bool, showjhamt);
        QFETCH(QStringList, hidden);
        QCOMPARE(setOf(contractLineHiddenFields(contractKindOf(kind), {price, xiaoshou, caigou, showjhamt})), setOf(hidden));
    }

    // ---- the line window ---------------------------------------------------------------------

    // A double click on a line opens the window modally on it; the kind's fields show; the
    // steps stop at both ends and never append a line.
    void lineWindowSteps_data()
    {
        QTest::addColumn<QString>("kind"); // the database
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("readOnlyCell"); // a column the grid does not edit
        for (const char *db : {"sqlite", "postgres"}) {
            QTest::addRow("%s, export", db) << QString::fromLatin1(db) << 4 << QStringLiteral("gross");
            QTest::addRow("%s, purchase", db) << QString::fromLatin1(db) << 5 << QStringLiteral("gross");
        }
    }
    void lineWindowSteps()
    {
        QFETCH(QString, kind);
        QFETCH(int, code);
        QFETCH(QString, readOnlyCell);
        KV_WINDOW_ENV_OF(env, kind, fill);
        const QString no = QStringLiteral("LW%1").arg(code);
        QVERIFY(addContract(env->db, no, code));
        // The sales flags, not the purchase flag (after the sign-in set the person's own).
        session().PersonRights.fill(false);
        kvtest::grant(Right::xiaoshou);
        kvtest::grant(Right::showjhamt);
        kvtest::MessageBoxes boxes;
        ContractEditor *ed = showLines(no, code);
        QVERIFY(ed);
        Dataset *lines = ed->lineGrid()->dataset();

        QTableView *view = ed->lineGrid()->view();
        const QModelIndex cell = ed->lineGrid()->model()->index(0, ed->lineGrid()->columnIndex(readOnlyCell));
        QTest::qWait(20); // the page shown is laid out
        view->scrollTo(cell);
        QVERIFY(view->visualRect(cell).isValid());
        QVERIFY(!(ed->lineGrid()->model()->flags(cell) & Qt::ItemIsEditable));
        auto seen = std::make_shared<bool>(false);
        QString first, last, afterBack;
        bool firstBack = true, lastOn = true, backAfterStep = false, onAfterStep = false;
        bool priceShown = false, priceLabel = false, cartonShown = false, factoryItem = false;
        QString unitList;
        int linesAfter = 0;
        whenModal<TfrmCntrComEdit>([&](TfrmCntrComEdit *w) {
            kvtest::shoot(w, QStringLiteral("contract-linewindow-%1").arg(code));
            first = text(w, "gsitem");
            firstBack = w->backButton()->isEnabled();
            priceShown = w->form()->control(QStringLiteral("unitprice")) != nullptr;
            priceLabel = w->form()->label(QStringLiteral("unitprice")) != nullptr;
            cartonShown = w->form()->control(QStringLiteral("qtyctn")) && w->form()->control(QStringLiteral("qtyctn"))->isVisible();
            factoryItem = w->form()->control(QStringLiteral("gcitem")) != nullptr;
            unitList = w->form()->control(QStringLiteral("unit"))->objectName();
            click(w->onButton());
            click(w->onButton());
            last = text(w, "item");
            lastOn = w->onButton()->isEnabled();
            click(w->onButton()); // nothing past the last line
            linesAfter = lines->recordCount();
            click(w->backButton());
            afterBack = text(w, "item");
            backAfterStep = w->backButton()->isEnabled();
            onAfterStep = w->onButton()->isEnabled();
        }, seen);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QVERIFY(*seen);
        QCOMPARE(first, QStringLiteral("G1"));
        QVERIFY(!firstBack);
        QCOMPARE(last, QStringLiteral("3"));
        QVERIFY(!lastOn);
        QCOMPARE(linesAfter, 3);
        QCOMPARE(afterBack, QStringLiteral("2"));
        QVERIFY(backAfterStep && onAfterStep);
        // Without caigou a purchase line shows no price and no label; the carton stays.
        QCOMPARE(priceShown, code == 4);
        QCOMPARE(priceLabel, code == 4);
        QVERIFY(cartonShown);
        QCOMPARE(factoryItem, code != 4);
        QCOMPARE(unitList, code == 4 ? QStringLiteral("unit_e") : QStringLiteral("unit_c"));
        QVERIFY(!TfrmCntrComEdit::of(ed));
    }

    // "增加一行" runs the opener's own add command: a proforma invoice and a purchase contract
    // add to themselves. Unticked, it adds the line and closes; the next add opens nothing.
    void addLineThroughOpener_data()
    {
        QTest::addColumn<QString>("kind"); // the database
        QTest::addColumn<int>("code");
        for (const char *db : {"sqlite", "postgres"})
            for (int code : {4, 11, 5})
                QTest::addRow("%s, kind %d", db, code) << QString::fromLatin1(db) << code;
    }
    void addLineThroughOpener()
    {
        QFETCH(QString, kind);
        QFETCH(int, code);
        KV_WINDOW_ENV_OF(env, kind, fill);
        const QString no = QStringLiteral("LA%1").arg(code);
        QVERIFY(addContract(env->db, no, code));
        QVERIFY(setSettings(env->db, QStringLiteral("comedit=:v"), {{QStringLiteral("v"), true}}));
        kvtest::MessageBoxes boxes;
        ContractEditor *ed = openEditor(no, code);
        QVERIFY(ed);
        ed->pages()->setCurrentIndex(1);
        Dataset *lines = ed->lineGrid()->dataset();
        QVERIFY(ed->runCommand(addCommandOf(code)));
        QCOMPARE(lines->recordCount(), 4);
        TfrmCntrComEdit *w = TfrmCntrComEdit::of(ed);
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QVERIFY(!w->isModal());
        QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(text(w, "item"), QStringLiteral("4"));
        // The HS button opens the HS code dictionary (data of the print hub) on the line.
        PrintHub hub(env->db);
        printHub = &hub;
        auto hsSeen = std::make_shared<bool>(false);
        QString hsWindow;
        whenModal<QWidget>([&hsWindow](QWidget *d) { hsWindow = d->objectName(); }, hsSeen);
        QAbstractButton *hsButton = w->form()->button(QStringLiteral("hscode"));
        QVERIFY(hsButton);
        QVERIFY(hsButton->isEnabled());
        QTest::mouseClick(hsButton, Qt::LeftButton);
        QVERIFY(*hsSeen);
        QCOMPARE(hsWindow, QStringLiteral("TfrmHsCode"));
        printHub = nullptr;
        // The window's add: the next line of the same editor, the window stays on it.
        ed->pages()->setCurrentIndex(0);
        click(w->addLineButton());
        QCOMPARE(lines->recordCount(), 5);
        QCOMPARE(TfrmCntrComEdit::of(ed), w);
        QCOMPARE(text(w, "item"), QStringLiteral("5"));

        QTest::mouseClick(w->showSetting(), Qt::LeftButton);
        click(w->addLineButton());
        QCOMPARE(lines->recordCount(), 6);
        QVERIFY(!TfrmCntrComEdit::of(ed));
        QCOMPARE(one(env->db, QStringLiteral("select comedit from yuqi")).toBool(), false);
        QVERIFY(ed->runCommand(addCommandOf(code)));
        QCOMPARE(lines->recordCount(), 7);
        QVERIFY(!TfrmCntrComEdit::of(ed));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // An approved contract: the window opens with read-only fields and its commands say why.
    void readOnlyOpener_data() { kvtest::addDbKinds(); }
    void readOnlyOpener()
    {
        LINES_ENV(env);
        const QString no = QStringLiteral("LRO");
        QVERIFY(addContract(env->db, no, 4, QStringLiteral("已审批")));
        QVERIFY(setSettings(env->db, QStringLiteral("sp=:v, comedit=:off"), {{QStringLiteral("v"), true}, {QStringLiteral("off"), false}}));
        kvtest::MessageBoxes boxes;
        ContractEditor *ed = openEditor(no, 4);
        QVERIFY(ed);
        QVERIFY(ed->isReadOnly());
        ed->showLineWindow(false);
        TfrmCntrComEdit *w = TfrmCntrComEdit::of(ed);
        QVERIFY(w);
        QVERIFY(w->form()->controlAs<QLineEdit>(QStringLiteral("color"))->isReadOnly());
        click(w->addLineButton());
        QCOMPARE(ed->lineGrid()->dataset()->recordCount(), 3);
        QVERIFY(!boxes.shown.isEmpty());
        // The opener's own add command refuses, in its words.
        QCOMPARE(boxes.shown.last(), QStringLiteral("该合同已审批过，不能修改"));
        // The delivery command is not offered on a read-only contract.
        QVERIFY(!ed->commandAction(int(C::Delivery))->isEnabled());
        w->close();
        QVERIFY(setSettings(env->db, QStringLiteral("sp=:v"), {{QStringLiteral("v"), false}}));
    }

    // No flag of one line window blocks another: a quotation's line window opens while the
    // contract's is open, and both stay.
    void windowsOfTwoEditors_data() { kvtest::addDbKinds(); }
    void windowsOfTwoEditors()
    {
        LINES_ENV(env);
        const Db &db = env->db;
        QVERIFY(addContract(db, QStringLiteral("LQ1"), 4));
        QVERIFY(kvtest::insert(db, QStringLiteral("price"), {{QStringLiteral("pricelist_id"), QStringLiteral("QLQ1")}, {QStringLiteral("cust_id"), QStringLiteral("C1")},
                                                            {QStringLiteral("salesman"), QStringLiteral("张三")}, {QStringLiteral("depart"), QStringLiteral("业务一部")},
                                                            {QStringLiteral("category"), QStringLiteral("报价")}, {QStringLiteral("zt"), QStringLiteral("未审批")},
                                                            {QStringLiteral("prcsize"), 2}, {QStringLiteral("paixv"), QStringLiteral("序号")},
                                                            {QStringLiteral("metric"), QStringLiteral("公制")}, {QStringLiteral("curency"), QStringLiteral("USD")}}));
        QVERIFY(kvtest::insert(db, QStringLiteral("pricelst"), {{QStringLiteral("pricelist_id"), QStringLiteral("QLQ1")}, {QStringLiteral("item"), 1},
                                                               {QStringLiteral("gsitem"), QStringLiteral("Q1")}}));
        kvtest::MessageBoxes boxes;
        ContractEditor *ed = openEditor(QStringLiteral("LQ1"), 4);
        QVERIFY(ed);
        ed->showLineWindow(false);
        TfrmCntrComEdit *contractWindow = TfrmCntrComEdit::of(ed);
        QVERIFY(contractWindow);
        quotations::TfrmPriceEdit *quote = kvtest::openQuote(QStringLiteral("QLQ1"));
        QVERIFY(quote);
        quote->showLineWindow(false);
        quotations::TfrmPrceComEdit *quoteWindow = quotations::TfrmPrceComEdit::current();
        QVERIFY(quoteWindow);
        QVERIFY(quoteWindow->isVisible());
        QCOMPARE(TfrmCntrComEdit::of(ed), contractWindow);
        QVERIFY(contractWindow->isVisible());
        QCOMPARE(text(contractWindow, "gsitem"), QStringLiteral("G1"));
        QCOMPARE(text(quoteWindow, "gsitem"), QStringLiteral("Q1"));
        quoteWindow->close();
        contractWindow->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // ---- delivery schedule and packing materials ------------------------------------------

    // A line without batches gets one (default date, whole quantity, unit), pending until the
    // save; lines of one item keep their own; the save's own rule adds no second batch.
    void deliveryByLine_data() { kvtest::addDbKinds(); }
    void deliveryByLine()
    {
        LINES_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("LD1");
        QVERIFY(addContract(db, no, 4));
        const QVariant l1 = lineId(db, no, 1), l2 = lineId(db, no, 2);
        kvtest::MessageBoxes boxes;
        ContractEditor *ed = openEditor(no, 4);
        QVERIFY(ed);
        Dataset *lines = ed->lineGrid()->dataset();
        // A quantity changed: the data module's rule would give the line a batch at the save.
        QVERIFY(lines->locate(QStringLiteral("item"), 1));
        lines->edit();
        lines->setValue(QStringLiteral("quantity"), 120.0);
        QVERIFY(lines->post());

        auto seen = std::make_shared<bool>(false);
        int rows = 0;
        double quantity = 0;
        QString unit, date, item;
        whenModal<TfrmCntrdelivery>([&](TfrmCntrdelivery *w) {
            kvtest::shoot(w, QStringLiteral("contract-delivery"));
            Dataset *d = w->grid()->dataset();
            rows = d->recordCount();
            quantity = d->num(QStringLiteral("quantity"));
            unit = d->str(QStringLiteral("unit"));
            date = d->date(QStringLiteral("delivery")).toString(Qt::ISODate);
            item = w->grid()->model()->index(0, 0).data().toString();
        }, seen);
        QVERIFY(ed->runCommand(int(C::Delivery)));
        QVERIFY(*seen);
        QCOMPARE(rows, 1);
        QCOMPARE(quantity, 120.0);
        QCOMPARE(unit, QStringLiteral("PCS"));
        QCOMPARE(date, QStringLiteral("2026-03-01"));
        QCOMPARE(item, QStringLiteral("G1"));
        QCOMPARE(count(db, QStringLiteral("select count(*) from cntrdelivery where line_id=:l"), {{QStringLiteral("l"), l1}}), 0);

        // The second line of the same item has none of the first's: a batch of its own, and
        // "添加一行" in it gives a second batch of the whole quantity.
        QVERIFY(lines->locate(QStringLiteral("item"), 2));
        whenModal<TfrmCntrdelivery>([&](TfrmCntrdelivery *w) {
            click(w->addButton());
            rows = w->grid()->dataset()->recordCount();
            quantity = w->grid()->dataset()->num(QStringLiteral("quantity"));
        }, seen);
        QVERIFY(ed->runCommand(int(C::Delivery)));
        QCOMPARE(rows, 2);
        QCOMPARE(quantity, 200.0);
        QVERIFY(ed->save());
        const auto batches = [&db](const QVariant &id) {
            return count(db, QStringLiteral("select count(*) from cntrdelivery where line_id=:l"), {{QStringLiteral("l"), id}});
        };
        QCOMPARE(batches(l1), 1);
        QCOMPARE(batches(l2), 2);
        QCOMPARE(one(db, QStringLiteral("select quantity from cntrdelivery where line_id=:l"), {{QStringLiteral("l"), l1}}).toDouble(), 120.0);
        QCOMPARE(one(db, QStringLiteral("select cntr_id from cntrdelivery where line_id=:l"), {{QStringLiteral("l"), l1}}).toString(), no);

        // Discarded batches are not stored.
        QVERIFY(lines->locate(QStringLiteral("item"), 3));
        whenModal<TfrmCntrdelivery>([](TfrmCntrdelivery *) {}, seen);
        QVERIFY(ed->runCommand(int(C::Delivery)));
        closeQuietly(ed);
        QCOMPARE(batches(lineId(db, no, 3)), 0);
    }

    // A line added since the last save: the contract is saved before the window opens.
    void newLineSavedFirst_data() { kvtest::addDbKinds(); }
    void newLineSavedFirst()
    {
        LINES_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("LN1");
        QVERIFY(addContract(db, no, 5));
        QVERIFY(setSettings(env->db, QStringLiteral("comedit=:off"), {{QStringLiteral("off"), false}}));
        kvtest::MessageBoxes boxes;
        ContractEditor *ed = openEditor(no, 5);
        QVERIFY(ed);
        ed->pages()->setCurrentIndex(1);
        Dataset *lines = ed->lineGrid()->dataset();
        QVERIFY(ed->runCommand(int(P::AddLine)));
        lines->edit();
        lines->setValue(QStringLiteral("gsitem"), QStringLiteral("G9"));
        lines->setValue(QStringLiteral("quantity"), 50.0);
        QVERIFY(lines->post());
        QVERIFY(lines->isNull(QStringLiteral("id")));
        auto seen = std::make_shared<bool>(false);
        int rows = 0;
        double amount = 0;
        whenModal<TfrmPkdetails>([&](TfrmPkdetails *w) {
            rows = w->grid()->dataset()->recordCount();
            // A packing row: 3 pieces at 2.5 make 7.5.
            click(w->addButton());
            Dataset *d = w->grid()->dataset();
            d->edit();
            d->setValue(QStringLiteral("description"), QStringLiteral("彩盒"));
            d->setValue(QStringLiteral("quantity"), 3.0);
            d->setValue(QStringLiteral("unitprice"), 2.5);
            d->post();
            amount = d->num(QStringLiteral("amount"));
            kvtest::shoot(w, QStringLiteral("contract-packing"));
        }, seen);
        QVERIFY(ed->runCommand(int(P::Packings)));
        QVERIFY(*seen);
        QCOMPARE(rows, 0);
        const QVariant id = one(db, QStringLiteral("select id from cdetails where cntr_id=:c and gsitem='G9'"), {{QStringLiteral("c"), no}});
        QVERIFY(id.isValid() && !id.isNull());
        QCOMPARE(lines->value(QStringLiteral("id")).toLongLong(), id.toLongLong());
        QCOMPARE(count(db, QStringLiteral("select count(*) from pkdetails where id=:i"), {{QStringLiteral("i"), id}}), 0);
        QVERIFY(ed->save());
        QCOMPARE(amount, 7.5);
        // Without caigou a purchase contract's packing rows show neither price nor amount.
        ContractLineOpener withoutPurchaseFlag = ed->lineOpener();
        withoutPurchaseFlag.prices = {true, true, false, true};
        {
            TfrmPkdetails w(withoutPurchaseFlag);
            QVERIFY(!w.grid()->isColumnVisible(QStringLiteral("unitprice")));
            QVERIFY(!w.grid()->isColumnVisible(QStringLiteral("amount")));
            QVERIFY(w.grid()->isColumnVisible(QStringLiteral("quantity")));
        }
        withoutPurchaseFlag.prices.caigou = true;
        {
            TfrmPkdetails w(withoutPurchaseFlag);
            QVERIFY(w.grid()->isColumnVisible(QStringLiteral("unitprice")));
        }
        QCOMPARE(one(db, QStringLiteral("select quantity*unitprice from pkdetails where id=:i"), {{QStringLiteral("i"), id}}).toDouble(), 7.5);
        QCOMPARE(one(db, QStringLiteral("select cntr_id from pkdetails where id=:i"), {{QStringLiteral("i"), id}}).toString(), no);
    }

    // The save before the window fails: no window opens, the line stays pending.
    // A write that ends the transaction, made by a trigger of the embedded database.
    void failedSaveOpensNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
    }
    void failedSaveOpensNothing()
    {
        LINES_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("LF1");
        QVERIFY(addContract(db, no, 4));
        QVERIFY(setSettings(db, QStringLiteral("comedit=:off"), {{QStringLiteral("off"), false}}));
        QVERIFY(kvtest::failWritesOf(db, QStringLiteral("cdetails"), QStringLiteral("gsitem"), QStringLiteral("BAD9"), kvtest::WriteFault::TransactionEnded));
        kvtest::MessageBoxes boxes;
        ContractEditor *ed = openEditor(no, 4);
        QVERIFY(ed);
        Dataset *lines = ed->lineGrid()->dataset();
        QVERIFY(ed->runCommand(int(C::AddLine)));
        lines->edit();
        lines->setValue(QStringLiteral("gsitem"), QStringLiteral("BAD9"));
        QVERIFY(lines->post());
        auto seen = std::make_shared<bool>(false);
        whenModal<TfrmCntrdelivery>([](TfrmCntrdelivery *) {}, seen, 20);
        QVERIFY(ed->runCommand(int(C::Delivery)));
        QTest::qWait(300);
        QVERIFY(!*seen);
        QVERIFY(!boxes.shown.isEmpty());
        QCOMPARE(count(db, QStringLiteral("select count(*) from cdetails where cntr_id=:c"), {{QStringLiteral("c"), no}}), 3);
        QVERIFY(lines->locate(QStringLiteral("gsitem"), QStringLiteral("BAD9")));
        QVERIFY(ed->isDirty());
    }

    // ---- marks ------------------------------------------------------------------------------

    // The takeover: question, partner's rows under the real number, pending until the save;
    // a partner without marks leaves none; twice gives the rows once; a discard keeps what is
    // stored; a number with a quote is a value like any other.
    void takeOver_data() { kvtest::addDbKinds(); }
    void takeOver()
    {
        LINES_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("LM1");
        QVERIFY(addContract(db, no, 5));
        QVERIFY(kvtest::insert(db, QStringLiteral("cntrmark"), {{QStringLiteral("cntr_id"), no}, {QStringLiteral("leibie"), 3},
                                                               {QStringLiteral("xh"), QStringLiteral("1")}, {QStringLiteral("description"), QStringLiteral("OLD")}}));
        const QVariantMap k{{QStringLiteral("c"), no}};
        kvtest::MessageBoxes boxes;
        auto *ed = qobject_cast<TfrmPurchaseEdit *>(openEditor(no, 5));
        QVERIFY(ed);
        const ContractLineOpener opener = ed->lineOpener();
        {
            TfrmCntrMark w(opener);
            // It starts on the contract's buyer, whose marks show below.
            QCOMPARE(w.partner(), QStringLiteral("C1"));
            QCOMPARE(w.partnerGrid(0)->dataset()->recordCount(), 2);
            QCOMPARE(w.partnerGrid(1)->dataset()->recordCount(), 1);
            QCOMPARE(w.markGrid(3)->dataset()->recordCount(), 1);
            boxes.answerYes = false;
            QVERIFY(!w.takeOver());
            QCOMPARE(w.markGrid(3)->dataset()->recordCount(), 1);
            boxes.answerYes = true;
            QVERIFY(w.takeOver());
            QVERIFY(w.takeOver());
            QCOMPARE(boxes.shown.last(), QStringLiteral("用客户“C1”的常用唛头替换本合同的唛头？"));
            QCOMPARE(w.markGrid(1)->dataset()->recordCount(), 2);
            QCOMPARE(w.markGrid(3)->dataset()->recordCount(), 0);
            QCOMPARE(w.markGrid(4)->dataset()->recordCount(), 1);
            // The grids show the rows taken over, on their set's current row.
            for (int leibie : {1, 3, 4}) {
                forms::LineGrid *grid = w.markGrid(leibie);
                QCOMPARE(grid->view()->model()->rowCount(), grid->dataset()->recordCount());
                QCOMPARE(grid->view()->currentIndex().row(), grid->dataset()->recNo());
            }
            kvtest::shoot(&w, QStringLiteral("contract-marks"));
        }
        // Nothing is written before the save; a discard keeps the stored rows.
        QCOMPARE(count(db, QStringLiteral("select count(*) from cntrmark where cntr_id=:c"), k), 1);
        closeQuietly(ed);
        QCOMPARE(count(db, QStringLiteral("select count(*) from cntrmark where cntr_id=:c and description='OLD'"), k), 1);

        ed = qobject_cast<TfrmPurchaseEdit *>(openEditor(no, 5));
        QVERIFY(ed);
        {
            TfrmCntrMark w(ed->lineOpener());
            w.setPartner(QStringLiteral("O'NEIL"));
            QCOMPARE(w.partnerGrid(0)->dataset()->recordCount(), 1);
            QVERIFY(w.takeOver());
        }
        QVERIFY(ed->save());
        QCOMPARE(count(db, QStringLiteral("select count(*) from cntrmark where cntr_id=:c"), k), 1);
        QCOMPARE(one(db, QStringLiteral("select description from cntrmark where cntr_id=:c and leibie=2"), k).toString(), QStringLiteral("MADE IN CHINA"));
        QCOMPARE(count(db, QStringLiteral("select count(*) from cntrmark where cntr_id<>:c and cntr_id not like 'LM%'"), k), 0);
        {
            // A partner without default marks leaves the contract without marks.
            TfrmCntrMark w(ed->lineOpener());
            w.setPartner(QStringLiteral("C2"));
            QVERIFY(w.takeOver());
        }
        QVERIFY(ed->save());
        QCOMPARE(count(db, QStringLiteral("select count(*) from cntrmark where cntr_id=:c"), k), 0);
    }

    // Approved with the switch on: the takeover is refused and nothing changes.
    void takeOverRefused_data() { kvtest::addDbKinds(); }
    void takeOverRefused()
    {
        LINES_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("LM2");
        QVERIFY(addContract(db, no, 5, QStringLiteral("已审批")));
        QVERIFY(setSettings(db, QStringLiteral("ghsp=:v"), {{QStringLiteral("v"), true}}));
        kvtest::MessageBoxes boxes;
        auto *ed = qobject_cast<TfrmPurchaseEdit *>(openEditor(no, 5));
        QVERIFY(ed);
        {
            TfrmCntrMark w(ed->lineOpener());
            QVERIFY(!w.takeOver());
            QCOMPARE(boxes.shown.size(), 1); // the refusal, no question
            QCOMPARE(w.markGrid(1)->dataset()->recordCount(), 0);
        }
        for (int k = 1; k <= 4; ++k)
            QVERIFY(!ed->lineOpener().marks.at(k - 1)->hasPendingChanges());
        QVERIFY(setSettings(db, QStringLiteral("ghsp=:v"), {{QStringLiteral("v"), false}}));
    }

    // Rows typed into a tab keep its kind after switching tabs and show again on reopening.
    void typedRowsKeepKind_data() { kvtest::addDbKinds(); }
    void typedRowsKeepKind()
    {
        LINES_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("LM3");
        QVERIFY(addContract(db, no, 5));
        kvtest::MessageBoxes boxes;
        auto *ed = qobject_cast<TfrmPurchaseEdit *>(openEditor(no, 5));
        QVERIFY(ed);
        {
            TfrmCntrMark w(ed->lineOpener());
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.markPages()->setCurrentIndex(1);
            click(w.findChild<QPushButton *>(QStringLiteral("btnAdd")));
            forms::LineGrid *grid = w.markGrid(2);
            Dataset *set = grid->dataset();
            QCOMPARE(set->recordCount(), 1);
            // The row's kind is lost by hand, then typed into 行号 and left: it is set again.
            set->edit();
            set->setValue(QStringLiteral("leibie"), QVariant());
            set->post();
            QTableView *view = grid->view();
            view->setFocus();
            view->setCurrentIndex(grid->model()->index(0, grid->columnIndex(QStringLiteral("xh"))));
            QTest::keyClicks(view, QStringLiteral("7"));
            QTest::keyClick(view, Qt::Key_Tab);
            QCOMPARE(set->value(QStringLiteral("leibie")).toInt(), 2);
            w.markPages()->setCurrentIndex(0);
            w.markPages()->setCurrentIndex(1);
            QCOMPARE(set->value(QStringLiteral("leibie")).toInt(), 2);
            w.close();
        }
        {
            TfrmCntrMark w(ed->lineOpener());
            QCOMPARE(w.markGrid(2)->dataset()->recordCount(), 1);
            QCOMPARE(w.markGrid(2)->dataset()->str(QStringLiteral("xh")), QStringLiteral("7"));
        }
        QVERIFY(ed->save());
        QCOMPARE(one(db, QStringLiteral("select leibie from cntrmark where cntr_id=:c"), {{QStringLiteral("c"), no}}).toInt(), 2);
    }

    // The line's four marks: bound to the line, written only with the contract.
    void lineMarks_data() { kvtest::addDbKinds(); }
    void lineMarks()
    {
        LINES_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("LM4");
        QVERIFY(addContract(db, no, 5));
        kvtest::MessageBoxes boxes;
        auto *ed = qobject_cast<TfrmPurchaseEdit *>(openEditor(no, 5));
        QVERIFY(ed);
        Dataset *lines = ed->lineGrid()->dataset();
        QVERIFY(lines->locate(QStringLiteral("item"), 2));
        {
            TfrmMatou w(ed->lineOpener());
            kvtest::shoot(&w, QStringLiteral("contract-linemarks"));
            QCOMPARE(w.pages()->count(), 4);
            QCOMPARE(w.pages()->tabText(3), QStringLiteral("内盒侧唛"));
            w.pages()->setCurrentIndex(2);
            lines->edit();
            lines->setValue(QStringLiteral("shipmark2"), QStringLiteral("INNER"));
            w.close();
        }
        QVERIFY(one(db, QStringLiteral("select shipmark2 from cdetails where id=:i"), {{QStringLiteral("i"), lineId(db, no, 2)}}).isNull());
        QCOMPARE(lines->str(QStringLiteral("shipmark2")), QStringLiteral("INNER"));
    }

    // ---- the lines' button column and the column keys --------------------------------------

    // "制作要求" in the line grids: the button of a line's cell (a click, or Space or Enter on
    // the focused cell) opens the requirements of that line, not of the line that was current.
    void requirementsButton_data()
    {
        QTest::addColumn<QString>("kind"); // the database
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("how");
        for (const char *db : {"sqlite", "postgres"})
            for (int code : {4, 5})
                for (const char *how : {"mouse", "space", "enter"})
                    QTest::addRow("%s, kind %d, %s", db, code, how) << QString::fromLatin1(db) << code << QString::fromLatin1(how);
    }
    void requirementsButton()
    {
        QFETCH(QString, kind);
        QFETCH(int, code);
        QFETCH(QString, how);
        KV_WINDOW_ENV_OF(env, kind, fill);
        const QString no = QStringLiteral("RB%1%2").arg(code).arg(how.left(2));
        QVERIFY(addContract(env->db, no, code));
        kvtest::MessageBoxes boxes;
        ContractEditor *ed = showLines(no, code);
        QVERIFY(ed);
        forms::LineGrid *grid = ed->lineGrid();
        Dataset *lines = grid->dataset();
        QVERIFY(lines->locate(QStringLiteral("item"), 1));
        const int column = grid->columnIndex(QStringLiteral("制作要求"));
        QVERIFY(column >= 0);
        QVERIFY(grid->isColumnVisible(QStringLiteral("制作要求")));
        QCOMPARE(grid->columnCaption(QStringLiteral("制作要求")), QStringLiteral("制作要求"));
        QTableView *view = grid->view();
        int rowOfItem3 = -1;
        for (int r = 0; r < lines->recordCount(); ++r)
            if (view->model()->index(r, grid->columnIndex(QStringLiteral("item"))).data().toDouble() == 3)
                rowOfItem3 = r;
        QVERIFY(rowOfItem3 >= 0);
        const QModelIndex cell = view->model()->index(rowOfItem3, column);
        view->scrollTo(cell);
        double itemShown = 0;
        QString title;
        kvtest::whenModal<QDialog>([&](QDialog *d) {
            title = d->windowTitle();
            itemShown = lines->num(QStringLiteral("item"));
        });
        if (how == QStringLiteral("mouse")) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, forms::CellButtons::buttonRect(view->visualRect(cell)).center());
        } else {
            view->setFocus();
            view->setCurrentIndex(cell);
            QTest::keyClick(view, how == QStringLiteral("space") ? Qt::Key_Space : Qt::Key_Enter);
        }
        QVERIFY2(title.startsWith(QStringLiteral("订单要求")), qPrintable(title + boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(itemShown, 3.0);
        QVERIFY(boxes.shown.isEmpty());
    }

    // Every key of the column settings of both line grids governs its own column: flipping the
    // key in the dialog ("自定义设置列") shows or hides that column and no other, and flipping it
    // back restores the grid. The column is the one whose caption the key is (the captions'
    // spacing, band and unit aside), for the keys whose column is captioned otherwise by this
    // grid the caption is named in the table.
    void columnKeys_data()
    {
        QTest::addColumn<QString>("kind"); // the database: only the settings file is written
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("caption"); // the column's caption where it is not the key
        const struct {
            int code;
            const forms::ColumnKeys &keys;
            QHash<QString, QString> captions;
        } kinds[] = {{4, forms::contractColumnKeys(), {}},
                     {5, forms::purchaseColumnKeys(), {{QStringLiteral("订单号"), QStringLiteral("客户订单")}}}};
        for (const auto &k : kinds)
            for (int i = 0; i < k.keys.size(); ++i)
                QTest::addRow("kind %d, %d %s", k.code, i, qPrintable(k.keys.at(i).key))
                    << QStringLiteral("sqlite") << k.code << i << k.keys.at(i).key << k.captions.value(k.keys.at(i).key, k.keys.at(i).key);
    }
    void columnKeys()
    {
        QFETCH(int, code);
        QFETCH(int, position);
        QFETCH(QString, key);
        QFETCH(QString, caption);
        QFETCH(QString, kind);
        KV_WINDOW_ENV_OF(env, kind, fill);
        session().PersonRights.fill(true); // every price and amount may show, the purchase
        // prices of export contracts and the export prices of purchase contracts too
        const QVariantMap was{{QStringLiteral("g"), one(env->db, QStringLiteral("select showghprice from yuqi"))},
                              {QStringLiteral("c"), one(env->db, QStringLiteral("select showckprice from yuqi"))}};
        QVERIFY(setSettings(env->db, QStringLiteral("showghprice=:v, showckprice=:v"), {{QStringLiteral("v"), true}}));
        const auto settingsBack = qScopeGuard([env, was] { setSettings(env->db, QStringLiteral("showghprice=:g, showckprice=:c"), was); });
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("KORVALIS_HOME");
        qputenv("KORVALIS_HOME", home.path().toUtf8());
        const auto restore = qScopeGuard([&oldHome] { qputenv("KORVALIS_HOME", oldHome); });
        const QString no = QStringLiteral("CK%1-%2").arg(code).arg(position);
        QVERIFY(addContract(env->db, no, code));
        kvtest::MessageBoxes boxes;
        ContractEditor *ed = openEditor(no, code);
        QVERIFY(ed);
        forms::LineGrid *grid = ed->lineGrid();
        const auto shown = [grid] {
            QList<int> columns;
            for (int c = 0; c < grid->columns().size(); ++c)
                if (grid->isColumnVisible(grid->columns().at(c).field))
                    columns << c;
            return columns;
        };
        const auto flip = [&] {
            kvtest::whenModal<forms::TfrmCol>([&](forms::TfrmCol *d) {
                QCOMPARE(d->table->item(position, 0)->text(), key);
                d->setChosen(position, !d->chosen().at(position));
                QTest::mouseClick(d->okButton, Qt::LeftButton);
            });
            QVERIFY(ed->runCommand(code == 4 ? int(C::Columns) : int(P::Columns)));
        };
        const QList<int> before = shown();
        flip();
        const QList<int> after = shown();
        QList<int> changed;
        for (int c = 0; c < grid->columns().size(); ++c)
            if (before.contains(c) != after.contains(c))
                changed << c;
        QCOMPARE(changed.size(), 1);
        // The caption as the person reads it: no spacing, the band and the unit aside.
        QString title = grid->columnCaption(grid->columns().at(changed.first()).field).section(QLatin1Char('|'), -1);
        title.remove(QLatin1Char(' '));
        title = title.section(QLatin1Char('('), 0, 0);
        QCOMPARE(title, caption.section(QLatin1Char('('), 0, 0));
        flip();
        QCOMPARE(shown(), before);
        QVERIFY(boxes.shown.isEmpty());
    }
};

QTEST_MAIN(TestContractLines)
#include "test_contractlines.moc"
