// The shipping document's review, its cost row and the transfer into it, the purchase
// records, the figures kept on every line, the VAT invoice dialogs and the inspection and
// claims pages.
#include "app/install.h"
#include "data/documentdata.h"
#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "data/session.h"
#include "data/logincontext.h"
#include "data/rules/purchaseviewrules.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "forms/picktarget.h"
#include "masterdata/dictionaries/picktargets.h"
#include "lists/recordcommands.h"
#include "quotations/followup/followuppage.h"
#include "shell/shellfixture.h"
#include "shipping/cost/costsheet.h"
#include "shipping/document/documentedit.h"
#include "shipping/document/documentfigures.h"
#include "shipping/document/kind.h"
#include "shipping/document/kprqdialog.h"
#include "support/messageboxes.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QTabBar>
#include <QTableView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace kv;
using namespace kv::shipping;

namespace {

// Reads a value straight from the database. The tests use it to see what has been stored, as
// opposed to what the editor's datasets hold as pending changes.
QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::firstValue(db, sql, p); }
bool exec(const Db &db, const QString &sql, const QVariantMap &p = {}) { return shelltest::exec(db, sql, p); }
int count(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::countOf(db, sql, p); }

// The date must stay in March 2026, the month for which fill stores a yqrate row. With a date
// outside it, such as the 2 April 2026 of costRowOnOpen, the expected rates are 6.8 and 6.9 from
// the currency table instead of 7.1.
const QDate kShrq(2026, 3, 15);

// 张三 may change every shipping document; USD at 6.8 in the currency table and a dollar rate
// of 6.9 (the CNY row); a forecast for March 2026; the settings' VAT 13 % and fee rate 1.5 %.
bool fill(const Db &db)
{
    // The steps are chained with &&, so the first one that fails ends the filling and makes it
    // return false. The USD and CNY rows are deleted before they are inserted, so that just one
    // row of each, with the rates the tests calculate with, is left.
    return shelltest::seedPersons(db) && shelltest::addPermits(db, QStringLiteral("002"), {{"已托运单证", 19, 18, true, "全部"}})
        && exec(db, QStringLiteral("delete from curency where curency in ('USD','CNY')"))
        && kvtest::insert(db, QStringLiteral("curency"), {{QStringLiteral("curency"), QStringLiteral("USD")}, {QStringLiteral("rmbrate"), 6.8},
                                                        {QStringLiteral("usdrate"), 1}})
        && kvtest::insert(db, QStringLiteral("curency"), {{QStringLiteral("curency"), QStringLiteral("CNY")}, {QStringLiteral("rmbrate"), 1},
                                                        {QStringLiteral("usdrate"), 6.9}})
        && kvtest::insert(db, QStringLiteral("yqrate"), {{QStringLiteral("nian"), 2026}, {QStringLiteral("yue"), 3}, {QStringLiteral("usd"), 7.1}})
        && exec(db, QStringLiteral("update yuqi set addtax=13, feerate=1.5"));
}

// A document of 张三; extra header values replace the defaults.
bool addDocument(const Db &db, const QString &no, const QVariantMap &extra = {})
{
    // With these defaults the document is unreviewed, belongs to 张三 and has a commission of 0
    // taken as a percentage, so the invoice total passes into the cost row without a deduction
    // unless a test sets one.
    QVariantMap h{{QStringLiteral("invoice_id"), no},        {QStringLiteral("salesman"), QStringLiteral("张三")},
                  {QStringLiteral("depart"), QStringLiteral("业务一部")}, {QStringLiteral("zt"), QStringLiteral("未审核")},
                  {QStringLiteral("metric"), QStringLiteral("公制")},   {QStringLiteral("paixv"), QStringLiteral("序号")},
                  {QStringLiteral("curency"), QStringLiteral("USD")},   {QStringLiteral("shrq"), kShrq},
                  {QStringLiteral("invoiceDate"), QDate(2026, 2, 1)},  {QStringLiteral("makecost"), true},
                  {QStringLiteral("cmethod"), QStringLiteral("按百分比")}, {QStringLiteral("commission"), 0}};
    // Inserting into a QVariantMap replaces the value of a key that exists and adds one that does
    // not: {"commission", 3} takes the place of the 0 above, while "freight" becomes a further
    // column.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        h.insert(it.key(), it.value());
    return kvtest::insert(db, QStringLiteral("document"), h);
}

// Stores one line of a document. The map holds just the document number and what the caller gives,
// so each test names the columns that its expected figures depend on.
bool addLine(const Db &db, const QString &no, const QVariantMap &values)
{
    QVariantMap v{{QStringLiteral("invoice_id"), no}};
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        v.insert(it.key(), it.value());
    return kvtest::insert(db, QStringLiteral("details"), v);
}

// Puts the document number in both bianhao and invoice_id, because the tests look the row up by
// either. Calling it before openDocument gives the editor a stored cost row; leaving it out makes
// the editor hold a new, pending one.
bool addCost(const Db &db, const QString &no) { return kvtest::insert(db, QStringLiteral("cost"), {{QStringLiteral("bianhao"), no}, {QStringLiteral("invoice_id"), no}}); }

// Turns a line's position into its id. TfrmKprq is opened on the id, while the test data speak of
// positions.
QVariant lineId(const Db &db, const QString &no, double item)
{
    return one(db, QStringLiteral("select id from details where invoice_id=:n and item=:i"), {{QStringLiteral("n"), no}, {QStringLiteral("i"), item}});
}

// The positions of the document's lines that meet a condition ("kprq is not null"), in order.
QString linesWhere(const Db &db, const QString &no, const QString &condition, const QVariantMap &params = {})
{
    // The caller's parameters are copied so that the document number can be added as "n"; a
    // condition must therefore not use that name for a value of its own.
    QVariantMap p = params;
    p.insert(QStringLiteral("n"), no);
    // The condition becomes part of the SQL text, so a value that may contain a quote, such as
    // A'B, has to come through params. The sorting makes the result independent of the order in
    // which the lines were stored.
    auto q = db.exec(QStringLiteral("select item from details where invoice_id=:n and %1 order by item").arg(condition), p);
    QString out;
    while (q && q->next())
        out += QString::number(q->value(0).toInt());
    return out;
}

// Opens the editor through a record request, with the document number as its key. The callers
// check the pointer before they use it. The window stays open after the test function returns and
// is then closed by cleanup.
TfrmDocument1 *openDocument(const QString &no)
{
    lists::RecordRequest r;
    r.moduleCode = 18;
    r.key = no;
    return TfrmDocument1::open(r);
}

// Builds rights that allow viewing everything and differ just in whether, and in which scope,
// changes are allowed. With modify false the editor becomes read-only once it has been activated
// again; a narrower scope serves the refusal case of kprq1.
ItemRights rightsOf(bool modify, const QString &scope = QStringLiteral("全部"))
{
    ItemRights r;
    r.item = QStringLiteral("已托运单证");
    r.found = r.enter = r.granted = true;
    r.modify = modify;
    r.price = true;
    r.modifyScope = scope;
    r.viewScope = ScopeAll;
    return r;
}

// Writes the review switch and then reads the settings dataset again. Without the second step the
// row that dtmdlDocument has already loaded would keep the old value, and a window opened
// afterwards would go by it.
bool setSwitch(const Db &db, bool on)
{
    return exec(db, QStringLiteral("update yuqi set dzsp=:on"), {{QStringLiteral("on"), on}}) && dtmdlDocument->adodtstYuqi->requery();
}

// A purchase contract PC-1 of factory F1 for export contract EC-1, with its lines
// (export line number, item, RMB price per piece).
bool addPurchaseContract(const Db &db, const QString &contract, const QString &factory, const QList<std::tuple<int, const char *, double>> &lines)
{
    // The header goes in first and names the export contract EC-1, the same value the shipped
    // lines carry in order_id. The currency is CNY, which is why the lines can use one figure for
    // both unitprice and djrmb.
    if (!kvtest::insert(db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), contract}, {QStringLiteral("cntr_type"), QStringLiteral("购货合同")},
                                                        {QStringLiteral("cust_id"), factory}, {QStringLiteral("wxht"), QStringLiteral("EC-1")},
                                                        {QStringLiteral("curency"), QStringLiteral("CNY")}}))
        return false;
    // Several entries may carry the same export line number. purchaseRecords uses this with 103 at
    // 5.00 and again at 6.00, so that one shipped line meets two purchase lines.
    for (const auto &[xvhao, item, price] : lines)
        if (!kvtest::insert(db, QStringLiteral("cdetails"), {{QStringLiteral("cntr_id"), contract}, {QStringLiteral("xvhao"), xvhao},
                                                            {QStringLiteral("gsitem"), QString::fromUtf8(item)}, {QStringLiteral("unitprice"), price},
                                                            {QStringLiteral("djrmb"), price}, {QStringLiteral("punit"), QStringLiteral("一")},
                                                            {QStringLiteral("quantity"), 1000}}))
            return false;
    return true;
}

// This has to be a macro: QSKIP and QFAIL return from the function they stand in, so in a helper
// they would not end the test. It declares why_ and can thus be used once per scope. An
// environment that cannot be set up fails the test under CI and skips it elsewhere. The call to
// grantFlags is resolved where the macro is expanded, so that function may be defined further
// down.
#define COST_ENV(var, kind)                                                                           \
    QString why_;                                                                                     \
    kvtest::WindowEnv *var = kvtest::windowEnv(kind, fill, {.freshModules = true}, &why_);            \
    if (!var) {                                                                                       \
        if (qEnvironmentVariableIsSet("CI")) QFAIL(qPrintable(why_));                                 \
        QSKIP(qPrintable(why_));                                                                      \
    }                                                                                                 \
    grantFlags();

// Rows "sqlite:<case>" and "postgres:<case>" with the kind in the column "kind".
// The person's flags: review, sales, purchase, amounts and profit (after the sign-in of the
// test environment, which sets them from the person's row).
void grantFlags()
{
    // Level 2 matters as well as the flags: taking Right::yingkui away hides the profit fields
    // just for a person who is not level 1, and purchaseRecords checks that.
    kvtest::startSession({.rights = {Right::xiaoshou, Right::caigou, Right::showjhamt, Right::dzsp, Right::yingkui}, .level = 2});
}

// Adds a case once for each database kind: "forecast" becomes "sqlite:forecast" and
// "postgres:forecast". The kind is streamed first, so it must be the first column declared, and
// the callback has to stream the remaining values in the order of their addColumn calls.
void kindRow(const QString &name, const std::function<void(QTestData &)> &rest)
{
    for (const char *kind : {"sqlite", "postgres"}) {
        QTestData &row = QTest::newRow(qPrintable(QString::fromLatin1(kind) + QLatin1Char(':') + name)) << QString::fromLatin1(kind);
        rest(row);
    }
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to get its rows. reviewRules, saveToCost and lineFigures check plain calculations without
// a database. The others run on SQLite and on PostgreSQL, mostly through the real editor: they
// store a document, open it, act on its controls and compare the stored rows.
class TestShippingCost : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installKinds(); }
    // Runs before each row of each test. The session is shared by the whole run, and a test may
    // take flags away from it, as purchaseRecords does with Right::caigou and Right::yingkui, so
    // they are granted afresh here.
    void init() { grantFlags(); }
    // Runs after each row, also when a check has failed and the test function has returned early.
    // That is why tests may leave the editor open, even with pending changes: these are dropped
    // here instead of being saved or asked about.
    void cleanup()
    {
        if (auto *ed = TfrmDocument1::instance())
            ed->closeWithoutSaving();
        // A window deleted with deleteLater stays alive until its deferred delete event is
        // handled. Sending these events now destroys it before the next row opens an editor of its
        // own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // ---- review ------------------------------------------------------------------------------------

    void reviewRules_data()
    {
        // The columns are the arguments of the two rule functions followed by the two expected
        // answers. Each row thus checks the review and the withdrawal for the same state of the
        // document.
        QTest::addColumn<bool>("dzsp");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QString>("zt");
        QTest::addColumn<QString>("shr");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("review");   // refusal of "审核" ("" = allowed)
        QTest::addColumn<QString>("withdraw"); // refusal of "撤消审核"
        const QString open = QStringLiteral("未审核"), done = QStringLiteral("已审核");
        const QString off = QStringLiteral("单证审核功能没有启用，不能审核。"), offW = QStringLiteral("单证审核功能没有启用，不能撤消审核。");
        const QString noFlag = QStringLiteral("您没有审核的权限。"), notDone = QStringLiteral("该单证未审核，不能撤消审核。");
        // The flag is given and the document is open, yet both answers speak of the switch: it is
        // asked before anything else.
        QTest::newRow("switch off") << false << true << open << QString() << QStringLiteral("张三") << off << offW;
        // The missing flag stops the review, while the withdrawal is refused because of the
        // document's state and does not mention the flag.
        QTest::newRow("no flag") << true << false << open << QString() << QStringLiteral("张三") << noFlag << notDone;
        // The one state in which the review is allowed is an unreviewed document with the switch
        // on and the flag given; the next row treats an emptied state in the same way.
        QTest::newRow("open, flag") << true << true << open << QString() << QStringLiteral("张三") << QString() << notDone;
        // A withdrawal was written as empty: it can be reviewed again.
        QTest::newRow("withdrawn") << true << true << QString() << QString() << QStringLiteral("张三") << QString() << notDone;
        // The stored reviewer has blanks around the name and still counts as 张三, so the comparison
        // has to ignore them. A second review is refused although the person has the flag.
        QTest::newRow("reviewed, reviewer") << true << true << done << QStringLiteral(" 张三 ") << QStringLiteral("张三")
                                            << QStringLiteral("该单证已审核。") << QString();
        // Withdrawal asks for the reviewer, whatever the person's flag.
        QTest::newRow("reviewed, another") << true << false << done << QStringLiteral("张三") << QStringLiteral("李四") << noFlag
                                           << QStringLiteral("请原审核人张三处理。");
        // Without a stored reviewer nobody matches, not even a person with the review flag, and
        // the message leaves the name out.
        QTest::newRow("reviewed, empty shr") << true << true << done << QString() << QStringLiteral("张三")
                                             << QStringLiteral("该单证已审核。") << QStringLiteral("请原审核人处理。");
    }
    void reviewRules()
    {
        QFETCH(bool, dzsp);
        QFETCH(bool, flag);
        QFETCH(QString, zt);
        QFETCH(QString, shr);
        QFETCH(QString, user);
        QFETCH(QString, review);
        QFETCH(QString, withdraw);
        // The rule functions return an optional text, where no value means that the action is
        // allowed. value_or turns that into the empty string, so one comparison covers both
        // permission and refusal.
        QCOMPARE(reviewRefusal(dzsp, flag, zt).value_or(QString()), review);
        QCOMPARE(withdrawReviewRefusal(dzsp, zt, shr, user).value_or(QString()), withdraw);
    }

    // Through the toolbar: a failed write leaves it unreviewed; the review is written at once
    // and the window is read-only at once; another person's withdrawal is refused; the
    // reviewer's empties both fields.
    void reviewInEditor_data() { kvtest::addDbKinds(); }
    void reviewInEditor()
    {
        QFETCH(QString, kind);
        COST_ENV(env, kind);
        kvtest::MessageBoxes boxes;
        const QString no = QStringLiteral("RV-1");
        QVERIFY(addDocument(env->db, no) && addCost(env->db, no));
        QVERIFY(addLine(env->db, no, {{QStringLiteral("item"), 1}, {QStringLiteral("gsitem"), QStringLiteral("G1")}}));
        // The switch has to be set before the window opens, because the visibility of the two
        // review commands is checked right after that.
        QVERIFY(setSwitch(env->db, true));
        auto *ed = openDocument(no);
        QVERIFY(ed);
        // Waiting until the window is exposed makes sure that it is really on screen; the
        // visibility of its actions and its state are checked from here on.
        QVERIFY(QTest::qWaitForWindowExposed(ed));
        QAction *review = ed->commandAction(int(Command::Review));
        QAction *withdraw = ed->commandAction(int(Command::WithdrawReview));
        QVERIFY(review->isVisible() && review->isEnabled());
        QVERIFY(!withdraw->isEnabled());
        // A line that cannot be written: the review fails with it and nothing is reviewed.
        Dataset *lines = ed->lineGrid()->dataset();
        lines->setValue(QStringLiteral("ctnno"), QString(40, QLatin1Char('9')));
        // post only takes the value into the editor's dataset and succeeds. The refusal comes
        // later, when the review command writes the document.
        QVERIFY(lines->post());
        review->trigger();
        QCOMPARE(one(env->db, QStringLiteral("select zt from document where invoice_id=:n"), {{QStringLiteral("n"), no}}).toString(),
                 QStringLiteral("未审核"));
        // The editor's own copy is checked as well as the stored row. If it kept 已审核 after the
        // failed write, the window would show a review that never took place, and a later save
        // could store it.
        QCOMPARE(ed->form()->dataset()->str(QStringLiteral("zt")), QStringLiteral("未审核"));
        QVERIFY(!ed->isReadOnly());
        lines->setValue(QStringLiteral("ctnno"), QStringLiteral("C1"));
        QVERIFY(lines->post());
        // The failed attempt has left its message in the list. It is cleared so that the next
        // check sees just what the second attempt reports.
        boxes.shown.clear();
        review->trigger();
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(one(env->db, QStringLiteral("select zt from document where invoice_id=:n"), {{QStringLiteral("n"), no}}).toString(),
                 QStringLiteral("已审核"));
        QCOMPARE(one(env->db, QStringLiteral("select shr from document where invoice_id=:n"), {{QStringLiteral("n"), no}}).toString(),
                 QStringLiteral("张三"));
        // The line edit was still pending when the review was triggered. Finding C1 in the table
        // shows that the command saves the whole document and not just its state.
        QCOMPARE(one(env->db, QStringLiteral("select ctnno from details where invoice_id=:n"), {{QStringLiteral("n"), no}}).toString(),
                 QStringLiteral("C1"));
        // The same window, without being opened again, has to become read-only, change its title
        // and swap which of the two commands is enabled.
        QVERIFY(ed->isReadOnly());
        QCOMPARE(ed->windowTitle(), QStringLiteral("单证处理(只读)--RV-1"));
        QVERIFY(!review->isEnabled() && withdraw->isEnabled());
        // Another person: refused, nothing changes.
        session().CurrentUserName = QStringLiteral("李四");
        // The session now names 李四, while the stored reviewer is 张三. The command is enabled for
        // both; who may withdraw is decided when it runs.
        withdraw->trigger();
        QCOMPARE(boxes.shown.value(0), QStringLiteral("请原审核人张三处理。"));
        QCOMPARE(one(env->db, QStringLiteral("select zt from document where invoice_id=:n"), {{QStringLiteral("n"), no}}).toString(),
                 QStringLiteral("已审核"));
        // The name is put back both for the withdrawal that should succeed and because the session
        // lives on after this test.
        session().CurrentUserName = QStringLiteral("张三");
        withdraw->trigger();
        // coalesce makes null and empty text alike, so the test accepts either way of emptying the
        // two fields. Both empty gives just the separator "|".
        QCOMPARE(one(env->db, QStringLiteral("select coalesce(zt,'') || '|' || coalesce(shr,'') from document where invoice_id=:n"),
                     {{QStringLiteral("n"), no}}).toString(),
                 QStringLiteral("|"));
        QVERIFY(!ed->isReadOnly());
        QCOMPARE(ed->windowTitle(), QStringLiteral("单证处理--RV-1"));
        // With the switch off the buttons are hidden and a reviewed document can be edited.
        QVERIFY(exec(env->db, QStringLiteral("update document set zt='已审核' where invoice_id=:n"), {{QStringLiteral("n"), no}}));
        // The state was changed by SQL behind the open editor, so its copy is out of date. It is
        // closed without saving, and the reopened window reads both the new state and the new
        // switch.
        QVERIFY(setSwitch(env->db, false));
        ed->closeWithoutSaving();
        ed = openDocument(no);
        QVERIFY(ed);
        QVERIFY(!ed->isReadOnly());
        QVERIFY(!ed->commandAction(int(Command::Review))->isVisible());
    }

    // ---- the cost row ------------------------------------------------------------------------------

    // A document without a cost row gets one when opened, pending: a read-only open and the
    // cost page write nothing; the save writes one row, a second opening adds none. The rates
    // are the month's forecast (shrq in March 2026) or the currency table's.
    void costRowOnOpen_data()
    {
        // number and shrq describe the document to open; rmbrate and rmbusdrate are the rates
        // expected in the cost row that the editor makes for it.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QDate>("shrq");
        QTest::addColumn<double>("rmbrate");
        QTest::addColumn<double>("rmbusdrate");
        // The date lies in March 2026, so the 7.1 of the yqrate row is expected for both rates and
        // the currency table's 6.8 and 6.9 must not appear.
        kindRow(QStringLiteral("forecast"), [](QTestData &r) { r << QStringLiteral("CR-1") << kShrq << 7.1 << 7.1; });
        // Without a forecast month: USD's own rate and the dollar rate of the CNY row.
        kindRow(QStringLiteral("table"), [](QTestData &r) { r << QStringLiteral("CR-2") << QDate(2026, 4, 2) << 6.8 << 6.9; });
        // The key takes the whole number.
        kindRow(QStringLiteral("20 characters"), [](QTestData &r) { r << QStringLiteral("INV-2026-0000000001") + QLatin1Char('X') << kShrq << 7.1 << 7.1; });
    }
    void costRowOnOpen()
    {
        QFETCH(QString, kind);
        QFETCH(QString, number);
        QFETCH(QDate, shrq);
        QFETCH(double, rmbrate);
        QFETCH(double, rmbusdrate);
        // Guards the data: the longest number has 19 characters and an X, so exactly 20. The row
        // is meant to show that all 20 reach the key of the cost row.
        QCOMPARE(number.size() <= 20, true);
        COST_ENV(env, kind);
        kvtest::MessageBoxes boxes;
        const QVariantMap n{{QStringLiteral("n"), number}};
        // Freight and premium are set in the header because a new cost row takes them over: 300 is
        // expected in usdfreight and 50 in usdinsur.
        QVERIFY(addDocument(env->db, number, {{QStringLiteral("shrq"), shrq}, {QStringLiteral("freight"), 300}, {QStringLiteral("premium"), 50}}));
        QVERIFY(addLine(env->db, number, {{QStringLiteral("item"), 1}, {QStringLiteral("amount"), 1000}}));
        // Read-only: the row is held for the page, never written.
        auto *ed = openDocument(number);
        QVERIFY(ed);
        // setRights alone is not enough; the call to activate after it makes the editor apply the
        // rights, so the two have to stay in this order.
        ed->setRights(rightsOf(false));
        ed->activate();
        QVERIFY(ed->isReadOnly());
        // The editor holds one cost row although the table has none yet. The count of 0 further
        // down confirms that it existed in memory only.
        QCOMPARE(ed->costRow()->recordCount(), 1);
        // Page 7 is the cost page. Showing it fills the row from the document, which is where the
        // 1000 of the single line comes from.
        ed->pages()->setCurrentIndex(7);
        QCOMPARE(ed->costRow()->num(QStringLiteral("amount")), 1000.0); // transferred for display
        // A plain close is used on purpose: it returns true just when the window accepts it, so
        // the pending cost row of a read-only document must not hold the window open.
        QVERIFY(ed->close());
        // The read-only window has to be gone before the same document is opened again, or the
        // second part could meet the first window and its rights.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from cost where invoice_id=:n"), n), 0);
        // Writable: the page shows the pending row; the save writes it.
        ed = openDocument(number);
        QVERIFY(ed);
        Dataset *cost = ed->costRow();
        // The new row is filled from several sources: bianhao from the document number, wdate from
        // the invoice date 1 February 2026, managefeerate from the 1.5 in the settings, and
        // freight and insurance from the header.
        QCOMPARE(cost->str(QStringLiteral("bianhao")), number);
        QCOMPARE(cost->str(QStringLiteral("ckfs")), QStringLiteral("自营出口"));
        QCOMPARE(cost->date(QStringLiteral("wdate")), QDate(2026, 2, 1));
        QCOMPARE(cost->num(QStringLiteral("managefeerate")), 1.5);
        QCOMPARE(cost->num(QStringLiteral("rmbrate")), rmbrate);
        QCOMPARE(cost->num(QStringLiteral("rmbusdrate")), rmbusdrate);
        QCOMPARE(cost->num(QStringLiteral("usdfreight")), 300.0);
        QCOMPARE(cost->num(QStringLiteral("usdinsur")), 50.0);
        ed->pages()->setCurrentIndex(7);
        // Even in a writable document, showing the cost page leaves the table as it was. Just the
        // save below adds the row.
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from cost where invoice_id=:n"), n), 0);
        QVERIFY2(ed->SaveData(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        // The condition asks for both number columns, so a row with just one of them filled, or
        // with a shortened number in either, would not be counted.
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from cost where bianhao=:n and invoice_id=:n"), n), 1);
        ed->closeWithoutSaving();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ed = openDocument(number);
        QVERIFY(ed);
        // The closing must go through without a save. With the stored row found at the opening
        // there is nothing to add, and the count stays 1.
        QVERIFY(ed->close());
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from cost where invoice_id=:n"), n), 1);
    }

    // Another user stored the cost row while the document was open: the save takes that row
    // and says so; there is never a second one.
    void costRowMeanwhile_data() { kvtest::addDbKinds(); }
    void costRowMeanwhile()
    {
        QFETCH(QString, kind);
        COST_ENV(env, kind);
        kvtest::MessageBoxes boxes;
        const QString no = QStringLiteral("CM-1");
        QVERIFY(addDocument(env->db, no));
        QVERIFY(addLine(env->db, no, {{QStringLiteral("item"), 1}, {QStringLiteral("amount"), 500}}));
        auto *ed = openDocument(no);
        QVERIFY(ed);
        // The row is stored after the editor has already made its own pending one for CM-1. The
        // lower-case number checks at the same time that the two are taken as the same key.
        QVERIFY(addCost(env->db, QStringLiteral("cm-1")));
        QVERIFY2(ed->SaveData(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        // lower() brings both spellings together: had the save added its own CM-1 row beside the
        // stored cm-1, the count would be 2.
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from cost where lower(bianhao)='cm-1'")), 1);
        QVERIFY(ed->statusBar()->currentMessage().contains(QStringLiteral("其他用户")));
        // The transfer went into the stored row.
        QCOMPARE(one(env->db, QStringLiteral("select amount from cost where lower(bianhao)='cm-1'")).toDouble(), 500.0);
    }

    // "查看成本测算详细情况" opens the cost sheet on the document's row, written first when the
    // document holds it unsaved (a new cost row); what the sheet writes becomes the document's
    // cost row, so the document's next save meets no other user's change.
    void costSheetFromDocument_data() { kvtest::addDbKinds(); }
    void costSheetFromDocument()
    {
        QFETCH(QString, kind);
        COST_ENV(env, kind);
        kvtest::MessageBoxes boxes;
        // The permit for the cost sheet is replaced and not just added, so that the sheet's rights
        // come from this row alone, whatever the environment had stored before.
        QVERIFY(exec(env->db, QStringLiteral("delete from permit where item='成本测算'")));
        QVERIFY(shelltest::addPermits(env->db, QStringLiteral("002"), {{"成本测算", 16, 15, true, "全部"}}));
        // Both documents start alike; CD-1 then gets a stored cost row and CD-2 does not. This
        // difference separates the two halves of the test.
        for (const QString &no : {QStringLiteral("CD-1"), QStringLiteral("CD-2")}) {
            QVERIFY(addDocument(env->db, no));
            QVERIFY(addLine(env->db, no, {{QStringLiteral("item"), 1}, {QStringLiteral("amount"), 1000}}));
        }
        QVERIFY(addCost(env->db, QStringLiteral("CD-1")));
        auto *ed = openDocument(QStringLiteral("CD-1"));
        QVERIFY(ed);
        QVERIFY(ed->commandAction(int(Command::CostDetails))->isEnabled());
        QVERIFY(ed->runCommand(int(Command::CostDetails)));
        TfrmCost *sheet = TfrmCost::window();
        QVERIFY(sheet);
        QCOMPARE(sheet->recordKey(), QStringLiteral("CD-1"));
        QVERIFY(!sheet->isReadOnly());
        auto *fee = sheet->form()->controlAs<QLineEdit>(QStringLiteral("customfee"));
        QVERIFY(fee);
        fee->setFocus();
        // Typing changes the text of the field, but the field is not left by it, so
        // editingFinished is emitted by hand to hand the value over to the form.
        QTest::keyClicks(fee, QStringLiteral("150"));
        emit fee->editingFinished();
        // Nothing is saved explicitly in the sheet. The typed fee is expected in the table once
        // the sheet has closed.
        QVERIFY(sheet->close());
        // Without this the sheet could still exist, waiting for its deferred deletion, and
        // TfrmCost::window() would not yet be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!TfrmCost::window());
        QCOMPARE(one(env->db, QStringLiteral("select customfee from cost where bianhao='CD-1'")).toDouble(), 150.0);
        // The document window was open all the time and has not been loaded again, yet it must
        // already hold the 150 that the sheet stored. If it kept the older row, the save that
        // follows would meet a row changed in the meantime.
        QCOMPARE(ed->costRow()->num(QStringLiteral("customfee")), 150.0);
        QVERIFY2(ed->SaveData(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(one(env->db, QStringLiteral("select customfee from cost where bianhao='CD-1'")).toDouble(), 150.0);
        ed->closeWithoutSaving();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // A document whose cost row is made at the open: the command writes the document first.
        ed = openDocument(QStringLiteral("CD-2"));
        QVERIFY(ed);
        QVERIFY(ed->runCommand(int(Command::CostDetails)));
        // The stored row is counted while the sheet is still open: the sheet works on a row in the
        // table, so that row has to be written before the sheet can show it.
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from cost where bianhao='CD-2'")), 1);
        sheet = TfrmCost::window();
        QVERIFY(sheet);
        QCOMPARE(sheet->recordKey(), QStringLiteral("CD-2"));
        kvtest::closeQuietly(sheet);
    }

    // Freight and insurance follow each other between the header and the cost row, as
    // pending changes of the one record.
    void freightFollows_data() { kvtest::addDbKinds(); }
    void freightFollows()
    {
        QFETCH(QString, kind);
        COST_ENV(env, kind);
        const QString no = QStringLiteral("FF-1");
        QVERIFY(addDocument(env->db, no) && addCost(env->db, no));
        auto *ed = openDocument(no);
        QVERIFY(ed);
        QVERIFY(QTest::qWaitForWindowExposed(ed));
        // freight sits on page 2, which is built when it first shows, so the page has to be
        // selected before the control is looked up.
        ed->pages()->setCurrentIndex(2);
        auto *freight = ed->form()->controlAs<QLineEdit>(QStringLiteral("freight"));
        QVERIFY(freight);
        freight->setFocus();
        // Selecting everything makes the typed digits replace the value shown in the field;
        // otherwise they would be added to it.
        freight->selectAll();
        QTest::keyClicks(freight, QStringLiteral("320"));
        // Tab moves the focus away, and this makes the field finish its edit. The value has to
        // reach the cost row then, before any save.
        QTest::keyClick(freight, Qt::Key_Tab);
        QCOMPARE(ed->costRow()->num(QStringLiteral("usdfreight")), 320.0);
        ed->pages()->setCurrentIndex(7);
        auto *insurance = ed->costForm()->controlAs<QLineEdit>(QStringLiteral("usdinsur"));
        QVERIFY(insurance);
        insurance->setFocus();
        insurance->selectAll();
        QTest::keyClicks(insurance, QStringLiteral("45"));
        QTest::keyClick(insurance, Qt::Key_Tab);
        // This is the opposite direction: insurance typed on the cost page arrives in the header's
        // premium.
        QCOMPARE(ed->form()->dataset()->num(QStringLiteral("premium")), 45.0);
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from document where premium=45 and invoice_id=:n"), {{QStringLiteral("n"), no}}), 0); // pending
        // One save has to write both records. The header's 45 was typed on the cost page and the
        // cost row's 320 on the shipping page, so each check depends on the value having crossed
        // over.
        QVERIFY(ed->SaveData());
        QCOMPARE(one(env->db, QStringLiteral("select premium from document where invoice_id=:n"), {{QStringLiteral("n"), no}}).toDouble(), 45.0);
        QCOMPARE(one(env->db, QStringLiteral("select usdfreight from cost where invoice_id=:n"), {{QStringLiteral("n"), no}}).toDouble(), 320.0);
        kvtest::shoot(ed, QStringLiteral("shipping-cost"));
    }

    // ---- SaveToCost --------------------------------------------------------------------------------

    void saveToCost_data()
    {
        // The first columns are the inputs of the transfer and those starting with exp its
        // results. rowVat is the VAT rate already on the cost row; where it is 0 the default rate
        // of 13 is expected.
        QTest::addColumn<QString>("cmethod");
        QTest::addColumn<double>("commission");
        QTest::addColumn<double>("deduction");
        QTest::addColumn<double>("rowVat");
        QTest::addColumn<double>("ghrmb");
        QTest::addColumn<double>("tax");
        QTest::addColumn<double>("yjtax");
        QTest::addColumn<double>("forecast");
        QTest::addColumn<double>("purchaseAmount");
        QTest::addColumn<double>("expCommission");
        QTest::addColumn<double>("expVat");
        QTest::addColumn<double>("expYjtax");
        QTest::addColumn<double>("expYccost");
        // Invoice total 10000.00 throughout.
        // 3 % of 10000 = 300.00; the other fee −50 is a deduction: 300 − (−50) = 350.
        QTest::newRow("percent") << QStringLiteral("按百分比") << 3.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 300.0 << 13.0 << 0.0 << 0.0;
        QTest::newRow("percent, deduction") << QStringLiteral("按百分比") << 3.0 << -50.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 350.0 << 13.0 << 0.0 << 0.0;
        // The commission is an amount here and is taken as it stands: 120 − (−50) = 170. Read as a
        // percentage of 10000 it would give 12000 before the deduction.
        QTest::newRow("amount") << QStringLiteral("直接输入") << 120.0 << -50.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 170.0 << 13.0 << 0.0 << 0.0;
        // An empty method is a percentage: 10000 × 0.125 % = 12.50.
        QTest::newRow("empty method") << QString() << 0.125 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 12.5 << 13.0 << 0.0 << 0.0;
        // The row's own VAT rate stays; forecasts fall back to the actual figures.
        QTest::newRow("vat kept, fallbacks") << QStringLiteral("按百分比") << 0.0 << 0.0 << 17.0 << 8000.0 << 900.0 << 0.0 << 0.0 << 8500.0
                                             << 0.0 << 17.0 << 900.0 << 8500.0;
        // With forecasts given, 950 is expected and not the actual tax of 900, and 8600 and not
        // the purchase amount of 8500. The actual cost and tax stay at 8000 and 900 beside them.
        QTest::newRow("forecasts") << QStringLiteral("按百分比") << 0.0 << 0.0 << 17.0 << 8000.0 << 900.0 << 950.0 << 8600.0 << 8500.0
                                   << 0.0 << 17.0 << 950.0 << 8600.0;
    }
    void saveToCost()
    {
        QFETCH(QString, cmethod);
        QFETCH(double, commission);
        QFETCH(double, deduction);
        QFETCH(double, rowVat);
        QFETCH(double, ghrmb);
        QFETCH(double, tax);
        QFETCH(double, yjtax);
        QFETCH(double, forecast);
        QFETCH(double, purchaseAmount);
        QFETCH(double, expCommission);
        QFETCH(double, expVat);
        QFETCH(double, expYjtax);
        QFETCH(double, expYccost);
        CostTransferInput in;
        // The parties play no part in the calculation. One value is set so that the last check can
        // see it passed on unchanged.
        in.parties.custId = QStringLiteral("C1");
        in.cmethod = cmethod;
        in.commission = commission;
        in.deduction = deduction;
        in.invoiceTotal = 10000;
        in.purchases.ghrmb = ghrmb;
        in.purchases.tax = tax;
        in.purchases.yjtax = yjtax;
        in.purchases.forecast = forecast;
        in.purchases.amount = purchaseAmount;
        in.addtaxrate = rowVat;
        in.defaultAddtax = 13;
        // The qualified name is needed: inside the class, plain saveToCost means this test slot,
        // which hides the function under test.
        const CostTransfer t = kv::shipping::saveToCost(in);
        QCOMPARE(double(t.commission), expCommission);
        QCOMPARE(double(t.amount), 10000.0);
        // The actual cost is the RMB sum of the purchases in every row; the forecast and the
        // purchase amount influence yccost alone.
        QCOMPARE(double(t.cost), ghrmb);
        QCOMPARE(double(t.tax), tax);
        QCOMPARE(double(t.yjtax), expYjtax);
        QCOMPARE(double(t.yccost), expYccost);
        // An empty addtaxrate means that the rate on the cost row is to be left alone. The test
        // then compares the row's own rate, so 17 stays 17, while a row with 0 must receive 13.
        QCOMPARE(t.addtaxrate ? double(*t.addtaxrate) : rowVat, expVat);
        QCOMPARE(t.parties.custId, QStringLiteral("C1"));
    }

    // The save: a line changed in this save counts in the purchase sums, the header takes
    // its cost and profit from the fresh cost row, and a failing part rolls everything back.
    void saveTransfer_data() { kvtest::addDbKinds(); }
    void saveTransfer()
    {
        QFETCH(QString, kind);
        COST_ENV(env, kind);
        kvtest::MessageBoxes boxes;
        const QString no = QStringLiteral("TR-1");
        const QVariantMap n{{QStringLiteral("n"), no}};
        QVERIFY(addDocument(env->db, no, {{QStringLiteral("commission"), 3}}));
        QVERIFY(addCost(env->db, no));
        // Both rates are fixed at 7 so that the figures below do not depend on the forecast of 7.1
        // for the document's month.
        QVERIFY(exec(env->db, QStringLiteral("update cost set rmbrate=7, rmbusdrate=7 where bianhao=:n"), n));
        QVERIFY(addPurchaseContract(env->db, QStringLiteral("PC-T"), QStringLiteral("F1"), {{101, "G1", 8.0}}));
        // Supplier, contract, item, export line number and order tie this line to the purchase
        // line at 8.00. It is stored with 100 pieces, so that old and new quantity give clearly
        // different sums later.
        QVERIFY(addLine(env->db, no, {{QStringLiteral("item"), 1}, {QStringLiteral("gsitem"), QStringLiteral("G1")}, {QStringLiteral("xvhao"), 101},
                                      {QStringLiteral("supplier_id"), QStringLiteral("F1")}, {QStringLiteral("ps_id"), QStringLiteral("PC-T")},
                                      {QStringLiteral("order_id"), QStringLiteral("EC-1")}, {QStringLiteral("quantity"), 100},
                                      {QStringLiteral("unitprice"), 2}, {QStringLiteral("amount"), 200}}));
        auto *ed = openDocument(no);
        QVERIFY(ed);
        QCOMPARE(ed->purchaseRecords()->recordCount(), 1);
        // 1000 pieces at 2.00 now: the invoice 2000.00, the purchase 1000 × 8 = 8000 RMB.
        Dataset *lines = ed->lineGrid()->dataset();
        lines->setValue(QStringLiteral("quantity"), 1000);
        QVERIFY(lines->post());
        // The amount was not set by the test: the line works it out again when the quantity
        // changes, here from 200 to 2000. The save relies on it for the invoice total.
        QCOMPARE(lines->num(QStringLiteral("amount")), 2000.0);
        QVERIFY2(ed->SaveData(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        // With the stored 100 pieces the purchase sum would be 800. The 8000 shows that the
        // purchases are summed after the changed line has been written.
        QCOMPARE(one(env->db, QStringLiteral("select cost from cost where bianhao=:n"), n).toDouble(), 8000.0);
        QCOMPARE(one(env->db, QStringLiteral("select amount from cost where bianhao=:n"), n).toDouble(), 2000.0);
        // 3 % of 2000 = 60.
        QCOMPARE(one(env->db, QStringLiteral("select commission from cost where bianhao=:n"), n).toDouble(), 60.0);
        // The cost row was stored without a VAT rate, so it takes the 13 from the settings.
        QCOMPARE(one(env->db, QStringLiteral("select addtaxrate from cost where bianhao=:n"), n).toDouble(), 13.0);
        // The fresh row: proceeds (2000 − 60) × 7 = 13580 RMB = 1940 USD net; costs 8000 plus the
        // fee rate 0 → totalcost 8000; usdcost = R4(8000 / 1940) = 4.1237.
        QCOMPARE(one(env->db, QStringLiteral("select cost from document where invoice_id=:n"), n).toDouble(), 4.1237);
        // The net proceeds in dollars are the invoice less the commission: 2000 − 60 = 1940. They
        // can only be right if the header is calculated after the transfer has updated the cost
        // row.
        QCOMPARE(one(env->db, QStringLiteral("select usdamt from document where invoice_id=:n"), n).toDouble(), 1940.0);
        // The purchase records, read again when their page shows, follow the saved line.
        QVERIFY(QTest::qWaitForWindowExposed(ed));
        // The page is changed by a real click on its tab, the way a user does it. The click goes
        // to the middle of the tab's rectangle, which needs a window that is laid out on screen.
        QTabBar *tabs = ed->pages()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
        QCOMPARE(ed->pages()->currentIndex(), 3);
        // The footer and the record both have to show the new figures. The records were read at
        // the opening with 100 pieces, so old contents would show 800 and 100.
        QCOMPARE(ed->purchaseGrid()->footerValue(QStringLiteral("ghrmb")), 8000.0);
        QCOMPARE(ed->purchaseRecords()->num(QStringLiteral("quantity")), 1000.0);
        // A commodity longer than the cost row holds: the cost row cannot be written, and
        // neither the lines nor the header are.
        ed->form()->dataset()->setValue(QStringLiteral("commodity"), QString(150, QLatin1Char('X')));
        // A second change goes into the same save. Had it been stored, the line would have 500
        // pieces and the invoice a total of 1000, so the checks below can tell a full rollback
        // from a partial one.
        lines->setValue(QStringLiteral("quantity"), 500);
        QVERIFY(lines->post());
        QVERIFY(!ed->SaveData());
        QCOMPARE(one(env->db, QStringLiteral("select quantity from details where invoice_id=:n"), n).toDouble(), 1000.0);
        QCOMPARE(one(env->db, QStringLiteral("select totalamt from document where invoice_id=:n"), n).toDouble(), 2000.0);
        QCOMPARE(one(env->db, QStringLiteral("select cost from cost where bianhao=:n"), n).toDouble(), 8000.0);
        // The window stays dirty after the failed save, so the user's changes are not lost and can
        // be corrected and saved again.
        QVERIFY(ed->isDirty());
    }

    // ---- purchase records --------------------------------------------------------------------------

    // A matched line, another supplier's line (listed, counted as unmatched) and a line with
    // two purchase lines; supplier and contract in other letter case still match.
    void purchaseRecords_data() { kvtest::addDbKinds(); }
    void purchaseRecords()
    {
        QFETCH(QString, kind);
        COST_ENV(env, kind);
        const QString no = QStringLiteral("PR-1");
        QVERIFY(addDocument(env->db, no) && addCost(env->db, no));
        // The contract has one line for 101, none for 102 and two for 103. Each of the three
        // shipped lines below meets one of these situations.
        QVERIFY(addPurchaseContract(env->db, QStringLiteral("PC-R"), QStringLiteral("F1"), {{101, "G1", 8.0}, {103, "G3", 5.0}, {103, "G3", 6.0}}));
        QVERIFY(kvtest::insert(env->db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("F1")}, {QStringLiteral("customer"), QStringLiteral("第一工厂")}}));
        // A helper for the lines of this document. The order is EC-1 for each of them, so a line
        // fails to match because of its supplier or export line number and not because of the
        // order.
        const auto line = [&](double item, const char *g, int xvhao, const char *supplier, const char *contract, double qty) {
            return addLine(env->db, no, {{QStringLiteral("item"), item}, {QStringLiteral("gsitem"), QString::fromLatin1(g)}, {QStringLiteral("xvhao"), xvhao},
                                         {QStringLiteral("supplier_id"), QString::fromLatin1(supplier)}, {QStringLiteral("ps_id"), QString::fromLatin1(contract)},
                                         {QStringLiteral("order_id"), QStringLiteral("EC-1")}, {QStringLiteral("quantity"), qty}});
        };
        QVERIFY(line(1, "G1", 101, "f1", "pc-r", 100));
        QVERIFY(line(2, "G2", 102, "F2", "PC-R", 50));
        QVERIFY(line(3, "G3", 103, "F1", "PC-R", 10));
        auto *ed = openDocument(no);
        QVERIFY(ed);
        QVERIFY(QTest::qWaitForWindowExposed(ed));
        ed->pages()->setCurrentIndex(3);
        Dataset *records = ed->purchaseRecords();
        QCOMPARE(records->recordCount(), 4);
        const PurchaseSums s = sumPurchaseRecords(*records);
        QCOMPARE(s.unmatched, 1);
        // 100 × 8 + 10 × 5 + 10 × 6 = 910 RMB; the unmatched line has no purchase price.
        QCOMPARE(double(s.ghrmb), 910.0);
        QCOMPARE(ed->purchaseGrid()->footerValue(QStringLiteral("ghrmb")), 910.0);
        // locate moves the current record, and str reads from it, so each text check has to follow
        // the locate for its own line.
        QVERIFY(records->locate(QStringLiteral("item"), 2));
        QCOMPARE(records->str(QStringLiteral("购货合同行")), QStringLiteral("无购货合同行"));
        QVERIFY(records->locate(QStringLiteral("item"), 1));
        // The line says f1 and the customer table F1. The name is found, so the lookup of the
        // factory ignores letter case too.
        QCOMPARE(records->str(QStringLiteral("supplier")), QStringLiteral("第一工厂"));
        QVERIFY(ed->statusBar()->currentMessage().contains(QStringLiteral("1 行出货明细没有对应的购货合同行")));
        kvtest::shoot(ed, QStringLiteral("shipping-purchases"));
        // Without the purchase flag the purchase prices are hidden.
        kvtest::grant(Right::caigou, false);
        // Changing the session's flags does not touch an open window by itself; activate makes the
        // editor apply them to its columns and fields.
        ed->activate();
        QVERIFY(!ed->purchaseGrid()->isColumnVisible(QStringLiteral("unitprice")));
        QVERIFY(ed->purchaseGrid()->isColumnVisible(QStringLiteral("ghrmb")));
        // … and on the cost page the goods and total costs with their labels.
        for (const char *f : {"cost", "totalcost"}) {
            // isHidden is asked and not isVisible because the purchase page is in front: isVisible
            // is false for everything on a page behind it and could not tell a field hidden by the
            // flag from the others.
            QVERIFY(ed->costForm()->control(QString::fromLatin1(f))->isHidden());
            QVERIFY(ed->costForm()->label(QString::fromLatin1(f))->isHidden());
        }
        // The freight is not a purchase figure and has to stay. This also proves that the page as
        // a whole was not hidden.
        QVERIFY(!ed->costForm()->control(QStringLiteral("rmbfreight"))->isHidden());
        // Without the profit flag (and not level 1) the figures per dollar and the profits are hidden.
        kvtest::grant(Right::yingkui, false);
        ed->activate();
        QVERIFY(ed->costForm()->control(QStringLiteral("usdprofit"))->isHidden());
    }

    void purchaseOrder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("paixv");
        QTest::addColumn<QString>("order"); // the lines' positions in the records' order
        // Line 1: G3, 分单 B, order O2, contract E1, F2; line 2: G1, A, O3, E2, F3; line 3: G2, A, O1, E3, F1.
        const QList<std::pair<const char *, const char *>> cases{
            {"序号", "123"},         {"公司货号", "231"},   {"客户订单", "312"},   {"分单号", "231"},       {"分单号和客户订单", "321"},
            {"出口合同", "123"},     {"分单号和出口合同", "231"}, {"供货厂商", "312"}, {"分单号和供货厂商", "321"}};
        for (const auto &[paixv, order] : cases)
            kindRow(QString::fromUtf8(paixv), [p = QString::fromUtf8(paixv), o = QString::fromLatin1(order)](QTestData &r) { r << p << o; });
    }
    void purchaseOrder()
    {
        QFETCH(QString, kind);
        QFETCH(QString, paixv);
        QFETCH(QString, order);
        COST_ENV(env, kind);
        const Db &db = env->db;
        // The number is derived from the sort mode and stays short: PO- and at most five digits,
        // whatever the length of the mode's name.
        const QString no = QStringLiteral("PO-") + QString::number(qHash(paixv) % 100000);
        QVERIFY(addDocument(db, no));
        const QList<QStringList> lines{{"G3", "B", "O2", "E1", "F2"}, {"G1", "A", "O3", "E2", "F3"}, {"G2", "A", "O1", "E3", "F1"}};
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY(addLine(db, no, {{QStringLiteral("item"), i + 1}, {QStringLiteral("gsitem"), lines[i][0]}, {QStringLiteral("分单号"), lines[i][1]},
                                     {QStringLiteral("客户订单"), lines[i][2]}, {QStringLiteral("order_id"), lines[i][3]},
                                     {QStringLiteral("supplier_id"), lines[i][4]}}));
        // The query is run without the editor, since just its sorting is under test. The lines
        // name no purchase contract, yet each has to appear exactly once, or the digits would not
        // match the expected string.
        Dataset records(db);
        records.setSql(purchaseRecordsSql(paixv, db.isServer()));
        records.setParam(QStringLiteral("invoice"), no);
        QVERIFY(records.open());
        QString got;
        // The rows are read by index, so the result is the order the query delivered, without
        // moving the dataset's current record.
        for (int r = 0; r < records.recordCount(); ++r)
            got += QString::number(records.valueAt(r, records.fieldIndex(QStringLiteral("item"))).toInt());
        QCOMPARE(got, order);
    }

    // ---- line figures ------------------------------------------------------------------------------

    void lineFigures_data()
    {
        // Three of the results may be left unset by the calculation. The rows mark this with "-"
        // for the text and −1 for the numbers, values that the other rows do not expect.
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<double>("declared");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("net");
        QTest::addColumn<QString>("customno"); // "-" left as it is
        QTest::addColumn<double>("usdfob");    // -1 left as it is
        QTest::addColumn<double>("kgprice");   // -1 left as it is
        // The position is filled up to three digits behind the process, BG and 007, and the price
        // per kilogram is 2500 / 20 = 125.
        QTest::newRow("7") << 7 << QStringLiteral("USD") << 2500.0 << 10000.0 << 20.0 << QStringLiteral("BG007") << 2412.5 << 125.0;
        // A net weight of 0 would mean a division by zero, so kgprice is expected to stay unset
        // while the other figures are still worked out.
        QTest::newRow("12") << 12 << QStringLiteral("USD") << 2500.0 << 10000.0 << 0.0 << QStringLiteral("BG012") << 2412.5 << -1.0;
        // The currency in small letters still counts as dollars: the value stays at 2412.50 and is
        // not converted with the two rates.
        QTest::newRow("123") << 123 << QStringLiteral("usd") << 2500.0 << 10000.0 << 3.0 << QStringLiteral("BG123") << 2412.5 << 833.33;
        // The position no longer fits three digits, so no customs number is set. The customs total
        // is 0, so no share of the freight can be worked out, and the dollar value is set to 0,
        // which is different from leaving it unset.
        QTest::newRow("1234") << 1234 << QStringLiteral("USD") << 2500.0 << 0.0 << 3.0 << QStringLiteral("-") << 0.0 << 833.33;
        // EUR: x = 2412.50 at 8.0 RMB per euro and 6.4 per dollar: 2412.5 × 8 / 6.4 = 3015.625.
        QTest::newRow("eur") << 1 << QStringLiteral("EUR") << 2500.0 << 10000.0 << 20.0 << QStringLiteral("BG001") << 3015.625 << 125.0;
    }
    void lineFigures()
    {
        QFETCH(int, position);
        QFETCH(QString, currency);
        QFETCH(double, declared);
        QFETCH(double, total);
        QFETCH(double, net);
        QFETCH(QString, customno);
        QFETCH(double, usdfob);
        QFETCH(double, kgprice);
        // Freight 300 and insurance 50 over a customs total of 10000: the line of 2500 carries
        // 2500 / 10000 × 350 = 87.50 of them, so x = 2412.50; 833.33 = 2500 / 3 to 0.01.
        LineFigureInput in;
        in.position = position;
        in.taxinvcode = QStringLiteral("AB");
        // The blanks around the invoice number must not get into the joined number, which is
        // expected as AB1234.
        in.taxinvoice = QStringLiteral(" 1234 ");
        in.declared = declared;
        in.net = net;
        in.process = QStringLiteral("BG");
        in.currency = currency;
        in.declaredTotal = total;
        in.freight = 300;
        in.premium = 50;
        // The two rates matter for the EUR row alone; the dollar rows have to give the same
        // 2412.50 whatever stands here.
        in.rmbrate = 8;
        in.rmbusdrate = 6.4;
        // Qualified for the same reason as in saveToCost: the slot named lineFigures hides the
        // function inside this class.
        const LineFigures f = kv::shipping::lineFigures(in);
        QCOMPARE(f.jinhuono, QStringLiteral("AB1234"));
        QCOMPARE(f.customno.value_or(QStringLiteral("-")), customno);
        // Each optional is turned into its marker before the comparison, so a row fails both when
        // a figure is missing and when one is set that should have been left alone.
        QCOMPARE(f.usdfobamt ? double(*f.usdfobamt) : -1.0, usdfob);
        QCOMPARE(f.kgprice ? double(*f.kgprice) : -1.0, kgprice);
        // Without a dollar rate a foreign line keeps its value.
        in.currency = QStringLiteral("EUR");
        in.rmbusdrate = 0;
        // The conversion divides by the dollar rate. With a rate of 0 the result has no value,
        // which leaves the stored field as it is, where a 0 would overwrite it.
        QVERIFY(!kv::shipping::lineFigures(in).usdfobamt);
    }

    // Opening writes nothing; the save sets the figures of every line, in position order,
    // with the customs total it has just set.
    void lineFiguresAtSave_data() { kvtest::addDbKinds(); }
    void lineFiguresAtSave()
    {
        QFETCH(QString, kind);
        COST_ENV(env, kind);
        kvtest::MessageBoxes boxes;
        const QString no = QStringLiteral("LF-1");
        QVERIFY(addDocument(env->db, no, {{QStringLiteral("process"), QStringLiteral("BG")}, {QStringLiteral("freight"), 300},
                                          {QStringLiteral("premium"), 50}}));
        QVERIFY(addCost(env->db, no));
        QVERIFY(addLine(env->db, no, {{QStringLiteral("item"), 2}, {QStringLiteral("报关金额"), 7500}, {QStringLiteral("customno"), QStringLiteral("OLD")}}));
        QVERIFY(addLine(env->db, no, {{QStringLiteral("item"), 1}, {QStringLiteral("报关金额"), 2500}, {QStringLiteral("net"), 20},
                                      {QStringLiteral("taxinvcode"), QStringLiteral("AB")}, {QStringLiteral("taxinvoice"), QStringLiteral("1234")}}));
        auto *ed = openDocument(no);
        QVERIFY(ed);
        // Figures that differ from the stored ones must not be worked out at the opening;
        // otherwise just looking at a document would leave changes to save.
        QVERIFY(!ed->lineGrid()->dataset()->hasPendingChanges());
        QCOMPARE(one(env->db, QStringLiteral("select customno from details where invoice_id=:n and item=2"), {{QStringLiteral("n"), no}}).toString(),
                 QStringLiteral("OLD"));
        QVERIFY2(ed->SaveData(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        // Customs total 10000: line 1 carries 87.50 of the 350, line 2 262.50.
        const auto at = [&](double item, const char *field) {
            return one(env->db, QStringLiteral("select %1 from details where invoice_id=:n and item=:i").arg(QString::fromLatin1(field)),
                       {{QStringLiteral("n"), no}, {QStringLiteral("i"), item}});
        };
        QCOMPARE(at(1, "customno").toString(), QStringLiteral("BG001"));
        QCOMPARE(at(2, "customno").toString(), QStringLiteral("BG002"));
        QCOMPARE(at(1, "usdfobamt").toDouble(), 2412.5);
        QCOMPARE(at(2, "usdfobamt").toDouble(), 7237.5);
        QCOMPARE(at(1, "kgprice").toDouble(), 125.0);
        QVERIFY(at(2, "kgprice").isNull());
        QCOMPARE(at(1, "jinhuono").toString(), QStringLiteral("AB1234"));
    }

    // ---- VAT invoice dates -----------------------------------------------------------------------------

    // Lines: 1 F1/G1 and 2 F1/G1 (one item and factory), 3 F1/G2, 4 F2/G1. The dialog on line
    // `record`; the lines that get each value are listed by position.
    void kprq_data()
    {
        // record and tick choose the lines; kprq, told and code are what is typed. The last three
        // columns list the positions that should carry each value afterwards.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("record");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QString>("kprq");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("kprqLines");
        QTest::addColumn<QString>("toldLines");
        QTest::addColumn<QString>("codeLines");
        const auto row = [](const char *name, int record, bool tick, const char *kprq, const char *told, const char *code, const char *k,
                            const char *t, const char *c) {
            // The lambda copies the arguments and is called once for each database kind, so one
            // row call describes both.
            kindRow(QString::fromLatin1(name), [=](QTestData &r) {
                r << record << tick << QString::fromLatin1(kprq) << QString::fromLatin1(told) << QString::fromUtf8(code)
                  << QString::fromLatin1(k) << QString::fromLatin1(t) << QString::fromLatin1(c);
            });
        };
        row("tick, invoice date", 1, true, "2007-05-06", "", "", "123", "", "");
        row("no tick, invoice date", 1, false, "2007-05-06", "", "", "12", "", "");
        row("tick, told with code", 1, true, "", "2007-05-01", "AB", "", "123", "123");
        // Without a date the code stays on the dialog's own line, even though the tick is set.
        row("tick, code alone", 1, true, "", "", "AB", "", "", "1");
        // Here the two differ: the date goes to both lines of the same item, the code just to the
        // line the dialog was opened on.
        row("no tick, told with code", 1, false, "", "2007-05-01", "AB", "", "12", "1");
        // The second line of one item and factory is the record's own: it gets the code.
        row("second line", 2, false, "2007-05-06", "", "AB", "12", "", "2");
        // The apostrophe would end a text literal in SQL. The code has to arrive in the table
        // exactly as typed, on the same lines as AB does.
        row("quote in a code", 1, true, "", "2007-05-01", "A'B", "", "123", "123");
    }
    void kprq()
    {
        QFETCH(QString, kind);
        QFETCH(int, record);
        QFETCH(bool, tick);
        QFETCH(QString, kprq);
        QFETCH(QString, told);
        QFETCH(QString, code);
        QFETCH(QString, kprqLines);
        QFETCH(QString, toldLines);
        QFETCH(QString, codeLines);
        COST_ENV(env, kind);
        kvtest::MessageBoxes boxes;
        // The counter lives across the rows, so each one gets a document number of its own and
        // cannot find lines that an earlier row has dated.
        static int seq = 0;
        const QString no = QStringLiteral("KP-%1").arg(++seq);
        QVERIFY(addDocument(env->db, no) && addCost(env->db, no));
        const QList<std::pair<const char *, const char *>> lines{{"F1", "G1"}, {"F1", "G1"}, {"F1", "G2"}, {"F2", "G1"}};
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY(addLine(env->db, no, {{QStringLiteral("item"), i + 1}, {QStringLiteral("supplier_id"), QString::fromLatin1(lines[i].first)},
                                          {QStringLiteral("gsitem"), QString::fromLatin1(lines[i].second)}}));
        auto *ed = openDocument(no);
        QVERIFY(ed);
        // A pending edit of the editor is saved first.
        Dataset *editorLines = ed->lineGrid()->dataset();
        QVERIFY(editorLines->locate(QStringLiteral("item"), 4));
        editorLines->setValue(QStringLiteral("ctnno"), QStringLiteral("C4"));
        QVERIFY(editorLines->post());
        TfrmKprq dialog(ed, lineId(env->db, no, record));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The tick is set explicitly in both directions and the fields are cleared, so the result
        // does not depend on what the dialog offers when it opens.
        dialog.sameFactoryBox->setChecked(tick);
        for (QLineEdit *e : {dialog.invoiceDateEdit, dialog.toldDateEdit, dialog.codeEdit, dialog.numberEdit})
            e->clear();
        QTest::keyClicks(dialog.invoiceDateEdit, kprq);
        QTest::keyClicks(dialog.toldDateEdit, told);
        QTest::keyClicks(dialog.codeEdit, code);
        // The number is typed just where a code is given, so the rows without a code check the
        // dates on their own.
        if (!code.isEmpty())
            QTest::keyClicks(dialog.numberEdit, QStringLiteral("1234"));
        kvtest::shoot(&dialog, QStringLiteral("shipping-kprq"));
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(linesWhere(env->db, no, QStringLiteral("kprq is not null")), kprqLines);
        QCOMPARE(linesWhere(env->db, no, QStringLiteral("tzkprq is not null")), toldLines);
        // The code goes in as a parameter, which also works for A'B. For rows without a code the
        // result of this query is ignored.
        const QString withCode = linesWhere(env->db, no, QStringLiteral("taxinvcode=:c"), {{QStringLiteral("c"), code}});
        QCOMPARE(code.isEmpty() ? QString() : withCode, codeLines);
        // The joined number has to follow the new code and number on the dialog's line: AB and
        // 1234 give AB1234.
        if (!code.isEmpty())
            QCOMPARE(one(env->db, QStringLiteral("select jinhuono from details where invoice_id=:n and item=:i"),
                         {{QStringLiteral("n"), no}, {QStringLiteral("i"), record}}).toString(),
                     code + QStringLiteral("1234"));
        QCOMPARE(one(env->db, QStringLiteral("select ctnno from details where invoice_id=:n and item=4"), {{QStringLiteral("n"), no}}).toString(),
                 QStringLiteral("C4"));
        // The editor shows the lines as stored.
        QVERIFY(!editorLines->hasPendingChanges());
    }

    // "放弃" keeps nothing; a bad date and a line deleted meanwhile say why and write nothing.
    void kprqCancelAndFailures_data() { kvtest::addDbKinds(); }
    void kprqCancelAndFailures()
    {
        QFETCH(QString, kind);
        COST_ENV(env, kind);
        kvtest::MessageBoxes boxes;
        const QString no = QStringLiteral("KC-1");
        QVERIFY(addDocument(env->db, no) && addCost(env->db, no));
        QVERIFY(addLine(env->db, no, {{QStringLiteral("item"), 1}, {QStringLiteral("supplier_id"), QStringLiteral("F1")}, {QStringLiteral("gsitem"), QStringLiteral("G1")}}));
        auto *ed = openDocument(no);
        QVERIFY(ed);
        // The id is kept for both dialogs. The line is not changed in between, so it still names
        // the same stored row after the document has been opened again.
        const QVariant id = lineId(env->db, no, 1);
        {
            // The dialog lives in a block of its own, so it is destroyed before the editor it was
            // given is closed.
            TfrmKprq dialog(ed, id);
            dialog.show();
            QTest::keyClicks(dialog.invoiceDateEdit, QStringLiteral("2007-05-06"));
            QTest::keyClicks(dialog.numberEdit, QStringLiteral("999"));
            QTest::mouseClick(dialog.cancelButton, Qt::LeftButton);
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
        // The cancelled values must not have reached the editor either. If they were pending
        // there, a later save would store them after all.
        QVERIFY(!ed->lineGrid()->dataset()->hasPendingChanges());
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from details where invoice_id=:n and (kprq is not null or taxinvoice='999')"), {{QStringLiteral("n"), no}}), 0);
        QVERIFY(ed->close());
        // Counted again after the closing, since a value could also be written while the window
        // goes away.
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from details where invoice_id=:n and (kprq is not null or taxinvoice='999')"), {{QStringLiteral("n"), no}}), 0);
        ed = openDocument(no);
        QVERIFY(ed);
        TfrmKprq dialog(ed, id);
        dialog.show();
        QTest::keyClicks(dialog.invoiceDateEdit, QStringLiteral("2007-13-40"));
        // confirm is called directly because its result is of interest: false means that the
        // dialog has written nothing and stays open for a correction.
        QVERIFY(!dialog.confirm());
        QVERIFY(boxes.shown.last().contains(QStringLiteral("不是日期")));
        dialog.invoiceDateEdit->clear();
        QTest::keyClicks(dialog.invoiceDateEdit, QStringLiteral("2007-05-06"));
        // The line is deleted by SQL while the dialog still holds its id, as another user's work
        // would do it. The date is a valid one by now, so the missing line is the one reason left
        // for a refusal.
        QVERIFY(exec(env->db, QStringLiteral("delete from details where id=:id"), {{QStringLiteral("id"), id}}));
        QVERIFY(!dialog.confirm());
        QVERIFY2(boxes.shown.last().contains(QStringLiteral("已被其他用户删除")), qPrintable(boxes.shown.last()));
    }

    // TfrmKprq1 on purchase contract PC-1 of an invoice (lines 1 and 2; line 3 is PC-2): both
    // dates with the number, the number alone, each clear, and a person outside the scope.
    void kprq1_data()
    {
        // The three lists are read after the action. All three lines start with both dates set, so
        // a missing digit means that a date was emptied.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("action"); // "both", "number", "clear", "clearTold", "noRight"
        QTest::addColumn<QString>("kprqLines");
        QTest::addColumn<QString>("toldLines");
        QTest::addColumn<QString>("numberLines");
        kindRow(QStringLiteral("both"), [](QTestData &r) { r << QStringLiteral("both") << QStringLiteral("123") << QStringLiteral("123") << QStringLiteral("12"); });
        kindRow(QStringLiteral("number alone"), [](QTestData &r) { r << QStringLiteral("number") << QStringLiteral("3") << QStringLiteral("123") << QString(); });
        kindRow(QStringLiteral("clear"), [](QTestData &r) { r << QStringLiteral("clear") << QStringLiteral("3") << QStringLiteral("123") << QString(); });
        kindRow(QStringLiteral("clear told"), [](QTestData &r) { r << QStringLiteral("clearTold") << QStringLiteral("123") << QStringLiteral("3") << QString(); });
        kindRow(QStringLiteral("no right"), [](QTestData &r) { r << QStringLiteral("noRight") << QStringLiteral("123") << QStringLiteral("123") << QString(); });
    }
    void kprq1()
    {
        QFETCH(QString, kind);
        QFETCH(QString, action);
        QFETCH(QString, kprqLines);
        QFETCH(QString, toldLines);
        QFETCH(QString, numberLines);
        COST_ENV(env, kind);
        kvtest::MessageBoxes boxes;
        static int seq = 0;
        const QString no = QStringLiteral("K1-%1").arg(++seq);
        // The department is changed from the default so that the scope 本部门 in the noRight case
        // does not cover this document. The other cases use 全部, where the department does not
        // matter.
        QVERIFY(addDocument(env->db, no, {{QStringLiteral("depart"), QStringLiteral("业务二部")}}));
        const QDate old(2007, 1, 1);
        for (int i = 1; i <= 3; ++i)
            QVERIFY(addLine(env->db, no, {{QStringLiteral("item"), i}, {QStringLiteral("ps_id"), i < 3 ? QStringLiteral("PC-1") : QStringLiteral("PC-2")},
                                          {QStringLiteral("kprq"), old}, {QStringLiteral("tzkprq"), old}}));
        // Changing is allowed in principle in every case. What refuses the noRight case is the
        // scope alone.
        const ItemRights rights = rightsOf(true, action == QLatin1String("noRight") ? QStringLiteral("本部门") : QStringLiteral("全部"));
        // The dialog works without an editor: it gets no parent, just the database, the document
        // number and the rights. The contract is given in small letters, and the field has to show
        // it as PC-1, the way it is stored.
        TfrmKprq1 dialog(nullptr, env->db, no, QStringLiteral("pc-1"), rights);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.contractEdit->text(), QStringLiteral("PC-1"));
        kvtest::shoot(&dialog, QStringLiteral("shipping-kprq1-") + action);
        QCOMPARE(dialog.invoiceDateEdit->text(), QStringLiteral("2007-01-01"));
        // The refusal has to hold on three levels: a reason to show, disabled buttons, and confirm
        // returning false even when it is called from code.
        if (action == QLatin1String("noRight")) {
            QCOMPARE(dialog.refusal(), QStringLiteral("您没有修改本单证数据的权限。"));
            QVERIFY(!dialog.okButton->isEnabled() && !dialog.clearInvoiceDateButton->isEnabled());
            QVERIFY(!dialog.confirm());
        } else if (action == QLatin1String("both") || action == QLatin1String("number")) {
            dialog.invoiceDateEdit->clear();
            dialog.toldDateEdit->clear();
            if (action == QLatin1String("both")) {
                QTest::keyClicks(dialog.invoiceDateEdit, QStringLiteral("2007-05-06"));
                QTest::keyClicks(dialog.toldDateEdit, QStringLiteral("2007-05-01"));
            } else {
                // No dates: nothing is written, also not the number.
                QVERIFY(exec(env->db, QStringLiteral("update details set kprq=null where ps_id='PC-1'")));
            }
            QTest::keyClicks(dialog.numberEdit, QStringLiteral("N'1"));
            QTest::mouseClick(dialog.okButton, Qt::LeftButton);
            // Also the case with a number and no dates ends as accepted, although nothing is
            // written; the empty list of numbers below shows that.
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        } else {
            // The clear buttons act at once: OK is not pressed in these cases, and the lines are
            // already expected to be changed in the table.
            QTest::mouseClick(action == QLatin1String("clear") ? dialog.clearInvoiceDateButton : dialog.clearToldDateButton, Qt::LeftButton);
            QVERIFY((action == QLatin1String("clear") ? dialog.invoiceDateEdit : dialog.toldDateEdit)->text().isEmpty());
        }
        QCOMPARE(linesWhere(env->db, no, QStringLiteral("kprq is not null")), kprqLines);
        QCOMPARE(linesWhere(env->db, no, QStringLiteral("tzkprq is not null")), toldLines);
        QCOMPARE(linesWhere(env->db, no, QStringLiteral("taxinvoice=:t"), {{QStringLiteral("t"), QStringLiteral("N'1")}}), numberLines);
        if (action == QLatin1String("both"))
            QCOMPARE(one(env->db, QStringLiteral("select kprq from details where invoice_id=:n and item=2"), {{QStringLiteral("n"), no}}).toDate(),
                     QDate(2007, 5, 6));
    }

    // ---- inspection and claims --------------------------------------------------------------------------

    // Rows added on both pages through their menus, a TIFF attached (kept as JPEG, typed
    // "jpg"), written with the document's save under their categories; a read-only document
    // adds nothing.
    void attachments_data() { kvtest::addDbKinds(); }
    void attachments()
    {
        QFETCH(QString, kind);
        COST_ENV(env, kind);
        kvtest::MessageBoxes boxes;
        const QString no = QStringLiteral("AT-1");
        QVERIFY(addDocument(env->db, no) && addCost(env->db, no));
        QTemporaryDir dir;
        // The picture lies in a temporary directory that is removed together with its object at
        // the end of the test. Writing it needs Qt's TIFF image plugin.
        const QString tiff = dir.filePath(QStringLiteral("report.tif"));
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QVERIFY(picture.save(tiff, "TIFF"));
        auto *ed = openDocument(no);
        QVERIFY(ed);
        QVERIFY(QTest::qWaitForWindowExposed(ed));
        // Pages 5 and 6 follow the same steps. Their index less 5 selects the attachment page and
        // its rows.
        for (int which : {0, 1}) {
            ed->pages()->setCurrentIndex(5 + which);
            quotations::FollowUpPage *page = ed->attachmentPage(which);
            QAction *add = page->menu()->actions().value(0);
            QCOMPARE(add->text(), QStringLiteral("增加一行"));
            add->trigger();
            Dataset *rows = ed->attachmentRows(which);
            QCOMPARE(rows->recordCount(), 1);
            // The category is filled in by the page when the row is added. Both pages store into
            // priceatch, and this value is what keeps their rows apart.
            QCOMPARE(rows->str(QStringLiteral("category")), which == 0 ? QStringLiteral("单证") : QStringLiteral("索赔"));
            rows->setValue(QStringLiteral("checkresult"), which == 0 ? QStringLiteral("合格") : QStringLiteral("短装"));
            if (which == 1)
                rows->setValue(QStringLiteral("claim"), 120.5);
            QVERIFY(rows->post());
        }
        // The subject button of the inspection grid (F4 on its cell): the partner picker lists
        // suppliers and the pick lands in this page's row. The picker is stood in for.
        QString listed;
        forms::registerPicker(QStringLiteral("TfrmCustlist"), [&listed](QWidget *, forms::PickTargetPtr target, const QVariantMap &) {
            if (auto partner = std::dynamic_pointer_cast<dict::PartnerPickTarget>(target))
                listed = partner->kind() == dict::PartnerKind::Suppliers ? QStringLiteral("suppliers") : QStringLiteral("other");
            forms::deliverPick(target, {{QStringLiteral("cust_id"), QStringLiteral("F1")}, {QStringLiteral("customer"), QStringLiteral("第一工厂")}});
        });
        ed->pages()->setCurrentIndex(5);
        forms::LineGrid *inspectionGrid = ed->attachmentPage(0)->grid();
        Dataset *inspections = ed->attachmentRows(0);
        inspectionGrid->view()->setFocus();
        // The picker belongs to the column, so the subject cell has to be the current one before
        // F4 is pressed. The grid got the focus just before.
        inspectionGrid->view()->setCurrentIndex(inspectionGrid->model()->index(0, inspectionGrid->columnIndex(QStringLiteral("subject"))));
        QTest::keyClick(inspectionGrid->view(), Qt::Key_F4);
        // The registration outlives this function, while the lambda refers to the local variable
        // listed. Replacing it with an empty picker prevents a call after the variable is gone.
        forms::registerPicker(QStringLiteral("TfrmCustlist"), {});
        QCOMPARE(listed, QStringLiteral("suppliers"));
        // The picker delivers both an id and a name; the name is what the subject has to take.
        QCOMPARE(inspections->str(QStringLiteral("subject")), QStringLiteral("第一工厂"));
        QVERIFY(ed->attachmentPage(0)->attach(tiff));
        kvtest::shoot(ed, QStringLiteral("shipping-claims"));
        QVERIFY2(ed->SaveData(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        // The counts go by category and result together, so a row stored under the wrong page's
        // category would not be found.
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from priceatch where pricelist_id=:n and category='单证' and checkresult='合格'"),
                       {{QStringLiteral("n"), no}}), 1);
        QCOMPARE(one(env->db, QStringLiteral("select claim from priceatch where pricelist_id=:n and category='索赔'"), {{QStringLiteral("n"), no}}).toDouble(),
                 120.5);
        QCOMPARE(one(env->db, QStringLiteral("select filetype from priceatch where pricelist_id=:n and category='单证'"), {{QStringLiteral("n"), no}}).toString(),
                 QStringLiteral("jpg"));
        const QByteArray bytes =
            one(env->db, QStringLiteral("select context from priceatch where pricelist_id=:n and category='单证'"), {{QStringLiteral("n"), no}}).toByteArray();
        // JPEG data begin with the bytes FF D8. Together with the type this shows that the picture
        // was really converted and not just given another ending.
        QVERIFY(bytes.startsWith(QByteArray("\xFF\xD8")));
        // Read-only: the menu's add and delete are disabled and refuse.
        ed->setRights(rightsOf(false));
        ed->activate();
        QVERIFY(!ed->attachmentPage(0)->menu()->actions().value(0)->isEnabled());
        // The disabled menu alone would not stop a call from code, so the method itself has to
        // refuse, and the row count has to stay at 1.
        QVERIFY(!ed->attachmentPage(0)->addNote());
        QCOMPARE(ed->attachmentRows(0)->recordCount(), 1);
    }

    // The shipping, inspection, claims and cost pages are built when they first show: a save
    // before then writes the header and leaves what those pages hold as stored; a click on a
    // tab shows its page with the record's values, and what is typed there is saved.
    void pagesBuiltWhenShown_data() { kvtest::addDbKinds(); }
    void pagesBuiltWhenShown()
    {
        QFETCH(QString, kind);
        COST_ENV(env, kind);
        kvtest::MessageBoxes boxes;
        const QString no = QStringLiteral("PG-1");
        const QVariantMap n{{QStringLiteral("n"), no}};
        QVERIFY(addDocument(env->db, no, {{QStringLiteral("vessel"), QStringLiteral("MSC ANNA")}, {QStringLiteral("loadport"), QStringLiteral("NINGBO")}}));
        QVERIFY(addCost(env->db, no));
        // Two cost fields get values before the opening, so a save that took the fields of an
        // unbuilt page for empty would be noticed.
        QVERIFY(exec(env->db, QStringLiteral("update cost set rmbfreight=1200, customfee=350 where bianhao=:n"), n));
        QVERIFY(kvtest::insert(env->db, QStringLiteral("priceatch"), {{QStringLiteral("pricelist_id"), no}, {QStringLiteral("category"), QStringLiteral("单证")},
                                                                       {QStringLiteral("checkresult"), QStringLiteral("合格")}}));
        auto *ed = openDocument(no);
        QVERIFY(ed);
        QVERIFY(QTest::qWaitForWindowExposed(ed));
        QVERIFY(!ed->form()->control(QStringLiteral("vessel")));
        // The cost form is searched for among the children and not asked for with costForm(),
        // because that call provides the form even when its page has not been shown, as
        // purchaseRecords relies on.
        QVERIFY(!ed->findChild<forms::Form *>(QStringLiteral("costHeaderForm")));
        QVERIFY(!ed->findChild<quotations::FollowUpPage *>());

        // A save from the main page.
        auto *docId = ed->form()->controlAs<QLineEdit>(QStringLiteral("doc_id"));
        docId->setText(QStringLiteral("SEA-9"));
        // Setting a text from code does not emit editingFinished, so the signal is sent by hand;
        // without it the form would not learn of the new value.
        emit docId->editingFinished();
        QVERIFY2(ed->SaveData(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(one(env->db, QStringLiteral("select doc_id from document where invoice_id=:n"), n).toString(), QStringLiteral("SEA-9"));
        // The control for vessel does not exist yet. Its value has to survive because the save
        // leaves fields without a built page as they are in the record.
        QCOMPARE(one(env->db, QStringLiteral("select vessel from document where invoice_id=:n"), n).toString(), QStringLiteral("MSC ANNA"));
        QCOMPARE(one(env->db, QStringLiteral("select loadport from document where invoice_id=:n"), n).toString(), QStringLiteral("NINGBO"));
        QCOMPARE(one(env->db, QStringLiteral("select rmbfreight from cost where bianhao=:n"), n).toDouble(), 1200.0);
        QCOMPARE(one(env->db, QStringLiteral("select customfee from cost where bianhao=:n"), n).toDouble(), 350.0);
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from priceatch where pricelist_id=:n and category='单证' and checkresult='合格'"), n), 1);
        // The save must not have built the page as a side effect; otherwise the clicks below would
        // no longer test the first showing.
        QVERIFY(!ed->form()->control(QStringLiteral("vessel")));

        QTabBar *tabs = ed->pages()->tabBar();
        // Clicks on a tab and reports whether that page is now in front, so each step can check
        // the change of page in one expression.
        const auto click = [ed, tabs](int page) {
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
            return ed->pages()->currentIndex() == page;
        };
        QVERIFY(click(2));
        auto *vessel = ed->form()->controlAs<QLineEdit>(QStringLiteral("vessel"));
        QVERIFY(vessel && vessel->isVisible());
        QCOMPARE(vessel->text(), QStringLiteral("MSC ANNA"));
        vessel->setText(QStringLiteral("EVER GIVEN"));
        emit vessel->editingFinished();

        QVERIFY(click(5));
        auto *inspections = ed->findChild<quotations::FollowUpPage *>(QStringLiteral("TabSheet6"));
        QVERIFY(inspections && inspections->isVisible());
        QCOMPARE(inspections->grid()->model()->rowCount(), 1);
        // Showing the inspection page must not build the claims page as well: each one waits for
        // its own first showing.
        QVERIFY(!ed->findChild<quotations::FollowUpPage *>(QStringLiteral("TabSheet7")));

        QVERIFY(click(7));
        // The form is looked for first and costForm() called just when it exists. So it must have
        // been the click that built it, or the pointer stays null and the next check fails.
        auto *freight = ed->findChild<forms::Form *>(QStringLiteral("costHeaderForm")) ? ed->costForm()->controlAs<QLineEdit>(QStringLiteral("rmbfreight")) : nullptr;
        QVERIFY(freight && freight->isVisible());
        QCOMPARE(freight->text().remove(QLatin1Char(',')).toDouble(), 1200.0);
        auto *rates = ed->findChild<forms::LineGrid *>(QStringLiteral("DBGridEh5"));
        QVERIFY(rates && rates->isVisible());
        QCOMPARE(rates->view()->model()->rowCount(), 1);
        freight->setText(QStringLiteral("1500"));
        emit freight->editingFinished();

        QVERIFY2(ed->SaveData(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(one(env->db, QStringLiteral("select vessel from document where invoice_id=:n"), n).toString(), QStringLiteral("EVER GIVEN"));
        // The two values come from pages that were built after the first save, so their controls
        // have to be connected to the same pending record as the rest.
        QCOMPARE(one(env->db, QStringLiteral("select rmbfreight from cost where bianhao=:n"), n).toDouble(), 1500.0);
    }

    // The stored inspection and claims rows are read when their page first shows or code asks
    // for them, not when the window opens; a save before that writes the rest of the document
    // and leaves them as stored.
    void attachmentsReadWhenShown_data() { kvtest::addDbKinds(); }
    void attachmentsReadWhenShown()
    {
        QFETCH(QString, kind);
        COST_ENV(env, kind);
        kvtest::MessageBoxes boxes;
        const QString no = QStringLiteral("AT-2");
        QVERIFY(addDocument(env->db, no) && addCost(env->db, no));
        // One row is stored in each category, so the two datasets can be told apart by their
        // contents: 合格 for inspection and 短装 for claims.
        for (const auto &[category, result] : {std::pair{"单证", "合格"}, std::pair{"索赔", "短装"}})
            QVERIFY(kvtest::insert(env->db, QStringLiteral("priceatch"), {{QStringLiteral("pricelist_id"), no},
                                                                           {QStringLiteral("category"), QString::fromUtf8(category)},
                                                                           {QStringLiteral("checkresult"), QString::fromUtf8(result)}}));
        auto *ed = openDocument(no);
        QVERIFY(ed);
        QVERIFY(QTest::qWaitForWindowExposed(ed));
        // The datasets are fetched by their object names to watch whether they are open.
        // attachmentRows would read the rows when called and thus change what is being checked.
        auto *inspections = ed->findChild<Dataset *>(QStringLiteral("inspections"));
        auto *claims = ed->findChild<Dataset *>(QStringLiteral("claims"));
        QVERIFY(inspections && claims);
        QVERIFY(!inspections->isOpen());
        QVERIFY(!claims->isOpen());

        ed->pages()->setCurrentIndex(5);
        QVERIFY(inspections->isOpen());
        QCOMPARE(inspections->recordCount(), 1);
        QCOMPARE(inspections->str(QStringLiteral("checkresult")), QStringLiteral("合格"));
        QCOMPARE(ed->attachmentPage(0)->grid()->model()->rowCount(), 1);
        // Opening the inspection page reads its own rows and leaves the claims closed, although
        // both come from the same table.
        QVERIFY(!claims->isOpen());

        // A save before the claims page showed: the header written, the claim as stored.
        ed->pages()->setCurrentIndex(2);
        // The header is changed through the data module's dataset, without a control. It gives the
        // save something to write while the claims are still unread.
        Dataset *header = DataModule::find(QStringLiteral("TdtmdlDocument.adodtstDocument"));
        header->setValue(QStringLiteral("vessel"), QStringLiteral("EVER GIVEN"));
        QVERIFY2(ed->SaveData(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(one(env->db, QStringLiteral("select vessel from document where invoice_id=:n"), {{QStringLiteral("n"), no}}).toString(),
                 QStringLiteral("EVER GIVEN"));
        // The save has to leave the unread dataset closed as well. The claim is then counted in
        // the table to make sure that it was not taken as deleted.
        QVERIFY(!claims->isOpen());
        QCOMPARE(count(env->db, QStringLiteral("select count(*) from priceatch where pricelist_id=:n and category='索赔' and checkresult='短装'"),
                       {{QStringLiteral("n"), no}}), 1);

        // Asked for by code (a command on the page's rows): read then, once.
        QCOMPARE(ed->attachmentRows(1)->recordCount(), 1);
        QCOMPARE(claims->str(QStringLiteral("checkresult")), QStringLiteral("短装"));
        // The 80 is left unsaved to serve as a marker: if showing the page read the rows again,
        // the stored row without this amount would replace it.
        claims->setValue(QStringLiteral("claim"), 80.0);
        ed->pages()->setCurrentIndex(6);
        QCOMPARE(claims->value(QStringLiteral("claim")).toDouble(), 80.0); // showing the page read nothing again
        QCOMPARE(ed->attachmentPage(1)->grid()->model()->rowCount(), 1);
        // The claim was changed before its page had ever been shown, and the save has to include
        // it all the same.
        QVERIFY2(ed->SaveData(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(one(env->db, QStringLiteral("select claim from priceatch where pricelist_id=:n and category='索赔'"), {{QStringLiteral("n"), no}}).toDouble(),
                 80.0);
    }
};

// Provides a main function with a QApplication, which the windows need, and runs the slots. The
// moc file is included below because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_MAIN(TestShippingCost)
#include "test_shippingcost.moc"
