// The placeholder art of the aircraft: the five body shapes, the two rotor
// shapes and the sidebar icons, with the frame counts the drawing relies on.
// They are drawn through the theater's "SHADE" and "UNITS" tables, whose
// writers are the display's. Every frame is one solid
// colour that tells which frame it is, so that a test can read from a pixel
// what was drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/display_art.h"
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

// The shapes and the icons (<NAME>ICNH.SHP and <NAME>ICON.SHP) as archive
// members; false with a message when a file cannot be made.
bool Make_Aircraft_Art(std::vector<MixMember>& members, std::string& error);

// kvdata aircraft-art ARCHIVE: the shapes and icons.
int Aircraft_Art_Command(int argc, char** argv);
