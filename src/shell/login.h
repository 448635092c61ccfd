#pragma once
// The login window: the person is chosen from the list of persons and signs in with the
// password; a correct password sets the login context. And the window in which the
// signed-in person changes the password.
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kv {

class Dataset;
class DosMove;

class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget *parent = nullptr);
    // Fills the list from the person dataset (default: the main data module's).
    void loadPersons(Dataset *persons = nullptr);

    QComboBox *personCombo = nullptr;     // DBLookupComboBox1 "编号": persons
    QLineEdit *nameEdit = nullptr;        // DBEdit1 "姓名": the chosen person's name
    QLineEdit *passwordEdit = nullptr;    // "密码"
    QPushButton *signInButton = nullptr;  // "登录"
    QPushButton *exitButton = nullptr;    // "退出"

    // The sign-in (Button1Click): true when the password matched and the login context is set.
    // A person whose password an administrator set changes it first; after repeated wrong
    // passwords the window waits a little longer each time before it takes the next one. The
    // count is the person's own in the database (loginDelaySeconds, signInWait), so the wait
    // holds when the program starts again.
    bool signIn();
    // Wrong passwords in a row of the person who tried last.
    int failedAttempts() const { return failures_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void personChosen(int index);
    // Takes no password for `seconds`.
    void waitFor(int seconds);
    Dataset *persons_ = nullptr;
    DosMove *dosMove_ = nullptr;
    int failures_ = 0;
    bool waiting_ = false;
};

class TfrmChangePassword : public QDialog {
    Q_OBJECT
public:
    // `personId` empty: the signed-in person. `firstSignIn`: the password was set by an
    // administrator and must be changed before the person may work.
    explicit TfrmChangePassword(QWidget *parent = nullptr, const QString &personId = {}, bool firstSignIn = false);

    QLineEdit *oldPasswordEdit = nullptr;     // "原密码"
    QLineEdit *newPasswordEdit = nullptr;     // "新密码"
    QLineEdit *confirmPasswordEdit = nullptr; // Edit3 "确认新密码"
    QPushButton *saveButton = nullptr;        // "修改密码"
    QPushButton *keepButton = nullptr;        // "不修改"

    // The change (Button1Click): checks the old password and stores the new one.
    void savePassword();

private:
    QString personId_;
};

// The administrator's first password, asked when the program creates a new database. An
// empty password or two different entries keep the dialog open with a one-line reason.
class TfrmFirstPassword : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFirstPassword(QWidget *parent = nullptr);
    // Places the dialog below (or above) `avoid`, the splash window, so that it covers none
    // of it; false when the screen has no room for that.
    bool placeClearOf(const QRect &avoid);
    QString password() const;

    QLineEdit *passwordEdit = nullptr;
    QLineEdit *confirmEdit = nullptr;
    QLabel *reasonLabel = nullptr;  // why the password was not taken
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;

    // "确定": accepts a password that is not empty and typed twice the same.
    void confirm();
};

// Asks for the first password while `splash` shows (or nullptr); empty when the user gives up.
QString askFirstPassword(QWidget *splash);

// Registers the windows of the sign-in with the command registry (修改密码).
void installLoginWindows();

extern TfrmLogin *frmLogin;

} // namespace kv
