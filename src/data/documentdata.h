#pragma once
// The document data module: its own connection to the business database, the dBase
// connection for the outside declaration systems, and the datasets of shipping documents,
// costs, payments, verification forms, warehouse slips, faxes, memos and the settings row.
#include "data/datamodule.h"

namespace kv {

class TdtmdlDocument : public DataModule {
    Q_OBJECT
public:
    explicit TdtmdlDocument(QObject *parent = nullptr);

    bool DataModuleCreate(DbError *err);
    // The same on a connection that is already open (tests, tools).
    bool DataModuleCreate(const Db &db, DbError *err);
    bool DataConnect(DbError *err);
    // The dBase folder connection: connected on demand by the dBase export. Returns false
    // with a message when the folder cannot be used.
    bool connectDbase(DbError *err);
    QString dbaseFolder() const { return dbaseFolder_; }

    Db ADOConnection1;

    Dataset *adodtstPay = nullptr;
    Dataset *adodtstTrade = nullptr;
    Dataset *adodtstMidname = nullptr;
    Dataset *adoPrice_unit = nullptr;
    Dataset *adodtstYuqi = nullptr;
    Dataset *adoYsfs = nullptr;
    Dataset *adodtstBank = nullptr;
    Dataset *adoLookupCustomer = nullptr;

    static QStringList lookupOrder();

private:
    bool connectWith(const Db &db, DbError *err);
    void declareDatasets();
    void declareDocuments();
    void declareCosts();
    void declarePayments();
    void declareVerification();
    void declareWarehouse();
    void declareFaxes();
    void declareSettings();
    void declareExchange();
    void declareGeneral();
    QString dbaseFolder_;
};

extern TdtmdlDocument *dtmdlDocument;

} // namespace kv
