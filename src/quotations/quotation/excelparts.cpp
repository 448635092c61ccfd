/*
 * Fills an Excel template with one document: its header values, its company with logo and seal,
 * and one range row per product, then saves the workbook and reports the outcome. The field
 * helpers keep one order throughout, so the names and the values of a row match by index. Picture
 * cells carry only a marker with the product code; the photo itself is read when the filler asks
 * for that code. ExcelPhotoLookup answers those requests from a cache that it refills in batches
 * of upcoming codes.
 */
#include "quotations/quotation/excelparts.h"

#include "data/engine/dataset.h"
#include "data/engine/progresssink.h"
#include "data/rules/commodity.h"
#include "platform/excel/excelini.h"
#include "platform/excel/templatefiller.h"
#include "printing/printhub.h"

namespace kv::quotations {

// Keeps the first spelling of each code and drops blanks and repeats: "A1", "", "a1", "B2" leave
// A1 at position 0 and B2 at position 1.
ExcelPhotoLookup::ExcelPhotoLookup(const Db &db, const QString &sql, const QVariantMap &params, const QStringList &codes)
    : db_(db), sql_(sql), params_(params)
{
    for (const QString &c : codes)
        if (!c.isEmpty() && !position_.contains(c.toCaseFolded())) {
            // The size before the append is the index the code is about to get, so the insert has
            // to come first.
            position_.insert(c.toCaseFolded(), int(order_.size()));
            order_ << c;
        }
}

QByteArray ExcelPhotoLookup::take(const QString &code)
{
    const QString key = code.toCaseFolded();
    // Tests what was asked for, not what was found, so a code without a photo is queried once and
    // a code already handed out comes back empty.
    if (!fetched_.contains(key)) {
        QStringList batch{code};
        // Fills the batch with the codes that follow this one. With 120 codes, asking for the
        // first reads positions 0 to 49. A code outside the list starts past the end and is read
        // alone.
        for (int i = position_.value(key, int(order_.size())) + 1; i < order_.size() && batch.size() < kBatch; ++i)
            if (!fetched_.contains(order_.at(i).toCaseFolded()))
                batch << order_.at(i);
        fetch(batch);
    }
    return cache_.take(key);
}

void ExcelPhotoLookup::fetch(const QStringList &batch)
{
    QVariantMap params = params_;
    QStringList names;
    for (int i = 0; i < batch.size(); ++i) {
        // Two codes give ":c0, :c1" in place of "%1"; the names in `params` go without the colon.
        names << QStringLiteral(":c%1").arg(i);
        params.insert(QStringLiteral("c%1").arg(i), batch.at(i));
        fetched_.insert(batch.at(i).toCaseFolded());
    }
    DbError e;
    auto q = db_.exec(sql_.arg(names.join(QStringLiteral(", "))), params, &e);
    while (q && q->next()) {
        const QString key = q->value(0).toString().trimmed().toCaseFolded();
        const QByteArray photo = q->value(1).toByteArray();
        // The first photo that is not empty wins; an empty one does not block a later row of the
        // same code.
        if (!photo.isEmpty() && !cache_.contains(key))
            cache_.insert(key, photo);
    }
}

// One missing size counts as 0; only when all three are null is the text empty.
QString excelCartonText(const QVariant &length, const QVariant &width, const QVariant &height, const QString &metric)
{
    if (length.isNull() && width.isNull() && height.isNull())
        return {};
    auto number = [](const QVariant &v) { return v.isNull() ? 0.0 : v.toDouble(); };
    return rules::cartonSpec(number(length), number(width), number(height), metric);
}

// Fields without a column are included too, as excelProductRows gives them a value at the same
// index.
QStringList excelFieldNames(std::span<const ExcelField> fields)
{
    QStringList l;
    for (const ExcelField &f : fields)
        l << QString::fromUtf8(f.name);
    return l;
}

QString excelSelectList(std::span<const ExcelField> fields, Dataset &ds, const std::function<QString(const QString &)> &column)
{
    QStringList cols;
    for (const ExcelField &f : fields) {
        if (!*f.column)
            continue;
        const QString name = QString::fromUtf8(f.name), from = QString::fromUtf8(f.column);
        cols << (column ? column(from) : from) + QStringLiteral(" as ") + name;
        if (f.type != FieldType::String)
            ds.setFieldType(name, f.type);
    }
    return cols.join(QStringLiteral(", "));
}

// An empty dataset still yields one null per name, so names and values stay equally long.
QVariantList excelRowValues(const Dataset &ds, const QStringList &names)
{
    QVariantList values;
    for (const QString &f : names)
        values << (ds.isEmpty() ? QVariant() : ds.value(f));
    return values;
}

QList<QVariantList> excelProductRows(const Dataset &p, std::span<const ExcelField> fields, const QString &metric,
                                     const std::function<bool(const QString &field)> &hidden)
{
    QList<QVariantList> rows;
    const int count = p.recordCount();
    auto at = [&](int r, const char *field) { return p.valueAt(r, p.fieldIndex(QString::fromUtf8(field))); };
    for (int r = 0; r < count; ++r) {
        QVariantList row;
        for (const ExcelField &f : fields) {
            const QString field = QString::fromUtf8(f.name);
            QVariant v;
            // The two made-up fields are handled before `hidden` is consulted, so hiding 公司货号
            // empties its own cell but not the marker.
            if (field == QStringLiteral("产品图片"))
                v = excelPictureMarker(at(r, "公司货号"));
            else if (field == QStringLiteral("箱规"))
                v = excelCartonText(at(r, "外箱长"), at(r, "外箱宽"), at(r, "外箱高"), metric);
            else if (!hidden(field))
                v = p.valueAt(r, p.fieldIndex(field));
            // A hidden field is appended as a null value; skipping it would shift the later fields
            // to the wrong names.
            row << v;
        }
        rows << row;
    }
    return rows;
}

QString excelPictureMarker(const QVariant &code) { return QStringLiteral("产品图片") + code.toString().trimmed(); }

QString excelDbError(const DbError &e) { return e.message + (e.cause.isEmpty() ? QString() : QStringLiteral("：") + e.cause); }

ExcelExportResult fillExcelTemplate(PrintHub &hub, const ExcelFill &fill, ProgressSink *progress)
{
    ExcelExportResult result;
    excel::TemplateFiller filler;
    if (!filler.open(fill.tmpl.file, &result.error))
        return result;
    filler.setSheet(0);
    filler.setSource(QStringLiteral("Main"), fill.mainFields, fill.mainValues);

    // Company: the document's own company, never a shared set's current row.
    excel::TemplateFiller::Pictures pictures;
    DbError err;
    if (!hub.GetExcelCompany(fill.companyId, &err)) {
        result.error = excelDbError(err);
        return result;
    }
    // A failed query ends the export, while a company that is not found only leaves its fields
    // null and the logo and seal unset.
    const bool found = !hub.ExcelCompany->isEmpty();
    QVariantList company;
    for (const QString &f : excelCompanyFields())
        company << (found ? hub.ExcelCompany->value(f) : QVariant());
    filler.setSource(QStringLiteral("Company"), excelCompanyFields(), company);
    if (found) {
        pictures.logo = hub.ExcelCompany->value(QStringLiteral("biaozhi")).toByteArray();
        pictures.seal = hub.ExcelCompany->value(QStringLiteral("signature")).toByteArray();
    }

    int next = 0;
    const QList<QVariantList> &rows = fill.rows;
    if (progress)
        progress->start(QStringLiteral("正在处理..."), int(rows.size()));
    filler.setRangeSource(QStringLiteral("Product"), QStringLiteral("Details"), fill.productFields, [&](QVariantList *row) {
        if (next == rows.size())
            return excel::TemplateFiller::Feed::End;
        *row = rows.at(next++);
        // `next` has already moved on, so progress counts from 1: the first of 10 rows reports 1,
        // the last 10.
        if (progress && !progress->step(next))
            return excel::TemplateFiller::Feed::Cancel;
        return excel::TemplateFiller::Feed::Row;
    });

    pictures.box = excel::pictureBox(fill.iniPath, fill.tmpl.section);
    QStringList codes; // in the order the rows ask for them
    QList<int> at;
    // A code field the template's product fields lack is skipped.
    for (const QString &field : fill.codeFields)
        if (const int i = int(fill.productFields.indexOf(field)); i >= 0)
            at << i;
    for (const QVariantList &row : rows)
        for (const int i : std::as_const(at))
            codes << row.value(i).toString().trimmed();
    // The picture callback refers to this object, so it has to stay alive until save returns.
    ExcelPhotoLookup photos(hub.ExcelMain->db(), fill.photoSql, fill.photoParams, codes);
    pictures.product = [&photos](const QString &code) { return photos.take(code); };
    filler.setPictures(pictures);

    const bool saved = filler.save(xlsxTarget(fill.target), &result.error);
    if (progress)
        progress->finish();
    // Read before the early return, so that a caller can tell a cancelled export from a failed
    // one.
    result.cancelled = filler.cancelled();
    if (!saved)
        return result;
    result.error.clear();
    result.ok = true;
    result.rows = int(rows.size());
    result.pictures = filler.picturesPlaced();
    return result;
}

} // namespace kv::quotations
