#pragma once
// Pictures of a report read when their pages are drawn (see PictureRef): the data of a report
// names each picture by its row's key and column, and a PictureReader (reportdata.h) reads the
// pictures of the next pages together. The reader over the business database, the report
// queries and the links read by them are the print hub's (printing/reportqueries.h).
//
//   row["photo"] = report::pictureRef(pictures, "orderdetails", {"id", "category"}, {id, category}, "photo");
#include "platform/report/reportdata.h"
#include "platform/report/reportpages.h"

namespace kv::report {

// A reference to the picture in `column` of the row of `table` whose key columns hold `key`,
// as a field's value.
QVariant pictureRef(const std::shared_ptr<PictureReader> &reader, const QString &table, const QStringList &keyColumns,
                    const QVariantList &key, const QString &column);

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
