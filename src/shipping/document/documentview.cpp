// TfrmDocument: the shipping document read-only, from the cost-sheet page's "履约".
#include "shipping/document/documentview.h"

#include "data/documentdata.h"
#include "data/engine/dataset.h"
#include "data/engine/writegroup.h"
#include "data/rules/costsheetrules.h"
#include "data/rules/purchaseviewrules.h"
#include "forms/commands.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "forms/messages.h"
#include "lists/pagedescriptor.h"
#include "lists/printentry.h"
#include "printing/printchoice.h"
#include "printing/reportoutput.h"
#include "quotations/followup/followuppage.h"
#include "shipping/document/documentfigures.h"
#include "shipping/document/documentlogic.h"
#include "shipping/document/documentparts.h"
#include "shipping/document/kind.h"
#include "shipping/document/sidewindows.h"
#include "shipping/windowparts.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::shipping {

namespace {

// QPointer turns null by itself when Qt deletes the window, so no closing code has to reset the
// pointer.
QPointer<TfrmDocument> theView;

// Tab positions as the addTab() calls in build() produce them, counted from 0: main 0, goods 1,
// shipping 2, purchases 3, payments 4, then these three. Inserting or moving a tab there means
// changing these numbers, or the wrong page triggers the late reads.
constexpr int kInspectionPage = 5;
constexpr int kClaimsPage = 6;
constexpr int kCostPage = 7;

// The ids run 1000, 1001, 1002. buildCommands() registers each command under its id and fetches
// the same action by that id for the menu.
enum ViewCommand { PrintCommand = 1000, ColumnsCommand, ExitCommand };

// Built on the first call and kept for the life of the program, which is what lets documentKind()
// hand out a reference.
const lists::DocumentKind &viewKind()
{
    static const lists::DocumentKind k = shippingDocumentKind(18);
    return k;
}

// The customs and settled prices and amounts of the lines, and the purchase records' price,
// amount and exchange cost: shown with the price right only.
const QStringList &linePriceFields()
{
    // Dataset field names, not captions: hidePrices() passes them to setColumnVisible(), so they
    // must match the fields of the columns in the goods grid.
    static const QStringList f{QStringLiteral("bg_price"), QStringLiteral("报关金额"), QStringLiteral("unitprice"), QStringLiteral("amount")};
    return f;
}
const QStringList &purchasePriceFields()
{
    static const QStringList f{QStringLiteral("unitprice"), QStringLiteral("amount"), QStringLiteral("换汇成本")};
    return f;
}

// Captions of the view's columns where they differ from the editor's.
void recaption(QList<forms::LineColumn> &columns, const QHash<QString, QString> &captions)
{
    // A field missing from the map keeps its caption, so an empty map only makes the columns
    // read-only; buildAttachmentPage() uses it that way.
    for (forms::LineColumn &c : columns) {
        c.caption = captions.value(c.field, c.caption);
        c.readOnly = true;
    }
}

} // namespace

// ---- opening --------------------------------------------------------------------------------------

TfrmDocument *TfrmDocument::instance() { return theView; }

// Keeps at most one view registered. A request for the number already shown only brings the window
// forward, without loading its rows again here; another number closes the old window first. A new
// window is built only after load() succeeded and is registered last, so a document that cannot be
// read never leaves a half-made window in theView.
TfrmDocument *TfrmDocument::open(const QString &invoice, QWidget *parent)
{
    const QString key = invoice.trimmed();
    if (key.isEmpty()) {
        showMessage(parent, QStringLiteral("单证处理"), QStringLiteral("该成本测算表没有外销发票号。"));
        return nullptr;
    }
    // The comparison ignores case: with "INV-7" shown, " inv-7 " keeps the window and "INV-8"
    // replaces it. The pointer is cleared by hand because WA_DeleteOnClose deletes the window
    // later, from the event loop; until then the QPointer would still find the old view and the
    // next test would reuse it.
    if (theView && theView->number().compare(key, Qt::CaseInsensitive) != 0) {
        theView->closeWithoutSaving();
        theView = nullptr;
    }
    if (!theView) {
        auto *view = new TfrmDocument(parent);
        if (!view->load(key)) {
            // This window was never shown or closed, so WA_DeleteOnClose does not free it.
            view->deleteLater();
            return nullptr;
        }
        view->build();
        theView = view;
    }
    theView->show();
    theView->raise();
    theView->activateWindow();
    theView->activate();
    return theView;
}

// Prepares the datasets with their SQL and rules. load() then binds the invoice and opens them,
// apart from the execution figures, which wait until the cost page is first visited.
TfrmDocument::TfrmDocument(QWidget *parent) : DocumentEditor(QStringLiteral("已托运单证"), parent)
{
    setObjectName(QStringLiteral("frmDocument"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("单证处理(只读)"));
    // The header is the one row the view writes (the marks); everything else is read only.
    header_ = own("adodtstDocument", QStringLiteral("select * from document where invoice_id=:invoice"));
    // Lifts the read-only state that own() sets. In batch mode a posted change stays pending until
    // writeMarks() sends it with updateBatch().
    header_->setReadOnly(false);
    header_->setBatch(true);
    // The Chinese unit comes from a scalar subquery with max(), so a unit listed several times in
    // gunit still gives one row per document line, where a join would repeat the line. A unit
    // without a match gives null.
    lines_ = own("adodtstDetails", QStringLiteral("select d.*, (select max(g.unit_c) from gunit g where g.unit_e=d.unit) as unit_c"
                                                  " from details d where d.invoice_id=:invoice"));
    // The id settles the order of payments that share a date.
    payments_ = own("adodtstPayment", QStringLiteral("select * from sfmx where invoice_id=:invoice order by wdate, id"));
    // The editor's purchase records, ordered by supplier.
    purchases_ = own("adodtstPurchaseQty", purchaseRecordsSql(QStringLiteral("供货厂商"), header_->db().isServer()));
    rules::installPurchaseViewRules(*purchases_);
    // A document without a cost row is accepted: load() insists on a row for the header only.
    cost_ = own("adodtstCost", QStringLiteral("select * from cost where invoice_id=:invoice"));
    rules::installCostSheetRules(*cost_, documentRules());
    // The export contract's execution figures: the business-progress page's own text, for the
    // header's contract.
    const lists::PageDescriptor *progress = lists::descriptorForCode(83);
    // The page's text holds a {where} placeholder, filled here with a filter on one contract that
    // ignores case. If no page has code 83 the SQL stays empty. The :cntr parameter is bound in
    // readExecution().
    execution_ = own("adodtstJincheng", progress ? QString(progress->sql).replace(QStringLiteral("{where}"),
                                                                              QStringLiteral(" where lower(a.cntr_id)=lower(:cntr)"))
                                                 : QString());
    rules::installContractProgressRules(*execution_);
    // Reads just the customer of the header, which is enough to show the name in a read-only view.
    // Its :current parameter comes from the header row, so load() has to open the header first.
    customers_ = own("customers", QStringLiteral("select cust_id, brief, customer from customer where cust_id=:current"));
    forwarders_ = own("forwarders", QStringLiteral("select cust_id, brief, customer from customer where fenlei='服务商' order by cust_id"));
    countries_ = own("countries", QStringLiteral("select gjmc_e, gjmc from statename order by gjmc_e"));
    setMaster(header_, QStringLiteral("单证"));
    takeRights();
}

// Creates a dataset on the document connection with this window as its parent. Each one starts
// read-only; the constructor lifts that for the header alone.
Dataset *TfrmDocument::own(const char *name, const QString &sql)
{
    auto *d = new Dataset(dtmdlDocument->ADOConnection1, QString::fromLatin1(name), this);
    d->setReadOnly(true);
    d->setSql(sql);
    return d;
}

// Gives the number as stored in the header, not as it was asked for. It is empty while the header
// is closed or has no row, and callers such as the attachment owner test for that.
QString TfrmDocument::number() const
{
    return header_->isOpen() && !header_->isEmpty() ? header_->str(QStringLiteral("invoice_id")).trimmed() : QString();
}

// Opens the rows the pages need and stops at the first failure. Messages use the parent widget
// because this window is not visible yet.
bool TfrmDocument::load(const QString &invoice)
{
    DbError err;
    for (Dataset *d : {header_, lines_, payments_, purchases_, cost_}) {
        d->setParam(QStringLiteral("invoice"), invoice);
        if (!d->open(&err)) {
            showMessage(parentWidget(), QStringLiteral("单证处理"), err.message);
            return false;
        }
        // The header stands first in the list, so an unknown number ends here before the other
        // four queries run. Empty lines, payments, purchases or cost rows are no error.
        if (d == header_ && header_->isEmpty()) {
            showMessage(parentWidget(), QStringLiteral("单证处理"), QStringLiteral("找不到单证“%1”。").arg(invoice));
            return false;
        }
    }
    customers_->setParam(QStringLiteral("current"), header_->str(QStringLiteral("cust_id")));
    // The results are not checked: these rows only feed the lookups, and a failure among them does
    // not keep the document from opening.
    for (Dataset *d : {customers_, forwarders_, countries_})
        d->open();
    return true;
}

// ---- building ---------------------------------------------------------------------------------------

void TfrmDocument::build()
{
    // Runs once, after load(), because the pages and the purchase count work on open rows. The
    // tabs must be added in the order that the page constants expect.
    buildCommands();
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    // One form serves the main, goods and shipping pages, each adding its own controls through
    // build(). It must exist before those pages are made, and a single refresh() after a failed
    // marks write covers all three.
    form_ = new forms::Form(header_, this);
    pages_->addTab(buildMainPage(), QStringLiteral("主要信息"));
    pages_->addTab(buildGoodsPage(), QStringLiteral("商品信息"));
    pages_->addTab(buildShippingPage(), QStringLiteral("报关及船务"));
    pages_->addTab(buildPurchasePage(), QStringLiteral("购货记录"));
    pages_->addTab(buildPaymentsPage(), QStringLiteral("实际收付登记"));
    pages_->addTab(buildAttachmentPage(0), QStringLiteral("验货记录"));
    pages_->addTab(buildAttachmentPage(1), QStringLiteral("索赔记录"));
    pages_->addTab(buildCostPage(), QStringLiteral("费用情况"));
    setCentralWidget(pages_);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    // Connected after the tabs are added, since adding the first tab already emits currentChanged.
    // Attachments are read again on every visit to either page. The execution query runs on the
    // first visit to the cost page and is not repeated once its dataset is open.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == kInspectionPage || page == kClaimsPage)
            readAttachments();
        if (page == kCostPage && !execution_->isOpen())
            readExecution();
    });
    // Counted once at opening. With 12 records and 2 unmatched lines the status bar names both
    // numbers; with no unmatched line it stays silent.
    const PurchaseCount s = countPurchaseRecords(*purchases_);
    if (s.unmatched > 0)
        statusBar()->showMessage(QStringLiteral("购货记录 %1 条，其中 %2 行出货明细没有对应的购货合同行。").arg(s.records).arg(s.unmatched));
    resize(1240, 820);
}

// The toolbar and the file menu share the same actions. addCommands() has to run first, because
// commandAction() looks up what it registered.
void TfrmDocument::buildCommands()
{
    using forms::CommandUse;
    QToolBar *bar = addToolBar(QStringLiteral("单证"));
    bar->setObjectName(QStringLiteral("单证"));
    bar->setMovable(false);
    // All three stay usable in a read-only window and carry no guard of their own, so
    // printDocument() checks the print right itself.
    addCommands(bar, {
        {.id = PrintCommand, .caption = QStringLiteral("打印单证"), .run = [this] { printDocument(); }, .use = CommandUse::Always, .guarded = false},
        {.id = ColumnsCommand, .caption = QStringLiteral("定制列"), .toolTip = QStringLiteral("自定义设置列显示"), .run = [this] { chooseColumns(); },
         .use = CommandUse::Always, .guarded = false},
        {.id = ExitCommand, .caption = QStringLiteral("退出"), .toolTip = QStringLiteral("退出系统"), .run = [this] { close(); },
         .use = CommandUse::Always, .guarded = false, .separatorBefore = true},
    });
    QMenu *file = menuBar()->addMenu(QStringLiteral("文    件(&F)"));
    file->addAction(commandAction(PrintCommand));
    file->addAction(commandAction(ColumnsCommand));
    file->addSeparator();
    file->addAction(commandAction(ExitCommand));
    QMenu *help = menuBar()->addMenu(QStringLiteral("帮    助(&H)"));
    connect(help->addAction(QStringLiteral("帮助(&H)")), &QAction::triggered, this,
            [this] { kv::runCommand(cmd::Help, CommandContext{.parent = this}); });
}

QWidget *TfrmDocument::buildMainPage()
{
    auto *host = new QWidget;
    host->setObjectName(QStringLiteral("TabSheet1"));
    auto *v = new QVBoxLayout(host);
    const HeaderHooks lists{.customers = customers_, .forwarders = forwarders_, .countries = countries_};
    QList<forms::FieldSpec> fields;
    // Each specification is copied, so the change to the bank field stays on this page.
    for (forms::FieldSpec f : mainPageFields(lists)) {
        if (f.field == QLatin1String("shr"))
            continue; // no review in the view
        if (f.field == QLatin1String("bank")) {
            f.control = forms::Control::Memo;
            f.toolTip = QStringLiteral("信用证开证银行");
        }
        fields << f;
    }
    v->addWidget(form_->build(fields, 2, host));
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // Fills the two public radio button pointers. printDocument() reads the first one without a
    // null test, so this page must be built before printing is possible.
    row->addWidget(templateSourceBox(host, &systemTemplateButton, &customTemplateButton));
    v->addLayout(row);
    v->addStretch(1);
    return scrollPage(pages_, host);
}

// Thirteen header fields chosen from the editor's goods page stand on top, the marks button below
// them, and the line grid takes the remaining height.
QWidget *TfrmDocument::buildGoodsPage()
{
    auto *page = new QWidget(pages_);
    page->setObjectName(QStringLiteral("TabSheet2"));
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(2, 2, 2, 2);
    v->addWidget(form_->build(selectFields(goodsPageFields({}), {QStringLiteral("commodity"), QStringLiteral("hscode"), QStringLiteral("unit"),
                                                                QStringLiteral("totalpackage"), QStringLiteral("package"), QStringLiteral("metric"),
                                                                QStringLiteral("prcsize"), QStringLiteral("cmethod"), QStringLiteral("cchoice"),
                                                                QStringLiteral("commission"), QStringLiteral("ref"), QStringLiteral("specialterm"),
                                                                QStringLiteral("specialterm1")}),
                              4, page));
    // Caps the two memo fields so that the grid keeps most of the page. control() may find
    // nothing, hence the test.
    for (const char *memo : {"specialterm", "specialterm1"})
        if (QWidget *w = form_->control(QString::fromLatin1(memo)))
            w->setMaximumHeight(44);
    auto *buttons = new QHBoxLayout;
    auto *marks = new QToolButton(page);
    marks->setText(QStringLiteral("唛头"));
    marks->setObjectName(QStringLiteral("btnMark"));
    marks->setAccessibleName(QStringLiteral("唛头"));
    // The button is not disabled when changes are refused; showMarks() checks at each click and
    // explains the refusal.
    connect(marks, &QToolButton::clicked, this, [this] { showMarks(); });
    buttons->addWidget(marks);
    buttons->addStretch(1);
    v->addLayout(buttons);

    // The 32 columns of the view's keys, as the editor declares them.
    QList<forms::LineColumn> all = documentLineColumns({});
    // This field exists only through the subquery of lines_, so its column is added by hand, and
    // before selectColumns() picks from the list by field name.
    all << forms::LineColumn{.field = QStringLiteral("unit_c"), .caption = QStringLiteral("中文单位"), .width = 60};
    QStringList fields;
    // The same key list initialises columns_, so the grid and the saved column settings cover the
    // same set of columns.
    for (const forms::ColumnKey &k : forms::documentViewColumnKeys())
        fields << k.column;
    QList<forms::LineColumn> columns = selectColumns(all, fields);
    recaption(columns, {{QStringLiteral("description_c"), QStringLiteral("中文品名")},
                        {QStringLiteral("quantity"), QStringLiteral("数量")},
                        {QStringLiteral("order_id"), QStringLiteral("出口合同/订单号")}});
    grid_ = new forms::LineGrid(page);
    grid_->setObjectName(QStringLiteral("DBGridEh1"));
    grid_->setColumns(lines_, columns);
    grid_->setFrozenColumns(2);
    grid_->setReadOnly(true);
    grid_->followMeasure(header_, QStringLiteral("metric"), documentUnits);
    grid_->setAccessibleCaption(QStringLiteral("商品明细"));
    v->addWidget(grid_, 1);
    return page;
}

QWidget *TfrmDocument::buildShippingPage()
{
    auto *host = new QWidget;
    host->setObjectName(QStringLiteral("TabSheet3"));
    auto *v = new QVBoxLayout(host);
    const HeaderHooks lists{.customers = customers_, .forwarders = forwarders_, .countries = countries_};
    QList<forms::FieldSpec> fields = shippingPageFields(lists);
    // Iterates by reference, so the change lands in the list passed to build(). The shipping mode
    // becomes a combo box with eight fixed entries; its list pointer is cleared because the
    // entries now come from items.
    for (forms::FieldSpec &f : fields)
        if (f.field == QLatin1String("transManner")) {
            f.control = forms::Control::Combo;
            f.list = nullptr;
            f.items = QStringList{QStringLiteral("BY SEA"), QStringLiteral("BY AIR"), QStringLiteral("BY TRAIN"), QStringLiteral("BY LAND"),
                                  QStringLiteral("BY SEA & AIR"), QStringLiteral("BY DHL"), QStringLiteral("BY EMS"), QStringLiteral("BY COURIER")};
        }
    v->addWidget(form_->build(fields, 2, host));
    v->addStretch(1);
    return scrollPage(pages_, host);
}

QWidget *TfrmDocument::buildPurchasePage()
{
    QList<forms::LineColumn> all = purchaseRecordColumns();
    // Must be in the list before the selection below, which names this field. hidePrices() later
    // shows or hides the column by the same name.
    all << forms::LineColumn{.field = QStringLiteral("换汇成本"), .caption = QStringLiteral("换汇成本"), .width = 80};
    QList<forms::LineColumn> columns = selectColumns(
        all, {QStringLiteral("supplier"), QStringLiteral("order_id"), QStringLiteral("cntr_id"), QStringLiteral("gsitem"), QStringLiteral("中文商品名称"),
              QStringLiteral("quantity"), QStringLiteral("unit"), QStringLiteral("unitprice"), QStringLiteral("amount"), QStringLiteral("换汇成本"),
              QStringLiteral("qtyctn"), QStringLiteral("packnum"), QStringLiteral("length"), QStringLiteral("width"), QStringLiteral("height"),
              QStringLiteral("grsctn"), QStringLiteral("gross"), QStringLiteral("netctn"), QStringLiteral("net"), QStringLiteral("inspector"),
              QStringLiteral("delivery")});
    recaption(columns, {{QStringLiteral("order_id"), QStringLiteral("出口合同")},
                        {QStringLiteral("unitprice"), QStringLiteral("单价")},
                        {QStringLiteral("amount"), QStringLiteral("金额")}});
    // The grid is the tab page itself, with no host widget around it.
    purchaseGrid_ = new forms::LineGrid(pages_);
    purchaseGrid_->setObjectName(QStringLiteral("DBGridEh3"));
    purchaseGrid_->setColumns(purchases_, columns);
    purchaseGrid_->setReadOnly(true);
    purchaseGrid_->setAccessibleCaption(QStringLiteral("购货记录"));
    return purchaseGrid_;
}

QWidget *TfrmDocument::buildPaymentsPage()
{
    auto *host = new QWidget(pages_);
    host->setObjectName(QStringLiteral("TabSheet5"));
    auto *v = new QVBoxLayout(host);
    // The pointer is kept because hidePrices() and applyReadOnly() reach the grid through it.
    paymentsGrid_ = addPaymentsGrid(host, v, payments_);
    return host;
}

// Builds either page from the same code: 0 means inspection, any other value claims. The choice
// decides which row set and page pointer are filled, the captions and the category.
QWidget *TfrmDocument::buildAttachmentPage(int which)
{
    const bool inspection = which == 0;
    // The files belong to the document shown.
    const quotations::OwnerFn owner = [this]() -> std::optional<rules::AttachmentOwner> {
        // Evaluated at each call, so it follows the header as it stands then. Without a number
        // there is no owner to attach files to.
        if (number().isEmpty())
            return std::nullopt;
        // The 18 is the same code that viewKind() is built from; the two must stay equal.
        return rules::AttachmentOwner{18, number(), header_->str(QStringLiteral("cust_id"))};
    };
    // Only creates the row set. readAttachments() fills it, and does so only once both pages have
    // been built.
    Dataset *rows = quotations::makeFollowUpRows(header_->db(), this, owner);
    (inspection ? inspections_ : claims_) = rows;
    // Only the file changes: every column is read-only, the file button writes its row behind
    // the editor's guard.
    QList<forms::LineColumn> columns = attachmentColumns(which);
    recaption(columns, {});
    // The refusal is asked for when the page needs it, not fixed here, so a change in rights or
    // document state takes effect while the window is open.
    quotations::AttachmentOpener opener{
        .parent = this,
        .refusal = [this]() { return changeRefusal(); },
        .status = [this](const QString &t) { statusBar()->showMessage(t, 3000); }};
    // The category in the defaults matches the one readAttachments() loads by, 单证 for inspection
    // and 索赔 for claims. Change both together, or rows carrying the default would not be found
    // again.
    auto *page = new quotations::FollowUpPage(
        rows, owner, opener,
        {.title = inspection ? QStringLiteral("验货记录") : QStringLiteral("索赔记录"), .columns = columns,
         .defaults = {{QStringLiteral("category"), inspection ? QStringLiteral("单证") : QStringLiteral("索赔")}},
         .showCaption = inspection ? QStringLiteral("显示验货文件") : QStringLiteral("显示索赔文件")},
        pages_);
    page->setObjectName(inspection ? QStringLiteral("TabSheet6") : QStringLiteral("TabSheet7"));
    // No rows are added or deleted here.
    for (const char *name : {"N3", "N4"})
        if (auto *a = page->menu()->findChild<QAction *>(QString::fromLatin1(name)))
            a->setVisible(false);
    (inspection ? inspectionPage_ : claimsPage_) = page;
    return page;
}

// Uses separate forms because the page draws on three datasets: the cost row, the header and the
// execution figures, the last of which are not read until the page is visited.
QWidget *TfrmDocument::buildCostPage()
{
    using forms::Control;
    using forms::FieldSpec;
    auto *host = new QWidget;
    host->setObjectName(QStringLiteral("TabSheet8"));
    auto *v = new QVBoxLayout(host);
    costForm_ = new forms::Form(cost_, this);
    const auto figure = [](const char *caption, const char *field) {
        return FieldSpec{.caption = QString::fromUtf8(caption), .field = QString::fromLatin1(field), .control = Control::Number};
    };
    // The argument is the suffix of the field name, not the position on the page: payee(3) binds
    // yfdw3. That is why insurance carries 3 and inland freight 2. The field holds the forwarder's
    // cust_id, and the lookup shows the name.
    const auto payee = [this](int n) {
        return FieldSpec{.caption = QStringLiteral("应付单位"), .field = QStringLiteral("yfdw%1").arg(n), .control = Control::Lookup,
                         .list = forwarders_, .listKey = QStringLiteral("cust_id"), .listShow = QStringLiteral("customer")};
    };
    v->addWidget(costForm_->build({
        figure("海运费(美元)", "usdfreight"), figure("汇    率", "rmbrate"), figure("折人民币", "frmb"), payee(1),
        figure("保险费(美元)", "usdinsur"), figure("折人民币", "inrmb"), payee(3),
        figure("国内运费", "rmbfreight"), payee(2), figure("报 关 费", "customfee"), payee(4),
        figure("包 干 费", "baoganfee"), payee(5), figure("检验检疫", "inspectfee"), payee(6),
        figure("港 口 费", "portfee"), payee(7), figure("熏 蒸 费", "xunzhengfee"), payee(8),
        figure("其他费用", "jjfee"), payee(9), figure("换汇成本", "usdcost"),
    }, 2, host));
    // Not kept in a member; applyReadOnly() still reaches it, because it is a direct child of the
    // window.
    auto *termForm = new forms::Form(header_, this);
    termForm->setObjectName(QStringLiteral("costHeaderForm"));
    v->addWidget(termForm->build({{.caption = QStringLiteral("价格条款"), .field = QStringLiteral("term")}}, 2, host));
    executionForm_ = new forms::Form(execution_, this);
    executionForm_->setObjectName(QStringLiteral("executionForm"));
    v->addWidget(executionForm_->build({figure("出口合同换汇成本", "成本测算")}, 2, host));
    v->addStretch(1);
    return scrollPage(pages_, host);
}

// ---- state ----------------------------------------------------------------------------------------

const lists::DocumentKind &TfrmDocument::documentKind() const { return viewKind(); }

bool TfrmDocument::approvalSwitch() const { return settingOn(documentKind().reviewSwitch); }

forms::RecordFacts TfrmDocument::recordFacts() const
{
    return guardFacts(forms::RecordFacts::of(*header_), approvalSwitch());
}

QString TfrmDocument::readOnlyText() const { return QStringLiteral("当前单证是只读的，不能修改。"); }

// Returns the first reason that applies, or nothing when a change is allowed. The document's state
// is worked out afresh here because readOnlyOverride() declares the window read-only in every case
// and so says nothing about this document. showMarks(), the marks window and the attachment pages
// all ask this method.
std::optional<QString> TfrmDocument::changeRefusal() const
{
    if (!rights().modify)
        return QStringLiteral("您没有修改数据的权限。");
    if (documentState(guardContext(), forms::RecordFacts::of(*header_), approvalSwitch(), number()).readOnly)
        return readOnlyText();
    return commandRefusal(int(Command::Marks));
}

// Ignores the requested state, as the view never becomes editable. Only direct children are
// searched, so a form added later needs this window as its parent to be covered.
void TfrmDocument::applyReadOnly(bool)
{
    setWindowTitle(QStringLiteral("单证处理(只读)"));
    // Every data control of the view is read-only; the marks and files have their own guard.
    for (forms::Form *f : findChildren<forms::Form *>(QString(), Qt::FindDirectChildrenOnly))
        f->setReadOnly(true);
    // The grids are tested because they are null until build() has run.
    for (forms::LineGrid *g : {grid_, purchaseGrid_, paymentsGrid_})
        if (g)
            g->setReadOnly(true);
}

// The order matters: first every column is shown, then the user's settings are applied, and prices
// are hidden last. Hiding them earlier would let the settings bring price columns back for a user
// without the price right.
void TfrmDocument::onActivate()
{
    if (grid_) {
        for (const forms::LineColumn &c : grid_->columns())
            grid_->setColumnVisible(c.field, true);
        columns_.read(QStringLiteral("单证"));
        columns_.apply(*grid_);
    }
    readAttachments();
    applyPriceFormat();
    hidePrices();
}

void TfrmDocument::applyPriceFormat()
{
    // The settled price by the document's decimals; 5 and 6 keep the format shown last.
    const QString fmt = documentPriceFormat(*header_);
    // An empty format leaves the one already set in place.
    if (fmt.isEmpty())
        return;
    lines_->setFieldFormat(QStringLiteral("unitprice"), fmt);
    if (grid_)
        grid_->view()->viewport()->update();
}

// The goods grid is only ever narrowed here: with the price right, the user's column settings
// decide what shows. The purchase and payments grids are not covered by those settings, so their
// price columns follow the right in both directions.
void TfrmDocument::hidePrices()
{
    const bool price = rights().price;
    if (grid_ && !price)
        for (const QString &f : linePriceFields())
            grid_->setColumnVisible(f, false);
    if (purchaseGrid_)
        for (const QString &f : purchasePriceFields())
            purchaseGrid_->setColumnVisible(f, price);
    if (paymentsGrid_)
        showPaymentsGrid(paymentsGrid_, price);
}

// ---- reading --------------------------------------------------------------------------------------

void TfrmDocument::readAttachments()
{
    if (!inspections_ || !claims_)
        return;
    // A failure in one set does not stop the other. If both fail, the later message replaces the
    // earlier one in the status bar.
    for (const auto &[rows, category] : {std::pair{inspections_, "单证"}, std::pair{claims_, "索赔"}}) {
        DbError err;
        if (!quotations::loadFollowUpRows(*rows, number(), QString::fromUtf8(category), &err))
            statusBar()->showMessage(err.message, 5000);
    }
}

// Looks up the header's contract, with spaces trimmed and case ignored by the query. A failure
// goes to the status bar only, so the rest of the cost page stays usable.
void TfrmDocument::readExecution()
{
    execution_->setParam(QStringLiteral("cntr"), header_->str(QStringLiteral("cntr_id")).trimmed());
    DbError err;
    if (!execution_->open(&err))
        statusBar()->showMessage(QStringLiteral("出口合同执行情况不能读取：") + err.message, 5000);
    if (executionForm_)
        executionForm_->refresh();
}

// ---- commands -------------------------------------------------------------------------------------

void TfrmDocument::showMarks()
{
    // Asked before the window opens, and passed on below so the window can ask again while it is
    // open.
    if (const auto why = changeRefusal()) {
        showMessage(this, messageTitle(), *why);
        return;
    }
    // The marks window works on the view's own header dataset, so what is typed there becomes a
    // pending change of header_. exec() blocks until the window closes; its result is not looked
    // at, and writeMarks() finds out from the dataset whether there is anything to store.
    DocumentSides sides;
    sides.editor = this;
    sides.header = header_;
    sides.lines = lines_;
    sides.number = number();
    sides.refusal = [this] { return changeRefusal(); };
    TfrmMark window(sides);
    window.exec();
    writeMarks();
}

// Saves in two steps: post() moves the edited row into the batch, then updateBatch() sends it
// inside a write group. Returns true when nothing was changed, without touching the database.
bool TfrmDocument::writeMarks()
{
    // A row still being edited has to be posted first, so that its values count as pending. If
    // posting fails, the edit is dropped.
    if (header_->state() == DsState::Edit) {
        DbError err;
        if (!header_->post(&err)) {
            showWriteError(err);
            header_->cancel();
            return false;
        }
    }
    if (!header_->hasPendingChanges())
        return true;
    // Only the mark fields were typed: the update names the changed columns alone.
    QString failed;
    DbError err;
    if (writeTogether(header_->db(), {{QStringLiteral("唛头"), [this](DbError *e) { return header_->updateBatch(e); }}}, &failed, &err)) {
        statusBar()->showMessage(QStringLiteral("唛头已保存。"), 5000);
        return true;
    }
    // Drops the pending marks and reads the stored row again, so the form shows what the database
    // holds and the failed change is not sent with the next save.
    showWriteError(err);
    header_->cancelBatch();
    header_->requery();
    form_->refresh();
    return false;
}

// Prints by one of two routes. The system template closes this window and hands over to the print
// chooser; a template of the user's own is previewed over the open window. A shje other than 0
// selects code 19, otherwise 18.
void TfrmDocument::printDocument()
{
    if (!rights().exportRight) {
        showMessage(this, messageTitle(), QStringLiteral("您没有打印的权限。"));
        return;
    }
    // The document's own kind; nothing is written before the print.
    const int code = header_->num(QStringLiteral("shje")) != 0 ? 19 : 18;
    lists::PrintRequest r = lists::PrintRequest::ofRecord(code, number(), *header_, 0, rights());
    r.mayChange = false;
    if (systemTemplateButton->isChecked()) {
        // Key and parent are copied before the window closes, and the callback captures these
        // copies instead of this, since the view may be deleted by the time it runs. The QPointer
        // gives null if the parent has gone too, and open() then makes a view without a parent.
        const QString key = number();
        QPointer<QWidget> owner = parentWidget();
        r.reopen = [key, owner] { TfrmDocument::open(key, owner); };
        closeWithoutSaving();
        TfrmPrintChoice::instance()->showFor(r);
        return;
    }
    // Without a chosen template, printing ends here quietly.
    if (!pickOwnTemplate(this, r))
        return;
    QString error;
    // A failed report brings up a message only if it came with an error text.
    if (!printing::showReport(r, report::ReportPreview::Mode::Full, this, &error) && !error.isEmpty())
        showMessage(this, messageTitle(), error);
}

// The dialog may have switched price columns on, so after it reports success they are hidden again
// for users without the price right.
void TfrmDocument::chooseColumns()
{
    if (grid_ && forms::runColumnDialog(this, columns_, *grid_))
        hidePrices();
}

} // namespace kv::shipping

#include "moc_documentview.cpp"
