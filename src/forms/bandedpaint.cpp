#include "forms/bandedpaint.h"

#include "forms/griddelegate.h"
#include "forms/toolbarlook.h"

#include <QHash>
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
constexpr int kKeptBars = 64;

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

// Everything the style's painting of a scroll bar reads from its option.
struct BarKey {
    const QStyle *style = nullptr;
    QSize size;
    qreal ratio = 1;
    size_t palette = 0;
    int state = 0, orientation = 0, minimum = 0, maximum = 0, position = 0, page = 0, step = 0, direction = 0;
    bool upsideDown = false;
    bool operator==(const BarKey &o) const = default;
    friend size_t qHash(const BarKey &k, size_t seed = 0) noexcept
    {
        return qHashMulti(seed, quintptr(k.style), k.size.width(), k.size.height(), k.ratio, k.palette, k.state, k.orientation,
                          k.minimum, k.maximum, k.position, k.page, k.step, k.direction, k.upsideDown);
    }
};

// QScrollBar::paintEvent of a tall bar while nothing of it is pressed or under the pointer (the
// states that only the bar knows), from a picture kept for the process. (In bands on the
// widget, Fusion's own clips inside a scroll bar gave other pixels.)
bool paintScrollBar(QScrollBar *bar)
{
    QStyle *style = bar->style();
    if (!isFusionStyle(style) || bar->height() < kThreadedRows || bar->isSliderDown() || bar->underMouse()
        || QGuiApplication::mouseButtons() != Qt::NoButton)
        return false;
    QStyleOptionSlider opt;
    ScrollBarOption::of(bar, &opt);
    if (style->styleHint(QStyle::SH_ScrollBar_Transient, &opt, bar))
        return false;
    opt.subControls = QStyle::SC_All;
    opt.activeSubControls = QStyle::SC_None;
    static QHash<BarKey, QPixmap> pictures; // a grid scrolled through paints a picture per position
    const qreal ratio = bar->devicePixelRatio();
    const BarKey key{style, opt.rect.size(), ratio, paletteKeyOf(opt.palette), int(opt.state), int(opt.orientation), opt.minimum,
                     opt.maximum, opt.sliderPosition, opt.pageStep, opt.singleStep, int(opt.direction), opt.upsideDown};
    auto it = pictures.constFind(key);
    if (it == pictures.constEnd()) {
        if (pictures.size() >= kKeptBars)
            pictures.clear();
        QPixmap pixmap(opt.rect.size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setClipRect(opt.rect); // a clip of one rectangle keeps the raster engine's lines off its thread pool
        style->drawComplexControl(QStyle::CC_ScrollBar, &opt, &p, bar);
        p.end();
        it = pictures.insert(key, pixmap);
    }
    QPainter p(bar);
    p.drawPixmap(0, 0, *it);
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
