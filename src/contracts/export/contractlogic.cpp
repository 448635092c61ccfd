/*
 * Answers questions about a contract from rule tables and SQL, keeping no state between calls.
 * Refusals come back as the text to show, with nullopt for "go ahead"; the functions that use the
 * database report its failures through `err`.
 */
#include "contracts/export/contractlogic.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/logincontext.h"

namespace kv::contracts {

std::optional<QString> commandRefusal(const lists::DocumentKind &kind, ContractCommand command,
                                      const forms::GuardContext &context, const forms::RecordFacts &record)
{
    // A kind lists the commands it offers, so a missing rule is itself the refusal. A rule that is
    // found is then tested against the rights and the record.
    const std::optional<forms::CommandRule> rule = kind.ruleOf(int(command));
    if (!rule)
        return QStringLiteral("该功能不适用于%1。").arg(kind.title);
    return forms::commandRefusal(context, record, *rule, kind.texts);
}

QString mailSubject(const QString &number) { return QStringLiteral("S/C:") + number.trimmed(); }

bool numberOwnLines(const Db &db, const QString &number, DbError *err)
{
    // A line that already has a number keeps it, so a second run changes nothing: `id` 812 with
    // `xvhao` 0 becomes 812 once. True means the statement ran, not that a line was changed.
    return db.exec(QStringLiteral("update cdetails set xvhao=id where cntr_id=:c and (xvhao=0 or xvhao is null)"),
                   {{QStringLiteral("c"), number}}, err)
        .has_value();
}

// ---- columns ------------------------------------------------------------------------------------

QHash<QString, forms::Sight> priceColumnSights()
{
    using forms::Sees;
    const forms::Sight purchase = Sees::Prices | Sees::PurchasePrice | Sees::Purchase, price = Sees::Prices | Sees::Sales | Sees::Amounts;
    return {{QStringLiteral("yjcgdj"), purchase},
            {QStringLiteral("gcprice"), purchase},
            {QStringLiteral("unitprice"), price},
            {QStringLiteral("disCountPrice"), price},
            {QStringLiteral("amount"), Sees::Prices | Sees::Sales},
            {QStringLiteral("报关单价"), Sees::Sales},
            {QStringLiteral("供货厂商"), Sees::Sales | Sees::Amounts}};
}

// ---- the contract as a whole --------------------------------------------------------------------

std::optional<QString> deleteRefusal(const Db &db, const QString &number, DbError *err)
{
    // `union` drops duplicates, so a purchase contract that refers here from both its header and
    // its lines is named once.
    auto q = db.exec(QStringLiteral("select cntr_id from contract where wxht=:c and cntr_id<>:c"
                                    " union select cntr_id from cdetails where wxht=:c and cntr_id<>:c order by 1"),
                     {{QStringLiteral("c"), number}}, err);
    // Nullopt after a failed read looks like "nothing refers to it", so the caller must check
    // `err` before deleting.
    if (!q)
        return std::nullopt;
    QStringList names;
    while (q->next())
        names << q->value(0).toString().trimmed();
    if (names.isEmpty())
        return std::nullopt;
    return QStringLiteral("购货合同%1指向该合同，不能删除。").arg(names.join(QStringLiteral("、")));
}

} // namespace kv::contracts
