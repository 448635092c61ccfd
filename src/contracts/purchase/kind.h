#pragma once
// The purchase side of `contract`: purchase contracts with a factory (module code 5), sales
// contracts (7) and processing contracts (13), told apart by `cntr_type` and edited by one
// window (TfrmPurchaseEdit). Everything that differs between them is in their declarations
// here and in PurchaseKindFacts (purchaselogic.h).
#include "lists/documentkind.h"

namespace kv::contracts {

// The commands of the purchase editor; those that check something before they act have a
// rule in the kinds' commandRules, by int(PurchaseCommand).
enum class PurchaseCommand {
    Save,
    Close,
    Approve,
    Withdraw,
    Review,
    WithdrawReview,
    DeleteContract,
    CopyContract,        // "合同转抄"
    AddLine,
    InsertLine,
    CopyLine,
    DeleteLine,
    UndoDelete,          // "撤消删除"
    SortLines,           // "商品排序"
    LineEditor,          // double-click, "打开编辑窗口"
    Delivery,            // "输入交货日期"
    Requirements,        // "制作要求"
    Marks,               // "输入唛头"
    MarkSettings,        // "唛头设置"
    Packings,            // "内包装材料" of the line grid's menu
    Standard,            // "技术标准"
    DataChoice,          // "从其他资料中导入数据"
    ImportFromCatalogue, // the commodity search, the item column's button
    RefreshFromCatalogue,
    UpdateCatalogue,
    HsCode,
    Columns,
    DuplicatePictures,   // "删除打印重复资料"
    PickPartner,
    PickClause,
    ExecutionPhrase,     // the "执行" phrases into `zxsm`
    CostForecast,        // the two yellow fields: TfrmPurchaseCost
    CostPerDollar,       // the label "每美元成本"
    LinkExportLines,     // "获取对应出口合同关联行号"
    RateBox,             // "输入汇率可调整单价=汇率X出口报价"
    AddMaterial,         // "进口料件"
    DeleteMaterial,
    AddFollowUp,         // "跟单及附加信息"
    EditFollowUp,
    ShowAttachment,      // "显示附加信息"
    Print,
    Preview,
    ExcelExport,
    Word,
    Pdf,
    Email,
    TemplateDesign,
};

// The three kinds, complete with their command rules and editor.
const lists::DocumentKind &purchaseContractSpec();
const lists::DocumentKind &salesContractSpec();
const lists::DocumentKind &processingContractSpec();
// The kind of `cntr_type` ("购货合同", "销售合同", "委托加工"; blanks ignored); the purchase
// contract's for any other text.
const lists::DocumentKind &purchaseSpecFor(const QString &cntrType);
// The kind of a module code (5, 7 or 13); the purchase contract's for any other code.
const lists::DocumentKind &purchaseSpecFor(int moduleCode);

} // namespace kv::contracts
