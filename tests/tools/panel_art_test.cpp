/*
 * Makes the panel art in memory and checks the frame count and size of its shape files, then the
 * coding that lets a test read a frame number back from a pixel. The drawing colours and the
 * clock's table are checked against the same helpers.
 */
#include "tools/panel_art.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "library/video/shape.h"

namespace {

TEST(PanelArt, EveryFileHoldsTheFramesThePanelsDraw)
{
    std::vector<MixMember> members;
    std::string error;
    ASSERT_TRUE(Make_Panel_Art(members, 3, error)) << error;
    std::map<std::string, const MixMember*> files;
    // The map points into members, so it must not be used once members is cleared below.
    for (const MixMember& member : members) files[member.Name] = &member;
    struct Frames {
        std::string Name;
        int Count, Width, Height;
    };
    for (const Frames& c : {Frames{"HCLOCK.SHP", 110, 64, 48}, Frames{"HPIPS_F.SHP", 8, 40, 8},
                            Frames{"HTABS.SHP", 2, 160, 16}, Frames{"HSTRIP.SHP", 2, 64, 192},
                            Frames{"HSTRIPDN.SHP", 3, 32, 16}, Frames{"HREPAIRF.SHP", 3, 50, 18},
                            Frames{"BOMBICNH.SHP", 1, 64, 48}, Frames{"TERNICNH.SHP", 1, 64, 48},
                            Frames{"ORSEICNH.WIN", 1, 64, 48}}) {
        // Stops here when a file is missing, as files[c.Name] would then insert a null pointer and
        // the next line would follow it.
        ASSERT_EQ(files.count(c.Name), 1u) << c.Name;
        const uint8_t* data = files[c.Name]->Data.data();
        EXPECT_EQ(Get_Shape_File_Count(data), c.Count) << c.Name;
        EXPECT_EQ(Get_Shape_File_Width(data), c.Width) << c.Name;
        EXPECT_EQ(Get_Shape_File_Height(data), c.Height) << c.Name;
    }
    ASSERT_EQ(files.count("WCLOCK.MRF"), 1u);
    EXPECT_EQ(files["WCLOCK.MRF"]->Data.size(), 512u);
    // Without a theater, no theater files.
    members.clear();
    ASSERT_TRUE(Make_Panel_Art(members, -1, error)) << error;
    for (const MixMember& member : members) EXPECT_EQ(member.Name.find(".WIN"), std::string::npos) << member.Name;
}

TEST(PanelArt, PixelsTellTheirFrame)
{
    for (int frame = 0; frame < 8; ++frame) {
        EXPECT_EQ(Panel_Art_Frame(Panel_Art_Pixel(frame, 5, 3)), frame);
    }
    // Colour 0 belongs to no frame, so blank pixels are not taken for frame 0.
    EXPECT_EQ(Panel_Art_Frame(0), -1);
    // The first two and last two of the clock's 110 frames, where a count off by one would show.
    for (int frame : {0, 1, 108, 109}) EXPECT_EQ(Clock_Frame_Of(Clock_Dark_Pixels(frame)), frame);
    EXPECT_EQ(Clock_Frame_Of(5), -1);
    const std::vector<uint8_t> table = Clock_Table();
    EXPECT_EQ(table[CLOCK_COLOUR], 0);
    EXPECT_EQ(table[Infantry_Icon_Colour(0)], 255) << "icons are drawn as they are";
}

}  // namespace
