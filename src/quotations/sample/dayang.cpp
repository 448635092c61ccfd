/*
 * Edits one sample sheet: its kind, a few bound fields and five pictures, all held in the current
 * row of the caller's dataset. The form's fields go through the binder, while the kind buttons and
 * pictures write to the row by hand, each calling edit() first. Closing commits the bound fields
 * and posts the row. A static map holds one window per owner, so opening another for the same
 * owner closes the earlier one first.
 */
#include "quotations/sample/dayang.h"

#include "data/engine/dataset.h"
#include "data/picturestore.h"
#include "data/session.h"
#include "forms/fieldbinder.h"
#include "forms/form.h"
#include "forms/messages.h"
#include "masterdata/pictures/picturewindow.h"
#include "platform/picture/pictureview.h"
#include "quotations/details/linephotos.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <utility>

namespace kv::quotations {

namespace {

const QString kCaption = QStringLiteral("样品制作说明");

// Guarded pointers, because the windows delete themselves on closing: an entry may outlive its
// window and then reads as null.
QHash<QWidget *, QPointer<TfrmDayang>> &shown()
{
    static QHash<QWidget *, QPointer<TfrmDayang>> windows;
    return windows;
}

// One hook for all windows of the process, empty unless set.
std::function<void(TfrmDayang *, int)> &viewHook()
{
    static std::function<void(TfrmDayang *, int)> hook;
    return hook;
}

// The settings' picture size (`yuqi.picw`, `pich`); a size not set keeps the picture's own.
QSize pictureBox()
{
    // Each side is handled alone: a width of 0 with a height of 300 gives 100000 by 300, so in
    // practice only the height limits the picture.
    const int w = session().PictureWidth, h = session().PictureHeight;
    return {w > 0 ? w : 100000, h > 0 ? h : 100000};
}

} // namespace

// The same eight words as sheetKinds() in another order, so an index into one list is wrong in the
// other: index 0 is 开发 here and 修改 there.
const QStringList &sampleKinds()
{
    static const QStringList kinds{QStringLiteral("开发"), QStringLiteral("确认"), QStringLiteral("修改"), QStringLiteral("生产"),
                                   QStringLiteral("船样"), QStringLiteral("图片"), QStringLiteral("尺码"), QStringLiteral("包装")};
    return kinds;
}

// The order of the radio buttons, whose ids are indexes into this list. The row stores the word
// itself, so reordering moves the buttons without changing what stored sheets mean.
const QStringList &sheetKinds()
{
    static const QStringList kinds{QStringLiteral("修改"), QStringLiteral("开发"), QStringLiteral("船样"), QStringLiteral("确认"),
                                   QStringLiteral("图片"), QStringLiteral("尺码"), QStringLiteral("生产"), QStringLiteral("包装")};
    return kinds;
}

// Slots count from 1, so slot 1 is `photo` and slot 5 is 图片五. A slot outside 1 to 5 gives an empty
// name.
QString TfrmDayang::pictureField(int slot)
{
    static const QStringList fields{QStringLiteral("photo"), QStringLiteral("图片二"), QStringLiteral("图片三"), QStringLiteral("图片四"),
                                    QStringLiteral("图片五")};
    return fields.value(slot - 1);
}

// Stays in force for later windows too; passing an empty function brings the normal picture window
// back.
void TfrmDayang::setPictureViewHook(std::function<void(TfrmDayang *, int)> hook) { viewHook() = std::move(hook); }

// The earlier window of this owner is closed before the new one is built, so its pending edits are
// posted before the new one reads the row. The window is returned without being shown.
TfrmDayang *TfrmDayang::showFor(QWidget *owner, Dataset *sheets, const SheetFacts &facts, bool readOnly)
{
    forgetShown(owner);
    auto *w = new TfrmDayang(owner, sheets, facts, readOnly);
    w->setAttribute(Qt::WA_DeleteOnClose);
    shown().insert(owner, w);
    return w;
}

void TfrmDayang::forgetShown(QWidget *owner)
{
    // The entry is taken out of the map before the window is rejected. A window already gone gives
    // a null pointer and nothing happens.
    if (QPointer<TfrmDayang> w = shown().take(owner))
        w->reject();
}

// The order matters: setReadOnly() and showPictures() use the form, buttons and panes that build()
// creates.
TfrmDayang::TfrmDayang(QWidget *owner, Dataset *sheets, const SheetFacts &facts, bool readOnly) : QDialog(owner), sheets_(sheets)
{
    setObjectName(QStringLiteral("TfrmDayang"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(true);
    build(facts);
    setReadOnly(readOnly);
    showPictures();
}

void TfrmDayang::build(const SheetFacts &facts)
{
    using forms::Control;
    auto *v = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    for (const auto &[caption, value] : {std::pair{QStringLiteral("样板单号"), facts.number}, std::pair{QStringLiteral("公司货号"), facts.gsitem},
                                         std::pair{QStringLiteral("客户货号"), facts.khitem}}) {
        auto *label = new QLabel(caption + QStringLiteral("：") + value, this);
        label->setAccessibleName(caption);
        top->addWidget(label);
    }
    top->addStretch(1);
    v->addLayout(top);

    // The kind: eight choices in one row, bound by hand to `category`.
    auto *kindRow = new QHBoxLayout;
    auto *kindLabel = new QLabel(QStringLiteral("样品类型"), this);
    kindRow->addWidget(kindLabel);
    kinds_ = new QButtonGroup(this);
    for (int i = 0; i < sheetKinds().size(); ++i) {
        auto *b = new QRadioButton(sheetKinds().at(i), this);
        b->setAccessibleName(QStringLiteral("样品类型 ") + sheetKinds().at(i));
        // The id is the index into sheetKinds(), which the click handler uses to find the word to
        // store.
        kinds_->addButton(b, i);
        kindRow->addWidget(b);
        // A stored category that matches none of the words leaves all eight buttons unchecked, and
        // the row keeps its value until one is clicked.
        if (sheetKinds().at(i) == sheets_->str(QStringLiteral("category")))
            b->setChecked(true);
    }
    kindRow->addStretch(1);
    // `idClicked` answers only to clicks, not to `setChecked`, so showing the stored kind does not
    // put the row into edit.
    connect(kinds_, &QButtonGroup::idClicked, this, [this](int id) {
        if (readOnly_)
            return;
        sheets_->edit();
        sheets_->setValue(QStringLiteral("category"), sheetKinds().at(id));
    });
    v->addLayout(kindRow);

    form_ = new forms::Form(sheets_, this);
    v->addWidget(form_->build({
        {.caption = QStringLiteral("商标"), .field = QStringLiteral("brand"), .objectName = QStringLiteral("DBEdit1")},
        {.caption = QStringLiteral("要求送样日期"), .field = QStringLiteral("wdate"), .control = Control::Date, .objectName = QStringLiteral("DBDateTimeEditEh1")},
        {.caption = QStringLiteral("送样日期"), .field = QStringLiteral("senddate"), .control = Control::Date, .objectName = QStringLiteral("DBDateTimeEditEh2")},
        {.caption = QStringLiteral("样品制作说明"), .field = QStringLiteral("remark"), .control = Control::Memo, .span = 5, .objectName = QStringLiteral("DBMemo1")},
    }, 3, this));

    auto *pictures = new QGridLayout;
    // Slots run from 1 while the pane and button lists count from 0, hence the `slot - 1`. The
    // handlers capture `slot` by value, so each button keeps its own number after the loop ends.
    for (int slot = 1; slot <= 5; ++slot) {
        auto *pane = new picture::PicturePane(this);
        pane->setObjectName(QStringLiteral("DBImage%1").arg(slot));
        pane->setAccessibleName(QStringLiteral("图片%1").arg(slot));
        pane->setMinimumSize(140, 120);
        connect(pane, &picture::PicturePane::doubleClicked, this, [this, slot] { showPicture(slot); });
        auto *insert = new QPushButton(QStringLiteral("插入图片"), this);
        auto *remove = new QPushButton(QStringLiteral("删除图片"), this);
        connect(insert, &QPushButton::clicked, this, [this, slot] {
            const QString file = choosePictureFile(this, QStringLiteral("插入图片"));
            // An empty name means no file was chosen, and the slot keeps its picture.
            if (!file.isEmpty())
                insertPicture(slot, file);
        });
        connect(remove, &QPushButton::clicked, this, [this, slot] { deletePicture(slot); });
        pictures->addWidget(pane, 0, slot - 1);
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(insert);
        buttons->addWidget(remove);
        pictures->addLayout(buttons, 1, slot - 1);
        panes_ << pane;
        insertButtons_ << insert;
        deleteButtons_ << remove;
    }
    v->addLayout(pictures, 1);
    resize(900, 560);
}

// Switches the title, form, kind buttons and picture buttons together. The panes stay active, so
// pictures can still be opened by double-click in a read-only sheet.
void TfrmDayang::setReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    setWindowTitle(readOnly ? kCaption + QStringLiteral("---(只读)") : kCaption);
    form_->setReadOnly(readOnly);
    for (QAbstractButton *b : kinds_->buttons())
        b->setEnabled(!readOnly);
    for (QPushButton *b : insertButtons_ + deleteButtons_)
        b->setEnabled(!readOnly);
}

void TfrmDayang::showPictures()
{
    // A field that is NULL gives an empty byte array, so its pane is set to no picture.
    for (int slot = 1; slot <= 5; ++slot)
        panes_.at(slot - 1)->setPicture(sheets_->value(pictureField(slot)).toByteArray());
}

// Puts the picture into the sheet row only; the row is posted when the window closes. Returns
// false when read-only or when the file could not be stored, in which case the pane is left as it
// was.
bool TfrmDayang::insertPicture(int slot, const QString &file)
{
    if (readOnly_)
        return false;
    sheets_->edit();
    QString error;
    if (!StoreFittedPicture(file, *sheets_, pictureField(slot), pictureBox(), &error)) {
        showMessage(this, kCaption, error);
        return false;
    }
    // The pane is filled from the row, not from the file, so it shows what was actually stored.
    panes_.at(slot - 1)->setPicture(sheets_->value(pictureField(slot)).toByteArray());
    return true;
}

void TfrmDayang::deletePicture(int slot)
{
    if (readOnly_)
        return;
    sheets_->edit();
    // An invalid variant empties the field, and the pane is cleared to match.
    sheets_->setValue(pictureField(slot), QVariant());
    panes_.at(slot - 1)->setPicture({});
}

void TfrmDayang::showPicture(int slot)
{
    // A hook that is set replaces the picture window entirely, so no second window opens.
    if (viewHook()) {
        viewHook()(this, slot);
        return;
    }
    pictures::TfrmPicture::showPicture(this, *sheets_, QString::number(slot));
}

// Also reached when forgetShown() rejects the window. The bound fields are committed before the
// state is tested, because that commit can itself put the row into edit; a row that is not being
// edited or inserted is not posted.
void TfrmDayang::done(int result)
{
    // The typed text stays in the sheet row; the editor's save writes it.
    form_->binder()->commitEdits();
    DbError err;
    if (sheets_->state() == DsState::Edit || sheets_->state() == DsState::Insert)
        sheets_->post(&err);
    QDialog::done(result);
}

} // namespace kv::quotations
