/*
 * Creates folders and files through POSIX calls that take the permissions at creation, and reports
 * plain success or failure to the caller.
 */
#include "data/engine/ownerfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::owner {

bool makeFolder(const QString &path)
{
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(absolute).isDir())
        return true;
    // The recursion ends at a folder that exists or at the root, whose parent is itself.
    const QString parent = QFileInfo(absolute).absolutePath();
    if (parent != absolute && !makeFolder(parent))
        return false;
    // mkdir's mode is cut by the umask; chmod gives exactly 0700.
    const QByteArray name = QFile::encodeName(absolute);
    if (::mkdir(name.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return false;
    ::chmod(name.constData(), S_IRWXU);
    return QFileInfo(absolute).isDir();
}

bool createFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes the open fail with EEXIST for a file that exists, which counts as success below
    // and leaves its content and permissions alone.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return errno == EEXIST;
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    ::close(fd);
    return true;
}

bool restrictFile(const QString &path)
{
    return ::chmod(QFile::encodeName(path).constData(), S_IRUSR | S_IWUSR) == 0;
}

} // namespace kv::owner
