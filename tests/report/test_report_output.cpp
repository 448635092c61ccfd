// Everything around the layout: expressions and formats, barcodes, template errors,
// prepared-report files, PDF text and the exports.
#include "reporttestdata.h"

#include "platform/report/reportbarcode.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportexport.h"
#include "platform/report/reportrender.h"
#include "support/measure.h"
#include "support/pdfimages.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>
#include <QImage>
#include <QSet>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace kv::report;
using namespace kv::report::testdata;

namespace {

class MapContext : public EvalContext {
public:
    QVariantMap vars;
    QVariant name(const QString &n) const override { return vars.value(n, QString()); }
    QVariant field(const QString &link, const QString &f) const override { return vars.value(link + '.' + f); }
    QVariant aggregate(const ExprNode &) const override { return 0; }
};

PreparedReport invoice(int lines)
{
    ReportEngine e;
    QString err;
    if (!e.loadTemplate(templatePath("sample_invoice.xml"), &err))
        qWarning() << err;
    bindQuotation(e, lines, true);
    PreparedReport r;
    if (!e.prepare(&r, &err))
        qWarning() << err;
    return r;
}

// Pictures kept by a reader in memory under their row's key, read as a database would: it
// counts its reads and the pictures each read asks for.
class MemoryPictures : public PictureReader {
public:
    QHash<QString, QByteArray> rows; // key → picture
    QList<int> reads;                // pictures asked for, per read
    QStringList asked;
    std::vector<Result> read(const std::vector<const PictureRef *> &refs) override
    {
        reads << int(refs.size());
        std::vector<Result> out;
        for (const PictureRef *r : refs) {
            asked << r->key.value(0).toString();
            const QByteArray bytes = rows.value(r->key.value(0).toString());
            out.push_back({bytes, bytes.isEmpty() ? QStringLiteral("记录已不存在") : QString()});
        }
        return out;
    }
};

// A data source that counts the rows a layout moves to (one move per row and pass).
class CountingSource : public DataSource {
public:
    explicit CountingSource(DataSource *rows) : rows_(rows) {}
    int rowCount() const override { return rows_->rowCount(); }
    int fieldIndex(const QString &name) const override { return rows_->fieldIndex(name); }
    QVariant value(int row, int field) const override { return rows_->value(row, field); }
    QStringList fieldNames() const override { return rows_->fieldNames(); }
    void setCurrentRow(int row) override { ++moves; rows_->setCurrentRow(row); }
    int moves = 0;

private:
    DataSource *rows_;
};

// The sample quotation with the page count where `where` says: "every page" (its page
// header, as the file has it), "last page" (the summary only) or "nowhere".
QString invoiceTemplate(const QString &where)
{
    QFile f(templatePath("sample_invoice.xml"));
    f.open(QIODevice::ReadOnly);
    QString xml = QString::fromUtf8(f.readAll());
    if (where != "every page")
        xml.replace("第 [PAGE] 页 / 共 [PAGES] 页", "第 [PAGE] 页");
    if (where == "last page")
        xml.replace("共 [COUNT(frDBPricelst)] 项 / ", "共 [PAGES] 页 / 共 [COUNT(frDBPricelst)] 项 / ");
    return xml;
}

} // namespace

class TestReportOutput : public QObject {
    Q_OBJECT
private slots:
    void formats_data();
    void formats();
    void expressions_data();
    void expressions();
    void expressionErrors_data();
    void expressionErrors();
    void ean13();
    void code128();
    void templateErrors_data();
    void templateErrors();
    void deepExpressions_data();
    void deepExpressions();
    void failedLoadNeverKeepsThePreviousTemplate();
    void preparedReportRoundTrip();
    void damagedPreparedReport();
    void filesThatAreNoReports_data();
    void filesThatAreNoReports();
    void pdfHoldsChineseAndEnglishText();
    void exportsWriteEveryPage();
    void pagesHandedOverWhileLaidOut_data();
    void pagesHandedOverWhileLaidOut();
    void pdfWrittenWhileLaidOut();
    void pdfPicturesEmbeddedOnceAndDrawnInPlace();
    void picturesByReference();
    void printSequence_data();
    void printSequence();
};

void TestReportOutput::formats_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("grouped 2 dec") << QVariant(1234.5) << "#,0.00" << "1,234.50";
    QTest::newRow("millions") << QVariant(-1234567.891) << "#,0.00" << "-1,234,567.89";
    QTest::newRow("3 dec") << QVariant(0.1256) << "0.000" << "0.126";
    QTest::newRow("optional dec") << QVariant(2.5) << "0.##" << "2.5";
    QTest::newRow("integer grouped") << QVariant(1200) << "#,0" << "1,200";
    QTest::newRow("prefix") << QVariant(9.9) << "USD #,0.00" << "USD 9.90";
    QTest::newRow("percent") << QVariant(0.175) << "0.0%" << "17.5%";
    QTest::newRow("hash zero blank") << QVariant(0) << "#" << "";
    QTest::newRow("negative rounds to zero") << QVariant(-0.001) << "0.00" << "0.00";
    QTest::newRow("date") << QVariant(QDate(2024, 3, 8)) << "yyyy年M月d日" << "2024年3月8日";
    QTest::newRow("date default") << QVariant(QDate(2024, 3, 8)) << "" << "2024-03-08";
    QTest::newRow("whole double") << QVariant(12.0) << "" << "12";
    QTest::newRow("numeric text") << QVariant("3.456") << "0.00" << "3.46";
    QTest::newRow("plain text") << QVariant("ABC") << "0.00" << "ABC";
    QTest::newRow("null") << QVariant() << "0.00" << "";
}

void TestReportOutput::formats()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(formatValue(value, format), expected);
}

void TestReportOutput::expressions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("variable equals") << "[IIF(aPrice = 1, 'yes', 'no')]" << "yes";
    QTest::newRow("unset variable is empty") << "[IIF(s1 = '', 'empty', 'set')]" << "empty";
    QTest::newRow("arithmetic") << "[t.qty * t.price|#,0.00]" << "37.50";
    QTest::newRow("precedence") << "[1 + 2 * 3 - 4 / 2]" << "5";
    QTest::newRow("text join") << "[t.name + ' / ' + t.qty]" << "Mug / 25";
    QTest::newRow("and or not") << "[IIF(not (cg = '1') or (xs = '1' and aPrice <> 0), 1, 0)]" << "1";
    QTest::newRow("round half even") << "[ROUND(0.125, 2)] [ROUND(2.5, 0)] [ROUND(3.5, 0)]" << "0.12 2 4";
    QTest::newRow("literal bracket") << "[[ok]" << "[ok]";
    QTest::newRow("quoted bracket") << "[IIF(1 = 1, ']', '')]" << "]";
    QTest::newRow("division by zero") << "[t.qty / 0]" << "0";
    QTest::newRow("format fn") << "[FORMAT(t.price, '0.0')] [UPPER(t.name)]" << "1.5 MUG";
}

void TestReportOutput::expressions()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    MapContext ctx;
    ctx.vars = {{"aPrice", "1"}, {"cg", "0"}, {"xs", "1"}, {"t.qty", 25}, {"t.price", 1.5}, {"t.name", "Mug"}};
    TextExpr t;
    QString err;
    QVERIFY2(parseTextExpr(text, &t, &err), qPrintable(err));
    QCOMPARE(evaluateText(t, ctx, {}), expected);
}

void TestReportOutput::expressionErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("unclosed bracket") << "Total [SUM(a.b)";
    QTest::newRow("unknown function") << "[FOO(1)]";
    QTest::newRow("missing operand") << "[1 +]";
    QTest::newRow("unclosed quote") << "['abc]";
    QTest::newRow("iif arity") << "[IIF(1, 2)]";
}

void TestReportOutput::expressionErrors()
{
    QFETCH(QString, text);
    TextExpr t;
    QString err;
    QVERIFY(!parseTextExpr(text, &t, &err));
    QVERIFY(!err.isEmpty());
}

void TestReportOutput::ean13()
{
    QString text, err;
    QCOMPARE(ean13CheckDigit("400638133393"), 1);
    const QByteArray bars = encodeEan13("400638133393", &text, &err);
    QCOMPARE(text, QString("4006381333931"));
    QCOMPARE(bars.size(), 95);
    QVERIFY(bars.startsWith("101") && bars.endsWith("101") && bars.mid(45, 5) == "01010");
    QCOMPARE(encodeEan13("4006381333931", &text, &err), bars);      // with its right check digit
    QVERIFY(encodeEan13("4006381333932", &text, &err).isEmpty());   // wrong check digit
    QVERIFY(err.contains("校验位"));
    QVERIFY(encodeEan13("40063813339A", &text, &err).isEmpty());
}

void TestReportOutput::code128()
{
    QString err;
    // Code set B: start B (104) + P J J 1 2 3 C + check 55 + stop.
    QCOMPARE(code128Symbols("PJJ123C", &err), (QList<int>{104, 48, 42, 42, 17, 18, 19, 35, 55, 106}));
    QCOMPARE(encodeCode128("PJJ123C", &err).size(), 9 * 11 + 13);
    // An even run of digits uses code set C, two digits a symbol.
    QCOMPARE(code128Symbols("123456", &err), (QList<int>{105, 12, 34, 56, (105 + 12 + 68 + 168) % 103, 106}));
    // Every symbol is 11 modules wide and starts with a bar, whatever the data.
    const QByteArray all = encodeCode128(QStringLiteral(" !~AZaz09{|}"), &err);
    QCOMPARE(all.size(), 14 * 11 + 13); // start, 12 characters, check
    for (int i = 0; i + 13 < all.size(); i += 11)
        QCOMPARE(all[i], '1');
    QVERIFY(encodeCode128(QStringLiteral("中文"), &err).isEmpty());
    QVERIFY(!err.isEmpty());
}

void TestReportOutput::templateErrors_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("not xml") << "<report><masterData" << "第 1 行";
    QTest::newRow("wrong root") << "<form/>" << "<report>";
    QTest::newRow("unknown band") << "<report>\n<footer height='5'/></report>" << "第 2 行";
    QTest::newRow("bad number") << "<report><reportTitle height='abc'/></report>" << "abc";
    QTest::newRow("bad expression") << "<report><reportTitle height='5'><text>[a +]</text></reportTitle></report>" << "a +";
    QTest::newRow("bad barcode") << "<report><summary height='5'><barcode type='QR'/></summary></report>" << "QR";
    QTest::newRow("detail without link") << "<report><masterData link='a'><detailData/></masterData></report>" << "link";
    QTest::newRow("key count") << "<report><masterData link='a'><detailData link='b' masterFields='x,y' detailFields='x'/></masterData></report>" << "masterFields";
    // Hostile templates: refused in a moment with the limit named, never a stack overflow or
    // a read without end.
    QString deep = QStringLiteral("<report><masterData link='a'>");
    for (int i = 0; i < 5000; ++i)
        deep += QStringLiteral("<detailData link='a'>");
    QTest::newRow("nested 5,000 deep") << deep << "嵌套超过 16 层的上限";
    QString details = QStringLiteral("<report><masterData link='a'>");
    for (int i = 0; i < 50000; ++i)
        details += QStringLiteral("<detailData link='a' height='1'><text x='0' y='0' width='1' height='1'>x</text>");
    QTest::newRow("50,000 nested details") << details << "嵌套超过 16 层的上限";
    QString many = QStringLiteral("<report>");
    for (int i = 0; i < 2001; ++i)
        many += QStringLiteral("<masterData link='a' height='1'/>");
    QTest::newRow("bands in all") << many + QStringLiteral("</report>") << "区域超过 2000 个的上限";
    QTest::newRow("document type") << R"(<?xml version="1.0"?><!DOCTYPE report [<!ENTITY a "aaaa"><!ENTITY b "&a;&a;&a;&a;">]><report name="&b;"/>)"
                                   << "DTD";
    QTest::newRow("picture from a device") << "<report><summary height='5'><picture x='0' y='0' width='5' height='5' file='/dev/zero'/></summary></report>"
                                           << "不是普通文件";
}

void TestReportOutput::templateErrors()
{
    QFETCH(QString, xml);
    QFETCH(QString, mentions);
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.xml");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(xml.toUtf8());
    f.close();
    QString err;
    const kvtest::CpuTimer t;
    QVERIFY(!loadTemplateFile(path, &err));
    QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
    QVERIFY2(err.contains("broken.xml") && err.contains(mentions), qPrintable(err));
}

// Expressions nested in brackets, signs, "not", calls or chained operators: accepted up to the
// limit (and evaluated to the value worked out by hand), refused past it with the template's
// line and the limit named, and 300,000 levels refused at once instead of overflowing the stack.
void TestReportOutput::deepExpressions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("value");
    // (((1))) is 1; -(-(1)) is 1 for an even count of signs, -1 for an odd one; not not 1 is
    // true for an even count; 1+1+...+1 with n operators is n + 1; UPPER(UPPER('a')) is "A".
    const auto nest = [](const QString &open, int n, const QString &core, const QString &close) {
        return open.repeated(n) + core + close.repeated(n);
    };
    for (int n : {100, kMaxExprDepth, kMaxExprDepth + 1, 300000}) {
        const bool ok = n <= kMaxExprDepth;
        const QByteArray at = QByteArray::number(n);
        QTest::newRow("brackets " + at) << nest("(", n, "1", ")") << ok << "1";
        QTest::newRow("minus signs " + at) << nest("-", n, "1", "") << ok << (n % 2 ? "-1" : "1");
        QTest::newRow("not " + at) << nest("not ", n, "1", "") << ok << (n % 2 ? "0" : "1");
        QTest::newRow("calls " + at) << nest("UPPER(", n, "'a'", ")") << ok << "A";
        QTest::newRow("chain " + at) << "1" + QString("+1").repeated(n) << ok << QString::number(n + 1);
    }
}

void TestReportOutput::deepExpressions()
{
    QFETCH(QString, expression);
    QFETCH(bool, accepted);
    QFETCH(QString, value);
    const QString xml = QStringLiteral("<report>\n<summary height='5'>\n<text x='0' y='0' width='5' height='5'>[%1]</text>"
                                       "</summary></report>").arg(expression);
    QString err;
    const kvtest::CpuTimer t;
    const auto tpl = parseTemplate(xml, QStringLiteral("deep.xml"), QString(), &err);
    QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(bool(tpl), accepted);
    TextExpr text;
    QString exprErr;
    QCOMPARE(parseTextExpr("[" + expression + "]", &text, &exprErr), accepted);
    if (!accepted) {
        QVERIFY2(err.contains("第 3 行") && err.contains(QString("嵌套超过 %1 层的上限").arg(kMaxExprDepth)), qPrintable(err));
        QVERIFY2(err.size() < 400, qPrintable(err)); // the expression is named by its start only
        return;
    }
    struct NoData : EvalContext {
        QVariant name(const QString &) const override { return {}; }
        QVariant field(const QString &, const QString &) const override { return {}; }
        QVariant aggregate(const ExprNode &) const override { return {}; }
    } ctx;
    QCOMPARE(evaluateText(text, ctx, QString()), value);
}

// Neither a template nor a prepared report is read from a device or a pipe (a read without
// end, or one that blocks), and a prepared report is never inflated past its limit.
void TestReportOutput::filesThatAreNoReports_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content"); // written to the file unless it is a device or pipe
    QTest::addColumn<QString>("mentions");
    QTest::newRow("a device") << "/dev/zero" << QByteArray() << "不是普通文件";
    QTest::newRow("a pipe") << "pipe" << QByteArray() << "不是普通文件";
    auto report = [](const QByteArray &packed) {
        QByteArray file;
        QDataStream out(&file, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << quint32(0x4B565250) << quint16(1) << packed;
        return file;
    };
    // Pages that claim to inflate to 2 GB: refused before anything is inflated.
    QByteArray huge = qCompress(QByteArray(100, 'x'));
    huge[0] = char(0x80);
    QTest::newRow("claims 2 GB") << "huge.rmp" << report(huge) << "超过 1024 MB 的上限";
    // Pages that claim 100 bytes and inflate to 10 MB: no more than the claim is inflated.
    QByteArray lying = qCompress(QByteArray(10 << 20, 'x'));
    lying[0] = lying[1] = lying[2] = 0;
    lying[3] = char(100);
    QTest::newRow("inflates past its claim") << "lying.rmp" << report(lying) << "文件已损坏";
    QByteArray pages;
    {
        QDataStream out(&pages, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << QStringLiteral("t") << QSizeF(210, 297) << quint32(4000000000u);
    }
    QTest::newRow("four billion pages") << "pages.rmp" << report(qCompress(pages)) << "页数超过 100000 页的上限";
}

void TestReportOutput::filesThatAreNoReports()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, mentions);
    QTemporaryDir dir;
    QString path = file.startsWith(u'/') ? file : dir.filePath(file);
    if (file == QLatin1String("pipe"))
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    else if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QElapsedTimer t;
    t.start();
    PreparedReport r;
    QString err;
    QVERIFY(!r.load(path, &err));
    QVERIFY2(err.contains(QFileInfo(path).fileName()) && err.contains(mentions), qPrintable(err));
    if (content.isEmpty()) { // a template read from there is refused the same way
        QVERIFY(!loadTemplateFile(path, &err));
        QVERIFY2(err.contains(mentions), qPrintable(err));
    }
    QVERIFY(t.elapsed() < 2000);
}

void TestReportOutput::failedLoadNeverKeepsThePreviousTemplate()
{
    ReportEngine e;
    QString err;
    QVERIFY(e.loadTemplate(templatePath("sample_invoice.xml"), &err));
    bindQuotation(e, 2);
    const QString missing = templatePath("no_such_template.xml");
    QVERIFY(!e.loadTemplate(missing, &err));
    QCOMPARE(err, QStringLiteral("报表模板文件 %1 不存在，无法打印。").arg(QDir::toNativeSeparators(missing)));
    PreparedReport r;
    QVERIFY(!e.prepare(&r, &err));
    QCOMPARE(r.pageCount(), 0);
    QVERIFY(err.contains("没有载入报表模板"));
}

void TestReportOutput::preparedReportRoundTrip()
{
    const PreparedReport r = invoice(60);
    QVERIFY(r.pageCount() >= 2);
    QTemporaryDir dir;
    const QString path = dir.filePath("1.rmp");
    QString err;
    QVERIFY2(r.save(path, &err), qPrintable(err));
    PreparedReport back;
    QVERIFY2(back.load(path, &err), qPrintable(err));
    QCOMPARE(back.title, r.title);
    QCOMPARE(back.paperMm, r.paperMm);
    QCOMPARE(back.pageCount(), r.pageCount());
    for (int p = 0; p < r.pageCount(); ++p) {
        const auto &a = r.pages[size_t(p)].items, &b = back.pages[size_t(p)].items;
        QCOMPARE(b.size(), a.size());
        for (size_t i = 0; i < a.size(); ++i) {
            QCOMPARE(b[i].kind, a[i].kind);
            QCOMPARE(b[i].rect, a[i].rect);
            QCOMPARE(b[i].text, a[i].text);
            QCOMPARE(b[i].imageData, a[i].imageData);
            QCOMPARE(b[i].bars, a[i].bars);
            QCOMPARE(b[i].frame, a[i].frame);
        }
        // And they draw the same.
        QCOMPARE(renderPageImage(back, p, 40), renderPageImage(r, p, 40));
    }
}

void TestReportOutput::damagedPreparedReport()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.rmp");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a report at all");
    f.close();
    PreparedReport r = invoice(1);
    QString err;
    QVERIFY(!r.load(path, &err));
    QVERIFY2(err.contains("bad.rmp"), qPrintable(err));
    QCOMPARE(r.pageCount(), 1); // what it held stays
    QVERIFY(!r.load(dir.filePath("gone.rmp"), &err));
    QVERIFY(err.contains("gone.rmp") && err.contains("不存在"));
}

void TestReportOutput::pdfHoldsChineseAndEnglishText()
{
    const PreparedReport r = invoice(40);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("invoice.pdf");
    QString err;
    QVERIFY2(writePdf(r, pdf, &err), qPrintable(err));
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext is not installed");
    QProcess p;
    p.start("pdftotext", {"-raw", "-enc", "UTF-8", pdf, "-"});
    QVERIFY(p.waitForFinished(30000));
    // Qt names some ideographs by the look-alike Kangxi radical in the PDF (瓦 as U+2F61);
    // compatibility normalisation gives the ideograph back.
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    for (const QString s : {"科瓦利斯贸易有限公司", "KORVALIS TRADING", "报价单", "QUOTATION", "QT2024-001",
                            "陶瓷杯 Ceramic mug 40", "KV-0040", "艾克米", "授权签字"})
        QVERIFY2(text.contains(s), qPrintable(s));
    for (int page = 0; page < r.pageCount(); ++page)
        for (const PageItem &it : r.pages[size_t(page)].items)
            if (it.text.startsWith("本页小计 "))
                QVERIFY2(text.contains(it.text.mid(5)), qPrintable(it.text));
    QCOMPARE(text.count(QChar(u'\f')), r.pageCount()); // one form feed per page
}

void TestReportOutput::exportsWriteEveryPage()
{
    const PreparedReport r = invoice(40);
    const int pages = r.pageCount();
    QVERIFY(pages >= 2);
    QTemporaryDir dir;
    QString err;

    QVERIFY2(exportRtf(r, dir.filePath("a.rtf"), &err), qPrintable(err));
    QFile rtf(dir.filePath("a.rtf"));
    QVERIFY(rtf.open(QIODevice::ReadOnly));
    const QByteArray rtfBytes = rtf.readAll();
    QVERIFY(rtfBytes.startsWith("{\\rtf1"));
    QCOMPARE(rtfBytes.count("\\page\n"), pages - 1);
    QVERIFY(rtfBytes.contains("Ceramic mug 40"));
    QVERIFY(rtfBytes.contains("\\u-27018?")); // 陶 (U+9676) as a signed 16-bit number
    QVERIFY(rtfBytes.contains("\\jpegblip"));
    QCOMPARE(rtfToPlainText(rtfBytes).count(QStringLiteral("陶瓷杯")), 40);

    QVERIFY2(exportHtml(r, dir.filePath("a.html"), &err), qPrintable(err));
    QFile html(dir.filePath("a.html"));
    QVERIFY(html.open(QIODevice::ReadOnly));
    const QString h = QString::fromUtf8(html.readAll());
    QCOMPARE(h.count("class=\"page\""), pages);
    QVERIFY(h.contains("陶瓷杯 Ceramic mug 40") && h.contains("最后一页"));

    if (xlsxUnavailableReason().isEmpty()) {
        QVERIFY2(exportXlsx(r, dir.filePath("a.xlsx"), &err), qPrintable(err));
        QFile x(dir.filePath("a.xlsx"));
        QVERIFY(x.open(QIODevice::ReadOnly));
        const QByteArray xb = x.readAll();
        QVERIFY(xb.startsWith("PK"));
        QVERIFY(xb.count(QByteArray("xl/worksheets/sheet")) >= pages);
    } else {
        QVERIFY(!exportXlsx(r, dir.filePath("a.xlsx"), &err)); // refused with a message, no crash
        QCOMPARE(err, xlsxUnavailableReason());
        qWarning("XLSX not checked: %s", qPrintable(err));
    }

    const QStringList jpgs = exportJpeg(r, dir.filePath("a.jpg"), &err, 50);
    QCOMPARE(jpgs.size(), pages);
    QCOMPARE(QImage(jpgs.last()).size(), renderPageImage(r, 0, 50).size());

    // A folder that does not exist gives a message naming the file.
    QVERIFY(!exportRtf(r, dir.filePath("none/a.rtf"), &err));
    QVERIFY(err.contains("a.rtf"));
}

// A report laid out for a file hands its pages over a few at a time, in their order, each
// once, the same pages as the report laid out whole, page count included: where the count is
// shown on pages that would be held past the budget, the rest is counted first and laid out a
// second time; otherwise the rows are laid out once.
void TestReportOutput::pagesHandedOverWhileLaidOut_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("budget");
    QTest::addColumn<int>("passes");
    QTest::newRow("count on every page, one page held") << "every page" << 1 << 2;
    QTest::newRow("count on every page, three held") << "every page" << 3 << 2;
    QTest::newRow("count on every page, all fit the budget") << "every page" << 1000 << 1;
    QTest::newRow("count on the last page") << "last page" << 2 << 1;
    QTest::newRow("no count") << "nowhere" << 2 << 1;
}

void TestReportOutput::pagesHandedOverWhileLaidOut()
{
    QFETCH(QString, where);
    QFETCH(int, budget);
    QFETCH(int, passes);
    constexpr int kLines = 300;
    auto layout = [&](ReportEngine &e) {
        QString err;
        QVERIFY2(e.loadTemplateText(invoiceTemplate(where), "sample_invoice.xml", {}, &err), qPrintable(err));
        bindQuotation(e, kLines, true);
    };
    ReportEngine whole;
    layout(whole);
    PreparedReport expected;
    QString err;
    QVERIFY2(whole.prepare(&expected, &err), qPrintable(err));
    QVERIFY(expected.pageCount() > 6);

    ReportEngine data; // the rows, read by the streamed layout through a counter
    bindQuotation(data, kLines, true);
    CountingSource lines(data.source("frDBPricelst"));
    ReportEngine streamed;
    QVERIFY2(streamed.loadTemplateText(invoiceTemplate(where), "sample_invoice.xml", {}, &err), qPrintable(err));
    streamed.bind("frDBPrice", data.source("frDBPrice"));
    streamed.bind("frDBPricelst", &lines);
    QStringList texts;
    QList<int> held;
    QVERIFY2(streamed.prepare(
                 [&](const PreparedReport &pages, int first) {
                     if (first != texts.size())
                         return false;
                     held << pages.pageCount();
                     for (int i = 0; i < pages.pageCount(); ++i)
                         texts << pages.pageText(i);
                     return true;
                 },
                 &err, budget),
             qPrintable(err));
    QCOMPARE(texts.size(), expected.pageCount());
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(texts[i], expected.pageText(i));
    QVERIFY(texts.last().contains(where == "nowhere" ? QString("第 %1 页").arg(texts.size())
                                                     : QString("共 %1 页").arg(texts.size())));
    for (int i = 0; i < held.size(); ++i)
        QVERIFY2(i + 1 < held.size() ? held[i] == budget : held[i] <= budget, qPrintable(QString::number(held[i])));
    QCOMPARE(lines.moves, passes * (kLines + 1)); // each pass: the first row, then every row

    // A sink that stops ends the layout there.
    ReportEngine stopped;
    layout(stopped);
    int calls = 0;
    err.clear();
    QVERIFY(!stopped.prepare([&](const PreparedReport &, int) { return ++calls < 2; }, &err, 1));
    QCOMPARE(calls, 2);
}

// The PDF written while the report is laid out holds every page with its count; stopped
// halfway it leaves no file.
void TestReportOutput::pdfWrittenWhileLaidOut()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("long.pdf");
    ReportEngine e;
    QString err;
    QVERIFY2(e.loadTemplate(templatePath("sample_invoice.xml"), &err), qPrintable(err));
    bindQuotation(e, 2600, true);
    PreparedReport whole;
    QVERIFY2(e.prepare(&whole, &err), qPrintable(err));
    QVERIFY(whole.pageCount() > ReportEngine::kStreamBudget);
    int lastHeard = 0;
    bool written = false;
    QVERIFY2(writePdf(e, pdf, &err, &written, [&](int pages) { lastHeard = pages; return true; }), qPrintable(err));
    QVERIFY(written);
    QCOMPARE(lastHeard, whole.pageCount());
    if (!QStandardPaths::findExecutable("pdftotext").isEmpty()) {
        QProcess p;
        p.start("pdftotext", {"-raw", "-enc", "UTF-8", pdf, "-"});
        QVERIFY(p.waitForFinished(60000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
        const QStringList pages = text.split(QChar(u'\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), whole.pageCount());
        for (int i = 0; i < pages.size(); ++i)
            // 页 may come back as its look-alike radical (U+2EDA), which normalisation keeps.
            QVERIFY2(pages[i].contains(QRegularExpression(QString("第 %1 \\S / 共 %2 \\S").arg(i + 1).arg(whole.pageCount()))),
                     qPrintable(pages[i].left(200)));
        QVERIFY(pages.last().contains("Ceramic mug 2600"));
    } else {
        qWarning("pdftotext is not installed: the PDF's pages not read back");
    }

    const QString stoppedPdf = dir.filePath("stopped.pdf");
    written = true;
    QVERIFY(!writePdf(e, stoppedPdf, &err, &written, [](int) { return false; }));
    QVERIFY(!written);
    QVERIFY(!QFileInfo::exists(stoppedPdf));
}

// A picture whose bytes several items share is embedded once, also across pages, and every
// item draws its own picture, including one that comes again after others were drawn: in a
// PDF, and printed (to a PDF printer) in two collated copies.
void TestReportOutput::pdfPicturesEmbeddedOnceAndDrawnInPlace()
{
    auto jpeg = [](QColor c) {
        QImage img(40, 40, QImage::Format_RGB32);
        img.fill(c);
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "JPG", 95);
        return bytes;
    };
    const QByteArray red = jpeg(Qt::red), blue = jpeg(Qt::blue);
    PreparedReport r;
    r.paperMm = QSizeF(100, 100);
    auto picture = [](const QByteArray &bytes, double x) {
        PageItem it;
        it.kind = ItemKind::Picture;
        it.rect = QRectF(x, 10, 20, 20);
        it.imageData = bytes; // shares the bytes, as the layout's items of one picture do
        return it;
    };
    r.pages.resize(2);
    r.pages[0].items = {picture(red, 10), picture(blue, 40), picture(red, 70)};
    r.pages[1].items = {picture(blue, 10), picture(red, 40)};
    const QList<QList<QColor>> pages{{Qt::red, Qt::blue, Qt::red}, {Qt::blue, Qt::red}};

    QTemporaryDir dir;
    const QString pdf = dir.filePath("pictures.pdf");
    QString err;
    QVERIFY2(writePdf(r, pdf, &err), qPrintable(err));
    const QString printed = dir.filePath("printed.pdf");
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        printer.setCopyCount(2);
        printer.setCollateCopies(true);
        QVERIFY2(printReport(r, &printer, &err), qPrintable(err));
    }
    if (QStandardPaths::findExecutable("pdfimages").isEmpty() || QStandardPaths::findExecutable("pdftoppm").isEmpty())
        QSKIP("poppler's tools are not installed");

    const kvtest::PdfImages images = kvtest::listPdfImages(pdf);
    QCOMPARE(images.placements, 5);
    QCOMPARE(images.objects, 2);

    // The colour at each picture's middle, page by page.
    auto check = [&](const QString &file, const QList<QList<QColor>> &expected) {
        const QString stem = QFileInfo(file).completeBaseName();
        QProcess ppm;
        ppm.start("pdftoppm", {"-r", "25.4", "-png", file, dir.filePath(stem)}); // a pixel a millimetre
        QVERIFY(ppm.waitForFinished(30000));
        const QStringList files = QDir(dir.path()).entryList({stem + QStringLiteral("-*.png")}, QDir::Files, QDir::Name);
        QCOMPARE(files.size(), expected.size());
        for (int page = 0; page < expected.size(); ++page) {
            const QImage img(dir.filePath(files.at(page)));
            QVERIFY(!img.isNull());
            for (int i = 0; i < expected[page].size(); ++i) {
                const QColor got = img.pixelColor(20 + 30 * i, 20);
                const QColor want = expected[page][i];
                QVERIFY2(qAbs(got.red() - want.red()) < 40 && qAbs(got.blue() - want.blue()) < 40,
                         qPrintable(QStringLiteral("%1 page %2 picture %3: %4").arg(stem).arg(page + 1).arg(i + 1).arg(got.name())));
            }
        }
    };
    check(pdf, pages);
    check(printed, pages + pages);
}

// A picture named by reference lays out where its bytes would (fitted into its box when it is
// drawn), is read once however often it shows, the next pages' pictures in one read, and one
// that cannot be read is left out and named after the run.
void TestReportOutput::picturesByReference()
{
    const QString xml = QStringLiteral(
        "<report><page size='A4' orientation='portrait' margins='10,10,10,10'/>"
        "<masterData link='rows' height='60'>"
        "<text x='0' y='0' width='30' height='6'>[rows.no]</text>"
        "<picture x='40' y='0' width='50' height='50' field='rows.pic' mode='fit'/>"
        "<picture x='100' y='0' width='40' height='20' field='rows.pic'/>"
        "</masterData></report>");
    // 12 rows over 3 pages; rows 3 and 7 show row 1's picture, row 9's is gone when drawn.
    const QList<QColor> colours{Qt::red, Qt::green, Qt::blue, Qt::yellow};
    auto reader = std::make_shared<MemoryPictures>();
    auto byBytes = std::make_shared<MemoryDataSource>(QStringList{"no", "pic"});
    auto byRef = std::make_shared<MemoryDataSource>(QStringList{"no", "pic"});
    for (int i = 1; i <= 12; ++i) {
        const int owner = (i == 3 || i == 7) ? 1 : i;
        const QByteArray bytes = pngPicture(10 + owner * 7, 40 - owner, colours[owner % 4]);
        byBytes->addRow(QVariantList{i, bytes});
        byRef->addRow(QVariantList{i, QVariant::fromValue(PictureRef{reader, "t", {"id"}, {owner}, "pic"})});
        if (owner != 9)
            reader->rows.insert(QString::number(owner), bytes);
    }
    auto prepare = [&](std::shared_ptr<MemoryDataSource> rows) {
        ReportEngine e;
        QString err;
        PreparedReport r;
        if (!e.loadTemplateText(xml, "refs.xml", {}, &err))
            qWarning() << err;
        e.bind("rows", rows);
        if (!e.prepare(&r, &err))
            qWarning() << err;
        return r;
    };
    const PreparedReport held = prepare(byBytes), named = prepare(byRef);
    QCOMPARE(named.pageCount(), 3);
    QCOMPARE(named.pageCount(), held.pageCount());
    QCOMPARE(int(named.pictures.size()), 10); // rows 1 to 12 less the two that show row 1's

    // Page by page the same items at the same places, less row 9's two pictures.
    PicturePass pass(named, allPages(named));
    for (int p = 0; p < named.pageCount(); ++p) {
        const Page got = pass.next();
        std::vector<PageItem> want;
        for (const PageItem &it : held.pages[size_t(p)].items)
            if (!(it.kind == ItemKind::Picture && it.imageData == byBytes->value(8, 1).toByteArray()))
                want.push_back(it);
        QCOMPARE(got.items.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            QCOMPARE(got.items[i].kind, want[i].kind);
            QVERIFY2(qAbs(got.items[i].rect.left() - want[i].rect.left()) < 1e-9 && qAbs(got.items[i].rect.top() - want[i].rect.top()) < 1e-9
                         && qAbs(got.items[i].rect.width() - want[i].rect.width()) < 1e-9
                         && qAbs(got.items[i].rect.height() - want[i].rect.height()) < 1e-9,
                     qPrintable(QStringLiteral("page %1 item %2").arg(p + 1).arg(i)));
            QCOMPARE(got.items[i].imageData, want[i].imageData);
            pass.written(got.items[i]);
        }
    }
    // Every picture asked for once, the first page's read taking the next pages' too.
    QStringList asked = reader->asked;
    asked.removeDuplicates();
    QCOMPARE(reader->asked.size(), asked.size());
    QCOMPARE(asked.size(), 10);
    QCOMPARE(reader->reads, QList<int>{10});
    QCOMPARE(pass.failures(), QStringList{QStringLiteral("t id=9 的 pic：记录已不存在")});

    // The PDF: written, row 9 named after it; every other placement there, row 1's picture
    // embedded once.
    QTemporaryDir dir;
    const QString pdf = dir.filePath("refs.pdf");
    QString err;
    QVERIFY(!writePdf(named, pdf, &err));
    QVERIFY2(err.contains(QStringLiteral("1 张图片")) && err.contains(QStringLiteral("t id=9 的 pic")), qPrintable(err));
    if (QStandardPaths::findExecutable("pdfimages").isEmpty())
        QSKIP("poppler's tools are not installed");
    const kvtest::PdfImages images = kvtest::listPdfImages(pdf);
    QCOMPARE(images.placements, 22); // two of each of 11 rows
    QCOMPARE(images.objects, 9);

    // Our report file holds the pictures' bytes: opened again it shows them without the reader.
    const QString file = dir.filePath("refs.rmp");
    QVERIFY(!named.save(file, &err));
    QVERIFY2(err.contains(QStringLiteral("t id=9 的 pic")), qPrintable(err));
    PreparedReport opened;
    QVERIFY2(opened.load(file, &err), qPrintable(err));
    QVERIFY(opened.pictures.empty());
    int kept = 0;
    for (const Page &p : opened.pages)
        for (const PageItem &it : p.items)
            kept += it.kind == ItemKind::Picture && it.picture < 0 && !QImage::fromData(it.imageData).isNull();
    QCOMPARE(kept, 22);
}

void TestReportOutput::printSequence_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("collate");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("all") << 0 << 0 << 1 << false << QList<int>{0, 1, 2, 3};
    QTest::newRow("range") << 2 << 3 << 1 << false << QList<int>{1, 2};
    QTest::newRow("collated") << 1 << 2 << 2 << true << QList<int>{0, 1, 0, 1};
    QTest::newRow("uncollated") << 1 << 2 << 2 << false << QList<int>{0, 0, 1, 1};
    QTest::newRow("past the end") << 3 << 9 << 1 << false << QList<int>{2, 3};
}

void TestReportOutput::printSequence()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, copies);
    QFETCH(bool, collate);
    QFETCH(QList<int>, expected);
    QCOMPARE(kv::report::printSequence(4, from, to, copies, collate), expected);
}

QTEST_MAIN(TestReportOutput)
#include "test_report_output.moc"
