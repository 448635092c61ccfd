#pragma once
// The picture row (`pricephoto`) of one quotation or inquiry line, for the windows that show a
// line as a form: read for the line's number and item number (item numbers without regard to
// case), and a picture stored into or cleared from one of its five slots at once, each change
// written on its own. A line without a picture row gets one when its first picture comes.
#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QString>

class QWidget;

namespace kv {
class Dataset;
class Db;
}

namespace kv::quotations {

// Line pictures are fitted into this box when they are stored.
inline constexpr QSize kLinePictureBox(600, 400);

class LinePhotos : public QObject {
public:
    LinePhotos(const Db &db, QObject *parent);

    // Reads the row of the line; an empty item number reads none.
    bool load(const QString &number, const QString &gsitem, QString *error = nullptr);
    Dataset *row() const { return row_; }
    QByteArray picture(const QString &field) const;

    // Stores `file` fitted into kLinePictureBox in `field` and writes the row; false with a
    // message in `error`, the row as it was.
    bool store(const QString &field, const QString &file, QString *error);
    // Clears `field` and writes the row (nothing to do when it is empty already).
    bool clear(const QString &field, QString *error);

private:
    bool write(const QString &failure, QString *error);

    Dataset *row_ = nullptr;
    QString number_;
    QString gsitem_;
};

// Asks for a picture file of every format the picture reader knows; empty when cancelled.
QString choosePictureFile(QWidget *parent, const QString &title);

} // namespace kv::quotations
