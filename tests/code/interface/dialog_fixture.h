// The in-game dialogs' bench: the gadget fixture's window, fonts and art,
// a hidden page the map screen paints into, every numbered text these
// dialogs print, a scratch folder holding KORVANE.INI, the events the
// dialogs post, the themes asked for and a pass counter that can flag the
// display restored midway. Everything it touches is put back.
#pragma once

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/texts.h"
#include "code/network/queue.h"
#include "code/shell/globals.h"
#include "code/shell/effects.h"
#include "code/shell/options.h"
#include "code/shell/theme.h"
#include "library/shell.h"
#include "library/sound/sound.h"
#include "library/video/ddraw.h"
#include "library/video/font.h"
#include "library/video/palette.h"
#include "platform/video.h"
#include "tests/code/interface/gadget_fixture.h"

namespace dialogtest {

// "T<number>" for every text; a test may give a number a text of its own.
inline std::map<int, std::string>& Own_Texts()
{
    static std::map<int, std::string> texts;
    return texts;
}
// The game frames beneath a network game's dialog: the game goes on while
// GameActive is set, and a pending request keeps them off the map's input.
inline void Network_Game_Going(bool going)
{
    GameActive = going ? 1 : 0;
    PendingRequest = 1;
    Frame = 0;
}

inline const char* Any_Text(int number)
{
    static std::map<int, std::string> made;
    auto own = Own_Texts().find(number);
    if (own != Own_Texts().end()) return own->second.c_str();
    std::string& text = made[number];
    if (text.empty()) text = "T" + std::to_string(number);
    return text.c_str();
}

struct Watch {
    int Passes = 0;
    int RestoreAt = -1;   // the pass that flags the display restored
    int Restores = 0;     // times a dialog cleared that flag
    int AgainAt = -1;     // the pass that takes the page after the redraw
    int32_t AgainFrame = 0;  // and the game frame it waits for
    bool ScriptSent = false;
    std::vector<int> Themes;
    std::vector<int> Effects;
    // The visible page kept at a pass, and again two passes after the
    // display was flagged restored (the page is blanked then, so only a
    // redraw brings the picture back).
    int SnapAt = -1;
    std::vector<uint8_t> Snapshot;
    std::vector<uint8_t> Again;
    // A script queued at a pass.
    int ScriptAt = -1;
    std::string Late;
};
inline Watch& Seen()
{
    static Watch watch;
    return watch;
}

inline std::vector<uint8_t> Page_Copy()
{
    return std::vector<uint8_t>(VisiblePage.Offset, VisiblePage.Offset + 640 * 400);
}

inline void Counting_Call_Back()
{
    Watch& w = Seen();
    ++w.Passes;
    if (w.Passes == w.SnapAt) w.Snapshot = Page_Copy();
    if (w.Passes == w.RestoreAt) {
        VisiblePage.Clear(0);
        SurfaceList.SurfacesRestored = 1;
    }
    // The first call back that finds the flag cleared is in the pass that
    // redraws. In a game of one it ends that pass; a network game's frame
    // calls back before the redraw, so the page is taken two frames on.
    if (w.RestoreAt > 0 && w.Passes > w.RestoreAt && w.Restores == 0 && !SurfaceList.SurfacesRestored) {
        ++w.Restores;
        w.AgainAt = w.Passes + 1;
        w.AgainFrame = GameType != 0 ? Frame + 2 : Frame;
    }
    if (w.AgainAt > 0 && w.Passes >= w.AgainAt && Frame >= w.AgainFrame && w.Again.empty()) {
        w.Again = Page_Copy();
    }
    // The dialog is left only once it has shown itself again.
    if (w.ScriptAt > 0 && w.Passes >= w.ScriptAt && !w.ScriptSent && (w.RestoreAt <= 0 || !w.Again.empty())) {
        w.ScriptSent = true;
        EXPECT_TRUE(platform::Headless_Input(w.Late.c_str())) << w.Late;
    }
    // A dialog that never ends fails its test rather than hanging it.
    if (w.Passes == 20000) ADD_FAILURE() << "the dialog did not end";
    if (w.Passes >= 20000 && w.Passes % 50 == 0) platform::Headless_Input("press ESC");
}

class DialogTest : public gadgettest::GadgetTest {
protected:
    void SetUp() override
    {
        GadgetTest::SetUp();
        Here = new testsupport::CurrentDir(Dir.Path());
        SavedOptions = Options;
        Options = GameOptions();
        SavedSpecial = SpecialFlags;
        SavedAudio = Audio_Available;
        std::memcpy(SavedGame, GamePalette, sizeof SavedGame);
        std::memcpy(SavedCurrent, CurrentPalette, sizeof SavedCurrent);
        SavedMusic = Music;
        SavedVisible = VisiblePageView;
        SavedHidden = HiddenPageView;
        HiddenPage.Init(640, 400, nullptr, 0, 0);
        VisiblePageView.Attach(&VisiblePage, 0, 0, 640, 400);
        HiddenPageView.Attach(&HiddenPage, 0, 0, 640, 400);
        Own_Texts().clear();
        testsupport::Install_Texts(Any_Text);
        Seen() = Watch();
        SoundWatchers.Theme_Asked = [](int theme) { Seen().Themes.push_back(theme); };
        SoundWatchers.Effect_Asked = [](int effect, Coord, int) { Seen().Effects.push_back(effect); };
        ShellHooks hooks = Default_Shell_Hooks();
        hooks.Call_Back = Counting_Call_Back;
        Install_Shell_Hooks(hooks);
        OutList.Clear();
        GameType = 0;
        SurfaceList.SurfacesRestored = 0;
    }
    void TearDown() override
    {
        Install_Shell_Hooks(Default_Shell_Hooks());
        SoundWatchers = SoundWatch{};
        testsupport::Install_Texts(nullptr);
        GameActive = 0;
        PendingRequest = 0;
        Frame = 0;
        Own_Texts().clear();
        OutList.Clear();
        GameType = 0;
        SurfaceList.SurfacesRestored = 0;
        Options = SavedOptions;
        SpecialFlags = SavedSpecial;
        Audio_Available = SavedAudio;
        std::memcpy(GamePalette, SavedGame, sizeof SavedGame);
        std::memcpy(CurrentPalette, SavedCurrent, sizeof SavedCurrent);
        Music = SavedMusic;
        VisiblePageView = SavedVisible;
        HiddenPageView = SavedHidden;
        static uint8_t none[1];
        HiddenPage.Init(0, 0, none, 0, 0);
        delete Here;
        Here = nullptr;
        GadgetTest::TearDown();
        // The fonts went with the art, and a font missing from the reload
        // keeps the current one: none stays current.
        FontPtr = nullptr;
        FontWidthTable = nullptr;
    }

    // Queues the script; every line must be understood.
    void Script(const std::string& script) { ASSERT_TRUE(platform::Headless_Input(script.c_str())) << script; }
    static std::string Click(int32_t x, int32_t y, const char* button = "left")
    {
        return "click " + std::to_string(x) + " " + std::to_string(y) + " " + button + "\n";
    }
    // Shows a kept page again for the pixel checks.
    void Snap_To_Page(const std::vector<uint8_t>& page)
    {
        ASSERT_EQ(page.size(), size_t(640 * 400));
        std::memcpy(VisiblePage.Offset, page.data(), page.size());
    }
    // The page as a picture under KORVANE_CAPTURE, in a palette that tells
    // the interface colours apart.
    void Capture(const std::string& name)
    {
        const std::string dir = Capture_Dir();
        if (dir.empty()) return;
        std::vector<uint8_t> rgb(640 * 400 * 3);
        for (int32_t i = 0; i < 640 * 400; ++i) {
            const uint8_t v = VisiblePage.Offset[i];
            const uint8_t shades[3] = {uint8_t(v * 53), uint8_t(v * 97 + 60), uint8_t(v * 151 + 120)};
            for (int c = 0; c < 3; ++c) rgb[size_t(i) * 3 + size_t(c)] = v < 16 ? uint8_t(v * 16) : shades[c];
        }
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(platform::Write_Png(dir + "/" + name, rgb.data(), 640, 400)) << dir;
    }
    // Keeps the page at a pass, flags the display restored one pass later
    // and queues the script after that.
    void Watch_Redraw(int snap_at, const std::string& late)
    {
        Seen() = Watch();
        Seen().SnapAt = snap_at;
        Seen().RestoreAt = snap_at + 1;
        Seen().ScriptAt = snap_at + 3;
        Seen().Late = late;
    }
    void Expect_Redrawn(const std::string& label)
    {
        ASSERT_FALSE(Seen().Snapshot.empty()) << label;
        EXPECT_GE(Seen().Restores, 1) << label;
        EXPECT_TRUE(Seen().Again == Seen().Snapshot) << label << ": not drawn whole again";
    }
    std::string Ini() const { return Dir.Read("KORVANE.INI"); }
    // The events waiting in OutList, by type.
    std::vector<int> Events() const
    {
        std::vector<int> types;
        for (int i = 0; i < OutList.Count; ++i) types.push_back(OutList.At(i).Type());
        return types;
    }
    // The dialog box's outline: its bottom edge in colour 14 from corner to
    // corner, and not beyond.
    void Expect_Frame(int32_t x, int32_t y, int32_t w, int32_t h, const std::string& label)
    {
        EXPECT_EQ(Pixel(x + 1, y + h - 2), 14) << label;
        EXPECT_EQ(Pixel(x + w - 2, y + h - 2), 14) << label;
        EXPECT_EQ(Pixel(x + w / 2, y + h - 2), 14) << label;
        if (x + w < 640) {
            EXPECT_NE(Pixel(x + w, y + h - 2), 14) << label;
        }
        if (y + h < 400) {
            EXPECT_NE(Pixel(x + w / 2, y + h + 1), 14) << label;
        }
    }

    testsupport::CurrentDir* Here = nullptr;
    GameOptions SavedOptions;
    uint32_t SavedSpecial = 0;
    int16_t SavedAudio = 0;
    uint8_t SavedGame[768] = {};
    uint8_t SavedCurrent[768] = {};
    ThemePlayer SavedMusic;
    ViewPort SavedVisible;
    ViewPort SavedHidden;
};

}  // namespace dialogtest
