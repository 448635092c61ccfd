/*
 * Shows one payment application in a modeless window and runs its commands. The row is loaded into
 * the data module's dataset adodtstPaymentApplyEdit, which the form, the toolbar and the commands
 * share. state() joins the guard context, the record's facts and the reviewer into one set of
 * flags, and applyReadOnly() puts them on the widgets. Print, preview and template design meet in
 * runOutput(), which may close the window and open it again by its number. The toolbar has to be
 * built before the form, because the form places actions created there.
 */
#include "shipping/paymentapply/paymentapplyedit.h"

#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/session.h"
#include "forms/dosmove.h"
#include "forms/form.h"
#include "forms/messages.h"
#include "forms/picktarget.h"
#include "lists/editoropen.h"
#include "lists/recordcommands.h"
#include "masterdata/dictionaries/picktargets.h"
#include "printing/reportoutput.h"
#include "quotations/quotation/quotationlogic.h"

#include <QAction>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace kv::shipping {

namespace {

// A QPointer, so it turns null by itself when the window is destroyed and instance() then reports
// no editor.
QPointer<TfrmPaymentApply> theEditor;
using C = PaymentApplyCommand;
const QString kTitle = QStringLiteral("用款单");

// Gives null while the document module does not exist. The constructor uses the result directly,
// so the module must be there before a window is made.
Dataset *moduleDataset(const char *name) { return dtmdlDocument ? dtmdlDocument->dataset(QString::fromLatin1(name)) : nullptr; }

// Both ways to a record, open() and showRecord(), load through here, so a new window and a window
// already open fill the same module dataset.
bool loadApplication(QWidget *parent, const QString &key)
{
    return lists::loadRecordOrSay(parent, kTitle, kTitle, key, paymentApplicationSpec().loads(key), nullptr, {},
                                  moduleDataset("adodtstPaymentApplyEdit"));
}

} // namespace

// ---- opening --------------------------------------------------------------------------------------

TfrmPaymentApply *TfrmPaymentApply::instance() { return theEditor; }

TfrmPaymentApply *TfrmPaymentApply::open(const lists::RecordRequest &r)
{
    // The loader holds `r` by reference, so it must not be kept beyond this call.
    return lists::openRecordEditor<TfrmPaymentApply>(theEditor, r, {kTitle, QStringLiteral("请先选择用款单。"), QStringLiteral("bianhao")},
                                                     [&r](const QString &key) { return loadApplication(r.parent, key); });
}

bool TfrmPaymentApply::showRecord(const QString &key)
{
    // On a failed load nothing below runs, and the bank lines and command states are left as they
    // were.
    if (!loadApplication(this, key))
        return false;
    // The bank and account lines are not bound to the dataset, so a newly loaded row does not fill
    // them by itself.
    showPayeeBank();
    refreshState();
    return true;
}

TfrmPaymentApply::TfrmPaymentApply(QWidget *parent, Dataset *list) : DocumentEditor(paymentApplicationSpec().rightsItem, parent)
{
    setObjectName(QStringLiteral("frmPaymentApply"));
    setWindowTitle(kTitle);
    // With a parent this is a tool window that stays above it; without one it has to be an
    // ordinary top-level window.
    setWindowFlag(Qt::Tool, parent != nullptr);
    setList(list, QStringLiteral("bianhao"));
    // Needed before the lines below: the amount format is set on this dataset and it becomes the
    // editor's master. The widgets do not exist yet; build() makes them.
    apply_ = moduleDataset("adodtstPaymentApplyEdit");
    // Groups thousands and keeps two decimals: 12345.6 reads 12,345.60.
    apply_->setFieldFormat(QStringLiteral("amount"), QStringLiteral("#,0.00"));
    setMaster(apply_, kTitle);
    setCloseMode(CloseMode::Save);
    takeRights();
}

// Empty when there is no dataset, it is closed or it holds no row. deleteApplication() relies on
// this to stop when there is nothing to delete.
QString TfrmPaymentApply::number() const
{
    return apply_ && apply_->isOpen() && !apply_->isEmpty() ? apply_->str(QStringLiteral("bianhao")) : QString();
}

// ---- building ---------------------------------------------------------------------------------------

void TfrmPaymentApply::build()
{
    // Must come before buildForm(), which fetches the review actions through commandAction() and
    // needs them registered.
    buildToolBar();
    auto *central = new QWidget(this);
    auto *v = new QVBoxLayout(central);
    v->addWidget(buildForm(central));
    v->addStretch(1);
    setCentralWidget(central);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    // The payee's bank follows the payee, typed or picked.
    connect(apply_, &Dataset::rowChanged, this, [this](int) { showPayeeBank(); });
    // The row number both signals carry is ignored: showPayeeBank() reads the payee from the
    // current row again. The connections come after buildForm(), when the bank lines exist.
    connect(apply_, &Dataset::currentChanged, this, [this](int) { showPayeeBank(); });
    // The signals only report later changes, so the row already loaded is shown by hand.
    // refreshState() follows once the form, the label and the actions are all there.
    showPayeeBank();
    refreshState();
    resize(760, 460);
}

// Commands marked `guarded = false` that need a check make it themselves: print() and
// designTemplate() test the export right, review() and deleteApplication() call guardCommand(),
// undoReview() asks undoReviewRefusal().
void TfrmPaymentApply::buildToolBar()
{
    using forms::CommandUse;
    QToolBar *bar = addToolBar(kTitle);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    // The condition of "删除" asks state() instead of a stored flag, so it follows the row and the
    // rights as they are when it is evaluated.
    addCommands(bar, {
        {.id = int(C::Print), .caption = QStringLiteral("打印"), .run = [this] { print(); }, .use = CommandUse::Always, .guarded = false},
        {.id = int(C::Design), .caption = QStringLiteral("修改模版"), .run = [this] { designTemplate(); }, .use = CommandUse::Always,
         .guarded = false},
        {.id = int(C::Preview), .caption = QStringLiteral("预览"), .run = [this] { preview(); }, .use = CommandUse::Always, .guarded = false},
        {.id = int(C::Save), .caption = QStringLiteral("保存"), .shortcut = QKeySequence::Save, .run = [this] { save(); },
         .separatorBefore = true},
        {.id = int(C::Delete), .caption = QStringLiteral("删除"), .run = [this] { deleteApplication(); }, .use = CommandUse::Always,
         .guarded = false, .when = [this] { return state().deleteEnabled; }},
        {.id = int(C::Approve), .caption = QStringLiteral("审批"), .run = [this] { approve(); }, .use = CommandUse::Approve, .guarded = false,
         .separatorBefore = true},
        {.id = int(C::Withdraw), .caption = QStringLiteral("撤消审批"), .run = [this] { withdraw(); }, .use = CommandUse::Withdraw,
         .guarded = false},
    });
    // Added between the two groups of commands, so the approval state stands after "撤消审批" and
    // before "退出".
    stateLabel_ = new QLabel(bar);
    stateLabel_->setObjectName(QStringLiteral("DBText1"));
    stateLabel_->setAccessibleName(QStringLiteral("审批状态"));
    stateLabel_->setStyleSheet(QStringLiteral("color: blue"));
    bar->addWidget(stateLabel_);
    addCommands(bar, {
        {.id = int(C::Close), .caption = QStringLiteral("退出"), .run = [this] { close(); }, .use = CommandUse::Always, .separatorBefore = true},
    });
    // The review buttons beside the reviewer and the payee's picker.
    addCommands(nullptr, {
        {.id = int(C::Review), .caption = QStringLiteral("审核"), .run = [this] { review(); }, .use = CommandUse::Always, .guarded = false},
        {.id = int(C::UndoReview), .caption = QStringLiteral("撤消审核"), .run = [this] { undoReview(); }, .use = CommandUse::Always,
         .guarded = false},
        {.id = int(C::PickPayee), .caption = QStringLiteral("收款单位"), .run = [this] { pickPayee(); }, .guarded = false},
    });
}

QWidget *TfrmPaymentApply::buildForm(QWidget *parent)
{
    using forms::Control;
    // Holds the bound fields, the bank lines and the review bar, one below the other.
    auto *host = new QWidget(parent);
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(4, 4, 4, 4);
    const Db db = apply_->db();
    // Offers only `customer` rows whose `fenlei` is '供应商'. The key is `cust_id`, the same field
    // the application stores and showPayeeBank() looks up.
    const forms::LookupSource payees{db, QStringLiteral("customer"), QStringLiteral("fenlei='供应商'"), {}, QStringLiteral("cust_id"),
                                     {QStringLiteral("brief"), QStringLiteral("customer")}, QStringLiteral("收款单位")};
    // Read once while the form is built; a person added later is not offered until a form is built
    // again.
    const QStringList persons = quotations::columnValues(dtmdlBusiness->adodtstPerson, QStringLiteral("name"));
    form_ = new forms::Form(apply_, this);
    // The approval and review fields are read-only in every state because commands write them,
    // review() for example setting `shr` and `shrq`. The amount is tied to the right to see
    // prices, which applyReadOnly() applies through applySight().
    layout->addWidget(form_->build({
        {.caption = QStringLiteral("用款编号"), .field = QStringLiteral("bianhao"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit1")},
        {.caption = QStringLiteral("用款日期"), .field = QStringLiteral("wdate"), .control = Control::Date, .objectName = QStringLiteral("DBDateEdit1")},
        {.caption = QStringLiteral("收款单位"), .field = QStringLiteral("cust_id"), .control = Control::Search, .search = payees,
         .button = QStringLiteral("..."), .onButton = [this] { runCommand(int(C::PickPayee)); }, .span = 3,
         .objectName = QStringLiteral("DBLookupComboBox1"), .buttonObjectName = QStringLiteral("SpeedButton1")},
        {.caption = QStringLiteral("用款金额"), .field = QStringLiteral("amount"), .control = Control::Number, .objectName = QStringLiteral("DBEdit2"),
         .seenWith = forms::Sees::Prices},
        {.caption = QStringLiteral("货    币"), .field = QStringLiteral("curency"), .control = Control::Lookup, .list = dtmdlBusiness->adodtstCurency,
         .listKey = QStringLiteral("curency"), .listShow = QStringLiteral("name"), .objectName = QStringLiteral("DBLookupComboBox2")},
        {.caption = QStringLiteral("合同号码"), .field = QStringLiteral("cntr_id"), .objectName = QStringLiteral("DBEdit3")},
        {.caption = QStringLiteral("发票号码"), .field = QStringLiteral("invoice_id"), .objectName = QStringLiteral("DBEdit4")},
        {.caption = QStringLiteral("付款方式"), .field = QStringLiteral("yh"), .control = Control::Combo,
         .items = {QStringLiteral("现金"), QStringLiteral("银行")}, .objectName = QStringLiteral("DBRadioGroup1")},
        {.caption = QStringLiteral("经 办 人"), .field = QStringLiteral("salesman"), .control = Control::Combo, .items = persons,
         .objectName = QStringLiteral("DBComboBox1")},
        {.caption = QStringLiteral("用    途"), .field = QStringLiteral("remark"), .control = Control::Memo, .span = 3,
         .objectName = QStringLiteral("DBMemo1")},
        {.caption = QStringLiteral("审 批 人"), .field = QStringLiteral("spr"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit5")},
        {.caption = QStringLiteral("审批日期"), .field = QStringLiteral("sprq"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit6")},
        {.caption = QStringLiteral("审 核 人"), .field = QStringLiteral("shr"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit7")},
        {.caption = QStringLiteral("审核日期"), .field = QStringLiteral("shrq"), .control = Control::Date, .readOnly = forms::Always,
         .objectName = QStringLiteral("DBEdit8")},
    }, 2, host));
    // The payee's bank and account, shown from its bank row.
    auto *bankRows = new QFormLayout;
    // These two lines show data of `custbank`, not of the application. They are read-only because
    // text typed here would have no field in the row to go to.
    bank_ = new QLineEdit(host);
    bank_->setObjectName(QStringLiteral("DBLookupComboBox3"));
    account_ = new QLineEdit(host);
    account_->setObjectName(QStringLiteral("DBLookupComboBox4"));
    for (QLineEdit *e : {bank_, account_})
        e->setReadOnly(true);
    auto *bankLabel = new QLabel(QStringLiteral("银    行"), host);
    bankLabel->setBuddy(bank_);
    bank_->setAccessibleName(QStringLiteral("银行"));
    auto *accountLabel = new QLabel(QStringLiteral("帐    号"), host);
    accountLabel->setBuddy(account_);
    account_->setAccessibleName(QStringLiteral("帐号"));
    bankRows->addRow(bankLabel, bank_);
    bankRows->addRow(accountLabel, account_);
    layout->addLayout(bankRows);
    // The review buttons beside the reviewer.
    auto *reviewBar = new QToolBar(host);
    reviewBar->setObjectName(QStringLiteral("ReviewBar"));
    // Registered in buildToolBar() without a toolbar; here they become buttons. applyReadOnly()
    // shows or hides them through the same actions.
    reviewBar->addAction(commandAction(int(C::Review)));
    reviewBar->addAction(commandAction(int(C::UndoReview)));
    layout->addWidget(reviewBar);
    DosMove::install(host);
    return host;
}

// Looks up the payee's bank row and writes it into the two unbound lines. It only reads, so it may
// be called as often as needed.
void TfrmPaymentApply::showPayeeBank()
{
    // A call before buildForm() has nothing to fill. Both lines are created there, so testing one
    // is enough.
    if (!bank_)
        return;
    // Left empty when there is no payee, the query fails or no bank row exists, so the lines are
    // cleared and do not keep the bank of the previous payee.
    QString bank, account;
    const QString payee = apply_ && apply_->isOpen() && !apply_->isEmpty() ? apply_->str(QStringLiteral("cust_id")) : QString();
    // Letter case is ignored: payee "c01" finds the rows of "C01". Only the first row is read, so
    // with banks "B" and "A" the lines show "A" and its account.
    if (!payee.isEmpty())
        if (auto q = apply_->db().exec(QStringLiteral("select bank, account from custbank where upper(cust_id)=upper(:c) order by bank"),
                                       {{QStringLiteral("c"), payee}}, nullptr);
            q && q->next()) {
            bank = q->value(0).toString();
            account = q->value(1).toString();
        }
    bank_->setText(bank);
    account_->setText(account);
}

// ---- state ------------------------------------------------------------------------------------------

PaymentApplyState TfrmPaymentApply::state() const
{
    // Worked out anew on each call, nothing is cached, so the toolbar condition and
    // applyReadOnly() follow the same rule. The approval switch is set on the local context before
    // the rule runs.
    forms::GuardContext ctx = guardContext();
    ctx.approvalSwitch = approvalSwitch();
    return paymentApplyState(ctx, recordFacts(), apply_ ? apply_->str(QStringLiteral("shr")) : QString(), mayApprove());
}

void TfrmPaymentApply::applyReadOnly(bool readOnly)
{
    // The title and the form follow the `readOnly` argument, while the review buttons and the
    // state label follow state().
    setWindowTitle(paymentApplicationSpec().windowCaption(readOnly, number()));
    form_->setReadOnly(readOnly);
    form_->applySight(sight());
    const PaymentApplyState s = state();
    // At most one of the two is visible, since one needs an empty reviewer and the other a filled
    // one; in a read-only window both are hidden.
    commandAction(int(C::Review))->setVisible(s.reviewShown);
    commandAction(int(C::UndoReview))->setVisible(s.undoReviewShown);
    // The text is set even while the label is hidden, so it is current when the label appears.
    stateLabel_->setText(apply_->str(QStringLiteral("zt")));
    stateLabel_->setVisible(s.approval.visible);
}

// ---- review ---------------------------------------------------------------------------------------------

bool TfrmPaymentApply::review()
{
    // The guard comes before anything is committed or written, so a refused review changes
    // nothing.
    if (!guardCommand(int(C::Review)))
        return false;
    commitControls();
    // Name and date go in one write, so a failure does not leave one without the other.
    // undoReview() later compares this name with the current user's. The date is that of the local
    // machine.
    if (!writeMasterValues({{QStringLiteral("shr"), session().CurrentUserName}, {QStringLiteral("shrq"), QDate::currentDate()}}))
        return false;
    activate();
    return true;
}

bool TfrmPaymentApply::undoReview()
{
    // Comes first, so the refusal below judges the row with the window's input already in it.
    commitControls();
    if (const auto r = undoReviewRefusal(recordFacts(), apply_->str(QStringLiteral("shr")), session().CurrentUserName)) {
        showMessage(this, messageTitle(), *r);
        return false;
    }
    // Both fields are cleared together. With no reviewer left, state() offers "审核" again in an
    // editable window.
    if (!writeMasterValues({{QStringLiteral("shr"), QVariant()}, {QStringLiteral("shrq"), QVariant()}}))
        return false;
    activate();
    return true;
}

void TfrmPaymentApply::pickPayee()
{
    // The result of the pick is not tested: the two calls below only show the row again, which
    // does no harm when no payee was chosen.
    pickThrough(int(C::PickPayee), QStringLiteral("TfrmCustlist"), dict::partnerTarget(paymentApplicationSpec().moduleCode, QStringLiteral("2")));
    form_->refresh();
    showPayeeBank();
}

// ---- delete ---------------------------------------------------------------------------------------------

void TfrmPaymentApply::deleteApplication()
{
    // Taken before the delete and captured by value, so the statement uses this number whatever
    // the dataset does meanwhile.
    const QString key = number();
    if (key.isEmpty() || !guardCommand(int(C::Delete)))
        return;
    // A QPointer, because the list page's dataset may be destroyed while the question is open. It
    // is also null when the editor was opened without a list.
    QPointer<Dataset> list = this->list();
    // Only a successful delete reaches the requeries, which take the deleted row out of the
    // window's dataset and then out of the list.
    if (deleteRecord(QStringLiteral("删除当前资料？"), [key](const Db &db, DbError *e) { return deletePaymentApply(db, key, e); })) {
        if (apply_)
            apply_->requery();
        if (list)
            list->requery();
    }
}

// ---- printing -----------------------------------------------------------------------------------------

lists::PrintRequest TfrmPaymentApply::printRequest() const
{
    return lists::PrintRequest::ofRecord(paymentApplicationSpec().moduleCode, number(), *apply_, 0, rights());
}

bool TfrmPaymentApply::runOutput(lists::PrintOutput output)
{
    // Copied here because the reopen step needs the number when this window may already be gone.
    const QString key = number();
    printing::EditorOutput e;
    e.parent = this;
    e.title = messageTitle();
    e.entry = &paymentApplicationSpec().print;
    // Answers true without writing when the window is read-only or has no edits; otherwise the
    // result of save() decides.
    e.save = [this] { return isReadOnly() || !isDirty() || save(); };
    // Goes around the save that the window's close mode would make; writing is the job of the
    // `save` callback above.
    e.closeForPrint = [this] { closeWithoutSaving(); };
    // Captures the key and not `this`, so it can run after the window is destroyed. The request
    // carries just the module code and the key.
    e.reopen = [key] {
        lists::RecordRequest again;
        again.moduleCode = paymentApplicationSpec().moduleCode;
        again.key = key;
        TfrmPaymentApply::open(again);
    };
    e.hide = [this] { hide(); };
    e.show = [this] { show(); };
    return printing::runEditorOutput(output, printRequest(), e);
}

bool TfrmPaymentApply::print()
{
    commitControls();
    // Checked after the commit, on the row as it now stands. With the switch on, an unapproved
    // application stops here with a message; with it off, only the export right counts.
    if (const auto r = paymentApplyPrintRefusal(rights().exportRight, approvalSwitch(), recordFacts())) {
        showMessage(this, messageTitle(), *r);
        return false;
    }
    return runOutput(lists::PrintOutput::Hub);
}

bool TfrmPaymentApply::preview()
{
    // The restricted preview: it shows the pages and cannot print them.
    commitControls();
    // Neither the export right nor the approval is asked for here, so an application still waiting
    // for approval can be looked at.
    return runOutput(lists::PrintOutput::Preview);
}

bool TfrmPaymentApply::designTemplate()
{
    commitControls();
    // The template is not part of the application, so only the export right is tested and the
    // approval state plays no role.
    if (!rights().exportRight) {
        showMessage(this, messageTitle(), QStringLiteral("您没有修改的权限。"));
        return false;
    }
    return runOutput(lists::PrintOutput::Design);
}

void TfrmPaymentApply::afterSave()
{
    // The message disappears by itself after 3000 ms, that is three seconds.
    statusBar()->showMessage(QStringLiteral("数据已保存。"), 3000);
}

} // namespace kv::shipping

#include "moc_paymentapplyedit.cpp"
