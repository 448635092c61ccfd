#pragma once
// The shipping document (module codes 18 "已托运单证" and 19 "已结汇单证"): one row of
// `document` with its lines in `details`, edited by TfrmDocument1. Both codes are one kind of
// record; they differ in their pages and numbering only.
#include "lists/documentkind.h"

namespace kv::shipping {

// The commands of the editor, by id; those that check something before they act have a rule
// in the kind's commandRules.
enum class Command {
    Save,
    Close,
    DeleteDocument,
    AddLine,
    InsertLine,
    CopyLine,
    DeleteLine,
    UndoLineDelete,
    LineEditor,        // "打开编辑窗口", a double-click on a line
    SortLines,
    Refresh,           // "刷新": save, then the quantity text
    ContractLineNumbers, // "获取出口合同关联行号"
    ImportFromCatalogue, // the commodity search and picker, the `gsitem` button
    HsCode,
    Assortment,        // "配色配码"
    PackingList,       // "自定箱单"
    Marks,             // "唛头"
    SizeNames,         // "尺码设置"
    Quota,             // "MID资料"
    NewCustomer,
    PickCustomer,
    PickTerms,
    PickPort,
    ShowForwarder,
    ImportFromModules, // "从其他模块中导入数据"
    CopyDocument,      // "单证转抄"
    Print,
    TemplateDesign,
    LoadTemplate,
    CertificateExport, // "导出到'九城单证'"
    Review,
    WithdrawReview,
    Columns,
    UpdateCatalogue,
    PurchaseRecords,
    Payments,
    Inspection,
    CostDetails,
    NewTemplate,       // "新建单证模版"
};

// The kind of module code 18 or 19.
lists::DocumentKind shippingDocumentKind(int code);

// The state of the review that the `dzsp` switch turns on.
inline const QString kReviewedState = QStringLiteral("已审核");

// The page a shipping document was activated from, by the session's module code: settled
// documents (19) or shipped ones (18).
int shippingPageCode();

} // namespace kv::shipping
