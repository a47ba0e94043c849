/*
 * Keeps two scrolling lists of what the player can produce, draws them with their progress and
 * turns clicks into queued game events. Sidebar sends each item to a column by its kind; the strip
 * stores kind, id and a factory slot index, which Attach_Factory fills in once a job exists.
 * Production clicks are posted to OutList rather than applied to the factory, while Frame_Update
 * polls the attached factories and reports finished work. Buttons and shapes are file data shared
 * by both columns, so Load_Once must run before Build_Buttons, which reads its positions and
 * shapes. Changes set redraw flags that Draw_At later consumes.
 */
#include "code/interface/sidebar.h"

#include <cstdio>
#include <cstring>

#include "code/interface/mouse.h"
#include "code/interface/printer.h"
#include "code/network/queue.h"
#include "code/shell/effects.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/shell/shapes.h"
#include "code/world/building.h"
#include "code/world/factory.h"
#include "code/world/house.h"
#include "code/world/object.h"
#include "code/world/techno.h"
#include "code/world/type.h"
#include "library/mix.h"
#include "library/video/drawbuff.h"
#include "library/video/shape.h"
#include "library/video/shapedraw.h"
#include "library/video/textwindow.h"

ShapeButton RepairButton(101, nullptr, 0, 0);
ShapeButton SellButton(103, nullptr, 0, 0);
ShapeButton ZoomButton(105, nullptr, 0, 0);
const void* Sidebar::RepairShape = nullptr;

namespace {

enum : int { SPEECH_BUILDING = 2, SPEECH_CONSTRUCTED = 3, SPEECH_UNIT_READY = 4, SPEECH_NEW_OPTIONS = 5,
             SPEECH_CANCELLED = 13, SPEECH_BUILDING_STARTED = 14, SPEECH_SELECT_TARGET = 33, SPEECH_ON_HOLD = 40 };
enum : int { STRIP_WINDOW = 4, POWER_BAR_WIDTH = 8 };
// Pixels a strip slides in one Frame_Update. IconHeight is 24 times the screen factor, so the
// slide ends exactly on an icon boundary: 24 pixels take three calls, 48 take six.
constexpr int SLIDE_STEP = 8;
constexpr int PIPS_READY = 3;
constexpr int PIPS_ON_HOLD = 4;

ShapeButton UpButton[2] = {ShapeButton(200, nullptr, 0, 0), ShapeButton(201, nullptr, 0, 0)};
ShapeButton DownButton[2] = {ShapeButton(210, nullptr, 0, 0), ShapeButton(211, nullptr, 0, 0)};
StripSelectButton SelectButton[2][STRIP_ROWS];
SidebarBackground Background;

const void* Side1Shape;
const void* Side2Shape;
const void* StripShape;
const void* ClockShape;
const void* PipsShape;
const void* StripUpShape;
const void* StripDownShape;
const void* SpecialIcons[3];
uint8_t ClockTable[512];

// Shape files of the panels carry an "H" in front at high resolution.
const void* Panel_Shape(const char* name)
{
    if (ScreenWidth == 320) return Fetch_Shape(name);
    char hires[32];
    std::snprintf(hires, sizeof hires, "H%s", name);
    return Fetch_Shape(hires);
}

int Factor() { return Screen_Factor(); }

int Tab_Height() { return 8 * Factor(); }

// Entries and houses hold slot indices instead of pointers, so each use looks the slot up again. A
// slot no longer in use gives null, which callers read as no running job.
Factory* Live_Factory(int32_t index)
{
    return Factories.Is_Slot_Used(index) ? Factories.Slot_Object(index) : nullptr;
}

// Whether the player's house already runs a job of that production kind.
bool Kind_Busy(int kind)
{
    if (!PlayerHouse) return false;
    const int slot = House::Slot_Of_Kind(kind);
    return slot >= 0 && Live_Factory(PlayerHouse->FactorySlots[slot]) != nullptr;
}

SpecialCharge* Charge_Of(int id)
{
    if (!PlayerHouse) return nullptr;
    switch (id) {
    case SPECIAL_ION_CANNON: return &PlayerHouse->IonCannon;
    case SPECIAL_NUCLEAR_MISSILE: return &PlayerHouse->NukeStrike;
    case SPECIAL_AIR_STRIKE: return &PlayerHouse->AirStrike;
    default: return nullptr;
    }
}

void Post(const GameEvent& event) { OutList.Add(event); }

void Post_Place(int kind) { Post(GameEvent::With_Kind_Short(EVENT_PLACE, int8_t(kind), uint16_t(-1))); }

void Remove_Tip() { MapScreen.Tip_Text(0, -1, -1, 14, false, 0); }

// The special weapons' targeting modes, by weapon id, in the display's bits.
void Set_Targeting(int id)
{
    // Ion cannon 1, missile 2, air strike 3 are the bits 0x08, 0x10 and both.
    MapScreen.DisplayFlags = uint8_t((MapScreen.DisplayFlags & ~DISPLAY_TARGETING) | ((id << 3) & DISPLAY_TARGETING));
}

}  // namespace

StripSelectButton::StripSelectButton()
    : ControlGadget(0, 0, 0, 0, 0, INPUT_LEFT_PRESS | INPUT_LEFT_UP | INPUT_RIGHT_PRESS)
{
}

// The gadget knows just its column and screen row. The strip adds TopIndex to the row, so the same
// four gadgets serve whatever entries have scrolled under them.
bool StripSelectButton::Action(uint32_t flags, KeyCode& key)
{
    MapScreen.Column[Column].Click_Action(Row, flags, key);
    return ControlGadget::Action(flags, key);
}

bool SidebarBackground::Action(uint32_t flags, KeyCode& key)
{
    Remove_Tip();
    MapScreen.Force_Cursor_Shape(0, false);
    return Gadget::Action(flags, key);
}

// Strips ------------------------------------------------------------------

SidebarStrip::SidebarStrip()
    : FlashCount(0), FlashCountdown(0), FlashRate(0), FlashEntry(-1), IconWidth(0), IconHeight(0), ColumnPitch(0),
      IconXOffset(0), ButtonSpacing(0), X(0), Y(0), ColumnId(0), Flags(0), TopIndex(0), PendingSteps(0),
      SlideOffset(0), EntryCount(0), Entries{}
{
    Empty();
}

// Forgets the entries without cancelling their factories. Position, icon sizes and ColumnId
// survive, as does a pending STRIP_REDRAW, so the strip can be refilled without another Load_Once.
void SidebarStrip::Empty()
{
    for (Entry& entry : Entries) entry = Entry{0, 0, -1};
    TopIndex = PendingSteps = SlideOffset = EntryCount = 0;
    Flags &= uint8_t(~(STRIP_BUILDING | STRIP_SLIDE_UP | STRIP_SLIDING));
    FlashCount = 0;
    FlashCountdown = FlashRate = 0;
    FlashEntry = -1;
}

void SidebarStrip::Mark_Dirty(int strip)
{
    if (strip == 0 || strip == 1) MapScreen.Column[strip].Flags |= STRIP_REDRAW;
    MapScreen.Mark_Dirty(false);
}

// The sizes follow the screen factor. At 2 an icon is 64 by 48 in a 70 pixel column, IconXOffset
// is 6 / 2 = 3 and ButtonSpacing is (70 - 64) / 3 = 2. The shapes are shared, so the second
// column's call fetches the same ones again.
void SidebarStrip::Load_Once(int column)
{
    const int k = Factor();
    ColumnId = column;
    IconWidth = 32 * k;
    IconHeight = 24 * k;
    ColumnPitch = 35 * k;
    IconXOffset = (ColumnPitch - IconWidth) / 2;
    ButtonSpacing = (ColumnPitch - 2 * 16 * k) / 3;
    StripShape = Panel_Shape("STRIP.SHP");
    ClockShape = Panel_Shape("CLOCK.SHP");
    static const char* const names[3] = {"ION", "ATOM", "BOMB"};
    for (int i = 0; i < 3; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, ScreenWidth == 320 ? "%sICON.SHP" : "%sICNH.SHP", names[i]);
        SpecialIcons[i] = Fetch_Shape(name);
    }
}

// Replaces the weapon icons and the clock's translucency table for one theater. Theater 1 on a
// screen not 320 wide looks for IONICNH.JUN and JCLOCK.MRF; whatever isn't found leaves the
// earlier icon or table in use. An index outside 0 to 3 changes nothing.
void SidebarStrip::Load_Theater_Images(int theater)
{
    static const char* const suffixes[4] = {"DES", "JUN", "TEM", "WIN"};
    if (theater < 0 || theater >= 4) return;
    static const char* const names[3] = {"ION", "ATOM", "BOMB"};
    for (int i = 0; i < 3; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, ScreenWidth == 320 ? "%sICON.%s" : "%sICNH.%s", names[i], suffixes[theater]);
        if (const void* found = Fetch_Shape(name)) SpecialIcons[i] = found;
    }
    char name[16];
    std::snprintf(name, sizeof name, "%cCLOCK.MRF", "DJTW"[theater]);
    void* table = nullptr;
    int32_t size = 0;
    // A short table would be read past its end by the translucent draw.
    if (MixArchive::Member_Offset(name, &table, nullptr, nullptr, &size) && table && size >= int32_t(sizeof ClockTable)) {
        std::memcpy(ClockTable, table, sizeof ClockTable);
    }
}

void SidebarStrip::Clear_Map_State() { Empty(); }

void SidebarStrip::Build_Buttons(int column)
{
    ShapeButton& up = UpButton[column];
    ShapeButton& down = DownButton[column];
    up.Id = 200 + column;
    up.Set_Shape(StripUpShape);
    up.X = X + ButtonSpacing + 1;
    up.Y = Y + STRIP_ROWS * IconHeight - 1;
    up.State |= GADGET_STICKY;
    down.Id = 210 + column;
    down.Set_Shape(StripDownShape);
    down.X = up.X + up.Width + ButtonSpacing - 2;
    down.Y = up.Y;
    down.State |= GADGET_STICKY;
    for (int row = 0; row < STRIP_ROWS; ++row) {
        StripSelectButton& select = SelectButton[column][row];
        select.Column = column;
        select.Row = row;
        select.X = X;
        select.Y = Y + row * IconHeight;
        select.Width = IconWidth;
        select.Height = IconHeight;
    }
}

void SidebarStrip::Activate()
{
    MapScreen.Attach_Button(&UpButton[ColumnId]);
    MapScreen.Attach_Button(&DownButton[ColumnId]);
    for (StripSelectButton& select : SelectButton[ColumnId]) MapScreen.Attach_Button(&select);
}

void SidebarStrip::Deactivate()
{
    MapScreen.Detach_Button(&UpButton[ColumnId]);
    MapScreen.Detach_Button(&DownButton[ColumnId]);
    for (StripSelectButton& select : SelectButton[ColumnId]) MapScreen.Detach_Button(&select);
}

// Refuses a full strip and a repeated kind and id pair. Keeping pairs unique lets Attach_Factory
// stop at its first match. The new options speech is held back while ScenarioInit is above zero
// and for special weapons. Returns 1 only when an entry was appended.
int SidebarStrip::Add(int kind, int id)
{
    if (EntryCount >= STRIP_ENTRY_MAX) return 0;
    for (int i = 0; i < EntryCount; ++i) {
        if (Entries[i].Kind == kind && Entries[i].Id == id) return 0;
    }
    if (ScenarioInit <= 0 && kind != PRODUCE_SPECIAL) Say(SPEECH_NEW_OPTIONS);
    Entries[EntryCount++] = Entry{id, uint8_t(kind), -1};
    Flags |= STRIP_REDRAW;
    return 1;
}

bool SidebarStrip::Recompute()
{
    if (!PlayerHouse) return false;
    bool changed = false;
    for (int i = 0; i < EntryCount;) {
        const Entry& entry = Entries[i];
        bool keep;
        if (entry.Kind == PRODUCE_SPECIAL) {
            const SpecialCharge* charge = Charge_Of(entry.Id);
            keep = charge && charge->Is_Present();
        } else {
            const TechnoType* type = Type_From_Kind(entry.Kind, entry.Id);
            keep = type && type->Builder_For(true, true, PlayerHouse->Class_Id()) != nullptr;
        }
        if (keep) {
            ++i;
            continue;
        }
        // Later entries move down one place, so the order holds and i stays put to test the one
        // that moved in. With A, B, C and B dropped, C lands at index 1 and is checked next.
        for (int j = i; j + 1 < EntryCount; ++j) Entries[j] = Entries[j + 1];
        Entries[--EntryCount] = Entry{0, 0, -1};
        // The shorter list might no longer reach the old scroll position, so the view returns to
        // the top.
        TopIndex = 0;
        Flags |= STRIP_REDRAW;
        changed = true;
    }
    return changed;
}

// Only queues a step, negative toward the start of the list. Frame_Update takes the steps one
// slide at a time, and opposite requests cancel out while they wait.
int SidebarStrip::Scroll(bool up)
{
    PendingSteps += up ? -1 : 1;
    return 1;
}

// Stores the slot index and sets STRIP_BUILDING, without which Frame_Update wouldn't poll the
// factory. Returns 0 when the strip lists no such item.
int SidebarStrip::Attach_Factory(int factory, int kind, int id)
{
    for (int i = 0; i < EntryCount; ++i) {
        if (Entries[i].Kind != kind || Entries[i].Id != id) continue;
        Entries[i].Factory = factory;
        Flags |= STRIP_BUILDING;
        Mark_Dirty(ColumnId);
        return 1;
    }
    return 0;
}

// Clears each entry that holds this slot and cancels the job behind it. STRIP_BUILDING depends on
// the remaining entries, so all of them are looked at and the bit goes only when none has a
// factory left.
void SidebarStrip::Cancel_Build_Item(int factory)
{
    bool changed = false;
    bool any = false;
    for (int i = 0; i < EntryCount; ++i) {
        if (Entries[i].Factory == factory) {
            Entries[i].Factory = -1;
            // A second cancel of one job does nothing, so money is returned once.
            if (Factory* job = Live_Factory(factory)) job->Cancel();
            changed = true;
        }
        any = any || Entries[i].Factory != -1;
    }
    if (!any) Flags &= uint8_t(~STRIP_BUILDING);
    if (changed) Mark_Dirty(ColumnId);
}

void SidebarStrip::Frame_Update(KeyCode& key, int, int)
{
    if (key == KeyCode(UpButton[ColumnId].Id | KN_BUTTON)) {
        UpButton[ColumnId].ButtonState &= ~BUTTON_PRESSED;
        Scroll(true);
    }
    if (key == KeyCode(DownButton[ColumnId].Id | KN_BUTTON)) {
        DownButton[ColumnId].ButtonState &= ~BUTTON_PRESSED;
        Scroll(false);
    }

    // A new step starts only after the last slide has finished. Steps that can't be taken, because
    // the list fits in four rows or has reached its end, are thrown away; otherwise they would
    // fire later when the list grew.
    if (!(Flags & STRIP_SLIDING) && PendingSteps != 0) {
        if (EntryCount <= STRIP_ROWS) {
            PendingSteps = 0;
        } else if (PendingSteps < 0) {
            if (TopIndex > 0) {
                // Toward the start, TopIndex changes first and the offset grows from 0 to
                // IconHeight, so the new icon enters from above.
                --TopIndex;
                SlideOffset = 0;
                Flags = uint8_t((Flags | STRIP_SLIDING) & ~STRIP_SLIDE_UP);
                ++PendingSteps;
            } else {
                PendingSteps = 0;
            }
        } else if (TopIndex + STRIP_ROWS < EntryCount) {
            // Toward the end, the offset shrinks from IconHeight to 0 and TopIndex changes last,
            // when the top icon has left. With six entries TopIndex stops at 2.
            SlideOffset = IconHeight;
            Flags |= STRIP_SLIDING | STRIP_SLIDE_UP;
            --PendingSteps;
        } else {
            PendingSteps = 0;
        }
    }

    if (Flags & STRIP_SLIDING) {
        if (Flags & STRIP_SLIDE_UP) {
            SlideOffset -= SLIDE_STEP;
            if (SlideOffset <= 0) {
                Flags &= uint8_t(~(STRIP_SLIDING | STRIP_SLIDE_UP));
                SlideOffset = 0;
                ++TopIndex;
            }
        } else {
            SlideOffset += SLIDE_STEP;
            if (SlideOffset >= IconHeight) {
                Flags &= uint8_t(~STRIP_SLIDING);
                SlideOffset = 0;
            }
        }
        Mark_Dirty(ColumnId);
    }

    if (Flags & STRIP_BUILDING) {
        for (int i = 0; i < EntryCount; ++i) {
            Factory* factory = Live_Factory(Entries[i].Factory);
            // Without a reported change the entry is skipped; a finished job that stays in its
            // factory would otherwise be announced and posted again on every call.
            if (!factory || !factory->Take_Changed()) continue;
            Mark_Dirty(ColumnId);
            TechnoObject* object = factory->Object();
            if (!factory->Finished() || !object) continue;
            // Infantry, vehicles and aircraft are sent out at once by a place event. A structure
            // is only announced, since the player has to choose its site after a click on the
            // icon.
            switch (object->Kind_Of()) {
            case ClassKind::Infantry:
                Post_Place(Entries[i].Kind);
                Say(SPEECH_UNIT_READY);
                break;
            case ClassKind::Vehicle:
            case ClassKind::Aircraft:
                Post_Place(Entries[i].Kind);
                Say(SPEECH_CONSTRUCTED);
                break;
            case ClassKind::Structure: Say(SPEECH_CONSTRUCTED); break;
            default: break;
            }
        }
    }
}

// Handles one gadget's press or release. Left release shows the tip, left press starts, resumes or
// places, right press holds and then cancels. The flags are tested separately, so one call can
// carry several.
void SidebarStrip::Click_Action(int row, uint32_t flags, KeyCode& key)
{
    (void)key;
    const int index = TopIndex + row;
    MapScreen.Force_Cursor_Shape(0, false);
    // With three entries the fourth row gives index 3, which holds nothing; such a click just
    // takes the tip away.
    if (index < 0 || index >= EntryCount || !PlayerHouse) {
        Remove_Tip();
        return;
    }
    const Entry& entry = Entries[index];
    const StripSelectButton& button = SelectButton[ColumnId][row & 3];

    // Special weapons run on a charge record rather than a factory, so they are dealt with here
    // and return before the production code.
    if (entry.Kind == PRODUCE_SPECIAL) {
        SpecialCharge* charge = Charge_Of(entry.Id);
        if (!charge) return;
        if (flags & INPUT_LEFT_UP) MapScreen.Tip_Text(230 + entry.Id, button.X, button.Y, 3, true, 0);
        if (flags & INPUT_RIGHT_PRESS) Set_Targeting(0);
        if (flags & INPUT_LEFT_PRESS) {
            if (charge->Is_Ready()) {
                Set_Targeting(entry.Id);
                Deselect_Everything();
                Say(SPEECH_SELECT_TARGET);
            } else {
                charge->Repeat_Click_Response();
            }
        }
        return;
    }

    const TechnoType* type = Type_From_Kind(entry.Kind, entry.Id);
    if (!type) return;
    Factory* factory = Live_Factory(entry.Factory);
    if (flags & INPUT_LEFT_UP) {
        MapScreen.Tip_Text(type->Display_Name_Id(), button.X, button.Y, 3, true, type->Price());
    }
    if ((flags & INPUT_RIGHT_PRESS) && factory) {
        // A building waiting to be placed is let go first, or its placement would stay open while
        // the job is held or cancelled.
        if (MapScreen.PendingObject) {
            MapScreen.PendingObject = nullptr;
            MapScreen.PendingType = nullptr;
            MapScreen.PendingHouse = OWNER_NONE;
            MapScreen.Set_Placement_Shape(nullptr);
        }
        // A nonzero StepLength means the job is advancing, so the first right press suspends it; a
        // press on a job already stopped abandons it.
        if (factory->StepLength != 0) {
            Say(SPEECH_ON_HOLD);
            Post(GameEvent::With_Kind_Long(EVENT_SUSPEND, int8_t(entry.Kind), 0));
        } else {
            Say(SPEECH_CANCELLED);
            Post(GameEvent::With_Kind_Long(EVENT_ABANDON, int8_t(entry.Kind), 0));
        }
    }
    if (flags & INPUT_LEFT_PRESS) {
        if (!factory) {
            // This entry has no factory, but another item of the same kind may occupy the kind's
            // single slot. In that case no produce event is posted.
            if (Kind_Busy(entry.Kind)) {
                Say(SPEECH_BUILDING);
            } else {
                Say(SPEECH_BUILDING_STARTED);
                Post(GameEvent::With_Kind_Long(EVENT_PRODUCE, int8_t(entry.Kind), uint32_t(entry.Id)));
            }
        } else if (!factory->Finished()) {
            if (factory->StepLength != 0) {
                Say(SPEECH_BUILDING);
            } else {
                Say(SPEECH_BUILDING_STARTED);
                Post(GameEvent::With_Kind_Long(EVENT_PRODUCE, int8_t(entry.Kind), uint32_t(entry.Id)));
            }
        } else if (!factory->Object() && factory->Special()) {
            Set_Targeting(SPECIAL_ION_CANNON);
        } else if (TechnoObject* object = factory->Object()) {
            // The finished object needs a building to come out of. Without one the job is
            // abandoned; with one, a structure goes to manual placement and a unit still in the
            // factory gets another place event.
            Building* builder = object->Builder_For();
            if (!builder) {
                Post(GameEvent::With_Kind_Long(EVENT_ABANDON, int8_t(entry.Kind), 0));
                Say(SPEECH_BUILDING);
            } else if (object->Kind_Of() == ClassKind::Structure) {
                PlayerHouse->Begin_Manual_Placement(builder, object);
            } else {
                Post_Place(entry.Kind);
            }
        }
    }
}

void SidebarStrip::Draw_At(bool complete)
{
    if (!(Flags & STRIP_REDRAW) && !complete) return;
    Flags &= uint8_t(~STRIP_REDRAW);
    // Four or more icons cover the whole strip, so the backing is drawn only for a shorter list.
    if (EntryCount < STRIP_ROWS) Draw_Shape(StripShape, ColumnId, X + 3, Y - 1, 0, 0x10, nullptr, nullptr);
    UpButton[ColumnId].Draw(true);
    DownButton[ColumnId].Draw(true);

    const TextWindow& window = WindowList[STRIP_WINDOW];
    // The window keeps X in units of 8 pixels, so 62 means pixel 496. Icons are drawn relative to
    // the window, hence left and top are taken off their screen position.
    const int left = window.X * 8;
    const int top = window.Y;
    const bool sliding = (Flags & STRIP_SLIDING) != 0;
    const int rows = sliding ? STRIP_ROWS + 1 : STRIP_ROWS;
    const int pips_height = PipsShape ? Get_Shape_File_Height(PipsShape) : 0;
    for (int row = 0; row < rows; ++row) {
        const int index = TopIndex + row;
        if (index >= EntryCount) break;
        const Entry& entry = Entries[index];
        int y = Y - 1 + row * IconHeight;
        // Both directions share this shift: with an IconHeight of 48 and a SlideOffset of 40 the
        // rows sit 8 pixels high, and at 48 they are back in place.
        if (sliding) y += SlideOffset - IconHeight;
        const int x = X + IconXOffset - left;
        y -= top;
        const bool special = entry.Kind == PRODUCE_SPECIAL;
        const TechnoType* type = special ? nullptr : Type_From_Kind(entry.Kind, entry.Id);
        const void* icon = nullptr;
        if (special) {
            if (entry.Id >= 1 && entry.Id <= 3) icon = SpecialIcons[entry.Id - 1];
        } else if (type) {
            icon = type->Icon_Shapes();
        }
        Draw_Shape(icon, 0, x, y, STRIP_WINDOW, 0x10, nullptr, nullptr);
        const Factory* factory = Live_Factory(entry.Factory);
        const SpecialCharge* charge = special ? Charge_Of(entry.Id) : nullptr;
        const int pips_x = x + IconWidth / 2;
        const int pips_y = y + IconHeight - pips_height - 8;
        // The marks exclude one another in this order. Clock frame 0 covers an item blocked by
        // another job of its kind, ready pips come next, and progress frames start at 1, hence the
        // + 1 on the stages.
        if (!special && !factory && Kind_Busy(entry.Kind)) {
            Draw_Shape(ClockShape, 0, x, y, STRIP_WINDOW, 0x10 | SHAPE_TRANSLUCENT, nullptr, ClockTable);
        } else if ((factory && factory->Finished()) || (charge && charge->Is_Ready())) {
            Draw_Shape(PipsShape, PIPS_READY, pips_x, pips_y, STRIP_WINDOW, SHAPE_CENTER, nullptr, nullptr);
        } else if (factory) {
            Draw_Shape(ClockShape, factory->Stage() + 1, x, y, STRIP_WINDOW, 0x10 | SHAPE_TRANSLUCENT, nullptr,
                       ClockTable);
            if (factory->StepLength == 0) {
                Draw_Shape(PipsShape, PIPS_ON_HOLD, pips_x, pips_y, STRIP_WINDOW, SHAPE_CENTER, nullptr, nullptr);
            }
        } else if (charge) {
            Draw_Shape(ClockShape, charge->Anim_Stage() + 1, x, y, STRIP_WINDOW, 0x10 | SHAPE_TRANSLUCENT, nullptr,
                       ClockTable);
        }
    }
}

// The sidebar -------------------------------------------------------------

Sidebar::Sidebar()
    : SidebarX(0), SidebarY(0), SidebarWidth(0), PanelWidth(0), PanelHeight(0), TopOffset(0), Margin(0), RowsShown(4),
      SidebarFlags(SIDEBAR_REDRAW)
{
}

void Sidebar::Load_Once()
{
    PowerBar::Load_Once();
    const int k = Factor();
    SidebarWidth = 80 * k;
    SidebarX = ScreenWidth - SidebarWidth;
    // Below the radar.
    SidebarY = Tab_Height() - 1 + 70 * k;
    PanelWidth = ScreenWidth - SidebarX;
    PanelHeight = ScreenHeight - SidebarY;
    TopOffset = 13 * k;
    Margin = 9 * k;
    RowsShown = STRIP_ROWS;
    const int bar = POWER_BAR_WIDTH * k;
    Set_Window_Rect(STRIP_WINDOW, SidebarX + bar, SidebarY + TopOffset + 1, SidebarWidth, STRIP_ROWS * 24 * k - 1);
    Background.X = SidebarX + 8 * k;
    Background.Y = SidebarY;
    Background.Width = PanelWidth - 1;
    Background.Height = PanelHeight - 1;
    // Leftover width is split in three around the two columns. At factor 2 and a width of 640,
    // SidebarX is 480 and the bar 16, so (160 - 16 - 140) / 3 = 1 puts the columns at 497 and 567.
    Column[0].X = SidebarX + bar + (PanelWidth - bar - 2 * 35 * k) / 3;
    Column[1].X = Column[0].X + 35 * k;
    Column[0].Y = Column[1].Y = SidebarY + TopOffset + 1;
    Column[0].Load_Once(0);
    Column[1].Load_Once(1);
    Side1Shape = Panel_Shape("SIDE1.SHP");
    Side2Shape = Panel_Shape("SIDE2.SHP");
    RepairShape = Panel_Shape("REPAIRF.SHP");
    StripUpShape = Panel_Shape("STRIPUP.SHP");
    StripDownShape = Panel_Shape("STRIPDN.SHP");
    PipsShape = Panel_Shape("PIPS_F.SHP");
}

void Sidebar::Clear_Map_State()
{
    PowerBar::Clear_Map_State();
    // Forgetting the building bit makes Frame_Update notice the next map's buildings as a change.
    SidebarFlags = uint8_t((SidebarFlags & ~SIDEBAR_HAS_BUILDING) | SIDEBAR_REDRAW);
    Column[0].Clear_Map_State();
    Column[1].Clear_Map_State();
    Activate(0);
}

void Sidebar::Build_Buttons()
{
    PowerBar::Build_Buttons();
    Print_Text_Id(0, 0, 0, 0, 0, 0x11);
    RepairButton.Id = 101;
    RepairButton.Set_Shape(RepairShape);
    RepairButton.X = 484;
    RepairButton.Y = 160;
    RepairButton.ButtonState |= BUTTON_TOGGLE;
    SellButton.Id = 103;
    SellButton.Set_Shape(Panel_Shape("SELLF.SHP"));
    SellButton.X = 537;
    SellButton.Y = 160;
    SellButton.ButtonState |= BUTTON_TOGGLE;
    ZoomButton.Id = 105;
    ZoomButton.Set_Shape(Panel_Shape("MAPF.SHP"));
    ZoomButton.X = 590;
    ZoomButton.Y = 160;
    if (Is_Radar_On() || GameType != 0) {
        ZoomButton.Enable();
    } else {
        ZoomButton.Disable();
    }
    Column[0].Build_Buttons(0);
    Column[1].Build_Buttons(1);
    // Activate returns early when the state doesn't change, so the bit is cleared first to force
    // the gadgets onto the list again.
    if (Is_On()) {
        SidebarFlags &= uint8_t(~SIDEBAR_ON);
        Activate(1);
    }
}

void Sidebar::Load_Theater_Images(int theater)
{
    PowerBar::Load_Theater_Images(theater);
    Column[0].Load_Theater_Images(theater);
    Column[1].Load_Theater_Images(theater);
}

bool Sidebar::Activate(int mode)
{
    const bool old = Is_On();
    if (PlaybackGame) return old;
    const bool on = mode == -1 ? !old : mode == 1;
    // Without this a second call for the same state would attach or detach the gadgets twice.
    if (on == old) return old;
    Remove_Tip();
    if (on) {
        SidebarFlags |= SIDEBAR_ON | SIDEBAR_REDRAW;
        Set_Tactical_Size(0, Tab_Height(), ScreenWidth - SidebarWidth, -1);
        Attach_Button(&RepairButton);
        Attach_Button(&SellButton);
        Attach_Button(&ZoomButton);
        Column[0].Activate();
        Column[1].Activate();
        Attach_Button(&Background);
    } else {
        SidebarFlags &= uint8_t(~SIDEBAR_ON);
        Set_Tactical_Size(0, Tab_Height(), -1, -1);
        Detach_Button(&RepairButton);
        Detach_Button(&SellButton);
        Detach_Button(&ZoomButton);
        Column[0].Deactivate();
        Column[1].Deactivate();
        Detach_Button(&Background);
    }
    Mark_Dirty(true);
    return old;
}

// A new item opens the sidebar by itself. A duplicate or a full strip returns 0 before anything is
// opened or redrawn.
int Sidebar::Add(int kind, int id)
{
    if (!Column[Which_Column(kind)].Add(kind, id)) return 0;
    Activate(1);
    SidebarFlags |= SIDEBAR_REDRAW;
    Mark_Dirty(false);
    return 1;
}

void Sidebar::Recompute()
{
    // Both results are stored before the test; calling the strips inside the || would skip the
    // right one whenever the left had changed.
    const bool left = Column[0].Recompute();
    const bool right = Column[1].Recompute();
    if (left || right) {
        SidebarFlags |= SIDEBAR_REDRAW;
        Mark_Dirty(false);
    }
}

int Sidebar::Attach_Factory(int factory, int kind, int id)
{
    return Column[Which_Column(kind)].Attach_Factory(factory, kind, id);
}

void Sidebar::Cancel_Build_Item(int kind, int factory) { Column[Which_Column(kind)].Cancel_Build_Item(factory); }

void Sidebar::Redraw_Strips()
{
    Column[0].Flags |= STRIP_REDRAW;
    Column[1].Flags |= STRIP_REDRAW;
    SidebarFlags |= SIDEBAR_REDRAW;
    Mark_Dirty(false);
}

void Sidebar::Frame_Update(KeyCode& key, int x, int y)
{
    if (key == KeyCode(0x1009)) Activate(-1);
    // The strips run even while the sidebar is hidden, so finished jobs are still announced and
    // units still sent out.
    Column[0].Frame_Update(key, x, y);
    Column[1].Frame_Update(key, x, y);
    if (Is_On()) {
        // Counted after the strips have run, so a difference found below comes from the arrow
        // keys. The steps they queue begin to slide on the next call.
        const int32_t before = Column[0].PendingSteps + Column[1].PendingSteps;
        if (key == KN_DOWN) {
            Column[0].Scroll(false);
            Column[1].Scroll(false);
            // Zeroing the key keeps the power bar and the layers below it from acting on it too.
            key = 0;
        } else if (key == KN_UP) {
            Column[0].Scroll(true);
            Column[1].Scroll(true);
            key = 0;
        }
        bool owns = false;
        if (PlayerHouse) {
            for (int32_t i = 0; i < Buildings.Count() && !owns; ++i) {
                owns = Buildings[i]->House == PlayerHouse && !Buildings[i]->In_Limbo();
            }
        }
        // Acts only when ownership starts or ends, not on every frame. Losing the last building
        // also removes the tip and resets the cursor.
        if (owns != ((SidebarFlags & SIDEBAR_HAS_BUILDING) != 0)) {
            SidebarFlags = uint8_t(owns ? SidebarFlags | SIDEBAR_HAS_BUILDING : SidebarFlags & ~SIDEBAR_HAS_BUILDING);
            SidebarFlags |= SIDEBAR_REDRAW;
            Mark_Dirty(false);
            if (!owns) {
                Remove_Tip();
                MapScreen.Default_Cursor(0, false);
            }
        }
        if (key == KeyCode(101 | KN_BUTTON)) Toggle_Repair_Mode(-1);
        if (key == KeyCode(103 | KN_BUTTON)) Toggle_Sell_Mode(-1);
        if (Column[0].PendingSteps + Column[1].PendingSteps != before) {
            Column[0].Flags |= STRIP_REDRAW;
            Column[1].Flags |= STRIP_REDRAW;
            Mark_Dirty(false);
        }
    }
    // The buttons latch on their own, yet the mode has the last word: a lit button whose mode is
    // off is released. This comes after the toggles above so that a mode just switched on keeps
    // its button.
    if ((RepairButton.ButtonState & BUTTON_ON) && !Repair_Mode()) {
        RepairButton.Switch_Off();
    }
    if ((SellButton.ButtonState & BUTTON_ON) && !Sell_Mode()) {
        SellButton.Switch_Off();
    }
    PowerBar::Frame_Update(key, x, y);
}

void Sidebar::Draw_At(bool complete)
{
    // The background lies under the power bar and the strips: once it is
    // drawn they are drawn again over it.
    if (Is_On() && ((SidebarFlags & SIDEBAR_REDRAW) || complete)) {
        if (LogicPage && LogicPage->Lock()) {
            LogicPage->Draw_Line(SidebarX, 157, ScreenWidth - 1, 157, 0);
            LogicPage->Unlock();
        }
        Draw_Shape(Side1Shape, 0, SidebarX, 158, 0, 0x10, nullptr, nullptr);
        Draw_Shape(Side2Shape, 0, SidebarX, 276, 0, 0x10, nullptr, nullptr);
        PowerFlags |= POWER_REDRAW;
        Column[0].Flags |= STRIP_REDRAW;
        Column[1].Flags |= STRIP_REDRAW;
    }
    PowerBar::Draw_At(complete);
    if (Is_On()) {
        Column[0].Draw_At(complete);
        Column[1].Draw_At(complete);
        RepairButton.Draw(true);
        SellButton.Draw(true);
        ZoomButton.Draw(true);
    }
    // Cleared even while hidden; Activate sets it again when the panel opens.
    SidebarFlags &= uint8_t(~SIDEBAR_REDRAW);
}

void Sidebar::Redraw_Cells(int cell, const int16_t* list)
{
    // A list that opens with 0x7FFE also asks for the whole sidebar again. The power bar gets the
    // same list in either case.
    if (list && *list == 0x7FFE) {
        Column[0].Flags |= STRIP_REDRAW;
        Column[1].Flags |= STRIP_REDRAW;
        SidebarFlags |= SIDEBAR_REDRAW;
        Mark_Dirty(false);
    }
    PowerBar::Redraw_Cells(cell, list);
}
