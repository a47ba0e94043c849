/*
 * Takes a network game from the lobby to its first frame and handles players who leave it later.
 * The host sends the options and then the start command, while a joining machine starts once it
 * has the command; both end in Build_Player_Table, which sorts the ids so that every machine
 * numbers the players alike. Outgoing messages are built in the one shared LobbyPacket and sent to
 * the entries of LobbyPlayers. The connections themselves belong to the lobby's manager, which
 * must exist before most of these functions are called.
 */
#include "code/network/netstart.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "code/interface/gadget.h"
#include "code/interface/listbox.h"
#include "code/interface/mouse.h"
#include "code/interface/msgbox.h"
#include "code/interface/msglist.h"
#include "code/interface/printer.h"
#include "code/network/ipxmgr.h"
#include "code/network/lobby.h"
#include "code/network/mpsettings.h"
#include "code/network/sync.h"
#include "code/shell/globals.h"
#include "code/shell/options.h"
#include "code/world/house.h"
#include "code/world/scenario.h"
#include "library/globals.h"
#include "library/mix.h"
#include "library/shell.h"
#include "library/video/font.h"
#include "platform/system.h"

namespace {

enum : int {
    TEXT_PEER_LOST = 296,
    TEXT_PEER_LEFT = 297,
    TEXT_SCENARIO_MISSING = 271,
    TEXT_CHAT_LINE = 337,
    TEXT_WAITING_FOR = 668,
    TEXT_WAITING = 669,
    TEXT_SECONDS = 670,
    TEXT_ESCAPE = 671,
    TEXT_LAST_ONE = 672,
    TEXT_OK = 37,
};
constexpr uint16_t MESSAGE_STYLE = 0x4046;
constexpr int32_t DEPARTURE_TICKS = 600;

IpxManager& Net() { return *LobbyManager; }

// Services the manager until its broadcast queue is empty. A failed service or 100000 rounds ends
// the wait, so a player who does not answer cannot hold the program here for good.
void Drain_Global_Queue()
{
    for (int guard = 0; guard < 100000 && Net().Broadcast_Send_Count() > 0; ++guard) {
        if (!Net().Service()) break;
    }
}

// The id chooses the line's colour, and a text that comes out empty is not posted.
void Post(const char* format, const char* name, uint8_t id)
{
    char line[120];
    Format_Text(line, sizeof line, format, name, nullptr);
    if (!line[0]) return;
    OnScreenMessages.Post_Message_Line(line, Id_Text_Colour(id), MESSAGE_STYLE, DEPARTURE_TICKS, 0, 0);
    MapScreen.Mark_Dirty(false);
}

}  // namespace

// The side fills the low four bits and the colour the bits above: side 1 with colour 3 gives 1 +
// 48 = 0x31. Build_Player_Table packs the other players' ids the same way.
uint8_t Local_Player_Id() { return uint8_t(PlayerSide + 16 * PlayerColour); }

void Destroy_Connection(int32_t id, int reason)
{
    // The name is fetched and posted before the peer is removed, while the manager can still look
    // it up.
    const char* name = Net().Peer_Name(id);
    if (reason == 1 || reason == 0) Post(Text_String(reason == 1 ? TEXT_PEER_LOST : TEXT_PEER_LEFT), name ? name : "", uint8_t(id));
    // The game's own manager loses the peer; in a network game that is the lobby's.
    if (GameConnections && GameConnections != LobbyManager) GameConnections->Remove_Peer(id);
    Net().Remove_Peer(id);

    // The clamp keeps the search inside the player arrays whatever MPlayerCount holds.
    const int32_t count = MPlayerCount < 0 ? 0 : MPlayerCount > MPLAYER_MAX ? MPLAYER_MAX : MPlayerCount;
    for (int32_t i = 0; i < count; ++i) {
        if (PlayerIds[i] != uint8_t(id)) continue;
        if (House* house = House::Find_By_Type(MPlayerHouses[i])) {
            // The house stays in the game but no longer counts as human.
            house->Flags = (house->Flags & ~House::IS_HUMAN) | House::IS_STARTED;
        }
        Remove_Player_Slot(i, count);
        // MPlayerCount is read afresh after the slot has gone, unlike count, which was taken
        // before. The loop then ends, as the slots have changed under it.
        if (MPlayerCount == 1) Post("%s", Text_String(TEXT_LAST_ONE), uint8_t(id));
        break;
    }
}

void Remove_All_Peers()
{
    // Peer 0 is removed each time, as the next one is expected to move up into its place. The
    // guard ends the loop if the count does not fall.
    for (int guard = 0; guard < IPX_MAX_PEERS * 2 && Net().Peer_Count() > 0; ++guard) {
        Net().Remove_Peer(Net().Peer_Id(0));
    }
}

// With full set the box and all three lines are drawn; otherwise only the countdown line is
// repainted over a box already on screen.
void Wait_For_Players_Dialog(bool named, bool full, int index, int seconds)
{
    const char* name = named ? Net().Peer_Name(Net().Peer_Id(index)) : nullptr;
    char lines[3][120];
    // A serial game's peer has no name here: the plain line then.
    if (name && name[0]) Format_Text(lines[0], sizeof lines[0], Text_String(TEXT_WAITING_FOR), name, nullptr);
    else Format_Text(lines[0], sizeof lines[0], Text_String(TEXT_WAITING), nullptr, nullptr);
    char number[16];
    // One is added so that the last second shows as 1 and not 0.
    std::snprintf(number, sizeof number, "%d", seconds + 1);
    Format_Text(lines[1], sizeof lines[1], Text_String(TEXT_SECONDS), number, nullptr);
    Format_Text(lines[2], sizeof lines[2], Text_String(TEXT_ESCAPE), nullptr, nullptr);

    // No text is passed, only the style the lines are drawn in, ahead of the Text_Width calls that
    // measure them.
    Print_Text(nullptr, 0, 0, 0, 0, 0x16 | TPF_CENTER);
    int32_t widest = 0;
    for (const auto& line : lines) {
        const int32_t w = Text_Width(line);
        if (w > widest) widest = w;
    }
    const int32_t width = widest + 40;
    const int32_t height = 3 * 13 + 60;
    // The box is centred on 320, 200. A widest line of 200 gives a width of 240 and x = 200; the
    // height is 99, so y = 151.
    const int32_t x = 320 - width / 2;
    const int32_t y = 200 - height / 2;
    const bool hidden = Hide_Mouse_Over(x, y, x + width, y + height);
    if (full) {
        Draw_Dialog_Background(x, y, width, height);
        for (int i = 0; i < 3; ++i) Print_Text(lines[i], 320, y + 20 + 23 * i, 3, 12, 0x16 | TPF_CENTER);
    } else {
        const int32_t half = Text_Width(lines[1]) / 2;
        // The strip reaches 12 pixels past the text on each side, enough to clear a slightly wider
        // old number, as when 10 gives way to 9. Its top, y + 43, is where the full drawing puts
        // the second line.
        Fill_Dialog_Rect(308 - half, y + 43, 332 + half, y + 56, 0);
        Print_Text(lines[1], 320, y + 43, 3, 12, 0x16 | TPF_CENTER);
    }
    Show_Mouse_After(hidden);
}

void Sign_Off(int32_t first, bool players_first)
{
    // A negative first counts as 0. The queue is drained once, after the sign-off has been sent to
    // all the players concerned.
    auto to_players = [first] {
        LobbyPacket.Clear();
        LobbyPacket.Set_Command(NET_SIGN_OFF);
        LobbyPacket.Set_Name(PlayerName);
        for (int32_t i = first < 0 ? 0 : first; i < LobbyPlayers.Used_Count(); ++i) Send_To(*LobbyPlayers[i]);
        Drain_Global_Queue();
    };
    if (players_first) to_players();
    Broadcast_Sign_Off();
    if (!players_first) to_players();
}

// Cuts the text into parts that each carry their own number and the checksum of the whole text. An
// empty or null text sends nothing.
void Send_Chat_Message(const char* text, const char* sender, int32_t first, int32_t echo_ticks)
{
    const int32_t length = text ? int32_t(std::strlen(text)) : 0;
    if (length <= 0) return;
    uint16_t part_id = MESSAGE_PART_FIRST;
    const uint16_t checksum = uint16_t(Buffer_Checksum(text, length));
    for (int32_t at = 0; at < length;) {
        LobbyPacket.Clear();
        LobbyPacket.Set_Command(NET_MESSAGE);
        LobbyPacket.Set_Name(sender);
        uint8_t* part = LobbyPacket.Bytes + JP_TEXT;
        const int32_t copied = length - at < JOIN_MESSAGE_SIZE ? length - at : JOIN_MESSAGE_SIZE;
        std::memcpy(part, text + at, size_t(copied));
        int32_t part_length = JOIN_MESSAGE_SIZE;
        // Looks backwards for a blank, no further than position 13, so each pass moves on by at
        // least 13 characters and the loop must end. A blank at 18 makes the part 18 long, fills
        // the rest with 0xFF, and itself opens the next part.
        for (int k = JOIN_MESSAGE_SIZE - 1; k >= 13; --k) {
            if (part[k] == ' ') {
                part_length = k;
                std::memset(part + k, 0xFF, size_t(JOIN_MESSAGE_SIZE - k));
                break;
            }
        }
        LobbyPacket.Put8(JP_TEXT_END, 0);
        LobbyPacket.Put16(JP_PART_ID, part_id);
        LobbyPacket.Put16(JP_CHECKSUM, checksum);
        LobbyPacket.Put8(JP_SENDER_ID, Local_Player_Id());
        LobbyPacket.Put32(JP_SENDER_CRC, int32_t(Compute_Name_CRC(GameName)));
        // LobbyPacket is shared, so it is restored from this copy before each send and every
        // player gets the same contents.
        const JoinPacket packet = LobbyPacket;
        for (int32_t i = first < 0 ? 0 : first; i < LobbyPlayers.Used_Count(); ++i) {
            LobbyPacket = packet;
            Send_To(*LobbyPlayers[i]);
        }
        if (echo_ticks > 0) {
            char words[JOIN_MESSAGE_SIZE + 1];
            // A short last part without a break still has the full part_length, so the echo is
            // limited to the characters really copied.
            const int32_t shown = part_length < copied ? part_length : copied;
            std::memcpy(words, text + at, size_t(shown));
            words[shown] = '\0';
            char line[80];
            Format_Text(line, sizeof line, Text_String(TEXT_CHAT_LINE), PlayerName, words);
            OnScreenMessages.Post_Message_Line(line, Id_Text_Colour(Local_Player_Id()), MESSAGE_STYLE, echo_ticks,
                                               part_id, checksum);
        }
        ++part_id;
        at += part_length;
    }
}

void Send_Game_Options(bool internet)
{
    LobbyPacket.Clear();
    LobbyPacket.Set_Command(NET_GAME_OPTIONS);
    int32_t scenario = ScenarioIndex;
    if (!internet) {
        // Outside internet games the scenario's number is sent, not this machine's list index,
        // which could mean another scenario elsewhere. With numbers 1, 4 and 9, index 2 sends 9;
        // an index outside the list sends 0.
        scenario = ScenarioIndex >= 0 && ScenarioIndex < ScenarioNumbers.Used_Count() ? ScenarioNumbers[ScenarioIndex] : 0;
    }
    LobbyPacket.Put8(JP_SCENARIO, uint8_t(scenario));
    LobbyPacket.Put32(JP_CREDITS, MPlayerCredits);
    const uint32_t rules = (MPlayerBases ? RULE_BASES : 0) | (MPlayerDavezozo ? RULE_DAVEZOZO : 0) |
                           (MPlayerCrates ? RULE_CRATES : 0) | (MPlayerComputers ? RULE_COMPUTERS : 0);
    LobbyPacket.Put32(JP_RULES, int32_t(rules));
    LobbyPacket.Put8(JP_LEVEL, uint8_t(BuildLevel));
    LobbyPacket.Put8(JP_UNITS, uint8_t(MPlayerUnitCount));
    LobbyPacket.Put32(JP_SEED, int32_t(GameSeed));
    LobbyPacket.Put32(JP_SPECIAL, int32_t(SpecialFlags));
    LobbyPacket.Put32(JP_SPEED, Options.GameSpeed);
    const JoinPacket packet = LobbyPacket;
    for (int32_t i = 0; i < LobbyPlayers.Used_Count(); ++i) {
        LobbyPacket = packet;
        Send_To(*LobbyPlayers[i]);
    }
}

namespace {

// Follows the same index rule as Send_Game_Options, except that an index outside the list leaves
// ScenarioNumber as it was.
void Take_Scenario(bool internet)
{
    if (internet) ScenarioNumber = ScenarioIndex;
    else if (ScenarioIndex >= 0 && ScenarioIndex < ScenarioNumbers.Used_Count()) ScenarioNumber = ScenarioNumbers[ScenarioIndex];
    MPlayerMax = MaxPlayers;
}

}  // namespace

void Host_Start(bool internet)
{
    // The host is not in its own LobbyPlayers, hence the one added.
    MPlayerCount = LobbyPlayers.Used_Count() + 1;
    PlayerId = Local_Player_Id();
    Take_Scenario(internet);
    const int32_t ahead = int32_t(Net().Broadcast_Latency() / 8);
    // An eighth of the latency, held between 2 and 255: a latency of 40 gives 5, and one of 8
    // gives 1, raised to 2. The value travels in the start packet.
    MaxAhead = ahead < 2 ? 2 : ahead > 255 ? 255 : ahead;
    LobbyPacket.Clear();
    LobbyPacket.Set_Command(NET_GO);
    LobbyPacket.Put32(JP_MAX_AHEAD, MaxAhead);
    const JoinPacket packet = LobbyPacket;
    for (int32_t i = 0; i < LobbyPlayers.Used_Count(); ++i) {
        LobbyPacket = packet;
        Send_To(*LobbyPlayers[i]);
        // Draining after each send gets one player's start command out before the next is queued,
        // and all of them before the table is built.
        Drain_Global_Queue();
    }
    Build_Player_Table(true);
}

bool Join_Start(bool internet, ListBox* players)
{
    if (ScenarioIndex == -1) {
        MessageBox box;
        box.Process_Ids(TEXT_SCENARIO_MISSING, TEXT_OK);
        Remove_Line(players, 0);
        // Entry 0 and its line in the list box go first, so the sign-off reaches only the players
        // who remain. The entry is deleted before its pointer leaves the list.
        if (LobbyPlayers.Used_Count() > 0) {
            delete LobbyPlayers[0];
            LobbyPlayers.Remove_At(0);
        }
        Sign_Off(0, true);
        return false;
    }
    // On this side the list includes the local player, so nothing is added.
    MPlayerCount = LobbyPlayers.Used_Count();
    // Must be set before the table is built, which uses PlayerId for the local player's row.
    PlayerId = Local_Player_Id();
    Take_Scenario(internet);
    Build_Player_Table(false);
    return true;
}

void Build_Player_Table(bool hosting)
{
    struct Player {
        uint8_t Id;
        // Points into LobbyPlayers or PlayerName, so those must stay unchanged until the names are
        // copied below.
        const char* Name;
    } players[MPLAYER_MAX + 1];
    int32_t count = 0;
    bool local_seen = false;
    if (hosting) {
        players[count++] = {Local_Player_Id(), PlayerName};
        local_seen = true;
    }
    for (int32_t i = 0; i < LobbyPlayers.Used_Count() && count < MPLAYER_MAX; ++i) {
        const LobbyEntry& entry = *LobbyPlayers[i];
        // Only the first entry with the local name is taken as this machine, and it gets no
        // connection; a later one with that name is added as a peer.
        if (!local_seen && strcasecmp(entry.Name, PlayerName) == 0) {
            players[count++] = {PlayerId, PlayerName};
            local_seen = true;
            continue;
        }
        const uint8_t id = uint8_t(entry.Side + 16 * entry.Colour);
        Net().Add_Peer(id, entry.Name, entry.Address);
        players[count++] = {id, entry.Name};
    }
    // Selection of the smallest remaining id, the first of equal ids first.
    for (int32_t i = 0; i < count; ++i) {
        int32_t smallest = i;
        for (int32_t j = i + 1; j < count; ++j) {
            if (players[j].Id < players[smallest].Id) smallest = j;
        }
        const Player chosen = players[smallest];
        // Moving the rows down instead of swapping keeps equal ids in their order: 21a, 21b, 10
        // becomes 10, 21a, 21b, where a swap would give 10, 21b, 21a.
        for (int32_t j = smallest; j > i; --j) players[j] = players[j - 1];
        players[i] = chosen;
    }
    // Replaces the count set by Host_Start or Join_Start with the number of players actually
    // seated.
    MPlayerCount = count;
    for (int32_t i = 0; i < count; ++i) {
        PlayerIds[i] = players[i].Id;
        std::snprintf(MPlayerNames[i], sizeof MPlayerNames[i], "%s", players[i].Name);
        PlayerTiming[i] = -1;
    }
    if (platform::Debug_Output_Enabled()) {
        char line[256];
        int at = std::snprintf(line, sizeof line, "HXF95 - network start:");
        // snprintf returns the length it wanted, so at can pass the buffer's end once a line is
        // cut; the test stops further writing then.
        for (int32_t i = 0; i < count && at > 0 && at < int(sizeof line); ++i) {
            at += std::snprintf(line + at, sizeof line - size_t(at), " %02X=%s", PlayerIds[i], MPlayerNames[i]);
        }
        if (at > 0 && at < int(sizeof line)) {
            std::snprintf(line + at, sizeof line - size_t(at), " seed %u scenario %d MaxAhead %d\n", unsigned(GameSeed),
                          int(ScenarioNumber), int(MaxAhead));
        }
        platform::Debug_Output("%s", line);
    }
}

// A latency of 30 gives 32 for the first value and 120 for the last.
void Set_Game_Timing()
{
    const uint32_t latency = Net().Broadcast_Latency();
    Net().Set_Retry_Timing(latency + 2, uint32_t(-1), int32_t(latency * 4));
}
