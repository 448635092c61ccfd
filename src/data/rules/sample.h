#pragma once
// Figures and keys of samples, cost components, processing items, packing details,
// opportunities and attachments.
#include "data/rules/catalogue.h"
#include "data/rules/numeric.h"

#include <optional>

namespace kv::rules {

using num::Opt;
using num::Real;

// What a sample line takes from its commodity; the Chinese name and description swap
// columns between the two tables. The factory item number is the supplier's own number
// when the sample names a supplier that has one, else the commodity's.
QList<FieldCopy> sampleLineFill(const QVariantMap &commodity, const std::optional<QString> &supplierGcitem);

// Sample line amount = quantity × unit price, only when that product is not 0 (otherwise
// the amount keeps its value).
Opt sampleLineAmount(Real quantity, Real unitprice);
// RMB amount of a sample line, to 0.01.
Real sampleAmountRmb(Real rmbprice, Real quantity);
// Plain amounts (cost components, processing items, packing details, opportunities).
inline Real plainAmount(Real quantity, Real price) { return quantity * price; }

// The key that ties an attachment to the open record: quotations and inquiries (category
// "报价"), contracts (category "合同"), samples (category "样品"), shipping documents (the document's customer; their
// editor sets the category). nullopt for other kinds, whose editors key attachments.
struct AttachmentKey {
    QString pricelistId;
    std::optional<QString> category;
    std::optional<QString> custId;
};
std::optional<AttachmentKey> attachmentKey(int kind, const QString &recordNumber, const QString &custId);

} // namespace kv::rules
