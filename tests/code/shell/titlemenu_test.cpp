/*
 * Plays scripts of keys, mouse moves and clicks into Title_Menu on the headless screen and checks
 * the button number it returns, or -1 for a time-out. The title picture is one flat colour, so
 * whatever the menu draws over it can be counted by pixel. EXPAND.DAT in the game folder adds a
 * first button that answers 0 and moves the other rows. Run clears the tick record before each
 * menu and the keyboard and window state after it, so cases in a loop start alike.
 */
#include "code/shell/titlemenu.h"
#include "code/network/chatlink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/shell/pending.h"
#include "library/video/ddraw.h"
#include "tests/code/shell/frontend_fixture.h"
#include "tools/picture_writer.h"

namespace {

using frontendtest::FrontEndTest;

constexpr uint8_t TITLE_COLOUR = 200;

class TitleMenu : public FrontEndTest {
protected:
    void SetUp() override
    {
        FrontEndTest::SetUp();
        // All 256 palette entries are the same grey, which does no harm because the tests compare
        // colour numbers, not shades.
        std::vector<uint8_t> pixels(640 * 400, TITLE_COLOUR), rgb(768, 90), file;
        ASSERT_TRUE(Make_Pcx_Picture(pixels.data(), 640, 400, rgb.data(), file));
        Dir.Write("XTITLE.PCX", file);
    }
    int Run(const std::string& script, unsigned timeout = 0)
    {
        Ticks().clear();
        // The wait of 100 ms lets the menu open before the first scripted key arrives.
        EXPECT_TRUE(platform::Headless_Input(("wait 100\n" + script).c_str()));
        const int result = Title_Menu(timeout);
        Keyboard::Clear();
        platform::Reset_Window_State();
        return result;
    }
    void Offer_Expansion(bool offered)
    {
        if (offered) {
            Dir.Write("EXPAND.DAT", std::string("1"));
        } else {
            Remove("EXPAND.DAT");
        }
    }
};

std::string Keys(const std::vector<const char*>& keys)
{
    std::string script;
    for (const char* key : keys) script += std::string("press ") + key + "\n";
    return script;
}

TEST_F(TitleMenu, TheKeysWalkTheButtonsInIdOrderFromTheLowestReachable)
{
    // Without the expansion the lowest button is 1, so UP wraps to 6 and six DOWNs pass 2, 3, 4,
    // 5, 6 and come back to 1. With it the walk starts at 0, and UP then DOWN returns there.
    struct Case {
        bool Expansion;
        std::vector<const char*> Keys;
        int Result;
    } cases[] = {
        {false, {"RETURN"}, 1},
        {false, {"UP", "RETURN"}, 6},
        {false, {"DOWN", "RETURN"}, 2},
        {false, {"DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "RETURN"}, 1},
        {false, {"UP", "UP", "RETURN"}, 5},
        {true, {"RETURN"}, 0},
        {true, {"UP", "RETURN"}, 6},
        {true, {"DOWN", "DOWN", "RETURN"}, 2},
        {true, {"UP", "DOWN", "RETURN"}, 0},
        {true, {"UP", "DOWN", "DOWN", "RETURN"}, 1},
    };
    for (const Case& c : cases) {
        Offer_Expansion(c.Expansion);
        std::string label = c.Expansion ? "expansion:" : "none:";
        for (const char* key : c.Keys) label += std::string(" ") + key;
        EXPECT_EQ(Run(Keys(c.Keys)), c.Result) << label;
    }
}

TEST_F(TitleMenu, AClickOnEachRowAnswersItsButton)
{
    // The rows from top to bottom are not in id order: 1, 3, 4, 2, 5, 6. They stand 30 lines apart
    // without the expansion and 26 with it.
    struct Case {
        bool Expansion;
        int32_t Y;  // the row's top
        int Result;
    } cases[] = {
        {false, 50, 1}, {false, 80, 3}, {false, 110, 4}, {false, 140, 2}, {false, 170, 5}, {false, 200, 6},
        {true, 50, 0},  {true, 76, 1},  {true, 102, 3},  {true, 128, 4},  {true, 154, 2},  {true, 180, 5},
        {true, 206, 6},
    };
    for (const Case& c : cases) {
        Offer_Expansion(c.Expansion);
        // Nine lines down is the middle of an 18-line row, so the row at 50 is clicked at 59.
        const std::string click = "click 320 " + std::to_string(c.Y + 9) + "\n";
        EXPECT_EQ(Run(click), c.Result) << c.Expansion << " " << c.Y;
    }
    // Without the expansion its row is the new campaign's, and nothing lies above it.
    Offer_Expansion(false);
    EXPECT_EQ(Run("click 320 40\nclick 320 59\n"), 1);
}

TEST_F(TitleMenu, TheTimeOutCountsFromTheStartWhateverThePlayerDoes)
{
    // The input is spread over 25 seconds. A time-out restarted by the last of it would end about
    // 1500 ticks late, far outside the limit of 3610.
    const std::string busy = "wait 5000\npress UP\nmove 300 300\nwait 20000\npress DOWN\nmove 10 10\n";
    int32_t before = SystemClock.Time();
    EXPECT_EQ(Run(busy, 3600), -1);
    EXPECT_GE(SystemClock.Time() - before, 3601);
    EXPECT_LE(SystemClock.Time() - before, 3610);
    // No time-out: still waiting long after, until a choice.
    before = SystemClock.Time();
    // The waits add up to 65.1 seconds, about 3900 ticks at 60 a second, which is past the 3600
    // used above.
    EXPECT_EQ(Run(busy + "wait 40000\npress RETURN\n", 0), 1);
    EXPECT_GT(SystemClock.Time() - before, 3800);
}

TEST_F(TitleMenu, AWaitingChatPacketAnswers2AfterTheFirstPass)
{
    // ChatLink keeps a bare pointer to this byte, so it is static, and the link is emptied again
    // at the end for the tests that follow.
    static char packet[1] = {1};
    ChatLink.Received = packet;
    ChatLink.ReceivedLength = 1;
    EXPECT_EQ(Run(""), 2);
    EXPECT_EQ(Ticks().size(), 1u);
    ChatLink.Received = nullptr;
    ChatLink.ReceivedLength = 0;
}

TEST_F(TitleMenu, ThePanelAndButtonsStandOverThePictureAndARestoreRedrawsOnce)
{
    // The mark at tick 10 comes with the restored flag and must be wiped by the redraw. The mark
    // at tick 20 must survive, which shows that the redraw is not repeated.
    EachTick = [](FrontEndTest&) {
        const size_t tick = Ticks().size();
        if (tick == 10) {
            VisiblePage.Put_Pixel(10, 10, 7);
            SurfaceList.SurfacesRestored = 1;
        }
        if (tick == 20) VisiblePage.Put_Pixel(10, 11, 7);
    };
    EXPECT_EQ(Run("wait 600\npress RETURN\n"), 1);
    EXPECT_GT(Ticks().size(), 30u);
    EXPECT_EQ(SurfaceList.SurfacesRestored, 0);
    EXPECT_EQ(Pixel(10, 10), TITLE_COLOUR);
    EXPECT_EQ(Pixel(10, 11), 7);
    // The picture around the panel, the panel's own pixels inside it, and
    // each button's row drawn over the panel.
    EXPECT_EQ(Count_Not(0, 0, 170, 400, TITLE_COLOUR), 1);  // the mark left at (10, 11)
    // The panel covers x from 170 to 473 and y from 0 to 271, so this strip starts just right of
    // it.
    EXPECT_EQ(Count_Not(474, 0, 166, 250, TITLE_COLOUR), 0);
    EXPECT_EQ(Count_Of(170, 0, 304, 272, TITLE_COLOUR), 0);
    // This point lies inside the panel but above the first row at 50, so it gives the plain panel
    // colour to compare the buttons with.
    const int32_t background = Pixel(180, 40);
    for (int32_t y : {50, 80, 110, 140, 170, 200}) {
        EXPECT_GT(Count_Not(196, y, 250, 18, background), 0) << y;
        EXPECT_EQ(Count_Not(180, y, 10, 18, background), 0) << y;
    }
    // The version in the corner, below the buttons.
    EXPECT_GT(Count_Not(380, 240, 90, 30, background), 0);
}

}  // namespace
