// The quotation editor: the command table of the approval and rights checks, CheckSP, the
// cost forecast, repricing, the line commands, approval and withdrawal, deleting a quotation
// and what a read-only quotation's activation leaves alone.
#include "app/install.h"
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/session.h"
#include "data/numbering.h"
#include "data/rules/utils.h"
#include "data/rules/contractrules.h"
#include "data/rules/numeric.h"
#include "data/engine/schema.h"
#include "data/database.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "forms/lookupsearch.h"
#include "linesources/linetarget.h"
#include "lists/recordcommands.h"
#include "masterdata/partners/customeredit.h"
#include "quotations/quotation/pricecost.h"
#include "forms/picktarget.h"
#include "quotations/quotation/quotationedit.h"
#include "quotations/quotation/quotationlogic.h"
#include "shell/business.h"
#include "forms/messages.h"
#include "forms/openaddress.h"
#include "data/rights.h"
#include "shell/shellfixture.h"
#include "support/faults.h"
#include "support/messageboxes.h"
#include "support/testdb.h"
#include "support/quotationwindow.h"
#include "support/windowenv.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QLineEdit>
#include <QLabel>
#include <QSqlDriver>
#include <QTableView>
#include <QPlainTextEdit>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <csignal>
#include <sqlite3.h>
#include <sys/types.h>

using namespace kv;
using namespace kv::quotations;
using forms::GuardContext;
using forms::RecordFacts;

namespace {

// Builds the rights record the two rule tables share. The item is fixed to 报价单 and the price right
// is granted unless a caller says otherwise, so a row varies only the modify right and its scope.
ItemRights rightsWith(bool modify, const QString &scope, bool price = true)
{
    return kvtest::itemRights(QStringLiteral("报价单"), modify, scope, price);
}
using kvtest::countOf;
// Reads straight from the database, past the datasets the window holds. The tests use it to tell a
// figure that is merely shown from one that was written, and call isNull() on its result where a
// column has to be cleared.
QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {}) { return kvtest::firstValue(db, sql, p); }

// Returns the outcome instead of checking it, so a call can stand inside QVERIFY as well as in the
// chain of conditions that fill ends with.
bool exec(const Db &db, const QString &sql, const QVariantMap &p = {})
{
    return shelltest::exec(db, sql, p);
}


// Customers C1 (张三) and C2 (赵六); commodities G1 and G2 with pictures; 张三 may change every
// quotation, 王五 his own only (without the modify right).
bool fill(const Db &db)
{
    using kvtest::insert;
    // The permit names person 002, so the persons are seeded first; the short circuit skips the
    // permit when that fails.
    if (!shelltest::seedPersons(db)
        || !shelltest::addPermits(db, QStringLiteral("002"), {{"报价单", 8, 2, true, "全部"}}))
        return false;
    // Only the number, the salesman and the address vary. Both customers get the same department,
    // so a scope of one's own customers can tell C1 from C2 by the salesman alone. The name is
    // built from the number, for example "C1 Trading Ltd".
    const auto cust = [&](const char *id, const char *salesman, const char *email) {
        return insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QString::fromUtf8(id)}, {QStringLiteral("customer"), QString::fromUtf8(id) + QStringLiteral(" Trading Ltd")},
                                          {QStringLiteral("brief"), QString::fromUtf8(id)}, {QStringLiteral("fenlei"), QStringLiteral("客户")}, {QStringLiteral("catrgory"), QStringLiteral("国外客户")},
                                          {QStringLiteral("leixing"), QStringLiteral("大客户")}, {QStringLiteral("email"), QString::fromUtf8(email)},
                                          {QStringLiteral("salesman"), QString::fromUtf8(salesman)}, {QStringLiteral("depart"), QStringLiteral("业务一部")}});
    };
    if (!cust("C1", "张三", "buyer@example.com") || !cust("C2", "赵六", "c2@example.com"))
        return false;
    // The catalogue knows G1, G2 and G3, each with a picture row, under names such as "BEAR G1"
    // that the line tests expect to see filled in. Items used elsewhere, such as "9", "10", G4 and
    // G9, have no row here.
    for (const char *g : {"G1", "G2", "G3"})
        if (!insert(db, QStringLiteral("commodity"), {{QStringLiteral("bianhao"), QString::fromUtf8(g)}, {QStringLiteral("commodity"), QStringLiteral("BEAR ") + QString::fromUtf8(g)}, {QStringLiteral("unit"), QStringLiteral("PCS")}})
            || !insert(db, QStringLiteral("photo"), {{QStringLiteral("bianhao"), QString::fromUtf8(g)}, {QStringLiteral("smallphoto"), QByteArray("small")},
                                        {QStringLiteral("photo"), QByteArray("photo")}}))
            return false;
    // This is an update, so the EUR row has to be in the table already. The rate 0.92 is the
    // figure openAndRights expects once that currency is chosen.
    return exec(db, QStringLiteral("update curency set usdrate=0.92, rmbrate=7.8, cyhb='常用' where curency='EUR'"));
}

// A quotation of 张三 for C1 with its lines: {item, gsitem, unitprice, MOD}.
struct Line {
    // Numbers are doubles because they are compared through num(), which the tests check against
    // values such as 7.0.
    double item;
    // Held as UTF-8 bytes and converted when the row is inserted, so the string literal must
    // outlive the call.
    const char *gsitem;
    double unitprice;
    // The quantity: addQuotation multiplies it by the unit price to get the line's amount.
    double mod;
};
// Inserts the header and then the lines, and stops at the first failure without removing what is
// already in. The header gets no amount unless extra brings one, so the sum shown by the window
// comes from the lines.
bool addQuotation(const Db &db, const QString &no, const QList<Line> &lines, const QVariantMap &extra = {})
{
    QVariantMap h{{QStringLiteral("pricelist_id"), no}, {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("salesman"), QStringLiteral("张三")}, {QStringLiteral("depart"), QStringLiteral("业务一部")},
                  {QStringLiteral("category"), QStringLiteral("报价")}, {QStringLiteral("zt"), QStringLiteral("未审批")}, {QStringLiteral("prcsize"), 2}, {QStringLiteral("paixv"), QStringLiteral("序号")},
                  {QStringLiteral("metric"), QStringLiteral("公制")}, {QStringLiteral("curency"), QStringLiteral("USD")}, {QStringLiteral("usdrate1"), 1.0}};
    // QVariantMap::insert replaces the value of a key that is already there, so extra wins over
    // the defaults: readOnlyActivation passes zt as 已审批 and the 未审批 above is gone.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        h.insert(it.key(), it.value());
    if (!kvtest::insert(db, QStringLiteral("price"), h))
        return false;
    // The amount is stored ready multiplied: {1, "G1", 2.5, 100} gives 250. An empty list leaves a
    // header without lines, which the log test then fills by a single statement.
    for (const Line &l : lines)
        if (!kvtest::insert(db, QStringLiteral("pricelst"), {{QStringLiteral("pricelist_id"), no}, {QStringLiteral("item"), l.item}, {QStringLiteral("gsitem"), QString::fromUtf8(l.gsitem)},
                                               {QStringLiteral("unitprice"), l.unitprice}, {QStringLiteral("MOD"), l.mod}, {QStringLiteral("punit"), QStringLiteral("一")},
                                               {QStringLiteral("amount"), l.unitprice * l.mod}, {QStringLiteral("unit"), QStringLiteral("PCS")}}))
            return false;
    // Reached only when the header and every line went in.
    return true;
}

// Turns the approval switch on or off in the database and in memory. A QVERIFY that fails in here
// marks the test as failed but returns from this helper only; the calling test runs on.
void setSwitch(const Db &db, bool on)
{
    // There is no where clause, so each settings row gets the value.
    QVERIFY(exec(db, QStringLiteral("update yuqi set bjsp=:on"), {{QStringLiteral("on"), on}}));
    // The settings dataset is already open and would keep the value it read earlier; the update
    // above went past it.
    QVERIFY(dtmdlDocument->adodtstYuqi->requery());
}

using kvtest::closeQuietly;
using kvtest::openQuote;

// Shared by the maker of the file, the child and the parent's counts. The child halts at half of
// it, the 2500th written line, so a change here moves the halt along with the counts.
constexpr int kCrashLines = 5000;

// A business database in `file` with quotation "Q'K" of kCrashLines lines at 2.00.
bool makeCrashFile(const QString &file)
{
    DbError err;
    // The connection name differs from those of the child and of the check, so that no two helpers
    // share a connection.
    auto db = Db::openSqlite(QStringLiteral("crash_make"), file, &err);
    if (!db || !schema::createDatabase(*db, &err, QStringLiteral("secret")))
        return false;
    // The lines are inserted only when the header went in, and the result is kept in a variable so
    // that the database is closed on either outcome. The apostrophe of the key is bound as a value
    // here and has to be doubled in the SQL text below.
    const bool ok = kvtest::insert(*db, QStringLiteral("price"), {{QStringLiteral("pricelist_id"), QStringLiteral("Q'K")}, {QStringLiteral("prcsize"), 2},
                                                                   {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("curency"), QStringLiteral("USD")}})
        && db->exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                   "INSERT INTO pricelst (pricelist_id, item, gsitem, unitprice, MOD, amount, punit, unit) "
                                   "SELECT 'Q''K', i, 'G' || i, 2.0, 10, 20, '一', 'PCS' FROM n").arg(kCrashLines));
    // The file is released before the child process opens it.
    db->close();
    return ok;
}

// A child run of this test (KV_QUOTE_CHILD names the file): reprices quotation "Q'K" by 10%
// through the editor's routine. With KV_QUOTE_CHILD_HALT it says "half" once half the lines
// are written inside the repricing's transaction (a trigger of its own session counts the
// rows the writes update), and waits there to be killed.
int repriceChild(const QString &file)
{
    // The return value becomes the exit code of the process: 2 when the database or a data module
    // does not open, 3 when the quotation or its full number of lines is not there, 5 when the
    // halt cannot be installed, 4 when the repricing fails and 0 when it is done. The parent
    // prints the code if "half" never arrives.
    DbError err;
    auto db = Db::openSqlite(QStringLiteral("crash_child"), file, &err);
    TdtmdlBusiness business;
    TdtmdlDocument document;
    if (!db || !business.DataModuleCreate(*db, &err) || !document.DataModuleCreate(*db, &err))
        return 2;
    // The globals point at objects on this stack frame. They hold only until the function returns,
    // which is also when main ends the process.
    dtmdlBusiness = &business;
    dtmdlDocument = &document;
    Dataset *price = business.dataset(QStringLiteral("adodtstPrice"));
    Dataset *lines = business.dataset(QStringLiteral("adodtstPricelst"));
    // The key is set before the dataset opens, since the open reads the quotation it names. As a
    // parameter it carries a single apostrophe, unlike the doubled one in SQL text.
    price->setParam(QStringLiteral("pricelist_id"), QStringLiteral("Q'K"));
    // Opening the header may already have opened the lines, so they are opened only if still
    // closed. The count is checked because with fewer lines the halt would not fall in the middle
    // of the work.
    if (!price->open() || (!lines->isOpen() && !lines->open(&err)) || lines->recordCount() != kCrashLines)
        return 3;
    if (qEnvironmentVariableIsSet("KV_QUOTE_CHILD_HALT")) {
        // For SQLite, Qt's driver handle is a QVariant that contains the sqlite3 pointer itself,
        // so constData() points at that pointer and has to be dereferenced once. An invalid handle
        // becomes null and ends in exit code 5 below.
        const QVariant h = db->qdb().driver()->handle();
        sqlite3 *handle = h.isValid() ? *static_cast<sqlite3 *const *>(h.constData()) : nullptr;
        // SQLite wants a plain function pointer, which a lambda gives only without captures; the
        // row counter is therefore a static inside it.
        auto written = [](sqlite3_context *context, int, sqlite3_value **) {
            static int rows = 0;
            // Equality makes the halt happen once. With 5000 lines it comes at the 2500th call,
            // after that row has been changed, so there are written but uncommitted rows on hand
            // when the process dies.
            if (++rows == kCrashLines / 2) {
                printf("half\n");
                // The output goes into a pipe and is buffered. Without the flush the word would
                // stay in this process while it sleeps and the parent would wait in vain.
                fflush(stdout);
                // The sleep happens inside the SQL function, so the update that fired the trigger,
                // and the transaction around it, stay open. If nobody kills the process within the
                // minute, the repricing goes on to its end.
                QThread::sleep(60);
            }
            sqlite3_result_null(context);
        };
        // The function is known to this connection only. A temporary trigger is not stored in the
        // file, so the parent's count and the second child do not meet a trigger calling a
        // function they lack.
        if (!handle || sqlite3_create_function(handle, "kv_written", 0, SQLITE_UTF8, nullptr, written, nullptr, nullptr) != SQLITE_OK
            || !db->exec(QStringLiteral("CREATE TEMP TRIGGER kv_count AFTER UPDATE OF unitprice ON pricelst BEGIN SELECT kv_written(); END")))
            return 5;
    }
    // Ten percent at two decimals turns 2.00 into 2.20, the price the parent counts after the
    // undisturbed run.
    if (!repriceLines(*lines, 10, 2, &err))
        return 4;
    return 0;
}

} // namespace

// Binds the window tests to this file's fill. After QUOTE_ENV(env) a test reaches its database as
// env->db.
#define QUOTE_ENV(var) KV_WINDOW_ENV(var, fill)

// Runs the editor's rules and then the editor itself. The first tables call the rule functions
// directly, with neither window nor database. The later tests put a quotation into a database,
// open it with openQuote and compare three places: the window, the datasets of the global data
// modules and the stored rows. QTest feeds each test from the slot of the same name ending in
// _data, and runs init and cleanup around every data row. The crash test works through child
// processes of this same program.
class TestQuotationEditor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installKinds(); } // what New, Edit and the line sources know of each kind
    // QTest calls this before each data row, so a row that changed the user's name or flags is
    // followed by a newly started session.
    void init()
    {
        kvtest::startSession();
    }
    // A failed test leaves no window behind for the next.
    void cleanup()
    {
        // Switched off before the windows are closed below, because approval turns the question on
        // and a test that failed half-way would leave it on.
        session().ConfirmEditorClose = false;
        // The customer view is opened from the quotation editor and may still be there when
        // openAndRights fails between opening and closing it.
        if (auto *view = partners::TfrmCustomerEdit::instance())
            view->closeWithoutSaving();
        closeQuietly(TfrmPriceEdit::instance());
        // The switch lives in the database, and approval turns it off only in its last line. The
        // chain of conditions lets the tests that have no settings dataset open pass through here.
        if (dtmdlDocument && dtmdlDocument->adodtstYuqi && dtmdlDocument->adodtstYuqi->isOpen())
            shelltest::exec(dtmdlDocument->adodtstYuqi->db(), QStringLiteral("update yuqi set bjsp=:off"), {{QStringLiteral("off"), false}});
    }

    // ---- the command table ------------------------------------------------------------------

    void commandTable_data()
    {
        // The values are filled in by position through row() and fetched by name in the test, so
        // the order of these columns has to match the order in row().
        QTest::addColumn<int>("kind");     // module code
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("zt");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("salesman"); // the record's; its department is always 业务一部
        QTest::addColumn<QString>("expected"); // "" = allowed

        const QString A = QStringLiteral("已审批"), N = QStringLiteral("未审批");
        // The refusals are compared as whole texts, and several differ by only a word or a full
        // stop, so each command's exact wording is part of what the table fixes.
        const QString modify = QStringLiteral("该报价已审批过，不能修改"), remove = QStringLiteral("该报价已审批过，不能删除");
        const QString picked = QStringLiteral("该资料已审批，不能修改"), output = QStringLiteral("该报价单未审批过，请先审批。");
        // The first text refuses for lack of the right as such; the second is for a person who has
        // the right, but not for a record of this salesman.
        const QString noRight = QStringLiteral("您没有修改数据的权限。"), notOwn = QStringLiteral("您没有修改本单数据的权限。");
        // Takes the scope and salesman as UTF-8 literals and the command as an enum, which is
        // stored as an int because the column is one. An empty expected text means the command is
        // allowed.
        auto row = [](const char *name, int kind, Command c, const QString &zt, bool sw, bool mod, const char *scope,
                      const char *salesman, const QString &expected) {
            QTest::newRow(name) << kind << int(c) << zt << sw << mod << QString::fromUtf8(scope) << QString::fromUtf8(salesman) << expected;
        };
        // With the switch: approved and switched on refuses with the command's own wording.
        row("add, approved, on", 2, Command::AddLine, A, true, true, "全部", "张三", modify);
        // The same row as the one before with only the switch turned off. Together with the next
        // row it shows that both conditions are needed, an approved record and the switch on.
        row("add, approved, off", 2, Command::AddLine, A, false, true, "全部", "张三", QString());
        row("add, new, on", 2, Command::AddLine, N, true, true, "全部", "张三", QString());
        row("delete line, approved, on", 2, Command::DeleteLine, A, true, true, "全部", "张三", remove);
        row("copy line, approved, on", 2, Command::CopyLine, A, true, true, "全部", "张三", remove);
        row("delete quotation, approved, on", 2, Command::DeleteQuotation, A, true, true, "全部", "张三", remove);
        row("price check, approved, on", 2, Command::PriceCheck, A, true, true, "全部", "张三", modify);
        row("line editor, approved, on", 2, Command::LineEditor, A, true, true, "全部", "张三", modify);
        row("hs code, approved, on", 2, Command::HsCode, A, true, true, "全部", "张三", modify);
        row("refresh, approved, on", 2, Command::RefreshFromCatalogue, A, true, true, "全部", "张三", remove);
        row("calculator, approved, on", 2, Command::PriceCalculator, A, true, true, "全部", "张三",
            QStringLiteral("该资料已审批过，不能删除"));
        row("reprice, approved, on", 2, Command::Reprice, A, true, true, "全部", "张三", modify);
        // Without the switch: approved refuses whatever the switch.
        row("import, approved, off", 2, Command::ImportFromCatalogue, A, false, true, "全部", "张三", picked);
        // The row before has the switch off and this one has it on, yet the text is the same: for
        // this group the state alone decides.
        row("barcode, approved, on", 2, Command::Barcode, A, true, true, "全部", "张三", picked);
        row("customer, approved, off", 2, Command::PickCustomer, A, false, true, "全部", "张三", picked);
        row("ports, approved, off", 2, Command::PickPort, A, false, true, "全部", "张三", picked);
        row("clauses, approved, off", 2, Command::PickClause, A, false, true, "全部", "张三", picked);
        // The counterpart to the row above: with the same switch and rights, an unapproved record
        // lets the command through.
        row("clauses, new, off", 2, Command::PickClause, N, false, true, "全部", "张三", QString());
        // Approval required: output of an unapproved quotation while the switch is on; no rights.
        row("print, new, on", 2, Command::Print, N, true, false, "全部", "李四", output);
        // The modify right is missing and the record belongs to 李四, so the empty result also shows
        // that printing asks for neither.
        row("print, new, off", 2, Command::Print, N, false, false, "全部", "李四", QString());
        row("print, approved, on", 2, Command::Print, A, true, false, "全部", "李四", QString());
        // A record whose state was never filled in counts as unapproved. The modify right is given
        // here, so the refusal can only come from the approval check.
        row("e-mail, empty state, on", 2, Command::Email, QString(), true, true, "全部", "张三", output);
        // The record rights after the approval check.
        row("add, no right", 2, Command::AddLine, N, true, false, "全部", "张三", noRight);
        // Two refusals apply at once, the approval and the missing right. The expected text fixes
        // that the approval is checked first.
        row("approval before right", 2, Command::AddLine, A, true, false, "全部", "张三", modify);
        // With the scope 本人 the record's salesman is compared with the acting person, 张三. This row
        // and the next differ in the salesman only.
        row("add, own, other's", 2, Command::AddLine, N, false, true, "本人", "李四", notOwn);
        row("add, own, mine", 2, Command::AddLine, N, false, true, "本人", "张三", QString());
        // The salesman is someone else, but the record's department and the person's are both
        // 业务一部, which is enough for the scope 本部门.
        row("add, dept, mine", 2, Command::AddLine, N, false, true, "本部门", "李四", QString());
        // A scope that is none of the known words grants nothing, not even for the person's own
        // record, and it gets the text for a missing right.
        row("add, unknown scope", 2, Command::AddLine, N, false, true, "部分", "张三", noRight);
        // Neither the approved state nor the switch stops this command; the next row shows that
        // the record's scope still does.
        row("follow-up phrase, approved, on", 2, Command::FollowUpPhrase, A, true, true, "全部", "张三", QString());
        row("follow-up phrase, other's", 2, Command::FollowUpPhrase, N, true, true, "本人", "李四", notOwn);
        // The scope 本人 with 李四's record would refuse an ordinary line command. This one looks only
        // at whether the modify right exists, as the following row confirms.
        row("pictures, right only", 2, Command::InsertPictures, N, false, true, "本人", "李四", QString());
        row("pictures, no right", 2, Command::InsertPictures, N, false, false, "全部", "张三", noRight);
        // The inquiry's wording is its own; the calculator is no inquiry command.
        row("inquiry add, approved, on", 20, Command::AddLine, A, true, true, "全部", "张三", QStringLiteral("该资料已审批过，不能修改"));
        row("inquiry line editor, approved", 20, Command::LineEditor, A, true, true, "全部", "张三", QStringLiteral("该资料已审批过，不能删除"));
        row("inquiry print", 20, Command::Print, N, true, true, "全部", "张三", QStringLiteral("该询价单未审批过，请先审批。"));
        row("inquiry word", 20, Command::Word, N, true, true, "全部", "张三", output);
        // The record is unapproved, the switch is off and the rights are complete, so no other
        // check could refuse: the kind of document alone does.
        row("inquiry calculator", 20, Command::PriceCalculator, N, false, true, "全部", "张三", QStringLiteral("该功能不适用于询价单。"));
    }
    // Calls the rule function without a window. The person is 张三 of 业务一部 throughout, and the
    // record's department is the same, so the outcome depends on the columns of the table.
    void commandTable()
    {
        QFETCH(int, kind);
        QFETCH(int, command);
        QFETCH(QString, zt);
        QFETCH(bool, switchOn);
        QFETCH(bool, modify);
        QFETCH(QString, scope);
        QFETCH(QString, salesman);
        QFETCH(QString, expected);
        // Filled by position: the rights, the person's department, the person's name, then the
        // switch. The record's facts in the next line go in as state, department and salesman; the
        // two texts in each are easily swapped unnoticed.
        const GuardContext ctx{rightsWith(modify, scope), QStringLiteral("业务一部"), QStringLiteral("张三"), switchOn};
        const auto r = commandRefusal(kindFor(kind), Command(command), ctx, {zt, QStringLiteral("业务一部"), salesman});
        // An allowed command gives an empty optional. It is turned into an empty string so that it
        // can be compared with the table's "".
        QCOMPARE(r.value_or(QString()), expected);
    }

    // ---- the approval state (forms::approvalState) ------------------------------------------------------------------------------

    void checkSP_data()
    {
        QTest::addColumn<QString>("zt");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("depart");   // the record's
        QTest::addColumn<QString>("salesman"); // the record's
        QTest::addColumn<bool>("flag");        // the person's approval flag
        QTest::addColumn<bool>("switchOn");
        // The four places are fixed, so "ra-v" reads as read-only, may be approved, may not be
        // withdrawn, approval commands visible.
        QTest::addColumn<QString>("expected"); // read-only, approve, withdraw, visible as "rawv" with '-'
        const QString A = QStringLiteral("已审批"), N = QStringLiteral("未审批");
        // Department and salesman both belong to someone else, and the record can still be edited,
        // because the scope 全部 looks at neither.
        QTest::newRow("new, all") << N << true << QStringLiteral("全部") << QStringLiteral("业务二部") << QStringLiteral("李四") << false << true << QStringLiteral("---v");
        QTest::newRow("new, all, flag") << N << true << QStringLiteral("全部") << QStringLiteral("业务二部") << QStringLiteral("李四") << true << true << QStringLiteral("-a-v");
        // With the switch off the last place drops to '-', while the 'a' stays: enabling follows
        // the person's flag, and only the visibility follows the switch.
        QTest::newRow("new, dept in") << N << true << QStringLiteral("本部门") << QStringLiteral("业务一部") << QStringLiteral("李四") << true << false << QStringLiteral("-a--");
        // The salesman is 张三 himself, but the record lies in another department. The scope 本部门
        // goes by the department alone, so the record is read-only.
        QTest::newRow("new, dept out") << N << true << QStringLiteral("本部门") << QStringLiteral("业务二部") << QStringLiteral("张三") << false << true << QStringLiteral("r--v");
        QTest::newRow("new, own in") << N << true << QStringLiteral("本人") << QStringLiteral("业务二部") << QStringLiteral("张三") << false << true << QStringLiteral("---v");
        // The record may not be edited, yet it may be approved: the approval flag does not depend
        // on the modify right or its scope. The next row shows the same with no modify right at
        // all.
        QTest::newRow("new, own out") << N << true << QStringLiteral("本人") << QStringLiteral("业务一部") << QStringLiteral("李四") << true << true << QStringLiteral("ra-v");
        QTest::newRow("flag without right") << N << false << QStringLiteral("全部") << QStringLiteral("业务一部") << QStringLiteral("张三") << true << true << QStringLiteral("ra-v");
        QTest::newRow("unknown scope reads only") << N << true << QStringLiteral("部分") << QStringLiteral("业务一部") << QStringLiteral("张三") << false << true << QStringLiteral("r--v");
        // An empty state is handled like 未审批: the record stays editable and approval is offered.
        QTest::newRow("empty state counts as new") << QString() << true << QStringLiteral("全部") << QStringLiteral("业务一部") << QStringLiteral("张三") << true << true << QStringLiteral("-a-v");
        // An approved record is read-only even with full rights, and the flag now enables the
        // withdrawal instead of the approval. Without the flag, in the next row, neither is
        // enabled.
        QTest::newRow("approved, flag") << A << true << QStringLiteral("全部") << QStringLiteral("业务一部") << QStringLiteral("张三") << true << true << QStringLiteral("r-wv");
        QTest::newRow("approved, no flag") << A << true << QStringLiteral("全部") << QStringLiteral("业务一部") << QStringLiteral("张三") << false << true << QStringLiteral("r--v");
        // As with the unapproved record above, turning the switch off hides the commands but
        // leaves the withdrawal enabled and the record read-only.
        QTest::newRow("approved, switch off") << A << true << QStringLiteral("全部") << QStringLiteral("业务一部") << QStringLiteral("张三") << true << false << QStringLiteral("r-w-");
    }
    // Packs the four flags into one short text, so that a failing row shows the whole state and
    // not just the first flag that differs.
    void checkSP()
    {
        QFETCH(QString, zt);
        QFETCH(bool, modify);
        QFETCH(QString, scope);
        QFETCH(QString, depart);
        QFETCH(QString, salesman);
        QFETCH(bool, flag);
        QFETCH(bool, switchOn);
        QFETCH(QString, expected);
        const GuardContext ctx{rightsWith(modify, scope), QStringLiteral("业务一部"), QStringLiteral("张三"), switchOn};
        // The approval flag is passed apart from the context, because it belongs to the person's
        // flags and not to the rights on the item.
        const forms::ApprovalState s = forms::approvalState(ctx, {zt, depart, salesman}, flag);
        const QString got = QString(s.readOnly ? QStringLiteral("r") : QStringLiteral("-")) + (s.approveEnabled ? QStringLiteral("a") : QStringLiteral("-"))
                            + (s.withdrawEnabled ? QStringLiteral("w") : QStringLiteral("-")) + (s.visible ? QStringLiteral("v") : QStringLiteral("-"));
        QCOMPARE(got, expected);
    }

    // Covers the checks made when approval or withdrawal is asked for. The two flags after the
    // title are the switch and then the person's approval right, as the two refusals below show by
    // turning off one at a time.
    void approvalRefusals()
    {
        const KindSpec &k = quotationKind();
        // Only the state matters to these checks, so the department and the salesman stay empty.
        const RecordFacts approved{QStringLiteral("已审批"), {}, {}}, fresh{QStringLiteral("未审批"), {}, {}};
        QVERIFY(!forms::approveRefusal(k.title, true, true, fresh));
        QCOMPARE(forms::approveRefusal(k.title, false, true, fresh).value_or(QString()), QStringLiteral("报价单审批功能没有启用，不能审批。"));
        QCOMPARE(forms::approveRefusal(k.title, true, false, fresh).value_or(QString()), QStringLiteral("您没有审批报价单的权限。"));
        // An approved record cannot be approved again. Here only the existence of a refusal is
        // checked, not its wording.
        QVERIFY(forms::approveRefusal(k.title, true, true, approved));
        // Only the approver withdraws; names compare without their blanks.
        QCOMPARE(forms::withdrawRefusal(k.title, true, true, approved, QStringLiteral("张三"), QStringLiteral("李四")).value_or(QString()),
                 QStringLiteral("请原审批人张三进行撤消操作。"));
        // The stored approver's name carries blanks on both sides and still matches 张三, so a
        // padded column does not lock the approver out.
        QVERIFY(!forms::withdrawRefusal(k.title, true, true, approved, QStringLiteral(" 张三 "), QStringLiteral("张三")));
        // Even the right person has nothing to withdraw on an unapproved record.
        QVERIFY(forms::withdrawRefusal(k.title, true, true, fresh, QStringLiteral("张三"), QStringLiteral("张三")));
        // The number is trimmed for the title. The three captions also differ in form: a quotation
        // puts its number after "--" and uses full-width brackets when read-only, while the
        // read-only inquiry shows no number and uses plain brackets.
        QCOMPARE(k.windowCaption(false, QStringLiteral(" Q'1 ")), QStringLiteral("报价单--Q'1"));
        QCOMPARE(k.windowCaption(true, QStringLiteral("Q'1")), QStringLiteral("报价单（只读）--Q'1"));
        QCOMPARE(inquiryKind().windowCaption(true, QStringLiteral("X1")), QStringLiteral("询价单(只读)"));
    }

    // ---- cost forecast ----------------------------------------------------------------------

    void calculateCost_data()
    {
        // Header: commission 3 %, management fee 2 %, RMB fees 500, forecast rate and US dollar
        // rate 6.5. Worked by hand (half to even):
        //   折人民币 = 10000 × 6.5 = 65000; 佣金人民币 = 300 × 6.5 = 1950;
        //   freight 1000 in RMB: 管理费 = 2 % × (65000 − 1950 − 1000) = 1241,
        //   预计支出 = 1950 + 1000 + 1241 + 500 + 50000 = 54691, 预计折美元 = 63050 ÷ 6.5 = 9700,
        //   yccost = (54691 − 4000 − 1950) ÷ 9700 = 5.02484… → 5.0248.
        //   The same freight paid in USD: 预计折美元 = 62050 ÷ 6.5 = 9546.15,
        //   yccost = (54691 − 4000 − 1950 − 1000) ÷ 9546.15 = 5.00107… → 5.0011.
        //   500 in USD: 管理费 1251, 预计支出 54201, 预计折美元 62550 ÷ 6.5 = 9623.08,
        //   yccost = 47751 ÷ 9623.08 = 4.9621; 500 in CNY: 预计折美元 9700, yccost 48251 ÷ 9700 = 4.9743.
        //   Sums to four decimals: 1234.56789 → 1234.5679, 50000.12344 → 50000.1234;
        //   折人民币 8024.69, 佣金人民币 240.76, 管理费 155.68, 预计支出 50896.5634,
        //   预计折美元 (8024.69 − 240.76) ÷ 6.5 = 1197.53, yccost 46655.8034 ÷ 1197.53 = 38.9600.
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("yjghamt");
        QTest::addColumn<double>("tax");
        // The tax refund expected on the purchase. It is taken off the expenses before the
        // division, as the 4000 in the worked figures shows.
        QTest::addColumn<double>("freight");
        QTest::addColumn<QString>("frtcurency");
        QTest::addColumn<double>("expAmount");
        QTest::addColumn<double>("expYjamt");
        QTest::addColumn<QVariant>("expYccost"); // invalid: empty
        QTest::newRow("freight in RMB") << 10000.0 << 50000.0 << 4000.0 << 1000.0 << QStringLiteral("RMB") << 10000.0 << 50000.0 << QVariant(5.0248);
        QTest::newRow("freight in USD") << 10000.0 << 50000.0 << 4000.0 << 1000.0 << QStringLiteral("USD") << 10000.0 << 50000.0 << QVariant(5.0011);
        QTest::newRow("500 in USD") << 10000.0 << 50000.0 << 4000.0 << 500.0 << QStringLiteral("USD") << 10000.0 << 50000.0 << QVariant(4.9621);
        // The code in small letters is meant: the freight has to be recognised as RMB in any case
        // and under either code. Treated as a foreign currency it would give 4.9621, the result of
        // the row before.
        QTest::newRow("500 in CNY") << 10000.0 << 50000.0 << 4000.0 << 500.0 << QStringLiteral("cny") << 10000.0 << 50000.0 << QVariant(4.9743);
        QTest::newRow("four decimals") << 1234.56789 << 50000.12344 << 4000.0 << 0.0 << QString() << 1234.5679 << 50000.1234 << QVariant(38.96);
        // Without a purchase amount there is no cost to forecast, so the figure is expected to be
        // empty and not zero.
        QTest::newRow("no purchase amount") << 10000.0 << 0.0 << 0.0 << 0.0 << QString() << 10000.0 << 0.0 << QVariant();
        // The dollar amount is the divisor of the forecast. When it is zero there is no quotient,
        // and the figure is empty again.
        QTest::newRow("no dollar amount") << 0.0 << 50000.0 << 4000.0 << 0.0 << QString() << 0.0 << 50000.0 << QVariant();
    }
    // Commission, fee rate, RMB fees and the two rates are the same in each row; the table varies
    // the amounts and the freight.
    void calculateCost()
    {
        QFETCH(double, amount);
        QFETCH(double, yjghamt);
        QFETCH(double, tax);
        QFETCH(double, freight);
        QFETCH(QString, frtcurency);
        QFETCH(double, expAmount);
        QFETCH(double, expYjamt);
        QFETCH(QVariant, expYccost);
        rules::QuotationEstimateInput h;
        // Commission and fee rate are percentages: 3 means 3 %, which makes 300 of an amount of
        // 10000.
        h.yjrate = 6.5; h.commission = 3; h.feerate = 2; h.gnfee = 500; h.yjusdrate = 6.5;
        h.frtrmb = freight; h.frtcurency = frtcurency;
        h.yccost = 9.9; // an earlier figure, never kept
        // The namespace is written out because the test slot has the same name and would hide the
        // function.
        const CostFigures f = quotations::calculateCost({amount, yjghamt, tax}, h);
        QCOMPARE(f.amount, expAmount);
        QCOMPARE(f.yjamt, expYjamt);
        // A change is demanded even where the result is empty; otherwise the earlier 9.9 would
        // stay in the record as if it were still valid.
        QVERIFY(f.yccost.change);
        QCOMPARE(f.yccost.value.has_value(), expYccost.isValid());
        // The value is already rounded to four decimals, so the tolerance only absorbs the
        // conversion to double and would not hide a wrong last digit.
        if (expYccost.isValid())
            QVERIFY2(qAbs(double(*f.yccost.value) - expYccost.toDouble()) < 1e-9, qPrintable(QString::number(double(*f.yccost.value), 'f', 6)));
    }

    // The arguments are two groups of three, for the freight and for the other fees: the amount,
    // its value in RMB and its currency. An amount that is entered makes the other two of its
    // group compulsory.
    void costCloseChecks()
    {
        // Joins each message with the field it points to, so that one comparison covers the text,
        // the field and the order of the checks.
        auto messages = [](const QList<CostCheck> &checks) {
            QStringList m;
            for (const CostCheck &c : checks)
                m << c.message + QStringLiteral("@") + c.field;
            return m;
        };
        QCOMPARE(messages(priceCostCloseChecks(100, 0, {}, 0, 0, {})),
                 (QStringList{QStringLiteral("请输入折人民币运费.@frtrmb"), QStringLiteral("请输入运费币种.@frtcurency")}));
        // A currency of blanks only counts as missing. The freight group is all zero and raises
        // nothing.
        QCOMPARE(messages(priceCostCloseChecks(0, 0, {}, 50, 325, QStringLiteral(" "))), QStringList{QStringLiteral("请输入其他费用币种.@othcurency")});
        // The freight is complete, so only the other fees are reported, for the RMB value that is
        // still 0.
        QCOMPARE(messages(priceCostCloseChecks(100, 650, QStringLiteral("USD"), 50, 0, QStringLiteral("RMB"))), QStringList{QStringLiteral("请输入折人民币其他费用.@othrmb")});
        QVERIFY(priceCostCloseChecks(0, 0, {}, 0, 0, {}).isEmpty());
    }

    // ---- repricing and columns ------------------------------------------------------------------

    void reprice_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("percent");
        QTest::addColumn<int>("prcsize");
        QTest::addColumn<double>("expected");
        QTest::newRow("1.23 +10%, 2 decimals") << 1.23 << 10.0 << 2 << 1.35;   // 1.353
        QTest::newRow("12 +10%, 0 decimals") << 12.0 << 10.0 << 0 << 13.0;    // 13.2
        QTest::newRow("10 +4.5%, 0 decimals") << 10.0 << 4.5 << 0 << 10.0;    // 10.45
        // A change of 0 % leaves the rounding alone to be seen: 2.5 lies exactly between two whole
        // numbers and goes to the even 2, where rounding half up would give 3.
        QTest::newRow("half to even") << 2.5 << 0.0 << 0 << 2.0;
        // A negative percentage lowers the price: 3 × 0.95 = 2.85, which needs no rounding at
        // three decimals.
        QTest::newRow("lower by 5%") << 3.0 << -5.0 << 3 << 2.85;
        QTest::newRow("six decimals") << 0.123456 << 1.0 << 6 << 0.124691;    // 0.12469056
    }
    void reprice()
    {
        QFETCH(double, price);
        QFETCH(double, percent);
        QFETCH(int, prcsize);
        QFETCH(double, expected);
        // QCOMPARE compares doubles with a small relative tolerance, so the result does not have
        // to be the same bit pattern as the literal.
        QCOMPARE(repricedUnitPrice(price, percent, prcsize), expected);
    }

    // The parser drops surrounding blanks and a closing percent sign and accepts a negative
    // number. Other text gives no value, which the editor turns into a message instead of
    // repricing by some guess.
    void percentText()
    {
        QCOMPARE(parsePercent(QStringLiteral(" 10 ")), std::optional<double>(10));
        QCOMPARE(parsePercent(QStringLiteral("-4.5%")), std::optional<double>(-4.5));
        QVERIFY(!parsePercent(QStringLiteral("abc")));
        QVERIFY(!parsePercent(QString()));
        // The comma is not taken as a decimal sign. Refusing the text is better than repricing by
        // 1 or 15 percent.
        QVERIFY(!parsePercent(QStringLiteral("1,5")));
    }

    void priceColumns_data()
    {
        QTest::addColumn<bool>("priceRight");
        QTest::addColumn<bool>("caigou");
        QTest::addColumn<bool>("xiaoshou");
        QTest::addColumn<bool>("show");
        // The column names in alphabetical order, parted by blanks, as the test joins them.
        QTest::addColumn<QString>("hidden");
        // With every right given, the purchase price is still hidden until the setting is on as
        // well.
        QTest::newRow("all flags, setting off") << true << true << true << false << QStringLiteral("gcprice");
        QTest::newRow("all flags, setting on") << true << true << true << true << QString();
        // Without the price right the flags and the setting count for nothing and all three price
        // columns are hidden.
        QTest::newRow("no price right") << false << true << true << true << QStringLiteral("amount gcprice unitprice");
        // Each flag guards its own columns: caigou the purchase price here, xiaoshou the unit
        // price and the amount in the next row.
        QTest::newRow("no purchase flag") << true << false << true << true << QStringLiteral("gcprice");
        QTest::newRow("no sales flag") << true << true << false << true << QStringLiteral("amount unitprice");
    }
    void priceColumns()
    {
        QFETCH(bool, priceRight);
        QFETCH(bool, caigou);
        QFETCH(bool, xiaoshou);
        QFETCH(bool, show);
        QFETCH(QString, hidden);
        // The fourth value is held at true here and stands for the profit fields; the last check
        // of this test turns only that one off and expects them to be hidden.
        const HiddenPrices h = hiddenPrices({priceRight, caigou, xiaoshou, true, show});
        QStringList got(h.columns.cbegin(), h.columns.cend());
        // Sorted before joining, so the comparison does not rest on the order in which the
        // function collects the names.
        got.sort();
        QCOMPARE(got.join(QStringLiteral(" ")), hidden);
        QVERIFY(!h.profitFields);
        QVERIFY(hiddenPrices({true, true, true, false, true}).profitFields);
    }

    // Checks texts that depend on a stored word: the unit system picks the units in the captions,
    // and the sort choice picks the column the lines are ordered by.
    void captionsAndLinks()
    {
        const auto metric = measureCaptions(QStringLiteral("公制"));
        QCOMPARE(metric.first(), qMakePair(QStringLiteral("grsctn"), QStringLiteral("外箱|毛重(KGS)")));
        QCOMPARE(metric.last(), qMakePair(QStringLiteral("meas1"), QStringLiteral("体积小计(CBM)")));
        const auto imperial = measureCaptions(QStringLiteral("英制"));
        // Metric and imperial captions use the same fields in the same places, so the position can
        // be checked along with the text.
        QCOMPARE(imperial.at(2), qMakePair(QStringLiteral("length"), QStringLiteral("外箱|长(IN)")));
        QCOMPARE(imperial.at(5), qMakePair(QStringLiteral("meas"), QStringLiteral("外箱|体积(CBFT)")));
        QCOMPARE(lineOrderSql(QStringLiteral("公司货号")).endsWith(QStringLiteral("order by gsitem")), true);
        QCOMPARE(lineOrderSql(QStringLiteral("序号")).endsWith(QStringLiteral("order by item")), true);
        // The number is trimmed, while the apostrophe and the ampersand stay as they are. The
        // subject is plain text at this point; encoding it is a matter for the link it goes into.
        QCOMPARE(mailSubject(QStringLiteral(" Q'1 & 2 ")), QStringLiteral("QUOTATION:Q'1 & 2"));
    }

    // ---- the window on a database -----------------------------------------------------------------

    void openAndRights_data() { kvtest::addDbKinds(); }
    // Follows one quotation through the whole life of the window: opening, the customer card, a
    // change and a save, the mail link, and a close whose save collides with another user's
    // change.
    void openAndRights()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        // The apostrophe is there on purpose: a statement that pasted the number into its text
        // unescaped would fail on it.
        const QString no = QStringLiteral("Q'OPEN");
        // The stored amount of 999 contradicts the line, 2.5 × 100 = 250, so the later checks can
        // tell which of the two figures is shown and which is stored.
        QVERIFY(addQuotation(db, no, {{1, "G1", 2.5, 100}}, {{QStringLiteral("amount"), 999.0}}));
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openQuote(no);
        QVERIFY(ed);
        QCOMPARE(ed->number(), no);
        QVERIFY(!ed->isReadOnly());
        QCOMPARE(ed->windowTitle(), QStringLiteral("报价单--Q'OPEN"));
        QCOMPARE(session().ModuleCode, 2);
        QVERIFY(ed->rights().modify);
        QCOMPARE(ed->rights().modifyScope, QStringLiteral("全部"));
        // Activation: the amount from the lines, not written until saved.
        QCOMPARE(dtmdlBusiness->dataset(QStringLiteral("adodtstPrice"))->num(QStringLiteral("amount")), 250.0);
        QCOMPARE(one(db, QStringLiteral("select amount from price where pricelist_id=:n"), {{QStringLiteral("n"), no}}).toDouble(), 999.0);
        // The customer card and the customers the field finds; the view leaves them alone.
        QCOMPARE(ed->customerForm()->controlAs<QPlainTextEdit>(QStringLiteral("customer"))->toPlainText(), QStringLiteral("C1 Trading Ltd"));
        // Without a reference row the person picks his own customers: C1, not 赵六's C2.
        auto offered = [ed] {
            // An empty beginning matches whatever the source offers, up to 100 rows, so the result
            // is the set of customers this person can pick.
            QStringList keys;
            for (const forms::LookupRow &r : forms::rowsBeginningWith(ed->customerSource(), QString(), 100))
                keys << r.key;
            return keys;
        };
        QCOMPARE(offered(), QStringList{QStringLiteral("C1")});
        ed->showCustomer();
        QVERIFY(partners::TfrmCustomerEdit::instance());
        QCOMPARE(partners::TfrmCustomerEdit::instance()->mode(), partners::TfrmCustomerEdit::Mode::View);
        // Asked again while the customer view is open, because the view must not change what the
        // field of the quotation finds.
        QCOMPARE(offered(), QStringList{QStringLiteral("C1")});
        partners::TfrmCustomerEdit::instance()->close();
        // A chosen currency brings its dollar rate, found by its code in any letter case.
        Dataset *price = dtmdlBusiness->dataset(QStringLiteral("adodtstPrice"));
        price->setValue(QStringLiteral("curency"), QStringLiteral("eur"));
        QCOMPARE(price->num(QStringLiteral("usdrate")), 0.92);
        price->setValue(QStringLiteral("terms"), QStringLiteral("FOB NINGBO"));
        // KV_SCREENSHOTS=folder: the window as a user sees it.
        if (const QString shots = qEnvironmentVariable("KV_SCREENSHOTS"); !shots.isEmpty()) {
            // This branch runs only with the variable set, and the flags it grants stay for the
            // rest of the test. The checks after it must therefore hold with them and without
            // them.
            for (Right r : {Right::caigou, Right::xiaoshou, Right::yingkui})
                kvtest::grant(r);
            // The rights were granted after the window opened; activating it again makes it apply
            // them before the picture is taken.
            ed->activate();
            ed->resize(1280, 860);
            QTest::qWait(50);
            ed->grab().save(shots + QStringLiteral("/quotation-") + QTest::currentDataTag() + QStringLiteral(".png"));
            // The dialog gets the recalculation as a callback into the editor, so the figures it
            // shows come from the same routine as the window's own.
            TfrmPriceCost dlg(ed, price, [ed] { ed->CalculateCost(); }, false);
            dlg.show();
            QTest::qWait(50);
            dlg.grab().save(shots + QStringLiteral("/pricecost-") + QTest::currentDataTag() + QStringLiteral(".png"));
            dlg.done(0);
        }
        // The figures per dollar show four decimals (2.1685, not 2.17).
        price->setValue(QStringLiteral("yccost"), 2.1685);
        QCOMPARE(ed->form()->controlAs<QLineEdit>(QStringLiteral("yccost"))->text(), QStringLiteral("2.1685"));
        QVERIFY(ed->save());
        QCOMPARE(one(db, QStringLiteral("select terms from price where pricelist_id=:n"), {{QStringLiteral("n"), no}}).toString(), QStringLiteral("FOB NINGBO"));
        // The save replaces the stored 999 with the 250 that was only displayed until now.
        QCOMPARE(one(db, QStringLiteral("select amount from price where pricelist_id=:n"), {{QStringLiteral("n"), no}}).toDouble(), 250.0);

        // The mail link: the customer's address with the quotation as subject.
        QList<QUrl> opened;
        // The hook receives the link in place of the desktop's mail program. It refers to a local
        // list and is therefore taken out again right after the call.
        setOpenUrlHook([&opened](const QUrl &url) { opened << url; });
        ed->mailCustomer();
        setOpenUrlHook({});
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().scheme(), QStringLiteral("mailto"));
        QCOMPARE(opened.first().path(), QStringLiteral("buyer@example.com"));
        // The subject is encoded inside the link, so it is decoded fully before the comparison.
        QCOMPARE(QUrlQuery(opened.first()).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("QUOTATION:Q'OPEN"));

        // A close whose save another user's change refuses says what the other did; the
        // answer "重新读取" keeps the window with the record as stored now.
        QPointer<TfrmPriceEdit> alive(ed);
        price->setValue(QStringLiteral("terms"), QStringLiteral("CIF HAMBURG"));
        // The connection name contains the data row's tag, so the runs for the two database kinds
        // do not share a name.
        Db other = kvtest::secondConnection(db, QStringLiteral("openOther") + QTest::currentDataTag());
        // The other user changes a different column from the one edited here. The save is refused
        // all the same, so the conflict is judged by the record and not by the field.
        QVERIFY(exec(other, QStringLiteral("update price set payment='T/T' where pricelist_id=:n"), {{QStringLiteral("n"), no}}));
        // close() returns false because the window refuses to go; the guarded pointer checked next
        // would be null had it been deleted.
        QVERIFY(!ed->close());
        QVERIFY(alive);
        // What the other did: changed the quotation, and the change is kept.
        QVERIFY2(boxes.shown.last().contains(QStringLiteral("已被其他用户修改，对方的修改已保存。你所做的修改未被保存。")), qPrintable(boxes.shown.last()));
        // The unsaved CIF HAMBURG is gone: the field is back at the value of the last successful
        // save, and the next line shows the other user's payment beside it.
        QCOMPARE(price->str(QStringLiteral("terms")), QStringLiteral("FOB NINGBO"));
        QCOMPARE(price->str(QStringLiteral("payment")), QStringLiteral("T/T"));
        QCOMPARE(one(db, QStringLiteral("select terms from price where pricelist_id=:n"), {{QStringLiteral("n"), no}}).toString(), QStringLiteral("FOB NINGBO"));
        closeQuietly(ed);
        QVERIFY(!TfrmPriceEdit::instance());
    }

    // The customer is typed, never chosen from a box that holds every customer: a key or a
    // name in any letter case takes a customer within the person's scope and the card
    // follows; a customer outside the scope is not found and the quotation keeps its own.
    void customerIsTyped_data() { kvtest::addDbKinds(); }
    // Types into the field as a user would, first a name within the person's scope and then a
    // number outside it, and finally opens a quotation whose stored customer number is in small
    // letters.
    void customerIsTyped()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("Q'TYPED");
        QVERIFY(addQuotation(db, no, {{1, "G1", 2.5, 100}}));
        // Number, name and short name are all different, so the checks can tell by what the
        // customer was found and what the label shows. The salesman 张三 puts the customer within
        // the person's scope.
        QVERIFY(kvtest::insert(db, QStringLiteral("customer"),
                               {{QStringLiteral("cust_id"), QStringLiteral("C3")}, {QStringLiteral("customer"), QStringLiteral("Nordic Toys AB")},
                                {QStringLiteral("brief"), QStringLiteral("NORDIC")}, {QStringLiteral("fenlei"), QStringLiteral("客户")},
                                {QStringLiteral("catrgory"), QStringLiteral("国外客户")}, {QStringLiteral("salesman"), QStringLiteral("张三")},
                                {QStringLiteral("depart"), QStringLiteral("业务一部")}}));
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openQuote(no);
        QVERIFY(ed);
        ed->show();
        // The field needs a shown window before it can take the focus and the typed keys.
        QVERIFY(QTest::qWaitForWindowExposed(ed));
        Dataset *price = dtmdlBusiness->dataset(QStringLiteral("adodtstPrice"));
        auto *box = ed->form()->controlAs<forms::LookupSearch>(QStringLiteral("cust_id"));
        QVERIFY(box);
        QCOMPARE(box->accessibleName(), QStringLiteral("客户编号"));
        QCOMPARE(box->text(), QStringLiteral("C1"));

        // A name in other letters' case: Enter takes its customer, the card shows it.
        box->setFocus();
        // The typed text has to replace the C1 that is in the field; without the selection it
        // would be added to it.
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("nordic toys ab"));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(price->str(QStringLiteral("cust_id")), QStringLiteral("C3"));
        // The label carries the short name, while the card below it carries the full one.
        QCOMPARE(box->nameLabel()->text(), QStringLiteral("NORDIC"));
        QCOMPARE(ed->customerForm()->controlAs<QPlainTextEdit>(QStringLiteral("customer"))->toPlainText(), QStringLiteral("Nordic Toys AB"));

        // 赵六's C2 is outside 张三's scope: not found, the customer stays.
        QTest::mouseClick(box, Qt::LeftButton);
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("c2"));
        QTest::keyClick(box, Qt::Key_Return);
        // The message repeats the text as it was typed, small letter included. Afterwards both the
        // record and the field are back at C3.
        QVERIFY(!boxes.shown.isEmpty() && boxes.shown.last().startsWith(QStringLiteral("客户编号“c2”不存在")));
        QCOMPARE(price->str(QStringLiteral("cust_id")), QStringLiteral("C3"));
        QCOMPARE(box->text(), QStringLiteral("C3"));
        // Throws away the change to C3, so that nothing is left unsaved when the next quotation is
        // opened in the same window.
        ed->discard();

        // A quotation that stores its customer's number in other letters' case shows the name.
        const QString lower = QStringLiteral("Q'LOWER");
        QVERIFY(addQuotation(db, lower, {{1, "G1", 2.5, 100}}, {{QStringLiteral("cust_id"), QStringLiteral("c3")}}));
        // The editor is a single window: opening another quotation gives back the same object, so
        // the field pointer taken above stays good.
        QCOMPARE(openQuote(lower), ed);
        // The lookup ignores the case, but the field keeps the stored spelling and does not
        // rewrite it on display.
        QCOMPARE(box->text(), QStringLiteral("c3"));
        QCOMPARE(box->nameLabel()->text(), QStringLiteral("NORDIC"));
        closeQuietly(ed);
    }

    // New on the page: the number dialog's quotation with its first line, opened by the
    // editor registered for the page; the page's list finds it after a save.
    void newThroughPage_data() { kvtest::addDbKinds(); }
    // Makes the record through the numbering, opens it by way of the registered editor and saves
    // it, which is the path New takes from the page.
    void newThroughPage()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        numbering::NewRecordContext c;
        c.salesman = session().CurrentUserName;
        c.depart = session().CurrentDepart;
        c.today = QDate::currentDate();
        // The number goes in with small letters and comes back as Q'NEW, so the test goes on with
        // created.key and not with the text it typed.
        const numbering::Creation created = numbering::createNumberedRecord(db, 2, QStringLiteral("q'new"), c);
        QVERIFY2(created.ok(), qPrintable(created.message));
        Dataset list(db);
        list.setSql(QStringLiteral("select pricelist_id, wdate from price order by pricelist_id"));
        // The list is opened after the record was made and so contains it already.
        QVERIFY(list.open());
        installKinds();
        lists::RecordRequest r;
        r.moduleCode = 2;
        r.key = created.key;
        r.newRecord = true;
        // The request holds a plain pointer to a local dataset. The window is closed before the
        // test ends, while the list still exists.
        r.list = &list;
        kvtest::MessageBoxes boxes;
        QVERIFY(lists::openRecordView(lists::RecordView::Editor, r));
        TfrmPriceEdit *ed = TfrmPriceEdit::instance();
        QVERIFY(ed);
        QCOMPARE(ed->number(), QStringLiteral("Q'NEW"));
        Dataset *lines = ed->lineGrid()->dataset();
        // The new record comes with its first line, numbered 1, so the user can start typing at
        // once.
        QCOMPARE(lines->recordCount(), 1);
        QCOMPARE(lines->num(QStringLiteral("item")), 1.0);
        QCOMPARE(lines->str(QStringLiteral("punit")), QStringLiteral("一"));
        QVERIFY(!ed->isReadOnly());
        list.first();
        // A change is needed here to give the save something to write.
        dtmdlBusiness->dataset(QStringLiteral("adodtstPrice"))->setValue(QStringLiteral("expiry"), 30);
        QVERIFY(ed->save());
        QCOMPARE(list.str(QStringLiteral("pricelist_id")), QStringLiteral("Q'NEW"));
        // The same quotation again: the one window, raised.
        QVERIFY(lists::openRecordView(lists::RecordView::Editor, r));
        QCOMPARE(TfrmPriceEdit::instance(), ed);
        closeQuietly(ed);
        lists::registerEditor(2, {});
    }

    void approval_data() { kvtest::addDbKinds(); }
    // Goes through approving, a withdrawal by the wrong person, closing and opening again, a
    // withdrawal by the approver, and an approval whose write fails.
    void approval()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("Q'AP");
        QVERIFY(addQuotation(db, no, {{1, "G1", 2, 10}}));
        setSwitch(db, true);
        // Approval needs the switch and the person's flag. Both are in place before the window
        // opens, so the commands are already enabled in the first check.
        kvtest::grant(Right::bjsp);
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openQuote(no);
        QVERIFY(ed);
        QVERIFY(ed->commandAction(int(Command::Approve))->isEnabled());
        QVERIFY(!ed->commandAction(int(Command::Withdraw))->isEnabled());
        // The dataset belongs to the data module and not to the window, so this pointer is still
        // used after the window has been closed and opened again.
        Dataset *price = dtmdlBusiness->dataset(QStringLiteral("adodtstPrice"));
        // Left unsaved on purpose: approving has to write this pending change together with the
        // state.
        price->setValue(QStringLiteral("terms"), QStringLiteral("CIF"));
        ed->approve();
        // Written at once, with the header's pending change.
        const QVariantMap k{{QStringLiteral("n"), no}};
        QCOMPARE(one(db, QStringLiteral("select zt from price where pricelist_id=:n"), k).toString(), QStringLiteral("已审批"));
        QCOMPARE(one(db, QStringLiteral("select spr from price where pricelist_id=:n"), k).toString(), QStringLiteral("张三"));
        QCOMPARE(one(db, QStringLiteral("select terms from price where pricelist_id=:n"), k).toString(), QStringLiteral("CIF"));
        QVERIFY(ed->isReadOnly());
        QCOMPARE(ed->windowTitle(), QStringLiteral("报价单（只读）--Q'AP"));
        if (const QString shots = qEnvironmentVariable("KV_SCREENSHOTS"); !shots.isEmpty()) {
            ed->resize(1280, 700);
            QTest::qWait(50);
            ed->grab().save(shots + QStringLiteral("/quotation-approved-") + QTest::currentDataTag() + QStringLiteral(".png"));
        }
        QVERIFY(!ed->commandAction(int(Command::AddLine))->isEnabled());
        QVERIFY(ed->commandAction(int(Command::Withdraw))->isEnabled());
        // A changing command on the approved quotation says why not.
        QVERIFY(!ed->repriceBy(QStringLiteral("10")));
        QCOMPARE(boxes.shown.last(), QStringLiteral("该报价已审批过，不能修改"));

        // Someone else may not withdraw.
        session().CurrentUserName = QStringLiteral("李四");
        ed->withdraw();
        QCOMPARE(boxes.shown.last(), QStringLiteral("请原审批人张三进行撤消操作。"));
        QCOMPARE(one(db, QStringLiteral("select zt from price where pricelist_id=:n"), k).toString(), QStringLiteral("已审批"));
        session().CurrentUserName = QStringLiteral("张三");

        // The approval stays written when the window closes without saving.
        session().ConfirmEditorClose = true;
        boxes.answerYes = true;
        QVERIFY(ed->close());
        // A closed window is deleted by a posted event. Without a running event loop the test has
        // to deliver it, so that the next openQuote starts with a new window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(boxes.shown.contains(QStringLiteral("确认退出吗？")));
        QCOMPARE(one(db, QStringLiteral("select zt from price where pricelist_id=:n"), k).toString(), QStringLiteral("已审批"));

        // The approver withdraws: written at once, editable again.
        ed = openQuote(no);
        QVERIFY(ed->isReadOnly());
        ed->withdraw();
        QCOMPARE(one(db, QStringLiteral("select zt from price where pricelist_id=:n"), k).toString(), QStringLiteral("未审批"));
        // The approver and the date are cleared to null rather than to an empty text.
        QVERIFY(one(db, QStringLiteral("select spr from price where pricelist_id=:n"), k).isNull());
        QVERIFY(one(db, QStringLiteral("select sprq from price where pricelist_id=:n"), k).isNull());
        QVERIFY(!ed->isReadOnly());

        // A failed write leaves the approval unset, in the database and in the window.
        Db other = kvtest::secondConnection(db, QStringLiteral("approvalOther") + QTest::currentDataTag());
        // Changes the row behind the open window, so the approval that follows meets a record that
        // is no longer the one it read.
        QVERIFY(exec(other, QStringLiteral("update price set terms='changed' where pricelist_id=:n"), k));
        ed->approve();
        QCOMPARE(one(db, QStringLiteral("select zt from price where pricelist_id=:n"), k).toString(), QStringLiteral("未审批"));
        // The dataset has to be put back too; otherwise the window would show an approval that the
        // database does not have.
        QCOMPARE(price->str(QStringLiteral("zt")), QStringLiteral("未审批"));
        QVERIFY(!ed->isReadOnly());
        // Turned off so that the closing below raises no question.
        session().ConfirmEditorClose = false;
        closeQuietly(ed);
        setSwitch(db, false);
    }

    void deleteQuotation_data() { kvtest::addDbKinds(); }
    // Deletes the same quotation three times: once with a forced failure, once answered with no,
    // once for good. The four counts are compared after each attempt.
    void deleteQuotation()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("Q'DEL");
        QVERIFY(addQuotation(db, no, {{1, "G1", 2, 10}, {2, "G2", 3, 10}}));
        QVERIFY(kvtest::insert(db, QStringLiteral("pricephoto"), {{QStringLiteral("pricelist_id"), no}, {QStringLiteral("gsitem"), QStringLiteral("G1")}}));
        QVERIFY(kvtest::insert(db, QStringLiteral("priceatch"), {{QStringLiteral("pricelist_id"), no}, {QStringLiteral("category"), QStringLiteral("报价")}, {QStringLiteral("subject"), QStringLiteral("mail")}}));
        // The same number under another category. Deleting the quotation must spare this row,
        // which is why the last count ends at 1 and not at 0.
        QVERIFY(kvtest::insert(db, QStringLiteral("priceatch"), {{QStringLiteral("pricelist_id"), no}, {QStringLiteral("category"), QStringLiteral("合同")}, {QStringLiteral("subject"), QStringLiteral("other")}}));
        const QVariantMap k{{QStringLiteral("n"), no}};
        // Counts in a fixed order: header, lines, pictures, follow-up rows. The start {1, 2, 1, 2}
        // is the one header, two lines, one picture and two follow-ups inserted above.
        auto rows = [&] {
            return QList<int>{countOf(db, QStringLiteral("select count(*) from price where pricelist_id=:n"), k),
                              countOf(db, QStringLiteral("select count(*) from pricelst where pricelist_id=:n"), k),
                              countOf(db, QStringLiteral("select count(*) from pricephoto where pricelist_id=:n"), k),
                              countOf(db, QStringLiteral("select count(*) from priceatch where pricelist_id=:n"), k)};
        };
        QCOMPARE(rows(), (QList<int>{1, 2, 1, 2}));
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openQuote(no);
        QVERIFY(ed);
        QPointer<TfrmPriceEdit> alive(ed);

        // A failure rolls everything back and keeps the window.
        QVERIFY(exec(db, QStringLiteral("alter table priceatch rename to priceatch_away")));
        ed->deleteQuotation();
        // Renamed back before the first check, so that a failing check does not leave the table
        // missing.
        QVERIFY(exec(db, QStringLiteral("alter table priceatch_away rename to priceatch")));
        QVERIFY(boxes.shown.contains(QStringLiteral("删除当前报价单？")));
        QVERIFY(boxes.shown.last().startsWith(QStringLiteral("删除失败")));
        QVERIFY(alive);
        // The header, the lines and the picture are all still there although only the last table
        // was away, so the deletes belong to one transaction.
        QCOMPARE(rows(), (QList<int>{1, 2, 1, 2}));

        // "No" changes nothing; "yes" removes the quotation and closes the window.
        boxes.answerYes = false;
        ed->deleteQuotation();
        QVERIFY(alive);
        QCOMPARE(rows(), (QList<int>{1, 2, 1, 2}));
        boxes.answerYes = true;
        ed->deleteQuotation();
        // Delivers the posted deletion; until then the guarded pointer would still be set.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive);
        QCOMPARE(rows(), (QList<int>{0, 0, 0, 1})); // the contract's follow-up row stays
    }

    void lines_data() { kvtest::addDbKinds(); }
    // Works on one quotation from start to end, so each block builds on the line numbers the block
    // before it left behind.
    void lines()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("Q'LN");
        // The numbers 1, 2, 3, 5, 6 leave 4 free for the insertion test, G2 stands on two lines
        // for the picture test, and the items "9" and "10" order differently as text and as
        // numbers.
        QVERIFY(addQuotation(db, no, {{1, "9", 1, 1}, {2, "10", 1, 1}, {3, "G1", 1, 1}, {5, "G2", 1, 1}, {6, "G2", 1, 1}}));
        QVERIFY(kvtest::insert(db, QStringLiteral("pricephoto"), {{QStringLiteral("pricelist_id"), no}, {QStringLiteral("gsitem"), QStringLiteral("G1")}}));
        QVERIFY(kvtest::insert(db, QStringLiteral("pricephoto"), {{QStringLiteral("pricelist_id"), no}, {QStringLiteral("gsitem"), QStringLiteral("G2")}}));
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openQuote(no);
        QVERIFY(ed);
        Dataset *lines = dtmdlBusiness->dataset(QStringLiteral("adodtstPricelst"));
        const QVariantMap k{{QStringLiteral("n"), no}};
        // Reads the numbers from the database, so a line that exists only in the window would be
        // missing from the text. A failing query gives an empty text, which no check expects.
        auto items = [&] {
            QStringList out;
            auto q = db.exec(QStringLiteral("select item from pricelst where pricelist_id=:n order by item"), k);
            while (q && q->next())
                out << QString::number(q->value(0).toDouble());
            return out.join(QStringLiteral(","));
        };

        // After line 2 (3 is taken): the next number above every line; after 3: 4 is free.
        QVERIFY(lines->locate(QStringLiteral("item"), 2));
        ed->addLine();
        // The highest number is 6, so the new line gets 7.
        QCOMPARE(lines->num(QStringLiteral("item")), 7.0);
        QCOMPARE(lines->str(QStringLiteral("unit")), QStringLiteral("PCS"));
        QVERIFY(lines->flag(QStringLiteral("update_new")));
        QVERIFY(lines->locate(QStringLiteral("item"), 3));
        ed->addLine();
        QCOMPARE(lines->num(QStringLiteral("item")), 4.0);
        QCOMPARE(items(), QStringLiteral("1,2,3,4,5,6,7")); // written at once

        // Deleting a line removes its item's picture row, unless another line shows it.
        QVERIFY(lines->locate(QStringLiteral("item"), 3));
        ed->deleteLine();
        QCOMPARE(boxes.shown.last(), QStringLiteral("删除一行？"));
        QCOMPARE(countOf(db, QStringLiteral("select count(*) from pricephoto where pricelist_id=:n and gsitem='G1'"), k), 0);
        QVERIFY(lines->locate(QStringLiteral("item"), 5));
        ed->deleteLine();
        QCOMPARE(countOf(db, QStringLiteral("select count(*) from pricephoto where pricelist_id=:n and gsitem='G2'"), k), 1);
        QCOMPARE(items(), QStringLiteral("1,2,4,6,7"));

        // A typed item number fills the line; its picture comes with the save, not before,
        // and not for a line deleted before the save.
        QVERIFY(lines->locate(QStringLiteral("item"), 4));
        lines->setValue(QStringLiteral("gsitem"), QStringLiteral("G1"));
        // The name comes from the catalogue as soon as the number is set, before the line is
        // posted.
        QCOMPARE(lines->str(QStringLiteral("commodity")), QStringLiteral("BEAR G1"));
        QVERIFY(lines->post());
        QVERIFY(lines->locate(QStringLiteral("item"), 7));
        // G9 is not in the catalogue. The line keeps the number, and the save below has to succeed
        // with it.
        lines->setValue(QStringLiteral("gsitem"), QStringLiteral("G9"));
        QVERIFY(lines->post());
        QCOMPARE(countOf(db, QStringLiteral("select count(*) from pricephoto where pricelist_id=:n and gsitem='G1'"), k), 0);
        QVERIFY(ed->save());
        QCOMPARE(countOf(db, QStringLiteral("select count(*) from pricephoto where pricelist_id=:n and gsitem='G1'"), k), 1);
        QVERIFY(lines->locate(QStringLiteral("item"), 7));
        ed->addLine();
        // Number 7 is the highest, so the line added after it becomes 8.
        QCOMPARE(lines->num(QStringLiteral("item")), 8.0);
        lines->setValue(QStringLiteral("gsitem"), QStringLiteral("G3"));
        QVERIFY(lines->post());
        // The added line is still the current one. Deleting it before the save also has to cancel
        // the picture that G3 would have brought, since the catalogue does have one.
        ed->deleteLine();
        QVERIFY(ed->save());
        QCOMPARE(countOf(db, QStringLiteral("select count(*) from pricephoto where pricelist_id=:n and gsitem='G3'"), k), 0);
        QCOMPARE(items(), QStringLiteral("1,2,4,6,7"));

        // A copied line takes the next free number and is written at once, without a second
        // picture row of its item.
        QVERIFY(lines->locate(QStringLiteral("item"), 1));
        ed->copyLine();
        QCOMPARE(lines->str(QStringLiteral("gsitem")), QStringLiteral("9"));
        // The line after 1 would be 2, which is taken, so the copy goes above the highest number,
        // 7 + 1.
        QCOMPARE(lines->num(QStringLiteral("item")), 8.0);
        QCOMPARE(items(), QStringLiteral("1,2,4,6,7,8"));
        // Removes the copy, which is the current line, so that five lines remain for the repricing
        // counts below.
        ed->deleteLine();

        // Sorting by the company item number orders by its text: 10 before 9.
        Dataset *price = dtmdlBusiness->dataset(QStringLiteral("adodtstPrice"));
        price->setValue(QStringLiteral("paixv"), QStringLiteral("公司货号"));
        // Setting the choice alone does not reorder the lines; this call applies it.
        ed->sortLines();
        QVERIFY(lines->first());
        QStringList order;
        do
            order << lines->str(QStringLiteral("gsitem"));
        while (lines->next());
        // Compared as text, "10" comes before "9" because '1' is less than '9'.
        QVERIFY(order.indexOf(QStringLiteral("10")) < order.indexOf(QStringLiteral("9")));
        price->setValue(QStringLiteral("paixv"), QStringLiteral("序号"));
        ed->sortLines();
        QVERIFY(lines->first());
        QCOMPARE(lines->str(QStringLiteral("gsitem")), QStringLiteral("9"));

        // Repricing: a text that is no number changes nothing; a percentage reprices every
        // line in one write, with its amount.
        QVERIFY(exec(db, QStringLiteral("update pricelst set unitprice=1.23, MOD=100 where pricelist_id=:n"), k));
        // The update went past the dataset, which would otherwise reprice the old figures it
        // holds.
        QVERIFY(lines->requery());
        QVERIFY(!ed->repriceBy(QStringLiteral("ten")));
        QCOMPARE(boxes.shown.last(), QStringLiteral("输入错误，不能调整"));
        QVERIFY(ed->repriceBy(QStringLiteral("10")));
        // 1.23 × 1.1 = 1.353, at two decimals 1.35, and times the quantity 100 that is 135. The
        // five lines are 1, 2, 4, 6 and 7.
        QCOMPARE(countOf(db, QStringLiteral("select count(*) from pricelst where pricelist_id=:n and unitprice=1.35"), k), 5);
        QCOMPARE(countOf(db, QStringLiteral("select count(*) from pricelst where pricelist_id=:n and amount=135"), k), 5);
        closeQuietly(ed);
    }

    // Moving through the lines reads no picture row and leaves the grid where it is until the
    // event loop turns: the picture row asked for after the moves, or shown after that turn,
    // is the current line's.
    void linesMoveWithoutPictureReads_data() { kvtest::addDbKinds(); }
    // Counts the statements that read a picture row while the current line moves, first by keys in
    // the grid and then by code.
    void linesMoveWithoutPictureReads()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("Q'MV");
        QVERIFY(addQuotation(db, no, {{1, "G1", 1, 1}, {2, "G2", 1, 1}, {3, "G3", 1, 1}}));
        // G2 gets no picture row. G1 and G3 carry different bytes, so the content shows whose row
        // was read.
        for (const char *item : {"G1", "G3"})
            QVERIFY(kvtest::insert(db, QStringLiteral("pricephoto"), {{QStringLiteral("pricelist_id"), no}, {QStringLiteral("gsitem"), QString::fromUtf8(item)},
                                                                      {QStringLiteral("photo"), QByteArray("picture of ") + item}}));
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openQuote(no);
        QVERIFY(ed);
        Dataset *lines = ed->lineGrid()->dataset();
        Dataset *photos = dtmdlBusiness->dataset(QStringLiteral("adodtstPricePhoto"));
        QTableView *view = ed->lineGrid()->view();
        QVERIFY(lines->first());
        // Lets the read that the first move asked for take place now, so that it does not count
        // against the moves below.
        QCoreApplication::processEvents();
        QCOMPARE(view->currentIndex().row(), 0);
        // The statements are recorded on the connection the picture dataset itself reads through.
        const Db &own = photos->db();
        auto pictureReads = [&own] {
            int n = 0;
            for (const Db::Statement &s : own.recordedStatements())
                n += s.text.contains(QLatin1String("from pricephoto where pricelist_id"), Qt::CaseInsensitive) ? 1 : 0;
            return n;
        };
        // Down twice in the grid: the third line, and no picture row read.
        own.recordStatements();
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(lines->str(QStringLiteral("gsitem")), QStringLiteral("G3"));
        QCOMPARE(pictureReads(), 0);
        // Asked for: G3's picture row.
        QCOMPARE(photos->str(QStringLiteral("gsitem")), QStringLiteral("G3"));
        // Touching a field of the picture dataset is what makes it read; the row belongs to the
        // line that is current at that moment, not to those passed on the way.
        QCOMPARE(photos->value(QStringLiteral("photo")).toByteArray(), QByteArray("picture of G3"));
        // Code moving through the lines back to the first: the grid's current cell follows,
        // and the picture row shown once the event loop turns is G1's, read once.
        own.recordStatements();
        // Recording has just been started again, so the read of G3 is not counted. Two moves now
        // follow and must lead to a single read.
        QVERIFY(lines->last());
        QVERIFY(lines->first());
        QCOMPARE(view->currentIndex().row(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(pictureReads(), 1);
        QCOMPARE(photos->value(QStringLiteral("photo")).toByteArray(), QByteArray("picture of G1"));
        // A key in the grid moves on from the current line.
        QVERIFY(lines->moveTo(1));
        // Rows count from 0, so moveTo(1) is the second line and one step down is G3. Had the grid
        // kept its old cell, the key would have led to G2.
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(lines->str(QStringLiteral("gsitem")), QStringLiteral("G3"));
        closeQuietly(ed);
    }

    // A save after one line of many changed (a price typed, another line's purchase price and
    // rate, a line added) writes the figures that a sum over every line gives: the header's
    // amount is the lines' amounts as the database adds them, the expected purchase amount is
    // every stored line's purchase price times its quantity as the database adds them, and the
    // refund is each stored line's purchase amount without VAT at its refund rate, in cents, as
    // the database adds them (no line's refund falls on a half cent, so the database's rounding
    // gives the cents that half-to-even gives).
    void saveAfterOneLineKeepsFigures_data() { kvtest::addDbKinds(); }
    // Changes one thing at a time and compares the saved header each time with sums the database
    // makes over all lines, so a total kept up to date by differences cannot drift unnoticed.
    void saveAfterOneLineKeepsFigures()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("Q'SUM");
        QList<Line> many;
        for (int i = 1; i <= 60; ++i)
            many.append({double(i), "G1", 0.13 * i + 0.07, double(3 + i % 7)});
        QVERIFY(addQuotation(db, no, many));
        // Purchase price and refund rate are written before the window opens, so it loads them
        // with the lines.
        QVERIFY(exec(db, QStringLiteral("update pricelst set gcprice=1.17*item, taxrate=13 where pricelist_id=:n"), {{QStringLiteral("n"), no}}));
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openQuote(no);
        QVERIFY(ed);
        Dataset *lines = ed->lineGrid()->dataset();
        Dataset *price = dtmdlBusiness->dataset(QStringLiteral("adodtstPrice"));
        // Gives -1 when the query fails or returns no row, which cannot pass for one of the
        // positive sums.
        auto stored = [&db, &no](const QString &sql) {
            auto q = db.exec(sql, {{QStringLiteral("n"), no}});
            return q && q->next() ? q->value(0).toDouble() : -1.0;
        };
        // Saves and then compares the header with the lines as stored. A check that fails in here
        // leaves only the lambda; the test is marked as failed and goes on.
        auto checkSaved = [&] {
            QVERIFY(ed->save());
            QCOMPARE(stored(QStringLiteral("select amount from price where pricelist_id=:n")),
                     double(num::roundHalfEven(stored(QStringLiteral("select sum(amount) from pricelst where pricelist_id=:n")), 4)));
            const double purchase = double(num::roundHalfEven(stored(QStringLiteral("select sum(gcprice*MOD) from pricelst where pricelist_id=:n")), 4));
            QCOMPARE(stored(QStringLiteral("select yjamt from price where pricelist_id=:n")), purchase);
            // The open dataset must show the same figure as the database, without being read
            // again.
            QCOMPARE(price->num(QStringLiteral("yjamt")), purchase);
            // Guards against a comparison that passes because both sides are zero.
            QVERIFY(purchase > 0);
            const double vat = dtmdlBusiness->ruleContext().setting(QStringLiteral("addtax")).toDouble();
            auto q = db.exec(QStringLiteral("select sum(round(cast(gcprice*MOD*taxrate/(100+:v) as numeric), 2)) from pricelst where pricelist_id=:n"),
                             {{QStringLiteral("n"), no}, {QStringLiteral("v"), vat}});
            QVERIFY(q && q->next());
            const double refund = double(num::roundHalfEven(q->value(0).toDouble(), 4));
            QCOMPARE(stored(QStringLiteral("select tax from price where pricelist_id=:n")), refund);
            QVERIFY(refund > 0);
        };
        // A first save without any change to a line sets the starting point for the differences
        // that follow.
        checkSaved();
        // Rows count from 0, so this is item 42. Only the selling price changes, which moves the
        // header's amount but neither the purchase amount nor the refund.
        QVERIFY(lines->moveTo(41));
        lines->setValue(QStringLiteral("unitprice"), 9.99);
        QVERIFY(lines->post());
        checkSaved();
        QVERIFY(lines->moveTo(12));
        // The opposite case: purchase price and refund rate change while the selling amount stays
        // as it was.
        lines->setValue(QStringLiteral("gcprice"), 33.3);
        lines->setValue(QStringLiteral("taxrate"), 9);
        QVERIFY(lines->post());
        checkSaved();
        // A new line enters the sums without having had an earlier value that could be taken off.
        ed->addLine();
        lines->setValue(QStringLiteral("unitprice"), 1.01);
        lines->setValue(QStringLiteral("MOD"), 7);
        lines->setValue(QStringLiteral("gcprice"), 2.2);
        QVERIFY(lines->post());
        checkSaved();
        closeQuietly(ed);
    }

    // The commodity library gets the editor's line target with the import check.
    void catalogueTarget_data() { kvtest::addDbKinds(); }
    // Looks at the object the editor hands to the commodity library: which quotation it points to,
    // whether it still accepts lines, and what becomes of it when the window closes.
    void catalogueTarget()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("Q'CT");
        QVERIFY(addQuotation(db, no, {{1, "G1", 2, 10}}));
        forms::PickTargetPtr given;
        // Takes the place of the library's window and only keeps the target it is given. It refers
        // to a local variable, so the registration is emptied again at the end of the test.
        forms::registerPicker(QStringLiteral("TfrmMyCommodity"), [&given](QWidget *, forms::PickTargetPtr t, const QVariantMap &) { given = t; });
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openQuote(no);
        QVERIFY(ed);
        ed->importFromCatalogue();
        // Pickers receive the general target type; the document and the refusal are known to the
        // line target only.
        auto target = std::dynamic_pointer_cast<linesources::LineTarget>(given);
        QVERIFY(target);
        QCOMPARE(target->documentKind(), 2);
        QCOMPARE(target->document().key, no);
        QVERIFY(target->alive());
        QVERIFY(!target->refusal());
        QVERIFY(exec(db, QStringLiteral("update price set zt='已审批' where pricelist_id=:n"), {{QStringLiteral("n"), no}}));
        // The state was changed past the dataset, which has to read it again before the target can
        // see it.
        dtmdlBusiness->dataset(QStringLiteral("adodtstPrice"))->requery();
        // The target asks for the state at the time of the call and not when it was handed out, so
        // an approval made while the library is open still stops the import. The approval switch
        // is not turned on here, as this check does not need it.
        QCOMPARE(target->refusal().value_or(QString()), QStringLiteral("该资料已审批，不能修改"));
        closeQuietly(ed);
        // The test still holds the shared pointer, so the object exists; it has to report by
        // itself that its editor is gone.
        QVERIFY(!target->alive());
        forms::registerPicker(QStringLiteral("TfrmMyCommodity"), {});
    }

    void readOnlyActivation_data() { kvtest::addDbKinds(); }
    // Opens an approved quotation whose stored figures do not match its lines and makes sure that
    // showing the right figures writes none of them.
    void readOnlyActivation()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("Q'RO");
        QVERIFY(addQuotation(db, no, {{1, "G1", 2, 100}},
                             {{QStringLiteral("zt"), QStringLiteral("已审批")}, {QStringLiteral("spr"), QStringLiteral("张三")}, {QStringLiteral("amount"), 999.0}, {QStringLiteral("yccost"), 7.5}}));
        const QVariantMap k{{QStringLiteral("n"), no}};
        // Both figures in one text, taken before and after. Activation computes 2 × 100 = 200
        // where 999 is stored, so a stray write would show.
        auto stored = [&] {
            return one(db, QStringLiteral("select amount from price where pricelist_id=:n"), k).toString() + QStringLiteral("/")
                   + one(db, QStringLiteral("select yccost from price where pricelist_id=:n"), k).toString();
        };
        const QString before = stored();
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openQuote(no);
        QVERIFY(ed);
        QVERIFY(ed->isReadOnly());
        Dataset *price = dtmdlBusiness->dataset(QStringLiteral("adodtstPrice"));
        QCOMPARE(price->num(QStringLiteral("amount")), 200.0); // shown from the lines
        // A second activation, as when the user comes back to the window, must not write either.
        ed->activate();
        QVERIFY(!ed->save()); // nothing is written while read-only: the figures are for display
        // The figures on display differ from the stored ones, and the window still closes without
        // holding them to be unsaved changes.
        QVERIFY(ed->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(stored(), before);
        // Nothing may remain queued either, since a later save of the module could write it.
        QVERIFY(!dtmdlBusiness->pendingWrites(TdtmdlBusiness::Record::Quotation)->size());
    }

    void costWindow_data() { kvtest::addDbKinds(); }
    // Checks that the cost dialog refuses to close while an amount lacks its RMB value and
    // currency.
    void costWindow()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("Q'CW");
        QVERIFY(addQuotation(db, no, {{1, "G1", 2, 100}}));
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openQuote(no);
        QVERIFY(ed);
        Dataset *price = dtmdlBusiness->dataset(QStringLiteral("adodtstPrice"));
        // Only the freight amount is entered, so two of the closing checks apply.
        price->setValue(QStringLiteral("freight"), 100.0);
        {
            // The dialog lives in its own block and is destroyed before the editor that its
            // callback uses is closed.
            TfrmPriceCost dlg(ed, price, [ed] { ed->CalculateCost(); }, false);
            dlg.show();
            QCOMPARE(price->num(QStringLiteral("amount")), 200.0);
            dlg.reject();
            // Even leaving by reject is held up, so the dialog is still open and the missing
            // values can be filled in.
            QVERIFY(dlg.isVisible());
            // Only the last two messages are compared; both gaps are reported in one attempt, in
            // the order of the checks.
            QCOMPARE(boxes.shown.mid(boxes.shown.size() - 2), (QStringList{QStringLiteral("请输入折人民币运费."), QStringLiteral("请输入运费币种.")}));
            price->setValue(QStringLiteral("frtrmb"), 650.0);
            price->setValue(QStringLiteral("frtcurency"), QStringLiteral("USD"));
            dlg.reject();
            QVERIFY(!dlg.isVisible());
        }
        closeQuietly(ed);
    }

    // A repricing whose write of a line is refused writes nothing and says so; the lines keep
    // their new prices, pending: the editor counts as changed and its save writes them.
    void failedRepricingLeavesLinesPending_data() { kvtest::addDbKinds(); }
    // Forces the write of one line to fail and follows what happens to the other lines, in the
    // database and in the window.
    void failedRepricingLeavesLinesPending()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("Q'RF");
        QVERIFY(addQuotation(db, no, {{1, "G1", 2, 10}, {2, "G2", 2, 10}, {3, "G3", 2, 10}, {4, "G4", 2, 10}}));
        const QVariantMap k{{QStringLiteral("n"), no}};
        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openQuote(no);
        QVERIFY(ed);
        Dataset *lines = ed->lineGrid()->dataset();
        // The third of four lines is refused. The two before it would keep their new price if each
        // line were written by itself.
        QVERIFY(kvtest::refuseWrites(db, QStringLiteral("pricelst"), QStringLiteral("update"), true, QStringLiteral("NEW.gsitem = 'G3'")));
        QVERIFY(!ed->repriceBy(QStringLiteral("10")));
        QCOMPARE(boxes.shown.last(), Dataset::updateErrorText());
        QCOMPARE(countOf(db, QStringLiteral("select count(*) from pricelst where pricelist_id=:n and unitprice=2 and amount=20"), k), 4);
        // Reads the values by row index, so the current line does not move and no other work is
        // set off.
        auto shown = [lines] {
            QStringList prices;
            const int price = lines->fieldIndex(QStringLiteral("unitprice"));
            for (int r = 0; r < lines->recordCount(); ++r)
                prices << QString::number(lines->valueAt(r, price).toDouble());
            return prices.join(QLatin1Char(' '));
        };
        // The fourth line has the new price as well: the prices are all set in memory, whatever
        // becomes of the write.
        QCOMPARE(shown(), QStringLiteral("2.2 2.2 2.2 2.2"));
        QVERIFY(ed->isDirty());

        // Takes the refusal away, so the save below can write the pending prices without a second
        // repricing, which would give 2.42.
        QVERIFY(kvtest::refuseWrites(db, QStringLiteral("pricelst"), QStringLiteral("update"), false));
        QVERIFY(ed->save());
        QCOMPARE(countOf(db, QStringLiteral("select count(*) from pricelst where pricelist_id=:n and unitprice=2.2 and amount=22"), k), 4);
        QVERIFY(!ed->isDirty());
        closeQuietly(ed);
    }

    // ---- a crash, and the write-ahead log ------------------------------------------------------

    // The program killed while it reprices 5,000 lines leaves every line as it was; the
    // repricing run to its end changes every line.
    void killedRepricingLeavesAllOrNothing()
    {
        // Holds the database, its log and everything else the children write, and removes it at
        // the end of the test.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("business.db"));
        QVERIFY(makeCrashFile(file));
        // Starts this same program again; main sees the variable and runs the repricing instead of
        // the tests. The process comes in by reference because the caller goes on to read from it
        // and kill it.
        auto run = [&file](bool halt, QProcess &child) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("KV_QUOTE_CHILD"), file);
            if (halt)
                env.insert(QStringLiteral("KV_QUOTE_CHILD_HALT"), QStringLiteral("1"));
            // The child creates a QApplication but shows nothing, so it can run without a display.
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), {});
            return child.waitForStarted(30000);
        };
        // Opens the file anew for each count and closes it again, so that no connection of the
        // parent stands in the way of a child. A failed open gives -1, which matches no expected
        // count.
        auto prices = [&file](double price) {
            DbError err;
            auto db = Db::openSqlite(QStringLiteral("crash_check"), file, &err);
            const int n = db ? db->scalar(QStringLiteral("select count(*) from pricelst where pricelist_id='Q''K' and unitprice=:p"),
                                          {{QStringLiteral("p"), price}}).toInt() : -1;
            if (db)
                db->close();
            return n;
        };
        QProcess halted;
        QVERIFY(run(true, halted));
        QByteArray said;
        // The word may arrive in pieces, so the output is gathered until it is complete. The loop
        // also ends when the child exits or stays silent for a minute.
        while (!said.contains("half") && halted.waitForReadyRead(60000))
            said += halted.readAllStandardOutput();
        QVERIFY2(said.contains("half"), qPrintable(QStringLiteral("child ended with %1: %2")
                                                      .arg(halted.exitCode())
                                                      .arg(QString::fromLocal8Bit(halted.readAllStandardError()))));
        ::kill(pid_t(halted.processId()), SIGKILL);
        // The locks of the killed process are released when it has ended, so the count waits for
        // that.
        QVERIFY(halted.waitForFinished(30000));
        // Half the lines had been changed at the time of the kill. All 5000 still show 2.00,
        // because the transaction was never committed.
        QCOMPARE(prices(2.0), kCrashLines);

        // Runs on the file the killed child left behind, so it also shows that the database can
        // still be opened and written.
        QProcess whole;
        QVERIFY(run(false, whole));
        QVERIFY(whole.waitForFinished(120000));
        QCOMPARE(whole.exitCode(), 0);
        // The repricing's commit leaves the log within a checkpoint's size (1000 pages; the
        // page size is the file header's bytes 16-17, 1 meaning 65536).
        QFile header(file);
        QVERIFY(header.open(QIODevice::ReadOnly));
        // Eighteen bytes are just enough to include the two that hold the page size.
        const QByteArray head = header.read(18);
        QCOMPARE(head.size(), 18);
        // The two bytes are stored high byte first: 0x10 and 0x00 give 4096. The limit below is
        // then 4,096,000 bytes.
        const int page = (quint8(head[16]) << 8 | quint8(head[17])) == 1 ? 65536 : (quint8(head[16]) << 8 | quint8(head[17]));
        // Measured before prices() opens the file again, because SQLite may empty or remove the
        // log when the last connection closes. A log that does not exist has the size 0.
        const qint64 log = QFileInfo(file + QStringLiteral("-wal")).size();
        QVERIFY2(log <= 1000LL * page, qPrintable(QStringLiteral("%1 bytes of log").arg(log)));
        QCOMPARE(prices(2.2), kCrashLines);
    }

    // Lines posted one by one while a read of the file is open (a list left on its first
    // screen): the log does not grow past a checkpoint's size, the read keeps every row it
    // would have read, and once the editor closes the log is back within that size.
    void logStaysSmallWhileAReadIsOpen_data()
    {
        // QUOTE_ENV takes the kind from this column. There is only one row because the log file
        // and the page size are matters of SQLite.
        QTest::addColumn<QString>("kind");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
    }
    void logStaysSmallWhileAReadIsOpen()
    {
        QUOTE_ENV(env);
        const Db &db = env->db;
        const QString no = QStringLiteral("Q'WAL");
        // Starts without lines; the statement below adds all 1500 at once, much faster than one
        // insert after another.
        QVERIFY(addQuotation(db, no, {}));
        constexpr int kLines = 1500;
        QVERIFY(exec(db, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                        "INSERT INTO pricelst (pricelist_id, item, gsitem, unitprice, MOD, amount, punit, unit) "
                                        "SELECT :n, i, 'G' || i, 2.0, 10, 20, '一', 'PCS' FROM n").arg(kLines), {{QStringLiteral("n"), no}}));
        const qint64 page = db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
        const QString log = db.location() + QStringLiteral("-wal");
        // This second dataset plays the list in the background. One row is asked for, so its
        // statement stays unfinished and keeps its view of the file.
        Dataset open(db);
        open.setSql(QStringLiteral("select * from pricelst order by id"));
        open.setOpenRows(1);
        QVERIFY(open.open());
        QVERIFY(open.canFetchMore()); // the read holds its snapshot
        // Counted before the editor changes anything, as the number of rows the open read has to
        // deliver in the end.
        const int all = db.scalar(QStringLiteral("select count(*) from pricelst")).toInt();

        kvtest::MessageBoxes boxes;
        TfrmPriceEdit *ed = openQuote(no);
        QVERIFY(ed);
        Dataset *lines = ed->lineGrid()->dataset();
        QCOMPARE(lines->recordCount(), kLines);
        qint64 largest = 0;
        // Each line is posted and committed for itself, which makes 1500 small commits. The log is
        // measured after each one, since its size at the end would not reveal a peak in between.
        for (int r = 0; r < kLines; ++r) {
            QVERIFY(lines->moveTo(r));
            lines->setValue(QStringLiteral("remark"), QStringLiteral("seen"));
            QVERIFY(lines->post());
            QCoreApplication::processEvents(); // the line commits as the user moves on
            largest = std::max(largest, QFileInfo(log).size());
        }
        // The limit is the checkpoint's 1000 pages with 100 more as room for the commit that
        // crosses the mark.
        QVERIFY2(largest <= 1100 * page, qPrintable(QString::number(largest)));
        // The read was left at its first row and still has the full count, so keeping the log
        // small did not cost it any rows.
        QCOMPARE(open.recordCount(), all);
        QCOMPARE(countOf(db, QStringLiteral("select count(*) from pricelst where remark='seen'")), kLines);
        closeQuietly(ed);
        // Closed after the editor, so the last measurement is made with neither a reader nor the
        // window holding on to the log.
        open.close();
        // The file keeps the size it had at the last checkpoint: a checkpoint's 1000 pages and
        // the frames of the commit that reached them, whichever test ran before this one.
        QVERIFY2(QFileInfo(log).size() <= 1100 * page, qPrintable(QString::number(QFileInfo(log).size())));
    }
};

// Written out instead of using QTEST_MAIN, because the program has a second role: with the
// variable set it is the child of the crash test.
int main(int argc, char **argv)
{
    const QString child = qEnvironmentVariable("KV_QUOTE_CHILD");
    // Decided before any test object exists, so the child runs no tests and cannot start children
    // of its own.
    if (!child.isEmpty()) {
        QApplication app(argc, argv);
        // The result becomes the exit code that the crash test compares with 0.
        return repriceChild(child);
    }
    QApplication app(argc, argv);
    TestQuotationEditor t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}
#include "test_quotationeditor.moc"
