#pragma once
// What the side windows of the shipping-document editor decide without windows: which line
// fields the line window shows a person, the document's quota row and the company that heads a
// custom packing list.
#include <QString>
#include <QStringList>

namespace kv {
class Dataset;
class Db;
struct DbError;
}

namespace kv::shipping {

// The line fields the line window leaves out for a person: the customs and settled prices and
// amounts without the price right or the sales flag `xiaoshou`, the settled price and amount
// without the flag `showjhamt`.
QStringList documentLineHiddenFields(bool priceRight, bool xiaoshou, bool showjhamt);

// The document's quota row made current: the row held, or a new one carrying the document's
// number when there is none. The new row is pending, written with the document's save.
// False when the quota rows are not open.
bool ensureQuotaRow(Dataset &quota, const QString &number);

// The exporting company as a packing list is headed: the document's own company (by its
// `company_id`, ignoring letter case), empty texts when it names none that exists.
struct PackingListCompany {
    QString nameC, nameE, addrE;
};
PackingListCompany packingListCompany(const Db &db, const QString &companyId, DbError *err = nullptr);

} // namespace kv::shipping
