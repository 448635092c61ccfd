/*
 * Works out the next forecast month, accepts or refuses company pictures, and writes the code
 * tables. The month and picture functions change only the dataset; the changes are written later
 * through writeCodeTable(). saveCodeTables() wraps that same function once per table for
 * writeTogether(), so saving one table and saving them all apply the same checks.
 */
#include "exchange/codetables/codetableslogic.h"

#include "data/engine/dataset.h"
#include "data/rules/hscode.h"
#include "data/rules/utils.h"
#include "data/engine/writegroup.h"

#include <QBuffer>
#include <QImageReader>

namespace kv::codetables {

const std::array<QString, 6> &forwardRateFields()
{
    static const std::array<QString, 6> f = {QStringLiteral("usd"), QStringLiteral("jpy"), QStringLiteral("eur"),
                                             QStringLiteral("hkd"), QStringLiteral("gbp"), QStringLiteral("aud")};
    return f;
}

ForwardMonth nextForwardMonth(const std::optional<ForwardMonth> &latest)
{
    if (!latest)
        return {};
    ForwardMonth next = *latest;
    // Month 12 of 2024 gives month 1 of 2025; a stored month above 12 rolls over in the same way.
    if (latest->month >= 12) {
        next.year = latest->year + 1;
        next.month = 1;
    } else {
        next.month = latest->month + 1;
    }
    return next;
}

std::optional<ForwardMonth> latestForwardMonth(Dataset &yqrate)
{
    if (!yqrate.isOpen())
        return std::nullopt;
    const int n = yqrate.recordCount();
    const int year = yqrate.fieldIndex(QStringLiteral("nian")), month = yqrate.fieldIndex(QStringLiteral("yue"));
    std::array<int, 6> rate{};
    for (size_t i = 0; i < rate.size(); ++i)
        rate[i] = yqrate.fieldIndex(forwardRateFields()[i]);
    std::optional<ForwardMonth> latest;
    for (int r = 0; r < n; ++r) {
        ForwardMonth m;
        m.year = yqrate.valueAt(r, year).toInt();
        m.month = yqrate.valueAt(r, month).toInt();
        // Year decides before month, so 2025/1 beats 2024/12. On an equal month the row met first
        // stays, and its rates are the ones carried forward.
        if (latest && (m.year < latest->year || (m.year == latest->year && m.month <= latest->month)))
            continue;
        for (size_t i = 0; i < rate.size(); ++i)
            m.rates[i] = yqrate.valueAt(r, rate[i]).toDouble();
        latest = m;
    }
    return latest;
}

void appendNextForwardMonth(Dataset &yqrate)
{
    // A row still being edited is posted first so that it counts towards the latest month; if it
    // cannot be posted, nothing is appended.
    if (!yqrate.isOpen() || !yqrate.post())
        return;
    const ForwardMonth m = nextForwardMonth(latestForwardMonth(yqrate));
    yqrate.append();
    yqrate.setValue(QStringLiteral("nian"), m.year);
    yqrate.setValue(QStringLiteral("yue"), m.month);
    for (size_t i = 0; i < m.rates.size(); ++i)
        yqrate.setValue(forwardRateFields()[i], m.rates[i]);
}

bool isBitmap(const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setDecideFormatFromContent(false);
    // canRead() looks only at the start of the data, so the image is decoded too: a BMP header
    // with unreadable content is refused.
    return reader.canRead() && !reader.read().isNull();
}

QString notBitmapText() { return QString::fromUtf8("所选文件不是有效的位图(BMP)文件，公司资料未作修改。"); }

bool storeCompanyPicture(Dataset &company, const QString &field, const QByteArray &bytes, QString *message)
{
    if (!company.isOpen() || company.recNo() < 0) {
        *message = QString::fromUtf8("没有当前的公司资料。");
        return false;
    }
    if (!isBitmap(bytes)) {
        *message = notBitmapText();
        return false;
    }
    company.setValue(field, bytes);
    return true;
}

bool writeCodeTable(const CodeTable &t, DbError *err)
{
    Dataset *ds = t.dataset;
    if (!ds || !ds->isOpen())
        return true;
    // Must come before the check of required fields, which would otherwise refuse the save because
    // of a blank new row.
    rules::dropEmptyNewRows(*ds, t.fields);
    if (const auto missing = rules::emptyRequiredField(*ds, t.required)) {
        *err = {*missing, {}, false, true};
        return false;
    }
    return t.hsCodes ? rules::saveHsCodes(*ds, true, err) : ds->updateBatch(err);
}

bool saveCodeTables(const Db &db, const QList<CodeTable> &tables, QString *failed, DbError *err)
{
    QList<GroupWrite> writes;
    for (const CodeTable &t : tables) {
        Dataset *ds = t.dataset;
        if (!ds)
            continue;
        // Each closure holds its own copy of the table's description, but the dataset is shared by
        // pointer and must outlive the write.
        writes.append({t.caption, [t](DbError *e) { return writeCodeTable(t, e); }});
    }
    return writeTogether(db, writes, failed, err);
}

} // namespace kv::codetables
