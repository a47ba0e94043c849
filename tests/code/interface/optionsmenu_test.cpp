#include "code/interface/optionsmenu.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "code/shell/gameframe.h"
#include "code/shell/movie.h"
#include "code/shell/options.h"
#include "code/world/scenario.h"
#include "tests/code/interface/dialog_fixture.h"
#include "library/video/font.h"
#include "platform/timer.h"
#include "platform/video.h"
#include "tests/support/xvfb.h"
#include "tools/vqa_writer.h"

namespace {

using dialogtest::DialogTest;
using dialogtest::Seen;

// The menu on the 640 x 400 view, by its layout rules.
constexpr int32_t MX = 96, MY = 100, MW = 448, MH = 200;
// Buttons 1 to 5 in rows from the first, 6 and 7 on the bottom row.
int32_t Row_Y(int id)
{
    return id <= 5 ? MY + 42 + (id - 1) * 20 : MY + 170;
}
// The centre of a button across, with captions narrower than the 180-pixel least width.
int32_t Centre_X(int id)
{
    if (id == 6) return MX + 10 + 104;
    if (id == 7) return MX + MW - 10 - 90;
    return MX + MW / 2;
}


class MenuTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        std::snprintf(ScenarioName, sizeof ScenarioName, "SCG45EA");
        BriefingText[0] = BriefMovie[0] = ActionMovie[0] = '\0';
        Options.Adjust_For_Resolution();
        PlayerRestarts = 0;
        Frame = 0;
    }
    void TearDown() override
    {
        PlayerRestarts = 0;
        ScenarioName[0] = '\0';
        FrontEnd.Text_Box = nullptr;
        DialogTest::TearDown();
    }
    static std::string On(int id, const char* button = "left") { return Click(Centre_X(id), Row_Y(id) + 4, button); }
};

TEST_F(MenuTest, TheGeometryFollowsTheView)
{
    const int32_t want[11] = {448, 200, 96, 100, 18, 42, 170, 20, 180, 208, 10};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(Options.MenuGeometry[i], want[i]) << i;
    VisiblePageView.Attach(&VisiblePage, 0, 0, 320, 200);
    Options.Adjust_For_Resolution();
    const int32_t small[11] = {224, 100, 48, 50, 9, 21, 85, 11, 90, 104, 5};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(Options.MenuGeometry[i], small[i]) << i;
}

TEST_F(MenuTest, ScriptedVisitsEndAsTheirCommandsSay)
{
    // From the abort box: Enter takes 706 (leave), Right then Enter the
    // middle 707 (restart), Escape 27 (stay).
    const std::string leave = "press UP\npress RETURN\npress RETURN\n";
    // The same from wherever the highlight stands.
    const std::string leave_by_click = On(5) + "press RETURN\n";
    struct Case {
        const char* Name;
        int Game;  // GameType
        std::string Script;
        std::vector<int> Events;
        int Restarts;
    };
    const Case cases[] = {
        {"escape resumes", 0, "press ESC", {}, 0},
        {"a click on resume", 0, On(6), {}, 0},
        {"a right click outside resumes", 0, Click(20, 20, "right"), {}, 0},
        {"a left click on the menu's empty part stays", 0, Click(MX + 8, MY + 150) + leave, {EVENT_EXIT}, 0},
        {"abort, leave", 0, leave, {EVENT_EXIT}, 0},
        {"abort by its button, leave", 0, On(5) + "press RETURN", {EVENT_EXIT}, 0},
        {"abort, restart", 0, "press UP\npress RETURN\npress RIGHT\npress RETURN", {}, 1},
        {"abort, stay", 0, "press UP\npress RETURN\npress ESC\npress ESC", {}, 0},
        // Down wraps 7 to 1: six steps from resume land on abort.
        {"down wraps", 0, "press DOWN\npress DOWN\npress DOWN\npress DOWN\npress DOWN\npress DOWN\npress RETURN\n"
                          "press RETURN", {EVENT_EXIT}, 0},
        // Up wraps 1 to 7: eight steps from resume land on abort.
        {"up wraps", 0, "press UP\npress UP\npress UP\npress UP\npress UP\npress UP\npress UP\npress UP\n"
                        "press RETURN\npress RETURN", {EVENT_EXIT}, 0},
        {"a cancelled load stays", 0, On(1) + "press ESC\n" + leave_by_click, {EVENT_EXIT}, 0},
        {"save stays", 0, On(2) + "press ESC\n" + leave_by_click, {EVENT_EXIT}, 0},
        {"an empty briefing stays", 0, On(7) + leave_by_click, {EVENT_EXIT}, 0},
        // Network: 3 to 6, wrapping both ways; the yes/no box answers no first.
        {"network: down from 6 wraps to 3, resign declined closes", 3, "press DOWN\npress RETURN\npress ESC\n" + leave, {}, 0},
        {"network: up wraps 3 to 6", 3, "press UP\npress UP\npress UP\npress UP\npress UP\npress RETURN\n"
                                        "press LEFT\npress RETURN", {EVENT_EXIT}, 0},
        {"network: abort declined stays", 3, On(5) + "press RETURN\n" + On(5) + "press LEFT\npress RETURN",
         {EVENT_EXIT}, 0},
        {"network: no load, save or briefing", 3, On(1) + On(2) + On(7) + "press ESC", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        OutList.Clear();
        PlayerRestarts = 0;
        Keyboard::Clear();
        GameType = uint8_t(c.Game);
        if (c.Game) dialogtest::Network_Game_Going(true);
        Script(c.Script);
        Options.Process();
        EXPECT_EQ(Events(), c.Events);
        EXPECT_EQ(PlayerRestarts, c.Restarts);
        if (c.Game) {
            EXPECT_GT(Frame, 0);
        }
        Keyboard::Clear();
    }
}

// The game's call-back leaves the manual clock alone: the menu and its abort
// box let time go on themselves, or a script's wait would never end.
TEST_F(MenuTest, AScriptsWaitEndsWhileTheMenuStands)
{
    platform::Mutable_Config().ManualClock = true;
    Script("wait 200\npress UP\npress RETURN\nwait 200\npress RETURN\n");
    const uint64_t start = platform::Clock_Milliseconds();
    Options.Process();
    const uint64_t stood = platform::Clock_Milliseconds() - start;
    platform::Mutable_Config().ManualClock = false;
    EXPECT_EQ(Events(), std::vector<int>{EVENT_EXIT});
    EXPECT_LT(Seen().Passes, 20000);
    EXPECT_GE(stood, 400u);
}

int BriefingAnswer = 0;
int Briefing_Box(const char*, int, int, int)
{
    return BriefingAnswer;
}

// A one-frame movie that plays; a file of that name that does not.
std::vector<unsigned char> Playable_Movie()
{
    VqaMovieSpec spec;
    spec.Width = 320;
    spec.Height = 200;
    std::vector<uint8_t> frame(320 * 200);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(16 + (i % 320 / 4 + i / 320 / 2) % 8);
    spec.Frames.push_back(frame);
    spec.CompressCodebooks = spec.CompressPalettes = spec.CompressPointers = false;
    spec.Palettes.push_back(std::vector<uint8_t>(768, 20));
    VqaMovie movie;
    std::string error;
    EXPECT_TRUE(Make_Vqa_Movie(spec, movie, error)) << error;
    return movie.File;
}

TEST_F(MenuTest, TheBriefingsFirstButtonReplaysItsMovie)
{
    const std::vector<unsigned char> playable = Playable_Movie(), broken = {1, 2, 3, 4};
    struct Case {
        const char* Name;
        std::vector<unsigned char> Brief, Action;  // empty: no such file
        int Answer;                                // the briefing box's button
        bool Played;                               // a movie file opened and played
        std::vector<int> Themes;
    };
    const Case cases[] = {
        {"the briefing movie", playable, {}, 0, true, {255, 254}},
        {"the action movie without a briefing movie", {}, playable, 0, true, {255, 254}},
        {"the briefing movie's file first, whatever it holds", broken, playable, 0, false, {255, 254}},
        {"the second button stays", playable, {}, 1, false, {}},
    };
    std::snprintf(BriefingText, sizeof BriefingText, "Le briefing.");
    std::snprintf(BriefMovie, sizeof BriefMovie, "BRIEF");
    std::snprintf(ActionMovie, sizeof ActionMovie, "ACTION");
    FrontEnd.Text_Box = Briefing_Box;
    DrawBuffer* const kept_page = MovieBuffer;
    for (int i = 0; i < 768; ++i) GamePalette[i] = uint8_t(i % 61);
    const std::vector<uint8_t> game(GamePalette, GamePalette + 768);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::remove("BRIEF.VQA");
        std::remove("ACTION.VQA");
        if (!c.Brief.empty()) Dir.Write("BRIEF.VQA", c.Brief);
        if (!c.Action.empty()) Dir.Write("ACTION.VQA", c.Action);
        BriefingAnswer = c.Answer;
        MovieAborted = true;
        MovieNoFadeOnce = true;
        Seen().Themes.clear();
        Keyboard::Clear();
        // A menu that stays is left by the abort box.
        Script(On(7) + On(5) + "press RETURN");
        Options.Process();
        EXPECT_EQ(MovieAborted, !c.Played);
        EXPECT_EQ(Seen().Themes, c.Themes);
        EXPECT_EQ(Events(), c.Answer ? std::vector<int>{EVENT_EXIT} : std::vector<int>{});
        EXPECT_EQ(std::vector<uint8_t>(GamePalette, GamePalette + 768), game) << "the game palette is kept";
        if (!c.Answer) {
            EXPECT_EQ(std::memcmp(CurrentPalette, BlackPalette, 768), 0);
            EXPECT_EQ(MovieEscapeAllowed, 1);
        }
        OutList.Clear();
        Keyboard::Clear();
    }
    MovieAborted = false;
    MovieNoFadeOnce = false;
    BriefingText[0] = '\0';
    // The movie page the player made for itself goes with the test.
    if (MovieBuffer != kept_page) delete MovieBuffer;
    MovieBuffer = kept_page;
}

TEST_F(MenuTest, ANetworkGameThatEndsClosesTheMenu)
{
    GameType = 3;
    dialogtest::Network_Game_Going(false);
    Options.Process();
    EXPECT_EQ(Frame, 1);
    EXPECT_TRUE(Events().empty());
}

// Drawn where the layout rules put it, whole again after the display came back.
TEST_F(MenuTest, TheMenuIsDrawnByItsLayout)
{
    const char* Resign = "Abandonner la partie en cours et quitter le champ de bataille";
    dialogtest::Own_Texts()[679] = Resign;
    testsupport::Install_Texts(dialogtest::Any_Text);
    for (const int game : {0, 3}) {
        SCOPED_TRACE(game);
        GameType = uint8_t(game);
        if (game) dialogtest::Network_Game_Going(true);
        // A network game's frame beneath calls back too: the picture is taken a few passes on.
        Watch_Redraw(game ? 8 : 2, "press ESC");
        VisiblePage.Clear(0);
        Options.Process();
        Snap_To_Page(Seen().Snapshot);
        Expect_Frame(MX, MY, MW, MH, "menu");
        // Each button's top edge, only those of the game kind; a network
        // game's button 3 says 679, whose width all the column takes.
        Print_Text(nullptr, 0, 0, 0, 0, 0x16);
        const int32_t column = game ? Text_Width(Resign) + 8 : 180;
        if (game) {
            ASSERT_GT(column, 180);
        }
        for (int id = 1; id <= 7; ++id) {
            const bool shown = !game || (id >= 3 && id <= 6);
            const int32_t left = id == 6 ? MX + 10 : (id == 7 ? MX + MW - 100 : MX + (MW - column) / 2);
            const int32_t edge = Pixel(left + 3, Row_Y(id));
            EXPECT_EQ(edge == 14, shown) << "button " << id << ": " << edge;
        }
        // The version line ends 6 pixels inside the menu's right edge,
        // 64 (48 in a network game) above its bottom.
        const int32_t top = MY + MH - (game ? 48 : 64);
        EXPECT_GT(Count_Of(MX + MW - 120, top, 114, 20, 13), 0);
        EXPECT_EQ(Count_Of(MX + MW - 5, top, 5, 20, 13), 0);
        EXPECT_EQ(Count_Of(MX + 2, MY + 22, 80, 140, 13), 0);
        Capture("options-menu" + std::string(game ? "-network" : "") + ".png");
        Expect_Redrawn("menu");
        Keyboard::Clear();
    }
}

// The real window: a click on resume closes the menu.
TEST(RealMenu, AClickOnResumeClosesTheMenu)
{
    testsupport::PrivateDisplay display("1024x768x24");
    if (!display.Ready()) GTEST_SKIP() << "no Xvfb";
    // Kept loaded, what the X and GL libraries leak stays known by name to the leak checker.
    for (const char* library : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXi.so.6", "libXrandr.so.2",
                                "libXss.so.1", "libXfixes.so.3", "libxkbcommon.so.0", "libGL.so.1", "libGLX_mesa.so.0",
                                "swrast_dri.so", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
        dlopen(library, RTLD_NOW | RTLD_NODELETE);
    }
    platform::Config& config = platform::Mutable_Config();
    config.Video = platform::VideoBackend::Sdl;
    config.Windowed = true;
    setenv("SDL_RENDER_DRIVER", "software", 1);
    platform::Reset_Window_State();
    ASSERT_NE(platform::Create_Main_Window("korvane-menu", 640, 400, testsupport::Key_Procedure), nullptr);
    ScreenWidth = 640;
    ScreenHeight = 400;
    GameInFocus = 1;
    SurfaceList = SurfaceListClass();
    SurfaceList.Set_Active(1);
    ASSERT_TRUE(Enter_Screen_Mode(640, 400, 8));
    VisiblePage.Init(640, 400, nullptr, 0, GBC_VISIBLE);
    HiddenPage.Init(640, 400, nullptr, 0, 0);
    const ViewPort old_visible = VisiblePageView, old_hidden = HiddenPageView;
    VisiblePageView.Attach(&VisiblePage, 0, 0, 640, 400);
    HiddenPageView.Attach(&HiddenPage, 0, 0, 640, 400);
    uint8_t palette[768];
    for (int i = 0; i < 768; ++i) palette[i] = uint8_t((i * 7) & 63);
    Install_Palette(palette);

    testsupport::TempDir dir;
    std::vector<MixMember> members;
    std::string error;
    ASSERT_TRUE(Make_Gadget_Shapes(members, error) && Make_Game_Fonts(members, error));
    ASSERT_TRUE(Write_Mix(dir.Path("ART.MIX"), members, error));
    auto* archive = new MixArchive(dir.Path("ART.MIX").c_str());
    archive->Cache();
    static uint8_t work[256 * 1024];
    Set_Shape_Buffer(work, int32_t(sizeof work));
    Load_Fonts();
    testsupport::Install_Texts(dialogtest::Any_Text);
    const GameOptions kept = Options;
    Options.Adjust_For_Resolution();

    static std::string click;
    static testsupport::PrivateDisplay* screen;
    static std::chrono::steady_clock::time_point give_up;
    static int calls;
    static bool gave_up;
    calls = 0;
    gave_up = false;
    screen = &display;
    give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    click = "xdotool mousemove --window $(xdotool search --sync --name korvane-menu | head -1) " +
            std::to_string(Centre_X(6)) + " " + std::to_string(Row_Y(6) + 4) + " click 1";
    ShellHooks hooks = Default_Shell_Hooks();
    hooks.Call_Back = [] {
        platform::Video_Update();
        // Once the window had time to be mapped, the click; a menu nobody closes ends with Escape.
        if (++calls == 50) screen->Run(click);
        if (!gave_up && std::chrono::steady_clock::now() > give_up) {
            gave_up = true;
            Keyboard::Queue.Put(KN_ESC);
        }
    };
    Install_Shell_Hooks(hooks);
    Options.Process();
    Install_Shell_Hooks(Default_Shell_Hooks());

    Options = kept;
    testsupport::Install_Texts(nullptr);
    delete archive;
    Load_Fonts();
    VisiblePageView = old_visible;
    HiddenPageView = old_hidden;
    VisiblePage.Release_Surface();
    SurfaceList.Release_All();
    Leave_Screen_Mode();
    static uint8_t none[1];
    VisiblePage.Init(0, 0, none, 0, 0);
    HiddenPage.Init(0, 0, none, 0, 0);
    platform::Destroy_Main_Window();
    platform::Reset_Window_State();
    config.Video = platform::VideoBackend::Headless;
    config.Windowed = false;
    Keyboard::Clear();
    EXPECT_FALSE(gave_up);
}

}  // namespace
