/*
 * Holds the start values in force until other code assigns them; only the focus flag is atomic.
 */
#include "library/globals.h"

std::atomic<int32_t> GameInFocus{1};
int32_t ScreenWidth = 640;
int32_t ScreenHeight = 400;
int32_t HardwareFillsOn = 1;
int32_t DebugDisplayOn = 0;
int32_t MMXEnabled = 0;
uint8_t GameType = 0;
uint32_t SpecialFlags = 0;
uint32_t ScenarioCRC = 0;
uint8_t ColorPairTable[65536];
const uint8_t* ColorPairPalette = nullptr;
