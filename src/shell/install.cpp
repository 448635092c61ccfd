#include "shell/install.h"

#include "shell/login.h"

namespace kv {

void installWindows()
{
    // One line per subsystem, in the order of the subsystems.
    installLoginWindows();
}

} // namespace kv
