/*
 * Holds the rules and database work behind user administration: positions, rights, ticks of the
 * permission tree, the checks before saving, and handing records to another person. The refusal
 * functions return an empty text when all is well and otherwise a message for the user. Functions
 * that change the database do so inside inTransaction(), so a failure halfway leaves the tables as
 * they were, and they explain themselves through DbError. saveAdministration() joins the parts: it
 * posts open edits, runs the checks on the resulting state, then writes datasets, deletions and
 * password hashes in one transaction.
 */
#include "shell/userlogic.h"

#include "data/engine/dataset.h"
#include "data/engine/db.h"
#include "data/session.h"
#include "data/seed.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <functional>

namespace kv::users {

namespace {


void setError(DbError *err, const QString &message, const QString &cause = {})
{
    // Callers may pass no DbError at all, so each report goes through this test. message is the
    // text for the user, cause the technical detail.
    if (err)
        *err = {message, cause};
}

// Runs `work` in a transaction of its own; false (rolled back) when it fails or the commit does.
template <typename Work>
bool inTransaction(const Db &db, DbError *err, Work work)
{
    // Leaving this function without commit() rolls back, so the early returns need no clean-up.
    // work() has to set err itself before it returns false, because no text is added for that
    // case.
    Transaction tx(db);
    if (!tx.ok()) {
        setError(err, QStringLiteral("无法开始数据库事务。"), db.lastError().cause);
        return false;
    }
    if (!work())
        return false;
    if (!tx.commit()) {
        setError(err, QStringLiteral("保存到数据库时出错，所做的修改未被保存。"), db.qdb().lastError().text());
        return false;
    }
    return true;
}

// Rows changed by one statement, or -1 with `err` set.
int execCount(const Db &db, const QString &sql, const QVariantMap &params, DbError *err)
{
    // Zero and -1 differ: zero means that the statement ran and matched no row. reassign() accepts
    // zero as nothing to move, while saveAdministration() takes it as a missing person.
    auto q = db.exec(sql, params, err);
    return q ? q->numRowsAffected() : -1;
}

} // namespace

// ---- positions ---------------------------------------------------------------------------

const QStringList &positions()
{
    // These texts are also compared literally in isAdministrator() and isExecutive(), so renaming
    // a position here alone would take its rights away.
    static const QStringList l = QStringLiteral("系统管理员 总经理 部门经理 业务员 采购员 跟单员 财务").split(QLatin1Char(' '));
    return l;
}

bool isAdministrator(const QString &position) { return position.trimmed() == QStringLiteral("系统管理员"); }

bool isExecutive(const QString &position)
{
    const QString p = position.trimmed();
    return p == QStringLiteral("系统管理员") || p == QStringLiteral("总经理");
}

// Goes by the position held in the session, not by a fresh look at the person table.
bool mayMaintainData() { return isExecutive(session().CurrentPosition); }

QString maintenanceRefusedText() { return QStringLiteral("只有系统管理员或总经理可以使用该功能。"); }

// ---- default rights -----------------------------------------------------------------------

GrantResult grantDefaultRights(const Db &db, const QString &personId, DbError *err)
{
    // Count and grant run in the same transaction. A single existing permit row is enough for
    // AlreadyHad, and nothing is changed then; reference rows are not counted. had is set inside
    // the lambda and read afterwards to tell the two good results apart.
    bool had = false;
    const bool ok = inTransaction(db, err, [&] {
        const QVariant n = db.scalar(QStringLiteral("SELECT count(*) FROM permit WHERE person_id = :id"), {{QStringLiteral("id"), personId}}, err);
        // An invalid value means that the query failed, which must not be mistaken for a count of
        // zero, or rights would be granted blindly.
        if (!n.isValid())
            return false;
        had = n.toInt() > 0;
        return had || seed::grantDefaultRights(db, personId, err);
    });
    if (!ok)
        return GrantResult::Failed;
    return had ? GrantResult::AlreadyHad : GrantResult::Granted;
}

QString alreadyHasRightsText() { return QStringLiteral("该人员已有操作权限。如需重新设置，请先删除操作权限。"); }

bool deleteRights(const Db &db, const QString &personId, DbError *err)
{
    // Both tables are cleared together or not at all. Afterwards the count in grantDefaultRights()
    // is zero, so default rights can be granted again.
    return inTransaction(db, err, [&] {
        const QVariantMap p{{QStringLiteral("id"), personId}};
        return db.exec(QStringLiteral("DELETE FROM permit WHERE person_id = :id"), p, err)
            && db.exec(QStringLiteral("DELETE FROM reference WHERE person_id = :id"), p, err);
    });
}

// ---- ticks of the permission tree ----------------------------------------------------------

const QStringList &permitFlagFields()
{
    // The order has to match the values of PermitFlag, because callers use the flag's number as
    // index into this list.
    static const QStringList l{QStringLiteral("enter"), QStringLiteral("new"), QStringLiteral("modify"), QStringLiteral("export"), QStringLiteral("price")};
    return l;
}

// Changes the nodes in place and returns the indexes of those that really changed, so the caller
// can write just these rows. Take root (k_id 1, ticked), group (k_id 2, p_id 1, category a, clear)
// and leaf (k_id 3, p_id 2, category a, ticked). A click on the group ticks it, empties the root
// and finds the leaf ticked already, so the result is {0, 1}. An index out of range changes
// nothing.
std::vector<int> toggleFlag(std::vector<PermitNode> &nodes, int index, PermitFlag flag)
{
    std::vector<int> changed;
    if (index < 0 || index >= int(nodes.size()))
        return changed;
    const size_t f = size_t(flag);
    auto set = [&](int i, std::optional<bool> v) {
        // The comparison is between optionals, so an unset flag differs from a cleared one, and
        // going from unset to false counts as a change.
        if (nodes[size_t(i)].flags[f] != v) {
            nodes[size_t(i)].flags[f] = v;
            changed.push_back(i);
        }
    };
    // The root is the row with parent -1. Its key is needed to recognise the groups, which are the
    // rows directly below it.
    int rootKey = 0;
    for (const PermitNode &n : nodes)
        if (n.pId == -1)
            rootKey = n.kId;

    // Taken as a copy because set() writes into nodes, the clicked one included, while the loops
    // still compare against it.
    const PermitNode clicked = nodes[size_t(index)];
    const bool v = !clicked.flags[f].value_or(false); // a box without a value counts as cleared
    // On the root all rows take the new value, whatever their category.
    if (clicked.pId == -1) {
        for (int i = 0; i < int(nodes.size()); ++i)
            set(i, v);
    } else if (clicked.pId == rootKey || clicked.item == QStringLiteral("商品资料管理")) {
        // A group: every row of its category; the root then holds no value.
        for (int i = 0; i < int(nodes.size()); ++i) {
            // The root stands above all categories, so after a change to one of them it can no
            // longer speak for all and is emptied, even if all rows now happen to agree. The
            // clicked group takes the value in the branch below, since it shares its own category.
            if (nodes[size_t(i)].pId == -1)
                set(i, std::nullopt);
            else if (nodes[size_t(i)].category == clicked.category)
                set(i, v);
        }
    } else {
        set(index, v); // any other row: itself only, never its group
    }
    return changed;
}

// ---- the last system administrator ------------------------------------------------------

QString administratorRefusal(const std::vector<PersonState> &persons)
{
    // Two views of the same list are compared: who is administrator in the database now, and who
    // would be after saving. New persons do not count for the first view.
    const auto storedAdmin = [](const PersonState &p) { return !p.isNew && isAdministrator(p.storedPosition); };
    // If the database holds no administrator, there is none to lose, and saving is not blocked.
    if (std::none_of(persons.begin(), persons.end(), storedAdmin))
        return {}; // nobody to keep
    // New persons do count here, so the role can pass to someone added in the same save. With
    // administrators A and B stored, deleting A is allowed while B keeps the position.
    const bool remains = std::any_of(persons.begin(), persons.end(),
                                     [](const PersonState &p) { return !p.deleted && isAdministrator(p.position); });
    if (remains)
        return {};
    // A deletion is named before a change of position. If A is deleted and B is made 业务员 in one
    // save, the message speaks of A.
    for (const PersonState &p : persons)
        if (storedAdmin(p) && p.deleted)
            return QStringLiteral("不能删除最后一位系统管理员（%1）。").arg(p.name);
    for (const PersonState &p : persons)
        if (storedAdmin(p))
            return QStringLiteral("%1 是最后一位系统管理员，不能改为其他职务。").arg(p.name);
    return QStringLiteral("必须保留一位系统管理员。");
}

// Returns the first problem in list order. Names must be unique because other tables store the
// name of a salesman or approver, not his number, and reassign() finds records by it.
QString personRefusal(const std::vector<PersonState> &persons)
{
    QSet<QString> ids, names;
    for (const PersonState &p : persons) {
        // Deleted persons are passed over, so their number and name can be given to someone else
        // in the same save.
        if (p.deleted)
            continue;
        // Numbers are compared without regard to case or outer spaces, so "p01 " and "P01" are
        // duplicates. Names are only trimmed, so case still tells them apart.
        const QString id = p.id.trimmed().toUpper(), name = p.name.trimmed();
        if (id.isEmpty())
            return QStringLiteral("人员编号不能为空。");
        if (name.isEmpty())
            return QStringLiteral("人员 %1 的姓名不能为空。").arg(p.id.trimmed());
        if (ids.contains(id))
            return QStringLiteral("人员编号 %1 重复。").arg(p.id.trimmed());
        if (names.contains(name))
            return QStringLiteral("姓名 %1 重复。").arg(name);
        ids.insert(id);
        names.insert(name);
    }
    return {};
}

// ---- handing records to another person ------------------------------------------------------

const std::vector<KindInfo> &recordKinds()
{
    // One row for each kind of record. Kinds that share a table also name the column and value
    // that tell them apart: the four contracts by cntr_type, quotation and inquiry by category,
    // customer and supplier by fenlei. An empty approver column means that the kind has no
    // approver, and the approver steps are skipped for it.
    static const std::vector<KindInfo> kinds = {
        {RecordKind::ExportContract, QStringLiteral("出口合同"), QStringLiteral("contract"), QStringLiteral("cntr_type"), QStringLiteral("出口合同"), QStringLiteral("spr"), QStringLiteral("出口合同")},
        {RecordKind::PurchaseContract, QStringLiteral("购货合同"), QStringLiteral("contract"), QStringLiteral("cntr_type"), QStringLiteral("购货合同"), QStringLiteral("spr"), QStringLiteral("购货合同")},
        {RecordKind::ImportContract, QStringLiteral("进口合同"), QStringLiteral("contract"), QStringLiteral("cntr_type"), QStringLiteral("进口合同"), QStringLiteral("spr"), QStringLiteral("进口合同")},
        {RecordKind::SalesContract, QStringLiteral("销售合同"), QStringLiteral("contract"), QStringLiteral("cntr_type"), QStringLiteral("销售合同"), QStringLiteral("spr"), QStringLiteral("销售合同")},
        {RecordKind::Quotation, QStringLiteral("报价单"), QStringLiteral("price"), QStringLiteral("category"), QStringLiteral("报价"), QStringLiteral("spr"), QStringLiteral("报价单")},
        {RecordKind::Inquiry, QStringLiteral("询价单"), QStringLiteral("price"), QStringLiteral("category"), QStringLiteral("询价"), QStringLiteral("spr"), QStringLiteral("询价单")},
        {RecordKind::Commodity, QStringLiteral("商品资料"), QStringLiteral("commodity"), {}, {}, {}, QStringLiteral("商品资料")},
        {RecordKind::Customer, QStringLiteral("客户资料"), QStringLiteral("customer"), QStringLiteral("fenlei"), QStringLiteral("客户"), {}, QStringLiteral("客户")},
        {RecordKind::Supplier, QStringLiteral("供应商"), QStringLiteral("customer"), QStringLiteral("fenlei"), QStringLiteral("供应商"), {}, QStringLiteral("供应商")},
        {RecordKind::Document, QStringLiteral("单证"), QStringLiteral("document"), {}, {}, QStringLiteral("shr"), QStringLiteral("单证")},
        {RecordKind::Fax, QStringLiteral("传真"), QStringLiteral("fax"), {}, {}, {}, QStringLiteral("传真")},
        {RecordKind::CostSheet, QStringLiteral("成本测算"), QStringLiteral("cost"), {}, {}, {}, QStringLiteral("成本核算单")},
    };
    return kinds;
}

const KindInfo &kindInfo(RecordKind kind)
{
    const auto &kinds = recordKinds();
    // The result of the search is used without a test, so each RecordKind value must have its row
    // in recordKinds().
    return *std::find_if(kinds.begin(), kinds.end(), [kind](const KindInfo &k) { return k.kind == kind; });
}

// " AND kind = :kind" for the kinds that share a table; the column names are fixed texts.
static QString kindCondition(const KindInfo &k, QVariantMap &params)
{
    // The text starts with AND, so it must follow an existing WHERE condition. The matching
    // parameter goes into params, so this has to run before params are handed to the statement. A
    // quotation gives " AND category = :kind" with 报价; a commodity gives an empty text and leaves
    // params alone.
    if (k.kindColumn.isEmpty())
        return {};
    params.insert(QStringLiteral("kind"), k.kindValue);
    return QStringLiteral(" AND %1 = :kind").arg(k.kindColumn);
}

QStringList storedNames(const Db &db, RecordKind kind, NameColumn column, DbError *err)
{
    const KindInfo &k = kindInfo(kind);
    // The names come from the records themselves, not from the person table, so names without a
    // person row are found as well.
    const QString col = column == NameColumn::Salesman ? QStringLiteral("salesman") : k.approverColumn;
    QStringList names;
    // A kind without an approver gives an empty list and no error.
    if (col.isEmpty())
        return names;
    QVariantMap params;
    const QString where = kindCondition(k, params);
    auto q = db.exec(QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %1 IS NOT NULL AND %1 <> ''%3").arg(col, k.table, where), params, err);
    if (!q)
        return names;
    while (q->next())
        names.append(q->value(0).toString());
    // The database's order is not the one a reader expects, so the names are sorted by the rules
    // of the user's locale.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.localeAwareCompare(b) < 0; });
    return names;
}

QString salesmanQuestion(RecordKind kind, const QString &oldName, const QString &newName)
{
    return QStringLiteral("将业务员") + oldName + QStringLiteral("的") + kindInfo(kind).noun + QStringLiteral("调整为") + newName + QStringLiteral("?");
}

QString approverQuestion(RecordKind kind, const QString &oldName, const QString &newName)
{
    return QStringLiteral("将") + oldName + QStringLiteral("审批的") + kindInfo(kind).noun + QStringLiteral("审批人调整为") + newName + QStringLiteral("?");
}

bool reassign(const Db &db, const Reassignment &r, ReassignCounts *counts, DbError *err)
{
    const KindInfo &k = kindInfo(r.kind);
    // Counted in a local first and handed out only after the commit, so the caller's counts stay
    // untouched when the work is rolled back.
    ReassignCounts done;
    const bool ok = inTransaction(db, err, [&] {
        if (r.moveSalesman) {
            // The department of the new salesman goes with the records that move, and only those.
            auto person = db.firstRow(QStringLiteral("SELECT d.depart FROM person p LEFT JOIN depart d ON d.depart_id = p.depart_id"
                                        " WHERE p.name = :name"),
                                      {{QStringLiteral("name"), r.newSalesman}}, err);
            // No row can mean a failed query or an unknown name. Only in the second case is err
            // still unset, and then the message about the missing person is added.
            if (!person) {
                if (!err || !err->isSet())
                    setError(err, QStringLiteral("人员 %1 不存在。").arg(r.newSalesman));
                return false;
            }
            const QString depart = person->value(QStringLiteral("depart")).toString().trimmed();
            // The left join also finds a person without a department; the records then get a null
            // department, not an empty text and not the old salesman's.
            QVariantMap params{{QStringLiteral("new"), r.newSalesman}, {QStringLiteral("old"), r.oldSalesman},
                               {QStringLiteral("depart"), depart.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(depart)}};
            // For a quotation the finished statement reads UPDATE price SET salesman = :new,
            // depart = :depart WHERE salesman = :old AND category = :kind, so inquiries in the
            // same table stay as they are.
            const QString where = kindCondition(k, params);
            done.salesman = execCount(db, QStringLiteral("UPDATE %1 SET salesman = :new, depart = :depart WHERE salesman = :old%2").arg(k.table, where),
                                      params, err);
            if (done.salesman < 0)
                return false;
        }
        // Runs after the salesman part and in the same transaction, so an unknown approver also
        // undoes the salesman's move. The department is left alone, since it belongs to the
        // salesman.
        if (r.moveApprover && !k.approverColumn.isEmpty()) {
            if (!db.firstRow(QStringLiteral("SELECT person_id FROM person WHERE name = :name"), {{QStringLiteral("name"), r.newApprover}}, err)) {
                if (!err || !err->isSet())
                    setError(err, QStringLiteral("人员 %1 不存在。").arg(r.newApprover));
                return false;
            }
            QVariantMap params{{QStringLiteral("new"), r.newApprover}, {QStringLiteral("old"), r.oldApprover}};
            const QString where = kindCondition(k, params);
            done.approver = execCount(db, QStringLiteral("UPDATE %1 SET %2 = :new WHERE %2 = :old%3").arg(k.table, k.approverColumn, where),
                                      params, err);
            if (done.approver < 0)
                return false;
        }
        return true;
    });
    if (!ok) {
        // The prefix tells the user that nothing was changed, which holds because the transaction
        // covers both parts. The text set inside follows it as the reason.
        if (err)
            err->message = QStringLiteral("调整未完成，记录未作改动：") + err->message;
        return false;
    }
    if (counts)
        *counts = done;
    return true;
}

QString reassignMessage(const Reassignment &r, const ReassignCounts &counts)
{
    const KindInfo &k = kindInfo(r.kind);
    // Each move that was asked for gives one part, even with a count of zero, and two parts are
    // joined into one sentence. The approver test repeats the one in reassign(), so no move is
    // reported that was not tried.
    QStringList parts;
    if (r.moveSalesman)
        parts << QStringLiteral("业务员%1的%2 %3 条调整为%4").arg(r.oldSalesman, k.noun).arg(counts.salesman).arg(r.newSalesman);
    if (r.moveApprover && !k.approverColumn.isEmpty())
        parts << QStringLiteral("%1审批的%2 %3 条调整为%4").arg(r.oldApprover, k.noun).arg(counts.approver).arg(r.newApprover);
    if (parts.isEmpty())
        return QStringLiteral("调整完毕。"); // nothing was to be moved (every question answered no)
    return QStringLiteral("调整完毕：") + parts.join(QStringLiteral("；")) + QStringLiteral("。");
}

// ---- copying rights -----------------------------------------------------------------------

QString copyRefusal(const Db &db, const QString &sourceId, const QString &targetId)
{
    if (sourceId.trimmed().isEmpty())
        return QStringLiteral("请选择复制哪一位人员的权限。");
    if (targetId.trimmed().isEmpty())
        return QStringLiteral("请选择把权限复制给哪一位人员。");
    if (sourceId.trimmed().compare(targetId.trimmed(), Qt::CaseInsensitive) == 0)
        return QStringLiteral("复制权限的两位人员不能相同。");
    // A person just added in the window has no row in the table yet, so both must have been saved
    // first. A count that cannot be read becomes zero and refuses as well.
    for (const QString &id : {sourceId, targetId})
        if (db.scalar(QStringLiteral("SELECT count(*) FROM person WHERE person_id = :id"), {{QStringLiteral("id"), id}}).toInt() != 1)
            return QStringLiteral("人员 %1 尚未保存，请先保存人员资料。").arg(id);
    return {};
}

bool copyRights(const Db &db, const QString &sourceId, const QString &targetId, CopyCounts *counts, DbError *err)
{
    // The test is made here too, so the rule holds even when the caller has not asked
    // copyRefusal() beforehand.
    const QString refusal = copyRefusal(db, sourceId, targetId);
    if (!refusal.isEmpty()) {
        setError(err, refusal);
        return false;
    }
    CopyCounts done;
    const QVariantMap p{{QStringLiteral("s"), sourceId}, {QStringLiteral("t"), targetId}};
    const bool ok = inTransaction(db, err, [&] {
        // The target's old rows go first, so he ends up with exactly the source's rights and not a
        // mixture. A source without rows leaves the target without any, and that counts as success
        // with counts of zero.
        if (!db.exec(QStringLiteral("DELETE FROM permit WHERE person_id = :t"), p, err)
            || !db.exec(QStringLiteral("DELETE FROM reference WHERE person_id = :t"), p, err))
            return false;
        // The id column is left out, so the copies do not take over the source's ids. Inserting in
        // id order keeps the sequence, which matters for reference rows because the tree's dataset
        // reads them by id. A new column of permit has to be added to both lists here.
        done.permits = execCount(db, QStringLiteral("INSERT INTO permit (person_id, item, k_id, p_id, category, enter, new, modify, export, price, scope, scope1)"
                                       " SELECT :t, item, k_id, p_id, category, enter, new, modify, export, price, scope, scope1"
                                       " FROM permit WHERE person_id = :s ORDER BY id"),
                                 p, err);
        if (done.permits < 0)
            return false;
        done.references = execCount(db, QStringLiteral("INSERT INTO reference (person_id, item, k_id, p_id, category, scope)"
                                          " SELECT :t, item, k_id, p_id, category, scope FROM reference WHERE person_id = :s ORDER BY id"),
                                    p, err);
        return done.references >= 0;
    });
    if (!ok) {
        if (err)
            err->message = QStringLiteral("复制权限未完成，%1 的权限未作改动：").arg(targetId) + err->message;
        return false;
    }
    if (counts)
        *counts = done;
    return true;
}

// ---- passwords given by the administrator ------------------------------------------------

bool mustChangePassword(const Db &db, const QString &personId)
{
    // An unknown person or a failed query yields an invalid value, which reads as false, so no
    // change is demanded.
    return db.scalar(QStringLiteral("SELECT mustchange FROM person WHERE person_id = :id"), {{QStringLiteral("id"), personId}}).toBool();
}

QString initialPasswordRefusal(const QString &password, const QString &confirm)
{
    // Outer spaces count in neither test: a password of blanks is empty, and "ab " agrees with
    // "ab".
    if (password.trimmed().isEmpty())
        return QStringLiteral("密码不能为空。");
    if (password.trimmed() != confirm.trimmed())
        return QStringLiteral("两次输入的密码不一致，请重新输入。");
    return {};
}

// ---- saving the user window -------------------------------------------------------------------

Dataset *settingsRow(const Db &db, QObject *parent)
{
    // The row is not opened here. Edits stay in the batch until saveAdministration() writes them
    // together with the other datasets.
    auto *row = new Dataset(db, QStringLiteral("adodtstYuqi"), parent);
    row->setSql(QStringLiteral("select * from yuqi"));
    row->setBatch(true);
    row->setUpdateTable(QStringLiteral("yuqi"), {QStringLiteral("ThisYear")});
    return row;
}

// Joins what the window holds with what the database holds, so that the checks can compare the
// state before and after saving. It must run before the batches are written, as the stored
// positions would otherwise already be the new ones.
std::vector<PersonState> personStates(const Db &db, const Dataset &persons, const QStringList &deletedPersonIds)
{
    struct Stored {
        QString name, position;
    };
    // Keyed by the trimmed number in capitals, the same form in which the lookups below search.
    QHash<QString, Stored> stored;
    if (auto q = db.exec(QStringLiteral("SELECT person_id, name, zhiwu FROM person"))) {
        while (q->next())
            stored.insert(q->value(0).toString().trimmed().toUpper(),
                          {q->value(1).toString().trimmed(), q->value(2).toString().trimmed()});
    }
    std::vector<PersonState> out;
    const int idIdx = persons.fieldIndex(QStringLiteral("person_id")), nameIdx = persons.fieldIndex(QStringLiteral("name")),
              posIdx = persons.fieldIndex(QStringLiteral("zhiwu"));
    for (int r = 0; r < persons.recordCount(); ++r) {
        PersonState p;
        p.id = persons.valueAt(r, idIdx).toString().trimmed();
        p.name = persons.valueAt(r, nameIdx).toString().trimmed();
        p.position = persons.valueAt(r, posIdx).toString().trimmed();
        const auto s = stored.constFind(p.id.toUpper());
        // New means that the number is not in the table, so a row whose number was edited in the
        // window also counts as new.
        p.isNew = s == stored.constEnd();
        if (!p.isNew)
            p.storedPosition = s->position;
        out.push_back(p);
    }
    // Deleted persons are added from the stored values and marked as deleted, with the stored
    // position in both position fields. A number that the table does not know, such as a person
    // added and removed before saving, is left out.
    for (const QString &id : deletedPersonIds) {
        const auto s = stored.constFind(id.trimmed().toUpper());
        if (s != stored.constEnd())
            out.push_back({id.trimmed(), s->name, s->position, s->position, false, true});
    }
    return out;
}

QString departmentRefusal(const Db &db, const Dataset &departs, const Dataset &persons)
{
    // kept holds the departments as they will be after saving, storedIds those in the database
    // now; a department in the second set but not in the first is about to be deleted.
    QSet<QString> kept, storedIds;
    const int idIdx = departs.fieldIndex(QStringLiteral("depart_id"));
    for (int r = 0; r < departs.recordCount(); ++r) {
        const QString id = departs.valueAt(r, idIdx).toString().trimmed().toUpper();
        if (id.isEmpty())
            return QStringLiteral("部门编号不能为空。");
        if (kept.contains(id))
            return QStringLiteral("部门编号 %1 重复。").arg(departs.valueAt(r, idIdx).toString().trimmed());
        // The set holds numbers in capitals, so "d1" and "D1" clash, while the message quotes the
        // number as it was typed.
        kept.insert(id);
    }
    if (auto q = db.exec(QStringLiteral("SELECT depart_id FROM depart"))) {
        while (q->next())
            storedIds.insert(q->value(0).toString().trimmed().toUpper());
    }
    const int pDep = persons.fieldIndex(QStringLiteral("depart_id")), pName = persons.fieldIndex(QStringLiteral("name"));
    for (int r = 0; r < persons.recordCount(); ++r) {
        const QString dep = persons.valueAt(r, pDep).toString().trimmed().toUpper();
        // Only the loss of a stored department refuses. With D1 and D2 stored and D1 kept, a
        // person in D2 blocks the save, while a person whose department is empty or in neither set
        // does not.
        if (!dep.isEmpty() && storedIds.contains(dep) && !kept.contains(dep))
            return QStringLiteral("部门 %1 仍有人员（%2），不能删除。")
                .arg(persons.valueAt(r, pDep).toString().trimmed(), persons.valueAt(r, pName).toString().trimmed());
    }
    return {};
}

bool hasPendingEdits(const AdminData &data)
{
    // A row still being edited counts although it has not been posted, otherwise closing the
    // window could lose it without a question. Missing or closed datasets are passed over.
    for (Dataset *d : {data.departs, data.persons, data.settings, data.numbering, data.permits, data.references})
        if (d && d->isOpen() && (d->hasPendingChanges() || d->state() == DsState::Edit || d->state() == DsState::Insert))
            return true;
    // Deleted persons count by themselves, since their rights are removed through this list and
    // not through a dataset.
    return !data.deletedPersonIds.isEmpty();
}

void cancelEdits(const AdminData &data)
{
    for (Dataset *d : {data.departs, data.persons, data.settings, data.numbering, data.permits, data.references})
        if (d && d->isOpen()) {
            // The open row is dropped first, then the posted changes of the batch. The list of
            // deleted persons is not touched, as data is const; until the caller empties it,
            // hasPendingEdits() stays true.
            d->cancel();
            d->cancelBatch();
        }
}

bool saveAdministration(const Db &db, const AdminData &data, const std::map<QString, QString> &initialHashes, DbError *err)
{
    // Edits in progress count as made.
    for (Dataset *d : {data.departs, data.persons, data.settings, data.numbering, data.permits, data.references})
        if (d && d->isOpen() && (d->state() == DsState::Edit || d->state() == DsState::Insert) && !d->post(err))
            return false;
    // The checks read the datasets, which is why the posting above comes first; a row that cannot
    // be posted ends the save before anything is written. Without a persons dataset there is
    // nothing to check here.
    if (data.persons) {
        const std::vector<PersonState> states = personStates(db, *data.persons, data.deletedPersonIds);
        // The checks run from the single person to the whole, and the first refusal wins. Missing
        // or duplicate numbers come first, because the later checks look persons up by number.
        QString refusal = personRefusal(states);
        if (refusal.isEmpty())
            refusal = administratorRefusal(states);
        if (refusal.isEmpty() && data.departs)
            refusal = departmentRefusal(db, *data.departs, *data.persons);
        if (!refusal.isEmpty()) {
            setError(err, refusal);
            return false;
        }
    }
    return inTransaction(db, err, [&] {
        // Departments are written before the persons who refer to them, and persons before their
        // rights. Datasets without changes are skipped, and the first failure undoes those already
        // written.
        for (Dataset *d : {data.numbering, data.departs, data.persons, data.settings, data.permits, data.references})
            if (d && d->isOpen() && d->hasPendingChanges() && !d->updateBatch(err))
                return false;
        // Removes the rights of deleted persons after the batches, so rows that a batch has just
        // written for such a person go as well. The person rows themselves are not deleted by
        // these statements.
        for (const QString &id : data.deletedPersonIds) {
            const QVariantMap p{{QStringLiteral("id"), id}};
            if (!db.exec(QStringLiteral("DELETE FROM permit WHERE person_id = :id"), p, err)
                || !db.exec(QStringLiteral("DELETE FROM reference WHERE person_id = :id"), p, err))
                return false;
        }
        for (const auto &[id, hash] : initialHashes) {
            // This comes after the batches because the row of a new person exists only once the
            // persons have been written. The old password column is emptied, so only the hash
            // remains, and mustchange makes mustChangePassword() answer true for this person.
            const int n = execCount(db, QStringLiteral("UPDATE person SET pwhash = :h, password = NULL, mustchange = :m WHERE person_id = :id"),
                                    {{QStringLiteral("h"), hash}, {QStringLiteral("m"), true}, {QStringLiteral("id"), id}}, err);
            // Exactly one row must match. Zero means an unknown number and needs its own message;
            // for -1 the failed statement has already set err, which must not be overwritten.
            if (n != 1) {
                if (n == 0)
                    setError(err, QStringLiteral("人员 %1 不存在，初始密码未保存。").arg(id));
                return false;
            }
        }
        return true;
    });
}

} // namespace kv::users
