#include "data/database.h"

#include "data/engine/db.h"
#include "data/seed.h"

namespace kv::schema {

// Versions:
// 2: bianma.thisyear, the numbering year of each rule; delivery rows and assortment plans
//    keyed by their contract line (line_id).
// 3: comexcel, the commodity import's column map.
// 4: person.mustchange (a password set by an administrator is changed at the next sign-in);
//    the tax pages of the default rights move under 应收应付管理 and 业务跟单 joins 出货管理.
// 5: contact telephones in their columns: 公司电话 in contactor.htel, 家庭电话 in otel.
// 6: person.pwfails and person.pwfailed, wrong passwords counted per person (added by the
//    generic pass; existing persons start at none).
// 7: sfmx.koukuan, the deduction of a goods payment kept on its row, so that a re-edit
//    moves the purchase contract's 扣款 by the difference only (added by the generic pass;
//    existing rows have none).
// 8: upper-case indexes on the commodities' barcode columns.
// 9: size names keyed by their contract line (size1.line_id); the factory orders' item
//    我的订单 under 我的合同 for every holder of 出口合同.
// 10: indexes for the printouts' picture joins: pricephoto on the quotation and the trimmed
//     upper-case item number, photo on the upper-case item number.
// 11: the verification forms' department (hxdb.DEPART) as wide as the departments' names in
//     the other tables (50).
int currentVersion() { return 11; }

// Version 2: delivery rows and assortment plans belong to a contract line by its id
// (line_id) instead of contract and item, which two lines of one item share. Existing rows
// take the first line of their contract and item.
static bool keyByLine(const Db &db, std::initializer_list<const char *> tables, DbError *err)
{
    const Schema &s = Schema::business();
    const QStringList stored = storedTables(db);
    for (const char *name : tables) {
        const Table *t = s.table(QString::fromLatin1(name));
        if (!t || !stored.contains(t->name.toLower()))
            continue;
        if (!storedColumns(db, t->name).contains(QStringLiteral("line_id"))
            && !runDdl(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                               .arg(sqlName(t->name), s.columnDdl(db.kind(), *t, *t->column(QStringLiteral("line_id")), true)),
                       err))
            return false;
        if (!runDdl(db, QStringLiteral("UPDATE %1 SET line_id = (SELECT min(c.id) FROM cdetails c"
                                       " WHERE c.cntr_id = %1.cntr_id AND c.gsitem = %1.gsitem) WHERE line_id IS NULL")
                            .arg(sqlName(t->name)), err))
            return false;
    }
    return true;
}

static bool keySatellitesByLine(const Db &db, DbError *err) { return keyByLine(db, {"cntrdelivery", "astplan"}, err); }

// Version 4: the tax pages of the default rights sat under the tax group, which the
// navigation never shows; they move under 应收应付管理. Persons who hold 出货管理 get the
// follow-up page 业务跟单 below it, with that group's rights.
static bool placeForgottenPages(const Db &db, DbError *err)
{
    if (!storedTables(db).contains(QStringLiteral("permit")))
        return true;
    const QVariantMap tax{{QStringLiteral("g"), QStringLiteral("应收应付")},
                          {QStringLiteral("i1"), QStringLiteral("出口退税金额")}, {QStringLiteral("i2"), QStringLiteral("进项申报明细")},
                          {QStringLiteral("i3"), QStringLiteral("出口申报明细")}, {QStringLiteral("i4"), QStringLiteral("退税申报明细总览")}};
    if (!db.exec(QStringLiteral("UPDATE permit SET p_id = 42, category = :g WHERE p_id = 470 AND item IN (:i1, :i2, :i3, :i4)"),
                 tax, err))
        return false;
    return db.exec(QStringLiteral("INSERT INTO permit (person_id, item, k_id, p_id, category, enter, new, modify, export, price, scope, scope1)"
                                  " SELECT g.person_id, :item, 410, 35, g.category, g.enter, g.new, g.modify, g.export, g.price, g.scope, NULL"
                                  " FROM permit g WHERE g.k_id = 35 AND g.item = :group AND NOT EXISTS"
                                  " (SELECT 1 FROM permit p WHERE p.person_id = g.person_id AND (p.item = :item OR p.k_id = 410))"),
                   {{QStringLiteral("item"), QStringLiteral("业务跟单")}, {QStringLiteral("group"), QStringLiteral("出货管理")}}, err)
        .has_value();
}

// Version 5: the contact window stored the office telephone (公司电话) in `otel` and the home
// telephone (家庭电话) in `htel`, the reverse of the table's meaning; the two trade places in
// every stored contact. (Both databases read the old values on the right of one UPDATE.)
static bool swapContactTelephones(const Db &db, DbError *err)
{
    if (!storedTables(db).contains(QStringLiteral("contactor")))
        return true;
    return db.exec(QStringLiteral("UPDATE contactor SET htel = otel, otel = htel"), {}, err).has_value();
}

// Version 3: the commodity import's column map `comexcel`, with its 32 default rows.
static bool addCommodityColumnMap(const Db &db, DbError *err)
{
    const Table *t = Schema::business().table(QStringLiteral("comexcel"));
    if (!storedTables(db).contains(QStringLiteral("comexcel")) && !runAll(db, Schema::business().tableDdl(db.kind(), *t), err))
        return false;
    if (db.scalar(QStringLiteral("SELECT count(*) FROM comexcel")).toInt() > 0)
        return true;
    return seed::insertCommodityColumnMap(db, err);
}

// Version 8: the barcode look-up compares upper-case text; both barcode columns get an index
// on it (new databases make them from the declaration).
static bool indexBarcodes(const Db &db, DbError *err)
{
    for (const char *column : {"codebar1", "codebar2"})
        if (!db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS commodity_%1_upper ON commodity (upper(%1))").arg(QString::fromLatin1(column)), {}, err))
            return false;
    return true;
}

// Version 9: the size names of a line belong to it by its id (size1.line_id), as the delivery
// rows and plans did in version 2; existing rows take the first line of their contract and
// item. The factory orders get their own item 我的订单 under 我的合同: every person who
// holds 出口合同 gets it with the same rights.
static bool keySizesByLineAndGrantOrders(const Db &db, DbError *err)
{
    if (!keyByLine(db, {"size1"}, err))
        return false;
    if (!storedTables(db).contains(QStringLiteral("permit")))
        return true;
    return db.exec(QStringLiteral("INSERT INTO permit (person_id, item, k_id, p_id, category, enter, new, modify, export, price, scope, scope1)"
                                  " SELECT g.person_id, :item, 33, 12, g.category, g.enter, g.new, g.modify, g.export, g.price, g.scope, g.scope1"
                                  " FROM permit g WHERE g.item = :source AND NOT EXISTS"
                                  " (SELECT 1 FROM permit p WHERE p.person_id = g.person_id AND (p.item = :item OR p.k_id = 33))"),
                   {{QStringLiteral("item"), QStringLiteral("我的订单")}, {QStringLiteral("source"), QStringLiteral("出口合同")}}, err)
        .has_value();
}

// Version 10: the printouts join lines to their picture rows by the upper-case item number,
// which no index served: a quotation of 1,000 lines read its picture rows a million times.
// Both get an index on that form (new databases make them from the declaration).
static bool indexPictureJoins(const Db &db, DbError *err)
{
    const QStringList stored = storedTables(db);
    if (stored.contains(QStringLiteral("pricephoto"))
        && !db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS pricephoto_item_upper ON pricephoto (pricelist_id, upper(trim(gsitem)))"), {}, err))
        return false;
    return !stored.contains(QStringLiteral("photo"))
        || db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS photo_bianhao_upper ON photo (upper(bianhao))"), {}, err).has_value();
}

// Version 11: hxdb.DEPART widens from 10 to 50 characters. The embedded database keeps text
// without a width; the server's column type changes.
static bool widenFormDepartment(const Db &db, DbError *err)
{
    if (!db.isServer() || !storedTables(db).contains(QStringLiteral("hxdb")))
        return true;
    return runDdl(db, QStringLiteral("ALTER TABLE hxdb ALTER COLUMN depart TYPE varchar(50)"), err);
}

const std::vector<MigrationStep> &migrationSteps()
{
    // Steps that the generic pass cannot do (renames, moved data, new default rows) go here,
    // one per version.
    static const std::vector<MigrationStep> steps{
        {2, keySatellitesByLine}, {3, addCommodityColumnMap}, {4, placeForgottenPages}, {5, swapContactTelephones}, {8, indexBarcodes},
        {9, keySizesByLineAndGrantOrders}, {10, indexPictureJoins}, {11, widenFormDepartment}};
    return steps;
}

SchemaSetup businessSetup()
{
    return {&Schema::business(), currentVersion(), migrationSteps(),
            [](const Db &db, const QString &password, DbError *err) { return seed::insertDefaults(db, password, err); }};
}

int storedVersion(const Db &db) { return storedSchemaVersion(db); }

bool createDatabase(const Db &db, DbError *err, const QString &adminPassword)
{
    const QString password = adminPassword.isEmpty() ? qEnvironmentVariable("KORVALIS_ADMIN_PASSWORD") : adminPassword;
    return createSchema(db, businessSetup(), password, err);
}

bool ensureSchema(const Db &db, DbError *err) { return upgradeSchema(db, businessSetup(), err); }

} // namespace kv::schema
