// The Excel layer: the reader over .xlsx and .xls fixtures made here (hand-written parts,
// libxlsxwriter, and the test writer of .xls files), the conversions an import applies to a
// cell, broken and hostile files, and the template filler with libxlsxwriter and the reader
// in one process.
#include "platform/excel/excelzip.h"
#include "platform/excel/formularefs.h"
#include "platform/excel/templatefiller.h"
#include "platform/excel/workbook.h"
#include "platform/excel/xlsprocess.h"
#include "support/measure.h"
#include "support/picturefiles.h"
#include "support/xlsfixture.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

using namespace kv::excel;

namespace {

// Just the workbook and the sheet are declared by name; the styles and shared strings fall under
// the default for "xml". The tests read packages made this way, so these parts must stay enough
// for the reader.
const char *kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>)";
// The entry point of the package: it leads to xl/workbook.xml, the part that the tests for missing
// and damaged parts take away or change.
const char *kRootRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
// rId1 is the sheet that book() refers to; the targets are relative to xl/. The hostile-file table
// adds 8 entries before the closing tag, which makes 3 + 8 = 11 relationships, so another entry
// here changes that sum.
const char *kBookRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>)";

// The attribute date1904 is the single difference between the two date systems. The XML
// declaration at the start is exactly 38 characters long: hostileFiles_data removes it with
// mid(38) to put its own prolog in front, so its length must not change.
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

// In cells with t="s" the value is an index into kStrings, and s="…" is an index into the cellXfs
// of kStyles. Row 1 holds texts, row 2 numbers and dates, row 3 formulas and errors, row 4 an
// empty styled cell and a boolean, row 5 numbers whose digits need care. The last row has no
// references at all and has to be counted on to row 6. reader_data lists what each cell must give.
const char *kSheet =
    R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
    R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="inlineStr"><is><r><t>in</t></r><r><t>line</t></r></is></c><c r="D1" t="s"><v>2</v></c></row>)"
    R"(<row r="2"><c r="A2"><v>6901234567892</v></c><c r="B2" s="1"><v>45356</v></c><c r="C2" s="2"><v>45356</v></c><c r="D2" s="3"><v>45356</v></c><c r="E2" s="4"><v>45356</v></c><c r="F2" s="5"><v>12.5</v></c><c r="G2" s="6"><v>-3</v></c><c r="H2" s="7"><v>45356.75</v></c></row>)"
    R"(<row r="3"><c r="A3"><f>1+2</f><v>3</v></c><c r="B3" t="str"><f>A1&amp;"x"</f><v>公司货号x</v></c><c r="C3" t="e"><v>#DIV/0!</v></c><c r="D3"><v>12a</v></c></row>)"
    R"(<row r="4"><c r="A4" s="1"/><c r="B4" t="b"><v>1</v></c></row>)"
    R"(<row r="5"><c r="A5"><v>0.30000000000000004</v></c><c r="B5"><v>1E+21</v></c><c r="C5"><v>-0.5</v></c><c r="D5"><v>1234.5</v></c></row>)"
    R"(<row><c><v>7</v></c><c><v>8</v></c></row>)"
    R"(</sheetData></worksheet>)";

// Writes the parts in the order given and stops at the first failure. The result of close() counts
// too, since an archive is complete only after closing.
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

// Tests replace parts by their position: 2 is the workbook, 3 its relationships, 4 the styles, 5
// the shared strings. Keep this order, or those tests will damage another part than they name.
// There are 7 entries, which the test of the entry limit relies on.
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

// A package that does not open gives an empty array. Two such results compare as equal, so callers
// first make sure that the package was written.
QByteArray zipEntry(const QString &package, const QString &name)
{
    ZipReader z;
    QByteArray data;
    if (z.open(package))
        z.read(name, &data);
    return data;
}

QString sheetXml(const QString &package) { return QString::fromUtf8(zipEntry(package, QStringLiteral("xl/worksheets/sheet1.xml"))); }

// A picture of one colour in a format Qt writes ("png", "jpeg", "bmp").
QByteArray pictureBytes(int w, int h, const char *format) { return kvtest::qtEncoded(kvtest::plainPicture(w, h, Qt::darkCyan), format); }

// The anchors of the pictures of a package's drawing parts: the cell (from 1), the offset and
// the extent in EMU (0 for a two-cell anchor).
struct AnchorInfo {
    int row = 0, col = 0;
    qint64 rowOff = 0, colOff = 0, cx = 0, cy = 0;
};
// Reads the drawing parts directly instead of through Workbook, because the tests need offsets and
// extents. A package that does not open gives an empty list, which the callers catch by comparing
// the number of anchors.
QList<AnchorInfo> anchorsOf(const QString &package)
{
    QList<AnchorInfo> out;
    ZipReader z;
    if (!z.open(package))
        return out;
    for (const QString &name : z.entries()) {
        // Relationship files lie under xl/drawings/_rels/ and so do not match this prefix.
        if (!name.startsWith(QLatin1String("xl/drawings/drawing")) || !name.endsWith(QLatin1String(".xml")))
            continue;
        QByteArray data;
        z.read(name, &data);
        QXmlStreamReader x(data);
        AnchorInfo a;
        bool inFrom = false, inAnchor = false;
        while (!x.atEnd()) {
            x.readNext();
            // The local name without its prefix, so it does not matter which prefix the writer
            // chose for the drawing namespace.
            const auto n = x.name();
            if (x.isStartElement()) {
                if (n == QLatin1String("oneCellAnchor") || n == QLatin1String("twoCellAnchor")) {
                    // Starts from zeros, so that an anchor lacking an element does not take over
                    // the value of the one before it.
                    a = AnchorInfo{};
                    inAnchor = true;
                } else if (n == QLatin1String("from")) {
                    // A two-cell anchor has row and column elements in its end corner as well. The
                    // flag limits the reading to the start corner.
                    inFrom = true;
                } else if (inFrom && n == QLatin1String("row")) {
                    // The file counts from 0 and the tests from 1. readElementText also consumes
                    // the closing tag, so the loop goes on behind the element.
                    a.row = x.readElementText().toInt() + 1;
                } else if (inFrom && n == QLatin1String("col")) {
                    a.col = x.readElementText().toInt() + 1;
                } else if (inFrom && n == QLatin1String("rowOff")) {
                    a.rowOff = x.readElementText().toLongLong();
                } else if (inFrom && n == QLatin1String("colOff")) {
                    a.colOff = x.readElementText().toLongLong();
                } else if (inAnchor && n == QLatin1String("ext") && x.namespaceUri().contains(QLatin1String("spreadsheetDrawing"))) {
                    // Pictures carry another `ext` element in the general drawing namespace,
                    // inside their transform. The namespace check above keeps that one from
                    // overwriting the extent of the anchor.
                    a.cx = x.attributes().value(QLatin1String("cx")).toLongLong();
                    a.cy = x.attributes().value(QLatin1String("cy")).toLongLong();
                }
            } else if (x.isEndElement()) {
                if (n == QLatin1String("from"))
                    inFrom = false;
                else if (n == QLatin1String("oneCellAnchor") || n == QLatin1String("twoCellAnchor")) {
                    // Stored at the closing tag, when the corner and the extent have both been
                    // read.
                    out << a;
                    inAnchor = false;
                }
            }
        }
    }
    return out;
}

// The template of the range tests, as a spreadsheet program would leave it: header cells with
// markers (text around one, a date, a styled number, the logo), a two-row "Details" block
// with a merge and row heights, a sum and a formula under it, a picture and a merge below,
// the print area, another name and a second sheet.
bool writeRangeTemplate(const QString &path, const QString &picture)
{
    // libxlsxwriter counts rows and columns from 0, so row 3 here is sheet row 4, where the block
    // begins. Texts must be UTF-8. Formulas and names further down use the sheet's own counting
    // from 1.
    lxw_workbook *wb = workbook_new(path.toUtf8().constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "报价");
    lxw_worksheet *other = workbook_add_worksheet(wb, "说明");
    lxw_format *day = workbook_add_format(wb);
    format_set_num_format(day, "yyyy-mm-dd");
    lxw_format *money = workbook_add_format(wb);
    format_set_num_format(money, "0.00");
    format_set_bold(money);
    worksheet_write_string(ws, 0, 0, "No.: {Main.编号}", nullptr);
    worksheet_write_string(ws, 0, 1, "{Main.日期}", day);
    // The source is written in small letters, while fillRange sets it as "Main": the marker has to
    // be found without regard to letter case.
    worksheet_write_string(ws, 0, 2, "{main.金额}", money);
    // The whole text is the marker of the logo; no braces are used for it.
    worksheet_write_string(ws, 0, 3, "公司标志", nullptr);
    worksheet_write_string(ws, 2, 1, "货号", nullptr);
    // Two different heights, so that the test can tell whether each copy takes the height of its
    // own template row and not that of its neighbour.
    worksheet_set_row(ws, 3, 40, nullptr);
    worksheet_set_row(ws, 4, 30, nullptr);
    worksheet_merge_range(ws, 3, 0, 4, 0, "{Product.产品图片}", nullptr);
    worksheet_write_string(ws, 3, 1, "{Product.公司货号}", nullptr);
    worksheet_write_string(ws, 3, 2, "{Product.单价}", money);
    // A relative reference within the block: the copy in row 6 must read C6*2.
    worksheet_write_formula(ws, 3, 3, "=C4*2", nullptr);
    worksheet_write_string(ws, 4, 1, "{Product.名称}", nullptr);
    // Text in front of a marker, in a merged cell of the block's second row. With no product the
    // text stays and the marker becomes empty.
    worksheet_merge_range(ws, 4, 2, 4, 3, "备注 {Product.名称}", nullptr);
    // The range covers exactly the block and must grow with the copies: three products make it
    // C4:C9.
    worksheet_write_formula(ws, 5, 2, "=SUM(C4:C5)", money);
    // C1 lies above the block and must stay as it is while the range beside it grows.
    worksheet_write_formula(ws, 5, 3, "=SUM(D4:D5)+C1", nullptr);
    worksheet_write_string(ws, 6, 1, "end", nullptr);
    // Anchored in row 7, under the block, to show that pictures move down with their rows.
    worksheet_insert_image(ws, 6, 1, picture.toUtf8().constData());
    worksheet_merge_range(ws, 7, 1, 7, 2, "footer", nullptr);
    worksheet_print_area(ws, 0, 0, 7, 3);
    // "Details" marks the rows to repeat, and it grows with them. "Footer" names a cell under the
    // block, so that a name which has to move is covered as well.
    workbook_define_name(wb, "Details", "=报价!$A$4:$D$5");
    workbook_define_name(wb, "Footer", "=报价!$B$8");
    worksheet_write_string(other, 0, 0, "untouched", nullptr);
    // Closing writes the file and frees the workbook, so none of the pointers above may be used
    // after it.
    return workbook_close(wb) == LXW_NO_ERROR;
}

// The order must match the values that productFeed puts in a row, since value and field are paired
// by position.
const QStringList kProductFields{QStringLiteral("公司货号"), QStringLiteral("产品图片"), QStringLiteral("单价"), QStringLiteral("名称")};

// A feed of n products K-1 … K-n.
TemplateFiller::RowFeed productFeed(int n, int *given)
{
    // `given` is kept as a pointer: the caller's counter must live until save() has returned. The
    // count starts at 0 and rises before use, so the first row is K-1.
    return [n, given](QVariantList *row) {
        if (*given == n)
            return TemplateFiller::Feed::End;
        // For i = 3 the row is K-3, the picture marker for K-3, 4.5 and 名称3. The second value is
        // itself a marker, which the filler then replaces by a picture.
        const int i = ++*given;
        *row = {QStringLiteral("K-%1").arg(i), QStringLiteral("产品图片K-%1").arg(i), 1.5 * i, QStringLiteral("名称%1").arg(i)};
        return TemplateFiller::Feed::Row;
    };
}

// Gives the formula as it stands in the XML, without a leading "=" and with escapes kept. It
// matches a cell whose first child is an `f` element without attributes; otherwise the result is
// empty.
QString formulaAt(const QString &xml, const QString &ref)
{
    const auto m = QRegularExpression(QStringLiteral("<c r=\"%1\"[^>]*><f>([^<]*)</f>").arg(ref)).match(xml);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The height is compared as written, as text: "40" and not "40.0".
QString rowHeight(const QString &xml, int row)
{
    const auto m = QRegularExpression(QStringLiteral("<row r=\"%1\"[^>]* ht=\"([0-9.]+)\"").arg(row)).match(xml);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Sorted as text, so the order in the file does not matter. The expected lists must be sorted in
// the same way: "B12:C12" comes before "C5:D5".
QStringList mergesOf(const QString &xml)
{
    QStringList out;
    auto it = QRegularExpression(QStringLiteral("<mergeCell ref=\"([A-Z0-9:]+)\"")).globalMatch(xml);
    while (it.hasNext())
        out << it.next().captured(1);
    out.sort();
    return out;
}

QString definedName(const QString &package, const QString &name)
{
    const QString book = QString::fromUtf8(zipEntry(package, QStringLiteral("xl/workbook.xml")));
    // The name is escaped because the print area is called _xlnm.Print_Area, and its dot would
    // otherwise match any character.
    const auto m = QRegularExpression(QStringLiteral("<definedName name=\"%1\"[^>]*>([^<]*)</definedName>")
                                          .arg(QRegularExpression::escape(name)))
                       .match(book);
    return m.hasMatch() ? m.captured(1) : QString();
}

// A sheet of `rows` rows of one cell each, at `column`.
QByteArray sheetOfRows(int rows, const QString &column, const QByteArray &extra = {})
{
    // The value of each cell is its row number, which lets a test check that row 2999 holds 2999.
    // `extra` goes behind the rows, where the sheet refers to its drawing.
    QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheetData>)";
    for (int r = 1; r <= rows; ++r)
        xml += QStringLiteral("<row r=\"%1\"><c r=\"%2%1\"><v>%1</v></c></row>").arg(QString::number(r), column).toUtf8();
    return xml + "</sheetData>" + extra + "</worksheet>";
}

// Shared strings of `count` entries of `text`.
QByteArray sharedStrings(int count, const QByteArray &text = "a")
{
    // No count attributes are written, so a reader can learn the number of entries only by reading
    // them.
    QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    for (int i = 0; i < count; ++i)
        xml += "<si><t>" + text + "</t></si>";
    return xml + "</sst>";
}

// A workbook whose sheet anchors `anchors` pictures, all showing the one picture `picture`.
QList<QPair<QString, QByteArray>> picturedParts(int anchors, const QByteArray &picture)
{
    // Builds the whole chain from sheet to picture: rIdD leads from the sheet to the drawing, and
    // rIdP from the drawing to the one media part. A break in any link would leave the sheet
    // without pictures.
    QList<QPair<QString, QByteArray>> parts = handParts(false, sheetOfRows(3, QStringLiteral("A"), R"(<drawing r:id="rIdD"/>)"));
    parts << qMakePair(QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"),
                       QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rIdD" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing" Target="../drawings/drawing1.xml"/></Relationships>)"));
    QByteArray drawing = R"(<?xml version="1.0" encoding="UTF-8"?><xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)";
    for (int i = 0; i < anchors; ++i)
        drawing += QStringLiteral("<xdr:oneCellAnchor><xdr:from><xdr:col>%1</xdr:col><xdr:row>%2</xdr:row></xdr:from><xdr:pic><xdr:blipFill><a:blip r:embed=\"rIdP\"/></xdr:blipFill></xdr:pic></xdr:oneCellAnchor>")
                       .arg(i % 30).arg(i / 30).toUtf8();
    parts << qMakePair(QStringLiteral("xl/drawings/drawing1.xml"), drawing + "</xdr:wsDr>");
    parts << qMakePair(QStringLiteral("xl/drawings/_rels/drawing1.xml.rels"),
                       QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rIdP" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="../media/image1.png"/></Relationships>)"));
    // The bytes go in as they are and need not be an image: onePictureReadOnce passes random ones.
    parts << qMakePair(QStringLiteral("xl/media/image1.png"), picture);
    return parts;
}


// A load with its time (passed, and the processor time of this process) and the memory that
// the process holds more afterwards.
struct Measured {
    bool loaded = false;
    QString error;
    qint64 ms = 0;
    qint64 cpuMs = 0;
    qint64 grownBytes = 0;
};
// The time passed also counts waiting, for example for a reader process, while the processor time
// does not. Tests of work done in this process therefore check cpuMs, and readerStandIns checks
// ms. The growth in memory is signed and can be negative when memory was given back.
Measured loadMeasured(const QString &file, Workbook *b, const ReadOptions &o = {})
{
    Measured m;
    const qint64 before = kvtest::residentBytes();
    QElapsedTimer t;
    t.start();
    const kvtest::CpuTimer cpu;
    m.loaded = b->load(file, &m.error, o);
    m.ms = t.elapsed();
    m.cpuMs = cpu.elapsed();
    m.grownBytes = kvtest::residentBytes() - before;
    return m;
}

// Sets the limit named `name` of `l` (the hostile-file table names the limit it lowers).
void setLimit(ReadLimits &l, const QString &name, qint64 value)
{
    // The limits of type qint64 are reached through one table of pointers. Those of type int
    // cannot be put in it and follow one by one with a cast.
    const std::pair<const char *, qint64 *> limits[] = {
        {"fileBytes", &l.fileBytes},       {"entryBytes", &l.entryBytes},       {"totalBytes", &l.totalBytes},
        {"cells", &l.cells},               {"sharedStrings", &l.sharedStrings}, {"textChars", &l.textChars},
        {"pictureBytes", &l.pictureBytes}, {"readerMemoryBytes", &l.readerMemoryBytes},
        {"sharedStringBytes", &l.sharedStringBytes},
        {"readerOutputBytes", &l.readerOutputBytes}};
    // A name that matches nothing changes nothing. The rows with an empty limit name rely on this
    // to run with the defaults; a misspelt name would do the same, so the spelling in the tables
    // matters.
    for (const auto &[n, field] : limits)
        if (name == QLatin1String(n))
            *field = value;
    if (name == QLatin1String("zipEntries"))
        l.zipEntries = int(value);
    if (name == QLatin1String("picturesPerSheet"))
        l.picturesPerSheet = int(value);
    if (name == QLatin1String("readerSeconds"))
        l.readerSeconds = int(value);
    if (name == QLatin1String("styles"))
        l.styles = int(value);
    if (name == QLatin1String("relationships"))
        l.relationships = int(value);
}

} // namespace

// Qt Test runs initTestCase first, and it fills the one folder shared by the tests; if it fails,
// the others are not run. Later tests read its files: hand.xlsx, writer.xlsx, cells.xls and
// red.png. The `_data` slots of the broken, hostile and template tables add their own files, under
// names of their own, before their first row is run. New tests must not overwrite a shared file.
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
    void fedRowsOfDifferentLengths();
    void failedSaveKeepsTarget();
    void formulaRefs_data();
    void formulaRefs();
    void fillRange_data();
    void fillRange();
    void pictureMarkers_data();
    void pictureMarkers();
    void fittedPictures_data();
    void fittedPictures();
    void brokenTemplates_data();
    void brokenTemplates();
    void hostileFiles_data();
    void hostileFiles();
    void cellsPresentOnly();
    void fiveMillionSharedStrings();
    void onePictureReadOnce();
    void cancelledRead();
    void isolatedReaderReadsAsInProcess();
    void readerStandIns_data();
    void readerStandIns();

private:
    // Joins the name to the folder without creating anything, so a name with subfolders gives a
    // path that does not exist.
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
        // Cell positions are {row, column} from 1, so {5, 4} is D5. The same day is stored under
        // both date systems and must read back as the same day.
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
    // Two plain colours, so that one pixel is enough to tell which picture was found at which
    // cell.
    img.fill(Qt::red);
    QVERIFY(img.save(path("red.png")));
    img.fill(Qt::blue);
    QVERIFY(img.save(path("blue.png")));
    lxw_workbook *wb = workbook_new(path("writer.xlsx").toUtf8().constData());
    lxw_worksheet *first = workbook_add_worksheet(wb, "第一");
    lxw_worksheet *second = workbook_add_worksheet(wb, "第二");
    worksheet_write_string(first, 0, 0, "first sheet", nullptr);
    // The stored result 3 is written next to the formula. The reader takes this cached value, and
    // the test would not notice a recalculation.
    worksheet_write_formula_num(second, 0, 0, "=1+2", nullptr, 3);
    worksheet_write_string(second, 1, 0, "K-001", nullptr);
    worksheet_write_string(second, 4, 0, "K-002", nullptr);
    // Positions from 0: (1, 1) is B2, and (4, 3) below is D5.
    worksheet_insert_image(second, 1, 1, path("red.png").toUtf8().constData());
    worksheet_insert_image(second, 4, 3, path("blue.png").toUtf8().constData());
    // The second sheet is made active so that the test cannot pass by simply taking the first one.
    worksheet_activate(second);
    QCOMPARE(int(workbook_close(wb)), int(LXW_NO_ERROR));
}

// Letters count in base 26 without a zero: AA is 26 + 1 = 27, and XFD is 24 × 676 + 6 × 26 + 4 =
// 16384, the last column. Small letters are accepted; an empty text or one with a digit gives 0.
void TestExcel::columns()
{
    QCOMPARE(columnNumber("A"), 1);
    QCOMPARE(columnNumber("z"), 26);
    QCOMPARE(columnNumber("AA"), 27);
    QCOMPARE(columnNumber("IV"), 256);
    QCOMPARE(columnNumber("XFD"), 16384);
    QCOMPARE(columnNumber(""), 0);
    QCOMPARE(columnNumber("A1"), 0);
    // The numbers lie on both sides of the steps where a letter is added: 26 and 27 for Z and AA,
    // 702 and 703 for ZZ and AAA.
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
    // The fraction is the part of the day: 0.75 × 24 hours is 18:00.
    QTest::newRow("evening") << 45356.75 << false << QDateTime(QDate(2024, 3, 5), QTime(18, 0));
    // The 1904 system counts from 1904-01-01: 1462 days fewer for the same day.
    QTest::newRow("1904 zero") << 0.0 << true << QDateTime(QDate(1904, 1, 1), QTime(0, 0));
    QTest::newRow("1904 2024-03-05") << 43894.0 << true << QDateTime(QDate(2024, 3, 5), QTime(0, 0));
}

// Each row is checked in both directions. Serial 60 cannot be in the table, because it stands for
// 1900-02-29, a day that QDate does not have.
void TestExcel::serials()
{
    QFETCH(double, serial);
    QFETCH(bool, date1904);
    QFETCH(QDateTime, expected);
    QCOMPARE(serialToDateTime(serial, date1904), expected);
    QCOMPARE(dateTimeToSerial(expected, date1904), serial);
}

// Rows with an empty code test the built-in numbers, which are judged by the id alone; they stand
// on the edges of the date ranges, such as 22 and 23, 36, 50, 58 and 59. From 164 on the code text
// decides.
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
    // A letter in quotes is literal text. Taken for a day, it would turn each price in such a
    // column into a date.
    QTest::newRow("quoted d") << 166 << QStringLiteral("0.00\"d\"") << false;
    // The "d" of Red stands in brackets and must not count, while in the locale row the letters
    // after the bracket do.
    QTest::newRow("colour bracket") << 167 << QStringLiteral("[Red]0.00") << false;
    // The backslash makes the next letter literal, the same as quotes do.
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

// Lists the cells of the fixtures with the type and the text they must give. The types travel as
// int, and reader() casts the type it finds in the same way before comparing.
void TestExcel::reader_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    const int T = int(CellType::Text), N = int(CellType::Number), D = int(CellType::Date), E = int(CellType::Error),
              B = int(CellType::Bool), X = int(CellType::Empty);
    // Both packages hold the same cells and differ just in the date system, so the expected days
    // differ and the other results do not.
    for (const char *f : {"hand.xlsx", "hand1904.xlsx"}) {
        const bool d1904 = QByteArray(f).contains("1904");
        // Serial 45356 is 2024-03-05 in the 1900 system and 1462 days later in the 1904 one.
        const QString day = d1904 ? QStringLiteral("2028-03-06") : QStringLiteral("2024-03-05");
        // The row is named after the file and the cell, so a failure tells at once where to look.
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
        // A position far outside the used range gives an empty cell and not an error.
        row("Z99", X, QString());
    }
    // The same expectations hold for both .xls files: here the fixture was given a day and not a
    // serial, so the date system must not show in the result.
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

// Loads the workbook anew for each row, which keeps the rows independent of each other.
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
    // A reference into the workbook, so `b` has to outlive it.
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
    // Counts from 0: the second sheet was the one activated in initTestCase.
    QCOMPARE(b.activeIndex(), 1);
    QCOMPARE(b.activeSheet().name, QStringLiteral("第二"));
    QCOMPARE(cellText(b.activeSheet().cell(1, 1)), QStringLiteral("3"));
    QCOMPARE(cellText(b.sheet(0).cell(1, 1)), QStringLiteral("first sheet"));
    const Sheet &s = b.activeSheet();
    QCOMPARE(s.pictures.size(), 2);
    const Picture *red = s.pictureAt(2, 2), *blue = s.pictureAt(5, 4);
    // Both pointers are checked before they are used below, since pictureAt gives null for a cell
    // without a picture.
    QVERIFY(red && blue);
    // The cell to the left of the red picture has none: the position must match exactly.
    QVERIFY(!s.pictureAt(2, 1));
    // PNG keeps colours without loss, so the pixel can be compared exactly.
    QCOMPARE(QImage::fromData(red->data).pixelColor(5, 5), QColor(Qt::red));
    QCOMPARE(QImage::fromData(blue->data).pixelColor(5, 5), QColor(Qt::blue));
    QCOMPARE(red->extension(), QStringLiteral("png"));
    QVERIFY(!red->isMetafile());

    // An .xls: every sheet's cells, the first one taken as active, and the log says so.
    QVERIFY2(b.load(path("cells.xls"), &error), qPrintable(error));
    // The same workbook object is loaded a second time. Its active index goes from 1 back to 0, so
    // nothing of the first file may remain. The references and pointers into the first file are
    // not used from here on.
    QCOMPARE(b.format(), Workbook::Format::Xls);
    QCOMPARE(b.sheetCount(), 2);
    QCOMPARE(b.activeIndex(), 0);
    QCOMPARE(cellText(b.sheet(1).cell(1, 1)), QStringLiteral("另一表"));
    QCOMPARE(b.log().size(), 1);
    QVERIFY(b.log().first().contains(QStringLiteral("第一个工作表")));
}

// An invalid QVariant means that the text must not convert to a number, and an empty date that it
// must not convert to a date. No row expects both.
void TestExcel::conversions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("number");
    QTest::addColumn<QString>("date");
    QTest::newRow("plain") << "12.5" << QVariant(12.5) << QString();
    // Blanks are dropped inside the number as well as around it.
    QTest::newRow("blanks") << " 1 200 " << QVariant(1200.0) << QString();
    // The comma separates groups of digits here and is no decimal sign.
    QTest::newRow("grouped") << "1,234.5" << QVariant(1234.5) << QString();
    QTest::newRow("letters") << "12a" << QVariant() << QString();
    QTest::newRow("empty") << "" << QVariant() << QString();
    QTest::newRow("iso date") << "2024-03-05" << QVariant() << "2024-03-05";
    QTest::newRow("slashes") << "2024/3/5" << QVariant() << "2024-03-05";
    QTest::newRow("chinese") << "2024年3月5日" << QVariant() << "2024-03-05";
    QTest::newRow("with time") << "2024-03-05 08:30" << QVariant() << "2024-03-05 08:30:00";
    // A day that does not exist is refused; it must not roll over into March.
    QTest::newRow("no such day") << "2024-02-30" << QVariant() << QString();
}

// Builds a text cell by hand and runs both conversions on it, so each row also checks that the
// other conversion gives nothing.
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
        // The date goes back through cellText, which leaves out the time at midnight and otherwise
        // writes it with seconds. This way the expected value can be a plain text.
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
    // Writes raw bytes under a name, for files that are not made by a zip or workbook writer.
    auto text = [&](const char *name, const QByteArray &data) {
        QFile f(path(name));
        f.open(QIODevice::WriteOnly);
        f.write(data);
    };
    text("notes.xlsx", "这不是工作簿");
    // Begins with the signature of a zip entry, so it gets past the check that refuses notes.xlsx
    // and fails at the next one, with another message.
    text("cut.xlsx", QByteArray("PK\x03\x04", 4) + QByteArray(200, 'x'));
    QList<QPair<QString, QByteArray>> parts = handParts(false);
    parts.removeAt(2); // xl/workbook.xml
    writeZip(path("nobook.xlsx"), parts);
    // The cell is closed by the end tag of its row, which no XML parser accepts.
    writeZip(path("badxml.xlsx"), handParts(false, "<worksheet><sheetData><row r=\"1\"><c></row></sheetData>"));
    // A sheet that inflates to 3 MB from a few kilobytes.
    QByteArray big = QByteArray(kSheet).replace("<sheetData>", "<sheetData>" + QByteArray(3 << 20, ' '));
    // The sheet is padded with 3 × 1048576 blanks, which compress to almost nothing. The row for
    // this file lowers the entry limit to 1048576 bytes.
    writeZip(path("bomb.xlsx"), handParts(false, big));
    kv::test::XlsFixture locked;
    locked.passwordMark = true;
    locked.addSheet(QStringLiteral("a")).cells[{1, 1}] = 1;
    locked.save(path("locked.xls"));
    QByteArray cfb = locked.file();
    // Keeps the first 512 bytes, the header of the compound file, and fills the rest with one
    // value. The file is still recognised as .xls, and the fault shows up just when its contents
    // are read.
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

// Whatever the fault, the message has to begin with the file's name, contain the particular
// reason, and leave the workbook without sheets.
void TestExcel::brokenFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, fault);
    QFETCH(qint64, limit);
    Workbook b;
    QString error;
    ReadOptions o;
    // The limit for a single part is set in each row; most rows pass the default here, so that
    // they do not depend on it.
    o.limits.entryBytes = limit;
    QVERIFY(!b.load(path(file), &error, o));
    QVERIFY2(error.startsWith(QStringLiteral("读取Excel文件“%1”出错：").arg(file)), qPrintable(error));
    QVERIFY2(error.contains(fault), qPrintable(error));
    QCOMPARE(b.sheetCount(), 0);
}

// Fills rows under a caption and compares the result twice: through the reader for values and
// types, and as raw XML for what must stay the same. The feed here writes over rows in place, in
// contrast to fillRange, where rows are inserted.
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
    // The cells of row 2 are blank but styled. They are the pattern for the fed rows, which is why
    // rows 3 and 4 are compared with them further down.
    worksheet_write_blank(ws, 1, 0, boxed);
    worksheet_write_blank(ws, 1, 1, money);
    worksheet_write_blank(ws, 1, 2, day);
    worksheet_write_blank(ws, 1, 3, boxed);
    // Row 10, well below the three fed rows 2 to 4; it must still be in row 10 afterwards.
    worksheet_write_string(ws, 9, 0, "合计", bold);
    worksheet_write_string(other, 0, 0, "untouched", nullptr);
    QCOMPARE(int(workbook_close(wb)), int(LXW_NO_ERROR));

    TemplateFiller f;
    QString error;
    QVERIFY2(f.open(tpl, &error), qPrintable(error));
    QCOMPARE(f.sheetIndex(), 0);
    // Counts from 1, unlike the libxlsxwriter calls above: this is A1, whose text changes while
    // its bold style stays.
    f.setCell(1, 1, QStringLiteral("编号"));
    // Covers a barcode given as text, an integer, a negative number, missing values, blanks around
    // a text and a date with a time. A missing value takes up its place in the row, so the values
    // after it keep their columns.
    const QList<QVariantList> rows = {
        {QStringLiteral("A-1"), 12.5, QDate(2024, 1, 2), QDate(2024, 5, 6)},
        {QStringLiteral("6901234567892"), 3, QDate(2023, 12, 31), QVariant()},
        {QStringLiteral(" 前后空格 "), -0.25, QVariant(), QDateTime(QDate(2024, 2, 29), QTime(12, 0))},
    };
    // Captured by reference in the feed, which runs during save(), so it must live until then.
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
    // The type is checked besides the value: a number written as text would look the same in the
    // sheet but could not be summed.
    QCOMPARE(int(s.cell(2, 2).type), int(CellType::Number));
    QCOMPARE(s.cell(2, 2).number, 12.5);
    QCOMPARE(int(s.cell(2, 3).type), int(CellType::Date));
    QCOMPARE(cellText(s.cell(2, 3)), QStringLiteral("2024-01-02"));
    // A date in a column whose template style had no date format still reads as a date.
    QCOMPARE(int(s.cell(2, 4).type), int(CellType::Date));
    QCOMPARE(cellText(s.cell(2, 4)), QStringLiteral("2024-05-06"));
    QCOMPARE(int(s.cell(3, 1).type), int(CellType::Text));
    // Digits given as text must stay text; turned into a number, a long code could lose digits or
    // leading zeros.
    QCOMPARE(cellText(s.cell(3, 1)), QStringLiteral("6901234567892"));
    QCOMPARE(cellText(s.cell(3, 3)), QStringLiteral("2023-12-31"));
    QCOMPARE(cellText(s.cell(4, 1)), QStringLiteral(" 前后空格 "));
    QCOMPARE(cellText(s.cell(4, 4)), QStringLiteral("2024-02-29 12:00:00"));
    // Still in row 10, so feeding rows did not push down what stands below them.
    QCOMPARE(cellText(s.cell(10, 1)), QStringLiteral("合计"));
    QCOMPARE(cellText(b.sheet(1).cell(1, 1)), QStringLiteral("untouched"));

    // Styles and widths: the filled sheet keeps the template's columns element, the caption
    // keeps its bold style, the new rows 3 and 4 take row 2's cell styles.
    const QString before = QString::fromUtf8(zipEntry(tpl, "xl/worksheets/sheet1.xml"));
    const QString after = QString::fromUtf8(zipEntry(out, "xl/worksheets/sheet1.xml"));
    const QRegularExpression cols(QStringLiteral("<cols>.*</cols>"));
    // Without this check two failed matches would both give an empty text and compare as equal.
    QVERIFY(cols.match(before).hasMatch());
    QCOMPARE(cols.match(after).captured(), cols.match(before).captured());
    // Gives the style number of a cell, or an empty text when it has none. The numbers can be
    // compared across the two files because the template's styles keep their positions.
    auto style = [](const QString &xml, const QString &ref) {
        const auto m = QRegularExpression(QStringLiteral("<c r=\"%1\"[^>]* s=\"(\\d+)\"").arg(ref)).match(xml);
        return m.hasMatch() ? m.captured(1) : QString();
    };
    QVERIFY(!style(before, "A1").isEmpty());
    QCOMPARE(style(after, "A1"), style(before, "A1"));
    // Column D is left out: its template style has no date format, yet dates in it must read as
    // dates, so its cells cannot be held to the style of D2.
    for (const char *c : {"A", "B", "C"}) {
        QCOMPARE(style(after, QString::fromLatin1(c) + "3"), style(before, QString::fromLatin1(c) + "2"));
        QCOMPARE(style(after, QString::fromLatin1(c) + "4"), style(before, QString::fromLatin1(c) + "2"));
    }
    QVERIFY(after.contains(QStringLiteral("<row r=\"4\"")));
    // Every other part is copied unchanged.
    QCOMPARE(zipEntry(out, "xl/worksheets/sheet2.xml"), zipEntry(tpl, "xl/worksheets/sheet2.xml"));
    QCOMPARE(zipEntry(out, "xl/workbook.xml"), zipEntry(tpl, "xl/workbook.xml"));
    // The table of shared strings is unchanged too, so the texts that were filled in are not
    // stored there.
    QCOMPARE(zipEntry(out, "xl/sharedStrings.xml"), zipEntry(tpl, "xl/sharedStrings.xml"));
}

// Fed rows of different lengths beside cells set in the fed range and template cells after
// and between the values: each row has its own cells only, a set cell wins over the feed.
void TestExcel::fedRowsOfDifferentLengths()
{
    const QString tpl = path("lengths.xlsx");
    lxw_workbook *wb = workbook_new(tpl.toUtf8().constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "资料");
    lxw_format *boxed = workbook_add_format(wb);
    format_set_border(boxed, LXW_BORDER_THIN);
    worksheet_write_string(ws, 0, 0, "货号", nullptr);
    for (int c = 0; c < 3; ++c)
        worksheet_write_blank(ws, 1, lxw_col_t(c), boxed);
    worksheet_write_blank(ws, 1, 3, boxed); // D2: a template cell between values
    worksheet_write_string(ws, 1, 4, "keep", nullptr); // E2
    QCOMPARE(int(workbook_close(wb)), int(LXW_NO_ERROR));

    TemplateFiller f;
    QString error;
    QVERIFY2(f.open(tpl, &error), qPrintable(error));
    // F2 lies to the right of the fed values, so it joins a row that the feed also writes.
    f.setCell(2, 6, QStringLiteral("F2"));
    // B3 is also fed, with the value 2. The cell set by hand must win.
    f.setCell(3, 2, QStringLiteral("set"));
    // The lengths are 3, 3, 1 and 2. The short third row follows a longer one, so values left over
    // from the row before would show up in it.
    const QList<QVariantList> rows = {
        {QStringLiteral("a1"), 1, QStringLiteral("c1")},
        {QStringLiteral("a2"), 2, QStringLiteral("c2")},
        {QStringLiteral("a3")},
        {QStringLiteral("a4"), 4},
    };
    int next = 0;
    f.setRowFeed(2, [&](QVariantList *cells) {
        if (next == rows.size())
            return TemplateFiller::Feed::End;
        *cells = rows.at(next++);
        return TemplateFiller::Feed::Row;
    });
    const QString out = path("lengths-filled.xlsx");
    QVERIFY2(f.save(out, &error), qPrintable(error));

    Workbook b;
    QVERIFY2(b.load(out, &error), qPrintable(error));
    const Sheet &s = b.sheet(0);
    // "keep" stands in row 2 alone: the copies take over styles and not the texts of the template.
    // D2 is styled but blank and reads as empty.
    const QStringList expected[] = {
        {"a1", "1", "c1", "", "keep", "F2"},
        {"a2", "set", "c2", "", "", ""},
        {"a3", "", "", "", "", ""},
        {"a4", "4", "", "", "", ""},
    };
    // The first fed row is sheet row 2 and columns count from 1, hence r + 2 and c + 1.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c)
            QVERIFY2(cellText(s.cell(r + 2, c + 1)) == expected[r][c],
                     qPrintable(QStringLiteral("row %1 column %2: %3").arg(r + 2).arg(c + 1).arg(cellText(s.cell(r + 2, c + 1)))));
}

// Saves over an existing file and stops in the middle, then saves into a folder that does not
// exist. In the first case the target must keep its old bytes.
void TestExcel::failedSaveKeepsTarget()
{
    const QString target = path("kept.xlsx");
    QVERIFY(QFile::copy(path("writer.xlsx"), target));
    // Read in a lambda that is called at once, so the file is closed again before save() works on
    // the same path.
    const QByteArray before = [&] { QFile f(target); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    TemplateFiller f;
    QString error;
    QVERIFY(f.open(path("writer.xlsx"), &error));
    int n = 0;
    f.setRowFeed(2, [&](QVariantList *cells) {
        *cells = {n};
        // `n` rises before the comparison: four calls give rows, and the fifth cancels when some
        // rows have already been taken.
        return ++n < 5 ? TemplateFiller::Feed::Row : TemplateFiller::Feed::Cancel;
    });
    QVERIFY(!f.save(target, &error));
    // save() returns false both for an error and for a stop by the feed; this flag tells the two
    // apart.
    QVERIFY(f.cancelled());
    QFile after(target);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
    // The pattern includes hidden files, so a working file left by the cancelled save would be
    // found.
    QCOMPARE(QDir(dir_.path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden).size(), 0);

    // A new filler, so that the cancelled state of the first one plays no part.
    TemplateFiller g;
    QVERIFY(g.open(path("writer.xlsx"), &error));
    QVERIFY(!g.save(path("no/such/folder/x.xlsx"), &error));
    QVERIFY2(error.contains(QStringLiteral("x.xlsx")), qPrintable(error));
}

// The rows with a delta test a formula outside the repeated block, whose references must follow
// the inserted rows. The rows with a distance test a formula that is itself copied. Each row uses
// just one of the two and leaves the other at 0.
void TestExcel::formulaRefs_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("delta");  // rows 10–11 repeated: rows added below them
    QTest::addColumn<int>("dr");     // the copy's distance
    QTest::addColumn<QString>("expected");
    // Rows 10 and 11 three times: rows from 12 on move down by 4; ranges over the block grow.
    QTest::newRow("sum over the block grows") << "SUM(K10:K11)+K13" << 4 << 0 << "SUM(K10:K15)+K17";
    // The start lies inside the block and stays; the end lies below it and moves: 20 + 4 = 24.
    QTest::newRow("range from inside the block") << "SUM(K11:K20)" << 4 << 0 << "SUM(K11:K24)";
    QTest::newRow("rows above stay") << "$A$1+B2*$C9" << 4 << 0 << "$A$1+B2*$C9";
    // The dollar sign protects a reference when a formula is copied, but not when rows are
    // inserted above its target.
    QTest::newRow("absolute rows below move") << "$K$13" << 4 << 0 << "$K$17";
    // Rows are inserted in 报价 only, so a reference to another sheet keeps its row. A reference
    // without a sheet name means the formula's own sheet.
    QTest::newRow("this sheet by name") << "'其他 表'!K13+报价!K13+K13" << 4 << 0 << "'其他 表'!K13+报价!K17+K17";
    QTest::newRow("quoted own sheet") << "'报价'!A12" << 4 << 0 << "'报价'!A16";
    QTest::newRow("text is kept") << "\"K13\"&K13" << 4 << 0 << "\"K13\"&K17";
    // LOG10 and ATAN2 look like cell references, and the bracket after them shows that they are
    // functions.
    QTest::newRow("function names are kept") << "LOG10(K13)+ATAN2(A1,A2)" << 4 << 0 << "LOG10(K17)+ATAN2(A1,A2)";
    QTest::newRow("whole rows") << "SUM(12:13)" << 4 << 0 << "SUM(16:17)";
    QTest::newRow("whole columns") << "SUM(A:A)" << 4 << 0 << "SUM(A:A)";
    QTest::newRow("error literal") << "#REF!+K13" << 4 << 0 << "#REF!+K17";
    // A formula of the third copy (4 rows further): relative rows follow, absolute ones stay.
    QTest::newRow("copied formula") << "F10*G10" << 0 << 4 << "F14*G14";
    // The fixed start stays at row 10 while the relative end follows the copy: 10 + 4 = 14.
    QTest::newRow("running total") << "SUM(F$10:F10)" << 0 << 4 << "SUM(F$10:F14)";
    // 3 − 5 gives row −2, which does not exist, so the reference becomes an error and the rest of
    // the formula is kept.
    QTest::newRow("moved off the sheet") << "K3*2" << 0 << -5 << "#REF!*2";
}

void TestExcel::formulaRefs()
{
    QFETCH(QString, formula);
    QFETCH(int, delta);
    QFETCH(int, dr);
    QFETCH(QString, expected);
    // The repeated block is rows 10 to 11 for all table rows; a delta of 0 makes the shift have no
    // effect.
    const RowShift shift{.first = 10, .last = 11, .delta = delta};
    QCOMPARE(rewriteFormula(formula, QStringLiteral("报价"), &shift, dr, 0), expected);
}

// The expected merges are listed sorted, as mergesOf returns them.
void TestExcel::fillRange_data()
{
    QTest::addColumn<int>("products");
    QTest::addColumn<int>("sumRow");       // the row of the sums under the block
    QTest::addColumn<QString>("sumRange"); // the sum of column C
    QTest::addColumn<QStringList>("merges");
    QTest::addColumn<QString>("printArea");
    QTest::addColumn<QString>("details");
    // The block is rows 4–5; n products make n copies (none: the block once, empty), and
    // everything from row 6 on moves down by 2 × (n − 1).
    const QStringList once{"A4:A5", "B8:C8", "C5:D5"};
    QTest::newRow("no product") << 0 << 6 << "SUM(C4:C5)" << once << "'报价'!$A$1:$D$8" << "报价!$A$4:$D$5";
    QTest::newRow("one product") << 1 << 6 << "SUM(C4:C5)" << once << "'报价'!$A$1:$D$8" << "报价!$A$4:$D$5";
    // Three copies fill rows 4 to 9, so the sums move from row 6 to 6 + 2 × 2 = 10, the footer
    // merge from row 8 to 12, and the print area ends at row 12. The merges inside the block
    // appear once for each copy.
    QTest::newRow("three products") << 3 << 10 << "SUM(C4:C9)"
                                    << QStringList{"A4:A5", "A6:A7", "A8:A9", "B12:C12", "C5:D5", "C7:D7", "C9:D9"}
                                    << "'报价'!$A$1:$D$12" << "报价!$A$4:$D$9";
}

// Fills the template for 0, 1 and 3 products and checks the three zones of the sheet in turn: the
// header above the block, the copies, and what lies below. The table gives the row of the sums,
// and the other rows below are reckoned from it.
void TestExcel::fillRange()
{
    QFETCH(int, products);
    QFETCH(int, sumRow);
    QFETCH(QString, sumRange);
    QFETCH(QStringList, merges);
    QFETCH(QString, printArea);
    QFETCH(QString, details);
    const QString tpl = path("range.xlsx");
    QVERIFY(writeRangeTemplate(tpl, path("red.png")));

    TemplateFiller f;
    QString error;
    QVERIFY2(f.open(tpl, &error), qPrintable(error));
    f.setSheet(0);
    // Names and values are paired by position, as with the product rows.
    f.setSource(QStringLiteral("Main"), {QStringLiteral("编号"), QStringLiteral("日期"), QStringLiteral("金额")},
                {QStringLiteral("Q-001"), QDateTime(QDate(2024, 3, 5), QTime(0, 0)), 1234.5});
    int given = 0;
    // Binds the source "Product" to the rows named "Details": the feed is asked for rows, and each
    // row it gives makes one copy of the block.
    f.setRangeSource(QStringLiteral("Product"), QStringLiteral("Details"), kProductFields, productFeed(products, &given));
    f.setPictures({.logo = pictureBytes(40, 20, "png"),
                   .seal = {},
                   .product = [](const QString &code) {
                       // Just K-1 has a picture, and the comparison ignores letter case. The
                       // copies for K-2 and K-3 therefore go through the case of a code without a
                       // picture.
                       return code.compare(QStringLiteral("k-1"), Qt::CaseInsensitive) == 0 ? pictureBytes(60, 30, "png") : QByteArray();
                   },
                   .box = {230, 100}});
    const QString out = path(QStringLiteral("range%1.xlsx").arg(products));
    QVERIFY2(f.save(out, &error), qPrintable(error));

    Workbook b;
    QVERIFY2(b.load(out, &error), qPrintable(error));
    const Sheet &s = b.sheet(0);
    // Header: text around a marker, a date and a styled number typed, the logo's cell emptied.
    QCOMPARE(cellText(s.cell(1, 1)), QStringLiteral("No.: Q-001"));
    // The markers were texts in the template. The value that replaces one has to take its own
    // type, or the date and the amount would stay text.
    QCOMPARE(int(s.cell(1, 2).type), int(CellType::Date));
    QCOMPARE(cellText(s.cell(1, 2)), QStringLiteral("2024-03-05"));
    QCOMPARE(int(s.cell(1, 3).type), int(CellType::Number));
    QCOMPARE(s.cell(1, 3).number, 1234.5);
    QVERIFY(s.cell(1, 4).isEmpty());
    // The copies.
    const QString before = sheetXml(tpl), after = sheetXml(out);
    auto style = [](const QString &xml, const QString &ref) {
        const auto m = QRegularExpression(QStringLiteral("<c r=\"%1\"[^>]* s=\"(\\d+)\"").arg(ref)).match(xml);
        return m.hasMatch() ? m.captured(1) : QString();
    };
    QVERIFY(!style(before, "C1").isEmpty());
    QCOMPARE(style(after, "C1"), style(before, "C1"));
    for (int i = 1; i <= products; ++i) {
        // Each copy has two rows, so the copies begin in rows 4, 6 and 8.
        const int row = 4 + 2 * (i - 1);
        QCOMPARE(cellText(s.cell(row, 2)), QStringLiteral("K-%1").arg(i));
        QCOMPARE(s.cell(row, 3).number, 1.5 * i);
        QCOMPARE(style(after, QStringLiteral("C%1").arg(row)), style(before, "C4"));
        QCOMPARE(cellText(s.cell(row + 1, 2)), QStringLiteral("名称%1").arg(i));
        QCOMPARE(cellText(s.cell(row + 1, 3)), QStringLiteral("备注 名称%1").arg(i));
        // The marker disappears also where no picture was found, as for K-2.
        QVERIFY(s.cell(row, 1).isEmpty());
        // The formula follows its copy: C4*2 in row 4, C6*2 in row 6.
        QCOMPARE(formulaAt(after, QStringLiteral("D%1").arg(row)), QStringLiteral("C%1*2").arg(row));
        QCOMPARE(rowHeight(after, row), QStringLiteral("40"));
        QCOMPARE(rowHeight(after, row + 1), QStringLiteral("30"));
    }
    // Without a product the block stays once with its markers emptied, and the fixed text around a
    // marker remains, including the blank behind it.
    if (products == 0) {
        QVERIFY(s.cell(4, 2).isEmpty());
        QCOMPARE(cellText(s.cell(5, 3)), QStringLiteral("备注 "));
    }
    // Under the block: the sums over every copy, the rows, merges and picture moved with it.
    const int lastBlockRow = sumRow - 1;
    QCOMPARE(formulaAt(after, QStringLiteral("C%1").arg(sumRow)), sumRange);
    // For three products this is SUM(D4:D9)+C1: the range grows to the last copy, and C1 above the
    // block does not move.
    QCOMPARE(formulaAt(after, QStringLiteral("D%1").arg(sumRow)), QStringLiteral("SUM(D4:D%1)+C1").arg(lastBlockRow));
    QCOMPARE(cellText(s.cell(sumRow + 1, 2)), QStringLiteral("end"));
    QCOMPARE(cellText(s.cell(sumRow + 2, 2)), QStringLiteral("footer"));
    QCOMPARE(mergesOf(after), merges);
    QVERIFY2(s.pictureAt(sumRow + 1, 2), "the template's picture moves with its row");
    // The logo, placed at D1, where its marker stood.
    QVERIFY(s.pictureAt(1, 4));
    QCOMPARE(bool(s.pictureAt(4, 1)), products >= 1);
    // The template's own picture and the logo make two; the picture of K-1 is the third as soon as
    // there is a product.
    QCOMPARE(s.pictures.size(), products >= 1 ? 3 : 2);
    // Names and the print area follow; the workbook recalculates when opened.
    QCOMPARE(definedName(out, QStringLiteral("_xlnm.Print_Area")), printArea);
    QCOMPARE(definedName(out, QStringLiteral("Details")), details);
    QCOMPARE(definedName(out, QStringLiteral("Footer")), QStringLiteral("报价!$B$%1").arg(sumRow + 2));
    // Asks the spreadsheet program to work out the formulas again on opening, since results stored
    // in the template do not fit the new rows.
    QVERIFY(QString::fromUtf8(zipEntry(out, QStringLiteral("xl/workbook.xml"))).contains(QStringLiteral("fullCalcOnLoad=\"1\"")));
    // The second sheet is the template's.
    QCOMPARE(cellText(b.sheet(1).cell(1, 1)), QStringLiteral("untouched"));
    QCOMPARE(zipEntry(out, QStringLiteral("xl/worksheets/sheet2.xml")), zipEntry(tpl, QStringLiteral("xl/worksheets/sheet2.xml")));
}

// A marker counts only when it is the whole text of the cell. The last two rows hold a marker with
// something before or after it, and must come out unchanged.
void TestExcel::pictureMarkers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");   // the cell's text after the pass
    QTest::addColumn<QSize>("picture");   // the picture placed at the cell; invalid: none
    QTest::addColumn<QString>("asked");   // the code the look-up was asked for
    QTest::newRow("logo") << "公司标志" << "" << QSize(40, 20) << "";
    QTest::newRow("seal") << "法人签章" << "" << QSize(30, 30) << "";
    // The code is passed on in the letter case of the cell; ignoring the case is left to the
    // look-up.
    QTest::newRow("code in other letter case") << "产品图片abc-1" << "" << QSize(50, 40) << "abc-1";
    QTest::newRow("code without picture") << "产品图片ZZZ" << "" << QSize() << "ZZZ";
    // The code is handed to the look-up like any other text. It is not found there, so the marker
    // goes and no picture appears.
    QTest::newRow("code holding ../") << "产品图片../../tmp/x" << "" << QSize() << "../../tmp/x";
    QTest::newRow("merely containing the marker") << "本公司标志" << "本公司标志" << QSize() << "";
    QTest::newRow("marker with a blank after it") << "法人签章 " << "法人签章 " << QSize() << "";
}

void TestExcel::pictureMarkers()
{
    QFETCH(QString, text);
    QFETCH(QString, after);
    QFETCH(QSize, picture);
    QFETCH(QString, asked);
    const QString tpl = path("marker.xlsx");
    lxw_workbook *wb = workbook_new(tpl.toUtf8().constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "S");
    worksheet_write_string(ws, 2, 1, text.toUtf8().constData(), nullptr);
    QCOMPARE(int(workbook_close(wb)), int(LXW_NO_ERROR));

    TemplateFiller f;
    QString error;
    QVERIFY2(f.open(tpl, &error), qPrintable(error));
    // The look-up stands for the caller's bound query, which ignores letter case.
    QStringList codes;
    // Logo, seal and product pictures have three different sizes, so the size found at the cell
    // also shows which of them was placed.
    f.setPictures({.logo = pictureBytes(40, 20, "png"),
                   .seal = pictureBytes(30, 30, "jpeg"),
                   .product = [&codes](const QString &code) {
                       codes << code;
                       return code.compare(QStringLiteral("ABC-1"), Qt::CaseInsensitive) == 0 ? pictureBytes(50, 40, "jpeg")
                                                                                               : QByteArray();
                   }});
    const QString out = path("marker-out.xlsx");
    QVERIFY2(f.save(out, &error), qPrintable(error));
    // The look-up is called once for a product marker, and not at all for the logo, the seal or
    // ordinary text.
    QCOMPARE(codes, asked.isEmpty() ? QStringList() : QStringList{asked});
    Workbook b;
    QVERIFY2(b.load(out, &error), qPrintable(error));
    // Row 3, column 2 counted from 1 is the cell written above as (2, 1).
    QCOMPARE(cellText(b.sheet(0).cell(3, 2)), after);
    const QList<AnchorInfo> anchors = anchorsOf(out);
    QCOMPARE(anchors.size(), picture.isValid() ? 1 : 0);
    if (picture.isValid()) {
        // At C3's corner, 2 points (25400 EMU) right and down, at its own size (9525 EMU a pixel).
        QCOMPARE(anchors[0].row, 3);
        QCOMPARE(anchors[0].col, 2);
        QCOMPARE(anchors[0].colOff, 25400);
        QCOMPARE(anchors[0].rowOff, 25400);
        // The logo is 40 pixels wide: 40 × 9525 = 381000 EMU.
        QCOMPARE(anchors[0].cx, qint64(picture.width()) * 9525);
        QCOMPARE(anchors[0].cy, qint64(picture.height()) * 9525);
        const Picture *p = b.sheet(0).pictureAt(3, 2);
        QVERIFY(p);
        // The stored file has the same number of pixels as the picture that was given.
        QCOMPARE(QImage::fromData(p->data).size(), picture);
    }
    QCOMPARE(f.picturesPlaced(), picture.isValid() ? 1 : 0);
}

void TestExcel::fittedPictures_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("expected");
    const QSize box(230, 100);
    // Scaled by min(W/w, H/h, 1).
    QTest::newRow("wide") << QSize(600, 400) << box << QSize(150, 100);              // 100/400
    // The factor is the smaller of 230/460 and 100/300, which is a third: 460 / 3 = 153.3, so 153
    // × 100.
    QTest::newRow("wide, too tall at the box's width") << QSize(460, 300) << box << QSize(153, 100); // 100/300
    QTest::newRow("wider than the box's shape") << QSize(920, 100) << box << QSize(230, 25);  // 230/920
    QTest::newRow("tall") << QSize(100, 400) << box << QSize(25, 100);
    QTest::newRow("square larger than the box") << QSize(300, 300) << box << QSize(100, 100);
    // The factor is limited to 1, so a small picture is not enlarged.
    QTest::newRow("square smaller than the box") << QSize(50, 50) << box << QSize(50, 50);
    // 80 × 50 / 60 = 66.7 is rounded up to 67 and not cut off to 66.
    QTest::newRow("bitmap taller than the box") << QSize(80, 60) << QSize(80, 50) << QSize(67, 50); // 50/60
}

void TestExcel::fittedPictures()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, box);
    QFETCH(QSize, expected);
    const QString tpl = path("fit.xlsx");
    lxw_workbook *wb = workbook_new(tpl.toUtf8().constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "S");
    worksheet_write_string(ws, 0, 0, "产品图片P-1", nullptr);
    QCOMPARE(int(workbook_close(wb)), int(LXW_NO_ERROR));
    TemplateFiller f;
    QString error;
    QVERIFY2(f.open(tpl, &error), qPrintable(error));
    // The format depends on the name of the table row. Renaming that row would turn the bitmap
    // case into another JPEG without any failure.
    const QByteArray data = pictureBytes(picture.width(), picture.height(), qstrcmp(QTest::currentDataTag(), "bitmap taller than the box") == 0 ? "bmp" : "jpeg");
    f.setPictures({.product = [&](const QString &) { return data; }, .box = box});
    const QString out = path("fit-out.xlsx");
    QVERIFY2(f.save(out, &error), qPrintable(error));
    const QList<AnchorInfo> anchors = anchorsOf(out);
    QCOMPARE(anchors.size(), 1);
    // Back from EMU to whole pixels, to compare with the expected size.
    QCOMPARE(QSize(int(anchors[0].cx / 9525), int(anchors[0].cy / 9525)), expected);
    Workbook b;
    QVERIFY2(b.load(out, &error), qPrintable(error));
    const Picture *p = b.sheet(0).pictureAt(1, 1);
    QVERIFY(p);
    // The picture itself is scaled down, not just its frame in the sheet, so the file does not
    // carry pixels that are never shown.
    QCOMPARE(QImage::fromData(p->data).size(), expected);
    // The bitmap row must come out as one of these two formats; the BMP given is not stored as it
    // is.
    QVERIFY(p->extension() == QLatin1String("jpeg") || p->extension() == QLatin1String("png"));
}

// The expected faults include the beginning of the message. A file that is no workbook is reported
// as a reading error, and a readable workbook with a fault inside as an error of the template.
void TestExcel::brokenTemplates_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("fault");
    QVERIFY(dir_.isValid());
    {
        QFile f(path("words.xlsx"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("这不是工作簿");
    }
    lxw_workbook *wb = workbook_new(path("nodetails.xlsx").toUtf8().constData());
    // Has a product marker, but no name "Details" that would say which rows to repeat.
    worksheet_write_string(workbook_add_worksheet(wb, "S"), 3, 0, "{Product.公司货号}", nullptr);
    QCOMPARE(int(workbook_close(wb)), int(LXW_NO_ERROR));
    QVERIFY(writeZip(path("badsheet.xlsx"), handParts(false, "<worksheet><sheetData><row r=\"1\"><c></row></sheetData>")));
    QTest::newRow("not a zip") << "words.xlsx" << "读取Excel文件“words.xlsx”出错：文件不是有效的xlsx工作簿";
    QTest::newRow("no Details") << "nodetails.xlsx" << "Excel模板“nodetails.xlsx”有错：模板中没有名称“Details”";
    QTest::newRow("bad XML") << "badsheet.xlsx" << "Excel模板“badsheet.xlsx”有错：部件 xl/worksheets/sheet1.xml 的XML有错";
}

// Some faults show when the template is opened and others not until it is saved. Both count here,
// as long as the message is right and no file appears.
void TestExcel::brokenTemplates()
{
    QFETCH(QString, file);
    QFETCH(QString, fault);
    const QString target = path("never.xlsx");
    // All rows use the same target, so one left by an earlier row must not be taken for a result
    // of this one.
    QFile::remove(target);
    TemplateFiller f;
    QString error;
    bool ok = f.open(path(file), &error);
    if (ok) {
        int given = 0;
        f.setRangeSource(QStringLiteral("Product"), QStringLiteral("Details"), kProductFields, productFeed(2, &given));
        ok = f.save(target, &error);
    }
    QVERIFY(!ok);
    QVERIFY2(error.startsWith(fault), qPrintable(error));
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(QDir(dir_.path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden).size(), 0);
}

// Hostile and oversized workbooks, each made here in small form: the read is refused with a
// message naming the file and the limit, in bounded time, and nothing is kept. Limits that
// only a large file reaches are lowered for the small form.
void TestExcel::hostileFiles_data()
{
    // Each row names a file, the limit to lower, its value and a part of the message. Where the
    // limit name is empty the value is not used.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("limit"); // the ReadLimits field lowered ("": the defaults)
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("fault");

    // Entities: a DTD in the shared strings that doubles an entity ten times (1 KB → 1 GB),
    // and one in the workbook part.
    QByteArray dtd = R"(<?xml version="1.0"?><!DOCTYPE sst [<!ENTITY a0 "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">)";
    // Each entity holds the one before it twice, so the last stands for 2^20 = 1,048,576 copies of
    // the first. The file itself stays small.
    for (int i = 1; i <= 20; ++i)
        dtd += QStringLiteral("<!ENTITY a%1 \"&a%2;&a%2;\">").arg(i).arg(i - 1).toUtf8();
    dtd += R"(]><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>&a20;</t></si></sst>)";
    QList<QPair<QString, QByteArray>> parts = handParts(false);
    parts[5].second = dtd;
    QVERIFY(writeZip(path("entities.xlsx"), parts));
    parts = handParts(false);
    // mid(38) takes away the XML declaration of book(), because this text brings its own, and a
    // second one in the middle would be an XML error instead of the fault meant here.
    parts[2].second = QByteArray(R"(<?xml version="1.0"?><!DOCTYPE workbook [<!ENTITY x "x">]>)") + book(false).mid(38);
    QVERIFY(writeZip(path("bookdtd.xlsx"), parts));
    // The same behind 10 KB of comment: the prolog is read in pieces, the DTD is in a later one.
    parts = handParts(false);
    parts[2].second = QByteArray(R"(<?xml version="1.0"?><!--)") + QByteArray(10 * 1024, 'c')
        + R"(--><!DOCTYPE workbook [<!ENTITY x "x">]>)" + book(false).mid(38);
    QVERIFY(writeZip(path("latedtd.xlsx"), parts));
    // Sizes and counts, each one past its lowered limit.
    parts = handParts(false);
    // 1001 entries against a limit of 1000, one more than allowed.
    parts[5].second = sharedStrings(1001);
    QVERIFY(writeZip(path("strings.xlsx"), parts));
    // 101 rows with one cell each, against a limit of 100 cells.
    QVERIFY(writeZip(path("cells.xlsx"), handParts(false, sheetOfRows(101, QStringLiteral("B")))));
    parts = handParts(false);
    // 3 × 400 = 1200 characters against a limit of 1000. The number of entries is far too small to
    // be the reason.
    parts[5].second = sharedStrings(3, QByteArray(400, 'x'));
    QVERIFY(writeZip(path("text.xlsx"), parts));
    const QByteArray png = QByteArray("\\x89PNG\\r\\n\\x1a\\n", 8) + QByteArray(2000, 'p');
    // 11 anchors against a limit of 10, though they share one picture: anchors are counted, not
    // media parts.
    QVERIFY(writeZip(path("anchors.xlsx"), picturedParts(11, png)));
    // One picture of 2008 bytes against a limit of 1024.
    QVERIFY(writeZip(path("picturebytes.xlsx"), picturedParts(1, png)));
    QVERIFY(writeZip(path("parts.xlsx"), handParts(false)));
    // 2000 rows make more than 90 KB of XML, against a limit of 64 KB for the whole package.
    QVERIFY(writeZip(path("inflated.xlsx"), handParts(false, sheetOfRows(2000, QStringLiteral("C")))));
    // 11 cell formats, 11 relationships of the workbook, 101 texts of 100 characters.
    parts = handParts(false);
    parts[4].second = R"(<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><cellXfs>)"
        + QByteArray("<xf numFmtId=\"0\"/>").repeated(11) + "</cellXfs></styleSheet>";
    QVERIFY(writeZip(path("styles.xlsx"), parts));
    parts = handParts(false);
    // The workbook has 3 relationships of its own, and 8 more make 11, against a limit of 10.
    parts[3].second.replace("</Relationships>", QByteArray(R"(<Relationship Id="rX" Type="x" Target="x.xml"/>)").repeated(8) + "</Relationships>");
    QVERIFY(writeZip(path("rels.xlsx"), parts));
    parts = handParts(false);
    // 101 × 232 bytes are 23,432, which is past the limit of 20,000 even without the list slots.
    parts[5].second = sharedStrings(101, QByteArray(100, 'y'));
    QVERIFY(writeZip(path("stringbytes.xlsx"), parts));
    // Not a file at all: a pipe that nobody writes would block a plain read for ever.
    QVERIFY(::mkfifo(QFile::encodeName(path("pipe.xlsx")).constData(), 0600) == 0);

    QTest::newRow("entity expansion") << "entities.xlsx" << "" << qint64(0) << "部件 xl/sharedStrings.xml 文件含有文档类型定义（DTD）";
    QTest::newRow("entity in the workbook part") << "bookdtd.xlsx" << "" << qint64(0) << "部件 xl/workbook.xml 文件含有文档类型定义";
    QTest::newRow("entity after a long comment") << "latedtd.xlsx" << "" << qint64(0) << "部件 xl/workbook.xml 文件含有文档类型定义";
    QTest::newRow("shared strings") << "strings.xlsx" << "sharedStrings" << qint64(1000) << "共享字符串表超过 1000 项的上限";
    QTest::newRow("cell formats") << "styles.xlsx" << "styles" << qint64(10) << "部件 xl/styles.xml 的格式超过 10 个的上限";
    QTest::newRow("relationships") << "rels.xlsx" << "relationships" << qint64(10) << "关系超过 10 个的上限";
    // 101 entries of 100 characters count 101 × (list slot + 32 + 200 bytes) > 20,000 bytes.
    QTest::newRow("shared-string bytes") << "stringbytes.xlsx" << "sharedStringBytes" << qint64(20000) << "共享字符串表超过 20000 字节 的上限";
    QTest::newRow("cells present") << "cells.xlsx" << "cells" << qint64(100) << "单元格超过 100 个的上限";
    QTest::newRow("text") << "text.xlsx" << "textChars" << qint64(1000) << "文字超过 1000 个字符的上限";
    QTest::newRow("picture anchors") << "anchors.xlsx" << "picturesPerSheet" << qint64(10) << "工作表“商品”的图片超过 10 张的上限";
    QTest::newRow("picture bytes") << "picturebytes.xlsx" << "pictureBytes" << qint64(1024) << "图片超过 1 KB 的上限";
    QTest::newRow("package entries") << "parts.xlsx" << "zipEntries" << qint64(5) << "部件超过 5 个的上限";
    QTest::newRow("inflated in all") << "inflated.xlsx" << "totalBytes" << qint64(64 * 1024) << "解压后的内容超过 64 KB 的上限";
    QTest::newRow("file size") << "hand.xlsx" << "fileBytes" << qint64(1024) << "超过 1 KB 的上限";
    QTest::newRow("a pipe") << "pipe.xlsx" << "" << qint64(0) << "不是普通文件";
    // An absolute path, which hostileFiles passes on as it is. Reading a device without an end
    // would never finish, so the kind of file has to be settled first.
    QTest::newRow("a device") << "/dev/zero" << "" << qint64(0) << "不是普通文件";
}

void TestExcel::hostileFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, limit);
    QFETCH(qint64, value);
    QFETCH(QString, fault);
    ReadOptions o;
    // An empty name leaves the defaults in place.
    setLimit(o.limits, limit, value);
    Workbook b;
    const Measured m = loadMeasured(file.startsWith(u'/') ? file : path(file), &b, o);
    const QString &error = m.error;
    QVERIFY(!m.loaded);
    QVERIFY2(m.cpuMs < 2000, qPrintable(QString::number(m.cpuMs)));
    // The message gives the bare file name, so for /dev/zero it is "zero".
    QVERIFY2(error.startsWith(QStringLiteral("读取Excel文件“%1”出错：").arg(QFileInfo(file).fileName())), qPrintable(error));
    QVERIFY2(error.contains(fault), qPrintable(error));
    QCOMPARE(b.sheetCount(), 0);
    // A refusal must not look like a stop by the user.
    QVERIFY(!b.cancelled());
}

// Five million shared strings (a package of a few hundred KB) are refused within the reader's
// own bounds: what it held, as it counts while reading, stays under 200 MB whatever the
// entry limit, because the table's memory is counted entry by entry.
void TestExcel::fiveMillionSharedStrings()
{
    QByteArray strings = R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    // 17 bytes for each entry, 85 MB of XML in all, which compress to less than the 1 MB checked
    // below.
    strings += QByteArray("<si><t>a</t></si>").repeated(5'000'000) + "</sst>";
    QList<QPair<QString, QByteArray>> parts = handParts(false);
    parts[5].second = strings;
    // `parts` shares these bytes, so the memory is freed only when that list is cleared as well,
    // before the load.
    strings.clear();
    QVERIFY(writeZip(path("fivemillion.xlsx"), parts));
    parts.clear();
    QVERIFY(QFileInfo(path("fivemillion.xlsx")).size() < 1024 * 1024);
    Workbook b;
    QString error;
    QVERIFY(!b.load(path("fivemillion.xlsx"), &error));
    // No limit is lowered here: the 96 MB are the default bound for the table of shared strings.
    QVERIFY2(error.contains("共享字符串表超过 96 MB 的上限"), qPrintable(error));
    // The workbook's own count, which can still be asked for after the failed load.
    QVERIFY2(b.accountedBytes() < 200ll * 1024 * 1024, qPrintable(QString::number(b.accountedBytes())));
    QCOMPARE(b.sheetCount(), 0);
}

// A cell in the last column (XFD) of 3,000 rows costs 3,000 cells, not 3,000 rows at full
// width (49 million cells).
void TestExcel::cellsPresentOnly()
{
    QVERIFY(writeZip(path("lastcolumn.xlsx"), handParts(false, sheetOfRows(3000, QStringLiteral("XFD")))));
    Workbook b;
    const Measured m = loadMeasured(path("lastcolumn.xlsx"), &b);
    QVERIFY2(m.loaded, qPrintable(m.error));
    QVERIFY2(m.cpuMs < 2000, qPrintable(QString::number(m.cpuMs)));
    // Storage at full row width would need 3000 × 16384 cells, about 49 million, and could not
    // stay under 50 MB.
    QVERIFY2(m.grownBytes < 50ll * 1024 * 1024, qPrintable(QString::number(m.grownBytes)));
    const Sheet &s = b.sheet(0);
    QCOMPARE(s.cellCount(), qint64(3000));
    QCOMPARE(s.rowCount(), 3000);
    // The number of the last used column and not a count of cells, of which each row has one.
    QCOMPARE(s.columnCount(), 16384);
    QCOMPARE(s.cell(2999, 16384).number, 2999.0);
    QVERIFY(s.cell(2999, 16383).isEmpty());
    // One row past the end, and above it one column before the value: both read as empty.
    QVERIFY(s.cell(3001, 16384).isEmpty());
}

// 2,000 anchors that show one 4 MB picture read it once and share that one copy.
void TestExcel::onePictureReadOnce()
{
    // Random bytes hardly compress, so the part in the package is really about 4 MB. They are not
    // an image either, so the load has to carry them without decoding.
    QByteArray picture(4 << 20, Qt::Uninitialized);
    for (char &c : picture)
        c = char(QRandomGenerator::global()->generate());
    QVERIFY(writeZip(path("oneimage.xlsx"), picturedParts(2000, picture)));
    Workbook b;
    const Measured m = loadMeasured(path("oneimage.xlsx"), &b);
    QVERIFY2(m.loaded, qPrintable(m.error));
    QVERIFY2(m.cpuMs < 2000, qPrintable(QString::number(m.cpuMs)));
    // A copy for each anchor would take 2000 × 4 MB, about 8 GB.
    QVERIFY2(m.grownBytes < 60ll * 1024 * 1024, qPrintable(QString::number(m.grownBytes)));
    const Sheet &s = b.sheet(0);
    QCOMPARE(s.pictures.size(), 2000);
    QCOMPARE(s.pictures.first().data, picture);
    // Compares addresses and not contents: all pictures must share the same buffer.
    for (const Picture &p : s.pictures)
        QCOMPARE(p.data.constData(), s.pictures.first().data.constData());
    QCOMPARE(s.pictureAt(67, 20)->data.size(), picture.size()); // the last anchor (1,999): row 66, column 19 from 0
}

// The progress of a read can stop it: nothing is kept and the workbook says it was cancelled.
void TestExcel::cancelledRead()
{
    // 20,000 rows are enough work for the progress to be reported more than once.
    QVERIFY(writeZip(path("long.xlsx"), handParts(false, sheetOfRows(20000, QStringLiteral("A")))));
    ReadOptions o;
    int calls = 0;
    qint64 lastDone = 0, lastTotal = 0;
    o.progress = [&](qint64 done, qint64 total) {
        lastDone = done;
        lastTotal = total;
        // Goes on after the first report and stops at the second.
        return ++calls < 2;
    };
    Workbook b;
    QString error;
    QVERIFY(!b.load(path("long.xlsx"), &error, o));
    QVERIFY(b.cancelled());
    QVERIFY2(error.contains(cancelledText()), qPrintable(error));
    QCOMPARE(b.sheetCount(), 0);
    // After the answer to stop, the progress must not be called again.
    QCOMPARE(calls, 2);
    // The read ended in the middle: something was done, but not the whole.
    QVERIFY(lastDone > 0 && lastDone < lastTotal);
}

// The .xls reader in its own process gives what the reader gives in this process.
void TestExcel::isolatedReaderReadsAsInProcess()
{
    for (const char *file : {"cells.xls", "cells1904.xls"}) {
        Workbook apart, here;
        QString error;
        QVERIFY2(apart.load(path(file), &error), qPrintable(error));
        ReadOptions o;
        // Reads within this process; `apart` above uses the defaults.
        o.isolateXls = false;
        QVERIFY2(here.load(path(file), &error, o), qPrintable(error));
        QCOMPARE(apart.sheetCount(), here.sheetCount());
        QCOMPARE(apart.date1904(), here.date1904());
        for (int i = 0; i < here.sheetCount(); ++i) {
            QCOMPARE(apart.sheet(i).name, here.sheet(i).name);
            // With equal counts, finding each cell of one sheet in the other is enough to show
            // that both hold the same cells.
            QCOMPARE(apart.sheet(i).cellCount(), here.sheet(i).cellCount());
            // A failed comparison in this lambda leaves the lambda only, and the loop goes on; the
            // test is marked as failed all the same.
            here.sheet(i).forEachCell([&](int row, int col, const Cell &c) {
                const Cell &other = apart.sheet(i).cell(row, col);
                QCOMPARE(int(other.type), int(c.type));
                QCOMPARE(other.text, c.text);
                QCOMPARE(other.number, c.number);
                QCOMPARE(other.date, c.date);
            });
        }
    }
}

// Stand-ins for a reader that crashes, hangs, over-allocates or answers nonsense: each ends
// in a message naming the file, within its limit, and this program goes on (and reads the
// next file with the real reader).
void TestExcel::readerStandIns_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("seconds"); // the read ends within
    // $$ is the number of the shell itself, so the started process dies by the signal.
    QTest::newRow("crashes") << "kill -SEGV $$" << "" << qint64(0) << "读取程序异常终止" << 5;
    // An exit code other than 0 is reported with the same message as a crash.
    QTest::newRow("fails") << "exit 3" << "" << qint64(0) << "读取程序异常终止" << 5;
    // exec replaces the shell by sleep, so ending the started process ends the sleep itself and
    // leaves nothing running behind.
    QTest::newRow("hangs") << "exec sleep 60" << "readerSeconds" << qint64(1) << "读取超过 1 秒的时间上限" << 5;
    // tail looks for line ends, and /dev/zero has none, so it keeps more and more in memory until
    // the limit stops it.
    QTest::newRow("over-allocates") << "exec tail /dev/zero" << "readerMemoryBytes" << qint64(64 << 20)
                                    << "读取所需内存超过 64 MB 的上限" << 10;
    QTest::newRow("answers nonsense") << "echo nonsense" << "" << qint64(0) << "读取程序的结果不完整或已损坏" << 5;
    // The real reader's answer cut short, and with bytes after its end: every length is checked.
    const QString reader = QStringLiteral("'%1' --kv-xls-reader \"$0\" \"$1\" \"$2\"").arg(QCoreApplication::applicationFilePath());
    // Drops the last 5 bytes of a correct answer, so the damage sits at its very end.
    QTest::newRow("answer cut short") << reader + QStringLiteral(" | head -c -5") << "" << qint64(0)
                                      << "读取程序的结果不完整或已损坏" << 5;
    // One byte too many after a correct answer: the reader of the answer must also notice that it
    // does not end where it should.
    QTest::newRow("answer with more after it") << reader + QStringLiteral("; printf x") << "" << qint64(0)
                                               << "读取程序的结果不完整或已损坏" << 5;
    // cat itself needs little memory, so here the limit on the size of the answer is reached and
    // not the one on memory.
    QTest::newRow("answers without end") << "exec cat /dev/zero" << "readerOutputBytes" << qint64(1 << 20)
                                         << "读取结果超过 1 MB 的上限" << 5;
}

void TestExcel::readerStandIns()
{
    QFETCH(QString, script);
    QFETCH(QString, limit);
    QFETCH(qint64, value);
    QFETCH(QString, fault);
    QFETCH(int, seconds);
    // The command holds for the whole program, not for one workbook, so it must be set back after
    // use.
    setXlsReaderCommand(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    ReadOptions o;
    setLimit(o.limits, limit, value);
    Workbook b;
    const Measured m = loadMeasured(path("cells.xls"), &b, o);
    setXlsReaderCommand({});
    QString error = m.error;
    QVERIFY(!m.loaded);
    // The time passed counts here, since this process mostly waits for the other one.
    QVERIFY2(m.ms < seconds * 1000, qPrintable(QString::number(m.ms)));
    QVERIFY2(error.startsWith(QStringLiteral("读取Excel文件“cells.xls”出错：")), qPrintable(error));
    QVERIFY2(error.contains(fault), qPrintable(error));
    QCOMPARE(b.sheetCount(), 0);
    // The program goes on, and the real reader reads the file.
    QVERIFY2(b.load(path("cells.xls"), &error), qPrintable(error));
    QCOMPARE(cellText(b.sheet(0).cell(1, 1)), QStringLiteral("公司货号"));
    // A reader that hangs can be cancelled.
    if (script.startsWith(QLatin1String("exec sleep"))) {
        setXlsReaderCommand(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
        QElapsedTimer t;
        t.start();
        ReadOptions c;
        // Asks to stop after 200 ms, far sooner than the 60 seconds of the sleep.
        c.progress = [&t](qint64, qint64) { return t.elapsed() < 200; };
        QVERIFY(!b.load(path("cells.xls"), &error, c));
        setXlsReaderCommand({});
        QVERIFY(b.cancelled());
        // The process is ended at once and not waited for; the bound leaves room for a slow start.
        QVERIFY(t.elapsed() < 2000);
    }
}

QTEST_MAIN(TestExcel)
#include "test_excel.moc"
