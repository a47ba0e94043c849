// The score screen's counted tallies: the elapsed time, the credits on hand,
// the casualties and the lost buildings, as growing bars for the GoodGuy side
// and as small scenes for the BadGuy side. Numbers go to the text page.
#pragma once

#include <cstdint>

// Prints min(value, maximum) at (2x, 2y) of the text page in the current
// font colours, over a cleared cell row.
void Print_Counter(const char* format, int64_t value, int64_t maximum, int32_t x, int32_t y);
// Minutes, or hours and minutes from an hour on (at most 599 minutes), in
// the language file's formats when they hold the numbers asked for.
void Format_Elapsed_Time(int32_t minutes, char (&text)[64]);
void Print_Elapsed_Time(int32_t minutes);

// side 0 GoodGuy, 1 BadGuy; colour_set 1-4 of the score colours.
void Show_Credits_Tally(int side, int colour_set);
void Show_Tally_Bars(const void* first_shape, const void* second_shape, int32_t first, int32_t second, int32_t row);
void Show_Soldier_Tally();
void Show_Building_Tally();

// Watches every number a tally prints (tests); null: nobody watches.
extern void (*Score_Counter_Printed)(int64_t value, int32_t x, int32_t y);
