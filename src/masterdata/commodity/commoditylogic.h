#pragma once
// What the commodity editor decides without windows: the lock and read-only state, the change
// guard, which prices a person sees, the buttons of the navigation, the measurement switch,
// the suppliers' rows of a commodity (numbering, the one main supplier) and deleting a
// commodity with every row that hangs on it.
#include "data/rules/numeric.h"
#include "forms/changeguard.h"
#include "forms/fieldshow.h"
#include "forms/picktarget.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

namespace kv {
class Dataset;
class Db;
struct DbError;
}

namespace kv::commodity {

using num::Real;

// The editor's commands declared by id (forms/commandspec.h; their texts: kind.cpp).
enum class Command {
    First,          // "第一条记录" … through the page's list
    Prior,
    Next,
    Last,
    Save,           // "存盘"
    Lock,           // "锁定资料"
    Unlock,         // "解除锁定"
    Delete,         // "删除当前资料"
    Close,          // "关闭"
    AddTier,        // the quantity price tiers' "增加一行"
    DeleteTier,     // "删除一行"
    Copy,           // "转抄资料"
    Print,          // "打印": TfrmComPrint
    TemplateDesign, // "修改模板"
    Email,          // "发送电子邮件"
    Word,           // "保存为WORD格式"
    Pdf,            // "输出为PDF文件"
    AddMaterial,    // "增加一行材料" (cost page)
    DeleteMaterial, // "删除一行材料"
    CostPrice,      // "计算价格"
    CostPrint,      // the cost page's "打印"
};

// The rights item of the editor and of the commodity page.
inline const QString kRightsItem = QStringLiteral("商品资料");
// `commodity.zt` of a locked record, and how the editor stands for a record.
using forms::kLocked;
using forms::EditorState;

// The decision taken at every activation, after navigation and after lock or unlock:
//   no modify right (or no entry for the item) → read-only, "商品资料(只读)--公司货号：" + code;
//   unlocked and within the modify scope → editable, "商品资料", lock only;
//   unlocked and outside the scope → read-only, "商品资料-(只读)";
//   locked → read-only, "商品资料--(只读)", unlock only when within the scope.
// A scope other than "全部", "本部门" and "本人" is outside the scope.
EditorState editorState(const forms::GuardContext &context, const forms::RecordFacts &record, bool locked,
                        const QString &code);

// The change guard of the commodity commands, in this order: the modify right ("您没有修改数据的
// 权限。"), the department scope (the same text), the own-records scope ("您没有修改本单数据的
// 权限。"), then the lock (lockedText()). nullopt when the command may go on.
std::optional<QString> commandRefusal(const forms::GuardContext &context, const forms::RecordFacts &record,
                                      bool locked);
QString lockedText();           // "该商品资料已锁定，不能修改。"
QString emptyCodeText();        // a commodity without a code is not saved

// ---- prices a person sees --------------------------------------------------------------------

// Which price controls show, from the price right of "商品资料" and the person's flags
// 显示采购信息 (`caigou`) and 显示销售信息 (`xiaoshou`).
struct PriceVisibility {
    bool factoryPrice = false;   // `rmbprice` with its caption
    bool exportPrice = false;    // `usdprice`, "出口单价" and `curency`
    bool summary = false;        // the price summary with its captions
    bool tiers = false;          // the quantity price tiers
    bool supplierGrid = false;   // the suppliers' price grid
    bool supplierPrices = false; // its factory prices and "输入供货商价格"
    bool codedPrice = false;     // "设置价格编码"
    bool history = false;        // the price-history page
    bool costPanels = false;     // the panels of the cost page
    bool operator==(const PriceVisibility &) const = default;
};
PriceVisibility priceVisibility(bool priceRight, bool caigou, bool xiaoshou);

// ---- navigation ------------------------------------------------------------------------------

struct NavigationButtons {
    bool first = false, prior = false, next = false, last = false;
    bool operator==(const NavigationButtons &) const = default;
};
// The four buttons for row `row` (0-based) of a list of `count` rows: nothing before the first
// row, nothing after the last; all off on any page but the first, or without a list.
NavigationButtons navigationButtons(int row, int count, bool onFirstPage);

// ---- measurement system ----------------------------------------------------------------------

// The unit captions beside the packing fields: weight, length, volume. "公制": "KGS", "CM",
// "CBM"; "英制": "lbs", "IN", "CBFT"; any other value: nullopt (the captions stay).
using UnitCaptions = forms::MeasureCaptions;
std::optional<UnitCaptions> unitCaptions(const QString &metric);

// One cubic foot in cubic metres.
inline constexpr Real kCubicFoot = 0.0283168L;
// A container capacity converted with a change of system: to "公制" cubic feet × 0.0283168 to
// two decimals, to "英制" cubic metres ÷ 0.0283168 to a whole number (halves to even).
Real convertedCapacity(Real value, bool toImperial);
// The user switched the record's system from `from` to `to`: stores `to` in `metric` and, when
// the system really changed between "公制" and "英制", converts `c20`, `c40` and `c40hq`
// through the field rules (which recompute the container text). Carton sizes and weights stay
// as they are. False when nothing changed.
bool switchMeasurement(Dataset &commodity, const QString &from, const QString &to);

// ---- the record's rows --------------------------------------------------------------------------

// Puts picture `slot` (1 to 5) of `file` into the photo row of commodity `code` (made when there
// is none), fitted into `box` (the first picture with its thumbnail), and writes the row at once.
// False with the reason in `error`; the row is then read again as stored.
bool storePicture(Dataset &photo, int slot, const QString &file, const QString &code, QSize box, QString *error);
// Clears picture `slot` (the first with its thumbnail) and writes the row at once.
bool clearPicture(Dataset &photo, int slot, QString *error);
// Writes the photo row's pending change at once; on failure drops it, reads the row again and
// says why in `error`.
bool writePhotoRow(Dataset &photo, QString *error);
// A pick target that puts the chosen material's code, name, Chinese unit and unit price into
// the current material line of commodity `code` (its amount follows by the field rules).
forms::PickTargetPtr materialTarget(Dataset *goods, const QString &code);
// The main suppliers offered by the box: the flagged rows' suppliers (number, shown as
// "number  name"), once each ignoring case, then `current` when no row holds it.
QList<QPair<QString, QString>> mainSupplierItems(const Dataset &suppliers, const QString &current);
// A refund rate that the HS codes spread over the catalogue while the record was open is the
// program's own change: when it is the only stored change, the record takes the stored row and
// keeps every edit of the user. False when another change stands in the way.
bool takeStoredRate(Dataset &commodity);

// ---- suppliers' prices (table othersupplier) -----------------------------------------------------

// The next free line number of the rows that `suppliers` holds: one above the highest `item`.
int nextSupplierItem(Dataset &suppliers);
// A new row of commodity `gsitem` with the next free number, not the main supplier; it stays
// the current row (in insert state) for the user to fill in.
void appendSupplierRow(Dataset &suppliers, const QString &gsitem);
// A commodity without rows gets its first row from itself: item 1, its code, its supplier
// (`cust_id`), its factory price (`rmbprice`), main supplier. Nothing when it has rows or no
// supplier. True when a row was added.
bool seedSupplierRows(Dataset &suppliers, const Dataset &commodity);
// Row `mainRow` is the main supplier: every other row that carries the flag loses it (the
// main-supplier step of "查找供货商" is rules::setMainSupplier, data/rules/mainsupplier.h).
void keepOneMainSupplier(Dataset &suppliers, int mainRow);
// The suppliers of the rows that carry the main-supplier flag, in row order.
QStringList mainSuppliers(Dataset &suppliers);

// ---- cost sheet (tables goods and goodscost) ---------------------------------------------------

// M: the sum of `amount` over every material line `goods` holds, unsaved ones included, to four
// decimals.
Real materialCostOf(const Dataset &goods);
// A commodity without a cost row gets one in memory: `category` "增值税", `choice`
// "按材料成本百分比分摊", `taxrate` 17, written with the record's save. A row that is there
// keeps its values. True when a row was added.
bool ensureCostRow(Dataset &costs, const QString &code);
// Works the cost row out from the material lines and posts it: `CalculateFee` (the amounts
// from their rates unless the method is "直接分摊", then price and tax) or, with
// `feesFromRates` false, the price calculation alone ("计算价格"). Nothing without a row.
bool recalculateCost(Dataset &costs, const Dataset &goods, bool feesFromRates);

// ---- deleting --------------------------------------------------------------------------------

// Deletes the commodity `code` and every row that hangs on it — pictures and technical standard
// (`photo`), quantity price tiers (`minqty`), suppliers' prices (`othersupplier`), material
// lines (`goods`) and cost sheet (`goodscost`) — inside the caller's transaction. Codes compare
// without regard to letter case, as keys do everywhere.
bool deleteCommodityRows(const Db &db, const QString &code, DbError *err);

} // namespace kv::commodity
