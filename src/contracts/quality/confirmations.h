#pragma once
// Confirmations of purchase-contract lines on the goods page of purchase contracts (105):
// the pre-production sample ("产前样确认", column ypcfm), the product's size and make ("规格确认",
// ypggcfm) and the sealed sample ("封样确认", fycfm). An empty column offers its confirmation,
// a filled one its undo ("撤消…"). A confirmation stores "已确认:" + the person's name + "." +
// a remark; only the person named there may undo it. Both need the page's modify right and
// scope for the row's department and salesman. The text is written through SetYpCfm (only
// that column, the value bound) and the page reads its rows again on the same line.
#include "data/rights.h"

#include <QList>
#include <QString>
#include <optional>

namespace kv {
class Dataset;
}

namespace kv::contracts {

struct ConfirmationColumn {
    QString column;  // "ypcfm"
    QString confirm; // "产前样确认"
    QString undo;    // "撤消产前样确认"
};
const QList<ConfirmationColumn> &confirmationColumns();

// "已确认:" + person + "." + remark
QString confirmationText(const QString &person, const QString &remark);
// The confirmer a stored text names: the characters between its first ":" and its first "."
// (blanks around the text ignored); empty when the text has no such part.
QString confirmerOf(const QString &text);
// "你不是该项目的确认人，不能撤消确认..." unless `person` is the confirmer of `text`.
std::optional<QString> undoRefusal(const QString &text, const QString &person);

// The commands on the current row of the goods list; false with the message for the user
// when refused or when the write failed (nothing changed then).
bool confirmLine(Dataset &purchaseList, const QString &column, const ItemRights &rights, const QString &person,
                 const QString &remark, QString *message);
bool undoConfirmation(Dataset &purchaseList, const QString &column, const ItemRights &rights, const QString &person,
                      QString *message);

// Registers the six menu items of page 105.
void installConfirmations();

} // namespace kv::contracts
