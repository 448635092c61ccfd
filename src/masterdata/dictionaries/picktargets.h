#pragma once
// The pick targets of the shared dictionaries and of the partner picker.
//
// An editor that opens a dictionary builds the target for its own kind of record and hands
// it over; the dictionary never looks at ModuleCode or the shared dialog globals. What a pick
// writes depends on the opener's kind (the module code it passes), and for some kinds on the
// list it picks from: the partner selector, the clause category, the port list, the page of
// the shipping document. The rule functions below hold those tables as plain data; the
// factories turn a rule into a target over the data modules' datasets.
//
//   // quotation editor, button beside the loading port:
//   auto target = dict::portTarget(2, QStringLiteral("装运港"));
//   target->setGuard([this] { return changeGuard(); });
//   TfrmPort::pick(this, target);
//
// A factory for a kind that its table does not list gives a target that writes nothing.
#include "forms/picktarget.h"

#include <QPointer>
#include <QString>
#include <memory>

class QLineEdit;

namespace kv {
class Dataset;
}

namespace kv::dict {

// Where a pick goes: a field of the current row of a data-module dataset, and the column of
// the picked row that it takes. An empty dataset means that nothing is written.
struct PickPlace {
    QString dataset; // qualified with its module: "TdtmdlBusiness.adodtstPrice"
    QString field;
    QString column;
    bool isEmpty() const { return dataset.isEmpty(); }
    bool operator==(const PickPlace &o) const { return dataset == o.dataset && field == o.field && column == o.column; }
};

// ---- partner picker ---------------------------------------------------------------------

enum class PartnerKind {
    None,      // no list: the picker shows nothing and writes nothing
    Customers, // customer.fenlei "客户"
    Suppliers, // "供应商" and "材料供应商"
    Related,   // every partner ("相关单位")
};

struct PartnerRule {
    PartnerKind kind = PartnerKind::None;
    QString caption = QStringLiteral("客户列表");
    PickPlace place;
    bool mainSupplier = false;  // the commodity's main-supplier step follows the write
    QString referenceCategory;  // the picking module in the reference scopes ("报价单")
};
// The partner picker's table by the opener's module code, its selector ("1" or another
// value) and, for shipping documents (18, 19), the index of the document's active page.
PartnerRule partnerRule(int moduleCode, const QString &selector = {}, int documentPage = 0);
// The reference-scope item of a partner kind: "客户" for customers and related units,
// "供货商" for suppliers.
QString referenceItem(PartnerKind kind);

// ---- clause phrases, ports, HS codes, colours ------------------------------------------

// The column that a clause of `category` goes into, for the opener's module code.
PickPlace clauseRule(int moduleCode, const QString &category);
// The port field and the name column ("portname_e" or "portname_c") for the opener's module
// code and the port list it opens ("装运港"; anything else is the destination list).
PickPlace portRule(int moduleCode, const QString &portCategory);
// The port list that a category text selects: "装运港" or "目的港".
QString portList(const QString &portCategory);
// The row that a picked HS code (hscode and taxrate) goes into, and whether the line's
// catalogue commodity learns the code through ChangeTaxrate.
struct HsRule {
    QString dataset;
    bool teachCommodity = false;
    bool isEmpty() const { return dataset.isEmpty(); }
};
HsRule hsRule(int moduleCode);
// Colours: the commodity's `color` (module code 1), otherwise the assortment row's `colorno`;
// both take the colour's English name.
PickPlace colourRule(int moduleCode);

// ---- targets ------------------------------------------------------------------------------

// A target that also names the list its picker shows (a clause category, a port list) and
// passes the pick to the target that writes it. Without a writing target it writes nothing.
class ListPickTarget : public forms::PickTarget {
public:
    ListPickTarget(forms::PickTargetPtr writer, QString list);
    QString list() const { return list_; }
    bool alive() const override { return writer_ && writer_->alive(); }
    std::optional<QString> refusal() const override;
    bool pick(const forms::PickRow &row, QString *message) override;

private:
    forms::PickTargetPtr writer_;
    QString list_;
};

// The partner picker's target: which partners it lists, under which caption, narrowed by the
// reference scope of which picking module.
class PartnerPickTarget : public ListPickTarget {
public:
    PartnerPickTarget(forms::PickTargetPtr writer, PartnerKind kind, QString caption, QString referenceCategory);
    PartnerKind kind() const { return kind_; }
    QString caption() const { return caption_; }
    QString referenceCategory() const { return referenceCategory_; }

private:
    PartnerKind kind_;
    QString caption_;
    QString referenceCategory_;
};
using PartnerTargetPtr = std::shared_ptr<PartnerPickTarget>;
using ListTargetPtr = std::shared_ptr<ListPickTarget>;

// The target of a place: a FieldPickTarget over the named dataset of the live data modules;
// null for an empty place or a dataset that does not exist.
forms::PickTargetPtr placeTarget(const PickPlace &place);

PartnerTargetPtr partnerTarget(int moduleCode, const QString &selector = {}, int documentPage = 0);
// The commodity import's supplier boxes: the name into `nameEdit`, the key into `idEdit`.
PartnerTargetPtr partnerTargetForEdits(QLineEdit *nameEdit, QLineEdit *idEdit);
// The commodity's supplier with the main-supplier step (module code 1, selector "1").
forms::PickTargetPtr mainSupplierTarget(Dataset *commodity, Dataset *suppliers);
ListTargetPtr clauseTarget(int moduleCode, const QString &category);
ListTargetPtr portTarget(int moduleCode, const QString &portCategory);
forms::PickTargetPtr hsTarget(int moduleCode);
forms::PickTargetPtr colourTarget(int moduleCode);

// ---- category level -------------------------------------------------------------------------

// The level of the commodity category tree that the category window maintains, and the
// commodity whose category of the level above is the parent of the listed categories.
struct CategoryLevel {
    QString level;             // "大类", "小类", "子类", "细类"
    QPointer<Dataset> commodity;

    // 1 to 4; 0 for a text that is no level.
    int depth() const;
    // The commodity field that holds the category of the level above ("category",
    // "category1", "category2"); empty for 大类.
    QString parentField() const;
    // The parent of this level's categories: "0" for 大类, else the commodity's category of
    // the level above (empty when it has none).
    QString parentValue() const;
    // The message when the level above is missing ("请先输入商品大类" …); empty when not.
    QString missingParentText() const;
};

} // namespace kv::dict
