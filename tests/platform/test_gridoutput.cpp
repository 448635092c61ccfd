// Grid output: what a grid shows goes to a workbook and to the report engine unchanged.
#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "platform/excel/workbook.h"
#include "platform/gridoutput/gridoutput.h"
#include "platform/report/reportdata.h"
#include "platform/report/reportengine.h"
#include "platform/report/reporttemplate.h"

#include <QFile>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "support/testdb.h"

using namespace kv;

namespace {

// A model that shows its amounts as a dataset model does ("1,234.50"), while the edit role
// keeps the number.
class AmountModel : public QStandardItemModel {
public:
    using QStandardItemModel::QStandardItemModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole && index.column() == 2)
            return QLocale(QLocale::English).toString(QStandardItemModel::data(index, Qt::EditRole).toDouble(), 'f', 2);
        return QStandardItemModel::data(index, role);
    }
};

// A grid of three lines: a code that looks like a number, a quantity, an amount with its
// format, a date, and a hidden column; the amount column moved before the quantity.
struct Fixture {
    AmountModel model{3, 5};
    QTableView view;
    Fixture()
    {
        model.setHorizontalHeaderLabels({QStringLiteral("公司货号"), QStringLiteral("数量"), QStringLiteral("金额"), QStringLiteral("日期"), QStringLiteral("备注")});
        model.setHeaderData(1, Qt::Horizontal, QStringLiteral("外箱"), Qt::UserRole);
        const QList<QVariantList> rows{
            {QStringLiteral("0012"), 10, 1234.5, QDate(2024, 3, 5), QStringLiteral("a")},
            {QStringLiteral("中文"), 20, 0.25, QDate(2024, 12, 31), QStringLiteral("b")},
            {QStringLiteral("[x]"), 0, -5.0, QVariant(), QStringLiteral("c")},
        };
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < 5; ++c) {
                auto *item = new QStandardItem;
                item->setData(rows[r][c], Qt::EditRole);
                if (c == 2) {
                    item->setData(QStringLiteral("#,0.00"), gridout::DisplayFormatRole);
                    item->setData(int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
                }
                model.setItem(r, c, item);
            }
        view.setModel(&model);
        view.setColumnHidden(4, true);
        view.horizontalHeader()->moveSection(2, 1);
    }
};
// Shows the code column (0) as "货号 <code>", as a grid that shows a name for a stored key does.
QVariant shownCode(const QVariant &stored, int column, int role)
{
    if (role == Qt::DisplayRole && column == 0)
        return QStringLiteral("货号 ") + stored.toString();
    return stored;
}
class ShownCodeProxy : public QIdentityProxyModel {
public:
    QVariant data(const QModelIndex &index, int role) const override
    {
        return shownCode(QIdentityProxyModel::data(index, role == Qt::DisplayRole ? Qt::EditRole : role), index.column(), role);
    }
};
class ShownCodeModel : public DatasetModel {
public:
    using DatasetModel::DatasetModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        return shownCode(DatasetModel::data(index, role == Qt::DisplayRole ? Qt::EditRole : role), index.column(), role);
    }
};
} // namespace

class TestGridOutput : public QObject {
    Q_OBJECT
private slots:
    void columnsFollowTheView()
    {
        Fixture f;
        const gridout::GridOutput g = gridout::fromView(&f.view, QStringLiteral("成交记录"), [](int section) {
            return section == 2 ? QStringLiteral("1,229.75") : section == 0 ? QStringLiteral("合计：") : QString();
        });
        QCOMPARE(g.columns.size(), 4); // the hidden column is left out
        QCOMPARE(g.columns.at(0).caption, QStringLiteral("公司货号"));
        QCOMPARE(g.columns.at(1).caption, QStringLiteral("金额"));      // view order, not model order
        QCOMPARE(g.columns.at(2).caption, QStringLiteral("外箱 数量")); // two-level title
        QCOMPARE(g.columns.at(1).displayFormat, QStringLiteral("#,0.00"));
        QCOMPARE(g.columns.at(1).footer, QStringLiteral("1,229.75"));
        QCOMPARE(g.rowCount(), 3);
    }

    void numberFormats_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QVariant>("sample");
        QTest::addColumn<QString>("excel");
        QTest::newRow("grouped two decimals") << QStringLiteral("#,0.00") << QVariant(1.5) << QStringLiteral("#,##0.00");
        QTest::newRow("three decimals") << QStringLiteral("0.000") << QVariant(1.5) << QStringLiteral("0.000");
        QTest::newRow("optional decimals") << QStringLiteral("#,##0.####") << QVariant(1.5) << QStringLiteral("#,##0.####");
        QTest::newRow("integer") << QString() << QVariant(qlonglong(3)) << QStringLiteral("0");
        QTest::newRow("text stays text") << QStringLiteral("#,0.00") << QVariant(QStringLiteral("0012")) << QString();
    }
    void numberFormats()
    {
        QFETCH(QString, display);
        QFETCH(QVariant, sample);
        QFETCH(QString, excel);
        QCOMPARE(gridout::excelNumberFormat(display, sample), excel);
    }

    void extension()
    {
        QCOMPARE(gridout::withXlsxExtension(QStringLiteral("/tmp/a")), QStringLiteral("/tmp/a.xlsx"));
        QCOMPARE(gridout::withXlsxExtension(QStringLiteral("/tmp/a.xls")), QStringLiteral("/tmp/a.xlsx"));
        QCOMPARE(gridout::withXlsxExtension(QStringLiteral("/tmp/a.XLSX")), QStringLiteral("/tmp/a.XLSX"));
        QCOMPARE(gridout::withXlsxExtension(QStringLiteral("/tmp/客户.资料.txt")), QStringLiteral("/tmp/客户.资料.xlsx"));
    }

    void exportWritesAWorkbook()
    {
        Fixture f;
        const gridout::GridOutput g = gridout::fromView(&f.view, QStringLiteral("成交记录"));
        QTemporaryDir dir;
        QString error;
        const QString path = dir.filePath(QStringLiteral("成交记录.xls"));
        QVERIFY2(gridout::exportXlsx(g, path, &error), qPrintable(error));
        QVERIFY(!QFile::exists(path + QStringLiteral(".part")));

        // Read back: title, captions in view order without the hidden column, typed cells.
        excel::Workbook book;
        QVERIFY2(book.load(dir.filePath(QStringLiteral("成交记录.xlsx")), &error), qPrintable(error));
        const excel::Sheet &sheet = book.activeSheet();
        QCOMPARE(excel::cellText(sheet.cell(1, 1)), QStringLiteral("成交记录"));
        QCOMPARE(excel::cellText(sheet.cell(2, 1)), QStringLiteral("公司货号"));
        QCOMPARE(excel::cellText(sheet.cell(2, 2)), QStringLiteral("金额"));
        QCOMPARE(excel::cellText(sheet.cell(2, 3)), QStringLiteral("外箱 数量"));
        QCOMPARE(excel::cellText(sheet.cell(2, 4)), QStringLiteral("日期"));
        QVERIFY(sheet.cell(2, 5).isEmpty());
        QCOMPARE(sheet.cell(3, 1).type, excel::CellType::Text);   // a code stays text
        QCOMPARE(excel::cellText(sheet.cell(3, 1)), QStringLiteral("0012"));
        QCOMPARE(excel::cellText(sheet.cell(4, 1)), QStringLiteral("中文"));
        QCOMPARE(sheet.cell(3, 2).type, excel::CellType::Number);
        QCOMPARE(sheet.cell(3, 2).number, 1234.5);
        QCOMPARE(sheet.cell(5, 2).number, -5.0);
        QCOMPARE(sheet.cell(3, 3).number, 10.0);
        QCOMPARE(sheet.cell(3, 4).type, excel::CellType::Date);
        QCOMPARE(excel::cellText(sheet.cell(3, 4)), QStringLiteral("2024-03-05"));
        QVERIFY(sheet.cell(5, 4).isEmpty());                      // no date, no cell
        QCOMPARE(sheet.rowCount(), 5);                            // no footer row without footers

        // A folder that cannot be written: a message naming the file, nothing left behind.
        // Footers go under their columns, as numbers when they read as numbers.
        const gridout::GridOutput withFooter = gridout::fromView(&f.view, QStringLiteral("成交记录"), [](int section) {
            return section == 2 ? QStringLiteral("1,229.75") : section == 0 ? QStringLiteral("合计：") : QString();
        });
        QVERIFY(gridout::exportXlsx(withFooter, dir.filePath(QStringLiteral("f.xlsx")), &error));
        QVERIFY(book.load(dir.filePath(QStringLiteral("f.xlsx")), &error));
        QCOMPARE(excel::cellText(book.activeSheet().cell(6, 1)), QStringLiteral("合计："));
        QCOMPARE(book.activeSheet().cell(6, 2).number, 1229.75);

        QVERIFY(!gridout::exportXlsx(g, dir.filePath(QStringLiteral("missing/x.xlsx")), &error));
        QVERIFY(error.contains(QStringLiteral("x.xlsx")));
    }

    // A long export tells its progress before every batch of rows and stops when told to:
    // 2,500 rows go out in batches at rows 0, 1,000 and 2,000, then the end. Stopped after
    // the first batch, it leaves no file beside the target, the earlier file as it was, and
    // no message; run through, every row reads back from the workbook.
    void exportProgress_data()
    {
        QTest::addColumn<int>("stopAtCall"); // 0: never stopped
        QTest::newRow("stopped after the first batch") << 2;
        QTest::newRow("stopped before any row") << 1;
        QTest::newRow("run through") << 0;
    }
    void exportProgress()
    {
        QFETCH(int, stopAtCall);
        const int n = 2500;
        QStandardItemModel model(n, 2);
        model.setHorizontalHeaderLabels({QStringLiteral("客户编号"), QStringLiteral("数量")});
        for (int r = 0; r < n; ++r) {
            model.setData(model.index(r, 0), QStringLiteral("K%1").arg(r + 1));
            model.setData(model.index(r, 1), r + 1);
        }
        QTableView view;
        view.setModel(&model);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rows.xlsx"));
        {
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier");
        }
        QList<QPair<int, int>> calls;
        const gridout::ExportProgress progress = [&](int done, int total) {
            calls << qMakePair(done, total);
            return calls.size() != stopAtCall;
        };
        QString error = QStringLiteral("not touched");
        bool cancelled = false;
        const bool ok = gridout::exportXlsx(gridout::fromView(&view, QStringLiteral("客户")), path, &error, progress, &cancelled);
        QVERIFY(!QFile::exists(path + QStringLiteral(".part")));
        if (stopAtCall) {
            QVERIFY(!ok);
            QVERIFY(cancelled);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(calls.size(), stopAtCall);
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::ReadOnly));
            QCOMPARE(earlier.readAll(), QByteArray("earlier"));
            return;
        }
        QVERIFY2(ok, qPrintable(error));
        QVERIFY(!cancelled);
        const QList<QPair<int, int>> expected{{0, n}, {1000, n}, {2000, n}, {n, n}};
        QCOMPARE(calls, expected);
        excel::Workbook book;
        QVERIFY2(book.load(path, &error), qPrintable(error));
        const excel::Sheet &sheet = book.activeSheet();
        QCOMPARE(sheet.rowCount(), 2 + n); // title, captions, the rows
        for (int r = 0; r < n; ++r) {
            QCOMPARE(excel::cellText(sheet.cell(3 + r, 1)), QStringLiteral("K%1").arg(r + 1));
            QCOMPARE(sheet.cell(3 + r, 2).number, double(r + 1));
        }
    }

    // Texts go out as the grid shows them, whatever model shows them: the dataset model
    // shows a stored text as it is; a proxy or a subclass may show another text.
    void textsAsShown_data()
    {
        QTest::addColumn<int>("kind"); // 0 dataset model, 1 proxy over it, 2 subclass of it
        QTest::addColumn<QString>("code");
        QTest::newRow("dataset model") << 0 << QStringLiteral("0012");
        QTest::newRow("proxy showing another text") << 1 << QStringLiteral("货号 0012");
        QTest::newRow("subclass showing another text") << 2 << QStringLiteral("货号 0012");
    }
    void textsAsShown()
    {
        QFETCH(int, kind);
        QFETCH(QString, code);
        Db db = kvtest::sqliteDb();
        QVERIFY(db.exec(QStringLiteral("CREATE TABLE t (code TEXT, name TEXT, qty INTEGER)")));
        QVERIFY(kvtest::insert(db, QStringLiteral("t"), {{QStringLiteral("code"), QStringLiteral("0012")}, {QStringLiteral("name"), QStringLiteral("毛绒玩具 & <熊>")}, {QStringLiteral("qty"), 5}}));
        Dataset ds(db, QStringLiteral("t"));
        ds.setSql(QStringLiteral("SELECT code, name, qty FROM t"));
        ds.setReadOnly(true);
        QVERIFY(ds.open());
        DatasetModel plain(&ds);
        ShownCodeModel sub(&ds);
        ShownCodeProxy proxy;
        proxy.setSourceModel(&plain);
        QAbstractItemModel *models[] = {&plain, &proxy, &sub};
        QTableView view;
        view.setModel(models[kind]);
        QTemporaryDir dir;
        QString error;
        QVERIFY2(gridout::exportXlsx(gridout::fromView(&view, QStringLiteral("商品")), dir.filePath(QStringLiteral("g.xlsx")), &error), qPrintable(error));
        excel::Workbook book;
        QVERIFY2(book.load(dir.filePath(QStringLiteral("g.xlsx")), &error), qPrintable(error));
        const excel::Sheet &sheet = book.activeSheet();
        QCOMPARE(sheet.cell(3, 1).type, excel::CellType::Text);
        QCOMPARE(excel::cellText(sheet.cell(3, 1)), code);
        QCOMPARE(excel::cellText(sheet.cell(3, 2)), QStringLiteral("毛绒玩具 & <熊>"));
        QCOMPARE(sheet.cell(3, 3).number, 5.0);
    }

    void printReport()
    {
        Fixture f;
        const gridout::GridOutput g = gridout::fromView(&f.view, QStringLiteral("成交[记录]"), [](int section) {
            return section == 2 ? QStringLiteral("1,229.75") : QString();
        });
        QString error;
        auto templ = gridout::printTemplate(g, &error);
        QVERIFY2(templ, qPrintable(error));
        report::ReportEngine engine;
        engine.setTemplate(templ);
        engine.bind(QStringLiteral("grid"), gridout::printData(g));
        report::PreparedReport pages;
        QVERIFY2(engine.prepare(&pages, &error), qPrintable(error));
        QStringList texts;
        for (const auto &page : pages.pages)
            for (const auto &item : page.items)
                texts << item.plainText();
        QVERIFY(texts.contains(QStringLiteral("成交[记录]")));  // brackets of a title are text
        QVERIFY(texts.contains(QStringLiteral("1,234.50")));    // cells as the grid shows them
        QVERIFY(texts.contains(QStringLiteral("0012")));
        QVERIFY(texts.contains(QStringLiteral("中文")));
        QVERIFY(texts.contains(QStringLiteral("[x]")));
        QVERIFY(texts.contains(QStringLiteral("1,229.75")));
        QVERIFY(!texts.contains(QStringLiteral("a")));          // the hidden column
    }
};

QTEST_MAIN(TestGridOutput)
#include "test_gridoutput.moc"
