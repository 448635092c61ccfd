#pragma once
// What the print hub knows of a document kind, and one print request.
//
// A kind that prints declares its `PrintEntry` on its DocumentKind: the hub's caption, the
// hub's data routine, the template rows (layout × variant → file, the custom file or a
// message) and whether the hub offers "全打"/"套打". The hub reads the entry; it never
// switches on a module code.
//
// A print is one `PrintRequest`, built by the command that starts it (an editor's print,
// preview, Word, PDF or mail command, a page's print command) and handed to the hub, its
// dialogs and its data routines as an argument. Nothing of a print outlives it.
//
//   PrintRequest r{.moduleCode = 2, .key = number, .companyId = …, .layout = 2};
//   r.takeRights(rights);                 // aPrice, cg, xs from the caller's snapshot
//   const TemplateChoice t = chooseTemplate(kind.print, r, category);
#include "data/rights.h"

#include <QList>
#include <QPair>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>

namespace kv {
class Dataset;
}

namespace kv::report {
class DataSource;
}

namespace kv::report {
class ReportEngine;
}

namespace kv::lists {

// The data routine of the hub that fills its report datasets for a kind.
// Own: the kind fills its report links itself (PrintEntry::fill).
enum class PrintData { None, PriceList, Contract, Agreement, Own, ShippingDocument };

// Which records a template row serves. Main: the kind's main category (a quotation of
// category "报价"), or full print ("全打") for kinds with the full/overlay choice;
// Alternate: any other category (an inquiry), or overlay ("套打"). Any: both.
enum class TemplateVariant { Any, Main, Alternate };

struct TemplateRow {
    static constexpr int AnyLayout = -1;
    int layout = 0;        // the layout index, or AnyLayout
    TemplateVariant variant = TemplateVariant::Any;
    QString file;          // in the report folder ("quotation.xml")
    bool custom = false;   // the file the user picked for this print
    QString message;       // the kind has no such layout: this is shown and nothing prints
    bool twoColumn = false;// the lines are read two to a row (fields name1, name2)
};

struct PrintRequest;
// The report links a kind's own data routine fills: link name → rows.
using ReportLinks = QList<QPair<QString, std::shared_ptr<report::DataSource>>>;

struct PrintEntry {
    QString caption;               // the hub's caption before the key: "打印报价单:"
    PrintData data = PrintData::None;
    QList<TemplateRow> templates;
    QString mainCategory;          // the category of the Main rows ("报价"); empty: no category rule
    bool fullOverlay = false;      // the hub offers "全打"/"套打" and the rows follow it
    QString mailSubject;           // subject of a mailed record ("QUOTATION"); empty: none
    // PrintData::Own: fills the links of a request; false with *error.
    std::function<bool(const PrintRequest &request, ReportLinks *links, QString *error)> fill;
    bool prints() const { return data != PrintData::None; }
};

// What the user asked for.
enum class PrintOutput { Hub, Preview, Word, Pdf, Mail, Design };

struct PrintRequest {
    int moduleCode = 0;
    QString key;                   // the record's number
    QString companyId;             // the letterhead
    QString custId;                // the partner (its own one-row source)
    int layout = 0;                // the layout box's index (contracts 1 to 8)
    bool full = true;              // "全打" (false: "套打")
    QString customTemplate;        // the file picked for the custom layout
    PrintOutput output = PrintOutput::Hub;
    bool fromList = false;         // started from a list page
    bool mainTemplate = false;     // the kind's main template whatever the record's category
                                   // (a page's mail, Word and PDF of an inquiry)
    // The editor that closed itself to print, opened again on the same record when the hub
    // is left; empty after a page's print.
    std::function<void()> reopen;
    // From the caller's rights snapshot: purchase prices in reports ("1"/"0"), and the
    // person's purchase (cg) and sales (xs) flags.
    QString aPrice = QStringLiteral("0");
    QString cg = QStringLiteral("0");
    QString xs = QStringLiteral("0");
    bool priceRight = false;       // the price right of the caller's module (data the report leaves out)
    // aPrice from the rights snapshot of the caller's module, cg and xs from the person's flags.
    void takeRights(const ItemRights &rights);
    // A request for the record `key` whose header row `header` is current: its letterhead and
    // partner from the row's company_id and cust_id, the rights from the caller's snapshot.
    static PrintRequest ofRecord(int moduleCode, const QString &key, const Dataset &header, int layout, const ItemRights &rights);
    // Shipping documents (the template chooser): the chosen template's name in the template
    // table, the print right of the caller, whether the person may change the record (right,
    // scope, not reviewed), the record's print choices for this print (field → value, over
    // the stored ones) and, while an editor holds the record, how a changed choice reaches
    // its header.
    QString templateName;
    bool printRight = true;
    bool mayChange = false;
    QMap<QString, QString> settings;
    std::function<void(const QString &field, const QString &value)> putSetting;
};

struct TemplateChoice {
    QString file;      // full path of an existing template
    QString message;   // why nothing prints
    bool twoColumn = false;
    bool ok() const { return !file.isEmpty(); }
};

// The variant of a request: by the record's category or by the full/overlay choice.
TemplateVariant variantOf(const PrintEntry &entry, const PrintRequest &request, const QString &category);
// The template of a request from the kind's rows: a layout without a row, a row with a
// message, a custom layout without a picked file or a file that does not exist give the
// message ("没有该格式", or one naming the file). `reportDir` defaults to reportFolder().
TemplateChoice chooseTemplate(const PrintEntry &entry, const PrintRequest &request, const QString &category,
                              const QString &reportDir = {});
// Binds the report data of a record (the request's key) into an engine through the print
// hub; the printing library installs it. The shell's template editor lays a new template out
// on the current record's print data with it. False (with *error) when the record's data
// cannot be read or nothing is installed.
using RecordReportBinder = std::function<bool(report::ReportEngine &engine, const PrintRequest &request, QString *error)>;
void setRecordReportBinder(RecordReportBinder binder);
bool bindRecordReport(report::ReportEngine &engine, const PrintRequest &request, QString *error);

// The program's report folder: installFolder() + "/report".
QString reportFolder();
// "没有该格式"
QString noSuchLayoutText();

} // namespace kv::lists
