#include "shell/install.h"

#include "masterdata/pictures/install.h"

namespace kv {

void installWindows()
{
    // One line per subsystem, in the order of the subsystems.
    pictures::installPictures();
}

} // namespace kv
