// Program-wide state that the shell and the network code own and the
// library reads. Defined here so that the library links on its own.
#pragma once

#include <atomic>
#include <cstdint>

// 1 while the program is the active application; the cursor thread reads it.
extern std::atomic<int32_t> GameInFocus;
extern int32_t ScreenWidth;        // 640
extern int32_t ScreenHeight;       // 400 or 480
extern int32_t HardwareFillsOn;    // [Options] HardwareFills: text windows fill by blitter
extern int32_t DebugDisplayOn;     // the monochrome debug screen works only while set
extern int32_t MMXEnabled;
extern uint8_t GameType;           // 0 single player; 4 the Internet game
extern uint32_t SpecialFlags;
extern uint32_t ScenarioCRC;

// One step of every checksum the peers compare.
inline void Fold_CRC(uint32_t& crc, uint32_t value) { crc = ((crc << 1) | (crc >> 31)) + value; }

// The colour-pair table of the 2x doubler (entry a + 256 x b lies between
// pixels a and b) and the palette it belongs to; both the program shell's.
extern uint8_t ColorPairTable[65536];
extern const uint8_t* ColorPairPalette;
