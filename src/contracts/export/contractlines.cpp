// The page "商品名细" of the contract editor: the line grid and the line commands.
#include "contracts/export/contractedit.h"

#include "data/databusiness.h"
#include "data/engine/datasetmodel.h"
#include "data/session.h"
#include "forms/form.h"
#include "forms/messages.h"
#include "forms/picktarget.h"
#include "linesources/linetarget.h"
#include "lists/pageroutines.h"
#include "lists/recordcommands.h"
#include "masterdata/dictionaries/picktargets.h"
#include "quotations/quotation/quotationlogic.h"

#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::contracts {

namespace {

using C = ContractCommand;

} // namespace

// Puts a small form for header fields above the line grid and returns both in one widget, which
// `parent` owns. `grid_` is set along the way, so code that works on the grid can run only after
// this page was built, and inside the method the calls on `grid_` must stay below its creation.
// The form edits `contract_` and the grid edits `lines_`: what is entered at the top holds for the
// whole contract, not for the current line.
QWidget *TfrmContractEdit::buildLines(QWidget *parent)
{
    using forms::Footer;
    auto *host = new QWidget(parent);
    host->setObjectName(QStringLiteral("TabSheet2"));
    auto *v = new QVBoxLayout(host);
    v->setContentsMargins(2, 2, 2, 2);
    // The form object belongs to the editor, while its controls are created inside `host`.
    auto *top = new forms::Form(contract_, this);
    // The sort button opts out of the read-only state (`buttonFollowsReadOnly`), so it can still
    // be pressed on a contract that may not be edited, while the fields beside it are locked.
    v->addWidget(top->build({
        {.caption = QStringLiteral("单价小数位数"), .field = QStringLiteral("prcsize"), .control = forms::Control::Integer,
         .objectName = QStringLiteral("RzDBSpinEdit1"), .toolTip = QStringLiteral("请选0--6")},
        {.caption = QStringLiteral("商品排序方式"), .field = QStringLiteral("paixv"), .control = forms::Control::Combo,
         .items = {QStringLiteral("序号"), QStringLiteral("公司货号")}, .button = QStringLiteral("排序"), .onButton = [this] { sortLines(); },
         .buttonFollowsReadOnly = false, .objectName = QStringLiteral("DBComboBox2")},
        {.caption = QStringLiteral("单价折扣率"), .field = QStringLiteral("discount"), .control = forms::Control::Number,
         .objectName = QStringLiteral("DBEdit24")},
    }, 3, host));
    // The signal connected next reports only later changes, so the state at building time has to
    // be set by hand. Without this line a contract opened read-only would show editable fields
    // until its state changed.
    top->setReadOnly(isReadOnly());
    // `top` is also the context object of the connection, so Qt drops the connection when the form
    // is destroyed and the captured pointer is not used after that.
    connect(this, &EditorBase::readOnlyChanged, top, [top](bool ro) { top->setReadOnly(ro); });

    // Both pick lists are read once, while the page is built. The columns get plain string lists,
    // so a unit or packing added to the dictionaries later does not reach these two local lists.
    const QStringList units = quotations::columnValues(dtmdlBusiness->adodtstUnit, QStringLiteral("unit_e"));
    const QStringList packings = quotations::columnValues(dtmdlBusiness->adodtstPackage, QStringLiteral("package_e"));
    // The two footer formats differ in their decimals: a sum of 1234.5 reads 1,234.50 as money and
    // 1,234.5 as a quantity.
    const QString money = QStringLiteral("#,0.00"), amount = QStringLiteral("#,0.##");
    const QString carton = QStringLiteral("外包装|");
    grid_ = new forms::LineGrid(host);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    // `withSights` joins the columns with `priceColumnSights()`, which is keyed by field name. The
    // spelling must agree exactly, capitals included (`disCountPrice`), so renaming a price field
    // means changing both places. The handlers behind the cell buttons drop their int argument, so
    // `importFromCatalogue` and `pickHsCode` are not told a row and have to find the line
    // themselves. `hscode` is read-only but has a button: the code is picked, not typed.
    grid_->setColumns(lines_, forms::withSights(priceColumnSights(), QList<forms::LineColumn>{
        {.field = QStringLiteral("item"), .caption = QStringLiteral("序号"), .width = 48, .footer = Footer::Text, .footerText = QStringLiteral("合计：")},
        {.field = QStringLiteral("gsitem"), .caption = QStringLiteral("公司货号"), .width = 110, .onButton = [this](int) { importFromCatalogue(); }},
        {.field = QStringLiteral("khitem"), .caption = QStringLiteral("客户货号"), .width = 100},
        {.field = QStringLiteral("gcitem"), .caption = QStringLiteral("工厂货号"), .width = 100},
        {.field = QStringLiteral("hscode"), .caption = QStringLiteral("HS编码"), .width = 100, .readOnly = true, .onButton = [this](int) { pickHsCode(); }},
        {.field = QStringLiteral("order_id"), .caption = QStringLiteral("客户订单"), .width = 90},
        {.field = QStringLiteral("commodity"), .caption = QStringLiteral("英文商品名称"), .width = 150},
        {.field = QStringLiteral("description"), .caption = QStringLiteral("英文品名描述"), .width = 200, .memo = true, .objectName = QStringLiteral("DBMemo6")},
        {.field = QStringLiteral("description_c"), .caption = QStringLiteral("中文商品名称"), .width = 130},
        {.field = QStringLiteral("commodity_c"), .caption = QStringLiteral("中文品名描述"), .width = 180, .memo = true, .objectName = QStringLiteral("DBMemo7")},
        {.field = QStringLiteral("color"), .caption = QStringLiteral("颜色"), .width = 70},
        {.field = QStringLiteral("quantity"), .caption = QStringLiteral("数  量"), .footer = Footer::Sum, .footerFormat = amount},
        {.field = QStringLiteral("unit"), .caption = QStringLiteral("单  位"), .width = 60, .pickList = units, .objectName = QStringLiteral("unit_e")},
        {.field = QStringLiteral("yjcgdj"), .caption = QStringLiteral("预计采购单价")},
        {.field = QStringLiteral("gcprice"), .caption = QStringLiteral("购货合同单价"), .readOnly = true, .color = Qt::red},
        {.field = QStringLiteral("unitprice"), .caption = QStringLiteral("出口单价")},
        {.field = QStringLiteral("disCountPrice"), .caption = QStringLiteral("折扣单价"), .readOnly = true},
        {.field = QStringLiteral("amount"), .caption = QStringLiteral("金  额"), .width = 100, .footer = Footer::Sum, .footerFormat = money},
        {.field = QStringLiteral("报关单价"), .caption = QStringLiteral("报关单价")},
        {.field = QStringLiteral("报关金额"), .caption = QStringLiteral("报关金额"), .readOnly = true},
        {.field = QStringLiteral("punit"), .caption = QStringLiteral("报价单位"), .width = 64,
         .pickList = {QStringLiteral("一"), QStringLiteral("十"), QStringLiteral("百"), QStringLiteral("千"), QStringLiteral("万"), QStringLiteral("十万"), QStringLiteral("百万")}},
        {.field = QStringLiteral("package"), .caption = QStringLiteral("包装描述"), .width = 120},
        {.field = QStringLiteral("inner"), .caption = QStringLiteral("内盒数量")},
        {.field = QStringLiteral("outer"), .caption = QStringLiteral("每箱内盒")},
        {.field = QStringLiteral("qtyctn"), .caption = QStringLiteral("每箱数量")},
        {.field = QStringLiteral("packnum"), .caption = QStringLiteral("件数"), .footer = Footer::Sum, .footerFormat = amount},
        {.field = QStringLiteral("packunit"), .caption = QStringLiteral("包装单位"), .width = 70, .pickList = packings, .objectName = QStringLiteral("package_e")},
    } + cartonColumns(carton) + QList<forms::LineColumn>{
        {.field = QStringLiteral("codebar1"), .caption = QStringLiteral("公司条形码"), .width = 110},
        {.field = QStringLiteral("codebar2"), .caption = QStringLiteral("客户条形码"), .width = 110},
        {.field = QStringLiteral("delivery"), .caption = QStringLiteral("交货日期"), .width = 90},
        {.field = QStringLiteral("制作要求"), .caption = QStringLiteral("制作要求"), .width = 70, .readOnly = true},
        {.field = QStringLiteral("供货厂商"), .caption = QStringLiteral("供货厂商"), .readOnly = true, .hidden = true},
        {.field = QStringLiteral("ps_id"), .caption = QStringLiteral("购货合同"), .readOnly = true, .hidden = true},
        {.field = QStringLiteral("gcamt"), .caption = QStringLiteral("采购金额"), .footer = Footer::Sum, .footerFormat = money, .readOnly = true, .hidden = true},
        {.field = QStringLiteral("xvhao"), .caption = QStringLiteral("行号"), .readOnly = true},
        {.field = QStringLiteral("yjghamt"), .caption = QStringLiteral("预计采购金额"), .footer = Footer::Sum, .footerFormat = money, .readOnly = true, .hidden = true},
        {.field = QStringLiteral("tax"), .caption = QStringLiteral("预计退税"), .footer = Footer::Sum, .footerFormat = money, .readOnly = true, .hidden = true},
        {.field = QStringLiteral("ghtax"), .caption = QStringLiteral("合同退税"), .footer = Footer::Sum, .footerFormat = money, .readOnly = true, .hidden = true},
        {.field = QStringLiteral("ghrmb"), .caption = QStringLiteral("购货人民币"), .footer = Footer::Sum, .footerFormat = money, .readOnly = true, .hidden = true},
    }));
    // Counts from the left, so it covers `item` and `gsitem`, which identify a line while the many
    // other columns scroll. A column put before them would push `gsitem` out of the frozen part.
    grid_->setFrozenColumns(2);
    addRequirementsButtons(int(C::Requirements));
    // The measurement system is a property of the contract: the grid watches the header's `metric`
    // field, not a field of the lines, and `documentUnits` is handed over to supply the units for
    // it.
    grid_->followMeasure(contract_, QStringLiteral("metric"), quotations::documentUnits);
    grid_->view()->setAccessibleName(QStringLiteral("商品名细"));
    grid_->setLayoutKey(QStringLiteral("contractLines"));
    // The stretch factor gives the grid the height that the form above leaves over, so enlarging
    // the window shows more lines.
    v->addWidget(grid_, 1);
    // A double click on a cell the grid does not edit opens the line window on that line.
    connect(grid_, &forms::LineGrid::rowActivated, this, [this](int) { runCommand(int(C::LineEditor)); });

    // The grid's own menu: the line commands and those still to come.
    QList<int> menu;
    // The list holds bare command ids, as ints like those `runCommand` takes. It settles which
    // commands the grid's menu gets and in what order they are handed over; captions and handlers
    // are not given here, so an id added to the list needs its command defined as well.
    for (C c : {C::AddLine, C::InsertLine, C::CopyLine, C::DeleteLine, C::UndoDelete, C::LineEditor, C::Delivery, C::Requirements,
                C::PriceCalculator, C::PriceCheck, C::DataChoice, C::ImportFromCatalogue, C::RefreshFromCatalogue, C::UpdateCatalogue,
                C::Columns, C::SortLines, C::DuplicatePictures, C::Description, C::ViewPictures})
        menu << int(c);
    addGridMenu(grid_, menu);
    return host;
}

// ---- line commands ------------------------------------------------------------------------------

void TfrmContractEdit::pickHsCode() { openHsPicker(int(C::HsCode)); }

// The id leaves as a plain int, so the caller need not know `ContractCommand`.
int TfrmContractEdit::addLineCommand() const { return int(C::AddLine); }

// Reached from the button in the `gsitem` cell. It passes the same command id that the grid's menu
// lists, so both ways in stand for one command.
void TfrmContractEdit::importFromCatalogue() { openCatalogue(int(C::ImportFromCatalogue)); }

} // namespace kv::contracts
