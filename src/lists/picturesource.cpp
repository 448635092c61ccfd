/*
 * Turns the current row of a list into five picture blobs and keeps them in step with that list. A
 * factory stored per module code yields a source (list, key columns, table). The browser binds to
 * such a source, and each refresh takes the key values from the list's row, runs a bound query and
 * stores the result before it emits changed(). The order of pictureFields() ties this together: it
 * sets the select's columns, the index of each blob read back and the meaning of a selector.
 */
#include "lists/picturesource.h"

#include "data/datamodule.h"
#include "data/engine/dataset.h"
#include "data/documentdata.h"
#include "lists/pagedescriptor.h"

#include <QHash>

namespace kv::pictures {

const QStringList &pictureFields()
{
    static const QStringList f{QStringLiteral("photo"), QStringLiteral("图片二"), QStringLiteral("图片三"),
                               QStringLiteral("图片四"), QStringLiteral("图片五")};
    return f;
}

QString pictureFieldFor(const QString &selector)
{
    // toInt() clears ok for empty or non-numeric text, so such selectors fall back to index 0 just
    // as "0" and "6" do. " 3 " is trimmed to 3 and gives index 2, 图片三.
    bool ok = false;
    const int n = selector.trimmed().toInt(&ok);
    return pictureFields().at(ok && n >= 1 && n <= 5 ? n - 1 : 0);
}

BoundQuery pictureQuery(PictureTable table, const QString &key, const QString &secondKey)
{
    // Column names cannot be bound, so this fixed list is pasted into the text; the keys travel as
    // parameters.
    const QString columns = pictureFields().join(QLatin1Char(','));
    BoundQuery q;
    q.params.insert(QStringLiteral("key"), key.trimmed());
    switch (table) {
    case PictureTable::Catalogue:
        q.sql = QStringLiteral("select %1 from photo where bianhao=:key order by id").arg(columns);
        // Returns before the shared tail because this statement has no :doc placeholder to bind.
        return q;
    case PictureTable::QuotationLine:
        q.sql = QStringLiteral("select %1 from pricephoto where gsitem=:key and pricelist_id=:doc order by id").arg(columns);
        break;
    case PictureTable::SampleSheet:
        q.sql = QStringLiteral("select %1 from dayang where gsitem=:key and bianhao=:doc order by xh").arg(columns);
        break;
    case PictureTable::OrderDetail:
        q.sql = QStringLiteral("select %1 from orderdetails where gsitem=:key and cntr_id=:doc order by id").arg(columns);
        break;
    }
    q.params.insert(QStringLiteral("doc"), secondKey.trimmed());
    return q;
}

std::optional<PictureRow> readPictureRow(const Db &db, PictureTable table, const QString &key,
                                         const QString &secondKey, DbError *err)
{
    PictureRow row;
    row.key = key.trimmed();
    // An empty key gives a row with found false, which is a normal answer. nullopt is kept for a
    // query that failed.
    if (row.key.isEmpty())
        return row;
    const BoundQuery pq = pictureQuery(table, key, secondKey);
    auto q = db.exec(pq.sql, pq.params, err);
    if (!q)
        return std::nullopt;
    // Further rows of the same key are ignored, so the query's order by decides which one is
    // shown. Value i belongs in pictures[i] because the select lists the columns in
    // pictureFields() order.
    if (q->next()) {
        row.found = true;
        for (int i = 0; i < 5; ++i)
            row.pictures[size_t(i)] = q->value(i).toByteArray();
    }
    return row;
}

bool PictureSource::valid() const
{
    // The list is a QPointer, so a source turns invalid by itself once its list is destroyed.
    const bool needsSecond = table != PictureTable::Catalogue;
    return list && !keyColumn.isEmpty() && (!needsSecond || !secondKeyColumn.isEmpty());
}

PictureSource catalogueSource(Dataset *list, const QString &keyColumn)
{
    return {list, keyColumn, {}, PictureTable::Catalogue};
}

PictureSource quotationLineSource(Dataset *list, const QString &keyColumn, const QString &quotationColumn)
{
    return {list, keyColumn, quotationColumn, PictureTable::QuotationLine};
}

PictureSource sampleSheetSource(Dataset *list, const QString &keyColumn, const QString &sampleColumn)
{
    return {list, keyColumn, sampleColumn, PictureTable::SampleSheet};
}

// ---- registry -------------------------------------------------------------------------------

static QHash<int, SourceFactory> &sources()
{
    // Built on first use, so a registration that runs during static initialisation still finds a
    // constructed hash.
    static QHash<int, SourceFactory> s;
    return s;
}

void registerPictureSource(int moduleCode, SourceFactory factory)
{
    // An empty function is never stored, since calling it in pictureSourceFor() would throw.
    if (factory)
        sources().insert(moduleCode, std::move(factory));
    else
        sources().remove(moduleCode);
}

bool hasPictureSource(int moduleCode) { return sources().contains(moduleCode); }

std::optional<PictureSource> pictureSourceFor(int moduleCode)
{
    const auto it = sources().constFind(moduleCode);
    if (it == sources().constEnd())
        return std::nullopt;
    // The factory may still decline or name a list that is gone, so hasPictureSource() being true
    // does not promise a source here.
    auto s = (*it)();
    if (!s || !s->valid())
        return std::nullopt;
    return s;
}

std::optional<PictureSource> commodityPageSource()
{
    // The page lists through the dataset with thumbnails when the settings show pictures.
    Dataset *y = dtmdlDocument ? dtmdlDocument->adodtstYuqi : nullptr;
    // A settings dataset that is absent, closed or empty counts as "no pictures".
    const bool withPictures = y && y->isOpen() && !y->isEmpty() && y->flag(QStringLiteral("showpicture"));
    const lists::PageDescriptor *d = lists::descriptorForCode(1, withPictures);
    Dataset *list = d ? DataModule::find(d->dataset) : nullptr;
    if (!list)
        return std::nullopt;
    return catalogueSource(list, d->keyField);
}

// ---- browsing -------------------------------------------------------------------------------

PictureBrowser::PictureBrowser(QObject *parent) : QObject(parent) {}

void PictureBrowser::setSource(const PictureSource &source)
{
    // Without this the former list would go on triggering reads, and binding the same list twice
    // would double them.
    for (const auto &c : connections_)
        disconnect(c);
    connections_.clear();
    source_ = source;
    // The destroyed signal arrives after QPointers to the list are cleared, so that last refresh
    // sees an invalid source and blanks the pictures.
    if (Dataset *list = source_.list) {
        // Whoever moves or reopens the list, the browser shows its new current row.
        connections_ << connect(list, &Dataset::currentChanged, this, &PictureBrowser::follow)
                     << connect(list, &Dataset::opened, this, &PictureBrowser::follow)
                     << connect(list, &Dataset::rowsReset, this, &PictureBrowser::follow)
                     << connect(list, &Dataset::closed, this, &PictureBrowser::follow)
                     << connect(list, &QObject::destroyed, this, &PictureBrowser::follow);
    }
    refresh();
}

void PictureBrowser::follow()
{
    // While step() moves the list, its signals are ignored here; step() reads once itself
    // afterwards, which avoids a second query and a second changed().
    if (!stepping_)
        refresh();
}

void PictureBrowser::refresh()
{
    error_.clear();
    PictureRow row;
    Dataset *list = source_.list;
    // valid() has to come first, as it is what rules out a null list.
    if (source_.valid() && list->isOpen() && !list->isEmpty()) {
        const QString key = list->str(source_.keyColumn);
        const QString doc = source_.secondKeyColumn.isEmpty() ? QString() : list->str(source_.secondKeyColumn);
        DbError err;
        if (auto r = readPictureRow(list->db(), source_.table, key, doc, &err))
            row = *r;
        else
            error_ = err.message;
    }
    // After a failed read this is the blank row, so pictures of the previous record do not linger
    // beside the error text.
    row_ = row;
    emit changed();
}

// Just the sign of delta counts: -3 moves one row back, and 0 only reads the current row again.
void PictureBrowser::step(int delta)
{
    Dataset *list = source_.list;
    if (list && list->isOpen() && !list->isEmpty() && delta != 0) {
        stepping_ = true;
        // At either end the list stays where it is.
        if (delta < 0)
            list->prior();
        else
            list->next();
        stepping_ = false;
    }
    refresh();
}

} // namespace kv::pictures

#include "moc_picturesource.cpp"
