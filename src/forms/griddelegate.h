#pragma once
// The item delegate of the program's grids (page grids, line grids, the calculator's
// histories). A cell of text without a check box or an icon, not being edited, is drawn as
// the Fusion style draws it — the selection or the cell's background, the text in its
// palette's colour, wrapped at words and elided as the style lays it out in the cell, the focus
// frame — but from a text layout kept per text, font, room, alignment and elision: the style
// lays a cell's text out up to seven times each time it paints it (its size, its elision,
// its drawing), which is most of what a screen of a wide list costs. Here a screen lays each
// distinct text out once (a cut text twice more), and a repaint lays out nothing. A layout is
// found by everything it depends on, so a changed value, a resized column or row, or another
// font finds (or makes) another one; the least recently used go when the store is full.
// Other cells, and every cell under another style, go the style's own way.
#include <QCache>
#include <QFont>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <vector>

class QStyle;

namespace kv {

// Whether `style` is Fusion, whose painting of cells and tool bars the program's own painting
// follows (GridItemDelegate, the tool bars' kept look); another style draws them itself.
bool isFusionStyle(const QStyle *style);

class GridItemDelegate : public QStyledItemDelegate {
public:
    explicit GridItemDelegate(QObject *parent = nullptr);
    ~GridItemDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Layouts made since the delegate was made (for tests of the store).
    int madeTexts() const { return made_; }

private:
    struct Key {
        QString text;
        int font = 0; // index in fonts_
        QSize room;   // of the text in the cell
        int options = 0; // alignment, direction, wrapping and elision
        bool operator==(const Key &o) const = default;
        friend size_t qHash(const Key &k, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, k.text, k.font, k.room.width(), k.room.height(), k.options);
        }
    };
    // The text as drawn (its lines cut short where the style cuts them), laid out, and where
    // it starts in the room.
    struct Text {
        QTextLayout layout;
        QPointF at;
    };
    const Text *textOf(const QStyleOptionViewItem &opt, const QRect &room) const;
    int fontIndex(const QFont &font) const;

    mutable QCache<Key, Text> texts_;
    mutable std::vector<QFont> fonts_;
    mutable int made_ = 0;
};

} // namespace kv
