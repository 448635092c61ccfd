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

#include <functional>
#include <optional>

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

// The rows of a bound query as a report source, its fields named by the query's columns and
// then `computed`, whose values `each` may set in each row (the row's values in the order of
// the names); null with *error when the query fails.
std::shared_ptr<MemoryDataSource> queryRows(const Db &db, const QString &sql, const QVariantMap &params, QString *error,
                                            const QStringList &computed = {},
                                            const std::function<void(QVariantList &row, const QStringList &names)> &each = {});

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
