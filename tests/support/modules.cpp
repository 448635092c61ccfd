/*
 * Prepares a database for a test in one pass and hands back the data modules that work on it. The
 * schema and fixture rows go in before either module is created on the connection, and the first
 * failing step ends the pass with its reason in `why`.
 */
#include "support/modules.h"

#include "data/database.h"

namespace kvtest {

kv::DataModule *Modules::module(const QString &name) const
{
    // Every name other than TdtmdlBusiness yields the document module, which is null when
    // createModules ran without it.
    if (name == QLatin1String("TdtmdlBusiness"))
        return business.get();
    return document.get();
}

kv::Dataset *Modules::ds(const char *name) const
{
    // Needs the document module, so the bundle must have been made with `withDocument` true.
    return document->dataset(QString::fromLatin1(name));
}

std::optional<Modules> createModules(const kv::Db &db, const std::function<bool(const kv::Db &)> &fill,
                                     QString *why, bool withDocument)
{
    kv::DbError err;
    if (!kv::schema::createDatabase(db, &err, QStringLiteral("test-password"))) {
        *why = err.message + QLatin1Char(' ') + err.cause;
        return std::nullopt;
    }
    if (fill && !fill(db)) {
        *why = QStringLiteral("fixture");
        return std::nullopt;
    }
    Modules m;
    m.business = std::make_unique<kv::TdtmdlBusiness>();
    if (withDocument)
        m.document = std::make_unique<kv::TdtmdlDocument>();
    if (!m.business->DataModuleCreate(db, &err) || (withDocument && !m.document->DataModuleCreate(db, &err))) {
        *why = err.message + QLatin1Char(' ') + err.cause;
        return std::nullopt;
    }
    return m;
}

} // namespace kvtest
