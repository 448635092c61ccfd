/*
 * Declares every record search of the list pages as data: one builder function per dialog returns
 * a SearchDialogSpec, and no query runs here. The builders start from dialog() or goodsDialog(),
 * list their criteria in the order they are applied, wrap some with helpers that vary caption,
 * phrases or availability by module code, and add the fixed condition that keeps a page to its own
 * records. A base query is either written out with "{where}" or left empty, and then it comes from
 * the list page. searchDialogs() collects the results once, and the two lookups at the end scan
 * that list by window class or by module code.
 */
#include "lists/search/searchspecs.h"

#include "lists/pagedescriptor.h"

namespace kv::lists::search {

namespace {


// A fixed condition "column=:column" with its value for each code.
QHash<int, FixedCondition> fixedBy(const char *column, std::initializer_list<std::pair<int, const char *>> values)
{
    QHash<int, FixedCondition> out;
    // arg() replaces both "%1" marks at once, so "cntr_type" gives "cntr_type=:cntr_type" with the
    // value bound under cntr_type. The column name therefore has to serve as a parameter name too,
    // which rules out a table prefix such as "a.". A code that is not listed gets no entry and so
    // no fixed condition.
    for (const auto &[code, value] : values)
        out.insert(code, {QStringLiteral("%1=:%1").arg(QString::fromUtf8(column)), {{QString::fromUtf8(column), QString::fromUtf8(value)}}});
    return out;
}

// The part common to all declarations; whatever a builder does not set afterwards keeps the
// default of SearchDialogSpec. In a written query "{where}" stands directly after the table name,
// as in "contract{where} order by", so the clause put there has to bring its own leading space.
SearchDialogSpec dialog(const char *windowClass, const char *title, QList<int> codes, const char *query)
{
    SearchDialogSpec d;
    d.windowClass = QString::fromUtf8(windowClass);
    d.title = QString::fromUtf8(title);
    d.codes = std::move(codes);
    d.query = QString::fromUtf8(query);
    return d;
}

// Works on its own copy of the criterion and returns it, so the helpers can be nested around
// text(). The criteria that use it also give text() a control name such as "Edit5", because the
// picked phrase is joined into that edit.
Criterion withPhrases(Criterion c, Phrases phrases)
{
    c.phrases = phrases;
    return c;
}

// Adds captions for single codes and leaves the default in place, which captionFor() uses for
// every other code. For the contract number, code 10 shows "订单编号", code 12 "发票编号" and code 4 the
// default "合同编号".
Criterion captioned(Criterion c, std::initializer_list<std::pair<int, const char *>> captions)
{
    for (const auto &[code, caption] : captions)
        c.captions.insert(code, QString::fromUtf8(caption));
    return c;
}

// On codes outside the list the criterion is shown disabled, unless shownOnlyFor() also hides it.
// An empty list would not switch the criterion off: enabledFor() takes it as usable on every code.
Criterion onlyFor(Criterion c, QList<int> codes)
{
    c.onlyFor = std::move(codes);
    return c;
}

// Usable and shown on these codes only (the goods searches shared by two pages).
Criterion shownOnlyFor(Criterion c, QList<int> codes)
{
    // Has to be set before the next statement, which moves the criterion away.
    c.hiddenElsewhere = true;
    return onlyFor(std::move(c), std::move(codes));
}

// The dataset name by which a Partners lookup finds the page's customer list; lookups of suppliers
// and ship agents name their own datasets in place.
const char *kCustomers = "TdtmdlBusiness.adodtstCustomer";

// ---- contracts and orders ------------------------------------------------------------------
SearchDialogSpec contracts()
{
    // 12 is the proforma invoices' page: "形式发票查询" with its number and date as "发票编号" and
    // "发票日期".
    SearchDialogSpec d = dialog("TfrmContractLocate", "合同查询", {4, 5, 6, 7, 10, 12, 13},
                                "select * from contract{where} order by cust_id");
    // Codes without an entry here keep the title given to dialog(), so 4, 5, 6, 7 and 13 open as
    // "合同查询".
    d.titles = {{10, QStringLiteral("订单查询")}, {12, QStringLiteral("形式发票查询")}};
    // The signing date is tested in two ways: the range keeps the days between its two dates,
    // while the month ignores the year, so 3 finds March of any year. The amount range keeps the
    // default Ignore::Never, so once ticked it applies and its amounts must convert, whereas a
    // ticked text left empty adds no condition.
    d.criteria = {captioned(text("合同编号", "cntr_id"), {{10, "订单编号"}, {12, "发票编号"}}),
                  captioned(dateRange("签约日期", "sdate", "dStart", "dEnd"), {{10, "订单日期"}, {12, "发票日期"}}),
                  text("货币名称", "curency"),
                  captioned(numberRange("合同金额", "amount", "amt1", "amt2"), {{10, "订单金额"}}),
                  lookup("客户编号", "cust_id", ListSource::Partners, kCustomers),
                  withPhrases(text("执行说明", "zxsm", "Edit5"), Phrases::ExecutionNotes),
                  text("客户订单", "order_id"),
                  month("历年月份", "sdate")};
    // All the codes of this dialog read the same table, and each of them has its kind here. A page
    // code added to the dialog without an entry would search contracts of every kind.
    d.fixed = fixedBy("cntr_type", {{4, "出口合同"}, {5, "购货合同"}, {6, "进口合同"}, {7, "销售合同"},
                                    {10, "我的订单"}, {12, "形式发票"}, {13, "委托加工"}});
    d.dosMove = true;
    return d;
}

// ---- quotations and inquiries --------------------------------------------------------------
SearchDialogSpec quotations()
{
    // The query stays empty because pageOrder, set next, makes the list page's own text the base:
    // its part up to " order by" is kept and the order given here follows.
    SearchDialogSpec d = dialog("TfrmPriceLocate", "查找报价单", {2, 20}, "");
    // The page's own query (each quotation with its latest follow-up note), newest number first.
    d.pageOrder = QStringLiteral(" order by a.pricelist_id desc");
    d.criteria = {captioned(text("报价编号", "pricelist_id"), {{20, "询价编号"}}),
                  lookup("客户(供应商)", "cust_id", ListSource::Partners, kCustomers),
                  dateRange("报(询)价日期", "wdate", "d1", "d2", true),
                  withPhrases(text("执行说明", "zxsm", "Edit1"), Phrases::ExecutionNotes)};
    // Each page lists its own kind, so Edit never opens an inquiry in the quotation editor.
    d.fixed = fixedBy("category", {{2, "报价"}, {20, "询价"}});
    d.dosMove = true;
    return d;
}

// ---- partners ------------------------------------------------------------------------------
SearchDialogSpec partners()
{
    SearchDialogSpec d = dialog("TfrmCustomerLocate", "查找客户", {3, 31, 32, 33, 34, 35, 36, 37, 38, 39, 41},
                                "select * from customer{where}");
    // A partner with contacts that match is listed once, within the page's kind and scope.
    const QString contacts = QStringLiteral("cust_id in (select cust_id from contactor where %1)");
    Criterion contactMail = text("联系人电子邮件", "email");
    // A text criterion binds its value under the column name by default, which would be "email",
    // the name already used by the partner's own "电子邮件" criterion. A name of its own keeps the two
    // values apart.
    contactMail.params = {QStringLiteral("contact_email")};
    // The mail address belongs to the contact's row, not to the partner's. The condition therefore
    // goes into the subquery in place of "%1", and the outer query still returns rows of customer.
    contactMail.through = contacts;
    // When ticked with a text, this criterion sets the others aside; ticked but left empty it is
    // ignored, and the others apply as usual.
    contactMail.exclusive = true;
    // The comparison takes the whole day, year included: 1980-05-01 finds contacts with exactly
    // that date, not everyone whose day falls on 1 May.
    Criterion anniversary = dateEqual("特别纪念日", "birthday", "birthday");
    anniversary.through = contacts;
    anniversary.exclusive = true;
    // The codes that caption the notes "厂商说明" are exactly those whose fixed condition below is not
    // "客户". A new supplier or service page needs its code in both places.
    d.criteria = {text("客户编号", "cust_id"),
                  text("客户名称", "customer"),
                  text("客户地址", "address"),
                  text("国家", "state"),
                  text("联系人", "contactor"),
                  text("电话", "tel"),
                  text("传真", "fax"),
                  text("电子邮件", "email"),
                  withPhrases(text("经营商品", "scope", "Edit8"), Phrases::BusinessScope),
                  text("客户类型", "leixing"),
                  captioned(withPhrases(text("客户说明", "notes", "Edit9"), Phrases::CustNotes),
                            {{35, "厂商说明"}, {36, "厂商说明"}, {37, "厂商说明"}, {38, "厂商说明"},
                             {39, "厂商说明"}, {41, "厂商说明"}}),
                  lookup("分管业务员", "salesman", ListSource::Persons),
                  contactMail,
                  anniversary};
    // Several codes share one kind: 3 and 31 to 34 all search "客户". What else tells those pages
    // apart is not part of this condition.
    d.fixed = fixedBy("fenlei", {{3, "客户"}, {31, "客户"}, {32, "客户"}, {33, "客户"}, {34, "客户"},
                                 {35, "供应商"}, {36, "供应商"}, {37, "供应商"},
                                 {38, "服务商"}, {39, "服务商"}, {41, "服务商"}});
    d.dosMove = true;
    return d;
}

// ---- shipping documents --------------------------------------------------------------------
SearchDialogSpec documents()
{
    SearchDialogSpec d = dialog("TfrmDocLocate", "查找", {18, 19}, "select * from document{where}");
    // Both date ranges can be ticked in one search, so their bound values need different names:
    // dStart and dEnd for the shipment, d1 and d2 for the sailing date.
    d.criteria = {text("发票号码", "invoice_id"),
                  text("外运编号", "doc_id"),
                  text("合同编号", "cntr_id"),
                  text("信用证号", "credit_id"),
                  dateRange("装运日期", "shipment", "dStart", "dEnd"),
                  text("收货人", "consigneer"),
                  dateRange("开船日期", "etd", "d1", "d2"),
                  text("提单编号", "blno"),
                  text("客户名称", "invoicename"),
                  lookup("业务员", "salesman", ListSource::Persons),
                  lookup("货币", "curency", ListSource::Currencies)};
    // The settled page lists settled documents only, as it does without a search.
    d.fixed = {{19, {QStringLiteral("shje<>0"), {}}}};
    d.dosMove = true;
    return d;
}

// ---- verification forms --------------------------------------------------------------------
SearchDialogSpec verificationForms()
{
    SearchDialogSpec d = dialog("TfrmHxdLocate", "查找", {21, 22, 23, 24, 25, 26, 27, 28}, "select * from hxdb{where}");
    // The submission and the verification range share the names dStart1 and dEnd1. This works
    // because their code lists, 23, 24, 26 and 27, 28, have no code in common, so one query never
    // holds both; a code put in both lists would need separate names. The issue date is usable on
    // every code but 21. On other codes these ranges are disabled, not hidden.
    d.criteria = {text("核销单号", "hxdbh"),
                  text("发票号码", "syh"),
                  onlyFor(dateRange("领用日期", "ywldrq", "dStart", "dEnd"), {22, 23, 24, 25, 26, 27, 28}),
                  onlyFor(dateRange("交单日期", "jdrq", "dStart1", "dEnd1"), {23, 24, 26}),
                  onlyFor(dateRange("核销日期", "hxrq", "dStart1", "dEnd1"), {27, 28}),
                  text("领用人", "salesman")};
    // Code 28 has no entry, so its search is not limited to one state.
    d.fixed = fixedBy("zt", {{21, "空白"}, {22, "领用"}, {23, "交单"}, {24, "预审"}, {25, "迟交"}, {26, "逾期"},
                             {27, "核销"}});
    d.dosMove = true;
    // The pages list every form; their search starts from the person's view scope.
    d.scopedAlways = true;
    return d;
}

// ---- receipts and payments -----------------------------------------------------------------
SearchDialogSpec payments()
{
    SearchDialogSpec d = dialog("TfrmPayLocate", "查找", {14}, "select * from sfmx{where}");
    // The blank at the end of the first string piece separates "佣金回扣" from "进口关税"; without it the
    // split would make one item of the two. The items are only suggestions, as typed text matches
    // by "contains": "运费" finds "海运费" but not "国内运杂费".
    d.criteria = {dateRange("记帐日期", "wdate", "dStart", "dEnd"),
                  text("外销发票", "invoice_id"),
                  fixedList("款项", "descriptio",
                            QStringLiteral("结汇款 货款 加工费 国内运杂费 海运费 保险费 报关费 检验检疫费 熏蒸费 银行费用 佣金回扣 "
                              "进口关税 出口关税 快件费").split(QLatin1Char(' '))),
                  text("货币名称", "curency"),
                  numberRange("金额", "amount", "amt1", "amt2"),
                  fixedList("收入支出", "item", {QStringLiteral("收入"), QStringLiteral("支出")}),
                  text("银行票据编号", "sd_id"),
                  text("增值税发票号", "addtaxno")};
    return d;
}

// ---- warehouse slips -----------------------------------------------------------------------
SearchDialogSpec warehouse()
{
    SearchDialogSpec d = dialog("TfrmWhLocate", "查找", {16}, "select * from warehouse{where}");
    // The two masked edits replace date pickers for the warehouse date only on the input side; the
    // condition is the same first-to-last range as elsewhere.
    d.criteria = {text("仓单编号", "bianhao"),
                  text("购货合同", "cntr_id"),
                  text("外销发票", "invoice_id"),
                  dateRange("进仓时间", "wdate", "dStart", "dEnd", true),
                  text("进仓地点", "place"),
                  text("商品名称", "commodity"),
                  lookup("供货厂商", "cust_id", ListSource::Partners, kCustomers)};
    d.dosMove = true;
    return d;
}

// ---- cost sheets ---------------------------------------------------------------------------
SearchDialogSpec costs()
{
    SearchDialogSpec d = dialog("TfrmCostLocate", "查找", {15}, "select * from cost{where}");
    // The exchange cost is the one number range declared with WhenEmpty. Only the first edit
    // decides: with c1 empty the criterion adds no condition, even if c2 holds a number. Customer
    // and supplier are picked from two different partner lists and compared with two different
    // columns.
    d.criteria = {text("测算单编号", "bianhao"),
                  text("外销发票号", "invoice_id"),
                  text("购货合同号", "cntr_id"),
                  lookup("客户名称", "cust_id", ListSource::Partners, kCustomers),
                  lookup("供货厂商", "supply_id", ListSource::Partners, "TdtmdlBusiness.adodtstSupplier"),
                  text("商品名称", "commodity"),
                  numberRange("换汇成本", "usdcost1", "c1", "c2", Ignore::WhenEmpty)};
    d.dosMove = true;
    return d;
}

// ---- agreements, samples, faxes, payment applications --------------------------------------
SearchDialogSpec agreements()
{
    SearchDialogSpec d = dialog("TfrmAgreeLocate", "查找", {8}, "select * from agreement{where}");
    // The contract number and the other texts match by part, while the signing party is a lookup
    // and must equal the chosen partner code.
    d.criteria = {text("协议编号", "cntr_id"),
                  dateRange("签约时间", "sdate", "dStart", "dEnd"),
                  text("签约地点", "place"),
                  lookup("签约方", "cust_id", ListSource::Partners, kCustomers),
                  text("协议主题", "topic")};
    return d;
}

// Searches the samples sent out. The receiving company is a text here, not a partner lookup, so a
// part of what cust_id holds is enough to find it.
SearchDialogSpec samples()
{
    SearchDialogSpec d = dialog("TfrmSampleLocate", "查找寄样资料", {40}, "select * from sample{where}");
    d.criteria = {text("寄样编号", "bianhao"),
                  text("快件编号", "ems_id"),
                  dateRange("寄样日期", "wdate", "d1", "d2"),
                  text("快件公司", "post_id"),
                  text("寄样商品", "commodity"),
                  text("收 件 人", "contactor"),
                  text("收件公司", "cust_id")};
    d.stayOnTop = true;
    d.hint = QStringLiteral("请选定查找条件并输入相应数据");
    return d;
}

// Searches faxes by the fields of the fax itself and by the text of its letter, which is reached
// through a second table.
SearchDialogSpec faxes()
{
    SearchDialogSpec d = dialog("TfrmFaxLocate", "查找传真", {80}, "select * from fax{where}");
    // The letter's body is kept apart, as rich text under the fax number.
    Criterion body = text("正文包含", "rtf");
    // Replaces the default parameter name, which would be the column name "rtf".
    body.params = {QStringLiteral("context")};
    // Letters are tied to faxes by number, bianhao to ref, and the category keeps rows of other
    // kinds in faximage out of the match. The criterion is not exclusive, so it narrows the search
    // together with the others.
    body.through = QStringLiteral("ref in (select bianhao from faximage where category='传真' and %1)");
    d.criteria = {text("编号", "ref"),
                  dateRange("日期", "wdate", "d1", "d2"),
                  text("事由", "topic"),
                  text("客户", "cust_id"),
                  text("收信人", "attn"),
                  body};
    d.dosMove = true;
    return d;
}

// Searches payment applications. The amount is a single value that must be equal, unlike the
// ranges of the contract and payment dialogs.
SearchDialogSpec paymentApplications()
{
    SearchDialogSpec d = dialog("TfrmPaymentApplyLocate", "查找用款单", {81}, "select * from paymentapply{where}");
    d.criteria = {text("用款编号", "bianhao"),
                  dateRange("用款日期", "wdate", "d1", "d2"),
                  text("用途", "remark"),
                  text("收款单位", "cust_id"),
                  numberEqual("金额", "amount", "amt"),
                  text("合同号码", "invoice_id")};
    d.dosMove = true;
    return d;
}


// ---- goods lists and the order summary --------------------------------------------------------
// Their base query is the page's own text; the clause replaces the page's filter.
SearchDialogSpec goodsDialog(const char *windowClass, const char *title, QList<int> codes, const char *scopeColumn)
{
    // The empty query is deliberate: pageQuery makes the searching page's own text the base, in
    // the form its setting chooses. Column names in the criteria must therefore be valid at the
    // place of that page's filter.
    SearchDialogSpec d = dialog(windowClass, title, std::move(codes), "");
    d.pageQuery = true;
    // Put in front of depart and salesman in the view scope: "a." gives a.depart and a.salesman,
    // an empty prefix the bare names. It has to match the table aliases of the page's text.
    d.scopeColumn = QString::fromUtf8(scopeColumn);
    return d;
}

// Searches the goods of the sample slips, with slip columns under "a." and goods columns under
// "b.".
SearchDialogSpec sampledGoods()
{
    SearchDialogSpec d = goodsDialog("TfrmSampleListLocate", "查找寄样商品", {101}, "a.");
    d.searchCaption = QStringLiteral("确定");
    // The source and destination lists are declared without items; a typed text still matches by
    // "contains".
    d.criteria = {text("样品单号", "a.bianhao"),
                  text("公司货号", "b.gsitem"),
                  text("客户货号", "b.khitem"),
                  text("英文商品名称", "b.commodity"),
                  text("英文品名描述", "b.description"),
                  text("中文商品名称", "b.commodity_c"),
                  text("中文品名描述", "b.description_c"),
                  fixedList("样品来源", "a.samplefrom", {}),
                  dateRange("送样日期", "a.requestdate", "d1", "d2", true),
                  fixedList("样品去向", "a.sampleto", {}),
                  lookup("打样工厂", "a.supplier_id", ListSource::Partners, "TdtmdlBusiness.adodtstSupplier"),
                  lookup("客户", "a.cust_id", ListSource::Partners, kCustomers)};
    return d;
}

// Quoted goods (102) and shipped goods (103): the line table is `b` on both pages.
SearchDialogSpec quotedAndShippedGoods()
{
    SearchDialogSpec d = goodsDialog("TfrmComListLocate", "查找条件", {102, 103}, "a.");
    // The two pages name some columns differently, so "客户货号" is declared twice, on b.khitem for
    // 102 and on b.客户货号 for 103. As each is hidden on the other page, the person sees the caption
    // once.
    d.criteria = {text("公司货号", "b.gsitem"),
                  shownOnlyFor(text("客户货号", "b.khitem"), {102}),
                  shownOnlyFor(text("客户货号", "b.客户货号"), {103}),
                  text("英文商品名称", "b.commodity"),
                  text("英文品名描述", "b.description"),
                  text("中文商品名称", "b.description_c"),
                  shownOnlyFor(text("中文商品描述", "b.commodity_c"), {102}),
                  shownOnlyFor(text("报价单号", "b.pricelist_id"), {102}),
                  shownOnlyFor(text("外销发票", "b.invoice_id"), {103}),
                  shownOnlyFor(text("客户订单", "b.客户订单"), {103}),
                  shownOnlyFor(text("购货合同", "b.ps_id"), {103}),
                  shownOnlyFor(text("出口合同", "b.order_id"), {103})};
    return d;
}

// The contract number and the six item texts of a contract line's search: the contract's
// columns under `head`, the line's under `line`.
QList<Criterion> contractLineTexts(const char *head, const char *line)
{
    // Joins prefix and column: "a." and "cntr_id" give "a.cntr_id", an empty prefix the bare name.
    // It returns the byte array itself, which lives until the end of the calling statement, long
    // enough for text() to read constData(). Keeping that pointer in a variable would leave it
    // dangling.
    const auto on = [](const char *prefix, const char *column) { return (QString::fromUtf8(prefix) + QString::fromUtf8(column)).toUtf8(); };
    QList<Criterion> out{text("合同编号", on(head, "cntr_id").constData())};
    const std::pair<const char *, const char *> texts[] = {{"公司货号", "gsitem"},        {"客户货号", "khitem"},
                                                           {"英文商品名称", "commodity"},  {"英文品名描述", "description"},
                                                           {"中文商品名称", "description_c"}, {"中文品名描述", "commodity_c"}};
    // Here "中文商品名称" searches description_c and "中文品名描述" commodity_c, the reverse of the sampled
    // goods dialog, so the pairs cannot be copied from one to the other.
    for (const auto &[caption, column] : texts)
        out << text(caption, on(line, column).constData());
    return out;
}

// Searches the lines of export contracts on a page whose text offers its columns without a table
// prefix, hence the empty prefixes for the scope and for the shared texts.
SearchDialogSpec exportContractGoods()
{
    // The customers come from the dialog's own query of the page's customer list; the shared
    // supplier list stays as it is.
    SearchDialogSpec d = goodsDialog("TfrmContractListLocate", "查找合同商品", {104}, "");
    d.searchCaption = QStringLiteral("确定");
    d.criteria = contractLineTexts("", "");
    // Appended after the contract number and the item texts, since the order of the list is the
    // order in which criteria are applied.
    d.criteria << dateRange("交货日期", "delivery", "d1", "d2", true) << text("客户订单", "order_id")
               << lookup("客户", "cust_id", ListSource::Partners, kCustomers);
    return d;
}

// Searches the lines of purchase contracts, where contract columns stand under "a." and line
// columns under "b.".
SearchDialogSpec purchaseContractGoods()
{
    SearchDialogSpec d = goodsDialog("TfrmPurchaseListLocate", "查找合同商品", {105}, "a.");
    d.searchCaption = QStringLiteral("确定");
    d.criteria = contractLineTexts("a.", "b.");
    // The three flags take no entry; each asks for a non-empty confirmation. A null fails the test
    // as well, because in SQL null<>'' is not true.
    d.criteria << dateRange("交货日期", "a.delivery", "d1", "d2", true)
               << lookup("工厂", "a.cust_id", ListSource::Partners, "TdtmdlBusiness.adodtstShipagent")
               << flag("产前样已确认", "b.ypcfm<>''")
               << flag("规格已确认", "b.ypggcfm<>''")
               << flag("封样已确认", "b.fycfm<>''");
    // Written out instead of using fixedBy(), which would repeat the prefixed column as the
    // parameter name, ":a.cntr_type". Here the column keeps its prefix and the value is bound as
    // plain cntr_type.
    d.fixed.insert(105, {QStringLiteral("a.cntr_type=:cntr_type"), {{QStringLiteral("cntr_type"), QStringLiteral("购货合同")}}});
    return d;
}

// Searches the tracking entries of samples, combining slip columns under "a." with entry columns
// under "b.".
SearchDialogSpec sampleTracking()
{
    SearchDialogSpec d = goodsDialog("TfrmSampleTraceLocate", "查找样品跟踪", {999}, "a.");
    d.searchCaption = QStringLiteral("确定");
    d.criteria = {text("样品单号", "a.bianhao"),
                  text("事由", "b.subject"),
                  text("处理结果", "b.checkresult"),
                  text("附加文件名", "b.filename"),
                  dateRange("送样日期", "a.requestdate", "d1", "d2", true),
                  lookup("打样工厂", "a.supplier_id", ListSource::Partners, "TdtmdlBusiness.adodtstSupplier"),
                  lookup("客户", "a.cust_id", ListSource::Partners, kCustomers)};
    return d;
}

// Searches the order summary by contract, goods and shipping progress.
SearchDialogSpec orderSummary()
{
    SearchDialogSpec d = goodsDialog("TfrmOrderSumaryLocate", "合同查询", {600}, "");
    // The shipping flags compare the ordered with the shipped quantity. With 100 ordered, 40
    // shipped leaves 60 and counts as partial; 100 or 110 shipped leaves 0 or -10 and counts as
    // complete. The first flag tests for null separately because a null chqty is not equal to 0.
    d.criteria = {text("合同编号", "cntr_id"),
                  dateRange("签约日期", "sdate", "dStart", "dEnd"),
                  text("公司货号", "gsitem"),
                  text("客户货号", "khitem"),
                  text("客户订单", "order_id"),
                  dateRange("交货日期", "delivery", "dStart1", "dEnd1"),
                  lookup("客户编号", "cust_id", ListSource::Partners, kCustomers),
                  text("英文商品名称", "commodity"),
                  text("中文商品名称", "description_c"),
                  flag("尚未出货", "(chqty=0 or chqty is null)"),
                  flag("部分出货", "quantity-chqty>0"),
                  flag("出货完成", "quantity-chqty<=0")};
    return d;
}


// Inspected goods (106): the clause sits among the shipping lines (document `a`, line `b`).
// The delivery date is the purchase contract's: the line's purchase-contract line by the
// same five keys as the page's join, so that the range applies after that join.
SearchDialogSpec inspectedGoods()
{
    SearchDialogSpec d = goodsDialog("TfrmYanhuoListLocate", "查找合同商品", {106}, "a.");
    d.searchCaption = QStringLiteral("确定");
    // The alias p exists only inside the subquery set as `through` below, so this column cannot be
    // used without it.
    Criterion delivery = dateRange("交货日期", "p.delivery", "d1", "d2", true);
    // The subquery looks at the current shipping line through b and tests the date range in place
    // of "%1". With exists, a line is kept once however many contract lines match it.
    delivery.through = QStringLiteral(
        "exists (select 1 from contract p inner join cdetails l on p.cntr_id=l.cntr_id where p.cntr_type='购货合同'"
        " and p.wxht=b.order_id and l.gsitem=b.gsitem and p.cust_id=b.supplier_id and p.cntr_id=b.ps_id"
        " and l.xvhao=b.xvhao and %1)");
    d.criteria = {text("合同编号", "a.cntr_id"),
                  text("公司货号", "b.gsitem"),
                  text("客户货号", "b.客户货号"),
                  text("英文品名描述", "b.description"),
                  text("中文商品名称", "b.description_c"),
                  delivery,
                  text("客户订单", "b.客户订单"),
                  lookup("工厂", "b.supplier_id", ListSource::Partners, "TdtmdlBusiness.adodtstSupplier"),
                  lookup("验货状态", "b.yhzt", ListSource::InspectionStates, "")};
    return d;
}

// ---- summaries -----------------------------------------------------------------------------

// Business progress (83) and the business summary (99): one dialog, its number and its dates
// by the page. Progress also works out its two totals over the contracts in the search whose
// bought quantity is the contract quantity: the bought amount, and the contract amount less
// the contracts' freight (an empty freight counts 0).
SearchDialogSpec businessSummaries()
{
    SearchDialogSpec d = goodsDialog("TfrmYwhzLocate", "查找", {83, 99}, "a.");
    // Both date ranges use d1 and d2, and this holds only because each code shows just one of
    // them.
    d.criteria = {shownOnlyFor(text("出口合同", "a.cntr_id"), {83}),
                  shownOnlyFor(text("外销发票", "a.invoice_id"), {99}),
                  shownOnlyFor(dateRange("合同日期", "a.sdate", "d1", "d2"), {83}),
                  shownOnlyFor(dateRange("发票日期", "a.invoicedate", "d1", "d2"), {99})};
    d.companionDataset = QStringLiteral("TdtmdlDocument.adoYWCost");
    // Code 99 is left out: its criteria name a.invoice_id and a.invoicedate, which the inner
    // select of the companion query does not offer.
    d.companionCodes = {83};
    // The clause lands inside the derived table, where `a` offers cntr_id, freight, sdate,
    // salesman, depart, qty and amt; a new criterion for code 83 needs its column there too.
    // Example: a contract of 100 pieces for 5000 with freight 200, bought as 100 pieces for 30000,
    // adds 30000 to rmb and 4800 to usd. One with only 80 pieces bought is left out, and so is one
    // without purchases, whose bought quantity is null.
    d.companionQuery = QStringLiteral(
        "select sum(备货金额) as rmb, sum(合同金额)-sum(运费) as usd from (select a.cntr_id, coalesce(a.freight,0) as 运费,"
        " a.qty as 合同数量, a.amt as 合同金额, b.qty1 as 备货数量, b.amt1 as 备货金额 from (select a.cntr_id, a.freight,"
        " a.sdate, a.salesman, a.depart, b.qty, b.amt from contract a inner join (select cntr_id, sum(quantity) as qty,"
        " sum(amount) as amt from cdetails group by cntr_id) b on a.cntr_id=b.cntr_id where a.cntr_type='出口合同') a"
        " left outer join (select a.wxht, sum(b.quantity) as qty1, sum(b.amount) as amt1 from contract a inner join"
        " (select cntr_id, sum(quantity) as quantity, sum(amount) as amount from cdetails group by cntr_id) b"
        " on a.cntr_id=b.cntr_id where a.cntr_type='购货合同' group by a.wxht) b on a.cntr_id=b.wxht{where}) t"
        " where 合同数量<>0 and 备货数量=合同数量");
    return d;
}

// Payable goods (500), receivable foreign exchange (501), payable freight and insurance (502):
// the page's own rows (the payable goods grouped as on the page) within its view scope.
// A search of text criteria only ("caption", "column" pairs) on page `code`'s own text.
SearchDialogSpec textSearch(const char *windowClass, const char *title, int code,
                            std::initializer_list<std::pair<const char *, const char *>> texts)
{
    // The scope prefix is fixed to "a.", so this helper suits only pages whose text has depart and
    // salesman under that alias.
    SearchDialogSpec d = goodsDialog(windowClass, title, {code}, "a.");
    for (const auto &[caption, column] : texts)
        d.criteria << text(caption, column);
    return d;
}

// The supplier code and the salesman are plain texts here, so a part of either is enough, unlike
// the lookups of other dialogs.
SearchDialogSpec payableGoods()
{
    return textSearch("TfrmYFHKLocate", "查询条件", 500,
                      {{"购货合同", "a.购货合同"}, {"外销发票", "a.invoice_id"}, {"厂商编号", "a.cust_id"}, {"业务员", "a.salesman"}});
}

SearchDialogSpec receivableExchange()
{
    return textSearch("TfrmYSWHLocate", "查询条件", 501,
                      {{"出口合同", "a.cntr_id"}, {"外销发票", "a.invoice_id"}, {"客户编号", "a.cust_id"}, {"业务员", "a.salesman"}});
}

// The forwarder's code is in shipagent_id, where the other two account searches use cust_id.
SearchDialogSpec payableFreight()
{
    return textSearch("TfrmYFYBFLocate", "查询条件", 502,
                      {{"提单编号", "a.blno"}, {"外销发票", "a.invoice_id"}, {"货代编号", "a.shipagent_id"}, {"业务员", "a.salesman"}});
}

// Tax-refund declarations (77): its three pages list every person's rows; the search starts
// from the person's view scope.
SearchDialogSpec taxDeclarations()
{
    SearchDialogSpec d = goodsDialog("TfrmTaxLocate", "退税申报查找", {77}, "");
    d.scopedAlways = true;
    // The two date ranges can be ticked together, so they bind four different names, d1 to d4.
    d.criteria = {text("关联号", "fileno"),
                  text("进项凭证号", "jinhuono"),
                  text("外销发票号", "invoice_id"),
                  text("报关单号", "customno"),
                  text("核销单号", "checkout"),
                  text("商品代码", "hscode"),
                  text("产品名称", "开票中文品名"),
                  text("购货合同", "cntr_id"),
                  text("产品货号", "gsitem"),
                  dateRange("出口日期", "shipment", "d1", "d2", true),
                  dateRange("开票日期", "kprq", "d3", "d4", true),
                  lookup("供货厂商", "supplier_id", ListSource::Partners, "TdtmdlBusiness.adodtstSupplier")};
    return d;
}

// Contract follow-up (11): captioned as the pro-forma invoice search it opens as; its first two
// criteria still search the export contract and its signing date, and 部门 the department.
SearchDialogSpec contractFollowUp()
{
    SearchDialogSpec d = goodsDialog("TfrmYwtraceLocate", "形式发票查询", {11}, "");
    // Customer, salesman and department are lookups and must equal the chosen code; the contract
    // number matches by part.
    d.criteria = {text("发票编号", "出口合同"),
                  dateRange("发票日期", "sdate", "dStart", "dEnd"),
                  lookup("客户编号", "cust_id", ListSource::Partners, kCustomers),
                  lookup("业务员", "salesman", ListSource::Persons),
                  lookup("部门", "depart", ListSource::Departments),
                  month("历年月份", "sdate")};
    d.dosMove = true;
    return d;
}

} // namespace

// Builds the list on the first call and returns the same constant list afterwards, so pointers to
// its elements stay valid while the program runs. A new dialog has to be entered here, or neither
// lookup below can find it.
const QList<SearchDialogSpec> &searchDialogs()
{
    static const QList<SearchDialogSpec> all = {quotations(), partners(), contracts(), agreements(),
                                                payments(),   costs(),    warehouse(), documents(),
                                                verificationForms(), samples(), faxes(), paymentApplications(),
                                                sampledGoods(), quotedAndShippedGoods(), exportContractGoods(),
                                                purchaseContractGoods(), orderSummary(), sampleTracking(), inspectedGoods(),
                                                businessSummaries(), payableGoods(), receivableExchange(), payableFreight(),
                                                taxDeclarations(), contractFollowUp()};
    return all;
}

// Finds a dialog by its exact window class, letter case included, and returns null for an unknown
// one. The loop variable is a reference, so the address returned is that of the list's element and
// not of a copy.
const SearchDialogSpec *searchDialog(const QString &windowClass)
{
    for (const SearchDialogSpec &d : searchDialogs())
        if (d.windowClass == windowClass)
            return &d;
    return nullptr;
}

// Returns the first dialog that lists the code, or null when none does, as for code 9. Each code
// now stands in one dialog only, so the order of the list does not matter; a code entered in two
// would always open the earlier one.
const SearchDialogSpec *searchDialogFor(int moduleCode)
{
    for (const SearchDialogSpec &d : searchDialogs())
        if (d.codes.contains(moduleCode))
            return &d;
    return nullptr;
}

} // namespace kv::lists::search
