// The payments page of the shipping-document editor: the document's receipts and payments,
// entered and changed in the register (TfrmPayment), which writes them.
#include "data/documentdata.h"
#include "data/session.h"
#include "forms/messages.h"
#include "shipping/document/documentedit.h"
#include "shipping/document/documentparts.h"
#include "shipping/payment/paymentedit.h"

#include <QDate>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

namespace kv::shipping {

QList<forms::LineColumn> documentPaymentColumns()
{
    return {{.field = QStringLiteral("wdate"), .caption = QStringLiteral("日期"), .width = 90},
            {.field = QStringLiteral("item"), .caption = QStringLiteral("收支"), .width = 50},
            {.field = QStringLiteral("curency"), .caption = QStringLiteral("币种"), .width = 50},
            {.field = QStringLiteral("amount"), .caption = QStringLiteral("原币金额"), .width = 100},
            {.field = QStringLiteral("rate"), .caption = QStringLiteral("汇率"), .width = 70},
            {.field = QStringLiteral("rmb1"), .caption = QStringLiteral("折人民币"), .width = 100},
            {.field = QStringLiteral("descriptio"), .caption = QStringLiteral("款项"), .width = 90},
            {.field = QStringLiteral("cust_id"), .caption = QStringLiteral("相关单位"), .width = 110}};
}

forms::LineGrid *addPaymentsGrid(QWidget *host, QBoxLayout *layout, Dataset *rows)
{
    auto *grid = new forms::LineGrid(host);
    grid->setObjectName(QStringLiteral("dxDBGrid2"));
    grid->setColumns(rows, documentPaymentColumns());
    grid->setReadOnly(true);
    grid->setAccessibleCaption(QStringLiteral("实际收付登记"));
    layout->addWidget(grid);
    auto *hidden = new QLabel(QStringLiteral("您没有查看实际收付登记的权限。"), host);
    hidden->setObjectName(QStringLiteral("PaymentsHidden"));
    hidden->setAlignment(Qt::AlignCenter);
    hidden->hide();
    layout->addWidget(hidden);
    return grid;
}

void showPaymentsGrid(forms::LineGrid *grid, bool visible)
{
    grid->setVisible(visible);
    if (auto *notice = grid->parentWidget()->findChild<QLabel *>(QStringLiteral("PaymentsHidden")))
        notice->setVisible(!visible);
}

QWidget *TfrmDocument1::buildPaymentsPage(QWidget *parent)
{
    auto *host = new QWidget(parent);
    host->setObjectName(QStringLiteral("TabSheet5"));
    auto *v = new QVBoxLayout(host);
    auto *bar = new QToolBar(host);
    bar->setObjectName(QStringLiteral("PaymentBar"));
    bar->addAction(QStringLiteral("增加一行"), this, [this] { addPayment(); })->setObjectName(QStringLiteral("PaymentAdd"));
    bar->addAction(QStringLiteral("修改"), this, [this] { editPayment(); })->setObjectName(QStringLiteral("PaymentEdit"));
    v->addWidget(bar);
    Dataset *rows = dtmdlDocument->dataset(QStringLiteral("adodtstPayment"));
    payments_ = addPaymentsGrid(host, v, rows);
    // A double click opens the register on the row under the mouse.
    connect(payments_, &forms::LineGrid::rowActivated, this, [this](int row) {
        if (Dataset *rows = payments_->dataset(); rows && rows->isOpen() && row >= 0 && rows->moveTo(row))
            editPayment();
    });
    return host;
}

void TfrmDocument1::showPayments(bool visible)
{
    if (!payments_)
        return;
    showPaymentsGrid(payments_, visible);
    if (QWidget *bar = payments_->parentWidget()->findChild<QWidget *>(QStringLiteral("PaymentBar")))
        bar->setVisible(visible);
}

void TfrmDocument1::addPayment()
{
    if (!payments_ || payments_->isHidden() || number().isEmpty())
        return;
    if (isReadOnly()) {
        showMessage(this, messageTitle(), readOnlyText());
        return;
    }
    Dataset *rows = payments_->dataset();
    if (!rows->isOpen())
        return;
    appendPayment(*rows, {number(), QDate::currentDate(), session().CurrentUserName, session().CurrentDepart}, dtmdlDocument->rules());
    openPaymentRegister();
}

void TfrmDocument1::editPayment()
{
    if (!payments_ || payments_->isHidden())
        return;
    Dataset *rows = payments_->dataset();
    if (!rows->isOpen() || rows->isEmpty())
        return;
    openPaymentRegister();
}

void TfrmDocument1::openPaymentRegister()
{
    // The rows belong to this document: its department and salesman, and its state.
    const PaymentOwner owner{forms::RecordFacts::of(*document_), isReadOnly()};
    TfrmPayment *w = TfrmPayment::openOnRows(payments_->dataset(), rights(), this, owner);
    paymentWindow_ = w;
    // The rows are read again once the register is gone, not while it is being destroyed: its
    // fields and its row handler still listen to the rows until its base class has finished.
    connect(w, &QObject::destroyed, this, [this] {
        paymentWindow_ = nullptr;
        QMetaObject::invokeMethod(this, &TfrmDocument1::reloadPayments, Qt::QueuedConnection);
    });
}

void TfrmDocument1::reloadPayments()
{
    Dataset *rows = payments_ ? payments_->dataset() : nullptr;
    // Not while the register works on the rows, nor over rows it could not write.
    if (!rows || !rows->isOpen() || paymentWindow_ || rows->hasPendingChanges())
        return;
    const QVariant id = rows->isEmpty() ? QVariant() : rows->value(QStringLiteral("id"));
    if (rows->requery() && id.isValid())
        rows->locate(QStringLiteral("id"), id);
}

} // namespace kv::shipping
