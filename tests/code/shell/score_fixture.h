// Memory pages for the score screens' machinery, a timer system on the
// manual clock and the score font, all put back when the fixture goes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code/shell/scoreanim.h"
#include "library/memory.h"
#include "library/shell.h"
#include "library/timer.h"
#include "library/video/drawbuff.h"
#include "library/video/font.h"
#include "library/video/textwindow.h"
#include "platform/config.h"
#include "platform/timer.h"
#include "tools/font_writer.h"

namespace scoretest {

// Being inline, this is one counter shared by the test files that include the header. Open sets it
// to 0 as its last step, so a test counts from its own start.
inline int CallBacks = 0;
inline void Count_Call_Back()
{
    ++CallBacks;
}

// The pages, clock, font and call-back counter, for any fixture.
class ScoreRig {
public:
    // The globals this replaces are copied first where Close needs their old values. The order
    // matters: the views are saved before Attach, and the old font pointer and sizes before
    // Set_Current_Font changes them.
    void Open()
    {
        platform::Mutable_Config().ManualClock = true;
        Timers = new TimerSystem(60, false);
        Hidden.Init(640, 400, nullptr, 0, 0);
        Visible.Init(640, 400, nullptr, 0, 0);
        Hidden.Clear(0);
        Visible.Clear(0);
        OldHidden = HiddenPageView;
        OldVisible = VisiblePageView;
        HiddenPageView.Attach(&Hidden, 0, 0, 640, 400);
        VisiblePageView.Attach(&Visible, 0, 0, 640, 400);
        Work.Init(320, 200, nullptr, 0, 0);
        Work.Clear(0);
        Text.Init(640, 400, nullptr, 0, 0);
        Text.Clear(0);
        ScoreWorkPage = &Work;
        ScoreTextPage = &Text;
        int32_t height = 0;
        std::vector<FontGlyph> glyphs;
        std::string error;
        ASSERT_TRUE(Game_Font_Glyphs(9, height, glyphs));
        ASSERT_TRUE(Make_Font(height, glyphs, FontFile, error)) << error;
        // The font's globals as they were, put back without reading a font
        // an earlier test may have freed.
        OldFont = FontPtr;
        OldWidths = FontWidthTable;
        OldHeight = FontHeight;
        OldWidth = FontWidth;
        Set_Current_Font(FontFile.data());
        OldSpacing = FontXSpacing;
        FontXSpacing = 0;
        // Static, because Close doesn't take the buffer back: the address handed over here must
        // stay valid after the fixture is gone.
        static uint8_t shapes[256 * 1024];
        Set_Shape_Buffer(shapes, int32_t(sizeof shapes));
        // Window 0 is the whole screen, as the game's start-up sets it.
        OldWindow = WindowList[0];
        WindowList[0].X = WindowList[0].Y = 0;
        // The width is given in units of 8 pixels, so 640 becomes 80, while the height stays in
        // pixel rows.
        WindowList[0].Width = 640 / 8;
        WindowList[0].Height = 400;
        KeptHooks = Current_Shell_Hooks();
        // Start from a copy of the hooks in place, so that just Call_Back changes and the others
        // go on working.
        ShellHooks hooks = KeptHooks;
        hooks.Call_Back = Count_Call_Back;
        Install_Shell_Hooks(hooks);
        CallBacks = 0;
    }
    // Animations and dirty areas go first, while the pages and the timer system still exist. The
    // font globals must be put back before the rig is destroyed, as they point into FontFile.
    void Close()
    {
        Install_Shell_Hooks(KeptHooks);
        WindowList[0] = OldWindow;
        Delete_Score_Animations();
        Clear_Dirty_Areas(ScoreDirtyAreas);
        ScoreWorkPage = ScoreTextPage = nullptr;
        ScoreSkip = false;
        FontPtr = OldFont;
        FontWidthTable = OldWidths;
        FontHeight = OldHeight;
        FontWidth = OldWidth;
        FontXSpacing = OldSpacing;
        HiddenPageView = OldHidden;
        VisiblePageView = OldVisible;
        delete Timers;
        // Set to null after the delete, so that the global can't be left pointing at the freed
        // timer system.
        ActiveTimerSystem = nullptr;
        platform::Mutable_Config().ManualClock = false;
    }
    // Rows lie Stride() bytes apart, which need not equal the width. There is no bounds check, so
    // x and y must be on the page.
    static uint8_t Pixel(DrawBuffer& page, int x, int y) { return page.Offset[y * page.Stride() + x]; }
    int32_t Ticks() const { return Timers->Ticks_Since_Start(); }

    TimerSystem* Timers = nullptr;
    DrawBuffer Hidden, Visible, Work, Text;
    ViewPort OldHidden, OldVisible;
    // The current font points into this vector, so it must not be resized or freed between Open
    // and Close.
    std::vector<uint8_t> FontFile;
    const uint8_t* OldFont = nullptr;
    const uint8_t* OldWidths = nullptr;
    uint8_t OldHeight = 0;
    uint8_t OldWidth = 0;
    int32_t OldSpacing = 0;
    ShellHooks KeptHooks{};
    TextWindow OldWindow{};
};

// For tests that need nothing beyond the rig. A fixture with its own SetUp calls this one before
// using the pages or FontFile, and calls this TearDown last.
class ScorePages : public ::testing::Test, public ScoreRig {
protected:
    void SetUp() override { Open(); }
    void TearDown() override { Close(); }
};

}  // namespace scoretest
