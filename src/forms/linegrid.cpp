#include "forms/linegrid.h"
#include "forms/messages.h"

#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "forms/editing.h"
#include "forms/griddelegate.h"
#include "forms/numberedit.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace kv::forms {

namespace {

QString bandOf(const QString &caption)
{
    const int bar = caption.indexOf(QLatin1Char('|'));
    return bar < 0 ? QString() : caption.left(bar);
}

QString titleOf(const QString &caption)
{
    const int bar = caption.indexOf(QLatin1Char('|'));
    return bar < 0 ? caption : caption.mid(bar + 1);
}

// A table view that tells whether a cell is being edited.
class LineView : public QTableView {
public:
    using QTableView::QTableView;
    bool editing() const { return state() == QAbstractItemView::EditingState; }
    QWidget *editor() const
    {
        QWidget *fw = QApplication::focusWidget();
        return editing() && fw && fw != this && isAncestorOf(fw) ? fw : nullptr;
    }
    void finishEdit(bool keep)
    {
        if (QWidget *e = editor()) {
            if (keep)
                commitData(e);
            closeEditor(e, keep ? QAbstractItemDelegate::NoHint : QAbstractItemDelegate::RevertModelCache);
        }
    }
};

LineView *lineView(QTableView *v) { return static_cast<LineView *>(v); }

} // namespace

// ---- model: the declared columns over the dataset ---------------------------------------------

class LineGrid::Model : public DatasetModel {
public:
    Model(Dataset *ds, LineGrid *grid) : DatasetModel(ds, grid), grid_(grid) {}

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags fl = DatasetModel::flags(index);
        const int c = index.column();
        if (grid_->readOnly_ || (c >= 0 && c < grid_->columns_.size() && grid_->columns_.at(c).readOnly))
            fl &= ~(Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
        return fl;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::ForegroundRole) {
            const int c = index.column();
            if (c >= 0 && c < grid_->columns_.size() && grid_->columns_.at(c).color.isValid())
                return grid_->columns_.at(c).color;
        }
        // What cannot be typed into says so by its look: the window's colour, not the base.
        if (role == Qt::BackgroundRole && !(flags(index) & Qt::ItemIsEditable))
            return grid_->palette().color(QPalette::Window);
        // A yes/no field shows its check box only, not the tick text of lists as well.
        if (role == Qt::DisplayRole && DatasetModel::data(index, Qt::CheckStateRole).isValid())
            return QVariant();
        if (role == Qt::DisplayRole && index.column() < grid_->columns_.size()) {
            const LineColumn &col = grid_->columns_.at(index.column());
            if (col.lookupList && col.lookupList->isOpen()) {
                const QVariant key = DatasetModel::data(index, Qt::EditRole);
                if (key.toString().trimmed().isEmpty())
                    return QVariant();
                return col.lookupList->lookup(col.lookupKey, key, col.lookupShow);
            }
        }
        return DatasetModel::data(index, role);
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && section >= 0 && section < grid_->columns_.size()) {
            if (role == Qt::DisplayRole)
                return titleOf(grid_->columns_.at(section).caption);
            if (role == Qt::UserRole)
                return bandOf(grid_->columns_.at(section).caption);
        }
        return DatasetModel::headerData(section, o, role);
    }

private:
    LineGrid *grid_;
};

// ---- header: two-level titles ---------------------------------------------------------------

class LineGrid::Header : public QHeaderView {
public:
    explicit Header(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
    {
        setSectionsClickable(true);
        setHighlightSections(true);
        setDefaultAlignment(Qt::AlignCenter);
    }

    bool hasBands() const
    {
        for (int i = 0; model() && i < count(); ++i)
            if (!model()->headerData(i, Qt::Horizontal, Qt::UserRole).toString().isEmpty())
                return true;
        return false;
    }

    // What the titles need, measured once per process for each font and set of titles shown:
    // a window opened again lays its grid out without shaping every title again.
    QSize sizeHint() const override
    {
        if (!model() || count() == 0)
            return QHeaderView::sizeHint();
        int shown = 0;
        for (int i = 0; i < count(); ++i)
            shown += isSectionHidden(i) ? 0 : 1;
        if (key_.isEmpty() || keyModel_ != model() || keyCount_ != count() || keyShown_ != shown || !(keyFont_ == font())) {
            key_ = font().key() + (isSortIndicatorShown() ? QStringLiteral("\x1f1") : QStringLiteral("\x1f0"))
                   + (hasBands() ? QStringLiteral("2") : QStringLiteral("1"));
            for (int i = 0; i < count(); ++i)
                if (!isSectionHidden(i))
                    key_ += QLatin1Char('\x1f') + model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString() + QLatin1Char('\x1e')
                            + model()->headerData(i, Qt::Horizontal, Qt::UserRole).toString();
            keyModel_ = model();
            keyCount_ = count();
            keyShown_ = shown;
            keyFont_ = font();
        }
        static QHash<QString, QSize> measured;
        if (const auto it = measured.constFind(key_); it != measured.constEnd())
            return *it;
        const QSize s = QHeaderView::sizeHint();
        if (measured.size() > 512)
            measured.clear();
        measured.insert(key_, s);
        return s;
    }

    // The titles may have changed: the key of the measure is made again.
    void reset() override
    {
        key_.clear();
        QHeaderView::reset();
    }
    void setModel(QAbstractItemModel *m) override
    {
        key_.clear();
        QHeaderView::setModel(m);
        if (m)
            connect(m, &QAbstractItemModel::headerDataChanged, this, [this] { key_.clear(); });
    }

    QSize sectionSizeFromContents(int logical) const override
    {
        QSize s = QHeaderView::sectionSizeFromContents(logical);
        if (hasBands())
            s.setHeight(s.height() * 2);
        return s;
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logical) const override
    {
        const QString band = model()->headerData(logical, Qt::Horizontal, Qt::UserRole).toString();
        if (!hasBands() || band.isEmpty()) {
            QHeaderView::paintSection(painter, rect, logical);
            return;
        }
        const int half = rect.height() / 2;
        // The band spans the neighbouring visible sections of the same band.
        int first = visualIndex(logical), last = first;
        auto sameBand = [&](int visual) {
            const int l = logicalIndex(visual);
            return l >= 0 && !isSectionHidden(l)
                && model()->headerData(l, Qt::Horizontal, Qt::UserRole).toString() == band;
        };
        while (first > 0 && sameBand(first - 1))
            --first;
        while (last < count() - 1 && sameBand(last + 1))
            ++last;
        const int left = sectionViewportPosition(logicalIndex(first));
        const int right = sectionViewportPosition(logicalIndex(last)) + sectionSize(logicalIndex(last));
        const QRect bandRect(left, rect.top(), right - left, half);
        const QRect lower(rect.left(), rect.top() + half, rect.width(), rect.height() - half);

        painter->save();
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = bandRect;
        opt.section = logical;
        opt.text = band;
        opt.textAlignment = Qt::AlignCenter;
        opt.position = QStyleOptionHeader::Middle;
        style()->drawControl(QStyle::CE_Header, &opt, painter, this);
        opt.rect = lower;
        opt.text = model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        style()->drawControl(QStyle::CE_Header, &opt, painter, this);
        painter->restore();
    }

private:
    mutable QString key_; // the font and the titles shown, for the measure
    mutable const QAbstractItemModel *keyModel_ = nullptr;
    mutable int keyCount_ = -1, keyShown_ = -1;
    mutable QFont keyFont_;
};

// ---- delegate: memo overlays, pick lists, cell buttons --------------------------------------

class LineGrid::Delegate : public GridItemDelegate {
public:
    Delegate(LineGrid *grid) : GridItemDelegate(grid), grid_(grid) {}

    FieldType fieldType(const QModelIndex &index) const
    {
        const LineColumn *col = column(index);
        const Dataset *ds = grid_->ds_;
        const int fi = col && ds ? ds->fieldIndex(col->field) : -1;
        return fi >= 0 ? ds->fieldDef(fi).type : FieldType::Unknown;
    }

    const LineColumn *column(const QModelIndex &index) const
    {
        const int c = index.column();
        return c >= 0 && c < grid_->columns_.size() ? &grid_->columns_[c] : nullptr;
    }

    static QRect buttonRect(const QRect &cell)
    {
        const int w = std::min(18, cell.width() / 2);
        return QRect(cell.right() - w + 1, cell.top() + 1, w - 1, cell.height() - 2);
    }

    bool showsButton(const QModelIndex &index) const
    {
        const LineColumn *col = column(index);
        return col && col->onButton && !grid_->readOnly_ && grid_->view_->currentIndex() == index;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        GridItemDelegate::paint(painter, option, index);
        if (!showsButton(index))
            return;
        QStyleOptionButton b;
        b.rect = buttonRect(option.rect);
        b.text = QStringLiteral("…");
        b.state = QStyle::State_Enabled | QStyle::State_Raised;
        QApplication::style()->drawControl(QStyle::CE_PushButton, &b, painter);
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        if (event->type() == QEvent::MouseButtonRelease && showsButton(index)) {
            auto *me = static_cast<QMouseEvent *>(event);
            if (buttonRect(option.rect).contains(me->position().toPoint()))
                return grid_->triggerButton(index);
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const LineColumn *col = column(index);
        if (col && col->memo) {
            auto *memo = new QPlainTextEdit(parent);
            memo->setObjectName(col->objectName.isEmpty() ? col->field + QStringLiteral("Memo") : col->objectName + QStringLiteral("Memo"));
            memo->setAccessibleName(titleOf(col->caption));
            memo->setFrameShape(QFrame::Box);
            return memo;
        }
        if (col && !col->pickList.isEmpty()) {
            auto *combo = new QComboBox(parent);
            combo->setEditable(false);
            combo->addItems(col->pickList);
            combo->setAccessibleName(titleOf(col->caption));
            return combo;
        }
        if (const FieldType type = fieldType(index); type == FieldType::Double || type == FieldType::Integer) {
            // Numbers as typed: a spin box would round a rate of four decimals to two.
            QLineEdit *e = newNumberEdit(parent, type == FieldType::Integer);
            e->setFrame(false);
            e->setProperty("kvNumber", true);
            if (col)
                e->setAccessibleName(titleOf(col->caption));
            return e;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *memo = qobject_cast<QPlainTextEdit *>(editor)) {
            memo->setPlainText(index.data(Qt::EditRole).toString());
            memo->moveCursor(QTextCursor::End);
            return;
        }
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString().trimmed()));
            return;
        }
        if (editor->property("kvNumber").toBool()) {
            const QVariant v = index.data(Qt::EditRole);
            static_cast<QLineEdit *>(editor)->setText(v.isNull() || !v.isValid() ? QString() : QString::number(v.toDouble(), 'g', 15));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *memo = qobject_cast<QPlainTextEdit *>(editor)) {
            model->setData(index, memo->toPlainText(), Qt::EditRole);
            return;
        }
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            model->setData(index, combo->currentText(), Qt::EditRole);
            return;
        }
        if (editor->property("kvNumber").toBool()) {
            const QString text = static_cast<QLineEdit *>(editor)->text().trimmed();
            // An empty cell holds no number; "-" or "." alone is not one either.
            bool ok = false;
            const double v = text.toDouble(&ok);
            model->setData(index, ok ? QVariant(v) : QVariant(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (qobject_cast<QPlainTextEdit *>(editor)) {
            // The memo lies over the cell, as wide as the column and a few lines high.
            QRect r = option.rect;
            r.setHeight(std::max(r.height(), option.fontMetrics.lineSpacing() * 5 + 8));
            editor->setGeometry(r);
            return;
        }
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    }

private:
    LineGrid *grid_;
};

// ---- footer: sums under their columns ---------------------------------------------------------

class LineGrid::FooterBar : public QWidget {
public:
    explicit FooterBar(LineGrid *grid) : QWidget(grid), grid_(grid)
    {
        setObjectName(QStringLiteral("footer"));
        setFixedHeight(fontMetrics().height() + 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        QHeaderView *h = grid_->view_->horizontalHeader();
        const int offset = grid_->view_->viewport()->x() + grid_->view_->x();
        p.setPen(palette().color(QPalette::WindowText));
        const int frozenRight = grid_->frozen_ > 0 && grid_->frozenView_ && grid_->frozenView_->isVisible()
                                    ? grid_->frozenView_->x() + grid_->frozenView_->width() : -1;
        for (int c = 0; c < grid_->columns_.size(); ++c) {
            if (h->isSectionHidden(c) || grid_->columns_[c].footer == Footer::None)
                continue;
            const bool frozen = c < grid_->frozen_;
            const int x = (frozen ? h->sectionPosition(c) : h->sectionViewportPosition(c)) + offset;
            const QRect r(x + 2, 0, h->sectionSize(c) - 4, height());
            if ((!frozen && frozenRight >= 0 && r.left() < frozenRight) || r.right() < 0 || r.left() > width())
                continue; // under the frozen columns, or scrolled out of sight: its sum waits
            const QString text = grid_->footerText(grid_->columns_[c].field);
            const bool number = grid_->columns_[c].footer != Footer::Text;
            p.drawText(r, Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft), text);
        }
    }

private:
    LineGrid *grid_;
};

// ---- the grid ---------------------------------------------------------------------------------

namespace {

// The frozen columns' view shows the main view's model, selection and widths.
void followView(QTableView *frozen, QTableView *main)
{
    frozen->setModel(main->model());
    frozen->setSelectionModel(main->selectionModel());
    for (int c = 0; c < main->model()->columnCount(); ++c)
        frozen->setColumnWidth(c, main->columnWidth(c));
}

} // namespace

LineGrid::LineGrid(QWidget *parent) : QWidget(parent)
{
    enterEditing(this); // a save ends its edit (commitEdits)
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    view_ = new LineView(this);
    view_->setObjectName(QStringLiteral("lines"));
    view_->setSelectionBehavior(QAbstractItemView::SelectItems);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed);
    view_->setAlternatingRowColors(true);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 8);
    view_->verticalHeader()->setVisible(false);
    header_ = new Header(view_);
    view_->setHorizontalHeader(header_);
    header_->setSectionsMovable(true);
    layout->addWidget(view_, 1);

    footer_ = new FooterBar(this);
    layout->addWidget(footer_);

    delegate_ = new Delegate(this);
    view_->setItemDelegate(delegate_);

    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, footer_, qOverload<>(&QWidget::update));
    connect(header_, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (logical < frozen_ && frozenView_) {
            frozenView_->setColumnWidth(logical, size);
            updateFrozenGeometry();
        }
        footer_->update();
    });
    connect(header_, &QHeaderView::sectionMoved, footer_, qOverload<>(&QWidget::update));
    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);
    connect(view_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        if (!(model_->flags(i) & Qt::ItemIsEditable))
            emit rowActivated(i.row());
    });
}

void LineGrid::setFrozenColumns(int count)
{
    frozen_ = std::max(0, count);
    if (frozen_ > 0 && !frozenView_ && view_->isVisible()) {
        // The view over the frozen columns, made when a grid that freezes some first shows
        // (most never freeze any; an editor's grid on a page behind the first waits for it).
        frozenView_ = new LineView(view_);
        frozenView_->setObjectName(QStringLiteral("frozenLines"));
        frozenHeader_ = new Header(frozenView_);
        frozenView_->setHorizontalHeader(frozenHeader_);
        frozenView_->setFocusPolicy(Qt::NoFocus);
        frozenView_->verticalHeader()->hide();
        frozenView_->verticalHeader()->setDefaultSectionSize(view_->verticalHeader()->defaultSectionSize());
        frozenView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frozenView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frozenView_->setFrameShape(QFrame::NoFrame); // no border of its own over the grid (a style sheet would cost every grid its own style)
        frozenView_->setAlternatingRowColors(true);
        frozenView_->setEditTriggers(view_->editTriggers());
        frozenView_->setAccessibleName(view_->accessibleName());
        frozenView_->hide();
        frozenView_->setItemDelegate(delegate_);
        connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, frozenView_->verticalScrollBar(), &QScrollBar::setValue);
        connect(frozenView_->verticalScrollBar(), &QScrollBar::valueChanged, view_->verticalScrollBar(), &QScrollBar::setValue);
        connect(frozenHeader_, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
            if (logical < frozen_ && header_->sectionSize(logical) != size)
                header_->resizeSection(logical, size);
        });
        frozenView_->installEventFilter(this);
        // A right click on the frozen columns asks for the grid's menu as one on the grid does.
        frozenView_->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(frozenView_, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
            if (view_->contextMenuPolicy() == Qt::CustomContextMenu)
                emit view_->customContextMenuRequested(view_->viewport()->mapFrom(view_, frozenView_->viewport()->mapTo(view_, p)));
        });
        connect(frozenView_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
            if (!(model_->flags(i) & Qt::ItemIsEditable))
                emit rowActivated(i.row());
        });
        if (model_)
            followView(frozenView_, view_);
    }
    syncFrozen();
}

LineGrid::~LineGrid()
{
    saveLayout();
    // The views ask the model and the column list while they go; both go first.
    delete view_;
    view_ = nullptr;
    frozenView_ = nullptr;
    delete model_;
    model_ = nullptr;
}

DatasetModel *LineGrid::model() const { return model_; }

void LineGrid::setColumns(Dataset *ds, const QList<LineColumn> &columns)
{
    ds_ = ds;
    columns_ = columns;
    delete model_;
    model_ = new Model(ds, this);
    // A refused cell says why once the editor has closed; the cell keeps its value.
    connect(model_, &DatasetModel::valueRefused, this, [this](const QString &why) {
        showMessage(window(), window()->windowTitle(), why);
    }, Qt::QueuedConnection);
    QStringList fields;
    for (const LineColumn &c : columns)
        fields << c.field;
    model_->setColumns(fields);
    view_->setModel(model_);
    // The rows told again (a save, a sort, a filter): the current cell stays on the dataset's
    // current line, in the column it was in, so that the next key goes on from there (told
    // after the views, which clear their current cell at a reset).
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        const QModelIndex cur = view_->selectionModel() ? view_->selectionModel()->currentIndex() : QModelIndex();
        resetColumn_ = cur.isValid() ? cur.column() : -1;
    });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        const int column = std::exchange(resetColumn_, -1);
        if (!ds_ || syncing_ || column < 0 || ds_->recNo() < 0 || ds_->recNo() >= model_->rowCount())
            return;
        syncing_ = true;
        moveCell(model_->index(ds_->recNo(), std::min(column, model_->columnCount() - 1)));
        syncing_ = false;
    });

    for (int c = 0; c < columns_.size(); ++c) {
        const LineColumn &col = columns_[c];
        int w = col.width;
        if (w <= 0) {
            const int fi = ds ? ds->fieldIndex(col.field) : -1;
            const int chars = fi >= 0 && ds->fieldDef(fi).size > 0 ? std::min(ds->fieldDef(fi).size, 24) : 10;
            w = std::max(view_->fontMetrics().horizontalAdvance(titleOf(col.caption)) + 16,
                         view_->fontMetrics().averageCharWidth() * chars + 8);
        }
        view_->setColumnWidth(c, w);
        view_->setColumnHidden(c, col.hidden);
    }
    if (frozenView_)
        followView(frozenView_, view_);
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &now, const QModelIndex &before) {
                if (before.isValid())
                    view_->viewport()->update(view_->visualRect(before));
                if (syncing_ || !ds_ || !now.isValid() || now.row() == before.row())
                    return;
                syncing_ = true;
                int row = now.row();
                // A row just added and left empty is dropped as the user leaves it, never
                // written half made.
                const int left = ds_->recNo();
                if (dropEmptyNewRow() && left >= 0 && left < row)
                    --row;
                ds_->moveTo(row);
                syncing_ = false;
                if (row != now.row())
                    followRow(ds_->recNo());
                emit currentRowChanged(ds_->recNo());
            });
    if (ds) {
        connect(ds, &Dataset::currentChanged, this, &LineGrid::datasetMoved, Qt::UniqueConnection);
        for (auto sig : {&Dataset::rowInserted, &Dataset::rowRemoved})
            connect(ds, sig, this, &LineGrid::invalidateFooters, Qt::UniqueConnection);
        // A line's values changed: the sums of the columns that the change may have touched
        // are worked out again, the others stand (a remark set on every line keeps the sums).
        // Made with the model, so the grid's next dataset drops it.
        connect(ds, &Dataset::rowChanged, model_, [this] {
            if (!ds_)
                return;
            for (auto it = footerValues_.begin(); it != footerValues_.end();) {
                if (ds_->toldChangeOf(ds_->fieldIndex(it.key())))
                    it = footerValues_.erase(it);
                else
                    ++it;
            }
            footer_->update();
        });
        connect(ds, &Dataset::rowsReset, this, &LineGrid::invalidateFooters, Qt::UniqueConnection);
        connect(ds, &Dataset::rowsFetched, this, &LineGrid::invalidateFooters, Qt::UniqueConnection);
    }
    bool anyFooter = false;
    for (const LineColumn &c : columns_)
        anyFooter = anyFooter || c.footer != Footer::None;
    footer_->setVisible(anyFooter);
    header_->reset();
    syncFrozen();
    restoreLayout();
    invalidateFooters();
}

int LineGrid::columnIndex(const QString &field) const
{
    for (int c = 0; c < columns_.size(); ++c)
        if (columns_[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    // A column without a field of its own ("制作要求"), or one known by the description's name.
    for (int c = 0; c < columns_.size(); ++c)
        if (!columns_[c].objectName.isEmpty() && columns_[c].objectName.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void LineGrid::syncFrozen()
{
    if (!model_)
        return;
    if (!frozenView_) {
        footer_->update();
        return;
    }
    for (int c = 0; c < columns_.size(); ++c)
        frozenView_->setColumnHidden(c, c >= frozen_ || view_->isColumnHidden(c));
    frozenView_->setVisible(frozen_ > 0);
    if (frozen_ > 0) {
        // The frozen columns keep their place at the left: the main view's own copies cannot
        // be moved past them.
        for (int c = 0; c < frozen_ && c < columns_.size(); ++c)
            frozenView_->setColumnWidth(c, view_->columnWidth(c));
        frozenView_->raise();
    }
    updateFrozenGeometry();
    footer_->update();
}

void LineGrid::updateFrozenGeometry()
{
    if (frozen_ <= 0 || !frozenView_)
        return;
    int w = 0;
    for (int c = 0; c < frozen_ && c < columns_.size(); ++c)
        if (!view_->isColumnHidden(c))
            w += view_->columnWidth(c);
    frozenHeader_->setFixedHeight(header_->height());
    frozenView_->setGeometry(view_->verticalHeader()->width() + view_->frameWidth(), view_->frameWidth(), w,
                             view_->viewport()->height() + header_->height());
}

void LineGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateFrozenGeometry();
}

void LineGrid::setColumnVisible(const QString &field, bool visible)
{
    const int c = columnIndex(field);
    if (c < 0 || view_->isColumnHidden(c) == !visible)
        return; // unknown, or shown as asked already
    view_->setColumnHidden(c, !visible);
    // The overlay shows only the frozen columns: the others stay hidden in it.
    if (frozenView_ && c < frozen_) {
        frozenView_->setColumnHidden(c, !visible);
        updateFrozenGeometry();
    }
    footer_->update();
}

bool LineGrid::isColumnVisible(const QString &field) const
{
    const int c = columnIndex(field);
    return c >= 0 && !view_->isColumnHidden(c);
}

void LineGrid::setColumnCaption(const QString &field, const QString &caption)
{
    const int c = columnIndex(field);
    if (c < 0)
        return;
    columns_[c].caption = caption;
    emit model_->headerDataChanged(Qt::Horizontal, c, c);
    header_->viewport()->update();
    if (frozenHeader_)
        frozenHeader_->viewport()->update();
}

QList<LineColumn> withSights(const QHash<QString, Sight> &sights, QList<LineColumn> columns)
{
    for (LineColumn &c : columns)
        if (const auto it = sights.constFind(c.field); it != sights.constEnd())
            c.seenWith = *it;
    return columns;
}

void LineGrid::followMeasure(Dataset *source, const QString &field, MeasureRule rule)
{
    new MeasureFollower(source, field, std::move(rule), [this](const std::optional<MeasureCaptions> &captions) {
        if (!captions)
            return;
        for (qsizetype i = 0; i < columns_.size(); ++i)
            if (columns_.at(i).unit != Measure::None)
                setColumnCaption(columns_.at(i).field, columns_.at(i).unitCaption.arg(captions->of(columns_.at(i).unit)));
    }, this);
}

void LineGrid::setSights(const QHash<QString, Sight> &sights) { columns_ = withSights(sights, columns_); }

void LineGrid::applySight(Sight held)
{
    for (const LineColumn &c : std::as_const(columns_))
        if (c.seenWith && !sees(held, c.seenWith))
            setColumnVisible(c.field, false);
}

QString LineGrid::columnCaption(const QString &field) const
{
    const int c = columnIndex(field);
    return c < 0 ? QString() : columns_[c].caption;
}

void LineGrid::setReadOnly(bool readOnly)
{
    if (readOnly)
        commitEdit();
    readOnly_ = readOnly;
    if (model_)
        emit model_->layoutChanged();
    view_->viewport()->update();
}

void LineGrid::setAccessibleCaption(const QString &caption)
{
    setAccessibleName(caption);
    view_->setAccessibleName(caption);
    if (frozenView_)
        frozenView_->setAccessibleName(caption);
}

void LineGrid::setFooterVisible(bool visible)
{
    footer_->setVisible(visible);
}

void LineGrid::invalidateFooters()
{
    footersValid_ = false;
    footer_->update();
}

void LineGrid::computeFooters() const
{
    // The sums are worked out column by column as the footer asks for them (footerValue): a
    // hidden column's sum, a calculated field over every line, is not worked out to paint
    // the others.
    footerValues_.clear();
    footersValid_ = true;
}

double LineGrid::footerValue(const QString &field) const
{
    if (!footersValid_)
        computeFooters();
    const int c = columnIndex(field);
    if (c < 0)
        return 0.0;
    const LineColumn &col = columns_[c];
    if (const auto known = footerValues_.constFind(col.field); known != footerValues_.cend())
        return *known;
    double value = 0;
    if (ds_ && ds_->isOpen()) {
        const int n = ds_->recordCount();
        if (col.footer == Footer::Count) {
            value = n;
        } else if (col.footer == Footer::Sum) {
            const int fi = ds_->fieldIndex(col.field);
            long double sum = 0;
            for (int r = 0; r < n && fi >= 0; ++r)
                sum += ds_->valueAt(r, fi).toDouble();
            value = double(sum);
        }
    }
    footerValues_.insert(col.field, value);
    return value;
}

QString LineGrid::footerText(const QString &field) const
{
    const int c = columnIndex(field);
    if (c < 0)
        return {};
    const LineColumn &col = columns_[c];
    switch (col.footer) {
    case Footer::None:
        return {};
    case Footer::Text:
        return col.footerText;
    case Footer::Count:
        return QString::number(qlonglong(footerValue(field)));
    case Footer::Sum: {
        QString fmt = col.footerFormat;
        if (fmt.isEmpty() && ds_) {
            const int fi = ds_->fieldIndex(col.field);
            fmt = fi >= 0 ? ds_->fieldDef(fi).displayFormat : QString();
        }
        return formatValue(footerValue(field), fmt.isEmpty() ? QStringLiteral("#,0.##") : fmt);
    }
    }
    return {};
}

void LineGrid::commitEdit()
{
    for (QTableView *v : {view_, frozenView_})
        if (v)
            lineView(v)->finishEdit(true);
}

void LineGrid::cancelEdit()
{
    for (QTableView *v : {view_, frozenView_})
        if (v)
            lineView(v)->finishEdit(false);
}

bool LineGrid::dropEmptyNewRow()
{
    if (!ds_ || ds_->state() != DsState::Insert)
        return false;
    for (const LineColumn &c : std::as_const(columns_)) {
        const int fi = ds_->fieldIndex(c.field);
        if (fi >= 0 && ds_->fieldDef(fi).kind == FieldKind::Data && !ds_->value(c.field).toString().trimmed().isEmpty())
            return false;
    }
    ds_->cancel();
    return true;
}

void LineGrid::datasetMoved(int row)
{
    if (!syncing_)
        followRow(row);
}

void LineGrid::followRow(int row)
{
    if (!model_ || row < 0 || row >= model_->rowCount())
        return;
    QItemSelectionModel *selection = view_->selectionModel();
    const QModelIndex cur = selection->currentIndex();
    const QModelIndex to = model_->index(row, cur.isValid() ? cur.column() : 0);
    syncing_ = true;
    if (turnFollowed_) {
        // A later move in the same turn of the event loop (code walking the lines, a line
        // window stepped through them): the current cell follows at once; the selection, and
        // the views, which paint only when the loop turns, follow once then, from the cell
        // they were last told of to the cell current then.
        if (!tellViews_) {
            tellViews_ = true;
            toldCell_ = cur;
        }
        const QSignalBlocker quiet(selection);
        selection->setCurrentIndex(to, QItemSelectionModel::NoUpdate);
    } else {
        moveCell(to);
    }
    syncing_ = false;
    if (turnFollowed_)
        return;
    turnFollowed_ = true;
    QMetaObject::invokeMethod(this, [this] {
        if (std::exchange(tellViews_, false)) {
            const QModelIndex now = view_->selectionModel()->currentIndex();
            const QModelIndex told = std::exchange(toldCell_, QPersistentModelIndex());
            if (now != told) {
                syncing_ = true;
                {
                    const QSignalBlocker quiet(view_->selectionModel());
                    view_->selectionModel()->setCurrentIndex(told, QItemSelectionModel::NoUpdate);
                }
                moveCell(now);
                syncing_ = false;
            }
        }
        turnFollowed_ = false;
        if (view_->hasAutoScroll() && view_->currentIndex().isValid())
            view_->scrollTo(view_->currentIndex());
    }, Qt::QueuedConnection);
}

void LineGrid::moveCell(const QModelIndex &to)
{
    // The scroll to the current cell waits for the end of this turn of the event loop, once,
    // to the row current then: code that moves through the lines does not make the view
    // scroll at every move. (The frozen columns' view shares the selection and would scroll
    // at once itself.)
    const bool autoScroll = view_->hasAutoScroll();
    const bool frozenScroll = frozenView_ && frozenView_->hasAutoScroll();
    view_->setAutoScroll(false);
    if (frozenView_)
        frozenView_->setAutoScroll(false);
    view_->selectionModel()->setCurrentIndex(to, QItemSelectionModel::ClearAndSelect);
    view_->setAutoScroll(autoScroll);
    if (frozenView_)
        frozenView_->setAutoScroll(frozenScroll);
}

bool LineGrid::triggerButton(const QModelIndex &index)
{
    if (!index.isValid() || readOnly_)
        return false;
    const LineColumn &col = columns_[index.column()];
    if (!col.onButton)
        return false;
    commitEdit();
    col.onButton(index.row());
    return true;
}

void LineGrid::moveToNextCell()
{
    const QModelIndex cur = view_->currentIndex();
    if (!cur.isValid())
        return;
    int row = cur.row();
    int visual = header_->visualIndex(cur.column());
    for (;;) {
        ++visual;
        if (visual >= header_->count()) {
            // From the last column to the first of the next line; never past the last line.
            if (row + 1 >= model_->rowCount())
                return;
            ++row;
            visual = 0;
        }
        const int logical = header_->logicalIndex(visual);
        if (!view_->isColumnHidden(logical)) {
            view_->setCurrentIndex(model_->index(row, logical));
            return;
        }
    }
}

bool LineGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view_ && event->type() == QEvent::Show && frozen_ > 0 && !frozenView_)
        setFrozenColumns(frozen_); // the frozen columns' view, now that the grid shows
    if ((watched == view_ || watched == frozenView_) && event->type() == QEvent::InputMethod) {
        // Chinese typed straight into a cell: what the input method commits opens the cell's
        // editor and goes into it, as a typed key does (the view would drop it).
        auto *view = lineView(static_cast<QTableView *>(watched));
        auto *ime = static_cast<QInputMethodEvent *>(event);
        const QModelIndex cur = view->currentIndex();
        if (!view->editing() && !ime->commitString().isEmpty() && cur.isValid() && (model_->flags(cur) & Qt::ItemIsEditable)) {
            view->edit(cur);
            if (QWidget *editor = view->editor()) {
                QCoreApplication::sendEvent(editor, ime);
                return true;
            }
        }
    }
    if ((watched == view_ || watched == frozenView_) && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const bool editing = lineView(static_cast<QTableView *>(watched))->editing();
        if (!editing && (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)) {
            moveToNextCell();
            return true;
        }
        if (!editing && ke->key() == Qt::Key_F4)
            return triggerButton(view_->currentIndex());
        if (!editing && ke->key() == Qt::Key_Down) {
            // The Down arrow moves to the next line and never appends one.
            const QModelIndex cur = view_->currentIndex();
            if (cur.isValid() && cur.row() + 1 >= model_->rowCount() && !model_->canFetchMore({}))
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LineGrid::setLayoutKey(const QString &key)
{
    layoutKey_ = key;
    restoreLayout();
}

void LineGrid::saveLayout() const
{
    if (layoutKey_.isEmpty() || !model_)
        return;
    // Written only when it changed: a write locks and rewrites the settings file that every
    // window of every running copy of the program shares, and waits (100 ms and more) while
    // another holds the lock, which would make closing a window as slow as that wait.
    QSettings settings(QStringLiteral("Dravon"), QStringLiteral("Korvalis"));
    const QString key = QStringLiteral("grids/") + layoutKey_;
    const QByteArray state = header_->saveState();
    if (settings.value(key).toByteArray() != state)
        settings.setValue(key, state);
}

void LineGrid::restoreLayout()
{
    if (layoutKey_.isEmpty() || !model_)
        return;
    QSettings settings(QStringLiteral("Dravon"), QStringLiteral("Korvalis"));
    const QByteArray state = settings.value(QStringLiteral("grids/") + layoutKey_).toByteArray();
    if (!state.isEmpty() && header_->restoreState(state) && header_->count() == columns_.size())
        syncFrozen();
}

} // namespace kv::forms

#include "moc_linegrid.cpp"
