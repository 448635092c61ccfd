// Grouping in statistics mode: the grouping model over a dataset (group rows with their
// counts, rows in the source's order, subtotal rows with the group's sums, regrouping when
// the data changes), and the page grid that shows it when a column header is dropped on its
// group panel.
#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "forms/groupmodel.h"
#include "forms/pagegrid.h"
#include "support/testdb.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMimeData>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using namespace kv;

namespace {


// Five contract lines: customer, salesman, amount (the customer of one line is empty).
struct Fixture {
    Db db = kvtest::sqliteDb();
    Dataset ds{db};
    Fixture()
    {
        db.exec(QStringLiteral("create table line (id integer primary key, customer text, salesman text, amount double)"));
        const struct { const char *customer, *salesman; double amount; } rows[] = {
            {"BOLT", "李四", 5}, {"ACME", "张三", 10}, {"ACME", "李四", 2.5}, {"", "张三", 1}, {"BOLT", "李四", 4},
        };
        int id = 0;
        for (const auto &r : rows)
            db.exec(QStringLiteral("insert into line values (:id, :c, :s, :a)"),
                    {{QStringLiteral("id"), ++id}, {QStringLiteral("c"), QString::fromUtf8(r.customer)}, {QStringLiteral("s"), QString::fromUtf8(r.salesman)}, {QStringLiteral("a"), r.amount}});
        ds.setSql(QStringLiteral("select id, customer, salesman, amount from line order by id"));
        ds.setBatch(true);
        ds.setFieldCaption(QStringLiteral("customer"), QStringLiteral("客户"));
        ds.setFieldCaption(QStringLiteral("salesman"), QStringLiteral("业务员"));
        ds.setFieldFormat(QStringLiteral("amount"), QStringLiteral("#,0.00"));
        ds.open();
    }
};

// The model as indented text: "+ " group rows, "= " subtotal rows (their non-empty cells),
// data rows as "id customer salesman amount".
QString render(const QAbstractItemModel &m, const QModelIndex &parent = {}, int depth = 0)
{
    QString out;
    const auto *g = qobject_cast<const GroupModel *>(&m);
    for (int r = 0; r < m.rowCount(parent); ++r) {
        const QModelIndex i = m.index(r, 0, parent);
        QStringList cells;
        for (int c = 0; c < m.columnCount(); ++c) {
            const QString text = m.index(r, c, parent).data().toString();
            if (!text.isEmpty() || g->rowKind(i) == GroupModel::DataRow)
                cells << text;
        }
        const char *mark = g->rowKind(i) == GroupModel::GroupRow ? "+ " : g->rowKind(i) == GroupModel::SubtotalRow ? "= " : "";
        out += QString(depth * 2, QLatin1Char(' ')) + QString::fromLatin1(mark) + cells.join(QLatin1Char(' ')) + QLatin1Char('\n');
        out += render(m, i, depth + 1);
    }
    return out;
}

} // namespace

class TestGrouping : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", kvtest::tempHome().toUtf8()); }

    void model_data()
    {
        QTest::addColumn<QList<int>>("groups");
        QTest::addColumn<QList<int>>("sums");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ungrouped") << QList<int>{} << QList<int>{3} << QStringLiteral("1 BOLT 李四 5.00\n"
            "2 ACME 张三 10.00\n"
            "3 ACME 李四 2.50\n"
            "4  张三 1.00\n"
            "5 BOLT 李四 4.00\n");
        // Groups in order of their value (the empty one first), rows in the source's order.
        QTest::newRow("customer") << QList<int>{1} << QList<int>{3} << QStringLiteral("+ 客户: (空) (1)\n"
            "  4  张三 1.00\n"
            "  = 小计 1.00\n"
            "+ 客户: ACME (2)\n"
            "  2 ACME 张三 10.00\n"
            "  3 ACME 李四 2.50\n"
            "  = 小计 12.50\n"
            "+ 客户: BOLT (2)\n"
            "  1 BOLT 李四 5.00\n"
            "  5 BOLT 李四 4.00\n"
            "  = 小计 9.00\n");
        QTest::newRow("salesman, customer") << QList<int>{2, 1} << QList<int>{3} << QStringLiteral("+ 业务员: 张三 (2)\n"
            "  + 客户: (空) (1)\n"
            "    4  张三 1.00\n"
            "    = 小计 1.00\n"
            "  + 客户: ACME (1)\n"
            "    2 ACME 张三 10.00\n"
            "    = 小计 10.00\n"
            "  = 小计 11.00\n"
            "+ 业务员: 李四 (3)\n"
            "  + 客户: ACME (1)\n"
            "    3 ACME 李四 2.50\n"
            "    = 小计 2.50\n"
            "  + 客户: BOLT (2)\n"
            "    1 BOLT 李四 5.00\n"
            "    5 BOLT 李四 4.00\n"
            "    = 小计 9.00\n"
            "  = 小计 11.50\n");
        // A page without sums has no subtotal rows; amounts group by value (4 before 10).
        QTest::newRow("amount, no sums") << QList<int>{3} << QList<int>{} << QStringLiteral("+ amount: 1.00 (1)\n"
            "  4  张三 1.00\n"
            "+ amount: 2.50 (1)\n"
            "  3 ACME 李四 2.50\n"
            "+ amount: 4.00 (1)\n"
            "  5 BOLT 李四 4.00\n"
            "+ amount: 5.00 (1)\n"
            "  1 BOLT 李四 5.00\n"
            "+ amount: 10.00 (1)\n"
            "  2 ACME 张三 10.00\n");
    }
    void model()
    {
        QFETCH(QList<int>, groups);
        QFETCH(QList<int>, sums);
        QFETCH(QString, expected);
        Fixture f;
        DatasetModel source(&f.ds);
        GroupModel m;
        m.setSumColumns(sums);
        m.setGroupColumns(groups);
        m.setSourceModel(&source);
        QCOMPARE(render(m), expected);
        // Every data row maps to its source row and back.
        for (int r = 0; r < source.rowCount(); ++r) {
            const QModelIndex i = m.mapFromSource(r, 2);
            QCOMPARE(m.sourceRow(i), r);
            QCOMPARE(i.data().toString(), source.index(r, 2).data().toString());
            QVERIFY(m.flags(i) & Qt::ItemIsSelectable);
            QVERIFY(!(m.flags(i) & Qt::ItemIsEditable));
            if (!groups.isEmpty())
                QVERIFY(!(m.flags(i.parent()) & Qt::ItemIsSelectable));
        }
    }

    // The groups follow the data: a changed value moves its row and changes the sums, a new
    // row joins its group, a sort orders the rows inside the groups.
    void followsData()
    {
        Fixture f;
        DatasetModel source(&f.ds);
        GroupModel m;
        m.setSourceModel(&source);
        m.setSumColumns({3});
        m.setGroupColumns({1});
        const QModelIndex acme = m.index(1, 0);
        QCOMPARE(m.groupText(acme), QStringLiteral("ACME"));
        QCOMPARE(m.groupCount(acme), 2);
        QCOMPARE(m.groupSum(acme, 3), 12.5);
        QCOMPARE(m.groupSum(m.index(2, 0, acme), 3), 12.5); // the subtotal row names its group

        QVERIFY(f.ds.moveTo(0)); // BOLT 5 → ACME 6
        f.ds.setValue(QStringLiteral("customer"), QStringLiteral("ACME"));
        f.ds.setValue(QStringLiteral("amount"), 6.0);
        QVERIFY(f.ds.post());
        QCOMPARE(m.groupCount(m.index(1, 0)), 3);
        QCOMPARE(m.groupSum(m.index(1, 0), 3), 18.5);
        QCOMPARE(m.groupSum(m.index(2, 0), 3), 4.0);

        f.ds.append();
        f.ds.setValue(QStringLiteral("id"), 6);
        f.ds.setValue(QStringLiteral("customer"), QStringLiteral("CARGO"));
        f.ds.setValue(QStringLiteral("amount"), 7.0);
        QCOMPARE(m.rowCount(), 4);
        QCOMPARE(m.groupText(m.index(3, 0)), QStringLiteral("CARGO"));

        source.sort(3, Qt::DescendingOrder);
        const QModelIndex g = m.index(1, 0);
        QCOMPARE(m.index(0, 0, g).data().toString(), QStringLiteral("2")); // 10.00
        QCOMPARE(m.index(1, 0, g).data().toString(), QStringLiteral("1")); // 6.00
        QCOMPARE(m.index(2, 0, g).data().toString(), QStringLiteral("3")); // 2.50

        m.setGroupColumns({});
        QCOMPARE(m.rowCount(), 6);
        QVERIFY(!m.hasChildren(m.index(0, 0)));
    }

    // Statistics mode: a column header dropped on the group panel groups the rows; the grid
    // shows the groups with their subtotals, selects and inverts only data rows, and a group
    // button dropped back on the headers ungroups. Edit mode shows the plain rows.
    void gridGrouping()
    {
        Fixture f;
        PageGrid g(QStringLiteral("groupGrid"), &f.ds);
        g.setColumns({QStringLiteral("id"), QStringLiteral("customer"), QStringLiteral("salesman"), QStringLiteral("amount")});
        g.setFooterSums({QStringLiteral("amount")});
        g.resize(620, 420);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        int changes = 0;
        connect(&g, &PageGrid::groupingChanged, this, [&] { ++changes; });

        QWidget *panel = g.findChild<QWidget *>(QStringLiteral("groupPanel"));
        QVERIFY(panel->isHidden());
        g.setStatisticsMode(true);
        QVERIFY(panel->isVisible());
        QVERIFY(g.activeView() == g.view());

        drop(panel, QStringLiteral("customer"), false);
        QCOMPARE(changes, 1);
        QCOMPARE(g.groupFields(), QStringList{QStringLiteral("customer")});
        QVERIFY(g.isGrouped());
        QVERIFY(g.activeView() == g.groupView());
        QVERIFY(g.groupView()->isVisible() && !g.view()->isVisible());
        QVERIFY(!g.findChild<QLabel *>(QStringLiteral("groupPrompt"))->isVisible());
        auto *button = g.findChild<QToolButton *>(QStringLiteral("group_customer"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("客户"));
        QCOMPARE(g.groupModel()->rowCount(), 3);
        QVERIFY(g.groupView()->isExpanded(g.groupModel()->index(1, 0)));
        QVERIFY(g.groupView()->isFirstColumnSpanned(1, {}));
        QCOMPARE(g.footerText(QStringLiteral("amount")), QLocale().toString(22.5, 'f', 2));

        // Selecting in the tree moves the dataset; select all and invert touch data rows only.
        const QModelIndex acme2 = g.groupModel()->index(1, 0, g.groupModel()->index(1, 0));
        g.groupView()->setCurrentIndex(acme2);
        QCOMPARE(f.ds.recNo(), 2);
        QCOMPARE(g.selectedRows(), QList<int>{2});
        g.groupView()->collapseAll();
        g.invertSelection();
        QCOMPARE(g.selectedRows(), (QList<int>{0, 1, 3, 4}));
        QCOMPARE(g.groupView()->currentIndex(), acme2);
        g.selectAll();
        QCOMPARE(g.selectedRows(), (QList<int>{0, 1, 2, 3, 4}));
        for (const QModelIndex &i : g.groupView()->selectionModel()->selectedRows())
            QCOMPARE(g.groupModel()->rowKind(i), GroupModel::DataRow);
        g.expandAll();

        // A second grouping dropped before the first becomes the outer one.
        drop(panel, QStringLiteral("salesman"), false, 0);
        QCOMPARE(g.groupFields(), (QStringList{QStringLiteral("salesman"), QStringLiteral("customer")}));
        QCOMPARE(g.groupModel()->index(0, 0).data().toString(), QStringLiteral("业务员: 张三 (2)"));
        shot(&g, "grouping");

        // Edit mode: plain rows, no panel, no footer; the grouping returns with statistics mode.
        g.setStatisticsMode(false);
        QVERIFY(g.activeView() == g.view());
        QVERIFY(panel->isHidden());
        g.view()->selectRow(4);
        QCOMPARE(f.ds.recNo(), 4);
        g.setStatisticsMode(true);
        QVERIFY(g.activeView() == g.groupView());
        QCOMPARE(g.groupModel()->sourceRow(g.groupView()->currentIndex()), 4);
        f.ds.moveTo(1); // the tree follows the dataset
        QCOMPARE(g.groupModel()->sourceRow(g.groupView()->currentIndex()), 1);

        // Group buttons dropped back on the column headers ungroup.
        drop(g.groupView()->header()->viewport(), QStringLiteral("salesman"), true);
        QCOMPARE(g.groupFields(), QStringList{QStringLiteral("customer")});
        QCOMPARE(g.groupModel()->rowCount(), 3);
        drop(g.groupView()->header()->viewport(), QStringLiteral("customer"), true);
        QVERIFY(!g.isGrouped());
        QVERIFY(g.activeView() == g.view());
        QCOMPARE(changes, 4);
    }

private:
    // Drops a column (or a group button when `fromPanel`) on `target` at the x of the
    // `before`-th group button (-1: the right end).
    static void drop(QWidget *target, const QString &field, bool fromPanel, int before = -1)
    {
        QMimeData mime;
        mime.setData(QStringLiteral("application/x-korvalis-field"), field.toUtf8());
        if (fromPanel)
            mime.setData(QStringLiteral("application/x-korvalis-group"), "1");
        QPointF at(target->width() - 2, target->height() / 2);
        if (before >= 0) {
            const auto buttons = target->findChildren<QToolButton *>();
            QVERIFY(before < buttons.size());
            at.setX(buttons.at(before)->geometry().left() - 1);
        }
        QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropEvent(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropEvent);
        QVERIFY(dropEvent.isAccepted());
    }
    static void shot(QWidget *w, const char *name)
    {
        const QString dir = qEnvironmentVariable("KV_SHOT_DIR");
        if (!dir.isEmpty())
            w->grab().save(dir + QStringLiteral("/") + QString::fromLatin1(name) + QStringLiteral(".png"));
    }
};

QTEST_MAIN(TestGrouping)
#include "test_grouping.moc"
