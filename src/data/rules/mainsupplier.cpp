/*
 * Marks one supplier of a commodity as its main one and loads the rows so marked. setMainSupplier
 * opens the dataset if needed, walks the commodity's rows so that the flag bz ends on a single
 * row, and appends a row when the supplier is not listed yet.
 */
#include "data/rules/mainsupplier.h"

#include "data/engine/dataset.h"

#include <algorithm>

namespace kv::rules {

bool setMainSupplier(Dataset &suppliers, const QString &gsitem, const QString &supplierId, DbError *err)
{
    const QString item = gsitem.trimmed(), supplier = supplierId.trimmed();
    if (item.isEmpty() || supplier.isEmpty()) {
        if (err)
            *err = {QStringLiteral("没有商品或供货商编号。"), {}};
        return false;
    }
    if (!suppliers.isOpen()) {
        suppliers.setSql(QStringLiteral("select * from othersupplier where gsitem=:gsitem"));
        suppliers.setParam(QStringLiteral("gsitem"), item);
        if (!suppliers.open(err))
            return false;
    }
    // Settles an edit in progress before the walk leaves its row.
    if (!suppliers.post(err))
        return false;
    const QString gsitemField = QStringLiteral("gsitem"), supplierField = QStringLiteral("supplier_id"),
                  flagField = QStringLiteral("bz"), itemField = QStringLiteral("item");
    int lastItem = 0;
    int found = -1;
    const int n = suppliers.recordCount();
    for (int r = 0; r < n; ++r) {
        suppliers.moveTo(r);
        // A dataset that was already open may hold other commodities; their flags stay untouched.
        if (suppliers.str(gsitemField).compare(item, Qt::CaseInsensitive) != 0)
            continue;
        lastItem = std::max(lastItem, int(suppliers.num(itemField)));
        // Testing found makes the first match win; a duplicate row of the same supplier loses its
        // flag.
        const bool isChosen = found < 0 && suppliers.str(supplierField).compare(supplier, Qt::CaseInsensitive) == 0;
        if (isChosen)
            found = r;
        // Rows whose flag is already right are not edited.
        if (suppliers.flag(flagField) != isChosen) {
            suppliers.setValue(flagField, isChosen);
            suppliers.post();
        }
    }
    if (found >= 0) {
        suppliers.moveTo(found);
        return true;
    }
    suppliers.append();
    suppliers.setValue(gsitemField, item);
    suppliers.setValue(supplierField, supplier);
    suppliers.setValue(flagField, true);
    // Continues the commodity's numbering: after a highest item of 3 comes 4, and the first
    // supplier gets 1.
    suppliers.setValue(itemField, lastItem + 1);
    return suppliers.post(err);
}

bool loadMainSuppliers(Dataset &mainSuppliers, const QString &gsitem, DbError *err)
{
    mainSuppliers.setSql(QStringLiteral("select * from othersupplier where bz=:bz and gsitem=:gsitem"));
    mainSuppliers.setParam(QStringLiteral("bz"), true);
    mainSuppliers.setParam(QStringLiteral("gsitem"), gsitem.trimmed());
    return mainSuppliers.open(err);
}

} // namespace kv::rules
