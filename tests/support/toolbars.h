#pragma once
// The toolbars of a window whose last commands fall behind the overflow arrow at the
// window's present size (their extension button shows).
#include <QCoreApplication>
#include <QMainWindow>
#include <QSize>
#include <QTest>
#include <QStringList>
#include <QToolBar>
#include <QToolButton>

namespace kvtest {

inline QStringList overflowingToolBars(QMainWindow *w)
{
    QStringList names;
    for (QToolBar *bar : w->findChildren<QToolBar *>()) {
        if (!bar->isVisible())
            continue;
        for (QToolButton *b : bar->findChildren<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
            if (b->isVisible())
                names << bar->windowTitle();
    }
    return names;
}

// The same with the window shown at `size` (a screen of 1280 × 1024, say).
inline QStringList overflowingToolBarsAt(QMainWindow *w, QSize size)
{
    w->resize(size);
    w->show();
    if (!QTest::qWaitForWindowExposed(w))
        return {QStringLiteral("(not shown)")};
    QCoreApplication::processEvents();
    return overflowingToolBars(w);
}

} // namespace kvtest
