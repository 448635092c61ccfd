/*
 * Obtains a supplier row and hands it to a pick target. When a picker window is registered it
 * takes over and the function ends at once; otherwise a typed number goes through findSupplier,
 * and only a row found there reaches deliverPick. Nothing is delivered when the user cancels,
 * enters blanks or names an unknown supplier.
 */
#include "exchange/supplierpick.h"

#include "forms/messages.h"

#include <QInputDialog>

namespace kv::exchange {

std::optional<forms::PickRow> findSupplier(const Db &db, const QString &number)
{
    const QString n = number.trimmed();
    if (n.isEmpty())
        return std::nullopt;
    // The fenlei condition keeps other partners out: a number that exists under another class
    // counts as not found.
    const auto row = db.firstRow(QStringLiteral("SELECT cust_id, customer FROM customer WHERE cust_id = :n AND fenlei = :f"),
                                 {{QStringLiteral("n"), n}, {QStringLiteral("f"), QStringLiteral("供应商")}});
    if (!row)
        return std::nullopt;
    return forms::PickRow{{QStringLiteral("cust_id"), row->value(QStringLiteral("cust_id"))},
                          {QStringLiteral("customer"), row->value(QStringLiteral("customer"))}};
}

void pickSupplier(QWidget *parent, const Db &db, const forms::PickTargetPtr &target)
{
    const QString picker = QStringLiteral("TfrmCustlist");
    if (forms::hasPicker(picker)) {
        forms::openPicker(picker, parent, target,
                          {{QStringLiteral("kind"), QStringLiteral("供应商")}, {QStringLiteral("module"), QStringLiteral("商品资料")}});
        return;
    }
    bool ok = false;
    const QString number = QInputDialog::getText(parent, QStringLiteral("供货厂商"), QStringLiteral("供应商编号："),
                                                 QLineEdit::Normal, {}, &ok);
    if (!ok || number.trimmed().isEmpty())
        return;
    const auto row = findSupplier(db, number);
    if (!row) {
        showMessage(parent, QStringLiteral("供货厂商"), QStringLiteral("没有编号为“%1”的供应商。").arg(number.trimmed()));
        return;
    }
    QString message;
    // A refused delivery is reported only when a reason came back in message; a refusal without
    // text ends silently.
    if (!forms::deliverPick(target, *row, &message) && !message.isEmpty())
        showMessage(parent, QStringLiteral("供货厂商"), message);
}

} // namespace kv::exchange
