#include "data/databusiness.h"

#include "data/globals.h"

namespace kv {

TdtmdlBusiness *dtmdlBusiness = nullptr;

TdtmdlBusiness::TdtmdlBusiness(QObject *parent) : DataModule(QStringLiteral("TdtmdlBusiness"), parent)
{
    declareDatasets();
}

QStringList TdtmdlBusiness::lookupOrder()
{
    return {QStringLiteral("adodtstPerson"), QStringLiteral("adodtstCurency"), QStringLiteral("adodtstUnit"),
            QStringLiteral("adodtstBianma"), QStringLiteral("adodtstDepart"), QStringLiteral("adodtstMimaSet"),
            QStringLiteral("adoprice_unit"), QStringLiteral("adodtstCompany"), QStringLiteral("adodtstStatename"),
            QStringLiteral("adodtstPackage")};
}

void TdtmdlBusiness::declareDatasets()
{
    adodtstPerson = make(QStringLiteral("adodtstPerson"), QStringLiteral("select * from person order by person_id"), true);
    adodtstDepart = make(QStringLiteral("adodtstDepart"), QStringLiteral("select * from depart order by depart_id"), true);
    adodtstBianma = make(QStringLiteral("adodtstBianma"), QStringLiteral("select * from bianma"), true);
    adodtstCompany = make(QStringLiteral("adodtstCompany"), QStringLiteral("select * from company"), true);
    adodtstCurency = make(QStringLiteral("adodtstCurency"), QStringLiteral("select * from curency where cyhb='常用' order by curency"), true);
    adodtstUnit = make(QStringLiteral("adodtstUnit"), QStringLiteral("select * from gunit"), true);
    adodtstStatename = make(QStringLiteral("adodtstStatename"), QStringLiteral("select * from statename where cybz='常用' order by gjmc_e"), true);
    adodtstPackage = make(QStringLiteral("adodtstPackage"), QStringLiteral("select * from package"), true);
    adoprice_unit = make(QStringLiteral("adoprice_unit"), QStringLiteral("select * from price_unit"));
    adodtstMimaSet = make(QStringLiteral("adodtstMimaSet"), QStringLiteral("select * from mimaset"), true);
    // The person's department name is looked up by its department number.
    adodtstPerson->addLookupField(QStringLiteral("depart"), QStringLiteral("depart_id"), adodtstDepart,
                                  QStringLiteral("depart_id"), QStringLiteral("depart"));
}

bool TdtmdlBusiness::DataModuleCreate(DbError *err)
{
    DatabaseKind = DbEmbedded;
    return DataConnection(err);
}

bool TdtmdlBusiness::DataConnection(DbError *err)
{
    ADOConnection1.close();
    auto db = Db::openBusiness(QStringLiteral("TdtmdlBusiness.ADOConnection1"), err);
    if (!db)
        return false;
    ADOConnection1 = *db;
    DatabaseKind = ADOConnection1.kind();
    conn_ = ADOConnection1;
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
    return true;
}

} // namespace kv
