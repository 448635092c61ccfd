// Tab frames painted in bands and scroll bars painted from kept pictures look as Qt paints them,
// pixel for pixel: tab widgets of an editor's size and just tall enough, with their tabs above,
// below and at the side, disabled, in another palette, and (Qt's paint) low or in document
// mode; scroll bars, vertical and horizontal, at their start, middle and end, upside down,
// disabled, just long enough, and (Qt's paint) short. A page built when first shown paints so
// too.
#include "forms/bandedpaint.h"
#include "forms/deferredpages.h"

#include <QCursor>
#include <QLabel>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using kv::forms::bandedPaints;
using kv::forms::paintInBands;

namespace {

// Pending events are handled first, so that outstanding layout and resizing are done before the
// picture is taken. grab then makes the widget paint itself anew, which is what moves the counter
// read in compare().
QImage shot(QWidget *w)
{
    QCoreApplication::processEvents();
    return w->grab().toImage();
}

// Two calls with the same arguments must give widgets that look alike, since the tests compare one
// with the other. The middle tab is current, so it has a neighbour on both sides.
std::unique_ptr<QTabWidget> makeTabs(const QSize &size, QTabWidget::TabPosition position, bool documentMode)
{
    auto tabs = std::make_unique<QTabWidget>();
    tabs->setTabPosition(position);
    tabs->setDocumentMode(documentMode);
    for (const char *caption : {"概况", "商品名细", "附加信息"}) {
        // Created without a parent; addTab hands the page to the tab widget, which deletes it
        // together with its layout and label.
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->addWidget(new QLabel(QStringLiteral("页面 %1").arg(QString::fromUtf8(caption)), page));
        tabs->addTab(page, QString::fromUtf8(caption));
    }
    tabs->setCurrentIndex(1);
    tabs->resize(size);
    return tabs;
}

std::unique_ptr<QScrollBar> makeBar(Qt::Orientation orientation, const QSize &size, int value, bool upsideDown)
{
    auto bar = std::make_unique<QScrollBar>(orientation);
    // The range has to be set before the value, because setValue clamps to the range in force:
    // with Qt's default maximum of 99, a value of 977 would end up as 99.
    bar->setRange(0, 1999);
    bar->setPageStep(40);
    bar->setValue(value);
    bar->setInvertedAppearance(upsideDown);
    bar->resize(size);
    return bar;
}

// The widget shown, grabbed as Qt paints it, then grabbed again after paintInBands.
struct Shots {
    // Both stay null when a window was never exposed, which is how the tests learn of it.
    QImage qt, banded;
    // How far the counter of banded paints rose while the second picture was taken.
    int bandedPaints = 0;
};

// Takes two widgets built alike: the first is never given to paintInBands and supplies Qt's
// picture, the second is switched over before its own. Settings such as enabled or palette must be
// the same on both before the call.
Shots compare(QWidget *plain, QWidget *banded)
{
    plain->show();
    banded->show();
    if (!QTest::qWaitForWindowExposed(plain) || !QTest::qWaitForWindowExposed(banded))
        return {};
    Shots s;
    s.qt = shot(plain);
    paintInBands(banded);
    // The counter keeps running across widgets and tests, so only its rise counts. The rise can be
    // more than one, as shot() handles pending paints before it grabs; the tests therefore ask
    // only whether it is above 0.
    const int before = bandedPaints();
    s.banded = shot(banded);
    s.bandedPaints = bandedPaints() - before;
    // The pictures are saved only when they differ and KV_SHOTS names a folder, and each further
    // mismatch overwrites them.
    if (s.qt != s.banded)
        if (const QString folder = qEnvironmentVariable("KV_SHOTS"); !folder.isEmpty()) {
            s.qt.save(folder + QStringLiteral("/banded-qt.png"));
            s.banded.save(folder + QStringLiteral("/banded-bands.png"));
        }
    return s;
}

} // namespace

class TestBandedPaint : public QObject {
    Q_OBJECT

private slots:
    // The pointer away from the windows: a widget under it is painted by Qt.
    void initTestCase() { QCursor::setPos(QPoint(4000, 4000)); }

    // inBands is the path expected, not the look: the pictures must be equal in every row. Without
    // it, a widget that quietly fell back to Qt's paint would pass as well.
    void tabFrames_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("otherPalette");
        QTest::addColumn<bool>("documentMode");
        QTest::addColumn<bool>("inBands");
        QTest::newRow("editor window") << QSize(1180, 740) << int(QTabWidget::North) << true << false << false << true;
        QTest::newRow("just tall enough") << QSize(500, 140) << int(QTabWidget::North) << true << false << false << true;
        QTest::newRow("tabs below") << QSize(700, 500) << int(QTabWidget::South) << true << false << false << true;
        QTest::newRow("tabs at the side") << QSize(700, 500) << int(QTabWidget::West) << true << false << false << true;
        QTest::newRow("disabled") << QSize(700, 500) << int(QTabWidget::North) << false << false << false << true;
        QTest::newRow("another palette") << QSize(700, 500) << int(QTabWidget::North) << true << true << false << true;
        // As wide as "just tall enough" but 100 high instead of 140: the height alone sends it
        // back to Qt's paint.
        QTest::newRow("low, Qt's paint") << QSize(500, 100) << int(QTabWidget::North) << true << false << false << false;
        // The size of the rows in bands above, so document mode alone makes the difference.
        QTest::newRow("document mode, Qt's paint") << QSize(700, 500) << int(QTabWidget::North) << true << false << true << false;
    }
    void tabFrames()
    {
        QFETCH(QSize, size);
        QFETCH(int, position);
        QFETCH(bool, enabled);
        QFETCH(bool, otherPalette);
        QFETCH(bool, documentMode);
        QFETCH(bool, inBands);
        auto plain = makeTabs(size, QTabWidget::TabPosition(position), documentMode);
        auto banded = makeTabs(size, QTabWidget::TabPosition(position), documentMode);
        for (QTabWidget *t : {plain.get(), banded.get()}) {
            t->setEnabled(enabled);
            if (otherPalette) {
                // Starts from the widget's own palette, so that only the two colours set here
                // change.
                QPalette p = t->palette();
                p.setColor(QPalette::Window, QColor(200, 220, 240));
                p.setColor(QPalette::Base, QColor(250, 240, 230));
                t->setPalette(p);
            }
        }
        const Shots s = compare(plain.get(), banded.get());
        // Two null pictures compare equal, and their count of 0 would even suit the rows expecting
        // Qt's paint. Without this check such a row would pass though nothing was painted.
        QVERIFY(!s.qt.isNull());
        QCOMPARE(s.banded, s.qt);
        QCOMPARE(s.bandedPaints > 0, inBands);
    }

    // The values refer to the range of makeBar: 0 and 1999 are its ends, 977 lies near the middle.
    void scrollBars_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("upsideDown");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("inBands");
        QTest::newRow("at the start") << int(Qt::Vertical) << QSize(16, 600) << 0 << false << true << true;
        QTest::newRow("in the middle") << int(Qt::Vertical) << QSize(16, 600) << 977 << false << true << true;
        QTest::newRow("at the end") << int(Qt::Vertical) << QSize(16, 600) << 1999 << false << true << true;
        QTest::newRow("upside down") << int(Qt::Vertical) << QSize(16, 333) << 500 << true << true << true;
        QTest::newRow("disabled") << int(Qt::Vertical) << QSize(16, 600) << 300 << false << false << true;
        // With the next row this brackets the shortest length painted from pictures: 97 is enough,
        // 90 is not.
        QTest::newRow("just tall enough") << int(Qt::Vertical) << QSize(16, 97) << 300 << false << true << true;
        QTest::newRow("low, Qt's paint") << int(Qt::Vertical) << QSize(16, 90) << 300 << false << true << false;
        // A wide grid's horizontal bar: painted whole under a clip of its rectangle.
        QTest::newRow("horizontal, at the start") << int(Qt::Horizontal) << QSize(1180, 16) << 0 << false << true << true;
        QTest::newRow("horizontal, in the middle") << int(Qt::Horizontal) << QSize(900, 16) << 300 << false << true << true;
        QTest::newRow("horizontal, at the end") << int(Qt::Horizontal) << QSize(2400, 16) << 1999 << false << true << true;
        QTest::newRow("horizontal, inverted") << int(Qt::Horizontal) << QSize(900, 16) << 977 << true << true << true;
        QTest::newRow("horizontal, disabled") << int(Qt::Horizontal) << QSize(900, 16) << 300 << false << false << true;
        // The same pair of lengths as for the vertical bar, now measured along the width.
        QTest::newRow("horizontal, just wide enough") << int(Qt::Horizontal) << QSize(97, 16) << 300 << false << true << true;
        QTest::newRow("horizontal, short, Qt's paint") << int(Qt::Horizontal) << QSize(90, 16) << 300 << false << true << false;
    }
    void scrollBars()
    {
        QFETCH(int, orientation);
        QFETCH(QSize, size);
        QFETCH(int, value);
        QFETCH(bool, upsideDown);
        QFETCH(bool, enabled);
        QFETCH(bool, inBands);
        auto plain = makeBar(Qt::Orientation(orientation), size, value, upsideDown);
        auto banded = makeBar(Qt::Orientation(orientation), size, value, upsideDown);
        // Both bars get the state before they are shown, so neither is caught between two looks.
        plain->setEnabled(enabled);
        banded->setEnabled(enabled);
        const Shots s = compare(plain.get(), banded.get());
        QVERIFY(!s.qt.isNull());
        QCOMPARE(s.banded, s.qt);
        QCOMPARE(s.bandedPaints > 0, inBands);
    }

    // The scroll bar of a page built when its tab first shows paints in bands as well.
    void deferredPage()
    {
        QTabWidget tabs;
        tabs.addTab(new QLabel(QStringLiteral("概况")), QStringLiteral("概况"));
        kv::forms::DeferredPages pages;
        // Empty until the page's builder has run, and empty again should the bar be deleted, so
        // testing it below is enough before using it.
        QPointer<QScrollBar> bar;
        // The builder is kept for later and writes to bar through a reference, so bar has to live
        // until then. The index returned is the one that need() and setCurrentIndex take.
        const int late = pages.add(&tabs, QStringLiteral("供货厂商"), [&bar](QWidget *page) {
            bar = new QScrollBar(Qt::Vertical, page);
            bar->setRange(0, 100);
            return bar.data();
        });
        tabs.resize(600, 500);
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        QVERIFY(pages.need(late));
        tabs.setCurrentIndex(late);
        // Makes sure that the builder ran and that the bar got enough length; a short one would be
        // left to Qt, as in the rows of 90 above, and the count would not rise.
        QVERIFY(bar && bar->height() >= 96);
        // Read after the page is switched to, so only paints from shot() count. The test itself
        // never calls paintInBands: a rise shows that the late page's bar was switched over
        // without it.
        const int before = bandedPaints();
        shot(bar);
        QVERIFY(bandedPaints() > before);
    }
};

QTEST_MAIN(TestBandedPaint)
#include "test_bandedpaint.moc"
