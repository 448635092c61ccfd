/*
 * Keeps windows within the usable area of their screen. An application-wide event filter sees each
 * top-level widget being shown and passes it to placeOnScreen(), which measures the frame, has
 * fitInside() compute the new rectangle and applies only what differs.
 */
#include "forms/screenfit.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace kv::forms {

QRect fitInside(const QRect &window, const QRect &available)
{
    if (!available.isValid())
        return window;
    // The size is cut first, so the upper bounds below never fall under the lower ones, as
    // std::clamp requires. With an area 1920 wide from 0, a window 300 wide at x 1800 moves to
    // 1620.
    const int w = std::min(window.width(), available.width());
    const int h = std::min(window.height(), available.height());
    const int x = std::clamp(window.x(), available.left(), available.left() + available.width() - w);
    const int y = std::clamp(window.y(), available.top(), available.top() + available.height() - h);
    return {x, y, w, h};
}

void placeOnScreen(QWidget *window)
{
    if (!window || !window->isWindow())
        return;
    const QRect frame = window->frameGeometry();
    QScreen *screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect fitted = fitInside(frame, screen->availableGeometry());
    if (fitted == frame)
        return;
    // The frame adds the title bar and borders to the window's own size.
    const QSize decoration = frame.size() - window->geometry().size();
    // resize() takes the size without the frame, move() the position with it, so the decoration is
    // subtracted only here.
    if (fitted.size() != frame.size())
        window->resize(fitted.size() - decoration);
    window->move(fitted.topLeft());
}

namespace {

class ScreenFitFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            const Qt::WindowType type = w->windowType();
            if (w->isWindow() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen
                && type != Qt::Desktop)
                placeOnScreen(w);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void installScreenFit()
{
    static ScreenFitFilter *filter = nullptr;
    // Without a QApplication nothing is installed and `filter` stays null, so a later call can
    // still succeed.
    if (filter || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    filter = new ScreenFitFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

} // namespace kv::forms
