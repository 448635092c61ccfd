/*
 * Shows how far a contract has been carried out, in three windows that share one base class. A
 * static open() makes the window if none is alive and passes the request to showFor(), which
 * stores the page code and contract number and then calls reload(). That settles the number and
 * calls the subclass's readRows(), which binds it into the queries and opens the window's own
 * datasets. Activating the window enters the same path at reload(), so readRows() must bear being
 * run any number of times.
 */
#include "contracts/fulfilment/fulfilmentviews.h"

#include "contracts/fulfilment/fulfilment.h"
#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "forms/messages.h"
#include "lists/pagedescriptor.h"
#include "lists/recordcommands.h"

#include <QEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv::contracts {

namespace {

// These clear themselves when their window is destroyed. As the windows delete themselves on
// close, instance() then gives nullptr and the next open() makes a new window.
QPointer<TfrmCntrExecute> theExecution;
QPointer<TfrmCntrExecute1> thePurchaseExecution;
QPointer<TfrmBeiHuo> theStocking;

using forms::Footer;
using forms::LineColumn;

// Both texts are decoded as UTF-8, since field names as well as captions can be Chinese.
LineColumn col(const char *field, const char *caption, int width = 0, Footer footer = Footer::None)
{
    return {.field = QString::fromUtf8(field), .caption = QString::fromUtf8(caption), .width = width, .footer = footer};
}

// The request's contract number: the field of the page's row that names it ("出口合同" on
// the business progress, "cntr_id" on the order summary), else the page's key.
QString contractOf(const Dataset *list, const QString &field, const QString &key)
{
    // The null test has to come first, and the field is read only from an open list with a current
    // row. The row's value is returned as it stands, without a fallback to the key if it is empty;
    // the queries trim it later.
    if (list && list->isOpen() && !list->isEmpty() && !field.isEmpty() && list->hasField(field))
        return list->str(field);
    return key.trimmed();
}

QString executionField(int moduleCode)
{
    // A page without a descriptor gives an empty field name, which makes contractOf() fall back to
    // the key.
    const lists::PageDescriptor *d = lists::descriptorForCode(moduleCode);
    return d ? d->executionKey : QString();
}

} // namespace

// ---- shared ---------------------------------------------------------------------------------

FulfilmentWindow::FulfilmentWindow(const QString &objectName, QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(objectName);
    // Closing destroys the window together with its child datasets and grids, so pointers obtained
    // from its accessors must not be kept past a close.
    setAttribute(Qt::WA_DeleteOnClose);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
}

void FulfilmentWindow::showFor(const lists::RecordRequest &r, bool followPage)
{
    // The page code, field name and number must be set before reload(), because readRows() reads
    // them through moduleCode() and number(). On a window that is already open they replace the
    // previous request's values.
    moduleCode_ = r.moduleCode;
    listField_ = executionField(r.moduleCode);
    number_ = contractOf(r.list, listField_, r.key);
    // Without followPage the list is dropped, so later reloads keep the requested number. With it,
    // the QPointer turns null if the page's list is destroyed, and the window stays on its last
    // contract.
    list_ = followPage ? r.list : nullptr;
    // The rows are read before the window is shown. The activation that follows can read them
    // again through event().
    reload();
    show();
    raise();
    activateWindow();
}

// Passes the present number as the key, so it survives when the list lacks the field. Example:
// opened on A1 with followPage, the user moves the page to the row of A2 and comes back; number_
// becomes A2 and its rows are read.
void FulfilmentWindow::reload()
{
    // The window follows the page's current contract while the page lists one.
    if (list_ && list_->isOpen() && !list_->isEmpty())
        number_ = contractOf(list_, listField_, number_);
    // Runs even when the number is unchanged, which picks up rows changed in the database
    // meanwhile.
    readRows();
}

bool FulfilmentWindow::event(QEvent *e)
{
    // The reload comes on top of QWidget's own handling, which must still receive the event.
    if (e->type() == QEvent::WindowActivate)
        reload();
    return QWidget::event(e);
}

Dataset *FulfilmentWindow::ownRows(const QString &name)
{
    // The dataset is a child of the window and is deleted with it. It uses the connection of
    // dtmdlBusiness, which therefore has to exist before a window is made.
    auto *ds = new Dataset(dtmdlBusiness->ADOConnection1, name, this);
    ds->setReadOnly(true);
    return ds;
}

forms::LineGrid *FulfilmentWindow::addGrid(QWidget *host, const QString &objectName, const QString &caption)
{
    // The host is only the first parent: addTab() moves the grid into the tab widget. The caption
    // serves both as the tab's text and as the accessible name.
    auto *grid = new forms::LineGrid(host);
    grid->setObjectName(objectName);
    grid->setReadOnly(true);
    grid->setAccessibleCaption(caption);
    pages_->addTab(grid, caption);
    return grid;
}

namespace {

void openRows(QWidget *w, Dataset *rows, const BoundQuery &q)
{
    // The query is set anew on each call, because the number may have changed. A failed open is
    // reported but not returned, so the caller carries on with its next query.
    rows->setQuery(q);
    DbError err;
    if (!rows->open(&err))
        showMessage(w, w->windowTitle(), err.message);
}

} // namespace

// ---- TfrmCntrExecute --------------------------------------------------------------------------

TfrmCntrExecute *TfrmCntrExecute::instance() { return theExecution; }

TfrmCntrExecute *TfrmCntrExecute::open(const lists::RecordRequest &r)
{
    // The request's parent counts only when a window is made; a live window keeps its parent and
    // is just pointed at the new contract.
    if (!theExecution)
        theExecution = new TfrmCntrExecute(r.parent);
    // Does not follow the page: moving to another row there leaves this window on the contract it
    // was opened for, and activation only reads that one again.
    theExecution->showFor(r, false);
    return theExecution;
}

TfrmCntrExecute::TfrmCntrExecute(QWidget *parent) : FulfilmentWindow(QStringLiteral("frmCntrExecute"), parent)
{
    setWindowTitle(QStringLiteral("出口合同履约情况"));
    // The datasets come first because the form and the grid below are bound to them. They are
    // still closed here; the first readRows() opens them.
    header_ = ownRows(QStringLiteral("adodtstContract"));
    shipments_ = ownRows(QStringLiteral("adodtstCntrExecute"));
    auto *v = new QVBoxLayout(this);
    headerForm_ = new forms::Form(header_, this);
    headerPanel_ = headerForm_->build({{.caption = QStringLiteral("合同编号"), .field = QStringLiteral("cntr_id")},
                                       {.caption = QStringLiteral("签约日期"), .field = QStringLiteral("sdate"), .control = forms::Control::Date},
                                       {.caption = QStringLiteral("客户名称"), .field = QStringLiteral("customer")},
                                       {.caption = QStringLiteral("合同金额"), .field = QStringLiteral("amount"), .control = forms::Control::Number},
                                       {.caption = QStringLiteral("币种"), .field = QStringLiteral("curency")}},
                                      3, this);
    headerPanel_->setObjectName(QStringLiteral("Panel1"));
    headerForm_->setReadOnly(true);
    v->addWidget(headerPanel_);
    // The stretch of 1 gives the spare height to the tabs, while the header panel stays above
    // them.
    v->addWidget(pages_, 1);
    grid_ = addGrid(pages_, QStringLiteral("dxDBGrid1"), QStringLiteral("出运情况"));
    grid_->setColumns(shipments_, {col("invoice_id", "外销发票", 100), col("shipment", "装运日期", 90), col("gsitem", "公司货号", 100),
                                   col("quantity", "数量", 80, Footer::Sum), col("amount", "金额", 90, Footer::Sum),
                                   col("commodity", "英文商品名称", 160), col("description", "英文品名描述", 220)});
    shipments_->setFieldFormat(QStringLiteral("quantity"), QStringLiteral("#,0"));
    shipments_->setFieldFormat(QStringLiteral("amount"), QStringLiteral("#,0.00"));
    resize(900, 460);
}

void TfrmCntrExecute::readRows()
{
    openRows(this, shipments_, exportShipments(number()));
    shipments_->setFieldFormat(QStringLiteral("quantity"), QStringLiteral("#,0"));
    shipments_->setFieldFormat(QStringLiteral("amount"), QStringLiteral("#,0.00"));
    // Decided on every read, since the same window can be reopened from another page. On 83 the
    // header is hidden and its query skipped, so `header_` keeps whatever it held before.
    const bool progress = moduleCode() == 83;
    headerPanel_->setVisible(!progress);
    if (!progress)
        openRows(this, header_, contractHeader(number()));
    setWindowTitle(exportExecutionCaption(moduleCode(), number()));
}

// ---- TfrmCntrExecute1 -------------------------------------------------------------------------

TfrmCntrExecute1 *TfrmCntrExecute1::instance() { return thePurchaseExecution; }

TfrmCntrExecute1 *TfrmCntrExecute1::open(const lists::RecordRequest &r)
{
    if (!thePurchaseExecution)
        thePurchaseExecution = new TfrmCntrExecute1(r.parent);
    // Follows the page, so coming back to this window after choosing another purchase contract
    // shows that one.
    thePurchaseExecution->showFor(r, true);
    return thePurchaseExecution;
}

TfrmCntrExecute1::TfrmCntrExecute1(QWidget *parent) : FulfilmentWindow(QStringLiteral("frmCntrExecute1"), parent)
{
    setWindowTitle(QStringLiteral("购货合同履约情况"));
    receipts_ = ownRows(QStringLiteral("adodtstCntrExecute1"));
    shipments_ = ownRows(QStringLiteral("adodtstPurchaseQty"));
    // Installed once on the dataset, before its first open; later reads reuse the same dataset
    // with another query. The `ckamt` column below depends on these rules.
    installShipmentFigures(*shipments_);
    auto *v = new QVBoxLayout(this);
    v->addWidget(pages_);
    receiptGrid_ = addGrid(pages_, QStringLiteral("dxDBGrid1"), QStringLiteral("进仓情况"));
    receiptGrid_->setColumns(receipts_, {col("wdate", "进仓日期", 90), col("bianhao", "进仓单编号", 100), col("warehouse_id", "仓库进仓编号", 100),
                                         col("cntr_id", "购货合同", 100), col("gsitem", "公司货号", 100), col("description", "品名描述", 200),
                                         col("quantity", "数量", 80, Footer::Sum), col("unit", "单位", 50), col("amount", "金额", 90, Footer::Sum),
                                         col("cust_id", "厂商", 90)});
    shipmentGrid_ = addGrid(pages_, QStringLiteral("dxDBGrid2"), QStringLiteral("出运情况"));
    // Field names must match what purchaseShipments() returns, including its Chinese aliases:
    // "客户简称" is the field, although its column is headed "客户".
    shipmentGrid_->setColumns(shipments_, {col("invoice_id", "外销发票", 100), col("wxht", "外销合同", 100), col("gsitem", "公司货号", 100),
                                           col("英文商品名称", "英文商品名称", 160), col("合同数量", "合同数量", 80),
                                           col("quantity", "出运数量", 80, Footer::Sum), col("unit", "单位", 50), col("shipment", "装运日期", 90),
                                           col("punit", "报价单位", 60), col("unitprice", "单价", 80), col("amount", "金额", 90, Footer::Sum),
                                           col("ckamt", "报关净额", 90, Footer::Sum), col("供货厂商", "供货厂商", 100),
                                           col("客户简称", "客户", 100)});
    resize(1000, 460);
}

void TfrmCntrExecute1::readRows()
{
    // Both tabs are read each time, whichever is in front, and a failure of the first query does
    // not stop the second.
    openRows(this, receipts_, purchaseReceipts(number()));
    openRows(this, shipments_, purchaseShipments(number()));
}

// ---- TfrmBeiHuo ------------------------------------------------------------------------------

TfrmBeiHuo *TfrmBeiHuo::instance() { return theStocking; }

TfrmBeiHuo *TfrmBeiHuo::open(const lists::RecordRequest &r)
{
    if (!theStocking)
        theStocking = new TfrmBeiHuo(r.parent);
    // Follows the page's current row, as the purchase window does.
    theStocking->showFor(r, true);
    return theStocking;
}

TfrmBeiHuo::TfrmBeiHuo(QWidget *parent) : FulfilmentWindow(QStringLiteral("frmBeiHuo"), parent)
{
    setWindowTitle(QStringLiteral("备货情况"));
    // Two separate datasets: one for the header of the contract being supplied, one for the
    // purchase contracts placed for it.
    header_ = ownRows(QStringLiteral("adodtstContract1"));
    rows_ = ownRows(QStringLiteral("adodtstBeihuo"));
    auto *v = new QVBoxLayout(this);
    headerForm_ = new forms::Form(header_, this);
    QWidget *panel = headerForm_->build({{.caption = QStringLiteral("出口合同"), .field = QStringLiteral("cntr_id")},
                                         {.caption = QStringLiteral("客户"), .field = QStringLiteral("customer")},
                                         {.caption = QStringLiteral("签约日期"), .field = QStringLiteral("sdate"), .control = forms::Control::Date}},
                                        3, this);
    panel->setObjectName(QStringLiteral("Panel1"));
    headerForm_->setReadOnly(true);
    v->addWidget(panel);
    v->addWidget(pages_, 1);
    grid_ = addGrid(pages_, QStringLiteral("dxDBGrid1"), QStringLiteral("备货情况"));
    // col() has no parameter for hiding, so this column is made apart and marked hidden before the
    // grid receives it.
    LineColumn contract = col("cntr_id", "购货合同", 100);
    contract.hidden = true;
    grid_->setColumns(rows_, {contract, col("sdate", "合同日期", 90), col("supplier", "供货厂商", 140), col("gsitem", "公司货号", 100),
                              col("khitem", "客户货号", 90), col("gcitem", "工厂货号", 90), col("delivery", "交货日期", 90),
                              col("description", "品名描述", 200), col("quantity", "数量", 80, Footer::Sum), col("unit", "单位", 50),
                              col("unitprice", "单价", 80), col("amount", "金额", 90, Footer::Sum)});
    resize(1000, 460);
}

void TfrmBeiHuo::readRows()
{
    // The same number plays two parts: here it is the contract's own `cntr_id`, in stocking() it
    // is the `wxht` of other contracts. A number without a header row can therefore still list
    // lines.
    openRows(this, header_, contractHeader(number()));
    openRows(this, rows_, stocking(number()));
    // Set on each read, because the number may have changed with the page's row.
    setWindowTitle(stockingCaption(moduleCode(), number()));
}

// ---- registration ------------------------------------------------------------------------------

void installFulfilmentViews()
{
    // All three pages share the one window: opening it from 600 while it shows a contract from 4
    // redirects it instead of adding a second.
    for (int code : {4, 600, 83})
        lists::registerExecutionView(code, [](const lists::RecordRequest &r) { TfrmCntrExecute::open(r); });
    // Purchase contracts get the window with receipts and shipments, as their number is matched
    // against other tables than an export contract's.
    lists::registerExecutionView(5, [](const lists::RecordRequest &r) { TfrmCntrExecute1::open(r); });
    for (int code : {4, 83})
        lists::registerStockUpView(code, [](const lists::RecordRequest &r) { TfrmBeiHuo::open(r); });
}

} // namespace kv::contracts

#include "moc_fulfilmentviews.cpp"
