/*
 * Implements the small modal dialogs opened from the partner editors. The contact and
 * served-customer dialogs edit the current row of a dataset that the caller owns, and their `done`
 * posts that row into the dataset without saving the partner. The print dialog passes one of the
 * editor's grids to the preview or a workbook, and the picture dialog only displays. The inquiry
 * dialog is the exception that creates a record itself, through `createQuickInquiry`. Guards
 * passed in return a text when a change is refused and nothing when it is allowed.
 */
#include "masterdata/partners/partnerdialogs.h"

#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "forms/picktarget.h"
#include "masterdata/partners/partnerlogic.h"
#include "platform/gridoutput/gridoutput.h"
#include "platform/picture/picture.h"
#include "forms/dosmove.h"
#include "forms/messages.h"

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
}

// ---- contact ------------------------------------------------------------------------------------

TfrmContactorEdit::TfrmContactorEdit(QWidget *parent, Dataset *contacts, Guard guard)
    : QDialog(parent), contacts_(contacts), guard_(std::move(guard))
{
    setObjectName(QStringLiteral("TfrmContactorEdit"));
    setWindowTitle(QStringLiteral("联系人"));
    // Taken from the row that is current at opening, because a row appended later starts without
    // an owner and `addContact` has to fill in the number.
    custId_ = contacts->str(QStringLiteral("cust_id"));
    countries_ = new Dataset(contacts->db(), QStringLiteral("countries"), this);
    // The country list is the dialog's own read-only dataset, parented to the dialog, so it goes
    // away with it.
    countries_->setSql(QStringLiteral("select gjmc from statename order by gjmc"));
    countries_->setReadOnly(true);
    countries_->open();
    using forms::Control;
    form_ = new forms::Form(contacts, this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(form_->build({
        {.caption = QStringLiteral("姓名"), .field = QStringLiteral("name")},
        {.caption = QStringLiteral("称谓"), .field = QStringLiteral("sex"), .control = Control::EditableCombo, .items = {QStringLiteral("先生"), QStringLiteral("女士"), QStringLiteral("小姐")}},
        {.caption = QStringLiteral("主联系人"), .field = QStringLiteral("main"), .control = Control::Check},
        {.caption = QStringLiteral("部门"), .field = QStringLiteral("depart")},
        {.caption = QStringLiteral("职务"), .field = QStringLiteral("title")},
        {.caption = QStringLiteral("国家"), .field = QStringLiteral("nation"), .control = Control::Lookup, .list = countries_, .listKey = QStringLiteral("gjmc")},
        {.caption = QStringLiteral("省"), .field = QStringLiteral("state")},
        {.caption = QStringLiteral("市"), .field = QStringLiteral("city")},
        {.caption = QStringLiteral("邮编"), .field = QStringLiteral("zip")},
        {.caption = QStringLiteral("地址"), .field = QStringLiteral("addr"), .span = 2},
        {.caption = QStringLiteral("公司电话"), .field = QStringLiteral("htel")},
        {.caption = QStringLiteral("家庭电话"), .field = QStringLiteral("otel")},
        {.caption = QStringLiteral("移动电话"), .field = QStringLiteral("mobile")},
        {.caption = QStringLiteral("电子邮件"), .field = QStringLiteral("email")},
        {.caption = QStringLiteral("SKYPE"), .field = QStringLiteral("skype")},
        {.caption = QStringLiteral("MSN"), .field = QStringLiteral("msn")},
        {.caption = QStringLiteral("传真"), .field = QStringLiteral("fax")},
        {.caption = QStringLiteral("个人爱好"), .field = QStringLiteral("hobby")},
        {.caption = QStringLiteral("特别纪念日"), .field = QStringLiteral("birthday"), .control = Control::Date},
    }, 2, this));
    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("增加"), this);
    auto *del = new QPushButton(QStringLiteral("删除"), this);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    // Push buttons in a QDialog are auto-default, so Enter in a field could press one. Turning
    // this off for 增加 and 删除 keeps Enter from adding or deleting a contact.
    add->setAutoDefault(false);
    del->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(add);
    buttons->addWidget(del);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, &TfrmContactorEdit::addContact);
    connect(del, &QPushButton::clicked, this, &TfrmContactorEdit::deleteContact);
    // `accept` ends in `done`, which is where the typed row is posted.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    DosMove::install(this);
}

// Runs the dialog modally and returns when it has closed; by then `done` has tried to post the
// row.
void TfrmContactorEdit::edit(QWidget *parent, Dataset *contacts, Guard guard)
{
    TfrmContactorEdit dlg(parent, contacts, std::move(guard));
    dlg.exec();
}

// Appends a contact for the same partner after asking the guard. The new row stays in insert
// state, bound to the form, until another 增加 or the closing of the dialog posts it.
void TfrmContactorEdit::addContact()
{
    if (guard_) {
        if (const auto r = guard_()) {
            showMessage(this, windowTitle(), *r);
            return;
        }
    }
    // The row being typed is posted first, so that its values are kept when the cursor moves to
    // the new row.
    if (contacts_->state() != DsState::Browse)
        contacts_->post();
    contacts_->append();
    contacts_->setValue(QStringLiteral("cust_id"), custId_);
}

// Asks the guard, then removes the current contact from the dataset. An empty dataset and a failed
// removal give the same message.
void TfrmContactorEdit::deleteContact()
{
    if (guard_) {
        if (const auto r = guard_()) {
            showMessage(this, windowTitle(), *r);
            return;
        }
    }
    // `isEmpty` is tested first, so `remove` is not called without a row.
    if (contacts_->isEmpty() || !contacts_->remove())
        showMessage(this, windowTitle(), QStringLiteral("没有数据可以删除。"));
}

// Overridden here because the button, Escape and the window's close box all end in `done` in a
// QDialog, so no way of leaving skips the post.
void TfrmContactorEdit::done(int r)
{
    // What was typed reaches the row; the partner editor writes it with its save.
    if (QWidget *fw = focusWidget()) {
        // Taking the focus away lets the field hand over its text, which it would do on leaving.
        // It has to come before the post, or the last field typed could be missing from the row.
        fw->clearFocus();
    }
    // Posting is only done when a row is open; a dialog that was just looked at leaves the dataset
    // untouched.
    if (contacts_->state() == DsState::Edit || contacts_->state() == DsState::Insert)
        contacts_->post();
    QDialog::done(r);
}

// ---- served customer -------------------------------------------------------------------------------

TfrmCustAgent::TfrmCustAgent(QWidget *parent, Dataset *served, Guard guard)
    : QDialog(parent), served_(served), guard_(std::move(guard))
{
    setObjectName(QStringLiteral("TfrmCustAgent"));
    setWindowTitle(QStringLiteral("添加客户信息"));
    // The form is bound to the caller's dataset, so typing changes the current served-customer row
    // directly. Short name and name are shown read-only, as they belong to the customer and not to
    // this link.
    form_ = new forms::Form(served, this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(form_->build({
        {.caption = QStringLiteral("客户编号"), .field = QStringLiteral("cust_id"), .button = QStringLiteral("..."),
         .onButton = [this] {
             // The picker writes the `cust_id` of the chosen partner into `cust_id` of the current
             // row. The guard is attached only when the caller gave one; the refresh afterwards
             // shows the new number in the form.
             auto target = std::make_shared<forms::FieldPickTarget>(served_, QStringLiteral("cust_id"), QStringLiteral("cust_id"));
             if (guard_)
                 target->setGuard(guard_);
             forms::openPicker(QStringLiteral("TfrmCustlist"), this, target, {{QStringLiteral("kind"), QStringLiteral("相关单位")}, {QStringLiteral("module"), QStringLiteral("服务商")}});
             form_->refresh();
         },
         .objectName = QStringLiteral("DBLookupComboBox1")},
        {.caption = QStringLiteral("客户简称"), .field = QStringLiteral("brief"), .readOnly = forms::Always},
        {.caption = QStringLiteral("客户名称"), .field = QStringLiteral("customer"), .readOnly = forms::Always},
        {.caption = QStringLiteral("到付帐号"), .field = QStringLiteral("account")},
    }, 1, this));
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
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

// Same closing path as the contact dialog: whatever way the dialog is left, the field with the
// focus gives up its text first and the row is posted after that.
void TfrmCustAgent::done(int r)
{
    // What was typed reaches the row; the provider editor writes it on close.
    if (QWidget *fw = focusWidget())
        fw->clearFocus();
    // Without this check a dialog closed with nothing typed would post a row that is not being
    // edited.
    if (served_->state() == DsState::Edit || served_->state() == DsState::Insert)
        served_->post();
    QDialog::done(r);
}

// ---- picture -------------------------------------------------------------------------------------

TfrmCustPic::TfrmCustPic(QWidget *parent, const QByteArray &picture) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmCustPic"));
    setWindowTitle(QStringLiteral("图片资料"));
    // Needed because `showPicture` creates the dialog with `new` and keeps no pointer; closing is
    // what frees it.
    setAttribute(Qt::WA_DeleteOnClose);
    // Decoded once and kept at full size; a picture that cannot be decoded leaves a null image,
    // which the sizing and the drawing both test for.
    image_ = picture::decode(picture);
    view_ = new QLabel(this);
    view_->setAlignment(Qt::AlignCenter);
    view_->setAccessibleName(QStringLiteral("图片资料"));
    // An explicit minimum replaces the label's size hint. With a pixmap set that hint is the
    // pixmap's size, and the window could then not be made smaller than the picture it shows.
    view_->setMinimumSize(100, 80);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(view_);
    // Width and height are limited separately: a picture of 1600 by 600 gives 900 by 600, and the
    // window opens at 924 by 624. Without a picture the base is 400 by 300.
    const QSize want = image_.isNull() ? QSize(400, 300) : image_.size().boundedTo(QSize(900, 700));
    resize(want + QSize(24, 24));
}

// Returns at once instead of waiting: the dialog is modal through its flag, not through `exec`.
void TfrmCustPic::showPicture(QWidget *parent, const QByteArray &picture)
{
    auto *dlg = new TfrmCustPic(parent, picture);
    dlg->setModal(true);
    dlg->show();
}

// Redraws the picture for each new window size, starting again from the full-size `image_`.
// Scaling the pixmap already shown would lose detail with every resize.
void TfrmCustPic::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    if (image_.isNull()) {
        view_->setText(QStringLiteral("无图片"));
        return;
    }
    // Read after the base class has handled the event. With a box of 900 by 500, a picture of 1800
    // by 600 is drawn at 900 by 300, while one of 200 by 100 stays as it is.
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
    setWindowTitle(QStringLiteral("打印选项"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("打印内容"), this);
    auto *g = new QVBoxLayout(group);
    // The radio buttons are added in the order of `choices_`, so one index serves both lists;
    // `choice` and `run` depend on this.
    for (const PartnerPrintChoice &c : choices_) {
        auto *r = new QRadioButton(c.caption, group);
        g->addWidget(r);
        radios_ << r;
    }
    setChoice(initial);
    layout->addWidget(group);
    excel_ = new QCheckBox(QStringLiteral("导出为EXCEL"), this);
    layout->addWidget(excel_);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    QPushButton *close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    // Connected through a lambda so that `clicked`'s bool is dropped and `run` gets its default
    // empty path. It does not call `accept`, so the dialog stays open after printing.
    connect(ok, &QPushButton::clicked, this, [this] { run(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Index of the checked choice, or -1 when none is checked, which happens if the initial index was
// out of range.
int TfrmPartnerPrint::choice() const
{
    for (int i = 0; i < radios_.size(); ++i)
        if (radios_[i]->isChecked())
            return i;
    return -1;
}

// An index outside the list is ignored and leaves the current choice as it was.
void TfrmPartnerPrint::setChoice(int index)
{
    if (index >= 0 && index < radios_.size())
        radios_[index]->setChecked(true);
}

// Sends the chosen grid to the preview, or to a workbook when the box is checked. The path decides
// how the workbook is written: empty asks the user, otherwise it is written there directly. False
// means that nothing was chosen, the grid is gone or the output did not succeed.
bool TfrmPartnerPrint::run(const QString &path)
{
    const int i = choice();
    // `grid` is a QPointer, so a grid destroyed since the dialog was built reads as null and is
    // refused here.
    if (i < 0 || !choices_[i].grid)
        return false;
    forms::LineGrid *grid = choices_[i].grid;
    // The output takes its rows from the view, while the totals come from the grid's footer. The
    // callback turns a column position into a field name and answers with an empty text for
    // positions outside the columns.
    const gridout::GridOutput out = gridout::fromView(grid->view(), choices_[i].caption, [grid](int section) {
        return section >= 0 && section < grid->columns().size() ? grid->footerText(grid->columns().at(section).field) : QString();
    });
    if (!excel_->isChecked())
        return gridout::showPrintPreview(out, this);
    if (path.isEmpty())
        return gridout::exportWithDialog(out, this, choices_[i].caption);
    // Only the direct write reports its error here, with the text that `exportXlsx` fills in.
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
    setObjectName(QStringLiteral("TfrmXunjia"));
    setWindowTitle(QStringLiteral("询价"));
    auto *form = new QFormLayout(this);
    // Adds one captioned line to the form and returns it, so the four fields get their accessible
    // names in the same way.
    auto line = [this, form](const QString &caption) {
        auto *e = new QLineEdit(this);
        e->setAccessibleName(forms::Form::accessibleCaption(caption));
        form->addRow(caption, e);
        return e;
    };
    numberEdit = line(QStringLiteral("询价编号"));
    itemEdit = line(QStringLiteral("产品货号"));
    descriptionEdit = line(QStringLiteral("商品描述"));
    priceEdit = line(QStringLiteral("单    价"));
    unitBox = new QComboBox(this);
    unitBox->setObjectName(QStringLiteral("ComboBox1"));
    unitBox->setAccessibleName(QStringLiteral("单位"));
    unitBox->setEditable(true);
    // The unit list is a convenience: if the shared unit dataset is not there or not open, the box
    // stays empty and a unit can still be typed, since it is editable.
    if (dtmdlBusiness && dtmdlBusiness->adodtstUnit && dtmdlBusiness->adodtstUnit->isOpen()) {
        Dataset *units = dtmdlBusiness->adodtstUnit;
        const int n = units->recordCount();
        const int f = units->fieldIndex(QStringLiteral("unit_c"));
        // `f` is negative when the dataset has no `unit_c`, and then the loop adds nothing.
        for (int r = 0; r < n && f >= 0; ++r)
            unitBox->addItem(units->valueAt(r, f).toString().trimmed());
    }
    // Adding the first entry to an empty combo box selects it, so the selection is cleared after
    // filling; otherwise an untouched box would send the first unit.
    unitBox->setCurrentIndex(-1);
    form->addRow(QStringLiteral("单    位"), unitBox);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    form->addRow(ok);
    // The dialog closes only when the inquiry was written; after a refusal it stays open with the
    // text still in its fields.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (confirm())
            accept();
    });
    DosMove::install(this);
}

// Sends the fields to `createQuickInquiry` and reports the outcome. On success the new number is
// kept for `created`; otherwise the message is shown and the focus goes to the field that caused
// it.
bool TfrmXunjia::confirm()
{
    // The price goes along as typed, not converted, so that a text that is no price comes back as
    // `BadPrice` and can be reported.
    QuickInquiry in{numberEdit->text(), itemEdit->text(), descriptionEdit->text(), priceEdit->text(),
                    unitBox->currentText(), supplierId_};
    const QuickInquiryResult r = createQuickInquiry(dtmdlBusiness->ADOConnection1, in, rights_, QDate::currentDate());
    if (r.status == QuickInquiryResult::Created) {
        created_ = r.key;
        return true;
    }
    showMessage(this, windowTitle(), r.message);
    // A bad price leads back to the price field, a duplicate or empty inquiry to the number; for
    // other results the focus stays where it is.
    if (r.status == QuickInquiryResult::BadPrice)
        priceEdit->setFocus();
    else if (r.status == QuickInquiryResult::Duplicate || r.status == QuickInquiryResult::Empty)
        numberEdit->setFocus();
    return false;
}

} // namespace kv::partners

#include "moc_partnerdialogs.cpp"
