/*
 * Declares the quotation editor's header fields and line columns as data and cuts from them the
 * share that one kind of document shows. headerFields() builds the whole field list and sends it
 * through ownFields(), which drops and recaptions by field name. lineColumns() works the other way
 * round: it walks the kind's own list of names and picks the matching entries from a catalogue,
 * then adds the price visibility. Datasets, pick lists and button handlers come in from the caller
 * and are only passed on into the specs.
 */
#include "quotations/quotation/editorlayout.h"

#include "quotations/quotation/quotationlogic.h"

namespace kv::quotations {

// Takes the list by value, so the caller's declaration stays as it was. The fields that remain
// keep their relative order, which means a kind can leave out or rename header fields here but not
// rearrange them.
QList<forms::FieldSpec> ownFields(const KindSpec &kind, QList<forms::FieldSpec> fields)
{
    // Matching is by exact field name; a name in omittedFields that no field bears has no effect.
    fields.removeIf([&kind](const forms::FieldSpec &f) { return kind.omittedFields.contains(f.field); });
    // Runs after the removal, so only fields that stay are renamed. The declared caption is handed
    // along with the field name for the kind to work from.
    for (forms::FieldSpec &f : fields)
        f.caption = kind.caption(f.field, f.caption);
    return fields;
}

// Order of the result is the order of declaration: the fixed block first, then the cost pair for
// kinds that forecast cost, then the closing fields. The specs hold the dataset pointers from
// HeaderSources, not copies of the data, so the datasets have to live as long as the specs are
// used.
QList<forms::FieldSpec> headerFields(const KindSpec &kind, const HeaderSources &s)
{
    using forms::Control;
    using forms::FieldSpec;
    // Designated initialisers must follow the order in which FieldSpec declares its members, so a
    // new attribute cannot be put just anywhere in an entry. One pickClause serves terms, payment
    // and shipment and is told them apart by the category text; pickPort gets true for the loading
    // port and false for the destination. Each lambda captures its own copy of the function, so
    // the HeaderSources object may be gone when a button is pressed. Such a lambda exists even if
    // the function inside is empty, and pressing the button would then throw
    // std::bad_function_call.
    QList<FieldSpec> fields{
        {.caption = QStringLiteral("报价公司"), .field = QStringLiteral("company_id"), .control = Control::Lookup, .list = s.companies,
         .listKey = QStringLiteral("company_id"), .listShow = QStringLiteral("name_c"), .objectName = QStringLiteral("DBLookupComboBox4")},
        {.caption = QStringLiteral("报价日期"), .field = QStringLiteral("wdate"), .control = Control::Date, .objectName = QStringLiteral("DBDateTimeEditEh1")},
        {.caption = QStringLiteral("报价类型"), .field = QStringLiteral("category"), .control = Control::Combo, .items = {QStringLiteral("报价"), QStringLiteral("询价")},
         .objectName = QStringLiteral("DBComboBox1")},
        {.caption = QStringLiteral("审批状态"), .field = QStringLiteral("zt"), .readOnly = forms::Always, .objectName = QStringLiteral("DBText1")},
        {.caption = QStringLiteral("价格条款"), .field = QStringLiteral("terms"), .button = QStringLiteral("..."), .onButton = [pick = s.pickClause] { pick(QStringLiteral("价格条款")); },
         .objectName = QStringLiteral("DBEdit9")},
        {.caption = QStringLiteral("付款方式"), .field = QStringLiteral("payment"), .button = QStringLiteral("..."), .onButton = [pick = s.pickClause] { pick(QStringLiteral("付款方式")); },
         .objectName = QStringLiteral("DBEdit3"), .buttonObjectName = QStringLiteral("SpeedButton6")},
        {.caption = QStringLiteral("装运期限"), .field = QStringLiteral("shipment"), .button = QStringLiteral("..."), .onButton = [pick = s.pickClause] { pick(QStringLiteral("装运期限")); },
         .objectName = QStringLiteral("DBEdit11"), .buttonObjectName = QStringLiteral("SpeedButton7")},
        {.caption = QStringLiteral("有效期(天)"), .field = QStringLiteral("expiry"), .control = Control::Integer, .objectName = QStringLiteral("DBEdit12")},
        {.caption = QStringLiteral("货币"), .field = QStringLiteral("curency"), .control = Control::Lookup, .list = s.currencies,
         .listKey = QStringLiteral("curency"), .listShow = QStringLiteral("name"), .objectName = QStringLiteral("DBLookupComboBox5")},
        {.caption = QStringLiteral("装运港"), .field = QStringLiteral("loadport"), .button = QStringLiteral("..."), .onButton = [pick = s.pickPort] { pick(true); },
         .objectName = QStringLiteral("DBEdit15"), .buttonObjectName = QStringLiteral("SpeedButton3")},
        {.caption = QStringLiteral("目的港"), .field = QStringLiteral("destport"), .button = QStringLiteral("..."), .onButton = [pick = s.pickPort] { pick(false); },
         .objectName = QStringLiteral("DBEdit16"), .buttonObjectName = QStringLiteral("SpeedButton4")},
        {.caption = QStringLiteral("单价小数位"), .field = QStringLiteral("prcsize"), .control = Control::Integer, .objectName = QStringLiteral("RzDBSpinEdit1"),
         .toolTip = QStringLiteral("请选0--%1").arg(kind.maxPriceDecimals)},
        {.caption = QStringLiteral("业务员"), .field = QStringLiteral("salesman"), .control = Control::Lookup, .list = s.persons, .listKey = QStringLiteral("name"),
         .objectName = QStringLiteral("DBLookupComboBox1")},
        {.caption = QStringLiteral("部门"), .field = QStringLiteral("depart"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit6")},
        {.caption = QStringLiteral("审批人"), .field = QStringLiteral("spr"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit1")},
        {.caption = QStringLiteral("审批日期"), .field = QStringLiteral("sprq"), .control = Control::Date, .readOnly = forms::Always,
         .objectName = QStringLiteral("DBDateTimeEditEh2")},
        {.caption = QStringLiteral("商品排序"), .field = QStringLiteral("paixv"), .control = Control::Combo, .items = {QStringLiteral("序号"), QStringLiteral("公司货号")},
         .button = QStringLiteral("排序"), .onButton = s.sortLines, .buttonFollowsReadOnly = false,
         .objectName = QStringLiteral("DBComboBox2")},
        {.caption = QStringLiteral("计量单位"), .field = QStringLiteral("metric"), .control = Control::Combo, .items = {QStringLiteral("公制"), QStringLiteral("英制")},
         .objectName = QStringLiteral("DBComboBox3")},
        {.caption = QStringLiteral("佣金(%)"), .field = QStringLiteral("commission"), .control = Control::Number, .objectName = QStringLiteral("DBEdit2")},
        {.caption = QStringLiteral("交货日期"), .field = QStringLiteral("delivery"), .control = Control::Date, .objectName = QStringLiteral("DBDateTimeEditEh3"),
         .toolTip = QStringLiteral("改变交货日期会改变交货时汇率预测。")},
    };
    // The condition is why the list is continued with append() from here on: the pair has to stand
    // between the delivery date and the product category, and only for some kinds. Both fields are
    // read-only and marked with Sees::Profit, so a further cost or profit figure belongs in this
    // block with the same mark.
    if (kind.costForecast) {
        // The field itself is always read-only, yet its button is declared not to follow that,
        // because it opens the cost window through showCost rather than editing the value.
        fields.append({.caption = QStringLiteral("预计每美元盈亏"), .field = QStringLiteral("预计盈亏"), .button = QStringLiteral("..."), .onButton = s.showCost,
                       .readOnly = forms::Always, .buttonFollowsReadOnly = false, .objectName = QStringLiteral("dxDBButtonEdit1"),
                       .toolTip = QStringLiteral("单击按钮打开成本测算窗口"), .buttonObjectName = QStringLiteral("btnCost"), .seenWith = forms::Sees::Profit});
        fields.append({.caption = QStringLiteral("预计每美元成本"), .field = QStringLiteral("yccost"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit7"),
                       .seenWith = forms::Sees::Profit});
    }
    // The button maintains the categories instead of filling the field, which has its own lookup
    // list; hence it too is declared independent of the field's read-only state. The inquiry
    // source below is built the same way.
    fields.append({.caption = QStringLiteral("产品类别"), .field = QStringLiteral("comcategory"), .control = Control::Lookup, .list = s.categories,
                   .listKey = QStringLiteral("item"), .button = QStringLiteral("..."), .onButton = s.pickCategory,
                   .buttonFollowsReadOnly = false, .objectName = QStringLiteral("DBLookupComboBox6"), .toolTip = QStringLiteral("商品类别维护"),
                   .buttonObjectName = QStringLiteral("SpeedButton9")});
    fields.append({.caption = QStringLiteral("询价来源"), .field = QStringLiteral("inquiryfrom"), .control = Control::Lookup, .list = s.sources,
                   .listKey = QStringLiteral("item"), .button = QStringLiteral("..."), .onButton = s.pickSource,
                   .buttonFollowsReadOnly = false, .objectName = QStringLiteral("DBLookupComboBox2"), .buttonObjectName = QStringLiteral("SpeedButton8")});
    fields.append({.caption = QStringLiteral("是否执行"), .field = QStringLiteral("zx"), .control = Control::Check, .objectName = QStringLiteral("DBCheckBox1")});
    // No buttonFollowsReadOnly here, unlike the two lookups above, so this button keeps the
    // default behaviour of FieldSpec. The span of 2 gives the follow-up text more room than the
    // other fields.
    fields.append({.caption = QStringLiteral("跟进情况"), .field = QStringLiteral("zxsm"), .button = QStringLiteral("..."), .onButton = s.pickFollowUp,
                   .span = 2, .objectName = QStringLiteral("DBEdit5"), .buttonObjectName = QStringLiteral("SpeedButton2")});
    // The kind's omissions and captions are applied once, to the complete list. A field appended
    // after this step would show up for every kind under its declared caption.
    return ownFields(kind, fields);
}

// Which columns appear, and in what order, is decided by kind.lineFields alone; a new column needs
// an entry in the catalogue and its name in the lineFields of each kind that should show it. The
// handlers from LineButtons are copied into the columns and receive the row number when called.
QList<forms::LineColumn> lineColumns(const KindSpec &kind, const LineButtons &b)
{
    using forms::Footer;
    using forms::LineColumn;
    using enum forms::Measure;
    // Shared by the amounts and the two weight subtotals; the volume subtotal spells out its own
    // format with three decimals.
    const QString money = QStringLiteral("#,0.00");
    // The position of an entry here has no influence on the grid, but its field name must be
    // unique, since each match adds a column. Entries with a unit also carry a unitCaption whose
    // %1 is still open when the list is returned, beside a plain caption without a unit. Figures
    // for a single carton have no footer, while the subtotals by line are summed. The expected
    // purchase amount and tax refund are declared hidden but still have Sum footers.
    const QList<LineColumn> catalogue{
        {.field = QStringLiteral("item"), .caption = QStringLiteral("序号"), .width = 48, .footer = Footer::Text, .footerText = QStringLiteral("合计：")},
        {.field = QStringLiteral("gsitem"), .caption = QStringLiteral("公司货号"), .width = 110, .onButton = b.catalogue},
        {.field = QStringLiteral("khitem"), .caption = QStringLiteral("客户货号"), .width = 100,
         .onButton = b.priceHistory},
        {.field = QStringLiteral("MOD"), .caption = QStringLiteral("起订数量"), .footer = Footer::Sum, .footerFormat = QStringLiteral("#,0.##")},
        {.field = QStringLiteral("unit"), .caption = QStringLiteral("单位"), .width = 60, .pickList = b.units, .objectName = QStringLiteral("unit_e")},
        {.field = QStringLiteral("hscode"), .caption = QStringLiteral("HS编码"), .width = 100, .onButton = b.hsCode},
        {.field = QStringLiteral("commodity"), .caption = QStringLiteral("英文商品名称"), .width = 160},
        {.field = QStringLiteral("description"), .caption = QStringLiteral("英文品名描述"), .width = 220, .memo = true,
         .onButton = b.lineEditor, .objectName = QStringLiteral("DBMemo1")},
        {.field = QStringLiteral("description_c"), .caption = QStringLiteral("中文商品名称"), .width = 140},
        {.field = QStringLiteral("commodity_c"), .caption = QStringLiteral("中文品名描述"), .width = 200, .memo = true, .objectName = QStringLiteral("DBMemo3")},
        {.field = QStringLiteral("unitprice"), .caption = QStringLiteral("出口单价")},
        {.field = QStringLiteral("gcprice"), .caption = QStringLiteral("采购单价"), .readOnly = true, .color = Qt::red},
        {.field = QStringLiteral("punit"), .caption = QStringLiteral("报价单位"), .width = 64,
         .pickList = {QStringLiteral("一"), QStringLiteral("十"), QStringLiteral("百"), QStringLiteral("千"), QStringLiteral("万"), QStringLiteral("十万"), QStringLiteral("百万")}},
        {.field = QStringLiteral("packnum"), .caption = QStringLiteral("箱数"), .footer = Footer::Sum, .footerFormat = QStringLiteral("#,0.##")},
        {.field = QStringLiteral("packunit"), .caption = QStringLiteral("包装"), .width = 70, .pickList = b.packings, .objectName = QStringLiteral("package_e")},
        {.field = QStringLiteral("amount"), .caption = QStringLiteral("金额"), .width = 100, .footer = Footer::Sum, .footerFormat = money},
        {.field = QStringLiteral("color"), .caption = QStringLiteral("颜色")},
        {.field = QStringLiteral("package"), .caption = QStringLiteral("包装描述"), .width = 140},
        {.field = QStringLiteral("inner"), .caption = QStringLiteral("内盒数量")},
        {.field = QStringLiteral("outer"), .caption = QStringLiteral("每箱内盒")},
        {.field = QStringLiteral("qtyctn"), .caption = QStringLiteral("每箱数量")},
        {.field = QStringLiteral("grsctn"), .caption = QStringLiteral("外箱|毛重"), .unit = Weight, .unitCaption = QStringLiteral("外箱|毛重(%1)")},
        {.field = QStringLiteral("netctn"), .caption = QStringLiteral("外箱|净重"), .unit = Weight, .unitCaption = QStringLiteral("外箱|净重(%1)")},
        {.field = QStringLiteral("length"), .caption = QStringLiteral("外箱|长"), .unit = Length, .unitCaption = QStringLiteral("外箱|长(%1)")},
        {.field = QStringLiteral("width"), .caption = QStringLiteral("外箱|宽"), .unit = Length, .unitCaption = QStringLiteral("外箱|宽(%1)")},
        {.field = QStringLiteral("height"), .caption = QStringLiteral("外箱|高"), .unit = Length, .unitCaption = QStringLiteral("外箱|高(%1)")},
        {.field = QStringLiteral("meas"), .caption = QStringLiteral("外箱|体积"), .readOnly = true, .unit = Volume,
         .unitCaption = QStringLiteral("外箱|体积(%1)")},
        {.field = QStringLiteral("gross"), .caption = QStringLiteral("毛重小计"), .footer = Footer::Sum, .footerFormat = money, .readOnly = true,
         .unit = Weight, .unitCaption = QStringLiteral("毛重小计(%1)")},
        {.field = QStringLiteral("net"), .caption = QStringLiteral("净重小计"), .footer = Footer::Sum, .footerFormat = money, .readOnly = true,
         .unit = Weight, .unitCaption = QStringLiteral("净重小计(%1)")},
        {.field = QStringLiteral("meas1"), .caption = QStringLiteral("体积小计"), .footer = Footer::Sum, .footerFormat = QStringLiteral("#,0.000"),
         .readOnly = true, .unit = Volume, .unitCaption = QStringLiteral("体积小计(%1)")},
        {.field = QStringLiteral("remark"), .caption = QStringLiteral("备注"), .width = 140},
        {.field = QStringLiteral("yjghamt"), .caption = QStringLiteral("预计采购金额"), .footer = Footer::Sum, .footerFormat = money, .readOnly = true,
         .hidden = true},
        {.field = QStringLiteral("tax"), .caption = QStringLiteral("预计退税"), .footer = Footer::Sum, .footerFormat = money, .readOnly = true,
         .hidden = true},
    };
    // The kind's columns in its order, with its captions and who sees its prices.
    QList<LineColumn> columns;
    // With lineFields of unit, item the result is 单位 followed by 序号, although the catalogue
    // declares them the other way round. A name that the catalogue lacks adds nothing and raises
    // no error, and a name listed twice gives two columns.
    for (const QString &field : kind.lineFields)
        for (const LineColumn &c : catalogue)
            if (c.field == field) {
                // Appends a copy, so the caption set next changes this kind's column and not the
                // catalogue entry.
                columns << c;
                // Without an entry in columnCaptions the declared caption stays. Only caption is
                // replaced; unitCaption keeps the wording of the catalogue.
                columns.last().caption = kind.columnCaptions.value(field, c.caption);
            }
    // Applied last, to the columns already picked and captioned, with the sights derived from the
    // kind's priceRule. A column added after this call would go out without that treatment.
    return forms::withSights(priceColumnSights(kind.priceRule), columns);
}

} // namespace kv::quotations
