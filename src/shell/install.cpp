#include "shell/install.h"

#include "exchange/excelwindows.h"

namespace kv {

void installWindows()
{
    // One line per subsystem, in the order of the subsystems.
    exchange::installExchangeWindows();
}

} // namespace kv
