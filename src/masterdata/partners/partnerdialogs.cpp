#include "masterdata/partners/partnerdialogs.h"

#include "data/databusiness.h"
#include "data/dataset.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "forms/picktarget.h"
#include "masterdata/partners/partnerlogic.h"
#include "platform/gridoutput/gridoutput.h"
#include "platform/picture/picture.h"
#include "shell/dosmove.h"
#include "shell/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::partners {

namespace {
QString u(const char *s) { return QString::fromUtf8(s); }
}

// ---- contact ------------------------------------------------------------------------------------

TfrmContactorEdit::TfrmContactorEdit(QWidget *parent, Dataset *contacts, Guard guard)
    : QDialog(parent), contacts_(contacts), guard_(std::move(guard))
{
    setObjectName(u("TfrmContactorEdit"));
    setWindowTitle(u("联系人"));
    custId_ = contacts->str(u("cust_id"));
    countries_ = new Dataset(contacts->db(), u("countries"), this);
    countries_->setSql(u("select gjmc from statename order by gjmc"));
    countries_->setReadOnly(true);
    countries_->open();
    using forms::Control;
    form_ = new forms::Form(contacts, this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(form_->build({
        {.caption = u("姓名"), .field = u("name")},
        {.caption = u("称谓"), .field = u("sex"), .control = Control::EditableCombo, .items = {u("先生"), u("女士"), u("小姐")}},
        {.caption = u("主联系人"), .field = u("main"), .control = Control::Check},
        {.caption = u("部门"), .field = u("depart")},
        {.caption = u("职务"), .field = u("title")},
        {.caption = u("国家"), .field = u("nation"), .control = Control::Lookup, .list = countries_, .listKey = u("gjmc")},
        {.caption = u("省"), .field = u("state")},
        {.caption = u("市"), .field = u("city")},
        {.caption = u("邮编"), .field = u("zip")},
        {.caption = u("地址"), .field = u("addr"), .span = 2},
        {.caption = u("公司电话"), .field = u("otel")},
        {.caption = u("家庭电话"), .field = u("htel")},
        {.caption = u("移动电话"), .field = u("mobile")},
        {.caption = u("电子邮件"), .field = u("email")},
        {.caption = u("SKYPE"), .field = u("skype")},
        {.caption = u("MSN"), .field = u("msn")},
        {.caption = u("传真"), .field = u("fax")},
        {.caption = u("个人爱好"), .field = u("hobby")},
        {.caption = u("特别纪念日"), .field = u("birthday"), .control = Control::Date},
    }, 2, this));
    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(u("增加"), this);
    auto *del = new QPushButton(u("删除"), this);
    auto *close = new QPushButton(u("关闭"), this);
    add->setAutoDefault(false);
    del->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(add);
    buttons->addWidget(del);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, &TfrmContactorEdit::addContact);
    connect(del, &QPushButton::clicked, this, &TfrmContactorEdit::deleteContact);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    DosMove::install(this);
}

void TfrmContactorEdit::edit(QWidget *parent, Dataset *contacts, Guard guard)
{
    TfrmContactorEdit dlg(parent, contacts, std::move(guard));
    dlg.exec();
}

void TfrmContactorEdit::addContact()
{
    if (guard_) {
        if (const auto r = guard_()) {
            showMessage(this, windowTitle(), *r);
            return;
        }
    }
    if (contacts_->state() != DsState::Browse)
        contacts_->post();
    contacts_->append();
    contacts_->setValue(u("cust_id"), custId_);
}

void TfrmContactorEdit::deleteContact()
{
    if (guard_) {
        if (const auto r = guard_()) {
            showMessage(this, windowTitle(), *r);
            return;
        }
    }
    if (contacts_->isEmpty() || !contacts_->remove())
        showMessage(this, windowTitle(), u("没有数据可以删除。"));
}

void TfrmContactorEdit::done(int r)
{
    // What was typed reaches the row; the partner editor writes it with its save.
    if (QWidget *fw = focusWidget()) {
        fw->clearFocus();
    }
    if (contacts_->state() == DsState::Edit || contacts_->state() == DsState::Insert)
        contacts_->post();
    QDialog::done(r);
}

// ---- served customer -------------------------------------------------------------------------------

TfrmCustAgent::TfrmCustAgent(QWidget *parent, Dataset *served, Guard guard)
    : QDialog(parent), served_(served), guard_(std::move(guard))
{
    setObjectName(u("TfrmCustAgent"));
    setWindowTitle(u("添加客户信息"));
    form_ = new forms::Form(served, this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(form_->build({
        {.caption = u("客户编号"), .field = u("cust_id"), .button = u("..."),
         .onButton = [this] {
             auto target = std::make_shared<forms::FieldPickTarget>(served_, u("cust_id"), u("cust_id"));
             if (guard_)
                 target->setGuard(guard_);
             forms::openPicker(u("TfrmCustlist"), this, target, {{u("kind"), u("相关单位")}, {u("module"), u("服务商")}});
             form_->refresh();
         },
         .objectName = u("DBLookupComboBox1")},
        {.caption = u("客户简称"), .field = u("brief"), .readOnly = forms::Always},
        {.caption = u("客户名称"), .field = u("customer"), .readOnly = forms::Always},
        {.caption = u("到付帐号"), .field = u("account")},
    }, 1, this));
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(u("确定"), this);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    DosMove::install(this);
}

void TfrmCustAgent::edit(QWidget *parent, Dataset *served, Guard guard)
{
    TfrmCustAgent dlg(parent, served, std::move(guard));
    dlg.exec();
}

void TfrmCustAgent::done(int r)
{
    // What was typed reaches the row; the provider editor writes it on close.
    if (QWidget *fw = focusWidget())
        fw->clearFocus();
    if (served_->state() == DsState::Edit || served_->state() == DsState::Insert)
        served_->post();
    QDialog::done(r);
}

// ---- picture -------------------------------------------------------------------------------------

TfrmCustPic::TfrmCustPic(QWidget *parent, const QByteArray &picture) : QDialog(parent)
{
    setObjectName(u("TfrmCustPic"));
    setWindowTitle(u("图片资料"));
    setAttribute(Qt::WA_DeleteOnClose);
    image_ = picture::decode(picture);
    view_ = new QLabel(this);
    view_->setAlignment(Qt::AlignCenter);
    view_->setAccessibleName(u("图片资料"));
    view_->setMinimumSize(100, 80);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(view_);
    const QSize want = image_.isNull() ? QSize(400, 300) : image_.size().boundedTo(QSize(900, 700));
    resize(want + QSize(24, 24));
}

void TfrmCustPic::showPicture(QWidget *parent, const QByteArray &picture)
{
    auto *dlg = new TfrmCustPic(parent, picture);
    dlg->setModal(true);
    dlg->show();
}

void TfrmCustPic::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    if (image_.isNull()) {
        view_->setText(u("无图片"));
        return;
    }
    const QSize box = view_->size();
    // A picture larger than the window shrinks into it; a smaller one keeps its size.
    const QImage shown = image_.width() > box.width() || image_.height() > box.height()
                             ? image_.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             : image_;
    view_->setPixmap(QPixmap::fromImage(shown));
}

// ---- print options --------------------------------------------------------------------------------

TfrmPartnerPrint::TfrmPartnerPrint(QWidget *parent, const QString &objectName, const QList<PartnerPrintChoice> &choices,
                                   int initial)
    : QDialog(parent), choices_(choices)
{
    setObjectName(objectName);
    setWindowTitle(u("打印选项"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(u("打印内容"), this);
    auto *g = new QVBoxLayout(group);
    for (const PartnerPrintChoice &c : choices_) {
        auto *r = new QRadioButton(c.caption, group);
        g->addWidget(r);
        radios_ << r;
    }
    setChoice(initial);
    layout->addWidget(group);
    excel_ = new QCheckBox(u("导出为EXCEL"), this);
    layout->addWidget(excel_);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(u("确定"), QDialogButtonBox::AcceptRole);
    QPushButton *close = buttons->addButton(u("关闭"), QDialogButtonBox::RejectRole);
    connect(ok, &QPushButton::clicked, this, [this] { run(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
}

int TfrmPartnerPrint::choice() const
{
    for (int i = 0; i < radios_.size(); ++i)
        if (radios_[i]->isChecked())
            return i;
    return -1;
}

void TfrmPartnerPrint::setChoice(int index)
{
    if (index >= 0 && index < radios_.size())
        radios_[index]->setChecked(true);
}

bool TfrmPartnerPrint::run(const QString &path)
{
    const int i = choice();
    if (i < 0 || !choices_[i].grid)
        return false;
    forms::LineGrid *grid = choices_[i].grid;
    const gridout::GridOutput out = gridout::fromView(grid->view(), choices_[i].caption, [grid](int section) {
        return section >= 0 && section < grid->columns().size() ? grid->footerText(grid->columns().at(section).field) : QString();
    });
    if (!excel_->isChecked())
        return gridout::showPrintPreview(out, this);
    if (path.isEmpty())
        return gridout::exportWithDialog(out, this, choices_[i].caption);
    QString error;
    if (!gridout::exportXlsx(out, path, &error)) {
        showMessage(this, windowTitle(), error);
        return false;
    }
    return true;
}

// ---- quick inquiry -------------------------------------------------------------------------------

TfrmXunjia::TfrmXunjia(QWidget *parent, const QString &supplierId, const ItemRights &rights)
    : QDialog(parent), supplierId_(supplierId), rights_(rights)
{
    setObjectName(u("TfrmXunjia"));
    setWindowTitle(u("询价"));
    auto *form = new QFormLayout(this);
    auto line = [this, form](const QString &caption) {
        auto *e = new QLineEdit(this);
        e->setAccessibleName(forms::Form::accessibleCaption(caption));
        form->addRow(caption, e);
        return e;
    };
    numberEdit = line(u("询价编号"));
    itemEdit = line(u("产品货号"));
    descriptionEdit = line(u("商品描述"));
    priceEdit = line(u("单    价"));
    unitBox = new QComboBox(this);
    unitBox->setObjectName(u("ComboBox1"));
    unitBox->setAccessibleName(u("单位"));
    unitBox->setEditable(true);
    if (dtmdlBusiness && dtmdlBusiness->adodtstUnit && dtmdlBusiness->adodtstUnit->isOpen()) {
        Dataset *units = dtmdlBusiness->adodtstUnit;
        const int n = units->recordCount();
        const int f = units->fieldIndex(u("unit_c"));
        for (int r = 0; r < n && f >= 0; ++r)
            unitBox->addItem(units->valueAt(r, f).toString().trimmed());
    }
    unitBox->setCurrentIndex(-1);
    form->addRow(u("单    位"), unitBox);
    auto *ok = new QPushButton(u("确定"), this);
    form->addRow(ok);
    connect(ok, &QPushButton::clicked, this, [this] {
        if (confirm())
            accept();
    });
    DosMove::install(this);
}

bool TfrmXunjia::confirm()
{
    QuickInquiry in{numberEdit->text(), itemEdit->text(), descriptionEdit->text(), priceEdit->text(),
                    unitBox->currentText(), supplierId_};
    const QuickInquiryResult r = createQuickInquiry(dtmdlBusiness->ADOConnection1, in, rights_, QDate::currentDate());
    if (r.status == QuickInquiryResult::Created) {
        created_ = r.key;
        return true;
    }
    showMessage(this, windowTitle(), r.message);
    if (r.status == QuickInquiryResult::BadPrice)
        priceEdit->setFocus();
    else if (r.status == QuickInquiryResult::Duplicate || r.status == QuickInquiryResult::Empty)
        numberEdit->setFocus();
    return false;
}

} // namespace kv::partners
