// The factory order: its state and command checks, the assortment rules (carton numbers, the
// factor) as tables; and on both databases the editor's save in one transaction, the line
// production side kept by line id (requirements made once, pictures at creation only, line
// texts only when changed, read-only makes nothing, a new line saved first), the cascades of
// deleting and changing lines, plans and requirements, deleting the order, approval and the
// output gates, and the migration of size rows and rights.
#include "app/install.h"
#include "contracts/contractcommon.h"
#include "contracts/order/assort.h"
#include "contracts/order/orderdetails.h"
#include "contracts/order/orderedit.h"
#include "contracts/order/orderlogic.h"
#include "contracts/order/orderprint.h"
#include "contracts/order/sizeset.h"
#include "data/database.h"
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/session.h"
#include "data/levels.h"
#include "data/rights.h"
#include "forms/form.h"
#include "lists/recordcommands.h"
#include "platform/picture/pictureview.h"
#include "platform/report/reportdata.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportpages.h"
#include "platform/report/reportrender.h"
#include "printing/reportoutput.h"
#include "lists/printentry.h"
#include "support/messageboxes.h"
#include "support/pdfimages.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace kv;
using namespace kv::contracts;
using forms::GuardContext;
using forms::RecordFacts;
using C = OrderCommand;

namespace {

// These three shorthands pass the values in p as named parameters beside the SQL text. That lets
// an order number with a quote in it, such as DEL'1 in deleteOrder, be used in a query without any
// escaping.
QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::firstValue(db, sql, p); }
int count(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::countOf(db, sql, p); }
bool exec(const Db &db, const QString &sql, const QVariantMap &p = {}) { return shelltest::exec(db, sql, p); }

QByteArray jpeg(const QColor &colour)
{
    // The picture has one colour all over, so its middle pixel stands for the whole of it.
    // printPictures relies on that when it reads the colours back out of the PDF. JPEG loses a
    // little, so the colour read back has to be matched to the nearest known one and not compared
    // exactly.
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// 张三 may change every order. Factory F1; commodity G1 (factory price 12.5) whose catalogue
// row has a first and a third picture; commodity G9.
bool fill(const Db &db)
{
    using kvtest::insert;
    // The && chain stops at the first insert that fails and returns false. Later tests build on
    // details here: G1 has no second picture, so requirementsMadeOnce expects pane 2 to be empty;
    // G1's price 12.5 becomes the unit price in save; and G9 has no photo row at all.
    return shelltest::seedPersons(db) && shelltest::addPermits(db, QStringLiteral("002"), {{"我的订单", 33, 12, true, "全部"}})
        && insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("F1")}, {QStringLiteral("customer"), QStringLiteral("宁波制衣厂")},
                                                   {QStringLiteral("fenlei"), QStringLiteral("供应商")}, {QStringLiteral("email"), QStringLiteral("f1@example.com")}})
        && insert(db, QStringLiteral("commodity"), {{QStringLiteral("bianhao"), QStringLiteral("G1")}, {QStringLiteral("description_c"), QStringLiteral("男式衬衫")},
                                                    {QStringLiteral("description"), QStringLiteral("MEN'S SHIRT")}, {QStringLiteral("rmbprice"), 12.5}})
        && insert(db, QStringLiteral("commodity"), {{QStringLiteral("bianhao"), QStringLiteral("G9")}, {QStringLiteral("description_c"), QStringLiteral("女式衬衫")},
                                                    {QStringLiteral("rmbprice"), 20.0}})
        && insert(db, QStringLiteral("photo"), {{QStringLiteral("bianhao"), QStringLiteral("G1")}, {QStringLiteral("photo"), jpeg(Qt::red)},
                                                {QStringLiteral("图片三"), jpeg(Qt::blue)}});
}

// Order `no` of 张三 for F1 with three lines: 1 and 2 of item G1 (100 at 2, 30 at 3), 3 of G2
// (5 at 10). Lines 1 and 2 each have a requirements row, a plan "ASSORTMENT A", a size row and
// an order assortment; a shipping document of the same number has an assortment ("发票")
// whose id is line 1's id.
struct Fixture {
    // The ids are those the database gave the rows in cdetails, read back after the insert. The
    // side tables refer to a line by this id and not by its item number, so the checks need it
    // even after the line itself has been deleted.
    QVariant line1, line2, line3;
};
// Returns nullopt as soon as an insert fails, so callers check the result before they use the ids.
// The header is stored with amount 0.0 although the lines add up to 200 + 90 + 50 = 340; a right
// amount after a save therefore has to come from the editor's own sum.
std::optional<Fixture> addOrder(const Db &db, const QString &no, const QString &salesman = QStringLiteral("张三"))
{
    using kvtest::insert;
    if (!insert(db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), no}, {QStringLiteral("cntr_type"), QStringLiteral("我的订单")},
                                                 {QStringLiteral("cust_id"), QStringLiteral("F1")}, {QStringLiteral("salesman"), salesman},
                                                 {QStringLiteral("depart"), QStringLiteral("业务一部")}, {QStringLiteral("zt"), QStringLiteral("未审批")},
                                                 {QStringLiteral("curency"), QStringLiteral("RMB")}, {QStringLiteral("prcsize"), 2}, {QStringLiteral("amount"), 0.0}}))
        return std::nullopt;
    // The item is a double because the tests look lines up with goToItem, which takes a double as
    // well.
    struct L {
        double item;
        const char *gsitem;
        double quantity, price;
    };
    Fixture f;
    // Runs in step with lines[]: the id of the line built from lines[i] is stored through ids[i],
    // so line1 belongs to item 1 and so on. A line added to one array needs its partner in the
    // other, and the loop bound of 3 has to follow.
    QVariant *ids[] = {&f.line1, &f.line2, &f.line3};
    const L lines[] = {{1, "G1", 100, 2}, {2, "G1", 30, 3}, {3, "G2", 5, 10}};
    for (int i = 0; i < 3; ++i) {
        const L &l = lines[i];
        // The texts OLD and OLD MARK are markers. requirementsMadeOnce checks that opening the
        // requirements leaves both alone, and that typing making instructions later replaces
        // pkdetails but not shipmark.
        if (!insert(db, QStringLiteral("cdetails"), {{QStringLiteral("cntr_id"), no}, {QStringLiteral("item"), l.item}, {QStringLiteral("gsitem"), QString::fromUtf8(l.gsitem)},
                                                     {QStringLiteral("quantity"), l.quantity}, {QStringLiteral("unitprice"), l.price},
                                                     {QStringLiteral("amount"), l.quantity * l.price}, {QStringLiteral("pkdetails"), QStringLiteral("OLD")},
                                                     {QStringLiteral("shipmark"), QStringLiteral("OLD MARK")}}))
            return std::nullopt;
        *ids[i] = one(db, QStringLiteral("select id from cdetails where cntr_id=:c and item=:i"), {{QStringLiteral("c"), no}, {QStringLiteral("i"), l.item}});
    }
    for (const QVariant &id : {f.line1, f.line2}) {
        const QVariantMap p{{QStringLiteral("cntr_id"), no}, {QStringLiteral("gsitem"), QStringLiteral("G1")}};
        // The three maps share the order number and the item and differ in how they name the line:
        // astplan and size1 hold its id in line_id, while orderdetails holds it in its own id
        // column. The assortment below uses id as well, with the order number in invoice_id.
        QVariantMap plan = p, size = p, require = p;
        plan.insert(QStringLiteral("line_id"), id);
        plan.insert(QStringLiteral("astname"), QStringLiteral("ASSORTMENT A"));
        plan.insert(QStringLiteral("item"), 1);
        size.insert(QStringLiteral("line_id"), id);
        size.insert(QStringLiteral("S1"), QStringLiteral("S"));
        require.insert(QStringLiteral("id"), id);
        require.insert(QStringLiteral("category"), QStringLiteral("订单"));
        require.insert(QStringLiteral("require"), QStringLiteral("R"));
        if (!insert(db, QStringLiteral("astplan"), plan) || !insert(db, QStringLiteral("size1"), size) || !insert(db, QStringLiteral("orderdetails"), require)
            || !insert(db, QStringLiteral("assort"), {{QStringLiteral("id"), id}, {QStringLiteral("invoice_id"), no}, {QStringLiteral("gsitem"), QStringLiteral("G1")},
                                                      {QStringLiteral("category"), QStringLiteral("订单")}, {QStringLiteral("astname"), QStringLiteral("ASSORTMENT A")},
                                                      {QStringLiteral("item"), 1}, {QStringLiteral("colorno"), QStringLiteral("RED")}, {QStringLiteral("S1"), 2},
                                                      {QStringLiteral("xishu"), 1}}))
            return std::nullopt;
    }
    if (!insert(db, QStringLiteral("assort"), {{QStringLiteral("id"), f.line1}, {QStringLiteral("invoice_id"), no}, {QStringLiteral("gsitem"), QStringLiteral("G1")},
                                               {QStringLiteral("category"), QStringLiteral("发票")}, {QStringLiteral("colorno"), QStringLiteral("BLUE")}}))
        return std::nullopt;
    return f;
}

// The side rows of one line in the four tables, and their item numbers.
int sideRows(const Db &db, const QVariant &id)
{
    const QVariantMap p{{QStringLiteral("id"), id}};
    return count(db, QStringLiteral("select count(*) from orderdetails where id=:id"), p)
         + count(db, QStringLiteral("select count(*) from astplan where line_id=:id"), p)
         + count(db, QStringLiteral("select count(*) from size1 where line_id=:id"), p)
         + count(db, QStringLiteral("select count(*) from assort where id=:id and category='订单'"), p);
}
// The result is in a fixed order: requirements, plan, sizes, order assortment. One value is read
// per table, so it describes a line with a single row in each of them; for a line with two plans
// it would show just one.
QStringList sideItems(const Db &db, const QVariant &id)
{
    const QVariantMap p{{QStringLiteral("id"), id}};
    // The four values are compared as one list, so a side table that did not follow a change of
    // item shows up as the single entry that differs from the others.
    return {one(db, QStringLiteral("select gsitem from orderdetails where id=:id"), p).toString(),
            one(db, QStringLiteral("select gsitem from astplan where line_id=:id"), p).toString(),
            one(db, QStringLiteral("select gsitem from size1 where line_id=:id"), p).toString(),
            one(db, QStringLiteral("select gsitem from assort where id=:id and category='订单'"), p).toString()};
}
int invoiceRows(const Db &db, const QString &no)
{
    // Counts by order number and not by line id, so the answer stays meaningful after the line
    // with the same id, or the whole order, is gone.
    return count(db, QStringLiteral("select count(*) from assort where invoice_id=:c and category='发票'"), {{QStringLiteral("c"), no}});
}

// Goes through the same kind of request that a list would hand over: a module code and a key. The
// result can be null, which is why the tests check it before the first use.
TfrmOurorderEdit *openOrder(const QString &no)
{
    // The module code 10 set here is the one that save() then expects to find in
    // session().ModuleCode once the editor is open.
    lists::RecordRequest r;
    r.moduleCode = 10;
    r.key = no;
    return TfrmOurorderEdit::open(r);
}

// Makes the line with this item number the current record and tells whether it was found. The
// editor's commands, such as addLine, deleteLine and openRequirements, work on the current line,
// so a test calls this first. The number is the line's place in the order, not its database id.
bool goToItem(Dataset *lines, double item) { return lines->locate(QStringLiteral("item"), item); }

// Runs `inside` on the modal dialog the next command opens (once it is the active modal
// window and not the one closing before it), then closes it. The flag tells whether it ran.
int dialogGeneration = 0; // a test function's waits end with it

// Must be called before the command that opens the dialog, because that command does not return
// until the dialog is closed. The wait runs on zero timers, which fire inside the dialog's own
// event loop. The callback may capture a test's locals by reference as long as the command is run
// while they are still alive.
std::shared_ptr<bool> onNextDialog(std::function<void(QDialog *)> inside)
{
    // The flag is shared between the caller and the timers, because the callback runs after this
    // function has returned. Callers read it once the command is back; without that check a dialog
    // that did not open would let the checks inside it pass unseen.
    auto ran = std::make_shared<bool>(false);
    // Copied by value, so this wait remembers the test function it was started in. cleanup()
    // raises the global number, and a wait left over from before then ends itself.
    const int generation = dialogGeneration;
    // Needed for nested calls. In assortOrderMode the second wait starts while the requirements
    // dialog is already the active modal window; without this comparison the callback meant for
    // the assortments would be run on the requirements dialog.
    QWidget *previous = QApplication::activeModalWidget();
    // The function is kept behind a shared pointer so that it can schedule itself again. It
    // captures that same pointer, which is a cycle, so every way out sets it to nullptr to let it
    // go. Doing so destroys the captured values, and nothing captured may be used after it.
    auto attempt = std::make_shared<std::function<void(int)>>();
    *attempt = [inside, previous, ran, attempt, generation](int tries) {
        // Comes before the look at the active window, so that a stale wait cannot run its callback
        // on, or close, a dialog that belongs to the next test.
        if (generation != dialogGeneration) {
            *attempt = nullptr;
            return;
        }
        // The cast gives null both when no modal window is active and when the active one is not a
        // QDialog, so the check below handles the two in the same way.
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog == previous || !dialog->isVisible()) {
            // Each retry goes back to the event loop first, which gives the dialog time to appear.
            // The count goes down by one per look and ends the wait at 0, so a command that opens
            // nothing does not leave a timer running for good.
            if (tries > 0)
                QTimer::singleShot(0, [attempt, tries] { (*attempt)(tries - 1); });
            else
                *attempt = nullptr; // no dialog came: the flag stays false
            return;
        }
        *ran = true;
        // A failed QVERIFY or QCOMPARE in the callback returns from the callback only. The dialog
        // is therefore still accepted below, and the flag, set before this call, says that the
        // callback was run and not that its checks passed.
        inside(dialog);
        // Closing the dialog lets the command that opened it return. Without this the test would
        // hang in the dialog's event loop.
        dialog->accept();
        *attempt = nullptr;
    };
    // The first look is put off until the event loop runs, which is after the caller has issued
    // its command. Starting with 20 tries gives at most 21 looks: the first one and 20 repeats.
    QTimer::singleShot(0, [attempt] { if (*attempt) (*attempt)(20); });
    return ran;
}

// Both steps belong together: the update changes the table, and the requery brings the new value
// into the shared dataset, which is loaded already and would go on showing the old one. An editor
// that is open takes the change up with activate(), as approval() shows.
void setSwitch(const Db &db, bool on)
{
    QVERIFY(exec(db, QStringLiteral("update yuqi set sp=:v"), {{QStringLiteral("v"), on}}));
    QVERIFY(dtmdlDocument->adodtstYuqi->requery());
}

using kvtest::closeQuietly;

} // namespace

// The first statement of the editor tests. It has to come before addOrder, because the orders rely
// on the persons, the factory and the commodities that fill() puts in.
#define ORDER_ENV(var) KV_WINDOW_ENV(var, fill)

// Tests come in pairs: name_data() builds the rows and name() is run once for each of them. The
// rule tests call plain functions and need no database. Those whose data function is addDbKinds()
// run once for each kind of database and start from ORDER_ENV, except migration(), which makes its
// own.
class TestOrder : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installKinds(); }
    // Called by Qt Test before each row of each test. The session is global, so without this reset
    // the approval right granted in approval() or generalManagerRule() would still be there in the
    // tests that follow.
    void init()
    {
        session().PersonRights.fill(false);
        session().CurrentUserLevel = 2;
    }
    // Also runs after a failed check, which leaves the test function early. The editor may still
    // be open then, and closing it here keeps it from being met by the next row.
    void cleanup()
    {
        // Raised before the editor is closed, so that any wait still pending finds a number that
        // is no longer its own if closing lets events run.
        ++dialogGeneration;
        closeQuietly(TfrmOurorderEdit::instance());
    }

    // ---- rules as tables ------------------------------------------------------------------------

    void cartonNumbers_data()
    {
        // Both ends of a range count: " 3 - 5 " gives 5 - 3 + 1 = 3 cartons, and "5-5" gives 1.
        // Refused texts are written as -1, which no accepted text can give, so one integer column
        // serves both cases.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cartons"); // -1: refused
        QTest::newRow("range") << "1-20" << 20;
        QTest::newRow("one carton") << "7" << 1;
        QTest::newRow("blanks") << " 3 - 5 " << 3;
        QTest::newRow("same carton twice") << "5-5" << 1;
        QTest::newRow("reversed") << "20-1" << -1;
        QTest::newRow("letter") << "A-5" << -1;
        QTest::newRow("three parts") << "1-2-3" << -1;
        QTest::newRow("open end") << "4-" << -1;
    }
    void cartonNumbers()
    {
        QFETCH(QString, text);
        QFETCH(int, cartons);
        // A refusal shows in two ways that must agree: the count is missing, which value_or turns
        // into -1, and the error text is filled. The second check runs for accepted texts too,
        // where the error must not contain the text.
        const CartonCount c = cartonCount(text);
        QCOMPARE(c.count.value_or(-1), cartons);
        // A refusal names the text.
        QCOMPARE(c.error.contains(text.trimmed()), cartons < 0);
    }

    void factor_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("own");
        QTest::addColumn<int>("remembered"); // 0: none
        QTest::addColumn<int>("expected");   // 0: the factor stays
        // The columns are passed through the table as plain integers and turned back into
        // AssortColumn in factor().
        const int cartons = int(AssortColumn::Cartons), colour = int(AssortColumn::Colour), size = int(AssortColumn::Size),
                  other = int(AssortColumn::Other);
        QTest::newRow("cartons: own count") << cartons << 6 << 12 << 6;
        // The remembered count steps in when the row has none of its own; with 0 own cartons and
        // 12 remembered the factor is 12. In the row before, the own count 6 wins over the same
        // 12.
        QTest::newRow("colour: remembered") << colour << 0 << 12 << 12;
        QTest::newRow("size 1: own count") << size << 4 << 0 << 4;
        // S11 and S12 are sizes like the others.
        QTest::newRow("size 11: remembered") << size << 0 << 3 << 3;
        QTest::newRow("size 12: own count") << size << 8 << 3 << 8;
        // Counts of 6 and 12 are both at hand here, and still the factor stays: leaving a column
        // that is neither cartons, colour nor size changes nothing.
        QTest::newRow("batch number: nothing") << other << 6 << 12 << 0;
        QTest::newRow("colour, nothing counted") << colour << 0 << 0 << 0;
    }
    void factor()
    {
        QFETCH(int, column);
        QFETCH(int, own);
        QFETCH(int, remembered);
        QFETCH(int, expected);
        // A 0 in the table has to become an empty optional, since "nothing remembered" and "0
        // remembered" are different arguments. On the way back an empty result is read as 0, which
        // the table uses for "the factor stays".
        const auto f = assortFactor(AssortColumn(column), own, remembered ? std::optional<int>(remembered) : std::nullopt);
        QCOMPARE(f.value_or(0), expected);
    }

    // The remembered count belongs to one shipping document of one open editor.
    void rememberedCount()
    {
        QObject editor, otherEditor;
        rememberCartons(&editor, QStringLiteral("INV-1"), 12);
        // The document number is matched without regard to case or a trailing blank: "inv-1 "
        // finds the 12 stored under "INV-1". The owner and the number together form the key, so a
        // change of either one finds nothing.
        QCOMPARE(rememberedCartons(&editor, QStringLiteral("inv-1 ")).value_or(0), 12);
        QVERIFY(!rememberedCartons(&editor, QStringLiteral("INV-2")));
        QVERIFY(!rememberedCartons(&otherEditor, QStringLiteral("INV-1")));
        // Without an owner there is nothing to tie the memory to, so a null owner has to give an
        // empty answer and not the count of some other editor.
        QVERIFY(!rememberedCartons(nullptr, QStringLiteral("INV-1")));
    }

    // An order is read-only when the modify right is missing, when the scope does not cover its
    // salesman, or when it is approved while the switch is on. Approving needs the switch, the
    // person's flag and an order not yet approved; withdrawing is offered for an approved order
    // with the switch on.
    void state_data()
    {
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<QString>("zt");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("salesman"); // the order's; its department is 业务一部
        QTest::addColumn<bool>("flag");        // the person may approve
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("approve");
        QTest::addColumn<bool>("withdraw");
        const QString A = QStringLiteral("已审批"), N = QStringLiteral("未审批");
        QTest::newRow("new, all") << true << N << true << "全部" << "张三" << true << false << true << false;
        QTest::newRow("new, no flag") << true << N << true << "全部" << "张三" << false << false << false << false;
        QTest::newRow("approved, switch on") << true << A << true << "全部" << "张三" << true << true << false << true;
        // With the switch off an approved order stays open to changes.
        QTest::newRow("approved, switch off") << false << A << true << "全部" << "张三" << true << false << false << false;
        QTest::newRow("no right") << false << N << false << "全部" << "张三" << false << true << false << false;
        QTest::newRow("own, other's") << false << N << true << "本人" << "李四" << false << true << false << false;
        QTest::newRow("own, mine") << false << N << true << "本人" << "张三" << false << false << false << false;
        // The order's department and the person's are both 业务一部 in this test, so the department
        // scope covers 李四's order too, while the personal scope two rows above does not.
        QTest::newRow("department") << false << N << true << "本部门" << "李四" << false << false << false << false;
        // A scope text that is none of the known ones has to refuse. The order is 张三's own, so any
        // known scope would have let him change it.
        QTest::newRow("unknown scope") << false << N << true << "部分" << "张三" << false << true << false << false;
    }
    void state()
    {
        QFETCH(bool, switchOn);
        QFETCH(QString, zt);
        QFETCH(bool, modify);
        QFETCH(QString, scope);
        QFETCH(QString, salesman);
        QFETCH(bool, flag);
        QFETCH(bool, readOnly);
        QFETCH(bool, approve);
        QFETCH(bool, withdraw);
        // The context describes the person at the screen and the facts passed on the next line
        // describe the order. The person is 张三 in each row; the salesman column alone decides
        // whether the order is his.
        const GuardContext ctx{kvtest::itemRights(QStringLiteral("我的订单"), modify, scope), QStringLiteral("业务一部"), QStringLiteral("张三"), switchOn};
        const forms::ApprovalState s = orderState(ctx, {zt, QStringLiteral("业务一部"), salesman}, flag);
        QCOMPARE(s.readOnly, readOnly);
        QCOMPARE(s.approveEnabled, approve);
        QCOMPARE(s.withdrawEnabled, withdraw);
        // Whether the approval controls are shown depends on the switch and nothing else: they are
        // expected also in the row where the person may not approve, and they are hidden for an
        // approved order once the switch is off.
        QCOMPARE(s.visible, switchOn);
        QCOMPARE(orderCaption(readOnly), readOnly ? QStringLiteral("订单(只读)") : QStringLiteral("订单"));
    }

    // An empty expected text means that approval may go on. The two department rows differ only in
    // the salesman, and the third row repeats the person's own order with the wider view scope, so
    // together they pin the general manager's rule to exactly that combination.
    void approveChecks_data()
    {
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QString>("zt");
        QTest::addColumn<int>("viewScope");
        QTest::addColumn<QString>("salesman");
        QTest::addColumn<QString>("expected");
        const QString A = QStringLiteral("已审批"), N = QStringLiteral("未审批");
        QTest::newRow("switch off") << false << true << N << int(ScopeAll) << "李四" << "请先开启审批功能";
        QTest::newRow("department, own order") << true << true << N << int(ScopeDepart) << "张三" << "请总经理审批.";
        QTest::newRow("department, other's order") << true << true << N << int(ScopeDepart) << "李四" << "";
        QTest::newRow("all, own order") << true << true << N << int(ScopeAll) << "张三" << "";
        QTest::newRow("no flag") << true << false << N << int(ScopeAll) << "李四" << "您没有审批订单的权限。";
        QTest::newRow("approved") << true << true << A << int(ScopeAll) << "李四" << "该订单已审批过。";
    }
    void approveChecks()
    {
        QFETCH(bool, switchOn);
        QFETCH(bool, flag);
        QFETCH(QString, zt);
        QFETCH(int, viewScope);
        QFETCH(QString, salesman);
        QFETCH(QString, expected);
        // The person is 张三 throughout and the view scope is passed by itself, since this rule asks
        // how much the person may see and not how much he may change.
        const auto r = orderApproveRefusal(switchOn, flag, {zt, QStringLiteral("业务一部"), salesman}, viewScope, QStringLiteral("张三"));
        QCOMPARE(r.value_or(QString()), expected);
    }

    // The fourth argument is the person who approved and the fifth the one who now wants to
    // withdraw. With 李四 and 张三 there the refusal names 李四; with 张三 in both places it goes through.
    void withdrawChecks()
    {
        const RecordFacts approved{QStringLiteral("已审批"), QStringLiteral("业务一部"), QStringLiteral("张三")};
        QCOMPARE(orderWithdrawRefusal(false, true, approved, QStringLiteral("张三"), QStringLiteral("张三")).value_or(QString()),
                 QStringLiteral("请先开启审批功能"));
        QCOMPARE(orderWithdrawRefusal(true, true, approved, QStringLiteral("李四"), QStringLiteral("张三")).value_or(QString()),
                 QStringLiteral("请原审批人李四进行撤消操作。"));
        QVERIFY(!orderWithdrawRefusal(true, true, approved, QStringLiteral("张三"), QStringLiteral("张三")));
    }

    // An empty expected text means that the command goes through. The rows pair a missing right
    // with the message that belongs to the command, and the approval gate is tried with the switch
    // on and, for printing, also off.
    void commandChecks_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<QString>("zt");
        QTest::addColumn<bool>("modify"); // also the export right
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("salesman");
        QTest::addColumn<QString>("expected");
        const QString A = QStringLiteral("已审批"), N = QStringLiteral("未审批");
        const QString gate = QStringLiteral("该订单未审批过，请先审批。");
        auto row = [](const char *name, C c, bool sw, const QString &zt, bool modify, const char *scope, const char *salesman, const char *expected) {
            QTest::newRow(name) << int(c) << sw << zt << modify << QString::fromUtf8(scope) << QString::fromUtf8(salesman) << QString::fromUtf8(expected);
        };
        row("add line, no right", C::AddLine, false, N, false, "全部", "张三", "您没有修改数据的权限。");
        row("add line, other's", C::AddLine, false, N, true, "本人", "李四", "您没有修改本单证数据的权限。");
        // The scope is 本部门 and the order belongs to the person's department, so 李四's line may be
        // deleted by 张三. The same order under 本人 is refused in the row above.
        row("delete line, department", C::DeleteLine, false, N, true, "本部门", "李四", "");
        row("delete order, other's", C::DeleteOrder, false, N, true, "本人", "李四", "您没有修改本单数据的权限。");
        row("delete order, approved, on", C::DeleteOrder, true, A, true, "全部", "张三", "该订单已审批过，不能删除");
        row("print, no right", C::Print, false, A, false, "全部", "张三", "您没有打印的权限。");
        row("print, not approved, on", C::Print, true, N, true, "全部", "张三", qPrintable(gate));
        row("print, not approved, off", C::Print, false, N, true, "全部", "张三", "");
        // Printing does not ask whose order it is: the scope is 本人 and the salesman is 李四, and
        // still the approved order may be printed.
        row("print, approved, on", C::Print, true, A, true, "本人", "李四", "");
        row("mail, no right", C::Email, true, A, false, "全部", "张三", "您没有发送邮件的权限.");
        row("mail, not approved, on", C::Email, true, N, true, "全部", "张三", qPrintable(gate));
        row("word, no right", C::Word, false, N, false, "全部", "张三", "您没有导出资料的权限.");
        row("word, not approved, on", C::Word, true, N, true, "全部", "张三", qPrintable(gate));
        row("template, no right", C::TemplateDesign, false, N, false, "全部", "张三", "您没有修改模版的权限。");
        // Designing the template is not held back by the approval gate, since this order is not
        // approved and the switch is on. The right to change is what it needs, as the row above
        // shows.
        row("template, not approved", C::TemplateDesign, true, N, true, "全部", "张三", "");
        // The requirements open for anyone: without the right, on an approved order and on another
        // person's. Whether they can be changed is settled in the dialog, which
        // readOnlyMakesNothing sees opened read-only.
        row("requirements, no right", C::Requirements, true, A, false, "全部", "李四", "");
    }
    void commandChecks()
    {
        QFETCH(int, command);
        QFETCH(bool, switchOn);
        QFETCH(QString, zt);
        QFETCH(bool, modify);
        QFETCH(QString, scope);
        QFETCH(QString, salesman);
        QFETCH(QString, expected);
        const GuardContext ctx{kvtest::itemRights(QStringLiteral("我的订单"), modify, scope), QStringLiteral("业务一部"), QStringLiteral("张三"), switchOn};
        const auto r = orderCommandRefusal(C(command), ctx, {zt, QStringLiteral("业务一部"), salesman});
        QCOMPARE(r.value_or(QString()), expected);
    }

    void planQuantities()
    {
        // The line's quantity as a whole number, halves to even.
        QCOMPARE(planQuantity(2.5), 2);
        // The two halves are needed together. Rounding halves up would turn 2.5 into 3, and
        // cutting off would turn 3.5 into 3; only rounding to the even neighbour gives 2 and 4.
        QCOMPARE(planQuantity(3.5), 4);
        QCOMPARE(planQuantity(100), 100);
        QCOMPARE(planQuantity(7.4), 7);
    }

    // ---- the editor on both databases ------------------------------------------------------------

    void save_data() { kvtest::addDbKinds(); }
    // Follows one new line through the editor: added, filled from the catalogue, posted, then
    // saved with the header's new total. The checks on the database before and after save() show
    // at which step the rows are written.
    void save()
    {
        ORDER_ENV(env);
        const Db &db = env->db;
        QVERIFY(addOrder(db, QStringLiteral("SAVE-1")));
        // Collects the texts of the message boxes in shown instead of leaving them on the screen,
        // where a modal one would stop the test. It is created before the editor so that boxes
        // shown while opening are caught too.
        kvtest::MessageBoxes boxes;
        TfrmOurorderEdit *ed = openOrder(QStringLiteral("SAVE-1"));
        QVERIFY(ed);
        QVERIFY(!ed->isReadOnly());
        QCOMPARE(ed->windowTitle(), QStringLiteral("订单"));
        QCOMPARE(session().ModuleCode, 10);
        kvtest::shoot(ed, QStringLiteral("order"));
        Dataset *lines = ed->lineGrid()->dataset();
        QCOMPARE(lines->recordCount(), 3);
        // Added after line 1: the next free number, 4.
        QVERIFY(goToItem(lines, 1));
        ed->addLine();
        QCOMPARE(lines->num(QStringLiteral("item")), 4.0);
        QCOMPARE(lines->str(QStringLiteral("cntr_id")), QStringLiteral("SAVE-1"));
        // A typed item in another case fills from the catalogue; the unit price is its factory price.
        lines->setValue(QStringLiteral("gsitem"), QStringLiteral("g1"));
        QCOMPARE(lines->str(QStringLiteral("description_c")), QStringLiteral("男式衬衫"));
        QCOMPARE(lines->num(QStringLiteral("unitprice")), 12.5);
        lines->setValue(QStringLiteral("quantity"), 4);
        QVERIFY(lines->post());
        // Posting ends the edit in memory. The table still has its 3 lines here and gets the
        // fourth from save() below.
        QCOMPARE(count(db, QStringLiteral("select count(*) from cdetails where cntr_id='SAVE-1'")), 3);
        QVERIFY2(ed->save(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(count(db, QStringLiteral("select count(*) from cdetails where cntr_id='SAVE-1'")), 4);
        // 100 × 2 + 30 × 3 + 5 × 10 + 4 × 12.5 = 200 + 90 + 50 + 50 = 390.
        QCOMPARE(one(db, QStringLiteral("select amount from contract where cntr_id='SAVE-1'")).toDouble(), 390.0);
        // The price that came from the catalogue has to be stored in the line itself, and not
        // merely shown, because the total of 390 includes 4 × 12.5.
        QCOMPARE(one(db, QStringLiteral("select unitprice from cdetails where cntr_id='SAVE-1' and item=4")).toDouble(), 12.5);
    }

    // A failed write names its part, rolls everything back and keeps the window and its edits.
    void failedSave_data() { kvtest::addDbKinds(); }
    void failedSave()
    {
        ORDER_ENV(env);
        const Db &db = env->db;
        const auto f = addOrder(db, QStringLiteral("FAIL-1"));
        QVERIFY(f);
        kvtest::MessageBoxes boxes;
        TfrmOurorderEdit *ed = openOrder(QStringLiteral("FAIL-1"));
        QVERIFY(ed);
        Dataset *contract = ed->form()->dataset();
        // The header is changed first and is itself valid. It is the part that must be rolled back
        // when the requirements fail later in the same save, which the check of remark in the
        // database shows.
        contract->setValue(QStringLiteral("remark"), QStringLiteral("加急"));
        Dataset *lines = ed->lineGrid()->dataset();
        QVERIFY(goToItem(lines, 1));
        // The callback is registered here and runs inside openRequirements() below, while that
        // call is waiting for its dialog.
        const auto shown1 = onNextDialog([](QDialog *d) {
            auto *details = qobject_cast<TfrmOrderDetails *>(d);
            QVERIFY(details);
            // A brand wider than its column fails the requirements' part.
            Dataset *req = details->form()->dataset();
            req->setValue(QStringLiteral("brand"), QString(80, QLatin1Char('x')));
        });
        ed->openRequirements();
        QVERIFY(*shown1);
        QVERIFY(!ed->save());
        // The message has to name the requirements, because that is where the user must look for
        // the value that could not be stored.
        QVERIFY2(boxes.shown.join(QLatin1Char('|')).contains(QStringLiteral("制作要求")), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        // The remark is still empty in the table, while the dataset checked below still holds 加急.
        // So the user can correct the one bad value and save again without typing the rest once
        // more.
        QVERIFY(one(db, QStringLiteral("select remark from contract where cntr_id='FAIL-1'")).toString().isEmpty());
        QVERIFY(ed->isVisible());
        QCOMPARE(contract->str(QStringLiteral("remark")), QStringLiteral("加急"));
    }

    void requirementsMadeOnce_data() { kvtest::addDbKinds(); }
    void requirementsMadeOnce()
    {
        ORDER_ENV(env);
        const Db &db = env->db;
        const auto f = addOrder(db, QStringLiteral("REQ-1"));
        QVERIFY(f);
        // Line 3 of G1 (2.5 pieces) has no requirements yet.
        QVERIFY(exec(db, QStringLiteral("update cdetails set gsitem='G1', quantity=2.5, description_c='男式衬衫' where id=:id"), {{QStringLiteral("id"), f->line3}}));
        kvtest::MessageBoxes boxes;
        TfrmOurorderEdit *ed = openOrder(QStringLiteral("REQ-1"));
        QVERIFY(ed);
        Dataset *lines = ed->lineGrid()->dataset();
        QVERIFY(goToItem(lines, 3));
        const auto shown2 = onNextDialog([](QDialog *d) {
            auto *details = qobject_cast<TfrmOrderDetails *>(d);
            QVERIFY(details);
            QCOMPARE(details->windowTitle(), QStringLiteral("订单要求"));
            kvtest::shoot(details, QStringLiteral("orderdetails"));
            // The catalogue's first and third pictures, in empty slots.
            QVERIFY(!details->picturePane(1)->isEmpty());
            QVERIFY(details->picturePane(2)->isEmpty());
            QVERIFY(!details->picturePane(3)->isEmpty());
            // Deleted before anything has been saved. The row must later be stored without it, and
            // the second opening must not take the empty slot as a reason to fetch the catalogue
            // picture again.
            details->deletePicture(3);
            Dataset *plans = details->planGrid()->dataset();
            // The line had no plan, so this one was made by opening the dialog. Its name and its
            // number 1 are defaults, and its quantity comes from the line through the rounding
            // that planQuantities checks.
            QCOMPARE(plans->recordCount(), 1);
            QCOMPARE(plans->str(QStringLiteral("astname")), QStringLiteral("ASSORTMENT A"));
            QCOMPARE(plans->value(QStringLiteral("quantity")).toInt(), 2); // 2.5 to even
            QCOMPARE(plans->value(QStringLiteral("item")).toInt(), 1);
        });
        // The grid menu's "制作要求" (Ctrl+R) opens them.
        ed->commandAction(int(C::Requirements))->trigger();
        QVERIFY(*shown2);
        // Made in memory, written by the order's save only.
        QCOMPARE(count(db, QStringLiteral("select count(*) from orderdetails where id=:id"), {{QStringLiteral("id"), f->line3}}), 0);
        // The line's texts stay: nothing was typed into them.
        QCOMPARE(lines->str(QStringLiteral("pkdetails")), QStringLiteral("OLD"));
        QVERIFY2(ed->save(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        const QVariantMap line3{{QStringLiteral("id"), f->line3}};
        QCOMPARE(count(db, QStringLiteral("select count(*) from orderdetails where id=:id and category='订单' and cntr_id='REQ-1'"), line3), 1);
        QCOMPARE(one(db, QStringLiteral("select description from orderdetails where id=:id"), line3).toString(), QStringLiteral("男式衬衫"));
        QCOMPARE(count(db, QStringLiteral("select count(*) from astplan where line_id=:id and quantity=2"), line3), 1);
        // The two checks together show that what was stored is the state of the dialog: the first
        // picture was copied from the catalogue into the requirements row, and the third, deleted
        // there, is missing.
        QVERIFY(!one(db, QStringLiteral("select photo from orderdetails where id=:id"), line3).toByteArray().isEmpty());
        QVERIFY(one(db, QStringLiteral("select 图片三 from orderdetails where id=:id"), line3).toByteArray().isEmpty());
        QCOMPARE(one(db, QStringLiteral("select pkdetails from cdetails where id=:id"), line3).toString(), QStringLiteral("OLD"));
        // Closed so that the next opening reads the rows from the database and does not go on with
        // what this window held in memory.
        closeQuietly(ed);

        // Opened again: nothing made twice, the deleted picture does not come back; the making
        // instructions typed now go into the line.
        ed = openOrder(QStringLiteral("REQ-1"));
        QVERIFY(ed);
        // The dataset belongs to the editor, so the pointer from the closed one must not be used
        // any longer and is fetched again.
        lines = ed->lineGrid()->dataset();
        QVERIFY(goToItem(lines, 3));
        const auto shown3 = onNextDialog([](QDialog *d) {
            auto *details = qobject_cast<TfrmOrderDetails *>(d);
            QVERIFY(details);
            QVERIFY(details->picturePane(3)->isEmpty());
            QCOMPARE(details->planGrid()->dataset()->recordCount(), 1);
            // Typing here is what lets the text reach the line: after the dialog closes, pkdetails
            // has the new text. The shipping mark was not touched in the dialog, so shipmark keeps
            // OLD MARK.
            details->form()->dataset()->setValue(QStringLiteral("require"), QStringLiteral("双针缝制"));
        });
        ed->runCommand(int(C::Requirements));
        QVERIFY(*shown3);
        QCOMPARE(lines->str(QStringLiteral("pkdetails")), QStringLiteral("双针缝制"));
        QCOMPARE(lines->str(QStringLiteral("shipmark")), QStringLiteral("OLD MARK"));
        QVERIFY(ed->save());
        QCOMPARE(count(db, QStringLiteral("select count(*) from orderdetails where id=:id"), line3), 1);
        QCOMPARE(count(db, QStringLiteral("select count(*) from astplan where line_id=:id"), line3), 1);
        // Until the save the new text was in the line's dataset only; this shows that the line is
        // written along with the requirements.
        QCOMPARE(one(db, QStringLiteral("select pkdetails from cdetails where id=:id"), line3).toString(), QStringLiteral("双针缝制"));
    }

    void readOnlyMakesNothing_data() { kvtest::addDbKinds(); }
    void readOnlyMakesNothing()
    {
        ORDER_ENV(env);
        const Db &db = env->db;
        // The order belongs to 李四 while the session's person is 张三. Together with the personal
        // scope set below this makes it an order he may see but not change.
        const auto f = addOrder(db, QStringLiteral("RO-1"), QStringLiteral("李四"));
        QVERIFY(f);
        QVERIFY(exec(db, QStringLiteral("update permit set scope1='本人' where person_id='002' and item=:i"), {{QStringLiteral("i"), QStringLiteral("我的订单")}}));
        TfrmOurorderEdit *ed = openOrder(QStringLiteral("RO-1"));
        // The right is put back before the editor is checked, so that a failed check does not
        // leave it narrowed. The editor stays read-only all the same, because it keeps the rights
        // it read when it was opened.
        QVERIFY(exec(db, QStringLiteral("update permit set scope1='全部' where person_id='002' and item=:i"), {{QStringLiteral("i"), QStringLiteral("我的订单")}}));
        QVERIFY(ed);
        QVERIFY(ed->isReadOnly());
        QCOMPARE(ed->windowTitle(), QStringLiteral("订单(只读)"));
        // These three commands would change the order, so they are disabled and not merely refused
        // when used.
        for (C c : {C::AddLine, C::DeleteLine, C::DeleteOrder})
            QVERIFY(!ed->commandAction(int(c))->isEnabled());
        Dataset *lines = ed->lineGrid()->dataset();
        QVERIFY(goToItem(lines, 3));
        // "制作要求" stays enabled; it opens the requirements read-only and makes nothing.
        QVERIFY(ed->commandAction(int(C::Requirements))->isEnabled());
        const auto shown4 = onNextDialog([](QDialog *d) {
            auto *details = qobject_cast<TfrmOrderDetails *>(d);
            QVERIFY(details);
            QCOMPARE(details->windowTitle(), QStringLiteral("订单要求(只读)"));
            QCOMPARE(details->planGrid()->dataset()->recordCount(), 0);
            QVERIFY(details->form()->dataset()->isEmpty());
        });
        ed->commandAction(int(C::Requirements))->trigger();
        QVERIFY(*shown4);
        // It is not enough that the tables stay as they were. A row made in memory would mark the
        // editor as changed, and the user would have something to save in an order he may not
        // change.
        QVERIFY(!ed->sideRows()->hasChanges());
        QVERIFY(!ed->isDirty());
        closeQuietly(ed);
        QCOMPARE(sideRows(db, f->line3), 0);
    }

    void newLineSavedFirst_data() { kvtest::addDbKinds(); }
    // A new line has no id before it is stored, and the side rows refer to it by id. Opening the
    // requirements therefore has to save the line first, or there would be nothing to attach them
    // to.
    void newLineSavedFirst()
    {
        ORDER_ENV(env);
        const Db &db = env->db;
        QVERIFY(addOrder(db, QStringLiteral("NEW-1")));
        kvtest::MessageBoxes boxes;
        TfrmOurorderEdit *ed = openOrder(QStringLiteral("NEW-1"));
        QVERIFY(ed);
        Dataset *lines = ed->lineGrid()->dataset();
        QVERIFY(goToItem(lines, 3));
        ed->addLine();
        lines->setValue(QStringLiteral("gsitem"), QStringLiteral("G9"));
        lines->setValue(QStringLiteral("quantity"), 7);
        QVERIFY(lines->post());
        // Nothing is done in the dialog, as opening it is enough to have the requirements made;
        // the wait is still needed to close it.
        const auto shown5 = onNextDialog([](QDialog *) {});
        ed->openRequirements();
        QVERIFY(*shown5);
        // The line was saved first, and its requirements belong to its id.
        const QVariant id = one(db, QStringLiteral("select id from cdetails where cntr_id='NEW-1' and item=4"));
        QVERIFY(id.isValid());
        // The dataset has to take over the id the database gave the new line, since the side rows
        // made next copy it from there.
        QCOMPARE(lines->value(QStringLiteral("id")).toLongLong(), id.toLongLong());
        // This second save writes the requirements and the plan. The one before it, made while
        // opening the dialog, stored the line.
        QVERIFY(ed->save());
        QCOMPARE(count(db, QStringLiteral("select count(*) from orderdetails where id=:id and gsitem='G9'"), {{QStringLiteral("id"), id}}), 1);
        QCOMPARE(count(db, QStringLiteral("select count(*) from astplan where line_id=:id and quantity=7"), {{QStringLiteral("id"), id}}), 1);
    }

    // Two lines of one item: what one line does touches its own rows only, and the shipping
    // document's assortment of the same number stays.
    void cascades_data() { kvtest::addDbKinds(); }
    void cascades()
    {
        ORDER_ENV(env);
        const Db &db = env->db;
        const auto f = addOrder(db, QStringLiteral("CAS-1"));
        QVERIFY(f);
        kvtest::MessageBoxes boxes;
        TfrmOurorderEdit *ed = openOrder(QStringLiteral("CAS-1"));
        QVERIFY(ed);
        Dataset *lines = ed->lineGrid()->dataset();

        // Line 2's item changes: its four side rows follow it, line 1's stay G1.
        QVERIFY(goToItem(lines, 2));
        lines->setValue(QStringLiteral("gsitem"), QStringLiteral("G9"));
        QVERIFY(lines->post());
        QVERIFY2(ed->save(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        // The expected list is the same item four times, one for each side table in the order
        // sideItems returns them.
        QCOMPARE(sideItems(db, f->line2), QStringList(4, QStringLiteral("G9")));
        QCOMPARE(sideItems(db, f->line1), QStringList(4, QStringLiteral("G1")));

        // Line 1 deleted: its rows go with the save, line 2's and the invoice's stay.
        QVERIFY(goToItem(lines, 1));
        // Takes the line out in memory. The check that follows still finds its 4 side rows in the
        // database, and they fall to 0 only with the save.
        ed->deleteLine();
        QCOMPARE(sideRows(db, f->line1), 4);
        QVERIFY(ed->save());
        QCOMPARE(sideRows(db, f->line1), 0);
        QCOMPARE(sideRows(db, f->line2), 4);
        // The invoice row has the id of the line just deleted, so it is the row that a delete by
        // id without the category would have taken along.
        QCOMPARE(invoiceRows(db, QStringLiteral("CAS-1")), 1);

        // Line 2's plan renamed, then "删除" of its requirements: its rows only.
        QVERIFY(goToItem(lines, 2));
        const auto shown6 = onNextDialog([](QDialog *d) {
            auto *details = qobject_cast<TfrmOrderDetails *>(d);
            QVERIFY(details);
            Dataset *plans = details->planGrid()->dataset();
            // Assortments refer to their plan by its name. When the plan is renamed they have to
            // be renamed with it, or they would be left without a plan; the count for MIX B after
            // the save checks that.
            plans->setValue(QStringLiteral("astname"), QStringLiteral("MIX B"));
            QVERIFY(plans->post());
        });
        ed->openRequirements();
        QVERIFY(*shown6);
        QVERIFY(ed->save());
        QCOMPARE(count(db, QStringLiteral("select count(*) from assort where id=:id and category='订单' and astname='MIX B'"), {{QStringLiteral("id"), f->line2}}), 1);
        const auto shown7 = onNextDialog([](QDialog *d) { qobject_cast<TfrmOrderDetails *>(d)->deleteRequirements(); });
        ed->openRequirements();
        QVERIFY(*shown7);
        QVERIFY(ed->save());
        QCOMPARE(sideRows(db, f->line2), 0);
        QCOMPARE(invoiceRows(db, QStringLiteral("CAS-1")), 1);
    }

    // Deleting a plan takes its own assortments, not those of the line's other plan.
    void deletePlan_data() { kvtest::addDbKinds(); }
    void deletePlan()
    {
        ORDER_ENV(env);
        const Db &db = env->db;
        const auto f = addOrder(db, QStringLiteral("PLAN-1"));
        QVERIFY(f);
        QVERIFY(kvtest::insert(db, QStringLiteral("astplan"), {{QStringLiteral("line_id"), f->line1}, {QStringLiteral("cntr_id"), QStringLiteral("PLAN-1")},
                                                               {QStringLiteral("gsitem"), QStringLiteral("G1")}, {QStringLiteral("astname"), QStringLiteral("B")},
                                                               {QStringLiteral("item"), 2}}));
        QVERIFY(kvtest::insert(db, QStringLiteral("assort"), {{QStringLiteral("id"), f->line1}, {QStringLiteral("invoice_id"), QStringLiteral("PLAN-1")},
                                                              {QStringLiteral("category"), QStringLiteral("订单")}, {QStringLiteral("astname"), QStringLiteral("B")}}));
        kvtest::MessageBoxes boxes;
        TfrmOurorderEdit *ed = openOrder(QStringLiteral("PLAN-1"));
        QVERIFY(ed);
        QVERIFY(goToItem(ed->lineGrid()->dataset(), 1));
        const auto shown8 = onNextDialog([](QDialog *d) {
            auto *details = qobject_cast<TfrmOrderDetails *>(d);
            Dataset *plans = details->planGrid()->dataset();
            QCOMPARE(plans->recordCount(), 2);
            // A new plan takes the next free number.
            details->addPlan();
            // Numbers 1 and 2 are in use, so the new plan gets 3. It is now the current record,
            // which is why the deletion below hits it and not one of the stored plans.
            QCOMPARE(plans->value(QStringLiteral("item")).toInt(), 3);
            details->deletePlan(); // the new, unnamed plan
            // deletePlan() works on the current plan, so B has to be made current first; after the
            // previous deletion it is not given which plan that is.
            QVERIFY(plans->locate(QStringLiteral("astname"), QStringLiteral("B")));
            details->deletePlan();
        });
        ed->openRequirements();
        QVERIFY(*shown8);
        QVERIFY(ed->save());
        const QVariantMap p{{QStringLiteral("id"), f->line1}};
        QCOMPARE(count(db, QStringLiteral("select count(*) from assort where id=:id and category='订单' and astname='B'"), p), 0);
        // The assortment of the plan that was kept is still there. Deleting the unnamed plan and
        // then B must not have swept it away, and the one row left in astplan is its plan.
        QCOMPARE(count(db, QStringLiteral("select count(*) from assort where id=:id and category='订单' and astname='ASSORTMENT A'"), p), 1);
        QCOMPARE(count(db, QStringLiteral("select count(*) from astplan where line_id=:id"), p), 1);
    }

    void deleteOrder_data() { kvtest::addDbKinds(); }
    void deleteOrder()
    {
        ORDER_ENV(env);
        const Db &db = env->db;
        // The number contains a quote on purpose of the check: a statement that pasted it into its
        // text would break there, so deleting this order goes through only if the number is passed
        // as a value.
        const auto f = addOrder(db, QStringLiteral("DEL'1"));
        QVERIFY(f);
        kvtest::MessageBoxes boxes;
        TfrmOurorderEdit *ed = openOrder(QStringLiteral("DEL'1"));
        QVERIFY(ed);
        // Becomes null by itself when the editor is destroyed. The check below can then tell a
        // destroyed window from a hidden one without touching freed memory through ed.
        QPointer<TfrmOurorderEdit> alive(ed);
        ed->commandAction(int(C::DeleteOrder))->trigger();
        QCOMPARE(boxes.shown.value(0), QStringLiteral("删除当前订单？"));
        // Objects given up with deleteLater() are destroyed only when their deferred-delete event
        // is handled. Sending those events here settles the window's fate before it is looked at.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive || !alive->isVisible());
        const QVariantMap p{{QStringLiteral("c"), QStringLiteral("DEL'1")}};
        QCOMPARE(count(db, QStringLiteral("select count(*) from contract where cntr_id=:c"), p), 0);
        QCOMPARE(count(db, QStringLiteral("select count(*) from cdetails where cntr_id=:c"), p), 0);
        QCOMPARE(sideRows(db, f->line1) + sideRows(db, f->line2), 0);
        // The shipping document has the same number but is a document of its own, so its
        // assortment outlives the order.
        QCOMPARE(invoiceRows(db, QStringLiteral("DEL'1")), 1);
    }

    void approval_data() { kvtest::addDbKinds(); }
    // Walks one order through the approval cycle: print refused, approved, withdrawal refused to a
    // person who is not the approver, and open again once the switch is turned off. Button states,
    // caption and stored fields are checked along the way.
    void approval()
    {
        ORDER_ENV(env);
        const Db &db = env->db;
        QVERIFY(addOrder(db, QStringLiteral("APP-1")));
        // The switch and the right are set before the editor is opened, so that it works out its
        // first state with both of them in place.
        setSwitch(db, true);
        kvtest::grant(Right::sp);
        kvtest::MessageBoxes boxes;
        TfrmOurorderEdit *ed = openOrder(QStringLiteral("APP-1"));
        QVERIFY(ed);
        QAction *approve = ed->commandAction(int(C::Approve));
        QVERIFY(approve->isVisible() && approve->isEnabled());
        QVERIFY(!ed->commandAction(int(C::Withdraw))->isEnabled());
        QVERIFY(ed->stateLabel()->isVisibleTo(ed));
        // Printing an order not approved is refused; nothing closes.
        ed->commandAction(int(C::Print))->trigger();
        QCOMPARE(boxes.shown.value(0), QStringLiteral("该订单未审批过，请先审批。"));
        QVERIFY(ed->isVisible());
        approve->trigger();
        QCOMPARE(one(db, QStringLiteral("select zt from contract where cntr_id='APP-1'")).toString(), QStringLiteral("已审批"));
        // The approver's name is stored with the state. The withdrawal check further down compares
        // the person with this field.
        QCOMPARE(one(db, QStringLiteral("select spr from contract where cntr_id='APP-1'")).toString(), QStringLiteral("张三"));
        QVERIFY(ed->isReadOnly());
        QCOMPARE(ed->windowTitle(), QStringLiteral("订单(只读)"));
        QCOMPARE(ed->stateLabel()->text(), QStringLiteral("已审批"));
        QVERIFY(!ed->commandAction(int(C::AddLine))->isEnabled());
        QVERIFY(ed->commandAction(int(C::Withdraw))->isEnabled());
        // Another person than the approver may not withdraw.
        QVERIFY(exec(db, QStringLiteral("update contract set spr='李四' where cntr_id='APP-1'")));
        // The approver was changed in the database behind the editor's back, so it is closed and
        // opened again to read the new name.
        closeQuietly(ed);
        ed = openOrder(QStringLiteral("APP-1"));
        QVERIFY(ed);
        // The list grows with each box. Without clearing it the first entry would still be the
        // refusal to print from above.
        boxes.shown.clear();
        ed->commandAction(int(C::Withdraw))->trigger();
        QCOMPARE(boxes.shown.value(0), QStringLiteral("请原审批人李四进行撤消操作。"));
        // With the switch off the approved order is open to changes again.
        setSwitch(db, false);
        // The editor does not notice a change of the switch by itself; activate() makes it work
        // out its state anew, as happens when the user returns to the window.
        ed->activate();
        QVERIFY(!ed->isReadOnly());
        QVERIFY(!ed->commandAction(int(C::Approve))->isVisible());
        QVERIFY(!ed->stateLabel()->isVisibleTo(ed));
        boxes.shown.clear();
        // The button is hidden by now, so the method is called directly. It has to check the
        // switch for itself and not rely on the button being out of reach.
        QVERIFY(!ed->approveOrder());
        QCOMPARE(boxes.shown.value(0), QStringLiteral("请先开启审批功能"));
    }

    // The general manager's rule: a person who sees only his department may not approve his
    // own order.
    void generalManagerRule_data() { kvtest::addDbKinds(); }
    void generalManagerRule()
    {
        ORDER_ENV(env);
        const Db &db = env->db;
        QVERIFY(addOrder(db, QStringLiteral("GM-1")));
        setSwitch(db, true);
        kvtest::grant(Right::sp);
        // The column scope limits what the person may see, while scope1, used in
        // readOnlyMakesNothing, limits what he may change. This rule looks at the first, so the
        // order stays open to changes and it is the approval alone that is refused.
        QVERIFY(exec(db, QStringLiteral("update permit set scope='本部门' where person_id='002' and item=:i"), {{QStringLiteral("i"), QStringLiteral("我的订单")}}));
        kvtest::MessageBoxes boxes;
        TfrmOurorderEdit *ed = openOrder(QStringLiteral("GM-1"));
        QVERIFY(exec(db, QStringLiteral("update permit set scope='全部' where person_id='002' and item=:i"), {{QStringLiteral("i"), QStringLiteral("我的订单")}}));
        QVERIFY(ed);
        // Makes sure that the narrowed scope was read at opening, before the table was set back.
        // Without this check the refusal below could have another cause.
        QCOMPARE(ed->rights().viewScope, int(ScopeDepart));
        QVERIFY(!ed->approveOrder());
        QCOMPARE(boxes.shown.value(0), QStringLiteral("请总经理审批."));
        // A refusal must come before anything is written, so the stored state is still 未审批.
        QCOMPARE(one(db, QStringLiteral("select zt from contract where cntr_id='GM-1'")).toString(), QStringLiteral("未审批"));
        setSwitch(db, false);
    }

    void outputGates_data() { kvtest::addDbKinds(); }
    void outputGates()
    {
        ORDER_ENV(env);
        const Db &db = env->db;
        QVERIFY(addOrder(db, QStringLiteral("OUT-1")));
        kvtest::MessageBoxes boxes;
        TfrmOurorderEdit *ed = openOrder(QStringLiteral("OUT-1"));
        QVERIFY(ed);
        // The rights are replaced in the open editor and not in the database, and activate() then
        // makes it act on them.
        ed->setRights(kvtest::itemRights(QStringLiteral("我的订单"), false, QStringLiteral("全部")));
        ed->activate();
        for (C c : {C::Print, C::Email, C::Word, C::TemplateDesign})
            ed->commandAction(int(c))->trigger();
        // The four texts are expected in the order of the loop. That they appear at all also shows
        // that the commands stay enabled without the right, because triggering a disabled QAction
        // does nothing.
        QCOMPARE(boxes.shown, QStringList({QStringLiteral("您没有打印的权限。"), QStringLiteral("您没有发送邮件的权限."),
                                           QStringLiteral("您没有导出资料的权限."), QStringLiteral("您没有修改模版的权限。")}));
        QVERIFY(ed->isVisible());
        // Mail and Word on this order need its approval while the switch is on.
        setSwitch(db, true);
        ed->setRights(kvtest::itemRights(QStringLiteral("我的订单"), true, QStringLiteral("全部")));
        ed->activate();
        // Cleared so that the list holds the two refusals that follow and not the four from the
        // first part.
        boxes.shown.clear();
        ed->commandAction(int(C::Email))->trigger();
        ed->commandAction(int(C::Word))->trigger();
        QCOMPARE(boxes.shown, QStringList(2, QStringLiteral("该订单未审批过，请先审批。")));
        setSwitch(db, false);
    }

    // Order mode of the assortments: all twelve sizes titled metric over imperial; carton
    // number, cartons and factor hidden; a first row numbered 1 with factor 1.
    void assortOrderMode_data() { kvtest::addDbKinds(); }
    void assortOrderMode()
    {
        ORDER_ENV(env);
        const Db &db = env->db;
        const auto f = addOrder(db, QStringLiteral("AST-1"));
        QVERIFY(f);
        // The second size has its metric name in S2 and its imperial one in s14, twelve columns
        // on. The title expected below puts them on two lines: M above 38.
        QVERIFY(exec(db, QStringLiteral("update size1 set S2='M', s14='38' where line_id=:id"), {{QStringLiteral("id"), f->line2}}));
        QVERIFY(exec(db, QStringLiteral("delete from assort where id=:id and category='订单'"), {{QStringLiteral("id"), f->line2}}));
        kvtest::MessageBoxes boxes;
        TfrmOurorderEdit *ed = openOrder(QStringLiteral("AST-1"));
        QVERIFY(ed);
        QVERIFY(goToItem(ed->lineGrid()->dataset(), 2));
        // The inner wait's own flag is out of reach once the callback has ended, so this variable
        // records that the assortments were really opened.
        bool assortSeen = false;
        const auto shown9 = onNextDialog([&](QDialog *d) {
            auto *details = qobject_cast<TfrmOrderDetails *>(d);
            QVERIFY(details);
            // Registered before openAssortments() is called, because that call does not return
            // until the inner dialog is closed. The requirements dialog is the active one at this
            // moment and is therefore skipped by the wait.
            onNextDialog([&](QDialog *a) {
                auto *assort = qobject_cast<TfrmAssort *>(a);
                QVERIFY(assort);
                assortSeen = true;
                forms::LineGrid *grid = assort->grid();
                kvtest::shoot(assort, QStringLiteral("assort"));
                QCOMPARE(grid->columnCaption(QStringLiteral("S2")), QStringLiteral("尺码搭配|M\r\n38"));
                QVERIFY(grid->isColumnVisible(QStringLiteral("S12")));
                for (const char *hidden : {"ctnnum", "packnum", "xishu"})
                    QVERIFY(!grid->isColumnVisible(QString::fromLatin1(hidden)));
                Dataset *rows = grid->dataset();
                QCOMPARE(rows->recordCount(), 1);
                QCOMPARE(rows->value(QStringLiteral("item")).toInt(), 1);
                QCOMPARE(rows->value(QStringLiteral("xishu")).toInt(), 1);
                QCOMPARE(rows->str(QStringLiteral("category")), QStringLiteral("订单"));
                QCOMPARE(rows->str(QStringLiteral("astname")), QStringLiteral("ASSORTMENT A"));
                // Typed into the second size through the grid.
                QTableView *view = grid->view();
                // The window has to be active for the view to take the focus, and a test run does
                // not make it active by itself.
                QApplication::setActiveWindow(assort);
                view->setFocus();
                view->setCurrentIndex(view->model()->index(0, grid->columnIndex(QStringLiteral("S2"))));
                view->edit(view->currentIndex());
                // While a cell is being edited the view has a line edit as its child. Finding none
                // means that editing did not start, so typing into it would test nothing.
                auto *cell = view->findChild<QLineEdit *>();
                QVERIFY(cell);
                QTest::keyClicks(cell, QStringLiteral("6"));
                QTest::keyClick(cell, Qt::Key_Return);
                grid->commitEdit();
                QCOMPARE(rows->value(QStringLiteral("S2")).toInt(), 6);
            });
            details->openAssortments(true); // the line has its size names: nothing asked
        });
        ed->openRequirements();
        QVERIFY(*shown9 && assortSeen);
        QVERIFY(!boxes.shown.contains(QStringLiteral("请先设置尺吗。")));
        QVERIFY2(ed->save(), qPrintable(boxes.shown.join(QLatin1Char('|'))));
        QCOMPARE(one(db, QStringLiteral("select S2 from assort where id=:id and category='订单' and invoice_id='AST-1'"), {{QStringLiteral("id"), f->line2}}).toInt(), 6);
    }

    // Shipping mode: titles from the document's size names, a nameless size hidden; the carton
    // text counts cartons; a reversed text is refused and the count kept; the same text in a
    // second row is counted; the factor of a row without cartons is the document's remembered
    // count.
    void assortShippingMode_data() { kvtest::addDbKinds(); }
    // Uses the dialog without an order or an editor: a dataset of one invoice row, a plain QObject
    // as owner of the remembered count, and a dialog that is built but not run. Its methods are
    // called directly, and the last part repeats the count through the grid.
    void assortShippingMode()
    {
        ORDER_ENV(env);
        const Db &db = env->db;
        QVERIFY(kvtest::insert(db, QStringLiteral("assort"), {{QStringLiteral("id"), 77}, {QStringLiteral("invoice_id"), QStringLiteral("INV-9")},
                                                              {QStringLiteral("category"), QStringLiteral("发票")}, {QStringLiteral("item"), 1},
                                                              {QStringLiteral("gsitem"), QStringLiteral("G1")}, {QStringLiteral("packnum"), 12},
                                                              {QStringLiteral("ctnnum"), QStringLiteral("1-12")}, {QStringLiteral("xishu"), 12}}));
        kvtest::MessageBoxes boxes;
        Dataset rows(db, QStringLiteral("rows"));
        rows.setBatch(true);
        rows.setSql(QStringLiteral("select * from assort where invoice_id='INV-9' and category='发票' and id=77 order by item"));
        QVERIFY(rows.open());
        QObject documentEditor;
        AssortContext c;
        c.mode = AssortContext::Mode::Shipping;
        c.rows = &rows;
        // Two titled sizes and ten empty titles make up the twelve columns. S2 is therefore
        // visible and S3, the first without a name, is hidden.
        c.sizeTitles = QStringList{QStringLiteral("尺码搭配|S"), QStringLiteral("尺码搭配|M")} + QStringList(10, QString());
        // These values match the conditions of the query above, so a row added in the dialog
        // belongs to the same set of rows.
        c.newRow = {{QStringLiteral("id"), 77}, {QStringLiteral("invoice_id"), QStringLiteral("INV-9")}, {QStringLiteral("category"), QStringLiteral("发票")},
                    {QStringLiteral("gsitem"), QStringLiteral("G1")}};
        c.memoryOwner = &documentEditor;
        c.document = QStringLiteral("INV-9");
        TfrmAssort dialog(c);
        forms::LineGrid *grid = dialog.grid();
        QVERIFY(grid->isColumnVisible(QStringLiteral("S2")));
        QVERIFY(!grid->isColumnVisible(QStringLiteral("S3")));
        QVERIFY(grid->isColumnVisible(QStringLiteral("ctnnum")));
        // Opening remembered the last counted row's 12 cartons for this document.
        QCOMPARE(rememberedCartons(&documentEditor, QStringLiteral("INV-9")).value_or(0), 12);
        dialog.addRow();
        QCOMPARE(rows.value(QStringLiteral("item")).toInt(), 2);
        // Leaving the colour of a row without cartons: the remembered 12.
        rows.setValue(QStringLiteral("colorno"), QStringLiteral("RED"));
        // Stands for the user leaving the cell. The new row has no cartons yet, so its factor
        // comes from the count remembered at opening, 12.
        dialog.leaveColumn(QStringLiteral("colorno"));
        QCOMPARE(rows.value(QStringLiteral("xishu")).toInt(), 12);
        // "20-1" is refused, naming the text; the count stays.
        rows.setValue(QStringLiteral("ctnnum"), QStringLiteral("20-1"));
        dialog.leaveColumn(QStringLiteral("ctnnum"));
        QCOMPARE(boxes.shown.size(), 1);
        QVERIFY(boxes.shown.first().contains(QStringLiteral("20-1")));
        // The refused text must not be turned into a count, neither a negative one nor that of
        // another row; the new row still has no cartons.
        QCOMPARE(rows.value(QStringLiteral("packnum")).toInt(), 0);
        // The first row's text again in this row is counted: 12 cartons, and the factor follows.
        rows.setValue(QStringLiteral("ctnnum"), QStringLiteral("1-12"));
        dialog.leaveColumn(QStringLiteral("ctnnum"));
        QCOMPARE(rows.value(QStringLiteral("packnum")).toInt(), 12);
        rows.setValue(QStringLiteral("ctnnum"), QStringLiteral("13-17"));
        dialog.leaveColumn(QStringLiteral("ctnnum"));
        // The range 13-17 has 17 - 13 + 1 = 5 cartons. Leaving a size column afterwards sets the
        // factor from the row's own count, 5, although a count of 12 was in use before.
        dialog.leaveColumn(QStringLiteral("S11"));
        QCOMPARE(rows.value(QStringLiteral("packnum")).toInt(), 5);
        QCOMPARE(rows.value(QStringLiteral("xishu")).toInt(), 5);
        // Through the grid: the carton cell typed and left with Tab.
        dialog.addRow();
        QTableView *view = grid->view();
        QApplication::setActiveWindow(&dialog);
        view->setFocus();
        view->setCurrentIndex(view->model()->index(rows.recNo(), grid->columnIndex(QStringLiteral("ctnnum"))));
        view->edit(view->currentIndex());
        auto *cell = view->findChild<QLineEdit *>();
        QVERIFY(cell);
        QTest::keyClicks(cell, QStringLiteral("18-20"));
        // Tab closes the cell's editor and moves on, so the count must now start from the grid
        // itself, without a direct call to leaveColumn(). From 18 to 20 there are 3 cartons.
        QTest::keyClick(cell, Qt::Key_Tab);
        QCOMPARE(rows.value(QStringLiteral("packnum")).toInt(), 3);
        // Another document remembers nothing of this one.
        QVERIFY(!rememberedCartons(&documentEditor, QStringLiteral("INV-10")));
    }

    // The size names of a line: made with the two series when missing, kept per line.
    void sizeNames_data() { kvtest::addDbKinds(); }
    // Three dialogs are opened from one command: the requirements, then the size names that are
    // missing, then the assortments. Each callback registers the wait for the next dialog while
    // its own is still the active one, so every wait skips the dialog it was started from.
    void sizeNames()
    {
        ORDER_ENV(env);
        const Db &db = env->db;
        const auto f = addOrder(db, QStringLiteral("SIZE-1"));
        QVERIFY(f);
        TfrmOurorderEdit *ed = openOrder(QStringLiteral("SIZE-1"));
        QVERIFY(ed);
        Dataset *lines = ed->lineGrid()->dataset();
        QVERIFY(goToItem(lines, 3));
        kvtest::MessageBoxes boxes;
        bool sizesSeen = false, assortSeen = false;
        const auto shown10 = onNextDialog([&](QDialog *d) {
            auto *details = qobject_cast<TfrmOrderDetails *>(d);
            // Line 3 has no size names: the plan button asks for them first.
            onNextDialog([&](QDialog *s) {
                sizesSeen = true;
                auto *sizes = qobject_cast<TfrmSizeSet *>(s);
                QVERIFY(sizes);
                kvtest::shoot(sizes, QStringLiteral("sizeset"));
                QCOMPARE(sizes->edit(QStringLiteral("sizename1"))->text(), QStringLiteral("公制"));
                QCOMPARE(sizes->edit(QStringLiteral("sizename2"))->text(), QStringLiteral("英制"));
                QLineEdit *first = sizes->edit(QStringLiteral("S1"));
                // Made active so that the field can take the focus and lose it again on Enter,
                // which is when the name is taken over.
                QApplication::setActiveWindow(sizes);
                first->setFocus();
                QTest::keyClicks(first, QStringLiteral("XL"));
                QTest::keyClick(first, Qt::Key_Return); // Enter moves on: the name is taken
                // The assortments follow once the sizes are closed.
                onNextDialog([&](QDialog *a) {
                    auto *assort = qobject_cast<TfrmAssort *>(a);
                    QVERIFY(assort);
                    assortSeen = true;
                    // The name just typed is in the title already, before any save. The imperial
                    // line below it is empty, as no name of that series was given.
                    QCOMPARE(assort->grid()->columnCaption(QStringLiteral("S1")), QStringLiteral("尺码搭配|XL\r\n"));
                });
            });
            details->openAssortments(true);
        });
        ed->openRequirements();
        QVERIFY(*shown10 && sizesSeen && assortSeen);
        QCOMPARE(boxes.shown.value(0), QStringLiteral("请先设置尺吗。"));
        QVERIFY(ed->save());
        const QVariantMap p{{QStringLiteral("id"), f->line3}};
        QCOMPARE(one(db, QStringLiteral("select S1 from size1 where line_id=:id"), p).toString(), QStringLiteral("XL"));
        QCOMPARE(one(db, QStringLiteral("select sizename2 from size1 where line_id=:id"), p).toString(), QStringLiteral("英制"));
        // Line 1 keeps its own names.
        QCOMPARE(one(db, QStringLiteral("select S1 from size1 where line_id=:id"), {{QStringLiteral("id"), f->line1}}).toString(), QStringLiteral("S"));
    }

    // ---- migration ------------------------------------------------------------------------------

    // An older file: size rows without their line, persons with 出口合同 and no 我的订单. The
    // size rows take the first line of their contract and item; every holder of 出口合同 gets
    // 我的订单 with the same rights.
    // The print keeps references to the pictures and reads them when the PDF is written: the
    // PDF holds every picture at its place (one catalogue picture shown on two lines embedded
    // once); a requirements row written again after the data was prepared prints its picture
    // of now; a picture gone by then is named after the run, the rest of the file written.
    void printPictures_data() { kvtest::addDbKinds(); }
    // Works in three stages: the report is prepared, the stored pictures are then changed, and the
    // PDF is written last. What is in the PDF shows whether pictures are read at preparation or at
    // writing, so the order of these stages must not be changed.
    void printPictures()
    {
        ORDER_ENV(env);
        const Db &db = env->db;
        const auto f = addOrder(db, QStringLiteral("PRINT-1"));
        QVERIFY(f);
        // A column's name cannot be passed as a parameter, so it is put into the text, while the
        // picture and the id are bound. The picture columns have names such as 图片二, which come
        // from the keys of the map.
        auto setPictures = [&](const QVariant &id, const QVariantMap &pictures) {
            for (auto it = pictures.begin(); it != pictures.end(); ++it)
                QVERIFY(exec(db, QStringLiteral("update orderdetails set %1=:p where id=:id and category='订单'").arg(it.key()),
                             {{QStringLiteral("p"), it.value()}, {QStringLiteral("id"), id}}));
        };
        // Green is there to be replaced by cyan after the preparation. If it turned up in the PDF,
        // the picture would have been kept from the earlier state.
        setPictures(f->line1, {{QStringLiteral("photo"), jpeg(Qt::green)}, {QStringLiteral("图片二"), jpeg(Qt::yellow)}});
        setPictures(f->line2, {{QStringLiteral("photo"), jpeg(Qt::magenta)}});

        lists::PrintRequest request;
        request.moduleCode = 10;
        request.key = QStringLiteral("PRINT-1");
        lists::ReportLinks links;
        QString error;
        QVERIFY2(fillOrderReport(db, request, &links, &error), qPrintable(error));
        // Beside the pictures, an assortment row's pieces: its one size of 2.
        for (const auto &[link, rows] : links)
            if (link == QStringLiteral("frDBAssort")) {
                QCOMPARE(rows->rowCount(), 2);
                QCOMPARE(rows->value(0, rows->fieldIndex(QStringLiteral("subttl"))).toLongLong(), 2);
            }
        report::ReportEngine engine;
        // The real template is read from the source tree, so KORVALIS_SOURCE_DIR has to be set for
        // the test run; without it the path would start at the root and loading would fail with
        // the message in error.
        QVERIFY2(engine.loadTemplate(qEnvironmentVariable("KORVALIS_SOURCE_DIR") + QStringLiteral("/templates/report/Order.xml"), &error),
                 qPrintable(error));
        for (const auto &[link, rows] : links)
            engine.bind(link, rows);
        // The template is loaded and the data bound before prepare() lays out the pages. These
        // pages are what the writer works from further down, with the rows changed in between.
        report::PreparedReport pages;
        QVERIFY2(engine.prepare(&pages, &error), qPrintable(error));

        // Line 1's requirements row written again (deleted and inserted: another physical row)
        // with a new first picture; line 2's picture removed.
        const QVariantMap line1{{QStringLiteral("id"), f->line1}};
        QVERIFY(exec(db, QStringLiteral("delete from orderdetails where id=:id and category='订单'"), line1));
        // The new row has the same id and category as the old one, and these must be enough to
        // find it again. A reference to the physical row would lead nowhere after the deletion.
        QVERIFY(kvtest::insert(db, QStringLiteral("orderdetails"),
                               {{QStringLiteral("id"), f->line1}, {QStringLiteral("cntr_id"), QStringLiteral("PRINT-1")},
                                {QStringLiteral("category"), QStringLiteral("订单")}, {QStringLiteral("photo"), jpeg(Qt::cyan)},
                                {QStringLiteral("图片二"), jpeg(Qt::yellow)}}));
        // A null that still has the type of a byte array, so that the column is cleared as binary
        // data and not as a value of unknown type.
        setPictures(f->line2, {{QStringLiteral("photo"), QVariant(QMetaType::fromType<QByteArray>())}});

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("order.pdf"));
        bool written = false;
        // The two results answer different questions: the return value tells whether everything
        // went into the file, and written tells whether there is a file. Here a picture is
        // missing, so the first is false and the second true.
        QVERIFY(!report::writePdf(pages, pdf, &error, &written));
        QVERIFY(written);
        QVERIFY(QFileInfo(pdf).size() > 0);
        QVERIFY2(error.contains(QStringLiteral("1 张图片")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("orderdetails id=%1 category=订单 的 photo").arg(f->line2.toString())), qPrintable(error));
        QVERIFY2(!error.contains(QStringLiteral("id=%1 ").arg(f->line1.toString())), qPrintable(error));
        // What the user is told: a file written without some pictures is opened and the
        // pictures named; a file not written is a failed export; a file written whole is
        // opened with nothing said.
        {
            kvtest::MessageBoxes boxes;
            QStringList opened;
            // Takes the place of opening the file, so no viewer is started and the path can be
            // checked. The guard takes the hook out again on every way out of the block, a failed
            // comparison included.
            printing::setOpenFileHook([&opened](const QString &path) { opened << path; });
            const auto guard = qScopeGuard([] { printing::setOpenFileHook({}); });
            const struct {
                bool ok, written;
                QString error;
                bool opens;
                QString told;
            } cases[] = {
                {false, true, error, true, error},
                {false, false, QStringLiteral("PDF 文件无法写入。"), false,
                 QStringLiteral("不能保存为PDF格式。\n") + QDir::toNativeSeparators(pdf) + QStringLiteral("\nPDF 文件无法写入。")},
                {true, true, QString(), true, QString()},
            };
            for (const auto &c : cases) {
                opened.clear();
                boxes.shown.clear();
                // The result follows written and not ok: a file that lacks a picture still counts
                // as output. The first case, with ok false and written true, is the one that tells
                // the two apart.
                QCOMPARE(printing::finishFileOutput(nullptr, QStringLiteral("订单"), printing::FileFormat::Pdf, pdf, c.ok, c.written, c.error),
                         c.written);
                QCOMPARE(opened, c.opens ? QStringList{pdf} : QStringList());
                QCOMPARE(boxes.shown, c.told.isEmpty() ? QStringList() : QStringList{c.told});
            }
        }

        // Comes after the checks that need no outside tool, so they are run on every machine, and
        // what is skipped is the look inside the PDF.
        if (QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty())
            QSKIP("poppler's tools are not installed");
        // Each placement of a picture and the colour of each embedded picture.
        const kvtest::PdfImages images = kvtest::listPdfImages(pdf);
        QCOMPARE(images.placements, 4); // the catalogue's red on lines 1 and 2, line 1's cyan and yellow
        // Three objects for four placements: the red catalogue picture is embedded once and shown
        // on both lines, and cyan and yellow are embedded once each.
        QCOMPARE(images.objects, 3);
        QProcess extract;
        extract.start(QStringLiteral("pdfimages"), {QStringLiteral("-png"), pdf, dir.filePath(QStringLiteral("img"))});
        QVERIFY(extract.waitForFinished(30000));
        // Green and magenta are the colours that were replaced or removed. They are among the
        // candidates so that an outdated picture is recognised as such and not taken for the
        // nearest of the right ones.
        const QList<QColor> candidates{Qt::red, Qt::green, Qt::yellow, Qt::magenta, Qt::cyan};
        QStringList colours;
        for (const QString &file : QDir(dir.path()).entryList({QStringLiteral("img-*.png")}, QDir::Files, QDir::Name)) {
            const QImage img(dir.filePath(file));
            const QColor c = img.pixelColor(img.width() / 2, img.height() / 2);
            // Adds up the differences of the three channels. A red that JPEG turned into (254, 0,
            // 0) is 1 away from red but 1 + 255 = 256 away from yellow, so small losses do not
            // change the match.
            auto distance = [&c](const QColor &o) {
                return qAbs(c.red() - o.red()) + qAbs(c.green() - o.green()) + qAbs(c.blue() - o.blue());
            };
            colours << std::ranges::min(candidates, {}, distance).name();
        }
        // What counts is which colours are present. Repeats are dropped, and both lists are
        // sorted, so the order in which the pictures were extracted plays no part.
        colours.removeDuplicates();
        colours.sort();
        QStringList expected{QColor(Qt::red).name(), QColor(Qt::cyan).name(), QColor(Qt::yellow).name()};
        expected.sort();
        QCOMPARE(colours, expected);
    }

    void migration_data() { kvtest::addDbKinds(); }
    // Builds a database of the current form and then takes it back to an older one by hand: column
    // and index dropped, rights deleted, version lowered. After that ensureSchema() has to bring
    // it up again, and once more without adding anything.
    void migration()
    {
        QString why;
        auto made = kvtest::dbForRow(&why);
        if (!made)
            QSKIP(qPrintable(why));
        const Db db = *made;
        DbError err;
        QVERIFY(schema::createDatabase(db, &err, QStringLiteral("password")));
        // Used for changes of structure, which have no values to bind. Tells by the error type of
        // the statement whether it went through.
        auto ddl = [&](const QString &sql) { return db.qdb().exec(sql).lastError().type() == QSqlError::NoError; };
        // The index goes first, because a database may refuse to drop a column that an index still
        // uses.
        QVERIFY(ddl(QStringLiteral("DROP INDEX ix_size1_line_id")));
        QVERIFY(ddl(QStringLiteral("ALTER TABLE size1 DROP COLUMN line_id")));
        QVERIFY(exec(db, QStringLiteral("delete from permit where item=:i"), {{QStringLiteral("i"), QStringLiteral("我的订单")}}));
        QVERIFY(exec(db, QStringLiteral("insert into person (person_id, name) values ('002', 'B')")));
        // The rights are a deliberate mixture of true and false with two different scopes, so that
        // a copy which filled in defaults, or took one scope for the other, would be noticed.
        QVERIFY(exec(db, QStringLiteral("insert into permit (person_id, item, k_id, p_id, category, enter, new, modify, export, price, scope, scope1)"
                                        " values ('002', :i, 13, 12, '合同', :t, :f, :t, :f, :t, '本部门', '本人')"),
                     {{QStringLiteral("i"), QStringLiteral("出口合同")}, {QStringLiteral("t"), true}, {QStringLiteral("f"), false}}));
        // The stored version decides which steps are run. Without lowering it ensureSchema() would
        // find the database up to date and do nothing.
        QVERIFY(exec(db, QStringLiteral("update kv_schema set version = 6")));
        // Two lines of the same contract and item, so the size row matches both and the rule of
        // the first line can be seen. The size row of G7 below matches no line.
        QVERIFY(exec(db, QStringLiteral("insert into cdetails (cntr_id, gsitem, item) values ('O1', 'G1', 1), ('O1', 'G1', 2)")));
        QVERIFY(exec(db, QStringLiteral("insert into size1 (cntr_id, gsitem, S1) values ('O1', 'G1', 'S'), ('O1', 'G7', 'M')")));
        QVERIFY2(schema::ensureSchema(db, &err), qPrintable(err.message + QLatin1Char(' ') + err.cause));
        QCOMPARE(schema::storedVersion(db), schema::currentVersion());
        const int first = one(db, QStringLiteral("select id from cdetails where item=1")).toInt();
        QCOMPARE(one(db, QStringLiteral("select line_id from size1 where S1='S'")).toInt(), first);
        QVERIFY(one(db, QStringLiteral("select line_id from size1 where S1='M'")).isNull()); // no such line
        const QVariantMap p{{QStringLiteral("i"), QStringLiteral("我的订单")}};
        // Person 001 is not inserted here but comes with the newly created database. His right for
        // 我的订单 was deleted above, so the one found now was made by the migration.
        QCOMPARE(count(db, QStringLiteral("select count(*) from permit where item=:i and person_id='001' and p_id=12"), p), 1);
        QCOMPARE(one(db, QStringLiteral("select scope from permit where item=:i and person_id='002'"), p).toString(), QStringLiteral("本部门"));
        QCOMPARE(one(db, QStringLiteral("select scope1 from permit where item=:i and person_id='002'"), p).toString(), QStringLiteral("本人"));
        // A right that is false has to stay false. The copy must not give a person more than he
        // had for 出口合同.
        QVERIFY(!one(db, QStringLiteral("select new from permit where item=:i and person_id='002'"), p).toBool());
        // Run again: nothing twice.
        QVERIFY(exec(db, QStringLiteral("update kv_schema set version = 6")));
        QVERIFY(schema::ensureSchema(db, &err));
        // Two persons hold the right, 001 and 002, with one row each. A second run that did not
        // look for existing rows would make it four.
        QCOMPARE(count(db, QStringLiteral("select count(*) from permit where item=:i"), p), 2);
    }
};

// QTEST_MAIN supplies main() with an application object, which the editor's windows and dialogs
// need. The moc file is included below because a class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_MAIN(TestOrder)
#include "test_order.moc"
