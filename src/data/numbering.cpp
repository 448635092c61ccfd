/*
 * Numbers new records and writes them, driven by a map of record kinds that registration fills and
 * that the routines look up by module code. A proposal advances the kind's rule row in one
 * transaction and returns the old counter with the new number, so that a later give-back can
 * restore it. Creating a record is a separate step that does not touch the rule row: it checks the
 * typed number, lets the kind's callback fill a plan in memory, and writes that plan through
 * datasets inside a transaction. A kind has to be registered before these routines are called for
 * it, since an unknown code yields empty or default results rather than an error.
 */
#include "data/numbering.h"

#include "data/engine/dataset.h"
#include "data/session.h"
#include "data/rules/rulecontext.h"
#include "data/rules/utils.h"
#include "data/engine/schema.h"

#include <QSqlRecord>
#include <map>

namespace kv {


namespace numbering {

namespace {


// The map is a local static, built on the first call, so a registration made during static
// initialisation finds it ready whatever the order of the source files.
std::map<int, RecordKind> &recordKinds()
{
    static std::map<int, RecordKind> kinds;
    return kinds;
}

// Null and non-numeric values give nullopt, which keeps a missing year distinct from year 0. The
// value goes through double, so 2025, 2025.0 and the text "2025" all give 2025; a fraction is cut
// off, not rounded.
std::optional<int> wholeNumber(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return int(d);
}

// Accepts only ASCII 0 to 9, so the toInt that MakeBianhao runs on the accepted one or two
// characters cannot fail. Empty text is refused.
bool digitsOnly(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A LIKE pattern matching texts that begin with `prefix`, with its wildcards taken literally
// (used with ESCAPE '\').
QString startsWithPattern(const QString &prefix)
{
    return sql::likeLiteral(prefix) + QLatin1Char('%');
}

// Three outcomes: true or false when the count could be read, nullopt when it could not. Callers
// must test for nullopt first, because treating it as "free" would hand out a number nobody has
// checked.
std::optional<bool> existsIn(const Db &db, const QString &table, const QString &column, const QString &number,
                             DbError *err)
{
    // Key columns compare without regard to letter case on both databases.
    DbError e;
    auto q = db.exec(QStringLiteral("select count(*) from %1 where %2=:n").arg(sql::ident(table), sql::ident(column)),
                     {{QStringLiteral("n"), number}}, &e);
    // A count gives a row even for an empty table, so a missing row is treated as a failure just
    // like a failed statement.
    if (!q || !q->next()) {
        if (err)
            *err = e.isSet() ? e : db.lastError();
        return std::nullopt;
    }
    return q->value(0).toInt() > 0;
}

// Gives 0 when no limit is known: the table or column is not in the schema, or the column is not
// text. createNumberedRecord skips its length check in that case.
int columnWidth(const QString &table, const QString &column)
{
    if (const schema::Table *t = schema::Schema::business().table(table))
        if (const schema::Column *c = t->column(column))
            return c->type == schema::ColType::Text ? c->size : 0;
    return 0;
}

} // namespace

// ---- kinds -------------------------------------------------------------------------------------

void registerRecordKind(RecordKind kind)
{
    // The code is copied out first so that the map index does not depend on an object that is
    // being moved from.
    const int code = kind.moduleCode;
    recordKinds()[code] = std::move(kind);
}

// The pointer stays valid while other kinds are registered, because std::map does not move its
// elements. Registering the same code again overwrites the object it points to.
const RecordKind *recordKind(int moduleCode)
{
    const auto it = recordKinds().find(moduleCode);
    return it == recordKinds().end() ? nullptr : &it->second;
}

QString ruleItem(int moduleCode)
{
    const RecordKind *k = recordKind(moduleCode);
    return k ? k->rule : QString();
}

QString numberLabel(int moduleCode)
{
    const RecordKind *k = recordKind(moduleCode);
    return k && !k->label.isEmpty() ? k->label : QStringLiteral("请输入编号");
}

bool proposes(int moduleCode)
{
    const RecordKind *k = recordKind(moduleCode);
    return k && k->proposes;
}

QString linkCaption(int moduleCode)
{
    const RecordKind *k = recordKind(moduleCode);
    // An unregistered code is handled like a kind without linking. The captions name the document
    // the number is derived from, not the one being created.
    switch (k ? k->link : NumberLink::None) {
    case NumberLink::InvoicePurchase: return QStringLiteral("外销发票编号");
    case NumberLink::ContractInvoice: return QStringLiteral("出口合同编号");
    case NumberLink::None: break;
    }
    return {};
}

// A kind without a table gives nullopt; proposals and record creation take that as "not numbered
// here" and leave their default status.
std::optional<KeyColumn> keyColumn(int moduleCode)
{
    const RecordKind *k = recordKind(moduleCode);
    if (!k || k->table.isEmpty())
        return std::nullopt;
    return KeyColumn{k->table, k->keyColumn};
}

// ---- pure pieces -------------------------------------------------------------------------------

QString datePart(const QString &part2, const QDate &today, const QString &userName)
{
    const QString p = part2.trimmed();
    if (p == QStringLiteral("年月日"))
        return today.toString(QStringLiteral("yyyyMMdd"));
    if (p == QStringLiteral("年月"))
        return today.toString(QStringLiteral("yyyyMM"));
    if (p == QStringLiteral("年"))
        return today.toString(QStringLiteral("yyyy"));
    if (p == QStringLiteral("业务员"))
        return userName.trimmed();
    return {};
}

// The fixed width matters: with leading zeros the texts sort in numeric order, and 42 always
// appears as "0042" both in the number and in the stored counter.
QString sequenceText(int n)
{
    if (n < 1 || n > kLastSequence)
        return {};
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

// Written out instead of using QString::toUpper, which also changes other letters and can lengthen
// the text ("ß" becomes "SS").
QString upperLetters(const QString &text)
{
    QString s = text;
    for (QChar &c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return s;
}

// For example " ab-12 " becomes "AB-12". Blanks alone become empty text, which
// createNumberedRecord refuses.
QString normalizeNumber(const QString &typed) { return upperLetters(typed).trimmed(); }

QString emptyNumberText() { return QStringLiteral("编号不能为空"); }
QString duplicateNumberText() { return QStringLiteral("该编号已存在，请更换!"); }

// ---- settings ----------------------------------------------------------------------------------

NumberingSettings readSettings(const Db &db, DbError *err)
{
    NumberingSettings s;
    auto q = db.exec(QStringLiteral("select thisyear, bianma, guanlian, feerate from yuqi"), {}, err);
    // An empty settings table is not an error: the defaults come back with both switches off and
    // no year. Only `err` tells this apart from a failed query.
    if (!q || !q->next())
        return s;
    s.thisYear = wholeNumber(q->value(0));
    // Both conversions are needed: toInt recognises numbers, toBool also recognises a text such as
    // "true", for which toInt gives 0.
    s.autoNumber = q->value(1).toInt() != 0 || q->value(1).toBool();
    s.offerLink = q->value(2).toInt() != 0 || q->value(2).toBool();
    // An empty rate stays a null value, so it is not mistaken for a rate of 0.
    s.feerate = q->value(3).isNull() ? QVariant() : QVariant(q->value(3).toDouble());
    return s;
}

// Ordering by id makes the choice of row stable when there are several. An empty table gives a
// blank letterhead without an error.
Letterhead readLetterhead(const Db &db, DbError *err)
{
    Letterhead l;
    auto q = db.exec(QStringLiteral("select company_id, name_c, name_e, addr_e from company order by id"), {}, err);
    if (!q || !q->next())
        return l;
    l.companyId = q->value(0).toString().trimmed();
    l.nameC = q->value(1).toString();
    l.nameE = q->value(2).toString();
    l.addrE = q->value(3).toString();
    return l;
}

// ---- proposal ----------------------------------------------------------------------------------

Proposal GetBianma(const Db &db, int moduleCode, const QDate &today, const QString &userName)
{
    // The status starts as NoRule, so the plain returns below mean that the user types the number.
    Proposal p;
    const QString item = ruleItem(moduleCode);
    const std::optional<KeyColumn> key = keyColumn(moduleCode);
    if (item.isEmpty() || !key)
        return p;
    // The database error exits go through this, so status, error and message are set together. The
    // message prefers the underlying cause and falls back to the general text.
    auto fail = [&p](const DbError &e) {
        p.status = Proposal::Failed;
        p.error = e;
        p.message = QStringLiteral("取编号时出错：") + (e.cause.isEmpty() ? e.message : e.cause);
        return p;
    };

    Transaction tx(db);
    if (!tx.ok())
        return fail(db.lastError().isSet() ? db.lastError() : DbError{QStringLiteral("无法开始数据库事务。"), {}});
    DbError e;
    // Touching the rule row first locks it (PostgreSQL) or takes the write lock (SQLite), so
    // that concurrent proposals of any kind run one after the other; the reads below then see
    // the last committed counter.
    const QVariantMap byItem{{QStringLiteral("item"), item}};
    auto lock = db.exec(QStringLiteral("update bianma set bianma=bianma where item=:item"), byItem, &e);
    if (!lock)
        return fail(e);
    auto row = db.exec(QStringLiteral("select part1, part2, bianma, thisyear from bianma where item=:item"), byItem, &e);
    if (!row)
        return fail(e);
    if (!row->next())
        return p; // no rule row: the user types the number
    const QString part1 = row->value(0).toString().trimmed();
    const QString part2 = row->value(1).toString();
    const QString counter = row->value(2).toString().trimmed();
    // The counter and year are also kept exactly as stored, untrimmed and possibly null, because
    // giveBack writes these values back.
    const QVariant storedCounter = row->value(2);
    const QVariant storedYear = row->value(3);
    std::optional<int> kindYear = wholeNumber(row->value(3));
    row->finish();
    const NumberingSettings settings = readSettings(db, &e);
    if (e.isSet())
        return fail(e);
    // A rule that has not yet kept a year of its own counts in the common numbering year.
    if (!kindYear)
        kindYear = settings.thisYear;

    const int year = today.year();
    // The counter continues only if it belongs to this year or a later one. With today in 2025,
    // "0041" of 2025 gives 42, while "0041" of 2024 starts again at 1, as does an empty counter or
    // one without any known year.
    int n = 1;
    if (!counter.isEmpty() && kindYear && *kindYear >= year) {
        bool ok = false;
        const int last = counter.toInt(&ok);
        // Stops instead of restarting at 1, which would hide a damaged counter. A counter from a
        // past year is not examined here, since it is not used.
        if (!ok || last < 0) {
            p.status = Proposal::BadCounter;
            p.message = QStringLiteral("%1的当前流水号“%2”不是整数，不能自动编号。").arg(item, counter);
            return p;
        }
        n = last + 1;
    }
    // A rule already in a later year keeps that year: with 2026 stored and today in 2025, the
    // counter goes on under 2026. Writing 2025 would move the rule back and make it restart at the
    // next turn of the year. The date part still follows today's date.
    const int counterYear = kindYear && *kindYear > year ? *kindYear : year;
    const QString prefix = part1 + datePart(part2, today, userName);
    QString number;
    // Steps over numbers already in the master table. If 0042 and 0043 were typed by hand, the
    // proposal is 0044 and the counter jumps there too. The loop ends with `n` above the limit
    // only when no free number was found.
    for (; n <= kLastSequence; ++n) {
        number = prefix + sequenceText(n);
        const std::optional<bool> taken = existsIn(db, key->table, key->column, number, &e);
        if (!taken)
            return fail(e);
        if (!*taken)
            break;
    }
    if (n > kLastSequence) {
        p.status = Proposal::Exhausted;
        p.message = QStringLiteral("%1的流水号已用到%2，不能再自动编号，请手工输入编号。").arg(item).arg(kLastSequence);
        return p;
    }
    const QString seq = sequenceText(n);
    // Stores the sequence as the padded text that the proposal also carries, because giveBack
    // compares the two for equality.
    if (!db.exec(QStringLiteral("update bianma set bianma=:seq, thisyear=:y where item=:item"),
                 {{QStringLiteral("seq"), seq}, {QStringLiteral("y"), counterYear}, {QStringLiteral("item"), item}}, &e))
        return fail(e);
    // The common numbering year only moves forward.
    if (!db.exec(QStringLiteral("update yuqi set thisyear=:y where thisyear is null or thisyear<:y"),
                 {{QStringLiteral("y"), year}}, &e))
        return fail(e);
    // The number is reserved only once this commit succeeds, so the proposal is filled in
    // afterwards and a failed commit never shows a number.
    if (!tx.commit())
        return fail(db.lastError().isSet() ? db.lastError() : DbError{QStringLiteral("无法保存编号。"), db.qdb().lastError().text()});
    p.status = Proposal::Proposed;
    p.number = number;
    p.sequence = seq;
    p.year = counterYear;
    p.previousCounter = storedCounter;
    p.previousYear = storedYear;
    return p;
}

bool giveBack(const Db &db, int moduleCode, const Proposal &proposal, DbError *err)
{
    const QString item = ruleItem(moduleCode);
    // Only a successful proposal moved the counter, so for any other there is nothing to undo.
    if (proposal.status != Proposal::Proposed || item.isEmpty() || proposal.sequence.isEmpty())
        return false;
    Transaction tx(db);
    if (!tx.ok()) {
        if (err)
            *err = db.lastError().isSet() ? db.lastError() : DbError{QStringLiteral("无法开始数据库事务。"), {}};
        return false;
    }
    // One statement: the row is locked while it compares and writes, so of a give-back and
    // a new proposal of the kind only one counts.
    const QVariant noText(QMetaType(QMetaType::QString));
    const QVariant noYear(QMetaType(QMetaType::Int));
    // If the proposal took the counter from "0041" to "0042", it returns to "0041" only while it
    // still reads "0042" in the same year. After another proposal stored "0043" no row matches and
    // the result is false. Calling this twice is harmless for the same reason.
    auto q = db.exec(QStringLiteral("update bianma set bianma=:previous, thisyear=:previous_year"
                                    " where item=:item and bianma=:seq and thisyear=:year"),
                     {{QStringLiteral("previous"), proposal.previousCounter.isNull() ? noText : proposal.previousCounter},
                      {QStringLiteral("previous_year"), proposal.previousYear.isNull() ? noYear : proposal.previousYear},
                      {QStringLiteral("item"), item},
                      {QStringLiteral("seq"), proposal.sequence},
                      {QStringLiteral("year"), proposal.year}},
                     err);
    if (!q)
        return false;
    // No matching row is a normal outcome: false with no error set. The affected count is read
    // before the query is finished.
    const bool given = q->numRowsAffected() > 0;
    q->finish();
    if (!tx.commit()) {
        if (err)
            *err = db.lastError().isSet() ? db.lastError() : DbError{QStringLiteral("无法保存编号。"), db.qdb().lastError().text()};
        return false;
    }
    return given;
}

// ---- linked numbers ----------------------------------------------------------------------------

LinkedNumber MakeBianhao(const Db &db, int moduleCode, const QString &linkTo)
{
    LinkedNumber r;
    // The caller's text is only trimmed, not upper-cased, and becomes the start of the new number
    // as it stands.
    const QString t = linkTo.trimmed();
    if (t.isEmpty())
        return r;
    const RecordKind *kind = recordKind(moduleCode);
    const NumberLink link = kind ? kind->link : NumberLink::None;
    if (link == NumberLink::None)
        return r;
    const bool invoice = link == NumberLink::ContractInvoice;
    const QString sql = invoice
        ? QStringLiteral("select max(invoice_id) from document where invoice_id like :p escape '\\'")
        : QStringLiteral("select max(cntr_id) from contract where cntr_id like :p escape '\\'");
    auto q = db.exec(sql, {{QStringLiteral("p"), startsWithPattern(t)}}, &r.error);
    if (!q) {
        r.message = QStringLiteral("取关联编号时出错：") + r.error.cause;
        return r;
    }
    // max() over no matching rows yields one row holding null, which reads as empty text and leads
    // to the first suffix below.
    const QString highest = q->next() ? q->value(0).toString().trimmed() : QString();
    if (invoice) {
        if (highest.isEmpty()) {
            r.number = t + QStringLiteral("01");
            return r;
        }
        // The suffix has two digits with a leading zero, so the text maximum is also the numeric
        // one. With "HT01" as the link and "HT0107" as the highest, 7 becomes 8 and the result is
        // "HT0108".
        const QString last = highest.right(2);
        if (!digitsOnly(last) || last.size() < 2) {
            r.message = QStringLiteral("出口发票最后两位不是数字无法关联");
            return r;
        }
        const int a = last.toInt();
        // A hundredth suffix would need three digits and break both the text ordering and the
        // two-character reading above.
        if (a >= 99) {
            r.message = QStringLiteral("该出口合同已关联了99个外销发票，不能再关联.");
            return r;
        }
        r.number = t + QStringLiteral("%1").arg(a + 1, 2, 10, QLatin1Char('0'));
        return r;
    }
    if (highest.isEmpty()) {
        r.number = t + QStringLiteral("1");
        return r;
    }
    // Purchase contracts use a single digit without padding: the highest "INV52" for link "INV5"
    // gives "INV53". At 9 the link is refused, because "10" would sort before "2".
    const QString last = highest.right(1);
    if (!digitsOnly(last)) {
        r.message = QStringLiteral("购货合同号最后两位不是数字无法关联");
        return r;
    }
    const int a = last.toInt();
    if (a >= 9) {
        r.message = QStringLiteral("该外销发票号码已关联了9个购货合同，不能再关联.");
        return r;
    }
    r.number = t + QString::number(a + 1);
    return r;
}

// ---- new records -------------------------------------------------------------------------------

void NewRecordPlan::putSequence(const NewRecordInput &in)
{
    // An empty sequence or an unknown year leaves its column out of the plan altogether instead of
    // writing a blank. The year comes from the common settings, not from the proposal.
    if (!in.ctx.sequence.isEmpty())
        put(QStringLiteral("bianma"), in.ctx.sequence);
    if (in.settings.thisYear)
        put(QStringLiteral("thisyear"), QString::number(*in.settings.thisYear));
}

std::optional<NewRecordPlan> newRecordPlan(int code, const QString &number, const NewRecordContext &ctx,
                                           const NumberingSettings &settings, const Letterhead &company)
{
    const RecordKind *kind = recordKind(code);
    // A kind needs both a table and a defaults callback to be created; with either missing there
    // is no plan and the caller reports NotNumbered.
    if (!kind || kind->table.isEmpty() || !kind->defaults)
        return std::nullopt;
    NewRecordPlan plan;
    plan.table = kind->table;
    plan.keyColumn = kind->keyColumn;
    // The key has to be the first header value: writePlan takes the number from the first entry of
    // the list.
    plan.put(kind->keyColumn, number);
    plan.put(QStringLiteral("salesman"), ctx.salesman);
    plan.put(QStringLiteral("depart"), ctx.depart);
    // Holds references only, so the callback must not keep `d` or `in` beyond its call. What it
    // sets through `d` goes straight into `plan`.
    const NewRecordInput in{number, ctx, settings, company};
    Defaults d{plan, in};
    kind->defaults(d);
    return plan;
}

QDate Defaults::today() const { return in.ctx.today; }

QVariant Defaults::companyId() const { return in.company.companyId; }

std::optional<bool> numberExists(const Db &db, int moduleCode, const QString &number, DbError *err)
{
    const std::optional<KeyColumn> key = keyColumn(moduleCode);
    // A kind without a key column has no numbers that could be taken, so this is a plain false and
    // not an error.
    if (!key)
        return false;
    return existsIn(db, key->table, key->column, number, err);
}

namespace {

// Relies on the caller's transaction: it neither begins nor commits one, and after a false return
// rows may already have been sent to the database.
bool writePlan(const Db &db, int code, const NewRecordPlan &plan, const rules::RuleContext *ctx, DbError *err)
{
    Dataset header(db, QStringLiteral("newRecord"));
    header.setSql(QStringLiteral("select * from %1 where %2=:k").arg(sql::ident(plan.table), sql::ident(plan.keyColumn)));
    header.setParam(QStringLiteral("k"), plan.header.first().second);
    // Batch mode keeps posted rows in the dataset until updateBatch, so header and line can be
    // completed before anything is saved.
    header.setBatch(true);
    Dataset lines(db, QStringLiteral("newRecordLines"));
    if (!plan.lineTable.isEmpty()) {
        lines.setSql(QStringLiteral("select * from %1 where %2=:k").arg(sql::ident(plan.lineTable), sql::ident(plan.keyColumn)));
        lines.setBatch(true);
        lines.setMaster(&header, {plan.keyColumn}, {QStringLiteral("k")});
    }
    const RecordKind *kind = recordKind(code);
    // The rules go in before the datasets are opened and filled, so that they react to each
    // default value as it is set. Without a rule context the values are written as planned.
    if (ctx && kind && kind->installRules)
        kind->installRules(header, lines, *ctx);
    if (!header.open(err))
        return false;
    // The header is written from the plan: the lines' standard-price refresh of some kinds
    // waits until it is (Dataset::importing()).
    std::optional<ImportingRows> fromPlan;
    // The optional keeps the mark in place until this function returns, so it covers the line and
    // both batch updates as well.
    if (kind && kind->holdsLineRefresh)
        fromPlan.emplace(header);
    header.append();
    // The order of the plan is kept, because a rule triggered by one value may fill fields that a
    // later value is meant to overwrite.
    for (const auto &[field, value] : plan.header)
        header.setValue(field, value);
    // Posted before the line is appended, so the header row with its key is there for the line
    // dataset, which is linked to it as its master.
    if (!header.post(err))
        return false;
    if (!plan.lineTable.isEmpty()) {
        if (!lines.isOpen() && !lines.open(err))
            return false;
        lines.append();
        for (const auto &[field, value] : plan.line)
            lines.setValue(field, value);
        if (!lines.post(err))
            return false;
    }
    // The header is saved before its line, so the line never refers to a master row that is not
    // yet in the table.
    if (!header.updateBatch(err))
        return false;
    if (!plan.lineTable.isEmpty() && !lines.updateBatch(err))
        return false;
    // Changes collected by the rules are applied last, on the same connection and before the
    // caller commits, so they stand or fall with the new record.
    if (ctx && ctx->pending && !ctx->pending->isEmpty() && !ctx->pending->apply(db, err))
        return false;
    return true;
}

} // namespace

Creation createNumberedRecord(const Db &db, int moduleCode, const QString &typed, const NewRecordContext &ctx)
{
    Creation c;
    const QString number = normalizeNumber(typed);
    if (number.isEmpty()) {
        c.status = Creation::Empty;
        c.message = emptyNumberText();
        return c;
    }
    const std::optional<KeyColumn> key = keyColumn(moduleCode);
    if (!key)
        return c;
    auto failed = [&c](const DbError &e) {
        c.status = Creation::Failed;
        c.error = e;
        c.message = e.message.isEmpty() ? QStringLiteral("新建资料时出错。") : e.message;
        return c;
    };
    auto duplicate = [&c]() {
        c.status = Creation::Duplicate;
        c.message = duplicateNumberText();
        return c;
    };
    // The number has the width of its key column (the widest of the columns it goes into).
    const int width = columnWidth(key->table, key->column);
    // Checked before any database access, so an overlong number gets a clear message instead of a
    // driver error or a cut-off key.
    if (width > 0 && number.size() > width) {
        c.status = Creation::TooLong;
        c.message = QStringLiteral("编号不能超过%1个字符。").arg(width);
        return c;
    }
    DbError e;
    // This first check gives a quick answer without opening a transaction. It cannot settle a
    // race, so the check is repeated inside the transaction.
    const std::optional<bool> taken = numberExists(db, moduleCode, number, &e);
    if (!taken)
        return failed(e);
    if (*taken)
        return duplicate();

    const NumberingSettings settings = readSettings(db, &e);
    const Letterhead company = readLetterhead(db, &e);
    if (e.isSet())
        return failed(e);
    const std::optional<NewRecordPlan> plan = newRecordPlan(moduleCode, number, ctx, settings, company);
    // The status is still NotNumbered here, and nothing has been written.
    if (!plan)
        return c;

    bool wrote = false;
    // The outcome is carried out of the block in flags, so the transaction object is gone before
    // the answer is built and before the number is looked up again.
    bool duplicateInside = false;
    {
        Transaction tx(db);
        if (!tx.ok())
            return failed(db.lastError().isSet() ? db.lastError() : DbError{QStringLiteral("无法开始数据库事务。"), {}});
        // SQLite: take the write lock before reading, so that a writer waiting for another
        // user's save sees that save's rows.
        if (db.isSqlite()
            && !db.exec(QStringLiteral("update %1 set %2=%2 where 1=0").arg(sql::ident(key->table), sql::ident(key->column)), {}, &e))
            return failed(e);
        const std::optional<bool> takenNow = numberExists(db, moduleCode, number, &e);
        if (!takenNow)
            return failed(e);
        if (*takenNow) {
            duplicateInside = true;
        } else {
            // The commit runs only if the whole plan was written, and the key is reported only
            // after the commit succeeded.
            wrote = writePlan(db, moduleCode, *plan, ctx.rules, &e) && tx.commit();
            if (wrote)
                c.key = number;
        }
    }
    if (duplicateInside)
        return duplicate();
    if (!wrote) {
        // Another user's record with this number may have been written meanwhile: the key
        // refused this one. Then the number is taken, not the database broken.
        DbError again;
        // If this lookup fails as well, value_or(false) lets the original write error be reported
        // instead of a false claim that the number is taken.
        if (numberExists(db, moduleCode, number, &again).value_or(false))
            return duplicate();
        // A failed commit does not fill `e`, so the connection's last error is used for the
        // message.
        if (!e.isSet())
            e = db.lastError();
        return failed(e);
    }
    c.status = Creation::Created;
    return c;
}

} // namespace numbering
} // namespace kv
