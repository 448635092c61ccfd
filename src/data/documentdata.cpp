#include "data/documentdata.h"

#include "data/globals.h"

#include <QDir>
#include <QFileInfo>

namespace kv {

TdtmdlDocument *dtmdlDocument = nullptr;

TdtmdlDocument::TdtmdlDocument(QObject *parent) : DataModule(QStringLiteral("TdtmdlDocument"), parent)
{
    declareDatasets();
}

QStringList TdtmdlDocument::lookupOrder()
{
    return {QStringLiteral("adodtstPay"), QStringLiteral("adodtstTrade"), QStringLiteral("adodtstMidname"),
            QStringLiteral("adoPrice_unit"), QStringLiteral("adodtstYuqi"), QStringLiteral("adoYsfs"),
            QStringLiteral("adodtstBank"), QStringLiteral("adoLookupCustomer")};
}

void TdtmdlDocument::declareDatasets()
{
    adodtstPay = make(QStringLiteral("adodtstPay"), QStringLiteral("select * from pay"), true);
    adodtstTrade = make(QStringLiteral("adodtstTrade"), QStringLiteral("select * from trade"), true);
    adodtstMidname = make(QStringLiteral("adodtstMidname"), QStringLiteral("select * from midname where invoice_id=:invoice_id"), true);
    adoPrice_unit = make(QStringLiteral("adoPrice_unit"), QStringLiteral("select * from price_unit"), true);
    adodtstYuqi = make(QStringLiteral("adodtstYuqi"), QStringLiteral("select * from yuqi"), true);
    adoYsfs = make(QStringLiteral("adoYsfs"), QStringLiteral("select * from ysfs"));
    adodtstBank = make(QStringLiteral("adodtstBank"), QStringLiteral("select * from bank"));
    adoLookupCustomer = make(QStringLiteral("adoLookupCustomer"), QStringLiteral("select * from customer"));
}

bool TdtmdlDocument::DataModuleCreate(DbError *err)
{
    return DataConnect(err);
}

bool TdtmdlDocument::DataConnect(DbError *err)
{
    ADOConnection1.close();
    auto db = Db::openBusiness(QStringLiteral("TdtmdlDocument.ADOConnection1"), err);
    if (!db)
        return false;
    ADOConnection1 = *db;
    DatabaseKind = ADOConnection1.kind();
    conn_ = ADOConnection1;
    dbaseFolder_ = QDir(installFolder()).filePath(QStringLiteral("dbf"));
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
