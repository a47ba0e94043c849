/*
 * Turns a theater name into an index and the index into a file root, through two tables that must
 * keep the same order.
 */
#include "code/shell/theater.h"

#include "code/interface/display.h"
#include "library/misc.h"

#include <cstdio>

namespace {

const char* const TheaterNames[4] = {"DESERT", "JUNGLE", "TEMPERATE", "WINTER"};
const char* const TheaterRoots[4] = {"DESERT", "JUNGLE", "TEMPERAT", "WINTER"};

}  // namespace

int Theater_By_Name(const char* name)
{
    for (int i = 0; i < 4; ++i) {
        // A null name matches nothing.
        if (name && Compare_No_Case(name, TheaterNames[i]) == 0) return i;
    }
    return -1;
}

const char* Theater_Root(int theater) { return theater >= 0 && theater < 4 ? TheaterRoots[theater] : TheaterRoots[0]; }

