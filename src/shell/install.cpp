#include "shell/install.h"

#include "lists/search/searchdialog.h"

namespace kv {

void installWindows()
{
    // One line per subsystem, in the order of the subsystems.
    lists::search::installSearchDialogs();
}

} // namespace kv
