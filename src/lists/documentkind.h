#pragma once
// A document kind: everything the program knows of one kind of record, declared once in the
// kind's own folder and registered with one line. Generic code (list pages, record commands,
// the number dialog, line sources, picture browsers, editors) reads the kind; none of it
// switches on a module code.
//
//   // quotations/quotation/kind.cpp
//   lists::DocumentKind quotationKind()
//   {
//       lists::DocumentKind k;
//       k.moduleCode = 2;
//       k.rightsItem = k.title = QStringLiteral("报价单");
//       k.record = {.moduleCode = 2, .rule = …, .table = "price", .keyColumn = "pricelist_id",
//                   .defaults = [](numbering::NewRecordPlan &p, const numbering::NewRecordInput &in) { … }};
//       k.loads = [](const QVariant &key) { return QList<lists::KeyedLoad>{…}; };
//       k.pages = {quotationPage()};
//       k.commandRules = {{int(Command::AddLine), …}};
//       k.lineKind = rules::LineKind::Quotation;
//       k.editor = [](const lists::RecordRequest &r) { TfrmPriceEdit::open(r); };
//       return k;
//   }
//   // the subsystem's install function
//   lists::registerKind(quotationKind());
//
// Registering a kind registers its record facts with the numbering (data/numbering.h), its
// editor and other windows with the record views (recordcommands.h) and its picture source
// with the picture browsers (picturesource.h).
#include "data/logincontext.h"
#include "data/numbering.h"
#include "data/rules/catalogue.h"
#include "forms/changeguard.h"
#include "lists/pagedescriptor.h"
#include "lists/picturesource.h"
#include "lists/printentry.h"
#include "lists/recordcommands.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace kv::lists {

struct DocumentKind {
    int moduleCode = 0;
    QString category;        // the header's category where one table holds several kinds ("报价")
    QString rightsItem;      // the permit item of its page and editor ("报价单")
    QString title;           // what the user calls one record ("报价单")

    // ---- the record ----------------------------------------------------------------------
    // The number dialog and the new record's defaults, first line and field rules.
    numbering::RecordKind record;
    // New without the number dialog: makes the blank record for the editor and opens it
    // (payments, memos); false when nothing was opened (the message is shown).
    std::function<bool(const RecordRequest &request)> newWithoutNumber;
    // What Edit loads by the record's key before the editor opens (empty: nothing, the
    // editor works on the page's list or loads the record itself).
    std::function<QList<KeyedLoad>(const QVariant &key)> loads;
    // The editor loads the record itself, after an open editor has settled its unsaved changes.
    bool editorLoads = false;
    // Why Edit is refused with the page's rights, or nullopt.
    std::function<std::optional<QString>(const ItemRights &rights)> editRefusal;

    // ---- its windows ---------------------------------------------------------------------
    RecordOpener editor;
    RecordOpener execution;                           // "履约"
    std::function<QList<KeyedLoad>(const QVariant &key)> executionLoads;
    RecordOpener stockUp;                             // "备货"

    // ---- its list pages -------------------------------------------------------------------
    // The pages that list it (the commodity page has one with thumbnails and one without).
    QList<PageDescriptor> pages;

    // ---- approval and the checks of its editor's commands ----------------------------------
    QString approvalSwitch;           // the switch in `yuqi` ("bjsp"); empty: no approval
    std::optional<Right> approverFlag;// the person's approval flag of the kind
    QString reviewSwitch;             // the review switch in `yuqi` ("dzsp"); empty: no review
    forms::GuardTexts texts;          // the refusals of the change guard
    // The rule of each command of its editor, by the editor's command id. A command of the
    // editor without a rule here is refused ("该功能不适用于…").
    QHash<int, forms::CommandRule> commandRules;

    // ---- lines and pictures ------------------------------------------------------------------
    std::optional<rules::LineKind> lineKind;          // the lines that line sources write
    QStringList lineCopyFields;       // what a copied line takes besides its kind's fields
    // The list whose current row the picture browsers follow on its page, and whether they
    // show five pictures (the catalogue) or one.
    pictures::SourceFactory pictures;
    bool fivePictures = false;

    // ---- what its editor shows -----------------------------------------------------------------
    // The editor's caption while read-only and while editable, %1 the trimmed number (a
    // caption without %1 shows as it stands).
    QString readOnlyCaption;
    QString editableCaption;
    // Captions of header fields that differ between kinds sharing an editor, by field:
    // {"pricelist_id", "询价编号"}.
    QHash<QString, QString> headerCaptions;
    // The section of config.ini that says which of its line columns show.
    QString columnSection;

    // ---- its partner and its prices -------------------------------------------------------------
    // Whom the record's partner (`cust_id`) is: a customer who buys, or a supplier or factory
    // that sells or works for us.
    enum class Partner { None, Customer, Supplier };
    Partner partner = Partner::None;
    // A contract of the export side (export and import contracts, proforma invoices): its
    // lines carry the price to the customer and the purchase estimate, its marks name the
    // contract's own partner.
    bool exportSide = false;
    // Its loading port is at home (an export contract); an import contract loads abroad.
    bool loadsAtHome = false;
    // What its own prices are: what we pay (purchase and processing contracts) — seen with the
    // purchase flag, beside the export prices they serve — or what we are paid.
    bool paidByUs = false;

    // ---- approval by the general manager ------------------------------------------------------
    // The person's review flag of the kind ("cksh"); nullopt: the kind has no review.
    std::optional<Right> reviewerFlag;
    // What the cost test compares before an approval below the general manager's level:
    // nothing, the actual figures, or the forecast ones where the settings ask for them.
    enum class CostTest { None, Actual, Forecast };
    CostTest costTest = CostTest::None;

    // ---- printing ----------------------------------------------------------------------------
    // The print hub's caption, data routine and template rows (printentry.h); a kind without
    // them does not print through the hub.
    PrintEntry print;

    // The rule of a command, or nullopt when the kind has none for it.
    std::optional<forms::CommandRule> ruleOf(int command) const;
    // The caption of a header field: the kind's own, else `fallback`.
    QString caption(const QString &field, const QString &fallback) const { return headerCaptions.value(field, fallback); }
    // The editor's window caption for the record `number`.
    QString windowCaption(bool readOnly, const QString &number) const;
};

// Registers (or replaces) a kind, with its record facts, windows and picture source.
void registerKind(DocumentKind kind);
// The kind of a module code, or nullptr when none is registered.
const DocumentKind *kindFor(int moduleCode);
// Every registered kind, by module code.
QList<const DocumentKind *> kinds();

} // namespace kv::lists
