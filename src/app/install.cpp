#include "app/install.h"

#include "exchange/codetables/codetables.h"
#include "exchange/excelwindows.h"
#include "masterdata/commodity/commodityedit.h"
#include "masterdata/dictionaries/install.h"
#include "linesources/install.h"
#include "lists/search/searchdialog.h"
#include "masterdata/partners/partnerinstall.h"
#include "masterdata/phrases/phrasedialogs.h"
#include "masterdata/pictures/install.h"
#include "quotations/quotationedit.h"
#include "shell/login.h"
#include "shell/systemcommands.h"

namespace kv {

void installWindows()
{
    // One line per subsystem, in the order of the subsystems.
    installLoginWindows();
    lists::search::installSearchDialogs();
    phrases::installPhraseDictionaries();
    installSystemCommands(); // users, rights, backup, templates, reports, help
    commodity::installCommodityEditor();
    partners::installPartnerEditors();
    quotations::installQuotationEditor();
    pictures::installPictures();
    dict::installDictionaries();
    linesources::installLineSources();
    exchange::installExchangeWindows();
    installCodeTables();
}

} // namespace kv
