/*
 * Paints photos into grid cells without querying during the paint. A painted cell is looked up in
 * the cache by its row's key; an unknown key is queued, and a zero-delay timer reads the queue in
 * one query, fills the cache and repaints the view. The repaint then finds an entry for the key,
 * even if just an empty pixmap, and that is what ends the cycle. Cache keys are lower case, while
 * queued keys keep the spelling to be bound in the query.
 */
#include "lists/thumbnails.h"

#include "data/engine/dataset.h"

#include <QAbstractItemView>
#include <QImage>
#include <QPainter>
#include <QTimer>

namespace kv::lists {

namespace {
// The parts of a composite key are joined with a character no key holds.
const QChar kKeySep(0x1f);

ThumbnailSource commoditySource(const QString &keyField)
{
    ThumbnailSource s;
    s.fields = {keyField};
    return s;
}
} // namespace

ThumbnailDelegate::ThumbnailDelegate(Dataset *list, const QString &keyField, QAbstractItemView *view)
    : ThumbnailDelegate(list, commoditySource(keyField), view)
{
}

ThumbnailDelegate::ThumbnailDelegate(Dataset *list, ThumbnailSource source, QAbstractItemView *view)
    : QStyledItemDelegate(view), list_(list), source_(std::move(source)), view_(view)
{
    // Entries are inserted at the default cost of 1, so this is 2000 keys, missing pictures
    // included; a dropped key is read again when next painted.
    cache_.setMaxCost(2000);
}

QString ThumbnailDelegate::keyOf(int row) const
{
    if (!list_)
        return {};
    QStringList parts;
    for (const QString &field : source_.fields) {
        const int f = list_->fieldIndex(field);
        const QString v = f < 0 ? QString() : list_->valueAt(row, f).toString().trimmed();
        // One absent or blank field empties the whole key, and paint() then draws no picture, so a
        // composite key is never queried in part.
        if (v.isEmpty())
            return {};
        parts << v;
    }
    return parts.join(kKeySep);
}

void ThumbnailDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    const int row = rowOf_ ? rowOf_(index) : index.row();
    const QString key = row < 0 ? QString() : keyOf(row);
    if (key.isEmpty())
        return;
    const QString k = key.toLower(); // keys compare without regard to letter case
    // No entry means the key was not asked for yet; a null pixmap means it was, without result.
    // Returning for both kinds of entry keeps a missing photo from being queried at each repaint.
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
    if (rowOf_ && rowOf_(index) < 0)
        return s; // a group's row shows no picture
    return {qMax(s.width(), ThumbHeight * 4 / 3), qMax(s.height(), ThumbHeight)};
}

void ThumbnailDelegate::clear()
{
    // A fetch already scheduled then finds nothing pending and returns.
    cache_.clear();
    pending_.clear();
}

void ThumbnailDelegate::fetchPending()
{
    // Reset before the early return, or no later paint could schedule a fetch.
    scheduled_ = false;
    if (!list_ || pending_.isEmpty())
        return;
    // The rows painted together, in one query with every key bound.
    const QStringList keys(pending_.cbegin(), pending_.cend());
    pending_.clear();
    // One key column gives "bianhao in (:k0_0,:k1_0)"; two give "(a=:k0_0 and b=:k0_1) or (a=:k1_0
    // and b=:k1_1)".
    const int n = int(source_.keys.size());
    QStringList marks;
    QVariantMap params;
    for (int i = 0; i < keys.size(); ++i) {
        const QStringList parts = keys[i].split(kKeySep);
        QStringList cond;
        for (int k = 0; k < n; ++k) {
            const QString name = QStringLiteral("k%1_%2").arg(i).arg(k);
            cond << QStringLiteral("%1=:%2").arg(source_.keys[k], name);
            params.insert(name, parts.value(k));
        }
        marks << (n == 1 ? QStringLiteral(":k%1_0").arg(i) : QStringLiteral("(%1)").arg(cond.join(QStringLiteral(" and "))));
    }
    for (const QString &k : keys)
        cache_.insert(k.toLower(), new QPixmap); // remembered as missing unless read below
    const QString where = n == 1 ? QStringLiteral("%1 in (%2)").arg(source_.keys[0], marks.join(QLatin1Char(',')))
                                 : marks.join(QStringLiteral(" or "));
    auto q = list_->db().exec(QStringLiteral("select %1, smallphoto from %2 where %3")
                                  .arg(source_.keys.join(QLatin1Char(',')), source_.table, where),
                              params);
    while (q && q->next()) {
        QStringList parts;
        for (int k = 0; k < n; ++k)
            parts << q->value(k).toString().trimmed();
        const QByteArray bytes = q->value(n).toByteArray();
        if (bytes.isEmpty())
            continue;
        QImage img;
        if (!img.loadFromData(bytes))
            continue;
        ++fetched_;
        // Kept at up to twice ThumbHeight for paint() to scale down: a 300 pixel high photo is
        // stored at 80, a 30 pixel one stays 30.
        auto *pm = new QPixmap(QPixmap::fromImage(img.scaledToHeight(qMin(img.height(), ThumbHeight * 2), Qt::SmoothTransformation)));
        cache_.insert(parts.join(kKeySep).toLower(), pm);
    }
    if (view_)
        view_->viewport()->update();
}

} // namespace kv::lists

#include "moc_thumbnails.cpp"
