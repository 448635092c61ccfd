/*
 * Builds the line window of quotations and inquiries: the shared form of LineWindow with five
 * picture panes below it. The constructor makes the picture store, the form and the panes, then
 * calls assemble, which shows the first line. On each line shown, lineShown points the store at
 * the row for the opener's number and the line's item number and gives the panes a source to read
 * from. Inserting and deleting go through the same store and then update the one pane concerned.
 */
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

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::quotations {

namespace {

const QString kTitle = QStringLiteral("商品信息编辑窗口");
// Indexed by slot - 1, as slots count from 1; the text is UTF-8 and is converted with fromUtf8
// where it is used.
const char *const kSlotCaptions[5] = {"图片一", "图片二", "图片三", "图片四", "图片五"};

// Lists the fields in the order they are laid out. It may name columns a given dataset lacks,
// because buildForm drops those, and it gives the HS code no button, because buildForm adds one.
// The unit and package lists are null when the business data module is absent.
QList<forms::FieldSpec> lineFields(bool inquiry)
{
    using forms::Control;
    Dataset *units = dtmdlBusiness ? dtmdlBusiness->adodtstUnit : nullptr;
    Dataset *packages = dtmdlBusiness ? dtmdlBusiness->adodtstPackage : nullptr;
    // An inquiry goes to Chinese factories: its lists show the Chinese names beside the key.
    const QString unitShow = inquiry ? QStringLiteral("unit_c") : QString();
    const QString packageShow = inquiry ? QStringLiteral("package_c") : QString();
    QList<forms::FieldSpec> fields{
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
    };
    fields += LineWindow::cartonFields();
    fields += {
        {.caption = QStringLiteral("材料"), .field = QStringLiteral("material")},
        {.caption = QStringLiteral("重量"), .field = QStringLiteral("weight")},
        {.caption = QStringLiteral("包装描述"), .field = QStringLiteral("package"), .span = 5},
        {.caption = QStringLiteral("备注"), .field = QStringLiteral("remark"), .span = 5},
    };
    return fields;
}

} // namespace

TfrmPrceComEdit::TfrmPrceComEdit(const LineWindowOpener &opener)
    : LineWindow(opener.host(), QStringLiteral("TfrmPrceComEdit")), opener_(opener)
{
    // Made first because lineShown uses it, and assemble calls lineShown before this constructor
    // ends.
    photos_ = new LinePhotos(lines_->db(), this);
    auto *centre = new QVBoxLayout;
    QList<forms::FieldSpec> present;
    // Fields the person may not see are left out, so that the others close up.
    for (const forms::FieldSpec &f : lineFields(opener_.inquiry))
        if (!opener_.hidden.contains(f.field))
            present << f;
    centre->addWidget(buildForm(present, 3));

    // The five pictures with their buttons.
    auto *pictures = new QHBoxLayout;
    // Panes are appended in slot order, so slot n is panes_[n - 1]; the other methods rely on
    // this, and on there being exactly five.
    for (int slot = 1; slot <= 5; ++slot) {
        auto *column = new QVBoxLayout;
        const QString caption = QString::fromUtf8(kSlotCaptions[slot - 1]);
        auto *pane = new picture::PicturePane(this);
        pane->setObjectName(QStringLiteral("ImageEnView%1").arg(slot));
        pane->setAccessibleName(caption);
        pane->setToolTip(QStringLiteral("鼠标双击查看原图"));
        pane->setMinimumSize(150, 110);
        connect(pane, &picture::PicturePane::doubleClicked, this, [this, slot] {
            // photoRow() first brings a pending move up to date, so the double click opens the
            // picture of the current line. A slot without a picture opens nothing.
            if (photoRow()->isOpen() && !photos_->picture(pictures::pictureFieldFor(QString::number(slot))).isEmpty())
                pictures::TfrmPicture::showPicture(this, *photoRow(), QString::number(slot));
        });
        panes_ << pane;
        auto *buttons = new QHBoxLayout;
        auto *insert = new QPushButton(QStringLiteral("插图"), this);
        insert->setObjectName(QStringLiteral("btnInsert%1").arg(slot));
        insert->setAccessibleName(caption + QStringLiteral("插图"));
        connect(insert, &QPushButton::clicked, this, [this, slot] {
            // Asked before the file dialog, so that nobody picks a file for a record that refuses
            // changes; insertPicture asks again because it can also be called directly.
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
    // Must follow the loop above: the first line is shown inside this call, and lineShown indexes
    // all five panes.
    assemble(centre);
    resize(1100, 720);
}

TfrmPrceComEdit::~TfrmPrceComEdit() = default;

// A closed modeless window can remain among the top-level widgets until it is deleted. The
// comparison with openFor passes over it, since closing takes it out of the map at once.
TfrmPrceComEdit *TfrmPrceComEdit::current()
{
    // Whichever quotation or inquiry opened it.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<TfrmPrceComEdit *>(w); window && LineWindow::openFor(window->opener_.editor) == window)
            return window;
    return nullptr;
}

// An open window is reused only if it is of this type and over the same line dataset. It then
// keeps the opener it was built with, including number and hidden fields; the new opener goes only
// into a newly made window.
TfrmPrceComEdit *TfrmPrceComEdit::showShared(const LineWindowOpener &opener)
{
    return LineWindow::showShared<TfrmPrceComEdit>(opener.host(), [&opener] { return new TfrmPrceComEdit(opener); });
}

// A slot outside 1 to 5 gives nullptr. A pending move is shown first, so the pane returned already
// belongs to the current line.
picture::PicturePane *TfrmPrceComEdit::picture(int slot) const
{
    lineInView();
    return slot >= 1 && slot <= 5 ? panes_[slot - 1] : nullptr;
}

Dataset *TfrmPrceComEdit::photoRow() const
{
    lineInView();
    return photos_->row();
}

void TfrmPrceComEdit::lineShown(bool empty)
{
    QString error;
    // A failed load is reported, but the panes still get their sources below, so none keeps the
    // source of the line before.
    if (!empty && !photos_->load(opener_.number, lines_->str(QStringLiteral("gsitem")), &error))
        showMessage(this, kTitle, error);
    // The pictures are read when the panes show them (the line's five in one read): steps
    // made before the window paints read none.
    for (int slot = 1; slot <= 5; ++slot) {
        if (empty)
            panes_[slot - 1]->clear();
        else
            panes_[slot - 1]->setPictureSource([this, field = pictures::pictureFieldFor(QString::number(slot))] { return photos_->picture(field); });
    }
}

bool TfrmPrceComEdit::insertPicture(int slot, const QString &file)
{
    // Needed before postLine, which commits typed text only when the form is on the current line.
    lineInView();
    // The tests run from left to right: a bad slot fails silently, a refusal is shown before
    // anything is posted, and a refused post stops the insert. Posting comes before the load below
    // because the item number may just have been typed: if A1 was changed to A2, the picture must
    // go to A2.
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
    // Set directly from the store, so that the pane shows the new picture at once instead of what
    // it read earlier.
    panes_[slot - 1]->setPicture(photos_->picture(field));
    return true;
}

bool TfrmPrceComEdit::deletePicture(int slot)
{
    // Without this, a move still waiting to be shown would leave the store on the previous line's
    // row, and the picture of that line would be cleared.
    lineInView();
    if (slot < 1 || slot > 5 || !mayChange())
        return false;
    const QString field = pictures::pictureFieldFor(QString::number(slot));
    QString error;
    // Works on the row already loaded for the shown line and posts nothing typed. The pane is
    // emptied only after the store has succeeded, so a failure leaves the picture in view.
    if (!photos_->clear(field, &error)) {
        showMessage(this, kTitle, error);
        return false;
    }
    panes_[slot - 1]->clear();
    return true;
}

} // namespace kv::quotations

#include "moc_prcecomedit.cpp"
