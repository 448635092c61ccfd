#pragma once
// The commodity search ("查找商品") as data, on the search dialogs' criterion model
// (lists/search/searchmodel.h): its criteria in order, the query of each place its result
// goes, "全部" and the refusal of a search that narrows nothing.
//
//   CommoditySearchInput in{CommodityResult::Picker, rights.viewScope, /*all*/ false, db.kind(), entries};
//   lists::search::SearchBuild b = buildCommoditySearch(in);
//   if (!b.query) → show b.error (nothing ran)
//
// Texts match by "contains" without regard to letter case; the two prices are numbers,
// checked before anything runs; every value is bound. The view scope of the rights given
// starts the clause (全部: nothing, 本部门: the department, 本人: the person's records; any
// other scope searches nothing). "全部" drops every criterion, so the scope alone remains. A
// search with the whole catalogue in scope that narrows nothing and is not "全部" is refused
// with "请至少设定一个查询条件。".
#include "lists/search/searchmodel.h"
#include "data/rights.h"

#include <QList>
#include <QString>
#include <optional>

namespace kv::linesources {

// Where the result goes.
enum class CommodityResult {
    Page,           // the commodity page without thumbnails (adodtstCommodity2)
    PageThumbnails, // the commodity page with thumbnails (adodtstCommodity1, columns "a.")
    Picker,         // the commodity library picker (its own list, with the partners' names)
};

// The declared search for one place (criteria in the order they are applied).
const lists::search::SearchDialogSpec &commoditySearch(CommodityResult result);
// Index of a criterion by caption; -1 when there is none.
int commodityCriterion(const QString &caption);
// The four category criteria in their order (商品大类, 商品小类, 商品子类, 商品细类).
QList<int> categoryCriteria();

struct CommoditySearchInput {
    CommodityResult result = CommodityResult::Picker;
    int scopeLevel = ScopeMissing;   // the view scope of the rights searched with
    bool all = false;                // "全部"
    int dbKind = 1;
    QList<lists::search::Entry> entries; // one per criterion (missing: unticked)
};
lists::search::SearchBuild buildCommoditySearch(const CommoditySearchInput &in);

QString noCriterionText(); // "请至少设定一个查询条件。"

// The picker's list of the whole catalogue within a view scope ("重新提取数据").
lists::search::SearchBuild wholeCatalogue(int scopeLevel, int dbKind);

// Why a search opened from a document editor may not list commodities with the rights of
// "商品资料" read for it (no permit row, no entry right, or a scope that is none of the
// three); nullopt when it may.
std::optional<QString> catalogueRightsRefusal(const ItemRights &catalogue);

} // namespace kv::linesources
