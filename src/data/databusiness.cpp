#include "data/databusiness.h"

#include "data/globals.h"

namespace kv {

TdtmdlBusiness *dtmdlBusiness = nullptr;

TdtmdlBusiness::TdtmdlBusiness(QObject *parent) : DataModule(QStringLiteral("TdtmdlBusiness"), parent)
{
    declareDatasets();
    adodtstPerson = dataset(QStringLiteral("adodtstPerson"));
    adodtstCurency = dataset(QStringLiteral("adodtstCurency"));
    adodtstUnit = dataset(QStringLiteral("adodtstUnit"));
    adodtstBianma = dataset(QStringLiteral("adodtstBianma"));
    adodtstDepart = dataset(QStringLiteral("adodtstDepart"));
    adodtstMimaSet = dataset(QStringLiteral("adodtstMimaSet"));
    adoprice_unit = dataset(QStringLiteral("adoprice_unit"));
    adodtstCompany = dataset(QStringLiteral("adodtstCompany"));
    adodtstStatename = dataset(QStringLiteral("adodtstStatename"));
    adodtstPackage = dataset(QStringLiteral("adodtstPackage"));
}

QStringList TdtmdlBusiness::lookupOrder()
{
    return {QStringLiteral("adodtstPerson"), QStringLiteral("adodtstCurency"), QStringLiteral("adodtstUnit"),
            QStringLiteral("adodtstBianma"), QStringLiteral("adodtstDepart"), QStringLiteral("adodtstMimaSet"),
            QStringLiteral("adoprice_unit"), QStringLiteral("adodtstCompany"), QStringLiteral("adodtstStatename"),
            QStringLiteral("adodtstPackage")};
}

bool TdtmdlBusiness::DataModuleCreate(DbError *err)
{
    DatabaseKind = DbEmbedded;
    return DataConnection(err);
}

bool TdtmdlBusiness::DataModuleCreate(const Db &db, DbError *err)
{
    DatabaseKind = DbEmbedded;
    return connectWith(db, err);
}

bool TdtmdlBusiness::DataConnection(DbError *err)
{
    ADOConnection1.close();
    auto db = Db::openBusiness(QStringLiteral("TdtmdlBusiness.ADOConnection1"), err);
    if (!db)
        return false;
    return connectWith(*db, err);
}

bool TdtmdlBusiness::connectWith(const Db &db, DbError *err)
{
    ADOConnection1 = db;
    DatabaseKind = ADOConnection1.kind();
    conn_ = ADOConnection1;
    bindConnection();
    installRules(ruleContext());
    return openInOrder(lookupOrder(), err);
}

bool TdtmdlBusiness::connectExchange(int which, const QString &file, DbError *err)
{
    Db &target = which == 2 ? ADOConnection2 : ADOConnection3;
    target.close();
    auto db = Db::openSqlite(QStringLiteral("TdtmdlBusiness.ADOConnection%1").arg(which), file, err);
    if (!db)
        return false;
    target = *db;
    bindExchange(which, target);
    if (DataModule *doc = DataModule::live(QStringLiteral("TdtmdlDocument")))
        doc->bindExchange(which, target);
    return true;
}

} // namespace kv
