/*
 * Carries the goods of an open document into the commodity catalogue and, depending on options and
 * document kind, into pictures, contract lines and supplier prices. A pending edit is posted
 * first, then the document rows are copied and given to one Run, which works through catalogue,
 * contracts and suppliers in that order within one transaction. A database error or a cancel makes
 * a step return false, and the later steps are skipped. The closing function then commits or words
 * the reason for failure, using the counts and lists the steps gathered in the shared result.
 */
#include "linesources/comupdate.h"

#include "data/databusiness.h"
#include "data/engine/allornothing.h"
#include "data/engine/dataset.h"
#include "data/engine/progresssink.h"
#include "data/rules/commodityrules.h"
#include "data/rules/commodityupdate.h"
#include "data/rules/shippingline.h"
#include "data/rules/utils.h"
#include "forms/changeguard.h"
#include "platform/picture/picture.h"

#include <QHash>
#include <QMap>

namespace kv::linesources {

namespace {

// Commodities read by one statement.
constexpr int kGroupRows = 64;
// Each name is read from the source row and written to the photo table under the same name, so a
// new slot needs that column in dayang, pricephoto and photo.
const char *const kPictureSlots[] = {"photo", "图片二", "图片三", "图片四", "图片五"};

// A copy of one document row, so the run does not depend on the dataset's current record. The item
// number is trimmed, and readLines lets none through empty.
struct Line {
    QVariantMap values;
    QString gsitem;
    bool ticked = false;
};

QVariantMap rowValues(const Dataset &ds, int row)
{
    QVariantMap out;
    for (int i = 0; i < ds.fieldCount(); ++i)
        out.insert(ds.fieldDef(i).name, ds.valueAt(row, i));
    return out;
}

// Unticked rows are kept because supplier prices are recorded for them as well. A row with a blank
// item number is dropped, since there is nothing to look it up by.
QList<Line> readLines(Dataset &lines)
{
    QList<Line> out;
    const int n = lines.recordCount();
    for (int r = 0; r < n; ++r) {
        Line l;
        l.values = rowValues(lines, r);
        l.gsitem = rules::lineColumn(l.values, QStringLiteral("gsitem")).toString().trimmed();
        l.ticked = rules::lineColumn(l.values, QStringLiteral("update_new")).toBool();
        if (!l.gsitem.isEmpty())
            out.append(l);
    }
    return out;
}

// The cause is appended only when the error is not marked as explained. If no text results, the
// general update error stands in, so the user never sees an empty reason.
QString errorText(const DbError &err)
{
    QString text = err.message;
    if (!err.cause.isEmpty() && !err.explained)
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + err.cause;
    return text.isEmpty() ? Dataset::updateErrorText() : text;
}

// One update from start to end. Counters, key maps and result build up in the members and are not
// reset, so an object serves a single run; the target is held by reference and must outlive it.
class Run {
public:
    // The target must have a lines dataset, because the connection is taken from it in the
    // initializer list.
    Run(LineTarget &target, const ComUpdateOptions &options, ProgressSink *progress)
        : target_(target), options_(options), progress_(progress), db_(target.lines()->db()), kind_(target.documentKind())
    {
        document_ = target.document();
        // A document without an open, filled header is accepted; header_ then stays an empty map.
        if (Dataset *h = target.header(); h && h->isOpen() && !h->isEmpty())
            header_ = rowValues(*h, h->recNo());
        // Read once, so a run that passes midnight still stamps one date on its commodities.
        today_ = QDate::currentDate();
        if (dtmdlBusiness)
            ctx_ = dtmdlBusiness->ruleContext();
    }

    ComUpdateResult run(const QList<Line> &lines);

private:
    // Counts one finished line and asks the sink whether to go on. The cancelled flag is what
    // later distinguishes this false from a database error, since no error is set here.
    bool step()
    {
        ++done_;
        if (progress_ && !progress_->step(done_)) {
            result_.cancelled = true;
            return false;
        }
        return true;
    }
    bool readSettings(DbError *err);
    bool updateGroup(const QList<Line> &group, DbError *err);
    void applyLine(Dataset &commodity, const Line &line, bool created);
    bool carryPictures(const Line &line, const QString &commodityKey, DbError *err);
    bool recordSupplierPrice(const Line &line, DbError *err);
    // The document lines bound for one contract, gathered so that its rows and total are handled
    // in one pass.
    struct ContractPush {
        QString contract;
        bool exportSide = false;
        QList<Line> lines;
    };
    bool pushToContracts(const QList<Line> &ticked, DbError *err);
    bool pushContract(const ContractPush &push, DbError *err);

    LineTarget &target_;
    ComUpdateOptions options_;
    ProgressSink *progress_;
    Db db_;
    int kind_;
    LineTarget::Document document_;
    QVariantMap header_;
    QDate today_;
    rules::RuleContext ctx_;
    double taxrate_ = 0, addtax_ = 0;
    QHash<QString, QString> created_, updated_; // upper-case key → the catalogue's key
    int done_ = 0;
    ComUpdateResult result_;
};

// A missing row is not a failure: both rates then stay 0. Only a set error stops the run.
bool Run::readSettings(DbError *err)
{
    const auto row = db_.firstRow(QStringLiteral("select taxrate, addtax from yuqi"), {}, err);
    if (!row && err->isSet())
        return false;
    if (row) {
        taxrate_ = row->value(QStringLiteral("taxrate")).toDouble();
        addtax_ = row->value(QStringLiteral("addtax")).toDouble();
    }
    return true;
}

// Writes one line into the current commodity record but does not post it. A new commodity first
// gets its starting values; the ticked boxes are applied afterwards and so win where both set the
// same column.
void Run::applyLine(Dataset &commodity, const Line &line, bool created)
{
    if (created) {
        rules::NewCommodityFacts facts{.kind = kind_, .header = header_, .line = line.values, .currency = document_.currency,
                                       .taxrate = taxrate_, .addtax = addtax_, .today = today_};
        for (const auto &w : rules::newCommodityValues(facts))
            commodity.setValue(w.column, w.value);
    } else {
        commodity.setValue(QStringLiteral("updatedate"), today_);
    }
    // Read after the starting values are set, so a new commodity is compared by the currency it
    // has just been given.
    const bool sameCurrency = rules::priceCurrencyMatches(document_.currency, commodity.str(QStringLiteral("curency")));
    // The item is reported only when a price would really have been expected: the box is ticked
    // and shown for this kind, and the line's price is not 0. An item on several lines is listed
    // once.
    if (!sameCurrency && options_.boxes.contains(rules::kUnitPriceBox) && rules::updateBoxShown(kind_, rules::kUnitPriceBox)
        && rules::lineColumn(line.values, QStringLiteral("unitprice")).toDouble() != 0 && !result_.priceKept.contains(line.gsitem))
        result_.priceKept.append(line.gsitem);
    const rules::CommodityUpdate plan{.kind = kind_, .ticked = options_.boxes, .priceCurrencyMatches = sameCurrency};
    for (const auto &w : rules::commodityUpdatePlan(plan, line.values))
        commodity.setValue(w.column, w.value);
}

// Loads the group's commodities with one statement, changes or appends them in memory, and writes
// them as a batch. Pictures follow in a second pass, after the batch has been written.
bool Run::updateGroup(const QList<Line> &group, DbError *err)
{
    Dataset commodity(db_);
    commodity.setBatch(true);
    rules::installCommodityRules(commodity, ctx_);
    QStringList keys;
    QHash<QString, int> rows; // upper-case key → row
    for (const Line &l : group)
        if (!rows.contains(l.gsitem.toUpper())) {
            rows.insert(l.gsitem.toUpper(), -1);
            keys << l.gsitem;
        }
    // Builds one parameter per distinct item: three items give "in (:k0,:k1,:k2)". The caller
    // never passes an empty group, so the list has at least one entry.
    QStringList marks;
    for (int i = 0; i < keys.size(); ++i)
        marks << QStringLiteral(":k%1").arg(i);
    commodity.setSql(QStringLiteral("select * from commodity where bianhao in (%1)").arg(marks.join(QLatin1Char(','))));
    for (int i = 0; i < keys.size(); ++i)
        commodity.setParam(QStringLiteral("k%1").arg(i), keys.at(i));
    if (!commodity.open(err))
        return false;
    // Items the query did not return keep the -1 set above, which marks them as new. Upper case on
    // both sides lets "ab1" on a line find "AB1" in the catalogue.
    for (int r = 0; r < commodity.recordCount(); ++r)
        rows.insert(commodity.valueAt(r, commodity.fieldIndex(QStringLiteral("bianhao"))).toString().trimmed().toUpper(), r);
    for (const Line &l : group) {
        const QString upper = l.gsitem.toUpper();
        const int row = rows.value(upper, -1);
        const bool created = row < 0;
        if (created) {
            commodity.append();
        } else {
            commodity.moveTo(row);
        }
        applyLine(commodity, l, created);
        if (!commodity.post(err))
            return false;
        const QString key = commodity.str(QStringLiteral("bianhao"));
        if (created) {
            // A later line with the same item now finds this row and updates it instead of
            // appending a second commodity.
            rows.insert(upper, commodity.recNo());
            created_.insert(upper, key);
        } else if (!created_.contains(upper)) {
            // An item created earlier in the run stays counted as created, even if a later group
            // updates it, so no item appears in both counts.
            updated_.insert(upper, key);
        }
        if (!step())
            return false;
    }
    if (!commodity.updateBatch(err))
        return false;
    if (!options_.boxes.contains(rules::kPictureBox) || !rules::updateCarriesPictures(kind_))
        return true;
    for (const Line &l : group) {
        const QString upper = l.gsitem.toUpper();
        // Uses the key as the catalogue spells it, which may differ in case from the line's; the
        // item is in one of the two maps because the loop above has handled it.
        if (!carryPictures(l, created_.value(upper, updated_.value(upper)), err))
            return false;
    }
    return true;
}

// Copies the pictures from the document's own picture table to the commodity's photo record, which
// is appended if there is none yet.
bool Run::carryPictures(const Line &line, const QString &commodityKey, DbError *err)
{
    const bool sample = kind_ == 40;
    const QString sql = sample ? QStringLiteral("select * from dayang where bianhao=:d and gsitem=:g")
                               : QStringLiteral("select * from pricephoto where pricelist_id=:d and gsitem=:g");
    // An empty result can mean no row or a failed read; a separate error object tells the two
    // apart.
    DbError readErr;
    const auto source = db_.firstRow(sql, {{QStringLiteral("d"), document_.key}, {QStringLiteral("g"), line.gsitem}}, &readErr);
    if (!source) {
        if (readErr.isSet())
            *err = readErr;
        return !readErr.isSet(); // without a source row nothing happens to the pictures
    }
    Dataset photo(db_);
    photo.setSql(QStringLiteral("select * from photo where bianhao=:k"));
    photo.setParam(QStringLiteral("k"), commodityKey);
    if (!photo.open(err))
        return false;
    if (photo.isEmpty()) {
        photo.append();
        photo.setValue(QStringLiteral("bianhao"), commodityKey);
    }
    // A null typed as bytes. Slots that are empty in the source are set to it, so old catalogue
    // pictures are cleared rather than left beside the new ones.
    const QVariant noPicture{QMetaType(QMetaType::QByteArray)};
    for (const char *slot : kPictureSlots) {
        const QVariant v = source->value(QString::fromUtf8(slot));
        photo.setValue(QString::fromUtf8(slot), v.isValid() && !v.isNull() ? v : noPicture);
    }
    const QByteArray main = source->value(QStringLiteral("photo")).toByteArray();
    if (main.isEmpty()) {
        photo.setValue(QStringLiteral("smallphoto"), noPicture);
    } else if (const auto thumb = picture::thumbnail(main)) {
        photo.setValue(QStringLiteral("smallphoto"), *thumb);
    } else if (!result_.pictureErrors.contains(line.gsitem)) {
        result_.pictureErrors.append(line.gsitem); // the pictures are kept; the thumbnail stays as it was
    }
    return photo.post(err);
}

// Updates the price of the document's partner among the item's suppliers, or appends the partner.
// Partner numbers are compared without regard to case.
bool Run::recordSupplierPrice(const Line &line, DbError *err)
{
    Dataset suppliers(db_);
    suppliers.setSql(QStringLiteral("select * from othersupplier where gsitem=:g"));
    suppliers.setParam(QStringLiteral("g"), line.gsitem);
    if (!suppliers.open(err))
        return false;
    const QVariant price = rules::lineColumn(line.values, QStringLiteral("unitprice"));
    const int rows = suppliers.recordCount();
    double lastItem = 0;
    for (int r = 0; r < rows; ++r) {
        suppliers.moveTo(r);
        // Tracks the highest number, not the row count, so gaps do no harm: rows numbered 1, 2 and
        // 5 give the new supplier 6, and an item without suppliers starts at 1.
        lastItem = std::max(lastItem, suppliers.num(QStringLiteral("item")));
        if (suppliers.str(QStringLiteral("supplier_id")).compare(document_.partner.trimmed(), Qt::CaseInsensitive) == 0) {
            suppliers.setValue(QStringLiteral("unitprice"), price);
            ++result_.suppliers;
            return suppliers.post(err);
        }
    }
    suppliers.append();
    suppliers.setValue(QStringLiteral("gsitem"), line.gsitem);
    suppliers.setValue(QStringLiteral("supplier_id"), document_.partner.trimmed());
    suppliers.setValue(QStringLiteral("unitprice"), price);
    suppliers.setValue(QStringLiteral("item"), int(lastItem) + 1);
    suppliers.setValue(QStringLiteral("bz"), rows == 0); // the first supplier of the item is its main one
    ++result_.suppliers;
    return suppliers.post(err);
}

// Collects the lines per contract first and writes afterwards, so a contract named by several
// lines is opened once per side. The "E:" or "P:" prefix keeps equal numbers on the two sides
// apart.
bool Run::pushToContracts(const QList<Line> &ticked, DbError *err)
{
    QMap<QString, ContractPush> pushes; // by the contract's number, upper case, and side
    auto add = [&pushes](const QString &contract, bool exportSide, const Line &l) {
        ContractPush &p = pushes[(exportSide ? QStringLiteral("E:") : QStringLiteral("P:")) + contract.toUpper()];
        p.contract = contract;
        p.exportSide = exportSide;
        p.lines.append(l);
    };
    for (const Line &l : ticked) {
        // A line without an order number cannot be traced to a contract on either side.
        const QString order = rules::lineColumn(l.values, QStringLiteral("order_id")).toString().trimmed();
        if (order.isEmpty())
            continue;
        if (options_.exportContracts)
            add(order, true, l);
        if (!options_.purchase)
            continue;
        // The order number is itself the export contract's number, but purchase contracts must be
        // looked up by item and order; one line may lead to several.
        auto q = db_.exec(QStringLiteral("select distinct cntr_id from cdetails where gsitem=:g and wxht=:o"),
                          {{QStringLiteral("g"), l.gsitem}, {QStringLiteral("o"), order}}, err);
        if (!q)
            return false;
        while (q->next())
            add(q->value(0).toString(), false, l);
    }
    for (const ContractPush &p : std::as_const(pushes))
        if (!pushContract(p, err))
            return false;
    return true;
}

// Contract header and lines are both held as batches, so the new total can be worked out from the
// changed lines before either is written.
bool Run::pushContract(const ContractPush &push, DbError *err)
{
    Dataset header(db_);
    header.setBatch(true);
    header.setSql(QStringLiteral("select * from contract where cntr_id=:c"));
    header.setParam(QStringLiteral("c"), push.contract);
    if (!header.open(err))
        return false;
    // A number without a contract is passed over, and the run continues with the next one.
    if (header.isEmpty())
        return true;
    if (header.str(QStringLiteral("zt")) == forms::kApproved) { // an approved contract is not changed
        if (!result_.approvedSkipped.contains(header.str(QStringLiteral("cntr_id"))))
            result_.approvedSkipped.append(header.str(QStringLiteral("cntr_id")));
        return true;
    }
    Dataset lines(db_);
    lines.setBatch(true);
    lines.setSql(QStringLiteral("select * from cdetails where cntr_id=:c"));
    lines.setParam(QStringLiteral("c"), push.contract);
    if (!lines.open(err))
        return false;
    auto same = [](const QString &a, const QString &b) { return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0; };
    for (int r = 0; r < lines.recordCount(); ++r) {
        lines.moveTo(r);
        for (const Line &l : push.lines) {
            const QString order = rules::lineColumn(l.values, QStringLiteral("order_id")).toString();
            // On the export side the item alone decides, as the contract was chosen by the order
            // number. A purchase contract can hold goods for several orders, so there the order
            // must match too.
            if (!same(lines.str(QStringLiteral("gsitem")), l.gsitem) || (!push.exportSide && !same(lines.str(QStringLiteral("wxht")), order)))
                continue;
            const QList<rules::CommodityWrite> writes = rules::contractLinePlan(push.exportSide, options_.boxes, l.values);
            for (const auto &w : writes)
                lines.setValue(w.column, w.value);
            if (!writes.isEmpty()) {
                // The line amount by the contract line's rule: ÷ the price-unit factor, 0.01.
                const auto amount = rules::lineAmount(lines.num(QStringLiteral("quantity")), lines.num(QStringLiteral("unitprice")),
                                                      lines.str(QStringLiteral("punit")));
                // The stored amount has to follow a changed price or unit; when the rule yields no
                // amount, 0 is stored.
                lines.setValue(QStringLiteral("amount"), amount ? QVariant(double(*amount)) : QVariant(0.0));
                ++result_.contractLines;
            }
            if (!lines.post(err))
                return false;
        }
    }
    // Must come after the line loop, since it totals the amounts set there. The header is posted
    // only if this left it in an edit state.
    rules::updateContractAmount(header, lines);
    if (header.state() != DsState::Browse && !header.post(err))
        return false;
    return lines.updateBatch(err) && header.updateBatch(err);
}

// Decides which of the three targets apply, then runs them until one fails. Catalogue and
// contracts take the ticked lines, supplier prices take every line.
ComUpdateResult Run::run(const QList<Line> &lines)
{
    QList<Line> ticked;
    for (const Line &l : lines)
        if (l.ticked)
            ticked.append(l);
    const bool contracts = rules::updateHasContractTargets(kind_) && (options_.purchase || options_.exportContracts);
    const QList<Line> catalogue = options_.catalogue ? ticked : QList<Line>{};
    const bool suppliers = rules::updateRecordsSupplierPrices(kind_) && !document_.partner.trimmed().isEmpty();
    result_.ticked = int(ticked.size());
    // Nothing to do counts as success with its own message, and no transaction is opened. Unticked
    // lines alone still start a run when supplier prices are recorded.
    if (catalogue.isEmpty() && (!contracts || ticked.isEmpty()) && (!suppliers || lines.isEmpty())) {
        result_.ok = true;
        result_.message = QStringLiteral("没有选定要更新的商品。");
        return result_;
    }
    DbError err;
    Transaction tx(db_);
    bool ok = tx.ok() && readSettings(&err);
    {
        AllOrNothing whole(db_);
        // The total matches the calls of step(): one per catalogue line and one per supplier line.
        // With 10 ticked of 15 lines and suppliers recorded it is 25; contract work is not
        // counted.
        if (progress_)
            progress_->start(QStringLiteral("正在更新商品资料..."), int(catalogue.size()) + (suppliers ? int(lines.size()) : 0));
        // 130 lines are handled as groups of 64, 64 and 2; mid() shortens the last one by itself.
        for (qsizetype at = 0; ok && at < catalogue.size(); at += kGroupRows)
            ok = updateGroup(catalogue.mid(at, kGroupRows), &err);
        ok = ok && (!contracts || pushToContracts(ticked, &err));
        for (qsizetype i = 0; ok && suppliers && i < lines.size(); ++i)
            ok = recordSupplierPrice(lines.at(i), &err) && step();
        if (progress_)
            progress_->finish();
    }
    result_.created = int(created_.size());
    result_.updated = int(updated_.size());
    finishCatalogueRun(db_, tx, ok, err, result_);
    return result_;
}

} // namespace

QString comUpdateSummary(const ComUpdateResult &r)
{
    QString text = QStringLiteral("商品资料已更新：新建 %1 个商品，更新 %2 个商品。").arg(r.created).arg(r.updated);
    if (r.suppliers > 0)
        text += QStringLiteral("\n已记录 %1 条供应商价格。").arg(r.suppliers);
    if (!r.priceKept.isEmpty())
        text += QStringLiteral("\n以下商品的币种与单据不同，单价没有更新：%1").arg(r.priceKept.join(QStringLiteral("、")));
    if (r.contractLines > 0)
        text += QStringLiteral("\n已更新 %1 行合同明细。").arg(r.contractLines);
    if (!r.approvedSkipped.isEmpty())
        text += QStringLiteral("\n以下合同已审批，没有更新：%1").arg(r.approvedSkipped.join(QStringLiteral("、")));
    if (!r.pictureErrors.isEmpty())
        text += QStringLiteral("\n图片错误，不能读取该图片.（%1）").arg(r.pictureErrors.join(QStringLiteral("、")));
    return text;
}

// Settles the transaction and fills in success flag and message. A cancel is tested before
// failure, because a cancelled run also arrives with ok false but has no error to show.
void finishCatalogueRun(const Db &db, Transaction &tx, bool ok, DbError err, ComUpdateResult &r)
{
    // The commit is reached only when all steps succeeded and nothing was cancelled; a failed
    // commit then counts as a failed run.
    ok = ok && !r.cancelled && tx.commit();
    if (!ok)
        r.created = r.updated = 0; // rolled back: nothing was written
    if (r.cancelled) {
        r.message = QStringLiteral("已取消，商品资料没有更新。");
        return;
    }
    if (!ok) {
        // With no error from a step, the transaction's own is preferred and the connection's last
        // error is the fallback.
        if (!err.isSet())
            err = tx.error().isSet() ? tx.error() : db.lastError();
        r.message = QStringLiteral("商品资料没有更新：%1").arg(errorText(err));
        return;
    }
    r.ok = true;
    r.message = comUpdateSummary(r);
}

ComUpdateResult runCatalogueUpdate(LineTarget &target, const ComUpdateOptions &options, ProgressSink *progress)
{
    ComUpdateResult r;
    if (!target.alive() || !target.lines()) {
        r.message = QStringLiteral("单据已关闭，不能更新商品资料。");
        return r;
    }
    Dataset &lines = *target.lines();
    // An edit still open in the grid is posted first so that its values are part of the copied
    // rows. If the post is refused, nothing has been started yet.
    if (lines.state() == DsState::Edit || lines.state() == DsState::Insert) {
        DbError err;
        if (!lines.post(&err)) {
            r.message = errorText(err);
            return r;
        }
    }
    Run run(target, options, progress);
    return run.run(readLines(lines));
}

} // namespace kv::linesources
