/*
 * Installs Qt's own Chinese texts for the application, once per run.
 */
#include "shell/qttranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kv {

bool loadQtTranslation()
{
    static QTranslator *translator = nullptr;
    if (translator)
        return true;
    // Owned by the application object, which must already exist. A failed load leaves `translator`
    // null, so a later call tries again.
    auto *t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    translator = t;
    return true;
}

} // namespace kv
