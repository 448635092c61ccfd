/*
 * Holds the sample editor's decisions as functions that keep no state between calls: template
 * choice, output and withdrawal refusals, mail recipients and the making-sheet plan. A refusal
 * comes back as the message to show, and nullopt lets the command go on. The sheet plan only names
 * what to remove or move; of everything here, only the sample delete touches the database.
 */
#include "quotations/sample/samplelogic.h"

#include "data/engine/db.h"

#include <QHash>
#include <QSet>

namespace kv::quotations {

namespace {

// Both sides of an item comparison must pass through this key, so " a1 " and "A1" count as one
// item; a blank item gives an empty key.
QString itemKey(const QString &item) { return item.trimmed().toUpper(); }

} // namespace

// ---- print options -------------------------------------------------------------------------

const QStringList &sampleOptions()
{
    // The position is the option number that the template switch, isNotice and the mail functions
    // test, so a new entry in the middle would shift their meaning.
    static const QStringList options{QStringLiteral("寄样通知"), QStringLiteral("送样通知"), QStringLiteral("样品标签"),
                                     QStringLiteral("EMS"),      QStringLiteral("DHL"),      QStringLiteral("FedEx"),
                                     QStringLiteral("UPS"),      QStringLiteral("TNT"),      QStringLiteral("SF"),
                                     QStringLiteral("申通"),     QStringLiteral("样品发票")};
    return options;
}

QString sampleTemplateFile(int option)
{
    switch (option) {
    case 0: return QStringLiteral("mailadv.xml");
    case 1: return QStringLiteral("sendadv.xml");
    case 2: return QStringLiteral("samplelog.xml");
    case 10: return QStringLiteral("样品发票.xml");
    default: break;
    }
    // The courier forms carry the option's name.
    if (option < 0 || option >= sampleOptions().size())
        return {};
    // Options 3 to 9 arrive here, so renaming one also changes the file looked for: option 3 gives
    // "EMS.xml".
    return sampleOptions().at(option).trimmed() + QStringLiteral(".xml");
}

bool isNotice(int option) { return option == 0 || option == 1; }

std::optional<QString> sampleOutputRefusal(SampleCommand command, int option, bool approved, bool exportRight)
{
    using C = SampleCommand;
    const QString notApproved = QStringLiteral("请先审批后再打印.");
    switch (command) {
    case C::Preview:
        return std::nullopt;
    case C::TemplateDesign:
        if (!exportRight)
            return QStringLiteral("您没有修改的权限。");
        return std::nullopt;
    case C::Email:
    case C::Word:
        if (!isNotice(option))
            return QStringLiteral("没有该功能");
        // A notice still has to pass the approval and right checks below, whereas PrintEnvelope
        // enters there directly with any option.
        [[fallthrough]];
    case C::PrintEnvelope:
        if (!approved)
            return notApproved;
        if (!exportRight)
            return command == C::Word ? QStringLiteral("您没有导出数据的权限。") : QStringLiteral("您没有打印的权限。");
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<QString> sampleWithdrawRefusal(const QString &approver, const QString &currentUser)
{
    // The blank test keeps an empty user from matching an empty approver. Case counts in this
    // comparison.
    if (!currentUser.trimmed().isEmpty() && approver.trimmed() == currentUser.trimmed())
        return std::nullopt;
    return QStringLiteral("你不是该样品单的审批人，请原审批人:") + approver.trimmed() + QStringLiteral("撤消审批.");
}

// ---- mail ----------------------------------------------------------------------------------

QString sampleMailSubject(int option) { return option == 0 ? QStringLiteral("Sample Advice") : QStringLiteral("送样通知"); }

// Order matters: mailNotice passes the first address separately from the rest, and an empty list
// makes it return false.
QList<Recipient> sampleMailRecipients(int option)
{
    if (option == 0)
        return {Recipient::Customer, Recipient::Factory};
    if (option == 1)
        return {Recipient::Factory};
    return {};
}

// ---- making sheets -------------------------------------------------------------------------

SheetPlan planSheets(const QList<LineItem> &lines, const QStringList &deletedItems, const QStringList &sheetItems)
{
    QSet<QString> held, sheets;
    for (const LineItem &l : lines)
        if (!itemKey(l.now).isEmpty())
            held.insert(itemKey(l.now));
    QHash<QString, QString> spelled; // a sheet's item as it is stored
    for (const QString &s : sheetItems) {
        sheets.insert(itemKey(s));
        spelled.insert(itemKey(s), s);
    }
    SheetPlan plan;
    // Taking the key out of `sheets` keeps a repeated item from being listed twice.
    auto drop = [&](const QString &key) {
        if (key.isEmpty() || held.contains(key) || !sheets.contains(key))
            return;
        sheets.remove(key);
        plan.removed << spelled.value(key);
    };
    for (const LineItem &l : lines) {
        const QString from = itemKey(l.before), to = itemKey(l.now);
        if (from.isEmpty() || from == to || !sheets.contains(from) || held.contains(from))
            continue;
        // With the item cleared, or a sheet already at the new item, there is nowhere to move to,
        // so the old sheet goes.
        if (to.isEmpty() || sheets.contains(to)) {
            drop(from);
            continue;
        }
        // Updating the set at once lets only the first line take the sheet: for A1→B2 and A1→C3
        // with sheet A1, B2 gets it and C3 none.
        sheets.remove(from);
        sheets.insert(to);
        plan.moved << qMakePair(spelled.value(from), l.now.trimmed());
        spelled.insert(to, l.now.trimmed());
    }
    // Runs after the moves, so a sheet that a changed line took along is no longer found under its
    // deleted item.
    for (const QString &d : deletedItems)
        drop(itemKey(d));
    return plan;
}

// ---- the sample as a whole -------------------------------------------------------------------

bool deleteSampleRows(const Db &db, const QString &number, DbError *err)
{
    const QVariantMap p{{QStringLiteral("k"), number.trimmed()}};
    auto run = [&](const char *sql) { return db.exec(QString::fromUtf8(sql), p, err).has_value(); };
    // The chain stops at the first failing statement, leaving earlier deletes for the caller's
    // transaction to roll back.
    return run("delete from dayang where upper(bianhao)=upper(:k)")
        && run("delete from sampledetails where upper(bianhao)=upper(:k)")
        && run("delete from priceatch where upper(pricelist_id)=upper(:k) and category='样品'")
        && run("delete from sample where upper(bianhao)=upper(:k)");
}

} // namespace kv::quotations
