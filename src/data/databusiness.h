#pragma once
// The main data module: the connection to the business database, the exchange connections
// and the shared datasets of persons, rights, code tables, catalogue, partners, quotations
// and contracts.
#include "data/datamodule.h"
#include "data/engine/writegroup.h"

namespace kv {

class TdtmdlBusiness : public DataModule {
    Q_OBJECT
public:
    explicit TdtmdlBusiness(QObject *parent = nullptr);

    // Creation: sets DatabaseKind, connects ADOConnection1 and opens the lookup datasets in
    // order. Returns false with `err` set when the database cannot be opened.
    bool DataModuleCreate(DbError *err);
    // The same on a connection that is already open (tests, tools).
    bool DataModuleCreate(const Db &db, DbError *err);
    bool DataConnection(DbError *err);
    // Kept for the many callers that invoke it before saving or reopening: does nothing.
    void ConnectDatabase() {}
    // Opens an exchange file (laid out like the business database) on ADOConnection2
    // (export) or ADOConnection3 (import) and binds the exchange datasets of both modules.
    bool connectExchange(int which, const QString &file, DbError *err);

    Db ADOConnection1;
    Db ADOConnection2;
    Db ADOConnection3;

    // Lookup datasets opened at creation.
    Dataset *adodtstPerson = nullptr;
    Dataset *adodtstCurency = nullptr;
    Dataset *adodtstUnit = nullptr;
    Dataset *adodtstBianma = nullptr;
    Dataset *adodtstDepart = nullptr;
    Dataset *adodtstMimaSet = nullptr;
    Dataset *adoprice_unit = nullptr;
    Dataset *adodtstCompany = nullptr;
    Dataset *adodtstStatename = nullptr;
    Dataset *adodtstPackage = nullptr;

    static QStringList lookupOrder();

    // The records whose edits change other records when saved (delivery rows, factory-order
    // quantities, assortments, export-line prices, quotation and sample pictures). Each has
    // its own queue of those writes: its save applies them, its cancel drops them.
    enum class Record { Quotation, Contract, Sample };
    std::shared_ptr<rules::PendingWrites> pendingWrites(Record record) const;
    // Saves a record in one transaction: the batches of `datasets` in their order (new
    // contract lines first get line numbers no other line of the contract has), then the
    // writes its rules queued. On failure nothing is written, every edit stays in memory
    // for another try, and `err` says why.
    bool saveRecord(Record record, const QList<Dataset *> &datasets, DbError *err);
    // The writes of saveRecord, for a caller that writes them with others in its own one
    // transaction (an editor's save: forms::EditorBase::recordWrites).
    QList<GroupWrite> recordWrites(Record record, const QList<Dataset *> &datasets);
    // Drops the edits of `datasets` and the writes queued for the record.
    void cancelRecord(Record record, const QList<Dataset *> &datasets);

private:
    bool connectWith(const Db &db, DbError *err);
    void declareDatasets();
    void declarePersons();
    void declareCodeTables();
    void declareCatalogue();
    void declarePartners();
    void declareQuotations();
    void declareContracts();
    void declareExchange();
    void declareGeneral();

    std::shared_ptr<rules::PendingWrites> pendingQuotation_, pendingContract_, pendingSample_;
};

extern TdtmdlBusiness *dtmdlBusiness;

} // namespace kv
