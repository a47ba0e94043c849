#include "code/interface/gamecontrols.h"

#include <cstdio>
#include <string>
#include <vector>

#include "code/shell/ini.h"
#include "tests/code/interface/dialog_fixture.h"

namespace {

using dialogtest::DialogTest;
using dialogtest::Seen;

// The dialog on the 640 x 400 view.
constexpr int32_t GX = 88, GY = 59, GW = 464, GH = 282;

class GameControlsTest : public DialogTest {
protected:
    int32_t Ini_Value(const char* key) { return Get_Ini_Int("Options", key, -1, Ini().c_str()); }
    // The GAMESPEED events' speeds, and the other events' types negated.
    std::vector<int> Posted()
    {
        std::vector<int> posted;
        for (int i = 0; i < OutList.Count; ++i) {
            const GameEvent& e = OutList.At(i);
            posted.push_back(e.Type() == EVENT_GAMESPEED ? int(e.Get32(6)) : -e.Type());
        }
        return posted;
    }
};

TEST_F(GameControlsTest, ScriptedVisitsSaveAndPostAsTheyShould)
{
    const std::string Down = "press DOWN\n", Up = "press UP\n", Left = "press LEFT\n", Right = "press RIGHT\n",
                      Enter = "press RETURN\n", Esc = "press ESC\n";
    struct Case {
        const char* Name;
        bool Audio;
        std::string Script;
        std::vector<int> Posted;  // speeds posted
        int32_t IniSpeed;         // -1: no KORVANE.INI written
        int32_t IniScroll;
        int32_t ScrollRate;       // Options afterwards
    };
    const Case cases[] = {
        {"escape keeps everything", true, Right + Down + Left + Esc, {}, -1, -1, 4},
        {"a scroll rate alone posts nothing", true, Down + Left + Enter, {}, 4, 5, 5},
        {"a new speed is posted and written", true, Right + Enter, {3}, 3, 4, 4},
        {"the left end is speed 6", true, Left + Left + Left + Left + Enter, {6}, 6, 4, 4},
        {"the right end is speed 0", true, Right + Right + Right + Right + Right + Right + Enter, {0}, 0, 4, 4},
        {"OK by its button", true, Right + Click(320, GY + 127 * 2 + 4), {3}, 3, 4, 4},
        // The visual controls save first and come back here.
        {"visual saves and returns", true, Down + Down + Enter + Esc + Up + Up + Right + Enter, {3}, 3, 4, 4},
        // The sound controls save, run and end this dialog: the keys after them stay queued.
        {"sound saves, runs and ends", true, Down + Down + Down + Enter + Esc + Right + Enter, {}, 4, 4, 4},
        // Without sound the box comes up and this dialog goes on.
        {"no sound shows the box", false, Down + Down + Down + Enter + Enter + Up + Up + Up + Right + Enter, {3}, 3,
         4, 4},
        {"the focus wraps from OK to the speed", true, Up + Down + Right + Enter, {3}, 3, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        OutList.Clear();
        Keyboard::Clear();
        Options = GameOptions();
        std::remove("KORVANE.INI");
        Audio_Available = c.Audio ? 1 : 0;
        Script(c.Script);
        GameControlsDialog().Process();
        EXPECT_EQ(Posted(), c.Posted);
        EXPECT_EQ(Options.GameSpeed, 4) << "set only when the event runs";
        EXPECT_EQ(Options.ScrollRate, c.ScrollRate);
        EXPECT_EQ(Dir.Exists("KORVANE.INI"), c.IniSpeed >= 0);
        if (c.IniSpeed >= 0) {
            EXPECT_EQ(Ini_Value("GameSpeed"), c.IniSpeed);
            EXPECT_EQ(Ini_Value("ScrollRate"), c.IniScroll);
        }
        Keyboard::Clear();
    }
}

TEST_F(GameControlsTest, TheDialogIsDrawnByItsLayout)
{
    Watch_Redraw(2, "press ESC");
    GameControlsDialog().Process();
    Snap_To_Page(Seen().Snapshot);
    Expect_Frame(GX, GY, GW, GH, "game controls");
    // The two buttons' top edges, 192s wide from x + 20s, and OK's below them.
    for (const int32_t top : {GY + 95 * 2, GY + 109 * 2}) {
        EXPECT_EQ(Pixel(GX + 40 + 3, top), 14) << top;
        EXPECT_EQ(Pixel(GX + 40 + 384 - 3, top), 14) << top;
        EXPECT_NE(Pixel(GX + 40 + 384 + 2, top), 14) << top;
    }
    EXPECT_EQ(Pixel(320, GY + 127 * 2), 14);
    // The sliders' bars span 212s from x + 10s.
    for (const int32_t top : {GY + 42 * 2, GY + 72 * 2}) {
        EXPECT_NE(Pixel(GX + 20 + 2, top + 1), 12) << top;
        EXPECT_NE(Pixel(GX + 20 + 424 - 2, top + 1), 12) << top;
    }
    Capture("game-controls.png");
    Expect_Redrawn("game controls");
}

}  // namespace
