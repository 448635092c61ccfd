#pragma once
// The zip packages under .xlsx files, through the system minizip (the one libxlsxwriter
// links; no second zip library may share the process). Reading inflates whole entries into
// memory with a limit, so a small hostile entry cannot grow without bound; writing makes a
// new package entry by entry (an entry may be streamed through a QIODevice).
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <memory>

namespace kv::excel {

// Largest inflated size of one entry that a reader accepts, unless told otherwise.
inline constexpr qint64 kDefaultEntryLimit = 256ll * 1024 * 1024;
// Most entries a package may have (a workbook has a few dozen, one per picture more).
inline constexpr int kDefaultMaxEntries = 100'000;

class ZipReader {
public:
    ZipReader();
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    // False when the file is no zip package, or one of more than `maxEntries` entries.
    bool open(const QString &path, int maxEntries = kDefaultMaxEntries);
    bool isOpen() const;
    // Entry names in package order.
    QStringList entries() const;
    // Whether an entry exists (names compare without regard to case).
    bool contains(const QString &name) const;
    // The name as stored of an entry given in any case; "" when missing.
    QString storedName(const QString &name) const;
    // The inflated size that the package's directory gives for an entry (a claim only: read()
    // counts what really comes out); 0 when missing.
    qint64 entrySize(const QString &name) const;
    // The last open() failed because the package has more entries than allowed.
    bool tooManyEntries() const;
    enum class Result { Ok, Missing, TooLarge, Broken };
    // Inflates an entry whole; TooLarge as soon as it passes `limit` bytes.
    Result read(const QString &name, QByteArray *out, qint64 limit = kDefaultEntryLimit) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

class ZipWriter {
public:
    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    bool open(const QString &path);
    bool add(const QString &name, const QByteArray &data);
    // Starts an entry whose data is written through the returned device until endEntry().
    QIODevice *beginEntry(const QString &name);
    bool endEntry();
    // Closes the package; false when any write failed.
    bool close();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kv::excel
