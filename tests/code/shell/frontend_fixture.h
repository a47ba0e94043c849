// The front-end screens run for real: a headless window and 640 x 400
// pages, the gadgets' fonts and art, the manual clock advanced one tick by
// every Call_Back, headless sound, and the side art loose in a fresh
// directory. Each tick records what the screen shows and which fixture
// samples play.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "code/shell/colorpair.h"
#include "code/shell/globals.h"
#include "code/shell/movie.h"
#include "library/globals.h"
#include "library/movie/vqa.h"
#include "library/shell.h"
#include "library/sound/sound.h"
#include "library/timer.h"
#include "library/video/drawbuff.h"
#include "library/video/font.h"
#include "library/video/palette.h"
#include "platform/audio.h"
#include "platform/config.h"
#include "platform/timer.h"
#include "tests/code/interface/gadget_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/font_writer.h"
#include "tools/side_art.h"

namespace frontendtest {

struct Tick {
    int32_t Time;                   // the system clock's ticks
    uint8_t Shown;                  // the visible page at the probe
    std::set<std::string> Playing;  // fixture samples playing
    std::map<std::string, int32_t> Left;  // their bytes still to play
};

class FrontEndTest : public gadgettest::GadgetTest {
protected:
    void SetUp() override
    {
        KeptXSpacing = FontXSpacing;
        KeptYSpacing = FontYSpacing;
        GadgetTest::SetUp();
        Here.emplace(Dir.Path());
        ASSERT_TRUE(Here->Entered());
        for (const auto& [number, text] : Screen_Texts()) gadgettest::Texts()[number] = text;
        platform::Mutable_Config().ManualClock = true;
        platform::Mutable_Config().Audio = platform::AudioBackend::Headless;
        platform::Reset_Headless_Audio();
        GameInFocus = 1;
        ASSERT_EQ(Sound_Init(nullptr, 16, 0, 22050), 1);
        Timers = new TimerSystem(60, false);
        Period = Timers->Period();
        HiddenPage.Init(640, 400, nullptr, 640 * 400, 0);
        HiddenPage.Clear(0);
        VisiblePageView.Attach(&VisiblePage, 0, 0, 640, 400);
        HiddenPageView.Attach(&HiddenPage, 0, 0, 640, 400);
        MovieBuffer = new DrawBuffer(320, 200, nullptr, 320 * 200);
        KeptMovieHooks = Current_Movie_Shell_Hooks();
        Install_Movie_Shell_Hooks(MovieShellHooks{Note_Deferred_Palette, Note_Movie_Palette});
        ShellHooks hooks = Default_Shell_Hooks();
        hooks.Call_Back = On_Call_Back;
        Install_Shell_Hooks(hooks);
        Ticks().clear();
        Movies().clear();
        Fixture() = this;
        KeptFlags = SpecialFlags;
        SpecialFlags = 0;
        KeptEscape = MovieEscapeAllowed;
    }
    void TearDown() override
    {
        Fixture() = nullptr;
        Install_Shell_Hooks(Default_Shell_Hooks());
        Install_Movie_Shell_Hooks(KeptMovieHooks);
        Sound_End();
        platform::Reset_Headless_Audio();
        delete Timers;
        Timers = nullptr;
        platform::Mutable_Config().ManualClock = false;
        delete MovieBuffer;
        MovieBuffer = nullptr;
        Free_Movie_Palette_Tables();
        VisiblePageView = ViewPort();
        HiddenPageView = ViewPort();
        static uint8_t none[1];
        HiddenPage.Init(0, 0, none, 0, 0);
        ColorPairPalette = nullptr;
        ColorPairStale = 0;
        MovieNoFadeOnce = false;
        MovieEscapeAllowed = KeptEscape;
        SpecialFlags = KeptFlags;
        ScenarioSide = 0;
        ChosenHouse = HOUSE_GOODGUY;
        for (const auto& entry : Screen_Texts()) gadgettest::Texts().erase(entry.first);
        Here.reset();
        GadgetTest::TearDown();
        // The gadgets' fonts are freed now; the tests after these must not
        // print with one of them.
        Set_Current_Font(Lasting_Font());
        FontXSpacing = KeptXSpacing;
        FontYSpacing = KeptYSpacing;
    }

    static std::map<int, std::string> Screen_Texts()
    {
        return {{661, "Choisissez"}, {662, "votre camp"}, {663, "ZUZ ou VUD"}, {664, "Cliquez"},
                {677, "Choisissez une cible"}, {713, "Missions"}, {25, "Nouvelle campagne"},
                {734, "Internet"}, {210, "Multijoueur"}, {26, "Apercu"}, {64, "Quitter"},
                {217, "Missions en plus"}, {27, "Annuler"}};
    }

    // The side art as the options ask, loose in the test's directory, and
    // each sample's header for telling them apart while they play.
    void Write_Art(const SideArtOptions& options = {})
    {
        std::string error;
        ASSERT_TRUE(Write_Side_Art(Dir.Path(), options, error)) << error;
        Headers().clear();
        for (const SideSample& sample : Side_Samples()) {
            std::vector<uint8_t> file;
            ASSERT_TRUE(Make_Side_Sample(sample, file, error)) << error;
            Headers()[sample.Name] = std::vector<uint8_t>(file.begin(), file.begin() + 12);
        }
    }
    void Remove(const std::string& name) { std::remove(Dir.Path(name).c_str()); }

    static const void* Lasting_Font()
    {
        static const std::vector<uint8_t> font = [] {
            std::vector<uint8_t> file;
            std::string error;
            Make_Font(8, Proportional_Font_Glyphs(), file, error);
            return file;
        }();
        return font.empty() ? nullptr : font.data();
    }

    static std::vector<Tick>& Ticks()
    {
        static std::vector<Tick> ticks;
        return ticks;
    }
    // The mark of every movie whose palette was installed, in order.
    static std::vector<std::string>& Movies()
    {
        static std::vector<std::string> movies;
        return movies;
    }
    // The first tick at or after from on which the sample starts or starts again.
    static std::vector<size_t> Starts(const std::string& name)
    {
        std::vector<size_t> starts;
        for (size_t i = 0; i < Ticks().size(); ++i) {
            auto now = Ticks()[i].Left.find(name);
            if (now == Ticks()[i].Left.end()) continue;
            if (i == 0) {
                starts.push_back(i);
                continue;
            }
            auto before = Ticks()[i - 1].Left.find(name);
            if (before == Ticks()[i - 1].Left.end() || now->second > before->second) starts.push_back(i);
        }
        return starts;
    }
    // No channel is left playing a sample the screen has freed.
    static bool Samples_Stopped()
    {
        for (const SoundChannel& channel : SoundData.Channels) {
            if (channel.Playing && channel.Sample) return false;
        }
        return true;
    }
    static bool Ever_Played(const std::string& name)
    {
        for (const Tick& tick : Ticks()) {
            if (tick.Playing.count(name)) return true;
        }
        return false;
    }

    // Where each tick reads the shown page.
    int32_t ProbeX = 100;
    int32_t ProbeY = 100;
    // Extra work for each tick, after it is recorded.
    void (*EachTick)(FrontEndTest& test) = nullptr;

private:
    static FrontEndTest*& Fixture()
    {
        static FrontEndTest* fixture = nullptr;
        return fixture;
    }
    static std::map<std::string, std::vector<uint8_t>>& Headers()
    {
        static std::map<std::string, std::vector<uint8_t>> headers;
        return headers;
    }
    static void On_Call_Back()
    {
        FrontEndTest* test = Fixture();
        if (!test) return;
        platform::Advance_Clock(test->Period);
        Tick tick{};
        tick.Time = SystemClock.Time();
        tick.Shown = uint8_t(VisiblePage.Get_Pixel(test->ProbeX, test->ProbeY));
        for (const SoundChannel& channel : SoundData.Channels) {
            if (!channel.Sample || !channel.Playing) continue;
            for (const auto& [name, header] : Headers()) {
                if (std::memcmp(channel.Sample, header.data(), header.size()) == 0) {
                    tick.Playing.insert(name);
                    tick.Left[name] = channel.BytesLeft;
                }
            }
        }
        Ticks().push_back(tick);
        // A screen that never ends would run the test out of memory.
        if (Ticks().size() > 400000) {
            std::fprintf(stderr, "the screen never ended\n");
            std::abort();
        }
        if (test->EachTick) test->EachTick(*test);
    }
    static void Note(const uint8_t* palette)
    {
        const std::vector<std::string>& names = Side_Movie_Names();
        for (size_t i = 0; palette && i < names.size(); ++i) {
            if (palette[0] == Movie_Mark(int32_t(i))) Movies().push_back(names[i]);
        }
    }
    static void Note_Movie_Palette(const uint8_t* palette)
    {
        Note(palette);
        Set_Movie_Palette(palette);
    }
    static void Note_Deferred_Palette(const uint8_t* palette, int32_t length, int32_t slow)
    {
        Note(palette);
        Set_Palette_Deferred(palette, length, slow);
    }

    std::optional<testsupport::CurrentDir> Here;
    TimerSystem* Timers = nullptr;
    uint32_t Period = 16;
    MovieShellHooks KeptMovieHooks{};
    uint32_t KeptFlags = 0;
    int32_t KeptEscape = 0;
    int32_t KeptXSpacing = 0;
    int32_t KeptYSpacing = 0;
};

}  // namespace frontendtest
