/*
 * Writes chosen goods-list rows into the commodity table within one transaction. ListRun::run()
 * brings the rows into the common line shape with catalogueLineOfListRow(), drops those without an
 * item number, reads the tax figures and calls update() for each line, which creates or edits one
 * commodity and, for quoted goods, goes on to carryPictures(). A false return stops the loop, and
 * finishCatalogueRun() then gets the transaction, the success flag and the error. The functions on
 * page codes and boxes tell a caller what a list may update, and run() uses the same page test.
 */
#include "linesources/pricecomupdate.h"

#include "data/databusiness.h"
#include "data/engine/allornothing.h"
#include "data/engine/dataset.h"
#include "data/engine/progresssink.h"
#include "data/rules/commodityrules.h"
#include "data/rules/commodityupdate.h"
#include "platform/picture/picture.h"

#include <QDate>

namespace kv::linesources {

namespace {

constexpr int kQuoted = 102, kExportGoods = 104, kPurchaseGoods = 105;
// The quoted goods list names its columns in Chinese: line column → list column.
const std::pair<const char *, const char *> kQuotedColumns[] = {
    {"gsitem", "公司货号"}, {"gcitem", "工厂货号"}, {"khitem", "客户货号"}, {"commodity", "英文商品名称"},
    {"description", "英文品名描述"}, {"description_c", "中文品名描述"}, {"commodity_c", "中文商品名称"}, {"unit", "单位"},
    {"curency", "货币"}, {"unitprice", "单价"}, {"gcprice", "采购单价"}, {"pricelist_id", "报价单号"}};
// Columns looked for under the same name on all pages; a list that lacks one simply does not
// supply it. unitprice is left out on purpose, because its meaning depends on the page.
const char *const kSameNames[] = {"gsitem", "gcitem", "khitem", "commodity", "description", "description_c", "commodity_c", "unit",
                                  "punit", "curency", "length", "width", "height", "grsctn", "netctn", "qtyctn"};

// An invalid result stands for a missing column, which the callers test with isValid().
QVariant column(const QVariantMap &row, const QString &name) { return rules::lineColumn(row, name); }

// Holds the state of a single run. The counters and result_ are never reset, so each run needs a
// new object.
class ListRun {
public:
    // Without the business module ctx_ keeps its default value.
    ListRun(const Db &db, const ListUpdateRequest &request, ProgressSink *progress) : db_(db), r_(request), progress_(progress)
    {
        if (dtmdlBusiness)
            ctx_ = dtmdlBusiness->ruleContext();
    }
    ComUpdateResult run();

private:
    bool update(const QVariantMap &line, DbError *err);
    bool carryPictures(const QVariantMap &line, const QString &key, DbError *err);

    Db db_;
    // A reference, not a copy: the request must outlive the run.
    const ListUpdateRequest &r_;
    ProgressSink *progress_;
    rules::RuleContext ctx_;
    // Both stay 0 when yuqi has no row.
    double taxrate_ = 0, addtax_ = 0;
    // Item numbers in upper case, so "ab1" and "AB1" count as one commodity.
    QSet<QString> created_, updated_;
    ComUpdateResult result_;
};

// Creates or edits the commodity of one line. The ticked values are set after the defaults, so
// they win on a new commodity too. Returns false with err set by the failing step, which ends the
// whole run.
bool ListRun::update(const QVariantMap &line, DbError *err)
{
    const QString key = column(line, QStringLiteral("gsitem")).toString().trimmed();
    Dataset commodity(db_);
    rules::installCommodityRules(commodity, ctx_);
    commodity.setSql(QStringLiteral("select * from commodity where bianhao=:k"));
    commodity.setParam(QStringLiteral("k"), key);
    if (!commodity.open(err))
        return false;
    // Must be read before append(), after which the dataset is no longer empty.
    const bool created = commodity.isEmpty();
    const QString currency = column(line, QStringLiteral("curency")).toString().trimmed();
    if (created) {
        commodity.append();
        const QVariantMap person{{QStringLiteral("depart"), r_.depart}, {QStringLiteral("salesman"), r_.salesman}};
        // The packing unit goes into a copy, so the update plan further down, which reads line,
        // does not see it as a value from the list.
        QVariantMap facts = line;
        facts.insert(QStringLiteral("packunit"), QStringLiteral("CTN"));
        for (const auto &w : rules::newCommodityValues({.kind = 2, .header = person, .line = facts, .currency = currency,
                                                        .taxrate = taxrate_, .addtax = addtax_, .today = QDate::currentDate()}))
            commodity.setValue(w.column, w.value);
        // A new commodity takes the row's names, the Chinese and English ones also as its
        // customs names.
        const std::pair<const char *, const char *> names[] = {
            {"description_c", "description_c"}, {"中文报关品名", "description_c"}, {"commodity", "commodity"},
            {"英文报关品名", "commodity"},      {"commodity_c", "commodity_c"},   {"description", "description"}};
        // A column the row lacks is skipped, leaving whatever newCommodityValues() gave.
        for (const auto &[to, from] : names)
            if (const QVariant v = column(line, QString::fromUtf8(from)); v.isValid())
                commodity.setValue(QString::fromUtf8(to), v);
    } else {
        commodity.edit();
        // Set for an existing commodity even when no ticked box changes a value.
        commodity.setValue(QStringLiteral("updatedate"), QDate::currentDate());
    }
    // Compared after the branch above, so a new commodity is judged by the currency it has just
    // received.
    const bool sameCurrency = rules::priceCurrencyMatches(currency, commodity.str(QStringLiteral("curency")));
    // Notes the item numbers whose price was not taken over because the currencies differ. It
    // needs the price box ticked and a price other than 0, and lists a number once even if several
    // rows name it.
    if (!sameCurrency && r_.boxes.contains(rules::kUnitPriceBox) && column(line, QStringLiteral("unitprice")).toDouble() != 0
        && !result_.priceKept.contains(key))
        result_.priceKept.append(key);
    for (const auto &w : rules::commodityUpdatePlan({.kind = 2, .ticked = r_.boxes, .priceCurrencyMatches = sameCurrency}, line))
        commodity.setValue(w.column, w.value);
    if (!commodity.post(err))
        return false;
    (created ? created_ : updated_).insert(key.toUpper());
    // The pictures follow once the commodity itself is posted. Their key is read back from the
    // commodity, so the picture row carries the number as stored there, not as spelled in the
    // list.
    if (r_.pageCode == kQuoted && r_.boxes.contains(rules::kPictureBox))
        return carryPictures(line, commodity.str(QStringLiteral("bianhao")), err);
    return true;
}

// The quoted row's main picture and "图片二" into the commodity's picture row, with a new
// thumbnail; without a picture row of the quotation nothing changes.
bool ListRun::carryPictures(const QVariantMap &line, const QString &key, DbError *err)
{
    // A separate error tells a failed read from a quotation without a picture row: the first stops
    // the run, the second counts as success.
    DbError readErr;
    const auto source = db_.firstRow(QStringLiteral("select photo, 图片二 from pricephoto where pricelist_id=:q and gsitem=:g"),
                                     {{QStringLiteral("q"), column(line, QStringLiteral("pricelist_id")).toString().trimmed()},
                                      {QStringLiteral("g"), column(line, QStringLiteral("gsitem")).toString().trimmed()}},
                                     &readErr);
    if (!source) {
        if (readErr.isSet())
            *err = readErr;
        return !readErr.isSet();
    }
    Dataset photo(db_);
    photo.setSql(QStringLiteral("select * from photo where bianhao=:k"));
    photo.setParam(QStringLiteral("k"), key);
    if (!photo.open(err))
        return false;
    if (photo.isEmpty()) {
        photo.append();
        photo.setValue(QStringLiteral("bianhao"), key);
    } else {
        photo.edit();
    }
    // A null that still has the byte array type, for clearing a binary column.
    const QVariant noPicture{QMetaType(QMetaType::QByteArray)};
    // Both slots are overwritten, so a slot empty in the quotation also clears the commodity's
    // picture there.
    for (const char *slot : {"photo", "图片二"}) {
        const QVariant v = column(*source, QString::fromUtf8(slot));
        photo.setValue(QString::fromUtf8(slot), v.isValid() && !v.isNull() ? v : noPicture);
    }
    // Without a main picture the thumbnail is cleared. If no thumbnail can be made, smallphoto is
    // not touched, the main picture is still saved and the item number is reported; the run goes
    // on.
    const QByteArray main = column(*source, QStringLiteral("photo")).toByteArray();
    if (main.isEmpty())
        photo.setValue(QStringLiteral("smallphoto"), noPicture);
    else if (const auto thumb = picture::thumbnail(main))
        photo.setValue(QStringLiteral("smallphoto"), *thumb);
    else if (!result_.pictureErrors.contains(key))
        result_.pictureErrors.append(key);
    return photo.post(err);
}

ComUpdateResult ListRun::run()
{
    QList<QVariantMap> lines;
    // Rows with a blank item number are dropped before counting: 5 chosen rows with one blank give
    // a ticked count of 4.
    for (const QVariantMap &row : r_.rows)
        if (QVariantMap l = catalogueLineOfListRow(r_.pageCode, row); !column(l, QStringLiteral("gsitem")).toString().trimmed().isEmpty())
            lines.append(l);
    result_.ticked = int(lines.size());
    // Both refusals return before a transaction is opened.
    if (!listUpdatesCatalogue(r_.pageCode) || lines.isEmpty()) {
        result_.message = listUpdatesCatalogue(r_.pageCode) ? QStringLiteral("请先选定商品") : QStringLiteral("该列表不能更新商品资料。");
        return result_;
    }
    DbError err;
    Transaction tx(db_);
    // If the transaction did not start, ok is false and the loop below handles no line.
    bool ok = tx.ok();
    // A missing row is accepted and leaves both rates at 0; a read error stops the run before the
    // first line.
    if (const auto row = db_.firstRow(QStringLiteral("select taxrate, addtax from yuqi"), {}, &err)) {
        taxrate_ = row->value(QStringLiteral("taxrate")).toDouble();
        addtax_ = row->value(QStringLiteral("addtax")).toDouble();
    } else {
        ok = ok && !err.isSet();
    }
    {
        // This block closes before finishCatalogueRun() is given the transaction.
        AllOrNothing whole(db_);
        if (progress_)
            progress_->start(QStringLiteral("正在更新商品资料..."), int(lines.size()));
        for (int i = 0; ok && i < lines.size(); ++i) {
            ok = update(lines.at(i), &err);
            // Progress is reported after the line is done, so a cancel on the last of 4 lines
            // still counts as a cancel. It leaves err unset, and cancelled tells it from a
            // failure.
            if (ok && progress_ && !progress_->step(i + 1)) {
                result_.cancelled = true;
                ok = false;
            }
        }
        if (progress_)
            progress_->finish();
    }
    result_.created = int(created_.size());
    // A commodity created by one row and edited by a later one counts as created only. If the new
    // "AB1" comes twice, both sets hold it, and the result is 1 created and 0 updated.
    result_.updated = int((updated_ - created_).size());
    finishCatalogueRun(db_, tx, ok, err, result_);
    return result_;
}

} // namespace

bool listUpdatesCatalogue(int pageCode) { return pageCode == kQuoted || pageCode == kExportGoods || pageCode == kPurchaseGoods; }

// The unit price box lies outside the ranges because it depends on the page. A number that no test
// names falls through to the last line: box 13 on page 102 is not the picture box, so it is not
// shown.
bool listUpdateBoxShown(int pageCode, int box)
{
    if (!listUpdatesCatalogue(pageCode))
        return false;
    if ((box >= 1 && box <= 6) || (box >= 8 && box <= 12) || box == 15)
        return true;
    if (box == rules::kUnitPriceBox)
        return pageCode != kPurchaseGoods;
    if (box == 23)
        return pageCode != kExportGoods;
    return box == rules::kPictureBox && pageCode == kQuoted;
}

bool listUpdateBoxTickedAtStart(int box) { return box != 1 && box != 2; }

// The page decides what unitprice means. A purchase row with unitprice 3.2 gives a line with
// gcprice 3.2 and no unitprice, so it cannot reach the export price.
QVariantMap catalogueLineOfListRow(int pageCode, const QVariantMap &row)
{
    QVariantMap line;
    // Inserts nothing for a missing column, so the line never gets an invalid value and an earlier
    // one under the same name stays.
    auto take = [&](const QString &to, const QString &from) {
        if (const QVariant v = column(row, from); v.isValid())
            line.insert(to, v);
    };
    for (const char *name : kSameNames)
        take(QString::fromUtf8(name), QString::fromUtf8(name));
    if (pageCode == kQuoted) {
        // Runs after the shared names, so where a quoted row has both spellings the Chinese column
        // wins.
        for (const auto &[to, from] : kQuotedColumns)
            take(QString::fromUtf8(to), QString::fromUtf8(from));
    } else if (pageCode == kExportGoods) {
        take(QStringLiteral("unitprice"), QStringLiteral("unitprice")); // the export price
    } else if (pageCode == kPurchaseGoods) {
        take(QStringLiteral("gcprice"), QStringLiteral("unitprice"));   // the purchase price
    }
    // Just quoted rows keep punit; for the two contract lists the plan finds no such column.
    if (pageCode != kQuoted)
        line.remove(QStringLiteral("punit"));
    return line;
}

// The caller's request lives until this returns, which keeps the reference inside ListRun valid.
ComUpdateResult runListCatalogueUpdate(const Db &db, const ListUpdateRequest &request, ProgressSink *progress)
{
    ListRun run(db, request, progress);
    return run.run();
}

} // namespace kv::linesources
