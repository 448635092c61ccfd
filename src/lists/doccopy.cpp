/*
 * Runs the copying of one record under a new number, from the editor's command to the finished
 * copy. The command checks rights, settles the editor and then runs the modal dialog. On first
 * show the dialog asks its proposal holder for a number; the OK button passes the typed number,
 * with the proposal's details if it matches, to the copy routine. The result is kept in copied_,
 * which both the closing code and the command read afterwards.
 */
#include "lists/doccopy.h"

#include "data/engine/dataset.h"
#include "data/session.h"
#include "forms/dosmove.h"
#include "forms/editorbase.h"
#include "forms/messages.h"
#include "forms/progress.h"
#include "forms/waitcursor.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace kv::lists {

TfrmDoc_copy::TfrmDoc_copy(const Db &db, int moduleCode, const QString &source, const QString &modifyScope, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), db_(db), moduleCode_(moduleCode), source_(source),
      scope_(modifyScope)
{
    setObjectName(QStringLiteral("TfrmDoc_copy"));
    setWindowTitle(QStringLiteral("资料转抄"));
    // The rule must be in place before the widgets are built, since captions, the shown source
    // number and the OK button's state come from it.
    if (const copying::CopyRule *rule = copying::copyRule(moduleCode))
        rule_ = *rule;

    sourceLabel = new QLabel(rule_.sourceCaption, this);
    sourceLabel->setObjectName(QStringLiteral("Label1"));
    sourceEdit = new QLineEdit(rule_.copies() ? source : QString(), this);
    sourceEdit->setObjectName(QStringLiteral("DBEdit1"));
    sourceEdit->setReadOnly(true);
    // Tab passes over this field, while a click still lets the user select and copy the number.
    sourceEdit->setFocusPolicy(Qt::ClickFocus);
    // What cannot be typed into has the window's colour.
    QPalette shown = sourceEdit->palette();
    shown.setColor(QPalette::Base, shown.color(QPalette::Window));
    sourceEdit->setPalette(shown);
    sourceLabel->setBuddy(sourceEdit);
    sourceEdit->setAccessibleName(rule_.sourceCaption);
    numberLabel = new QLabel(rule_.targetCaption, this);
    numberLabel->setObjectName(QStringLiteral("Label2"));
    numberEdit = new QLineEdit(this);
    numberEdit->setObjectName(QStringLiteral("Edit1"));
    numberEdit->setMinimumWidth(240);
    numberLabel->setBuddy(numberEdit);
    numberEdit->setAccessibleName(rule_.targetCaption);
    okButton = new QPushButton(QStringLiteral("确定"), this);
    okButton->setObjectName(QStringLiteral("Button1"));
    cancelButton = new QPushButton(QStringLiteral("放弃"), this);
    cancelButton->setObjectName(QStringLiteral("Button2"));
    okButton->setAutoDefault(false);
    cancelButton->setAutoDefault(false);
    if (!rule_.copies()) {
        okButton->setEnabled(false);
        okButton->setToolTip(QStringLiteral("该类资料不能转抄。"));
    }

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(18, 16, 18, 14);
    lay->setSpacing(10);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->addWidget(sourceLabel, 0, 0);
    grid->addWidget(sourceEdit, 0, 1);
    grid->addWidget(numberLabel, 1, 0);
    grid->addWidget(numberEdit, 1, 1);
    grid->setColumnStretch(1, 1);
    lay->addLayout(grid);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(okButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancelButton, QDialogButtonBox::RejectRole);
    lay->addWidget(buttons);
    lay->setSizeConstraint(QLayout::SetFixedSize);

    // The button box's accepted signal is left unconnected, so OK runs copy(), and only a
    // successful copy closes the dialog.
    connect(okButton, &QPushButton::clicked, this, &TfrmDoc_copy::copy);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    DosMove::install(this);
}

void TfrmDoc_copy::message(const QString &text)
{
    showMessage(this, QStringLiteral("操作提示"), text);
}

void TfrmDoc_copy::FormActivate()
{
    if (!rule_.copies())
        return;
    QString notice;
    // A notice is shown only when no number came back; with neither, the field stays as it is.
    if (const auto number = proposal_.propose(db_, moduleCode_, numberEdit->text(), today(), session().CurrentUserName, &notice))
        numberEdit->setText(*number);
    else if (!notice.isEmpty())
        message(notice);
}

void TfrmDoc_copy::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (shown_)
        return;
    // A dialog hidden and shown again gets another show event; this flag limits the proposal and
    // its notice to the first.
    shown_ = true;
    FormActivate();
    numberEdit->setFocus();
}

void TfrmDoc_copy::copy()
{
    if (!rule_.copies())
        return;
    // The converted text goes back into the field first, so that the proposal lookup and the copy
    // below work on the same number the user sees.
    numberEdit->setText(numbering::upperLetters(numberEdit->text()));
    copying::CopyContext ctx;
    ctx.today = today();
    ctx.salesman = session().CurrentUserName;
    ctx.depart = session().CurrentDepart;
    ctx.modifyScope = scope_;
    if (const numbering::Proposal *p = proposal_.under(numberEdit->text())) {
        ctx.proposedNumber = p->number;
        ctx.proposedSequence = p->sequence;
        ctx.proposedYear = p->year;
    }
    ctx.progress = progress_ ? progress_ : frmProgress;
    copying::CopyResult r;
    {
        // The inner block ends the wait cursor's lifetime before a message box can open.
        WaitCursor wait;
        r = copying::copyRecord(db_, rule_, source_, numberEdit->text(), ctx);
    }
    if (r.ok()) {
        // Must be set before accept(), which calls done(): there the proposal is released against
        // copied_, and an empty value would mean that no copy was made.
        copied_ = r.number;
        message(copying::copiedText());
        accept();
        return;
    }
    // Nothing typed: nothing to say. A refused number keeps the dialog open for another.
    const bool failed = r.status == copying::CopyResult::Failed;
    // The technical cause is added on a second line for a Failed result only; other refusals show
    // their message alone and return the focus to the number.
    if (!r.message.isEmpty())
        message(failed && !r.error.cause.isEmpty() ? r.message + QLatin1Char('\n') + r.error.cause : r.message);
    if (!failed)
        numberEdit->setFocus();
}

void TfrmDoc_copy::done(int result)
{
    // accept(), reject() and closing the window all end in done(), so the proposal is settled here
    // once for each way out.
    proposal_.release(db_, moduleCode_, copied_);
    QDialog::done(result);
}

std::optional<QString> runCopyCommand(forms::EditorBase &editor, int moduleCode, const QString &source)
{
    if (const auto refused = copying::copyRefusal(editor.rights())) {
        showMessage(&editor, editor.messageTitle(), *refused);
        return std::nullopt;
    }
    // Settling comes first because the copy works from the database and the source number, not
    // from the editor's fields. master() is tested after it, as the next statement dereferences
    // it.
    if (!editor.settleChanges() || !editor.master())
        return std::nullopt;
    TfrmDoc_copy dialog(editor.master()->db(), moduleCode, source, editor.rights().modifyScope, &editor);
    dialog.exec();
    return dialog.copiedNumber();
}

} // namespace kv::lists

#include "moc_doccopy.cpp"
