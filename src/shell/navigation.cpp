/*
 * Turns a person's permit rows into the navigation tree and maps a caption back to the permit item
 * its page checks. enteredItems reads the rows and adds display rows for the item families;
 * buildNavigation then walks the treeview rows in their stored order and hangs each entered row
 * under the node whose nodeid equals the row's pId. The caption functions below need no database,
 * but their lists must agree with the family tables and the treeview captions, since everything is
 * matched by text.
 */
#include "shell/navigation.h"

#include "data/engine/db.h"

#include <QSqlQuery>
#include <algorithm>

namespace kv {

namespace {


// Splits at blanks, so a caption that itself holds a blank cannot stand in these lists.
QStringList words(const char *s) { return QString::fromUtf8(s).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// Items that stand for a family of pages and are never leaves of a group.
const QStringList &neverListed()
{
    static const QStringList l = words("商品资料管理 客户信息 供应商信息 服务商信息 核销单管理");
    return l;
}

bool contains(const std::vector<EnteredItem> &rows, const QString &item)
{
    return std::any_of(rows.begin(), rows.end(), [&](const EnteredItem &r) {
        return r.item.compare(item, Qt::CaseInsensitive) == 0;
    });
}

bool hasParent(const std::vector<EnteredItem> &rows, int pId)
{
    return std::any_of(rows.begin(), rows.end(), [&](const EnteredItem &r) { return r.pId == pId; });
}

// Leaves under a group: the entered rows whose parent is `pId`, less `excluded` items.
std::vector<NavNode> leaves(const std::vector<EnteredItem> &rows, int pId, const QStringList &excluded)
{
    std::vector<NavNode> out;
    for (const EnteredItem &r : rows)
        if (r.pId == pId && !excluded.contains(r.item, Qt::CaseInsensitive))
            out.push_back({r.item, false, {}});
    return out;
}

NavNode group(const QString &caption, std::vector<NavNode> children = {})
{
    return {caption, true, std::move(children)};
}

struct TreeRow {
    QString item;
    int nodeId = 0;
    int level = 0;
};

// The query must select item, nodeid and nodelevel in this order, as the values are read by
// position. `ok` tells a failed query from one that found no rows; both return an empty vector.
std::vector<TreeRow> readTreeRows(const Db &db, const QString &sql, const QVariantMap &params, bool *ok, DbError *err)
{
    std::vector<TreeRow> rows;
    auto q = db.exec(sql, params, err);
    *ok = bool(q);
    if (!q)
        return rows;
    while (q->next())
        rows.push_back({q->value(0).toString().trimmed(), q->value(1).toInt(), q->value(2).toInt()});
    return rows;
}

} // namespace

std::vector<EnteredItem> enteredItems(const Db &db, const QString &personId, DbError *err)
{
    std::vector<EnteredItem> rows;
    // The enter flag is tested here rather than in SQL: stored true may be 1, -1 or a boolean.
    auto q = db.exec(QStringLiteral("select item, p_id, category, enter from permit where person_id=:person_id order by id"),
                     {{QStringLiteral("person_id"), personId}}, err);
    if (!q)
        return rows;
    while (q->next())
        if (q->value(3).toBool())
            rows.push_back({q->value(0).toString().trimmed(), q->value(1).toInt(), q->value(2).toString().trimmed()});

    struct Family {
        QStringList presentIf;
        QStringList items;
        int pId;
        const char *category;
    };
    // Holding one of the `presentIf` items adds all pages of that family under the fixed parent.
    // With 客户 entered, for example, 大客户, 重要客户, 潜在客户 and 特殊客户 are added with parent 29, and
    // buildNavigation shows them under the subgroup whose nodeid is 29. The numbers must therefore
    // match the nodeid values in treeview.
    static const std::vector<Family> families = {
        {words("客户信息 客户"), words("大客户 重要客户 潜在客户 特殊客户"), 29, "客户"},
        {words("供应商信息 供货商"), words("产品供应商 材料供应商"), 30, "客户"},
        {words("服务商信息 服务商"), words("货代船代 运输公司 快件公司"), 31, "客户"},
        {words("核销单管理"), verificationCaptions(), 27, "核销单管理"},
    };
    // The families are tested against this copy, so a display row added for one family cannot
    // bring in another, and `rows` can grow during the loop.
    const std::vector<EnteredItem> stored = rows;
    for (const Family &f : families) {
        if (std::none_of(f.presentIf.begin(), f.presentIf.end(), [&](const QString &i) { return contains(stored, i); }))
            continue;
        for (const QString &item : f.items)
            rows.push_back({item, f.pId, QString::fromUtf8(f.category)});
    }
    // The proforma invoices are listed with the export contract's rights: their page follows
    // it in its group.
    const QString exportContracts = QStringLiteral("出口合同");
    const auto exportRow = std::find_if(rows.begin(), rows.end(), [&](const EnteredItem &r) {
        return r.item.compare(exportContracts, Qt::CaseInsensitive) == 0;
    });
    // A stored row for the proforma page wins over the display row, so the page is not listed
    // twice. The new row takes the export contract's parent and so lands in the same group.
    if (exportRow != rows.end() && !contains(stored, proformaCaption()))
        rows.insert(exportRow + 1, {proformaCaption(), exportRow->pId, exportRow->category});
    return rows;
}

NavNode buildNavigation(const Db &db, const QString &personId, DbError *err)
{
    NavNode root = group(QStringLiteral("Korvalis"));
    DbError localErr;
    // The checks below need an error object even when the caller passes none. An empty result of
    // enteredItems is no sign of failure, because a person may simply have no entered items.
    DbError *e = err ? err : &localErr;
    const std::vector<EnteredItem> rows = enteredItems(db, personId, e);
    if (e->isSet())
        return root;

    bool ok = false;
    // The comparison with :hidden also drops rows whose item is null, as SQL does not count an
    // unknown result as a match. The sort by xh, then nodeid, becomes the order of the nodes under
    // the root.
    const auto treeRows = readTreeRows(
        db, QStringLiteral("select item, nodeid, nodelevel from treeview where item<>:hidden order by xh, nodeid"),
        {{QStringLiteral("hidden"), QStringLiteral("出口退税管理")}}, &ok, e);
    if (!ok)
        return root;

    for (const TreeRow &t : treeRows) {
        // Level 0 is a page directly under the root, level 1 a group and level 3 the business-data
        // group. A row of another level adds nothing here; the subgroups of 客户关系管理 are read by
        // their own query whatever their level.
        if (t.level == 0) {
            if (contains(rows, t.item))
                root.children.push_back({t.item, false, {}});
        } else if (t.level == 1 && t.item == QStringLiteral("客户关系管理")) {
            // 29, 30 and 31 are the parents that enteredItems gives to the customer, supplier and
            // service-provider pages. Without a row under one of them the whole group is left out
            // and the second query is saved.
            if (!hasParent(rows, 29) && !hasParent(rows, 30) && !hasParent(rows, 31))
                continue;
            const auto subs = readTreeRows(
                db, QStringLiteral("select item, nodeid, nodelevel from treeview where p_id=:p_id order by xh, nodeid"),
                {{QStringLiteral("p_id"), t.nodeId}}, &ok, e);
            if (!ok)
                return root;
            NavNode crm = group(t.item);
            static const QStringList excluded = words("商品资料管理 客户信息 供应商信息 服务商信息");
            for (const TreeRow &s : subs) {
                // The family items themselves are excluded, so a subgroup lists only its pages. A
                // subgroup left without pages is dropped.
                auto children = leaves(rows, s.nodeId, excluded);
                if (!children.empty())
                    crm.children.push_back(group(s.item, std::move(children)));
            }
            root.children.push_back(std::move(crm));
        } else if (t.level == 1) {
            auto children = leaves(rows, t.nodeId, neverListed());
            if (!children.empty())
                root.children.push_back(group(t.item, std::move(children)));
        } else if (t.level == 3) {
            // The business-data group with the commodity subgroup (node 3) at its top.
            if (!hasParent(rows, 2) && !hasParent(rows, 3))
                continue;
            NavNode data = group(t.item);
            if (hasParent(rows, 3))
                data.children.push_back(group(QStringLiteral("商品资料管理"), leaves(rows, 3, {})));
            // The temporary vector lives until the loop ends, so its nodes can be moved out. These
            // leaves follow the commodity subgroup added above.
            for (NavNode &leaf : leaves(rows, t.nodeId, neverListed()))
                data.children.push_back(std::move(leaf));
            root.children.push_back(std::move(data));
        }
    }
    return root;
}

// Writes the node before its children, so the text keeps the tree's order. A group at depth 1
// starts with two blanks and "+ ", and a page inside it with four blanks and no mark.
static void appendText(const NavNode &n, int depth, QString &out)
{
    out += QString(depth * 2, QLatin1Char(' ')) + (n.group ? QStringLiteral("+ ") : QString()) + n.caption
        + QLatin1Char('\n');
    for (const NavNode &c : n.children)
        appendText(c, depth + 1, out);
}

QString navigationText(const NavNode &root)
{
    QString out;
    appendText(root, 0, out);
    return out;
}

bool isGroupCaption(const QString &caption)
{
    // The blank at the end of the first literal matters: the compiler joins the two literals, and
    // without it 客户关系管理 and 商品资料管理 would become one word. The other lists split over two lines
    // need it too.
    static const QStringList groups = words("Korvalis 我的业务资料 我的合同 业务管理 单证处理 核销单管理 客户关系管理 "
                                            "商品资料管理 出货管理 应收应付管理 出口退税管理 今日提示");
    return groups.contains(caption);
}

bool isPartyPage(const QString &caption)
{
    static const QStringList pages = words("客户信息 大客户 重要客户 潜在客户 特殊客户 供应商信息 产品供应商 材料供应商 "
                                           "服务商信息 货代船代 快件公司 运输公司");
    return pages.contains(caption);
}

const QStringList &verificationCaptions()
{
    static const QStringList l = words("空白核销单登记 业务领单 交单登记 核销前处理 核销登记 逾期交单处理 逾期核销处理 "
                                       "已核销单据 全部核销单 查询统计 核销报盘");
    return l;
}

QString proformaCaption() { return QStringLiteral("形式发票"); }

QString permitItemFor(const QString &caption)
{
    // The group test comes first because 核销单管理 is both a group caption and a permit item. The
    // caption itself gives an empty result, while a page such as 核销登记 gives 核销单管理.
    if (caption.isEmpty() || isGroupCaption(caption))
        return {};
    if (verificationCaptions().contains(caption))
        return QStringLiteral("核销单管理");
    static const QStringList customers = words("客户信息 大客户 重要客户 特殊客户 潜在客户");
    static const QStringList suppliers = words("供应商信息 产品供应商 材料供应商");
    static const QStringList services = words("服务商信息 货代船代 运输公司 快件公司");
    if (customers.contains(caption))
        return QStringLiteral("客户");
    if (suppliers.contains(caption))
        return QStringLiteral("供货商");
    if (services.contains(caption))
        return QStringLiteral("服务商");
    if (caption == proformaCaption())
        return QStringLiteral("出口合同");
    // Every other page, the reminder items among them, checks its own item.
    return caption;
}

} // namespace kv
