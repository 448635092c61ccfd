/*
 * Refreshes the ticked lines of a document from the `commodity` table in two phases, reading first
 * and writing after. The ticked lines yield distinct item numbers, the commodities are read in
 * groups into a map keyed by upper-case item number, and that map is then copied into the lines.
 * Because no line takes catalogue values until the last group is in, a stop or a failed read
 * leaves those columns as they were. The final write goes through `HeldLines`, which is handed the
 * picture copy as an extra step when pictures are wanted. Box order ties the parts together:
 * ticks, plan columns and read values are all matched by position.
 */
#include "quotations/refresh/refreshcom.h"

#include "data/engine/dataset.h"
#include "data/engine/keyedread.h"
#include "quotations/pricecalc/heldlines.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace kv::quotations {

namespace {

// The commodities a group read at a time: a few dozen keys a statement.
constexpr int kGroup = 64;
// The items whose pictures one statement copies.
constexpr int kPictureGroup = 200;

// The result of the read phase. Each value list follows the order of the plan's columns, so
// position c here belongs to `plan.columns[c]`.
struct Found {
    QHash<QString, QVariantList> byItem; // upper-case item number → the plan's columns
};

// The distinct item numbers of the ticked lines.
QStringList tickedItems(Dataset &lines)
{
    // Both field positions are looked up once, and the values are read by row, so this scan does
    // not move the current line.
    const int tick = lines.fieldIndex(QStringLiteral("update_new"));
    const int item = lines.fieldIndex(QStringLiteral("gsitem"));
    QStringList keys;
    QSet<QString> seen;
    const int n = lines.recordCount();
    for (int i = 0; i < n; ++i) {
        if (!lines.valueAt(i, tick).toBool())
            continue;
        const QString g = lines.valueAt(i, item).toString().trimmed();
        // Duplicates are found ignoring case, but the first spelling met is the one kept: lines
        // with "ab1", "AB1" and "C2" give the keys "ab1" and "C2". Blank item numbers are dropped.
        if (!g.isEmpty() && !seen.contains(g.toUpper())) {
            seen.insert(g.toUpper());
            keys << g;
        }
    }
    return keys;
}

// Returns false only for a failed read. A stop asked for by `progress` returns true with
// `*stopped` set, so the caller must test both. With no keys the loop does not run and `progress`
// is not called.
bool readCommodities(const Db &db, const QStringList &keys, const QStringList &columns, const RefreshProgress &progress,
                     Found *found, bool *stopped, DbError *err)
{
    // The item number leads the select list and the plan's columns follow in order. With the
    // columns unit and color, a result row holds the place in field 0, bianhao in 1, unit in 2 and
    // color in 3.
    QStringList select{QStringLiteral("t.bianhao")};
    for (const QString &c : columns)
        select << QStringLiteral("t.") + c;
    const KeyedRead read(db.isServer(), select.join(QLatin1Char(',')), QStringLiteral("commodity"), QStringLiteral("bianhao"), kGroup);
    for (int from = 0; from < keys.size(); from += kGroup) {
        const QStringList group = keys.mid(from, kGroup);
        const bool ok = read.read(db, group, [&](int place, const QSqlQuery &q) {
            QVariantList values;
            for (int c = 0; c < columns.size(); ++c)
                values << q.value(c + 2); // after the place and the item number
            // The key is the number as the line spelled it, found through its place in the group,
            // not the spelling stored in the table. A second row for the same item would replace
            // the first.
            found->byItem.insert(group.value(place).toUpper(), values);
        }, err);
        if (!ok)
            return false;
        // Progress counts keys, not lines. With 130 keys the calls report 64, 128 and 130, as the
        // last group holds only two. A stop on the last call still counts as a stop.
        if (progress && !progress(int(from + group.size()), int(keys.size()))) {
            *stopped = true;
            return true;
        }
    }
    return true;
}

// Gives a value the type its line column expects. A number column gets a double, with NULL or
// unreadable text becoming 0; a text column gets a string, with NULL becoming an empty one.
QVariant asColumn(const QVariant &v, bool number)
{
    return number ? QVariant(v.toDouble()) : QVariant(v.isNull() ? QString() : v.toString());
}

// Copies the found columns into the ticked lines; the items refreshed in `items`.
int copyColumns(Dataset &lines, const RefreshPlan &plan, const Found &found, QStringList *items)
{
    // Works out once per plan column whether it is numeric, in step with `plan.columns`. A column
    // that no box names is treated as text.
    QList<bool> numbers;
    for (const QString &c : plan.columns) {
        bool number = false;
        for (const RefreshBox &b : refreshBoxes())
            if (b.column == c)
                number = b.number;
        numbers << number;
    }
    // The loop below moves the current line, so its position is remembered and restored at the
    // end. The guard lives until the function returns and so covers that last move too.
    const int keep = lines.recNo();
    int refreshed = 0;
    Dataset::ControlsDisabled quiet(lines);
    const int n = lines.recordCount();
    for (int i = 0; i < n; ++i) {
        lines.moveTo(i);
        if (!lines.flag(QStringLiteral("update_new")))
            continue;
        const QString g = lines.str(QStringLiteral("gsitem"));
        const auto it = found.byItem.constFind(g.toUpper());
        // A line whose commodity was not found keeps its values, and its item stays out of
        // `items`, so its pictures are left alone as well.
        if (it == found.byItem.constEnd())
            continue;
        for (int c = 0; c < plan.columns.size(); ++c)
            lines.setValue(plan.columns[c], asColumn(it->value(c), numbers[c]));
        lines.post();
        // Lines are counted here, items are collected below: two lines of one item add 2 to the
        // count but only one entry to `items`.
        ++refreshed;
        if (!items->contains(g, Qt::CaseInsensitive))
            *items << g;
    }
    if (keep >= 0)
        lines.moveTo(keep);
    return refreshed;
}

// The quotation's picture row of each item takes the commodity's main picture, thumbnail and
// second picture (of its first picture row); an item without a row gets one; an item without
// pictures keeps its row. Two statements a group of items, the pictures copied by the database.
bool copyPictures(const Db &db, const QString &documentNo, const QStringList &items, DbError *err)
{
    for (int from = 0; from < items.size(); from += kPictureGroup) {
        const QStringList group = items.mid(from, kPictureGroup);
        // The parameters are shared by both statements of the group. Three items give the list
        // ":g0,:g1,:g2" with the values bound under g0 to g2, so item numbers never become part of
        // the SQL text.
        QVariantMap p{{QStringLiteral("doc"), documentNo}};
        QStringList names;
        for (int i = 0; i < group.size(); ++i) {
            names << QStringLiteral(":g%1").arg(i);
            p.insert(QStringLiteral("g%1").arg(i), group[i]);
        }
        const QString in = names.join(QLatin1Char(','));
        // The first picture row of an item (its lowest id).
        const QString first = QStringLiteral("f.id=(select min(id) from photo where bianhao=f.bianhao)");
        // Existing rows are updated before missing ones are inserted, so freshly inserted rows are
        // not written twice. The closing `exists` matters: without it, an item that has no `photo`
        // row would get NULL from all three subselects and lose its pictures.
        if (!db.exec(QStringLiteral("update pricephoto set photo=(select f.photo from photo f where f.bianhao=pricephoto.gsitem and %1),"
                                    " smallphoto=(select f.smallphoto from photo f where f.bianhao=pricephoto.gsitem and %1),"
                                    " 图片二=(select f.图片二 from photo f where f.bianhao=pricephoto.gsitem and %1)"
                                    " where pricelist_id=:doc and gsitem in (%2)"
                                    " and exists (select 1 from photo f where f.bianhao=pricephoto.gsitem)")
                         .arg(first, in),
                     p, err))
            return false;
        // The `not exists` limits this to items that have no row in this document yet, and the
        // lowest-id condition keeps it to one new row per item even when `photo` holds several.
        if (!db.exec(QStringLiteral("insert into pricephoto (pricelist_id,gsitem,photo,smallphoto,图片二)"
                                    " select :doc,f.bianhao,f.photo,f.smallphoto,f.图片二 from photo f where f.bianhao in (%2) and %1"
                                    " and not exists (select 1 from pricephoto q where q.pricelist_id=:doc and q.gsitem=f.bianhao)")
                         .arg(first, in),
                     p, err))
            return false;
    }
    return true;
}

} // namespace

// The position in this list is a contract: `kPictureBox`, `kSelectAllBoxes` and the `ticked` list
// of refreshPlan() all count in it. Inserting or moving an entry means adjusting those constants.
// Index 20, the pictures, is the only entry without a column.
const QList<RefreshBox> &refreshBoxes()
{
    static const QList<RefreshBox> boxes{
        {QStringLiteral("客户货号"), QStringLiteral("khitem")},      {QStringLiteral("工厂货号"), QStringLiteral("gcitem")},
        {QStringLiteral("英文商品名称"), QStringLiteral("commodity")}, {QStringLiteral("英文品名描述"), QStringLiteral("description")},
        {QStringLiteral("中文商品名称"), QStringLiteral("commodity_c")}, {QStringLiteral("中文品名描述"), QStringLiteral("description_c")},
        {QStringLiteral("数量单位"), QStringLiteral("unit")},         {QStringLiteral("包装单位"), QStringLiteral("packunit")},
        {QStringLiteral("包装描述"), QStringLiteral("package")},      {QStringLiteral("每箱数量"), QStringLiteral("qtyctn"), true},
        {QStringLiteral("外箱长"), QStringLiteral("length"), true},   {QStringLiteral("外箱宽"), QStringLiteral("width"), true},
        {QStringLiteral("外箱高"), QStringLiteral("height"), true},   {QStringLiteral("每箱毛重"), QStringLiteral("grsctn"), true},
        {QStringLiteral("每箱净重"), QStringLiteral("netctn"), true}, {QStringLiteral("颜色"), QStringLiteral("color")},
        {QStringLiteral("内盒数量"), QStringLiteral("inner"), true},  {QStringLiteral("HS编码"), QStringLiteral("hscode")},
        {QStringLiteral("公司条形码"), QStringLiteral("codebar1")},   {QStringLiteral("客户条形码"), QStringLiteral("codebar2")},
        {QStringLiteral("产品图片"), QString()},                      {QStringLiteral("规格型号"), QStringLiteral("型号")},
        {QStringLiteral("材料"), QStringLiteral("material")},         {QStringLiteral("重量"), QStringLiteral("weight")},
    };
    return boxes;
}

RefreshKind refreshKindFor(int moduleCode)
{
    switch (moduleCode) {
    case 2:
    case 20:
        return {.pictures = true, .tickAll = true};
    case 4:
        return {.pictures = false, .tickAll = true};
    default:
        return {};
    }
}

// Lines already ticked are skipped, so they do not gain a pending edit for nothing.
void tickAllLines(Dataset &lines)
{
    editEveryLine(lines, [](Dataset &line) {
        if (!line.flag(QStringLiteral("update_new")))
            line.setValue(QStringLiteral("update_new"), true);
    });
}

RefreshPlan refreshPlan(const QList<bool> &ticked, bool kindHasPictures, const QString &documentNo)
{
    RefreshPlan plan;
    plan.documentNo = documentNo;
    const QList<RefreshBox> &boxes = refreshBoxes();
    // Stops at the shorter of the two lists, so missing ticks count as not ticked and surplus ones
    // are ignored.
    for (int i = 0; i < boxes.size() && i < ticked.size(); ++i) {
        if (!ticked[i])
            continue;
        // The picture box has to be kept out of `columns`: its empty column name would end up in
        // the select list as a bare "t.".
        if (i == kPictureBox)
            plan.pictures = kindHasPictures;
        else
            plan.columns << boxes[i].column;
    }
    return plan;
}

RefreshOutcome refreshFromCatalogue(Dataset &lines, HeldLines &held, const RefreshPlan &plan, const RefreshProgress &progress,
                                    DbError *err, int *refreshed)
{
    if (refreshed)
        *refreshed = 0;
    if (!lines.isOpen())
        return RefreshOutcome::Failed;
    // An edit still open on the current line is posted before the lines are scanned and moved
    // through. If it cannot be posted, nothing has been read or copied yet.
    if ((lines.state() == DsState::Edit || lines.state() == DsState::Insert) && !lines.post(err))
        return RefreshOutcome::Failed;
    const QStringList keys = tickedItems(lines);
    Found found;
    bool stopped = false;
    if (!readCommodities(lines.db(), keys, plan.columns, progress, &found, &stopped, err))
        return RefreshOutcome::Failed;
    if (stopped)
        return RefreshOutcome::Cancelled;
    QStringList items;
    const int n = copyColumns(lines, plan, found, &items);
    const Db &db = lines.db();
    const bool pictures = plan.pictures && !items.isEmpty();
    // The picture step captures locals by reference, so it must run before this function returns.
    // Without pictures, or when no line was refreshed, an empty function is passed instead.
    if (!held.write(err, pictures ? std::function<bool(DbError *)>([&](DbError *e) { return copyPictures(db, plan.documentNo, items, e); })
                                  : std::function<bool(DbError *)>()))
        return RefreshOutcome::Failed;
    // The count is handed out only after the write succeeded; on every other way out it stays at
    // the 0 set at the start.
    if (refreshed)
        *refreshed = n;
    return RefreshOutcome::Done;
}

} // namespace kv::quotations
