/*
 * Signs a person in, changes passwords and asks for the administrator's password at the first
 * start. The sign-in dialog works on a person dataset: choosing an entry moves the dataset's
 * current record, and signIn takes the person from that record, not from the combo box, so
 * loadPersons has to run first. Wrong passwords are counted per person in the database, and a wait
 * that results from them locks the dialog through waitFor. A password given by an administrator
 * leads signIn through the change dialog before applySignIn runs. The same change dialog also
 * serves the menu command.
 */
#include "shell/login.h"

#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "forms/commands.h"
#include "forms/dosmove.h"
#include "data/engine/db.h"
#include "data/logincontext.h"
#include "forms/messages.h"
#include "shell/userlogic.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace kv {

TfrmLogin *frmLogin = nullptr;

// Only a title bar is asked for, with no close button, so the exit button is the visible way out.
TfrmLogin::TfrmLogin(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TfrmLogin"));
    setWindowTitle(QStringLiteral("登录"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(24, 20, 24, 16);
    auto *title = new QLabel(QStringLiteral("Korvalis 外贸业务管理系统"), this);
    QFont tf = title->font();
    tf.setPointSizeF(tf.pointSizeF() * 1.3);
    tf.setBold(true);
    title->setFont(tf);
    title->setAlignment(Qt::AlignCenter);
    lay->addWidget(title);
    lay->addSpacing(8);

    auto *form = new QFormLayout;
    personCombo = new QComboBox(this);
    personCombo->setObjectName(QStringLiteral("DBLookupComboBox1"));
    personCombo->setPlaceholderText(QStringLiteral("请选择"));
    personCombo->setMinimumContentsLength(16);
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("DBEdit1"));
    nameEdit->setReadOnly(true);
    // The name only mirrors the chosen person, so neither Tab nor a click gives it the focus.
    nameEdit->setFocusPolicy(Qt::NoFocus);
    passwordEdit = new QLineEdit(this);
    passwordEdit->setEchoMode(QLineEdit::Password);
    passwordEdit->setToolTip(QStringLiteral("请输入密码，按回车键登录"));
    form->addRow(QStringLiteral("编号"), personCombo);
    form->addRow(QStringLiteral("姓名"), nameEdit);
    form->addRow(QStringLiteral("密码"), passwordEdit);
    personCombo->setAccessibleName(QStringLiteral("编号"));
    nameEdit->setAccessibleName(QStringLiteral("姓名"));
    passwordEdit->setAccessibleName(QStringLiteral("密码"));
    lay->addLayout(form);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    signInButton = new QPushButton(QStringLiteral("登录"), this);
    exitButton = new QPushButton(QStringLiteral("退出"), this);
    // Enter is handled through DosMove below; an auto-default button could react to the same key
    // as well.
    signInButton->setAutoDefault(false);
    exitButton->setAutoDefault(false);
    buttons->addWidget(signInButton);
    buttons->addWidget(exitButton);
    lay->addLayout(buttons);

    setTabOrder(personCombo, passwordEdit);
    setTabOrder(passwordEdit, signInButton);
    setTabOrder(signInButton, exitButton);

    connect(signInButton, &QPushButton::clicked, this, &TfrmLogin::signIn);
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(personCombo, &QComboBox::currentIndexChanged, this, &TfrmLogin::personChosen);
    passwordEdit->installEventFilter(this);
    dosMove_ = DosMove::install(this);
    // Enter in the password box signs in, as the sign-in button does.
    connect(dosMove_, &DosMove::moved, this, [this](QWidget *from, int key) {
        // Moves out of other fields, or by other keys, are ignored here.
        if (from == passwordEdit && key == Qt::Key_Return)
            signIn();
    });
    // The width is at least 340 and the height follows the layout: a hint of 300 by 220 becomes
    // 340 by 220.
    setFixedSize(sizeHint().expandedTo(QSize(340, 0)));
}

void TfrmLogin::loadPersons(Dataset *persons)
{
    // Without an argument the main data module's person set is used; if that is missing too, the
    // box ends up empty.
    persons_ = persons ? persons : (dtmdlBusiness ? dtmdlBusiness->adodtstPerson : nullptr);
    // Index changes while the box is refilled must not reach personChosen, which would move the
    // dataset in the middle of the loop.
    const QSignalBlocker block(personCombo);
    personCombo->clear();
    nameEdit->clear();
    if (!persons_ || !persons_->isOpen())
        return;
    const int idIdx = persons_->fieldIndex(QStringLiteral("person_id"));
    const int nameIdx = persons_->fieldIndex(QStringLiteral("name"));
    for (int r = 0; r < persons_->recordCount(); ++r) {
        const QString id = persons_->valueAt(r, idIdx).toString().trimmed();
        const QString name = persons_->valueAt(r, nameIdx).toString().trimmed();
        // The id is stored as the entry's data as well as in its text, so personChosen can look it
        // up without taking the text apart.
        personCombo->addItem(id + QStringLiteral("    ") + name, id);
    }
    // No entry is preselected, and the dataset goes back to its first record, the one signIn falls
    // back to while nothing is chosen.
    personCombo->setCurrentIndex(-1);
    persons_->first();
}

// The important effect is the move of the dataset's current record, because signIn checks the
// password against that record. The name box merely shows the result.
void TfrmLogin::personChosen(int index)
{
    // An index of -1 means no choice; the record and the shown name then stay as they were.
    if (!persons_ || index < 0)
        return;
    if (persons_->locate(QStringLiteral("person_id"), personCombo->itemData(index)))
        nameEdit->setText(persons_->str(QStringLiteral("name")));
}

// The checks run in a fixed order: a running wait, the password, then a forced change. applySignIn
// is reached only when all have passed, and each false return leaves the dialog open for another
// attempt.
bool TfrmLogin::signIn()
{
    // Until a person is chosen, the first person in number order answers.
    if (persons_ && personCombo->currentIndex() < 0)
        persons_->first();
    // Also stops calls that do not come through the disabled button, such as a direct call.
    if (waiting_)
        return false;
    // A missing, closed or empty person list is answered like a wrong password, but nothing is
    // counted.
    if (!persons_ || !persons_->isOpen() || persons_->isEmpty()) {
        showMessage(this, QStringLiteral("操作提示"), QStringLiteral("密码错误"));
        return false;
    }
    const Db &db = persons_->db();
    const QString personId = persons_->str(QStringLiteral("person_id"));
    // The wait after wrong passwords is the person's own, kept in the database: a new start
    // of the program waits as long; no password is tried meanwhile.
    const SignInWait before = signInWait(db, personId, QDateTime::currentDateTime());
    failures_ = before.failures;
    if (before.secondsLeft > 0) {
        showMessage(this, QStringLiteral("操作提示"),
                    QStringLiteral("密码错误次数过多，请 %1 秒后再试。").arg(before.secondsLeft));
        waitFor(before.secondsLeft);
        return false;
    }
    if (!passwordMatches(*persons_, passwordEdit->text())) {
        // The failure is counted before the message appears, so ending the program while the
        // message shows does not skip the count.
        const SignInWait after = countWrongPassword(db, personId, QDateTime::currentDateTime());
        failures_ = after.failures;
        showMessage(this, QStringLiteral("操作提示"), QStringLiteral("密码错误"));
        passwordEdit->setFocus();
        passwordEdit->selectAll();
        // eventFilter disables the exit button when the password box gains the focus; this turns
        // it on again after the setFocus above, so the user can leave after a wrong password.
        exitButton->setEnabled(true);
        // Has no effect while the count brings no wait, because waitFor ignores zero.
        waitFor(after.secondsLeft);
        return false;
    }
    // The stored count is cleared only when there is one, which spares a write on an ordinary
    // sign-in.
    if (failures_ > 0)
        clearWrongPasswords(db, personId);
    failures_ = 0;
    // A password that an administrator gave is changed before the person may work.
    if (users::mustChangePassword(db, personId)) {
        showMessage(this, QStringLiteral("操作提示"), QStringLiteral("您的密码是系统管理员设置的初始密码，请先修改密码。"));
        // applySignIn has not run yet, so the id is handed over instead of being left to the
        // session.
        TfrmChangePassword change(this, personId, true);
        // The password just verified is filled in as the old one, so the user starts at the new
        // one. After a refused attempt savePassword empties this box too, and the old password
        // must then be typed.
        change.oldPasswordEdit->setText(passwordEdit->text());
        change.newPasswordEdit->setFocus();
        // Without a completed change the person is not signed in, and the next attempt goes
        // through all the checks again.
        if (change.exec() != QDialog::Accepted) {
            showMessage(this, QStringLiteral("操作提示"), QStringLiteral("修改初始密码后才能登录。"));
            passwordEdit->clear();
            passwordEdit->setFocus();
            return false;
        }
    }
    // The dataset must still stand on the person whose password was checked, so nothing added
    // above may move its record.
    applySignIn(*persons_);
    // The typed password does not stay in the box once the dialog is done.
    passwordEdit->clear();
    hide();
    accept();
    return true;
}

void TfrmLogin::waitFor(int seconds)
{
    if (seconds <= 0)
        return;
    // The flag belongs to the dialog, not to the person: choosing somebody else during the wait
    // does not lift it.
    waiting_ = true;
    signInButton->setEnabled(false);
    passwordEdit->setEnabled(false);
    signInButton->setText(QStringLiteral("请稍候"));
    // The timer takes milliseconds, so 30 seconds become 30000. With the dialog as context object,
    // the callback is dropped if the dialog is destroyed first.
    QTimer::singleShot(seconds * 1000, this, [this] {
        waiting_ = false;
        signInButton->setText(QStringLiteral("登录"));
        signInButton->setEnabled(true);
        passwordEdit->setEnabled(true);
        // The box has to be enabled before this, since a disabled widget cannot take the focus.
        passwordEdit->setFocus();
        passwordEdit->selectAll();
    });
}

bool TfrmLogin::eventFilter(QObject *watched, QEvent *event)
{
    // The exit button rests while the caret is in the password box.
    if (watched == passwordEdit && event->type() == QEvent::FocusIn)
        exitButton->setEnabled(false);
    else if (watched == passwordEdit && event->type() == QEvent::FocusOut)
        exitButton->setEnabled(true);
    // Focus events are only observed and then passed on, so the password box still handles them
    // itself.
    return QDialog::eventFilter(watched, event);
}

// An empty personId stands for the session's current person and is resolved only in savePassword.
// firstSignIn does no more than add the note at the top.
TfrmChangePassword::TfrmChangePassword(QWidget *parent, const QString &personId, bool firstSignIn)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      personId_(personId)
{
    setObjectName(QStringLiteral("TfrmChangePassword"));
    setWindowTitle(QStringLiteral("修改密码"));
    // The callers here keep the dialog on the stack, so closing it must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *lay = new QVBoxLayout(this);
    if (firstSignIn) {
        auto *note = new QLabel(QStringLiteral("首次登录，请把系统管理员设置的初始密码改为您自己的密码。"), this);
        note->setWordWrap(true);
        lay->addWidget(note);
    }
    auto *form = new QFormLayout;
    oldPasswordEdit = new QLineEdit(this);
    newPasswordEdit = new QLineEdit(this);
    confirmPasswordEdit = new QLineEdit(this);
    const QStringList captions{QStringLiteral("原密码"), QStringLiteral("新密码"), QStringLiteral("确认新密码")};
    int i = 0;
    // Fields and captions are paired by position, so both lists must keep the same order: old
    // password Edit1, new one Edit2, confirmation Edit3.
    for (QLineEdit *e : {oldPasswordEdit, newPasswordEdit, confirmPasswordEdit}) {
        e->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        e->setEchoMode(QLineEdit::Password);
        e->setAccessibleName(captions[i]);
        form->addRow(captions[i], e);
        ++i;
    }
    lay->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    saveButton = new QPushButton(QStringLiteral("修改密码"), this);
    keepButton = new QPushButton(QStringLiteral("不修改"), this);
    saveButton->setAutoDefault(false);
    keepButton->setAutoDefault(false);
    buttons->addWidget(saveButton);
    buttons->addWidget(keepButton);
    lay->addLayout(buttons);
    connect(saveButton, &QPushButton::clicked, this, &TfrmChangePassword::savePassword);
    connect(keepButton, &QPushButton::clicked, this, &QDialog::reject);
    DosMove::install(this);
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

// Leaves the password rules to changePassword and acts on its result: success accepts the dialog,
// a failed write rejects it, and other refusals keep it open for another entry.
void TfrmChangePassword::savePassword()
{
    if (!dtmdlBusiness)
        return;
    DbError err;
    const PasswordChange r = changePassword(dtmdlBusiness->ADOConnection1, personId_.isEmpty() ? session().CurrentPersonId : personId_,
                                            oldPasswordEdit->text(), newPasswordEdit->text(), confirmPasswordEdit->text(), &err);
    // The boxes are emptied whatever the result, but only after their texts have been passed on.
    for (QLineEdit *e : {oldPasswordEdit, newPasswordEdit, confirmPasswordEdit})
        e->clear();
    if (r == PasswordChange::Changed) {
        accept();
        return;
    }
    showMessage(this, QStringLiteral("操作提示"), passwordChangeMessage(r));
    // signIn sees this rejection as a change that did not happen; the other refusals can be mended
    // by typing again.
    if (r == PasswordChange::WriteFailed)
        reject();
    else
        oldPasswordEdit->setFocus();
}

// ---- the first password -------------------------------------------------------------------

TfrmFirstPassword::TfrmFirstPassword(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TfrmFirstPassword"));
    setWindowTitle(QStringLiteral("新建数据库"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(20, 16, 20, 14);
    lay->addWidget(new QLabel(QStringLiteral("这是第一次启动，请设置系统管理员的密码。"), this));
    auto *form = new QFormLayout;
    passwordEdit = new QLineEdit(this);
    confirmEdit = new QLineEdit(this);
    for (QLineEdit *e : {passwordEdit, confirmEdit}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMinimumWidth(220);
    }
    passwordEdit->setAccessibleName(QStringLiteral("密码"));
    confirmEdit->setAccessibleName(QStringLiteral("再次输入密码"));
    form->addRow(QStringLiteral("密码"), passwordEdit);
    form->addRow(QStringLiteral("再次输入密码"), confirmEdit);
    lay->addLayout(form);
    reasonLabel = new QLabel(this);
    reasonLabel->setObjectName(QStringLiteral("reasonLabel"));
    reasonLabel->setStyleSheet(QStringLiteral("color: #b00000;"));
    reasonLabel->setVisible(false);
    lay->addWidget(reasonLabel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    okButton = new QPushButton(QStringLiteral("确定"), this);
    cancelButton = new QPushButton(QStringLiteral("放弃"), this);
    // Enter confirms through the default button here, as DosMove is not installed in this dialog.
    okButton->setDefault(true);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    lay->addLayout(buttons);
    // The dialog keeps to the layout's size hint, so it grows by itself when the hidden reason
    // line appears.
    lay->setSizeConstraint(QLayout::SetFixedSize);
    connect(okButton, &QPushButton::clicked, this, &TfrmFirstPassword::confirm);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfrmFirstPassword::password() const { return passwordEdit->text(); }

// Shows the first reason found inside the dialog instead of in a message box. Nothing is stored
// here: after acceptance the caller fetches the text through password().
void TfrmFirstPassword::confirm()
{
    QString reason;
    QLineEdit *back = passwordEdit;
    if (passwordEdit->text().isEmpty()) {
        reason = QStringLiteral("密码不能为空，请输入系统管理员的密码。");
    } else if (confirmEdit->text() != passwordEdit->text()) {
        reason = QStringLiteral("两次输入的密码不一致，请重新输入。");
        // On a mismatch only the repetition is cleared, so the first entry need not be typed
        // again.
        confirmEdit->clear();
        back = confirmEdit;
    }
    if (reason.isEmpty()) {
        accept();
        return;
    }
    reasonLabel->setText(reason);
    reasonLabel->setVisible(true);
    back->setFocus();
}

// Centres the dialog below the given rectangle, or above it when the space below is too small;
// false means that it was not moved. With a rectangle from 400 to 699 and a height of 200, the
// lower end would be 699 + 12 + 200 = 911. That fits a screen ending at 1079, giving y = 711; on
// one ending at 899 the dialog goes above, to 400 - 12 - 200 = 188.
bool TfrmFirstPassword::placeClearOf(const QRect &avoid)
{
    // The dialog has not been shown yet, so its size must be worked out before it is measured
    // below.
    adjustSize();
    // A centre that lies on no screen falls back to the primary one.
    const QScreen *screen = QGuiApplication::screenAt(avoid.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen || avoid.isEmpty())
        return false;
    const QRect room = screen->availableGeometry();
    const QSize size = frameGeometry().size();
    const int x = avoid.center().x() - size.width() / 2;
    const int gap = 12;
    if (avoid.bottom() + gap + size.height() <= room.bottom())
        move(x, avoid.bottom() + gap);
    else if (avoid.top() - gap - size.height() >= room.top())
        move(x, avoid.top() - gap - size.height());
    else
        return false;
    return true;
}

// An empty result means that the user gave up, since confirm does not accept an empty password.
QString askFirstPassword(QWidget *splash)
{
    TfrmFirstPassword dialog;
    // Remembered before the dialog runs, so that a splash which was already hidden is not shown
    // afterwards.
    const bool splashShown = splash && splash->isVisible();
    if (splashShown) {
        // No room above or below it on a small screen: the splash steps aside while the user types.
        if (!dialog.placeClearOf(splash->frameGeometry()))
            splash->hide();
    }
    const bool ok = dialog.exec() == QDialog::Accepted;
    if (splashShown && !splash->isVisible())
        splash->show();
    return ok ? dialog.password() : QString();
}

void installLoginWindows()
{
    // No person id is passed, so savePassword changes the password of the session's current
    // person.
    registerCommand(cmd::ChangePassword, [](const CommandContext &c) {
        TfrmChangePassword dialog(c.parent);
        dialog.exec();
    });
}

} // namespace kv

#include "moc_login.cpp"
