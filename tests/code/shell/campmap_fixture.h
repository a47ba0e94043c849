// The world map's screen for a fixture: headless 640x400 pages on the manual
// clock, the map's picture page, a timer system and the map's art archive in
// a working directory, all put back when the fixture goes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/interface/printer.h"
#include "code/shell/campmap.h"
#include "code/shell/colorpair.h"
#include "library/keyboard.h"
#include "library/mix.h"
#include "library/timer.h"
#include "library/video/drawbuff.h"
#include "library/video/font.h"
#include "platform/config.h"
#include "platform/window.h"
#include "tests/support/key_procedure.h"
#include "tests/support/tempdir.h"
#include "tests/support/texts.h"
#include "tools/campaign_art.h"
#include "tools/gadget_art.h"
#include "tools/mix_writer.h"

namespace campmaptest {

// The game's fonts and the map's pictures at their usual sizes.
inline void Make_Art(std::vector<MixMember>& members)
{
    std::string error;
    ASSERT_TRUE(Make_Game_Fonts(members, error)) << error;
    ASSERT_TRUE(Make_Campaign_Art(members, CampaignArtSizes{}, error)) << error;
}

// The choice's click mask has reached the picture page.
inline bool Mask_In_Picture()
{
    return MovieBuffer && MovieBuffer->Get_Pixel(Click_Band_X(128), 50) == 128 &&
           MovieBuffer->Get_Pixel(Click_Band_X(128) + 7, 50) == 0;
}

template <class Base>
class MapScreenTest : public Base {
protected:
    void Open_Screen(const char* window)
    {
        ASSERT_TRUE(Dir.Entered());
        platform::Mutable_Config().Video = platform::VideoBackend::Headless;
        platform::Mutable_Config().ManualClock = true;
        platform::Reset_Window_State();
        ASSERT_NE(platform::Create_Main_Window(window, 640, 400, testsupport::Key_Procedure), nullptr);
        Keyboard::Clear();
        VisiblePage.Init(640, 400, nullptr, 0, 0);
        HiddenPage.Init(640, 400, nullptr, 0, 0);
        VisiblePageView.Attach(&VisiblePage, 0, 0, 640, 400);
        HiddenPageView.Attach(&HiddenPage, 0, 0, 640, 400);
        MovieBuffer = new DrawBuffer(320, 200, nullptr, 320 * 200);
        // A page just made may hold an earlier test's mask.
        MovieBuffer->Clear(0);
        Timers = new TimerSystem(60, false);
    }
    void Write_Art(const std::vector<MixMember>& members)
    {
        delete Archive;
        std::string error;
        ASSERT_TRUE(Write_Mix(Dir.Path("MAP.MIX"), members, error)) << error;
        Archive = new MixArchive(Dir.Path("MAP.MIX").c_str());
        ASSERT_TRUE(Archive->Cache());
    }
    void Close_Screen()
    {
        delete Timers;
        Timers = nullptr;
        platform::Mutable_Config().ManualClock = false;
        delete Archive;
        Archive = nullptr;
        delete MovieBuffer;
        MovieBuffer = nullptr;
        testsupport::Install_Texts(nullptr);
        Load_Fonts();
        // The fonts went with the archive; none stays current.
        FontPtr = nullptr;
        FontWidthTable = nullptr;
        VisiblePageView = ViewPort();
        HiddenPageView = ViewPort();
        static uint8_t none[1];
        VisiblePage.Init(0, 0, none, 0, 0);
        HiddenPage.Init(0, 0, none, 0, 0);
        ColorPairPalette = nullptr;
        ColorPairStale = 0;
        platform::Destroy_Main_Window();
        platform::Reset_Window_State();
        Keyboard::Clear();
    }

    testsupport::WorkingDir Dir;
    MixArchive* Archive = nullptr;
    TimerSystem* Timers = nullptr;
};

}  // namespace campmaptest
