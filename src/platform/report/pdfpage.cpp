/*
 * Runs poppler's command line tools as child processes and turns their results into a page count
 * or a picture. Both public functions go through runTool, which writes its error without a null
 * check, so they hand it a local string and copy that out only when the caller gave a pointer.
 */
#include "platform/report/pdfpage.h"

#include <QDir>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace kv::report {

namespace {

constexpr int kToolMilliseconds = 30000;
// In megabytes, the unit QImageReader takes; an image that would need more memory fails to load
// and comes back null.
constexpr int kPictureMegabytes = 256;

// Runs one of poppler's tools; its standard output, or nothing with `*error` set.
std::optional<QByteArray> runTool(const QString &tool, const QStringList &arguments, const QString &file, QString *error)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        *error = QStringLiteral("读取 PDF 页面需要 %1（poppler-utils），本机没有安装。").arg(tool);
        return std::nullopt;
    }
    QProcess p;
    // Keeps the tool's warnings out of the output that gets parsed, and leaves stderr free to
    // supply the reason in the error message.
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, arguments);
    const bool done = p.waitForStarted() && p.waitForFinished(kToolMilliseconds);
    if (!done) {
        p.kill();
        p.waitForFinished();
    }
    if (!done || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString why = !done ? QStringLiteral("超时") : QString::fromLocal8Bit(p.readAllStandardError()).trimmed().left(300);
        *error = QStringLiteral("PDF 文件 %1 无法读取：%2").arg(QDir::toNativeSeparators(file), why.isEmpty() ? QStringLiteral("文件已损坏") : why);
        return std::nullopt;
    }
    return p.readAllStandardOutput();
}

} // namespace

int pdfPageCount(const QString &file, QString *error)
{
    QString err;
    // The "--" ends the options, so a file name that starts with a dash is still taken as a file.
    const auto out = runTool(QStringLiteral("pdfinfo"), {QStringLiteral("--"), file}, file, &err);
    if (!out) {
        if (error) *error = err;
        return 0;
    }
    // Multiline mode lets ^ match at the start of a line inside the output, not only at its very
    // beginning.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
                                          .match(QString::fromLatin1(*out));
    const int pages = m.hasMatch() ? m.captured(1).toInt() : 0;
    if (pages <= 0 && error)
        *error = QStringLiteral("PDF 文件 %1 没有页面。").arg(QDir::toNativeSeparators(file));
    return pages;
}

QImage renderPdfPage(const QString &file, int page, int dpi, QString *error)
{
    QString err;
    QTemporaryDir work; // created readable by this user only
    if (!work.isValid()) {
        if (error) *error = QStringLiteral("无法建立临时文件夹：%1").arg(work.errorString());
        return {};
    }
    const QString prefix = work.filePath(QStringLiteral("page"));
    // Page numbers below 1 become 1. The same number goes to -f and -l, so just one page is
    // rendered.
    const QString n = QString::number(std::max(1, page));
    if (!runTool(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-f"), n, QStringLiteral("-l"), n, QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                  QStringLiteral("-singlefile"), QStringLiteral("--"), file, prefix},
                 file, &err)) {
        if (error) *error = err;
        return {};
    }
    // With -singlefile pdftoppm adds no page number to the prefix, which makes the output name
    // predictable.
    QImageReader reader(prefix + QStringLiteral(".png"));
    reader.setAllocationLimit(kPictureMegabytes);
    // The picture must be decoded before returning, because the work folder and its PNG are
    // deleted with `work`.
    QImage image = reader.read();
    if (image.isNull() && error)
        *error = QStringLiteral("PDF 文件 %1 的第 %2 页无法读取：%3").arg(QDir::toNativeSeparators(file), n, reader.errorString());
    return image;
}

} // namespace kv::report
