/*
 * Holds a laid-out report in memory, hands its pages to whatever draws or writes them, and stores
 * it as one compressed file. PicturePass counts the uses of each picture when it is built; next()
 * then gives the pages in order, filling in bytes fetched in batches through readAhead(), and
 * image() or written() counts a use off until the picture can be dropped. save() runs such a pass
 * itself, so the file carries bytes instead of references, and load() reads the fields back in the
 * same order, checking sizes and counts before it takes the result over.
 */
#include "platform/report/reportpages.h"

#include "platform/outsidefile.h"

#include <QCache>
#include <QHash>
#include <QDataStream>
#include <QFile>
#include <QImageReader>
#include <QBuffer>
#include <QSaveFile>
#include <QDir>
#include <QTextDocument>

#include <zlib.h>

namespace kv::report {

namespace {
constexpr quint32 kMagic = 0x4B565250; // "KVRP"
constexpr quint16 kVersion = 1;

// The pages as qCompress packed them (the inflated size in four bytes, then a zlib stream),
// inflated in pieces: a size in front above `limit` is refused at once, and no more than the
// size in front is ever inflated.
bool inflateLimited(const QByteArray &packed, qint64 limit, QByteArray *out, bool *tooLarge)
{
    out->clear();
    *tooLarge = false;
    if (packed.size() < 4)
        return false;
    // Big-endian: the bytes 00 01 86 A0 give 65536 + 34464 = 100000. Each byte goes through uchar
    // first, because a signed char of 0x86 would turn negative and spoil the value.
    const qint64 claimed = (qint64(uchar(packed[0])) << 24) | (qint64(uchar(packed[1])) << 16)
        | (qint64(uchar(packed[2])) << 8) | qint64(uchar(packed[3]));
    if (claimed > limit) {
        *tooLarge = true;
        return false;
    }
    // Our own files say their size exactly: more than that is damage.
    limit = claimed;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData() + 4));
    z.avail_in = uInt(packed.size() - 4);
    char piece[1 << 16];
    int rc = Z_OK;
    // A claimed size of 100000 takes two rounds: 65536 bytes, then 34464 with Z_STREAM_END. A
    // round that fills the piece goes on even with no input left, since zlib may still hold output
    // back.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef *>(piece);
        z.avail_out = sizeof piece;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        const qsizetype n = qsizetype(sizeof piece - z.avail_out);
        if (out->size() + n > limit) {
            rc = Z_DATA_ERROR;
            break;
        }
        out->append(piece, n);
        if (n == 0 && rc == Z_OK && z.avail_in == 0)
            break; // the stream ends early
    }
    inflateEnd(&z);
    // Both conditions count: a cut stream leaves the loop without Z_STREAM_END, and a complete one
    // may yield fewer bytes than claimed.
    if (rc != Z_STREAM_END || out->size() != claimed) {
        out->clear();
        return false;
    }
    return true;
}
} // namespace

QFont reportFont(const QString &family, double pointSize, bool bold, bool italic, bool underline)
{
    // One font object per face and size, so that every item drawn in it shares the font's
    // resolved engines instead of resolving its families again.
    struct Made {
        QString family;
        double size;
        int style;
        QFont font;
    };
    // Each thread has its own list, so the lookup needs no lock. Emptying it above 64 fonts does
    // not disturb fonts handed out earlier, which are copies.
    thread_local std::vector<Made> made;
    const int style = (bold ? 1 : 0) | (italic ? 2 : 0) | (underline ? 4 : 0);
    for (const Made &m : made)
        if (m.size == pointSize && m.style == style && m.family == family)
            return m.font;
    if (made.size() > 64)
        made.clear();
    // Latin letters and digits come from DejaVu before a CJK family: the digits of the Noto
    // CJK fonts lose their character codes in PDF files, so a PDF's numbers could not be
    // searched or copied. Chinese falls through to the Noto CJK families.
    QStringList families;
    // An empty family counts as CJK and gives DejaVu Sans, Noto Sans CJK SC, Noto Serif CJK SC.
    // "Noto Serif CJK SC" gets DejaVu Serif in front, while "DejaVu Sans Mono" stays first itself.
    const bool cjk = family.isEmpty() || family.contains(QLatin1String("CJK"), Qt::CaseInsensitive);
    if (cjk)
        families << (family.contains(QLatin1String("Serif"), Qt::CaseInsensitive) ? QStringLiteral("DejaVu Serif")
                                                                                 : QStringLiteral("DejaVu Sans"));
    if (!family.isEmpty())
        families << family;
    families << QStringLiteral("Noto Sans CJK SC") << QStringLiteral("Noto Serif CJK SC");
    QFont f;
    f.setFamilies(families);
    f.setPointSizeF(pointSize > 0 ? pointSize : 9);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    // Stored under the size asked for, not the 9 points put in for zero or less, so that the same
    // request matches next time.
    made.push_back({family, pointSize, style, f});
    return f;
}

QString PageItem::plainText() const
{
    if (kind == ItemKind::RichText) {
        QTextDocument doc;
        doc.setHtml(text);
        return doc.toPlainText();
    }
    return text;
}

QImage PageItem::image() const
{
    if (imageData.isEmpty())
        return {};
    // Pictures decoded lately, up to a bound: a preview painting its pages again decodes each
    // picture once, and a long report does not keep every picture of its pages decoded. The
    // address of the bytes names a picture: items share the bytes of one picture, and an entry
    // holds them too, so that no other picture can come to that address while it is kept.
    struct Decoded {
        QByteArray bytes;
        QImage image;
    };
    static QCache<QPair<quintptr, qsizetype>, Decoded> decoded(64 * 1024); // KiB
    const QPair<quintptr, qsizetype> key(quintptr(imageData.constData()), imageData.size());
    if (const Decoded *hit = decoded.object(key))
        return hit->image;
    auto *d = new Decoded{imageData, QImage::fromData(imageData)};
    // Copied out first: insert() takes ownership of d and deletes it at once when its cost exceeds
    // the whole cache, so d must not be touched after that call.
    const QImage img = d->image;
    // The cost is in KiB like the cache's bound: 1000 x 1000 pixels at 4 bytes cost 4000000 / 1024
    // = 3906. Bytes that do not decode give a null image, which costs 1 and is remembered too.
    decoded.insert(key, d, int(std::max<qsizetype>(1, img.sizeInBytes() / 1024)));
    return img;
}

QString PictureRef::rowText() const
{
    QString text = table;
    for (int i = 0; i < keyColumns.size(); ++i)
        text += QLatin1Char(' ') + keyColumns.at(i) + QLatin1Char('=') + key.value(i).toString();
    return text;
}

QList<int> allPages(const PreparedReport &r)
{
    QList<int> pages;
    for (int i = 0; i < r.pageCount(); ++i)
        pages << i;
    return pages;
}

namespace {
// At most this many pictures are read in one go: the next pages' pictures, a few pages' worth.
constexpr int kReadAhead = 24;
} // namespace

// Counts uses over the listed pages up front; a page listed twice counts twice, and numbers
// outside the report are dropped. The report is held by reference, so it must outlive the pass and
// keep its pages and picture bytes unchanged meanwhile.
PicturePass::PicturePass(const PreparedReport &r, const QList<int> &pages, Keep keep) : r_(r), keep_(keep)
{
    for (int page : pages)
        if (page >= 0 && page < r.pageCount()) {
            pages_ << page;
            for (const PageItem &it : r.pages[size_t(page)].items)
                if (it.kind == ItemKind::Picture && (!it.imageData.isEmpty() || it.picture >= 0))
                    ++uses_[key(it)].left;
        }
}

PicturePass::~PicturePass() = default;

// The two forms cannot meet: a referenced picture has a null pointer with its index, stored bytes
// have a real address with their size. next() leaves `picture` set on the items it returns, so
// image() and written() look up the same key that the constructor counted.
PicturePass::Key PicturePass::key(const PageItem &it)
{
    if (it.picture >= 0)
        return {nullptr, it.picture};
    return {it.imageData.constData(), it.imageData.size()};
}

// The last use erases the entry and u with it, so callers must not touch u afterwards.
void PicturePass::release(const Key &k, Use &u)
{
    if (--u.left <= 0)
        uses_.erase(k);
}

// Reads the pictures of the next pages that are not read yet, up to kReadAhead of them, in
// one read per reader.
void PicturePass::readAhead()
{
    std::vector<int> wanted;
    // The bound is tested before each page and not within it, so a page once begun is taken whole:
    // 20 pictures wanted so far and 10 new ones on the next page make a read of 30. Starting at
    // at_ includes the page that next() is building.
    for (int k = at_; k < pages_.size() && int(wanted.size()) < kReadAhead; ++k)
        for (const PageItem &it : r_.pages[size_t(pages_.at(k))].items) {
            if (it.kind != ItemKind::Picture || it.picture < 0 || it.picture >= int(r_.pictures.size()))
                continue;
            Use &u = uses_[key(it)];
            if (u.read || std::find(wanted.begin(), wanted.end(), it.picture) != wanted.end())
                continue;
            wanted.push_back(it.picture);
        }
    std::map<PictureReader *, std::vector<int>> byReader;
    for (int index : wanted)
        byReader[r_.pictures[size_t(index)].reader.get()].push_back(index);
    for (const auto &[reader, indexes] : byReader) {
        std::vector<const PictureRef *> refs;
        for (int index : indexes)
            refs.push_back(&r_.pictures[size_t(index)]);
        // A reference without a reader leaves `got` empty, and a reader may answer with fewer
        // entries than asked; both end in the fallback text below, so each picture gets a result.
        std::vector<PictureReader::Result> got;
        if (reader)
            got = reader->read(refs);
        for (size_t i = 0; i < indexes.size(); ++i) {
            Use &u = uses_[{nullptr, indexes[i]}];
            u.read = true;
            const PictureReader::Result res = i < got.size() ? got[i] : PictureReader::Result{{}, QStringLiteral("无法读取")};
            u.bytes = res.bytes;
            if (res.bytes.isEmpty())
                failures_ << QStringLiteral("%1 的 %2：%3").arg(refs[i]->rowText(), refs[i]->column, res.why);
        }
    }
}

Page PicturePass::next()
{
    if (at_ >= pages_.size())
        return {};
    Page page;
    const std::vector<PageItem> &items = r_.pages[size_t(pages_.at(at_))].items;
    page.items.reserve(items.size());
    for (const PageItem &it : items) {
        if (it.kind != ItemKind::Picture || it.picture < 0) {
            page.items.push_back(it);
            continue;
        }
        const Key k = key(it);
        auto found = uses_.find(k);
        if (found == uses_.end() || !found->second.read) {
            readAhead();
            found = uses_.find(k);
        }
        if (found == uses_.end())
            continue;
        Use &u = found->second;
        if (u.bytes.isEmpty()) {
            release(k, u); // noted as failed when read
            continue;
        }
        QBuffer buf(&u.bytes);
        QImageReader reader(&buf);
        const QSize size = reader.size();
        if (!size.isValid()) {
            const PictureRef &ref = r_.pictures[size_t(it.picture)];
            failures_ << QStringLiteral("%1 的 %2：不是可以识别的图片").arg(ref.rowText(), ref.column);
            u.bytes.clear(); // its other uses are left out without a second note
            release(k, u);
            continue;
        }
        PageItem placed = it;
        placed.imageData = u.bytes;
        // A picture of 200 x 100 pixels in a rect of 40 x 30 mm becomes 40 x 20 mm and moves down
        // by (30 - 20) / 2 = 5 mm. Clearing fit marks the rect as final.
        if (it.fit) {
            QSizeF s(size);
            s.scale(it.rect.size(), Qt::KeepAspectRatio);
            placed.rect = QRectF(it.rect.x() + (it.rect.width() - s.width()) / 2, it.rect.y() + (it.rect.height() - s.height()) / 2,
                                 s.width(), s.height());
            placed.fit = false;
        }
        page.items.push_back(std::move(placed));
    }
    // Moved on last, because readAhead() starts its search at at_ and has to see the current page.
    ++at_;
    return page;
}

QImage PicturePass::image(const PageItem &it)
{
    if (it.kind != ItemKind::Picture || (it.imageData.isEmpty() && it.picture < 0))
        return {};
    if (keep_ == Keep::Recent && it.picture < 0)
        return it.image();
    const Key k = key(it);
    const auto found = uses_.find(k);
    if (found == uses_.end())
        return QImage::fromData(it.imageData);
    Use &u = found->second;
    QImage img = u.image.isNull() ? QImage::fromData(it.imageData) : u.image;
    // The decoded image stays for as long as another use is to come; img is a copy of its own,
    // because release() may erase the entry.
    if (u.left > 1)
        u.image = img;
    release(k, u);
    return img;
}

// Counts a use off as image() does, so an item goes through one of the two, once; a second call
// could drop a picture that later items still need.
void PicturePass::written(const PageItem &it)
{
    if (it.kind != ItemKind::Picture || (it.imageData.isEmpty() && it.picture < 0))
        return;
    const Key k = key(it);
    if (const auto found = uses_.find(k); found != uses_.end())
        release(k, found->second);
}

QString failedPicturesText(const QStringList &failures)
{
    if (failures.isEmpty())
        return {};
    return QStringLiteral("%1 张图片无法读取，未打印：\n%2").arg(failures.size()).arg(failures.join(u'\n'));
}

bool PicturePass::fileWritten(const QString &kind, const QString &path, QString *error, bool *done) const
{
    if (done)
        *done = true;
    if (failures_.isEmpty())
        return true;
    if (error)
        *error = QStringLiteral("%1文件 %2 已写出，但%3").arg(kind, QDir::toNativeSeparators(path), failureText());
    return false;
}

QString PreparedReport::pageText(int page) const
{
    QStringList lines;
    if (page < 0 || page >= pageCount())
        return {};
    for (const PageItem &it : pages[size_t(page)].items)
        if (it.kind == ItemKind::Text || it.kind == ItemKind::RichText || it.kind == ItemKind::Barcode)
            lines << it.plainText();
    return lines.join(u'\n');
}

bool PreparedReport::save(const QString &path, QString *error, bool *written) const
{
    if (written)
        *written = false;
    QByteArray payload;
    QString failures;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        // The fields, their order and the stream version must match load() exactly, as the payload
        // holds no field names to go by.
        out << title << paperMm << quint32(pages.size());
        PicturePass pass(*this, allPages(*this));
        for (size_t i = 0; i < pages.size(); ++i) {
            const Page p = pass.next();
            // Counted on the page that next() returned, after unreadable pictures were left out,
            // so load() finds as many items as it is told. `picture` and `fit` are not stored:
            // referenced pictures already have their bytes and final rect by now.
            out << quint32(p.items.size());
            for (const PageItem &it : p.items) {
                out << quint8(it.kind) << it.rect << it.text << it.family << it.fontSize
                    << it.bold << it.italic << it.underline << qint32(it.align) << it.wrap
                    << it.color << it.background << qint32(it.frame) << it.lineWidth
                    << it.imageData << it.bars;
                pass.written(it);
            }
        }
        failures = pass.failureText();
    }
    // QSaveFile writes to a temporary file and puts it in place of `path` on commit(), so a failed
    // save leaves an earlier file as it was.
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        QDataStream out(&f);
        out.setVersion(QDataStream::Qt_6_4);
        out << kMagic << kVersion << qCompress(payload);
        if (out.status() == QDataStream::Ok && f.commit()) {
            if (written)
                *written = true;
            if (failures.isEmpty())
                return true;
            if (error)
                *error = QStringLiteral("报表文件 %1 已保存，但%2").arg(QDir::toNativeSeparators(path), failures);
            return false;
        }
    }
    if (error)
        *error = QStringLiteral("报表文件 %1 无法保存：%2").arg(QDir::toNativeSeparators(path), f.errorString());
    return false;
}

bool PreparedReport::load(const QString &path, QString *error)
{
    const QString shown = QDir::toNativeSeparators(path);
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("报表文件 %1 无法打开：%2").arg(shown, why);
        return false;
    };
    QByteArray file;
    if (const QString fault = outside::readFile(path, kMaxPreparedFileBytes, &file); !fault.isEmpty())
        return fail(fault);
    QDataStream in(file);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint16 version = 0;
    QByteArray packed;
    in >> magic >> version;
    if (magic != kMagic)
        return fail(QStringLiteral("不是本系统的报表文件"));
    if (version > kVersion)
        return fail(QStringLiteral("文件来自更新的版本"));
    in >> packed;
    file.clear();
    QByteArray payload;
    bool tooLarge = false;
    if (in.status() != QDataStream::Ok || !inflateLimited(packed, kMaxPreparedPayloadBytes, &payload, &tooLarge))
        return fail(tooLarge ? QStringLiteral("内容解压后超过 %1 的上限").arg(outside::sizeText(kMaxPreparedPayloadBytes))
                             : QStringLiteral("文件已损坏"));
    packed.clear();

    // Filled apart from *this, which is replaced at the very end, so a failure leaves the report
    // already held untouched.
    PreparedReport r;
    QDataStream s(payload);
    s.setVersion(QDataStream::Qt_6_4);
    quint32 pageCount = 0;
    s >> r.title >> r.paperMm >> pageCount;
    if (pageCount > quint32(kMaxPreparedPages))
        return fail(QStringLiteral("页数超过 %1 页的上限").arg(kMaxPreparedPages));
    // Summed over all pages in 64 bits: after 1500000 items, a page claiming 600000 makes 2100000
    // and is refused before any of its items is read.
    qint64 items = 0;
    for (quint32 i = 0; i < pageCount && s.status() == QDataStream::Ok; ++i) {
        Page p;
        quint32 n = 0;
        s >> n;
        items += n;
        if (items > kMaxPreparedItems)
            return fail(QStringLiteral("对象超过 %1 个的上限").arg(kMaxPreparedItems));
        for (quint32 k = 0; k < n && s.status() == QDataStream::Ok; ++k) {
            PageItem it;
            quint8 kind = 0;
            qint32 align = 0, frame = 0;
            s >> kind >> it.rect >> it.text >> it.family >> it.fontSize >> it.bold >> it.italic
              >> it.underline >> align >> it.wrap >> it.color >> it.background >> frame
              >> it.lineWidth >> it.imageData >> it.bars;
            // Checked before the cast, because the value comes from the file and a number past
            // Barcode is no ItemKind.
            if (kind > quint8(ItemKind::Barcode))
                return fail(QStringLiteral("文件已损坏"));
            it.kind = ItemKind(kind);
            it.align = align;
            it.frame = frame;
            p.items.push_back(std::move(it));
        }
        r.pages.push_back(std::move(p));
    }
    // The loops stop at the first failed read, leaving a partial page in r; it is discarded here.
    if (s.status() != QDataStream::Ok)
        return fail(QStringLiteral("文件已损坏"));
    *this = std::move(r);
    return true;
}

} // namespace kv::report
