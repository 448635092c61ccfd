// The export contract editor's Excel output: the checks of 导出EXCEL by kind, switch and
// state; the template of each format (the same for every kind); the workbook filled from the
// contract (aliases of the header and the lines, the letterhead of the contract's own
// company, the catalogue's pictures by item number, the carton in the contract's unit,
// prices only for those who may see them); the shipped templates; and the editor's format
// box and Excel menu driven through their controls.
#include "app/install.h"
#include "contracts/export/contractedit.h"
#include "contracts/export/contractexcel.h"
#include "contracts/export/contractoutput.h"
#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/session.h"
#include "data/rights.h"
#include "forms/form.h"
#include "lists/recordcommands.h"
#include "platform/excel/excelcell.h"
#include "platform/excel/excelini.h"
#include "printing/excelfolder.h"
#include "platform/excel/workbook.h"
#include "printing/printhub.h"
#include "quotations/quotation/quotationexcelmenu.h"
#include "shell/shellfixture.h"
#include "support/messageboxes.h"
#include "support/letterheads.h"
#include "support/picturefiles.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <xlsxwriter.h>

using namespace kv;
using namespace kv::contracts;
using excel::cellText;
using quotations::ExcelCommand;
using quotations::ExcelExportResult;

namespace {

// Encodes a plain one-colour picture into bytes in the given format. The calls here keep the
// default, so the seeded photo is a JPEG, and its colour may come back a few steps off.
QByteArray picture(int w, int h, QColor colour, const char *format = "jpeg") { return kvtest::qtEncoded(kvtest::plainPicture(w, h, colour), format); }

// Decodes the stored bytes and samples one pixel a little inside the corner. A missing picture
// gives an invalid QColor, so the caller's comparison fails with a message instead of crashing on
// a null pointer. The pictures must be at least 3 × 3 pixels for the sample to exist.
QColor colourOf(const excel::Picture *p) { return p ? QImage::fromData(p->data).pixelColor(2, 2) : QColor(); }

bool exec(const Db &db, const QString &sql, const QVariantMap &p = {}) { return shelltest::exec(db, sql, p); }

// Company 02 with a blue logo and a green seal (the seeded company 01 gets a red logo, so a
// letterhead taken from the wrong company shows). Customer C1. Contracts of 张三:
//   S'1 (export, metric, company 02): G-1, G-2, G-3 by line number (stored out of order);
//        the catalogue holds a picture for "g-1" only;
//   S2  (export, imperial): one line 24 × 16 × 20;
//   J1  (import contract, metric): one line G-2.
bool fill(const Db &db)
{
    using kvtest::insert;
    // Each step runs only if the one before it succeeded, and the first failure makes fill return
    // false.
    if (!shelltest::seedPersons(db)
        || !shelltest::addPermits(db, QStringLiteral("002"), {{"出口合同", 13, 12, true, "全部"}, {"进口合同", 14, 12, true, "全部"}}))
        return false;
    // The customer's address and fax are seeded here and not in the contract rows below, which
    // carry only cust_id. The values expected in the exported header therefore have to come from
    // the customer's record.
    if (!kvtest::addLetterheads(db)
        || !insert(db, QStringLiteral("customer"), {{QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("customer"), QStringLiteral("C1 Trading Ltd")},
                                                    {QStringLiteral("brief"), QStringLiteral("C1")}, {QStringLiteral("fenlei"), QStringLiteral("客户")},
                                                    {QStringLiteral("catrgory"), QStringLiteral("国外客户")}, {QStringLiteral("address"), QStringLiteral("1 Harbour Road")},
                                                    {QStringLiteral("fax"), QStringLiteral("+1-555-0100")}}))
        return false;
    // Inserts a contract header with its number, type and unit as given, and everything else the
    // same. The amount is fixed at 1150 whatever the lines add up to. For S'1 they make 250 + 300
    // + 400 = 950, so a 1150 in the workbook shows the stored total was used, not a sum of the
    // lines.
    auto contract = [&](const char *no, const char *kind, const char *metric) {
        return insert(db, QStringLiteral("contract"), {{QStringLiteral("cntr_id"), QString::fromUtf8(no)}, {QStringLiteral("cntr_type"), QString::fromUtf8(kind)},
                                                       {QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("company_id"), QStringLiteral("02")},
                                                       {QStringLiteral("salesman"), QStringLiteral("张三")}, {QStringLiteral("zt"), QStringLiteral("未审批")},
                                                       {QStringLiteral("paixv"), QStringLiteral("序号")}, {QStringLiteral("metric"), QString::fromUtf8(metric)},
                                                       {QStringLiteral("curency"), QStringLiteral("USD")}, {QStringLiteral("payment"), QStringLiteral("T/T")},
                                                       {QStringLiteral("order_id"), QStringLiteral("PO-7")}, {QStringLiteral("amount"), 1150.0},
                                                       {QStringLiteral("delivery"), QDateTime(QDate(2026, 3, 1), QTime(0, 0))}});
    };
    // Inserts one line of a contract. The quantity is fixed at 100 and the amount follows from it,
    // so a price of 2.5 is stored with an amount of 250. The carton's sides are plain numbers;
    // their unit is that of the contract's metric field.
    auto line = [&](const char *no, int item, const char *gsitem, double price, double l, double w, double h) {
        return insert(db, QStringLiteral("cdetails"), {{QStringLiteral("cntr_id"), QString::fromUtf8(no)}, {QStringLiteral("item"), item},
                                                       {QStringLiteral("gsitem"), QString::fromUtf8(gsitem)}, {QStringLiteral("unitprice"), price},
                                                       {QStringLiteral("quantity"), 100}, {QStringLiteral("amount"), price * 100},
                                                       {QStringLiteral("inner"), 6}, {QStringLiteral("length"), l}, {QStringLiteral("width"), w},
                                                       {QStringLiteral("height"), h}, {QStringLiteral("description_c"), QStringLiteral("杯子")},
                                                       {QStringLiteral("delivery"), QDateTime(QDate(2026, 3, 1), QTime(0, 0))}});
    };
    // The && chain runs from left to right, so the lines of S'1 are stored in the order 2, 1, 3,
    // and an export that merely kept the stored order would put G-2 first. The photo's key differs
    // from the line's item number in case, "g-1" against "G-1", which makes the picture check
    // cover a match that ignores case.
    return contract("S'1", "出口合同", "公制") && line("S'1", 2, "G-2", 3, 60, 40, 50) && line("S'1", 1, "G-1", 2.5, 60, 40, 50)
           && line("S'1", 3, "G-3", 4, 60, 40, 50)
           && insert(db, QStringLiteral("photo"), {{QStringLiteral("bianhao"), QStringLiteral("g-1")}, {QStringLiteral("photo"), picture(600, 400, Qt::darkYellow)}})
           && contract("S2", "出口合同", "英制") && line("S2", 1, "H-1", 1, 24, 16, 20)
           && contract("J1", "进口合同", "公制") && line("J1", 1, "G-2", 3, 60, 40, 50);
}

// A template with every alias the test reads: the header in row 1, the product block in
// row 3, a sum of the amounts in row 4.
bool writeTemplate(const QString &path)
{
    // libxlsxwriter counts rows and columns from 0, while the workbook reader used by the tests
    // counts from 1. What is written at row 2, column 3 here is read back as cell(3, 4).
    lxw_workbook *wb = workbook_new(path.toUtf8().constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "S");
    // The order of this array is fixed by exportEvery, which reads the header cells by column
    // number. The third and fourth entries are the markers for the logo and the seal; they have no
    // braces, and pictures are expected in their cells.
    const char *header[] = {"{Main.编号}", "{Company.中文公司名称}", "公司标志", "法人签章", "{Main.客户地址}", "{Main.传真}",
                            "{Main.客户订单}", "{Main.总金额}"};
    // The bound of 8 must match the length of the array; the same holds for the product loop
    // below.
    for (int c = 0; c < 8; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), header[c], nullptr);
    // The picture marker must stay first and the other aliases in this order, because exportEvery
    // and imperial look for them in columns 1 to 8 of the line rows. The carton, for example, is
    // expected in column 5.
    const char *product[] = {"{Product.产品图片}", "{Product.公司货号}", "{Product.单价}", "{Product.金额}", "{Product.箱规}",
                             "{Product.数量}", "{Product.内盒数量}", "{Product.中文商品名称}"};
    for (int c = 0; c < 8; ++c)
        worksheet_write_string(ws, 2, lxw_col_t(c), product[c], nullptr);
    // The formula sits directly under the single product row. The three lines of S'1 are expected
    // in rows 3 to 5, and the amount 300 of the second in row 4, column 4, so that check also
    // proves the line rows displaced this cell instead of leaving the sum in place.
    worksheet_write_formula(ws, 3, 3, "=SUM(D3:D3)", nullptr);
    // The name Details covers just the row holding the product aliases. Its sheet part must match
    // the worksheet's name, "S", and its range must be changed with the product row if that moves
    // or grows.
    workbook_define_name(wb, "Details", "=S!$A$3:$H$3");
    // Closing is what writes the file, so a path that can't be written shows up here. It also
    // frees the workbook together with its worksheet, and neither pointer may be used afterwards.
    return workbook_close(wb) == LXW_NO_ERROR;
}

// Opens an export contract (module 4) in the editor. The caller must check the result for null
// before using it. The tests leave the window open, and cleanup closes it.
TfrmContractEdit *openContract(const QString &no)
{
    lists::RecordRequest r;
    r.moduleCode = 4;
    r.key = no;
    return TfrmContractEdit::open(r);
}

// An item of the editor's Excel menu, found through its button.
QAction *excelItem(TfrmContractEdit *ed, ExcelCommand command)
{
    // Items are matched by the command number stored as their data. The export item is also
    // accepted by its text, so it is found even when its data holds something else. The result is
    // null if nothing matches, and the action still belongs to the menu.
    for (QAction *a : ed->excelButton()->menu()->actions())
        if (a->data() == QVariant(int(command)) || (command == ExcelCommand::Export && a->text() == QStringLiteral("导出EXCEL")))
            return a;
    return nullptr;
}

} // namespace

// Qt Test calls initTestCase once and then init and cleanup around every data row. The folder dir_
// lasts for the whole run, so a template written once serves many rows, and targets carry the
// database kind, format or data tag in their names to keep the results of different rows apart.
class TestContractExcel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        installKinds();
        // Templates and exported workbooks all go into this folder, so nothing after this can work
        // without it.
        QVERIFY(dir_.isValid());
        // The installation folder with the shipped Excel templates.
        qputenv("KORVALIS_HOME", kvtest::tempHome().toUtf8());
        // If KORVALIS_SOURCE_DIR isn't set, the path shrinks to "/templates/ExcelTemplate", and
        // the check below fails with that path as its message.
        const QDir source(qEnvironmentVariable("KORVALIS_SOURCE_DIR") + QStringLiteral("/templates/ExcelTemplate"));
        QVERIFY2(source.exists(), qPrintable(source.path()));
        // QFile::copy doesn't create folders, so the target folder has to exist before the loop.
        // It also refuses to overwrite, which means the folder must not already hold files of the
        // same names.
        QDir().mkpath(excel::excelTemplateFolder());
        for (const QString &f : source.entryList(QDir::Files))
            QVERIFY(QFile::copy(source.filePath(f), QDir(excel::excelTemplateFolder()).filePath(f)));
        // This one template is shared by exportEvery and imperial; they only read it and write to
        // targets of their own.
        QVERIFY(writeTemplate(path(QStringLiteral("every.xlsx"))));
    }
    void init()
    {
        // The session is global state, so it is started and given its user level again before each
        // row instead of relying on what the previous row left.
        kvtest::startSession();
        session().CurrentUserLevel = 2;
    }
    void cleanup()
    {
        // The hooks set by the editor tests capture local variables by reference, which are gone
        // once the test function returns. Resetting them here also covers a test that left early
        // through a failed QVERIFY.
        quotations::setExcelDialogHooks({});
        // The editor tests don't close their window themselves, so an editor still open after a
        // pass or an early failure is closed here, before the next row opens one.
        kvtest::closeQuietly(TfrmContractEdit::instance());
        printHub = nullptr;
    }

    // ---- checks and templates -----------------------------------------------------------------

    void refusals_data()
    {
        // The kind is a module number: 4 for export contracts, 6 for import contracts and 11 for
        // proforma invoices.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("exportRight");
        QTest::addColumn<bool>("switchOn"); // the kind's own switch
        QTest::addColumn<QString>("zt");
        QTest::addColumn<QString>("expected");
        const QString noRight = QStringLiteral("您没有打印合同的权限。"), unapproved = QStringLiteral("该合同未审批过，请先审批后再打印。");
        const QString A = QStringLiteral("已审批"), N = QStringLiteral("未审批");
        QTest::newRow("no right") << 4 << false << false << A << noRight;
        // Both refusals apply to this row, a missing right and an unapproved contract with the
        // switch on. Expecting the message about the right fixes the order of the two checks.
        QTest::newRow("right before approval") << 6 << false << true << N << noRight;
        QTest::newRow("export, switch on, new") << 4 << true << true << N << unapproved;
        QTest::newRow("export, switch on, approved") << 4 << true << true << A << QString();
        QTest::newRow("export, switch off, new") << 4 << true << false << N << QString();
        QTest::newRow("import, its switch on, new") << 6 << true << true << N << unapproved;
        QTest::newRow("import, its switch off") << 6 << true << false << N << QString();
        // A proforma invoice has no approval: whatever switch is on.
        QTest::newRow("proforma, new") << 11 << true << true << N << QString();
    }
    void refusals()
    {
        QFETCH(int, kind);
        QFETCH(bool, exportRight);
        QFETCH(bool, switchOn);
        QFETCH(QString, zt);
        QFETCH(QString, expected);
        // No refusal is turned into an empty string, so an empty expected column means the export
        // may go ahead.
        QCOMPARE(contractExcelRefusal(contractSpecFor(kind), exportRight, switchOn, zt).value_or(QString()), expected);
    }

    void templates_data()
    {
        // The format is the position in the editor's format box, counted from 0. A picked file
        // matters only to position 4, the custom format.
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("file");    // "" = none
        QTest::addColumn<QString>("section");
        QTest::newRow("格式一") << 0 << QString() << "SalesCfm1.xlsx" << "出口合同1";
        QTest::newRow("格式三") << 2 << QString() << "SalesCfm3.xlsx" << "出口合同3";
        QTest::newRow("格式四") << 3 << QString() << "SalesCfm4.xlsx" << "出口合同4";
        // A picked template has no section name of its own, so its file name, with the extension
        // but without the folder, is expected as the section.
        QTest::newRow("自定义, picked") << 4 << "/x/客户合同.xlsx" << "客户合同.xlsx" << "客户合同.xlsx";
        QTest::newRow("自定义, nothing picked") << 4 << QString() << QString() << QString();
        QTest::newRow("制作要求") << 5 << QString() << QString() << QString();
        QTest::newRow("形式发票一") << 6 << QString() << "Proforma1.xlsx" << "形式发票1";
        QTest::newRow("形式发票二") << 7 << QString() << "Proforma2.xlsx" << "形式发票2";
        // With 8 formats the positions run from 0 to 7, so 8 is the first one outside.
        QTest::newRow("out of range") << 8 << QString() << QString() << QString();
    }
    void templates()
    {
        QFETCH(int, format);
        QFETCH(QString, picked);
        QFETCH(QString, file);
        QFETCH(QString, section);
        const auto t = contractExcelTemplate(format, picked);
        // An empty file column stands for a format with no template, and only a template that
        // exists is looked into.
        QCOMPARE(bool(t), !file.isEmpty());
        if (t) {
            // Only the file name is compared, since the folder depends on where the templates are
            // installed.
            QCOMPARE(QFileInfo(t->file).fileName(), file);
            QCOMPARE(t->section, section);
        }
        // Guards the table above: with a ninth format, position 8 would no longer be out of range.
        QCOMPARE(contractFormats().size(), 8);
    }

    // ---- the workbook ---------------------------------------------------------------------------

    void exportEvery_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("prices");
        // The database kind is a column of its own here, because each kind is combined with prices
        // shown and hidden, giving four rows.
        for (const char *k : {"sqlite", "postgres"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 prices").arg(QLatin1String(k)))) << QString::fromLatin1(k) << true;
            QTest::newRow(qPrintable(QStringLiteral("%1 no prices").arg(QLatin1String(k)))) << QString::fromLatin1(k) << false;
        }
    }
    void exportEvery()
    {
        QFETCH(QString, kind);
        QFETCH(bool, prices);
        KV_WINDOW_ENV_OF(env, kind, fill);
        // The bool is formatted as 1 or 0, which gives names such as "every-sqlite-1.xlsx" and a
        // separate file for each of the four rows.
        const QString target = path(QStringLiteral("every-%1-%2.xlsx").arg(kind).arg(prices));
        const ExcelExportResult res = run(env, QStringLiteral("S'1"), path(QStringLiteral("every.xlsx")), prices, target);
        QVERIFY2(res.ok, qPrintable(res.error));
        QCOMPARE(res.rows, 3);
        excel::Workbook b;
        QString error;
        QVERIFY2(b.load(target, &error), qPrintable(error));
        const excel::Sheet &s = b.sheet(0);
        // The header: the contract by its number (holding a quote), its own company, the
        // customer's address and fax, the customer's order, the total.
        QCOMPARE(cellText(s.cell(1, 1)), QStringLiteral("S'1"));
        // The name and both colours belong to company 02. The contract's company_id has to decide
        // them, as the seeded company 01 has a different letterhead.
        QCOMPARE(cellText(s.cell(1, 2)), QStringLiteral("第二公司"));
        // The logo and seal are compared exactly, unlike the JPEG photo further down, which needs
        // a tolerance.
        QCOMPARE(colourOf(s.pictureAt(1, 3)), QColor(Qt::blue));
        QCOMPARE(colourOf(s.pictureAt(1, 4)), QColor(Qt::green));
        QCOMPARE(cellText(s.cell(1, 5)), QStringLiteral("1 Harbour Road"));
        QCOMPARE(cellText(s.cell(1, 6)), QStringLiteral("+1-555-0100"));
        QCOMPARE(cellText(s.cell(1, 7)), QStringLiteral("PO-7"));
        // The total is expected in the rows without prices too: hiding prices empties the unit
        // price and amount of the lines, not this header cell.
        QCOMPARE(cellText(s.cell(1, 8)), QStringLiteral("1150"));
        // The lines by line number: G-1 (2.5 × 100), G-2 (3 × 100), G-3 (4 × 100).
        const char *items[] = {"G-1", "G-2", "G-3"};
        const char *unitPrices[] = {"2.5", "3", "4"};
        const char *amounts[] = {"250", "300", "400"};
        for (int i = 0; i < 3; ++i) {
            // The template's single product row is row 3, so the three lines take rows 3, 4 and 5.
            const int row = 3 + i;
            QCOMPARE(cellText(s.cell(row, 2)), QString::fromLatin1(items[i]));
            // Hidden prices must leave an empty cell. A zero or a leftover alias would fail here.
            QCOMPARE(cellText(s.cell(row, 3)), prices ? QString::fromLatin1(unitPrices[i]) : QString());
            QCOMPARE(cellText(s.cell(row, 4)), prices ? QString::fromLatin1(amounts[i]) : QString());
            QCOMPARE(cellText(s.cell(row, 5)), QStringLiteral("60X40X50CM"));
            QCOMPARE(cellText(s.cell(row, 6)), QStringLiteral("100"));
            QCOMPARE(cellText(s.cell(row, 7)), QStringLiteral("6"));
            QCOMPARE(cellText(s.cell(row, 8)), QStringLiteral("杯子"));
            // Only G-1 has a catalogue picture (stored as "g-1"); every marker is emptied.
            QCOMPARE(bool(s.pictureAt(row, 1)), i == 0);
            QCOMPARE(cellText(s.cell(row, 1)), QString());
        }
        // 600 × 400 into the default 230 × 100 box: 150 × 100.
        QCOMPARE(QImage::fromData(s.pictureAt(3, 1)->data).size(), QSize(150, 100));
        // The stored photo (dark yellow), through JPEG: within a few steps of each channel.
        const QColor seen = colourOf(s.pictureAt(3, 1)), stored = QColor(Qt::darkYellow);
        // Dark yellow is 128, 128, 0, so red and green may lie between 124 and 132, and blue may
        // reach 4.
        QVERIFY(qAbs(seen.red() - stored.red()) <= 4 && qAbs(seen.green() - stored.green()) <= 4 && qAbs(seen.blue() - stored.blue()) <= 4);
        // The count covers the logo, the seal and the photo of G-1. The two lines without a
        // catalogue picture add nothing.
        QCOMPARE(res.pictures, 3);
    }

    // An imperial contract's carton in inches.
    void imperial_data() { kvtest::addDbKinds(); }
    void imperial()
    {
        KV_WINDOW_ENV(env, fill);
        const QString target = path(QStringLiteral("imperial-%1.xlsx").arg(QLatin1String(QTest::currentDataTag())));
        const ExcelExportResult res = run(env, QStringLiteral("S2"), path(QStringLiteral("every.xlsx")), true, target);
        QVERIFY2(res.ok, qPrintable(res.error));
        excel::Workbook b;
        QString error;
        QVERIFY2(b.load(target, &error), qPrintable(error));
        // The numbers are the stored 24, 16 and 20 without conversion; the contract's unit changes
        // only the suffix, from CM to IN.
        QCOMPARE(cellText(b.sheet(0).cell(3, 5)), QStringLiteral("24X16X20IN"));
    }

    // Every shipped template fills without a marker left over, with the logo, the seal and
    // G-1's picture.
    void shippedTemplates_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("format");
        // Positions 4 and 5 are left out: the custom format has no template until one is picked,
        // and 制作要求 has none at all.
        for (int f : {0, 1, 2, 3, 6, 7})
            QTest::newRow(qPrintable(contractFormats().at(f))) << QStringLiteral("sqlite") << f;
    }
    void shippedTemplates()
    {
        QFETCH(QString, kind);
        QFETCH(int, format);
        KV_WINDOW_ENV_OF(env, kind, fill);
        const auto tmpl = contractExcelTemplate(format);
        QVERIFY(tmpl);
        const QString target = path(QStringLiteral("shipped%1.xlsx").arg(format));
        // Unlike the other exports, this one passes the installed ini file and the template's own
        // section, so the picture sizes are looked up the way they are for a shipped template.
        const ExcelExportResult res = run(env, QStringLiteral("S'1"), tmpl->file, true, target, excel::excelIniPath(), tmpl->section);
        QVERIFY2(res.ok, qPrintable(res.error));
        excel::Workbook b;
        QString error;
        QVERIFY2(b.load(target, &error), qPrintable(error));
        const excel::Sheet &s = b.sheet(0);
        // An opening brace anywhere on the sheet betrays an alias that wasn't filled. The logo and
        // seal markers in the style of every.xlsx carry no brace, so this search wouldn't find
        // them; the picture counts below cover those two.
        for (int r = 1; r <= s.rowCount(); ++r)
            for (int c = 1; c <= s.columnCount(); ++c)
                QVERIFY2(!cellText(s.cell(r, c)).contains(QLatin1Char('{')), qPrintable(cellText(s.cell(r, c))));
        // Proforma2 shows no pictures of products.
        const int pictures = format == 7 ? 2 : 3;
        QCOMPARE(res.pictures, pictures);
        // The sheet must hold exactly as many pictures as the export reported, so none was counted
        // without being written.
        QCOMPARE(s.pictures.size(), pictures);
        // This workbook is the guide that the menu's 模版说明 opens; it isn't filled, so the check is
        // only that it can be read.
        QVERIFY(b.load(QDir(excel::excelTemplateFolder()).filePath(QStringLiteral("出口合同.xlsx")), &error));
    }

    // ---- the editor -----------------------------------------------------------------------------

    void editorMenu_data() { kvtest::addDbKinds(); }
    void editorMenu()
    {
        KV_WINDOW_ENV(env, fill);
        const QString tag = QLatin1String(QTest::currentDataTag());
        kvtest::grant(Right::xiaoshou);
        // Collects the texts of message boxes in the order they appear. The checks below rely on
        // that order, reading the first refusal at index 0 and the second at index 1.
        kvtest::MessageBoxes boxes;
        QStringList opened;
        QString asked;
        // Stands in for the save dialog: it records the suggested name and answers with a fixed
        // path, so the export runs through without waiting for a user.
        quotations::setExcelDialogHooks({.saveTarget = [&](QWidget *, const QString &suggested) {
                                             asked = suggested;
                                             return path(QStringLiteral("menu-") + tag); // no extension: .xlsx is added
                                         },
                                         .pickTemplate = {},
                                         .openFile = [&](const QUrl &u) {
                                             // Records the file instead of starting a program and
                                             // reports success. The list then shows which files
                                             // were opened and in what order.
                                             opened << u.toLocalFile();
                                             return true;
                                         }});
        TfrmContractEdit *ed = openContract(QStringLiteral("S'1"));
        QVERIFY(ed);
        ed->show();
        QVERIFY(QTest::qWaitForWindowExposed(ed));
        QToolButton *button = ed->excelButton();
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("输出EXCEL格式"));
        QStringList items;
        for (QAction *a : button->menu()->actions())
            items << a->text();
        QCOMPARE(items, (QStringList{"导出EXCEL", "修改EXCEL模版", "调整EXCEL产品图片大小", "模版说明"}));

        // The format box through the keyboard: "格式三".
        QComboBox *format = ed->formatBox();
        QCOMPARE(format->accessibleName(), QStringLiteral("打印格式"));
        format->setFocus();
        // Two steps down must lead from the first format to the third, so this also relies on the
        // box starting at position 0.
        QTest::keyClick(format, Qt::Key_Down);
        QTest::keyClick(format, Qt::Key_Down);
        QCOMPARE(format->currentText(), QStringLiteral("格式三"));

        // An edit of the header not saved yet is saved before the export.
        auto *order = ed->form()->controlAs<QLineEdit>(QStringLiteral("order_id"));
        QVERIFY(order);
        // The field holds PO-7 from the seeded contract. It is emptied first, as the typed text
        // would otherwise be added to it.
        order->clear();
        QTest::keyClicks(order, QStringLiteral("PO-8"));
        // A line edit reports editingFinished on Enter or when it loses focus. Typed characters
        // alone do neither, so the signal is sent by hand.
        emit order->editingFinished();
        excelItem(ed, ExcelCommand::Export)->trigger();
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join('|')));
        // The hook answered without an extension, so finding the file under this name shows that
        // ".xlsx" was added.
        const QString written = path(QStringLiteral("menu-%1.xlsx").arg(tag));
        QCOMPARE(opened, QStringList{written});
        QVERIFY(asked.endsWith(QStringLiteral("S'1.xlsx")));
        // Reads the order number back from the database, because a workbook filled straight from
        // the form could show PO-8 without the contract having been saved.
        QCOMPARE(kvtest::firstValue(env->db, QStringLiteral("select order_id from contract where cntr_id=:c"), {{QStringLiteral("c"), QStringLiteral("S'1")}}).toString(),
                 QStringLiteral("PO-8"));
        excel::Workbook b;
        QString error;
        QVERIFY2(b.load(written, &error), qPrintable(error));
        // Where the customer's order stands depends on the shipped template, so the whole sheet is
        // searched instead of one fixed cell.
        bool found = false;
        const excel::Sheet &s = b.sheet(0);
        for (int r = 1; r <= s.rowCount() && !found; ++r)
            for (int c = 1; c <= s.columnCount(); ++c)
                found = found || cellText(s.cell(r, c)) == QStringLiteral("PO-8");
        QVERIFY(found);

        // "制作要求" has no Excel template: the button is disabled.
        QTest::keyClick(format, Qt::Key_Down);
        // Three steps down go from position 2 through 3 and the custom format at 4 to 5. The two
        // steps up below return to 3, which also shows that the button becomes usable again.
        QTest::keyClick(format, Qt::Key_Down);
        QTest::keyClick(format, Qt::Key_Down);
        QCOMPARE(format->currentText(), QStringLiteral("制作要求"));
        QVERIFY(!button->isEnabled());
        QTest::keyClick(format, Qt::Key_Up);
        QTest::keyClick(format, Qt::Key_Up);
        QCOMPARE(format->currentText(), QStringLiteral("格式四"));
        QVERIFY(button->isEnabled());

        // Refusals write nothing: the approval switch on and not approved, then a snapshot
        // without the export right.
        QFile::remove(written);
        opened.clear();
        // The field sp is the approval switch for export contracts. S'1 is still 未审批, so turning
        // it on is enough for a refusal.
        QVERIFY(exec(env->db, QStringLiteral("update yuqi set sp=:on"), {{QStringLiteral("on"), true}}));
        // The update went straight to the database, so the open dataset has to be queried again
        // before the editor can see the new switch.
        QVERIFY(dtmdlDocument->adodtstYuqi->requery());
        excelItem(ed, ExcelCommand::Export)->trigger();
        QCOMPARE(boxes.shown.value(0), QStringLiteral("该合同未审批过，请先审批后再打印。"));
        // With the switch off again, the missing right is the only reason left for the next
        // refusal.
        QVERIFY(exec(env->db, QStringLiteral("update yuqi set sp=:off"), {{QStringLiteral("off"), false}}));
        QVERIFY(dtmdlDocument->adodtstYuqi->requery());
        // Starts from a full set of rights and takes away only the export right, so nothing else
        // in the snapshot can explain the refusal.
        ItemRights r = kvtest::itemRights(QStringLiteral("出口合同"), true, QStringLiteral("全部"));
        r.exportRight = false;
        ed->setRights(r);
        excelItem(ed, ExcelCommand::Export)->trigger();
        // value() returns an empty string when no second box appeared, so the comparison fails
        // with a message instead of reading past the end of the list.
        QCOMPARE(boxes.shown.value(1), QStringLiteral("您没有打印合同的权限。"));
        QVERIFY(!QFileInfo::exists(written));
        QVERIFY(opened.isEmpty());

        // 修改EXCEL模版 and 模版说明 open the files in the desktop's program.
        excelItem(ed, ExcelCommand::EditTemplate)->trigger();
        excelItem(ed, ExcelCommand::Guide)->trigger();
        QCOMPARE(opened, (QStringList{QDir(excel::excelTemplateFolder()).filePath(QStringLiteral("SalesCfm4.xlsx")),
                                      QDir(excel::excelTemplateFolder()).filePath(QStringLiteral("出口合同.xlsx"))}));
    }

    // "格式三" on an import contract gives SalesCfm3, whose import switch is its own.
    void importContract_data() { kvtest::addDbKinds(); }
    void importContract()
    {
        KV_WINDOW_ENV(env, fill);
        kvtest::grant(Right::xiaoshou);
        kvtest::MessageBoxes boxes;
        QStringList opened;
        quotations::setExcelDialogHooks({.saveTarget = [&](QWidget *, const QString &) { return path(QStringLiteral("import-") + QLatin1String(QTest::currentDataTag())); },
                                         .pickTemplate = {},
                                         .openFile = [&](const QUrl &u) {
                                             opened << u.toLocalFile();
                                             return true;
                                         }});
        // The export switch on does not hold an import contract back.
        QVERIFY(exec(env->db, QStringLiteral("update yuqi set sp=:on, jksp=:off"), {{QStringLiteral("on"), true}, {QStringLiteral("off"), false}}));
        QVERIFY(dtmdlDocument->adodtstYuqi->requery());
        lists::RecordRequest req;
        req.moduleCode = 6;
        req.key = QStringLiteral("J1");
        TfrmContractEdit *ed = TfrmContractEdit::open(req);
        QVERIFY(ed);
        QCOMPARE(ed->kind().moduleCode, 6);
        // Position 2 is 格式三; import contracts share the template files of export contracts.
        ed->formatBox()->setCurrentIndex(2);
        excelItem(ed, ExcelCommand::EditTemplate)->trigger();
        QCOMPARE(opened.value(0), QDir(excel::excelTemplateFolder()).filePath(QStringLiteral("SalesCfm3.xlsx")));
        excelItem(ed, ExcelCommand::Export)->trigger();
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.shown.join('|')));
        // The first entry is the template opened for editing and the second the workbook just
        // exported, so the order of the two commands matters.
        QCOMPARE(opened.size(), 2);
        QVERIFY(QFileInfo::exists(opened.value(1)));
        QVERIFY(exec(env->db, QStringLiteral("update yuqi set sp=:off"), {{QStringLiteral("off"), false}}));
    }

private:
    // Only builds a path inside the temporary folder; it creates no file and doesn't check for
    // one.
    QString path(const QString &name) const { return dir_.filePath(name); }
    // The export of contract `number` with `file` as template into `target`; pictures sized
    // by `ini` (none: 230 × 100).
    ExcelExportResult run(kvtest::WindowEnv *env, const QString &number, const QString &file, bool prices, const QString &target,
                          const QString &ini = {}, const QString &section = QStringLiteral("x"))
    {
        // The hub is passed to the export by reference, so it has to live until this function
        // returns.
        PrintHub hub(env->db);
        DbError err;
        // The company and the unit are read from the stored contract, not passed in by the tests,
        // so both follow the seeded row. The number is bound as a parameter because S'1 contains a
        // quote.
        auto q = env->db.exec(QStringLiteral("select company_id, metric from contract where cntr_id=:n"), {{QStringLiteral("n"), number}}, &err);
        // A failed query or an unknown number ends here with a default result, before anything is
        // written.
        if (!q || !q->next())
            return {};
        ContractExcelRequest r;
        r.number = number;
        r.companyId = q->value(0).toString();
        r.metric = q->value(1).toString();
        r.tmpl = {file, section, false};
        r.iniPath = ini.isEmpty() ? path(QStringLiteral("none.ini")) : ini;
        r.target = target;
        r.prices = prices;
        return exportContractToExcel(hub, r, nullptr);
    }

    // The folder is deleted with its contents when the test object is destroyed, so exported
    // workbooks can't be looked at after the run unless auto-removal is turned off.
    QTemporaryDir dir_;
};

// Supplies main() with the application object that the editor's widgets need. The moc file
// included below is required because the class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestContractExcel)
#include "test_contractexcel.moc"
