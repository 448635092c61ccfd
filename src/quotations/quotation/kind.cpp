/*
 * Describes the two document kinds, quotation and inquiry, as data that the list pages, the editor
 * and the outputs work from. The inquiry's spec starts as a copy of the quotation's and overwrites
 * what differs; declareRecord then adds numbering, copying, loading and the list page to either,
 * steered by a flag. Each finished spec is built once, on first use, and shared from then on. Both
 * kinds live in the same tables and are told apart by the category text, so that text has to agree
 * between the page filter and the defaults of a new record. The command lists take their titles
 * from the kind.
 */
#include "quotations/quotation/kind.h"

#include "data/rules/contractrules.h"
#include "data/rules/quotationrules.h"
#include "quotations/quotation/quotationedit.h"

namespace kv::quotations {

namespace {

// Builds the list page of either kind over the table price. The "{where}" placeholder sits in the
// inner select, so filters name the columns of price directly, and the note and date subqueries
// run on the rows that select returns. Attachment rows without a date supply neither value.
lists::PageDescriptor quotationPage(bool inquiry)
{
    lists::PageDescriptor d = inquiry
        ? lists::makePage(20, "询价单", "当前功能：询价单处理", "TdtmdlBusiness.adodtstPrice1", "dxDBGrid3", "pricelist_id", "")
        : lists::makePage(2, "报价单", "当前功能：报价单处理", "TdtmdlBusiness.adodtstPrice1", "dxDBGrid3", "pricelist_id", "");
    // Each quotation once, with the note of its latest attachment row ("跟进中说明") and that
    // row's date; of rows that share the latest date the one entered last counts.
    d.sql = QStringLiteral("select a.*, (select t.checkresult from priceatch t where t.pricelist_id=a.pricelist_id"
              " and t.wdate is not null order by t.wdate desc, t.id desc limit 1) as trace,"
              " (select max(t.wdate) from priceatch t where t.pricelist_id=a.pricelist_id) as tracedate"
              " from (select id,yjamt,yccost,yjusdrate,company_id,pricelist_id,wdate,cust_id,salesman,depart,zt,spr,sprq,"
              "zx,zxsm,expiry,inquiryfrom,comcategory from price{where}) a order by a.wdate desc, a.pricelist_id");
    d.dateColumn = QStringLiteral("wdate");
    // The only thing that separates the two lists, as both read the same table. The text must
    // equal the category that declareRecord gives a new record, or a new document would not appear
    // in its own list.
    d.conditions = {inquiry ? QStringLiteral("category='询价'") : QStringLiteral("category='报价'")};
    // The partner list follows the kind: suppliers for an inquiry, customers for a quotation. The
    // other two lists are the same for both.
    d.lists = {inquiry ? lists::makeRefList("TdtmdlBusiness.adodtstCustomer", {QStringLiteral("fenlei='供应商'")}, "供货商", "询价单")
                       : lists::makeRefList("TdtmdlBusiness.adodtstCustomer", {QStringLiteral("fenlei='客户'")}, "客户", "报价单"),
              lists::makeList("TdtmdlBusiness.adodtstSampleFrom", "select * from samplefrom", {QStringLiteral("category='报价'")}, " order by item"),
              lists::makeList("TdtmdlBusiness.adodtstComCategory", "select * from commoditycategory", {}, " order by item")};
    d.lists[0].first = true;
    // Prefix of the partner columns' captions: custbrief reads 工厂简称 on inquiries and 客户简称 on
    // quotations.
    const char *p = inquiry ? "工厂" : "客户";
    const QString party = QString::fromUtf8(p);
    // Besides the captions, three columns change their rule with the kind: 客户类型, yccost and 预计盈亏
    // are hidden on inquiries, while on quotations the first is kept and the other two come under
    // the Yingkui rule.
    d.columns = {{QStringLiteral("pricelist_id"), inquiry ? QStringLiteral("询价单号") : QStringLiteral("报价单号")},
                 {QStringLiteral("wdate"), inquiry ? QStringLiteral("询价日期") : QStringLiteral("报价日期")},
                 {QStringLiteral("custbrief"), party + QStringLiteral("简称")},
                 {QStringLiteral("custtel"), party + QStringLiteral("电话")},
                 {QStringLiteral("custfax"), party + QStringLiteral("传真")},
                 {QStringLiteral("custemail"), party + QStringLiteral("电子邮件")},
                 {QStringLiteral("custweb"), party + QStringLiteral("网站")},
                 {QStringLiteral("客户来源"), party + QStringLiteral("来源")},
                 {QStringLiteral("客户建立日期"), QStringLiteral("建立关系日期")},
                 {QStringLiteral("客户类型"), QStringLiteral("客户类型"), inquiry ? lists::ColumnRule::Hide : lists::ColumnRule::Keep},
                 {QStringLiteral("comcategory"), QStringLiteral("商品类别")},
                 {QStringLiteral("inquiryfrom"), QStringLiteral("询价来源")},
                 {QStringLiteral("yccost"), QStringLiteral("预测每美元成本"), inquiry ? lists::ColumnRule::Hide : lists::ColumnRule::Yingkui},
                 {QStringLiteral("预计盈亏"), QStringLiteral("预测每美元盈亏"), inquiry ? lists::ColumnRule::Hide : lists::ColumnRule::Yingkui},
                 {QStringLiteral("expiry"), QStringLiteral("有效期")},
                 {QStringLiteral("zt"), QStringLiteral("状态")},
                 {QStringLiteral("spr"), QStringLiteral("审批人")},
                 {QStringLiteral("sprq"), QStringLiteral("审批日期")},
                 {QStringLiteral("zx"), QStringLiteral("执行")},
                 {QStringLiteral("zxsm"), QStringLiteral("执行说明")},
                 {QStringLiteral("trace"), QStringLiteral("跟进中说明")},
                 {QStringLiteral("tracedate"), QStringLiteral("最近跟进日期")},
                 {QStringLiteral("salesman"), QStringLiteral("业务员")},
                 {QStringLiteral("depart"), QStringLiteral("部门")}};
    d.dateFields = {QStringLiteral("tracedate")};
    d.commands = lists::fixedCommands("履约");
    return d;
}


using forms::ApprovalCheck;
using forms::CommandRule;
using forms::RightsCheck;

// Rule whose approval check is of the Switched sort, with the message to go with it. The rights
// check is not named here, so it stays at CommandRule's own default; the same holds for `always`.
CommandRule switched(const char *message) { return {ApprovalCheck::Switched, QString::fromUtf8(message)}; }
CommandRule always(const char *message) { return {ApprovalCheck::Always, QString::fromUtf8(message)}; }
// Names RightsCheck::None explicitly, because the output commands that use this rule check the
// rights themselves before they come to the approval.
CommandRule required(const char *message) { return {ApprovalCheck::Required, QString::fromUtf8(message), RightsCheck::None}; }
// A default-constructed rule without a message; what it checks rests entirely on the member
// defaults of CommandRule, so changing those changes this rule too.
CommandRule rightsOnly() { return {}; }

// The hub's entry: both kinds read the same rows, the category of the record deciding
// between a quotation's templates and an inquiry's (_c).
lists::PrintEntry quotationPrint()
{
    using lists::TemplateVariant;
    lists::PrintEntry p;
    p.caption = QStringLiteral("打印报价单:");
    p.data = lists::PrintData::PriceList;
    p.mainCategory = QStringLiteral("报价");
    p.mailSubject = QStringLiteral("QUOTATION");
    // The position in this array is the layout number, not the digit in the name: layout 1 is
    // quotation2 and layout 2 is quotation1. Reordering the names would attach the wrong template
    // to a layout.
    const char *files[] = {"quotation", "quotation2", "quotation1", "TwoColumnPrice"};
    // Each layout gets a pair of rows, so layout 1 yields quotation2.xml as Main and
    // quotation2_c.xml as Alternate. Four layouts make eight rows, and only the pair of layout 3
    // is marked as two-column.
    for (int layout = 0; layout < 4; ++layout) {
        const QString f = QString::fromLatin1(files[layout]);
        p.templates << lists::TemplateRow{.layout = layout, .variant = TemplateVariant::Main, .file = f + QStringLiteral(".xml"),
                                          .twoColumn = layout == 3}
                    << lists::TemplateRow{.layout = layout, .variant = TemplateVariant::Alternate,
                                          .file = f + QStringLiteral("_c.xml"), .twoColumn = layout == 3};
    }
    // The fifth layout names no file; it lines up with 自定义格式, the last entry of the Excel layouts,
    // which has no template either.
    p.templates << lists::TemplateRow{.layout = 4, .custom = true};
    return p;
}

// Also the starting point of makeInquiry: a member set here reaches inquiries too unless it is
// overwritten there, so check both when adding one.
KindSpec makeQuotation()
{
    KindSpec k;
    k.moduleCode = 2;
    k.category = QStringLiteral("报价");
    k.rightsItem = QStringLiteral("报价单");
    k.title = QStringLiteral("报价单");
    k.approvalSwitch = QStringLiteral("bjsp");
    k.approverFlag = Right::bjsp;
    k.readOnlyCaption = QStringLiteral("报价单（只读）--%1");
    k.editableCaption = QStringLiteral("报价单--%1");
    k.costForecast = true;
    // Derived from the module code, which therefore has to be set first.
    k.maxPriceDecimals = rules::maxPriceDecimals(k.moduleCode);
    k.linesCaption = QStringLiteral("报价单信息");
    k.windowName = QStringLiteral("frmPriceEdit");
    k.print = quotationPrint();
    // The same two texts serve the spec's own approval messages and the rules below, so an edit
    // here changes both.
    const char *modify = "该报价已审批过，不能修改";
    const char *remove = "该报价已审批过，不能删除";
    k.texts.approvedModify = QString::fromUtf8(modify);
    k.texts.approvedDelete = QString::fromUtf8(remove);
    const char *picked = "该资料已审批，不能修改";
    const char *output = "该报价单未审批过，请先审批。";
    // Keyed by the command's number. Commands that change lines or the record mostly take the
    // switched rule, the pickers and imports the one that always applies, and the outputs the one
    // that requires approval. Commands such as Save or Preview have no entry.
    k.commandRules = {
        {int(Command::AddLine), switched(modify)},
        {int(Command::DeleteLine), switched(remove)},
        {int(Command::CopyLine), switched(remove)},
        {int(Command::DeleteQuotation), switched(remove)},
        {int(Command::Reprice), switched(modify)},
        {int(Command::PriceCheck), switched(modify)},
        {int(Command::LineEditor), switched(modify)},
        {int(Command::HsCode), switched(modify)},
        {int(Command::RefreshFromCatalogue), switched(remove)},
        {int(Command::PriceCalculator), switched("该资料已审批过，不能删除")},
        {int(Command::ImportFromCatalogue), always(picked)},
        {int(Command::Barcode), always(picked)},
        {int(Command::PickCustomer), always(picked)},
        {int(Command::PickPort), always(picked)},
        {int(Command::PickClause), always(picked)},
        {int(Command::FollowUpPhrase), rightsOnly()},
        {int(Command::Postscript), rightsOnly()},
        {int(Command::InsertPictures), {ApprovalCheck::None, {}, RightsCheck::Right}},
        // Deleting a duplicate picture row in the pictures viewer.
        {int(Command::ViewPictures), switched("该资料已审批过，不能删除")},
        {int(Command::Print), required(output)},
        {int(Command::Word), required(output)},
        {int(Command::Pdf), required(output)},
        {int(Command::Email), required(output)},
        {int(Command::ExcelExport), required(output)},
    };
    k.layoutHint = QStringLiteral("选择报价单格式");
    // The order matters: makeInquiry rewrites the first four entries by index and expects the
    // two-column one at index 3. The custom layout stays last, with neither template nor section.
    k.layouts = {
        {QStringLiteral("汇总一格式"), QStringLiteral("Price1.xlsx"), QStringLiteral("报价单1")},
        {QStringLiteral("汇总二格式"), QStringLiteral("Price2.xlsx"), QStringLiteral("报价单2")},
        {QStringLiteral("详细格式"), QStringLiteral("Price3.xlsx"), QStringLiteral("报价单3")},
        {QStringLiteral("双排列表格式"), QStringLiteral("TwoColumnPrice.xlsx"), QStringLiteral("双列报价单"), true},
        {QStringLiteral("自定义格式"), {}, {}},
    };
    k.excelGuide = QStringLiteral("报价单.xlsx");
    k.partners = {QStringLiteral("fenlei='客户' and catrgory='国外客户'"), QStringLiteral("客户")};
    // The product category box stays hidden on quotations.
    k.omittedFields = {QStringLiteral("comcategory")};
    // 33 fields. The inquiry has its own list in a different order, so a new line field has to be
    // added to both lists if both kinds are to show it.
    k.lineFields = QStringList{"item", "gsitem", "khitem", "MOD", "unit", "hscode", "commodity", "description",
                               "description_c", "commodity_c", "unitprice", "gcprice", "punit", "packnum", "packunit", "amount",
                               "color", "package", "inner", "outer", "qtyctn", "grsctn", "netctn", "length", "width", "height",
                               "meas", "gross", "net", "meas1", "remark", "yjghamt", "tax"};
    k.columnSection = QStringLiteral("报价");
    k.columnKeys = forms::quotationColumnKeys();
    return k;
}

// The inquiry editor is the quotation editor with its own kind, captions and wording.
KindSpec makeInquiry()
{
    // Whatever is not assigned below keeps the quotation's value, among it the print templates,
    // the print entry's main category and the rules of the pickers.
    KindSpec k = makeQuotation();
    k.moduleCode = 20;
    k.category = QStringLiteral("询价");
    k.rightsItem = QStringLiteral("询价单");
    k.title = QStringLiteral("询价单");
    k.approvalSwitch = QStringLiteral("xjsp");
    k.approverFlag = Right::xjsp;
    k.readOnlyCaption = QStringLiteral("询价单(只读)");
    k.editableCaption = QStringLiteral("询价单");
    k.costForecast = false;
    // Worked out again because the copied value was computed for module 2, not for 20.
    k.maxPriceDecimals = rules::maxPriceDecimals(k.moduleCode);
    k.linesCaption = QStringLiteral("询价单信息");
    k.windowName = QStringLiteral("frmXunjiaEdit");
    k.print.caption = QStringLiteral("打印询价单:");
    // The copy brought the subject QUOTATION along, which does not suit a mail about an inquiry.
    k.print.mailSubject.clear();
    const char *modify = "该资料已审批过，不能修改";
    const char *remove = "该资料已审批过，不能删除";
    k.texts.approvedModify = QString::fromUtf8(modify);
    k.texts.approvedDelete = QString::fromUtf8(remove);
    // Assigning through the key replaces the copied rule as a whole, message included.
    for (Command c : {Command::AddLine, Command::Reprice, Command::PriceCheck})
        k.commandRules[int(c)] = switched(modify);
    // LineEditor stands in this group although the quotation gives it the wording for modifying;
    // here it answers with the one for deleting.
    for (Command c : {Command::DeleteLine, Command::CopyLine, Command::DeleteQuotation, Command::LineEditor,
                      Command::RefreshFromCatalogue})
        k.commandRules[int(c)] = switched(remove);
    for (Command c : {Command::Print, Command::ExcelExport})
        k.commandRules[int(c)] = required("该询价单未审批过，请先审批。");
    k.layoutHint = QStringLiteral("选择询价单格式");
    const char *sections[] = {"询价单1", "询价单2", "询价单3", "双列询价单"};
    // Turns the first four layouts into the inquiry's: Price1.xlsx becomes Price1_c.xlsx and its
    // section 询价单1. The custom layout at index 4 is left alone, as it has no template name to
    // change.
    for (int i = 0; i < 4; ++i) {
        k.layouts[i].excelTemplate.replace(QStringLiteral(".xlsx"), QStringLiteral("_c.xlsx"));
        k.layouts[i].excelSection = QString::fromUtf8(sections[i]);
    }
    k.layouts[3].caption = QStringLiteral("双列图片格式");
    k.excelGuide = QStringLiteral("询价单.xlsx");
    k.excelNamesSwapped = true;
    // No price calculator and no HS code button on inquiries.
    k.commandRules.remove(int(Command::PriceCalculator));
    k.commandRules.remove(int(Command::HsCode));
    // Dropping the rules does not take a button away; toolCommands does that by reading this list.
    // HsCode is not among the commands it builds, so there only the calculator is affected.
    k.omittedCommands = {int(Command::PriceCalculator), int(Command::HsCode)};
    k.followUpPhrases = false;
    // The header asks a factory: its captions, the factories within the scope of "供货商",
    // no commission, delivery date, customer type or figures; the product category shows.
    k.headerCaptions = {{QStringLiteral("pricelist_id"), QStringLiteral("询价编号")},
                        {QStringLiteral("cust_id"), QStringLiteral("工厂编号")},
                        {QStringLiteral("company_id"), QStringLiteral("询价公司")},
                        {QStringLiteral("customer"), QStringLiteral("工    厂")},
                        {QStringLiteral("wdate"), QStringLiteral("询价日期")},
                        {QStringLiteral("shipment"), QStringLiteral("交货日期")}};
    // Replaces the copied list rather than adding to it, which is how comcategory becomes visible
    // again.
    k.omittedFields = {QStringLiteral("commission"), QStringLiteral("delivery"), QStringLiteral("leixing")};
    k.partnerCardOpens = false;
    k.partners = {QStringLiteral("fenlei='供应商'"), QStringLiteral("供货商")};
    // 29 columns: no HS code, purchase price, expected purchase amount or refund.
    k.lineFields = QStringList{"item", "gsitem", "khitem", "commodity", "description", "description_c", "commodity_c",
                               "unitprice", "punit", "unit", "MOD", "packnum", "packunit", "amount", "color", "package",
                               "inner", "outer", "qtyctn", "grsctn", "netctn", "length", "width", "height", "meas", "gross",
                               "net", "meas1", "remark"};
    k.columnCaptions = {{QStringLiteral("unitprice"), QStringLiteral("单价")}};
    k.columnSection = QStringLiteral("询价");
    k.columnKeys = forms::inquiryColumnKeys();
    k.priceRule = PriceRule::Buying;
    k.stampsMetric = true;
    return k;
}



// What the two kinds share besides their wording: the record, its loads, pages and lines.
void declareRecord(KindSpec &k, bool inquiry)
{
    // Each kind is numbered by its own rule and asks for the number in its own words, though both
    // store it in pricelist_id of the same table.
    k.record.rule = inquiry ? QStringLiteral("询价单编码规则") : QStringLiteral("报价单编码规则");
    k.record.label = inquiry ? QStringLiteral("请输入询价单编号:") : QStringLiteral("请输入报价单编号:");
    k.record.proposes = true;
    k.record.table = QStringLiteral("price");
    k.record.keyColumn = QStringLiteral("pricelist_id");
    // The flag is captured by value because this function is kept in the spec and runs long after
    // declareRecord has returned.
    k.record.defaults = [inquiry](numbering::Defaults &d) {
        d.put("company_id", d.companyId());
        d.seq();
        d.put("zx", false);
        d.text("paixv", "序号");
        d.text("frtway", "体积");
        d.put("usdrate1", 1);
        // An inquiry starts in CNY and a quotation in USD; the other starting values, apart from
        // the category, do not depend on the kind.
        d.text("curency", inquiry ? "CNY" : "USD");
        d.put("prcsize", 2);
        // The same status text that the copy settings give a copied record, so new and copied
        // documents both start out unapproved.
        d.text("zt", "未审批");
        d.put("wdate", d.today());
        // This text decides which of the two list pages shows the record, so it must stay equal to
        // the condition in quotationPage.
        d.text("category", inquiry ? "询价" : "报价");
        d.text("metric", "公制");
        // Taken from the settings when the record is made, unlike the fixed values above it.
        d.put("feerate", d.in.settings.feerate);
        // The first line.
        d.plan.lineTable = QStringLiteral("pricelst");
        // The line gets the same number as its header, since pricelist_id is what ties the two
        // together, and line numbering starts at 1.
        d.plan.line = {{QStringLiteral("pricelist_id"), d.in.number}, {QStringLiteral("punit"), QStringLiteral("一")},
                       {QStringLiteral("item"), 1}};
    };
    // The line rules go in first and the header rules second; the latter also receive the lines,
    // because they work across both datasets.
    k.record.installRules = [](Dataset &header, Dataset &lines, const rules::RuleContext &ctx) {
        rules::installQuotationLineRules(lines, ctx);
        rules::installQuotationHeaderRules(header, &lines, ctx);
    };
    // The lines' standard-price refresh waits until the new header is written.
    k.record.holdsLineRefresh = true;
    // A copy is a new, unapproved quotation of today without the figures of the old one's
    // costing; its empty lines stay behind.
    k.record.copy = {
        .table = QStringLiteral("price"),
        .keyColumn = QStringLiteral("pricelist_id"),
        .omit = copying::columnNames("spr sprq zx zxsm bianma thisyear rate irate usdrate1 frtway feerate lrrate crate commission "
                                     "freight frtrmb othfee othrmb frtcurency othcurency gnfee yccost yjamt tax yjrate yjusdrate "
                                     "delivery trace"),
        .set = {{QStringLiteral("zt"), QStringLiteral("未审批")}},
        .today = {QStringLiteral("wdate")},
        .lines = copying::CopyLines{.table = QStringLiteral("pricelst"), .omit = {QStringLiteral("update_new")},
                                    .emptyWhenBlank = copying::columnNames("description commodity commodity_c description_c")},
        .satellites = {{.table = QStringLiteral("pricephoto"), .recordColumn = QStringLiteral("pricelist_id")}},
        .sourceCaption = inquiry ? QStringLiteral("原询价单号") : QStringLiteral("原报价单号"),
        .targetCaption = inquiry ? QStringLiteral("新询价单号") : QStringLiteral("新报价单号"),
        .takenText = inquiry ? QStringLiteral("询价单号重复，请更换。") : QStringLiteral("报价单号重复，请更换。")};
    // The editor loads the quotation and its lines by the key; its follow-up rows are its own
    // query (followuppage.h, category followUpCategory).
    k.loads = [](const QVariant &key) {
        // Only the header load is given the key. The lines are reopened under their dataset's name
        // alone and stand after the header in the list.
        return QList<lists::KeyedLoad>{
            lists::keyedLoad(QStringLiteral("TdtmdlBusiness.adodtstPrice"), QStringLiteral("price"), QStringLiteral("pricelist_id"), key),
            lists::reopenLoad(QStringLiteral("TdtmdlBusiness.adodtstPricelst"))};
    };
    k.editorLoads = true;
    // One list page per kind, built with the same flag as everything else here.
    k.pages = {quotationPage(inquiry)};
    // The same for both kinds, as inquiry lines are kept in pricelst just like quotation lines.
    k.lineKind = rules::LineKind::Quotation;
}

} // namespace

// ---- the editor's commands ----------------------------------------------------------------------

QList<forms::CommandSpec> editCommands(const KindSpec &kind)
{
    using forms::CommandUse;
    // Fills the "%1" of captions and tool tips, so an inquiry shows 删除询价单 where a quotation shows
    // 删除报价单.
    const QString title = kind.title;
    // The order here is the order of the list. An entry that names no `use` gets the default of
    // CommandSpec. C++ wants designated members in the order they are declared, so keep that order
    // when adding one.
    return {
        {.id = int(Command::Save), .caption = QStringLiteral("保存"), .shortcut = QKeySequence::Save},
        {.id = int(Command::DeleteQuotation), .caption = QStringLiteral("删除%1").arg(title), .toolTip = QStringLiteral("删除当前%1").arg(title)},
        {.id = int(Command::AddLine), .caption = QStringLiteral("增加一行"), .shortcut = QKeySequence(QStringLiteral("Ctrl+A")), .separatorBefore = true},
        {.id = int(Command::DeleteLine), .caption = QStringLiteral("删除一行"), .shortcut = QKeySequence(QStringLiteral("Ctrl+L"))},
        {.id = int(Command::CopyLine), .caption = QStringLiteral("复制一行"), .toolTip = QStringLiteral("复制一行明细")},
        {.id = int(Command::ImportFromCatalogue), .caption = QStringLiteral("商品库导入"), .toolTip = QStringLiteral("从商品库中批量导入产品")},
        {.id = int(Command::Barcode), .caption = QStringLiteral("条形码"), .toolTip = QStringLiteral("用条形码扫描器读入商品资料"), .guarded = false},
        {.id = int(Command::InsertPictures), .caption = QStringLiteral("批量插入图片")},
        {.id = int(Command::ViewPictures), .caption = QStringLiteral("查看图片"), .toolTip = QStringLiteral("查看当前报价单图片"),
         .use = CommandUse::Always, .guarded = false},
        {.id = int(Command::Approve), .caption = QStringLiteral("审批"), .use = CommandUse::Approve, .guarded = false, .separatorBefore = true},
        {.id = int(Command::Withdraw), .caption = QStringLiteral("撤消审批"), .use = CommandUse::Withdraw, .guarded = false},
        {.id = int(Command::Close), .caption = QStringLiteral("关闭"), .toolTip = QStringLiteral("关闭%1编辑窗口").arg(title),
         .use = CommandUse::Always, .separatorBefore = true},
    };
}

// Word, PDF, mail, print and Excel each have an approval rule in the kind's commandRules; preview
// and template design have none and are marked as always usable. Keep 导出EXCEL at the end, since it
// is treated as the last entry.
QList<forms::CommandSpec> outputCommands(const KindSpec &kind)
{
    using forms::CommandUse;
    const QString title = kind.title;
    // They check rights, approval and category themselves, in that order; 导出EXCEL (the last,
    // behind the Excel button) the export right, then the kind's rule.
    return {
        {.id = int(Command::Print), .caption = QStringLiteral("打印"), .toolTip = QStringLiteral("打印%1").arg(title), .guarded = false},
        {.id = int(Command::Preview), .caption = QStringLiteral("预览"), .use = CommandUse::Always, .guarded = false},
        {.id = int(Command::TemplateDesign), .caption = QStringLiteral("修改模版"), .use = CommandUse::Always, .guarded = false},
        {.id = int(Command::Word), .caption = QStringLiteral("Word"), .toolTip = QStringLiteral("输出到WORD"), .guarded = false},
        {.id = int(Command::Pdf), .caption = QStringLiteral("PDF"), .toolTip = QStringLiteral("输出为PDF格式"), .guarded = false},
        {.id = int(Command::Email), .caption = QStringLiteral("邮件"), .toolTip = QStringLiteral("将%1作为电子邮件的附件发给客户。").arg(title),
         .guarded = false},
        {.id = int(Command::ExcelExport), .caption = QStringLiteral("导出EXCEL"), .guarded = false},
    };
}

QList<forms::CommandSpec> toolCommands(const KindSpec &kind)
{
    using forms::CommandUse;
    const QString title = kind.title;
    // Not const, because the commands the kind leaves out are removed before the list is returned.
    QList<forms::CommandSpec> commands{
        {.id = int(Command::PriceCheck), .caption = QStringLiteral("核算报价"), .toolTip = QStringLiteral("调整价格"), .separatorBefore = true},
        {.id = int(Command::PriceCalculator), .caption = QStringLiteral("计算出口价格")},
        {.id = int(Command::RefreshFromCatalogue), .caption = QStringLiteral("刷新商品资料"),
         .toolTip = QStringLiteral("从商品资料里重新提取数据更新当前报价单")},
        {.id = int(Command::UpdateCatalogue), .caption = QStringLiteral("更新商品库"), .toolTip = QStringLiteral("将所显示的商品资料更新到商品库中"),
         .use = CommandUse::Always}, // writes only the catalogue: also from an approved quotation
        {.id = int(Command::Columns), .caption = QStringLiteral("定制列"), .toolTip = QStringLiteral("定制列显示"), .use = CommandUse::Always,
         .guarded = false},
        {.id = int(Command::CopyRecord), .caption = QStringLiteral("转抄"), .toolTip = QStringLiteral("转抄%1").arg(title), .use = CommandUse::Always,
         .guarded = false},
        {.id = int(Command::ShowAttachment), .caption = QStringLiteral("附加信息"), .toolTip = QStringLiteral("显示附加信息内容"),
         .use = CommandUse::Always},
        {.id = int(Command::Postscript), .caption = QStringLiteral("附言"), .toolTip = QStringLiteral("报价单附言"), .use = CommandUse::Always,
         .guarded = false},
    };
    // Filters by command number after the full list is built. The inquiry loses PriceCalculator
    // and keeps seven of the eight commands; a quotation spec names nothing to leave out.
    commands.removeIf([&kind](const forms::CommandSpec &c) { return kind.omittedCommands.contains(c.id); });
    return commands;
}

// Takes no kind, so both editors get the same four entries. These are only the commands special to
// the line menu; the menu as a whole is put together by lineMenu.
QList<forms::CommandSpec> lineMenuCommands()
{
    using forms::CommandUse;
    return {
        {.id = int(Command::UndoLineEdit), .caption = QStringLiteral("撤消删除"), .toolTip = QStringLiteral("撤消未保存的明细修改"),
         .use = CommandUse::Writable},
        {.id = int(Command::LineEditor), .caption = QStringLiteral("打开商品编辑窗口"), .toolTip = QStringLiteral("在商品信息编辑窗口中编辑当前商品")},
        {.id = int(Command::CommodityDetails), .caption = QStringLiteral("商品资料编辑"), .toolTip = QStringLiteral("当前商品的资料、图片和度量制度"),
         .use = CommandUse::Always, .guarded = false},
        {.id = int(Command::PriceHistory), .caption = QStringLiteral("历史价格"), .use = CommandUse::Always},
    };
}

// Gives the menu's order as numbers only. Their captions and conditions come from several lists:
// AddLine, DeleteLine and Barcode from editCommands, PriceCalculator from toolCommands, the rest
// from lineMenuCommands.
QList<int> lineMenu()
{
    QList<int> ids;
    for (Command c : {Command::AddLine, Command::LineEditor, Command::CommodityDetails, Command::DeleteLine, Command::UndoLineEdit,
                      Command::Barcode, Command::PriceCalculator})
        ids << int(c);
    return ids;
}

// Built on the first call and never changed or destroyed before the program ends, so references
// and pointers to it may be kept, as installQuotationKinds does.
const KindSpec &quotationKind()
{
    static const KindSpec k = [] {
        KindSpec q = makeQuotation();
        // The flag has to match the function that made the spec; with the wrong one an editor with
        // quotation wording would number, list and create inquiries.
        declareRecord(q, false);
        return q;
    }();
    return k;
}

const KindSpec &inquiryKind()
{
    static const KindSpec k = [] {
        KindSpec q = makeInquiry();
        declareRecord(q, true);
        return q;
    }();
    return k;
}

// Only module 20 gives the inquiry; every other code, an unknown one included, falls back to the
// quotation.
const KindSpec &kindFor(int moduleCode)
{
    return moduleCode == inquiryKind().moduleCode ? inquiryKind() : quotationKind();
}

// Registers both kinds with the list framework. Calling it also builds the two specs if nothing
// has asked for them yet.
void installQuotationKinds()
{
    // One window for both: the inquiry editor is the quotation window configured by its kind.
    for (const KindSpec *k : {&quotationKind(), &inquiryKind()}) {
        // Takes the DocumentKind part as a copy, so the editor function can be added without
        // touching the shared constant spec.
        lists::DocumentKind kind = *k;
        // Captures the pointer by value: the loop variable is gone when an editor is opened, but
        // the spec it points to is static and still there. The window gets the full KindSpec this
        // way, not just the registered part.
        kind.editor = [k](const lists::RecordRequest &r) { TfrmPriceEdit::open(r, *k); };
        // The editor has to be set before this point, as the copy is moved into the registry and
        // not used again.
        lists::registerKind(std::move(kind));
    }
}

} // namespace kv::quotations
