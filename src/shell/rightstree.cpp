/*
 * Shows one person's permission or reference rows as a tree and writes edits back into the same
 * dataset. rebuild() creates the items and links them by key, then showStates() fills in ticks and
 * scope texts from the stored rows. An edit by the user arrives in itemEdited(), goes on to
 * toggle() or setScope(), which post it to the dataset, and ends in showStates() again, so the
 * widget mirrors the rows and holds no state of its own. drawing_ is raised while the code itself
 * writes to items, so that those writes are not taken for edits.
 */
#include "shell/rightstree.h"

#include "data/engine/dataset.h"
#include "shell/userlogic.h"

#include <QComboBox>
#include <QHash>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTabWidget>

namespace kv {

namespace {


// Tree items are sorted and nested, so their position says nothing about the dataset row; the k_id
// kept under this role on column 0 is the link back.
constexpr int KeyRole = Qt::UserRole + 1;

// Permission tree: tree column → flag (or -1 for the caption and scope columns).
int flagOfColumn(int column)
{
    // The column numbers follow the header labels set in the constructor, and the result indexes
    // both permitFlagFields() and PermitNode::flags. Moving a column means changing this switch,
    // fieldOfColumn() and the delegate columns together.
    switch (column) {
    case 1: return int(users::PermitFlag::Enter);
    case 2: return int(users::PermitFlag::New);
    case 4: return int(users::PermitFlag::Modify);
    case 6: return int(users::PermitFlag::Export);
    case 7: return int(users::PermitFlag::Price);
    default: return -1;
    }
}

// The scope cells are chosen from the three scopes.
class ScopeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The box is not editable, so only a listed scope can come out of it. It takes its accessible
    // name from the column header, because the cell itself has no label.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *box = new QComboBox(parent);
        box->addItems(RightsTree::scopes());
        box->setAccessibleName(index.model()->headerData(index.column(), Qt::Horizontal).toString());
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // In a box that is not editable this selects the entry with the same text and leaves the
        // selection alone when none matches.
        static_cast<QComboBox *>(editor)->setCurrentText(index.data().toString());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // Writing to the model raises itemChanged, and that signal is what carries the choice to
        // itemEdited() and on to setScope().
        model->setData(index, static_cast<QComboBox *>(editor)->currentText());
    }
};

// Captions and check boxes open no editor.
class NoEditor : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Qt's item flags hold for the whole row, so a row with an editable scope cell is editable in
    // every column; returning no editor keeps the other columns closed.
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override { return nullptr; }
};

} // namespace

const QStringList &RightsTree::scopes()
{
    // The chosen text itself is stored in the scope field, so renaming an entry here does not
    // rename what existing rows hold.
    static const QStringList l{QStringLiteral("全部"), QStringLiteral("本部门"), QStringLiteral("本人")};
    return l;
}

Dataset *RightsTree::rowsOf(Kind kind, const Db &db, Dataset *persons, bool batch, QObject *parent)
{
    const bool permit = kind == Kind::Permit;
    auto *rows = new Dataset(db, permit ? QStringLiteral("adodtstPermit") : QStringLiteral("adodtstReference"), parent);
    rows->setSql(permit ? QStringLiteral("select * from permit where person_id=:person_id order by k_id")
                        : QStringLiteral("select * from reference where person_id=:person_id order by id"));
    rows->setBatch(batch);
    // The dataset either collects edits for a later batch save or is read-only; there is no
    // variant that takes edits without a batch.
    rows->setReadOnly(!batch);
    rows->setMaster(persons, {QStringLiteral("person_id")}, {QStringLiteral("person_id")});
    return rows;
}

QTabWidget *RightsTree::pages(QWidget *parent, Dataset *permits, Dataset *references, bool readOnly,
                              RightsTree **permitTree, RightsTree **referenceTree)
{
    // Both trees are children of the tab widget and die with it, so the pointers handed back are
    // borrowed. Both output pointers are written without a test and must not be null.
    auto *tabs = new QTabWidget(parent);
    *permitTree = new RightsTree(Kind::Permit, permits, readOnly, tabs);
    *referenceTree = new RightsTree(Kind::Reference, references, readOnly, tabs);
    tabs->addTab(*permitTree, QStringLiteral("基本权限"));
    tabs->addTab(*referenceTree, QStringLiteral("引用资料权限"));
    return tabs;
}

RightsTree::RightsTree(Kind kind, Dataset *rows, bool readOnly, QWidget *parent)
    : QTreeWidget(parent), kind_(kind), rows_(rows), readOnly_(readOnly)
{
    if (kind_ == Kind::Permit) {
        setObjectName(QStringLiteral("dxDBTreeList1"));
        setAccessibleName(QStringLiteral("基本权限"));
        setHeaderLabels({QStringLiteral("功能模块"), QStringLiteral("进入"), QStringLiteral("新建资料"), QStringLiteral("查看资料"), QStringLiteral("修改"), QStringLiteral("修改资料"), QStringLiteral("打印"), QStringLiteral("显示价格")});
        // A view does not take ownership of its delegates; the tree as their parent deletes them,
        // and one delegate can serve several columns.
        auto *scopeEditor = new ScopeDelegate(this);
        setItemDelegateForColumn(3, scopeEditor);
        setItemDelegateForColumn(5, scopeEditor);
        auto *none = new NoEditor(this);
        for (int c : {0, 1, 2, 4, 6, 7})
            setItemDelegateForColumn(c, none);
    } else {
        setObjectName(QStringLiteral("dxDBTreeList2"));
        setAccessibleName(QStringLiteral("引用资料权限"));
        setHeaderLabels({QStringLiteral("功能模块"), QStringLiteral("引用范围")});
        setItemDelegateForColumn(0, new NoEditor(this));
        setItemDelegateForColumn(1, new ScopeDelegate(this));
    }
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    setUniformRowHeights(true);
    // The current cell moves across the columns too, so Space ticks a box from the keyboard.
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Read-only is enforced in three places: no edit triggers here, no editable or checkable flag
    // in rebuild(), and an early return in toggle() and setScope().
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                   | QAbstractItemView::SelectedClicked);
    // This connection exists before the first rebuild() below, so drawing_ must already shield
    // itemEdited() from the check states set there.
    connect(this, &QTreeWidget::itemChanged, this, &RightsTree::itemEdited);
    if (rows_) {
        connect(rows_, &Dataset::rowsReset, this, &RightsTree::rebuild);
        connect(rows_, &Dataset::closed, this, &RightsTree::rebuild);
    }
    rebuild();
}

// An empty name means that the column has no field, as for column 0, and setScope() refuses on it.
// In the permission tree column 3 gives scope and column 5 gives scope1.
QString RightsTree::fieldOfColumn(int column) const
{
    if (kind_ == Kind::Reference)
        return column == 1 ? QStringLiteral("scope") : QString();
    if (column == 3)
        return QStringLiteral("scope");
    if (column == 5)
        return QStringLiteral("scope1");
    const int f = flagOfColumn(column);
    return f >= 0 ? users::permitFlagFields().at(f) : QString();
}

void RightsTree::rebuild()
{
    drawing_ = true;
    clear();
    // Without a dataset or with a closed one the tree stays empty; the flag has to be lowered on
    // this way out too, or later edits would be ignored.
    if (!rows_ || !rows_->isOpen()) {
        drawing_ = false;
        return;
    }
    const int kIdx = rows_->fieldIndex(QStringLiteral("k_id")), pIdx = rows_->fieldIndex(QStringLiteral("p_id")),
              itemIdx = rows_->fieldIndex(QStringLiteral("item"));
    // Parents are linked in a second pass because a child may be read before its parent. With rows
    // (k_id 5, p_id 2) and then (k_id 2, p_id 1), item 2 does not exist yet when 5 is made.
    QHash<int, QTreeWidgetItem *> byKey;
    std::vector<std::pair<QTreeWidgetItem *, int>> parents;
    const int n = rows_->recordCount();
    for (int r = 0; r < n; ++r) {
        auto *item = new QTreeWidgetItem;
        const int k = rows_->valueAt(r, kIdx).toInt();
        item->setText(0, rows_->valueAt(r, itemIdx).toString().trimmed());
        item->setData(0, KeyRole, k);
        Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (!readOnly_)
            fl |= Qt::ItemIsEditable | (kind_ == Kind::Permit ? Qt::ItemIsUserCheckable : Qt::NoItemFlags);
        item->setFlags(fl);
        byKey.insert(k, item);
        parents.emplace_back(item, rows_->valueAt(r, pIdx).toInt());
    }
    for (auto &[item, p] : parents) {
        QTreeWidgetItem *parent = byKey.value(p);
        // A root with p_id -1 finds no parent and goes to the top level, and so does a row whose
        // parent is absent, so no row is lost. The second test keeps a row that names itself from
        // becoming its own child.
        if (parent && parent != item)
            parent->addChild(item);
        else
            addTopLevelItem(item);
    }
    sortItems(0, kind_ == Kind::Permit ? Qt::DescendingOrder : Qt::AscendingOrder);
    // drawing_ is a plain bool, not a counter: showStates() raises it again and lowers it at its
    // end, so no item may be written after that call.
    drawing_ = false;
    showStates();
    expandToDepth(0);
}

// The position of a node in the result equals its dataset row number. toggle() and showStates()
// rely on this, so no row may be skipped or reordered here.
std::vector<users::PermitNode> RightsTree::readNodes() const
{
    std::vector<users::PermitNode> nodes;
    if (!rows_ || !rows_->isOpen())
        return nodes;
    const int kIdx = rows_->fieldIndex(QStringLiteral("k_id")), pIdx = rows_->fieldIndex(QStringLiteral("p_id")),
              itemIdx = rows_->fieldIndex(QStringLiteral("item")), catIdx = rows_->fieldIndex(QStringLiteral("category"));
    std::vector<int> flagIdx;
    for (const QString &f : users::permitFlagFields())
        flagIdx.push_back(rows_->fieldIndex(f));
    for (int r = 0; r < rows_->recordCount(); ++r) {
        users::PermitNode node;
        node.kId = rows_->valueAt(r, kIdx).toInt();
        node.pId = rows_->valueAt(r, pIdx).toInt();
        node.item = rows_->valueAt(r, itemIdx).toString().trimmed();
        node.category = rows_->valueAt(r, catIdx).toString().trimmed();
        if (kind_ == Kind::Permit)
            for (int f = 0; f < users::PermitFlagCount; ++f) {
                // A null value has to stay unset, since toBool() would turn it into false and the
                // half tick would be lost.
                const QVariant v = rows_->valueAt(r, flagIdx[size_t(f)]);
                if (!v.isNull() && v.isValid())
                    node.flags[size_t(f)] = v.toBool();
            }
        nodes.push_back(node);
    }
    return nodes;
}

void RightsTree::showStates()
{
    if (!rows_ || !rows_->isOpen())
        return;
    drawing_ = true;
    const std::vector<users::PermitNode> nodes = readNodes();
    QHash<int, int> rowOfKey;
    for (int r = 0; r < int(nodes.size()); ++r)
        rowOfKey.insert(nodes[size_t(r)].kId, r);
    // This overwrites whatever the click left in the boxes with the stored values, also for rows
    // that the user did not touch but toggleFlag() changed.
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        QTreeWidgetItem *item = *it;
        const int r = rowOfKey.value(item->data(0, KeyRole).toInt(), -1);
        if (r < 0)
            continue;
        for (int c = 1; c < columnCount(); ++c) {
            const int flag = kind_ == Kind::Permit ? flagOfColumn(c) : -1;
            if (flag >= 0) {
                const std::optional<bool> v = nodes[size_t(r)].flags[size_t(flag)];
                item->setCheckState(c, !v ? Qt::PartiallyChecked : *v ? Qt::Checked : Qt::Unchecked);
            } else {
                item->setText(c, rows_->valueAt(r, rows_->fieldIndex(fieldOfColumn(c))).toString().trimmed());
            }
        }
    }
    drawing_ = false;
}

QTreeWidgetItem *RightsTree::itemForKey(int kId) const
{
    // The iterator takes only a non-const tree, hence the cast; nothing is changed here. The
    // search walks the items in tree order and returns the first match.
    for (QTreeWidgetItemIterator it(const_cast<RightsTree *>(this)); *it; ++it)
        if ((*it)->data(0, KeyRole).toInt() == kId)
            return *it;
    return nullptr;
}

// Const for the tree only: the dataset's current row moves. False means no dataset or no such key.
bool RightsTree::moveToKey(int kId) const
{
    return rows_ && rows_->locate(QStringLiteral("k_id"), kId);
}

void RightsTree::toggle(int kId, int column)
{
    const int flag = flagOfColumn(column);
    if (readOnly_ || kind_ != Kind::Permit || flag < 0 || !rows_ || !rows_->isOpen())
        return;
    // The tick starts from what the rows hold (the tree shows them as stored).
    std::vector<users::PermitNode> nodes = readNodes();
    const auto at = std::find_if(nodes.begin(), nodes.end(), [kId](const users::PermitNode &n) { return n.kId == kId; });
    if (at == nodes.end())
        return;
    const QString field = users::permitFlagFields().at(flag);
    // toggleFlag() alters nodes in place and returns the rows it changed, so the loop reads the
    // new values from nodes and posts each row singly.
    for (int r : users::toggleFlag(nodes, int(at - nodes.begin()), users::PermitFlag(flag))) {
        if (!rows_->moveTo(r))
            continue;
        const std::optional<bool> v = nodes[size_t(r)].flags[size_t(flag)];
        // An unset flag is written back as a typed null, not as false, so that the root can show
        // its half tick again.
        rows_->setValue(field, v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Bool)));
        rows_->post();
    }
    // The loop leaves the dataset on the last changed row; this returns it to the clicked one.
    moveToKey(kId);
    showStates();
}

void RightsTree::setScope(int kId, int column, const QString &scope)
{
    const QString field = fieldOfColumn(column);
    // Flag columns have a field name too, so they need their own test, or a scope text would land
    // in a flag field. moveToKey() stands last so that the current row moves only once the other
    // tests have passed.
    if (readOnly_ || field.isEmpty() || (kind_ == Kind::Permit && flagOfColumn(column) >= 0) || !moveToKey(kId))
        return;
    const QString s = scope.trimmed();
    // An unchanged scope is not posted, so choosing the same entry again leaves no pending change.
    // An empty text is stored as null.
    if (rows_->str(field) != s) {
        rows_->setValue(field, s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s));
        rows_->post();
    }
    showStates();
}

void RightsTree::itemEdited(QTreeWidgetItem *item, int column)
{
    if (drawing_ || !item)
        return;
    const int kId = item->data(0, KeyRole).toInt();
    // The box's new state is not read; toggle() works out the value from the stored row. A
    // half-ticked box, stored as null, therefore becomes ticked.
    if (kind_ == Kind::Permit && flagOfColumn(column) >= 0)
        toggle(kId, column);
    else if (column > 0)
        setScope(kId, column, item->text(column));
    else
        showStates();
}

} // namespace kv

#include "moc_rightstree.cpp"
