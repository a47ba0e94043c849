/*
 * Plays five multiplayer games in a row through the win handler and checks the wins and kills that
 * the score screen types out. The fixture sets up three human houses and hooks the screen's
 * callback; each call of Play sets the kills, lets one house win and runs the handler. While the
 * screen runs, the callback gathers the typed texts into a shared set and supplies a key once the
 * prompt has come up. The score table is reset only in the fixture, so the games build on each
 * other and their order matters.
 */
#include "code/shell/mpscore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "code/interface/printer.h"
#include "code/shell/pending.h"
#include "code/shell/scoreanim.h"
#include "code/world/scenario.h"
#include "code/world/score.h"
#include "tests/code/shell/score_fixture.h"
#include "tests/code/world/house_fixture.h"

namespace {

using Typed = std::tuple<int32_t, int32_t, std::string>;
// A set, because the callback sees the same text on many passes and it should count once. Play
// empties it before each game.
std::set<Typed> Shown;
bool Prompted = false;

void Watch_Screen()
{
    // An empty slot is null, and dynamic_cast of null gives null, so empty slots and other kinds
    // of animation are passed over alike. The text is copied into a std::string, so the record
    // does not depend on the slot living on.
    for (ScoreAnimation* slot : ScoreObjs) {
        auto* text = dynamic_cast<ScoreTypedText*>(slot);
        if (text) Shown.insert({text->XPos, text->YPos, static_cast<const char*>(text->Data)});
    }
    // The key goes in only after the prompt text has been asked for, and only while no other key
    // waits, so repeated callbacks do not fill the queue.
    if (Prompted && !Keyboard::Check()) Keyboard::Queue.Put(0x41);
}

class MultiplayerScore : public housetest::HouseTest, public scoretest::ScoreRig {
protected:
    void SetUp() override
    {
        HouseTest::SetUp();
        Open();
        // Starts from the hooks in force and replaces one, so those already installed stay as they
        // are.
        ShellHooks hooks = Current_Shell_Hooks();
        hooks.Call_Back = Watch_Screen;
        Install_Shell_Hooks(hooks);
        KeptFont = Font12GreenGrad;
        Font12GreenGrad = FontFile.data();
        FrontEnd.Network_Score_Screen = Multiplayer_Score_Screen;
        // Text 577 serves as the sign that the screen has reached its prompt; Watch_Screen then
        // starts to send keys.
        Text_Watch = [](int number) {
            if (number == 577) Prompted = true;
        };
        MPlayerScores.Reset();
        // A record left without a name takes no row.
        MPlayerScores.Count = 1;
        GameType = 2;
        MPlayerMax = 3;
        static const char* const names[] = {"Anne", "Bert", "Cleo"};
        for (int i = 0; i < 3; ++i) {
            std::strcpy(MPlayerNames[i], names[i]);
            MPlayerHouses[i] = HouseTypeId(HOUSE_MULTI1 + i);
            // The ids are 0x00, 0x10 and 0x20: the player's index sits in the high four bits.
            PlayerIds[i] = uint8_t(i << 4);
            Make(MPlayerHouses[i])->Flags |= House::IS_HUMAN;
        }
        PlayerHouse = Multi(0);
        std::strcpy(PlayerName, "Anne");
    }
    void TearDown() override
    {
        for (int i = 0; i < 6; ++i) {
            PlayerIds[i] = 0;
            MPlayerHouses[i] = HOUSE_NONE;
        }
        MPlayerScores.Reset();
        MPlayerCount = MPlayerMax = 0;
        Font12GreenGrad = KeptFont;
        Text_Watch = nullptr;
        Close();
        HouseTest::TearDown();
    }
    static House* Multi(int i) { return House::Find_By_Type(MPlayerHouses[i]); }

    // Game g: Anne wins; the players kill 10 + g, 20 + g and 30 + g.
    std::set<Typed> Play(int game, int players)
    {
        // Only the count changes between two and three players; all three houses exist in each
        // game. In the first game Cleo's house has kills, but she must get no row.
        MPlayerCount = players;
        for (int i = 0; i < 3; ++i) {
            House* house = Multi(i);
            // The last game left houses marked as defeated, and the kill counts would add up, so
            // both are cleared first.
            house->Flags &= ~uint32_t(House::IS_DEFEATED);
            std::memset(house->UnitsKilled, 0, sizeof house->UnitsKilled);
            std::memset(house->BuildingsKilled, 0, sizeof house->BuildingsKilled);
            house->UnitsKilled[0] = 10 * (i + 1) + game;
        }
        PlayerWins = PlayerLoses = false;
        // Cleo is marked directly, then Bert falls through the real call. That leaves Anne as the
        // only house standing, which is what must set PlayerWins.
        Multi(2)->Flags |= House::IS_DEFEATED;
        Multi(1)->MPlayer_Defeated();
        EXPECT_TRUE(PlayerWins);
        Shown.clear();
        Prompted = false;
        GameActive = 1;
        Handle_Scenario_Won();
        EXPECT_EQ(GameActive, 0);
        std::set<Typed> numbers;
        for (const Typed& typed : Shown) {
            // Keeps the number columns and drops texts further left. Wins stand at x 118, games at
            // 225, 249 and 273; the rows are 12 apart from y 41.
            if (std::get<0>(typed) >= 118) numbers.insert(typed);
        }
        return numbers;
    }

    const void* KeptFont = nullptr;
};

TEST_F(MultiplayerScore, FiveGamesShowTheLastThree)
{
    const std::set<Typed> first = {{118, 41, "1"}, {225, 41, "10"}, {118, 53, "0"}, {225, 53, "20"}};
    EXPECT_EQ(Play(0, 2), first);
    EXPECT_EQ(MPlayerScores.GameIndex, 1);
    // Cleo joins: her first column stays blank.
    const std::set<Typed> second = {{118, 41, "2"},  {225, 41, "10"}, {249, 41, "11"}, {118, 53, "0"},
                                    {225, 53, "20"}, {249, 53, "21"}, {118, 65, "0"},  {249, 65, "31"}};
    EXPECT_EQ(Play(1, 3), second);
    const std::set<Typed> third = {{118, 41, "3"}, {225, 41, "10"}, {249, 41, "11"}, {273, 41, "12"},
                                   {118, 53, "0"}, {225, 53, "20"}, {249, 53, "21"}, {273, 53, "22"},
                                   {118, 65, "0"}, {249, 65, "31"}, {273, 65, "32"}};
    EXPECT_EQ(Play(2, 3), third);
    EXPECT_EQ(MPlayerScores.GameIndex, 3);
    // From the fourth game on the oldest column goes.
    const std::set<Typed> fourth = {{118, 41, "4"}, {225, 41, "11"}, {249, 41, "12"}, {273, 41, "13"},
                                    {118, 53, "0"}, {225, 53, "21"}, {249, 53, "22"}, {273, 53, "23"},
                                    {118, 65, "0"}, {225, 65, "31"}, {249, 65, "32"}, {273, 65, "33"}};
    // Game index 3 gives Anne 10 + 3 = 13 in the last column, while 11 and 12 each move one column
    // left. Wins still count all four games.
    EXPECT_EQ(Play(3, 3), fourth);
    const std::set<Typed> fifth = {{118, 41, "5"}, {225, 41, "12"}, {249, 41, "13"}, {273, 41, "14"},
                                   {118, 53, "0"}, {225, 53, "22"}, {249, 53, "23"}, {273, 53, "24"},
                                   {118, 65, "0"}, {225, 65, "32"}, {249, 65, "33"}, {273, 65, "34"}};
    EXPECT_EQ(Play(4, 3), fifth);
    // The index stops at 3, the number of columns, although five games have been played.
    EXPECT_EQ(MPlayerScores.GameIndex, 3);
    for (ScoreAnimation* slot : ScoreObjs) EXPECT_EQ(slot, nullptr);
}

}  // namespace
