#include "code/shell/pending.h"

// Constant-initialised: every member null before any constructor runs.
TextSeam TextCalls{};
ChatSeam ChatCalls{};
ScreenSeam ScreenCalls{};
NetworkSeam NetworkCalls{};
GameFrameSeam GameFrameCalls{};
FrontEndSeam FrontEnd{};
ChatLinkSeam ChatLinkCalls{};
