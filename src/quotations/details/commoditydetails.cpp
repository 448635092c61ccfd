/*
 * Builds an edit form over the line a caller's dataset stands on, with a picture pane and a
 * metric/imperial box. The constructor lays everything out and calls loadLine, which showEvent
 * runs again; it fetches the picture through LinePhotos and takes the read-only state from the
 * refusal callback. Field edits and unit switches stay pending in the shared dataset until reject
 * posts them, while pictures are written at once through photos_. Unit and picture changes first
 * pass mayChange, which asks the callback afresh.
 */
#include "quotations/details/commoditydetails.h"

#include "data/databusiness.h"
#include "data/engine/dataset.h"
#include "data/rules/measures.h"
#include "forms/dosmove.h"
#include "forms/fieldbinder.h"
#include "forms/form.h"
#include "forms/messages.h"
#include "platform/picture/pictureview.h"
#include "quotations/details/linephotos.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::quotations {

namespace {

const QString kTitle = QStringLiteral("商品资料编辑");

} // namespace

// The flags are tested independently: with neither, all four names come back; with both, the list
// is empty. The constructor only hides these inputs, and the dataset still holds their values.
QStringList detailsHiddenFields(bool xiaoshou, bool caigou)
{
    QStringList hidden;
    if (!xiaoshou)
        hidden << QStringLiteral("usdprice") << QStringLiteral("rate");
    if (!caigou)
        hidden << QStringLiteral("rmbprice") << QStringLiteral("customer");
    return hidden;
}

// `lines` must not be null, since its database is used at once. Afterwards lines_ is a QPointer
// that turns null if the dataset is destroyed, so later methods test it. An empty `refusal` is
// accepted and makes the window read-only.
TfrmCommodityDetails::TfrmCommodityDetails(QWidget *parent, Dataset *lines, const QString &number, bool xiaoshou, bool caigou,
                                           std::function<std::optional<QString>()> refusal)
    : QDialog(parent), lines_(lines), number_(number), refusal_(std::move(refusal))
{
    using forms::Control;
    setObjectName(QStringLiteral("TfrmCommodityDetails"));
    setWindowTitle(kTitle);
    photos_ = new LinePhotos(lines->db(), this);

    auto *outer = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    form_ = new forms::Form(lines, this);
    const QStringList categories{QStringLiteral("纺织品"), QStringLiteral("服装"), QStringLiteral("轻工产品"), QStringLiteral("机械产品"), QStringLiteral("工艺品"),
                                 QStringLiteral("粮油食品"), QStringLiteral("五金产品"), QStringLiteral("矿产品"), QStringLiteral("土畜产品"), QStringLiteral("电子产品"),
                                 QStringLiteral("医药化工")};
    QList<forms::FieldSpec> fields{
        {.caption = QStringLiteral("产品编号"), .field = QStringLiteral("gsitem"), .readOnly = forms::Always},
        {.caption = QStringLiteral("HS编码"), .field = QStringLiteral("hscode")},
        {.caption = QStringLiteral("商品类别"), .field = QStringLiteral("category"), .control = Control::Combo, .items = categories},
        {.caption = QStringLiteral("单位"), .field = QStringLiteral("unit"), .control = Control::Lookup,
         .list = dtmdlBusiness ? dtmdlBusiness->adodtstUnit : nullptr, .listKey = QStringLiteral("unit_e"), .listShow = QStringLiteral("unit_c")},
        {.caption = QStringLiteral("英文商品名称"), .field = QStringLiteral("commodity"), .span = 3},
        {.caption = QStringLiteral("英文品名描述(DESCRIPTION)"), .field = QStringLiteral("description"), .control = Control::Memo, .span = 3},
        {.caption = QStringLiteral("中文品名"), .field = QStringLiteral("description_c"), .span = 3},
        {.caption = QStringLiteral("客户货号"), .field = QStringLiteral("khitem")},
        {.caption = QStringLiteral("工厂货号"), .field = QStringLiteral("gcitem")},
        {.caption = QStringLiteral("工厂价格(元)"), .field = QStringLiteral("rmbprice"), .control = Control::Number},
        {.caption = QStringLiteral("FOB出口单价(USD)"), .field = QStringLiteral("usdprice"), .control = Control::Number},
        {.caption = QStringLiteral("汇率"), .field = QStringLiteral("rate"), .control = Control::Number, .toolTip = QStringLiteral("1美元折人民币")},
        {.caption = QStringLiteral("供货商"), .field = QStringLiteral("customer")},
        {.caption = QStringLiteral("外箱长"), .field = QStringLiteral("length"), .control = Control::Number},
        {.caption = QStringLiteral("外箱宽"), .field = QStringLiteral("width"), .control = Control::Number},
        {.caption = QStringLiteral("外箱高"), .field = QStringLiteral("height"), .control = Control::Number},
        {.caption = QStringLiteral("每盒数量"), .field = QStringLiteral("inner"), .control = Control::Number, .toolTip = QStringLiteral("每个内包装数量")},
        {.caption = QStringLiteral("每箱盒数"), .field = QStringLiteral("outer"), .control = Control::Number, .toolTip = QStringLiteral("每个外箱所装内包装盒数")},
        {.caption = QStringLiteral("每箱数量"), .field = QStringLiteral("qtyctn"), .control = Control::Number, .toolTip = QStringLiteral("每箱数量=每盒数量X每箱盒数")},
        {.caption = QStringLiteral("每箱毛重"), .field = QStringLiteral("grsctn"), .control = Control::Number},
        {.caption = QStringLiteral("每箱净重"), .field = QStringLiteral("netctn"), .control = Control::Number},
        {.caption = QStringLiteral("颜色"), .field = QStringLiteral("color")},
        {.caption = QStringLiteral("包装"), .field = QStringLiteral("package")},
        {.caption = QStringLiteral("最小订单数"), .field = QStringLiteral("MOD"), .control = Control::Number},
        {.caption = QStringLiteral("集装箱装箱数"), .field = QStringLiteral("cnterqty")},
    };
    // Fields the line table lacks are left out rather than shown empty.
    QList<forms::FieldSpec> present;
    for (const forms::FieldSpec &f : fields)
        if (lines->hasField(f.field))
            present << f;
    QWidget *host = form_->build(present, 2, this);
    left->addWidget(host);
    for (const QString &f : detailsHiddenFields(xiaoshou, caigou))
        form_->setFieldVisible(f, false);

    auto *units = new QHBoxLayout;
    auto *metricLabel = new QLabel(QStringLiteral("度量制度"), this);
    metric_ = new QComboBox(this);
    metric_->setObjectName(QStringLiteral("DBComboBox2"));
    metric_->addItems({QStringLiteral("公制"), QStringLiteral("英制")});
    metricLabel->setBuddy(metric_);
    lengthUnit_ = new QLabel(this);
    lengthUnit_->setObjectName(QStringLiteral("lblMetric"));
    weightUnit_ = new QLabel(this);
    weightUnit_->setObjectName(QStringLiteral("lblGrs"));
    units->addWidget(metricLabel);
    units->addWidget(metric_);
    units->addWidget(new QLabel(QStringLiteral("尺码单位："), this));
    units->addWidget(lengthUnit_);
    units->addWidget(new QLabel(QStringLiteral("重量单位："), this));
    units->addWidget(weightUnit_);
    units->addStretch(1);
    left->addLayout(units);
    // `activated` fires for a choice by the user and not for setCurrentText, so showUnits can set
    // the box without starting a conversion.
    connect(metric_, &QComboBox::activated, this, [this](int i) { switchTo(metric_->itemText(i)); });
    outer->addLayout(left, 3);

    auto *right = new QVBoxLayout;
    auto *pictureLabel = new QLabel(QStringLiteral("产品图片"), this);
    picture_ = new picture::PicturePane(this);
    picture_->setObjectName(QStringLiteral("ImageEnDBView1"));
    picture_->setAccessibleName(QStringLiteral("产品图片"));
    picture_->setMinimumSize(300, 200);
    right->addWidget(pictureLabel);
    right->addWidget(picture_, 1);
    auto *buttons = new QHBoxLayout;
    auto *insert = new QPushButton(QStringLiteral("插图片"), this);
    insert->setObjectName(QStringLiteral("Button1"));
    connect(insert, &QPushButton::clicked, this, [this] {
        // Asked before the file dialog opens, so nobody picks a file for a line that may not
        // change. insertPicture asks again, as it can be called directly.
        if (!mayChange())
            return;
        const QString file = choosePictureFile(this, QStringLiteral("插图片"));
        if (!file.isEmpty())
            insertPicture(file);
    });
    auto *remove = new QPushButton(QStringLiteral("删图片"), this);
    remove->setObjectName(QStringLiteral("Button2"));
    connect(remove, &QPushButton::clicked, this, [this] { deletePicture(); });
    buttons->addWidget(insert);
    buttons->addWidget(remove);
    right->addLayout(buttons);
    outer->addLayout(right, 2);
    DosMove::install(host);
    resize(980, 620);
    loadLine();
}

Dataset *TfrmCommodityDetails::photoRow() const { return photos_->row(); }

// With no callback the line counts as read-only. A refusal is shown to the user here, so callers
// just return; a destroyed or empty dataset gives false without a message.
bool TfrmCommodityDetails::mayChange()
{
    const auto why = refusal_ ? refusal_() : std::optional<QString>(QStringLiteral("当前记录是只读的，不能修改。"));
    if (why)
        showMessage(this, kTitle, *why);
    return !why && lines_ && !lines_->isEmpty();
}

// With no current row the widgets are left as they are. A failed picture read is reported but does
// not stop the fields from being shown.
void TfrmCommodityDetails::loadLine()
{
    if (!lines_ || lines_->isEmpty())
        return;
    QString error;
    if (!photos_->load(number_, lines_->str(QStringLiteral("gsitem")), &error))
        showMessage(this, kTitle, error);
    picture_->setPicture(photos_->picture(QStringLiteral("photo")));
    const bool readOnly = refusal_ ? refusal_().has_value() : true;
    form_->setReadOnly(readOnly);
    metric_->setEnabled(!readOnly);
    form_->refresh();
    showUnits();
}

// Shows the units for the line's `metric` and writes nothing to it. An empty value falls back to
// the 公制 units, and the box shows 公制 for anything but 英制.
void TfrmCommodityDetails::showUnits()
{
    const QString system = lines_ ? lines_->str(QStringLiteral("metric")) : QString();
    const auto units = rules::measureUnits(system).value_or(*rules::measureUnits(QStringLiteral("公制")));
    metric_->setCurrentText(system == QStringLiteral("英制") ? system : QStringLiteral("公制"));
    lengthUnit_->setText(units.length);
    // For IN the label reads lbs whatever weight text the rules give; switchTo stores the rules'
    // own text in `wtunit`.
    weightUnit_->setText(units.length == QStringLiteral("IN") ? QStringLiteral("lbs") : units.weight);
}

// Loads again because the dataset's row or the read-only state may have changed since the
// constructor ran.
void TfrmCommodityDetails::showEvent(QShowEvent *event)
{
    loadLine();
    QDialog::showEvent(event);
}

// Changes the dataset and leaves it in edit state; the post comes when the window closes. `metric`
// and the unit texts are brought into line even when no measures are converted, so choosing the
// system already set also returns true.
bool TfrmCommodityDetails::switchTo(const QString &system)
{
    if (!mayChange()) {
        // The box already displays the refused choice, so it is set back to the line's own system.
        showUnits();
        return false;
    }
    const QString current = lines_->str(QStringLiteral("metric"));
    rules::CartonMeasures m{lines_->num(QStringLiteral("length")), lines_->num(QStringLiteral("width")), lines_->num(QStringLiteral("height")),
                            lines_->num(QStringLiteral("grsctn")), lines_->num(QStringLiteral("netctn"))};
    // A line without a system counts as metric.
    const auto converted = rules::switchMeasures(m, current.isEmpty() ? QStringLiteral("公制") : current, system);
    const auto units = rules::measureUnits(system);
    // Leaving before edit() keeps the line unchanged when the system has no units.
    if (!units)
        return false;
    lines_->edit();
    if (converted) {
        lines_->setValue(QStringLiteral("length"), converted->length);
        lines_->setValue(QStringLiteral("width"), converted->width);
        lines_->setValue(QStringLiteral("height"), converted->height);
        lines_->setValue(QStringLiteral("grsctn"), converted->grsctn);
        lines_->setValue(QStringLiteral("netctn"), converted->netctn);
    }
    // Compares with the raw value, not the assumed one. For an empty `metric` and the choice 公制,
    // both systems passed above are 公制 and nothing is converted, yet the empty text differs, so
    // the name is stored. With 英制 the same line is converted from metric first.
    if (current != system)
        lines_->setValue(QStringLiteral("metric"), system);
    // A unit text is written only when the line table has the field and its value differs.
    for (const auto &[field, unit] : {std::pair{QStringLiteral("ltunit"), units->length}, std::pair{QStringLiteral("wtunit"), units->weight},
                                      std::pair{QStringLiteral("volunit"), units->volume}})
        if (lines_->hasField(field) && lines_->str(field) != unit)
            lines_->setValue(field, unit);
    form_->refresh();
    showUnits();
    return true;
}

// The picture is written at once, separately from the line's pending edits, which still wait for
// the post in reject.
bool TfrmCommodityDetails::insertPicture(const QString &file)
{
    if (!mayChange())
        return false;
    QString error;
    if (!photos_->store(QStringLiteral("photo"), file, &error)) {
        showMessage(this, kTitle, error);
        return false;
    }
    // Shows the picture as photos_ now holds it rather than the chosen file, because storing fits
    // it into a box.
    picture_->setPicture(photos_->picture(QStringLiteral("photo")));
    return true;
}

// A line without a picture also succeeds. The pane is emptied only after the write went through,
// so a failure leaves the old picture visible.
bool TfrmCommodityDetails::deletePicture()
{
    if (!mayChange())
        return false;
    QString error;
    if (!photos_->clear(QStringLiteral("photo"), &error)) {
        showMessage(this, kTitle, error);
        return false;
    }
    picture_->clear();
    return true;
}

// The order matters: typed text to its field, the pending line to the database, then the dialog
// itself. A failed post returns before the last step, so the window stays open.
void TfrmCommodityDetails::reject()
{
    // The value being typed reaches its field first.
    form_->binder()->commitEdits();
    // Tested after commitEdits so that it sees the state the last typed value left. A dataset in
    // neither state has nothing to post.
    if (lines_ && (lines_->state() == DsState::Edit || lines_->state() == DsState::Insert)) {
        DbError err;
        if (!lines_->post(&err)) {
            showMessage(this, kTitle, QStringLiteral("商品资料没有保存：%1").arg(err.message.isEmpty() ? Dataset::updateErrorText() : err.message));
            return;
        }
    }
    QDialog::reject();
}

} // namespace kv::quotations

#include "moc_commoditydetails.cpp"
