/*
 * Parses a line-based text of tables, indexes and views into a Schema, turns that into DDL for
 * SQLite or PostgreSQL, and uses the DDL to create or upgrade a database. Schema::parse fills the
 * lists and finishTable settles each table's key; the DDL builders then read the result and return
 * statements as text, without touching a connection. createSchema and upgradeSchema run those
 * statements inside one Transaction and record the version in the same transaction, so structure
 * and version number change together. Scratch tables are made on request, either from the shared
 * Schema::business() or from the columns of a query.
 */
#include "data/engine/schema.h"

#include "data/engine/db.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <stdexcept>

namespace kv {
namespace schema {

namespace {

// Name of the autonumber key that finishTable appends to a non-scratch table declared without any
// key.
constexpr const char *kHiddenKey = "kv_id";

// The DDL builders get the database kind as a number, so they need no open connection; every kind
// but 3 gets the SQLite dialect.
bool isServer(int kind) { return kind == 3; }

// Callers count on this not returning: parse, for example, dereferences its lookup result right
// after the check that calls it. A parse stopped here leaves the tables read so far in the Schema.
[[noreturn]] void syntaxError(int line, const QString &text, const QString &why)
{
    // The two texts go into one arg() call, which fills them in a single pass, so a "%1" inside
    // the quoted schema line is not taken for a placeholder.
    throw std::runtime_error(QStringLiteral("schema line %1: %2: %3").arg(line).arg(why, text.trimmed()).toStdString());
}

// Splits "a(b,c)" into "a" and {"b","c"}.
bool splitCall(const QString &s, QString *name, QStringList *args)
{
    // For "a(b,c)" open is 1 and the size 6, so the arguments are the 3 characters from position
    // 2, "b,c". Testing open <= 0 refuses a missing parenthesis as well as a missing name.
    const int open = s.indexOf(QLatin1Char('('));
    if (open <= 0 || !s.endsWith(QLatin1Char(')')))
        return false;
    *name = s.left(open).trimmed();
    args->clear();
    for (const QString &a : s.mid(open + 1, s.size() - open - 2).split(QLatin1Char(','), Qt::SkipEmptyParts))
        args->append(a.trimmed());
    // "a()" leaves no arguments after the empty parts are skipped, and so counts as malformed.
    return !name->isEmpty() && !args->isEmpty();
}

// The name follows from table, columns and uniqueness alone, for example ix_orders_no, so CREATE
// INDEX IF NOT EXISTS recognises an index made by an earlier run. The table is part of it because
// index names are shared by all tables of a database schema.
QString indexName(const QString &table, const QStringList &cols, bool unique)
{
    return QStringLiteral("%1_%2_%3").arg(unique ? QStringLiteral("ux") : QStringLiteral("ix"), table, cols.join(QLatin1Char('_'))).toLower();
}

// The prefix stays outside the identifier: with "NEW." each column becomes NEW. followed by its
// sqlName, as the view triggers need.
QString joined(const QStringList &names, const QString &prefix = {})
{
    QStringList out;
    for (const QString &n : names)
        out.append(prefix + sqlName(n));
    return out.join(QStringLiteral(", "));
}

} // namespace

// err may be null. On failure its detail carries the database's own message and the first 300
// characters of the statement.
bool runDdl(const Db &db, const QString &sql, DbError *err)
{
    QSqlQuery q(db.qdb());
    if (q.exec(sql))
        return true;
    if (err)
        *err = {QStringLiteral("创建数据库结构时出错。"), q.lastError().text() + QStringLiteral("\n") + sql.left(300)};
    return false;
}

// Stops at the first failure and undoes nothing itself, so statements that belong together need a
// transaction around the call. An empty list succeeds.
bool runAll(const Db &db, const QStringList &sqls, DbError *err)
{
    for (const QString &s : sqls)
        if (!runDdl(db, s, err))
            return false;
    return true;
}

// Names come back in lower case, so callers must lower theirs before calling contains(). Views and
// temporary tables are not listed on either database.
QStringList storedTables(const Db &db)
{
    QStringList out;
    QSqlQuery q(db.qdb());
    if (db.isServer())
        q.exec(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'"));
    else
        q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    while (q.next())
        out.append(q.value(0).toString().toLower());
    return out;
}

// Lower-case names in table order; an unknown table gives an empty list.
QStringList storedColumns(const Db &db, const QString &table)
{
    QStringList out;
    QSqlQuery q(db.qdb());
    if (db.isServer()) {
        q.prepare(QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_schema = current_schema() AND table_name = ? ORDER BY ordinal_position"));
        q.addBindValue(table.toLower());
        q.exec();
        while (q.next())
            out.append(q.value(0).toString().toLower());
    } else {
        q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(sqlName(table)));
        while (q.next())
            out.append(q.value(1).toString().toLower());
    }
    return out;
}

// ---- Table -------------------------------------------------------------------------------

const Column *Table::column(const QString &n) const
{
    // Names match regardless of case. The pointer leads into columns, so it must not be kept
    // across an append to that list.
    for (const Column &c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Key columns in declaration order. More than one means a composite key, which tableDdl writes as
// a separate clause.
QStringList Table::primaryKey() const
{
    QStringList out;
    for (const Column &c : columns)
        if (c.key)
            out.append(c.name);
    return out;
}

// The first match is enough because finishTable refuses a second autonumber. A key added by
// finishTable is found here too.
QString Table::autoNumberColumn() const
{
    for (const Column &c : columns)
        if (c.type == ColType::AutoNumber)
            return c.name;
    return {};
}

namespace {
// Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3, where 17 digits would
// show 0.30000000000000004.
QString figure(double v) { return QString::number(v, 'g', 15); }
} // namespace

// Gives the middle part of valueProblem's message, and an empty string for a column without
// bounds.
QString rangeText(const Column &c)
{
    if (c.minimum && c.maximum)
        return QStringLiteral("应在 %1 到 %2 之间").arg(figure(*c.minimum), figure(*c.maximum));
    if (c.minimum)
        return c.minimumExcluded ? QStringLiteral("应大于 %1").arg(figure(*c.minimum)) : QStringLiteral("不能小于 %1").arg(figure(*c.minimum));
    if (c.maximum)
        return QStringLiteral("不能大于 %1").arg(figure(*c.maximum));
    return {};
}

// An empty result means no objection. Null values pass, since NOT NULL is left to the table's own
// constraint; non-text values are checked against the bounds, and strings for text columns against
// NUL and length.
QString valueProblem(const Column &c, const QVariant &value, const QString &caption)
{
    // Checked for every value of every row written: the field's name is made only for a message.
    auto name = [&] { return caption.isEmpty() ? c.name : QStringLiteral("%1（%2）").arg(caption, c.name); };
    if ((c.minimum || c.maximum) && value.isValid() && !value.isNull() && value.typeId() != QMetaType::QString) {
        bool ok = false;
        const double v = value.toDouble(&ok);
        // With min>0 the value 0 is refused, because 0 <= 0 holds; with min=0 it passes, because 0
        // < 0 does not.
        const bool below = c.minimum && (c.minimumExcluded ? v <= *c.minimum : v < *c.minimum);
        const bool above = c.maximum && v > *c.maximum;
        // A value that cannot be converted to a number leaves ok false and gets no range message.
        if (ok && (below || above))
            return QStringLiteral("“%1”%2，现在是 %3，请改正后再保存。").arg(name(), rangeText(c), figure(v));
        return {};
    }
    if (value.typeId() != QMetaType::QString || (c.type != ColType::Text && c.type != ColType::Memo))
        return {};
    // Reads the string in place instead of copying it for each value; the cast is valid because
    // the type was tested just above.
    const QString &text = *static_cast<const QString *>(value.constData());
    if (text.contains(QChar(0)))
        return QStringLiteral("“%1”中含有不能保存的空字符（NUL），请删除后再保存。").arg(name());
    // Characters as both databases count them (a character outside the basic plane is one):
    // never more than the text's UTF-16 units.
    if (c.type != ColType::Text || c.size <= 0 || text.size() <= c.size)
        return {};
    // Each surrogate pair is counted once. With a limit of 3, "ab" followed by an emoji has 4
    // units and one pair, so its length is 3 and it fits.
    qsizetype length = text.size();
    for (qsizetype i = 1; i < text.size(); ++i)
        if (text[i].isLowSurrogate() && text[i - 1].isHighSurrogate())
            --length;
    if (length > c.size)
        return QStringLiteral("“%1”最多 %2 个字符，现在有 %3 个字符，请缩短后再保存。").arg(name()).arg(c.size).arg(length);
    return {};
}

QStringList Table::blobColumns() const
{
    QStringList out;
    for (const Column &c : columns)
        if (c.type == ColType::Blob)
            out.append(c.name);
    return out;
}

// ---- parsing -----------------------------------------------------------------------------

static void finishTable(Table &t, int line)
{
    // Runs once the table's last column is known, because the choice of key depends on all columns
    // together.
    int autos = 0;
    // Points into t.columns. It stays valid because the append further down happens only when
    // there is no autonumber.
    Column *autoCol = nullptr;
    bool hasKey = false;
    for (Column &c : t.columns) {
        if (c.type == ColType::AutoNumber) {
            ++autos;
            autoCol = &c;
        }
        hasKey = hasKey || c.key;
    }
    // The line reported is the one that ended the table, not that of the second autonumber.
    if (autos > 1)
        syntaxError(line, t.name, QStringLiteral("more than one autonumber"));
    if (autoCol) {
        // The autonumber is the primary key; a declared text key beside it stays a unique key.
        for (Column &c : t.columns) {
            if (c.key && &c != autoCol) {
                // A primary key implies NOT NULL but a unique constraint does not, so notNull is
                // set explicitly when the key is taken away.
                c.key = false;
                c.unique = true;
                c.notNull = true;
            }
        }
        // Now the sole key, which columnDdl requires before it writes an identity or AUTOINCREMENT
        // column.
        autoCol->key = true;
    } else if (!hasKey && !t.scratch) {
        // Appended last, so the declared columns keep their positions. Scratch tables are left
        // without a key.
        Column k;
        k.name = QString::fromLatin1(kHiddenKey);
        k.type = ColType::AutoNumber;
        k.key = true;
        t.columns.push_back(k);
        t.hiddenKey = true;
    }
    // Comes after the key changes so that a key just turned into a unique column is included. As a
    // result "A1" and "a1" count as duplicates in such columns.
    for (Column &c : t.columns)
        if (c.type == ColType::Text && (c.key || c.unique))
            c.nocase = true;
}

// Adds to what earlier calls declared, so a later block can refer to tables and number kinds of an
// earlier one. Line numbers in errors start again at 1 for each text. Throws std::runtime_error on
// the first bad line.
void Schema::parse(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    // An index rather than a pointer, since tables_ may move its elements as it grows; -1 means no
    // table is open.
    int current = -1; // index into tables_
    auto finishCurrent = [&](int lineNo) {
        if (current >= 0)
            finishTable(tables_[size_t(current)], lineNo);
        current = -1;
    };
    for (int i = 0; i < lines.size(); ++i) {
        const QString &raw = lines[i];
        QString line = raw;
        // The cut takes no account of quotes, so a default value cannot contain "--".
        const int comment = line.indexOf(QLatin1String("--"));
        if (comment >= 0)
            line.truncate(comment);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        // Taken from the untrimmed line. Keywords count only at the left margin, so an indented
        // column may itself be called "index" or "view".
        const bool indented = raw.startsWith(QLatin1Char(' ')) || raw.startsWith(QLatin1Char('\t'));
        const QStringList w = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        const QString head = w[0].toLower();

        if (!indented && head == QLatin1String("number")) {
            finishCurrent(i + 1);
            bool ok = false;
            // value(2) is empty when the word is missing, and then ok turns false. "number code
            // 20" declares the kind used by a column typed @code.
            const int size = w.value(2).toInt(&ok);
            if (w.size() != 3 || !ok || size <= 0)
                syntaxError(i + 1, raw, QStringLiteral("expected: number <kind> <width>"));
            // Stored in lower case because column types are lowered before the lookup.
            numbers_.emplace_back(w[1].toLower(), size);
        } else if (!indented && head == QLatin1String("table")) {
            finishCurrent(i + 1);
            if (w.size() < 2 || w.size() > 3 || (w.size() == 3 && w[2] != QLatin1String("scratch")))
                syntaxError(i + 1, raw, QStringLiteral("expected: table <name> [scratch]"));
            if (table(w[1]))
                syntaxError(i + 1, raw, QStringLiteral("table declared twice"));
            Table t;
            t.name = w[1];
            // The check above lets a third word through only if it is "scratch", so the count
            // decides.
            t.scratch = w.size() == 3;
            tables_.push_back(t);
            current = int(tables_.size()) - 1;
        } else if (!indented && (head == QLatin1String("index") || head == QLatin1String("unique"))) {
            finishCurrent(i + 1);
            const bool unique = head == QLatin1String("unique");
            // Taken from the whole line and not from the words, so spaces inside the column list
            // are allowed. Both "index t(a, b)" and "unique index t(a, b)" leave "t(a, b)".
            QString spec = line.mid(line.indexOf(QLatin1String("index"), 0, Qt::CaseInsensitive) + 5).trimmed();
            QString tname;
            QStringList cols;
            if ((unique && w.value(1).toLower() != QLatin1String("index")) || !splitCall(spec, &tname, &cols))
                syntaxError(i + 1, raw, QStringLiteral("expected: [unique] index <table>(<columns>)"));
            // Searched by hand because table() returns a const pointer and the index has to be
            // added to the table.
            auto it = std::find_if(tables_.begin(), tables_.end(), [&](const Table &t) {
                return t.name.compare(tname, Qt::CaseInsensitive) == 0;
            });
            if (it == tables_.end())
                syntaxError(i + 1, raw, QStringLiteral("unknown table"));
            for (const QString &c : cols)
                if (!it->column(c))
                    syntaxError(i + 1, raw, QStringLiteral("unknown column %1").arg(c));
            it->indexes.push_back({indexName(it->name, cols, unique), cols, unique});
        } else if (!indented && (head == QLatin1String("view") || head == QLatin1String("sql"))) {
            finishCurrent(i + 1);
            QStringList body;
            // The body ends at a line holding nothing but "end", in any case, so a CASE inside the
            // SQL must not leave its END alone on a line.
            int j = i + 1;
            for (; j < lines.size(); ++j) {
                if (lines[j].trimmed().compare(QLatin1String("end"), Qt::CaseInsensitive) == 0)
                    break;
                // The raw line is kept, so SQL comments and indentation survive in the body.
                body.append(lines[j]);
            }
            if (j == lines.size())
                syntaxError(i + 1, raw, QStringLiteral("missing \"end\""));
            if (head == QLatin1String("sql")) {
                if (w.size() != 2 || (w[1] != QLatin1String("sqlite") && w[1] != QLatin1String("pg")))
                    syntaxError(i + 1, raw, QStringLiteral("expected: sql sqlite|pg"));
                raw_.push_back({w[1], body.join(QLatin1Char('\n')).trimmed()});
            } else {
                View v;
                if (w.size() < 2)
                    syntaxError(i + 1, raw, QStringLiteral("expected: view <name> [writes <table> key <column> [columns a,b]]"));
                v.name = w[1];
                // Options come in pairs of words. A columns list must therefore be written without
                // spaces, as in "columns a,b".
                for (int k = 2; k < w.size(); k += 2) {
                    const QString opt = w[k].toLower();
                    const QString val = w.value(k + 1);
                    if (val.isEmpty())
                        syntaxError(i + 1, raw, QStringLiteral("option without value"));
                    if (opt == QLatin1String("writes"))
                        v.writes = val;
                    else if (opt == QLatin1String("key"))
                        v.key = val;
                    else if (opt == QLatin1String("columns"))
                        v.columns = val.split(QLatin1Char(','), Qt::SkipEmptyParts);
                    else
                        syntaxError(i + 1, raw, QStringLiteral("unknown view option"));
                }
                // viewDdl dereferences the base table without a test and relies on this check, so
                // the table must be declared before the view.
                if (!v.writes.isEmpty()) {
                    const Table *base = table(v.writes);
                    if (!base || v.key.isEmpty() || !base->column(v.key))
                        syntaxError(i + 1, raw, QStringLiteral("a writable view needs a declared base table and key"));
                    for (const QString &c : v.columns)
                        if (!base->column(c))
                            syntaxError(i + 1, raw, QStringLiteral("unknown column %1").arg(c));
                }
                v.sql = body.join(QLatin1Char('\n')).trimmed();
                views_.push_back(v);
            }
            // Skips the body; the loop's own increment then steps over "end".
            i = j;
        } else if (indented && current >= 0) {
            Table &t = tables_[size_t(current)];
            Column c;
            c.name = w[0];
            if (w.size() < 2)
                syntaxError(i + 1, raw, QStringLiteral("column without type"));
            if (t.column(c.name))
                syntaxError(i + 1, raw, QStringLiteral("column declared twice"));
            const QString type = w[1].toLower();
            // Decided after the flags are read, since a number kind switches the index on and a
            // later "noindex" may switch it off.
            bool index = false;
            static const QRegularExpression sized(QStringLiteral("^text\\((\\d+)\\)$"));
            const auto m = sized.match(type);
            if (m.hasMatch()) {
                c.type = ColType::Text;
                c.size = m.captured(1).toInt();
            } else if (type.startsWith(QLatin1Char('@'))) {
                // After "number code 20", a column typed @code becomes text of 20 characters that
                // ignores case and has an index.
                auto it = std::find_if(numbers_.begin(), numbers_.end(), [&](const auto &n) { return n.first == type.mid(1); });
                if (it == numbers_.end())
                    syntaxError(i + 1, raw, QStringLiteral("unknown number kind"));
                c.type = ColType::Text;
                c.size = it->second;
                c.nocase = true;
                index = true;
            } else if (type == QLatin1String("text")) c.type = ColType::Text;
            else if (type == QLatin1String("memo")) c.type = ColType::Memo;
            else if (type == QLatin1String("smallint")) c.type = ColType::SmallInt;
            else if (type == QLatin1String("integer")) c.type = ColType::Integer;
            else if (type == QLatin1String("autonumber")) c.type = ColType::AutoNumber;
            else if (type == QLatin1String("double")) c.type = ColType::Double;
            else if (type == QLatin1String("currency")) c.type = ColType::Currency;
            else if (type == QLatin1String("datetime")) c.type = ColType::DateTime;
            else if (type == QLatin1String("yesno") || type == QLatin1String("yes/no")) c.type = ColType::YesNo;
            else if (type == QLatin1String("blob")) c.type = ColType::Blob;
            else
                syntaxError(i + 1, raw, QStringLiteral("unknown type"));
            // "default" consumes the following word as its value, so a default cannot contain a
            // space. As the last word it matches no branch and is reported as an unknown flag.
            for (int k = 2; k < w.size(); ++k) {
                const QString f = w[k].toLower();
                if (f == QLatin1String("key")) c.key = true;
                else if (f == QLatin1String("unique")) c.unique = true;
                else if (f == QLatin1String("notnull")) c.notNull = true;
                else if (f == QLatin1String("nocase")) c.nocase = true;
                else if (f == QLatin1String("index")) index = true;
                else if (f == QLatin1String("noindex")) index = false;
                else if (f == QLatin1String("default") && k + 1 < w.size()) c.defaultValue = w[++k];
                else if (f.startsWith(QLatin1String("min")) || f.startsWith(QLatin1String("max"))) {
                    // min=0, min>0, max=4
                    const bool excluded = f.mid(3, 1) == QLatin1String(">");
                    // For "min>0" the sign is at position 3 and the figure starts at 4, so at
                    // least 5 characters are needed. An excluded bound is accepted for min alone:
                    // "max>4" is an error.
                    bool ok = f.size() > 4 && (f.mid(3, 1) == QLatin1String("=") || (excluded && f.startsWith(QLatin1String("min"))));
                    const double bound = ok ? f.mid(4).toDouble(&ok) : 0;
                    const bool number = c.type == ColType::Double || c.type == ColType::Currency || c.type == ColType::Integer
                                     || c.type == ColType::SmallInt;
                    if (!ok || !number)
                        syntaxError(i + 1, raw, QStringLiteral("bad range %1").arg(w[k]));
                    if (f.startsWith(QLatin1String("min"))) {
                        c.minimum = bound;
                        c.minimumExcluded = excluded;
                    } else {
                        c.maximum = bound;
                    }
                } else
                    syntaxError(i + 1, raw, QStringLiteral("unknown flag %1").arg(w[k]));
            }
            // Key and unique columns already get an index from their constraint, so a second one
            // would only cost writes.
            if (index && !c.key && !c.unique)
                t.indexes.push_back({indexName(t.name, {c.name}, false), {c.name}, false});
            t.columns.push_back(c);
        } else {
            // Also reached by a column line that follows an index or view line, because those
            // close the table.
            syntaxError(i + 1, raw, QStringLiteral("unexpected line"));
        }
    }
    // The last table has no following line to close it, so it gets its key here.
    finishCurrent(int(lines.size()));
}

// The pointer leads into tables_, so a later parse() on the same Schema may invalidate it. Null
// when the name is unknown.
const Table *Schema::table(const QString &name) const
{
    for (const Table &t : tables_)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const View *Schema::view(const QString &name) const
{
    for (const View &v : views_)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

namespace {
// A static inside a function is built on first use, so the declaration can be registered even
// while other globals are still being initialised.
std::function<QStringList()> &businessDeclaration()
{
    static std::function<QStringList()> blocks;
    return blocks;
}
} // namespace

// Must come before the first business() call; after that the schema is built and a new declaration
// has no effect.
void Schema::setBusinessDeclaration(std::function<QStringList()> blocks)
{
    businessDeclaration() = std::move(blocks);
}

const Schema &Schema::business()
{
    // Built once, and safely when several threads arrive together. If a block fails to parse, the
    // exception reaches the caller and the next call tries again. Without a registered declaration
    // the schema is empty and stays so.
    static const Schema s = [] {
        Schema b;
        if (businessDeclaration())
            for (const QString &block : businessDeclaration()())
                b.parse(block);
        return b;
    }();
    return s;
}

// ---- DDL ---------------------------------------------------------------------------------

QString sqlName(const QString &name)
{
    // Lowering here makes created names agree with the lower-case lists of storedTables and
    // storedColumns.
    return sql::ident(name.toLower());
}

// Gives one column's definition for CREATE TABLE or, with inAlter, for ADD COLUMN.
QString Schema::columnDdl(int kind, const Table &t, const Column &c, bool inAlter) const
{
    const QString n = sqlName(c.name);
    const bool pg = isServer(kind);
    // Columns of a composite key must not each say PRIMARY KEY; tableDdl adds one clause for them
    // together.
    const bool singleKey = c.key && t.primaryKey().size() == 1;
    QString type;
    switch (c.type) {
    case ColType::Text:
        if (pg) {
            // citext takes no length, so the limit becomes a CHECK: a size of 20 gives
            // char_length(...) <= 20. A size of 0 means unlimited.
            type = c.nocase ? QStringLiteral("citext") : c.size > 0 ? QStringLiteral("varchar(%1)").arg(c.size) : QStringLiteral("text");
            if (c.nocase && c.size > 0)
                type += QStringLiteral(" CHECK (char_length(%1) <= %2)").arg(n).arg(c.size);
        } else {
            // No size is written, since SQLite does not enforce one; there the limit rests on
            // valueProblem.
            type = c.nocase ? QStringLiteral("TEXT COLLATE NOCASE") : QStringLiteral("TEXT");
        }
        break;
    case ColType::Memo: type = pg ? QStringLiteral("text") : QStringLiteral("TEXT"); break;
    case ColType::SmallInt:
    case ColType::Integer: type = pg ? QStringLiteral("integer") : QStringLiteral("INTEGER"); break;
    case ColType::AutoNumber:
        // Returns the whole definition at once, because SQLite accepts AUTOINCREMENT only on
        // exactly INTEGER PRIMARY KEY. BY DEFAULT lets an insert supply its own number on the
        // server. After finishTable an autonumber is the sole key, so parsed tables end here.
        if (singleKey)
            return n + (pg ? QStringLiteral(" integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                           : QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT"));
        type = pg ? QStringLiteral("integer") : QStringLiteral("INTEGER");
        break;
    case ColType::Double:
    case ColType::Currency: type = pg ? QStringLiteral("double precision") : QStringLiteral("REAL"); break;
    case ColType::DateTime: type = pg ? QStringLiteral("timestamp") : QStringLiteral("DATETIME"); break;
    case ColType::YesNo: {
        // Only the word "true", in any case, switches the default on. NOT NULL together with a
        // default also works in ADD COLUMN on a table that has rows, so inAlter makes no
        // difference here.
        const bool on = c.defaultValue.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        return n + (pg ? QStringLiteral(" boolean NOT NULL DEFAULT %1").arg(on ? QStringLiteral("true") : QStringLiteral("false"))
                       : QStringLiteral(" BOOLEAN NOT NULL DEFAULT %1").arg(on ? 1 : 0));
    }
    case ColType::Blob: type = pg ? QStringLiteral("bytea") : QStringLiteral("BLOB"); break;
    }
    QString out = n + QLatin1Char(' ') + type;
    if (singleKey && !inAlter)
        out += QStringLiteral(" NOT NULL PRIMARY KEY");
    if (c.unique && !inAlter)
        out += QStringLiteral(" UNIQUE");
    // Left out when altering, because existing rows would have no value to satisfy it; a single
    // key already received it above.
    if (c.notNull && !inAlter && !singleKey)
        out += QStringLiteral(" NOT NULL");
    // Written exactly as declared, so a default must be valid SQL in both dialects.
    if (!c.defaultValue.isEmpty())
        out += QStringLiteral(" DEFAULT ") + c.defaultValue;
    return out;
}

// asName creates the same layout under another name, which completeTable uses for its rebuild.
// Indexes are not included; they come from indexDdl.
QStringList Schema::tableDdl(int kind, const Table &t, bool temporary, const QString &asName) const
{
    QStringList cols;
    for (const Column &c : t.columns)
        cols.append(columnDdl(kind, t, c));
    const QStringList key = t.primaryKey();
    if (key.size() > 1)
        cols.append(QStringLiteral("PRIMARY KEY (%1)").arg(joined(key)));
    const QString name = sqlName(asName.isEmpty() ? t.name : asName);
    QStringList out;
    out.append(temporary ? QStringLiteral("CREATE TEMPORARY TABLE %1 (%2)").arg(name, cols.join(QStringLiteral(", ")))
                         : QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(name, cols.join(QStringLiteral(", "))));
    return out;
}

// The same text serves both databases, and IF NOT EXISTS lets migrate run it over tables that
// already have their indexes.
QStringList Schema::indexDdl(const Table &t) const
{
    QStringList out;
    for (const Index &ix : t.indexes)
        out.append(QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
                       .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(), sqlName(ix.name), sqlName(t.name), joined(ix.columns)));
    return out;
}

// A view with a base table becomes writable through INSTEAD OF triggers. They read NEW and OLD by
// the base table's column names, so the view must output the written columns and the key under
// those names.
QStringList Schema::viewDdl(int kind, const View &v) const
{
    QStringList out;
    out.append(QStringLiteral("CREATE VIEW %1 AS\n%2").arg(sqlName(v.name), v.sql));
    if (v.writes.isEmpty())
        return out;
    const Table &base = *table(v.writes);
    // Without a column list the view takes inserts, updates and deletes; with one it takes updates
    // of those columns alone.
    const bool full = v.columns.isEmpty();
    QStringList cols; // columns written on insert and update
    if (full) {
        for (const Column &c : base.columns)
            if (c.type != ColType::AutoNumber)
                cols.append(c.name);
    } else {
        cols = v.columns;
    }
    QStringList sets;
    for (const QString &c : cols)
        sets.append(QStringLiteral("%1 = NEW.%1").arg(sqlName(c)));
    // Uses the key's value from before the change, so the row is still found when the update
    // alters the key itself.
    const QString where = QStringLiteral("%1 = OLD.%1").arg(sqlName(v.key));
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(sqlName(base.name), joined(cols), joined(cols, QStringLiteral("NEW.")));
    const QString update = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(sqlName(base.name), sets.join(QStringLiteral(", ")), where);
    const QString del = QStringLiteral("DELETE FROM %1 WHERE %2").arg(sqlName(base.name), where);
    const QString trg = QStringLiteral("kv_%1_write").arg(v.name.toLower());
    if (isServer(kind)) {
        QString body;
        if (full) {
            const QString autoCol = base.autoNumberColumn();
            // Puts the generated number into NEW, so that an INSERT ... RETURNING on the view can
            // deliver it. The view must therefore output the autonumber column, including a key
            // added by finishTable.
            const QString returning = autoCol.isEmpty() ? QString() : QStringLiteral(" RETURNING %1 INTO NEW.%1").arg(sqlName(autoCol));
            // One function serves three events. Returning the row, and not NULL, makes PostgreSQL
            // count it as affected.
            body = QStringLiteral("IF TG_OP = 'INSERT' THEN\n  %1%2;\n  RETURN NEW;\nELSIF TG_OP = 'UPDATE' THEN\n  %3;\n  RETURN NEW;\nELSE\n  %4;\n  RETURN OLD;\nEND IF;")
                       .arg(insert, returning, update, del);
        } else {
            body = QStringLiteral("%1;\nRETURN NEW;").arg(update);
        }
        // Dollar quoting lets the body contain 'INSERT' without doubling its quotes.
        out.append(QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $kv$\nBEGIN\n%2\nEND\n$kv$").arg(sqlName(trg), body));
        out.append(QStringLiteral("CREATE TRIGGER %1 INSTEAD OF %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1()")
                       .arg(sqlName(trg), full ? QStringLiteral("INSERT OR UPDATE OR DELETE") : QStringLiteral("UPDATE"), sqlName(v.name)));
    } else {
        // An SQLite trigger handles a single event, so each kind of write gets its own, told apart
        // by the suffix.
        out.append(QStringLiteral("CREATE TRIGGER %1 INSTEAD OF UPDATE ON %2 BEGIN %3; END").arg(sqlName(trg + QStringLiteral("_upd")), sqlName(v.name), update));
        if (full) {
            out.append(QStringLiteral("CREATE TRIGGER %1 INSTEAD OF INSERT ON %2 BEGIN %3; END").arg(sqlName(trg + QStringLiteral("_ins")), sqlName(v.name), insert));
            out.append(QStringLiteral("CREATE TRIGGER %1 INSTEAD OF DELETE ON %2 BEGIN %3; END").arg(sqlName(trg + QStringLiteral("_del")), sqlName(v.name), del));
        }
    }
    return out;
}

QStringList Schema::dropViewDdl(int kind, const View &v) const
{
    if (!isServer(kind))
        return {QStringLiteral("DROP VIEW IF EXISTS %1").arg(sqlName(v.name))}; // its triggers go with it
    // The view goes first because its trigger depends on the function. CASCADE also removes views
    // built on this one, and migrate creates again just the declared ones.
    return {QStringLiteral("DROP VIEW IF EXISTS %1 CASCADE").arg(sqlName(v.name)),
            QStringLiteral("DROP FUNCTION IF EXISTS %1()").arg(sqlName(QStringLiteral("kv_%1_write").arg(v.name.toLower())))};
}

// The order matters: citext before the columns that use it, tables before the views that read
// them, raw SQL last. Views follow declaration order, so one that reads another must be declared
// after it.
QStringList Schema::ddl(int kind) const
{
    QStringList out;
    if (isServer(kind))
        out.append(QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"));
    for (const Table &t : tables_) {
        if (t.scratch)
            continue;
        out += tableDdl(kind, t);
        out += indexDdl(t);
    }
    for (const View &v : views_)
        out += viewDdl(kind, v);
    for (const RawSql &r : raw_)
        if ((r.dialect == QLatin1String("pg")) == isServer(kind))
            out.append(r.sql);
    return out;
}

// ---- creation and upgrade ----------------------------------------------------------------

namespace {
constexpr const char *kVersionTableName = "kv_schema";

// A single declared table is enough. This tells an empty database from one that holds data but no
// version.
bool hasTablesOf(const Db &db, const Schema &schema)
{
    const QStringList stored = storedTables(db);
    for (const Table &t : schema.tables())
        if (!t.scratch && stored.contains(t.name.toLower()))
            return true;
    return false;
}

bool writeVersion(const Db &db, int version, DbError *err)
{
    const QString table = QString::fromLatin1(kVersionTableName);
    // Deleting before inserting keeps the table at one row. Callers run this in their own
    // transaction, so the version is not recorded without the structure.
    return runAll(db,
                  {QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (version INTEGER NOT NULL)").arg(table),
                   QStringLiteral("DELETE FROM %1").arg(table),
                   QStringLiteral("INSERT INTO %1 (version) VALUES (%2)").arg(table).arg(version)},
                  err);
}

// Adds the declared columns that an older table lacks. SQLite cannot add a key, autonumber or
// unique column to a table: such a table is rebuilt under its name with its rows copied.
bool completeTable(const Db &db, const Schema &s, const Table &t, const QStringList &have, DbError *err)
{
    std::vector<const Column *> missing;
    bool rebuild = false;
    for (const Column &c : t.columns) {
        if (have.contains(c.name.toLower()))
            continue;
        missing.push_back(&c);
        // The server takes such columns through ALTER TABLE, so only SQLite leads to a rebuild;
        // one such column is enough to rebuild for all the missing ones.
        rebuild = rebuild || (db.isSqlite() && (c.key || c.unique || c.type == ColType::AutoNumber));
    }
    if (missing.empty())
        return true;
    if (!rebuild) {
        for (const Column *c : missing)
            if (!runDdl(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(sqlName(t.name), s.columnDdl(db.kind(), t, *c, true)), err))
                return false;
        return true;
    }
    // Stored columns that are no longer declared are not in this list, so a rebuild drops them
    // with their data.
    QStringList common;
    for (const Column &c : t.columns)
        if (have.contains(c.name.toLower()))
            common.append(c.name);
    const QString tmp = QStringLiteral("kv_rebuild_") + t.name.toLower();
    QStringList steps = s.tableDdl(db.kind(), t, false, tmp);
    // Columns left out of the list take their default, and an autonumber numbers the rows afresh.
    // A missing NOT NULL column without a default makes this fail if the table has rows.
    steps.append(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(sqlName(tmp), joined(common), sqlName(t.name)));
    // The copy must be complete before this. The old table's indexes go with it, and migrate
    // creates the declared ones again afterwards.
    steps.append(QStringLiteral("DROP TABLE %1").arg(sqlName(t.name)));
    steps.append(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(sqlName(tmp), sqlName(t.name)));
    return runAll(db, steps, err);
}

// Everything runs in one transaction, and each failure returns before the commit.
bool migrate(const Db &db, const SchemaSetup &setup, int from, DbError *err)
{
    const Schema &s = *setup.schema;
    Transaction tx(db);
    if (!tx.ok()) {
        if (err)
            *err = {QStringLiteral("无法开始数据库事务。"), db.qdb().lastError().text()};
        return false;
    }
    if (db.isServer() && !runDdl(db, QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"), err))
        return false;
    // Views go before any table changes, since PostgreSQL refuses to drop a table or column that a
    // view still reads. They are built again at the end.
    for (const View &v : s.views())
        if (!runAll(db, s.dropViewDdl(db.kind(), v), err))
            return false;
    // Going from version 2 to 4 runs the steps numbered 3 and 4, in list order, so the list must
    // be ascending. They run before missing tables and columns are added, and cannot count on
    // those being there.
    for (const MigrationStep &step : setup.steps)
        if (step.version > from && step.version <= setup.version && !step.run(db, err))
            return false;
    // Read after the steps, because a step may have created or renamed tables.
    const QStringList stored = storedTables(db);
    for (const Table &t : s.tables()) {
        if (t.scratch)
            continue;
        if (!stored.contains(t.name.toLower())) {
            if (!runAll(db, s.tableDdl(db.kind(), t), err))
                return false;
        } else if (!completeTable(db, s, t, storedColumns(db, t.name), err)) {
            return false;
        }
        // Runs for new, completed and unchanged tables alike, which also restores the indexes lost
        // in a rebuild.
        if (!runAll(db, s.indexDdl(t), err))
            return false;
    }
    for (const View &v : s.views())
        if (!runAll(db, s.viewDdl(db.kind(), v), err))
            return false;
    if (!writeVersion(db, setup.version, err))
        return false;
    if (!tx.commit()) {
        if (err)
            *err = {QStringLiteral("升级数据库结构时出错。"), db.qdb().lastError().text()};
        return false;
    }
    return true;
}
} // namespace

// 0 stands for a database without a version, whether empty or filled before versions were
// recorded; upgradeSchema separates the two with hasTablesOf. An empty version table also gives 0,
// since max() is then NULL.
int storedSchemaVersion(const Db &db)
{
    const QString table = QString::fromLatin1(kVersionTableName);
    if (!storedTables(db).contains(table))
        return 0;
    QSqlQuery q(db.qdb());
    if (!q.exec(QStringLiteral("SELECT max(version) FROM %1").arg(table)) || !q.next())
        return 0;
    return q.value(0).toInt();
}

bool createSchema(const Db &db, const SchemaSetup &setup, const QString &password, DbError *err)
{
    // Refused if there is either a version or any declared table, so existing data is not mixed
    // with a new structure.
    if (storedSchemaVersion(db) != 0 || hasTablesOf(db, *setup.schema)) {
        if (err)
            *err = {QStringLiteral("数据库中已有业务数据表，不能再次创建。"), db.location()};
        return false;
    }
    Transaction tx(db);
    if (!tx.ok()) {
        if (err)
            *err = {QStringLiteral("无法开始数据库事务。"), db.qdb().lastError().text()};
        return false;
    }
    // The seed runs last because it needs the finished tables, and it may be absent. The password
    // is not used here beyond being handed to it.
    if (!runAll(db, setup.schema->ddl(db.kind()), err) || !writeVersion(db, setup.version, err)
        || (setup.seed && !setup.seed(db, password, err)))
        return false;
    if (!tx.commit()) {
        if (err)
            *err = {QStringLiteral("保存新数据库时出错。"), db.qdb().lastError().text()};
        return false;
    }
    return true;
}

bool upgradeSchema(const Db &db, const SchemaSetup &setup, DbError *err)
{
    const int stored = storedSchemaVersion(db);
    // Checked before anything is changed, so a database with a newer structure is left as it is.
    if (stored > setup.version) {
        if (err)
            *err = {QStringLiteral("该数据库由较新版本的程序创建（数据库版本 %1，本程序支持的版本 %2），"
                                   "不能用本程序打开。请升级程序后再使用。").arg(stored).arg(setup.version),
                    db.location()};
        return false;
    }
    if (stored == setup.version)
        return true;
    if (stored == 0 && !hasTablesOf(db, *setup.schema))
        return createSchema(db, setup, {}, err);
    // Also reached with stored at 0 when tables exist; then every step from version 1 up to the
    // current one runs.
    if (!migrate(db, setup, stored, err)) {
        // Only the message is replaced; the detail from the failed statement stays in err.
        if (err)
            err->message = QStringLiteral("升级数据库结构（版本 %1 到 %2）失败，数据库未作改动。").arg(stored).arg(setup.version);
        return false;
    }
    return true;
}

// ---- scratch tables ----------------------------------------------------------------------

static QString dropTemp(const Db &db, const QString &name)
{
    // The schema name confines the drop to temporary tables. Without it, a permanent table of the
    // same name could be dropped when no temporary one exists.
    return QStringLiteral("DROP TABLE IF EXISTS %1.%2").arg(db.isServer() ? QStringLiteral("pg_temp") : QStringLiteral("temp"), sqlName(name));
}

// The layout comes from the shared declaration, whether or not the table is marked scratch. A
// temporary table hides a permanent one of the same name on this connection.
bool createScratchTable(const Db &db, const QString &name, DbError *err)
{
    const Table *t = Schema::business().table(name);
    if (!t) {
        if (err)
            *err = {QStringLiteral("临时表 %1 未定义。").arg(name), {}};
        return false;
    }
    // Dropping first means that a repeated call starts with an empty table.
    QStringList steps{dropTemp(db, t->name)};
    steps += Schema::business().tableDdl(db.kind(), *t, true);
    return runAll(db, steps, err);
}

bool createScratchTableAs(const Db &db, const QString &name, const QString &select,
                          const QVariantMap &params, DbError *err)
{
    // The old table is gone before the query runs, so select must not read from a scratch table of
    // the same name.
    if (!runDdl(db, dropTemp(db, name), err))
        return false;
    // The layout comes from the query's own columns; then the rows are copied with the
    // values bound, which a CREATE ... AS statement cannot take on every database.
    const QString src = QStringLiteral("SELECT * FROM (%1) kv_src").arg(select);
    // The condition is never true, so this yields the column names and types without fetching
    // rows.
    auto q = db.exec(src + QStringLiteral(" WHERE 1 = 0"), params, err);
    if (!q)
        return false;
    // The record is copied out before finish() ends the query, so the names and types remain
    // usable below.
    const QSqlRecord rec = q->record();
    q->finish();
    QStringList cols;
    for (int i = 0; i < rec.count(); ++i) {
        QString type;
        if (db.isServer()) {
            // Integers of each listed width become bigint, so sums and counts have room; a type
            // not listed is stored as text.
            switch (rec.field(i).metaType().id()) {
            case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
                type = QStringLiteral(" bigint"); break;
            case QMetaType::Double: type = QStringLiteral(" double precision"); break;
            case QMetaType::Bool: type = QStringLiteral(" boolean"); break;
            case QMetaType::QDate: type = QStringLiteral(" date"); break;
            case QMetaType::QTime: type = QStringLiteral(" time"); break;
            case QMetaType::QDateTime: type = QStringLiteral(" timestamp"); break;
            case QMetaType::QByteArray: type = QStringLiteral(" bytea"); break;
            default: type = QStringLiteral(" text");
            }
        }
        cols.append(sqlName(rec.fieldName(i)) + type); // SQLite: no type, values kept as they are
    }
    if (!runDdl(db, QStringLiteral("CREATE TEMPORARY TABLE %1 (%2)").arg(sqlName(name), cols.join(QStringLiteral(", "))), err))
        return false;
    // Without a column list, values are matched by position. That works because the table was laid
    // out from this same src, and the parameters are bound a second time for it.
    return db.exec(QStringLiteral("INSERT INTO %1 ").arg(sqlName(name)) + src, params, err).has_value();
}

} // namespace schema
} // namespace kv
