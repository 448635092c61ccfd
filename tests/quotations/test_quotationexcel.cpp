// The quotation's Excel output: the export's checks, the two-column rows, the workbook that
// the export fills from the print hub's sources (letterhead of the quotation's own company,
// pictures of its lines by item number in any letter case, the carton size in the document's
// unit, prices and supplier only for those who may see them), broken templates, the editor's
// menu driven through its controls, the shipped templates, and the picture-size window.
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/engine/progresssink.h"
#include "data/session.h"
#include "data/rights.h"
#include "forms/form.h"
#include "lists/recordcommands.h"
#include "platform/excel/excelcell.h"
#include "platform/excel/excelini.h"
#include "printing/excelfolder.h"
#include "platform/excel/workbook.h"
#include "platform/ini/gbkini.h"
#include "printing/picadj.h"
#include "printing/printhub.h"
#include "quotations/quotation/quotationedit.h"
#include "quotations/quotation/quotationexcel.h"
#include "quotations/quotation/quotationexcelmenu.h"
#include "shell/shellfixture.h"
#include "support/messageboxes.h"
#include "support/letterheads.h"
#include "support/picturefiles.h"
#include "support/testdb.h"
#include "support/quotationwindow.h"
#include "support/windowenv.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <xlsxwriter.h>

using namespace kv;
using namespace kv::quotations;
using excel::cellText;

namespace {

// JPEG by default, the format of the photo that fill() stores. The encoding is lossy, so the tests
// judge this photo by its size after fitting and not by its colour.
QByteArray picture(int w, int h, QColor colour, const char *format = "jpeg") { return kvtest::qtEncoded(kvtest::plainPicture(w, h, colour), format); }

// Samples one pixel a little inside the corner. With no picture the result is an invalid QColor,
// which equals neither blue nor green, so a cell without its picture fails the comparison instead
// of crashing the test.
QColor colourOf(const excel::Picture *p) { return p ? QImage::fromData(p->data).pixelColor(2, 2) : QColor(); }

bool exec(const Db &db, const QString &sql, const QVariantMap &p = {}) { return shelltest::exec(db, sql, p); }

// Company 02 with a blue logo and a green seal (the seeded company 01 gets a red logo, so a
// letterhead taken from the wrong company shows). Customer C1. Quotations of 张三:
//   Q1 (metric, company 02): G-1, G-2, G-3 by line number, a picture stored for "g-1" only;
//   Q2 (imperial): one line 24 × 16 × 20.
bool fill(const Db &db)
{
    using kvtest::insert;
    // Persons and permits go in before the documents. A failure at any step ends fill() with
    // false, and the steps after it are not tried.
    if (!shelltest::seedPersons(db) || !shelltest::addPermits(db, QStringLiteral("002"), {{"报价单", 8, 2, true, "全部"}}))
        return false;
    if (!kvtest::addLetterheads(db)
        || !insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("customer"), QStringLiteral("C1 Trading Ltd")},
                                                    {QStringLiteral("brief"), QStringLiteral("C1")}, {QStringLiteral("fenlei"), QStringLiteral("客户")},
                                                    {QStringLiteral("catrgory"), QStringLiteral("国外客户")}, {QStringLiteral("salesman"), QStringLiteral("张三")}}))
        return false;
    // Only the number and the unit system differ between quotations. The status 未审批 matters to
    // editorMenu(), whose approval refusal needs an unapproved document, and the payment T/T is
    // what exportVariants() expects in F1.
    auto quote = [&](const char *no, const char *metric) {
        return insert(db, QStringLiteral("price"), {{QStringLiteral("pricelist_id"), QString::fromUtf8(no)}, {QStringLiteral("cust_id"), QStringLiteral("C1")},
                                                    {QStringLiteral("company_id"), QStringLiteral("02")}, {QStringLiteral("salesman"), QStringLiteral("张三")},
                                                    {QStringLiteral("depart"), QStringLiteral("业务一部")}, {QStringLiteral("category"), QStringLiteral("报价")},
                                                    {QStringLiteral("zt"), QStringLiteral("未审批")}, {QStringLiteral("prcsize"), 2},
                                                    {QStringLiteral("paixv"), QStringLiteral("序号")}, {QStringLiteral("metric"), QString::fromUtf8(metric)},
                                                    {QStringLiteral("curency"), QStringLiteral("USD")}, {QStringLiteral("payment"), QStringLiteral("T/T")}});
    };
    // The quantity is fixed at 100, so the amount is the price times 100: G-1 at 2.5 gives 250,
    // the figure checked in column D. The two Chinese texts differ, 杯子 in description_c and 陶瓷杯 in
    // commodity_c, so that a mix-up of the two columns shows in the output.
    auto line = [&](const char *no, int item, const char *gsitem, double price, double l, double w, double h) {
        return insert(db, QStringLiteral("pricelst"), {{QStringLiteral("pricelist_id"), QString::fromUtf8(no)}, {QStringLiteral("item"), item},
                                                       {QStringLiteral("gsitem"), QString::fromUtf8(gsitem)}, {QStringLiteral("unitprice"), price},
                                                       {QStringLiteral("MOD"), 100}, {QStringLiteral("amount"), price * 100}, {QStringLiteral("length"), l},
                                                       {QStringLiteral("width"), w}, {QStringLiteral("height"), h}, {QStringLiteral("grsctn"), 12.5},
                                                       {QStringLiteral("supplier_id"), QStringLiteral("S01")}, {QStringLiteral("description_c"), QStringLiteral("杯子")},
                                                       {QStringLiteral("commodity_c"), QStringLiteral("陶瓷杯")}, {QStringLiteral("packunit"), QStringLiteral("CTNS")}});
    };
    return quote("Q1", "公制") && line("Q1", 2, "G-2", 3, 60, 40, 50) && line("Q1", 1, "G-1", 2.5, 60, 40, 50)
           && line("Q1", 3, "G-3", 4, 60, 40, 50)
           && insert(db, QStringLiteral("pricephoto"), {{QStringLiteral("pricelist_id"), QStringLiteral("Q1")}, {QStringLiteral("gsitem"), QStringLiteral("g-1")},
                                                        {QStringLiteral("photo"), picture(600, 400, Qt::darkYellow)}})
           && quote("Q2", "英制") && line("Q2", 1, "H-1", 1, 24, 16, 20);
}

// A template with every alias: the header in row 1, the product block in row 3, a sum in row 4.
bool writeTemplate(const QString &path, bool twoColumn)
{
    // libxlsxwriter collects the cells in memory and writes the file only in workbook_close(), so
    // nothing exists at the path until the end of this function.
    lxw_workbook *wb = workbook_new(path.toUtf8().constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Q");
    // C1 and D1 hold plain words without braces. They are the places where the company's logo and
    // seal are expected after the export, while the braced texts are replaced by values. The Tel:
    // cell checks that text around an alias stays.
    const char *header[] = {"{Main.编号}", "{Company.中文公司名称}", "公司标志", "法人签章", "Tel: {Company.电话}", "{Main.付款方法}"};
    for (int c = 0; c < 6; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), header[c], nullptr);
    // The position in the list decides the column: the picture is column A, the item number B, the
    // price C, the amount D, the carton E, and so on. The checks in exportVariants() address the
    // cells by these positions, so a new alias belongs at the end.
    const char *single[] = {"{Product.产品图片}", "{Product.公司货号}", "{Product.单价}", "{Product.金额}", "{Product.箱规}",
                            "{Product.材料型号}", "{Product.中文商品名称}"};
    // The left product takes A to D and the right one E to H, except that H holds the gross weight
    // of the left product, 毛重1. The checks in twoColumnExport() rely on this layout.
    const char *pairs[] = {"{Product.产品图片1}", "{Product.公司货号1}", "{Product.单价1}", "{Product.外箱尺码1}",
                           "{Product.产品图片2}", "{Product.公司货号2}", "{Product.单价2}", "{Product.毛重1}"};
    // Rows and columns count from 0 in libxlsxwriter, so row index 2 is row 3 of the sheet. The
    // workbook class used for the checks counts from 1.
    for (int c = 0; c < (twoColumn ? 8 : 7); ++c)
        worksheet_write_string(ws, 2, lxw_col_t(c), twoColumn ? pairs[c] : single[c], nullptr);
    // The formula stands in D4, right below the one-row product block, and sums only that row.
    // When the export adds rows for more lines, the formula has to move down and its range has to
    // grow, which exportVariants() checks.
    worksheet_write_formula(ws, 3, 3, "=SUM(D3:D3)", nullptr);
    // The name Details marks the product block that is repeated for the lines. Its last column
    // must match the number of aliases written above: H for eight, G for seven. A template without
    // this name is refused, as brokenTemplates() shows.
    workbook_define_name(wb, "Details", twoColumn ? "=Q!$A$3:$H$3" : "=Q!$A$3:$G$3");
    return workbook_close(wb) == LXW_NO_ERROR;
}

// Reads the formula from the sheet's raw XML. The pattern needs the f element directly after the
// opening c tag and without attributes. The result has no leading equals sign. It is empty when
// the package cannot be opened or the cell holds no such formula, so a comparison then fails with
// a readable difference.
QString formulaAt(const QString &package, const QString &ref)
{
    excel::ZipReader z;
    QByteArray xml;
    if (z.open(package))
        z.read(QStringLiteral("xl/worksheets/sheet1.xml"), &xml);
    const auto m = QRegularExpression(QStringLiteral("<c r=\"%1\"[^>]*><f>([^<]*)</f>").arg(ref)).match(QString::fromUtf8(xml));
    return m.hasMatch() ? m.captured(1) : QString();
}

// Two calls differ in the export right alone, so a refusal that comes with false and not with true
// is due to that right.
ItemRights quoteRights(bool exportRight)
{
    ItemRights r = kvtest::itemRights(QStringLiteral("报价单"), true, QStringLiteral("全部"));
    r.exportRight = exportRight;
    return r;
}

using kvtest::openQuote;

} // namespace

// A macro and not a function, because QFETCH must declare kind in the test itself and because
// QSKIP and QFAIL leave the function they stand in. The test's data table needs a kind column.
// Where the database cannot be set up the row is skipped, but with CI set in the environment it
// fails, so that a build server cannot pass without having run it.
#define EXCEL_ENV(var)                                                                                          \
    QFETCH(QString, kind);                                                                                      \
    QString why_;                                                                                               \
    kvtest::WindowEnv *var = kvtest::windowEnv(kind, fill, {.freshModules = true}, &why_);                      \
    if (!var) {                                                                                                 \
        if (qEnvironmentVariableIsSet("CI")) QFAIL(qPrintable(why_));                                           \
        QSKIP(qPrintable(why_));                                                                                \
    }

class TestQuotationExcel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test calls this before each data row and not just once for a function, so rights granted
    // in one row are followed by a new session start before the next.
    void init()
    {
        kvtest::startSession();
    }
    // Runs after each data row, also when a check has failed and left the test function early.
    // That is why resetting the hooks and closing the editor belong here and not at the end of a
    // test.
    void cleanup();

    void refusals_data();
    void refusals();
    void twoColumnRows();
    void exportVariants_data();
    void exportVariants();
    // Supplies the kind column that EXCEL_ENV fetches; the test has no other variants.
    void twoColumnExport_data() { kvtest::addDbKinds(); }
    void twoColumnExport();
    void brokenTemplates_data();
    void brokenTemplates();
    void cancelledExport_data() { kvtest::addDbKinds(); }
    void cancelledExport();
    void editorMenu_data() { kvtest::addDbKinds(); }
    void editorMenu();
    void customLayout_data() { kvtest::addDbKinds(); }
    void customLayout();
    void shippedTemplates_data();
    void shippedTemplates();
    void pictureSizeWindow();

private:
    ExcelExportResult run(kvtest::WindowEnv *env, const QString &number, const ExcelTemplate &tmpl, ExcelVisibility visibility,
                          const QString &target, const QString &ini = {}, ProgressSink *progress = nullptr,
                          const KindSpec &kind = quotationKind());
    QString path(const QString &name) const { return dir_.filePath(name); }
    // Removes the folder with all templates and exported workbooks when the test object is
    // destroyed.
    QTemporaryDir dir_;
    QString home_;
};

void TestQuotationExcel::initTestCase()
{
    QVERIFY(dir_.isValid());
    // The installation folder with the shipped Excel templates.
    home_ = kvtest::tempHome();
    // Set before excelTemplateFolder() is asked for the first time, since the copies below and the
    // later tests all go through that folder.
    qputenv("KORVALIS_HOME", home_.toUtf8());
    // The test run has to set KORVALIS_SOURCE_DIR. Without it the path begins at /templates, and
    // the check below fails and prints that path.
    const QDir source(qEnvironmentVariable("KORVALIS_SOURCE_DIR") + QStringLiteral("/templates/ExcelTemplate"));
    QVERIFY2(source.exists(), qPrintable(source.path()));
    // QFile::copy() does not create folders, so the target folder must exist before the loop. It
    // does not overwrite either: a file of the same name already there would fail the check.
    QDir().mkpath(excel::excelTemplateFolder());
    for (const QString &f : source.entryList(QDir::Files))
        QVERIFY(QFile::copy(source.filePath(f), QDir(excel::excelTemplateFolder()).filePath(f)));
    QVERIFY(writeTemplate(path("single.xlsx"), false));
    QVERIFY(writeTemplate(path("pairs.xlsx"), true));
}

void TestQuotationExcel::cleanup()
{
    // The hooks hold lambdas that refer to local variables of the test that has just ended. They
    // go first, so that nothing done while the editor closes can call them.
    setExcelDialogHooks({});
    // Closing without saving keeps an edit left over from a failed test out of the database and
    // avoids a question that nobody would answer.
    if (auto *ed = TfrmPriceEdit::instance())
        ed->closeWithoutSaving();
    // Objects released with deleteLater() would otherwise wait for an event loop. Handling their
    // deletion here ends them before the print hub pointer is cleared and before the next row
    // opens an editor.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    printHub = nullptr;
}

// The export of quotation `number` into `target`; pictures sized by `ini` (none: 230 × 100).
ExcelExportResult TestQuotationExcel::run(kvtest::WindowEnv *env, const QString &number, const ExcelTemplate &tmpl,
                                          ExcelVisibility visibility, const QString &target, const QString &ini,
                                          ProgressSink *progress, const KindSpec &kind)
{
    PrintHub hub(env->db);
    DbError err;
    // The company, the sort order and the unit system come from the stored quotation. The request
    // thus follows the document itself, and a test that names Q2 gets the imperial texts without
    // saying so.
    auto q = env->db.exec(QStringLiteral("select company_id, paixv, metric from price where pricelist_id=:n"), {{QStringLiteral("n"), number}}, &err);
    // An unknown number or a failed query gives a result made by default, so the caller's own
    // checks on the result have to catch it.
    if (!q || !q->next())
        return {};
    ExcelExportRequest r;
    r.number = number;
    r.companyId = q->value(0).toString();
    r.paixv = q->value(1).toString();
    r.metric = q->value(2).toString();
    r.tmpl = tmpl;
    // No test writes none.ini. The name stands for a settings file that does not exist, which
    // gives the default picture box.
    r.iniPath = ini.isEmpty() ? path("none.ini") : ini;
    r.target = target;
    r.visibility = visibility;
    return exportToExcel(hub, kind, r, progress);
}

// ---- checks and rows without a database ---------------------------------------------------------

void TestQuotationExcel::refusals_data()
{
    QTest::addColumn<bool>("exportRight");
    QTest::addColumn<bool>("switchOn");
    QTest::addColumn<QString>("zt");
    QTest::addColumn<QString>("expected");
    const QString noRight = QStringLiteral("您没有导出数据的权限。"), unapproved = QStringLiteral("该报价单未审批过，请先审批。");
    // The status is unapproved here, yet the expected message is about the right: with the
    // approval switch off the status does not count.
    QTest::newRow("no export right") << false << false << "未审批" << noRight;
    QTest::newRow("no export right, approved") << false << true << "已审批" << noRight;
    QTest::newRow("unapproved with the switch on") << true << true << "未审批" << unapproved;
    // An empty expected text stands for no refusal. The test turns an optional without a value
    // into an empty string before comparing.
    QTest::newRow("approved with the switch on") << true << true << "已审批" << QString();
    QTest::newRow("unapproved with the switch off") << true << false << "未审批" << QString();
}

void TestQuotationExcel::refusals()
{
    QFETCH(bool, exportRight);
    QFETCH(bool, switchOn);
    QFETCH(QString, zt);
    QFETCH(QString, expected);
    // The guard's inputs are filled by hand, so the rules are checked without a window or a
    // database.
    forms::GuardContext context;
    context.rights = quoteRights(exportRight);
    context.currentUser = QStringLiteral("张三");
    context.approvalSwitch = switchOn;
    forms::RecordFacts facts;
    facts.zt = zt;
    QCOMPARE(excelExportRefusal(quotationKind(), context, facts).value_or(QString()), expected);
}

void TestQuotationExcel::twoColumnRows()
{
    // The keys are the database's column names, while the checks below use the Chinese field names
    // of the output. The test thus covers the mapping from one to the other.
    auto line = [](const char *item, double price, double l, double w, double h, double gross) {
        return LineValues{{"gsitem", QString::fromUtf8(item)}, {"unitprice", price}, {"length", l}, {"width", w}, {"height", h},
                          {"grsctn", gross}, {"description_c", QStringLiteral("杯子")}, {"commodity_c", QStringLiteral("陶瓷杯")}};
    };
    // An odd number of lines leaves the last row half empty. The second line has a length of 0 and
    // a gross weight of 0, for the case where no carton size can be given.
    const QList<LineValues> lines{line("A-1", 2.5, 24, 16, 20, 30), line("A-2", 3, 0, 16, 20, 0), line("A-3", 4, 10, 10, 10, 5)};
    const QStringList &f = excelTwoColumnFields();
    // A row is a plain list in the order of excelTwoColumnFields(), so a value is found through
    // the position of its name. The name must be in that list: for an unknown one indexOf() gives
    // -1, which is not a valid index.
    auto at = [&](const QVariantList &row, const char *field) { return row.at(f.indexOf(QString::fromUtf8(field))); };

    // Three lines give two rows: 1 and 2 side by side, 3 alone on the left.
    const QList<QVariantList> rows = quotations::twoColumnRows(quotationKind(), lines, QStringLiteral("英制"), {.prices = true});
    QCOMPARE(rows.size(), 2);
    QCOMPARE(at(rows[0], "公司货号1").toString(), QStringLiteral("A-1"));
    QCOMPARE(at(rows[0], "公司货号2").toString(), QStringLiteral("A-2"));
    QCOMPARE(at(rows[1], "公司货号1").toString(), QStringLiteral("A-3"));
    // The right half of the last row is null and not an empty text or a repeat of A-2.
    QVERIFY(at(rows[1], "公司货号2").isNull());
    QVERIFY(at(rows[1], "产品图片2").isNull());
    // At this stage the picture column holds a text, the field's name followed by the item number,
    // and not an image. Where there is no product the column stays null, as checked above, so
    // there is no key to look up.
    QCOMPARE(at(rows[1], "产品图片1").toString(), QStringLiteral("产品图片A-3"));
    // Imperial cell texts: 24 × 16 × 20 in is 7680 in³ = 4.444 ft³.
    QCOMPARE(at(rows[0], "外箱尺码1").toString(), QStringLiteral("24x16x20in"));
    // A cubic foot has 1728 cubic inches, and 7680 / 1728 = 4.444 to three places. The cell's unit
    // is written ft, without a mark for the cube.
    QCOMPARE(at(rows[0], "外箱体积1").toString(), QStringLiteral("4.444ft"));
    QCOMPARE(at(rows[0], "毛重1").toString(), QStringLiteral("30lbs"));
    // One dimension of 0 empties the whole text; it does not become 0x16x20in.
    QCOMPARE(at(rows[0], "外箱尺码2").toString(), QString()); // a size of 0
    QCOMPARE(at(rows[0], "metric1").toString(), QStringLiteral("英制"));
    QCOMPARE(at(rows[0], "单价1").toDouble(), 2.5);
    // The quotation fills this field from description_c, which holds 杯子. The inquiry below fills
    // it from commodity_c and so gets 陶瓷杯.
    QCOMPARE(at(rows[0], "中文商品名称1").toString(), QStringLiteral("杯子"));
    // The inquiry takes the Chinese name and description the other way round.
    QCOMPARE(at(quotations::twoColumnRows(inquiryKind(), lines, QStringLiteral("公制"), {}).at(0), "中文商品名称1").toString(),
             QStringLiteral("陶瓷杯"));
    // Without the right to see sales prices the prices stay empty.
    QVERIFY(at(quotations::twoColumnRows(quotationKind(), lines, QStringLiteral("公制"), {}).at(0), "单价2").isNull());
}

// ---- the filled workbook -------------------------------------------------------------------------

void TestQuotationExcel::exportVariants_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("prices");
    QTest::addColumn<bool>("supplier");
    QTest::addColumn<QString>("carton");  // E3, the first line's 箱规
    // Each variant runs on both databases, and the database's name opens the tag, which keeps the
    // tags and the target names made from them distinct.
    for (const char *k : {"sqlite", "postgres"}) {
        const QString kind = QString::fromLatin1(k);
        // 箱规 is written with capitals, 60X40X50CM, unlike 外箱尺码 of the two-column layout, which
        // gives 60x40x50cm for the same carton.
        QTest::addRow("%s, every column", k) << kind << "Q1" << true << true << "60X40X50CM";
        QTest::addRow("%s, imperial", k) << kind << "Q2" << true << true << "24X16X20IN";
        QTest::addRow("%s, no sales prices", k) << kind << "Q1" << false << true << "60X40X50CM";
        QTest::addRow("%s, no purchase information", k) << kind << "Q1" << true << false << "60X40X50CM";
    }
}

void TestQuotationExcel::exportVariants()
{
    EXCEL_ENV(env);
    QFETCH(QString, number);
    QFETCH(bool, prices);
    QFETCH(bool, supplier);
    QFETCH(QString, carton);
    // The tag makes a target of its own for each row, for example
    // sqlite-sqlite,_every_column.xlsx, so a workbook written by an earlier row cannot satisfy the
    // checks of this one.
    const QString target = path(QStringLiteral("%1-%2.xlsx").arg(kind, QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
    const ExcelExportResult res = run(env, number, {path("single.xlsx"), QStringLiteral("报价单1")}, {prices, supplier}, target);
    QVERIFY2(res.ok, qPrintable(res.error));
    excel::Workbook b;
    QString error;
    QVERIFY2(b.load(target, &error), qPrintable(error));
    const excel::Sheet &s = b.sheet(0);
    // The header: the quotation, its own company's letterhead, logo and seal.
    QCOMPARE(cellText(s.cell(1, 1)), number);
    // The quotation belongs to company 02. A letterhead taken from the seeded company 01 would
    // fail here and at the logo, which is red for 01 and blue for 02.
    QCOMPARE(cellText(s.cell(1, 2)), QStringLiteral("第二公司"));
    QCOMPARE(cellText(s.cell(1, 5)), QStringLiteral("Tel: 0571-1"));
    QCOMPARE(cellText(s.cell(1, 6)), QStringLiteral("T/T"));
    QCOMPARE(colourOf(s.pictureAt(1, 3)), QColor(Qt::blue));
    QCOMPARE(colourOf(s.pictureAt(1, 4)), QColor(Qt::green));
    // The lines by line number, with the carton in the document's unit.
    const QStringList items = number == QLatin1String("Q1") ? QStringList{"G-1", "G-2", "G-3"} : QStringList{"H-1"};
    QCOMPARE(res.rows, items.size());
    // The block starts in row 3 and each line takes one row, so line i, counted from 0, stands in
    // row 3 + i.
    for (int i = 0; i < items.size(); ++i)
        QCOMPARE(cellText(s.cell(3 + i, 2)), items.at(i));
    QCOMPARE(cellText(s.cell(3, 5)), carton);
    QCOMPARE(cellText(s.cell(3, 7)), number == QLatin1String("Q1") ? QStringLiteral("杯子") : QStringLiteral("杯子"));
    // Without the right to see prices the cell is empty; neither a 0 nor the alias itself may
    // remain.
    QCOMPARE(cellText(s.cell(3, 3)), prices ? (number == QLatin1String("Q1") ? QStringLiteral("2.5") : QStringLiteral("1")) : QString());
    // The amount is hidden together with the price, since dividing it by the quantity would give
    // the price away.
    QCOMPARE(cellText(s.cell(3, 4)), prices ? (number == QLatin1String("Q1") ? QStringLiteral("250") : QStringLiteral("100")) : QString());
    // The alias 材料型号 shows the line's supplier_id, so this column is the one that must be empty
    // for a user without purchase information.
    QCOMPARE(cellText(s.cell(3, 6)), supplier ? QStringLiteral("S01") : QString());
    // With Q1's three lines the block fills rows 3 to 5, and the formula moves from D4 to D6 and
    // reads SUM(D3:D5). With Q2's single line it stays in D4 as SUM(D3:D3).
    QCOMPARE(formulaAt(target, QStringLiteral("D%1").arg(3 + items.size())), QStringLiteral("SUM(D3:D%1)").arg(2 + items.size()));
    // The picture stored for "g-1" is the picture of G-1, fitted into 230 × 100 (600 × 400 → 150 × 100).
    if (number == QLatin1String("Q1")) {
        const excel::Picture *p = s.pictureAt(3, 1);
        QVERIFY(p);
        QCOMPARE(QImage::fromData(p->data).size(), QSize(150, 100));
        // G-2 has no stored photo. Its cell gets no picture, and the next check shows that the
        // alias text is gone both there and under G-1's picture.
        QVERIFY(!s.pictureAt(4, 1));
        QVERIFY(s.cell(3, 1).isEmpty() && s.cell(4, 1).isEmpty());
        // The count includes the logo and the seal besides the picture of G-1.
        QCOMPARE(res.pictures, 3);
    }
}

void TestQuotationExcel::twoColumnExport()
{
    EXCEL_ENV(env);
    const QString target = path(kind + QStringLiteral("-pairs.xlsx"));
    const ExcelExportResult res = run(env, QStringLiteral("Q1"), {path("pairs.xlsx"), QStringLiteral("双列报价单"), true}, {true, true}, target);
    QVERIFY2(res.ok, qPrintable(res.error));
    // The result counts the rows written to the sheet and not the products: three lines in pairs
    // make two rows.
    QCOMPARE(res.rows, 2);
    excel::Workbook b;
    QString error;
    QVERIFY2(b.load(target, &error), qPrintable(error));
    const excel::Sheet &s = b.sheet(0);
    QCOMPARE(cellText(s.cell(3, 2)), QStringLiteral("G-1"));
    QCOMPARE(cellText(s.cell(3, 6)), QStringLiteral("G-2"));
    QCOMPARE(cellText(s.cell(4, 2)), QStringLiteral("G-3"));
    // The aliases of the absent fourth product are cleared and not left standing in the second
    // row.
    QVERIFY(s.cell(4, 6).isEmpty());
    QCOMPARE(cellText(s.cell(3, 4)), QStringLiteral("60x40x50cm"));
    // Column H holds the gross weight of the left product. The stored 12.5 gets the unit kgs
    // because Q1 is metric; an imperial document would show lbs.
    QCOMPARE(cellText(s.cell(3, 8)), QStringLiteral("12.5kgs"));
    QCOMPARE(cellText(s.cell(4, 3)), QStringLiteral("4"));
    QVERIFY(s.pictureAt(3, 1));
    // Only G-1 has a photo, so the places of G-2 (E3), of G-3 (A4) and of the absent fourth
    // product (E4) stay without one.
    QVERIFY(!s.pictureAt(3, 5) && !s.pictureAt(4, 1) && !s.pictureAt(4, 5));
}

void TestQuotationExcel::brokenTemplates_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("fault");
    {
        QFile f(path("text.xlsx"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a workbook");
    }
    // A valid workbook with a product alias but without the name Details, so that this fault is
    // told apart from a file that cannot be read at all.
    lxw_workbook *wb = workbook_new(path("nodetails.xlsx").toUtf8().constData());
    worksheet_write_string(workbook_add_worksheet(wb, "Q"), 2, 0, "{Product.公司货号}", nullptr);
    QCOMPARE(int(workbook_close(wb)), int(LXW_NO_ERROR));
    for (const char *k : {"sqlite", "postgres"}) {
        QTest::addRow("%s, missing", k) << QString::fromLatin1(k) << "missing.xlsx" << "读取Excel文件“missing.xlsx”出错：文件不存在";
        QTest::addRow("%s, not a zip", k) << QString::fromLatin1(k) << "text.xlsx" << "读取Excel文件“text.xlsx”出错：文件不是有效的xlsx工作簿";
        QTest::addRow("%s, no Details", k) << QString::fromLatin1(k) << "nodetails.xlsx" << "Excel模板“nodetails.xlsx”有错：模板中没有名称“Details”";
    }
}

void TestQuotationExcel::brokenTemplates()
{
    EXCEL_ENV(env);
    QFETCH(QString, file);
    QFETCH(QString, fault);
    const QString target = path(QStringLiteral("never.xlsx"));
    // All rows share this target. Removing it first means that the check at the end speaks about
    // this row's export alone.
    QFile::remove(target);
    const ExcelExportResult res = run(env, QStringLiteral("Q1"), {path(file), QStringLiteral("报价单1")}, {true, true}, target);
    QVERIFY(!res.ok);
    // Only the beginning is compared, so the message may go on with further details after the
    // fault.
    QVERIFY2(res.error.startsWith(fault), qPrintable(res.error));
    QVERIFY(!QFileInfo::exists(target));
    // A picked .xls is asked to be saved as .xlsx first.
    QVERIFY(pickedTemplateRefusal(QStringLiteral("/x/客户报价单.xls")).value_or(QString()).contains(QStringLiteral("另存为.xlsx")));
    // The file's suffix is compared without regard to letter case, so .XLSX is accepted like
    // .xlsx.
    QVERIFY(!pickedTemplateRefusal(QStringLiteral("/x/客户报价单.XLSX")));
}

// The user stops the export at the second of Q1's three rows: nothing is written, and a file
// already at the target keeps its content.
void TestQuotationExcel::cancelledExport()
{
    EXCEL_ENV(env);
    // Records the calls and stops the export by returning false from step(). Row 1 gives true and
    // row 2 gives false, because rows count from 1 and the condition is row < 2.
    struct StopAtSecond : ProgressSink {
        QStringList seen;
        void start(const QString &caption, int count) override { seen << QStringLiteral("%1 %2").arg(caption).arg(count); }
        bool step(int row) override { return row < 2; }
        void finish() override { seen << QStringLiteral("finish"); }
    } progress;
    const QString target = path(kind + QStringLiteral("-cancelled.xlsx"));
    {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    const ExcelExportResult res = run(env, QStringLiteral("Q1"), {path("single.xlsx"), QStringLiteral("报价单1")}, {true, true}, target, {},
                                      &progress);
    // A stop by the user has a flag of its own besides ok being false, so a caller can tell it
    // from a failure.
    QVERIFY(res.cancelled);
    QVERIFY(!res.ok);
    // The count given to start() is the number of lines, 3, and finish() is called after a stop as
    // well, so a progress window would not stay open.
    QCOMPARE(progress.seen, (QStringList{"正在处理... 3", "finish"}));
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("earlier"));
    // Lists the folder by the target's prefix: a partly written file left beside the target under
    // a name with that prefix would appear here.
    QCOMPARE(QDir(dir_.path()).entryList({kind + QStringLiteral("-cancelled*")}, QDir::Files), QStringList{kind + QStringLiteral("-cancelled.xlsx")});
}

// ---- the editor's menu ------------------------------------------------------------------------

// The editor's Excel button: the tool button whose menu holds the declared export command.
QToolButton *excelButton(TfrmPriceEdit *ed)
{
    // The button is found through the action in its menu and not through its label, so a change of
    // the caption does not break the other tests that use it.
    QAction *exportAction = ed->commandAction(int(Command::ExcelExport));
    for (auto *button : ed->findChildren<QToolButton *>())
        if (button->menu() && button->menu()->actions().contains(exportAction))
            return button;
    return nullptr;
}

// An item of the editor's Excel button menu, by its command.
QAction *excelItem(TfrmPriceEdit *ed, ExcelCommand command)
{
    // The export is a declared command of the editor and is fetched as such. The other items carry
    // their ExcelCommand as an integer in the action's data and are searched for in the menu.
    if (command == ExcelCommand::Export)
        return ed->commandAction(int(Command::ExcelExport));
    QToolButton *button = excelButton(ed);
    if (!button)
        return nullptr;
    for (QAction *a : button->menu()->actions())
        if (a->data() == QVariant(int(command)))
            return a;
    return nullptr;
}

void TestQuotationExcel::editorMenu()
{
    EXCEL_ENV(env);
    // The sales right is granted before the editor is opened, and openQuote() below then works
    // with it.
    kvtest::grant(Right::xiaoshou);
    kvtest::MessageBoxes boxes;
    QStringList opened;
    QString asked;
    // The hooks stand in for the file dialogs and for the desktop's program, so the test runs
    // without a user. They refer to local variables, which is why cleanup() takes them away again.
    setExcelDialogHooks({.saveTarget = [&](QWidget *, const QString &suggested) {
                             asked = suggested;
                             return path(kind + QStringLiteral("-menu")); // no extension: .xlsx is added
                         },
                         .pickTemplate = {},
                         .openFile = [&](const QUrl &u) {
                             opened << u.toLocalFile();
                             return true;
                         }});
    TfrmPriceEdit *ed = openQuote(QStringLiteral("Q1"));
    QVERIFY(ed);
    QToolButton *button = excelButton(ed);
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("输出EXCEL格式"));
    QStringList items;
    for (QAction *a : button->menu()->actions())
        items << a->text();
    QCOMPARE(items, (QStringList{"导出EXCEL", "修改EXCEL模版", "调整EXCEL产品图片大小", "模版说明"}));

    // The layout box is a labelled field; the two-column layout is chosen through it.
    auto *layout = ed->layoutForm()->controlAs<QComboBox>(QStringLiteral("layout"));
    QVERIFY(layout);
    QCOMPARE(layout->accessibleName(), QStringLiteral("报价单格式"));
    QCOMPARE(layout->count(), 5);
    // Chosen by its text, and the next check ties that text to index 3, the number under which
    // shippedTemplates() exports the same layout.
    layout->setCurrentIndex(layout->findText(QStringLiteral("双排列表格式")));
    QCOMPARE(ed->layoutIndex(), 3);

    // An edit of the header not saved yet is saved before the export.
    auto *payment = ed->form()->controlAs<QLineEdit>(QStringLiteral("payment"));
    QVERIFY(payment);
    payment->clear();
    QTest::keyClicks(payment, QStringLiteral("L/C AT SIGHT"));
    emit payment->editingFinished(); // as when the field loses the focus
    excelItem(ed, ExcelCommand::Export)->trigger();
    // trigger() returns only after the export is done, so the results can be checked at once. A
    // message box at this point would mean a refusal or an error.
    QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join('|')));
    const QString written = path(kind + QStringLiteral("-menu.xlsx"));
    QCOMPARE(opened, QStringList{written});
    QVERIFY(asked.endsWith(QStringLiteral("Q1.xlsx")));
    DbError err;
    // Read back through the database and not from the window, to show that the edit was really
    // saved.
    auto q = env->db.exec(QStringLiteral("select payment from price where pricelist_id='Q1'"), {}, &err);
    QVERIFY(q && q->next());
    QCOMPARE(q->value(0).toString(), QStringLiteral("L/C AT SIGHT"));
    // The shipped two-column template: products 1 and 2 side by side in the first block.
    excel::Workbook b;
    QString error;
    QVERIFY2(b.load(written, &error), qPrintable(error));
    const excel::Sheet &s = b.sheet(0);
    // Each pair takes a block of seven rows in this template: the item numbers of the first pair
    // stand in row 12, those of the second in row 12 + 7 = 19. The picture of the first pair is in
    // the row above its item number.
    QCOMPARE(cellText(s.cell(12, 2)), QStringLiteral("G-1"));
    QCOMPARE(cellText(s.cell(12, 7)), QStringLiteral("G-2"));
    QCOMPARE(cellText(s.cell(19, 2)), QStringLiteral("G-3"));
    QVERIFY(s.pictureAt(11, 1));

    // Refusals through the menu write nothing: the approval switch on and not approved, then
    // a snapshot without the export right.
    QFile::remove(written);
    opened.clear();
    QVERIFY(exec(env->db, QStringLiteral("update yuqi set bjsp=:on"), {{QStringLiteral("on"), true}}));
    // The switch was changed directly in the table, so the data set that is already open has to be
    // read again before the editor can see the new value.
    QVERIFY(dtmdlDocument->adodtstYuqi->requery());
    excelItem(ed, ExcelCommand::Export)->trigger();
    QCOMPARE(boxes.shown.value(0), QStringLiteral("该报价单未审批过，请先审批。"));
    // The switch goes back before the next step. Otherwise the still unapproved Q1 would have two
    // reasons for a refusal, and the test could not tell which one was reported.
    QVERIFY(exec(env->db, QStringLiteral("update yuqi set bjsp=:off"), {{QStringLiteral("off"), false}}));
    QVERIFY(dtmdlDocument->adodtstYuqi->requery());
    // Replaces the rights held by the open editor, which take effect without opening it again.
    ed->setRights(quoteRights(false));
    excelItem(ed, ExcelCommand::Export)->trigger();
    QCOMPARE(boxes.shown.value(1), QStringLiteral("您没有导出数据的权限。"));
    QVERIFY(!QFileInfo::exists(written));
    QVERIFY(opened.isEmpty());

    // 修改EXCEL模版 and 模版说明 open the files in the desktop's program.
    excelItem(ed, ExcelCommand::EditTemplate)->trigger();
    // Both commands run while the export right is still withdrawn, so they do not depend on it.
    // The first opens the template of the layout chosen above, the second the guide.
    excelItem(ed, ExcelCommand::Guide)->trigger();
    QCOMPARE(opened, (QStringList{QDir(excel::excelTemplateFolder()).filePath(QStringLiteral("TwoColumnPrice.xlsx")),
                                  QDir(excel::excelTemplateFolder()).filePath(QStringLiteral("报价单.xlsx"))}));
}

// 自定义格式: the user picks the template. An .xls is asked to be saved as .xlsx first and
// nothing is written; an .xlsx is filled, its pictures sized by the section of its file name.
void TestQuotationExcel::customLayout()
{
    EXCEL_ENV(env);
    kvtest::grant(Right::xiaoshou);
    kvtest::MessageBoxes boxes;
    const QString picked = path(QStringLiteral("客户报价单.xlsx"));
    // The picked file has the same name for both databases, and copying onto an existing file
    // fails, so the copy of the earlier row is removed.
    QFile::remove(picked);
    QVERIFY(QFile::copy(path("single.xlsx"), picked));
    // The file must exist before it can be loaded and changed. shippedTemplates() reads the same
    // excel.ini later; the new section bears the picked file's name and so leaves the sections of
    // the layouts alone.
    QVERIFY(excel::ensureExcelIni(excel::excelIniPath()));
    kv::ini::GbkIni ini;
    QVERIFY(ini.load(excel::excelIniPath()));
    ini.setValue(QStringLiteral("客户报价单.xlsx"), QStringLiteral("产品图片宽"), QStringLiteral("60"));
    ini.setValue(QStringLiteral("客户报价单.xlsx"), QStringLiteral("产品图片高"), QStringLiteral("60"));
    QVERIFY(ini.save(excel::excelIniPath()));
    QString pick = path(QStringLiteral("客户报价单.xls"));
    QStringList opened;
    setExcelDialogHooks({.saveTarget = [&](QWidget *, const QString &) { return path(kind + QStringLiteral("-custom.xlsx")); },
                         .pickTemplate = [&](QWidget *) { return pick; },
                         .openFile = [&](const QUrl &u) {
                             opened << u.toLocalFile();
                             return true;
                         }});
    TfrmPriceEdit *ed = openQuote(QStringLiteral("Q1"));
    QVERIFY(ed);
    auto *layout = ed->layoutForm()->controlAs<QComboBox>(QStringLiteral("layout"));
    QVERIFY(layout);
    layout->setCurrentIndex(layout->findText(QStringLiteral("自定义格式")));
    const QString written = path(kind + QStringLiteral("-custom.xlsx"));
    QFile::remove(written);
    excelItem(ed, ExcelCommand::Export)->trigger();
    QCOMPARE(boxes.shown.size(), 1);
    QVERIFY2(boxes.shown.first().contains(QStringLiteral("另存为.xlsx")), qPrintable(boxes.shown.first()));
    QVERIFY(!QFileInfo::exists(written));

    pick = picked;
    excelItem(ed, ExcelCommand::Export)->trigger();
    // Still the one message of the first attempt: the second export has shown none.
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(opened, QStringList{written});
    excel::Workbook b;
    QString error;
    QVERIFY2(b.load(written, &error), qPrintable(error));
    const excel::Picture *p = b.sheet(0).pictureAt(3, 1);
    QVERIFY(p);
    QCOMPARE(QImage::fromData(p->data).size(), QSize(60, 40)); // 600 × 400 into 60 × 60: 60/600
}

void TestQuotationExcel::shippedTemplates_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("layout");
    // The photo keeps its proportions, so the smaller of the two ratios counts. For the box 80 ×
    // 50 these are 80/600 = 0.133 and 50/400 = 0.125, and the result is 75 × 50.
    QTest::addColumn<QSize>("picture"); // G-1's 600 × 400 photo in the shipped excel.ini's box
    QTest::addColumn<int>("module");    // the kind whose templates (inquiries: _c)
    QTest::newRow("汇总一格式") << "sqlite" << 0 << QSize(150, 100) << 2; // 230 × 100: 100/400
    QTest::newRow("汇总二格式") << "sqlite" << 1 << QSize(75, 50) << 2;   // 80 × 50: 50/400
    QTest::newRow("详细格式") << "sqlite" << 2 << QSize(300, 200) << 2;   // 300 × 200: 1/2
    QTest::newRow("双排列表格式") << "sqlite" << 3 << QSize(150, 100) << 2;
    // The inquiry's own sections (询价单1 …) of the shipped excel.ini hold the same boxes.
    QTest::newRow("询价 汇总一格式") << "sqlite" << 0 << QSize(150, 100) << 20;
    QTest::newRow("询价 汇总二格式") << "sqlite" << 1 << QSize(75, 50) << 20;
    QTest::newRow("询价 详细格式") << "sqlite" << 2 << QSize(300, 200) << 20;
    QTest::newRow("询价 双列图片格式") << "sqlite" << 3 << QSize(150, 100) << 20;
}

void TestQuotationExcel::shippedTemplates()
{
    EXCEL_ENV(env);
    QFETCH(int, layout);
    QFETCH(QSize, picture);
    QFETCH(int, module);
    const KindSpec &spec = kindFor(module);
    const auto tmpl = excelTemplate(spec, layout);
    QVERIFY(tmpl);
    // The inquiry has template files of its own, told apart by the ending _c, and the quotation
    // must not get one of them.
    QCOMPARE(tmpl->file.endsWith(QStringLiteral("_c.xlsx")), module == 20);
    const QString target = path(QStringLiteral("shipped%1-%2.xlsx").arg(layout).arg(module));
    // Both kinds export the same stored Q1, so the rows differ only in the template, the field
    // mapping and the section of the settings.
    const ExcelExportResult res = run(env, QStringLiteral("Q1"), *tmpl, {true, true}, target, excel::excelIniPath(), nullptr, spec);
    QVERIFY2(res.ok, qPrintable(res.error));
    const int pictures = 3; // logo, seal and G-1's picture
    QCOMPARE(res.pictures, pictures);
    excel::Workbook b;
    QString error;
    QVERIFY2(b.load(target, &error), qPrintable(error));
    // No marker is left over.
    const excel::Sheet &s = b.sheet(0);
    // Scans the first sheet for an opening brace, which would be the trace of an alias that the
    // export does not know or has not reached.
    for (int r = 1; r <= s.rowCount(); ++r)
        for (int c = 1; c <= s.columnCount(); ++c)
            QVERIFY2(!cellText(s.cell(r, c)).contains(QLatin1Char('{')), qPrintable(cellText(s.cell(r, c))));
    QCOMPARE(s.pictures.size(), pictures);
    QList<QSize> sizes;
    for (const excel::Picture &p : s.pictures)
        sizes << QImage::fromData(p.data).size();
    // The order of the pictures is left open. The expected size only has to be among the three,
    // since the logo and the seal have sizes of their own.
    QVERIFY2(sizes.contains(picture), qPrintable(QStringLiteral("%1 pictures").arg(sizes.size())));
    // The guide opens as a workbook too.
    QVERIFY(b.load(QDir(excel::excelTemplateFolder()).filePath(spec.excelGuide), &error));
    QVERIFY(QFileInfo::exists(QDir(excel::excelTemplateFolder()).filePath(QStringLiteral("excel.ini"))));
}

// ---- the picture sizes -----------------------------------------------------------------------------

void TestQuotationExcel::pictureSizeWindow()
{
    kvtest::MessageBoxes boxes;
    // Nothing here creates the folder sizes, so the window has to manage without the folder as
    // well as without the file.
    const QString ini = path(QStringLiteral("sizes/excel.ini"));
    {
        // A missing file starts with the defaults.
        TfrmPicAdj dlg(nullptr, ini);
        QVERIFY(dlg.textEdit()->toPlainText().contains(QStringLiteral("[报价单2]\n产品图片宽=80\n产品图片高=50")));
        QVERIFY(dlg.explanation().contains(QStringLiteral("[]里必须是文件全名")));
        QCOMPARE(dlg.textEdit()->accessibleName(), QStringLiteral("图片大小设置"));
        dlg.textEdit()->setPlainText(dlg.textEdit()->toPlainText() + QStringLiteral("\n[客户报价单.xlsx]\n产品图片宽=120\n产品图片高=90\n"));
        dlg.show();
        QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }
    // Read back through the function that the export settings use, keyed by the full file name.
    // The next check shows that a default section survived the edit.
    QCOMPARE(excel::pictureBox(ini, QStringLiteral("客户报价单.xlsx")), QSize(120, 90));
    QCOMPARE(excel::pictureBox(ini, QStringLiteral("报价单3")), QSize(300, 200));
    QFile f(ini);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    // Closed before the second window opens: an open handle could get in the way of writing the
    // file on Windows, and the same QFile is opened again at the end.
    f.close();
    QVERIFY(saved.contains(QByteArray("[\xBF\xCD\xBB\xA7"))); // 客户 in GBK
    // The text box separates lines with a bare line feed, but the file gets Windows line ends.
    QVERIFY(saved.contains("\r\n"));
    {
        // Text that GBK cannot hold: a message, nothing saved, the window stays.
        TfrmPicAdj dlg(nullptr, ini);
        dlg.textEdit()->setPlainText(QStringLiteral("[报价单1]\n产品图片宽=1 ✓😀\n"));
        dlg.show();
        QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
        QVERIFY(dlg.isVisible());
        // One message in all, so the first window saved without showing any.
        QCOMPARE(boxes.shown.size(), 1);
        QVERIFY(boxes.shown.first().contains(QStringLiteral("GBK")));
    }
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Compared byte for byte: a failed save must not shorten the file or replace part of it.
    QCOMPARE(f.readAll(), saved);
}

// Creates the application object that the windows need and runs the slots. The include after it
// brings in the generated meta-object code, which is needed because the class with Q_OBJECT is
// declared in a source file and not in a header.
QTEST_MAIN(TestQuotationExcel)
#include "test_quotationexcel.moc"
