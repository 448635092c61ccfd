#pragma once
// Search dialogs as data: what a dialog offers (its criteria) and where its query goes, and
// the one clause builder that turns the ticked criteria into SQL made of fixed fragments and
// bound values. The record searches of the list pages are declared in searchspecs.cpp; the
// dialog window (searchdialog.h) shows any declaration and hands the query to the page.
//
//   SearchInput in;                     // the page's code and view scope, the entries
//   in.entries = {{true, {"ck"}}, {}, …};
//   SearchBuild b = buildSearch(contractSearch(), in);
//   if (!b.query) → show b.error (nothing ran); else page.showSearchResult(b.query->sql, b.query->params)
//
// Every value a user types is converted and checked before anything runs, and reaches the
// database as a bound parameter. Texts match by "contains", without regard to letter case,
// with %, _ and \ taken literally.
#include "data/engine/boundquery.h"
#include "data/engine/dbkind.h"
#include "data/levels.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace kv::lists::search {

enum class Kind {
    Text,        // an edit: the column contains the text
    Lookup,      // a list of partners, persons or currencies: the column is the chosen code
    FixedList,   // a drop-down list of fixed items, text may be typed: contains, as Text
    DateRange,   // two dates: column >= first and column <= second
    NumberRange, // two amounts: column >= first and column <= second
    NumberEqual, // one amount: column = amount
    Flag,        // no entry: a fixed condition
    Month,       // a month 1 to 12: the column's month, any year
    DateEqual,   // one day, compared with the first ten characters (yyyy-MM-dd) of a text column
};

// When a ticked criterion adds no condition.
enum class Ignore {
    Never,     // a ticked criterion always applies (its values must convert)
    WhenEmpty, // its entry (of a range: the first edit) is empty
};

// Where a lookup criterion's list comes from: the dialog's own query, never a shared list.
enum class ListSource {
    None,
    Partners,   // the page's partner list (its kind and reference scope) named by `partnerList`
    Persons,    // persons within the page's view scope
    Currencies, // every currency
    Departments, // every department
    InspectionStates, // the inspection states: the pick list `samplefrom` of category "验货"
};

// Which phrase dictionary a "..." button beside a text criterion opens; a picked phrase is
// joined into the criterion's edit with ",".
enum class Phrases {
    None,
    ExecutionNotes, // execution notes (TfrmScope, category "执行")
    BusinessScope,  // business scope (TfrmScope, category "范围")
    CustNotes,      // partner notes (TfrmCust_notes)
};

struct Criterion {
    QString caption;
    Kind kind = Kind::Text;
    QString column;            // column (or expression) compared
    QStringList params;        // names of the bound values; text kinds default to the column
    Ignore ignore = Ignore::WhenEmpty;
    QString objectName;        // the control's name ("Edit5"), for tests and the phrase targets

    QStringList items;         // FixedList: the items
    QString condition;         // Flag: the fixed condition
    ListSource source = ListSource::None;
    QString partnerList;       // Partners: the page's list dataset ("TdtmdlBusiness.adodtstCustomer")
    bool masked = false;       // DateRange: two masked edits "9999-99-99" instead of date pickers
    QString through;           // condition through another table, "%1" is the condition:
                               // "cust_id in (select cust_id from contactor where %1)"
    bool exclusive = false;    // ticked and not ignored: the other criteria are not used
    Phrases phrases = Phrases::None;
    QHash<int, QString> captions; // caption by module code (the default is `caption`)
    QList<int> onlyFor;        // usable only on these module codes (empty: on every code)
    bool hiddenElsewhere = false; // on the other codes hidden rather than disabled

    QString captionFor(int moduleCode) const { return captions.value(moduleCode, caption); }
    bool enabledFor(int moduleCode) const { return onlyFor.isEmpty() || onlyFor.contains(moduleCode); }
};

// A condition that a dialog adds for a module code (the record kind or state of the page).
struct FixedCondition {
    QString sql;               // "cntr_type=:cntr_type"
    QVariantMap params;
};

struct SearchDialogSpec {
    QString windowClass;       // "TfrmContractLocate"
    QString title;             // window caption
    QHash<int, QString> titles; // caption by module code
    QList<int> codes;          // the pages whose Find opens it
    QString query;             // the base query; "{where}" marks where the clause goes (at the
                               // end, before a closing tail, or inside a derived table)
    // The base query taken from the list page of the searching kind instead: its text up to
    // " order by", then this order (the page belongs to the kind's declaration).
    QString pageOrder;
    // The base query is the searching page's own text (the goods lists): of the form the
    // page's setting chooses (SearchInput::variantOn), its filter replaced by the clause.
    bool pageQuery = false;
    QString scopeColumn;       // prefix of the scope columns depart and salesman ("a.")
    QList<Criterion> criteria; // in the order they are applied
    QHash<int, FixedCondition> fixed; // kind or state condition by module code
    bool dosMove = false;      // Enter and the arrows move between the controls
    bool scopedAlways = false; // keeps the view scope on a page that lists every record
    bool stayOnTop = false;
    QString hint;              // a line above the criteria
    QString searchCaption = QStringLiteral("查找"); // the search button
    // A second dataset that the search reopens beside the page (the business progress totals):
    // its query, "{where}" marking where the same clause goes, for the codes listed.
    QString companionDataset;  // "TdtmdlDocument.adoYWCost"
    QString companionQuery;
    QList<int> companionCodes;

    QString titleFor(int moduleCode) const { return titles.value(moduleCode, title); }
};

// One criterion's entry as the dialog read it: ticked, and its texts (an edit's or a list's
// text; the two ends of a range; a picker's day as yyyy-MM-dd; the month as a number).
struct Entry {
    bool ticked = false;
    QStringList values;
};

struct SearchInput {
    int moduleCode = 0;
    int scopeLevel = ScopeMissing; // ViewScope of the page's own rights
    bool scoped = true;            // false: the page lists every record whatever the scope
    int dbKind = DbEmbedded;
    QList<Entry> entries;          // one per criterion, in the dialog's order (missing: unticked)
    bool variantOn = false;        // the page's setting (showgh) that chooses its form
};

struct SearchBuild {
    std::optional<BoundQuery> query; // nullopt: nothing may run; `error` says why
    QString error;
    std::optional<BoundQuery> companion; // the dialog's second dataset's query, when it has one
};

// The query of a search: the view scope (ScopeAll, ScopeDepart, ScopeOwn; any other level
// refuses with a message and no query), one condition per ticked criterion that applies, the
// dialog's fixed condition for the code; no WHERE at all when none of them is left.
SearchBuild buildSearch(const SearchDialogSpec &spec, const SearchInput &in);

// The message of a refused scope.
QString unknownScopeText();

// ---- declaring criteria ---------------------------------------------------------------------
Criterion text(const char *caption, const char *column, const char *objectName = "");
Criterion lookup(const char *caption, const char *column, ListSource source, const char *partnerList = "");
Criterion fixedList(const char *caption, const char *column, const QStringList &items);
Criterion dateRange(const char *caption, const char *column, const char *from, const char *to, bool masked = false);
Criterion numberRange(const char *caption, const char *column, const char *from, const char *to,
                      Ignore ignore = Ignore::Never);
Criterion numberEqual(const char *caption, const char *column, const char *param);
Criterion flag(const char *caption, const char *condition);
Criterion month(const char *caption, const char *column);
Criterion dateEqual(const char *caption, const char *column, const char *param);

} // namespace kv::lists::search
