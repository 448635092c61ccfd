#include "data/documentdata.h"

#include "data/databusiness.h"
#include "data/globals.h"

#include <QDir>
#include <QFileInfo>

namespace kv {

TdtmdlDocument *dtmdlDocument = nullptr;

TdtmdlDocument::TdtmdlDocument(QObject *parent) : DataModule(QStringLiteral("TdtmdlDocument"), parent)
{
    declareDatasets();
    adodtstPay = dataset(QStringLiteral("adodtstPay"));
    adodtstTrade = dataset(QStringLiteral("adodtstTrade"));
    adodtstMidname = dataset(QStringLiteral("adodtstMidname"));
    adoPrice_unit = dataset(QStringLiteral("adoPrice_unit"));
    adodtstYuqi = dataset(QStringLiteral("adodtstYuqi"));
    adoYsfs = dataset(QStringLiteral("adoYsfs"));
    adodtstBank = dataset(QStringLiteral("adodtstBank"));
    adoLookupCustomer = dataset(QStringLiteral("adoLookupCustomer"));
}

QStringList TdtmdlDocument::lookupOrder()
{
    return {QStringLiteral("adodtstPay"), QStringLiteral("adodtstTrade"), QStringLiteral("adodtstMidname"),
            QStringLiteral("adoPrice_unit"), QStringLiteral("adodtstYuqi"), QStringLiteral("adoYsfs"),
            QStringLiteral("adodtstBank"), QStringLiteral("adoLookupCustomer")};
}

bool TdtmdlDocument::DataModuleCreate(DbError *err)
{
    return DataConnect(err);
}

bool TdtmdlDocument::DataModuleCreate(const Db &db, DbError *err)
{
    return connectWith(db, err);
}

bool TdtmdlDocument::DataConnect(DbError *err)
{
    ADOConnection1.close();
    auto db = Db::openBusiness(QStringLiteral("TdtmdlDocument.ADOConnection1"), err);
    if (!db)
        return false;
    return connectWith(*db, err);
}

bool TdtmdlDocument::connectWith(const Db &db, DbError *err)
{
    ADOConnection1 = db;
    DatabaseKind = ADOConnection1.kind();
    conn_ = ADOConnection1;
    dbaseFolder_ = QDir(installFolder()).filePath(QStringLiteral("dbf"));
    bindConnection();
    // The exchange datasets use the main module's exchange connections.
    if (auto *business = qobject_cast<TdtmdlBusiness *>(DataModule::live(QStringLiteral("TdtmdlBusiness")))) {
        if (business->ADOConnection2.isValid())
            bindExchange(2, business->ADOConnection2);
        if (business->ADOConnection3.isValid())
            bindExchange(3, business->ADOConnection3);
    }
    installRules(ruleContext());
    return openInOrder(lookupOrder(), err);
}

bool TdtmdlDocument::connectDbase(DbError *err)
{
    QFileInfo fi(dbaseFolder_);
    if (!QDir().mkpath(dbaseFolder_) || !fi.isWritable()) {
        if (err)
            *err = {QStringLiteral("无法连接 dBase 数据源：文件夹 %1 不可写。").arg(QDir::toNativeSeparators(dbaseFolder_)),
                    QStringLiteral("folder not writable")};
        return false;
    }
    return true;
}

} // namespace kv
