#pragma once
// The print hub's data (`TfrmPrint`): the shared datasets that live as long as the program.
//
// Start-up creates one hub on the main connection, after the data modules (printHub). It holds
//   - the code tables that the dictionaries edit and pick from: adoTerms (clause phrases,
//     rows written when posted), adoPort (ports, likewise) and adoHsCode (HS codes, batch:
//     saved with rules::saveHsCodes, which gives a changed rate to the commodities of the code);
//   - the Excel sources: ExcelMain and ExcelProduct (their text is set by the exporting editor),
//     ExcelCompany (the letterhead of one company, GetExcelCompany) and excelcomcategorylist
//     (two commodities per row for the catalogue list, with the cell texts of
//     catalogueCellTexts() as calculated fields; changed in memory, never written).
//   - the report datasets that a print fills for the record of a PrintRequest (fillReport):
//     their values bound, the prices the person may not see left out of the rows, and the
//     calculated fields of data/rules/reportfields.h installed on them.
// The datasets are reached as members or as "TfrmPrint.adoHsCode" through DataModule::find.
//
//   lists::PrintRequest r = …;                      // lists/printentry.h
//   report::PreparedReport pages;
//   if (!printHub->prepareReport(r, &pages, &error)) → show error
#include "data/datamodule.h"
#include "data/rules/numeric.h"
#include "lists/printentry.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace kv::report {
class ReportEngine;
struct PreparedReport;
class DataSource;
class PictureReader;
}

namespace kv {

namespace printing {
struct ShipPrintData;
}

class PrintHub : public DataModule {
    Q_OBJECT
public:
    explicit PrintHub(const Db &db, QObject *parent = nullptr);

    Dataset *adoTerms = nullptr;
    Dataset *adoPort = nullptr;
    Dataset *adoHsCode = nullptr;
    Dataset *ExcelMain = nullptr;
    Dataset *ExcelProduct = nullptr;
    Dataset *ExcelCompany = nullptr;
    Dataset *excelcomcategorylist = nullptr;

    // Opens ExcelCompany on the company `companyId` (bound): the Excel columns 中文公司名称 …
    // 电子邮件, the contact line 通讯方式 ("Tel:" + phone + " Fax:" + fax + " Email:" + e-mail)
    // and the pictures signature (seal) and biaozhi (logo).
    bool GetExcelCompany(const QString &companyId, DbError *err = nullptr);

    // ---- report data ------------------------------------------------------------------------
    Dataset *adoReportCompany = nullptr;    // frDBCompany: the letterhead
    Dataset *adoReportCustomer = nullptr;   // RMDBCustomer: the record's partner, one row
    Dataset *adoReportPrice = nullptr;      // frDBPrice: the quotation with its customer's texts
    Dataset *adoReportPricelst = nullptr;   // frDBPricelst: its lines with their pictures
    Dataset *adoReportPricePhoto = nullptr; // RMDBPricePhoto: this quotation's pictures
    // Contracts (kinds 4, 5, 6, 7, 11, 13), every detail keyed by the id of its line:
    Dataset *adoReportContract = nullptr;     // frDBContract: the contract with its company's, partner's and currency's texts
    Dataset *adoReportCdetails = nullptr;     // frDBCdetails: its lines with the catalogue's pictures of their item
    Dataset *adoReportProforma = nullptr;     // RMDBProforma: its lines with their latest delivery date
    Dataset *adoReportCntrDelivery = nullptr; // RMDBCntrDelivery: delivery rows (line_id = the line's id)
    Dataset *adoReportJiagong = nullptr;      // frDBJiagong: processing materials, with amount
    Dataset *adoReportOrderDetails = nullptr; // frDBOurOrderDetails: requirements joined to their line (id)
    Dataset *adoReportAstplan = nullptr;      // RMDBAstplan: assortment plans (line_id)
    Dataset *adoReportSizeSetOne = nullptr;   // RMDBSizeSet, RMDBSizeSetOne: size names (line_id)
    Dataset *adoReportAssortOne = nullptr;    // RMDBReportAssort, RMDBReportAssortOne: order assortments (id, astname)
    Dataset *adoReportAstSum = nullptr;       // RMDBAstSum: per line (id) and colour the pieces of each size × factor
    // Agreements (8):
    Dataset *adoReportAgreement = nullptr;    // frDBAgreement: the agreement with its partner's name and address
    Dataset *adoReportFaxImage = nullptr;     // RMDBFaxImage: its text (rtf)

    // The kind's data routine and template: fills the report datasets for the request and
    // chooses the file. False with *error (a database error, a layout the kind lacks, a
    // missing file) and nothing to print.
    bool fillReport(const lists::PrintRequest &request, lists::TemplateChoice *choice, QString *error);
    // Quotations and inquiries: company, customer, header, lines (by company item number when
    // `paixv` is "公司货号", else by line number) and the quotation's pictures.
    bool PrintPriceList(const lists::PrintRequest &request, lists::TemplateChoice *choice, QString *error);
    // Shipping documents: PrintCalculate (printing/shipprint.h) into shipData(); the template
    // is the request's file, chosen in the template chooser.
    // Contracts of every kind but orders: the data above for the request's key, with xj ("1"
    // when a line has requirements) and ast ("1" when a line has order assortments). A print
    // only reads: assortment rows without a colour stay in the table and out of the report.
    bool PrintContract(const lists::PrintRequest &request, lists::TemplateChoice *choice, QString *error);
    // Agreements: company, the agreement and its text.
    bool PrintAgreement(const lists::PrintRequest &request, lists::TemplateChoice *choice, QString *error);
    QString reportXj() const { return reportXj_; }
    QString reportAst() const { return reportAst_; }
    bool PrintShippingDocument(const lists::PrintRequest &request, lists::TemplateChoice *choice, QString *error);
    const printing::ShipPrintData *shipData() const { return shipData_.get(); }
    // The data links and variables of the report just filled (aPrice, cg, xs).
    void bindReport(report::ReportEngine &engine, const lists::PrintRequest &request,
                    const lists::TemplateChoice &choice);
    // fillReport, then the template loaded, bound and laid out.
    bool prepareReport(const lists::PrintRequest &request, report::PreparedReport *pages, QString *error,
                       QString templateFile = {});

private:
    // The lines two to a row for two-column layouts (fields name1 and name2).
    std::shared_ptr<report::DataSource> pairedLines_;
    // The links a kind's own data routine filled for the request (PrintData::Own).
    lists::ReportLinks ownLinks_;
    std::shared_ptr<printing::ShipPrintData> shipData_;
    // The links of the contract or agreement just filled; the reader of the contract's pictures,
    // which its lines and requirements hold as their lengths (bound as references).
    QList<QPair<QString, Dataset *>> recordLinks_;
    std::shared_ptr<report::PictureReader> contractPictures_;
    QString reportXj_, reportAst_;
};

extern PrintHub *printHub;

// One side of a row of the two-column catalogue list (the columns ending in 1 or 2).
struct CatalogueSide {
    QString item;           // 公司货号
    QString metric;         // "公制" for centimetres and kilograms; anything else is imperial
    num::Real gross = 0;    // 每箱毛重
    num::Real net = 0;      // 每箱净重
    num::Real length = 0, width = 0, height = 0; // 外箱长, 外箱宽, 外箱高
};
// The calculated cell texts of one side.
struct CatalogueCells {
    QString gross;    // 毛重: "12.5kgs" / "27.5lbs"; empty for a zero weight
    QString net;      // 净重
    QString volume;   // 外箱体积: "0.12cbm" / "4.444ft" (three decimals, ties to even); empty
                      // unless all three sizes are non-zero
    QString size;     // 外箱尺码: "60x40x50cm" / "24x16x20in"; empty likewise
    QString picture;  // 产品图片: "产品图片" + 公司货号, where the picture pass puts the picture
    // The texts by their column names without the side's suffix (毛重, 净重, 外箱体积, 外箱尺码, 产品图片).
    QList<std::pair<QString, QString>> named() const;
    bool operator==(const CatalogueCells &o) const
    {
        return gross == o.gross && net == o.net && volume == o.volume && size == o.size && picture == o.picture;
    }
};
CatalogueCells catalogueCellTexts(const CatalogueSide &side);
// The same from a side's stored values read by name without the suffix (公司货号, metric, 每箱毛重,
// 每箱净重, 外箱长, 外箱宽, 外箱高).
CatalogueCells catalogueCellTexts(const std::function<QVariant(const QString &name)> &stored);

} // namespace kv
