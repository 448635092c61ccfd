#include "exchange/excelimport.h"

#include "data/datamodule.h"
#include "data/engine/arraytype.h"
#include "data/engine/datasetutil.h"
#include "data/engine/dataset.h"
#include "data/engine/keyedread.h"
#include "data/session.h"
#include "data/rules/commodity.h"
#include "data/engine/schema.h"
#include "platform/picture/picture.h"
#include "data/logincontext.h"

#include <QFileInfo>
#include <QStringBuilder>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSet>

#include <algorithm>
#include <bitset>
#include <unordered_map>
#include <optional>
#include <vector>

namespace kv::exchange {

namespace {

const QString kLocked = QStringLiteral("已锁定");

ImportKind makeCommodityKind()
{
    ImportKind k;
    k.mapTable = QStringLiteral("comexcel");
    k.table = QStringLiteral("commodity");
    k.keyField = QStringLiteral("bianhao");
    using F = FieldType;
    const std::pair<const char *, F> fields[] = {
        {"bianhao", F::Text},   {"hscode", F::Text},     {"khitem", F::Text},        {"gcitem", F::Text},
        {"category", F::Text},  {"commodity", F::Text},  {"description", F::Text},   {"description_c", F::Text},
        {"color", F::Text},     {"package", F::Text},    {"length", F::Number},      {"width", F::Number},
        {"height", F::Number},  {"grsctn", F::Number},   {"netctn", F::Number},      {"qtyctn", F::Number},
        {"unit", F::Text},      {"rmbprice", F::Number}, {"commodity_c", F::Text},   {"updatedate", F::Date},
        {"usdprice", F::Number}, {"codebar2", F::Text},  {"codebar1", F::Text},      {"inner", F::Number},
        {"outer", F::Number},   {"packunit", F::Text},   {"taxrate", F::Number},     {"category1", F::Text},
        {"category2", F::Text}, {"category3", F::Text},  {"cust_id", F::Text},       {"cnterqty", F::Text},
    };
    for (const auto &[c, t] : fields)
        k.fields.push_back({QString::fromLatin1(c), t});
    return k;
}

ImportKind makePartnerKind()
{
    ImportKind k;
    k.mapTable = QStringLiteral("custexcel");
    k.table = QStringLiteral("customer");
    k.keyField = QStringLiteral("cust_id");
    k.partners = true;
    for (const char *c : {"cust_id", "brief", "customer", "address", "state", "tel", "fax", "email", "webadd",
                          "contactor", "zip", "wdate", "notes", "scope", "customer_c", "msn", "skype", "mobile", "zt",
                          "laiyuan", "leixing", "catrgory", "fenlei", "xifeng", "salesman", "position"})
        k.fields.push_back({QString::fromLatin1(c), qstrcmp(c, "wdate") == 0 ? FieldType::Date : FieldType::Text});
    k.fields.push_back({QString(), FieldType::Picture});
    return k;
}

// "EXCEL中第r行第c列OK." / "…列错误.", from the row's prefix "EXCEL中第r行第".
QString rowPrefix(int r) { return QStringLiteral("EXCEL中第") % QString::number(r) % QStringLiteral("行第"); }
QString cellLine(const QString &prefix, int c, bool ok)
{
    return prefix % QString::number(c) % (ok ? QStringLiteral("列OK.") : QStringLiteral("列错误."));
}
QString okLine(int r, int c) { return cellLine(rowPrefix(r), c, true); }
QString errorLine(int r, int c) { return cellLine(rowPrefix(r), c, false); }
QString rowLine(int r, const QString &what) { return QStringLiteral("EXCEL中第%1行%2").arg(r).arg(what); }

bool isZeroOrEmpty(const QVariant &v) { return v.isNull() || !v.isValid() || v.toDouble() == 0; }

} // namespace

const ImportKind &ImportKind::commodityKind()
{
    static const ImportKind k = makeCommodityKind();
    return k;
}

const ImportKind &ImportKind::partnerKind()
{
    static const ImportKind k = makePartnerKind();
    return k;
}

ImportContext ImportContext::current(const Db &db)
{
    ImportContext c;
    c.userName = session().CurrentUserName;
    c.depart = session().CurrentDepart;
    c.today = QDate::currentDate();
    c.updt = hasRight(Right::updt);
    if (Dataset *company = DataModule::find(QStringLiteral("TdtmdlBusiness.adodtstCompany")); company && company->isOpen()
        && company->recordCount() > 0)
        c.companyId = company->value(QStringLiteral("company_id")).toString();
    if (c.companyId.isEmpty())
        c.companyId = db.scalar(QStringLiteral("SELECT min(company_id) FROM company")).toString();
    const Db *dbp = &db;
    c.rights = [dbp](const QString &item) { return permitFor(*dbp, item); };
    return c;
}

QString checkImportInput(int firstRow, int lastRow, const QString &fileName)
{
    return excel::checkImportInput(firstRow, lastRow, fileName);
}

QString partnerItem(const QString &fenlei)
{
    const QString f = fenlei.trimmed();
    if (f.contains(QStringLiteral("供应商")))
        return QStringLiteral("供货商");
    if (f == QStringLiteral("服务商"))
        return QStringLiteral("服务商");
    return QStringLiteral("客户");
}

bool insideModifyScope(const QString &scope, const QString &depart, const QString &salesman, const QString &userDepart,
                       const QString &userName)
{
    const QString s = scope.trimmed();
    if (s == QStringLiteral("全部"))
        return true;
    if (s == QStringLiteral("本部门"))
        return !userDepart.isEmpty() && depart.trimmed() == userDepart.trimmed();
    if (s == QStringLiteral("本人"))
        return !userName.isEmpty() && salesman.trimmed() == userName.trimmed();
    return false; // an empty or unknown scope modifies nothing
}

ExcelImport::ExcelImport(const Db &db, const ImportKind &kind, ImportContext ctx)
    : db_(db), kind_(kind), ctx_(std::move(ctx))
{
}

bool ExcelImport::readMap(QVector<int> *columns, QString *error) const
{
    columns->clear();
    DbError err;
    auto q = db_.exec(QStringLiteral("SELECT lihao FROM %1 ORDER BY id").arg(kind_.mapTable), {}, &err);
    if (!q) {
        if (error)
            *error = err.message;
        return false;
    }
    while (q->next() && columns->size() < kind_.fields.size()) {
        const QString letters = q->value(0).toString().trimmed();
        // Map letters are one or two letters (A to ZZ).
        columns->push_back(letters.size() <= 2 ? excel::columnNumber(letters) : 0);
    }
    while (columns->size() < kind_.fields.size())
        columns->push_back(0);
    return true;
}

bool ExcelImport::clearMap(QString *error) const
{
    DbError err;
    if (db_.exec(QStringLiteral("UPDATE %1 SET lihao = NULL").arg(kind_.mapTable), {}, &err))
        return true;
    if (error)
        *error = err.message;
    return false;
}

QString ExcelImport::mapRefusal(const QVector<int> &columns) const
{
    if (!columns.isEmpty() && columns.first() > 0)
        return {};
    const QString caption =
        db_.scalar(QStringLiteral("SELECT cname FROM %1 ORDER BY id").arg(kind_.mapTable)).toString().trimmed();
    return QStringLiteral("“%1”没有对应列号，不能导入。请先填写它的列号。")
        .arg(caption.isEmpty() ? kind_.keyField : caption);
}

// ---- one run -------------------------------------------------------------------------------

namespace {

// A run knows every column it reads or writes by a place of its own (its slot): a row's values
// are a vector by slot and the columns it sets a set of slots, so that nothing of a row is
// found by name.
constexpr int kMaxSlots = 128;
using SlotSet = std::bitset<kMaxSlots>;

struct SlotValues {
    std::vector<QVariant> values;
    SlotSet set;
    bool contains(int s) const { return s >= 0 && set.test(size_t(s)); }
    const QVariant &value(int s) const
    {
        static const QVariant none;
        return contains(s) ? values[size_t(s)] : none;
    }
    void insert(int s, QVariant v)
    {
        values[size_t(s)] = std::move(v);
        set.set(size_t(s));
    }
};

struct SlotSetHash {
    size_t operator()(const SlotSet &s) const { return std::hash<SlotSet>()(s); }
};

} // namespace

struct ExcelImport::Impl {
    Impl(const Db &db, const ImportKind &kind, const ImportContext &ctx, const ImportOptions &o, const excel::Sheet &sheet,
         const QVector<int> &columns, ImportResult &res)
        : db(db), kind(kind), ctx(ctx), o(o), sheet(sheet), columns(columns), res(res), table(schema::Schema::business().table(kind.table))
    {
    }
    const Db &db;
    const ImportKind &kind;
    const ImportContext &ctx;
    const ImportOptions &o;
    const excel::Sheet &sheet;
    const QVector<int> &columns;
    ImportResult &res;
    const schema::Table *table = nullptr;
    QHash<QString, ItemRights> rights;
    QHash<QString, QString> departOf; // the department of every person by name
    bool departsRead = false;
    bool pictureNoted = false;
    bool supplierApplied = false; // this row's commodity takes the chosen supplier

    // The columns by slot: name, quoted name, declared text width (0: none), the server's
    // type of an array of its values (empty: none).
    QStringList slotName, slotIdent, slotArray;
    std::vector<int> slotWidth;
    std::vector<int> fieldSlot;   // the slot of every field of the kind (-1: the picture)
    std::vector<int> readSlots;   // what a row's lookup reads: the key, the mapped fields, what rules need
    // The slots the rules name.
    struct {
        int key, zt, lock, depart, salesman, fenlei, catrgory, xifeng, companyId, metric, prcsize, wdate, inner, outer,
            qtyctn, length, width, height, grsctn, unit, packunit, rmbprice, cnterqty, commodity, descriptionC, customsEn,
            customsCn, custId;
        int containers[6]; // c20, c40, c40hq, c20wt, c40wt, c40hqwt
    } s{};
    QVariant newDate;             // the creation date of new commodities
    std::vector<QString> okText, errorText; // "c列OK." / "c列错误." by sheet column
    QString selectSql;
    std::optional<KeyedRead> groupRead; // the lookup of a group's keys (see lookupGroup)
    QStringList paramNames;       // ":p00000" … as the grouped statements name their values
    QHash<QString, QString> writeSql; // statement by what it writes and how many rows
    DbError stopError;                // set: the run stops at the row that met it

    // Rows are read and written in groups of this many: one lookup for the group's keys and,
    // while no row is refused, one savepoint for the group.
    static constexpr int kGroupRows = 128;

    int slotOf(const QString &column)
    {
        const QString lower = column.toLower();
        if (const qsizetype i = slotName.indexOf(lower); i >= 0)
            return int(i);
        Q_ASSERT(slotName.size() < kMaxSlots);
        slotName << lower;
        slotIdent << sql::ident(lower);
        const schema::Column *c = table ? table->column(lower) : nullptr;
        slotWidth.push_back(c && c->type == schema::ColType::Text ? c->size : 0);
        // An integer column takes its values as numbers, which it rounds as it rounds one value.
        const bool integer = c && (c->type == schema::ColType::Integer || c->type == schema::ColType::SmallInt);
        slotArray << (integer ? QStringLiteral("numeric") : serverArrayType(c));
        return int(slotName.size() - 1);
    }
    int slotOf(const char *column) { return slotOf(QString::fromUtf8(column)); }

    void prepare()
    {
        for (const ImportField &f : kind.fields)
            fieldSlot.push_back(f.type == FieldType::Picture ? -1 : slotOf(f.column));
        QStringList cols{kind.keyField, QStringLiteral("zt"), QStringLiteral("depart"), QStringLiteral("salesman")};
        if (kind.partners)
            cols << QStringLiteral("lock") << QStringLiteral("fenlei");
        else
            for (const char *c : {"cust_id", "metric", "c20", "c40", "c40hq", "c20wt", "c40wt", "c40hqwt", "inner", "outer",
                                  "qtyctn", "length", "width", "height", "grsctn", "unit", "packunit", "rmbprice",
                                  "英文报关品名", "中文报关品名"})
                cols << QString::fromUtf8(c);
        cols.removeDuplicates();
        QStringList names, inGroup;
        for (const QString &c : cols) {
            const int slot = slotOf(c);
            readSlots.push_back(slot);
            names << slotIdent.at(slot);
            inGroup << QStringLiteral("t.") + slotIdent.at(slot);
        }
        s.key = slotOf(kind.keyField);
        s.zt = slotOf("zt");
        s.lock = slotOf("lock");
        s.depart = slotOf("depart");
        s.salesman = slotOf("salesman");
        s.fenlei = slotOf("fenlei");
        s.catrgory = slotOf("catrgory");
        s.xifeng = slotOf("xifeng");
        s.companyId = slotOf("company_id");
        s.metric = slotOf("metric");
        s.prcsize = slotOf("prcsize");
        s.wdate = slotOf("wdate");
        s.inner = slotOf("inner");
        s.outer = slotOf("outer");
        s.qtyctn = slotOf("qtyctn");
        s.length = slotOf("length");
        s.width = slotOf("width");
        s.height = slotOf("height");
        s.grsctn = slotOf("grsctn");
        s.unit = slotOf("unit");
        s.packunit = slotOf("packunit");
        s.rmbprice = slotOf("rmbprice");
        s.cnterqty = slotOf("cnterqty");
        s.commodity = slotOf("commodity");
        s.descriptionC = slotOf("description_c");
        s.customsEn = slotOf("英文报关品名");
        s.customsCn = slotOf("中文报关品名");
        s.custId = slotOf("cust_id");
        int i = 0;
        for (const char *c : {"c20", "c40", "c40hq", "c20wt", "c40wt", "c40hqwt"})
            s.containers[i++] = slotOf(c);
        newDate = QDateTime(ctx.today, QTime(0, 0));
        int last = 0;
        for (int c : columns)
            last = std::max(last, c);
        for (int c = 0; c <= last; ++c) {
            okText.push_back(QString::number(c) + QStringLiteral("列OK."));
            errorText.push_back(QString::number(c) + QStringLiteral("列错误."));
        }
        // A line a cell and one more a row, for the rows the sheet holds.
        const qsizetype rows = std::max(0, std::min(o.lastRow, sheet.rowCount()) - o.firstRow + 1);
        res.log.reserve(rows * (std::count_if(columns.begin(), columns.end(), [](int c) { return c > 0; }) + 1) + 2);

        selectSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :k").arg(names.join(QLatin1Char(',')), kind.table, kind.keyField);
        groupRead.emplace(db.isServer(), inGroup.join(QLatin1Char(',')), kind.table, kind.keyField, kGroupRows);
    }

    SlotValues emptyRow() const
    {
        SlotValues v;
        v.values.resize(size_t(slotName.size()));
        return v;
    }

    // The name of the i-th value of a grouped statement: names in the order of their values
    // sort alike, so the values go into their map at its end.
    const QString &paramName(int i)
    {
        while (paramNames.size() <= i)
            paramNames << QStringLiteral("p%1").arg(paramNames.size(), 5, 10, QLatin1Char('0'));
        return paramNames.at(i);
    }

    // Runs `sql` with `params` on the connection, whose statements stay prepared by their text.
    // `message` says what failed unless the database explains it (a full disk, the server
    // gone). Once the database has ended the run's transaction, nothing more may run: a
    // statement would commit on its own.
    std::optional<QSqlQuery> run(const QString &sql, const QVariantMap &params, const QString &message, QString *cause)
    {
        if (!db.transactionAlive()) {
            failed(transactionRolledBack(), cause);
            return std::nullopt;
        }
        DbError err;
        auto q = db.exec(sql, params, &err);
        if (q)
            return q;
        if (!err.explained)
            err.message = message;
        failed(err, cause);
        return std::nullopt;
    }
    bool exec(const QString &sql, const QVariantMap &params, QString *cause)
    {
        return run(sql, params, QStringLiteral("数据保存出错。"), cause).has_value();
    }

    // Notes a failure; one that no later row can escape (a full disk, the transaction gone,
    // the server away) stops the run at this row.
    bool failed(const DbError &e, QString *cause)
    {
        if (cause->isEmpty())
            *cause = e.cause.isEmpty() ? e.message : e.cause;
        if (e.stopsWork() && !stopError.isSet())
            stopError = e;
        return false;
    }

    const ItemRights &rightsOf(const QString &item)
    {
        auto it = rights.find(item);
        if (it == rights.end())
            it = rights.insert(item, ctx.rights ? ctx.rights(item) : ItemRights{});
        return *it;
    }

    QString personDepart(const QString &name)
    {
        if (name == ctx.userName)
            return ctx.depart;
        // The staff is read once (names are compared exactly, as the column does): a sheet
        // names a new salesman on nearly every row.
        if (!departsRead) {
            departsRead = true;
            if (auto q = db.exec(QStringLiteral("SELECT p.name, d.depart FROM person p INNER JOIN depart d ON p.depart_id = d.depart_id")))
                while (q->next())
                    if (const QString n = q->value(0).toString(); !departOf.contains(n))
                        departOf.insert(n, q->value(1).toString());
        }
        return departOf.value(name);
    }

    // What a sheet row comes to before anything of it is written.
    struct RowPlan {
        enum Outcome { Skip, Refuse, Write };
        int r = 0;
        Outcome outcome = Write;
        QString line;              // Skip and Refuse: the row's one log line
        QString key;               // the sheet's key, trimmed
        bool isNew = true;
        QString storedKey;
        std::vector<int> cells;    // a sheet column per cell taken: c when it was taken, -c when in error
        SlotValues changes;
        bool supplierApplied = false;
        QVariant supplierPrice;    // the unit price of the main supplier it gets
        enum PictureNote { NoPicture, XlsNote, Shown, Stored, Unreadable } picture = NoPicture;
        int pictureColumn = 0;
        QString pictureLine;       // Shown: the line said whether or not the row is written
        QByteArray jpeg;           // Stored: the picture as the partner keeps it
    };

    RowPlan start(int r);
    bool lookupOne(RowPlan &p, SlotValues *existing, bool *found);
    bool lookupGroup(const QVector<RowPlan *> &plans, std::vector<std::optional<SlotValues>> *found);
    void decide(RowPlan &p, const SlotValues *existing);
    SlotSet insertColumns(const RowPlan &p) const;
    SlotSet updateColumns(const RowPlan &p) const;
    std::vector<int> slotsOf(const SlotSet &set) const;
    bool insertTogether(const QVector<RowPlan *> &rows, QString *cause);
    bool updateTogether(const QVector<RowPlan *> &rows, QString *cause);
    bool write(RowPlan &p, QString *cause);
    bool writeMain(RowPlan &p, QString *cause);
    bool writeExtras(RowPlan &p, QString *cause);
    bool writeGroup(std::vector<RowPlan> &plans);
    void writeAlone(RowPlan &p);
    void settle(const RowPlan &p, bool ok, const QString &cause = {});
    int runRows(const ImportProgress &progress, bool *cancelled);
    void commodityRules(SlotValues &changes, const SlotValues &existing, bool isNew, bool cnterqtyFromSheet);
};

// The key of row r, or the reason it is skipped.
ExcelImport::Impl::RowPlan ExcelImport::Impl::start(int r)
{
    RowPlan p;
    p.r = r;
    p.key = excel::cellText(sheet.cell(r, columns.first())).trimmed();
    if (p.key.isEmpty()) {
        p.outcome = RowPlan::Skip;
        p.line = rowLine(r, QStringLiteral("的编号为空，跳过."));
    } else if (int w = slotWidth[size_t(s.key)]; w > 0 && p.key.size() > w) {
        p.outcome = RowPlan::Skip;
        p.line = rowLine(r, QStringLiteral("的编号“%1”超过%2个字符，跳过.").arg(p.key).arg(w));
    }
    return p;
}

// The stored row of one key; false (the row refused, or the run stopped) when it cannot be read.
bool ExcelImport::Impl::lookupOne(RowPlan &p, SlotValues *existing, bool *found)
{
    QString cause;
    auto sel = run(selectSql, {{QStringLiteral("k"), p.key}}, QStringLiteral("读取数据出错。"), &cause);
    if (!sel) {
        p.outcome = RowPlan::Refuse;
        p.line = rowLine(p.r, QStringLiteral("读取数据出错，跳过：%1").arg(cause));
        return false;
    }
    *found = sel->next();
    if (*found) {
        *existing = emptyRow();
        for (size_t i = 0; i < readSlots.size(); ++i)
            existing->insert(readSlots[i], sel->value(int(i)));
    }
    return true;
}

// The stored rows of a group's keys (no key twice in a group), in the group's order.
bool ExcelImport::Impl::lookupGroup(const QVector<RowPlan *> &plans, std::vector<std::optional<SlotValues>> *found)
{
    QStringList keys;
    for (const RowPlan *p : plans)
        keys << p->key;
    const QVariantMap params = groupRead->params(keys);
    // In a savepoint: should the server refuse the read, the run's transaction goes on.
    Transaction readTx(db);
    if (!readTx.ok())
        return false;
    QString cause;
    {
        auto sel = run(groupRead->sql(), params, QStringLiteral("读取数据出错。"), &cause);
        if (!sel)
            return false;
        found->assign(size_t(plans.size()), std::nullopt);
        while (sel->next()) {
            const qsizetype i = KeyedRead::place(sel->value(0));
            if (i < 0 || i >= plans.size() || (*found)[size_t(i)])
                continue;
            SlotValues &row = (*found)[size_t(i)].emplace(emptyRow());
            for (size_t c = 0; c < readSlots.size(); ++c)
                row.insert(readSlots[c], sel->value(int(c) + 1));
        }
    }
    return readTx.commit();
}

// Rights, cells and rules: what the row writes (existing: its stored row, or null for a new one).
void ExcelImport::Impl::decide(RowPlan &p, const SlotValues *found)
{
    static const SlotValues none;
    const SlotValues &existing = found ? *found : none;
    const int r = p.r;
    const QString &key = p.key;
    p.isNew = !found;
    const bool isNew = p.isNew;
    p.storedKey = isNew ? key : existing.value(s.key).toString();
    const QString &storedKey = p.storedKey;
    auto skip = [&](const QString &line) {
        p.outcome = RowPlan::Skip;
        p.line = line;
    };

    // The partner kind of the row decides its rights item.
    QString item = QStringLiteral("商品资料");
    if (kind.partners) {
        QString fenlei = existing.value(s.fenlei).toString();
        if (isNew) {
            int c = 0;
            for (size_t k = 0; k < fieldSlot.size(); ++k)
                if (fieldSlot[k] == s.fenlei)
                    c = columns.value(qsizetype(k));
            fenlei = c ? excel::cellText(sheet.cell(r, c)).trimmed() : QString();
            if (fenlei.isEmpty())
                fenlei = o.fenlei;
        }
        item = partnerItem(fenlei);
    }
    const ItemRights &rt = rightsOf(item);
    if (!isNew) {
        if (existing.value(s.zt).toString().trimmed() == kLocked || existing.value(s.lock).toString().trimmed() == kLocked)
            return skip(rowLine(r, QStringLiteral("的“%1”已锁定，跳过.").arg(storedKey)));
        if (!rt.modify)
            return skip(rowLine(r, QStringLiteral("的“%1”已存在，你没有修改%2的权限，跳过.").arg(storedKey, item)));
        if (!insideModifyScope(rt.modifyScope, existing.value(s.depart).toString(), existing.value(s.salesman).toString(),
                               ctx.depart, ctx.userName))
            return skip(rowLine(r, QStringLiteral("的“%1”不在你的修改范围内，跳过.").arg(storedKey)));
    } else if (!rt.newRight) {
        return skip(rowLine(r, QStringLiteral("的“%1”是新%2，你没有新建的权限，跳过.").arg(key, item)));
    }

    std::vector<int> &cells = p.cells;
    cells.reserve(size_t(columns.size()));
    p.changes = emptyRow();
    SlotValues &changes = p.changes;
    supplierApplied = false;
    int pictureColumn = 0;
    for (int k = 0; k < kind.fields.size(); ++k) {
        const int c = columns.value(k);
        if (c <= 0)
            continue;
        const ImportField &f = kind.fields[k];
        const int slot = fieldSlot[size_t(k)];
        const excel::Cell &cell = sheet.cell(r, c);
        switch (f.type) {
        case FieldType::Picture:
            pictureColumn = c;
            break;
        case FieldType::Text: {
            const QString text = k == 0 ? storedKey : excel::cellText(cell);
            const bool choice = kind.partners && (slot == s.catrgory || slot == s.fenlei || slot == s.xifeng || slot == s.salesman);
            if (choice && text.trimmed().isEmpty())
                break; // the dialog's choice (new rows) or unchanged (existing rows)
            if (const int w = slotWidth[size_t(slot)]; w > 0 && text.size() > w) {
                cells.push_back(-c);
                break;
            }
            // An empty cell empties the field (as NULL, like a field never given).
            changes.insert(slot, text.isEmpty() ? QVariant() : QVariant(text));
            cells.push_back(c);
            break;
        }
        case FieldType::Number:
        case FieldType::Date: {
            if (f.type == FieldType::Date && cell.isEmpty())
                break; // no date given: the field stays
            QVariant v;
            if (f.type == FieldType::Number) {
                if (const auto n = excel::cellNumber(cell))
                    v = *n;
            } else if (const auto d = excel::cellDate(cell)) {
                v = *d;
            }
            const bool valid = v.isValid();
            if (valid)
                changes.insert(slot, std::move(v));
            cells.push_back(valid ? c : -c); // a value that does not convert leaves the field
            break;
        }
        }
    }

    if (kind.partners) {
        if (isNew) {
            if (!changes.contains(s.catrgory))
                changes.insert(s.catrgory, o.catrgory);
            if (!changes.contains(s.fenlei))
                changes.insert(s.fenlei, o.fenlei);
            if (!changes.contains(s.xifeng))
                changes.insert(s.xifeng, o.xifeng);
            if (!changes.contains(s.salesman))
                changes.insert(s.salesman, ctx.userName);
        }
        // The department follows a new or changed salesman, when the person is known.
        const QString salesman = changes.value(s.salesman).toString();
        if (changes.contains(s.salesman) && salesman != existing.value(s.salesman).toString())
            if (const QString depart = personDepart(salesman); !depart.isEmpty())
                changes.insert(s.depart, depart);
    } else {
        if (isNew) {
            changes.insert(s.companyId, ctx.companyId);
            changes.insert(s.metric, QStringLiteral("公制"));
            changes.insert(s.prcsize, 2);
            changes.insert(s.salesman, ctx.userName);
            changes.insert(s.depart, ctx.depart);
            changes.insert(s.wdate, newDate);
        }
        commodityRules(changes, existing, isNew, columns.value(31) > 0 && changes.contains(s.cnterqty));
        p.supplierApplied = supplierApplied;
        if (supplierApplied)
            p.supplierPrice = changes.contains(s.rmbprice) ? changes.value(s.rmbprice) : existing.value(s.rmbprice);
    }

    // The partner's picture replaces the one it had.
    p.pictureColumn = pictureColumn;
    if (pictureColumn) {
        if (!o.picturesReadable) {
            p.picture = RowPlan::XlsNote;
        } else if (const excel::Picture *pic = sheet.pictureAt(r, pictureColumn)) {
            if (pic->isMetafile()) {
                p.picture = RowPlan::Shown;
                p.pictureLine = rowLine(r, QStringLiteral("第%1列的图片是%2格式，不能导入.").arg(pictureColumn).arg(pic->extension().toUpper()));
            } else if (const auto jpeg = picture::fitted(pic->data, QSize(300, 200))) {
                p.picture = RowPlan::Stored;
                p.jpeg = *jpeg;
            } else {
                p.picture = RowPlan::Unreadable;
            }
        }
    }
}

// The columns a new row writes: its changes and its key.
SlotSet ExcelImport::Impl::insertColumns(const RowPlan &p) const
{
    SlotSet cols = p.changes.set;
    cols.set(size_t(s.key));
    return cols;
}

// The columns an existing row writes: its changes but its key, which it keeps as stored.
SlotSet ExcelImport::Impl::updateColumns(const RowPlan &p) const
{
    SlotSet cols = p.changes.set;
    cols.reset(size_t(s.key));
    return cols;
}

// The slots of `set`, in order.
std::vector<int> ExcelImport::Impl::slotsOf(const SlotSet &set) const
{
    std::vector<int> out;
    for (int i = 0; i < int(slotName.size()); ++i)
        if (set.test(size_t(i)))
            out.push_back(i);
    return out;
}

// Existing rows that write the same columns, many to a statement, each row's key and values
// joined to the table by the key: on SQLite a VALUES list of kGroupRows rows, the rest in
// lists of half as many, and so on (each length a text prepared once); on the server an array
// a column (one text for any number of rows).
bool ExcelImport::Impl::updateTogether(const QVector<RowPlan *> &rows, QString *cause)
{
    const SlotSet colSet = updateColumns(*rows.front());
    const std::vector<int> cols = slotsOf(colSet);
    if (cols.empty())
        return true;
    const int width = int(cols.size());
    const QString signature = QLatin1Char('U') + QString::fromLatin1(colSet.to_string());
    const QString &key = slotIdent.at(s.key);
    if (db.isServer()) {
        const bool arrays = !slotArray.at(s.key).isEmpty()
            && std::all_of(cols.begin(), cols.end(), [&](int c) { return !slotArray.at(c).isEmpty(); });
        if (!arrays) {
            for (RowPlan *p : rows)
                if (!writeMain(*p, cause))
                    return false;
            return true;
        }
        auto it = writeSql.find(signature);
        if (it == writeSql.end()) {
            QStringList unnest{QStringLiteral("CAST(:%1 AS %2[])").arg(paramName(0), slotArray.at(s.key))}, names{QStringLiteral("k")}, sets;
            for (int c = 0; c < width; ++c) {
                unnest << QStringLiteral("CAST(:%1 AS %2[])").arg(paramName(c + 1), slotArray.at(cols[size_t(c)]));
                names << QStringLiteral("c%1").arg(c);
                sets << QStringLiteral("%1 = v.c%2").arg(slotIdent.at(cols[size_t(c)])).arg(c);
            }
            it = writeSql.insert(signature, QStringLiteral("UPDATE %1 SET %2 FROM unnest(%3) AS v(%4) WHERE %1.%5 = v.k")
                                                .arg(kind.table, sets.join(QLatin1Char(',')), unnest.join(QLatin1Char(',')),
                                                     names.join(QLatin1Char(',')), key));
        }
        std::vector<QVariantList> lists(size_t(width) + 1);
        for (QVariantList &l : lists)
            l.reserve(rows.size());
        for (const RowPlan *p : rows) {
            lists[0] << p->storedKey;
            for (int c = 0; c < width; ++c)
                lists[size_t(c) + 1] << p->changes.value(cols[size_t(c)]);
        }
        QVariantMap values;
        for (int c = 0; c <= width; ++c)
            values.insert(values.cend(), paramName(c), lists[size_t(c)]);
        return exec(*it, values, cause);
    }
    for (qsizetype done = 0; done < rows.size();) {
        const int n = int(valuesListRows(size_t(rows.size() - done), size_t(kGroupRows)));
        const QString textKey = signature + QLatin1Char('#') + QString::number(n);
        auto it = writeSql.find(textKey);
        if (it == writeSql.end()) {
            QStringList sets, lists;
            for (int c = 0; c < width; ++c)
                sets << QStringLiteral("%1 = v.column%2").arg(slotIdent.at(cols[size_t(c)])).arg(c + 2);
            for (int i = 0; i < n; ++i) {
                QStringList marks;
                for (int c = 0; c <= width; ++c)
                    marks << QLatin1Char(':') + paramName(i * (width + 1) + c);
                lists << QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
            }
            it = writeSql.insert(textKey, QStringLiteral("UPDATE %1 SET %2 FROM (VALUES %3) AS v WHERE %1.%4 = v.column1")
                                              .arg(kind.table, sets.join(QLatin1Char(',')), lists.join(QLatin1Char(',')), key));
        }
        QVariantMap values;
        for (int i = 0; i < n; ++i) {
            const RowPlan &p = *rows[done + i];
            values.insert(values.cend(), paramName(i * (width + 1)), p.storedKey);
            for (int c = 0; c < width; ++c)
                values.insert(values.cend(), paramName(i * (width + 1) + c + 1), p.changes.value(cols[size_t(c)]));
        }
        if (!exec(*it, values, cause))
            return false;
        done += n;
    }
    return true;
}

// New rows that write the same columns (or one new row), many to a statement: lists of kGroupRows rows, the
// rest in lists of half as many, and so on (each length is a text prepared once).
bool ExcelImport::Impl::insertTogether(const QVector<RowPlan *> &rows, QString *cause)
{
    const SlotSet colSet = insertColumns(*rows.front());
    const std::vector<int> cols = slotsOf(colSet);
    const int width = int(cols.size());
    const QString signature = QLatin1Char('I') + QString::fromLatin1(colSet.to_string());
    for (qsizetype done = 0; done < rows.size();) {
        const int n = int(valuesListRows(size_t(rows.size() - done), size_t(kGroupRows)));
        const QString textKey = signature + QLatin1Char('#') + QString::number(n);
        auto it = writeSql.find(textKey);
        if (it == writeSql.end()) {
            QStringList names, lists;
            for (int c : cols)
                names << slotIdent.at(c);
            for (int i = 0; i < n; ++i) {
                QStringList marks;
                for (int c = 0; c < width; ++c)
                    marks << QLatin1Char(':') + paramName(i * width + c);
                lists << QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
            }
            it = writeSql.insert(textKey, QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                              .arg(kind.table, names.join(QLatin1Char(',')), lists.join(QLatin1Char(','))));
        }
        QVariantMap values;
        for (int i = 0; i < n; ++i) {
            const RowPlan &p = *rows[done + i];
            for (int c = 0; c < width; ++c)
                values.insert(values.cend(), paramName(i * width + c),
                              cols[size_t(c)] == s.key && !p.changes.contains(s.key) ? QVariant(p.key) : p.changes.value(cols[size_t(c)]));
        }
        if (!exec(*it, values, cause))
            return false;
        done += n;
    }
    return true;
}

// The row's statements, without a savepoint of its own.
bool ExcelImport::Impl::write(RowPlan &p, QString *cause)
{
    return writeMain(p, cause) && writeExtras(p, cause);
}

// The row itself: inserted or updated.
bool ExcelImport::Impl::writeMain(RowPlan &p, QString *cause)
{
    const SlotValues &changes = p.changes;
    bool ok = true;
    if (p.isNew) {
        ok = insertTogether({&p}, cause);
    } else if (SlotSet written = updateColumns(p); written.any()) {
        QVariantMap values;
        QStringList sets;
        int n = 0;
        for (int i = 0; i < int(slotName.size()); ++i)
            if (written.test(size_t(i))) {
                values.insert(values.cend(), paramName(n), changes.value(i));
                sets << slotIdent.at(i) + QStringLiteral("=:") + paramName(n);
                ++n;
            }
        const QString signature = QLatin1Char('u') + QString::fromLatin1(written.to_string());
        auto it = writeSql.find(signature);
        if (it == writeSql.end())
            it = writeSql.insert(signature, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :k")
                                                .arg(kind.table, sets.join(QLatin1Char(',')), kind.keyField));
        values.insert(QStringLiteral("k"), p.storedKey);
        ok = exec(*it, values, cause);
    }
    return ok;
}

// What goes with the row: the main supplier, the picture.
bool ExcelImport::Impl::writeExtras(RowPlan &p, QString *cause)
{
    bool ok = true;
    // The main supplier of a commodity that has none.
    if (p.supplierApplied) {
        bool hasMain = false;
        if (auto has = run(QStringLiteral("SELECT count(*) FROM othersupplier WHERE gsitem = :g AND bz = :b"),
                           {{QStringLiteral("g"), p.storedKey}, {QStringLiteral("b"), true}}, QStringLiteral("读取数据出错。"), cause))
            hasMain = has->next() && has->value(0).toInt() > 0;
        else
            ok = false;
        if (ok && !hasMain)
            ok = exec(QStringLiteral("INSERT INTO othersupplier (gsitem, supplier_id, bz, unitprice) VALUES (:g,:s,:b,:p)"),
                      {{QStringLiteral("g"), p.storedKey}, {QStringLiteral("s"), o.supplierId}, {QStringLiteral("b"), true},
                       {QStringLiteral("p"), p.supplierPrice}},
                      cause);
    }
    if (ok && p.picture == RowPlan::Stored) {
        const QVariantMap pic{{QStringLiteral("c"), p.storedKey}, {QStringLiteral("pic"), p.jpeg}};
        ok = exec(QStringLiteral("DELETE FROM custpicture WHERE cust_id = :c"), pic, cause)
            && exec(QStringLiteral("INSERT INTO custpicture (cust_id, custpic) VALUES (:c,:pic)"), pic, cause);
    }
    return ok;
}

// The rows of a group inside one savepoint: existing rows that write the same columns
// together, then new rows so, then what goes with each row. False, with nothing of the group
// written, when the database refuses anything.
bool ExcelImport::Impl::writeGroup(std::vector<RowPlan> &plans)
{
    Transaction groupTx(db);
    if (!groupTx.ok())
        return false;
    QString cause;
    // Rows by the columns they write, updates and inserts apart, in the order first met.
    std::unordered_map<SlotSet, QVector<RowPlan *>, SlotSetHash> updates, inserts;
    std::vector<std::pair<bool, SlotSet>> order;
    for (RowPlan &p : plans) {
        if (p.outcome != RowPlan::Write)
            continue;
        const SlotSet signature = p.isNew ? insertColumns(p) : updateColumns(p);
        auto [it, added] = (p.isNew ? inserts : updates).try_emplace(signature);
        if (added)
            order.emplace_back(p.isNew, signature);
        it->second << &p;
    }
    std::stable_partition(order.begin(), order.end(), [](const auto &o) { return !o.first; });
    for (const auto &[isNew, signature] : order)
        if (!(isNew ? insertTogether(inserts[signature], &cause) : updateTogether(updates[signature], &cause)))
            return false;
    for (RowPlan &p : plans)
        if (p.outcome == RowPlan::Write && !writeExtras(p, &cause))
            return false;
    return groupTx.commit();
}

// One savepoint for the row: a refused row leaves nothing behind.
void ExcelImport::Impl::writeAlone(RowPlan &p)
{
    QString cause;
    Transaction rowTx(db);
    bool ok = rowTx.ok();
    if (!ok)
        failed(rowTx.error(), &cause);
    ok = ok && write(p, &cause);
    if (ok && !rowTx.commit())
        ok = failed(rowTx.error(), &cause);
    if (stopError.isSet())
        return; // the run reports where it stopped; this row's lines were never written
    settle(p, ok, cause);
}

// The row's lines and count, once it stands in the transaction (ok) or was refused.
void ExcelImport::Impl::settle(const RowPlan &p, bool ok, const QString &cause)
{
    if (p.outcome != RowPlan::Write) {
        res.log << p.line;
        ++(p.outcome == RowPlan::Skip ? res.skipped : res.refused);
        return;
    }
    const QString prefix = rowPrefix(p.r);
    for (int c : p.cells)
        res.log << (prefix % (c > 0 ? okText[size_t(c)] : errorText[size_t(-c)]));
    if (!ok) {
        res.log << rowLine(p.r, QStringLiteral("数据保存出错，本行未导入：%1").arg(cause.trimmed()));
        ++res.refused;
        return;
    }
    switch (p.picture) {
    case RowPlan::NoPicture: break;
    case RowPlan::XlsNote:
        if (!pictureNoted)
            res.log << QStringLiteral("xls工作簿中的图片不能读取，图片列未导入.");
        pictureNoted = true;
        break;
    case RowPlan::Shown: res.log << p.pictureLine; break;
    case RowPlan::Stored: res.log << okLine(p.r, p.pictureColumn); break;
    case RowPlan::Unreadable: res.log << errorLine(p.r, p.pictureColumn); break;
    }
    ++(p.isNew ? res.created : res.updated);
}

// The rows of the range, a group at a time: the group's keys are read by one statement and its
// rows written inside one savepoint. Should the database refuse anything of the group, the
// savepoint is rolled back and the group written again row by row, each row in a savepoint of
// its own, so that a refused row is logged alone and the others stand. A key that comes again
// begins a new group, so that it finds the row written for it before. Returns the row where
// the run stopped (0: it did not).
int ExcelImport::Impl::runRows(const ImportProgress &progress, bool *cancelled)
{
    const int total = o.lastRow - o.firstRow + 1;
    int r = o.firstRow;
    while (r <= o.lastRow) {
        std::vector<RowPlan> plans;
        plans.reserve(kGroupRows);
        QVector<RowPlan *> keyed;
        QSet<QString> seen;
        for (; r <= o.lastRow && seen.size() < kGroupRows; ++r) {
            RowPlan p = start(r);
            if (p.outcome == RowPlan::Write) {
                const QString folded = p.key.toCaseFolded();
                if (seen.contains(folded))
                    break;
                seen.insert(folded);
            }
            plans.push_back(std::move(p));
        }
        for (RowPlan &p : plans)
            if (p.outcome == RowPlan::Write)
                keyed << &p;
        std::vector<std::optional<SlotValues>> found;
        const bool grouped = keyed.isEmpty() || lookupGroup(keyed, &found);
        if (stopError.isSet())
            return plans.front().r;
        // The rows as they will be written; a read that fails stops the group before its row.
        int stoppedAt = 0;
        size_t decided = 0;
        for (size_t k = 0; decided < plans.size(); ++decided) {
            RowPlan &p = plans[decided];
            if (p.outcome == RowPlan::Write) {
                SlotValues alone;
                const SlotValues *existing = nullptr;
                if (grouped) {
                    if (found[k])
                        existing = &*found[k];
                } else {
                    bool isStored = false;
                    if (!lookupOne(p, &alone, &isStored) && stopError.isSet()) {
                        stoppedAt = p.r;
                        break;
                    }
                    if (isStored)
                        existing = &alone;
                }
                ++k;
                if (p.outcome == RowPlan::Write)
                    decide(p, existing);
                if (stopError.isSet()) {
                    stoppedAt = p.r;
                    break;
                }
            }
            if (progress && !progress(p.r - o.firstRow + 1, total) && p.r < o.lastRow) {
                *cancelled = true;
                ++decided;
                break;
            }
        }
        plans.resize(decided);
        // The group inside one savepoint; when anything is refused, again row by row.
        const DbError stop = stopError;
        stopError = {};
        bool written = false;
        if (std::any_of(plans.begin(), plans.end(), [](const RowPlan &p) { return p.outcome == RowPlan::Write; })) {
            written = writeGroup(plans);
        } else {
            written = true;
        }
        if (!written && !db.transactionAlive()) {
            // Nothing of the run stays.
            if (stop.isSet())
                stopError = stop;
            else if (!stopError.isSet())
                stopError = transactionRolledBack();
            return plans.front().r;
        }
        stopError = {};
        for (RowPlan &p : plans) {
            if (written || p.outcome != RowPlan::Write)
                settle(p, true);
            else
                writeAlone(p);
            if (stopError.isSet())
                return p.r;
        }
        if (stoppedAt) {
            stopError = stop;
            return stoppedAt;
        }
        if (*cancelled) {
            res.log << QStringLiteral("导入已取消，第%1行及以前的行已导入.").arg(plans.back().r);
            return 0;
        }
    }
    return 0;
}

void ExcelImport::Impl::commodityRules(SlotValues &changes, const SlotValues &existing, bool isNew, bool cnterqtyFromSheet)
{
    auto value = [&](int slot) -> const QVariant & { return changes.contains(slot) ? changes.value(slot) : existing.value(slot); };
    auto num = [&](int slot) { return rules::Real(value(slot).toDouble()); };
    // Container capacities and weight limits that are 0 or empty get the usual ones.
    const int usual[] = {26, 55, 65, 17, 20, 26};
    for (int i = 0; i < 6; ++i)
        if (isZeroOrEmpty(value(s.containers[i])))
            changes.insert(s.containers[i], usual[i]);
    // Pieces per carton from inner boxes and boxes per carton.
    if (changes.contains(s.inner) || changes.contains(s.outer))
        if (const auto q = rules::piecesPerCarton(num(s.inner), num(s.outer)))
            changes.insert(s.qtyctn, double(*q));
    // The container quantities follow the carton, unless the sheet gives them.
    bool loading = isNew;
    for (int f : {s.qtyctn, s.length, s.width, s.height, s.grsctn, s.metric, s.unit, s.packunit})
        loading = loading || changes.contains(f);
    if (loading && !cnterqtyFromSheet) {
        rules::ContainerInput in;
        in.length = num(s.length);
        in.width = num(s.width);
        in.height = num(s.height);
        in.qtyctn = num(s.qtyctn);
        in.grsctn = num(s.grsctn);
        in.imperial = !rules::isMetricSystem(value(s.metric).toString());
        in.c20 = num(s.containers[0]);
        in.c40 = num(s.containers[1]);
        in.c40hq = num(s.containers[2]);
        in.c20wt = num(s.containers[3]);
        in.c40wt = num(s.containers[4]);
        in.c40hqwt = num(s.containers[5]);
        in.unit = value(s.unit).toString();
        in.packunit = value(s.packunit).toString().trimmed();
        if (const auto load = rules::containerLoad(in))
            changes.insert(s.cnterqty, load->text);
    }
    // Customs names follow the names while they are empty.
    if (!changes.value(s.commodity).toString().isEmpty() && value(s.customsEn).toString().trimmed().isEmpty())
        changes.insert(s.customsEn, changes.value(s.commodity).toString().left(50));
    if (!changes.value(s.descriptionC).toString().isEmpty() && value(s.customsCn).toString().trimmed().isEmpty())
        changes.insert(s.customsCn, changes.value(s.descriptionC).toString().left(50));
    // The chosen supplier becomes the main supplier of a commodity that has none.
    supplierApplied = !o.supplierId.isEmpty() && value(s.custId).toString().trimmed().isEmpty();
    if (supplierApplied)
        changes.insert(s.custId, o.supplierId);
}

ImportResult ExcelImport::run(const excel::Sheet &sheet, const QVector<int> &columns, const ImportOptions &o,
                              const ImportProgress &progress)
{
    ImportResult res;
    res.error = mapRefusal(columns);
    if (!res.error.isEmpty())
        return res;
    if (!kind_.partners && !ctx_.updt) {
        res.error = QStringLiteral("你没有导入的权限。");
        return res;
    }
    if (o.lastRow < o.firstRow) {
        res.error = QStringLiteral("起始行号不能大于末尾行号");
        return res;
    }
    Impl d(db_, kind_, ctx_, o, sheet, columns, res);
    d.prepare();
    Transaction tx(db_);
    if (!tx.ok()) {
        res.error = QStringLiteral("数据保存出错。无法开始事务：%1").arg(db_.qdb().lastError().text());
        return res;
    }
    const int stoppedAt = d.runRows(progress, &res.cancelled);
    // What came before a stop is kept while the transaction still holds it; a transaction
    // that the database ended, or a commit that fails, keeps nothing.
    bool committed = false;
    DbError failure = d.stopError;
    if (!stoppedAt || db_.transactionAlive()) {
        committed = tx.commit();
        if (!committed && !failure.isSet())
            failure = tx.error().isSet() ? tx.error() : DbError{QStringLiteral("数据保存出错。"), {}};
    }
    if (!failure.isSet()) {
        res.log << QStringLiteral("导入完成.");
        return res;
    }
    if (!committed)
        res.created = res.updated = 0;
    res.stoppedAt = committed ? stoppedAt : o.firstRow;
    res.error = QStringLiteral("已导入 %1 条，第 %2 行起未导入：%3")
                    .arg(res.created + res.updated)
                    .arg(res.stoppedAt)
                    .arg(failure.message);
    res.log << res.error;
    return res;
}

} // namespace kv::exchange
