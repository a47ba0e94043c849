// The radar box's dish frames for both sides and the power bar's two
// shapes, with every pixel telling the frame it belongs to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mix_writer.h"

constexpr int32_t RADAR_ART_FRAMES = 42;

// Pixel (x, y) of a radar frame: 40 + frame for the GoodGuy dish, 90 + frame
// for the BadGuy one, with a dark ring around the map area so the frames
// show their outline; the power bar's frame f is 200 + f, the marker 215.
uint8_t Radar_Art_Pixel(bool badguy, int32_t frame, int32_t x, int32_t y);
constexpr uint8_t POWER_ART_MARKER = 215;
inline uint8_t Power_Art_Pixel(int32_t frame) { return uint8_t(200 + frame); }

// HRADAR.ZUZ, HRADAR.VUD, HPOWER.SHP and HPWRBAR.SHP.
bool Make_Radar_Art(std::vector<MixMember>& members, std::string& error);

// kvdata radar-art ARCHIVE
int Radar_Art_Command(int argc, char** argv);
