/*
 * Turns two dBASE files of tax refunds into one credit per invoice and writes the credits to the
 * `document` table. readRefundFiles first collects the invoices of each declaration number, then
 * adds the refund amounts to the declarations it already knows, and last folds the declarations
 * into the plan. surveyRefunds and applyRefunds walk that plan and look up each invoice through
 * documentOf with the same scope test. The survey only counts; the import reads the documents anew
 * inside its transaction, so it does not depend on a survey having run.
 */
#include "data/refundimport.h"

#include "data/engine/db.h"
#include "data/engine/progresssink.h"
#include "platform/dbase/dbasefile.h"

#include <QDir>
#include <QFileInfo>

namespace kv::refunds {

namespace {

struct Declaration {
    QString largestInvoice;
    QStringList invoices; // distinct, upper case
    double refund = 0;
    bool hasRefund = false;
};

QString missingText(const QString &path)
{
    return QStringLiteral("退税文件") + QDir::toNativeSeparators(path) + QStringLiteral("不存在。");
}

// Steps of the progress: one per record of both files.
bool stepOn(ProgressSink *progress, int *done)
{
    // Counts every record but asks the sink only at 256, 512 and so on, so a cancel takes effect
    // at the next multiple of 256. `done` runs on across both files.
    ++*done;
    return !progress || (*done % 256 != 0) || progress->step(*done);
}

} // namespace

std::optional<RefundPlan> readRefundFiles(const QString &folder, QString *error, ProgressSink *progress, bool *cancelled)
{
    if (cancelled)
        *cancelled = false;
    const QString lines = QDir(folder).filePath(QStringLiteral("sb_tssb.dbf"));
    const QString refunds = QDir(folder).filePath(QStringLiteral("sb_tsjh.dbf"));
    for (const QString &p : {lines, refunds})
        if (!QFileInfo(p).isFile()) {
            *error = missingText(p);
            return std::nullopt;
        }
    dbase::TableReader tssb, tsjh;
    if (!tssb.open(lines, error) || !tsjh.open(refunds, error))
        return std::nullopt;
    const int declNo = tssb.field("ldlp_no", dbase::Type::Text, error);
    // Each lookup runs only if the one before it succeeded, so `error` keeps the first failure and
    // the single test of `amt` below covers all four fields.
    const int invNo = declNo < 0 ? -1 : tssb.field("inv_no", dbase::Type::Text, error);
    const int refNo = invNo < 0 ? -1 : tsjh.field("ldlp_no", dbase::Type::Text, error);
    const int amt = refNo < 0 ? -1 : tsjh.field("ts_amt", dbase::Type::Number, error);
    if (amt < 0)
        return std::nullopt;

    if (progress)
        progress->start(QStringLiteral("读取退税资料"), tssb.recordCount() + tsjh.recordCount());
    int done = 0;
    // Reached only after stepOn returned false, which takes a sink, so `progress` is used here
    // without a null test.
    const auto stopped = [&]() -> std::optional<RefundPlan> {
        if (cancelled)
            *cancelled = true;
        progress->finish();
        return std::nullopt;
    };
    std::map<QString, Declaration> declarations; // by declaration number
    for (int r = 0; r < tssb.recordCount(); ++r) {
        if (!stepOn(progress, &done))
            return stopped();
        const QString no = tssb.text(r, declNo).trimmed();
        const QString inv = tssb.text(r, invNo).trimmed();
        if (tssb.isDeleted(r) || no.isEmpty() || inv.isEmpty())
            continue;
        Declaration &d = declarations[no];
        if (!d.invoices.contains(inv.toUpper()))
            d.invoices << inv.toUpper();
        // Compared as text without regard to case, character by character: INV0012 beats INV0009,
        // but INV9 beats INV10.
        if (d.largestInvoice.isEmpty() || inv.compare(d.largestInvoice, Qt::CaseInsensitive) > 0)
            d.largestInvoice = inv;
    }
    for (int r = 0; r < tsjh.recordCount(); ++r) {
        if (!stepOn(progress, &done))
            return stopped();
        const QString no = tsjh.text(r, refNo).trimmed();
        auto it = declarations.find(no);
        if (tsjh.isDeleted(r) || it == declarations.end())
            continue; // refund lines without a declaration credit nothing
        // An amount that cannot be read as a number adds 0 but still marks the declaration as
        // refunded, so it reaches the plan.
        it->second.refund += tsjh.number(r, amt).value_or(0);
        it->second.hasRefund = true;
    }
    if (progress)
        progress->finish();

    RefundPlan plan;
    for (const auto &[no, d] : declarations) {
        if (!d.hasRefund)
            continue;
        ++plan.declarations;
        if (d.invoices.size() > 1)
            plan.severalInvoices << no + QStringLiteral(": ") + d.invoices.join(QStringLiteral(", "));
        // Declarations that share their largest invoice meet in one credit: 100 from one and 50
        // from another give amount 150 and declarations 2. The key ignores case; the spelling kept
        // is that of the last declaration in map order.
        Credit &c = plan.byInvoice[d.largestInvoice.toUpper()];
        c.invoice = d.largestInvoice;
        c.amount += d.refund;
        c.declarations += 1;
    }
    return plan;
}

namespace {

struct DocumentFacts {
    bool found = false;
    QString depart, salesman;
    bool entered = false;
};

// nullopt means the query failed; an invoice without a document comes back as facts with `found`
// false, so callers can skip it and go on.
std::optional<DocumentFacts> documentOf(const Db &db, const QString &invoice, DbError *err)
{
    auto q = db.exec(QStringLiteral("SELECT depart, salesman, taxamt FROM document WHERE invoice_id = :inv"), {{QStringLiteral("inv"), invoice}}, err);
    if (!q)
        return std::nullopt;
    DocumentFacts f;
    if (q->next()) {
        f.found = true;
        f.depart = q->value(0).toString().trimmed();
        f.salesman = q->value(1).toString().trimmed();
        // NULL and 0 both count as not entered. An amount written by an earlier import counts as
        // entered just like one typed by hand.
        f.entered = !q->value(2).isNull() && q->value(2).toDouble() != 0;
    }
    return f;
}

} // namespace

RefundSurvey surveyRefunds(const Db &db, const RefundPlan &plan, const verification::Actor &actor, DbError *err)
{
    RefundSurvey s;
    for (const auto &[key, c] : plan.byInvoice) {
        const auto f = documentOf(db, c.invoice, err);
        // A failed read ends the survey with the counts so far, so they are complete only if `err`
        // reports nothing.
        if (!f)
            return s;
        if (!f->found)
            ++s.missing;
        else if (!actor.modify || !verification::withinScope(actor, f->depart, f->salesman))
            ++s.outsideScope;
        else {
            ++s.found;
            if (f->entered)
                ++s.handEntered;
        }
    }
    return s;
}

bool applyRefunds(const Db &db, const RefundPlan &plan, const verification::Actor &actor, const QDate &today, bool overwriteEntered,
                  RefundResult *result, DbError *err, ProgressSink *progress)
{
    *result = {};
    Transaction tx(db);
    if (!tx.ok()) {
        *err = tx.error();
        return false;
    }
    if (progress)
        progress->start(QStringLiteral("退税资料导入"), int(plan.byInvoice.size()));
    int done = 0;
    for (const auto &[key, c] : plan.byInvoice) {
        const auto f = documentOf(db, c.invoice, err);
        if (!f) {
            if (progress)
                progress->finish();
            return false;
        }
        // Same test as in surveyRefunds; an invoice that fails it is passed over without being
        // counted in the result.
        const bool inScope = f->found && actor.modify && verification::withinScope(actor, f->depart, f->salesman);
        if (inScope && f->entered && !overwriteEntered) {
            ++result->keptEntered;
        } else if (inScope) {
            if (!db.exec(QStringLiteral("UPDATE document SET taxdate = :d, taxamt = :a WHERE invoice_id = :inv"),
                         {{QStringLiteral("d"), db.toDb(today)}, {QStringLiteral("a"), c.amount}, {QStringLiteral("inv"), c.invoice}}, err)) {
                if (progress)
                    progress->finish();
                return false;
            }
            ++result->written;
        }
        // Steps once per invoice, skipped ones included, to match the total given to start().
        if (progress && !progress->step(++done)) {
            progress->finish();
            *result = {};
            result->cancelled = true;
            return false; // rolls back
        }
    }
    if (progress)
        progress->finish();
    // Until this succeeds nothing is stored, so a failed commit also clears the counts.
    if (!tx.commit()) {
        *err = tx.error();
        *result = {};
        return false;
    }
    return true;
}

} // namespace kv::refunds
