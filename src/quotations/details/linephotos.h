#pragma once
// The picture row (`pricephoto`) of one quotation or inquiry line, for the windows that show a
// line as a form and step from line to line: the picture rows of the quotation are read once
// and found by item number (without regard to case), so a step reads only the five pictures of
// its row, in one statement, when they are first asked for; a picture stored
// into or cleared from one of its five slots is written at once, each change on its own, into
// the line's row read fresh for it. A line without a picture row gets one when its first picture
// comes.
#include <QByteArray>
#include <QHash>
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

    // Finds the row of the line: the first line of `number` reads its own row, the next ones
    // find theirs among the quotation's picture rows, read once (again after a write); an
    // empty item number has none.
    bool load(const QString &number, const QString &gsitem, QString *error = nullptr);
    // The dataset on the line's row (picture() is empty when the line has none).
    Dataset *row() const;
    QByteArray picture(const QString &field) const;

    // Stores `file` fitted into kLinePictureBox in `field` and writes the row; false with a
    // message in `error`, the row as it was.
    bool store(const QString &field, const QString &file, QString *error);
    // Clears `field` and writes the row (nothing to do when it is empty already).
    bool clear(const QString &field, QString *error);

private:
    bool readRows(QString *error);
    // The line's row read fresh, for a write.
    bool readLineRow(QString *error);
    bool write(const QString &failure, QString *error);
    // The five pictures of rows_'s row `at_`, read together the first time one is asked for.
    void readPictures() const;

    Dataset *rows_ = nullptr;   // every picture row of `number_`
    QHash<QString, int> byItem_; // upper-case item number → its first row in rows_
    bool rowsRead_ = false;
    int loads_ = 0;              // lines shown of `number_`
    int at_ = -1;               // the line's row in rows_, -1: none
    mutable QHash<QString, QByteArray> pictures_; // the pictures of row picturesAt_, by field
    mutable int picturesAt_ = -1;
    Dataset *lineRow_ = nullptr; // the line's row read for a write
    bool onLineRow_ = false;     // the line is shown from lineRow_ (written since it was found)
    QString number_;
    QString gsitem_;
};

// Asks for a picture file of every format the picture reader knows; empty when cancelled.
QString choosePictureFile(QWidget *parent, const QString &title);

} // namespace kv::quotations
