#pragma once
// Clearing old business records and repairing faulty rows, without windows.
//
// Eleven modules, each a record table with its dependants. A request names the modules,
// a date range (both days included) and optionally one salesman. Each module is cleared in
// one transaction of set-based deletes: first every dependant row of the selected records
// (lines, pictures, attachments of the record's number and category, assortments, delivery
// and order rows …), then the records. Payments (收付款登记) and cost sheets (成本测算单)
// are modules of their own: clearing documents or contracts leaves them.
//
//   ClearRequest r{.modules = {2, 4}, .from = …, .to = …};
//   if (QString why = clearRefusal(r); !why.isEmpty()) → show why
//   ClearResult res = clearData(db, r, backup, progress);   // backup first, or nothing
//
// The backup is always taken first; when it fails or is cancelled nothing is deleted.
#include "data/engine/db.h"
#include "exchange/transfer/transfer.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace kv::exchange {

struct ClearModule {
    QString caption;       // the module's check box: "报价单" …
    RowSet record;         // the record table, the column its dependants name it by, its kind
    QString dateColumn;
    QVector<RowSet> dependants;
    QString progressCaption() const { return QStringLiteral("正在清除%1...").arg(caption); }
};
const QVector<ClearModule> &clearModules();

struct ClearRequest {
    QVector<int> modules;  // indexes into clearModules()
    QDate from, to;
    QString salesman;      // empty: every salesman's records
};

// Why the request cannot run, before anything is deleted: "日期错误！" for a missing date or a
// range that ends before it begins; a module without a salesman column when one is asked.
QString clearRefusal(const ClearRequest &request);
QString clearQuestionText(); // "确认要清除选定模块中选定时间内数据？"

struct ClearResult {
    QStringList cleared;   // "报价单：3 条" for each module done
    QString failedModule;  // the module whose transaction failed (nothing of it was deleted)
    QString error;         // why the run stopped: the backup, a failure; "" otherwise
    bool cancelled = false;
    int deletedRecords = 0;
    QString summary() const; // "清除完毕" with the modules, or what stopped and what was done
};

// Takes the backup, returning false with the reason when there is none.
using BackupStep = std::function<bool(QString *error)>;
// Called before each module with (module number from 1, count, caption); false stops there.
using ClearProgress = std::function<bool(int module, int modules, const QString &caption)>;

// The records of a module that the request selects (for the question and the progress).
int countSelected(const Db &db, const ClearModule &module, const ClearRequest &request);
// Takes the backup, then clears the modules in their order, each in one transaction.
ClearResult clearData(const Db &db, const ClearRequest &request, const BackupStep &backup,
                      const ClearProgress &progress = {});

// ---- repairs ---------------------------------------------------------------------------------

// "空数据": partners without a number and commodities without a number.
int countEmptyRows(const Db &db);
bool deleteEmptyRows(const Db &db, int *deleted, DbError *err);
// "错误数据": contracts with a negative cost get the cost 0. Other negative figures (the
// contract amount in dollars of a credit note) are legitimate and stay.
int countNegativeCosts(const Db &db);
bool fixNegativeCosts(const Db &db, int *fixed, DbError *err);

// The server database's backup through pg_dump (custom format), the password in a private
// password file, never on the command line. False with the reason (no pg_dump, a failure).
bool dumpServerDatabase(const ServerSettings &server, const QString &target, QString *error,
                        const QString &program = QStringLiteral("pg_dump"));

} // namespace kv::exchange
