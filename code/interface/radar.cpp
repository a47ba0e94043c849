#include "code/interface/radar.h"

Radar::Radar() : RadarState(0), DotList{}, DotCount(0), ShowNames(false) {}

void Radar::Clear_Map_State()
{
    Display::Clear_Map_State();
    RadarState = 0;
    DotCount = 0;
    ShowNames = false;
}

bool Radar::Reveal_Cell(int cell, House* house)
{
    bool revealed = Display::Reveal_Cell(cell, house);
    if (revealed) Radar_Dot(cell);
    return revealed;
}

void Radar::Radar_Dot(int cell)
{
    if (!(RadarState & RADAR_ON) || !Cell_In_Radar_View(cell) || cell < 0 || cell >= Count()) return;
    (*this)[cell].Flags |= CELL_RADAR_QUEUED;
    if (DotCount < RADAR_DOT_MAX) DotList[DotCount++] = int16_t(cell);
}

void Radar::Toggle_Radar(int control)
{
    if (control == 0) RadarState &= uint8_t(~RADAR_ON);
    if (control == 1) RadarState |= RADAR_ON;
}

void Radar::Show_Player_Names(bool on) { ShowNames = on; }

bool Radar::Cell_In_Radar_View(int cell) { return In_Map(cell); }
