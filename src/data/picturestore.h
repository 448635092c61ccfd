#pragma once
// Pictures into blob fields of a dataset's current row: the routines that every picture
// insert uses (commodity, quotation-line, sample-sheet, order-detail and partner pictures).
// The picture goes through the one import pipeline of platform/picture (decoded once, stored
// as JPEG at quality 90); when it cannot be read the row is left as it was and *error holds
// the routine's message followed by the reason, which names the format. The caller posts or
// writes the row.
//
//   QString err;
//   if (!StoreMainPicture(file, *adodtstPhoto, {PictureWidth, PictureHeight}, &err)) → show err
#include <QSize>
#include <QString>

namespace kv {

class Dataset;

// `smallphoto` = the 120-pixel thumbnail and, with storeFull, `photo` = the whole picture as JPEG.
bool StorePhotoAndThumbnail(const QString &file, Dataset &ds, bool storeFull, QString *error = nullptr);
// The named blob field = the picture fitted into the box (min(W/w, H/h, 1)).
bool StoreFittedPicture(const QString &file, Dataset &ds, const QString &field, QSize box, QString *error = nullptr);
// The main picture of a catalogue `photo` row, as the commodity editor inserts it: `photo` fitted
// into the box and `smallphoto` its thumbnail, always together, from one reading of the file.
bool StoreMainPicture(const QString &file, Dataset &photoRow, QSize box, QString *error = nullptr);
// The same from picture bytes already read (`fileName` names them in messages).
bool StoreMainPicture(const QByteArray &data, const QString &fileName, Dataset &photoRow, QSize box,
                      QString *error = nullptr);

} // namespace kv
