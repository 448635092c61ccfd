/*
 * Keeps the links from purchase lines to export lines consistent in both directions. On the export
 * side it finds the purchase contracts behind a line, words the delete question and empties the
 * links of deleted lines. On the purchase side pendingExportLinks() gathers the links of changed
 * lines, firstDeadExportLink() compares them with the stored export lines, and checkExportLinks()
 * turns a dead one into a refusal. Both sides take a line's `xvhao` as its number and fall back on
 * or also accept its `id`.
 */
#include "contracts/exportlinks.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"

#include <QHash>
#include <QSet>

namespace kv::contracts {

namespace {

// Invalid, null and 0 all mean "no link"; text that is not a number converts to 0 and counts as
// none too.
bool isLink(const QVariant &xvhao) { return xvhao.isValid() && !xvhao.isNull() && xvhao.toLongLong() != 0; }

} // namespace

QStringList purchasesOfExportLine(const Db &db, const QString &number, const QVariant &xvhao, DbError *err)
{
    QStringList names;
    if (!isLink(xvhao) || number.trimmed().isEmpty())
        return names;
    // The last condition leaves out the export contract's own lines, even where their `wxht` holds
    // its own number.
    auto q = db.exec(QStringLiteral("select distinct cntr_id from cdetails where wxht=:c and xvhao=:x and cntr_id<>:c order by cntr_id"),
                     {{QStringLiteral("c"), number}, {QStringLiteral("x"), xvhao.toLongLong()}}, err);
    while (q && q->next())
        names << q->value(0).toString().trimmed();
    return names;
}

QString lineDeleteQuestion(const Dataset &lines, const QString &number, bool exportSide)
{
    const QString plain = QStringLiteral("删除一行？");
    // An inserted line is not stored yet, so it gets the plain question without a query.
    if (!exportSide || !lines.isOpen() || lines.isEmpty() || lines.rowStatus() == RowStatus::Inserted)
        return plain;
    const QVariant xvhao = lines.value(QStringLiteral("xvhao"));
    // An export line without an `xvhao` is looked up by its id: with `xvhao` 0 and id 57 the
    // search is for 57.
    const QStringList purchases = purchasesOfExportLine(lines.db(), number, isLink(xvhao) ? xvhao : lines.value(QStringLiteral("id")), nullptr);
    return purchases.isEmpty() ? plain : QStringLiteral("该明细已下购货合同%1，是否删除？").arg(purchases.join(QStringLiteral("、")));
}

bool unlinkPurchasesOfDeletedLines(const Db &db, const QString &number, const QList<DeletedLine> &deleted, DbError *err)
{
    for (const DeletedLine &l : deleted) {
        // With neither number there is nothing a purchase line could refer to.
        if (!isLink(l.xvhao) && !isLink(l.id))
            continue;
        const QVariantMap p{{QStringLiteral("c"), number}, {QStringLiteral("x"), isLink(l.xvhao) ? l.xvhao.toLongLong() : l.id.toLongLong()}};
        // Stops at the first failure with earlier updates already executed; undoing them is up to
        // the caller's transaction.
        if (!db.exec(QStringLiteral("update cdetails set xvhao=null where wxht=:c and xvhao=:x and cntr_id<>:c"), p, err))
            return false;
    }
    return true;
}

QList<ExportLink> pendingExportLinks(Dataset &lines, const QString &headerWxht)
{
    QList<ExportLink> links;
    if (!lines.isOpen())
        return links;
    // rowStatus() speaks of the current row, so the loop has to move the cursor; this remembers
    // where to put it back.
    const int keep = lines.recNo();
    const int xvhao = lines.fieldIndex(QStringLiteral("xvhao")), wxhtField = lines.fieldIndex(QStringLiteral("wxht")),
              gsitem = lines.fieldIndex(QStringLiteral("gsitem"));
    {
        // Stepping through the lines for their state only: nothing that shows them follows.
        const Dataset::ControlsDisabled quiet(lines);
        for (int i = 0; i < lines.recordCount(); ++i) {
            if (!lines.moveTo(i) || lines.rowStatus() == RowStatus::Unchanged)
                continue;
            const QVariant link = lines.valueAt(i, xvhao);
            if (!isLink(link))
                continue;
            QString wxht = lines.valueAt(i, wxhtField).toString().trimmed();
            if (wxht.isEmpty())
                wxht = headerWxht.trimmed();
            if (!wxht.isEmpty())
                links.append({i, lines.valueAt(i, gsitem).toString().trimmed(), wxht, link.toLongLong()});
        }
        // With no valid starting row the cursor is not moved back.
        if (keep >= 0 && keep < lines.recordCount())
            lines.moveTo(keep);
    }
    return links;
}

std::optional<ExportLink> firstDeadExportLink(const Db &db, const QList<ExportLink> &links, DbError *err)
{
    // One read per export contract: the numbers its lines answer to (their ids and numbers).
    QHash<QString, QSet<qlonglong>> numbers;
    for (const ExportLink &l : links) {
        // Lines of the same export contract share one query: ten links into two contracts cost two
        // reads.
        if (!numbers.contains(l.exportContract)) {
            QSet<qlonglong> &known = numbers[l.exportContract];
            auto q = db.exec(QStringLiteral("select id, xvhao from cdetails where cntr_id=:w"), {{QStringLiteral("w"), l.exportContract}}, err);
            if (!q)
                return std::nullopt;
            while (q->next()) {
                known.insert(q->value(0).toLongLong());
                // A line with id 57 and `xvhao` 12 answers to both 57 and 12; a null `xvhao` is
                // skipped, as it would otherwise add 0.
                if (!q->value(1).isNull())
                    known.insert(q->value(1).toLongLong());
            }
        }
        if (!numbers.value(l.exportContract).contains(l.xvhao))
            return l;
    }
    // The same result as after a failed read, so callers must look at `err` to tell the two apart.
    return std::nullopt;
}

QString deadExportLinkText(const ExportLink &link)
{
    return QStringLiteral("第%1行商品%2对应的出口合同%3的明细（行号%4）已不存在")
        .arg(link.row + 1)
        .arg(link.gsitem, link.exportContract)
        .arg(link.xvhao);
}

void unlinkExportLine(Dataset &lines, int row)
{
    // setValue() writes to the current row, so the move comes first; the cursor stays on `row`
    // afterwards.
    if (!lines.moveTo(row))
        return;
    lines.setValue(QStringLiteral("xvhao"), QVariant());
    lines.post();
}

bool checkExportLinks(const Db &db, const QList<ExportLink> &links, DbError *err)
{
    // A local error makes a failed read detectable even when the caller passes no `err`. It has to
    // be tested before `dead`, since an empty result alone would let the save through.
    DbError readErr;
    const auto dead = firstDeadExportLink(db, links, &readErr);
    if (readErr.isSet()) {
        if (err)
            *err = readErr;
        return false;
    }
    if (!dead)
        return true;
    if (err) {
        *err = {deadExportLinkText(*dead) + QStringLiteral("，未保存。"), {}};
        err->explained = true;
    }
    return false;
}

} // namespace kv::contracts
