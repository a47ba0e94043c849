// A headless window feeding the key queue, a 640 x 400 visible page in
// memory, the writers' fonts and dialog art in a cached archive, and a few
// numbered texts: what every gadget test draws and clicks with.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "code/interface/gadget.h"
#include "code/interface/printer.h"
#include "code/shell/pending.h"
#include "library/globals.h"
#include "library/keyboard.h"
#include "library/memory.h"
#include "library/mix.h"
#include "library/video/drawbuff.h"
#include "library/video/font.h"
#include "library/video/textwindow.h"
#include "platform/config.h"
#include "platform/window.h"
#include "tests/support/key_procedure.h"
#include "tests/support/tempdir.h"
#include "tools/gadget_art.h"
#include "tools/mix_writer.h"
#include "tests/support/texts.h"

namespace gadgettest {

inline std::map<int, std::string>& Texts()
{
    static std::map<int, std::string> texts = {
        {18, "Oui"},           {19, "Non"},       {23, "Annuler"},  {37, "OK"},      {53, "Charger"},
        {215, "Confirmation"}, {647, "Briefing"}, {100, "Premier"}, {101, "Second"}, {102, "Milieu"},
    };
    return texts;
}

inline const char* Text_Of(int number)
{
    auto found = Texts().find(number);
    return found == Texts().end() ? nullptr : found->second.c_str();
}

// Installs the fonts, art and texts; WithArt false leaves the archive out.
class GadgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Mutable_Config().Video = platform::VideoBackend::Headless;
        platform::Reset_Window_State();
        ASSERT_NE(platform::Create_Main_Window("gadgets", 640, 400, testsupport::Key_Procedure), nullptr);
        Keyboard::Clear();
        ScreenWidth = 640;
        ScreenHeight = 400;
        VisiblePage.Init(640, 400, nullptr, 0, 0);
        VisiblePage.Clear(0);
        OldPage = Select_Drawing_Page(&VisiblePage);
        // Window 0 is the whole screen, as the game's start-up sets it.
        OldWindow = WindowList[0];
        WindowList[0].X = WindowList[0].Y = 0;
        WindowList[0].Width = 640 / 8;
        WindowList[0].Height = 400;
        if (WithArt) {
            std::vector<MixMember> members;
            std::string error;
            ASSERT_TRUE(Make_Gadget_Shapes(members, error)) << error;
            ASSERT_TRUE(Make_Game_Fonts(members, error)) << error;
            ASSERT_TRUE(Write_Mix(Dir.Path("ART.MIX"), members, error)) << error;
            Archive = new MixArchive(Dir.Path("ART.MIX").c_str());
            ASSERT_TRUE(Archive->Cache());
        }
        static uint8_t work[256 * 1024];
        Set_Shape_Buffer(work, int32_t(sizeof work));
        Load_Fonts();
        testsupport::Install_Texts(Text_Of);
        BoxTextureFrame = 0;
        LastInputList = StickyGadget = FocusedGadget = nullptr;
    }
    void TearDown() override
    {
        LastInputList = StickyGadget = FocusedGadget = nullptr;
        testsupport::Install_Texts(nullptr);
        delete Archive;
        Archive = nullptr;
        Load_Fonts();
        Select_Drawing_Page(OldPage);
        WindowList[0] = OldWindow;
        static uint8_t none[1];
        VisiblePage.Init(0, 0, none, 0, 0);
        platform::Destroy_Main_Window();
        platform::Reset_Window_State();
        Keyboard::Clear();
    }

    // One input step on the chain after the script's events were queued.
    KeyCode Step(Gadget& chain, const char* script = nullptr)
    {
        if (script) {
            EXPECT_TRUE(platform::Headless_Input(script)) << script;
        }
        return chain.Input();
    }

    int32_t Pixel(int32_t x, int32_t y) { return VisiblePage.Get_Pixel(x, y); }
    // Pixels of the rectangle that differ from the colour.
    int32_t Count_Not(int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour)
    {
        int32_t count = 0;
        for (int32_t j = y; j < y + h; ++j)
            for (int32_t i = x; i < x + w; ++i) count += Pixel(i, j) != colour;
        return count;
    }
    int32_t Count_Of(int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour)
    {
        return w * h - Count_Not(x, y, w, h, colour);
    }
    // Where KORVANE_CAPTURE asks for pictures, or "" for none.
    static std::string Capture_Dir()
    {
        const char* dir = std::getenv("KORVANE_CAPTURE");
        return dir ? dir : "";
    }

    bool WithArt = true;
    testsupport::TempDir Dir;
    MixArchive* Archive = nullptr;
    ViewPort* OldPage = nullptr;
    TextWindow OldWindow{};
};

}  // namespace gadgettest
