// An editor's tool bars painted from the pictures kept for the process look as Qt paints them,
// pixel for pixel: a window of one bar, of bars on two lines and of bars on three (the first,
// middle and last line draw different lines), movable bars with their handles, a disabled and
// an inactive window, another palette and another width. A second window alike paints no new
// picture; a bar whose commands overflow into its extension is painted by Qt.
#include "forms/toolbarlook.h"

#include <QAction>
#include <QCursor>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>

using kv::forms::keepToolBarLook;
using kv::forms::paintedToolBarLooks;

namespace {

struct Window {
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    QList<QToolBar *> bars;
};

// A main window of `lines` rows of bars (two bars on the first), `width` wide.
Window makeWindow(int lines, int width, bool movable)
{
    Window w;
    w.window->resize(width, 300);
    w.window->setCentralWidget(new QWidget);
    for (int line = 0; line < lines; ++line) {
        if (line > 0)
            w.window->addToolBarBreak();
        for (int b = 0; b < (line == 0 ? 2 : 1); ++b) {
            QToolBar *bar = w.window->addToolBar(QStringLiteral("bar %1.%2").arg(line).arg(b));
            bar->setMovable(movable);
            for (int a = 0; a < 3; ++a)
                bar->addAction(QStringLiteral("命令 %1").arg(a));
            w.bars << bar;
        }
    }
    return w;
}

// Shows the window in front, as an editor opens.
bool showActive(QMainWindow *w)
{
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

QImage shot(QWidget *w)
{
    QCoreApplication::processEvents();
    return w->grab().toImage();
}

} // namespace

class TestToolBarLook : public QObject {
    Q_OBJECT

private slots:
    // The pointer away from the windows: a bar under it is painted in another state.
    void initTestCase() { QCursor::setPos(QPoint(4000, 4000)); }

    void sameAsQt_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("movable");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("otherPalette");
        QTest::newRow("one line") << 1 << 900 << false << true << false;
        QTest::newRow("two lines") << 2 << 900 << false << true << false;
        QTest::newRow("three lines") << 3 << 1180 << false << true << false;
        QTest::newRow("movable, handles") << 3 << 700 << true << true << false;
        QTest::newRow("disabled") << 2 << 900 << false << false << false;
        QTest::newRow("another palette") << 3 << 640 << false << true << true;
    }
    void sameAsQt()
    {
        QFETCH(int, lines);
        QFETCH(int, width);
        QFETCH(bool, movable);
        QFETCH(bool, enabled);
        QFETCH(bool, otherPalette);
        Window w = makeWindow(lines, width, movable);
        w.window->setEnabled(enabled);
        if (otherPalette) {
            QPalette p = w.window->palette();
            p.setColor(QPalette::Window, QColor(200, 220, 240));
            w.window->setPalette(p);
        }
        QVERIFY(showActive(w.window.get()));
        const QImage expected = shot(w.window.get());
        for (QToolBar *bar : w.bars)
            keepToolBarLook(bar);
        const int before = paintedToolBarLooks();
        const QImage first = shot(w.window.get());
        const QImage again = shot(w.window.get());
        if (first != expected || again != expected) {
            if (const QString folder = qEnvironmentVariable("KV_SHOTS"); !folder.isEmpty()) {
                expected.save(folder + QStringLiteral("/toolbars-qt.png"));
                first.save(folder + QStringLiteral("/toolbars-kept.png"));
            }
        }
        QCOMPARE(first, expected);
        QCOMPARE(again, expected);
        QVERIFY(paintedToolBarLooks() > before); // the kept pictures were used, not Qt's paint
        const int painted = paintedToolBarLooks();

        // A second window alike paints from the pictures of the first.
        Window other = makeWindow(lines, width, movable);
        other.window->setEnabled(enabled);
        if (otherPalette)
            other.window->setPalette(w.window->palette());
        for (QToolBar *bar : other.bars)
            keepToolBarLook(bar);
        w.window.reset();
        QVERIFY(showActive(other.window.get()));
        QCOMPARE(shot(other.window.get()), expected);
        QCOMPARE(paintedToolBarLooks(), painted);
    }

    // A window made narrower: its bars are painted again at their new size, as Qt paints them.
    void resized()
    {
        Window w = makeWindow(2, 1000, false);
        for (QToolBar *bar : w.bars)
            keepToolBarLook(bar);
        w.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        shot(w.window.get());
        w.window->resize(760, 300);
        const QImage kept = shot(w.window.get());
        Window plain = makeWindow(2, 760, false);
        plain.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(plain.window.get()));
        QCOMPARE(kept, shot(plain.window.get()));
    }

    // A bar whose commands do not all fit shows its extension and is painted by Qt.
    void overflowingBar()
    {
        Window w = makeWindow(1, 300, false);
        for (int a = 0; a < 20; ++a)
            w.bars.first()->addAction(QStringLiteral("更多命令 %1").arg(a));
        w.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        const QImage expected = shot(w.window.get());
        auto *more = w.bars.first()->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        QVERIFY(more && more->isVisible());
        for (QToolBar *bar : w.bars)
            keepToolBarLook(bar);
        QCOMPARE(shot(w.window.get()), expected);
    }
};

QTEST_MAIN(TestToolBarLook)
#include "test_toolbarlook.moc"
