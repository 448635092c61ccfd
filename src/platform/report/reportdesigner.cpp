/*
 * Edits a report template as text: the canvas, the panel, the data tree and the toolbar turn a
 * gesture into a call on design_, which answers with a whole new template text or with nothing.
 * apply puts such a text on the undo stack as a SourceChange, whose redo goes through showText to
 * parse it and redraw canvas and panel. refreshPanel fills the inputs from design_, with
 * refreshing_ keeping those writes from coming back as edits. The overlay background takes its own
 * way through setBackground, outside the undo stack.
 */
#include "platform/report/reportdesigner.h"

#include "platform/report/designcanvas.h"
#include "platform/report/pdfpage.h"
#include "platform/report/reportengine.h"

#include <algorithm>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>
#include <QVBoxLayout>

namespace kv::report {

// One change of the template's text, with the selection before and after it. Moves by key
// of the same objects merge into one step.
class SourceChange : public QUndoCommand {
public:
    // The state before the change is read from the designer here, so the command must be made
    // before the new text is shown. A mergeId of -1 keeps it a step of its own, as the undo stack
    // merges only commands with equal ids other than -1.
    SourceChange(ReportDesigner *d, QString after, QList<ObjRef> selAfter, int mergeId)
        : d_(d), before_(d->text_), after_(std::move(after)), selBefore_(d->canvas_->selection()),
          selAfter_(std::move(selAfter)), bandBefore_(d->canvas_->currentBand()), id_(mergeId)
    {
        setText(QStringLiteral("修改模板"));
    }
    // QUndoStack::push calls redo at once, so this is also how a change is first shown. With
    // nothing to select afterwards, the band that was current before stays current.
    void redo() override { d_->showText(after_, selAfter_, selAfter_.isEmpty() ? bandBefore_ : selAfter_.front().band); }
    void undo() override { d_->showText(before_, selBefore_, bandBefore_); }
    int id() const override { return id_; }
    bool mergeWith(const QUndoCommand *other) override
    {
        // This command keeps its own before_ and takes the later after_: key moves of one object
        // from x 10.0 over 10.1 and 10.2 to 10.3 undo in one step to 10.0. Another selection
        // starts a new step.
        const auto *o = static_cast<const SourceChange *>(other);
        if (o->selAfter_ != selAfter_)
            return false;
        after_ = o->after_;
        return true;
    }

private:
    ReportDesigner *d_;
    QString before_, after_;
    QList<ObjRef> selBefore_, selAfter_;
    int bandBefore_;
    int id_;
};

namespace {

enum MergeId { MergeKeyMove = 1, MergeKeySize };

// The data tree: a field (or a variable, a function) dragged out gives the text of a text
// object bound to it.
class DataTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    static constexpr int ExpressionRole = Qt::UserRole + 1;

protected:
    // Only the first item counts. Headings carry an empty expression and give no data, so the view
    // starts no drag for them.
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override
    {
        if (items.isEmpty() || items.front()->data(0, ExpressionRole).toString().isEmpty())
            return nullptr;
        // An item with the expression orders.total gives [orders.total] in both forms: under
        // kExpressionMime, and as plain text for targets that know no other. The caller owns the
        // object.
        auto *m = new QMimeData;
        const QString text = QStringLiteral("[%1]").arg(items.front()->data(0, ExpressionRole).toString());
        m->setData(QLatin1String(kExpressionMime), text.toUtf8());
        m->setText(text);
        return m;
    }
};

// Made without a parent; the form it is added to takes it over. It shows one decimal, so a stored
// 10.26 reads 10.3, while the template keeps 10.26 until the input is changed.
QDoubleSpinBox *mmSpin(double min, double max)
{
    auto *s = new QDoubleSpinBox;
    s->setRange(min, max);
    s->setDecimals(1);
    s->setSingleStep(0.1);
    s->setSuffix(QStringLiteral(" mm"));
    // valueChanged then comes when typing is done, not per key: 12.5 is one change instead of one
    // each for 1, 12 and 12.5.
    s->setKeyboardTracking(false);
    return s;
}

// These lists stand in the order of the captions in addPropertyInputs and of the indexes that
// refreshPanel sets; all three must change together.
const QStringList kAlign = {QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right"), QStringLiteral("justify")};
const QStringList kVAlign = {QStringLiteral("top"), QStringLiteral("middle"), QStringLiteral("bottom")};
// Letter i belongs to check box i of the frame and to bit 1 << i of ObjectDef::frame: l is 1, t 2,
// r 4, b 8.
const char kFrameSides[] = "ltrb";

} // namespace

ReportDesigner::ReportDesigner(QWidget *parent) : QWidget(parent), undo_(new QUndoStack(this))
{
    setAccessibleName(QStringLiteral("报表设计器"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    canvas_ = new DesignCanvas(this);
    tree_ = new DataTree;
    tree_->setAccessibleName(QStringLiteral("报表数据"));
    tree_->setHeaderLabel(QStringLiteral("数据"));
    tree_->setDragEnabled(true);
    tree_->setDragDropMode(QAbstractItemView::DragOnly);
    // This puts the toolbar into the layout at once, so it runs before the splitter is added, to
    // stand above it, and after canvas_ is made, whose snap state it reads.
    buildActions();
    auto *split = new QSplitter(this);
    split->addWidget(tree_);
    split->addWidget(canvas_);
    buildPanel();
    auto *scroll = new QScrollArea;
    scroll->setAccessibleName(QStringLiteral("属性"));
    scroll->setWidgetResizable(true);
    // buildPanel keeps no pointer to the panel itself, so it is reached as the parent of
    // objectBox_. The scroll area owns it from here on.
    scroll->setWidget(objectBox_->parentWidget());
    scroll->setMinimumWidth(objectBox_->parentWidget()->sizeHint().width() + 24);
    split->addWidget(scroll);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setStretchFactor(2, 0);
    split->setSizes({170, 800, 320});
    layout->addWidget(split, 1);
    message_ = new QLabel(this);
    message_->setAccessibleName(QStringLiteral("模板检查结果"));
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(message_);
    setTabOrder(tree_, canvas_);

    // A request from the canvas becomes a new template text, and the page is shown again from that
    // text. The objects' references are reused as the selection afterwards. Moves by key pass a
    // merge id, so that a run of them is one undo step; a move by mouse passes -1.
    connect(canvas_, &DesignCanvas::moveRequested, this, [this](const QList<ObjRef> &objs, QPointF d, bool byKey) {
        apply(design_.moved(objs, d), objs, byKey ? MergeKeyMove : -1);
    });
    connect(canvas_, &DesignCanvas::moveToBandRequested, this, [this](const QList<ObjRef> &objs, int band, QPointF d) {
        QString err;
        const auto text = design_.movedToBand(objs, band, d, &err);
        if (!err.isEmpty())
            showMessage(err, true);
        // The moved objects are the last of the band they went to.
        QList<ObjRef> after;
        // Counted before the move, as design_ still holds the old text: a band with 3 objects that
        // receives 2 has them at 3 and 4.
        const int count = band >= 0 && band < int(design_.bands().size()) ? int(design_.bands()[band].band->objects.size()) : 0;
        for (int i = 0; i < objs.size(); ++i)
            after << ObjRef{band, count + i};
        const bool oneBand = std::all_of(objs.cbegin(), objs.cend(), [&](const ObjRef &r) { return r.band == objs.front().band; });
        apply(text, oneBand ? after : objs);
    });
        connect(canvas_, &DesignCanvas::resizeRequested, this, [this](const ObjRef &r, const QRectF &rect, bool byKey) {
        apply(design_.resized({{r, rect}}), {r}, byKey ? MergeKeySize : -1);
    });
    connect(canvas_, &DesignCanvas::bandHeightRequested, this, [this](int band, double h) {
        apply(design_.withBandHeight(band, h), {});
    });
    connect(canvas_, &DesignCanvas::fieldDropped, this, [this](int band, QPointF at, const QString &text) {
        addObject(NewObject::Text, at, text, band);
    });
    connect(canvas_, &DesignCanvas::selectionEdited, this, [this] { refreshPanel(); });
    // Adds a field without dragging. No band is given, so addObject picks one through targetBand.
    connect(tree_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        const QString e = item->data(0, DataTree::ExpressionRole).toString();
        if (!e.isEmpty())
            addObject(NewObject::Text, QPointF(2, 1), QStringLiteral("[%1]").arg(e));
    });
}

ReportDesigner::~ReportDesigner() = default;

void ReportDesigner::buildActions()
{
    auto *bar = new QToolBar(this);
    bar->setAccessibleName(QStringLiteral("设计工具栏"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout()->addWidget(bar);
    auto add = [this](Command c, const QString &text, const QKeySequence &key, auto slot) {
        auto *a = new QAction(text, this);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        a->setToolTip(QStringLiteral("%1 (%2)").arg(text, key.toString(QKeySequence::NativeText)));
        connect(a, &QAction::triggered, this, slot);
        // A shortcut works only for an action that belongs to a widget. 全选 is on no bar and in no
        // menu, so this line alone makes its key work.
        addAction(a);
        actions_.insert(c, a);
        return a;
    };
    auto menu = [bar](const QString &text, const QList<QAction *> &acts) {
        auto *b = new QToolButton(bar);
        b->setText(text);
        b->setAccessibleName(text);
        b->setPopupMode(QToolButton::InstantPopup);
        auto *m = new QMenu(b);
        m->addActions(acts);
        b->setMenu(m);
        bar->addWidget(b);
    };
    QAction *undo = add(Command::Undo, QStringLiteral("撤销"), QKeySequence::Undo, [this] { undo_->undo(); });
    QAction *redo = add(Command::Redo, QStringLiteral("重做"), QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { undo_->redo(); });
    // The signals report changes only, so the state for the empty stack is set by hand below.
    connect(undo_, &QUndoStack::canUndoChanged, undo, &QAction::setEnabled);
    connect(undo_, &QUndoStack::canRedoChanged, redo, &QAction::setEnabled);
    undo->setEnabled(false);
    redo->setEnabled(false);
    bar->addActions({undo, redo});
    bar->addSeparator();
    const QList<QAction *> objs = {
        add(Command::AddText, QStringLiteral("文本"), QKeySequence(Qt::CTRL | Qt::Key_T), [this] { addObject(NewObject::Text); }),
        add(Command::AddPicture, QStringLiteral("图片"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), [this] { addObject(NewObject::Picture); }),
        add(Command::AddLine, QStringLiteral("线"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L), [this] { addObject(NewObject::Line); }),
        add(Command::AddRect, QStringLiteral("矩形"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), [this] { addObject(NewObject::Rect); }),
        add(Command::AddBarcode, QStringLiteral("条码"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B), [this] { addObject(NewObject::Barcode); })};
    menu(QStringLiteral("插入对象"), objs);
    bar->addActions({add(Command::Delete, QStringLiteral("删除"), QKeySequence::Delete, [this] { removeSelected(); }),
                     add(Command::Copy, QStringLiteral("复制"), QKeySequence::Copy, [this] { copySelected(); }),
                     add(Command::Paste, QStringLiteral("粘贴"), QKeySequence::Paste, [this] { paste(); })});
    add(Command::SelectAll, QStringLiteral("全选"), QKeySequence::SelectAll, [this] {
        QList<ObjRef> all;
        for (int b = 0; b < int(design_.bands().size()); ++b)
            for (int i = 0; i < int(design_.bands()[b].band->objects.size()); ++i)
                all.append({b, i});
        canvas_->setSelection(all);
        refreshPanel();
    });
    auto align = [&](Command c, const QString &text, int key, AlignTo how) {
        return add(c, text, QKeySequence(Qt::CTRL | Qt::ALT | key), [this, how] {
            const QList<ObjRef> sel = canvas_->selection();
            const bool spread = how == AlignTo::DistributeH || how == AlignTo::DistributeV;
            // Even spacing needs an object between the two outer ones, hence three; lining up
            // needs two.
            if (sel.size() < (spread ? 3 : 2))
                return showMessage(spread ? QStringLiteral("请先选中三个或更多对象。") : QStringLiteral("请先选中两个或更多对象。"), true);
            apply(design_.aligned(sel, how), sel);
        });
    };
    menu(QStringLiteral("对齐"), {align(Command::AlignLeft, QStringLiteral("左对齐"), Qt::Key_L, AlignTo::Left),
                                 align(Command::AlignRight, QStringLiteral("右对齐"), Qt::Key_R, AlignTo::Right),
                                 align(Command::AlignTop, QStringLiteral("顶端对齐"), Qt::Key_T, AlignTo::Top),
                                 align(Command::AlignBottom, QStringLiteral("底端对齐"), Qt::Key_B, AlignTo::Bottom),
                                 align(Command::AlignHCenter, QStringLiteral("水平居中"), Qt::Key_C, AlignTo::HCenter),
                                 align(Command::AlignVCenter, QStringLiteral("垂直居中"), Qt::Key_M, AlignTo::VCenter),
                                 align(Command::DistributeH, QStringLiteral("水平等距"), Qt::Key_H, AlignTo::DistributeH),
                                 align(Command::DistributeV, QStringLiteral("垂直等距"), Qt::Key_V, AlignTo::DistributeV)});
    auto band = [&](Command c, const QString &text, int key) {
        return add(c, text, QKeySequence(Qt::ALT | key), [this, c] { bandCommand(c); });
    };
    menu(QStringLiteral("区域"), {band(Command::AddTitle, QStringLiteral("报表标题"), Qt::Key_1),
                                 band(Command::AddPageHeader, QStringLiteral("页眉"), Qt::Key_2),
                                 band(Command::AddColumnHeader, QStringLiteral("栏头"), Qt::Key_3),
                                 band(Command::AddMasterData, QStringLiteral("主数据"), Qt::Key_4),
                                 band(Command::AddDetailData, QStringLiteral("明细数据"), Qt::Key_5),
                                 band(Command::AddGroup, QStringLiteral("分组"), Qt::Key_6),
                                 band(Command::AddDataFooter, QStringLiteral("数据尾"), Qt::Key_7),
                                 band(Command::AddSummary, QStringLiteral("报表合计"), Qt::Key_8),
                                 band(Command::AddPageFooter, QStringLiteral("页脚"), Qt::Key_9),
                                 add(Command::RemoveBand, QStringLiteral("删除区域"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete),
                                     [this] { bandCommand(Command::RemoveBand); }),
                                 add(Command::BandUp, QStringLiteral("区域上移"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up),
                                     [this] { bandCommand(Command::BandUp); }),
                                 add(Command::BandDown, QStringLiteral("区域下移"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down),
                                     [this] { bandCommand(Command::BandDown); })});
    bar->addSeparator();
    QAction *snap = add(Command::Snap, QStringLiteral("对齐网格"), QKeySequence(Qt::CTRL | Qt::Key_G),
                        [this](bool on) { canvas_->setSnap(on); });
    snap->setCheckable(true);
    // setChecked does not emit triggered, so the button takes over the canvas's state without
    // setting it again.
    snap->setChecked(canvas_->snap());
    // The scale is in pixels per millimetre, so 100% is the logical dpi over 25.4: about 3.78 at
    // 96 dpi. A step in asks for 1.25 times the present scale, a step out for the present scale
    // divided by 1.25.
    bar->addActions({snap,
                     add(Command::ZoomIn, QStringLiteral("放大"), QKeySequence::ZoomIn, [this] { canvas_->setPixelsPerMm(canvas_->pixelsPerMm() * 1.25); }),
                     add(Command::ZoomOut, QStringLiteral("缩小"), QKeySequence::ZoomOut, [this] { canvas_->setPixelsPerMm(canvas_->pixelsPerMm() / 1.25); }),
                     add(Command::ActualSize, QStringLiteral("100%"), QKeySequence(Qt::CTRL | Qt::Key_0),
                         [this] { canvas_->setPixelsPerMm(canvas_->logicalDpiX() / 25.4); })});
    menu(QStringLiteral("套打背景"), {add(Command::Background, QStringLiteral("选择背景图…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G),
                                          [this] { chooseBackground(); }),
                                      add(Command::ClearBackground, QStringLiteral("清除背景图"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), [this] {
                                          QString err;
                                          if (!setBackground({}, &err))
                                              showMessage(err, true);
                                      })});
}

void ReportDesigner::buildPanel()
{
    auto *panel = new QWidget;
    auto *v = new QVBoxLayout(panel);
    objectBox_ = new QGroupBox(QStringLiteral("对象"), panel);
    auto *of = new QFormLayout(objectBox_);
    addPropertyInputs(of);
    bandBox_ = new QGroupBox(QStringLiteral("区域"), panel);
    auto *bf = new QFormLayout(bandBox_);
    addBandInputs(bf);
    auto *bgBox = new QGroupBox(QStringLiteral("套打背景（不打印）"), panel);
    auto *gf = new QFormLayout(bgBox);
    addBackgroundInputs(gf);
    v->addWidget(objectBox_);
    v->addWidget(bandBox_);
    v->addWidget(bgBox);
    v->addStretch(1);
}

// Ties the object inputs to setBox and setProperty. The caption is the key in inputs_, which the
// object, band and background groups share, so it has to be unique across them (显示条件 here, 区域显示条件
// for a band) and the same as the one refreshPanel looks up.
void ReportDesigner::addPropertyInputs(QFormLayout *form)
{
    auto named = [this, form](const QString &caption, QWidget *w) {
        w->setAccessibleName(caption);
        form->addRow(caption, w);
        inputs_.insert(caption, w);
    };
    const QStringList box = {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("宽度"), QStringLiteral("高度")};
    for (int i = 0; i < box.size(); ++i) {
        QDoubleSpinBox *s = mmSpin(i < 2 ? -1000 : 0, 3000);
        named(box[i], s);
        connect(s, &QDoubleSpinBox::valueChanged, this, [this, i](double v) { setBox(i, v); });
    }
    auto line = [&](const QString &caption, ObjectProperty p) {
        auto *e = new QLineEdit;
        named(caption, e);
        // editingFinished waits for Enter or the loss of focus, so a half-typed expression is not
        // tried. setText in refreshPanel does not emit it.
        connect(e, &QLineEdit::editingFinished, this, [this, e, p] { setProperty(p, e->text()); });
    };
    line(QStringLiteral("内容"), ObjectProperty::Content);
    line(QStringLiteral("字段"), ObjectProperty::Field);
    line(QStringLiteral("格式"), ObjectProperty::Format);
    auto *font = new QComboBox;
    font->setEditable(true);
    font->addItem(QString());
    font->addItems(QFontDatabase::families());
    named(QStringLiteral("字体"), font);
    // Typed names come through the line edit, names picked from the list through activated.
    // setCurrentText emits neither, so refreshing the panel does not write the font back.
    connect(font->lineEdit(), &QLineEdit::editingFinished, this, [this, font] { setProperty(ObjectProperty::Font, font->currentText()); });
    connect(font, &QComboBox::activated, this, [this, font] { setProperty(ObjectProperty::Font, font->currentText()); });
    auto *size = new QDoubleSpinBox;
    size->setRange(0, 200);
    size->setDecimals(1);
    // Shown in place of the minimum, 0. The slot sends an empty string for 0, so 默认 stands for a
    // size not given.
    size->setSpecialValueText(QStringLiteral("默认"));
    size->setKeyboardTracking(false);
    named(QStringLiteral("字号"), size);
    connect(size, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        setProperty(ObjectProperty::FontSize, v > 0 ? QString::number(v) : QString());
    });
    auto check = [&](const QString &caption, ObjectProperty p) {
        auto *c = new QCheckBox;
        named(caption, c);
        // Unticking sends an empty string, not false. setChecked emits toggled as well, so
        // refreshing the panel relies on the check of refreshing_ in setProperty.
        connect(c, &QCheckBox::toggled, this, [this, p](bool on) { setProperty(p, on ? QStringLiteral("true") : QString()); });
    };
    check(QStringLiteral("粗体"), ObjectProperty::Bold);
    check(QStringLiteral("斜体"), ObjectProperty::Italic);
    check(QStringLiteral("下划线"), ObjectProperty::Underline);
    auto combo = [&](const QString &caption, const QStringList &items, const QStringList &values, ObjectProperty p) {
        auto *c = new QComboBox;
        c->addItems(items);
        named(caption, c);
        connect(c, &QComboBox::activated, this, [this, values, p](int i) { setProperty(p, values.value(i)); });
    };
    combo(QStringLiteral("水平对齐"), {QStringLiteral("左"), QStringLiteral("居中"), QStringLiteral("右"), QStringLiteral("两端")}, kAlign,
          ObjectProperty::Align);
    combo(QStringLiteral("垂直对齐"), {QStringLiteral("上"), QStringLiteral("中"), QStringLiteral("下")}, kVAlign, ObjectProperty::VAlign);
    auto *frame = new QWidget;
    auto *fl = new QHBoxLayout(frame);
    fl->setContentsMargins(0, 0, 0, 0);
    const QStringList sides = {QStringLiteral("左框"), QStringLiteral("上框"), QStringLiteral("右框"), QStringLiteral("下框")};
    QList<QCheckBox *> boxes;
    for (const QString &side : sides) {
        auto *c = new QCheckBox(side.left(1));
        c->setAccessibleName(side);
        inputs_.insert(side, c);
        fl->addWidget(c);
        boxes.append(c);
    }
    // One toggled box sends the whole set, because the frame is one value: left and right give lr,
    // all four give all, none gives an empty string. The slots are connected once the list is
    // complete, since each keeps a copy of it.
    for (QCheckBox *c : boxes)
        connect(c, &QCheckBox::toggled, this, [this, boxes] {
            QString f;
            for (int i = 0; i < 4; ++i)
                if (boxes[i]->isChecked())
                    f += QLatin1Char(kFrameSides[i]);
            setProperty(ObjectProperty::Frame, f == QLatin1String("ltrb") ? QStringLiteral("all") : f);
        });
    form->addRow(QStringLiteral("边框"), frame);
    QDoubleSpinBox *width = mmSpin(0, 20);
    named(QStringLiteral("线宽"), width);
    connect(width, &QDoubleSpinBox::valueChanged, this, [this](double v) { setProperty(ObjectProperty::LineWidth, QString::number(v)); });
    check(QStringLiteral("自动伸展"), ObjectProperty::Stretch);
    line(QStringLiteral("显示条件"), ObjectProperty::Visible);
}

void ReportDesigner::addBandInputs(QFormLayout *form)
{
    auto named = [this, form](const QString &caption, QWidget *w) {
        w->setAccessibleName(caption);
        form->addRow(caption, w);
        inputs_.insert(caption, w);
    };
    QDoubleSpinBox *height = mmSpin(0, 3000);
    named(QStringLiteral("区域高度"), height);
    connect(height, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        // setValue in refreshPanel emits valueChanged too; without this check, showing another
        // band would push a change.
        if (!refreshing_)
            apply(design_.withBandHeight(canvas_->currentBand(), v), canvas_->selection());
    });
    auto attr = [&](const QString &caption, const QString &name) {
        auto *e = new QLineEdit;
        named(caption, e);
        connect(e, &QLineEdit::editingFinished, this, [this, e, name] {
            QString err;
            const int band = canvas_->currentBand();
            // The group expression has a method of its own; the other names are plain band
            // attributes. With neither a text nor an error nothing is pushed.
            const auto out = name == QLatin1String("expression") ? design_.withGroupExpression(band, e->text(), &err)
                                                                   : design_.withBandAttribute(band, name, e->text(), &err);
            if (!err.isEmpty())
                showMessage(err, true);
            else if (out)
                apply(out, canvas_->selection());
        });
    };
    attr(QStringLiteral("数据链接"), QStringLiteral("link"));
    attr(QStringLiteral("分组表达式"), QStringLiteral("expression"));
    attr(QStringLiteral("区域显示条件"), QStringLiteral("visible"));
}

void ReportDesigner::addBackgroundInputs(QFormLayout *form)
{
    const QStringList captions = {QStringLiteral("背景偏移X"), QStringLiteral("背景偏移Y"), QStringLiteral("背景比例")};
    for (int i = 0; i < 3; ++i) {
        QDoubleSpinBox *s = i < 2 ? mmSpin(-500, 500) : new QDoubleSpinBox;
        if (i == 2) {
            // setRange lifts the initial value from 0 to 0.1. The slot is connected further down,
            // so this is not taken for an edit.
            s->setRange(0.1, 10);
            s->setDecimals(3);
            s->setSingleStep(0.01);
            s->setKeyboardTracking(false);
        }
        s->setAccessibleName(captions[i]);
        form->addRow(captions[i], s);
        inputs_.insert(captions[i], s);
        connect(s, &QDoubleSpinBox::valueChanged, this, [this, i](double v) {
            // Without an image there is nothing to place, and a number typed in is not passed on
            // to setBackground, which would save it.
            if (refreshing_ || background_.image.isEmpty())
                return;
            OverlayBackground bg = background_;
            (i == 0 ? bg.x : i == 1 ? bg.y : bg.scale) = v;
            QString err;
            if (!setBackground(bg, &err))
                showMessage(err, true);
        });
    }
}

// Starts over with another template; a text with errors is taken too, and the result tells whether
// it parsed. The path comes first because design_ needs file and folder before it gets the text.
// showText is called directly, so loading is no undo step. The background comes last, since
// showText rewrites the message line in which its error appears.
bool ReportDesigner::load(const QString &text, const QString &path)
{
    setPath(path);
    undo_->clear();
    showText(text, {}, -1);
    undo_->setClean();
    QString err;
    if (!setBackground(OverlayBackground::load(path), &err))
        showMessage(err, true);
    return valid_;
}

// A template without a path uses the current directory as its folder. Only the name given to
// design_ has native separators; path_ keeps the form it came in.
void ReportDesigner::setPath(const QString &path)
{
    path_ = path;
    design_.setFile(QDir::toNativeSeparators(path), path.isEmpty() ? QDir::currentPath() : QFileInfo(path).absolutePath());
}

// Takes a whole new text as one undo step, even one that does not parse. push runs redo and with
// it showText, so valid_ already speaks for the new text on return. The same text again pushes
// nothing.
bool ReportDesigner::setText(const QString &text)
{
    if (text != text_)
        undo_->push(new SourceChange(this, text, {}, -1));
    return valid_;
}

bool ReportDesigner::isModified() const { return !undo_->isClean(); }
void ReportDesigner::setSaved() { undo_->setClean(); }

// Texts from load, a change, undo or redo are shown here. text_ and valid_ are set first, so that
// the panel and the listeners of changed find them matching. A text with errors is kept in text_,
// while the canvas gets an empty design and is disabled; apply then refuses edits until a text
// parses again.
void ReportDesigner::showText(const QString &text, const QList<ObjRef> &selection, int band)
{
    text_ = text;
    QString err;
    valid_ = design_.setSource(text, &err);
    canvas_->showDesign(valid_ ? design_ : TemplateDesign(), selection, band);
    canvas_->setEnabled(valid_);
    showMessage(valid_ ? QString() : err, !valid_);
    refreshPanel();
    emit changed();
}

// Pushes the text as one change. selectAfter refers to the new text, where indexes may differ from
// the old one. The check for a faulty template comes before the one for a missing text, so that
// bandCommand can pass no text and still get this message.
void ReportDesigner::apply(const std::optional<QString> &text, const QList<ObjRef> &selectAfter, int mergeId)
{
    if (!valid_) {
        showMessage(QStringLiteral("模板有错误，请先在“源代码”中改正。"), true);
        return;
    }
    if (!text) { // nothing changed: the page shows the template again as it is
        canvas_->showDesign(design_, canvas_->selection(), canvas_->currentBand());
        refreshPanel();
        return;
    }
    undo_->push(new SourceChange(this, *text, selectAfter, mergeId));
}

// Sends one value to all selected objects in a single undo step. The check of refreshing_ stops
// the signals that refreshPanel itself sets off. No text and no error means that nothing is
// pushed.
void ReportDesigner::setProperty(ObjectProperty p, const QString &value)
{
    const QList<ObjRef> sel = canvas_->selection();
    if (refreshing_ || sel.isEmpty() || !valid_)
        return;
    QString err;
    const auto out = design_.withProperty(sel, p, value, &err);
    if (!err.isEmpty()) {
        // The engine's message on the object; the value stays in its input to be mended.
        for (const ObjRef &r : sel)
            canvas_->setObjectError(r, err);
        showMessage(err, true);
        return;
    }
    if (out)
        apply(out, sel);
}

// Coordinates 0 to 3 are X, Y, width and height. That one gets the same value in every selected
// object: X 10 for objects at 5 and 30 puts both at 10, their widths unchanged. A new width or
// height moves the right or bottom edge.
void ReportDesigner::setBox(int coordinate, double value)
{
    const QList<ObjRef> sel = canvas_->selection();
    if (refreshing_ || sel.isEmpty())
        return;
    QList<std::pair<ObjRef, QRectF>> rects;
    for (const ObjRef &r : sel) {
        QRectF rect = design_.objectRect(r);
        switch (coordinate) {
        case 0: rect.moveLeft(value); break;
        case 1: rect.moveTop(value); break;
        case 2: rect.setWidth(value); break;
        default: rect.setHeight(value); break;
        }
        rects.append({r, rect});
    }
    apply(design_.resized(rects), sel);
}

// With several objects selected the panel shows the first, though an edit goes to all of them.
// refreshing_ is set for the whole run, because setValue and setChecked emit the signals that the
// edit slots listen to; a return added in between would have to reset it, or later edits would be
// ignored.
void ReportDesigner::refreshPanel()
{
    refreshing_ = true;
    const QList<ObjRef> sel = canvas_->selection();
    const ObjectDef *o = sel.isEmpty() ? nullptr : design_.object(sel.front());
    objectBox_->setEnabled(o);
    auto spin = [this](const QString &c, double v) { static_cast<QDoubleSpinBox *>(inputs_.value(c))->setValue(v); };
    auto edit = [this](const QString &c, const QString &v) { static_cast<QLineEdit *>(inputs_.value(c))->setText(v); };
    auto check = [this](const QString &c, bool v) { static_cast<QCheckBox *>(inputs_.value(c))->setChecked(v); };
    auto combo = [this](const QString &c, int i) { static_cast<QComboBox *>(inputs_.value(c))->setCurrentIndex(i); };
    // Used when no object is selected, so that the inputs show default values instead of keeping
    // those of the last object.
    const ObjectDef none;
    const ObjectDef &d = o ? *o : none;
    const ObjRef r = o ? sel.front() : ObjRef();
    spin(QStringLiteral("X"), d.rect.x());
    spin(QStringLiteral("Y"), d.rect.y());
    spin(QStringLiteral("宽度"), d.rect.width());
    spin(QStringLiteral("高度"), d.rect.height());
    edit(QStringLiteral("内容"), d.content);
    edit(QStringLiteral("字段"), design_.attribute(r, QStringLiteral("field")));
    edit(QStringLiteral("格式"), d.format);
    static_cast<QComboBox *>(inputs_.value(QStringLiteral("字体")))->setCurrentText(d.family);
    spin(QStringLiteral("字号"), d.fontSize);
    check(QStringLiteral("粗体"), d.bold);
    check(QStringLiteral("斜体"), d.italic);
    check(QStringLiteral("下划线"), d.underline);
    combo(QStringLiteral("水平对齐"), d.align & Qt::AlignHCenter ? 1 : d.align & Qt::AlignRight ? 2 : d.align & Qt::AlignJustify ? 3 : 0);
    combo(QStringLiteral("垂直对齐"), d.align & Qt::AlignTop ? 0 : d.align & Qt::AlignBottom ? 2 : 1);
    // The order follows the bits of the frame: 5 is 1 and 4, which ticks 左框 and 右框.
    const QStringList sides = {QStringLiteral("左框"), QStringLiteral("上框"), QStringLiteral("右框"), QStringLiteral("下框")};
    for (int i = 0; i < 4; ++i)
        check(sides[i], d.frame & (1 << i));
    spin(QStringLiteral("线宽"), d.lineWidth);
    check(QStringLiteral("自动伸展"), d.stretch);
    edit(QStringLiteral("显示条件"), design_.attribute(r, QStringLiteral("visible")));

    const int band = canvas_->currentBand();
    // The current band may be -1 for none, and bands() must not be indexed with it.
    const bool hasBand = band >= 0 && band < int(design_.bands().size());
    bandBox_->setEnabled(hasBand);
    const DesignBand *b = hasBand ? &design_.bands()[band] : nullptr;
    bandBox_->setTitle(b ? QStringLiteral("区域：%1").arg(b->caption) : QStringLiteral("区域"));
    spin(QStringLiteral("区域高度"), b ? b->band->height : 0);
    edit(QStringLiteral("数据链接"), b ? b->band->link : QString());
    // Only a data band can have its link edited, and only a band with a group its expression. The
    // inputs are filled in any case, so that no other band's text stays in them.
    inputs_.value(QStringLiteral("数据链接"))->setEnabled(b && b->band->kind == BandKind::Data);
    edit(QStringLiteral("分组表达式"), design_.groupExpression(band));
    inputs_.value(QStringLiteral("分组表达式"))->setEnabled(b && b->group);
    edit(QStringLiteral("区域显示条件"), design_.bandAttribute(band, QStringLiteral("visible")));
    spin(QStringLiteral("背景偏移X"), background_.x);
    spin(QStringLiteral("背景偏移Y"), background_.y);
    spin(QStringLiteral("背景比例"), background_.scale);
    refreshing_ = false;
}

// Chooses the band for a new or pasted object: that of the first selected object, else the current
// one, else the first, and -1 when there are no bands.
int ReportDesigner::targetBand() const
{
    const QList<ObjRef> sel = canvas_->selection();
    if (!sel.isEmpty())
        return sel.front().band;
    if (canvas_->currentBand() >= 0)
        return canvas_->currentBand();
    return design_.bands().empty() ? -1 : 0;
}

// A negative band means that one is chosen here. The new object is expected last in its band, so
// its index is the count before it is added: the fourth object gets index 3.
void ReportDesigner::addObject(NewObject kind, QPointF at, const QString &content, int band)
{
    if (band < 0)
        band = targetBand();
    if (!valid_ || band < 0) {
        showMessage(QStringLiteral("报表还没有区域：请先从“区域”中添加一个。"), true);
        return;
    }
    const int index = int(design_.bands()[band].band->objects.size());
    apply(design_.withObject(band, kind, at, content), {{band, index}});
}

void ReportDesigner::removeSelected()
{
    const QList<ObjRef> sel = canvas_->selection();
    if (sel.isEmpty())
        return showMessage(QStringLiteral("请先选中要删除的对象。"), true);
    apply(design_.withoutObjects(sel), {});
}

// clip_ keeps a copy of its own, so that paste still works after other text has replaced the
// clipboard. With nothing selected both stay as they were.
void ReportDesigner::copySelected()
{
    const QString clip = design_.copied(canvas_->selection());
    if (clip.isEmpty())
        return showMessage(QStringLiteral("请先选中要复制的对象。"), true);
    clip_ = clip;
    QGuiApplication::clipboard()->setText(clip_);
}

void ReportDesigner::paste()
{
    const QString board = QGuiApplication::clipboard()->text();
    // The clipboard comes first, so objects copied in another designer window can be pasted; if it
    // holds other text, clip_ is used.
    const QString clip = board.startsWith(QLatin1String("<objects>")) ? board : clip_;
    const int band = targetBand();
    if (clip.isEmpty() || band < 0 || !valid_)
        return showMessage(QStringLiteral("剪贴板中没有报表对象。"), true);
    QString err;
    const int before = int(design_.bands()[band].band->objects.size());
    const auto out = design_.pasted(band, clip, QPointF(2, 2), &err);
    if (!out) {
        showMessage(err.isEmpty() ? QStringLiteral("剪贴板中没有报表对象。") : err, true);
        return;
    }
    // The new text is parsed once more just to learn how many objects came in: 4 before and 6
    // after select 4 and 5. If it does not parse, nothing is selected and showText reports the
    // error.
    TemplateDesign after;
    after.setFile(QDir::toNativeSeparators(path_), QFileInfo(path_).absolutePath());
    QList<ObjRef> sel;
    if (after.setSource(*out, &err))
        for (int i = before; i < int(after.bands()[band].band->objects.size()); ++i)
            sel.append({band, i});
    apply(out, sel);
}

void ReportDesigner::bandCommand(Command c)
{
    static const QMap<Command, NewBand> kinds = {
        {Command::AddTitle, NewBand::Title}, {Command::AddPageHeader, NewBand::PageHeader},
        {Command::AddPageFooter, NewBand::PageFooter}, {Command::AddSummary, NewBand::Summary},
        {Command::AddMasterData, NewBand::MasterData}, {Command::AddColumnHeader, NewBand::ColumnHeader},
        {Command::AddDataFooter, NewBand::DataFooter}, {Command::AddGroup, NewBand::Group},
        {Command::AddDetailData, NewBand::DetailData}};
    // Called without a text, apply shows its message about a faulty template, so the wording stays
    // in one place.
    if (!valid_)
        return apply(std::nullopt, {});
    QString err;
    std::optional<QString> out;
    const int band = canvas_->currentBand();
    if (kinds.contains(c))
        out = design_.withBand(kinds.value(c), band, &err);
    else if (c == Command::RemoveBand)
        out = design_.withoutBand(band);
    else
        out = design_.bandMoved(band, c == Command::BandUp ? -1 : 1, &err);
    // A refusal that came without a reason gets one here, depending on whether a band is chosen at
    // all.
    if (err.isEmpty() && !out)
        err = band < 0 ? QStringLiteral("请先在页面上点选一个区域。") : QStringLiteral("该区域已在最前或最后。");
    if (!err.isEmpty())
        showMessage(err, true);
    else
        apply(out, {});
}

namespace {
// A PDF scan is shown at this resolution: an A4 page is then 1240 × 1754 pixels.
constexpr int kScanDpi = 150;
// Judged by the ending alone, in upper or lower case. chooseBackground and setBackground both ask
// this, so they agree on which files need a page number.
bool isPdf(const QString &file) { return file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive); }
} // namespace

void ReportDesigner::chooseBackground()
{
    const QString dir = QFileInfo(path_).absolutePath();
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("选择套打背景图"), dir,
                                                      QStringLiteral("扫描图片 (*.png *.jpg *.jpeg *.bmp *.tif *.tiff);;PDF (*.pdf)"));
    if (file.isEmpty())
        return;
    // Starting from the present background keeps its offsets and scale for the new image. Page 0
    // goes with pictures; PDF pages count from 1.
    OverlayBackground bg = background_;
    bg.page = 0;
    if (isPdf(file)) {
        QString err;
        const int pages = pdfPageCount(file, &err);
        if (pages <= 0) {
            showMessage(err, true);
            return;
        }
        // Stays true for a PDF of one page, where no question is asked. Cancelling the dialog
        // leaves the background as it is.
        bool ok = true;
        bg.page = pages == 1 ? 1
                             : QInputDialog::getInt(this, QStringLiteral("选择PDF页面"), QStringLiteral("页码（1–%1）").arg(pages), 1, 1, pages, 1, &ok);
        if (!ok)
            return;
    }
    // A file below the template's folder is stored relative to it, so that both can be moved
    // together: for a template in /forms, /forms/scan/a.png becomes scan/a.png. One outside, such
    // as /other/a.png, would begin with .. and is stored in full.
    const QString rel = QDir(dir).relativeFilePath(file);
    bg.image = rel.startsWith(QLatin1String("..")) ? file : rel;
    QString err;
    if (!setBackground(bg, &err))
        showMessage(err, true);
}

// Reads, saves, then takes over, so that a failure in the first two steps leaves background_ and
// the canvas as they were, with the reason in error. The change bypasses the undo stack: it is
// saved at once when the template has a path, and isModified does not see it. An empty image name
// passes a null picture to the canvas.
bool ReportDesigner::setBackground(const OverlayBackground &bg, QString *error)
{
    QImage image;
    if (!bg.image.isEmpty()) {
        // filePath leaves an absolute name alone and puts a relative one below the template's
        // folder, the counterpart of the shortening in chooseBackground.
        const QString file = QFileInfo(QDir(QFileInfo(path_).absolutePath()).filePath(bg.image)).absoluteFilePath();
        if (isPdf(file)) {
            QString why;
            image = renderPdfPage(file, bg.page, kScanDpi, &why);
            if (image.isNull()) {
                if (error)
                    *error = QStringLiteral("套打背景 %1 无法读取：%2").arg(QDir::toNativeSeparators(file), why);
                return false;
            }
        } else {
            QImageReader reader(file);
            image = reader.read();
            if (image.isNull()) {
                if (error)
                    *error = QStringLiteral("套打背景图片 %1 无法读取：%2").arg(QDir::toNativeSeparators(file), reader.errorString());
                return false;
            }
        }
    }
    // Without a path there is nowhere to save to, and the background is held in memory only.
    if (!path_.isEmpty() && !bg.save(path_, error))
        return false;
    background_ = bg;
    canvas_->setBackground(image, QPointF(bg.x, bg.y), bg.scale);
    refreshPanel();
    return true;
}

// Both lookups give null for a key that was not entered.
QAction *ReportDesigner::action(Command c) const { return actions_.value(c); }
QWidget *ReportDesigner::property(const QString &caption) const { return inputs_.value(caption); }

// Fills the tree anew from the engine and the template as they are now; variables added to the
// template later appear with the next call.
void ReportDesigner::setData(const ReportEngine &engine)
{
    tree_->clear();
    // Without a parent the node goes to the top level. Links and headings get an empty expression,
    // which is what makes dragging and activating pass them over.
    auto node = [this](QTreeWidgetItem *parent, const QString &text, const QString &expr) {
        auto *i = parent ? new QTreeWidgetItem(parent, {text}) : new QTreeWidgetItem(tree_, {text});
        i->setData(0, DataTree::ExpressionRole, expr);
        return i;
    };
    for (const QString &link : engine.links()) {
        QTreeWidgetItem *l = node(nullptr, link, QString());
        if (DataSource *s = engine.source(link))
            for (const QString &f : s->fieldNames())
                node(l, f, link + u'.' + f);
    }
    QTreeWidgetItem *vars = node(nullptr, QStringLiteral("变量"), QString());
    QStringList names = {QStringLiteral("PAGE"), QStringLiteral("PAGES"), QStringLiteral("LINE"), QStringLiteral("DATE"), QStringLiteral("TIME")};
    if (const ReportTemplate *t = design_.reportTemplate())
        names += t->variables.keys();
    for (const QString &n : std::as_const(names))
        node(vars, n, n);
    QTreeWidgetItem *funcs = node(nullptr, QStringLiteral("函数"), QString());
    // Each entry is a complete call with sample arguments, so that a whole expression lands on the
    // page to be edited: SUM(0) arrives as [SUM(0)].
    for (const char *f : {"SUM(0)", "AVG(0)", "MIN(0)", "MAX(0)", "COUNT()", "IIF(1=1, 'a', 'b')", "FORMAT(0, '#,0.00')",
                          "ROUND(0, 2)", "TRIM('')", "UPPER('')", "LOWER('')"})
        node(funcs, QLatin1String(f), QLatin1String(f));
}

// Each call replaces the last message, and an empty text clears the line. showText calls this for
// every text it shows, so a message set before a successful change is lost.
void ReportDesigner::showMessage(const QString &text, bool error)
{
    message_->setStyleSheet(error ? QStringLiteral("color:#b00000") : QString());
    message_->setText(text);
}

QString ReportDesigner::message() const { return message_->text(); }

} // namespace kv::report

#include "moc_reportdesigner.cpp"
