#pragma once
// The quotation (module code 2) and the inquiry (20): two kinds of `price` records, told apart
// by `price.category`, edited by one window (TfrmPriceEdit). Everything that differs between
// them is in their declarations here; the inquiry is the quotation with overrides.
#include "forms/columnsettings.h"
#include "forms/commandspec.h"
#include "lists/documentkind.h"

#include <QSet>

namespace kv::quotations {

// The commands of the editor; those that check something before they act have a rule in the
// kinds' commandRules, by int(Command).
enum class Command {
    Save,
    Close,
    Approve,
    Withdraw,
    UndoLineEdit,
    SortLines,
    Preview,
    TemplateDesign,
    ViewPictures,
    UpdateCatalogue,
    Columns,
    CopyRecord,
    ShowAttachment,
    PriceHistory,     // the customer item number's button
    AddLine,
    DeleteLine,
    CopyLine,
    DeleteQuotation,
    Reprice,          // all unit prices by a percentage
    PriceCheck,
    LineEditor,       // double-click, the description button
    HsCode,           // the HS code button of a line
    RefreshFromCatalogue,
    PriceCalculator,
    ImportFromCatalogue, // the commodity search and picker, the item-number button
    Barcode,
    PickCustomer,
    PickPort,
    PickClause,
    FollowUpPhrase,
    Postscript,
    InsertPictures,   // the picture manager
    Print,
    Word,
    Pdf,
    Email,
    ExcelExport,
    CommodityDetails, // the current line as a form with its picture
};

// One entry of the editor's layout box: the Excel template of a layout and the excel.ini
// section of its pictures. The custom layout (the last) has neither: the user picks a file.
struct OutputLayout {
    QString caption;        // "汇总一格式"
    QString excelTemplate;  // in the Excel template folder: "Price1.xlsx"; empty: picked
    QString excelSection;   // "报价单1"; empty: the picked file's name
    bool twoColumn = false; // two lines side by side per row
};

// Which price columns a person sees (HidePrice): quotations by the price right, the sales
// flag and the purchase flag with the setting `showghprice1`; inquiries by the price right
// and the purchase flag alone.
enum class PriceRule { Selling, Buying };

// The partners the header's box offers: a fixed condition on `customer` (no user value in it)
// within the person's reference scope of `referenceCategory` for the kind's rights item.
struct PartnerList {
    QString condition;         // "fenlei='客户' and catrgory='国外客户'"
    QString referenceCategory; // "客户"
};

// A quotation kind: the document kind with what its editor shows differently.
struct KindSpec : lists::DocumentKind {
    bool costForecast = true;    // the cost forecast and its activation figures
    int maxPriceDecimals = 6;    // unit-price decimals offered
    QString linesCaption;        // caption of the first tab
    QString windowName;          // the editor window's object name
    // The layout box (its index is the layout the outputs use) and the Excel outputs.
    QString layoutHint;              // "选择报价单格式"
    QList<OutputLayout> layouts;
    QString excelGuide;              // the template guide in the template folder
    bool excelNamesSwapped = false;  // 中文商品名称 from commodity_c, 中文品名描述 from description_c
    QString followUpCategory = QStringLiteral("报价"); // `priceatch.category` of its follow-up rows
    bool followUpPhrases = true;     // the follow-up subject's phrase button

    // ---- the editor's header and lines ---------------------------------------------------
    // Its captions (readOnlyCaption, editableCaption, headerCaptions: the partner card's
    // included) and columnSection are the document kind's.
    // Header fields the kind does not show (the partner card's included).
    QSet<QString> omittedFields;
    bool partnerCardOpens = true;    // a double-click on the partner's name shows its record
    PartnerList partners;
    // The line columns in their order, by field; their captions where they differ.
    QStringList lineFields;
    QHash<QString, QString> columnCaptions;
    // The keys in its columnSection of config.ini.
    forms::ColumnKeys columnKeys;
    PriceRule priceRule = PriceRule::Selling;
    // Leaving a line's English description stamps a line without `metric` metric (公制, CM,
    // KGS, CBM).
    bool stampsMetric = false;
    // Commands of the editor the kind does not have (no button, no menu item).
    QSet<int> omittedCommands;
};
const KindSpec &quotationKind();
const KindSpec &inquiryKind();

// The editor's commands as declared, by where they show: the tool bar "编辑", the output bar
// (print to e-mail, then the Excel export behind its button), the other tools (without the
// kind's omitted commands) and the grid's own menu. Texts, keys and how their states follow;
// the window gives each its handler by id.
QList<forms::CommandSpec> editCommands(const KindSpec &kind);
QList<forms::CommandSpec> outputCommands(const KindSpec &kind);
QList<forms::CommandSpec> toolCommands(const KindSpec &kind);
QList<forms::CommandSpec> lineMenuCommands();
// The commands of the grid's menu, in its order.
QList<int> lineMenu();
// The kind of a module code (2 or 20); the quotation's for any other code.
const KindSpec &kindFor(int moduleCode);

// Registers both kinds (their pages, numbering, loads and editor).
void installQuotationKinds();

} // namespace kv::quotations
