#include "lists/thumbnails.h"

#include "data/engine/dataset.h"

#include <QAbstractItemView>
#include <QImage>
#include <QPainter>
#include <QTimer>

namespace kv::lists {

ThumbnailDelegate::ThumbnailDelegate(Dataset *list, const QString &keyField, QAbstractItemView *view)
    : QStyledItemDelegate(view), list_(list), keyField_(keyField), view_(view)
{
    cache_.setMaxCost(2000);
}

QString ThumbnailDelegate::keyOf(int row) const
{
    if (!list_)
        return {};
    const int f = list_->fieldIndex(keyField_);
    return f < 0 ? QString() : list_->valueAt(row, f).toString().trimmed();
}

void ThumbnailDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    const QString key = keyOf(index.row());
    if (key.isEmpty())
        return;
    const QString k = key.toLower(); // keys compare without regard to letter case
    if (const QPixmap *pm = cache_.object(k)) {
        if (!pm->isNull()) {
            const QPixmap scaled = pm->scaled(option.rect.size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            const QPoint at = option.rect.center() - QPoint(scaled.width() / 2, scaled.height() / 2);
            painter->drawPixmap(at, scaled);
        }
        return;
    }
    pending_.insert(key);
    if (!scheduled_) {
        scheduled_ = true;
        QTimer::singleShot(0, const_cast<ThumbnailDelegate *>(this), &ThumbnailDelegate::fetchPending);
    }
}

QSize ThumbnailDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    return {qMax(s.width(), ThumbHeight * 4 / 3), qMax(s.height(), ThumbHeight)};
}

void ThumbnailDelegate::clear()
{
    cache_.clear();
    pending_.clear();
}

void ThumbnailDelegate::fetchPending()
{
    scheduled_ = false;
    if (!list_ || pending_.isEmpty())
        return;
    // The rows painted together, in one query with every key bound.
    const QStringList keys(pending_.cbegin(), pending_.cend());
    pending_.clear();
    QStringList marks;
    QVariantMap params;
    for (int i = 0; i < keys.size(); ++i) {
        marks << QStringLiteral(":k%1").arg(i);
        params.insert(QStringLiteral("k%1").arg(i), keys[i]);
    }
    for (const QString &k : keys)
        cache_.insert(k.toLower(), new QPixmap); // remembered as missing unless read below
    auto q = list_->db().exec(QStringLiteral("select bianhao, smallphoto from photo where bianhao in (%1)").arg(marks.join(QLatin1Char(','))),
                              params);
    while (q && q->next()) {
        const QByteArray bytes = q->value(1).toByteArray();
        if (bytes.isEmpty())
            continue;
        QImage img;
        if (!img.loadFromData(bytes))
            continue;
        ++fetched_;
        auto *pm = new QPixmap(QPixmap::fromImage(img.scaledToHeight(qMin(img.height(), ThumbHeight * 2), Qt::SmoothTransformation)));
        cache_.insert(q->value(0).toString().trimmed().toLower(), pm);
    }
    if (view_)
        view_->viewport()->update();
}

} // namespace kv::lists

#include "moc_thumbnails.cpp"
