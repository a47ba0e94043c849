// The program from its start to its shutdown, each run in a child process of
// its own in a fresh game directory, headless on the manual clock.
#include "code/shell/winmain.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "code/interface/printer.h"
#include "code/network/ipxmgr.h"
#include "code/shell/cmdline.h"
#include "code/shell/effects.h"
#include "code/shell/globals.h"
#include "code/shell/mainwindow.h"
#include "code/shell/pending.h"
#include "code/shell/startuptexts.h"
#include "code/shell/theme.h"
#include "library/globals.h"
#include "tools/scenario_writer.h"
#include "library/keyboard.h"
#include "library/memory.h"
#include "library/mix.h"
#include "library/movie/vqa.h"
#include "library/shell.h"
#include "library/sound/sound.h"
#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "platform/codepage.h"
#include "platform/config.h"
#include "platform/file.h"
#include "platform/timer.h"
#include "platform/video.h"
#include "platform/window.h"
#include "tests/support/child.h"
#include "tests/code/shell/program_settings.h"
#include "tests/support/tempdir.h"
#include "tests/support/xvfb.h"
#include "tools/font_writer.h"
#include "tools/language_writer.h"
#include "tools/mix_writer.h"
#include "tools/picture_writer.h"

namespace {

using testsupport::TempDir;

using programtest::SETTINGS;

// Read_Png turns away captures of any other size, so pixel positions worked out from these two
// stay inside the image.
constexpr int TITLE_W = 640, TITLE_H = 400;

// The title: bands of 32 colours, each a colour of its own.
std::vector<uint8_t> Title_Pixels()
{
    std::vector<uint8_t> pixels(size_t(TITLE_W) * TITLE_H);
    for (int y = 0; y < TITLE_H; ++y) {
        // There are 32 columns of 20 pixels in four bands of 100 lines, so the colours run from 16
        // to 143. The pixel at x 60, y 320 gets 16 + 3 + 96 = 115.
        for (int x = 0; x < TITLE_W; ++x) pixels[size_t(y) * TITLE_W + x] = uint8_t(16 + (x / 20) + (y / 100) * 32);
    }
    return pixels;
}

std::vector<uint8_t> Title_Palette()
{
    std::vector<uint8_t> rgb(768);
    for (int i = 0; i < 256; ++i) {
        // Masking with 0xFC clears the two low bits, leaving values that a palette with six bits a
        // component can hold. Entry 115 becomes red 204, green 140 and blue 100.
        rgb[i * 3] = uint8_t((i * 4) & 0xFC);
        rgb[i * 3 + 1] = uint8_t((255 - i) & 0xFC);
        rgb[i * 3 + 2] = uint8_t((i * 12) & 0xFC);
    }
    return rgb;
}

// A game directory: the settings (unless left out), the title, and
// HXLOCAL.MIX with the fonts and texts start-up reads first.
struct GameDir {
    TempDir Dir;
    // The checks in here are EXPECTs because ASSERT returns from the function, which a constructor
    // does not allow. A failed step is reported and the test goes on.
    explicit GameDir(bool settings = true)
    {
        if (settings) Dir.Write("KORVANE.INI", SETTINGS);
        std::vector<uint8_t> pcx;
        const std::vector<uint8_t> pixels = Title_Pixels();
        EXPECT_TRUE(Make_Pcx_Picture(pixels.data(), TITLE_W, TITLE_H, Title_Palette().data(), pcx));
        Dir.Write("XTITLE.PCX", pcx);
        std::string error;
        std::vector<MixMember> members;
        std::vector<uint8_t> font;
        EXPECT_TRUE(Make_Font(8, Proportional_Font_Glyphs(), font, error)) << error;
        // One generated font serves under all three names.
        for (const char* name : {"8point.fnt", "6POINT.FNT", "GRAD6FNT.FNT"}) members.push_back({name, font});
        std::vector<uint8_t> texts;
        // The language file is built from the default texts, so a text loaded from it can be
        // compared with the built-in TEXT_ constants.
        std::ifstream source(Default_Texts_Path(), std::ios::binary);
        const std::string lines((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(Build_Language_File(lines, texts, error)) << error;
        members.push_back({"KORVANE.FRE", texts});
        EXPECT_TRUE(Write_Mix(Dir.Path("HXLOCAL.MIX"), members, error)) << error;
        // The mission a new campaign starts with.
        const WholeScenario mission = Demo_Scenario(false);
        Dir.Write("SCG01EA.INI", mission.Text);
        Dir.Write("SCG01EA.BIN", std::vector<unsigned char>(mission.Map.begin(), mission.Map.end()));
    }
    // This is only a path for WinMain's first argument. A program exists there only in the test
    // that copies the real one in.
    std::string Program() const { return Dir.Path("korvane"); }
};

// A new campaign from the title menu, GoodGuy's side. Start-up takes about
// three seconds of the clock and the title clears the keys as it opens.
constexpr const char* NEW_CAMPAIGN = "wait 5000\npress RETURN\nwait 3000\nclick 150 200\n";

// What a child sets before the program starts.
void Prepare_Child(const GameDir& game)
{
    // Call this only in a child process: it changes the global configuration and puts nothing
    // back. Tests that want other video modes set them after this call, since it resets the
    // headless video.
    platform::Config& config = platform::Mutable_Config();
    config.Video = platform::VideoBackend::Headless;
    config.Audio = platform::AudioBackend::Headless;
    config.ManualClock = true;
    // One frame is the limit, so a run ends by itself once the scripted campaign has reached its
    // mission.
    config.Frames = 1;
    config.CaptureDir = game.Dir.Path("captures");
    platform::Reset_Headless_Video();
    game.Dir.Write("input.txt", std::string(NEW_CAMPAIGN));
    config.InputScript = game.Dir.Path("input.txt");
}

// Ends the child without running exit handlers or static destructors, which belong to the test
// program it was split from. Since _Exit need not write out buffered output, the streams are
// flushed first.
[[noreturn]] void Leave(int code)
{
    std::fflush(nullptr);
    std::_Exit(code);
}

// WinMain runs inside the calling process and returns its exit code, so a child can look at the
// program's globals after the shutdown.
int Run_Program(const GameDir& game, const char* command)
{
    Prepare_Child(game);
    return WinMain(game.Program().c_str(), nullptr, command, 1);
}

bool Read_Png(const std::string& path, std::vector<uint8_t>& rgb)
{
    png_image image;
    // libpng's simplified reader wants the structure zeroed and the version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    if (image.width != TITLE_W || image.height != TITLE_H) {
        // The header has been read by now, so leaving early has to release what libpng holds; the
        // finishing read does that by itself.
        png_image_free(&image);
        return false;
    }
    rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

TEST(ProgramStart, EndsAsEachStartCaseSays)
{
    struct Case {
        const char* Name;
        bool Settings;
        const char* Command;
        const char* Resolution;  // written over Resolution=0 when set
        // These are the modes the headless screen offers. Asking for 480 lines when only 640 by
        // 400 is listed gives the refused case, with exit code 255.
        std::vector<std::pair<int32_t, int32_t>> Modes;
        bool PrimaryInMemory;
        int Exit;
        std::string Shown;
    };
    const std::vector<Case> cases = {
        {"no settings", false, "", nullptr, {{640, 400}, {640, 480}}, false, 0, "Lancez d'abord le programme"},
        {"help", true, "-?", nullptr, {{640, 400}, {640, 480}}, false, 0, "Hexfall - 1996"},
        {"invalid switch", true, "-XQA", nullptr, {{640, 400}, {640, 480}}, false, 0, "Commande d'option invalide"},
        {"480 refused", true, "", "Resolution=1", {{640, 400}}, false, 255, platform::Utf8_To_Cp850(TEXT_735)},
        {"primary in memory",
         true,
         "",
         nullptr,
         {{640, 400}, {640, 480}},
         true,
         255,
         platform::Utf8_To_Cp850(TEXT_736)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        GameDir game(c.Settings);
        std::string written = SETTINGS;
        if (c.Resolution) {
            // "Resolution=0" is 12 characters long, and the replacement takes exactly that piece
            // of the settings.
            written.replace(written.find("Resolution=0"), 12, c.Resolution);
            game.Dir.Write("KORVANE.INI", written);
        }
        // Boxes reach stderr in UTF-8; the texts are matched as plain words.
        std::string shown = platform::Cp850_To_Utf8(c.Shown);
        // EXPECT_EXIT takes a pattern, so the text is cut before the first accented letter,
        // apostrophe or bracket. "Commande d'option invalide" is matched as "Commande d"; a text
        // with none of these stays whole.
        shown = shown.substr(0, shown.find_first_of("\xC3'("));
        const auto child = [&] {
            // The child is prepared first and the case's modes are set afterwards, so that the
            // reset inside Prepare_Child cannot undo them.
            Prepare_Child(game);
            platform::Headless_Video_Switches().Modes = c.Modes;
            platform::Headless_Video_Switches().PrimaryInSystemMemory = c.PrimaryInMemory;
            Leave(WinMain(game.Program().c_str(), nullptr, c.Command, 1));
        };
        EXPECT_EXIT(child(), testing::ExitedWithCode(c.Exit), shown);
        // Stopped before the start is recorded.
        if (c.Settings) {
            // A start that stops early must leave the settings byte for byte as they were written.
            EXPECT_EQ(game.Dir.Read("KORVANE.INI"), written);
        }
    }
}

TEST(DisplayOptions, EachKeyReadsAsTheSettingsSay)
{
    // This test changes globals in the test process itself, not in a child. The destructor puts
    // them back when the test ends, for whatever runs next in the same process.
    struct Saved {
        int32_t Height = ScreenHeight, BackBuffer = VideoBackBuffer, Fills = HardwareFillsOn, Compat = Compatibility;
        uint16_t Socket = IpxConnections.Socket;
        int32_t NetSet = DestNetSet;
        IpxAddress Net = DestNetAddress;
        ~Saved()
        {
            ScreenHeight = Height;
            VideoBackBuffer = BackBuffer;
            HardwareFillsOn = Fills;
            Compatibility = Compat;
            IpxConnections.Socket = Socket;
            DestNetSet = NetSet;
            DestNetAddress = Net;
        }
    } saved;
    // The built-in socket is read before the first case changes it; a case with -1 expects exactly
    // this value.
    const uint16_t built_in = IpxConnections.Socket;
    struct Case {
        const char* Text;
        int32_t Height, BackBuffer, Fills, Compat;
        int32_t Socket;  // -1 the built-in one
        int32_t NetSet;
        uint8_t Net[4];
    };
    // A socket setting counts from 0x4000: 16383 is 0x3FFF and gives 0x7FFF. Zero, an empty value
    // and 16384 leave the built-in one. DestNet is read as hexadecimal, needs at least four parts
    // and uses only the first four.
    const Case cases[] = {
        // Missing keys give 400 lines and no compatibility whatever the command line said.
        {"[Options]\r\n", 400, 1, 1, 0, -1, 0, {}},
        {"[Options]\r\nResolution=1\r\nVideoBackBuffer=0\r\nHardwareFills=0\r\nCompatibility=1\r\n",
         480,
         0,
         0,
         1,
         -1,
         0,
         {}},
        {"[Options]\r\nResolution=2\r\nSocket=0\r\n", 400, 1, 1, 0, -1, 0, {}},
        {"[Options]\r\nSocket=\r\nDestNet=\r\n", 400, 1, 1, 0, -1, 0, {}},
        {"[Options]\r\nSocket=16383\r\n", 400, 1, 1, 0, 0x7FFF, 0, {}},
        {"[Options]\r\nSocket=16384\r\n", 400, 1, 1, 0, -1, 0, {}},
        {"[Options]\r\nDestNet=1.2.3\r\n", 400, 1, 1, 0, -1, 0, {}},
        {"[Options]\r\nDestNet=73.0F.2C.8A\r\n", 400, 1, 1, 0, -1, 1, {0x73, 0x0F, 0x2C, 0x8A}},
        {"[Options]\r\nDestNet=1.2.3.4.5.6\r\n", 400, 1, 1, 0, -1, 1, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        // Height and compatibility start at the opposite of their defaults, so a reader that
        // skipped a missing key would be noticed.
        ScreenHeight = 480;
        Compatibility = 1;
        IpxConnections.Socket = built_in;
        DestNetSet = 0;
        DestNetAddress = IpxAddress();
        Read_Display_Options(c.Text);
        EXPECT_EQ(ScreenHeight, c.Height);
        EXPECT_EQ(VideoBackBuffer, c.BackBuffer);
        EXPECT_EQ(HardwareFillsOn, c.Fills);
        EXPECT_EQ(Compatibility, c.Compat);
        // The socket is held with its high byte first, so the bytes are swapped before the
        // comparison with a plain number.
        const uint16_t socket = uint16_t((IpxConnections.Socket >> 8) | (IpxConnections.Socket << 8));
        if (c.Socket < 0) {
            EXPECT_EQ(IpxConnections.Socket, built_in);
        } else {
            EXPECT_EQ(socket, c.Socket);
        }
        EXPECT_EQ(DestNetSet, c.NetSet);
        if (c.NetSet) {
            EXPECT_EQ(std::memcmp(DestNetAddress.NetworkNumber, c.Net, 4), 0);
            // The settings give only the network; the node part is filled with 0xFF, the broadcast
            // address.
            for (uint8_t byte : DestNetAddress.NodeAddress) EXPECT_EQ(byte, 0xFF);
        }
    }
}

// With VideoBackBuffer=0 the hidden page stays in memory however much video memory there is.
TEST(ProgramStart, RefusedFourHundredLinesRunAtFourEightyWithTheViewsFortyDown)
{
    GameDir game;
    std::string text = SETTINGS;
    text.replace(text.find("VideoBackBuffer=1"), 17, "VideoBackBuffer=0");
    game.Dir.Write("KORVANE.INI", text);
    const auto child = [&] {
        Prepare_Child(game);
        // Only 480 lines are on offer although the settings ask for 400. The 400-line views are
        // centred, (480 - 400) / 2 = 40 lines down.
        platform::Headless_Video_Switches().Modes = {{640, 480}};
        const int code = WinMain(game.Program().c_str(), nullptr, "", 1);
        if (code != 0 || ScreenHeight != 480 || VisiblePageView.YPos != 40 || HiddenPageView.YPos != 40 ||
            VisiblePageView.Height != 400) {
            // The parent sees only the exit code and stderr, so the values are printed here, where
            // they still exist.
            std::fprintf(stderr, "exit %d, height %d, views at %d and %d\n", code, int(ScreenHeight),
                         int(VisiblePageView.YPos), int(HiddenPageView.YPos));
            Leave(1);
        }
        Leave(0);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}

// The first start plays the intro and records that it did; the next one
// shows the title at once.
TEST(ProgramStart, ARunRecordsTheStartShowsTheTitleAndFillsEverySlot)
{
    GameDir game;
    std::string first = SETTINGS;
    // The settings differ from SETTINGS only in the intro switch. The first run has to turn it to
    // No, which makes the file equal to SETTINGS again.
    first.replace(first.find("PlayIntro=No"), 12, "PlayIntro=Yes");
    game.Dir.Write("KORVANE.INI", first);
    EXPECT_EXIT(Leave(Run_Program(game, "")), testing::ExitedWithCode(0), "");
    EXPECT_EQ(game.Dir.Read("KORVANE.INI"), SETTINGS);
    // The first run's frames include the intro's time, so they are removed before the second run;
    // otherwise the search for the title could stop at one of them.
    std::filesystem::remove_all(game.Dir.Path("captures"));

    const auto child = [&] {
        const int code = Run_Program(game, "");
        // Every unfilled slot adds its name, so one failed run lists all of them instead of
        // stopping at the first.
        std::string faults;
        const ShellHooks hooks = Current_Shell_Hooks();
        // A hook that still equals its default was never installed by the start.
        const ShellHooks defaults = Default_Shell_Hooks();
        if (hooks.Prog_End == defaults.Prog_End) faults += " Prog_End";
        if (hooks.Fatal_Error == defaults.Fatal_Error) faults += " Fatal_Error";
        if (hooks.Switch_Data_Disc_Archives == defaults.Switch_Data_Disc_Archives) faults += " disc";
        if (hooks.Call_Back == defaults.Call_Back) faults += " Call_Back";
        if (hooks.Debug_Print == defaults.Debug_Print) faults += " Debug_Print";
        if (Memory_Error_Handler != Out_Of_Memory_Abort) faults += " memory";
        if (!Surface_Lost_Callback || !Surface_Restore_Failed_Callback || !Surfaces_Restored_Callback) {
            faults += " surfaces";
        }
        if (!Sound_Lost_Hook) faults += " sound";
        const MovieShellHooks& movie = Current_Movie_Shell_Hooks();
        if (!movie.Set_Palette_Deferred || !movie.Set_Movie_Palette) faults += " movie";
        if (!FrontEnd.Show_Movie || !FrontEnd.Message_Box || !FrontEnd.Text_Box || !FrontEnd.Campaign_End) {
            faults += " front end";
        }
        // The language file loaded is the one the built-in texts come from.
        if (Text_String(735) != platform::Utf8_To_Cp850(TEXT_735)) faults += " texts";
        if (ShapeBufferSize != 15794175) faults += " shape buffer";
        if (!Font8Point) faults += " fonts";
        // The script's new campaign reached the mission's first frame.
        if (Frame != 1 || ScenarioNumber != 1) faults += " mission";
        if (code != 0 || !faults.empty()) {
            std::fprintf(stderr, "exit %d, unfilled:%s\n", code, faults.c_str());
            Leave(1);
        }
        Leave(0);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");

    EXPECT_EQ(game.Dir.Read("KORVANE.INI"), SETTINGS);

    // Before the title only black frames; around the menu's panel, below the
    // cursor and above the version text, the title is the picture in its palette.
    std::vector<std::filesystem::path> frames;
    for (const auto& entry : std::filesystem::directory_iterator(game.Dir.Path("captures"))) frames.push_back(entry);
    // A directory lists its entries in no fixed order, so the frames are sorted by name before the
    // first visible one is looked for.
    std::sort(frames.begin(), frames.end());
    const std::vector<uint8_t> pixels = Title_Pixels();
    const std::vector<uint8_t> palette = Title_Palette();
    bool seen = false;
    for (const auto& frame : frames) {
        std::vector<uint8_t> rgb;
        ASSERT_TRUE(Read_Png(frame.string(), rgb)) << frame;
        bool black = true;
        for (uint8_t value : rgb) black = black && value == 0;
        // Black frames are skipped and the loop stops after the first that is not, so only that
        // one is compared with the title.
        if (black) continue;
        int wrong = 0;
        for (int y = 40; y < 380; ++y) {
            for (int x = 0; x < TITLE_W; ++x) {
                if (x >= 170 && x < 474 && y < 272) continue;  // the menu's panel
                const size_t at = size_t(y) * TITLE_W + x;
                // A component may be off by up to 4, which leaves room for the two low bits
                // cleared in the palette. Any larger difference counts as wrong.
                for (int c = 0; c < 3; ++c) wrong += std::abs(rgb[at * 3 + c] - palette[pixels[at] * 3 + c]) > 4;
            }
        }
        EXPECT_EQ(wrong, 0) << frame;
        seen = true;
        break;
    }
    EXPECT_TRUE(seen) << "no capture shows anything";
}

// SC*.MIX takes SCORES.MIX too: that registration is the music archive.
TEST(ProgramStart, ArchivesAreRegisteredAndCachedInTheStartsOrder)
{
    GameDir game;
    std::string error;
    // Each archive holds one three-byte member, enough to be registered and cached. ZOUNDS.MIX is
    // present too but missing from both expected lists, so a file merely lying in the folder must
    // not be picked up.
    for (const char* name : {"UPDATE.MIX", "UPDATEC.MIX", "SCZ.MIX", "SCORES.MIX", "SSA.MIX", "GENERAL.MIX",
                             "KORVANE.MIX", "TRANSIT.MIX", "MOVIES.MIX", "SPEECF.MIX", "SOUNDF.MIX", "ZOUNDS.MIX"}) {
        ASSERT_TRUE(Write_Mix(game.Dir.Path(name), {{std::string(name) + ".TXT", {1, 2, 3}}}, error)) << error;
    }
    // Sound switched off on the command line keeps the effects out of memory.
    const auto child = [&](const char* command, const char* expected) {
        const int code = Run_Program(game, command);
        std::string order;
        // The list is walked after WinMain has returned. Each name loses its folder and is
        // followed by a space, with a plus sign before it when the archive is held in memory.
        for (MixArchive* archive = MixArchives; archive; archive = archive->Next_Archive()) {
            const std::string name = archive->File_Name();
            order += name.substr(name.find_last_of('/') + 1) + (archive->Is_Cached() ? "+ " : " ");
        }
        // SCORES.MIX must be found by name and be the very object the music uses, not a second
        // registration of the same file.
        const bool music = ScoresArchive && ScoresArchive == MixArchive::Find_Archive("SCORES.MIX");
        if (code != 0 || order != expected || !music || !GeneralArchive || !MoviesArchive) {
            std::fprintf(stderr, "exit %d, order %s, music %d\n", code, order.c_str(), int(music));
            Leave(1);
        }
        Leave(0);
    };
    EXPECT_EXIT(child("",
                      "HXLOCAL.MIX+ UPDATE.MIX UPDATEC.MIX+ SCORES.MIX+ SCZ.MIX+ SSA.MIX GENERAL.MIX KORVANE.MIX+ "
                      "TRANSIT.MIX MOVIES.MIX SPEECF.MIX SOUNDF.MIX+ "),
                testing::ExitedWithCode(0), "");
    // The only change from the run above is SOUNDF.MIX, which loses its plus sign.
    EXPECT_EXIT(child("-XQQ",
                      "HXLOCAL.MIX+ UPDATE.MIX UPDATEC.MIX+ SCORES.MIX+ SCZ.MIX+ SSA.MIX GENERAL.MIX KORVANE.MIX+ "
                      "TRANSIT.MIX MOVIES.MIX SPEECF.MIX SOUNDF.MIX "),
                testing::ExitedWithCode(0), "");
}

TEST(ProgramStart, AFailedSettingsWriteLeavesTheOldFile)
{
    GameDir game;
    // A folder where the new file would be made: the rename cannot happen.
    std::filesystem::create_directory(game.Dir.Path("KORVANE.INI.NEW"));
    // The entry inside keeps the folder from being removed or replaced as an empty one. The
    // program must still run through and exit with 0.
    std::filesystem::create_directory(game.Dir.Path("KORVANE.INI.NEW/x"));
    EXPECT_EXIT(Leave(Run_Program(game, "")), testing::ExitedWithCode(0), "");
    EXPECT_EQ(game.Dir.Read("KORVANE.INI"), SETTINGS);
}

TEST(ProgramStart, ALinkedSettingsFileStaysALink)
{
    GameDir game;
    TempDir elsewhere;
    std::string first = SETTINGS;
    first.replace(first.find("PlayIntro=No"), 12, "PlayIntro=Yes");
    elsewhere.Write("real.ini", first);
    // The ordinary file goes first, so that the link is the only settings file. Its name is in
    // lower case, so the program also has to find it whatever the case.
    std::filesystem::remove(game.Dir.Path("KORVANE.INI"));
    std::filesystem::create_symlink(elsewhere.Path("real.ini"), game.Dir.Path("korvane.ini"));
    EXPECT_EXIT(Leave(Run_Program(game, "")), testing::ExitedWithCode(0), "");
    // Putting a new file in the link's place would turn it into an ordinary one. The write has to
    // reach the target, where Yes has become No.
    EXPECT_TRUE(std::filesystem::is_symlink(game.Dir.Path("korvane.ini")));
    EXPECT_EQ(elsewhere.Read("real.ini"), SETTINGS);
}

TEST(MainWindow, FocusLostStopsTheMusicAndItsThemeReturnsSixtyTicksAfterTheFocus)
{
    GameDir game;
    const auto child = [&] {
        Prepare_Child(game);
        // No front end here: the window's own messages only.
        platform::Mutable_Config().InputScript.clear();
        if (!Make_Main_Window(1, 640, 400)) Leave(2);
        // The list is static so that the watcher below can use it without capturing anything.
        static std::vector<int> asked;
        SoundWatchers.Theme_Asked = [](int theme) { asked.push_back(theme); };
        Keyboard::Check();
        Audio_Available = 1;
        // No theme is really playing; the number is set by hand so that the loss of focus has
        // something to stop and remember.
        Music.Current = 7;
        platform::Headless_Input("focus 0\n");
        // The scripted event is taken in by the keyboard's check and then handled by the message
        // pump. Afterwards 7 must have moved from Current to SavedTheme.
        Keyboard::Check();
        Process_Messages();
        if (GameInFocus || Music.Current != -1 || SavedTheme != 7) {
            std::fprintf(stderr, "focus %d, playing %d, saved %d\n", int(GameInFocus), int(Music.Current),
                         int(SavedTheme));
            Leave(3);
        }
        platform::Headless_Input("focus 1\n");
        Keyboard::Check();
        const uint64_t back = platform::Clock_Milliseconds();
        Process_Messages();
        // The manual clock shows how long the pump waited. Sixty ticks last 1000 ms, and the limit
        // of 60 * 16 = 960 allows for rounding to whole milliseconds.
        const uint64_t waited = platform::Clock_Milliseconds() - back;
        Keyboard::Check();
        if (waited < 60 * 16 || asked.size() != 1 || asked[0] != 7 || SavedTheme != THEME_QUEUE_NONE) {
            std::fprintf(stderr, "waited %d ms, asked %zu\n", int(waited), asked.size());
            Leave(4);
        }
        Leave(0);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}

TEST(MainWindow, ASoundBufferLostOnTheMixersThreadStopsTheMusicAtTheNextPump)
{
    GameDir game;
    const auto child = [&] {
        Prepare_Child(game);
        if (!Make_Main_Window(1, 640, 400)) Leave(2);
        Keyboard::Check();
        Audio_Available = 1;
        Music.Current = 9;
        // The hook runs on a thread of its own and is joined before anything is checked. It may
        // only note the loss: theme 9 must still be current until the main thread pumps its
        // messages.
        std::thread mixer(Sound_Lost_Hook);
        mixer.join();
        if (Music.Current != 9 || SavedTheme != THEME_QUEUE_NONE) Leave(3);
        Process_Messages();
        if (Music.Current != -1 || SavedTheme != 9) Leave(4);
        Leave(0);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}

TEST(MainWindow, CloseButtonIsSwallowedAndACloseFromOutsideEndsTheGameWithZero)
{
    GameDir game;
    const auto child = [&] {
        Prepare_Child(game);
        if (!Make_Main_Window(1, 640, 400)) Leave(2);
        // Both system commands, the close button's and the screen saver's, have to leave the
        // window standing. Exit code 3 means that it is gone.
        platform::Send_Message(MainWindow, platform::WM_SYSCOMMAND, platform::SC_CLOSE, 0);
        platform::Send_Message(MainWindow, platform::WM_SYSCOMMAND, platform::SC_SCREENSAVE, 0);
        if (!platform::Main_Window_Handle()) Leave(3);
        // Unlike the button, this close ends the process from within the next keyboard check, with
        // code 0. Leave(4) is reached only if it does not.
        platform::Headless_Input("close\n");
        Keyboard::Check();
        Leave(4);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}

TEST(MainWindow, OutOfMemoryWithoutAScreenShowsASystemBoxAndExitsWith255)
{
    GameDir game;
    const auto child = [&] {
        Prepare_Child(game);
        Reserve_Emergency_Memory();
        // No window or screen mode has been set up, so the handler has only the system's box for
        // its message. It must end the process itself, with 255.
        Memory_Error_Handler = Out_Of_Memory_Abort;
        // What Alloc_Block does when the system has no block to give.
        Memory_Error_Handler();
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(255), "Error - out of memory");
}

// With the screen and the fonts up, the game's own box is shown and nothing else.
TEST(MainWindow, OutOfMemoryOnAScreenShowsTheGamesBox)
{
    GameDir game;
    const auto child = [&] {
        // If the box waited for a key that never came, the alarm would kill the child after 60
        // seconds, and the test would fail instead of hanging.
        alarm(60);
        Prepare_Child(game);
        // HXLOCAL.MIX is opened by its bare name below, and no WinMain has run here to choose the
        // directory.
        platform::Set_Current_Directory(game.Dir.Path().c_str());
        if (!Make_Main_Window(1, 640, 400) || !Enter_Screen_Mode(640, 400, 8)) Leave(2);
        VisiblePage.Init(640, 400, nullptr, 0, GBC_VISIBLE);
        HiddenPage.Init(640, 400, nullptr, 0, 0);
        VisiblePageView.Attach(&VisiblePage, 0, 0, 640, 400);
        HiddenPageView.Attach(&HiddenPage, 0, 0, 640, 400);
        MixArchive* local = new MixArchive("HXLOCAL.MIX");
        local->Cache();
        // The fonts come out of the archive, so it has to be registered first. Without Font8Point
        // the game's own box could not be drawn.
        Load_Fonts();
        if (!Font8Point) Leave(3);
        // The key is queued before the error, because the handler does not return and nothing
        // could press it later.
        platform::Headless_Input("press RETURN\n");
        Reserve_Emergency_Memory();
        Memory_Error_Handler = Out_Of_Memory_Abort;
        Memory_Error_Handler();
    };
    // The anchors make this line the whole of stderr, so a second message from the system's box
    // would fail the test.
    EXPECT_EXIT(child(), testing::ExitedWithCode(255), "^Error - out of memory\\.\n$");
}

TEST(ProgramStart, UnderXvfbTheTitleShowsAndAScriptedCloseExitsZero)
{
    testsupport::PrivateDisplay display;
    if (!display.Ready()) GTEST_SKIP() << "no Xvfb";
    GameDir game;
    // The real executable is copied into the game folder so that it stands beside its data there.
    std::filesystem::copy_file(KORVANE_PATH, game.Program());
    game.Dir.Write("play.txt", std::string(NEW_CAMPAIGN));
    game.Dir.Write("close.txt", "close\n");
    const auto run = [&](const char* script) {
        // A separate process shares no settings with the test, so everything Prepare_Child would
        // set goes through environment variables. The script's name is the only thing that differs
        // between the two runs.
        testsupport::Child child(
            game.Program(), {},
            {"DISPLAY=" + display.Display(), "KORVANE_VIDEO=sdl", "KORVANE_AUDIO=off", "KORVANE_CLOCK=manual",
             "KORVANE_WINDOWED=1", "KORVANE_FRAMES=1", "KORVANE_INPUT=" + game.Dir.Path(script),
             "KORVANE_CAPTURE=" + game.Dir.Path("captures")});
        return child.Wait(60);
    };
    EXPECT_EQ(run("play.txt"), 0);
    bool title = false;
    if (std::filesystem::exists(game.Dir.Path("captures"))) {
        for (const auto& entry : std::filesystem::directory_iterator(game.Dir.Path("captures"))) {
            std::vector<uint8_t> rgb;
            // A capture that cannot be read or has another size is passed over, since one matching
            // title frame is enough.
            if (!Read_Png(entry.path().string(), rgb)) continue;
            // This pixel has colour 115, whose green is 140. Only green is compared, and the test
            // for more than 0 keeps black frames from counting.
            const size_t at = size_t(320) * TITLE_W + 60;  // beside the menu's panel
            const uint8_t index = Title_Pixels()[at];
            title = title || (rgb[at * 3 + 1] > 0 && std::abs(rgb[at * 3 + 1] - Title_Palette()[index * 3 + 1]) <= 4);
        }
    }
    EXPECT_TRUE(title);
    // The window asked to close from outside ends the game at once.
    EXPECT_EQ(run("close.txt"), 0);
}

}  // namespace
