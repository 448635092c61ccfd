// Button columns of a grid: a click on a cell's button runs its column's handler with the row
// and the field, a click elsewhere in the cell does not; Space and Enter on the focused cell
// run it, on other columns they keep their own meaning; the buttons follow their field when
// the columns are set again or moved, and a view that maps its rows (a grouped view) hands over
// the mapped row and shows no button on rows it maps to none.
#include "forms/cellbuttons.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using kv::forms::CellButtons;

namespace {

struct Press {
    int row = -1;
    QString field;
};

// A grid of three rows over the fields given, each cell holding "<field><row>".
void fill(QStandardItemModel &model, const QStringList &fields)
{
    model.clear();
    model.setHorizontalHeaderLabels(fields);
    for (int r = 0; r < 3; ++r) {
        QList<QStandardItem *> row;
        for (const QString &f : fields)
            row << new QStandardItem(f + QString::number(r));
        model.appendRow(row);
    }
}

QString fieldOf(const QStandardItemModel &model, int column) { return model.headerData(column, Qt::Horizontal).toString(); }

} // namespace

class TestCellButtons : public QObject {
    Q_OBJECT

    QStandardItemModel model_;
    QTableView *view_ = nullptr;
    CellButtons *buttons_ = nullptr;
    QList<Press> pressed_;

    QRect cell(int row, int column) const { return view_->visualRect(model_.index(row, column)); }

private slots:
    void init()
    {
        fill(model_, {QStringLiteral("no"), QStringLiteral("amount"), QStringLiteral("paid")});
        view_ = new QTableView;
        view_->setModel(&model_);
        view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view_->resize(420, 200);
        pressed_.clear();
        buttons_ = CellButtons::install(view_, [this](int c) { return fieldOf(model_, c); });
        buttons_->addColumn(QStringLiteral("PAID"), [this](int row, const QString &field) { pressed_ << Press{row, field}; });
        view_->show();
        QVERIFY(QTest::qWaitForWindowExposed(view_));
    }
    void cleanup()
    {
        delete view_;
        view_ = nullptr;
    }

    // Where the mouse goes in a cell: only the button at its right edge runs the handler.
    void mouse_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("onButton");
        QTest::addColumn<int>("pressedRow"); // -1: nothing runs
        QTest::newRow("button of row 2") << 2 << 2 << true << 2;
        QTest::newRow("button of row 0") << 0 << 2 << true << 0;
        QTest::newRow("value beside the button") << 1 << 2 << false << -1;
        QTest::newRow("right edge of a column without buttons") << 1 << 1 << true << -1;
    }
    void mouse()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(bool, onButton);
        QFETCH(int, pressedRow);
        const QRect c = cell(row, column);
        const QPoint at = onButton ? CellButtons::buttonRect(c).center() : QPoint(c.left() + 4, c.center().y());
        QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, at);
        if (pressedRow < 0) {
            QVERIFY(pressed_.isEmpty());
            return;
        }
        QCOMPARE(pressed_.size(), 1);
        QCOMPARE(pressed_.first().row, pressedRow);
        QCOMPARE(pressed_.first().field, QStringLiteral("paid")); // the column's own field
    }

    // Space and Enter on the focused cell run its button; on a cell without one they do not,
    // and other keys never do.
    void keys_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("runs");
        QTest::newRow("space") << 2 << int(Qt::Key_Space) << true;
        QTest::newRow("return") << 2 << int(Qt::Key_Return) << true;
        QTest::newRow("keypad enter") << 2 << int(Qt::Key_Enter) << true;
        QTest::newRow("F2") << 2 << int(Qt::Key_F2) << false;
        QTest::newRow("space without a button") << 1 << int(Qt::Key_Space) << false;
        QTest::newRow("return without a button") << 0 << int(Qt::Key_Return) << false;
    }
    void keys()
    {
        QFETCH(int, column);
        QFETCH(int, key);
        QFETCH(bool, runs);
        view_->setFocus();
        view_->setCurrentIndex(model_.index(1, column));
        QTest::keyClick(view_, Qt::Key(key));
        QCOMPARE(pressed_.size(), runs ? 1 : 0);
        if (runs)
            QCOMPARE(pressed_.first().row, 1);
    }

    // The columns set again in another order, and a column moved by its header: the button
    // stays with its field.
    void followsField()
    {
        fill(model_, {QStringLiteral("paid"), QStringLiteral("no")});
        QVERIFY(CellButtons::of(view_) == buttons_);
        QVERIFY(buttons_->hasButton(model_.index(0, 0)));
        QVERIFY(!buttons_->hasButton(model_.index(0, 1)));
        view_->horizontalHeader()->moveSection(0, 1); // "paid" now shows second
        QTest::qWait(0);
        QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, CellButtons::buttonRect(cell(1, 0)).center());
        QCOMPARE(pressed_.size(), 1);
        QCOMPARE(pressed_.first().row, 1);
        QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, CellButtons::buttonRect(cell(1, 1)).center());
        QCOMPARE(pressed_.size(), 1);
        // The value stays the cell's, the cell is not edited in place.
        view_->setEditTriggers(QAbstractItemView::AllEditTriggers);
        view_->setCurrentIndex(model_.index(2, 0));
        QTest::keyClick(view_, Qt::Key_F2);
        QVERIFY(!view_->findChild<QLineEdit *>());
        QCOMPARE(model_.index(2, 0).data().toString(), QStringLiteral("paid2"));
    }

    // A view that maps its rows: the handler gets the mapped row, an unmapped row has no button.
    void mappedRows()
    {
        QTableView view;
        view.setModel(&model_);
        view.resize(420, 200);
        QList<Press> got;
        CellButtons *b = CellButtons::install(&view, [this](int c) { return fieldOf(model_, c); },
                                              [](const QModelIndex &i) { return i.row() == 0 ? -1 : i.row() * 10; });
        b->addColumn(QStringLiteral("amount"), [&got](int row, const QString &field) { got << Press{row, field}; });
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(!b->hasButton(model_.index(0, 1)));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CellButtons::buttonRect(view.visualRect(model_.index(0, 1))).center());
        QVERIFY(got.isEmpty());
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CellButtons::buttonRect(view.visualRect(model_.index(2, 1))).center());
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.first().row, 20);
        QCOMPARE(got.first().field, QStringLiteral("amount"));
    }
};

QTEST_MAIN(TestCellButtons)
#include "test_cellbuttons.moc"
