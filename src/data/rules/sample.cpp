/*
 * Computes sample line amounts, the catalogue values a line takes over and the key of an
 * attachment from its arguments alone; it writes to no dataset, and an empty optional leaves the
 * caller to write nothing.
 */
#include "data/rules/sample.h"

namespace kv::rules {

QList<FieldCopy> sampleLineFill(const QVariantMap &c, const std::optional<QString> &supplierGcitem)
{
    auto text = [&](const char *name) { return c.value(QString::fromUtf8(name)).toString().trimmed(); };
    // Prices stay raw variants, so a null price is not turned into an empty string as text() would
    // do; a field absent from the commodity gives an empty text.
    QList<FieldCopy> out{
        {QStringLiteral("description"), text("description"), false},
        {QStringLiteral("description_c"), text("commodity_c"), false},
        {QStringLiteral("commodity"), text("commodity"), false},
        {QStringLiteral("commodity_c"), text("description_c"), false},
        {QStringLiteral("khitem"), text("khitem"), false},
        {QStringLiteral("unitprice"), c.value(QStringLiteral("usdprice")), false},
        {QStringLiteral("rmbprice"), c.value(QStringLiteral("rmbprice")), false},
        {QStringLiteral("unit"), text("unit"), false},
        {QStringLiteral("工厂货号"), supplierGcitem ? supplierGcitem->trimmed() : text("gcitem"), false},
    };
    return out;
}

Opt sampleLineAmount(Real quantity, Real unitprice)
{
    if (quantity * unitprice == 0)
        return std::nullopt;
    return quantity * unitprice;
}

Real sampleAmountRmb(Real rmbprice, Real quantity)
{
    // 1.234 at quantity 3 becomes 370.2, rounds to 370 and gives 3.7.
    return num::roundEven(rmbprice * 100 * quantity) / 100;
}

std::optional<AttachmentKey> attachmentKey(int kind, const QString &recordNumber, const QString &custId)
{
    if (isQuotationKind(kind))
        return AttachmentKey{recordNumber, QStringLiteral("报价"), std::nullopt};
    // Factory orders skip this branch even when isContractKind accepts them.
    if (isContractKind(kind) && kind != DocKind::FactoryOrder)
        return AttachmentKey{recordNumber, QStringLiteral("合同"), std::nullopt};
    if (isShippingKind(kind))
        return AttachmentKey{recordNumber, std::nullopt, custId};
    if (kind == DocKind::Sample)
        return AttachmentKey{recordNumber, QStringLiteral("样品"), std::nullopt};
    return std::nullopt;
}

} // namespace kv::rules
