/*
 * Deletes the business records of chosen modules within a date range, and also holds two small
 * repairs and the pg_dump backup. clearData checks the request, demands a successful backup and
 * then runs clearModule for one module after another. Each module commits on its own, so a later
 * failure leaves the earlier modules cleared. The condition built by selection serves the count,
 * the dependants and the records alike, so all three see the same rows.
 */
#include "exchange/transfer/clearing.h"

#include "data/engine/ownerfiles.h"
#include "data/engine/schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace kv::exchange {

namespace {

QString name(const QString &n) { return schema::sqlName(n); }

RowSet rows(const char *table, const char *key, const QString &condition = {})
{
    return {QString::fromUtf8(table), QString::fromUtf8(key), condition, {}};
}

// The records a request selects, as a condition over the record table and its parameters.
QString selection(const ClearModule &m, const ClearRequest &r, QVariantMap *params)
{
    // The parts are joined with `and`, so the module's own condition stands in brackets: an `or`
    // inside it would otherwise widen the selection.
    QStringList where;
    if (!m.record.condition.isEmpty())
        where << QStringLiteral("(%1)").arg(m.record.condition);
    where << QStringLiteral("%1 >= :d1 and %1 < :d2").arg(name(m.dateColumn));
    params->insert(QStringLiteral("d1"), r.from.startOfDay());
    // The upper bound is the start of the following day and is itself excluded, so times during
    // the last day still count. 1 to 31 March gives d1 = 1 March 00:00 and d2 = 1 April 00:00.
    params->insert(QStringLiteral("d2"), r.to.addDays(1).startOfDay());
    // Not every record table has a salesman column; clearRefusal has to rule those modules out
    // before this condition is used.
    if (!r.salesman.isEmpty()) {
        where << QStringLiteral("salesman = :salesman");
        params->insert(QStringLiteral("salesman"), r.salesman);
    }
    return where.join(QStringLiteral(" and "));
}

// The count covers the record table only, not the dependants, and is taken before the deletes
// because nothing would match afterwards. Any return before commit() leaves the module's deletes
// uncommitted.
bool clearModule(const Db &db, const ClearModule &m, const ClearRequest &r, int *records, DbError *err)
{
    QVariantMap params;
    const QString where = selection(m, r, &params);
    Transaction tx(db);
    if (!tx.ok()) {
        *err = tx.error();
        return false;
    }
    *records = db.scalar(QStringLiteral("select count(*) from %1 where %2").arg(name(m.record.table), where), params, err).toInt();
    if (err->isSet())
        return false;
    // Dependants go first: their subquery finds the keys in the record table, so once the records
    // were gone it would match nothing and the lines would stay behind.
    for (const RowSet &d : m.dependants) {
        QString sql = QStringLiteral("delete from %1 where %2 in (select %3 from %4 where %5)")
                          .arg(name(d.table), name(d.keyColumn), name(m.record.keyColumn), name(m.record.table), where);
        // Tables such as priceatch and assort are shared by several kinds. Without the extra
        // condition, clearing a contract numbered A1 would also delete the attachments of a
        // quotation numbered A1.
        if (!d.condition.isEmpty())
            sql += QStringLiteral(" and (%1)").arg(d.condition);
        if (!db.exec(sql, params, err))
            return false;
    }
    if (!db.exec(QStringLiteral("delete from %1 where %2").arg(name(m.record.table), where), params, err))
        return false;
    if (!tx.commit()) {
        *err = tx.error();
        return false;
    }
    return true;
}

} // namespace

// ClearRequest::modules holds positions in this list, so inserting or moving an entry changes what
// a caller's index means, and also the order of clearing.
const QVector<ClearModule> &clearModules()
{
    // Both quotation kinds live in the price table and differ only by category. Their attachments
    // carry the same category value, so one condition serves the record and priceatch; lines and
    // pictures go by number alone.
    const auto quotation = [](const char *caption, const char *category) {
        const QString kind = QStringLiteral("category='%1'").arg(QString::fromUtf8(category));
        return ClearModule{QString::fromUtf8(caption), rows("price", "pricelist_id", kind), QStringLiteral("wdate"),
                           {rows("pricelst", "pricelist_id"), rows("pricephoto", "pricelist_id"), rows("priceatch", "pricelist_id", kind)}};
    };
    // The caption doubles as the stored cntr_type value, so rewording the label would change which
    // contracts are selected.
    const auto contract = [](const char *caption) {
        return ClearModule{QString::fromUtf8(caption), rows("contract", "cntr_id", QStringLiteral("cntr_type='%1'").arg(QString::fromUtf8(caption))),
                           QStringLiteral("sdate"),
                           {rows("cdetails", "cntr_id"), rows("orderdetails", "cntr_id"), rows("astplan", "cntr_id"),
                            rows("size1", "cntr_id"), rows("cntrdelivery", "cntr_id"),
                            rows("assort", "invoice_id", QStringLiteral("category='订单'")),
                            rows("priceatch", "pricelist_id", QStringLiteral("category='合同'"))}};
    };
    static const QVector<ClearModule> modules = {
        quotation("报价单", "报价"),
        quotation("询价单", "询价"),
        contract("出口合同"),
        contract("购货合同"),
        {QStringLiteral("单证"), rows("document", "invoice_id"), QStringLiteral("invoicedate"),
         {rows("details", "invoice_id"), rows("assort", "invoice_id", QStringLiteral("category='发票'")),
          rows("priceatch", "pricelist_id", QStringLiteral("category in ('单证','索赔')"))}},
        {QStringLiteral("传真"), rows("fax", "ref"), QStringLiteral("wdate"), {rows("faximage", "bianhao", QStringLiteral("category='传真'"))}},
        {QStringLiteral("进仓单"), rows("warehouse", "bianhao"), QStringLiteral("wdate"), {rows("whdetails", "bianhao")}},
        {QStringLiteral("用款单"), rows("paymentapply", "bianhao"), QStringLiteral("wdate"), {}},
        {QStringLiteral("寄样管理"), rows("sample", "bianhao"), QStringLiteral("requestdate"),
         {rows("sampledetails", "bianhao"), rows("dayang", "bianhao")}},
        {QStringLiteral("收付款登记"), rows("sfmx", "id"), QStringLiteral("wdate"), {}},
        {QStringLiteral("成本测算单"), rows("cost", "id"), QStringLiteral("wdate"), {}},
    };
    return modules;
}

QString clearQuestionText() { return QStringLiteral("确认要清除选定模块中选定时间内数据？"); }

QString clearRefusal(const ClearRequest &request)
{
    // Equal dates are accepted and mean that one whole day.
    if (!request.from.isValid() || !request.to.isValid() || request.from > request.to)
        return QStringLiteral("日期错误！");
    // One module without the column refuses the whole request. The indexes must be valid positions
    // in clearModules().
    if (!request.salesman.isEmpty())
        for (int i : request.modules) {
            const ClearModule &m = clearModules()[i];
            const schema::Table *t = schema::Schema::business().table(m.record.table);
            if (!t || !t->column(QStringLiteral("salesman")))
                return QStringLiteral("“%1”没有业务员，不能按业务员清除。").arg(m.caption);
        }
    return {};
}

// Uses the same selection() as clearModule, so the number matches what would be deleted as long as
// the data does not change in between.
int countSelected(const Db &db, const ClearModule &module, const ClearRequest &request)
{
    QVariantMap params;
    const QString where = selection(module, request, &params);
    return db.scalar(QStringLiteral("select count(*) from %1 where %2").arg(name(module.record.table), where), params).toInt();
}

// An empty failedModule means the run ended before the first module, through a refusal or a
// missing backup, and the error is shown as it is. The cleared modules are listed in every case,
// since they were committed before the stop.
QString ClearResult::summary() const
{
    QStringList lines;
    if (error.isEmpty() && !cancelled)
        lines << QStringLiteral("清除完毕");
    else if (cancelled)
        lines << QStringLiteral("清除已取消。");
    else
        lines << (failedModule.isEmpty() ? error : QStringLiteral("清除“%1”时出错，该模块未作改动：%2").arg(failedModule, error));
    if (!cleared.isEmpty())
        lines << QStringLiteral("已清除：") + cleared.join(QStringLiteral("；"));
    return lines.join(QLatin1Char('\n'));
}

ClearResult clearData(const Db &db, const ClearRequest &request, const BackupStep &backup, const ClearProgress &progress)
{
    ClearResult result;
    if (const QString why = clearRefusal(request); !why.isEmpty()) {
        result.error = why;
        return result;
    }
    QString backupError;
    // An empty backup function counts as a failed backup. A reason given by the step comes first,
    // followed by the fixed sentence that nothing was deleted.
    if (!backup || !backup(&backupError)) {
        result.error = backupError.isEmpty() ? QStringLiteral("没有备份数据库，未清除任何数据。")
                                             : backupError + QStringLiteral("\n没有备份数据库，未清除任何数据。");
        return result;
    }
    // Modules run in list order, not in the order they were chosen: {4, 2} is cleared as 2, then
    // 4.
    QVector<int> order = request.modules;
    std::sort(order.begin(), order.end());
    for (int i = 0; i < order.size(); ++i) {
        const ClearModule &m = clearModules()[order[i]];
        // Asked before the module's transaction starts, so a cancel here never leaves a module
        // half cleared.
        if (progress && !progress(i + 1, int(order.size()), m.progressCaption())) {
            result.cancelled = true;
            break;
        }
        int records = 0;
        DbError err;
        if (!clearModule(db, m, request, &records, &err)) {
            result.failedModule = m.caption;
            result.error = err.message;
            break;
        }
        // Reached only after clearModule has committed, so the total and the list hold finished
        // modules only.
        result.deletedRecords += records;
        result.cleared << QStringLiteral("%1 %2 条").arg(m.caption).arg(records);
    }
    return result;
}

// ---- repairs ---------------------------------------------------------------------------------

namespace {
// These tails begin with `from`, so that the count and the delete can share them and see the same
// rows.
const QString kEmptyPartners = QStringLiteral("from customer where cust_id is null or cust_id=''");
const QString kEmptyCommodities = QStringLiteral("from commodity where bianhao is null or bianhao=''");
// fixNegativeCosts spells out the same condition in its update; the two must change together.
const QString kNegativeCosts = QStringLiteral("contract where cost < 0");
} // namespace

int countEmptyRows(const Db &db)
{
    return db.scalar(QStringLiteral("select count(*) ") + kEmptyPartners).toInt()
        + db.scalar(QStringLiteral("select count(*) ") + kEmptyCommodities).toInt();
}

// Both deletes share one transaction, so the two tables are repaired together or not at all. The
// number in *deleted is meaningful only when the result is true.
bool deleteEmptyRows(const Db &db, int *deleted, DbError *err)
{
    Transaction tx(db);
    if (!tx.ok()) {
        *err = tx.error();
        return false;
    }
    *deleted = countEmptyRows(db);
    if (!db.exec(QStringLiteral("delete ") + kEmptyPartners, {}, err) || !db.exec(QStringLiteral("delete ") + kEmptyCommodities, {}, err))
        return false;
    if (!tx.commit()) {
        *err = tx.error();
        return false;
    }
    return true;
}

int countNegativeCosts(const Db &db)
{
    return db.scalar(QStringLiteral("select count(*) from ") + kNegativeCosts).toInt();
}

bool fixNegativeCosts(const Db &db, int *fixed, DbError *err)
{
    Transaction tx(db);
    *fixed = countNegativeCosts(db);
    if (!tx.ok()) {
        *err = tx.error();
        return false;
    }
    // A null cost does not satisfy `cost < 0` and stays null.
    if (!db.exec(QStringLiteral("update contract set cost = 0 where cost < 0"), {}, err))
        return false;
    if (!tx.commit()) {
        *err = tx.error();
        return false;
    }
    return true;
}

// The password file lies in a temporary directory that is removed on return. The dump is written
// to a `.part` file, which takes the target's name only after pg_dump has ended with exit code 0,
// so a failed dump leaves an earlier backup in place.
bool dumpServerDatabase(const ServerSettings &server, const QString &target, QString *error, const QString &program)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QTemporaryDir dir;
    const QString passfile = dir.filePath(QStringLiteral("pgpass"));
    if (!dir.isValid() || !owner::createFile(passfile))
        return fail(QStringLiteral("无法建立备份所需的临时文件。"));
    // hostname:port:database:username:password, with ':' and '\' escaped.
    const auto esc = [](QString s) { return s.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char(':'), QStringLiteral("\\:")); };
    QFile pass(passfile);
    if (!pass.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("无法建立备份所需的临时文件。"));
    // A password a:b\c is written as a\:b\\c. Backslashes are escaped first; the other way round,
    // those added before the colons would be doubled.
    pass.write(QStringLiteral("%1:%2:%3:%4:%5\n").arg(esc(server.host)).arg(server.port).arg(esc(server.database), esc(server.user), esc(server.password)).toUtf8());
    // Closed before the process starts, so that the buffered line is on disk when pg_dump reads
    // it.
    pass.close();
    const QString work = target + QStringLiteral(".part");
    QFile::remove(work);
    if (!owner::createFile(work))
        return fail(QStringLiteral("备份文件无法写入：%1").arg(QDir::toNativeSeparators(target)));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSFILE"), passfile);
    // PGPASSWORD takes precedence over the password file, so an inherited value would be used in
    // place of the password written above.
    env.remove(QStringLiteral("PGPASSWORD"));
    p.setProcessEnvironment(env);
    // --no-password makes pg_dump fail instead of prompting, which matters because the wait below
    // has no time limit.
    p.start(program, {QStringLiteral("--format=custom"), QStringLiteral("--no-password"), QStringLiteral("--host=") + server.host,
                      QStringLiteral("--port=%1").arg(server.port), QStringLiteral("--username=") + server.user,
                      QStringLiteral("--file=") + work, QStringLiteral("--dbname=") + server.database});
    if (!p.waitForStarted()) {
        QFile::remove(work);
        return fail(QStringLiteral("找不到数据库备份工具 pg_dump（请安装 postgresql-client）。"));
    }
    // Blocks the calling thread until the dump ends, however long the database takes.
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        QFile::remove(work);
        return fail(QStringLiteral("数据库备份未完成：%1").arg(QString::fromLocal8Bit(p.readAllStandardError()).trimmed()));
    }
    // QFile::rename does not overwrite, so an existing target has to be removed first.
    QFile::remove(target);
    if (!QFile::rename(work, target)) {
        QFile::remove(work);
        return fail(QStringLiteral("备份文件无法写入：%1").arg(QDir::toNativeSeparators(target)));
    }
    return true;
}

} // namespace kv::exchange
