#pragma once
// Importing commodities and partners from the rows of an Excel sheet, without windows.
//
// One routine serves both kinds; what differs is an ImportKind: the column map table
// (`comexcel`, `custexcel`), the fields in map order with their types, the key, the
// destination table and the defaults of new rows. The user's column map gives a sheet
// column (letters) per field; the key column must be mapped.
//
//   ExcelImport run(db, ImportKind::commodityKind(), ctx);
//   QVector<int> columns; QString error;
//   if (!run.readMap(&columns, &error)) → error
//   ImportResult r = run.run(sheet, columns, options, progress);   // r.log ends "导入完成."
//
// A run is one transaction. A row is found by its key, trimmed, through the table's index
// without regard to case; a found row is updated, any other created. Rows are read and
// written a group at a time, each group in a savepoint; a group the database refuses is
// written again row by row, each row in a savepoint of its own: a row the database refuses
// is rolled back to its savepoint and logged, and the run goes on. A failure that no later row can escape (a full disk, a transaction that
// the database ended, the server gone) stops the run at that row: what the transaction still
// holds is committed and reported ("已导入 N 条，第 M 行起未导入：磁盘已满…"), and no later
// row is written, neither in the run nor on its own. Cancelling (the progress callback answers false) stops after the current
// row and keeps the rows done. Rights are checked per row: a new row needs the new right of
// its kind's item, an existing one the modify right and the modify scope; locked rows are
// skipped. Defaults (company, measure system, decimals, salesman, partner kind) go to new rows
// only. Every cell written gets a log line ("EXCEL中第r行第c列OK." / "…列错误.").
#include "data/engine/db.h"
#include "platform/excel/workbook.h"
#include "data/rights.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace kv::exchange {

enum class FieldType { Text, Number, Date, Picture };

struct ImportField {
    QString column;        // destination column; empty for the picture
    FieldType type = FieldType::Text;
};

struct ImportKind {
    QString mapTable;      // comexcel / custexcel
    QString table;         // commodity / customer
    QString keyField;      // bianhao / cust_id
    QVector<ImportField> fields; // in the map's id order; field 0 is the key
    bool partners = false;

    static const ImportKind &commodityKind();
    static const ImportKind &partnerKind();
};

// Who runs the import and what they may do.
struct ImportContext {
    QString userName;      // CurrentUserName
    QString depart;        // CurrentDepart
    QString companyId;     // the current company of new commodities
    QDate today;
    bool updt = false;     // the person may update the catalogue (commodities)
    // The rights of a rights item ("商品资料", "客户", "供货商", "服务商"); asked once per item.
    std::function<ItemRights(const QString &item)> rights;
    // The signed-in person's context (globals, rights from `permit`).
    static ImportContext current(const Db &db);
};

struct ImportOptions {
    int firstRow = 2, lastRow = 2;
    // Commodities: the supplier (cust_id) that becomes the main supplier of commodities that
    // have none and whose row names none; empty for none.
    QString supplierId;
    // Partners: the choices for new partners whose sheet gives none.
    QString catrgory = QStringLiteral("国外客户");
    QString fenlei = QStringLiteral("客户");
    QString xifeng = QStringLiteral("重要客户");
    // Whether the sheet's pictures can be read (an .xls has none for this reader).
    bool picturesReadable = true;
};

struct ImportResult {
    int created = 0, updated = 0, skipped = 0, refused = 0; // rows as they stand in the database
    bool cancelled = false;
    // The first sheet row not imported when the run stopped (a full disk, the transaction
    // ended by the database, the server away, the final commit refused); 0 otherwise.
    int stoppedAt = 0;
    // The run could not start, or it stopped: "已导入 N 条，第 M 行起未导入：…" ("" otherwise).
    QString error;
    QStringList log;
};

// Called after every row with (rows done, rows in the range); false cancels after that row.
using ImportProgress = std::function<bool(int done, int total)>;

class ExcelImport {
public:
    ExcelImport(const Db &db, const ImportKind &kind, ImportContext ctx);

    // The sheet column of every field, in map order, from the map's letters (0: not
    // imported). False with *error when the map cannot be read.
    bool readMap(QVector<int> *columns, QString *error = nullptr) const;
    // Empties every letter of the map ("清空对应列号").
    bool clearMap(QString *error = nullptr) const;
    // The reason a run cannot start with this map, or "": the key field has no column.
    QString mapRefusal(const QVector<int> &columns) const;

    ImportResult run(const excel::Sheet &sheet, const QVector<int> &columns, const ImportOptions &options,
                     const ImportProgress &progress = {});

private:
    struct Impl;
    const Db &db_;
    const ImportKind &kind_;
    ImportContext ctx_;
};

// The input checks of the import window, in their order: "起始行号不能大于末尾行号",
// "请先输入EXCEL文件名", "文件" + name + "不存在."; "" when the input may run.
QString checkImportInput(int firstRow, int lastRow, const QString &fileName);

// The rights item of a partner kind (`fenlei`): "客户", "供货商" or "服务商".
QString partnerItem(const QString &fenlei);
// Whether a record with this department and salesman lies inside a modify scope.
bool insideModifyScope(const QString &scope, const QString &depart, const QString &salesman,
                       const QString &userDepart, const QString &userName);

} // namespace kv::exchange
