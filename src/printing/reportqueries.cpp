/*
 * Turns database rows into what the report engine draws from: row sources filled by bound queries,
 * and picture bytes fetched later from the rows that hold them. A caller can build its column list
 * with tableColumns and pass the finished SQL through queryRows or readLinks, which wraps a link's
 * rows when it has pictures. The picture reader groups the references of one call by table and key
 * columns, reads them in fixed-size slices and answers in the order they were given. Failures come
 * back as text, in *error for queries and in each result for pictures, so one lost picture does
 * not stop the others.
 */
#include "printing/reportqueries.h"

#include "data/engine/schema.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <map>

namespace kv::report {

namespace {

// Rows read by one statement; a shorter list repeats its last row, so that every read of a
// table has one text, prepared once.
constexpr int kRowsPerRead = 16;

// Joins the key's values with the separator U+001F, so that the keys (1, 23) and (12, 3) give
// different texts. A reference's key and the key read back from its row must give the same text
// here, or the picture counts as not found.
QString keyText(const QVariantList &key)
{
    QStringList parts;
    for (const QVariant &v : key)
        parts << v.toString();
    return parts.join(u'\x1f');
}

class DbPictureReader : public PictureReader {
public:
    explicit DbPictureReader(const Db &db) : db_(db) {}

    std::vector<Result> read(const std::vector<const PictureRef *> &refs) override
    {
        // One result for each reference at the same index; readRows fills them in place, whatever
        // order the groups are read in.
        std::vector<Result> out(refs.size());
        // The references by table and key columns, each row once.
        std::map<std::pair<QString, QStringList>, std::vector<size_t>> groups;
        for (size_t i = 0; i < refs.size(); ++i)
            groups[{refs[i]->table, refs[i]->keyColumns}].push_back(i);
        for (const auto &[table, members] : groups) {
            QStringList rows; // key texts in order of first use
            std::map<QString, QVariantList> keys;
            for (size_t i : members) {
                const QString k = keyText(refs[i]->key);
                // A key already seen is not added again, so two pictures of one row are fetched by
                // one read of that row.
                if (keys.emplace(k, refs[i]->key).second)
                    rows << k;
            }
            // 40 different rows are read as slices of 16, 16 and 8.
            for (qsizetype from = 0; from < rows.size(); from += kRowsPerRead)
                readRows(table.first, table.second, rows.mid(from, kRowsPerRead), keys, refs, members, &out);
        }
        return out;
    }

private:
    // Reads the pictures of `rows` (key texts) that the references among `members` ask for.
    void readRows(const QString &table, const QStringList &keyColumns, const QStringList &rows,
                  const std::map<QString, QVariantList> &keys, const std::vector<const PictureRef *> &refs,
                  const std::vector<size_t> &members, std::vector<Result> *out)
    {
        QStringList columns;
        std::vector<size_t> asked;
        // Only the references whose row is in this slice are answered here; the group's others
        // belong to another slice.
        for (size_t i : members)
            if (rows.contains(keyText(refs[i]->key))) {
                asked.push_back(i);
                if (!columns.contains(refs[i]->column))
                    columns << refs[i]->column;
            }
        // Sorted so that the order in which the references name their columns does not change the
        // statement's text.
        columns.sort();
        QStringList select, where;
        for (const QString &c : keyColumns)
            select << sql::ident(c);
        for (const QString &c : columns)
            select << sql::ident(c);
        QVariantMap params;
        for (int r = 0; r < kRowsPerRead; ++r) {
            // With 3 rows, r = 0, 1, 2 take their own key and r = 3 to 15 repeat the third. The
            // repeated conditions are joined by "or", so they return no row twice. The slice is
            // never empty, as read() only starts one below the row count.
            const QVariantList &key = keys.at(rows.at(std::min(r, int(rows.size()) - 1)));
            QStringList match;
            for (int c = 0; c < keyColumns.size(); ++c) {
                const QString name = QStringLiteral("k%1_%2").arg(r).arg(c);
                match << sql::ident(keyColumns.at(c)) + QStringLiteral("=:") + name;
                params.insert(name, key.value(c));
            }
            where << (keyColumns.size() == 1 ? match.first() : QLatin1Char('(') + match.join(QStringLiteral(" and ")) + QLatin1Char(')'));
        }
        // For the keys id and category the condition has the form (id=:k0_0 and category=:k0_1) or
        // (id=:k1_0 and category=:k1_1), on to k15.
        const QString text = QStringLiteral("select %1 from %2 where %3")
                                 .arg(select.join(QStringLiteral(", ")), sql::ident(table), where.join(QStringLiteral(" or ")));
        DbError err;
        auto q = db_.exec(text, params, &err);
        std::map<QString, QVariantList> found; // key text → the row's pictures (first row of a key)
        if (q) {
            const int nk = int(keyColumns.size());
            while (q->next()) {
                QVariantList key;
                // The key columns were selected first: cells 0 to nk-1 are the key, and the
                // pictures start at nk.
                for (int c = 0; c < nk; ++c)
                    key << q->value(c);
                QVariantList pictures;
                for (int c = 0; c < columns.size(); ++c)
                    pictures << q->value(nk + c);
                found.emplace(keyText(key), pictures);
            }
        }
        for (size_t i : asked) {
            Result &res = (*out)[i];
            // A failed statement gives every reference of the slice the same reason; the other
            // slices are still read.
            if (!q) {
                res.why = err.message;
                continue;
            }
            const auto row = found.find(keyText(refs[i]->key));
            if (row == found.end()) {
                res.why = QStringLiteral("记录已不存在");
                continue;
            }
            // The column's place in the sorted list is its place in the row's pictures. A null and
            // a zero-length picture both come out as empty bytes and get the same reason.
            res.bytes = row->second.value(int(columns.indexOf(refs[i]->column))).toByteArray();
            if (res.bytes.isEmpty())
                res.why = QStringLiteral("图片已被删除");
        }
    }

    // Held by value, since the reader is handed out as a shared pointer and can outlive the
    // reference it was made from.
    Db db_;
};

} // namespace

std::shared_ptr<PictureReader> databasePictures(const Db &db) { return std::make_shared<DbPictureReader>(db); }

QString tableColumns(const QString &table, const QString &alias, const QStringList &hidden, bool pictureLengths)
{
    QStringList cols;
    // A table the schema does not know gives an empty string, not an error.
    if (const schema::Table *t = schema::Schema::business().table(table))
        for (const schema::Column &c : t->columns) {
            if (hidden.contains(c.name, Qt::CaseInsensitive))
                continue;
            const QString name = schema::sqlName(c.name);
            // With alias d and a blob whose SQL name is photo this gives "length(d.photo) as
            // photo", so the query does not carry the picture's bytes.
            cols << (pictureLengths && c.type == schema::ColType::Blob ? QStringLiteral("length(%1.%2) as %2").arg(alias, name) : alias + u'.' + name);
        }
    return cols.join(QStringLiteral(", "));
}

std::shared_ptr<MemoryDataSource> queryRows(const Db &db, const QString &sql, const QVariantMap &params, QString *error,
                                            const QStringList &computed,
                                            const std::function<void(QVariantList &row, const QStringList &names)> &each)
{
    DbError err;
    auto q = db.exec(sql, params, &err);
    if (!q) {
        if (error)
            *error = err.message;
        return nullptr;
    }
    // The names come from the result's record and not from a row, so a query without rows still
    // yields a source with all its fields.
    const QSqlRecord columns = q->record();
    QStringList names;
    for (int c = 0; c < columns.count(); ++c)
        names << columns.fieldName(c);
    const QStringList all = names + computed;
    auto out = std::make_shared<MemoryDataSource>(all);
    while (q->next()) {
        QVariantList row;
        row.reserve(all.size());
        for (int c = 0; c < names.size(); ++c)
            row.append(q->value(c));
        // Adds empty cells for the computed fields: after 5 query columns, 2 computed ones are at
        // indexes 5 and 6 for `each` to set.
        row.resize(all.size());
        if (each)
            each(row, all);
        out->addRow(row);
    }
    return out;
}

bool readLinks(const Db &db, const QList<LinkRead> &reads, QList<QPair<QString, std::shared_ptr<DataSource>>> *links, QString *error)
{
    // Links read before a failure stay in *links, so after false the list can be partly filled.
    for (const LinkRead &r : reads) {
        const auto rows = queryRows(db, r.sql, r.params, error);
        if (!rows)
            return false;
        if (r.pictures)
            links->append({QString::fromLatin1(r.link), std::make_shared<PictureRows>(rows, *r.pictures)});
        else
            links->append({QString::fromLatin1(r.link), rows});
    }
    return true;
}

QStringList pictureColumns(const QString &table)
{
    QStringList cols;
    if (const schema::Table *t = schema::Schema::business().table(table))
        for (const schema::Column &c : t->columns)
            if (c.type == schema::ColType::Blob)
                cols << c.name;
    return cols;
}

} // namespace kv::report
