/*
 * Runs the map screen on which the player clicks the region of the next campaign mission.
 * Campaign_Map_Screen checks the scenario globals, turns them into a row and direction of
 * CampaignMapTable, and passes one CampaignMapRun through the stages in a fixed order.
 * Campaign_Map_Choice matches the clicked pixel against that row's colours and writes the next
 * ScenarioDirection and ScenarioVariant. Dissolve_Copy and Cycle_Map_Palette supply the picture
 * transition and the colour animation.
 */
#include "code/shell/campmap.h"

#include <cstring>
#include <vector>

#include "code/interface/printer.h"
#include "code/shell/countrybox.h"
#include "code/shell/globals.h"
#include "code/shell/mapscript.h"
#include "code/shell/picture.h"
#include "code/shell/scoreanim.h"
#include "library/keyboard.h"
#include "library/random.h"
#include "library/shell.h"
#include "library/video/drawbuff.h"
#include "library/video/font.h"
#include "library/video/mouse.h"
#include "library/video/palette.h"
#include "platform/window.h"

namespace {

// The choice stores this value as it stands in ScenarioDirection or ScenarioVariant.
// Campaign_Map_Screen reads a direction that is still 255 as 0.
constexpr uint8_t R = 255;  // a random direction or variant

}  // namespace

// clang-format off
const CampaignMapEntry CampaignMapTable[CAMPAIGN_MAP_ROWS] = {
    {},
    // Side 0.
    {{1, 1}, {0, 0}, {3, 3}, {{149}, {149}}, {{17}, {17}}, {{0}, {R}}, {{0}, {R}}},
    {{1, 1}, {16, 16}, {19, 19}, {{128}, {128}}, {{0}, {0}}, {{0}, {R}}, {{0}, {R}}},
    {{3, 3}, {32, 32}, {35, 35}, {{129, 130, 131}, {129, 130, 131}}, {{3, 3, 1}, {3, 3, 1}},
     {{1, 1, 0}, {R, R, R}}, {{0, 1, 0}, {R, R, R}}},
    {{2, 2}, {48, 64}, {51, 67}, {{132, 133}, {134, 135}}, {{4, 4}, {2, 2}}, {{0, 0}, {1, 1}}, {{0, 0}, {0, 1}}},
    {{2, 2}, {99, 99}, {102, 102}, {{136, 137}, {136, 137}}, {{7, 7}, {7, 7}}, {{0, 0}, {0, 0}}, {{0, 0}, {0, 0}}},
    {{2, 2}, {80, 83}, {86, 86}, {{136, 137}, {136, 137}}, {{7, 7}, {7, 7}}, {{0, 0}, {0, 0}}, {{0, 0}, {0, 0}}},
    {{2, 2}, {115, 0}, {118, 0}, {{139, 138}, {139, 138}}, {{6, 8}, {6, 8}}, {{0, 0}, {R, R}}, {{0, 1}, {R, R}}},
    {{1, 1}, {131, 0}, {134, 0}, {{140}, {140}}, {{9}, {9}}, {{0}, {R}}, {{0}, {R}}},
    {{2, 1}, {147, 0}, {150, 0}, {{141, 142}, {0}}, {{10, 13}, {0}}, {{0, 0}, {R}}, {{0, 1}, {R}}},
    {{1, 1}, {163, 0}, {166, 0}, {{143}, {0}}, {{16}, {0}}, {{0}, {R}}, {{0}, {R}}},
    {{2, 1}, {179, 0}, {182, 0}, {{144, 145}, {0}}, {{14, 15}, {0}}, {{0, 0}, {R}}, {{0, 1}, {R}}},
    {{2, 1}, {195, 0}, {198, 0}, {{146, 147}, {0}}, {{12, 12}, {0}}, {{0, 0}, {R}}, {{0, 1}, {R}}},
    {{1, 1}, {211, 0}, {214, 0}, {{147}, {0}}, {{12}, {0}}, {{0}, {R}}, {{0}, {R}}},
    {{3, 1}, {0, 0}, {3, 0}, {{129, 130, 131}, {0}}, {{0, 0, 0}, {0}}, {{0, 0, 0}, {R}}, {{0, 1, 2}, {R}}},
    // Side 1.
    {{2, 1}, {0, 0}, {3, 0}, {{128, 129}, {0}}, {{4, 4}, {0}}, {{0, 0}, {R}}, {{0, 1}, {R}}},
    {{2, 1}, {16, 0}, {19, 0}, {{130, 131}, {0}}, {{6, 6}, {0}}, {{0, 0}, {R}}, {{0, 1}, {R}}},
    {{2, 1}, {32, 0}, {35, 0}, {{132, 133}, {0}}, {{5, 5}, {0}}, {{0, 0}, {R}}, {{0, 1}, {R}}},
    {{1, 1}, {48, 0}, {51, 0}, {{134}, {0}}, {{0}, {0}}, {{0}, {R}}, {{0}, {R}}},
    {{3, 1}, {64, 0}, {67, 0}, {{135, 136, 137}, {0}}, {{1, 2, 3}, {0}}, {{0, 0, 0}, {R}}, {{0, 1, 2}, {R}}},
    {{3, 1}, {80, 0}, {83, 0}, {{138, 139, 140}, {0}}, {{9, 7, 8}, {0}}, {{0, 0, 0}, {R}}, {{0, 1, 2}, {R}}},
    {{2, 1}, {96, 0}, {99, 0}, {{141, 142}, {0}}, {{10, 10}, {0}}, {{0, 0}, {R}}, {{0, 1}, {R}}},
    {{1, 1}, {112, 0}, {115, 0}, {{160}, {0}}, {{4}, {0}}, {{0}, {R}}, {{0}, {R}}},
    {{2, 1}, {128, 0}, {131, 0}, {{143, 144}, {0}}, {{11, 15}, {0}}, {{0, 0}, {R}}, {{0, 1}, {R}}},
    {{2, 1}, {144, 0}, {147, 0}, {{145, 146}, {0}}, {{12, 16}, {0}}, {{0, 0}, {R}}, {{0, 1}, {R}}},
    {{1, 1}, {160, 0}, {163, 0}, {{147}, {0}}, {{13}, {0}}, {{0}, {R}}, {{0}, {R}}},
    {{3, 1}, {0, 0}, {3, 0}, {{129, 130, 131}, {0}}, {{14, 0, 0}, {0}}, {{0, 0, 0}, {R}}, {{0, 1, 2}, {R}}},
};

const MapPoint CountryPositions[COUNTRY_POSITIONS] = {
    {195, 35}, {217, 57}, {115, 82}, {167, 75}, {244, 93}, {97, 111}, {130, 108}, {142, 91}, {171, 100},
    {170, 111}, {139, 120}, {158, 136}, {180, 136}, {207, 117}, {177, 158}, {213, 143}, {201, 167}, {198, 21},
    {69, 45}, {82, 80}, {105, 75}, {119, 76}, {184, 31}, {149, 64}, {187, 69}, {130, 89}, {153, 88},
    {124, 106}, {162, 115}, {144, 139}, {145, 168}, {164, 164}, {166, 183}, {200, 123}, {201, 154},
};

const uint8_t MapColoursA[16] = {0, 65, 66, 67, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68};
const uint8_t MapColoursB[16] = {0, 33, 34, 35, 36, 37, 38, 38, 38, 38, 38, 38, 38, 38, 38, 38};
// clang-format on

const char* const MapSampleNames[MAP_SAMPLES] = {
    "APPEAR1.AUD", "SFX4.AUD",   "TEXT2.AUD",  "TARGET1.AUD", "TARGET2.AUD",  "NEWTARG1.AUD",
    "BEEPY2.AUD",  "BEEPY3.AUD", "BEEPY6.AUD", "WORLD2.AUD",  "COUNTRY1.AUD", "SCOLD1.AUD",
};

// Kept between calls, so that callers asking for a single tick at a time still get a rotation on
// every fourth one.
int32_t MapPaletteCounter = 0;

// Rotates the six colours 249 to 254 down by one place on every fourth tick, changing the caller's
// palette in place. Starting from a counter of 0, a count of 9 rotates at ticks 4 and 8 and leaves
// the counter at 1. Each tick also waits, so the call paces its caller.
void Cycle_Map_Palette(int32_t count, uint8_t* palette)
{
    for (int32_t tick = 0; tick < count; ++tick) {
        MapPaletteCounter = (MapPaletteCounter + 1) % 4;
        if (MapPaletteCounter == 0) {
            uint8_t first[3];
            std::memcpy(first, palette + 249 * 3, 3);
            // The ranges overlap, hence memmove: colours 250 to 254 move down to 249 to 253, and
            // the saved colour 249 goes in at 254.
            std::memmove(palette + 249 * 3, palette + 250 * 3, 5 * 3);
            std::memcpy(palette + 254 * 3, first, 3);
            Install_Palette(palette);
        }
        Animated_Delay(1);
    }
}

// Copies a rectangle in scattered pixels, using the same coordinates in both views. Columns and
// rows are shuffled once, then each step writes one pixel in every column, with the row slot
// moving on by one from column to column. With width 4 and height 3, step 1 uses row slots 1, 2,
// 0, 1. After height steps every column has met every row exactly once, so no pixel is missed or
// repeated.
void Dissolve_Copy(int32_t x, int32_t y, int32_t width, int32_t height, ViewPort& source, ViewPort& destination,
                   int32_t delay, bool wipe)
{
    // These limits match the fixed arrays below; a larger rectangle is cut to its left and top
    // part.
    if (width > 320) width = 320;
    if (height > 200) height = 200;
    if (width <= 0 || height <= 0) return;
    uint16_t columns[320];
    uint16_t rows[200];
    for (int32_t i = 0; i < width; ++i) columns[i] = uint16_t(i);
    for (int32_t i = 0; i < height; ++i) rows[i] = uint16_t(i);
    // Swapping keeps every column in the list exactly once, which the full coverage depends on.
    for (int32_t k = 0; k < width; ++k) {
        const int32_t other = Random_In_Range(0, width - 1);
        const uint16_t kept = columns[k];
        columns[k] = columns[other];
        columns[other] = kept;
    }
    for (int32_t k = 0; k < height; ++k) {
        const int32_t other = Random_In_Range(0, height - 1);
        const uint16_t kept = rows[k];
        rows[k] = rows[other];
        rows[other] = kept;
    }
    for (int32_t step = 0; step < height; ++step) {
        // Only odd steps wait, so a height of 200 with a delay of 2 makes 200 one-tick waits. Even
        // steps run the call-back instead.
        if (step & 1) {
            for (int32_t i = 0; i < delay; ++i) Animated_Delay(1);
            Animated_Delay(0);
        } else {
            Call_Back();
        }
        // The views are locked afresh for each step, so neither lock is held during the waits
        // above.
        const bool from = source.Lock() != 0;
        const bool to = destination.Lock() != 0;
        if (from && to) {
            int32_t r = step;
            for (int32_t c = 0; c < width; ++c) {
                const int32_t px = x + columns[c];
                const int32_t py = y + rows[r];
                destination.Put_Pixel(px, py, uint8_t(source.Get_Pixel(px, py)));
                if (++r == height) r = 0;
            }
            // Adds a V that grows downwards from the top of column 160, whatever x and y are. Step
            // 2 copies (160, 2), then (159, 1) and (161, 1), then (158, 0) and (162, 0).
            // Successive steps lie one row apart and fill a solid wedge ahead of the scattered
            // pixels.
            if (wipe) {
                // Points off either view are left out by the pixel routines' own bounds.
                for (int32_t j = 0; j <= step; ++j) {
                    destination.Put_Pixel(160 - j, step - j, uint8_t(source.Get_Pixel(160 - j, step - j)));
                    destination.Put_Pixel(160 + j, step - j, uint8_t(source.Get_Pixel(160 + j, step - j)));
                }
            }
        }
        if (from) source.Unlock();
        if (to) destination.Unlock();
    }
}

namespace {

// The exception applies only when 160 is the colour sought, so regions whose own colour is 128 or
// 129 still match just themselves.
bool Mask_Matches(int32_t colour, int32_t pixel)
{
    // Side 1's single region of mission 8 is painted in two colours besides its own.
    if (colour == 160 && (pixel == 128 || pixel == 129)) pixel = 160;
    return pixel == colour;
}

}  // namespace

// Waits until a left click lands on one of the row's regions, then records the choice in run and
// in the scenario globals. There is no other way out of the loop. The caller must already have
// checked Row and Dir, as both index the table unchecked here.
void Campaign_Map_Choice(CampaignMapRun& run)
{
    const CampaignMapEntry& entry = CampaignMapTable[run.Row];
    const int count = entry.Count[run.Dir];
    // Without a mask any left click takes the first region.
    bool mask = false;
    if (run.Picture) {
        std::vector<uint8_t> work(64000);
        // The mask is loaded into run.Picture itself, so a stage that needs the earlier contents
        // has to run before the choice. The work buffer is needed only during loading.
        mask = Load_CPS_Picture(run.Last ? (run.Side ? "CLICK_SA.CPS" : "CLICK_EB.CPS")
                                         : (run.Side ? "CLICK_A.CPS" : "CLICK_E.CPS"),
                                work.data(), int32_t(work.size()), run.Picture->Offset, 320 * 200, nullptr) != 0;
    }
    Map_Prompts(run);
    // The cursor may have been hidden several times over, so it is shown until the state is no
    // longer positive. The limit of 64 keeps the loop finite.
    for (int i = 0; i < 64 && Cursor_State() > 0; ++i) Show_Cursor();
    // Drops clicks made during the earlier stages, which would otherwise choose a region before
    // the player is asked.
    Keyboard::Clear();
    for (;;) {
        // One tick per pass keeps the colours moving and paces the polling.
        Cycle_Map_Palette(1, run.RegionPalette);
        if (!Keyboard::Check()) continue;
        const KeyCode key = Keyboard::Get();
        if ((key & 0xFF) != 1 || !(key & KEY_VK_BIT)) continue;
        int mx = 0, my = 0;
        platform::Get_Cursor_Position(&mx, &my);
        // The cursor moves over twice the mask's 320 by 200 resolution: a click at (431, 200)
        // reads pixel (215, 100). Without a mask the first region's own colour is used, so the
        // loop matches at index 0.
        const int32_t pixel = mask ? run.Picture->Get_Pixel(mx / 2, my / 2) : entry.Colour[run.Dir][0];
        for (int i = 0; i < count; ++i) {
            if (Mask_Matches(entry.Colour[run.Dir][i], pixel)) {
                Map_Play(run, MAP_WORLD2, 90);
                run.Choice = i;
                run.Mask = entry.Colour[run.Dir][i];
                ScenarioDirection = entry.NextDirection[run.Dir][i];
                ScenarioVariant = entry.NextVariant[run.Dir][i];
                return;
            }
            Map_Play(run, MAP_SCOLD1, 90);
        }
    }
}

void Campaign_Map_Screen()
{
    CampaignMapRun run = {};
    run.LabelStrip = new DrawBuffer(120, 8, nullptr, 120 * 8);
    Keyboard::Clear();
    const void* old_font = Set_Current_Font(Font12GreenGrad);
    static const uint8_t identity[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    Set_Font_Colors(identity, 0, 15);
    Install_Palette(BlackPalette);

    run.Side = ChosenHouse;
    // Side 0 fills rows 1 to 14 and side 1 follows them: its mission 3 is row 17 and its last,
    // mission 12, is row 26.
    run.Row = ScenarioNumber + (run.Side == 1 ? 14 : 0);
    // A saved game may bring back any number and byte; only the campaign's steps index the table.
    run.Dir = ScenarioDirection == 255 ? 0 : ScenarioDirection;
    const bool step = (run.Side == 0 && ScenarioNumber >= 1 && ScenarioNumber <= 14) ||
                      (run.Side == 1 && ScenarioNumber >= 1 && ScenarioNumber <= 12);
    run.Picture = MovieBuffer;
    // The step and direction tests must come before the table look-up, because Row and Dir can be
    // out of range until then. No stage has run yet, so only the label strip and the font need
    // undoing.
    if (!step || run.Dir > 1 || CampaignMapTable[run.Row].Count[run.Dir] == 0 || !run.Picture) {
        delete run.LabelStrip;
        Set_Current_Font(old_font);
        return;
    }
    run.Last = (run.Side == 0 && ScenarioNumber == 14) || (run.Side == 1 && ScenarioNumber == 12);
    run.Start = CampaignMapTable[run.Row].Start[run.Dir];
    run.End = CampaignMapTable[run.Row].End[run.Dir];
    run.LabelX = run.Side == 1 ? 204 : 0;
    run.PromptX = run.Side == 1 && run.Last ? 200 : 0;
    ScoreSkip = false;

    // The stages share their state through run, so their order matters. The choice comes after the
    // approach and before either closing, as it sets Choice and Mask and may overwrite the
    // picture.
    Map_Set_Up(run);
    Map_Grey_Earth(run);
    Map_Colouring(run);
    Map_Zoom(run);
    Map_Region_Approach(run);
    Campaign_Map_Choice(run);
    if (run.Last) {
        Map_Close_Last(run);
    } else {
        Map_Close_Ordinary(run);
    }
    Map_Tear_Down(run);
    // Cleared again so that a skip set during this screen does not carry over to whatever runs
    // next.
    ScoreSkip = false;
    Set_Current_Font(old_font);
}
