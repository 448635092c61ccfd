/*
 * Builds the SQL of a search from declared criteria and the texts entered for them. buildSearch
 * joins the view scope, the condition of each criterion that applies and the page's fixed
 * condition into one clause, which takes the place of "{where}" in the query text. Entered values
 * travel as bound parameters, not as part of the SQL. The first value that does not convert ends
 * the build with a message and no query. The functions at the end declare criteria; the kind,
 * parameter names and ignore rule they set steer the build.
 */
#include "lists/search/searchmodel.h"

#include "lists/pagedescriptor.h"

#include "data/engine/db.h"
#include "lists/listfilter.h"

#include <QDate>

namespace kv::lists::search {

namespace {


// A day typed or picked as year-month-day ("2026-03-31", also "2026-3-1").
std::optional<QDate> toDay(const QString &text)
{
    // The whole text must match a format and be a real day, so "2026-02-30" gives nullopt.
    const QString t = text.trimmed();
    for (const char *format : {"yyyy-MM-dd", "yyyy-M-d"}) {
        const QDate d = QDate::fromString(t, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}

std::optional<double> toAmount(const QString &text)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// A value that is absent reads as empty, the same as a blank one.
QString value(const Entry &e, int i) { return i < e.values.size() ? e.values[i].trimmed() : QString(); }

// Declared names win. Otherwise the name comes from the column, with a number from the second
// value on: "b.gsitem" gives "b_gsitem" and then "b_gsitem2". The SQL text and the parameter map
// both call this, so they agree.
QString param(const Criterion &c, int i)
{
    if (i < c.params.size())
        return c.params[i];
    // A column qualified by its table ("b.gsitem") or named in Chinese gives a name made of
    // letters, digits and '_' only ("b_gsitem", "b_5ba2_6237…"), the same on every database.
    QString name;
    for (const QChar ch : c.column.toLower()) {
        if ((ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) || ch.isDigit() || ch == QLatin1Char('_'))
            name += ch;
        else if (ch == QLatin1Char('.'))
            name += QLatin1Char('_');
        else
            name += QStringLiteral("_%1").arg(ch.unicode(), 0, 16);
    }
    return name + (i ? QString::number(i + 1) : QString());
}

// One criterion's condition and values, or the message of a value that does not convert.
struct Condition {
    // The condition is usable only while error is empty.
    QString sql;
    QVariantMap params;
    QString error;
};

// A range (two values: column >= first and column <= second) or an equality (one value) of
// dates or amounts; each typed value is converted first, or named in the message.
Condition compared(const Criterion &c, const QString &caption, const Entry &e, int count)
{
    // Builds one comparison per value and joins them with "and". A range on column "amount" with
    // parameters "a" and "b" gives "amount>=:a and amount<=:b", both ends included.
    const bool dates = c.kind == Kind::DateRange || c.kind == Kind::DateEqual;
    Condition out;
    QStringList parts;
    for (int i = 0; i < count; ++i) {
        const QString t = value(e, i);
        QVariant bound;
        if (dates) {
            if (const auto day = toDay(t))
                // A day kept as text (DateEqual) is compared with its first ten characters.
                bound = c.kind == Kind::DateEqual ? QVariant(day->toString(Qt::ISODate)) : QVariant(*day);
            else
                out.error = t.isEmpty() ? QStringLiteral("请输入“%1”的日期。").arg(caption)
                                        : QStringLiteral("“%1”的日期“%2”不正确，请按“年-月-日”输入，例如 2026-03-31。").arg(caption, t);
        } else {
            if (const auto amount = toAmount(t))
                bound = *amount;
            else
                out.error = t.isEmpty() ? QStringLiteral("请输入“%1”的金额。").arg(caption)
                                        : QStringLiteral("“%1”的金额“%2”不是有效的数字。").arg(caption, t);
        }
        // The first bad value ends the work, so the user sees one message at a time.
        if (!out.error.isEmpty())
            return out;
        // A stored "2026-03-31 08:15" is cut to "2026-03-31", which equals the ISO text bound
        // above.
        const QString column = c.kind == Kind::DateEqual ? QStringLiteral("substr(%1,1,10)").arg(c.column) : c.column;
        const char *op = count == 1 ? "=" : i ? "<=" : ">=";
        parts << QStringLiteral("%1%2:%3").arg(column, QLatin1String(op), param(c, i));
        out.params.insert(param(c, i), bound);
    }
    out.sql = parts.join(QStringLiteral(" and "));
    return out;
}

// Turns one criterion into SQL with its parameters. The caption is needed only for the messages.
Condition condition(const Criterion &c, const QString &caption, const Entry &e, int dbKind)
{
    Condition out;
    switch (c.kind) {
    case Kind::Text:
    case Kind::FixedList:
        // Finds the text anywhere in the column: "ab" is bound as "%ab%". The percent signs are
        // added after likeLiteral has handled the typed text.
        out.sql = sql::likeNoCase(dbKind, c.column, param(c, 0));
        out.params.insert(param(c, 0), QLatin1Char('%') + sql::likeLiteral(value(e, 0)) + QLatin1Char('%'));
        break;
    case Kind::Lookup:
        // The chosen code itself, without regard to letter case.
        out.sql = sql::likeNoCase(dbKind, c.column, param(c, 0));
        out.params.insert(param(c, 0), sql::likeLiteral(value(e, 0)));
        break;
    case Kind::DateRange:
    case Kind::NumberRange:
        out = compared(c, caption, e, 2);
        break;
    case Kind::DateEqual:
    case Kind::NumberEqual:
        out = compared(c, caption, e, 1);
        break;
    case Kind::Flag:
        // A flag's condition is complete as declared and binds nothing.
        out.sql = c.condition;
        break;
    case Kind::Month: {
        bool ok = false;
        const int m = value(e, 0).toInt(&ok);
        // The entry arrives as text, so the range is checked here too, whatever control it came
        // from.
        if (!ok || m < 1 || m > 12) {
            out.error = QStringLiteral("“%1”的月份应为 1 到 12。").arg(caption);
            return out;
        }
        out.sql = sql::month(dbKind, c.column) + QStringLiteral("=:") + param(c, 0);
        out.params.insert(param(c, 0), m);
        break;
    }
    }
    // "through" is a template whose %1 receives the finished condition, for instance to place it
    // inside a subquery. On an error there is no condition to wrap.
    if (!c.through.isEmpty() && out.error.isEmpty())
        out.sql = c.through.arg(out.sql);
    return out;
}

// Only the first value decides whether an entry counts as empty. Under Ignore::Never an empty
// value still applies, so a ticked but empty date leads to a message instead of being dropped.
bool applies(const Criterion &c, const Entry &e, int moduleCode)
{
    if (!e.ticked || !c.enabledFor(moduleCode))
        return false;
    return c.ignore == Ignore::Never || !value(e, 0).isEmpty();
}

} // namespace

QString unknownScopeText()
{
    return QStringLiteral("无法确定您对本模块的查看范围，不能查找。请与系统管理员联系。");
}

// The result carries either a query or an error text, and callers test the query first.
SearchBuild buildSearch(const SearchDialogSpec &spec, const SearchInput &in)
{
    SearchBuild out;
    WhereBuilder where;
    if (in.scoped) {
        // Only the three known scopes search; anything else runs no query at all.
        if (in.scopeLevel != ScopeAll && in.scopeLevel != ScopeDepart && in.scopeLevel != ScopeOwn) {
            out.error = unknownScopeText();
            return out;
        }
        where.add(viewScopeFilter(in.scopeLevel, spec.scopeColumn));
    }

    // An entry list shorter than the criteria gives default entries instead of a read past its
    // end.
    auto entry = [&](int i) { return i < in.entries.size() ? in.entries[i] : Entry{}; };
    // A ticked exclusive criterion (the first in order) stands for all of them.
    int only = -1;
    // The loop stops at the first exclusive criterion that applies; one that is ticked but ignored
    // for being empty does not count.
    for (int i = 0; i < spec.criteria.size() && only < 0; ++i)
        if (spec.criteria[i].exclusive && applies(spec.criteria[i], entry(i), in.moduleCode))
            only = i;

    for (int i = 0; i < spec.criteria.size(); ++i) {
        const Criterion &c = spec.criteria[i];
        // An exclusive criterion shuts out the other criteria only; the view scope and the page's
        // fixed condition still hold.
        if ((only >= 0 && i != only) || !applies(c, entry(i), in.moduleCode))
            continue;
        const Condition cond = condition(c, c.captionFor(in.moduleCode), entry(i), in.dbKind);
        if (!cond.error.isEmpty()) {
            out.error = cond.error;
            return out;
        }
        where.add(cond.sql, cond.params);
    }
    if (auto it = spec.fixed.constFind(in.moduleCode); it != spec.fixed.constEnd())
        where.add(it->sql, it->params);

    const BoundQuery clause = where.result();
    QString query = spec.query;
    if (!spec.pageOrder.isEmpty()) {
        const PageDescriptor *page = descriptorForCode(in.moduleCode);
        if (!page) {
            out.error = QStringLiteral("该功能的页面尚未安装，不能查找。");
            return out;
        }
        // Cuts the page's own ordering and appends the search's. Taking the last " order by "
        // spares one inside a subquery. Without a match the position is -1, and left(-1) keeps the
        // whole text.
        query = page->sql.left(page->sql.lastIndexOf(QStringLiteral(" order by "))) + spec.pageOrder;
    }
    QVariantMap params = clause.params;
    // This runs after the ordering step and replaces its text, so pageQuery wins when a spec sets
    // both.
    if (spec.pageQuery) {
        const PageDescriptor *page = descriptorVariant(in.moduleCode, in.variantOn);
        if (!page) {
            out.error = QStringLiteral("该功能的页面尚未安装，不能查找。");
            return out;
        }
        query = page->sql;
        // Values the page's own text names (the payable goods' kinds) go with it.
        for (auto it = page->sqlParams.constBegin(); it != page->sqlParams.constEnd(); ++it)
            params.insert(it.key(), it.value());
    }
    // Every "{where}" in the text is replaced, with the same clause each time.
    out.query = BoundQuery{query.replace(QStringLiteral("{where}"), clause.sql), params};
    // The companion gets the same clause but only the clause's parameters, without those of the
    // page's text. The copy is needed because replace() changes the string in place and the spec
    // is const.
    if (!spec.companionQuery.isEmpty() && spec.companionCodes.contains(in.moduleCode))
        out.companion = BoundQuery{QString(spec.companionQuery).replace(QStringLiteral("{where}"), clause.sql), clause.params};
    return out;
}

// ---- declaring criteria ---------------------------------------------------------------------

Criterion text(const char *caption, const char *column, const char *objectName)
{
    // The base of the other helpers. Fields not set here, the kind and the ignore rule among them,
    // keep Criterion's defaults.
    Criterion c;
    c.caption = QString::fromUtf8(caption);
    c.column = QString::fromUtf8(column);
    c.objectName = QString::fromUtf8(objectName);
    return c;
}

// No parameter name is set, so param() derives it from the column.
Criterion lookup(const char *caption, const char *column, ListSource source, const char *partnerList)
{
    Criterion c = text(caption, column);
    c.kind = Kind::Lookup;
    c.source = source;
    c.partnerList = QString::fromUtf8(partnerList);
    return c;
}

Criterion fixedList(const char *caption, const char *column, const QStringList &items)
{
    Criterion c = text(caption, column);
    c.kind = Kind::FixedList;
    c.items = items;
    return c;
}

namespace {

// The order of the names matters: compared() binds the first to ">=" and the second to "<=".
Criterion ranged(Kind kind, const char *caption, const char *column, const char *from, const char *to, Ignore ignore)
{
    Criterion c = text(caption, column);
    c.kind = kind;
    c.params = {QString::fromUtf8(from), QString::fromUtf8(to)};
    c.ignore = ignore;
    return c;
}

} // namespace

// With Ignore::Never a ticked range needs both days; an empty one is reported by its caption.
Criterion dateRange(const char *caption, const char *column, const char *from, const char *to, bool masked)
{
    Criterion c = ranged(Kind::DateRange, caption, column, from, to, Ignore::Never);
    c.masked = masked;
    return c;
}

Criterion numberRange(const char *caption, const char *column, const char *from, const char *to, Ignore ignore)
{
    return ranged(Kind::NumberRange, caption, column, from, to, ignore);
}

Criterion numberEqual(const char *caption, const char *column, const char *param)
{
    Criterion c = text(caption, column);
    c.kind = Kind::NumberEqual;
    c.params = {QString::fromUtf8(param)};
    return c;
}

// The condition is the whole SQL, so the column stays empty. Ignore::Never is essential: a flag
// has no value, and applies() would otherwise drop it as empty.
Criterion flag(const char *caption, const char *condition)
{
    Criterion c = text(caption, "");
    c.kind = Kind::Flag;
    c.condition = QString::fromUtf8(condition);
    c.ignore = Ignore::Never;
    return c;
}

// The parameter is named "month" whatever the column is.
Criterion month(const char *caption, const char *column)
{
    Criterion c = text(caption, column);
    c.kind = Kind::Month;
    c.params = {QStringLiteral("month")};
    c.ignore = Ignore::Never;
    return c;
}

// Meant for a day kept as text, since the comparison takes the column's first ten characters.
Criterion dateEqual(const char *caption, const char *column, const char *param)
{
    Criterion c = text(caption, column);
    c.kind = Kind::DateEqual;
    c.params = {QString::fromUtf8(param)};
    c.ignore = Ignore::Never;
    return c;
}

} // namespace kv::lists::search
