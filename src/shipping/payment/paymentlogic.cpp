/*
 * Holds the register's rules apart from its window: the payment kinds and their direction, who may
 * change, delete or unlock a row, how an invoice, a tax refund or a bank charge fills a row, and
 * what a save writes. The functions share no state of their own; they work on the dataset's
 * current row, or walk its rows by moving the cursor. For a save, rows without a direction are
 * dropped and the rest checked for gaps, then paymentWrites supplies the contract deductions and
 * the rows as two steps. Both steps depend on the rows' pending status, so locks and last edits
 * have to be in place before they run.
 */
#include "shipping/payment/paymentlogic.h"

#include <cmath>

#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/rules/rulecontext.h"
#include "data/rules/shippingdoc.h"

namespace kv::shipping {

// ---- the kinds ----------------------------------------------------------------------------

const QList<PaymentKindSpec> &paymentKinds()
{
    // Built once, on the first call, and shared from then on. The direction is derived from the
    // kind, so a new entry needs only its name and dialog. The order here is also the order
    // paymentKindNames returns.
    static const QList<PaymentKindSpec> kinds = [] {
        QList<PaymentKindSpec> k;
        const auto add = [&k](const char *kind, KindDialog dialog) {
            const QString name = QString::fromUtf8(kind);
            k.append({name, name == rules::kProceeds ? rules::kIncome : kPaid, dialog});
        };
        add("结汇款", KindDialog::None);
        add("货款", KindDialog::GoodsPayment);
        add("加工费", KindDialog::Payee);
        add("样品费", KindDialog::None);
        add("国内运杂费", KindDialog::Payee);
        add("海运费", KindDialog::Payee);
        add("保险费", KindDialog::Payee);
        add("包干费", KindDialog::Payee);
        add("港口费", KindDialog::Payee);
        add("报关费", KindDialog::Payee);
        add("检验检疫费", KindDialog::Payee);
        add("熏蒸费", KindDialog::Payee);
        add("银行费用", KindDialog::None);
        add("佣金回扣", KindDialog::None);
        add("进口关税", KindDialog::None);
        add("出口关税", KindDialog::None);
        add("快件费", KindDialog::Payee);
        add("代理费", KindDialog::None);
        add("其它费用", KindDialog::Payee);
        return k;
    }();
    return kinds;
}

QStringList paymentKindNames()
{
    QStringList names;
    for (const PaymentKindSpec &k : paymentKinds())
        names << k.kind;
    return names;
}

// Looks at the text alone, not at the table, so a blank or unlisted kind counts as paid.
QString directionOf(const QString &kind) { return kind.trimmed() == rules::kProceeds ? rules::kIncome : kPaid; }

// A kind missing from the table, a blank one included, gets the payee dialog. Spaces around the
// text do not matter: " 货款 " still finds GoodsPayment.
KindDialog dialogOf(const QString &kind)
{
    const QString k = kind.trimmed();
    for (const PaymentKindSpec &s : paymentKinds())
        if (s.kind == k)
            return s.dialog;
    return KindDialog::Payee;
}

bool kindButtonAfterChange(const QString &kind) { return dialogOf(kind) != KindDialog::None; }

// Narrower than kindButtonAfterChange: 港口费 shows the button after a change of kind, but not when
// the window is merely activated.
bool kindButtonOnActivate(const QString &kind)
{
    const QString k = kind.trimmed();
    return k == rules::kGoodsPayment || k == QStringLiteral("海运费") || k == QStringLiteral("国内运杂费");
}

// ---- rights and state -----------------------------------------------------------------------

bool isLocked(const QString &zt) { return zt.trimmed() == kPaymentLocked; }

forms::RecordFacts paymentFacts(const Dataset &rows) { return forms::RecordFacts::of(rows); }

std::optional<QString> accessRefusal(const forms::GuardContext &context, const forms::RecordFacts &row)
{
    // The lock in `zt` is no approval: only the rights and the scope count here.
    const forms::CommandRule rule{forms::ApprovalCheck::None, {}, forms::RightsCheck::Scope};
    return forms::commandRefusal(context, row, rule);
}

// Tests the lock only. Rights and scope are accessRefusal's part, so passing here is not yet
// permission to delete.
std::optional<QString> deleteRefusal(const forms::RecordFacts &row)
{
    if (isLocked(row.zt))
        return QStringLiteral("该记录已被锁定，不能删除.");
    return std::nullopt;
}

// Either condition is enough: level 0 or 1 whatever the position, or the position 财务 whatever the
// level.
std::optional<QString> unlockRefusal(int personLevel, const QString &position)
{
    if (personLevel == 0 || personLevel == 1 || position.trimmed() == QStringLiteral("财务"))
        return std::nullopt;
    return QStringLiteral("你没有解除锁定的权限。");
}

// The lock is tested first and regardless of rights, so a row that is both locked and out of scope
// shows "(已锁定)", not "(只读)".
RegisterState registerState(const forms::GuardContext &context, const forms::RecordFacts &row)
{
    const QString title = QStringLiteral("收付款登记");
    if (isLocked(row.zt))
        return {true, title + QStringLiteral("(已锁定)")};
    if (forms::recordReadOnly(context, row))
        return {true, title + QStringLiteral("(只读)")};
    return {false, title};
}

// ---- rows ----------------------------------------------------------------------------------

std::optional<double> dollarRateOf(const QString &currency, const rules::RuleContext &ctx)
{
    // No currency lookup means no rate. Callers then leave usdrate as it is instead of writing a
    // zero.
    if (!ctx.currency)
        return std::nullopt;
    // A blank currency is looked up as CNY.
    const QString code = currency.trimmed().isEmpty() ? QStringLiteral("CNY") : currency.trimmed();
    std::optional<rules::CurrencyRates> row = ctx.currency(code);
    // RMB and CNY are one currency, as the currency rule reads them.
    if (!row && rules::isRmb(code))
        row = ctx.currency(code.compare(QStringLiteral("CNY"), Qt::CaseInsensitive) == 0 ? QStringLiteral("RMB") : QStringLiteral("CNY"));
    // Called even when neither lookup found a row, so paymentRates decides whether the code has a
    // dollar rate without one.
    const rules::PaymentRates r = rules::paymentRates(code, row);
    if (!r.usdrate)
        return std::nullopt;
    return double(*r.usdrate);
}

// Adds a row and leaves it current and unposted. An empty invoice or an invalid date is skipped,
// which keeps whatever append put in those fields.
void appendPayment(Dataset &rows, const NewPayment &row, const rules::RuleContext &ctx)
{
    rows.append();
    rows.setValue(QStringLiteral("salesman"), row.salesman);
    rows.setValue(QStringLiteral("depart"), row.depart);
    if (!row.invoice.isEmpty())
        rows.setValue(QStringLiteral("invoice_id"), row.invoice);
    if (row.date.isValid())
        rows.setValue(QStringLiteral("wdate"), row.date);
    // NewPayment sets no currency here, so the rate follows the one the fresh row already holds.
    if (const auto usd = dollarRateOf(rows.str(QStringLiteral("curency")), ctx))
        rows.setValue(QStringLiteral("usdrate"), *usd);
}

InvoiceFacts invoiceFacts(const QVariantMap &row)
{
    const auto text = [&row](const char *f) { return row.value(QString::fromUtf8(f)).toString().trimmed(); };
    const auto real = [&row](const char *f) { return rules::Real(row.value(QString::fromUtf8(f)).toDouble()); };
    InvoiceFacts d;
    d.invoice = text("invoice_id");
    d.contract = text("cntr_id");
    d.checkout = text("checkout");
    d.customer = text("cust_id");
    d.salesman = text("salesman");
    d.depart = text("depart");
    d.currency = text("curency");
    // The presence of the column decides, not its value: a null totalnetamt gives 0 and is not
    // recomputed. Rows from findInvoice lack that column, so their net amount is worked out from
    // the total, the commission and 扣减费用.
    d.netAmount = row.contains(QStringLiteral("totalnetamt"))
                      ? row.value(QStringLiteral("totalnetamt")).toDouble()
                      : double(rules::netAmount(text("cmethod"), real("totalamt"), real("commission"), real("扣减费用")));
    return d;
}

// A blank number returns at once without a query. An absent or empty result gives nullopt as well.
std::optional<InvoiceFacts> findInvoice(const Db &db, const QString &number, DbError *err)
{
    if (number.trimmed().isEmpty())
        return std::nullopt;
    // invoice_id ignores letter case in both databases (a number column).
    const auto row = db.firstRow(QStringLiteral("select invoice_id, cntr_id, checkout, cust_id, salesman, depart, curency, cmethod,"
                                                " totalamt, commission, 扣减费用 from document where invoice_id=:n"),
                                 {{QStringLiteral("n"), number.trimmed()}}, err);
    if (!row || row->isEmpty())
        return std::nullopt;
    return invoiceFacts(*row);
}

std::optional<QString> invoiceWarning(const Db &db, const QString &number)
{
    if (number.trimmed().isEmpty())
        return QStringLiteral("发票号码不能为空");
    if (!findInvoice(db, number))
        return QStringLiteral("外销发票：") + number.trimmed() + QStringLiteral("不存在");
    return std::nullopt;
}

namespace {
bool isProceeds(const Dataset &row) { return row.str(QStringLiteral("descriptio")) == rules::kProceeds; }
}

// For an invoice number already in the row, which is why invoice_id is not written. Contract,
// checkout, salesman and department are overwritten even when the invoice has them blank. Customer
// and amount are touched only on a proceeds row, and the amount only while it is 0: 500 stays 500.
void fillFromInvoice(Dataset &row, const InvoiceFacts &doc)
{
    row.setValue(QStringLiteral("wxht_id"), doc.contract);
    row.setValue(QStringLiteral("bank"), doc.checkout);
    if (isProceeds(row)) {
        if (row.num(QStringLiteral("amount")) == 0)
            row.setValue(QStringLiteral("amount"), doc.netAmount);
        row.setValue(QStringLiteral("cust_id"), doc.customer);
    }
    row.setValue(QStringLiteral("salesman"), doc.salesman);
    row.setValue(QStringLiteral("depart"), doc.depart);
}

// For an invoice chosen from a list, so the number itself is written too. Unlike fillFromInvoice
// it takes over the invoice's currency on a proceeds row, and it leaves the department alone.
void pickInvoice(Dataset &row, const InvoiceFacts &doc)
{
    row.setValue(QStringLiteral("wxht_id"), doc.contract);
    row.setValue(QStringLiteral("invoice_id"), doc.invoice);
    row.setValue(QStringLiteral("bank"), doc.checkout);
    if (isProceeds(row)) {
        row.setValue(QStringLiteral("curency"), doc.currency);
        // A proceeds amount already entered is kept.
        if (row.num(QStringLiteral("amount")) == 0)
            row.setValue(QStringLiteral("amount"), doc.netAmount);
        row.setValue(QStringLiteral("cust_id"), doc.customer);
    }
    row.setValue(QStringLiteral("salesman"), doc.salesman);
}

void CalculateTaxReturn(Dataset &row, const QString &deductionText)
{
    // The refund is worked out in full from the row's present values before the first write, so no
    // result feeds back into its own inputs.
    const rules::Real deduction = rules::deductionValue(deductionText);
    const rules::TaxReturn t = rules::taxReturn(row.num(QStringLiteral("rmb1")), row.num(QStringLiteral("rate")), deduction,
                                                row.num(QStringLiteral("addtax")), row.num(QStringLiteral("taxrate")),
                                                row.str(QStringLiteral("descriptio")));
    // setCalc: the refund's own inputs must not start the amount rule's refund again.
    row.edit();
    row.setCalc(QStringLiteral("tax"), double(t.tax));
    row.setCalc(QStringLiteral("addtax"), double(t.addtax));
    row.setCalc(QStringLiteral("taxrate"), double(t.taxrate));
    // A deduction of 0 is stored as null, so the field shows empty.
    row.setCalc(QStringLiteral("koukuan"), deduction == 0 ? QVariant() : QVariant(double(deduction)));
    // rmb1 is rewritten last from amount and rate: 1000 at 7 gives 7000. The refund above used the
    // value rmb1 held before this.
    row.setCalc(QStringLiteral("rmb1"), double(row.num(QStringLiteral("amount")) * row.num(QStringLiteral("rate"))));
}

// ---- writes ----------------------------------------------------------------------------------

RemovedDeduction removedDeductionOf(const Dataset &rows)
{
    // Call this before the row is removed. A row never written has added nothing to a contract, so
    // there is nothing to take back. For others the old values count, because the stored deduction
    // is what the contract holds, not an unsaved edit.
    if (rows.rowStatus() == RowStatus::Inserted)
        return {};
    return {rows.oldValue(QStringLiteral("cntr_id")).toString().trimmed(), rows.oldValue(QStringLiteral("koukuan")).toDouble()};
}

// Describes each change as an old and a new side. A removed row has only the old side, an inserted
// row only the new one, a modified row both: moving 100 on contract A to 150 on contract B gives
// old A/100 and new B/150. Removed rows are no longer in the dataset, so the caller has to pass
// them in.
QList<rules::DeductionChange> pendingDeductions(Dataset &rows, const QList<RemovedDeduction> &removed)
{
    QList<rules::DeductionChange> changes;
    for (const RemovedDeduction &r : removed)
        changes.append({r.contract, r.deduction, {}, 0});
    if (!rows.isOpen())
        return changes;
    const int keep = rows.recNo();
    for (int i = 0; i < rows.recordCount(); ++i) {
        rows.moveTo(i);
        const RowStatus status = rows.rowStatus();
        if (status == RowStatus::Unchanged)
            continue;
        rules::DeductionChange c;
        if (status == RowStatus::Modified) {
            c.oldContract = rows.oldValue(QStringLiteral("cntr_id")).toString().trimmed();
            c.oldDeduction = rows.oldValue(QStringLiteral("koukuan")).toDouble();
        }
        c.newContract = rows.str(QStringLiteral("cntr_id"));
        c.newDeduction = rows.num(QStringLiteral("koukuan"));
        changes.append(c);
    }
    if (keep >= 0)
        rows.moveTo(keep);
    return changes;
}

// Adds each move to its contract; a negative amount lowers the total, and a null 扣款 counts as 0,
// so null plus 50 gives 50. It stops at the first failure without undoing earlier updates, so it
// must run inside the caller's transaction.
bool applyDeductions(const Db &db, const QList<rules::DeductionMove> &moves, DbError *err)
{
    for (const rules::DeductionMove &m : moves)
        if (!db.exec(QStringLiteral("update contract set 扣款=coalesce(扣款,0)+:d where cntr_id=:c"),
                     {{QStringLiteral("d"), double(m.amount)}, {QStringLiteral("c"), m.contract}}, err))
            return false;
    return true;
}

void dropRowsWithoutDirection(Dataset &rows)
{
    if (!rows.isOpen())
        return;
    rows.post();
    // Runs from the last row to the first, because removing a row shifts those after it: dropping
    // row 2 leaves 0 and 1 in place. Only inserted rows go; a stored row with an empty item stays.
    // The cursor is not put back.
    for (int i = rows.recordCount() - 1; i >= 0; --i) {
        rows.moveTo(i);
        if (rows.rowStatus() == RowStatus::Inserted && rows.str(QStringLiteral("item")).isEmpty())
            rows.remove();
    }
}

// Locks rows with pending changes plus those in written, which an earlier save has already turned
// back to Unchanged. Rows locked before are skipped and not returned, so handing the result to
// unlockRows undoes exactly the locks set here. Call it before the write, or the locks are not
// stored.
QList<Dataset::RowToken> lockEditedRows(Dataset &rows, const QList<Dataset::RowToken> &written)
{
    QList<Dataset::RowToken> locked;
    if (!rows.isOpen())
        return locked;
    rows.post();
    const int keep = rows.recNo();
    for (int i = 0; i < rows.recordCount(); ++i) {
        rows.moveTo(i);
        const bool edited = rows.rowStatus() != RowStatus::Unchanged || written.contains(rows.rowToken());
        if (edited && !isLocked(rows.str(QStringLiteral("zt")))) {
            rows.setCalc(QStringLiteral("zt"), kPaymentLocked);
            rows.post();
            locked << rows.rowToken();
        }
    }
    if (keep >= 0 && keep < rows.recordCount())
        rows.moveTo(keep);
    return locked;
}

// The counterpart of lockEditedRows. Rows are matched by token, so locks that were there
// beforehand stay.
void unlockRows(Dataset &rows, const QList<Dataset::RowToken> &locked)
{
    if (!rows.isOpen() || locked.isEmpty())
        return;
    const int keep = rows.recNo();
    for (int i = 0; i < rows.recordCount(); ++i) {
        rows.moveTo(i);
        if (locked.contains(rows.rowToken())) {
            rows.setCalc(QStringLiteral("zt"), QString());
            rows.post();
        }
    }
    if (keep >= 0 && keep < rows.recordCount())
        rows.moveTo(keep);
}

// Take this list before the write, since a written row no longer counts as changed. The tokens can
// later be passed to lockEditedRows as its written rows.
QList<Dataset::RowToken> pendingRows(Dataset &rows)
{
    QList<Dataset::RowToken> pending;
    if (!rows.isOpen())
        return pending;
    const int keep = rows.recNo();
    for (int i = 0; i < rows.recordCount(); ++i) {
        rows.moveTo(i);
        if (rows.rowStatus() != RowStatus::Unchanged)
            pending << rows.rowToken();
    }
    if (keep >= 0 && keep < rows.recordCount())
        rows.moveTo(keep);
    return pending;
}

// Returns the first gap only, with its row number and field, so the caller can move there; the
// cursor itself is put back. Unchanged rows are not checked. An amount of 0 passes, because only
// null or blank text counts as missing.
std::optional<RowGap> missingBeforeWrite(Dataset &rows)
{
    if (!rows.isOpen())
        return std::nullopt;
    static const struct { const char *field, *message; } needs[] = {
        {"wdate", "请输入日期。"}, {"curency", "请选择原币币种。"}, {"amount", "请输入原币金额。"}};
    const int keep = rows.recNo();
    std::optional<RowGap> gap;
    // The current row first: that is the one the user sees.
    QList<int> order{keep};
    // With three rows and the cursor on row 1 the order is 1, 0, 2. In an empty dataset keep may
    // be negative, which the loop below skips.
    for (int i = 0; i < rows.recordCount(); ++i)
        if (i != keep)
            order << i;
    for (int i : order) {
        if (i < 0 || !rows.moveTo(i) || rows.rowStatus() == RowStatus::Unchanged)
            continue;
        for (const auto &n : needs) {
            const QString field = QString::fromLatin1(n.field);
            if (rows.isNull(field) || rows.value(field).toString().trimmed().isEmpty()) {
                gap = RowGap{i, field, QString::fromUtf8(n.message)};
                break;
            }
        }
        if (gap)
            break;
    }
    if (keep >= 0 && keep < rows.recordCount())
        rows.moveTo(keep);
    return gap;
}

bool isNumberText(const QString &text)
{
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}

// Reads by token, so the cursor does not move. The date may arrive as a date with time or as a
// plain date, and both come out as the day alone.
QString rowName(const Dataset &rows, const Dataset::RowToken &row)
{
    const QVariant d = rows.valueOf(row, QStringLiteral("wdate"));
    const QDate date = d.typeId() == QMetaType::QDateTime ? d.toDateTime().date() : d.toDate();
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + rows.valueOf(row, QStringLiteral("descriptio")).toString().trimmed();
}

QList<GroupWrite> paymentWrites(Dataset &rows, const QList<RemovedDeduction> &removed)
{
    const Db db = rows.db();
    Dataset *set = &rows;
    // The steps run later, not here. The deductions come first because they are computed from the
    // rows' pending status and old values, which updateBatch settles. They are computed when the
    // step runs, so edits made after this call still count. The dataset is held by pointer and
    // must outlive the list, while removed is copied.
    return {
        {QStringLiteral("扣款"), [set, removed, db](DbError *e) {
             return applyDeductions(db, rules::deductionMoves(pendingDeductions(*set, removed)), e);
         }},
        {QStringLiteral("收付款登记"), [set](DbError *e) { return !set->isOpen() || set->updateBatch(e); }},
    };
}

// ---- the FX receipt --------------------------------------------------------------------------

namespace {
// A typed figure: a finite number, or nothing.
std::optional<double> typedFigure(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}
} // namespace

// Checks the charge, then the rate, and reports only the first wrong field. The limits differ: a
// charge of 0 is accepted, a rate of 0 is refused.
ReceiptCheck checkReceipt(const ReceiptInput &in)
{
    ReceiptCheck c;
    const auto refuse = [&c](ReceiptField f, const QString &message) {
        c.wrong = f;
        c.message = message;
        return c;
    };
    const std::optional<double> charge = typedFigure(in.charge);
    if (!charge)
        return refuse(ReceiptField::Charge, QStringLiteral("输入错误！"));
    if (*charge < 0)
        return refuse(ReceiptField::Charge, QStringLiteral("银行扣费不能小于 0。"));
    c.charge = *charge;
    const std::optional<double> rate = typedFigure(in.rate);
    if (!rate)
        return refuse(ReceiptField::Rate, QStringLiteral("输入错误！"));
    if (*rate <= 0)
        return refuse(ReceiptField::Rate, QStringLiteral("人民币汇率应大于 0。"));
    c.rate = *rate;
    return c;
}

// Blank text is allowed and means no deduction. There is no sign check, so a negative figure
// passes.
std::optional<QString> deductionRefusal(const QString &text)
{
    if (text.trimmed().isEmpty() || typedFigure(text))
        return std::nullopt;
    return QStringLiteral("输入错误！");
}

// Adds a paid row for the bank's charge beside the current receipt, which must be the current row
// on entry. The shared fields are copied out first, because append makes the new row current and
// the receipt's values could no longer be read.
void appendBankCharge(Dataset &rows, double charge, double rate, const QDate &today, const rules::RuleContext &ctx)
{
    rows.post();
    QVariantMap from;
    for (const char *f : {"salesman", "depart", "invoice_id", "wxht_id", "curency"})
        from.insert(QString::fromLatin1(f), rows.value(QString::fromLatin1(f)));
    const auto token = rows.rowToken();
    rows.append();
    for (auto it = from.cbegin(); it != from.cend(); ++it)
        rows.setCalc(it.key(), it.value());
    rows.setValue(QStringLiteral("wdate"), today);
    rows.setValue(QStringLiteral("descriptio"), kBankCharge);
    // The direction is set explicitly; an inserted row with an empty item would be discarded by
    // dropRowsWithoutDirection.
    rows.setValue(QStringLiteral("item"), kPaid);
    if (const auto usd = dollarRateOf(from.value(QStringLiteral("curency")).toString(), ctx))
        rows.setValue(QStringLiteral("usdrate"), *usd);
    rows.setValue(QStringLiteral("rate"), rate);
    rows.setValue(QStringLiteral("amount"), charge);
    rows.post();
    // Back to the receipt.
    for (int i = 0; i < rows.recordCount(); ++i) {
        // The receipt is found by its token, not its old row number, so this works wherever append
        // placed the new row.
        rows.moveTo(i);
        if (rows.rowToken() == token)
            break;
    }
}

} // namespace kv::shipping
