/*
 * Builds a modal window around one picture, taken either from a field of a dataset row or from raw
 * bytes. Both constructors end in build(), which lays out the toolbar and the pane and sizes the
 * window. The window keeps no bytes of its own: the pane holds them, and the two buttons hand them
 * to the free save and copy commands, which other windows can call too.
 */
#include "masterdata/pictures/picturewindow.h"

#include "data/engine/dataset.h"
#include "lists/picturesource.h"
#include "platform/picture/pictureview.h"
#include "forms/messages.h"

#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::pictures {

namespace {
const QString kTitle = QStringLiteral("提示");
}

void savePictureCommand(QWidget *parent, const QByteArray &picture)
{
    const picture::SaveResult r = picture::savePictureAs(parent, picture);
    // Only Failed raises a message; any other status ends quietly.
    if (r.status == picture::SaveResult::Failed)
        showMessage(parent, kTitle, r.message);
}

void copyPictureCommand(QWidget *parent, const QByteArray &picture)
{
    if (!picture::copyPictureToClipboard(picture))
        showMessage(parent, kTitle, QStringLiteral("没有可复制的图片。"));
}

TfrmPicture::TfrmPicture(const Dataset &pictureRow, const QString &selector, QWidget *parent)
    : QDialog(parent), field_(pictureFieldFor(selector))
{
    // The order matters: the field is looked up only in an open dataset with a row. If a test
    // fails, the window still opens, with an empty picture.
    const bool hasRow = pictureRow.isOpen() && !pictureRow.isEmpty() && pictureRow.hasField(field_);
    build(hasRow ? pictureRow.value(field_).toByteArray() : QByteArray());
}

TfrmPicture::TfrmPicture(const QByteArray &picture, QWidget *parent) : QDialog(parent) { build(picture); }

void TfrmPicture::build(const QByteArray &picture)
{
    setObjectName(QStringLiteral("TfrmPicture"));
    setWindowTitle(QStringLiteral("图片"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    // showPicture() keeps the dialog on the stack, so closing must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    auto *bar = new QToolBar(this);
    saveButton_ = new QToolButton(bar);
    saveButton_->setObjectName(QStringLiteral("ToolButton1"));
    saveButton_->setText(QStringLiteral("保存图片"));
    copyButton_ = new QToolButton(bar);
    copyButton_->setObjectName(QStringLiteral("ToolButton2"));
    copyButton_->setText(QStringLiteral("将图片复制到剪贴板"));
    bar->addWidget(saveButton_);
    bar->addWidget(copyButton_);
    lay->addWidget(bar);
    pane_ = new picture::PicturePane(this);
    pane_->setObjectName(QStringLiteral("ImageEnView1"));
    pane_->setAccessibleName(QStringLiteral("图片"));
    pane_->setEnlarge(false);
    pane_->setPicture(picture);
    lay->addWidget(pane_, 1);
    connect(saveButton_, &QToolButton::clicked, this, &TfrmPicture::savePicture);
    connect(copyButton_, &QToolButton::clicked, this, &TfrmPicture::copyPicture);
    // Large pictures open at a size that fits the screen; the pane shrinks them further.
    const QSize s = pane_->isEmpty() ? QSize(400, 300) : pane_->image().size();
    // A 1600 x 1200 picture asks for 1612 x 1250 and gets 1000 x 760; a 50 x 50 one gets the
    // minimum, 320 x 240.
    resize(std::clamp(s.width() + 12, 320, 1000), std::clamp(s.height() + 50, 240, 760));
}

void TfrmPicture::showPicture(QWidget *parent, const Dataset &pictureRow, const QString &selector)
{
    TfrmPicture dlg(pictureRow, selector, parent);
    dlg.exec();
}

void TfrmPicture::savePicture() { savePictureCommand(this, pane_->pictureData()); }

void TfrmPicture::copyPicture() { copyPictureCommand(this, pane_->pictureData()); }

} // namespace kv::pictures

#include "moc_picturewindow.cpp"
