#include "shell/install.h"

#include "masterdata/commodity/commodityedit.h"
#include "masterdata/partners/customeredit.h"
#include "shell/login.h"
#include "masterdata/pictures/install.h"

namespace kv {

void installWindows()
{
    // One line per subsystem, in the order of the subsystems.
    installLoginWindows();
    commodity::installCommodityEditor();
    partners::installCustomerEditor();
    pictures::installPictures();
}

} // namespace kv
