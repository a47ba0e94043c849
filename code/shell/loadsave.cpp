/*
 * Runs the saved game dialog as a loop that keeps control until the player acts or cancels.
 * Fill_List builds one entry per file, sorts them and adds them to Files and the list box in the
 * same order, so the selected row is also the index into Files. Process turns that row into a slot
 * to read, write or delete, and fills the list again after a deletion. Files owns the entries, and
 * Clear_List frees them. Outside game type 0 the game's frames go on running behind the dialog.
 */
#include "code/shell/gameframe.h"
#include "code/shell/loadsave.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "code/interface/editbox.h"
#include "code/interface/listbox.h"
#include "code/interface/mouse.h"
#include "code/interface/msgbox.h"
#include "code/interface/printer.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/shell/picture.h"
#include "code/world/savegame.h"
#include "library/globals.h"
#include "library/shell.h"
#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "library/video/mouse.h"
#include "library/video/palette.h"
#include "platform/file.h"
#include "platform/timer.h"

namespace {

constexpr int32_t LIST_ID = 104;
constexpr int32_t EDIT_ID = 105;
constexpr int32_t CANCEL_ID = 103;
// 4 MB, asked for only when saving to the new row; writing over an old save skips the test.
constexpr int64_t NEW_SAVE_SPACE = 0x400000;

// The result is cut to 39 characters and a NUL. A null part counts as empty, and a long first part
// leaves less room for the second.
void Cut_Copy(char (&to)[LOAD_SAVE_TEXT_SIZE], const char* first, const char* second)
{
    std::snprintf(to, sizeof to, "%s%s", first ? first : "", second ? second : "");
}

void Clear_Visible()
{
    if (VisiblePageView.Lock()) {
        VisiblePageView.Clear(0);
        VisiblePageView.Unlock();
    }
}

void Hide_Mouse()
{
    if (Mouse) Mouse->Hide_Cursor();
}

void Show_Mouse()
{
    if (Mouse) Mouse->Show_Cursor();
}

}  // namespace

int32_t Save_File_Slot(const char* name)
{
    if (!name) return -1;
    // The directory is cut off first, so a dot in its name is not taken for the extension.
    // "old.dir/SAVEGAME.012" gives 0, 1, then 12, while "SAVEGAME.12" fails the length test and
    // gives -1.
    const char* base = std::strrchr(name, '/');
    base = base ? base + 1 : name;
    const char* dot = std::strrchr(base, '.');
    if (!dot || std::strlen(dot + 1) != 3) return -1;
    int32_t slot = 0;
    for (const char* at = dot + 1; *at; ++at) {
        if (*at < '0' || *at > '9') return -1;
        slot = slot * 10 + (*at - '0');
    }
    return slot;
}

LoadSaveDialog::~LoadSaveDialog()
{
    Clear_List(nullptr);
}

void LoadSaveDialog::Clear_List(ListBox* list)
{
    // Rows are removed before the entries are deleted, because they were added from the entries'
    // own text. After this call any SaveFileEntry pointer taken from Files is dead.
    if (list) {
        while (list->Count() > 0) list->Remove_Entry(list->Entry_Text(0));
    }
    for (int32_t i = 0; i < Files.Used_Count(); ++i) delete Files[i];
    Files.Clear();
}

void LoadSaveDialog::Fill_List(ListBox* list)
{
    Clear_List(list);
    std::vector<SaveFileEntry*> entries;
    SaveFileEntry* fresh = nullptr;
    if (Style == SAVE) {
        fresh = new SaveFileEntry{};
        Cut_Copy(fresh->Text, Text_String(249), nullptr);
        fresh->Slot = -1;
        // The highest possible stamp sorts the new save to the top, and Process relies on it being
        // row 0 when saving.
        fresh->Stamp = 0xFFFFFFFFu;
        entries.push_back(fresh);
    }
    bool used[1000] = {};
    for (const std::string& name : platform::Find_Files("SAVEGAME.*")) {
        const int32_t slot = Save_File_Slot(name.c_str());
        if (slot < 0 || slot > 999) continue;
        char description[SAVE_DESCRIPTION_SIZE] = {};
        int32_t scenario = 0;
        HouseTypeId house = HOUSE_NONE;
        const bool valid = Read_Saved_Game_Header(slot, description, scenario, house);
        SaveFileEntry* entry = new SaveFileEntry{};
        // A file whose header cannot be read is still listed, with text 694 put before its
        // description: it can be deleted, but Valid at 0 keeps it from being loaded.
        Cut_Copy(entry->Text, valid ? "" : Text_String(694), description);
        entry->Scenario = scenario;
        entry->House = house;
        entry->Slot = slot;
        entry->Stamp = platform::File_Write_Stamp(name.c_str());
        entry->Valid = valid ? 1 : 0;
        used[slot] = true;
        entries.push_back(entry);
    }
    // The new save gets the lowest unused number, which is known only after all files have been
    // seen: with 0, 1 and 3 taken it gets 2.
    if (fresh) {
        int32_t slot = 0;
        while (slot < 999 && used[slot]) ++slot;
        fresh->Slot = slot;
    }
    // Newest first; equal stamps fall back to the lower slot, so the order does not depend on how
    // the files were found.
    std::stable_sort(entries.begin(), entries.end(), [](const SaveFileEntry* a, const SaveFileEntry* b) {
        if (a->Stamp != b->Stamp) return a->Stamp > b->Stamp;
        return a->Slot < b->Slot;
    });
    for (SaveFileEntry* entry : entries) {
        Files.Append(entry);
        if (list) list->Append_Entry(entry->Text);
    }
}

int LoadSaveDialog::Process()
{
    // A page 320 wide halves every measure: at 640 the box is 500 wide and starts at (640 - 500) /
    // 2 = 70, at 320 it is 250 wide and starts at 35.
    const bool half = VisiblePageView.Width == 320;
    auto len = [half](int32_t value) { return half ? value / 2 : value; };
    const int32_t width = len(500), height = len(312);
    const int32_t x0 = (VisiblePageView.Width - width) / 2;
    const int32_t y0 = (VisiblePageView.Height - height) / 2;
    static const int TitleTexts[3] = {53, 54, 55};
    static const int ActionTexts[3] = {56, 57, 58};
    // Styles 1 to 3 become 0 to 2, which picks the texts and gives the action button the id 100,
    // 101 or 102 that the loop below compares with.
    const int mode = Style >= LOAD && Style <= DELETE ? Style - 1 : 0;
    const int32_t action_id = 100 + mode;
    const bool saving = Style == SAVE;
    const bool in_game = BoxTextureFrame == 1;

    char description[LOAD_SAVE_TEXT_SIZE] = {};
    TextButton action(action_id, ActionTexts[mode], 0x4016, x0 + len(156), y0 + len(272), len(80));
    TextButton cancel(CANCEL_ID, 27, 0x4016, x0 + len(264), y0 + len(272), len(80));
    ListBox list(LIST_ID, x0 + len(14), y0 + len(50), len(472), len(saving ? 178 : 208), 0x4016,
                 Hires_Shape(in_game ? "BTN-UP.SHP" : "BTN-UP2.SHP"),
                 Hires_Shape(in_game ? "BTN-DN.SHP" : "BTN-DN2.SHP"));
    EditBox field(EDIT_ID, description, LOAD_SAVE_TEXT_SIZE, 0x4016, x0 + len(14), y0 + len(234), len(472), -1,
                  EDIT_LETTERS | EDIT_DIGITS | EDIT_OTHER);

    // The former drawing page has to be selected again on every way out, the early return below
    // included.
    ViewPort* old_page = Select_Drawing_Page(&VisiblePageView);
    Fill_List(&list);
    if (Style != SAVE && Files.Used_Count() == 0) {
        Clear_List(&list);
        MessageBox().Process_Ids(649, 37);
        Select_Drawing_Page(old_page);
        return 0;
    }

    // The list box heads the chain, so its Input and Paint_Chain serve the buttons and the edit
    // field as well.
    action.Append_To(list);
    cancel.Append_To(list);
    if (saving) {
        field.Append_To(list);
        field.Take_Focus();
    }
    bool redraw = true;
    bool focus = saving;
    bool done = false;
    bool load_failed = false;
    int result = 0;
    int32_t last_index = -1;

    while (!done) {
        // In the other game types the game must not stop for a dialog, so each pass runs a frame;
        // a true answer ends the dialog as if cancelled.
        if (GameType == 0) {
            // An unpaced loop: on the manual clock each pass lets time go on.
            platform::Clock_Idle();
            Call_Back();
        } else if (Run_Game_Frame()) {
            result = 0;
            break;
        }
        // Restored surfaces have lost their contents, so everything is painted again.
        if (SurfaceList.Take_Restored()) redraw = true;
        if (redraw) {
            redraw = false;
            Hide_Mouse();
            if (in_game) {
                if (HiddenPage.Lock()) {
                    HiddenPage.Clear(0);
                    HiddenPage.Unlock();
                }
                MapScreen.Mark_Dirty(true);
                MapScreen.Paint();
            } else {
                Load_PCX_To_Page("XTITLE.PCX", HiddenPageView, ScratchPalette);
                if (HiddenPageView.Lock()) {
                    if (VisiblePageView.Lock()) {
                        HiddenPageView.Blit(VisiblePageView, 0, 0, 0, 0, HiddenPageView.Width, HiddenPageView.Height,
                                            0);
                        VisiblePageView.Unlock();
                    }
                    HiddenPageView.Unlock();
                }
            }
            Draw_Dialog_Background(x0, y0, width, height);
            Draw_Dialog_Title(TitleTexts[mode], x0, y0, width);
            if (saving) Print_Text_Id(217, x0 + width / 2, y0 + len(212), 3, 0, 0x4116);
            list.Paint_Chain(true);
            Show_Mouse();
        }

        KeyCode key = list.Input();
        // The field takes the focus again on the first pass and after a message box has refused a
        // save, so typing can go on without a click.
        if (saving && focus) {
            focus = false;
            field.Take_Focus();
            field.Mark_Dirty();
        }
        // Return, or the field's own event when saving, is turned into a press of the action
        // button, so the branches below handle one case.
        if (key == KN_RETURN || (saving && key == (KN_BUTTON | EDIT_ID))) key = KeyCode(KN_BUTTON | action_id);
        const int32_t index = list.Selected_Index();
        // No selection or a row beyond Files gives a null entry, which the branches below must
        // test for.
        SaveFileEntry* entry = index >= 0 && index < Files.Used_Count() ? Files[index] : nullptr;

        if (key == (KN_BUTTON | 100) && Style == LOAD) {
            if (!entry || !entry->Valid) {
                MessageBox().Process_Ids(245, 37);
                redraw = true;
                continue;
            }
            MessageBox().Process_Ids(709, 0);
            if (!Read_Saved_Game(entry->Slot)) {
                // The failed read has emptied the world.
                load_failed = true;
                // The dialog stays open so that another save can be tried; load_failed is cleared
                // by a later success and otherwise decides after the loop whether the game may go
                // on.
                MessageBox().Process_Ids(244, 37);
                redraw = true;
                continue;
            }
            load_failed = false;
            Hide_Mouse();
            // The screen is blanked before the palette changes, since the old picture's pixels
            // would otherwise show in the new colours.
            Clear_Visible();
            Install_Palette(GamePalette);
            Show_Mouse();
            result = 1;
            done = true;
        } else if (key == (KN_BUTTON | 101) && saving) {
            if (!description[0]) {
                MessageBox().Process_Ids(246, 37);
                focus = redraw = true;
                continue;
            }
            const int64_t free = platform::Free_Disk_Bytes(".");
            // A negative count of free bytes does not block the save.
            if (index == 0 && free >= 0 && free < NEW_SAVE_SPACE) {
                MessageBox().Process_Ids(702, 37);
                focus = redraw = true;
                continue;
            }
            if (entry && Write_Saved_Game(entry->Slot, description)) {
                MessageBox().Process_Ids(701, 0);
            } else {
                MessageBox().Process_Ids(247, 37);
            }
            result = 1;
            done = true;
        } else if (key == (KN_BUTTON | 102) && Style == DELETE) {
            if (entry && MessageBox().Process_Ids(248, 18, 19) == 0) {
                char name[16];
                // The file name is made from the slot before Fill_List runs, as that call deletes
                // the entry. When the last save is gone the dialog ends with 1.
                Save_Game_Name(name, entry->Slot);
                platform::File_Delete(name);
                Fill_List(&list);
                if (Files.Used_Count() == 0) {
                    result = 1;
                    done = true;
                }
            }
            redraw = true;
        } else if (key == (KN_BUTTON | CANCEL_ID) || key == KN_ESC) {
            result = 0;
            done = true;
        } else if (key == (KN_BUTTON | LIST_ID) && saving && list.Count() > 0) {
            // The description is replaced only when the row changes, so clicking the same row
            // again keeps what has been typed. Row 0, the new save, starts blank.
            if (index != last_index) {
                last_index = index;
                if (index == 0 || !entry) {
                    description[0] = '\0';
                } else {
                    std::snprintf(description, sizeof description, "%s", entry->Text);
                }
                field.Assign_Text(description, LOAD_SAVE_TEXT_SIZE);
                field.Mark_Dirty();
            }
        }
    }

    // A game whose world a failed load emptied cannot go on.
    if (load_failed && result == 0 && GameActive) GameActive = 0;
    // The controls are local to this call, so they are taken out of the chain before they go out
    // of scope.
    Clear_List(&list);
    field.Unlink();
    cancel.Unlink();
    action.Unlink();
    Select_Drawing_Page(old_page);
    return result;
}
