// The declaration file hx.dbf: the pre-audited forms of a period, the company's copy under a
// clean file name, texts cut to their fields, and the refusals (empty period, a form number
// longer than 11) that leave the older files whole. SQLite and, when named, PostgreSQL.
#include "data/database.h"
#include "data/declarationfile.h"
#include "data/engine/db.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kv;

namespace {

// Inserts one form with fixed values apart from number, state, date and currency. XHE and the
// other amounts are not given, which write() relies on when it expects an empty number. The time
// 16:45 makes a form dated on the last day fall after that day's midnight.
bool addForm(const Db &db, const char *number, const char *state, QDate ysrq, const char *hbxh = "840")
{
    return kvtest::insert(db, QStringLiteral("hxdb"),
                          {{QStringLiteral("HXDBH"), QString::fromUtf8(number)}, {QStringLiteral("ZT"), QString::fromUtf8(state)},
                           {QStringLiteral("YSRQ"), QDateTime(ysrq, QTime(16, 45))}, {QStringLiteral("DWDM"), QStringLiteral("3301A")},
                           {QStringLiteral("SBDBH"), QStringLiteral("报关单甲")}, {QStringLiteral("SHCS"), 2},
                           {QStringLiteral("HBXH"), QString::fromUtf8(hbxh)}, {QStringLiteral("JHE"), 1234.5},
                           {QStringLiteral("JHSZRQ"), QDate(2026, 11, 3)}});
}

// A file that cannot be opened gives the same empty array as an empty file, so a comparison of two
// results shows something only if one of them is known to have content.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The name and layout tests need no database. write() carries one database and two folders through
// a successful export and then two refused ones, so its steps depend on their order.
class TestDeclarationFile : public QObject {
    Q_OBJECT
private slots:
    void fileName_data()
    {
        QTest::addColumn<QString>("gsdm");
        QTest::addColumn<QString>("name");
        // The code is trimmed, then "h.dbf" is appended directly to it.
        QTest::newRow("trimmed") << " 3301A " << "3301Ah.dbf";
        // Each dot, slash and inner blank becomes one underscore, so "../a b" gives "___a_b" and
        // the name cannot lead out of the target folder.
        QTest::newRow("path characters") << "../a b" << "___a_bh.dbf";
        // A code of blanks only gives an empty name, not a bare "h.dbf".
        QTest::newRow("empty") << "  " << "";
    }
    void fileName()
    {
        QFETCH(QString, gsdm);
        QFETCH(QString, name);
        QCOMPARE(declaration::companyFileName(gsdm), name);
    }

    void layout()
    {
        // The table of the authority, column by column.
        QStringList got;
        // Each field is written as "name type(width,decimals)", so one string comparison covers
        // order, names, types and sizes at once.
        for (const dbase::Field &f : declaration::hxLayout())
            got << QStringLiteral("%1 %2(%3,%4)").arg(QString::fromLatin1(f.name)).arg(QChar::fromLatin1(char(f.type))).arg(f.width).arg(f.decimals);
        // The widths here decide the later cases: hxdbh C(11,0) sets the limit of 11 for a form
        // number, and hbxh C(3,0) is why "8400" is cut to "840".
        QCOMPARE(got.join(QLatin1Char(' ')),
                 QStringLiteral("hxdbh C(11,0) dwdm C(5,0) sbdbh C(20,0) shcs N(11,0) hbxh C(3,0) jhe N(20,5) xhe N(20,5) yhfy N(20,5) "
                                "yfbf N(20,5) yjhk N(20,5) dwhdk N(20,5) dnhdk N(20,5) qt N(20,5) yjezp N(20,5) jhszrq D(8,0)"));
    }

    // Adds one row per kind of database, so that write() runs in full against each.
    void write_data() { kvtest::addDbKinds(); }
    void write()
    {
        KVTEST_DB(db);
        DbError err;
        QVERIFY(schema::createDatabase(db, &err, QStringLiteral("test-password")));
        // The blanks around the company code must not reach the file name expected below,
        // 3301Ah.dbf.
        QVERIFY(db.exec(QStringLiteral("UPDATE yuqi SET gsdm = ' 3301A '")));
        const QDate from(2026, 12, 1), to(2026, 12, 31);
        QVERIFY(addForm(db, "QK001", "预审", QDate(2026, 12, 31), "8400")); // last day, late in the day; currency cut to 3
        QVERIFY(addForm(db, "QK002", "预审", QDate(2026, 11, 30)));         // before the period
        QVERIFY(addForm(db, "QK003", "核销", QDate(2026, 12, 5)));          // another state
        // Two separate folders, one for hx.dbf and one for the company's copy; both are deleted
        // with their contents when the test ends.
        QTemporaryDir dbf, disk;
        declaration::Written w;
        QString error;
        QVERIFY2(declaration::writeDeclarationFile(db, from, to, dbf.path(), disk.path(), &w, &error), qPrintable(error));
        QCOMPARE(w.forms, 1);
        // A text that was cut does not stop the export; the field is reported by name. A form
        // number that is too long is refused instead, as the end of this test shows.
        QCOMPARE(w.cutFields, QStringList{QStringLiteral("hbxh")});
        QCOMPARE(w.companyFile, QDir(disk.path()).filePath(QStringLiteral("3301Ah.dbf")));
        const QByteArray hx = bytesOf(dbf.filePath(QStringLiteral("hx.dbf")));
        // The two files are equal byte for byte, so reading back the company's copy below also
        // checks hx.dbf.
        QCOMPARE(bytesOf(w.companyFile), hx);
        dbase::TableReader r;
        QVERIFY(r.open(w.companyFile, &error));
        QCOMPARE(r.recordCount(), 1);
        QCOMPARE(r.text(0, r.field("hxdbh", dbase::Type::Text, &error)), QStringLiteral("QK001"));
        QCOMPARE(r.text(0, r.field("sbdbh", dbase::Type::Text, &error)), QStringLiteral("报关单甲"));
        QCOMPARE(r.text(0, r.field("hbxh", dbase::Type::Text, &error)), QStringLiteral("840"));
        QCOMPARE(r.number(0, r.field("shcs", dbase::Type::Number, &error)), std::optional<double>(2));
        QCOMPARE(r.number(0, r.field("jhe", dbase::Type::Number, &error)), std::optional<double>(1234.5));
        // addForm() never sets XHE, and the missing amount must come back as no value, not as 0.
        QCOMPARE(r.number(0, r.field("xhe", dbase::Type::Number, &error)), std::optional<double>());
        QCOMPARE(r.dateValue(0, r.field("jhszrq", dbase::Type::Date, &error)), QDate(2026, 11, 3));

        // An empty period and a number longer than 11 say so and leave both files as they were.
        QVERIFY(!declaration::writeDeclarationFile(db, QDate(2025, 1, 1), QDate(2025, 1, 31), dbf.path(), disk.path(), &w, &error));
        // The message is compared in full, so rewording it breaks this test.
        QCOMPARE(error, QStringLiteral("在此时间段内，没有可以计算的数据"));
        // Twelve characters, one over the limit. State and date fit the period, so the form is
        // selected together with the valid QK001 and the whole export must be refused.
        QVERIFY(addForm(db, "QK0000000012", "预审", QDate(2026, 12, 2)));
        QVERIFY(!declaration::writeDeclarationFile(db, from, to, dbf.path(), disk.path(), &w, &error));
        QVERIFY2(error.contains(QStringLiteral("QK0000000012")), qPrintable(error));
        // hx still holds the bytes of the first, successful export; both refusals must have left
        // them in place.
        QCOMPARE(bytesOf(dbf.filePath(QStringLiteral("hx.dbf"))), hx);
        QCOMPARE(bytesOf(QDir(disk.path()).filePath(QStringLiteral("3301Ah.dbf"))), hx);
        // Only the company file may be in the folder. Hidden files are counted too, so a leftover
        // temporary file with a leading dot would be noticed.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDeclarationFile)
#include "test_declarationfile.moc"
