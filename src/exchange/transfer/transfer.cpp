/*
 * Moves chosen records with their dependent rows between the business database and an SQLite
 * exchange file, in both directions. transferSpecs names the record table and dependants of each
 * kind, exchangeTables fixes the columns and their order, and setCopy turns the two into cached
 * SQL statements. ExchangeExport fills the file and saveExchangeFile writes a finished copy of it;
 * checkExchangeFile tells whether a file has what ExchangeImport reads. An import gives
 * self-numbered rows new keys and keeps old-to-new pairs in newKeys_, so sets that supply keys
 * must be copied before the sets that refer to them.
 */
#include "exchange/transfer/transfer.h"

#include "data/engine/ownerfiles.h"
#include "data/engine/schema.h"
#include "platform/picture/picture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>
#include <QSet>
#include <QUuid>
#include <filesystem>

namespace kv::exchange {

namespace {

using schema::ColType;

QString shown(const QString &path) { return QDir::toNativeSeparators(path); }

// Accepts a null err, so callers can pass on their own optional pointer untested.
void setError(DbError *err, const QString &message, const QString &cause = {})
{
    if (err)
        *err = {message, cause};
}

// ---- layout ----------------------------------------------------------------------------------

const schema::Column *businessColumn(const QString &table, const QString &column)
{
    // Null when either the table or the column is unknown; keyMatch, typed and keyRefusal each
    // have a fallback for that.
    const schema::Table *t = schema::Schema::business().table(table);
    return t ? t->column(column) : nullptr;
}

// "col = :k", or with lower() where the column does not already compare without case.
QString keyMatch(const QString &table, const QString &column, const QString &param)
{
    // Numbers match whatever their letter case. For AB-1 a nocase column gives `bianhao = :k`,
    // another column `lower(bianhao) = lower(:k)`; both find ab-1. A plain index on the column
    // serves only the first form, which is why lower() is not used throughout. An unknown column
    // gets the lower() form.
    const schema::Column *c = businessColumn(table, column);
    if (c && c->nocase)
        return QStringLiteral("%1 = :%2").arg(schema::sqlName(column), param);
    return QStringLiteral("lower(%1) = lower(:%2)").arg(schema::sqlName(column), param);
}

// The key parameter is always called k, and every statement built on this condition must be run
// with that name bound. The brackets keep an `or` in the set's condition from reaching rows of
// other keys.
QString whereOf(const RowSet &set)
{
    QString w = keyMatch(set.table, set.keyColumn, QStringLiteral("k"));
    if (!set.condition.isEmpty())
        w += QStringLiteral(" and (%1)").arg(set.condition);
    return w;
}

QString columnList(const QStringList &columns)
{
    QStringList names;
    names.reserve(columns.size());
    for (const QString &c : columns)
        names << schema::sqlName(c);
    return names.join(QLatin1Char(','));
}


// A value read from the file as the business column stores it: the file keeps dates as text
// and yes/no as 0/1 (an SQLite file).
QVariant typed(const schema::Column *c, const QVariant &v)
{
    // A null needs no conversion, and without a column definition there is no type to convert to.
    if (!c || !v.isValid() || v.isNull())
        return v;
    switch (c->type) {
    case ColType::DateTime: {
        if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
            return v;
        // ISO text is tried first, then the date format used for SQLite. Text that fits neither
        // becomes a null of the date type, so an unreadable date empties the field instead of
        // failing the record.
        QDateTime d = QDateTime::fromString(v.toString(), Qt::ISODate);
        if (!d.isValid())
            d = QDateTime::fromString(v.toString(), QLatin1String(sql::kSqliteDateTimeFormat));
        return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDateTime));
    }
    case ColType::YesNo:
        return v.toBool();
    default:
        return v;
    }
}

// Blanks count as empty but a zero does not, since its text is "0".
bool isEmptyValue(const QVariant &v) { return v.isNull() || v.toString().trimmed().isEmpty(); }

// Columns that hold the key of another imported row: mapped to the row's new key.
struct Link {
    // `column` of `table` holds the old key of a row in `target`. On import that value is replaced
    // by the key the row received in this database.
    QString table, column, target;
    QString whenColumn, whenValue; // only rows with this value (assortments of orders or invoices)
};
// assort.id names a contract line for orders and an invoice line for invoices. The same number can
// occur in both tables, so the category decides which key map applies. cdetails.xvhao points into
// its own table and therefore finds only rows copied before it.
const QVector<Link> &links()
{
    static const QVector<Link> l = {
        {QStringLiteral("orderdetails"), QStringLiteral("id"), QStringLiteral("cdetails"), {}, {}},
        {QStringLiteral("assort"), QStringLiteral("id"), QStringLiteral("cdetails"), QStringLiteral("category"), QStringLiteral("订单")},
        {QStringLiteral("assort"), QStringLiteral("id"), QStringLiteral("details"), QStringLiteral("category"), QStringLiteral("发票")},
        {QStringLiteral("cdetails"), QStringLiteral("xvhao"), QStringLiteral("cdetails"), {}, {}},
        {QStringLiteral("details"), QStringLiteral("xvhao"), QStringLiteral("cdetails"), {}, {}},
    };
    return l;
}

// Tells setCopy whether the new key of an inserted row must be read back. Going by the list above,
// that concerns cdetails and details.
bool isLinkTarget(const QString &table)
{
    return std::any_of(links().begin(), links().end(), [&](const Link &l) { return l.target == table; });
}

// What copying the rows of one set takes, worked out on its first use: the statements and,
// per column, the business column and the links it maps. A copy runs row by row over
// thousands of records, and building these again for every row cost more than the SQL.
struct SetCopy {
    // Points into the static list of exchangeTables(), which lives as long as the program.
    const ExchangeTable *table = nullptr;
    // The select reads every exchange column, including column 0, while the insert leaves out the
    // first `offset` columns. Column i of the select therefore belongs to parameter i - offset.
    QString select, remove, insert;
    // The insert's parameter names in the order of the text; they sort in that order too, so
    // that the values are bound in one pass.
    QStringList params;
    int offset = 0; // 1 when column 0 is the sending database's own key, which is not copied
    // Set when the business table numbers its own rows and links point to them; the insert then
    // ends with a `returning` clause.
    bool returnsKey = false;
    QVector<const schema::Column *> target; // the business column of each exchange column
    QVector<QVector<const Link *>> links;   // the links each exchange column maps
    // Positions of the columns named by the set's emptyWhen. On import a row in which all of them
    // are empty is skipped.
    QVector<int> emptyWhen;
    // -1 means the exchange table has no column of that name.
    int categoryAt = -1, photoAt = -1, thumbAt = -1;
};

// The result refers into the hash, and a later insert may move its entries. Finish with one
// SetCopy before asking for another set, as the copy loops do.
const SetCopy &setCopy(const RowSet &set, bool importing)
{
    static QHash<QString, SetCopy> made;
    // The identity holds everything that shapes the statements, including the direction. A control
    // character joins the parts, so that neighbouring texts cannot run together into the identity
    // of another set. The hash has no lock, so copies must not run in several threads at once.
    const QString id = QStringList{set.table, set.keyColumn, set.condition, set.emptyWhen.join(QLatin1Char(',')),
                                   importing ? QStringLiteral("in") : QStringLiteral("out")}
                           .join(QChar(0x1f));
    if (auto it = made.constFind(id); it != made.constEnd())
        return *it;
    SetCopy c;
    // A set's table must be listed in exchangeTables() and exist in the business schema, as both
    // results are used directly below. A new RowSet in transferSpecs needs both.
    c.table = exchangeTable(set.table);
    const schema::Table *business = schema::Schema::business().table(set.table);
    const QStringList &columns = c.table->columns;
    for (const QString &column : columns) {
        c.target << business->column(column);
        // Links are gathered for an import only. An export writes key values unchanged, because
        // the file must keep the sender's numbers for the links to be resolved later.
        QVector<const Link *> mapped;
        if (importing)
            for (const Link &l : links())
                if (l.table == set.table && l.column.compare(column, Qt::CaseInsensitive) == 0)
                    mapped << &l;
        c.links << mapped;
    }
    // The search respects letter case, so the names in emptyWhen must be spelled exactly as in the
    // column list.
    for (const QString &column : set.emptyWhen)
        c.emptyWhen << int(columns.indexOf(column));
    c.categoryAt = int(columns.indexOf(QStringLiteral("category")));
    c.photoAt = int(columns.indexOf(QStringLiteral("photo")));
    c.thumbAt = int(columns.indexOf(QStringLiteral("smallphoto")));
    const QString where = whereOf(set);
    c.select = QStringLiteral("select %1 from %2 where %3").arg(columnList(columns), schema::sqlName(set.table), where);
    c.remove = QStringLiteral("delete from %1 where %2").arg(schema::sqlName(set.table), where);
    // Column 0 is the sending database's key: the business table numbers the row itself,
    // except where column 0 is a link (orderdetails.id names its contract line).
    const bool keyed = importing && c.target[0]->type == ColType::AutoNumber;
    // If photo numbers its own rows, the import drops id and the insert begins with bianhao. An
    // export has offset 0 for every table, so the old keys reach the file.
    c.offset = keyed ? 1 : 0;
    const QStringList written = columns.mid(c.offset);
    QStringList placeholders;
    for (int i = 0; i < written.size(); ++i) {
        // Zero padding makes text order equal number order: v0002 sorts before v0010, whereas v2
        // would come after v10. Appending at the end of the value map in the copy loops relies on
        // this.
        c.params << QStringLiteral("v%1").arg(i, 4, 10, QLatin1Char('0'));
        placeholders << QLatin1Char(':') + c.params.back();
    }
    c.insert = QStringLiteral("insert into %1 (%2) values (%3)")
                   .arg(schema::sqlName(set.table), columnList(written), placeholders.join(QLatin1Char(',')));
    // Other inserts ask for nothing back, since no link would ever look up their keys.
    c.returnsKey = keyed && isLinkTarget(set.table);
    if (c.returnsKey)
        c.insert += QStringLiteral(" returning ") + schema::sqlName(columns[0]);
    return *made.insert(id, std::move(c));
}

} // namespace

// These lists decide which columns travel and in what order. Position 0 is treated as the row's
// key, so the first name must not be moved. checkExchangeFile demands every listed column, so
// adding a name makes files written before the change fail the check, while a column removed from
// the list is simply no longer read.
const QVector<ExchangeTable> &exchangeTables()
{
    static const QVector<ExchangeTable> tables = [] {
        const std::pair<QString, QString> spec[] = {
        {QStringLiteral("commodity"), QStringLiteral("id bianhao hscode description description_c category unit rmbprice usdprice curency salesman depart qtyctn grsctn netctn cust_id khitem gcitem designer rate metric length width height diameter package color mod commodity inner outer cnterqty measctn addtaxrate taxrate specification prcsize photofile company_id codebar1 codebar2 commodity_c buyer_id wdate remark packunit punit c20 c40 c40hq c20wt c40wt c40hqwt standard 中文报关品名 英文报关品名 型号 category1 category2 category3 material weight bianma thisyear zt updatedate laiyuan")},
        {QStringLiteral("photo"), QStringLiteral("id bianhao photo smallphoto 图片二 图片三 图片四 图片五")},
        {QStringLiteral("goods"), QStringLiteral("id bianhao item quantity unit unitprice amount dm supplier_id")},
        {QStringLiteral("goodscost"), QStringLiteral("id bianhao description description_c category mngfeerate salesfeerate profitrate taxrate remark salesman depart unit price mngfee salesfee proft tax cost choice")},
        {QStringLiteral("price"), QStringLiteral("id pricelist_id cust_id company_id terms payment expiry shipment salesman depart wdate curency loadport destport frate prate profitrate mngrate usdrate amount fuye prcsize category paixv metric inquiryfrom comcategory zt spr sprq zx zxsm bianma thisyear rate irate usdrate1 frtway feerate lrrate crate commission freight frtrmb othfee othrmb frtcurency othcurency gnfee yccost yjamt tax yjrate yjusdrate delivery trace")},
        {QStringLiteral("pricelst"), QStringLiteral("id pricelist_id item description description_c quantity unit unitprice amount qtyctn grsctn netctn bianhao gsitem khitem gcitem supplier_id length width height metric wtunit ltunit volunit inner outer package cnterqty category commodity hscode rmbprice rate usdprice MOD customer color remark specification codebar1 codebar2 commodity_c measctn packnum packunit punit gcprice 中文报关品名 英文报关品名 taxrate unitprice1 addtaxrate 型号 material weight")},
        {QStringLiteral("pricephoto"), QStringLiteral("id pricelist_id photo gsitem 图片二 图片三 图片四 图片五")},
        {QStringLiteral("priceatch"), QStringLiteral("id pricelist_id subject filetype filename wdate context category claim checkresult cust_id txdate tx")},
        {QStringLiteral("contract"), QStringLiteral("id cust_id cntr_id cntr_type payment terms amount shipment salesman splace sdate remark quality loadport destport packing curency depart moreless shipmark company_id otherterm qixian penalty wxht order_id proinv_id imp_id commission fee mark inspect expiry custorder_id usdamt1 ship prcsize commodity freight inspector mkcategory fkqx paixv metric insurance usdrate1 buyer_id feerate frtcurency othcurency frtrmb othrmb othfee gnfee discount delivery zx zt spr sprq zxsm rate frate irate frtway lrrate shr shyj yjrate ghamt yjamt yjtax ghtax yjusdrate cost yccost ckcurency ckamt yjckrate 预计盈亏总计 实际盈亏总计 扣款")},
        {QStringLiteral("cdetails"), QStringLiteral("id cntr_id description description_c quantity unit unitprice amount item shipment packnum artno gsitem khitem gcitem pkdetails shipmark codebar1 codebar2 grsctn netctn length width height package inner packunit outer qtyctn color shipmark1 shipmark2 shipmark3 remark commodity commodity_c order_id rate punit standard wxht hscode gcprice 中文报关品名 英文报关品名 yjcgdj taxrate 报关单价 型号 material weight delivery ps_id supplier_id inspectway inspectdate inspectresult xvhao ghrmb djrmb meas unitprice1 ypcfm ypggcfm fycfm addtaxrate")},
        {QStringLiteral("orderdetails"), QStringLiteral("id cntr_id material auxmaterial sampling1 sampling2 sampling3 require shipmark sidemark washmark packing photo brand alabel gsitem category quantity description 图片二 图片三 图片四 图片五")},
        {QStringLiteral("assort"), QStringLiteral("xh id colorno S1 S2 S3 S4 S5 S6 S7 S8 S9 S10 S11 S12 invoice_id ctnnum description qtyctn grsctn netctn measctn packnum gsitem pinxiang xishu qty1 qty2 qty3 qty4 qty5 qty6 qty7 qty8 qty9 qty10 qty11 qty12 length width height item category astname 客户订单 lotno")},
        {QStringLiteral("astplan"), QStringLiteral("id astname quantity cntr_id gsitem item")},
        {QStringLiteral("size1"), QStringLiteral("id cntr_id S1 S2 S3 S4 S5 S6 S7 S8 S9 S10 S11 S12")},
        {QStringLiteral("document"), QStringLiteral("id invoice_id doc_id cust_id credit_id company_id bank_id shipper notify consigneer bank opendate applicant curency creditAmount loadport destport transport shipment expiry term payment creditType transManner transRoute orderer remark partial tranship unit package commission shipmark invoiceDate salesman depart specialterm dealCountry destCountry tradeManner licence checkout fileno freight premium goodsOrigin invoiceName issuer issuerAddr commodity orgConsigneer hscode qtyChoice PW productPlace process originNo formaNo issueDate issuePlace applyDate companyName MoneyWord totalamt totalqty totalpackage totalgrs blno sealno containerno vessel voyage etd eta totalnet prepaid shrq shje usdamt totalvol loadplace depot metric specialterm1 shipmark1 shipmark2 shipmark3 prcsize ref shipagent_id cchoice cmethod 报关金额总计 bgfs hzfs yj paixv fphz zxdhz shr cntr_id zt taxdate taxamt bianma thisyear makecost 扣减费用名称 扣减费用 cost profit 预测盈亏 实际盈亏 s1 s2 s3 s4 s5 s6 s7 s8 s9 s10 s11 s12")},
        {QStringLiteral("details"), QStringLiteral("id gsitem invoice_id artno item description hscode description_c quantity unit unitprice curency amount package packnum grsctn gross netctn net measctn meas ctnno packword pkdetails shipmark length width height diameter qtyctn commodity 客户货号 bg_price 报关金额 commodity_c unit1 punit pcrate pcs 报关数量 客户订单 分单号 color 中文品名描述 客户条形码 英文报关品名 taxrate order_id supplier_id ps_id kprq xvhao yjcgdj tzkprq yhzt yhremark taxinvoice taxamt taxinvcode customno jinhuono kgamt kgrmb kgprice addtaxrate taxinvitemno usdfobamt")},
        {QStringLiteral("cost"), QStringLiteral("id bianhao invoice_id cntr_id commodity cust_id supply_id payment terms salesman depart curency addtaxrate taxrate rmbrate usdfreight rmbfreight usdinsur amount commission usdbankfee rmbbankfee cost quote rmbday taxday managefeerate jjfee portfee inspectfee xunzhengfee customfee negoinst inrate totalcost1 totalincome1 netamount1 usdcost1 yfdw1 yfdw2 yfdw3 yfdw4 yfdw5 yfdw6 yfdw7 yfdw8 frmb inrmb baoganfee yfdw9 wdate ckfs trust_id jsfs jurate rmbusdrate tax yccost yjtax")},
        {QStringLiteral("sample"), QStringLiteral("id bianhao ems_id wdate cust_id post_id contactor address tel fax zip prepaid salesman depart company_id state commodity cat cntr_id pricelist_id invoice_id supplier_id requestdate smplfee_s smplfee_f postfee_s postfee_f samplefrom sampleto zt spr")},
        {QStringLiteral("sampledetails"), QStringLiteral("id gsitem bianhao description quantity unit unitprice amount description_c commodity commodity_c khitem order_id category receiver 工厂货号 rmbprice")},
        {QStringLiteral("dayang"), QStringLiteral("xh bianhao wdate senddate brand category remark photo photofile gsitem khitem order_id 图片二 smallphoto 图片三 图片四 图片五")},
        };
        QVector<ExchangeTable> t;
        // Names are cut at each single blank; a doubled blank would produce an empty column name.
        for (const auto &[name, columns] : spec)
            t.push_back({name, columns.split(QLatin1Char(' '))});
        return t;
    }();
    return tables;
}

// Ignores letter case and returns null for a table that is not exchanged. The pointer stays valid,
// as the list is static.
const ExchangeTable *exchangeTable(const QString &name)
{
    for (const ExchangeTable &t : exchangeTables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// The entries must stand in the order of the TransferKind values, because transferSpec uses the
// value as an index.
const QVector<TransferSpec> &transferSpecs()
{
    // The two contract kinds differ only in the caption, which is also the stored cntr_type value.
    // cdetails must stay ahead of orderdetails and assort: their id columns name contract lines,
    // and an import can map a link only after the line itself has been copied.
    const auto contract = [](TransferKind kind, const QString &caption) {
        return TransferSpec{
            kind, caption, QStringLiteral("合同编号"), QStringLiteral("该合同编号"), QStringLiteral("sdate"),
            {QStringLiteral("contract"), QStringLiteral("cntr_id"), QStringLiteral("cntr_type='%1'").arg(caption)},
            {{QStringLiteral("cdetails"), QStringLiteral("cntr_id"), {}},
             {QStringLiteral("orderdetails"), QStringLiteral("cntr_id"), {}},
             {QStringLiteral("assort"), QStringLiteral("invoice_id"), QStringLiteral("category='订单'")},
             {QStringLiteral("astplan"), QStringLiteral("cntr_id"), {}},
             {QStringLiteral("size1"), QStringLiteral("cntr_id"), {}},
             {QStringLiteral("priceatch"), QStringLiteral("pricelist_id"), QStringLiteral("category='合同'")}}};
    };
    // For the same reason details stands before assort in the documents. pricelst is the one set
    // here with an emptyWhen list: imported lines whose description, commodity and gsitem are all
    // blank are dropped.
    static const QVector<TransferSpec> specs = {
        {TransferKind::Commodity, QStringLiteral("商品资料"), QStringLiteral("商品货号"), QStringLiteral("该商品编号"),
         QStringLiteral("wdate"),
         {QStringLiteral("commodity"), QStringLiteral("bianhao"), {}},
         {{QStringLiteral("photo"), QStringLiteral("bianhao"), {}},
          {QStringLiteral("goods"), QStringLiteral("bianhao"), {}},
          {QStringLiteral("goodscost"), QStringLiteral("bianhao"), {}}}},
        {TransferKind::Quotation, QStringLiteral("报价单"), QStringLiteral("报价单编号"), QStringLiteral("该报价单"),
         QStringLiteral("wdate"),
         {QStringLiteral("price"), QStringLiteral("pricelist_id"), QStringLiteral("category='报价'")},
         {{QStringLiteral("pricelst"), QStringLiteral("pricelist_id"), {},
           {QStringLiteral("description"), QStringLiteral("commodity"), QStringLiteral("gsitem")}},
          {QStringLiteral("pricephoto"), QStringLiteral("pricelist_id"), {}},
          {QStringLiteral("priceatch"), QStringLiteral("pricelist_id"), QStringLiteral("category='报价'")}}},
        contract(TransferKind::ExportContract, QStringLiteral("出口合同")),
        contract(TransferKind::PurchaseContract, QStringLiteral("购货合同")),
        {TransferKind::Document, QStringLiteral("单证"), QStringLiteral("发票编号"), QStringLiteral("该发票编号"),
         QStringLiteral("invoicedate"),
         {QStringLiteral("document"), QStringLiteral("invoice_id"), {}},
         {{QStringLiteral("details"), QStringLiteral("invoice_id"), {}},
          {QStringLiteral("cost"), QStringLiteral("invoice_id"), {}},
          {QStringLiteral("assort"), QStringLiteral("invoice_id"), QStringLiteral("category='发票'")},
          {QStringLiteral("priceatch"), QStringLiteral("pricelist_id"), QStringLiteral("category in ('单证','索赔')")}}},
        {TransferKind::Sample, QStringLiteral("样品资料"), QStringLiteral("样单编号"), QStringLiteral("该样品单"),
         QStringLiteral("wdate"),
         {QStringLiteral("sample"), QStringLiteral("bianhao"), {}},
         {{QStringLiteral("sampledetails"), QStringLiteral("bianhao"), {}},
          {QStringLiteral("dayang"), QStringLiteral("bianhao"), {}}}},
    };
    return specs;
}

const TransferSpec &transferSpec(TransferKind kind)
{
    return transferSpecs()[int(kind)];
}

// Collects the whole layout first and then runs it in one transaction, so that a name missing from
// the business schema is reported before anything is created, and a failing statement leaves the
// layout uncommitted.
bool createExchangeTables(const Db &db, DbError *err)
{
    const schema::Schema &business = schema::Schema::business();
    QStringList ddl;
    for (const ExchangeTable &x : exchangeTables()) {
        schema::Table t;
        t.name = x.name;
        for (const QString &name : x.columns) {
            const schema::Column *c = businessColumn(x.name, name);
            if (!c) {
                setError(err, QStringLiteral("交换文件的数据表 %1 缺少列 %2。").arg(x.name, name));
                return false;
            }
            schema::Column copy = *c;
            // The file takes rows as they are: without keys, unique columns and not-null rules it
            // does not refuse a repeated or missing value found in the business data.
            copy.key = copy.unique = copy.notNull = false;
            copy.defaultValue.clear();
            if (copy.type == ColType::AutoNumber)
                copy.type = ColType::Integer; // the sending database's key, kept for the links
            t.columns.push_back(copy);
        }
        ddl += business.tableDdl(db.kind(), t);
    }
    // The record keys that every copy looks rows up by.
    QSet<QString> indexed;
    // Several kinds share a table and key column: both contract kinds use contract with cntr_id,
    // and priceatch serves more than one kind. Each pair is indexed once, because a second
    // ix_contract_cntr_id would fail as a duplicate name.
    for (const TransferSpec &s : transferSpecs())
        for (const RowSet &r : QVector<RowSet>{s.record} + s.dependants)
            if (!indexed.contains(r.table + r.keyColumn)) {
                indexed.insert(r.table + r.keyColumn);
                ddl << QStringLiteral("create index %1 on %2(%3)")
                           .arg(schema::sqlName(QStringLiteral("ix_%1_%2").arg(r.table, r.keyColumn)),
                                schema::sqlName(r.table), schema::sqlName(r.keyColumn));
            }
    Transaction tx(db);
    if (!tx.ok()) {
        if (err) *err = tx.error();
        return false;
    }
    if (!schema::runAll(db, ddl, err))
        return false;
    if (!tx.commit()) {
        if (err) *err = tx.error();
        return false;
    }
    return true;
}

// Returns the text with its parameters instead of running it, so that a caller can use the same
// query in its own way; recordKeys is one such user.
BoundQuery recordQuery(TransferKind kind, const Period &period)
{
    const TransferSpec &spec = transferSpec(kind);
    BoundQuery q;
    q.sql = QStringLiteral("select %1 from %2").arg(schema::sqlName(spec.record.keyColumn), schema::sqlName(spec.record.table));
    QStringList where;
    if (!spec.record.condition.isEmpty())
        where << spec.record.condition;
    // The range applies only when both ends are valid. With either one missing, records of every
    // date are selected, including those without a date, which the comparison would leave out. The
    // end is the start of the next day: 1 to 31 March reads up to, but not including, 1 April
    // 00:00.
    if (period.from.isValid() && period.to.isValid()) {
        where << QStringLiteral("%1 >= :d1 and %1 < :d2").arg(schema::sqlName(spec.dateColumn));
        q.params.insert(QStringLiteral("d1"), period.from.startOfDay());
        q.params.insert(QStringLiteral("d2"), period.to.addDays(1).startOfDay());
    }
    if (!where.isEmpty())
        q.sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    q.sql += QStringLiteral(" order by %1").arg(schema::sqlName(spec.record.keyColumn));
    return q;
}

std::optional<Db> openExchangeFile(const QString &path, bool create, DbError *err)
{
    // An existing file is emptied in place and a missing one is created first. SQLite accepts a
    // file of zero length as a new, empty database.
    if (create && (QFileInfo::exists(path) ? !QFile(path).resize(0) : !owner::createFile(path))) {
        setError(err, QStringLiteral("文件 %1 不能写入。").arg(shown(path)));
        return std::nullopt;
    }
    // A fresh UUID in the name keeps several exchange files apart when they are open at the same
    // time.
    std::optional<Db> db = Db::openSqlite(QStringLiteral("kv_exchange_") + QUuid::createUuid().toString(QUuid::Id128), path, err);
    // A file whose tables could not be created is closed here, so the caller gets either a usable
    // database or nullopt.
    if (db && create && !createExchangeTables(*db, err)) {
        db->close();
        return std::nullopt;
    }
    return db;
}

// A query that cannot run gives an empty list, just as a period without records does.
QStringList recordKeys(const Db &db, TransferKind kind, const Period &period)
{
    const BoundQuery query = recordQuery(kind, period);
    QStringList keys;
    auto q = db.exec(query.sql, query.params);
    while (q && q->next())
        keys << q->value(0).toString();
    return keys;
}

// Returns an empty string for a usable number. Both export and import ask this before touching any
// row, so an unusable number gets its own message instead of a database error.
QString keyRefusal(const RowSet &record, const QString &key)
{
    if (key.trimmed().isEmpty())
        return QStringLiteral("编号为空");
    const schema::Column *c = businessColumn(record.table, record.keyColumn);
    // A column size of 0 means no limit is known. With a size of 20, a number of 20 characters
    // passes and one of 21 is refused.
    if (c && c->size > 0 && key.size() > c->size)
        return QStringLiteral("编号“%1”超过 %2 个字符").arg(key).arg(c->size);
    return {};
}

// ---- checking a file -------------------------------------------------------------------------

QString checkExchangeFile(const QString &path)
{
    // The tests go from cheap to thorough: readable file, header, opening, damage check, then
    // tables and columns. The first problem found is returned as text, and an empty string means
    // none was found.
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return QStringLiteral("文件 %1 不存在或不能读取。").arg(shown(path));
    const QByteArray head = f.read(100);
    f.close();
    // The 16 header bytes end with a zero byte. The explicit length makes it part of the
    // comparison; a plain C string would stop before it.
    if (!head.startsWith(QByteArray("SQLite format 3\0", 16))) {
        // Access files carry their signature from byte 4 on. Recognising it lets the message tell
        // the user which kind of file is needed.
        if (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB")
            return QStringLiteral("文件 %1 是Access数据库(.mdb)，本系统不能读取；请用本系统导出的数据文件(.db)。").arg(shown(path));
        return QStringLiteral("文件 %1 不是本系统导出的数据文件。").arg(shown(path));
    }
    const QString name = QStringLiteral("kv_check_") + QUuid::createUuid().toString(QUuid::Id128);
    DbError err;
    std::optional<Db> db = Db::openSqlite(name, path, &err);
    if (!db)
        return QStringLiteral("文件 %1 已损坏，不能读取：%2").arg(shown(path), err.message);
    QString problem;
    // quick_check answers with the single value ok for an intact file, and anything else is
    // treated as damage. It does not compare index contents with the tables, which makes it faster
    // than a full integrity check.
    const QVariant quick = db->scalar(QStringLiteral("PRAGMA quick_check"), {}, &err);
    if (quick.toString() != QStringLiteral("ok"))
        problem = QStringLiteral("文件 %1 已损坏（数据库检查未通过），不能导入。").arg(shown(path));
    for (const ExchangeTable &t : exchangeTables()) {
        // Ends the loop after a failed damage check or a missing column; the `break` in the column
        // loop below leaves only that inner loop.
        if (!problem.isEmpty())
            break;
        const QStringList stored = schema::storedColumns(*db, t.name);
        if (stored.isEmpty()) {
            problem = QStringLiteral("文件 %1 缺少数据表 %2，不是本系统导出的数据文件。").arg(shown(path), t.name);
            break;
        }
        // The stored names are expected in lower case, hence toLower(). Additional columns in the
        // file do no harm, as only listed ones are looked for.
        for (const QString &c : t.columns)
            if (!stored.contains(c.toLower())) {
                problem = QStringLiteral("文件 %1 的数据表 %2 缺少列 %3，不是本系统导出的数据文件。").arg(shown(path), t.name, c);
                break;
            }
    }
    // Problems are collected in a variable instead of being returned from the loops, so that every
    // path after opening comes through this close.
    db->close();
    return problem;
}

// ---- export ----------------------------------------------------------------------------------

bool ExchangeExport::removeRows(const TransferSpec &spec, const QString &key, DbError *err)
{
    // Runs inside the transaction opened by add or remove and does not commit. A key with no rows
    // in a table is no error.
    for (const RowSet &r : QVector<RowSet>{spec.record} + spec.dependants)
        if (!file_.exec(setCopy(r, false).remove, {{QStringLiteral("k"), key}}, err))
            return false;
    return true;
}

namespace {

// Copies the rows of one set from `from` to `to`, every column of the exchange table.
bool copySet(const Db &from, const Db &to, const RowSet &set, const QString &key, int *rows, DbError *err)
{
    // Writes each row before reading the next, so the rows of a set are never all held in memory,
    // which matters for pictures.
    const SetCopy &c = setCopy(set, false);
    auto q = from.exec(c.select, {{QStringLiteral("k"), key}}, err);
    if (!q)
        return false;
    while (q->next()) {
        QVariantMap values;
        // On export the offset is 0, so parameter i takes column i. The names ascend, so inserting
        // at cend() places each value without a search.
        for (int i = 0; i < c.params.size(); ++i)
            values.insert(values.cend(), c.params[i], q->value(i));
        if (!to.exec(c.insert, values, err))
            return false;
        // The caller passes a counter only for the record itself; dependants may well have no
        // rows.
        if (rows)
            ++*rows;
    }
    return true;
}

} // namespace

// Replaces rather than duplicates: earlier rows of the number are removed from the file and the
// current ones copied in the same transaction. Adding A1 twice leaves one A1 with its latest
// content, and if the copy fails the removal is not committed either.
bool ExchangeExport::add(TransferKind kind, const QString &key, DbError *err)
{
    const TransferSpec &spec = transferSpec(kind);
    if (const QString why = keyRefusal(spec.record, key); !why.isEmpty()) {
        setError(err, why);
        return false;
    }
    Transaction tx(file_);
    if (!tx.ok()) {
        if (err) *err = tx.error();
        return false;
    }
    if (!removeRows(spec, key, err))
        return false;
    int records = 0;
    if (!copySet(business_, file_, spec.record, key, &records, err))
        return false;
    // No copied row means that the business database has no such record of this kind. Returning
    // before commit() also leaves the removal above uncommitted.
    if (records == 0) {
        setError(err, QStringLiteral("%1%2不存在。").arg(spec.prefix, key));
        return false;
    }
    for (const RowSet &r : spec.dependants)
        if (!copySet(business_, file_, r, key, nullptr, err))
            return false;
    if (!tx.commit()) {
        if (err) *err = tx.error();
        return false;
    }
    return true;
}

// Also succeeds for a number the file does not contain, since a delete that matches nothing is not
// an error.
bool ExchangeExport::remove(TransferKind kind, const QString &key, DbError *err)
{
    Transaction tx(file_);
    if (!tx.ok()) {
        if (err) *err = tx.error();
        return false;
    }
    if (!removeRows(transferSpec(kind), key, err))
        return false;
    if (!tx.commit()) {
        if (err) *err = tx.error();
        return false;
    }
    return true;
}

// Each record has its own transaction, so those already counted stay in the file when a later one
// fails. With five keys, a failure at the third returns 2, while a stop by progress after the
// third returns 3; only the failure sets err.
int ExchangeExport::addAll(TransferKind kind, const QStringList &keys, const TransferProgress &progress, DbError *err)
{
    int done = 0;
    for (const QString &key : keys) {
        if (!add(kind, key, err))
            break;
        ++done;
        if (progress && !progress(done, int(keys.size())))
            break;
    }
    return done;
}

QString exportDoneText() { return QStringLiteral("数据导出完成."); }

bool saveExchangeFile(const Db &file, const QString &target, QString *error)
{
    const QFileInfo info(target);
    // The copy is made beside the target, so the final rename stays within one folder and the
    // target never shows a half-written file.
    const QString work = info.absoluteFilePath() + QStringLiteral(".part");
    const QString failed = QStringLiteral("文件 %1 未能写入，数据导出未完成").arg(shown(info.absoluteFilePath()));
    // VACUUM INTO refuses a file that already has content, so a leftover of an interrupted run
    // must go first.
    QFile::remove(work);
    if (!info.absoluteDir().exists() || !owner::createFile(work)) {
        if (error) *error = failed + QStringLiteral("：该文件夹不存在或不能写入。");
        return false;
    }
    DbError e;
    // Writes a compact copy of the open database. SQLite does not allow this inside a transaction,
    // so none may be open on this connection.
    if (!file.exec(QStringLiteral("VACUUM INTO :file"), {{QStringLiteral("file"), work}}, &e)) {
        QFile::remove(work);
        if (error) *error = failed + QStringLiteral("：") + (e.cause.isEmpty() ? e.message : e.cause);
        return false;
    }
    std::error_code ec;
    // Unlike QFile::rename, this replaces an existing target on its own. Nothing is deleted
    // beforehand, so the old file remains if the rename fails.
    std::filesystem::rename(QFile::encodeName(work).toStdString(), QFile::encodeName(info.absoluteFilePath()).toStdString(), ec);
    if (ec) {
        QFile::remove(work);
        if (error) *error = failed + QStringLiteral("：") + QString::fromLocal8Bit(ec.message().c_str());
        return false;
    }
    return true;
}

// ---- import ----------------------------------------------------------------------------------

QString ImportReport::summary() const
{
    // The success line is left out after a stop, so a stopped run without failures, emptied links
    // or notes gives an empty text.
    QStringList lines;
    if (failures.isEmpty()) {
        if (!stopped)
            lines << QStringLiteral("已成功导入所选资料.");
    } else {
        lines << QStringLiteral("以下资料未能导入：");
        for (const ImportFailure &f : failures)
            lines << QStringLiteral("%1（%2）：%3").arg(f.key, f.table, f.cause);
    }
    if (unmappedLinks > 0)
        lines << QStringLiteral("有 %1 处关联的行未随同导入，其关联已置空。").arg(unmappedLinks);
    lines += notes;
    return lines.join(QLatin1Char('\n'));
}

bool ExchangeImport::exists(TransferKind kind, const QString &key) const
{
    const RowSet &r = transferSpec(kind).record;
    auto q = business_.exec(QStringLiteral("select 1 from %1 where %2").arg(schema::sqlName(r.table), keyMatch(r.table, r.keyColumn, QStringLiteral("k"))),
                            {{QStringLiteral("k"), key}});
    return q && q->next();
}

// Each record is imported in its own transaction. A failure is noted in the report and the loop
// goes on; only a refused replacement or a stop by progress ends the run early, and records
// imported until then stay.
ImportReport ExchangeImport::run(TransferKind kind, const QStringList &keys, const TransferProgress &progress)
{
    const TransferSpec &spec = transferSpec(kind);
    ImportReport report;
    for (int i = 0; i < keys.size(); ++i) {
        const QString &key = keys[i];
        if (const QString why = keyRefusal(spec.record, key); !why.isEmpty()) {
            report.failures.push_back({key, spec.record.table, why});
        } else {
            const bool replace = exists(kind, key);
            // With no ask_ function set, replacing counts as refused. A refusal ends the whole run
            // instead of skipping this one record.
            if (replace && !(ask_ && ask_(spec.prefix + key.trimmed() + QStringLiteral("已存在，要替换吗？")))) {
                report.stopped = true;
                break;
            }
            if (importRecord(spec, key, replace, report))
                ++report.imported;
        }
        if (progress && !progress(i + 1, int(keys.size()))) {
            // A stop after the last key does not count as one. With three keys, stopping after the
            // second sets stopped, while stopping after the third leaves it false and the summary
            // can report success.
            report.stopped = i + 1 < keys.size();
            break;
        }
    }
    return report;
}

// Brings in the record and all its dependants in one transaction, or none of them. Every failing
// path adds exactly one entry to report.failures, naming the table where it happened.
bool ExchangeImport::importRecord(const TransferSpec &spec, const QString &key, bool replace, ImportReport &report)
{
    ImportFailure failure{key, spec.record.table, {}};
    const auto fail = [&](const QString &table, const DbError &e) {
        failure.table = table;
        // The database's own wording is added in brackets only when there is one and the message
        // has not already explained it.
        failure.cause = e.message + (e.cause.isEmpty() || e.explained ? QString() : QStringLiteral("（%1）").arg(e.cause));
        report.failures.push_back(failure);
        return false;
    };
    // mapped_ is the undo log of the present record only. newKeys_ is not cleared here, so an
    // invoice line's xvhao can find a contract line that this object imported earlier.
    mapped_.clear();
    const int unmappedBefore = report.unmappedLinks;
    const qsizetype notesBefore = report.notes.size();
    // An uncommitted transaction takes care of the database, but the key map, the link counter and
    // the notes live in memory and have to be put back by hand.
    const auto rollback = [&] {
        unmapRecord();
        report.unmappedLinks = unmappedBefore;
        report.notes.resize(notesBefore);
    };
    Transaction tx(business_);
    if (!tx.ok())
        return fail(spec.record.table, tx.error());
    // The record comes first and the dependants follow in the order of the spec, which the links
    // depend on.
    const QVector<RowSet> sets = QVector<RowSet>{spec.record} + spec.dependants;
    // The old rows must go before any new ones are written, or a replaced contract would end up
    // with both sets of lines.
    if (replace)
        for (const RowSet &r : sets) {
            DbError e;
            if (!business_.exec(setCopy(r, true).remove, {{QStringLiteral("k"), key}}, &e)) {
                rollback();
                return fail(r.table, e);
            }
        }
    // copyRows has already filled in the table and cause, so the failure is stored as it is. A
    // refused value has no DbError that fail() could take.
    for (const RowSet &r : sets)
        if (!copyRows(r, key, report, &failure)) {
            rollback();
            report.failures.push_back(failure);
            return false;
        }
    // After a failed commit the key map must be undone too; otherwise newKeys_ would lead later
    // links to rows that do not exist.
    if (!tx.commit()) {
        rollback();
        return fail(spec.record.table, tx.error());
    }
    return true;
}

void ExchangeImport::unmapRecord()
{
    // Goes backwards, so that the oldest state wins when one key was mapped twice. If 7 was
    // unmapped, then became 101 and then 102, the log holds 0 and 101: the first step restores
    // 101, the second removes 7. A `before` of 0 stands for no earlier mapping.
    for (auto m = mapped_.crbegin(); m != mapped_.crend(); ++m) {
        if (m->before != 0)
            newKeys_[m->table].insert(m->oldKey, m->before);
        else
            newKeys_[m->table].remove(m->oldKey);
    }
    mapped_.clear();
}

// Reads one set from the file, converts each value, replaces links, checks the result and inserts
// the row. On failure it fills *failure and returns false without undoing anything; importRecord
// does that.
bool ExchangeImport::copyRows(const RowSet &set, const QString &key, ImportReport &report, ImportFailure *failure)
{
    const SetCopy &c = setCopy(set, true);
    failure->table = set.table;
    DbError e;
    auto q = file_.exec(c.select, {{QStringLiteral("k"), key}}, &e);
    if (!q) {
        failure->cause = e.message;
        return false;
    }
    const int columns = int(c.target.size());
    while (q->next()) {
        // In pricelst a line with blank description, commodity and gsitem is passed over without a
        // note, even if it has a quantity. One filled column of the three is enough to keep it.
        if (!c.emptyWhen.isEmpty() && std::all_of(c.emptyWhen.begin(), c.emptyWhen.end(), [&](int at) { return isEmptyValue(q->value(at)); }))
            continue;
        QVariantMap values;
        // Starts after the sender's own key when the table numbers its rows itself. With offset 1,
        // file column 1 is bound as v0000.
        for (int i = c.offset; i < columns; ++i) {
            const schema::Column *column = c.target[i];
            QVariant v = typed(column, q->value(i));
            for (const Link *l : c.links[i]) {
                // Null and 0 mean that the row has no link; they are kept and not counted as
                // unmapped.
                if (v.isNull() || v.toLongLong() == 0)
                    continue;
                // assort.id has two links, and only the one for the row's category may apply.
                // Without this test an order's id would be mapped through cdetails and the
                // resulting new key again through details. categoryAt fits because category is the
                // only whenColumn in links().
                if (!l->whenColumn.isEmpty() && q->value(c.categoryAt).toString() != l->whenValue)
                    continue;
                const qint64 found = newKeys_.value(l->target).value(v.toLongLong());
                if (found != 0) {
                    v = found;
                } else {
                    // The old number might belong to an unrelated row of this database, so the
                    // link is emptied and counted for the summary instead of being kept.
                    v = QVariant(QMetaType(QMetaType::Int));
                    ++report.unmappedLinks;
                }
            }
            // The size limit for pictures applies to every blob column, and one value above it
            // fails the whole record.
            if (column->type == ColType::Blob && v.toByteArray().size() > picture::kMaxFileBytes) {
                failure->cause = QStringLiteral("列 %1 的图片超过 %2 MB").arg(column->name).arg(picture::kMaxFileBytes / (1024 * 1024));
                return false;
            }
            // Checks the converted and mapped value, as that is the one to be stored.
            if (const QString why = schema::valueProblem(*column, v); !why.isEmpty()) {
                failure->cause = why;
                return false;
            }
            values.insert(values.cend(), c.params[i - c.offset], v);
        }
        // For this table the small picture is made anew from the photo, replacing the value bound
        // from the file in the loop above. dayang also has a smallphoto, but keeps the one in the
        // file.
        if (set.table == QStringLiteral("photo") && c.photoAt >= 0 && c.thumbAt >= 0) {
            const QByteArray photo = q->value(c.photoAt).toByteArray();
            std::optional<QByteArray> thumb;
            // Only a photo that is present but unreadable gets a note. The row is still imported,
            // with its photo and an empty small picture.
            if (!photo.isEmpty() && !(thumb = picture::thumbnail(photo)))
                report.notes << QStringLiteral("商品 %1 的图片无法识别，未生成小图片。").arg(key);
            // smallphoto is at position 3, so with offset 1 this overwrites v0002.
            values.insert(c.params[c.thumbAt - c.offset], thumb ? QVariant(*thumb) : QVariant(QMetaType(QMetaType::QByteArray)));
        }
        auto written = business_.exec(c.insert, values, &e);
        if (!written) {
            failure->cause = e.message + (e.cause.isEmpty() || e.explained ? QString() : QStringLiteral("（%1）").arg(e.cause));
            return false;
        }
        // Column 0 was not inserted but is still in the select, and supplies the old key. The
        // previous mapping is logged before the new one is set, because unmapRecord needs it to
        // restore the earlier state.
        if (c.returnsKey && written->next()) {
            QHash<qint64, qint64> &keys = newKeys_[set.table];
            const qint64 oldKey = q->value(0).toLongLong();
            mapped_.push_back({set.table, oldKey, keys.value(oldKey)});
            keys.insert(oldKey, written->value(0).toLongLong());
        }
    }
    return true;
}

} // namespace kv::exchange
