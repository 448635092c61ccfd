// The dBase layer: a written table checked byte by byte against a header and records built
// here by hand from the dBase III layout, read back through shapelib and through our reader;
// the replacement of an older file whole; refusals of numbers that do not fit and of broken
// files from outside.
#include "platform/dbase/dbasefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <shapefil.h>

using namespace kv::dbase;

namespace {

// The order of this list is the column number used by the other tests: `kLayout[1]` is AMT. The
// widths 20, 11 and 8 come from the helpers, and the text field alone gets its width here.
// expectedHeader and the record bytes in writtenBytes repeat the layout by hand, so a change here
// needs the same change there.
const Layout kLayout = {text("NAME", 6), real("AMT"), integer("CNT"), date("DT")};
// A fixed date, since the header stores the date of change and expectedHeader compares it byte for
// byte.
const QDate kModified(2026, 12, 17);

// Low byte first: 161 is 0xA1, so it becomes A1 00.
void put16(QByteArray &b, int v) { b += char(v & 0xFF), b += char((v >> 8) & 0xFF); }
// Low byte first, from an unsigned value so that the shifts are well defined for the top bit: 2
// records become 02 00 00 00.
void put32(QByteArray &b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b += char((v >> (8 * i)) & 0xFF);
}

// Builds one 32-byte field descriptor: 11 for the zero-padded name, 1 type, 4 zeros, 1 width, 1
// decimals, 14 zeros. leftJustified pads but does not shorten, so a name longer than 11 bytes
// would push the later bytes out of place.
QByteArray descriptor(const char *name, char type, int width, int decimals)
{
    QByteArray d(name);
    d = d.leftJustified(11, '\0');
    d += type;
    d += QByteArray(4, '\0');
    d += char(width);
    d += char(decimals);
    d += QByteArray(14, '\0');
    return d;
}

// dBase III: version 3, date 2026-12-17 as 126/12/17, record count, header length
// 32 + 4 × 32 + 1 = 161, record length 1 + 6 + 20 + 11 + 8 = 46, language byte 0x7A at 29.
QByteArray expectedHeader(quint32 records)
{
    QByteArray h;
    h += char(0x03);
    h += char(126), h += char(12), h += char(17);
    put32(h, records);
    put16(h, 161);
    put16(h, 46);
    // The bytes so far are 1 + 3 + 4 + 2 + 2 = 12, and 17 zeros bring the next one to offset 29,
    // the place of the language byte. Two more zeros after it complete the 32-byte fixed part.
    h += QByteArray(17, '\0');
    h += char(0x7A);
    h += QByteArray(2, '\0');
    h += descriptor("NAME", 'C', 6, 0);
    h += descriptor("AMT", 'N', 20, 5);
    h += descriptor("CNT", 'N', 11, 0);
    h += descriptor("DT", 'D', 8, 0);
    // The mark that ends the descriptors; it is the last 1 in 32 + 4 × 32 + 1 = 161.
    h += char(0x0D);
    return h;
}

// A file that cannot be opened reads as an empty array, the same as a file without content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString zhong() { return QStringLiteral("中文"); } // GBK D6 D0, CE C4

} // namespace

// Qt Test runs the private slots in this order and feeds a slot from the one of the same name with
// `_data`. Each test that writes files makes its own temporary folder, so no test depends on
// another having run.
class TestDbase : public QObject {
    Q_OBJECT
private slots:
    void fieldBytes_data();
    void fieldBytes();
    void writtenBytes();
    void replacedWhole();
    void refusedNumberKeepsOldFile();
    void reader_data();
    void reader();
};

// Each row converts one value for one field of kLayout. Rows marked as refused carry empty bytes,
// because fieldBytes compares the bytes just for values that were accepted.
void TestDbase::fieldBytes_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<bool>("refused");
    // field 0: C(6), 1: N(20,5), 2: N(11,0), 3: D(8)
    QTest::newRow("ascii padded") << 0 << QVariant(QStringLiteral("ab")) << QByteArray("ab    ") << false << false;
    QTest::newRow("gbk exactly") << 0 << QVariant(QStringLiteral("ab") + zhong()) << QByteArray("ab\xD6\xD0\xCE\xC4") << false << false;
    // "abc中文" is 7 bytes: the pair of 文 would end at byte 7, so the cut comes before it.
    QTest::newRow("cut before pair") << 0 << QVariant(QStringLiteral("abc") + zhong()) << QByteArray("abc\xD6\xD0 ") << true << false;
    QTest::newRow("cut ascii") << 0 << QVariant(QStringLiteral("abcdefgh")) << QByteArray("abcdef") << true << false;
    QTest::newRow("empty text") << 0 << QVariant(QString()) << QByteArray(6, ' ') << false << false;
    QTest::newRow("quote kept") << 0 << QVariant(QStringLiteral("\"PW\"")) << QByteArray("\"PW\"  ") << false << false;
    // Numbers are set to the right: 12.50000 has 8 characters, so 12 blanks come before it. Text
    // is set to the left instead.
    QTest::newRow("number") << 1 << QVariant(12.5) << QByteArray("            12.50000") << false << false;
    QTest::newRow("negative") << 1 << QVariant(-0.125) << QByteArray("            -0.12500") << false << false;
    // Rounded to 5 decimals this is a zero, and the minus sign must go with the digits that were
    // lost.
    QTest::newRow("negative zero") << 1 << QVariant(-0.000001) << QByteArray("             0.00000") << false << false;
    // A null value is written as blanks and not as 0, so that "no number" can still be told from
    // zero when read.
    QTest::newRow("empty number") << 1 << QVariant() << QByteArray(20, ' ') << false << false;
    // 14 integer digits + "." + 5 decimals = 20 characters: the widest that fits.
    QTest::newRow("widest") << 1 << QVariant(99999999999999.0) << QByteArray("99999999999999.00000") << false << false;
    // 15 integer digits + 1 + 5 = 21 characters, one more than the field holds. A number is
    // refused where a text would be cut.
    QTest::newRow("too wide") << 1 << QVariant(100000000000000.0) << QByteArray() << false << true;
    QTest::newRow("int") << 2 << QVariant(3) << QByteArray("          3") << false << false;
    QTest::newRow("int too wide") << 2 << QVariant(123456789012.0) << QByteArray() << false << true;
    QTest::newRow("no number") << 2 << QVariant(QStringLiteral("x")) << QByteArray() << false << true;
    QTest::newRow("date") << 3 << QVariant(QDate(2026, 3, 9)) << QByteArray("20260309") << false << false;
    // The time of day is dropped without being reported as a cut.
    QTest::newRow("datetime") << 3 << QVariant(QDateTime(QDate(2026, 3, 9), QTime(13, 5))) << QByteArray("20260309") << false << false;
    QTest::newRow("empty date") << 3 << QVariant() << QByteArray(8, ' ') << false << false;
}

// The slot has the same name as the library function it tests, so the call inside must be
// qualified; the bare name would find this member.
void TestDbase::fieldBytes()
{
    QFETCH(int, field);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, cut);
    QFETCH(bool, refused);
    // Starts as false so that the rows without a cut hold whether or not the call writes to it.
    bool wasCut = false;
    const auto b = kv::dbase::fieldBytes(kLayout[field], value, &wasCut);
    QCOMPARE(!b.has_value(), refused);
    if (b) {
        QCOMPARE(*b, bytes);
        QCOMPARE(wasCut, cut);
    }
}

void TestDbase::writtenBytes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.dbf"));
    TableWriter w(path, kLayout, kModified);
    QString err;
    QVERIFY(w.open(&err));
    QVERIFY2(w.append({QStringLiteral("ab") + zhong(), 12.5, 3, QDate(2026, 3, 9)}, QStringLiteral("第1行"), &err), qPrintable(err));
    // The second record covers a cut text and the blanks of three empty fields.
    QVERIFY(w.append({QStringLiteral("abc") + zhong(), QVariant(), QVariant(), QVariant()}, QStringLiteral("第2行"), &err));
    QVERIFY(!QFile::exists(path)); // nothing in place before the commit
    QVERIFY2(w.commit(&err), qPrintable(err));
    // Just the second record is cut; the first fills its 6 bytes exactly and must not be listed.
    QCOMPARE(w.cutFields(), QStringList{QStringLiteral("NAME")});

    // Each record begins with a blank, the mark of a record that is not deleted, followed by its
    // fields without separators. In all the file has 161 + 2 × 46 + 1 = 254 bytes.
    QByteArray expected = expectedHeader(2);
    expected += QByteArray(" ab\xD6\xD0\xCE\xC4") + "            12.50000" + "          3" + "20260309";
    expected += QByteArray(" abc\xD6\xD0 ") + QByteArray(20, ' ') + QByteArray(11, ' ') + QByteArray(8, ' ');
    expected += char(0x1A);
    QCOMPARE(readAll(path), expected);
    // Hidden files are listed too, so a working file left behind by the commit would show here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("t.dbf")});

    // Through shapelib: the language byte as its code page, the values.
    DBFHandle h = DBFOpen(QFile::encodeName(path).constData(), "rb");
    QVERIFY(h);
    // 122 is 0x7A, the language byte at offset 29.
    QCOMPARE(QByteArray(DBFGetCodePage(h)), QByteArray("LDID/122"));
    QCOMPARE(DBFGetRecordCount(h), 2);
    // shapelib reuses the buffer behind this pointer on later reads, so the bytes are copied at
    // once.
    QCOMPARE(QByteArray(DBFReadStringAttribute(h, 0, 0)), QByteArray("ab\xD6\xD0\xCE\xC4"));
    QCOMPARE(DBFReadDoubleAttribute(h, 0, 1), 12.5);
    QCOMPARE(DBFReadIntegerAttribute(h, 0, 2), 3);
    QCOMPARE(QByteArray(DBFReadStringAttribute(h, 0, 3)), QByteArray("20260309"));
    DBFClose(h);

    // Through our reader.
    TableReader r;
    QVERIFY2(r.open(path, &err), qPrintable(err));
    QCOMPARE(r.recordCount(), 2);
    // "name" in small letters must find NAME: the look-up ignores letter case. It gives a column
    // number, or -1 when the field is refused.
    const int name = r.field("name", Type::Text, &err), amt = r.field("AMT", Type::Number, &err), dt = r.field("DT", Type::Date, &err);
    QVERIFY(name >= 0 && amt >= 0 && dt >= 0);
    QCOMPARE(r.text(0, name), QStringLiteral("ab") + zhong());
    // What was cut stays lost, and the blank that pads the sixth byte is removed on reading.
    QCOMPARE(r.text(1, name), QStringLiteral("abc中"));
    QCOMPARE(r.number(0, amt), std::optional<double>(12.5));
    QCOMPARE(r.number(1, amt), std::optional<double>());
    QCOMPARE(r.dateValue(0, dt), QDate(2026, 3, 9));
    QVERIFY(!r.dateValue(1, dt).isValid());
}

// Writes the same path twice, with 3 rows and then with 1. The first file has 161 + 138 + 1 = 300
// bytes and the second 208, so writing over the old file in place would leave old bytes at its
// end.
void TestDbase::replacedWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.dbf"));
    QString err;
    for (int rows : {3, 1}) {
        TableWriter w(path, kLayout, kModified);
        QVERIFY(w.open(&err));
        for (int i = 0; i < rows; ++i)
            QVERIFY(w.append({QStringLiteral("r%1").arg(i), i, i, QVariant()}, QString(), &err));
        QVERIFY(w.commit(&err));
    }
    // The second, shorter table replaced the first whole: header + one record + end mark.
    QCOMPARE(readAll(path).size(), 161 + 46 + 1);
    QCOMPARE(readAll(path).left(161), expectedHeader(1));
}

void TestDbase::refusedNumberKeepsOldFile()
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("a.dbf")), second = dir.filePath(QStringLiteral("b.dbf"));
    QString err;
    {
        TableWriter a(first, kLayout, kModified), b(second, kLayout, kModified);
        QVERIFY(a.open(&err) && b.open(&err));
        QVERIFY(a.append({QStringLiteral("old"), 1, 1, QVariant()}, QString(), &err));
        QVERIFY(b.append({QStringLiteral("old"), 1, 1, QVariant()}, QString(), &err));
        QVERIFY(commitAll({&a, &b}, &err));
    }
    // The state after a joint commit, kept to prove that the second round changes neither table.
    const QByteArray oldA = readAll(first), oldB = readAll(second);
    {
        TableWriter a(first, kLayout, kModified), b(second, kLayout, kModified);
        QVERIFY(a.open(&err) && b.open(&err));
        // The first table's row is good and stays accepted. It must still not reach its file,
        // because its partner fails before commitAll.
        QVERIFY(a.append({QStringLiteral("new"), 2, 2, QVariant()}, QString(), &err));
        // The second table's number does not fit N(11,0): refused, naming the row and field.
        QVERIFY(!b.append({QStringLiteral("new"), 2, 123456789012.0, QVariant()}, QStringLiteral("核销单 QK040"), &err));
        QVERIFY2(err.contains(QStringLiteral("核销单 QK040")) && err.contains(QStringLiteral("CNT")), qPrintable(err));
    } // both writers dropped without a commit
    QCOMPARE(readAll(first), oldA);
    QCOMPARE(readAll(second), oldB);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// `damage` is a keyword that reader() turns into changed bytes; the last two rows leave the file
// whole and ask for a wrong field instead. `message` is a part of the expected error.
void TestDbase::reader_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");
    // The file has 300 bytes and loses 30, while its header still promises 161 + 3 × 46 = 299.
    QTest::newRow("truncated") << "truncate" << "超出文件大小";
    // The low byte of the record count becomes 200, which asks for 161 + 200 × 46 = 9361 bytes.
    QTest::newRow("count beyond size") << "count" << "超出文件大小";
    // 45 no longer equals the deletion mark plus the field widths, 1 + 6 + 20 + 11 + 8 = 46.
    QTest::newRow("record length") << "reclen" << "记录长度";
    // 20 bytes are left, fewer than the 32 of the fixed part.
    QTest::newRow("short header") << "header" << "文件头";
    QTest::newRow("wrong type") << "type" << "类型为 N";
    QTest::newRow("missing field") << "missing" << "没有字段";
}

// Writes a good table, damages its bytes in memory and puts them back under the same name, so each
// row differs from a readable file in one point.
void TestDbase::reader()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.dbf"));
    QString err;
    {
        TableWriter w(path, kLayout, kModified);
        QVERIFY(w.open(&err));
        for (int i = 0; i < 3; ++i)
            QVERIFY(w.append({QStringLiteral("r"), i, i, QVariant()}, QString(), &err));
        QVERIFY(w.commit(&err));
    }
    QByteArray bytes = readAll(path);
    if (damage == QLatin1String("truncate"))
        bytes.chop(30); // the last record cut in the middle
    else if (damage == QLatin1String("count"))
        bytes[4] = char(200);
    else if (damage == QLatin1String("reclen"))
        bytes[10] = char(45);
    else if (damage == QLatin1String("header"))
        bytes.truncate(20);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    // Closed before the reader opens the path, so that the bytes have left the buffer.
    f.close();
    TableReader r;
    const bool opened = r.open(path, &err);
    // These two files are whole and must open; the error comes from field(), which returns -1 and
    // fills `err`.
    if (damage == QLatin1String("type") || damage == QLatin1String("missing")) {
        QVERIFY(opened);
        QCOMPARE(r.field(damage == QLatin1String("type") ? "AMT" : "INV_NO", Type::Text, &err), -1);
    } else {
        QVERIFY(!opened);
    }
    QVERIFY2(err.contains(message), qPrintable(err));
}

// No window system is needed here. The .moc include after it is required because the Q_OBJECT
// class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestDbase)
#include "test_dbase.moc"
