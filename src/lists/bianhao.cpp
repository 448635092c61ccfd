/*
 * Runs the modal dialog that asks for a new record's number and creates the record under it.
 * Activation reads the numbering settings, shows or hides the link controls and proposes a number;
 * in link mode the number is built when the link field loses the focus. The OK button hands the
 * number to createNumberedRecord, and a successful creation stores the new key in created_ before
 * the dialog closes. done() then releases the proposal with that key, so the order of storing and
 * closing matters.
 */
#include "lists/bianhao.h"

#include "data/databusiness.h"
#include "data/session.h"
#include "data/numbering.h"
#include "data/rules/rulecontext.h"
#include "forms/dosmove.h"
#include "forms/messages.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace kv {

// Passed on as the commodity category when a record of module code 1 is created; other kinds do
// not use it.
QStringList CommodityTreePath;

std::optional<QString> showNumberDialog(QWidget *parent, int moduleCode)
{
    if (!dtmdlBusiness || !dtmdlBusiness->ADOConnection1.isValid())
        return std::nullopt;
    // The dialog is given the address of this context, so it is declared first and outlives the
    // dialog.
    const rules::RuleContext ctx = dtmdlBusiness->ruleContext();
    TfrmBianhao dialog(dtmdlBusiness->ADOConnection1, moduleCode, parent);
    dialog.setRuleContext(&ctx);
    dialog.exec();
    // The answer is the created key, not exec()'s result code.
    return dialog.createdKey();
}

TfrmBianhao::TfrmBianhao(const Db &db, int moduleCode, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), db_(db), moduleCode_(moduleCode)
{
    setObjectName(QStringLiteral("TfrmBianhao"));
    setWindowTitle(QString()); // the dialog has no caption
    setAccessibleName(QStringLiteral("新建资料编号"));

    linkLabel = new QLabel(this);
    linkEdit = new QLineEdit(this);
    linkEdit->setObjectName(QStringLiteral("edit2"));
    linkLabel->setBuddy(linkEdit);
    linkButton = new QRadioButton(QStringLiteral("关联"), this);
    linkButton->setObjectName(QStringLiteral("RadioButton1"));
    noLinkButton = new QRadioButton(QStringLiteral("不关联"), this);
    noLinkButton->setObjectName(QStringLiteral("RadioButton2"));
    noLinkButton->setChecked(true);
    numberLabel = new QLabel(QStringLiteral("请输入编号"), this);
    numberEdit = new QLineEdit(this);
    numberEdit->setMinimumWidth(240);
    numberLabel->setBuddy(numberEdit);
    numberEdit->setAccessibleName(numberLabel->text());
    emptyNumberLabel = new QLabel(numbering::emptyNumberText(), this);
    emptyNumberLabel->setStyleSheet(QStringLiteral("color: #b00000;"));
    emptyNumberLabel->setVisible(false);
    okButton = new QPushButton(QStringLiteral("确定"), this);
    cancelButton = new QPushButton(QStringLiteral("放弃"), this);
    cancelButton->setFocusPolicy(Qt::ClickFocus); // no tab stop
    // Push buttons in a QDialog are auto-default, so Enter in a field would click one. With this
    // off, Enter does not create or cancel by that route.
    okButton->setAutoDefault(false);
    cancelButton->setAutoDefault(false);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(18, 16, 18, 14);
    lay->setSpacing(8);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->addWidget(linkLabel, 0, 0);
    grid->addWidget(linkEdit, 0, 1);
    auto *radios = new QHBoxLayout;
    radios->addWidget(linkButton);
    radios->addWidget(noLinkButton);
    grid->addLayout(radios, 0, 2);
    grid->addWidget(numberLabel, 1, 0);
    grid->addWidget(numberEdit, 1, 1, 1, 2);
    grid->addWidget(emptyNumberLabel, 2, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    lay->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    lay->addLayout(buttons);
    // The dialog follows its layout's size hint, so it grows and shrinks as the link row and the
    // empty-number warning come and go.
    lay->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(linkButton, noLinkButton);
    setTabOrder(noLinkButton, linkEdit);
    setTabOrder(linkEdit, numberEdit);
    setTabOrder(numberEdit, okButton);

    connect(linkButton, &QRadioButton::clicked, this, &TfrmBianhao::applyLinkMode);
    connect(noLinkButton, &QRadioButton::clicked, this, &TfrmBianhao::applyLinkMode);
    connect(numberEdit, &QLineEdit::textEdited, this, &TfrmBianhao::numberEdited);
    // textEdited reports typing alone; this also catches numbers set by code, which must enable
    // the OK button and hide the warning. Text emptied by code is passed over, so the warning
    // appears just when the user clears the field.
    connect(numberEdit, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (!t.isEmpty())
            numberEdited(t);
    });
    connect(okButton, &QPushButton::clicked, this, &TfrmBianhao::createRecord);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    linkEdit->installEventFilter(this);

    // The link controls show only when linking is offered (set on activation).
    for (QWidget *w : {static_cast<QWidget *>(linkLabel), static_cast<QWidget *>(linkEdit),
                       static_cast<QWidget *>(linkButton), static_cast<QWidget *>(noLinkButton)})
        w->setVisible(false);
    numberLabel->setText(numbering::numberLabel(moduleCode_));
    numberEdit->setAccessibleName(numberLabel->text());
    dosMove_ = DosMove::install(this);
}

void TfrmBianhao::message(const QString &text)
{
    showMessage(this, QStringLiteral("操作提示"), text);
}

// Makes one of the two fields editable, following the radio buttons. A field is enabled before it
// gets the focus, since a disabled widget cannot take it. Leaving link mode clears the link text
// but keeps a number already built.
void TfrmBianhao::applyLinkMode()
{
    if (linkButton->isChecked()) {
        linkEdit->setEnabled(true);
        numberEdit->setEnabled(false);
        numberEdit->setFocusPolicy(Qt::NoFocus);
        linkEdit->setFocus();
    } else {
        linkEdit->clear();
        linkEdit->setEnabled(false);
        numberEdit->setEnabled(true);
        numberEdit->setFocusPolicy(Qt::StrongFocus);
        numberEdit->setFocus();
    }
}

// Runs at the first showing and again at each window activation, so it must stand being repeated.
// Settings are read afresh every time, and applyLinkMode puts the focus back into the field of the
// current mode.
void TfrmBianhao::FormActivate()
{
    const numbering::NumberingSettings settings = numbering::readSettings(db_);
    applyLinkMode();
    // An empty caption, either because linking is not offered or because the kind has none, hides
    // all four link controls.
    const QString link = settings.offerLink ? numbering::linkCaption(moduleCode_) : QString();
    linkLabel->setText(link);
    linkEdit->setAccessibleName(link);
    for (QWidget *w : {static_cast<QWidget *>(linkLabel), static_cast<QWidget *>(linkEdit),
                       static_cast<QWidget *>(linkButton), static_cast<QWidget *>(noLinkButton)})
        w->setVisible(!link.isEmpty());
    numberLabel->setText(numbering::numberLabel(moduleCode_));
    numberEdit->setAccessibleName(numberLabel->text());

    // The proposal is made once, and never over a number the user has typed.
    QString notice;
    if (const auto number = proposal_.propose(db_, moduleCode_, numberEdit->text(), today(), session().CurrentUserName, &notice))
        numberEdit->setText(*number);
    else if (!notice.isEmpty())
        message(notice);
}

// Builds the number from the link text. Without a result the number field keeps what it had, and a
// message is shown if there is one.
void TfrmBianhao::MakeBianhao()
{
    const numbering::LinkedNumber r = numbering::MakeBianhao(db_, moduleCode_, linkEdit->text());
    if (r.number)
        numberEdit->setText(*r.number);
    else if (!r.message.isEmpty())
        message(r.message);
}

void TfrmBianhao::numberEdited(const QString &text)
{
    const bool empty = text.isEmpty();
    emptyNumberLabel->setVisible(empty);
    okButton->setEnabled(!empty);
}

void TfrmBianhao::createRecord()
{
    // In link mode the number field is disabled, so after a refusal the focus goes to the link
    // field, where the user can change something.
    QLineEdit *back = linkButton->isChecked() ? linkEdit : numberEdit;
    // Needed although numberEdited disables the button for an empty number: when no number was
    // proposed or typed, that slot has not run and the button is still enabled.
    if (numberEdit->text().isEmpty()) {
        message(numbering::emptyNumberText());
        back->setFocus();
        return;
    }
    // Written back before the lookup below, so the proposal is compared with, and the record
    // created under, the same upper-case text the user sees.
    numberEdit->setText(numbering::upperLetters(numberEdit->text()));
    numbering::NewRecordContext ctx;
    ctx.salesman = session().CurrentUserName;
    ctx.depart = session().CurrentDepart;
    ctx.today = today();
    // The proposal's sequence goes with its own number only.
    const numbering::Proposal *proposed = proposal_.under(numberEdit->text());
    ctx.sequence = proposed ? proposed->sequence : QString();
    if (moduleCode_ == 1)
        ctx.commodityCategory = CommodityTreePath;
    ctx.rules = rules_;
    const numbering::Creation c = numbering::createNumberedRecord(db_, moduleCode_, numberEdit->text(), ctx);
    switch (c.status) {
    case numbering::Creation::Created:
        // Set before accept(), which runs done(), where the key is passed to release().
        created_ = c.key;
        accept();
        return;
    case numbering::Creation::NotNumbered:
        return; // a kind without a new-record form: the dialog stays open
    // The database's cause goes on a second line. The focus is not moved here, unlike the refusals
    // below, which send the user back to the field to change the number.
    case numbering::Creation::Failed:
        message(c.error.cause.isEmpty() ? c.message : c.message + QLatin1Char('\n') + c.error.cause);
        return;
    default:
        message(c.message);
        back->setFocus();
        return;
    }
}

// accept(), reject(), Escape and the close box all end here, so the proposal is released on each
// way out. created_ holds a key only if a record was created, which lets release() tell the two
// cases apart.
void TfrmBianhao::done(int result)
{
    proposal_.release(db_, moduleCode_, created_);
    QDialog::done(result);
}

bool TfrmBianhao::event(QEvent *e)
{
    // The base class handles the activation first, so the focus set by FormActivate comes last.
    const bool r = QDialog::event(e);
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return r;
}

bool TfrmBianhao::eventFilter(QObject *watched, QEvent *e)
{
    // Leaving the link field builds the linked number; the window losing the focus does not.
    if (watched == linkEdit && e->type() == QEvent::FocusOut && linkEdit->isEnabled()) {
        const Qt::FocusReason why = static_cast<QFocusEvent *>(e)->reason();
        // A popup, such as the field's own context menu, takes the focus just for a while and does
        // not count as leaving either.
        if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason)
            MakeBianhao();
    }
    // The event is watched, not consumed, so the line edit still gets its own focus-out handling.
    return QDialog::eventFilter(watched, e);
}

void TfrmBianhao::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (centred_)
        return;
    // Set before the work below, so showing the dialog again neither repeats the preparation nor
    // moves a window the user has placed.
    centred_ = true;
    // The first showing prepares the dialog even where the window system does not activate it.
    FormActivate();
    // Follows FormActivate, because hiding or showing the link row changes the size that the
    // centring uses.
    adjustSize();
    if (QWidget *p = parentWidget()) {
        const QRect area = p->window()->frameGeometry();
        // With the parent's centre at (800, 450) and a dialog of 360 by 200, the top left corner
        // goes to (620, 350).
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

} // namespace kv

#include "moc_bianhao.cpp"
