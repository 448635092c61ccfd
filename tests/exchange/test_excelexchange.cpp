// Excel import and export of commodities and partners: the import routine on a small sheet
// (letter case, defaults on new rows only, the creation date, empty keys, locked and
// out-of-scope rows, a row the database refuses, a sheet of many rows, cancelling, pictures), the export into the
// templates and an exported partner sheet imported again, and the windows.
#include "data/database.h"
#include "data/engine/dataset.h"
#include "exchange/excelexport.h"
#include "exchange/excelimport.h"
#include "exchange/excelwindows.h"
#include "platform/excel/excelzip.h"
#include "data/logincontext.h"
#include "data/session.h"
#include "forms/messages.h"
#include "report/reporttestdata.h"
#include "support/faults.h"
#include "support/modules.h"
#include "support/testdb.h"

#include <QBuffer>
#include <QLabel>
#include <QProgressBar>
#include <QImage>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <xlsxwriter.h>

using namespace kv;
using namespace kv::exchange;

namespace {

// Reads one value for a check and leaves the type to the caller: counts go through toInt, names
// through toString, the stored picture through toByteArray.
QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {})
{
    return db.scalar(sql, p);
}

// Builds the schema in an empty test database. The reason for a failure is printed here because
// the callers' QVERIFY shows only the expression, not the error with its cause.
bool createDb(const Db &db)
{
    DbError err;
    if (!schema::createDatabase(db, &err, QStringLiteral("pw"))) {
        qWarning() << err.message << err.cause;
        return false;
    }
    return true;
}

// Sets the column letters of the map rows (1-based map positions).
bool setMap(const Db &db, const QString &table, const QMap<int, QString> &letters)
{
    // All letters are cleared first, so a field that is missing from `letters` ends up without a
    // column, whatever the map held before. A NULL letter comes back from readMap as column 0.
    if (!db.exec(QStringLiteral("UPDATE %1 SET lihao = NULL").arg(table)))
        return false;
    // Map positions count the rows in id order, so the ids need not start at 1 or follow each
    // other: position 6 takes ids[5].
    auto q = db.exec(QStringLiteral("SELECT id FROM %1 ORDER BY id").arg(table));
    QVector<int> ids;
    while (q && q->next())
        ids << q->value(0).toInt();
    for (auto it = letters.constBegin(); it != letters.constEnd(); ++it)
        if (!db.exec(QStringLiteral("UPDATE %1 SET lihao = :l WHERE id = :id").arg(table),
                     {{QStringLiteral("l"), it.value()}, {QStringLiteral("id"), ids.value(it.key() - 1)}}))
            return false;
    return true;
}

// The cell type says how the value is held, not which field it may fill: text("30") is still
// accepted for the height, while text("12a") is an error for the price.
excel::Cell text(const QString &t)
{
    excel::Cell c;
    c.type = excel::CellType::Text;
    c.text = t;
    return c;
}

excel::Cell number(double v)
{
    excel::Cell c;
    c.type = excel::CellType::Number;
    c.number = v;
    return c;
}

// The date and its serial number are both set and describe the same midnight, so the cell is
// consistent whichever of the two is read.
excel::Cell date(const QDate &d)
{
    excel::Cell c;
    c.type = excel::CellType::Date;
    c.date = QDateTime(d, QTime(0, 0));
    c.number = excel::dateTimeToSerial(c.date);
    return c;
}

// The flags found, enter and granted are switched on for every caller, so a refusal in these tests
// can come only from the new right, the modify right or its scope.
ItemRights rightsWith(bool newRight, bool modify, const QString &scope)
{
    ItemRights r;
    r.found = r.enter = r.granted = true;
    r.newRight = newRight;
    r.modify = modify;
    r.modifyScope = scope;
    return r;
}

// The person who imports, with a fixed `today` so that creation dates can be compared. The lambda
// holds its own copy of `rights`, because callers pass a temporary that is gone before the import
// runs. An item that is not listed gets a default-constructed ItemRights.
ImportContext context(const QHash<QString, ItemRights> &rights)
{
    ImportContext c;
    c.userName = QStringLiteral("王五");
    c.depart = QStringLiteral("业务一部");
    c.companyId = QStringLiteral("01");
    c.today = QDate(2024, 6, 1);
    c.updt = true;
    c.rights = [rights](const QString &item) { return rights.value(item); };
    return c;
}

// A database refuses rows: triggers that abort inserting or updating a row of these keys.
bool refuseKey(const Db &db, const QString &table, const QString &column, const QStringList &keys)
{
    // Gives for example 'NEW-0249','OLD-050'. The list is pasted into the trigger text because a
    // trigger body takes no bound values, so the keys must not contain a quote.
    const QString in = QLatin1Char('\'') + keys.join(QStringLiteral("','")) + QLatin1Char('\'');
    if (db.isSqlite()) {
        // An SQLite trigger serves a single event, hence two triggers with the event in their
        // names. RAISE(ABORT) undoes only the failing statement and leaves the transaction open,
        // so rows written earlier in it survive.
        for (const char *event : {"INSERT", "UPDATE"})
            if (!db.exec(QStringLiteral("CREATE TRIGGER refuse_%1_%4 BEFORE %4 ON %1 WHEN NEW.%2 IN (%3)"
                                        " BEGIN SELECT RAISE(ABORT, 'refused by test'); END")
                             .arg(table, column, in, QString::fromLatin1(event))))
                return false;
        return true;
    }
    // PostgreSQL needs the function before the trigger that calls it, and one trigger covers both
    // events. Its exception leaves the whole transaction failed until a rollback to a savepoint,
    // so going on after a refused row asks more of the import here than on SQLite.
    return db.exec(QStringLiteral("CREATE FUNCTION refuse_%1() RETURNS trigger AS $$ BEGIN IF NEW.%2 IN (%3) THEN"
                                  " RAISE EXCEPTION 'refused by test'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql")
                       .arg(table, column, in))
        && db.exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE INSERT OR UPDATE ON %1 FOR EACH ROW EXECUTE FUNCTION refuse_%1()")
                       .arg(table));
}

} // namespace

// Qt Test runs the slots in the order declared and runs a slot once for each row that its _data
// slot adds. Each database test builds its own database, so none needs the rows of another. The
// session, the window hooks and the environment belong to the whole process, so a test that
// changes them must leave them as the next one expects.
class TestExcelExchange : public QObject {
    Q_OBJECT

private slots:
    void inputChecks_data();
    void inputChecks();
    void scopes_data();
    void scopes();
    void commodityImport_data() { kvtest::addDbKinds(); }
    void commodityImport();
    void commodityRefusals_data() { kvtest::addDbKinds(); }
    void commodityRefusals();
    void manyRows_data() { kvtest::addDbKinds(); }
    void manyRows();
    void cancelKeepsDoneRows_data() { kvtest::addDbKinds(); }
    void cancelKeepsDoneRows();
    void importStopsTruthfully_data();
    void importStopsTruthfully();
    void partnerImport_data() { kvtest::addDbKinds(); }
    void partnerImport();
    void exportRights_data();
    void exportRights();
    void commodityExport_data() { kvtest::addDbKinds(); }
    void commodityExport();
    void partnerRoundTrip_data() { kvtest::addDbKinds(); }
    void partnerRoundTrip();
    void inOutDispatch();
    void importWindow();
    void exportWindow();
    void cleanup();

private:
    // The templates are taken from the source tree, so KORVALIS_SOURCE_DIR must name its root.
    // Every kind other than Commodities gets the partner template.
    QString templateFile(ExportKind k) const
    {
        const QString name = k == ExportKind::Commodities ? QStringLiteral("商品资料.xlsx") : QStringLiteral("客户资料.xlsx");
        return qEnvironmentVariable("KORVALIS_SOURCE_DIR") + QStringLiteral("/templates/xls/") + name;
    }
    // One directory for all tests, deleted with the object. A test that runs once per database
    // kind writes the same name again, and the check that a cancelled export leaves no file relies
    // on no other test using that name.
    QTemporaryDir dir_;
};

void TestExcelExchange::inputChecks_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    // The file name is missing here as well, so this row also fixes the order of the checks: the
    // row numbers are judged before the file.
    QTest::newRow("rows reversed") << 5 << 4 << "" << "起始行号不能大于末尾行号";
    QTest::newRow("no file name") << 2 << 4 << "  " << "请先输入EXCEL文件名";
    QTest::newRow("missing file") << 2 << 4 << "/nonexistent/a.xlsx" << "文件/nonexistent/a.xlsx不存在.";
    // Equal first and last rows are allowed. The test program stands in as a file that surely
    // exists, which shows that only existence is checked here and not whether the file is a
    // workbook.
    QTest::newRow("one row") << 3 << 3 << QCoreApplication::applicationFilePath() << "";
}

void TestExcelExchange::inputChecks()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QString, file);
    QFETCH(QString, message);
    QCOMPARE(checkImportInput(first, last, file), message);
}

void TestExcelExchange::scopes_data()
{
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("depart");
    QTest::addColumn<QString>("salesman");
    QTest::addColumn<bool>("inside");
    QTest::newRow("all") << "全部" << "业务二部" << "李四" << true;
    QTest::newRow("own department") << "本部门" << "业务一部" << "李四" << true;
    // Each scope looks at one field. This row has the person's own name but another department and
    // is outside; the next one has a foreign department but the own name and is inside. The empty
    // and the unknown scope refuse even though both fields match.
    QTest::newRow("other department") << "本部门" << "业务二部" << "王五" << false;
    QTest::newRow("own records") << "本人" << "业务二部" << "王五" << true;
    QTest::newRow("someone else's") << "本人" << "业务一部" << "李四" << false;
    QTest::newRow("empty scope") << "" << "业务一部" << "王五" << false;
    QTest::newRow("unknown scope") << "其他" << "业务一部" << "王五" << false;
}

void TestExcelExchange::scopes()
{
    QFETCH(QString, scope);
    QFETCH(QString, depart);
    QFETCH(QString, salesman);
    QFETCH(bool, inside);
    QCOMPARE(insideModifyScope(scope, depart, salesman, QStringLiteral("业务一部"), QStringLiteral("王五")), inside);
    // The kind stored with a supplier and the name of its item in the rights differ by one
    // character, so a lookup by the stored kind would miss. The other two kinds are their own item
    // names. These three checks do not depend on the data row.
    QCOMPARE(partnerItem(QStringLiteral("供应商")), QStringLiteral("供货商"));
    QCOMPARE(partnerItem(QStringLiteral("服务商")), QStringLiteral("服务商"));
    QCOMPARE(partnerItem(QStringLiteral("客户")), QStringLiteral("客户"));
}

// Fields mapped: 1 A (number), 6 B commodity, 11 C length, 12 D width, 13 E height,
// 14 F grsctn, 16 G qtyctn, 17 H unit, 18 I rmbprice, 20 J updatedate, 26 K packunit.
static const QMap<int, QString> kCommodityMap = {{1, "A"},  {6, "B"},  {11, "C"}, {12, "D"}, {13, "E"}, {14, "F"},
                                                {16, "G"}, {17, "H"}, {18, "I"}, {20, "J"}, {26, "K"}};

void TestExcelExchange::commodityImport()
{
    KVTEST_DB(db);
    QVERIFY(createDb(db));
    QVERIFY(setMap(db, "comexcel", kCommodityMap));
    // An imperial commodity of another company with its own container capacity.
    QVERIFY(kvtest::insert(db, "commodity", {{"bianhao", "ABC-1"}, {"metric", "英制"}, {"prcsize", 4}, {"company_id", "02"},
                                             {"c20", 30}, {"c40", 0}, {"salesman", "张三"}, {"depart", "业务一部"},
                                             {"wdate", QDateTime(QDate(2020, 1, 1), QTime(0, 0))}, {"rmbprice", 7.5}}));
    // The sheet is built in memory, with rows and columns counted from 1. Row 1 stays free for
    // headings, which is why the import starts at row 2.
    excel::Sheet s;
    // Row 2: the existing commodity in other letter case.
    s.setCell(2, 1, text(" abc-1 "));
    s.setCell(2, 2, text("CUP"));
    s.setCell(2, 3, number(20));
    s.setCell(2, 9, text("12a")); // letters in a number field
    // Row 3: a new commodity; its barcode-like number is written whole.
    s.setCell(3, 1, number(6901234567892));
    s.setCell(3, 2, text("PLATE"));
    s.setCell(3, 3, number(50));
    s.setCell(3, 4, number(40));
    s.setCell(3, 5, text("30"));   // a number written as text
    s.setCell(3, 6, number(10));
    s.setCell(3, 7, number(12));
    s.setCell(3, 8, text("PCS"));
    s.setCell(3, 9, number(3.25));
    s.setCell(3, 10, date(QDate(2024, 5, 20)));
    s.setCell(3, 11, text("CTNS"));
    // Row 4: an empty key.
    s.setCell(4, 2, text("NOKEY"));

    ExcelImport imp(db, ImportKind::commodityKind(), context({{"商品资料", rightsWith(true, true, "全部")}}));
    QVector<int> cols;
    QVERIFY(imp.readMap(&cols));
    QCOMPARE(cols.size(), 32);
    QCOMPARE(cols.at(0), 1);
    // The index is the map position less one and the value is the column number: position 20 has
    // the letter J, the tenth column.
    QCOMPARE(cols.at(19), 10);
    ImportOptions o;
    o.firstRow = 2;
    o.lastRow = 4;
    const ImportResult r = imp.run(s, cols, o);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    // Each row of the range, both ends included, lands in one counter: row 2 updated, row 3
    // created and row 4 skipped make the three rows from 2 to 4.
    QCOMPARE(r.updated, 1);
    QCOMPARE(r.created, 1);
    QCOMPARE(r.skipped, 1);
    QCOMPARE(r.log.last(), QStringLiteral("导入完成."));
    QVERIFY(r.log.contains(QStringLiteral("EXCEL中第2行第1列OK.")));
    QVERIFY(r.log.contains(QStringLiteral("EXCEL中第2行第9列错误.")));
    QVERIFY(!r.log.contains(QStringLiteral("EXCEL中第2行第4列OK."))); // an empty cell of a number field…
    QVERIFY(r.log.contains(QStringLiteral("EXCEL中第2行第4列错误."))); // …is an error, the field unchanged
    QVERIFY(r.log.contains(QStringLiteral("EXCEL中第3行第10列OK.")));
    QVERIFY(r.log.contains(QStringLiteral("EXCEL中第4行的编号为空，跳过.")));

    // The existing commodity: no second row, the sheet's values, its own defaults kept.
    QCOMPARE(one(db, "SELECT count(*) FROM commodity").toInt(), 2);
    const auto abc = db.firstRow("SELECT * FROM commodity WHERE bianhao = 'ABC-1'");
    QVERIFY(abc);
    QCOMPARE(abc->value("commodity").toString(), QStringLiteral("CUP"));
    QCOMPARE(abc->value("length").toDouble(), 20.0);
    // The price from before the import, because "12a" in column 9 was reported as an error and not
    // written as 12 or 0.
    QCOMPARE(abc->value("rmbprice").toDouble(), 7.5);
    QCOMPARE(abc->value("metric").toString(), QStringLiteral("英制"));
    QCOMPARE(abc->value("prcsize").toInt(), 4);
    QCOMPARE(abc->value("company_id").toString(), QStringLiteral("02"));
    QCOMPARE(abc->value("salesman").toString(), QStringLiteral("张三"));
    QCOMPARE(abc->value("c20").toDouble(), 30.0); // its own capacity stays
    QCOMPARE(abc->value("c40").toDouble(), 55.0); // an empty capacity gets the usual one
    QCOMPARE(abc->value("wdate").toDateTime().date(), QDate(2020, 1, 1));
    // The customs name was empty before the import, so it follows the new commodity name.
    // commodityRefusals has the counterpart, where a filled one stays.
    QCOMPARE(abc->value("英文报关品名").toString(), QStringLiteral("CUP"));

    // The new commodity: the defaults, the creation date, the container quantities.
    const auto n = db.firstRow("SELECT * FROM commodity WHERE bianhao = '6901234567892'");
    // Finding the row at all shows that the numeric key became its 13 digits. The usual six
    // significant digits would have stored 6.90123e+12.
    QVERIFY(n);
    QCOMPARE(n->value("metric").toString(), QStringLiteral("公制"));
    QCOMPARE(n->value("prcsize").toInt(), 2);
    QCOMPARE(n->value("company_id").toString(), QStringLiteral("01"));
    QCOMPARE(n->value("salesman").toString(), QStringLiteral("王五"));
    QCOMPARE(n->value("depart").toString(), QStringLiteral("业务一部"));
    // The creation date is the context's `today`, neither the clock nor the date in column J,
    // which belongs to updatedate and is checked next.
    QCOMPARE(n->value("wdate").toDateTime().date(), QDate(2024, 6, 1));
    QCOMPARE(n->value("updatedate").toDateTime().date(), QDate(2024, 5, 20));
    QCOMPARE(n->value("height").toDouble(), 30.0);
    QCOMPARE(n->value("rmbprice").toDouble(), 3.25);
    QVERIFY(n->value("usdprice").isNull()); // the export price is imported, never derived
    QCOMPARE(n->value("c20").toDouble(), 26.0);
    // 50 × 40 × 30 cm = 0.06 m³; 26 m³ hold 433 cartons (4,330 kg, under 17 t) of 12 pieces.
    QVERIFY2(n->value("cnterqty").toString().startsWith(QStringLiteral("20' 5196PCS OR 433CTNS")),
             qPrintable(n->value("cnterqty").toString()));
}

void TestExcelExchange::commodityRefusals()
{
    KVTEST_DB(db);
    QVERIFY(createDb(db));
    QVERIFY(setMap(db, "comexcel", kCommodityMap));
    // The locked commodity belongs to the importing person and department, so nothing but the lock
    // can be the reason for skipping it.
    QVERIFY(kvtest::insert(db, "commodity", {{"bianhao", "LOCK-1"}, {"zt", "已锁定"}, {"commodity", "OLD"},
                                             {"salesman", "王五"}, {"depart", "业务一部"}}));
    QVERIFY(kvtest::insert(db, "commodity", {{"bianhao", "OTHER-1"}, {"commodity", "OLD"}, {"salesman", "李四"},
                                             {"depart", "业务二部"}}));
    QVERIFY(kvtest::insert(db, "commodity", {{"bianhao", "MINE-1"}, {"commodity", "OLD"}, {"salesman", "赵六"},
                                             {"depart", "业务一部"}, {"英文报关品名", "MINE CUSTOMS"}}));
    QVERIFY(refuseKey(db, "commodity", "bianhao", {"BAD-1"}));
    excel::Sheet s;
    // One row for each outcome, in rows 2 to 6: locked, outside the scope, refused by the trigger,
    // updated, created. The refused key stands before the last two, so these prove that the run
    // goes on after a database error.
    const QStringList keys = {"LOCK-1", "OTHER-1", "BAD-1", "MINE-1", "NEW-1"};
    for (int i = 0; i < keys.size(); ++i) {
        s.setCell(2 + i, 1, text(keys[i]));
        s.setCell(2 + i, 2, text("NEW"));
    }
    ImportOptions o;
    o.firstRow = 2;
    o.lastRow = 6;
    o.supplierId = QStringLiteral("S-9");
    // Declared outside the block because the later imports in this test use the same columns
    // again.
    QVector<int> cols;
    {
        ExcelImport imp(db, ImportKind::commodityKind(), context({{"商品资料", rightsWith(true, true, "本部门")}}));
        QVERIFY(imp.readMap(&cols));
        const ImportResult r = imp.run(s, cols, o);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        // Skipped and refused are different outcomes: the import itself turns down the locked and
        // the out-of-scope row, while a refused row has failed in the database.
        QCOMPARE(r.skipped, 2);
        QCOMPARE(r.refused, 1);
        QCOMPARE(r.updated, 1);
        QCOMPARE(r.created, 1);
        QVERIFY(r.log.contains(QStringLiteral("EXCEL中第2行的“LOCK-1”已锁定，跳过.")));
        QVERIFY(r.log.contains(QStringLiteral("EXCEL中第3行的“OTHER-1”不在你的修改范围内，跳过.")));
        // Only the start of the line is compared, because the text after the colon is the
        // database's own and differs between SQLite and PostgreSQL.
        QVERIFY(std::any_of(r.log.begin(), r.log.end(),
                            [](const QString &l) { return l.startsWith(QStringLiteral("EXCEL中第4行数据保存出错，本行未导入：")); }));
        QCOMPARE(r.log.last(), QStringLiteral("导入完成."));
    }
    QCOMPARE(one(db, "SELECT commodity FROM commodity WHERE bianhao = 'LOCK-1'").toString(), QStringLiteral("OLD"));
    QCOMPARE(one(db, "SELECT commodity FROM commodity WHERE bianhao = 'OTHER-1'").toString(), QStringLiteral("OLD"));
    QCOMPARE(one(db, "SELECT commodity FROM commodity WHERE bianhao = 'MINE-1'").toString(), QStringLiteral("NEW"));
    QCOMPARE(one(db, "SELECT count(*) FROM commodity WHERE bianhao = 'BAD-1'").toInt(), 0);
    // A customs name of its own stays; an empty one follows the name.
    QCOMPARE(one(db, "SELECT 英文报关品名 FROM commodity WHERE bianhao = 'MINE-1'").toString(), QStringLiteral("MINE CUSTOMS"));
    QCOMPARE(one(db, "SELECT 英文报关品名 FROM commodity WHERE bianhao = 'NEW-1'").toString(), QStringLiteral("NEW"));
    // Rows after the refused one went on; the chosen supplier became the main supplier of
    // the commodities without one.
    QCOMPARE(one(db, "SELECT cust_id FROM commodity WHERE bianhao = 'NEW-1'").toString(), QStringLiteral("S-9"));
    // The flag goes through toDb instead of being written as a literal, because the same query has
    // to compare it on both kinds of database.
    QCOMPARE(one(db, "SELECT count(*) FROM othersupplier WHERE gsitem = 'NEW-1' AND supplier_id = 'S-9' AND bz = :t",
                 {{"t", db.toDb(true)}}).toInt(), 1);
    // The two skipped rows and the refused one leave no supplier row behind. A refused row must
    // therefore not keep a part of itself in a second table.
    QCOMPARE(one(db, "SELECT count(*) FROM othersupplier").toInt(), 2); // NEW-1 and MINE-1

    // Without the new right nothing is created; without updt nothing runs; without a key
    // column the run does not start.
    {
        // Modifying is allowed with the full scope, so the missing new right is the only thing
        // that can stop this row.
        ExcelImport imp(db, ImportKind::commodityKind(), context({{"商品资料", rightsWith(false, true, "全部")}}));
        s.setCell(7, 1, text("NEW-2"));
        o.firstRow = o.lastRow = 7;
        const ImportResult r = imp.run(s, cols, o);
        QCOMPARE(r.skipped, 1);
        QVERIFY(r.log.contains(QStringLiteral("EXCEL中第7行的“NEW-2”是新商品资料，你没有新建的权限，跳过.")));
        QCOMPARE(one(db, "SELECT count(*) FROM commodity WHERE bianhao = 'NEW-2'").toInt(), 0);
    }
    {
        ImportContext c = context({{"商品资料", rightsWith(true, true, "全部")}});
        // The item rights stay complete here. The general import flag alone is off, and that ends
        // the run with an error instead of skipping row after row.
        c.updt = false;
        ExcelImport imp(db, ImportKind::commodityKind(), c);
        QCOMPARE(imp.run(s, cols, o).error, QStringLiteral("你没有导入的权限。"));
        QVector<int> noKey = cols;
        // Column 0 means that the field has no letter. The first position is the key, without
        // which no row could be matched, so the run must end before its first log line.
        noKey[0] = 0;
        c.updt = true;
        ExcelImport imp2(db, ImportKind::commodityKind(), c);
        const ImportResult r = imp2.run(s, noKey, o);
        QVERIFY(r.error.contains(QStringLiteral("“公司货号”没有对应列号")));
        QVERIFY(r.log.isEmpty());
        QVERIFY(imp2.clearMap());
        QVector<int> cleared;
        QVERIFY(imp2.readMap(&cleared));
        // Read back through readMap, so this checks the stored map and not only the return value:
        // each of the 32 positions has lost its column.
        QCOMPARE(cleared, QVector<int>(32, 0));
    }
}

// A sheet of several hundred rows: existing rows all the way down are found (in other
// letter case) and updated, a key that comes again updates the row created for it a few rows
// before, and a new or existing row the database refuses leaves the rows around it imported.
void TestExcelExchange::manyRows()
{
    KVTEST_DB(db);
    QVERIFY(createDb(db));
    QVERIFY(setMap(db, "comexcel", {{1, "A"}, {6, "B"}}));
    for (int i = 0; i < 100; ++i)
        QVERIFY(kvtest::insert(db, "commodity", {{"bianhao", QStringLiteral("OLD-%1").arg(i, 3, 10, QLatin1Char('0'))},
                                                 {"commodity", "OLD"}, {"salesman", "王五"}, {"depart", "业务一部"}}));
    // Set only after the existing rows are in, because the trigger would also refuse the insert of
    // OLD-050 itself.
    QVERIFY(refuseKey(db, "commodity", "bianhao", {"NEW-0249", "OLD-050"}));
    excel::Sheet s;
    // Row r: every fourth an existing commodity, the others new ones.
    for (int r = 2; r <= 401; ++r) {
        // Sheet row r has index i = r - 2. Row 202 gives i = 200, divisible by 4, so its key is
        // old-050; row 251 gives i = 249 and the new key NEW-0249. These are the two rows the
        // trigger refuses.
        const int i = r - 2;
        s.setCell(r, 1, text(i % 4 == 0 ? QStringLiteral("old-%1").arg(i / 4, 3, 10, QLatin1Char('0'))
                                        : QStringLiteral("NEW-%1").arg(i, 4, 10, QLatin1Char('0'))));
        s.setCell(r, 2, text(QStringLiteral("NAME-%1").arg(r)));
    }
    s.setCell(301, 1, text("new-0289")); // row 291's key again
    ExcelImport imp(db, ImportKind::commodityKind(), context({{"商品资料", rightsWith(true, true, "全部")}}));
    QVector<int> cols;
    QVERIFY(imp.readMap(&cols));
    ImportOptions o;
    o.firstRow = 2;
    o.lastRow = 401;
    const ImportResult r = imp.run(s, cols, o);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    // Of the 100 existing rows OLD-050 is refused, which leaves 99. Row 301 repeats a key created
    // ten rows earlier and so counts as an update, which makes 100.
    QCOMPARE(r.updated, 100);
    // 300 of the 400 rows are meant as new. Row 301 lost its own key to the repeated one and
    // NEW-0249 is refused, which leaves 298. With 100 updated and 2 refused the counters again add
    // up to 400 rows.
    QCOMPARE(r.created, 298);
    QCOMPARE(r.refused, 2);
    for (const char *refused : {"EXCEL中第202行数据保存出错，本行未导入：", "EXCEL中第251行数据保存出错，本行未导入："})
        QVERIFY2(std::any_of(r.log.begin(), r.log.end(), [&](const QString &l) { return l.startsWith(QString::fromUtf8(refused)); }),
                 refused);
    QCOMPARE(r.log.last(), QStringLiteral("导入完成."));
    // The 100 rows from before plus the 298 created. If the repeated key had made a second row,
    // there would be one more.
    QCOMPARE(one(db, "SELECT count(*) FROM commodity").toInt(), 398);
    QCOMPARE(one(db, "SELECT count(*) FROM commodity WHERE commodity = 'OLD'").toInt(), 1);
    QCOMPARE(one(db, "SELECT bianhao FROM commodity WHERE commodity = 'OLD'").toString(), QStringLiteral("OLD-050"));
    // OLD-051 is the next existing row after the refused one: index 204, sheet row 206. It shows
    // that the failed update did not take its neighbours with it.
    QCOMPARE(one(db, "SELECT commodity FROM commodity WHERE bianhao = 'OLD-051'").toString(), QStringLiteral("NAME-206"));
    QCOMPARE(one(db, "SELECT count(*) FROM commodity WHERE bianhao = 'OLD-099'").toInt(), 1);
    QCOMPARE(one(db, "SELECT commodity FROM commodity WHERE bianhao = 'OLD-099'").toString(), QStringLiteral("NAME-398"));
    QCOMPARE(one(db, "SELECT count(*) FROM commodity WHERE bianhao = 'NEW-0289'").toInt(), 1);
    QCOMPARE(one(db, "SELECT commodity FROM commodity WHERE bianhao = 'NEW-0289'").toString(), QStringLiteral("NAME-301"));
    QCOMPARE(one(db, "SELECT commodity FROM commodity WHERE bianhao = 'NEW-0250'").toString(), QStringLiteral("NAME-252"));
    QCOMPARE(one(db, "SELECT count(*) FROM commodity WHERE bianhao = 'NEW-0249'").toInt(), 0);
}

void TestExcelExchange::cancelKeepsDoneRows()
{
    KVTEST_DB(db);
    QVERIFY(createDb(db));
    QVERIFY(setMap(db, "comexcel", {{1, "A"}}));
    excel::Sheet s;
    for (int r = 2; r <= 6; ++r)
        s.setCell(r, 1, text(QStringLiteral("K-%1").arg(r)));
    ExcelImport imp(db, ImportKind::commodityKind(), context({{"商品资料", rightsWith(true, true, "全部")}}));
    QVector<int> cols;
    QVERIFY(imp.readMap(&cols));
    ImportOptions o;
    o.firstRow = 2;
    o.lastRow = 6;
    QList<QPair<int, int>> seen;
    // The callback runs after each finished row with the number done and the total, which is 6 - 2
    // + 1 = 5 here. Returning false ends the run before the next row is read.
    const ImportResult r = imp.run(s, cols, o, [&](int done, int total) {
        seen << qMakePair(done, total);
        return done < 2; // cancel after the second row
    });
    QVERIFY(r.cancelled);
    // Cancelling is no rollback: rows 2 and 3 were complete when the callback said stop, so K-2
    // and K-3 stay. The log still ends with its usual closing line.
    QCOMPARE(r.created, 2);
    QCOMPARE(seen, (QList<QPair<int, int>>{{1, 5}, {2, 5}}));
    QCOMPARE(r.log.last(), QStringLiteral("导入完成."));
    QCOMPARE(one(db, "SELECT count(*) FROM commodity").toInt(), 2);
    QCOMPARE(one(db, "SELECT count(*) FROM commodity WHERE bianhao IN ('K-2', 'K-3')").toInt(), 2);
}

// A full disk or a transaction that the database ended stops the import at that row: the
// message says truthfully how many rows are in the database and from which row on nothing
// was imported, the database holds exactly those rows, and no later row commits on its own.
void TestExcelExchange::importStopsTruthfully_data()
{
    // The kind is written out here instead of coming from addDbKinds, because each fault belongs
    // to one database and has its own expected end. The test body fetches only the other columns.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("kept");   // rows in the database afterwards; -1: as many as reported
    QTest::addColumn<int>("from");   // the first row not imported; -1: any
    QTest::addColumn<QString>("reason");
    // The file may not grow: the rows go in until the pages run out.
    QTest::newRow("sqlite disk full") << "sqlite" << "full" << -1 << -1 << diskFullText();
    // The files may not grow (as on a full file system) and the cache spills early: the write
    // fails with an I/O error, after which SQLite may end the whole transaction.
    QTest::newRow("sqlite files cannot grow") << "sqlite" << "fsize" << -1 << -1 << QStringLiteral("（磁盘错误）");
    // K-0004 (row 5) ends the transaction: nothing of the run stays, also no later row.
    QTest::newRow("sqlite transaction ended") << "sqlite" << "ended" << 0 << 2 << transactionRolledBackText();
    // K-0004 meets a full disk on the server: rows 2 to 4 stay.
    QTest::newRow("postgres disk full") << "postgres" << "full" << 3 << 5 << QStringLiteral("数据库服务器的磁盘已满");
    // The server rolls back an open transaction when its session ends, so the rows before K-0004
    // are gone too. The message must therefore name row 2, the start of the run, and not row 5,
    // where the fault struck.
    QTest::newRow("postgres session ended") << "postgres" << "ended" << 0 << 2 << connectionLostText();
}

void TestExcelExchange::importStopsTruthfully()
{
    QFETCH(QString, fault);
    QFETCH(int, kept);
    QFETCH(int, from);
    QFETCH(QString, reason);
    KVTEST_DB(db);
    QVERIFY(createDb(db));
    QVERIFY(setMap(db, "comexcel", {{1, "A"}, {7, "B"}}));
    excel::Sheet s;
    // Enough data to reach the limits somewhere inside the run: 900 characters of three UTF-8
    // bytes are 2,700 bytes a row, about 1.6 MB for 600 rows, against 512 KiB of room in the file
    // size case.
    const int rows = 600;
    // Row 5 gives K-0004. The fixed width makes the text order of the keys the same as the row
    // order, which the counts with >= and < at the end depend on.
    auto key = [](int row) { return QStringLiteral("K-%1").arg(row - 1, 4, 10, QLatin1Char('0')); };
    for (int r = 2; r <= rows + 1; ++r) {
        s.setCell(r, 1, text(key(r)));
        s.setCell(r, 2, text(QString(900, QChar(u'长'))));
    }
    // Three ways to cause the fault: the SQLite database may not grow; the cache is cut to 20
    // pages so that changed pages reach the file during the run; or writing K-0004 fails in the
    // way the data row asks for.
    if (fault == QLatin1String("full") && db.isSqlite())
        QVERIFY(kvtest::stopDatabaseGrowth(db));
    else if (fault == QLatin1String("fsize"))
        QVERIFY(db.exec(QStringLiteral("PRAGMA cache_size = 20")));
    else
        QVERIFY(kvtest::failWritesOf(db, "commodity", "bianhao", key(5),
                                     fault == QLatin1String("full") ? kvtest::WriteFault::DiskFull : kvtest::WriteFault::TransactionEnded));
    ExcelImport imp(db, ImportKind::commodityKind(), context({{"商品资料", rightsWith(true, true, "全部")}}));
    QVector<int> cols;
    QVERIFY(imp.readMap(&cols));
    ImportOptions o;
    o.firstRow = 2;
    o.lastRow = rows + 1;
    // By default this signal ends the process when a write passes the file size limit. Ignored, it
    // lets the write fail with an error that SQLite can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    // Read for every data row and not only for the file size case, because the limit is written
    // back unconditionally after the run.
    getrlimit(RLIMIT_FSIZE, &saved);
    if (fault == QLatin1String("fsize")) {
        // Only the soft limit is lowered. A lowered hard limit could not be raised again by an
        // ordinary process.
        rlimit small = saved;
        // The limit holds for each file by itself, so it starts from the larger of the database
        // and its write-ahead log; a log that does not exist counts as 0 bytes.
        small.rlim_cur = rlim_t(qMax(QFileInfo(db.location()).size(), QFileInfo(db.location() + QStringLiteral("-wal")).size())
                                + 512 * 1024);
        setrlimit(RLIMIT_FSIZE, &small);
    }
    const ImportResult r = imp.run(s, cols, o);
    // The limit and the signal handler are put back before the first check. A failing QCOMPARE or
    // QVERIFY returns from the function at once and would leave the rest of the process unable to
    // write larger files.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    const int reported = r.created + r.updated;
    QVERIFY2(r.stoppedAt > 0, qPrintable(r.error));
    if (from > 0)
        QCOMPARE(r.stoppedAt, from);
    else
        QVERIFY2(r.stoppedAt >= 2 && r.stoppedAt <= rows + 1, qPrintable(r.error));
    if (kept >= 0)
        QCOMPARE(reported, kept);
    // Everything after the first full-width colon is taken from the message itself, so this line
    // checks the wording and both numbers, for example 3 rows imported and nothing from row 5 on.
    // The reason is checked separately.
    QCOMPARE(r.error, QStringLiteral("已导入 %1 条，第 %2 行起未导入：%3").arg(reported).arg(r.stoppedAt).arg(r.error.section(u'：', 1)));
    QVERIFY2(r.error.contains(reason), qPrintable(r.error));
    QCOMPARE(r.log.last(), r.error);
    // The database holds exactly what the message says: every row before the stop when the
    // rows were kept, none from the stop on.
    QCOMPARE(one(db, "SELECT count(*) FROM commodity").toInt(), reported);
    QCOMPARE(one(db, "SELECT count(*) FROM commodity WHERE bianhao >= :k", {{"k", key(r.stoppedAt)}}).toInt(), 0);
    // The rows from 2 up to the one before the stop: a stop at row 5 means 5 - 2 = 3 rows. After a
    // rollback of the whole run nothing is reported and there is nothing to count.
    if (reported > 0)
        QCOMPARE(one(db, "SELECT count(*) FROM commodity WHERE bianhao < :k", {{"k", key(r.stoppedAt)}}).toInt(), r.stoppedAt - 2);
}

void TestExcelExchange::partnerImport()
{
    KVTEST_DB(db);
    QVERIFY(createDb(db));
    // Rows 1 cust_id A, 3 customer B, 23 fenlei C, 25 salesman D, 27 picture E.
    QVERIFY(setMap(db, "custexcel", {{1, "A"}, {3, "B"}, {23, "C"}, {25, "D"}, {27, "E"}}));
    // Its kind, class, category and salesman all differ from what a new partner would get or could
    // be mistaken for it, so an overwritten value would show, except for the kind, which the
    // dialog repeats.
    QVERIFY(kvtest::insert(db, "customer", {{"cust_id", "C1"}, {"customer", "旧名"}, {"fenlei", "客户"}, {"xifeng", "大客户"},
                                            {"catrgory", "国内客户"}, {"salesman", "张三"}, {"depart", "业务一部"}}));
    QVERIFY(kvtest::insert(db, "customer", {{"cust_id", "S1"}, {"customer", "工厂"}, {"fenlei", "供应商"},
                                            {"salesman", "张三"}, {"depart", "业务一部"}}));
    QVERIFY(kvtest::insert(db, "customer", {{"cust_id", "L1"}, {"customer", "锁定"}, {"fenlei", "客户"}, {"lock", "已锁定"},
                                            {"salesman", "王五"}, {"depart", "业务一部"}}));
    // The department and the person are needed for row 5: its salesman comes from the sheet, and
    // the department is then found through the person's depart_id.
    QVERIFY(kvtest::insert(db, "depart", {{"depart_id", "D3"}, {"depart", "业务三部"}}));
    QVERIFY(kvtest::insert(db, "person", {{"person_id", "P9"}, {"name", "钱七"}, {"depart_id", "D3"}}));
    QVERIFY(kvtest::insert(db, "custpicture", {{"cust_id", "C1"}, {"custpic", QByteArray("old picture")}}));
    excel::Sheet s;
    s.setCell(2, 1, text("c1"));      // other letter case
    s.setCell(2, 2, text("新名"));
    // Pictures are kept beside the cells with their own row and column. Column 5 is E, the letter
    // given to map position 27, so this one belongs to the partner in row 2.
    s.pictures << excel::Picture{2, 5, QStringLiteral("xl/media/image1.png"), report::testdata::pngPicture(600, 300, Qt::green)};
    s.setCell(3, 1, text("S1"));      // a supplier: the person may not modify suppliers
    s.setCell(3, 2, text("改名"));
    s.setCell(4, 1, text("C2"));      // new, kind from the dialog
    s.setCell(4, 2, text("新客户"));
    // These bytes are no picture of any format, so the EMF in the expected log line can come only
    // from the file name. The failure concerns the picture alone: the partner in this row is still
    // created.
    s.pictures << excel::Picture{4, 5, QStringLiteral("xl/media/image2.emf"), QByteArray("not readable")};
    s.setCell(5, 1, text("S2"));      // new supplier named by the sheet, with its salesman
    // The kind in the sheet goes before the dialog's choice, and with it the rights that apply:
    // new suppliers are allowed here, although modifying them is not.
    s.setCell(5, 3, text("供应商"));
    s.setCell(5, 4, text("钱七"));
    // Salesman and scope would allow this row, so only the lock can cause the skip.
    s.setCell(6, 1, text("L1"));
    ImportOptions o;
    o.firstRow = 2;
    o.lastRow = 6;
    o.fenlei = QStringLiteral("客户");
    o.xifeng = QStringLiteral("潜在客户");
    ExcelImport imp(db, ImportKind::partnerKind(),
                    context({{"客户", rightsWith(true, true, "全部")}, {"供货商", rightsWith(true, false, "全部")}}));
    QVector<int> cols;
    QVERIFY(imp.readMap(&cols));
    QCOMPARE(cols.size(), 27);
    const ImportResult r = imp.run(s, cols, o);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    // Row 2 is the update, rows 4 and 5 are the new partners, and rows 3 and 6 are skipped.
    QCOMPARE(r.updated, 1);
    QCOMPARE(r.created, 2);
    QCOMPARE(r.skipped, 2);
    QCOMPARE(r.log.last(), QStringLiteral("导入完成."));
    QVERIFY(r.log.contains(QStringLiteral("EXCEL中第3行的“S1”已存在，你没有修改供货商的权限，跳过.")));
    QVERIFY(r.log.contains(QStringLiteral("EXCEL中第6行的“L1”已锁定，跳过.")));
    QVERIFY(r.log.contains(QStringLiteral("EXCEL中第4行第5列的图片是EMF格式，不能导入.")));
    QVERIFY(r.log.contains(QStringLiteral("EXCEL中第2行第5列OK.")));

    // The existing customer keeps its kind, class and salesman: the dialog's choices are for
    // new partners only.
    const auto c1 = db.firstRow("SELECT * FROM customer WHERE cust_id = 'C1'");
    QCOMPARE(c1->value("customer").toString(), QStringLiteral("新名"));
    QCOMPARE(c1->value("xifeng").toString(), QStringLiteral("大客户"));
    QCOMPARE(c1->value("catrgory").toString(), QStringLiteral("国内客户"));
    QCOMPARE(c1->value("salesman").toString(), QStringLiteral("张三"));
    QCOMPARE(one(db, "SELECT customer FROM customer WHERE cust_id = 'S1'").toString(), QStringLiteral("工厂"));
    const auto c2 = db.firstRow("SELECT * FROM customer WHERE cust_id = 'C2'");
    QCOMPARE(c2->value("fenlei").toString(), QStringLiteral("客户"));
    QCOMPARE(c2->value("xifeng").toString(), QStringLiteral("潜在客户"));
    // Neither the sheet nor the dialog names a category, so this is the default for a new
    // customer. The existing one kept its own value above.
    QCOMPARE(c2->value("catrgory").toString(), QStringLiteral("国外客户"));
    // Without a salesman in the sheet a new partner goes to the importing person, together with
    // that person's department.
    QCOMPARE(c2->value("salesman").toString(), QStringLiteral("王五"));
    QCOMPARE(c2->value("depart").toString(), QStringLiteral("业务一部"));
    const auto s2 = db.firstRow("SELECT * FROM customer WHERE cust_id = 'S2'");
    QCOMPARE(s2->value("fenlei").toString(), QStringLiteral("供应商"));
    QCOMPARE(s2->value("salesman").toString(), QStringLiteral("钱七"));
    QCOMPARE(s2->value("depart").toString(), QStringLiteral("业务三部"));

    // The picture replaced the old one, fitted into 300 × 200 (600 × 300 → 300 × 150).
    QCOMPARE(one(db, "SELECT count(*) FROM custpicture WHERE cust_id = 'C1'").toInt(), 1);
    const QImage pic = QImage::fromData(one(db, "SELECT custpic FROM custpicture WHERE cust_id = 'C1'").toByteArray(), "JPEG");
    // The smaller factor decides: 300 / 600 = 0.5 against 200 / 300 = 0.67. The width fills the
    // box and the proportions stay.
    QCOMPARE(pic.size(), QSize(300, 150));
    // An unreadable picture leaves no row at all, not one with empty contents.
    QCOMPARE(one(db, "SELECT count(*) FROM custpicture WHERE cust_id = 'C2'").toInt(), 0);
}

void TestExcelExchange::exportRights_data()
{
    QTest::addColumn<QString>("position");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("administrator") << "系统管理员" << true;
    QTest::newRow("general manager") << "总经理" << true;
    QTest::newRow("department manager") << "部门经理" << false;
    QTest::newRow("salesman") << "业务员" << false;
    QTest::newRow("none") << "" << false;
}

void TestExcelExchange::exportRights()
{
    QFETCH(QString, position);
    QFETCH(bool, allowed);
    // An empty text means that the export is allowed. A person without a position is refused like
    // the lower positions.
    QCOMPARE(exportRefusal(position), allowed ? QString() : QStringLiteral("您没有导出数据的权限。"));
}

void TestExcelExchange::commodityExport()
{
    KVTEST_DB(db);
    QVERIFY(createDb(db));
    QVERIFY(kvtest::insert(db, "commodity", {{"bianhao", "A-1"}, {"commodity", "CUP"}, {"length", 50.5}, {"qtyctn", 12},
                                             {"codebar1", "6901234567892"}, {"wdate", QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
                                             {"cnterqty", "  20' 5196PCS OR 433CTNS\r\n40' 11004PCS OR 917CTNS"}}));
    QVERIFY(kvtest::insert(db, "commodity", {{"bianhao", "B-2"}, {"rmbprice", 3.25}}));
    QVERIFY(dir_.isValid());
    const QString target = dir_.filePath(QStringLiteral("商品.xlsx"));
    int calls = 0;
    // The callback is asked once for each commodity, hence two calls for two rows. Its answer
    // stays true as long as the count does not run past the total.
    const ExportResult r = exportCommodities(db, templateFile(ExportKind::Commodities), target, [&](int done, int total) {
        ++calls;
        return done <= total;
    });
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QCOMPARE(r.rows, 2);
    QCOMPARE(calls, 2);
    excel::Workbook b;
    QString error;
    QVERIFY2(b.load(target, &error), qPrintable(error));
    const excel::Sheet &s = b.activeSheet();
    QCOMPARE(excel::cellText(s.cell(1, 1)), QStringLiteral("公司货号"));
    QCOMPARE(excel::cellText(s.cell(1, 20)), QStringLiteral("建立日期"));
    QCOMPARE(excel::cellText(s.cell(1, 32)), QStringLiteral("集装箱装箱量"));
    QCOMPARE(excel::cellText(s.cell(2, 1)), QStringLiteral("A-1"));
    QCOMPARE(int(s.cell(2, 11).type), int(excel::CellType::Number));
    QCOMPARE(s.cell(2, 11).number, 50.5);
    QCOMPARE(int(s.cell(2, 20).type), int(excel::CellType::Date));
    QCOMPARE(excel::cellText(s.cell(2, 20)), QStringLiteral("2024-03-05"));
    QCOMPARE(int(s.cell(2, 23).type), int(excel::CellType::Text)); // a barcode stays text
    QCOMPARE(excel::cellText(s.cell(2, 23)), QStringLiteral("6901234567892"));
    // Only the first piece of the stored text is exported: the leading blanks go, and so does
    // everything from " OR " on, including the line for the 40-foot container.
    QCOMPARE(excel::cellText(s.cell(2, 32)), QStringLiteral("20' 5196PCS"));
    QCOMPARE(excel::cellText(s.cell(3, 1)), QStringLiteral("B-2"));
    QCOMPARE(s.cell(3, 18).number, 3.25);
    // A missing date must stay an empty cell. Written as the number 0 it would show up as a date
    // in Excel.
    QVERIFY(s.cell(3, 20).isEmpty());
    // The heading row and the two commodities, with no rows of the template left over below them.
    QCOMPARE(s.rowCount(), 3);

    // Cancelling writes nothing.
    const QString cancelled = dir_.filePath(QStringLiteral("取消.xlsx"));
    const ExportResult c = exportCommodities(db, templateFile(ExportKind::Commodities), cancelled, [](int, int) { return false; });
    QVERIFY(c.cancelled);
    QVERIFY(!QFile::exists(cancelled));
}

// An exported partner sheet, imported again with the letters A to Z, changes nothing; the
// export holds only the partners of the page's query.
void TestExcelExchange::partnerRoundTrip()
{
    KVTEST_DB(db);
    QString why;
    // The lambda fills the database for the modules. C1 has many fields set and C2 few, so the
    // round trip covers filled and empty cells; S1 is of another kind and must not reach the
    // sheet.
    auto modules = kvtest::createModules(db, [](const Db &d) {
        return kvtest::insert(d, "customer", {{"cust_id", "C1"}, {"brief", "甲"}, {"customer", "甲公司"}, {"fenlei", "客户"},
                                              {"xifeng", "大客户"}, {"catrgory", "国外客户"}, {"salesman", "王五"},
                                              {"depart", "业务一部"}, {"tel", "0571-1"}, {"zip", "310000"},
                                              {"wdate", QDateTime(QDate(2023, 7, 8), QTime(0, 0))}})
            && kvtest::insert(d, "customer", {{"cust_id", "C2"}, {"customer", "乙公司"}, {"fenlei", "客户"},
                                              {"salesman", "王五"}, {"depart", "业务一部"}, {"mobile", "13800000000"}})
            && kvtest::insert(d, "customer", {{"cust_id", "S1"}, {"customer", "工厂"}, {"fenlei", "供应商"}});
    }, &why, false);
    QVERIFY2(modules, qPrintable(why));
    // No page has been opened yet. When the test runs for a further database kind in the same
    // process, this also requires that the page of the previous run left no query behind.
    QVERIFY(!lastPartnerPageQuery());
    // The customer page as a load leaves it: its filter with bound values.
    Dataset *page = modules->business->dataset("adodtstCustomer1");
    QVERIFY(page);
    page->setSql(QStringLiteral("select cust_id, customer from customer where fenlei = :kind"));
    page->setParam(QStringLiteral("kind"), QStringLiteral("客户"));
    QVERIFY(page->open());
    // The query has to carry the bound kind along with its text. Only then does the export return
    // two of the three partners.
    const auto query = lastPartnerPageQuery();
    QVERIFY(query);
    QVERIFY(dir_.isValid());
    const QString target = dir_.filePath(QStringLiteral("客户.xlsx"));
    const ExportResult r = exportPartners(db, *query, templateFile(ExportKind::Partners), target);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QCOMPARE(r.rows, 2);

    // Writes out every column of every partner in key order, so a change to any field shows, also
    // in one that the sheet does not hold. NULL and an empty text give the same line and count as
    // unchanged.
    auto snapshot = [&] {
        QStringList rows;
        auto q = db.exec("SELECT * FROM customer ORDER BY cust_id");
        while (q && q->next()) {
            QStringList v;
            for (int i = 0; i < q->record().count(); ++i)
                v << q->record().fieldName(i) + "=" + q->value(i).toString();
            rows << v.join(";");
        }
        return rows;
    };
    const QStringList before = snapshot();
    // Positions 1 to 26 get the letters A to Z in turn. Position 27, the picture, is left without
    // a column.
    QMap<int, QString> az;
    for (int i = 1; i <= 26; ++i)
        az.insert(i, excel::columnLetters(i));
    QVERIFY(setMap(db, "custexcel", az));
    excel::Workbook b;
    QString error;
    QVERIFY2(b.load(target, &error), qPrintable(error));
    // The heading and two partners, which is why the import below covers rows 2 and 3.
    QCOMPARE(b.activeSheet().rowCount(), 3);
    QCOMPARE(excel::cellText(b.activeSheet().cell(1, 26)), QStringLiteral("客户负责人职务"));
    ExcelImport imp(db, ImportKind::partnerKind(), context({{"客户", rightsWith(true, true, "全部")}}));
    QVector<int> cols;
    QVERIFY(imp.readMap(&cols));
    ImportOptions o;
    o.firstRow = 2;
    o.lastRow = 3;
    o.fenlei = QStringLiteral("供应商"); // choices that would change the partners if applied
    o.xifeng = QStringLiteral("产品供应商");
    const ImportResult ir = imp.run(b.activeSheet(), cols, o);
    QVERIFY2(ir.error.isEmpty(), qPrintable(ir.error));
    // The counter tells how many existing partners were matched and saved, not how many changed:
    // both count although the snapshot stays the same.
    QCOMPARE(ir.updated, 2);
    QCOMPARE(ir.created, 0);
    QCOMPARE(snapshot(), before);
}

// Qt Test calls this after every data row, also after a failed one. The hooks capture local
// variables of the test by reference, so one that stayed set would reach into a finished function.
void TestExcelExchange::cleanup()
{
    setMessageHooks({}, {});
    TfrmInOut::setSaveFileChooser({});
    TfrmInOut::setFileOpener({});
    TfrmInOut::setImportRunner({});
}

// "确定": the commodity import needs the catalogue flag, the partner import opens for
// everybody, the export only for the general manager and the administrator.
void TestExcelExchange::inOutDispatch()
{
    const Db db = kvtest::sqliteDb();
    QVERIFY(createDb(db));
    QStringList messages;
    // The hook collects the messages instead of showing boxes, which would wait for a user.
    setMessageHooks([&](const QString &, const QString &t) { messages << t; }, {});
    QStringList opened;
    // Replaces the opening of the import window. The class and the title are enough to tell which
    // of the two imports was chosen.
    TfrmInOut::setImportRunner([&](TfrmExcelImport *w) { opened << w->objectName() + ":" + w->windowTitle(); });
    bool chooserAsked = false;
    // An empty name is the answer of a user who cancels, so the export is asked for but writes no
    // file.
    TfrmInOut::setSaveFileChooser([&](QWidget *, const QString &) { chooserAsked = true; return QString(); });

    session().PersonRights[size_t(Right::updt)] = false;
    session().CurrentPosition = QStringLiteral("部门经理");
    TfrmInOut commodities(db, ExportKind::Commodities);
    QCOMPARE(commodities.windowTitle(), QStringLiteral("导入导出"));
    QVERIFY(!commodities.importChoice->isChecked() && !commodities.exportChoice->isChecked());
    commodities.importChoice->setChecked(true);
    commodities.Button1Click();
    QCOMPARE(messages, QStringList{QStringLiteral("你没有导入的权限。")});
    QVERIFY(opened.isEmpty());
    // The same window is used again with the flag changed, so the right has to be read at the
    // click and not when the window is built.
    session().PersonRights[size_t(Right::updt)] = true;
    commodities.Button1Click();
    QCOMPARE(opened, QStringList{QStringLiteral("TfrmComExcel:从EXCEL中导入商品资料")});

    TfrmInOut partners(db, ExportKind::Partners);
    // The flag is off again, and yet the partner import opens. Its limits come from the rights on
    // each kind of partner during the run.
    session().PersonRights[size_t(Right::updt)] = false;
    partners.importChoice->setChecked(true);
    partners.Button1Click();
    QCOMPARE(opened.last(), QStringLiteral("TfrmCustExcel:从EXCEL中导入客户资料"));

    // Neither choice means export: refused by position, nothing asked.
    messages.clear();
    TfrmInOut neither(db, ExportKind::Commodities);
    neither.Button1Click();
    QCOMPARE(messages, QStringList{QStringLiteral("您没有导出数据的权限。")});
    QVERIFY(!chooserAsked);
    // Only the position changes between the two clicks on the same window. The first stops before
    // a file name is asked for, the second gets as far as the chooser.
    session().CurrentPosition = QStringLiteral("总经理");
    neither.Button1Click();
    QVERIFY(chooserAsked);
    session().CurrentPosition.clear();
}

void TestExcelExchange::importWindow()
{
    const Db db = kvtest::sqliteDb();
    QVERIFY(createDb(db));
    // Three fields are enough for the window: the number in A, the name in B and the price in C.
    QVERIFY(setMap(db, "comexcel", {{1, "A"}, {6, "B"}, {18, "C"}}));
    QVERIFY(kvtest::insert(db, "customer", {{"cust_id", "S1"}, {"customer", "宁波工厂"}, {"fenlei", "供应商"}}));
    QVERIFY(dir_.isValid());
    const QString book = dir_.filePath(QStringLiteral("导入.xlsx"));
    // libxlsxwriter counts rows and columns from 0, so its row 0 is sheet row 1 with the heading,
    // and W-1 to W-3 land in rows 2 to 4. It takes its texts as UTF-8.
    lxw_workbook *wb = workbook_new(book.toUtf8().constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    worksheet_write_string(ws, 0, 0, "公司货号", nullptr);
    for (int r = 1; r <= 3; ++r) {
        worksheet_write_string(ws, r, 0, QStringLiteral("W-%1").arg(r).toUtf8().constData(), nullptr);
        worksheet_write_string(ws, r, 1, "MUG", nullptr);
        worksheet_write_number(ws, r, 2, r * 1.5, nullptr);
    }
    // Closing is what writes the file, and it also frees the workbook with its sheets. Neither
    // pointer may be used afterwards until it is assigned again for the long book.
    QCOMPARE(int(workbook_close(wb)), int(LXW_NO_ERROR));

    QStringList messages;
    setMessageHooks([&](const QString &, const QString &t) { messages << t; }, {});
    TfrmComExcel w(db, context({{"商品资料", rightsWith(true, true, "全部")}}));
    w.show();
    QVERIFY(w.mapGrid->model()->rowCount() == 32);
    QCOMPARE(w.mapGrid->model()->index(0, 1).data().toString(), QStringLiteral("A"));
    // Checks in their order.
    w.firstRowSpin->setValue(5);
    // The file name is still empty, so the first click also shows that the row numbers are checked
    // before it.
    w.lastRowSpin->setValue(4);
    w.importButton->click();
    QCOMPARE(messages.last(), QStringLiteral("起始行号不能大于末尾行号"));
    w.firstRowSpin->setValue(2);
    w.lastRowSpin->setValue(4);
    w.importButton->click();
    QCOMPARE(messages.last(), QStringLiteral("请先输入EXCEL文件名"));
    // The supplier: a number that is no supplier is refused, a supplier's shows its name.
    w.supplierNumberEdit->setText(QStringLiteral("X9"));
    // setText does not emit editingFinished, so the signal is sent by hand to start the lookup as
    // leaving the field would.
    emit w.supplierNumberEdit->editingFinished();
    QCOMPARE(messages.last(), QStringLiteral("没有编号为“X9”的供应商。"));
    // The number is found regardless of letter case, and the field then shows it as stored, S1.
    // This number ends up as the supplier of the imported commodities.
    w.supplierNumberEdit->setText(QStringLiteral("s1"));
    emit w.supplierNumberEdit->editingFinished();
    QCOMPARE(w.supplierNameEdit->text(), QStringLiteral("宁波工厂"));
    QCOMPARE(w.supplierNumberEdit->text(), QStringLiteral("S1"));
    w.fileEdit->setText(book);
    messages.clear();
    w.importButton->click();
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(" ")));
    QCOMPARE(w.pages->currentWidget(), static_cast<QWidget *>(w.logMemo));
    QVERIFY(w.logMemo->toPlainText().endsWith(QStringLiteral("导入完成.")));
    QCOMPARE(w.lastResult().created, 3);
    QCOMPARE(one(db, "SELECT count(*) FROM commodity WHERE cust_id = 'S1' AND commodity = 'MUG'").toInt(), 3);
    QCOMPARE(one(db, "SELECT rmbprice FROM commodity WHERE bianhao = 'W-2'").toDouble(), 3.0);
    // Pictures for a person to look at, taken only when the variable names a directory. Nothing is
    // checked here, but the page shown changes to the first one.
    if (qEnvironmentVariableIsSet("KV_SCREENSHOTS")) {
        w.grab().save(qEnvironmentVariable("KV_SCREENSHOTS") + "/comexcel-log.png");
        w.pages->setCurrentIndex(0);
        w.grab().save(qEnvironmentVariable("KV_SCREENSHOTS") + "/comexcel.png");
        TfrmCustExcel c(db, context({}));
        c.show();
        c.grab().save(qEnvironmentVariable("KV_SCREENSHOTS") + "/custexcel.png");
        TfrmInOut io(db, ExportKind::Partners);
        io.show();
        io.grab().save(qEnvironmentVariable("KV_SCREENSHOTS") + "/inout.png");
    }
    // A hostile workbook (a DTD that would expand an entity) is refused in a moment with a
    // message naming the file; nothing is written.
    const QString hostile = dir_.filePath(QStringLiteral("实体.xlsx"));
    {
        const QByteArray rels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\""
                                " Target=\"xl/workbook.xml\"/></Relationships>";
        const QByteArray book = "<?xml version=\"1.0\"?><!DOCTYPE workbook [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                                "<workbook><sheets><sheet name=\"&b;\"/></sheets></workbook>";
        // The archive is put together by hand because libxlsxwriter writes workbook.xml itself and
        // has no place for a document type. The two parts are all that is needed to lead a reader
        // to the workbook.
        excel::ZipWriter z;
        QVERIFY(z.open(hostile));
        QVERIFY(z.add(QStringLiteral("_rels/.rels"), rels));
        QVERIFY(z.add(QStringLiteral("xl/workbook.xml"), book));
        QVERIFY(z.close());
    }
    const int before = one(db, "SELECT count(*) FROM commodity").toInt();
    w.fileEdit->setText(hostile);
    messages.clear();
    w.importButton->click();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.last().startsWith(QStringLiteral("读取Excel文件“实体.xlsx”出错：")) && messages.last().contains(QStringLiteral("DTD")),
             qPrintable(messages.last()));
    QCOMPARE(one(db, "SELECT count(*) FROM commodity").toInt(), before);
    // After a failed read the window must be ready for another attempt, which the next step makes
    // with the same window.
    QVERIFY(w.importButton->isEnabled());
    // A long read shows its progress and stops at "取消": no message, nothing written.
    const QString longBook = dir_.filePath(QStringLiteral("长.xlsx"));
    wb = workbook_new(longBook.toUtf8().constData());
    ws = workbook_add_worksheet(wb, nullptr);
    // Many rows make the reading last long enough for the cancel click to arrive while it is still
    // going on. With the heading row left empty, the last of them is sheet row 60001.
    for (int r = 1; r <= 60000; ++r)
        worksheet_write_string(ws, r, 0, QStringLiteral("L-%1").arg(r).toUtf8().constData(), nullptr);
    QCOMPARE(int(workbook_close(wb)), int(LXW_NO_ERROR));
    w.fileEdit->setText(longBook);
    w.lastRowSpin->setValue(60001);
    messages.clear();
    bool sawProgress = false;
    // The click on the import button returns only when the import is over, so this timer can fire
    // only if the window handles events while it reads. The state goes into a flag because a
    // failing QVERIFY in here would leave just the lambda.
    QTimer::singleShot(0, &w, [&] {
        sawProgress = w.progress->isVisible() && w.cancelButton->isEnabled();
        if (qEnvironmentVariableIsSet("KV_SCREENSHOTS"))
            w.grab().save(qEnvironmentVariable("KV_SCREENSHOTS") + "/comexcel-reading.png");
        QTest::mouseClick(w.cancelButton, Qt::LeftButton);
    });
    w.importButton->click();
    QVERIFY(sawProgress);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(" ")));
    // Cancelling was the user's own choice, so it is noted in the status line and not in a
    // message.
    QCOMPARE(w.statusText->text(), QStringLiteral("已取消读取工作簿。"));
    QCOMPARE(one(db, "SELECT count(*) FROM commodity").toInt(), before);

    // "清空对应列号" empties the map.
    w.clearButton->click();
    QCOMPARE(one(db, "SELECT count(*) FROM comexcel WHERE lihao IS NOT NULL").toInt(), 0);
    QCOMPARE(w.mapGrid->model()->index(0, 1).data().toString(), QString());
}

void TestExcelExchange::exportWindow()
{
    const Db db = kvtest::sqliteDb();
    QVERIFY(createDb(db));
    QVERIFY(kvtest::insert(db, "commodity", {{"bianhao", "E-1"}, {"length", 10}}));
    QVERIFY(dir_.isValid());
    // The window is not told where the template lies, so a home directory of its own is prepared
    // with the template under xls. The variable has to be set before the export looks for it.
    const QString home = kvtest::tempHome();
    QDir().mkpath(home + "/xls");
    QVERIFY(QFile::copy(templateFile(ExportKind::Commodities), home + "/xls/商品资料.xlsx"));
    qputenv("KORVALIS_HOME", home.toUtf8());
    session().CurrentPosition = QStringLiteral("系统管理员");
    const QString target = dir_.filePath(QStringLiteral("导出商品"));
    // Accepts the dialog only if the suggested name is that of the commodity template. Any other
    // suggestion counts as cancelled, no file is opened, and the comparison of the opened file
    // fails.
    TfrmInOut::setSaveFileChooser([&](QWidget *, const QString &suggested) {
        return suggested.endsWith(QStringLiteral("商品资料.xlsx")) ? target : QString();
    });
    QString openedFile;
    // Catches the finished file instead of handing it to a spreadsheet program.
    TfrmInOut::setFileOpener([&](const QString &f) { openedFile = f; });
    TfrmInOut w(db, ExportKind::Commodities);
    w.exportChoice->setChecked(true);
    w.okButton->click();
    // The chosen name had no extension, so the export must add it and open the file under the
    // completed name.
    QCOMPARE(openedFile, target + ".xlsx");
    excel::Workbook b;
    QString error;
    QVERIFY2(b.load(openedFile, &error), qPrintable(error));
    QCOMPARE(excel::cellText(b.activeSheet().cell(2, 1)), QStringLiteral("E-1"));
    QCOMPARE(b.activeSheet().cell(2, 11).number, 10.0);

    // Partners: nothing to export before a partner page was loaded.
    QStringList messages;
    setMessageHooks([&](const QString &, const QString &t) { messages << t; }, {});
    TfrmInOut p(db, ExportKind::Partners);
    p.exportChoice->setChecked(true);
    p.okButton->click();
    // The position allows the export, so the missing page is the only obstacle. partnerRoundTrip
    // opened such a page earlier in this process, so its query must not outlive the modules it
    // belonged to.
    QCOMPARE(messages, QStringList{QStringLiteral("请先打开一个客户、供应商或服务商列表，再导出其中的资料。")});
    // The position and the variable hold for the whole process and cleanup does not touch them, so
    // they are reset here.
    session().CurrentPosition.clear();
    qunsetenv("KORVALIS_HOME");
}

// The windows need the application object that this macro creates. The moc file is included below
// because a class with Q_OBJECT that is declared in a source file needs its generated code in the
// same unit.
QTEST_MAIN(TestExcelExchange)
#include "test_excelexchange.moc"
