/*
 * Runs the register window for receipts and payments over a dataset of payment rows. openFromPage
 * gives the window its own dataset with one row read by id, and reuses a single window for it;
 * openOnRows puts a modal window over rows its opener holds, optionally under an owning record.
 * Edits gather in the dataset until a save or a close. prepareSave, validate, recordWrites and
 * afterSave are the save hooks of the base editor, and closeEvent locks the edited rows before
 * handing over to it. removed_ and editedRows_ carry the deductions of deleted rows and the rows
 * to lock from one step to the next.
 */
#include "shipping/payment/paymentedit.h"

#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/engine/dataset.h"
#include "data/session.h"
#include "data/rules/paymentrules.h"
#include "forms/conflictwords.h"
#include "forms/dosmove.h"
#include "forms/form.h"
#include "forms/messages.h"
#include "forms/picktarget.h"
#include "shipping/payment/kind.h"
#include "shipping/payment/paymentdialogs.h"
#include "shipping/windowparts.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QToolBar>
#include <QVBoxLayout>

namespace kv::shipping {

using forms::Control;

namespace {

// Returned by reference so that openFromPage can hand the slot itself to openSingle. The QPointer
// turns null when the window is destroyed, which WA_DeleteOnClose brings about on closing.
QPointer<TfrmPayment> &pageSlot()
{
    static QPointer<TfrmPayment> slot;
    return slot;
}

// The line edit of a form control, whether the control is one itself or a combo holding one. Null
// for a null control, another widget type or a combo that is not editable, so callers must test
// it.
QLineEdit *lineOf(QWidget *w)
{
    if (auto *l = qobject_cast<QLineEdit *>(w))
        return l;
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->lineEdit();
    return nullptr;
}

} // namespace

// ---- opening ------------------------------------------------------------------------------------

TfrmPayment *TfrmPayment::pageWindow() { return pageSlot(); }

// Three outcomes: a new record goes into the window already open, any other request goes through
// openSingle with the trimmed key, and a failed load gives null. A new record has the empty key,
// whatever key the request carries.
TfrmPayment *TfrmPayment::openFromPage(const lists::RecordRequest &r)
{
    if (!dtmdlDocument)
        return nullptr;
    const QString key = r.newRecord ? QString() : r.key.trimmed();
    QPointer<TfrmPayment> &slot = pageSlot();
    if (slot && r.newRecord) {
        // New in the open window: its edits are settled first.
        if (!slot->settleChanges()) {
            // The user kept the old edits or they could not be settled: the window comes forward
            // unchanged and no new row is loaded.
            slot->raise();
            return slot;
        }
        // An invalid id is how loadPageRow is told to start a new row.
        slot->loadPageRow({});
        slot->show();
        slot->raise();
        slot->activateWindow();
        slot->activate();
        return slot;
    }
    TfrmPayment *w = forms::EditorBase::openSingle<TfrmPayment>(slot, key, [&r, key]() -> TfrmPayment * {
        auto *rows = new Dataset(dtmdlDocument->ADOConnection1, QStringLiteral("adodtstPayment"));
        rows->setBatch(true);
        rows->setSql(QStringLiteral("select * from sfmx where id=:n"));
        rules::installPaymentRules(*rows, {}, documentRules());
        auto *e = new TfrmPayment(rows, true, r.rights, r.parent);
        // The dataset is created before the window that edits it, so its ownership passes to the
        // window only here; from then on both are destroyed together.
        rows->setParent(e);
        // The row is loaded before build, so the controls are made over an open dataset. On
        // failure loadPageRow has already shown its message, and the half-made window is closed
        // without trying to save.
        if (!e->loadPageRow(key.isEmpty() ? QVariant() : QVariant(key))) {
            e->closeWithoutSaving();
            return nullptr;
        }
        e->build();
        return e;
    });
    if (w && r.list)
        w->setList(r.list, QStringLiteral("id"));
    return w;
}

// Opens over rows that stay the opener's: the window does not become their parent, and it does not
// enter the page slot, so pageWindow never returns it. The call returns while the window is still
// open.
TfrmPayment *TfrmPayment::openOnRows(Dataset *rows, const ItemRights &rights, QWidget *parent,
                                     const std::optional<PaymentOwner> &owner)
{
    auto *e = new TfrmPayment(rows, false, rights, parent);
    // Set before build and activate, because state() reads the owner to decide the caption and
    // whether the row is read-only.
    e->owner_ = owner;
    e->build();
    // Modality has to be set before show; Qt does not apply a change to a window already visible.
    e->setWindowModality(Qt::ApplicationModal);
    e->show();
    e->raise();
    e->activateWindow();
    e->activate();
    return e;
}

TfrmPayment::TfrmPayment(Dataset *rows, bool ownRows, const ItemRights &rights, QWidget *parent)
    : DocumentEditor(QStringLiteral("收付款登记"), parent), rows_(rows), ownRows_(ownRows)
{
    setObjectName(QStringLiteral("frmPayment"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("收付款登记"));
    setMaster(rows, QStringLiteral("收付款登记"));
    // Closing is a save in this window. deleteRow relies on it: it only removes the row and then
    // calls close.
    setCloseMode(CloseMode::Save);
    // The opener's rights: the page's "收付款登记", the shipping document's own.
    setRights(rights);
    // The register works in its own mode: amount changes compute no refund.
    setGoodsPaymentMode(*rows, false);
    // Display only: 1234.5 shows as 1,234.50.
    for (const char *f : {"rmb", "rmb1", "usdamt"})
        rows->setFieldFormat(QString::fromLatin1(f), QStringLiteral("#,0.00"));
}

// Fills the window's own dataset with the row of the id, or with one fresh row when the id is
// invalid. False means a message was shown and there is no row to edit.
bool TfrmPayment::loadPageRow(const QVariant &id)
{
    // Both lists belong to the rows loaded before; kept, they would bring the old record's
    // deductions and row tokens into the next save.
    removed_.clear();
    editedRows_.clear();
    // The page's key as the number it is (a text that is no number finds no row).
    bool number = false;
    // "12" queries id 12, while "12a" fails to convert and queries -1. An invalid id converts to
    // an empty text and also gives -1, so the dataset is opened empty, ready for the append below.
    const qlonglong key = id.toString().trimmed().toLongLong(&number);
    rows_->setParam(QStringLiteral("n"), number ? key : qlonglong(-1));
    DbError err;
    if (!rows_->open(&err)) {
        showMessage(parentWidget(), QStringLiteral("收付款登记"), err.message);
        return false;
    }
    // The new-row case is tested first, since its result is empty as well and must not be reported
    // as a deleted record.
    if (!id.isValid())
        // A new row is dated today until the user gives another date.
        appendPayment(*rows_, {{}, QDate::currentDate(), session().CurrentUserName, session().CurrentDepart}, documentRules());
    else if (rows_->isEmpty()) {
        showMessage(parentWidget(), QStringLiteral("收付款登记"), QStringLiteral("该记录已被删除。"));
        return false;
    }
    rowMoved();
    return true;
}

bool TfrmPayment::showRecord(const QString &key)
{
    // Rows handed in by an opener are not this window's to requery, so moving to another record is
    // refused.
    if (!ownRows_)
        return false;
    return loadPageRow(key.isEmpty() ? QVariant() : QVariant(key));
}

QString TfrmPayment::recordKey() const
{
    // Empty while the dataset is missing, closed or without rows.
    return rows_ && rows_->isOpen() && !rows_->isEmpty() ? rows_->value(QStringLiteral("id")).toString() : QString();
}

const lists::DocumentKind &TfrmPayment::documentKind() const { return paymentKind(); }

// ---- the window -----------------------------------------------------------------------------------

void TfrmPayment::build()
{
    auto *bar = addToolBar(QStringLiteral("收付款登记"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    const forms::CommandUse always = forms::CommandUse::Always;
    // addRow, deleteRow and changeKind call guardCommand themselves, after committing the controls
    // or testing the owner. Unlocking has its own refusal, because it has to work on a locked row.
    addCommands(bar, {
        {.id = int(PaymentCommand::Unlock), .caption = QStringLiteral("解除锁定"), .run = [this] { unlockRow(); }, .use = always, .guarded = false},
        {.id = int(PaymentCommand::Save), .caption = QStringLiteral("保存"), .shortcut = QKeySequence::Save, .run = [this] { save(); },
         .use = forms::CommandUse::Writable, .guarded = false},
        {.id = int(PaymentCommand::AddRow), .caption = QStringLiteral("新增"), .shortcut = QKeySequence(QStringLiteral("Ctrl+A")),
         .run = [this] { addRow(); }, .use = always, .guarded = false},
        {.id = int(PaymentCommand::DeleteRow), .caption = QStringLiteral("删除"), .shortcut = QKeySequence(QStringLiteral("Ctrl+L")),
         .run = [this] { deleteRow(); }, .use = always, .guarded = false},
    });
    // Without a toolbar: these run from the "..." buttons of the form through runCommand.
    addCommands(nullptr, {
        {.id = int(PaymentCommand::KindChange), .caption = QStringLiteral("款项"), .run = [this] { changeKind(true); }, .use = always, .guarded = false},
        {.id = int(PaymentCommand::PickInvoice), .caption = QStringLiteral("外销发票"), .run = [this] { pickInvoice(); }, .use = forms::CommandUse::Writable},
        {.id = int(PaymentCommand::PickParty), .caption = QStringLiteral("相关单位"), .run = [this] { pickParty(); }, .use = forms::CommandUse::Writable},
    });
    // The window holds the actions too, so their shortcuts do not depend on the toolbar being
    // visible.
    for (QAction *a : bar->actions())
        addAction(a);

    auto *central = new QWidget(this);
    auto *v = new QVBoxLayout(central);
    form_ = new forms::Form(rows_, this);
    Dataset *persons = dtmdlBusiness ? dtmdlBusiness->dataset(QStringLiteral("adodtstPerson")) : nullptr;
    const forms::LookupSource parties{rows_->db(), QStringLiteral("customer c"), {}, {}, QStringLiteral("c.cust_id"),
                                      {QStringLiteral("c.brief"), QStringLiteral("c.customer")}, QStringLiteral("相关单位")};
    // The direction field "item" is read-only here because changeKind derives it from the kind.
    v->addWidget(form_->build({
        {.caption = QStringLiteral("日    期"), .field = QStringLiteral("wdate"), .control = Control::Date, .objectName = QStringLiteral("DBDateEdit1")},
        {.caption = QStringLiteral("款    项"), .field = QStringLiteral("descriptio"), .control = Control::EditableCombo, .items = paymentKindNames(),
         .button = QStringLiteral("..."), .onButton = [this] { runCommand(int(PaymentCommand::KindChange)); },
         .objectName = QStringLiteral("DBComboBox1"), .toolTip = QStringLiteral("登记款项的详细资料"), .buttonObjectName = QStringLiteral("SpeedButton2")},
        {.caption = QStringLiteral("原币币种"), .field = QStringLiteral("curency"), .control = Control::Lookup,
         .list = dtmdlBusiness ? dtmdlBusiness->adodtstCurency : nullptr, .listKey = QStringLiteral("curency"), .listShow = QStringLiteral("name")},
        {.caption = QStringLiteral("相关单位"), .field = QStringLiteral("cust_id"), .control = Control::Search, .search = parties,
         .button = QStringLiteral("..."), .onButton = [this] { runCommand(int(PaymentCommand::PickParty)); },
         .buttonObjectName = QStringLiteral("SpeedButton1")},
        {.caption = QStringLiteral("原币金额"), .field = QStringLiteral("amount"), .control = Control::Number, .objectName = QStringLiteral("DBEdit3")},
        {.caption = QStringLiteral("人民币汇率"), .field = QStringLiteral("rate"), .control = Control::Number, .objectName = QStringLiteral("DBEdit4")},
        {.caption = QStringLiteral("折人民币"), .field = QStringLiteral("rmb"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit5")},
        {.caption = QStringLiteral("外销发票"), .field = QStringLiteral("invoice_id"), .button = QStringLiteral("..."),
         .onButton = [this] { runCommand(int(PaymentCommand::PickInvoice)); }, .objectName = QStringLiteral("DBEdit6"),
         .buttonObjectName = QStringLiteral("SpeedButton3")},
        {.caption = QStringLiteral("出口合同"), .field = QStringLiteral("wxht_id")},
        {.caption = QStringLiteral("报关单号"), .field = QStringLiteral("commodity")},
        {.caption = QStringLiteral("收入支出"), .field = QStringLiteral("item"), .readOnly = forms::Always},
        {.caption = QStringLiteral("完成状况"), .field = QStringLiteral("sd_id")},
        {.caption = QStringLiteral("美元汇率"), .field = QStringLiteral("usdrate"), .control = Control::Number},
        {.caption = QStringLiteral("折 美 元"), .field = QStringLiteral("usdamt"), .readOnly = forms::Always},
        {.caption = QStringLiteral("业 务 员"), .field = QStringLiteral("salesman"), .control = Control::Lookup, .list = persons,
         .listKey = QStringLiteral("name")},
        {.caption = QStringLiteral("备    注"), .field = QStringLiteral("remark"), .span = 3},
    }, 2, central));
    setCentralWidget(central);
    // A text that is no number yet ("-", ".") stays in its field unwritten (the row keeps its
    // value) until the save refuses it with "输入错误！"; an empty field is no amount.
    static const QRegularExpression number(QStringLiteral("^(-?(\\d+(\\.\\d*)?|\\.\\d+))?$"));
    // The pattern accepts "12.", ".5", "-3.25" and an empty text. "-" and "." are only beginnings
    // of a match, so they can be typed but are not finished input; "1,000" and "1e5" cannot be
    // typed at all.
    for (const char *f : {"amount", "rate", "usdrate"})
        if (QLineEdit *e = form_->controlAs<QLineEdit>(QString::fromLatin1(f)))
            e->setValidator(new QRegularExpressionValidator(number, e));
    // The kind button shows only for kinds with a dialog.
    showKindButton(false);

    if (QComboBox *kind = kindBox()) {
        // One choice can reach changeKind twice, from activated and again from editingFinished
        // when the focus leaves. The second call finds the kind equal to shownKind_ and stops, so
        // a dialog does not open twice.
        connect(kind, &QComboBox::activated, this, [this] { changeKind(false); });
        if (kind->lineEdit())
            connect(kind->lineEdit(), &QLineEdit::editingFinished, this, [this] { changeKind(false); });
    }
    if (QLineEdit *invoice = lineOf(form_->control(QStringLiteral("invoice_id"))))
        connect(invoice, &QLineEdit::editingFinished, this, [this] { invoiceLeft(); });
    // "新增" and "删除" on a context menu as well.
    setContextMenuPolicy(Qt::CustomContextMenu);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    // The same action objects as on the toolbar, so caption, shortcut and enabled state stay alike
    // in both places.
    menu->addAction(commandAction(int(PaymentCommand::AddRow)));
    menu->addAction(commandAction(int(PaymentCommand::DeleteRow)));
    connect(this, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint &p) { menu->popup(mapToGlobal(p)); });
    connect(rows_, &Dataset::currentChanged, this, [this](int) { rowMoved(); });
    DosMove::install(central);
    // The signal was connected only just now, so the row already current is taken over by hand.
    rowMoved();
    resize(640, 420);
}

// Null until build has made the form, which lets the callers run before that.
QAbstractButton *TfrmPayment::kindButton() const { return form_ ? form_->button(QStringLiteral("descriptio")) : nullptr; }

QComboBox *TfrmPayment::kindBox() const { return form_ ? form_->controlAs<QComboBox>(QStringLiteral("descriptio")) : nullptr; }

void TfrmPayment::showKindButton(bool shown)
{
    if (QAbstractButton *b = kindButton())
        b->setVisible(shown);
}

// Takes the current row's kind and invoice as the values to compare with. Without it, going from
// one row to the next and leaving a field there would look like an edit and run changeKind or
// invoiceLeft on an untouched row.
void TfrmPayment::rowMoved()
{
    shownKind_ = rows_->str(QStringLiteral("descriptio"));
    shownInvoice_ = rows_->str(QStringLiteral("invoice_id"));
}

// ---- state ------------------------------------------------------------------------------------------

forms::RecordFacts TfrmPayment::recordFacts() const
{
    forms::RecordFacts facts = paymentFacts(*rows_);
    // The rows of a record are in its scope: a new row carries the person's own department,
    // the record it belongs to may be another's.
    if (owner_) {
        // Example: a row entered by department B under a record of department A is judged as A's.
        // The other facts stay the row's own.
        facts.depart = owner_->facts.depart;
        facts.salesman = owner_->facts.salesman;
    }
    return facts;
}

RegisterState TfrmPayment::state() const
{
    // The owner can only tighten the result: its read-only flag makes a writable row read-only,
    // while a row already read-only keeps the caption that registerState gave it.
    RegisterState s = registerState(guardContext(), recordFacts());
    if (owner_ && owner_->readOnly && !s.readOnly)
        s = {true, QStringLiteral("收付款登记(只读)")};
    return s;
}

bool TfrmPayment::ownerAllowsChange()
{
    // recordFacts passes on the owner's department and salesman but not its read-only flag, so the
    // commands that change rows ask here before guardCommand.
    if (!owner_ || !owner_->readOnly)
        return true;
    showMessage(this, messageTitle(), readOnlyText());
    return false;
}

bool TfrmPayment::decideReadOnly() const { return state().readOnly; }

void TfrmPayment::applyReadOnly(bool readOnly)
{
    // The caption comes from state() rather than from the parameter, because it tells more than
    // read-only or not.
    setWindowTitle(state().caption);
    if (form_)
        form_->setReadOnly(readOnly);
    if (QAbstractButton *b = kindButton())
        b->setEnabled(!readOnly);
}

void TfrmPayment::onActivate()
{
    // The button follows one rule on activation and another, kindButtonAfterChange, after a change
    // of kind.
    showKindButton(kindButtonOnActivate(rows_->str(QStringLiteral("descriptio"))));
}

// ---- commands -----------------------------------------------------------------------------------------

void TfrmPayment::addRow()
{
    // Brings text still in the focused control into the row first, so the checks and the values
    // copied below see what the user typed.
    commitControls();
    if (!ownerAllowsChange() || !guardCommand(int(PaymentCommand::AddRow)))
        return;
    // The added row carries on the invoice and date of the row now current, so both are read
    // before the append. A new page row is dated today instead.
    const QString invoice = rows_->str(QStringLiteral("invoice_id"));
    const QDate date = rows_->date(QStringLiteral("wdate"));
    // Warnings only: the new row is added all the same.
    if (const auto warning = invoiceWarning(rows_->db(), invoice))
        showMessage(this, messageTitle(), *warning);
    appendPayment(*rows_, {invoice, date, session().CurrentUserName, session().CurrentDepart}, documentRules());
    rowMoved();
    activate();
}

void TfrmPayment::deleteRow()
{
    commitControls();
    if (!ownerAllowsChange() || !guardCommand(int(PaymentCommand::DeleteRow)))
        return;
    // Judged on the row's own facts, without the owner's department and salesman. All refusals
    // come before the question, so the user does not confirm a deletion that is then denied.
    if (const auto refusal = deleteRefusal(paymentFacts(*rows_))) {
        showMessage(this, messageTitle(), *refusal);
        return;
    }
    if (!askYesNo(this, messageTitle(), QStringLiteral("删除当前记录？")))
        return;
    // Read while the row still exists; after remove its values are gone. A deduction other than
    // zero is kept in removed_, from which recordWrites builds its write.
    const RemovedDeduction deduction = removedDeductionOf(*rows_);
    rows_->remove();
    if (deduction.deduction != 0)
        removed_.append(deduction);
    // The close writes the deletion with the window's other rows (a failure keeps it open).
    close();
}

void TfrmPayment::unlockRow()
{
    // Decided by the user's level and position alone, not by the facts of the row.
    if (const auto refusal = unlockRefusal(session().CurrentUserLevel, session().CurrentPosition)) {
        showMessage(this, messageTitle(), *refusal);
        return;
    }
    // In the edit buffer only: the next close locks the row again.
    rows_->setCalc(QStringLiteral("zt"), QString());
    activate();
}

// Applies the kind in the box to the row: direction, button and, for some kinds, a dialog. With
// `always` false it acts only on a kind that differs from shownKind_.
void TfrmPayment::changeKind(bool always)
{
    const QString kind = kindBox() ? kindBox()->currentText().trimmed() : rows_->str(QStringLiteral("descriptio"));
    // Leaving the box without a new kind does nothing; the button always acts.
    if (!always && kind == shownKind_)
        return;
    // Remembered before the checks below, so a refused kind does not bring up the same message
    // each time the box is left.
    shownKind_ = kind;
    // A locked row is left alone without a message.
    if (isLocked(rows_->str(QStringLiteral("zt"))))
        return;
    if (!ownerAllowsChange() || !guardCommand(int(PaymentCommand::KindChange)))
        return;
    if (rows_->str(QStringLiteral("descriptio")) != kind)
        rows_->setValue(QStringLiteral("descriptio"), kind);
    // Set before the dialog takes its copy of the row, so "放弃" there undoes the dialog's edits but
    // leaves the new kind and direction in place.
    rows_->setValue(QStringLiteral("item"), directionOf(kind));
    const KindDialog dialog = dialogOf(kind);
    showKindButton(kindButtonAfterChange(kind));
    if (dialog == KindDialog::GoodsPayment) {
        TfrmHuokuan dlg(rows_, false, this);
        runPaymentDialog(dlg);
    } else if (dialog == KindDialog::Payee) {
        TfrmHuoyun dlg(rows_, this);
        runPaymentDialog(dlg);
    }
    // The dialogs write to the same row directly, so the fields of this window are read again.
    if (form_)
        form_->refresh();
}

void TfrmPayment::invoiceLeft()
{
    const QString invoice = rows_->str(QStringLiteral("invoice_id"));
    if (invoice == shownInvoice_ || isReadOnly())
        return;
    // Noted before the lookup: a number that finds no document stays in the row as typed and is
    // not looked up again each time the field is left.
    shownInvoice_ = invoice;
    const auto doc = findInvoice(rows_->db(), invoice);
    if (!doc)
        return;
    fillFromInvoice(*rows_, *doc);
    rows_->post();
}

void TfrmPayment::pickInvoice()
{
    // The picker is modeless and can outlive this window and its rows, so its callbacks hold
    // guarded pointers instead of `this`.
    QPointer<Dataset> rows = rows_;
    auto target = std::make_shared<forms::FunctionPickTarget>(
        [rows](const forms::PickRow &row, QString *) {
            if (!rows || rows->isEmpty())
                return false;
            // Qualified, since the member function of the same name would hide the free one.
            shipping::pickInvoice(*rows, invoiceFacts(row));
            return rows->post();
        },
        [rows] { return !rows.isNull(); });
    QPointer<TfrmPayment> self(this);
    // Tests the state at the moment it is called, as the row may have become read-only after the
    // picker opened. No value allows the pick, a text refuses it, and the empty text refuses once
    // the window is gone.
    target->setGuard([self]() -> std::optional<QString> {
        if (!self)
            return QString();
        if (self->isReadOnly())
            return self->readOnlyText();
        return std::nullopt;
    });
    TfrmInvoice::pick(this, target);
    // instance() is asked after pick, which opens the shared window. When the picker goes,
    // rowMoved takes the delivered invoice as known, so leaving the field does not fill the row a
    // second time.
    connect(TfrmInvoice::instance(), &QObject::destroyed, this, [this] { rowMoved(); form_->refresh(); });
}

void TfrmPayment::pickParty()
{
    auto target = std::make_shared<forms::FieldPickTarget>(rows_, QStringLiteral("cust_id"), QStringLiteral("cust_id"));
    QPointer<TfrmPayment> self(this);
    target->setGuard([self]() -> std::optional<QString> {
        if (self && self->isReadOnly())
            return self->readOnlyText();
        return std::nullopt;
    });
    forms::openPicker(QStringLiteral("TfrmCustlist"), this, target,
                      {{QStringLiteral("kind"), QStringLiteral("相关单位")}, {QStringLiteral("module"), QStringLiteral("收付款登记")}});
}

// ---- save and close -------------------------------------------------------------------------------------

void TfrmPayment::prepareSave()
{
    // Rows added here that never got a direction are not written.
    dropRowsWithoutDirection(*rows_);
    // The rows this save writes, which the close locks later.
    for (const Dataset::RowToken &t : pendingRows(*rows_))
        if (!editedRows_.contains(t))
            editedRows_ << t;
}

std::optional<QString> TfrmPayment::validate() const
{
    // A number field holding a text that is no number ("-", ".") would write no amount:
    // refused before anything is written, with the focus on the field.
    for (const char *f : {"amount", "rate", "usdrate"}) {
        QLineEdit *e = form_ ? form_->controlAs<QLineEdit>(QString::fromLatin1(f)) : nullptr;
        // An empty field passes here; a row without its amount is caught by missingBeforeWrite
        // below.
        if (e && !e->text().trimmed().isEmpty() && !isNumberText(e->text())) {
            e->setFocus();
            e->selectAll();
            return QStringLiteral("输入错误！");
        }
    }
    // Every row written has its date, currency and amount: the user is taken to the row and
    // the field that still needs one.
    const auto gap = missingBeforeWrite(*rows_);
    if (!gap)
        return std::nullopt;
    // The row is made current first, because the form's controls show the current row only; the
    // focus then lands on the field of the right row.
    rows_->moveTo(gap->row);
    if (QWidget *w = form_ ? form_->control(gap->field) : nullptr)
        w->setFocus();
    return gap->message;
}

QList<GroupWrite> TfrmPayment::recordWrites()
{
    QList<GroupWrite> writes = paymentWrites(*rows_, removed_);
    // Another user's change to a row refuses the write: the first time the window keeps the
    // edits open with the message naming the rows; refused again, the user reads the rows
    // again or drops the edits and closes (the editors' choice), so a close never loops.
    QPointer<TfrmPayment> self(this);
    // The init-capture copies the original write before w.write is replaced, so the wrapper calls
    // the old function and not itself.
    for (GroupWrite &w : writes)
        w.write = [self, write = w.write](DbError *e) {
            if (write(e))
                return true;
            // First conflict: conflictShown_ becomes true and the conflict mark is cleared, so it
            // is handled as an ordinary failure. On the next one the mark stays and the editors'
            // choice can follow. afterSave resets the flag after a successful save.
            if (e && e->conflict && self && !self->conflictShown_) {
                self->conflictShown_ = true;
                e->conflict = false;
            }
            return false;
        };
    return writes;
}

QString TfrmPayment::saveErrorText(const QString &failedPart, const DbError &err) const
{
    // The rows of the failed write, by date and kind.
    QStringList names;
    for (const Dataset::RowToken &t : pendingRows(*rows_))
        names << rowName(*rows_, t);
    // The base text is built first, since the conflict wording is replaced inside it and the row
    // names are put in front of it.
    QString text = DocumentEditor::saveErrorText(failedPart, err);
    // Another user's change in words: the receipt deleted, locked or changed.
    if (rows_->isOpen() && !rows_->isEmpty())
        text.replace(Dataset::conflictText(), forms::conflictWords(*rows_, QStringLiteral("收付款记录")));
    // Two rows named X and Y give "收付款记录（X、Y）未能保存。" on a line above the reason.
    if (!names.isEmpty())
        text = QStringLiteral("收付款记录（%1）未能保存。\n").arg(names.join(QStringLiteral("、"))) + text;
    return text;
}

void TfrmPayment::afterSave()
{
    // The deductions are written now; left in the list, the next save would write them again.
    // editedRows_ is kept on purpose, as closing still has to lock those rows.
    removed_.clear();
    conflictShown_ = false;
    rowMoved();
}

void TfrmPayment::closeEvent(QCloseEvent *event)
{
    commitControls();
    // Closing locks the rows this window added or changed (also those written by "保存"
    // meanwhile), no other; a failed write leaves them as they were.
    QList<Dataset::RowToken> locked;
    // A read-only window locks nothing, and `locked` then stays empty for the unlocking below.
    if (rows_ && rows_->isOpen() && !isReadOnly()) {
        rows_->post();
        // prepareSave drops these rows too, but here it must happen before the locking, so that no
        // row about to vanish is locked.
        dropRowsWithoutDirection(*rows_);
        locked = lockEditedRows(*rows_, editedRows_);
    }
    // The base class saves in here, so the locks set above are written together with the edits.
    DocumentEditor::closeEvent(event);
    // The window stays open, so the rows must be editable again. Only those locked by this attempt
    // are released.
    if (!event->isAccepted() && rows_)
        unlockRows(*rows_, locked);
}

} // namespace kv::shipping

#include "moc_paymentedit.cpp"
