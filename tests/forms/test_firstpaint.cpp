// A window whose backing store is readied before its first paint (forms/firstpaint.h) shows
// what a window left to Qt shows, pixel for pixel, in what it hands to the screen: an editor's
// size with tool bar, tabs, edits and a grid, one resized before it first shows, one shown
// maximised; a window already painted is left alone.
#include "forms/firstpaint.h"

#include <QBackingStore>
#include <QDialog>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>

using kv::forms::prepareFirstPaint;
using kv::forms::preparedFirstPaints;

namespace {

std::unique_ptr<QMainWindow> makeWindow(const QSize &size)
{
    auto w = std::make_unique<QMainWindow>();
    QToolBar *bar = w->addToolBar(QStringLiteral("合同"));
    for (const char *caption : {"保存", "删除合同", "增加一行", "返回"})
        bar->addAction(QString::fromUtf8(caption));
    auto *tabs = new QTabWidget;
    auto *header = new QWidget;
    auto *layout = new QVBoxLayout(header);
    for (int i = 0; i < 6; ++i) {
        layout->addWidget(new QLabel(QStringLiteral("签约地点 %1").arg(i)));
        layout->addWidget(new QLineEdit(QStringLiteral("SHANGHAI 上海 %1").arg(i)));
    }
    layout->addStretch(1);
    tabs->addTab(header, QStringLiteral("概况"));
    auto *grid = new QTableWidget(40, 6);
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 6; ++c)
            grid->setItem(r, c, new QTableWidgetItem(QStringLiteral("%1-%2").arg(r).arg(c)));
    tabs->addTab(grid, QStringLiteral("商品名细"));
    w->setCentralWidget(tabs);
    w->statusBar()->showMessage(QStringLiteral("就绪"));
    w->resize(size);
    return w;
}

// What the window's backing store holds once its first paint is done.
QImage onScreen(QMainWindow *w)
{
    if (!QTest::qWaitForWindowExposed(w))
        return {};
    QCoreApplication::processEvents();
    QBackingStore *store = w->backingStore();
    if (!store || !store->paintDevice() || store->paintDevice()->devType() != QInternal::Image)
        return {};
    return static_cast<QImage *>(store->paintDevice())->copy();
}

enum class Show { Normal, ResizedFirst, Maximized };

QImage firstShown(const QSize &size, Show how, bool prepared)
{
    auto w = makeWindow(size);
    if (how == Show::ResizedFirst)
        w->resize(size + QSize(37, 23));
    if (how == Show::Maximized)
        w->showMaximized();
    else
        w->show();
    if (prepared)
        prepareFirstPaint(w.get());
    return onScreen(w.get());
}

} // namespace

class TestFirstPaint : public QObject {
    Q_OBJECT
private slots:
    void samePixels_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("how");
        QTest::newRow("editor size") << QSize(1180, 780) << int(Show::Normal);
        QTest::newRow("small") << QSize(320, 240) << int(Show::Normal);
        QTest::newRow("resized before it shows") << QSize(900, 600) << int(Show::ResizedFirst);
        QTest::newRow("maximised") << QSize(800, 600) << int(Show::Maximized);
    }
    void samePixels()
    {
        QFETCH(QSize, size);
        QFETCH(int, how);
        const QImage qt = firstShown(size, Show(how), false);
        const int before = preparedFirstPaints();
        const QImage readied = firstShown(size, Show(how), true);
        QVERIFY(!qt.isNull());
        QCOMPARE(preparedFirstPaints(), before + 1);
        QCOMPARE(readied.size(), qt.size());
        QVERIFY(readied == qt);
    }

    // A window painted already keeps its store as it is, and so does one asked twice.
    void paintedWindowLeftAlone()
    {
        auto w = makeWindow(QSize(640, 480));
        w->show();
        const QImage shown = onScreen(w.get());
        const int before = preparedFirstPaints();
        prepareFirstPaint(w.get());
        prepareFirstPaint(w.get());
        w->update();
        QVERIFY(onScreen(w.get()) == shown);
        QCOMPARE(preparedFirstPaints(), before);
    }

    // Once asked for the whole application, a dialog is readied as it shows, with the pixels
    // Qt alone would give it; a pop-up menu is left to Qt.
    void everyWindowReadied()
    {
        auto dialogShown = [](int *readied) {
            QDialog d;
            auto *layout = new QVBoxLayout(&d);
            for (int i = 0; i < 8; ++i)
                layout->addWidget(new QLineEdit(QStringLiteral("刷新商品资料 %1").arg(i)));
            d.resize(700, 500);
            const int before = preparedFirstPaints();
            d.show();
            QImage shown;
            if (QTest::qWaitForWindowExposed(&d)) {
                QCoreApplication::processEvents();
                if (QBackingStore *store = d.backingStore(); store && store->paintDevice()
                    && store->paintDevice()->devType() == QInternal::Image)
                    shown = static_cast<QImage *>(store->paintDevice())->copy();
            }
            *readied = preparedFirstPaints() - before;
            return shown;
        };
        int readied = -1;
        const QImage qt = dialogShown(&readied);
        QCOMPARE(readied, 0);
        kv::forms::prepareEveryFirstPaint();
        kv::forms::prepareEveryFirstPaint();
        const QImage ours = dialogShown(&readied);
        QCOMPARE(readied, 1);
        QVERIFY(!qt.isNull());
        QVERIFY(ours == qt);

        QWidget owner;
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        const int before = preparedFirstPaints();
        QMenu menu(&owner);
        menu.addAction(QStringLiteral("复制"));
        menu.popup(owner.mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        QCOMPARE(preparedFirstPaints(), before);
        menu.close();
    }
};

QTEST_MAIN(TestFirstPaint)
#include "test_firstpaint.moc"
