/*
 * Runs two small modal dialogs and produces the computer players' chat taunts. Each dialog is
 * driven by a loop that calls Start once, Pass until it returns something other than a negative
 * number, then Finish; the button ids 100 to 102 carry the choice from the gadgets into Pass. A
 * taunt either repeats the stored last chat message, sometimes with its words shuffled, or takes a
 * ready-made text. Shuffling draws from a private seed, so it leaves the game's own random
 * sequence untouched.
 */
#include "code/shell/gameframe.h"
#include "code/network/mpmenu.h"

#include <cstdio>
#include <cstring>

#include "code/interface/button.h"
#include "code/interface/mouse.h"
#include "code/interface/msglist.h"
#include "code/interface/printer.h"
#include "code/network/ipxmgr.h"
#include "code/network/lobby.h"
#include "code/network/chatlink.h"
#include "code/network/serialgame.h"
#include "code/network/spawn.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/shell/picture.h"
#include "code/world/house.h"
#include "code/world/housetype.h"
#include "library/random.h"
#include "library/shell.h"
#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "library/video/mouse.h"
#include "library/video/palette.h"

char LastChatMessage[LAST_MESSAGE_SIZE] = "";

namespace {

// TEXT_TAUNT_FIRST starts a run of thirteen consecutive texts, 615 to 627, which Taunt_Message
// indexes by a random offset.
enum : int {
    TEXT_MENU_TITLE = 250,
    TEXT_SERIAL_GAME = 251,
    TEXT_NETWORK_GAME = 252,
    TEXT_CANCEL = 27,
    TEXT_YES = 37,
    TEXT_RESIGN = 660,
    TEXT_TAUNT_PREFIX = 614,
    TEXT_TAUNT_FIRST = 615,
};
constexpr uint16_t BUTTON_STYLE = 0x4016;
constexpr uint16_t MESSAGE_STYLE = 0x4046;
constexpr int32_t SHUFFLE_WORDS = 40;
constexpr int32_t SHUFFLE_TAIL_MAX = 19;

uint32_t ShuffleSeed = 1;

// Yields 0 to high, both ends included. The upper half of the seed is used because the low bits of
// such a generator repeat quickly. From seed 1 the next seed is 1103527590, its upper half 16838,
// so high = 3 gives 2.
int Shuffle_Random(int high)
{
    ShuffleSeed = ShuffleSeed * 1103515245u + 12345u;
    return int((ShuffleSeed >> 16) % uint32_t(high + 1));
}

bool Closing_Mark(char c) { return c == '!' || c == '.' || c == '?'; }

// Does nothing when either page has no width, and skips the copy when a lock fails; a lock that
// succeeded is released either way.
void Copy_Page_To_Screen()
{
    if (HiddenPage.Width <= 0 || VisiblePage.Width <= 0) return;
    if (HiddenPage.Lock()) {
        if (VisiblePage.Lock()) {
            HiddenPage.Blit(VisiblePage, 0, 0, 0, 0, HiddenPage.Width, HiddenPage.Height, 0);
            VisiblePage.Unlock();
        }
        HiddenPage.Unlock();
    }
}

}  // namespace

// Zero counts as 1, the value the seed also starts with.
void Seed_Shuffle_Random(uint32_t seed) { ShuffleSeed = seed ? seed : 1; }

// Null stores an empty message; longer texts are cut at 127 characters.
void Keep_Last_Message(const char* text) { std::snprintf(LastChatMessage, sizeof LastChatMessage, "%s", text ? text : ""); }

void Show_Title_Picture()
{
    uint8_t palette[768] = {};
    if (HiddenPage.Width > 0) {
        Load_PCX_To_Page("XTITLE.PCX", HiddenPage, palette);
        Copy_Page_To_Screen();
    } else {
        Load_PCX_To_Page("XTITLE.PCX", VisiblePage, palette);
    }
    Install_Palette(palette);
}

// Splits off the closing marks, puts the words in random order and writes the result back over the
// text. "see you there!!" may become "there see you!!". The result never outgrows the original, so
// the caller's buffer needs no spare room.
void Shuffle_Words(char* text)
{
    if (!text) return;
    const size_t length = std::strlen(text);
    // Stops at index 1, so a text made up of marks alone keeps its first one as a word. At most 19
    // marks move to the tail, which is what its buffer holds beside the zero.
    size_t cut = length;
    while (cut > 1 && Closing_Mark(text[cut - 1]) && length - cut < size_t(SHUFFLE_TAIL_MAX)) --cut;
    char tail[SHUFFLE_TAIL_MAX + 1];
    std::snprintf(tail, sizeof tail, "%s", text + cut);

    char body[LAST_MESSAGE_SIZE * 4];
    std::snprintf(body, sizeof body, "%.*s", int(cut), text);
    const char* words[SHUFFLE_WORDS];
    int count = 0;
    const char* rest = nullptr;  // the words past the table, in order
    // Blanks turn into zeros, which makes each table entry a string of its own inside body. The
    // 41st word stops the split, so everything from there on keeps its blanks and its order.
    for (char* at = body; *at;) {
        while (*at == ' ') *at++ = '\0';
        if (!*at) break;
        if (count == SHUFFLE_WORDS) {
            rest = at;
            break;
        }
        words[count++] = at;
        while (*at && *at != ' ') ++at;
    }

    char out[LAST_MESSAGE_SIZE * 4];
    size_t used = 0;
    // A piece that does not fit whole is left out, and one byte stays free for the closing zero.
    auto append = [&](const char* piece) {
        const size_t n = std::strlen(piece);
        if (used + n < sizeof out) {
            std::memcpy(out + used, piece, n);
            used += n;
        }
    };
    bool taken[SHUFFLE_WORDS] = {};
    for (int i = 0; i < count; ++i) {
        int index = -1;
        // Bounded: after so many misses the unused words follow in order.
        for (int tries = 0; tries < 64 && index < 0; ++tries) {
            // The draw can equal count, which is no valid index and counts as a miss, like a word
            // already taken.
            const int drawn = Shuffle_Random(count);
            if (drawn < count && !taken[drawn]) index = drawn;
        }
        for (int k = 0; index < 0 && k < count; ++k) {
            if (!taken[k]) index = k;
        }
        taken[index] = true;
        append(words[index]);
        if (i + 1 < count) append(" ");
    }
    if (rest) {
        if (count) append(" ");
        append(rest);
    }
    append(tail);
    out[used] = '\0';
    // Never longer than the text: every blank run became one blank.
    std::memcpy(text, out, used + 1 <= length + 1 ? used + 1 : length + 1);
    text[length < used ? length : used] = '\0';
}

// The first undefeated computer player in house order speaks; without one, nothing is drawn or
// posted.
void Taunt_Message()
{
    House* taunter = nullptr;
    for (int type = HOUSE_MULTI1; type < HOUSE_MULTI1 + MaxPlayers && !taunter; ++type) {
        House* house = House::Find_By_Type(type);
        if (house && !house->Is_Human() && !house->Is_Defeated()) taunter = house;
    }
    if (!taunter) return;
    char text[LAST_MESSAGE_SIZE];
    // One value in four picks the stored message. That message can differ between machines, so the
    // shuffle, whose number of draws depends on the text, must not use this generator.
    if (Random_In_Range(0, 3) == 2) {
        std::snprintf(text, sizeof text, "%s", LastChatMessage);
        // Drawn whatever the text holds, so every machine draws alike.
        const bool shuffle = Random_In_Range(0, 2) == 1;
        if (shuffle) Shuffle_Words(text);
        if (!text[0]) return;
    } else {
        std::snprintf(text, sizeof text, "%s", Text_String(TEXT_TAUNT_FIRST + Random_In_Range(0, 12)));
    }
    char line[200];
    std::snprintf(line, sizeof line, "%s %s", Text_String(TEXT_TAUNT_PREFIX), text);
    OnScreenMessages.Post_Message_Line(line, Player_Text_Colour(taunter->RemapColour), MESSAGE_STYLE, 600, 0, 0);
}

// Without IPX the network button is missing and Cancel moves up to slot 1, so a slot does not
// identify a choice; Pass goes by button id. Buttons[0] heads the chain that input and painting go
// through.
void MultiplayerMenu::Start()
{
    Count = 0;
    Buttons[Count++] = new TextButton(100, TEXT_SERIAL_GAME, BUTTON_STYLE, 240, 82, 160, 18);
    if (LobbyManager->Ipx_Available()) {
        Buttons[Count++] = new TextButton(101, TEXT_NETWORK_GAME, BUTTON_STYLE, 240, 104, 160, 18);
    }
    Buttons[Count++] = new TextButton(102, TEXT_CANCEL, BUTTON_STYLE, 260, 136, 120, 18);
    for (int i = 1; i < Count; ++i) Buttons[i]->Append_To(*Buttons[0]);
    Highlight = 0;
    Buttons[0]->Switch_On();
    Show_Title_Picture();
    Draw();
}

void MultiplayerMenu::Draw()
{
    Hide_Cursor();
    ViewPort* old = Select_Drawing_Page(&VisiblePage);
    Draw_Dialog_Background(130, 32, 380, 208);
    Draw_Dialog_Title(TEXT_MENU_TITLE, 130, 32, 380);
    Buttons[0]->Paint_Chain(true);
    Select_Drawing_Page(old);
    Show_Cursor();
}

int MultiplayerMenu::Pass()
{
    Call_Back();
    if (SurfaceList.Take_Restored()) {
        Show_Title_Picture();
        Draw();
    }
    const KeyCode key = Buttons[0]->Input();
    int acted = -1;
    switch (key) {
    case KN_UP:
    case KN_DOWN:
        Buttons[Highlight]->Switch_Off();
        // Wraps at both ends: with three buttons, up from 0 gives (0 + 3 - 1) % 3 = 2.
        Highlight = key == KN_UP ? (Highlight + Count - 1) % Count : (Highlight + 1) % Count;
        Buttons[Highlight]->Switch_On();
        Buttons[0]->Paint_Chain(false);
        return -1;
    case KN_RETURN: acted = Buttons[Highlight]->Id; break;
    case KN_ESC: acted = 102; break;
    default:
        if ((key & KN_BUTTON) && (key & 0xFF) >= 100 && (key & 0xFF) <= 102) acted = (key & ~KN_BUTTON);
        break;
    }
    if (acted < 0) return -1;
    // Moves the highlight to the chosen button and paints it pressed before the choice is carried
    // out, whether it came from a key or a click.
    for (int i = 0; i < Count; ++i) {
        if (Buttons[i]->Id != acted) continue;
        Buttons[Highlight]->Switch_Off();
        Highlight = i;
        Buttons[i]->Switch_On();
        Buttons[i]->ButtonState |= BUTTON_PRESSED;
        Buttons[0]->Paint_Chain(false);
    }
    if (acted == 100) {
        // Zero from the serial menu means no game was chosen: the button is released, picture and
        // menu are repainted, and this menu goes on.
        const int chosen = Serial_Menu();
        if (chosen) return chosen;
        Buttons[Highlight]->ButtonState &= ~BUTTON_PRESSED;
        Show_Title_Picture();
        Draw();
        return -1;
    }
    return acted == 101 ? GAME_TYPE_IPX : 0;
}

// The pointers are cleared after the chain is destroyed, so a second call finds nothing to
// destroy.
void MultiplayerMenu::Finish()
{
    if (Buttons[0]) Buttons[0]->Destroy_Chain();
    for (TextButton*& button : Buttons) button = nullptr;
    Count = 0;
}

int Choose_Multiplayer_Game()
{
    MultiplayerMenu menu;
    menu.Start();
    int result = -1;
    while (result < 0) result = menu.Pass();
    menu.Finish();
    return result;
}

void ResignBox::Start()
{
    Yes = new TextButton(100, TEXT_YES, BUTTON_STYLE, 220, 225, 90, 18);
    No = new TextButton(101, TEXT_CANCEL, BUTTON_STYLE, 330, 225, 90, 18);
    No->Append_To(*Yes);
    Draw();
}

void ResignBox::Draw()
{
    Hide_Cursor();
    ViewPort* old = Select_Drawing_Page(&VisiblePage);
    Draw_Dialog_Background(150, 147, 340, 106);
    Print_Text(Text_String(TEXT_RESIGN), 320, 187, 3, 0, BUTTON_STYLE | TPF_CENTER);
    Yes->Paint_Chain(true);
    Select_Drawing_Page(old);
    Show_Cursor();
}

int ResignBox::Pass()
{
    // The game goes on beneath the box.
    const bool going = GameType == 0 ? (Call_Back(), true) : !Run_Game_Frame();
    if (!going) return 0;
    if (SurfaceList.Take_Restored()) Draw();
    switch (Yes->Input()) {
    case KN_RETURN:
    case KN_BUTTON | 100: return 1;
    case KN_ESC:
    case KN_BUTTON | 101: return 0;
    default: return -1;
    }
}

// The box was drawn over the map, so the hidden page is cleared and the map marked for redrawing.
void ResignBox::Finish()
{
    if (Yes) Yes->Destroy_Chain();
    Yes = No = nullptr;
    HiddenPage.Clear(0);
    MapScreen.Mark_Dirty(true);
}

int Resign_Dialog()
{
    ResignBox box;
    box.Start();
    int result = -1;
    while (result < 0) result = box.Pass();
    box.Finish();
    return result;
}
