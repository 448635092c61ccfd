/*
 * Edits one verification form of table `hxdb` in a modeless dialog, and deletes a range of them
 * through a second, modal one. load() reads the form by number and decides whether it is
 * read-only; edits collect in a batch that writeEdits() sends on confirm, on close or before
 * another form is opened. After a change the list is reread and set back to the form's number.
 * Both dialogs judge permission with the same actor, taken from the rights and the session when
 * the editor opens.
 */
#include "shipping/verification/dataedit.h"

#include "data/documentdata.h"
#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/session.h"
#include "forms/form.h"
#include "forms/messages.h"
#include "lists/recordcommands.h"
#include "shipping/verification/verificationwidgets.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kv::shipping {

namespace {

const QString kTitle = QStringLiteral("操作提示");
// The editor deletes itself when closed, and the QPointer then turns null, so no stale window is
// reused.
QPointer<TfrmDataEdit> theEditor;

QString errorText(const DbError &err)
{
    return err.message + (err.cause.isEmpty() ? QString() : QLatin1Char('\n') + err.cause);
}

QList<forms::FieldSpec> formFields(const QStringList &persons)
{
    using forms::Control;
    const auto f = [](const char *caption, const char *field, Control c = Control::Text) {
        return forms::FieldSpec{.caption = QString::fromUtf8(caption), .field = QString::fromUtf8(field), .control = c};
    };
    // The number is read-only in every state because load() and rereadList() find the form by it.
    // The states offered for `ZT` come from the verification rules.
    QList<forms::FieldSpec> out{
        {.caption = QStringLiteral("核销单号"), .field = QStringLiteral("HXDBH"), .readOnly = forms::Always},
        {.caption = QStringLiteral("目前状态"), .field = QStringLiteral("ZT"), .control = Control::Combo, .items = verification::formStates()},
        f("领用日期", "YWLDRQ", Control::Date),
        {.caption = QStringLiteral("领 用 人"), .field = QStringLiteral("SALESMAN"), .control = Control::EditableCombo, .items = persons},
        f("部    门", "DEPART"), f("交单日期", "JDRQ", Control::Date), f("发票号码", "SYH"), f("报关日期", "HGFXRQ", Control::Date),
        f("币    种", "HBXH"), f("金    额", "CJZJ", Control::Number), f("报关单号", "BGDBH"), f("贸易方式", "MYFSDM"),
        f("贸易国别", "GJDM"), f("收汇方式", "SHFSDM"), f("收汇次数", "SHCS", Control::Integer), f("结汇日期", "JHSZRQ", Control::Date),
        f("结汇金额", "JHE", Control::Number), f("现汇金额", "XHE", Control::Number), f("银行费用", "YHFY", Control::Number),
        f("佣金回扣", "YJHK", Control::Number), f("运 保 费", "YFBF", Control::Number), f("其他费用", "QT", Control::Number),
        f("预审日期", "YSRQ", Control::Date), f("核销日期", "HXRQ", Control::Date), f("装运港口", "port")};
    return out;
}

verification::Actor actorOf(const ItemRights &rights)
{
    // A snapshot: the editor keeps these rights, department and user name for as long as it lives.
    return {rights.modify, rights.modifyScope, session().CurrentDepart, session().CurrentUserName};
}

} // namespace

// ---- TfrmDataEdit -------------------------------------------------------------------------------

TfrmDataEdit::TfrmDataEdit(const Db &db, int moduleCode, const QString &number, const verification::Actor &actor, Dataset *list,
                           QWidget *parent)
    : QDialog(parent), db_(db), moduleCode_(moduleCode), actor_(actor), list_(list)
{
    setObjectName(QStringLiteral("frmDataEdit"));
    setModal(false);
    // The dialog's own dataset, apart from the caller's list. In batch mode posted edits stay in
    // memory until updateBatch() sends them, which is what lets cancelBatch() drop them.
    form_ = new Dataset(db, QStringLiteral("adodtstHxdb"), this);
    form_->setBatch(true);
    form_->setSql(QStringLiteral("select * from hxdb where HXDBH = :n"));
    // Stands in when there is no document module. It is static so that a reference to it stays
    // valid after the constructor ends.
    static const rules::RuleContext noRules;
    verification::installFormEditRules(*form_, db, dtmdlDocument ? dtmdlDocument->rules() : noRules);
    fields_ = new forms::Form(form_, this);
    QWidget *grid = fields_->build(formFields(vwidgets::firstColumn(db, QStringLiteral("SELECT name FROM person ORDER BY person_id"))), 2);

    auto *box = new QGroupBox(QStringLiteral("处理"));
    auto *boxRow = new QHBoxLayout(box);
    choices = new QButtonGroup(this);
    // The ids run from 0 and the object names from 1: "已收汇" is id 0 and RadioButton1, "退关" is id 3
    // and RadioButton4. choice() goes by the caption, so changing a caption changes what
    // stateAfterConfirm() receives.
    int id = 0;
    for (const char *c : {"已收汇", "已交单", "遗失", "退关"}) {
        auto *b = new QRadioButton(QString::fromUtf8(c));
        b->setObjectName(QStringLiteral("RadioButton%1").arg(id + 1));
        choices->addButton(b, id++);
        boxRow->addWidget(b);
    }
    // For other modules the group stays disabled with nothing checked, so choice() is empty there.
    box->setEnabled(moduleCode == 25 || moduleCode == 26);

    confirmButton = new QPushButton(QStringLiteral("确定"));
    deleteButton = new QPushButton(QStringLiteral("删除当前核销单"));
    rangeDeleteButton = new QPushButton(QStringLiteral("批量删除"));
    closeButton = new QPushButton(QStringLiteral("关闭"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {confirmButton, deleteButton, rangeDeleteButton, closeButton})
        buttons->addWidget(b);
    auto *top = new QVBoxLayout(this);
    top->addWidget(grid);
    top->addWidget(box);
    top->addLayout(buttons);
    vwidgets::enterMovesFocus(this, fields_->controls());

    connect(confirmButton, &QPushButton::clicked, this, [this] { confirmState(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { deleteCurrent(); });
    connect(rangeDeleteButton, &QPushButton::clicked, this, [this] { deleteRange(); });
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    // Last, because it fills the dataset and the field controls created above.
    load(number);
}

TfrmDataEdit::~TfrmDataEdit() = default;

TfrmDataEdit *TfrmDataEdit::instance() { return theEditor; }

bool TfrmDataEdit::load(const QString &number)
{
    form_->setParam(QStringLiteral("n"), number);
    DbError err;
    if (!form_->open(&err)) {
        showMessage(this, kTitle, errorText(err));
        return false;
    }
    // A number that finds no form is treated like a refused one: the window opens read-only. The
    // test runs on each load, so the state follows the row just read.
    readOnly_ = form_->isEmpty() || refusal().has_value();
    fields_->setReadOnly(readOnly_);
    fields_->refresh();
    setWindowTitle(readOnly_ ? QStringLiteral("核销单处理(只读)") : QStringLiteral("核销单处理"));
    return true;
}

std::optional<QString> TfrmDataEdit::refusal() const
{
    // Judges the department and salesman of the row in the dataset, so the answer can change once
    // those fields do.
    return verification::changeRefusal(actor_, form_->str(QStringLiteral("DEPART")), form_->str(QStringLiteral("SALESMAN")));
}

QString TfrmDataEdit::choice() const
{
    QAbstractButton *b = choices->checkedButton();
    return b ? b->text() : QString();
}

void TfrmDataEdit::rereadList(const QString &number)
{
    // The list is optional: the editor also works when its dataset is missing, destroyed or
    // closed.
    if (!list_ || !list_->isOpen())
        return;
    list_->requery();
    // Rereading can lose the list's position, so the form is looked up again by its number.
    list_->locate(QStringLiteral("HXDBH"), number);
}

bool TfrmDataEdit::writeEdits()
{
    // Nothing to write counts as success, so callers can go on without testing for edits first.
    if (!form_->isOpen() || !form_->hasPendingChanges())
        return true;
    // A row still being edited has to be posted into the batch first, or updateBatch() would leave
    // its last changes out. When either step fails the edits are kept and the caller gets false.
    if (form_->state() == DsState::Edit || form_->state() == DsState::Insert) {
        DbError err;
        if (!form_->post(&err)) {
            showMessage(this, kTitle, errorText(err));
            return false;
        }
    }
    DbError err;
    if (!form_->updateBatch(&err)) {
        showMessage(this, kTitle, Dataset::updateErrorText() + QLatin1Char('\n') + errorText(err));
        return false;
    }
    return true;
}

bool TfrmDataEdit::confirmState()
{
    if (form_->isEmpty())
        return false;
    if (const auto r = refusal()) {
        showMessage(this, kTitle, *r);
        return false;
    }
    // Kept for the reread and the reload after the write.
    const QString number = form_->str(QStringLiteral("HXDBH"));
    if (number.isEmpty())
        return false;
    if (!askYesNo(this, kTitle, QStringLiteral("此项操作将会改变核销单流转状态，确定改变吗？")))
        return false;
    // Without a resulting state `ZT` keeps the value it has in the form, and the other edits are
    // still written below.
    if (const auto state = verification::stateAfterConfirm(moduleCode_, choice()))
        form_->setValue(QStringLiteral("ZT"), *state);
    if (!writeEdits())
        return false;
    rereadList(number);
    // Checks the permission again too: if the saved department now lies outside the user's scope,
    // the form turns read-only.
    load(number);
    return true;
}

bool TfrmDataEdit::deleteCurrent()
{
    if (form_->isEmpty())
        return false;
    if (const auto r = refusal()) {
        showMessage(this, kTitle, *r);
        return false;
    }
    if (!askYesNo(this, kTitle, QStringLiteral("删除吗？")))
        return false;
    // Read before the removal, while the row is still there.
    const QString number = form_->str(QStringLiteral("HXDBH"));
    // Drops unsaved edits first, so the batch sent below holds nothing but the delete.
    form_->cancelBatch();
    DbError err;
    if (!form_->remove(&err) || !form_->updateBatch(&err)) {
        showMessage(this, kTitle, Dataset::updateErrorText() + QLatin1Char('\n') + errorText(err));
        // Takes the failed delete out of the batch, so a later close does not send it again;
        // load() then shows the form as stored.
        form_->cancelBatch();
        load(number);
        return false;
    }
    rereadList(number);
    close();
    return true;
}

void TfrmDataEdit::deleteRange()
{
    // With no form loaded there is no department or salesman to judge, so the rule is asked with
    // empty ones. A refusal comes before the range dialog opens.
    if (const auto r = form_->isEmpty() ? verification::changeRefusal(actor_, {}, {}) : refusal()) {
        showMessage(this, kTitle, *r);
        return;
    }
    TfrmHxdDelete dlg(db_, actor_, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The form shown may itself be in the deleted range. load() then finds no row and leaves the
    // window empty and read-only.
    const QString number = form_->str(QStringLiteral("HXDBH"));
    rereadList(number);
    load(number);
}

void TfrmDataEdit::closeEvent(QCloseEvent *e)
{
    // A failed write does not trap the person: No ignores the event and keeps window and edits,
    // Yes drops the batch and lets the window close.
    if (!writeEdits()) {
        // The edits stay; the person may give them up.
        if (!askYesNo(this, kTitle, QStringLiteral("修改没有保存。放弃所做的修改并关闭窗口吗？"))) {
            e->ignore();
            return;
        }
        form_->cancelBatch();
    }
    // Done on each close that goes through, whether or not something was edited.
    rereadList(form_->str(QStringLiteral("HXDBH")));
    QDialog::closeEvent(e);
}

void TfrmDataEdit::open(const lists::RecordRequest &r)
{
    if (!dtmdlDocument || r.key.isEmpty())
        return;
    if (theEditor) {
        // The open editor is replaced, not reused, so its edits are written first. If that fails
        // it stays as it is and the new request is dropped.
        if (!theEditor->writeEdits())
            return; // the editor keeps its edits; the message is shown
        theEditor->close();
        // Closing only schedules the deletion, so the old window is destroyed here before the new
        // one is made. If the pointer is already null, this does nothing.
        delete theEditor;
    }
    auto *editor = new TfrmDataEdit(dtmdlDocument->connection(), r.moduleCode, r.key, actorOf(r.rights), r.list, r.parent);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    theEditor = editor;
    editor->show();
}

// ---- TfrmHxdDelete ------------------------------------------------------------------------------

TfrmHxdDelete::TfrmHxdDelete(const Db &db, const verification::Actor &actor, QWidget *parent) : QDialog(parent), db_(db), actor_(actor)
{
    setObjectName(QStringLiteral("frmHxdDelete"));
    setWindowTitle(QStringLiteral("删除核销单"));
    setModal(true);
    auto *form = new QFormLayout;
    vwidgets::addRangeRows(form, startEdit, endEdit);
    deleteButton = new QPushButton(QStringLiteral("删除"));
    exitButton = new QPushButton(QStringLiteral("退出"));
    // The delete button is given deleteForms(), whose result tells whether the range was deleted;
    // the editor rereads only after the dialog was accepted.
    vwidgets::layOutDialog(this, form, deleteButton, exitButton, [this] { return deleteForms(); }, {startEdit, endEdit});
}

bool TfrmHxdDelete::deleteForms()
{
    const auto range = vwidgets::typedRange(this, startEdit, endEdit);
    if (!range)
        return false;
    DbError err;
    // Counts before asking, with the same range and actor as the delete, so the question can tell
    // how many forms are left out.
    const verification::RangeSurvey survey = verification::surveyRange(db_, *range, actor_, &err);
    if (err.isSet()) {
        showMessage(this, kTitle, errorText(err));
        return false;
    }
    // With 10 forms in the range and 3 outside the scope, 7 remain to delete. At 0 the message
    // tells a range wholly outside the scope from one without forms.
    const int inScope = survey.total() - survey.outsideScope;
    if (inScope == 0) {
        showMessage(this, kTitle, survey.outsideScope ? QStringLiteral("这一段号码的 %1 张核销单都不在您的修改范围内，没有删除。").arg(survey.outsideScope)
                                                      : QStringLiteral("这一段号码没有核销单。"));
        return false;
    }
    QString question = QStringLiteral("将删除 %1 至 %2 的核销单：%3。").arg(range->number(range->first), range->number(range->last), survey.text());
    if (survey.outsideScope)
        question += QStringLiteral("\n另有 %1 张不在您的修改范围内，不删除。").arg(survey.outsideScope);
    if (!askYesNo(this, kTitle, question + QStringLiteral("\n确定删除吗？")))
        return false;
    // Works from the range and the actor, not from a list of the forms counted above.
    if (!verification::deleteRange(db_, *range, actor_, &err)) {
        showMessage(this, kTitle, errorText(err));
        return false;
    }
    showMessage(this, kTitle, QStringLiteral("已删除所选核销单"));
    return true;
}

} // namespace kv::shipping

#include "moc_dataedit.cpp"
