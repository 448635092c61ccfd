/*
 * Runs the editor window for one sample request: a header form, a line grid and a follow-up page
 * over four datasets. The header and lines live in the shared business data module, while the
 * making sheets and follow-up rows are queries owned by the window. A record is first loaded into
 * the module, then loaded() brings the window's own queries and its state into line with it. Edits
 * stay in the datasets until a save, when prepareSave() makes the sheets follow their lines before
 * recordWrites() gathers the four parts. The item number links a line to its sheet, and
 * deletedItems_ remembers removed lines until then.
 */
#include "quotations/sample/sampleedit.h"

#include "data/databusiness.h"
#include "data/engine/datasetmodel.h"
#include "data/rights.h"
#include "data/session.h"
#include "forms/dosmove.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "forms/messages.h"
#include "forms/picktarget.h"
#include "linesources/comupdatedialog.h"
#include "linesources/linetarget.h"
#include "lists/doccopy.h"
#include "lists/editoropen.h"
#include "lists/recordcommands.h"
#include "masterdata/dictionaries/picktargets.h"
#include "masterdata/phrases/phrases.h"
#include "quotations/followup/followuppage.h"
#include "quotations/quotation/quotationlogic.h"
#include "quotations/sample/dayang.h"
#include "quotations/sample/samplerefs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace kv::quotations {

namespace {

// A guarded pointer: it turns null by itself when the window is destroyed, so instance() cannot
// return a dead editor.
QPointer<TfrmSample> theEditor;
using C = SampleCommand;
// More than a caption: the same text is passed to CheckRefrence and to the approval checks, so
// changing it reaches further than the window title.
const QString kTitle = QStringLiteral("寄样管理");
// The follow-up table is shared by category, and this value selects the rows that belong to
// samples.
const QString kFollowUpCategory = QStringLiteral("样品");

// Gives null while the data module does not exist. The constructor uses the datasets without a
// test, so the module must be there before an editor is made.
Dataset *moduleDataset(const char *name) { return dtmdlBusiness ? dtmdlBusiness->dataset(QString::fromLatin1(name)) : nullptr; }

// Fills the module's header and line datasets for the key without touching any window state. That
// lets open() call it before there is an editor; a window that is already up must call loaded()
// afterwards.
bool loadSample(QWidget *parent, const QString &key)
{
    // The header is read through the loads of the document kind, while the lines get their
    // statement here. They are ordered by id, so they come back in the same order at each load.
    return lists::loadRecordOrSay(parent, kTitle, QStringLiteral("寄样单"), key, sampleSpec().loads(key), moduleDataset("adodtstSampleDetails"),
                                  [] { return QStringLiteral("select * from sampledetails where bianhao=:bianhao order by id"); },
                                  moduleDataset("adodtstSample"));
}

} // namespace

// ---- opening --------------------------------------------------------------------------------------

TfrmSample *TfrmSample::instance() { return theEditor; }

// Hands the shared window pointer and a loader to the common opening routine. The texts passed
// along are the title, the message asking for a sample to be chosen first, and the key column.
TfrmSample *TfrmSample::open(const lists::RecordRequest &r)
{
    return lists::openRecordEditor<TfrmSample>(theEditor, r, {kTitle, QStringLiteral("请先选择寄样单。"), QStringLiteral("bianhao")},
                                               [&r](const QString &key) { return loadSample(r.parent, key); });
}

// Switches this window to another sample, for instance the new one after a copy. When loading
// fails, loaded() is skipped, so loadedKey_ and the list of deleted items keep their earlier
// values.
bool TfrmSample::showRecord(const QString &key)
{
    if (!loadSample(this, key))
        return false;
    loaded();
    return true;
}

// Sets up the data side only: datasets, parts, close mode and rights. The widgets come later in
// build(), so nothing here may touch form_, grid_ or followUps_.
TfrmSample::TfrmSample(QWidget *parent, Dataset *list) : DocumentEditor(sampleSpec().rightsItem, parent)
{
    setObjectName(QStringLiteral("frmSample"));
    setWindowTitle(kTitle);
    // Above the main window, as a tool window of it.
    setWindowFlag(Qt::Tool, parent != nullptr);
    setList(list, QStringLiteral("bianhao"));
    // The header and lines belong to the data module and are only borrowed; sheets_ and notes_
    // below are created with this window as their parent.
    sample_ = moduleDataset("adodtstSample");
    lines_ = moduleDataset("adodtstSampleDetails");
    // The lines' button column "打样" stands on a field of its own, empty.
    if (!lines_->hasField(QStringLiteral("打样")))
        lines_->addCalculatedField(QStringLiteral("打样"), FieldType::String);
    const Db db = sample_->db();
    sheets_ = new Dataset(db, QStringLiteral("sampleSheets"), this);
    // Batch mode keeps changed sheets in memory, so text typed in a sheet window is written
    // together with the sample and can still be discarded.
    sheets_->setBatch(true);
    // Compares the number without regard to case, so a sheet stored under "ab1" is found for
    // sample "AB1".
    sheets_->setSql(QStringLiteral("select * from dayang where upper(bianhao)=upper(:bianhao) order by xh"));
    // Updates go to the table by its key xh, which is also named as the column the database
    // numbers.
    sheets_->setUpdateTable(QStringLiteral("dayang"), {QStringLiteral("xh")}, QStringLiteral("xh"));
    // The owner is worked out at each call, not once here, because the window can move on to
    // another sample. With no sample loaded there is no owner.
    notes_ = makeFollowUpRows(db, this, [this]() -> std::optional<rules::AttachmentOwner> {
        if (loadedKey_.isEmpty())
            return std::nullopt;
        return rules::AttachmentOwner{sampleSpec().moduleCode, loadedKey_, {}};
    });
    // Registers the header and its three dependent parts with the base editor. The captions are
    // repeated in recordWrites(), so a part keeps one name in both places.
    setMaster(sample_, QStringLiteral("寄样单"));
    addPart(lines_, QStringLiteral("样品明细"));
    addPart(sheets_, QStringLiteral("样品制作说明"));
    addPart(notes_, QStringLiteral("样品跟踪"));
    setCloseMode(CloseMode::Confirm);
    takeRights();
}

// The number of the sample in the header dataset, or an empty string when that is closed or has no
// row. Callers use the empty string as the sign that no sample is loaded.
QString TfrmSample::number() const
{
    return sample_ && sample_->isOpen() && !sample_->isEmpty() ? sample_->str(QStringLiteral("bianhao")) : QString();
}

// Must run after each load of the module's datasets. It takes over the new key, reopens the
// window's own queries for it and drops what was remembered about the previous sample.
void TfrmSample::loaded()
{
    // Set first, because the sheet query, the follow-up rows and the owner callbacks below all
    // work from this key.
    loadedKey_ = number();
    // Items deleted from the previous sample must not lead to sheets being removed from this one.
    deletedItems_.clear();
    DbError err;
    sheets_->setParam(QStringLiteral("bianhao"), loadedKey_);
    // The follow-up rows are read only once the sheets have opened, so a failure gives one
    // message, that of the first step that failed.
    if (!sheets_->open(&err) || !loadFollowUpRows(*notes_, loadedKey_, kFollowUpCategory, &err))
        showMessage(this, messageTitle(), err.message);
    // An open sheet window stands on a row of sheets_, which has just been filled anew, so it is
    // closed before it can edit a row of another sample.
    TfrmDayang::forgetShown(this);
    refreshState();
}

// ---- building ---------------------------------------------------------------------------------------

void TfrmSample::build()
{
    const Db db = sample_->db();
    // Makes a small read-only list for a lookup field. Its parent is the window, so the list lives
    // exactly as long as the form that shows it.
    auto own = [this, &db](const char *name, const QString &sql) {
        auto *d = new Dataset(db, QString::fromLatin1(name), this);
        d->setReadOnly(true);
        d->setSql(sql);
        d->open();
        return d;
    };
    destinations_ = own("adoSampleTo", QStringLiteral("select item from SampleTo order by item"));
    sources_ = own("sampleSources", QStringLiteral("select item from samplefrom where category='样品' order by item"));
    parties_ = own("sampleCouriers", QStringLiteral("select cust_id, customer from customer where fenlei='服务商' order by cust_id"));

    buildToolBar();
    pages_ = new QTabWidget(this);
    pages_->addTab(buildHeader(pages_), QStringLiteral("寄样资料"));
    pages_->addTab(buildLines(pages_), QStringLiteral("样品明细"));
    pages_->addTab(buildTracking(pages_), QStringLiteral("样品跟踪"));
    setCentralWidget(pages_);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    // Comes after the pages are built, since the state refresh has to find the form, the grid and
    // the follow-up page in place.
    loaded();
    resize(1080, 720);
}

// Adds the commands in two groups with the print layout box between them. Entries marked as not
// guarded leave the check to their own method: deleteSample() and importLines() call
// guardCommand(), and approveSample() and withdrawSample() have refusals of their own.
void TfrmSample::buildToolBar()
{
    using forms::CommandUse;
    QToolBar *bar = addToolBar(kTitle);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    // Created before the commands, because the conditions of the mail and Word entries read its
    // current index through printOption().
    optionBox_ = new QComboBox(bar);
    optionBox_->setObjectName(QStringLiteral("ComboBox1"));
    optionBox_->setAccessibleName(QStringLiteral("打印格式"));
    // The position in this list is the layout number: the document kind registers the template
    // file of option n as layout n, so both must keep the same order.
    optionBox_->addItems(sampleOptions());
    addCommands(bar, {
        {.id = int(C::Save), .caption = QStringLiteral("保存"), .toolTip = QStringLiteral("保存数据"), .shortcut = QKeySequence::Save,
         .run = [this] { save(); }},
        {.id = int(C::Delete), .caption = QStringLiteral("删除"), .toolTip = QStringLiteral("删除当前资料"), .run = [this] { deleteSample(); },
         .use = CommandUse::Always, .guarded = false},
        {.id = int(C::Import), .caption = QStringLiteral("导入"), .toolTip = QStringLiteral("导入数据"), .run = [this] { importLines(); },
         .use = CommandUse::Always, .guarded = false},
        {.id = int(C::Copy), .caption = QStringLiteral("转抄"), .run = [this] {
             // A finished copy returns the new key, and the editor moves straight on to it.
             // Without a result the current sample stays as it is.
             if (const auto copied = lists::runCopyCommand(*this, sampleSpec().moduleCode, number()))
                 showRecord(*copied);
         }, .use = CommandUse::Always, .guarded = false},
        {.id = int(C::AddLine), .caption = QStringLiteral("增加一行"), .toolTip = QStringLiteral("增加一行明细"),
         .shortcut = QKeySequence(QStringLiteral("Ctrl+A")), .run = [this] { addLine(); }, .separatorBefore = true},
        {.id = int(C::DeleteLine), .caption = QStringLiteral("删除一行"), .toolTip = QStringLiteral("删除一行明细"),
         .shortcut = QKeySequence(QStringLiteral("Ctrl+L")), .run = [this] { deleteLine(); }},
        {.id = int(C::UpdateCatalogue), .caption = QStringLiteral("更新商品资料"), .run = [this] { updateCatalogue(); }, .use = CommandUse::Always},
        {.id = int(C::Approve), .caption = QStringLiteral("审批"), .run = [this] { approveSample(); }, .use = CommandUse::Approve,
         .guarded = false, .separatorBefore = true},
        {.id = int(C::Withdraw), .caption = QStringLiteral("撤消审批"), .run = [this] { withdrawSample(); }, .use = CommandUse::Withdraw,
         .guarded = false},
    });
    bar->addSeparator();
    bar->addWidget(optionBox_);
    addCommands(bar, {
        {.id = int(C::PrintEnvelope), .caption = QStringLiteral("打印"), .toolTip = QStringLiteral("打印快件信封"),
         .run = [this] { printEnvelope(); }, .use = CommandUse::Always, .guarded = false},
        {.id = int(C::Preview), .caption = QStringLiteral("预览"), .toolTip = QStringLiteral("打印预览"), .run = [this] { preview(); },
         .use = CommandUse::Always, .guarded = false},
        {.id = int(C::Email), .caption = QStringLiteral("邮件"), .toolTip = QStringLiteral("发电子邮件"), .run = [this] { mailNotice(); },
         .use = CommandUse::Always, .guarded = false, .when = [this] { return isNotice(printOption()); }},
        {.id = int(C::Word), .caption = QStringLiteral("WORD"), .toolTip = QStringLiteral("导出为WORD格式"), .run = [this] { exportWord(); },
         .use = CommandUse::Always, .guarded = false, .when = [this] { return isNotice(printOption()); }},
        {.id = int(C::TemplateDesign), .caption = QStringLiteral("修改模板"), .run = [this] { designTemplate(); },
         .use = CommandUse::Always, .guarded = false},
        {.id = int(C::Close), .caption = QStringLiteral("退出"), .toolTip = QStringLiteral("关闭寄样窗口"), .run = [this] { close(); },
         .use = CommandUse::Always, .separatorBefore = true},
    });
    // Mail and Word are offered only for layouts that are notices, so the commands are weighed
    // again whenever another layout is chosen.
    connect(optionBox_, &QComboBox::currentIndexChanged, this, [this](int) { refreshCommands(); });
    stateLabel_ = new QLabel(bar);
    stateLabel_->setObjectName(QStringLiteral("DBText1"));
    stateLabel_->setAccessibleName(QStringLiteral("审批状态"));
    stateLabel_->setStyleSheet(QStringLiteral("color: blue"));
    // The label is filled by applyReadOnly(), which shows the approval state of the header row in
    // it.
    bar->addWidget(stateLabel_);
    // The grid's own commands.
    addCommands(nullptr, {
        {.id = int(C::Sheet), .caption = QStringLiteral("打样要求"), .shortcut = QKeySequence(QStringLiteral("Ctrl+R")),
         .run = [this] { openSheet(); }, .use = CommandUse::Always},
        {.id = int(C::ItemSearch), .caption = QStringLiteral("查找商品"), .run = [this] { searchItem(); }, .guarded = false},
    });
}

// Builds the header page: form fields bound to columns of the header row, three columns wide,
// inside a scroll area. Fields marked forms::Always stay closed even while the sample can be
// edited; they are filled by other means, such as the approver on approval.
QWidget *TfrmSample::buildHeader(QWidget *parent)
{
    using forms::Control;
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("TabSheet1"));
    scroll->setWidgetResizable(true);
    auto *host = new QWidget(scroll);
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(4, 4, 4, 4);
    const Db db = sample_->db();
    // The customer search is limited to what CheckRefrence grants this user for customers,
    // combined with the customer category. The condition carries its own parameters, so its text
    // and its parameters must be passed on together.
    const BoundQuery inScope = customerCondition(CheckRefrence(db, QStringLiteral("客户"), kTitle),
                                                 {QStringLiteral("fenlei='客户'"), QStringLiteral("客户")});
    const forms::LookupSource customers{db, QStringLiteral("customer"), inScope.sql, inScope.params, QStringLiteral("cust_id"),
                                        {QStringLiteral("brief"), QStringLiteral("customer")}, QStringLiteral("客户编号")};
    // Factories come from the same table under another category and are not narrowed by the user's
    // rights.
    const forms::LookupSource factories{db, QStringLiteral("customer"), QStringLiteral("fenlei='供应商'"), {}, QStringLiteral("cust_id"),
                                        {QStringLiteral("brief"), QStringLiteral("customer")}, QStringLiteral("打样工厂")};
    // A plain copy of the names taken when the page is built; a person added later does not appear
    // until the window is built again.
    const QStringList persons = columnValues(dtmdlBusiness->adodtstPerson, QStringLiteral("name"));
    form_ = new forms::Form(sample_, this);
    layout->addWidget(form_->build({
        {.caption = QStringLiteral("编号"), .field = QStringLiteral("bianhao"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit1")},
        {.caption = QStringLiteral("快件编号"), .field = QStringLiteral("ems_id"), .objectName = QStringLiteral("DBEdit2")},
        {.caption = QStringLiteral("寄样日期"), .field = QStringLiteral("wdate"), .control = Control::Date, .objectName = QStringLiteral("DBDateTimeEditEh1")},
        {.caption = QStringLiteral("通知送样日期"), .field = QStringLiteral("requestdate"), .control = Control::Date,
         .objectName = QStringLiteral("DBDateTimeEditEh2")},
        {.caption = QStringLiteral("客户编号"), .field = QStringLiteral("cust_id"), .control = Control::Search, .search = customers,
         .button = QStringLiteral("..."), .onButton = [this] { pickParty(true); }, .objectName = QStringLiteral("DBLookupComboBox1"),
         .buttonObjectName = QStringLiteral("SpeedButton1")},
        {.caption = QStringLiteral("客户名称"), .field = QStringLiteral("customer"), .readOnly = forms::Always, .span = 3,
         .objectName = QStringLiteral("DBEdit3")},
        {.caption = QStringLiteral("收件人"), .field = QStringLiteral("contactor"), .objectName = QStringLiteral("DBEdit4")},
        {.caption = QStringLiteral("国家"), .field = QStringLiteral("state"), .objectName = QStringLiteral("DBEdit5")},
        {.caption = QStringLiteral("地址"), .field = QStringLiteral("address"), .span = 3, .objectName = QStringLiteral("DBEdit6")},
        {.caption = QStringLiteral("电话"), .field = QStringLiteral("tel"), .objectName = QStringLiteral("DBEdit7")},
        {.caption = QStringLiteral("传真"), .field = QStringLiteral("fax"), .objectName = QStringLiteral("DBEdit8")},
        {.caption = QStringLiteral("邮编"), .field = QStringLiteral("zip"), .objectName = QStringLiteral("DBEdit9")},
        {.caption = QStringLiteral("寄样公司"), .field = QStringLiteral("company_id"), .control = Control::Lookup, .list = dtmdlBusiness->adodtstCompany,
         .listKey = QStringLiteral("company_id"), .listShow = QStringLiteral("name_c"), .objectName = QStringLiteral("DBLookupComboBox2")},
        {.caption = QStringLiteral("快件公司"), .field = QStringLiteral("post_id"), .control = Control::Lookup, .list = parties_,
         .listKey = QStringLiteral("cust_id"), .listShow = QStringLiteral("customer"), .objectName = QStringLiteral("DBLookupComboBox3")},
        {.caption = QStringLiteral("英文品名"), .field = QStringLiteral("commodity"), .objectName = QStringLiteral("DBEdit10")},
        {.caption = QStringLiteral("运费"), .field = QStringLiteral("prepaid"), .control = Control::Combo,
         .items = {QStringLiteral("预付"), QStringLiteral("到付")}, .objectName = QStringLiteral("DBComboBox1")},
        {.caption = QStringLiteral("出口合同"), .field = QStringLiteral("cntr_id"), .button = QStringLiteral("..."),
         .onButton = [this] { openReference(0); }, .objectName = QStringLiteral("DBEdit11"), .buttonObjectName = QStringLiteral("SpeedButton3")},
        {.caption = QStringLiteral("报价单号"), .field = QStringLiteral("pricelist_id"), .button = QStringLiteral("..."),
         .onButton = [this] { openReference(1); }, .objectName = QStringLiteral("DBEdit12"), .buttonObjectName = QStringLiteral("SpeedButton4")},
        {.caption = QStringLiteral("外销发票"), .field = QStringLiteral("invoice_id"), .button = QStringLiteral("..."),
         .onButton = [this] { openReference(2); }, .objectName = QStringLiteral("DBEdit13"), .buttonObjectName = QStringLiteral("SpeedButton5")},
        {.caption = QStringLiteral("打样工厂"), .field = QStringLiteral("supplier_id"), .control = Control::Search, .search = factories,
         .button = QStringLiteral("..."), .onButton = [this] { pickParty(false); }, .objectName = QStringLiteral("DBLookupComboBox4"),
         .buttonObjectName = QStringLiteral("SpeedButton2")},
        {.caption = QStringLiteral("样品来源"), .field = QStringLiteral("samplefrom"), .control = Control::Lookup, .list = sources_,
         .listKey = QStringLiteral("item"), .button = QStringLiteral("..."), .onButton = [this] { openSources(); },
         .buttonFollowsReadOnly = false, .objectName = QStringLiteral("DBLookupComboBox5"), .toolTip = QStringLiteral("设置样品来源 "),
         .buttonObjectName = QStringLiteral("SpeedButton6")},
        {.caption = QStringLiteral("样品去向"), .field = QStringLiteral("sampleto"), .control = Control::Lookup, .list = destinations_,
         .listKey = QStringLiteral("item"), .button = QStringLiteral("..."), .onButton = [this] { openDestinations(); },
         .buttonFollowsReadOnly = false, .objectName = QStringLiteral("DBLookupComboBox6"), .buttonObjectName = QStringLiteral("SpeedButton7")},
        {.caption = QStringLiteral("收样品费用"), .field = QStringLiteral("smplfee_s"), .control = Control::Number, .objectName = QStringLiteral("DBEdit14")},
        {.caption = QStringLiteral("付样品费用"), .field = QStringLiteral("smplfee_f"), .control = Control::Number, .objectName = QStringLiteral("DBEdit15")},
        {.caption = QStringLiteral("收邮寄费"), .field = QStringLiteral("postfee_s"), .control = Control::Number, .objectName = QStringLiteral("DBEdit16")},
        {.caption = QStringLiteral("付邮寄费"), .field = QStringLiteral("postfee_f"), .control = Control::Number, .objectName = QStringLiteral("DBEdit17")},
        {.caption = QStringLiteral("业务员"), .field = QStringLiteral("salesman"), .control = Control::Combo, .items = persons,
         .objectName = QStringLiteral("DBComboBox2")},
        {.caption = QStringLiteral("部门"), .field = QStringLiteral("depart"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit18")},
        {.caption = QStringLiteral("审批人"), .field = QStringLiteral("spr"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit19")},
    }, 3, host));
    layout->addStretch(1);
    DosMove::install(host);
    scroll->setWidget(host);
    return scroll;
}

// Builds the line grid over the module's line dataset. Columns with onButton start a command from
// the cell: the company item opens the item search, and the sheet column opens the making sheet.
QWidget *TfrmSample::buildLines(QWidget *parent)
{
    using forms::Footer;
    auto *host = new QWidget(parent);
    host->setObjectName(QStringLiteral("TabSheet2"));
    auto *v = new QVBoxLayout(host);
    v->setContentsMargins(2, 2, 2, 2);
    // Like the names in the header, the units are copied once while the page is built.
    const QStringList units = columnValues(dtmdlBusiness->adodtstUnit, QStringLiteral("unit_e"));
    grid_ = new forms::LineGrid(host);
    grid_->setObjectName(QStringLiteral("DBGridEh1"));
    grid_->setColumns(lines_, {
        {.field = QStringLiteral("gsitem"), .caption = QStringLiteral("公司货号"), .width = 110, .footer = Footer::Text,
         .footerText = QStringLiteral("合计："), .onButton = [this](int) { runCommand(int(C::ItemSearch)); }},
        {.field = QStringLiteral("khitem"), .caption = QStringLiteral("客户货号"), .width = 100},
        {.field = QStringLiteral("工厂货号"), .caption = QStringLiteral("工厂货号"), .width = 100},
        {.field = QStringLiteral("order_id"), .caption = QStringLiteral("客户订单"), .width = 90},
        {.field = QStringLiteral("category"), .caption = QStringLiteral("样品类型"), .width = 70, .pickList = sampleKinds()},
        {.field = QStringLiteral("commodity"), .caption = QStringLiteral("英文品名"), .width = 140},
        {.field = QStringLiteral("description"), .caption = QStringLiteral("英文品名描述"), .width = 200, .memo = true},
        {.field = QStringLiteral("commodity_c"), .caption = QStringLiteral("中文品名"), .width = 140, .memo = true},
        {.field = QStringLiteral("description_c"), .caption = QStringLiteral("中文品名描述"), .width = 180},
        {.field = QStringLiteral("quantity"), .caption = QStringLiteral("数量"), .footer = Footer::Sum, .footerFormat = QStringLiteral("#,0.##")},
        {.field = QStringLiteral("unit_e"), .caption = QStringLiteral("单位"), .width = 60, .pickList = units},
        {.field = QStringLiteral("unitprice"), .caption = QStringLiteral("美元单价")},
        {.field = QStringLiteral("amount"), .caption = QStringLiteral("美元金额"), .width = 100, .footer = Footer::Sum,
         .footerFormat = QStringLiteral("#,0.00")},
        {.field = QStringLiteral("rmbprice"), .caption = QStringLiteral("人民币单价")},
        {.field = QStringLiteral("amount_c"), .caption = QStringLiteral("人民币金额"), .width = 100, .footer = Footer::Sum,
         .footerFormat = QStringLiteral("#,0.00"), .readOnly = true},
        {.field = QStringLiteral("receiver"), .caption = QStringLiteral("客户样品联系人"), .width = 100},
        {.field = QStringLiteral("打样"), .caption = QStringLiteral("打样"), .width = 60, .readOnly = true,
         .onButton = [this](int) { openSheet(); }},
    });
    // Keeps the company item in view while the wide grid is scrolled sideways.
    grid_->setFrozenColumns(1);
    grid_->setAccessibleCaption(QStringLiteral("样品明细"));
    grid_->setLayoutKey(QStringLiteral("sampleLines"));
    v->addWidget(grid_, 1);
    // The context menu repeats commands registered in buildToolBar(), so the toolbar must be built
    // before this page.
    addGridMenu(grid_, {int(C::AddLine), int(C::DeleteLine), int(C::Sheet)});
    return host;
}

// Shows notes_, which the constructor made and loaded() fills; this page holds no rows of its own.
// The owner is again asked at call time, so attachments go to the sample loaded at that moment.
QWidget *TfrmSample::buildTracking(QWidget *parent)
{
    auto *host = new QWidget(parent);
    host->setObjectName(QStringLiteral("TabSheet3"));
    auto *v = new QVBoxLayout(host);
    v->setContentsMargins(2, 2, 2, 2);
    followUps_ = new FollowUpPage(notes_, [this]() -> std::optional<rules::AttachmentOwner> {
        if (loadedKey_.isEmpty())
            return std::nullopt;
        return rules::AttachmentOwner{sampleSpec().moduleCode, loadedKey_, {}};
    }, attachmentOpener(), host, false);
    v->addWidget(followUps_);
    return host;
}

// Attachments follow the same rule as adding a line: whatever refuses a new line, such as an
// approval, also refuses a change to them.
AttachmentOpener TfrmSample::attachmentOpener()
{
    return {.parent = this,
            .refusal = [this] { return refusalToChange(int(C::AddLine)); },
            .status = [this](const QString &text) { statusBar()->showMessage(text); }};
}

// ---- state ------------------------------------------------------------------------------------------

void TfrmSample::applyReadOnly(bool readOnly)
{
    // Puts one read-only state on the title, the form, the grid and the follow-up page, so they
    // cannot differ from one another. All of them must exist, so it may not run before build() has
    // made the pages.
    setWindowTitle(readOnly ? sampleSpec().readOnlyCaption : sampleSpec().editableCaption);
    form_->setReadOnly(readOnly);
    grid_->setReadOnly(readOnly);
    followUps_->setReadOnly(readOnly);
    stateLabel_->setText(sample_->str(QStringLiteral("zt")));
}

void TfrmSample::onActivate()
{
    // Only repaints the grid from the rows already in memory; nothing is read from the database
    // here.
    grid_->view()->viewport()->update();
}

// Falls back to the first layout while the box has not been built.
int TfrmSample::printOption() const { return optionBox_ ? optionBox_->currentIndex() : 0; }

void TfrmSample::setPrintOption(int option) { optionBox_->setCurrentIndex(option); }

// ---- lines ------------------------------------------------------------------------------------------

void TfrmSample::addLine()
{
    // Order matters: the open cell goes into its row, that row is posted, and only then is a new
    // one appended. If posting fails, no line is added and the user stays on the row that needs
    // correcting.
    grid_->commitEdit();
    DbError err;
    if (!lines_->post(&err)) {
        showMessage(this, messageTitle(), err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
        return;
    }
    lines_->append();
    // Ties the line to the loaded sample; the lines are selected by this number when the sample is
    // read again.
    lines_->setValue(QStringLiteral("bianhao"), number());
    lines_->setValue(QStringLiteral("quantity"), 1);
    grid_->view()->setCurrentIndex(grid_->model()->index(lines_->recNo(), grid_->columnIndex(QStringLiteral("gsitem"))));
    grid_->view()->setFocus();
}

// Removes the current line and remembers its item for the save. With ask set to false the question
// is skipped; an empty grid is left alone.
void TfrmSample::deleteLine(bool ask)
{
    // What is being typed in the cell is dropped, not committed, so a half-entered value cannot
    // hinder the removal.
    grid_->cancelEdit();
    if (lines_->isEmpty())
        return;
    if (ask && !askYesNo(this, messageTitle(), QStringLiteral("删除当前行？")))
        return;
    if (lines_->state() == DsState::Insert) {
        lines_->cancel(); // never written: nothing of it is stored
        return;
    }
    // The item as stored: its sheet goes with the save when no other line holds it.
    const QString item = lines_->oldValue(QStringLiteral("gsitem")).toString();
    DbError err;
    if (!lines_->remove(&err)) {
        showMessage(this, messageTitle(), err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
        return;
    }
    // Recorded only after the removal has succeeded, and only for a real item, since a line
    // without one has no sheet to follow it.
    if (!item.trimmed().isEmpty())
        deletedItems_ << item;
}

void TfrmSample::importLines()
{
    if (!guardCommand(int(C::Import)))
        return;
    grid_->commitEdit();
    auto target = linesources::headerLineTarget(sampleSpec().moduleCode, sample_, lines_);
    // The guard is a callback, so it answers with the state at the time it is asked. A sample that
    // can no longer be changed while the picker is open is refused then, too.
    target->setGuard([this] { return commandRefusal(int(C::Import)); });
    target->setOwner(this);
    forms::openPicker(QStringLiteral("TfrmDataChoice"), this, target);
    activate();
}

// Works like importLines(), but opens the catalogue picker, and both its checks are made under the
// item search command.
void TfrmSample::searchItem()
{
    if (!mayChange(int(C::ItemSearch)))
        return;
    grid_->commitEdit();
    auto target = linesources::headerLineTarget(sampleSpec().moduleCode, sample_, lines_);
    target->setGuard([this] { return commandRefusal(int(C::ItemSearch)); });
    target->setOwner(this);
    forms::openPicker(QStringLiteral("TfrmMyCommodity"), this, target);
    activate();
}

// ---- making sheets ----------------------------------------------------------------------------------

bool TfrmSample::locateSheet(bool create)
{
    const QString item = lines_->str(QStringLiteral("gsitem"));
    if (item.isEmpty())
        return false;
    DbError err;
    // A sheet still being edited is posted first, since the search below moves the current row.
    if (sheets_->state() == DsState::Edit || sheets_->state() == DsState::Insert)
        sheets_->post(&err);
    for (int row = 0; row < sheets_->recordCount(); ++row) {
        sheets_->moveTo(row);
        // Case is ignored, so the line "ab-1" finds the sheet "AB-1" and no second one is made.
        if (sheets_->str(QStringLiteral("gsitem")).compare(item, Qt::CaseInsensitive) == 0)
            return true;
    }
    if (!create)
        return false;
    // A new sheet starts with what the line already knows: item numbers, order and sample kind.
    // These are copies, so later changes to the line do not reach them by themselves, except the
    // company item, which prepareSave() carries over.
    sheets_->append();
    sheets_->setValue(QStringLiteral("bianhao"), number());
    sheets_->setValue(QStringLiteral("gsitem"), item);
    sheets_->setValue(QStringLiteral("khitem"), lines_->value(QStringLiteral("khitem")));
    sheets_->setValue(QStringLiteral("order_id"), lines_->value(QStringLiteral("order_id")));
    sheets_->setValue(QStringLiteral("category"), lines_->value(QStringLiteral("category")));
    return sheets_->post(&err);
}

// Opens the making sheet of the current line. With `modal` false it returns at once with the
// window; otherwise it waits until the window is closed.
TfrmDayang *TfrmSample::openSheet(bool modal)
{
    // The item may still be in the cell editor, and both the test below and the sheet lookup read
    // it from the row.
    grid_->commitEdit();
    if (lines_->isEmpty() || lines_->str(QStringLiteral("gsitem")).isEmpty()) {
        showMessage(this, messageTitle(), QStringLiteral("请先输入公司货号"));
        return nullptr;
    }
    // A read-only sample only shows its sheets: none is made for it.
    if (!locateSheet(!isReadOnly())) {
        if (isReadOnly())
            showMessage(this, messageTitle(), QStringLiteral("该样品没有制作说明。"));
        return nullptr;
    }
    auto *sheet = TfrmDayang::showFor(this, sheets_, {number(), lines_->str(QStringLiteral("gsitem")), lines_->str(QStringLiteral("khitem"))},
                                      isReadOnly());
    if (!modal || !sheet)
        return sheet;
    // Closing may destroy the window during exec(). The guarded pointer then gives the caller null
    // instead of a dangling address.
    QPointer<TfrmDayang> shown(sheet);
    sheet->exec();
    return shown; // gone once closed
}

// Offered for an approved sample as well, as the kind's rule for this command asks for no approval
// check. The open cell is committed first so that the dialog works with the lines as typed.
void TfrmSample::updateCatalogue()
{
    grid_->commitEdit();
    linesources::openCatalogueUpdate(this, linesources::headerLineTarget(sampleSpec().moduleCode, sample_, lines_));
}

// ---- header buttons ----------------------------------------------------------------------------------

void TfrmSample::openReference(int kind)
{
    if (!mayChange(int(C::References)))
        return;
    // A customer just typed may still be only in its control; without this step the test below
    // would see the old value.
    commitControls();
    if (sample_->str(QStringLiteral("cust_id")).isEmpty()) {
        showMessage(this, messageTitle(), kind == 2 ? QStringLiteral("请先选择客户") : QStringLiteral("请先选择客护"));
        return;
    }
    TfrmSampleCust dlg(sample_, SampleRefKind(kind), this);
    dlg.exec();
    // The dialog works on the header dataset directly, so the form is told to show the row again.
    form_->refresh();
}

void TfrmSample::openDestinations()
{
    TfrmSampleTo dlg(sample_->db(), this);
    dlg.exec();
    // Requery first, then reload: the lookup is filled from destinations_, and in the other order
    // it would show the list as it was before the dialog.
    destinations_->requery();
    form_->reloadLookup(QStringLiteral("sampleto"));
}

void TfrmSample::openSources()
{
    // Opened without a target, so no choice comes back into the sample; the window serves only to
    // maintain the list, limited to the sources for samples.
    forms::openPicker(QStringLiteral("TfrmSampleFrom"), this, nullptr, {{QStringLiteral("sources"), int(phrases::SourceList::Sample)}});
    sources_->requery();
    form_->reloadLookup(QStringLiteral("samplefrom"));
}

// One method for both party buttons: true picks the customer and passes "1" to the target, false
// picks the factory and passes "2".
void TfrmSample::pickParty(bool customer)
{
    pickThrough(int(C::PickParty), QStringLiteral("TfrmCustlist"),
                dict::partnerTarget(sampleSpec().moduleCode, customer ? QStringLiteral("1") : QStringLiteral("2")));
    form_->refresh();
}

// ---- approval ---------------------------------------------------------------------------------------

bool TfrmSample::approveSample()
{
    commitControls();
    if (const auto r = forms::approveRefusal(kTitle, true, mayApprove(), recordFacts())) {
        showMessage(this, messageTitle(), *r);
        return false;
    }
    // Both values go in one call, so state and approver change together.
    if (!writeMasterValues({{QStringLiteral("zt"), forms::kApproved}, {QStringLiteral("spr"), session().CurrentUserName}}))
        return false;
    activate();
    return true;
}

bool TfrmSample::withdrawSample()
{
    commitControls();
    // The sample's own rule, which compares the approver with the current user, comes before the
    // general one, so its message is the one shown when both would refuse.
    if (const auto r = sampleWithdrawRefusal(sample_->str(QStringLiteral("spr")), session().CurrentUserName)) {
        showMessage(this, messageTitle(), *r);
        return false;
    }
    if (const auto r = forms::withdrawRefusal(kTitle, true, mayApprove(), recordFacts(), sample_->str(QStringLiteral("spr")),
                                              session().CurrentUserName)) {
        showMessage(this, messageTitle(), *r);
        return false;
    }
    // Empty values, not blank text, clear both columns, so the sample again has neither state nor
    // approver.
    if (!writeMasterValues({{QStringLiteral("zt"), QVariant()}, {QStringLiteral("spr"), QVariant()}}))
        return false;
    activate();
    return true;
}

// ---- the sample as a whole ---------------------------------------------------------------------------

void TfrmSample::deleteSample()
{
    const QString key = number();
    if (key.isEmpty())
        return;
    if (!guardCommand(int(C::Delete)))
        return;
    // Held as a guarded pointer and tested again afterwards, because the list may have gone by the
    // time the question is answered and the deletion is done.
    QPointer<Dataset> list = this->list();
    grid_->cancelEdit();
    // The datasets are read again only after a successful deletion; if the user declines, the
    // editor's rows stay untouched.
    if (deleteRecord(QStringLiteral("删除当前资料？"), [key](const Db &db, DbError *e) { return deleteSampleRows(db, key, e); })) {
        if (sample_)
            sample_->requery();
        if (list)
            list->requery();
    }
}

// ---- save ---------------------------------------------------------------------------------------------

bool TfrmSample::isDirty() const
{
    // A remembered deletion counts as a change of its own, because the sheet belonging to it is
    // removed only at the save.
    return EditorBase::isDirty() || !deletedItems_.isEmpty();
}

// Brings the sheets into line with the lines in memory before the writes are gathered. All items
// are collected first and the plan is made from them, so changing one sheet cannot influence what
// is decided for the next.
void TfrmSample::prepareSave()
{
    // The sheets follow their lines: moved with a changed item, removed with the last line of
    // their item.
    QList<LineItem> items;
    for (int row = 0; row < lines_->recordCount(); ++row) {
        lines_->moveTo(row);
        // Pairs the stored item with the present one. A line changed from A to B gives the pair A,
        // B, from which a move of the sheet can be told; an unchanged line gives A twice.
        items << LineItem{lines_->oldValue(QStringLiteral("gsitem")).toString(), lines_->str(QStringLiteral("gsitem"))};
    }
    QStringList sheetItems;
    for (int row = 0; row < sheets_->recordCount(); ++row)
        sheetItems << sheets_->valueAt(row, sheets_->fieldIndex(QStringLiteral("gsitem"))).toString();
    // The plan needs all three lists: the lines as they are, the items of deleted lines, and the
    // items that have a sheet at all.
    const SheetPlan plan = planSheets(items, deletedItems_, sheetItems);
    DbError err;
    for (const auto &[from, to] : plan.moved)
        if (sheets_->locate(QStringLiteral("gsitem"), from)) {
            // Only the item column is changed, so the instructions and pictures of the sheet stay
            // with it under the new item.
            sheets_->edit();
            sheets_->setValue(QStringLiteral("gsitem"), to);
            sheets_->post(&err);
        }
    for (const QString &item : plan.removed)
        if (sheets_->locate(QStringLiteral("gsitem"), item))
            sheets_->remove(&err);
    // Every sheet carries the sample's number as it is now.
    for (int row = 0; row < sheets_->recordCount(); ++row) {
        sheets_->moveTo(row);
        // Rows that already carry the right number are not edited, so they do not turn into
        // needless changes in the save.
        if (sheets_->str(QStringLiteral("bianhao")) != number()) {
            sheets_->edit();
            sheets_->setValue(QStringLiteral("bianhao"), number());
            sheets_->post(&err);
        }
    }
}

// The data module decides what is written for a sample; this method passes in the four datasets
// and then swaps their technical names for the captions used in the constructor.
QList<GroupWrite> TfrmSample::recordWrites()
{
    QList<GroupWrite> writes = dtmdlBusiness->recordWrites(TdtmdlBusiness::Record::Sample, {sample_, lines_, sheets_, notes_});
    for (GroupWrite &w : writes) {
        if (w.name == lines_->name())
            w.name = QStringLiteral("样品明细");
        else if (w.name == sheets_->name())
            w.name = QStringLiteral("样品制作说明");
        else if (w.name == notes_->name())
            w.name = QStringLiteral("样品跟踪");
        else if (w.name == sample_->name())
            w.name = QStringLiteral("寄样单");
    }
    return writes;
}

// The base drops the changes of the registered parts; the remembered items and the module's own
// record state are not among them and are reset here.
void TfrmSample::discardRecord()
{
    deletedItems_.clear();
    EditorBase::discardRecord();
    dtmdlBusiness->cancelRecord(TdtmdlBusiness::Record::Sample, {});
}

void TfrmSample::afterSave()
{
    // The sheets of these items have been dealt with by this save. If the list were kept,
    // isDirty() would go on reporting changes and the next save would plan with the old items
    // again.
    deletedItems_.clear();
    statusBar()->showMessage(QStringLiteral("数据已保存。"), 3000);
}

} // namespace kv::quotations

#include "moc_sampleedit.cpp"
