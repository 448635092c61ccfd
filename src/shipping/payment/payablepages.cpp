#include "shipping/payment/payablepages.h"

#include "data/documentdata.h"
#include "data/engine/dataset.h"
#include "data/rules/paymentrules.h"
#include "forms/changeguard.h"
#include "forms/messages.h"
#include "forms/pagegrid.h"
#include "lists/listpage.h"
#include "lists/recordcommands.h"
#include "shipping/document/kprqdialog.h"
#include "shipping/payment/fukuanmx.h"
#include "shipping/payment/paymentdialogs.h"
#include "shipping/payment/paymentlogic.h"

#include <QAction>
#include <QDate>
#include <QTableView>

namespace kv::shipping {

namespace {

const QString kTitle = QStringLiteral("操作提示");

// A dataset of the window's own over `sfmx` that reads no row: the new row is appended.
Dataset *newPaymentRows(QObject *owner)
{
    auto *rows = new Dataset(dtmdlDocument->ADOConnection1, QStringLiteral("adodtstPayment"), owner);
    rows->setBatch(true);
    rows->setSql(QStringLiteral("select * from sfmx where id=:n"));
    rows->setParam(QStringLiteral("n"), -1);
    rules::installPaymentRules(*rows, {}, dtmdlDocument->rules());
    return rows;
}

// The page's rows read again, back on the row the command acted on.
void rereadOnRow(Dataset *list, const QString &field, const QVariant &key)
{
    if (!list || !list->requery())
        return;
    list->locate(field, key);
}

bool refused(const lists::RecordRequest &r)
{
    if (!r.list || !r.list->isOpen() || r.list->isEmpty() || !dtmdlDocument)
        return true;
    if (const auto refusal = payableEditRefusal(r.rights, r.list->str(QStringLiteral("depart")), r.list->str(QStringLiteral("salesman")))) {
        showMessage(r.parent, kTitle, *refusal);
        return true;
    }
    return false;
}

// What Edit of a payable or receivable row registers: the open amount it checks, the
// question when nothing is open any more, the row's key and how the new row is filled.
struct NewRowEdit {
    const char *openField;
    const char *question;
    const char *keyField;
    std::function<void(Dataset &rows, const Dataset &list)> fill;
};

// Runs a row dialog on a new row of its own, filled from the page row; "确定" writes the row.
// The page is read again on its row afterwards.
template <class D, class... A>
void editWithNewRow(const lists::RecordRequest &r, const NewRowEdit &e, A... args)
{
    if (refused(r))
        return;
    Dataset *list = r.list;
    if (list->num(QString::fromUtf8(e.openField)) <= 0 && !askYesNo(r.parent, kTitle, QString::fromUtf8(e.question)))
        return;
    const QString keyField = QString::fromUtf8(e.keyField);
    const QVariant key = list->value(keyField);
    {
        QObject owner;
        Dataset *rows = newPaymentRows(&owner);
        DbError err;
        if (!rows->open(&err)) {
            showMessage(r.parent, kTitle, err.message);
            return;
        }
        e.fill(*rows, *list);
        D dlg(rows, args..., r.parent);
        dlg.setWrites([rows] { return paymentWrites(*rows, {}); });
        runPaymentDialog(dlg);
        rows->cancelBatch();
    }
    rereadOnRow(list, keyField, key);
}

void editGoodsPayable(const lists::RecordRequest &r)
{
    editWithNewRow<TfrmHuokuan>(r, {"payamount", "应付款已经小于零，是否继续付款？", "key_id",
                                    [](Dataset &rows, const Dataset &list) { appendGoodsPayment(rows, list, dtmdlDocument->rules()); }},
                                true);
}

void editReceivable(const lists::RecordRequest &r)
{
    editWithNewRow<TfrmYingshouhui>(r, {"amtbalance", "应收外汇已经小于零，是否继续登记？", "invoice_id",
                                        [](Dataset &rows, const Dataset &list) { appendReceipt(rows, list); }});
}

void editFeesPayable(const lists::RecordRequest &r)
{
    if (!r.list || !r.list->isOpen() || r.list->isEmpty() || !dtmdlDocument)
        return;
    Dataset *list = r.list;
    if (const auto refusal = payableEditRefusal(r.rights, list->str(QStringLiteral("部门")), list->str(QStringLiteral("业务员")))) {
        showMessage(r.parent, kTitle, *refusal);
        return;
    }
    const QVariant key = list->value(QStringLiteral("外销发票"));
    TfrmYunbaofei dlg({key.toString().trimmed(), list->str(QStringLiteral("业务员")), list->str(QStringLiteral("部门"))}, r.parent);
    runPaymentDialog(dlg);
    rereadOnRow(list, QStringLiteral("外销发票"), key);
}

// The goods-payable page with its grid's menu: "编辑开票日期" (the VAT invoice dates of the
// row's purchase contract in its invoice) and "输入扣款" (the contract's deduction); the page
// is read again on its row afterwards.
class GoodsPayablePage : public lists::GenericListPage {
public:
    explicit GoodsPayablePage(QWidget *parent) : GenericListPage(QStringLiteral("应付货款"), parent)
    {
        if (!grid())
            return;
        QTableView *view = grid()->view();
        view->setContextMenuPolicy(Qt::ActionsContextMenu);
        QAction *dates = new QAction(QStringLiteral("编辑开票日期"), view);
        dates->setObjectName(QStringLiteral("N51"));
        connect(dates, &QAction::triggered, this, [this] { onRow([this](Dataset &row) {
            TfrmKprq1 dlg(window(), dtmdlDocument->ADOConnection1, row.str(QStringLiteral("invoice_id")),
                          row.str(QStringLiteral("购货合同")), rights());
            runPaymentDialog(dlg);
        }); });
        QAction *deduction = new QAction(QStringLiteral("输入扣款"), view);
        deduction->setObjectName(QStringLiteral("N63"));
        connect(deduction, &QAction::triggered, this, [this] { onRow([this](Dataset &row) {
            TfrmKoukuan::open({row.str(QStringLiteral("invoice_id")), row.str(QStringLiteral("购货合同")), row.str(QStringLiteral("supplier"))},
                              rights(), window());
        }); });
        view->addActions({dates, deduction});
    }

private:
    void onRow(const std::function<void(Dataset &)> &run)
    {
        Dataset *list = dataset();
        if (!list || !list->isOpen() || list->isEmpty() || !dtmdlDocument)
            return;
        const QVariant key = list->value(QStringLiteral("key_id"));
        run(*list);
        rereadOnRow(list, QStringLiteral("key_id"), key);
    }
};

} // namespace

std::optional<QString> payableEditRefusal(const ItemRights &rights, const QString &depart, const QString &salesman)
{
    const forms::GuardContext g = forms::GuardContext::current(rights);
    if (rights.modify && forms::withinModifyScope(rights.modifyScope, {QString(), depart, salesman}, g.currentDepart, g.currentUser))
        return std::nullopt;
    return QStringLiteral("你没有编辑的权限，请与管理员联系。");
}

void appendGoodsPayment(Dataset &rows, const Dataset &payable, const rules::RuleContext &ctx)
{
    const auto from = [&payable](const char *f) { return payable.value(QString::fromUtf8(f)); };
    rows.append();
    rows.setValue(QStringLiteral("wdate"), ctx.currentDate());
    rows.setValue(QStringLiteral("cust_id"), from("cust_id"));
    rows.setValue(QStringLiteral("invoice_id"), from("invoice_id"));
    rows.setValue(QStringLiteral("salesman"), from("salesman"));
    rows.setValue(QStringLiteral("depart"), from("depart"));
    rows.setValue(QStringLiteral("wxht_id"), from("wxht"));
    rows.setValue(QStringLiteral("item"), kPaid);
    rows.setValue(QStringLiteral("descriptio"), QStringLiteral("货款"));
    rows.setValue(QStringLiteral("cntr_id"), from("购货合同"));
    rows.setValue(QStringLiteral("curency"), from("curency")); // its rule sets the rates
    rows.setValue(QStringLiteral("addtaxno"), from("taxinvoice"));
    if (ctx.setting) {
        rows.setValue(QStringLiteral("addtax"), ctx.setting(QStringLiteral("addtax")));
        rows.setValue(QStringLiteral("taxrate"), ctx.setting(QStringLiteral("taxrate")));
    }
    rows.setValue(QStringLiteral("amount"), from("payamount"));
    rows.post();
}

void appendReceipt(Dataset &rows, const Dataset &receivable)
{
    const auto from = [&receivable](const char *f) { return receivable.value(QString::fromUtf8(f)); };
    rows.append();
    rows.setValue(QStringLiteral("salesman"), from("salesman"));
    rows.setValue(QStringLiteral("depart"), from("depart"));
    rows.setValue(QStringLiteral("cust_id"), from("cust_id"));
    rows.setValue(QStringLiteral("wdate"), QDate::currentDate());
    rows.setValue(QStringLiteral("invoice_id"), from("invoice_id"));
    rows.setValue(QStringLiteral("descriptio"), QStringLiteral("结汇款"));
    rows.setValue(QStringLiteral("item"), QStringLiteral("收入"));
    rows.setValue(QStringLiteral("wxht_id"), from("cntr_id"));
    rows.setValue(QStringLiteral("curency"), from("curency"));
    rows.setValue(QStringLiteral("amount"), from("amtbalance"));
    rows.post();
}

void installPayablePages()
{
    registerPage(QStringLiteral("应付货款"), [](QWidget *parent) { return new GoodsPayablePage(parent); });
    lists::registerEditor(500, editGoodsPayable);
    lists::registerEditor(501, editReceivable);
    lists::registerEditor(502, editFeesPayable);
    lists::registerExecutionView(99, [](const lists::RecordRequest &r) { showPaymentDetails(r.list, r.rights, r.parent); });
}

} // namespace kv::shipping
