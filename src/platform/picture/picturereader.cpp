#include "platform/picture/picturereader.h"

#include "platform/readerprocess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <unistd.h>

namespace kv::picture {

namespace {

constexpr const char *kReaderFlag = "--kv-picture-reader";
constexpr quint32 kMagic = 0x4B56504A; // "KVPJ"

// The conversation, in this machine's layout (the reader is this program on this machine):
//   program → reader   quint64 byte count, the picture's bytes
//   reader → program   magic, qint32 width, height of the picture (-1 -1: no readable header)
//   program → reader   qint32 width, height the decoded copy must cover (only after a header)
//   reader → program   quint8 outcome (0 damaged, 1 decoded, 2 too large), qint32 width,
//                      height of the decoded copy, then its pixels as RGB rows, 3 bytes a pixel
enum Outcome : quint8 { Damaged = 0, Done = 1, TooLarge = 2 };

outside::ReaderCommand &readerCommand()
{
    static outside::ReaderCommand c;
    return c;
}

// ---- the reader process ---------------------------------------------------------------------

// Reads or writes all `n` bytes, through interruptions; false at the end of input or on an error.
template <typename Io, typename Buffer> bool whole(Io io, int fd, Buffer *at, size_t n)
{
    auto *p = static_cast<std::conditional_t<std::is_const_v<Buffer>, const char, char> *>(at);
    while (n > 0) {
        const ssize_t k = io(fd, p, n);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            return false;
        p += k;
        n -= size_t(k);
    }
    return true;
}
bool readAll(int fd, void *to, size_t n) { return whole(::read, fd, to, n); }
bool writeAll(int fd, const void *from, size_t n) { return whole(::write, fd, from, n); }

template <typename T> bool put(T v) { return writeAll(STDOUT_FILENO, &v, sizeof v); }

int readerMain()
{
    quint64 size = 0;
    if (!readAll(STDIN_FILENO, &size, sizeof size) || size > quint64(kMaxFileBytes))
        return 2;
    QByteArray data(qsizetype(size), Qt::Uninitialized);
    if (!readAll(STDIN_FILENO, data.data(), size_t(size)))
        return 2;
    bool told = false;
    const SizeNeed ask = [&told](QSize full) {
        told = true;
        qint32 need[2] = {-1, -1};
        if (!put(kMagic) || !put(qint32(full.width())) || !put(qint32(full.height()))
            || !readAll(STDIN_FILENO, need, sizeof need))
            std::_Exit(2);
        return QSize(need[0], need[1]);
    };
    bool tooBig = false;
    QSize full;
    const QImage image = decodeJpeg2000Here(data, ask, &tooBig, &full);
    if (!told && !(put(kMagic) && put(qint32(-1)) && put(qint32(-1))))
        return 2;
    const Outcome outcome = !image.isNull() ? Done : (tooBig ? TooLarge : Damaged);
    if (!put(quint8(outcome)) || !put(qint32(image.width())) || !put(qint32(image.height())))
        return 2;
    for (int y = 0; y < image.height(); ++y)
        if (!writeAll(STDOUT_FILENO, image.constScanLine(y), size_t(image.width()) * 3))
            return 2;
    return 0;
}

// Runs before main in every program that links this library: started as the reader, the
// program decodes the picture and ends here, before anything else of it starts.
__attribute__((constructor)) void pictureReaderEntry(int argc, char **argv, char **)
{
    if (argc == 2 && argv && argv[1] && std::strcmp(argv[1], kReaderFlag) == 0)
        std::_Exit(readerMain());
}

// ---- the program's side ---------------------------------------------------------------------

// The reader process as the limits allow it to run.
class Reader {
public:
    explicit Reader(const ReaderLimits &limits) : limits_(limits)
    {
        outside::prepareReader(p_, readerCommand(), kReaderFlag, limits.memoryBytes, limits.seconds);
        p_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        clock_.start();
    }
    ~Reader()
    {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished(5000);
        }
    }

    bool start()
    {
        p_.start();
        return p_.waitForStarted(10000) || stop(QStringLiteral("无法启动图片读取程序：%1").arg(p_.errorString()));
    }
    template <typename T> void send(T v) { p_.write(reinterpret_cast<const char *>(&v), sizeof v); }
    void send(const QByteArray &bytes) { p_.write(bytes); }
    // Waits until `n` bytes of answer are there; false (with the fault) when the reader ends,
    // fails or passes a limit first.
    bool await(qint64 n)
    {
        while (p_.bytesAvailable() < n) {
            if (!fault_.isEmpty())
                return false;
            if (p_.state() == QProcess::NotRunning)
                return stop(p_.exitStatus() == QProcess::NormalExit && p_.exitCode() == 0
                                ? QStringLiteral("读取程序的结果不完整")
                                : QStringLiteral("读取程序异常终止，文件可能已损坏或是伪造的"));
            if (clock_.elapsed() > qint64(limits_.seconds) * 1000)
                return stop(QStringLiteral("读取超过 %1 秒的时间上限").arg(limits_.seconds));
            if (outside::residentBytes(p_.processId()) > limits_.memoryBytes)
                return stop(QStringLiteral("读取所需内存超过 %1 MB 的上限").arg(limits_.memoryBytes / (1024 * 1024)));
            p_.waitForReadyRead(25);
        }
        return true;
    }
    template <typename T> T take()
    {
        T v{};
        p_.read(reinterpret_cast<char *>(&v), sizeof v);
        return v;
    }
    QByteArray take(qint64 n) { return p_.read(n); }
    void endInput() { p_.closeWriteChannel(); }
    bool stop(const QString &fault)
    {
        if (fault_.isEmpty())
            fault_ = fault;
        return false;
    }
    const QString &fault() const { return fault_; }

private:
    ReaderLimits limits_;
    QProcess p_;
    QElapsedTimer clock_;
    QString fault_;
};

// The size the reader tells, checked: -1 × -1 (no header) or a size within the pixel limits'
// reach (the reader applies the limits itself; a size it could not have read is garbage).
bool plausible(qint32 w, qint32 h) { return (w == -1 && h == -1) || (w > 0 && h > 0); }

} // namespace

void setPictureReaderCommand(const QString &program, const QStringList &arguments)
{
    readerCommand() = {program, arguments};
}

QImage decodeJpeg2000Isolated(const QByteArray &data, const SizeNeed &need, bool *tooBig, QSize *full,
                              QString *fault, const ReaderLimits &limits)
{
    const QString garbage = QStringLiteral("读取程序的结果不完整或已损坏");
    Reader reader(limits);
    if (!reader.start()) {
        *fault = reader.fault();
        return {};
    }
    reader.send(quint64(data.size()));
    reader.send(data);
    if (!reader.await(12)) {
        *fault = reader.fault();
        return {};
    }
    const quint32 magic = reader.take<quint32>();
    const qint32 w = reader.take<qint32>(), h = reader.take<qint32>();
    if (magic != kMagic || !plausible(w, h)) {
        *fault = garbage;
        return {};
    }
    if (w > 0) {
        *full = QSize(w, h);
        const QSize covers = need ? need(*full) : QSize();
        reader.send(qint32(covers.isValid() ? covers.width() : -1));
        reader.send(qint32(covers.isValid() ? covers.height() : -1));
    }
    reader.endInput();
    if (!reader.await(9)) {
        *fault = reader.fault();
        return {};
    }
    const quint8 outcome = reader.take<quint8>();
    const qint32 iw = reader.take<qint32>(), ih = reader.take<qint32>();
    if (outcome == TooLarge) {
        *tooBig = true;
        return {};
    }
    if (outcome == Damaged)
        return {};
    // A decoded copy is never larger than the picture nor past the decoded-pixel limit.
    if (outcome != Done || w <= 0 || iw <= 0 || ih <= 0 || iw > w || ih > h
        || qint64(iw) * ih > kMaxDecodedPixels) {
        *fault = garbage;
        return {};
    }
    QImage image(iw, ih, QImage::Format_RGB888);
    if (image.isNull()) {
        *fault = garbage;
        return {};
    }
    const qint64 row = qint64(iw) * 3;
    for (int y = 0; y < ih; ++y) {
        if (!reader.await(row)) {
            *fault = reader.fault();
            return {};
        }
        const QByteArray line = reader.take(row);
        std::memcpy(image.scanLine(y), line.constData(), size_t(row));
    }
    return image;
}

} // namespace kv::picture
