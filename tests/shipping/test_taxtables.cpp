// The tax-refund tables: the exchange cost per dollar (worked examples, a tie at the fourth
// decimal, FOB 0), the cells of a row (leading zeros as text, ratios with a divisor of 0
// empty), both tables written into their templates and read back (rows, footers, frames on
// every cell of a table row, footers only without rows, a missing template), and the dialog
// TfrmTaxPrnChoice on the declaration page driven through its buttons.
#include "data/engine/dataset.h"
#include "data/session.h"
#include "lists/listpage.h"
#include "platform/excel/excelcell.h"
#include "platform/excel/excelzip.h"
#include "platform/excel/workbook.h"
#include "shell/shellfixture.h"
#include "shipping/payment/outputfile.h"
#include "shipping/payment/taxprnchoice.h"
#include "shipping/payment/taxtables.h"
#include "support/messageboxes.h"
#include "support/session.h"
#include "support/testdb.h"
#include "support/windowenv.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace kv;
using namespace kv::shipping;

namespace {

QString sourceTemplate(TaxTable t)
{
    return qEnvironmentVariable("KORVALIS_SOURCE_DIR") + QStringLiteral("/templates/xls/") + taxTableLayout(t).templateFile;
}

// Declaration rows as the page gives them (its calculated fields as columns): 1) codes with
// leading zeros, 100 invoiced at 25 kg net, 2) nothing invoiced and no FOB amount.
std::unique_ptr<Dataset> declarations(const Db &db, bool withRows)
{
    auto d = std::make_unique<Dataset>(db);
    const QString rows = QStringLiteral(
        "select '000123' as jinhuono, '01' as taxinvitemno, '0012345678' as hscode, '个' as 中文单位, 100.0 as 开票数量,"
        " 40.0 as kgrmb, 1000.0 as taxamt, '千克' as kgunit, 25.0 as net, '0077' as fileno, 130.0 as usdfobamt,"
        " 17.0 as addtaxrate, 13.0 as taxrate, 1 as k"
        " union all select 'J2', '2', '9503', '套', 0.0, null, 500.0, '千克', 0.0, 'F2', 0.0, 13.0, 13.0, 2");
    d->setSql(withRows ? QStringLiteral("select * from (%1) x order by k").arg(rows)
                       : QStringLiteral("select * from (%1) x where k > 9").arg(rows));
    d->setReadOnly(true);
    return d;
}

QString text(const excel::Sheet &s, int row, int col) { return excel::cellText(s.cell(row, col)); }

// Whether the cell's style draws a thin line on its four sides (styles.xml read directly).
bool framed(const QString &file, const QString &ref)
{
    excel::ZipReader zip;
    if (!zip.open(file))
        return false;
    QByteArray sheet, styles;
    if (zip.read(QStringLiteral("xl/worksheets/sheet1.xml"), &sheet) != excel::ZipReader::Result::Ok
        || zip.read(QStringLiteral("xl/styles.xml"), &styles) != excel::ZipReader::Result::Ok)
        return false;
    const auto cell = QRegularExpression(QStringLiteral("<c r=\"%1\"[^>]* s=\"(\\d+)\"").arg(ref)).match(QString::fromUtf8(sheet));
    if (!cell.hasMatch())
        return false;
    const QString st = QString::fromUtf8(styles);
    const QString xfs = st.mid(st.indexOf(QStringLiteral("<cellXfs")));
    const QStringList xf = xfs.split(QStringLiteral("<xf "));
    const int index = cell.captured(1).toInt();
    if (index + 1 >= xf.size())
        return false;
    const auto border = QRegularExpression(QStringLiteral("borderId=\"(\\d+)\"")).match(xf.at(index + 1));
    const QString borders = st.mid(st.indexOf(QStringLiteral("<borders")), st.indexOf(QStringLiteral("</borders>")) - st.indexOf(QStringLiteral("<borders")));
    const QStringList each = borders.split(QStringLiteral("<border>"));
    const int b = border.hasMatch() ? border.captured(1).toInt() : 0;
    if (b + 1 >= each.size())
        return false;
    const QString line = each.at(b + 1);
    for (const char *side : {"left", "right", "top", "bottom"})
        if (!line.contains(QStringLiteral("<%1 style=\"thin\"").arg(QString::fromLatin1(side))))
            return false;
    return true;
}

} // namespace

class TestTaxTables : public QObject {
    Q_OBJECT
private slots:
    // q ÷ 10000, q the integer nearest taxamt × 10000 × (1 − (VAT − refund)%) ÷ FOB.
    void exchangeCost_data()
    {
        QTest::addColumn<double>("taxamt");
        QTest::addColumn<double>("addtax");
        QTest::addColumn<double>("refund");
        QTest::addColumn<double>("fob");
        QTest::addColumn<double>("cost"); // -1: empty
        // 1000 × 0.96 ÷ 120 = 8; ÷ 130 = 7.384615… → 7.3846.
        QTest::newRow("exact") << 1000.0 << 17.0 << 13.0 << 120.0 << 8.0;
        QTest::newRow("four decimals") << 1000.0 << 17.0 << 13.0 << 130.0 << 7.3846;
        // 2500 × 0.97 ÷ 300 = 8.083333… → 8.0833.
        QTest::newRow("VAT 13, refund 10") << 2500.0 << 13.0 << 10.0 << 300.0 << 8.0833;
        // 1 × 10000 ÷ 4000 = 2.5 → 2 (ties to even; away from zero would give 0.0003).
        QTest::newRow("tie down to even") << 1.0 << 13.0 << 13.0 << 4000.0 << 0.0002;
        // 7 × 10000 ÷ 20000 = 3.5 → 4.
        QTest::newRow("tie up to even") << 7.0 << 13.0 << 13.0 << 20000.0 << 0.0004;
        QTest::newRow("FOB 0") << 1000.0 << 17.0 << 13.0 << 0.0 << -1.0;
    }
    void exchangeCost()
    {
        QFETCH(double, taxamt);
        QFETCH(double, addtax);
        QFETCH(double, refund);
        QFETCH(double, fob);
        QFETCH(double, cost);
        const auto c = exchangeCostPerDollar(taxamt, addtax, refund, fob);
        QCOMPARE(c.has_value(), cost >= 0);
        if (c)
            QCOMPARE(plainDecimal(*c), plainDecimal(cost));
    }

    void decimals_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 100.0 << "100";
        QTest::newRow("half") << 0.25 << "0.25";
        QTest::newRow("third") << 1.0 / 3.0 << "0.333333333333333";
        QTest::newRow("small") << 0.00001 << "0.00001";
        QTest::newRow("noise of a product") << 0.1 * 3 << "0.3";
        QTest::newRow("negative") << -12.5 << "-12.5";
    }
    void decimals()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(plainDecimal(value), text);
    }

    // The cells of one row: codes as text with their zeros, 25 kg ÷ 100 = 0.25 per unit; with
    // nothing invoiced the ratio and with no FOB amount the exchange cost stay empty.
    void cells()
    {
        TaxRow r{QStringLiteral("000123"), QStringLiteral("01"), QStringLiteral("0012345678"), QStringLiteral("个"), 100.0, 40.0, 1000.0,
                 QStringLiteral("千克"), 25.0, QStringLiteral("0077"), 130.0, 17.0, 13.0};
        const QVariantList u = unitConversionCells(r);
        QCOMPARE(u.size(), 12);
        QCOMPARE(u.at(0), QVariant(QStringLiteral("000123")));
        QCOMPARE(u.at(2), QVariant(QStringLiteral("0012345678")));
        QCOMPARE(u.at(4).toDouble(), 100.0);
        QCOMPARE(u.at(5), QVariant(QStringLiteral("40")));
        QCOMPARE(u.at(8), QVariant(QStringLiteral("0.25")));
        QCOMPARE(u.at(10), QVariant(QStringLiteral("40")));
        QVERIFY(u.at(11).isNull());
        const QVariantList e = exchangeCostCells(r);
        QCOMPARE(e.size(), 8);
        QCOMPARE(e.at(0), QVariant(QStringLiteral("0077")));
        QCOMPARE(e.at(2), QVariant(QStringLiteral("1000")));
        QCOMPARE(e.at(6).toDouble(), 7.3846);
        r.invoicedQty = 0.0;
        r.usdfobamt = 0.0;
        r.kgrmb = QVariant();
        QVERIFY(unitConversionCells(r).at(8).isNull());
        QVERIFY(unitConversionCells(r).at(5).isNull());
        QVERIFY(exchangeCostCells(r).at(6).isNull());
    }

    // Both tables written and read back: rows below the header in the page's order, every cell
    // of a row framed (empty ones too), the footers after the rows; without rows the footers
    // alone at their rows.
    void written_data()
    {
        QTest::addColumn<int>("table");
        QTest::addColumn<bool>("withRows");
        QTest::newRow("units") << int(TaxTable::UnitConversion) << true;
        QTest::newRow("units, no rows") << int(TaxTable::UnitConversion) << false;
        QTest::newRow("exchange cost") << int(TaxTable::ExchangeCost) << true;
        QTest::newRow("exchange cost, no rows") << int(TaxTable::ExchangeCost) << false;
    }
    void written()
    {
        QFETCH(int, table);
        QFETCH(bool, withRows);
        const TaxTable t = TaxTable(table);
        const Db db = kvtest::sqliteDb();
        auto rows = declarations(db, withRows);
        QVERIFY(rows->open());
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("out.xlsx"));
        QString error;
        QVERIFY2(writeTaxTable(t, *rows, sourceTemplate(t), target, &error), qPrintable(error));
        excel::Workbook b;
        QVERIFY2(b.load(target, &error), qPrintable(error));
        const excel::Sheet &s = b.sheet(0);
        const int n = withRows ? 2 : 0;
        if (t == TaxTable::UnitConversion) {
            // The header stays; rows 7 and 8; footers at n + 8, n + 9, n + 10.
            QCOMPARE(text(s, 1, 1), QStringLiteral("计量单位换算表"));
            if (withRows) {
                QCOMPARE(text(s, 7, 1), QStringLiteral("000123"));
                QCOMPARE(s.cell(7, 1).type, excel::CellType::Text);
                QCOMPARE(text(s, 7, 3), QStringLiteral("0012345678"));
                QCOMPARE(s.cell(7, 5).number, 100.0);
                QCOMPARE(text(s, 7, 9), QStringLiteral("0.25"));
                QCOMPARE(text(s, 8, 1), QStringLiteral("J2"));
                QCOMPARE(text(s, 8, 9), QString()); // nothing invoiced
                for (const char *ref : {"A7", "I8", "L8", "F8"})
                    QVERIFY2(framed(target, QString::fromLatin1(ref)), ref);
            }
            QCOMPARE(text(s, n + 8, 4), QStringLiteral("负责人"));
            QCOMPARE(text(s, n + 8, 10), QStringLiteral("日期"));
            QCOMPARE(text(s, n + 9, 1), QStringLiteral("说明："));
            QVERIFY(text(s, n + 10, 1).startsWith(QStringLiteral("本表供企业向税务机关说明")));
            QVERIFY(!framed(target, QStringLiteral("D%1").arg(n + 8)));
        } else {
            QCOMPARE(text(s, 1, 1), QStringLiteral("外贸企业换汇成本说明表"));
            if (withRows) {
                QCOMPARE(text(s, 5, 1), QStringLiteral("0077"));
                QCOMPARE(text(s, 5, 3), QStringLiteral("1000"));
                QCOMPARE(s.cell(5, 7).number, 7.3846);
                QCOMPARE(text(s, 6, 7), QString()); // FOB 0
                for (const char *ref : {"A5", "D5", "H6", "G6"})
                    QVERIFY2(framed(target, QString::fromLatin1(ref)), ref);
            }
            QCOMPARE(text(s, n + 5, 1), QStringLiteral("二、备注"));
            QVERIFY(framed(target, QStringLiteral("A%1").arg(n + 6)));
            QVERIFY(text(s, n + 7, 1).startsWith(QStringLiteral("注意：若换汇成本高于8.20元")));
            QCOMPARE(text(s, n + 9, 6), QStringLiteral("企业名称：（公章)"));
            QCOMPARE(text(s, n + 10, 6), QStringLiteral("日期："));
        }
        QCOMPARE(s.rowCount(), t == TaxTable::UnitConversion ? n + 10 : n + 10);
    }

    // A missing template says so and writes nothing.
    void missingTemplate()
    {
        const Db db = kvtest::sqliteDb();
        auto rows = declarations(db, true);
        QVERIFY(rows->open());
        QTemporaryDir dir;
        QString error;
        QVERIFY(!writeTaxTable(TaxTable::ExchangeCost, *rows, dir.filePath(QStringLiteral("none.xlsx")), dir.filePath(QStringLiteral("o.xlsx")), &error));
        QCOMPARE(error, QStringLiteral("EXCEL文件有错，打不开文件。"));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("o.xlsx"))));
    }

    // The dialog on the page "出口申报明细": each option through "确定" writes where the user
    // chose and opens the file; the dialog stays open; a file no program opens is kept
    // ("Excel 出错"); the template missing from the installation says so before anything is
    // asked.
    void dialog_data() { kvtest::addDbKinds(); }
    void dialog()
    {
        KV_WINDOW_ENV(env, shelltest::seedPersons);
        kvtest::startSession({.level = 0});
        QTemporaryDir dir;
        const QString home = kvtest::tempHome();
        QDir().mkpath(home + QStringLiteral("/xls"));
        QVERIFY(QFile::copy(sourceTemplate(TaxTable::UnitConversion), home + QStringLiteral("/xls/") + taxTableLayout(TaxTable::UnitConversion).templateFile));
        qputenv("KORVALIS_HOME", home.toUtf8());
        PageContext ctx;
        ctx.caption = QStringLiteral("出口申报明细");
        ctx.rights = kvtest::itemRights(QStringLiteral("出口申报明细"), true, QStringLiteral("全部"));
        ctx.rights.exportRight = true;
        lists::GenericListPage page(QStringLiteral("出口申报明细"));
        page.load(ctx);
        QStringList opened;
        bool opens = true;
        int asked = 0;
        setOutputFileChooser([&](QWidget *, const QString &) { return dir.filePath(QStringLiteral("out%1").arg(++asked)); });
        setOutputFileOpener([&](const QString &f) { opened << f; return opens; });
        kvtest::MessageBoxes boxes;
        TfrmTaxPrnChoice w(&page);
        w.show();
        QVERIFY(w.button(QStringLiteral("导出申报表"))->isChecked());
        QTest::mouseClick(w.okButton, Qt::LeftButton);
        QCOMPARE(opened, QStringList{dir.filePath(QStringLiteral("out1.xlsx"))});
        QVERIFY(w.isVisible());
        QTest::mouseClick(w.button(QStringLiteral("导出计量单位换算表")), Qt::LeftButton);
        opens = false;
        QTest::mouseClick(w.okButton, Qt::LeftButton);
        QCOMPARE(opened.size(), 2);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("out2.xlsx"))));
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("Excel 出错")});
        excel::Workbook b;
        QString error;
        QVERIFY2(b.load(dir.filePath(QStringLiteral("out2.xlsx")), &error), qPrintable(error));
        QCOMPARE(excel::cellText(b.sheet(0).cell(8, 4)), QStringLiteral("负责人")); // no rows: footers only
        // The exchange-cost template is not installed.
        boxes.shown.clear();
        QTest::mouseClick(w.button(QStringLiteral("换汇成本说明表")), Qt::LeftButton);
        QTest::mouseClick(w.okButton, Qt::LeftButton);
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("EXCEL文件有错，打不开文件。")});
        QCOMPARE(asked, 2);
        QCOMPARE(opened.size(), 2);
        QVERIFY(w.isVisible());
        setOutputFileChooser({});
        setOutputFileOpener({});
        qunsetenv("KORVALIS_HOME");
    }
};

QTEST_MAIN(TestTaxTables)
#include "test_taxtables.moc"
