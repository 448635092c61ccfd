/*
 * Turns one table of criteria into three dialog specifications that differ only in query and
 * column prefix, then hands a caller's input, with the specification it chose, to the general
 * search builder. The specifications are built once and shared, so a criterion has the same index
 * in each of them. The result is either a query or an error text; no statement is run here. A
 * separate check turns missing rights into a refusal text that a caller can show instead of
 * searching.
 */
#include "linesources/commoditysearch.h"

#include "lists/pagedescriptor.h"

namespace kv::linesources {

namespace search = lists::search;

namespace {


// The picker's list: every commodity column, and the short names of the customer and the
// factory, read by the list's own join.
const char *kPickerQuery =
    "select a.*, b.brief as buyer, f.brief as customer from commodity a"
    " left outer join customer b on b.cust_id=a.buyer_id"
    " left outer join customer f on f.cust_id=a.cust_id{where} order by a.bianhao";

// One row of the criteria table. The column is stored without a prefix because the same table
// serves queries with and without joins; declare() puts the prefix in front.
struct Declared {
    const char *caption, *column, *param, *objectName;
    search::Kind kind;
};

// The criteria in the order they are applied.
const Declared kCriteria[] = {
    {"公司货号", "bianhao", "p_bianhao", "Edit1", search::Kind::Text},
    {"客户货号", "khitem", "p_khitem", "Edit2", search::Kind::Text},
    {"工厂货号", "gcitem", "p_gcitem", "Edit3", search::Kind::Text},
    {"HS编码", "hscode", "p_hscode", "Edit4", search::Kind::Text},
    {"商品大类", "category", "p_category", "DBLookupComboBox1", search::Kind::FixedList},
    {"商品小类", "category1", "p_category1", "DBLookupComboBox2", search::Kind::FixedList},
    {"商品子类", "category2", "p_category2", "DBLookupComboBox3", search::Kind::FixedList},
    {"商品细类", "category3", "p_category3", "DBLookupComboBox4", search::Kind::FixedList},
    {"英文商品名称", "commodity", "p_commodity", "Edit5", search::Kind::Text},
    {"英文品名描述", "description", "p_description", "Edit6", search::Kind::Text},
    {"中文商品名称", "description_c", "p_description_c", "Edit7", search::Kind::Text},
    {"中文品名描述", "commodity_c", "p_commodity_c", "Edit8", search::Kind::Text},
    {"工厂价格", "rmbprice", "nPrice", "Edit9", search::Kind::NumberEqual},
    {"出口价格", "usdprice", "nPrice1", "Edit10", search::Kind::NumberEqual},
    {"供货商", "cust_id", "p_cust_id", "Edit11", search::Kind::Text},
    {"公司条形码", "codebar1", "p_codebar1", "Edit12", search::Kind::Text},
    {"客户条形码", "codebar2", "p_codebar2", "Edit13", search::Kind::Text},
    {"型号", "型号", "p_model", "Edit14", search::Kind::Text},
    {"备注", "remark", "p_remark", "Edit15", search::Kind::Text},
    {"业务员", "salesman", "p_salesman", "Edit16", search::Kind::Text},
    {"部门", "depart", "p_depart", "Edit17", search::Kind::Text},
};

// Chooses query and prefix before it walks the criteria, because each criterion's column is built
// from the prefix.
search::SearchDialogSpec declare(CommodityResult result)
{
    search::SearchDialogSpec spec;
    spec.windowClass = QStringLiteral("TfrmCommodityLocate");
    spec.title = QStringLiteral("查找商品");
    spec.codes = {1};
    spec.dosMove = true;
    spec.stayOnTop = true;
    spec.hint = QStringLiteral("请选定查找条件并输入相应数据");
    switch (result) {
    case CommodityResult::Page:
    case CommodityResult::PageThumbnails: {
        // When no page is described, query and prefix stay empty instead of a null pointer being
        // followed.
        const lists::PageDescriptor *page = lists::descriptorForCode(1, result == CommodityResult::PageThumbnails);
        spec.query = page ? page->sql : QString();
        spec.scopeColumn = page ? page->scopeColumn : QString();
        break;
    }
    case CommodityResult::Picker:
        spec.query = QString::fromUtf8(kPickerQuery);
        // The picker's query joins the customer table twice, so a bare cust_id would be ambiguous;
        // with this prefix the criterion becomes a.cust_id.
        spec.scopeColumn = QStringLiteral("a.");
        break;
    }
    // Every column is the commodity's, named with the query's prefix where it joins tables.
    for (const Declared &d : kCriteria) {
        // Starts as a text criterion with an empty column; kind, column and parameter are then
        // overwritten from the table row, so prices and fixed lists take the same path.
        search::Criterion c = search::text(d.caption, "", d.objectName);
        c.kind = d.kind;
        c.column = spec.scopeColumn + QString::fromUtf8(d.column);
        c.params = {QString::fromUtf8(d.param)};
        spec.criteria << c;
    }
    return spec;
}

} // namespace

// The first call builds all three specifications, and they live until the program ends, so a
// caller may keep the reference. Page descriptors are therefore read only once.
const search::SearchDialogSpec &commoditySearch(CommodityResult result)
{
    static const search::SearchDialogSpec page = declare(CommodityResult::Page);
    static const search::SearchDialogSpec thumbnails = declare(CommodityResult::PageThumbnails);
    static const search::SearchDialogSpec picker = declare(CommodityResult::Picker);
    switch (result) {
    case CommodityResult::Page: return page;
    case CommodityResult::PageThumbnails: return thumbnails;
    case CommodityResult::Picker: break;
    }
    return picker;
}

// Looks in the picker's specification, but the index holds for the page searches too. "公司货号" gives
// 0 and "商品大类" gives 4. Test for -1 before using the result as an index.
int commodityCriterion(const QString &caption)
{
    const auto &criteria = commoditySearch(CommodityResult::Picker).criteria;
    for (int i = 0; i < criteria.size(); ++i)
        if (criteria[i].caption == caption)
            return i;
    return -1;
}

QList<int> categoryCriteria()
{
    return {commodityCriterion(QStringLiteral("商品大类")), commodityCriterion(QStringLiteral("商品小类")), commodityCriterion(QStringLiteral("商品子类")),
            commodityCriterion(QStringLiteral("商品细类"))};
}

QString noCriterionText() { return QStringLiteral("请至少设定一个查询条件。"); }

// Recognises an empty search by the finished SQL, not by the entries: if the text equals the query
// with {where} removed, no condition was added. A change in how the placeholder is filled must
// keep that equality.
search::SearchBuild buildCommoditySearch(const CommoditySearchInput &in)
{
    const search::SearchDialogSpec &spec = commoditySearch(in.result);
    search::SearchInput s;
    s.moduleCode = 1;
    s.scopeLevel = in.scopeLevel;
    s.dbKind = in.dbKind;
    if (!in.all) // "全部": the scope alone
        s.entries = in.entries;
    search::SearchBuild b = search::buildSearch(spec, s);
    // A failed build passes on its own error. With "全部" or a narrower scope an unfiltered list is
    // acceptable, so the check below does not apply.
    if (!b.query || in.all || in.scopeLevel != ScopeAll)
        return b;
    // The whole catalogue in scope and nothing that narrows it.
    if (b.query->sql == QString(spec.query).replace(QStringLiteral("{where}"), QString()))
        return {std::nullopt, noCriterionText()};
    return b;
}

// Setting "all" keeps this call from being refused for lack of a criterion, even with the whole
// catalogue in scope.
search::SearchBuild wholeCatalogue(int scopeLevel, int dbKind)
{
    CommoditySearchInput in;
    in.result = CommodityResult::Picker;
    in.scopeLevel = scopeLevel;
    in.all = true;
    in.dbKind = dbKind;
    return buildCommoditySearch(in);
}

// The checks run from the most basic right to the narrowest, and the first that fails supplies the
// text.
std::optional<QString> catalogueRightsRefusal(const ItemRights &catalogue)
{
    if (!catalogue.found)
        return QStringLiteral("您没有“商品资料”的权限，不能查找商品。请与系统管理员联系。");
    if (!catalogue.enter)
        return QStringLiteral("您没有查看“商品资料”的权限，不能查找商品。");
    if (catalogue.viewScope != ScopeAll && catalogue.viewScope != ScopeDepart && catalogue.viewScope != ScopeOwn)
        return QStringLiteral("您对“商品资料”的查看范围没有设定，不能查找商品。请与系统管理员联系。");
    return std::nullopt;
}

} // namespace kv::linesources
