// The demo's look: the writers lay every shape file out as the game reads
// it (names, frame counts, sizes), with frames that tell their numbers for
// the tests; the demo keeps those layouts and paints each frame with a
// placeholder in the master palette instead: a tank turning for a vehicle,
// a walking figure for a soldier, a block with a house-coloured roof for a
// building, a growing fire for an explosion, bevelled greys for panels.
// Shapes whose pixel values the game reads as meanings (the clock, the
// shroud edges, the radar and power art, the cursors) stay as written.
#pragma once

#include <string>
#include <vector>

#include "tools/mix_writer.h"

// Whether a member's name ends so (its extension, its kind of art).
bool Ends_With(const std::string& text, const char* tail);

// Every key-frame shape among the members repainted in place; false with
// a message when a member cannot be read or written back.
bool Paint_Demo_Shapes(std::vector<MixMember>& members, std::string& error);
// The template icon sets of the theater's icon archive redrawn as ground,
// water, shore, rock and road in the master palette.
bool Paint_Demo_Templates(std::vector<MixMember>& members, std::string& error);
