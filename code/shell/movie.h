// Full-screen movies: the screen, the mouse and the music around a movie,
// the player's configuration, files and frame call-back, the movie's own
// colour-pair tables (its .VQP file), and the movie, general and music
// archives registered again when another data disc becomes current.
#pragma once

#include <cstdint>

#include "library/movie/vqa.h"

constexpr int32_t MOVIE_TABLE_MAX = 100;
// Bytes of one lower triangle of a 256 x 256 table in a .VQP file.
constexpr int32_t MOVIE_TABLE_TRIANGLE = 256 * 257 / 2;

// The data disc whose archives are registered; -1 before the first switch.
extern int32_t CurrentDataDisc;
// The player pressed Escape during the last movie.
extern bool MovieAborted;
// The next movie starts without the fade to black; every movie clears it.
extern bool MovieNoFadeOnce;
// While set, losing the focus does not restart the music.
extern bool MoviePlaying;
// The player's configuration as Setup_Movie_Config fills it.
extern MovieConfig GameMovieConfig;

// Plays NAME.VQA with its NAME.VQP tables and the theme (255 fades the music
// out); nothing in a network game. The screen fades to black first unless
// MovieNoFadeOnce; clear_afterwards (or Escape) leaves it black.
void Show_Movie(const char* name, int theme, bool clear_afterwards);
// "LOGO", or "INTRO2" cleared afterwards; answers the movie table's index 0.
int Show_Intro(bool logo_only);
void Setup_Movie_Config();
int32_t Movie_Frame_Callback(uint8_t* image, int32_t frame);
int32_t Movie_File_Handler(MoviePlayer* player, int32_t action, void* buffer, int32_t length);

// Appends the tables of a .VQP file to those loaded, up to 100 in all, and
// answers how many are loaded. A table cut short is dropped, the whole ones
// before it kept.
int32_t Load_Movie_Palette_Tables(const char* name);
void Free_Movie_Palette_Tables();
int32_t Movie_Palette_Table_Count();
// The table the movie's next palette takes, for a movie whose tables were
// loaded after another's.
void Set_Next_Movie_Palette_Table(int32_t index);

// The player's palette call-back: 6-bit, brightened by 15 percent, with the
// movie's next table; a palette without one has its table built when the
// next frame is doubled.
void Set_Movie_Palette(const uint8_t* palette);
void Set_Palette_Deferred(const uint8_t* palette, int32_t length, int32_t slow);
void Apply_Deferred_Palette();

// The library's disc switch: a disc other than the current one registers
// MOVIES.MIX, GENERAL.MIX and SCORES.MIX again, last in the search order.
// -2 does nothing, -1 keeps the archives. Answers 1.
int Switch_Disc_Archives(int disc);
