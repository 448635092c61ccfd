/*
 * Presents a flat source model as a tree: a level of group rows for each grouping column, the
 * source's rows as leaves, and a subtotal row closing each group when columns are summed. The
 * setters and the source's change signals lead to rebuild(), which reads the source to its end and
 * has build() make a new tree of nodes. Indexes carry a pointer to their node, so they hold only
 * until the next rebuild. Data rows pass on the source's content; group and subtotal rows answer
 * from the group's node.
 */
#include "forms/groupmodel.h"

#include <QBrush>
#include <QFont>
#include <QHeaderView>
#include <QLocale>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <map>
#include <numeric>

namespace kv {

// Owned by its parent through children and allocated singly, so a growing vector does not move a
// node, and the raw pointers in parent, leafOfRow_ and the model's indexes stay good while the
// tree lives.
struct GroupModel::Node {
    RowKind kind = DataRow;
    Node *parent = nullptr;
    int rowInParent = 0;
    int sourceRow = -1;           // data rows
    int level = -1;               // group rows: index into groupColumns_
    QString text;                 // group rows: the value as shown
    int count = 0;                // group rows: data rows under the group
    std::vector<long double> sums; // group rows: per sum column
    std::vector<std::unique_ptr<Node>> children;

    Node *add(std::unique_ptr<Node> child)
    {
        child->parent = this;
        // Taken before the push, so it is the child's position. parent() and mapFromSource() make
        // indexes from it, which is why children are only appended.
        child->rowInParent = int(children.size());
        children.push_back(std::move(child));
        return children.back().get();
    }
};

GroupModel::GroupModel(QObject *parent) : QAbstractItemModel(parent), root_(std::make_unique<Node>()) {}

GroupModel::~GroupModel() = default;

void GroupModel::setSourceModel(QAbstractItemModel *source)
{
    for (const auto &c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    source_ = source;
    if (source_) {
        auto regroup = [this] { rebuild(); };
        connections_ << connect(source_, &QAbstractItemModel::modelReset, this, regroup)
                     << connect(source_, &QAbstractItemModel::layoutChanged, this, regroup)
                     << connect(source_, &QAbstractItemModel::dataChanged, this, regroup)
                     << connect(source_, &QAbstractItemModel::rowsInserted, this, regroup)
                     << connect(source_, &QAbstractItemModel::rowsRemoved, this, regroup)
                     << connect(source_, &QAbstractItemModel::headerDataChanged, this, &GroupModel::headerDataChanged);
    }
    rebuild();
}

void GroupModel::setGroupColumns(const QList<int> &columns)
{
    groupColumns_ = columns;
    rebuild();
}

void GroupModel::setSumColumns(const QList<int> &columns)
{
    sumColumns_ = columns;
    rebuild();
}

QString GroupModel::valueText(int row, int column) const
{
    return source_->data(source_->index(row, column), Qt::DisplayRole).toString();
}

// Group values are ordered by the stored value: numbers and dates as such, texts by their
// characters; an empty value comes first.
static bool valueLess(const QVariant &a, const QVariant &b)
{
    const bool an = a.isNull() || !a.isValid() || a.toString().isEmpty();
    const bool bn = b.isNull() || !b.isValid() || b.toString().isEmpty();
    if (an || bn)
        return an && !bn;
    // A stored 2 comes before 10 here, while as texts "10" would come first. Values that compare
    // as unordered fall through to their texts.
    const QPartialOrdering o = QVariant::compare(a, b);
    if (o == QPartialOrdering::Less)
        return true;
    if (o == QPartialOrdering::Greater || o == QPartialOrdering::Equivalent)
        return false;
    return a.toString() < b.toString();
}

void GroupModel::build(Node *parent, const std::vector<int> &rows, int level)
{
    // Past the last grouping column the rows become leaves, in source order. Without grouping
    // columns this happens at level 0, and they hang straight from the root.
    if (level >= groupColumns_.size()) {
        for (int r : rows) {
            auto leaf = std::make_unique<Node>();
            leaf->sourceRow = r;
            leafOfRow_[size_t(r)] = parent->add(std::move(leaf));
        }
        return;
    }
    const int column = groupColumns_.at(level);
    // Buckets by the shown text, in order of first appearance; then ordered by value.
    std::vector<std::pair<QString, std::vector<int>>> buckets;
    // Holds positions, not pointers, because push_back may move the buckets. The positions are
    // stale once the sort below has reordered them.
    std::map<QString, size_t> bucketOf;
    for (int r : rows) {
        const QString text = valueText(r, column);
        auto it = bucketOf.find(text);
        if (it == bucketOf.end()) {
            it = bucketOf.emplace(text, buckets.size()).first;
            buckets.push_back({text, {}});
        }
        buckets[it->second].second.push_back(r);
    }
    // A bucket is compared by the stored value of its first row, which exists because a bucket is
    // made only for a row. The stable sort keeps equal buckets in order of appearance.
    std::stable_sort(buckets.begin(), buckets.end(), [&](const auto &a, const auto &b) {
        return valueLess(source_->data(source_->index(a.second.front(), column), Qt::EditRole),
                         source_->data(source_->index(b.second.front(), column), Qt::EditRole));
    });
    for (auto &[text, members] : buckets) {
        auto group = std::make_unique<Node>();
        group->kind = GroupRow;
        group->level = level;
        group->text = text;
        group->count = int(members.size());
        group->sums.assign(size_t(sumColumns_.size()), 0.0L);
        // Summed from the rows themselves at each level, not from the inner groups. A value that
        // is no number adds 0, so 1.5, an empty one and 2.5 give 4.
        for (int r : members)
            for (int i = 0; i < sumColumns_.size(); ++i)
                group->sums[size_t(i)] += source_->data(source_->index(r, sumColumns_.at(i)), Qt::EditRole).toDouble();
        Node *g = parent->add(std::move(group));
        build(g, members, level + 1);
        // Added after the recursion so that it is the last child. An innermost group of three rows
        // then has four children, while its count stays 3.
        if (!sumColumns_.isEmpty()) {
            auto subtotal = std::make_unique<Node>();
            subtotal->kind = SubtotalRow;
            g->add(std::move(subtotal));
        }
    }
}

void GroupModel::rebuild()
{
    // Rows fetched below make the source report insertions, which call this method again. The flag
    // turns those calls away, so the tree is built once, after the last batch.
    if (fetching_)
        return;
    if (source_) {
        fetching_ = true;
        while (source_->canFetchMore({}))
            source_->fetchMore({});
        fetching_ = false;
    }
    // Announced before the old nodes are freed, because views may still hold indexes that point to
    // them.
    beginResetModel();
    root_ = std::make_unique<Node>();
    leafOfRow_.clear();
    if (source_) {
        const int columns = source_->columnCount();
        // Changes the member list itself, so that a group's level is a place in it when data()
        // looks up the caption. On a source of five columns, {2, 9} becomes {2}.
        groupColumns_.removeIf([columns](int c) { return c < 0 || c >= columns; });
        const int n = source_->rowCount();
        leafOfRow_.assign(size_t(n), nullptr);
        std::vector<int> rows(static_cast<size_t>(n));
        std::iota(rows.begin(), rows.end(), 0);
        build(root_.get(), rows, 0);
    }
    endResetModel();
}

GroupModel::Node *GroupModel::nodeOf(const QModelIndex &index) const
{
    // An invalid index stands for the root, which is how Qt asks for the top level. Callers that
    // need a real row check validity first.
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : root_.get();
}

const GroupModel::Node *GroupModel::groupOf(const QModelIndex &index) const
{
    const Node *n = index.isValid() ? nodeOf(index) : nullptr;
    // A subtotal stands for the group it closes, so both give the same text, count and sum. A data
    // row gives null even inside a group.
    if (n && n->kind == SubtotalRow)
        n = n->parent;
    return n && n->kind == GroupRow ? n : nullptr;
}

GroupModel::RowKind GroupModel::rowKind(const QModelIndex &index) const
{
    return index.isValid() ? nodeOf(index)->kind : DataRow;
}

int GroupModel::sourceRow(const QModelIndex &index) const
{
    const Node *n = index.isValid() ? nodeOf(index) : nullptr;
    return n && n->kind == DataRow ? n->sourceRow : -1;
}

QModelIndex GroupModel::mapFromSource(int sourceRow, int column) const
{
    if (sourceRow < 0 || sourceRow >= int(leafOfRow_.size()) || !leafOfRow_[size_t(sourceRow)])
        return {};
    Node *n = leafOfRow_[size_t(sourceRow)];
    return createIndex(n->rowInParent, column, n);
}

QString GroupModel::groupText(const QModelIndex &index) const
{
    const Node *g = groupOf(index);
    return g ? g->text : QString();
}

int GroupModel::groupCount(const QModelIndex &index) const
{
    const Node *g = groupOf(index);
    return g ? g->count : 0;
}

double GroupModel::groupSum(const QModelIndex &index, int column) const
{
    const Node *g = groupOf(index);
    const int i = int(sumColumns_.indexOf(column));
    return g && i >= 0 ? double(g->sums[size_t(i)]) : 0.0;
}

QModelIndex GroupModel::index(int row, int column, const QModelIndex &parent) const
{
    const Node *p = nodeOf(parent);
    if (!p || row < 0 || row >= int(p->children.size()) || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column, p->children[size_t(row)].get());
}

QModelIndex GroupModel::parent(const QModelIndex &child) const
{
    const Node *n = child.isValid() ? nodeOf(child) : nullptr;
    // The root has no index of its own, so rows directly under it report no parent.
    if (!n || !n->parent || n->parent == root_.get())
        return {};
    return createIndex(n->parent->rowInParent, 0, n->parent);
}

int GroupModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const Node *p = nodeOf(parent);
    return p ? int(p->children.size()) : 0;
}

int GroupModel::columnCount(const QModelIndex &) const
{
    return source_ ? source_->columnCount() : 0;
}

QVariant GroupModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !source_)
        return {};
    const Node *n = nodeOf(index);
    if (n->kind == DataRow)
        return source_->data(source_->index(n->sourceRow, index.column()), role);

    const Node *g = n->kind == GroupRow ? n : n->parent;
    switch (role) {
    case Qt::DisplayRole:
        if (n->kind == GroupRow) {
            if (index.column() != 0)
                return {};
            const QString caption = source_->headerData(groupColumns_.at(g->level), Qt::Horizontal).toString();
            const QString value = g->text.isEmpty() ? QStringLiteral("(空)") : g->text;
            return QStringLiteral("%1: %2 (%3)").arg(caption, value).arg(g->count);
        } else {
            // Looked up before the label is considered, so a summed column 0 shows its sum and not
            // the label.
            const int i = int(sumColumns_.indexOf(index.column()));
            if (i >= 0)
                return QLocale().toString(double(g->sums[size_t(i)]), 'f', 2);
            return index.column() == 0 ? QVariant(QStringLiteral("小计")) : QVariant();
        }
    case Qt::TextAlignmentRole:
        if (n->kind == SubtotalRow && sumColumns_.contains(index.column()))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::FontRole: {
        QFont f;
        f.setBold(true);
        return f;
    }
    case Qt::BackgroundRole:
        return QBrush(n->kind == GroupRow ? QColor(0xe8, 0xee, 0xf6) : QColor(0xf4, 0xf4, 0xf4));
    case Qt::AccessibleTextRole:
        if (n->kind == GroupRow && index.column() == 0)
            return data(index, Qt::DisplayRole);
        return {};
    default:
        return {};
    }
}

QVariant GroupModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (!source_)
        return {};
    // Rows are numbered within their parent here, so the source's row headers would not fit them.
    if (o == Qt::Vertical)
        return {};
    return source_->headerData(section, o, role);
}

Qt::ItemFlags GroupModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !source_)
        return Qt::NoItemFlags;
    const Node *n = nodeOf(index);
    if (n->kind != DataRow)
        return Qt::ItemIsEnabled;
    return source_->flags(source_->index(n->sourceRow, index.column())) & ~Qt::ItemIsEditable;
}

// Data rows change their order within the groups, but build() orders the groups by value again: a
// descending sort on a grouped column still leaves its groups ascending.
void GroupModel::sort(int column, Qt::SortOrder order)
{
    if (source_)
        source_->sort(column, order); // the source reports a reset; the groups are rebuilt then
}

// The tree must be showing this very model, since its indexes are passed to it. A model reset
// clears a tree view's expansion and spans, so this is needed again after a rebuild.
void showGroupsExpanded(QTreeView *tree, const GroupModel &groups)
{
    std::function<void(const QModelIndex &)> span = [&](const QModelIndex &parent) {
        for (int r = 0; r < groups.rowCount(parent); ++r) {
            const QModelIndex i = groups.index(r, 0, parent);
            if (groups.rowKind(i) == GroupModel::GroupRow) {
                // Subtotal rows are not spanned, as they need their separate columns for the sums.
                tree->setFirstColumnSpanned(r, parent, true);
                span(i);
            }
        }
    };
    span({});
    // Expanded before the fitting, because the tree measures only rows it has laid out, and those
    // of collapsed groups are not among them.
    tree->expandAll();
    fitFirstColumn(tree);
}

void fitFirstColumn(QTreeView *tree)
{
    // Measured on the rows on screen and a few more: the lines of a grid share their depth,
    // and thousands of rows measured would cost more than the read.
    QHeaderView *header = tree->header();
    const int precision = header->resizeContentsPrecision();
    header->setResizeContentsPrecision(30);
    // QTreeView makes this method protected while its base class has it public. The call is
    // virtual, so the tree's own measuring still runs.
    const int need = static_cast<const QAbstractItemView *>(tree)->sizeHintForColumn(0);
    header->setResizeContentsPrecision(precision);
    if (need > tree->columnWidth(0))
        tree->setColumnWidth(0, need);
}

} // namespace kv

#include "moc_groupmodel.cpp"
