#pragma once
// Thumbnails of a list grid: the small photo of each row (by default the commodity's, table
// `photo`, column `smallphoto`, by `bianhao`; a quotation line's from `pricephoto` by quotation
// and item, a sample line's from `dayang` by sample and item) is read only when its row is
// painted. The rows that appear together are read in one query; a read picture is kept, a
// missing one (or one that does not decode) is remembered and shows empty.
#include <QCache>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include "lists/thumbnailsource.h"

#include <QStyledItemDelegate>
#include <functional>

class QAbstractItemView;

namespace kv {
class Dataset;
}

namespace kv::lists {

class ThumbnailDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `keyField` of `list` names the commodity of each row.
    ThumbnailDelegate(Dataset *list, const QString &keyField, QAbstractItemView *view);
    ThumbnailDelegate(Dataset *list, ThumbnailSource source, QAbstractItemView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The list row of a view index (default: its row); a negative row shows no picture. A view
    // over grouped rows maps its indexes here.
    void setRowOf(std::function<int(const QModelIndex &)> rowOf) { rowOf_ = std::move(rowOf); }
    // Forgets the pictures read (after the list was reloaded).
    void clear();
    // Number of pictures read from the database so far (for tests of the lazy reading).
    int fetchedCount() const { return fetched_; }
    // Reads the pictures that painted rows asked for (normally run from the event loop).
    void fetchPending();

    static constexpr int ThumbHeight = 40;

private:
    QString keyOf(int row) const;

    QPointer<Dataset> list_;
    ThumbnailSource source_;
    QAbstractItemView *view_;
    std::function<int(const QModelIndex &)> rowOf_;
    mutable QCache<QString, QPixmap> cache_;
    mutable QSet<QString> pending_;
    mutable bool scheduled_ = false;
    int fetched_ = 0;
};

} // namespace kv::lists
