// The Excel layer: the reader over .xlsx and .xls fixtures made here (hand-written parts,
// libxlsxwriter, and the test writer of .xls files), the conversions an import applies to a
// cell, broken and hostile files, and the template filler with libxlsxwriter and the reader
// in one process.
#include "platform/excel/excelzip.h"
#include "platform/excel/templatefiller.h"
#include "platform/excel/workbook.h"
#include "support/xlsfixture.h"

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <xlsxwriter.h>

using namespace kv::excel;

namespace {

const char *kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>)";
const char *kRootRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
const char *kBookRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>)";

QByteArray book(bool date1904)
{
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><workbookPr)")
        + (date1904 ? " date1904=\"1\"" : "")
        + R"(/><sheets><sheet name="商品" sheetId="1" r:id="rId1"/></sheets></workbook>)";
}

// Cell styles 0 to 7: general, built-in 14, East Asian 31 and 57, a custom Chinese date,
// a number with a quoted "d", a number in red, a custom month-year with a locale bracket.
const char *kStyles =
    R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="4"><numFmt numFmtId="164" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/><numFmt numFmtId="165" formatCode="0.00&quot;d&quot;"/><numFmt numFmtId="166" formatCode="[Red]0.00"/><numFmt numFmtId="167" formatCode="[$-409]mmm\-yy"/></numFmts><fonts count="1"><font/></fonts><fills count="1"><fill/></fills><borders count="1"><border/></borders><cellXfs count="8"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="31"/><xf numFmtId="57"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="166"/><xf numFmtId="167"/></cellXfs></styleSheet>)";

// Shared strings: plain, runs with a phonetic run, blanks kept.
const char *kStrings =
    R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="3" uniqueCount="3"><si><t>公司货号</t></si><si><r><t>AB</t></r><r><rPr><b/></rPr><t>-12</t></r><rPh sb="0" eb="2"><t>エービー</t></rPh><phoneticPr fontId="1"/></si><si><t xml:space="preserve"> 间隔 </t></si></sst>)";

const char *kSheet =
    R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
    R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="inlineStr"><is><r><t>in</t></r><r><t>line</t></r></is></c><c r="D1" t="s"><v>2</v></c></row>)"
    R"(<row r="2"><c r="A2"><v>6901234567892</v></c><c r="B2" s="1"><v>45356</v></c><c r="C2" s="2"><v>45356</v></c><c r="D2" s="3"><v>45356</v></c><c r="E2" s="4"><v>45356</v></c><c r="F2" s="5"><v>12.5</v></c><c r="G2" s="6"><v>-3</v></c><c r="H2" s="7"><v>45356.75</v></c></row>)"
    R"(<row r="3"><c r="A3"><f>1+2</f><v>3</v></c><c r="B3" t="str"><f>A1&amp;"x"</f><v>公司货号x</v></c><c r="C3" t="e"><v>#DIV/0!</v></c><c r="D3"><v>12a</v></c></row>)"
    R"(<row r="4"><c r="A4" s="1"/><c r="B4" t="b"><v>1</v></c></row>)"
    R"(<row r="5"><c r="A5"><v>0.30000000000000004</v></c><c r="B5"><v>1E+21</v></c><c r="C5"><v>-0.5</v></c><c r="D5"><v>1234.5</v></c></row>)"
    R"(<row><c><v>7</v></c><c><v>8</v></c></row>)"
    R"(</sheetData></worksheet>)";

bool writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &parts)
{
    ZipWriter z;
    if (!z.open(path))
        return false;
    for (const auto &p : parts)
        if (!z.add(p.first, p.second))
            return false;
    return z.close();
}

QList<QPair<QString, QByteArray>> handParts(bool date1904, const QByteArray &sheet = kSheet)
{
    return {{QStringLiteral("[Content_Types].xml"), kContentTypes},
            {QStringLiteral("_rels/.rels"), kRootRels},
            {QStringLiteral("xl/workbook.xml"), book(date1904)},
            {QStringLiteral("xl/_rels/workbook.xml.rels"), kBookRels},
            {QStringLiteral("xl/styles.xml"), kStyles},
            {QStringLiteral("xl/sharedStrings.xml"), kStrings},
            {QStringLiteral("xl/worksheets/sheet1.xml"), sheet}};
}

QByteArray zipEntry(const QString &package, const QString &name)
{
    ZipReader z;
    QByteArray data;
    if (z.open(package))
        z.read(name, &data);
    return data;
}

} // namespace

class TestExcel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void columns();
    void serials_data();
    void serials();
    void dateFormats_data();
    void dateFormats();
    void reader_data();
    void reader();
    void sheetsAndPictures();
    void conversions_data();
    void conversions();
    void brokenFiles_data();
    void brokenFiles();
    void fillTemplate();
    void failedSaveKeepsTarget();

private:
    QString path(const QString &name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

void TestExcel::initTestCase()
{
    QVERIFY(dir_.isValid());
    QVERIFY(writeZip(path("hand.xlsx"), handParts(false)));
    QVERIFY(writeZip(path("hand1904.xlsx"), handParts(true)));

    // An .xls with the same kinds of cells, in both date systems.
    for (bool d1904 : {false, true}) {
        kv::test::XlsFixture x;
        x.date1904 = d1904;
        auto &s = x.addSheet(QStringLiteral("商品"));
        s.cells[{1, 1}] = QStringLiteral("公司货号");
        s.cells[{2, 1}] = 6901234567892.0;
        s.cells[{2, 2}] = QDate(2024, 3, 5);
        s.cells[{3, 1}] = QStringLiteral("12a");
        s.cells[{5, 4}] = 1234.5;
        x.addSheet(QStringLiteral("第二")).cells[{1, 1}] = QStringLiteral("另一表");
        QVERIFY(x.save(path(d1904 ? "cells1904.xls" : "cells.xls")));
    }

    // libxlsxwriter: two sheets, the second active, with a formula and pictures in B2 and D5.
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::red);
    QVERIFY(img.save(path("red.png")));
    img.fill(Qt::blue);
    QVERIFY(img.save(path("blue.png")));
    lxw_workbook *wb = workbook_new(path("writer.xlsx").toUtf8().constData());
    lxw_worksheet *first = workbook_add_worksheet(wb, "第一");
    lxw_worksheet *second = workbook_add_worksheet(wb, "第二");
    worksheet_write_string(first, 0, 0, "first sheet", nullptr);
    worksheet_write_formula_num(second, 0, 0, "=1+2", nullptr, 3);
    worksheet_write_string(second, 1, 0, "K-001", nullptr);
    worksheet_write_string(second, 4, 0, "K-002", nullptr);
    worksheet_insert_image(second, 1, 1, path("red.png").toUtf8().constData());
    worksheet_insert_image(second, 4, 3, path("blue.png").toUtf8().constData());
    worksheet_activate(second);
    QCOMPARE(int(workbook_close(wb)), int(LXW_NO_ERROR));
}

void TestExcel::columns()
{
    QCOMPARE(columnNumber("A"), 1);
    QCOMPARE(columnNumber("z"), 26);
    QCOMPARE(columnNumber("AA"), 27);
    QCOMPARE(columnNumber("IV"), 256);
    QCOMPARE(columnNumber("XFD"), 16384);
    QCOMPARE(columnNumber(""), 0);
    QCOMPARE(columnNumber("A1"), 0);
    for (int n : {1, 26, 27, 52, 53, 256, 702, 703, 16384})
        QCOMPARE(columnNumber(columnLetters(n)), n);
}

void TestExcel::serials_data()
{
    QTest::addColumn<double>("serial");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<QDateTime>("expected");
    // Serial 1 is 1900-01-01; 59 is 1900-02-28; 61 is 1900-03-01 (60 is the sheet's 1900-02-29).
    QTest::newRow("first day") << 1.0 << false << QDateTime(QDate(1900, 1, 1), QTime(0, 0));
    QTest::newRow("before leap day") << 59.0 << false << QDateTime(QDate(1900, 2, 28), QTime(0, 0));
    QTest::newRow("after leap day") << 61.0 << false << QDateTime(QDate(1900, 3, 1), QTime(0, 0));
    QTest::newRow("2024-03-05") << 45356.0 << false << QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    QTest::newRow("evening") << 45356.75 << false << QDateTime(QDate(2024, 3, 5), QTime(18, 0));
    // The 1904 system counts from 1904-01-01: 1462 days fewer for the same day.
    QTest::newRow("1904 zero") << 0.0 << true << QDateTime(QDate(1904, 1, 1), QTime(0, 0));
    QTest::newRow("1904 2024-03-05") << 43894.0 << true << QDateTime(QDate(2024, 3, 5), QTime(0, 0));
}

void TestExcel::serials()
{
    QFETCH(double, serial);
    QFETCH(bool, date1904);
    QFETCH(QDateTime, expected);
    QCOMPARE(serialToDateTime(serial, date1904), expected);
    QCOMPARE(dateTimeToSerial(expected, date1904), serial);
}

void TestExcel::dateFormats_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("date");
    QTest::newRow("general") << 0 << QString() << false;
    QTest::newRow("14") << 14 << QString() << true;
    QTest::newRow("22") << 22 << QString() << true;
    QTest::newRow("23") << 23 << QString() << false;
    QTest::newRow("27") << 27 << QString() << true;
    QTest::newRow("36") << 36 << QString() << true;
    QTest::newRow("49 text") << 49 << QString() << false;
    QTest::newRow("50") << 50 << QString() << true;
    QTest::newRow("58") << 58 << QString() << true;
    QTest::newRow("59") << 59 << QString() << false;
    QTest::newRow("custom date") << 164 << QStringLiteral("yyyy\"年\"m\"月\"d\"日\"") << true;
    QTest::newRow("time") << 165 << QStringLiteral("hh:mm") << true;
    QTest::newRow("quoted d") << 166 << QStringLiteral("0.00\"d\"") << false;
    QTest::newRow("colour bracket") << 167 << QStringLiteral("[Red]0.00") << false;
    QTest::newRow("escaped d") << 168 << QStringLiteral("0\\d") << false;
    QTest::newRow("locale bracket") << 169 << QStringLiteral("[$-409]mmm-yy") << true;
    QTest::newRow("exponent") << 170 << QStringLiteral("0.00E+00") << false;
    QTest::newRow("general text") << 171 << QStringLiteral("General") << false;
}

void TestExcel::dateFormats()
{
    QFETCH(int, id);
    QFETCH(QString, code);
    QFETCH(bool, date);
    QCOMPARE(isDateFormat(id, code), date);
}

void TestExcel::reader_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    const int T = int(CellType::Text), N = int(CellType::Number), D = int(CellType::Date), E = int(CellType::Error),
              B = int(CellType::Bool), X = int(CellType::Empty);
    for (const char *f : {"hand.xlsx", "hand1904.xlsx"}) {
        const bool d1904 = QByteArray(f).contains("1904");
        // Serial 45356 is 2024-03-05 in the 1900 system and 1462 days later in the 1904 one.
        const QString day = d1904 ? QStringLiteral("2028-03-06") : QStringLiteral("2024-03-05");
        auto row = [&](const char *cell, int type, const QString &text) {
            QTest::addRow("%s %s", f, cell) << QString::fromLatin1(f) << QString::fromLatin1(cell) << type << text;
        };
        row("A1", T, QStringLiteral("公司货号"));
        row("B1", T, QStringLiteral("AB-12"));       // runs joined, phonetic run left out
        row("C1", T, QStringLiteral("inline"));      // inline string with runs
        row("D1", T, QStringLiteral(" 间隔 "));      // blanks kept
        row("A2", N, QStringLiteral("6901234567892")); // a barcode stored as a number
        row("B2", D, day);                           // built-in 14
        row("C2", D, day);                           // East Asian 31
        row("D2", D, day);                           // East Asian 57
        row("E2", D, day);                           // custom Chinese date
        row("F2", N, QStringLiteral("12.5"));        // quoted "d" is no date
        row("G2", N, QStringLiteral("-3"));          // [Red] is no date
        row("H2", D, day + QStringLiteral(" 18:00:00"));
        row("A3", N, QStringLiteral("3"));           // formula: its cached value
        row("B3", T, QStringLiteral("公司货号x"));   // formula giving text
        row("C3", E, QStringLiteral("#DIV/0!"));
        row("D3", E, QStringLiteral("#VALUE!"));     // a number that is none
        row("A4", X, QString());                     // an empty key cell with a style
        row("B4", B, QStringLiteral("TRUE"));
        row("A5", N, QStringLiteral("0.3"));         // 15 significant digits
        row("B5", N, QStringLiteral("1000000000000000000000")); // no exponent
        row("C5", N, QStringLiteral("-0.5"));
        row("D5", N, QStringLiteral("1234.5"));
        row("A6", N, QStringLiteral("7"));           // rows and cells without references
        row("B6", N, QStringLiteral("8"));
        row("Z99", X, QString());
    }
    for (const char *f : {"cells.xls", "cells1904.xls"}) {
        auto row = [&](const char *cell, int type, const QString &text) {
            QTest::addRow("%s %s", f, cell) << QString::fromLatin1(f) << QString::fromLatin1(cell) << type << text;
        };
        row("A1", T, QStringLiteral("公司货号"));
        row("A2", N, QStringLiteral("6901234567892"));
        row("B2", D, QStringLiteral("2024-03-05")); // written as a date in either system
        row("A3", T, QStringLiteral("12a"));
        row("D5", N, QStringLiteral("1234.5"));
        row("C3", X, QString());
    }
}

void TestExcel::reader()
{
    QFETCH(QString, file);
    QFETCH(QString, cell);
    QFETCH(int, type);
    QFETCH(QString, text);
    Workbook b;
    QString error;
    QVERIFY2(b.load(path(file), &error), qPrintable(error));
    int r = 0, c = 0;
    QVERIFY(parseCellRef(cell, &r, &c));
    const Cell &v = b.activeSheet().cell(r, c);
    QCOMPARE(int(v.type), type);
    QCOMPARE(cellText(v), text);
}

void TestExcel::sheetsAndPictures()
{
    Workbook b;
    QString error;
    QVERIFY2(b.load(path("writer.xlsx"), &error), qPrintable(error));
    QCOMPARE(b.format(), Workbook::Format::Xlsx);
    QCOMPARE(b.sheetCount(), 2);
    QCOMPARE(b.activeIndex(), 1);
    QCOMPARE(b.activeSheet().name, QStringLiteral("第二"));
    QCOMPARE(cellText(b.activeSheet().cell(1, 1)), QStringLiteral("3"));
    QCOMPARE(cellText(b.sheet(0).cell(1, 1)), QStringLiteral("first sheet"));
    const Sheet &s = b.activeSheet();
    QCOMPARE(s.pictures.size(), 2);
    const Picture *red = s.pictureAt(2, 2), *blue = s.pictureAt(5, 4);
    QVERIFY(red && blue);
    QVERIFY(!s.pictureAt(2, 1));
    QCOMPARE(QImage::fromData(red->data).pixelColor(5, 5), QColor(Qt::red));
    QCOMPARE(QImage::fromData(blue->data).pixelColor(5, 5), QColor(Qt::blue));
    QCOMPARE(red->extension(), QStringLiteral("png"));
    QVERIFY(!red->isMetafile());

    // An .xls: every sheet's cells, the first one taken as active, and the log says so.
    QVERIFY2(b.load(path("cells.xls"), &error), qPrintable(error));
    QCOMPARE(b.format(), Workbook::Format::Xls);
    QCOMPARE(b.sheetCount(), 2);
    QCOMPARE(b.activeIndex(), 0);
    QCOMPARE(cellText(b.sheet(1).cell(1, 1)), QStringLiteral("另一表"));
    QCOMPARE(b.log().size(), 1);
    QVERIFY(b.log().first().contains(QStringLiteral("第一个工作表")));
}

void TestExcel::conversions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("number");
    QTest::addColumn<QString>("date");
    QTest::newRow("plain") << "12.5" << QVariant(12.5) << QString();
    QTest::newRow("blanks") << " 1 200 " << QVariant(1200.0) << QString();
    QTest::newRow("grouped") << "1,234.5" << QVariant(1234.5) << QString();
    QTest::newRow("letters") << "12a" << QVariant() << QString();
    QTest::newRow("empty") << "" << QVariant() << QString();
    QTest::newRow("iso date") << "2024-03-05" << QVariant() << "2024-03-05";
    QTest::newRow("slashes") << "2024/3/5" << QVariant() << "2024-03-05";
    QTest::newRow("chinese") << "2024年3月5日" << QVariant() << "2024-03-05";
    QTest::newRow("with time") << "2024-03-05 08:30" << QVariant() << "2024-03-05 08:30:00";
    QTest::newRow("no such day") << "2024-02-30" << QVariant() << QString();
}

void TestExcel::conversions()
{
    QFETCH(QString, text);
    QFETCH(QVariant, number);
    QFETCH(QString, date);
    Cell c;
    c.type = CellType::Text;
    c.text = text;
    const auto n = cellNumber(c);
    QCOMPARE(n.has_value(), number.isValid());
    if (n)
        QCOMPARE(*n, number.toDouble());
    const auto d = cellDate(c);
    QCOMPARE(d.has_value(), !date.isEmpty());
    if (d) {
        Cell dc;
        dc.type = CellType::Date;
        dc.date = *d;
        QCOMPARE(cellText(dc), date);
    }
}

void TestExcel::brokenFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<qint64>("limit");
    QVERIFY(dir_.isValid());
    auto text = [&](const char *name, const QByteArray &data) {
        QFile f(path(name));
        f.open(QIODevice::WriteOnly);
        f.write(data);
    };
    text("notes.xlsx", "这不是工作簿");
    text("cut.xlsx", QByteArray("PK\x03\x04", 4) + QByteArray(200, 'x'));
    QList<QPair<QString, QByteArray>> parts = handParts(false);
    parts.removeAt(2); // xl/workbook.xml
    writeZip(path("nobook.xlsx"), parts);
    writeZip(path("badxml.xlsx"), handParts(false, "<worksheet><sheetData><row r=\"1\"><c></row></sheetData>"));
    // A sheet that inflates to 3 MB from a few kilobytes.
    QByteArray big = QByteArray(kSheet).replace("<sheetData>", "<sheetData>" + QByteArray(3 << 20, ' '));
    writeZip(path("bomb.xlsx"), handParts(false, big));
    kv::test::XlsFixture locked;
    locked.passwordMark = true;
    locked.addSheet(QStringLiteral("a")).cells[{1, 1}] = 1;
    locked.save(path("locked.xls"));
    QByteArray cfb = locked.file();
    cfb.replace(512, cfb.size() - 512, QByteArray(cfb.size() - 512, '\x07'));
    text("garbled.xls", cfb);

    const qint64 dflt = kDefaultEntryLimit;
    QTest::newRow("missing file") << "nothere.xlsx" << "文件不存在" << dflt;
    QTest::newRow("not a workbook") << "notes.xlsx" << "不是Excel工作簿" << dflt;
    QTest::newRow("not a zip") << "cut.xlsx" << "不是zip压缩包" << dflt;
    QTest::newRow("part missing") << "nobook.xlsx" << "缺少部件 xl/workbook.xml" << dflt;
    QTest::newRow("bad xml") << "badxml.xlsx" << "部件 xl/worksheets/sheet1.xml 的XML有错" << dflt;
    QTest::newRow("inflates past limit") << "bomb.xlsx" << "解压后超过 1048576 字节的上限" << qint64(1 << 20);
    QTest::newRow("encrypted xls") << "locked.xls" << "已加密" << dflt;
    QTest::newRow("garbled xls") << "garbled.xls" << "xls" << dflt;
}

void TestExcel::brokenFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, fault);
    QFETCH(qint64, limit);
    Workbook b;
    QString error;
    ReadOptions o;
    o.entryLimit = limit;
    QVERIFY(!b.load(path(file), &error, o));
    QVERIFY2(error.startsWith(QStringLiteral("读取Excel文件“%1”出错：").arg(file)), qPrintable(error));
    QVERIFY2(error.contains(fault), qPrintable(error));
    QCOMPARE(b.sheetCount(), 0);
}

void TestExcel::fillTemplate()
{
    // The template, as a user's spreadsheet program would leave it: widths, a bold caption
    // row, a styled row 2 (text, two decimals, a date, a bordered cell without date format),
    // a total row further down and a second sheet.
    const QString tpl = path("template.xlsx");
    lxw_workbook *wb = workbook_new(tpl.toUtf8().constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "资料");
    lxw_worksheet *other = workbook_add_worksheet(wb, "说明");
    lxw_format *bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format *boxed = workbook_add_format(wb);
    format_set_border(boxed, LXW_BORDER_THIN);
    lxw_format *money = workbook_add_format(wb);
    format_set_num_format(money, "0.00");
    lxw_format *day = workbook_add_format(wb);
    format_set_num_format(day, "yyyy-mm-dd");
    worksheet_set_column(ws, 0, 0, 24, nullptr);
    worksheet_set_column(ws, 1, 1, 13.5, nullptr);
    worksheet_write_string(ws, 0, 0, "公司货号", bold);
    worksheet_write_string(ws, 0, 1, "价格", bold);
    worksheet_write_blank(ws, 1, 0, boxed);
    worksheet_write_blank(ws, 1, 1, money);
    worksheet_write_blank(ws, 1, 2, day);
    worksheet_write_blank(ws, 1, 3, boxed);
    worksheet_write_string(ws, 9, 0, "合计", bold);
    worksheet_write_string(other, 0, 0, "untouched", nullptr);
    QCOMPARE(int(workbook_close(wb)), int(LXW_NO_ERROR));

    TemplateFiller f;
    QString error;
    QVERIFY2(f.open(tpl, &error), qPrintable(error));
    QCOMPARE(f.sheetIndex(), 0);
    f.setCell(1, 1, QStringLiteral("编号"));
    const QList<QVariantList> rows = {
        {QStringLiteral("A-1"), 12.5, QDate(2024, 1, 2), QDate(2024, 5, 6)},
        {QStringLiteral("6901234567892"), 3, QDate(2023, 12, 31), QVariant()},
        {QStringLiteral(" 前后空格 "), -0.25, QVariant(), QDateTime(QDate(2024, 2, 29), QTime(12, 0))},
    };
    int next = 0;
    f.setRowFeed(2, [&](QVariantList *cells) {
        if (next == rows.size())
            return TemplateFiller::Feed::End;
        *cells = rows.at(next++);
        return TemplateFiller::Feed::Row;
    });
    const QString out = path("filled.xlsx");
    QVERIFY2(f.save(out, &error), qPrintable(error));
    QVERIFY(!f.cancelled());

    Workbook b;
    QVERIFY2(b.load(out, &error), qPrintable(error));
    const Sheet &s = b.sheet(0);
    QCOMPARE(cellText(s.cell(1, 1)), QStringLiteral("编号"));
    QCOMPARE(cellText(s.cell(1, 2)), QStringLiteral("价格"));
    QCOMPARE(cellText(s.cell(2, 1)), QStringLiteral("A-1"));
    QCOMPARE(int(s.cell(2, 2).type), int(CellType::Number));
    QCOMPARE(s.cell(2, 2).number, 12.5);
    QCOMPARE(int(s.cell(2, 3).type), int(CellType::Date));
    QCOMPARE(cellText(s.cell(2, 3)), QStringLiteral("2024-01-02"));
    // A date in a column whose template style had no date format still reads as a date.
    QCOMPARE(int(s.cell(2, 4).type), int(CellType::Date));
    QCOMPARE(cellText(s.cell(2, 4)), QStringLiteral("2024-05-06"));
    QCOMPARE(int(s.cell(3, 1).type), int(CellType::Text));
    QCOMPARE(cellText(s.cell(3, 1)), QStringLiteral("6901234567892"));
    QCOMPARE(cellText(s.cell(3, 3)), QStringLiteral("2023-12-31"));
    QCOMPARE(cellText(s.cell(4, 1)), QStringLiteral(" 前后空格 "));
    QCOMPARE(cellText(s.cell(4, 4)), QStringLiteral("2024-02-29 12:00:00"));
    QCOMPARE(cellText(s.cell(10, 1)), QStringLiteral("合计"));
    QCOMPARE(cellText(b.sheet(1).cell(1, 1)), QStringLiteral("untouched"));

    // Styles and widths: the filled sheet keeps the template's columns element, the caption
    // keeps its bold style, the new rows 3 and 4 take row 2's cell styles.
    const QString before = QString::fromUtf8(zipEntry(tpl, "xl/worksheets/sheet1.xml"));
    const QString after = QString::fromUtf8(zipEntry(out, "xl/worksheets/sheet1.xml"));
    const QRegularExpression cols(QStringLiteral("<cols>.*</cols>"));
    QVERIFY(cols.match(before).hasMatch());
    QCOMPARE(cols.match(after).captured(), cols.match(before).captured());
    auto style = [](const QString &xml, const QString &ref) {
        const auto m = QRegularExpression(QStringLiteral("<c r=\"%1\"[^>]* s=\"(\\d+)\"").arg(ref)).match(xml);
        return m.hasMatch() ? m.captured(1) : QString();
    };
    QVERIFY(!style(before, "A1").isEmpty());
    QCOMPARE(style(after, "A1"), style(before, "A1"));
    for (const char *c : {"A", "B", "C"}) {
        QCOMPARE(style(after, QString::fromLatin1(c) + "3"), style(before, QString::fromLatin1(c) + "2"));
        QCOMPARE(style(after, QString::fromLatin1(c) + "4"), style(before, QString::fromLatin1(c) + "2"));
    }
    QVERIFY(after.contains(QStringLiteral("<row r=\"4\"")));
    // Every other part is copied unchanged.
    QCOMPARE(zipEntry(out, "xl/worksheets/sheet2.xml"), zipEntry(tpl, "xl/worksheets/sheet2.xml"));
    QCOMPARE(zipEntry(out, "xl/workbook.xml"), zipEntry(tpl, "xl/workbook.xml"));
    QCOMPARE(zipEntry(out, "xl/sharedStrings.xml"), zipEntry(tpl, "xl/sharedStrings.xml"));
}

void TestExcel::failedSaveKeepsTarget()
{
    const QString target = path("kept.xlsx");
    QVERIFY(QFile::copy(path("writer.xlsx"), target));
    const QByteArray before = [&] { QFile f(target); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    TemplateFiller f;
    QString error;
    QVERIFY(f.open(path("writer.xlsx"), &error));
    int n = 0;
    f.setRowFeed(2, [&](QVariantList *cells) {
        *cells = {n};
        return ++n < 5 ? TemplateFiller::Feed::Row : TemplateFiller::Feed::Cancel;
    });
    QVERIFY(!f.save(target, &error));
    QVERIFY(f.cancelled());
    QFile after(target);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
    QCOMPARE(QDir(dir_.path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden).size(), 0);

    TemplateFiller g;
    QVERIFY(g.open(path("writer.xlsx"), &error));
    QVERIFY(!g.save(path("no/such/folder/x.xlsx"), &error));
    QVERIFY2(error.contains(QStringLiteral("x.xlsx")), qPrintable(error));
}

QTEST_MAIN(TestExcel)
#include "test_excel.moc"
