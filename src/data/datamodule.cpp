#include "data/datamodule.h"

namespace kv {

DataModule::DataModule(const QString &name, QObject *parent) : QObject(parent)
{
    setObjectName(name);
}

Dataset *DataModule::dataset(const QString &name) const
{
    return byName_.value(name.toLower(), nullptr);
}

Dataset *DataModule::make(const QString &name, const QString &sql, bool batch)
{
    auto *ds = new Dataset(conn_, name, this);
    ds->setSql(sql);
    ds->setBatch(batch);
    byName_.insert(name.toLower(), ds);
    order_ << name;
    return ds;
}

bool DataModule::openInOrder(const QStringList &names, DbError *err)
{
    openedAtCreation_.clear();
    for (const QString &n : names) {
        Dataset *ds = dataset(n);
        if (!ds)
            continue;
        ds->setDb(conn_);
        DbError e;
        if (!ds->open(&e)) {
            if (err)
                *err = {QStringLiteral("打开数据集 %1 出错。").arg(n), e.cause};
            return false;
        }
        openedAtCreation_ << n;
    }
    return true;
}

} // namespace kv
