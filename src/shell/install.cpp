#include "shell/install.h"

#include "exchange/excelwindows.h"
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
    exchange::installExchangeWindows();
}

} // namespace kv
