// The commands of TfrmDocument1: their declarations and the handlers that are the editor's own.
#include "shipping/document/documentedit.h"

#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/engine/dataset.h"
#include "data/engine/datasetmodel.h"
#include "data/session.h"
#include "forms/clipboard.h"
#include "forms/commands.h"
#include "forms/form.h"
#include "forms/settingflag.h"
#include "forms/messages.h"
#include "forms/picktarget.h"
#include "linesources/comupdatedialog.h"
#include "linesources/linetarget.h"
#include "lists/doccopy.h"
#include "lists/recordcommands.h"
#include "masterdata/dictionaries/picktargets.h"
#include "masterdata/partners/customeredit.h"
#include "masterdata/partners/shipagentedit.h"
#include "forms/waitcursor.h"
#include "shipping/document/certificateexport.h"
#include "shipping/document/documentlogic.h"
#include "shipping/document/kind.h"
#include "printing/reporttable.h"
#include "printing/printchoice.h"
#include "printing/reportoutput.h"
#include "printing/shipprint.h"
#include "platform/report/templateeditor.h"

#include <QApplication>
#include <QTimer>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QRadioButton>
#include <QSaveFile>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>

namespace kv::shipping {

namespace {
constexpr int kCustomerPage = 3; // the foreign customers' page: its number dialog and editor
}

// Declares the editor's commands in three groups: two toolbars, then commands without a toolbar
// that buttons and the grid menu reach by id. This must run before buildMenuBar, which fetches the
// Save and Close actions with commandAction. An entry with guarded = false that changes data
// relies on a check elsewhere, as deleteDocument calls guardCommand and pickHsCode calls
// mayChange, so such a handler must not lose its own check.
void TfrmDocument1::buildCommands()
{
    using forms::CommandUse;
    // QMainWindow identifies toolbars by object name when it saves or restores their state, so
    // each title used here has to be distinct.
    auto bar = [this](const QString &title) {
        QToolBar *b = addToolBar(title);
        b->setObjectName(title);
        b->setMovable(false);
        return b;
    };
    addCommands(bar(QStringLiteral("编辑")), {
        {.id = int(Command::Save), .caption = QStringLiteral("保存"), .toolTip = QStringLiteral("保存数据"), .shortcut = QKeySequence::Save,
         .run = [this] { SaveData(); }, .use = CommandUse::Writable},
        {.id = int(Command::DeleteDocument), .caption = QStringLiteral("删除当前单证"), .run = [this] { deleteDocument(); }, .guarded = false},
        {.id = int(Command::AddLine), .caption = QStringLiteral("增加一行"), .toolTip = QStringLiteral("增加一行明细"),
         .shortcut = QKeySequence(QStringLiteral("Ctrl+A")), .run = [this] { addLine(true); }, .separatorBefore = true},
        {.id = int(Command::InsertLine), .caption = QStringLiteral("插入一行"), .toolTip = QStringLiteral("插入一行明细"),
         .shortcut = QKeySequence(QStringLiteral("Ctrl+I")), .run = [this] { addLine(false); }},
        {.id = int(Command::CopyLine), .caption = QStringLiteral("复制一行"), .toolTip = QStringLiteral("复制一行商品明细"), .run = [this] { copyLine(); }},
        {.id = int(Command::DeleteLine), .caption = QStringLiteral("删除一行"), .toolTip = QStringLiteral("删除一行明细"),
         .shortcut = QKeySequence(QStringLiteral("Ctrl+L")), .run = [this] { deleteLine(); }},
        {.id = int(Command::ImportFromCatalogue), .caption = QStringLiteral("商品库导入"), .toolTip = QStringLiteral("从商品库中批量导入商品"),
         .run = [this] { importFromCatalogue(); }},
        {.id = int(Command::ImportFromModules), .caption = QStringLiteral("导入数据"), .toolTip = QStringLiteral("从其他模块中导入数据"),
         .run = [this] { importFromModules(); }},
        {.id = int(Command::CopyDocument), .caption = QStringLiteral("单证转抄"), .run = [this] { copyDocument(); },
         .use = CommandUse::Always, .guarded = false},
        {.id = int(Command::Review), .caption = QStringLiteral("审核"), .run = [this] { review(); }, .use = CommandUse::Approve,
         .guarded = false, .separatorBefore = true},
        {.id = int(Command::WithdrawReview), .caption = QStringLiteral("撤消审核"), .run = [this] { withdrawReview(); },
         .use = CommandUse::Withdraw, .guarded = false},
        {.id = int(Command::Close), .caption = QStringLiteral("退出"), .toolTip = QStringLiteral("退出系统"), .run = [this] { close(); },
         .use = CommandUse::Always, .separatorBefore = true},
    });
    addToolBarBreak();
    addCommands(bar(QStringLiteral("单证")), {
        {.id = int(Command::Print), .caption = QStringLiteral("打印单证"), .run = [this] { printDocument(); }, .use = CommandUse::Always},
        {.id = int(Command::TemplateDesign), .caption = QStringLiteral("修改单证模板"), .run = [this] { designTemplate(); },
         .use = CommandUse::Always},
        {.id = int(Command::NewTemplate), .caption = QStringLiteral("新建单证模版"), .run = [this] { newTemplate(); },
         .use = CommandUse::Always},
        {.id = int(Command::LoadTemplate), .caption = QStringLiteral("加载单证模版"), .run = [this] {
             printing::TfrmReport dialog(document_->db(), this);
             dialog.exec();
         }, .use = CommandUse::Always},
        {.id = int(Command::CertificateExport), .caption = QStringLiteral("导出到'九城单证'"),
         .toolTip = QStringLiteral("将当前数据保存为‘九城单证’的数据格式"), .run = [this] { exportCertificate(); }},
        {.id = int(Command::Marks), .caption = QStringLiteral("唛头"), .run = [this] { showMarks(); }, .separatorBefore = true},
        {.id = int(Command::SizeNames), .caption = QStringLiteral("尺码设置"), .run = [this] { showSizeNames(); }},
        {.id = int(Command::Quota), .caption = QStringLiteral("MID资料"), .toolTip = QStringLiteral("纺织品配额相关资料"),
         .run = [this] { showQuota(); }},
        {.id = int(Command::Columns), .caption = QStringLiteral("定制列"), .toolTip = QStringLiteral("自定义设置列显示"), .run = [this] {
             // Prices are hidden again after an accepted column choice, so that the choice does
             // not override what the user may not see.
             if (grid_ && forms::runColumnDialog(this, columns_, *grid_))
                 hidePrices();
         }, .use = CommandUse::Always, .guarded = false},
        {.id = int(Command::UpdateCatalogue), .caption = QStringLiteral("更新商品库"), .toolTip = QStringLiteral("将所显示的商品资料更新到商品库中"),
         .run = [this] { updateCatalogue(); }, .use = CommandUse::Always},
        {.id = int(Command::CostDetails), .caption = QStringLiteral("成本测算"), .toolTip = QStringLiteral("查看成本测算详细情况"),
         .run = [this] { showCostSheet(); }, .use = CommandUse::Always},
    });
    // Commands of the goods page's buttons and the grid's own menu.
    addCommands(nullptr, {
        {.id = int(Command::UndoLineDelete), .caption = QStringLiteral("撤消删除"), .toolTip = QStringLiteral("恢复未保存的已删除明细行"),
         .run = [this] { undoLineDelete(); }},
        {.id = int(Command::LineEditor), .caption = QStringLiteral("打开编辑窗口"), .run = [this] { showLineWindow(true); }},
        {.id = int(Command::SortLines), .caption = QStringLiteral("商品排序"), .run = [this] { sortLines(); }, .use = CommandUse::Always},
        {.id = int(Command::Refresh), .caption = QStringLiteral("刷新"), .toolTip = QStringLiteral("按数量单位汇总数量，及汇总刷新。"),
         .run = [this] { refreshTotals(); }, .use = CommandUse::Writable},
        {.id = int(Command::ContractLineNumbers), .caption = QStringLiteral("获取出口合同关联行号"), .run = [this] { fetchContractLines(); }},
        {.id = int(Command::Assortment), .caption = QStringLiteral("配色配码"), .run = [this] { openAssortments(); }},
        {.id = int(Command::PackingList), .caption = QStringLiteral("自定箱单"), .run = [this] { showPackingList(); }},
        {.id = int(Command::HsCode), .caption = QStringLiteral("HS编码"), .run = [this] { pickHsCode(); }, .guarded = false},
        {.id = int(Command::NewCustomer), .caption = QStringLiteral("新客户"), .toolTip = QStringLiteral("临时增加客户资料。"),
         .run = [this] { newCustomer(); }},
        {.id = int(Command::PickCustomer), .caption = QStringLiteral("选择客户"), .run = [this] { pickCustomer(); }},
        {.id = int(Command::PickTerms), .caption = QStringLiteral("价格条款"), .run = [this] { pickTerms(); }},
        {.id = int(Command::PickPort), .caption = QStringLiteral("港口")},
        {.id = int(Command::ShowForwarder), .caption = QStringLiteral("显示该货代详细情况"), .run = [this] { showForwarder(); },
         .use = CommandUse::Always},
        {.id = int(Command::PurchaseRecords), .caption = QStringLiteral("编辑工厂开票日期"), .run = [this] { editInvoiceDates(); },
         .use = CommandUse::Always},
        {.id = int(Command::Payments), .caption = QStringLiteral("实际收付登记")},
        {.id = int(Command::Inspection), .caption = QStringLiteral("验货记录")},
    });
}

void TfrmDocument1::buildMenuBar()
{
    QMenuBar *bar = menuBar();
    QMenu *file = bar->addMenu(QStringLiteral("文    件(&F)"));
    file->addAction(commandAction(int(Command::Save)));
    remakeAction_ = file->addAction(QStringLiteral("重新生成单证"));
    remakeAction_->setObjectName(QStringLiteral("N_remake"));
    remakeAction_->setCheckable(true);
    // Connected to triggered, not toggled: setRemake may call setChecked to put the tick back, and
    // that does not emit triggered, so the handler is not entered a second time.
    connect(remakeAction_, &QAction::triggered, this, [this](bool on) { setRemake(on); });
    file->addSeparator();
    file->addAction(commandAction(int(Command::Close)));

    QMenu *edit = bar->addMenu(QStringLiteral("编    辑(&E)"));
    using forms::ClipboardCommand;
    const struct {
        const char *caption;
        QKeySequence::StandardKey key;
        ClipboardCommand command;
    } clipboard[] = {{"剪切(&T)", QKeySequence::Cut, ClipboardCommand::Cut},
                     {"复制(&C)", QKeySequence::Copy, ClipboardCommand::Copy},
                     {"粘贴(&V)", QKeySequence::Paste, ClipboardCommand::Paste},
                     {"撤消(&U)", QKeySequence::Undo, ClipboardCommand::Undo}};
    // The command is copied into the lambda because c and the array are gone when the menu is
    // used. The focus widget is looked up at that moment, so the command applies to the control
    // then in use.
    for (const auto &c : clipboard) {
        QAction *a = edit->addAction(QString::fromUtf8(c.caption));
        a->setShortcut(c.key);
        connect(a, &QAction::triggered, this, [command = c.command] { forms::runClipboardCommand(QApplication::focusWidget(), command); });
    }

    QMenu *help = bar->addMenu(QStringLiteral("帮    助(&H)"));
    connect(help->addAction(QStringLiteral("帮助(&H)")), &QAction::triggered, this,
            [this] { kv::runCommand(cmd::Help, CommandContext{.parent = this}); });
}

// Stores the menu tick in the settings row and returns quietly on success. On failure the tick
// goes back to the stored value: if ticking it fails while the stored flag is off, the tick
// disappears again. With no open settings row it ends up unticked.
void TfrmDocument1::setRemake(bool on)
{
    Dataset *settings = dtmdlDocument ? dtmdlDocument->adodtstYuqi : nullptr;
    // This text stands when there is no settings dataset at all; otherwise storeSettingFlag
    // receives the variable to fill in its own reason.
    QString error = QStringLiteral("设置行没有打开。");
    if (settings && forms::storeSettingFlag(*settings, QStringLiteral("remake"), on, &error))
        return;
    remakeAction_->setChecked(settings && settings->isOpen() && !settings->isEmpty() && settings->flag(QStringLiteral("remake")));
    showMessage(this, messageTitle(), QStringLiteral("设置没有保存：%1").arg(error));
}

void TfrmDocument1::buildLineMenu()
{
    addGridMenu(grid_, {int(Command::AddLine), int(Command::InsertLine), int(Command::CopyLine), int(Command::DeleteLine),
                        int(Command::UndoLineDelete), int(Command::LineEditor)});
    // A double click runs the command by its id, the same route the menu entry takes, instead of
    // calling showLineWindow directly.
    connect(grid_, &forms::LineGrid::rowActivated, this, [this] { runCommand(int(Command::LineEditor)); });
}

// ---- lines ------------------------------------------------------------------------------------------

void TfrmDocument1::addLine(bool after)
{
    // The open cell is posted before the current row changes, so that its text stays with the line
    // it was typed for.
    grid_->commitEdit();
    if (!addDocumentLine(*lines_, *document_, after, linePositions_)) {
        showMessage(this, messageTitle(), QStringLiteral("不能增加明细行。"));
        return;
    }
    // The new line is current in the dataset by now, so recNo gives its grid row, and the cursor
    // is put into gsitem ready for typing.
    const int col = grid_->columnIndex(QStringLiteral("gsitem"));
    grid_->view()->setCurrentIndex(grid_->model()->index(lines_->recNo(), col));
    grid_->view()->setFocus();
    // Only an appended line opens the line window, and only with the "comedit" setting on; an
    // inserted line leaves the user in the grid. The false asks for the modeless window, where the
    // menu command passes true.
    if (after && settingOn(QStringLiteral("comedit")))
        showLineWindow(false);
}

void TfrmDocument1::copyLine()
{
    // Posting comes first so that the copy includes what was just typed.
    grid_->commitEdit();
    if (lines_->isEmpty()) {
        showMessage(this, messageTitle(), QStringLiteral("没有可复制的明细行。"));
        return;
    }
    if (!copyDocumentLine(*lines_, *document_, linePositions_))
        showMessage(this, messageTitle(), QStringLiteral("不能复制明细行。"));
}

void TfrmDocument1::deleteLine()
{
    if (!confirmDelete(*lines_, QStringLiteral("删除一行？")))
        return;
    // After the user's yes the open cell is cancelled rather than posted, because its text belongs
    // to the line that is about to go.
    grid_->cancelEdit();
    // The line and its assortment rows leave with the next save; until then undo brings it back.
    deleteCurrentLine(*lines_, hiddenLines_);
}

void TfrmDocument1::undoLineDelete()
{
    grid_->cancelEdit();
    // The result is the number of lines brought back. Zero is no error, so it only shows in the
    // status bar for three seconds.
    if (restoreDeletedLines(*lines_, hiddenLines_) == 0)
        statusBar()->showMessage(QStringLiteral("没有未保存的已删除明细行。"), 3000);
}

void TfrmDocument1::sortLines()
{
    grid_->commitEdit();
    DbError err;
    // Reordering can move the current line, so its id is kept and looked up afterwards. A line
    // without a valid id is not searched for.
    const QVariant id = lines_->value(QStringLiteral("id"));
    reorderLines(*lines_, number(), document_->str(QStringLiteral("paixv")), &err);
    if (id.isValid())
        lines_->locate(QStringLiteral("id"), id);
    purchasesChanged();
}

void TfrmDocument1::refreshTotals()
{
    // The form is refreshed only after a successful save; after a failed one it keeps showing what
    // the user entered.
    if (SaveData())
        form_->refresh();
}

void TfrmDocument1::switchMetric()
{
    // The titles follow the header's value by themselves; the volumes are computed again.
    if (!isReadOnly())
        remeasureLines(*lines_, document_->str(QStringLiteral("metric")));
}

void TfrmDocument1::fetchContractLines()
{
    grid_->commitEdit();
    DbError err;
    fetchContractLineNumbers(*lines_, document_->db(), &err);
    if (err.isSet())
        showMessage(this, messageTitle(), err.message);
    else
        showMessage(this, messageTitle(), QStringLiteral("操作完成."));
}

void TfrmDocument1::importFromCatalogue()
{
    openLineSource(int(Command::ImportFromCatalogue), QStringLiteral("TfrmMyCommodity"));
}

void TfrmDocument1::updateCatalogue()
{
    grid_->commitEdit();
    // This target is built without the guard, line remover and saver that lineSourceTarget adds
    // for pickers which bring lines in.
    linesources::openCatalogueUpdate(this, linesources::headerLineTarget(shippingPageCode(), document_, lines_));
}

void TfrmDocument1::importFromModules()
{
    openLineSource(int(Command::ImportFromModules), QStringLiteral("TfrmDataChoice"));
}

// Builds the object through which a picker writes into this document: the header and line datasets
// plus callbacks for the permission check, line removal, saving and queued writes. The callbacks
// capture this, so they must not be called once the editor is gone.
linesources::LineTargetPtr TfrmDocument1::lineSourceTarget(int command)
{
    auto target = linesources::headerLineTarget(shippingPageCode(), document_, lines_);
    target->setGuard([this, command] { return commandRefusal(command); });
    target->setOwner(this);
    // A source that replaces the lines deletes them as deleteLine does: with the next save,
    // their assortment rows with them.
    target->setLineRemover([this] {
        grid_->cancelEdit();
        // A line still being inserted has not been posted; cancelling it drops it, so the loop
        // meets only posted lines.
        if (lines_->state() == DsState::Insert)
            lines_->cancel();
        // Lines the user deleted earlier are merely hidden until a save. They are carried out
        // first and their ids collected, so that they join the deletions below.
        deletedLines_ << applyLineDeletes(*lines_, hiddenLines_);
        Dataset::ControlsDisabled quiet(*lines_);
        lines_->first();
        // remove takes out the current line and the next one moves up, so the loop runs until the
        // dataset is empty. A refused removal ends it, as it would otherwise try the same line
        // forever.
        while (!lines_->isEmpty() && lines_->recNo() >= 0) {
            const QVariant id = lines_->value(QStringLiteral("id"));
            if (!lines_->remove())
                break;
            // The id is read before the removal and recorded only after it has succeeded. A line
            // without an id adds nothing to the list of deletions.
            if (id.isValid() && !id.isNull())
                deletedLines_ << id;
        }
    });
    // A contract drawn in sets the cost row's freight and saves the document when done.
    target->setCostRow(cost_);
    target->setSaver([this] { return SaveData(); });
    // Writes that a source wants to make are collected in sourceWrites_ instead of being run at
    // this point.
    target->setWriteQueue([this](GroupWrite w) { sourceWrites_.append(std::move(w)); });
    return target;
}

void TfrmDocument1::openLineSource(int command, const QString &picker)
{
    // Posts the open cell first, so the picker works on the current values, and brings this window
    // to the front again once openPicker returns.
    grid_->commitEdit();
    forms::openPicker(picker, this, lineSourceTarget(command));
    activate();
}

void TfrmDocument1::pickHsCode()
{
    // The command is declared with guarded = false, so the check is made here. The guard set on
    // the target asks again when the picker wants to write, by which time the document's state may
    // have changed.
    if (!mayChange(int(Command::HsCode)))
        return;
    auto target = dict::hsTarget(shippingPageCode());
    if (target)
        target->setGuard([this] { return commandRefusal(int(Command::HsCode)); });
    forms::openPicker(QStringLiteral("TfrmHsCode"), this, target);
}

// ---- header pickers ---------------------------------------------------------------------------------

void TfrmDocument1::newCustomer()
{
    // The customer page's way: its number dialog makes the customer, its editor shows it.
    const std::optional<QString> custId = lists::runNumberDialog(this, kCustomerPage);
    // A cancelled number dialog and a blank number both end here, before any editor opens or list
    // is reloaded.
    if (!custId || custId->trimmed().isEmpty())
        return;
    partners::TfrmCustomerEdit::open(this, custId->trimmed(), partners::TfrmCustomerEdit::Mode::Edit);
    // The dataset is queried again before the lookup is rebuilt from it; in the reverse order the
    // new customer would not yet be in the list.
    customers_->requery();
    form_->reloadLookup(QStringLiteral("cust_id"));
}

void TfrmDocument1::pickCustomer()
{
    // The index of the open page goes into the target, so the pick depends on which page the user
    // is on.
    auto target = dict::partnerTarget(shippingPageCode(), {}, pages_->currentIndex());
    target->setGuard([this] { return commandRefusal(int(Command::PickCustomer)); });
    forms::openPicker(QStringLiteral("TfrmCustlist"), this, target);
    form_->refresh();
}

void TfrmDocument1::pickTerms()
{
    auto target = dict::clauseTarget(shippingPageCode(), QStringLiteral("价格条款"));
    // The permission is asked for at the moment of writing, not only when the picker opens. The
    // refresh after the picker makes the form show the fields it has set.
    target->setGuard([this] { return commandRefusal(int(Command::PickTerms)); });
    forms::openPicker(QStringLiteral("TfrmTerms"), this, target);
    form_->refresh();
}

void TfrmDocument1::pickPort(bool loading)
{
    if (!mayChange(int(Command::PickPort)))
        return;
    // The flag selects the port to fill: true gives "装运港", false "目的港". This argument is why the
    // command's entry in buildCommands has no run of its own.
    auto target = dict::portTarget(shippingPageCode(), loading ? QStringLiteral("装运港") : QStringLiteral("目的港"));
    target->setGuard([this] { return commandRefusal(int(Command::PickPort)); });
    forms::openPicker(QStringLiteral("TfrmPort"), this, target);
    form_->refresh();
}

void TfrmDocument1::showForwarder()
{
    const QString agent = document_->str(QStringLiteral("shipagent_id"));
    if (agent.isEmpty()) {
        showMessage(this, messageTitle(), QStringLiteral("请先选择货代船代。"));
        return;
    }
    partners::TfrmShipAgent::open(this, agent);
    // The forwarder's details may have been changed in the window just opened, so the list is read
    // again and then the lookup rebuilt from it.
    forwarders_->requery();
    form_->reloadLookup(QStringLiteral("shipagent_id"));
}

// ---- deleting the document ----------------------------------------------------------------------------

void TfrmDocument1::deleteDocument()
{
    const QString key = number();
    // An unsaved document has no number and nothing to delete. The command is declared with
    // guarded = false, so guardCommand is called here, before the database is asked for a reason
    // to refuse.
    if (key.isEmpty() || !guardCommand(int(Command::DeleteDocument)))
        return;
    DbError err;
    if (const auto refusal = documentDeleteRefusal(document_->db(), key, &err)) {
        showMessage(this, messageTitle(), *refusal);
        return;
    }
    grid_->cancelEdit();
    // The list is taken before the deletion, since the editor may be closed by it. The QPointer
    // turns null if the dataset itself goes meanwhile, and nothing of this object is used after
    // deleteRecord.
    QPointer<Dataset> list = this->list();
    if (deleteRecord(QStringLiteral("删除当前单证？"), [key](const Db &db, DbError *e) { return deleteDocumentRows(db, key, e); })) {
        if (list)
            list->requery();
    }
}

// ---- printing ---------------------------------------------------------------------------------------

bool pickOwnTemplate(QWidget *parent, lists::PrintRequest &r)
{
    // Asks for a template file and enters it in the request. A cancelled choice returns false and
    // leaves r unchanged. The template name is the file name without its last extension:
    // "invoice.a.xml" gives "invoice.a".
    const QString file = printing::askTemplateFile(parent);
    if (file.isEmpty())
        return false;
    r.customTemplate = file;
    r.templateName = QFileInfo(file).completeBaseName();
    return true;
}

// The common first step of printing, template work and the certificate export. Pending input in
// the grid and the controls is posted before the right is tested, so it is kept even when the
// answer is no.
bool TfrmDocument1::readyToPrint()
{
    grid_->commitEdit();
    commitControls();
    if (rights().exportRight)
        return true;
    showMessage(this, messageTitle(), QStringLiteral("您没有打印的权限。"));
    return false;
}

lists::PrintRequest TfrmDocument1::printRequest() const
{
    lists::PrintRequest r = lists::PrintRequest::ofRecord(shippingPageCode(), number(), *document_, 0, rights());
    r.mayChange = !isReadOnly();
    return r;
}

void TfrmDocument1::copyDocument()
{
    // A settled document is copied as one of its own page.
    const int code = document_->num(QStringLiteral("shje")) != 0 ? 19 : 18;
    const std::optional<QString> copied = lists::runCopyCommand(*this, code, number());
    if (!copied)
        return;
    // The copy opens in the one window (this one closes), once this command has returned.
    const lists::RecordRequest next{.moduleCode = code, .key = *copied, .parent = parentWidget(), .list = list()};
    // The request is captured by value and the timer's context is the application, so the call
    // still runs after this window has been destroyed.
    QTimer::singleShot(0, qApp, [next] { TfrmDocument1::open(next); });
}

// Prints in one of two ways. With the system template the document is saved, this window closes
// and the print chooser takes over. With the user's own template the file is chosen first, so
// cancelling that choice saves nothing, and the preview opens over the editor.
void TfrmDocument1::printDocument()
{
    if (!readyToPrint())
        return;
    // Yes leads to the page with the shipment date and ends the command without printing; no
    // prints with the date left empty.
    if (document_->value(QStringLiteral("shipment")).isNull()
        && askYesNo(this, messageTitle(), QStringLiteral("装船期没有输入，是否输入？"))) {
        pages_->setCurrentIndex(2);
        if (QWidget *date = form_->control(QStringLiteral("shipment")))
            date->setFocus();
        return;
    }
    lists::PrintRequest r = printRequest();
    if (systemTemplateButton->isChecked()) {
        // The document is written first; a failed save keeps the editor open and prints nothing.
        if (!isReadOnly() && !SaveData())
            return;
        const lists::RecordRequest again{.moduleCode = r.moduleCode, .key = number(), .parent = parentWidget(), .list = list()};
        // The lambda holds its own copy of the request, filled before the window closes, because
        // parentWidget and list can no longer be asked afterwards.
        r.reopen = [again] { TfrmDocument1::open(again); };
        // SaveData has just written the changes, or the document is read-only, so closing needs no
        // further save.
        closeWithoutSaving();
        TfrmPrintChoice::instance()->showFor(r);
        return;
    }
    // A template of the user's own, shown with this document's data; the editor stays.
    if (!pickOwnTemplate(this, r) || (!isReadOnly() && !SaveData()))
        return;
    QString error;
    // A false result with an empty error text shows no message.
    if (!printing::showReport(r, report::ReportPreview::Mode::Full, this, &error) && !error.isEmpty())
        showMessage(this, messageTitle(), error);
}

void TfrmDocument1::designTemplate()
{
    if (!readyToPrint())
        return;
    lists::PrintRequest r = printRequest();
    if (systemTemplateButton->isChecked()) {
        // The chooser on this document; a changed order or summary choice goes into this header.
        if (r.mayChange) {
            // The chooser may still call putSetting after this editor has closed. The QPointer is
            // then null and the value is dropped instead of reaching a deleted window.
            QPointer<TfrmDocument1> self(this);
            r.putSetting = [self](const QString &field, const QString &value) {
                if (self && self->document_)
                    self->document_->setValue(field, value);
            };
            // Changes travel through putSetting into the open header and become permanent with the
            // editor's own save, so the chooser is told not to change the document itself.
            r.mayChange = false;
        }
        TfrmPrintChoice::instance()->showFor(r);
        return;
    }
    if (!pickOwnTemplate(this, r))
        return;
    // The design mode is set only after a file has been chosen. Unlike printing, this command does
    // not save the document first.
    r.output = lists::PrintOutput::Design;
    QString error;
    if (!printing::designTemplate(r, r.customTemplate, nullptr, &error) && !error.isEmpty())
        showMessage(this, messageTitle(), error);
}

void TfrmDocument1::newTemplate()
{
    if (!readyToPrint())
        return;
    // A new template file in the report folder ("document1.xml", …), opened in the template
    // editor on this document's data.
    const QDir folder(lists::reportFolder());
    // The path "." stands for the report folder itself, which is created if it does not exist.
    folder.mkpath(QStringLiteral("."));
    QString xml;
    // The empty name forces the first pass; after that the number grows until a name is free. With
    // document1.xml and document2.xml present the new file is document3.xml.
    for (int n = 1; xml.isEmpty() || QFileInfo::exists(xml); ++n)
        xml = folder.filePath(QStringLiteral("document%1.xml").arg(n));
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed write
    // leaves no half-finished template under the new name. The size check compares bytes of UTF-8,
    // not characters.
    QSaveFile f(xml);
    const QByteArray text = printing::newShippingTemplateText().toUtf8();
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit()) {
        showMessage(this, messageTitle(), QStringLiteral("报表模板文件 %1 无法保存：%2").arg(QDir::toNativeSeparators(xml), f.errorString()));
        return;
    }
    lists::PrintRequest r = printRequest();
    r.customTemplate = xml;
    r.output = lists::PrintOutput::Design;
    QString error;
    if (!printing::designTemplate(r, xml, nullptr, &error) && !error.isEmpty())
        showMessage(this, messageTitle(), error);
}

// Saves the open document and exports it into the dbf folder under the install folder. Saving
// comes first because exportDocument reads the header and the lines from the database, not from
// this window.
void TfrmDocument1::exportCertificate()
{
    if (!readyToPrint())
        return;
    // What the window holds is written first; a read-only document has nothing to write.
    if (!isReadOnly() && !SaveData())
        return;
    certificate::Exported done;
    QString error;
    bool ok = false;
    {
        // The wait cursor lives only inside this block, so the normal cursor is back before the
        // message box opens.
        WaitCursor wait;
        ok = certificate::exportDocument(document_->db(), number(), QDir(installFolder()).filePath(QStringLiteral("dbf")),
                                         certificate::importFolderSetting(), &done, &error);
    }
    showMessage(this, messageTitle(), ok ? certificate::completionText(done) : QStringLiteral("数据没有导出：") + error);
}

} // namespace kv::shipping
