/*
 * Plays small generated movies on a plain memory page and checks the picture, palette and flags
 * that Show_Movie leaves, then covers table files, the switch of data discs and the hooks filled
 * at start-up. A test writes a movie, with or without its tables, into its working folder. The
 * movie's palettes go through the installed hooks and take the loaded tables in turn, and the
 * frames are widened from 320 to 640 through the current one. The expected picture thus depends on
 * which palette came last before the final frame. The player's state is global, so the fixture
 * resets it between tests.
 */
#include "code/shell/gameframe.h"
#include "code/shell/mainloop.h"
#include "code/shell/movie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "code/shell/colorpair.h"
#include "code/shell/globals.h"
#include "code/shell/mpscore.h"
#include "code/shell/pending.h"
#include "code/shell/picture.h"
#include "code/shell/score.h"
#include "code/shell/startup.h"
#include "code/shell/theme.h"
#include "library/globals.h"
#include "library/keyboard.h"
#include "library/misc.h"
#include "library/mix.h"
#include "library/shell.h"
#include "library/video/drawbuff.h"
#include "library/video/mouse.h"
#include "library/video/palette.h"
#include "tests/support/tempdir.h"
#include "tools/mix_writer.h"
#include "tools/simrun/runner.h"
#include "tools/vqa_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Eight block patterns moving one block a frame.
Bytes Frame(int frame)
{
    // Indices run from 1 to 1 + 48 + 64 + 7 = 120, never 0. A 0 on the screen can thus come only
    // from an empty line, the last column, a blend or clearing.
    Bytes pixels(320 * 200);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            pixels[size_t(y * 320 + x)] = uint8_t(1 + (x % 4) * 16 + (y % 2) * 64 + (x / 4 + y / 2 + frame) % 8);
        }
    }
    return pixels;
}

// Makes 768 values within 0 to 63, a different run for each seed: seed 1 begins 11, 15, 19 and
// seed 2 begins 22, 27, 32.
Bytes Palette(int seed)
{
    Bytes palette(768);
    for (int i = 0; i < 768; ++i) palette[size_t(i)] = uint8_t((i * (seed + 3) + seed * 11) % 64);
    return palette;
}

// The frame as the screen shows it doubled through the table: each row on an
// even line, its pixels followed by the pair entry, the last by 0.
void Expect_Doubled(const Bytes& frame, const uint8_t* table)
{
    for (int y = 0; y < 400; ++y) {
        const uint8_t* line = VisiblePage.Offset + y * 640;
        for (int x = 0; x < 640; ++x) {
            uint8_t want = 0;
            if (y % 2 == 0) {
                const uint8_t* row = frame.data() + y / 2 * 320;
                const int sx = x / 2;
                want = x % 2 == 0 ? row[sx] : sx == 319 ? 0 : table[row[sx] + 256 * row[sx + 1]];
            }
            ASSERT_EQ(line[x], want) << "line " << y << " column " << x;
        }
    }
}

// Unfolds the stored triangle of one palette into the full square that the lookup uses, behind the
// file's four-byte count.
Bytes Table_Of(const Bytes& tables, int index)
{
    Bytes table(COLOR_PAIR_TABLE_SIZE);
    const uint8_t* row = tables.data() + 4 + size_t(index) * MOVIE_TABLE_TRIANGLE;
    // Row r holds r + 1 entries, and r is already raised when it is added, so the pointer lands on
    // the next row. The rows of one table add up to 256 * 257 / 2 = 32896 bytes.
    for (int r = 0; r < 256; ++r, row += r) {
        for (int c = 0; c <= r; ++c) table[size_t(r * 256 + c)] = table[size_t(c * 256 + r)] = row[c];
    }
    return table;
}

int Posted_Escapes = 0;
// Takes the palette slot of the movie hooks and posts one ESC while the movie is already running,
// at its first palette. It then passes the palette on, so that the movie goes on as usual if the
// key is not heeded.
void Escape_At_First_Palette(const uint8_t* palette, int32_t length, int32_t slow)
{
    if (Posted_Escapes++ == 0) Keyboard::Queue.Put(KEY_VK_BIT | 0x1B);
    Set_Palette_Deferred(palette, length, slow);
}

// The visible page is ordinary memory here, so the tests read its pixels through Offset without
// locking it.
class Movies : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.Entered());
        VisiblePage.Init(640, 400, nullptr, 0, 0);
        // A filling other than 0, so that a page left alone can be told from one that was cleared.
        VisiblePage.Clear(0x55);
        VisiblePageView.Attach(&VisiblePage, 0, 0, 640, 400);
        MovieBuffer = new DrawBuffer(320, 200, nullptr, 320 * 200);
        KeptFocus = GameInFocus;
        GameInFocus = 1;
        KeptHooks = Current_Movie_Shell_Hooks();
        Install_Movie_Shell_Hooks(MovieShellHooks{Set_Palette_Deferred, Set_Movie_Palette});
        Keyboard::Clear();
        Posted_Escapes = 0;
    }
    void TearDown() override
    {
        Install_Movie_Shell_Hooks(KeptHooks);
        delete MovieBuffer;
        MovieBuffer = nullptr;
        VisiblePageView = ViewPort();
        GameInFocus = KeptFocus;
        MovieEscapeAllowed = 1;
        MovieNoFadeOnce = false;
        MovieAborted = false;
        // Tests point this at palettes of their own, which no longer exist by now.
        ColorPairPalette = nullptr;
        ColorPairStale = 0;
        // Loading adds to the tables already held, so leftovers would shift the table each palette
        // gets in the next test.
        Free_Movie_Palette_Tables();
        Keyboard::Clear();
    }
    // MOVIE.VQA of four frames, palettes at frames 0 and 2, and its tables.
    Bytes Write_Movie(const char* name, bool tables, int palettes = 2)
    {
        VqaMovieSpec spec;
        spec.Width = 320;
        spec.Height = 200;
        for (int f = 0; f < 4; ++f) spec.Frames.push_back(Frame(f));
        // One entry a frame; an empty one means no palette change there. With two palettes, frames
        // 0 and 1 use the first and frames 2 and 3 the second.
        spec.Palettes.resize(4);
        spec.Palettes[0] = Palette(1);
        if (palettes > 1) spec.Palettes[2] = Palette(2);
        VqaMovie movie;
        std::string error;
        EXPECT_TRUE(Make_Vqa_Movie(spec, movie, error)) << error;
        Dir.Write(std::string(name) + ".VQA", movie.File);
        const Bytes vqp = Make_Movie_Tables(spec);
        // The tables are returned in either case, so a test can compare against them whether or
        // not the player finds the file.
        if (tables) Dir.Write(std::string(name) + ".VQP", vqp);
        return vqp;
    }

    testsupport::WorkingDir Dir;
    int32_t KeptFocus = 1;
    MovieShellHooks KeptHooks{};
};

TEST_F(Movies, FramesAreShownDoubledThroughTheMoviesTables)
{
    const Bytes tables = Write_Movie("MOVIE", true);
    ASSERT_EQ(tables.size(), 4u + 2u * MOVIE_TABLE_TRIANGLE);
    MouseCursor cursor(nullptr, 0, 0);
    // Compared again after the movie: whatever the player does to the cursor while it runs must be
    // balanced at the end.
    const int32_t hidden = Cursor_State();
    Show_Movie("MOVIE", 255, false);
    EXPECT_FALSE(MovieAborted);
    EXPECT_EQ(Cursor_State(), hidden);
    // The last frame came after the second palette: the second table.
    Expect_Doubled(Frame(3), Table_Of(tables, 1).data());
    EXPECT_EQ(Movie_Palette_Table_Count(), 0);  // freed with the movie
    // Installed 6-bit and brightened by 15 percent.
    Bytes shown = Palette(2);
    Scale_Palette(shown.data(), 15, 15, 15, 63);
    EXPECT_EQ(Bytes(CurrentPalette, CurrentPalette + 768), shown);

    // A screen before it left its table stale: the movie's table still wins.
    const Bytes one = Write_Movie("ONE", true, 1);
    const Bytes screen = Palette(7);
    ColorPairPalette = screen.data();
    ColorPairStale = 1;
    Show_Movie("ONE", 255, false);
    Expect_Doubled(Frame(3), Table_Of(one, 0).data());

    // Cleared afterwards: a black screen and palette.
    Show_Movie("MOVIE", 255, true);
    EXPECT_EQ(std::count(VisiblePage.Offset, VisiblePage.Offset + 640 * 400, 0), 640 * 400);
    EXPECT_EQ(std::count(CurrentPalette, CurrentPalette + 768, 0), 768);
}

TEST_F(Movies, TheRunnerPlaysAMovieBeforeTheGame)
{
    const Bytes tables = Write_Movie("INTRO", true);
    std::string error;
    ASSERT_TRUE(Runner_Play_Movie("INTRO", error)) << error;
    Expect_Doubled(Frame(3), Table_Of(tables, 1).data());
    // Show_Movie returns nothing, so a missing file is reported by the runner, with false and a
    // message naming it.
    EXPECT_FALSE(Runner_Play_Movie("NONE", error));
    EXPECT_EQ(error, "no movie NONE.VQA");
}

TEST_F(Movies, WithoutTablesThePaletteIsBuiltRatherThanLeftCleared)
{
    Write_Movie("NOTABLE", false, 1);
    Show_Movie("NOTABLE", 255, false);
    Bytes shown = Palette(1);
    Scale_Palette(shown.data(), 15, 15, 15, 63);
    // The expected table is built here from the same brightened palette that the player installs.
    // The picture already on the page must match it.
    ColorPairPalette = shown.data();
    Build_Color_Pair_Table();
    Expect_Doubled(Frame(3), ColorPairTable);
    // No column of colour 0 between the pixels, which never use it.
    int zeros = 0;
    // Looks at columns 1 to 637 of the top line. Column 639 is left out because it is 0 by rule.
    for (int x = 1; x < 638; x += 2) zeros += VisiblePage.Offset[x] == 0;
    EXPECT_EQ(zeros, 0);
}

TEST_F(Movies, EscapeEndsAMovieOnlyWhileAllowed)
{
    const Bytes tables = Write_Movie("MOVIE", true);
    Install_Movie_Shell_Hooks(MovieShellHooks{Escape_At_First_Palette, Set_Movie_Palette});

    // With the flag at 0 the posted key is ignored and the movie runs on to its last frame.
    MovieEscapeAllowed = 0;
    Show_Movie("MOVIE", 255, false);
    EXPECT_FALSE(MovieAborted);
    Expect_Doubled(Frame(3), Table_Of(tables, 1).data());

    // Without this the count would stay above 0 from the first movie and no second ESC would be
    // posted.
    Posted_Escapes = 0;
    MovieEscapeAllowed = 1;
    Show_Movie("MOVIE", 255, false);
    // An aborted movie leaves the screen and the palette black although clearing was not asked
    // for.
    EXPECT_TRUE(MovieAborted);
    EXPECT_EQ(std::count(VisiblePage.Offset, VisiblePage.Offset + 640 * 400, 0), 640 * 400);
    EXPECT_EQ(std::count(CurrentPalette, CurrentPalette + 768, 0), 768);
}

TEST_F(Movies, AMissingMovieStillFadesAndGivesTheMouseBack)
{
    MouseCursor cursor(nullptr, 0, 0);
    const int32_t hidden = Cursor_State();
    // A palette with colours in it, so that the fade to black can be seen in CurrentPalette.
    Install_Palette(Palette(5).data());
    Show_Movie("NONE", 255, false);
    EXPECT_EQ(Cursor_State(), hidden);
    EXPECT_EQ(std::count(CurrentPalette, CurrentPalette + 768, 0), 768);
    EXPECT_EQ(std::count(VisiblePage.Offset, VisiblePage.Offset + 640 * 400, 0), 640 * 400);

    // Once without the fade; the flag lasts one movie.
    Install_Palette(Palette(5).data());
    VisiblePage.Clear(0x55);
    MovieNoFadeOnce = true;
    Show_Movie("NONE", 255, false);
    EXPECT_FALSE(MovieNoFadeOnce);
    EXPECT_EQ(Bytes(CurrentPalette, CurrentPalette + 768), Palette(5));
    EXPECT_EQ(VisiblePage.Offset[0], 0x55);

    // Nothing at all in a network game.
    GameType = 3;
    // A mark that any rebuilding or clearing of the table would be likely to overwrite; it must
    // outlast the call.
    ColorPairTable[5] = 9;
    Show_Movie("NONE", 255, false);
    // Set back at once, because the fixture's tear-down does not reset it.
    GameType = 0;
    EXPECT_EQ(ColorPairTable[5], 9);
}

// Tables of one value each: table i holds first + i everywhere.
Bytes Tables_File(uint32_t count, int tables, uint8_t first, size_t cut = 0)
{
    // The count is stored low byte first and given apart from the number of tables, so the header
    // can promise more than follows: 200 is written as C8 00 00 00 even with three tables behind
    // it.
    Bytes file{uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
    for (int i = 0; i < tables; ++i) file.insert(file.end(), MOVIE_TABLE_TRIANGLE, uint8_t(first + i));
    // Drops bytes from the end; a cut of 10 leaves the last table incomplete.
    file.erase(file.end() - std::ptrdiff_t(cut), file.end());
    return file;
}

// The number loaded is bounded by 100 and by the whole tables really present. A table cut short
// does not count, and a count that is itself cut gives 0.
TEST_F(Movies, TableFilesAreBoundedCutAndAppended)
{
    const struct {
        const char* what;
        Bytes file;
        int32_t loaded;
    } cases[] = {
        {"150 tables", Tables_File(150, 150, 0), 100},
        {"a count past the data", Tables_File(200, 3, 0), 3},
        {"the last table cut", Tables_File(3, 3, 0, 10), 2},
        {"a count cut", Bytes{3, 0}, 0},
        {"none", Tables_File(0, 0, 0), 0},
    };
    for (const auto& c : cases) {
        Dir.Write("T.VQP", c.file);
        EXPECT_EQ(Load_Movie_Palette_Tables("T.VQP"), c.loaded) << c.what;
        // Freed after each case, or the next result would include the tables of this one.
        Free_Movie_Palette_Tables();
    }
    EXPECT_EQ(Load_Movie_Palette_Tables("NONE.VQP"), 0);

    // A second movie's tables follow the first's, still 100 at most.
    Dir.Write("A.VQP", Tables_File(60, 60, 0));
    Dir.Write("B.VQP", Tables_File(60, 60, 100));
    EXPECT_EQ(Load_Movie_Palette_Tables("A.VQP"), 60);
    // The result is the total held, not the number just read: 40 of the 60 tables in B still fit.
    EXPECT_EQ(Load_Movie_Palette_Tables("B.VQP"), 100);

    // Each palette takes the next table; past the last its table is built.
    const Bytes palette = Palette(3);
    for (int i = 0; i < 100; ++i) {
        Set_Movie_Palette(palette.data());
        // Palette 59 takes the last table of A, value 59. Palette 60 takes the first of B, value
        // 100, and palette 99 its fortieth, value 139.
        const uint8_t want = uint8_t(i < 60 ? i : 100 + i - 60);
        ASSERT_EQ(std::count(ColorPairTable, ColorPairTable + COLOR_PAIR_TABLE_SIZE, want), COLOR_PAIR_TABLE_SIZE);
    }
    EXPECT_EQ(ColorPairStale, 0);
    // The 101st palette finds no table left. It marks the pair table stale and leaves a palette
    // equal to the current one to build from.
    Set_Movie_Palette(palette.data());
    EXPECT_EQ(ColorPairStale, 1);
    ASSERT_NE(ColorPairPalette, nullptr);
    EXPECT_EQ(Bytes(ColorPairPalette, ColorPairPalette + 768), Bytes(CurrentPalette, CurrentPalette + 768));
}

// Asking for a disc registers its three archives anew at the end of the list and looks for the
// themes again. Asking for the same disc twice must leave the objects as they are.
TEST(DataDiscs, ADiscAskedTwiceRegistersItsArchivesOnceAndLast)
{
    testsupport::WorkingDir dir;
    ASSERT_TRUE(dir.Entered());
    std::string error;
    for (const char* name : {"MOVIES.MIX", "GENERAL.MIX", "OTHER.MIX"}) {
        ASSERT_TRUE(Write_Mix(dir.Path(name), {{std::string(name) + ".TXT", {1}}}, error)) << error;
    }
    // Theme 0's file: a scan after the switch finds it.
    const std::string theme = ThemePlayer::File_Name(0);
    ASSERT_TRUE(Write_Mix(dir.Path("SCORES.MIX"), {{theme, {1}}}, error)) << error;
    const int32_t kept_disc = CurrentDataDisc;
    CurrentDataDisc = -1;
    MoviesArchive = new MixArchive("MOVIES.MIX");
    GeneralArchive = new MixArchive("GENERAL.MIX");
    ScoresArchive = new MixArchive("SCORES.MIX");
    // Made last, so it starts behind the other three. Finding it in front after the switch proves
    // that those were registered again.
    MixArchive* other = new MixArchive("OTHER.MIX");
    const ThemePlayer kept_music = Music;
    // Marked as absent, so that a true value later can only come from a scan made by the switch.
    Music.Present[0] = false;

    // Walks the global list in search order and notes only the four archives of this test, so any
    // others registered do not disturb the comparison.
    auto order = [] {
        std::vector<std::string> names;
        for (MixArchive* a = MixArchives; a; a = a->Next_Archive()) {
            const std::string name = a->File_Name();
            for (const char* ours : {"MOVIES.MIX", "GENERAL.MIX", "SCORES.MIX", "OTHER.MIX"}) {
                // Compares the end of the name, as a folder may stand before it. The length is
                // tested first because the unsigned subtraction would wrap for a shorter name.
                if (name.size() >= std::strlen(ours) && name.compare(name.size() - std::strlen(ours), std::string::npos, ours) == 0) {
                    names.push_back(ours);
                }
            }
        }
        return names;
    };
    // Negative numbers are answered with 1 but start no theme scan.
    EXPECT_EQ(Switch_Disc_Archives(-2), 1);
    EXPECT_EQ(Switch_Disc_Archives(-1), 1);
    EXPECT_FALSE(Music.Present[0]);
    EXPECT_EQ(Switch_Disc_Archives(0), 1);
    const std::vector<std::string> last = {"OTHER.MIX", "MOVIES.MIX", "GENERAL.MIX", "SCORES.MIX"};
    EXPECT_EQ(order(), last);
    EXPECT_TRUE(Music.Present[0]);
    MixArchive* movies = MoviesArchive;
    EXPECT_EQ(Switch_Disc_Archives(0), 1);
    // The same address shows that the second request did not replace the archive.
    EXPECT_EQ(MoviesArchive, movies);
    EXPECT_EQ(CurrentDataDisc, 0);
    // A different number registers again, and the unchanged order shows that no duplicates pile
    // up.
    EXPECT_EQ(Switch_Disc_Archives(1), 1);
    EXPECT_EQ(order(), last);

    delete other;
    // Deleted through the globals, since the switch may have put new objects in place of those
    // made above.
    delete MoviesArchive;
    delete GeneralArchive;
    delete ScoresArchive;
    MoviesArchive = GeneralArchive = ScoresArchive = nullptr;
    CurrentDataDisc = kept_disc;
    Music = kept_music;
}

TEST(ShellStartUp, FillsTheLibrarySlotsAndTheFrontEndsMovies)
{
    // Copies, so Start_Up_Shell cannot change what is put back at the end.
    const ShellHooks kept = Current_Shell_Hooks();
    const MovieShellHooks kept_movie = Current_Movie_Shell_Hooks();
    Start_Up_Shell();
    const ShellHooks& now = Current_Shell_Hooks();
    EXPECT_EQ(now.Fatal_Error, &Show_Fatal_Error);
    EXPECT_EQ(now.Switch_Data_Disc_Archives, &Switch_Disc_Archives);
    // Prog_End and Debug_Print are not the shell's to fill, so they must keep what they held
    // before.
    EXPECT_EQ(now.Prog_End, kept.Prog_End);
    EXPECT_EQ(now.Call_Back, &Game_Call_Back);
    EXPECT_EQ(now.Debug_Print, kept.Debug_Print);
    EXPECT_EQ(Current_Movie_Shell_Hooks().Set_Palette_Deferred, &Set_Palette_Deferred);
    EXPECT_EQ(Current_Movie_Shell_Hooks().Set_Movie_Palette, &Set_Movie_Palette);
    EXPECT_EQ(FrontEnd.Show_Movie, &Show_Movie);
    EXPECT_EQ(FrontEnd.Score_Screen, &Show_Score_Screen);
    EXPECT_EQ(FrontEnd.Network_Score_Screen, &Multiplayer_Score_Screen);
    EXPECT_EQ(FrontEnd.Fade_To_Game_Palette, &Fade_To_Game_Palette);
    EXPECT_EQ(FrontEnd.Wait_Tick, &Wait_One_Tick);
    EXPECT_EQ(FrontEnd.Exit_Program, &Exit_Program);
    // The fatal error's message goes to the console (the library then ends
    // the program with 255).
    ::testing::internal::CaptureStdout();
    // Called directly, the hook prints the message with a line end and returns, so the test can go
    // on.
    now.Fatal_Error("Fichier X.MIX");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Fichier X.MIX\n");
    // The checks above are all EXPECT, which do not leave the test, so the hooks are put back even
    // after a failure.
    Install_Shell_Hooks(kept);
    Install_Movie_Shell_Hooks(kept_movie);
}

}  // namespace
