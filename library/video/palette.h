// The palette on screen, palette fades and shade tables. A palette is 768
// bytes: 256 colours of red, green, blue, each 0 to 63.
#pragma once

#include <cstdint>

extern uint8_t CurrentPalette[768];  // what was last installed; all 0xFF at start
extern void (*PaletteFadeCallback)();

void Install_Palette(const void* palette);
void Set_Palette_Entry(void* palette, int32_t index, const uint8_t* rgb);
// Duration in ticks of SystemClock; blocks until the target is installed.
void Fade_Toward_Palette(const void* target, int32_t duration, void (*callback)());
void Fade_Setup(const void* target, int32_t duration, int16_t& step_time, int16_t& step_size);
int32_t Fade_Step(const void* target, int32_t step_size);
int32_t Step_Palette_Entry(void* palette, int16_t entry_a, int16_t entry_b);
uint8_t* Make_Shade_Table(const void* palette, uint8_t* table, int32_t target, int32_t fraction);
