#include "exchange/excelimport.h"

#include "data/datamodule.h"
#include "data/engine/dataset.h"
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
    if (lastRow < firstRow)
        return QStringLiteral("起始行号不能大于末尾行号");
    const QString name = fileName.trimmed();
    if (name.isEmpty())
        return QStringLiteral("请先输入EXCEL文件名");
    if (!QFileInfo(name).isFile())
        return QStringLiteral("文件") + name + QStringLiteral("不存在.");
    return {};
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
    QHash<QString, QString> departOf;
    bool pictureNoted = false;
    bool supplierApplied = false; // this row's commodity takes the chosen supplier
    QStringList readColumns;      // what a row's lookup reads: the key, the mapped fields, what rules need
    QString selectSql;
    QHash<QString, QString> quoted;
    QHash<QString, QString> writeSql; // statement by the columns it writes
    DbError stopError;                // set: the run stops at the row that met it

    void prepare()
    {
        QStringList cols{kind.keyField, QStringLiteral("zt"), QStringLiteral("depart"), QStringLiteral("salesman")};
        if (kind.partners)
            cols << QStringLiteral("lock") << QStringLiteral("fenlei");
        else
            for (const char *c : {"cust_id", "metric", "c20", "c40", "c40hq", "c20wt", "c40wt", "c40hqwt", "inner", "outer",
                                  "qtyctn", "length", "width", "height", "grsctn", "unit", "packunit", "rmbprice",
                                  "英文报关品名", "中文报关品名"})
                cols << QString::fromUtf8(c);
        cols.removeDuplicates();
        readColumns = cols;
        QStringList names;
        for (const QString &c : cols)
            names << ident(c);
        selectSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :k").arg(names.join(QLatin1Char(',')), kind.table, kind.keyField);
    }

    const QString &ident(const QString &column)
    {
        auto it = quoted.find(column);
        if (it == quoted.end())
            it = quoted.insert(column, sql::ident(column.toLower()));
        return *it;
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
    // ":v0", ":v1" …: the parameter names of a written row's values.
    static QString valueName(int i) { return QStringLiteral("v") + QString::number(i); }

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
        auto it = departOf.find(name);
        if (it == departOf.end())
            it = departOf.insert(name, db.scalar(QStringLiteral("SELECT d.depart FROM person p INNER JOIN depart d ON p.depart_id = d.depart_id"
                                                                " WHERE p.name = :n"),
                                                 {{QStringLiteral("n"), name}}).toString());
        return *it;
    }

    int width(const QString &column) const
    {
        const schema::Column *c = table ? table->column(column) : nullptr;
        return c && c->type == schema::ColType::Text ? c->size : 0;
    }

    void row(int r);
    void commodityRules(QVariantMap &changes, const QVariantMap &existing, bool isNew, bool cnterqtyFromSheet);
};

void ExcelImport::Impl::row(int r)
{
    const QString key = excel::cellText(sheet.cell(r, columns.first())).trimmed();
    if (key.isEmpty()) {
        res.log << rowLine(r, QStringLiteral("的编号为空，跳过."));
        ++res.skipped;
        return;
    }
    if (int w = width(kind.keyField); w > 0 && key.size() > w) {
        res.log << rowLine(r, QStringLiteral("的编号“%1”超过%2个字符，跳过.").arg(key).arg(w));
        ++res.skipped;
        return;
    }
    QString cause;
    QVariantMap existing;
    bool isNew = true;
    {
        auto sel = run(selectSql, {{QStringLiteral("k"), key}}, QStringLiteral("读取数据出错。"), &cause);
        if (!sel) {
            if (stopError.isSet())
                return;
            res.log << rowLine(r, QStringLiteral("读取数据出错，跳过：%1").arg(cause));
            ++res.refused;
            return;
        }
        isNew = !sel->next();
        if (!isNew)
            for (int i = 0; i < readColumns.size(); ++i)
                existing.insert(readColumns.at(i), sel->value(i));
    }
    const QString storedKey = isNew ? key : existing.value(kind.keyField).toString();

    // The partner kind of the row decides its rights item.
    auto mapped = [&](const QString &column) -> int {
        for (int k = 0; k < kind.fields.size(); ++k)
            if (kind.fields[k].column == column)
                return columns.value(k);
        return 0;
    };
    QString item = QStringLiteral("商品资料");
    if (kind.partners) {
        QString fenlei = existing.value(QStringLiteral("fenlei")).toString();
        if (isNew) {
            const int c = mapped(QStringLiteral("fenlei"));
            fenlei = c ? excel::cellText(sheet.cell(r, c)).trimmed() : QString();
            if (fenlei.isEmpty())
                fenlei = o.fenlei;
        }
        item = partnerItem(fenlei);
    }
    const ItemRights &rt = rightsOf(item);
    if (!isNew) {
        if (existing.value(QStringLiteral("zt")).toString().trimmed() == kLocked
            || existing.value(QStringLiteral("lock")).toString().trimmed() == kLocked) {
            res.log << rowLine(r, QStringLiteral("的“%1”已锁定，跳过.").arg(storedKey));
            ++res.skipped;
            return;
        }
        if (!rt.modify) {
            res.log << rowLine(r, QStringLiteral("的“%1”已存在，你没有修改%2的权限，跳过.").arg(storedKey, item));
            ++res.skipped;
            return;
        }
        if (!insideModifyScope(rt.modifyScope, existing.value(QStringLiteral("depart")).toString(),
                               existing.value(QStringLiteral("salesman")).toString(), ctx.depart, ctx.userName)) {
            res.log << rowLine(r, QStringLiteral("的“%1”不在你的修改范围内，跳过.").arg(storedKey));
            ++res.skipped;
            return;
        }
    } else if (!rt.newRight) {
        res.log << rowLine(r, QStringLiteral("的“%1”是新%2，你没有新建的权限，跳过.").arg(key, item));
        ++res.skipped;
        return;
    }

    QStringList lines;
    lines.reserve(columns.size());
    const QString prefix = rowPrefix(r);
    QVariantMap changes;
    supplierApplied = false;
    int pictureColumn = 0;
    for (int k = 0; k < kind.fields.size(); ++k) {
        const int c = columns.value(k);
        if (c <= 0)
            continue;
        const ImportField &f = kind.fields[k];
        const excel::Cell &cell = sheet.cell(r, c);
        switch (f.type) {
        case FieldType::Picture:
            pictureColumn = c;
            break;
        case FieldType::Text: {
            const QString text = k == 0 ? storedKey : excel::cellText(cell);
            const bool choice = kind.partners
                && (f.column == QLatin1String("catrgory") || f.column == QLatin1String("fenlei")
                    || f.column == QLatin1String("xifeng") || f.column == QLatin1String("salesman"));
            if (choice && text.trimmed().isEmpty())
                break; // the dialog's choice (new rows) or unchanged (existing rows)
            if (const int w = width(f.column); w > 0 && text.size() > w) {
                lines << cellLine(prefix, c, false);
                break;
            }
            // An empty cell empties the field (as NULL, like a field never given).
            changes.insert(f.column, text.isEmpty() ? QVariant() : QVariant(text));
            lines << cellLine(prefix, c, true);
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
            if (v.isValid())
                changes.insert(f.column, v);
            lines << cellLine(prefix, c, v.isValid()); // a value that does not convert leaves the field
            break;
        }
        }
    }

    if (kind.partners) {
        if (isNew) {
            if (!changes.contains(QStringLiteral("catrgory")))
                changes.insert(QStringLiteral("catrgory"), o.catrgory);
            if (!changes.contains(QStringLiteral("fenlei")))
                changes.insert(QStringLiteral("fenlei"), o.fenlei);
            if (!changes.contains(QStringLiteral("xifeng")))
                changes.insert(QStringLiteral("xifeng"), o.xifeng);
            if (!changes.contains(QStringLiteral("salesman")))
                changes.insert(QStringLiteral("salesman"), ctx.userName);
        }
        // The department follows a new or changed salesman, when the person is known.
        const QString salesman = changes.value(QStringLiteral("salesman")).toString();
        if (changes.contains(QStringLiteral("salesman")) && salesman != existing.value(QStringLiteral("salesman")).toString())
            if (const QString depart = personDepart(salesman); !depart.isEmpty())
                changes.insert(QStringLiteral("depart"), depart);
    } else {
        if (isNew) {
            changes.insert(QStringLiteral("company_id"), ctx.companyId);
            changes.insert(QStringLiteral("metric"), QStringLiteral("公制"));
            changes.insert(QStringLiteral("prcsize"), 2);
            changes.insert(QStringLiteral("salesman"), ctx.userName);
            changes.insert(QStringLiteral("depart"), ctx.depart);
            changes.insert(QStringLiteral("wdate"), QDateTime(ctx.today, QTime(0, 0)));
        }
        commodityRules(changes, existing, isNew, columns.value(31) > 0 && changes.contains(QStringLiteral("cnterqty")));
    }

    // One savepoint per row: a refused row leaves nothing behind.
    Transaction rowTx(db);
    bool ok = rowTx.ok();
    if (!ok)
        failed(rowTx.error(), &cause);
    QStringList cols = changes.keys();
    QVariantMap values;
    for (int i = 0; i < cols.size(); ++i)
        values.insert(valueName(i), changes.value(cols[i]));
    if (ok && isNew) {
        if (!changes.contains(kind.keyField)) {
            values.insert(valueName(int(cols.size())), key);
            cols << kind.keyField;
        }
        const QString signature = QLatin1Char('I') + cols.join(QLatin1Char(','));
        auto it = writeSql.find(signature);
        if (it == writeSql.end()) {
            QStringList names, marks;
            for (int i = 0; i < cols.size(); ++i) {
                names << ident(cols[i]);
                marks << QLatin1Char(':') + valueName(i);
            }
            it = writeSql.insert(signature, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                .arg(kind.table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        }
        ok = exec(*it, values, &cause);
    } else if (ok && !cols.isEmpty()) {
        const QString signature = QLatin1Char('U') + cols.join(QLatin1Char(','));
        auto it = writeSql.find(signature);
        if (it == writeSql.end()) {
            QStringList sets;
            for (int i = 0; i < cols.size(); ++i)
                sets << ident(cols[i]) + QStringLiteral("=:") + valueName(i);
            it = writeSql.insert(signature, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :k")
                                                .arg(kind.table, sets.join(QLatin1Char(',')), kind.keyField));
        }
        values.insert(QStringLiteral("k"), storedKey);
        ok = exec(*it, values, &cause);
    }
    // The main supplier of a commodity that has none.
    if (ok && !kind.partners && supplierApplied) {
        bool hasMain = false;
        if (auto has = run(QStringLiteral("SELECT count(*) FROM othersupplier WHERE gsitem = :g AND bz = :b"),
                           {{QStringLiteral("g"), storedKey}, {QStringLiteral("b"), true}}, QStringLiteral("读取数据出错。"), &cause))
            hasMain = has->next() && has->value(0).toInt() > 0;
        else
            ok = false;
        if (ok && !hasMain)
            ok = exec(QStringLiteral("INSERT INTO othersupplier (gsitem, supplier_id, bz, unitprice) VALUES (:g,:s,:b,:p)"),
                      {{QStringLiteral("g"), storedKey}, {QStringLiteral("s"), o.supplierId}, {QStringLiteral("b"), true},
                       {QStringLiteral("p"), changes.value(QStringLiteral("rmbprice"), existing.value(QStringLiteral("rmbprice")))}},
                      &cause);
    }
    // The partner's picture replaces the one it had.
    if (ok && pictureColumn) {
        if (!o.picturesReadable) {
            if (!pictureNoted)
                lines << QStringLiteral("xls工作簿中的图片不能读取，图片列未导入.");
            pictureNoted = true;
        } else if (const excel::Picture *p = sheet.pictureAt(r, pictureColumn)) {
            if (p->isMetafile()) {
                lines << rowLine(r, QStringLiteral("第%1列的图片是%2格式，不能导入.").arg(pictureColumn).arg(p->extension().toUpper()));
            } else if (const auto jpeg = picture::fitted(p->data, QSize(300, 200))) {
                const QVariantMap p{{QStringLiteral("c"), storedKey}, {QStringLiteral("pic"), *jpeg}};
                ok = exec(QStringLiteral("DELETE FROM custpicture WHERE cust_id = :c"), p, &cause)
                    && exec(QStringLiteral("INSERT INTO custpicture (cust_id, custpic) VALUES (:c,:pic)"), p, &cause);
                if (ok)
                    lines << okLine(r, pictureColumn);
            } else {
                lines << errorLine(r, pictureColumn);
            }
        }
    }
    if (ok && !rowTx.commit())
        ok = failed(rowTx.error(), &cause);
    if (stopError.isSet())
        return; // the run reports where it stopped; this row's lines were never written
    res.log << lines;
    if (!ok) {
        res.log << rowLine(r, QStringLiteral("数据保存出错，本行未导入：%1").arg(cause.trimmed()));
        ++res.refused;
        return;
    }
    ++(isNew ? res.created : res.updated);
}

void ExcelImport::Impl::commodityRules(QVariantMap &changes, const QVariantMap &existing, bool isNew, bool cnterqtyFromSheet)
{
    auto value = [&](const char *f) {
        const QString k = QString::fromLatin1(f);
        return changes.contains(k) ? changes.value(k) : existing.value(k);
    };
    auto num = [&](const char *f) { return rules::Real(value(f).toDouble()); };
    // Container capacities and weight limits that are 0 or empty get the usual ones.
    const std::pair<const char *, int> containers[] = {{"c20", 26}, {"c40", 55}, {"c40hq", 65},
                                                       {"c20wt", 17}, {"c40wt", 20}, {"c40hqwt", 26}};
    for (const auto &[f, dflt] : containers)
        if (isZeroOrEmpty(value(f)))
            changes.insert(QString::fromLatin1(f), dflt);
    // Pieces per carton from inner boxes and boxes per carton.
    if (changes.contains(QStringLiteral("inner")) || changes.contains(QStringLiteral("outer")))
        if (const auto q = rules::piecesPerCarton(num("inner"), num("outer")))
            changes.insert(QStringLiteral("qtyctn"), double(*q));
    // The container quantities follow the carton, unless the sheet gives them.
    bool loading = isNew;
    for (const char *f : {"qtyctn", "length", "width", "height", "grsctn", "metric", "unit", "packunit"})
        loading = loading || changes.contains(QString::fromLatin1(f));
    if (loading && !cnterqtyFromSheet) {
        rules::ContainerInput in;
        in.length = num("length");
        in.width = num("width");
        in.height = num("height");
        in.qtyctn = num("qtyctn");
        in.grsctn = num("grsctn");
        in.imperial = !rules::isMetricSystem(value("metric").toString());
        in.c20 = num("c20");
        in.c40 = num("c40");
        in.c40hq = num("c40hq");
        in.c20wt = num("c20wt");
        in.c40wt = num("c40wt");
        in.c40hqwt = num("c40hqwt");
        in.unit = value("unit").toString();
        in.packunit = value("packunit").toString().trimmed();
        if (const auto load = rules::containerLoad(in))
            changes.insert(QStringLiteral("cnterqty"), load->text);
    }
    // Customs names follow the names while they are empty.
    if (!changes.value(QStringLiteral("commodity")).toString().isEmpty() && value("英文报关品名").toString().trimmed().isEmpty())
        changes.insert(QStringLiteral("英文报关品名"), changes.value(QStringLiteral("commodity")).toString().left(50));
    if (!changes.value(QStringLiteral("description_c")).toString().isEmpty() && value("中文报关品名").toString().trimmed().isEmpty())
        changes.insert(QStringLiteral("中文报关品名"), changes.value(QStringLiteral("description_c")).toString().left(50));
    // The chosen supplier becomes the main supplier of a commodity that has none.
    supplierApplied = !o.supplierId.isEmpty() && value("cust_id").toString().trimmed().isEmpty();
    if (supplierApplied)
        changes.insert(QStringLiteral("cust_id"), o.supplierId);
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
    const int total = o.lastRow - o.firstRow + 1;
    int stoppedAt = 0;
    for (int r = o.firstRow; r <= o.lastRow; ++r) {
        d.row(r);
        if (d.stopError.isSet()) {
            stoppedAt = r;
            break;
        }
        if (progress && !progress(r - o.firstRow + 1, total) && r < o.lastRow) {
            res.cancelled = true;
            res.log << QStringLiteral("导入已取消，第%1行及以前的行已导入.").arg(r);
            break;
        }
    }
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
