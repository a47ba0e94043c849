/*
 * Turns one key press into message typing, a change of selection or view, or queued orders.
 * Process_Game_Key is the way in: it offers the key to the message line first and goes on only if
 * the key is still set, then splits it into a virtual key and a modifier mode for the team,
 * bookmark and letter commands. Selection, team numbers and bookmarks change at once on this
 * machine, while orders to objects and the alliance request are posted as events. Open_Message
 * stores the receiver in MessageTarget, and Send_Piece reads it later when the finished line goes
 * out.
 */
#include "code/shell/keys.h"

#include <cstdio>
#include <cstring>

#include "code/interface/mouse.h"
#include "code/interface/msglist.h"
#include "code/interface/printer.h"
#include "code/network/event.h"
#include "code/network/ipxmgr.h"
#include "code/network/lobby.h"
#include "code/network/mpmenu.h"
#include "code/network/mpsettings.h"
#include "code/network/queue.h"
#include "code/network/sync.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/world/aircraft.h"
#include "code/world/building.h"
#include "code/world/coord.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/object.h"
#include "code/world/unit.h"
#include "library/globals.h"
#include "library/mix.h"


namespace {

constexpr KeyCode MODIFIER_BITS = KEY_SHIFT_BIT | KEY_CTRL_BIT | KEY_ALT_BIT;
constexpr KeyCode KEY_F1 = KEY_VK_BIT | 0x70;
constexpr KeyCode KEY_F12 = KEY_VK_BIT | 0x7B;
constexpr int VK_F7 = 0x76;
constexpr int VK_F10 = 0x79;
constexpr int VK_HOME = 0x24;
// The vehicle and structure types the "H" key looks for.
constexpr int HOME_VEHICLE_TYPE = 16;
constexpr int HOME_STRUCTURE_TYPE = 6;

// A missing text becomes an empty string, because the callers pass the result to "%s" or walk it
// as a string.
const char* Text(int number)
{
    const char* text = Text_String(number);
    return text ? text : "";
}

// With several modifiers held, Ctrl wins over Alt and Alt over Shift, so Ctrl+Shift+3 forms a team
// rather than adding one to the selection.
int Key_Mode(KeyCode key)
{
    if (key & KEY_CTRL_BIT) return KEY_MODE_CTRL;
    if (key & KEY_ALT_BIT) return KEY_MODE_ALT;
    if (key & KEY_SHIFT_BIT) return KEY_MODE_SHIFT;
    return KEY_MODE_NONE;
}

// Having no player house counts as defeated, so callers need no null test of their own.
bool Player_Defeated() { return !PlayerHouse || PlayerHouse->Is_Defeated(); }

void Redraw(bool complete) { MapScreen.Mark_Dirty(complete); }

void Centre_And_Redraw()
{
    MapScreen.Centre_On_Selected();
    Redraw(false);
}

// The player's vehicles, infantry and aircraft out of limbo, in that order.
template <class Visit>
void For_Each_Team_Member(Visit visit)
{
    // The lambda is generic because the three heaps hold different types, each used here as a
    // FootObject. The test for a null House matters when PlayerHouse is null too: without it,
    // ownerless objects would pass as the player's.
    auto each = [&](auto& heap) {
        for (int32_t i = 0; i < heap.Count(); ++i) {
            FootObject* object = heap[i];
            if (!object->In_Limbo() && object->House && object->House == PlayerHouse) visit(*object);
        }
    };
    each(Units);
    each(Infantry);
    each(Aircraft);
}

// Team -1 turns into 0xFFFFFFFF here, which matches none of the numbers stored by Team_Key (0 to
// 8, and 255 for no team). Key 0 therefore finds no members, but with Ctrl it stores uint8_t(-1),
// which is 255, and so takes the selected objects out of their teams.
bool In_Team(const FootObject& object, int team) { return uint32_t(team) == object.TeamNumber; }

// Only the first object that a key newly selects answers aloud.
void Select_With_Voice(GameObject& object, bool& first)
{
    // The global flag is lowered just for this call and put back afterwards. If Select answers
    // false, first stays true and the next object may still speak.
    const bool voice = Group_Voice_Flag;
    Group_Voice_Flag = voice && first;
    if (object.Select()) first = false;
    Group_Voice_Flag = voice;
}

// Both searches run, so a structure that is found replaces the vehicle selected just before it.
// When neither is found the selection stays as it was.
void Home_Key()
{
    if (!PlayerHouse) return;
    for (int32_t i = 0; i < Units.Count(); ++i) {
        Unit* unit = Units[i];
        if (unit->House == PlayerHouse && !unit->In_Limbo() && unit->Is_Type(HOME_VEHICLE_TYPE)) {
            Deselect_Everything();
            unit->Select();
            break;
        }
    }
    for (int32_t i = 0; i < Buildings.Count(); ++i) {
        Building* building = Buildings[i];
        if (building->House == PlayerHouse && !building->In_Limbo() && building->Is(HOME_STRUCTURE_TYPE)) {
            Deselect_Everything();
            building->Select();
            break;
        }
    }
    Centre_And_Redraw();
}

TechnoObject* First_Selected()
{
    // The layer test must come before the cast, since the selection can hold objects that are not
    // TechnoObjects.
    if (SelectedObjects.Used_Count() == 0) return nullptr;
    GameObject* first = SelectedObjects[0];
    return first->Has_Techno_Layer() ? static_cast<TechnoObject*>(first) : nullptr;
}

// The selected objects the test lets through, each posting its order.
template <class Wanted, class Post>
void Order_Selection(Wanted wanted, Post post)
{
    for (int32_t i = 0; i < SelectedObjects.Used_Count(); ++i) {
        GameObject* object = SelectedObjects[i];
        if (wanted(*object)) post(object->Target_Number());
    }
}

// The prefix of a message to one player: the text with its first "%s" made
// the name. The text is the language file's, never used as a format.
void Name_Prefix(char* out, size_t size, const char* text, const char* name)
{
    // Each write needs used + 1 < size, which keeps one byte for the closing NUL; size must be at
    // least 1. For example "To %s:" with the name "Ann" gives "To Ann:", and a second "%s" would
    // be copied as it stands.
    size_t used = 0;
    bool named = false;
    for (const char* p = text; *p && used + 1 < size; ++p) {
        if (!named && p[0] == '%' && p[1] == 's') {
            for (const char* n = name ? name : ""; *n && used + 1 < size; ++n) out[used++] = *n;
            named = true;
            ++p;
            continue;
        }
        out[used++] = *p;
    }
    out[used] = '\0';
}

// k is the function key's number, from 1. In game types 1 and 2 both F1 and the key numbered
// MaxPlayers open the line. In types 3 and 4 the MaxPlayers key means everyone and is tested
// first; a lower k means peer k - 1, so F3 writes to the peer at index 2 if there are at least
// three. A defeated player can still write to everyone but not to a single peer.
void Open_Message(int k)
{
    char prefix[128];
    prefix[0] = '\0';
    bool open = false;
    if (GameType == 1 || GameType == 2) {
        if (k == 1 || k == MaxPlayers) {
            MessageTarget = IpxAddress();
            std::snprintf(prefix, sizeof prefix, "%s", Text(295));
            open = true;
        }
    } else if (GameType == 3 || GameType == 4) {
        const int connections = LobbyManager->Peer_Count();
        if (k == MaxPlayers) {
            MessageTarget = IpxAddress();
            std::snprintf(prefix, sizeof prefix, "%s", Text(294));
            open = true;
        } else if (k - 1 < connections && !Player_Defeated()) {
            const int32_t id = LobbyManager->Peer_Id(k - 1);
            const IpxAddress* address = LobbyManager->Peer_Address(id);
            const char* name = LobbyManager->Peer_Name(id);
            // A peer without an address opens no line and leaves the earlier MessageTarget in
            // place.
            if (address) {
                MessageTarget = *address;
                Name_Prefix(prefix, sizeof prefix, Text(293), name ? name : "");
                open = true;
            }
        }
    }
    if (!open) return;
    const int colour = Player_Text_Colour(PlayerColour);
    OnScreenMessages.Add_Edit(colour, 0x4046, prefix, ScreenWidth == 320 ? 180 : 360);
    Redraw(false);
}

// Low byte first whatever the machine's own order: 0xFACE is stored as CE FA.
void Put16(uint8_t* at, uint16_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

// Builds one of two fixed layouts by game type; text must point at a full MESSAGE_PIECE_SIZE
// bytes, as that many are copied whatever the piece holds. Game types 1 and 2 have a single
// connection, so MessageTarget is not consulted there.
void Send_Piece(const uint8_t* text, uint16_t number, uint16_t checksum)
{
    if (GameType == 1 || GameType == 2) {
        // Zero filling supplies the string ends: a name of at most 11 characters fills bytes 1 to
        // 11 and leaves byte 12 zero, and the 23 characters from byte 46 end at 68, leaving byte
        // 69 zero. The shorter packet below does the same with bytes 12 and 36.
        uint8_t packet[75] = {};
        packet[0] = 'h';
        std::memcpy(packet + 1, PlayerName, std::strlen(PlayerName) < 11 ? std::strlen(PlayerName) : 11);
        std::memcpy(packet + 46, text, MESSAGE_PIECE_SIZE);
        Put16(packet + 70, number);
        Put16(packet + 72, checksum);
        packet[74] = PlayerId;
        if (GameConnections) GameConnections->Direct_Send(packet, int32_t(sizeof packet), 1, 0);
        return;
    }
    uint8_t packet[46] = {};
    packet[0] = 10;
    std::memcpy(packet + 1, PlayerName, std::strlen(PlayerName) < 11 ? std::strlen(PlayerName) : 11);
    std::memcpy(packet + 13, text, MESSAGE_PIECE_SIZE);
    Put16(packet + 37, number);
    Put16(packet + 39, checksum);
    packet[41] = PlayerId;
    // The checksum of the game's name goes into bytes 42 to 45, low byte first, tying the piece to
    // this game.
    const uint32_t game = Compute_Name_CRC(GameName);
    for (int i = 0; i < 4; ++i) packet[42 + i] = uint8_t(game >> (8 * i));
    IpxManager& network = *LobbyManager;
    // A message to everyone is sent to each known peer by address, one after another, skipping
    // peers that have none.
    if (MessageTarget.Is_Broadcast()) {
        const int32_t connections = network.Peer_Count();
        for (int32_t i = 0; i < connections; ++i) {
            const IpxAddress* address = network.Peer_Address(network.Peer_Id(i));
            if (!address) continue;
            network.Broadcast_Send(packet, int32_t(sizeof packet), 1, address);
            network.Service();
        }
    } else {
        network.Broadcast_Send(packet, int32_t(sizeof packet), 1, &MessageTarget);
    }
    network.Service();
}

// The message in pieces from its start: a piece whose characters 14 to 22
// hold a blank is cut at the last one (it and the rest of the piece become
// 0xFF) and the next piece starts at that blank.
void Send_Message(const char* text)
{
    // Take 30 characters with blanks at 5 and 18. The first piece copies 0 to 22, finds the blank
    // at 18, fills 18 to 22 with 0xFF and goes out as 0xFACE; the second starts at 18, holds the
    // last 12 characters and goes out as 0xFACF. An empty text sends nothing.
    const int32_t length = int32_t(std::strlen(text));
    const uint16_t checksum = uint16_t(Buffer_Checksum(text, length));
    uint16_t number = MESSAGE_FIRST_PIECE;
    for (int32_t at = 0; at < length;) {
        uint8_t piece[MESSAGE_PIECE_SIZE] = {};
        const int32_t count = length - at < MESSAGE_PIECE_SIZE ? length - at : MESSAGE_PIECE_SIZE;
        std::memcpy(piece, text + at, size_t(count));
        int32_t next = at + MESSAGE_PIECE_SIZE;
        // The lower limit of 14 keeps the loop moving: the next piece starts at least 14
        // characters on, and the blank that opens it is too early to be cut at again. The last
        // piece is cut by the same rule, so it may be followed by one more.
        for (int32_t i = count - 1; i >= 14; --i) {
            if (piece[i] == ' ') {
                std::memset(piece + i, 0xFF, size_t(MESSAGE_PIECE_SIZE - i));
                next = at + i;
                break;
            }
        }
        Send_Piece(piece, number++, checksum);
        at = next;
    }
}

}  // namespace

// A line can be opened only while none is being typed. Plain F1 to F12 return before Input, so
// they do not reach the line being edited, and the key stays set for Process_Game_Key to use F7 to
// F10 as bookmarks.
void Handle_Message_Keys(KeyCode& key)
{
    const bool typing = OnScreenMessages.Get_Edit_Buf() != nullptr;
    if (!typing && key >= KEY_F1 && key < KEY_F1 + MaxPlayers) Open_Message(key - KEY_F1 + 1);
    if (key >= KEY_F1 && key <= KEY_F12) return;
    switch (OnScreenMessages.Input(key)) {
    case 1: Redraw(false); break;
    case 2:
        Redraw(false);
        MapScreen.DisplayFlags |= DISPLAY_REDRAW;
        break;
    case 3: {
        const char* text = OnScreenMessages.Get_Edit_Buf();
        if (!text) text = "";
        // An empty line is not kept as the last message, and Send_Message sends nothing for it;
        // the screen is still redrawn in full.
        if (*text) Keep_Last_Message(text);
        Send_Message(text);
        Redraw(true);
        break;
    }
    default: break;
    }
}

void Team_Key(int team, int mode)
{
    bool first = true;
    switch (mode) {
    case KEY_MODE_CTRL:
        // Old members are released first, so the team becomes exactly the current selection. An
        // object has one TeamNumber, so joining this team also takes it out of any other.
        For_Each_Team_Member([&](FootObject& object) {
            if (In_Team(object, team)) object.TeamNumber = 255;
        });
        For_Each_Team_Member([&](FootObject& object) {
            if (object.Is_Selected()) object.TeamNumber = uint8_t(team);
        });
        break;
    case KEY_MODE_SHIFT:
        For_Each_Team_Member([&](FootObject& object) {
            if (In_Team(object, team) && !object.Is_Selected()) Select_With_Voice(object, first);
        });
        break;
    default: {
        // The first selected object stands for the whole selection: if it is already in the team,
        // the selection is kept and the missing members are added; if it belongs elsewhere, the
        // selection is dropped first. The kind is checked because the cast holds only for these
        // three classes.
        GameObject* lead = SelectedObjects.Used_Count() ? SelectedObjects[0] : nullptr;
        if (lead) {
            const ClassKind kind = lead->Kind_Of();
            const bool foot = kind == ClassKind::Infantry || kind == ClassKind::Vehicle || kind == ClassKind::Aircraft;
            if (foot && !In_Team(*static_cast<FootObject*>(lead), team)) Deselect_Everything();
        }
        For_Each_Team_Member([&](FootObject& object) {
            if (In_Team(object, team) && !object.Is_Selected()) Select_With_Voice(object, first);
        });
        if (mode == KEY_MODE_ALT) Centre_And_Redraw();
        break;
    }
    }
}

void Bookmark_Key(int bookmark, int mode)
{
    if (bookmark < 0 || bookmark >= BOOKMARK_COUNT) return;
    if (mode != KEY_MODE_NONE) {
        // Only the cell is kept, so a recalled view starts at a cell's corner: cell column 18
        // comes back as 18 << 8 = 4608, whatever the offset inside the cell was.
        MapScreen.ViewBookmarks[bookmark] = int16_t(Coord_Cell(MapScreen.TacticalCoord));
        return;
    }
    const CellIndex cell = CellIndex(MapScreen.ViewBookmarks[bookmark]);
    MapScreen.Move_Tactical_View(XY_Coord(Cell_X(cell) << 8, Cell_Y(cell) << 8));
    Redraw(true);
}

void Process_Game_Key(KeyCode& key)
{
    if (key == 0) return;
    Handle_Message_Keys(key);
    if (key == 0) return;
    // The whole key is compared, modifier bits included, so a blank with a modifier bit set does
    // not open the options.
    if (key == 0x20 || key == (KEY_VK_BIT | 0x1B)) {
        MapScreen.Tip_Text(0, -1, -1, 14, false, 0);
        Post_Options_Request();
        key = 0;
        return;
    }
    const int mode = Key_Mode(key);
    // Modifiers are stripped before the lookup so that 3 and Ctrl+3 give the same virtual key;
    // mode keeps the difference.
    const int vk = Keyboard::To_VK(KeyCode(key & ~MODIFIER_BITS)) & 0xFF;
    // With something selected, Home just centres on it. Without a selection it acts like H, which
    // runs the search in either case.
    if (vk == VK_HOME && SelectedObjects.Used_Count() > 0) {
        Centre_And_Redraw();
        return;
    }
    if (vk == VK_HOME || vk == 'H') {
        Home_Key();
        return;
    }
    if (vk >= '1' && vk <= '9') {
        Team_Key(vk - '1', mode);
        return;
    }
    if (vk == '0') {
        Team_Key(-1, mode);
        return;
    }
    if (vk >= VK_F7 && vk <= VK_F10) {
        Bookmark_Key(vk - VK_F7, mode);
        return;
    }
    switch (vk) {
    case 'N': {
        GameObject* current = SelectedObjects.Used_Count() ? SelectedObjects[0] : nullptr;
        // Any modifier steps backwards. With no object to go to, the selection is left alone.
        GameObject* next = mode != KEY_MODE_NONE ? MapScreen.Prev_Object(current) : MapScreen.Next_Object(current);
        if (!next) break;
        Deselect_Everything();
        next->Select();
        Centre_And_Redraw();
        break;
    }
    case 'R':
        if (!Player_Defeated()) {
            key = 0;
            PendingRequest = 2;
        }
        break;
    case 'A': {
        TechnoObject* first = First_Selected();
        if (GameType == 0 || !first || Player_Defeated() || !first->House || first->House == PlayerHouse) break;
        // The house travels as its index in Houses, since a pointer means nothing on another
        // machine; a house not found there sends no event.
        const int32_t owner = Houses.Index_Of(first->House);
        if (owner >= 0) OutList.Add(GameEvent::With_Long(EVENT_ALLY, uint32_t(owner)));
        break;
    }
    case 'G':
        Order_Selection([](GameObject& object) { return object.Player_May_Move() && object.Player_May_Fire(); },
                        [](Target target) { Post_Mission_Event(target, MISSION_GUARD_AREA, TARGET_NONE, TARGET_NONE); });
        break;
    case 'S':
        Order_Selection(
            [](GameObject& object) {
                // An armed structure that cannot move is left out here, while other objects need
                // just one of the two abilities. G above asks for both.
                return object.Player_May_Move() || (object.Player_May_Fire() && object.Kind_Of() != ClassKind::Structure);
            },
            [](Target target) { OutList.Add(GameEvent::With_Short(EVENT_IDLE, target)); });
        break;
    case 'X':
        Order_Selection([](GameObject& object) { return object.Player_May_Move(); },
                        [](Target target) { OutList.Add(GameEvent::With_Short(EVENT_SCATTER, target)); });
        break;
    default: break;
    }
}
