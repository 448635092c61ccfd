#include "quotations/lineeditor/prcecomedit.h"

#include "data/databusiness.h"
#include "data/documentdata.h"
#include "data/engine/dataset.h"
#include "forms/dosmove.h"
#include "forms/fieldbinder.h"
#include "forms/form.h"
#include "forms/linegrid.h"
#include "forms/messages.h"
#include "lists/picturesource.h"
#include "masterdata/pictures/picturewindow.h"
#include "platform/picture/pictureview.h"
#include "quotations/details/linephotos.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::quotations {

namespace {

const QString kTitle = QStringLiteral("商品信息编辑窗口");
const char *const kSlotCaptions[5] = {"图片一", "图片二", "图片三", "图片四", "图片五"};

QPointer<TfrmPrceComEdit> &openWindow()
{
    static QPointer<TfrmPrceComEdit> w;
    return w;
}

Dataset *settingsRow()
{
    Dataset *y = dtmdlDocument ? dtmdlDocument->adodtstYuqi : nullptr;
    return y && y->isOpen() && !y->isEmpty() && y->hasField(QStringLiteral("comedit")) ? y : nullptr;
}

QList<forms::FieldSpec> lineFields(bool inquiry)
{
    using forms::Control;
    Dataset *units = dtmdlBusiness ? dtmdlBusiness->adodtstUnit : nullptr;
    Dataset *packages = dtmdlBusiness ? dtmdlBusiness->adodtstPackage : nullptr;
    // An inquiry goes to Chinese factories: its lists show the Chinese names beside the key.
    const QString unitShow = inquiry ? QStringLiteral("unit_c") : QString();
    const QString packageShow = inquiry ? QStringLiteral("package_c") : QString();
    return {
        {.caption = QStringLiteral("序号"), .field = QStringLiteral("item"), .control = Control::Number},
        {.caption = QStringLiteral("公司货号"), .field = QStringLiteral("gsitem")},
        {.caption = QStringLiteral("客户货号"), .field = QStringLiteral("khitem")},
        {.caption = QStringLiteral("工厂货号"), .field = QStringLiteral("gcitem")},
        {.caption = QStringLiteral("规格型号"), .field = QStringLiteral("型号")},
        {.caption = QStringLiteral("颜色"), .field = QStringLiteral("color")},
        {.caption = QStringLiteral("英文商品名称"), .field = QStringLiteral("commodity"), .span = 5},
        {.caption = QStringLiteral("英文品名描述"), .field = QStringLiteral("description"), .control = Control::Memo, .span = 5},
        {.caption = QStringLiteral("中文商品名称"), .field = QStringLiteral("commodity_c"), .control = Control::Memo, .span = 5},
        {.caption = QStringLiteral("中文品名描述"), .field = QStringLiteral("description_c"), .span = 5},
        {.caption = QStringLiteral("数量"), .field = QStringLiteral("MOD"), .control = Control::Number},
        {.caption = QStringLiteral("单位"), .field = QStringLiteral("unit"), .control = Control::Lookup, .list = units,
         .listKey = QStringLiteral("unit_e"), .listShow = unitShow},
        {.caption = QStringLiteral("单价"), .field = QStringLiteral("unitprice"), .control = Control::Number},
        {.caption = QStringLiteral("金额"), .field = QStringLiteral("amount"), .control = Control::Number},
        {.caption = QStringLiteral("预计采购单价 人民币"), .field = QStringLiteral("gcprice"), .control = Control::Number},
        {.caption = QStringLiteral("HS编码"), .field = QStringLiteral("hscode"), .readOnly = forms::Always, .objectName = QStringLiteral("DBEdit26")},
        {.caption = QStringLiteral("退税率%"), .field = QStringLiteral("taxrate"), .control = Control::Number},
        {.caption = QStringLiteral("内盒数量"), .field = QStringLiteral("inner"), .control = Control::Number},
        {.caption = QStringLiteral("每箱内盒"), .field = QStringLiteral("outer"), .control = Control::Number},
        {.caption = QStringLiteral("每箱数量"), .field = QStringLiteral("qtyctn"), .control = Control::Number},
        {.caption = QStringLiteral("箱数"), .field = QStringLiteral("packnum"), .control = Control::Number},
        {.caption = QStringLiteral("包装"), .field = QStringLiteral("packunit"), .control = Control::Lookup, .list = packages,
         .listKey = QStringLiteral("package_e"), .listShow = packageShow},
        {.caption = QStringLiteral("外箱长"), .field = QStringLiteral("length"), .control = Control::Number},
        {.caption = QStringLiteral("外箱宽"), .field = QStringLiteral("width"), .control = Control::Number},
        {.caption = QStringLiteral("外箱高"), .field = QStringLiteral("height"), .control = Control::Number},
        {.caption = QStringLiteral("每箱毛重"), .field = QStringLiteral("grsctn"), .control = Control::Number},
        {.caption = QStringLiteral("每箱净重"), .field = QStringLiteral("netctn"), .control = Control::Number},
        {.caption = QStringLiteral("体积小计"), .field = QStringLiteral("meas"), .control = Control::Number},
        {.caption = QStringLiteral("毛重小计"), .field = QStringLiteral("gross"), .control = Control::Number},
        {.caption = QStringLiteral("净重小计"), .field = QStringLiteral("net"), .control = Control::Number},
        {.caption = QStringLiteral("材料"), .field = QStringLiteral("material")},
        {.caption = QStringLiteral("重量"), .field = QStringLiteral("weight")},
        {.caption = QStringLiteral("包装描述"), .field = QStringLiteral("package"), .span = 5},
        {.caption = QStringLiteral("备注"), .field = QStringLiteral("remark"), .span = 5},
    };
}

} // namespace

TfrmPrceComEdit::TfrmPrceComEdit(const LineWindowOpener &opener) : QDialog(opener.editor), opener_(opener), lines_(opener.lines)
{
    setObjectName(QStringLiteral("TfrmPrceComEdit"));
    setWindowTitle(kTitle);
    photos_ = new LinePhotos(lines_->db(), this);

    auto *outer = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;

    // The lines beside the form: choosing one shows it.
    list_ = new forms::LineGrid(this);
    list_->setObjectName(QStringLiteral("DBGrid1"));
    list_->setColumns(lines_, {{.field = QStringLiteral("item"), .caption = QStringLiteral("序号"), .width = 44, .readOnly = true},
                               {.field = QStringLiteral("gsitem"), .caption = QStringLiteral("公司货号"), .width = 110, .readOnly = true}});
    list_->setAccessibleCaption(QStringLiteral("商品明细"));
    list_->setFooterVisible(false);
    list_->setFixedWidth(190);
    body->addWidget(list_);

    auto *centre = new QVBoxLayout;
    form_ = new forms::Form(lines_, this);
    QList<forms::FieldSpec> present;
    // Fields the person may not see are left out, so that the others close up.
    for (forms::FieldSpec f : lineFields(opener_.inquiry)) {
        if (!lines_->hasField(f.field) || opener_.hidden.contains(f.field))
            continue;
        if (f.field == QStringLiteral("hscode")) {
            f.button = QStringLiteral("...");
            f.onButton = [this] {
                if (mayChange() && opener_.pickHsCode)
                    opener_.pickHsCode();
                form_->refresh();
            };
        }
        present << f;
    }
    QWidget *host = form_->build(present, 3, this);
    centre->addWidget(host);

    // The five pictures with their buttons.
    auto *pictures = new QHBoxLayout;
    for (int slot = 1; slot <= 5; ++slot) {
        auto *column = new QVBoxLayout;
        const QString caption = QString::fromUtf8(kSlotCaptions[slot - 1]);
        auto *pane = new picture::PicturePane(this);
        pane->setObjectName(QStringLiteral("ImageEnView%1").arg(slot));
        pane->setAccessibleName(caption);
        pane->setToolTip(QStringLiteral("鼠标双击查看原图"));
        pane->setMinimumSize(150, 110);
        connect(pane, &picture::PicturePane::doubleClicked, this, [this, slot] {
            if (photoRow()->isOpen() && !photos_->picture(pictures::pictureFieldFor(QString::number(slot))).isEmpty())
                pictures::TfrmPicture::showPicture(this, *photoRow(), QString::number(slot));
        });
        panes_ << pane;
        auto *buttons = new QHBoxLayout;
        auto *insert = new QPushButton(QStringLiteral("插图"), this);
        insert->setObjectName(QStringLiteral("btnInsert%1").arg(slot));
        insert->setAccessibleName(caption + QStringLiteral("插图"));
        connect(insert, &QPushButton::clicked, this, [this, slot] {
            if (!mayChange())
                return;
            const QString file = choosePictureFile(this, QStringLiteral("插图"));
            if (!file.isEmpty())
                insertPicture(slot, file);
        });
        auto *remove = new QPushButton(QStringLiteral("删图"), this);
        remove->setObjectName(QStringLiteral("btnDelete%1").arg(slot));
        remove->setAccessibleName(caption + QStringLiteral("删图"));
        connect(remove, &QPushButton::clicked, this, [this, slot] { deletePicture(slot); });
        buttons->addWidget(insert);
        buttons->addWidget(remove);
        column->addWidget(new QLabel(caption, this));
        column->addWidget(pane, 1);
        column->addLayout(buttons);
        pictures->addLayout(column);
    }
    centre->addLayout(pictures, 1);
    body->addLayout(centre, 1);
    outer->addLayout(body, 1);

    auto *bar = new QHBoxLayout;
    showSetting_ = new QCheckBox(QStringLiteral("显示此编辑窗口"), this);
    showSetting_->setObjectName(QStringLiteral("DBCheckBox1"));
    showSetting_->setToolTip(QStringLiteral("增加一行时打开此窗口"));
    if (Dataset *y = settingsRow())
        showSetting_->setChecked(y->flag(QStringLiteral("comedit")));
    else
        showSetting_->setEnabled(false);
    back_ = new QPushButton(QStringLiteral("上一行"), this);
    back_->setObjectName(QStringLiteral("btnPrior"));
    on_ = new QPushButton(QStringLiteral("下一行"), this);
    on_->setObjectName(QStringLiteral("btnNext"));
    add_ = new QPushButton(QStringLiteral("增加一行"), this);
    add_->setObjectName(QStringLiteral("btnAddLine"));
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(back_, &QPushButton::clicked, this, &TfrmPrceComEdit::stepBack);
    connect(on_, &QPushButton::clicked, this, &TfrmPrceComEdit::stepOn);
    connect(add_, &QPushButton::clicked, this, &TfrmPrceComEdit::addLine);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    bar->addWidget(showSetting_);
    bar->addStretch(1);
    for (QPushButton *b : {back_, on_, add_, close}) {
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    outer->addLayout(bar);

    connect(lines_, &Dataset::currentChanged, this, [this] { showLine(); });
    connect(lines_, &Dataset::rowsReset, this, [this] { showLine(); });
    DosMove::install(host);
    resize(1100, 720);
    showLine();
    openWindow() = this;
}

TfrmPrceComEdit::~TfrmPrceComEdit() = default;

TfrmPrceComEdit *TfrmPrceComEdit::current() { return openWindow(); }

TfrmPrceComEdit *TfrmPrceComEdit::showShared(const LineWindowOpener &opener)
{
    TfrmPrceComEdit *w = openWindow();
    if (!w || w->lines_ != opener.lines) {
        if (w)
            w->close();
        w = new TfrmPrceComEdit(opener);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setWindowFlag(Qt::WindowStaysOnTopHint);
        w->setModal(false);
    }
    w->showLine();
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

picture::PicturePane *TfrmPrceComEdit::picture(int slot) const { return slot >= 1 && slot <= 5 ? panes_[slot - 1] : nullptr; }

Dataset *TfrmPrceComEdit::photoRow() const { return photos_->row(); }

bool TfrmPrceComEdit::mayChange()
{
    const auto why = opener_.refusal ? opener_.refusal() : std::optional<QString>(QStringLiteral("当前记录是只读的，不能修改。"));
    if (why)
        showMessage(this, kTitle, *why);
    return !why && lines_ && !lines_->isEmpty();
}

void TfrmPrceComEdit::showLine()
{
    if (!lines_)
        return;
    const bool empty = lines_->isEmpty();
    const bool readOnly = !opener_.refusal || opener_.refusal().has_value();
    form_->setReadOnly(readOnly || empty);
    form_->refresh();
    QString error;
    if (!empty && !photos_->load(opener_.number, lines_->str(QStringLiteral("gsitem")), &error))
        showMessage(this, kTitle, error);
    for (int slot = 1; slot <= 5; ++slot)
        panes_[slot - 1]->setPicture(empty ? QByteArray() : photos_->picture(pictures::pictureFieldFor(QString::number(slot))));
    const int row = lines_->recNo();
    back_->setEnabled(!empty && row > 0);
    on_->setEnabled(!empty && (row < lines_->fetchedCount() - 1 || lines_->canFetchMore()));
}

bool TfrmPrceComEdit::postLine()
{
    // The value being typed reaches its field first.
    form_->binder()->commitEdits();
    if (!lines_ || (lines_->state() != DsState::Edit && lines_->state() != DsState::Insert))
        return true;
    DbError err;
    if (lines_->post(&err))
        return true;
    showMessage(this, kTitle, QStringLiteral("商品资料没有保存：%1").arg(err.message.isEmpty() ? Dataset::updateErrorText() : err.message));
    return false;
}

void TfrmPrceComEdit::stepBack()
{
    if (postLine() && lines_)
        lines_->prior();
    showLine();
}

void TfrmPrceComEdit::stepOn()
{
    // Moves to the next line and never appends one.
    if (postLine() && lines_)
        lines_->next();
    showLine();
}

bool TfrmPrceComEdit::insertPicture(int slot, const QString &file)
{
    if (slot < 1 || slot > 5 || !mayChange() || !postLine())
        return false;
    // The pictures belong to the line's item number as it stands now.
    photos_->load(opener_.number, lines_->str(QStringLiteral("gsitem")));
    const QString field = pictures::pictureFieldFor(QString::number(slot));
    QString error;
    if (!photos_->store(field, file, &error)) {
        showMessage(this, kTitle, error);
        return false;
    }
    panes_[slot - 1]->setPicture(photos_->picture(field));
    return true;
}

bool TfrmPrceComEdit::deletePicture(int slot)
{
    if (slot < 1 || slot > 5 || !mayChange())
        return false;
    const QString field = pictures::pictureFieldFor(QString::number(slot));
    QString error;
    if (!photos_->clear(field, &error)) {
        showMessage(this, kTitle, error);
        return false;
    }
    panes_[slot - 1]->clear();
    return true;
}

void TfrmPrceComEdit::storeSetting()
{
    Dataset *y = settingsRow();
    if (!y || y->flag(QStringLiteral("comedit")) == showSetting_->isChecked())
        return;
    y->edit();
    y->setValue(QStringLiteral("comedit"), showSetting_->isChecked());
    DbError err;
    if (!y->post(&err) || (y->isBatch() && !y->updateBatch(&err))) {
        y->cancel();
        if (y->isBatch())
            y->cancelBatch();
        showMessage(this, kTitle, QStringLiteral("设置没有保存：%1").arg(err.message.isEmpty() ? Dataset::updateErrorText() : err.message));
    }
}

void TfrmPrceComEdit::addLine()
{
    if (!postLine())
        return;
    storeSetting();
    const auto add = opener_.addLine;
    if (!showSetting_->isChecked())
        close();
    if (add)
        add();
    if (openWindow() == this)
        showLine();
}

void TfrmPrceComEdit::closeEvent(QCloseEvent *event)
{
    if (!postLine()) {
        event->ignore();
        return;
    }
    storeSetting();
    if (openWindow() == this)
        openWindow() = nullptr;
    QDialog::closeEvent(event);
}

} // namespace kv::quotations
