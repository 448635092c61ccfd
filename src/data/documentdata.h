#pragma once
// The document data module: its own connection to the business database, the dBase
// connection for the outside declaration systems, and the datasets of shipping documents,
// costs, payments, verification forms, warehouse slips, faxes, memos and the settings row.
#include "data/datamodule.h"
#include "data/engine/writegroup.h"
#include "data/rules/verification.h"

#include <memory>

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

    // ---- the shipping document being edited --------------------------------------------
    // The editor loads the header into adodtstDocument, its lines into adodtstDetails and its
    // cost sheet into adodtstCost (loadByKey); the rules work on those rows.

    // Writes the document in one transaction: the header, its lines, its cost sheet, then
    // the verification forms entered on it and the other records its rules changed. When
    // any write fails nothing is written, the message says why and every edit stays pending
    // for the next attempt.
    bool saveDocument(DbError *err);
    // The writes of saveDocument, for an editor that writes them in its own one transaction.
    QList<GroupWrite> documentWrites();
    // Drops the unsaved edits of header, lines and cost sheet and the forms they asked for.
    void cancelDocument();
    // Forms that the header's form and declaration numbers asked for, written by the save.
    rules::VerificationFormQueue &verificationForms() { return forms_; }

    // ChangeRate: the cost sheet's rates for the month of the document's expected settlement.
    void ChangeRate();
    // The cost sheet of a new document: a row numbered with the invoice number, "自营出口",
    // the document's currency and date, the settings' management fee rate and the month's
    // rates, the header's freight and insurance. Appended to adodtstCost, written with the
    // document's save.
    void appendCostRow();

    // Goods-payment mode of adodtstPayment: while on, an amount change of a goods payment
    // also computes its refund. The window that edits payments chooses it for itself (the
    // goods-payment window on, the register off); nothing else changes it.
    void setGoodsPaymentMode(bool on);
    bool goodsPaymentMode() const { return goodsPaymentMode_; }

    // YingFuYunbaofei: this session's fee table for the invoice, opened in adodtstFee.
    bool YingFuYunbaofei(const QString &invoiceId, DbError *err = nullptr);
    // FindFee: what has been paid on each fee row of adodtstFee.
    bool FindFee(const QString &invoiceId, DbError *err = nullptr);

    // The rule context the module's datasets were given (lookups, clock, pending writes).
    const rules::RuleContext &rules() const { return ctx_; }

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
    rules::RuleContext ctx_;
    rules::VerificationFormQueue forms_;
    bool goodsPaymentMode_ = false;
};

extern TdtmdlDocument *dtmdlDocument;

} // namespace kv
