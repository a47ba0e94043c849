// The theater a scenario is played in: its name in [MAP], the root its
// archives and palette are named from (its remap tables: Remap_File_Name,
// code/shell/picture.h).
#pragma once

// The theater of a [MAP] Theater name; -1 for a name it doesn't know,
// which loads no theater.
int Theater_By_Name(const char* name);
// The file root of a theater's archives and palette ("TEMPERAT"); desert's
// for a theater out of range.
const char* Theater_Root(int theater);
