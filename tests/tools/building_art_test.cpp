// The building art writer: what each file holds, read back through the
// game's shape decoder, and the command that writes the archive.
#include "tools/building_art.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/video/shape.h"
#include "tests/support/tempdir.h"
#include "tools/mix_writer.h"

namespace {

// Matches the name exactly, case included, and points into the caller's vector, so the result is
// good only while that vector stays unchanged. Null for a missing name is what the absence checks
// look for.
const MixMember* Member(const std::vector<MixMember>& members, const std::string& name)
{
    for (const MixMember& member : members) {
        if (member.Name == name) return &member;
    }
    return nullptr;
}

// The frame number the decoded frame's first drawn pixel names; -1 when it
// does not decode, -2 when it draws nothing.
int Frame_Read(const MixMember& member, int frame)
{
    const void* file = member.Data.data();
    // Sized from the file's own header and zero-filled, one byte a pixel.
    std::vector<uint8_t> pixels(size_t(Get_Shape_File_Width(file)) * Get_Shape_File_Height(file));
    if (Decode_Frame(file, int32_t(member.Data.size()), uint16_t(frame), pixels.data()) < 0) return -1;
    for (uint8_t pixel : pixels) {
        // The scan goes row by row from the top left and the first nonzero pixel decides. A colour
        // that names no frame gives -1 here too.
        if (pixel) return Building_Frame_Of_Colour(pixel);
    }
    return -2;
}

TEST(BuildingArt, FrameColoursNameEveryFrameAndAvoidTheDrawnColours)
{
    // The byte values less 0, 4 and the sixteen from 176 to 191 leave 238, which frames 0 to 237
    // use up. Reading each colour back to its own frame also proves that no two frames share one.
    for (int frame = 0; frame <= 237; ++frame) {
        const uint8_t colour = Building_Frame_Colour(frame);
        EXPECT_NE(colour, 0);
        EXPECT_NE(colour, 4);
        EXPECT_FALSE(colour >= 176 && colour <= 191) << frame;
        EXPECT_EQ(Building_Frame_Of_Colour(colour), frame);
    }
    EXPECT_EQ(Building_Frame_Of_Colour(0), -1);
    EXPECT_EQ(Building_Frame_Of_Colour(180), -1);
}

TEST(BuildingArt, FilesAsTheGameLaysThemOut)
{
    BuildingArtOptions options;
    options.Theater = 2;
    // Build-up frames by type: NUKE's 25 become the frames of NUKEMAKE.SHP, and SILO's 0 means no
    // file. FACT is not listed, and its build-up is expected with 10 frames.
    options.BuildUpCounts = {{"NUKE", 25}, {"GTWR", 100}, {"SILO", 0}};
    std::vector<MixMember> members;
    std::string error;
    ASSERT_TRUE(Make_Building_Art(options, members, error)) << error;

    struct Case {
        const char* Name;
        int Frames;
        int Width, Height;
    };
    // Name, frame count, then width and height in pixels. Theater 2 is the one whose own images
    // end in .TEM.
    const Case cases[] = {
        {"WEAP.SHP", 3, 72, 72},       {"WEAP2.SHP", 21, 72, 72},    {"GUN.SHP", 129, 24, 24},
        {"SAM.SHP", 128, 48, 24},      {"PROC.SHP", 61, 72, 72},     {"AFLD.SHP", 33, 96, 48},
        {"HAND.SHP", 3, 48, 72},       {"V01.TEM", 3, 48, 48},       {"V19.SHP", 29, 24, 24},
        {"V23.TEM", 7, 24, 24},        {"V37.TEM", 3, 96, 48},       {"NUKEMAKE.SHP", 25, 48, 48},
        {"GTWRMAKE.SHP", 100, 24, 24}, {"FACTMAKE.SHP", 10, 72, 48}, {"NUKEICNH.SHP", 1, 64, 48},
        {"NUK2ICNH.TEM", 1, 64, 48},   {"SBAGICNH.TEM", 1, 64, 48},  {"HQICNH.TEM", 1, 64, 48},
    };
    for (const Case& c : cases) {
        const MixMember* member = Member(members, c.Name);
        // Stops the whole test, because the next line reads through the pointer.
        ASSERT_NE(member, nullptr) << c.Name;
        const void* file = member->Data.data();
        EXPECT_EQ(Get_Shape_File_Count(file), c.Frames) << c.Name;
        EXPECT_EQ(Get_Shape_File_Width(file), c.Width) << c.Name;
        EXPECT_EQ(Get_Shape_File_Height(file), c.Height) << c.Name;
        // The first and last frames must show their own numbers and the one after must not decode.
        // For WEAP.SHP, with 3 frames, frame 0 reads 0, frame 2 reads 2 and frame 3 reads -1.
        EXPECT_EQ(Frame_Read(*member, 0), 0) << c.Name;
        EXPECT_EQ(Frame_Read(*member, c.Frames - 1), c.Frames - 1) << c.Name;
        EXPECT_EQ(Frame_Read(*member, c.Frames), -1) << c.Name;
    }
    // Not made: the theater's images as .SHP, V19 from the theater, a
    // build-up of no frames, icons of types that are never offered, and the
    // walls' images, which the overlay writer makes.
    for (const char* absent : {"V01.SHP", "V19.TEM", "SILOMAKE.SHP", "FACTICNH.SHP", "V01ICNH.TEM", "SBAG.SHP",
                               "SBAGMAKE.SHP", "WEAP.TEM", "V01MAKE.SHP"}) {
        EXPECT_EQ(Member(members, absent), nullptr) << absent;
    }

    // Without a theater only the .SHP files.
    std::vector<MixMember> plain;
    ASSERT_TRUE(Make_Building_Art(BuildingArtOptions{}, plain, error)) << error;
    EXPECT_EQ(Member(plain, "V01.TEM"), nullptr);
    EXPECT_EQ(Member(plain, "NUKEICNH.TEM"), nullptr);
    EXPECT_NE(Member(plain, "V19.SHP"), nullptr);
}

// Taken by value because argv needs writable characters; the pointers hold until the call returns.
// There is no program name in front: the first word is the archive's path, and an empty list gives
// a count of 0.
int Run_Command(std::vector<std::string> words)
{
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    return Building_Art_Command(int(argv.size()), argv.data());
}

TEST(BuildingArt, CommandWritesTheArchiveAndRefusesBadArguments)
{
    testsupport::TempDir dir;
    // Both forms of --make are accepted together, a bare number and one for a named type.
    EXPECT_EQ(Run_Command({dir.Path("ART.MIX"), "--theater", "1", "--make", "20", "--make", "NUKE=5"}), 0);
    const std::string bytes = dir.Read("ART.MIX");
    std::vector<MixListing> entries;
    int32_t body = 0;
    std::string error;
    ASSERT_TRUE(Parse_Mix(std::vector<uint8_t>(bytes.begin(), bytes.end()), entries, body, error)) << error;
    bool jungle = false;
    // The listing is searched by id, so the wanted name is turned into its id first. Theater 1
    // gives the .JUN ending.
    for (const MixListing& entry : entries) jungle |= entry.Id == Mix_Name_Id("V01.JUN");
    EXPECT_TRUE(jungle);

    // Except in the empty list, the path is a good one, so the refusal must come from what follows
    // it: a theater of 4, a count that is no number, a count of 300 and an unknown option.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {},
             {dir.Path("X.MIX"), "--theater", "4"},
             {dir.Path("X.MIX"), "--make", "NUKE=x"},
             {dir.Path("X.MIX"), "--make", "300"},
             {dir.Path("X.MIX"), "--frobnicate"},
         }) {
        EXPECT_EQ(Run_Command(bad), 2);
    }
}

}  // namespace
