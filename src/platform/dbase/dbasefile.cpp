/*
 * Writes and reads dBase tables through shapelib, adding the checks that library leaves to its
 * caller. A TableWriter goes through open, append for each record, then finish and commit;
 * fieldBytes turns each value into exactly the bytes of its column, and write hooks record
 * failures in a thread-wide flag that append and finish test. A TableReader parses the header
 * itself and lets shapelib open the file only when the sizes agree. After that, field() turns a
 * name into the column index that text, number and dateValue take, and these three all read
 * through raw().
 */
#include "platform/dbase/dbasefile.h"

#include "platform/outsidefile.h"
#include "platform/rtf/rtfcodepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <shapefil.h>

namespace kv::dbase {

namespace {

constexpr int kHeaderSize = 32;
constexpr int kDescriptorSize = 32;
constexpr qint64 kMaxFileBytes = qint64(2) * 1024 * 1024 * 1024; // what the format's offsets allow

// shapelib reports nothing of a short write; these hooks note it for the table being written
// on this thread, and `finish` refuses the file then.
thread_local bool tWriteFailed = false;
// Filled by the first call of writeHooks(); the checked hooks below forward to it, so they must
// not run before that.
SAHooks defaultHooks;

// FWrite counts items, not bytes, so the result is compared with nmemb. The count goes back
// unchanged and shapelib carries on as usual; only the flag remembers the failure.
SAOffset checkedWrite(void *p, SAOffset size, SAOffset nmemb, SAFile file)
{
    const SAOffset n = defaultHooks.FWrite(p, size, nmemb, file);
    if (n != nmemb)
        tWriteFailed = true;
    return n;
}

int checkedFlush(SAFile file)
{
    const int r = defaultHooks.FFlush(file);
    if (r != 0)
        tWriteFailed = true;
    return r;
}

int checkedClose(SAFile file)
{
    const int r = defaultHooks.FClose(file);
    if (r != 0)
        tWriteFailed = true;
    return r;
}

// Swallows shapelib's own messages; callers learn of a failure through their `error` text.
void quietError(const char *) {}

SAHooks writeHooks()
{
    // The static initializer runs once, even with several threads, so defaultHooks is set before
    // any table can use the hooks.
    static const SAHooks hooks = [] {
        SASetupDefaultHooks(&defaultHooks);
        SAHooks h = defaultHooks;
        h.FWrite = checkedWrite;
        h.FFlush = checkedFlush;
        h.FClose = checkedClose;
        h.Error = quietError;
        return h;
    }();
    return hooks;
}

SAHooks readHooks()
{
    SAHooks h;
    SASetupDefaultHooks(&h);
    h.Error = quietError;
    return h;
}

QString writeFailedText(const QString &path)
{
    return QStringLiteral("文件“%1”无法写入（磁盘已满或没有写入权限），原有文件没有改动。").arg(QDir::toNativeSeparators(path));
}

// The longest prefix of GBK bytes of at most `width` bytes that ends on a character boundary:
// a byte from 0x81 on leads a pair.
QByteArray cutGbk(const QByteArray &bytes, int width, bool *cut)
{
    // With width 5 and three Chinese characters (6 bytes), `end` goes 0, 2, 4; the next pair would
    // reach 6, so 4 bytes are kept and `cut` is set.
    int end = 0;
    while (end < bytes.size()) {
        const int step = quint8(bytes[end]) >= 0x81 ? 2 : 1;
        if (end + step > width)
            break;
        end += step;
    }
    if (cut)
        *cut = end < bytes.size();
    return bytes.left(end);
}

QByteArray gbkOf(const QString &text)
{
    if (auto b = rtf::toGbk(text))
        return *b;
    // A character GBK has no code for becomes "?", as the outside systems would show it.
    QByteArray out;
    // The whole text failed, so it is converted again one character at a time and only the ones
    // without a code are replaced.
    for (const QChar c : text) {
        auto b = rtf::toGbk(QString(c));
        out += b ? *b : QByteArray("?");
    }
    return out;
}

} // namespace

Field text(const char *name, int width) { return {name, Type::Text, width, 0}; }
// 20 wide with 5 decimals leaves 14 digits before the point, or 13 for a negative number.
Field real(const char *name) { return {name, Type::Number, 20, 5}; }
Field integer(const char *name) { return {name, Type::Number, 11, 0}; }
Field date(const char *name) { return {name, Type::Date, 8, 0}; }

std::optional<QByteArray> fieldBytes(const Field &f, const QVariant &value, bool *cut)
{
    if (cut)
        *cut = false;
    // This test comes before the switch, so a string of blanks in a number column is written as
    // blanks instead of being refused as no number.
    const bool empty = !value.isValid() || value.isNull() || (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty());
    if (empty)
        return QByteArray(f.width, ' ');
    switch (f.type) {
    case Type::Text: {
        QByteArray b = cutGbk(gbkOf(value.toString()), f.width, cut);
        return b.leftJustified(f.width, ' ');
    }
    case Type::Date: {
        const QDate d = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        // A value that is no valid date becomes blanks; unlike a bad number it does not refuse the
        // record.
        if (!d.isValid())
            return QByteArray(f.width, ' ');
        return d.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    }
    case Type::Number: {
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return std::nullopt;
        QByteArray b = QByteArray::number(v, 'f', f.decimals);
        // A value that rounds to zero is written as zero, not as "-0.00000".
        if (b.startsWith('-') && b.mid(1).count('0') + b.count('.') + 1 == b.size())
            b = b.mid(1);
        // The width is checked after rounding and after the sign of a zero is dropped, because
        // both can change the length. Digits are never cut off, since that would store a different
        // number.
        if (b.size() > f.width)
            return std::nullopt;
        return b.rightJustified(f.width, ' ');
    }
    }
    return std::nullopt;
}

// ---- writer ---------------------------------------------------------------------------------

struct TableWriter::Impl {
    std::unique_ptr<QTemporaryFile> reserved; // the temporary name, held until the rename
    QString tempPath;
    // Null before open() and again after finish(), so the destructor closes only a table that is
    // still being written.
    DBFHandle dbf = nullptr;
    // Lets finish() be called twice: commitAll() finishes each writer first, and commit() then
    // calls finish() again.
    bool finished = false;
    bool committed = false;
};

// cut_ is sized from the member layout_, not from the parameter, which has been moved from by
// then. This relies on layout_ being declared before cut_ in the class.
TableWriter::TableWriter(QString path, Layout layout, QDate modified)
    : path_(std::move(path)), layout_(std::move(layout)), modified_(modified), cut_(layout_.size(), false), d(new Impl)
{
}

// An abandoned table is closed before its temporary file is removed; the file at path_ is not
// touched.
TableWriter::~TableWriter()
{
    if (d->dbf)
        DBFClose(d->dbf);
    if (!d->committed && !d->tempPath.isEmpty())
        QFile::remove(d->tempPath);
}

bool TableWriter::open(QString *error)
{
    // The temporary file is made in the target's own folder, so the rename in commit() stays
    // within one file system.
    const QFileInfo target(path_);
    if (!QDir().mkpath(target.absolutePath())) {
        *error = QStringLiteral("文件夹“%1”无法建立。").arg(QDir::toNativeSeparators(target.absolutePath()));
        return false;
    }
    // shapelib names the file after the path without its extension plus ".dbf", so the
    // temporary name ends in ".dbf" as well.
    d->reserved = std::make_unique<QTemporaryFile>(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.dbf").arg(target.completeBaseName())));
    if (!d->reserved->open()) {
        *error = writeFailedText(path_);
        return false;
    }
    // The name is read while the file is open, because Qt may give a temporary file its name only
    // when asked. Closing it keeps the file on disk for shapelib to open under that name.
    d->tempPath = d->reserved->fileName();
    d->reserved->close();
    // A failure noted for an earlier table on this thread must not count against this one.
    tWriteFailed = false;
    SAHooks hooks = writeHooks();
    // shapelib stores the number after "LDID/" as the header's language byte; 122 is 0x7A.
    d->dbf = DBFCreateLL(QFile::encodeName(d->tempPath).constData(), "LDID/122", &hooks);
    if (!d->dbf) {
        *error = writeFailedText(path_);
        return false;
    }
    // shapelib takes years counted from 1900, so 2024 is passed as 124.
    if (modified_.isValid())
        DBFSetLastModifiedDate(d->dbf, modified_.year() - 1900, modified_.month(), modified_.day());
    for (const Field &f : layout_) {
        // The header gives a name 11 bytes, the last of them for the terminating zero.
        Q_ASSERT(!f.name.isEmpty() && f.name.size() <= 10);
        if (DBFAddNativeFieldType(d->dbf, f.name.constData(), char(f.type), f.width, f.decimals) < 0) {
            *error = QStringLiteral("表“%1”的字段“%2”无法建立。").arg(QFileInfo(path_).fileName(), QString::fromLatin1(f.name));
            return false;
        }
    }
    return true;
}

bool TableWriter::append(const std::vector<QVariant> &values, const QString &label, QString *error)
{
    Q_ASSERT(d->dbf && !d->finished);
    std::vector<QByteArray> bytes;
    bytes.reserve(layout_.size());
    // All values are converted before any is written, so a refused value leaves no half-filled
    // record in the table. Values beyond the layout's size are ignored.
    for (size_t i = 0; i < layout_.size(); ++i) {
        const Field &f = layout_[i];
        bool cut = false;
        auto b = fieldBytes(f, i < values.size() ? values[i] : QVariant(), &cut);
        if (!b) {
            *error = QStringLiteral("%1的“%2”值 %3 超出字段宽度 N(%4,%5)，文件“%6”没有写出。")
                         .arg(label, QString::fromLatin1(f.name), (i < values.size() ? values[i] : QVariant()).toString())
                         .arg(f.width)
                         .arg(f.decimals)
                         .arg(QFileInfo(path_).fileName());
            return false;
        }
        if (cut)
            cut_[i] = true;
        bytes.push_back(std::move(*b));
    }
    // Records count from 0, so the number written so far is the index of the new one, and writing
    // to it extends the table.
    const int record = records_;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // shapelib holds the current record in memory and writes it when the next one begins, so a
        // full disk may show up one record late, or only in finish().
        if (!DBFWriteAttributeDirectly(d->dbf, record, int(i), bytes[i].data()) || tWriteFailed) {
            *error = writeFailedText(path_);
            return false;
        }
    }
    ++records_;
    return true;
}

bool TableWriter::finish(QString *error)
{
    if (d->finished)
        return true;
    if (!d->dbf) {
        *error = writeFailedText(path_);
        return false;
    }
    DBFClose(d->dbf);
    d->dbf = nullptr;
    // Each record starts with a one-byte deletion mark, hence the 1.
    qint64 recordLength = 1;
    for (const Field &f : layout_)
        recordLength += f.width;
    // Fixed header, one descriptor per field, the header's end byte, the records and the
    // end-of-file byte. Two fields of width 10 and 8 with 3 records give 32 + 64 + 1 + 3 * 19 + 1
    // = 155 bytes. The size is taken after DBFClose, which writes out the last record and the
    // header.
    const qint64 expected = kHeaderSize + qint64(layout_.size()) * kDescriptorSize + 1 + records_ * recordLength + 1;
    if (tWriteFailed || QFileInfo(d->tempPath).size() != expected) {
        *error = writeFailedText(path_);
        return false;
    }
    d->finished = true;
    return true;
}

bool TableWriter::commit(QString *error)
{
    if (!finish(error))
        return false;
    // The temporary file was made for the owner only; the table is an ordinary file.
    QFile::setPermissions(d->tempPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // std::filesystem::rename replaces an existing file, which QFile::rename refuses to do; with
    // `ec` it reports a failure instead of throwing.
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(d->tempPath).toStdString()),
                            std::filesystem::path(QFile::encodeName(path_).toStdString()), ec);
    if (ec) {
        *error = writeFailedText(path_);
        return false;
    }
    d->committed = true;
    // The temporary name now belongs to no file of ours, so Qt must not try to remove it.
    d->reserved->setAutoRemove(false);
    return true;
}

QStringList TableWriter::cutFields() const
{
    QStringList out;
    for (size_t i = 0; i < layout_.size(); ++i)
        if (cut_[i])
            out << QString::fromLatin1(layout_[i].name);
    return out;
}

bool commitAll(const std::vector<TableWriter *> &writers, QString *error)
{
    // Closing every table first brings out a full disk while all the old files are still in place.
    for (TableWriter *w : writers)
        if (!w->finish(error))
            return false;
    for (TableWriter *w : writers)
        if (!w->commit(error))
            return false;
    return true;
}

// ---- reader ---------------------------------------------------------------------------------

struct TableReader::Handle {
    DBFHandle dbf = nullptr;
    ~Handle()
    {
        if (dbf)
            DBFClose(dbf);
    }
};

TableReader::TableReader() : h_(new Handle) {}
// Defined here because Handle is an incomplete type in the header.
TableReader::~TableReader() = default;

namespace {

quint32 le32(const QByteArray &b, int at)
{
    // Each byte goes through quint8 first; a plain char from 0x80 on could be negative and would
    // set all the higher bits.
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16 | quint32(quint8(b[at + 3])) << 24;
}
int le16(const QByteArray &b, int at) { return int(quint8(b[at])) | int(quint8(b[at + 1])) << 8; }

} // namespace

bool TableReader::open(const QString &path, QString *error)
{
    path_ = path;
    const QString shown = QDir::toNativeSeparators(path);
    if (const QString fault = outside::fileFault(path, kMaxFileBytes); !fault.isEmpty()) {
        *error = QStringLiteral("文件“%1”无法读取：%2").arg(shown, fault);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("文件“%1”无法打开。").arg(shown);
        return false;
    }
    const qint64 size = file.size();
    const QByteArray head = file.read(kHeaderSize);
    const auto refuse = [&](const QString &why) {
        *error = QStringLiteral("文件“%1”不是完整的dBase表（%2），没有读入。").arg(shown, why);
        return false;
    };
    if (head.size() < kHeaderSize)
        return refuse(QStringLiteral("文件头不完整"));
    // Held in 64 bits, since the unsigned count in the header may exceed an int.
    const qint64 records = le32(head, 4);
    const int headerLength = le16(head, 8);
    const int recordLength = le16(head, 10);
    // The smallest header is the fixed part plus the end byte, 33 bytes.
    if (headerLength < kHeaderSize + 1 || headerLength > size)
        return refuse(QStringLiteral("文件头长度不对"));
    const QByteArray descriptors = file.read(headerLength - kHeaderSize);
    if (descriptors.size() != headerLength - kHeaderSize)
        return refuse(QStringLiteral("文件头不完整"));
    columns_.clear();
    // Starts at 1 for the deletion mark, so widths 10 and 8 must match a record length of 19.
    int sum = 1;
    int at = 0;
    while (at < descriptors.size() && descriptors[at] != '\x0D') {
        if (at + kDescriptorSize > descriptors.size())
            return refuse(QStringLiteral("字段说明不完整"));
        QByteArray name = descriptors.mid(at, 11);
        // Names are padded with zero bytes; one that fills all 11 bytes has no terminator.
        name.truncate(name.indexOf('\0') < 0 ? 11 : name.indexOf('\0'));
        Column c{name.trimmed(), descriptors[at + 11], int(quint8(descriptors[at + 16])), int(quint8(descriptors[at + 17]))};
        if (c.width == 0)
            return refuse(QStringLiteral("字段“%1”宽度为0").arg(QString::fromLatin1(c.name)));
        sum += c.width;
        columns_.push_back(c);
        at += kDescriptorSize;
    }
    // The loop stops either at the end byte 0x0D or by running out of descriptors; only the first
    // is a complete header.
    if (at >= descriptors.size())
        return refuse(QStringLiteral("字段说明没有结束标记"));
    if (columns_.empty() || sum != recordLength)
        return refuse(QStringLiteral("记录长度 %1 与字段宽度之和 %2 不符").arg(recordLength).arg(sum));
    // The product is 64-bit and cannot overflow here. Bytes after the last record, such as an
    // end-of-file mark, are allowed.
    if (qint64(headerLength) + records * recordLength > size)
        return refuse(QStringLiteral("记录数 %1 超出文件大小").arg(records));
    file.close();
    SAHooks hooks = readHooks();
    h_->dbf = DBFOpenLL(QFile::encodeName(path).constData(), "rb", &hooks);
    // shapelib must find the same columns and records, because the indexes from columns_ are
    // passed to it. The match with its int count also means the cast below loses nothing.
    if (!h_->dbf || DBFGetFieldCount(h_->dbf) != int(columns_.size()) || DBFGetRecordCount(h_->dbf) != records)
        return refuse(QStringLiteral("文件头无法读取"));
    records_ = int(records);
    return true;
}

// The first column with the name decides: if its type is wrong the search ends with an error, even
// if a later column has the same name.
int TableReader::field(const QByteArray &name, Type type, QString *error) const
{
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const char t = columns_[i].type;
        const bool fits = t == char(type) || (type == Type::Number && t == 'F');
        if (fits)
            return int(i);
        *error = QStringLiteral("文件“%1”的字段“%2”类型为 %3，应为 %4，没有读入。")
                     .arg(QDir::toNativeSeparators(path_), QString::fromLatin1(name), QString(QChar::fromLatin1(t)), QString(QChar::fromLatin1(char(type))));
        return -1;
    }
    *error = QStringLiteral("文件“%1”没有字段“%2”，没有读入。").arg(QDir::toNativeSeparators(path_), QString::fromLatin1(name));
    return -1;
}

// Needs a successful open(). Deleted records still count in recordCount() and their fields can
// still be read, so a caller that wants to skip them has to ask here.
bool TableReader::isDeleted(int record) const { return DBFIsRecordDeleted(h_->dbf, record) != 0; }

QByteArray TableReader::raw(int record, int field) const
{
    if (!h_->dbf || record < 0 || record >= records_ || field < 0 || field >= int(columns_.size()))
        return {};
    // shapelib returns a pointer into a buffer that its next read reuses, so the bytes are copied
    // at once.
    const char *s = DBFReadStringAttribute(h_->dbf, record, field);
    return s ? QByteArray(s) : QByteArray();
}

QString TableReader::text(int record, int field) const
{
    QByteArray b = raw(record, field);
    // Only the padding on the right goes; leading blanks belong to the text.
    while (b.endsWith(' '))
        b.chop(1);
    return rtf::fromGbk(b);
}

std::optional<double> TableReader::number(int record, int field) const
{
    const QByteArray b = raw(record, field).trimmed();
    if (b.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = b.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QDate TableReader::dateValue(int record, int field) const
{
    // A blank or malformed field gives an invalid QDate, so callers test isValid().
    return QDate::fromString(QString::fromLatin1(raw(record, field).trimmed()), QStringLiteral("yyyyMMdd"));
}

} // namespace kv::dbase
