#include "masterdata/partners/kinds.h"

#include "data/rules/partnerrules.h"
#include "lists/documentkind.h"
#include "masterdata/partners/customeredit.h"
#include "masterdata/partners/shipagentedit.h"
#include "masterdata/partners/supplieredit.h"

namespace kv::partners {

namespace {

// One partner kind: its code, its category of `customer` and its sub-category (`xifeng`).
struct PartnerDeclaration {
    int code;
    const char *catrgory; // "国外客户" or "国内客户"
    const char *fenlei;   // "客户", "供应商", "服务商"
    const char *xifeng;
};

constexpr PartnerDeclaration kPartners[] = {
    {3, "国外客户", "客户", "重要客户"},       {31, "国外客户", "客户", "大客户"},
    {32, "国外客户", "客户", "重要客户"},      {33, "国外客户", "客户", "特殊客户"},
    {34, "国外客户", "客户", "潜在客户"},      {35, "国内客户", "供应商", "产品供应商"},
    {36, "国内客户", "供应商", "产品供应商"},  {37, "国内客户", "供应商", "材料供应商"},
    {30, "国内客户", "服务商", "运输公司"},    {38, "国内客户", "服务商", "货代船代"},
    {39, "国内客户", "服务商", "货代船代"},    {41, "国内客户", "服务商", "快件公司"},
};

} // namespace

void installPartnerKinds()
{
    for (const PartnerDeclaration &p : kPartners) {
        lists::DocumentKind k;
        k.moduleCode = p.code;
        k.record.table = QStringLiteral("customer");
        k.record.keyColumn = QStringLiteral("cust_id");
        k.record.defaults = [p](numbering::Defaults &d) {
            d.put("wdate", d.today());
            d.text("catrgory", p.catrgory);
            d.text("fenlei", p.fenlei);
            d.text("xifeng", p.xifeng);
        };
        k.record.installRules = [](Dataset &header, Dataset &, const rules::RuleContext &ctx) {
            rules::installCustomerRules(header, ctx);
        };
        k.loads = [](const QVariant &key) {
            return QList<lists::KeyedLoad>{lists::keyedLoad(QStringLiteral("TdtmdlBusiness.adodtstCustomer"), QStringLiteral("customer"),
                                                            QStringLiteral("cust_id"), key)};
        };
        k.editorLoads = true;
        const QString fenlei = QString::fromUtf8(p.fenlei);
        // The permit items of the partner pages and editors.
        k.rightsItem = k.title = fenlei == QStringLiteral("供应商") ? QStringLiteral("供货商") : fenlei;
        if (fenlei == QStringLiteral("客户")) {
            k.editor = [](const lists::RecordRequest &r) {
                TfrmCustomerEdit::open(r.parent, r.key, TfrmCustomerEdit::Mode::Edit, r.list);
            };
        } else if (fenlei == QStringLiteral("供应商")) {
            k.editor = [](const lists::RecordRequest &r) { TfrmSupplier::open(r.parent, r.key, r.list); };
            // The picture browser of the supplier pages follows the open supplier editor's history.
            k.pictures = []() -> std::optional<pictures::PictureSource> {
                if (TfrmSupplier *ed = TfrmSupplier::instance())
                    return ed->pictureSource();
                return std::nullopt;
            };
        } else {
            k.editor = [](const lists::RecordRequest &r) { TfrmShipAgent::open(r.parent, r.key, r.list); };
        }
        lists::registerKind(std::move(k));
    }
}

} // namespace kv::partners
