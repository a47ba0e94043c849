// Writers of the theater data: for each of the four theaters the theater
// archive (terrain, theater overlay and smudge shapes, the palette) and the
// icon archive (every template's icon set there), and the overlay shapes
// that are the same in every theater. Icons are flat tiles coloured by their
// land with the template's name and the icon number drawn in; every frame
// of a shape is a block of one colour. What each holds is given by the
// functions below, so that a test can tell from pixels what was drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mix_writer.h"
#include "tools/shape_writer.h"

constexpr int THEATER_KINDS = 4;

struct TheaterFiles {
    std::string ArchiveName;      // DESERT.MIX ...
    std::vector<MixMember> Archive;
    std::string IconArchiveName;  // DESEICNF.MIX ...
    std::vector<MixMember> IconArchive;
};

// "DES", "JUN", "TEM", "WIN" and "DESERT", "JUNGLE", "TEMPERAT", "WINTER".
const char* Theater_Suffix(int theater);
const char* Theater_Root(int theater);

bool Build_Theater(int theater, TheaterFiles& files, std::string& error);
// CONC, the walls, ROAD, SQUISH, FPLS, the crates (.SHP) and FLAGFLY.SHP.
bool Build_Plain_Overlays(std::vector<MixMember>& members, std::string& error);

// The 216 templates as the writer lays them out.
struct TemplateLayout {
    const char* Name;
    uint8_t Theaters;
    uint8_t Land;
    uint8_t Width;
    uint8_t Height;
    uint8_t AltLand;
    uint8_t AltIcons[10];  // ended by 255
};
extern const TemplateLayout TemplateLayouts[216];

// The tile of a template's icon (24 x 24 bytes); CLEAR1 has 16.
std::vector<uint8_t> Template_Icon_Pixels(int type, int icon);
// The frames of a shape the writer makes, by file name ("T01.TEM",
// "SBAG.SHP", ...); no frames for a name it does not make.
ShapeFileSource Theater_Shape_Source(const std::string& name);
// The colour filling frame n of a named shape (without its extension).
uint8_t Shape_Frame_Colour(const std::string& base, int frame);
// 768 bytes, 6 bits a component.
std::vector<uint8_t> Theater_Palette(int theater);

// kvdata theater THEATER DIR: both archives of the theater (0-3 or its root name) into DIR.
int Theater_Command(int argc, char** argv);
// kvdata overlays OUT: an archive of the plain overlay shapes.
int Overlays_Command(int argc, char** argv);
