#include <cstdint>

#include "code/shell/gameframe.h"

// The game frame's restart request, which it serves and clears.
int32_t PlayerRestarts = 0;
