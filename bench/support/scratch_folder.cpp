/*
 * Replaces the process's XDG_DATA_HOME with the temporary folder's path.
 */
#include "support/scratch_folder.h"

namespace bench {

ScratchFolder::ScratchFolder()
{
    qputenv("XDG_DATA_HOME", _dir.path().toUtf8());
}

} // namespace bench
