/*
 * Finds the .jpg files of a folder, keeps them as a list with previews, and writes the rows still
 * shown into the `commodity` and `photo` tables. search() fills all_, whose positions stay fixed
 * until the next search; order_, visible_ and excluded_ hold indices into it, and rebuild()
 * derives visible_ again after a sort, exclusion or undo. exportPictures() works on the copy that
 * rows() makes: it checks the rights once, then hands exportOne() a row at a time. A file that
 * cannot be written is reported and passed over, unless its error stops the whole run.
 */
#include "masterdata/pictures/findpicturelogic.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/picturestore.h"
#include "data/engine/schema.h"
#include "lists/recordcommands.h"
#include "platform/picture/picture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <numeric>

namespace kv::pictures {

namespace {

// Takes the width from the business schema so that the length checks in exportOne() follow the
// table definition. An unknown table or column, or a column without a positive size, gives
// `fallback`.
int columnWidth(const QString &table, const QString &column, int fallback)
{
    const schema::Table *t = schema::Schema::business().table(table);
    const schema::Column *c = t ? t->column(column) : nullptr;
    return c && c->size > 0 ? c->size : fallback;
}

QString noModifyRightText() { return QStringLiteral("您没有修改数据的权限。"); }

} // namespace

// A name without "." is taken whole. One that begins with ".", such as ".jpg", gives "", and
// exportOne() then skips the file for want of a key.
QString listName(const QString &fileName)
{
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

// Trims after the cut, so "ab12 .jpg" becomes "ab12 " and then "AB12", while FoundPicture::name
// keeps the space. "ab12.front.jpg" and "ab12.back.jpg" propose the same key.
QString proposedKey(const QString &fileName) { return listName(fileName).trimmed().toUpper(); }

QStringList jpegFiles(const QString &folder)
{
    QStringList out;
    const QDir dir(folder);
    const auto entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &fi : entries)
        if (fi.fileName().endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive))
            out << fi.absoluteFilePath();
    return out;
}

// ---- the list ---------------------------------------------------------------------------------

int FindPictureList::search(const QString &folder)
{
    folder_ = folder;
    all_.clear();
    excluded_.clear();
    const QStringList files = jpegFiles(folder);
    for (const QString &path : files) {
        FoundPicture p;
        p.path = path;
        p.fileName = QFileInfo(path).fileName();
        p.name = listName(p.fileName);
        all_.push_back(std::move(p));
    }
    // rebuild() looks up a flag for each index in order_, so the flags and the order must both
    // have their new size before sort() calls it.
    excluded_flag_.assign(all_.size(), 0);
    order_.resize(all_.size());
    std::iota(order_.begin(), order_.end(), 0);
    sort(ascending_);
    return int(all_.size());
}

QList<FoundPicture> FindPictureList::rows() const
{
    QList<FoundPicture> out;
    out.reserve(count());
    for (int i : visible_)
        out << all_[size_t(i)];
    return out;
}

bool FindPictureList::loadOne(int row)
{
    if (row < 0 || row >= count())
        return false;
    // A row number counts only visible rows; visible_ turns it into the fixed position in all_, so
    // the preview stays with its file when the order changes.
    FoundPicture &p = all_[size_t(visible_[size_t(row)])];
    const picture::Decoded d = picture::decodeFile(p.path, kPreviewSize);
    p.loaded = d.ok();
    p.error = d.error;
    // Bounding the target by the image's own size keeps small pictures from being enlarged: 100×80
    // stays as it is, while 480×180 becomes 240×90.
    p.preview = d.ok() ? d.image.scaled(kPreviewSize.boundedTo(d.image.size()), Qt::KeepAspectRatio,
                                        Qt::SmoothTransformation)
                       : QImage();
    return p.loaded;
}

// A picture that fails to decode does not end the loop; its row keeps the error text and the next
// one is loaded.
bool FindPictureList::load(const Progress &progress)
{
    const int total = count();
    for (int row = 0; row < total; ++row) {
        loadOne(row);
        if (progress && !progress(row + 1, total))
            return false;
    }
    return true;
}

// Descending order swaps the two operands instead of negating the result, because std::stable_sort
// needs equal elements to compare false both ways. Files with equal names are ordered by file
// name: "ab12.back.jpg" precedes "ab12.front.jpg" ascending and follows it descending.
void FindPictureList::sort(bool ascending)
{
    ascending_ = ascending;
    std::stable_sort(order_.begin(), order_.end(), [this, ascending](int a, int b) {
        const FoundPicture &x = all_[size_t(ascending ? a : b)];
        const FoundPicture &y = all_[size_t(ascending ? b : a)];
        const int c = x.name.compare(y.name, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : x.fileName < y.fileName;
    });
    rebuild();
}

bool FindPictureList::exclude(int row)
{
    if (row < 0 || row >= count())
        return false;
    // The position in all_ is stored, not the row, so the exclusion survives a later sort. Rows
    // below the excluded one move up by one.
    const int i = visible_[size_t(row)];
    excluded_flag_[size_t(i)] = 1;
    excluded_.push_back(i);
    rebuild();
    return true;
}

void FindPictureList::undo()
{
    for (int i : excluded_)
        excluded_flag_[size_t(i)] = 0;
    excluded_.clear();
    rebuild();
}

// Must run after each change to order_ or excluded_flag_; until then count(), at() and rows()
// answer from the former state.
void FindPictureList::rebuild()
{
    visible_.clear();
    for (int i : order_)
        if (!excluded_flag_[size_t(i)])
            visible_.push_back(i);
}

// ---- export -----------------------------------------------------------------------------------

std::optional<QString> managerRefusal(const ItemRights &catalogue, const std::optional<ItemRights> &opener)
{
    // A manager opened without an editor has no opener rights, and this test is passed over. The
    // first missing right decides the message.
    if (opener && !opener->modify)
        return noModifyRightText();
    if (!catalogue.modify)
        return noModifyRightText();
    if (!catalogue.newRight)
        return lists::noNewRightText();
    return std::nullopt;
}

// exportOne() applies these only to a commodity it appends; an existing one has just its
// `photofile` changed.
numbering::FieldValues newCommodityValues(const QString &key, const QString &photofile, const ExportContext &ctx)
{
    auto v = [](const char *field, const QVariant &value) { return qMakePair(QString::fromUtf8(field), value); };
    return {v("bianhao", key),
            v("salesman", ctx.salesman),
            v("depart", ctx.depart),
            v("photofile", photofile),
            v("prcsize", 2),
            v("wdate", ctx.today),
            v("company_id", ctx.companyId),
            v("c20", 26),
            v("c40", 55),
            v("c40hq", 65),
            v("c20wt", 17),
            v("c40wt", 20),
            v("c40hqwt", 26),
            v("metric", QStringLiteral("公制")),
            v("length", 0),
            v("width", 0),
            v("height", 0)};
}

namespace {

// Writes one commodity and its picture row in a transaction of its own. Returns the key
// written, or nullopt with *message.
std::optional<QString> exportOne(const Db &db, const FoundPicture &p, const ExportContext &ctx, bool *created,
                                 QString *message, DbError *stop)
{
    const QString key = proposedKey(p.fileName);
    if (key.isEmpty()) {
        *message = QStringLiteral("文件名没有给出商品编号");
        return std::nullopt;
    }
    if (key.size() > columnWidth(QStringLiteral("commodity"), QStringLiteral("bianhao"), 50)) {
        *message = QStringLiteral("商品编号“%1”太长").arg(key);
        return std::nullopt;
    }
    if (p.path.size() > columnWidth(QStringLiteral("commodity"), QStringLiteral("photofile"), 255)) {
        *message = QStringLiteral("文件路径太长，不能记入商品资料");
        return std::nullopt;
    }
    // The picture is read and converted before anything is written.
    const picture::MainPicture pic = picture::mainPictureFile(p.path, ctx.box);
    if (!pic.ok()) {
        *message = pic.error;
        return std::nullopt;
    }

    DbError err;
    Transaction t(db);
    Dataset commodity(db);
    commodity.setSql(QStringLiteral("select * from commodity where bianhao=:k"));
    commodity.setParam(QStringLiteral("k"), key);
    Dataset photo(db);
    photo.setSql(QStringLiteral("select * from photo where bianhao=:k"));
    photo.setParam(QStringLiteral("k"), key);
    QString used = key;
    // From here `ok` carries the first failure down: each later database step is skipped once it
    // is false, and the shared exit below reports the error.
    bool ok = t.ok() && commodity.open(&err);
    if (ok && !commodity.isEmpty()) {
        // An existing commodity keeps its key; its picture row takes the same one.
        used = commodity.str(QStringLiteral("bianhao"));
        commodity.setValue(QStringLiteral("photofile"), p.path);
        *created = false;
    } else if (ok) {
        commodity.append();
        for (const auto &[field, value] : newCommodityValues(key, p.path, ctx))
            commodity.setValue(field, value);
        *created = true;
    }
    ok = ok && commodity.post(&err) && photo.open(&err);
    // A commodity without a picture row gets one holding only the key; the loop below then fills
    // in the pictures, as it does for rows that were there before.
    if (ok && photo.isEmpty()) {
        photo.append();
        photo.setValue(QStringLiteral("bianhao"), used);
        ok = photo.post(&err);
    }
    // Every picture row of the commodity shows the one new picture.
    for (bool more = ok && photo.first(); ok && more; more = photo.next()) {
        // The stored key may be spelt differently from the commodity's, for instance "ab12"
        // against "AB12"; the picture row is brought into line.
        if (photo.str(QStringLiteral("bianhao")) != used)
            photo.setValue(QStringLiteral("bianhao"), used);
        photo.setValue(QStringLiteral("photo"), pic.photo);
        photo.setValue(QStringLiteral("smallphoto"), pic.smallphoto);
        ok = photo.post(&err);
    }
    // The commit is tried only when every step succeeded, so the commodity and its picture rows
    // are committed together.
    if (!ok || !t.commit()) {
        // A dataset's own error comes first; without one, the transaction's error is used, then
        // the connection's last error. `stop` is set only for errors that end the whole export.
        if (!err.isSet())
            err = t.error().isSet() ? t.error() : db.lastError();
        if (err.stopsWork())
            *stop = err;
        *message = err.cause.isEmpty() || err.explained ? err.message : err.message + QLatin1Char(' ') + err.cause;
        if (message->isEmpty())
            *message = Dataset::updateErrorText();
        return std::nullopt;
    }
    return used;
}

} // namespace

ExportResult exportPictures(const Db &db, const QList<FoundPicture> &rows, const ExportContext &ctx,
                            const Progress &progress)
{
    ExportResult r;
    if (const auto refusal = managerRefusal(ctx.rights, ctx.opener)) {
        r.refusal = *refusal;
        return r;
    }
    const int total = int(rows.size());
    for (int i = 0; i < total; ++i) {
        const FoundPicture &p = rows[i];
        // Declared inside the loop so that no message, flag or error of one row reaches the next.
        QString message;
        bool created = false;
        DbError stop;
        if (const auto key = exportOne(db, p, ctx, &created, &message, &stop)) {
            r.written << *key;
            if (created)
                r.created << *key;
        } else if (stop.isSet()) {
            // No later picture could be written either (a full disk, the server gone).
            r.stoppedAt = i;
            // The count and the position can differ by more than one: with row 0 written, row 1
            // skipped and a stop at i = 2, the text gives 1 picture exported and position 3 as the
            // first not imported.
            r.stopMessage = QStringLiteral("已导入 %1 张图片，从第 %2 张（%3）起未导入：%4")
                                .arg(r.written.size())
                                .arg(i + 1)
                                .arg(p.fileName, stop.message);
            break;
        } else {
            r.skipped << QStringLiteral("%1：%2").arg(p.fileName, message);
        }
        if (progress && !progress(i + 1, total)) {
            // A stop requested after the last row cancels nothing: with 5 rows, a false after the
            // third sets `cancelled`, a false after the fifth does not.
            r.cancelled = i + 1 < total;
            break;
        }
    }
    return r;
}

QString skippedText(const ExportResult &r)
{
    if (r.skipped.isEmpty())
        return {};
    return QStringLiteral("以下图片没有导入商品库：\n") + r.skipped.join(QLatin1Char('\n'));
}

} // namespace kv::pictures
