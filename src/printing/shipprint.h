#pragma once
// The report data of a shipping document (`PrintCalculate`), without windows: every link a
// shipping template reads, filled from the database by the request's key through queries of
// its own (every value bound), never through a data module's dataset, and nothing written
// back to the document.
//
//   frDBCompany      the document's own company (letterhead)
//   DataSource1/2    the document row with its totals and calculated texts (rules/shipprint.h)
//   frDBDetails      the packing list by `zxdhz` (the custom packing list: lines with a
//                    custom packing text)
//   frDBDocument,    the invoice lines or summary by `fphz`, with 报价单位
//   RMDBDataSet1
//   frDBAssort       the colour-and-size rows of the document's lines (joined by line id,
//                    category "发票"), with their figures; RMDBAstSum (detail by gsitem) and
//                    RMDBAstSumAll: size totals × xishu
//   frDBMidName      the quota rows; RMDBCustomer the customer; RMDBPurchaseQty the purchase
//                    records of the lines
//   frDBTotal        the customs summary of this document by `hzfs` (rules::customsGrouping;
//                    one row per line for no mode), under the summary's names
//
// Without the sales flag (`xs`) line prices and amounts are empty; without the purchase flag
// (`cg`) the purchase records carry no prices.
#include "data/engine/db.h"
#include "data/rules/shipprint.h"
#include "lists/printentry.h"

#include <QString>
#include <memory>

namespace kv {
class ProgressSink;
}

namespace kv::report {
class ReportEngine;
class MemoryDataSource;
}

namespace kv::printing {

// The document's line order and summary choices; empty values are taken from the document.
struct ShipPrintSettings {
    QString paixv, hzfs, fphz, zxdhz;
    static QStringList fields() { return {QStringLiteral("paixv"), QStringLiteral("hzfs"), QStringLiteral("fphz"), QStringLiteral("zxdhz")}; }
    QString value(const QString &field) const;
    void set(const QString &field, const QString &value);
};

struct ShipPrintData {
    QString invoiceId;
    QString custId;
    QString customerEmail;
    ShipPrintSettings settings;  // as used for this print
    std::shared_ptr<report::MemoryDataSource> company, document, details, invoice, assort, astSum, astSumAll,
        midname, customer, total, purchaseQty;
    void bind(report::ReportEngine &engine) const;
};

// Reads the document `request.key` and fills `out`. `request.settings` (field → value of the
// four choices) override the document's for this print; `request.templateName` is the
// chosen template's name (the custom packing list reads other lines). False with *error on a
// database error or an unknown document; false with an empty *error when cancelled.
bool PrintCalculate(const Db &db, const lists::PrintRequest &request, ShipPrintData *out, QString *error,
                    ProgressSink *progress = nullptr);

// The enabled rows of the template table `report` in `item` order.
bool readEnabledTemplates(const Db &db, QList<rules::ReportRow> *rows, DbError *err);

// The lines of a document as one bound query ("select * from details" by invoice).
bool readDocumentLines(const Db &db, const QString &invoiceId, rules::LineTable *out, DbError *err);

// The text of a new shipping template: the letterhead, the document header and the invoice
// lines, as a start for the template editor.
QString newShippingTemplateText();

// Writes the four choices to the document (bound, one transaction).
bool writePrintSettings(const Db &db, const QString &invoiceId, const ShipPrintSettings &settings, DbError *err);

} // namespace kv::printing
