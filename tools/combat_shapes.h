// The placeholder shapes of the projectiles and animations, with the frame
// counts the game relies on, as members of the archive they are fetched from.
#pragma once

#include <string>
#include <vector>

#include "tools/mix_writer.h"

struct CombatShape {
    const char* Name;  // without ".SHP"
    int Frames;
};

// Every visible projectile and every animation file.
const std::vector<CombatShape>& Combat_Shape_List();

// One member per file, small sprites of the counts above; false with a
// message when a file cannot be made.
bool Make_Combat_Shapes(std::vector<MixMember>& members, std::string& error);

// kvdata combat-shapes ARCHIVE
int Combat_Shapes_Command(int argc, char** argv);
