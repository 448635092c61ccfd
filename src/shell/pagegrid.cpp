/*
 * Shows a dataset in a table with a one-row footer table beneath it that mimics its columns.
 * Changes in the model rebuild the footer through refreshFooter, while header resizes store the
 * new width and copy it to the footer. Widths are read back from the settings after a model reset
 * or a new column list. The footer is matched to the view by column index, so count, width, hidden
 * state and scroll position all have to follow the view.
 */
#include "shell/pagegrid.h"

#include "data/datasetmodel.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QScrollBar>
#include <QSettings>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kv {

namespace {

// The grid shows the rows read so far; selecting all (command or Ctrl+A) means every row of
// the page, so the rest is read first.
class GridView : public QTableView {
public:
    using QTableView::QTableView;
    // Overrides the virtual slot that the view's own Ctrl+A handling calls, so the key and the
    // menu command take the same path.
    void selectAll() override
    {
        if (auto *m = qobject_cast<DatasetModel *>(model()); m && m->dataset())
            m->dataset()->fetchAll();
        QTableView::selectAll();
    }
};

} // namespace

// Grid "dxDBGrid5" and field "name" give "grids/dxDBGrid5/name". Renaming a grid or a field
// therefore loses its stored widths.
static QString settingsKey(const QString &grid, const QString &field)
{
    return QStringLiteral("grids/%1/%2").arg(grid, field);
}

PageGrid::PageGrid(const QString &name, Dataset *ds, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    groupPanel_ = new QLabel(QStringLiteral("拖动列表头到此处即可实现按列分组"), this);
    groupPanel_->setObjectName(QStringLiteral("groupPanel"));
    groupPanel_->setMargin(6);
    groupPanel_->setStyleSheet(QStringLiteral("background:#e8e8e8;color:#606060"));
    lay->addWidget(groupPanel_);

    model_ = new DatasetModel(ds, this);
    view_ = new GridView(this);
    view_->setObjectName(name + QStringLiteral("View"));
    view_->setAccessibleName(name);
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows keep the order of the page's query until the user clicks a column header.
    view_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting sorts at once by the header's current indicator, which is why the indicator
    // is cleared before this line.
    view_->setSortingEnabled(true);
    view_->setAlternatingRowColors(true);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 8);
    view_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *all = new QAction(QStringLiteral("全选"), view_);
    auto *invert = new QAction(QStringLiteral("反选"), view_);
    view_->addAction(all);
    view_->addAction(invert);
    connect(all, &QAction::triggered, this, &PageGrid::selectAll);
    connect(invert, &QAction::triggered, this, &PageGrid::invertSelection);
    lay->addWidget(view_, 1);

    footer_ = new QTableWidget(1, 0, this);
    footer_->setObjectName(QStringLiteral("footer"));
    footer_->setAccessibleName(QStringLiteral("合计"));
    footer_->horizontalHeader()->hide();
    footer_->verticalHeader()->hide();
    footer_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    footer_->setFocusPolicy(Qt::NoFocus);
    footer_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    footer_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    footer_->setFixedHeight(view_->verticalHeader()->defaultSectionSize() + 4);
    lay->addWidget(footer_);

    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) {
                saveWidth(section, size);
                syncFooterWidths();
            });
    // The footer's own scroll bar is hidden but still moves its contents, so following the view's
    // bar keeps each sum under its column.
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, footer_->horizontalScrollBar(),
            &QScrollBar::setValue);
    // Connected after setModel, so the view and its header have handled the reset before the
    // widths are applied. Widths come before the footer, which copies them.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        restoreWidths();
        refreshFooter();
    });
    connect(model_, &QAbstractItemModel::dataChanged, this, &PageGrid::refreshFooter);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &PageGrid::refreshFooter);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &PageGrid::refreshFooter);
    setStatisticsMode(false);
}

Dataset *PageGrid::dataset() const { return model_->dataset(); }

void PageGrid::setColumns(const QStringList &fields)
{
    model_->setColumns(fields);
    restoreWidths();
    refreshFooter();
}

void PageGrid::setFooterSums(const QStringList &fields)
{
    sums_ = fields;
    refreshFooter();
}

// Unknown fields are ignored. Both tables are changed because they are separate widgets; hiding a
// column in one alone would shift the sums.
void PageGrid::setColumnVisible(const QString &field, bool visible)
{
    const int c = model_->columns().indexOf(field);
    if (c >= 0) {
        view_->setColumnHidden(c, !visible);
        footer_->setColumnHidden(c, !visible);
    }
}

void PageGrid::setStatisticsMode(bool on)
{
    statistics_ = on;
    groupPanel_->setVisible(on);
    footer_->setVisible(on);
    if (on)
        refreshFooter();
}

void PageGrid::selectAll() { view_->selectAll(); }

// Reads the remaining rows first, so that rows not yet loaded are inverted too: 3 selected out of
// 100 become 97. The counts must be taken after the fetch. An empty grid returns early because it
// has no valid corner cells to build the selection from.
void PageGrid::invertSelection()
{
    if (Dataset *ds = dataset())
        ds->fetchAll();
    const int rows = model_->rowCount(), cols = model_->columnCount();
    if (rows == 0 || cols == 0)
        return;
    QItemSelection all(model_->index(0, 0), model_->index(rows - 1, cols - 1));
    view_->selectionModel()->select(all, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
}

// The selection model gives rows in no useful order, hence the sort. The view sits directly on the
// model, so a view row is also a model row.
QList<int> PageGrid::selectedRows() const
{
    QList<int> rows;
    const auto sel = view_->selectionModel()->selectedRows();
    for (const QModelIndex &i : sel)
        rows.append(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

QString PageGrid::footerText(const QString &field) const
{
    const int c = model_->columns().indexOf(field);
    if (c < 0 || c >= footer_->columnCount() || !footer_->item(0, c))
        return {};
    return footer_->item(0, c)->text();
}

// Rebuilds every footer cell. Columns not listed in sums_ get an empty item, and setItem deletes
// the item it replaces. Sums have two decimals in the default locale, so 1234.5 may read
// "1,234.50". The hidden state is copied again because columns may have been added or reordered.
void PageGrid::refreshFooter()
{
    const QStringList cols = model_->columns();
    footer_->setColumnCount(int(cols.size()));
    for (int c = 0; c < cols.size(); ++c) {
        QString text;
        if (sums_.contains(cols[c], Qt::CaseInsensitive))
            text = QLocale().toString(model_->columnSum(cols[c]), 'f', 2);
        auto *item = new QTableWidgetItem(text);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        footer_->setItem(0, c, item);
        footer_->setColumnHidden(c, view_->isColumnHidden(c));
    }
    syncFooterWidths();
}

// Stops at the shorter of the two column counts, since a header resize can arrive before the
// footer has been given its new columns.
void PageGrid::syncFooterWidths()
{
    const auto *h = view_->horizontalHeader();
    for (int c = 0; c < footer_->columnCount() && c < h->count(); ++c)
        footer_->setColumnWidth(c, h->sectionSize(c));
}

void PageGrid::restoreWidths()
{
    QSettings s(QStringLiteral("Dravon"), QStringLiteral("Korvalis"));
    const QStringList cols = model_->columns();
    // setColumnWidth fires sectionResized, whose handler calls saveWidth; the flag stops widths
    // being written back while they are being read.
    restoring_ = true;
    for (int c = 0; c < cols.size(); ++c) {
        const int w = s.value(settingsKey(objectName(), cols[c]), 0).toInt();
        // Zero stands for no stored width and leaves the view's default in place.
        if (w > 0)
            view_->setColumnWidth(c, w);
    }
    restoring_ = false;
}

void PageGrid::saveWidth(int section, int size)
{
    // Hiding a column is reported as a resize to 0. Skipping it preserves the width to use when
    // the column is shown again.
    if (restoring_ || size <= 0)
        return;
    const QStringList cols = model_->columns();
    if (section < 0 || section >= cols.size())
        return;
    QSettings s(QStringLiteral("Dravon"), QStringLiteral("Korvalis"));
    s.setValue(settingsKey(objectName(), cols[section]), size);
}

} // namespace kv
