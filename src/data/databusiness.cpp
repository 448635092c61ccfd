/*
 * Connects the main data module to the business database and saves or cancels the records edited
 * through it. Creation runs from DataModuleCreate through DataConnection, or straight from an open
 * connection, to connectWith, which binds the connection, installs the rules and opens the lookup
 * datasets. A save turns the dataset batches and the writes queued by the rules into one group
 * that succeeds or fails together. A cancel undoes the batches and clears the same queue. Each
 * record kind has its own queue, so saving a quotation cannot send writes queued for a contract.
 */
#include "data/databusiness.h"

#include "data/engine/writegroup.h"

#include "data/session.h"
#include "data/rules/cataloguerules.h"
#include "data/rules/utils.h"

#include <QSqlError>

namespace kv {

TdtmdlBusiness *dtmdlBusiness = nullptr;

TdtmdlBusiness::TdtmdlBusiness(QObject *parent)
    : DataModule(QStringLiteral("TdtmdlBusiness"), parent),
      pendingQuotation_(std::make_shared<rules::PendingWrites>()),
      pendingContract_(std::make_shared<rules::PendingWrites>()),
      pendingSample_(std::make_shared<rules::PendingWrites>())
{
    // The pointers below are found by name among the declared datasets, so the declarations have
    // to come first.
    declareDatasets();
    // The contract lines' button column "制作要求" (the line's requirements) stands on an empty
    // field of its own, there before any contract is read.
    if (Dataset *lines = dataset(QStringLiteral("adodtstCdetails")); lines && !lines->hasField(QStringLiteral("制作要求")))
        lines->addCalculatedField(QStringLiteral("制作要求"), FieldType::String);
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
    // The same ten names are cached as pointers in the constructor; a lookup dataset added here
    // needs its pointer there too.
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
    // The old connection is closed before the attempt, so a failed open does not bring it back.
    ADOConnection1.close();
    auto db = Db::openBusiness(QStringLiteral("TdtmdlBusiness.ADOConnection1"), err);
    if (!db)
        return false;
    return connectWith(*db, err);
}

bool TdtmdlBusiness::connectWith(const Db &db, DbError *err)
{
    ADOConnection1 = db;
    // Replaces the kind set by DataModuleCreate with the one the connection itself reports.
    DatabaseKind = ADOConnection1.kind();
    conn_ = ADOConnection1;
    bindConnection();
    installRules(ruleContext());
    return openInOrder(lookupOrder(), err);
}

bool TdtmdlBusiness::connectExchange(int which, const QString &file, DbError *err)
{
    // Any number but 2 selects the import connection, while the connection name and bindExchange
    // use the number as given, so callers pass 2 or 3.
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

std::shared_ptr<rules::PendingWrites> TdtmdlBusiness::pendingWrites(Record record) const
{
    switch (record) {
    case Record::Quotation: return pendingQuotation_;
    case Record::Contract: return pendingContract_;
    case Record::Sample: return pendingSample_;
    }
    // Reached only with a value outside the enum, since the three named records return above.
    return pendingContract_;
}

QList<GroupWrite> TdtmdlBusiness::recordWrites(Record record, const QList<Dataset *> &datasets)
{
    const Db &db = ADOConnection1;
    QList<GroupWrite> writes;
    Dataset *contract = dataset(QStringLiteral("adodtstContract"));
    Dataset *contractLines = dataset(QStringLiteral("adodtstCdetails"));
    for (Dataset *d : datasets) {
        if (!d || !d->isOpen())
            continue;
        // The writes run after this function has returned, so they capture the connection and the
        // pointers by value; the module and its datasets must still exist then.
        writes.append({d->name(), [this, db, d, contract, contractLines](DbError *e) {
            // New contract lines whose number another save took meanwhile get the next free one.
            if (d == contractLines && contract && contract->isOpen() && !contract->isEmpty()
                && !rules::makeLineNumbersUnique(db, rules::LineKind::Contract, contract->str(QStringLiteral("cntr_id")), *d, e))
                return false;
            return d->updateBatch(e);
        }});
    }
    // What the rules queued for other records goes with the record.
    writes.append({QString(), [this, db, record](DbError *e) {
        // The queue reports into its own error, so that the user gets the general save message
        // with the queue's cause, or its message when there is no cause, as the detail.
        DbError queued;
        if (pendingWrites(record)->apply(db, &queued))
            return true;
        *e = {Dataset::updateErrorText(), queued.cause.isEmpty() ? queued.message : queued.cause};
        return false;
    }});
    return writes;
}

bool TdtmdlBusiness::saveRecord(Record record, const QList<Dataset *> &datasets, DbError *err)
{
    return writeTogether(ADOConnection1, recordWrites(record, datasets), nullptr, err);
}

void TdtmdlBusiness::cancelRecord(Record record, const QList<Dataset *> &datasets)
{
    // Details (listed after their master) first: what their cancel changes in the master,
    // such as a contract's total, is then undone with the master's own edits.
    for (auto it = datasets.crbegin(); it != datasets.crend(); ++it)
        if (*it)
            (*it)->cancelBatch();
    // Cleared last, so that anything queued while the batches are being cancelled is dropped too.
    pendingWrites(record)->clear();
}

} // namespace kv

#include "moc_databusiness.cpp"
