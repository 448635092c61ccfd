#pragma once
// Export-verification forms (table hxdb): registering a range of blank forms, the state a
// page's "确定" gives a form, who may change a form, deleting a range of forms and what an
// invoice tells a form. Plain routines over the database, every value bound.
//
// A form number is a prefix followed by a three-digit serial ("QK040"): a range is given by
// its first and last number, of which the last contributes only its serial.
#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace kv {
class Dataset;
class Db;
class ProgressSink;
struct DbError;
}

namespace kv::rules { struct RuleContext; }

namespace kv::verification {

// The ten states in the order the editor's state box offers them.
const QStringList &formStates();

struct FormRange {
    QString prefix;
    int first = 0;
    int last = 0;
    int count() const { return last - first + 1; }
    QString number(int serial) const; // prefix + serial with three digits
};
// The range of two typed numbers (blanks around them ignored). nullopt with `error`: a number
// whose last three characters are no digits ("输入错误，…"), or an end below the start
// ("输入错误，末尾号不能小于起始号!").
std::optional<FormRange> parseRange(const QString &start, const QString &end, QString *error);

// Registers the forms of `range` as blank forms received on `date` (state "空白", the
// company code of the settings row, the defaults of a blank form), all in one transaction.
// A number that exists already in any state (letter case ignored) writes nothing and sets
// `duplicate` to it; a failure writes nothing and sets `err`; cancelling the progress writes
// nothing. True when every form was written.
struct Registered {
    int written = 0;
    QString duplicate;
    bool cancelled = false;
};
bool registerBlankForms(const Db &db, const FormRange &range, const QDate &date, Registered *result, DbError *err,
                        ProgressSink *progress = nullptr);

// The state "确定" gives a form on page `moduleCode` (21 to 26; on 25 and 26 by the choice
// "已收汇", "已交单", "遗失" or "退关"); nullopt: the state stays (27, 28, no choice).
std::optional<QString> stateAfterConfirm(int moduleCode, const QString &choice = {});

// Who acts on a form: the modify right and scope of the verification item, the person's
// department and name.
struct Actor {
    bool modify = false;
    QString modifyScope; // "全部", "本部门", "本人"
    QString depart;
    QString user;
};
// Whether a record of that department and salesman lies within the actor's modify scope
// ("全部"; "本部门": the person's department; "本人": the person's own; any other: none).
bool withinScope(const Actor &actor, const QString &depart, const QString &salesman);
// Why `actor` may not change a form of that department and salesman, or nullopt.
std::optional<QString> changeRefusal(const Actor &actor, const QString &formDepart, const QString &formSalesman);

// The forms of a range that exist, counted by state: those the actor may delete and those
// outside the actor's scope.
struct RangeSurvey {
    QMap<QString, int> byState; // within the scope
    int outsideScope = 0;
    int total() const;
    // "空白 3 张，核销 1 张" in the states' order.
    QString text() const;
};
RangeSurvey surveyRange(const Db &db, const FormRange &range, const Actor &actor, DbError *err);
// Deletes the forms of the range within the actor's scope, in one transaction; the count.
std::optional<int> deleteRange(const Db &db, const FormRange &range, const Actor &actor, DbError *err);

// What an invoice's shipping document tells its form (nullopt when there is no such document):
// currency, country, trade and collection modes, amount, port of loading, and the FX
// proceeds ("结汇款" of sfmx) when there are any.
struct InvoiceFacts {
    QString hbxh, gjdm, shfsdm, myfsdm, port;
    double cjzj = 0;
    std::optional<double> jhe;
};
std::optional<InvoiceFacts> invoiceFacts(const Db &db, const QString &invoiceId, DbError *err);

// The rules of a form being edited (a dataset over one hxdb row): the declaration date sets
// the expected receipt date; the salesman sets the department (the department of the
// person's depart_id); the invoice number fills what `invoiceFacts` tells, when the invoice
// has a document.
void installFormEditRules(Dataset &form, const Db &db, const rules::RuleContext &ctx);

} // namespace kv::verification
