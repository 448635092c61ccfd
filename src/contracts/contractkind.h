#pragma once
// What the kinds of `contract` rows share: their table, loads, field rules and lines.
#include "lists/documentkind.h"

namespace kv::contracts {

// A kind of `contract` row: code, `cntr_type`, numbering rule and label, approval switch.
// Its defaults are the kind's own; the loads read the contract and its lines by the key.
lists::DocumentKind contractKind(int code, const char *cntrType, const char *rule, const char *label,
                                 const char *approvalSwitch);
// How a contract of any kind is copied under a new number (data/copyrecord.h).
copying::CopyRule contractCopy();
// The rules of contract editor commands: refused while approved and the switch is on
// (`message`), then by right and scope; right and scope only; the modify right only; nothing.
forms::CommandRule switchedRule(const QString &message);
forms::CommandRule rightsOnlyRule();
forms::CommandRule rightOnlyRule();
forms::CommandRule uncheckedRule();
// The change guard's wording of the contract editors ("该合同已审批过，不能修改", "…不能删除",
// "您没有修改本单证数据的权限。"), and the rule of their output commands (approval required
// while the switch is on: "该合同未审批过，请先审批后再打印。").
void setContractGuardTexts(lists::DocumentKind &k);
forms::CommandRule contractOutputRule();

// What Edit loads for a contract: the contract by its key and its lines.
QList<lists::KeyedLoad> contractLoads(const QVariant &key);
// The print hub's entry of a contract kind: its caption and one template per layout 1 to 8,
// each "file.xml", "full.xml|overlay.xml" (the hub's "全打"/"套打" choice), "*" (the file the
// user picks) or "" (the kind has no such layout: "没有该格式").
lists::PrintEntry contractPrint(const char *caption, const QList<const char *> &layouts);

// The list page of a contract kind (its caption is the kind's rights item, its rows the
// kind's `cntr_type`), with the columns every contract page has and `partnerColumn` the
// caption of the partner's short name; the kind adds its partner lists, column rules and
// commands.
lists::PageDescriptor contractPage(const lists::DocumentKind &kind, const char *partnerColumn);
// The cost and profit columns of a contract page.
inline constexpr const char *kContractCostColumns[] = {"cost", "yccost", "预计盈亏", "实际盈亏", "预计盈亏总计", "实际盈亏总计"};
// The kind of a family of contract kinds whose `cntr_type` is `cntrType` (trimmed); the
// family's first kind when none is.
const lists::DocumentKind &kindOfType(const QString &cntrType, std::initializer_list<const lists::DocumentKind *> family);

} // namespace kv::contracts
