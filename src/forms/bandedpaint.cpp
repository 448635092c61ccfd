#include "forms/bandedpaint.h"

#include "forms/griddelegate.h"

#include <QImage>
#include <QPixmap>

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStyleOptionTabWidgetFrame>
#include <QTabWidget>

#include <algorithm>

namespace kv::forms {

namespace {

constexpr char kBanded[] = "kvPaintsInBands";
// The raster engine keeps a fill of fewer than 96 rows on the painting thread; a rectangle's
// outline gives it the two sides' rows at a time, hence bands of 32 rows.
constexpr int kThreadedRows = 96;
constexpr int kBand = 32;

int banded = 0;

// A widget's option for its own paint (protected there), reached through its member pointer.
struct ScrollBarOption : QScrollBar {
    static void of(const QScrollBar *bar, QStyleOptionSlider *opt)
    {
        const auto init = &ScrollBarOption::initStyleOption;
        (bar->*init)(opt);
    }
};
struct TabWidgetOption : QTabWidget {
    static void of(const QTabWidget *tabs, QStyleOptionTabWidgetFrame *opt)
    {
        const auto init = &TabWidgetOption::initStyleOption;
        (tabs->*init)(opt);
    }
};

// Runs `draw` once per band of `area` that the paint covers, each into a picture of the band
// clipped to it, copied onto the widget. (Clipped on the widget itself, where the region to
// paint is not one rectangle, the engine still took the outline's lines whole to its threads.)
template <class Draw>
void paintBands(QWidget *w, const QRect &area, const QPaintEvent *event, const Draw &draw)
{
    const qreal ratio = w->devicePixelRatio();
    static QPixmap band;
    if (band.size() != QSize(area.width(), kBand) * ratio || band.devicePixelRatio() != ratio) {
        band = QPixmap(QSize(area.width(), kBand) * ratio);
        band.setDevicePixelRatio(ratio);
    }
    QPainter out(w);
    for (int top = area.top(); top <= area.bottom(); top += kBand) {
        const QRect rows(area.left(), top, area.width(), std::min(kBand, area.bottom() - top + 1));
        if (!event->region().intersects(rows))
            continue;
        band.fill(Qt::transparent);
        QPainter p(&band);
        p.translate(-rows.topLeft());
        p.setClipRect(rows);
        draw(p);
        p.end();
        out.drawPixmap(rows.topLeft(), band, QRectF(QPointF(0, 0), QSizeF(rows.size()) * ratio));
    }
    ++banded;
}

// QTabWidget::paintEvent outside document mode: the style's frame round the page area.
bool paintTabFrame(QTabWidget *tabs, const QPaintEvent *event)
{
    QStyle *style = tabs->style();
    if (!isFusionStyle(style) || tabs->documentMode())
        return false;
    QStyleOptionTabWidgetFrame opt;
    TabWidgetOption::of(tabs, &opt);
    opt.rect = style->subElementRect(QStyle::SE_TabWidgetTabPane, &opt, tabs);
    if (opt.rect.height() < kThreadedRows)
        return false;
    paintBands(tabs, opt.rect, event, [&](QPainter &p) { style->drawPrimitive(QStyle::PE_FrameTabWidget, &opt, &p, tabs); });
    return true;
}

// QScrollBar::paintEvent of a long bar while nothing of it is pressed or under the pointer (the
// states that only the bar knows). A vertical bar is painted in stretches of kScrollBarStretch
// rows down its length, each by the style into a picture of its own size and copied. The
// picture bounds every fill and line the style makes there (a clip would not: Fusion sets clips
// of its own inside a scroll bar), so none reaches the engine's threads; the pixels are the
// same. A horizontal bar is not cut across its length (the rounded ends of its handle would come
// out a shade different at the cuts): it is painted whole under a clip of its own rectangle.
// Its lines run along the bar, a span per pixel, which the engine gives to its threads when
// unclipped; clipped, even where Fusion replaces the clip with its own rectangles, they stay on
// the painting thread, and the pixels are Qt's own.
bool paintScrollBar(QScrollBar *bar)
{
    QStyle *style = bar->style();
    const bool vertical = bar->orientation() == Qt::Vertical;
    const int length = vertical ? bar->height() : bar->width();
    if (!isFusionStyle(style) || length < kThreadedRows || bar->isSliderDown() || bar->underMouse()
        || QGuiApplication::mouseButtons() != Qt::NoButton)
        return false;
    QStyleOptionSlider opt;
    ScrollBarOption::of(bar, &opt);
    if (style->styleHint(QStyle::SH_ScrollBar_Transient, &opt, bar))
        return false;
    opt.subControls = QStyle::SC_All;
    opt.activeSubControls = QStyle::SC_None;
    if (!vertical) {
        QPainter p(bar); // the bar's pen and font, as its own paint has them
        p.setClipRect(bar->rect());
        style->drawComplexControl(QStyle::CC_ScrollBar, &opt, &p, bar);
        ++banded;
        return true;
    }
    const qreal ratio = bar->devicePixelRatio();
    QPainter out(bar);
    for (int at = 0; at < length; at += kScrollBarStretch) {
        const QRect stretch(0, at, bar->width(), std::min(kScrollBarStretch, length - at));
        QImage picture(stretch.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setPen(bar->palette().color(bar->foregroundRole()));
        p.setFont(bar->font());
        p.translate(-stretch.topLeft());
        style->drawComplexControl(QStyle::CC_ScrollBar, &opt, &p, bar);
        p.end();
        out.drawImage(stretch.topLeft(), picture);
    }
    ++banded;
    return true;
}

class BandedPaint : public QObject {
public:
    static BandedPaint &instance()
    {
        static BandedPaint paint;
        return paint;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        const auto *paint = static_cast<QPaintEvent *>(event);
        if (auto *bar = qobject_cast<QScrollBar *>(watched))
            return paintScrollBar(bar);
        if (auto *tabs = qobject_cast<QTabWidget *>(watched))
            return paintTabFrame(tabs, paint);
        return false;
    }
};

void keep(QWidget *w)
{
    if (w->property(kBanded).toBool())
        return;
    w->setProperty(kBanded, true);
    w->installEventFilter(&BandedPaint::instance());
}

} // namespace

void paintInBands(QWidget *root)
{
    if (!root)
        return;
    if (qobject_cast<QTabWidget *>(root) || qobject_cast<QScrollBar *>(root))
        keep(root);
    for (QTabWidget *tabs : root->findChildren<QTabWidget *>())
        keep(tabs);
    for (QScrollBar *bar : root->findChildren<QScrollBar *>())
        keep(bar);
}

int bandedPaints() { return banded; }

} // namespace kv::forms
