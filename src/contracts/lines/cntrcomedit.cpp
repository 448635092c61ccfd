/*
 * Lays out the form for one contract line and ties it to the editor that opened it. The opener is
 * turned into the host that the base LineWindow works on, and the hidden-field table for the
 * record's kind and price rights decides the form. That table is consulted once, in the
 * constructor, so an open window keeps its layout. The static functions find or make the window
 * belonging to an editor.
 */
#include "contracts/lines/cntrcomedit.h"

#include "contracts/kinds.h"
#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "forms/form.h"


namespace kv::contracts {

namespace {

// The values are matched by position, so their order must follow the members of LineWindowHost.
quotations::LineWindowHost hostOf(const ContractLineOpener &o)
{
    return {o.editor, o.lines, o.refusal, o.addLine, o.pickHsCode};
}

// The line's fields in the order of the form; the unit and packing boxes list English names,
// or Chinese names storing the English key (their object names tell which).
QList<forms::FieldSpec> lineFields(const QStringList &hidden)
{
    using forms::Control;
    // Without the shared data module the lists are null and the field list is still built.
    Dataset *units = dtmdlBusiness ? dtmdlBusiness->adodtstUnit : nullptr;
    Dataset *packages = dtmdlBusiness ? dtmdlBusiness->adodtstPackage : nullptr;
    // A hidden "unit_e" selects the Chinese variant: the box shows `unit_c` and is named so, but
    // `listKey` stays `unit_e`, so the line stores the same key in both variants. Without it,
    // `listShow` is empty and the box is named "unit_e".
    const bool chineseUnits = hidden.contains(QStringLiteral("unit_e"));
    // Decided apart from the units, so one form can show Chinese units beside English packages.
    const bool chinesePackages = hidden.contains(QStringLiteral("package_e"));
    QList<forms::FieldSpec> fields{
        {.caption = QStringLiteral("序号"), .field = QStringLiteral("item"), .control = Control::Number},
        {.caption = QStringLiteral("公司货号"), .field = QStringLiteral("gsitem")},
        {.caption = QStringLiteral("客户货号"), .field = QStringLiteral("khitem")},
        {.caption = QStringLiteral("工厂货号"), .field = QStringLiteral("gcitem")},
        {.caption = QStringLiteral("客户订单"), .field = QStringLiteral("order_id")},
        {.caption = QStringLiteral("颜色"), .field = QStringLiteral("color")},
        {.caption = QStringLiteral("英文商品名称"), .field = QStringLiteral("commodity"), .span = 5},
        {.caption = QStringLiteral("英文品名描述"), .field = QStringLiteral("description"), .control = Control::Memo, .span = 5},
        {.caption = QStringLiteral("中文商品名称"), .field = QStringLiteral("description_c"), .span = 5},
        {.caption = QStringLiteral("中文品名描述"), .field = QStringLiteral("commodity_c"), .control = Control::Memo, .span = 5},
        {.caption = QStringLiteral("数量"), .field = QStringLiteral("quantity"), .control = Control::Number},
        {.caption = QStringLiteral("单位"), .field = QStringLiteral("unit"), .control = Control::Lookup, .list = units,
         .listKey = QStringLiteral("unit_e"), .listShow = chineseUnits ? QStringLiteral("unit_c") : QString(),
         .objectName = chineseUnits ? QStringLiteral("unit_c") : QStringLiteral("unit_e")},
        {.caption = QStringLiteral("单价"), .field = QStringLiteral("unitprice"), .control = Control::Number},
        {.caption = QStringLiteral("金额"), .field = QStringLiteral("amount"), .control = Control::Number},
        {.caption = QStringLiteral("预计购货单价 人民币"), .field = QStringLiteral("yjcgdj"), .control = Control::Number},
        {.caption = QStringLiteral("报关单价"), .field = QStringLiteral("报关单价"), .control = Control::Number},
        {.caption = QStringLiteral("每箱数量"), .field = QStringLiteral("qtyctn"), .control = Control::Number},
        {.caption = QStringLiteral("箱数"), .field = QStringLiteral("packnum"), .control = Control::Number},
        {.caption = QStringLiteral("包装"), .field = QStringLiteral("packunit"), .control = Control::Lookup, .list = packages,
         .listKey = QStringLiteral("package_e"), .listShow = chinesePackages ? QStringLiteral("package_c") : QString(),
         .objectName = chinesePackages ? QStringLiteral("package_c") : QStringLiteral("package_e")},
    };
    // Appended at this point to place the carton and HS fields between the packing box and the
    // model fields; the order of the list is the order on the form.
    fields += quotations::LineWindow::cartonFields();
    fields += quotations::LineWindow::hsFields();
    fields += {
        {.caption = QStringLiteral("规格型号"), .field = QStringLiteral("型号")},
        {.caption = QStringLiteral("材料"), .field = QStringLiteral("material")},
        {.caption = QStringLiteral("重量"), .field = QStringLiteral("weight")},
        {.caption = QStringLiteral("包装描述"), .field = QStringLiteral("package"), .span = 5},
    };
    return fields;
}

} // namespace

TfrmCntrComEdit::TfrmCntrComEdit(const ContractLineOpener &opener)
    : LineWindow(hostOf(opener), QStringLiteral("TfrmCntrComEdit")), opener_(opener)
{
    // A code that contractKindOf() does not know takes the export contract's kind. The result is
    // used twice: to choose the language of the two boxes, and to tell assembleForm() what to
    // hide.
    const QStringList hidden = contractLineHiddenFields(contractKindOf(opener_.moduleCode), opener_.prices);
    assembleForm(lineFields(hidden), hidden);
}

TfrmCntrComEdit *TfrmCntrComEdit::showShared(const ContractLineOpener &opener)
{
    // The factory captures `opener` by reference, so it may run only during this call. The window
    // it makes keeps its own copy in opener_.
    return LineWindow::showShared<TfrmCntrComEdit>(hostOf(opener), [&opener] { return new TfrmCntrComEdit(opener); });
}

TfrmCntrComEdit *TfrmCntrComEdit::of(const QWidget *editor)
{
    // The cast gives nullptr both when the editor has no line window and when the open one is of
    // another class.
    return qobject_cast<TfrmCntrComEdit *>(LineWindow::openFor(editor));
}

} // namespace kv::contracts

#include "moc_cntrcomedit.cpp"
