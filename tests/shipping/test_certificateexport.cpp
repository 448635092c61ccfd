// The export for the certificate-of-origin system: the three tables of a document read back
// field by field (GBK text, dates, FOB, PW as stored, the customs summary by HS code), the
// header bytes of invtmp built by hand, a document without lines, an export twice (files
// replaced whole), a refused number after the first table (old files intact) and the import
// folder with and without its commtmp.dbf. SQLite and, when named, PostgreSQL.
#include "data/database.h"
#include "data/engine/db.h"
#include "platform/dbase/dbasefile.h"
#include "shipping/document/certificateexport.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace kv;
using namespace kv::shipping;

namespace {

// The apostrophe would end an SQL string literal early, so an export that pasted the number into
// its statements instead of binding it would fail in these tests.
const QString kNo = QStringLiteral("INV'7");

// The error stays local, so the caller learns only whether the schema was created.
bool createDb(const Db &db)
{
    DbError err;
    return schema::createDatabase(db, &err, QStringLiteral("test-password"));
}

// The document INV'7: amount 1,000, freight 50, premium 20 (FOB 930), PW 'P' with its quotes,
// summarised by HS code; lines 2 and 1 of one HS code (10 + 5 cartons), line 3 of another.
bool addDocument(const Db &db, const QVariantMap &extra = {})
{
    QVariantMap h{{"invoice_id", kNo},         {"originno", "C-001"},           {"consigneer", QStringLiteral("东京贸易株式会社")},
                  {"shipper", "KV TRADING"},   {"destcountry", "JAPAN"},        {"issuedate", QDateTime(QDate(2026, 3, 2), QTime(9, 0))},
                  {"issueplace", "NINGBO"},    {"invoicedate", QDate(2026, 3, 1)}, {"pw", "'P'"},
                  {"totalamt", 1000.0},        {"freight", 50.0},               {"premium", 20.0},
                  {"totalpackage", 16},        {"package", "CTNS"},             {"curency", "USD"},
                  {"shipment", QDate(2026, 3, 10)}, {"hzfs", QStringLiteral("HS编码")}, {"paixv", QStringLiteral("序号")}};
    // QVariantMap::insert replaces the value of a key already present, so a test can overrule one
    // default, as emptyValues does with a null freight. The lines below keep kNo whatever extra
    // holds.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        h.insert(it.key(), it.value());
    if (!kvtest::insert(db, QStringLiteral("document"), h))
        return false;
    struct L {
        double item;
        const char *description, *hscode;
        double packnum, quantity, price;
    } lines[] = {{2, "BEAR", "9503", 10, 100, 2.5}, {1, "小熊", "9503", 5, 50, 3}, {3, "DOLL", "9502", 1, 10, 1.25}};
    // The amounts come to 250 + 150 + 12.5 = 412.5, not the header's 1,000, so a FOB of 930 can
    // only come from the header's total.
    for (const L &l : lines)
        if (!kvtest::insert(db, QStringLiteral("details"),
                            {{"invoice_id", kNo}, {"item", l.item}, {"description", QString::fromUtf8(l.description)},
                             {"commodity", QString::fromUtf8(l.description)}, {"hscode", QString::fromLatin1(l.hscode)},
                             {"packnum", l.packnum}, {"package", "CTNS"}, {"quantity", l.quantity}, {"unit", "PCS"},
                             {"unitprice", l.price}, {"curency", "USD"}, {"amount", l.quantity * l.price}}))
            return false;
    return true;
}

// Reads one exported table. Each getter looks its field up by name with the type the test expects,
// and messages from opening and from the lookups share one error string.
struct Table {
    dbase::TableReader r;
    QString error;
    bool open(const QString &dir, const char *name) { return r.open(QDir(dir).filePath(QString::fromLatin1(name)), &error); }
    QString text(int rec, const char *field) { return r.text(rec, r.field(field, dbase::Type::Text, &error)); }
    // The optional keeps a blank field apart from a stored 0, which emptyValues depends on.
    std::optional<double> number(int rec, const char *field) { return r.number(rec, r.field(field, dbase::Type::Number, &error)); }
    QDate day(int rec, const char *field) { return r.dateValue(rec, r.field(field, dbase::Type::Date, &error)); }
};

// A database with the document and a folder to export into.
struct Export {
    // The folder is deleted with this object, so an Export must live until its files have been
    // read. Calling run() again writes into the same folder, which is how the replacement tests
    // work.
    QTemporaryDir dir;
    certificate::Exported e;
    QString error;
    bool run(const Db &db, const QString &invoice = kNo, const QString &importFolder = {})
    {
        return certificate::exportDocument(db, invoice, dir.path(), importFolder, &e, &error);
    }
};

// The bytes go through quint8 because a plain char may be signed and 0x80 and above would then
// extend its sign. The top byte is widened to quint32 before the shift, to keep it out of an int's
// sign bit.
quint32 le32(const QByteArray &b, int at) { return quint8(b[at]) | quint8(b[at + 1]) << 8 | quint8(b[at + 2]) << 16 | quint32(quint8(b[at + 3])) << 24; }
// Low byte first: a header length of 321 is stored as 0x41 0x01, that is 65 + 1 × 256.
quint16 le16(const QByteArray &b, int at) { return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8); }

} // namespace

// Qt Test runs each private slot as a test, once for each row of the slot with the same name plus
// _data. Each test creates the schema and the document itself, so none relies on rows left by
// another.
class TestCertificateExport : public QObject {
    Q_OBJECT
private slots:
    void tables_data() { kvtest::addDbKinds(); }
    void tables()
    {
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        QVERIFY(addDocument(db));
        Export x;
        QVERIFY2(x.run(db), qPrintable(x.error));
        const QTemporaryDir &dir = x.dir;
        const certificate::Exported &e = x.e;
        QCOMPARE(e.folder, dir.path());
        QVERIFY(!e.imported);
        QCOMPARE(e.commodities, 2);
        QCOMPARE(e.lines, 3);

        Table cert;
        QVERIFY2(cert.open(dir.path(), "certtmp.dbf"), qPrintable(cert.error));
        QCOMPARE(cert.r.recordCount(), 1);
        QCOMPARE(cert.text(0, "certnoco"), QStringLiteral("C-001"));
        QCOMPARE(cert.text(0, "consignee"), QStringLiteral("东京贸易株式会社")); // GBK
        QCOMPARE(cert.day(0, "applydate"), QDate(2026, 3, 2));
        QCOMPARE(cert.day(0, "exportdate"), QDate(2026, 3, 10));
        QCOMPARE(cert.text(0, "orcriteria"), QStringLiteral("'P'"));
        QCOMPARE(cert.number(0, "fob"), std::optional<double>(930.0)); // 1,000 − 50 − 20
        QCOMPARE(cert.number(0, "pack_num"), std::optional<double>(16.0));
        QCOMPARE(cert.text(0, "trade_mode"), QStringLiteral("正常贸易"));
        QCOMPARE(cert.text(0, "apply_kind"), QString());
        QCOMPARE(cert.text(0, "inv_no"), kNo);

        // By HS code: 9503 (lines 1 and 2: 15 cartons, 150 PCS) before 9502 (line 3).
        Table comm;
        QVERIFY2(comm.open(dir.path(), "commtmp.dbf"), qPrintable(comm.error));
        QCOMPARE(comm.r.recordCount(), 2);
        // The groups follow the lines and not the code: sorted by code, 9502 would come first.
        QCOMPARE(comm.text(0, "hscode"), QStringLiteral("9503"));
        QCOMPARE(comm.number(0, "quantity"), std::optional<double>(150.0));
        QCOMPARE(comm.text(0, "unit"), QStringLiteral("PCS"));
        // Only the start is compared, because this group joins two lines with different
        // descriptions. The carton count is 10 + 5, in words and in figures.
        QVERIFY2(comm.text(0, "goods").startsWith(QStringLiteral("FIFTEEN (15) CTNS OF ")), qPrintable(comm.text(0, "goods")));
        QCOMPARE(comm.text(0, "origincrit"), QStringLiteral("'P'"));
        QCOMPARE(comm.text(1, "hscode"), QStringLiteral("9502"));
        // The package unit is taken as stored, so a single carton still reads CTNS.
        QCOMPARE(comm.text(1, "goods"), QStringLiteral("ONE (1) CTNS OF DOLL"));

        // The lines in line order.
        Table inv;
        QVERIFY2(inv.open(dir.path(), "invtmp.dbf"), qPrintable(inv.error));
        QCOMPARE(inv.r.recordCount(), 3);
        QCOMPARE(inv.text(0, "goods"), QStringLiteral("小熊"));
        QCOMPARE(inv.text(1, "goods"), QStringLiteral("BEAR"));
        QCOMPARE(inv.number(1, "price"), std::optional<double>(2.5));
        QCOMPARE(inv.number(1, "packnum"), std::optional<double>(10.0));
        QCOMPARE(inv.text(2, "quantityun"), QStringLiteral("PCS"));
        QCOMPARE(inv.text(2, "mark"), QString());

        // invtmp's header by hand: dBase III (3), 3 records, 32 + 9 × 32 + 1 = 321 header bytes,
        // records of 1 + 35 + 100 + 100 + 11 + 100 + 20 + 100 + 20 + 100 = 587 bytes, GBK (0x7A);
        // the fourth field packnum N(11,0), the sixth price N(20,5).
        QFile f(QDir(dir.path()).filePath(QStringLiteral("invtmp.dbf")));
        // The raw bytes are read without TableReader, so a mistake shared by the reader and the
        // writer cannot hide here.
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray b = f.readAll();
        QCOMPARE(quint8(b[0]), quint8(3));
        // In a dBase header the record count takes bytes 4 to 7, the header length 8 and 9, and
        // the record length 10 and 11.
        QCOMPARE(le32(b, 4), 3u);
        QCOMPARE(le16(b, 8), quint16(321));
        QCOMPARE(le16(b, 10), quint16(587));
        QCOMPARE(quint8(b[29]), quint8(0x7A));
        // Field descriptors take 32 bytes each after the 32-byte file header, so the fourth starts
        // at 128. Inside one, the name is at 0, the type at 11, the length at 16 and the decimals
        // at 17.
        QCOMPARE(b.mid(32 + 3 * 32, 7), QByteArray("packnum"));
        QCOMPARE(b[32 + 3 * 32 + 11], 'N');
        QCOMPARE(quint8(b[32 + 3 * 32 + 16]), quint8(11));
        QCOMPARE(quint8(b[32 + 5 * 32 + 16]), quint8(20));
        QCOMPARE(quint8(b[32 + 5 * 32 + 17]), quint8(5));
        // 321 + 1,761 + 1 = 2,083 bytes; the last one is the end-of-file mark after the records.
        QCOMPARE(b.size(), 321 + 3 * 587 + 1);
    }

    // Without freight the FOB is empty; a document without lines writes tables without rows.
    void emptyValues_data() { kvtest::addDbKinds(); }
    void emptyValues()
    {
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        // A null freight must not count as zero, which would give a FOB of 1,000 − 20 = 980.
        QVERIFY(addDocument(db, {{"freight", QVariant()}}));
        QVERIFY(kvtest::insert(db, QStringLiteral("document"), {{"invoice_id", "BARE"}}));
        Export x;
        QVERIFY2(x.run(db), qPrintable(x.error));
        Table cert;
        QVERIFY(cert.open(x.dir.path(), "certtmp.dbf"));
        QVERIFY(!cert.number(0, "fob"));
        // This export goes into the folder that already holds tables with rows, so the zero counts
        // below also show that those were replaced.
        QVERIFY2(x.run(db, QStringLiteral("BARE")), qPrintable(x.error));
        Table comm, inv;
        QVERIFY(comm.open(x.dir.path(), "commtmp.dbf") && inv.open(x.dir.path(), "invtmp.dbf"));
        QCOMPARE(comm.r.recordCount(), 0);
        QCOMPARE(inv.r.recordCount(), 0);
        QVERIFY(!x.run(db, QStringLiteral("NONE")));
        QCOMPARE(x.error, QStringLiteral("没有找到单证NONE。"));
    }

    // A second export replaces the files whole; one refused after the first table (a quantity
    // too large for N(20,5)) leaves the files of the first export as they were.
    void replaceAndFailure_data() { kvtest::addDbKinds(); }
    void replaceAndFailure()
    {
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        QVERIFY(addDocument(db));
        Export x;
        const QTemporaryDir &dir = x.dir;
        QVERIFY2(x.run(db), qPrintable(x.error));
        QVERIFY(db.exec(QStringLiteral("DELETE FROM details WHERE item = 3")));
        QVERIFY2(x.run(db), qPrintable(x.error));
        Table inv;
        QVERIFY(inv.open(dir.path(), "invtmp.dbf"));
        // Appending to the first export's three rows would give five.
        QCOMPARE(inv.r.recordCount(), 2);
        QFile before(QDir(dir.path()).filePath(QStringLiteral("commtmp.dbf")));
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray oldComm = before.readAll();
        // Closed before the next export, since Windows can refuse to replace a file that is still
        // open.
        before.close();

        QVERIFY(db.exec(QStringLiteral("UPDATE details SET quantity = 1e20 WHERE item = 1")));
        QVERIFY(!x.run(db));
        QVERIFY2(x.error.contains(QStringLiteral("报关汇总第 1 行")), qPrintable(x.error));
        QFile after(QDir(dir.path()).filePath(QStringLiteral("commtmp.dbf")));
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), oldComm);
        Table again;
        QVERIFY(again.open(dir.path(), "invtmp.dbf"));
        QCOMPARE(again.r.recordCount(), 2);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3); // no temporary file left
    }

    // The import folder takes the three tables only when it holds a commtmp.dbf.
    void importFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("installed");
        // Qt Test stores a streamed const char* as a QString, which matches the type of the kind
        // column.
        for (const char *k : {"sqlite", "postgres"}) {
            QTest::addRow("%s with commtmp.dbf", k) << k << true;
            QTest::addRow("%s without", k) << k << false;
        }
    }
    void importFolder()
    {
        QFETCH(bool, installed);
        KVTEST_DB(db);
        QVERIFY(createDb(db));
        QVERIFY(addDocument(db));
        QTemporaryDir outside;
        if (installed) {
            // The marker is an empty file, so its presence alone decides. Reading two records from
            // it later proves that the export replaced it.
            QFile marker(QDir(outside.path()).filePath(QStringLiteral("commtmp.dbf")));
            QVERIFY(marker.open(QIODevice::WriteOnly));
        }
        Export x;
        const QTemporaryDir &dir = x.dir;
        const certificate::Exported &e = x.e;
        // The export succeeds in both cases: an import folder without the marker is no error.
        QVERIFY2(x.run(db, kNo, outside.path()), qPrintable(x.error));
        QCOMPARE(e.imported, installed);
        Table cert;
        // The test never puts a certtmp.dbf there, so it opens only if the export delivered it.
        QCOMPARE(cert.open(outside.path(), "certtmp.dbf"), installed);
        QVERIFY(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("certtmp.dbf"))));
        // The text names the folder the user has to import from: the import folder if it took the
        // tables, otherwise the export's own.
        const QString shown = certificate::completionText(e);
        if (installed) {
            QCOMPARE(shown, QStringLiteral("数据导出完毕,生成三个文件为certtmp.dbf,commtmp.dbf,invtmp.dbf保存在%1目录下,可在九城单证中导入这三个文件的数据.")
                                .arg(QDir::toNativeSeparators(outside.path())));
            Table comm;
            QVERIFY2(comm.open(outside.path(), "commtmp.dbf"), qPrintable(comm.error));
            QCOMPARE(comm.r.recordCount(), 2);
        } else {
            QCOMPARE(shown, QStringLiteral("数据导出完毕,生成三个文件为certtmp.dbf,commtmp.dbf,invtmp.dbf保存在%1目录下,可在'九城单证'中导入这三个文件的数据.")
                                .arg(QDir::toNativeSeparators(dir.path())));
        }
    }
};

// Supplies main() with an application object. The moc output is included after it because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestCertificateExport)
#include "test_certificateexport.moc"
