/*
 * Turns a table of partner declarations into registered document kinds whose rows all live in
 * `customer`. Each kind gets a list page, the starting values of a new row, a load by `cust_id`,
 * the field rules and the function that opens its editor. The category text in `fenlei` decides
 * the permit item, the notes column and the editor class. `installPartnerKinds` walks the table
 * once and hands each finished kind over, so the lambdas stored in it run long after the loop has
 * ended.
 */
#include "masterdata/partners/kinds.h"

#include "data/rules/partnerrules.h"
#include "lists/documentkind.h"
#include "masterdata/partners/customeredit.h"
#include "masterdata/partners/shipagentedit.h"
#include "masterdata/partners/supplieredit.h"

namespace kv::partners {

namespace {

// One partner kind: its code, its category of `customer` and its sub-category (`xifeng`),
// and its list page: caption and title, the rows it lists, the captions of number, short name
// and name, whether it opens the partners' contracts and has a search.
struct PartnerDeclaration {
    int code;
    const char *catrgory; // "国外客户" or "国内客户"
    const char *fenlei;   // "客户", "供应商", "服务商"
    // The sub-category a new row starts with, which is separate from the page's filter: 3 lists
    // all rows of 客户 but starts a new one as 重要客户, just as 32 does.
    const char *xifeng;
    // `rows` is an SQL condition, on `fenlei` for a page that shows a whole category and on
    // `xifeng` for a page of one sub-category.
    const char *caption, *title, *rows, *number, *brief, *name;
    bool contracts = false; // opens adodtstCust_contract
    bool searchable = true;
};

// The values are matched by position, with the two flags last. So 35 and 37 add a single `true` to
// open contracts, while 30 has to write `false, false` to reach `searchable` and switch it off.
constexpr PartnerDeclaration kPartners[] = {
    {3, "国外客户", "客户", "重要客户", "客户信息", "当前功能：客户资料处理", "fenlei='客户'", "客户编号", "客户简称", "客户名称"},
    {31, "国外客户", "客户", "大客户", "大客户", "当前功能：大客户资料处理", "xifeng='大客户'", "客户编号", "客户简称", "客户名称"},
    {32, "国外客户", "客户", "重要客户", "重要客户", "当前功能：重要客户资料处理", "xifeng='重要客户'", "客户编号", "客户简称", "客户名称"},
    {33, "国外客户", "客户", "特殊客户", "特殊客户", "当前功能：特殊客户资料处理", "xifeng='特殊客户'", "客户编号", "客户简称", "客户名称"},
    {34, "国外客户", "客户", "潜在客户", "潜在客户", "当前功能：潜在客户资料处理", "xifeng='潜在客户'", "客户编号", "客户简称", "客户名称"},
    {35, "国内客户", "供应商", "产品供应商", "供应商信息", "当前功能：供应商资料处理", "fenlei='供应商'", "供应商编号", "供应商简称", "供应商名称",
     true},
    {36, "国内客户", "供应商", "产品供应商", "产品供应商", "当前功能：产品供应商资料处理", "xifeng='产品供应商'", "供应商编号", "供应商简称",
     "供应商名称"},
    {37, "国内客户", "供应商", "材料供应商", "材料供应商", "当前功能：材料供应商资料处理", "xifeng='材料供应商'", "供应商编号", "供应商简称",
     "供应商名称", true},
    {30, "国内客户", "服务商", "运输公司", "运输公司", "当前功能：运输公司资料处理", "xifeng='运输公司'", "运输公司编号", "运输公司简称",
     "运输公司名称", false, false},
    {38, "国内客户", "服务商", "货代船代", "服务商信息", "当前功能：服务商资料处理", "fenlei='服务商'", "服务商编号", "服务商简称", "服务商名称"},
    {39, "国内客户", "服务商", "货代船代", "货代船代", "当前功能：货代船代资料处理", "xifeng='货代船代'", "货代编号", "货代简称", "货代名称"},
    {41, "国内客户", "服务商", "快件公司", "快件公司", "当前功能：快件公司资料处理", "xifeng='快件公司'", "快件公司编号", "快件公司简称",
     "快件公司名称"},
};

// Builds the list page of one declaration. `item` is the permit name worked out by
// `installPartnerKinds`; for suppliers it is not the same text as `p.fenlei`.
lists::PageDescriptor partnerPage(const PartnerDeclaration &p, const QString &item)
{
    lists::PageDescriptor d = lists::makePage(p.code, p.caption, p.title, "TdtmdlBusiness.adodtstCustomer1", "dxDBGrid16", "cust_id",
                                              "select webadd,cust_id,customer,brief,state,scope,xifeng,leixing,fax,tel,email,notes,wdate,"
                                              "salesman,contactor,zip,msn,skype,mobile,laiyuan from customer{where}");
    d.item = item;
    d.conditions = {QString::fromUtf8(p.rows)};
    // These lists do not depend on the declaration: a customer page carries the supplier and
    // service-provider lists too.
    d.lists = {lists::makeList("TdtmdlBusiness.adodtstSupplier", "select * from customer", {QStringLiteral("fenlei='供应商'")}),
               lists::makeList("TdtmdlBusiness.adodtstShipagent", "select * from customer", {QStringLiteral("fenlei='服务商'")}),
               lists::makeList("TdtmdlBusiness.adodtstSampleFrom", "select * from samplefrom", {QStringLiteral("category='客户'")}, " order by item")};
    if (p.contracts)
        d.opens = {QStringLiteral("TdtmdlBusiness.adodtstCust_contract")};
    // Converted to QString before comparing, because `==` on the `const char *` members would
    // compare addresses and not text.
    const QString fenlei = QString::fromUtf8(p.fenlei);
    const bool customers = fenlei == QStringLiteral("客户");
    const bool suppliers = fenlei == QStringLiteral("供应商");
    using R = lists::ColumnRule;
    // Only the `notes` column varies by category: 客户说明 for customers, 厂商说明 for suppliers, and
    // hidden under 说明 for service providers. The first three captions come from the declaration.
    d.columns = {{QStringLiteral("cust_id"), QString::fromUtf8(p.number)},
                 {QStringLiteral("brief"), QString::fromUtf8(p.brief)},
                 {QStringLiteral("customer"), QString::fromUtf8(p.name)},
                 {QStringLiteral("webadd"), QStringLiteral("网址")},
                 {QStringLiteral("state"), QStringLiteral("国家")},
                 {QStringLiteral("scope"), QStringLiteral("经营范围")},
                 {QStringLiteral("contactor"), QStringLiteral("负责人")},
                 {QStringLiteral("xifeng"), QStringLiteral("细分")},
                 {QStringLiteral("leixing"), QStringLiteral("类型")},
                 {QStringLiteral("tel"), QStringLiteral("电话")},
                 {QStringLiteral("mobile"), QStringLiteral("手机")},
                 {QStringLiteral("fax"), QStringLiteral("传真")},
                 {QStringLiteral("email"), QStringLiteral("电子邮件")},
                 {QStringLiteral("msn"), QStringLiteral("MSN")},
                 {QStringLiteral("skype"), QStringLiteral("SKYPE")},
                 {QStringLiteral("wdate"), QStringLiteral("建立日期")},
                 {QStringLiteral("notes"), customers ? QStringLiteral("客户说明") : suppliers ? QStringLiteral("厂商说明") : QStringLiteral("说明"),
                  customers || suppliers ? R::Show : R::Hide},
                 {QStringLiteral("laiyuan"), QStringLiteral("来源")},
                 {QStringLiteral("salesman"), QStringLiteral("业务员")}};
    d.commands = lists::fixedCommands("履约 邮件");
    d.searchable = p.searchable;
    return d;
}

} // namespace

void installPartnerKinds()
{
    for (const PartnerDeclaration &p : kPartners) {
        lists::DocumentKind k;
        k.moduleCode = p.code;
        k.record.table = QStringLiteral("customer");
        k.record.keyColumn = QStringLiteral("cust_id");
        // The lambda holds a copy of the declaration, as it runs whenever a partner is created.
        // For 37 a new row gets today's date, 国内客户, 供应商 and 材料供应商.
        k.record.defaults = [p](numbering::Defaults &d) {
            d.put("wdate", d.today());
            d.text("catrgory", p.catrgory);
            d.text("fenlei", p.fenlei);
            d.text("xifeng", p.xifeng);
        };
        // The second dataset stays unnamed because the customer rules act on the header row alone.
        k.record.installRules = [](Dataset &header, Dataset &, const rules::RuleContext &ctx) {
            rules::installCustomerRules(header, ctx);
        };
        // Names the same `adodtstCustomer` dataset that `PartnerEditor::loadPartner` fills and the
        // editor then works on.
        k.loads = [](const QVariant &key) {
            return QList<lists::KeyedLoad>{lists::keyedLoad(QStringLiteral("TdtmdlBusiness.adodtstCustomer"), QStringLiteral("customer"),
                                                            QStringLiteral("cust_id"), key)};
        };
        k.editorLoads = true;
        // The category chooses both the permit item and the editor below. Suppliers are stored as
        // 供应商 but their permit item is 供货商, so the two words must not be merged; the other
        // categories use `fenlei` unchanged.
        const QString fenlei = QString::fromUtf8(p.fenlei);
        // The permit items of the partner pages and editors.
        k.rightsItem = k.title = fenlei == QStringLiteral("供应商") ? QStringLiteral("供货商") : fenlei;
        // Has to follow the line that sets `rightsItem`, since the page takes its permit item from
        // it.
        k.pages = {partnerPage(p, k.rightsItem)};
        if (fenlei == QStringLiteral("客户")) {
            k.editor = [](const lists::RecordRequest &r) {
                TfrmCustomerEdit::open(r.parent, r.key, TfrmCustomerEdit::Mode::Edit, r.list);
            };
        } else if (fenlei == QStringLiteral("供应商")) {
            k.editor = [](const lists::RecordRequest &r) { TfrmSupplier::open(r.parent, r.key, r.list); };
            // The picture browser of the supplier pages follows the open supplier editor's history.
            k.pictures = []() -> std::optional<pictures::PictureSource> {
                // The open editor is looked up at each call, so the source follows whichever
                // supplier window exists at that moment; without one there is no picture source.
                if (TfrmSupplier *ed = TfrmSupplier::instance())
                    return ed->pictureSource();
                return std::nullopt;
            };
        } else {
            // Reached by 30, 38, 39 and 41, the declarations whose `fenlei` is 服务商. A new category
            // would also land here unless it gets its own branch.
            k.editor = [](const lists::RecordRequest &r) { TfrmShipAgent::open(r.parent, r.key, r.list); };
        }
        lists::registerKind(std::move(k));
    }
}

} // namespace kv::partners
