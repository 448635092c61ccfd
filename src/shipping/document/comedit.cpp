/*
 * Describes the fields of one shipping-document line and hands them to the shared line window,
 * which does the rest. The constructor passes the list from lineFields, together with the fields
 * to hide, to assembleForm. showShared and of are typed entrances to the base class: the first
 * supplies the function that makes a window, the second narrows the window found for an editor to
 * this class.
 */
#include "shipping/document/comedit.h"

#include "data/databusiness.h"
#include "forms/form.h"

namespace kv::shipping {

namespace {

// The line's fields in the order of the form; units and packings are the English names of
// their tables.
QList<forms::FieldSpec> lineFields()
{
    using forms::Control;
    // Without the business data module both lists are null, and the two lookup fields below are
    // still declared, only with no list behind them.
    Dataset *units = dtmdlBusiness ? dtmdlBusiness->adodtstUnit : nullptr;
    Dataset *packages = dtmdlBusiness ? dtmdlBusiness->adodtstPackage : nullptr;
    // The sequence here is the sequence on the form. An entry without .control keeps the default
    // control of FieldSpec, and .field must be the dataset's exact field name, which for some
    // fields is Chinese.
    QList<forms::FieldSpec> fields{
        {.caption = QStringLiteral("序号"), .field = QStringLiteral("item"), .control = Control::Number},
        {.caption = QStringLiteral("公司货号"), .field = QStringLiteral("gsitem")},
        {.caption = QStringLiteral("客户货号"), .field = QStringLiteral("客户货号")},
        {.caption = QStringLiteral("客户订单"), .field = QStringLiteral("客户订单")},
        {.caption = QStringLiteral("英文商品名称"), .field = QStringLiteral("commodity"), .span = 5},
        {.caption = QStringLiteral("英文品名描述"), .field = QStringLiteral("description"), .control = Control::Memo, .span = 5},
        {.caption = QStringLiteral("中文报关品名"), .field = QStringLiteral("description_c")},
        {.caption = QStringLiteral("英文报关品名"), .field = QStringLiteral("英文报关品名")},
        {.caption = QStringLiteral("颜色"), .field = QStringLiteral("color")},
        {.caption = QStringLiteral("中文品名描述"), .field = QStringLiteral("中文品名描述"), .control = Control::Memo, .span = 5},
        {.caption = QStringLiteral("开票中文品名"), .field = QStringLiteral("commodity_c"), .span = 5},
        {.caption = QStringLiteral("报关数量"), .field = QStringLiteral("报关数量"), .control = Control::Number},
        {.caption = QStringLiteral("出货数量"), .field = QStringLiteral("quantity"), .control = Control::Number},
        {.caption = QStringLiteral("单    位"), .field = QStringLiteral("unit"), .control = Control::Lookup, .list = units,
         .listKey = QStringLiteral("unit_e"), .objectName = QStringLiteral("DBLookupComboBox1")},
        {.caption = QStringLiteral("报关单价"), .field = QStringLiteral("bg_price"), .control = Control::Number},
        {.caption = QStringLiteral("结汇单价"), .field = QStringLiteral("unitprice"), .control = Control::Number},
        {.caption = QStringLiteral("报关金额"), .field = QStringLiteral("报关金额"), .control = Control::Number},
        {.caption = QStringLiteral("结汇金额"), .field = QStringLiteral("amount"), .control = Control::Number},
        {.caption = QStringLiteral("箱号"), .field = QStringLiteral("ctnno")},
        {.caption = QStringLiteral("每箱数量"), .field = QStringLiteral("qtyctn"), .control = Control::Number},
        {.caption = QStringLiteral("箱    数"), .field = QStringLiteral("packnum"), .control = Control::Number},
        {.caption = QStringLiteral("包装"), .field = QStringLiteral("package"), .control = Control::Lookup, .list = packages,
         .listKey = QStringLiteral("package_e"), .objectName = QStringLiteral("DBLookupComboBox2")},
    };
    // The carton and HS fields come from the base class and are appended last, so they follow the
    // line's own fields.
    fields += quotations::LineWindow::cartonFields();
    fields += quotations::LineWindow::hsFields();
    return fields;
}

} // namespace

TfrmComEdit::TfrmComEdit(const quotations::LineWindowHost &host, const QStringList &hidden)
    : LineWindow(host, QStringLiteral("TfrmComEdit"))
{
    // The full list is always passed along with the hidden names; lineFields itself knows nothing
    // of rights.
    assembleForm(lineFields(), hidden);
}

TfrmComEdit *TfrmComEdit::showShared(const quotations::LineWindowHost &host, const QStringList &hidden)
{
    // The lambda captures host and hidden by reference, so it may be used only while this call
    // runs and must not be stored.
    return LineWindow::showShared<TfrmComEdit>(host, [&] { return new TfrmComEdit(host, hidden); });
}

TfrmComEdit *TfrmComEdit::of(const QWidget *editor)
{
    // qobject_cast gives nullptr both when the editor has no open line window and when the window
    // found is of another class.
    return qobject_cast<TfrmComEdit *>(LineWindow::openFor(editor));
}

} // namespace kv::shipping

#include "moc_comedit.cpp"
