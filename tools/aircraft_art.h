// The placeholder art of the aircraft: the five body shapes, the two rotor
// shapes and the sidebar icons, with the frame counts the drawing relies on,
// and the display's "SHADE" and "UNITS" tables. Every frame is one solid
// colour that tells which frame it is, so that a test can read from a pixel
// what was drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mix_writer.h"

struct AircraftArt {
    const char* Name;  // without ".SHP"
    int Frames;
    int Size;          // square, in pixels
    uint8_t FirstColour;
};

// TRAN, A10, HELI, C17, KITE, LROTOR, RROTOR.
const std::vector<AircraftArt>& Aircraft_Art_List();

// The colour of a frame of a shape of the list; 0 for a name not in it or a
// frame past its end.
uint8_t Aircraft_Frame_Colour(const char* name, int frame);
// The colour of the icon of an aircraft type by its INI name.
uint8_t Aircraft_Icon_Colour(const char* name);

// The "UNITS" translucency table: the class of each colour (0 for the
// shadow colour 4, else 255), then the row of class 0, each background
// colour darkened.
std::vector<uint8_t> Units_Table();
// Each colour to a darker one.
std::vector<uint8_t> Shade_Table();

// The shapes and the icons (<NAME>ICNH.SHP and <NAME>ICON.SHP) as archive
// members; false with a message when a file cannot be made.
bool Make_Aircraft_Art(std::vector<MixMember>& members, std::string& error);

// kvdata aircraft-art ARCHIVE [--tables LETTER]: the shapes and icons, and
// with a theater letter also <T>UNITS.MRF and <T>SHADE.MRF.
int Aircraft_Art_Command(int argc, char** argv);
