#include "code/shell/pending.h"

// Constant-initialised: every member null before any constructor runs.
FrontEndSeam FrontEnd{};
