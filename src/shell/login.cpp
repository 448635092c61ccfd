#include "shell/login.h"

#include "data/databusiness.h"
#include "data/globals.h"
#include "data/password.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {

TfrmLogin *frmLogin = nullptr;

TfrmLogin::TfrmLogin(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmLogin"));
    setWindowTitle(QStringLiteral("系统登录"));
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    ComboBox1 = new QComboBox(this);
    Edit1 = new QLineEdit(this);
    Edit1->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("用户名："), ComboBox1);
    form->addRow(QStringLiteral("密码："), Edit1);
    lay->addLayout(form);
    Message = new QLabel(this);
    Message->setStyleSheet(QStringLiteral("color: #b00000"));
    lay->addWidget(Message);
    auto *buttons = new QDialogButtonBox(this);
    auto *ok = buttons->addButton(QStringLiteral("登录"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("退出"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    lay->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmLogin::tryLogin);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TfrmLogin::loadPersons()
{
    ComboBox1->clear();
    Dataset *p = dtmdlBusiness ? dtmdlBusiness->adodtstPerson : nullptr;
    if (!p || !p->isOpen())
        return;
    const int nameIdx = p->fieldIndex(QStringLiteral("name"));
    const int idIdx = p->fieldIndex(QStringLiteral("person_id"));
    for (int r = 0; r < p->recordCount(); ++r)
        ComboBox1->addItem(p->valueAt(r, nameIdx).toString().trimmed(), p->valueAt(r, idIdx));
}

void TfrmLogin::tryLogin()
{
    Dataset *p = dtmdlBusiness ? dtmdlBusiness->adodtstPerson : nullptr;
    if (!p || ComboBox1->currentIndex() < 0 || !p->locate(QStringLiteral("person_id"), ComboBox1->currentData())) {
        Message->setText(QStringLiteral("请选择用户。"));
        return;
    }
    if (!password::verify(p->str(QStringLiteral("pwhash")), Edit1->text())) {
        Message->setText(QStringLiteral("密码错误，请重新输入。"));
        Edit1->selectAll();
        Edit1->setFocus();
        return;
    }
    CurrentUserName = p->str(QStringLiteral("name"));
    CurrentPersonId = p->str(QStringLiteral("person_id"));
    CurrentDepartId = p->str(QStringLiteral("depart_id"));
    CurrentDepart = p->str(QStringLiteral("depart"));
    CurrentPosition = p->str(QStringLiteral("zhiwu"));
    accept();
}

} // namespace kv
