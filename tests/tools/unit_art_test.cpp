/*
 * Checks the unit shapes in two ways: the finished files must have the frame counts and sizes
 * listed here, and the colours of a frame must give its number back. Key and fill colour together
 * encode the number, so a picture on the screen can be traced to the frame it came from.
 */
#include "tools/unit_art.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "library/video/shape.h"

namespace {

TEST(UnitArt, EveryFileHoldsTheFramesTheDrawingReaches)
{
    std::vector<MixMember> members;
    std::string error;
    ASSERT_TRUE(Make_Unit_Art(members, error)) << error;
    std::map<std::string, const MixMember*> files;
    for (const MixMember& member : members) files[member.Name] = &member;
    struct Frames {
        std::string Name;
        int Count, Width, Height;
    };
    for (const Frames& c : {Frames{"HARV.SHP", 68, 48, 48}, Frames{"APC.SHP", 37, 24, 24},
                            Frames{"MLRS.SHP", 128, 26, 26}, Frames{"BOAT.SHP", 192, 46, 18},
                            Frames{"TRIC.SHP", 196, 48, 48}, Frames{"STEG.SHP", 198, 48, 48},
                            Frames{"WAKE.SHP", 12, 12, 6}, Frames{"FLAGFLY.SHP", 14, 24, 24},
                            Frames{"MCVICNH.SHP", 1, 64, 48}}) {
        // Testing the count first keeps the index below from adding a null entry and reading
        // through it.
        ASSERT_EQ(files.count(c.Name), 1u) << c.Name;
        const uint8_t* data = files[c.Name]->Data.data();
        EXPECT_EQ(Get_Shape_File_Count(data), c.Count) << c.Name;
        EXPECT_EQ(Get_Shape_File_Width(data), c.Width) << c.Name;
        EXPECT_EQ(Get_Shape_File_Height(data), c.Height) << c.Name;
    }
    // Only the types a factory makes have icons.
    EXPECT_EQ(files.count("LSTICNH.SHP"), 0u);
    EXPECT_EQ(files.count("TRICICNH.SHP"), 0u);
}

TEST(UnitArt, EachFramesColoursTellItsNumber)
{
    // Both ends of the range and a step across 128; 197 is the last of the 198 frames of STEG.SHP.
    for (int frame : {0, 1, 127, 128, 197}) {
        const uint8_t key = Unit_Frame_Key(frame);
        const uint8_t fill = Unit_Frame_Fill(frame);
        EXPECT_EQ(Unit_Frame_Number(key, fill), frame);
        // Clear of the shadow and the house colours the remap changes.
        for (uint8_t colour : {key, fill}) {
            EXPECT_TRUE(colour >= 16 && colour < 176) << frame;
        }
    }
    // Key 0 lies outside the colours 16 to 175 that frames use, so the pair names no frame.
    EXPECT_EQ(Unit_Frame_Number(0, 20), -1);
    const ShapeFileSource source = Unit_Art_Source("APC.SHP");
    ASSERT_EQ(source.Frames.size(), 37u);
    const std::vector<uint8_t>& last = source.Frames[36];
    EXPECT_EQ(last[0], 0);
    // Row 12 of a frame 24 wide: column 2 (byte 290) shows the key and column 21 (byte 309) the
    // fill. The corner at byte 0 stays empty.
    EXPECT_EQ(Unit_Frame_Number(last[12 * 24 + 2], last[12 * 24 + 21]), 36);
    EXPECT_TRUE(Unit_Art_Source("NOTHING.SHP").Frames.empty());
}

}  // namespace
