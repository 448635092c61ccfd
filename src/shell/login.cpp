#include "shell/login.h"

#include "data/databusiness.h"
#include "data/dataset.h"
#include "shell/dosmove.h"
#include "shell/logincontext.h"
#include "shell/messages.h"
#include "shell/userlogic.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kv {

TfrmLogin *frmLogin = nullptr;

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
    DBLookupComboBox1 = new QComboBox(this);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->setPlaceholderText(QStringLiteral("请选择"));
    DBLookupComboBox1->setMinimumContentsLength(16);
    DBEdit1 = new QLineEdit(this);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setReadOnly(true);
    DBEdit1->setFocusPolicy(Qt::NoFocus);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEchoMode(QLineEdit::Password);
    Edit1->setToolTip(QStringLiteral("请输入密码，按回车键登录"));
    form->addRow(QStringLiteral("编号"), DBLookupComboBox1);
    form->addRow(QStringLiteral("姓名"), DBEdit1);
    form->addRow(QStringLiteral("密码"), Edit1);
    DBLookupComboBox1->setAccessibleName(QStringLiteral("编号"));
    DBEdit1->setAccessibleName(QStringLiteral("姓名"));
    Edit1->setAccessibleName(QStringLiteral("密码"));
    lay->addLayout(form);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("登录"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("退出"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    lay->addLayout(buttons);

    setTabOrder(DBLookupComboBox1, Edit1);
    setTabOrder(Edit1, Button1);
    setTabOrder(Button1, Button2);

    connect(Button1, &QPushButton::clicked, this, &TfrmLogin::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBLookupComboBox1, &QComboBox::currentIndexChanged, this, &TfrmLogin::personChosen);
    Edit1->installEventFilter(this);
    dosMove_ = DosMove::install(this);
    // Enter in the password box signs in, as the sign-in button does.
    connect(dosMove_, &DosMove::moved, this, [this](QWidget *from, int key) {
        if (from == Edit1 && key == Qt::Key_Return)
            Button1Click();
    });
    setFixedSize(sizeHint().expandedTo(QSize(340, 0)));
}

void TfrmLogin::loadPersons(Dataset *persons)
{
    persons_ = persons ? persons : (dtmdlBusiness ? dtmdlBusiness->adodtstPerson : nullptr);
    const QSignalBlocker block(DBLookupComboBox1);
    DBLookupComboBox1->clear();
    DBEdit1->clear();
    if (!persons_ || !persons_->isOpen())
        return;
    const int idIdx = persons_->fieldIndex(QStringLiteral("person_id"));
    const int nameIdx = persons_->fieldIndex(QStringLiteral("name"));
    for (int r = 0; r < persons_->recordCount(); ++r) {
        const QString id = persons_->valueAt(r, idIdx).toString().trimmed();
        const QString name = persons_->valueAt(r, nameIdx).toString().trimmed();
        DBLookupComboBox1->addItem(id + QStringLiteral("    ") + name, id);
    }
    DBLookupComboBox1->setCurrentIndex(-1);
    persons_->first();
}

void TfrmLogin::personChosen(int index)
{
    if (!persons_ || index < 0)
        return;
    if (persons_->locate(QStringLiteral("person_id"), DBLookupComboBox1->itemData(index)))
        DBEdit1->setText(persons_->str(QStringLiteral("name")));
}

bool TfrmLogin::Button1Click()
{
    // Until a person is chosen, the first person in number order answers.
    if (persons_ && DBLookupComboBox1->currentIndex() < 0)
        persons_->first();
    if (waiting_)
        return false;
    if (!persons_ || !passwordMatches(*persons_, Edit1->text())) {
        ++failures_;
        showMessage(this, QStringLiteral("操作提示"), QStringLiteral("密码错误"));
        Edit1->setFocus();
        Edit1->selectAll();
        Button2->setEnabled(true);
        waitAfterFailure();
        return false;
    }
    failures_ = 0;
    // A password that an administrator gave is changed before the person may work.
    const QString personId = persons_->str(QStringLiteral("person_id"));
    if (users::mustChangePassword(persons_->db(), personId)) {
        showMessage(this, QStringLiteral("操作提示"), QStringLiteral("您的密码是系统管理员设置的初始密码，请先修改密码。"));
        TfrmChangePassword change(this, personId, true);
        change.Edit1->setText(Edit1->text());
        change.Edit2->setFocus();
        if (change.exec() != QDialog::Accepted) {
            showMessage(this, QStringLiteral("操作提示"), QStringLiteral("修改初始密码后才能登录。"));
            Edit1->clear();
            Edit1->setFocus();
            return false;
        }
    }
    applySignIn(*persons_);
    Edit1->clear();
    hide();
    accept();
    return true;
}

int loginDelaySeconds(int failures)
{
    if (failures < 3)
        return 0;
    return qMin(30, 1 << qMin(failures - 3, 5));
}

void TfrmLogin::waitAfterFailure()
{
    const int seconds = loginDelaySeconds(failures_);
    if (seconds <= 0)
        return;
    waiting_ = true;
    Button1->setEnabled(false);
    Edit1->setEnabled(false);
    Button1->setText(QStringLiteral("请稍候"));
    QTimer::singleShot(seconds * 1000, this, [this] {
        waiting_ = false;
        Button1->setText(QStringLiteral("登录"));
        Button1->setEnabled(true);
        Edit1->setEnabled(true);
        Edit1->setFocus();
        Edit1->selectAll();
    });
}

bool TfrmLogin::eventFilter(QObject *watched, QEvent *event)
{
    // The exit button rests while the caret is in the password box.
    if (watched == Edit1 && event->type() == QEvent::FocusIn)
        Button2->setEnabled(false);
    else if (watched == Edit1 && event->type() == QEvent::FocusOut)
        Button2->setEnabled(true);
    return QDialog::eventFilter(watched, event);
}

TfrmChangePassword::TfrmChangePassword(QWidget *parent, const QString &personId, bool firstSignIn)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      personId_(personId)
{
    setObjectName(QStringLiteral("TfrmChangePassword"));
    setWindowTitle(QStringLiteral("修改密码"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *lay = new QVBoxLayout(this);
    if (firstSignIn) {
        auto *note = new QLabel(QStringLiteral("首次登录，请把系统管理员设置的初始密码改为您自己的密码。"), this);
        note->setWordWrap(true);
        lay->addWidget(note);
    }
    auto *form = new QFormLayout;
    Edit1 = new QLineEdit(this);
    Edit2 = new QLineEdit(this);
    Edit3 = new QLineEdit(this);
    const QStringList captions{QStringLiteral("原密码"), QStringLiteral("新密码"), QStringLiteral("确认新密码")};
    int i = 0;
    for (QLineEdit *e : {Edit1, Edit2, Edit3}) {
        e->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        e->setEchoMode(QLineEdit::Password);
        e->setAccessibleName(captions[i]);
        form->addRow(captions[i], e);
        ++i;
    }
    lay->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("修改密码"), this);
    Button2 = new QPushButton(QStringLiteral("不修改"), this);
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    lay->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &TfrmChangePassword::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    DosMove::install(this);
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

void TfrmChangePassword::Button1Click()
{
    if (!dtmdlBusiness)
        return;
    DbError err;
    const PasswordChange r = changePassword(dtmdlBusiness->ADOConnection1, personId_.isEmpty() ? CurrentPersonId : personId_,
                                            Edit1->text(), Edit2->text(), Edit3->text(), &err);
    for (QLineEdit *e : {Edit1, Edit2, Edit3})
        e->clear();
    if (r == PasswordChange::Changed) {
        accept();
        return;
    }
    showMessage(this, QStringLiteral("操作提示"), passwordChangeMessage(r));
    if (r == PasswordChange::WriteFailed)
        reject();
    else
        Edit1->setFocus();
}

} // namespace kv
