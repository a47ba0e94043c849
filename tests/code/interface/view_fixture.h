// A tactical view over a memory page that stands in for the visible page,
// all of it put back as it was when the fixture goes.
#pragma once

#include <cstdint>

#include "code/interface/mouse.h"
#include "code/world/aircrafttype.h"
#include "code/world/buildingtype.h"
#include "code/world/infantrytype.h"
#include "code/world/overlay.h"
#include "code/world/smudge.h"
#include "code/world/template.h"
#include "code/world/terrain.h"
#include "code/world/unittype.h"
#include "code/world/celldraw.h"
#include "library/video/drawbuff.h"
#include "library/video/textwindow.h"

namespace viewtest {

// No theater's archives or art stay loaded from a test's files.
inline void Forget_Theater()
{
    Close_Theater_Archives();
    TerrainType::Load_Theater_Images(-1);
    TemplateType::Load_Theater_Images(-1);
    OverlayType::Load_Theater_Images(-1);
    SmudgeType::Load_Theater_Images(-1);
    // The icon loaders know no theater -1: another one whose files are gone.
    UnitType::Load_Theater_Images(THEATER_WINTER);
    InfantryType::Load_Theater_Images(THEATER_WINTER);
    BuildingType::Load_Theater_Images(THEATER_WINTER);
    AircraftType::Load_Theater_Images(THEATER_WINTER);
    MapScreen.Theater = THEATER_NONE;
}

struct ViewOnPage {
    ViewOnPage(int width, int height)
    {
        Page.Init(width, height, nullptr, 0, 0);
        Page.Clear(0);
        VisiblePageView.Attach(&Page, 0, 0, width, height);
        MapScreen.Set_Tactical_Size(0, 0, width, height);
    }
    ~ViewOnPage()
    {
        VisiblePageView = OldVisible;
        WindowList[TACTICAL_WINDOW] = OldWindow;
        MapScreen.TacticalCoord = OldView;
        MapScreen.DesiredTacticalCoord = OldDesired;
        MapScreen.TacLeptonWidth = OldWidth;
        MapScreen.TacLeptonHeight = OldHeight;
        MapScreen.TacPixelX = OldX;
        MapScreen.TacPixelY = OldY;
    }
    ViewOnPage(const ViewOnPage&) = delete;
    ViewOnPage& operator=(const ViewOnPage&) = delete;

    int Count(uint8_t colour)
    {
        int count = 0;
        if (!Page.Lock()) return 0;
        for (int y = 0; y < Page.Height; ++y) {
            for (int x = 0; x < Page.Width; ++x) count += Page.Offset[y * Page.Stride() + x] == colour;
        }
        Page.Unlock();
        return count;
    }

    ViewPort OldVisible = VisiblePageView;
    TextWindow OldWindow = WindowList[TACTICAL_WINDOW];
    Coord OldView = MapScreen.TacticalCoord;
    Coord OldDesired = MapScreen.DesiredTacticalCoord;
    int32_t OldWidth = MapScreen.TacLeptonWidth;
    int32_t OldHeight = MapScreen.TacLeptonHeight;
    int32_t OldX = MapScreen.TacPixelX;
    int32_t OldY = MapScreen.TacPixelY;
    DrawBuffer Page;
};

}  // namespace viewtest
