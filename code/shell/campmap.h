// The campaign world map between two missions: the player picks the region
// of the next mission on an animated map, which sets the next scenario's
// direction and variant. Also the random dissolve between two pictures and
// the rotation of the map's highlight colours.
#pragma once

#include <cstdint>

class DrawBuffer;
class ViewPort;
struct QSAAnimation;

struct CampaignMapEntry {
    int32_t Count[2];  // regions offered coming from direction 0 / 1; 0: no map
    int32_t Start[2];  // first frame of the step's region animation
    int32_t End[2];    // first frame of its closing run
    int32_t Colour[2][3];
    int32_t Country[2][3];
    uint8_t NextDirection[2][3];
    uint8_t NextVariant[2][3];
};
constexpr int CAMPAIGN_MAP_ROWS = 27;
extern const CampaignMapEntry CampaignMapTable[CAMPAIGN_MAP_ROWS];

struct MapPoint {
    int16_t X;
    int16_t Y;
};
// Side 0's countries, then side 1's from 18 on.
constexpr int COUNTRY_POSITIONS = 35;
extern const MapPoint CountryPositions[COUNTRY_POSITIONS];

// Font colours: labels, prompts and the box (A); the analysis lines (B).
extern const uint8_t MapColoursA[16];
extern const uint8_t MapColoursB[16];

// Ticks of Cycle_Map_Palette since the program started, modulo 4.
extern int32_t MapPaletteCounter;

// What one showing of the map holds from set-up to clean-up.
struct CampaignMapRun {
    int Side;
    int Row;
    int Dir;
    bool Last;
    int Start;  // S
    int End;    // T
    int LabelX;  // tx
    int PromptX;  // X0
    DrawBuffer* Picture;  // the shared movie page
    DrawBuffer* LabelStrip;
    DrawBuffer* RegionBase;
    QSAAnimation* Grey;
    QSAAnimation* Colouring;
    QSAAnimation* Zoom;
    QSAAnimation* Region;
    uint8_t GreyPalette[768];
    uint8_t ColourPalette[768];
    uint8_t ZoomPalette[768];
    uint8_t RegionPalette[768];
    const void* Samples[12];
    int Choice;  // the region taken
    int Mask;    // its click-mask colour
};

// The script's samples, in the order they are fetched.
enum MapSample {
    MAP_APPEAR1,
    MAP_SFX4,
    MAP_TEXT2,
    MAP_TARGET1,
    MAP_TARGET2,
    MAP_NEWTARG1,
    MAP_BEEPY2,
    MAP_BEEPY3,
    MAP_BEEPY6,
    MAP_WORLD2,
    MAP_COUNTRY1,
    MAP_SCOLD1,
    MAP_SAMPLES
};
extern const char* const MapSampleNames[MAP_SAMPLES];

// Shows the map when the campaign state has a step for it: side 0 at
// missions 1-14, side 1 at 1-12, direction 0 or 1 (255 counts as 0).
// Anything else returns with the palette black and the state unchanged.
void Campaign_Map_Screen();
// The choice loop: waits for a left click on an offered region.
void Campaign_Map_Choice(CampaignMapRun& run);
// Copies the rectangle (at most 320 x 200) pixel by pixel in a random order
// over about height steps, a tick between odd steps for each delay; wipe
// adds a V-shaped sweep down the middle of a 320-wide picture.
void Dissolve_Copy(int32_t x, int32_t y, int32_t width, int32_t height, ViewPort& source, ViewPort& destination,
                   int32_t delay, bool wipe);
// count ticks; every fourth one moves entries 249-254 one place and installs the palette.
void Cycle_Map_Palette(int32_t count, uint8_t* palette);
