#include "quotations/details/linephotos.h"

#include "data/engine/dataset.h"
#include "data/picturestore.h"

#include <QFileDialog>
#include <QImageReader>

namespace kv::quotations {

LinePhotos::LinePhotos(const Db &db, QObject *parent) : QObject(parent)
{
    row_ = new Dataset(db, QStringLiteral("linePhoto"), this);
    row_->setSql(QStringLiteral("select * from pricephoto where pricelist_id=:n and upper(gsitem)=upper(:g) order by id"));
}

bool LinePhotos::load(const QString &number, const QString &gsitem, QString *error)
{
    number_ = number;
    gsitem_ = gsitem.trimmed();
    // A line without an item number has no pictures yet.
    if (gsitem_.isEmpty()) {
        row_->close();
        return true;
    }
    row_->setParam(QStringLiteral("n"), number_);
    row_->setParam(QStringLiteral("g"), gsitem_);
    DbError err;
    if (!row_->open(&err)) {
        if (error)
            *error = err.message;
        return false;
    }
    return true;
}

QByteArray LinePhotos::picture(const QString &field) const
{
    return row_->isOpen() && !row_->isEmpty() ? row_->value(field).toByteArray() : QByteArray();
}

bool LinePhotos::write(const QString &failure, QString *error)
{
    DbError err;
    if (row_->post(&err))
        return true;
    row_->cancel();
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
    if (row_->isEmpty()) {
        row_->append();
        row_->setValue(QStringLiteral("pricelist_id"), number_);
        row_->setValue(QStringLiteral("gsitem"), gsitem_);
    } else {
        row_->edit();
    }
    QString why;
    if (!StoreFittedPicture(file, *row_, field, kLinePictureBox, &why)) {
        row_->cancel();
        if (error)
            *error = why;
        return false;
    }
    return write(QStringLiteral("图片没有保存："), error);
}

bool LinePhotos::clear(const QString &field, QString *error)
{
    if (!row_->isOpen() || row_->isEmpty() || row_->isNull(field))
        return true;
    row_->edit();
    row_->setValue(field, QVariant());
    return write(QStringLiteral("图片没有删除："), error);
}

QString choosePictureFile(QWidget *parent, const QString &title)
{
    QStringList patterns;
    for (const QByteArray &f : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(f);
    return QFileDialog::getOpenFileName(parent, title, QString(), QStringLiteral("图片文件 (%1)").arg(patterns.join(QLatin1Char(' '))));
}

} // namespace kv::quotations
