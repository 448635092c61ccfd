#include "forms/scrollbarlook.h"

#include "forms/griddelegate.h"

#include <QAbstractScrollArea>
#include <algorithm>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

namespace kv::forms {

namespace {

constexpr char kStretches[] = "kvScrollBarStretches";
int painted = 0;

// QScrollBar's option for its own paint (protected there), reached through its member pointer.
struct OptionOf : QScrollBar {
    static void of(const QScrollBar *bar, QStyleOptionSlider *opt)
    {
        const auto init = &OptionOf::initStyleOption;
        (bar->*init)(opt);
    }
};

class StretchPainter : public QObject {
public:
    static StretchPainter &instance()
    {
        static StretchPainter painter;
        return painter;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        auto *bar = qobject_cast<QScrollBar *>(watched);
        return bar && paint(bar);
    }

private:
    // Paints `bar` as QScrollBar::paintEvent does while no part of it is hovered or pressed;
    // false leaves it to the bar.
    static bool paint(QScrollBar *bar)
    {
        QStyle *style = bar->style();
        const int length = bar->height();
        if (bar->orientation() != Qt::Vertical || !isFusionStyle(style) || length <= kScrollBarStretch || bar->underMouse()
            || bar->isSliderDown() || QGuiApplication::mouseButtons() != Qt::NoButton)
            return false;
        QStyleOptionSlider opt;
        OptionOf::of(bar, &opt);
        opt.subControls = QStyle::SC_All;
        opt.activeSubControls = QStyle::SC_None;
        // Each stretch is painted into a picture of its own size, which bounds every fill the
        // style makes there (a clip would not: the style sets clips of its own), and copied.
        const qreal ratio = bar->devicePixelRatio();
        QPainter p(bar);
        for (int at = 0; at < length; at += kScrollBarStretch) {
            const int part = std::min(kScrollBarStretch, length - at);
            const QRect stretch(0, at, bar->width(), part);
            QImage picture(stretch.size() * ratio, QImage::Format_ARGB32_Premultiplied);
            picture.setDevicePixelRatio(ratio);
            picture.fill(Qt::transparent);
            QPainter painter(&picture);
            painter.setPen(bar->palette().color(bar->foregroundRole()));
            painter.setFont(bar->font());
            painter.translate(-stretch.topLeft());
            style->drawComplexControl(QStyle::CC_ScrollBar, &opt, &painter, bar);
            painter.end();
            p.drawImage(stretch.topLeft(), picture);
        }
        ++painted;
        return true;
    }
};

} // namespace

void paintScrollBarInStretches(QScrollBar *bar)
{
    if (!bar || bar->property(kStretches).toBool())
        return;
    bar->setProperty(kStretches, true);
    bar->installEventFilter(&StretchPainter::instance());
}

int scrollBarsPaintedInStretches() { return painted; }

void keepScrollBarsOffThreads(QAbstractScrollArea *area)
{
    if (!area)
        return;
    paintScrollBarInStretches(area->verticalScrollBar());
    paintScrollBarInStretches(area->horizontalScrollBar());
}

} // namespace kv::forms
