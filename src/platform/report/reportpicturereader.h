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

// The columns of `table` but `hidden` for a report's query, each after `alias.`; with
// `pictureLengths` its picture (blob) columns as their length in bytes, under their own names,
// for PictureRows.
QString tableColumns(const QString &table, const QString &alias, const QStringList &hidden, bool pictureLengths);
// The picture (blob) columns of `table`.
QStringList pictureColumns(const QString &table);

// The rows of a bound query as a report source, its fields named by the query's columns; null
// with *error when the query fails.
std::shared_ptr<MemoryDataSource> queryRows(const Db &db, const QString &sql, const QVariantMap &params, QString *error);

// Rows of a report's data whose fields `pictures` hold the pictures' lengths (as the query read
// them), shown as references to the same columns of the row of `table` whose key columns hold
// the row's fields `keyFields`; a row without a picture shows null. Every other field and call
// goes to the rows as they are.
class PictureRows : public DataSource {
public:
    struct Pictures {
        std::shared_ptr<PictureReader> reader;
        QString table;
        QStringList keyColumns;
        QStringList keyFields;
        QStringList columns;
    };
    PictureRows(std::shared_ptr<DataSource> rows, Pictures pictures);

    int rowCount() const override { return rows_->rowCount(); }
    int fieldIndex(const QString &name) const override { return rows_->fieldIndex(name); }
    QVariant value(int row, int field) const override;
    QStringList fieldNames() const override { return rows_->fieldNames(); }
    void setCurrentRow(int row) override { rows_->setCurrentRow(row); }
    void refresh() override;

private:
    std::shared_ptr<DataSource> rows_;
    Pictures p_;
    QList<int> keys_;           // the key fields' indexes in the rows
    QHash<int, QString> columns_; // field index → picture column
};

} // namespace kv::report
