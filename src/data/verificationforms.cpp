/*
 * Registers, surveys and deletes runs of numbered verification forms in the hxdb table, and fills
 * a form's fields from its invoice. Typed start and end numbers go through parseRange(), and the
 * resulting FormRange drives the three range operations, which share formsAround() to find the
 * stored rows. Registration and deletion each run in one transaction, so a failure or cancellation
 * leaves no partial range. Survey and deletion apply the same permission and scope tests. A failed
 * call reports through its DbError, while an empty optional or false can also mean an ordinary
 * refusal, so callers need to look at both.
 */
#include "data/verificationforms.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/engine/progresssink.h"
#include "data/rules/rulecontext.h"
#include "data/rules/shippingdoc.h"
#include "data/rules/verificationrules.h"

#include <QSet>

namespace kv::verification {

namespace {

// Both sides of a comparison go through this, so that stored ' ab006 ' equals a generated 'AB006'.
QString lower(const QString &s) { return s.trimmed().toLower(); }

// The serial of a typed number: its last three characters as digits.
std::optional<int> serialOf(const QString &number)
{
    // Exactly three characters are enough: '007' gives serial 7, and parseRange() then takes an
    // empty prefix.
    if (number.size() < 3)
        return std::nullopt;
    const QString tail = number.right(3);
    // Only ASCII digits pass. A sign or a space inside the tail is refused here, although toInt()
    // alone would accept a tail such as '-07'.
    for (const QChar c : tail)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    return tail.toInt();
}

// The existing forms whose numbers lie between the range's first and last number (both
// databases compare the key without letter case); the caller keeps those of the range.
struct StoredForm {
    QString number, state, depart, salesman;
};
// An empty optional means that the query failed; an empty vector means that the range holds no
// forms. Callers rely on this difference.
std::optional<std::vector<StoredForm>> formsAround(const Db &db, const FormRange &range, DbError *err)
{
    // This is a text comparison, so it can return more than the range. For AB005 to AB007 the key
    // AB0055 also lies between the bounds.
    auto q = db.exec(QStringLiteral("SELECT HXDBH, ZT, DEPART, SALESMAN FROM hxdb WHERE HXDBH >= :lo AND HXDBH <= :hi ORDER BY HXDBH"),
                     {{QStringLiteral("lo"), range.number(range.first)}, {QStringLiteral("hi"), range.number(range.last)}}, err);
    if (!q)
        return std::nullopt;
    // The exact numbers of the range are listed to drop such extra rows: AB005, AB006 and AB007
    // are wanted, AB0055 is not.
    QSet<QString> wanted;
    for (int s = range.first; s <= range.last; ++s)
        wanted.insert(lower(range.number(s)));
    std::vector<StoredForm> out;
    while (q->next()) {
        StoredForm f{q->value(0).toString().trimmed(), q->value(1).toString().trimmed(), q->value(2).toString().trimmed(),
                     q->value(3).toString().trimmed()};
        if (wanted.contains(lower(f.number)))
            out.push_back(f);
    }
    return out;
}

} // namespace

// The order matters: RangeSurvey::text() prints its counts in it. The list is split at single
// spaces, so a state name cannot contain one. It is built on the first call and shared afterwards.
const QStringList &formStates()
{
    static const QStringList s = QStringLiteral("空白 领用 交单 预审 核销 迟交 逾期 遗失 退关 作废").split(QLatin1Char(' '));
    return s;
}

// Tests the scope alone and not actor.modify, so callers check that permission themselves. Names
// are compared without surrounding spaces but with letter case.
bool withinScope(const Actor &a, const QString &depart, const QString &salesman)
{
    const QString scope = a.modifyScope.trimmed();
    if (scope == QStringLiteral("全部"))
        return true;
    if (scope == QStringLiteral("本部门"))
        return depart.trimmed() == a.depart.trimmed();
    if (scope == QStringLiteral("本人"))
        return salesman.trimmed() == a.user.trimmed();
    // An empty or unknown scope matches no form, so an actor without a recognised scope can change
    // nothing.
    return false;
}

// Pads the serial to three digits, so prefix AB and serial 7 give AB007. The prefix is added
// outside arg(), so a percent sign in it is not taken for a placeholder.
QString FormRange::number(int serial) const { return prefix + QStringLiteral("%1").arg(serial, 3, 10, QLatin1Char('0')); }

// The prefix comes from start alone; end contributes only its last three characters. Start AB005
// with end AB012, or just 012, gives AB005 to AB012. The error text is written only on failure,
// and the pointer must not be null.
std::optional<FormRange> parseRange(const QString &start, const QString &end, QString *error)
{
    const QString a = start.trimmed(), b = end.trimmed();
    const auto first = serialOf(a), last = serialOf(b);
    if (!first || !last) {
        *error = QStringLiteral("输入错误，核销单号的末三位必须是数字!");
        return std::nullopt;
    }
    // Equal serials are allowed and give a range of one form. Since serials run from 0 to 999, a
    // range can never pass into the next thousand.
    if (*last < *first) {
        *error = QStringLiteral("输入错误，末尾号不能小于起始号!");
        return std::nullopt;
    }
    return FormRange{a.left(a.size() - 3), *first, *last};
}

// Returns true only when the whole range is committed. On false, result tells the cases apart:
// duplicate names a number already stored, cancelled marks a stop by the user, and otherwise err
// holds the failure.
bool registerBlankForms(const Db &db, const FormRange &range, const QDate &date, Registered *result, DbError *err,
                        ProgressSink *progress)
{
    *result = {};
    // Opened before the duplicate check so that check and inserts belong to one transaction. Every
    // return before commit() leaves it to roll back.
    Transaction tx(db);
    if (!tx.ok()) {
        *err = tx.error();
        return false;
    }
    const auto existing = formsAround(db, range, err);
    if (!existing)
        return false;
    // One existing form refuses the whole range, and no free number is filled in around it. The
    // number reported is the first in key order.
    if (!existing->empty()) {
        result->duplicate = existing->front().number;
        return false;
    }
    const QString company = db.scalar(QStringLiteral("SELECT gsdm FROM yuqi"), {}, err).toString().trimmed();
    if (err->isSet())
        return false;
    // The state literal must stay equal to the first entry of formStates(), or surveys would list
    // new forms among the unknown states. SALESMAN and DEPART are not set by this insert.
    const QString insert = QStringLiteral(
        "INSERT INTO hxdb (HXDBH, KBLDRQ, ZT, DWDM, BGDBH, HBXH, MYFSDM, SHFSDM, SHCS, GJDM,"
        " WLE, YHFY, YFBF, YJHK, DWHDK, DNHDK, QT, YJEZP, JHE, XHE, CJZJ)"
        " VALUES (:n, :d, '空白', :dwdm, '999999999', '840', '0110', '1', 1, '840', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)");
    // The date and company code are bound once; the loop below replaces only n.
    QVariantMap params{{QStringLiteral("d"), db.toDb(date)}, {QStringLiteral("dwdm"), company}};
    if (progress)
        progress->start(QStringLiteral("空白领单登记"), range.count());
    for (int s = range.first; s <= range.last; ++s) {
        params.insert(QStringLiteral("n"), range.number(s));
        if (!db.exec(insert, params, err)) {
            if (progress)
                progress->finish();
            return false;
        }
        // Progress counts from 1: for serials 5 to 7 the steps are 1, 2 and 3. A cancel at the
        // last step still discards the whole range, because nothing is committed yet.
        if (progress && !progress->step(s - range.first + 1)) {
            progress->finish();
            result->cancelled = true;
            return false; // rolls back
        }
    }
    if (progress)
        progress->finish();
    if (!tx.commit()) {
        *err = tx.error();
        return false;
    }
    result->written = range.count();
    return true;
}

// Modules 21 to 24 have a fixed result and ignore choice. For 25 and 26 the choice decides and
// must match exactly, since it is not trimmed. No value means that the confirmation gives no new
// state.
std::optional<QString> stateAfterConfirm(int moduleCode, const QString &choice)
{
    switch (moduleCode) {
    case 21: return QStringLiteral("领用");
    case 22: return QStringLiteral("交单");
    case 23: return QStringLiteral("预审");
    case 24: return QStringLiteral("核销");
    case 25:
    case 26:
        if (choice == QStringLiteral("已收汇"))
            return QStringLiteral("预审");
        if (choice == QStringLiteral("已交单"))
            return QStringLiteral("交单");
        if (choice == QStringLiteral("遗失") || choice == QStringLiteral("退关"))
            return choice;
        return std::nullopt;
    default: return std::nullopt;
    }
}

// An empty result means that the change is allowed; otherwise the text is the message for the
// user. The general permission is tested first, so an actor without it gets that message whatever
// the scope.
std::optional<QString> changeRefusal(const Actor &actor, const QString &formDepart, const QString &formSalesman)
{
    if (!actor.modify)
        return QStringLiteral("您没有修改数据的权限。");
    const QString scope = actor.modifyScope.trimmed();
    if (scope == QStringLiteral("全部"))
        return std::nullopt;
    if (scope == QStringLiteral("本部门"))
        return withinScope(actor, formDepart, formSalesman) ? std::nullopt : std::optional<QString>(QStringLiteral("您没有修改本单数据的权限。"));
    if (scope == QStringLiteral("本人"))
        return withinScope(actor, formDepart, formSalesman) ? std::nullopt : std::optional<QString>(QStringLiteral("您没有修改本单证数据的权限。"));
    // An empty or unknown scope changes nothing.
    return QStringLiteral("您没有修改数据的权限。");
}

// Counts the forms outside the actor's scope as well, so it equals the number of forms found in
// the range.
int RangeSurvey::total() const
{
    int n = outsideScope;
    for (int c : byState)
        n += c;
    return n;
}

// Lists known states in formStates() order and then the others, leaving out zero counts. Counts of
// 核销 2, 空白 3 and an empty state 1 give '空白 3 张，核销 2 张，(无状态) 1 张'. Forms outside the scope are not
// mentioned.
QString RangeSurvey::text() const
{
    QStringList parts;
    for (const QString &s : formStates())
        if (byState.value(s))
            parts << QStringLiteral("%1 %2 张").arg(s).arg(byState.value(s));
    for (auto it = byState.begin(); it != byState.end(); ++it)
        if (!formStates().contains(it.key()) && it.value())
            parts << QStringLiteral("%1 %2 张").arg(it.key().isEmpty() ? QStringLiteral("(无状态)") : it.key()).arg(it.value());
    return parts.join(QStringLiteral("，"));
}

// A failed read returns the same zero counts as an empty range, so the caller has to look at err
// before showing them.
RangeSurvey surveyRange(const Db &db, const FormRange &range, const Actor &actor, DbError *err)
{
    RangeSurvey out;
    const auto forms = formsAround(db, range, err);
    if (!forms)
        return out;
    for (const StoredForm &f : *forms) {
        // The same two tests decide in deleteRange(), so byState covers the forms that a deletion
        // by this actor would take, provided the table does not change in between.
        if (actor.modify && withinScope(actor, f.depart, f.salesman))
            out.byState[f.state] += 1;
        else
            out.outsideScope += 1;
    }
    return out;
}

// Forms outside the actor's scope are skipped without an error, so the result can be smaller than
// the range. Zero is a normal answer, also for an actor without permission to modify; an empty
// optional means that the operation failed and nothing was deleted.
std::optional<int> deleteRange(const Db &db, const FormRange &range, const Actor &actor, DbError *err)
{
    if (!actor.modify)
        return 0;
    Transaction tx(db);
    if (!tx.ok()) {
        *err = tx.error();
        return std::nullopt;
    }
    const auto forms = formsAround(db, range, err);
    if (!forms)
        return std::nullopt;
    int deleted = 0;
    for (const StoredForm &f : *forms) {
        if (!withinScope(actor, f.depart, f.salesman))
            continue;
        auto q = db.exec(QStringLiteral("DELETE FROM hxdb WHERE HXDBH = :n"), {{QStringLiteral("n"), f.number}}, err);
        if (!q)
            return std::nullopt;
        // Adds the rows the database really removed, so a form that is already gone does not
        // count.
        deleted += q->numRowsAffected();
    }
    if (!tx.commit()) {
        *err = tx.error();
        return std::nullopt;
    }
    return deleted;
}

// Returns no value for a blank number, an unknown invoice or a failed query. MAX keeps each
// subquery to one row even if a name occurs twice in its lookup table; a name without a match
// gives NULL, which becomes an empty code.
std::optional<InvoiceFacts> invoiceFacts(const Db &db, const QString &invoiceId, DbError *err)
{
    const QString key = invoiceId.trimmed();
    if (key.isEmpty())
        return std::nullopt;
    // The codes of the document's currency, country, collection and trade modes, as its
    // editor's lookups show them.
    auto q = db.exec(QStringLiteral(
                         "SELECT (SELECT MAX(c.HBXH) FROM curency c WHERE c.curency = d.curency),"
                         " (SELECT MAX(s.GJDM) FROM statename s WHERE s.GJMC_E = d.dealCountry),"
                         " (SELECT MAX(p.SHFSDM) FROM pay p WHERE p.SHFSMC_E = d.payment),"
                         " (SELECT MAX(t.MYFSDM) FROM trade t WHERE t.MYFSMC = d.tradeManner),"
                         " d.loadport, d.cmethod, d.totalamt, d.commission, d.扣减费用"
                         " FROM document d WHERE d.invoice_id = :inv"),
                     {{QStringLiteral("inv"), key}}, err);
    if (!q || !q->next())
        return std::nullopt;
    InvoiceFacts f;
    f.hbxh = q->value(0).toString().trimmed();
    f.gjdm = q->value(1).toString().trimmed();
    f.shfsdm = q->value(2).toString().trimmed();
    f.myfsdm = q->value(3).toString().trimmed();
    f.port = q->value(4).toString().trimmed();
    f.cjzj = double(rules::netAmount(q->value(5).toString().trimmed(), q->value(6).toDouble(), q->value(7).toDouble(), q->value(8).toDouble()));
    auto p = db.exec(QStringLiteral("SELECT SUM(amount) FROM sfmx WHERE invoice_id = :inv AND descriptio = '结汇款'"),
                     {{QStringLiteral("inv"), key}}, err);
    if (!p)
        return std::nullopt;
    // SUM over no rows is NULL, not 0. jhe then stays unset, which keeps 'nothing received' apart
    // from a sum of zero.
    if (p->next() && !p->value(0).isNull())
        f.jhe = p->value(0).toDouble();
    return f;
}

// The handlers run after this function has returned, so they hold their own copies of ctx and db.
void installFormEditRules(Dataset &form, const Db &db, const rules::RuleContext &ctx)
{
    rules::installVerificationFormRules(form, ctx);
    form.onChange(QStringLiteral("SALESMAN"), [ctx](Dataset &ds) {
        // The lookup is optional. Without it, or when it finds no department, DEPART keeps its
        // value.
        if (!ctx.personDepartById)
            return;
        if (const auto depart = ctx.personDepartById(ds.str(QStringLiteral("SALESMAN"))))
            ds.setValue(QStringLiteral("DEPART"), *depart);
    });
    // Entering an invoice number overwrites the fields below, with empty codes where a lookup had
    // no match. If the invoice is not found or the query fails, err is dropped and the form keeps
    // its values.
    form.onChange(QStringLiteral("SYH"), [db](Dataset &ds) {
        DbError err;
        const auto f = invoiceFacts(db, ds.str(QStringLiteral("SYH")), &err);
        if (!f)
            return;
        ds.setValue(QStringLiteral("HBXH"), f->hbxh);
        ds.setValue(QStringLiteral("GJDM"), f->gjdm);
        ds.setValue(QStringLiteral("SHFSDM"), f->shfsdm);
        ds.setValue(QStringLiteral("MYFSDM"), f->myfsdm);
        ds.setValue(QStringLiteral("CJZJ"), f->cjzj);
        ds.setValue(QStringLiteral("port"), f->port);
        // JHE is replaced only when receipts exist, so an amount already in the form survives an
        // invoice without any.
        if (f->jhe)
            ds.setValue(QStringLiteral("JHE"), *f->jhe);
    });
}

} // namespace kv::verification
