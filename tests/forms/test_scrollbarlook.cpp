// Scroll bars painted in stretches look as Qt paints them, pixel for pixel: vertical bars
// too low for it (painted by Qt), of two stretches and a pixel, and many stretches long, at their
// start, middle and end, over a small and a large range, disabled, with another palette; and
// the scroll bars of a grid of many rows and columns. A long horizontal bar is painted whole
// under a clip of its rectangle, the same pixels; a bar under the mouse is left to Qt.
#include "forms/bandedpaint.h"

#include <QCursor>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <memory>

using kv::forms::bandedPaints;
using kv::forms::kScrollBarStretch;
using kv::forms::paintInBands;

namespace {

std::unique_ptr<QScrollBar> makeBar(Qt::Orientation orientation, int length, int maximum, int value, bool enabled,
                                    bool otherPalette)
{
    auto bar = std::make_unique<QScrollBar>(orientation);
    bar->setRange(0, maximum);
    bar->setPageStep(std::max(1, maximum / 20));
    bar->setValue(value);
    bar->setEnabled(enabled);
    if (otherPalette) {
        QPalette p = bar->palette();
        p.setColor(QPalette::Button, QColor(200, 220, 240));
        p.setColor(QPalette::Window, QColor(240, 230, 200));
        bar->setPalette(p);
    }
    const int thickness = bar->sizeHint().width() < bar->sizeHint().height() ? bar->sizeHint().width() : bar->sizeHint().height();
    bar->resize(orientation == Qt::Vertical ? QSize(thickness, length) : QSize(length, thickness));
    return bar;
}

QImage shot(QWidget *w)
{
    QCoreApplication::processEvents();
    return w->grab().toImage();
}

// Both widgets shown; what Qt paints of `plain` and what `kept` paints, with the paints made in
// stretches meanwhile.
struct Shots {
    QImage qt, kept;
    int stretched = 0;
};
Shots shootBoth(QWidget *plain, QWidget *kept)
{
    plain->show();
    kept->show();
    if (!QTest::qWaitForWindowExposed(plain) || !QTest::qWaitForWindowExposed(kept))
        return {};
    Shots s;
    s.qt = shot(plain);
    const int before = bandedPaints();
    s.kept = shot(kept);
    s.stretched = bandedPaints() - before;
    return s;
}

} // namespace

class TestScrollBarLook : public QObject {
    Q_OBJECT

private slots:
    // The pointer away from the bars: a bar under it shows the part it is over.
    void initTestCase() { QCursor::setPos(QPoint(4000, 4000)); }

    void sameAsQt_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("otherPalette");
        QTest::addColumn<bool>("inStretches");
        const int v = Qt::Vertical, h = Qt::Horizontal, s = kScrollBarStretch;
        QTest::newRow("vertical, shorter than a stretch") << v << s - 20 << 100 << 0 << true << false << false;
        QTest::newRow("vertical, one stretch") << v << s << 100 << 50 << true << false << false;
        QTest::newRow("vertical, low enough for Qt") << v << s + 31 << 100 << 50 << true << false << false;
        QTest::newRow("vertical, two stretches and a pixel") << v << 2 * s + 1 << 100 << 50 << true << false << true;
        QTest::newRow("vertical, at its start") << v << 600 << 200000 << 0 << true << false << true;
        QTest::newRow("vertical, in the middle") << v << 600 << 200000 << 100000 << true << false << true;
        QTest::newRow("vertical, at its end") << v << 613 << 50 << 50 << true << false << true;
        QTest::newRow("vertical, small range") << v << 450 << 3 << 1 << true << false << true;
        QTest::newRow("vertical, disabled") << v << 600 << 100 << 30 << false << false << true;
        QTest::newRow("vertical, another palette") << v << 300 << 100 << 70 << true << true << true;
        QTest::newRow("horizontal, whole under a clip") << h << 1180 << 2000 << 999 << true << false << true;
    }
    void sameAsQt()
    {
        QFETCH(int, orientation);
        QFETCH(int, length);
        QFETCH(int, maximum);
        QFETCH(int, value);
        QFETCH(bool, enabled);
        QFETCH(bool, otherPalette);
        QFETCH(bool, inStretches);
        const auto o = Qt::Orientation(orientation);
        auto plain = makeBar(o, length, maximum, value, enabled, otherPalette);
        auto kept = makeBar(o, length, maximum, value, enabled, otherPalette);
        paintInBands(kept.get());
        const Shots s = shootBoth(plain.get(), kept.get());
        QVERIFY(!s.qt.isNull());
        const QImage &expected = s.qt, &actual = s.kept;
        if (actual != expected)
            if (const QString folder = qEnvironmentVariable("KV_SHOTS"); !folder.isEmpty()) {
                expected.save(folder + QStringLiteral("/scrollbar-qt.png"));
                actual.save(folder + QStringLiteral("/scrollbar-stretches.png"));
            }
        QCOMPARE(actual, expected);
        QCOMPARE(s.stretched > 0, inStretches);
        // Moved and painted again: still as Qt paints it.
        plain->setValue(maximum - value / 2);
        kept->setValue(maximum - value / 2);
        QCOMPARE(shot(kept.get()), shot(plain.get()));
    }

    // The scroll bars of a grid of many rows and columns, as a list page shows them.
    void gridBars()
    {
        auto makeGrid = [] {
            auto grid = std::make_unique<QTableWidget>(5000, 30);
            grid->resize(1100, 640);
            grid->verticalScrollBar()->setValue(1234);
            return grid;
        };
        auto plain = makeGrid();
        auto kept = makeGrid();
        paintInBands(kept.get());
        const Shots s = shootBoth(plain.get(), kept.get());
        QVERIFY(!s.qt.isNull());
        QCOMPARE(s.kept, s.qt);
        QCOMPARE(s.stretched, 2); // the vertical bar in stretches, the horizontal one whole
    }

    // A bar under the mouse is painted by Qt (the part under the pointer is lit).
    void underTheMouse()
    {
        auto bar = makeBar(Qt::Vertical, 400, 100, 10, true, false);
        paintInBands(bar.get());
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
        QCursor::setPos(bar->mapToGlobal(QPoint(bar->width() / 2, bar->height() / 2)));
        QTest::mouseMove(bar.get(), QPoint(bar->width() / 2, bar->height() / 2));
        QCoreApplication::processEvents();
        if (!bar->underMouse())
            QSKIP("the platform does not move the pointer");
        const int before = bandedPaints();
        shot(bar.get());
        QCOMPARE(bandedPaints(), before);
        QCursor::setPos(QPoint(4000, 4000));
    }
};

QTEST_MAIN(TestScrollBarLook)
#include "test_scrollbarlook.moc"
