/*
 * Runs the writer commands inside the test on files in a temporary folder and checks that the
 * library's players get the same pictures back. The raw frames are written end to end into one
 * file, and each command packs them into a movie or an animation. The movie is then played from
 * memory through Memory_Io, with Keep collecting the frames it draws, while the animation is
 * opened from disk. Bad arguments are tried last, for their exit codes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "library/globals.h"
#include "library/misc.h"
#include "library/movie/qsa.h"
#include "library/movie/vqa.h"
#include "library/video/drawbuff.h"
#include "tests/support/tempdir.h"
#include "tests/tools/movie/movie_fixture.h"
#include "tools/qsa_writer.h"
#include "tools/vqa_writer.h"

namespace {

using namespace moviefixture;

// The words are taken by value because argv needs writable characters that live through the call.
// No program name comes first and no null ends the list, so a command has to go by the count.
int Run_Command(int (*command)(int, char**), std::vector<std::string> words)
{
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    return command(int(argv.size()), argv.data());
}

std::vector<Bytes> Frames_Seen;
int32_t Keep(uint8_t* image, int32_t)
{
    // A call without an image is passed over. The 16 * 8 bytes are the frame size of the test
    // below, so a movie of another size needs another count.
    if (image) Frames_Seen.emplace_back(image, image + 16 * 8);
    return 0;
}

TEST(MovieCommands, WriteWhatThePlayersRead)
{
    testsupport::TempDir dir;
    const std::vector<Bytes> frames = Make_Frames(16, 8, 2, 5);
    Bytes all;
    for (const Bytes& frame : frames) all.insert(all.end(), frame.begin(), frame.end());
    dir.Write("FRAMES", all);
    dir.Write("GAME.PAL", Make_Palette(4));

    ASSERT_EQ(Run_Command(Vqa_Command, {dir.Path("FRAMES"), dir.Path("M.VQA"), "--size", "16x8", "--parts", "2",
                                        "--palette", dir.Path("GAME.PAL"), "--tables"}),
              0);
    // Beside it, the table of its one palette as the library builds it.
    const std::string tables = dir.Read("M.VQP");
    // Four bytes come first, then row r holds r + 1 entries: 1 + 2 + ... + 256 = 32896.
    ASSERT_EQ(tables.size(), 4u + 256u * 257u / 2u);
    EXPECT_EQ(tables.substr(0, 4), std::string("\1\0\0\0", 4));
    const Bytes palette = Make_Palette(4);
    // Building overwrites the library's global table, so its contents are saved here and copied
    // back once the result has been taken.
    const Bytes kept(ColorPairTable, ColorPairTable + sizeof ColorPairTable);
    ColorPairPalette = palette.data();
    Build_Color_Pair_Table();
    ColorPairPalette = nullptr;
    const Bytes built(ColorPairTable, ColorPairTable + sizeof ColorPairTable);
    std::copy(kept.begin(), kept.end(), ColorPairTable);
    // The file holds only the lower triangle of the 256 x 256 table. Rows 0, 1 and 2 start at 4, 5
    // and 7, since the step adds the length of the row just compared.
    for (int r = 0, at = 4; r < 256; at += ++r) {
        ASSERT_EQ(tables.substr(size_t(at), size_t(r) + 1),
                  std::string(reinterpret_cast<const char*>(built.data()) + r * 256, size_t(r) + 1))
            << "row " << r;
    }
    const std::string text = dir.Read("M.VQA");
    Reset_Files();
    Files().Files["M.VQA"] = Bytes(text.begin(), text.end());
    MoviePlayer* player = MoviePlayer::Create();
    player->Set_IO_Handler(Memory_Io);
    MovieConfig config;
    MoviePlayer::Default_Config(&config);
    config.VideoMode = 0;
    config.DrawFlags = MOVIE_DRAW_BUFFER;
    config.OptionFlags = MOVIE_OPTION_SINGLE_STEP;
    config.DrawerCallback = Keep;
    config.ImageWidth = config.ImageHeight = -1;
    ASSERT_EQ(player->Open("M.VQA", &config), 0);
    EXPECT_EQ(player->Play(0), -1);
    MoviePlayer::Destroy(player);
    EXPECT_EQ(Frames_Seen, frames);

    ASSERT_EQ(Run_Command(Qsa_Command, {dir.Path("FRAMES"), dir.Path("A.QSA"), "--size", "16x8", "--at", "2,1"}), 0);
    QSAAnimation* animation = Open_QSA_Animation(dir.Path("A.QSA").c_str(), nullptr, 0, 0, nullptr);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(Get_QSA_Frame_Count(animation), 5);
    EXPECT_EQ(Get_QSA_Y(animation), 1);
    DrawBuffer page(20, 10, nullptr, 0);
    EXPECT_EQ(Draw_QSA_Frame(animation, page, 3, 0, 0), 1);
    page.Lock();
    // The animation was written with --at 2,1, so pixel (5, 6) of the frame lands at (7, 7) on the
    // page.
    EXPECT_EQ(page.Get_Pixel(2 + 5, 1 + 6), frames[3][6 * 16 + 5]);
    page.Unlock();
    Close_QSA_Animation(animation);

    // A missing size gives 2. The other two sizes give 1: the 640 bytes of frames do not divide
    // into pictures of 96 or 9 bytes.
    EXPECT_EQ(Run_Command(Vqa_Command, {dir.Path("FRAMES"), dir.Path("X.VQA")}), 2);
    EXPECT_EQ(Run_Command(Vqa_Command, {dir.Path("FRAMES"), dir.Path("X.VQA"), "--size", "16x6"}), 1);
    EXPECT_EQ(Run_Command(Qsa_Command, {dir.Path("FRAMES"), dir.Path("X.QSA"), "--size", "3x3"}), 1);
    EXPECT_FALSE(dir.Exists("X.VQA"));
}

}  // namespace
