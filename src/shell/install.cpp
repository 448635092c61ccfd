#include "shell/install.h"

#include "exchange/codetables/codetables.h"

namespace kv {

void installWindows()
{
    // One line per subsystem, in the order of the subsystems.
    installCodeTables();
}

} // namespace kv
