#include "shell/install.h"

namespace kv {

void installWindows()
{
    // One line per subsystem, in the order of the subsystems.
}

} // namespace kv
