#pragma once
// The data of the commodity page's printed outputs, without windows:
//   PreparePrintCommodity   the data-sheet rows of the selection (templates datasheet1 and
//                           comlabel): one row per selected commodity in selection order, with
//                           its picture, and the purchase history of each (detail on bianhao);
//   fillCatalogue           the product catalogues 1 and 2 filled into their Excel templates in
//                           memory, with the chosen company's logo and the product pictures.
// Prices the person may not see are left out of the rows: the factory price without the price
// right and 显示采购信息, the export price without the price right and 显示销售信息, and the
// purchase history without 显示采购信息.
#include "data/engine/db.h"

#include <QSize>
#include <QStringList>
#include <memory>
#include <optional>

namespace kv {
class ProgressSink;
}
namespace kv::report {
class MemoryDataSource;
}

namespace kv::catalogue {

struct PrintFlags {
    bool priceRight = false;
    bool caigou = false;   // xs/cg variables and the hidden prices follow these
    bool xiaoshou = false;
};

// The 46 catalogue columns the data sheet reads, in their order.
const QStringList &dataSheetColumns();

struct DataSheetRows {
    std::shared_ptr<report::MemoryDataSource> commodities; // adoComReport: dataSheetColumns() + photo
    std::shared_ptr<report::MemoryDataSource> history;     // adodtstHisComPrice: bianhao + the history's columns
};
// The rows of the selection; nullopt with *error for no selection ("请先选定商品") or a failed read.
// A key no longer in the catalogue gives no row.
std::optional<DataSheetRows> PreparePrintCommodity(const Db &db, const QStringList &keys, const PrintFlags &flags,
                                                   QString *error);

enum class Catalogue { One, Two };
// The template of a catalogue in the Excel template folder ("ComCategoryList1.xlsx"), its
// guide ("产品1.xlsx") and its excel.ini section ("产品目录1").
QString catalogueTemplate(Catalogue c);
QString catalogueGuide(Catalogue c);
QString catalogueSection(Catalogue c);

// The `ExcelProduct` fields of catalogue 1 (alias Product) and the pair fields of catalogue 2.
const QStringList &catalogueOneFields();
const QStringList &catalogueTwoFields();

// The company of the first selected commodity (its company_id), or "".
QString proposedCompany(const Db &db, const QStringList &keys);

struct CatalogueResult {
    int commodities = 0;
    int pictures = 0;
    bool cancelled = false;
    QString error;
};
// Fills the catalogue's template with the selection (catalogue 2: two commodities a row, the
// 1st, 3rd … on the left), the company `companyId` as the letterhead (alias Company, its logo
// at "公司标志") and each product's main picture fitted into `box`; saves it at `target`
// (nothing written unless it succeeds). progress steps once per commodity; cancel stops.
CatalogueResult fillCatalogue(const Db &db, Catalogue c, const QStringList &keys, const PrintFlags &flags,
                              const QString &companyId, const QString &templatePath, const QString &target, QSize box,
                              ProgressSink *progress);

} // namespace kv::catalogue
