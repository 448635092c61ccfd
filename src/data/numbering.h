#pragma once
// Numbers of new records: the proposal from a kind's numbering rule (`GetBianma`), numbers
// linked to another document's number (`MakeBianhao`), and the creation of the master record
// of a numbered kind with its default values (`createNumberedRecord`). No windows here: the
// number dialog `TfrmBianhao` binds its controls to these routines.
//
// A numbering rule (table `bianma`, one row per kind) gives a number as
//     part1 + date part + four-digit sequence
// where the date part is "年月日" (yyyyMMdd), "年月" (yyyyMM), "年" (yyyy) or "业务员" (the
// person's name). The row's counter `bianma` holds the last sequence given and its
// `thisyear` the year that counter belongs to; a kind whose year is behind the calendar
// starts again at 0001, each kind on its own.
//
// A proposal reserves its number: counter and year advance in one transaction with the
// rule row locked, on SQLite and PostgreSQL alike, so two users never get the same proposal
// and the next proposal of a kind is always a new number. A number that is already taken
// (typed by hand earlier) is skipped. A proposal that the user does not use is given back
// (`giveBack`) as long as no later number of the kind was handed out meanwhile; otherwise it
// leaves a gap. After 9999 in a year there is no further proposal; the caller gets a message.
#include "data/copyrecord.h"
#include "data/engine/db.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace kv {

class Dataset;
namespace rules { struct RuleContext; }

namespace numbering {

// ---- record kinds, by module code -------------------------------------------------------------
//
// What the number dialog and the new-record routine know of a kind comes from its
// declaration (each kind's folder registers it with its document kind, lists/documentkind.h);
// nothing here switches on a module code.

struct NumberingSettings;
struct Letterhead;
struct NewRecordContext;
struct NewRecordPlan;

// The values a kind's defaults are set from.
struct NewRecordInput {
    const QString &number;
    const NewRecordContext &ctx;
    const NumberingSettings &settings;
    const Letterhead &company;
};

// How a number is linked to another document's number (MakeBianhao).
enum class NumberLink {
    None,
    ContractInvoice,  // shipping documents: the export contract's number + "01" … "99"
    InvoicePurchase,  // purchase contracts: the invoice number + "1" … "9"
};

struct RecordKind {
    int moduleCode = 0;
    QString rule;             // the numbering rule (`bianma.item`); empty: none
    QString label;            // caption of the number field; empty: "请输入编号"
    bool proposes = false;    // the dialog proposes a number when automatic numbering is on
    NumberLink link = NumberLink::None;
    QString table;            // the master table; empty: not created through a number
    QString keyColumn;
    // The defaults of a new record after its key, `salesman` and `depart` (plan.header), and
    // its first line (plan.lineTable, plan.line) where it has one.
    std::function<void(struct Defaults &d)> defaults;
    // The field rules of the kind's editor datasets, so that they run as the defaults are set.
    std::function<void(Dataset &header, Dataset &lines, const rules::RuleContext &ctx)> installRules;
    // The lines' standard-price refresh waits until the header is written: the header is
    // marked importing while the plan writes it.
    bool holdsLineRefresh = false;
    // How a record of the kind is copied under a new number (copyrecord.h); empty: not copied.
    copying::CopyRule copy;
};
// Registers (or replaces) the record kind of its module code.
void registerRecordKind(RecordKind kind);
// The registered record kind of a module code, or nullptr.
const RecordKind *recordKind(int moduleCode);

// The rule name (`bianma.item`) of a kind; empty when the kind has no numbering rule.
QString ruleItem(int moduleCode);
// Caption of the number field of the dialog ("请输入报价单编号:" …; "请输入编号" by default).
QString numberLabel(int moduleCode);
// Whether the dialog proposes a number for the kind when automatic numbering is on.
bool proposes(int moduleCode);
// Caption of the field a number can be linked to ("外销发票编号" for purchase contracts,
// "出口合同编号" for shipping documents); empty for kinds without linking.
QString linkCaption(int moduleCode);

// Table and key column of the master record of a kind that the number dialog creates.
struct KeyColumn {
    QString table;
    QString column;
};
std::optional<KeyColumn> keyColumn(int moduleCode);

// ---- pure pieces ------------------------------------------------------------------------------

inline constexpr int kLastSequence = 9999;

// The date part of a rule: "年月日", "年月", "年" or "业务员" (trimmed); anything else gives "".
QString datePart(const QString &part2, const QDate &today, const QString &userName);
// A sequence in four digits with leading zeros ("0042"); empty outside 1 to 9999.
QString sequenceText(int n);
// The letters a to z in upper case, everything else as it is.
QString upperLetters(const QString &text);
// A typed number as it is stored: letters a to z in upper case, no surrounding blanks.
QString normalizeNumber(const QString &typed);

// Messages of the number dialog.
QString emptyNumberText();      // "编号不能为空"
QString duplicateNumberText();  // "该编号已存在，请更换!"

// ---- settings ---------------------------------------------------------------------------------

// The numbering settings of the settings row `yuqi`.
struct NumberingSettings {
    std::optional<int> thisYear; // yuqi.ThisYear
    bool autoNumber = false;     // yuqi.bianma: numbers come from the rules
    bool offerLink = false;      // yuqi.guanlian: linked numbers are offered
    QVariant feerate;            // yuqi.feerate (null when empty)
};
NumberingSettings readSettings(const Db &db, DbError *err = nullptr);

// The company's own letterhead (the first row of `company`).
struct Letterhead {
    QString companyId, nameC, nameE, addrE;
};
Letterhead readLetterhead(const Db &db, DbError *err = nullptr);

// ---- proposal (GetBianma) -----------------------------------------------------------------

struct Proposal {
    enum Status {
        Proposed,   // `number` holds the new number, `sequence` its sequence part
        NoRule,     // the kind has no rule row: the user types the number
        Exhausted,  // no sequence left in the year (9999 given): `message`
        BadCounter, // the stored counter is no whole number: `message`
        Failed      // database error: `message` and `error`
    };
    Status status = NoRule;
    QString number;
    QString sequence;
    int year = 0;     // the numbering year of the sequence
    QString message;
    DbError error;
    // The rule's counter and year as they were before this proposal (for giveBack).
    QVariant previousCounter;
    QVariant previousYear;
};

// Reserves the next number of the kind of `moduleCode` (its rule row located ignoring case).
// On success the rule's counter and year are stored, `yuqi.ThisYear` moves up to the year
// (never back), and the proposal's `sequence` holds the sequence part (NumberSequence).
Proposal GetBianma(const Db &db, int moduleCode, const QDate &today, const QString &userName);

// Gives back the number of a proposal that the user did not use: the rule's counter and year
// return to what they were before it, in one transaction and only while the counter still
// holds this proposal's sequence and year, so a number handed out meanwhile (by this or
// another user) is never given again. True when the number was given back; false when a
// later number was handed out, the proposal was none, or on a database error (err set).
// `yuqi.ThisYear` stays where the proposal moved it.
bool giveBack(const Db &db, int moduleCode, const Proposal &proposal, DbError *err = nullptr);

// ---- linked numbers (MakeBianhao) --------------------------------------------------------

struct LinkedNumber {
    std::optional<QString> number; // nullopt: nothing to put into the number field
    QString message;               // a refusal to show (number is then nullopt)
    DbError error;
};
// A number linked to `linkTo` (trimmed; nothing when empty): for shipping documents (18, 19)
// the export contract's number + "01" … "99" after the highest invoice numbered after it;
// for purchase contracts (5) the invoice number + "1" … "9" after the highest purchase
// contract numbered after it.
LinkedNumber MakeBianhao(const Db &db, int moduleCode, const QString &linkTo);

// ---- new records --------------------------------------------------------------------------

using FieldValues = QList<QPair<QString, QVariant>>;

// Who and when a new record is made for.
struct NewRecordContext {
    QString salesman;            // CurrentUserName
    QString depart;              // CurrentDepart
    QDate today;
    QString sequence;            // NumberSequence: the proposal's sequence part; kinds that keep it store it in `bianma`
    QStringList commodityCategory; // the selected catalogue node's path, top level first
    // The data modules' field-rule lookups: when set, the kind's field rules run as the
    // default values are set, as they do for user input.
    const rules::RuleContext *rules = nullptr;
};

// The master row (and first line) of a new record: columns in the order they are set.
struct NewRecordPlan {
    QString table;
    QString keyColumn;
    FieldValues header;
    QString lineTable;  // empty: no first line
    FieldValues line;
    // Appends a header value (a text given in UTF-8 for setText).
    void put(const QString &field, const QVariant &value) { header.append({field, value}); }
    void put(const char *field, const QVariant &value) { put(QString::fromUtf8(field), value); }
    void setText(const char *field, const char *text) { put(field, QString::fromUtf8(text)); }
    // The numbering sequence and year that the numbered kinds keep with the record
    // (`bianma`, `thisyear`).
    void putSequence(const NewRecordInput &in);
};
// The default values of a new record of the kind; nullopt for kinds the dialog does not create.
std::optional<NewRecordPlan> newRecordPlan(int moduleCode, const QString &number, const NewRecordContext &ctx,
                                           const NumberingSettings &settings, const Letterhead &company);

// What a kind's defaults are written with (texts in UTF-8):
//   d.text("curency", "USD"); d.put("company_id", d.companyId()); d.put("wdate", d.today()); d.seq();
struct Defaults {
    NewRecordPlan &plan;
    const NewRecordInput &in;
    void put(const char *field, const QVariant &value) { plan.put(field, value); }
    void text(const char *field, const char *value) { plan.setText(field, value); }
    void seq() { plan.putSequence(in); }
    QDate today() const;
    QVariant companyId() const;
};

// Whether `number` is taken in the kind's table (ignoring letter case); nullopt on a
// database error (err set).
std::optional<bool> numberExists(const Db &db, int moduleCode, const QString &number, DbError *err = nullptr);

struct Creation {
    enum Status {
        Created,     // `key` is the new record's number
        Empty,       // "编号不能为空"
        Duplicate,   // "该编号已存在，请更换!"
        TooLong,     // the number does not fit its column: `message`
        NotNumbered, // the kind is not created through a number: nothing done
        Failed       // database error: `message` and `error`; nothing written
    };
    Status status = NotNumbered;
    QString key;
    QString message;
    DbError error;
    bool ok() const { return status == Created; }
};

// Creates the master record of the kind of `moduleCode` under the typed number (letters a
// to z upper-cased, blanks trimmed) with the kind's default values and, for quotations,
// inquiries and shipping documents, their first line; one transaction. An empty or existing
// number is refused; existence is checked before and again inside the writing transaction,
// so of two users racing for one number one wins and the other is refused, with nothing
// half-written.
Creation createNumberedRecord(const Db &db, int moduleCode, const QString &typed, const NewRecordContext &ctx);

} // namespace numbering
} // namespace kv
