#pragma once
// The two rights trees of a person, drawn from a dataset of his `permit` or `reference`
// rows (key k_id, parent p_id, root -1). The permission tree shows the five flags as check
// boxes (a flag without a value half-ticked) and the two scopes, every row as stored; a tick
// goes through users::toggleFlag, so the root and the groups tick and clear their rows and any
// other row changes only itself. The
// reference tree shows the scope of each row. Edits go into the dataset; the owner saves.
// Read-only trees show the same and change nothing.
#include "shell/userlogic.h"

#include <QTreeWidget>

class QTabWidget;

namespace kv {

class Dataset;
class Db;

class RightsTree : public QTreeWidget {
    Q_OBJECT
public:
    enum class Kind { Permit, Reference };
    RightsTree(Kind kind, Dataset *rows, bool readOnly, QWidget *parent = nullptr);

    // Draws the tree again from the dataset's rows.
    void rebuild();
    // The tree item of the row with that k_id (for tests and callers).
    QTreeWidgetItem *itemForKey(int kId) const;
    // Permission tree columns: 0 功能模块, 1 进入, 2 新建资料, 3 查看资料, 4 修改, 5 修改资料,
    // 6 打印, 7 显示价格. Reference tree: 0 功能模块, 1 引用范围.
    // Ticks or clears a flag column of a row as a click does.
    void toggle(int kId, int column);
    // Sets a scope column of a row (permit: 3 "查看资料", 5 "修改资料"; reference: 1).
    void setScope(int kId, int column, const QString &scope);
    // The scopes a scope cell offers.
    static const QStringList &scopes();
    // A dataset of the rows of that kind of the person on the current row of `persons`
    // (permit rows by k_id, reference rows in the order they were added).
    static Dataset *rowsOf(Kind kind, const Db &db, Dataset *persons, bool batch, QObject *parent);
    // The pages "基本权限" and "引用资料权限" with a tree each.
    static QTabWidget *pages(QWidget *parent, Dataset *permits, Dataset *references, bool readOnly,
                             RightsTree **permitTree, RightsTree **referenceTree);

private:
    void itemEdited(QTreeWidgetItem *item, int column);
    void showStates();
    std::vector<users::PermitNode> readNodes() const;
    bool moveToKey(int kId) const;
    QString fieldOfColumn(int column) const;

    Kind kind_;
    Dataset *rows_;
    bool readOnly_;
    bool drawing_ = false;
};

} // namespace kv
