#pragma once
// The category tree of the commodity page: "所有商品" over the four category levels of the
// catalogue (`category`, `category1`, `category2`, `category3`), within the person's view
// scope and the page's period. A lower level lists the values used in the catalogue whose
// `commoditycategory` row names the node above as parent; a category without a parent row
// is never listed below a node. One bound query per level, the tree assembled here.
//
//   TreeInput in{.scopeLevel = rights.viewScope, .periodOn = …, .periodStart = …, .periodEnd = …};
//   std::optional<CategoryNode> root = MakeCommodityTree(db, in, &err);
#include "data/engine/db.h"
#include "data/levels.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace kv::catalogue {

struct CategoryNode {
    QString text;
    int level = 0; // 0 the root "所有商品", 1 to 4 the category levels
    QList<CategoryNode> children;
};

struct TreeInput {
    int scopeLevel = ScopeMissing; // the page's view scope; an unknown one gives the root alone
    bool periodOn = false;         // a dated period choice: wdate between periodStart and periodEnd
    QDate periodStart, periodEnd;
};

QString rootCaption(); // "所有商品"

// The tree; nullopt with *err when a level's query fails.
std::optional<CategoryNode> MakeCommodityTree(const Db &db, const TreeInput &in, DbError *err = nullptr);

} // namespace kv::catalogue
