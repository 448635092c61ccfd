/*
 * Shows the payable goods, receipts and fees of one export invoice in a dialog of three read-only
 * pages, and writes the current page to a workbook on request. showPaymentDetails leads in from a
 * summary list: it checks the price right, runs the dialog for the current invoice, then requeries
 * the list. The constructor builds the pages in turn, adding a tab and a grid in step, so that a
 * tab index also finds its grid. Payables and receipts are datasets parented to the dialog, while
 * the fees come from the document data module.
 */
#include "shipping/payment/fukuanmx.h"

#include "data/documentdata.h"
#include "data/engine/dataset.h"
#include "data/pageroutines_data.h"
#include "data/rules/paymentrules.h"
#include "forms/changeguard.h"
#include "forms/linegrid.h"
#include "forms/messages.h"
#include "platform/gridoutput/gridoutput.h"
#include "shipping/payment/outputfile.h"
#include "shipping/payment/paymentdialogs.h"

#include <QDir>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace kv::shipping {

namespace {

forms::LineGrid *readOnlyGrid(QWidget *parent, const QString &objectName, const QString &caption)
{
    auto *grid = new forms::LineGrid(parent);
    grid->setObjectName(objectName);
    grid->setReadOnly(true);
    grid->setAccessibleCaption(caption);
    return grid;
}

} // namespace

// Passed straight on to the output functions of outputfile.h; the dialog stores neither this
// chooser nor the opener below.
void TfrmFukuanMX::setSaveFileChooser(std::function<QString(QWidget *, const QString &)> chooser) { setOutputFileChooser(std::move(chooser)); }
void TfrmFukuanMX::setFileOpener(std::function<bool(const QString &)> opener) { setOutputFileOpener(std::move(opener)); }

// The title is free of the read-only suffix when the modify right is held and the record lies
// within the modify scope; without the right the scope is not looked at. This affects the caption
// alone, as the grids are read-only either way.
QString TfrmFukuanMX::captionFor(const ItemRights &rights, const QString &depart, const QString &salesman,
                                  const QString &currentDepart, const QString &currentUser)
{
    const bool writable = rights.modify && forms::withinModifyScope(rights.modifyScope, {QString(), depart, salesman}, currentDepart, currentUser);
    return writable ? QStringLiteral("收付款明细") : QStringLiteral("收付款明细(只读)");
}

TfrmFukuanMX::TfrmFukuanMX(const Opening &opening, const rules::RuleContext &ctx, QWidget *parent)
    : QDialog(parent), invoice_(opening.invoice.trimmed())
{
    setObjectName(QStringLiteral("frmFukuanMX"));
    const forms::GuardContext g = forms::GuardContext::current(opening.rights);
    setWindowTitle(QStringLiteral("外销发票：") + invoice_
                   + captionFor(opening.rights, opening.depart, opening.salesman, g.currentDepart, g.currentUser));
    auto *v = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    // The rights are copied into the handler, because opening is the caller's object and need not
    // live as long as the window.
    QAction *print = bar->addAction(QStringLiteral("打印"), this, [this, rights = opening.rights] {
        if (!rights.exportRight) {
            showMessage(this, windowTitle(), QStringLiteral("您没有打印的权限"));
            return;
        }
        exportPage();
    });
    print->setObjectName(QStringLiteral("ToolButton1"));
    QAction *close = bar->addAction(QStringLiteral("关闭"), this, &QDialog::accept);
    close->setObjectName(QStringLiteral("ToolButton2"));
    v->addWidget(bar);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    v->addWidget(pages_, 1);
    resize(1000, 420);
    // Without the data module the window has its toolbar and no pages; grid() then returns null
    // and exporting does nothing.
    if (!dtmdlDocument)
        return;
    // This order fixes the page numbers that grid() takes: payables 0, receipts 1, fees 2.
    buildPayables(ctx);
    buildReceipts();
    buildFees();
}

Dataset *TfrmFukuanMX::fees() const { return dtmdlDocument ? dtmdlDocument->dataset(QStringLiteral("adodtstFee")) : nullptr; }

// An empty tab widget reports index -1, which the range test turns into null.
forms::LineGrid *TfrmFukuanMX::grid(int page) const { return page >= 0 && page < grids_.size() ? grids_.at(page) : nullptr; }

void TfrmFukuanMX::buildPayables(const rules::RuleContext &ctx)
{
    // The payable goods of this invoice alone, with the supplier's name.
    BoundQuery q = PayableGoodsRows({.invoiceId = invoice_});
    // Wraps the goods query as a subquery to add the supplier's name, replacing the text while the
    // rest of q stays as it was. The left join keeps goods whose cust_id has no match in customer,
    // with no supplier shown.
    q.sql = QStringLiteral("SELECT g.*, c.customer AS supplier FROM (%1) g LEFT OUTER JOIN customer c ON c.cust_id = g.cust_id"
                           " ORDER BY g.cust_id, g.购货合同").arg(q.sql);
    payables_ = new Dataset(dtmdlDocument->ADOConnection1, QStringLiteral("adodtstFukuanMX"), this);
    payables_->setQuery(q);
    // Installed before open() so the rules are in place when the first rows arrive.
    rules::installGoodsPayableRules(*payables_, ctx);
    DbError err;
    // The parent carries the message because the dialog is still being built and not on screen.
    // After a failure the page is still made, so the tab numbers stay the same.
    if (!payables_->open(&err))
        showMessage(parentWidget(), windowTitle(), err.message);
    auto *grid = readOnlyGrid(this, QStringLiteral("dxDBGrid1"), QStringLiteral("支付货款明细"));
    grid->setColumns(payables_, {{.field = QStringLiteral("invoice_id"), .caption = QStringLiteral("外销发票"), .width = 100},
                                 {.field = QStringLiteral("wxht"), .caption = QStringLiteral("出口合同"), .width = 100},
                                 {.field = QStringLiteral("购货合同"), .caption = QStringLiteral("购货合同"), .width = 100},
                                 {.field = QStringLiteral("supplier"), .caption = QStringLiteral("供货厂商"), .width = 140},
                                 {.field = QStringLiteral("curency"), .caption = QStringLiteral("货币"), .width = 50},
                                 {.field = QStringLiteral("amount"), .caption = QStringLiteral("进仓金额"), .width = 90, .footer = forms::Footer::Sum},
                                 {.field = QStringLiteral("amount1"), .caption = QStringLiteral("已付货款"), .width = 90, .footer = forms::Footer::Sum},
                                 {.field = QStringLiteral("payamount"), .caption = QStringLiteral("应付货款"), .width = 90, .footer = forms::Footer::Sum},
                                 {.field = QStringLiteral("yfkrq"), .caption = QStringLiteral("应付款日期"), .width = 90},
                                 {.field = QStringLiteral("yqts"), .caption = QStringLiteral("逾期天数"), .width = 70}});
    // Tab and grid are added together; a page that added one without the other would shift the
    // index grid() relies on.
    pages_->addTab(grid, QStringLiteral("支付货款明细"));
    grids_ << grid;
}

void TfrmFukuanMX::buildReceipts()
{
    receipts_ = new Dataset(dtmdlDocument->ADOConnection1, QStringLiteral("adodtstPayment"), this);
    // Kind and invoice are bound as parameters, and id settles the order of receipts with the same
    // date.
    receipts_->setSql(QStringLiteral("select * from sfmx where descriptio=:kind and invoice_id=:inv order by wdate, id"));
    receipts_->setParam(QStringLiteral("kind"), QStringLiteral("结汇款"));
    receipts_->setParam(QStringLiteral("inv"), invoice_);
    DbError err;
    if (!receipts_->open(&err))
        showMessage(parentWidget(), windowTitle(), err.message);
    auto *grid = readOnlyGrid(this, QStringLiteral("dxDBGrid2"), QStringLiteral("收汇明细"));
    grid->setColumns(receipts_, {{.field = QStringLiteral("wdate"), .caption = QStringLiteral("日期"), .width = 90},
                                 {.field = QStringLiteral("descriptio"), .caption = QStringLiteral("款项"), .width = 80},
                                 {.field = QStringLiteral("item"), .caption = QStringLiteral("项目"), .width = 60},
                                 {.field = QStringLiteral("curency"), .caption = QStringLiteral("原币"), .width = 50},
                                 {.field = QStringLiteral("amount"), .caption = QStringLiteral("金额"), .width = 90, .footer = forms::Footer::Sum},
                                 {.field = QStringLiteral("rate"), .caption = QStringLiteral("汇率"), .width = 70},
                                 {.field = QStringLiteral("rmb1"), .caption = QStringLiteral("折人民币"), .width = 90, .footer = forms::Footer::Sum}});
    pages_->addTab(grid, QStringLiteral("收汇明细"));
    grids_ << grid;
}

void TfrmFukuanMX::buildFees()
{
    // This session's fee table, rebuilt for the invoice with what has been paid of each kind.
    DbError err;
    // YingFuYunbaofei has to come first, and FindFee is skipped when it fails, so the message
    // shown belongs to the step that stopped the work.
    if (!dtmdlDocument->YingFuYunbaofei(invoice_, &err) || !dtmdlDocument->FindFee(invoice_, &err))
        showMessage(parentWidget(), windowTitle(), err.message);
    auto *grid = readOnlyGrid(this, QStringLiteral("dxDBGrid3"), QStringLiteral("支付费用明细"));
    // Sums stand under the RMB columns alone. The amounts beside them are in the currency of their
    // own row, and 100 USD with 100 CNY would add up to a meaningless 200.
    grid->setColumns(fees(), {{.field = QStringLiteral("descriptio"), .caption = QStringLiteral("项目"), .width = 90},
                              {.field = QStringLiteral("curency"), .caption = QStringLiteral("货币"), .width = 50},
                              {.field = QStringLiteral("rate"), .caption = QStringLiteral("汇率"), .width = 70},
                              {.field = QStringLiteral("amount"), .caption = QStringLiteral("金额"), .width = 90},
                              {.field = QStringLiteral("rmb"), .caption = QStringLiteral("折人民币"), .width = 90, .footer = forms::Footer::Sum},
                              {.field = QStringLiteral("amount1"), .caption = QStringLiteral("已付金额"), .width = 90},
                              {.field = QStringLiteral("yifurmb"), .caption = QStringLiteral("已付人民币"), .width = 90, .footer = forms::Footer::Sum},
                              {.field = QStringLiteral("amount2"), .caption = QStringLiteral("应付金额"), .width = 90},
                              {.field = QStringLiteral("yingfurmb"), .caption = QStringLiteral("应付人民币"), .width = 90, .footer = forms::Footer::Sum},
                              {.field = QStringLiteral("wdate"), .caption = QStringLiteral("支付日期"), .width = 90},
                              {.field = QStringLiteral("cust_id"), .caption = QStringLiteral("相关单位"), .width = 110}});
    pages_->addTab(grid, QStringLiteral("支付费用明细"));
    grids_ << grid;
}

// Names follow the visible page: invoice X1 on the second tab suggests the file name X1收汇明细, while
// the sheet's title is the window title, a space and the tab text.
void TfrmFukuanMX::exportPage()
{
    forms::LineGrid *g = grid(pages_->currentIndex());
    if (!g)
        return;
    const QString title = windowTitle() + QStringLiteral(" ") + pages_->tabText(pages_->currentIndex());
    const QString path = chooseOutputFile(this, QStringLiteral("打印"), invoice_ + pages_->tabText(pages_->currentIndex()));
    if (path.isEmpty())
        return;
    QString error;
    if (!gridout::exportXlsx(gridout::fromView(g->view(), title), path, &error)) {
        showMessage(this, windowTitle(), error);
        return;
    }
    if (!openOutputFile(path))
        showMessage(this, windowTitle(), QStringLiteral("Excel 出错"));
}

// Does nothing when the summary is absent, closed or empty, or when there is no data module. The
// price right decides whether the window opens; the export right is asked later, inside it.
void showPaymentDetails(Dataset *summary, const ItemRights &rights, QWidget *parent)
{
    if (!summary || !summary->isOpen() || summary->isEmpty() || !dtmdlDocument)
        return;
    if (!rights.price) {
        showMessage(parent, QStringLiteral("操作提示"), QStringLiteral("您没有查看的权限"));
        return;
    }
    // Kept before the dialog runs, because the requery afterwards may lose the current row; the
    // same value then finds the invoice again.
    const QVariant key = summary->value(QStringLiteral("外销发票"));
    TfrmFukuanMX dlg({key.toString(), summary->str(QStringLiteral("部门")), summary->str(QStringLiteral("业务员")), rights},
                     dtmdlDocument->rules(), parent);
    runPaymentDialog(dlg);
    // The paid and payable columns of the page, fresh, on the same invoice.
    if (summary->requery())
        summary->locate(QStringLiteral("外销发票"), key);
}

} // namespace kv::shipping
