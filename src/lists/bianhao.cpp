#include "lists/bianhao.h"

#include "data/databusiness.h"
#include "data/globals.h"
#include "data/numbering.h"
#include "data/rules/rulecontext.h"
#include "shell/dosmove.h"
#include "shell/messages.h"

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

QStringList CommodityTreePath;

std::optional<QString> showNumberDialog(QWidget *parent, int moduleCode)
{
    if (!dtmdlBusiness || !dtmdlBusiness->ADOConnection1.isValid())
        return std::nullopt;
    const rules::RuleContext ctx = dtmdlBusiness->ruleContext();
    TfrmBianhao dialog(dtmdlBusiness->ADOConnection1, moduleCode, parent);
    dialog.setRuleContext(&ctx);
    dialog.exec();
    return dialog.createdKey();
}

TfrmBianhao::TfrmBianhao(const Db &db, int moduleCode, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), db_(db), moduleCode_(moduleCode)
{
    setObjectName(QStringLiteral("TfrmBianhao"));
    setWindowTitle(QString()); // the dialog has no caption
    setAccessibleName(QStringLiteral("新建资料编号"));

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    edit2 = new QLineEdit(this);
    edit2->setObjectName(QStringLiteral("edit2"));
    Label2->setBuddy(edit2);
    RadioButton1 = new QRadioButton(QStringLiteral("关联"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("不关联"), this);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->setChecked(true);
    Label1 = new QLabel(QStringLiteral("请输入编号"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumWidth(240);
    Label1->setBuddy(Edit1);
    Edit1->setAccessibleName(Label1->text());
    Label3 = new QLabel(numbering::emptyNumberText(), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setStyleSheet(QStringLiteral("color: #b00000;"));
    Label3->setVisible(false);
    Button1 = new QPushButton(QStringLiteral("确定"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("放弃"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setFocusPolicy(Qt::ClickFocus); // no tab stop
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(18, 16, 18, 14);
    lay->setSpacing(8);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->addWidget(Label2, 0, 0);
    grid->addWidget(edit2, 0, 1);
    auto *radios = new QHBoxLayout;
    radios->addWidget(RadioButton1);
    radios->addWidget(RadioButton2);
    grid->addLayout(radios, 0, 2);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(Edit1, 1, 1, 1, 2);
    grid->addWidget(Label3, 2, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    lay->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    lay->addLayout(buttons);
    lay->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(RadioButton1, RadioButton2);
    setTabOrder(RadioButton2, edit2);
    setTabOrder(edit2, Edit1);
    setTabOrder(Edit1, Button1);

    connect(RadioButton1, &QRadioButton::clicked, this, &TfrmBianhao::applyLinkMode);
    connect(RadioButton2, &QRadioButton::clicked, this, &TfrmBianhao::applyLinkMode);
    connect(Edit1, &QLineEdit::textEdited, this, &TfrmBianhao::numberEdited);
    connect(Edit1, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (!t.isEmpty())
            numberEdited(t);
    });
    connect(Button1, &QPushButton::clicked, this, &TfrmBianhao::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    edit2->installEventFilter(this);

    // The link controls show only when linking is offered (set on activation).
    for (QWidget *w : {static_cast<QWidget *>(Label2), static_cast<QWidget *>(edit2),
                       static_cast<QWidget *>(RadioButton1), static_cast<QWidget *>(RadioButton2)})
        w->setVisible(false);
    Label1->setText(numbering::numberLabel(moduleCode_));
    Edit1->setAccessibleName(Label1->text());
    dosMove_ = DosMove::install(this);
}

void TfrmBianhao::message(const QString &text)
{
    showMessage(this, QStringLiteral("操作提示"), text);
}

void TfrmBianhao::applyLinkMode()
{
    if (RadioButton1->isChecked()) {
        edit2->setEnabled(true);
        Edit1->setEnabled(false);
        Edit1->setFocusPolicy(Qt::NoFocus);
        edit2->setFocus();
    } else {
        edit2->clear();
        edit2->setEnabled(false);
        Edit1->setEnabled(true);
        Edit1->setFocusPolicy(Qt::StrongFocus);
        Edit1->setFocus();
    }
}

void TfrmBianhao::FormActivate()
{
    const numbering::NumberingSettings settings = numbering::readSettings(db_);
    applyLinkMode();
    const QString link = settings.offerLink ? numbering::linkCaption(moduleCode_) : QString();
    Label2->setText(link);
    edit2->setAccessibleName(link);
    for (QWidget *w : {static_cast<QWidget *>(Label2), static_cast<QWidget *>(edit2),
                       static_cast<QWidget *>(RadioButton1), static_cast<QWidget *>(RadioButton2)})
        w->setVisible(!link.isEmpty());
    Label1->setText(numbering::numberLabel(moduleCode_));
    Edit1->setAccessibleName(Label1->text());

    // The proposal is made once, and never over a number the user has typed.
    if (proposed_ || !settings.autoNumber || !numbering::proposes(moduleCode_))
        return;
    proposed_ = true;
    if (!Edit1->text().trimmed().isEmpty())
        return;
    const numbering::Proposal p = numbering::GetBianma(db_, moduleCode_, today(), CurrentUserName);
    if (p.status == numbering::Proposal::Proposed)
        Edit1->setText(p.number);
    else if (!p.message.isEmpty())
        message(p.message);
}

void TfrmBianhao::MakeBianhao()
{
    const numbering::LinkedNumber r = numbering::MakeBianhao(db_, moduleCode_, edit2->text());
    if (r.number)
        Edit1->setText(*r.number);
    else if (!r.message.isEmpty())
        message(r.message);
}

void TfrmBianhao::numberEdited(const QString &text)
{
    const bool empty = text.isEmpty();
    Label3->setVisible(empty);
    Button1->setEnabled(!empty);
}

void TfrmBianhao::Button1Click()
{
    QLineEdit *back = RadioButton1->isChecked() ? edit2 : Edit1;
    if (Edit1->text().isEmpty()) {
        message(numbering::emptyNumberText());
        back->setFocus();
        return;
    }
    Edit1->setText(numbering::upperLetters(Edit1->text()));
    numbering::NewRecordContext ctx;
    ctx.salesman = CurrentUserName;
    ctx.depart = CurrentDepart;
    ctx.today = today();
    ctx.sequence = NumberSequence;
    if (moduleCode_ == 1)
        ctx.commodityCategory = CommodityTreePath;
    ctx.rules = rules_;
    const numbering::Creation c = numbering::createNumberedRecord(db_, moduleCode_, Edit1->text(), ctx);
    switch (c.status) {
    case numbering::Creation::Created:
        created_ = c.key;
        accept();
        return;
    case numbering::Creation::NotNumbered:
        return; // a kind without a new-record form: the dialog stays open
    case numbering::Creation::Failed:
        message(c.error.cause.isEmpty() ? c.message : c.message + QLatin1Char('\n') + c.error.cause);
        return;
    default:
        message(c.message);
        back->setFocus();
        return;
    }
}

bool TfrmBianhao::event(QEvent *e)
{
    const bool r = QDialog::event(e);
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return r;
}

bool TfrmBianhao::eventFilter(QObject *watched, QEvent *e)
{
    // Leaving the link field builds the linked number; the window losing the focus does not.
    if (watched == edit2 && e->type() == QEvent::FocusOut && edit2->isEnabled()) {
        const Qt::FocusReason why = static_cast<QFocusEvent *>(e)->reason();
        if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason)
            MakeBianhao();
    }
    return QDialog::eventFilter(watched, e);
}

void TfrmBianhao::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (centred_)
        return;
    centred_ = true;
    // The first showing prepares the dialog even where the window system does not activate it.
    FormActivate();
    adjustSize();
    if (QWidget *p = parentWidget()) {
        const QRect area = p->window()->frameGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

} // namespace kv
