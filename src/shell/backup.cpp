#include "shell/backup.h"

#include "data/db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>

namespace kv {

QString exitBackupFile()
{
    return QDir(installFolder()).filePath(QStringLiteral("backup/business.db"));
}

bool backupDatabase(const Db &db, const QString &targetFile, DbError *err)
{
    if (!db.isSqlite()) {
        if (err)
            *err = {QStringLiteral("服务器数据库请由数据库管理员备份。"), {}};
        return false;
    }
    const QFileInfo target(targetFile);
    if (!QDir().mkpath(target.absolutePath())) {
        if (err)
            *err = {QStringLiteral("无法创建备份文件夹：%1").arg(target.absolutePath()), {}};
        return false;
    }
    // The copy is written beside the target first, so a failed copy leaves the old backup.
    const QString work = target.absoluteFilePath() + QStringLiteral(".part");
    QFile::remove(work);
    if (!db.exec(QStringLiteral("VACUUM INTO :file"), {{QStringLiteral("file"), work}}, err)) {
        QFile::remove(work);
        return false;
    }
    // Replaces the previous backup in one step.
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(work).toStdString(),
                            QFile::encodeName(target.absoluteFilePath()).toStdString(), ec);
    if (ec) {
        if (err)
            *err = {QStringLiteral("备份文件无法写入：%1").arg(target.absoluteFilePath()), {}};
        QFile::remove(work);
        return false;
    }
    return true;
}

} // namespace kv
