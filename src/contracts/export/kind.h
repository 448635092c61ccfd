#pragma once
// The export side of `contract`: export contracts (module code 4), import contracts (6) and
// proforma invoices (11), told apart by `cntr_type` and edited by one window
// (TfrmContractEdit). Everything that differs between them is in their declarations here.
#include "lists/documentkind.h"

namespace kv::contracts {

// The commands of the contract editor; those that check something before they act have a
// rule in the kinds' commandRules, by int(ContractCommand).
enum class ContractCommand {
    Save,
    Close,
    Approve,
    Withdraw,
    Review,
    WithdrawReview,
    DeleteContract,
    CopyContract,      // "合同转抄"
    AddLine,
    InsertLine,
    CopyLine,
    DeleteLine,
    UndoDelete,        // "撤消删除"
    SortLines,
    LineEditor,        // double-click, "打开编辑窗口"
    Delivery,          // "输入交货日期"
    Requirements,      // "制作要求"
    PriceCalculator,   // " 计算出口单价"
    PriceCheck,        // "调整出口价格"
    DataChoice,        // " 从其他资料中导入数据。"
    ImportFromCatalogue, // the commodity search and picker, the item column's button
    RefreshFromCatalogue,
    UpdateCatalogue,
    HsCode,
    Columns,
    DuplicatePictures, // "删除打印重复资料"
    PickCustomer,
    PickPort,
    PickClause,
    ExecutionPhrase,   // the "执行" phrases into `zxsm`
    CostForecast,      // the buttons of `cost`, `实际盈亏`, `yccost`
    AddAttachment,
    DeleteAttachment,
    Print,
    Preview,
    ExcelExport,
    TemplateDesign,    // "修改模版"
    Word,
    Pdf,
    Email,
    Description,       // "英文品名描述": the current line's description in a window of its own
    ViewPictures,      // "查看图片": the picture rows of the quotation held by the quotation editor
};

// The page code of the proforma invoices' list page "形式发票" (the kind inside the editor
// stays 11, which on the main window is the follow-up page's code).
inline constexpr int kProformaPage = 12;

// The three kinds, complete with their command rules (the editor is set when the editor
// registers them).
const lists::DocumentKind &exportContractSpec();
const lists::DocumentKind &importContractSpec();
const lists::DocumentKind &proformaSpec();
// The kind of `cntr_type` (compared without regard to blanks); the export contract's for
// any other text.
const lists::DocumentKind &contractSpecFor(const QString &cntrType);
// The kind of a module code (4, 6 or 11); the export contract's for any other code.
const lists::DocumentKind &contractSpecFor(int moduleCode);

} // namespace kv::contracts
