// The receipts and payments register and its dialogs, driven through their controls: New
// and Edit from the list page, the kinds and their dialogs, the access test by opener and
// scope, "新增" with its warnings, the lock (delete refused, unlock by level and position),
// closing that locks only the rows edited and writes no row without a direction, another
// user's change, the invoice field and picker, the goods payment's deduction and "放弃", the
// FX receipt, the contract deduction window, the fee list and the shipping document's page.
#include "app/install.h"
#include "data/documentdata.h"
#include "data/engine/dataset.h"
#include "data/session.h"
#include "data/rules/feerules.h"
#include "data/rules/paymentrules.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "lists/documentkind.h"
#include "lists/listpage.h"
#include "forms/pagegrid.h"
#include "shell/shellfixture.h"
#include "shipping/document/documentedit.h"
#include "shipping/payment/kind.h"
#include "shipping/payment/paymentdialogs.h"
#include "shipping/payment/paymentedit.h"
#include "support/messageboxes.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>

using namespace kv;
using namespace kv::shipping;

namespace {

QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::firstValue(db, sql, p); }
bool exec(const Db &db, const QString &sql, const QVariantMap &p = {}) { return shelltest::exec(db, sql, p); }

bool addPayment(const Db &db, const QVariantMap &values)
{
    QVariantMap v{{QStringLiteral("invoice_id"), QStringLiteral("INV-1")}, {QStringLiteral("wdate"), QDate(2026, 11, 20)},
                  {QStringLiteral("salesman"), QStringLiteral("张三")}, {QStringLiteral("depart"), QStringLiteral("业务一部")},
                  {QStringLiteral("item"), QStringLiteral("支出")}, {QStringLiteral("descriptio"), QStringLiteral("海运费")},
                  {QStringLiteral("curency"), QStringLiteral("USD")}, {QStringLiteral("amount"), 100.0}, {QStringLiteral("rate"), 7.0},
                  {QStringLiteral("rmb1"), 700.0}};
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        v.insert(it.key(), it.value());
    return kvtest::insert(db, QStringLiteral("sfmx"), v);
}

// 张三 (业务员 of 业务一部) may change payments and shipping documents; an export invoice
// INV-1 with its cost sheet; a purchase contract PC-1 of 李四.
bool fill(const Db &db)
{
    return shelltest::seedPersons(db)
        && shelltest::addPermits(db, QStringLiteral("002"), {{"收付款登记", 20, 14, true, "全部"}, {"已托运单证", 19, 18, true, "全部"}})
        && kvtest::insert(db, QStringLiteral("document"), {{QStringLiteral("invoice_id"), QStringLiteral("INV-1")}, {QStringLiteral("cntr_id"), QStringLiteral("EC-1")},
                                                          {QStringLiteral("checkout"), QStringLiteral("HX-1")}, {QStringLiteral("cust_id"), QStringLiteral("C1")},
                                                          {QStringLiteral("salesman"), QStringLiteral("张三")}, {QStringLiteral("depart"), QStringLiteral("业务一部")},
                                                          {QStringLiteral("curency"), QStringLiteral("USD")}, {QStringLiteral("cmethod"), QStringLiteral("按百分比")},
                                                          {QStringLiteral("totalamt"), 1000.0}, {QStringLiteral("commission"), 2.0}, {QStringLiteral("扣减费用"), 0.0},
                                                          {QStringLiteral("zt"), QStringLiteral("未审核")}, {QStringLiteral("metric"), QStringLiteral("公制")},
                                                          {QStringLiteral("paixv"), QStringLiteral("序号")}})
        && kvtest::insert(db, QStringLiteral("cost"), {{QStringLiteral("bianhao"), QStringLiteral("INV-1")}, {QStringLiteral("invoice_id"), QStringLiteral("INV-1")},
                                                      {QStringLiteral("rmbusdrate"), 7.0}, {QStringLiteral("usdfreight"), 300.0}, {QStringLiteral("frmb"), 2100.0},
                                                      {QStringLiteral("customfee"), 150.0}, {QStringLiteral("yfdw1"), QStringLiteral("F1")}})
        && kvtest::insert(db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), QStringLiteral("PC-1")}, {QStringLiteral("cntr_type"), QStringLiteral("购货合同")},
                                                          {QStringLiteral("salesman"), QStringLiteral("李四")}, {QStringLiteral("depart"), QStringLiteral("业务一部")},
                                                          {QStringLiteral("扣款"), 0.0}})
        && exec(db, QStringLiteral("update curency set usdrate=7.05 where curency='CNY'"));
}

// The environment of the row's database, without payments and deductions.
#define PAY_ENV(var)                                                                              \
    KV_WINDOW_ENV(var, fill)                                                                      \
    QVERIFY(clearPayments(var->db));
// The same for a table whose column "kind" names the database.
#define PAY_ENV_OF(var, kind)                                                                     \
    KV_WINDOW_ENV_OF(var, kind, fill)                                                             \
    QVERIFY(clearPayments(var->db));

// The rows of one test: none but those it adds.
bool clearPayments(const Db &db) { return exec(db, QStringLiteral("delete from sfmx")) && exec(db, QStringLiteral("update contract set 扣款=0")); }

lists::RecordRequest pageRequest(bool newRecord, const QString &key, const ItemRights &rights)
{
    lists::RecordRequest r;
    r.moduleCode = 14;
    r.newRecord = newRecord;
    r.key = key;
    r.rights = rights;
    return r;
}

ItemRights all() { return kvtest::itemRights(QStringLiteral("收付款登记"), true, QStringLiteral("全部")); }

QLineEdit *edit(TfrmPayment *w, const char *field) { return w->form()->controlAs<QLineEdit>(QString::fromLatin1(field)); }

// Replaces a field's text as typed: keys for Latin text, the input method's commit for
// Chinese (as a Chinese input method delivers it).
void keyIn(QLineEdit *e, const QString &text)
{
    e->selectAll();
    if (text.isEmpty()) {
        QTest::keyClick(e, Qt::Key_Delete);
        return;
    }
    bool latin = true;
    for (const QChar c : text)
        latin = latin && c.unicode() < 0x80;
    if (latin) {
        QTest::keyClicks(e, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(e, &commit);
}

// Types into a field and leaves it, as a user does.
void type(QLineEdit *e, const QString &text)
{
    QVERIFY(e);
    keyIn(e, text);
    emit e->editingFinished(); // as when the field loses the focus
}

// Types a kind into the kind box and leaves it.
void chooseKind(TfrmPayment *w, const QString &kind)
{
    QComboBox *box = w->kindBox();
    QVERIFY(box && box->lineEdit());
    type(box->lineEdit(), kind);
}

QString zt(const Db &db, const QVariant &id) { return one(db, QStringLiteral("select zt from sfmx where id=:i"), {{QStringLiteral("i"), id}}).toString().trimmed(); }

QVariant idOf(const Db &db, const QString &remark)
{
    return one(db, QStringLiteral("select id from sfmx where remark=:r"), {{QStringLiteral("r"), remark}});
}

// A register on stored rows, as the shipping document opens it, on the row with `remark`.
TfrmPayment *openOn(Dataset &rows, const QString &remark, const ItemRights &rights = all())
{
    rows.locate(QStringLiteral("remark"), remark);
    return TfrmPayment::openOnRows(&rows, rights, nullptr);
}

std::unique_ptr<Dataset> documentRows(const Db &db)
{
    auto rows = std::make_unique<Dataset>(db, QStringLiteral("payments"));
    rows->setBatch(true);
    rows->setSql(QStringLiteral("select * from sfmx where invoice_id=:n order by id"));
    rows->setParam(QStringLiteral("n"), QStringLiteral("INV-1"));
    rows->open();
    return rows;
}

// The view row of the page's row whose `remark` is `remark` (the page's dataset does not move).
int pageRowOf(Dataset *ds, const QString &remark)
{
    const int f = ds->fieldIndex(QStringLiteral("remark"));
    for (int i = 0; i < ds->recordCount(); ++i)
        if (ds->valueAt(i, f).toString().trimmed() == remark)
            return i;
    return -1;
}

// A double click on a row of the page's grid, as the mouse gives it.
void doubleClickRow(lists::GenericListPage *page, int row)
{
    QTableView *view = page->grid()->view();
    QVERIFY(row >= 0 && row < view->model()->rowCount());
    const QRect cell = view->visualRect(view->model()->index(row, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

// Chooses a currency in the register's currency list, as picked from the list.
void chooseCurrency(TfrmPayment *w, const QString &code)
{
    auto *box = w->form()->controlAs<QComboBox>(QStringLiteral("curency"));
    QVERIFY(box);
    const int i = box->findData(code);
    QVERIFY2(i >= 0, qPrintable(code));
    box->setCurrentIndex(i);
}

// The shipping document INV-1 opened as its list opens it.
TfrmDocument1 *openInvoice()
{
    lists::RecordRequest r;
    r.moduleCode = 18;
    r.key = QStringLiteral("INV-1");
    return TfrmDocument1::open(r);
}

// The register the shipping document opened (modal, shown), or nullptr.
TfrmPayment *visibleRegister()
{
    TfrmPayment *w = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TfrmPayment *>(top); p && p->isVisible())
            w = p;
    return w;
}

// A goods payment of 10,000 RMB on purchase contract PC-1 to factory F1 (VAT 17 %, refund
// 13 %), in a batch of its own as the payables page prepares it; the row is left unposted.
bool goodsPaymentRow(Dataset &rows)
{
    rows.setBatch(true);
    rows.setSql(QStringLiteral("select * from sfmx where id=-1"));
    rules::installPaymentRules(rows, {}, dtmdlDocument->rules());
    if (!rows.open())
        return false;
    appendPayment(rows, {QStringLiteral("INV-1"), QDate::currentDate(), QStringLiteral("张三"), QStringLiteral("业务一部")}, dtmdlDocument->rules());
    for (const auto &[f, v] : {std::pair{"item", QVariant(QStringLiteral("支出"))}, {"descriptio", QStringLiteral("货款")},
                               {"cntr_id", QStringLiteral("PC-1")}, {"cust_id", QStringLiteral("F1")}, {"curency", QStringLiteral("RMB")},
                               {"addtax", 17.0}, {"taxrate", 13.0}, {"amount", 10000.0}})
        rows.setValue(QString::fromLatin1(f), v);
    return true;
}

} // namespace

class TestPaymentWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installKinds(); }
    void init()
    {
        kvtest::startSession({.rights = {Right::xiaoshou, Right::caigou, Right::showjhamt}, .level = 3, .position = QStringLiteral("业务员")});
        dialogs_.clear();
        setPaymentDialogRunner([this](QDialog &d) {
            dialogs_ << d.windowTitle();
            if (answer_)
                answer_(d);
            return int(d.result());
        });
    }
    void cleanup()
    {
        answer_ = {};
        setPaymentDialogRunner({});
        if (auto *w = TfrmPayment::pageWindow())
            kvtest::closeQuietly(w);
        QList<QPointer<forms::EditorBase>> open;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *e = qobject_cast<forms::EditorBase *>(w))
                open << e;
        for (const QPointer<forms::EditorBase> &e : open)
            if (e)
                kvtest::closeQuietly(e);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // New on the page: a row of the person with the CNY dollar rate; typed kind and amount
    // reach the row, "保存" writes it, closing locks it, and Edit shows it locked.
    void pageNewAndEdit_data() { kvtest::addDbKinds(); }
    void pageNewAndEdit()
    {
        PAY_ENV(env);
        const Db &db = env->db;
        kvtest::MessageBoxes boxes;
        QVERIFY(lists::kindFor(14)->newWithoutNumber(pageRequest(true, {}, all())));
        TfrmPayment *w = TfrmPayment::pageWindow();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("收付款登记"));
        Dataset *rows = w->rows();
        QCOMPARE(rows->recordCount(), 1);
        QCOMPARE(rows->str(QStringLiteral("salesman")), QStringLiteral("张三"));
        QCOMPARE(rows->str(QStringLiteral("depart")), QStringLiteral("业务一部"));
        QCOMPARE(rows->num(QStringLiteral("usdrate")), 7.05);
        type(edit(w, "invoice_id"), QStringLiteral("inv-1"));
        QCOMPARE(rows->str(QStringLiteral("wxht_id")), QStringLiteral("EC-1"));
        QCOMPARE(rows->str(QStringLiteral("bank")), QStringLiteral("HX-1"));
        chooseKind(w, QStringLiteral("结汇款"));
        QCOMPARE(rows->str(QStringLiteral("item")), QStringLiteral("收入"));
        QVERIFY(dialogs_.isEmpty());
        chooseCurrency(w, QStringLiteral("USD"));
        type(edit(w, "amount"), QStringLiteral("100"));
        type(edit(w, "rate"), QStringLiteral("7.1"));
        kvtest::shoot(w, QStringLiteral("payment-register"));
        // 100 × 7.1 = 710
        QCOMPARE(rows->num(QStringLiteral("rmb1")), 710.0);
        w->commandAction(int(PaymentCommand::Save))->trigger();
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join('|')));
        const QVariant id = one(db, QStringLiteral("select id from sfmx"));
        QVERIFY(id.isValid());
        QCOMPARE(one(db, QStringLiteral("select item from sfmx")).toString(), QStringLiteral("收入"));
        QCOMPARE(one(db, QStringLiteral("select rmb1 from sfmx")).toDouble(), 710.0);
        QCOMPARE(zt(db, id), QString());
        QVERIFY(w->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(zt(db, id), QStringLiteral("已锁定"));

        TfrmPayment::openFromPage(pageRequest(false, id.toString(), all()));
        w = TfrmPayment::pageWindow();
        QVERIFY(w);
        QCOMPARE(w->rows()->value(QStringLiteral("id")).toString(), id.toString());
        QCOMPARE(w->windowTitle(), QStringLiteral("收付款登记(已锁定)"));
        QVERIFY(w->isReadOnly());
        QVERIFY(edit(w, "amount")->isReadOnly());
    }

    // Two people on one database, through the page "收付款登记" (全部数据): a double click
    // opens the register on the row under the mouse; after a receipt made with 新建 (dated
    // today, in the list at once) and a receipt another person added meanwhile, a double click
    // on the first row shows that row again, and "删除" deletes that row only.
    void pageOpensTheRowClicked_data() { kvtest::addDbKinds(); }
    void pageOpensTheRowClicked()
    {
        PAY_ENV(env);
        const Db &db = env->db;
        const QDate today = QDate::currentDate();
        QVERIFY(addPayment(db, {{QStringLiteral("remark"), QStringLiteral("A")}, {QStringLiteral("amount"), 1000.0},
                                {QStringLiteral("wdate"), today.addDays(-5)}}));
        QVERIFY(addPayment(db, {{QStringLiteral("remark"), QStringLiteral("B")}, {QStringLiteral("wdate"), today.addDays(-4)}}));
        kvtest::MessageBoxes boxes;
        QWidget host;
        auto *page = new lists::GenericListPage(QStringLiteral("收付款登记"), &host);
        PageContext c;
        c.caption = QStringLiteral("收付款登记");
        c.rights = all();
        page->load(c);
        host.resize(1000, 500);
        page->resize(1000, 500);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        Dataset *list = page->dataset();
        const QString idA = idOf(db, QStringLiteral("A")).toString();

        doubleClickRow(page, pageRowOf(list, QStringLiteral("A")));
        TfrmPayment *w = TfrmPayment::pageWindow();
        QVERIFY(w);
        QCOMPARE(w->recordKey(), idA);
        QVERIFY(w->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // The other person adds a receipt dated before all others.
        const Db other = kvtest::secondConnection(db, QStringLiteral("page-other") + QTest::currentDataTag());
        QVERIFY(kvtest::insert(other, QStringLiteral("sfmx"), {{QStringLiteral("remark"), QStringLiteral("C")}, {QStringLiteral("wdate"), today.addDays(-30)},
                                                              {QStringLiteral("item"), QStringLiteral("收入")}, {QStringLiteral("amount"), 5.0},
                                                              {QStringLiteral("curency"), QStringLiteral("USD")}}));
        page->runCommand(QStringLiteral("新建"));
        w = TfrmPayment::pageWindow();
        QVERIFY(w);
        QCOMPARE(w->rows()->date(QStringLiteral("wdate")), today);
        QCOMPARE(edit(w, "wdate")->text(), today.toString(QStringLiteral("yyyy-MM-dd")));
        chooseKind(w, QStringLiteral("结汇款"));
        chooseCurrency(w, QStringLiteral("USD"));
        type(edit(w, "amount"), QStringLiteral("777"));
        type(edit(w, "remark"), QStringLiteral("N"));
        w->commandAction(int(PaymentCommand::Save))->trigger();
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join('|')));
        const QString idN = idOf(db, QStringLiteral("N")).toString();
        QVERIFY(!idN.isEmpty());
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from sfmx where remark='N' and wdate is not null")), 1);
        QVERIFY(w->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The list shows the new receipt and the other person's, and stands on the new one.
        QVERIFY(pageRowOf(list, QStringLiteral("N")) >= 0);
        QCOMPARE(list->valueAt(pageRowOf(list, QStringLiteral("N")), list->fieldIndex(QStringLiteral("wdate"))).toDateTime().date(), today);
        QVERIFY(pageRowOf(list, QStringLiteral("C")) >= 0);
        QCOMPARE(list->value(QStringLiteral("id")).toString(), idN);

        doubleClickRow(page, pageRowOf(list, QStringLiteral("A")));
        w = TfrmPayment::pageWindow();
        QVERIFY(w);
        QCOMPARE(w->recordKey(), idA);
        QCOMPARE(w->rows()->num(QStringLiteral("amount")), 1000.0);
        // "删除" of a row the window shows (unlocked here: the lock is not what is tested).
        QVERIFY(exec(db, QStringLiteral("update sfmx set zt=null")));
        w->rows()->setCalc(QStringLiteral("zt"), QString());
        w->commandAction(int(PaymentCommand::DeleteRow))->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(boxes.shown.contains(QStringLiteral("删除当前记录？")));
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from sfmx where remark='A'")), 0);
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from sfmx where remark in ('B','C','N')")), 3);
    }

    // What the register needs before it writes: a typed text that is no number is refused
    // with "输入错误！", a missing date, currency or amount is asked for; the focus goes to
    // the field, nothing is written and the window stays open with what was typed.
    void asksBeforeWriting_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("field");   // the field typed into (empty: none)
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("currency");   // a currency chosen
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        for (const char *kind : {"sqlite", "postgres"}) {
            const QString k = QString::fromUtf8(kind);
            QTest::addRow("%s amount abc", kind) << k << QStringLiteral("amount") << QStringLiteral("abc") << true << QStringLiteral("请输入原币金额。") << QStringLiteral("amount");
            QTest::addRow("%s amount minus", kind) << k << QStringLiteral("amount") << QStringLiteral("-") << true << QStringLiteral("输入错误！") << QStringLiteral("amount");
            QTest::addRow("%s rate point", kind) << k << QStringLiteral("rate") << QStringLiteral(".") << true << QStringLiteral("输入错误！") << QStringLiteral("rate");
            QTest::addRow("%s no date", kind) << k << QStringLiteral("wdate") << QString() << true << QStringLiteral("请输入日期。") << QStringLiteral("wdate");
            QTest::addRow("%s no currency", kind) << k << QString() << QString() << false << QStringLiteral("请选择原币币种。") << QStringLiteral("curency");
        }
    }
    void asksBeforeWriting()
    {
        QFETCH(QString, kind);
        PAY_ENV_OF(env, kind);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, currency);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        const Db &db = env->db;
        kvtest::MessageBoxes boxes;
        QVERIFY(lists::kindFor(14)->newWithoutNumber(pageRequest(true, {}, all())));
        TfrmPayment *w = TfrmPayment::pageWindow();
        QVERIFY(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        chooseKind(w, QStringLiteral("结汇款"));
        if (currency)
            chooseCurrency(w, QStringLiteral("USD"));
        if (field != QStringLiteral("amount"))
            type(edit(w, "amount"), QStringLiteral("100"));
        if (!field.isEmpty()) {
            QLineEdit *e = edit(w, field.toLatin1().constData());
            QVERIFY(e);
            e->setFocus();
            type(e, typed);
        }
        w->commandAction(int(PaymentCommand::Save))->trigger();
        QCOMPARE(boxes.shown, QStringList{message});
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from sfmx")), 0);
        QCOMPARE(w->focusWidget(), w->form()->control(focus));
        // Closing asks the same and keeps the window.
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from sfmx")), 0);
    }

    // Each kind: the direction it writes, the dialog it opens and the kind button after it.
    void kinds_data()
    {
        QTest::addColumn<QString>("kind"); // the database: the window alone matters here
        QTest::addColumn<QString>("payKind");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("button");
        QTest::newRow("结汇款") << QStringLiteral("sqlite") << "结汇款" << "收入" << "" << false;
        QTest::newRow("货款") << QStringLiteral("sqlite") << "货款" << "支出" << "货款登记" << true;
        QTest::newRow("海运费") << QStringLiteral("sqlite") << "海运费" << "支出" << "收款单位信息" << true;
        QTest::newRow("银行费用") << QStringLiteral("sqlite") << "银行费用" << "支出" << "" << false;
        QTest::newRow("typed") << QStringLiteral("sqlite") << "律师费" << "支出" << "收款单位信息" << true;
    }
    void kinds()
    {
        QFETCH(QString, payKind);
        QFETCH(QString, dialog);
        PAY_ENV_OF(env, QStringLiteral("sqlite"));
        kvtest::MessageBoxes boxes;
        TfrmPayment *w = TfrmPayment::openFromPage(pageRequest(true, {}, all()));
        QVERIFY(w);
        w->show();
        chooseKind(w, payKind);
        QTEST(w->rows()->str(QStringLiteral("item")), "item");
        QCOMPARE(dialogs_, dialog.isEmpty() ? QStringList() : QStringList{dialog});
        QTEST(!w->kindButton()->isHidden(), "button");
        // Leaving the box again without a new kind opens nothing; the kind button does.
        emit w->kindBox()->lineEdit()->editingFinished();
        QCOMPARE(dialogs_.size(), dialog.isEmpty() ? 0 : 1);
        if (!dialog.isEmpty()) {
            w->kindButton()->click();
            QCOMPARE(dialogs_.size(), 2);
        }
    }

    // The access test runs for "新增", "删除" and the kind change from every opener.
    void access_data()
    {
        QTest::addColumn<QString>("kind"); // the database
        QTest::addColumn<bool>("fromPage");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("refusal");
        for (const char *db : {"sqlite", "postgres"}) {
            const QString k = QString::fromLatin1(db);
            QTest::newRow(QByteArray("page, own records, ").append(db)) << k << true << true << "本人" << "您没有修改本单数据的权限。";
            QTest::newRow(QByteArray("document, no right, ").append(db)) << k << false << false << "全部" << "您没有修改数据的权限。";
            QTest::newRow(QByteArray("document, other department, ").append(db)) << k << false << true << "本部门" << "您没有修改数据的权限。";
            QTest::newRow(QByteArray("page, all, ").append(db)) << k << true << true << "全部" << "";
        }
    }
    void access()
    {
        QFETCH(QString, kind);
        QFETCH(bool, fromPage);
        QFETCH(bool, modify);
        QFETCH(QString, scope);
        QFETCH(QString, refusal);
        PAY_ENV_OF(env, kind);
        const Db &db = env->db;
        // 李四's payment of 业务二部.
        QVERIFY(addPayment(db, {{QStringLiteral("salesman"), QStringLiteral("李四")}, {QStringLiteral("depart"), QStringLiteral("业务二部")},
                                {QStringLiteral("remark"), QStringLiteral("his")}}));
        const QString item = fromPage ? QStringLiteral("收付款登记") : QStringLiteral("已托运单证");
        const ItemRights rights = kvtest::itemRights(item, modify, scope);
        kvtest::MessageBoxes boxes;
        boxes.answerYes = false; // the delete question
        std::unique_ptr<Dataset> rows;
        TfrmPayment *w = nullptr;
        if (fromPage) {
            w = TfrmPayment::openFromPage(pageRequest(false, idOf(db, QStringLiteral("his")).toString(), rights));
        } else {
            rows = documentRows(db);
            w = openOn(*rows, QStringLiteral("his"), rights);
        }
        QVERIFY(w);
        const int before = w->rows()->recordCount();
        w->commandAction(int(PaymentCommand::AddRow))->trigger();
        w->commandAction(int(PaymentCommand::DeleteRow))->trigger();
        w->changeKind(true);
        if (refusal.isEmpty()) {
            QCOMPARE(w->rows()->recordCount(), before + 1);
            QCOMPARE(boxes.shown, QStringList{QStringLiteral("删除当前记录？")});
            QCOMPARE(dialogs_, QStringList{QStringLiteral("收款单位信息")}); // an empty kind is no listed kind
        } else {
            QCOMPARE(boxes.shown, QStringList(3, refusal));
            QCOMPARE(w->rows()->recordCount(), before);
            QVERIFY(dialogs_.isEmpty());
        }
        kvtest::closeQuietly(w);
    }

    // "新增": the row before's invoice and date, the person's salesman; warnings for an empty
    // number and one not found, none for one in other letter case.
    void addRowWarnings_data()
    {
        QTest::addColumn<QString>("kind"); // the database: the window alone matters here
        QTest::addColumn<QString>("invoice");
        QTest::addColumn<QString>("warning");
        QTest::newRow("other case") << QStringLiteral("sqlite") << "inv-1" << "";
        QTest::newRow("empty") << QStringLiteral("sqlite") << "" << "发票号码不能为空";
        QTest::newRow("missing") << QStringLiteral("sqlite") << "NO'PE" << "外销发票：NO'PE不存在";
    }
    void addRowWarnings()
    {
        QFETCH(QString, invoice);
        QFETCH(QString, warning);
        PAY_ENV_OF(env, QStringLiteral("sqlite"));
        kvtest::MessageBoxes boxes;
        TfrmPayment *w = TfrmPayment::openFromPage(pageRequest(true, {}, all()));
        QVERIFY(w);
        w->rows()->setValue(QStringLiteral("salesman"), QStringLiteral("李四"));
        type(edit(w, "invoice_id"), invoice);
        w->rows()->setValue(QStringLiteral("wdate"), QDate(2026, 12, 1));
        boxes.shown.clear();
        w->commandAction(int(PaymentCommand::AddRow))->trigger();
        QCOMPARE(boxes.shown, warning.isEmpty() ? QStringList() : QStringList{warning});
        QCOMPARE(w->rows()->recordCount(), 2);
        QCOMPARE(w->rows()->str(QStringLiteral("invoice_id")), invoice);
        QCOMPARE(w->rows()->date(QStringLiteral("wdate")), QDate(2026, 12, 1));
        QCOMPARE(w->rows()->str(QStringLiteral("salesman")), QStringLiteral("张三"));
    }

    // A locked row refuses "删除"; "解除锁定" is for levels 0 and 1 and the position "财务".
    void lockAndUnlock_data() { kvtest::addDbKinds(); }
    void lockAndUnlock()
    {
        PAY_ENV(env);
        const Db &db = env->db;
        QVERIFY(addPayment(db, {{QStringLiteral("zt"), QStringLiteral("已锁定")}, {QStringLiteral("remark"), QStringLiteral("locked")}}));
        kvtest::MessageBoxes boxes;
        TfrmPayment *w = TfrmPayment::openFromPage(pageRequest(false, idOf(db, QStringLiteral("locked")).toString(), all()));
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("收付款登记(已锁定)"));
        w->commandAction(int(PaymentCommand::DeleteRow))->trigger();
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("该记录已被锁定，不能删除.")});
        // A kind change is ignored silently.
        w->changeKind(true);
        QCOMPARE(boxes.shown.size(), 1);
        QVERIFY(dialogs_.isEmpty());
        w->commandAction(int(PaymentCommand::Unlock))->trigger();
        QCOMPARE(boxes.shown.last(), QStringLiteral("你没有解除锁定的权限。"));
        QCOMPARE(w->windowTitle(), QStringLiteral("收付款登记(已锁定)"));
        session().CurrentPosition = QStringLiteral("财务");
        w->commandAction(int(PaymentCommand::Unlock))->trigger();
        QCOMPARE(w->windowTitle(), QStringLiteral("收付款登记"));
        QVERIFY(!w->isReadOnly());
        // Unlocked in the window only; closing locks it again.
        QCOMPARE(zt(db, idOf(db, QStringLiteral("locked"))), QStringLiteral("已锁定"));
        QVERIFY(w->close());
        QCOMPARE(zt(db, idOf(db, QStringLiteral("locked"))), QStringLiteral("已锁定"));
    }

    // Closing writes the rows and locks those edited or added, no other; a row added without
    // a kind is not written; another session's row without a direction stays.
    void closeLocksEdited_data() { kvtest::addDbKinds(); }
    void closeLocksEdited()
    {
        PAY_ENV(env);
        const Db &db = env->db;
        for (const char *r : {"A", "B", "C"})
            QVERIFY(addPayment(db, {{QStringLiteral("remark"), QString::fromLatin1(r)}}));
        QVERIFY(addPayment(db, {{QStringLiteral("remark"), QStringLiteral("D")}, {QStringLiteral("item"), QVariant(QMetaType(QMetaType::QString))}}));
        auto rows = documentRows(db);
        kvtest::MessageBoxes boxes;
        TfrmPayment *w = openOn(*rows, QStringLiteral("B"));
        type(edit(w, "sd_id"), QStringLiteral("完成"));
        w->commandAction(int(PaymentCommand::AddRow))->trigger(); // left without a kind
        QVERIFY(w->close());
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join('|')));
        QCOMPARE(zt(db, idOf(db, QStringLiteral("B"))), QStringLiteral("已锁定"));
        QCOMPARE(one(db, QStringLiteral("select sd_id from sfmx where remark='B'")).toString(), QStringLiteral("完成"));
        for (const char *r : {"A", "C", "D"})
            QCOMPARE(zt(db, idOf(db, QString::fromLatin1(r))), QString());
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from sfmx")), 4);
        QVERIFY(idOf(db, QStringLiteral("D")).isValid());

        // "删除" writes the deletion and closes, locking no unrelated row.
        rows->requery();
        w = openOn(*rows, QStringLiteral("A"));
        w->commandAction(int(PaymentCommand::DeleteRow))->trigger();
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("删除当前记录？")});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!idOf(db, QStringLiteral("A")).isValid());
        QCOMPARE(zt(db, idOf(db, QStringLiteral("C"))), QString());
        QCOMPARE(zt(db, idOf(db, QStringLiteral("D"))), QString());
    }

    // A row changed by another user meanwhile: the write fails, the message names the row,
    // the edit stays and the window stays open.
    void otherUsersChange_data() { kvtest::addDbKinds(); }
    void otherUsersChange()
    {
        PAY_ENV(env);
        const Db &db = env->db;
        QVERIFY(addPayment(db, {{QStringLiteral("remark"), QStringLiteral("A")}}));
        kvtest::MessageBoxes boxes;
        TfrmPayment *w = TfrmPayment::openFromPage(pageRequest(false, idOf(db, QStringLiteral("A")).toString(), all()));
        QVERIFY(w);
        const Db other = kvtest::secondConnection(db, QStringLiteral("payments-other"));
        QVERIFY(exec(other, QStringLiteral("update sfmx set amount=1 where remark='A'")));
        type(edit(w, "amount"), QStringLiteral("250"));
        QVERIFY(!w->close());
        QCOMPARE(boxes.shown.size(), 1);
        QVERIFY2(boxes.shown[0].contains(QStringLiteral("2026-11-20 海运费")), qPrintable(boxes.shown[0]));
        // What the other did: changed the row, and kept the change.
        QVERIFY2(boxes.shown[0].contains(QStringLiteral("该收付款记录已被其他用户修改，对方的修改已保存。")), qPrintable(boxes.shown[0]));
        QVERIFY(w->isVisible());
        QCOMPARE(w->rows()->num(QStringLiteral("amount")), 250.0);
        QCOMPARE(one(db, QStringLiteral("select amount from sfmx where remark='A'")).toDouble(), 1.0);
        QCOMPARE(zt(db, idOf(db, QStringLiteral("A"))), QString());
        QCOMPARE(w->rows()->str(QStringLiteral("zt")), QString());
    }

    // The invoice picker reads the documents itself and fills the row; a proceeds amount
    // already entered stays.
    void invoicePicker_data()
    {
        QTest::addColumn<QString>("kind"); // the database: the window alone matters here
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("amountAfter");
        // (1 − 2 × 0.01) × 1,000 = 980
        QTest::newRow("amount 0") << QStringLiteral("sqlite") << 0.0 << 980.0;
        QTest::newRow("amount entered") << QStringLiteral("sqlite") << 55.0 << 55.0;
    }
    void invoicePicker()
    {
        QFETCH(double, amount);
        PAY_ENV_OF(env, QStringLiteral("sqlite"));
        kvtest::MessageBoxes boxes;
        TfrmPayment *w = TfrmPayment::openFromPage(pageRequest(true, {}, all()));
        QVERIFY(w);
        chooseKind(w, QStringLiteral("结汇款"));
        type(edit(w, "amount"), QString::number(amount));
        w->commandAction(int(PaymentCommand::PickInvoice))->trigger();
        TfrmInvoice *picker = TfrmInvoice::instance();
        QVERIFY(picker);
        QVERIFY(picker->documents()->locate(QStringLiteral("invoice_id"), QStringLiteral("INV-1")));
        QCOMPARE(picker->documents()->num(QStringLiteral("totalnetamt")), 980.0);
        picker->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
        Dataset *rows = w->rows();
        QCOMPARE(rows->str(QStringLiteral("invoice_id")), QStringLiteral("INV-1"));
        QCOMPARE(rows->str(QStringLiteral("wxht_id")), QStringLiteral("EC-1"));
        QCOMPARE(rows->str(QStringLiteral("cust_id")), QStringLiteral("C1"));
        QCOMPARE(rows->str(QStringLiteral("curency")), QStringLiteral("USD"));
        QTEST(rows->num(QStringLiteral("amount")), "amountAfter");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!TfrmInvoice::instance());
    }

    // The goods payment: refund from the rates and the deduction; the register's save raises
    // the contract's 扣款; "放弃" puts back the row as it was, keeping the other rows' edits.
    void goodsPayment_data() { kvtest::addDbKinds(); }
    void goodsPayment()
    {
        PAY_ENV(env);
        const Db &db = env->db;
        QVERIFY(addPayment(db, {{QStringLiteral("remark"), QStringLiteral("A")}}));
        auto rows = documentRows(db);
        kvtest::MessageBoxes boxes;
        TfrmPayment *w = openOn(*rows, QStringLiteral("A"));
        w->commandAction(int(PaymentCommand::AddRow))->trigger();
        answer_ = [](QDialog &d) {
            auto *dlg = qobject_cast<TfrmHuokuan *>(&d);
            QVERIFY(dlg);
            QCOMPARE(dlg->form()->control(QStringLiteral("kprq"))->isHidden(), false);
            type(dlg->form()->controlAs<QLineEdit>(QStringLiteral("cntr_id")), QStringLiteral("PC-1"));
            type(dlg->form()->controlAs<QLineEdit>(QStringLiteral("rate")), QStringLiteral("1"));
            type(dlg->form()->controlAs<QLineEdit>(QStringLiteral("amount")), QStringLiteral("10000"));
            type(dlg->form()->controlAs<QLineEdit>(QStringLiteral("addtax")), QStringLiteral("17"));
            type(dlg->form()->controlAs<QLineEdit>(QStringLiteral("taxrate")), QStringLiteral("13"));
            // 10,000 ÷ 1.17 × 0.13 = 1,111.11 while no deduction is typed
            QCOMPARE(dlg->rows()->num(QStringLiteral("tax")), 1111.11);
            QTest::keyClicks(dlg->deductionEdit(), QStringLiteral("100"));
            kvtest::shoot(dlg, QStringLiteral("payment-goods"));
            dlg->okButton()->click();
        };
        chooseKind(w, QStringLiteral("货款"));
        QCOMPARE(dialogs_, QStringList{QStringLiteral("货款登记")});
        if (rows->str(QStringLiteral("curency")).isEmpty())
            rows->setValue(QStringLiteral("curency"), QStringLiteral("CNY"));
        // (10,000 − 1 × 100) ÷ 1.17 × 0.13 = 1,100.00
        QCOMPARE(rows->num(QStringLiteral("tax")), 1100.0);
        QCOMPARE(rows->num(QStringLiteral("koukuan")), 100.0);
        QCOMPARE(one(db, QStringLiteral("select 扣款 from contract")).toDouble(), 0.0);
        w->commandAction(int(PaymentCommand::Save))->trigger();
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join('|')));
        QCOMPARE(one(db, QStringLiteral("select 扣款 from contract")).toDouble(), 100.0);

        // "放弃": the amount typed goes, the row keeps what it held; a pending edit of another
        // row stays.
        rows->locate(QStringLiteral("remark"), QStringLiteral("A"));
        rows->setValue(QStringLiteral("sd_id"), QStringLiteral("pending"));
        rows->post();
        rows->last();
        answer_ = [](QDialog &d) {
            auto *dlg = qobject_cast<TfrmHuokuan *>(&d);
            type(dlg->form()->controlAs<QLineEdit>(QStringLiteral("amount")), QStringLiteral("20000"));
            dlg->deductionEdit()->setText(QStringLiteral("900"));
            dlg->cancelButton()->click();
        };
        w->changeKind(true);
        QCOMPARE(rows->num(QStringLiteral("amount")), 10000.0);
        QCOMPARE(rows->num(QStringLiteral("koukuan")), 100.0);
        rows->locate(QStringLiteral("remark"), QStringLiteral("A"));
        QCOMPARE(rows->str(QStringLiteral("sd_id")), QStringLiteral("pending"));
        QVERIFY(w->close());
        QCOMPARE(one(db, QStringLiteral("select 扣款 from contract")).toDouble(), 100.0);
    }

    // The goods payment on a goods-payable row (as the payables page prepares it): no
    // invoice date; "确定" writes the row and the contract's deduction in one transaction, and
    // a failing write keeps the dialog open with nothing written.
    void goodsPayable_data() { kvtest::addDbKinds(); }
    void goodsPayable()
    {
        PAY_ENV(env);
        const Db &db = env->db;
        Dataset rows(db, QStringLiteral("payable"));
        QVERIFY(goodsPaymentRow(rows));
        // A remark wider than its 50 characters: the write of "确定" fails.
        rows.setValue(QStringLiteral("remark"), QString(60, QLatin1Char('x')));
        rows.post();
        kvtest::MessageBoxes boxes;
        TfrmHuokuan dlg(&rows, true, nullptr);
        dlg.setWrites([&rows] { return paymentWrites(rows, {}); });
        dlg.show();
        QVERIFY(dlg.form()->control(QStringLiteral("kprq"))->isHidden());
        QTest::keyClicks(dlg.deductionEdit(), QStringLiteral("200"));
        dlg.okButton()->click();
        QCOMPARE(boxes.shown.size(), 1);
        QVERIFY(dlg.isVisible());
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from sfmx")), 0);
        QCOMPARE(one(db, QStringLiteral("select 扣款 from contract")).toDouble(), 0.0);
        type(dlg.form()->controlAs<QLineEdit>(QStringLiteral("remark")), QStringLiteral("ok"));
        dlg.okButton()->click();
        QCOMPARE(boxes.shown.size(), 1);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(one(db, QStringLiteral("select 扣款 from contract")).toDouble(), 200.0);
        QCOMPARE(one(db, QStringLiteral("select koukuan from sfmx")).toDouble(), 200.0);
        // (10,000 − 1 × 200) ÷ 1.17 × 0.13 = 1,088.888… → 1,088.89
        QCOMPARE(one(db, QStringLiteral("select tax from sfmx")).toDouble(), 1088.89);
    }

    // The FX receipt: a charge of 0 writes the receipt alone, a charge a second row;
    // "输入错误！" for a charge or rate that is no number, with the dialog open.
    void receipt_data()
    {
        QTest::addColumn<QString>("kind"); // the database
        QTest::addColumn<QString>("charge");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<int>("written");
        QTest::addColumn<QString>("message");
        for (const char *db : {"sqlite", "postgres"}) {
            const QString k = QString::fromLatin1(db);
            QTest::newRow(QByteArray("no charge, ").append(db)) << k << "0" << "7.1" << 1 << "";
            QTest::newRow(QByteArray("charge, ").append(db)) << k << "12.5" << "7.1" << 2 << "";
            QTest::newRow(QByteArray("charge no number, ").append(db)) << k << "十" << "7.1" << 0 << "输入错误！";
            QTest::newRow(QByteArray("rate no number, ").append(db)) << k << "0" << "x" << 0 << "输入错误！";
            QTest::newRow(QByteArray("charge negative, ").append(db)) << k << "-5" << "7.1" << 0 << "银行扣费不能小于 0。";
            QTest::newRow(QByteArray("charge beyond double, ").append(db)) << k << "1e400" << "7.1" << 0 << "输入错误！";
            QTest::newRow(QByteArray("charge inf, ").append(db)) << k << "inf" << "7.1" << 0 << "输入错误！";
            QTest::newRow(QByteArray("rate 0, ").append(db)) << k << "12.5" << "0" << 0 << "人民币汇率应大于 0。";
        }
    }
    void receipt()
    {
        QFETCH(QString, kind);
        QFETCH(QString, charge);
        QFETCH(QString, rate);
        QFETCH(int, written);
        QFETCH(QString, message);
        PAY_ENV_OF(env, kind);
        const Db &db = env->db;
        auto rows = documentRows(db);
        appendPayment(*rows, {QStringLiteral("INV-1"), QDate::currentDate(), QStringLiteral("张三"), QStringLiteral("业务一部")}, dtmdlDocument->rules());
        rows->setValue(QStringLiteral("descriptio"), QStringLiteral("结汇款"));
        rows->setValue(QStringLiteral("item"), QStringLiteral("收入"));
        rows->setValue(QStringLiteral("curency"), QStringLiteral("USD"));
        rows->setValue(QStringLiteral("amount"), 980.0);
        rows->post();
        kvtest::MessageBoxes boxes;
        TfrmYingshouhui dlg(rows.get(), nullptr);
        dlg.show();
        dlg.chargeEdit()->setText(charge);
        type(dlg.form()->controlAs<QLineEdit>(QStringLiteral("rate")), rate);
        dlg.okButton()->click();
        QCOMPARE(boxes.shown, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from sfmx")), written);
        QCOMPARE(dlg.isVisible(), written == 0);
        if (written == 2) {
            QCOMPARE(one(db, QStringLiteral("select amount from sfmx where descriptio='银行费用'")).toDouble(), 12.5);
            QCOMPARE(one(db, QStringLiteral("select rate from sfmx where descriptio='银行费用'")).toDouble(), 7.1);
            QCOMPARE(one(db, QStringLiteral("select usdrate from sfmx where descriptio='银行费用'")).toDouble(), 1.0);
        }
    }

    // Figures typed into the goods payment that mean nothing: a deduction that is no number
    // (or no finite one) is refused at "确定" with the focus on it, a rate outside its range is
    // refused where it is typed; nothing is written and the dialog stays open.
    void goodsPaymentFigures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("field"); // "" for the deduction
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        for (const char *db : {"sqlite", "postgres"}) {
            const QString k = QString::fromLatin1(db);
            QTest::addRow("%s deduction abc", db) << k << QString() << "abc" << "输入错误！";
            QTest::addRow("%s deduction inf", db) << k << QString() << "inf" << "输入错误！";
            QTest::addRow("%s deduction beyond double", db) << k << QString() << "1e400" << "输入错误！";
            QTest::addRow("%s VAT rate 2000", db) << k << "addtax" << "2000" << "应在 -100 到 1000 之间";
            QTest::addRow("%s refund rate -101", db) << k << "taxrate" << "-101" << "应在 -100 到 1000 之间";
            QTest::addRow("%s rate -1", db) << k << "rate" << "-1" << "不能小于 0";
        }
    }
    void goodsPaymentFigures()
    {
        QFETCH(QString, kind);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        PAY_ENV_OF(env, kind);
        const Db &db = env->db;
        Dataset rows(db, QStringLiteral("payable"));
        QVERIFY(goodsPaymentRow(rows));
        rows.post();
        kvtest::MessageBoxes boxes;
        TfrmHuokuan dlg(&rows, true, nullptr);
        dlg.setWrites([&rows] { return paymentWrites(rows, {}); });
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const double before = field.isEmpty() ? 0 : rows.num(field);
        if (field.isEmpty()) {
            QTest::keyClicks(dlg.deductionEdit(), typed);
        } else {
            QLineEdit *e = dlg.form()->controlAs<QLineEdit>(field);
            QVERIFY(e);
            e->setFocus();
            type(e, typed);
        }
        dlg.okButton()->click();
        QVERIFY2(!boxes.shown.isEmpty() && boxes.shown.first().contains(message), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        if (field.isEmpty()) {
            QVERIFY(dlg.isVisible());
            QCOMPARE(dlg.focusWidget(), static_cast<QWidget *>(dlg.deductionEdit()));
            QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from sfmx")), 0);
        } else {
            QCOMPARE(rows.num(field), before); // the field kept its value
        }
        QCOMPARE(one(db, QStringLiteral("select 扣款 from contract")).toDouble(), 0.0);
    }

    // The deduction window: refused without the modify right; an edit closed without "确定"
    // is not written; "确定" writes it.
    void deductionWindow_data() { kvtest::addDbKinds(); }
    void deductionWindow()
    {
        PAY_ENV(env);
        const Db &db = env->db;
        kvtest::MessageBoxes boxes;
        const TfrmKoukuan::PayableRow row{QStringLiteral("INV-1"), QStringLiteral("PC-1"), QStringLiteral("F1")};
        QVERIFY(!TfrmKoukuan::open(row, kvtest::itemRights(QStringLiteral("应付货款"), false, QStringLiteral("全部")), nullptr));
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("您没有修改数据的权限。")});
        QVERIFY(dialogs_.isEmpty());
        // 本人: the contract is 李四's.
        QVERIFY(!TfrmKoukuan::open(row, kvtest::itemRights(QStringLiteral("应付货款"), true, QStringLiteral("本人")), nullptr));
        QCOMPARE(boxes.shown.last(), QStringLiteral("您没有修改本单数据的权限。"));

        answer_ = [](QDialog &d) {
            auto *dlg = qobject_cast<TfrmKoukuan *>(&d);
            type(dlg->amountEdit(), QStringLiteral("300"));
            dlg->reject();
        };
        QVERIFY(TfrmKoukuan::open(row, kvtest::itemRights(QStringLiteral("应付货款"), true, QStringLiteral("全部")), nullptr));
        QCOMPARE(one(db, QStringLiteral("select 扣款 from contract")).toDouble(), 0.0);
        answer_ = [](QDialog &d) {
            auto *dlg = qobject_cast<TfrmKoukuan *>(&d);
            type(dlg->amountEdit(), QStringLiteral("300"));
            dlg->confirm();
        };
        QVERIFY(TfrmKoukuan::open(row, kvtest::itemRights(QStringLiteral("应付货款"), true, QStringLiteral("全部")), nullptr));
        QCOMPARE(one(db, QStringLiteral("select 扣款 from contract")).toDouble(), 300.0);
    }

    // The fee list of an invoice: its payables from the cost sheet, the question while nothing
    // is payable, a payment written through the payee window and the paid sums read again.
    void feeList_data() { kvtest::addDbKinds(); }
    void feeList()
    {
        PAY_ENV(env);
        const Db &db = env->db;
        kvtest::MessageBoxes boxes;
        TfrmYunbaofei list({QStringLiteral("INV-1"), QStringLiteral("张三"), QStringLiteral("业务一部")}, nullptr);
        QVERIFY(list.loaded());
        QCOMPARE(list.windowTitle(), QStringLiteral("外销发票:INV-1运保费清单"));
        Dataset *fees = list.fees();
        QVERIFY(fees->locate(QStringLiteral("descriptio"), QStringLiteral("海运费")));
        QCOMPARE(fees->num(QStringLiteral("amount2")), 300.0);
        answer_ = [](QDialog &d) {
            auto *dlg = qobject_cast<TfrmHuoyun *>(&d);
            QVERIFY(dlg);
            type(dlg->form()->controlAs<QLineEdit>(QStringLiteral("amount")), QStringLiteral("120"));
            dlg->okButton()->click();
        };
        list.registerPayment();
        QCOMPARE(dialogs_, QStringList{QStringLiteral("收款单位信息")});
        QCOMPARE(one(db, QStringLiteral("select descriptio from sfmx")).toString(), QStringLiteral("海运费"));
        QCOMPARE(one(db, QStringLiteral("select cust_id from sfmx")).toString(), QStringLiteral("F1"));
        QVERIFY(fees->locate(QStringLiteral("descriptio"), QStringLiteral("海运费")));
        QCOMPARE(fees->num(QStringLiteral("amount1")), 120.0);
        QCOMPARE(fees->num(QStringLiteral("amount2")), 180.0);
        // Another session's fee list of another invoice leaves these rows alone.
        const Db other = kvtest::secondConnection(db, QStringLiteral("fees-other"));
        DbError err;
        QVERIFY(rules::rebuildFeeTable(other, QStringLiteral("INV-2"), &err));
        QVERIFY(fees->requery());
        QCOMPARE(fees->recordCount(), 9);
        QVERIFY(fees->locate(QStringLiteral("descriptio"), QStringLiteral("海运费")));
        QCOMPARE(fees->str(QStringLiteral("invoice_id")), QStringLiteral("INV-1"));

        // Nothing payable (保险费 has no amount): asked first; No pays nothing.
        QVERIFY(fees->locate(QStringLiteral("descriptio"), QStringLiteral("保险费")));
        boxes.answerYes = false;
        list.registerPayment();
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("应付款已经小于零，是否继续付款？")});
        QCOMPARE(dialogs_.size(), 1);
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from sfmx")), 1);
    }

    // The shipping document's payments page: hidden without the price right; "增加一行" opens
    // the register on a payment of the invoice, today.
    void documentPage_data() { kvtest::addDbKinds(); }
    void documentPage()
    {
        PAY_ENV(env);
        const Db &db = env->db;
        QVERIFY(addPayment(db, {{QStringLiteral("remark"), QStringLiteral("A")}}));
        // The person flags as the sign-in left them, then the ones the page needs.
        for (Right right : {Right::xiaoshou, Right::caigou})
            kvtest::grant(right);
        kvtest::MessageBoxes boxes;
        TfrmDocument1 *doc = openInvoice();
        QVERIFY(doc);
        forms::LineGrid *grid = doc->paymentsGrid();
        QVERIFY(grid);
        QVERIFY(!grid->isHidden());
        QCOMPARE(grid->dataset()->recordCount(), 1);
        kvtest::shoot(doc, QStringLiteral("payment-document"));
        doc->addPayment();
        TfrmPayment *w = visibleRegister();
        QVERIFY(w);
        QCOMPARE(w->windowModality(), Qt::ApplicationModal);
        QCOMPARE(w->rows(), grid->dataset());
        QCOMPARE(w->rows()->str(QStringLiteral("invoice_id")), QStringLiteral("INV-1"));
        QCOMPARE(w->rows()->date(QStringLiteral("wdate")), QDate::currentDate());
        chooseKind(w, QStringLiteral("银行费用"));
        chooseCurrency(w, QStringLiteral("USD"));
        type(edit(w, "amount"), QStringLiteral("5"));
        QVERIFY(w->close());
        QCOMPARE(grid->dataset()->recordCount(), 2);
        QCOMPARE(kvtest::countOf(db, QStringLiteral("select count(*) from sfmx where invoice_id='INV-1'")), 2);
        kvtest::closeQuietly(doc);

        kvtest::grant(Right::caigou, false);
        doc = openInvoice();
        QVERIFY(doc->paymentsGrid()->isHidden());
        kvtest::closeQuietly(doc);
    }

    // The payments page follows the document: "增加一行" and "修改" are usable only while the
    // document may change (not reviewed, inside the person's scope); a double click opens the
    // register read-only on a read-only document, and its "新增" is refused there. The
    // register checks the scope against the document, not against its new row.
    void documentPaymentsFollowTheDocument_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("editable");
        for (const char *kind : {"sqlite", "postgres"}) {
            const QString k = QString::fromUtf8(kind);
            QTest::addRow("%s own", kind) << k << QStringLiteral("own") << true;
            QTest::addRow("%s reviewed", kind) << k << QStringLiteral("reviewed") << false;
            QTest::addRow("%s other department", kind) << k << QStringLiteral("other") << false;
        }
    }
    void documentPaymentsFollowTheDocument()
    {
        QFETCH(QString, kind);
        PAY_ENV_OF(env, kind);
        QFETCH(QString, state);
        QFETCH(bool, editable);
        const Db &db = env->db;
        QVERIFY(addPayment(db, {{QStringLiteral("remark"), QStringLiteral("A")}, {QStringLiteral("zt"), QString()}}));
        for (Right right : {Right::xiaoshou, Right::caigou})
            kvtest::grant(right);
        struct Restore {
            Db db;
            ~Restore()
            {
                shelltest::exec(db, QStringLiteral("update document set zt='未审核', shr=null, depart='业务一部' where invoice_id='INV-1'"), {});
                shelltest::exec(db, QStringLiteral("update permit set scope='全部', scope1='全部' where person_id='002' and item='已托运单证'"), {});
                shelltest::exec(db, QStringLiteral("update yuqi set dzsp=:off"), {{QStringLiteral("off"), false}});
                if (dtmdlDocument)
                    dtmdlDocument->adodtstYuqi->requery();
            }
        } restore{db};
        if (state == QStringLiteral("reviewed")) {
            QVERIFY(exec(db, QStringLiteral("update document set zt='已审核', shr='admin' where invoice_id='INV-1'")));
            QVERIFY(exec(db, QStringLiteral("update yuqi set dzsp=:on"), {{QStringLiteral("on"), true}}));
            QVERIFY(dtmdlDocument->adodtstYuqi->requery());
        } else if (state == QStringLiteral("other")) {
            QVERIFY(exec(db, QStringLiteral("update document set depart='业务二部' where invoice_id='INV-1'")));
            QVERIFY(exec(db, QStringLiteral("update permit set scope='本部门', scope1='本部门' where person_id='002' and item='已托运单证'")));
        }
        kvtest::MessageBoxes boxes;
        TfrmDocument1 *doc = openInvoice();
        QVERIFY(doc);
        QCOMPARE(doc->isReadOnly(), !editable);
        for (const char *name : {"PaymentAdd", "PaymentEdit"}) {
            QAction *a = doc->findChild<QAction *>(QString::fromLatin1(name));
            QVERIFY(a);
            QCOMPARE(a->isEnabled(), editable);
        }
        // A double click on the payment row.
        doc->pages()->setCurrentIndex(4);
        forms::LineGrid *grid = doc->paymentsGrid();
        QTableView *view = grid->view();
        QVERIFY(QTest::qWaitForWindowExposed(doc));
        const QRect cell = view->visualRect(view->model()->index(0, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        TfrmPayment *w = visibleRegister();
        QVERIFY(w);
        QCOMPARE(w->rows()->str(QStringLiteral("remark")), QStringLiteral("A"));
        QCOMPARE(w->isReadOnly(), !editable);
        QCOMPARE(w->windowTitle(), editable ? QStringLiteral("收付款登记") : QStringLiteral("收付款登记(只读)"));
        boxes.shown.clear();
        w->commandAction(int(PaymentCommand::AddRow))->trigger();
        if (editable) {
            QCOMPARE(w->rows()->recordCount(), 2);
            QCOMPARE(w->rows()->str(QStringLiteral("depart")), QStringLiteral("业务一部"));
        } else {
            QCOMPARE(boxes.shown.size(), 1);
            QCOMPARE(w->rows()->recordCount(), 1);
        }
        kvtest::closeQuietly(w);
        kvtest::closeQuietly(doc);
    }

    // Two people on one document: the payments page reads the rows again when the editor
    // becomes active and after the register closes, so a receipt the other added shows and
    // one the other deleted goes.
    void documentPaymentsFollowOthers_data() { kvtest::addDbKinds(); }
    void documentPaymentsFollowOthers()
    {
        PAY_ENV(env);
        const Db &db = env->db;
        QVERIFY(addPayment(db, {{QStringLiteral("remark"), QStringLiteral("A")}}));
        QVERIFY(addPayment(db, {{QStringLiteral("remark"), QStringLiteral("B")}}));
        for (Right right : {Right::xiaoshou, Right::caigou})
            kvtest::grant(right);
        kvtest::MessageBoxes boxes;
        TfrmDocument1 *doc = openInvoice();
        QVERIFY(doc);
        Dataset *rows = doc->paymentsGrid()->dataset();
        QCOMPARE(rows->recordCount(), 2);
        const Db other = kvtest::secondConnection(db, QStringLiteral("doc-pay-other") + QTest::currentDataTag());
        QVERIFY(addPayment(other, {{QStringLiteral("remark"), QStringLiteral("C")}}));
        QVERIFY(exec(other, QStringLiteral("delete from sfmx where remark='B'")));
        // The window becomes active again.
        doc->activate();
        QCOMPARE(rows->recordCount(), 2);
        QVERIFY(rows->locate(QStringLiteral("remark"), QStringLiteral("C")));
        QVERIFY(!rows->locate(QStringLiteral("remark"), QStringLiteral("B")));
        // The register closes after the other person added another receipt.
        QVERIFY(rows->locate(QStringLiteral("remark"), QStringLiteral("A")));
        doc->editPayment();
        TfrmPayment *w = visibleRegister();
        QVERIFY(w);
        QVERIFY(addPayment(other, {{QStringLiteral("remark"), QStringLiteral("D")}}));
        QVERIFY(w->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The rows are read once the register is gone (a posted call after its destruction).
        QCoreApplication::sendPostedEvents();
        QCOMPARE(rows->recordCount(), 3);
        QVERIFY(rows->locate(QStringLiteral("remark"), QStringLiteral("D")));
        kvtest::closeQuietly(doc);
    }

private:
    QStringList dialogs_;
    std::function<void(QDialog &)> answer_;
};

QTEST_MAIN(TestPaymentWindows)
#include "test_paymentwindows.moc"
