/*
 * Stores the dates kprq and tzkprq, with the VAT invoice code and number, in the rows of details.
 * One path starts from a single line and spreads its dates to related lines; the other works on
 * all lines of a contract within one shipping invoice. Both collect their updates through
 * statement() and hand them to writeTogether() as one group. A missing date means "leave the other
 * lines alone"; emptying a date for a whole contract has its own function.
 */
#include "shipping/document/invoicedates.h"

#include "data/engine/db.h"
#include "data/engine/writegroup.h"
#include "data/rules/shippingline.h"

#include <QVariantMap>

namespace kv::shipping {

namespace {

// Without a date the result is a null value of date type, so binding it clears the column.
QVariant dateValue(const std::optional<QDate> &d) { return d ? QVariant(*d) : QVariant(QMetaType(QMetaType::QDate)); }

// SQL and parameters are captured by value because the statement runs later, inside
// writeTogether(), when the caller's local maps may be gone.
GroupWrite statement(const Db &db, const QString &sql, const QVariantMap &params)
{
    return {QStringLiteral("增值税发票"), [db, sql, params](DbError *e) { return db.exec(sql, params, e).has_value(); }};
}

// The lines of one invoice and factory (and item), compared without regard to case.
const QString kSameFactory = QStringLiteral(" where invoice_id=:invoice and lower(supplier_id)=lower(:supplier)");
// Built from the constant above, so it must stay below it: constants in one file are initialised
// in the order they are written.
const QString kSameItem = kSameFactory + QStringLiteral(" and lower(gsitem)=lower(:item)");
const QString kSameContract = QStringLiteral(" where invoice_id=:invoice and lower(ps_id)=lower(:contract)");

} // namespace

// The return value is the error text; nothing returned means success. Blank input also succeeds
// and leaves the date empty, so callers must look at the date itself.
std::optional<QString> parseInvoiceDate(const QString &text, std::optional<QDate> *date)
{
    *date = std::nullopt;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Impossible dates fail as well: "2007-02-30" has the right form but gives the message.
    const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return QStringLiteral("“%1”不是日期，请按“年-月-日”输入（如 2007-05-06）。").arg(t);
    *date = d;
    return std::nullopt;
}

// The chosen line receives every value, and an empty date clears its column. Related lines only
// receive dates that are present. Say lines A and B share factory and item, and C has the same
// factory but another item: a kprq entered on A also reaches B, and C only with sameFactory.
bool writeLineInvoiceData(const Db &db, const QVariant &lineId, const LineInvoiceData &d, bool sameFactory, DbError *err)
{
    const auto line = db.firstRow(QStringLiteral("select invoice_id, supplier_id, gsitem from details where id=:id"),
                                  {{QStringLiteral("id"), lineId}}, err);
    if (!line) {
        // No row and no database error means the line no longer exists, so a text is supplied; a
        // real error is kept.
        if (err && !err->isSet())
            *err = {QStringLiteral("该出货明细已被其他用户删除。"), {}};
        return false;
    }
    const QString code = d.code.trimmed(), number = d.number.trimmed();
    const QString reference = rules::purchaseReference(code, number);
    const QVariantMap own{{QStringLiteral("id"), lineId},
                          {QStringLiteral("kprq"), dateValue(d.kprq)},
                          {QStringLiteral("tzkprq"), dateValue(d.tzkprq)},
                          {QStringLiteral("code"), code},
                          {QStringLiteral("number"), number},
                          {QStringLiteral("reference"), reference},
                          {QStringLiteral("addtaxrate"), d.addtaxrate},
                          {QStringLiteral("taxrate"), d.taxrate},
                          {QStringLiteral("itemno"), d.itemNo}};
    QList<GroupWrite> writes{statement(db,
                                       QStringLiteral("update details set kprq=:kprq, tzkprq=:tzkprq, taxinvcode=:code, taxinvoice=:number,"
                                                      " jinhuono=:reference, addtaxrate=:addtaxrate, taxrate=:taxrate,"
                                                      " taxinvitemno=:itemno where id=:id"),
                                       own)};
    // The other lines: the same factory (with the box ticked) or the same factory and item.
    QVariantMap where{{QStringLiteral("invoice"), line->value(QStringLiteral("invoice_id"))},
                      {QStringLiteral("supplier"), line->value(QStringLiteral("supplier_id")).toString()}};
    // Bound only when the condition contains :item.
    if (!sameFactory)
        where.insert(QStringLiteral("item"), line->value(QStringLiteral("gsitem")).toString());
    const QString lines = sameFactory ? kSameFactory : kSameItem;
    if (d.kprq) {
        QVariantMap p = where;
        p.insert(QStringLiteral("d"), *d.kprq);
        writes.append(statement(db, QStringLiteral("update details set kprq=:d") + lines, p));
    }
    if (d.tzkprq) {
        QVariantMap p = where;
        p.insert(QStringLiteral("d1"), *d.tzkprq);
        QString set = QStringLiteral("update details set tzkprq=:d1");
        if (sameFactory) {
            // One invoice of the factory: its code and number go with the told date.
            set += QStringLiteral(", taxinvcode=:code, taxinvoice=:number, jinhuono=:reference");
            p.insert(QStringLiteral("code"), code);
            p.insert(QStringLiteral("number"), number);
            p.insert(QStringLiteral("reference"), reference);
        }
        writes.append(statement(db, set + lines, p));
    }
    return writeTogether(db, writes, nullptr, err);
}

// The number is written only together with kprq; with tzkprq alone it is ignored. If both dates
// are missing, the call succeeds without a write.
bool writeContractInvoiceData(const Db &db, const QString &invoice, const QString &contract, const std::optional<QDate> &kprq,
                              const QString &number, const std::optional<QDate> &tzkprq, DbError *err)
{
    const QVariantMap where{{QStringLiteral("invoice"), invoice}, {QStringLiteral("contract"), contract}};
    QList<GroupWrite> writes;
    if (kprq) {
        QVariantMap p = where;
        p.insert(QStringLiteral("d"), *kprq);
        p.insert(QStringLiteral("number"), number.trimmed());
        writes.append(statement(db, QStringLiteral("update details set kprq=:d, taxinvoice=:number") + kSameContract, p));
    }
    if (tzkprq) {
        QVariantMap p = where;
        p.insert(QStringLiteral("d1"), *tzkprq);
        writes.append(statement(db, QStringLiteral("update details set tzkprq=:d1") + kSameContract, p));
    }
    return writes.isEmpty() || writeTogether(db, writes, nullptr, err);
}

bool clearContractDate(const Db &db, const QString &invoice, const QString &contract, bool told, DbError *err)
{
    // The column name is one of these two constants, so it can be placed into the SQL text; the
    // values are bound. The invoice number stays as it is.
    const QString field = told ? QStringLiteral("tzkprq") : QStringLiteral("kprq");
    return writeTogether(db,
                         {statement(db, QStringLiteral("update details set %1=null").arg(field) + kSameContract,
                                    {{QStringLiteral("invoice"), invoice}, {QStringLiteral("contract"), contract}})},
                         nullptr, err);
}

} // namespace kv::shipping
