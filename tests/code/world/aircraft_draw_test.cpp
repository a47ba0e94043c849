// Aircraft drawn for real into a page with the writer's art: each frame is
// one colour, so a pixel tells which frame of which shape was drawn.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "code/shell/shapes.h"
#include "code/world/aircraft.h"
#include "code/world/celldraw.h"
#include "library/memory.h"
#include "library/mix.h"
#include "library/globals.h"
#include "library/video/drawbuff.h"
#include "library/video/shape.h"
#include "library/video/textwindow.h"
#include "tests/code/world/techno_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/aircraft_art.h"
#include "tools/mix_writer.h"

namespace {

using namespace technotest;

constexpr uint8_t BACKGROUND = 250;
constexpr int X = 100, Y = 100;
constexpr CellIndex MIDDLE = 32 * 64 + 32;

const std::vector<uint8_t>& Units() { static const std::vector<uint8_t> table = Units_Table(); return table; }
const std::vector<uint8_t>& Shade() { static const std::vector<uint8_t> table = Shade_Table(); return table; }

class AircraftDrawTest : public TechnoTest {
protected:
    void SetUp() override
    {
        TechnoTest::SetUp();
        std::vector<MixMember> members;
        std::string error;
        ASSERT_TRUE(Make_Aircraft_Art(members, error)) << error;
        ASSERT_TRUE(Write_Mix(Dir.Path("AIRART.MIX"), members, error)) << error;
        Archive = std::make_unique<MixArchive>(Dir.Path("AIRART.MIX").c_str());
        ASSERT_TRUE(Archive->Cache());
        AircraftType::Init_Types();
        AircraftType::Load_Once();
        for (int32_t cell = 0; cell < MapScreen.Count(); ++cell) MapScreen[cell].Flags |= CELL_MAPPED;
        Set_Shape_Buffer(Work, int32_t(sizeof Work));
        OldWindow = WindowList[TACTICAL_WINDOW];
        Set_Window_Rect(TACTICAL_WINDOW, 0, 0, 200, 160);
        Page = std::make_unique<DrawBuffer>(200, 160, nullptr, 0);
        Old = Select_Drawing_Page(Page.get());
        // The writer's tables.
        std::copy(Units().begin(), Units().begin() + sizeof UnitsTranslucency, UnitsTranslucency);
        std::copy(Shade().begin(), Shade().begin() + sizeof ShadeRemap, ShadeRemap);
    }
    void TearDown() override
    {
        while (Aircraft.Count() > 0) delete Aircraft[Aircraft.Count() - 1];
        Select_Drawing_Page(Old);
        Page.reset();
        WindowList[TACTICAL_WINDOW] = OldWindow;
        Set_Shape_Buffer(nullptr, 0);
        // The next tests fetch their own art.
        Archive.reset();
        AircraftType::Load_Once();
        TechnoTest::TearDown();
    }

    AircraftObject* Make(int type, int altitude, Facing facing)
    {
        AircraftObject* plane = new AircraftObject(type, HOUSE_GOODGUY);
        plane->Altitude = altitude;
        EXPECT_TRUE(plane->Put_On_Map(Cell_Coord(MIDDLE), facing));
        return plane;
    }

    uint8_t Draw_And_Read(AircraftObject* plane, int dx, int dy)
    {
        Page->Clear(BACKGROUND);
        plane->Draw_At(X, Y, TACTICAL_WINDOW);
        return uint8_t(Page->Get_Pixel(X + dx, Y + dy));
    }

    testsupport::TempDir Dir;
    std::unique_ptr<MixArchive> Archive;
    std::unique_ptr<DrawBuffer> Page;
    ViewPort* Old = nullptr;
    TextWindow OldWindow{};
    uint8_t Work[8192];
};

TEST_F(AircraftDrawTest, TheArtHoldsTheFramesTheDrawingReaches)
{
    struct Case {
        int Type;
        int Frames;
    };
    for (const Case& c : {Case{AIRCRAFT_TRANSPORT, 36}, Case{AIRCRAFT_A10, 32}, Case{AIRCRAFT_HELICOPTER, 32},
                          Case{AIRCRAFT_CARGO, 32}, Case{AIRCRAFT_KITE, 64}}) {
        const AircraftType& type = *AircraftType::Type_Record(c.Type);
        ASSERT_NE(type.ImageData, nullptr) << type.IniName;
        EXPECT_EQ(Get_Shape_File_Count(type.ImageData), c.Frames) << type.IniName;
        EXPECT_NE(type.IconShapes, nullptr) << type.IniName;
    }
    ASSERT_NE(AircraftType::LRotorShape, nullptr);
    ASSERT_NE(AircraftType::RRotorShape, nullptr);
    EXPECT_EQ(Get_Shape_File_Count(AircraftType::LRotorShape), 12);
    EXPECT_EQ(Get_Shape_File_Count(AircraftType::RRotorShape), 12);
}

TEST_F(AircraftDrawTest, TheBodyFrameFollowsTheNoseTheLeanAndTheDoor)
{
    struct Case {
        int Type;
        Facing Nose;
        int Speed;
        int DoorSteps;  // -1: closed
        int Frame;
    };
    // Frames run counter-clockwise from north; the jet leans at speed 30;
    // the door's stages while it moves and when it stands open.
    const Case cases[] = {
        {AIRCRAFT_HELICOPTER, 0, 0, -1, 0},  {AIRCRAFT_HELICOPTER, 64, 0, -1, 24}, {AIRCRAFT_HELICOPTER, 8, 0, -1, 31},
        {AIRCRAFT_A10, 192, 0, -1, 8},       {AIRCRAFT_CARGO, 128, 0, -1, 16},     {AIRCRAFT_KITE, 0, 29, -1, 0},
        {AIRCRAFT_KITE, 0, 30, -1, 32},      {AIRCRAFT_KITE, 248, 40, -1, 33},     {AIRCRAFT_KITE, 8, 40, -1, 63},
        {AIRCRAFT_TRANSPORT, 64, 0, -1, 24}, {AIRCRAFT_TRANSPORT, 64, 0, 0, 32},   {AIRCRAFT_TRANSPORT, 64, 0, 1, 33},
        {AIRCRAFT_TRANSPORT, 64, 0, 8, 34},
    };
    for (const Case& c : cases) {
        AircraftObject* plane = Make(c.Type, 0, c.Nose);
        plane->Flight.Speed = uint8_t(c.Speed);
        if (c.DoorSteps >= 0) {
            plane->Door.Open(1, 4);
            for (int i = 0; i < c.DoorSteps; ++i) plane->Door.Frame_Update();
        }
        // A corner of the body, clear of the rotor.
        EXPECT_EQ(Draw_And_Read(plane, -10, -10), Aircraft_Frame_Colour(plane->Class_Of().IniName, c.Frame))
            << plane->Class_Of().IniName << " nose " << int(c.Nose);
        delete plane;
    }
}

TEST_F(AircraftDrawTest, TheShadowFallsBelowTheRaisedBody)
{
    AircraftObject* heli = Make(AIRCRAFT_HELICOPTER, FLIGHT_LEVEL, 0);
    heli->BobCount = 3;  // the next bob is entry 4: one pixel down
    // The shadow darkens what is under it, one right and two down of the
    // ground point; the body stands 24 pixels up, bobbing.
    EXPECT_EQ(Draw_And_Read(heli, 1 + 11, 2 + 11), 0);
    EXPECT_EQ(Page->Get_Pixel(X + 1 + 12, Y + 2), BACKGROUND);
    EXPECT_EQ(Page->Get_Pixel(X - 12, Y - FLIGHT_LEVEL + 1 - 12), Aircraft_Frame_Colour("HELI", 0));
    EXPECT_EQ(Page->Get_Pixel(X - 12, Y - FLIGHT_LEVEL + 1 + 12), BACKGROUND);
    EXPECT_EQ(heli->BobCount, 4);
    // A plane has no bob.
    delete heli;
    AircraftObject* a10 = Make(AIRCRAFT_A10, FLIGHT_LEVEL, 0);
    a10->BobCount = 3;
    EXPECT_EQ(Draw_And_Read(a10, -12, -FLIGHT_LEVEL - 12), Aircraft_Frame_Colour("A10", 0));
    EXPECT_EQ(a10->BobCount, 3);
}

TEST_F(AircraftDrawTest, RotorsSlowOnTheGroundAndBlurInTheAir)
{
    // The transport facing east: the right rotor 9 pixels ahead, the left
    // one 11 behind, both 2 pixels up; on the ground frames 4 to 11.
    AircraftObject* tran = Make(AIRCRAFT_TRANSPORT, 0, 64);
    tran->AnimStage.Stage = 10;
    EXPECT_EQ(Draw_And_Read(tran, 9, -2), Aircraft_Frame_Colour("RROTOR", 10 % 8 + 4));
    EXPECT_EQ(Page->Get_Pixel(X - 11, Y - 2), Aircraft_Frame_Colour("LROTOR", 10 % 8 + 4));
    // Six pixels wide about its point: the left rotor reaches past the body.
    EXPECT_EQ(Page->Get_Pixel(X - 14, Y - 2), Aircraft_Frame_Colour("LROTOR", 6));
    EXPECT_EQ(Page->Get_Pixel(X - 15, Y - 2), BACKGROUND);
    EXPECT_EQ(Page->Get_Pixel(X - 10, Y - 10), Aircraft_Frame_Colour("TRAN", 24));

    delete tran;
    // One rotor for the gunship, straight above its point; in the air it
    // only darkens what is under it.
    AircraftObject* heli = Make(AIRCRAFT_HELICOPTER, 0, 0);
    heli->AnimStage.Stage = 3;
    EXPECT_EQ(Draw_And_Read(heli, 0, -2), Aircraft_Frame_Colour("RROTOR", 7));
    heli->Altitude = 12;
    EXPECT_EQ(Draw_And_Read(heli, 0, -14), 0);
    EXPECT_EQ(Page->Get_Pixel(X + 5, Y - 14), Aircraft_Frame_Colour("HELI", 0));
    delete heli;

    // The transport's rotors ride with its body at flight level.
    tran = Make(AIRCRAFT_TRANSPORT, FLIGHT_LEVEL, 64);
    EXPECT_EQ(Draw_And_Read(tran, 9, -FLIGHT_LEVEL - 2), 0);
    EXPECT_EQ(Page->Get_Pixel(X - 11, Y - FLIGHT_LEVEL - 2), 0);
    EXPECT_EQ(Page->Get_Pixel(X - 15, Y - FLIGHT_LEVEL - 2), BACKGROUND);
    EXPECT_EQ(Page->Get_Pixel(X - 10, Y - FLIGHT_LEVEL - 10), Aircraft_Frame_Colour("TRAN", 24));
}

}  // namespace
