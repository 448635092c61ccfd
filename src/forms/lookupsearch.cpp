/*
 * Turns typed text into the key of one row of a database list and keeps that key in a field of a
 * dataset. Typing restarts a short timer whose end queries for rows beginning with the text and
 * fills the completer; picking an offer or finishing the edit runs the decision, which writes the
 * key to the dataset or shows the stored value again. In the other direction, dataset signals lead
 * to a refresh. Both directions share the key and name shown last, which spares repeated lookups,
 * and bind() must come before a decision can have any effect.
 */
#include "forms/lookupsearch.h"

#include "data/engine/dataset.h"
#include "forms/messages.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLabel>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTimer>

namespace kv::forms {

namespace {

// How a text picks rows: a key or name beginning with it, a key or name equal to it (both
// ignoring letter case), or the key equal to it.
enum class Match { Prefix, Equal, Key };

// The rows of `source` that the text picks, in key order.
std::vector<LookupRow> rowsWhere(const LookupSource &s, const QString &text, Match match, int limit, DbError *err)
{
    QStringList columns{s.key};
    columns << s.names;
    QStringList tests;
    // The column stays bare here, without lower(), so that its index can serve the query.
    if (match == Match::Key) // the key column ignores letter case and is indexed
        tests << QStringLiteral("%1 = :kv_t").arg(s.key);
    else
        for (const QString &c : std::as_const(columns))
            tests << (match == Match::Prefix ? QStringLiteral("lower(%1) LIKE :kv_t ESCAPE '\\'").arg(c)
                                             : QStringLiteral("lower(%1) = :kv_t").arg(c));
    // The parentheses keep the OR tests together once the source's own condition is joined to them
    // with AND; that condition gets its own pair for the same reason.
    QString where = QStringLiteral("(") + tests.join(QLatin1String(" OR ")) + QLatin1Char(')');
    if (!s.where.trimmed().isEmpty())
        where = QStringLiteral("(%1) AND %2").arg(s.where, where);
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4%5")
                            .arg(columns.join(QLatin1String(", ")), s.from, where, s.key, sql::limit(limit));
    QVariantMap params = s.params;
    const QString t = match == Match::Key ? text.trimmed() : text.trimmed().toLower();
    // The text travels as a bound value. For a prefix, likeLiteral() treats it before the "%" is
    // added, so that this last "%" is the wildcard.
    params.insert(QStringLiteral("kv_t"), match == Match::Prefix ? sql::likeLiteral(t) + QLatin1Char('%') : t);
    std::vector<LookupRow> out;
    auto q = s.db.exec(sql, params, err);
    // A query that yields no result object gives an empty list; a caller that must tell failure
    // from no match passes `err`.
    while (q && q->next()) {
        LookupRow row;
        row.key = q->value(0).toString().trimmed();
        for (int i = 1; i <= s.names.size(); ++i)
            row.names << q->value(i).toString().trimmed();
        out.push_back(std::move(row));
    }
    return out;
}

} // namespace

// Skips empty names and those already in the text: key "7" with names "ab", "", "ab", "abc" gives
// "7  ab  abc".
QString LookupRow::text() const
{
    QStringList parts{key};
    for (const QString &n : names)
        if (!n.isEmpty() && n != key && !parts.contains(n))
            parts << n;
    return parts.join(QLatin1String("  "));
}

std::vector<LookupRow> rowsNamed(const LookupSource &source, const QString &text, int limit, DbError *err)
{
    return rowsWhere(source, text, Match::Equal, limit, err);
}

std::vector<LookupRow> rowsWithKey(const LookupSource &source, const QString &key, DbError *err)
{
    return rowsWhere(source, key, Match::Key, 1, err);
}

std::vector<LookupRow> rowsBeginningWith(const LookupSource &source, const QString &text, int limit, DbError *err)
{
    return rowsWhere(source, text, Match::Prefix, limit, err);
}

LookupSearch::LookupSearch(const LookupSource &source, QWidget *parent) : QLineEdit(parent), source_(source)
{
    setPlaceholderText(QStringLiteral("输入编号或名称查找"));
    name_ = new QLabel(parent);
    name_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    offered_ = new QStandardItemModel(this);
    completer_ = new QCompleter(offered_, this);
    // The query has already picked the rows, so the completer must show them all. Filtering again
    // would drop rows found by a name, as their text begins with the key.
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setWidget(this);
    typing_ = new QTimer(this);
    typing_->setSingleShot(true);
    typing_->setInterval(150);
    connect(typing_, &QTimer::timeout, this, &LookupSearch::offer);
    // textEdited comes from the user's typing and not from setText(), so showing a stored value
    // starts no search. Each keystroke restarts the 150 ms wait.
    connect(this, &QLineEdit::textEdited, typing_, qOverload<>(&QTimer::start));
    connect(completer_, qOverload<const QModelIndex &>(&QCompleter::activated), this, [this](const QModelIndex &index) {
        const QString key = index.data(Qt::UserRole).toString();
        setText(key);
        decide();
    });
    connect(this, &QLineEdit::editingFinished, this, &LookupSearch::decide);
}

void LookupSearch::bind(Dataset *ds, const QString &field)
{
    ds_ = ds;
    field_ = field;
    connect(ds, &Dataset::currentChanged, this, &LookupSearch::refresh);
    connect(ds, &Dataset::rowsReset, this, &LookupSearch::refresh);
    // A change in another row of the dataset leaves what is shown here as it is.
    connect(ds, &Dataset::rowChanged, this, [this](int row) {
        if (ds_ && row == ds_->recNo())
            refresh();
    });
    refresh();
}

void LookupSearch::refresh()
{
    const QString key = ds_ && ds_->isOpen() ? ds_->str(field_) : QString();
    // The name is looked up only when the key differs from the one shown last. A key without a row
    // keeps an empty name and is not queried again until the key changes.
    if (key.compare(shownKey_, Qt::CaseInsensitive) != 0 || key.isEmpty()) {
        shownKey_ = key;
        shownName_.clear();
        if (!key.isEmpty()) {
            // The name of the row stored: the key is unique, so one row at most, found through
            // the key's index (a search among the names would read the whole list).
            const auto rows = rowsWithKey(source_, key);
            for (const LookupRow &r : rows)
                if (r.key.compare(key, Qt::CaseInsensitive) == 0) {
                    shownName_ = r.names.value(0);
                    break;
                }
        }
    }
    // While the user is in the field and the text differs from the key only in case or outer
    // spaces, it is left alone, so the cursor does not jump.
    if (!hasFocus() || text().trimmed().compare(key, Qt::CaseInsensitive) != 0)
        setText(key);
    name_->setText(shownName_);
}

void LookupSearch::offer()
{
    const QString typed = text().trimmed();
    offered_->clear();
    // The wait may end after the user has left the field; no list may open then.
    if (typed.isEmpty() || !hasFocus())
        return;
    for (const LookupRow &r : rowsBeginningWith(source_, typed, kOffered)) {
        auto *item = new QStandardItem(r.text());
        item->setData(r.key, Qt::UserRole);
        offered_->appendRow(item);
    }
    if (offered_->rowCount() > 0)
        completer_->complete();
    else
        completer_->popup()->hide();
}

void LookupSearch::decide()
{
    if (deciding_ || !ds_ || !ds_->isOpen() || ds_->isEmpty() || isReadOnly())
        return;
    // Enter leaves the focus here, so a search still waiting would open the list after the
    // decision.
    typing_->stop();
    const QString typed = text().trimmed();
    const QString stored = ds_->str(field_);
    // An unchanged text writes nothing to the dataset; "ab1" typed over a stored "AB1" just
    // returns to the stored spelling.
    if (typed.compare(stored, Qt::CaseInsensitive) == 0) {
        setText(stored);
        return;
    }
    deciding_ = true; // a message box takes the focus: that is no second decision
    if (typed.isEmpty()) {
        ds_->setValue(field_, QVariant());
    } else {
        DbError err;
        const auto rows = rowsNamed(source_, typed, kOffered, &err);
        // A key names its row, whatever names other rows share.
        auto byKey = std::find_if(rows.cbegin(), rows.cend(), [&](const LookupRow &r) { return r.key.compare(typed, Qt::CaseInsensitive) == 0; });
        // Tested before the row count, since a failed query also gives no rows and would be
        // reported as a text that does not exist.
        if (err.isSet()) {
            showMessage(window(), source_.title, err.message);
            refresh();
        } else if (byKey != rows.cend()) {
            take(*byKey);
        } else if (rows.size() == 1) {
            take(rows.front());
        } else if (rows.empty()) {
            showMessage(window(), source_.title, QStringLiteral("%1“%2”不存在，请重新输入或从列表中选择。").arg(source_.title, typed));
            refresh();
        } else {
            QStringList choices;
            for (const LookupRow &r : rows)
                choices << r.text();
            const int chosen = askChoice(window(), source_.title, QStringLiteral("有%1条记录名为“%2”，请选择：").arg(rows.size()).arg(typed),
                                         choices);
            // An answer outside the list, such as a negative one, takes no row and brings the
            // stored value back.
            if (chosen >= 0 && chosen < int(rows.size()))
                take(rows[size_t(chosen)]);
            else
                refresh();
        }
    }
    deciding_ = false;
}

// The key and name are remembered before the dataset is written, so that a refresh set off by
// setValue() finds them current and does not query again.
void LookupSearch::take(const LookupRow &row)
{
    shownKey_ = row.key;
    shownName_ = row.names.value(0);
    ds_->setValue(field_, row.key);
    setText(row.key);
    name_->setText(shownName_);
}

} // namespace kv::forms

#include "moc_lookupsearch.cpp"
