/*
 * Draws a report template as a zoomable page and turns mouse, key and drop input into requests.
 * Scene coordinates are millimetres from the paper's corner, and pxPerMm_ scales them to the
 * screen. showDesign() builds the items anew; a drag runs from mousePressEvent() through dragTo()
 * to finishDrag() and changes only the items, after which a signal carries the rounded result. The
 * template is never written here, and a receiver may call showDesign() at once, which destroys the
 * items.
 */
#include "platform/report/designcanvas.h"

#include "platform/report/reportpages.h"
#include "platform/report/reportrender.h"

#include <QDragEnterEvent>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>
#include <cmath>

namespace kv::report {

namespace {

constexpr double kGutterMm = 30;     // the band captions, left of the paper
// The pixel sizes are divided by the scale where they are used, so their reach on screen stays the
// same: 6 px at 3 px/mm is 2 mm.
constexpr double kHandlePx = 7;      // a size handle on screen
constexpr double kGripPx = 4;        // how near a band's lower edge a drag takes it
constexpr double kSnapPx = 6;        // how near another object's edge a drag snaps to it

// Draws text in screen pixels at a place of the scene, whatever the zoom.
void screenText(QPainter *p, const QRectF &sceneRect, const QString &text, const QColor &color, int flags)
{
    // The rectangle has to be mapped before the transform is reset; after that, one unit is one
    // pixel and the font keeps its size at any zoom.
    const QRectF r = p->worldTransform().mapRect(sceneRect);
    p->save();
    p->resetTransform();
    QFont f = p->font();
    f.setPixelSize(11);
    p->setFont(f);
    p->setPen(color);
    p->drawText(r.adjusted(3, 1, -2, -1), flags, text);
    p->restore();
}

// The sheet with its shadow, grid and margin frame. It keeps the default z value 0, below the
// background scan at 0.5 and the bands at 1.
class PaperItem : public QGraphicsItem {
public:
    PaperItem(QSizeF paper, QMarginsF margins, double grid) : paper_(paper), margins_(margins), grid_(grid)
    {
        // Without mouse buttons a press on bare paper is left unaccepted by the scene, and the
        // view can start its rubber band.
        setAcceptedMouseButtons(Qt::NoButton);
    }
    // The extra 1.5 mm takes in the shadow, which is shifted by 1.2 mm.
    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), paper_).adjusted(0, 0, 1.5, 1.5); }
    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        const QRectF paper(QPointF(0, 0), paper_);
        p->fillRect(paper.translated(1.2, 1.2), QColor(150, 150, 150));
        p->fillRect(paper, Qt::white);
        const double px = p->worldTransform().m11();
        // The grid appears only when its lines are at least 4 px apart: a 1 mm grid from 4 px/mm
        // on, a 5 mm grid from 0.8.
        if (grid_ * px >= 4) {
            QPen fine(QColor(232, 236, 244), 0), coarse(QColor(208, 216, 232), 0);
            for (double x = 0; x <= paper_.width(); x += grid_) {
                // Every tenth millimetre is drawn darker. x is a running sum, so a hundred steps
                // of 0.1 end a trace below 10, where fmod would give almost 10; the added 1e-6
                // lifts it over and the rest is near 0.
                p->setPen(std::fmod(x + 1e-6, 10) < 1e-3 ? coarse : fine);
                p->drawLine(QPointF(x, 0), QPointF(x, paper_.height()));
            }
            for (double y = 0; y <= paper_.height(); y += grid_) {
                p->setPen(std::fmod(y + 1e-6, 10) < 1e-3 ? coarse : fine);
                p->drawLine(QPointF(0, y), QPointF(paper_.width(), y));
            }
        }
        p->setPen(QPen(QColor(120, 140, 200), 0, Qt::DashLine));
        p->drawRect(paper.marginsRemoved(margins_));
    }

private:
    QSizeF paper_;
    QMarginsF margins_;
    double grid_;
};

} // namespace

// One band of the template: a caption in the gutter and a line at the lower edge. Its objects are
// child items, so their positions count from the band's upper left corner.
class BandItem : public QGraphicsItem {
public:
    // gutter is the left margin plus kGutterMm, as the band itself starts at the margin: with a
    // margin of 10 it is 40, and the caption begins at scene x 10 - 40 = -30.
    BandItem(int index, const QString &caption, double width, double height, double gutter)
        : index_(index), caption_(caption), width_(width), height_(height), gutter_(gutter)
    {
        setAcceptedMouseButtons(Qt::NoButton);
        setToolTip(caption);
    }
    QRectF boundingRect() const override { return QRectF(-gutter_, -0.5, width_ + gutter_ + 0.5, height_ + 1); }
    QRectF bandRect() const { return QRectF(0, 0, width_, height_); }
    double height() const { return height_; }
    void setHeight(double h)
    {
        // Must precede the new height: boundingRect() depends on it, and the scene would otherwise
        // keep the old area in its index and leave traces on screen.
        prepareGeometryChange();
        height_ = h;
    }
    void setCurrent(bool on)
    {
        current_ = on;
        update();
    }
    int index() const { return index_; }
    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        // 28 mm wide, which leaves a gap of 2 mm between the caption and the paper.
        const QRectF caption(-gutter_, 0, kGutterMm - 2, height_);
        p->fillRect(caption, current_ ? QColor(190, 210, 245) : QColor(228, 232, 240));
        p->setPen(QPen(current_ ? QColor(40, 90, 200) : QColor(150, 165, 200), 0));
        p->drawLine(QPointF(-gutter_, height_), QPointF(width_, height_));
        // The height is part of the caption, so the number follows the edge while it is dragged.
        screenText(p, caption, caption_ + QStringLiteral("  ") + QString::number(height_, 'f', 1), QColor(40, 50, 80),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    }

private:
    int index_;
    QString caption_;
    double width_, height_, gutter_;
    bool current_ = false;
};

// One object of a band, drawn from its own copy of the definition, so a drag can reshape it
// without touching the template. pos(), box() and setBox() are in the band's millimetres, not the
// scene's.
class ObjectItem : public QGraphicsItem {
public:
    ObjectItem(const ObjRef &ref, const ObjectDef &o, const ReportTemplate &t) : ref_(ref)
    {
        setAcceptedMouseButtons(Qt::NoButton);
        setFlag(ItemIsSelectable);
        // Drawn once as a picture and then only copied while the page is dragged or scrolled.
        setCacheMode(DeviceCoordinateCache);
        setPos(o.rect.topLeft());
        // Set before look(), which takes the size of the drawn rectangle from it.
        size_ = o.rect.size();
        look(o, t);
    }
    ObjRef ref() const { return ref_; }
    QRectF box() const { return QRectF(pos(), size_); }
    void setBox(const QRectF &r)
    {
        prepareGeometryChange();
        setPos(r.topLeft());
        if (isLine_) { // the two ends follow the box
            // Example: a line across a box of 10×5 that becomes 20×5 has fx = 2 and fy = 1, so its
            // end moves from (10, 5) to (20, 5). A side of length 0 gives nothing to divide by and
            // keeps the factor 1.
            const double fx = size_.width() > 0 ? r.width() / size_.width() : 1;
            const double fy = size_.height() > 0 ? r.height() / size_.height() : 1;
            look_.rect = QRectF(look_.rect.x() * fx, look_.rect.y() * fy, look_.rect.width() * fx, look_.rect.height() * fy);
        } else {
            look_.rect = QRectF(QPointF(0, 0), r.size());
        }
        // Replaced last, since the factors above need the old size.
        size_ = r.size();
    }
    // An empty message takes away the red frame and the tooltip again.
    void setError(const QString &message)
    {
        error_ = message;
        setToolTip(message);
        update();
    }
    // Handles stand out from the box by half their size, at most 1.5 mm, so the margin of 3 mm
    // covers them and the outlines.
    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), size_).adjusted(-3, -3, 3, 3); }
    QPainterPath shape() const override
    {
        QPainterPath path;
        // Hit tests use this shape. The added 0.8 mm lets the mouse catch thin objects: a level
        // line of height 0 gets a target 1.6 mm high.
        path.addRect(QRectF(QPointF(0, 0), size_).adjusted(-0.8, -0.8, 0.8, 0.8));
        return path;
    }
    // Handles are numbered clockwise from the upper left corner: 0, 2, 4 and 6 are corners, 1, 3,
    // 5 and 7 the middles of the sides. dragTo() and the cursor choice in mouseMoveEvent() depend
    // on this order.
    static QRectF handleRect(const QRectF &box, int h, double px)
    {
        // 7 px at 7 px/mm is 1 mm; at 1 px/mm it would be 7 mm, so the cap of 3 mm applies and
        // keeps handles from burying small objects.
        const double s = std::min(3.0, kHandlePx / px);
        const double xs[] = {box.left(), box.center().x(), box.right()};
        const double ys[] = {box.top(), box.center().y(), box.bottom()};
        // Each pair picks a column from xs and a row from ys.
        static const int at[8][2] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
        return QRectF(xs[at[h][0]] - s / 2, ys[at[h][1]] - s / 2, s, s);
    }
    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        const double px = p->worldTransform().m11();
        const double dpi = p->device() ? p->device()->logicalDpiY() : 96;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // One unit becomes a dot of 1/dpi inch: at 96 dpi, 96 units span 25.4 mm of the scene.
        // restore() brings the millimetres back for the outlines below.
        p->scale(25.4 / dpi, 25.4 / dpi);
        drawItem(*p, look_, dpi, image_);
        p->restore();
        const QRectF r(QPointF(0, 0), size_);
        if (!error_.isEmpty()) {
            // Divided by the scale to stay 2 px wide on screen; a pen of width 0, as used below,
            // is always one pixel.
            p->setPen(QPen(Qt::red, 2 / px));
            p->drawRect(r);
        } else if (!look_.frame && !isLine_) {
            // An object without a frame would leave no sign of its extent while empty, so it gets
            // a dotted outline that belongs to the canvas only.
            p->setPen(QPen(QColor(170, 170, 190), 0, Qt::DotLine));
            p->drawRect(r);
        }
        if (!isSelected())
            return;
        p->setPen(QPen(QColor(30, 90, 220), 0));
        p->drawRect(r);
        p->setBrush(QColor(30, 90, 220));
        for (int h = 0; h < 8; ++h)
            p->drawRect(handleRect(r, h, px));
    }

private:
    // The object drawn as it prints, its expressions as written.
    void look(const ObjectDef &o, const ReportTemplate &t)
    {
        PageItem &it = look_;
        it.rect = QRectF(QPointF(0, 0), size_);
        // An object's own font settings win; an empty family or a size of 0 falls back to the
        // template's.
        it.family = o.family.isEmpty() ? t.family : o.family;
        it.fontSize = o.fontSize > 0 ? o.fontSize : t.fontSize;
        it.bold = o.bold, it.italic = o.italic, it.underline = o.underline;
        it.align = o.align, it.wrap = o.wrap, it.color = o.color, it.background = o.background;
        it.frame = o.frame, it.lineWidth = o.lineWidth;
        it.text = o.content;
        // Stands in for content that has nothing to draw: a grey, centred label in a full frame.
        // It overwrites fields filled above, so it may run only after them.
        auto placeholder = [&](const QString &text) {
            it.kind = ItemKind::Text;
            it.text = text;
            it.frame = FrameLeft | FrameTop | FrameRight | FrameBottom;
            it.color = QColor(110, 110, 130);
            it.align = Qt::AlignCenter;
            it.lineWidth = 0;
        };
        switch (o.kind) {
        case ObjectKind::Text: it.kind = ItemKind::Text; break;
        case ObjectKind::RichText:
            it.kind = ItemKind::RichText;
            if (o.content.trimmed().isEmpty())
                placeholder(QStringLiteral("富文本"));
            break;
        case ObjectKind::Picture:
            it.kind = ItemKind::Picture;
            // Data that gives no image, empty data included, shows the label instead.
            image_ = QImage::fromData(o.fileData);
            if (image_.isNull())
                placeholder(QStringLiteral("图片"));
            break;
        case ObjectKind::Line:
            isLine_ = true;
            it.kind = ItemKind::Line;
            // Holds the two ends relative to the box, not a normalized rectangle: a line that
            // rises to the right has a negative height, and this keeps its direction.
            it.rect = QRectF(o.line.p1() - o.rect.topLeft(), o.line.p2() - o.rect.topLeft());
            break;
        case ObjectKind::Rect: it.kind = ItemKind::Rect; break;
        // Shown as a label with its content, not as bars.
        case ObjectKind::Barcode: placeholder(QStringLiteral("条码 %1").arg(o.content)); break;
        }
    }

    ObjRef ref_;
    QSizeF size_;
    PageItem look_;
    QImage image_;
    QString error_;
    bool isLine_ = false;
};

DesignCanvas::DesignCanvas(QWidget *parent) : QGraphicsView(parent), scene_(new QGraphicsScene(this))
{
    setScene(scene_);
    setAccessibleName(QStringLiteral("报表设计页面"));
    setDragMode(QGraphicsView::RubberBandDrag);
    setRubberBandSelectionMode(Qt::IntersectsItemShape);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setBackgroundBrush(QColor(200, 204, 212));
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    // The view does not scroll by itself when the scale changes.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setRenderHint(QPainter::Antialiasing);
    // Moves must arrive without a pressed button too, for the cursor over handles and band edges.
    viewport()->setMouseTracking(true);
    connect(scene_, &QGraphicsScene::selectionChanged, this, [this] {
        // Only the rubber band reports through the scene. The other ways of selecting emit
        // selectionEdited themselves and would otherwise report twice.
        if (drag_ == Drag::Rubber)
            emit selectionEdited();
    });
    // Starts at about natural size: 96 dpi / 25.4 = 3.78 px/mm.
    pxPerMm_ = logicalDpiX() / 25.4;
    applyZoom();
}

DesignCanvas::~DesignCanvas() = default;

void DesignCanvas::showDesign(const TemplateDesign &design, const QList<ObjRef> &selection, int currentBand)
{
    const ReportTemplate *t = design.reportTemplate();
    const bool first = bands_.isEmpty(); // a template shown anew starts at the paper's corner
    // The pointers into the scene are dropped before clear() deletes the items, and a drag under
    // way is given up with them.
    grabbed_ = nullptr;
    drag_ = Drag::None;
    bands_.clear();
    objects_.clear();
    // Error marks do not outlive a new showing; whoever sets them has to do so again afterwards.
    errors_.clear();
    background_ = nullptr;
    scene_->clear();
    if (!t)
        return;
    paper_ = t->paperMm;
    scene_->addItem(new PaperItem(paper_, t->marginsMm, gridMm_));
    // Needs paper_, from which the scan's scale is worked out.
    placeBackground();
    double bottom = paper_.height();
    const double left = t->marginsMm.left();
    for (int i = 0; i < int(design.bands().size()); ++i) {
        const DesignBand &b = design.bands()[i];
        auto *band = new BandItem(i, b.caption, design.bandWidth(), b.band->height, left + kGutterMm);
        band->setPos(left, b.y);
        band->setZValue(1);
        scene_->addItem(band);
        bands_.append(band);
        // Bands may run past the end of the paper, and the scene has to reach down to the lowest
        // one.
        bottom = std::max(bottom, b.y + b.band->height);
        for (int j = 0; j < int(b.band->objects.size()); ++j) {
            auto *o = new ObjectItem({i, j}, b.band->objects[j], *t);
            // This also puts the object into the scene and makes its position relative to the
            // band.
            o->setParentItem(band);
            // The key is the band's index and the object's index in that band, so a reference fits
            // only the design last shown.
            objects_.insert({i, j}, o);
        }
    }
    // Room for the rulers (16 px) above and left of the captions.
    const double ruler = 20 / pxPerMm_;
    scene_->setSceneRect(-kGutterMm - 2 - ruler, -4 - ruler, paper_.width() + kGutterMm + 10 + ruler, bottom + 12 + ruler);
    if (first) {
        horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
        verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    }
    currentBand_ = currentBand;
    // This may make the band of the first selected object current, so the band asked for is set
    // again after it.
    setSelection(selection);
    setCurrentBand(currentBand);
}

QList<ObjRef> DesignCanvas::selection() const
{
    QList<ObjRef> out;
    // The result follows the order of objects_, not the order of clicking; focusNextPrevChild()
    // relies on the same order.
    for (auto it = objects_.cbegin(); it != objects_.cend(); ++it)
        if (it.value()->isSelected())
            out.append(it.key());
    return out;
}

void DesignCanvas::setSelection(const QList<ObjRef> &refs)
{
    // Silences selectionChanged, so a selection set from code is not reported as the user's.
    const QSignalBlocker block(scene_);
    scene_->clearSelection();
    // References without an item in the present design are passed over.
    for (const ObjRef &r : refs)
        if (ObjectItem *o = objects_.value(r))
            o->setSelected(true);
    if (!refs.isEmpty() && objects_.contains(refs.front())) {
        setCurrentBand(refs.front().band);
        ensureVisible(objects_.value(refs.front()), 10, 10);
    }
}

void DesignCanvas::setCurrentBand(int band)
{
    // Any index out of range becomes -1, which no band has, so none is highlighted.
    currentBand_ = band >= 0 && band < bands_.size() ? band : -1;
    for (BandItem *b : std::as_const(bands_))
        b->setCurrent(b->index() == currentBand_);
}

void DesignCanvas::setObjectError(const ObjRef &r, const QString &message)
{
    if (message.isEmpty())
        errors_.remove(r);
    else
        errors_.insert(r, message);
    // The message is stored even when the reference has no item.
    if (ObjectItem *o = objects_.value(r))
        o->setError(message);
}

QString DesignCanvas::objectError(const ObjRef &r) const { return errors_.value(r); }

void DesignCanvas::setPixelsPerMm(double px)
{
    // The lower limit also keeps the many divisions by pxPerMm_ away from zero.
    pxPerMm_ = std::clamp(px, 0.5, 40.0);
    applyZoom();
}

void DesignCanvas::applyZoom()
{
    setTransform(QTransform::fromScale(pxPerMm_, pxPerMm_));
    viewport()->update();
}

void DesignCanvas::setGridMm(double mm)
{
    // Snapping divides by the grid, so it must not reach zero.
    gridMm_ = std::max(0.1, mm);
    scene_->update();
}

void DesignCanvas::setBackground(const QImage &image, QPointF offsetMm, double scale)
{
    // Kept apart from the scene item, so the scan can be placed again after showDesign() has
    // cleared the scene.
    bgPixmap_ = QPixmap::fromImage(image);
    bgOffset_ = offsetMm;
    bgScale_ = scale;
    placeBackground();
}

// The scan under the bands, as wide as the paper at scale 1; only shown, never in the template.
void DesignCanvas::placeBackground()
{
    // Deleting an item takes it out of its scene. showDesign() sets background_ to null before its
    // clear(), so the item is not deleted a second time here.
    delete std::exchange(background_, nullptr);
    if (bgPixmap_.isNull() || paper_.isEmpty())
        return;
    background_ = scene_->addPixmap(bgPixmap_);
    background_->setAcceptedMouseButtons(Qt::NoButton);
    background_->setTransformationMode(Qt::SmoothTransformation);
    background_->setPos(bgOffset_);
    // Millimetres per image pixel: paper 210 mm wide and a scan of 2100 pixels give 0.1, and a
    // bgScale_ of 1.1 makes it 0.11.
    background_->setScale(paper_.width() / bgPixmap_.width() * bgScale_);
    background_->setOpacity(0.5);
    background_->setZValue(0.5);
}

bool DesignCanvas::hasBackground() const { return background_ != nullptr; }
QImage DesignCanvas::backgroundImage() const { return background_ ? background_->pixmap().toImage() : QImage(); }

QPoint DesignCanvas::viewportPoint(QPointF paperMm) const { return mapFromScene(paperMm); }
QPointF DesignCanvas::paperPoint(QPoint viewportPos) const { return mapToScene(viewportPos); }

QPointF DesignCanvas::bandOrigin(int band) const
{
    return band >= 0 && band < bands_.size() ? bands_[band]->pos() : QPointF();
}

ObjectItem *DesignCanvas::objectAt(QPointF scenePos) const
{
    // The topmost item comes first; paper, scan and bands fail the cast and are skipped.
    for (QGraphicsItem *i : scene_->items(scenePos, Qt::IntersectsItemShape, Qt::DescendingOrder))
        if (auto *o = dynamic_cast<ObjectItem *>(i))
            return o;
    return nullptr;
}

int DesignCanvas::bandAt(QPointF scenePos) const
{
    for (BandItem *b : bands_)
        if (b->bandRect().adjusted(-kGutterMm - b->pos().x(), 0, 0, 0).contains(b->mapFromScene(scenePos)))
            return b->index();
    return -1;
}

int DesignCanvas::bandEdgeAt(QPointF scenePos) const
{
    // 4 px at 4 px/mm reach 1 mm to either side of the line, so the edge can also be taken from
    // just below the band.
    const double grip = kGripPx / pxPerMm_;
    for (BandItem *b : bands_) {
        const QPointF p = b->mapFromScene(scenePos);
        if (std::abs(p.y() - b->height()) <= grip && p.x() >= -kGutterMm - b->pos().x() && p.x() <= b->bandRect().width())
            return b->index();
    }
    return -1;
}

int DesignCanvas::handleAt(QPointF scenePos) const
{
    const QList<ObjRef> sel = selection();
    // Handles are painted on every selected object but can be taken only when exactly one is
    // selected.
    if (sel.size() != 1)
        return -1;
    ObjectItem *o = objects_.value(sel.front());
    // box() is in the band's coordinates, so the point has to be as well.
    const QPointF p = o->parentItem()->mapFromScene(scenePos);
    // On a tiny object the handles overlap, and the one with the lowest number is taken.
    for (int h = 0; h < 8; ++h)
        if (ObjectItem::handleRect(o->box(), h, pxPerMm_).adjusted(-0.3, -0.3, 0.3, 0.3).contains(p))
            return h;
    return -1;
}

// What a press starts is tried in a fixed order: handle, band edge, object, then rubber band.
// Handles come first because they lie over their object and may cover a band's edge. The first
// three return without calling the base class, so the scene does not see the press and cannot
// change the selection.
void DesignCanvas::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) {
        QGraphicsView::mousePressEvent(e);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPointF sp = mapToScene(e->position().toPoint());
    pressScene_ = sp;
    dragScene_ = sp;
    if ((handle_ = handleAt(sp)) >= 0) {
        drag_ = Drag::Resize;
        grabbed_ = objects_.value(selection().front());
        // A resize is worked out from this box at each move, so rounding does not add up.
        startRect_ = grabbed_->box();
        return;
    }
    if ((dragBand_ = bandEdgeAt(sp)) >= 0) {
        drag_ = Drag::BandHeight;
        startRect_ = bands_[dragBand_]->bandRect();
        setCurrentBand(dragBand_);
        emit selectionEdited();
        return;
    }
    if (ObjectItem *o = objectAt(sp)) {
        // Ctrl or Shift only adds or removes the object; no drag begins.
        if (e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
            o->setSelected(!o->isSelected());
            drag_ = Drag::None;
        } else {
            // Pressing an object that is already selected keeps the whole selection, so that
            // several can be dragged together.
            if (!o->isSelected()) {
                const QSignalBlocker block(scene_);
                scene_->clearSelection();
                o->setSelected(true);
            }
            drag_ = Drag::Move;
            grabbed_ = o;
            startPos_.clear();
            // dragTo() places the objects from these start positions rather than from where the
            // last move left them.
            for (const ObjRef &r : selection())
                startPos_.insert(r, objects_.value(r)->pos());
        }
        setCurrentBand(o->ref().band);
        emit selectionEdited();
        return;
    }
    setCurrentBand(bandAt(sp));
    // Set before the base class runs: it clears the old selection, and the handler in the
    // constructor reports changes only in this state.
    drag_ = Drag::Rubber;
    QGraphicsView::mousePressEvent(e);
    emit selectionEdited();
}

void DesignCanvas::mouseMoveEvent(QMouseEvent *e)
{
    const QPointF sp = mapToScene(e->position().toPoint());
    if (drag_ == Drag::Move || drag_ == Drag::Resize || drag_ == Drag::BandHeight) {
        dragTo(sp);
        return;
    }
    if (drag_ == Drag::None) {
        const int h = handleAt(sp);
        static const Qt::CursorShape shapes[] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor};
        // Opposite handles share a cursor, hence h % 4: 0 and 4 get the falling diagonal, 3 and 7
        // the horizontal one.
        viewport()->setCursor(h >= 0 ? shapes[h % 4] : bandEdgeAt(sp) >= 0 ? Qt::SizeVerCursor : Qt::ArrowCursor);
    }
    QGraphicsView::mouseMoveEvent(e);
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && drag_ != Drag::None && drag_ != Drag::Rubber) {
        // The release point may differ from the last move, so it is applied before the result is
        // read.
        dragTo(mapToScene(e->position().toPoint()));
        finishDrag();
        return;
    }
    QGraphicsView::mouseReleaseEvent(e);
    if (drag_ == Drag::Rubber)
        emit selectionEdited();
    drag_ = Drag::None;
}

double DesignCanvas::snapValue(double v, const QList<double> &edges) const
{
    const double tol = kSnapPx / pxPerMm_;
    // Starts from the nearest grid line, but an edge within reach wins even if the grid is closer.
    // At 4 px/mm the reach is 1.5 mm: with a 1 mm grid and an edge at 11.3, the value 10.1 goes to
    // 11.3, not to 10.
    double best = std::round(v / gridMm_) * gridMm_, dist = tol;
    for (double e : edges)
        if (std::abs(e - v) < dist) {
            dist = std::abs(e - v);
            best = e;
        }
    return best;
}

// The move of the grabbed object snapped (its left or right edge, its top or bottom) to the
// grid or, nearer, to the edges of objects not moved: x edges of every band, y of its own.
QPointF DesignCanvas::snapped(const ObjectItem *grabbed, QPointF delta) const
{
    if (!snap_)
        return delta;
    // Counted from the start position, because the item itself has already been moved by earlier
    // steps of this drag.
    const QRectF from = startPos_.contains(grabbed->ref()) ? QRectF(startPos_.value(grabbed->ref()), grabbed->box().size())
                                                           : grabbed->box();
    const QRectF r = from.translated(delta);
    QList<double> xs, ys;
    for (auto it = objects_.cbegin(); it != objects_.cend(); ++it) {
        // Selected objects travel along and are no fixed edges to snap to.
        if (it.value()->isSelected())
            continue;
        const QRectF b = it.value()->box();
        // The bands all begin at the left margin, so x values compare across bands. y values count
        // from each band's own top and mean something only within one band.
        xs << b.left() << b.right();
        if (it.key().band == grabbed->ref().band)
            ys << b.top() << b.bottom();
    }
    // Gives the shift for one axis. The far edge decides only if it moves less and lands on
    // another object's edge; the grid acts through the near edge. With a 1 mm grid at 6 px/mm, an
    // object from 10.2 to 25.4 and an edge at 25.5: near shift -0.2, far shift 0.1, so it moves by
    // 0.1.
    auto axis = [&](double lo, double hi, const QList<double> &edges) {
        const double a = snapValue(lo, edges), b = snapValue(hi, edges);
        return std::abs(b - hi) < std::abs(a - lo) && edges.contains(b) ? b - hi : a - lo;
    };
    return QPointF(r.left() + axis(r.left(), r.right(), xs) - from.left(), r.top() + axis(r.top(), r.bottom(), ys) - from.top());
}

void DesignCanvas::dragTo(QPointF scenePos)
{
    // finishDrag() looks up the target band under this point.
    dragScene_ = scenePos;
    const QPointF delta = scenePos - pressScene_;
    if (drag_ == Drag::Move && grabbed_) {
        // The grabbed object alone is snapped, and the others take the same shift, so their
        // spacing stays.
        const QPointF d = snapped(grabbed_, delta);
        for (auto it = startPos_.cbegin(); it != startPos_.cend(); ++it)
            if (ObjectItem *o = objects_.value(it.key()))
                o->setPos(it.value() + d);
    } else if (drag_ == Drag::Resize && grabbed_) {
        QRectF r = startRect_;
        // A resize snaps to the grid only, not to other objects.
        auto snapTo = [this](double v) { return snap_ ? std::round(v / gridMm_) * gridMm_ : v; };
        const int h = handle_;
        // A corner handle meets two of these conditions and moves two sides; handle 0, for
        // instance, moves left and top.
        if (h == 0 || h == 6 || h == 7) r.setLeft(snapTo(r.left() + delta.x()));
        if (h == 2 || h == 3 || h == 4) r.setRight(snapTo(r.right() + delta.x()));
        if (h == 0 || h == 1 || h == 2) r.setTop(snapTo(r.top() + delta.y()));
        if (h == 4 || h == 5 || h == 6) r.setBottom(snapTo(r.bottom() + delta.y()));
        // Dragging a side past the opposite one turns the box over instead of giving it a negative
        // size.
        grabbed_->setBox(r.normalized());
    } else if (drag_ == Drag::BandHeight) {
        double hgt = std::max(0.0, startRect_.height() + delta.y());
        if (snap_)
            hgt = std::round(hgt / gridMm_) * gridMm_;
        // Only this item changes; the bands below stay where they are until the design is shown
        // again.
        bands_[dragBand_]->setHeight(hgt);
    }
}

void DesignCanvas::finishDrag()
{
    // The state is reset before any signal, so a receiver finds no drag under way.
    const Drag d = std::exchange(drag_, Drag::None);
    auto tenth = [](double v) { return std::round(v * 10) / 10; };
    // Each signal may show the design again: nothing of the scene is touched after it.
    if (d == Drag::Move && grabbed_) {
        const QPointF start = startPos_.value(grabbed_->ref());
        // Rounded to 0.1 mm, the shift of the grabbed object stands for all that moved: 12.34
        // becomes 12.3.
        const QPointF delta(tenth(grabbed_->pos().x() - start.x()), tenth(grabbed_->pos().y() - start.y()));
        const QList<ObjRef> objs = startPos_.keys();
        const int from = grabbed_->ref().band;
        // The band under the mouse counts, not the one under the object. Outside all bands this is
        // -1, and the move stays within the old band.
        const int to = bandAt(dragScene_);
        grabbed_ = nullptr;
        if (to >= 0 && to != from)
            emit moveToBandRequested(objs, to, delta);
        else if (!delta.isNull())
            emit moveRequested(objs, delta, false);
    } else if (d == Drag::Resize && grabbed_) {
        const QRectF b = grabbed_->box();
        const ObjRef r = grabbed_->ref();
        grabbed_ = nullptr;
        if (b != startRect_)
            emit resizeRequested(r, QRectF(tenth(b.x()), tenth(b.y()), tenth(b.width()), tenth(b.height())), false);
    } else if (d == Drag::BandHeight) {
        const double h = tenth(bands_[dragBand_]->height());
        if (std::abs(h - startRect_.height()) > 1e-9)
            emit bandHeightRequested(dragBand_, h);
    }
}

void DesignCanvas::wheelEvent(QWheelEvent *e)
{
    if (e->modifiers() & Qt::ControlModifier) { // Ctrl+wheel zooms
        // 1.25 × 0.8 = 1, so a step in and a step out return to the same scale unless a limit was
        // met.
        setPixelsPerMm(pxPerMm_ * (e->angleDelta().y() > 0 ? 1.25 : 0.8));
        return;
    }
    QGraphicsView::wheelEvent(e);
}

void DesignCanvas::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
        // Arrow keys end here even without a selection, so they never scroll the view.
        step(e->key(), e->modifiers());
        return;
    case Qt::Key_Escape:
        if (!selection().isEmpty()) {
            // The handler in the constructor is silent outside a rubber band, so the change is
            // reported by hand. With nothing selected, Escape goes on to the base class.
            scene_->clearSelection();
            emit selectionEdited();
            return;
        }
        break;
    default:
        break;
    }
    QGraphicsView::keyPressEvent(e);
}

// Moves the selection by 0.1 mm, or 1 mm with Shift; with Ctrl it shifts the right or lower side
// of a single object instead. No item is changed here. The final true in the signals marks key
// steps, where finishDrag() passes false.
void DesignCanvas::step(int key, Qt::KeyboardModifiers mods)
{
    const QList<ObjRef> sel = selection();
    if (sel.isEmpty())
        return;
    const double s = (mods & Qt::ShiftModifier) ? 1.0 : 0.1;
    const QPointF d(key == Qt::Key_Left ? -s : key == Qt::Key_Right ? s : 0, key == Qt::Key_Up ? -s : key == Qt::Key_Down ? s : 0);
    if (mods & Qt::ControlModifier) {
        if (sel.size() != 1)
            return;
        QRectF r = objects_.value(sel.front())->box();
        // Shrinking stops at 0.
        r.setSize(QSizeF(std::max(0.0, r.width() + d.x()), std::max(0.0, r.height() + d.y())));
        emit resizeRequested(sel.front(), r, true);
        return;
    }
    emit moveRequested(sel, d, true);
}

bool DesignCanvas::focusNextPrevChild(bool next)
{
    // Tab goes from object to object; past the last (or before the first) it leaves the page.
    const QList<ObjRef> all = objects_.keys();
    const QList<ObjRef> sel = selection();
    // Starts just outside the list when nothing is selected: forward -1 + 1 = 0, the first object;
    // backward size - 1, the last. With several selected it goes on from the last one, or backward
    // from the first.
    qsizetype at = sel.isEmpty() ? (next ? -1 : all.size()) : all.indexOf(next ? sel.back() : sel.front());
    at += next ? 1 : -1;
    if (at < 0 || at >= all.size())
        return QGraphicsView::focusNextPrevChild(next);
    setSelection({all[at]});
    emit selectionEdited();
    return true;
}

void DesignCanvas::dragEnterEvent(QDragEnterEvent *e)
{
    if (e->mimeData()->hasFormat(QLatin1String(kExpressionMime)))
        e->acceptProposedAction();
}

void DesignCanvas::dragMoveEvent(QDragMoveEvent *e)
{
    // Entering checks only the kind of data; here the place counts too, and a band's caption is a
    // valid target.
    if (e->mimeData()->hasFormat(QLatin1String(kExpressionMime)) && bandAt(mapToScene(e->position().toPoint())) >= 0)
        e->acceptProposedAction();
    else
        e->ignore();
}

void DesignCanvas::dropEvent(QDropEvent *e)
{
    const QPointF sp = mapToScene(e->position().toPoint());
    const int band = bandAt(sp);
    if (band < 0 || !e->mimeData()->hasFormat(QLatin1String(kExpressionMime)))
        return;
    e->acceptProposedAction();
    // From here on relative to the band. Drops on the caption or the margin have a negative x,
    // which becomes 0 below; 12.34 becomes 12.3.
    const QPointF at = sp - bands_[band]->pos();
    emit fieldDropped(band, QPointF(std::max(0.0, std::round(at.x() * 10) / 10), std::max(0.0, std::round(at.y() * 10) / 10)),
                      QString::fromUtf8(e->mimeData()->data(QLatin1String(kExpressionMime))));
}

void DesignCanvas::drawForeground(QPainter *p, const QRectF &)
{
    // Rulers in mm along the top and the left, from the paper's corner.
    p->save();
    // The rulers are drawn in viewport pixels over the items, so they stay at the edges and keep
    // their width of 16 px while the page scrolls or zooms.
    p->resetTransform();
    const QRect vr = viewport()->rect();
    constexpr int k = 16;
    p->fillRect(QRect(0, 0, vr.width(), k), QColor(245, 245, 245));
    p->fillRect(QRect(0, 0, k, vr.height()), QColor(245, 245, 245));
    const QPointF o = mapFromScene(QPointF(0, 0));
    // Chosen so that ticks are at least 4 px apart: 1 mm from 4 px/mm, 5 mm from 1 px/mm,
    // otherwise 10 mm, which is 5 px at the smallest scale.
    const int stepMm = pxPerMm_ >= 4 ? 1 : pxPerMm_ >= 1 ? 5 : 10;
    // Numbers stand at least 20 px apart: 10 mm at 2 px/mm, or 50 mm at 0.5 px/mm, which is 25 px.
    const int labelMm = pxPerMm_ >= 2 ? 10 : 50;
    QFont f = p->font();
    f.setPixelSize(9);
    p->setFont(f);
    p->setPen(QColor(90, 90, 90));
    auto ruler = [&](bool horizontal) {
        const double extent = horizontal ? vr.width() : vr.height();
        const double origin = horizontal ? o.x() : o.y();
        // Rounded down to a multiple of the step, so the ticks stay tied to the paper's corner:
        // with the corner at 100 px, 3 px/mm and a step of 5, the edge is at -33.3 and the first
        // tick at -35.
        const int from = int(std::floor(-origin / pxPerMm_ / stepMm)) * stepMm;
        const int to = int(std::ceil((extent - origin) / pxPerMm_));
        for (int mm = from; mm <= to; mm += stepMm) {
            const double v = origin + mm * pxPerMm_;
            // Labelled ticks cross the whole ruler, the other multiples of 5 mm take 7 px and the
            // rest 4.
            const int len = mm % labelMm == 0 ? k : mm % 5 == 0 ? 7 : 4;
            if (horizontal)
                p->drawLine(QPointF(v, k - len), QPointF(v, k));
            else
                p->drawLine(QPointF(k - len, v), QPointF(k, v));
            // Left of and above the paper there are ticks but no numbers.
            if (mm % labelMm == 0 && mm >= 0) {
                if (horizontal)
                    p->drawText(QPointF(v + 2, 9), QString::number(mm));
                else
                    p->drawText(QPointF(1, v + 10), QString::number(mm));
            }
        }
    };
    ruler(true);
    ruler(false);
    p->restore();
}

} // namespace kv::report

#include "moc_designcanvas.cpp"
