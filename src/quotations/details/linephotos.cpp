/*
 * Finds and writes the pictures of one quotation line in `pricephoto`. Two datasets share the
 * work: rows_ reads the whole quotation for stepping between lines, and lineRow_ reads one item's
 * row and carries the writes. load chooses between them and onLineRow_ records the choice, which
 * row and picture follow. A successful write switches to lineRow_ and marks the quotation's rows
 * as stale.
 */
#include "quotations/details/linephotos.h"

#include "data/engine/dataset.h"
#include "data/picturestore.h"
#include "lists/picturesource.h"

#include <QFileDialog>
#include <QImageReader>

namespace kv::quotations {

LinePhotos::LinePhotos(const Db &db, QObject *parent) : QObject(parent)
{
    rows_ = new Dataset(db, QStringLiteral("linePhotos"), this);
    rows_->setReadOnly(true);
    rows_->setSql(QStringLiteral("select * from pricephoto where pricelist_id=:n order by id"));
    // Both sides are upper-cased, as the keys of byItem_ are, so either path finds the row
    // whatever the case typed.
    lineRow_ = new Dataset(db, QStringLiteral("linePhoto"), this);
    lineRow_->setSql(QStringLiteral("select * from pricephoto where pricelist_id=:n and upper(gsitem)=upper(:g) order by id"));
}

bool LinePhotos::readRows(QString *error)
{
    rows_->setParam(QStringLiteral("n"), number_);
    DbError err;
    if (!rows_->open(&err)) {
        if (error)
            *error = err.message;
        return false;
    }
    byItem_.clear();
    // An index may mean another row after the new read, so pictures kept for the old index are
    // dropped.
    picturesAt_ = -1;
    pictures_.clear();
    const int item = rows_->fieldIndex(QStringLiteral("gsitem"));
    const int n = rows_->recordCount();
    byItem_.reserve(n);
    // Going backwards lets the lowest index win: with A1 at rows 0 and 2, insert stores 2 and then
    // replaces it with 0, which is also the first row lineRow_ gets by id.
    for (int r = n - 1; r >= 0; --r) // the first row of an item number is its row
        byItem_.insert(rows_->valueAt(r, item).toString().toUpper(), r);
    rowsRead_ = true;
    return true;
}

bool LinePhotos::load(const QString &number, const QString &gsitem, QString *error)
{
    // Another quotation restarts the count of loads too, so its first line is again read alone.
    if (number != number_) {
        rowsRead_ = false;
        loads_ = 0;
    }
    number_ = number;
    gsitem_ = gsitem.trimmed();
    onLineRow_ = false;
    at_ = -1;
    // A line without an item number has no pictures yet.
    if (gsitem_.isEmpty())
        return true;
    // The first line reads its own row (a dialog on one line reads no more); a window that
    // steps on reads the quotation's rows once.
    if (++loads_ == 1) {
        if (!readLineRow(error))
            return false;
        onLineRow_ = true;
        return true;
    }
    if (!rowsRead_ && !readRows(error))
        return false;
    // An item without a row gives -1, which is no error: picture then returns empty.
    at_ = byItem_.value(gsitem_.toUpper(), -1);
    if (at_ >= 0)
        rows_->moveTo(at_);
    return true;
}

Dataset *LinePhotos::row() const { return onLineRow_ ? lineRow_ : rows_; }

QByteArray LinePhotos::picture(const QString &field) const
{
    if (onLineRow_)
        return lineRow_->isOpen() && !lineRow_->isEmpty() ? lineRow_->value(field).toByteArray() : QByteArray();
    if (at_ < 0)
        return {};
    readPictures();
    return pictures_.value(field);
}

void LinePhotos::readPictures() const
{
    if (picturesAt_ == at_)
        return;
    // Marked before the query, so a failed read is not repeated for each field; the pictures are
    // then empty.
    picturesAt_ = at_;
    pictures_.clear();
    // rows_ holds the rows without their pictures: the line's five come in one statement
    // rather than one read for each.
    const QStringList fields = pictures::pictureFields();
    const QVariant id = rows_->valueAt(at_, rows_->fieldIndex(QStringLiteral("id")));
    auto q = rows_->db().exec(QStringLiteral("select %1 from pricephoto where id=:id").arg(fields.join(QLatin1Char(','))),
                              {{QStringLiteral("id"), id}});
    if (!q || !q->next())
        return;
    for (int k = 0; k < fields.size(); ++k)
        pictures_.insert(fields[k], q->value(k).toByteArray());
}

bool LinePhotos::readLineRow(QString *error)
{
    lineRow_->setParam(QStringLiteral("n"), number_);
    lineRow_->setParam(QStringLiteral("g"), gsitem_);
    DbError err;
    if (!lineRow_->open(&err)) {
        if (error)
            *error = err.message;
        return false;
    }
    return true;
}

// Ends the edit begun by store or clear. On failure the change is cancelled and `failure` goes in
// front of the reason.
bool LinePhotos::write(const QString &failure, QString *error)
{
    DbError err;
    if (lineRow_->post(&err)) {
        // The line shows the row as written; the others are read again at the next line.
        onLineRow_ = true;
        rowsRead_ = false;
        return true;
    }
    lineRow_->cancel();
    if (error)
        *error = failure + (err.message.isEmpty() ? Dataset::updateErrorText() : err.message);
    return false;
}

bool LinePhotos::store(const QString &field, const QString &file, QString *error)
{
    if (gsitem_.isEmpty()) {
        if (error)
            *error = QStringLiteral("请先输入公司货号，再插入图片。");
        return false;
    }
    if (!readLineRow(error))
        return false;
    if (lineRow_->isEmpty()) {
        lineRow_->append();
        lineRow_->setValue(QStringLiteral("pricelist_id"), number_);
        lineRow_->setValue(QStringLiteral("gsitem"), gsitem_);
    } else {
        lineRow_->edit();
    }
    QString why;
    if (!StoreFittedPicture(file, *lineRow_, field, kLinePictureBox, &why)) {
        // Cancelling also drops a row just appended, so none is left without its picture.
        lineRow_->cancel();
        if (error)
            *error = why;
        return false;
    }
    return write(QStringLiteral("图片没有保存："), error);
}

bool LinePhotos::clear(const QString &field, QString *error)
{
    if (gsitem_.isEmpty() || picture(field).isEmpty())
        return true;
    if (!readLineRow(error))
        return false;
    // The row has just been read afresh, so the picture may already be gone; that counts as
    // success.
    if (lineRow_->isEmpty() || lineRow_->isNull(field))
        return true;
    lineRow_->edit();
    // Only this field becomes null; the row and its other pictures stay.
    lineRow_->setValue(field, QVariant());
    return write(QStringLiteral("图片没有删除："), error);
}

// The filter comes from the formats Qt can read at run time, png giving *.png. A cancelled dialog
// returns an empty string.
QString choosePictureFile(QWidget *parent, const QString &title)
{
    QStringList patterns;
    for (const QByteArray &f : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(f);
    return QFileDialog::getOpenFileName(parent, title, QString(), QStringLiteral("图片文件 (%1)").arg(patterns.join(QLatin1Char(' '))));
}

} // namespace kv::quotations
