#pragma once
// Showing, saving and copying stored pictures.
//
//   auto *pane = new picture::PicturePane(this);   // proportional, centred, smooth
//   pane->setPicture(row.value("photo").toByteArray());
//   const auto saved = picture::savePictureAs(this, pane->pictureData());
//   if (saved.status == picture::SaveResult::Failed) → show saved.message
//   picture::copyPictureToClipboard(pane->pictureData());
#include <QByteArray>
#include <QImage>
#include <QWidget>
#include <functional>

namespace kv::picture {

// A pane that draws one picture proportionally, centred and smoothly scaled to the pane. With
// setEnlarge(false) a picture smaller than the pane keeps its size (the enlarged view shrinks
// large pictures to the window and never blows small ones up). An empty picture clears it.
// A JPEG is decoded when the pane is first painted, at the smallest scale that covers the size
// it is shown at (a pane never painted decodes nothing); image() decodes the whole picture.
class PicturePane : public QWidget {
    Q_OBJECT
public:
    explicit PicturePane(QWidget *parent = nullptr);

    void setPicture(const QByteArray &data);  // the stored bytes (JPEG, or any readable format)
    // The picture `source` gives, taken when the pane paints or is asked for its picture, not
    // before: a window that steps through records reads only the pictures it comes to show.
    // setPicture or another source replaces it unread.
    void setPictureSource(std::function<QByteArray()> source);
    void clear();
    bool isEmpty() const;
    QByteArray pictureData() const;
    QImage image() const; // the whole picture
    void setEnlarge(bool enlarge);
    // Where the picture is drawn in the pane (empty without a picture).
    QRect pictureRect() const;
    QSize sizeHint() const override;

signals:
    void clicked();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    void takeSource() const;
    void load(const QByteArray &data) const; // the picture's bytes and size, no repaint

    mutable std::function<QByteArray()> source_; // the picture still to be taken
    mutable QByteArray data_;
    mutable QSize size_;   // the picture's own size
    mutable QImage whole_; // the whole picture, once decoded
    mutable QImage shown_; // the copy painted: covers the shown size, or null
    bool enlarge_ = true;
};

// The picture's rectangle inside `area`: scaled by min(area/picture) (never above 1 unless
// `enlarge`), centred.
QRect placedRect(QSize picture, const QRect &area, bool enlarge);

// The filter of the save dialogs: "JPEG Image File (*.jpg)" and "JPEG Image File (*.jpeg)".
QString jpegSaveFilter();
// The chosen path with its extension forced to the selected filter's (".jpg" by default):
// "a" → "a.jpg", "a.png" → "a.png.jpg", "a.JPEG" stays.
QString withJpegExtension(const QString &path, const QString &selectedFilter = {});
// Writes the picture as a JPEG file (a stored JPEG as it is, anything else converted); false
// with *error (in Chinese) when there is no picture or the file cannot be written.
bool writeJpegFile(const QString &path, const QByteArray &picture, QString *error);

struct SaveResult {
    enum Status { Saved, Cancelled, Failed } status = Cancelled;
    QString path;
    QString message; // Failed: what to tell the user
};
// Asks for a file name with the JPEG filter and writes the picture to it.
SaveResult savePictureAs(QWidget *parent, const QByteArray &picture);
// The save dialog (the real one unless replaced, e.g. by a test): returns the chosen path, or
// "" when cancelled; *selectedFilter receives the chosen filter. An empty function restores
// the real dialog.
using SaveFileDialog = std::function<QString(QWidget *parent, const QString &filter, QString *selectedFilter)>;
void setSaveFileDialog(SaveFileDialog dialog);

// Puts the picture on the clipboard as an image; false when there is none.
bool copyPictureToClipboard(const QByteArray &picture);

inline QString noPictureText() { return QStringLiteral("没有可保存的图片。"); }

} // namespace kv::picture
