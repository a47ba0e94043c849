// The sidebar layer: the two production strips below the radar (buildings
// on the left, everything else on the right), the Repair, Sell and Map
// buttons and the panel art. The strips list what the player can build;
// their icons post the production events and show each job's progress.
// Switched off, the sidebar leaves the tactical view the whole width.
#pragma once

#include <cstdint>

#include "code/interface/button.h"
#include "code/interface/power.h"

class SidebarStrip;

// A strip's icon row: left press, left up and right press reach the strip.
class StripSelectButton : public ControlGadget {
public:
    StripSelectButton();

    bool Action(uint32_t flags, KeyCode& key) override;

    int32_t Column = 0;
    int32_t Row = 0;
};

// The gadget over the sidebar's background.
class SidebarBackground : public Gadget {
public:
    SidebarBackground() : Gadget(0, 0, 0, 0, INPUT_LEFT_UP) {}

    bool Action(uint32_t flags, KeyCode& key) override;
};

enum : uint8_t {
    STRIP_REDRAW = 0x01,
    STRIP_BUILDING = 0x02,  // some entry has a factory
    STRIP_SLIDE_UP = 0x04,
    STRIP_SLIDING = 0x08,
};

enum : uint8_t {
    SIDEBAR_ON = 0x01,
    SIDEBAR_REDRAW = 0x02,
    SIDEBAR_HAS_BUILDING = 0x04,
};

constexpr int STRIP_ENTRY_MAX = 30;
constexpr int STRIP_ROWS = 4;

// A plain record: the screen image holds it as it stands.
class SidebarStrip {
public:
    struct Entry {
        int32_t Id;
        uint8_t Kind;
        int32_t Factory;
    };

    SidebarStrip();

    void Load_Once(int column);
    void Load_Theater_Images(int theater);
    void Clear_Map_State();
    void Build_Buttons(int column);
    void Activate();
    void Deactivate();
    void Frame_Update(KeyCode& key, int x, int y);
    void Draw_At(bool complete);
    int Add(int kind, int id);
    bool Recompute();
    int Scroll(bool up);
    int Attach_Factory(int factory, int kind, int id);
    void Cancel_Build_Item(int factory);
    void Click_Action(int row, uint32_t flags, KeyCode& key);
    // The strip's redraw flag, and the screen's.
    static void Mark_Dirty(int strip);

    int16_t FlashCount;
    uint8_t FlashCountdown;
    uint8_t FlashRate;
    int32_t FlashEntry;
    int32_t IconWidth;
    int32_t IconHeight;
    int32_t ColumnPitch;
    int32_t IconXOffset;
    int32_t ButtonSpacing;
    int32_t X;
    int32_t Y;
    int32_t ColumnId;
    uint8_t Flags;
    int32_t TopIndex;
    int32_t PendingSteps;
    int32_t SlideOffset;
    int32_t EntryCount;
    Entry Entries[STRIP_ENTRY_MAX];

private:
    void Empty();
};

class Sidebar : public PowerBar {
public:
    Sidebar();

    void Load_Once() override;
    void Clear_Map_State() override;
    void Build_Buttons() override;
    void Load_Theater_Images(int theater) override;
    void Frame_Update(KeyCode& key, int x, int y) override;
    void Draw_At(bool complete) override;
    void Redraw_Cells(int cell, const int16_t* list) override;

    // -1 toggles, 1 switches on, anything else off; answers the old state.
    bool Activate(int mode);
    int Add(int kind, int id);
    void Recompute();
    static int Which_Column(int kind) { return kind == 7 || kind == 8 ? 0 : 1; }
    int Attach_Factory(int factory, int kind, int id);
    void Cancel_Build_Item(int kind, int factory);
    // A job put on hold: both strips and the sidebar redrawn.
    void Redraw_Strips();
    bool Is_On() const { return (SidebarFlags & SIDEBAR_ON) != 0; }

    int32_t SidebarX;
    int32_t SidebarY;
    int32_t SidebarWidth;
    int32_t PanelWidth;
    int32_t PanelHeight;
    int32_t TopOffset;
    int32_t Margin;
    int32_t RowsShown;
    SidebarStrip Column[2];
    uint8_t SidebarFlags;

    // Frame 2 blinks over a building under repair.
    static const void* RepairShape;
};

// The sidebar's buttons, for the tests and the screen's gadget list.
extern ShapeButton RepairButton;
extern ShapeButton SellButton;
extern ShapeButton ZoomButton;
