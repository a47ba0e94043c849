#include "code/shell/pending.h"

// Constant-initialised: every member null before any constructor runs.
SoundSeam SoundCalls{};
SpeechSeam SpeechCalls{};
ThemeSeam ThemeCalls{};
OptionsSeam OptionsCalls{};
TextSeam TextCalls{};
PanelSeam PanelCalls{};
DisplaySeam DisplayCalls{};
ScreenSeam ScreenCalls{};
NetworkSeam NetworkCalls{};
GameFrameSeam GameFrameCalls{};
FrontEndSeam FrontEnd{};
