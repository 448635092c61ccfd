/*
 * Computes the expected receipt date, and holds requests for export-verification forms until a
 * document's save writes them to table hxdb. Field changes put requests in the queue through add,
 * which keeps the latest one of each kind per document; applyVerificationForms then runs them in
 * queue order. It opens and rolls back no transaction itself, so the caller must have one open and
 * undo it on false.
 */
#include "data/rules/verification.h"

#include "data/engine/db.h"

namespace kv::rules {

std::optional<QDate> expectedReceiptDate(const QDate &declared, const QVariant &hxyq)
{
    // Both inputs must be present: an unset limit is not taken as 0 days, which would return the
    // declaration date itself.
    if (!declared.isValid() || !hxyq.isValid() || hxyq.isNull())
        return std::nullopt;
    bool ok = false;
    // Read through text, so a limit stored as a string with blanks works too: " 30 " gives 30
    // days, while "" or "30.5" fails the conversion.
    const int days = hxyq.toString().trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return declared.addDays(days);
}

void VerificationFormQueue::add(const VerificationFormRequest &r)
{
    if (r.hxdbh.trimmed().isEmpty())
        return;
    // A later entry on the same document replaces an earlier one of the same kind (a form
    // number typed over before the save registers only the last number).
    std::erase_if(requests_, [&r](const VerificationFormRequest &q) {
        // The kind is whether bgdbh is present. One document can thus have a form request and a
        // declaration request queued side by side, and neither pushes out the other.
        return q.invoiceId == r.invoiceId && q.bgdbh.has_value() == r.bgdbh.has_value();
    });
    requests_.push_back(r);
}

bool applyVerificationForms(const Db &db, const std::vector<VerificationFormRequest> &requests,
                            DbError *err)
{
    for (const VerificationFormRequest &r : requests) {
        const QString number = r.hxdbh.trimmed();
        if (number.isEmpty())
            continue;
        DbError e;
        // Asked again for each request, because an earlier one in this same run may have inserted
        // the number; a second request for it then takes the update path.
        const QVariant found = db.scalar(QStringLiteral("select count(*) from hxdb where hxdbh=:hxdbh"),
                                         {{QStringLiteral("hxdbh"), number}}, &e);
        if (e.isSet()) {
            if (err) *err = e;
            return false;
        }
        std::optional<QSqlQuery> q;
        if (found.toInt() > 0) {
            // The form is already registered and the request carries no declaration number, so its
            // row stays as it is, salesman and syh included.
            if (!r.bgdbh)
                continue;
            q = db.exec(QStringLiteral("update hxdb set bgdbh=:bgdbh where hxdbh=:hxdbh"),
                        {{QStringLiteral("bgdbh"), *r.bgdbh}, {QStringLiteral("hxdbh"), number}}, &e);
        } else {
            q = db.exec(QStringLiteral(
                            "insert into hxdb (hxdbh,salesman,depart,ywldrq,port,cjzj,myfsdm,gjdm,bgdbh,zt,syh) "
                            "values(:hxdbh,:salesman,:depart,:ywldrq,:port,:cjzj,:myfsdm,:gjdm,:bgdbh,:zt,:syh)"),
                        {{QStringLiteral("hxdbh"), number},
                         {QStringLiteral("salesman"), r.salesman},
                         {QStringLiteral("depart"), r.depart},
                         {QStringLiteral("ywldrq"), db.toDb(r.ywldrq)},
                         {QStringLiteral("port"), r.port},
                         {QStringLiteral("cjzj"), r.cjzj},
                         {QStringLiteral("myfsdm"), r.myfsdm},
                         {QStringLiteral("gjdm"), r.gjdm},
                         {QStringLiteral("bgdbh"), r.bgdbh ? QVariant(*r.bgdbh) : QVariant()},
                         {QStringLiteral("zt"), QStringLiteral("领用")},
                         {QStringLiteral("syh"), r.invoiceId}},
                        &e);
        }
        if (!q) {
            if (err) *err = e;
            return false;
        }
    }
    return true;
}

} // namespace kv::rules
