#pragma once
// Pictures of a report read from the database when their pages are drawn (see PictureRef):
// the data of a report names each picture by its row's key and column, and this reader reads
// the pictures of the next pages together, the rows of one table in one statement.
//
//   auto pictures = report::databasePictures(db);
//   row["photo"] = report::pictureRef(pictures, "orderdetails", {"id", "category"}, {id, category}, "photo");
#include "data/engine/db.h"
#include "platform/report/reportdata.h"
#include "platform/report/reportpages.h"

namespace kv::report {

std::shared_ptr<PictureReader> databasePictures(const Db &db);

// A reference to the picture in `column` of the row of `table` whose key columns hold `key`,
// as a field's value.
QVariant pictureRef(const std::shared_ptr<PictureReader> &reader, const QString &table, const QStringList &keyColumns,
                    const QVariantList &key, const QString &column);

// The columns of `table` for a report's query, each after `alias.`: its picture (blob) columns
// as their length in bytes, under their own names, for referPictures().
QString columnsWithPictureLengths(const QString &table, const QString &alias);
// The picture (blob) columns of `table`.
QStringList pictureColumns(const QString &table);

// In the rows of a report's data, the fields `pictures` (the pictures' lengths, as the query
// read them) become references to the same columns of the row of `table` whose key columns
// hold the row's fields `keyFields`; a row without a picture keeps null.
void referPictures(MemoryDataSource &rows, const std::shared_ptr<PictureReader> &reader, const QString &table,
                   const QStringList &keyColumns, const QStringList &keyFields, const QStringList &pictures);

} // namespace kv::report
