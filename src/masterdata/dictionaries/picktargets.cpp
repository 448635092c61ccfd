/*
 * Decides, by the opener's module code, which dataset and field a dictionary pick is written to,
 * and builds the target object that does it. The rule functions turn a code into plain data; the
 * target functions then find the dataset by name and wrap it as a writer. If the code has no place
 * or the dataset is not found, the writer is null: partner, clause and port targets are still
 * returned, so their list can open, while the HS and colour functions return null. Datasets and
 * edits captured for a write are held by QPointer, because the opener may go away first.
 * CategoryLevel, at the end, works out the parent of a commodity category.
 */
#include "masterdata/dictionaries/picktargets.h"

#include "data/datamodule.h"
#include "data/rules/hscode.h"
#include "data/rules/mainsupplier.h"

#include <QLineEdit>

#include <cstddef>

namespace kv::dict {

namespace {


// Prefixes of the full names that DataModule::find takes, with the dot included. The tables
// further down spell the full names out, so a renamed module has to be changed in both places.
const QString Business = QStringLiteral("TdtmdlBusiness.");
const QString Document = QStringLiteral("TdtmdlDocument.");

// Fills a rule from literals. `field` is where the value goes in the opener's dataset, `column`
// where it comes from in the picked row; unless told otherwise that is the partner's id.
PartnerRule partner(PartnerKind kind, const char *caption, const QString &dataset, const char *field,
                    const char *refCategory, const char *column = "cust_id")
{
    PartnerRule r;
    r.kind = kind;
    r.caption = QString::fromUtf8(caption);
    r.place = {dataset, QString::fromUtf8(field), QString::fromUtf8(column)};
    r.referenceCategory = QString::fromUtf8(refCategory);
    return r;
}

} // namespace

// ---- tables -----------------------------------------------------------------------------------

PartnerRule partnerRule(int code, const QString &selector, int documentPage)
{
    // The selector splits codes 1, 14 and 40 in two; the other codes ignore it. It is trimmed, so
    // " 1 " counts as "1".
    const bool one = selector.trimmed() == QLatin1String("1");
    const PartnerKind C = PartnerKind::Customers, S = PartnerKind::Suppliers;
    const char *suppliers = "供货厂商列表", *customers = "客户列表";
    switch (code) {
    case 1:
        // The commodity's main supplier needs more than one field written, so the flag sends
        // partnerTarget to mainSupplierTarget. Any other selector fills the current row of the
        // further suppliers.
        if (one) {
            PartnerRule r = partner(S, suppliers, Business + QStringLiteral("adodtstCommodity"), "cust_id", "商品资料");
            r.mainSupplier = true;
            return r;
        }
        return partner(S, suppliers, Business + QStringLiteral("adoOtherSupplier"), "supplier_id", "商品资料");
    // The inquiry page lists factories, the import-contract page foreign suppliers and the
    // sales-contract page domestic customers: the picker lists what the opener's page lists.
    case 2: return partner(C, customers, Business + QStringLiteral("adodtstPrice"), "cust_id", "报价单");
    // Kind and caption are independent: the kind selects the partners listed, the caption is only
    // the title. Here suppliers appear under the customers' title.
    case 20: return partner(S, customers, Business + QStringLiteral("adodtstPrice"), "cust_id", "询价单");
    case 4: return partner(C, customers, Business + QStringLiteral("adodtstContract"), "cust_id", "出口合同");
    case 6: return partner(S, customers, Business + QStringLiteral("adodtstContract"), "cust_id", "进口合同");
    case 11: return partner(C, customers, Business + QStringLiteral("adodtstContract"), "cust_id", "形式发票");
    case 5: return partner(S, suppliers, Business + QStringLiteral("adodtstContract"), "cust_id", "购货合同");
    case 7: return partner(C, suppliers, Business + QStringLiteral("adodtstContract"), "cust_id", "销售合同");
    case 13: return partner(S, suppliers, Business + QStringLiteral("adodtstContract"), "cust_id", "加工合同");
    case 14:
        return one ? partner(S, suppliers, Document + QStringLiteral("adodtstPayment"), "cust_id", "收付款登记")
                   : partner(PartnerKind::Related, "相关单位列表", Document + QStringLiteral("adodtstPayment"), "cust_id", "收付款登记");
    case 18:
    case 19:
        // Documents choose by page: page 0 fills the document's customer and page 4 the payment's
        // supplier. Every other page stores the supplier's name, not the id, in "subject", hence
        // the column "customer".
        if (documentPage == 0)
            return partner(C, customers, Document + QStringLiteral("adodtstDocument"), "cust_id", "单证处理");
        if (documentPage == 4)
            return partner(S, suppliers, Document + QStringLiteral("adodtstPayment"), "cust_id", "单证处理");
        return partner(S, suppliers, Business + QStringLiteral("adodtstPriceattch"), "subject", "单证处理", "customer");
    case 40:
        return one ? partner(C, customers, Business + QStringLiteral("adodtstSample"), "cust_id", "寄样管理")
                   : partner(S, "供应商列表", Business + QStringLiteral("adodtstSample"), "supplier_id", "寄样管理");
    case 80: return partner(C, customers, Document + QStringLiteral("adodtstFax"), "cust_id", "传真");
    case 81: return partner(S, suppliers, Document + QStringLiteral("adodtstPaymentApply"), "cust_id", "用款单");
    case 500:
    case 502: return partner(S, suppliers, Document + QStringLiteral("adodtstPayment"), "cust_id", "收付款登记");
    // A rule without a place, used by partnerTargetForEdits for its kind, caption and reference
    // category; the edits are the writer there.
    case 999: return partner(S, suppliers, {}, "", "商品资料");
    default: return {};
    }
}

QString referenceItem(PartnerKind kind)
{
    // Every kind except Suppliers counts as a customer here, Related and None included.
    return kind == PartnerKind::Suppliers ? QStringLiteral("供货商") : QStringLiteral("客户");
}

// ---- where each module's dictionaries write ----------------------------------------------------

namespace {

// The clause dictionary: the field a category of clause goes to, by module; a row without a
// category takes every category that has no row of its own.
struct ClausePlace {
    int code;
    const char *category;
    const char *dataset;
    const char *field;
};
// The row with the empty category is the catch-all: for these codes any clause other than the two
// named, such as "付款方式", goes to "payment".
#define KV_PRICE_CLAUSES(code)                                                                     \
    {code, "价格条款", "TdtmdlBusiness.adodtstPrice", "terms"},                                     \
    {code, "装运期限", "TdtmdlBusiness.adodtstPrice", "shipment"},                                  \
    {code, "", "TdtmdlBusiness.adodtstPrice", "payment"}
// Like the price clauses, with insurance as a third named category; the rest again ends in
// "payment".
#define KV_EXPORT_CLAUSES(code)                                                                    \
    {code, "价格条款", "TdtmdlBusiness.adodtstContract", "terms"},                                  \
    {code, "装运期限", "TdtmdlBusiness.adodtstContract", "shipment"},                               \
    {code, "保险条款", "TdtmdlBusiness.adodtstContract", "insurance"},                              \
    {code, "", "TdtmdlBusiness.adodtstContract", "payment"}
// There is no catch-all here, so a category outside these six gives an empty place and the pick
// writes nothing.
#define KV_PURCHASE_CLAUSES(code)                                                                  \
    {code, "交货时间", "TdtmdlBusiness.adodtstContract", "shipment"},                               \
    {code, "结算方式", "TdtmdlBusiness.adodtstContract", "payment"},                                \
    {code, "质量要求", "TdtmdlBusiness.adodtstContract", "quality"},                                \
    {code, "验收标准", "TdtmdlBusiness.adodtstContract", "inspect"},                                \
    {code, "包装要求", "TdtmdlBusiness.adodtstContract", "packing"},                                \
    {code, "其他条款", "TdtmdlBusiness.adodtstContract", "remark"}
// The rows of a code may stand in any order, because clauseRule looks at all of them before it
// settles for the catch-all. A code and category should occur once, since the first match wins.
constexpr ClausePlace kClausePlaces[] = {
    {1, "", "TdtmdlBusiness.adodtstCommodity", "package"},
    {304, "", "TdtmdlBusiness.adodtstPriceattch", "checkresult"},
    {305, "", "TdtmdlBusiness.adodtstPriceattch", "checkresult"},
    KV_PRICE_CLAUSES(2), KV_PRICE_CLAUSES(20),
    KV_EXPORT_CLAUSES(4), KV_EXPORT_CLAUSES(6), KV_EXPORT_CLAUSES(11),
    KV_PURCHASE_CLAUSES(5), KV_PURCHASE_CLAUSES(7), KV_PURCHASE_CLAUSES(13),
    {18, "价格条款", "TdtmdlDocument.adodtstDocument", "term"},
    {19, "价格条款", "TdtmdlDocument.adodtstDocument", "term"},
};
#undef KV_PRICE_CLAUSES
#undef KV_EXPORT_CLAUSES
#undef KV_PURCHASE_CLAUSES

// The port dictionary: the record a port goes to by module, whether its loading port is abroad
// (import contracts, proforma invoices: a picked "装运港" is their destination port and the
// other way round) and the name column it takes.
struct PortPlace {
    int code;
    const char *dataset;
    bool loadsAbroad;
    const char *name;
};
constexpr PortPlace kPortPlaces[] = {
    {2, "TdtmdlBusiness.adodtstPrice", false, "portname_e"},     {20, "TdtmdlBusiness.adodtstPrice", false, "portname_c"},
    {4, "TdtmdlBusiness.adodtstContract", false, "portname_e"},  {6, "TdtmdlBusiness.adodtstContract", true, "portname_e"},
    {11, "TdtmdlBusiness.adodtstContract", true, "portname_e"},  {18, "TdtmdlDocument.adodtstDocument", false, "portname_e"},
    {19, "TdtmdlDocument.adodtstDocument", false, "portname_e"}, {30, "TdtmdlDocument.adodtstFreight", false, "portname_e"},
    {38, "TdtmdlDocument.adodtstFreight", false, "portname_e"},  {39, "TdtmdlDocument.adodtstFreight", false, "portname_e"},
    {41, "TdtmdlDocument.adodtstFreight", false, "portname_e"},
};

// The customs code dictionary: the dataset a code goes to by module, and whether the pick also
// teaches the commodity its code (every line table does; the commodity itself does not).
struct HsPlace {
    int code;
    const char *dataset;
    bool teachCommodity;
};
constexpr HsPlace kHsPlaces[] = {
    {1, "TdtmdlBusiness.adodtstCommodity", false}, {2, "TdtmdlBusiness.adodtstPricelst", true},
    {20, "TdtmdlBusiness.adodtstPricelst", true},  {4, "TdtmdlBusiness.adodtstCdetails", true},
    {5, "TdtmdlBusiness.adodtstCdetails", true},   {6, "TdtmdlBusiness.adodtstCdetails", true},
    {7, "TdtmdlBusiness.adodtstCdetails", true},   {11, "TdtmdlBusiness.adodtstCdetails", true},
    {13, "TdtmdlBusiness.adodtstCdetails", true},  {18, "TdtmdlDocument.adodtstDetails", true},
    {19, "TdtmdlDocument.adodtstDetails", true},
};

// The colour dictionary: the commodity's own colour; every other module an assortment row's.
struct ColourPlace {
    int code;
    const char *dataset;
    const char *field;
};
constexpr ColourPlace kColourPlaces[] = {{1, "TdtmdlBusiness.adodtstCommodity", "color"}};
// The fallback for codes without a row of their own. It stands outside the table, so its code 0 is
// never compared.
constexpr ColourPlace kOtherColourPlace{0, "TdtmdlDocument.adodtstAssort", "colorno"};

// Returns the first row with the code, or nullptr. N is deduced from the array, so a table can
// grow without a count to maintain; the row type only needs a member `code`.
template <class Row, std::size_t N> const Row *rowOf(const Row (&rows)[N], int code)
{
    for (const Row &r : rows)
        if (r.code == code)
            return &r;
    return nullptr;
}

} // namespace

PickPlace clauseRule(int code, const QString &category)
{
    const QString c = category.trimmed();
    const ClausePlace *any = nullptr;
    for (const ClausePlace &p : kClausePlaces) {
        if (p.code != code)
            continue;
        // An exact category returns at once; the catch-all is only remembered and used after the
        // loop. Code 4 with "保险条款" gives "insurance", code 4 with "付款方式" gives "payment", and code
        // 18 with "付款方式" gives an empty place.
        if (c == QString::fromUtf8(p.category))
            return {QString::fromUtf8(p.dataset), QString::fromUtf8(p.field), QStringLiteral("terms")};
        if (!*p.category)
            any = &p;
    }
    if (!any)
        return {};
    return {QString::fromUtf8(any->dataset), QString::fromUtf8(any->field), QStringLiteral("terms")};
}

QString portList(const QString &portCategory)
{
    // There are just two lists, so every text but "装运港", an empty one included, means the
    // destination list.
    return portCategory.trimmed() == QStringLiteral("装运港") ? QStringLiteral("装运港") : QStringLiteral("目的港");
}

PickPlace portRule(int code, const QString &portCategory)
{
    const PortPlace *p = rowOf(kPortPlaces, code);
    if (!p)
        return {};
    const bool loading = portList(portCategory) == QStringLiteral("装运港");
    // The comparison works as an exclusive or. For code 4 (false) a "装运港" is a loading port and
    // goes to "loadport"; for code 6 (true) the same pick goes to "destport", and a "目的港" to
    // "loadport".
    const bool toLoadPort = loading != p->loadsAbroad;
    return {QString::fromUtf8(p->dataset), toLoadPort ? QStringLiteral("loadport") : QStringLiteral("destport"), QString::fromUtf8(p->name)};
}

HsRule hsRule(int code)
{
    const HsPlace *p = rowOf(kHsPlaces, code);
    if (!p)
        return {};
    return {QString::fromUtf8(p->dataset), p->teachCommodity};
}

PickPlace colourRule(int code)
{
    const ColourPlace *own = rowOf(kColourPlaces, code);
    // Unlike the other rules this one never comes back empty: a code without a row takes the
    // assortment's colour number.
    const ColourPlace &p = own ? *own : kOtherColourPlace;
    return {QString::fromUtf8(p.dataset), QString::fromUtf8(p.field), QStringLiteral("color_e")};
}

// ---- targets ----------------------------------------------------------------------------------

ListPickTarget::ListPickTarget(forms::PickTargetPtr writer, QString list)
    : writer_(std::move(writer)), list_(std::move(list))
{
}

std::optional<QString> ListPickTarget::refusal() const
{
    // The target's own refusal comes first, then the writer's. A missing writer is no refusal,
    // which lets the window close although nothing is taken.
    if (auto own = PickTarget::refusal())
        return own;
    return writer_ ? writer_->refusal() : std::nullopt;
}

bool ListPickTarget::pick(const forms::PickRow &row, QString *message)
{
    // Without a writer the answer is false and `message` is left untouched.
    return writer_ && writer_->pick(row, message);
}

PartnerPickTarget::PartnerPickTarget(forms::PickTargetPtr writer, PartnerKind kind, QString caption,
                                     QString referenceCategory)
    : ListPickTarget(std::move(writer), referenceItem(kind)), kind_(kind), caption_(std::move(caption)),
      referenceCategory_(std::move(referenceCategory))
{
}

// The common step from rule to writer. The dataset is looked up now, not at the time of the pick,
// and null means that there is nothing to write to.
forms::PickTargetPtr placeTarget(const PickPlace &place)
{
    if (place.isEmpty())
        return nullptr;
    Dataset *ds = DataModule::find(place.dataset);
    if (!ds)
        return nullptr;
    return std::make_shared<forms::FieldPickTarget>(ds, place.field, place.column);
}

forms::PickTargetPtr mainSupplierTarget(Dataset *commodity, Dataset *suppliers)
{
    // The target can outlive the datasets, so the function holds weak pointers and tests them at
    // each pick.
    QPointer<Dataset> c(commodity), s(suppliers);
    auto write = [c, s](const forms::PickRow &row, QString *message) {
        if (!c || !s || c->recNo() < 0) {
            if (message)
                *message = QStringLiteral("没有可以写入的当前记录。");
            return false;
        }
        const QString supplier = row.value(QStringLiteral("cust_id")).toString().trimmed();
        // A partner row without an id writes nothing and gives no message.
        if (supplier.isEmpty())
            return false;
        // The commodity's own field is set first, then the supplier rows are brought in line under
        // its "bianhao". If that second step fails, the field keeps the new supplier and the pick
        // still counts as done; the message then reports the error alongside a result of true.
        c->setValue(QStringLiteral("cust_id"), supplier);
        DbError err;
        if (!rules::setMainSupplier(*s, c->str(QStringLiteral("bianhao")), supplier, &err)) {
            if (message)
                *message = err.message + QLatin1Char(' ') + err.cause;
        }
        return true;
    };
    // The second function tells whether the target is still usable: both datasets exist and the
    // commodity is open.
    return std::make_shared<forms::FunctionPickTarget>(write, [c, s] { return c && s && c->isOpen(); });
}

PartnerTargetPtr partnerTarget(int moduleCode, const QString &selector, int documentPage)
{
    const PartnerRule r = partnerRule(moduleCode, selector, documentPage);
    forms::PickTargetPtr writer;
    // The main supplier touches two datasets, the commodity named by the rule and the further
    // suppliers, so a plain field target is not enough.
    if (r.mainSupplier)
        writer = mainSupplierTarget(DataModule::find(r.place.dataset), DataModule::find(Business + QStringLiteral("adoOtherSupplier")));
    else
        writer = placeTarget(r.place);
    // Returned even when the writer is null: the picker needs the kind and caption to show its
    // list.
    return std::make_shared<PartnerPickTarget>(writer, r.kind, r.caption, r.referenceCategory);
}

PartnerTargetPtr partnerTargetForEdits(QLineEdit *nameEdit, QLineEdit *idEdit)
{
    QPointer<QLineEdit> name(nameEdit), id(idEdit);
    auto write = [name, id](const forms::PickRow &row, QString *) {
        // Both edits must still exist; otherwise neither is filled, so name and id cannot come
        // from different partners.
        if (!name || !id)
            return false;
        name->setText(row.value(QStringLiteral("customer")).toString());
        id->setText(row.value(QStringLiteral("cust_id")).toString());
        return true;
    };
    const PartnerRule r = partnerRule(999);
    return std::make_shared<PartnerPickTarget>(
        std::make_shared<forms::FunctionPickTarget>(write, [name, id] { return name && id; }), r.kind, r.caption,
        r.referenceCategory);
}

ListTargetPtr clauseTarget(int moduleCode, const QString &category)
{
    // The trimmed category names the list to open even when the module has no field for it.
    return std::make_shared<ListPickTarget>(placeTarget(clauseRule(moduleCode, category)), category.trimmed());
}

ListTargetPtr portTarget(int moduleCode, const QString &portCategory)
{
    // The list keeps the port's own category, while portRule may send the pick to the opposite
    // field: code 6 with "装运港" opens the loading ports and writes "destport".
    return std::make_shared<ListPickTarget>(placeTarget(portRule(moduleCode, portCategory)), portList(portCategory));
}

forms::PickTargetPtr hsTarget(int moduleCode)
{
    const HsRule r = hsRule(moduleCode);
    if (r.isEmpty())
        return nullptr;
    Dataset *line = DataModule::find(r.dataset);
    if (!line)
        return nullptr;
    // Code and rate are written together, so the line cannot keep the old rate beside a new code.
    auto field = std::make_shared<forms::FieldPickTarget>(
        line, QList<forms::FieldPickTarget::Mapping>{{QStringLiteral("hscode"), QStringLiteral("hscode")},
                                                      {QStringLiteral("taxrate"), QStringLiteral("taxrate")}});
    // The commodity itself needs only the two fields; the line tables go on to update the
    // commodity as well.
    if (!r.teachCommodity)
        return field;
    QPointer<Dataset> ds(line);
    auto write = [field, ds](const forms::PickRow &row, QString *message) {
        // The commodity is updated only after the line has accepted the row; a refused pick leaves
        // both as they were.
        if (!field->pick(row, message))
            return false;
        DbError err;
        // The order of the condition matters: ChangeTaxrate has to run even when the caller passes
        // no message. Its failure is only reported, because the line already holds the new code.
        // The cause is shown if there is one, else the general message.
        if (!rules::ChangeTaxrate(ds->db(), *ds, &err) && message)
            *message = QStringLiteral("商品库中该商品的HS编码未能更新：") + (err.cause.isEmpty() ? err.message : err.cause);
        return true;
    };
    // Both functions share ownership of the field target, which keeps it alive as long as this
    // one.
    return std::make_shared<forms::FunctionPickTarget>(write, [field] { return field->alive(); });
}

forms::PickTargetPtr colourTarget(int moduleCode)
{
    return placeTarget(colourRule(moduleCode));
}

// ---- category level -------------------------------------------------------------------------------

int CategoryLevel::depth() const
{
    // The position in this list is the depth: "大类" is 1 and "细类" is 4. A level that is not listed
    // gives 0, and the functions below then answer with empty texts.
    static const char *const levels[] = {"大类", "小类", "子类", "细类"};
    for (int i = 0; i < 4; ++i)
        if (level.trimmed() == QString::fromUtf8(levels[i]))
            return i + 1;
    return 0;
}

QString CategoryLevel::parentField() const
{
    // Names the commodity field one level up: "子类" has depth 3 and hangs under "category1". The
    // top level and an unknown one have no such field.
    switch (depth()) {
    case 2: return QStringLiteral("category");
    case 3: return QStringLiteral("category1");
    case 4: return QStringLiteral("category2");
    default: return {};
    }
}

QString CategoryLevel::parentValue() const
{
    // Top categories have no parent in the commodity; they hang under the fixed value "0", so
    // their parent is never missing.
    if (depth() == 1)
        return QStringLiteral("0");
    const QString field = parentField();
    // An empty answer covers both an unknown level and a commodity that is absent, closed or
    // without a current row.
    if (field.isEmpty() || !commodity || !commodity->isOpen() || commodity->recNo() < 0)
        return {};
    return commodity->str(field);
}

QString CategoryLevel::missingParentText() const
{
    // The top level and an unknown level ask for nothing.
    if (depth() <= 1 || !parentValue().isEmpty())
        return {};
    static const char *const texts[] = {"", "请先输入商品大类", "请先输入商品小类", "请先输入商品子类"};
    // Depth is at least 2 here, so the first text is only a filler. Depth 3 takes texts[2], which
    // asks for the "小类" above it.
    return QString::fromUtf8(texts[depth() - 1]);
}

} // namespace kv::dict
