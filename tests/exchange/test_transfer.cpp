// Exchange files between installations: what the export writes for each kind of record (every
// dependant that exists, every picture column, nothing for a missing one, no doubles on
// adding again, nothing left on removal), the check of files offered for import, and the
// import on both databases: a file exported from one database imported into the other gives
// the same records with new keys and their links mapped; replacements ask, "No" ends the run,
// a failing record is rolled back alone, keys are bound, thumbnails are made.
#include "data/database.h"
#include "data/engine/schema.h"
#include "exchange/transfer/clearing.h"
#include "exchange/transfer/transfer.h"
#include "support/picturefiles.h"
#include "support/testdb.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QBuffer>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using namespace kv;
using namespace kv::exchange;

namespace {

QVariant one(const Db &db, const QString &sql, const QVariantMap &p = {}) { return db.scalar(sql, p); }
int count(const Db &db, const QString &sql, const QVariantMap &p = {}) { return one(db, sql, p).toInt(); }

bool createDb(const Db &db)
{
    DbError err;
    if (!schema::createDatabase(db, &err, QStringLiteral("pw"))) {
        qWarning() << err.message << err.cause;
        return false;
    }
    return true;
}

// A fresh database of the other kind than `db` when the server is there, else another file.
std::optional<Db> otherDb(const Db &db)
{
    if (db.isSqlite())
        if (auto s = kvtest::serverDb())
            return s;
    return kvtest::sqliteDb();
}

// An empty exchange file in its own folder.
struct ExchangeFileFixture {
    QTemporaryDir dir;
    QString path;
    Db db;
    ExchangeFileFixture()
    {
        path = dir.filePath(QStringLiteral("out.db"));
        DbError err;
        auto d = Db::openSqlite(QStringLiteral("kv_x_") + QUuid::createUuid().toString(QUuid::Id128), path, &err);
        if (d)
            db = *d;
        if (!d || !createExchangeTables(db, &err))
            qWarning() << err.message << err.cause;
    }
    ~ExchangeFileFixture() { db.close(); }
};

QByteArray jpeg(int w, int h, bool progressive = false)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    return kvtest::qtEncoded(img, "jpeg", progressive);
}

QSize jpegSize(const QByteArray &bytes)
{
    QBuffer b;
    b.setData(bytes);
    return QImageReader(&b).size();
}

const QString k = QStringLiteral("k");

// A small business fixture: commodity A1 with a picture row (five pictures) and two
// components but no cost sheet; export contract E1 with two lines, an order detail and an
// order assortment per line, an attachment, and, under the same number, an invoice
// assortment that belongs to a shipping document; purchase contract P1 whose line names
// E1's first line (xvhao); quotation Q1 with a line, an empty line and a picture.
struct Fixture {
    qint64 e1line1 = 0, e1line2 = 0;
    bool fill(const Db &db)
    {
        using kvtest::insert;
        const QByteArray pic = jpeg(50, 20);
        bool ok = insert(db, "commodity", {{"bianhao", "A1"}, {"description", "Cup"}, {"rmbprice", 2.5}, {"wdate", QDateTime(QDate(2026, 3, 1), QTime(0, 0))}})
            && insert(db, "photo", {{"bianhao", "A1"}, {"photo", pic}, {"图片二", pic}, {"图片三", pic}, {"图片四", pic}, {"图片五", pic}})
            && insert(db, "goods", {{"bianhao", "A1"}, {"item", "lid"}, {"quantity", 1}})
            && insert(db, "goods", {{"bianhao", "A1"}, {"item", "box"}, {"quantity", 2}})
            && insert(db, "contract", {{"cntr_id", "E1"}, {"cntr_type", "出口合同"}, {"amount", 150.0}, {"sdate", QDateTime(QDate(2026, 4, 2), QTime(0, 0))}})
            && insert(db, "cdetails", {{"cntr_id", "E1"}, {"gsitem", "A1"}, {"quantity", 10}, {"item", 1}})
            && insert(db, "cdetails", {{"cntr_id", "E1"}, {"gsitem", "B2"}, {"quantity", 20}, {"item", 2}});
        if (!ok)
            return false;
        e1line1 = one(db, "select id from cdetails where gsitem='A1'").toLongLong();
        e1line2 = one(db, "select id from cdetails where gsitem='B2'").toLongLong();
        return insert(db, "orderdetails", {{"id", e1line1}, {"cntr_id", "E1"}, {"gsitem", "A1"}, {"photo", pic}})
            && insert(db, "orderdetails", {{"id", e1line2}, {"cntr_id", "E1"}, {"gsitem", "B2"}})
            && insert(db, "assort", {{"id", e1line1}, {"invoice_id", "E1"}, {"category", "订单"}, {"gsitem", "A1"}})
            && insert(db, "assort", {{"id", e1line2}, {"invoice_id", "E1"}, {"category", "订单"}, {"gsitem", "B2"}})
            && insert(db, "assort", {{"id", 999}, {"invoice_id", "E1"}, {"category", "发票"}, {"gsitem", "X"}})
            && insert(db, "priceatch", {{"pricelist_id", "E1"}, {"category", "合同"}, {"subject", "drawing"}})
            && insert(db, "contract", {{"cntr_id", "P1"}, {"cntr_type", "购货合同"}})
            && insert(db, "cdetails", {{"cntr_id", "P1"}, {"gsitem", "A1"}, {"xvhao", e1line1}, {"item", 1}})
            && insert(db, "price", {{"pricelist_id", "Q1"}, {"category", "报价"}})
            && insert(db, "pricelst", {{"pricelist_id", "Q1"}, {"gsitem", "A1"}, {"description", "Cup"}})
            && insert(db, "pricelst", {{"pricelist_id", "Q1"}})
            && insert(db, "pricephoto", {{"pricelist_id", "Q1"}, {"gsitem", "A1"}, {"photo", pic}, {"图片五", pic}});
    }
};

} // namespace

class TestTransfer : public QObject {
    Q_OBJECT
private slots:
    void layout();
    void exportRows_data() { kvtest::addDbKinds(); }
    void exportRows();
    void saveRefusesUnwritableTarget();
    void checkRefusesBadFiles_data();
    void checkRefusesBadFiles();
    void roundTrip_data() { kvtest::addDbKinds(); }
    void roundTrip();
    void replaceAndStop_data() { kvtest::addDbKinds(); }
    void replaceAndStop();
    void failingRecordAlone_data() { kvtest::addDbKinds(); }
    void failingRecordAlone();
    void thumbnails_data();
    void thumbnails();
    void clearing_data();
    void clearing();
    void clearingNeedsBackup_data() { kvtest::addDbKinds(); }
    void clearingNeedsBackup();
    void clearingStopsAtFailingModule_data() { kvtest::addDbKinds(); }
    void clearingStopsAtFailingModule();
    void repairs_data() { kvtest::addDbKinds(); }
    void repairs();
};

void TestTransfer::layout()
{
    // The twenty tables and their column counts as the exchange format fixes them.
    const QList<std::pair<QString, int>> expected = {
        {"commodity", 67}, {"photo", 8},   {"goods", 9},     {"goodscost", 20}, {"price", 56},
        {"pricelst", 55},  {"pricephoto", 8}, {"priceatch", 13}, {"contract", 82}, {"cdetails", 66},
        {"orderdetails", 23}, {"assort", 46}, {"astplan", 6}, {"size1", 14},     {"document", 125},
        {"details", 67},   {"cost", 59},   {"sample", 31},   {"sampledetails", 17}, {"dayang", 17}};
    QCOMPARE(exchangeTables().size(), expected.size());
    for (const auto &[name, columns] : expected) {
        const ExchangeTable *t = exchangeTable(name);
        QVERIFY2(t, qPrintable(name));
        QCOMPARE(t->columns.size(), columns);
    }
    QCOMPARE(exchangeTable("document")->columns.mid(2, 2), QStringList({"doc_id", "cust_id"}));
    QCOMPARE(exchangeTable("sample")->columns.mid(23, 3), QStringList({"smplfee_s", "smplfee_f", "postfee_s"}));
}

void TestTransfer::exportRows()
{
    KVTEST_DB(db);
    QVERIFY(createDb(db));
    Fixture f;
    QVERIFY(f.fill(db));
    ExchangeFileFixture file;
    ExchangeExport out(db, file.db);
    DbError err;
    for (int round = 0; round < 2; ++round) { // adding again replaces: no doubles
        QVERIFY2(out.add(TransferKind::Commodity, "a1", &err), qPrintable(err.message));
        QVERIFY2(out.add(TransferKind::ExportContract, "E1", &err), qPrintable(err.message));
        QVERIFY2(out.add(TransferKind::Quotation, "Q1", &err), qPrintable(err.message));
    }
    const Db &x = file.db;
    // Commodity: the picture row with all five pictures, both components, no empty cost row.
    QCOMPARE(count(x, "select count(*) from commodity"), 1);
    QCOMPARE(count(x, "select count(*) from photo where photo is not null and 图片二 is not null and 图片三 is not null"
                      " and 图片四 is not null and 图片五 is not null"), 1);
    QCOMPARE(count(x, "select count(*) from goods"), 2);
    QCOMPARE(count(x, "select count(*) from goodscost"), 0);
    // Contract: its lines, order details, its order assortments (not the invoice's), attachment.
    QCOMPARE(count(x, "select count(*) from contract"), 1);
    QCOMPARE(count(x, "select count(*) from cdetails"), 2);
    QCOMPARE(count(x, "select count(*) from orderdetails"), 2);
    QCOMPARE(count(x, "select count(*) from assort"), 2);
    QCOMPARE(count(x, "select count(*) from assort where category='发票'"), 0);
    QCOMPARE(count(x, "select count(*) from priceatch"), 1);
    QCOMPARE(count(x, "select count(*) from astplan") + count(x, "select count(*) from size1"), 0);
    // The sending keys stay, for the links.
    QCOMPARE(count(x, "select count(*) from orderdetails o join cdetails c on c.id=o.id"), 2);
    QCOMPARE(count(x, "select count(*) from pricephoto where 图片五 is not null"), 1);
    QCOMPARE(recordKeys(x, TransferKind::ExportContract), QStringList({"E1"}));
    QCOMPARE(recordKeys(x, TransferKind::PurchaseContract), QStringList());

    // A missing record is refused; removal takes every row written for it.
    QVERIFY(!out.add(TransferKind::Sample, "S9", &err));
    QVERIFY(out.remove(TransferKind::ExportContract, "e1", &err));
    for (const QString t : {"contract", "cdetails", "orderdetails", "assort", "priceatch"})
        QCOMPARE(count(x, QStringLiteral("select count(*) from %1").arg(t)), 0);
    QCOMPARE(count(x, "select count(*) from commodity"), 1);

    // The period lists only records dated in it.
    QCOMPARE(recordKeys(db, TransferKind::ExportContract, {QDate(2026, 4, 1), QDate(2026, 4, 2)}), QStringList({"E1"}));
    QCOMPARE(recordKeys(db, TransferKind::ExportContract, {QDate(2026, 4, 3), QDate(2026, 5, 1)}), QStringList());
}

void TestTransfer::saveRefusesUnwritableTarget()
{
    ExchangeFileFixture file;
    QTemporaryDir dir;
    // A folder that cannot be written, whoever runs the test: its place is taken by a file.
    const QString blocked = dir.filePath("blocked");
    QFile block(blocked);
    QVERIFY(block.open(QIODevice::WriteOnly));
    block.close();
    QString error;
    QVERIFY(!saveExchangeFile(file.db, blocked + "/x.db", &error));
    QVERIFY2(error.contains("x.db") && error.contains("未完成"), qPrintable(error));
    QVERIFY(!QFile::exists(blocked + "/x.db"));

    const QString target = dir.filePath("ok.db");
    QVERIFY2(saveExchangeFile(file.db, target, &error), qPrintable(error));
    QCOMPARE(checkExchangeFile(target), QString());
    QCOMPARE(QFile::permissions(target) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

void TestTransfer::checkRefusesBadFiles_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");
    QTest::newRow("text file") << "text" << "不是本系统导出的数据文件";
    QTest::newRow("access file") << "mdb" << "Access";
    QTest::newRow("table missing") << "drop" << "缺少数据表 dayang";
    QTest::newRow("column missing") << "column" << "缺少列 smallphoto";
    QTest::newRow("truncated") << "truncate" << "损坏";
}

void TestTransfer::checkRefusesBadFiles()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath("in.db");
    {
        ExchangeFileFixture file;
        // Enough rows that the file has many pages to cut.
        for (int i = 0; i < 200; ++i)
            QVERIFY(kvtest::insert(file.db, "photo", {{"bianhao", QString::number(i)}, {"photo", QByteArray(4000, char(i))}}));
        if (damage == "drop")
            QVERIFY(file.db.exec("drop table dayang"));
        if (damage == "column")
            QVERIFY(file.db.exec("alter table photo drop column smallphoto"));
        QString error;
        QVERIFY2(saveExchangeFile(file.db, path, &error), qPrintable(error));
    }
    QFile f(path);
    if (damage == "text" || damage == "mdb") {
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(damage == "mdb" ? QByteArray("\0\1\0\0Standard Jet DB\0", 20) + QByteArray(2000, '\0') : QByteArray("id,bianhao\n1,A\n"));
    } else if (damage == "truncate") {
        QVERIFY(f.resize(f.size() / 2));
    }
    f.close();
    const QString why = checkExchangeFile(path);
    QVERIFY2(why.contains(message), qPrintable(why));
    QVERIFY(checkExchangeFile(dir.filePath("none.db")).contains("不存在"));
}

void TestTransfer::roundTrip()
{
    KVTEST_DB(source);
    QVERIFY(createDb(source));
    Fixture f;
    QVERIFY(f.fill(source));
    ExchangeFileFixture file;
    ExchangeExport out(source, file.db);
    DbError err;
    // The purchase contract goes first: the export line it names has not come yet.
    for (auto [kind, key] : {std::pair{TransferKind::PurchaseContract, "P1"}, {TransferKind::ExportContract, "E1"},
                             {TransferKind::Commodity, "A1"}, {TransferKind::Quotation, "Q1"}})
        QVERIFY2(out.add(kind, key, &err), qPrintable(err.message));

    auto other = otherDb(source);
    QVERIFY(other);
    Db target = *other;
    QVERIFY(createDb(target));
    // Keys in the target are not the source's: rows were there before.
    QVERIFY(kvtest::insert(target, "cdetails", {{"cntr_id", "OLD"}, {"gsitem", "Z"}}));
    QVERIFY(kvtest::insert(target, "cdetails", {{"cntr_id", "OLD"}, {"gsitem", "Z"}}));
    QVERIFY(kvtest::insert(target, "cdetails", {{"cntr_id", "OLD"}, {"gsitem", "Z"}}));
    ExchangeImport in(target, file.db, [](const QString &) { return true; });
    ImportReport r = in.run(TransferKind::PurchaseContract, {"P1"});
    QCOMPARE(r.unmappedLinks, 1); // P1's line names E1's line, which had not come
    r = in.run(TransferKind::ExportContract, {"E1"});
    QVERIFY2(r.failures.isEmpty(), qPrintable(r.summary()));
    QCOMPARE(r.summary(), QStringLiteral("已成功导入所选资料."));
    r = in.run(TransferKind::Commodity, {"A1"});
    QCOMPARE(r.imported, 1);
    r = in.run(TransferKind::Quotation, {"Q1"});
    QCOMPARE(r.imported, 1);

    // Records equal apart from keys.
    QCOMPARE(one(target, "select amount from contract where cntr_id='E1'").toDouble(), 150.0);
    QCOMPARE(one(target, "select sdate from contract where cntr_id='E1'").toString().left(10), QStringLiteral("2026-04-02"));
    QCOMPARE(one(target, "select rmbprice from commodity where bianhao='A1'").toDouble(), 2.5);
    QCOMPARE(count(target, "select count(*) from goods where bianhao='A1'"), 2);
    QCOMPARE(one(target, "select 图片五 from photo where bianhao='A1'").toByteArray(), jpeg(50, 20));
    QCOMPARE(count(target, "select count(*) from assort where invoice_id='E1'"), 2);
    QCOMPARE(count(target, "select count(*) from priceatch where pricelist_id='E1' and category='合同'"), 1);
    // The empty quotation line does not come; the picture does.
    QCOMPARE(count(target, "select count(*) from pricelst where pricelist_id='Q1'"), 1);
    QCOMPARE(count(target, "select count(*) from pricephoto where pricelist_id='Q1'"), 1);
    // Links follow the lines' new keys: every order detail and assortment names its own line.
    const qint64 newLine1 = one(target, "select id from cdetails where cntr_id='E1' and gsitem='A1'").toLongLong();
    QVERIFY(newLine1 != f.e1line1 || source.kind() != target.kind());
    QCOMPARE(count(target, "select count(*) from orderdetails o join cdetails c on c.id=o.id and c.gsitem=o.gsitem where o.cntr_id='E1'"), 2);
    QCOMPARE(count(target, "select count(*) from assort a join cdetails c on c.id=a.id and c.gsitem=a.gsitem where a.invoice_id='E1'"), 2);
    // The link to a row that did not come is left empty.
    QVERIFY(one(target, "select xvhao from cdetails where cntr_id='P1'").isNull());

    // Imported again in the right order, the purchase line names the new export line.
    r = in.run(TransferKind::PurchaseContract, {"P1"});
    QCOMPARE(r.unmappedLinks, 0);
    QCOMPARE(one(target, "select xvhao from cdetails where cntr_id='P1'").toLongLong(), newLine1);
    QCOMPARE(count(target, "select count(*) from cdetails where cntr_id='P1'"), 1);
}

void TestTransfer::replaceAndStop()
{
    KVTEST_DB(db);
    QVERIFY(createDb(db));
    ExchangeFileFixture file;
    const QStringList keys = {"S1", "S2", "S3", "S4", "S5"};
    for (const QString &key : keys) {
        QVERIFY(kvtest::insert(file.db, "sample", {{"bianhao", key}, {"address", "new"}}));
        QVERIFY(kvtest::insert(file.db, "sampledetails", {{"bianhao", key}, {"gsitem", "G"}}));
    }
    // Existing records in other letter case: S3 (asked, answered No), and a key holding
    // quotes and % whose replacement must delete nothing else.
    QVERIFY(kvtest::insert(db, "sample", {{"bianhao", "s3"}, {"address", "old"}}));
    QVERIFY(kvtest::insert(db, "sample", {{"bianhao", "s2"}, {"address", "old"}}));
    QVERIFY(kvtest::insert(db, "sampledetails", {{"bianhao", "s2"}, {"gsitem", "OLD"}}));
    QVERIFY(kvtest::insert(db, "sample", {{"bianhao", "X1"}, {"address", "keep"}}));
    QVERIFY(kvtest::insert(db, "sampledetails", {{"bianhao", "X1"}, {"gsitem", "keep"}}));

    QStringList asked;
    ExchangeImport in(db, file.db, [&](const QString &q) {
        asked << q;
        return asked.size() < 2; // Yes for S2, No for S3
    });
    ImportReport r = in.run(TransferKind::Sample, keys);
    QCOMPARE(asked, QStringList({"该样品单S2已存在，要替换吗？", "该样品单S3已存在，要替换吗？"}));
    QVERIFY(r.stopped);
    QCOMPARE(r.imported, 2);
    QCOMPARE(r.summary(), QString()); // no success after "No"
    QCOMPARE(one(db, "select address from sample where bianhao='S2'").toString(), QStringLiteral("new"));
    QCOMPARE(count(db, "select count(*) from sample where lower(bianhao)='s2'"), 1);
    QCOMPARE(count(db, "select count(*) from sampledetails where lower(bianhao)='s2'"), 1);
    QCOMPARE(one(db, "select address from sample where bianhao='S3'").toString(), QStringLiteral("old"));
    QCOMPARE(count(db, "select count(*) from sample where bianhao in ('S4','S5')"), 0);

    // A key with quotes and wildcards is one key.
    for (const QString key : {"A'B%", "%"}) {
        QVERIFY(kvtest::insert(file.db, "sample", {{"bianhao", key}}));
        QVERIFY(kvtest::insert(db, "sample", {{"bianhao", key}}));
    }
    ExchangeImport yes(db, file.db, [](const QString &) { return true; });
    r = yes.run(TransferKind::Sample, {"A'B%", "%"});
    QCOMPARE(r.imported, 2);
    QCOMPARE(one(db, "select address from sample where bianhao='X1'").toString(), QStringLiteral("keep"));
    QCOMPARE(count(db, "select count(*) from sampledetails where bianhao='X1'"), 1);
    QCOMPARE(count(db, "select count(*) from sample"), 6);

    // An empty or over-long key is refused for that record.
    r = yes.run(TransferKind::Sample, {"", QString(200, 'Z')});
    QCOMPARE(r.failures.size(), 2);
    QCOMPARE(r.imported, 0);
}

void TestTransfer::failingRecordAlone()
{
    KVTEST_DB(db);
    QVERIFY(createDb(db));
    ExchangeFileFixture file;
    const int width = int(schema::Schema::business().table("cdetails")->column("description")->size);
    for (int i = 1; i <= 5; ++i) {
        const QString key = QStringLiteral("C%1").arg(i);
        QVERIFY(kvtest::insert(file.db, "contract", {{"id", i}, {"cntr_id", key}, {"cntr_type", "出口合同"}}));
        QVERIFY(kvtest::insert(file.db, "cdetails", {{"id", 10 * i}, {"cntr_id", key}, {"gsitem", "G"}}));
        // The fourth record's second line holds a description wider than its column.
        QVERIFY(kvtest::insert(file.db, "cdetails", {{"id", 10 * i + 1}, {"cntr_id", key},
                                                     {"description", QString(i == 4 ? width + 1 : 3, 'd')}}));
    }
    // Two more lines of the fifth name lines of earlier records: C4's first line, written and
    // then taken back with its record, and C3's first line, imported.
    QVERIFY(kvtest::insert(file.db, "cdetails", {{"id", 52}, {"cntr_id", "C5"}, {"gsitem", "L4"}, {"xvhao", 40}}));
    QVERIFY(kvtest::insert(file.db, "cdetails", {{"id", 53}, {"cntr_id", "C5"}, {"gsitem", "L3"}, {"xvhao", 30}}));
    ExchangeImport in(db, file.db, {});
    const ImportReport r = in.run(TransferKind::ExportContract, {"C1", "C2", "C3", "C4", "C5"});
    QCOMPARE(r.imported, 4);
    QCOMPARE(r.unmappedLinks, 1);
    QVERIFY(one(db, "select xvhao from cdetails where gsitem='L4'").isNull());
    QCOMPARE(one(db, "select xvhao from cdetails where gsitem='L3'").toLongLong(),
             one(db, "select id from cdetails where cntr_id='C3' and gsitem='G'").toLongLong());
    QCOMPARE(r.failures.size(), 1);
    QCOMPARE(r.failures[0].key, QStringLiteral("C4"));
    QCOMPARE(r.failures[0].table, QStringLiteral("cdetails"));
    QVERIFY(r.summary().startsWith("以下资料未能导入"));
    QVERIFY(!r.summary().contains("已成功"));
    QCOMPARE(count(db, "select count(*) from contract where cntr_id='C4'"), 0);
    QCOMPARE(count(db, "select count(*) from cdetails where cntr_id='C4'"), 0);
    QCOMPARE(count(db, "select count(*) from contract"), 4);
    QCOMPARE(count(db, "select count(*) from cdetails"), 10);
}

void TestTransfer::thumbnails_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("progressive");
    QTest::addColumn<QSize>("thumbnail");
    // Landscape: 120 wide, 200 × 120 / 500 = 48 high; portrait the other way; square 120.
    QTest::newRow("500x200") << QSize(500, 200) << false << QSize(120, 48);
    QTest::newRow("200x500") << QSize(200, 500) << false << QSize(48, 120);
    QTest::newRow("333x333") << QSize(333, 333) << false << QSize(120, 120);
    QTest::newRow("progressive") << QSize(500, 200) << true << QSize(120, 48);
    QTest::newRow("undecodable") << QSize() << false << QSize();
}

void TestTransfer::thumbnails()
{
    QFETCH(QSize, picture);
    QFETCH(bool, progressive);
    QFETCH(QSize, thumbnail);
    Db db = kvtest::sqliteDb();
    QVERIFY(createDb(db));
    ExchangeFileFixture file;
    const QByteArray bytes = picture.isValid() ? jpeg(picture.width(), picture.height(), progressive) : QByteArray("not a picture");
    QVERIFY(kvtest::insert(file.db, "commodity", {{"bianhao", "T1"}}));
    QVERIFY(kvtest::insert(file.db, "photo", {{"bianhao", "T1"}, {"photo", bytes}, {"smallphoto", QByteArray("stale")}}));
    ExchangeImport in(db, file.db, {});
    const ImportReport r = in.run(TransferKind::Commodity, {"T1"});
    QCOMPARE(r.imported, 1);
    const QVariant thumb = one(db, "select smallphoto from photo where bianhao='T1'");
    if (thumbnail.isValid()) {
        QCOMPARE(jpegSize(thumb.toByteArray()), thumbnail);
        QVERIFY(r.notes.isEmpty());
    } else {
        QVERIFY(thumb.isNull());
        QCOMPARE(r.notes.size(), 1);
        QCOMPARE(one(db, "select photo from photo where bianhao='T1'").toByteArray(), bytes);
    }
}

namespace {

// Contracts E1 (export, 2026-01-10, 张三), E2 (export, 2026-03-10, 李四) and P1 (purchase,
// 2026-01-15, 张三), each with a line, an order detail, an order assortment, an attachment and
// a delivery row; document D1 (2026-01-20) with a line, an invoice assortment and an
// attachment; a payment and a cost sheet of E1.
bool fillClearing(const Db &db)
{
    using kvtest::insert;
    const auto day = [](int m, int d) { return QDateTime(QDate(2026, m, d), QTime(9, 30)); };
    bool ok = true;
    for (const auto &[key, type, date, salesman] : {std::tuple{"E1", "出口合同", day(1, 10), "张三"},
                                                    {"E2", "出口合同", day(3, 10), "李四"},
                                                    {"P1", "购货合同", day(1, 15), "张三"}}) {
        ok = ok && insert(db, "contract", {{"cntr_id", key}, {"cntr_type", type}, {"sdate", date}, {"salesman", salesman}})
            && insert(db, "cdetails", {{"cntr_id", key}, {"gsitem", "G"}})
            && insert(db, "orderdetails", {{"cntr_id", key}, {"gsitem", "G"}})
            && insert(db, "assort", {{"invoice_id", key}, {"category", "订单"}})
            && insert(db, "priceatch", {{"pricelist_id", key}, {"category", "合同"}})
            && insert(db, "cntrdelivery", {{"cntr_id", key}});
    }
    return ok && insert(db, "document", {{"invoice_id", "D1"}, {"invoicedate", day(1, 20)}, {"salesman", "张三"}})
        && insert(db, "details", {{"invoice_id", "D1"}, {"gsitem", "G"}})
        && insert(db, "assort", {{"invoice_id", "D1"}, {"category", "发票"}})
        && insert(db, "priceatch", {{"pricelist_id", "D1"}, {"category", "单证"}})
        && insert(db, "sfmx", {{"cntr_id", "E1"}, {"wdate", day(1, 10)}, {"salesman", "张三"}})
        && insert(db, "cost", {{"bianhao", "CS1"}, {"cntr_id", "E1"}, {"invoice_id", "D1"}, {"wdate", day(1, 10)}, {"salesman", "张三"}});
}

// The numbers that remain: contracts, documents, and of their dependants, in one text.
QString remaining(const Db &db)
{
    QStringList parts;
    for (const char *t : {"contract", "cdetails", "orderdetails", "cntrdelivery", "document", "details", "sfmx", "cost"})
        parts << QStringLiteral("%1=%2").arg(t).arg(count(db, QStringLiteral("select count(*) from %1").arg(t)));
    parts << QStringLiteral("assort=%1").arg(count(db, "select count(*) from assort"));
    parts << QStringLiteral("priceatch=%1").arg(count(db, "select count(*) from priceatch"));
    return parts.join(' ');
}

int moduleIndex(const QString &caption)
{
    for (int i = 0; i < clearModules().size(); ++i)
        if (clearModules()[i].caption == caption)
            return i;
    return -1;
}

bool noBackupNeeded(QString *) { return true; }

} // namespace

void TestTransfer::clearing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("modules");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("salesman");
    QTest::addColumn<QString>("left");
    const QString all = "contract=3 cdetails=3 orderdetails=3 cntrdelivery=3 document=1 details=1 sfmx=1 cost=1 assort=4 priceatch=4";
    for (const char *kind : {"sqlite", "postgres"}) {
        const QString k = QString::fromLatin1(kind);
        // January's export contract goes with all its rows; payment and cost sheet stay.
        QTest::newRow(qPrintable(k + " export January")) << k << QStringList{"出口合同"} << QDate(2026, 1, 1) << QDate(2026, 1, 31) << QString()
            << "contract=2 cdetails=2 orderdetails=2 cntrdelivery=2 document=1 details=1 sfmx=1 cost=1 assort=3 priceatch=3";
        // Both contract kinds of the year, but only 李四's.
        QTest::newRow(qPrintable(k + " salesman")) << k << QStringList{"出口合同", "购货合同"} << QDate(2026, 1, 1) << QDate(2026, 12, 31) << "李四"
            << "contract=2 cdetails=2 orderdetails=2 cntrdelivery=2 document=1 details=1 sfmx=1 cost=1 assort=3 priceatch=3";
        // One day, both ends included: the document, its invoice assortment and attachment.
        QTest::newRow(qPrintable(k + " document one day")) << k << QStringList{"单证"} << QDate(2026, 1, 20) << QDate(2026, 1, 20) << QString()
            << "contract=3 cdetails=3 orderdetails=3 cntrdelivery=3 document=0 details=0 sfmx=1 cost=1 assort=3 priceatch=3";
        QTest::newRow(qPrintable(k + " nothing in range")) << k << QStringList{"出口合同", "单证"} << QDate(2025, 1, 1) << QDate(2025, 12, 31) << QString() << all;
        // Payments and cost sheets only when ticked.
        QTest::newRow(qPrintable(k + " payments")) << k << QStringList{"收付款登记", "成本测算单"} << QDate(2026, 1, 1) << QDate(2026, 1, 31) << QString()
            << "contract=3 cdetails=3 orderdetails=3 cntrdelivery=3 document=1 details=1 sfmx=0 cost=0 assort=4 priceatch=4";
    }
}

void TestTransfer::clearing()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, modules);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, salesman);
    QFETCH(QString, left);
    std::optional<Db> opened = kind == "sqlite" ? std::optional<Db>(kvtest::sqliteDb()) : kvtest::serverDb();
    if (!opened)
        QSKIP("KORVALIS_TEST_PG is not set");
    const Db db = *opened;
    QVERIFY(createDb(db));
    QVERIFY(fillClearing(db));
    ClearRequest r{.from = from, .to = to, .salesman = salesman};
    for (const QString &m : modules)
        r.modules << moduleIndex(m);
    QStringList captions;
    const ClearResult res = clearData(db, r, noBackupNeeded, [&](int, int, const QString &c) { captions << c; return true; });
    QVERIFY2(res.error.isEmpty(), qPrintable(res.error));
    QCOMPARE(remaining(db), left);
    QCOMPARE(captions.size(), modules.size());
    QVERIFY(res.summary().startsWith("清除完毕"));
}

// 出口合同, 单证 and 收付款登记 of the year, the document's delete refused by the database: the
// contracts go, the document keeps every row its module had begun to delete (its lines, its
// invoice assortment and attachment), the payments after it are not reached, and the result
// names the failed module beside the one cleared.
void TestTransfer::clearingStopsAtFailingModule()
{
    KVTEST_DB(db);
    QVERIFY(createDb(db));
    QVERIFY(fillClearing(db));
    if (db.isSqlite()) {
        QVERIFY(db.exec("create trigger kv_block before delete on document begin select raise(abort, 'blocked'); end", {}, nullptr));
    } else {
        QVERIFY(db.exec("create function kv_block() returns trigger language plpgsql as $$ begin raise exception 'blocked'; end $$", {}, nullptr));
        QVERIFY(db.exec("create trigger kv_block before delete on document for each row execute function kv_block()", {}, nullptr));
    }
    ClearRequest r{.modules = {moduleIndex("收付款登记"), moduleIndex("单证"), moduleIndex("出口合同")},
                   .from = QDate(2026, 1, 1), .to = QDate(2026, 12, 31)};
    QStringList captions;
    const ClearResult res = clearData(db, r, noBackupNeeded, [&](int, int, const QString &c) { captions << c; return true; });
    QCOMPARE(res.failedModule, QStringLiteral("单证"));
    QVERIFY(!res.error.isEmpty());
    QCOMPARE(res.cleared.size(), 1);
    QVERIFY(res.cleared.front().startsWith(QStringLiteral("出口合同")));
    QCOMPARE(captions, (QStringList{"正在清除出口合同...", "正在清除单证..."}));
    QCOMPARE(count(db, "select count(*) from contract where cntr_type='出口合同'"), 0);
    for (const char *sql : {"select count(*) from document where invoice_id='D1'", "select count(*) from details where invoice_id='D1'",
                            "select count(*) from assort where invoice_id='D1' and category='发票'",
                            "select count(*) from priceatch where pricelist_id='D1' and category='单证'", "select count(*) from sfmx"})
        QVERIFY2(count(db, sql) == 1, sql);
    const QString summary = res.summary();
    QVERIFY2(summary.contains(QStringLiteral("单证")) && summary.contains(QStringLiteral("出口合同")), qPrintable(summary));
}

void TestTransfer::clearingNeedsBackup()
{
    KVTEST_DB(db);
    QVERIFY(createDb(db));
    QVERIFY(fillClearing(db));
    const QString before = remaining(db);
    ClearRequest r{.modules = {moduleIndex("出口合同")}, .from = QDate(2026, 1, 1), .to = QDate(2026, 12, 31)};
    // Refused before anything: wrong dates.
    QCOMPARE(clearRefusal({.modules = r.modules, .from = QDate(2026, 2, 1), .to = QDate(2026, 1, 1)}), QStringLiteral("日期错误！"));
    QCOMPARE(clearRefusal({.modules = r.modules, .to = QDate(2026, 1, 1)}), QStringLiteral("日期错误！"));
    // A cancelled or failed backup deletes nothing.
    ClearResult res = clearData(db, r, [](QString *) { return false; });
    QVERIFY(res.error.contains("未清除任何数据"));
    res = clearData(db, r, [](QString *why) { *why = "磁盘已满"; return false; });
    QVERIFY(res.summary().contains("磁盘已满"));
    QCOMPARE(remaining(db), before);

    // The backup is complete before anything goes, and holds the rows deleted.
    QTemporaryDir dir;
    const QString target = dir.filePath(db.isSqlite() ? "backup.db" : "backup.dump");
    const BackupStep backup = [&](QString *why) {
        if (db.isSqlite())
            return saveExchangeFile(db, target, why);
        return dumpServerDatabase(*kvtest::serverSettings(db.qdb().databaseName()), target, why);
    };
    res = clearData(db, r, backup);
    QVERIFY2(res.error.isEmpty(), qPrintable(res.error));
    QCOMPARE(count(db, "select count(*) from contract where cntr_type='出口合同'"), 0);
    if (db.isSqlite()) {
        DbError err;
        auto copy = Db::openSqlite("kv_backup_check", target, &err);
        QVERIFY(copy);
        QCOMPARE(count(*copy, "select count(*) from contract where cntr_type='出口合同'"), 2);
        copy->close();
    } else {
        QProcess restore;
        restore.start("pg_restore", {"--data-only", "--table=contract", "--file=-", target});
        QVERIFY(restore.waitForFinished());
        const QString out = QString::fromUtf8(restore.readAllStandardOutput());
        QVERIFY2(out.contains("E1") && out.contains("E2"), qPrintable(out.left(400)));
    }
    // A missing tool is a refusal too.
    QString why;
    QVERIFY(!dumpServerDatabase({}, dir.filePath("x.dump"), &why, "/nonexistent/pg_dump"));
    QVERIFY(why.contains("pg_dump"));
}

void TestTransfer::repairs()
{
    KVTEST_DB(db);
    QVERIFY(createDb(db));
    QVERIFY(kvtest::insert(db, "contract", {{"cntr_id", "N1"}, {"cost", -5.0}, {"usdamt1", -120.5}}));
    QVERIFY(kvtest::insert(db, "contract", {{"cntr_id", "N2"}, {"cost", 7.0}, {"usdamt1", 30.0}}));
    QVERIFY(kvtest::insert(db, "commodity", {{"bianhao", ""}}));
    QVERIFY(kvtest::insert(db, "commodity", {{"bianhao", "OK1"}}));
    QCOMPARE(countNegativeCosts(db), 1);
    int n = 0;
    DbError err;
    QVERIFY(fixNegativeCosts(db, &n, &err));
    QCOMPARE(n, 1);
    QCOMPARE(one(db, "select cost from contract where cntr_id='N1'").toDouble(), 0.0);
    QCOMPARE(one(db, "select usdamt1 from contract where cntr_id='N1'").toDouble(), -120.5); // a credit note keeps its sign
    QCOMPARE(one(db, "select cost from contract where cntr_id='N2'").toDouble(), 7.0);
    const int before = count(db, "select count(*) from commodity");
    QCOMPARE(countEmptyRows(db), 1);
    QVERIFY(deleteEmptyRows(db, &n, &err));
    QCOMPARE(n, 1);
    QCOMPARE(count(db, "select count(*) from commodity"), before - 1);
    QCOMPARE(count(db, "select count(*) from commodity where bianhao='OK1'"), 1);
}

QTEST_MAIN(TestTransfer)
#include "test_transfer.moc"
