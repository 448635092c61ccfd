// Numbering rules and new numbered records, on SQLite and PostgreSQL: proposals per rule, the
// per-kind year, taken numbers, the end of the range, linked numbers, the default values of
// each new kind, refused numbers, and several programs numbering at once (worker processes
// started from this executable).
#include "app/install.h"
#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/session.h"
#include "data/numbering.h"
#include "data/rules/rulecontext.h"
#include "data/database.h"
#include "support/testdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QThread>
#include <QtTest>

using namespace kv;
using namespace kv::numbering;

// Drives the numbering functions against real databases: a test writes the counter, prefix and
// year of a rule row, calls GetBianma, MakeBianhao, giveBack or createNumberedRecord, then reads
// the tables back with plain SQL. Table-driven tests share one prepared database per kind, so
// their rows must first reset what they depend on. The two concurrency tests start this same
// executable again with environment variables that make main() run a worker instead of the tests,
// and parse the lines it prints. Dates come from constants rather than the clock. FieldValues is
// declared a metatype here so that it can be a column of the defaults table.
Q_DECLARE_METATYPE(kv::numbering::FieldValues)

namespace {


// The date passed to the numbering calls in place of the clock. Its year must agree with the
// thisyear that prepare() stores; otherwise rows meant to continue a counter would restart it at
// 0001.
const QDate kToday(2026, 3, 7);
// Value of the item column in table bianma that selects the rule used for kind 2. The tests
// change, read and delete the rule through it.
const QString kQuoteRule = QString::fromUtf8("报价单编码规则");

// Runs one statement with named parameters. A failure is logged with its SQL and cause and
// returned as false, so callers wrap the call in QVERIFY to stop the test at the broken setup
// step.
bool run(const Db &db, const QString &sql, const QVariantMap &p = {})
{
    DbError err;
    if (!db.exec(sql, p, &err)) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(err.cause));
        return false;
    }
    return true;
}

// Builds the schema in an empty database and puts the single settings table into a known state.
// The year matches kToday, and feerate 3 is the value that the rows of defaults_data() expect to
// find copied into new records.
bool prepare(const Db &db)
{
    DbError err;
    if (!schema::createDatabase(db, &err, QStringLiteral("pw"))) {
        qWarning("%s %s", qPrintable(err.message), qPrintable(err.cause));
        return false;
    }
    return run(db, QStringLiteral("update yuqi set thisyear=2026, bianma=:on, guanlian=:on, feerate=3"), {{"on", true}});
}

// One prepared database per kind, shared by the rows of a table-driven test (each row
// cleans up what it depends on).
std::optional<Db> sharedDb(QString *why)
{
    // Reads the column of the current test row, so this helper works only inside a test whose
    // table has a "kind" column. The hash is static: proposal(), linked() and defaults() all get
    // the same database for a kind, including whatever the earlier ones left in it.
    QFETCH(QString, kind);
    static QHash<QString, Db> dbs;
    if (!dbs.contains(kind)) {
        auto db = kvtest::dbForRow(why);
        if (!db)
            return std::nullopt;
        // A database enters the hash only after it was prepared. If preparation fails, the next
        // row tries again instead of receiving a half-built database.
        if (!prepare(*db)) {
            *why = QStringLiteral("cannot prepare the database");
            return std::nullopt;
        }
        dbs.insert(kind, *db);
    }
    return dbs.value(kind);
}

// A macro rather than a function because QFAIL and QSKIP must return from the test itself and
// `var` must stay in its scope. For the same reason it is not wrapped in a block, and it can be
// used once per scope. With CI set a missing database is a failure; elsewhere the row is skipped.
#define SHARED_DB(var)                                                           \
    QString why_;                                                                \
    auto opt_ = sharedDb(&why_);                                                 \
    if (!opt_) {                                                                 \
        if (qEnvironmentVariableIsSet("CI")) QFAIL(qPrintable(why_));            \
        QSKIP(qPrintable(why_));                                                 \
    }                                                                            \
    const Db var = *opt_

// Overwrites the whole state of one rule: prefix, middle part, last sequence given and the year it
// belongs to. It is an update, which succeeds even when no row matches, so the rule row must
// already exist; after a test has deleted it this function changes nothing.
bool setRule(const Db &db, const QString &item, const QString &part1, const QString &part2, const QVariant &counter,
             const QVariant &year)
{
    return run(db, QStringLiteral("update bianma set part1=:a, part2=:b, bianma=:c, thisyear=:y where item=:i"),
               {{"a", part1}, {"b", part2}, {"c", counter}, {"y", year}, {"i", item}});
}

// Reads the last sequence of a rule; table and column share the name bianma. A null counter and an
// empty one both come back as an empty string, so a test that must tell them apart queries the
// value itself and uses isNull().
QString counterOf(const Db &db, const QString &item)
{
    return db.scalar(QStringLiteral("select bianma from bianma where item=:i"), {{"i", item}}).toString();
}

// A null that still carries the int type, for rules whose thisyear is not set. A default QVariant
// would be null without a type.
QVariant nullInt() { return QVariant(QMetaType(QMetaType::Int)); }

// The person, department, date and sequence that the expected defaults are built from: the value
// "0042" is what defaults_data() looks for in bianma. No field rules and no commodity category are
// set; tests that need them add them to the copy they get.
NewRecordContext context()
{
    NewRecordContext c;
    c.salesman = QStringLiteral("张三");
    c.depart = QStringLiteral("业务一部");
    c.today = kToday;
    c.sequence = QStringLiteral("0042");
    return c;
}

// ---- worker processes ------------------------------------------------------------------------

std::optional<Db> openFor(const QString &kind, const QString &where, const QString &name)
{
    DbError err;
    if (kind == QLatin1String("sqlite"))
        return Db::openSqlite(name, where, &err);
    auto s = kvtest::serverSettings(where);
    return s ? Db::openServer(name, *s, &err) : std::nullopt;
}

// A worker proposes KV_WORKER_COUNT numbers of quotations, or creates each quotation of
// KV_WORKER_NUMBERS, and prints one line per result.
int runWorker()
{
    // A worker never reaches initTestCase(), so it has to register the kinds itself before it can
    // number or create anything.
    installKinds();
    const auto env = QProcessEnvironment::systemEnvironment();
    auto db = openFor(env.value("KV_WORKER_KIND"), env.value("KV_WORKER_DB"), QStringLiteral("worker"));
    // Exit code 2 with no output. The parent logs the code, and its check on the number of lines
    // then fails.
    if (!db)
        return 2;
    // All workers start at the same moment: when the parent creates the go file.
    while (!QFile::exists(env.value("KV_WORKER_GO")))
        QThread::msleep(1);
    // Standard output carries nothing but results, because the parent splits it into lines and
    // counts them.
    QTextStream out(stdout);
    if (env.value("KV_WORKER_TASK") == QLatin1String("propose")) {
        const int n = env.value("KV_WORKER_COUNT").toInt();
        for (int i = 0; i < n; ++i) {
            // The fixed date keeps the year part at 2026 whatever the clock says. The salesman can
            // be empty because the rule under test uses the year as its middle part.
            const Proposal p = GetBianma(*db, 2, kToday, QString());
            // "P " and the number for a proposal, "E " and the message for anything else. The
            // parent tests the two-character prefix and cuts it off with mid(2).
            out << (p.status == Proposal::Proposed ? QStringLiteral("P ") + p.number : QStringLiteral("E ") + p.message)
                << '\n';
        }
    } else {
        // One context serves all numbers, so the records created here share the sequence 0042.
        // That does not matter to the race, which is decided by the typed number alone.
        NewRecordContext c = context();
        for (const QString &number : env.value("KV_WORKER_NUMBERS").split(QLatin1Char(','))) {
            // A refusal is an ordinary result here: the worker prints it and goes on, so both
            // workers attempt the complete list and the parent can expect one line per worker and
            // number.
            const Creation r = createNumberedRecord(*db, 2, number, c);
            // The status is written as its integer value and the parent converts it back.
            // simplified() turns line breaks in a database message into spaces, which keeps one
            // result on one line; the number stays the second space-separated field, so it must
            // not contain a space itself.
            out << r.status << ' ' << number << ' ' << r.error.cause.simplified() << '\n';
        }
    }
    out.flush();
    return 0;
}

// Starts `count` workers at once on `db` and returns their output lines.
QStringList runWorkers(const Db &db, int count, const QString &task, const QString &arg)
{
    static int runs = 0;
    // The process id and the run counter give each run its own go file, so neither a parallel test
    // program nor an earlier run can release these workers too soon. Any leftover of the same name
    // is removed before the first worker starts.
    const QString go = QDir::temp().filePath(QStringLiteral("kv_numbering_go_%1_%2").arg(QCoreApplication::applicationPid()).arg(++runs));
    QFile::remove(go);
    QList<QProcess *> procs;
    for (int i = 0; i < count; ++i) {
        auto *p = new QProcess;
        auto env = QProcessEnvironment::systemEnvironment();
        // This variable makes main() take the worker branch. Without it the child would run the
        // whole test suite, which would start children in turn.
        env.insert("KV_NUMBERING_WORKER", "1");
        env.insert("KV_WORKER_KIND", db.isSqlite() ? "sqlite" : "postgres");
        env.insert("KV_WORKER_DB", db.isSqlite() ? db.location() : db.qdb().databaseName());
        env.insert("KV_WORKER_TASK", task);
        env.insert("KV_WORKER_GO", go);
        // The argument is a count when proposing and a comma-separated list when creating, and
        // goes into the variable that the chosen branch of runWorker() reads.
        env.insert(task == QLatin1String("propose") ? "KV_WORKER_COUNT" : "KV_WORKER_NUMBERS", arg);
        p->setProcessEnvironment(env);
        // Warnings of a worker go straight to the test's error output, where they can be read, and
        // stay out of the standard output that is parsed.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        procs << p;
    }
    // Starting all processes before waiting for any lets them load and connect in parallel.
    for (QProcess *p : procs)
        p->start(QCoreApplication::applicationFilePath(), {});
    for (QProcess *p : procs)
        p->waitForStarted();
    // Creating the empty file is the starting signal; the temporary QFile closes it at once. It
    // comes after the waits for startup, because a worker started later would find the file
    // present and the others already at work.
    QFile(go).open(QIODevice::WriteOnly);
    QStringList lines;
    for (QProcess *p : procs) {
        // Waits up to 300000 ms, five minutes, for each worker. A failure is only logged here;
        // callers notice it because they compare the number of lines with what they asked for.
        if (!p->waitForFinished(300000) || p->exitCode() != 0)
            qWarning("worker failed: exit %d", p->exitCode());
        // Lines are grouped by worker in start order, not by the time they were produced, so
        // callers may not read an order of events out of them.
        lines += QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        delete p;
    }
    QFile::remove(go);
    return lines;
}

} // namespace

// QtTest runs the private slots in the order of declaration, and a slot with a matching _data slot
// runs once per row of it. Tests filled by addDbKinds() run once per database kind and set up a
// database with prepare(); those with their own table use SHARED_DB.
class TestNumbering : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installKinds(); } // what New, Edit and the line sources know of each kind
    void pureParts();

    void proposal_data();
    void proposal();
    void endOfRangeAndBadCounter_data() { kvtest::addDbKinds(); }
    void endOfRangeAndBadCounter();
    void successiveNumbersAndNewYear_data() { kvtest::addDbKinds(); }
    void successiveNumbersAndNewYear();
    void yearResetsPerKind_data() { kvtest::addDbKinds(); }
    void yearResetsPerKind();
    void takenNumbersSkipped_data() { kvtest::addDbKinds(); }
    void takenNumbersSkipped();
    void concurrentProposals_data() { kvtest::addDbKinds(); }
    void concurrentProposals();
    void unusedProposalGivenBack_data() { kvtest::addDbKinds(); }
    void unusedProposalGivenBack();

    void linked_data();
    void linked();

    void defaults_data();
    void defaults();
    void refusedNumbers_data() { kvtest::addDbKinds(); }
    void refusedNumbers();
    void awkwardNumbers_data() { kvtest::addDbKinds(); }
    void awkwardNumbers();
    void racingForOneNumber_data() { kvtest::addDbKinds(); }
    void racingForOneNumber();
    void fieldRulesRunOnDefaults();
};

// Covers the functions that need no database.
void TestNumbering::pureParts()
{
    // The middle part and the salesman are trimmed before use. The date forms give eight, six or
    // four digits, the salesman form gives the name, and any other text such as 全年顺序 adds nothing
    // to the number.
    QCOMPARE(datePart(QStringLiteral(" 年月日 "), kToday, {}), QStringLiteral("20260307"));
    QCOMPARE(datePart(QStringLiteral("年月"), kToday, {}), QStringLiteral("202603"));
    QCOMPARE(datePart(QStringLiteral("年"), kToday, {}), QStringLiteral("2026"));
    QCOMPARE(datePart(QStringLiteral("业务员"), kToday, QStringLiteral(" 张三 ")), QStringLiteral("张三"));
    QCOMPARE(datePart(QStringLiteral("全年顺序"), kToday, QStringLiteral("张三")), QString());
    QCOMPARE(sequenceText(1), QStringLiteral("0001"));
    QCOMPARE(sequenceText(9999), QStringLiteral("9999"));
    // Sequences have four digits. 10000 gives an empty text instead of a fifth digit, which is how
    // the end of the range shows.
    QCOMPARE(sequenceText(10000), QString());
    // Outer spaces go and ASCII letters become upper case, while the inner space and the
    // full-width ｘ stay as typed. Uniqueness is judged on this form, so a change here changes
    // which numbers count as equal.
    QCOMPARE(normalizeNumber(QStringLiteral("  bj-2026ab 合同ｘ ")), QStringLiteral("BJ-2026AB 合同ｘ"));
    QCOMPARE(numberLabel(19), QStringLiteral("请输入外销发票编号:"));
    QCOMPARE(numberLabel(80), QStringLiteral("请输入编号"));
    // Kinds 18 and 19 both number shipping documents, but only 18 proposes a number from a rule;
    // endOfRangeAndBadCounter() relies on 19 having none.
    QVERIFY(proposes(18));
    QVERIFY(!proposes(19));
    // The caption names the kind of number a record can be linked to. It is empty for kind 4, for
    // which MakeBianhao() in linked() proposes nothing either.
    QCOMPARE(linkCaption(5), QStringLiteral("外销发票编号"));
    QCOMPARE(linkCaption(19), QStringLiteral("出口合同编号"));
    QVERIFY(linkCaption(4).isEmpty());
}

void TestNumbering::proposal_data()
{
    // Must stay the first column, because the row helper below streams the kind before the values
    // of the row.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("part2");
    QTest::addColumn<QVariant>("counter");
    QTest::addColumn<QVariant>("ruleYear");
    QTest::addColumn<int>("settingsYear");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("yearAfter");
    const QVariant none = nullInt();
    for (const char *k : {"sqlite", "postgres"}) {
        // Puts the database kind in front of the row name, so the same case has a different name
        // on each database, and fills the first column.
        auto row = [k](const char *name) -> QTestData & { return QTest::addRow("%s: %s", k, name) << QString::fromLatin1(k); };
        row("year") << QStringLiteral("年") << QVariant("0041") << QVariant(2026) << 2026 << QStringLiteral("BJ20260042") << 2026;
        row("year-month-day") << QStringLiteral("年月日") << QVariant("0041") << QVariant(2026) << 2026 << QStringLiteral("BJ202603070042") << 2026;
        row("year-month") << QStringLiteral("年月") << QVariant("0041") << QVariant(2026) << 2026 << QStringLiteral("BJ2026030042") << 2026;
        row("salesman") << QStringLiteral("业务员") << QVariant("0041") << QVariant(2026) << 2026 << QStringLiteral("BJ张三0042") << 2026;
        row("other part") << QStringLiteral("全年顺序") << QVariant("0041") << QVariant(2026) << 2026 << QStringLiteral("BJ0042") << 2026;
        // An empty counter and a counter of 0 both mean that nothing was given yet, so the next
        // number ends in 0001.
        row("empty counter") << QStringLiteral("年") << QVariant("") << QVariant(2026) << 2026 << QStringLiteral("BJ20260001") << 2026;
        row("counter 0") << QStringLiteral("年") << QVariant("0") << QVariant(2026) << 2026 << QStringLiteral("BJ20260001") << 2026;
        // The last number that can still be given: 9998 + 1 = 9999. The step after it is tested in
        // endOfRangeAndBadCounter().
        row("counter 9998") << QStringLiteral("年") << QVariant("9998") << QVariant(2026) << 2026 << QStringLiteral("BJ20269999") << 2026;
        // The rule's year 2025 lies before the date's 2026, so the counter 0041 is dropped, the
        // sequence starts at 0001 and the rule moves to 2026.
        row("first of a new year") << QStringLiteral("年") << QVariant("0041") << QVariant(2025) << 2025 << QStringLiteral("BJ20260001") << 2026;
        // Without a year of its own the rule is judged by the settings year. With 2026 there it
        // continues to 0042; with 2025, in the next row, it restarts at 0001. Either way the rule
        // has the year 2026 afterwards.
        row("rule without a year, settings current") << QStringLiteral("年") << QVariant("0041") << none << 2026 << QStringLiteral("BJ20260042") << 2026;
        row("rule without a year, settings behind") << QStringLiteral("年") << QVariant("0041") << none << 2025 << QStringLiteral("BJ20260001") << 2026;
        // A rule year later than the date does not restart the counter and is not set back: 0041
        // becomes 0042 and the year stays 2027. The number itself still shows the year of the
        // date, 2026.
        row("rule ahead of the clock") << QStringLiteral("年") << QVariant("0041") << QVariant(2027) << 2027 << QStringLiteral("BJ20260042") << 2027;
    }
}

void TestNumbering::proposal()
{
    QFETCH(QString, part2);
    QFETCH(QVariant, counter);
    QFETCH(QVariant, ruleYear);
    QFETCH(int, settingsYear);
    QFETCH(QString, number);
    QFETCH(int, yearAfter);
    SHARED_DB(db);
    // The database is shared, so each row writes both the settings year and the complete rule
    // before it proposes. That makes the rows independent of their order.
    QVERIFY(run(db, QStringLiteral("update yuqi set thisyear=:y"), {{"y", settingsYear}}));
    QVERIFY(setRule(db, kQuoteRule, QStringLiteral("BJ"), part2, counter, ruleYear));

    // The spaces around the name check that it is trimmed on the way into the number, as BJ张三0042
    // in the salesman row shows.
    const Proposal p = GetBianma(db, 2, kToday, QStringLiteral(" 张三 "));
    QCOMPARE(p.status, Proposal::Proposed);
    QCOMPARE(p.number, number);
    // The last four characters of the expected number are its sequence, both in the proposal and
    // in the stored counter, so the table needs no extra column for it.
    QCOMPARE(p.sequence, number.right(4));
    // The counter keeps the sequence given, the rule its year; the common year never goes back.
    QCOMPARE(counterOf(db, kQuoteRule), number.right(4));
    QCOMPARE(db.scalar(QStringLiteral("select thisyear from bianma where item=:i"), {{"i", kQuoteRule}}).toInt(), yearAfter);
    // The settings year moves forward to the date's year but never back: 2025 becomes 2026, while
    // 2027 stays.
    QCOMPARE(db.scalar(QStringLiteral("select thisyear from yuqi")).toInt(), qMax(settingsYear, 2026));
}

void TestNumbering::endOfRangeAndBadCounter()
{
    KVTEST_DB(db);
    QVERIFY(prepare(db));

    // 9999 given this year: no proposal, a message, and nothing reused or changed.
    QVERIFY(setRule(db, kQuoteRule, QStringLiteral("BJ"), QStringLiteral("年"), QStringLiteral("9999"), 2026));
    Proposal p = GetBianma(db, 2, kToday, {});
    QCOMPARE(p.status, Proposal::Exhausted);
    QVERIFY(p.number.isEmpty());
    QVERIFY2(p.message.contains(QStringLiteral("9999")), qPrintable(p.message));
    QCOMPARE(counterOf(db, kQuoteRule), QStringLiteral("9999"));
    QVERIFY(p.sequence.isEmpty());

    // The last free numbers taken by hand: the end of the range is reached as well.
    QVERIFY(setRule(db, kQuoteRule, QStringLiteral("BJ"), QStringLiteral("年"), QStringLiteral("9997"), 2026));
    QVERIFY(run(db, QStringLiteral("insert into price (pricelist_id) values ('BJ20269998'), ('BJ20269999')")));
    // 9998 and 9999 are both taken, so the search that starts at 9997 finds nothing. The counter
    // must remain at 9997: a failed search may not store how far it looked.
    QCOMPARE(GetBianma(db, 2, kToday, {}).status, Proposal::Exhausted);
    QCOMPARE(counterOf(db, kQuoteRule), QStringLiteral("9997"));

    // A counter that is not a number is reported with its text and not treated as 0, which would
    // hand out old numbers again.
    QVERIFY(setRule(db, kQuoteRule, QStringLiteral("BJ"), QStringLiteral("年"), QStringLiteral("12a"), 2026));
    p = GetBianma(db, 2, kToday, {});
    QCOMPARE(p.status, Proposal::BadCounter);
    QVERIFY(p.message.contains(QStringLiteral("12a")));

    // A kind without a rule row proposes nothing.
    QVERIFY(run(db, QStringLiteral("delete from bianma where item=:i"), {{"i", kQuoteRule}}));
    QCOMPARE(GetBianma(db, 2, kToday, {}).status, Proposal::NoRule);
    // Kind 19 has no rule to begin with, and gets the same status as kind 2 whose rule row was
    // just deleted.
    QCOMPARE(GetBianma(db, 19, kToday, {}).status, Proposal::NoRule);
}

void TestNumbering::successiveNumbersAndNewYear()
{
    KVTEST_DB(db);
    QVERIFY(prepare(db));
    // The prefix is in lower case on purpose. A proposal shows it as written, bj20250042, and
    // creating the record turns it into BJ20250042.
    QVERIFY(setRule(db, kQuoteRule, QStringLiteral("bj"), QStringLiteral("年"), QStringLiteral("0041"), 2025));
    QVERIFY(run(db, QStringLiteral("update yuqi set thisyear=2025")));

    // Two new records in a row get two numbers, neither refused as a duplicate.
    const QDate lastYear(2025, 12, 30);
    NewRecordContext c = context();
    for (const char *expected : {"20250042", "20250043"}) {
        const Proposal p = GetBianma(db, 2, lastYear, {});
        QCOMPARE(p.number, QStringLiteral("bj") + QLatin1String(expected));
        // The sequence has to travel from the proposal to the creation through the context; it is
        // what ends up in price.bianma, checked below as 0042 and then 0043.
        c.sequence = p.sequence;
        const Creation r = createNumberedRecord(db, 2, p.number, c);
        QCOMPARE(r.status, Creation::Created);
        QCOMPARE(r.key, QStringLiteral("BJ") + QLatin1String(expected));
        QCOMPARE(db.scalar(QStringLiteral("select bianma from price where pricelist_id=:k"), {{"k", r.key}}).toString(),
                 QString::fromLatin1(expected).right(4));
    }
    // The first number of the new year starts again at 0001, the next one follows it.
    QCOMPARE(GetBianma(db, 2, QDate(2026, 1, 2), {}).number, QStringLiteral("bj20260001"));
    QCOMPARE(GetBianma(db, 2, QDate(2026, 1, 2), {}).number, QStringLiteral("bj20260002"));
    QCOMPARE(db.scalar(QStringLiteral("select thisyear from yuqi")).toInt(), 2026);
}

void TestNumbering::yearResetsPerKind()
{
    KVTEST_DB(db);
    QVERIFY(prepare(db));
    const QString contractRule = QStringLiteral("出口合同编码规则");
    QVERIFY(setRule(db, kQuoteRule, QStringLiteral("BJ"), QStringLiteral("年"), QStringLiteral("0041"), 2025));
    QVERIFY(setRule(db, contractRule, QStringLiteral("CK"), QStringLiteral("年"), QStringLiteral("0300"), 2025));
    QVERIFY(run(db, QStringLiteral("update yuqi set thisyear=2025")));

    // This call also moves the common settings year to 2026. The contract rule must therefore be
    // judged by its own year, still 2025; judged by the settings it would continue with 0301.
    QCOMPARE(GetBianma(db, 2, kToday, {}).number, QStringLiteral("BJ20260001"));
    // The quotation's new year did not use up the contract's: it starts at 0001 as well.
    QCOMPARE(GetBianma(db, 4, kToday, {}).number, QStringLiteral("CK20260001"));
    QCOMPARE(GetBianma(db, 4, kToday, {}).number, QStringLiteral("CK20260002"));
    QCOMPARE(GetBianma(db, 2, kToday, {}).number, QStringLiteral("BJ20260002"));
}

void TestNumbering::takenNumbersSkipped()
{
    KVTEST_DB(db);
    QVERIFY(prepare(db));
    QVERIFY(setRule(db, kQuoteRule, QStringLiteral("BJ"), QStringLiteral("年"), QStringLiteral("0041"), 2026));
    // Typed by hand earlier, one in lower case.
    QVERIFY(run(db, QStringLiteral("insert into price (pricelist_id) values ('BJ20260042'), ('bj20260043')")));
    const Proposal p = GetBianma(db, 2, kToday, {});
    QCOMPARE(p.number, QStringLiteral("BJ20260044"));
    // The counter jumps from 0041 to the number really given, so the next proposal does not have
    // to step over 0042 and 0043 again.
    QCOMPARE(counterOf(db, kQuoteRule), QStringLiteral("0044"));
}

void TestNumbering::concurrentProposals()
{
    KVTEST_DB(db);
    QVERIFY(prepare(db));
    // An empty counter makes the expected range start at 0001, so it runs from 0001 to 0120 for
    // three workers with 40 proposals each.
    QVERIFY(setRule(db, kQuoteRule, QStringLiteral("BJ"), QStringLiteral("年"), QString(), 2026));
    const int workers = 3, each = 40;
    const QStringList lines = runWorkers(db, workers, QStringLiteral("propose"), QString::number(each));
    QCOMPARE(lines.size(), workers * each);
    QSet<QString> numbers;
    for (const QString &l : lines) {
        QVERIFY2(l.startsWith(QLatin1String("P ")), qPrintable(l));
        numbers.insert(l.mid(2));
    }
    // Every proposal is a number of its own, and together they use the counter without gaps.
    QCOMPARE(numbers.size(), workers * each);
    QCOMPARE(counterOf(db, kQuoteRule), sequenceText(workers * each));
    for (int i = 1; i <= workers * each; ++i)
        QVERIFY(numbers.contains(QStringLiteral("BJ2026") + sequenceText(i)));
}

void TestNumbering::unusedProposalGivenBack()
{
    KVTEST_DB(db);
    QVERIFY(prepare(db));
    QVERIFY(setRule(db, kQuoteRule, QStringLiteral("BJ"), QStringLiteral("年"), QStringLiteral("0041"), 2026));

    // Propose, cancel, propose again: the same number.
    const Proposal first = GetBianma(db, 2, kToday, {});
    QCOMPARE(first.number, QStringLiteral("BJ20260042"));
    QVERIFY(giveBack(db, 2, first));
    QCOMPARE(counterOf(db, kQuoteRule), QStringLiteral("0041"));
    const Proposal again = GetBianma(db, 2, kToday, {});
    QCOMPARE(again.number, QStringLiteral("BJ20260042"));
    QVERIFY(!giveBack(db, 2, Proposal{})); // nothing was proposed: nothing to give

    // Another user (a second connection) proposes meanwhile: the first user's cancel gives
    // nothing back, so the second user's number is never handed out again.
    const QString where = db.isSqlite() ? db.location() : db.qdb().databaseName();
    auto other = openFor(db.isSqlite() ? QStringLiteral("sqlite") : QStringLiteral("postgres"), where, QStringLiteral("numbering.other"));
    QVERIFY(other);
    const Proposal second = GetBianma(*other, 2, kToday, {});
    QCOMPARE(second.number, QStringLiteral("BJ20260043"));
    // `again` holds 0042 while the counter is at 0043 by now. Setting it back to 0041 would let
    // 0042 and then 0043 be proposed a second time.
    QVERIFY(!giveBack(db, 2, again));
    QCOMPARE(counterOf(db, kQuoteRule), QStringLiteral("0043"));
    // The latest proposal can still be given back, by its own user.
    QVERIFY(giveBack(*other, 2, second));
    QCOMPARE(counterOf(db, kQuoteRule), QStringLiteral("0042"));
    QCOMPARE(GetBianma(*other, 2, kToday, {}).number, QStringLiteral("BJ20260043"));
    QCOMPARE(GetBianma(db, 2, kToday, {}).number, QStringLiteral("BJ20260044"));
    other->close();

    // The first number of a new year, given back: last year's counter returns, and the next
    // proposal is the new year's first number again.
    QVERIFY(setRule(db, kQuoteRule, QStringLiteral("BJ"), QStringLiteral("年"), QStringLiteral("0187"), 2025));
    const Proposal newYear = GetBianma(db, 2, kToday, {});
    QCOMPARE(newYear.number, QStringLiteral("BJ20260001"));
    // The old state cannot be worked out from the sequence 0001: both the counter 0187 and the
    // year 2025 have to be restored as they were. If only the counter returned, the rule would
    // continue the new year at 0188.
    QVERIFY(giveBack(db, 2, newYear));
    QCOMPARE(counterOf(db, kQuoteRule), QStringLiteral("0187"));
    QCOMPARE(db.scalar(QStringLiteral("select thisyear from bianma where item=:i"), {{"i", kQuoteRule}}).toInt(), 2025);
    QCOMPARE(GetBianma(db, 2, kToday, {}).number, QStringLiteral("BJ20260001"));

    // A rule that had given no number yet goes back to none.
    QVERIFY(setRule(db, kQuoteRule, QStringLiteral("BJ"), QStringLiteral("年"), QVariant(QMetaType(QMetaType::QString)), nullInt()));
    const Proposal none = GetBianma(db, 2, kToday, {});
    QCOMPARE(none.number, QStringLiteral("BJ20260001"));
    QVERIFY(giveBack(db, 2, none));
    // The stored value must be null again and not an empty text. counterOf() would hide the
    // difference, hence the direct query.
    QVERIFY(db.scalar(QStringLiteral("select bianma from bianma where item=:i"), {{"i", kQuoteRule}}).isNull());
    QCOMPARE(GetBianma(db, 2, kToday, {}).number, QStringLiteral("BJ20260001"));
}

void TestNumbering::linked_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("linkTo");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("message");
    for (const char *k : {"sqlite", "postgres"}) {
        auto row = [k](const char *name) -> QTestData & { return QTest::addRow("%s: %s", k, name) << QString::fromLatin1(k); };
        // An invoice number is the contract number and two digits. C12 is shorter than C123 and
        // does not count as linked, and the spaces around the contract number are dropped.
        row("invoice, none yet") << 18 << QStringList{QStringLiteral("C12")} << QStringLiteral(" C123 ") << QStringLiteral("C12301") << QString();
        // The highest ending counts, not the number of invoices: 01 and 07 exist, so 08 follows
        // and the gap is left alone. The lower-case c12307 counts as well.
        row("invoice after C12307") << 18 << QStringList{QStringLiteral("C12301"), QStringLiteral("c12307"), QStringLiteral("C12")}
                                   << QStringLiteral("C123") << QStringLiteral("C12308") << QString();
        row("settled invoice after C12307") << 19 << QStringList{QStringLiteral("C12307")} << QStringLiteral("C123")
                                           << QStringLiteral("C12308") << QString();
        // Two digits end at 99, so the expected result is the refusal message and no number.
        row("invoice after C12399") << 18 << QStringList{QStringLiteral("C12399")} << QStringLiteral("C123") << QString()
                                   << QStringLiteral("该出口合同已关联了99个外销发票，不能再关联.");
        row("invoice not ending in digits") << 18 << QStringList{QStringLiteral("C123AB")} << QStringLiteral("C123") << QString()
                                           << QStringLiteral("出口发票最后两位不是数字无法关联");
        // An underscore used as a pattern would also match AXB05 and A1B07 and lead to A_B08. As
        // plain text nothing is linked yet, so the answer is A_B01.
        row("wildcards are plain text") << 18 << QStringList{QStringLiteral("AXB05"), QStringLiteral("A1B07")}
                                       << QStringLiteral("A_B") << QStringLiteral("A_B01") << QString();
        // A percent sign used as a pattern would let 50X09 count and give 50%10. As plain text
        // only 50%03 is linked, so 50%04 follows.
        row("percent is plain text") << 18 << QStringList{QStringLiteral("50%03"), QStringLiteral("50X09")}
                                    << QStringLiteral("50%") << QStringLiteral("50%04") << QString();
        // A purchase contract adds a single digit to the invoice number: C12301 becomes C123011,
        // and after the ending 9 nothing more can be linked.
        row("purchase, none yet") << 5 << QStringList{} << QStringLiteral("C12301") << QStringLiteral("C123011") << QString();
        row("purchase after C123014") << 5 << QStringList{QStringLiteral("C123014")} << QStringLiteral("C12301")
                                     << QStringLiteral("C123015") << QString();
        row("purchase after C123019") << 5 << QStringList{QStringLiteral("C123019")} << QStringLiteral("C12301") << QString()
                                     << QStringLiteral("该外销发票号码已关联了9个购货合同，不能再关联.");
        row("purchase not ending in a digit") << 5 << QStringList{QStringLiteral("C12301A")} << QStringLiteral("C12301")
                                             << QString() << QStringLiteral("购货合同号最后两位不是数字无法关联");
        // A blank number to link to, and a kind that has no links, give neither a number nor a
        // message.
        row("nothing to link to") << 5 << QStringList{QStringLiteral("C1")} << QStringLiteral("  ") << QString() << QString();
        row("kind without links") << 4 << QStringList{QStringLiteral("C1")} << QStringLiteral("C1") << QString() << QString();
    }
}

void TestNumbering::linked()
{
    QFETCH(int, code);
    QFETCH(QStringList, existing);
    QFETCH(QString, linkTo);
    QFETCH(QString, number);
    QFETCH(QString, message);
    SHARED_DB(db);
    // Both tables are emptied because the database is shared: records left by another row would
    // count as linked numbers.
    QVERIFY(run(db, QStringLiteral("delete from document")));
    QVERIFY(run(db, QStringLiteral("delete from contract")));
    // The invoice kinds 18 and 19 keep their numbers in document; the other kinds of this table
    // are tested against contract.
    const bool invoice = code == 18 || code == 19;
    for (const QString &n : existing)
        QVERIFY(run(db, invoice ? QStringLiteral("insert into document (invoice_id) values (:n)")
                                : QStringLiteral("insert into contract (cntr_id) values (:n)"), {{"n", n}}));
    const LinkedNumber r = MakeBianhao(db, code, linkTo);
    // A result without a number is compared as an empty string, which is how the table writes "no
    // number expected".
    QCOMPARE(r.number.value_or(QString()), number);
    QCOMPARE(r.message, message);
}

void TestNumbering::defaults_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("number");
    // Lists the fields to check with their expected values, not the complete record. The type of a
    // value selects the comparison in defaults(), and an empty QVariant means that the field must
    // be null or empty.
    QTest::addColumn<FieldValues>("header");
    QTest::addColumn<FieldValues>("line");
    const QDate today = kToday;
    const QVariant seq = QStringLiteral("0042"), year = QStringLiteral("2026");
    for (const char *k : {"sqlite", "postgres"}) {
        auto row = [k](const char *name, int code, const char *number) -> QTestData & {
            return QTest::addRow("%s: %s", k, name) << QString::fromLatin1(k) << code << QString::fromUtf8(number);
        };
        // The number is typed in lower case and expected as SP-001. The category fields come from
        // the two-part path that defaults() puts in the context; the third level has no part, so
        // category2 stays empty.
        row("1 commodity", 1, "sp-001")
            << FieldValues{{"bianhao", "SP-001"}, {"salesman", QStringLiteral("张三")}, {"depart", QStringLiteral("业务一部")}, {"curency", "USD"},
                           {"company_id", "01"}, {"metric", QStringLiteral("公制")}, {"prcsize", 2}, {"c20", 26}, {"c40", 55},
                           {"c40hq", 65}, {"c20wt", 17}, {"c40wt", 20}, {"c40hqwt", 26}, {"wdate", today},
                           {"bianma", seq}, {"thisyear", year}, {"category", QStringLiteral("玩具")}, {"category1", QStringLiteral("毛绒")},
                           {"category2", QVariant()}}
            << FieldValues{};
        // Quotations and inquiries also get a first line in pricelst, which the second list
        // describes. Rows whose second list is empty have no line checked.
        row("2 quotation", 2, "BJ1")
            << FieldValues{{"pricelist_id", "BJ1"}, {"company_id", "01"}, {"bianma", seq}, {"thisyear", year},
                           {"zx", false}, {"paixv", QStringLiteral("序号")}, {"frtway", QStringLiteral("体积")}, {"usdrate1", 1},
                           {"curency", "USD"}, {"prcsize", 2}, {"zt", QStringLiteral("未审批")}, {"wdate", today},
                           {"category", QStringLiteral("报价")}, {"metric", QStringLiteral("公制")}, {"feerate", 3}}
            << FieldValues{{"pricelist_id", "BJ1"}, {"punit", QStringLiteral("一")}, {"item", 1}};
        row("20 inquiry", 20, "XJ1")
            << FieldValues{{"curency", "CNY"}, {"category", QStringLiteral("询价")}, {"feerate", 3}, {"salesman", QStringLiteral("张三")}}
            << FieldValues{{"pricelist_id", "XJ1"}, {"punit", QStringLiteral("一")}, {"item", 1}};
        row("3 customer", 3, "KH1")
            << FieldValues{{"cust_id", "KH1"}, {"wdate", today}, {"catrgory", QStringLiteral("国外客户")}, {"fenlei", QStringLiteral("客户")},
                           {"xifeng", QStringLiteral("重要客户")}, {"salesman", QStringLiteral("张三")}, {"depart", QStringLiteral("业务一部")}}
            << FieldValues{};
        // From here on, rows of a family check only the fields that set the kind apart from those
        // already covered, such as fenlei and xifeng.
        row("31 big customer", 31, "KH2") << FieldValues{{"fenlei", QStringLiteral("客户")}, {"xifeng", QStringLiteral("大客户")}} << FieldValues{};
        row("32 important customer", 32, "KH3") << FieldValues{{"xifeng", QStringLiteral("重要客户")}} << FieldValues{};
        row("33 special customer", 33, "KH4") << FieldValues{{"xifeng", QStringLiteral("特殊客户")}} << FieldValues{};
        row("34 future customer", 34, "KH5") << FieldValues{{"xifeng", QStringLiteral("潜在客户")}} << FieldValues{};
        row("35 supplier", 35, "GYS1")
            << FieldValues{{"catrgory", QStringLiteral("国内客户")}, {"fenlei", QStringLiteral("供应商")}, {"xifeng", QStringLiteral("产品供应商")}} << FieldValues{};
        row("37 material supplier", 37, "GYS2") << FieldValues{{"xifeng", QStringLiteral("材料供应商")}} << FieldValues{};
        row("30 transport", 30, "FW1")
            << FieldValues{{"catrgory", QStringLiteral("国内客户")}, {"fenlei", QStringLiteral("服务商")}, {"xifeng", QStringLiteral("运输公司")}} << FieldValues{};
        row("39 forwarder", 39, "FW2") << FieldValues{{"xifeng", QStringLiteral("货代船代")}} << FieldValues{};
        row("41 express", 41, "FW3") << FieldValues{{"xifeng", QStringLiteral("快件公司")}} << FieldValues{};
        // The insurance text ends in a space that has to be stored too; the text comparison in
        // defaults() checks for it.
        row("4 export contract", 4, "CK1")
            << FieldValues{{"cntr_id", "CK1"}, {"cntr_type", QStringLiteral("出口合同")}, {"company_id", "01"}, {"curency", "USD"},
                           {"commission", 0}, {"prcsize", 2}, {"zt", QStringLiteral("未审批")}, {"bianma", seq}, {"thisyear", year},
                           {"zx", false}, {"freight", 0}, {"sdate", today}, {"paixv", QStringLiteral("序号")}, {"metric", QStringLiteral("公制")},
                           {"usdrate1", 1}, {"frtway", QStringLiteral("体积")},
                           {"insurance", "FOR FOB OR C&F TO BE EFFECTED BY THE BUYERS;FOR CIF OR CIP TO BE EFFECTED BY "
                                         "THE SELLER AT 110% OF INVOICE VALUE COVERING ALL RISK AND WAR RISK AS PER C.I.C. "},
                           {"feerate", 3}}
            << FieldValues{};
        row("5 purchase contract", 5, "GH1")
            << FieldValues{{"cntr_type", QStringLiteral("购货合同")}, {"curency", "RMB"}, {"inspector", QStringLiteral("公司验收")}, {"fkqx", 10},
                           {"mkcategory", true}, {"freight", 0}, {"feerate", 3}, {"bianma", seq}}
            << FieldValues{};
        row("6 import contract", 6, "JK1")
            << FieldValues{{"cntr_type", QStringLiteral("进口合同")}, {"curency", "USD"}, {"zx", false}, {"bianma", seq}, {"feerate", QVariant()}}
            << FieldValues{};
        row("7 sales contract", 7, "XS1")
            << FieldValues{{"cntr_type", QStringLiteral("销售合同")}, {"curency", "RMB"}, {"bianma", seq}, {"sdate", today}} << FieldValues{};
        row("13 processing contract", 13, "JG1")
            << FieldValues{{"cntr_type", QStringLiteral("委托加工")}, {"curency", "RMB"}, {"bianma", seq}, {"freight", 0}} << FieldValues{};
        // Orders take neither sequence nor year, although the context offers 0042. The empty
        // values make sure that nothing is copied in.
        row("10 order", 10, "DD1")
            << FieldValues{{"cntr_type", QStringLiteral("我的订单")}, {"curency", "RMB"}, {"zt", QStringLiteral("未审批")}, {"bianma", QVariant()},
                           {"thisyear", QVariant()}}
            << FieldValues{};
        row("11 proforma invoice", 11, "PI1")
            << FieldValues{{"cntr_type", QStringLiteral("形式发票")}, {"curency", "USD"}, {"zx", false}, {"bianma", QVariant()}}
            << FieldValues{};
        row("8 agreement", 8, "XY1")
            << FieldValues{{"cntr_id", "XY1"}, {"sdate", today}, {"company_id", "01"}, {"bianma", seq}, {"thisyear", year},
                           {"salesman", QStringLiteral("张三")}}
            << FieldValues{};
        row("15 cost sheet", 15, "CS1")
            << FieldValues{{"bianhao", "CS1"}, {"wdate", today}, {"ckfs", QStringLiteral("自营出口")}, {"depart", QStringLiteral("业务一部")}}
            << FieldValues{};
        row("16 warehouse slip", 16, "CD1")
            << FieldValues{{"bianhao", "CD1"}, {"company_id", "01"}, {"wdate", today}} << FieldValues{};
        // The first line expected of both document kinds, written for FP1; the settled document
        // below uses a copy of it.
        const FieldValues docLine{{"invoice_id", "FP1"}, {"item", 1}, {"unit", "PCS"}, {"punit", QStringLiteral("一")},
                                  {"package", "CTNS"}, {"update_new", true}, {"yhzt", QStringLiteral("待验")}};
        // issuerAddr is the text that defaults() writes into the company record before creating.
        // shrq is 30 days after today, so 2026-03-07 gives 2026-04-06.
        row("18 shipping document", 18, "fp1")
            << FieldValues{{"invoice_id", "FP1"}, {"cchoice", QStringLiteral("佣金")}, {"cmethod", QStringLiteral("按百分比")}, {"payment", "L/C"},
                           {"tradeManner", QStringLiteral("一般贸易")}, {"bianma", seq}, {"thisyear", year}, {"creditType", "AT SIGHT"},
                           {"partial", "NOT ALLOWED"}, {"tranship", "ALLOWED"}, {"curency", "USD"}, {"unit", "PCS"},
                           {"yj", true}, {"prcsize", 2}, {"shje", 0}, {"package", "CTNS"}, {"prepaid", "PREPAID"},
                           {"companyName", QStringLiteral("本公司")}, {"issuer", "OUR COMPANY"}, {"issuerAddr", "1 HARBOUR ROAD"},
                           {"transManner", "BY SEA"}, {"qtyChoice", QStringLiteral("毛重")}, {"metric", QStringLiteral("公制")}, {"PW", "'P'"},
                           {"invoiceDate", today}, {"commission", 0}, {"zt", QStringLiteral("未审核")}, {"hzfs", QStringLiteral("HS编码")},
                           {"bgfs", QStringLiteral("正常数量")}, {"paixv", QStringLiteral("序号")}, {"fphz", QStringLiteral("公司货号与英文品名描述与出口合同")},
                           {"zxdhz", QStringLiteral("不汇总")}, {"makecost", true}, {"shrq", today.addDays(30)}}
            << docLine;
        FieldValues settledLine = docLine;
        // Changes the invoice number by position, so invoice_id must remain the first pair of
        // docLine.
        settledLine[0].second = QStringLiteral("FP2");
        row("19 settled document", 19, "FP2") << FieldValues{{"invoice_id", "FP2"}, {"zt", QStringLiteral("未审核")}} << settledLine;
        row("40 sample", 40, "YP1")
            << FieldValues{{"bianhao", "YP1"}, {"requestdate", today}, {"salesman", QStringLiteral("张三")}, {"depart", QStringLiteral("业务一部")}}
            << FieldValues{};
        row("80 fax", 80, "CZ1")
            << FieldValues{{"ref", "CZ1"}, {"wdate", today}, {"company_id", "01"}, {"bianma", seq}, {"thisyear", year}}
            << FieldValues{};
        row("81 payment request", 81, "YK1")
            << FieldValues{{"bianhao", "YK1"}, {"wdate", today}, {"zt", QStringLiteral("未审批")}, {"bianma", seq}, {"thisyear", year}}
            << FieldValues{};
    }
}

void TestNumbering::defaults()
{
    QFETCH(int, code);
    QFETCH(QString, number);
    QFETCH(FieldValues, header);
    QFETCH(FieldValues, line);
    SHARED_DB(db);
    // proposal() leaves other years in the same shared database, so the settings are written again
    // here. Records of earlier rows stay, which is why numbers within one table must differ from
    // row to row.
    QVERIFY(run(db, QStringLiteral("update yuqi set thisyear=2026, feerate=3")));
    QVERIFY(run(db, QStringLiteral("update company set addr_e='1 HARBOUR ROAD'")));
    NewRecordContext c = context();
    c.commodityCategory = QStringList{QStringLiteral("玩具"), QStringLiteral("毛绒")};
    const Creation r = createNumberedRecord(db, code, number, c);
    QVERIFY2(r.ok(), qPrintable(r.message + QLatin1Char(' ') + r.error.cause));
    QCOMPARE(r.key, normalizeNumber(number));

    // Dereferenced without a test, so the table may hold only kinds that have a key column.
    const KeyColumn key = *keyColumn(code);
    // Loads the one record with the new key and compares the listed fields. QVERIFY2 and QCOMPARE
    // inside the lambda leave only the lambda: the failure is recorded, but the line check after
    // the header check still runs.
    auto check = [&](const QString &table, const FieldValues &expected) {
        Dataset ds(db);
        ds.setSql(QStringLiteral("select * from %1 where %2=:k").arg(table, key.column));
        ds.setParam(QStringLiteral("k"), r.key);
        QVERIFY2(ds.open(), qPrintable(ds.lastError().cause));
        QCOMPARE(ds.recordCount(), 1);
        for (const auto &[field, want] : expected) {
            const QVariant got = ds.value(field);
            // The empty value has to be handled first, because it has no type for the branches
            // below to choose by. The int branch asks for a non-null value as well, so an expected
            // 0 is not satisfied by a field that was never set.
            if (want.isNull())
                QVERIFY2(got.isNull() || got.toString().isEmpty(), qPrintable(field + QLatin1String(" = ") + got.toString()));
            else if (want.typeId() == QMetaType::QDate)
                QCOMPARE(ds.date(field), want.toDate());
            else if (want.typeId() == QMetaType::Bool)
                QVERIFY2(ds.flag(field) == want.toBool(), qPrintable(field));
            else if (want.typeId() == QMetaType::Int)
                QVERIFY2(!got.isNull() && ds.num(field) == want.toDouble(), qPrintable(field + QLatin1String(" = ") + got.toString()));
            else
                QVERIFY2(ds.str(field) == want.toString().trimmed() && got.toString().endsWith(want.toString()),
                         qPrintable(field + QLatin1String(" = ") + got.toString()));
        }
    };
    // The line tables use the same column name for the number as their header table, so the key
    // column found above serves for both calls.
    check(key.table, header);
    if (!line.isEmpty())
        check(code == 18 || code == 19 ? QStringLiteral("details") : QStringLiteral("pricelst"), line);
}

void TestNumbering::refusedNumbers()
{
    KVTEST_DB(db);
    QVERIFY(prepare(db));
    const NewRecordContext c = context();
    // Spaces alone count as an empty number, since the check works on the trimmed text.
    Creation r = createNumberedRecord(db, 4, QStringLiteral("   "), c);
    QCOMPARE(r.status, Creation::Empty);
    QCOMPARE(r.message, QStringLiteral("编号不能为空"));

    QVERIFY(createNumberedRecord(db, 4, QStringLiteral("CK-2026-1"), c).ok());
    // Taken, also when typed in other letter case or by another kind sharing the table.
    for (const auto &[code, typed] : {std::pair{4, "CK-2026-1"}, {4, " ck-2026-1 "}, {5, "Ck-2026-1"}}) {
        // Kinds 4 and 5 both store into contract, so a purchase contract may not take the number
        // of an export contract. The count after the loop shows that no refused attempt left a
        // record.
        r = createNumberedRecord(db, code, QString::fromLatin1(typed), c);
        QCOMPARE(r.status, Creation::Duplicate);
        QCOMPARE(r.message, QStringLiteral("该编号已存在，请更换!"));
    }
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from contract")).toInt(), 1);

    // A quotation number that is an inquiry's already, refused with nothing half-written.
    QVERIFY(createNumberedRecord(db, 20, QStringLiteral("Q1"), c).ok());
    // Both kinds store their number in price. The single row in pricelst is the inquiry's own
    // first line, which shows that the refused quotation left none behind.
    QCOMPARE(createNumberedRecord(db, 2, QStringLiteral("q1"), c).status, Creation::Duplicate);
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from pricelst")).toInt(), 1);

    // A number wider than its column is refused with its width.
    r = createNumberedRecord(db, 80, QString(21, QLatin1Char('F')), c);
    QCOMPARE(r.status, Creation::TooLong);
    QCOMPARE(r.message, QStringLiteral("编号不能超过20个字符。"));

    // A kind that is not created through a number: nothing happens.
    QCOMPARE(createNumberedRecord(db, 14, QStringLiteral("X1"), c).status, Creation::NotNumbered);
}

void TestNumbering::awkwardNumbers()
{
    KVTEST_DB(db);
    QVERIFY(prepare(db));
    const NewRecordContext c = context();
    // Quotes, percent signs and underscores have a meaning in SQL or in patterns. Each number must
    // be stored exactly as typed, get one line, and be refused when it is entered again in lower
    // case.
    for (const QString &n : {QStringLiteral("O'BRIEN-1"), QStringLiteral("50%OFF"), QStringLiteral("A_1"), QStringLiteral("合同'一号")}) {
        const Creation r = createNumberedRecord(db, 18, n, c);
        QVERIFY2(r.ok(), qPrintable(n + QLatin1Char(' ') + r.error.cause));
        QCOMPARE(r.key, n);
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from details where invoice_id=:n"), {{"n", n}}).toInt(), 1);
        QCOMPARE(createNumberedRecord(db, 18, n.toLower(), c).status, Creation::Duplicate);
    }
    // Wildcard characters in a number are plain text.
    QCOMPARE(*numberExists(db, 18, QStringLiteral("50%OFF")), true);
    QCOMPARE(*numberExists(db, 18, QStringLiteral("50XOFF")), false);
    // O'BRIEN-1 starts with this text but ends in "-1", which is not two digits, so no next number
    // can be formed. For O'BRIEN-X nothing is linked yet, and the result is the ending 01.
    QCOMPARE(MakeBianhao(db, 18, QStringLiteral("O'BRIEN-")).message, QStringLiteral("出口发票最后两位不是数字无法关联"));
    QCOMPARE(MakeBianhao(db, 18, QStringLiteral("O'BRIEN-X")).number.value_or(QString()), QStringLiteral("O'BRIEN-X01"));
    // Four records for four accepted numbers: the refused duplicates and the two link proposals
    // wrote nothing.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from document")).toInt(), 4);
}

void TestNumbering::racingForOneNumber()
{
    KVTEST_DB(db);
    QVERIFY(prepare(db));
    // Two programs create the same quotations at the same time: each number is created once,
    // the other program is refused, and no line is left without its quotation or doubled.
    QStringList numbers;
    // The numbers contain neither a comma nor a space, because they are sent as a comma-separated
    // list and read back as the second word of a line.
    for (int i = 1; i <= 25; ++i)
        numbers << QStringLiteral("RACE-%1").arg(i);
    const QStringList lines = runWorkers(db, 2, QStringLiteral("create"), numbers.join(QLatin1Char(',')));
    QCOMPARE(lines.size(), 2 * numbers.size());
    for (const QString &n : numbers) {
        int created = 0, refused = 0;
        for (const QString &l : lines) {
            // Finds the two results for this number, one from each worker, wherever they stand in
            // the combined output.
            if (l.section(QLatin1Char(' '), 1, 1) != n)
                continue;
            // Anything but Created or Duplicate fails the test. A lock or constraint error met by
            // the slower program must therefore reach its caller as a plain duplicate.
            const int status = l.section(QLatin1Char(' '), 0, 0).toInt();
            if (status == Creation::Created)
                ++created;
            else if (status == Creation::Duplicate)
                ++refused;
            else
                QFAIL(qPrintable(QStringLiteral("unexpected result: ") + l));
        }
        QCOMPARE(created, 1);
        QCOMPARE(refused, 1);
        // Reads the tables as well as the reported results: one line per quotation here, and after
        // the loop 25 quotations in all.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from pricelst where pricelist_id=:n"), {{"n", n}}).toInt(), 1);
    }
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from price")).toInt(), numbers.size());
}

void TestNumbering::fieldRulesRunOnDefaults()
{
    // The field rules of the kind run as the defaults are set: the export contract's
    // forecast rates follow its currency; the department stays the person's own.
    const Db db = kvtest::sqliteDb();
    QVERIFY(prepare(db));
    rules::RuleContext rc;
    // The lookups return a pair of rates per currency with distinct values, so the checks below
    // can tell which one was used: 7.1 is the first rate of USD, the contract's default currency,
    // and 7.2 the second rate of CNY.
    rc.currency = [](const QString &code) -> std::optional<rules::CurrencyRates> {
        if (code == QLatin1String("USD"))
            return rules::CurrencyRates{7.1, 1};
        if (code == QLatin1String("CNY"))
            return rules::CurrencyRates{1, 7.2};
        return std::nullopt;
    };
    // Answers with a different department for any person. If this rule overwrote the context's
    // department, the check on depart below would find the wrong text.
    rc.personDepart = [](const QString &) { return std::optional<QString>(QStringLiteral("别的部门")); };
    NewRecordContext c = context();
    // The context keeps a pointer, so the rules object must live until the last creation that uses
    // it. The same holds for moduleRules further down, which is a named variable for that reason.
    c.rules = &rc;
    QVERIFY(createNumberedRecord(db, 4, QStringLiteral("CK9"), c).ok());
    Dataset ds(db);
    ds.setSql(QStringLiteral("select * from contract where cntr_id='CK9'"));
    QVERIFY(ds.open());
    QCOMPARE(ds.num("yjrate"), 7.1);
    QCOMPARE(ds.num("yjusdrate"), 7.2);
    QCOMPARE(ds.str("depart"), QStringLiteral("业务一部"));

    // Every kind is created under the data module's own lookups.
    TdtmdlBusiness module;
    DbError err;
    // The lookups need the data module opened on this database, so it is created before
    // ruleContext() is asked for them.
    QVERIFY2(module.DataModuleCreate(db, &err), qPrintable(err.cause));
    const rules::RuleContext moduleRules = module.ruleContext();
    c.rules = &moduleRules;
    for (int code : {1, 2, 20, 3, 31, 35, 30, 4, 5, 6, 7, 13, 10, 11, 8, 15, 16, 18, 19, 40, 80, 81}) {
        // The code is part of the number, since several of these kinds store into the same table
        // and would otherwise refuse each other as duplicates.
        const QString number = QStringLiteral("R-%1").arg(code);
        const Creation r = createNumberedRecord(db, code, number, c);
        QVERIFY2(r.ok(), qPrintable(QString::number(code) + QLatin1Char(' ') + r.message + QLatin1Char(' ') + r.error.cause));
        QVERIFY(*numberExists(db, code, number));
    }
    // Checks only that the document got some shipper; the text itself is not compared.
    QCOMPARE(db.scalar(QStringLiteral("select shipper from document where invoice_id='R-18'")).toString().isEmpty(), false);
}

int main(int argc, char **argv)
{
    // Decided before the test object exists, so a worker prints no test report into the output
    // that its parent parses. This branch is also why main() is written by hand instead of using
    // the QtTest macro.
    if (qEnvironmentVariableIsSet("KV_NUMBERING_WORKER")) {
        QCoreApplication app(argc, argv);
        return runWorker();
    }
    QCoreApplication app(argc, argv);
    TestNumbering t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "test_numbering.moc"
