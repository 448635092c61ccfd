#include "shell/install.h"

#include "masterdata/partners/customeredit.h"

namespace kv {

void installWindows()
{
    // One line per subsystem, in the order of the subsystems.
    partners::installCustomerEditor();
}

} // namespace kv
