// The campaign world map's art: each side's animations, the click masks,
// the country shapes, the closing palettes and the twelve samples. Every
// animation frame is flat in a colour that tells its number, every mask a row
// of vertical bands, one per region colour, on 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mix_writer.h"

struct CampaignArtSizes {
    int32_t GreyFrames = 6;
    int32_t ColourFrames = 6;
    int32_t ZoomFrames = 75;
    // The region animations cover every step of the table.
    int32_t RegionFrames[2] = {227, 176};
    int32_t LastFrames = 41;
};

// The colour of every pixel of an animation frame; Campaign_Art_Frame turns it back.
uint8_t Campaign_Art_Pixel(int32_t frame);
int32_t Campaign_Art_Frame(uint8_t pixel);
// The mask colours in band order: 128-149, then 160.
const std::vector<uint8_t>& Click_Colours();
// The middle column of the colour's band on the 320 x 200 mask; -1 for none.
int32_t Click_Band_X(uint8_t colour);
// Country shape frames are flat in 100 + frame, 16 x 12.
constexpr int32_t COUNTRY_SHAPE_WIDTH = 16;
constexpr int32_t COUNTRY_SHAPE_HEIGHT = 12;
// A 320 x 200 picture compressed as a .CPS member without a palette.
bool Add_Picture_Member(std::vector<MixMember>& members, const char* name, const std::vector<uint8_t>& pixels,
                        std::string& error);
// 320 x 200 frames in the palette as a .QSA member.
bool Add_Qsa_Member(std::vector<MixMember>& members, const char* name, std::vector<std::vector<uint8_t>> frames,
                    const std::vector<uint8_t>& palette, std::string& error);
// Each sample is a tone lasting this many milliseconds, by its place in the
// script's list (APPEAR1 first, SCOLD1 last).
int32_t Campaign_Sample_Milliseconds(int32_t index);
extern const char* const CampaignSampleNames[12];

bool Make_Campaign_Art(std::vector<MixMember>& members, const CampaignArtSizes& sizes, std::string& error);

// kvdata campaign-art ARCHIVE [--zoom FRAMES]
int Campaign_Art_Command(int argc, char** argv);
