#include "shell/install.h"

#include "exchange/excelwindows.h"
#include "masterdata/partners/customeredit.h"
#include "shell/login.h"
#include "masterdata/pictures/install.h"
#include "shell/systemcommands.h"

namespace kv {

void installWindows()
{
    // One line per subsystem, in the order of the subsystems.
    installLoginWindows();
    installSystemCommands(); // users, rights, backup, templates, reports, help
    partners::installCustomerEditor();
    pictures::installPictures();
    exchange::installExchangeWindows();
}

} // namespace kv
