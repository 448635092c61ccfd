#include "shipping/payment/payablepages.h"

#include "data/documentdata.h"
#include "data/engine/dataset.h"
#include "data/rules/paymentrules.h"
#include "forms/changeguard.h"
#include "forms/messages.h"
#include "forms/pagegrid.h"
#include "lists/listpage.h"
#include "lists/recordcommands.h"
#include "lists/rowrights.h"
#include "shipping/document/kprqdialog.h"
#include "shipping/payment/fukuanmx.h"
#include "shipping/payment/paymentdialogs.h"
#include "shipping/payment/paymentlogic.h"

#include "data/engine/writegroup.h"
#include "lists/pagemenu.h"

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

// A command of the goods-payable page's menu on its current row; the page is read again on
// that row afterwards.
void onPayableRow(lists::GenericListPage *page, const std::function<void(Dataset &)> &run)
{
    Dataset *list = page->dataset();
    if (!list || !list->isOpen() || list->isEmpty() || !dtmdlDocument)
        return;
    const QVariant key = list->value(QStringLiteral("key_id"));
    run(*list);
    rereadOnRow(list, QStringLiteral("key_id"), key);
}

// "清除扣款": asks first, then clears the deduction of the row's purchase contract.
void clearRowDeduction(lists::GenericListPage *page)
{
    Dataset *list = page->dataset();
    if (!list || !list->isOpen() || list->isEmpty() || !dtmdlDocument)
        return;
    const QString title = QStringLiteral("清除扣款");
    if (const auto refusal = payableEditRefusal(page->rights(), list->str(QStringLiteral("depart")), list->str(QStringLiteral("salesman")))) {
        showMessage(page, title, *refusal);
        return;
    }
    if (!askYesNo(page, title, QStringLiteral("确定要清除扣款吗？")))
        return;
    onPayableRow(page, [page, &title](Dataset &row) {
        DbError err;
        if (!clearDeduction(row.db(), row.str(QStringLiteral("购货合同")), &err))
            showMessage(page, title, err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
    });
}

// The goods-payable grid's menu: "编辑开票日期" (the VAT invoice dates of the row's purchase
// contract in its invoice), "清除扣款" and "输入扣款" (the contract's deduction).
void registerGoodsPayableMenu()
{
    lists::registerPageMenuItem(500, {.caption = QStringLiteral("编辑开票日期"), .run = [](lists::GenericListPage *page) {
        onPayableRow(page, [page](Dataset &row) {
            TfrmKprq1 dlg(page->window(), dtmdlDocument->ADOConnection1, row.str(QStringLiteral("invoice_id")),
                          row.str(QStringLiteral("购货合同")), page->rights());
            runPaymentDialog(dlg);
        });
    }});
    lists::registerPageMenuItem(500, {.caption = QStringLiteral("清除扣款"), .run = clearRowDeduction});
    lists::registerPageMenuItem(500, {.caption = QStringLiteral("输入扣款"), .run = [](lists::GenericListPage *page) {
        onPayableRow(page, [page](Dataset &row) {
            TfrmKoukuan::open({row.str(QStringLiteral("invoice_id")), row.str(QStringLiteral("购货合同")), row.str(QStringLiteral("supplier"))},
                              page->rights(), page->window());
        });
    }});
    // "收付款登记" of the business summary: the payment details of the row's invoice.
    lists::registerPageMenuItem(99, {.caption = QStringLiteral("收付款登记"),
                                     .run = [](lists::GenericListPage *page) { page->executeContract(); }});
}

} // namespace

std::optional<QString> payableEditRefusal(const ItemRights &rights, const QString &depart, const QString &salesman)
{
    return lists::rowEditRefusal(rights, depart, salesman);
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

bool clearDeduction(const Db &db, const QString &purchaseContract, DbError *err)
{
    const QString contract = purchaseContract.trimmed();
    if (contract.isEmpty())
        return true;
    const QVariantMap key{{QStringLiteral("c"), contract}};
    return writeTogether(db, {{QStringLiteral("合同扣款"), [&](DbError *e) {
                                   return bool(db.exec(QStringLiteral("update contract set 扣款=0 where cntr_id=:c"), key, e));
                               }},
                              {QStringLiteral("付款扣款"), [&](DbError *e) {
                                   return bool(db.exec(QStringLiteral("update sfmx set koukuan=0 where cntr_id=:c"), key, e));
                               }}},
                         nullptr, err);
}

void installPayablePages()
{
    registerGoodsPayableMenu();
    lists::registerEditor(500, editGoodsPayable);
    lists::registerEditor(501, editReceivable);
    lists::registerEditor(502, editFeesPayable);
    lists::registerExecutionView(99, [](const lists::RecordRequest &r) { showPaymentDetails(r.list, r.rights, r.parent); });
    // The buttons of the goods columns open the payment details of their row, as do those of
    // the receipts and the other fees, which run "履约" (the same window on this page).
    for (const char *field : {"进仓金额", "已付货款", "应付货款", "已结汇款", "其他费用"})
        lists::registerButtonColumn(99, QString::fromUtf8(field),
                                    [](lists::GenericListPage *page, const QString &) { page->executeContract(); });
}

} // namespace kv::shipping
