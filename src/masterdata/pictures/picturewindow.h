#pragma once
// TfrmPicture (caption "图片"): one picture of the caller's current row, enlarged, modal. The
// caller names the row and the picture:
//
//   TfrmPicture::showPicture(this, *adodtstPhoto, "3");   // 图片三 of the edited commodity
//
// "保存图片" writes the shown picture to a JPEG file, "将图片复制到剪贴板" copies it. Large
// pictures shrink to the window; small ones keep their size.
#include <QDialog>

class QToolButton;

namespace kv {
class Dataset;
}
namespace kv::picture {
class PicturePane;
}

namespace kv::pictures {

class TfrmPicture : public QDialog {
    Q_OBJECT
public:
    // The picture of `selector` ("1" photo, "2" to "5" pictures two to five, anything else
    // the main picture) in the current row of `pictureRow`.
    TfrmPicture(const Dataset &pictureRow, const QString &selector, QWidget *parent = nullptr);
    TfrmPicture(const QByteArray &picture, QWidget *parent = nullptr);
    // Shows it modally.
    static void showPicture(QWidget *parent, const Dataset &pictureRow, const QString &selector);

    picture::PicturePane *pane() const { return pane_; }
    QString field() const { return field_; }
    void savePicture();
    void copyPicture();

private:
    void build(const QByteArray &picture);
    picture::PicturePane *pane_ = nullptr;
    QToolButton *saveButton_ = nullptr;
    QToolButton *copyButton_ = nullptr;
    QString field_;
};

// The save and copy commands of every picture window: the save dialog, then a message when
// the file could not be written; an empty picture says so.
void savePictureCommand(QWidget *parent, const QByteArray &picture);
void copyPictureCommand(QWidget *parent, const QByteArray &picture);

} // namespace kv::pictures
