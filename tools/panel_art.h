// The side panels' art: the tabs, the sidebar panels and buttons, the strip
// background and arrows, the production clock, the pips, the special
// weapons' icons, the infantry icons and each theater's clock table. Every
// pixel tells the frame it belongs to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mix_writer.h"

struct PanelShape {
    const char* Name;
    int32_t Width;
    int32_t Height;
    int32_t Frames;
};
// The panels' shapes but the clock and the icons.
const std::vector<PanelShape>& Panel_Shape_List();

// Pixel (x, y) of a panel frame: 32 + 8 x frame + ((x + 2y) mod 8).
uint8_t Panel_Art_Pixel(int32_t frame, int32_t x, int32_t y);
// The frame a pixel of this art belongs to; -1 for a pixel of none.
int32_t Panel_Art_Frame(uint8_t pixel);

// HCLOCK.SHP: 110 frames of 64 x 48; frame f darkens its first
// 3072 - 28 f pixels row by row in the clock colour, the rest transparent.
constexpr int32_t CLOCK_FRAMES = 110;
constexpr uint8_t CLOCK_COLOUR = 1;
int32_t Clock_Dark_Pixels(int32_t frame);
// The frame whose clock darkens that many pixels; -1 for none.
int32_t Clock_Frame_Of(int32_t dark);
// <T>CLOCK.MRF: the clock colour of class 0, whose row halves each colour's number.
std::vector<uint8_t> Clock_Table();

// The flat colour of each 64 x 48 icon: the three special weapons (1-3)
// and the infantry types by number.
uint8_t Special_Icon_Colour(int32_t special);
uint8_t Infantry_Icon_Colour(int32_t type);
const std::vector<std::string>& Infantry_Icon_Names();

// With a theater 0-3 also its clock table and its infantry icons.
bool Make_Panel_Art(std::vector<MixMember>& members, int32_t theater, std::string& error);

// kvdata panel-art ARCHIVE [--theater 0-3]
int Panel_Art_Command(int argc, char** argv);
