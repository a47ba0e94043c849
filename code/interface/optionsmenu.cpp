/*
 * Runs the options menu as a loop of its own and supplies the pass, size and scale helpers that
 * dialogs share. GameOptions::Process builds its buttons from a table, then repeats a pass beneath
 * the menu, a redraw if one is due, and the handling of one key. A chosen command either leaves
 * the menu standing, which forces a full redraw, or ends the loop. Both a finished choice and the
 * end of the game lead to the same clean-up, which disposes of the gadgets, repaints the map and
 * puts back the drawing page.
 */
#include "code/interface/optionsmenu.h"

#include <cstdio>
#include <cstring>

#include "code/interface/button.h"
#include "code/interface/gamecontrols.h"
#include "code/interface/mouse.h"
#include "code/interface/msgbox.h"
#include "code/interface/printer.h"
#include "code/network/queue.h"
#include "code/shell/cmdline.h"
#include "code/shell/gameframe.h"
#include "code/shell/globals.h"
#include "code/shell/loadsave.h"
#include "code/shell/movie.h"
#include "code/network/mpmenu.h"
#include "code/shell/options.h"
#include "code/shell/pending.h"
#include "code/shell/shapes.h"
#include "code/shell/theme.h"
#include "code/world/scenario.h"
#include "library/gamefile.h"
#include "library/keyboard.h"
#include "library/shell.h"
#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "library/video/mouse.h"
#include "library/video/palette.h"
#include "library/video/textwindow.h"
#include "platform/timer.h"

bool Dialog_Game_Frame()
{
    if (GameType == 0) {
        // Unpaced: on the manual clock each pass lets time go on, so a
        // script's waits end while a dialog stands.
        platform::Clock_Idle();
        Call_Back();
        return true;
    }
    // Run_Game_Frame answers true when the game is over, so the result is turned round.
    return !Run_Game_Frame();
}

bool Dialog_Pass(bool& redraw, DialogOrder order)
{
    // The flag only ever sets redraw, so a redraw the dialog has asked for itself is not lost.
    auto take_restored = [&] {
        if (SurfaceList.Take_Restored()) redraw = true;
    };
    // Taken first, a display restored during the frame is noticed on the next pass; taken after
    // the frame, it is noticed in the same one.
    if (order == DialogOrder::RESTORED_FIRST) take_restored();
    if (!Dialog_Game_Frame()) return false;
    if (order == DialogOrder::FRAME_FIRST) take_restored();
    return true;
}

void Draw_Dialog_Box(int title, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The background comes first, or it would cover the title.
    Draw_Dialog_Background(x, y, width, height);
    Draw_Dialog_Title(title, x, y, width);
}

int32_t Dialog_View_Width()
{
    // The screen's width stands in while the visible view has no size.
    return VisiblePageView.Width > 0 ? VisiblePageView.Width : ScreenWidth;
}

int32_t Dialog_View_Height()
{
    return VisiblePageView.Height > 0 ? VisiblePageView.Height : ScreenHeight;
}

int32_t Dialog_Scale()
{
    // Any width other than 320 gives 2, so layouts made for 320 pixels are doubled at 640.
    return Dialog_View_Width() == 320 ? 1 : 2;
}

namespace {

constexpr int MENU_WINDOW = 5;
constexpr int BUTTON_COUNT = 7;
constexpr int RESUME = 6;

struct MenuRow {
    int32_t Id;
    int Text;
    bool Network;
};
// A row's place in the table is its Id less one, and Process relies on that when it looks up
// buttons[id - 1]. The network rows, 3 to 6, must stay adjacent, because the highlight steps
// through them by adding or subtracting one.
const MenuRow Rows[BUTTON_COUNT] = {
    {1, 53, false}, {2, 54, false}, {3, 55, true}, {4, 59, true}, {5, 63, true}, {6, 61, true}, {7, 637, false},
};

// The briefing movie replayed from the menu; false when the menu stays.
bool Replay_Briefing()
{
    // A nonzero answer skips the movie and keeps the menu open.
    if (Show_Mission_Briefing(ScenarioName, 643, 65) != 0) return false;
    MovieEscapeAllowed = 1;
    char file[SCENARIO_TEXT_SIZE + 8];
    std::snprintf(file, sizeof file, "%s.VQA", BriefMovie);
    // The mission's own movie plays if its file can be found, and ActionMovie otherwise.
    Show_Movie(GameFile(file).Exists_Anywhere() ? BriefMovie : ActionMovie, 255, true);
    // A flash through a palette of its own: GamePalette stays the game's, so
    // the next palette step brings the picture back.
    uint8_t flash[768];
    std::memset(flash, 1, sizeof flash);
    Install_Palette(flash);
    Install_Palette(BlackPalette);
    MapScreen.Mark_Dirty(true);
    Music.Request_Song(THEME_QUEUE_PICK);
    return true;
}

}  // namespace

void GameOptions::Adjust_For_Resolution()
{
    const int32_t s = Dialog_Scale();
    // On a 640 by 400 view the scale is 2, so the box is 448 by 200 and its corner lies at 96,
    // 100.
    MenuGeometry[MENU_WIDTH] = 224 * s;
    MenuGeometry[MENU_HEIGHT] = 100 * s;
    MenuGeometry[MENU_X] = (Dialog_View_Width() - MenuGeometry[MENU_WIDTH]) / 2;
    MenuGeometry[MENU_Y] = (Dialog_View_Height() - MenuGeometry[MENU_HEIGHT]) / 2;
    MenuGeometry[MENU_BUTTON_HEIGHT] = 9 * s;
    MenuGeometry[MENU_FIRST_ROW] = 21 * s;
    MenuGeometry[MENU_BOTTOM_ROW] = 85 * s;
    // The gap of 2 pixels is not scaled: buttons 18 high follow each other every 20 pixels.
    MenuGeometry[MENU_BUTTON_SPACING] = MenuGeometry[MENU_BUTTON_HEIGHT] + 2;
    MenuGeometry[MENU_BUTTON_WIDTH] = 90 * s;
    MenuGeometry[MENU_RESUME_WIDTH] = 104 * s;
    MenuGeometry[MENU_MARGIN] = 5 * s;
}

void GameOptions::Process()
{
    // Start-up sets the positions; a menu opened before that still fits the view.
    if (MenuGeometry[MENU_WIDTH] == 0) Adjust_For_Resolution();
    const int32_t* g = MenuGeometry;
    const int32_t s = Dialog_Scale();
    // The former page is kept for the last line of the method, so the loop must be left by break
    // and not by return.
    ViewPort* old_page = Select_Drawing_Page(&VisiblePageView);

    const bool network = GameType != 0;
    TextButton* buttons[BUTTON_COUNT] = {};
    TextButton* list = nullptr;
    int32_t widest = 0;
    for (int i = 0; i < BUTTON_COUNT; ++i) {
        const MenuRow& row = Rows[i];
        if (network && !row.Network) continue;
        const int text = (network && row.Id == 3) ? 679 : row.Text;
        // The offset uses the table index, so network rows keep their usual places and leave the
        // top two empty. At 640 by 400 row 3 stands at 100 + 42 + 2 * 20 = 182.
        const int32_t y = row.Id <= 5 ? (Dialog_View_Height() - g[MENU_HEIGHT]) / 2 + g[MENU_FIRST_ROW] +
                                            i * g[MENU_BUTTON_SPACING]
                                      : g[MENU_Y] + g[MENU_BOTTOM_ROW];
        TextButton* button = new TextButton(row.Id, text, 0x16, 0, y);
        if (button->Width > widest) widest = button->Width;
        if (list) {
            button->Append_To(*list);
        } else {
            list = button;
        }
        buttons[i] = button;
    }
    // The common width is known only once the buttons all exist, hence a second round to size and
    // centre them.
    const int32_t width = widest > g[MENU_BUTTON_WIDTH] ? widest : g[MENU_BUTTON_WIDTH];
    for (TextButton* button : buttons) {
        if (!button) continue;
        button->Width = width;
        button->X = g[MENU_X] + (g[MENU_WIDTH] - width) / 2;
    }
    // Resume and the briefing button share the bottom row, one at each margin, so they override
    // the common width. The briefing button is absent in a network game.
    buttons[RESUME - 1]->Width = g[MENU_RESUME_WIDTH];
    buttons[RESUME - 1]->X = g[MENU_X] + g[MENU_MARGIN];
    if (buttons[6]) {
        buttons[6]->Width = g[MENU_BUTTON_WIDTH];
        buttons[6]->X = g[MENU_X] + g[MENU_WIDTH] - g[MENU_MARGIN] - g[MENU_BUTTON_WIDTH];
    }
    int highlight = RESUME;
    buttons[RESUME - 1]->Switch_On();

    // The first gadget covers the box and has no command; the second covers the whole view and
    // carries the resume id, so a press it takes closes the menu. They are appended after the
    // buttons, which lie within both.
    Gadget* area = new Gadget(g[MENU_X], g[MENU_Y], g[MENU_WIDTH], g[MENU_HEIGHT], INPUT_LEFT_PRESS);
    ControlGadget* outside =
        new ControlGadget(RESUME, 0, 0, Dialog_View_Width(), Dialog_View_Height(), INPUT_LEFT_PRESS | INPUT_RIGHT_PRESS);
    area->Append_To(*list);
    outside->Append_To(*list);
    Keyboard::Clear();

    const int first = network ? 3 : 1;
    const int last = network ? 6 : 7;
    auto move_highlight = [&](int id) {
        // Without this test the button would be switched and marked for drawing again for no
        // change.
        if (id == highlight) return;
        buttons[highlight - 1]->Switch_Off();
        buttons[highlight - 1]->Mark_Dirty();
        highlight = id;
        buttons[highlight - 1]->Switch_On();
        buttons[highlight - 1]->Mark_Dirty();
    };

    bool redraw = true;
    bool done = false;
    while (!done) {
        // The game ended beneath the menu; the clean-up below still runs.
        if (!Dialog_Pass(redraw, DialogOrder::RESTORED_FIRST)) break;
        if (redraw) {
            redraw = false;
            // The map is painted before the box that stands over it, and the cursor is hidden
            // while the box is drawn.
            HiddenPage.Clear(0);
            MapScreen.Mark_Dirty(true);
            MapScreen.Paint();
            Hide_Cursor();
            Set_Window_Rect(MENU_WINDOW, g[MENU_X], g[MENU_Y], g[MENU_WIDTH], g[MENU_HEIGHT]);
            Draw_Window_Box(MENU_WINDOW, 11);
            Draw_Dialog_Title(65, g[MENU_X], g[MENU_Y], g[MENU_WIDTH]);
            const TextWindow& window = WindowList[MENU_WINDOW];
            // The window counts X and Width in steps of eight pixels, but Y and Height in single
            // pixels.
            Print_Format("%s\rV.%d%s", (window.X + window.Width) * 8 - 3 * s,
                         window.Y + window.Height - (network ? 24 : 32) * s, 13, 0, 0x211, ScenarioName,
                         Read_Version_Text(), VersionText);
            list->Paint_Chain(true);
            TabBar::Draw_Options_Tab();
            Show_Cursor();
        }

        const KeyCode key = list->Input();
        int command = 0;
        switch (key) {
            case KN_UP:
                // The highlight wraps round: up from 1 goes to 7 in a single-player game, and up
                // from 3 goes to 6 in a network game.
                move_highlight(highlight <= first ? last : highlight - 1);
                break;
            case KN_DOWN:
                move_highlight(highlight >= last ? first : highlight + 1);
                break;
            case KN_RETURN:
                buttons[highlight - 1]->ButtonState |= BUTTON_PRESSED;
                buttons[highlight - 1]->Draw(true);
                command = highlight;
                break;
            case KN_ESC:
                command = RESUME;
                break;
            default:
                // A clicked button arrives as its id with KN_BUTTON set; ids outside the present
                // range are ignored.
                if ((key & KN_BUTTON) && (key & ~KN_BUTTON) >= first && (key & ~KN_BUTTON) <= last) {
                    command = key & ~KN_BUTTON;
                }
                break;
        }
        if (!command || !buttons[command - 1]) continue;

        // After a click the highlight may be on another button. Moving it here lets the code after
        // the switch reset the button that was used.
        move_highlight(command);
        bool stay = false;
        switch (command) {
            case 1:
                // An answer of 0 from the load dialog keeps the menu open; any other closes it.
                stay = LoadSaveDialog(LoadSaveDialog::LOAD).Process() == 0;
                break;
            case 2:
                LoadSaveDialog(LoadSaveDialog::SAVE).Process();
                stay = true;
                break;
            case 3:
                if (network) {
                    // The menu closes whether or not the player resigns; only a yes queues the
                    // event.
                    if (Resign_Dialog()) OutList.Add(GameEvent::Plain(EVENT_DESTRUCT));
                } else {
                    LoadSaveDialog(LoadSaveDialog::DELETE).Process();
                    stay = true;
                }
                break;
            case 4:
                GameControlsDialog().Process();
                stay = true;
                break;
            case 5:
                if (network) {
                    if (Confirm_Dialog_Id(216)) {
                        Post_Exit_Event();
                    } else {
                        stay = true;
                    }
                } else {
                    // The answer is the button's position: 0 leaves the game, 1 asks for a
                    // restart, and 2 returns to the menu.
                    switch (MessageBox().Process_Ids(216, 706, 27, 707)) {
                        case 0:
                            Post_Exit_Event();
                            break;
                        case 1:
                            PlayerRestarts = 1;
                            break;
                        default:
                            stay = true;
                            break;
                    }
                }
                break;
            case 7:
                stay = !Replay_Briefing();
                break;
            // Resume comes here, and with stay still false the menu closes.
            default:
                break;
        }
        if (stay) {
            // The dialog just shown drew over the menu, so the whole picture is made again and the
            // button is released but remains highlighted.
            redraw = true;
            TextButton* button = buttons[highlight - 1];
            button->ButtonState &= ~BUTTON_PRESSED;
            button->Switch_On();
            button->Mark_Dirty();
        } else {
            done = true;
        }
    }

    // The buttons and both press areas hang on this one chain, so they go together.
    list->Destroy_Chain();
    // Keys left over from the menu are dropped before the game reads the keyboard again.
    Keyboard::Clear();
    Call_Back();
    HiddenPage.Clear(0);
    Call_Back();
    MapScreen.Mark_Dirty(true);
    MapScreen.Paint();
    Select_Drawing_Page(old_page);
}
