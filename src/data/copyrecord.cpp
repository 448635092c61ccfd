/*
 * Builds a copy with insert-select statements, so that the database moves the carried columns
 * itself and only the replaced values are bound. copyRecord checks the typed number and the
 * source, opens a transaction, looks at the number again and then runs a Copier through header,
 * lines and recordSatellites. The column lists come from the declared schema through
 * copiedColumns, and each replaced column is taken out of that list and added again with its bound
 * value. Line ids are passed on inside lines, where the id returned for a new line goes straight
 * into the rows that hang on it. A step that fails or is stopped keeps the commit from being
 * reached.
 */
#include "data/copyrecord.h"

#include "data/engine/progresssink.h"
#include "data/engine/schema.h"
#include "data/numbering.h"
#include "data/rights.h"

#include <QSet>

namespace kv::copying {

namespace {

// The two numbering columns are left out of the carried columns in every header copy; they come
// back only when the copy takes the proposed number.
const QString kSequence = QStringLiteral("bianma");
const QString kYear = QStringLiteral("thisyear");
const QString kSalesman = QStringLiteral("salesman");
const QString kDepart = QStringLiteral("depart");

// False for an undeclared table as well as for a missing column, so callers need no separate check
// of the table.
bool hasColumn(const QString &table, const QString &column)
{
    const schema::Table *t = schema::Schema::business().table(table);
    return t && t->column(column);
}

// Serves as the target list and as the select list of one insert, so the two sides match column by
// column.
QString idents(const QStringList &columns)
{
    QStringList out;
    out.reserve(columns.size());
    for (const QString &c : columns)
        out << sql::ident(c);
    return out.join(QLatin1Char(','));
}

QString autoNumber(const QString &table)
{
    const schema::Table *t = schema::Schema::business().table(table);
    return t ? t->autoNumberColumn() : QString();
}

// "(coalesce(a,'')='' and coalesce(b,'')='')": every one of the text fields is empty.
QString allBlank(const QStringList &fields)
{
    QStringList parts;
    for (const QString &f : fields)
        parts << QStringLiteral("coalesce(%1,'')=''").arg(sql::ident(f));
    return QLatin1Char('(') + parts.join(QStringLiteral(" and ")) + QLatin1Char(')');
}

// A bound value in a select list, as the column it goes into takes it: the server types a
// parameter there as text, which a number, date or yes/no column would refuse.
QString valueFor(const Db &db, const QString &table, const QString &column, const QString &param)
{
    const QString p = QLatin1Char(':') + param;
    // Only the server gets the cast; the embedded database takes the bare parameter.
    if (!db.isServer())
        return p;
    const schema::Table *t = schema::Schema::business().table(table);
    const schema::Column *c = t ? t->column(column) : nullptr;
    if (!c)
        return p;
    QString type;
    // A column type added to the schema needs its case here, because an unmatched one leaves the
    // type name empty and the CAST incomplete.
    switch (c->type) {
    // A column that ignores letter case is cast to citext, so the value has the column's own type.
    case schema::ColType::Text: type = c->nocase ? QStringLiteral("citext") : QStringLiteral("text"); break;
    case schema::ColType::Memo: type = QStringLiteral("text"); break;
    case schema::ColType::SmallInt:
    case schema::ColType::Integer:
    case schema::ColType::AutoNumber: type = QStringLiteral("integer"); break;
    case schema::ColType::Double:
    case schema::ColType::Currency: type = QStringLiteral("double precision"); break;
    case schema::ColType::DateTime: type = QStringLiteral("timestamp"); break;
    case schema::ColType::YesNo: type = QStringLiteral("boolean"); break;
    case schema::ColType::Blob: type = QStringLiteral("bytea"); break;
    }
    // With param "line" and an integer column this gives "CAST(:line AS integer)".
    return QStringLiteral("CAST(%1 AS %2)").arg(p, type);
}

// Statements of one copy, each with the values it binds; the texts are the same for every
// copy of a kind, so the connection prepares each once.
class Copier {
public:
    // Database, rule and context are kept by reference and must outlive the Copier; `number` is
    // expected to be normalized already, since header compares it with the normalized proposal.
    Copier(const Db &db, const CopyRule &rule, const QString &source, const QString &number, const CopyContext &ctx)
        : db_(db), rule_(rule), source_(source), number_(number), ctx_(ctx)
    {
    }

    // Inserts the header by selecting the source row with some columns replaced. `targets` and
    // `values` grow in step, one value for each target, and `strip` collects the same names so
    // that no column is both carried and set. True means that the statement ran, not that a row
    // was found; copyRecord looks for the source beforehand.
    bool header(DbError *err)
    {
        QStringList strip = rule_.omit;
        strip << rule_.keyColumn << rule_.today << kSequence << kYear;
        QStringList targets{rule_.keyColumn};
        QStringList values{value(rule_.table, rule_.keyColumn, QStringLiteral("n"))};
        QVariantMap p{{QStringLiteral("n"), number_}, {QStringLiteral("s"), source_}};
        // Set values are bound by position: the first pair of the rule becomes :v0, the second
        // :v1.
        for (int i = 0; i < rule_.set.size(); ++i) {
            const QString name = QStringLiteral("v%1").arg(i);
            strip << rule_.set.at(i).first;
            targets << rule_.set.at(i).first;
            values << value(rule_.table, rule_.set.at(i).first, name);
            p.insert(name, rule_.set.at(i).second);
        }
        for (const QString &column : rule_.today) {
            targets << column;
            values << value(rule_.table, column, QStringLiteral("today"));
        }
        p.insert(QStringLiteral("today"), ctx_.today);
        // Letter case and outer blanks do not matter here, as both sides are normalized. A number
        // the user changed fails the test, and the sequence and year then stay out of the insert.
        if (!ctx_.proposedNumber.isEmpty() && numbering::normalizeNumber(ctx_.proposedNumber) == number_
            && hasColumn(rule_.table, kSequence)) {
            targets << kSequence << kYear;
            values << value(rule_.table, kSequence, QStringLiteral("seq")) << value(rule_.table, kYear, QStringLiteral("year"));
            p.insert(QStringLiteral("seq"), ctx_.proposedSequence);
            // The year is bound as text, 2024 as "2024"; a year of 0 or less is bound as null.
            p.insert(QStringLiteral("year"), ctx_.proposedYear > 0 ? QVariant(QString::number(ctx_.proposedYear)) : QVariant());
        }
        // An empty scope also counts as other than "全部", so the copy then goes to the copier.
        const bool owner = rule_.ownerAlways || ctx_.modifyScope.trimmed() != QStringLiteral("全部");
        // Both columns must exist; a table with only one of them keeps the source's value in it.
        if (owner && hasColumn(rule_.table, kSalesman) && hasColumn(rule_.table, kDepart)) {
            strip << kSalesman << kDepart;
            targets << kSalesman << kDepart;
            values << value(rule_.table, kSalesman, QStringLiteral("salesman")) << value(rule_.table, kDepart, QStringLiteral("depart"));
            p.insert(QStringLiteral("salesman"), ctx_.salesman);
            p.insert(QStringLiteral("depart"), ctx_.depart);
        }
        // `strip` must be complete at this point: a name added later would appear twice in the
        // column list, which the database refuses.
        const QStringList carried = copiedColumns(rule_.table, strip);
        const QString sql = QStringLiteral("insert into %1 (%2) select %3 from %1 where %4=:s")
                                .arg(sql::ident(rule_.table), idents(carried + targets),
                                     QStringList{idents(carried), values.join(QLatin1Char(','))}.join(QLatin1Char(',')),
                                     sql::ident(rule_.keyColumn));
        return db_.exec(sql, p, err).has_value();
    }

    // The lines in their order, each with the rows that belong to it. False with `cancelled`
    // set when the user stopped.
    bool lines(int *copied, bool *cancelled, DbError *err)
    {
        if (!rule_.lines)
            return true;
        const CopyLines &l = *rule_.lines;
        // The lines may name the record by a column of their own; without one the header's key
        // column name is used.
        const QString key = l.keyColumn.isEmpty() ? rule_.keyColumn : l.keyColumn;
        const QString id = autoNumber(l.table);
        QString select = QStringLiteral("select %1 from %2 where %3=:s").arg(sql::ident(id), sql::ident(l.table), sql::ident(key));
        if (!l.emptyWhenBlank.isEmpty())
            select += QStringLiteral(" and not ") + allBlank(l.emptyWhenBlank);
        // Lines with the same item number, or tables without one, fall back on the id, so the
        // copies receive their new ids in a definite order.
        select += hasColumn(l.table, QStringLiteral("item")) ? QStringLiteral(" order by item, %1").arg(sql::ident(id))
                                                             : QStringLiteral(" order by %1").arg(sql::ident(id));
        // The ids are collected before anything is inserted, so the reading query is finished and
        // the new lines cannot join the set being copied.
        QList<QVariant> ids;
        {
            auto q = db_.exec(select, {{QStringLiteral("s"), source_}}, err);
            if (!q)
                return false;
            while (q->next())
                ids << q->value(0);
        }
        const QStringList carried = copiedColumns(l.table, l.omit + QStringList{key});
        // The line's key column is replaced by the new number (%6), and the autonumber is absent
        // from the carried columns, so the database assigns a fresh id. "returning" hands that id
        // back for the satellites.
        const QString insertLine = QStringLiteral("insert into %1 (%2,%3) select %4,%6 from %1 where %5=:id returning %5")
                                       .arg(sql::ident(l.table), idents(carried), sql::ident(key), idents(carried), sql::ident(id),
                                            value(l.table, key, QStringLiteral("n")));
        struct LineSatellite {
            QString sql;
        };
        QList<LineSatellite> satellites;
        // One statement per satellite table is built ahead of the loop; from line to line only the
        // bound ids change. Satellites without a line column are left to recordSatellites.
        for (const CopySatellite &s : rule_.satellites) {
            if (s.lineColumn.isEmpty())
                continue;
            const QStringList cols = copiedColumns(s.table, s.omit + QStringList{s.recordColumn, s.lineColumn});
            QStringList targets = cols, values{idents(cols)};
            if (!s.recordColumn.isEmpty()) {
                targets << s.recordColumn;
                values << value(s.table, s.recordColumn, QStringLiteral("n"));
            }
            targets << s.lineColumn;
            values << value(s.table, s.lineColumn, QStringLiteral("line"));
            QString sql = QStringLiteral("insert into %1 (%2) select %3 from %1 where %4=:old")
                              .arg(sql::ident(s.table), idents(targets), values.join(QLatin1Char(',')), sql::ident(s.lineColumn));
            // The brackets keep a condition containing "or" from widening the selection beyond the
            // line.
            if (!s.condition.isEmpty())
                sql += QStringLiteral(" and (%1)").arg(s.condition);
            satellites << LineSatellite{sql};
        }
        if (ctx_.progress)
            ctx_.progress->start(QStringLiteral("正在转抄明细……"), int(ids.size()));
        for (int i = 0; i < ids.size(); ++i) {
            auto q = db_.exec(insertLine, {{QStringLiteral("n"), number_}, {QStringLiteral("id"), ids.at(i)}}, err);
            if (!q)
                return false;
            // No returned row means that the source line was no longer there to select, so the
            // copy stops instead of hanging satellites on a missing id.
            if (!q->next()) {
                if (err)
                    *err = {QStringLiteral("转抄明细时出错：没有取得新明细的编号。"), {}};
                return false;
            }
            const QVariant newId = q->value(0);
            for (const LineSatellite &s : satellites)
                if (!db_.exec(s.sql, {{QStringLiteral("n"), number_}, {QStringLiteral("line"), newId}, {QStringLiteral("old"), ids.at(i)}}, err))
                    return false;
            *copied = i + 1;
            // A stop leaves `err` untouched; `cancelled` alone tells the caller that this false is
            // not a database failure.
            if (ctx_.progress && !ctx_.progress->step(i + 1)) {
                *cancelled = true;
                return false;
            }
        }
        return true;
    }

    // The rows that belong to the record and to no line of the source.
    bool recordSatellites(DbError *err)
    {
        // Runs after lines without picking up the rows made there: those carry the new number,
        // while this selects by the source's.
        for (const CopySatellite &s : rule_.satellites) {
            if (s.recordColumn.isEmpty())
                continue;
            // The line column is left out of the insert, so the copied row names no line. An empty
            // name in this list is ignored by copiedColumns.
            const QStringList cols = copiedColumns(s.table, s.omit + QStringList{s.recordColumn, s.lineColumn});
            QString sql = QStringLiteral("insert into %1 (%2,%3) select %4,%5 from %1 where %3=:s")
                              .arg(sql::ident(s.table), idents(cols), sql::ident(s.recordColumn), idents(cols),
                                   value(s.table, s.recordColumn, QStringLiteral("n")));
            if (!s.condition.isEmpty())
                sql += QStringLiteral(" and (%1)").arg(s.condition);
            if (!s.lineColumn.isEmpty() && rule_.lines) {
                // Rows of a source line came with their line; one naming another line or none
                // is copied without a line.
                const CopyLines &l = *rule_.lines;
                const QString key = l.keyColumn.isEmpty() ? rule_.keyColumn : l.keyColumn;
                // The null test is needed because "null not in (...)" is not true in SQL and would
                // drop rows without a line. The inner select covers all lines of the source,
                // including those left out as blank, so the rows of a blank line are not copied
                // either.
                sql += QStringLiteral(" and (%1 is null or %1 not in (select %2 from %3 where %4=:s))")
                           .arg(sql::ident(s.lineColumn), sql::ident(autoNumber(l.table)), sql::ident(l.table), sql::ident(key));
            }
            if (!db_.exec(sql, {{QStringLiteral("n"), number_}, {QStringLiteral("s"), source_}}, err))
                return false;
        }
        return true;
    }

private:
    QString value(const QString &table, const QString &column, const QString &param) const
    {
        return valueFor(db_, table, column, param);
    }

    const Db &db_;
    const CopyRule &rule_;
    const QString source_;
    const QString number_;
    const CopyContext &ctx_;
};

// Three outcomes: true or false when the count was read, nullopt when the query failed, which
// callers must not take for "not there".
std::optional<bool> stored(const Db &db, const QString &table, const QString &column, const QString &number, DbError *err)
{
    // Key columns compare without regard to letter case on both databases.
    auto q = db.exec(QStringLiteral("select count(*) from %1 where %2=:n").arg(sql::ident(table), sql::ident(column)),
                     {{QStringLiteral("n"), number}}, err);
    if (!q || !q->next())
        return std::nullopt;
    return q->value(0).toInt() > 0;
}

// 0 stands for no limit: an undeclared table or column, or a key that is not text.
int keyWidth(const CopyRule &rule)
{
    if (const schema::Table *t = schema::Schema::business().table(rule.table))
        if (const schema::Column *c = t->column(rule.keyColumn))
            return c->type == schema::ColType::Text ? c->size : 0;
    return 0;
}

} // namespace

QStringList columnNames(const char *spaced)
{
    return QString::fromUtf8(spaced).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Names come back in declared order and in the schema's spelling, and an undeclared table gives an
// empty list. Empty entries in `omit` are skipped, so callers can pass optional column names
// unchecked.
QStringList copiedColumns(const QString &table, const QStringList &omit)
{
    const schema::Table *t = schema::Schema::business().table(table);
    if (!t)
        return {};
    QSet<QString> left;
    for (const QString &o : omit)
        if (!o.isEmpty())
            left.insert(o.toLower());
    const QString autoCol = t->autoNumberColumn().toLower();
    QStringList out;
    for (const schema::Column &c : t->columns) {
        const QString name = c.name.toLower();
        if (name != autoCol && !left.contains(name))
            out << c.name;
    }
    return out;
}

// The pointer leads into the registered kind and is not the caller's to delete.
const CopyRule *copyRule(int moduleCode)
{
    const numbering::RecordKind *kind = numbering::recordKind(moduleCode);
    return kind && kind->copy.copies() ? &kind->copy : nullptr;
}

// The modify right is tested first, so a person lacking both rights sees that message.
std::optional<QString> copyRefusal(const ItemRights &rights)
{
    if (!rights.modify)
        return QStringLiteral("您没有转抄数据的权限。");
    if (!rights.newRight)
        return QStringLiteral("您没有新建资料的权限.");
    return std::nullopt;
}

QString copiedText() { return QStringLiteral("转抄成功"); }

CopyResult copyRecord(const Db &db, int moduleCode, const QString &source, const QString &typed, const CopyContext &ctx)
{
    if (const CopyRule *rule = copyRule(moduleCode))
        return copyRecord(db, *rule, source, typed, ctx);
    // A default result already has the status NotCopied.
    return {};
}

CopyResult copyRecord(const Db &db, const CopyRule &rule, const QString &source, const QString &typed, const CopyContext &ctx)
{
    CopyResult r;
    if (!rule.copies())
        return r;
    // Every later check and insert uses this normalized form, whereas `source` is looked up
    // exactly as given.
    const QString number = numbering::normalizeNumber(typed);
    if (number.isEmpty()) {
        r.status = CopyResult::Empty;
        return r;
    }
    auto failed = [&r](const DbError &e) {
        r.status = CopyResult::Failed;
        r.error = e;
        r.message = QStringLiteral("转抄失败，没有写入任何资料：") + (e.message.isEmpty() ? e.cause : e.message);
        return r;
    };
    auto taken = [&r, &rule]() {
        r.status = CopyResult::Taken;
        r.message = rule.takenText.isEmpty() ? numbering::duplicateNumberText() : rule.takenText;
        return r;
    };
    const int width = keyWidth(rule);
    // With a width of 20, 20 characters pass and 21 are refused here, before any statement reaches
    // the database.
    if (width > 0 && number.size() > width) {
        r.status = CopyResult::TooLong;
        r.message = QStringLiteral("编号不能超过%1个字符。").arg(width);
        return r;
    }
    DbError e;
    const std::optional<bool> sourceThere = stored(db, rule.table, rule.keyColumn, source, &e);
    if (!sourceThere)
        return failed(e);
    if (!*sourceThere) {
        r.status = CopyResult::NoSource;
        r.message = QStringLiteral("原资料“%1”不存在，请先保存。").arg(source);
        return r;
    }
    // An early answer that spares the transaction; the check inside it is the one that decides.
    const std::optional<bool> takenBefore = stored(db, rule.table, rule.keyColumn, number, &e);
    if (!takenBefore)
        return failed(e);
    if (*takenBefore)
        return taken();

    // Ends the progress display on every way out below, early returns included, also when the kind
    // has no lines and no progress was started.
    struct Finish {
        ProgressSink *p;
        ~Finish()
        {
            if (p)
                p->finish();
        }
    } finish{ctx.progress};
    bool cancelled = false;
    bool takenInside = false;
    bool wrote = false;
    int copied = 0;
    {
        // The inner block ends the transaction before the outcome is sorted out, since the look-up
        // further down has to run outside it: the server refuses statements in a transaction that
        // has failed.
        Transaction tx(db);
        if (!tx.ok())
            return failed(tx.error().isSet() ? tx.error() : DbError{QStringLiteral("无法开始数据库事务。"), {}});
        // SQLite: take the write lock before looking, so that a copy waiting for another
        // user's save sees that save's rows.
        if (db.isSqlite()
            && !db.exec(QStringLiteral("update %1 set %2=%2 where 1=0").arg(sql::ident(rule.table), sql::ident(rule.keyColumn)), {}, &e))
            return failed(e);
        // Repeated because another user may have stored the number since the first look.
        const std::optional<bool> takenNow = stored(db, rule.table, rule.keyColumn, number, &e);
        if (!takenNow)
            return failed(e);
        if (*takenNow) {
            takenInside = true;
        } else {
            Copier copier(db, rule, source, number, ctx);
            // The order matters: the header comes first, and recordSatellites takes only what
            // lines left over. The first false skips the rest, commit included.
            wrote = copier.header(&e) && copier.lines(&copied, &cancelled, &e) && copier.recordSatellites(&e) && tx.commit();
            // When neither a step nor the user explains the failure, the commit is what failed,
            // and its error is held by the transaction.
            if (!wrote && !cancelled && !e.isSet())
                e = tx.error();
        }
    }
    if (takenInside)
        return taken();
    // Has to precede the test of `wrote`, which is false after a stop too and would report a
    // failure.
    if (cancelled) {
        r.status = CopyResult::Cancelled;
        r.message = QStringLiteral("转抄已取消，没有写入任何资料。");
        return r;
    }
    if (!wrote) {
        // Another user's record of this number may have been written meanwhile: the key
        // refused this one. Then the number is taken, not the database broken.
        DbError again;
        // If this look-up fails as well, its own error is dropped and the first one is reported.
        if (stored(db, rule.table, rule.keyColumn, number, &again).value_or(false))
            return taken();
        return failed(e.isSet() ? e : db.lastError());
    }
    r.status = CopyResult::Copied;
    r.number = number;
    // Counts the lines inserted; lines left out as blank are not included, and a kind without
    // lines gives 0.
    r.lines = copied;
    return r;
}

} // namespace kv::copying
