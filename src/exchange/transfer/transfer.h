#pragma once
// Exchange files between two installations, without windows: the file's layout, the export
// of records with their dependent rows into a working file, its check and the import of its
// records into the business database.
//
// The exchange file is an SQLite file holding twenty tables named like the business tables;
// each holds the business table's columns of `exchangeTables()` in that order, with the
// business column types. Column 0 keeps the sending database's key of the row, so that links
// between rows (a contract line's id in its order details and assortments, the export-contract
// line that a purchase line or an invoice line names in `xvhao`) can be mapped to the new keys
// when the rows arrive. Rows are copied by explicit column lists, each value under its own
// column name, both ways; every key and value is bound.
//
//   ExchangeExport out(business, file);          // file: createExchangeFile(path)
//   out.add(TransferKind::ExportContract, "C001", &err);   // replaces the record in the file
//   out.save(target, &error);                    // beside the target, renamed when complete
//
//   QString why = checkExchangeFile(path);       // "" when it may be imported
//   ExchangeImport in(business, file, ask);      // ask: "该合同编号 C001 已存在，要替换吗？"
//   ImportReport r = in.run(kind, keys, progress);
//
// An import record is one transaction on the business database: the replaced record's rows
// are deleted, then the record and its dependants are written; any failure rolls back that
// record only, is collected (key, table, cause) and the run goes on. "No" to a replacement
// ends the run after the records done.
#include "data/engine/boundquery.h"
#include "data/engine/db.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

namespace kv::exchange {

// One table of the exchange file: its name and its columns in file order (column 0 the row's
// key in the sending database).
struct ExchangeTable {
    QString name;
    QStringList columns;
};
const QVector<ExchangeTable> &exchangeTables();
const ExchangeTable *exchangeTable(const QString &name);

enum class TransferKind { Commodity, Quotation, ExportContract, PurchaseContract, Document, Sample };

// Rows of one table that belong to a record: the column that holds the record's key and a
// fixed condition over the table's own columns (no outside value ever goes into it).
struct RowSet {
    QString table;
    QString keyColumn;
    QString condition;
    // Rows whose columns listed here are all empty carry nothing (quotation lines without
    // description, commodity and item number) and are not imported.
    QStringList emptyWhen;
};

struct TransferSpec {
    TransferKind kind;
    QString caption;     // the kind's button: "商品资料" …
    QString keyCaption;  // the grid's first column: "商品货号" …
    QString prefix;      // the replacement question: "该商品编号" …
    QString dateColumn;  // the period's column of the record
    RowSet record;
    QVector<RowSet> dependants; // in the order they are written (lines before rows naming them)
};
const QVector<TransferSpec> &transferSpecs();
const TransferSpec &transferSpec(TransferKind kind);

// Opens the SQLite file `path` on a connection of its own; with `create` the file is emptied
// (made for its owner only when new) and gets the twenty tables. The caller closes it.
std::optional<Db> openExchangeFile(const QString &path, bool create, DbError *err);
// Creates the twenty tables in an empty SQLite file `db`, in one transaction.
bool createExchangeTables(const Db &db, DbError *err);

// The keys of the records of a kind that `db` holds (the business database or an exchange
// file), in key order; with a period, only records dated within it (both days included).
struct Period {
    QDate from, to; // invalid: no period
};
QStringList recordKeys(const Db &db, TransferKind kind, const Period &period = {});
// The query of those keys (column named like the record's key), for the windows' grids.
BoundQuery recordQuery(TransferKind kind, const Period &period = {});

// Whether `path` can be imported: "" when it is an SQLite file that holds the twenty tables
// with their columns and passes the database's quick check; otherwise a message that says
// what is wrong. Reads nothing but the file's header and its structure.
QString checkExchangeFile(const QString &path);

// Called after each record with (records done, records in all); false stops after it.
using TransferProgress = std::function<bool(int done, int total)>;

// ---- export ----------------------------------------------------------------------------------

class ExchangeExport {
public:
    ExchangeExport(const Db &business, const Db &file) : business_(business), file_(file) {}
    // Writes the record with its dependants into the file in one transaction, replacing the
    // rows the file held for it. False when the record does not exist or a write fails.
    bool add(TransferKind kind, const QString &key, DbError *err);
    // Removes the record with every row written for it, in one transaction.
    bool remove(TransferKind kind, const QString &key, DbError *err);
    // Adds several records; stops at the first failure or when `progress` answers false.
    // The number of records added.
    int addAll(TransferKind kind, const QStringList &keys, const TransferProgress &progress, DbError *err);

private:
    bool removeRows(const TransferSpec &spec, const QString &key, DbError *err);
    const Db &business_;
    const Db &file_;
};

// Writes a complete copy of the exchange file `file` to `target`: the copy is made beside the
// target and renamed over it only when it is complete, for its owner only. False with a
// message naming the file otherwise; the target is then left as it was.
bool saveExchangeFile(const Db &file, const QString &target, QString *error);
QString exportDoneText(); // "数据导出完成."

// ---- import ----------------------------------------------------------------------------------

struct ImportFailure {
    QString key, table, cause;
};

struct ImportReport {
    int imported = 0;         // records written
    int unmappedLinks = 0;    // link columns left empty: the row they named did not come
    bool stopped = false;     // "No" to a replacement, or cancelled
    QVector<ImportFailure> failures;
    QStringList notes;        // pictures without thumbnail and the like
    // "已成功导入所选资料." when nothing failed, else the list of failed records.
    QString summary() const;
};

// Asks whether the existing record may be replaced (the question in the system's words).
using ReplaceQuestion = std::function<bool(const QString &question)>;

class ExchangeImport {
public:
    ExchangeImport(const Db &business, const Db &file, ReplaceQuestion ask)
        : business_(business), file_(file), ask_(std::move(ask)) {}
    ImportReport run(TransferKind kind, const QStringList &keys, const TransferProgress &progress = {});

    // Whether a record with this key exists in the business database, ignoring case.
    bool exists(TransferKind kind, const QString &key) const;

private:
    bool importRecord(const TransferSpec &spec, const QString &key, bool replace, ImportReport &report);
    bool copyRows(const RowSet &set, const QString &key, ImportReport &report, ImportFailure *failure);
    const Db &business_;
    const Db &file_;
    ReplaceQuestion ask_;
    // Old → new keys of the lines imported in this run, for the links that name them.
    QHash<QString, QHash<qint64, qint64>> newKeys_;
    // The keys the record being imported mapped, with what each mapped to before (0: nothing),
    // taken back when its transaction rolls back (the run's map is never copied: it grows with
    // every line imported).
    struct Mapped {
        QString table;
        qint64 oldKey = 0, before = 0;
    };
    QVector<Mapped> mapped_;
    void unmapRecord();
};

// The refusal of a key read from a file or a grid: empty, or longer than its column.
QString keyRefusal(const RowSet &record, const QString &key);

} // namespace kv::exchange
