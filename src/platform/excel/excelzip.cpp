#include "platform/excel/excelzip.h"

#include <QDateTime>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <cstdint>

#include <minizip/unzip.h>
#include <minizip/zip.h>

namespace kv::excel {

struct ZipReader::Impl {
    unzFile zip = nullptr;
    QStringList names;
    QHash<QString, QString> byLower;
    QHash<QString, qint64> sizes; // by stored name
    // Where each entry's directory record is, by stored name: a read goes straight to it
    // instead of walking the directory from its start (which made reading every picture of
    // a large workbook take time in the square of its entries).
    QHash<QString, unz64_file_pos> positions;
    bool tooMany = false;
};

ZipReader::ZipReader() : d(std::make_unique<Impl>()) {}

ZipReader::~ZipReader()
{
    if (d->zip)
        unzClose(d->zip);
}

bool ZipReader::open(const QString &path, int maxEntries)
{
    if (d->zip)
        unzClose(d->zip);
    d->names.clear();
    d->byLower.clear();
    d->sizes.clear();
    d->positions.clear();
    d->tooMany = false;
    d->zip = unzOpen64(QFile::encodeName(path).constData());
    if (!d->zip)
        return false;
    unz_global_info64 global;
    if (unzGetGlobalInfo64(d->zip, &global) == UNZ_OK && global.number_entry > ZPOS64_T(maxEntries)) {
        d->tooMany = true;
        unzClose(d->zip);
        d->zip = nullptr;
        return false;
    }
    int rc = unzGoToFirstFile(d->zip);
    while (rc == UNZ_OK) {
        char name[1024];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(d->zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        if (d->names.size() >= maxEntries) { // the directory counts more than its header says
            d->tooMany = true;
            rc = UNZ_BADZIPFILE;
            break;
        }
        const QString n = QString::fromUtf8(name);
        d->names << n;
        d->byLower.insert(n.toLower(), n);
        d->sizes.insert(n, qint64(std::min<ZPOS64_T>(info.uncompressed_size, ZPOS64_T(INT64_MAX))));
        unz64_file_pos at;
        if (!d->positions.contains(n) && unzGetFilePos64(d->zip, &at) == UNZ_OK) // the first of a name, as a search finds
            d->positions.insert(n, at);
        rc = unzGoToNextFile(d->zip);
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE) {
        unzClose(d->zip);
        d->zip = nullptr;
        return false;
    }
    return true;
}

bool ZipReader::isOpen() const { return d->zip != nullptr; }
QStringList ZipReader::entries() const { return d->names; }
bool ZipReader::contains(const QString &name) const { return d->byLower.contains(name.toLower()); }
QString ZipReader::storedName(const QString &name) const { return d->byLower.value(name.toLower()); }
qint64 ZipReader::entrySize(const QString &name) const { return d->sizes.value(storedName(name)); }
bool ZipReader::tooManyEntries() const { return d->tooMany; }

ZipReader::Result ZipReader::read(const QString &name, QByteArray *out, qint64 limit) const
{
    out->clear();
    const QString stored = storedName(name);
    if (!d->zip || stored.isEmpty())
        return Result::Missing;
    const auto at = d->positions.constFind(stored);
    if (at != d->positions.cend()) {
        unz64_file_pos pos = *at;
        if (unzGoToFilePos64(d->zip, &pos) != UNZ_OK)
            return Result::Missing;
    } else if (unzLocateFile(d->zip, stored.toUtf8().constData(), 1) != UNZ_OK) {
        return Result::Missing;
    }
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(d->zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return Result::Broken;
    if (info.flag & 1)
        return Result::Broken; // encrypted entry
    if (qint64(info.uncompressed_size) > limit)
        return Result::TooLarge;
    if (unzOpenCurrentFile(d->zip) != UNZ_OK)
        return Result::Broken;
    // The header's size is a claim only: count what really comes out.
    out->reserve(int(qMin<qint64>(qint64(info.uncompressed_size), limit)));
    char buf[65536];
    Result result = Result::Ok;
    for (;;) {
        const int n = unzReadCurrentFile(d->zip, buf, sizeof buf);
        if (n < 0) {
            result = Result::Broken;
            break;
        }
        if (n == 0)
            break;
        if (out->size() + qint64(n) > limit) {
            result = Result::TooLarge;
            break;
        }
        out->append(buf, n);
    }
    // A CRC mismatch shows on close.
    if (unzCloseCurrentFile(d->zip) != UNZ_OK && result == Result::Ok)
        result = Result::Broken;
    if (result != Result::Ok)
        out->clear();
    return result;
}

// ---- writing ----------------------------------------------------------------------------

namespace {
// An entry written as it comes. XML writers send many small pieces (a tag, an attribute);
// they are gathered and compressed a quarter of a megabyte at a time, as each call into the
// compressor costs the same whatever it is given.
class EntryDevice : public QIODevice {
public:
    explicit EntryDevice(zipFile z) : zip_(z), pending_(new char[kGather])
    {
        QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered); // gathered here instead
    }
    bool failed = false;

    // Compresses what was gathered; false when the archive refused it.
    bool flush()
    {
        const bool ok = put(pending_.get(), used_);
        used_ = 0;
        return ok;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        if (failed)
            return -1;
        if (used_ + len > kGather && !flush())
            return -1;
        if (len >= kGather)
            return put(data, len) ? len : -1;
        memcpy(pending_.get() + used_, data, size_t(len));
        used_ += len;
        return len;
    }

private:
    static constexpr qint64 kGather = 256 * 1024;

    bool put(const char *data, qint64 len)
    {
        qint64 done = 0;
        while (done < len) {
            const unsigned chunk = unsigned(qMin<qint64>(len - done, 1 << 30));
            if (zipWriteInFileInZip(zip_, data + done, chunk) != ZIP_OK) {
                failed = true;
                return false;
            }
            done += chunk;
        }
        return true;
    }

    zipFile zip_;
    std::unique_ptr<char[]> pending_;
    qint64 used_ = 0;
};
} // namespace

struct ZipWriter::Impl {
    static constexpr int kLevel = 3;
    zipFile zip = nullptr;
    bool failed = false;
    std::unique_ptr<EntryDevice> entry;

    bool start(const QString &name)
    {
        zip_fileinfo zi{};
        const QDateTime now = QDateTime::currentDateTime();
        zi.tmz_date.tm_year = uInt(now.date().year());
        zi.tmz_date.tm_mon = uInt(now.date().month() - 1);
        zi.tmz_date.tm_mday = uInt(now.date().day());
        zi.tmz_date.tm_hour = uInt(now.time().hour());
        zi.tmz_date.tm_min = uInt(now.time().minute());
        zi.tmz_date.tm_sec = uInt(now.time().second());
        const QByteArray n = name.toUtf8();
        // Bit 11: the name is UTF-8. Compression level 3: a large sheet's XML (most of it the
        // same few tags) compresses in less than half the time of the default level 6, into a
        // file about a tenth larger.
        if (zipOpenNewFileInZip4_64(zip, n.constData(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    kLevel, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                    nullptr, 0, 0, 1 << 11, 0) != ZIP_OK) {
            failed = true;
            return false;
        }
        return true;
    }
};

ZipWriter::ZipWriter() : d(std::make_unique<Impl>()) {}

ZipWriter::~ZipWriter()
{
    if (d->zip)
        zipClose(d->zip, nullptr);
}

bool ZipWriter::open(const QString &path)
{
    d->zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    d->failed = !d->zip;
    return d->zip != nullptr;
}

bool ZipWriter::add(const QString &name, const QByteArray &data)
{
    if (!d->zip || !d->start(name))
        return false;
    if (!data.isEmpty() && zipWriteInFileInZip(d->zip, data.constData(), unsigned(data.size())) != ZIP_OK)
        d->failed = true;
    if (zipCloseFileInZip(d->zip) != ZIP_OK)
        d->failed = true;
    return !d->failed;
}

QIODevice *ZipWriter::beginEntry(const QString &name)
{
    if (!d->zip || !d->start(name))
        return nullptr;
    d->entry = std::make_unique<EntryDevice>(d->zip);
    return d->entry.get();
}

bool ZipWriter::endEntry()
{
    if (!d->entry)
        return false;
    if (!d->entry->flush() || d->entry->failed)
        d->failed = true;
    d->entry.reset();
    if (zipCloseFileInZip(d->zip) != ZIP_OK)
        d->failed = true;
    return !d->failed;
}

bool ZipWriter::close()
{
    if (!d->zip)
        return false;
    if (zipClose(d->zip, nullptr) != ZIP_OK)
        d->failed = true;
    d->zip = nullptr;
    return !d->failed;
}

} // namespace kv::excel
