// The page grid: selection commands, footers with sums in statistics mode, and column
// widths that outlive the grid.
#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "forms/pagegrid.h"
#include "support/testdb.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QtTest>

using namespace kv;

class TestPageGrid : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", kvtest::tempHome().toUtf8()); }

    void grid()
    {
        const Db db = kvtest::sqliteDb();
        QVERIFY(db.exec(QStringLiteral("create table t (id integer primary key, name text, amount double)")));
        for (int i = 1; i <= 3; ++i)
            QVERIFY(db.exec(QStringLiteral("insert into t values (:id, :n, :a)"),
                            {{QStringLiteral("id"), i}, {QStringLiteral("n"), QStringLiteral("行%1").arg(i)},
                             {QStringLiteral("a"), i * 1.25}}));
        Dataset ds(db);
        ds.setSql(QStringLiteral("select id, name, amount from t order by id"));
        QVERIFY(ds.open());

        PageGrid g(QStringLiteral("gridT"), &ds);
        g.resize(500, 300);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        g.setFooterSums({QStringLiteral("amount")});
        // Edit mode hides the group panel and footer, and works no sum out; statistics mode
        // shows them with the sums.
        QCOMPARE(g.footerText(QStringLiteral("amount")), QString());
        auto *footer = g.findChild<QWidget *>(QStringLiteral("footer"));
        auto *groupPanel = g.findChild<QWidget *>(QStringLiteral("groupPanel"));
        QVERIFY(footer->isHidden() && groupPanel->isHidden());
        g.setStatisticsMode(true);
        QVERIFY(!footer->isHidden() && !groupPanel->isHidden());
        QCOMPARE(g.footerText(QStringLiteral("amount")), QLocale().toString(7.5, 'f', 2));
        QCOMPARE(g.footerText(QStringLiteral("name")), QString());

        g.selectAll();
        QCOMPARE(g.selectedRows(), (QList<int>{0, 1, 2}));
        g.view()->selectionModel()->clearSelection();
        g.view()->selectRow(1);
        g.invertSelection();
        QCOMPARE(g.selectedRows(), (QList<int>{0, 2}));

        // A changed value changes the sum.
        QVERIFY(ds.moveTo(0));
        ds.setValue(QStringLiteral("amount"), 10.0);
        QCOMPARE(g.footerText(QStringLiteral("amount")), QLocale().toString(16.25, 'f', 2));

        g.view()->horizontalHeader()->resizeSection(1, 177);
        // Each reading of the rows and each new set of columns resets the grid's columns: the
        // widths come back by field, those set since the grid was made included.
        g.view()->horizontalHeader()->resizeSection(2, 91);
        QVERIFY(ds.requery());
        g.setColumns({QStringLiteral("name"), QStringLiteral("amount")});
        QCOMPARE(g.view()->columnWidth(0), 177);
        QCOMPARE(g.view()->columnWidth(1), 91);
        g.view()->horizontalHeader()->resizeSection(1, 64);
        g.setColumns({QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("amount")});
        QCOMPARE(g.view()->columnWidth(1), 177);
        QCOMPARE(g.view()->columnWidth(2), 64);
        PageGrid again(QStringLiteral("gridT"), &ds);
        again.setColumns({QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("amount")});
        QCOMPARE(again.view()->columnWidth(1), 177);
    }

    // A page grid measures its headers once instead of section by section and draws its
    // cells with their text laid out once: what it shows is what Qt's own header and item
    // painting show, pixel for pixel, for texts that fit, texts cut short, numbers, empty
    // cells, the selected row and the focused cell.
    void looksAsQtDrawsIt()
    {
        const Db db = kvtest::sqliteDb();
        QVERIFY(db.exec(QStringLiteral("create table t (id integer primary key, name text, amount double)")));
        for (int i = 1; i <= 120; ++i)
            QVERIFY(db.exec(QStringLiteral("insert into t values (:id, :n, :a)"),
                            {{QStringLiteral("id"), i},
                             {QStringLiteral("n"), i % 3 == 0 ? QString() : i % 3 == 1 ? QStringLiteral("样品%1 Ag").arg(i)
                                                                : QStringLiteral("很长的客户名称 Hanse Import Export GmbH %1").arg(i)},
                             {QStringLiteral("a"), i * 1250.5}}));
        Dataset ds(db);
        ds.setSql(QStringLiteral("select id, name, amount from t order by id"));
        ds.setFieldCaption(QStringLiteral("name"), QStringLiteral("客户名称"));
        QVERIFY(ds.open());
        PageGrid g(QStringLiteral("gridLook"), &ds);
        g.resize(420, 300);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QTableView *view = g.view();
        view->setColumnWidth(1, 120);
        view->selectRow(1);
        view->setFocus();
        QCoreApplication::processEvents();

        QTableView plain;
        plain.setModel(view->model());
        plain.horizontalHeader()->setSortIndicatorShown(true);
        QCOMPARE(view->horizontalHeader()->sizeHint().height(), plain.horizontalHeader()->sizeHint().height());
        QCOMPARE(view->verticalHeader()->sizeHint().width(), plain.verticalHeader()->sizeHint().width());

        const QImage ours = view->viewport()->grab().toImage();
        view->setItemDelegate(new QStyledItemDelegate(view));
        const QImage qts = view->viewport()->grab().toImage();
        QCOMPARE(ours.size(), qts.size());
        QVERIFY(ours == qts);
    }

    // The footer of a long list that is still reading its rows: nothing is worked out (or
    // read) for it in edit mode; in statistics mode it shows the sum of every row, without
    // reading them, and stays right after scrolling, sorting and an edit.
    void footerOfALongList_data() { kvtest::addDbKinds(); }
    void footerOfALongList()
    {
        KVTEST_DB(db);
        const int rows = 3 * Dataset::kFetchBatch;
        QVERIFY(db.exec(QStringLiteral("create table t (id integer primary key, amount double precision)")));
        QVERIFY(db.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < :k) "
                                       "insert into t select i, i * 0.5 from n"), {{QStringLiteral("k"), rows}}));
        Dataset ds(db);
        ds.setSql(QStringLiteral("select id, amount from t order by id"));
        ds.setUpdateTable(QStringLiteral("t"), {QStringLiteral("id")});
        ds.setBatch(true);
        QVERIFY(ds.open());
        PageGrid g(QStringLiteral("gridFooter"), &ds);
        g.resize(500, 300);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        g.setFooterSums({QStringLiteral("amount")});
        const int readAtOpen = ds.fetchedCount();
        QVERIFY(readAtOpen < rows);
        QCOMPARE(g.footerText(QStringLiteral("amount")), QString());
        // Σ i·0.5 for i = 1 … 768 = 0.5 · 768 · 769 / 2 = 147648.
        const QString all = QLocale().toString(147648.0, 'f', 2);
        g.setStatisticsMode(true);
        QCOMPARE(g.footerText(QStringLiteral("amount")), all);
        QCOMPARE(ds.fetchedCount(), readAtOpen);
        g.view()->scrollToBottom();
        QCoreApplication::processEvents();
        QCOMPARE(g.footerText(QStringLiteral("amount")), all);
        // Row 1 (0.5) becomes 100.5 while being edited.
        QVERIFY(ds.moveTo(0));
        ds.setValue(QStringLiteral("amount"), 100.5);
        QCOMPARE(g.footerText(QStringLiteral("amount")), QLocale().toString(147748.0, 'f', 2));
        g.view()->sortByColumn(1, Qt::DescendingOrder);
        QCOMPARE(g.footerText(QStringLiteral("amount")), QLocale().toString(147748.0, 'f', 2));
    }

    // A long list shows its first rows at once; selecting all still selects every row, and
    // grouping groups every row.
    void selectAllOfALongList_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("command") << 0;
        QTest::newRow("ctrl+a") << 1;
        QTest::newRow("invert") << 2;
        QTest::newRow("grouped") << 3;
    }
    void selectAllOfALongList()
    {
        QFETCH(int, how);
        const int rows = 3 * Dataset::kFetchBatch;
        const Db db = kvtest::sqliteDb();
        QVERIFY(db.exec(QStringLiteral("create table t (id integer primary key, name text)")));
        QVERIFY(db.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < :k) "
                                       "insert into t select i, 'row ' || i from n"), {{QStringLiteral("k"), rows}}));
        Dataset ds(db);
        ds.setSql(QStringLiteral("select id, name, id % 3 as grp from t order by id"));
        QVERIFY(ds.open());
        PageGrid g(QStringLiteral("gridLong"), &ds);
        g.resize(500, 300);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QVERIFY(g.model()->rowCount() < rows);
        if (how == 0) {
            g.selectAll();
        } else if (how == 1) {
            g.view()->setFocus();
            QTest::keyClick(g.view(), Qt::Key_A, Qt::ControlModifier);
        } else if (how == 2) {
            g.view()->selectRow(0);
            g.invertSelection();
        } else {
            g.setStatisticsMode(true);
            g.setGroupFields({QStringLiteral("grp")});
            QVERIFY(g.isGrouped());
            g.selectAll();
        }
        QCOMPARE(g.model()->rowCount(), rows);
        QCOMPARE(g.selectedRows().size(), how == 2 ? rows - 1 : rows);
        QCOMPARE(g.selectedRows().last(), rows - 1);
    }
};

QTEST_MAIN(TestPageGrid)
#include "test_pagegrid.moc"
