/*
 * Edits one warehouse slip: a header form, a grid of goods lines and the commands on both. The
 * slip is loaded into two datasets of dtmdlDocument, and the window works directly on these, so
 * loading another slip changes what it shows. Commands take the slip's number from the header
 * dataset and their rules from warehouseSlipSpec. Before a save, the header's amount is brought in
 * line with the lines. Printing and template design share runOutput, which hands over callbacks to
 * save, close and reopen the editor.
 */
#include "shipping/warehouse/warehouseedit.h"

#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/engine/datasetmodel.h"
#include "data/session.h"
#include "forms/dosmove.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "forms/messages.h"
#include "forms/picktarget.h"
#include "linesources/linetarget.h"
#include "lists/doccopy.h"
#include "lists/editoropen.h"
#include "lists/recordcommands.h"
#include "printing/reportoutput.h"
#include "shipping/warehouse/warehouselogic.h"
#include "shipping/warehouse/warehouseprint.h"

#include <QHBoxLayout>
#include <QRadioButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace kv::shipping {

namespace {

// The pointer becomes null by itself when the window is destroyed, so instance() cannot return a
// dead editor.
QPointer<TfrmWarehouse> theEditor;
using C = WarehouseCommand;
const QString kTitle = QStringLiteral("进出仓单");

// Gives null while dtmdlDocument does not exist.
Dataset *moduleDataset(const char *name) { return dtmdlDocument ? dtmdlDocument->dataset(QString::fromLatin1(name)) : nullptr; }

// Loads header and lines by the slip's number. The line query compares numbers in upper case, so
// "ck01" also finds lines stored under "CK01", and it sorts by id to give the lines a fixed order.
bool loadSlip(QWidget *parent, const QString &key)
{
    return lists::loadRecordOrSay(parent, kTitle, QStringLiteral("进出仓单"), key, warehouseSlipSpec().loads(key),
                                  moduleDataset("adodtstWhdetailsEdit"),
                                  [] { return QStringLiteral("select * from whdetails where upper(bianhao)=upper(:bianhao) order by id"); },
                                  moduleDataset("adodtstWarehouseEdit"));
}

// Gives an invalid QVariant when the rules have no settings callback; addLine then puts an empty
// rate into the new line.
QVariant setting(const char *field)
{
    const rules::RuleContext &ctx = dtmdlDocument->rules();
    return ctx.setting ? ctx.setting(QString::fromLatin1(field)) : QVariant();
}

} // namespace

// ---- opening --------------------------------------------------------------------------------------

TfrmWarehouse *TfrmWarehouse::instance() { return theEditor; }

// The loader holds the request by reference, so it may only be called before this function
// returns.
TfrmWarehouse *TfrmWarehouse::open(const lists::RecordRequest &r)
{
    return lists::openRecordEditor<TfrmWarehouse>(theEditor, r, {kTitle, QStringLiteral("请先选择进出仓单。"), QStringLiteral("bianhao")},
                                                  [&r](const QString &key) { return loadSlip(r.parent, key); });
}

// Switches the open window to another slip, as after a copy. When loading fails, the state is not
// refreshed and the caller gets false.
bool TfrmWarehouse::showRecord(const QString &key)
{
    if (!loadSlip(this, key))
        return false;
    refreshState();
    return true;
}

// Connects the window to the shared datasets and registers the header as master and the lines as
// its part. The controls are not created here but in build().
TfrmWarehouse::TfrmWarehouse(QWidget *parent, Dataset *list) : DocumentEditor(warehouseSlipSpec().rightsItem, parent)
{
    setObjectName(QStringLiteral("frmWarehouse"));
    setWindowTitle(kTitle);
    // Only a window with a parent becomes a tool window, which keeps it above that parent; without
    // one it stays an ordinary window.
    setWindowFlag(Qt::Tool, parent != nullptr);
    setList(list, QStringLiteral("bianhao"));
    slip_ = moduleDataset("adodtstWarehouseEdit");
    lines_ = moduleDataset("adodtstWhdetailsEdit");
    // Some of these field names are Chinese, so they must be read as UTF-8; fromLatin1, which
    // moduleDataset uses for its plain names, would garble them and the format would miss its
    // field.
    for (const char *f : {"unitprice", "amount", "进货成本", "增值税", "退税额", "税差"})
        lines_->setFieldFormat(QString::fromUtf8(f), QStringLiteral("0.00"));
    setMaster(slip_, QStringLiteral("进出仓单"));
    addPart(lines_, QStringLiteral("进仓商品"));
    // Closing writes what is pending without asking; a failed write keeps the window open.
    setCloseMode(CloseMode::Save);
    takeRights();
}

// An empty text means that there is no current slip: the dataset is missing, closed or without
// rows. deleteSlip relies on this to do nothing in that case.
QString TfrmWarehouse::number() const
{
    return slip_ && slip_->isOpen() && !slip_->isEmpty() ? slip_->str(QStringLiteral("bianhao")) : QString();
}

// ---- building ---------------------------------------------------------------------------------------

void TfrmWarehouse::build()
{
    // The toolbar comes before the tabs, so its command conditions must cope with pages_ not being
    // set yet.
    buildToolBar();
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    pages_->addTab(buildHeader(pages_), QStringLiteral("仓单内容"));
    pages_->addTab(buildLines(pages_), QStringLiteral("进仓商品"));
    // Adding and deleting a line depend on the current tab, so the commands are evaluated again at
    // each change of tab.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int) { refreshCommands(); });
    setCentralWidget(pages_);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    // This has to follow the building of both tabs, because applyReadOnly uses form_ and grid_.
    refreshState();
    resize(1000, 640);
}

void TfrmWarehouse::buildToolBar()
{
    using forms::CommandUse;
    QToolBar *bar = addToolBar(kTitle);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    // Index 1 is the tab of goods lines, by the order in which build() adds the tabs. Changing
    // that order means changing this test and the setCurrentIndex call in addLine.
    const auto onLines = [this] { return pages_ && pages_->currentIndex() == 1; };
    // The commands marked as not guarded make their own checks where they need one: deleteSlip
    // applies the delete rule with its own texts, and print and designTemplate test the export
    // right. Adding and deleting lines are tied to the lines tab by onLines.
    addCommands(bar, {
        {.id = int(C::Delete), .caption = QStringLiteral("删除当前仓单资料"), .run = [this] { deleteSlip(); }, .use = CommandUse::Always,
         .guarded = false},
        {.id = int(C::Copy), .caption = QStringLiteral("转抄"), .run = [this] {
             // The result is empty when no copy was made, and the window then stays on the present
             // slip. Otherwise it moves on to the new number.
             if (const auto copied = lists::runCopyCommand(*this, warehouseSlipSpec().moduleCode, number()))
                 showRecord(*copied);
         }, .use = CommandUse::Always, .guarded = false},
        {.id = int(C::Print), .caption = QStringLiteral("打印"), .run = [this] { print(); }, .use = CommandUse::Always, .guarded = false,
         .separatorBefore = true},
        {.id = int(C::Design), .caption = QStringLiteral("修改模版"), .run = [this] { designTemplate(); }, .use = CommandUse::Always,
         .guarded = false},
        {.id = int(C::AddLine), .caption = QStringLiteral("增加一行"), .shortcut = QKeySequence(QStringLiteral("Ctrl+A")),
         .run = [this] { addLine(); }, .separatorBefore = true, .when = onLines},
        {.id = int(C::DeleteLine), .caption = QStringLiteral("删除一行"), .shortcut = QKeySequence(QStringLiteral("Ctrl+L")),
         .run = [this] { deleteLine(); }, .when = onLines},
        {.id = int(C::Save), .caption = QStringLiteral("保存"), .shortcut = QKeySequence::Save, .run = [this] { save(); },
         .separatorBefore = true},
        {.id = int(C::Close), .caption = QStringLiteral("退出"), .run = [this] { close(); }, .use = CommandUse::Always},
    });
    bar->addSeparator();
    // Both buttons have the toolbar as parent, which makes them exclude each other without a
    // button group. The notice is checked at first, matching what layout() answers before the
    // buttons exist.
    noticeButton_ = new QRadioButton(QStringLiteral("进仓通知"), bar);
    noticeButton_->setObjectName(QStringLiteral("RadioButton1"));
    noticeButton_->setChecked(true);
    slipButton_ = new QRadioButton(QStringLiteral("进出仓单"), bar);
    slipButton_->setObjectName(QStringLiteral("RadioButton2"));
    bar->addWidget(noticeButton_);
    bar->addWidget(slipButton_);
    // The line pickers of the header's buttons: a purchase contract's or an export invoice's
    // lines into the slip.
    addCommands(nullptr, {
        {.id = int(C::PickContract), .caption = QStringLiteral("购货合同"),
         .run = [this] { pickLines(int(C::PickContract), QStringLiteral("TfrmMyContract")); }},
        {.id = int(C::PickInvoice), .caption = QStringLiteral("外销发票"),
         .run = [this] { pickLines(int(C::PickInvoice), QStringLiteral("TfrmMyInvoice")); }},
    });
}

QWidget *TfrmWarehouse::buildHeader(QWidget *parent)
{
    using forms::Control;
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("TabSheet1"));
    scroll->setWidgetResizable(true);
    auto *host = new QWidget(scroll);
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(4, 4, 4, 4);
    // Suppliers are the rows of customer whose fenlei is "供应商"; cust_id identifies the chosen one
    // and is the field the slip keeps.
    const forms::LookupSource suppliers{slip_->db(), QStringLiteral("customer"), QStringLiteral("fenlei='供应商'"), {}, QStringLiteral("cust_id"),
                                        {QStringLiteral("brief"), QStringLiteral("customer")}, QStringLiteral("供货厂商")};
    // The form edits slip_ directly. The slip's number is read-only in any state because the lines
    // are found by it: a number changed here would no longer match theirs. The two "..." buttons
    // go through runCommand with the picker ids, so they meet the same rule as the commands
    // themselves.
    form_ = new forms::Form(slip_, this);
    layout->addWidget(form_->build({
        {.caption = QStringLiteral("仓单编号"), .field = QStringLiteral("bianhao"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit1")},
        {.caption = QStringLiteral("仓单类型"), .field = QStringLiteral("categroy"), .control = Control::Combo, .items = {kInCategory, kOutCategory},
         .objectName = QStringLiteral("DBComboBox1")},
        {.caption = QStringLiteral("进仓时间"), .field = QStringLiteral("wdate"), .control = Control::Date, .objectName = QStringLiteral("DBDateEdit1")},
        {.caption = QStringLiteral("出口公司"), .field = QStringLiteral("company_id"), .control = Control::Lookup, .list = dtmdlBusiness->adodtstCompany,
         .listKey = QStringLiteral("company_id"), .listShow = QStringLiteral("name_c"), .objectName = QStringLiteral("DBLookupComboBox2")},
        {.caption = QStringLiteral("供货厂商"), .field = QStringLiteral("cust_id"), .control = Control::Search, .search = suppliers,
         .span = 3, .objectName = QStringLiteral("DBLookupComboBox1")},
        {.caption = QStringLiteral("购货合同"), .field = QStringLiteral("cntr_id"), .button = QStringLiteral("..."),
         .onButton = [this] { runCommand(int(C::PickContract)); }, .objectName = QStringLiteral("DBEdit9"),
         .buttonObjectName = QStringLiteral("SpeedButton1")},
        {.caption = QStringLiteral("外销合同"), .field = QStringLiteral("wxht"), .objectName = QStringLiteral("DBEdit2")},
        {.caption = QStringLiteral("外销发票"), .field = QStringLiteral("invoice_id"), .button = QStringLiteral("..."),
         .onButton = [this] { runCommand(int(C::PickInvoice)); }, .objectName = QStringLiteral("DBEdit13"),
         .buttonObjectName = QStringLiteral("SpeedButton2")},
        {.caption = QStringLiteral("商品名称"), .field = QStringLiteral("commodity"), .objectName = QStringLiteral("DBEdit3")},
        {.caption = QStringLiteral("件数包装"), .field = QStringLiteral("packnum"), .objectName = QStringLiteral("DBEdit10")},
        {.caption = QStringLiteral("提单编号"), .field = QStringLiteral("blno"), .objectName = QStringLiteral("DBEdit4")},
        {.caption = QStringLiteral("进仓编号"), .field = QStringLiteral("warehouse_id"), .objectName = QStringLiteral("DBEdit12")},
        {.caption = QStringLiteral("船名航次"), .field = QStringLiteral("vessel"), .objectName = QStringLiteral("DBEdit11")},
        {.caption = QStringLiteral("装运港口"), .field = QStringLiteral("loadport"), .objectName = QStringLiteral("DBEdit14")},
        {.caption = QStringLiteral("出口国别"), .field = QStringLiteral("deststate"), .objectName = QStringLiteral("DBEdit15")},
        {.caption = QStringLiteral("进仓地点"), .field = QStringLiteral("place"), .span = 3, .objectName = QStringLiteral("DBEdit5")},
        {.caption = QStringLiteral("联 系 人"), .field = QStringLiteral("contactor"), .objectName = QStringLiteral("DBEdit6")},
        {.caption = QStringLiteral("联系电话"), .field = QStringLiteral("tel"), .objectName = QStringLiteral("DBEdit7")},
        {.caption = QStringLiteral("唛    头"), .field = QStringLiteral("shipmark"), .control = Control::Memo, .span = 3,
         .objectName = QStringLiteral("DBMemo1")},
    }, 2, host));
    layout->addStretch(1);
    DosMove::install(host);
    // The host gets its layout and controls before it is handed to the scroll area, as Qt requires
    // for the contents to show.
    scroll->setWidget(host);
    return scroll;
}

QWidget *TfrmWarehouse::buildLines(QWidget *parent)
{
    using forms::Footer;
    auto *host = new QWidget(parent);
    host->setObjectName(QStringLiteral("TabSheet2"));
    auto *v = new QVBoxLayout(host);
    v->setContentsMargins(2, 2, 2, 2);
    const QString money = QStringLiteral("#,0.00");
    grid_ = new forms::LineGrid(host);
    grid_->setObjectName(QStringLiteral("DBGridEh1"));
    // The cost, VAT, refund and tax difference columns are read-only and cannot be typed over
    // here, while both rates, the quantity, the price and the amount can. Footers add up the
    // lines: quantities of 10 and 2.5 show as 12.5, and a money total of 1234.5 shows as 1,234.50.
    grid_->setColumns(lines_, {
        {.field = QStringLiteral("gsitem"), .caption = QStringLiteral("产品货号"), .width = 100, .footer = Footer::Text,
         .footerText = QStringLiteral("合计：")},
        {.field = QStringLiteral("khitem"), .caption = QStringLiteral("客户货号"), .width = 90},
        {.field = QStringLiteral("gcitem"), .caption = QStringLiteral("工厂货号"), .width = 90},
        {.field = QStringLiteral("commodity"), .caption = QStringLiteral("产品名称"), .width = 120},
        {.field = QStringLiteral("description"), .caption = QStringLiteral("名称或型号"), .width = 120},
        {.field = QStringLiteral("addtaxrate"), .caption = QStringLiteral("增值税率%"), .width = 70},
        {.field = QStringLiteral("taxrate"), .caption = QStringLiteral("退税率%"), .width = 60},
        {.field = QStringLiteral("quantity"), .caption = QStringLiteral("数量"), .width = 70, .footer = Footer::Sum,
         .footerFormat = QStringLiteral("#,0.##")},
        {.field = QStringLiteral("unit"), .caption = QStringLiteral("单位"), .width = 50},
        {.field = QStringLiteral("unitprice"), .caption = QStringLiteral("商品单价"), .width = 80},
        {.field = QStringLiteral("amount"), .caption = QStringLiteral("商品金额"), .width = 90, .footer = Footer::Sum, .footerFormat = money},
        {.field = QStringLiteral("成本单价"), .caption = QStringLiteral("成本单价"), .width = 80, .readOnly = true},
        {.field = QStringLiteral("进货成本"), .caption = QStringLiteral("成本金额"), .width = 90, .footer = Footer::Sum, .footerFormat = money,
         .readOnly = true},
        {.field = QStringLiteral("增值税"), .caption = QStringLiteral("增值税"), .width = 80, .footer = Footer::Sum, .footerFormat = money,
         .readOnly = true},
        {.field = QStringLiteral("退税额"), .caption = QStringLiteral("退税额"), .width = 80, .footer = Footer::Sum, .footerFormat = money,
         .readOnly = true},
        {.field = QStringLiteral("税差"), .caption = QStringLiteral("税差"), .width = 80, .footer = Footer::Sum, .footerFormat = money,
         .readOnly = true},
    });
    // The item number, whose footer holds the caption of the totals, stays in view while the other
    // columns scroll sideways.
    grid_->setFrozenColumns(1);
    grid_->setAccessibleCaption(QStringLiteral("进仓商品"));
    grid_->setLayoutKey(QStringLiteral("warehouseLines"));
    v->addWidget(grid_, 1);
    // The grid's menu names the same command ids as the toolbar, so both ways of adding or
    // deleting a line run the same code.
    addGridMenu(grid_, {int(C::AddLine), int(C::DeleteLine)});
    return host;
}

// ---- state ------------------------------------------------------------------------------------------

void TfrmWarehouse::applyReadOnly(bool readOnly)
{
    setWindowTitle(warehouseSlipSpec().windowCaption(readOnly, number()));
    // Form and grid write to different datasets, so both have to be locked for the slip to be
    // read-only.
    form_->setReadOnly(readOnly);
    grid_->setReadOnly(readOnly);
}

WarehouseLayout TfrmWarehouse::layout() const
{
    // Without the buttons, or with neither changed, the answer is the notice.
    return slipButton_ && slipButton_->isChecked() ? WarehouseLayout::Slip : WarehouseLayout::Notice;
}

void TfrmWarehouse::setLayout(WarehouseLayout layout)
{
    (layout == WarehouseLayout::Slip ? slipButton_ : noticeButton_)->setChecked(true);
}

// ---- lines ------------------------------------------------------------------------------------------

void TfrmWarehouse::addLine()
{
    // The text still in the cell editor must reach the current line before that line is posted;
    // otherwise it would be missing from what is written. If posting fails, no new line is begun
    // and the user stays on the line to correct it.
    grid_->commitEdit();
    DbError err;
    if (!lines_->post(&err)) {
        showWriteError(err);
        return;
    }
    // A new line carries the settings' VAT and refund rates.
    lines_->append();
    // The line must carry the slip's number, because loadSlip finds lines by it alone. The two
    // rates set below are only starting values, since their columns can be edited.
    lines_->setValue(QStringLiteral("bianhao"), number());
    lines_->setValue(QStringLiteral("addtaxrate"), setting("addtax"));
    lines_->setValue(QStringLiteral("taxrate"), setting("taxrate"));
    // The lines tab has to be in front before its grid can take the focus.
    pages_->setCurrentIndex(1);
    // Puts the cursor on the new line's item number. The column is looked up by field name, so the
    // order of the columns does not matter.
    grid_->view()->setCurrentIndex(grid_->model()->index(lines_->recNo(), grid_->columnIndex(QStringLiteral("gsitem"))));
    grid_->view()->setFocus();
}

void TfrmWarehouse::deleteLine()
{
    // Text being typed is dropped rather than committed, as it belongs to a row that is about to
    // go.
    grid_->cancelEdit();
    if (!confirmDelete(*lines_, QStringLiteral("删除当前行？")))
        return;
    if (lines_->state() == DsState::Insert) {
        lines_->cancel(); // never written: nothing of it is stored
        return;
    }
    DbError err;
    if (!lines_->remove(&err))
        showWriteError(err);
}

// The picker works on the slip as the editor holds it: its lines (unsaved ones too) and its
// header, behind the command's guard; what it adds waits for the slip's save.
void TfrmWarehouse::pickLines(int command, const QString &picker)
{
    // Both the open cell and the header field being typed in are written to the datasets first, so
    // the picker sees what the user sees.
    grid_->commitEdit();
    commitControls();
    auto target = linesources::headerLineTarget(warehouseSlipSpec().moduleCode, slip_, lines_);
    // The refusal is worked out whenever the guard is called, not once when the picker opens, so
    // it reflects the editor's state at that moment.
    target->setGuard([this, command] { return commandRefusal(command); });
    target->setOwner(this);
    forms::openPicker(picker, this, target);
    activate();
}

// ---- the slip as a whole ---------------------------------------------------------------------------

void TfrmWarehouse::deleteSlip()
{
    // The number is copied now because the delete step needs it and the requery afterwards removes
    // the slip from the dataset.
    const QString key = number();
    if (key.isEmpty())
        return;
    // Delete is not guarded as a command, so the rule is tested here, with texts made for
    // deleting. A refusal ends the method before the user is asked anything.
    if (const auto rule = warehouseSlipSpec().ruleOf(int(C::Delete)))
        if (const auto r = forms::commandRefusal(guardContext(), recordFacts(), *rule, slipDeleteTexts(warehouseSlipSpec().texts))) {
            showMessage(this, messageTitle(), *r);
            return;
        }
    // The list belongs to whoever opened the editor and may disappear while the question is on
    // screen; the guarded pointer is then null and its requery is skipped.
    QPointer<Dataset> list = this->list();
    grid_->cancelEdit();
    if (deleteRecord(QStringLiteral("删除当前编号仓单？"), [key](const Db &db, DbError *e) { return deleteSlipRows(db, key, e); })) {
        // Both the editor's slip and the list still hold the deleted row, so each is read again.
        if (slip_)
            slip_->requery();
        if (list)
            list->requery();
    }
}

// ---- printing ----------------------------------------------------------------------------------------

lists::PrintRequest TfrmWarehouse::printRequest() const
{
    // The slip's own company is the letterhead; the layout follows the radio buttons and the
    // slip's category.
    return lists::PrintRequest::ofRecord(warehouseSlipSpec().moduleCode, number(), *slip_,
                                         warehousePrintLayout(layout(), slip_->str(QStringLiteral("categroy"))), rights());
}

bool TfrmWarehouse::runOutput(lists::PrintOutput output)
{
    // Number and layout are copied into locals because reopen can run after this window is gone.
    // For the same reason that callback captures these two values and not this.
    const QString key = number();
    const WarehouseLayout chosen = layout();
    printing::EditorOutput e;
    e.parent = this;
    e.title = messageTitle();
    e.entry = &warehouseSlipSpec().print;
    // True lets the output go on. A read-only or unchanged slip passes without a write; a changed
    // one passes only when save() succeeds, so an unsaved state is not printed.
    e.save = [this] { return isReadOnly() || !isDirty() || save(); };
    e.closeForPrint = [this] { closeWithoutSaving(); };
    e.reopen = [key, chosen] {
        lists::RecordRequest again;
        again.moduleCode = warehouseSlipSpec().moduleCode;
        again.key = key;
        // Opening can fail and give null. A newly built window starts on the notice, so the layout
        // chosen before is set again.
        if (TfrmWarehouse *ed = TfrmWarehouse::open(again))
            ed->setLayout(chosen);
    };
    e.hide = [this] { hide(); };
    e.show = [this] { show(); };
    return printing::runEditorOutput(output, printRequest(), e);
}

bool TfrmWarehouse::print()
{
    // Text still in a control has to reach the dataset first, or the test for unsaved changes in
    // runOutput could miss it.
    commitControls();
    if (!rights().exportRight) {
        showMessage(this, messageTitle(), QStringLiteral("您没有打印权限。"));
        return false;
    }
    return runOutput(lists::PrintOutput::Hub);
}

bool TfrmWarehouse::designTemplate()
{
    commitControls();
    // Changing a template takes the same export right as printing; only the message differs.
    if (!rights().exportRight) {
        showMessage(this, messageTitle(), QStringLiteral("您没有修改的权限。"));
        return false;
    }
    return runOutput(lists::PrintOutput::Design);
}

// ---- save ---------------------------------------------------------------------------------------------

void TfrmWarehouse::prepareSave()
{
    // The slip's amount is the sum of its lines as they are written with it.
    const num::Opt sum = slipAmount(*lines_);
    // Without a sum the amount becomes null, which is kept apart from a sum of 0.
    const QVariant amount = sum ? QVariant(double(*sum)) : QVariant();
    const QVariant stored = slip_->value(QStringLiteral("amount"));
    // Skips the write when nothing changed, so an unchanged slip is not put into edit state.
    // Adding 1 to both sides is needed because qFuzzyCompare is unreliable next to zero: 0 and 0
    // compare as 1 and 1. Stored 12.50 against a new 12.51 compares 13.50 with 13.51 and is
    // written, and so is a change between null and 0.
    if (stored.isNull() == amount.isNull() && (amount.isNull() || qFuzzyCompare(stored.toDouble() + 1, amount.toDouble() + 1)))
        return;
    // A value can only be set on a record in edit or insert state. A slip already in one of these
    // keeps it, along with the user's pending changes.
    if (slip_->state() == DsState::Browse)
        slip_->edit();
    slip_->setValue(QStringLiteral("amount"), amount);
    DbError err;
    slip_->post(&err);
}

void TfrmWarehouse::afterSave()
{
    // The message disappears by itself after 3000 milliseconds.
    statusBar()->showMessage(QStringLiteral("数据已保存。"), 3000);
}

} // namespace kv::shipping

#include "moc_warehouseedit.cpp"
