#pragma once
// The refund files of the outside tax-refund declaration system and what they credit to the
// shipping documents (document.taxdate, document.taxamt).
//
// sb_tssb.dbf holds the declaration lines (ldlp_no, inv_no), sb_tsjh.dbf the refund lines
// (ldlp_no, ts_amt). Per declaration its refunds are summed and credited to the largest
// invoice number of its lines; a declaration without refund lines, or refund lines without a
// declaration, credit nothing. An invoice named by several declarations gets the sum of
// their refunds. The files are read where they lie.
#include "data/verificationforms.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

namespace kv {
class Db;
class ProgressSink;
struct DbError;
}

namespace kv::refunds {

struct Credit {
    QString invoice;   // as the file names it (blanks removed)
    double amount = 0;
    int declarations = 0;
};

struct RefundPlan {
    std::map<QString, Credit> byInvoice; // by the upper-case invoice number
    int declarations = 0;                // declarations with both lines and refunds
    // Declarations whose lines name more than one invoice ("ldlp_no: inv1, inv2"): their
    // refund went to the largest number only.
    QStringList severalInvoices;
};

// Reads `<folder>/sb_tssb.dbf` and `<folder>/sb_tsjh.dbf`. nullopt with `error`: a missing
// file ("退税文件…不存在。"), a broken file or a missing field, or cancel (`cancelled`).
std::optional<RefundPlan> readRefundFiles(const QString &folder, QString *error, ProgressSink *progress = nullptr,
                                          bool *cancelled = nullptr);

// The documents the plan would change, before the question about hand-entered amounts.
struct RefundSurvey {
    int found = 0;         // invoices of the plan with a document within the scope
    int outsideScope = 0;  // documents outside the person's modify scope (skipped)
    int missing = 0;       // invoices without a document (skipped)
    int handEntered = 0;   // documents in scope that hold a refund amount already
};
RefundSurvey surveyRefunds(const Db &db, const RefundPlan &plan, const verification::Actor &actor, DbError *err);

// Writes taxdate = `today` and taxamt = the credit to every document of the plan within the
// scope, in one transaction; documents that hold an amount already are left when
// `overwriteEntered` is false. Cancelling the progress writes nothing. The count written.
struct RefundResult {
    int written = 0;
    int keptEntered = 0;
    bool cancelled = false;
};
bool applyRefunds(const Db &db, const RefundPlan &plan, const verification::Actor &actor, const QDate &today, bool overwriteEntered,
                  RefundResult *result, DbError *err, ProgressSink *progress = nullptr);

} // namespace kv::refunds
