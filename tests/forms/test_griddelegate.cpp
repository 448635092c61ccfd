// The grids' item delegate draws what Qt's own item delegate draws, pixel for pixel: texts
// that fit, texts cut short (wrapped at words, or too long for one line, in Chinese and Latin),
// texts of several lines, numbers aligned right, centred and top-aligned texts, empty cells,
// the cells' own colours and fonts, check boxes, the selected rows and the focused cell, in
// tables and trees, enabled or not, left to right or right to left, wrapping or not, with each
// way of eliding. What it keeps between paints follows the grid: a value edited through the
// view, a column resized by its header, a row made taller and another font show at once as
// Qt shows them.
#include "forms/griddelegate.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <QTreeView>

using kv::GridItemDelegate;

namespace {

// Cells of every kind the grids show.
void fill(QStandardItemModel &model)
{
    const QStringList texts = {
        QStringLiteral("样品 Ag"),
        QStringLiteral("很长的客户名称 Hanse Import Export GmbH 12345"),
        QStringLiteral("HanseImportExportGmbHWithoutAnySpace"),
        QStringLiteral("上海市浦东新区张江高科技园区碧波路"),
        QStringLiteral("第一行\n第二行 second line\nthird"),
        QString(),
        QStringLiteral("trailing spaces   "),
        QStringLiteral("USD"),
    };
    model.setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("金额"), QStringLiteral("状态"), QStringLiteral("备注")});
    for (int r = 0; r < 16; ++r) {
        auto *name = new QStandardItem(texts.at(r % texts.size()));
        auto *amount = new QStandardItem(QLocale().toString(r * 1234567.891, 'f', 2));
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *state = new QStandardItem(r % 3 ? QStringLiteral("已出运") : QStringLiteral("未出运 not shipped yet"));
        state->setTextAlignment(r % 2 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
        auto *note = new QStandardItem(texts.at((r + 3) % texts.size()));
        if (r % 4 == 1)
            note->setBackground(QColor(255, 255, 153));
        if (r % 4 == 2)
            note->setForeground(QColor(176, 0, 0));
        if (r % 5 == 3) {
            QFont bold;
            bold.setBold(true);
            bold.setPointSize(11);
            name->setFont(bold);
        }
        if (r % 6 == 4) {
            state->setCheckable(true);
            state->setCheckState(Qt::Checked);
        }
        model.appendRow({name, amount, state, note});
    }
}

QImage shot(QAbstractItemView *view)
{
    QCoreApplication::processEvents();
    return view->viewport()->grab().toImage();
}

// The view as Qt's own delegate draws it, and as `ours` draws it twice (what it lays out,
// then what it kept).
void compare(QAbstractItemView *view, GridItemDelegate *ours, const char *what)
{
    QStyledItemDelegate qts;
    view->setItemDelegate(&qts);
    const QImage expected = shot(view);
    view->setItemDelegate(ours);
    const QImage first = shot(view);
    const QImage again = shot(view);
    if (first != expected || again != expected) {
        if (const QString folder = qEnvironmentVariable("KV_SHOTS"); !folder.isEmpty()) {
            expected.save(folder + QStringLiteral("/%1-qt.png").arg(QLatin1String(what)));
            first.save(folder + QStringLiteral("/%1-ours.png").arg(QLatin1String(what)));
        }
    }
    QVERIFY2(first == expected, what);
    QVERIFY2(again == expected, what);
}

} // namespace

class TestGridDelegate : public QObject {
    Q_OBJECT
private slots:
    void looksAsQtDrawsIt_data()
    {
        QTest::addColumn<bool>("tree");
        QTest::addColumn<int>("width");  // of the columns
        QTest::addColumn<int>("height"); // of the rows (0: the view's own)
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<int>("elide");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("table") << false << 120 << 0 << true << int(Qt::ElideRight) << true << false;
        QTest::newRow("narrow") << false << 46 << 0 << true << int(Qt::ElideRight) << true << false;
        QTest::newRow("wide") << false << 330 << 0 << true << int(Qt::ElideRight) << true << false;
        QTest::newRow("two lines high") << false << 120 << 40 << true << int(Qt::ElideRight) << true << false;
        QTest::newRow("low rows") << false << 120 << 12 << true << int(Qt::ElideRight) << true << false;
        QTest::newRow("no wrapping") << false << 120 << 0 << false << int(Qt::ElideRight) << true << false;
        QTest::newRow("elide middle") << false << 90 << 0 << true << int(Qt::ElideMiddle) << true << false;
        QTest::newRow("elide left, tall") << false << 90 << 40 << false << int(Qt::ElideLeft) << true << false;
        QTest::newRow("not elided") << false << 90 << 0 << false << int(Qt::ElideNone) << true << false;
        QTest::newRow("disabled") << false << 120 << 0 << true << int(Qt::ElideRight) << false << false;
        QTest::newRow("right to left") << false << 120 << 0 << true << int(Qt::ElideRight) << true << true;
        QTest::newRow("tree") << true << 120 << 0 << true << int(Qt::ElideRight) << true << false;
        QTest::newRow("tree, no wrapping") << true << 70 << 0 << false << int(Qt::ElideRight) << true << false;
    }
    void looksAsQtDrawsIt()
    {
        QFETCH(bool, tree);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, wrap);
        QFETCH(int, elide);
        QFETCH(bool, enabled);
        QFETCH(bool, rightToLeft);
        QStandardItemModel model;
        fill(model);
        std::unique_ptr<QAbstractItemView> view;
        if (tree) {
            auto *t = new QTreeView;
            t->setWordWrap(wrap);
            t->setAllColumnsShowFocus(true);
            t->setAlternatingRowColors(true);
            view.reset(t);
        } else {
            auto *t = new QTableView;
            t->setWordWrap(wrap);
            view.reset(t);
        }
        view->setModel(&model);
        view->setTextElideMode(Qt::TextElideMode(elide));
        view->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        auto *ours = new GridItemDelegate(view.get());
        view->setItemDelegate(ours);
        view->resize(560, 520);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        for (int c = 0; c < model.columnCount(); ++c) {
            if (auto *t = qobject_cast<QTableView *>(view.get())) {
                t->setColumnWidth(c, width);
                if (height > 0)
                    t->verticalHeader()->setDefaultSectionSize(height);
            } else {
                static_cast<QTreeView *>(view.get())->setColumnWidth(c, width);
            }
        }
        view->setFocus();
        view->setCurrentIndex(model.index(2, 1));
        view->selectionModel()->select(model.index(5, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view->setEnabled(enabled);
        compare(view.get(), ours, QTest::currentDataTag());
    }

    // What the delegate keeps between paints never shows an old text, an old width's cut or
    // an old font: the grid changed through its controls paints as Qt paints it.
    void followsTheGrid()
    {
        QStandardItemModel model;
        fill(model);
        QTableView view;
        view.setModel(&model);
        auto *ours = new GridItemDelegate(&view);
        view.setItemDelegate(ours);
        view.resize(560, 420);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setColumnWidth(0, 150);
        compare(&view, ours, "before");
        const int made = ours->madeTexts();
        QVERIFY(made > 0);
        shot(&view);
        QCOMPARE(ours->madeTexts(), made); // a repaint lays out nothing

        // A value typed into a cell.
        view.setFocus();
        view.setCurrentIndex(model.index(0, 0));
        QTest::keyClick(&view, Qt::Key_F2);
        auto *editor = view.findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("changed value"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(model.item(0, 0)->text(), QStringLiteral("changed value")); // committed when the key is handled
        compare(&view, ours, "edited");

        // A column made narrower by its header, and wider again.
        view.horizontalHeader()->resizeSection(0, 60);
        compare(&view, ours, "narrower");
        view.horizontalHeader()->resizeSection(0, 260);
        compare(&view, ours, "wider");

        // Taller rows, then another font.
        view.verticalHeader()->setDefaultSectionSize(44);
        compare(&view, ours, "taller");
        QFont font = view.font();
        font.setPointSize(font.pointSize() + 3);
        view.setFont(font);
        compare(&view, ours, "font");
    }
};

QTEST_MAIN(TestGridDelegate)
#include "test_griddelegate.moc"
