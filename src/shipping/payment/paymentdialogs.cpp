/*
 * Dialogs that edit one payment row, pick an invoice, list an invoice's fees or set a contract's
 * deduction. The row dialogs share a base that snapshots the current row and binds a form to it;
 * "确定" runs prepareConfirm and then, if a write list was set, writes it in one transaction, while
 * "放弃" puts the snapshot back. Without a write list the dialog only accepts and saving is left to
 * the opener. The fee list appends a payment to a set of its own and hands it to the payee dialog.
 * The invoice picker is not modal and delivers its row to a target later.
 */
#include "shipping/payment/paymentdialogs.h"

#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/engine/dataset.h"
#include "data/rules/paymentrules.h"
#include "forms/changeguard.h"
#include "forms/dosmove.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "forms/messages.h"
#include "shipping/payment/paymentlogic.h"

#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace kv::shipping {

using forms::Control;

namespace {

// Built on first use, so it can be set or read at any time during start-up. Empty means that
// dialogs run by exec().
DialogRunner &runner()
{
    static DialogRunner r;
    return r;
}

// Suppliers and service providers, typed by number or name (there may be many thousands).
forms::LookupSource partnersOf(const Db &db, const QString &where, const QString &title)
{
    // The conditions passed as `where` name their columns with the alias "c", so the alias in the
    // table text must stay. A match on the short or full name still yields cust_id, which is what
    // the payment row stores.
    return forms::LookupSource{db, QStringLiteral("customer c"), where, {}, QStringLiteral("c.cust_id"),
                               {QStringLiteral("c.brief"), QStringLiteral("c.customer")}, title};
}

// The partner picker writing the party into the current row.
void pickPartner(QWidget *parent, Dataset *rows, const QString &kind)
{
    auto target = std::make_shared<forms::FieldPickTarget>(rows, QStringLiteral("cust_id"), QStringLiteral("cust_id"));
    forms::openPicker(QStringLiteral("TfrmCustlist"), parent, target, {{QStringLiteral("kind"), kind}, {QStringLiteral("module"), QStringLiteral("收付款登记")}});
}

// Ends the edit of the focused control, so that its value reaches its field.
void commitFocus(QWidget *window)
{
    // Losing the focus is what ends an edit; giving it back leaves the cursor where the user had
    // it. Pressing a default button from the keyboard does not move the focus, so without this the
    // last value typed could still sit in the control when the row is checked and posted.
    if (QWidget *fw = window->focusWidget()) {
        fw->clearFocus();
        fw->setFocus();
    }
}

} // namespace

void setPaymentDialogRunner(DialogRunner r) { runner() = std::move(r); }

// Callers build the dialog on the stack, so a replacement runner must be finished with it when it
// returns. Its result is passed on in place of the one from exec().
int runPaymentDialog(QDialog &dialog) { return runner() ? runner()(dialog) : dialog.exec(); }

// Switches the refund calculation of `rows` on or off. The shared register set is recognised by
// its address and switched through dtmdlDocument; any other set, such as the one-row set of the
// payable page, has its rules installed again with the flag. Without dtmdlDocument those rules get
// an empty context.
void setGoodsPaymentMode(Dataset &rows, bool on)
{
    if (dtmdlDocument && dtmdlDocument->dataset(QStringLiteral("adodtstPayment")) == &rows) {
        dtmdlDocument->setGoodsPaymentMode(on);
        return;
    }
    rules::PaymentRuleOptions options;
    options.goodsPayment = on;
    rules::installPaymentRules(rows, options, dtmdlDocument ? dtmdlDocument->rules() : rules::RuleContext{});
}

// ---- a dialog on the register's row ------------------------------------------------------------

PaymentRowDialog::PaymentRowDialog(const QString &title, Dataset *rows, QWidget *parent) : QDialog(parent), rows_(rows)
{
    setWindowTitle(title);
    // A row dialog may live on the stack, as the payee dialog does in registerPayment, so closing
    // must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    wasEditing_ = rows->state() == DsState::Edit || rows->state() == DsState::Insert;
    // Taken before the form exists, so no control can have touched the values yet. Only fields of
    // kind Data are kept; others are not put back by abandon. The snapshot holds no key of its
    // row: the dataset must still stand on the same row when abandon runs, or another row would
    // receive these values.
    for (const QString &f : rows->fieldNames())
        if (rows->fieldDef(rows->fieldIndex(f)).kind == FieldKind::Data)
            snapshot_.insert(f, rows->value(f));
    form_ = new forms::Form(rows, this);
}

// To be called by a derived constructor after it has created its QVBoxLayout. The layout is looked
// up here, and with none the buttons would be created but placed nowhere. The tab order calls need
// the buttons too, so they come after this.
void PaymentRowDialog::addButtons()
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_ = new QPushButton(QStringLiteral("确定"), this);
    ok_->setObjectName(QStringLiteral("btnOK"));
    cancel_ = new QPushButton(QStringLiteral("放弃"), this);
    cancel_->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    if (auto *v = qobject_cast<QVBoxLayout *>(layout()))
        v->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, &PaymentRowDialog::confirm);
    connect(cancel_, &QPushButton::clicked, this, &PaymentRowDialog::abandon);
    ok_->setDefault(true);
}

// Confirms in a fixed order: end the open edit, let prepareConfirm check and post, then write. A
// failure at either of the last two steps returns before accept(), so the dialog stays open with
// what was typed and the user can try again.
void PaymentRowDialog::confirm()
{
    commitFocus(this);
    if (!prepareConfirm())
        return;
    // With no write list nothing reaches the database here; the opener keeps the changed row and
    // saves it.
    if (writes_) {
        DbError err;
        QString failed;
        // The list is built only now, after prepareConfirm, so it is made from the posted row and
        // from any row that prepareConfirm added.
        if (!writeTogether(rows_->db(), writes_(), &failed, &err)) {
            // Rows that prepareConfirm added are taken back before the message appears, so the set
            // is already in order while the user reads it.
            confirmFailed();
            QString text = err.message;
            // A step called "扣款" that fails with "x" reads 保存“扣款”时出错：x. Without a step name the
            // message stands alone, and a cause, when there is one, follows on a line of its own.
            if (!failed.isEmpty())
                text = QStringLiteral("保存“%1”时出错：%2").arg(failed, err.message);
            if (!err.cause.isEmpty())
                text += QLatin1Char('\n') + err.cause;
            showMessage(this, windowTitle(), text);
            return;
        }
    }
    accept();
}

void PaymentRowDialog::abandon()
{
    // That row as it was when the dialog opened; the other rows keep what they hold.
    if (rows_ && rows_->isOpen() && !rows_->isEmpty()) {
        // Fields that still hold their old value are left alone: if only the amount went from 100
        // to 120, only the amount is set back to 100.
        for (auto it = snapshot_.cbegin(); it != snapshot_.cend(); ++it)
            if (rows_->value(it.key()) != it.value())
                rows_->setCalc(it.key(), it.value());
        // An edit that began inside the dialog is closed here, now with the old values. If the row
        // was already being edited when the dialog opened, that edit stays open for whoever
        // started it.
        if (!wasEditing_ && (rows_->state() == DsState::Edit || rows_->state() == DsState::Insert))
            rows_->post();
    }
    reject();
}

// ---- goods payment ------------------------------------------------------------------------------

TfrmHuokuan::TfrmHuokuan(Dataset *rows, bool payableRow, QWidget *parent) : PaymentRowDialog(QStringLiteral("货款登记"), rows, parent)
{
    setObjectName(QStringLiteral("frmHuokuan"));
    // While this window is open an amount change of a goods payment computes its refund.
    setGoodsPaymentMode(*rows, true);
    const Db db = rows->db();
    auto *v = new QVBoxLayout(this);
    // The unit and currency lists come from dtmdlBusiness and are null without it. The converted
    // amount and the refund are read-only because they are results of the other fields. The typed
    // factory search accepts two supplier classes.
    QWidget *fields = form_->build({
        {.caption = QStringLiteral("付款日期"), .field = QStringLiteral("wdate"), .control = Control::Date},
        {.caption = QStringLiteral("外销发票"), .field = QStringLiteral("invoice_id")},
        {.caption = QStringLiteral("工厂名称"), .field = QStringLiteral("cust_id"), .control = Control::Search,
         .search = partnersOf(db, QStringLiteral("c.fenlei in ('供应商','材料供应商')"), QStringLiteral("工厂名称")),
         .button = QStringLiteral("..."), .onButton = [this] { pickFactory(); }, .buttonObjectName = QStringLiteral("SpeedButton1")},
        {.caption = QStringLiteral("购货合同"), .field = QStringLiteral("cntr_id")},
        {.caption = QStringLiteral("产品名称"), .field = QStringLiteral("commodity")},
        {.caption = QStringLiteral("数    量"), .field = QStringLiteral("quantity"), .control = Control::Number},
        {.caption = QStringLiteral("单位"), .field = QStringLiteral("unit"), .control = Control::Lookup, .list = dtmdlBusiness ? dtmdlBusiness->dataset(QStringLiteral("adodtstUnit")) : nullptr,
         .listKey = QStringLiteral("unit_e")},
        {.caption = QStringLiteral("币种"), .field = QStringLiteral("curency"), .control = Control::Lookup, .list = dtmdlBusiness ? dtmdlBusiness->adodtstCurency : nullptr,
         .listKey = QStringLiteral("curency")},
        {.caption = QStringLiteral("金额"), .field = QStringLiteral("amount"), .control = Control::Number, .objectName = QStringLiteral("DBEdit9")},
        {.caption = QStringLiteral("汇    率"), .field = QStringLiteral("rate"), .control = Control::Number},
        {.caption = QStringLiteral("折人民币"), .field = QStringLiteral("rmb"), .readOnly = forms::Always},
        {.caption = QStringLiteral("增值税发票号码"), .field = QStringLiteral("addtaxno")},
        {.caption = QStringLiteral("开票日期"), .field = QStringLiteral("kprq"), .control = Control::Date},
        {.caption = QStringLiteral("增值税率%"), .field = QStringLiteral("addtax"), .control = Control::Number},
        {.caption = QStringLiteral("退税率 %"), .field = QStringLiteral("taxrate"), .control = Control::Number},
        {.caption = QStringLiteral("退 税 款"), .field = QStringLiteral("tax"), .readOnly = forms::Always},
        {.caption = QStringLiteral("备    注"), .field = QStringLiteral("remark"), .span = 3},
    }, 2, this);
    v->addWidget(fields);
    // The deduction of this payment, in its currency: empty or a number ("确定" says when not).
    auto *row = new QFormLayout;
    // This edit is not bound to the dataset. Its text goes to CalculateTaxReturn as typed, which
    // is why prepareConfirm has to check it first.
    deduction_ = new QLineEdit(this);
    deduction_->setObjectName(QStringLiteral("Edit1"));
    // NULL is shown as empty, so that no deduction can be told from a deduction of 0. The 15
    // digits matter: with the default of 6, 1234567.89 would appear as 1.23457e+06 and be read
    // back as a different amount.
    deduction_->setText(rows->isNull(QStringLiteral("koukuan")) ? QString() : QString::number(rows->num(QStringLiteral("koukuan")), 'g', 15));
    auto *label = new QLabel(QStringLiteral("扣款"), this);
    label->setBuddy(deduction_);
    deduction_->setAccessibleName(QStringLiteral("扣款"));
    row->addRow(label, deduction_);
    v->addLayout(row);
    // The refund is hidden but its field is still calculated. The invoice date is shown only when
    // the dialog is not opened for a payable row; page 500 passes true and so does not show it.
    form_->setFieldVisible(QStringLiteral("tax"), false);
    form_->setFieldVisible(QStringLiteral("kprq"), !payableRow);
    addButtons();
    // The refund follows the VAT and refund rates as they are typed.
    for (const char *f : {"addtax", "taxrate"})
        if (auto *edit = form_->controlAs<QLineEdit>(QString::fromLatin1(f)))
            connect(edit, &QLineEdit::editingFinished, this, [this] { CalculateTaxReturn(*rows_, deduction_->text()); });
    // Each call puts its second widget directly after its first, so the calls must run from front
    // to back. The deduction edit is not one of the form's controls and has to be linked in by
    // hand between the last field and "确定".
    setTabOrder(form_->controls().constLast(), deduction_);
    setTabOrder(deduction_, okButton());
    setTabOrder(okButton(), cancelButton());
    DosMove::install(this);
}

// The mode belongs to the dataset, which can outlive this window. Left on, later amount changes in
// the register would go on being treated as made in this dialog.
TfrmHuokuan::~TfrmHuokuan()
{
    if (rows_)
        setGoodsPaymentMode(*rows_, false);
}

bool TfrmHuokuan::prepareConfirm()
{
    // Checked before the text is used in the calculation. On a refusal the row is neither
    // recalculated nor posted, and the focus goes to the edit that has to be corrected.
    if (const auto refusal = deductionRefusal(deduction_->text())) {
        showMessage(this, windowTitle(), *refusal);
        deduction_->setFocus();
        return false;
    }
    // Repeated here although the rate edits already trigger it: a change to the deduction alone
    // triggers nothing. It must come before the post, so that the posted row carries the new
    // result.
    CalculateTaxReturn(*rows_, deduction_->text());
    return rows_->post();
}

void TfrmHuokuan::pickFactory() { pickPartner(this, rows_, QStringLiteral("供应商")); }

// ---- payee ----------------------------------------------------------------------------------------

TfrmHuoyun::TfrmHuoyun(Dataset *rows, QWidget *parent) : PaymentRowDialog(QStringLiteral("收款单位信息"), rows, parent)
{
    setObjectName(QStringLiteral("frmHuoyun"));
    auto *v = new QVBoxLayout(this);
    // The kind of payment is read-only: the opener sets it before the dialog appears, as
    // registerPayment does from the chosen fee row.
    v->addWidget(form_->build({
        {.caption = QStringLiteral("收款单位"), .field = QStringLiteral("cust_id"), .control = Control::Search,
         .search = partnersOf(rows->db(), QStringLiteral("c.fenlei='服务商'"), QStringLiteral("收款单位")),
         .button = QStringLiteral("..."), .onButton = [this] { pickPayee(); }, .buttonObjectName = QStringLiteral("SpeedButton1")},
        {.caption = QStringLiteral("相关票据号码"), .field = QStringLiteral("addtaxno")},
        {.caption = QStringLiteral("款    项"), .field = QStringLiteral("descriptio"), .readOnly = forms::Always},
        {.caption = QStringLiteral("外销发票"), .field = QStringLiteral("invoice_id")},
        {.caption = QStringLiteral("支付日期"), .field = QStringLiteral("wdate"), .control = Control::Date},
        {.caption = QStringLiteral("货币"), .field = QStringLiteral("curency"), .control = Control::Lookup,
         .list = dtmdlBusiness ? dtmdlBusiness->adodtstCurency : nullptr, .listKey = QStringLiteral("curency")},
        {.caption = QStringLiteral("支付金额"), .field = QStringLiteral("amount"), .control = Control::Number},
        {.caption = QStringLiteral("人民币汇率"), .field = QStringLiteral("rate"), .control = Control::Number},
        {.caption = QStringLiteral("折人民币"), .field = QStringLiteral("rmb"), .readOnly = forms::Always},
        {.caption = QStringLiteral("备    注"), .field = QStringLiteral("remark"), .span = 3},
    }, 2, this));
    addButtons();
}

void TfrmHuoyun::pickPayee() { pickPartner(this, rows_, QStringLiteral("相关单位")); }

// ---- FX receipt ------------------------------------------------------------------------------------

TfrmYingshouhui::TfrmYingshouhui(Dataset *rows, QWidget *parent) : PaymentRowDialog(QStringLiteral("收汇登记"), rows, parent)
{
    setObjectName(QStringLiteral("frmYingshouhui"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(form_->build({
        {.caption = QStringLiteral("日    期"), .field = QStringLiteral("wdate"), .control = Control::Date},
        {.caption = QStringLiteral("外销发票"), .field = QStringLiteral("invoice_id")},
        {.caption = QStringLiteral("原币币种"), .field = QStringLiteral("curency"), .control = Control::Lookup,
         .list = dtmdlBusiness ? dtmdlBusiness->adodtstCurency : nullptr, .listKey = QStringLiteral("curency")},
        {.caption = QStringLiteral("原币金额"), .field = QStringLiteral("amount"), .control = Control::Number},
        // Typed as text: "确定" says when it is no number.
        {.caption = QStringLiteral("人民币汇率"), .field = QStringLiteral("rate"), .objectName = QStringLiteral("DBEdit5")},
        {.caption = QStringLiteral("折人民币"), .field = QStringLiteral("rmb"), .readOnly = forms::Always},
        {.caption = QStringLiteral("业 务 员"), .field = QStringLiteral("salesman"), .control = Control::Lookup,
         .list = dtmdlBusiness ? dtmdlBusiness->dataset(QStringLiteral("adodtstPerson")) : nullptr, .listKey = QStringLiteral("name")},
        {.caption = QStringLiteral("出口合同"), .field = QStringLiteral("wxht_id")},
        {.caption = QStringLiteral("相关单据号"), .field = QStringLiteral("addtaxno")},
        {.caption = QStringLiteral("备    注"), .field = QStringLiteral("remark")},
    }, 2, this));
    auto *row = new QFormLayout;
    // Starts at 0, which prepareConfirm takes as no charge, so a receipt confirmed without
    // touching this field adds no second row.
    charge_ = new QLineEdit(QStringLiteral("0"), this);
    charge_->setObjectName(QStringLiteral("Edit1"));
    charge_->setAccessibleName(QStringLiteral("银行扣费"));
    auto *label = new QLabel(QStringLiteral("银行扣费"), this);
    label->setBuddy(charge_);
    row->addRow(label, charge_);
    v->addLayout(row);
    addButtons();
    // The receipt and its charge row are written together.
    setWrites([rows] { return paymentWrites(*rows, {}); });
    setTabOrder(form_->controls().constLast(), charge_);
    setTabOrder(charge_, okButton());
    DosMove::install(this);
}

bool TfrmYingshouhui::prepareConfirm()
{
    QWidget *rateEdit = form_->control(QStringLiteral("rate"));
    const auto *rateLine = qobject_cast<QLineEdit *>(rateEdit);
    // The texts are checked as typed, because a rate that is no number need not have reached its
    // field. The field's own value is used only if the rate control is not a line edit.
    const ReceiptCheck c = checkReceipt({charge_->text(), rateLine ? rateLine->text() : rows_->value(QStringLiteral("rate")).toString()});
    if (c.wrong != ReceiptField::None) {
        showMessage(this, windowTitle(), c.message);
        (c.wrong == ReceiptField::Charge ? static_cast<QWidget *>(charge_) : rateEdit)->setFocus();
        return false;
    }
    // The receipt is posted first. If that is refused, no charge row is added and there is nothing
    // to take back.
    if (!rows_->post())
        return false;
    // Remembered for confirmFailed. A charge of 15 adds a second row, written in the same
    // transaction as the receipt; a charge of 0 leaves the receipt alone.
    chargeAdded_ = c.charge != 0;
    if (chargeAdded_)
        appendBankCharge(*rows_, c.charge, c.rate, QDate::currentDate(), dtmdlDocument ? dtmdlDocument->rules() : rules::RuleContext{});
    return true;
}

void TfrmYingshouhui::confirmFailed()
{
    // The charge row goes again; the next "确定" adds it anew.
    if (!chargeAdded_)
        return;
    const int keep = rows_->recNo();
    // An appended charge row is expected at the end. It is removed only if it is still unsaved and
    // carries the bank charge text, so a stored row or the receipt itself is not deleted by
    // mistake.
    rows_->last();
    if (rows_->rowStatus() == RowStatus::Inserted && rows_->str(QStringLiteral("descriptio")) == kBankCharge)
        rows_->remove();
    // The old position may have been the removed row. With the receipt at 0, the charge at 1 and
    // keep at 1, one row is left and min(1, 0) leads back to the receipt.
    rows_->moveTo(std::min(keep, rows_->recordCount() - 1));
    chargeAdded_ = false;
}

// ---- invoice picker ---------------------------------------------------------------------------------

namespace {
// Holds the one open picker. The window deletes itself on close and the QPointer then turns null,
// so a closed picker is not reused.
QPointer<TfrmInvoice> &sharedInvoicePicker()
{
    static QPointer<TfrmInvoice> p;
    return p;
}
} // namespace

TfrmInvoice::TfrmInvoice(forms::PickTargetPtr target, QWidget *parent) : QDialog(parent), target_(std::move(target))
{
    setObjectName(QStringLiteral("frmInvoice"));
    setWindowTitle(QStringLiteral("外销发票"));
    setAttribute(Qt::WA_DeleteOnClose);
    const Db db = dtmdlDocument ? dtmdlDocument->ADOConnection1 : Db();
    // Its own rows, read as the grid scrolls: no shared document set is touched.
    documents_ = new Dataset(db, QStringLiteral("invoices"), this);
    documents_->setReadOnly(true);
    // The grid shows few of these columns, but takeInvoice hands on more. totalnetamt is not
    // selected here: it comes with the receivable rules, so these are installed before its format
    // is set and the set is opened.
    documents_->setSql(QStringLiteral("select invoice_id, cntr_id, curency, checkout, cust_id, salesman, depart, cmethod, totalamt,"
                                      " commission, 扣减费用, 0 as amount, shrq from document order by invoice_id"));
    rules::installReceivableRules(*documents_, dtmdlDocument ? dtmdlDocument->rules() : rules::RuleContext{});
    documents_->setFieldFormat(QStringLiteral("totalnetamt"), QStringLiteral("#,0.00"));
    documents_->open();
    auto *v = new QVBoxLayout(this);
    grid_ = new forms::LineGrid(this);
    grid_->setObjectName(QStringLiteral("dxDBGrid1"));
    grid_->setColumns(documents_, {{.field = QStringLiteral("invoice_id"), .caption = QStringLiteral("外销发票"), .width = 140},
                                   {.field = QStringLiteral("cntr_id"), .caption = QStringLiteral("出口合同"), .width = 140},
                                   {.field = QStringLiteral("curency"), .caption = QStringLiteral("币种"), .width = 60},
                                   {.field = QStringLiteral("totalnetamt"), .caption = QStringLiteral("发票金额"), .width = 110}});
    grid_->setReadOnly(true);
    grid_->setAccessibleCaption(QStringLiteral("外销发票"));
    v->addWidget(grid_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *take = new QPushButton(QStringLiteral("取发票资料"), this);
    take->setObjectName(QStringLiteral("Button1"));
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(take);
    buttons->addWidget(close);
    v->addLayout(buttons);
    connect(take, &QPushButton::clicked, this, &TfrmInvoice::takeInvoice);
    connect(grid_, &forms::LineGrid::rowActivated, this, [this](int) { takeInvoice(); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    resize(520, 420);
}

TfrmInvoice *TfrmInvoice::instance() { return sharedInvoicePicker(); }

// Shows the picker and returns at once; the choice arrives later through takeInvoice. If a picker
// is already open it is kept and only its target is replaced, so the next choice goes to the
// latest caller. In that case `parent` is not used.
TfrmInvoice *TfrmInvoice::pick(QWidget *parent, forms::PickTargetPtr target)
{
    QPointer<TfrmInvoice> &p = sharedInvoicePicker();
    if (p)
        p->target_ = std::move(target);
    else
        p = new TfrmInvoice(std::move(target), parent);
    p->show();
    p->raise();
    p->activateWindow();
    return p;
}

void TfrmInvoice::takeInvoice()
{
    if (documents_->isEmpty())
        return;
    forms::PickRow row;
    // The fields travel under their own names, and the target takes what it needs from them.
    for (const char *f : {"invoice_id", "cntr_id", "curency", "checkout", "cust_id", "salesman", "depart", "totalnetamt"})
        row.insert(QString::fromLatin1(f), documents_->value(QString::fromLatin1(f)));
    QString message;
    // A refused delivery leaves the picker open for another choice. A refusal without a message
    // stays silent.
    if (!forms::deliverPick(target_, row, &message)) {
        if (!message.isEmpty())
            showMessage(this, windowTitle(), message);
        return;
    }
    // Closing also schedules this window for deletion, so it comes last.
    close();
}

// ---- fee list -----------------------------------------------------------------------------------------

TfrmYunbaofei::TfrmYunbaofei(const PageRow &row, QWidget *parent) : QDialog(parent), row_(row)
{
    setObjectName(QStringLiteral("frmYunbaofei"));
    setWindowTitle(QStringLiteral("外销发票:") + row.invoice + QStringLiteral("运保费清单"));
    auto *v = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    QAction *pay = bar->addAction(QStringLiteral("登记运费"), this, &TfrmYunbaofei::registerPayment);
    pay->setObjectName(QStringLiteral("ToolButton1"));
    QAction *quit = bar->addAction(QStringLiteral("退出"), this, &QDialog::close);
    quit->setObjectName(QStringLiteral("ToolButton2"));
    v->addWidget(bar);
    grid_ = new forms::LineGrid(this);
    grid_->setObjectName(QStringLiteral("dxDBGrid1"));
    v->addWidget(grid_);
    resize(760, 380);
    // Without the document module the window is an empty list. loaded_ is not set on this path or
    // after a failed read, and registerPayment does nothing until it is.
    if (!dtmdlDocument)
        return;
    DbError err;
    // The payables are built first and then read with what has been paid; the second call is
    // skipped if the first fails, so err still describes the first failure. The message hangs on
    // the parent because this window is not visible yet.
    if (!dtmdlDocument->YingFuYunbaofei(row.invoice, &err) || !dtmdlDocument->FindFee(row.invoice, &err)) {
        showMessage(parent, windowTitle(), err.message);
        return;
    }
    loaded_ = true;
    grid_->setColumns(fees(), {{.field = QStringLiteral("descriptio"), .caption = QStringLiteral("项目"), .width = 90},
                               {.field = QStringLiteral("curency"), .caption = QStringLiteral("货币"), .width = 50},
                               {.field = QStringLiteral("amount"), .caption = QStringLiteral("金额"), .width = 90},
                               {.field = QStringLiteral("amount1"), .caption = QStringLiteral("已付金额"), .width = 90},
                               {.field = QStringLiteral("amount2"), .caption = QStringLiteral("应付金额"), .width = 90},
                               {.field = QStringLiteral("wdate"), .caption = QStringLiteral("支付日期"), .width = 90},
                               {.field = QStringLiteral("cust_id"), .caption = QStringLiteral("相关单位"), .width = 110},
                               {.field = QStringLiteral("rate"), .caption = QStringLiteral("汇率"), .hidden = true},
                               {.field = QStringLiteral("rmb"), .caption = QStringLiteral("折人民币"), .hidden = true},
                               {.field = QStringLiteral("yifurmb"), .caption = QStringLiteral("已付人民币"), .hidden = true},
                               {.field = QStringLiteral("yingfurmb"), .caption = QStringLiteral("应付人民币"), .hidden = true}});
    grid_->setReadOnly(true);
    grid_->setAccessibleCaption(QStringLiteral("运保费清单"));
    connect(grid_, &forms::LineGrid::rowActivated, this, [this](int) { registerPayment(); });
    // The fee payments are rows of their own, never the shared register set's.
    payments_ = new Dataset(dtmdlDocument->ADOConnection1, QStringLiteral("adodtstPayment"), this);
    payments_->setBatch(true);
    payments_->setSql(QStringLiteral("select * from sfmx where id=:n"));
    // No row is expected under -1: the set opens empty but with the columns of sfmx, ready for the
    // append in registerPayment. In batch mode the new row waits until the payee dialog writes it.
    payments_->setParam(QStringLiteral("n"), -1);
    rules::installPaymentRules(*payments_, {}, dtmdlDocument->rules());
}

Dataset *TfrmYunbaofei::fees() const { return dtmdlDocument ? dtmdlDocument->dataset(QStringLiteral("adodtstFee")) : nullptr; }

// Registers a payment for the current fee row: fills a new row from it, lets the user complete it
// in the payee dialog, then reads the paid amounts again.
void TfrmYunbaofei::registerPayment()
{
    Dataset *fee = fees();
    if (!loaded_ || !fee || fee->isEmpty())
        return;
    // An open amount of 120 goes straight on; 0 or -30 asks first, and a "no" ends here before any
    // row exists.
    if (fee->num(QStringLiteral("amount2")) <= 0
        && !askYesNo(this, windowTitle(), QStringLiteral("应付款已经小于零，是否继续付款？")))
        return;
    DbError err;
    if (!payments_->open(&err)) {
        showMessage(this, windowTitle(), err.message);
        return;
    }
    payments_->append();
    payments_->setValue(QStringLiteral("wdate"), QDate::currentDate());
    payments_->setValue(QStringLiteral("invoice_id"), row_.invoice);
    payments_->setValue(QStringLiteral("salesman"), row_.salesman);
    payments_->setValue(QStringLiteral("depart"), row_.depart);
    payments_->setValue(QStringLiteral("item"), kPaid);
    payments_->setValue(QStringLiteral("descriptio"), fee->str(QStringLiteral("descriptio")));
    payments_->setValue(QStringLiteral("cust_id"), fee->value(QStringLiteral("cust_id")));
    // Set to 0 and not left empty: a fee payment carries no VAT rate, refund rate or refund.
    for (const char *f : {"taxrate", "addtax", "tax"})
        payments_->setValue(QString::fromLatin1(f), 0);
    // The currency goes first because its rule sets the rates. The fee's own rate would be
    // overwritten if it were set earlier.
    payments_->setValue(QStringLiteral("curency"), fee->value(QStringLiteral("curency")));
    payments_->setValue(QStringLiteral("rate"), fee->value(QStringLiteral("rate")));
    payments_->setValue(QStringLiteral("amount"), fee->value(QStringLiteral("amount2")));
    // When no dollar rate is found for the currency, the field keeps what it has.
    if (const auto usd = dollarRateOf(payments_->str(QStringLiteral("curency")), dtmdlDocument->rules()))
        payments_->setValue(QStringLiteral("usdrate"), *usd);
    // Posted before the dialog opens, so the dialog finds a row that is not being edited and can
    // close its own edit on "放弃".
    payments_->post();
    TfrmHuoyun payee(payments_, this);
    Dataset *rows = payments_;
    payee.setWrites([rows] { return paymentWrites(*rows, {}); });
    runPaymentDialog(payee);
    // Runs after either button. After "放弃" it drops the row that was never written; after "确定" the
    // write is already done, and the set is cleared for the next payment.
    payments_->cancelBatch();
    // What has been paid, read again.
    const int keep = fee->recNo();
    dtmdlDocument->FindFee(row_.invoice, &err);
    // The fee rows were read anew, so the position is restored by number and only if that many
    // rows remain.
    if (keep >= 0 && keep < fee->recordCount())
        fee->moveTo(keep);
}

// ---- deduction of a purchase contract -----------------------------------------------------------------

std::optional<QString> TfrmKoukuan::loadRefusal(Dataset &contract, const QString &number, const ItemRights &rights)
{
    // Loads the contract and returns the reason why it may not be changed, or nothing when it is
    // open and ready for the dialog. Batch mode is needed because confirm writes with updateBatch.
    contract.setBatch(true);
    contract.setSql(QStringLiteral("select * from contract where cntr_id=:c"));
    contract.setParam(QStringLiteral("c"), number.trimmed());
    DbError err;
    if (!contract.open(&err))
        return err.message;
    if (contract.isEmpty())
        return QStringLiteral("购货合同") + number.trimmed() + QStringLiteral("不存在。");
    // Judged on the contract's own record as just read, not on the payable row from which the
    // command was given.
    return forms::changeRefusal(forms::GuardContext::current(rights), forms::RecordFacts::of(contract), forms::GuardAction::Modify);
}

bool TfrmKoukuan::open(const PayableRow &row, const ItemRights &rights, QWidget *parent)
{
    // Created without a parent, so it belongs to this function until the dialog's constructor
    // takes it over. That is why a refusal has to delete it.
    auto *contract = new Dataset(dtmdlDocument ? dtmdlDocument->ADOConnection1 : Db(), QStringLiteral("adodtstContract"));
    if (const auto refusal = loadRefusal(*contract, row.contract, rights)) {
        showMessage(parent, QStringLiteral("扣款"), *refusal);
        delete contract;
        return false;
    }
    TfrmKoukuan dlg(row, contract, parent);
    runPaymentDialog(dlg);
    // True means that the dialog was shown, not that a deduction was saved.
    return true;
}

TfrmKoukuan::TfrmKoukuan(const PayableRow &row, Dataset *contract, QWidget *parent) : QDialog(parent), contract_(contract)
{
    setObjectName(QStringLiteral("frmKoukuan"));
    setWindowTitle(QStringLiteral("扣款"));
    contract->setParent(this); // gone with the dialog: an edit without "确定" is never written
    auto *v = new QVBoxLayout(this);
    auto *facts = new QFormLayout;
    for (const auto &[caption, value] : {std::pair{QStringLiteral("外销发票"), row.invoice}, std::pair{QStringLiteral("购货合同"), row.contract},
                                         std::pair{QStringLiteral("供货厂商"), row.supplier}}) {
        auto *edit = new QLineEdit(value, this);
        edit->setReadOnly(true);
        edit->setAccessibleName(caption);
        facts->addRow(caption, edit);
    }
    v->addLayout(facts);
    form_ = new forms::Form(contract, this);
    v->addWidget(form_->build({{.caption = QStringLiteral("扣款金额"), .field = QStringLiteral("扣款"), .control = Control::Number,
                                .objectName = QStringLiteral("DBEdit4")}},
                              1, this));
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    v->addWidget(ok, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, this, &TfrmKoukuan::confirm);
}

QLineEdit *TfrmKoukuan::amountEdit() const { return form_->controlAs<QLineEdit>(QStringLiteral("扣款")); }

void TfrmKoukuan::confirm()
{
    commitFocus(this);
    DbError err;
    QString failed;
    Dataset *c = contract_;
    // Post and write form one step: if the post fails, updateBatch is not reached. On an error the
    // dialog stays open with the typed amount.
    if (!writeTogether(c->db(), {{QStringLiteral("扣款"), [c](DbError *e) { return c->post(e) && c->updateBatch(e); }}}, &failed, &err)) {
        showMessage(this, windowTitle(), err.cause.isEmpty() ? err.message : err.message + QLatin1Char('\n') + err.cause);
        return;
    }
    accept();
}

} // namespace kv::shipping

#include "moc_paymentdialogs.cpp"
