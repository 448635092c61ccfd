#include "printing/shipprint.h"

#include "data/engine/progresssink.h"
#include "data/engine/rowcells.h"
#include "data/rules/assort.h"
#include "data/rules/commodity.h"
#include "data/rules/reportfields.h"
#include "platform/report/reportdata.h"
#include "platform/report/reportengine.h"

#include <QHash>
#include <QVarLengthArray>
#include <QSqlError>
#include <QSqlRecord>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace kv::printing {

using report::MemoryDataSource;
using rules::LineTable;

namespace {

const QString kKey = QStringLiteral("key");
// Room kept in each row read for the columns that the print adds to it (addColumn), so that
// adding one does not copy every row.
constexpr int kAddedColumns = rules::kRoomForAddedColumns;

QString causeOf(const DbError &err)
{
    return err.cause.isEmpty() ? err.message : err.message + QLatin1Char('\n') + err.cause;
}

// Every row of a bound query, column names in lower case, each row with room for `room`
// columns more; a text that repeats in a column (codes, units, names) is shared by its rows.
bool readTable(const Db &db, const QString &sql, const QVariantMap &params, LineTable *out, DbError *err, int room = 0)
{
    auto q = db.exec(sql, params, err);
    if (!q)
        return false;
    const QSqlRecord rec = q->record();
    out->fields.clear();
    out->rows.clear();
    for (int i = 0; i < rec.count(); ++i)
        out->fields << rec.fieldName(i).toLower();
    if (!readRows(*q, &out->rows, room)) {
        if (err)
            *err = db.failure(QStringLiteral("读取数据失败。"), q->lastError());
        return false;
    }
    return true;
}

// The assortment rows of a document's lines (by the line's id, category "发票"), with their
// colours, each with room for the figures the print adds.
bool readAssortments(const Db &db, const QString &key, LineTable *out, DbError *err)
{
    return readTable(db, QStringLiteral(
                             "select a.item as item1, a.客户货号 as 客户货号, b.*, c.color_e as colorname_e, c.color_c as 中文颜色"
                             " from details a inner join assort b on b.id=a.id"
                             " left outer join color c on c.colorno=b.colorno"
                             " where a.invoice_id=:key and b.invoice_id=:key and b.category=:category"
                             " order by a.item, a.id, b.item, b.xh"),
                     {{kKey, key}, {QStringLiteral("category"), rules::kAssortOfInvoice}}, out, err, 8);
}

// The purchase records of a document's lines: the purchase-contract line of each export line.
bool readPurchaseRecords(const Db &db, const QString &key, LineTable *out, DbError *err)
{
    return readTable(db, QStringLiteral(
                             "select b.item, b.gsitem, b.description, b.quantity, b.unit, b.supplier_id, b.ps_id, b.order_id,"
                             " b.客户货号, b.packnum, c.quantity as 合同数量, c.unitprice, c.gcitem as 工厂货号, s.customer as supplier"
                             " from details b left outer join cdetails c on c.cntr_id=b.ps_id and c.xvhao=b.xvhao and c.gsitem=b.gsitem"
                             " left outer join customer s on s.cust_id=b.supplier_id"
                             " where b.invoice_id=:key order by b.item, b.id"),
                     {{kKey, key}}, out, err);
}

std::shared_ptr<MemoryDataSource> toSource(const LineTable &t)
{
    auto s = std::make_shared<MemoryDataSource>(t.fields);
    for (const auto &[name, column] : t.aliases)
        s->addAlias(name, column);
    for (const QVariantList &r : t.rows)
        s->addRow(r);
    return s;
}

num::Real real(const QVariant &v) { return v.isNull() ? 0 : num::Real(v.toDouble()); }

// A whole number of a cell: integers as they are, an empty cell 0, anything else as
// QVariant::toInt gives it.
int whole(const QVariant &v)
{
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::Int)
        return *static_cast<const int *>(v.constData());
    if (v.typeId() == QMetaType::LongLong) {
        const qlonglong n = *static_cast<const qlonglong *>(v.constData());
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
            return int(n);
    }
    return v.toInt();
}

// The value of column `f` (from LineTable::field, -1 when absent) in a row.
const QVariant &at(const LineTable &t, int row, int f)
{
    static const QVariant none;
    const QVariantList &r = t.rows.at(row);
    return f >= 0 && f < r.size() ? r.at(f) : none;
}

// A stored date: a date or timestamp on the server, "yyyy-MM-dd HH:mm:ss" text in the file.
QDate dateOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

// The columns of `t` under further names, in place: `aliases` (new name ← column, "trim:" for
// a trimmed text). A new name of a column as it is reads that column (LineTable::aliases:
// nothing is copied); a trimmed text is a column of its own, and a name that `t` has already
// takes the aliased value.
void alias(LineTable &t, const QList<QPair<QString, QString>> &aliases)
{
    QList<int> from, to;
    QList<bool> trim;
    const int width = int(t.fields.size());
    for (const auto &[name, column] : aliases) {
        const bool tr = column.startsWith(QStringLiteral("trim:"));
        if (!tr && t.field(name) < 0) {
            if (const int f = t.field(column); f >= 0) {
                t.aliases << qMakePair(name, f);
                continue;
            }
        }
        from << t.field(tr ? column.mid(5) : column);
        trim << tr;
        int f = t.field(name);
        if (f < 0) {
            t.fields << name;
            f = int(t.fields.size()) - 1;
        }
        to << f;
    }
    const int added = int(t.fields.size()) - width;
    // An alias into a new column from a column the row came with is copied straight; one
    // that replaces a column is taken from the row as it came and written after the others.
    QList<int> direct, later;
    for (int i = 0; i < from.size(); ++i)
        if (from.at(i) != to.at(i) || trim.at(i))
            (to.at(i) >= width && from.at(i) < width ? direct : later) << i;
    auto valueOf = [&](const QVariantList &r, int i) {
        QVariant v = from.at(i) < 0 ? QVariant() : r.value(from.at(i));
        if (trim.at(i) && !v.isNull())
            v = v.toString().trimmed();
        return v;
    };
    QVarLengthArray<QVariant, 32> values(later.size());
    for (QVariantList &r : t.rows) {
        for (int k = 0; k < later.size(); ++k)
            values[k] = valueOf(r, later.at(k));
        if (added > 0)
            r.resize(width + added);
        for (const int i : std::as_const(direct))
            r[to.at(i)] = valueOf(r, i);
        for (int k = 0; k < later.size(); ++k)
            r[to.at(later.at(k))] = std::move(values[k]);
    }
}

void addColumn(LineTable &t, const QString &name, const std::function<QVariant(int row)> &value)
{
    int f = t.field(name);
    if (f < 0) {
        t.fields << name;
        f = int(t.fields.size()) - 1;
        for (QVariantList &r : t.rows)
            r << QVariant();
    }
    for (int r = 0; r < t.rows.size(); ++r)
        t.rows[r][f] = value(r);
}

void blank(LineTable &t, const QStringList &columns)
{
    for (const QString &c : columns)
        if (const int f = t.field(c); f >= 0)
            for (QVariantList &r : t.rows)
                r[f] = QVariant();
}

// Line prices and amounts leave the data without the sales flag; purchase figures without
// the purchase flag.
void hidePrices(LineTable &t, const lists::PrintRequest &request)
{
    if (request.xs != QStringLiteral("1"))
        blank(t, {QStringLiteral("unitprice"), QStringLiteral("amount"), QStringLiteral("bg_price"), QStringLiteral("报关金额"),
                  QStringLiteral("usdfobamt"), QStringLiteral("unitprice1"), QStringLiteral("amount1"), QStringLiteral("结汇金额"),
                  QStringLiteral("price1"), QStringLiteral("报关单价")});
    if (request.cg != QStringLiteral("1"))
        blank(t, {QStringLiteral("yjcgdj"), QStringLiteral("kgprice"), QStringLiteral("kgamt"), QStringLiteral("kgrmb")});
}

// The size totals of the assortment rows grouped by `keys` (lower-case column names; codes
// compared without regard to case), in the order of their smallest `xh`: s1 … s12 summed
// times `xishu`, and xh1.
LineTable sizeTotals(const LineTable &rows, const QStringList &keys)
{
    LineTable out;
    out.fields = keys;
    out.fields << QStringLiteral("xh1") << QStringLiteral("invoice_id");
    for (int s = 1; s <= 12; ++s)
        out.fields << QStringLiteral("s%1").arg(s);
    using Key = QVarLengthArray<QString, 4>;
    QHash<Key, int> groupOf;
    QList<double> firstXh;
    QList<std::array<int, 12>> sums;
    const int xh = rows.field(QStringLiteral("xh")), xishu = rows.field(QStringLiteral("xishu"));
    const int invoice = rows.field(QStringLiteral("invoice_id"));
    QList<int> keyAt;
    std::array<int, 12> sizeAt{};
    for (const QString &k : keys)
        keyAt << rows.field(k);
    for (int s = 0; s < 12; ++s)
        sizeAt[s] = rows.field(QStringLiteral("s%1").arg(s + 1));
    for (int r = 0; r < rows.rows.size(); ++r) {
        Key key;
        for (const int k : std::as_const(keyAt))
            key.append(at(rows, r, k).toString().trimmed().toUpper());
        int g = groupOf.value(key, -1);
        const double rowXh = at(rows, r, xh).toDouble();
        if (g < 0) {
            g = int(out.rows.size());
            groupOf.insert(key, g);
            QVariantList row;
            for (const int k : std::as_const(keyAt))
                row << at(rows, r, k);
            row << at(rows, r, xh) << at(rows, r, invoice);
            out.rows << row;
            firstXh << rowXh;
            sums.append(std::array<int, 12>{});
        } else if (rowXh < firstXh.at(g)) {
            firstXh[g] = rowXh;
            out.rows[g][keys.size()] = at(rows, r, xh);
        }
        const int factor = whole(at(rows, r, xishu));
        std::array<int, 12> &sum = sums[g];
        for (int s = 0; s < 12; ++s)
            sum[s] += whole(at(rows, r, sizeAt[s])) * factor;
    }
    for (int g = 0; g < out.rows.size(); ++g)
        for (const int sum : sums.at(g))
            out.rows[g] << sum;
    QList<int> order(out.rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&firstXh](int a, int b) { return firstXh.at(a) < firstXh.at(b); });
    LineTable sorted;
    sorted.fields = out.fields;
    for (int g : order)
        sorted.rows << out.rows.at(g);
    return sorted;
}

struct Steps {
    ProgressSink *sink;
    Steps(ProgressSink *s, int count) : sink(s)
    {
        if (sink)
            sink->start(QStringLiteral("正在准备单证数据…"), count);
    }
    bool step(int n) { return !sink || sink->step(n); }
    ~Steps()
    {
        if (sink)
            sink->finish();
    }
};

} // namespace

QString ShipPrintSettings::value(const QString &field) const
{
    if (field == QStringLiteral("paixv")) return paixv;
    if (field == QStringLiteral("hzfs")) return hzfs;
    if (field == QStringLiteral("fphz")) return fphz;
    if (field == QStringLiteral("zxdhz")) return zxdhz;
    return {};
}

void ShipPrintSettings::set(const QString &field, const QString &value)
{
    if (field == QStringLiteral("paixv")) paixv = value;
    else if (field == QStringLiteral("hzfs")) hzfs = value;
    else if (field == QStringLiteral("fphz")) fphz = value;
    else if (field == QStringLiteral("zxdhz")) zxdhz = value;
}

void ShipPrintData::bind(report::ReportEngine &engine) const
{
    const QList<QPair<const char *, std::shared_ptr<MemoryDataSource>>> links{
        {"frDBCompany", company},     {"DataSource1", document},     {"DataSource2", document},
        {"frDBDetails", details},     {"frDBDocument", invoice},     {"RMDBDataSet1", invoice},
        {"frDBAssort", assort},       {"RMDBAstSum", astSum},        {"RMDBAstSumAll", astSumAll},
        {"frDBMidName", midname},     {"RMDBCustomer", customer},    {"frDBTotal", total},
        {"RMDBPurchaseQty", purchaseQty}};
    for (const auto &[name, source] : links)
        if (source)
            engine.bind(QString::fromLatin1(name), source);
}

QString newShippingTemplateText()
{
    return QStringLiteral(R"(<report name="document" font="Noto Sans CJK SC" fontSize="9">
  <page size="A4" orientation="portrait" margins="15,12,15,12"/>
  <reportTitle height="30">
    <text x="0" y="0" width="180" height="8" fontSize="14" bold="true" align="center">[frDBCompany.name_e]</text>
    <text x="0" y="9" width="180" height="6" align="center">[frDBCompany.addr_e]</text>
    <text x="0" y="17" width="90" height="6">INVOICE NO.: [DataSource1.invoice_id]</text>
    <text x="90" y="17" width="90" height="6">DATE: [DataSource1.cmonth]</text>
  </reportTitle>
  <masterData link="frDBDocument" height="6">
    <columnHeader height="7">
      <text x="0" y="0" width="30" height="6" bold="true">ITEM NO.</text>
      <text x="30" y="0" width="80" height="6" bold="true">DESCRIPTION</text>
      <text x="110" y="0" width="25" height="6" bold="true" align="right">QUANTITY</text>
      <text x="135" y="0" width="20" height="6" bold="true" align="right">PRICE</text>
      <text x="155" y="0" width="25" height="6" bold="true" align="right">AMOUNT</text>
    </columnHeader>
    <text x="0" y="0" width="30" height="6">[frDBDocument.gsitem1]</text>
    <text x="30" y="0" width="80" height="6" stretch="true">[frDBDocument.description1]</text>
    <text x="110" y="0" width="25" height="6" align="right">[frDBDocument.quantity1|#,0] [frDBDocument.unit1]</text>
    <text x="135" y="0" width="20" height="6" align="right">[frDBDocument.unitprice1|#,0.00]</text>
    <text x="155" y="0" width="25" height="6" align="right">[frDBDocument.amount1|#,0.00]</text>
  </masterData>
  <summary height="10">
    <text x="0" y="2" width="180" height="6">[DataSource1.MoneyWord]</text>
  </summary>
</report>
)");
}

bool readEnabledTemplates(const Db &db, QList<rules::ReportRow> *rows, DbError *err)
{
    auto q = db.exec(QStringLiteral("select item, reportname, quanda, taoda, fujian from report where qiyong=:on order by item"),
                     {{QStringLiteral("on"), true}}, err);
    if (!q)
        return false;
    while (q->next())
        *rows << rules::ReportRow{q->value(0).toInt(), q->value(1).toString(), q->value(2).toString(), q->value(3).toString(),
                                  q->value(4).toString()};
    return true;
}

bool readDocumentLines(const Db &db, const QString &invoiceId, LineTable *out, DbError *err)
{
    return readTable(db, QStringLiteral("select * from details where invoice_id=:key order by item, id"),
                     {{kKey, invoiceId.trimmed()}}, out, err);
}

bool writePrintSettings(const Db &db, const QString &invoiceId, const ShipPrintSettings &settings, DbError *err)
{
    Transaction t(db);
    if (!t.ok()) {
        if (err)
            *err = t.error();
        return false;
    }
    if (!db.exec(QStringLiteral("update document set paixv=:paixv, hzfs=:hzfs, fphz=:fphz, zxdhz=:zxdhz where invoice_id=:key"),
                 {{QStringLiteral("paixv"), settings.paixv}, {QStringLiteral("hzfs"), settings.hzfs},
                  {QStringLiteral("fphz"), settings.fphz}, {QStringLiteral("zxdhz"), settings.zxdhz},
                  {kKey, invoiceId.trimmed()}},
                 err))
        return false;
    if (!t.commit()) {
        if (err)
            *err = t.error();
        return false;
    }
    return true;
}

bool PrintCalculate(const Db &db, const lists::PrintRequest &request, ShipPrintData *out, QString *error,
                    ProgressSink *progress)
{
    auto fail = [error](const DbError &err) {
        if (error)
            *error = causeOf(err);
        return false;
    };
    auto cancelled = [error] {
        if (error)
            error->clear();
        return false;
    };
    Steps steps(progress, 6);
    const QString key = request.key.trimmed();
    const QVariantMap byKey{{kKey, key}};
    DbError err;
    ShipPrintData d;

    // The document row with its lookups.
    LineTable doc;
    if (!readTable(db, QStringLiteral("select * from document where invoice_id=:key"), byKey, &doc, &err, kAddedColumns))
        return fail(err);
    if (doc.rows.isEmpty()) {
        if (error)
            *error = QStringLiteral("没有找到单证%1。").arg(key);
        return false;
    }
    d.invoiceId = doc.value(0, QStringLiteral("invoice_id")).toString();
    d.custId = doc.value(0, QStringLiteral("cust_id")).toString().trimmed();
    for (const QString &f : ShipPrintSettings::fields())
        d.settings.set(f, request.settings.contains(f) ? request.settings.value(f) : doc.value(0, f).toString().trimmed());
    auto one = [&db, &err](const QString &sql, const QString &value) -> QVariantMap {
        if (value.trimmed().isEmpty())
            return {};
        return db.firstRow(sql, {{kKey, value.trimmed()}}, &err).value_or(QVariantMap());
    };
    const QVariantMap currency = one(QStringLiteral("select usdrate, name_e from curency where curency=:key"),
                                     doc.value(0, QStringLiteral("curency")).toString());
    const QVariantMap person = one(QStringLiteral("select idno, tel from person where name=:key"),
                                   doc.value(0, QStringLiteral("salesman")).toString());
    const QVariantMap agent = one(QStringLiteral("select brief from customer where cust_id=:key"),
                                  doc.value(0, QStringLiteral("shipagent_id")).toString());
    const QVariantMap port = one(QStringLiteral("select portname_c from portname where upper(portname_e)=upper(:key)"),
                                 doc.value(0, QStringLiteral("loadport")).toString());
    if (err.isSet())
        return fail(err);
    if (!steps.step(1))
        return cancelled();

    // The lines, read once; every list below is made from them. Their assortments and
    // purchase records are read with them, before any list is made: rows read one after
    // another sit together in memory, not in the gaps of what the lists free.
    LineTable lines, assort, purchase;
    if (!readDocumentLines(db, key, &lines, &err) || !readAssortments(db, key, &assort, &err)
        || !readPurchaseRecords(db, key, &purchase, &err))
        return fail(err);
    if (!steps.step(2))
        return cancelled();

    // Totals of the lines into the header row of this print (the document is not written).
    num::Real amount = 0, quantity = 0, customs = 0, packages = 0, gross = 0, net = 0, meas = 0;
    {
        const int fAmount = lines.field(QStringLiteral("amount")), fQuantity = lines.field(QStringLiteral("quantity")),
                  fCustoms = lines.field(QStringLiteral("报关金额")), fPackages = lines.field(QStringLiteral("packnum")),
                  fGross = lines.field(QStringLiteral("gross")), fNet = lines.field(QStringLiteral("net")),
                  fMeas = lines.field(QStringLiteral("meas"));
        for (int r = 0; r < lines.rows.size(); ++r) {
            amount += real(at(lines, r, fAmount));
            quantity += real(at(lines, r, fQuantity));
            customs += real(at(lines, r, fCustoms));
            packages += real(at(lines, r, fPackages));
            gross += real(at(lines, r, fGross));
            net += real(at(lines, r, fNet));
            meas += real(at(lines, r, fMeas));
        }
    }
    auto put = [&doc](const QString &f, const QVariant &v) { addColumn(doc, f, [v](int) { return v; }); };
    if (amount != 0)
        put(QStringLiteral("totalamt"), double(amount));
    put(QStringLiteral("报关金额总计"), double(customs));
    if (quantity != 0)
        put(QStringLiteral("totalqty"), double(quantity));
    if (packages != 0)
        put(QStringLiteral("totalpackage"), double(packages));
    if (gross != 0)
        put(QStringLiteral("totalgrs"), double(gross));
    if (net != 0)
        put(QStringLiteral("totalnet"), double(net));
    if (meas != 0)
        put(QStringLiteral("totalvol"), double(num::roundHalfEven(meas, 3)));
    const num::Real totalamt = real(doc.value(0, QStringLiteral("totalamt")));
    const num::Real commission = real(doc.value(0, QStringLiteral("commission")));
    const QString cmethod = doc.value(0, QStringLiteral("cmethod")).toString();
    const num::Real rate = real(currency.value(QStringLiteral("usdrate")));
    if (const num::Opt usd = rules::usdAmount(totalamt, cmethod, commission, rate))
        put(QStringLiteral("usdamt"), double(*usd));
    const rules::CommissionFigures cf = rules::commissionFigures(cmethod, commission, totalamt, customs);
    const num::Real netAmt = rules::totalNetAmount(totalamt, cf.amount, real(doc.value(0, QStringLiteral("扣减费用"))));
    const num::Real freight = real(doc.value(0, QStringLiteral("freight"))), premium = real(doc.value(0, QStringLiteral("premium")));
    // The invoice's words are English: the currency's English name ("US DOLLAR", not "美元").
    const QString currencyName = currency.value(QStringLiteral("name_e")).toString().trimmed();
    if (netAmt != 0)
        put(QStringLiteral("MoneyWord"), rules::moneyWord(currencyName, netAmt));
    const QDate invoiceDate = dateOf(doc.value(0, QStringLiteral("invoicedate")));
    const QString issuePlace = doc.value(0, QStringLiteral("issueplace")).toString();
    const rules::ShippingUnits units = rules::shippingUnits(doc.value(0, QStringLiteral("metric")).toString());
    put(QStringLiteral("rate"), double(rate));
    put(QStringLiteral("货币全称"), currencyName);
    put(QStringLiteral("idno"), person.value(QStringLiteral("idno")));
    put(QStringLiteral("tel"), person.value(QStringLiteral("tel")));
    put(QStringLiteral("货运代理"), agent.value(QStringLiteral("brief")));
    put(QStringLiteral("出口海关"), port.value(QStringLiteral("portname_c")));
    put(QStringLiteral("cmonth"), rules::englishDate(invoiceDate));
    put(QStringLiteral("cMonth1"), issuePlace + QLatin1Char(' ') + rules::englishDate(invoiceDate));
    put(QStringLiteral("cMonth2"), issuePlace + QLatin1Char(' ') + rules::englishDate(dateOf(doc.value(0, QStringLiteral("issuedate")))));
    put(QStringLiteral("cAmount"), double(cf.amount));
    put(QStringLiteral("报关佣金"), double(cf.customs));
    put(QStringLiteral("totalNetAmt"), double(netAmt));
    put(QStringLiteral("报关金额净价"), double(customs - cf.customs));
    put(QStringLiteral("fob"), double(netAmt - freight - premium));
    put(QStringLiteral("cif"), rules::cifWords(netAmt, freight, premium));
    put(QStringLiteral("佣金或折扣"), rules::commissionLine(doc.value(0, QStringLiteral("cchoice")).toString(), cmethod, commission));
    put(QStringLiteral("wtunit"), units.weight);
    put(QStringLiteral("lthunit"), units.length);
    put(QStringLiteral("volUnit"), units.volume);
    put(QStringLiteral("packword"), rules::packWord(real(doc.value(0, QStringLiteral("totalpackage"))),
                                                    doc.value(0, QStringLiteral("package")).toString()));
    d.document = toSource(doc);

    // Letterhead and customer.
    LineTable company, customer, midname;
    if (!readTable(db, QStringLiteral("select * from company where company_id=:key"),
                   {{kKey, doc.value(0, QStringLiteral("company_id")).toString().trimmed()}}, &company, &err)
        || !readTable(db, QStringLiteral("select * from customer where cust_id=:key"), {{kKey, d.custId}}, &customer, &err)
        || !readTable(db, QStringLiteral("select * from midname where invoice_id=:key"), byKey, &midname, &err))
        return fail(err);
    d.company = toSource(company);
    d.customer = toSource(customer);
    d.midname = toSource(midname);
    d.customerEmail = customer.value(0, QStringLiteral("email")).toString().trimmed();
    if (!steps.step(3))
        return cancelled();

    // The packing list, the invoice and the one-row-per-line list.
    const rules::LineOrder order = rules::lineOrder(d.settings.paixv);
    const rules::ReportRow chosen{0, request.templateName, request.customTemplate, {}, {}};
    LineTable packing;
    if (rules::isCustomPackingList(chosen)) {
        LineTable custom;
        custom.fields = lines.fields;
        const int pk = lines.field(QStringLiteral("pkdetails"));
        for (const QVariantList &r : lines.rows)
            if (pk >= 0 && !r.value(pk).toString().isEmpty())
                custom.rows << r;
        packing = rules::groupLines(custom, {}, order, 0);
    } else {
        packing = rules::groupLines(lines, rules::lineGrouping(d.settings.zxdhz), order, 0);
    }
    hidePrices(packing, request);
    d.details = toSource(packing);

    // The invoice and the customs summary name most of their columns anew (aliases, nothing
    // copied); the invoice adds 3 columns of its own (description1, punit_e, 报价单位), the
    // customs summary 5 (packword1, price1, 报关单价, 95price, 95amount).
    LineTable invoice = rules::groupLines(lines, rules::lineGrouping(d.settings.fphz), order, 3);
    alias(invoice, {{QStringLiteral("item1"), QStringLiteral("item1")},
                                 {QStringLiteral("gsitem1"), QStringLiteral("gsitem")},
                                 {QStringLiteral("description1"), QStringLiteral("trim:description")},
                                 {QStringLiteral("出口合同号"), QStringLiteral("order_id")},
                                 {QStringLiteral("quantity1"), QStringLiteral("quantity")},
                                 {QStringLiteral("unit1"), QStringLiteral("unit")},
                                 {QStringLiteral("commodity1"), QStringLiteral("commodity")},
                                 {QStringLiteral("unitprice1"), QStringLiteral("unitprice")},
                                 {QStringLiteral("amount1"), QStringLiteral("amount")},
                                 {QStringLiteral("毛重小计"), QStringLiteral("gross")},
                                 {QStringLiteral("净重小计"), QStringLiteral("net")},
                                 {QStringLiteral("体积小计"), QStringLiteral("meas")},
                                 {QStringLiteral("中文品名"), QStringLiteral("description_c")},
                                 {QStringLiteral("hscode1"), QStringLiteral("hscode")}});
    {
        LineTable punits;
        if (!readTable(db, QStringLiteral("select punit_c, punit_e from price_unit"), {}, &punits, &err))
            return fail(err);
        QHash<QString, QString> english;
        for (const QVariantList &r : punits.rows)
            english.insert(r.value(0).toString().trimmed(), r.value(1).toString());
        const int punit = invoice.field(QStringLiteral("punit"));
        addColumn(invoice, QStringLiteral("punit_e"),
                  [&](int r) { return english.value(at(invoice, r, punit).toString().trimmed()); });
        const int unit1 = invoice.field(QStringLiteral("unit1")), punitE = invoice.field(QStringLiteral("punit_e"));
        addColumn(invoice, QStringLiteral("报价单位"), [&](int r) {
            return rules::priceUnitCaption(at(invoice, r, unit1).toString(), at(invoice, r, punitE).toString());
        });
    }
    hidePrices(invoice, request);
    d.invoice = toSource(invoice);

    // The customs summary of this document by its `hzfs` (one row per line for none).
    LineTable total = rules::groupLines(lines, rules::customsGrouping(d.settings.hzfs), order, 5);
    alias(total, {{QStringLiteral("item1"), QStringLiteral("item1")},
                               {QStringLiteral("description1"), QStringLiteral("description")},
                               {QStringLiteral("quantity1"), QStringLiteral("quantity")},
                               {QStringLiteral("unit1"), QStringLiteral("unit")},
                               {QStringLiteral("packnum1"), QStringLiteral("packnum")},
                               {QStringLiteral("package1"), QStringLiteral("package")},
                               {QStringLiteral("amount1"), QStringLiteral("amount")},
                               {QStringLiteral("curency1"), QStringLiteral("curency")},
                               {QStringLiteral("gross1"), QStringLiteral("gross")},
                               {QStringLiteral("net1"), QStringLiteral("net")},
                               {QStringLiteral("meas1"), QStringLiteral("meas")},
                               {QStringLiteral("hscode1"), QStringLiteral("hscode")},
                               {QStringLiteral("description2"), QStringLiteral("description_c")},
                               {QStringLiteral("commodity1"), QStringLiteral("commodity")},
                               {QStringLiteral("开票中文品名"), QStringLiteral("commodity_c")},
                               {QStringLiteral("公司货号"), QStringLiteral("gsitem")},
                               {QStringLiteral("折pcs"), QStringLiteral("pcs")},
                               {QStringLiteral("中文单位"), QStringLiteral("unit1")},
                               {QStringLiteral("color1"), QStringLiteral("color")},
                               {QStringLiteral("出口合同"), QStringLiteral("order_id")},
                               {QStringLiteral("结汇金额"), QStringLiteral("amount")},
                               {QStringLiteral("出货数量"), QStringLiteral("quantity")}});
    {
        const int packnum1 = total.field(QStringLiteral("packnum1")), package1 = total.field(QStringLiteral("package1")),
                  description1 = total.field(QStringLiteral("description1")), quantity1 = total.field(QStringLiteral("quantity1")),
                  amount1 = total.field(QStringLiteral("amount1")), customsQty = total.field(QStringLiteral("报关数量")),
                  customsAmount = total.field(QStringLiteral("报关金额"));
        // The words of a carton count, made once for each count (lines mostly share a few).
        QHash<double, QString> countWords;
        addColumn(total, QStringLiteral("packword1"), [&](int r) -> QVariant {
            const double count = at(total, r, packnum1).isNull() ? 0 : at(total, r, packnum1).toDouble();
            if (count == 0)
                return QVariant();
            auto words = countWords.find(count);
            if (words == countWords.end()) {
                const num::Real n(count);
                words = countWords.insert(count, rules::netInEnglishWords(n) + QStringLiteral(" (") + rules::decimalText(n)
                                                     + QStringLiteral(") "));
            }
            return *words + at(total, r, package1).toString() + QStringLiteral(" OF ") + at(total, r, description1).toString();
        });
        addColumn(total, QStringLiteral("price1"), [&](int r) -> QVariant {
            const num::Real q = real(at(total, r, quantity1));
            return q == 0 ? QVariant() : QVariant(double(real(at(total, r, amount1)) / q));
        });
        addColumn(total, QStringLiteral("报关单价"), [&](int r) -> QVariant {
            const num::Real q = real(at(total, r, customsQty));
            return q == 0 ? QVariant() : QVariant(double(real(at(total, r, customsAmount)) / q));
        });
    }
    addColumn(total, QStringLiteral("95price"), [](int) { return QVariant(); });
    addColumn(total, QStringLiteral("95amount"), [](int) { return QVariant(); });
    hidePrices(total, request);
    d.total = toSource(total);
    if (!steps.step(4))
        return cancelled();

    // Assortments: their figures and size totals.
    std::array<int, 12> sizeColumn{};
    for (int s = 0; s < 12; ++s)
        sizeColumn[s] = assort.field(QStringLiteral("s%1").arg(s + 1));
    const int xishu = assort.field(QStringLiteral("xishu")), packnum = assort.field(QStringLiteral("packnum")),
              qtyctn = assort.field(QStringLiteral("qtyctn")), grsctn = assort.field(QStringLiteral("grsctn")),
              netctn = assort.field(QStringLiteral("netctn")), length = assort.field(QStringLiteral("length")),
              width = assort.field(QStringLiteral("width")), height = assort.field(QStringLiteral("height"));
    addColumn(assort, QStringLiteral("subttl"), [&](int r) {
        std::array<int, 12> sizes{};
        for (int s = 0; s < 12; ++s)
            sizes[s] = whole(at(assort, r, sizeColumn[s]));
        return rules::assortSubtotal(sizes, whole(at(assort, r, xishu)), rules::kAssortOfInvoice);
    });
    addColumn(assort, QStringLiteral("quantity"),
              [&](int r) { return double(real(at(assort, r, packnum)) * real(at(assort, r, qtyctn))); });
    addColumn(assort, QStringLiteral("gross"), [&](int r) { return double(real(at(assort, r, packnum)) * real(at(assort, r, grsctn))); });
    addColumn(assort, QStringLiteral("net"), [&](int r) { return double(real(at(assort, r, packnum)) * real(at(assort, r, netctn))); });
    addColumn(assort, QStringLiteral("meas"), [&](int r) {
        return double(rules::assortVolume(real(at(assort, r, length)), real(at(assort, r, width)), real(at(assort, r, height)),
                                          real(at(assort, r, packnum))));
    });
    d.assort = toSource(assort);
    d.astSum = toSource(sizeTotals(assort, {QStringLiteral("gsitem"), QStringLiteral("colorno")}));
    LineTable all = sizeTotals(assort, {QStringLiteral("gsitem"), QStringLiteral("colorno"), QStringLiteral("客户订单")});
    {
        // The customer's item number of the commodity: its first line's.
        QHash<QString, QVariant> customerItem;
        const int gsitem = lines.field(QStringLiteral("gsitem")), item = lines.field(QStringLiteral("客户货号"));
        for (int r = lines.rows.size() - 1; r >= 0; --r)
            customerItem.insert(at(lines, r, gsitem).toString().trimmed().toUpper(), at(lines, r, item));
        const int allItem = all.field(QStringLiteral("gsitem"));
        addColumn(all, QStringLiteral("客户货号"),
                  [&](int r) { return customerItem.value(at(all, r, allItem).toString().trimmed().toUpper()); });
    }
    d.astSumAll = toSource(all);
    if (!steps.step(5))
        return cancelled();

    // The purchase records of the lines.
    if (request.cg != QStringLiteral("1"))
        blank(purchase, {QStringLiteral("unitprice")});
    d.purchaseQty = toSource(purchase);
    if (!steps.step(6))
        return cancelled();
    *out = std::move(d);
    return true;
}

} // namespace kv::printing
