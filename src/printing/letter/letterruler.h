#pragma once
// The ruler above a letter's text: the first-line, left and right indent markers of the
// paragraph at the cursor (letterlogic.h converts points and pixels). Dragging a marker and
// releasing it sets the paragraph's indents; a hint names the marker under the mouse.
#include "printing/letter/letterlogic.h"

#include <QWidget>

class QTextEdit;

namespace kv::printing {

class LetterRuler : public QWidget {
    Q_OBJECT
public:
    enum Marker { None = -1, First = 0, Left = 1, Right = 2 };
    explicit LetterRuler(QTextEdit *edit, QWidget *parent = nullptr);

    // Shows the indents of the paragraph at the cursor.
    void follow();
    RulerMarkers markers() const { return markers_; }
    // The marker at a point of the ruler, or None.
    Marker markerAt(const QPoint &pos) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int &position(Marker m);
    QTextEdit *edit_;
    RulerMarkers markers_;
    Marker dragged_ = None;
    int grabOffset_ = 0;
};

} // namespace kv::printing
