/*
 * Checks how movie settings and file names are read from INI text. Get_Movie_Ini_String and
 * Get_Movie_Ini_Int look up single keys, Read_Config fills a MovieConfig from the file the VQACFG
 * variable names, and Build_Movie_File_Name turns a movie number into a path. Each test writes its
 * own INI files into a temporary directory.
 */
#include "library/movie/vqaconfig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "library/movie/vqa.h"
#include "tests/support/tempdir.h"

namespace {

TEST(MovieConfigFile, ValuesSectionsAndDefaults)
{
    testsupport::TempDir dir;
    dir.Write("SCENES.INI",
              "[Other]\nKey=other\n[Player]\n; Key=comment\nKeyLonger=no\nKey  =  12  \nEmpty=\nNoEquals\n"
              "[Next]\nKey=next");
    const std::string file = dir.Path("SCENES.INI");
    char buffer[16];
    // Blanks around the key and the value are dropped. The commented Key and KeyLonger must not
    // match, and the length leaves out the terminator.
    EXPECT_EQ(Get_Movie_Ini_String("Player", "Key", "dflt", buffer, 16, file.c_str()), 2);
    EXPECT_STREQ(buffer, "12");
    EXPECT_EQ(Get_Movie_Ini_Int("player", "KEY", 5, file.c_str()), 12);
    EXPECT_EQ(Get_Movie_Ini_String("Player", "Missing", "dflt", buffer, 16, file.c_str()), 4);
    EXPECT_STREQ(buffer, "dflt");
    // A key of another section only.
    EXPECT_EQ(Get_Movie_Ini_String("Other", "KeyLonger", "dflt", buffer, 16, file.c_str()), 4);
    EXPECT_EQ(Get_Movie_Ini_String("Player", "NoEquals", "dflt", buffer, 16, file.c_str()), 4);
    // A key with an empty value is present, so the result is 0 and not the default's length.
    EXPECT_EQ(Get_Movie_Ini_String("Player", "Empty", "dflt", buffer, 16, file.c_str()), 0);
    // The last line has no line end and keeps all of its value.
    EXPECT_EQ(Get_Movie_Ini_String("Next", "Key", "", buffer, 16, file.c_str()), 4);
    EXPECT_STREQ(buffer, "next");
    // Cut to the buffer, and the length is what was copied.
    EXPECT_EQ(Get_Movie_Ini_String("Player", "Key", "", buffer, 2, file.c_str()), 1);
    EXPECT_STREQ(buffer, "1");
    // The size counts the terminator, so 5 leaves room for four characters.
    EXPECT_EQ(Get_Movie_Ini_String("Player", "Missing", "long default", buffer, 5, file.c_str()), 4);
    EXPECT_STREQ(buffer, "long");
    EXPECT_EQ(Get_Movie_Ini_Int("Player", "Key", 5, dir.Path("NONE.INI").c_str()), 5);

    char text[] = "value \t\r\n";
    Trim_Trailing_Blanks(text);
    EXPECT_STREQ(text, "value");
}

TEST(MovieConfigFile, PlayerSettingsFromTheNamedFile)
{
    testsupport::TempDir dir;
    dir.Write("MINE.INI",
              "[Player]\nFrameRate=10\nDrawRate=30\nAudioRate=11025\nPort=220\nIRQ=7\nSingleStep=1\n"
              "SlowPalette=true\nSoundEnabled=True");
    setenv("VQACFG", dir.Path("MINE.INI").c_str(), 1);
    MovieConfig config;
    EXPECT_EQ(MoviePlayer::Read_Config(&config), 0);
    unsetenv("VQACFG");
    EXPECT_EQ(config.FrameRate, 10);
    // Any draw rate but "Variable" becomes the file's frame rate at open.
    EXPECT_EQ(config.DrawRate, 0);
    EXPECT_EQ(config.SoundRate, 11025);
    // Port is read as hexadecimal, while the rates are decimal.
    EXPECT_EQ(config.SoundPort, 0x220);
    EXPECT_EQ(config.SoundIrq, 7);
    EXPECT_EQ(config.SoundDma, -1);
    // Both 1 and true, in either case, switch an option on.
    EXPECT_EQ(config.OptionFlags, MOVIE_OPTION_SOUND | MOVIE_OPTION_SINGLE_STEP | MOVIE_OPTION_SLOW_PALETTE);
    EXPECT_EQ(config.DrawFlags, MOVIE_DRAW_NO_SKIP);
    EXPECT_EQ(config.SoundBufferSize, 32768);
    EXPECT_EQ(config.SoundBlockSize, 2048);
    EXPECT_EQ(config.SoundCard, 0xFFFF);
    EXPECT_EQ(config.FrameBuffers, 6);
    EXPECT_EQ(config.VideoMode, 0);

    dir.Write("QUIET.INI", "[Player]\nSoundEnabled=no\n");
    setenv("VQACFG", dir.Path("QUIET.INI").c_str(), 1);
    // The same structure is filled again, so values from the first file must not survive: the
    // flags fall to 0 and the port to -1.
    MoviePlayer::Read_Config(&config);
    unsetenv("VQACFG");
    EXPECT_EQ(config.OptionFlags, 0);
    EXPECT_EQ(config.DrawRate, -1);
    EXPECT_EQ(config.SoundPort, -1);
}

TEST(MovieConfigFile, SceneFileNames)
{
    testsupport::TempDir dir;
    dir.Write("SCENES.INI",
              "[Path]\nRoot=C:\\MOVIES\nVQA=VQA\\\nPAL=PALS\n[Common]\nName=INTROS\n"
              "[Scenes]\nScene1=INTRO,0,9\nScene2= WORLD , 100 , 104 , WORLD\n");
    const std::string file = dir.Path("SCENES.INI");
    char name[64];
    // Movie numbers run on through the scenes: INTRO with 0 to 9 takes the first ten, so number 12
    // is the third of WORLD, 100 + 2. Number 15 is past the last.
    ASSERT_EQ(Build_Movie_File_Name(file.c_str(), 12, "VQA", name, 64), 0);
    EXPECT_STREQ(name, "C:\\MOVIES\\VQA\\WORLD0102.VQA");
    ASSERT_EQ(Build_Movie_File_Name(file.c_str(), 3, "VQA", name, 64), 0);
    EXPECT_STREQ(name, "C:\\MOVIES\\VQA\\INTRO0003.VQA");
    // The palette name is the scene's fourth field, without a number. INTRO has none, so asking
    // for its palette fails.
    ASSERT_EQ(Build_Movie_File_Name(file.c_str(), 12, "pal", name, 64), 0);
    EXPECT_STREQ(name, "C:\\MOVIES\\PALS\\WORLD.PAL");
    EXPECT_EQ(Build_Movie_File_Name(file.c_str(), 3, "PAL", name, 64), -1);
    EXPECT_EQ(Build_Movie_File_Name(file.c_str(), 15, "VQA", name, 64), -1);
    ASSERT_EQ(Build_Movie_File_Name(file.c_str(), 7, "VQG", name, 64), 0);
    EXPECT_STREQ(name, "C:\\MOVIES\\INTR0007.VQG");
    // A name that does not fit the output.
    EXPECT_EQ(Build_Movie_File_Name(file.c_str(), 12, "VQA", name, 20), -1);

    dir.Write("BAD.INI", "[Scenes]\nScene1=INTRO,9,0\n");
    // A range that runs backwards, or has no end, is refused.
    EXPECT_EQ(Build_Movie_File_Name(dir.Path("BAD.INI").c_str(), 0, "VQA", name, 64), -1);
    dir.Write("SHORT.INI", "[Scenes]\nScene1=INTRO,9\n");
    EXPECT_EQ(Build_Movie_File_Name(dir.Path("SHORT.INI").c_str(), 0, "VQA", name, 64), -1);
}

}  // namespace
