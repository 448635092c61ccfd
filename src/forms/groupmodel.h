#pragma once
// Rows of a flat table model grouped by one or more of its columns, as the statistics mode
// of a page grid shows them: a header row per group ("客户: ACME (3)"), the group's rows (or
// its subgroups) under it, and, when sum columns are set, a subtotal row closing each group
// with that group's sums. Groups are ordered by their value; rows keep the source's order.
//
//   GroupModel g;
//   g.setSourceModel(datasetModel);
//   g.setSumColumns({3});
//   g.setGroupColumns({1, 2});   // by column 1, then by column 2 inside each group
//
// The columns are the source's columns. The model follows the source: a reset, a changed
// value, an inserted or removed row regroups it. A source that reads its rows as a view
// scrolls (canFetchMore) is read to the end first, so that groups count and sum every row.
#include <QAbstractItemModel>
#include <QPointer>
#include <memory>
#include <vector>

class QTreeView;

namespace kv {

class GroupModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum RowKind { DataRow, GroupRow, SubtotalRow };

    explicit GroupModel(QObject *parent = nullptr);
    ~GroupModel() override;

    void setSourceModel(QAbstractItemModel *source);
    QAbstractItemModel *sourceModel() const { return source_; }
    // Source columns to group by, outermost first; empty shows the rows ungrouped.
    void setGroupColumns(const QList<int> &columns);
    QList<int> groupColumns() const { return groupColumns_; }
    // Source columns whose sums the subtotal rows show.
    void setSumColumns(const QList<int> &columns);
    QList<int> sumColumns() const { return sumColumns_; }

    RowKind rowKind(const QModelIndex &index) const;
    // The source row of a data row; -1 for group and subtotal rows.
    int sourceRow(const QModelIndex &index) const;
    // The index of a source row (column `column`); invalid when the row is unknown.
    QModelIndex mapFromSource(int sourceRow, int column = 0) const;
    // For a group row (or its subtotal row): the group's value as shown, its number of data
    // rows and the sum of a source column over them.
    QString groupText(const QModelIndex &index) const;
    int groupCount(const QModelIndex &index) const;
    double groupSum(const QModelIndex &index, int column) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Sorts the source; the groups keep their order, the rows inside them follow the sort.
    void sort(int column, Qt::SortOrder order) override;

private:
    struct Node;
    void rebuild();
    void build(Node *parent, const std::vector<int> &rows, int level);
    Node *nodeOf(const QModelIndex &index) const;
    const Node *groupOf(const QModelIndex &index) const;
    QString valueText(int row, int column) const;

    QPointer<QAbstractItemModel> source_;
    QList<int> groupColumns_;
    QList<int> sumColumns_;
    std::unique_ptr<Node> root_;
    std::vector<Node *> leafOfRow_; // source row → its data row node
    QList<QMetaObject::Connection> connections_;
    bool fetching_ = false; // reading the source to its end: one regroup afterwards
};

// Shows the groups of `groups` in `tree` as the grouped grids do: each group row's caption
// across the row, every group expanded.
void showGroupsExpanded(QTreeView *tree, const GroupModel &groups);
// The lines under the groups are indented by their depth in the first column: makes it wide
// enough to show them (never narrower than it is).
void fitFirstColumn(QTreeView *tree);

} // namespace kv
