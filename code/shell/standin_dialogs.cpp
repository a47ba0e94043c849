#include <cstdint>

#include "code/shell/gameframe.h"
#include "code/shell/loadsave.h"

// The game frame's restart request, which it serves and clears.
int32_t PlayerRestarts = 0;

// Nothing loaded, saved or deleted: the player cancelled.
int LoadSaveDialog::Process() { return 0; }
