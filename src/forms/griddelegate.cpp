#include "forms/griddelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QWidget>

#include <memory>

namespace kv {

bool isFusionStyle(const QStyle *style)
{
    static const QStyle *last = nullptr;
    static bool fusion = false;
    if (style != last) {
        last = style;
        fusion = style && qstrcmp(style->metaObject()->className(), "QFusionStyle") == 0;
    }
    return fusion;
}

namespace {

// Layouts kept per delegate: a few screens of a wide grid.
constexpr int kKeptTexts = 2000;

// The style's lines of a cell's text: each as wide as the room, one under the other. With a
// height, the lines stop at the last one that fits when the next would not (that line is
// returned in `lastShown`, -1 when the text ended there); the line after it is made to close
// the layout, unplaced, as the style does.
void layOutLines(QTextLayout &layout, int width, int height = -1, int *lastShown = nullptr)
{
    if (lastShown)
        *lastShown = -1;
    qreal y = 0;
    layout.beginLayout();
    for (int i = 0;; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        if (height > 0 && lastShown && y + line.height() > height) {
            *lastShown = layout.createLine().isValid() ? i : -1;
            break;
        }
    }
    layout.endLayout();
}

} // namespace

GridItemDelegate::GridItemDelegate(QObject *parent) : QStyledItemDelegate(parent), texts_(kKeptTexts) {}

GridItemDelegate::~GridItemDelegate() = default;

int GridItemDelegate::fontIndex(const QFont &font) const
{
    for (size_t i = 0; i < fonts_.size(); ++i)
        if (fonts_[i] == font)
            return int(i);
    if (fonts_.size() >= 16) { // fonts of a grid are few; a long list means they keep changing
        fonts_.clear();
        texts_.clear();
    }
    fonts_.push_back(font);
    return int(fonts_.size()) - 1;
}

const GridItemDelegate::Text *GridItemDelegate::textOf(const QStyleOptionViewItem &opt, const QRect &room) const
{
    const bool wrap = opt.features & QStyleOptionViewItem::WrapText;
    const Key key{opt.text, fontIndex(opt.font), room.size(),
                  int(opt.displayAlignment) | (opt.direction == Qt::RightToLeft ? 1 << 16 : 0) | (wrap ? 1 << 17 : 0)
                      | int(opt.textElideMode) << 18};
    if (const Text *kept = texts_.object(key))
        return kept;

    QTextOption to;
    to.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
    to.setTextDirection(opt.direction);
    to.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
    // The whole text in the room: which lines show, which are cut short, and where they start.
    // Vertically centred text shows its first lines rather than its middle ones.
    auto text = std::make_unique<Text>();
    QTextLayout &layout = text->layout;
    layout.setCacheEnabled(true); // the glyphs stay for drawing: without, each draw shapes again
    layout.setText(opt.text);
    layout.setFont(opt.font);
    layout.setTextOption(to);
    const bool firstLines = opt.displayAlignment & Qt::AlignVCenter;
    int lastShown = -1;
    layOutLines(layout, room.width(), firstLines ? room.height() : -1, &lastShown);
    const QRect block = QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment & Qt::AlignVertical_Mask,
                                            layout.boundingRect().size().toSize(), room);
    text->at = QPointF(0, block.top() - room.top());
    QString shown;
    qreal bottom = 0;
    const int lines = layout.lineCount();
    for (int i = 0; i < lines; ++i) {
        const QTextLine line = layout.lineAt(i);
        bottom += line.height();
        if (bottom + block.top() <= room.top()) { // above the room
            text->at.ry() += line.height();
            continue;
        }
        // A line wider than the room is cut short; so is the last line shown when less than
        // half of the next one would show.
        const bool tooWide = line.naturalTextWidth() > room.width();
        bool last = lastShown == i;
        if (!tooWide && i + 1 < lines) {
            const int nextMiddle = int(bottom + layout.lineAt(i + 1).height() / 2);
            last = last || nextMiddle + block.top() > room.top() + room.height();
        }
        QString part = opt.text.mid(line.textStart(), line.textLength());
        if (tooWide || last) {
            if (last) {
                if (part.endsWith(QChar::LineSeparator))
                    part.chop(1);
                part += QChar(0x2026);
            }
            shown += QFontMetrics(opt.font).elidedText(part, opt.textElideMode, room.width());
            if (i < lines - 1 && !shown.endsWith(QChar::LineSeparator))
                shown += QChar::LineSeparator;
        } else {
            shown += part;
        }
        if (bottom + block.top() >= room.bottom() || (lastShown >= 0 && lastShown == i))
            break;
    }
    // Every line laid out and none cut: the layout is the one to draw. Else the text shown is
    // laid out in the room, every line.
    if (lastShown >= 0 || shown != opt.text) {
        layout.setText(shown);
        layOutLines(layout, room.width());
    }
    ++made_;
    const Text *made = text.get();
    texts_.insert(key, text.release());
    return made;
}

void GridItemDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *w = opt.widget;
    const QStyle *style = w ? w->style() : QApplication::style();
    // A text without a check box or an icon that shows selected across its cell: the style's
    // text rect is the whole cell.
    if ((opt.features & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration))
        || (opt.state & QStyle::State_Editing) || !opt.showDecorationSelected || !isFusionStyle(style)
        || opt.text.contains(QChar(0x9c)) // a text of variants (the longest that fits shows)
        || !style->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, &opt, w)) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
        return;
    }
    p->save();
    if (p->hasClipping())
        p->setClipRect(opt.rect, Qt::IntersectClip);
    else
        p->setClipRect(opt.rect);
    const bool selected = opt.state & QStyle::State_Selected;
    // The panel: the selection over the cell, else the cell's own background; then the
    // selection again over the text's rect, which is the cell.
    QPalette::ColorGroup cg = (w ? w->isEnabled() : bool(opt.state & QStyle::State_Enabled)) ? QPalette::Normal : QPalette::Disabled;
    if (cg == QPalette::Normal && !(opt.state & QStyle::State_Active))
        cg = QPalette::Inactive;
    if (selected) {
        p->fillRect(opt.rect, opt.palette.brush(cg, QPalette::Highlight));
        p->fillRect(opt.rect, opt.palette.brush(cg, QPalette::Highlight));
    } else if (opt.backgroundBrush.style() != Qt::NoBrush) {
        const QPointF origin = p->brushOrigin();
        p->setBrushOrigin(opt.rect.topLeft());
        p->fillRect(opt.rect, opt.backgroundBrush);
        p->setBrushOrigin(origin);
    }
    if (!opt.text.isEmpty()) {
        QPalette::ColorGroup tg = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (tg == QPalette::Normal && !(opt.state & QStyle::State_Active))
            tg = QPalette::Inactive;
        p->setPen(opt.palette.color(tg, selected ? QPalette::HighlightedText : QPalette::Text));
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
        const QRect room = opt.rect.adjusted(margin, 0, -margin, 0);
        const Text *text = textOf(opt, room);
        text->layout.draw(p, room.topLeft() + text->at);
    }
    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(opt);
        focus.rect = opt.rect;
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        const QPalette::ColorGroup fg = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        focus.backgroundColor = opt.palette.color(fg, selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, p, w);
    }
    p->restore();
}

} // namespace kv
