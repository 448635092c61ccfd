#pragma once
// The page of the report designer: the paper with its margins, a grid and rulers in mm, the
// bands in print order with their captions beside the paper, the objects drawn as they print,
// and the scan of a pre-printed form under them. One scene unit is one millimetre.
//
// Mouse: a click selects an object (Ctrl or Shift adds), a drag moves the selection, the
// handles of one selected object size it, a drag on empty paper draws a rubber band, a drag
// of a band's lower edge sets its height, a field dropped from the data tree makes a text.
// Keys: arrows move by 0.1 mm (Shift: 1 mm), Ctrl+arrows size, Tab and Shift+Tab go from
// object to object, Esc selects nothing. The canvas only tells what the user did (signals);
// the designer changes the template and shows it again.
#include "platform/report/templatedesign.h"

#include <QGraphicsView>
#include <QMap>
#include <QPixmap>

class QGraphicsPixmapItem;

namespace kv::report {

// What the data tree gives when a field is dragged: the text of a new text object.
inline constexpr char kExpressionMime[] = "application/x-kv-report-expression";

class BandItem;
class ObjectItem;

class DesignCanvas : public QGraphicsView {
    Q_OBJECT
public:
    explicit DesignCanvas(QWidget *parent = nullptr);
    ~DesignCanvas() override;

    // Shows the design again with these objects selected.
    void showDesign(const TemplateDesign &design, const QList<ObjRef> &selection, int currentBand);
    QList<ObjRef> selection() const;
    void setSelection(const QList<ObjRef> &refs);
    int currentBand() const { return currentBand_; }
    void setCurrentBand(int band);
    // The message of the engine shown on an object (red), or none.
    void setObjectError(const ObjRef &r, const QString &message);
    QString objectError(const ObjRef &r) const;

    // Zoom as screen pixels per millimetre.
    double pixelsPerMm() const { return pxPerMm_; }
    void setPixelsPerMm(double px);
    double gridMm() const { return gridMm_; }
    void setGridMm(double mm);
    bool snap() const { return snap_; }
    void setSnap(bool on) { snap_ = on; }
    void setBackground(const QImage &image, QPointF offsetMm, double scale);
    bool hasBackground() const;
    QImage backgroundImage() const;

    // Where a point of the paper (mm from its corner) is on the viewport, and the reverse.
    QPoint viewportPoint(QPointF paperMm) const;
    QPointF paperPoint(QPoint viewportPos) const;
    // The paper position of a band's top-left corner.
    QPointF bandOrigin(int band) const;

signals:
    void moveRequested(const QList<ObjRef> &objs, QPointF deltaMm, bool byKey);
    // Objects dragged by the mouse into another band (the band under the pointer at release).
    void moveToBandRequested(const QList<ObjRef> &objs, int band, QPointF deltaMm);
    void resizeRequested(const ObjRef &obj, const QRectF &rectMm, bool byKey);
    void bandHeightRequested(int band, double heightMm);
    void fieldDropped(int band, QPointF atMm, const QString &expression);
    void selectionEdited();      // the user chose other objects or another band

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    bool focusNextPrevChild(bool next) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    void drawForeground(QPainter *p, const QRectF &rect) override;

private:
    enum class Drag { None, Move, Resize, BandHeight, Rubber };
    ObjectItem *objectAt(QPointF scenePos) const;
    int bandAt(QPointF scenePos) const;
    int bandEdgeAt(QPointF scenePos) const;
    int handleAt(QPointF scenePos) const;
    QPointF snapped(const ObjectItem *grabbed, QPointF delta) const;
    double snapValue(double v, const QList<double> &edges) const;
    void dragTo(QPointF scenePos);
    void finishDrag();
    void step(int key, Qt::KeyboardModifiers mods);
    void applyZoom();
    void placeBackground();

    QGraphicsScene *scene_ = nullptr;
    QList<BandItem *> bands_;
    QMap<ObjRef, ObjectItem *> objects_;
    QMap<ObjRef, QString> errors_;
    QGraphicsPixmapItem *background_ = nullptr;
    QPixmap bgPixmap_;
    QPointF bgOffset_;
    double bgScale_ = 1;
    double pxPerMm_ = 4;
    double gridMm_ = 1;
    bool snap_ = true;
    int currentBand_ = -1;
    QSizeF paper_;
    // A drag in progress.
    Drag drag_ = Drag::None;
    QPointF pressScene_;
    QPointF dragScene_; // where the pointer is in a drag
    ObjectItem *grabbed_ = nullptr;
    int handle_ = -1;
    int dragBand_ = -1;
    QMap<ObjRef, QPointF> startPos_;
    QRectF startRect_;
};

} // namespace kv::report
