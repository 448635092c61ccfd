#include "forms/toolbarlook.h"

#include "forms/griddelegate.h"

#include <QEvent>
#include <QHash>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionToolBar>
#include <QToolBar>
#include <QToolButton>

namespace kv::forms {

namespace {

constexpr char kKept[] = "kvToolBarLook";
constexpr int kKeptPictures = 64;

// QToolBar's option for its own paint (protected there), reached through its member pointer.
struct OptionOf : QToolBar {
    static void of(const QToolBar *bar, QStyleOptionToolBar *opt)
    {
        const auto init = &OptionOf::initStyleOption;
        (bar->*init)(opt);
    }
};

// The palette by its colours: windows with palettes of their own but alike share pictures. A
// brush that is not a plain colour keeps its palette's own pictures.
size_t paletteKeyOf(const QPalette &palette)
{
    size_t seed = qHash(int(palette.currentColorGroup()));
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const QBrush &brush = palette.brush(QPalette::ColorGroup(group), QPalette::ColorRole(role));
            const bool plain = brush.style() == Qt::SolidPattern || brush.style() == Qt::NoBrush;
            seed = qHashMulti(seed, quint64(brush.color().rgba64()), int(brush.style()), plain ? 0 : palette.cacheKey());
        }
    return seed;
}

// Everything the style's painting of the bar reads from its option.
struct Key {
    const QStyle *style = nullptr;
    QSize size;
    qreal ratio = 1;
    size_t palette = 0;
    int state = 0;
    int line = 0, within = 0, area = 0, features = 0, lineWidth = 0, midLineWidth = 0, direction = 0;
    bool operator==(const Key &o) const = default;
    friend size_t qHash(const Key &k, size_t seed = 0) noexcept
    {
        return qHashMulti(seed, quintptr(k.style), k.size.width(), k.size.height(), k.ratio, k.palette, k.state, k.line, k.within,
                          k.area, k.features, k.lineWidth, k.midLineWidth, k.direction);
    }
};

int painted = 0;

class ToolBarLook : public QObject {
public:
    static ToolBarLook &instance()
    {
        static ToolBarLook look;
        return look;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        auto *bar = qobject_cast<QToolBar *>(watched);
        return bar && paint(bar);
    }

private:
    // Paints `bar` as QToolBar::paintEvent does when the bar sits in its window; false leaves
    // it to the bar (another style, floating, or its extension showing the overflow).
    bool paint(QToolBar *bar)
    {
        QStyle *style = bar->style();
        if (!isFusionStyle(style) || bar->isWindow() || !qobject_cast<QMainWindow *>(bar->parentWidget()))
            return false;
        if (const auto *more = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly);
            more && more->isVisible())
            return false;
        QStyleOptionToolBar opt;
        OptionOf::of(bar, &opt);
        const qreal ratio = bar->devicePixelRatio();
        const Key key{style, opt.rect.size(), ratio, paletteKeyOf(opt.palette), int(opt.state), int(opt.positionOfLine),
                      int(opt.positionWithinLine), int(opt.toolBarArea), int(opt.features), opt.lineWidth, opt.midLineWidth,
                      int(opt.direction)};
        auto it = pictures_.constFind(key);
        if (it == pictures_.constEnd()) {
            if (pictures_.size() >= kKeptPictures)
                pictures_.clear();
            it = pictures_.insert(key, picture(bar, style, opt, ratio));
        }
        QPainter p(bar);
        p.drawPixmap(opt.rect.topLeft(), *it);
        return true;
    }

    static QPixmap picture(QToolBar *bar, QStyle *style, QStyleOptionToolBar opt, qreal ratio)
    {
        QPixmap pixmap(opt.rect.size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        opt.rect.moveTopLeft(QPoint(0, 0));
        QPainter p(&pixmap);
        p.setClipRect(opt.rect); // a clip of one rectangle keeps the raster engine's lines off its thread pool
        style->drawControl(QStyle::CE_ToolBar, &opt, &p, bar);
        opt.rect = style->subElementRect(QStyle::SE_ToolBarHandle, &opt, bar);
        if (opt.rect.isValid())
            style->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &opt, &p, bar);
        ++painted;
        return pixmap;
    }

    QHash<Key, QPixmap> pictures_;
};

} // namespace

void keepToolBarLook(QToolBar *bar)
{
    if (!bar || bar->property(kKept).toBool())
        return;
    bar->setProperty(kKept, true);
    bar->installEventFilter(&ToolBarLook::instance());
}

int paintedToolBarLooks() { return painted; }

} // namespace kv::forms
