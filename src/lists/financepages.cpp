/*
 * Puts together the finance and overview pages as descriptors: makePage gives each one its code,
 * texts and key field, and the page's function then adds the select, columns, date fields,
 * commands and totals. Where a select here reads `sfmx`, it first folds the rows to one per
 * invoice, so that the join cannot multiply a document. The `{where}` marker stands for the whole
 * filter clause, and the aliases in scopeColumn and dateColumn must be visible at the spot where
 * it stands. The two selects built on goods rows from elsewhere have to hand on the bound values
 * together with the text.
 */
#include "lists/financepages.h"

#include "data/pageroutines_data.h"

#include <cstring>

namespace kv::lists {

namespace {

using R = ColumnRule;

// Turns the field and caption pairs into columns in the given order. `priced` holds field names,
// not captions, separated by blanks; a listed field gets the Price rule, the others Keep. Names
// are compared whole, so `amount` in the list does not catch `amount1`. A name that matches no
// field is dropped without a sign, so a renamed field has to be changed in both places.
QList<ColumnSpec> cols(std::initializer_list<std::pair<const char *, const char *>> fields, const char *priced = "")
{
    // Skipping empty parts keeps a double blank, or a text with no name in it, from adding an
    // empty name to the list.
    const QStringList price = QString::fromUtf8(priced).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<ColumnSpec> out;
    for (const auto &[field, caption] : fields) {
        const QString f = QString::fromUtf8(field);
        out.append({f, QString::fromUtf8(caption), price.contains(f) ? R::Price : R::Keep});
    }
    return out;
}

// The sum of an `sfmx` figure over the rows of some kinds ("'海运费'" or a list of them).
QString sumOfKinds(const char *kinds, const char *figure)
{
    // Both arguments enter the SQL as written, so the kinds must bring their own quotes and
    // commas. For an invoice with the rows 海运费 500 and 保险费 80, the kind '海运费' gives 500 + 0 = 500
    // and '国内运杂费' gives 0. An invoice without any `sfmx` row forms no group, so after the outer
    // join its figure is NULL, not 0.
    return QStringLiteral("SUM(CASE WHEN descriptio IN (%1) THEN %2 ELSE 0 END)").arg(QString::fromUtf8(kinds), QString::fromUtf8(figure));
}

// ---- goods payable (500) ---------------------------------------------------------------------
PageDescriptor goodsPayable()
{
    // One row per invoice, supplier and purchase contract with what has been paid of it.
    const BoundQuery rows = PayableGoodsRows();
    PageDescriptor d = makePage(500, "应付货款", "当前功能：应付货款", "TdtmdlDocument.adodtstFukuanMX", "dxDBGrid27", "key_id", "");
    // The goods rows become the derived table `a`, so the page filter and the ordering work on its
    // finished fields and need not know how they were computed.
    d.sql = QStringLiteral("SELECT * FROM (%1) a{where} ORDER BY a.invoice_id, a.cust_id, a.购货合同").arg(rows.sql);
    // Placeholders inside the wrapped text keep their meaning only with these values, so text and
    // values must come from the same BoundQuery.
    d.sqlParams = rows.params;
    d.scopeColumn = QStringLiteral("a.");
    d.dateColumn = QStringLiteral("a.shipment");
    d.lists = {makeList("TdtmdlBusiness.adodtstCustomer", "select * from customer")};
    d.columns = cols({{"invoice_id", "外销发票"}, {"supplier", "供货厂商"}, {"购货合同", "购货合同"}, {"wxht", "外销合同"},
                      {"curency", "币种"}, {"amount", "应付金额"}, {"amount1", "已付金额"}, {"扣款", "扣款"},
                      {"payamount", "未付金额"}, {"shipment", "出运日期"}, {"fkqx", "付款期限"}, {"yfkrq", "应付款日期"},
                      {"yqts", "逾期天数"}, {"kprq", "开票日期"}, {"tzkprq", "通知开票日期"}, {"taxinvoice", "增值税发票号"},
                      {"remark", "备注"}, {"salesman", "业务员"}, {"depart", "部门"}},
                     "amount amount1 扣款 payamount");
    // dateFields holds names of result columns, while dateColumn above is an SQL name with its
    // alias; the two are not interchangeable once a select renames its dates.
    d.dateFields = {QStringLiteral("shipment"), QStringLiteral("kprq"), QStringLiteral("tzkprq")};
    d.commands = fixedCommands("新建 履约 WORD 邮件 备货 PDF", "编辑 查找 打印");
    d.sums = {QStringLiteral("amount"), QStringLiteral("amount1")};
    return d;
}

// ---- foreign exchange receivable (501) -------------------------------------------------------
PageDescriptor receivable()
{
    // Receipts are cut to the kind 结汇款 and grouped, so a document with three receipts stays one
    // row, and one with none stays as well, with NULL receipt figures. Amounts are added up, but
    // the rate is a plain mean: 100 at 7.0 and 300 at 7.2 show 400 and 7.1, so amount times rate
    // need not equal `rmb1`. Date and remark are each the MAX of the group and may stem from
    // different receipts.
    PageDescriptor d = makePage(501, "应收外汇", "当前功能：应收外汇", "TdtmdlDocument.adoYingShouhui", "dxDBGrid28", "invoice_id",
        "SELECT a.invoice_id, a.cust_id, a.cntr_id, a.payment, a.invoicedate, a.shipment, a.shrq, a.cmethod, a.curency,"
        " a.creditType, a.totalamt, a.salesman, a.depart, a.commission, a.扣减费用, b.amount, b.rate, b.rmb1, b.wdate, b.remark"
        " FROM document a LEFT OUTER JOIN (SELECT invoice_id AS invoice_id1, SUM(amount) AS amount, AVG(rate) AS rate,"
        " SUM(rmb1) AS rmb1, MAX(wdate) AS wdate, MAX(remark) AS remark FROM sfmx WHERE descriptio = '结汇款'"
        " GROUP BY invoice_id) b ON a.invoice_id = b.invoice_id1{where} ORDER BY a.invoice_id");
    d.scopeColumn = QStringLiteral("a.");
    d.dateColumn = QStringLiteral("a.shipment");
    d.lists = {makeList("TdtmdlBusiness.adodtstCustomer", "select * from customer")};
    // customer, totalnetamt, amtbalance and delaydays are no fields of the select above, so
    // changing that text does not change where their values come from.
    d.columns = cols({{"invoice_id", "外销发票"}, {"customer", "客户"}, {"cntr_id", "外销合同"}, {"invoicedate", "发票日期"},
                      {"shipment", "出运日期"}, {"payment", "付款方式"}, {"creditType", "付款期限"}, {"curency", "币种"},
                      {"totalamt", "发票金额"}, {"totalnetamt", "应收金额"}, {"amount", "已收汇金额"}, {"amtbalance", "未收汇金额"},
                      {"rate", "汇率"}, {"rmb1", "折人民币"}, {"wdate", "收汇日期"}, {"shrq", "预计收汇日期"},
                      {"delaydays", "逾期天数"}, {"remark", "备注"}, {"salesman", "业务员"}, {"depart", "部门"}},
                     "totalamt totalnetamt amount amtbalance rmb1");
    d.commands = fixedCommands("新建 履约 WORD 邮件 备货 PDF", "编辑 查找 打印");
    // The three totals are fields the select itself returns; amtbalance, which it does not return,
    // has no total.
    d.sums = {QStringLiteral("totalamt"), QStringLiteral("amount"), QStringLiteral("rmb1")};
    return d;
}

// ---- freight and insurance payable (502) -----------------------------------------------------
PageDescriptor feesPayable()
{
    // Sea freight, domestic freight and insurance have sums of their own below and are therefore
    // left out here; adding one of them would count it twice on this page.
    const QString others = QStringLiteral("'报关费','包干费','港口费','检验检疫费','熏蒸费','其它费用'");
    PageDescriptor d = makePage(502, "应付运保费", "当前功能：应付运保费", "TdtmdlDocument.adoYingfuyunbaofei", "dxDBGrid29", "外销发票", "");
    // The first arg call fills %1 to %5; %6 is then the lowest marker left, and the second call
    // takes it. Sea freight and insurance are summed both as entered and times the rate, domestic
    // freight as entered, the other fees times the rate. A sea freight payment of 100 at 7.1 thus
    // shows 100 under 已付海运费 and 710 under 折人民币运费.
    d.sql = QStringLiteral(
        "SELECT a.shipagent_id, a.invoice_id AS 外销发票, a.shipment AS 出运日期, a.blno AS 提单号, a.vessel AS 船名,"
        " a.voyage AS 航次, a.salesman AS 业务员, a.depart AS 部门, a.usdfreight AS 海运费, a.yfdw1, a.rmbfreight AS 国内运费,"
        " a.yfdw2, a.usdinsur AS 保险费, a.yfdw3, a.customfee, a.baoganfee, a.inspectfee, a.xunzhengfee, a.jjfee, a.portfee,"
        " b.已付海运费, b.折人民币运费, b.已付国内运费, b.折人民币保费, b.已付保险费, b.已付其他费用"
        " FROM (SELECT a.shipagent_id, a.invoice_id, a.shipment, a.blno, a.vessel, a.voyage, a.salesman, a.depart,"
        " b.usdfreight, b.yfdw1, b.rmbfreight, b.yfdw2, b.usdinsur, b.yfdw3, b.customfee, b.baoganfee, b.portfee,"
        " b.inspectfee, b.xunzhengfee, b.jjfee FROM document a LEFT OUTER JOIN cost b ON a.invoice_id = b.invoice_id) a"
        " LEFT OUTER JOIN (SELECT invoice_id, %1 AS 已付海运费, %2 AS 折人民币运费, %3 AS 已付国内运费, %4 AS 折人民币保费,"
        " %5 AS 已付保险费, %6 AS 已付其他费用 FROM sfmx GROUP BY invoice_id) b ON a.invoice_id = b.invoice_id"
        "{where} ORDER BY a.invoice_id")
                .arg(sumOfKinds("'海运费'", "amount"), sumOfKinds("'海运费'", "amount * rate"), sumOfKinds("'国内运杂费'", "amount"),
                     sumOfKinds("'保险费'", "amount * rate"), sumOfKinds("'保险费'", "amount"))
                .arg(sumOfKinds(others.toUtf8().constData(), "amount * rate"));
    // At the marker `a` is the outer derived table, not `document`, so a filter through it can use
    // only the fields that table passes on. a.shipment is one of them; its display name 出运日期 is
    // not.
    d.scopeColumn = QStringLiteral("a.");
    d.dateColumn = QStringLiteral("a.shipment");
    d.lists = {makeList("TdtmdlBusiness.adodtstCustomer", "select * from customer")};
    d.columns = cols({{"外销发票", "外销发票"}, {"出运日期", "出运日期"}, {"提单号", "提单号"}, {"船名", "船名"}, {"航次", "航次"},
                      {"海运费", "海运费"}, {"已付海运费", "已付海运费"}, {"应付海运费", "应付海运费"}, {"DW1", "海运费收款单位"},
                      {"国内运费", "国内运费"}, {"已付国内运费", "已付国内运费"}, {"应付国内运费", "应付国内运费"}, {"DW2", "国内运费收款单位"},
                      {"保险费", "保险费"}, {"已付保险费", "已付保险费"}, {"应付保险费", "应付保险费"}, {"DW3", "保险费收款单位"},
                      {"其他费用", "其他费用"}, {"已付其他费用", "已付其他费用"}, {"应付其他费用", "应付其他费用"},
                      {"业务员", "业务员"}, {"部门", "部门"}});
    d.dateFields = {QStringLiteral("出运日期")};
    d.commands = fixedCommands("新建 履约 邮件 WORD 备货 PDF", "编辑 查找 打印");
    return d;
}

// ---- export tax refund (503) -----------------------------------------------------------------
PageDescriptor taxRefund()
{
    // The marker stands inside the inner select, where `a` is still `document` and a.invoicedate
    // exists; one level further out only the name 发票日期 is left. The expected refund is joined
    // afterwards, one sum per invoice. The select counts on one `hxdb` row per invoice: a second
    // one would repeat the document together with its refund figures.
    PageDescriptor d = makePage(503, "出口退税金额", "当前功能：出口退税管理", "TdtmdlDocument.adoTuishui", "dxDBGrid30", "外销发票",
        "SELECT a.*, b.* FROM (SELECT a.invoicedate AS 发票日期, a.invoice_id AS 外销发票, b.HXDBH AS 核销单号,"
        " b.ZT AS 核销单状态, b.HXRQ AS 核销日期, a.taxdate AS 实际退税日期, a.taxamt AS 实际退税金额, a.salesman AS 业务员,"
        " a.depart AS 部门 FROM document a LEFT OUTER JOIN hxdb b ON a.invoice_id = b.SYH{where}) a LEFT OUTER JOIN"
        " (SELECT invoice_id AS inv, SUM(tax) AS 预计退税 FROM sfmx GROUP BY invoice_id) b ON a.外销发票 = b.inv"
        " ORDER BY a.外销发票");
    d.scopeColumn = QStringLiteral("a.");
    d.dateColumn = QStringLiteral("a.invoicedate");
    d.columns = cols({{"发票日期", "发票日期"}, {"外销发票", "外销发票"}, {"核销单号", "核销单号"}, {"核销单状态", "核销单状态"},
                      {"核销日期", "核销日期"}, {"预计退税", "预计退税"}, {"实际退税日期", "实际退税日期"},
                      {"实际退税金额", "实际退税金额"}, {"业务员", "业务员"}, {"部门", "部门"}});
    d.dateFields = {QStringLiteral("发票日期"), QStringLiteral("核销日期"), QStringLiteral("实际退税日期")};
    d.commands = fixedCommands("新建 查找 履约 邮件 WORD 备货 PDF");
    // On the pages with searchable off, here and in the goods pages, 查找 stands in the first
    // command list; on the others it stands in the second. Change the two together.
    d.searchable = false;
    d.sums = {QStringLiteral("预计退税"), QStringLiteral("实际退税金额")};
    return d;
}

// ---- tax declaration details (77) ------------------------------------------------------------
// The three pages show the declaration rows of every person (no view scope), each with its
// own columns: i the purchase side, e the export side, a every column.
PageDescriptor taxDeclaration(const char *caption, char which)
{
    // The three pages share code, grid, key field and select. Caption, title and column rules are
    // all that differ, so the number 77 alone does not identify one of them.
    PageDescriptor d = makePage(77, caption, "", "TdtmdlDocument.adodtstTaxSB", "dxDBGrid7", "id",
                                "select * from vw_taxsb{where} order by invoice_id, fileno, customno");
    // Built from the caption that makePage has just stored, so it has to come after that call.
    d.title = QStringLiteral("当前功能：") + d.caption;
    d.viewScope = false;
    d.dateColumn = QStringLiteral("invoicedate");
    d.lists = {makeList("TdtmdlBusiness.adodtstSupplier", "select * from customer", {QStringLiteral("fenlei='供应商'")})};
    // `on` lists the letters of the pages that show the column: `jinhuono` with "ia" is shown for
    // i and a and hidden for e. Each entry contains an a, which is what makes that page the
    // complete one; a new column needs it too.
    struct Col { const char *field, *caption, *on; };
    static const Col all[] = {
        {"fileno", "关联号", "iea"},         {"jinhuono", "进货凭证号码", "ia"}, {"invoice_id", "外销发票号", "ea"},
        {"customno", "报关单序号", "ea"},    {"shipment", "出口日期", "ea"},     {"checkout", "核销单号", "ea"},
        {"supplier", "供货厂商", "a"},       {"cntr_id", "购货合同", "a"},       {"kprq", "开票日期", "ia"},
        {"taxinvoice", "增值税发票号", "a"}, {"gsitem", "产品货号", "a"},        {"hscode", "商品代码", "iea"},
        {"开票中文品名", "商品名称", "iea"}, {"kgunit", "计量单位", "iea"},      {"net", "数量", "iea"},
        {"kgrmb", "单价( 元/千克)", "a"},    {"usdfobamt", "美元离岸价", "ea"},  {"taxamt", "应税金额", "iea"},
        {"addtaxrate", "增值税率%", "iea"},  {"addtaxamt", "应征税额", "iea"},   {"taxrate", "退税率(%)", "iea"},
        {"tax", "应退税金额", "iea"},
    };
    // Hidden columns are appended as well, so the three pages keep the same fields in the same
    // order. strchr also finds the terminating zero, so a `which` of 0 would show every column,
    // while an unknown letter would hide them all.
    for (const Col &c : all)
        d.columns.append({QString::fromUtf8(c.field), QString::fromUtf8(c.caption), std::strchr(c.on, which) ? R::Show : R::Hide});
    d.dateFields = {QStringLiteral("shipment"), QStringLiteral("kprq")};
    d.commands = fixedCommands("新建 编辑 履约 版本 邮件 WORD 备货 PDF 图片", "打印 查找");
    return d;
}

// ---- business follow-up (11) -----------------------------------------------------------------
PageDescriptor followUp()
{
    PageDescriptor d = makePage(11, "业务跟单", "当前功能：业务跟单", "TdtmdlBusiness.adoVw_ywtrace", "dxDBGrid6", "出口合同",
                                "select * from vw_ywtrace{where} order by 出口合同");
    // The view is read without an alias, so the name carries no prefix and no scopeColumn is set.
    d.dateColumn = QStringLiteral("sdate");
    d.lists = {makeList("TdtmdlBusiness.adodtstCustomer", "select * from customer",
                        {QStringLiteral("fenlei='客户'"), QStringLiteral("catrgory='国外客户'")})};
    d.columns = cols({{"出口合同", "出口合同"}, {"customer", "客户"}, {"sdate", "签约日期"}, {"delivery", "交货期"},
                      {"curency", "币种"}, {"合同金额", "合同金额"}, {"出货金额", "出货金额"}, {"采购金额", "采购金额"},
                      {"采购合同金额", "采购合同金额"}, {"scDate", "生产日期"}, {"bzDate", "包装日期"}, {"inspectDate", "验货日期"},
                      {"bgdDate", "报关日期"}, {"hxdDate", "核销日期"}, {"ysdj", "应收定金"}, {"ssdj", "实收定金"},
                      {"yssbalance", "应收余额"}, {"yffbalance", "应付余额"}, {"claim", "索赔"}, {"profit", "利润"},
                      {"remark", "备注"}, {"salesman", "业务员"}, {"depart", "部门"}},
                     "合同金额 出货金额 采购金额 采购合同金额 yssbalance yffbalance profit");
    d.dateFields = {QStringLiteral("sdate"), QStringLiteral("delivery"), QStringLiteral("scDate"), QStringLiteral("bzDate"),
                    QStringLiteral("inspectDate"), QStringLiteral("bgdDate"), QStringLiteral("hxdDate")};
    // Both names are fields of the column list above; a rename there has to be repeated here.
    d.settingColumns = {{QStringLiteral("chyue"), QStringLiteral("按出货金额"), {QStringLiteral("出货金额"), QStringLiteral("采购金额")}}};
    d.commands = fixedCommands("新建 履约 邮件 WORD 备货 PDF 图片", "打印 编辑 查找");
    return d;
}

// ---- business summary (99) -------------------------------------------------------------------
PageDescriptor businessSummary()
{
    // One call supplies both text and values, because the values belong to the goods select nested
    // in the text.
    const BoundQuery q = businessSummaryQuery();
    PageDescriptor d = makePage(99, "业务汇总", "当前功能：业务汇总", "TdtmdlDocument.adodtstShipment", "dxDBGrid22", "外销发票", "");
    d.sql = q.sql;
    d.sqlParams = q.params;
    d.scopeColumn = QStringLiteral("a.");
    d.dateColumn = QStringLiteral("a.invoicedate");
    d.lists = {makeList("TdtmdlBusiness.adodtstCustomer", "select * from customer"),
               makeList("TdtmdlBusiness.adodtstShipagent", "select * from customer")};
    // These are field names: 已结汇款 has to be listed that way although its column is headed 已收汇款.
    // 发票金额 is not listed and gets Keep.
    const char *priced = "进仓金额 已付货款 应付货款 总金额 折人民币 已结汇款 应收汇 退税前利润 应退税金额 实际退税金额 退税后利润 佣金";
    // 客户, 总金额, 应收汇, 应付货款 and the two profit columns are not returned by businessSummaryQuery; the
    // other fields must match its aliases letter for letter.
    d.columns = cols({{"外销发票", "外销发票"}, {"出口合同", "出口合同"}, {"客户", "客户"}, {"出运日期", "出运日期"},
                      {"商品名称", "商品名称"}, {"货币", "货币"}, {"发票金额", "发票金额"}, {"总金额", "总金额"},
                      {"已结汇款", "已收汇款"}, {"折人民币", "已收汇折人民币"}, {"应收汇", "应收汇"}, {"收汇日期", "收汇日期"},
                      {"进仓金额", "进仓金额"}, {"已付货款", "已付货款"}, {"应付货款", "应付货款"}, {"curency1", "付款币种"},
                      {"外币运费", "外币运费"}, {"折人民币运费", "折人民币运费"}, {"国内运杂费", "国内运杂费"},
                      {"其他费用", "其他费用"}, {"佣金", "佣金"}, {"退税前利润", "退税前利润"}, {"应退税金额", "应退税金额"},
                      {"实际退税金额", "实际退税金额"}, {"退税后利润", "退税后利润"}, {"核销单号", "核销单号"},
                      {"提单号", "提单号"}, {"船名", "船名"}, {"航次", "航次"}, {"业务员", "业务员"}, {"部门", "部门"}},
                     priced);
    d.dateFields = {QStringLiteral("出运日期"), QStringLiteral("收汇日期")};
    d.commands = fixedCommands("新建 编辑 邮件 WORD 备货 PDF", "查找 履约 打印");
    // Copied instead of spelled again, so that it follows the key field given to makePage.
    d.executionKey = d.keyField; // the payment details of the invoice
    d.doubleClickExecutes = true;
    d.sums = {QStringLiteral("发票金额"), QStringLiteral("进仓金额"), QStringLiteral("已付货款"), QStringLiteral("已结汇款")};
    return d;
}

} // namespace

// Works from the inside out: the goods select is folded into `documents`, the payments into
// `paid`, and the two are joined at the end. Both subqueries on the right of a join hold one row
// per invoice, so each document row comes out once. `goods` is reused as the result: its text is
// replaced but its bound values stay, and they still fit because the goods select occurs exactly
// once in the new text.
BoundQuery businessSummaryQuery()
{
    BoundQuery goods = MakeGH();
    // These kinds are converted at their rate and summed as 其他费用. Insurance is among them because
    // this page has no column for it, unlike feesPayable. 佣金回扣 is among them too and also fills 佣金
    // unconverted, so a calculation that takes off 其他费用 has already taken off the commission.
    const QString others = QStringLiteral("'加工费','保险费','报关费','包干费','港口费','检验检疫费','熏蒸费','银行费用','佣金回扣',"
                                          "'进口关税','出口关税','快件费','代理费','其它费用'");
    // The documents with their goods payable per invoice.
    const QString documents = QStringLiteral(
        "SELECT a.commodity, a.unit, a.totalgrs, a.totalnet, a.shrq, a.invoice_id, a.cntr_id, a.invoicedate, a.checkout,"
        " a.cust_id, a.blno, a.vessel, a.curency, a.voyage, a.totalamt, a.cmethod, a.salesman, a.扣减费用, a.depart,"
        " a.taxamt, b.amount, a.commission FROM document a LEFT OUTER JOIN (SELECT invoice_id, SUM(amount) AS amount"
        " FROM (%1) gh GROUP BY invoice_id) b ON a.invoice_id = b.invoice_id").arg(goods.sql);
    // The receipts and payments per invoice, by kind.
    const QString paid = QStringLiteral(
        "SELECT p.*, c.curency1 FROM (SELECT invoice_id, %1 AS 已付货款, %2 AS rmb1, %2 AS 货款人民币, %3 AS 已结汇款,"
        " %4 AS 佣金, %5 AS 折人民币, %6 AS 外币运费, %7 AS 折人民币运费, %8 AS 国内运杂费, %9 AS 其他费用,"
        " SUM(tax) AS 应退税金额 FROM sfmx GROUP BY invoice_id) p LEFT OUTER JOIN (SELECT invoice_id AS inv,"
        " MAX(curency) AS curency1 FROM sfmx WHERE descriptio = '货款' GROUP BY invoice_id) c ON p.invoice_id = c.inv")
        .arg(sumOfKinds("'货款'", "amount"), sumOfKinds("'货款'", "rate * amount"), sumOfKinds("'结汇款'", "amount"),
             sumOfKinds("'佣金回扣'", "amount"), sumOfKinds("'结汇款'", "rate * amount"), sumOfKinds("'海运费'", "amount"),
             sumOfKinds("'海运费'", "amount * rate"), sumOfKinds("'国内运杂费'", "amount"),
             sumOfKinds(others.toUtf8().constData(), "amount * rate"));
    // `documents` must be finished before this assignment, since it reads the old goods.sql.
    // Passing both parts in one arg call keeps a percent sign inside `documents` from being taken
    // for a marker. In `paid`, %2 occurs twice, so rmb1 and 货款人民币 are the same sum. curency1 is
    // the MAX over the goods payments: an invoice paid in CNY and USD shows USD.
    goods.sql = QStringLiteral(
        "SELECT a.commodity AS 商品名称, a.unit AS 数量, a.totalgrs AS 毛重, a.totalnet AS 净重, a.shrq AS 收汇日期,"
        " a.invoice_id AS 外销发票, a.cntr_id AS 出口合同, a.invoicedate AS 出运日期, a.amount AS 进仓金额,"
        " a.totalamt AS 发票金额, a.checkout AS 核销单号, a.cust_id, a.blno AS 提单号, a.vessel AS 船名, a.curency AS 货币,"
        " a.cmethod AS cmethod, a.扣减费用 AS 扣减费用, a.voyage AS 航次, a.salesman AS 业务员, a.depart AS 部门,"
        " a.taxamt AS 实际退税金额, a.commission AS commission, b.已付货款, b.rmb1, b.货款人民币, b.已结汇款, b.佣金,"
        " b.折人民币, b.外币运费, b.折人民币运费, b.国内运杂费, b.其他费用, b.应退税金额, b.curency1"
        " FROM (%1) a LEFT OUTER JOIN (%2) b ON a.invoice_id = b.invoice_id{where} ORDER BY a.invoice_id")
        .arg(documents, paid);
    return goods;
}

QList<PageDescriptor> financePages()
{
    // Every call builds the descriptors anew and fetches the goods selects at that moment. The
    // letters i, e and a have to match those in the column table of taxDeclaration.
    return {goodsPayable(), receivable(), feesPayable(), taxRefund(), taxDeclaration("进项申报明细", 'i'),
            taxDeclaration("出口申报明细", 'e'), taxDeclaration("退税申报明细总览", 'a'), followUp(), businessSummary()};
}

} // namespace kv::lists
