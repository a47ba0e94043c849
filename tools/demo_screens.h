// The demo's screens after a mission: the score screens' backdrops, the
// campaign map's globe, zoom and region animations, its click masks and the
// attract card, drawn in the master palette with the frame counts the score
// and campaign writers give the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mix_writer.h"

// The region animations' frames: the first map step reads frames 0-15.
constexpr int32_t DEMO_REGION_FRAMES = 16;

// The files read whole (GENERAL.MIX) and the fetched shapes of these screens
// that no other writer makes (KORVANE.MIX); rgb is the master palette.
bool Make_Demo_Screens(const std::vector<uint8_t>& rgb, std::vector<MixMember>& read, std::vector<MixMember>& fetched,
                       std::string& error);
