/*
 * Decides what the commodity editor shows and permits, and changes the rows behind it, working on
 * values and datasets handed in by the caller. The photo functions write to the database at once
 * through writePhotoRow, while the supplier, cost and measurement functions change the dataset in
 * memory and leave the batch write to their caller. The supplier functions share the `bz` flag as
 * the mark of the main supplier. For the cost sheet, ensureCostRow has to come before
 * recalculateCost, which does nothing without a row. Deleting a commodity bypasses the datasets
 * and runs SQL directly.
 */
#include "masterdata/commodity/commoditylogic.h"

#include "data/engine/dataset.h"
#include "data/rules/goodscost.h"
#include "data/engine/db.h"
#include "data/rules/commodity.h"
#include "data/rules/utils.h"
#include "data/picturestore.h"
#include "masterdata/commodity/commodityfields.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace kv::commodity {

namespace {
} // namespace

EditorState editorState(const forms::GuardContext &context, const forms::RecordFacts &record, bool locked,
                        const QString &code)
{
    // The early returns set just what differs from the defaults of EditorState, so they rely on
    // those defaults being read-only with locking and unlocking off.
    EditorState s;
    const ItemRights &r = context.rights;
    // The right is tested before the lock, so a person without it is not offered the unlock button
    // on a locked record.
    if (!r.granted || !r.modify) {
        s.caption = QStringLiteral("商品资料(只读)--公司货号：") + code.trimmed();
        return s;
    }
    const bool inScope = forms::withinModifyScope(r.modifyScope, record, context.currentDepart, context.currentUser);
    if (locked) {
        s.caption = QStringLiteral("商品资料--(只读)");
        s.unlockEnabled = inScope;
        return s;
    }
    if (!inScope) {
        s.caption = QStringLiteral("商品资料-(只读)");
        return s;
    }
    s.readOnly = false;
    s.lockEnabled = true;
    s.caption = QStringLiteral("商品资料");
    return s;
}

QString lockedText() { return QStringLiteral("该商品资料已锁定，不能修改。"); }
QString emptyCodeText() { return QStringLiteral("公司货号为空，不能保存。"); }

std::optional<QString> commandRefusal(const forms::GuardContext &context, const forms::RecordFacts &record,
                                      bool locked)
{
    // A copy, so that the caller's context keeps its own approval switch.
    forms::GuardContext noApproval = context;
    noApproval.approvalSwitch = false; // the catalogue has no approval
    if (auto r = forms::changeRefusal(noApproval, record))
        return r;
    // The lock comes last: a person without the right is told about the right, not about a lock
    // that unlocking would not help with.
    if (locked)
        return lockedText();
    return std::nullopt;
}

PriceVisibility priceVisibility(bool priceRight, bool caigou, bool xiaoshou)
{
    // With the price right and `caigou` but not `xiaoshou`, the factory price, the supplier grid
    // with its prices, the history and the cost panels show, and the sales side stays hidden.
    // Without the price right, `caigou` still opens the supplier grid, but without its prices.
    PriceVisibility v;
    v.factoryPrice = priceRight && caigou;
    v.exportPrice = priceRight && xiaoshou;
    v.summary = priceRight && xiaoshou;
    v.tiers = priceRight && xiaoshou;
    v.supplierGrid = caigou;
    v.supplierPrices = priceRight && caigou;
    v.codedPrice = priceRight && xiaoshou;
    v.history = priceRight;
    v.costPanels = priceRight && caigou;
    return v;
}

NavigationButtons navigationButtons(int row, int count, bool onFirstPage)
{
    NavigationButtons b;
    if (!onFirstPage || count <= 0 || row < 0)
        return b;
    // In a list of 3, row 0 turns on next and last, row 1 all four, row 2 first and prior. A list
    // of one row leaves the four off.
    b.first = b.prior = row > 0;
    b.next = b.last = row < count - 1;
    return b;
}

std::optional<UnitCaptions> unitCaptions(const QString &metric)
{
    if (rules::isMetricSystem(metric))
        return UnitCaptions{QStringLiteral("KGS"), QStringLiteral("CM"), QStringLiteral("CBM")};
    if (rules::isImperial(metric))
        return UnitCaptions{QStringLiteral("lbs"), QStringLiteral("IN"), QStringLiteral("CBFT")};
    return std::nullopt;
}

// Rounding makes the way there and back inexact: 33.2 cubic metres become 1172 cubic feet, and
// 1172 cubic feet become 33.19 cubic metres.
Real convertedCapacity(Real value, bool toImperial)
{
    // Cubic metres to cubic feet, whole; cubic feet to cubic metres, to the cent.
    return toImperial ? num::roundHalfEven(value / kCubicFoot, 0) : num::roundHalfEven(value * kCubicFoot, 2);
}

bool switchMeasurement(Dataset &commodity, const QString &from, const QString &to)
{
    if (!commodity.isOpen() || commodity.isEmpty())
        return false;
    const bool changed = commodity.value(QStringLiteral("metric")).toString() != to;
    if (changed)
        commodity.setValue(QStringLiteral("metric"), to);
    const bool toImperial = rules::isImperial(to);
    // Judged by `from` and not by the stored `metric`, so the capacities are still converted when
    // the field already holds `to`. When `from` is neither system, the new one is stored and the
    // figures stay.
    const bool convert = (toImperial && rules::isMetricSystem(from)) || (rules::isMetricSystem(to) && rules::isImperial(from));
    if (!convert)
        return changed;
    for (const char *f : {"c20", "c40", "c40hq"}) {
        const QString field = QString::fromLatin1(f);
        // An unset capacity stays unset instead of turning into 0.
        if (commodity.isNull(field))
            continue;
        commodity.setValue(field, num::toStored(convertedCapacity(commodity.num(field), toImperial)));
    }
    return true;
}

// ---- the record's rows ------------------------------------------------------------------------

bool writePhotoRow(Dataset &photo, QString *error)
{
    DbError err;
    if (photo.post(&err) && photo.updateBatch(&err))
        return true;
    // A refused post leaves the row in edit, a refused batch write leaves it posted but pending,
    // so both are undone before the stored row is read again. `error` must not be null, since the
    // reason is written through it.
    photo.cancel();
    photo.cancelBatch();
    photo.requery();
    *error = err.message.isEmpty() ? Dataset::updateErrorText() : err.message;
    return false;
}

bool storePicture(Dataset &photo, int slot, const QString &file, const QString &code, QSize box, QString *error)
{
    if (photo.isEmpty()) {
        photo.append();
        photo.setValue(QStringLiteral("bianhao"), code);
    }
    // Slots count from 1 and the field array from 0: slot 2 goes to kPictureFields[1], "图片二".
    // `slot` is not checked here, so the caller keeps it within 1 to 5.
    const bool stored = slot == 1 ? StoreMainPicture(file, photo, box, error)
                                  : StoreFittedPicture(file, photo, QString::fromUtf8(kPictureFields[slot - 1]), box, error);
    // Ends the pending edit, so that a row appended above for a picture that could not be stored
    // is not left behind.
    if (!stored) {
        photo.cancel();
        return false;
    }
    // The comparison heeds letter case, so an existing row spelled differently takes over the code
    // as given. An equal code is not set again.
    if (photo.str(QStringLiteral("bianhao")) != code)
        photo.setValue(QStringLiteral("bianhao"), code);
    return writePhotoRow(photo, error);
}

bool clearPicture(Dataset &photo, int slot, QString *error)
{
    // Needs a current photo row and a slot from 1 to 5. TfrmCommodityEdit::deletePicture tests
    // both before it calls.
    photo.setValue(QString::fromUtf8(kPictureFields[slot - 1]), QVariant());
    if (slot == 1)
        photo.setValue(QStringLiteral("smallphoto"), QVariant());
    return writePhotoRow(photo, error);
}

forms::PickTargetPtr materialTarget(Dataset *goodsSet, const QString &code)
{
    // The picker may outlive the dataset, so the target holds it weakly: filling a line fails once
    // it is gone, and the second function reports whether it still exists.
    QPointer<Dataset> goods(goodsSet);
    return std::make_shared<forms::FunctionPickTarget>(
        [goods, code](const forms::PickRow &row, QString *) {
            if (!goods || goods->isEmpty())
                return false;
            goods->setValue(QStringLiteral("dm"), row.value(QStringLiteral("dm")));
            goods->setValue(QStringLiteral("item"), row.value(QStringLiteral("item")));
            goods->setValue(QStringLiteral("unit"), row.value(QStringLiteral("unit_c")));
            goods->setValue(QStringLiteral("unitprice"), row.value(QStringLiteral("unitprice")));
            goods->setValue(QStringLiteral("bianhao"), code);
            return goods->post();
        },
        [goods] { return !goods.isNull(); });
}

QList<QPair<QString, QString>> mainSupplierItems(const Dataset &suppliers, const QString &current)
{
    QList<QPair<QString, QString>> items;
    auto holds = [&items](const QString &id) {
        return std::any_of(items.cbegin(), items.cend(), [&id](const auto &i) { return i.first.compare(id, Qt::CaseInsensitive) == 0; });
    };
    const int n = suppliers.isOpen() ? suppliers.recordCount() : 0;
    const int flag = suppliers.fieldIndex(QStringLiteral("bz")), key = suppliers.fieldIndex(QStringLiteral("supplier_id")),
              name = suppliers.fieldIndex(QStringLiteral("supplier"));
    // Without the flag or key column the loop does not run at all, while a missing name column
    // just leaves the number standing alone.
    for (int r = 0; r < n && flag >= 0 && key >= 0; ++r) {
        if (!suppliers.valueAt(r, flag).toBool())
            continue;
        const QString id = suppliers.valueAt(r, key).toString().trimmed();
        const QString shown = name >= 0 ? suppliers.valueAt(r, name).toString().trimmed() : QString();
        // Rows "S01" and "s01" give one entry, spelled as in the earlier row.
        if (!id.isEmpty() && !holds(id))
            items.append({id, shown.isEmpty() ? id : id + QStringLiteral("  ") + shown});
    }
    // A supplier of older data that no row marks still shows.
    if (!current.isEmpty() && !holds(current))
        items.append({current, current});
    return items;
}

bool takeStoredRate(Dataset &commodity)
{
    // Posted first, so that the user's open edit is part of the row before it is compared with the
    // stored one.
    if (!commodity.post())
        return false;
    const auto changed = rules::storedChanges(commodity, QStringLiteral("commodity"), QStringLiteral("bianhao"));
    // An unanswered comparison, no change at all and a change of further fields count alike as a
    // refusal.
    if (!changed || *changed != QStringList{QStringLiteral("taxrate")})
        return false;
    // Collected before the requery, which replaces the row and with it the user's edits.
    const QList<QPair<QString, QVariant>> edits = rules::editedFields(commodity);
    if (!commodity.requery() || commodity.isEmpty())
        return false;
    for (const auto &[field, value] : edits)
        commodity.setCalc(field, value);
    return commodity.post();
}

int nextSupplierItem(Dataset &suppliers)
{
    int highest = 0;
    const int n = suppliers.recordCount();
    const int fi = suppliers.fieldIndex(QStringLiteral("item"));
    for (int r = 0; r < n && fi >= 0; ++r)
        highest = std::max(highest, suppliers.valueAt(r, fi).toInt());
    // Gaps are not refilled: items 1, 2 and 5 give 6. Without rows the result is 1.
    return highest + 1;
}

void appendSupplierRow(Dataset &suppliers, const QString &gsitem)
{
    // Closes the edit of the current row first, so that its number counts when the next one is
    // worked out.
    suppliers.post();
    const int item = nextSupplierItem(suppliers);
    suppliers.append();
    suppliers.setValue(QStringLiteral("item"), item);
    suppliers.setValue(QStringLiteral("gsitem"), gsitem.trimmed());
    suppliers.setValue(QStringLiteral("bz"), false);
}

bool seedSupplierRows(Dataset &suppliers, const Dataset &commodity)
{
    if (!suppliers.isOpen() || !suppliers.isEmpty() || !commodity.isOpen() || commodity.isEmpty())
        return false;
    const QString supplier = commodity.str(QStringLiteral("cust_id"));
    if (supplier.isEmpty())
        return false;
    suppliers.append();
    suppliers.setValue(QStringLiteral("item"), 1);
    suppliers.setValue(QStringLiteral("gsitem"), commodity.str(QStringLiteral("bianhao")));
    suppliers.setValue(QStringLiteral("supplier_id"), supplier);
    // An unknown factory price stays null in the new row instead of reading as a price of 0.
    if (!commodity.isNull(QStringLiteral("rmbprice")))
        suppliers.setValue(QStringLiteral("unitprice"), commodity.value(QStringLiteral("rmbprice")));
    suppliers.setValue(QStringLiteral("bz"), true);
    return suppliers.post();
}

void keepOneMainSupplier(Dataset &suppliers, int mainRow)
{
    suppliers.post();
    const int n = suppliers.recordCount();
    const int fi = suppliers.fieldIndex(QStringLiteral("bz"));
    if (fi < 0)
        return;
    // Clearing a flag means moving to its row, so the current row is remembered and restored
    // afterwards. Rows without the flag are not touched and so do not become changed rows.
    const int back = suppliers.recNo();
    for (int r = 0; r < n; ++r) {
        if (r == mainRow || !suppliers.valueAt(r, fi).toBool())
            continue;
        suppliers.moveTo(r);
        suppliers.setValue(QStringLiteral("bz"), false);
        suppliers.post();
    }
    if (back >= 0)
        suppliers.moveTo(back);
}

QStringList mainSuppliers(Dataset &suppliers)
{
    QStringList out;
    if (!suppliers.isOpen())
        return out;
    const int n = suppliers.recordCount();
    const int flag = suppliers.fieldIndex(QStringLiteral("bz"));
    const int key = suppliers.fieldIndex(QStringLiteral("supplier_id"));
    for (int r = 0; r < n && flag >= 0 && key >= 0; ++r)
        if (suppliers.valueAt(r, flag).toBool()) {
            const QString s = suppliers.valueAt(r, key).toString().trimmed();
            // More than one entry in the result means that different suppliers carry the flag;
            // repeats of one supplier are folded together.
            if (!s.isEmpty() && !out.contains(s, Qt::CaseInsensitive))
                out << s;
        }
    return out;
}

bool deleteCommodityRows(const Db &db, const QString &code, DbError *err)
{
    const QVariantMap key{{QStringLiteral("code"), code.trimmed()}};
    // The dependent rows go first and the commodity last. The first failure stops the run with its
    // reason in `err`, and undoing the earlier deletions is left to the caller's transaction. In
    // othersupplier the code is held in `gsitem`.
    static const char *const statements[] = {
        "delete from photo where bianhao=:code",
        "delete from minqty where bianhao=:code",
        "delete from othersupplier where gsitem=:code",
        "delete from goods where bianhao=:code",
        "delete from goodscost where bianhao=:code",
        "delete from commodity where bianhao=:code",
    };
    for (const char *s : statements)
        if (!db.exec(QString::fromLatin1(s), key, err))
            return false;
    return true;
}

// ---- cost sheet ---------------------------------------------------------------------------------

Real materialCostOf(const Dataset &goods)
{
    return rules::materialCost(goods.isOpen() ? goods.columnSum(QStringLiteral("amount")) : 0.0);
}

bool ensureCostRow(Dataset &costs, const QString &code)
{
    // False also means that a row was there already, so it is not by itself a failure.
    if (!costs.isOpen() || !costs.isEmpty())
        return false;
    costs.append();
    costs.setValue(QStringLiteral("bianhao"), code);
    costs.setValue(QStringLiteral("category"), rules::kValueAddedTax);
    costs.setValue(QStringLiteral("choice"), rules::kShareByMaterialCost);
    costs.setValue(QStringLiteral("taxrate"), double(rules::kDefaultCostTaxRate));
    return costs.post();
}

bool recalculateCost(Dataset &costs, const Dataset &goods, bool feesFromRates)
{
    if (!costs.isOpen() || costs.isEmpty())
        return false;
    rules::GoodsCostInput in;
    // Summed afresh from the material lines, so posting a changed line and then calling this is
    // enough to bring the price up to date.
    in.materialCost = materialCostOf(goods);
    in.choice = costs.str(QStringLiteral("choice"));
    in.mngfeerate = costs.num(QStringLiteral("mngfeerate"));
    in.salesfeerate = costs.num(QStringLiteral("salesfeerate"));
    in.profitrate = costs.num(QStringLiteral("profitrate"));
    in.mngfee = costs.num(QStringLiteral("mngfee"));
    in.salesfee = costs.num(QStringLiteral("salesfee"));
    in.proft = costs.num(QStringLiteral("proft"));
    in.taxrate = costs.num(QStringLiteral("taxrate"));
    const rules::GoodsCostFigures f = feesFromRates ? rules::CalculateFee(in) : rules::calculateGoodsPrice(in);
    // Only what changed is set, so that a calculation that changes nothing leaves the row as read.
    auto put = [&costs](const char *field, Real value) {
        const QString name = QString::fromLatin1(field);
        const double stored = num::toStored(value);
        // A null field counts as changed even when the result is 0, so the figures are filled in
        // after the first calculation.
        if (costs.isNull(name) || costs.num(name) != stored)
            costs.setValue(name, stored);
    };
    put("mngfee", f.mngfee);
    put("salesfee", f.salesfee);
    put("proft", f.proft);
    put("price", f.price);
    put("tax", f.tax);
    return costs.post();
}

} // namespace kv::commodity
