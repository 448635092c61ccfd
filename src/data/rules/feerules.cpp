/*
 * Builds the fee rows of one invoice in a temporary table, adds what was paid against each row and
 * derives the open amounts. rebuildFeeTable creates and fills the table, so it comes before a
 * dataset is opened over it. fillPaidFees then walks that dataset and stores amount1, which the
 * rule set by installFeeRules reads together with amount and rate. The figures come from feeRows,
 * paidInCurrency and feeRowFigures; the code here moves values between SQL, datasets and those
 * functions. installFeePayablesListRules stands apart: it works on a list that already carries fee
 * and paid columns and does not use the temporary table.
 */
#include "data/rules/feerules.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/rules/feepayable.h"
#include "data/rules/shippingdatasetio.h"

#include <QDateTime>
#include <QSqlRecord>

namespace kv::rules {

namespace {


// A date column can arrive as a date, a date with time or text, because SQLite has no date type of
// its own. Null or unparsable values give an invalid QDate, so callers test isValid().
QDate dateOf(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    const QString s = v.toString().trimmed();
    // The first ten characters hold the ISO date: "2024-03-05 10:20:00" becomes 2024-03-05.
    const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    return d;
}

} // namespace

QString sessionFeeTable(const Db &db)
{
    return db.isServer() ? QStringLiteral("pg_temp.fee") : QStringLiteral("temp.fee");
}

bool rebuildFeeTable(const Db &db, const QString &invoiceId, DbError *err)
{
    DbError e;
    const QString table = sessionFeeTable(db);
    // The inserts below never name id, so the database has to number the rows itself, and each
    // kind spells that differently.
    const QString idColumn = db.isServer() ? QStringLiteral("id serial primary key") : QStringLiteral("id integer primary key autoincrement");
    // Captures e by reference, so it hands over the error of whichever statement failed last.
    const auto fail = [&] {
        if (err) *err = e;
        return false;
    };
    // The table outlives this call on the same connection. A second call finds it in place, which
    // is why the old rows are deleted further down.
    if (!db.exec(QStringLiteral("create temporary table if not exists fee(") + idColumn
                     + QStringLiteral(",wdate date,descriptio varchar(20),amount double precision,amount1 double precision,"
                         "curency varchar(6),rate double precision,rmb double precision,cust_id varchar(20),"
                         "invoice_id varchar(30))"),
                 {}, &e))
        return fail();

    // Stays empty when the invoice has no cost row; feeRows accepts that case too.
    std::optional<CostSheetFees> sheet;
    auto q = db.exec(QStringLiteral("select * from cost where invoice_id=:invoice_id"), {{QStringLiteral("invoice_id"), invoiceId}}, &e);
    if (!q)
        return fail();
    if (q->next()) {
        const QSqlRecord rec = q->record();
        const auto val = [&](const char *name) -> Real {
            const int i = rec.indexOf(QString::fromUtf8(name));
            return i < 0 ? 0 : q->value(i).toDouble();
        };
        CostSheetFees s;
        s.rmbusdrate = val("rmbusdrate");
        s.usdfreight = val("usdfreight");
        s.frmb = val("frmb");
        s.usdinsur = val("usdinsur");
        s.inrmb = val("inrmb");
        s.rmbfreight = val("rmbfreight");
        s.customfee = val("customfee");
        s.baoganfee = val("baoganfee");
        s.inspectfee = val("inspectfee");
        s.portfee = val("portfee");
        s.xunzhengfee = val("xunzhengfee");
        s.jjfee = val("jjfee");
        // Columns yfdw1 to yfdw9 fill payees[0] to payees[8]; a missing column leaves an empty
        // payee.
        for (int i = 0; i < 9; ++i) {
            const int idx = rec.indexOf(QStringLiteral("yfdw") + QString::number(i + 1));
            s.payees[size_t(i)] = idx < 0 ? QString() : q->value(idx).toString().trimmed();
        }
        sheet = s;
    }

    // The cost sheet has been read by now. Deletion and inserts share one transaction, so the new
    // rows replace the old ones together.
    Transaction tx(db);
    if (!db.exec(QStringLiteral("delete from ") + table, {}, &e))
        return fail();
    for (const FeeRow &r : feeRows(sheet)) {
        // An empty currency or payee is stored as NULL, and fillPaidFees relies on the empty
        // currency to recognise a row without a sheet. amount1 and wdate are left out and stay
        // NULL until payments are filled in.
        if (!db.exec(QStringLiteral("insert into ") + table
                         + QStringLiteral(" (descriptio,amount,curency,rate,rmb,cust_id,invoice_id) "
                             "values(:descriptio,:amount,:curency,:rate,:rmb,:cust_id,:invoice_id)"),
                     {{QStringLiteral("descriptio"), r.descriptio},
                      {QStringLiteral("amount"), io::variant(r.amount)},
                      {QStringLiteral("curency"), r.curency.isEmpty() ? QVariant() : QVariant(r.curency)},
                      {QStringLiteral("rate"), io::variant(r.rate)},
                      {QStringLiteral("rmb"), io::variant(r.rmb)},
                      {QStringLiteral("cust_id"), r.custId.isEmpty() ? QVariant() : QVariant(r.custId)},
                      {QStringLiteral("invoice_id"), invoiceId}},
                     &e))
            return fail();
    }
    if (!tx.commit()) {
        // commit() is given no DbError to fill, so the message is set here before fail() copies e.
        e.message = Dataset::updateErrorText();
        return fail();
    }
    return true;
}

// Runs one query per fee row and matches payments by invoice and by the text of descriptio, so
// that text has to be the same in sfmx and in the fee row. A failure ends the walk at the row
// where it occurred.
bool fillPaidFees(const Db &db, Dataset &fee, const QString &invoiceId, DbError *err)
{
    const int keep = fee.recNo();
    for (int row = 0; row < fee.recordCount(); ++row) {
        fee.moveTo(row);
        DbError e;
        auto q = db.exec(QStringLiteral("select curency,amount,rate,wdate from sfmx where invoice_id=:invoice_id "
                           "and descriptio=:descriptio"),
                         {{QStringLiteral("invoice_id"), invoiceId}, {QStringLiteral("descriptio"), fee.str(QStringLiteral("descriptio"))}}, &e);
        if (!q) {
            if (err) *err = e;
            return false;
        }
        std::vector<PaidEntry> entries;
        while (q->next())
            entries.push_back({q->value(0).toString(), q->value(1).toDouble(), q->value(2).toDouble(),
                               dateOf(q->value(3))});
        // A row without a sheet has no currency: its payments are counted in RMB.
        QString currency = fee.str(QStringLiteral("curency"));
        Real rate = io::real(fee, QStringLiteral("rate"));
        if (currency.isEmpty()) {
            currency = QStringLiteral("RMB");
            // Replaces the local rate only; the row's own rate column is not written.
            rate = 1;
        }
        const PaidSum paid = paidInCurrency(currency, rate, entries);
        // empty when a payment in another currency cannot be converted (the fee has no rate)
        fee.setValue(QStringLiteral("amount1"), io::variant(paid.amount));
        // Without a dated payment wdate keeps the value it had.
        if (paid.lastDate.isValid())
            fee.setValue(QStringLiteral("wdate"), paid.lastDate);
        DbError pe;
        // Posts the row before the loop moves on to the next one.
        if (!fee.post(&pe)) {
            if (err) *err = pe;
            return false;
        }
    }
    if (keep >= 0)
        fee.moveTo(keep);
    return true;
}

void installFeeRules(Dataset &fee)
{
    io::declare(fee, {"amount2", "yifurmb", "yingfurmb"});
    fee.setCalcRule([](Dataset &d) {
        // Uses the amount1 that fillPaidFees stored, so the open amounts follow the payments.
        const FeeRowFigures x = feeRowFigures(io::opt(d, QStringLiteral("amount")), io::opt(d, QStringLiteral("amount1")), io::opt(d, QStringLiteral("rate")));
        io::calc(d, QStringLiteral("amount2"), x.amount2);
        io::calc(d, QStringLiteral("yifurmb"), x.yifurmb);
        io::calc(d, QStringLiteral("yingfurmb"), x.yingfurmb);
    });
}

void installFeePayablesListRules(Dataset &ds)
{
    io::declare(ds, {"其他费用", "应付海运费", "应付国内运费", "应付保险费", "应付其他费用"});
    ds.setCalcRule([](Dataset &d) {
        // The field names are UTF-8 literals, hence fromUtf8 for the Chinese ones.
        const auto r = [&d](const char *n) { return io::real(d, QString::fromUtf8(n)); };
        FeePayablesInput in;
        in.seaFreight = r("海运费");
        in.seaFreightPaid = r("已付海运费");
        in.inlandFreight = r("国内运费");
        in.inlandFreightPaid = r("已付国内运费");
        in.insurance = r("保险费");
        in.insurancePaid = r("已付保险费");
        // These six fees have the same column names that rebuildFeeTable reads from the cost
        // sheet. They are settled against the single paid figure 已付其他费用.
        in.portfee = r("portfee");
        in.customfee = r("customfee");
        in.inspectfee = r("inspectfee");
        in.baoganfee = r("baoganfee");
        in.xunzhengfee = r("xunzhengfee");
        in.jjfee = r("jjfee");
        in.otherPaid = r("已付其他费用");
        const FeePayables p = feePayables(in);
        d.setCalc(QStringLiteral("其他费用"), io::variant(p.otherFees));
        d.setCalc(QStringLiteral("应付海运费"), io::variant(p.seaFreightOpen));
        d.setCalc(QStringLiteral("应付国内运费"), io::variant(p.inlandOpen));
        d.setCalc(QStringLiteral("应付保险费"), io::variant(p.insuranceOpen));
        d.setCalc(QStringLiteral("应付其他费用"), io::variant(p.otherOpen));
    });
}

} // namespace kv::rules
