#pragma once
// Purchase lines and the export lines they are bought for. A purchase line names its export
// line by the export contract (`wxht`) and that line's number (`xvhao`, the export line's own
// id). Deleting an export line asks first and unlinks the purchase lines with the deletion; a
// purchase save never stores a link to an export line that no longer exists.
#include "contracts/contractcommon.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace kv {
class Dataset;
class Db;
struct DbError;
}

namespace kv::contracts {

// The purchase contracts, by number, with lines bought for the export line `xvhao` of the
// export contract `number`; empty when none (or with `err` when they cannot be read).
QStringList purchasesOfExportLine(const Db &db, const QString &number, const QVariant &xvhao, DbError *err);
// The question before the current line of `lines` (of contract `number`) is deleted:
// "该明细已下购货合同…，是否删除？" for a stored export line that purchase lines are bought
// for, else "删除一行？".
QString lineDeleteQuestion(const Dataset &lines, const QString &number, bool exportSide);
// Unlinks the purchase lines bought for the deleted lines of the export contract `number`
// (their `xvhao` emptied), inside the caller's transaction.
bool unlinkPurchasesOfDeletedLines(const Db &db, const QString &number, const QList<DeletedLine> &deleted, DbError *err);

// A purchase line about to be written with its link to an export line.
struct ExportLink {
    int row = -1;          // its place among the lines
    QString gsitem;
    QString exportContract;
    qlonglong xvhao = 0;
};
// The links of the lines with unwritten changes (the line's `wxht`, else the header's).
QList<ExportLink> pendingExportLinks(Dataset &lines, const QString &headerWxht);
// The first link whose export line no longer exists; nullopt when every one does (or with
// `err` when they cannot be read).
std::optional<ExportLink> firstDeadExportLink(const Db &db, const QList<ExportLink> &links, DbError *err);
// "第N行 商品… 对应的出口合同…的明细（行号…）已不存在" (no end).
QString deadExportLinkText(const ExportLink &link);
// Empties the line's link (`xvhao`), the line at `row` of `lines`.
void unlinkExportLine(Dataset &lines, int row);
// The check of a save inside its transaction: refused (explained, naming the line) when a
// link names an export line that no longer exists.
bool checkExportLinks(const Db &db, const QList<ExportLink> &links, DbError *err);

} // namespace kv::contracts
