#include "shell/install.h"

#include "shell/systemcommands.h"

namespace kv {

void installWindows()
{
    // One line per subsystem, in the order of the subsystems.
    installSystemCommands(); // shell: users, rights, backup, templates, reports, help
}

} // namespace kv
