/*
 * Opens the document module's connection, gives its datasets their rules and saves a shipping
 * document as one unit. The constructor declares the datasets; either DataModuleCreate() then ends
 * in connectWith(), which binds them to the connection, prepares the rule context and opens the
 * lookup tables. While a document is edited, its rules queue work in forms_ and ctx_.pending
 * beside the datasets' own unsaved rows. saveDocument() writes rows and queues in one transaction
 * and cancelDocument() drops them, so rows and queues have to be cleared together.
 */
#include "data/documentdata.h"

#include "data/engine/writegroup.h"

#include "data/databusiness.h"
#include "data/session.h"
#include "data/rulehooks.h"
#include "data/rules/feerules.h"
#include "data/rules/shippingdocrules.h"
#include "data/rules/utils.h"

#include <QDir>
#include <QFileInfo>

namespace kv {

TdtmdlDocument *dtmdlDocument = nullptr;

TdtmdlDocument::TdtmdlDocument(QObject *parent) : DataModule(QStringLiteral("TdtmdlDocument"), parent)
{
    // Has to run first: dataset() finds by name what declareDatasets() made, and the pointers
    // below are taken from it.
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
    // The new connection takes the same name, so the old one is closed before it is replaced.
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
        // The numbers are those given to exchange() in declareExchange(): 2 for the "...Out"
        // datasets, 3 for the "...In" ones.
        if (business->ADOConnection2.isValid())
            bindExchange(2, business->ADOConnection2);
        if (business->ADOConnection3.isValid())
            bindExchange(3, business->ADOConnection3);
    }
    ctx_ = ruleContext();
    // Writes to other records that the rules ask for wait for the document's save.
    if (!ctx_.pending)
        ctx_.pending = std::make_shared<rules::PendingWrites>();
    // Follows the queue's creation, so that the rules are given a context that already has it.
    installRules(ctx_);
    return openInOrder(lookupOrder(), err);
}

bool TdtmdlDocument::connectDbase(DbError *err)
{
    // isWritable() is asked only after mkpath() succeeded, so a folder created just now is judged
    // as it stands on disk.
    QFileInfo fi(dbaseFolder_);
    if (!QDir().mkpath(dbaseFolder_) || !fi.isWritable()) {
        if (err)
            *err = {QStringLiteral("无法连接 dBase 数据源：文件夹 %1 不可写。").arg(QDir::toNativeSeparators(dbaseFolder_)),
                    QStringLiteral("folder not writable")};
        return false;
    }
    return true;
}

// ---- the shipping document being edited ---------------------------------------------------

QList<GroupWrite> TdtmdlDocument::documentWrites()
{
    // The list is in the order of writing: rows first, then the queues their rules filled. A
    // dataset that is not open counts as written. The functions read forms_ and ctx_.pending when
    // they run, not when the list is built, and they do not empty them.
    Dataset *header = dataset(QStringLiteral("adodtstDocument"));
    Dataset *lines = dataset(QStringLiteral("adodtstDetails"));
    Dataset *cost = dataset(QStringLiteral("adodtstCost"));
    const Db db = conn_;
    return {
        {QStringLiteral("单证"), [header](DbError *e) { return !header->isOpen() || header->post(e); }},
        {QStringLiteral("商品明细"), [lines](DbError *e) { return !lines->isOpen() || lines->updateBatch(e); }},
        {QStringLiteral("费用及盈亏"), [cost](DbError *e) { return !cost->isOpen() || cost->updateBatch(e); }},
        {QStringLiteral("核销单"), [this, db](DbError *e) {
             // The user is told that the whole document was not saved; the original text moves to
             // the cause, with the message standing in when there is no driver text.
             if (rules::applyVerificationForms(db, forms_.requests(), e))
                 return true;
             *e = {QStringLiteral("核销单登记出错，单证未保存。"), e->cause.isEmpty() ? e->message : e->cause};
             return false;
         }},
        {QString(), [this, db](DbError *e) { return !ctx_.pending || ctx_.pending->apply(db, e); }},
    };
}

bool TdtmdlDocument::saveDocument(DbError *err)
{
    // When the transaction rolls back, the datasets put back what they wrote inside it, so the
    // edits are pending again.
    if (!writeTogether(conn_, documentWrites(), nullptr, err))
        return false;
    // Emptied only after the commit: a failed save keeps both queues for the next attempt, and a
    // later save does not apply them twice.
    forms_.clear();
    if (ctx_.pending)
        ctx_.pending->clear();
    return true;
}

void TdtmdlDocument::cancelDocument()
{
    // The header is an immediate edit and needs cancel(); lines and cost sheet are batches.
    if (Dataset *header = dataset(QStringLiteral("adodtstDocument")); header->isOpen())
        header->cancel();
    for (const char *name : {"adodtstDetails", "adodtstCost"})
        if (Dataset *d = dataset(QString::fromLatin1(name)); d->isOpen())
            d->cancelBatch();
    forms_.clear();
    if (ctx_.pending)
        ctx_.pending->clear();
}

void TdtmdlDocument::ChangeRate()
{
    rules::changeRate(*dataset(QStringLiteral("adodtstDocument")), *dataset(QStringLiteral("adodtstCost")), ctx_);
}

void TdtmdlDocument::appendCostRow()
{
    Dataset *header = dataset(QStringLiteral("adodtstDocument"));
    Dataset *cost = dataset(QStringLiteral("adodtstCost"));
    if (!header->isOpen() || header->recNo() < 0 || !cost->isOpen())
        return;
    // The row is created first; the values below then fill or replace what it was given. Null
    // header fields are skipped and leave the row's value alone.
    rules::createCostRow(*header, *cost, header->str(QStringLiteral("invoice_id")), ctx_);
    if (!header->isNull(QStringLiteral("invoiceDate")))
        cost->setValue(QStringLiteral("wdate"), header->value(QStringLiteral("invoiceDate")));
    if (ctx_.setting) {
        const QVariant rate = ctx_.setting(QStringLiteral("feerate"));
        if (rate.isValid() && !rate.isNull())
            cost->setValue(QStringLiteral("managefeerate"), rate);
    }
    // The sheet starts with the header's freight and insurance.
    for (const auto &[from, to] : {std::pair{"freight", "usdfreight"}, std::pair{"premium", "usdinsur"}})
        if (!header->isNull(QString::fromLatin1(from)))
            cost->setValue(QString::fromLatin1(to), header->value(QString::fromLatin1(from)));
}

void TdtmdlDocument::setGoodsPaymentMode(bool on)
{
    goodsPaymentMode_ = on;
    hooks::document::adodtstPayment(*dataset(QStringLiteral("adodtstPayment")), ctx_);
}

bool TdtmdlDocument::YingFuYunbaofei(const QString &invoiceId, DbError *err)
{
    if (!rules::rebuildFeeTable(conn_, invoiceId, err))
        return false;
    // The session's own table shadows any table of that name for this connection.
    return loadByKey(QStringLiteral("adodtstFee"),
                     QStringLiteral("select * from fee where invoice_id=:invoice_id order by id"),
                     {{QStringLiteral("invoice_id"), invoiceId}}, err);
}

bool TdtmdlDocument::FindFee(const QString &invoiceId, DbError *err)
{
    Dataset *fee = dataset(QStringLiteral("adodtstFee"));
    // Nothing to fill counts as success, so YingFuYunbaofei() has to open the table first.
    if (!fee->isOpen())
        return true;
    return rules::fillPaidFees(conn_, *fee, invoiceId, err);
}

} // namespace kv

#include "moc_documentdata.cpp"
