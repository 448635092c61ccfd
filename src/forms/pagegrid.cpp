/*
 * Shows a dataset as a table with optional grouping, footer sums and remembered column widths. One
 * DatasetModel feeds both a plain table and, through GroupModel, a grouped tree; a stack shows one
 * of them, and row numbers given to callers are dataset rows in either case. A change of columns
 * or a reload resets the model, which restores widths, reapplies the grouping and refills the
 * footer, in that order. Two flags break feedback loops: `restoring_` keeps widths set by code
 * from being saved, and `syncing_` keeps the dataset's current row and the views' from chasing
 * each other.
 */
#include "forms/pagegrid.h"

#include "data/engine/datasetmodel.h"
#include "forms/griddelegate.h"
#include "forms/groupmodel.h"
#include "forms/bandedpaint.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QSet>
#include <QScrollBar>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <memory>
#include <optional>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <functional>

namespace kv {

// Drag payloads: a column header carries its field; a group button also carries kGroupMime.
static const char kFieldMime[] = "application/x-korvalis-field";
static const char kGroupMime[] = "application/x-korvalis-group";

namespace {

// A model that reads its rows as a view scrolls (a dataset's) reads the rest, so that a
// selection over "every row" covers the rows not shown yet.
void fetchAllRows(QAbstractItemModel *m)
{
    // A dataset reads its remainder in one call; the loop below serves other models and whatever
    // is still left. A null model passes through both steps untouched, which invertRowSelection
    // relies on.
    if (auto *dm = qobject_cast<DatasetModel *>(m); dm && dm->dataset())
        dm->dataset()->fetchAll();
    while (m && m->canFetchMore({}))
        m->fetchMore({});
}

// The grid shows the rows read so far; selecting all (command or Ctrl+A) means every row of
// the page, so the rest is read first.
// A header whose size hint costs one measurement. Qt measures the first and last hundred
// sections each time the model resets or rows arrive (a page load does that several times):
// the grid's captions are single lines in one font, so one line of caption text gives their
// height, and its row numbers are figures of one width, so the last row's number gives their
// width.
class GridHeader : public QHeaderView {
public:
    using QHeaderView::QHeaderView;
    QSize sizeHint() const override
    {
        const int n = count();
        if (n == 0 || hiddenSectionCount() == n)
            return {0, 0};
        // Row numbers need measuring again when they gain or lose a digit: 99 rows give key 2, 100
        // rows give key 3. Column captions have the constant key 0, so their size holds until the
        // font or style changes.
        const int key = orientation() == Qt::Vertical ? int(QString::number(n).size()) : 0;
        if (cached_.isValid() && key == cachedKey_)
            return cached_;
        if (orientation() == Qt::Vertical) {
            cached_ = sectionSizeFromContents(n - 1);
        } else {
            QStyleOptionHeader opt;
            initStyleOption(&opt);
            // A tall ideograph, a capital and a letter with a descender, so that the height suits
            // captions in either script.
            opt.text = QStringLiteral("图Ag");
            if (isSortIndicatorShown())
                opt.sortIndicator = QStyleOptionHeader::SortDown;
            cached_ = style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), this);
        }
        cachedKey_ = key;
        return cached_;
    }

protected:
    void changeEvent(QEvent *e) override
    {
        // Dropped before the base class handles the change, so that a size hint it asks for is
        // measured with the new font or style.
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
            cached_ = {};
        QHeaderView::changeEvent(e);
    }

private:
    mutable QSize cached_;
    mutable int cachedKey_ = -1;
};

class GridView : public QTableView {
public:
    GridView(QWidget *parent) : QTableView(parent)
    {
        for (Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
            auto *h = new GridHeader(o, this);
            h->setSectionsClickable(true); // as QTableView's own
            h->setHighlightSections(true);
            o == Qt::Horizontal ? setHorizontalHeader(h) : setVerticalHeader(h);
        }
        setItemDelegate(new GridItemDelegate(this));
    }
    // Ctrl+A in the plain table arrives here. The menu command goes through PageGrid::selectAll,
    // which reads the rest of the rows in the same way.
    void selectAll() override
    {
        fetchAllRows(model());
        QTableView::selectAll();
    }
};

} // namespace

// The key of a stored width, for example "grids/orders/price". Another form of key would leave the
// widths users already have unread.
static QString settingsKey(const QString &grid, const QString &field)
{
    return QStringLiteral("grids/%1/%2").arg(grid, field);
}

// Starts a drag that carries the field, and for a group button the group mark as well. The call
// returns when the drag ends; its result is not used, because the widget dropped on does the
// grouping or ungrouping itself.
static void startFieldDrag(QWidget *source, const QString &field, const QString &caption, bool fromPanel)
{
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(kFieldMime), field.toUtf8());
    if (fromPanel)
        mime->setData(QString::fromLatin1(kGroupMime), QByteArray("1"));
    mime->setText(caption);
    auto *drag = new QDrag(source);
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
}

// The selectable rows of a model that `take` accepts, depth first under group rows
// (collapsed or not); neighbouring rows form one range.
static QItemSelection selectableRows(const QAbstractItemModel *m,
                                     const std::function<bool(const QModelIndex &)> &take = {})
{
    QItemSelection rows;
    // `start` is the first row of the open run, or -1 for none. It is local to one call, since a
    // range cannot span two parents. With rows 0, 1 and 3 accepted and 2 refused, the ranges are
    // 0-1 and 3-3; closing when no run is open does nothing.
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        const int n = m->rowCount(parent), last = m->columnCount(parent) - 1;
        int start = -1;
        auto close = [&](int end) {
            if (start >= 0)
                rows.select(m->index(start, 0, parent), m->index(end, last, parent));
            start = -1;
        };
        for (int r = 0; r < n; ++r) {
            const QModelIndex i = m->index(r, 0, parent);
            if ((m->flags(i) & Qt::ItemIsSelectable) && (!take || take(i))) {
                if (start < 0)
                    start = r;
            } else {
                close(r - 1);
            }
            // Children are visited even when the row itself is not selectable or was refused,
            // which is how the rows below a group heading are reached.
            if (m->hasChildren(i))
                walk(i);
        }
        // A run that reaches the last row has no refused row after it to close it.
        close(n - 1);
    };
    walk({});
    return rows;
}

// Swaps selected and unselected rows, including rows not read so far and rows in collapsed groups.
// A null view, or a model without rows or columns, is left alone.
void invertRowSelection(QAbstractItemView *view)
{
    QAbstractItemModel *m = view ? view->model() : nullptr;
    QItemSelectionModel *sel = view ? view->selectionModel() : nullptr;
    fetchAllRows(m);
    if (!m || !sel || m->rowCount() == 0 || m->columnCount() == 0)
        return;
    const QModelIndex focused = sel->currentIndex();
    // The new selection is worked out here and set whole: a toggle of rows under several
    // parents is not reliable in the selection model (rows of the same number under another
    // parent read as deselected).
    QSet<QModelIndex> selected;
    const QItemSelection old = sel->selection();
    // A row is noted by the index of its first column together with its parent, the same form in
    // which selectableRows offers rows to the test below.
    for (const QItemSelectionRange &r : old)
        for (int row = r.top(); row <= r.bottom(); ++row)
            selected.insert(m->index(row, 0, r.parent()));
    const QItemSelection inverted = selectableRows(m, [&](const QModelIndex &i) { return !selected.contains(i); });
    sel->select(inverted, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Keyboard focus goes back to the row it was on; NoUpdate keeps this from altering the
    // selection just set.
    if (focused.isValid())
        sel->setCurrentIndex(focused, QItemSelectionModel::NoUpdate);
}

// The group panel above the grid: the prompt while nothing is grouped, else one button per
// grouping field in order. Column headers dropped here group; buttons dragged away ungroup.
class GroupPanel : public QFrame {
public:
    explicit GroupPanel(QWidget *parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("groupPanel"));
        setAccessibleName(QStringLiteral("分组"));
        setAcceptDrops(true);
        setAutoFillBackground(true);
        setStyleSheet(QStringLiteral("#groupPanel{background:#e8e8e8}"));
        lay_ = new QHBoxLayout(this);
        lay_->setContentsMargins(6, 3, 6, 3);
        lay_->setSpacing(4);
        prompt_ = new QLabel(QStringLiteral("拖动列表头到此处即可实现按列分组"), this);
        prompt_->setObjectName(QStringLiteral("groupPrompt"));
        prompt_->setStyleSheet(QStringLiteral("color:#606060"));
        lay_->addWidget(prompt_);
        lay_->addStretch(1);
    }

    // The owner fills these in. The panel changes no grouping itself: it reports the wish and
    // waits for setFields to be called with the result. An unset function is skipped, and without
    // `captionOf` the field name is the caption.
    std::function<void(const QString &field, int position)> onDrop;
    std::function<void(const QString &field)> onRemove;
    std::function<QString(const QString &field)> captionOf;

    void setFields(const QStringList &fields)
    {
        // Later: a button's own menu may be what asked for the change.
        for (QToolButton *b : std::as_const(buttons_)) {
            // Deletion waits for the event loop, but the button leaves the screen and the layout
            // at once, so that the insert positions below count from a layout without old buttons.
            b->hide();
            lay_->removeWidget(b);
            b->deleteLater();
        }
        buttons_.clear();
        for (int i = 0; i < fields.size(); ++i) {
            const QString field = fields[i];
            const QString caption = captionOf ? captionOf(field) : field;
            auto *b = new QToolButton(this);
            b->setObjectName(QStringLiteral("group_") + field);
            b->setText(caption);
            b->setAccessibleName(QStringLiteral("按%1分组").arg(caption));
            b->setToolTip(QStringLiteral("拖回列表头即可取消分组"));
            b->setProperty("field", field);
            auto *menu = new QMenu(b);
            menu->addAction(QStringLiteral("取消分组"), this, [this, field] {
                if (onRemove)
                    onRemove(field);
            });
            connect(b, &QToolButton::clicked, b, [b, menu] { menu->exec(b->mapToGlobal(QPoint(0, b->height()))); });
            b->installEventFilter(this);
            // The prompt has place 0 and the stretch comes last, so the first field's button goes
            // to place 1, the second to 2, always ahead of the stretch.
            lay_->insertWidget(i + 1, b);
            b->show();
            buttons_.append(b);
        }
        prompt_->setVisible(fields.isEmpty());
    }

protected:
    void dragEnterEvent(QDragEnterEvent *e) override
    {
        if (e->mimeData()->hasFormat(QString::fromLatin1(kFieldMime)))
            e->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *e) override
    {
        if (e->mimeData()->hasFormat(QString::fromLatin1(kFieldMime)))
            e->acceptProposedAction();
    }
    void dropEvent(QDropEvent *e) override
    {
        const QString field = QString::fromUtf8(e->mimeData()->data(QString::fromLatin1(kFieldMime)));
        if (field.isEmpty())
            return;
        // The position is the number of buttons whose centre lies left of the drop. The dragged
        // field's own button is not counted, because groupBy removes the field before inserting
        // it. With A, B, C shown and A dropped right of C, B and C count: position 2, giving B, C,
        // A.
        int position = 0;
        for (QToolButton *b : std::as_const(buttons_))
            if (b->property("field").toString() != field && b->geometry().center().x() < e->position().x())
                ++position;
        e->acceptProposedAction();
        if (onDrop)
            onDrop(field, position);
    }
    // Watches the group buttons to tell a click from a drag. False lets the button go on handling
    // the event, so a press that moves less than the drag distance still opens its menu.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *b = qobject_cast<QToolButton *>(watched);
        if (!b)
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            pressPos_ = static_cast<QMouseEvent *>(event)->position().toPoint();
        } else if (event->type() == QEvent::MouseMove) {
            auto *me = static_cast<QMouseEvent *>(event);
            if ((me->buttons() & Qt::LeftButton)
                && (me->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
                // The drag takes over the mouse, so the button is raised by hand rather than
                // waiting for a release.
                b->setDown(false);
                startFieldDrag(b, b->property("field").toString(), b->text(), true);
                return true;
            }
        }
        return false;
    }

private:
    QHBoxLayout *lay_ = nullptr;
    QLabel *prompt_ = nullptr;
    QList<QToolButton *> buttons_;
    // In the pressed button's own coordinates, like the move events it is compared with.
    QPoint pressPos_;
};

// Builds both views, the panel and the footer, then wires them together. `name` becomes the object
// name, which is also part of the key that column widths are stored under, so two grids with the
// same name share their widths.
PageGrid::PageGrid(const QString &name, Dataset *ds, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    model_ = new DatasetModel(ds, this);
    // Has no source yet; applyGrouping attaches the dataset's model when the grid is grouped.
    groups_ = new GroupModel(this);

    groupPanel_ = new GroupPanel(this);
    groupPanel_->captionOf = [this](const QString &field) {
        const int c = columnOf(field);
        return c >= 0 ? model_->headerData(c, Qt::Horizontal).toString() : field;
    };
    // groupingChanged is emitted for what the user does by drag or menu. Callers that use groupBy,
    // ungroup or setGroupFields directly get no signal.
    groupPanel_->onDrop = [this](const QString &field, int position) {
        groupBy(field, position);
        emit groupingChanged();
    };
    groupPanel_->onRemove = [this](const QString &field) {
        ungroup(field);
        emit groupingChanged();
    };
    lay->addWidget(groupPanel_);

    views_ = new QStackedWidget(this);
    lay->addWidget(views_, 1);

    view_ = new GridView(views_);
    view_->setObjectName(name + QStringLiteral("View"));
    // Setting the model creates the view's selection model, so the connections to selectionModel()
    // have to come after this line; a model set later would bring a new selection model without
    // them.
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows keep the order of the page's query until the user clicks a column header.
    view_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Switching sorting on sorts at once by the indicator's section, so the -1 above has to be set
    // first to keep the query's order.
    view_->setSortingEnabled(true);
    view_->setAlternatingRowColors(true);
    forms::paintInBands(view_);
    // The fixed row height, from which the footer's height and the count in rowsOnScreen are
    // derived.
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 8);
    views_->addWidget(view_);
    // The order in which rows are selected (selectionOrder), kept by persistent indexes so that
    // it follows the rows when the view is sorted.
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &deselected) {
        // Deselected rows leave the list before new ones are added, so a row that is deselected
        // and picked again moves to the end.
        QSet<int> gone;
        for (const QItemSelectionRange &r : deselected)
            for (int row = r.top(); row <= r.bottom(); ++row)
                gone.insert(row);
        picked_.removeIf([&](const QPersistentModelIndex &p) { return !p.isValid() || gone.contains(p.row()); });
        QSet<int> have;
        for (const QPersistentModelIndex &p : picked_)
            have.insert(p.row());
        QList<int> rows;
        for (const QItemSelectionRange &r : selected)
            for (int row = r.top(); row <= r.bottom(); ++row)
                if (!have.contains(row)) {
                    have.insert(row);
                    rows.append(row);
                }
        // Rows arriving in one change have no order of their own and are taken in ascending order.
        // Picking row 5 and then adding row 2 keeps 5, 2; adding rows 7 to 9 in one step appends
        // 7, 8, 9.
        std::sort(rows.begin(), rows.end());
        for (const int r : rows)
            picked_.append(model_->index(r, 0));
    });

    tree_ = new QTreeView(views_);
    tree_->setObjectName(name + QStringLiteral("GroupView"));
    tree_->setModel(groups_);
    tree_->setItemDelegate(new GridItemDelegate(tree_));
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets the tree measure one row for them all, which requires group rows and data rows to have
    // the same height.
    tree_->setUniformRowHeights(true);
    forms::paintInBands(tree_);
    tree_->setAllColumnsShowFocus(true);
    tree_->setAlternatingRowColors(true);
    // A stretched last column would change its width with the window, and widths are saved and
    // copied to the other view and the footer.
    tree_->header()->setStretchLastSection(false);
    tree_->header()->setSortIndicator(-1, Qt::AscendingOrder);
    tree_->setSortingEnabled(true);
    views_->addWidget(tree_);

    // Commands of both views' context menus.
    auto *all = new QAction(QStringLiteral("全选"), this);
    auto *invert = new QAction(QStringLiteral("反选"), this);
    auto *expand = new QAction(QStringLiteral("展开"), this);
    auto *collapse = new QAction(QStringLiteral("收拢"), this);
    connect(all, &QAction::triggered, this, &PageGrid::selectAll);
    connect(invert, &QAction::triggered, this, &PageGrid::invertSelection);
    connect(expand, &QAction::triggered, this, &PageGrid::expandAll);
    connect(collapse, &QAction::triggered, this, &PageGrid::collapseAll);
    view_->addActions({all, invert});
    tree_->addActions({all, invert, expand, collapse});
    // The menu shows a view's visible actions, with the tooltip that says why one is disabled.
    for (QAbstractItemView *v : {static_cast<QAbstractItemView *>(view_), static_cast<QAbstractItemView *>(tree_)}) {
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(v, &QWidget::customContextMenuRequested, this, [v](const QPoint &pos) {
            QMenu menu(v);
            menu.setToolTipsVisible(true);
            // The menu borrows the actions, which belong to the grid and remain when this local
            // menu is destroyed.
            menu.addActions(v->actions());
            menu.exec(v->viewport()->mapToGlobal(pos));
        });
    }

    // Column headers: drag sources of the grouping, drop targets of group buttons, and a
    // menu that groups without dragging.
    for (QHeaderView *h : {view_->horizontalHeader(), tree_->header()}) {
        // Mouse and drag events go to the header's viewport, not to the header, so the filter and
        // the drop permission are set there.
        h->viewport()->installEventFilter(this);
        h->viewport()->setAcceptDrops(true);
        h->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(h, &QHeaderView::customContextMenuRequested, this, [this, h](const QPoint &pos) { headerMenu(h, pos); });
        connect(h, &QHeaderView::sectionResized, this, [this, h](int section, int, int size) {
            // The header of the hidden view is resized too when widths are restored; what counts
            // is the header the user sees.
            if (h == (isGrouped() ? tree_->header() : view_->horizontalHeader())) {
                saveWidth(section, size);
                syncFooterWidths();
            }
        });
    }

    footer_ = new QTableWidget(1, 0, this);
    footer_->setObjectName(QStringLiteral("footer"));
    footer_->setAccessibleName(QStringLiteral("合计"));
    footer_->horizontalHeader()->hide();
    // Its cells stand under the grid's columns: an empty row header as wide as the grid's row
    // numbers on the left, and room for the grid's scroll bar on the right.
    footer_->setVerticalHeaderLabels({QString()});
    footer_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    footer_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    footer_->setFocusPolicy(Qt::NoFocus);
    // No scroll bars of its own: it follows the horizontal bars of the views through the
    // connection below.
    footer_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    footer_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    footer_->setFixedHeight(view_->verticalHeader()->defaultSectionSize() + 4);
    auto *footerRow = new QHBoxLayout;
    footerRow->setContentsMargins(0, 0, 0, 0);
    footerRow->setSpacing(0);
    footerRow->addWidget(footer_, 1);
    footerRoom_ = new QWidget(this);
    footerRoom_->setFixedWidth(0);
    footerRow->addWidget(footerRoom_);
    lay->addLayout(footerRow);

    for (QAbstractItemView *v : {static_cast<QAbstractItemView *>(view_), static_cast<QAbstractItemView *>(tree_)}) {
        connect(v->horizontalScrollBar(), &QScrollBar::valueChanged, footer_->horizontalScrollBar(), &QScrollBar::setValue);
        // A vertical bar that appears or goes away changes the range, and with it the space needed
        // at the footer's right.
        connect(v->verticalScrollBar(), &QScrollBar::rangeChanged, this, &PageGrid::syncFooterWidths);
    }
    // Row numbers that gain a digit widen the row header, and the footer's left edge has to move
    // with it.
    connect(view_->verticalHeader(), &QHeaderView::geometriesChanged, this, &PageGrid::syncFooterWidths);

    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        // Grouping comes before the footer because it settles which view is shown, and the footer
        // takes its column widths from that view.
        restoreWidths();
        applyGrouping();
        refreshFooter();
    });
    // Rows read on as the view scrolls change no sum; edits, deleted rows and reloads do.
    connect(model_, &QAbstractItemModel::dataChanged, this, &PageGrid::refreshFooter);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &PageGrid::refreshFooter);
    connect(groups_, &QAbstractItemModel::modelReset, this, &PageGrid::afterRegroup);

    // The dataset's current row and the views' current rows follow each other.
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &i) { followCurrent(i.isValid() ? i.row() : -1); });
    connect(tree_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &i) { followCurrent(groups_->sourceRow(i)); });
    // A grid may be built without a dataset; dataset() is then null, and the functions that use it
    // test for that.
    if (ds)
        connect(ds, &Dataset::currentChanged, this, &PageGrid::datasetMoved);
    connect(view_, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) { emit cellClicked(i.row(), fieldAtColumn(i.column())); });
    connect(view_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        emit cellDoubleClicked(i.row(), fieldAtColumn(i.column()));
        emit rowDoubleClicked(i.row());
    });
    connect(tree_, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) {
        const int row = groups_->sourceRow(i);
        // A group heading stands for no dataset row and gives a negative number, so clicking it
        // emits nothing.
        if (row >= 0)
            emit cellClicked(row, fieldAtColumn(i.column()));
    });
    connect(tree_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        const int row = groups_->sourceRow(i);
        if (row >= 0) {
            emit cellDoubleClicked(row, fieldAtColumn(i.column()));
            emit rowDoubleClicked(row);
        }
    });

    // Comes last, because it touches the panel, the footer and the grouping, which must exist by
    // then.
    setStatisticsMode(false);
}

// The grouped view shows the plain view's columns in the same order.
QString PageGrid::fieldAtColumn(int column) const
{
    // A column out of range gives an empty string.
    return model_->columns().value(column);
}

PageGrid::~PageGrid()
{
    // The children are destroyed by the base class, after this class's own members are gone. A
    // signal sent during that time would run a slot or lambda on dead members, so the connections
    // are cut first.
    for (QObject *part : findChildren<QObject *>())
        disconnect(part, nullptr, this, nullptr);
    // The dataset is handed in from outside and need not be a child, so the loop above may not
    // reach it.
    if (Dataset *ds = model_->dataset())
        disconnect(ds, nullptr, this, nullptr);
}

Dataset *PageGrid::dataset() const { return model_->dataset(); }

int PageGrid::rowsOnScreen() const
{
    // Before the page is laid out its view has no height of its own yet: the screen (or a
    // window taller than it) bounds what it can show.
    int height = std::max(view_->viewport()->height(), window()->height());
    if (const QScreen *s = view_->screen())
        height = std::max(height, s->availableGeometry().height());
    // An upper estimate: a height of 1000 with rows of 24 gives 41 + 1 = 42, the extra one for a
    // row partly in view. The lower bound of 1 prevents a division by zero.
    return height / std::max(1, view_->verticalHeader()->defaultSectionSize()) + 1;
}

void PageGrid::setAccessibleCaption(const QString &caption)
{
    view_->setAccessibleName(caption);
    tree_->setAccessibleName(caption);
}

QAbstractItemView *PageGrid::activeView() const
{
    return isGrouped() ? static_cast<QAbstractItemView *>(tree_) : static_cast<QAbstractItemView *>(view_);
}

// Finds a column without regard to case, or gives -1. Callers go on with the model's spelling at
// that index, which lets later comparisons be exact.
int PageGrid::columnOf(const QString &field) const
{
    const QStringList cols = model_->columns();
    for (int c = 0; c < cols.size(); ++c)
        if (cols[c].compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void PageGrid::setColumns(const QStringList &fields)
{
    model_->setColumns(fields); // resets: widths, grouping and footer follow
}

void PageGrid::setFooterSums(const QStringList &fields)
{
    sums_ = fields;
    // The sums also belong to the group rows, so a change of them regroups when the tree is in
    // use.
    applyGrouping();
    refreshFooter();
}

void PageGrid::setFooterText(const QString &field, FooterText text)
{
    // Keys are stored in lower case, the form refreshFooter looks them up in. An empty function
    // removes the entry.
    if (text)
        footerTexts_.insert(field.toLower(), std::move(text));
    else
        footerTexts_.remove(field.toLower());
    refreshFooter();
}

void PageGrid::setColumnVisible(const QString &field, bool visible)
{
    const int c = columnOf(field);
    if (c >= 0) {
        // The plain view's state is the one copied later: afterRegroup and refreshFooter read it
        // to hide columns in the tree and the footer.
        view_->setColumnHidden(c, !visible);
        tree_->setColumnHidden(c, !visible);
        footer_->setColumnHidden(c, !visible);
    }
}

void PageGrid::setStatisticsMode(bool on)
{
    // Set before the rest because refreshFooter returns at once while it is false; sums missed in
    // the meantime are made up for by the call below.
    statistics_ = on;
    groupPanel_->setVisible(on);
    footer_->setVisible(on);
    footerRoom_->setVisible(on);
    applyGrouping();
    if (on)
        refreshFooter();
}

// Replaces the grouping, leaving out unknown fields and repeats. With the columns Client and
// Price, the list client, x, CLIENT becomes just Client.
void PageGrid::setGroupFields(const QStringList &fields)
{
    QStringList known;
    for (const QString &f : fields) {
        const int c = columnOf(f);
        if (c >= 0 && !known.contains(model_->columns().at(c)))
            known << model_->columns().at(c);
    }
    groupFields_ = known;
    applyGrouping();
}

void PageGrid::groupBy(const QString &field, int position)
{
    const int c = columnOf(field);
    if (c < 0)
        return;
    QStringList fields = groupFields_;
    fields.removeAll(model_->columns().at(c));
    // `position` counts in the list without the moved field; a negative or too large one means the
    // end. From A, B, C, moving C to 0 gives C, A, B.
    if (position < 0 || position > fields.size())
        position = int(fields.size());
    fields.insert(position, model_->columns().at(c));
    setGroupFields(fields);
}

void PageGrid::ungroup(const QString &field)
{
    QStringList fields = groupFields_;
    fields.removeIf([&](const QString &f) { return f.compare(field, Qt::CaseInsensitive) == 0; });
    setGroupFields(fields);
}

// Puts the grouping into the grouped view (only while it is shown: the plain view does not
// pay for regrouping on every change).
void PageGrid::applyGrouping()
{
    // Fields are turned into column numbers anew on each call, since setColumns may have moved or
    // removed them; a field without a column is passed over.
    QList<int> groupCols, sumCols;
    for (const QString &f : std::as_const(groupFields_))
        if (const int c = columnOf(f); c >= 0)
            groupCols << c;
    for (const QString &f : std::as_const(sums_))
        if (const int c = columnOf(f); c >= 0)
            sumCols << c;
    groupPanel_->setFields(groupFields_);
    if (isGrouped() && !groupCols.isEmpty()) {
        const bool attach = groups_->sourceModel() != model_;
        // With nothing changed the tree is left as it is, so this function can be called freely
        // without a regrouping each time.
        if (attach || groups_->groupColumns() != groupCols || groups_->sumColumns() != sumCols) {
            // Detached, the setters cost nothing; attaching groups the rows once.
            groups_->setSourceModel(nullptr);
            groups_->setGroupColumns(groupCols);
            groups_->setSumColumns(sumCols);
            groups_->setSourceModel(model_);
        }
    } else if (groups_->sourceModel()) {
        // Detached, the group model no longer has rows to keep up to date while the plain view is
        // shown.
        groups_->setSourceModel(nullptr);
    }
    showActiveView();
}

void PageGrid::afterRegroup()
{
    // Without a source there are no groups to expand and no rows to place the current one on.
    if (!groups_->sourceModel())
        return;
    // Group rows show their caption across the row; every group starts expanded.
    showGroupsExpanded(tree_, *groups_);
    // The tree takes over which columns are hidden from the plain view, since a reset may have
    // changed its columns.
    for (int c = 0; c < model_->columnCount(); ++c)
        tree_->setColumnHidden(c, view_->isColumnHidden(c));
    // The current row of the tree is set again from the dataset after the rows were rearranged.
    if (Dataset *ds = dataset())
        datasetMoved(ds->recNo());
}

void PageGrid::showActiveView()
{
    QAbstractItemView *v = activeView();
    if (views_->currentWidget() == v)
        return;
    // The view being shown takes the widths of the one it replaces.
    QHeaderView *from = v == tree_ ? view_->horizontalHeader() : tree_->header();
    QHeaderView *to = v == tree_ ? tree_->header() : view_->horizontalHeader();
    // Copying widths makes the header report resizes; the flag stops saveWidth from storing them
    // as if the user had dragged a column.
    restoring_ = true;
    for (int c = 0; c < from->count() && c < to->count(); ++c)
        to->resizeSection(c, from->sectionSize(c));
    restoring_ = false;
    views_->setCurrentWidget(v);
    syncFooterWidths();
}

void PageGrid::expandAll() { tree_->expandAll(); }

void PageGrid::collapseAll() { tree_->collapseAll(); }

void PageGrid::selectAll()
{
    QAbstractItemView *v = activeView();
    fetchAllRows(v->model());
    // Adds to the selection rather than toggling it, and works from the model, so rows in
    // collapsed groups are included. The test before it keeps selectableRows from building indexes
    // in a model without columns.
    if (v->model()->rowCount() > 0 && v->model()->columnCount() > 0)
        v->selectionModel()->select(selectableRows(v->model()), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void PageGrid::invertSelection() { invertRowSelection(activeView()); }

// Gives the selected dataset rows in ascending order. In the tree, group headings are left out,
// and sorting is needed because the tree's order is not the dataset's.
QList<int> PageGrid::selectedRows() const
{
    QList<int> rows;
    if (isGrouped()) {
        const auto sel = tree_->selectionModel()->selectedRows();
        for (const QModelIndex &i : sel)
            if (const int r = groups_->sourceRow(i); r >= 0)
                rows.append(r);
    } else {
        const auto sel = view_->selectionModel()->selectedRows();
        for (const QModelIndex &i : sel)
            rows.append(i.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Gives the selected rows in the order they were picked. The list of picks is kept for the plain
// view, so a grouped grid answers in ascending order. With picks 5, 2 and a selection of 2, 5, 8
// the result is 5, 2, 8.
QList<int> PageGrid::selectionOrder() const
{
    const QList<int> selected = selectedRows();
    if (isGrouped())
        return selected;
    const QSet<int> isSelected(selected.cbegin(), selected.cend());
    QSet<int> taken;
    QList<int> rows;
    for (const QPersistentModelIndex &p : picked_)
        if (p.isValid() && isSelected.contains(p.row()) && !taken.contains(p.row())) {
            taken.insert(p.row());
            rows.append(p.row());
        }
    for (const int r : selected) // rows the grid did not see selected one by one
        if (!taken.contains(r))
            rows.append(r);
    return rows;
}

QString PageGrid::footerText(const QString &field) const
{
    const int c = columnOf(field);
    // Before the footer is first filled it has no columns or cells, and the answer is an empty
    // string.
    if (c < 0 || c >= footer_->columnCount() || !footer_->item(0, c))
        return {};
    return footer_->item(0, c)->text();
}

void PageGrid::refreshFooter()
{
    // The sums are worked out only while the footer shows (statistics mode).
    if (!statistics_)
        return;
    const QStringList cols = model_->columns();
    footer_->setColumnCount(int(cols.size()));
    for (int c = 0; c < cols.size(); ++c) {
        QString text;
        if (sums_.contains(cols[c], Qt::CaseInsensitive))
            text = QLocale().toString(model_->columnSum(cols[c]), 'f', 2);
        // The function receives the formatted sum, or an empty string for a column without one,
        // and what it returns is shown instead.
        if (auto it = footerTexts_.constFind(cols[c].toLower()); it != footerTexts_.constEnd())
            text = (*it)(text);
        auto *item = new QTableWidgetItem(text);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The table takes ownership of the new item and deletes the one it replaces.
        footer_->setItem(0, c, item);
        footer_->setColumnHidden(c, view_->isColumnHidden(c));
    }
    syncFooterWidths();
}

void PageGrid::syncFooterWidths()
{
    QAbstractItemView *v = activeView();
    const QHeaderView *h = isGrouped() ? tree_->header() : view_->horizontalHeader();
    for (int c = 0; c < footer_->columnCount() && c < h->count(); ++c)
        footer_->setColumnWidth(c, h->sectionSize(c));
    // The tree has no row numbers, so the footer's cells then start at the left edge.
    const int left = isGrouped() ? 0 : view_->verticalHeader()->width();
    footer_->verticalHeader()->setVisible(left > 0);
    footer_->verticalHeader()->setFixedWidth(left);
    const QScrollBar *bar = v->verticalScrollBar();
    // A bar with an empty range is taken as not shown and needs no room.
    footerRoom_->setFixedWidth(bar->maximum() > bar->minimum() ? bar->sizeHint().width() : 0);
    // Set after the widths: the footer's scroll range depends on them, and a value beyond an
    // outdated range would be cut down.
    footer_->horizontalScrollBar()->setValue(v->horizontalScrollBar()->value());
}

QString MainIniPath()
{
    // Created for the name of its file alone; main.ini goes into the same folder.
    const QSettings user(QStringLiteral("Dravon"), QStringLiteral("Korvalis"));
    return QFileInfo(user.fileName()).absoluteDir().filePath(QStringLiteral("main.ini"));
}

namespace {
// Where a grid's widths are kept: under its name in the user's settings, or in its own
// section of main.ini.
struct WidthStore {
    // The choice is made from the argument, not from `section`: members are initialised in the
    // order of their declaration, and `section` comes after `settings`.
    explicit WidthStore(const QString &iniSection)
        : settings(iniSection.isEmpty() ? std::make_unique<QSettings>(QStringLiteral("Dravon"), QStringLiteral("Korvalis"))
                                        : std::make_unique<QSettings>(MainIniPath(), QSettings::IniFormat)),
          section(iniSection)
    {
    }
    QString key(const QString &grid, const QString &field) const
    {
        // For grid orders and field price the key is "grids/orders/price"; with the section Main
        // it is "Main/price". The grid's name is absent from the second form, so grids that keep
        // separate widths need separate sections.
        return section.isEmpty() ? settingsKey(grid, field) : section + QLatin1Char('/') + field;
    }
    std::unique_ptr<QSettings> settings;
    QString section;
};
} // namespace

void PageGrid::keepLayoutInMainIni(const QString &section)
{
    iniSection_ = section;
    // The widths held so far came from the other store and would hide those of the new section.
    keptWidths_.clear();
    restoreWidths();
}

void PageGrid::restoreWidths()
{
    // Every reset of the model (a page load makes three) gives the columns their widths again.
    // The settings are read once per column: each reading of them asks the file system about
    // the file, a few hundred microseconds of every load on some machines. The grid's own
    // resizes go to the settings and here alike (saveWidth).
    std::optional<WidthStore> store;
    const QStringList cols = model_->columns();
    restoring_ = true;
    for (int c = 0; c < cols.size(); ++c) {
        auto kept = keptWidths_.constFind(cols[c]);
        if (kept == keptWidths_.constEnd()) {
            // Opened at the first column not yet known, so a reset with the same columns does not
            // open the settings.
            if (!store)
                store.emplace(iniSection_);
            // A missing width is kept as 0, so the settings are not asked for it again; 0 leaves
            // the column at its present width.
            kept = keptWidths_.insert(cols[c], store->settings->value(store->key(objectName(), cols[c]), 0).toInt());
        }
        if (*kept > 0) {
            view_->setColumnWidth(c, *kept);
            tree_->setColumnWidth(c, *kept);
        }
    }
    restoring_ = false;
}

void PageGrid::saveWidth(int section, int size)
{
    // Hiding a column reports size 0, which must not replace the width it will have when shown
    // again.
    if (restoring_ || size <= 0)
        return;
    const QStringList cols = model_->columns();
    if (section < 0 || section >= cols.size())
        return;
    // Kept in memory as well as stored, or the next reset would bring back the width from before
    // the user's change.
    keptWidths_.insert(cols[section], size);
    const WidthStore store(iniSection_);
    store.settings->setValue(store.key(objectName(), cols[section]), size);
}

void PageGrid::headerMenu(QHeaderView *header, const QPoint &pos)
{
    const int c = header->logicalIndexAt(pos);
    // Grouping is offered in statistics mode alone, and not on the empty space beside the last
    // column.
    if (c < 0 || !statistics_)
        return;
    const QString field = model_->columns().value(c);
    QMenu menu(this);
    if (groupFields_.contains(field))
        menu.addAction(QStringLiteral("取消按此列分组"), this, [this, field] {
            ungroup(field);
            emit groupingChanged();
        });
    else
        menu.addAction(QStringLiteral("按此列分组"), this, [this, field] {
            groupBy(field);
            emit groupingChanged();
        });
    menu.exec(header->viewport()->mapToGlobal(pos));
}

// Watches both headers: a press remembers the section, a move far enough starts the drag, and a
// group button dropped here is ungrouped. Events that are not used go on to the base class, so
// sorting and resizing by mouse keep working.
bool PageGrid::eventFilter(QObject *watched, QEvent *event)
{
    QHeaderView *header = nullptr;
    if (watched == view_->horizontalHeader()->viewport())
        header = view_->horizontalHeader();
    else if (watched == tree_->header()->viewport())
        header = tree_->header();
    if (!header)
        return QWidget::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        // Cleared first, so a press with another button, on an edge or outside statistics mode
        // leaves no section from an earlier press.
        pressSection_ = -1;
        if (statistics_ && me->button() == Qt::LeftButton) {
            const QPoint p = me->position().toPoint();
            const int c = header->logicalIndexAt(p);
            // Not on a section's edge, where the press resizes the column.
            const int left = header->sectionViewportPosition(c), right = left + header->sectionSize(c);
            // For a column from 100 to 180, presses from 105 to 175 can start a drag; the rest is
            // left to resizing. Outside the columns `c` is -1.
            if (c >= 0 && p.x() - left > 4 && right - p.x() > 4) {
                pressSection_ = c;
                pressPos_ = p;
            }
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (pressSection_ >= 0 && (me->buttons() & Qt::LeftButton)
            && (me->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
            const int c = pressSection_;
            // Cleared before the drag starts, since that call blocks and the release may never
            // reach this filter.
            pressSection_ = -1;
            startFieldDrag(header, model_->columns().value(c), model_->headerData(c, Qt::Horizontal).toString(), false);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        pressSection_ = -1;
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // An enter event derives from the move event, so one cast serves both. The group mark is
        // required: a column header dropped on a header means nothing here.
        auto *de = static_cast<QDragMoveEvent *>(event);
        if (de->mimeData()->hasFormat(QString::fromLatin1(kGroupMime))) {
            de->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto *de = static_cast<QDropEvent *>(event);
        if (de->mimeData()->hasFormat(QString::fromLatin1(kGroupMime))) {
            de->acceptProposedAction();
            ungroup(QString::fromUtf8(de->mimeData()->data(QString::fromLatin1(kFieldMime))));
            emit groupingChanged();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Moves the dataset to the row made current in a view. A negative row, such as that of a group
// heading, leaves the dataset where it is, as does a row it already stands on.
void PageGrid::followCurrent(int datasetRow)
{
    Dataset *ds = dataset();
    if (syncing_ || !ds || datasetRow < 0 || datasetRow == ds->recNo())
        return;
    syncing_ = true;
    ds->moveTo(datasetRow);
    syncing_ = false;
}

// The opposite direction: brings the shown view's current row to the dataset's. NoUpdate moves the
// focus without changing which rows are selected.
void PageGrid::datasetMoved(int row)
{
    if (syncing_ || row < 0)
        return;
    syncing_ = true;
    if (isGrouped()) {
        const QModelIndex i = groups_->mapFromSource(row);
        // A row that the group model cannot place leaves the tree's current row unchanged; below,
        // a row beyond those read into the table is passed over likewise.
        if (i.isValid())
            tree_->selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
    } else if (row < model_->rowCount()) {
        view_->selectionModel()->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::NoUpdate);
    }
    syncing_ = false;
}

} // namespace kv

#include "moc_pagegrid.cpp"
