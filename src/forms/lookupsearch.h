#pragma once
// A field that holds the key of one row of a long list (a customer among a hundred thousand):
// typed, rather than chosen from a box that would first have to read and hold every row.
//
//   forms::LookupSource buyers{db, "customer c", "c.fenlei='客户'", params, "c.cust_id",
//                              {"c.brief", "c.customer"}, "所属客户"};
//   {.caption = "所属客户", .field = "buyer_id", .control = Control::Search, .search = buyers}
//
// As the user types, a completer offers the first rows whose key or a name begins with the
// text, ignoring letter case; a query that stops after a screenful finds them. Leaving the
// field (or Enter) decides: the key or a name of exactly one row takes that row; a name that
// several rows share asks which; a text that matches no row says so and the field shows its
// value again; an empty field empties the value. The chosen row's name shows beside the key.
#include "data/engine/db.h"

#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <vector>

class QCompleter;
class QLabel;
class QStandardItemModel;
class QTimer;

namespace kv {
class Dataset;
}

namespace kv::forms {

// The rows a lookup offers: SELECT key, names FROM `from` WHERE `where` (values bound from
// `params`). `names` are columns that name a row; the first shows beside the key.
struct LookupSource {
    Db db;
    QString from;
    QString where;
    QVariantMap params;
    QString key;
    QStringList names;
    QString title; // caption of its messages and questions
};

struct LookupRow {
    QString key;
    QStringList names;
    QString text() const; // "key  name" as the completer and the question show it
};

// Rows whose key or a name is `text` (trimmed, ignoring letter case), in key order.
std::vector<LookupRow> rowsNamed(const LookupSource &source, const QString &text, int limit, DbError *err = nullptr);
// The row whose key is `key` (trimmed): the key column ignores letter case, as the program's
// key columns do, so its index finds it.
std::vector<LookupRow> rowsWithKey(const LookupSource &source, const QString &key, DbError *err = nullptr);
// Rows whose key or a name begins with `text`, in key order.
std::vector<LookupRow> rowsBeginningWith(const LookupSource &source, const QString &text, int limit, DbError *err = nullptr);

class LookupSearch : public QLineEdit {
    Q_OBJECT
public:
    explicit LookupSearch(const LookupSource &source, QWidget *parent = nullptr);

    // Shows and writes `field` of the current row of `ds`.
    void bind(Dataset *ds, const QString &field);
    // The label beside the field that shows the chosen row's name.
    QLabel *nameLabel() const { return name_; }
    QCompleter *completer() const { return completer_; }
    // Shows the current row's value again.
    void refresh();

    static constexpr int kOffered = 20; // rows the completer offers

private:
    void offer();              // the completer's rows for the text typed
    void decide();             // the text typed, when the user leaves the field
    void take(const LookupRow &row);

    LookupSource source_;
    QPointer<Dataset> ds_;
    QString field_;
    QLabel *name_ = nullptr;
    QCompleter *completer_ = nullptr;
    QStandardItemModel *offered_ = nullptr;
    QTimer *typing_ = nullptr;
    QString shownKey_, shownName_; // the row shown last, so that a refresh reads it once
    bool deciding_ = false;
};

} // namespace kv::forms
