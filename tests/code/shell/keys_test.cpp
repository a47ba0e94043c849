/*
 * Sends key codes through Process_Game_Key on a loaded scenario and checks what they lead to:
 * events in OutList, the selection and teams, the view's wanted position, the line being typed and
 * the chat packets. The fixture loads the world anew for each test, clears the event list and
 * gives the view a size. Chat tests first call Chat_Game, which swaps in connections that record
 * what is sent. Since nearly everything here lives in globals, TearDown has to put them back.
 */
#include "code/shell/keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "code/interface/mouse.h"
#include "code/interface/msglist.h"
#include "code/network/lobby.h"
#include "code/network/mpmenu.h"
#include "code/network/mpsettings.h"
#include "code/network/queue.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/world/building.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/object.h"
#include "code/world/unit.h"
#include "library/mix.h"
#include "code/network/sync.h"
#include "tests/code/network/scripted_ipx.h"
#include "tests/code/network/scripted_manager.h"
#include "tests/code/world/map_fixture.h"
#include "tests/code/world/runner_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/map_writer.h"
#include "tools/scenario_writer.h"
#include "tools/simrun/runner.h"
#include "tests/support/texts.h"

namespace {

// The modifier bits are combined with the code, so VK | CTRL | '3' is the 3 key with Ctrl held. F1
// + 3 is F4, and 0x77 is F8.
constexpr KeyCode VK = KEY_VK_BIT;
constexpr KeyCode CTRL = KEY_CTRL_BIT;
constexpr KeyCode SHIFT = KEY_SHIFT_BIT;
constexpr KeyCode ALT = KEY_ALT_BIT;
constexpr KeyCode F1 = VK | 0x70;

// Gives network and serial pieces one form; a serial piece has a default address.
struct Sent {
    std::vector<uint8_t> Packet;
    IpxAddress To;
};
std::string Typed;
// Filled by Chat_Game, so that a test can tell which connection a datagram went to.
IpxAddress Peers[2];

// The player's own vehicles (two jeeps, an MCV), a soldier and a
// construction yard, and an enemy tank, on a fixture scenario.
class Keys : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.Entered());
        MapGrid grid;
        // The map and the INI share the name that Runner_Load is given below, and both must be in
        // the working directory before it runs.
        Dir.Write("SCG40EA.BIN", grid.Bytes());
        ScenarioText text;
        BasicSection basic;
        basic.Player = "GoodGuy";
        Add_Basic_Section(text, basic);
        text.Section("MAP").Key("X", 2).Key("Y", 2).Key("Width", 60).Key("Height", 60);
        // The tests rely on this order: Units[0] and Units[1] are the player's jeeps, Units[2] the
        // MCV and Units[3] the enemy tank.
        text.Section("UNITS")
            .Key("0", "GoodGuy,JEEP,256,1300,0,Guard,None")
            .Key("1", "GoodGuy,JEEP,256,1310,0,Guard,None")
            .Key("2", "GoodGuy,MCV,256,1320,0,Guard,None")
            .Key("3", "BadGuy,LTNK,256,1330,0,Guard,None");
        text.Section("INFANTRY").Key("0", "GoodGuy,E1,256,1500,1,Guard,0,None");
        text.Section("STRUCTURES").Key("0", "GoodGuy,FACT,256,2000,0,None");
        Dir.Write("SCG40EA.INI", text.Text());
        maptest::Clear_Type_Rules();
        Rules.Install();
        Runner_Start_Up();
        RunnerOptions options;
        // A fixed seed makes each run load the same world.
        options.Seed = 5;
        std::string error;
        ASSERT_TRUE(Runner_Load("SCG40EA", options, error)) << error;
        // The tests index Units directly, so a vehicle that could not be placed must stop them
        // here.
        ASSERT_EQ(Units.Count(), 4);
        ASSERT_NE(PlayerHouse, nullptr);
        // Whatever loading has left is removed, so that a test counts only the events of its own
        // keys.
        OutList.Clear();
        PendingRequest = 0;
        OnScreenMessages.Init(0, 0, 4, 84, 13);
        // A view of ten by eight cells, which a run without a screen lacks.
        OldCorner = MapScreen.TacticalCoord;
        OldWidth = MapScreen.TacLeptonWidth;
        OldHeight = MapScreen.TacLeptonHeight;
        std::copy(std::begin(MapScreen.ViewBookmarks), std::end(MapScreen.ViewBookmarks), OldBookmarks);
        // A cell is 256 leptons wide, so this view is 2560 by 2048. The centring test depends on
        // these numbers.
        MapScreen.TacLeptonWidth = 10 * 256;
        MapScreen.TacLeptonHeight = 8 * 256;
    }
    void TearDown() override
    {
        // Objects are unselected while they still exist; the world is taken down last.
        Deselect_Everything();
        OutList.Clear();
        PendingRequest = 0;
        MaxPlayers = 4;
        MessageTarget = IpxAddress();
        // Chat_Game points these globals at members of the fixture, which are destroyed after the
        // test, so they must be reset here.
        LobbyManager = &IpxConnections;
        GameConnections = nullptr;
        GameName[0] = '\0';
        LastChatMessage[0] = '\0';
        OnScreenMessages.Init(0, 0, 0, 0, 0);
        MapScreen.TacticalCoord = OldCorner;
        MapScreen.TacLeptonWidth = OldWidth;
        MapScreen.TacLeptonHeight = OldHeight;
        std::copy(std::begin(OldBookmarks), std::end(OldBookmarks), MapScreen.ViewBookmarks);
        Unit::Init();
        runnertest::Leave_World();
    }
    // The key is a copy, so what Process_Game_Key does to it is lost. Tests that check whether a
    // key was used up call that function with a variable of their own.
    static void Press(KeyCode key) { Process_Game_Key(key); }
    static void Select_Only(std::initializer_list<GameObject*> objects)
    {
        Deselect_Everything();
        // A refused Select marks the test as failed but leaves only this helper; the test body
        // goes on.
        for (GameObject* object : objects) ASSERT_TRUE(object->Select());
    }
    // Each pair is an event's type and the 16 bits at its offset 6, which for the unit orders hold
    // the number of the object ordered.
    static std::vector<std::pair<int, int>> Posted()
    {
        std::vector<std::pair<int, int>> events;
        for (int i = 0; i < OutList.Count; ++i) events.emplace_back(OutList.At(i).Type(), OutList.At(i).Get16(6));
        return events;
    }
    // The line being typed as "prefix|style|width"; empty without one.
    static std::string Opened()
    {
        const MessageList& list = OnScreenMessages;
        if (!list.EditLabel) return "";
        // For example "A tous :|16454|360", where 16454 is the style 0x4046 in decimal.
        return std::string(list.EditBuffer, size_t(list.PrefixLength)) + "|" + std::to_string(list.EditLabel->Style) + "|" +
               std::to_string(list.EditWidth);
    }
    // Text typed into the open line, as its keys would leave it.
    static void Type(const std::string& text)
    {
        MessageList& list = OnScreenMessages;
        ASSERT_NE(list.Get_Edit_Buf(), nullptr);
        // The typed text follows the prefix in the same buffer, so the room left is the maximum
        // less the prefix, plus the NUL. EditLength counts both parts and takes the full size of
        // the text, so the text must fit.
        std::snprintf(list.Get_Edit_Buf(), size_t(MESSAGE_TEXT_MAX + 1 - list.PrefixLength), "%s", text.c_str());
        list.EditLength = list.PrefixLength + int32_t(text.size());
    }
    // A game of two connections whose sending is recorded.
    void Chat_Game(uint8_t type)
    {
        GameType = type;
        for (int i = 0; i < 2; ++i) {
            // The two nodes differ only in their fourth byte, 1 or 2.
            uint8_t node[6] = {10, 0, 0, uint8_t(i + 1), 0, 1};
            uint8_t network[4] = {};
            Peers[i] = IpxAddress(network, node);
        }
        Network.Add_Peer(3, "Anne", Peers[0]);
        Network.Add_Peer(5, "Bruno", Peers[1]);
        LobbyManager = &Network;
        GameConnections = &Link;
        std::strcpy(GameName, "abc");
        testsupport::Install_Texts([](int number) -> const char* {
            switch (number) {
            // The "%n" must come out unchanged: only "%s" is replaced by the name, and the result
            // is not used as a format.
            case 293: return "A %s %n:";
            case 294: return "A tous :";
            case 295: return "Message :";
            default: return "";
            }
        });
    }

    // The pieces sent over the network, each with its address, or over the serial link.
    std::vector<Sent> Sent_Pieces() const
    {
        // Datagrams come first, then serial packets. Each test that calls this sends over one of
        // the two, so the order of sending is kept.
        std::vector<Sent> pieces;
        for (const nettest::Datagram& d : Network.Sent) pieces.push_back({d.Bytes, d.To});
        for (const nettest::Sent& s : Link.Packets) pieces.push_back({s.Bytes, IpxAddress()});
        return pieces;
    }

    testsupport::WorkingDir Dir;
    nettest::ScriptedIpx Network;
    nettest::ScriptedManager Link;
    maptest::TypeRules Rules;
    Coord OldCorner = 0;
    int32_t OldWidth = 0;
    int32_t OldHeight = 0;
    int16_t OldBookmarks[BOOKMARK_COUNT] = {};
};

TEST_F(Keys, OrdersGoOutAsEventsForTheObjectsThatMayTakeThem)
{
    Unit* jeep = Units[0];
    Unit* other = Units[1];
    Building* yard = Buildings[0];
    // The yard is selected along with the jeeps to show that these orders skip it: three objects
    // selected, two events at most.
    Select_Only({jeep, other, yard});
    // In the selection's order.
    ASSERT_EQ(SelectedObjects.Used_Count(), 3);
    // Events follow the order of the selection, which need not be the order asked for. a is the
    // first vehicle in it, with the yard passed over, and b is the other one.
    const int a = SelectedObjects[0] == yard ? SelectedObjects[1]->Target_Number() : SelectedObjects[0]->Target_Number();
    const int b = a == jeep->Target_Number() ? other->Target_Number() : jeep->Target_Number();
    struct Case {
        KeyCode Key;
        std::vector<std::pair<int, int>> Events;
    } cases[] = {
        {VK | 'G', {{EVENT_MEGAMISSION, a}, {EVENT_MEGAMISSION, b}}},
        {VK | 'S', {{EVENT_IDLE, a}, {EVENT_IDLE, b}}},
        {VK | 'X', {{EVENT_SCATTER, a}, {EVENT_SCATTER, b}}},
        {VK | SHIFT | 'X', {{EVENT_SCATTER, a}, {EVENT_SCATTER, b}}},
        // Single player: no alliances.
        {VK | 'A', {}},
        {0x20, {{EVENT_OPTIONS, 0}}},
        {VK | 0x1B, {{EVENT_OPTIONS, 0}}},
        {VK | 'Q', {}},
    };
    for (const Case& c : cases) {
        OutList.Clear();
        // Process_Game_Key may set the key to 0, and the case's own value is still wanted for the
        // failure message.
        KeyCode key = c.Key;
        Process_Game_Key(key);
        EXPECT_EQ(Posted(), c.Events) << std::hex << c.Key;
    }
    OutList.Clear();
    Press(VK | 'G');
    // The mission is in the event's byte 8.
    EXPECT_EQ(OutList.At(0).Get8(8), MISSION_GUARD_AREA);
    // Space and Escape are used up; the orders' keys pass on.
    KeyCode space = 0x20;
    Process_Game_Key(space);
    EXPECT_EQ(space, 0);
    KeyCode guard = VK | 'G';
    Process_Game_Key(guard);
    EXPECT_EQ(guard, VK | 'G');
    // A full list drops the order.
    OutList.Clear();
    // Filling the list with another type of event makes a scatter order that slipped in visible in
    // the last entry.
    for (int i = 0; i < OUTLIST_SIZE; ++i) ASSERT_TRUE(OutList.Add(GameEvent::Plain(EVENT_OPTIONS)));
    Press(VK | 'X');
    EXPECT_EQ(OutList.Count, OUTLIST_SIZE);
    EXPECT_EQ(OutList.At(OUTLIST_SIZE - 1).Type(), EVENT_OPTIONS);
}

TEST_F(Keys, AllyNamesTheOwnerOfAnotherHousesObjectInANetworkGame)
{
    // The same key posts nothing in a single player game, as the test above shows.
    GameType = 3;
    MapRevealed = true;
    Unit* tank = Units[3];
    Select_Only({Units[0]});
    // The jeep belongs to the player's own house, so there is nobody to ally with.
    Press(VK | 'A');
    EXPECT_EQ(OutList.Count, 0);
    Select_Only({tank});
    Press(VK | 'A');
    ASSERT_EQ(OutList.Count, 1);
    EXPECT_EQ(OutList.At(0).Type(), EVENT_ALLY);
    // The 32 bits at offset 6 hold the index of the owner's house, not the number of the selected
    // tank.
    EXPECT_EQ(int(OutList.At(0).Get32(6)), Houses.Index_Of(tank->House));
    MapRevealed = false;
}

TEST_F(Keys, ResignAsksForTheConfirmationUnlessDefeated)
{
    KeyCode key = VK | 'R';
    Process_Game_Key(key);
    // Zero means the key was used up. A defeated player's key passes on unchanged and makes no
    // request.
    EXPECT_EQ(key, 0);
    EXPECT_EQ(PendingRequest, 2);
    PendingRequest = 0;
    PlayerHouse->Flags |= House::IS_DEFEATED;
    key = VK | 'R';
    Process_Game_Key(key);
    EXPECT_EQ(key, VK | 'R');
    EXPECT_EQ(PendingRequest, 0);
}

TEST_F(Keys, TeamsAreAssignedAddedToAndSelected)
{
    Unit* a = Units[0];
    Unit* b = Units[1];
    Unit* mcv = Units[2];
    InfantryObject* soldier = Infantry[0];
    // Team numbers count from 0 while the keys count from 1, and 255 means no team. The MCV starts
    // in the team that is about to be replaced.
    mcv->TeamNumber = 2;
    // Ctrl+3 on a and b replaces team 3 (key 3 is team 2): the MCV leaves it.
    Select_Only({a, b});
    Press(VK | CTRL | '3');
    EXPECT_EQ(a->TeamNumber, 2);
    EXPECT_EQ(b->TeamNumber, 2);
    EXPECT_EQ(mcv->TeamNumber, 255);
    // Select: a vehicle of another team selected first goes.
    soldier->TeamNumber = 0;
    Select_Only({mcv});
    Press(VK | '3');
    EXPECT_EQ(SelectedObjects.Used_Count(), 2);
    EXPECT_TRUE(a->Is_Selected() && b->Is_Selected() && !mcv->Is_Selected());
    // Shift adds team 1.
    Press(VK | SHIFT | '1');
    // The two jeeps stay selected and the soldier of team 0 joins them.
    EXPECT_EQ(SelectedObjects.Used_Count(), 3);
    EXPECT_TRUE(soldier->Is_Selected());
    // Ctrl+0 takes the selection out of its teams; 0 alone only unselects.
    Press(VK | CTRL | '0');
    EXPECT_EQ(a->TeamNumber, 255);
    EXPECT_EQ(soldier->TeamNumber, 255);
    Press(VK | '0');
    EXPECT_EQ(SelectedObjects.Used_Count(), 0);
    // Alt selects and centres on the team.
    mcv->TeamNumber = 4;
    // The view starts in the corner, away from the position it is expected to move to.
    MapScreen.TacticalCoord = 0;
    Press(VK | ALT | '5');
    EXPECT_TRUE(mcv->Is_Selected());
    // The position wanted is the view's corner. To centre ten by eight cells on the MCV it lies
    // five cells to the left of it and four above.
    EXPECT_EQ(Coord_X(MapScreen.DesiredTacticalCoord), Coord_X(mcv->Body_Centre()) - 5 * 256);
    EXPECT_EQ(Coord_Y(MapScreen.DesiredTacticalCoord), Coord_Y(mcv->Body_Centre()) - 4 * 256);
}

TEST_F(Keys, BookmarksKeepTheViewsCellAndGoBackToItsCorner)
{
    // The extra 77 and 12 leptons lie inside the cell. The bookmark stores the cell alone, so
    // going back gives exactly 20 * 256 and 30 * 256.
    MapScreen.TacticalCoord = XY_Coord(20 * 256 + 77, 30 * 256 + 12);
    Press(VK | CTRL | 0x77);
    EXPECT_EQ(MapScreen.ViewBookmarks[1], XY_Cell(20, 30));
    // Moving away first shows that the key brings the old view back.
    MapScreen.TacticalCoord = XY_Coord(5 * 256, 5 * 256);
    Press(VK | 0x77);
    EXPECT_EQ(MapScreen.DesiredTacticalCoord, XY_Coord(20 * 256, 30 * 256));
}

TEST_F(Keys, HomeFindsTheYardBeforeTheMcvAndNextWalksThePlayersObjects)
{
    Select_Only({Units[0]});
    Press(VK | 'H');
    ASSERT_EQ(SelectedObjects.Used_Count(), 1);
    // The player also owns an MCV, yet the yard is the one chosen.
    EXPECT_EQ(SelectedObjects[0], Buildings[0]);
    Select_Only({Units[0]});
    Press(VK | 'N');
    ASSERT_EQ(SelectedObjects.Used_Count(), 1);
    GameObject* next = SelectedObjects[0];
    EXPECT_NE(next, Units[0]);
    // Shift walks the other way, so one step back from the next object is the first jeep again.
    Press(VK | SHIFT | 'N');
    ASSERT_EQ(SelectedObjects.Used_Count(), 1);
    EXPECT_EQ(SelectedObjects[0], Units[0]);
    // Never the other house's tank.
    for (int i = 0; i < 8; ++i) {
        // The player has five objects, so eight steps go past the end of the walk and start again.
        Press(VK | 'N');
        EXPECT_NE(SelectedObjects[0], Units[3]);
    }
}

TEST_F(Keys, AMessageGoesOutInNumberedPiecesCutAtBlanks)
{
    Chat_Game(3);
    // F4 opens the line that goes to everybody.
    Press(F1 + 3);
    ASSERT_EQ(Opened(), "A tous :|16454|360");
    Typed = "Nos chars passent par le gue du nord, tenez bien le pont sud";
    ASSERT_EQ(Typed.size(), 60u);
    Type(Typed);
    Press(VK | 0x0D);
    // Every piece to both connections, acknowledged.
    const std::vector<Sent> Pieces = Sent_Pieces();
    for (const nettest::Datagram& d : Network.Sent) EXPECT_TRUE(d.Ack);
    // A piece has 23 bytes for text, from 13 to 35. Sixty characters therefore need at least three
    // pieces, and each one goes to two connections.
    ASSERT_GE(Pieces.size(), 6u);
    ASSERT_EQ(Pieces.size() % 2, 0u);
    std::string joined;
    // The datagrams come in pairs, the same piece for Peers[0] and then for Peers[1], so i / 2 is
    // the number of the piece.
    for (size_t i = 0; i < Pieces.size(); i += 2) {
        const std::vector<uint8_t>& p = Pieces[i].Packet;
        ASSERT_EQ(p.size(), 46u);
        EXPECT_EQ(p, Pieces[i + 1].Packet);
        EXPECT_TRUE(Pieces[i].To == Peers[0] && Pieces[i + 1].To == Peers[1]);
        EXPECT_EQ(p[0], 10);
        EXPECT_EQ(p[36], 0);
        // The pieces are numbered upwards from 0xFACE, low byte first: 0xFACE, 0xFACF, 0xFAD0.
        EXPECT_EQ(p[37] | p[38] << 8, 0xFACE + int(i / 2));
        // The checksum covers the whole message, so it is the same in every piece and ties them
        // together.
        EXPECT_EQ(p[39] | p[40] << 8, Pieces[0].Packet[39] | Pieces[0].Packet[40] << 8);
        // The top byte is made unsigned before the shift by 24, which could otherwise reach the
        // sign bit.
        EXPECT_EQ(uint32_t(p[42] | p[43] << 8 | p[44] << 16 | uint32_t(p[45]) << 24), Compute_Name_CRC("abc"));
        // A cut piece ends in 0xFF from its blank on; the next starts with the blank.
        std::string piece;
        // The text ends at a NUL, at the 0xFF filling or at the end of its field. Since the blank
        // at a cut opens the next piece, joining the pieces gives back the message without a gap.
        for (int k = 13; k < 36 && p[k] != 0 && p[k] != 0xFF; ++k) piece += char(p[k]);
        if (i + 2 < Pieces.size()) {
            EXPECT_EQ(p[35], 0xFF) << piece;
            EXPECT_GE(piece.size(), 14u);
        }
        joined += piece;
    }
    EXPECT_EQ(joined, Typed);
    const uint16_t checksum = uint16_t(Buffer_Checksum(Typed.c_str(), int32_t(Typed.size())));
    EXPECT_EQ(Pieces[0].Packet[39] | Pieces[0].Packet[40] << 8, checksum);
    // One service for each datagram and one more for each piece: six datagrams make nine.
    EXPECT_EQ(Network.Services, int(Pieces.size()) + int(Pieces.size()) / 2);
}

TEST_F(Keys, TheFunctionKeysOpenTheLinesTheGameAllows)
{
    // A modem game of four possible players: only F1 and F4.
    Chat_Game(1);
    // A null Opened means that the key must open no line. F1 + 2 does so in the IPX game because
    // there is no third connection.
    struct Case {
        uint8_t Game;
        KeyCode Key;
        const char* Opened;
    } cases[] = {
        {1, F1 + 1, nullptr},
        {1, F1 + 2, nullptr},
        {1, F1, "Message :|16454|360"},
        {1, F1 + 3, "Message :|16454|360"},
        // IPX: each connection by its key, the name put in (never a format).
        {3, F1, "A Anne %n:|16454|360"},
        {3, F1 + 1, "A Bruno %n:|16454|360"},
        {3, F1 + 2, nullptr},
        {3, F1 + 3, "A tous :|16454|360"},
        {0, F1, nullptr},
    };
    for (const Case& c : cases) {
        // A line opened by the case before would still be there, so the list is emptied each time.
        OnScreenMessages.Init(0, 0, 4, 84, 13);
        GameType = c.Game;
        Press(c.Key);
        EXPECT_EQ(Opened(), c.Opened ? c.Opened : "")
            << int(c.Game) << " " << std::hex << c.Key;
    }
    // The last key that opened a line was F4 in the IPX game, and the message to everybody uses
    // the broadcast address.
    EXPECT_TRUE(MessageTarget.Is_Broadcast());
    // A serial piece: the 75-byte set-up packet.
    GameType = 1;
    // The line is opened directly with the style the cases above expect, 0x4046, so this part does
    // not depend on a function key.
    ASSERT_NE(OnScreenMessages.Add_Edit(5, 0x4046, "Message :", 360), nullptr);
    Type("Salut");
    Press(VK | 0x0D);
    const std::vector<Sent> Pieces = Sent_Pieces();
    // One serial link and a short text make a single packet.
    ASSERT_EQ(Pieces.size(), 1u);
    EXPECT_TRUE(Link.Packets[0].Ack);
    const std::vector<uint8_t>& p = Pieces[0].Packet;
    // The layout differs from the 46-byte network piece: the text starts at 46, the piece's number
    // is at 70 and 71, and the sender's PlayerId is at 74.
    ASSERT_EQ(p.size(), 75u);
    EXPECT_EQ(p[0], 'h');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&p[46])), "Salut");
    EXPECT_EQ(p[70] | p[71] << 8, 0xFACE);
    EXPECT_EQ(p[74], PlayerId);
}

}  // namespace
