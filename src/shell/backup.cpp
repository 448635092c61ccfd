#include "shell/backup.h"

#include "data/engine/db.h"
#include "data/engine/ownerfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <sqlite3.h>
#include <filesystem>

namespace kv {

namespace {

void setError(DbError *err, const QString &message, const QString &cause = {})
{
    if (err)
        *err = {message, cause};
}

QString shown(const QString &path) { return QDir::toNativeSeparators(path); }

// The open database copied page by page by SQLite's online backup into the empty file `work`,
// in one step: the copy holds what was committed when it began (the log included), while other
// connections go on writing.
bool copyPages(const Db &db, const QString &work, DbError *err)
{
    QSqlDriver *driver = QSqlDatabase::database(db.name(), false).driver();
    const QVariant h = driver ? driver->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) {
        setError(err, QStringLiteral("数据库未打开。"));
        return false;
    }
    sqlite3 *from = *static_cast<sqlite3 *const *>(h.constData());
    sqlite3 *to = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(work).constData(), &to, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup *b = sqlite3_backup_init(to, "main", from, "main");
        rc = b ? sqlite3_backup_step(b, -1) : sqlite3_errcode(to);
        const int finished = b ? sqlite3_backup_finish(b) : rc;
        if (rc == SQLITE_DONE)
            rc = finished;
    }
    if (rc != SQLITE_OK)
        setError(err, QString(), QString::fromUtf8(to ? sqlite3_errmsg(to) : sqlite3_errstr(rc)));
    sqlite3_close(to);
    return rc == SQLITE_OK;
}

} // namespace

QString backupFolder() { return QDir(installFolder()).filePath(QStringLiteral("backup")); }

QString exitBackupFile() { return QDir(backupFolder()).filePath(QStringLiteral("business.db")); }

QString serverToolsText()
{
    return QStringLiteral("服务器数据库由数据库服务器自己的工具备份和优化，请与数据库管理员联系。本功能未作任何改动。");
}

bool backupDatabase(const Db &db, const QString &targetFile, DbError *err)
{
    if (!db.isSqlite()) {
        setError(err, serverToolsText());
        return false;
    }
    const QFileInfo target(targetFile);
    if (!owner::makeFolder(target.absolutePath())) {
        setError(err, QStringLiteral("无法创建备份文件夹：%1").arg(shown(target.absolutePath())));
        return false;
    }
    if (target.absoluteFilePath() == QFileInfo(db.location()).absoluteFilePath()) {
        setError(err, QStringLiteral("不能把数据库备份到它自己的文件上。"));
        return false;
    }
    // The copy is written beside the target first (same folder, so the rename below is one
    // step), and replaces the previous backup only once it is complete.
    const QString work = target.absoluteFilePath() + QStringLiteral(".part");
    if (QFileInfo::exists(work) && !QFile::remove(work)) {
        setError(err, QStringLiteral("无法删除上次未完成的备份文件：%1").arg(shown(work)));
        return false;
    }
    // The copy holds all business data: it is made for its owner only (the backup writes into
    // the empty file it finds).
    DbError e;
    if (!owner::createFile(work)) {
        setError(err, QStringLiteral("备份文件无法写入：%1").arg(shown(work)));
        return false;
    }
    if (!copyPages(db, work, &e)) {
        QFile::remove(work);
        setError(err, QStringLiteral("备份文件 %1 未能写完，原有的备份未作改动。").arg(shown(target.absoluteFilePath())),
                 e.cause);
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(work).toStdString(),
                            QFile::encodeName(target.absoluteFilePath()).toStdString(), ec);
    if (ec) {
        QFile::remove(work);
        setError(err, QStringLiteral("备份文件无法写入：%1").arg(shown(target.absoluteFilePath())),
                 QString::fromLocal8Bit(ec.message().c_str()));
        return false;
    }
    return true;
}

QString compactDoneText() { return QStringLiteral("数据库已优化，请重新启动本系统."); }
QString compactFailedText() { return QStringLiteral("数据库优化未完成,请重新启动本系统."); }

bool compactDatabase(const Db &db, DbError *err)
{
    if (!db.isSqlite()) {
        setError(err, serverToolsText());
        return false;
    }
    if (Transaction::isOpen(db)) {
        setError(err, QStringLiteral("数据库正在保存数据，请稍后再优化。"));
        return false;
    }
    DbError e;
    if (!db.exec(QStringLiteral("VACUUM"), {}, &e)) {
        setError(err, compactFailedText(), e.cause);
        return false;
    }
    // Gives the freed pages back to the file system; readers of other connections may keep
    // part of the log until they finish, which costs space only.
    db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    return true;
}

bool prepareImportCopy(const QString &sourceFile, QString *copied, DbError *err)
{
    const QString target = QDir(installFolder()).filePath(QStringLiteral("dat/qxdatain.db"));
    if (copied)
        *copied = target;
    if (!QFileInfo(sourceFile).isFile()) {
        setError(err, QStringLiteral("文件 %1 不存在。").arg(shown(sourceFile)));
        return false;
    }
    if (QFileInfo(sourceFile).absoluteFilePath() == QFileInfo(target).absoluteFilePath())
        return true;
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        setError(err, QStringLiteral("无法删除上次导入的副本 %1，导入已停止。").arg(shown(target)));
        return false;
    }
    owner::makeFolder(QFileInfo(target).absolutePath());
    QFile source(sourceFile);
    if (!source.copy(target)) {
        const QString why = source.errorString();
        QFile::remove(target);
        setError(err, QStringLiteral("无法把 %1 复制为 %2，导入已停止。").arg(shown(sourceFile), shown(target)), why);
        return false;
    }
    owner::restrictFile(target);
    return true;
}

} // namespace kv
