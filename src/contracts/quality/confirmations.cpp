/*
 * Drives the confirm and undo menu items on the goods page, one pair per confirmation column.
 * Whether the current row's column is empty decides which item of a pair shows; both lead to run,
 * which asks for a remark when confirming and then calls confirmLine or undoConfirmation. Those
 * two check the row and the rights themselves before they write, so they also work without the
 * page. The stored text is the only record of who confirmed: confirmationText builds it and
 * confirmerOf takes it apart, so the two must change together.
 */
#include "contracts/quality/confirmations.h"

#include "data/engine/dataset.h"
#include "data/pageroutines_data.h"
#include "data/session.h"
#include "forms/messages.h"
#include "lists/listpage.h"
#include "lists/pagemenu.h"
#include "lists/rowrights.h"

#include <QInputDialog>

namespace kv::contracts {

namespace {

// The closing colon is the ASCII one that confirmerOf searches for; with another character no
// confirmer would be found and every undo of a new text would be refused.
const QString kConfirmed = QStringLiteral("已确认:");

std::optional<QString> rowRefusal(const Dataset &list, const ItemRights &rights)
{
    // Comes first because the rights check below reads fields of the current row.
    if (!list.isOpen() || list.isEmpty())
        return QStringLiteral("请先选择一行购货合同商品。");
    return lists::rowEditRefusal(rights, list.str(QStringLiteral("depart")), list.str(QStringLiteral("salesman")));
}

bool write(Dataset &list, const QString &column, const QString &text, QString *message)
{
    DbError err;
    if (SetYpCfm(list, column, text, &err))
        return true;
    *message = err.message;
    return false;
}

// False also without a list or a row, so the confirming item is the one that shows then.
bool filled(lists::GenericListPage *page, const QString &column)
{
    const Dataset *list = page->dataset();
    return list && list->isOpen() && !list->isEmpty() && !list->str(column).isEmpty();
}

void run(lists::GenericListPage *page, const ConfirmationColumn &c, bool confirm)
{
    Dataset *list = page->dataset();
    if (!list)
        return;
    const QString person = session().CurrentUserName;
    QString message;
    bool ok = false;
    if (confirm) {
        // Asked before the remark box so that nobody types a remark only to be refused;
        // confirmLine checks again.
        if (const auto refusal = rowRefusal(*list, page->rights())) {
            showMessage(page, c.confirm, *refusal);
            return;
        }
        // Cancel in the remark box confirms without a remark.
        const QString remark = QInputDialog::getText(page, QStringLiteral("备注"), QString());
        ok = confirmLine(*list, c.column, page->rights(), person, remark, &message);
    } else {
        ok = undoConfirmation(*list, c.column, page->rights(), person, &message);
    }
    if (!ok)
        showMessage(page, confirm ? c.confirm : c.undo, message);
}

} // namespace

const QList<ConfirmationColumn> &confirmationColumns()
{
    static const QList<ConfirmationColumn> columns{
        {QStringLiteral("ypcfm"), QStringLiteral("产前样确认"), QStringLiteral("撤消产前样确认")},
        {QStringLiteral("ypggcfm"), QStringLiteral("规格确认"), QStringLiteral("撤消规格确认")},
        {QStringLiteral("fycfm"), QStringLiteral("封样确认"), QStringLiteral("撤消封样确认")},
    };
    return columns;
}

QString confirmationText(const QString &person, const QString &remark) { return kConfirmed + person + QLatin1Char('.') + remark; }

// For "已确认:AB.ok.2" the colon is at 3 and the first dot at 6, so two characters from 4 on give
// "AB"; later dots belong to the remark.
QString confirmerOf(const QString &text)
{
    const QString t = text.trimmed();
    const qsizetype colon = t.indexOf(QLatin1Char(':'));
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    if (colon < 0 || dot <= colon)
        return {};
    return t.mid(colon + 1, dot - colon - 1);
}

std::optional<QString> undoRefusal(const QString &text, const QString &person)
{
    // A text without a confirmer yields an empty name, which would equal an empty `person`; the
    // second test refuses that case.
    if (confirmerOf(text) != person || person.isEmpty())
        return QStringLiteral("你不是该项目的确认人，不能撤消确认...");
    return std::nullopt;
}

bool confirmLine(Dataset &purchaseList, const QString &column, const ItemRights &rights, const QString &person,
                 const QString &remark, QString *message)
{
    if (const auto refusal = rowRefusal(purchaseList, rights)) {
        *message = *refusal;
        return false;
    }
    return write(purchaseList, column, confirmationText(person, remark), message);
}

bool undoConfirmation(Dataset &purchaseList, const QString &column, const ItemRights &rights, const QString &person,
                      QString *message)
{
    if (const auto refusal = rowRefusal(purchaseList, rights)) {
        *message = *refusal;
        return false;
    }
    if (const auto refusal = undoRefusal(purchaseList.str(column), person)) {
        *message = *refusal;
        return false;
    }
    // The empty text makes the column count as unfilled, so the confirming item is offered again.
    return write(purchaseList, column, QString(), message);
}

void installConfirmations()
{
    // The lambdas copy `c`, so they don't depend on the loop's reference.
    for (const ConfirmationColumn &c : confirmationColumns()) {
        lists::registerPageMenuItem(105, {.caption = c.confirm, .run = [c](lists::GenericListPage *p) { run(p, c, true); },
                                          .shown = [c](lists::GenericListPage *p) { return !filled(p, c.column); }});
        lists::registerPageMenuItem(105, {.caption = c.undo, .run = [c](lists::GenericListPage *p) { run(p, c, false); },
                                          .shown = [c](lists::GenericListPage *p) { return filled(p, c.column); }});
    }
}

} // namespace kv::contracts
