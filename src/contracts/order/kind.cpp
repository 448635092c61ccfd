// Factory orders (10): rows of `contract` of the type "我的订单".
#include "contracts/order/kind.h"

#include "contracts/contractkind.h"
#include "contracts/order/orderedit.h"
#include "contracts/order/orderprint.h"
#include "data/databusiness.h"

namespace kv::contracts {

namespace {

using forms::ApprovalCheck;
using forms::CommandRule;
using forms::RightsCheck;
using C = OrderCommand;

// The page "我的订单" under "我的合同": the contract pattern over the orders, their factory
// by its short name.
lists::PageDescriptor ordersPage()
{
    lists::PageDescriptor d = lists::makePage(
        10, "我的订单", "当前功能：我的订单处理", "TdtmdlBusiness.adodtstContract1", "dxDBGrid7", "cntr_id",
        "select id,yjusdrate,yjtax,ghtax,gnfee,feerate,cost,frtcurency,othcurency,commission,yjrate,frtrmb,othrmb,yccost,"
        "cntr_id,sdate,buyer_id,salesman,company_id,cust_id,depart,payment,delivery,zt,spr,sprq,shr,shyj,curency,amount,zx,"
        "zxsm,order_id,wxht,yjamt,ghamt,ckcurency,ckamt,yjckrate,cntr_type,预计盈亏总计,实际盈亏总计,custorder_id,shipment"
        " from contract{where} order by cntr_id desc");
    // Must be set before conditionParams, which copies it as the value of :cntr_type. The record
    // defaults write the same text into cntr_type; if the two differed, a new order would not meet
    // this page's condition.
    d.contractType = QStringLiteral("我的订单");
    d.dateColumn = QStringLiteral("sdate");
    d.conditions = {QStringLiteral("cntr_type=:cntr_type")};
    d.conditionParams = {{QStringLiteral("cntr_type"), d.contractType}};
    // Supplies the customer rows limited to the two supplier classes, since the other party of
    // these orders is a factory.
    d.lists = {lists::makeList("TdtmdlBusiness.adodtstSupplier", "select * from customer",
                               {QStringLiteral("(fenlei='供应商' or fenlei='材料供应商')")})};
    d.columns = {{QStringLiteral("cntr_id"), QStringLiteral("订单编号")},
                 {QStringLiteral("sdate"), QStringLiteral("订单日期")},
                 {QStringLiteral("custbrief"), QStringLiteral("工厂简称")},
                 {QStringLiteral("custorder_id"), QStringLiteral("客户定单")},
                 {QStringLiteral("wxht"), QStringLiteral("出口合同")},
                 {QStringLiteral("curency"), QStringLiteral("货币"), lists::ColumnRule::Price},
                 {QStringLiteral("amount"), QStringLiteral("金额"), lists::ColumnRule::Price},
                 {QStringLiteral("shipment"), QStringLiteral("交货日期")},
                 {QStringLiteral("zt"), QStringLiteral("状态")},
                 {QStringLiteral("spr"), QStringLiteral("审批人")},
                 {QStringLiteral("sprq"), QStringLiteral("审批日期")},
                 {QStringLiteral("salesman"), QStringLiteral("业务员")},
                 {QStringLiteral("depart"), QStringLiteral("部门")}};
    d.commands = lists::fixedCommands("履约", "打印");
    d.sums = {QStringLiteral("amount")};
    return d;
}

// Starts from the shared contract kind and then overrides what differs for orders. Assignments
// such as pages and commandRules replace the whole value, so anything contractKind put there is
// gone and must be listed again here.
lists::DocumentKind makeFactoryOrder()
{
    lists::DocumentKind k = contractKind(10, "我的订单", "", "请输入订单编号:", "sp");
    // One template for every layout, over the order's own print data.
    k.print.caption = QStringLiteral("打印订单:");
    k.print.data = lists::PrintData::Own;
    k.print.templates = {{.layout = lists::TemplateRow::AnyLayout, .file = QStringLiteral("Order.xml")}};
    // Reads dtmdlBusiness when a print runs, not when the kind is built, so the connection in use
    // at that moment is taken.
    k.print.fill = [](const lists::PrintRequest &r, lists::ReportLinks *links, QString *error) {
        return fillOrderReport(dtmdlBusiness->connection(), r, links, error);
    };
    k.rightsItem = QStringLiteral("我的订单");
    k.title = QStringLiteral("订单");
    // Fills a new order's record; a new one starts as "未审批", in RMB, dated today and with no
    // freight.
    k.record.defaults = [](numbering::Defaults &d) {
        d.text("cntr_type", "我的订单");
        d.put("company_id", d.companyId());
        d.text("curency", "RMB");
        d.text("zt", "未审批");
        d.put("prcsize", 2);
        d.put("sdate", d.today());
        d.put("freight", 0);
    };
    k.pages = {ordersPage()};
    k.approverFlag = Right::sp;
    // These two texts serve both k.texts and the command rules below, so a refusal reads the same
    // whichever check raises it.
    const QString modify = QStringLiteral("该订单已审批过，不能修改");
    const QString remove = QStringLiteral("该订单已审批过，不能删除");
    k.texts.approvedModify = modify;
    k.texts.approvedDelete = remove;
    k.texts.notOwn = QStringLiteral("您没有修改本单证数据的权限。");
    // Printing, e-mail and Word share this rule: an unapproved order is refused with this text,
    // and no right is checked.
    const CommandRule output{ApprovalCheck::Required, QStringLiteral("该订单未审批过，请先审批。"), RightsCheck::None};
    // Asks for neither approval nor a right; the requirements and the template design use it.
    const CommandRule unchecked{ApprovalCheck::None, {}, RightsCheck::None};
    // Keyed by the integer value of OrderCommand. Entries with two members leave the rights check
    // at the default of CommandRule. Save, Close, Approve and Withdraw have no entry, so a new
    // command that needs a check must be added here as well as to the enum.
    k.commandRules = {
        {int(C::AddLine), {ApprovalCheck::Switched, modify}},
        {int(C::DeleteLine), {ApprovalCheck::Switched, remove}},
        {int(C::ImportFromCatalogue), {ApprovalCheck::Switched, modify}},
        // Deleting the order checks itself: its own-records refusal has its own wording.
        {int(C::DeleteOrder), {ApprovalCheck::Switched, remove}},
        {int(C::CopyOrder), {ApprovalCheck::None, {}, RightsCheck::Right}},
        // The requirements open read-only on an order that may not be changed.
        {int(C::Requirements), unchecked},
        {int(C::Print), output},
        {int(C::Email), output},
        {int(C::Word), output},
        {int(C::TemplateDesign), unchecked},
    };
    k.editorLoads = true; // after an open contract editor has settled its changes (closeOtherContractEditors)
    // Passes the request straight to the editor's own open, which decides how the order is shown.
    k.editor = [](const lists::RecordRequest &r) { TfrmOurorderEdit::open(r); };
    return k;
}

} // namespace

// The kind is built on the first call and then kept for the rest of the program, so the reference
// stays valid and later calls cost nothing. C++ guarantees that the static is initialised once,
// even with several threads.
const lists::DocumentKind &factoryOrderSpec()
{
    static const lists::DocumentKind k = makeFactoryOrder();
    return k;
}

// Returns a copy, so changes a caller makes to it do not reach the shared spec.
lists::DocumentKind factoryOrderKind() { return factoryOrderSpec(); }

} // namespace kv::contracts
