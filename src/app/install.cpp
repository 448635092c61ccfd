#include "app/install.h"
#include "printing/pagecommands.h"

#include "contracts/kinds.h"
#include "contracts/quality/install.h"
#include "exchange/codetables/codetables.h"
#include "exchange/excelwindows.h"
#include "exchange/transfer/transferwindows.h"
#include "linesources/install.h"
#include "lists/search/searchdialog.h"
#include "masterdata/catalogue/commoditypage.h"
#include "masterdata/commodity/kind.h"
#include "masterdata/dictionaries/install.h"
#include "masterdata/partners/kinds.h"
#include "masterdata/phrases/phrasedialogs.h"
#include "masterdata/pictures/install.h"
#include "printing/fax/kind.h"
#include "quotations/quotation/kind.h"
#include "quotations/sample/kind.h"
#include "shell/backup.h"
#include "shell/login.h"
#include "lists/listpage.h"
#include "shell/systemcommands.h"
#include "shipping/kinds.h"
#include "shipping/pages/pageevents.h"
#include "statistics/analysispage.h"
#include "statistics/statpanel.h"
#include "statistics/memo/kind.h"
#include "statistics/followup/install.h"

namespace kv {

void installKinds()
{
    // One line per subsystem's kinds, in the order of the subsystems.
    commodity::installCommodityKind();
    partners::installPartnerKinds();
    quotations::installQuotationKinds();
    quotations::installSampleKind();
    contracts::installContractKinds();
    shipping::installShippingKinds();
    printing::installFaxKind();
    printing::installPageOutputs(); // 打印, 邮件, WORD, PDF of every list page
    statistics::installMemoKind();
}

void installWindows()
{
    installKinds();
    // One line per subsystem, in the order of the subsystems.
    installLoginWindows();
    lists::search::installSearchDialogs();
    phrases::installPhraseDictionaries();
    installSystemCommands(); // users, rights, backup, templates, reports, help
    pictures::installPictures();
    catalogue::registerCommodityPage(); // the commodity page with its tree and grid menu
    shipping::installPageEvents();      // the pages' clicks, double clicks and grid menu items
    dict::installDictionaries();
    linesources::installLineSources();
    exchange::installExchangeWindows();
    exchange::installTransferWindows({.importCopy = prepareImportCopy, .backup = backupDatabase, .backupFolder = backupFolder}); // 导出数据, 导入数据, 清除数据
    installCodeTables();
    dash::installAnalysisPage(); // 业务分析
    lists::installRegroupReloads(); // a grouping drag reads the contract and document pages again
    dash::installStatPanel();    // 综合统计
    contracts::installQualityWindows();      // confirmations, claims, inspections
    statistics::installFollowUpWindows();    // memos, follow-up notes and records
}

} // namespace kv
