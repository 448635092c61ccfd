// The pages "商品名细" and "进口料件" of the purchase editor: the line grid with the link to the
// export contract, the processing materials, and their commands.
#include "contracts/purchase/purchaseedit.h"

#include "contracts/duplicatepictures.h"

#include "data/databusiness.h"
#include "data/engine/datasetmodel.h"
#include "data/engine/db.h"
#include "data/session.h"
#include "forms/form.h"
#include "forms/messages.h"
#include "forms/picktarget.h"
#include "linesources/linetarget.h"
#include "masterdata/dictionaries/picktargets.h"
#include "quotations/followup/followuppage.h"
#include "quotations/quotation/quotationlogic.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::contracts {

namespace {

using P = PurchaseCommand;

// A label that runs a command when clicked ("每美元成本").
class CommandLabel : public QLabel {
public:
    // The command is taken by value and moved into run_, so the label keeps its own copy for as
    // long as it lives.
    CommandLabel(const QString &text, std::function<void()> run, QWidget *parent)
        : QLabel(text, parent), run_(std::move(run))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The command runs when the left button is released, before the base class sees the event. An
    // empty command is skipped, since calling an empty std::function throws.
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && run_)
            run_();
        QLabel::mouseReleaseEvent(e);
    }

private:
    std::function<void()> run_;
};

// Pages of the window.
constexpr int HeaderPage = 0, LinesPage = 1, MaterialsPage = 2, FollowUpPage = 3;

} // namespace

// Builds the lines page in two parts, a row of contract controls above the line grid. It sets
// lineTop_, rateBox_, costLabel_ and grid_, which are null until then, so code that may run
// earlier goes through the accessors that build the page or tests the pointer first.
QWidget *TfrmPurchaseEdit::buildLines(QWidget *parent)
{
    using forms::Footer;
    auto *host = new QWidget(parent);
    host->setObjectName(QStringLiteral("TabSheet2"));
    auto *v = new QVBoxLayout(host);
    v->setContentsMargins(2, 2, 2, 2);
    auto *topRow = new QHBoxLayout;
    // This form is bound to the contract, not to the lines: the price decimals and the sort order
    // belong to the header record although they are shown on this page.
    lineTop_ = new forms::Form(contract_, this);
    // The sort button does not follow the read-only state, so the lines of a contract that may not
    // be changed can still be put in another order.
    topRow->addWidget(lineTop_->build({
        {.caption = QStringLiteral("单价小数位数"), .field = QStringLiteral("prcsize"), .control = forms::Control::Integer,
         .objectName = QStringLiteral("RzDBSpinEdit1"), .toolTip = QStringLiteral("请选0--4")},
        {.caption = QStringLiteral("排序方式"), .field = QStringLiteral("paixv"), .control = forms::Control::Combo,
         .items = {QStringLiteral("序号"), QStringLiteral("公司货号")}, .button = QStringLiteral("商品排序"), .onButton = [this] { sortLines(); },
         .buttonFollowsReadOnly = false, .objectName = QStringLiteral("DBComboBox2"), .buttonObjectName = QStringLiteral("Button2")},
    }, 2, host), 1);
    auto *rateCaption = new QLabel(QStringLiteral("汇率"), host);
    rateBox_ = new QLineEdit(host);
    rateBox_->setObjectName(QStringLiteral("dxButtonEdit1"));
    rateBox_->setToolTip(QStringLiteral("输入汇率可调整单价=汇率X出口报价"));
    rateBox_->setMaximumWidth(90);
    rateCaption->setBuddy(rateBox_);
    auto *rateButton = new QToolButton(host);
    rateButton->setObjectName(QStringLiteral("btnRate"));
    rateButton->setDefaultAction(commandAction(int(P::RateBox)));
    // The caption is set after the default action because setDefaultAction copies the action's own
    // text onto the button and would overwrite it.
    rateButton->setText(QStringLiteral("调整单价"));
    // Enter in the box goes through runCommand with the same command number as the button, so both
    // ways end in the same command.
    connect(rateBox_, &QLineEdit::returnPressed, this, [this] { runCommand(int(P::RateBox)); });
    auto *link = new QPushButton(QStringLiteral("获取对应出口合同关联行号"), host);
    link->setObjectName(QStringLiteral("Button3"));
    connect(link, &QPushButton::clicked, this, [this] { runCommand(int(P::LinkExportLines)); });
    costLabel_ = new CommandLabel(QStringLiteral("每美元成本"), [this] { runCommand(int(P::CostPerDollar)); }, host);
    costLabel_->setObjectName(QStringLiteral("Label35"));
    costLabel_->setToolTip(QStringLiteral("刷新"));
    costLabel_->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    topRow->addWidget(rateCaption);
    topRow->addWidget(rateBox_);
    topRow->addWidget(rateButton);
    topRow->addWidget(link);
    topRow->addWidget(costLabel_);
    v->addLayout(topRow);

    const QString money = QStringLiteral("#,0.00"), amount = QStringLiteral("#,0.##");
    const QString carton = QStringLiteral("外箱|");
    Dataset *units = dtmdlBusiness->adodtstUnit;
    Dataset *packings = dtmdlBusiness->adodtstPackage;
    grid_ = new forms::LineGrid(host);
    grid_->setObjectName(QStringLiteral("DBGridEh1"));
    // The columns come in three parts: the line's own fields, the carton columns under the shared
    // heading, and the marks, delivery and link fields. The export price and amount are read-only
    // here while rate and unitprice can be typed. The first column has no sum and carries the
    // footer's caption instead.
    grid_->setColumns(lines_, QList<forms::LineColumn>{
        {.field = QStringLiteral("item"), .caption = QStringLiteral("序号"), .width = 48, .footer = Footer::Text, .footerText = QStringLiteral("合计：")},
        {.field = QStringLiteral("gsitem"), .caption = QStringLiteral("公司货号"), .width = 110, .onButton = [this](int) { importFromCatalogue(); }},
        {.field = QStringLiteral("gcitem"), .caption = QStringLiteral("工厂货号"), .width = 100},
        {.field = QStringLiteral("khitem"), .caption = QStringLiteral("客户货号"), .width = 100},
        {.field = QStringLiteral("order_id"), .caption = QStringLiteral("客户订单"), .width = 90},
        {.field = QStringLiteral("hscode"), .caption = QStringLiteral("HS编码"), .width = 100, .readOnly = true, .onButton = [this](int) { pickHsCode(); }},
        {.field = QStringLiteral("description_c"), .caption = QStringLiteral("中文商品名称"), .width = 130},
        {.field = QStringLiteral("commodity_c"), .caption = QStringLiteral("中文品名描述"), .width = 180, .memo = true, .objectName = QStringLiteral("DBMemo9")},
        {.field = QStringLiteral("commodity"), .caption = QStringLiteral("英文商品名称"), .width = 150},
        {.field = QStringLiteral("description"), .caption = QStringLiteral("英文品名描述"), .width = 200, .memo = true, .objectName = QStringLiteral("DBMemo10")},
        {.field = QStringLiteral("color"), .caption = QStringLiteral("颜色"), .width = 70},
        {.field = QStringLiteral("quantity"), .caption = QStringLiteral("数量"), .footer = Footer::Sum, .footerFormat = amount},
        {.field = QStringLiteral("unit"), .caption = QStringLiteral("单位"), .width = 60, .objectName = QStringLiteral("unit_c"), .lookupList = units,
         .lookupKey = QStringLiteral("unit_e"), .lookupShow = QStringLiteral("unit_c")},
        {.field = QStringLiteral("ckprice"), .caption = QStringLiteral("出口单价"), .readOnly = true, .color = Qt::red},
        {.field = QStringLiteral("rate"), .caption = QStringLiteral("汇率")},
        {.field = QStringLiteral("ckamt"), .caption = QStringLiteral("出口金额"), .width = 100, .footer = Footer::Sum, .footerFormat = money,
         .readOnly = true, .color = Qt::red},
        {.field = QStringLiteral("unitprice"), .caption = QStringLiteral("单价")},
        {.field = QStringLiteral("punit"), .caption = QStringLiteral("报价单位"), .width = 64,
         .pickList = {QStringLiteral("一"), QStringLiteral("十"), QStringLiteral("百"), QStringLiteral("千"), QStringLiteral("万"), QStringLiteral("十万"), QStringLiteral("百万")}},
        {.field = QStringLiteral("amount"), .caption = QStringLiteral("金额"), .width = 100, .footer = Footer::Sum, .footerFormat = money},
        {.field = QStringLiteral("package"), .caption = QStringLiteral("包装描述"), .width = 120},
        {.field = QStringLiteral("inner"), .caption = QStringLiteral("内盒数量")},
        {.field = QStringLiteral("outer"), .caption = QStringLiteral("每箱内盒")},
        {.field = QStringLiteral("qtyctn"), .caption = QStringLiteral("每箱数量")},
        {.field = QStringLiteral("packnum"), .caption = QStringLiteral("件数"), .footer = Footer::Sum, .footerFormat = amount},
        {.field = QStringLiteral("packunit"), .caption = QStringLiteral("包装单位"), .width = 70, .objectName = QStringLiteral("package_c"),
         .lookupList = packings, .lookupKey = QStringLiteral("package_e"), .lookupShow = QStringLiteral("package_c")},
    } + cartonColumns(carton) + QList<forms::LineColumn>{
        // The marks are written by the save (generated) or in the marks window.
        {.field = QStringLiteral("shipmark"), .caption = QStringLiteral("唛头"), .width = 120, .readOnly = true,
         .onButton = [this](int) { runCommand(int(P::Marks)); }},
        {.field = QStringLiteral("codebar2"), .caption = QStringLiteral("条形码"), .width = 110},
        {.field = QStringLiteral("delivery"), .caption = QStringLiteral("交货日期"), .width = 90},
        {.field = QStringLiteral("制作要求"), .caption = QStringLiteral("制作要求"), .width = 70, .readOnly = true},
        {.field = QStringLiteral("xvhao"), .caption = QStringLiteral("对应出口合同行号"), .width = 110},
        {.field = QStringLiteral("ghtax"), .caption = QStringLiteral("退税"), .footer = Footer::Sum, .footerFormat = money, .readOnly = true, .hidden = true},
        {.field = QStringLiteral("ghrmb"), .caption = QStringLiteral("购货人民币"), .readOnly = true, .hidden = true},
    });
    // The count refers to the order above: the first two columns are the line number and the
    // company's item number. Putting another column before them changes which ones are frozen.
    grid_->setFrozenColumns(2);
    addRequirementsButtons(int(P::Requirements));
    grid_->followMeasure(contract_, QStringLiteral("metric"), quotations::documentUnits);
    grid_->setAccessibleCaption(QStringLiteral("商品名细"));
    grid_->setLayoutKey(QStringLiteral("purchaseLines"));
    v->addWidget(grid_, 1);
    // A double click on a cell the grid does not edit opens the line window on that line.
    connect(grid_, &forms::LineGrid::rowActivated, this, [this](int) { runCommand(int(P::LineEditor)); });

    // The grid's own menu: the line commands and those still to come.
    QList<int> menu;
    // Commands are handed to the shared editor base as plain numbers, hence the casts. The order
    // in this list is the order in which they are passed to the menu.
    for (P c : {P::AddLine, P::InsertLine, P::CopyLine, P::DeleteLine, P::UndoDelete, P::LineEditor, P::Delivery, P::Packings, P::Requirements,
                P::Marks, P::Standard, P::HsCode, P::DataChoice, P::ImportFromCatalogue, P::RefreshFromCatalogue, P::UpdateCatalogue,
                P::Columns, P::SortLines, P::DuplicatePictures})
        menu << int(c);
    addGridMenu(grid_, menu);
    return host;
}

// The grid itself is the page, with no host widget around it, so the returned pointer and
// materialGrid_ are the same object.
QWidget *TfrmPurchaseEdit::buildMaterials(QWidget *parent)
{
    using forms::Footer;
    materialGrid_ = new forms::LineGrid(parent);
    materialGrid_->setObjectName(QStringLiteral("TabSheet3"));
    const QString money = QStringLiteral("#,0.00"), amount = QStringLiteral("#,0.##");
    // The unit choices are read from the unit table at this moment, as a list of names, unlike the
    // lines' unit column, which is given the dataset itself with a key and a display field. The
    // amount is read-only and has a sum in the footer.
    materialGrid_->setColumns(materials_, {
        {.field = QStringLiteral("jkht_id"), .caption = QStringLiteral("进口合同号"), .width = 110},
        {.field = QStringLiteral("commodity"), .caption = QStringLiteral("材料名称"), .width = 140},
        {.field = QStringLiteral("description"), .caption = QStringLiteral("规格型号"), .width = 160},
        {.field = QStringLiteral("quantity"), .caption = QStringLiteral("数量"), .footer = Footer::Sum, .footerFormat = amount},
        {.field = QStringLiteral("unit"), .caption = QStringLiteral("单位"), .width = 60, .pickList = quotations::columnValues(dtmdlBusiness->adodtstUnit, QStringLiteral("unit_c"))},
        {.field = QStringLiteral("unitprice"), .caption = QStringLiteral("单价")},
        {.field = QStringLiteral("amount"), .caption = QStringLiteral("金额"), .width = 100, .footer = Footer::Sum, .footerFormat = money, .readOnly = true},
        {.field = QStringLiteral("remark"), .caption = QStringLiteral("备注"), .width = 160},
    });
    materialGrid_->setAccessibleCaption(QStringLiteral("进口料件"));
    addGridMenu(materialGrid_, {int(P::AddMaterial), int(P::DeleteMaterial)}, QStringLiteral("PopupMenu2"));
    return materialGrid_;
}

// ---- line commands ------------------------------------------------------------------------------

void TfrmPurchaseEdit::addRow()
{
    // The page constants must agree with the order in which the tabs are added, since the index of
    // the current tab alone decides what kind of row is created.
    switch (pages_->currentIndex()) {
    case LinesPage:
        addLine();
        break;
    case MaterialsPage:
        // A cell still being typed in is committed first, so its text lands in the row it belongs
        // to before the dataset moves to the new one. The accessor also builds the page if needed,
        // which is why materialGrid_ can be used directly below.
        materialGrid()->commitEdit();
        // The new material is tied to its contract through cntr_id and posted at once, so it is a
        // complete row in memory before the user types into it.
        appendLinked(materials_, {{QStringLiteral("cntr_id"), QStringLiteral("cntr_id")}});
        materials_->post();
        materialGrid_->view()->setFocus();
        break;
    case FollowUpPage:
        // Passing true asks for a new note even when the contract already has some.
        openFollowUpNotes(true);
        break;
    default:
        break; // the header page adds nothing
    }
}

// Deletes on the lines' and materials' pages; on the header and follow-up pages the command does
// nothing.
void TfrmPurchaseEdit::deleteRow()
{
    switch (pages_->currentIndex()) {
    case LinesPage:
        deleteLine();
        break;
    case MaterialsPage:
        // The emptiness test stands before the question, so the user is not asked to confirm when
        // there is no material to delete.
        if (materials_->isEmpty() || !askYesNo(this, messageTitle(), QStringLiteral("删除一行？")))
            return;
        // The open cell is cancelled rather than committed: its text belongs to the row about to
        // go and must not be written back while that row is removed.
        materialGrid()->cancelEdit();
        // A row still being inserted has not been posted, so cancelling the insert is enough to
        // drop it; a posted row has to be removed from the dataset.
        if (materials_->state() == DsState::Insert)
            materials_->cancel();
        else
            materials_->remove();
        break;
    default:
        break;
    }
}

void TfrmPurchaseEdit::linesShownChanged()
{
    // The header's figures and the footers follow the lines shown.
    if (!isReadOnly())
        CalculateCost();
}

// The picker is shared by the contract editors; the command number tells it which of this window's
// commands it is running for.
void TfrmPurchaseEdit::pickHsCode() { openHsPicker(int(P::HsCode)); }

int TfrmPurchaseEdit::addLineCommand() const { return int(P::AddLine); }

void TfrmPurchaseEdit::importFromCatalogue() { openCatalogue(int(P::ImportFromCatalogue)); }

// ---- the export contract ----------------------------------------------------------------------

void TfrmPurchaseEdit::linkExportLines()
{
    // Header controls are committed before the open grid cell. Both must be in the datasets first,
    // because the lookup reads the export contract number from the header and the item numbers
    // from the lines.
    commitControls();
    commitLineEdit();
    ExportLineIndex index;
    DbError err;
    // A failed query ends the command before any line is touched. An export contract number that
    // matches nothing is not a failure: the index is then empty, no line changes and the closing
    // message still appears.
    if (!index.load(contract_->db(), contract_->value(QStringLiteral("wxht")).toString(), &err)) {
        showMessage(this, messageTitle(), err.message);
        return;
    }
    // The namespace is written out because the bare name would find this member function, which
    // takes no arguments, instead of the free function that does the work.
    contracts::linkExportLines(*lines_, index);
    // The command can run before the lines page has been built, so the grid is tested here; when
    // it exists its cells are repainted to show the new line numbers.
    if (grid_)
        grid_->view()->viewport()->update();
    CalculateCost();
    showMessage(this, messageTitle(), QStringLiteral("操作完成."));
}

// Refusals come in a fixed order: the read-only state, then the rights and the record's state,
// then the number typed. The lines are changed only after all three have passed.
void TfrmPurchaseEdit::applyRateBox()
{
    commitControls();
    if (isReadOnly()) {
        showMessage(this, messageTitle(), readOnlyText());
        return;
    }
    if (const auto r = purchaseCommandRefusal(kind(), P::RateBox, guardContext(), recordFacts())) {
        showMessage(this, messageTitle(), *r);
        return;
    }
    // The accessor builds the lines page when it is not there yet, so rateBox_ is set from here
    // on. A text such as 7.25 gives a rate; an empty box, letters or 0 bring the message and put
    // the focus back in the box.
    const auto rate = parseRate(rateBox()->text());
    if (!rate) {
        showMessage(this, messageTitle(), QStringLiteral("请输入汇率（大于0的数字）。"));
        rateBox_->setFocus();
        return;
    }
    commitLineEdit();
    // The header's prcsize sets the decimals of the new prices. With rate 7.1, export price 2.36
    // and prcsize 2, the product 16.756 becomes a unit price of 16.76. The open cell was committed
    // just before, so a price typed there is not left behind.
    applyRate(*lines_, *rate, int(contract_->num(QStringLiteral("prcsize"))));
    CalculateCost();
}

// ---- marks and pictures -------------------------------------------------------------------------

void TfrmPurchaseEdit::showMarks()
{
    if (lines_->isEmpty())
        return;
    // The marks quote fields of the line, so a value still in an open cell has to reach the
    // dataset before they are generated.
    commitLineEdit();
    // The generated marks of the current line first, while the contract may be changed.
    if (!isReadOnly() && contract_->flag(QStringLiteral("mkcategory"))) {
        const MarkSets sets = markSets();
        // The line's values are copied before the edit begins, so all four marks are made from the
        // same state of the line, whatever setting a mark may do to it.
        const MarkLine line = markLineOf(*lines_);
        const QStringList fields = markFields();
        lines_->edit();
        // Index i pairs the rows of one mark with its field: 0 is shipmark, 3 is shipmark3.
        for (int i = 0; i < 4; ++i)
            lines_->setValue(fields.at(i), MakeSide(sets.rows[i], line, contract_->str(QStringLiteral("metric"))));
        // When the line refuses the post, the edit is cancelled so the dataset does not stay in
        // edit state; the line keeps its earlier marks and the window opens on those.
        if (!lines_->post())
            lines_->cancel();
    }
    showLineMarks();
}

void TfrmPurchaseEdit::showStandard()
{
    if (lines_->isEmpty())
        return;
    commitLineEdit();
    // "技术标准": the technical standard of the current line; the text stays with the line's
    // pending changes until the contract is saved.
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("frmStandard"));
    dialog.setWindowTitle(QStringLiteral("技术标准"));
    auto *v = new QVBoxLayout(&dialog);
    // The form is bound to the lines' current record, so typing in the memo edits that line
    // directly; the dialog holds no copy that would have to be carried back.
    auto *form = new forms::Form(lines_, &dialog);
    v->addWidget(form->build({
        {.caption = QStringLiteral("公司货号"), .field = QStringLiteral("gsitem"), .readOnly = forms::Always},
        {.caption = QStringLiteral("工厂货号"), .field = QStringLiteral("gcitem"), .readOnly = forms::Always},
        {.caption = QStringLiteral("中文商品名称"), .field = QStringLiteral("commodity_c"), .readOnly = forms::Always, .span = 3},
        {.caption = QStringLiteral("技术标准"), .field = QStringLiteral("standard"), .control = forms::Control::Memo, .span = 3,
         .objectName = QStringLiteral("DBMemo1")},
    }, 2, &dialog), 1);
    form->setReadOnly(isReadOnly());
    auto *close = new QPushButton(QStringLiteral("关闭"), &dialog);
    connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(close);
    v->addLayout(row);
    dialog.resize(620, 420);
    dialog.exec();
    // The dialog is a local object and still exists here, so text left in the memo can be brought
    // into the line before the post. If nothing was changed the dataset is not in edit state and
    // nothing is posted; a refused post is undone.
    commitControls();
    if (lines_->state() == DsState::Edit && !lines_->post())
        lines_->cancel();
}

void TfrmPurchaseEdit::deleteDuplicatePictures()
{
    runDeleteDuplicatePictures(this, messageTitle(), *lines_);
}

} // namespace kv::contracts
