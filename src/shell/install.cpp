#include "shell/install.h"

#include "masterdata/partners/partnerinstall.h"
#include "shell/login.h"

namespace kv {

void installWindows()
{
    // One line per subsystem, in the order of the subsystems.
    installLoginWindows();
    partners::installPartnerEditors();
}

} // namespace kv
