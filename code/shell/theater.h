// The theater a scenario is played in: its name in [MAP], its two archives
// and the art of the terrain, templates, overlays and smudges drawn from them.
#pragma once

// The theater of a [MAP] Theater name; -1 for a name it doesn't know,
// which loads no theater.
int Theater_By_Name(const char* name);
// The file root of a theater's archives and palette ("TEMPERAT"); desert's
// for a theater out of range.
const char* Theater_Root(int theater);
// A theater other than the loaded one drops the old theater's archives and
// art and loads the new.
void Load_Theater_Art(int theater);
// The theater that the scenario text's [MAP] names.
void Load_Theater(const char* text);
