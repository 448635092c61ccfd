/*
 * Builds the category tree of the commodity page from the values in use in the catalogue. One
 * query reads the top categories, three more read parent and value pairs for the levels below, and
 * each of them carries the same kind of scope and period filter. The rows are then joined in
 * memory by the parent's text; a failed query ends the build with nullopt.
 */
#include "masterdata/catalogue/cataloguetree.h"

#include "lists/listfilter.h"

#include <QHash>
#include <QSqlQuery>

namespace kv::catalogue {

namespace {

const char *const kLevelColumns[] = {"category", "category1", "category2", "category3"};

// The filter of every level: view scope and period on the catalogue row, and the level's own
// column not empty.
BoundQuery levelFilter(const TreeInput &in, const QString &column)
{
    lists::PageFilterInput f;
    f.scopeLevel = in.scopeLevel;
    f.column = QStringLiteral("a.");
    f.periodOn = in.periodOn;
    f.dateColumn = QStringLiteral("a.wdate");
    f.periodStart = in.periodStart;
    f.periodEnd = in.periodEnd;
    // This drops NULL as well as empty values, since NULL<>'' is not true in SQL.
    f.conditions << QStringLiteral("a.%1<>''").arg(column);
    return lists::pageFilter(f);
}

} // namespace

QString rootCaption() { return QStringLiteral("所有商品"); }

std::optional<CategoryNode> MakeCommodityTree(const Db &db, const TreeInput &in, DbError *err)
{
    CategoryNode root{rootCaption(), 0, {}};
    // Level 1: the top-level categories in use.
    {
        const BoundQuery f = levelFilter(in, QLatin1String(kLevelColumns[0]));
        auto q = db.exec(QStringLiteral("select distinct a.category from commodity a%1 order by a.category").arg(f.sql), f.params, err);
        if (!q)
            return std::nullopt;
        while (q->next())
            root.children.append({q->value(0).toString(), 1, {}});
    }
    // Levels 2 to 4: (parent, value) pairs of the values in use, grouped by parent.
    QList<QHash<QString, QStringList>> byParent;
    for (int level = 2; level <= 4; ++level) {
        const QString column = QLatin1String(kLevelColumns[level - 1]);
        const BoundQuery f = levelFilter(in, column);
        auto q = db.exec(QStringLiteral("select distinct b.parent, a.%1 from commodity a inner join commoditycategory b on b.item=a.%1%2"
                                        " order by b.parent, a.%1")
                             .arg(column, f.sql),
                         f.params, err);
        if (!q)
            return std::nullopt;
        QHash<QString, QStringList> children;
        while (q->next())
            children[q->value(0).toString()].append(q->value(1).toString());
        // The order of appending matters: index 0 holds level 2, index 1 level 3 and index 2 level
        // 4, as grow() expects.
        byParent.append(children);
    }
    std::function<void(CategoryNode &)> grow = [&](CategoryNode &node) {
        // Stopping at level 4 keeps at(level - 1) within the three entries. A level 1 node reads
        // at(0), the level 2 values; a text without an entry yields an empty list and stays a
        // leaf.
        if (node.level >= 4)
            return;
        for (const QString &child : byParent.at(node.level - 1).value(node.text))
            node.children.append({child, node.level + 1, {}});
        for (CategoryNode &c : node.children)
            grow(c);
    };
    for (CategoryNode &top : root.children)
        grow(top);
    return root;
}

} // namespace kv::catalogue
