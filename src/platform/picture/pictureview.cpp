/*
 * Shows stored pictures in a pane and saves or copies their bytes. takeSource() pulls a pending
 * source and hands its bytes to load(), which measures a complete JPEG or decodes other data at
 * once; the queries about the picture and the painting call it first, which is why const methods
 * change mutable members. paintEvent() then decodes a copy for the size shown. The free functions
 * work on the bytes alone, and savePictureAs() goes through one replaceable dialog.
 */
#include "platform/picture/pictureview.h"

#include "platform/picture/picture.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <optional>
#include <cmath>

namespace kv::picture {

PicturePane::PicturePane(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(60, 60);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

namespace {
// A JPEG whose header reads and whose last bytes are its end marker: its decode waits for the
// size it is shown at. Anything else (another format, a cut-off file) is decoded at once, so
// that a picture that cannot be read leaves the pane empty as soon as it is set.
std::optional<QSize> wholeJpegSize(const QByteArray &data)
{
    const qsizetype n = data.size();
    // The length test also keeps the two indexes in range. A JPEG with a byte after its end marker
    // fails here and is decoded in full.
    if (n < 4 || uchar(data[n - 2]) != 0xFF || uchar(data[n - 1]) != 0xD9)
        return std::nullopt;
    return jpegSize(data);
}
} // namespace

void PicturePane::setPictureSource(std::function<QByteArray()> source)
{
    // Must come before the assignment, as setPicture() empties source_; it also schedules the
    // repaint that will take the new source.
    setPicture({});
    source_ = std::move(source);
}

void PicturePane::takeSource() const
{
    if (!source_)
        return;
    // Moved out and emptied before the call, so the source runs once and finds nothing pending if
    // it asks this pane for its picture.
    const std::function<QByteArray()> source = std::move(source_);
    source_ = nullptr;
    load(source());
}

bool PicturePane::isEmpty() const
{
    takeSource();
    return data_.isEmpty();
}

QByteArray PicturePane::pictureData() const
{
    takeSource();
    return data_;
}

void PicturePane::setPicture(const QByteArray &data)
{
    // Otherwise the next query would load the older pending source over these bytes.
    source_ = nullptr;
    load(data);
    update();
}

void PicturePane::load(const QByteArray &data) const
{
    data_ = data;
    // Both images go with the old bytes, since paintEvent() would go on drawing them.
    whole_ = QImage();
    shown_ = QImage();
    size_ = QSize();
    if (const auto s = data.isEmpty() ? std::nullopt : wholeJpegSize(data)) {
        // whole_ stays null here, which tells paintEvent() to decode for the shown size.
        size_ = *s;
    } else if (!data.isEmpty()) {
        whole_ = decode(data);
        size_ = whole_.size();
    }
    // Keeps the rule that bytes are held only with a usable size, so unreadable data makes the
    // pane count as empty.
    if (size_.isEmpty())
        data_.clear();
}

QImage PicturePane::image() const
{
    takeSource();
    // Decoded on the first call and kept; from then on paintEvent() draws this image too.
    if (whole_.isNull() && !data_.isEmpty())
        whole_ = decode(data_);
    return whole_;
}

void PicturePane::clear() { setPicture({}); }

void PicturePane::setEnlarge(bool enlarge)
{
    enlarge_ = enlarge;
    update();
}

QRect placedRect(QSize picture, const QRect &area, bool enlarge)
{
    if (picture.isEmpty() || area.isEmpty())
        return {};
    // The tighter side decides: 400×200 in an area of 200×200 gives min(0.5, 1) = 0.5, so 200×100,
    // placed 50 below the top.
    double s = std::min(double(area.width()) / picture.width(), double(area.height()) / picture.height());
    if (!enlarge)
        s = std::min(s, 1.0);
    // A very flat picture keeps one pixel: 1000×1 at scale 0.1 would round to a height of 0.
    const QSize size(std::max(1, int(std::lround(picture.width() * s))),
                     std::max(1, int(std::lround(picture.height() * s))));
    return QRect(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2,
                 size.width(), size.height());
}

QRect PicturePane::pictureRect() const
{
    takeSource();
    return data_.isEmpty() ? QRect() : placedRect(size_, contentsRect(), enlarge_);
}

QSize PicturePane::sizeHint() const { return {200, 150}; }

void PicturePane::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRect at = pictureRect();
    if (at.isEmpty())
        return;
    if (whole_.isNull()) {
        // Counted in device pixels: 200×100 at a ratio of 2 needs 400×200, or the picture would
        // look blurred.
        const QSize need = (QSizeF(at.size()) * devicePixelRatioF()).toSize();
        // A shrinking pane goes on using the larger copy.
        if (shown_.isNull() || shown_.width() < need.width() || shown_.height() < need.height()) {
            shown_ = decodeFor(data_, [need](QSize) { return need; }).image;
            if (shown_.isNull()) { // the picture's data is damaged past its header
                // Later paints then stop at the empty rectangle instead of decoding the damaged
                // data again.
                data_.clear();
                size_ = QSize();
                return;
            }
        }
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(at, whole_.isNull() ? shown_ : whole_);
}

void PicturePane::mouseReleaseEvent(QMouseEvent *e)
{
    // Letting go outside the pane is no click. Qt sends a release after a double click as well, so
    // that gives clicked, doubleClicked, clicked.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(e);
}

void PicturePane::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        emit doubleClicked();
    QWidget::mouseDoubleClickEvent(e);
}

// ---- saving and copying ---------------------------------------------------------------------

QString jpegSaveFilter()
{
    return QStringLiteral("JPEG Image File (*.jpg);;JPEG Image File (*.jpeg)");
}

QString withJpegExtension(const QString &path, const QString &selectedFilter)
{
    if (path.isEmpty())
        return path;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return path;
    return path + (selectedFilter.contains(QLatin1String("*.jpeg")) ? QStringLiteral(".jpeg") : QStringLiteral(".jpg"));
}

bool writeJpegFile(const QString &path, const QByteArray &picture, QString *error)
{
    if (picture.isEmpty()) {
        if (error)
            *error = noPictureText();
        return false;
    }
    // A stored JPEG is written byte for byte, without a second lossy compression.
    const QByteArray jpeg = jpegSize(picture) ? picture : encodeJpeg(decode(picture));
    if (jpeg.isEmpty()) {
        if (error)
            *error = noPictureText();
        return false;
    }
    // QSaveFile replaces the target only in commit(), so a failed write leaves an existing file as
    // it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(jpeg) != jpeg.size() || !out.commit()) {
        if (error)
            *error = QStringLiteral("不能写入文件“%1”：%2").arg(path, out.errorString());
        return false;
    }
    return true;
}

static SaveFileDialog &saveDialog()
{
    static SaveFileDialog d;
    return d;
}

void setSaveFileDialog(SaveFileDialog dialog) { saveDialog() = std::move(dialog); }

SaveResult savePictureAs(QWidget *parent, const QByteArray &picture)
{
    SaveResult r;
    if (picture.isEmpty()) {
        r.status = SaveResult::Failed;
        r.message = noPictureText();
        return r;
    }
    QString filter;
    QString path;
    if (saveDialog()) {
        path = saveDialog()(parent, jpegSaveFilter(), &filter);
    } else {
        QFileDialog dlg(parent, QStringLiteral("图片另存为"));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setNameFilter(jpegSaveFilter());
        dlg.setDefaultSuffix(QStringLiteral("jpg"));
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) {
            path = dlg.selectedFiles().constFirst();
            filter = dlg.selectedNameFilter();
        }
    }
    // r still has its initial status, Cancelled.
    if (path.isEmpty())
        return r;
    r.path = withJpegExtension(path, filter);
    r.status = writeJpegFile(r.path, picture, &r.message) ? SaveResult::Saved : SaveResult::Failed;
    return r;
}

bool copyPictureToClipboard(const QByteArray &picture)
{
    const QImage img = picture.isEmpty() ? QImage() : decode(picture);
    if (img.isNull())
        return false;
    QGuiApplication::clipboard()->setImage(img);
    return true;
}

} // namespace kv::picture

#include "moc_pictureview.cpp"
