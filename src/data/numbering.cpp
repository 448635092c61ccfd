#include "data/numbering.h"

#include "data/engine/dataset.h"
#include "data/globals.h"
#include "data/rules/commodityrules.h"
#include "data/rules/contractrules.h"
#include "data/rules/costsheetrules.h"
#include "data/rules/partnerrules.h"
#include "data/rules/quotationrules.h"
#include "data/rules/rulecontext.h"
#include "data/rules/samplerules.h"
#include "data/rules/shippingdocrules.h"
#include "data/rules/shippinglinerules.h"
#include "data/rules/utils.h"
#include "data/engine/schema.h"

#include <QSqlRecord>

namespace kv {

QString NumberSequence;

namespace numbering {

namespace {


// One numbered kind: its rule, the caption of its number field, and where its master lives.
struct Kind {
    int code;
    const char *rule;   // nullptr: no numbering rule
    const char *label;  // nullptr: "请输入编号"
    const char *table;  // nullptr: not created through a number
    const char *key;
};

constexpr Kind kKinds[] = {
    {1, "商品资料编码规则", "请输入商品编号:", "commodity", "bianhao"},
    {2, "报价单编码规则", "请输入报价单编号:", "price", "pricelist_id"},
    {20, "询价单编码规则", "请输入询价单编号:", "price", "pricelist_id"},
    {3, nullptr, nullptr, "customer", "cust_id"},
    {31, nullptr, nullptr, "customer", "cust_id"},
    {32, nullptr, nullptr, "customer", "cust_id"},
    {33, nullptr, nullptr, "customer", "cust_id"},
    {34, nullptr, nullptr, "customer", "cust_id"},
    {35, nullptr, nullptr, "customer", "cust_id"},
    {36, nullptr, nullptr, "customer", "cust_id"},
    {37, nullptr, nullptr, "customer", "cust_id"},
    {30, nullptr, nullptr, "customer", "cust_id"},
    {38, nullptr, nullptr, "customer", "cust_id"},
    {39, nullptr, nullptr, "customer", "cust_id"},
    {41, nullptr, nullptr, "customer", "cust_id"},
    {4, "出口合同编码规则", "请输入出口合同编号:", "contract", "cntr_id"},
    {5, "购货合同编码规则", "请输入购货合同编号:", "contract", "cntr_id"},
    {6, "进口合同编码规则", "请输入进口合同编号:", "contract", "cntr_id"},
    {7, "销售合同编码规则", "请输入销售合同编号:", "contract", "cntr_id"},
    {13, "加工合同编码规则", "请输入加工合同编号:", "contract", "cntr_id"},
    {10, nullptr, "请输入订单编号:", "contract", "cntr_id"},
    {11, nullptr, "请输入形式发票编号:", "contract", "cntr_id"},
    {8, "协议书编码规则", "请输入协议书编号:", "agreement", "cntr_id"},
    {15, nullptr, "请输入测算单编号:", "cost", "bianhao"},
    {16, nullptr, "请输入仓单编号:", "warehouse", "bianhao"},
    {18, "外销发票编码规则", "请输入外销发票编号:", "document", "invoice_id"},
    {19, nullptr, "请输入外销发票编号:", "document", "invoice_id"},
    {40, nullptr, nullptr, "sample", "bianhao"},
    {80, "传真编码规则", nullptr, "fax", "ref"},
    {81, "用款单编码规则", nullptr, "paymentapply", "bianhao"},
};

const Kind *kind(int code)
{
    for (const Kind &k : kKinds)
        if (k.code == code)
            return &k;
    return nullptr;
}

// Codes whose number the dialog proposes (code 19, settled documents, never gets one).
constexpr int kProposing[] = {1, 2, 4, 5, 6, 7, 8, 13, 18, 20, 80, 81};

std::optional<int> wholeNumber(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return int(d);
}

bool digitsOnly(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A LIKE pattern matching texts that begin with `prefix`, with its wildcards taken literally
// (used with ESCAPE '\').
QString startsWithPattern(const QString &prefix)
{
    return sql::likeLiteral(prefix) + QLatin1Char('%');
}

std::optional<bool> existsIn(const Db &db, const QString &table, const QString &column, const QString &number,
                             DbError *err)
{
    // Key columns compare without regard to letter case on both databases.
    DbError e;
    auto q = db.exec(QStringLiteral("select count(*) from %1 where %2=:n").arg(sql::ident(table), sql::ident(column)),
                     {{QStringLiteral("n"), number}}, &e);
    if (!q || !q->next()) {
        if (err)
            *err = e.isSet() ? e : db.lastError();
        return std::nullopt;
    }
    return q->value(0).toInt() > 0;
}

int columnWidth(const QString &table, const QString &column)
{
    if (const schema::Table *t = schema::Schema::business().table(table))
        if (const schema::Column *c = t->column(column))
            return c->type == schema::ColType::Text ? c->size : 0;
    return 0;
}

} // namespace

// ---- kinds -------------------------------------------------------------------------------------

QString ruleItem(int moduleCode)
{
    const Kind *k = kind(moduleCode);
    return k && k->rule ? QString::fromUtf8(k->rule) : QString();
}

QString numberLabel(int moduleCode)
{
    const Kind *k = kind(moduleCode);
    return k && k->label ? QString::fromUtf8(k->label) : QStringLiteral("请输入编号");
}

bool proposes(int moduleCode)
{
    for (int c : kProposing)
        if (c == moduleCode)
            return true;
    return false;
}

QString linkCaption(int moduleCode)
{
    if (moduleCode == 5)
        return QStringLiteral("外销发票编号");
    if (moduleCode == 18 || moduleCode == 19)
        return QStringLiteral("出口合同编号");
    return {};
}

std::optional<KeyColumn> keyColumn(int moduleCode)
{
    const Kind *k = kind(moduleCode);
    if (!k || !k->table)
        return std::nullopt;
    return KeyColumn{QString::fromLatin1(k->table), QString::fromLatin1(k->key)};
}

// ---- pure pieces -------------------------------------------------------------------------------

QString datePart(const QString &part2, const QDate &today, const QString &userName)
{
    const QString p = part2.trimmed();
    if (p == QStringLiteral("年月日"))
        return today.toString(QStringLiteral("yyyyMMdd"));
    if (p == QStringLiteral("年月"))
        return today.toString(QStringLiteral("yyyyMM"));
    if (p == QStringLiteral("年"))
        return today.toString(QStringLiteral("yyyy"));
    if (p == QStringLiteral("业务员"))
        return userName.trimmed();
    return {};
}

QString sequenceText(int n)
{
    if (n < 1 || n > kLastSequence)
        return {};
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

QString upperLetters(const QString &text)
{
    QString s = text;
    for (QChar &c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return s;
}

QString normalizeNumber(const QString &typed) { return upperLetters(typed).trimmed(); }

QString emptyNumberText() { return QStringLiteral("编号不能为空"); }
QString duplicateNumberText() { return QStringLiteral("该编号已存在，请更换!"); }

// ---- settings ----------------------------------------------------------------------------------

NumberingSettings readSettings(const Db &db, DbError *err)
{
    NumberingSettings s;
    auto q = db.exec(QStringLiteral("select thisyear, bianma, guanlian, feerate from yuqi"), {}, err);
    if (!q || !q->next())
        return s;
    s.thisYear = wholeNumber(q->value(0));
    s.autoNumber = q->value(1).toInt() != 0 || q->value(1).toBool();
    s.offerLink = q->value(2).toInt() != 0 || q->value(2).toBool();
    s.feerate = q->value(3).isNull() ? QVariant() : QVariant(q->value(3).toDouble());
    return s;
}

Letterhead readLetterhead(const Db &db, DbError *err)
{
    Letterhead l;
    auto q = db.exec(QStringLiteral("select company_id, name_c, name_e, addr_e from company order by id"), {}, err);
    if (!q || !q->next())
        return l;
    l.companyId = q->value(0).toString().trimmed();
    l.nameC = q->value(1).toString();
    l.nameE = q->value(2).toString();
    l.addrE = q->value(3).toString();
    return l;
}

// ---- proposal ----------------------------------------------------------------------------------

Proposal GetBianma(const Db &db, int moduleCode, const QDate &today, const QString &userName)
{
    Proposal p;
    const QString item = ruleItem(moduleCode);
    const std::optional<KeyColumn> key = keyColumn(moduleCode);
    if (item.isEmpty() || !key)
        return p;
    auto fail = [&p](const DbError &e) {
        p.status = Proposal::Failed;
        p.error = e;
        p.message = QStringLiteral("取编号时出错：") + (e.cause.isEmpty() ? e.message : e.cause);
        return p;
    };

    Transaction tx(db);
    if (!tx.ok())
        return fail(db.lastError().isSet() ? db.lastError() : DbError{QStringLiteral("无法开始数据库事务。"), {}});
    DbError e;
    // Touching the rule row first locks it (PostgreSQL) or takes the write lock (SQLite), so
    // that concurrent proposals of any kind run one after the other; the reads below then see
    // the last committed counter.
    const QVariantMap byItem{{QStringLiteral("item"), item}};
    auto lock = db.exec(QStringLiteral("update bianma set bianma=bianma where item=:item"), byItem, &e);
    if (!lock)
        return fail(e);
    auto row = db.exec(QStringLiteral("select part1, part2, bianma, thisyear from bianma where item=:item"), byItem, &e);
    if (!row)
        return fail(e);
    if (!row->next())
        return p; // no rule row: the user types the number
    const QString part1 = row->value(0).toString().trimmed();
    const QString part2 = row->value(1).toString();
    const QString counter = row->value(2).toString().trimmed();
    const QVariant storedCounter = row->value(2);
    const QVariant storedYear = row->value(3);
    std::optional<int> kindYear = wholeNumber(row->value(3));
    row->finish();
    const NumberingSettings settings = readSettings(db, &e);
    if (e.isSet())
        return fail(e);
    // A rule that has not yet kept a year of its own counts in the common numbering year.
    if (!kindYear)
        kindYear = settings.thisYear;

    const int year = today.year();
    int n = 1;
    if (!counter.isEmpty() && kindYear && *kindYear >= year) {
        bool ok = false;
        const int last = counter.toInt(&ok);
        if (!ok || last < 0) {
            p.status = Proposal::BadCounter;
            p.message = QStringLiteral("%1的当前流水号“%2”不是整数，不能自动编号。").arg(item, counter);
            return p;
        }
        n = last + 1;
    }
    const int counterYear = kindYear && *kindYear > year ? *kindYear : year;
    const QString prefix = part1 + datePart(part2, today, userName);
    QString number;
    for (; n <= kLastSequence; ++n) {
        number = prefix + sequenceText(n);
        const std::optional<bool> taken = existsIn(db, key->table, key->column, number, &e);
        if (!taken)
            return fail(e);
        if (!*taken)
            break;
    }
    if (n > kLastSequence) {
        p.status = Proposal::Exhausted;
        p.message = QStringLiteral("%1的流水号已用到%2，不能再自动编号，请手工输入编号。").arg(item).arg(kLastSequence);
        return p;
    }
    const QString seq = sequenceText(n);
    if (!db.exec(QStringLiteral("update bianma set bianma=:seq, thisyear=:y where item=:item"),
                 {{QStringLiteral("seq"), seq}, {QStringLiteral("y"), counterYear}, {QStringLiteral("item"), item}}, &e))
        return fail(e);
    // The common numbering year only moves forward.
    if (!db.exec(QStringLiteral("update yuqi set thisyear=:y where thisyear is null or thisyear<:y"),
                 {{QStringLiteral("y"), year}}, &e))
        return fail(e);
    if (!tx.commit())
        return fail(db.lastError().isSet() ? db.lastError() : DbError{QStringLiteral("无法保存编号。"), db.qdb().lastError().text()});
    p.status = Proposal::Proposed;
    p.number = number;
    p.sequence = seq;
    p.year = counterYear;
    p.previousCounter = storedCounter;
    p.previousYear = storedYear;
    NumberSequence = seq;
    return p;
}

bool giveBack(const Db &db, int moduleCode, const Proposal &proposal, DbError *err)
{
    const QString item = ruleItem(moduleCode);
    if (proposal.status != Proposal::Proposed || item.isEmpty() || proposal.sequence.isEmpty())
        return false;
    Transaction tx(db);
    if (!tx.ok()) {
        if (err)
            *err = db.lastError().isSet() ? db.lastError() : DbError{QStringLiteral("无法开始数据库事务。"), {}};
        return false;
    }
    // One statement: the row is locked while it compares and writes, so of a give-back and
    // a new proposal of the kind only one counts.
    const QVariant noText(QMetaType(QMetaType::QString));
    const QVariant noYear(QMetaType(QMetaType::Int));
    auto q = db.exec(QStringLiteral("update bianma set bianma=:previous, thisyear=:previous_year"
                                    " where item=:item and bianma=:seq and thisyear=:year"),
                     {{QStringLiteral("previous"), proposal.previousCounter.isNull() ? noText : proposal.previousCounter},
                      {QStringLiteral("previous_year"), proposal.previousYear.isNull() ? noYear : proposal.previousYear},
                      {QStringLiteral("item"), item},
                      {QStringLiteral("seq"), proposal.sequence},
                      {QStringLiteral("year"), proposal.year}},
                     err);
    if (!q)
        return false;
    const bool given = q->numRowsAffected() > 0;
    q->finish();
    if (!tx.commit()) {
        if (err)
            *err = db.lastError().isSet() ? db.lastError() : DbError{QStringLiteral("无法保存编号。"), db.qdb().lastError().text()};
        return false;
    }
    return given;
}

// ---- linked numbers ----------------------------------------------------------------------------

LinkedNumber MakeBianhao(const Db &db, int moduleCode, const QString &linkTo)
{
    LinkedNumber r;
    const QString t = linkTo.trimmed();
    if (t.isEmpty())
        return r;
    const bool invoice = moduleCode == 18 || moduleCode == 19;
    if (!invoice && moduleCode != 5)
        return r;
    const QString sql = invoice
        ? QStringLiteral("select max(invoice_id) from document where invoice_id like :p escape '\\'")
        : QStringLiteral("select max(cntr_id) from contract where cntr_id like :p escape '\\'");
    auto q = db.exec(sql, {{QStringLiteral("p"), startsWithPattern(t)}}, &r.error);
    if (!q) {
        r.message = QStringLiteral("取关联编号时出错：") + r.error.cause;
        return r;
    }
    const QString highest = q->next() ? q->value(0).toString().trimmed() : QString();
    if (invoice) {
        if (highest.isEmpty()) {
            r.number = t + QStringLiteral("01");
            return r;
        }
        const QString last = highest.right(2);
        if (!digitsOnly(last) || last.size() < 2) {
            r.message = QStringLiteral("出口发票最后两位不是数字无法关联");
            return r;
        }
        const int a = last.toInt();
        if (a >= 99) {
            r.message = QStringLiteral("该出口合同已关联了99个外销发票，不能再关联.");
            return r;
        }
        r.number = t + QStringLiteral("%1").arg(a + 1, 2, 10, QLatin1Char('0'));
        return r;
    }
    if (highest.isEmpty()) {
        r.number = t + QStringLiteral("1");
        return r;
    }
    const QString last = highest.right(1);
    if (!digitsOnly(last)) {
        r.message = QStringLiteral("购货合同号最后两位不是数字无法关联");
        return r;
    }
    const int a = last.toInt();
    if (a >= 9) {
        r.message = QStringLiteral("该外销发票号码已关联了9个购货合同，不能再关联.");
        return r;
    }
    r.number = t + QString::number(a + 1);
    return r;
}

// ---- new records -------------------------------------------------------------------------------

std::optional<NewRecordPlan> newRecordPlan(int code, const QString &number, const NewRecordContext &ctx,
                                           const NumberingSettings &settings, const Letterhead &company)
{
    const std::optional<KeyColumn> key = keyColumn(code);
    if (!key)
        return std::nullopt;
    NewRecordPlan plan;
    plan.table = key->table;
    plan.keyColumn = key->column;
    FieldValues &h = plan.header;
    const QDate today = ctx.today;
    const QVariant companyId = company.companyId;
    auto put = [&h](const char *field, const QVariant &v) { h.append({QString::fromUtf8(field), v}); };
    auto text = [&put](const char *field, const char *v) { put(field, QString::fromUtf8(v)); };
    // The numbering sequence and year that the numbered kinds keep with the record.
    auto seq = [&]() {
        if (!ctx.sequence.isEmpty())
            put("bianma", ctx.sequence);
        if (settings.thisYear)
            put("thisyear", QString::number(*settings.thisYear));
    };

    put(key->column.toUtf8().constData(), number);
    put("salesman", ctx.salesman);
    put("depart", ctx.depart);

    switch (code) {
    case 1: {
        text("curency", "USD");
        put("company_id", companyId);
        text("metric", "公制");
        put("prcsize", 2);
        put("c20", 26);
        put("c40", 55);
        put("c40hq", 65);
        put("c20wt", 17);
        put("c40wt", 20);
        put("c40hqwt", 26);
        put("wdate", today);
        seq();
        static const char *const levels[] = {"category", "category1", "category2", "category3"};
        for (int i = 0; i < ctx.commodityCategory.size() && i < 4; ++i)
            put(levels[i], ctx.commodityCategory[i]);
        break;
    }
    case 2:
    case 20:
        put("company_id", companyId);
        seq();
        put("zx", false);
        text("paixv", "序号");
        text("frtway", "体积");
        put("usdrate1", 1);
        text("curency", code == 2 ? "USD" : "CNY");
        put("prcsize", 2);
        text("zt", "未审批");
        put("wdate", today);
        text("category", code == 2 ? "报价" : "询价");
        text("metric", "公制");
        put("feerate", settings.feerate);
        plan.lineTable = QStringLiteral("pricelst");
        plan.line = {{QStringLiteral("pricelist_id"), number}, {QStringLiteral("punit"), QStringLiteral("一")}, {QStringLiteral("item"), 1}};
        break;
    case 3: case 31: case 32: case 33: case 34: {
        put("wdate", today);
        text("catrgory", "国外客户");
        text("fenlei", "客户");
        const char *x = code == 31 ? "大客户" : code == 33 ? "特殊客户" : code == 34 ? "潜在客户" : "重要客户";
        text("xifeng", x);
        break;
    }
    case 35: case 36: case 37:
        put("wdate", today);
        text("catrgory", "国内客户");
        text("fenlei", "供应商");
        text("xifeng", code == 37 ? "材料供应商" : "产品供应商");
        break;
    case 30: case 38: case 39: case 41:
        put("wdate", today);
        text("catrgory", "国内客户");
        text("fenlei", "服务商");
        text("xifeng", code == 30 ? "运输公司" : code == 41 ? "快件公司" : "货代船代");
        break;
    case 4:
        text("cntr_type", "出口合同");
        put("company_id", companyId);
        text("curency", "USD");
        put("commission", 0);
        put("prcsize", 2);
        text("zt", "未审批");
        seq();
        put("zx", false);
        put("freight", 0);
        put("sdate", today);
        text("paixv", "序号");
        text("metric", "公制");
        put("usdrate1", 1);
        text("frtway", "体积");
        text("insurance", "FOR FOB OR C&F TO BE EFFECTED BY THE BUYERS;FOR CIF OR CIP TO BE EFFECTED BY THE SELLER "
                          "AT 110% OF INVOICE VALUE COVERING ALL RISK AND WAR RISK AS PER C.I.C. ");
        put("feerate", settings.feerate);
        break;
    case 5:
        text("cntr_type", "购货合同");
        put("company_id", companyId);
        text("curency", "RMB");
        put("prcsize", 2);
        text("zt", "未审批");
        seq();
        text("inspector", "公司验收");
        put("sdate", today);
        put("fkqx", 10);
        put("mkcategory", true);
        put("freight", 0);
        text("paixv", "序号");
        text("metric", "公制");
        put("feerate", settings.feerate);
        break;
    case 6:
        text("cntr_type", "进口合同");
        put("company_id", companyId);
        text("curency", "USD");
        put("prcsize", 2);
        put("zx", false);
        text("zt", "未审批");
        put("freight", 0);
        put("sdate", today);
        seq();
        text("paixv", "序号");
        text("metric", "公制");
        break;
    case 7:
        text("cntr_type", "销售合同");
        put("company_id", companyId);
        text("curency", "RMB");
        put("prcsize", 2);
        text("zt", "未审批");
        put("freight", 0);
        put("sdate", today);
        seq();
        text("paixv", "序号");
        text("metric", "公制");
        break;
    case 13:
        text("cntr_type", "委托加工");
        put("company_id", companyId);
        text("curency", "RMB");
        put("prcsize", 2);
        text("zt", "未审批");
        put("sdate", today);
        put("freight", 0);
        seq();
        text("paixv", "序号");
        text("metric", "公制");
        break;
    case 10:
        text("cntr_type", "我的订单");
        put("company_id", companyId);
        text("curency", "RMB");
        text("zt", "未审批");
        put("prcsize", 2);
        put("sdate", today);
        put("freight", 0);
        break;
    case 11:
        text("cntr_type", "形式发票");
        put("company_id", companyId);
        text("curency", "USD");
        put("prcsize", 2);
        put("zx", false);
        text("zt", "未审批");
        put("sdate", today);
        put("freight", 0);
        break;
    case 8:
        put("sdate", today);
        put("company_id", companyId);
        seq();
        break;
    case 15:
        put("wdate", today);
        text("ckfs", "自营出口");
        break;
    case 16:
        put("company_id", companyId);
        put("wdate", today);
        break;
    case 18:
    case 19:
        text("cchoice", "佣金");
        text("cmethod", "按百分比");
        text("payment", "L/C");
        text("tradeManner", "一般贸易");
        seq();
        text("creditType", "AT SIGHT");
        text("partial", "NOT ALLOWED");
        text("tranship", "ALLOWED");
        text("curency", "USD");
        text("unit", "PCS");
        put("yj", true);
        put("prcsize", 2);
        put("shje", 0);
        text("package", "CTNS");
        text("prepaid", "PREPAID");
        put("companyName", company.nameC);
        put("issuer", company.nameE);
        put("issuerAddr", company.addrE);
        text("transManner", "BY SEA");
        text("qtyChoice", "毛重");
        text("metric", "公制");
        text("PW", "'P'");
        put("invoiceDate", today);
        put("commission", 0);
        text("zt", "未审核");
        text("hzfs", "HS编码");
        text("bgfs", "正常数量");
        text("paixv", "序号");
        text("fphz", "公司货号与英文品名描述与出口合同");
        text("zxdhz", "不汇总");
        put("makecost", true);
        put("shrq", today.addDays(30));
        plan.lineTable = QStringLiteral("details");
        plan.line = {{QStringLiteral("invoice_id"), number},    {QStringLiteral("item"), 1},
                     {QStringLiteral("unit"), QStringLiteral("PCS")},       {QStringLiteral("punit"), QStringLiteral("一")},
                     {QStringLiteral("package"), QStringLiteral("CTNS")},   {QStringLiteral("update_new"), true},
                     {QStringLiteral("yhzt"), QStringLiteral("待验")}};
        break;
    case 40:
        put("requestdate", today);
        break;
    case 80:
        put("wdate", today);
        put("company_id", companyId);
        seq();
        break;
    case 81:
        put("wdate", today);
        text("zt", "未审批");
        seq();
        break;
    default:
        return std::nullopt;
    }
    return plan;
}

std::optional<bool> numberExists(const Db &db, int moduleCode, const QString &number, DbError *err)
{
    const std::optional<KeyColumn> key = keyColumn(moduleCode);
    if (!key)
        return false;
    return existsIn(db, key->table, key->column, number, err);
}

namespace {

// Installs the field rules of the kind's editor dataset on `header` (and its first line).
void installKindRules(int code, Dataset &header, Dataset &lines, const rules::RuleContext &ctx)
{
    switch (code) {
    case 1:
        rules::installCommodityRules(header, ctx);
        break;
    case 2:
    case 20:
        rules::installQuotationLineRules(lines, ctx);
        rules::installQuotationHeaderRules(header, &lines, ctx);
        break;
    case 3: case 31: case 32: case 33: case 34: case 35: case 36: case 37:
    case 30: case 38: case 39: case 41:
        rules::installCustomerRules(header, ctx);
        break;
    case 4: case 5: case 6: case 7: case 10: case 11: case 13:
        rules::installContractHeaderRules(header, nullptr, ctx);
        break;
    case 15:
        rules::installCostSheetRules(header, ctx);
        break;
    case 18:
    case 19:
        rules::installShippingLineRules(lines, &header, ctx);
        rules::installDocumentRules(header, rules::DocumentRuleLinks{&lines, nullptr, nullptr}, ctx);
        break;
    case 40:
        rules::installSampleRules(header, ctx);
        break;
    default:
        break;
    }
}

bool writePlan(const Db &db, int code, const NewRecordPlan &plan, const rules::RuleContext *ctx, DbError *err)
{
    Dataset header(db, QStringLiteral("newRecord"));
    header.setSql(QStringLiteral("select * from %1 where %2=:k").arg(sql::ident(plan.table), sql::ident(plan.keyColumn)));
    header.setParam(QStringLiteral("k"), plan.header.first().second);
    header.setBatch(true);
    Dataset lines(db, QStringLiteral("newRecordLines"));
    if (!plan.lineTable.isEmpty()) {
        lines.setSql(QStringLiteral("select * from %1 where %2=:k").arg(sql::ident(plan.lineTable), sql::ident(plan.keyColumn)));
        lines.setBatch(true);
        lines.setMaster(&header, {plan.keyColumn}, {QStringLiteral("k")});
    }
    if (ctx)
        installKindRules(code, header, lines, *ctx);
    if (!header.open(err))
        return false;
    header.append();
    for (const auto &[field, value] : plan.header)
        header.setValue(field, value);
    if (!header.post(err))
        return false;
    if (!plan.lineTable.isEmpty()) {
        if (!lines.isOpen() && !lines.open(err))
            return false;
        lines.append();
        for (const auto &[field, value] : plan.line)
            lines.setValue(field, value);
        if (!lines.post(err))
            return false;
    }
    if (!header.updateBatch(err))
        return false;
    if (!plan.lineTable.isEmpty() && !lines.updateBatch(err))
        return false;
    if (ctx && ctx->pending && !ctx->pending->isEmpty() && !ctx->pending->apply(db, err))
        return false;
    return true;
}

} // namespace

Creation createNumberedRecord(const Db &db, int moduleCode, const QString &typed, const NewRecordContext &ctx)
{
    Creation c;
    const QString number = normalizeNumber(typed);
    if (number.isEmpty()) {
        c.status = Creation::Empty;
        c.message = emptyNumberText();
        return c;
    }
    const std::optional<KeyColumn> key = keyColumn(moduleCode);
    if (!key)
        return c;
    auto failed = [&c](const DbError &e) {
        c.status = Creation::Failed;
        c.error = e;
        c.message = e.message.isEmpty() ? QStringLiteral("新建资料时出错。") : e.message;
        return c;
    };
    auto duplicate = [&c]() {
        c.status = Creation::Duplicate;
        c.message = duplicateNumberText();
        return c;
    };
    // The number has the width of its key column (the widest of the columns it goes into).
    const int width = columnWidth(key->table, key->column);
    if (width > 0 && number.size() > width) {
        c.status = Creation::TooLong;
        c.message = QStringLiteral("编号不能超过%1个字符。").arg(width);
        return c;
    }
    DbError e;
    const std::optional<bool> taken = numberExists(db, moduleCode, number, &e);
    if (!taken)
        return failed(e);
    if (*taken)
        return duplicate();

    const NumberingSettings settings = readSettings(db, &e);
    const Letterhead company = readLetterhead(db, &e);
    if (e.isSet())
        return failed(e);
    const std::optional<NewRecordPlan> plan = newRecordPlan(moduleCode, number, ctx, settings, company);
    if (!plan)
        return c;

    bool wrote = false;
    bool duplicateInside = false;
    {
        // Quotations and inquiries: the lines' standard-price refresh waits until the header is written.
        const bool quotation = moduleCode == 2 || moduleCode == 20;
        bool unused = false;
        ScopedFlag creating(quotation ? CreatingRecord : unused);
        Transaction tx(db);
        if (!tx.ok())
            return failed(db.lastError().isSet() ? db.lastError() : DbError{QStringLiteral("无法开始数据库事务。"), {}});
        // SQLite: take the write lock before reading, so that a writer waiting for another
        // user's save sees that save's rows.
        if (db.isSqlite()
            && !db.exec(QStringLiteral("update %1 set %2=%2 where 1=0").arg(sql::ident(key->table), sql::ident(key->column)), {}, &e))
            return failed(e);
        const std::optional<bool> takenNow = numberExists(db, moduleCode, number, &e);
        if (!takenNow)
            return failed(e);
        if (*takenNow) {
            duplicateInside = true;
        } else {
            wrote = writePlan(db, moduleCode, *plan, ctx.rules, &e) && tx.commit();
            if (wrote)
                c.key = number;
        }
    }
    if (duplicateInside)
        return duplicate();
    if (!wrote) {
        // Another user's record with this number may have been written meanwhile: the key
        // refused this one. Then the number is taken, not the database broken.
        DbError again;
        if (numberExists(db, moduleCode, number, &again).value_or(false))
            return duplicate();
        if (!e.isSet())
            e = db.lastError();
        return failed(e);
    }
    c.status = Creation::Created;
    return c;
}

} // namespace numbering
} // namespace kv
