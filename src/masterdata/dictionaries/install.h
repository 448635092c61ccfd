#pragma once
// The dictionaries' part of the start-up wiring (shell/install.cpp): each dictionary and the
// partner picker registers itself as a picker by its class name (forms::openPicker), so that
// an editor opens it with its target whatever the order in which they land. Options:
//   "TfrmCustlist"           kind ("客户", "供应商", "相关单位"), module (the picking module
//                            in the reference scopes), caption — unless the target is a
//                            dict::PartnerPickTarget, which carries them itself;
//   "TfrmTerms"              category ("价格条款" …), unless the target is a dict::ListPickTarget;
//   "TfrmPort"               category ("装运港" or "目的港"), likewise;
//   "TfrmHsCode"             the target only;
//   "TfrmColorset"           pickButton (false: the pick is a double click only, as from the
//                            commodity editor);
//   "TfrmCommodityCategory"  level ("大类" … "细类"); the commodity of the main data module;
//   "TfrmMima"               no target.
#include "masterdata/dictionaries/picktargets.h"

#include <QVariantMap>

namespace kv::dict {

void installDictionaries();

// The partner target that "TfrmCustlist" opens with: `target` itself when it is a partner
// target, else `target` wrapped with the kind, module and caption of `options`.
PartnerTargetPtr partnerTargetFrom(const forms::PickTargetPtr &target, const QVariantMap &options);
// The partner kind of a text: "客户" customers, "供应商" suppliers, "相关单位" every partner.
PartnerKind partnerKindOf(const QString &text);

} // namespace kv::dict
