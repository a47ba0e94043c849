/*
 * Drives the multiplayer menus without a player: keys go into Keyboard::Queue or clicks into the
 * headless window's script, then Pass() is called until it gives a result. A result of -1 means
 * the box is still open, so the order is Start(), input, Pass() and finally Finish(). The fixture
 * puts a one-colour title picture in its folder and works from there, which lets pixel checks tell
 * the box from the picture. Word shuffling and taunts are tried over a range of seeds, since their
 * outcome depends on random draws.
 */
#include "code/network/mpmenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "code/interface/button.h"
#include "code/interface/msglist.h"
#include "code/world/coord.h"
#include "code/world/house.h"
#include "code/world/housetype.h"
#include "library/random.h"
#include "tests/code/network/lobby_fixture.h"
#include "platform/window.h"
#include "tools/picture_writer.h"

namespace {

using nettest::LobbyTest;

// Sorting makes two texts compare equal when they hold the same words in whatever order, repeats
// included, which is what a shuffle must preserve.
std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    std::sort(words.begin(), words.end());
    return words;
}

TEST(ShuffleWords, PermutesTheWordsKeepsTheTailAndSparesTheSharedGenerators)
{
    // Both shared generators are noted before the first shuffle and compared after the last,
    // because shuffling has to leave them where they were and draw from the one that
    // Seed_Shuffle_Random() seeds.
    const uint32_t runtime = Runtime_Random_State();
    const uint8_t table = RandomTableIndex;
    struct Case {
        std::string Text, Tail;
    } cases[] = {
        {"le chat mange la souris grise!!", "!!"},
        {"un deux trois quatre cinq six sept huit?", "?"},
        {"!!!", "!!"},  // never the first character
        {"seul", ""},
        {"", ""},
    };
    for (const Case& k : cases) {
        for (uint32_t seed = 1; seed < 6; ++seed) {
            Seed_Shuffle_Random(seed);
            char text[128];
            std::snprintf(text, sizeof text, "%s", k.Text.c_str());
            Shuffle_Words(text);
            const std::string out = text;
            ASSERT_EQ(out.size(), k.Text.size()) << out;
            // The tail is cut off by length before the words are compared: "!!!" gives up "!!" and
            // leaves "!" as its one word, while an empty tail compares an empty string at the very
            // end.
            EXPECT_EQ(out.substr(out.size() - k.Tail.size()), k.Tail) << out;
            EXPECT_EQ(Words(out.substr(0, out.size() - k.Tail.size())),
                      Words(k.Text.substr(0, k.Text.size() - k.Tail.size())));
        }
    }
    // More than the table's 40 words: the rest follow in order.
    std::string many;
    for (int i = 0; i < 45; ++i) many += (i ? " w" : "w") + std::to_string(i);
    char text[512];
    std::snprintf(text, sizeof text, "%s", many.c_str());
    Shuffle_Words(text);
    const std::string out = text;
    // Five words of three characters and the four spaces between them make 19, the length of the
    // part beyond word 40.
    EXPECT_EQ(out.substr(out.size() - 19), "w40 w41 w42 w43 w44");
    EXPECT_EQ(Words(out), Words(many));
    EXPECT_EQ(Runtime_Random_State(), runtime);
    EXPECT_EQ(RandomTableIndex, table);
}

class MultiplayerMenuTest : public LobbyTest {
protected:
    void SetUp() override
    {
        LobbyTest::SetUp();
        // The fixture picture: colour 9 everywhere.
        std::vector<uint8_t> pixels(640 * 400, 9), rgb(768, 0), file;
        ASSERT_TRUE(Make_Pcx_Picture(pixels.data(), 640, 400, rgb.data(), file));
        Dir.Write("XTITLE.PCX", file);
        Here = std::filesystem::current_path();
        // The picture was written under a bare file name, so the menu finds it only while the
        // fixture's folder is the working directory.
        std::filesystem::current_path(Dir.Path());
        Net.Flags = 1;
    }
    void TearDown() override
    {
        // The process leaves the fixture's folder before the base class tears down.
        std::filesystem::current_path(Here);
        LobbyTest::TearDown();
    }
    std::filesystem::path Here;
};

// The highlight starts on button 0 and cancel is the last button. With three buttons, four downs
// go 0, 1, 2, 0, 1 and Return picks the network game; with two, a single down already reaches
// cancel.
TEST_F(MultiplayerMenuTest, TheHighlightWrapsOverTheButtonsOffered)
{
    struct Case {
        int32_t Ipx;
        std::vector<KeyCode> Keys;
        int Result;
    } cases[] = {
        {1, {KN_DOWN, KN_RETURN}, GAME_TYPE_IPX},
        {1, {KN_UP, KN_RETURN}, 0},                       // wraps to cancel
        {1, {KN_DOWN, KN_DOWN, KN_DOWN, KN_DOWN, KN_RETURN}, GAME_TYPE_IPX},
        {0, {KN_DOWN, KN_RETURN}, 0},                     // no network button
        {1, {KN_ESC}, 0},
    };
    for (const Case& k : cases) {
        Net.Flags = k.Ipx;
        MultiplayerMenu menu;
        menu.Start();
        EXPECT_EQ(menu.Count, k.Ipx ? 3 : 2);
        int result = -1;
        for (KeyCode key : k.Keys) {
            // One key goes in per pass, and those before the last must leave the menu open.
            ASSERT_EQ(result, -1);
            Keyboard::Queue.Put(key);
            result = menu.Pass();
        }
        EXPECT_EQ(result, k.Result);
        menu.Finish();
    }
    // A click acts on its button.
    Net.Flags = 1;
    MultiplayerMenu clicked;
    clicked.Start();
    ASSERT_TRUE(platform::Headless_Input("click 320 112\n"));
    int result = -1;
    // The click may need several passes to produce a result; the limit of five turns a lost click
    // into a failure instead of a hang.
    for (int pass = 0; pass < 5 && result < 0; ++pass) result = clicked.Pass();
    EXPECT_EQ(result, GAME_TYPE_IPX);
    clicked.Finish();
    // Up twice with two buttons comes back to the serial button, whose
    // menu cancels: the menu stays.
    Net.Flags = 0;
    MultiplayerMenu menu;
    menu.Start();
    Keyboard::Queue.Put(KN_UP);
    menu.Pass();
    Keyboard::Queue.Put(KN_UP);
    menu.Pass();
    EXPECT_EQ(menu.Highlight, 0);
    Keyboard::Queue.Put(KN_RETURN);
    // The serial menu opens and its Escape cancels it.
    ASSERT_TRUE(platform::Headless_Input("wait 100\npress ESC\n"));
    EXPECT_EQ(menu.Pass(), -1);
    menu.Finish();
}

// Pairs of pixels pin the edges: column 129 still shows the picture's colour 9 and 131 does not,
// column 508 does not and 510 does, and row 239 is the last row of the box.
TEST_F(MultiplayerMenuTest, TheMenuBoxStandsOverTheTitlePicture)
{
    MultiplayerMenu menu;
    menu.Start();
    EXPECT_EQ(Pixel(129, 100), 9);
    EXPECT_EQ(Pixel(510, 100), 9);
    EXPECT_EQ(Pixel(300, 31), 9);
    EXPECT_EQ(Pixel(300, 240), 9);
    EXPECT_NE(Pixel(131, 100), 9);
    EXPECT_NE(Pixel(508, 100), 9);
    EXPECT_NE(Pixel(300, 239), 9);
    // The buttons at their places, each its own face.
    for (const TextButton* button : {menu.Buttons[0], menu.Buttons[1], menu.Buttons[2]}) {
        // The colour to compare with is sampled inside the box at (135, 200), so no fill colour is
        // fixed here.
        EXPECT_GT(Count_Not(button->X, button->Y, button->Width, button->Height, Pixel(135, 200)), 0);
    }
    EXPECT_EQ(menu.Buttons[1]->X, 240);
    EXPECT_EQ(menu.Buttons[1]->Y, 104);
    EXPECT_EQ(menu.Buttons[2]->Width, 120);
    menu.Finish();
}

TEST_F(MultiplayerMenuTest, ResigningAnswersByKeyAndEndsWithTheGame)
{
    struct Case {
        KeyCode Key;
        const char* Click;
        bool GameGoesOn;
        int Result;
    } cases[] = {
        {KN_RETURN, nullptr, true, 1}, {0, "click 265 234\n", true, 1}, {KN_ESC, nullptr, true, 0},
        {0, "click 375 234\n", true, 0}, {KN_RETURN, nullptr, false, 0},
    };
    for (const Case& k : cases) {
        // The game frames beneath: a pending request keeps them off the map's input.
        GameType = 3;
        // The last case presses Return, which otherwise answers 1, and still expects 0: a game
        // that has ended overrides the key.
        GameActive = k.GameGoesOn ? 1 : 0;
        PendingRequest = 1;
        ResignBox box;
        box.Start();
        if (k.Key) Keyboard::Queue.Put(k.Key);
        if (k.Click) {
            ASSERT_TRUE(platform::Headless_Input(k.Click));
        }
        int result = -1;
        for (int pass = 0; pass < 5 && result < 0; ++pass) result = box.Pass();
        EXPECT_EQ(result, k.Result);
        box.Finish();
        // A key left in the queue would answer the next case's box.
        Keyboard::Clear();
    }
    GameActive = 1;
    ResignBox box;
    box.Start();
    // With the game running and no input, the box must stay open.
    EXPECT_EQ(box.Pass(), -1);
    box.Finish();
    GameActive = 0;
    PendingRequest = 0;
    GameType = 0;
}

TEST_F(MultiplayerMenuTest, AComputerPlayerTauntsInItsColour)
{
    if (Houses.Length() == 0) Houses.Set_Heap(HOUSE_MAX);
    House* human = new House(HOUSE_MULTI1);
    human->Flags |= House::IS_HUMAN;
    House* computer = new House(HOUSE_MULTI2);
    computer->RemapColour = 4;
    // One of the random choices repeats the last message, so an empty one makes that choice
    // visible as a seed with no post.
    Keep_Last_Message("");
    int posted = 0;
    for (uint32_t seed = 1; seed < 40; ++seed) {
        Seed_Runtime_Random(seed);
        // The list is emptied for each seed; otherwise an earlier taunt would be counted again.
        OnScreenMessages.Init(0, 0, 10, 84, 13);
        Taunt_Message();
        if (OnScreenMessages.MessageHead) {
            ++posted;
            EXPECT_EQ(OnScreenMessages.MessageHead->Colour, MultiplayerColours[4]);
        }
    }
    // An empty last message posts nothing; the other choices always post.
    EXPECT_GT(posted, 0);
    // There are 39 seeds, so fewer than 39 posts means at least one drew the empty message.
    EXPECT_LT(posted, 39);
    OnScreenMessages.Init(0, 0, 4, 84, 13);
    House::Init();
}

}  // namespace
