#pragma once
// The login window: the person signs in with a password; the login context is set from
// the person's record.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QLabel;

namespace kv {

class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget *parent = nullptr);
    // Fills the person list from the person dataset of the main data module.
    void loadPersons();

    QComboBox *ComboBox1 = nullptr; // persons
    QLineEdit *Edit1 = nullptr;     // password
    QLabel *Message = nullptr;

private:
    void tryLogin();
};

extern TfrmLogin *frmLogin;

} // namespace kv
