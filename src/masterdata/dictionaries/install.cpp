/*
 * Registers the dictionary windows by class name and turns a generic pick target plus an option
 * map into what each window expects. installDictionaries hands forms::registerPicker one function
 * per window; each runs only when its picker is opened, so targets, options and datasets are
 * resolved at that moment. Clause and port pickers pass through listTarget and the partner picker
 * through partnerTargetFrom: both keep a target that already has the right type and otherwise wrap
 * it, filling the gaps from the options.
 */
#include "masterdata/dictionaries/install.h"

#include "data/datamodule.h"
#include "masterdata/dictionaries/colorset.h"
#include "masterdata/dictionaries/commoditycategory.h"
#include "masterdata/dictionaries/custlist.h"
#include "masterdata/dictionaries/dictionarywindow.h"
#include "masterdata/dictionaries/mima.h"

namespace kv::dict {

namespace {


// The list a target names, or the option "category".
ListTargetPtr listTarget(const forms::PickTargetPtr &target, const QVariantMap &options)
{
    // A target that already names its list wins, and the option "category" is then ignored.
    if (auto list = std::dynamic_pointer_cast<ListPickTarget>(target))
        return list;
    // The opener's target becomes the writer inside the wrapper, so its refusal and its pick still
    // decide. A missing option gives an empty category.
    return std::make_shared<ListPickTarget>(target, options.value(QStringLiteral("category")).toString().trimmed());
}

} // namespace

PartnerKind partnerKindOf(const QString &text)
{
    // Only the whole trimmed text counts: " 客户 " gives Customers, while an empty or longer text
    // falls through to None.
    const QString t = text.trimmed();
    if (t == QStringLiteral("客户"))
        return PartnerKind::Customers;
    // Both words for a supplier are accepted; referenceItem in picktargets.cpp uses the second, so
    // its text reads back as the same kind.
    if (t == QStringLiteral("供应商") || t == QStringLiteral("供货商"))
        return PartnerKind::Suppliers;
    if (t == QStringLiteral("相关单位"))
        return PartnerKind::Related;
    return PartnerKind::None;
}

PartnerTargetPtr partnerTargetFrom(const forms::PickTargetPtr &target, const QVariantMap &options)
{
    // A null target fails this cast as well and is wrapped below with no writer.
    if (auto partner = std::dynamic_pointer_cast<PartnerPickTarget>(target))
        return partner;
    const PartnerKind kind = partnerKindOf(options.value(QStringLiteral("kind")).toString());
    QString caption = options.value(QStringLiteral("caption")).toString();
    // An explicit caption is kept. Otherwise the kind picks one: "供应商" gives "供货厂商列表", and an
    // unknown kind gets "客户列表" like customers do.
    if (caption.isEmpty())
        caption = kind == PartnerKind::Suppliers ? QStringLiteral("供货厂商列表") : kind == PartnerKind::Related ? QStringLiteral("相关单位列表") : QStringLiteral("客户列表");
    return std::make_shared<PartnerPickTarget>(target, kind, caption, options.value(QStringLiteral("module")).toString());
}

void installDictionaries()
{
    using forms::registerPicker;
    registerPicker(QStringLiteral("TfrmCustlist"), [](QWidget *p, forms::PickTargetPtr t, const QVariantMap &o) {
        TfrmCustlist::pick(p, partnerTargetFrom(t, o));
    });
    registerPicker(QStringLiteral("TfrmTerms"), [](QWidget *p, forms::PickTargetPtr t, const QVariantMap &o) {
        TfrmTerms::pick(p, listTarget(t, o));
    });
    registerPicker(QStringLiteral("TfrmPort"), [](QWidget *p, forms::PickTargetPtr t, const QVariantMap &o) {
        TfrmPort::pick(p, listTarget(t, o));
    });
    registerPicker(QStringLiteral("TfrmHsCode"), [](QWidget *p, forms::PickTargetPtr t, const QVariantMap &) {
        TfrmHsCode::pick(p, t);
    });
    registerPicker(QStringLiteral("TfrmColorset"), [](QWidget *p, forms::PickTargetPtr t, const QVariantMap &o) {
        // Without the option the pick button is shown; only an explicit false hides it.
        TfrmColorset::pick(p, t, o.value(QStringLiteral("pickButton"), true).toBool());
    });
    registerPicker(QStringLiteral("TfrmCommodityCategory"), [](QWidget *p, forms::PickTargetPtr, const QVariantMap &o) {
        // The commodity dataset is looked up at each opening, so registration may run before the
        // data module exists.
        TfrmCommodityCategory::open(p, CategoryLevel{o.value(QStringLiteral("level")).toString(),
                                                     DataModule::find(QStringLiteral("TdtmdlBusiness.adodtstCommodity"))});
    });
    registerPicker(QStringLiteral("TfrmMima"), [](QWidget *p, forms::PickTargetPtr, const QVariantMap &) { TfrmMima::open(p); });
}

} // namespace kv::dict
