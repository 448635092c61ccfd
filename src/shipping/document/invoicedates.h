#pragma once
// The factory's VAT invoice on shipping lines (`details`): the told-to-invoice date `tzkprq`,
// the invoice date `kprq`, its code `taxinvcode` and number `taxinvoice`, spread over the
// lines that one factory invoice covers. Every write is one transaction with its values bound;
// suppliers, items and contracts compare without regard to case.
#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

namespace kv {
class Db;
struct DbError;
}

namespace kv::shipping {

// A typed date: empty gives no date, year-month-day a date; anything else the message.
std::optional<QString> parseInvoiceDate(const QString &text, std::optional<QDate> *date);

// What TfrmKprq holds for one line.
struct LineInvoiceData {
    std::optional<QDate> kprq, tzkprq;
    QString code, number;      // taxinvcode, taxinvoice
    QVariant addtaxrate, taxrate, itemNo; // VAT rate, refund rate, line on the invoice (null: empty)
};

// TfrmKprq's "确定": the line `lineId` takes every value (its `jinhuono` follows code and
// number). With `sameFactory`, every line of that invoice from the same factory takes the
// invoice date when one is given, and the told-to-invoice date with code and number when that
// date is given; without it, the lines of the same factory and item take the given dates only.
// False with the error (nothing written) when the line is gone or a write fails.
bool writeLineInvoiceData(const Db &db, const QVariant &lineId, const LineInvoiceData &data, bool sameFactory, DbError *err);

// TfrmKprq1 on the lines of one purchase contract in one invoice: with an invoice date, every
// such line takes it with the invoice number; with a told-to-invoice date, that date. Nothing
// given writes nothing.
bool writeContractInvoiceData(const Db &db, const QString &invoice, const QString &contract, const std::optional<QDate> &kprq,
                              const QString &number, const std::optional<QDate> &tzkprq, DbError *err);
// "清空日期": the invoice date (`told` false) or the told-to-invoice date of every such line.
bool clearContractDate(const Db &db, const QString &invoice, const QString &contract, bool told, DbError *err);

} // namespace kv::shipping
