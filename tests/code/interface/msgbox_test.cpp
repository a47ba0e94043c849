/*
 * Answers message boxes and yes/no boxes with scripted keys and clicks, then checks the returned
 * answer, the drawn pixels and the time that passed. Input is queued before the call, because a
 * box runs its own loop and returns only when it is answered or ends by itself; during that loop
 * tests act through the Call_Back hook. Lay_Out works out the expected positions apart from the
 * box's own code, which tells a test where to click and which pixels to read. The last test builds
 * a real window, with its own art and fonts, on a private X display.
 */
#include "code/interface/msgbox.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "code/interface/button.h"
#include "code/shell/globals.h"
#include "library/shell.h"
#include "library/timer.h"
#include "library/video/ddraw.h"
#include "library/video/palette.h"
#include "platform/timer.h"
#include "platform/video.h"
#include "tests/code/interface/gadget_fixture.h"
#include "tests/support/xvfb.h"

namespace {

using gadgettest::GadgetTest;

// Where the box and its buttons stand by the layout rules, on a 640 x 400 page.
struct Layout {
    // Row is the y of the buttons' top edge.
    int32_t X, Y, W, H, Row;
    int32_t Left[3];  // b1, b2, b3
    int32_t Width[3];
};

// Short captions and a text of at most 100 pixels give a box 180 wide at x 230. One button of 60
// stands at 230 + (180 - 60) / 2 = 290; two stand at 250 and 330.
Layout Lay_Out(const char* text, const char* b1, const char* b2, const char* b3)
{
    // Printing no text still selects the font, which the heights and widths below are measured in.
    Print_Text(nullptr, 0, 0, 0, 0, 0x16);
    const int n = b1 ? (b2 ? (b3 ? 3 : 2) : 1) : 0;
    const int32_t bh = FontHeight + FontYSpacing + 4;
    // The first two buttons share one width, set by the wider caption and at least 60.
    int32_t bw = std::max(Text_Width(b1) + 16, 60);
    if (n >= 2) bw = std::max(bw, Text_Width(b2) + 16);
    Layout l{};
    l.W = std::max(Text_Width(text), 100) + 80;
    // A box without buttons needs no room for their row and is 60 lower.
    l.H = FontHeight + FontYSpacing + (n ? 120 : 60);
    l.X = (640 - l.W) / 2;
    l.Y = (400 - l.H) / 2;
    l.Row = l.Y + l.H - 10 - bh;
    l.Left[0] = n == 1 ? l.X + (l.W - bw) / 2 : l.X + 20;
    l.Left[1] = l.X + l.W - bw - 20;
    l.Width[0] = l.Width[1] = bw;
    // The third button has a width of its own, without the minimum of 60, and stands in the middle
    // between the other two.
    l.Width[2] = b3 ? Text_Width(b3) + 8 : 0;
    l.Left[2] = l.X + (l.W - l.Width[2]) / 2;
    return l;
}

std::string Click(int32_t x, int32_t y, const char* button = "")
{
    // The closing newline lets further script lines be appended.
    return "click " + std::to_string(x) + " " + std::to_string(y) + " " + button + "\n";
}

class BoxTest : public GadgetTest {
protected:
    void TearDown() override
    {
        // Hooks and game state are global. Resetting them here also covers a test that an ASSERT
        // ended early.
        Install_Shell_Hooks(Default_Shell_Hooks());
        GameType = 0;
        GameActive = 0;
        PendingRequest = 0;
        GadgetTest::TearDown();
    }
    // Sums the whole page, so two drawings can be compared without keeping a copy.
    uint32_t Page_Checksum() { return Buffer_Checksum(VisiblePage.Offset, 640 * 400); }
};

TEST_F(BoxTest, ButtonsStandByTheLayoutAndAnswerTheirPositions)
{
    // Wide enough for three buttons side by side.
    const char* Text = "Choisissez une des trois reponses proposees";
    const char* b[3] = {"Premier", "Second", "Milieu"};
    struct Case {
        int Buttons;
        std::string Script;  // how the player answers; "@n" clicks button n (0 b1, 1 b2, 2 b3)
        int Answer;
    };
    // Answers count from left to right, not in argument order: with three buttons b3 stands in the
    // middle and answers 1, and b2 answers 2. Escape answers as the rightmost button does. The
    // arrows wrap, so LEFT from the first button reaches the last, and two RIGHTs on two buttons
    // return to the first.
    const Case cases[] = {
        {1, "press RETURN", 0},
        {1, "press ESC", 0},
        {1, "@0", 0},
        {2, "@1", 1},
        {2, "press RETURN", 0},
        {2, "press RIGHT\npress RIGHT\npress RETURN", 0},
        {2, "press LEFT\npress RETURN", 1},
        {2, "press ESC", 1},
        {3, "@2", 1},
        {3, "@1", 2},
        {3, "@0", 0},
        {3, "press ESC", 2},
        {3, "press RIGHT\npress RETURN", 1},
        {3, "press LEFT\npress RETURN", 2},
    };
    for (const Case& c : cases) {
        VisiblePage.Clear(0);
        const char* b2 = c.Buttons >= 2 ? b[1] : nullptr;
        const char* b3 = c.Buttons == 3 ? b[2] : nullptr;
        const Layout l = Lay_Out(Text, b[0], b2, b3);
        std::string script = c.Script;
        if (script[0] == '@') {
            // The digit becomes an index: "@2" clicks b3, halfway along its width and 4 pixels
            // below its top edge.
            const int i = script[1] - '0';
            script = Click(l.Left[i] + l.Width[i] / 2, l.Row + 4);
        }
        ASSERT_TRUE(platform::Headless_Input(script.c_str()));
        const int answer = MessageBox().Process(Text, b[0], b2, b3);
        const std::string label = std::to_string(c.Buttons) + " buttons, " + c.Script;
        EXPECT_EQ(answer, c.Answer) << label;
        // The box stays drawn: its outline, and each button's top edge where the rules put it
        // (a clicked button may still show pressed).
        EXPECT_EQ(Pixel(l.X + 1, l.Y + l.H - 2), 14) << label;
        EXPECT_EQ(Pixel(l.X + l.W - 2, l.Y + l.H - 2), 14) << label;
        for (int i = 0; i < c.Buttons; ++i) {
            const int32_t top = Pixel(l.Left[i] + 3, l.Row);
            EXPECT_TRUE(top == 14 || top == 12) << label << " button " << i << ": " << top;
            // One pixel left of the button is still the box's fill, which fixes where the button
            // starts.
            EXPECT_EQ(Pixel(l.Left[i] - 1, l.Row), 12) << label << " button " << i;
        }
        // Input left over from this case would otherwise answer the next box.
        Keyboard::Clear();
    }
}

TEST_F(BoxTest, TheHighlightIsShownOnlyWithTwoOrMoreButtons)
{
    // The highlighted caption takes the scheme's selected colour (4), the others its normal one (41).
    for (int buttons : {1, 2}) {
        VisiblePage.Clear(0);
        const Layout l = Lay_Out("Bonjour", "Premier", buttons == 2 ? "Second" : nullptr, nullptr);
        ASSERT_TRUE(platform::Headless_Input("press RETURN"));
        MessageBox().Process("Bonjour", "Premier", buttons == 2 ? "Second" : nullptr);
        // Both counts read the first button, where the highlight starts; RETURN answers without
        // moving it.
        const int32_t selected = Count_Of(l.Left[0], l.Row, l.Width[0], 10, 4);
        const int32_t normal = Count_Of(l.Left[0], l.Row, l.Width[0], 10, 41);
        EXPECT_EQ(selected > 0, buttons == 2) << buttons;
        EXPECT_EQ(normal > 0, buttons == 1) << buttons;
    }
}

TEST_F(BoxTest, ABoxWithoutButtonsStaysASecondAndSwallowsKeys)
{
    // Set before the timer is built, so that time moves only when the hook advances it.
    platform::Mutable_Config().ManualClock = true;
    TimerSystem* timers = new TimerSystem(60, false);
    // Static, so the hook can use them without a capture. They keep their values between runs and
    // are therefore set again below.
    static int calls;
    static uint32_t period;
    calls = 0;
    period = timers->Period();
    ShellHooks hooks = Default_Shell_Hooks();
    hooks.Call_Back = [] {
        ++calls;
        // One timer period per call makes the box's second about 60 calls; the limits allow one
        // either way.
        platform::Advance_Clock(period);
    };
    Install_Shell_Hooks(hooks);
    Keyboard::Queue.Put(0x41);
    EXPECT_EQ(MessageBox().Process("Patientez", nullptr), 0);
    EXPECT_GE(calls, 59);
    EXPECT_LE(calls, 61);
    // The key queued before the box opened is gone: the box took it, and the code that follows
    // will not see it.
    EXPECT_EQ(Keyboard::Check(), 0);
    delete timers;
    platform::Mutable_Config().ManualClock = false;
}

// With a Call_Back that leaves the manual clock alone, as the game's own
// does, the box moves time itself: its second and a scripted wait both end.
TEST_F(BoxTest, OnAStillManualClockTheBoxesMoveTimeThemselves)
{
    platform::Mutable_Config().ManualClock = true;
    TimerSystem* timers = new TimerSystem(60, false);
    static long calls;
    calls = 0;
    ShellHooks hooks = Default_Shell_Hooks();
    hooks.Call_Back = [] {
        // A stuck clock fails the test rather than hang it.
        if (++calls == 2000000) {
            ADD_FAILURE() << "the clock stood still";
            platform::Advance_Clock(100000);
        }
    };
    Install_Shell_Hooks(hooks);
    uint64_t start = platform::Clock_Milliseconds();
    EXPECT_EQ(MessageBox().Process("Patientez", nullptr), 0);
    // The limit is a little under 1000 because a second counted in timer ticks need not come to
    // exactly that many milliseconds.
    EXPECT_GE(platform::Clock_Milliseconds() - start, 950u);
    // RETURN is held back until 300 milliseconds have passed on the clock, so the box cannot be
    // answered unless its own loop moves the time.
    ASSERT_TRUE(platform::Headless_Input("wait 300\npress RETURN\n"));
    start = platform::Clock_Milliseconds();
    EXPECT_EQ(MessageBox().Process("Oui ?", "OK"), 0);
    EXPECT_GE(platform::Clock_Milliseconds() - start, 300u);
    EXPECT_LT(calls, 2000000);
    delete timers;
    platform::Mutable_Config().ManualClock = false;
}

TEST_F(BoxTest, PreserveRestoresWhatTheBoxCovered)
{
    // Neighbouring pixels differ in this pattern, so a background put back a row or column off
    // would change the checksum.
    for (int32_t y = 0; y < 400; ++y)
        for (int32_t x = 0; x < 640; ++x) VisiblePage.Put_Pixel(x, y, uint8_t(x ^ y));
    const uint32_t before = Page_Checksum();
    ASSERT_TRUE(platform::Headless_Input("press RETURN"));
    // The last argument asks for the covered pixels back. The second call leaves it out, and its
    // box stays on the page.
    MessageBox(647).Process("Bonjour", "OK", nullptr, nullptr, true);
    EXPECT_EQ(Page_Checksum(), before);
    ASSERT_TRUE(platform::Headless_Input("press RETURN"));
    MessageBox(647).Process("Bonjour", "OK");
    EXPECT_NE(Page_Checksum(), before);
}

TEST_F(BoxTest, LongTextsAreCutAt509Characters)
{
    // Without a clock the box without buttons returns at once, still drawn.
    auto page_of = [&](size_t length) {
        std::string text;
        while (text.size() < length) text += "mot ";
        text.resize(length);
        VisiblePage.Clear(0);
        MessageBox().Process(text.c_str(), nullptr);
        return Page_Checksum();
    };
    EXPECT_EQ(page_of(600), page_of(509));
    // Character 509 is an "m", since the 508 before it are whole groups of four, so it leaves
    // visible pixels. The difference from 507 shows that the text is not cut earlier.
    EXPECT_NE(page_of(509), page_of(507));
}

TEST_F(BoxTest, PercentSignsInTheTextArePrinted)
{
    // Used as a format, this would read arguments nobody passed, and %n would write through one of
    // them.
    const char* text = "100% %s%n %d";
    const Layout l = Lay_Out(text, "OK", nullptr, nullptr);
    ASSERT_TRUE(platform::Headless_Input("press RETURN"));
    MessageBox().Process(text, "OK");
    auto area = [&] {
        std::vector<int32_t> pixels;
        // The text's 8 rows start 50 below the box's top, with 40 pixels left free on each side.
        for (int32_t y = l.Y + 50; y < l.Y + 58; ++y)
            for (int32_t x = l.X + 40; x < l.X + l.W - 40; ++x) pixels.push_back(Pixel(x, y));
        return pixels;
    };
    const std::vector<int32_t> shown = area();
    // Clears just the area read above, up to its last column and row, then prints the text
    // directly for comparison.
    Fill_Dialog_Rect(l.X + 40, l.Y + 50, l.X + l.W - 41, l.Y + 57, 12);
    Print_Text(text, l.X + 40, l.Y + 50, 3, 0, 0x4016);
    EXPECT_EQ(shown, area());
}

TEST_F(BoxTest, YesNoAnswers)
{
    // Box: text width + 120 wide, text height + 120 high, in the middle of 640 x 400.
    struct Case {
        std::string Script;
        int Answer;
    };
    // A click outside the box means no, with either mouse button. Two clicks inside would differ
    // only if they hit a button.
    const Case cases[] = {
        {"press RETURN", 0},  // no is highlighted first
        {"press LEFT\npress RETURN", 1},
        {"press ESC", 0},
        {Click(5, 5, "right"), 0},
        {Click(630, 390), 0},
        {Click(320, 160) + "press LEFT\npress RETURN", 1},  // a click inside the box does nothing
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(platform::Headless_Input(c.Script.c_str()));
        EXPECT_EQ(Confirm_Dialog("Quitter la partie ?"), c.Answer) << c.Script;
        Keyboard::Clear();
    }
    // The yes button, left in the box.
    Print_Text(nullptr, 0, 0, 0, 0, 0x16);
    const int32_t w = Text_Width("Quitter la partie ?") + 120;
    const int32_t h = FontHeight + FontYSpacing + 120;
    const int32_t x = (640 - w) / 2, y = (400 - h) / 2;
    // These buttons are 2 pixels lower than those of the message box, where 4 is added.
    const int32_t bh = FontHeight + FontYSpacing + 2;
    // 25 right of the box's edge and 3 below the top of the button row.
    ASSERT_TRUE(platform::Headless_Input(Click(x + 25, y + h - (bh + 10) + 3).c_str()));
    EXPECT_EQ(Confirm_Dialog("Quitter la partie ?"), 1);
    ASSERT_TRUE(platform::Headless_Input("press LEFT\npress RETURN"));
    EXPECT_EQ(Confirm_Dialog_Id(18), 1);
    // Names and replies reach it: a '%' is printed, not read as a format.
    ASSERT_TRUE(platform::Headless_Input("press ESC"));
    EXPECT_EQ(Confirm_Dialog("50% %s%n ?"), 0);
}

TEST_F(BoxTest, YesNoEndsWithTheNetworkGame)
{
    // A pending request keeps the frames off the empty map's input.
    GameType = 3;
    PendingRequest = 1;
    GameActive = 0;
    Frame = 0;
    EXPECT_EQ(Confirm_Dialog("Quitter ?"), 0);
    EXPECT_EQ(Frame, 1);
    // While the game goes on, its frames run beneath and the player answers.
    GameActive = 1;
    ASSERT_TRUE(platform::Headless_Input("press LEFT\npress RETURN"));
    EXPECT_EQ(Confirm_Dialog("Quitter ?"), 1);
    EXPECT_GT(Frame, 1);
}

TEST_F(BoxTest, CapturesOfTheBoxStylesAndAThreeButtonBox)
{
    const std::string dir = Capture_Dir();
    // The captures need the shown picture: the box styles, then a box with its caption.
    VisiblePage.Clear(0);
    for (int32_t style = 0; style < BOX_STYLE_COUNT; ++style) {
        // Four boxes to a row: style 5 goes to column 1 of row 1, at x 175 and y 145.
        const int32_t x = 20 + (style % 4) * 155, y = 20 + (style / 4) * 125;
        Draw_Frame_Box(x, y, 140, 100, style, true);
        Print_Format("%d", x + 6, y + 6, 15, 0, 0x0001, style);
    }
    uint8_t palette[768];
    for (int i = 0; i < 256; ++i) {
        // An invented palette used only for the pictures. The mask keeps each part within 0 to 63,
        // and write scales it to 0 to 255: 32 becomes 129.
        palette[i * 3] = uint8_t((i * 5) & 63);
        palette[i * 3 + 1] = uint8_t((i * 3 + 20) & 63);
        palette[i * 3 + 2] = uint8_t((i * 7 + 40) & 63);
    }
    auto write = [&](const char* name) {
        // Without a capture directory no picture is written, but the checks still run.
        if (dir.empty()) return;
        std::vector<uint8_t> rgb(640 * 400 * 3);
        for (int32_t i = 0; i < 640 * 400; ++i) {
            const uint8_t v = VisiblePage.Offset[i];
            for (int c = 0; c < 3; ++c) rgb[size_t(i) * 3 + size_t(c)] = uint8_t(palette[v * 3 + c] * 255 / 63);
        }
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(platform::Write_Png(dir + "/" + name, rgb.data(), 640, 400)) << dir;
    };
    write("box-styles.png");
    VisiblePage.Clear(0);
    const Layout l = Lay_Out("Choisissez une des trois reponses proposees", "Premier", "Second", "Milieu");
    ASSERT_TRUE(platform::Headless_Input(Click(l.Left[2] + 4, l.Row + 4).c_str()));
    EXPECT_EQ(MessageBox(647).Process("Choisissez une des trois reponses proposees", "Premier", "Second", "Milieu"), 1);
    EXPECT_GT(Count_Of(l.X, l.Y, l.W, 30, 3), 0);                              // the caption's underline
    // The art's pixel values tell which frame they came from; frame 1 is expected on the right.
    EXPECT_EQ(Gadget_Art_Frame(uint8_t(Pixel(l.X + l.W - 14, l.Y + 11))), 1);  // the right ornament
    write("message-box-three-buttons.png");
}

// The real window: a click on the middle of three buttons answers 1.
TEST(RealBox, MiddleButtonClickedInAWindow)
{
    // No fixture here: the test sets up the window, page, palette, art and fonts itself and takes
    // them down at the end.
    testsupport::PrivateDisplay display("1024x768x24");
    if (!display.Ready()) GTEST_SKIP() << "no Xvfb";
    // Kept loaded, what the X and GL libraries leak stays known by name to the leak checker.
    for (const char* library : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXi.so.6", "libXrandr.so.2",
                                "libXss.so.1", "libXfixes.so.3", "libxkbcommon.so.0", "libGL.so.1", "libGLX_mesa.so.0",
                                "swrast_dri.so", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
        // The result is not checked, because a library this system lacks has nothing to keep
        // loaded.
        dlopen(library, RTLD_NOW | RTLD_NODELETE);
    }
    platform::Config& config = platform::Mutable_Config();
    config.Video = platform::VideoBackend::Sdl;
    config.Windowed = true;
    setenv("SDL_RENDER_DRIVER", "software", 1);
    platform::Reset_Window_State();
    ASSERT_NE(platform::Create_Main_Window("korvane-box", 640, 400, testsupport::Key_Procedure), nullptr);
    ScreenWidth = 640;
    ScreenHeight = 400;
    GameInFocus = 1;
    SurfaceList = SurfaceListClass();
    SurfaceList.Set_Active(1);
    ASSERT_TRUE(Enter_Screen_Mode(640, 400, 8));
    VisiblePage.Init(640, 400, nullptr, 0, GBC_VISIBLE);
    uint8_t palette[768];
    for (int i = 0; i < 768; ++i) palette[i] = uint8_t((i * 7) & 63);
    Install_Palette(palette);

    testsupport::TempDir dir;
    std::vector<MixMember> members;
    std::string error;
    // The shapes and fonts are generated, written to an archive in a temporary directory and read
    // back through the normal loading code.
    ASSERT_TRUE(Make_Gadget_Shapes(members, error) && Make_Game_Fonts(members, error));
    ASSERT_TRUE(Write_Mix(dir.Path("ART.MIX"), members, error));
    auto* archive = new MixArchive(dir.Path("ART.MIX").c_str());
    archive->Cache();
    // Static, because the shape buffer still points here after the test returns.
    static uint8_t work[256 * 1024];
    Set_Shape_Buffer(work, int32_t(sizeof work));
    Load_Fonts();

    const Layout l = Lay_Out("Choisissez une des trois reponses proposees", "Premier", "Second", "Milieu");
    // The hook has no captures, so what it needs is kept in statics, set anew for each run.
    static std::string click;
    static testsupport::PrivateDisplay* screen;
    static std::chrono::steady_clock::time_point give_up;
    static int calls;
    calls = 0;
    screen = &display;
    give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The search waits for the window to exist. The mouse position is relative to that window, so
    // page coordinates from the layout can be used as they are.
    click = "xdotool mousemove --window $(xdotool search --sync --name korvane-box | head -1) " +
            std::to_string(l.Left[2] + l.Width[2] / 2) + " " + std::to_string(l.Row + 4) + " click 1";
    ShellHooks hooks = Default_Shell_Hooks();
    hooks.Call_Back = [] {
        // The box's loop holds the thread, so the window is kept up to date from the hook.
        platform::Video_Update();
        // Once the window had time to be mapped, the click; a box nobody answers ends with Escape.
        if (++calls == 50) screen->Run(click);
        // Escape answers 2 here, so a click that never arrived fails the final check instead of
        // hanging the test.
        if (std::chrono::steady_clock::now() > give_up) Keyboard::Queue.Put(KN_ESC);
    };
    Install_Shell_Hooks(hooks);
    const int answer =
        MessageBox().Process("Choisissez une des trois reponses proposees", "Premier", "Second", "Milieu");
    // The hook points at the local display, so it must be gone before that ends.
    Install_Shell_Hooks(Default_Shell_Hooks());

    delete archive;
    // Loaded again once the archive is gone, so that the fonts do not rest on its data.
    Load_Fonts();
    VisiblePage.Release_Surface();
    SurfaceList.Release_All();
    Leave_Screen_Mode();
    static uint8_t none[1];
    // Leaves the page with no size on a static byte, instead of on the surface just released.
    VisiblePage.Init(0, 0, none, 0, 0);
    platform::Destroy_Main_Window();
    platform::Reset_Window_State();
    config.Video = platform::VideoBackend::Headless;
    config.Windowed = false;
    // Checked last, after the global state has been put back.
    EXPECT_EQ(answer, 1);
}

}  // namespace
