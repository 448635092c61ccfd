#pragma once
// Two things a declared field or line column says about how it shows, so that no editor
// relabels or hides it by hand:
//
// - its unit (`Measure`): the caption of its unit follows the measure system of a record
//   ("公制" or "英制" in a `metric` field). A form puts the unit's caption beside the control
//   (and into its accessible description); a line grid fills the unit into the column's
//   `unitCaption` ("外箱|毛重(%1)"). Which captions a system has is the editor's rule
//   (`MeasureRule`): the documents spell their units differently.
//
//       {.caption = "每箱毛重", .field = "grsctn", .control = Control::Number, .unit = Measure::Weight},
//       form->followMeasure(commodity, "metric", commodity::unitCaptions);
//
// - what a person must hold to see it (`Sight`): the price right of the editor's own item and
//   the person's flags. A field or column whose needs the person lacks is hidden.
//
//       {.caption = "工厂价格", .field = "rmbprice", .seenWith = Sees::Prices | Sees::Purchase},
//       form->applySight(editor->sight());
#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

namespace kv {
class Dataset;
}

namespace kv::forms {

enum class Measure { None, Weight, Length, Volume };

// The unit captions of one measure system.
struct MeasureCaptions {
    QString weight, length, volume;
    QString of(Measure m) const;
    bool operator==(const MeasureCaptions &) const = default;
};
// The captions of a system; nullopt leaves the captions as they are (a system the rule does
// not know).
using MeasureRule = std::function<std::optional<MeasureCaptions>(const QString &system)>;

// Watches the measure system held in `field` of `source`'s current row and hands the captions
// of a system to `apply` whenever the system shown changes (a new row, an edit, a reload).
class MeasureFollower : public QObject {
public:
    using Apply = std::function<void(const std::optional<MeasureCaptions> &)>;
    MeasureFollower(Dataset *source, const QString &field, MeasureRule rule, Apply apply, QObject *parent);
    // Applies the captions of the system held now, also when it was shown already.
    void applyNow();

private:
    void follow();
    QPointer<Dataset> source_;
    QString field_;
    MeasureRule rule_;
    Apply apply_;
    std::optional<QString> shown_;
};

// What a person holds that a field or column may need to be seen.
enum class Sees : unsigned {
    Prices = 0x01,        // the price right of the editor's own item
    Purchase = 0x02,      // 显示采购信息 (`caigou`)
    Sales = 0x04,         // 显示销售信息 (`xiaoshou`)
    Profit = 0x08,        // 显示盈亏 (`yingkui`)
    Amounts = 0x10,       // 显示进货金额 (`showjhamt`)
    PurchasePrice = 0x20, // the installation shows purchase prices (a setting of the kind)
    ExportPrice = 0x40,   // the installation shows export prices (a setting of the kind)
    ProfitOrManager = 0x80, // 显示盈亏 (`yingkui`) or the general manager's level: the cost and
                            // profit figures of purchase contracts and shipping documents
};
Q_DECLARE_FLAGS(Sight, Sees)
Q_DECLARE_OPERATORS_FOR_FLAGS(Sight)

// Whether `held` covers every need of `needs` (no needs: everyone sees it).
inline bool sees(Sight held, Sight needs) { return (held & needs) == needs; }

} // namespace kv::forms
