#pragma once
// The rules of the "代码维护" window, without the window: the next month of the RMB
// forward-rate forecast, the company pictures, and the write of every table in one
// transaction.
#include "data/engine/db.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QString>
#include <array>
#include <optional>

namespace kv {
class Dataset;
}

namespace kv::codetables {

// ---- RMB forward-rate forecast (table yqrate) ----------------------------------------------

// The rate columns, in order: usd, jpy, eur, hkd, gbp, aud.
const std::array<QString, 6> &forwardRateFields();

struct ForwardMonth {
    int year = 0;
    int month = 1;
    std::array<double, 6> rates{}; // in the order of forwardRateFields()
    bool operator==(const ForwardMonth &o) const { return year == o.year && month == o.month && rates == o.rates; }
};

// The month after `latest` with the same rates: January of the next year after December.
// Without any month: year 0, month 1 and rates 0, for the user to fill in.
ForwardMonth nextForwardMonth(const std::optional<ForwardMonth> &latest);
// The latest month among the rows of `yqrate` (by year, then month); nullopt without rows.
std::optional<ForwardMonth> latestForwardMonth(Dataset &yqrate);
// "添加": appends the month after the latest one (not written).
void appendNextForwardMonth(Dataset &yqrate);

// ---- company pictures -------------------------------------------------------------------

// True when `bytes` decode as a Windows bitmap (BMP).
bool isBitmap(const QByteArray &bytes);
QString notBitmapText(); // "所选文件不是有效的位图(BMP)文件，公司资料未作修改。"
// Stores the bitmap bytes as loaded into the company's picture field ("biaozhi" or
// "signature"); bytes that are not a bitmap change nothing and give *message.
bool storeCompanyPicture(Dataset &company, const QString &field, const QByteArray &bytes, QString *message);

// ---- closing ---------------------------------------------------------------------------------

// A table of the window: the name the user knows it by and its dataset. The HS codes are
// written with their rate spread (rules::saveHsCodes).
struct CodeTable {
    QString caption;
    Dataset *dataset = nullptr;
    bool hsCodes = false;
    QList<QPair<QString, QString>> required; // (field, caption) that a written row must have
    QStringList fields;                       // what a user fills in: a new row with none is dropped
};
// Writes the pending rows of every table in one transaction, in the order given. New rows
// left empty are dropped first; a row without a required field refuses the write with the
// row and the field named. On a failure nothing is written, every table keeps its edits,
// `failed` names the table.
bool saveCodeTables(const Db &db, const QList<CodeTable> &tables, QString *failed, DbError *err);
// The same for one table (the "保存" of the forward rates and of the HS codes).
bool writeCodeTable(const CodeTable &table, DbError *err);

} // namespace kv::codetables
