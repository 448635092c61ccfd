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

    QComboBox *DBLookupComboBox1 = nullptr; // "编号": persons
    QLineEdit *DBEdit1 = nullptr;           // "姓名": the chosen person's name
    QLineEdit *Edit1 = nullptr;             // "密码"
    QPushButton *Button1 = nullptr;         // "登录"
    QPushButton *Button2 = nullptr;         // "退出"

    // The sign-in: true when the password matched and the login context is set. A person
    // whose password an administrator set changes it first; after repeated wrong passwords
    // the window waits a little longer each time before it takes the next one.
    bool Button1Click();
    // Wrong passwords typed in a row.
    int failedAttempts() const { return failures_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void personChosen(int index);
    void waitAfterFailure();
    Dataset *persons_ = nullptr;
    DosMove *dosMove_ = nullptr;
    int failures_ = 0;
    bool waiting_ = false;
};

// Seconds the login window waits after `failures` wrong passwords in a row: none for the
// first two, then 1, 2, 4, … up to 30.
int loginDelaySeconds(int failures);

class TfrmChangePassword : public QDialog {
    Q_OBJECT
public:
    // `personId` empty: the signed-in person. `firstSignIn`: the password was set by an
    // administrator and must be changed before the person may work.
    explicit TfrmChangePassword(QWidget *parent = nullptr, const QString &personId = {}, bool firstSignIn = false);

    QLineEdit *Edit1 = nullptr; // "原密码"
    QLineEdit *Edit2 = nullptr; // "新密码"
    QLineEdit *Edit3 = nullptr; // "确认新密码"
    QPushButton *Button1 = nullptr; // "修改密码"
    QPushButton *Button2 = nullptr; // "不修改"

    void Button1Click();

private:
    QString personId_;
};

extern TfrmLogin *frmLogin;

} // namespace kv
