/*
 * Finds the expansion missions, lists them and records the player's pick. Each scenario number is
 * probed for both sides, and every file that opens becomes an ExpansionItem. The list box keeps
 * the items' addresses in place of its text lines, so painting has to swap the real text in. The
 * dialog runs the buttons and the list as one chain, writes the scenario globals and frees the
 * items at the end.
 */
#include "code/shell/expansion.h"

#include <cstdio>
#include <cstring>

#include "code/interface/button.h"
#include "code/interface/printer.h"
#include "code/shell/globals.h"
#include "code/shell/ini.h"
#include "code/shell/picture.h"
#include "code/shell/titlemenu.h"
#include "code/world/map.h"
#include "code/world/scenario.h"
#include "library/gamefile.h"
#include "library/memory.h"
#include "library/shell.h"
#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "library/video/mouse.h"

namespace {

// Only the head of each file is read: [Basic] must come first in it.
constexpr int32_t EXPANSION_HEAD = 1000;
constexpr int32_t EXPANSION_NAME = 128;

// Indexed by side. Five characters each, which with a title of at most 127 and the terminator
// exactly fill the item's Text.
const char* const SidePrefix[2] = {"ZUZ: ", "VUD: "};

// Appends the side's missions found, in ascending number.
void List_Side(ExpansionListBox& list, uint8_t side, char* text)
{
    // A missing number is skipped and does not end the list, so the missions may have gaps between
    // 20 and 98.
    for (int32_t number = EXPANSION_FIRST; number <= EXPANSION_LAST; ++number) {
        char name[24];
        Make_Scenario_Name(name, number, side, 0, 0);
        std::strcat(name, ".INI");
        GameFile file(name);
        if (!file.Exists_Anywhere() || !file.Open(1)) continue;
        int32_t length = file.Read(text, EXPANSION_HEAD);
        file.Close();
        // A shorter file must not read on into the last one's bytes.
        if (length < 0) length = 0;
        // The line end closes a last line cut off by the read limit, and the zero ends the text.
        // These three bytes are why the buffer needs EXPANSION_HEAD + 3.
        text[length] = '\r';
        text[length + 1] = '\n';
        text[length + 2] = 0;
        char title[EXPANSION_NAME];
        // Without this entry the title is empty and the line shows just the side's prefix.
        Get_Ini_String("Basic", "Nam3", "", title, EXPANSION_NAME, text);
        ExpansionItem* item = new ExpansionItem;
        item->Number = number;
        item->Side = side;
        std::snprintf(item->Text, sizeof item->Text, "%s%s", SidePrefix[side], title);
        // The list holds the item's address disguised as text. Item_At casts it back, so nothing
        // but items may be appended to this list.
        list.Append_Entry(reinterpret_cast<const char*>(item));
    }
}

const ExpansionItem* Item_At(const ListBox& list, int32_t index)
{
    return reinterpret_cast<const ExpansionItem*>(list.Entry_Text(index));
}

}  // namespace

void List_Expansion_Missions(ExpansionListBox& list)
{
    static char local[EXPANSION_HEAD + 3];
    // The shape buffer is borrowed as scratch space when it is large enough, and its contents are
    // lost. One buffer serves both sides, since each title is copied into its item before the next
    // read.
    char* text = ShapeBuffer && ShapeBufferSize >= EXPANSION_HEAD + 3 ? static_cast<char*>(ShapeBuffer) : local;
    List_Side(list, 0, text);
    List_Side(list, 1, text);
}

void ExpansionListBox::Paint_Entry(int32_t index, int32_t x, int32_t y, int32_t width, bool selected)
{
    const char* item = Lines[index];
    // The base class paints whatever text the line points at. The item's address must be put back
    // afterwards, or Item_At and the final delete would get a pointer into the middle of the item.
    Lines[index] = reinterpret_cast<const ExpansionItem*>(item)->Text;
    ListBox::Paint_Entry(index, x, y, width, selected);
    Lines[index] = item;
}

bool Extra_Missions_Available()
{
    GameFile marker("EXPAND.DAT");
    return marker.Exists_Anywhere() != 0;
}

int Extra_Missions_Dialog()
{
    // The positions are laid out for a screen 640 wide and halved on a narrower one.
    const int32_t f = VisiblePageView.Width < 640 ? 2 : 1;
    const bool in_game = BoxTextureFrame == 1;
    TextButton ok(200, 37, 22, 134 / f, 332 / f);
    TextButton cancel(201, 27, 22, 456 / f, 332 / f);
    ExpansionListBox list(202, 104 / f, 78 / f, 432 / f, 244 / f, 22, Hires_Shape(in_game ? "BTN-UP.SHP" : "BTN-UP2.SHP"),
                          Hires_Shape(in_game ? "BTN-DN.SHP" : "BTN-DN2.SHP"));
    // The chain starts at ok, so its Input and Paint_Chain serve cancel and the list too.
    cancel.Append_To(ok);
    list.Append_To(ok);

    List_Expansion_Missions(list);

    Select_Drawing_Page(&VisiblePageView);
    int result = 1;
    bool redraw = true;
    for (;;) {
        Call_Back();
        // A surface that was lost and restored no longer holds the picture, so everything is drawn
        // again.
        if (SurfaceList.Take_Restored()) redraw = true;
        if (redraw) {
            Hide_Cursor();
            Load_PCX_To_Page("XTITLE.PCX", HiddenPageView, ScratchPalette);
            Copy_Hidden_Page();
            Draw_Dialog_Background(84 / f, 38 / f, 472 / f, 324 / f);
            Draw_Dialog_Title(217, 84 / f, 38 / f, 472 / f);
            ok.Paint_Chain(true);
            Show_Cursor();
            redraw = false;
        }
        const KeyCode key = ok.Input();
        // Read after Input, which may just have moved the selection.
        const ExpansionItem* item = list.Count() ? Item_At(list, list.Selected_Index()) : nullptr;
        if (key == (KN_BUTTON | 200) || key == KN_RETURN) {
            // Nothing to start from an empty list.
            if (!item) continue;
            ScenarioDirection = 0;
            ChosenHouse = HOUSE_GOODGUY;
            // The side goes into ScenarioSide alone; ChosenHouse gets the same value for both
            // sides' missions.
            ScenarioSide = item->Side;
            ScenarioNumber = item->Number;
            result = 1;
            break;
        }
        if (key == (KN_BUTTON | 201) || key == KN_ESC) {
            // Cancelling resets the side but still leaves the selected number in ScenarioNumber.
            // An empty list leaves all four globals untouched.
            if (item) {
                ScenarioSide = 0;
                ScenarioDirection = 0;
                ChosenHouse = HOUSE_GOODGUY;
                ScenarioNumber = item->Number;
            }
            result = 0;
            break;
        }
    }
    // The gadgets leave the chain before they go out of scope, so none is left pointing at a dead
    // neighbour.
    ok.Unlink();
    cancel.Unlink();
    list.Unlink();
    // The list knows its lines just as text, so the items have to be deleted through their real
    // type here.
    for (int32_t i = 0; i < list.Count(); ++i) delete Item_At(list, i);
    return result;
}
