#pragma once
// The reports' data read from the business database: the pictures of a report read from their
// rows when their pages are drawn (the rows of one table in one statement), the rows of bound
// queries as report sources and the links of a report read in order.
//
//   auto pictures = report::databasePictures(db);
//   row["photo"] = report::pictureRef(pictures, "orderdetails", {"id", "category"}, {id, category}, "photo");
#include "data/engine/db.h"
#include "platform/report/reportpicturereader.h"

#include <functional>
#include <optional>

namespace kv::report {

// The pictures of a report's references read from their tables' rows.
std::shared_ptr<PictureReader> databasePictures(const Db &db);

// The columns of `table` but `hidden` for a report's query, each after `alias.`; with
// `pictureLengths` its picture (blob) columns as their length in bytes, under their own names,
// for PictureRows.
QString tableColumns(const QString &table, const QString &alias, const QStringList &hidden, bool pictureLengths);
// The picture (blob) columns of `table`.
QStringList pictureColumns(const QString &table);

// The rows of a bound query as a report source, its fields named by the query's columns and
// then `computed`, whose values `each` may set in each row (the row's values in the order of
// the names); null with *error when the query fails.
std::shared_ptr<MemoryDataSource> queryRows(const Db &db, const QString &sql, const QVariantMap &params, QString *error,
                                            const QStringList &computed = {},
                                            const std::function<void(QVariantList &row, const QStringList &names)> &each = {});

// One link of a report's data read by a bound query; with `pictures` its picture columns are
// read by reference when the report draws them.
struct LinkRead {
    const char *link;
    QString sql;
    QVariantMap params;
    std::optional<PictureRows::Pictures> pictures = {};
};
// Reads the links in order and appends each under its name; the first failure stops (false
// with *error).
bool readLinks(const Db &db, const QList<LinkRead> &reads, QList<QPair<QString, std::shared_ptr<DataSource>>> *links, QString *error);

} // namespace kv::report
