/*
 * Builds the plain values that describe a contract module to the list, editor, copy and print
 * code; nothing is stored here between calls. `contractKind` makes the base description and plugs
 * in `contractLoads` and `contractCopy`, and `setContractGuardTexts` then changes such a
 * description in place. `contractPage` derives the list page from a finished kind, so the kind's
 * `rightsItem`, which `contractKind` does not set, has to be filled in before. `kindOfType` goes
 * the other way, from a stored contract type back to its kind.
 */
#include "contracts/contractkind.h"

#include "data/rules/contractrules.h"

namespace kv::contracts {

lists::DocumentKind contractKind(int code, const char *cntrType, const char *rule, const char *label,
                                 const char *approvalSwitch)
{
    lists::DocumentKind k;
    k.moduleCode = code;
    // This text does more than label the kind: `contractPage` binds it as the `cntr_type` filter
    // and `kindOfType` compares stored types with it, so it must match the stored value exactly.
    k.category = QString::fromUtf8(cntrType);
    k.title = k.category;
    k.record.rule = QString::fromUtf8(rule);
    k.record.label = QString::fromUtf8(label);
    // An empty `rule` turns proposing off, while the label is kept either way.
    k.record.proposes = !k.record.rule.isEmpty();
    k.record.table = QStringLiteral("contract");
    k.record.keyColumn = QStringLiteral("cntr_id");
    // The second dataset is ignored and null is passed on in its place, so only header rules are
    // installed here. The lambda captures nothing and can be kept and called at any time.
    k.record.installRules = [](Dataset &header, Dataset &, const rules::RuleContext &ctx) {
        rules::installContractHeaderRules(header, nullptr, ctx);
    };
    // The loads are stored as a function, run later with the key of the record wanted; the copy
    // rule below is built now, as a value of this kind's own.
    k.loads = contractLoads;
    k.record.copy = contractCopy();
    k.approvalSwitch = QString::fromUtf8(approvalSwitch);
    k.lineKind = rules::LineKind::Contract;
    return k;
}

lists::PageDescriptor contractPage(const lists::DocumentKind &kind, const char *partnerColumn)
{
    // `makePage` takes raw character pointers, so the UTF-8 bytes need a named owner here. The
    // joined title is a temporary that lasts only to the end of the call's statement.
    const QByteArray caption = kind.rightsItem.toUtf8();
    lists::PageDescriptor d = lists::makePage(kind.moduleCode, caption.constData(), ("当前功能：" + caption + "处理").constData(),
                                              "TdtmdlBusiness.adodtstContract1", "dxDBGrid5", "cntr_id",
                            "select id,yjusdrate,yjtax,ghtax,gnfee,feerate,cost,frtcurency,othcurency,commission,yjrate,"
                            "frtrmb,othrmb,yccost,cntr_id,sdate,buyer_id,salesman,company_id,cust_id,depart,payment,"
                            "delivery,zt,spr,sprq,shr,shyj,curency,amount,zx,zxsm,order_id,wxht,yjamt,ghamt,ckcurency,"
                            "ckamt,yjckrate,cntr_type,预计盈亏总计,实际盈亏总计 from contract{where} order by cntr_id desc");
    d.contractType = kind.category;
    d.dateColumn = QStringLiteral("sdate");
    // The placeholder and the parameter name on the next line have to stay the same word; the type
    // is bound as a value, not pasted into the SQL.
    d.conditions = {QStringLiteral("cntr_type=:cntr_type")};
    d.conditionParams = {{QStringLiteral("cntr_type"), d.contractType}};
    using R = lists::ColumnRule;
    // Not every column comes from the select above: `custbrief`, `buyer` and `usdamt`, for
    // example, are missing there and must be supplied otherwise.
    d.columns = {{QStringLiteral("cntr_id"), QStringLiteral("合同号")},
                 {QStringLiteral("sdate"), QStringLiteral("签约日期")},
                 {QStringLiteral("custbrief"), QString::fromUtf8(partnerColumn)},
                 {QStringLiteral("buyer"), QStringLiteral("客户简称")},
                 {QStringLiteral("客户类型"), QStringLiteral("客户类型")},
                 {QStringLiteral("客户来源"), QStringLiteral("客户来源")},
                 {QStringLiteral("wxht"), QStringLiteral("外销合同")},
                 {QStringLiteral("order_id"), QStringLiteral("客户总订单")},
                 {QStringLiteral("curency"), QStringLiteral("货币"), R::Price},
                 {QStringLiteral("amount"), QStringLiteral("金额"), R::Price},
                 {QStringLiteral("usdamt"), QStringLiteral("折美元")},
                 {QStringLiteral("cost"), QStringLiteral("实际购货每美元成本"), R::Price},
                 {QStringLiteral("yccost"), QStringLiteral("预测购货每美元成本"), R::Price},
                 {QStringLiteral("预计盈亏"), QStringLiteral("预测购货每美元盈亏")},
                 {QStringLiteral("实际盈亏"), QStringLiteral("实际购货每美元盈亏")},
                 {QStringLiteral("预计盈亏总计"), QStringLiteral("预计盈亏总计")},
                 {QStringLiteral("实际盈亏总计"), QStringLiteral("实际盈亏总计")},
                 {QStringLiteral("delivery"), QStringLiteral("交货日期")},
                 {QStringLiteral("zt"), QStringLiteral("状态")},
                 {QStringLiteral("spr"), QStringLiteral("审批人")},
                 {QStringLiteral("sprq"), QStringLiteral("审批日期")},
                 {QStringLiteral("zx"), QStringLiteral("执行")},
                 {QStringLiteral("zxsm"), QStringLiteral("执行说明")},
                 {QStringLiteral("salesman"), QStringLiteral("业务员")},
                 {QStringLiteral("depart"), QStringLiteral("部门")}};
    d.sums = {QStringLiteral("amount")};
    return d;
}

lists::PrintEntry contractPrint(const char *caption, const QList<const char *> &layouts)
{
    using lists::TemplateRow;
    using lists::TemplateVariant;
    lists::PrintEntry p;
    p.caption = QString::fromUtf8(caption);
    p.data = lists::PrintData::Contract;
    for (int i = 0; i < layouts.size(); ++i) {
        const QString spec = QString::fromUtf8(layouts.at(i));
        // A layout's number is its position counted from 1, so removing an entry renumbers those
        // after it. An empty string keeps a place free: {"a", "", "*"} gives file a as layout 1, a
        // message as layout 2 and a custom layout 3.
        const int layout = i + 1;
        if (spec == QStringLiteral("*")) {
            p.templates << TemplateRow{.layout = layout, .custom = true};
        } else if (spec.isEmpty()) {
            p.templates << TemplateRow{.layout = layout, .message = lists::noSuchLayoutText()};
        } else if (spec.contains(QLatin1Char('|'))) {
            // One bar in the text means two files for the same layout number: "a|b" gives a as
            // Main and b as Alternate. The overlay flag belongs to the whole entry, so one such
            // pair sets it for the other layouts too.
            p.fullOverlay = true;
            p.templates << TemplateRow{.layout = layout, .variant = TemplateVariant::Main, .file = spec.section(QLatin1Char('|'), 0, 0)}
                        << TemplateRow{.layout = layout, .variant = TemplateVariant::Alternate, .file = spec.section(QLatin1Char('|'), 1, 1)};
        } else {
            p.templates << TemplateRow{.layout = layout, .file = spec};
        }
    }
    return p;
}

copying::CopyRule contractCopy()
{
    using copying::columnNames;
    // A copy is a new, unapproved contract of today without approval, review, costing and
    // settled figures; its lines are free of purchase links, inspection and confirmations.
    // The sizes, assortment plans, order assortments and order details of a line go with it.
    const QString cntr = QStringLiteral("cntr_id");
    // Columns are named here to be left out, so a column added to `contract` or `cdetails` has to
    // be considered for these lists. `zt` and `sdate` are given new values instead. The satellites
    // do not share key names: `assort` is tied by `invoice_id` and `id`, and only its rows of
    // category 订单 are taken.
    return {
        .table = QStringLiteral("contract"),
        .keyColumn = cntr,
        .omit = columnNames("delivery zx zxsm spr sprq shr shyj rate frate irate frtway lrrate yjrate ghamt yjamt yjtax ghtax "
                            "yjusdrate cost yccost ckcurency ckamt yjckrate 预计盈亏总计 实际盈亏总计 扣款 thisyear bianma"),
        .set = {{QStringLiteral("zt"), QStringLiteral("未审批")}},
        .today = {QStringLiteral("sdate")},
        .lines = copying::CopyLines{.table = QStringLiteral("cdetails"),
                                    .omit = columnNames("delivery ps_id supplier_id inspectway inspectdate inspectresult xvhao ghrmb "
                                                        "djrmb meas unitprice1 ypcfm ypggcfm fycfm addtaxrate update_new")},
        .satellites = {{.table = QStringLiteral("size1"), .recordColumn = cntr, .lineColumn = QStringLiteral("line_id")},
                       {.table = QStringLiteral("astplan"), .recordColumn = cntr, .lineColumn = QStringLiteral("line_id")},
                       {.table = QStringLiteral("assort"), .recordColumn = QStringLiteral("invoice_id"), .lineColumn = QStringLiteral("id"),
                        .condition = QStringLiteral("category='订单'")},
                       {.table = QStringLiteral("orderdetails"), .recordColumn = cntr, .lineColumn = QStringLiteral("id")}},
        .sourceCaption = QStringLiteral("原合同号"),
        .targetCaption = QStringLiteral("新合同号"),
        .takenText = QStringLiteral("新合同号重复，请更换。")};
}

forms::CommandRule switchedRule(const QString &message) { return {forms::ApprovalCheck::Switched, message}; }
// Relies on the default values of `CommandRule`, so changing those changes this rule.
// `rightOnlyRule` differs by one letter and spells out its checks.
forms::CommandRule rightsOnlyRule() { return {}; }
forms::CommandRule rightOnlyRule() { return {forms::ApprovalCheck::None, {}, forms::RightsCheck::Right}; }
forms::CommandRule uncheckedRule() { return {forms::ApprovalCheck::None, {}, forms::RightsCheck::None}; }

// Only these three texts are replaced; any others in `k.texts` stay as they were.
void setContractGuardTexts(lists::DocumentKind &k)
{
    k.texts.approvedModify = QStringLiteral("该合同已审批过，不能修改");
    k.texts.approvedDelete = QStringLiteral("该合同已审批过，不能删除");
    k.texts.notOwn = QStringLiteral("您没有修改本单证数据的权限。");
}

// Approval is the sole condition: the user's rights are not checked, and an unapproved contract is
// refused with this message.
forms::CommandRule contractOutputRule()
{
    return {forms::ApprovalCheck::Required, QStringLiteral("该合同未审批过，请先审批后再打印。"), forms::RightsCheck::None};
}

QList<lists::KeyedLoad> contractLoads(const QVariant &key)
{
    // The order matters: the header is loaded by key first, then the lines are reopened without a
    // key of their own.
    return {lists::keyedLoad(QStringLiteral("TdtmdlBusiness.adodtstContract"), QStringLiteral("contract"), QStringLiteral("cntr_id"), key),
            lists::reopenLoad(QStringLiteral("TdtmdlBusiness.adodtstCdetails"))};
}

// Only the argument is trimmed, not the categories. With kinds A and B, " B " finds B, while an
// empty or unknown type falls back to A, the first. The family therefore needs at least one entry
// and no null pointers, and its kinds must outlive the returned reference.
const lists::DocumentKind &kindOfType(const QString &cntrType, std::initializer_list<const lists::DocumentKind *> family)
{
    const QString t = cntrType.trimmed();
    for (const lists::DocumentKind *k : family)
        if (t == k->category)
            return *k;
    return **family.begin();
}

} // namespace kv::contracts
