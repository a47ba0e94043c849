#include "code/shell/pending.h"

// Constant-initialised: every member null before any constructor runs.
OptionsSeam OptionsCalls{};
TextSeam TextCalls{};
PanelSeam PanelCalls{};
ChatSeam ChatCalls{};
ScreenSeam ScreenCalls{};
NetworkSeam NetworkCalls{};
GameFrameSeam GameFrameCalls{};
FrontEndSeam FrontEnd{};
