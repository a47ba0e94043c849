// The building art: each type's image, build-up and sidebar icons, the
// weapons factory's door and the civilian images of a theater, laid out as
// the game reads them. Every frame is filled with the colour that names its
// number, so a test reads from the pixels which frame was drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mix_writer.h"
#include "tools/shape_writer.h"

struct BuildingArtLayout {
    const char* Name;
    uint8_t Width;  // cells
    uint8_t Height;
    uint8_t Frames;  // of the image; the walls' image is the overlay writer's
    bool Theater;    // the image comes from the theater, <NAME>.<th>
    bool Icon;       // buildable: a sidebar icon
    bool Wall;
    bool BuildUp;  // has a <NAME>MAKE.SHP
};

// The 65 types in the order of the type table.
const std::vector<BuildingArtLayout>& Building_Art_List();

// The colour that fills frame n (0-237); never 0 (transparent), 4 (the
// shadow) or the house colours 176-191, which drawing changes.
uint8_t Building_Frame_Colour(int frame);
// The frame a colour names; -1 for a colour no frame has.
int Building_Frame_Of_Colour(uint8_t colour);

struct BuildingArtOptions {
    // -1: only the .SHP files; 0-3 also the theater's civilian images and icons.
    int Theater = -1;
    // The frame count of every build-up shape, and the exceptions by type name.
    int BuildUpFrames = 10;
    std::vector<std::pair<std::string, int>> BuildUpCounts;
};

// The frames of one file the writer makes ("PROC.SHP", "V01.TEM",
// "WEAP2.SHP", "NUKEMAKE.SHP", "NUKEICNH.SHP", "NUKEICNH.TEM"); no frames
// for a name it does not make.
ShapeFileSource Building_Art_Source(const std::string& name, const BuildingArtOptions& options);
// Every file, one member each.
bool Make_Building_Art(const BuildingArtOptions& options, std::vector<MixMember>& members, std::string& error);

// kvdata building-art ARCHIVE [--theater N] [--make FRAMES] [--make NAME=FRAMES]...
int Building_Art_Command(int argc, char** argv);
