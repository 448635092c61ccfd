/*
 * Puts pictures into fields of a dataset's current row. Each routine first takes a complete result
 * from the picture pipeline and sets fields only after its error check, so a refused picture
 * changes none of them.
 */
#include "data/picturestore.h"

#include "data/engine/dataset.h"
#include "platform/picture/picture.h"

namespace kv {

namespace {
// Returns false in every case, so that a caller can report and leave in one statement; without an
// error pointer the text is dropped.
bool refuse(QString *error, const QString &text, const QString &reason)
{
    if (error)
        *error = reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
    return false;
}
} // namespace

bool StorePhotoAndThumbnail(const QString &file, Dataset &ds, bool storeFull, QString *error)
{
    const picture::PhotoAndThumbnail p = picture::photoAndThumbnail(file);
    if (!p.error.isEmpty())
        return refuse(error, p.error, p.reason);
    ds.setValue(QStringLiteral("smallphoto"), p.smallphoto);
    // Without storeFull an existing `photo` value stays beside the new thumbnail.
    if (storeFull)
        ds.setValue(QStringLiteral("photo"), p.photo);
    return true;
}

bool StoreFittedPicture(const QString &file, Dataset &ds, const QString &field, QSize box, QString *error)
{
    const picture::FittedPicture p = picture::fittedPicture(file, box);
    if (!p.error.isEmpty())
        return refuse(error, p.error, p.reason);
    ds.setValue(field, p.picture);
    return true;
}

// Shared end of both StoreMainPicture overloads; here the pipeline's error becomes the reason
// under the general thumbnail message.
static bool storeMain(const picture::MainPicture &p, Dataset &photoRow, QString *error)
{
    if (!p.ok())
        return refuse(error, picture::thumbnailErrorText(), p.error);
    photoRow.setValue(QStringLiteral("photo"), p.photo);
    photoRow.setValue(QStringLiteral("smallphoto"), p.smallphoto);
    return true;
}

bool StoreMainPicture(const QString &file, Dataset &photoRow, QSize box, QString *error)
{
    return storeMain(picture::mainPictureFile(file, box), photoRow, error);
}

bool StoreMainPicture(const QByteArray &data, const QString &fileName, Dataset &photoRow, QSize box, QString *error)
{
    return storeMain(picture::mainPicture(data, box, fileName), photoRow, error);
}

} // namespace kv
