// Infantry drawn from the art the writer makes by the animation tables: the
// pixels on the page tell which frame went where.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/shell/shapes.h"
#include "code/world/celldraw.h"
#include "code/world/infantry.h"
#include "library/video/drawbuff.h"
#include "library/video/shapecache.h"
#include "library/video/shapedraw.h"
#include "library/video/textwindow.h"
#include "tests/code/world/techno_fixture.h"
#include "tools/infantry_art.h"

namespace {

// Draws soldiers into an off-screen page and reads back from two pixels which frame was drawn and
// whether it stands where it should. The art is generated from the animation tables with the frame
// number coded in its colours; the fixture owns it while shapes and type records point into it. A
// test makes a soldier, sets its facing, sequence and stage, then draws it and compares the frame
// read back with the one worked out from the tables.
constexpr int PAGE_W = 320, PAGE_H = 200;

class InfantryDrawTest : public technotest::TechnoTest {
protected:
    void SetUp() override
    {
        TechnoTest::SetUp();
        InfantryType::Init_Types();
        InfantryObject::Init_Heap();
        std::string error;
        ASSERT_TRUE(Make_Infantry_Art(Art, error)) << error;
        // Registration and the type records take addresses inside Art, so its contents must not
        // move until TearDown has unhooked them.
        for (MixMember& member : Art) Register_Shape(member.Data.data(), int32_t(member.Data.size()));
        Set_Shape_Buffer(Work.data(), int32_t(Work.size()));
        OldWindow = WindowList[TACTICAL_WINDOW];
        // The window covers the whole page, so the coordinates given to Draw_At are also those
        // Pixel reads.
        Set_Window_Rect(TACTICAL_WINDOW, 0, 0, PAGE_W, PAGE_H);
        Page.Init(PAGE_W, PAGE_H, nullptr, 0, 0);
        OldPage = Select_Drawing_Page(&Page);
    }
    void TearDown() override
    {
        // The type records outlive the fixture but Art does not, so an image pointer left here
        // would dangle in the next test.
        for (InfantryType* type : Types) type->ImageData = nullptr;
        Select_Drawing_Page(OldPage);
        WindowList[TACTICAL_WINDOW] = OldWindow;
        Set_Shape_Buffer(nullptr, 0);
        for (MixMember& member : Art) Forget_Shapes_In(member.Data.data(), int64_t(member.Data.size()));
        TechnoTest::TearDown();
    }

    // Art is ordered by type id. The record is shared by all soldiers of the type, so it is
    // remembered for TearDown; a type listed twice is just cleared twice.
    InfantryObject* Soldier(int type)
    {
        InfantryType& record = const_cast<InfantryType&>(*InfantryType::Type_Record(type));
        record.ImageData = Art[size_t(type)].Data.data();
        Types.push_back(&record);
        InfantryObject* soldier = new InfantryObject(type, HOUSE_GOODGUY);
        EXPECT_TRUE(soldier->Put_On_Map(Cell_Coord(20 * 64 + 20)));
        return soldier;
    }
    uint8_t Pixel(int x, int y) const { return Page.Offset[y * Page.Stride() + x]; }
    // The frame whose figure is centred on (x, y); -1 when none is.
    int32_t Frame_At(int x, int y) const
    {
        // The pixels just outside the figure's four edges must be background: a figure one pixel
        // too far right would fill the right-hand one and give -1 instead of a frame.
        const int left = x - INFANTRY_ART_SIDE / 2;
        const int top = y - INFANTRY_ART_SIDE / 2;
        if (Pixel(left + INFANTRY_ART_LEFT - 1, y) != 0 || Pixel(left + INFANTRY_ART_RIGHT + 1, y) != 0) return -1;
        if (Pixel(x, top + INFANTRY_ART_TOP - 1) != 0 || Pixel(x, top + INFANTRY_ART_BOTTOM + 1) != 0) return -1;
        return Infantry_Frame_Told(Pixel(left + INFANTRY_ART_LEFT, top + INFANTRY_ART_TOP),
                                   Pixel(left + INFANTRY_ART_RIGHT, top + INFANTRY_ART_BOTTOM));
    }
    int32_t Draw(InfantryObject* soldier, int x, int y)
    {
        Page.Clear(0);
        soldier->Draw_At(x, y, TACTICAL_WINDOW);
        // The figure's centre belongs 2 left of and 4 below the point drawn at: (100, 80) is
        // looked for at (98, 84).
        return Frame_At(x - 2, y + 4);
    }

    std::vector<MixMember> Art;
    std::vector<InfantryType*> Types;
    std::vector<uint8_t> Work = std::vector<uint8_t>(64 * 1024);
    DrawBuffer Page;
    ViewPort* OldPage = nullptr;
    TextWindow OldWindow{};
};

TEST(InfantryArt, EveryTypeHoldsTheFramesItsTablesDraw)
{
    std::vector<MixMember> art;
    std::string error;
    ASSERT_TRUE(Make_Infantry_Art(art, error)) << error;
    ASSERT_EQ(art.size(), size_t(INFANTRY_TYPE_COUNT));
    for (int type = 0; type < INFANTRY_TYPE_COUNT; ++type) {
        const InfantryType* record = InfantryType::Type_Record(type);
        EXPECT_EQ(art[size_t(type)].Name, std::string(record->IniName) + ".SHP");
        const ShapeFileSource source = Infantry_Art_Source(record->DoControls);
        EXPECT_EQ(int32_t(source.Frames.size()), Do_Frames_Needed(record->DoControls)) << type;
    }
    // The gesture that starts at 508 has three frames in each of eight directions, so the art ends
    // at 508 + 8 * 3 = 532 frames.
    EXPECT_EQ(Infantry_Art_Source(E1Controls).Frames.size(), 532u);
    for (int32_t frame : {0, 127, 128, 531, 600}) {
        EXPECT_EQ(Infantry_Frame_Told(Infantry_Low_Colour(frame), Infantry_High_Colour(frame)), frame);
        EXPECT_LT(Infantry_Low_Colour(frame), 176);
        EXPECT_NE(Infantry_High_Colour(frame), 4);
    }
    // Two background pixels must not read as frame 0, or an empty page would pass for the ready
    // stance.
    EXPECT_EQ(Infantry_Frame_Told(0, 0), -1);
}

TEST_F(InfantryDrawTest, TheFrameOfTheSequenceDirectionAndStageIsDrawnBelowLeft)
{
    InfantryObject* rifle = Soldier(INFANTRY_E1);
    EXPECT_EQ(Draw(rifle, 100, 80), 0);  // no sequence yet: the ready stance
    struct Case {
        int Type;
        Facing Body;
        int Sequence;
        int Stage;
        int32_t Frame;
    };
    // The frame is first + direction * step + stage modulo count. Directions run against the
    // facing, so 64 gives 6 and 192 gives 2. Walking east at stage 7 of 6 wraps to 1: 16 + 36 + 1
    // = 53.
    const Case cases[] = {
        {INFANTRY_E1, 0, DO_WALK, 0, 16},                  // north
        {INFANTRY_E1, 64, DO_WALK, 7, 16 + 6 * 6 + 1},     // east is direction 6
        {INFANTRY_E1, 128, DO_FIRE, 3, 64 + 4 * 8 + 3},    // south
        {INFANTRY_E1, 192, DO_PRONE, 5, 192 + 2 * 8},      // one frame a direction
        {INFANTRY_E1, 16, DO_DEATH_26, 17, 418 + 17},      // alike in every direction
        {INFANTRY_E1, 200, DO_GESTURE_30, 2, 508 + 2 * 3 + 2},
        {INFANTRY_E2, 64, DO_FIRE, 19, 64 + 6 * 20 + 19},
        {INFANTRY_E6, 64, DO_FIRE, 5, 0 + 6 * 1},          // a count of 0 draws its first frame
        {INFANTRY_C1, 128, DO_WALK, 2, 56 + 4 * 6 + 2},
        {INFANTRY_TERNIAN, 0, DO_IDLE1, 9, 88 + 9},
    };
    int x = 40;
    for (const Case& c : cases) {
        InfantryObject* soldier = c.Type == INFANTRY_E1 ? rifle : Soldier(c.Type);
        soldier->BodyFacing.Set_Current(c.Body);
        soldier->Doing = int8_t(c.Sequence);
        soldier->AnimStage.Stage = uint16_t(c.Stage);
        EXPECT_EQ(Draw(soldier, x, 60), c.Frame) << c.Type << " " << c.Sequence;
        // Ten cases go from x 40 to 220, within the page, so the figure is also shown to follow
        // the point it is drawn at.
        x += 20;
    }
}

TEST_F(InfantryDrawTest, ATypeWithoutArtDrawsNothing)
{
    InfantryObject* soldier = Soldier(INFANTRY_E1);
    const_cast<InfantryType&>(*soldier->Class).ImageData = nullptr;
    // -1 could also mean a misplaced figure, so the pixel at the expected centre is checked as
    // well.
    EXPECT_EQ(Draw(soldier, 100, 80), -1);
    EXPECT_EQ(Pixel(98, 84), 0);
}

}  // namespace
