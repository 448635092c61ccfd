// Shared routines over real datasets and widgets: the contract total, compaction, the
// read-only switch, pending writes, catalogue write-back and line numbers.
#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/rules/cataloguerules.h"
#include "data/rules/utils.h"
#include "support/testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

using namespace kv::rules;

namespace {
void exec(const kv::Db &db, const QString &sql, const QVariantMap &p = {})
{
    kv::DbError err;
    QVERIFY2(db.exec(sql, p, &err).has_value(), qPrintable(err.cause));
}

// A contract C1 whose header says 999 and whose two stored lines come to 100 + 50, its header
// and lines held as the editor holds them (batch).
struct ContractFixture {
    kv::Db db = kvtest::sqliteDb();
    kv::Dataset head{db}, lines{db};
    ContractFixture()
    {
        exec(db, "create table contract (cntr_id text primary key, amount double)");
        exec(db, "create table cdetails (id integer primary key autoincrement, cntr_id text, item double, amount double)");
        exec(db, "insert into contract values ('C1', 999)");
        exec(db, "insert into cdetails (cntr_id, item, amount) values ('C1', 1, 100), ('C1', 2, 50)");
        head.setSql("select * from contract where cntr_id=:c");
        head.setParam("c", "C1");
        head.setUpdateTable("contract", {"cntr_id"});
        head.setBatch(true);
        lines.setSql("select * from cdetails where cntr_id=:c");
        lines.setUpdateTable("cdetails", {"id"});
        lines.setBatch(true);
    }
};
} // namespace

class TestListsUtils : public QObject {
    Q_OBJECT
private slots:
    void contractTotal();
    void contractTotalHeld();
    void compaction();
    void readOnlyForm();
    void textImport();
    void pendingWrites();
    void catalogueWriteBack();
    void lineNumbers();
};

void TestListsUtils::contractTotal()
{
    ContractFixture f;
    kv::Dataset &head = f.head, &lines = f.lines;
    lines.setParam("c", "C1");
    QVERIFY(head.open() && lines.open());
    lines.append(); // a line not saved yet counts
    lines.setValue("cntr_id", "C1");
    lines.setValue("amount", 25.5);
    QVERIFY(lines.post());
    updateContractAmount(head, lines);
    QCOMPARE(head.num("amount"), 175.5);
    // All lines deleted: the total is 0, not the stale figure.
    while (!lines.isEmpty()) {
        lines.first();
        QVERIFY(lines.remove());
    }
    updateContractAmount(head, lines);
    QCOMPARE(head.num("amount"), 0.0);
}

// While held, a change of the lines leaves the header's total as it was; the last hold to end
// puts the total of the lines in (100 + 50 + 25.5 = 175.5), and without a change meanwhile
// the total stays untouched.
void TestListsUtils::contractTotalHeld()
{
    ContractFixture f;
    kv::Dataset &head = f.head, &lines = f.lines;
    lines.setMaster(&head, {"cntr_id"}, {"c"});
    QVERIFY(head.open() && lines.open());
    {
        ContractTotalHeld outer(lines);
        {
            ContractTotalHeld inner(lines);
            lines.append();
            lines.setValue("cntr_id", "C1");
            lines.setValue("amount", 25.5);
            QVERIFY(lines.post());
            contractAmountChanged(lines);
        }
        QCOMPARE(head.num("amount"), 999.0);
        contractAmountChanged(lines);
        QCOMPARE(head.num("amount"), 999.0);
    }
    QCOMPARE(head.num("amount"), 175.5);
    // Not held: at once.
    lines.first();
    QVERIFY(lines.remove());
    contractAmountChanged(lines);
    QCOMPARE(head.num("amount"), 75.5);
    // A hold without a change leaves the total alone.
    head.setValue("amount", 1.0);
    { ContractTotalHeld idle(lines); }
    QCOMPARE(head.num("amount"), 1.0);
}

void TestListsUtils::compaction()
{
    kv::Db db = kvtest::sqliteDb();
    exec(db, "create table t (x blob)");
    exec(db, "insert into t values (zeroblob(200000))");
    exec(db, "delete from t");
    kv::DbError err;
    QVERIFY(compactDatabase(db, &err));
    QCOMPARE(db.scalar("select count(*) from t").toInt(), 0);
}

void TestListsUtils::readOnlyForm()
{
    QWidget form;
    auto *edit = new QLineEdit(&form);
    auto *spin = new QSpinBox(&form);
    auto *check = new QCheckBox(&form);
    auto *combo = new QComboBox(&form);
    auto *alreadyOff = new QComboBox(&form);
    alreadyOff->setEnabled(false);
    auto *grid = new QTableView(&form);
    const auto triggers = grid->editTriggers();
    setFormReadOnly(&form, true);
    QVERIFY(edit->isReadOnly());
    QVERIFY(spin->isReadOnly());
    QVERIFY(!check->isEnabled());
    QVERIFY(!combo->isEnabled());
    QCOMPARE(grid->editTriggers(), QAbstractItemView::EditTriggers(QAbstractItemView::NoEditTriggers));
    setFormReadOnly(&form, true); // twice: still restores the original state
    setFormReadOnly(&form, false);
    QVERIFY(!edit->isReadOnly());
    QVERIFY(!spin->isReadOnly());
    QVERIFY(check->isEnabled());
    QVERIFY(combo->isEnabled());
    QVERIFY(!alreadyOff->isEnabled());
    QCOMPARE(grid->editTriggers(), triggers);
}

void TestListsUtils::textImport()
{
    QCOMPARE(collapseSeparators(",,A1,,10,2.5", ','), QStringLiteral("A1,10,2.5,"));
    QCOMPARE(collapseSeparators("", ','), QString());
    QCOMPARE(collapseSeparators(",,,", ','), QString());
    QString t = "A1,10,2.5,";
    QCOMPARE(cutField(t, ','), QStringLiteral("A1"));
    QCOMPARE(t, QStringLiteral("10,2.5,"));
    QString none = "A1";
    QCOMPARE(cutField(none, ','), QString());
    QCOMPARE(none, QStringLiteral("A1"));
    QCOMPARE(countChar("A1,10,2.5,", ','), 3);
}

void TestListsUtils::pendingWrites()
{
    kv::Db db = kvtest::sqliteDb();
    exec(db, "create table orderdetails (id integer primary key, quantity double)");
    exec(db, "insert into orderdetails values (1, 5), (2, 7)");
    PendingWrites p;
    auto setQty = [](int id, int q) {
        return [id, q](const kv::Db &d, kv::DbError *e) {
            return d.exec("update orderdetails set quantity=:q where id=:id", {{"q", q}, {"id", id}}, e).has_value();
        };
    };
    p.put("od:1", setQty(1, 10));
    p.put("od:1", setQty(1, 12)); // the later request for the same row wins
    QCOMPARE(p.size(), 1);
    p.clear(); // cancel: nothing written
    QCOMPARE(db.scalar("select quantity from orderdetails where id=1").toInt(), 5);
    p.put("od:1", setQty(1, 12));
    p.put("bad", [](const kv::Db &d, kv::DbError *e) { return d.exec("update nosuchtable set x=1", {}, e).has_value(); });
    {
        kv::Transaction t(db);
        kv::DbError err;
        QVERIFY(!p.apply(db, &err)); // a failed write fails the save …
        QVERIFY(err.isSet());
    }                                // … and its transaction rolls back
    QCOMPARE(db.scalar("select quantity from orderdetails where id=1").toInt(), 5);
    QCOMPARE(db.scalar("select quantity from orderdetails where id=2").toInt(), 7);
}

void TestListsUtils::catalogueWriteBack()
{
    kv::Db db = kvtest::sqliteDb();
    exec(db, "create table commodity (bianhao text primary key, rmbprice double, usdprice double,"
             " hscode text, taxrate double, khitem text, 型号 text, description text)");
    exec(db, "insert into commodity values ('A1', 15, 2.5, '0101', 9, 'K0', 'M1', 'Old')");
    kv::DbError err;
    // A zero purchase price keeps the factory price; ticked texts are written.
    const QVariantMap line{{"gcprice", 0.0}, {"unitprice", 2.8}, {"khitem", "K9"}, {"型号", "M2"}};
    QVERIFY(writeLineToCatalogue(db, "A1", DocKind::Quotation, line,
                                 {"采购单价", "单价", "客户货号", "规格型号"}, &err));
    auto q = db.exec("select rmbprice, usdprice, khitem, 型号, description from commodity");
    QVERIFY(q && q->next());
    QCOMPARE(q->value(0).toDouble(), 15.0);
    QCOMPARE(q->value(1).toDouble(), 2.8);
    QCOMPARE(q->value(2).toString(), QStringLiteral("K9"));
    QCOMPARE(q->value(3).toString(), QStringLiteral("M2"));
    QCOMPARE(q->value(4).toString(), QStringLiteral("Old"));
    QVERIFY(writeHsCodeToCatalogue(db, "A1 ", "6912", 13, &err));
    QCOMPARE(db.scalar("select hscode from commodity").toString(), QStringLiteral("6912"));
}

void TestListsUtils::lineNumbers()
{
    kv::Db db = kvtest::sqliteDb();
    exec(db, "create table cdetails (id integer primary key autoincrement, cntr_id text, item double, amount double)");
    exec(db, "insert into cdetails (cntr_id, item) values ('C1', 1), ('C1', 2), ('C1', 7), ('C2', 30)");
    kv::Dataset lines(db);
    lines.setSql("select * from cdetails where cntr_id=:c");
    lines.setParam("c", "C1");
    lines.setUpdateTable("cdetails", {"id"});
    lines.setBatch(true);
    QVERIFY(lines.open());
    QCOMPARE(kv::rules::nextLineNumber(db, LineKind::Contract, "C1", &lines), 8.0);
    lines.append();
    lines.setValue("cntr_id", "C1");
    lines.setValue("item", 8);
    QVERIFY(lines.post());
    QCOMPARE(kv::rules::nextLineNumber(db, LineKind::Contract, "C1", &lines), 9.0);
    // Another user saved line 8 meanwhile: the save moves ours to 9. Stepping over the lines
    // to look does not walk a grid or the bound controls through them: they are told once,
    // and the row the user was on stays current.
    exec(db, "insert into cdetails (cntr_id, item) values ('C1', 8)");
    QVERIFY(lines.moveTo(1));
    QSignalSpy moved(&lines, &kv::Dataset::currentChanged);
    kv::DbError err;
    QVERIFY(makeLineNumbersUnique(db, LineKind::Contract, "C1", lines, &err));
    QVERIFY2(moved.count() <= 1, qPrintable(QString::number(moved.count())));
    QCOMPARE(lines.recNo(), 1);
    QCOMPARE(lines.num("item"), 2.0);
    lines.last();
    QCOMPARE(lines.num("item"), 9.0);
}

QTEST_MAIN(TestListsUtils)
#include "test_lists_utils.moc"
