#pragma once
// Pieces of the Excel outputs that fill a template's product rows (the quotation's, the
// contract's): the filling itself, the product pictures of the rows looked up in batches,
// and the carton text.
//
//   ExcelPhotoLookup photos(db, "select gsitem, photo from pricephoto where pricelist_id = :n"
//                                " and gsitem in (%1)", {{"n", number}}, codes);
//   pictures.product = [&photos](const QString &code) { return photos.take(code); };
#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "quotations/quotation/quotationexcel.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <span>

namespace kv::quotations {

// The photos of the codes a workbook asks for, read a batch of the next codes at a time
// (every value bound; codes compare without regard to case), so that neither a query per
// picture nor every photo at once is needed. `sql` selects the code and the photo, its "%1"
// the list of bound codes; `params` the query's other values.
class ExcelPhotoLookup {
public:
    ExcelPhotoLookup(const Db &db, const QString &sql, const QVariantMap &params, const QStringList &codes);
    // The photo of a code (empty when it has none); each is handed out once.
    QByteArray take(const QString &code);

private:
    static constexpr int kBatch = 50;
    void fetch(const QStringList &batch);

    Db db_;
    QString sql_;
    QVariantMap params_;
    QStringList order_;
    QHash<QString, int> position_;
    QSet<QString> fetched_;
    QHash<QString, QByteArray> cache_;
};

// A field that templates name and the column it comes from ("" for a field made by the
// output itself: 产品图片, 箱规).
struct ExcelField {
    const char *name;
    const char *column;
    FieldType type = FieldType::String;
};
QStringList excelFieldNames(std::span<const ExcelField> fields);
// The select list of the fields with a column ("column as name"), each column through
// `column` (as written when empty); the types of the fields not text are set on `ds`.
QString excelSelectList(std::span<const ExcelField> fields, Dataset &ds, const std::function<QString(const QString &)> &column = {});
// The values of the first row of `ds` by `names` (nulls when it has none).
QVariantList excelRowValues(const Dataset &ds, const QStringList &names);
// One row of values per record of `products` (opened with excelSelectList), in the order of
// `fields`: 产品图片 the picture marker of 公司货号, 箱规 the carton of 外箱长, 外箱宽 and
// 外箱高 in `metric`, a field that `hidden` names empty, the others as read.
QList<QVariantList> excelProductRows(const Dataset &products, std::span<const ExcelField> fields, const QString &metric,
                                     const std::function<bool(const QString &field)> &hidden);

// 箱规 of a line in its measurement system (rules::cartonSpec); empty when it has no sizes.
QString excelCartonText(const QVariant &length, const QVariant &width, const QVariant &height, const QString &metric);

// The picture marker of a product row: "产品图片" and the code.
QString excelPictureMarker(const QVariant &code);

// What a document gives its template: the header (alias Main), its company (Company, with
// the logo and the seal, GetExcelCompany), the product rows (Product on the range "Details")
// and where their pictures come from.
struct ExcelFill {
    ExcelTemplate tmpl;
    QString iniPath;         // excel.ini: the picture box of the template's section
    QString target;          // the workbook written (.xlsx forced)
    QString companyId;
    QStringList mainFields;
    QVariantList mainValues;
    QStringList productFields;
    QList<QVariantList> rows;
    QStringList codeFields;  // the product fields whose values are picture codes
    QString photoSql;        // ExcelPhotoLookup's query and values
    QVariantMap photoParams;
};
// Fills the template into the target. Reports each row to `progress` (may be null) and stops
// when it is cancelled; nothing is written at the target unless everything succeeds.
ExcelExportResult fillExcelTemplate(PrintHub &hub, const ExcelFill &fill, ProgressSink *progress);
// A database failure as the result's message.
QString excelDbError(const DbError &e);

} // namespace kv::quotations
