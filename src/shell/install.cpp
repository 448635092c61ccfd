#include "shell/install.h"

#include "exchange/codetables/codetables.h"
#include "exchange/excelwindows.h"
#include "masterdata/dictionaries/install.h"
#include "masterdata/partners/customeredit.h"
#include "shell/login.h"
#include "masterdata/pictures/install.h"

namespace kv {

void installWindows()
{
    // One line per subsystem, in the order of the subsystems.
    installLoginWindows();
    partners::installCustomerEditor();
    pictures::installPictures();
    dict::installDictionaries();
    exchange::installExchangeWindows();
    installCodeTables();
}

} // namespace kv
