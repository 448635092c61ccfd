/*
 * Fills new tables with their starting rows, mostly from constant arrays in the code. Four of
 * these arrays (permits, references, navigation items, report templates) are handed out by
 * accessor functions, so other callers can read the same data that the inserts write. Each write
 * goes through a small helper that binds the values, returns false at the first database error and
 * leaves the text in `err`. insertDefaults chains the groups in a fixed order, and a failure ends
 * the chain. Nothing here begins or ends a transaction: a failed call can leave earlier rows
 * behind, and undoing them is up to the caller.
 */
#include "data/seed.h"

#include "data/engine/db.h"
#include "data/password.h"
#include "data/engine/schema.h"

#include <QDate>

namespace kv {
namespace seed {

namespace {

// Turns a null pointer into an invalid QVariant, which is bound as SQL NULL. An empty literal
// stays a string value, so the tables can tell "left unset" from "empty".
QVariant text(const char *s) { return s ? QVariant(QString::fromUtf8(s)) : QVariant(); }

// One INSERT with every value bound.
bool insert(const Db &db, const QString &table, const QStringList &cols, const QVariantList &values, DbError *err)
{
    // `cols` and `values` are matched by position alone. Surplus values are ignored, and a missing
    // one becomes an invalid QVariant through value(i) instead of an index failure, so a list that
    // is too short is not caught here.
    QStringList names, marks;
    QVariantMap params;
    // Builds names, placeholders and parameters in one pass so that they stay in step. Column 0
    // gets the mark ":p0" in the SQL and the key "p0", without the colon, in the map.
    for (int i = 0; i < cols.size(); ++i) {
        names.append(schema::sqlName(cols[i]));
        marks.append(QStringLiteral(":p%1").arg(i));
        params.insert(QStringLiteral("p%1").arg(i), values.value(i));
    }
    // The three-argument arg() replaces %1, %2 and %3 in a single pass, so a percent sign inside
    // an inserted name would not be taken for a further placeholder.
    return db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(schema::sqlName(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                   params, err)
        .has_value();
}

// Inserts rows given as lists of values for the same columns.
bool insertRows(const Db &db, const QString &table, const QStringList &cols, const std::vector<QVariantList> &rows, DbError *err)
{
    // Stops at the first row that fails. Rows before it have already been executed and remain
    // until the caller rolls back; an empty list counts as success.
    for (const QVariantList &r : rows)
        if (!insert(db, table, cols, r, err))
            return false;
    return true;
}

// Lets long column and caption lists be written as one string. Adjacent literals are joined by the
// compiler with nothing between them, so each continued line must end in a space or two names
// would merge. Doubled or trailing spaces do no harm because empty parts are skipped, but an entry
// can't contain a space itself.
QStringList split(const char *s) { return QString::fromUtf8(s).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

} // namespace

// The array is built once, on the first call, and the reference stays valid until the program
// ends. A row's pId is the kId of its parent and -1 marks the root; each parent stands above its
// children. Ids need not rise: 500 stands between 5 and 6 under parent 3. A new row needs a kId
// that no other row here uses.
const std::vector<PermitRow> &defaultPermits()
{
    // The last two values are scope and scope1, and nullptr ends up as NULL. Row 24 has a scope
    // but no scope1, while a group such as row 12 has neither.
    static const std::vector<PermitRow> rows = {
        {1, -1, "Korvalis", "全部", nullptr, nullptr},
        {2, 1, "我的业务资料", "资料", nullptr, nullptr},
        {3, 2, "商品资料管理", "资料", "全部", "全部"},
        {4, 3, "商品资料", "资料", "全部", "全部"},
        {5, 3, "寄样商品列表", "资料", "全部", "全部"},
        {500, 3, "样品跟踪汇总", "资料", "全部", "全部"},
        {6, 3, "报价商品列表", "资料", "全部", "全部"},
        {7, 3, "出运商品列表", "资料", "全部", "全部"},
        {300, 3, "出口合同商品列表", "资料", "全部", "全部"},
        {301, 3, "购货合同商品列表", "资料", "全部", "全部"},
        {302, 3, "验货商品列表", "资料", "全部", "全部"},
        {8, 2, "报价单", "资料", "全部", "全部"},
        {9, 2, "询价单", "资料", "全部", "全部"},
        {10, 2, "寄样管理", "资料", "全部", "全部"},
        {11, 2, "传真", "资料", "全部", "全部"},
        {12, 1, "我的合同", "合同", nullptr, nullptr},
        {13, 12, "出口合同", "合同", "全部", "全部"},
        {14, 12, "购货合同", "合同", "全部", "全部"},
        {15, 12, "进口合同", "合同", "全部", "全部"},
        {16, 12, "销售合同", "合同", "全部", "全部"},
        {17, 12, "委托加工合同", "合同", "全部", "全部"},
        {18, 1, "单证处理", "单证", nullptr, nullptr},
        {19, 18, "已托运单证", "单证", "全部", "全部"},
        {20, 1, "业务管理", "业务", nullptr, nullptr},
        {21, 20, "收付款登记", "业务", "全部", "全部"},
        {22, 20, "成本测算", "业务", "全部", "全部"},
        {23, 20, "进出仓单", "业务", "全部", "全部"},
        {24, 20, "综合统计", "业务", "全部", nullptr},
        {303, 20, "业务分析", "业务", "全部", nullptr},
        {25, 20, "业务汇总", "业务", "全部", "全部"},
        {26, 20, "用款单", "业务", "全部", "全部"},
        {28, 1, "客户关系管理", "客户", nullptr, nullptr},
        {29, 28, "客户", "客户", "全部", "全部"},
        {30, 28, "供货商", "客户", "全部", "全部"},
        {31, 28, "服务商", "客户", "全部", "全部"},
        {32, 12, "代理协议", "合同", "全部", "全部"},
        {33, 12, "我的订单", "合同", "全部", "全部"},
        {330, 1, "备忘录", "备忘", "全部", "全部"},
        {340, 1, "业务进程", "进程", "全部", nullptr},
        {35, 1, "出货管理", "出运", "全部", nullptr},
        {36, 35, "订单汇总", "出运", "全部", "全部"},
        {37, 35, "交货管理", "出运", "全部", "全部"},
        {38, 35, "出运汇总", "出运", "全部", nullptr},
        {39, 35, "索赔汇总", "出运", "全部", nullptr},
        {40, 35, "验货汇总", "出运", "全部", nullptr},
        {41, 35, "跟单汇总", "出运", "全部", nullptr},
        {42, 1, "应收应付管理", "应收应付", "全部", nullptr},
        {43, 42, "应付货款", "应收应付", "全部", "全部"},
        {44, 42, "应收外汇", "应收应付", "全部", "全部"},
        {45, 42, "应付运保费", "应收应付", "全部", "全部"},
        {470, 1, "出口退税管理", "退税", "全部", "全部"},
        {47, 1, "今日提示", "提示", "全部", "全部"},
        {48, 47, "待交货商品", "提示", "全部", "全部"},
        {49, 47, "待装运商品", "提示", "全部", "全部"},
        {50, 47, "待付货款", "提示", "全部", "全部"},
        {51, 47, "待收外汇", "提示", "全部", "全部"},
        {52, 47, "跟单提示", "提示", "全部", "全部"},
        {53, 47, "提示设置", "提示", "全部", "全部"},
        // Pages that the dispatch opens but the older default set left out: settled
        // documents, the verification forms (their pages are added below this row in memory),
        // the follow-up page beside the other shipment summaries, and the tax pages. The tax
        // group is never shown in the tree, so the tax pages sit with receivables and
        // payables, in that group's category.
        {190, 18, "已结汇单证", "单证", "全部", "全部"},
        {27, 1, "核销单管理", "核销", "全部", "全部"},
        {410, 35, "业务跟单", "出运", "全部", nullptr},
        {471, 42, "出口退税金额", "应收应付", "全部", "全部"},
        {472, 42, "进项申报明细", "应收应付", "全部", "全部"},
        {473, 42, "出口申报明细", "应收应付", "全部", "全部"},
        {474, 42, "退税申报明细总览", "应收应付", "全部", "全部"},
    };
    return rows;
}

// Same parent-and-child layout as the permits, but with its own set of ids: 27 is the import
// contract here and the verification forms in defaultPermits. An id from one list must not be used
// to look up the other.
const std::vector<ReferenceRow> &defaultReferences()
{
    static const std::vector<ReferenceRow> rows = {
        {1, -1, "Korvalis", nullptr, nullptr},
        {2, 1, "商品资料", nullptr, nullptr},
        {3, 2, "客户", "商品资料", "全部"},
        {4, 2, "供货商", "商品资料", "全部"},
        {49, 2, "以往出口价格", "商品资料", "全部"},
        {50, 2, "以往购货价格", "商品资料", "全部"},
        {51, 2, "以往报价价格", "商品资料", "全部"},
        {52, 2, "以往工厂报价", "商品资料", "全部"},
        {53, 2, "以往出货价格", "商品资料", "全部"},
        {5, 1, "报价单", nullptr, nullptr},
        {6, 5, "客户", "报价单", "全部"},
        {8, 1, "询价单", nullptr, nullptr},
        {10, 8, "供货商", "询价单", "全部"},
        {70, 1, "寄样管理", "寄样管理", nullptr},
        {71, 70, "客户", "寄样管理", "全部"},
        {11, 1, "出口合同", nullptr, nullptr},
        {12, 11, "客户", "出口合同", "全部"},
        {100, 11, "报价单", "出口合同", "全部"},
        {110, 11, "报价商品列表", "出口合同", "全部"},
        {111, 11, "出口合同商品列表", "出口合同", "全部"},
        {112, 11, "出运商品列表", "出口合同", "全部"},
        {17, 1, "购货合同", nullptr, nullptr},
        {18, 17, "供货商", "购货合同", "全部"},
        {101, 17, "出口合同", "购货合同", "全部"},
        {27, 1, "进口合同", nullptr, nullptr},
        {28, 27, "供货商", "进口合同", "全部"},
        {56, 1, "加工合同", nullptr, nullptr},
        {57, 56, "供货商", "加工合同", "全部"},
        {31, 1, "销售合同", nullptr, nullptr},
        {32, 31, "客户", "销售合同", "全部"},
        {35, 1, "单证处理", nullptr, nullptr},
        {36, 35, "客户", "单证处理", "全部"},
        {102, 35, "报价单", "单证处理", "全部"},
        {103, 35, "出口合同", "单证处理", "全部"},
        {41, 1, "客户", nullptr, nullptr},
        {42, 41, "报价记录", "客户", "全部"},
        {43, 41, "成交记录", "客户", "全部"},
        {44, 41, "出货记录", "客户", "全部"},
        {45, 1, "供货商", nullptr, nullptr},
        {46, 45, "询价记录", "供货商", "全部"},
        {47, 45, "成交记录", "供货商", "全部"},
        {48, 45, "购货记录", "供货商", "全部"},
    };
    return rows;
}

// Node ids equal the kId of the matching permit row, though captions may differ: node 29 reads
// "客户信息" here and "客户" there. Parents are not copied from the permits: a top-level item has pId 0
// here, where its permit row has 1. The fourth number, xh, runs from 1 to 16 in the order of the
// rows.
const std::vector<TreeRow> &navigationItems()
{
    // Level 3: the business-data group (its commodity subgroup is the level-2 row below it);
    // level 1: groups whose leaves are the permit rows under their node id; level 2: the
    // customer-relations subgroups; level 0: single items. The tax-refund group is kept
    // but the tree does not show it.
    static const std::vector<TreeRow> rows = {
        {2, 0, 3, 1, "我的业务资料"},
        {3, 2, 2, 2, "商品资料管理"},
        {12, 0, 1, 3, "我的合同"},
        {18, 0, 1, 4, "单证处理"},
        {20, 0, 1, 5, "业务管理"},
        {27, 0, 1, 6, "核销单管理"},
        {28, 0, 1, 7, "客户关系管理"},
        {29, 28, 2, 8, "客户信息"},
        {30, 28, 2, 9, "供应商信息"},
        {31, 28, 2, 10, "服务商信息"},
        {35, 0, 1, 11, "出货管理"},
        {42, 0, 1, 12, "应收应付管理"},
        {470, 0, 1, 13, "出口退税管理"},
        {330, 0, 0, 14, "备忘录"},
        {340, 0, 0, 15, "业务进程"},
        {47, 0, 1, 16, "今日提示"},
    };
    return rows;
}

// Several documents may share a file: items 5 and 7 both use packing.rmf and packinga.rmf and
// differ in name and title. quanda and taoda must not be nullptr, because defaultTemplateFiles
// reads their first character; a document without a second file has an empty string there.
const std::vector<ReportRow> &defaultReports()
{
    static const std::vector<ReportRow> rows = {
        {1, "托运委托书", "details.rmf", "", "托运委托书"},
        {2, "结汇发票", "invoice.rmf", "invoicea.rmf", "Invoice1"},
        {3, "报关发票", "invoice2.rmf", "invoice2a.rmf", "Invoice2"},
        {4, "EDI通用发票", "invoice1.rmf", "invoice1a.rmf", "Invoice3"},
        {5, "结汇装箱单", "packing.rmf", "packinga.rmf", "Packing List1"},
        {6, "报关装箱单", "packing3.rmf", "packing3a.rmf", "Packing List2"},
        {7, "EDI通用装箱单", "packing.rmf", "packinga.rmf", "Packing List3"},
        {8, "明细装箱单(横排)", "packing2.rmf", "packing2a.rmf", "Packing List4"},
        {9, "明细装箱单(竖排)", "packing2_zh.rmf", "packing2_zha.rmf", "Packing List5"},
        {10, "报关单", "custom1.rmf", "custom.rmf", "报关单"},
        {11, "报关单委托书", "trust.rmf", "trusta.rmf", "报关单委托书"},
        {12, "产地证", "origin1.rmf", "origin.rmf", "产地证"},
        {13, "FORM A", "forma1.rmf", "forma.rmf", "FORM A"},
        {14, "产地证申请书", "orgApp.rmf", "orgApp1.rmf", "产地证申请书"},
        {15, "FORM A申请书", "formaApp.rmf", "formaApp1.rmf", "FORM A申请书"},
        {16, "检疫检验申请书", "inspect.rmf", "inspecta.rmf", "检疫检验申请书"},
        {17, "汇票", "draft.rmf", "", "汇票"},
        {18, "空运托单", "air.rmf", "", "空运托单"},
        {19, "欧纺配额申请书", "quotaApp1.rmf", "quotaApp1a.rmf", "欧纺配额申请书"},
        {20, "欧纺许可证", "licence1.rmf", "", "欧纺许可证"},
        {21, "欧纺产地证", "licence1.rmf", "", "欧纺产地证"},
        {22, "美纺配额申请书", "quotaApp2.rmf", "quotaApp2a.rmf", "美纺配额申请书"},
        {23, "美纺许可证", "licence2.rmf", "", "美纺许可证"},
        {24, "美纺产地证", "licence2.rmf", "", "美纺产地证"},
        {25, "寄单证明", "mailcert.rmf", "", "寄单证明"},
        {26, "传真证明", "faxcert.rmf", "", "传真证明"},
        {27, "装运通知书", "shipadv.rmf", "", "装运通知书"},
        {28, "美国海关发票", "cstminv1.rmf", "", "美国海关发票"},
        {29, "加拿大海关发票", "cstminv2.rmf", "", "加拿大海关发票"},
        {30, "报验委托书", "intrust.rmf", "", "报验委托书"},
        {31, "出口合同", "salescfm.rmf", "", "出口合同"},
        {32, "自定义装箱单", "pkdetails.rmf", "", "PACKING LIST6"},
        {33, "唛头附件", "shipmark.rmf", "", "唛头附件"},
        {34, "浙江省出口专用发票", "taxinv.rmf", "taxinva.rmf", "浙江省出口专用发票"},
    };
    return rows;
}

// Derives the file list from defaultReports, so a file named in a new report row joins it without
// a change here. Files that no row names have to be added by hand at the end of the lambda.
const QStringList &defaultTemplateFiles()
{
    // The lambda runs once, on the first call; later calls return the stored list.
    static const QStringList files = [] {
        QStringList out;
        for (const ReportRow &r : defaultReports())
            for (const char *f : {r.quanda, r.taoda})
                if (*f && !out.contains(QString::fromUtf8(f)))
                    out << QString::fromUtf8(f);
        // The one-page variants of the detailed packing lists, the attachment list of the
        // export invoice and its provincial variant.
        out << QStringLiteral("packing21.rmf") << QStringLiteral("packing2_zh1.rmf") << QStringLiteral("fujian.rmf")
            << QStringLiteral("taxinv_zj.rmf");
        return out;
    }();
    return files;
}

// Existing permit rows end the call before the references are looked at, so a person with permits
// but no references gets none. This is also why the caller's transaction matters: if a failure
// left half of the permits behind, the next call would find them, report success and never add the
// rest.
bool grantDefaultRights(const Db &db, const QString &personId, DbError *err)
{
    const QVariant have = db.scalar(QStringLiteral("SELECT count(*) FROM permit WHERE person_id = :id"), {{QStringLiteral("id"), personId}}, err);
    // count(*) returns a number even when no row matches, so an invalid value means that the query
    // failed, not that the person has no rows.
    if (!have.isValid())
        return false;
    if (have.toInt() > 0)
        return true;
    const QStringList pcols = split("person_id k_id p_id item category enter new modify export price scope scope1");
    // The five true values fill enter, new, modify, export and price, in the order of `pcols`. A
    // column added to that list needs its value at the same position here.
    for (const PermitRow &r : defaultPermits())
        if (!insert(db, QStringLiteral("permit"), pcols,
                    {personId, r.kId, r.pId, text(r.item), text(r.category), true, true, true, true, true, text(r.scope), text(r.scope1)}, err))
            return false;
    // The references have their own check: a person who had no permits but already has reference
    // rows gets the permits above and keeps the references as they are.
    const QVariant refs = db.scalar(QStringLiteral("SELECT count(*) FROM reference WHERE person_id = :id"), {{QStringLiteral("id"), personId}}, err);
    if (!refs.isValid())
        return false;
    if (refs.toInt() > 0)
        return true;
    const QStringList rcols = split("person_id k_id p_id item category scope");
    for (const ReferenceRow &r : defaultReferences())
        if (!insert(db, QStringLiteral("reference"), rcols, {personId, r.kId, r.pId, text(r.item), text(r.category), text(r.scope)}, err))
            return false;
    return true;
}

// Order matters: the department comes first because the person row refers to "01", the person must
// exist before setPassword can update it, and the rights come last under the same id.
static bool insertPeople(const Db &db, const QString &adminPassword, DbError *err)
{
    if (!insert(db, QStringLiteral("depart"), split("depart_id depart"), {QStringLiteral("01"), QStringLiteral("总经理室")}, err))
        return false;
    // The administrator holds every personal flag.
    const QStringList flags = split("sp bjsp xjsp ghsp jksp xssp wtsp fksp dzsp ypsp cksh ghsh jksh xssh wtsh updt "
                                    "updateprice caigou xiaoshou yingkui showjhamt bCode mrtj ywtj dztj yxtj cptj custtj suptj cpcjtj");
    // Columns and values grow together: six fixed pairs first, then one column and one `true` for
    // each flag. A further flag needs only its name in the list above.
    QStringList cols = split("person_id name password depart_id zhiwu name_c");
    QVariantList values{QString::fromLatin1(kAdminId), QString::fromLatin1(kAdminName), QString(), QStringLiteral("01"),
                        QString::fromUtf8(kAdminPosition), QString::fromUtf8(kAdminPosition)};
    for (const QString &f : flags) {
        cols.append(f);
        values.append(true);
    }
    if (!insert(db, QStringLiteral("person"), cols, values, err))
        return false;
    // setPassword rejects an empty password, so it is skipped in that case. The row then has no
    // hash, which is the state that adminNeedsPassword reports.
    if (!adminPassword.isEmpty() && !setPassword(db, QString::fromLatin1(kAdminId), adminPassword, err))
        return false;
    return grantDefaultRights(db, QString::fromLatin1(kAdminId), err);
}

// Writes the single settings row. The 47 columns and 47 values are paired by position across two
// separate lists, so adding or removing a setting means changing both at the same place; otherwise
// each later value moves to the wrong column.
static bool insertSettings(const Db &db, DbError *err)
{
    const QStringList cols = split(
        "ThisYear bianma guanlian bjsp xjsp sp ghsp jksp xssp wtsp fksp dzsp httip chtip fktip shtip finish sptip mrts "
        "showckprice showghprice showghprice1 zdbj1 zdbj2 showpicture costmethod cost yingli yc addtax feerate taxrate "
        "jdyq hxyq gsdm picw pich comedit yjcgdj ckdj showgh datechoice chyue rate remake hzfs showjhamt");
    // The value lines don't break where the column lines do. For example, 13.0, 3.0, 13.0 belong
    // to addtax, feerate and taxrate, and the following 30 and 180 to jdyq and hxyq. The year is
    // taken from the local clock at the time of the insert.
    const QVariantList values{
        QDate::currentDate().year(), true, false,                             // numbering
        false, false, false, false, false, false, false, false, false,       // approval switches
        7, 7, 7, 7, true, false, 30,                                          // reminders, recent days
        false, false, false, false, false, true,                              // prices, pictures
        QStringLiteral("每美元成本"), 8.5, 0.0, false,                        // cost control
        13.0, 3.0, 13.0,                                                      // VAT, fee, refund rates
        30, 180, QString(), 600, 400,                                         // verification, pictures
        false, false, false, false, QStringLiteral("发票日期"), QStringLiteral("按出货金额"),
        7.1, false, QString(), false};
    return insert(db, QStringLiteral("yuqi"), cols, values, err);
}

// The document kinds differ only in caption and two-letter prefix; part2 and part3 start out the
// same for each of them, and bianma starts empty.
static bool insertNumbering(const Db &db, DbError *err)
{
    static const char *const rules[][2] = {
        {"商品资料编码规则", "SP"}, {"报价单编码规则", "BJ"},   {"询价单编码规则", "XJ"},
        {"出口合同编码规则", "CK"}, {"购货合同编码规则", "GH"}, {"进口合同编码规则", "JK"},
        {"销售合同编码规则", "XS"}, {"协议书编码规则", "XY"},   {"加工合同编码规则", "JG"},
        {"外销发票编码规则", "FP"}, {"传真编码规则", "CZ"},     {"用款单编码规则", "YK"},
    };
    std::vector<QVariantList> rows;
    for (const auto &r : rules)
        rows.push_back({QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QStringLiteral("年"), QStringLiteral("全年顺序"), QString()});
    return insertRows(db, QStringLiteral("bianma"), split("item part1 part2 part3 bianma"), rows, err);
}

static bool insertNavigation(const Db &db, DbError *err)
{
    std::vector<QVariantList> rows;
    // The caption comes first in the column list but last in TreeRow, so the fields are reordered
    // here instead of following the struct.
    for (const TreeRow &r : navigationItems())
        rows.push_back({text(r.item), r.nodeId, r.pId, r.level, r.xh});
    return insertRows(db, QStringLiteral("treeview"), split("item nodeid p_id nodelevel xh"), rows, err);
}

// Fills independent lookup tables one after another. The order of the inner values follows the
// split() list of each insert and varies between tables: units give the English name first,
// packings the Chinese one.
static bool insertCompanyAndCodes(const Db &db, DbError *err)
{
    if (!insert(db, QStringLiteral("company"), split("company_id name_c name_e brief"),
                {QStringLiteral("01"), QStringLiteral("本公司"), QStringLiteral("OUR COMPANY"), QStringLiteral("本公司")}, err))
        return false;
    if (!insert(db, QStringLiteral("mimaset"), split("s1 s2 ck1 ck2"), {QStringLiteral("XY"), QStringLiteral("QZ"), false, false}, err))
        return false;
    // Coded prices: each digit is written as a letter; the decimal point stays.
    std::vector<QVariantList> mima;
    // Digit d becomes the letter d places after A: 0 is A, 5 is F and 9 is J, so 12.5 would be
    // written BC.F. The digit is stored as text because the decimal point shares the column.
    for (int d = 0; d <= 9; ++d)
        mima.push_back({QString::number(d), QString(QLatin1Char(char('A' + d)))});
    mima.push_back({QStringLiteral("."), QStringLiteral(".")});
    if (!insertRows(db, QStringLiteral("mima"), split("digit zimu"), mima, err))
        return false;

    // The English texts end in a space, which is stored with them.
    static const char *const punits[][2] = {{"一", "PER "}, {"十", "PER 10 "}, {"百", "PER 100 "}, {"千", "PER 1000 "},
                                            {"万", "PER 10000 "}, {"十万", "PER 100000 "}, {"百万", "PER 1000000 "}};
    std::vector<QVariantList> rows;
    for (const auto &p : punits)
        rows.push_back({QString::fromUtf8(p[0]), QString::fromUtf8(p[1])});
    if (!insertRows(db, QStringLiteral("price_unit"), split("punit_c punit_e"), rows, err))
        return false;

    // code, curency, name, usdrate (units per USD), HBXH, cyhb, rmbrate (RMB per unit), name_e
    const std::vector<QVariantList> currencies = {
        {"840", "USD", "美元", 1.0, "502", "常用", 7.1, "US DOLLAR"},
        {"156", "RMB", "人民币", 7.1, "142", "常用", 1.0, "RENMINBI"},
        {"156", "CNY", "人民币", 7.1, "142", "", 1.0, "CHINESE YUAN"},
        {"978", "EUR", "欧元", 0.92, "300", "", 7.7, "EURO"},
        {"344", "HKD", "港币", 7.8, "110", "", 0.91, "HONGKONG DOLLAR"},
        {"392", "JPY", "日元", 150.0, "116", "", 0.047, "JAPANESE YEN"},
        {"826", "GBP", "英镑", 0.79, "303", "", 9.0, "POUND STERLING"},
    };
    if (!insertRows(db, QStringLiteral("curency"), split("code curency name usdrate HBXH cyhb rmbrate name_e"), currencies, err))
        return false;

    const std::vector<QVariantList> units = {
        {"PCS", "个"}, {"SETS", "套"}, {"PAIRS", "双"}, {"DOZ", "打"}, {"CTNS", "箱"}, {"BOXES", "盒"},
        {"BAGS", "袋"}, {"ROLLS", "卷"}, {"UNITS", "台"}, {"KGS", "千克"}, {"TONS", "吨"}, {"MTS", "米"},
        {"SQM", "平方米"}, {"CBM", "立方米"}};
    if (!insertRows(db, QStringLiteral("gunit"), split("unit_e unit_c"), units, err))
        return false;
    const std::vector<QVariantList> packings = {
        {"纸箱", "CTNS"}, {"木箱", "CASES"}, {"袋", "BAGS"}, {"托盘", "PALLETS"}, {"包", "BALES"},
        {"桶", "DRUMS"}, {"卷", "ROLLS"}, {"盒", "BOXES"}};
    if (!insertRows(db, QStringLiteral("package"), split("package_c package_e"), packings, err))
        return false;
    // GJDM, GJMC, GJMC_E, ZBBZ, CYBZ, HGGJDM
    const std::vector<QVariantList> countries = {
        {"502", "美国", "U.S.A.", "", "常用", "502"},       {"501", "加拿大", "CANADA", "", "常用", "501"},
        {"303", "英国", "UNITED KINGDOM", "欧盟", "常用", "303"}, {"304", "德国", "GERMANY", "欧盟", "常用", "304"},
        {"305", "法国", "FRANCE", "欧盟", "常用", "305"},    {"307", "意大利", "ITALY", "欧盟", "常用", "307"},
        {"309", "荷兰", "NETHERLANDS", "欧盟", "常用", "309"}, {"312", "西班牙", "SPAIN", "欧盟", "常用", "312"},
        {"116", "日本", "JAPAN", "", "常用", "116"},         {"133", "韩国", "KOREA", "", "常用", "133"},
        {"110", "香港", "HONG KONG", "", "常用", "110"},     {"132", "新加坡", "SINGAPORE", "东盟", "常用", "132"},
        {"601", "澳大利亚", "AUSTRALIA", "", "常用", "601"}, {"344", "俄罗斯", "RUSSIA", "", "常用", "344"},
        {"142", "中国", "CHINA", "", "", "142"}};
    if (!insertRows(db, QStringLiteral("statename"), split("GJDM GJMC GJMC_E ZBBZ CYBZ HGGJDM"), countries, err))
        return false;
    const std::vector<QVariantList> ysfs = {{"BY SEA", "海运"}, {"BY AIR", "空运"}, {"BY TRAIN", "铁路运输"},
                                            {"BY TRUCK", "公路运输"}, {"BY EXPRESS", "快递"}};
    if (!insertRows(db, QStringLiteral("ysfs"), split("ysfs_e ysfs_c"), ysfs, err))
        return false;
    // The codes are strings, which keeps the leading zero of "0110".
    const std::vector<QVariantList> trades = {{"0110", "一般贸易"}, {"0214", "来料加工"}, {"0615", "进料对口"}, {"3010", "货样广告品"}};
    if (!insertRows(db, QStringLiteral("trade"), split("MYFSDM MYFSMC"), trades, err))
        return false;
    const std::vector<QVariantList> pays = {{"1", "信用证", "L/C"}, {"2", "付款交单", "D/P"}, {"3", "承兑交单", "D/A"}, {"4", "电汇", "T/T"}};
    return insertRows(db, QStringLiteral("pay"), split("SHFSDM SHFSMC SHFSMC_E"), pays, err);
}

// Adds its rows without checking for or deleting existing ones, so a caller that restores the map
// has to empty `comexcel` first or the captions will be doubled. The position of a caption in the
// list is its field number, so a new caption belongs at the end.
bool insertCommodityColumnMap(const Db &db, DbError *err)
{
    // The commodity sheet's captions, field 20 being the update date.
    std::vector<QVariantList> rows;
    for (const QString &c : split("公司货号 HS编码 客户货号 工厂货号 商品大类 英文商品名称 英文品名描述 中文商品名称 颜色 包装 "
                                  "外箱长 外箱宽 外箱高 每箱毛重 每箱净重 每箱数量 单位 工厂价格 中文品名描述 更新日期 "
                                  "美元单价 客户条形码 公司条形码 内盒数量 每箱内盒 包装单位 退税率 商品小类 商品子类 商品细类 "
                                  "主供应商编号 集装箱装箱量"))
        rows.push_back({c, QString()});
    return insertRows(db, QStringLiteral("comexcel"), split("cname lihao"), rows, err);
}

static bool insertExchangeTables(const Db &db, DbError *err)
{
    // Spreadsheet column letters A to IV with their numbers.
    std::vector<QVariantList> letters;
    auto letter = [](int n) { return QString(QLatin1Char(char('A' + n))); };
    // Up to 25 one letter is enough. Beyond that the first letter uses i / 26 - 1, because
    // two-letter names start again at A: i = 26 gives AA with number 27, and i = 255 gives 255 /
    // 26 - 1 = 8 (I) and 255 % 26 = 21 (V), so IV with number 256. The stored number is one-based,
    // the loop is not.
    for (int i = 0; i < 256; ++i)
        letters.push_back({i < 26 ? letter(i) : letter(i / 26 - 1) + letter(i % 26), i + 1});
    if (!insertRows(db, QStringLiteral("zm"), split("zm sz"), letters, err))
        return false;

    // The same caption-and-letter layout as the commodity map, with the letter left empty for the
    // user's own sheet.
    std::vector<QVariantList> lines;
    for (const QString &c : split("公司货号 客户货号 客户订单号 英文商品名称 英文品名描述 数量 单位 单价 金额 工厂货号 "
                                  "中文商品名称 中文品名描述 内盒数量 每箱内盒 每箱数量 每箱毛重 每箱净重 外箱长 外箱宽 "
                                  "外箱高 颜色 报关单价 预计采购单价 包装单位"))
        lines.push_back({c, QString()});
    if (!insertRows(db, QStringLiteral("excel"), split("cname lihao"), lines, err))
        return false;
    std::vector<QVariantList> partners;
    for (const QString &c : split("编号 客户简称 客户名称 地址 国家(地区) 电话 传真 电子邮件 网址 联系人 邮政编码 "
                                  "建立日期 客户说明 经营商品 中文名称 MSN SKYPE 手机 状态 客户来源 类型 客户性质 "
                                  "分类 细分类 业务员 职务 图片"))
        partners.push_back({c, QString()});
    if (!insertRows(db, QStringLiteral("custexcel"), split("cname lihao"), partners, err))
        return false;

    if (!insertCommodityColumnMap(db, err))
        return false;

    std::vector<QVariantList> reports;
    // The two fixed values set choice to false and qiyong to true, so each template starts enabled
    // but not chosen.
    for (const ReportRow &r : defaultReports())
        reports.push_back({r.item, text(r.reportname), text(r.quanda), text(r.taoda), text(r.fujian), false, true});
    return insertRows(db, QStringLiteral("report"), split("item reportname quanda taoda fujian choice qiyong"), reports, err);
}

// The && chain stops at the first group that fails, so `err` describes that failure and later
// groups are not tried. The groups insert without looking for existing rows, so a second run on a
// filled database would try to add them again.
bool insertDefaults(const Db &db, const QString &adminPassword, DbError *err)
{
    return insertPeople(db, adminPassword, err) && insertSettings(db, err) && insertNumbering(db, err)
        && insertNavigation(db, err) && insertCompanyAndCodes(db, err) && insertExchangeTables(db, err);
}

// Looks at the hash alone; the plain `password` column plays no part. NULL and an empty string
// both turn into empty text and count as "no password".
bool adminNeedsPassword(const Db &db)
{
    const QVariant h = db.scalar(QStringLiteral("SELECT pwhash FROM person WHERE person_id = :id"), {{QStringLiteral("id"), QString::fromLatin1(kAdminId)}});
    return h.toString().isEmpty();
}

// Checks and hashes first, so an empty password or a failed hash leaves the stored one untouched.
// `err` may be null for the messages set here. The function begins no transaction, so it can run
// inside the caller's, as it does while the defaults are inserted.
bool setPassword(const Db &db, const QString &personId, const QString &password, DbError *err, bool mustChange)
{
    if (password.isEmpty()) {
        if (err)
            *err = {QStringLiteral("密码不能为空。"), {}};
        return false;
    }
    // The parameter does not hide the namespace of the same name: before "::" C++ looks only for
    // namespaces, types and templates. An empty result is the sign of failure and must not be
    // stored, since it would read as "no password".
    const QString h = password::hash(password);
    if (h.isEmpty()) {
        if (err)
            *err = {QStringLiteral("无法生成密码摘要（内存不足）。"), {}};
        return false;
    }
    // One statement sets the new hash, clears the plain password and writes the must-change flag,
    // so they can't get out of step. With the default argument the flag is reset to false, which
    // ends an earlier demand to change the password.
    auto q = db.exec(QStringLiteral("UPDATE person SET pwhash = :h, password = NULL, mustchange = :m WHERE person_id = :id"),
                     {{QStringLiteral("h"), h}, {QStringLiteral("m"), mustChange}, {QStringLiteral("id"), personId}}, err);
    if (!q)
        return false;
    // An UPDATE that matches no row is not an SQL error, so an unknown person id shows up only in
    // the row count.
    if (q->numRowsAffected() != 1) {
        if (err)
            *err = {QStringLiteral("人员 %1 不存在。").arg(personId), {}};
        return false;
    }
    return true;
}

} // namespace seed
} // namespace kv
