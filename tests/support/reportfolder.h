#pragma once
// The program's report folder for a test: a temporary installation folder (KORVALIS_HOME)
// whose report/ holds the templates of the source tree.
#include "support/testdb.h"

#include <QDir>
#include <QFile>

namespace kvtest {

// False when a template could not be copied.
inline bool installReportTemplates()
{
    const QString home = tempHome();
    qputenv("KORVALIS_HOME", home.toUtf8());
    const QDir target(home + QStringLiteral("/report"));
    QDir().mkpath(target.path());
    const QDir src(qEnvironmentVariable("KORVALIS_SOURCE_DIR") + QStringLiteral("/templates/report"));
    const QStringList files = src.entryList({QStringLiteral("*.xml")});
    for (const QString &f : files)
        if (!QFile::copy(src.filePath(f), target.filePath(f)))
            return false;
    return !files.isEmpty();
}

} // namespace kvtest
