#pragma once
// The quotation (module code 2) and the inquiry (20): two kinds of `price` records, told apart
// by `price.category`, edited by one window (TfrmPriceEdit). Everything that differs between
// them is in their declarations here; the inquiry is the quotation with overrides.
#include "lists/documentkind.h"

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
};

// A quotation kind: the document kind with what its editor shows differently.
struct KindSpec : lists::DocumentKind {
    QString readOnlyCaption;     // window caption, %1 the trimmed number
    QString editableCaption;
    bool costForecast = true;    // the cost forecast and its activation figures
    int maxPriceDecimals = 6;    // unit-price decimals offered
    QString linesCaption;        // caption of the first tab
    QString windowName;          // the editor window's object name
};
const KindSpec &quotationKind();
const KindSpec &inquiryKind();
// The kind of a module code (2 or 20); the quotation's for any other code.
const KindSpec &kindFor(int moduleCode);

// Registers both kinds (their pages, numbering, loads and editor).
void installQuotationKinds();

} // namespace kv::quotations
