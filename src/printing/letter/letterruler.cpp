/*
 * Shows a paragraph's indents as three markers and writes dragged ones back. A cursor move leads
 * to follow(), which turns the block format into marker pixels; a press picks a marker, a move
 * shifts only its pixel position, and the release converts all three into indents and merges them
 * into the format. The text is untouched until that release.
 */
#include "printing/letter/letterruler.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextEdit>

namespace kv::printing {

LetterRuler::LetterRuler(QTextEdit *edit, QWidget *parent) : QWidget(parent), edit_(edit)
{
    setObjectName(QStringLiteral("Ruler"));
    setAccessibleName(QStringLiteral("标尺"));
    setMouseTracking(true);
    connect(edit_, &QTextEdit::cursorPositionChanged, this, &LetterRuler::follow);
}

QSize LetterRuler::sizeHint() const { return {400, 18}; }

void LetterRuler::follow()
{
    // A cursor change during a drag would otherwise pull the marker from under the mouse.
    if (dragged_ != None)
        return;
    const QTextBlockFormat f = edit_->textCursor().blockFormat();
    // Qt keeps indents in pixels of the document; the ruler works in points (3/4 pixel).
    const RulerIndents points{int(f.textIndent() * 3 / 4), int(f.leftMargin() * 3 / 4), int(f.rightMargin() * 3 / 4)};
    markers_ = rulerMarkers(points, width());
    update();
}

// Returns a reference, so a press reads the marker and a move writes it. None would fall through
// to the right marker; callers test for it first.
int &LetterRuler::position(Marker m)
{
    return m == First ? markers_.first : m == Left ? markers_.left : markers_.right;
}

LetterRuler::Marker LetterRuler::markerAt(const QPoint &pos) const
{
    const bool lower = pos.y() >= height() / 2;
    auto within = [&pos](int left) { return pos.x() >= left && pos.x() < left + kRulerMarkerWidth; };
    // Tested first, so the right marker wins where markers overlap.
    if (within(markers_.right))
        return Right;
    // The first-line marker hangs from the top, the left one stands on the bottom.
    if (within(markers_.first) && (!lower || !within(markers_.left)))
        return First;
    if (within(markers_.left))
        return Left;
    return None;
}

void LetterRuler::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    p.setPen(palette().color(QPalette::Mid));
    // A tick every 10 points.
    for (int pt = 0; pt * 4 / 3 + kLetterTextInset < width(); pt += 10)
        p.drawLine(pt * 4 / 3 + kLetterTextInset, height() - (pt % 50 ? 4 : 8), pt * 4 / 3 + kLetterTextInset, height());
    p.setPen(palette().color(QPalette::Text));
    p.setBrush(palette().color(QPalette::Button));
    const int w = kRulerMarkerWidth, h = height() / 2;
    p.drawPolygon(QPolygon({QPoint(markers_.first, 0), QPoint(markers_.first + w, 0), QPoint(markers_.first + w / 2, h)}));
    p.drawPolygon(QPolygon({QPoint(markers_.left + w / 2, h), QPoint(markers_.left + w, height() - 1), QPoint(markers_.left, height() - 1)}));
    p.drawPolygon(QPolygon({QPoint(markers_.right + w / 2, h), QPoint(markers_.right + w, height() - 1), QPoint(markers_.right, height() - 1)}));
}

void LetterRuler::mousePressEvent(QMouseEvent *event)
{
    dragged_ = edit_->isReadOnly() ? None : markerAt(event->position().toPoint());
    if (dragged_ != None)
        grabOffset_ = event->position().toPoint().x() - position(dragged_);
}

void LetterRuler::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (dragged_ == None) {
        static const QString hints[] = {QStringLiteral("首行缩进"), QStringLiteral("左缩进"), QStringLiteral("右缩进")};
        const Marker m = markerAt(at);
        // The marker's value is the index into hints; None is -1 and must be caught before.
        setToolTip(m == None ? QString() : hints[m]);
        setStatusTip(toolTip());
        return;
    }
    // Grabbed at 105 with the marker at 100, the offset is 5, so the mouse at 125 puts it at 120.
    position(dragged_) = std::clamp(at.x() - grabOffset_, 0, std::max(0, width() - kRulerMarkerWidth));
    update();
}

void LetterRuler::mouseReleaseEvent(QMouseEvent *)
{
    if (dragged_ == None)
        return;
    // Cleared before the format changes, or follow() below would return early.
    dragged_ = None;
    const RulerIndents points = rulerIndents(markers_, width());
    QTextCursor c = edit_->textCursor();
    QTextBlockFormat f = c.blockFormat();
    f.setTextIndent(points.first * 4 / 3);
    f.setLeftMargin(std::max(0, points.left) * 4 / 3);
    f.setRightMargin(std::max(0, points.right) * 4 / 3);
    c.mergeBlockFormat(f);
    edit_->setTextCursor(c);
    edit_->document()->setModified(true);
    // Redraws from the rounded indents: a first-line marker dropped at 43 gives 31 points, stored
    // as 41 pixels, read back as 30 points and shown at 42.
    follow();
}

} // namespace kv::printing

#include "moc_letterruler.cpp"
