/*
 * Works out the side windows' answers from the flags, dataset and database handed in, keeping no
 * state of its own and leaving an appended quota row unposted for the caller to save.
 */
#include "shipping/document/sidelogic.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"

namespace kv::shipping {

QStringList documentLineHiddenFields(bool priceRight, bool xiaoshou, bool showjhamt)
{
    QStringList hidden;
    if (!priceRight || !xiaoshou)
        hidden << QStringLiteral("bg_price") << QStringLiteral("unitprice") << QStringLiteral("报关金额") << QStringLiteral("amount");
    // When both conditions apply, unitprice and amount are already listed, so the check keeps them
    // from appearing twice.
    if (!showjhamt)
        for (const QString &f : {QStringLiteral("unitprice"), QStringLiteral("amount")})
            if (!hidden.contains(f))
                hidden << f;
    return hidden;
}

bool ensureQuotaRow(Dataset &quota, const QString &number)
{
    if (!quota.isOpen())
        return false;
    if (!quota.isEmpty())
        return true;
    quota.append();
    quota.setValue(QStringLiteral("invoice_id"), number);
    return true;
}

PackingListCompany packingListCompany(const Db &db, const QString &companyId, DbError *err)
{
    PackingListCompany c;
    if (companyId.trimmed().isEmpty())
        return c;
    auto q = db.exec(QStringLiteral("select name_c, name_e, addr_e from company where lower(company_id)=lower(:c)"),
                     {{QStringLiteral("c"), companyId.trimmed()}}, err);
    // A failed query and an unknown id alike leave the three texts empty.
    if (q && q->next()) {
        c.nameC = q->value(0).toString();
        c.nameE = q->value(1).toString();
        c.addrE = q->value(2).toString();
    }
    return c;
}

} // namespace kv::shipping
