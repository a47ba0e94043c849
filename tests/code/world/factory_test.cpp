/*
 * Tests the production job that builds a unit or readies a special weapon in 108 stages, charging
 * its house slice by slice for a unit. FactoryTest makes a rich, fully powered house; the tests
 * give a Factory a job, start it, step it frame by frame and check stage, balance and credits. An
 * object or special has to be set before Start succeeds, and Clear_Done releases the finished
 * result so that the factory can take another job. The later tests cover the logic pass, the
 * clearing of a scenario and the saved image.
 */
#include "tests/code/world/house_fixture.h"

using namespace housetest;

namespace {

class FactoryTest : public HouseTest {
protected:
    void SetUp() override
    {
        HouseTest::SetUp();
        GameActive = 1;
        house = Make(HOUSE_GOODGUY);
        house->Credits = 100000;
        house->Power = 100;  // fully powered
    }

    // Frames until the job is done; -1 when it is not done within the limit.
    static int Run_To_End(Factory* job, int limit = 100000)
    {
        // Frames count from 1, so the result is the number of Process calls made. The slowest job
        // here takes 255 * 108 = 27540 frames, well within the default limit.
        for (int frame = 1; frame <= limit; ++frame) {
            job->Process();
            if (job->Finished()) return frame;
        }
        return -1;
    }

    House* house = nullptr;
};

}  // namespace

TEST_F(FactoryTest, StepCost)
{
    Factory* job = new Factory();
    // With nothing set there is no price to divide, so a slice costs 0.
    EXPECT_EQ(job->Step_Cost(), 0);
    ASSERT_TRUE(job->Set_Object_Type(VehicleType, house));
    EXPECT_EQ(job->Balance(), 1000);
    // A slice is the balance shared over the stages left: 1000 / 108 = 9, rounded down. At stage
    // 107 one stage is left and takes the whole 1000; at 108 none is left, and the balance comes
    // back undivided.
    EXPECT_EQ(job->Step_Cost(), 9);
    job->StageNow = 107;
    EXPECT_EQ(job->Step_Cost(), 1000);
    job->StageNow = 108;
    EXPECT_EQ(job->Step_Cost(), 1000);
    // Reaching stage 108 is what counts as finished, even with the balance unpaid here, and a
    // finished job cannot be started.
    EXPECT_TRUE(job->Finished());
    EXPECT_FALSE(job->Start());
}

TEST_F(FactoryTest, BuildTimePowerAndFactoryBuildings)
{
    // Step is Time / 108, stretched by a power shortage and held to 1..255. 1080 gives 10, and a
    // drain of twice the power makes it 20; 50 gives 0 and is raised to 1; 100000 is cut to 255.
    // Two factory buildings halve the frames for a human house only, and leave Step itself at 10.
    const struct {
        int32_t Time;
        int32_t Power, Drain;
        bool Human;
        int32_t Buildings;
        int Step;
        int Frames;
    } cases[] = {
        {1080, 100, 0, false, 0, 10, 1080},
        {1080, 100, 0, true, 2, 10, 540},
        {1080, 100, 0, false, 2, 10, 1080},
        {1080, 100, 200, false, 0, 20, 2160},
        {100000, 1, 16, false, 0, 255, 255 * 108},
        {50, 100, 0, false, 0, 1, 108},
    };
    for (const auto& c : cases) {
        VehicleType.Time = c.Time;
        house->Power = c.Power;
        house->Drain = c.Drain;
        house->Flags = c.Human ? house->Flags | House::IS_HUMAN : house->Flags & ~House::IS_HUMAN;
        house->FactoryCount[House::FACTORIES_UNITS] = c.Buildings;
        Factory* job = new Factory();
        ASSERT_TRUE(job->Set_Object_Type(VehicleType, house));
        ASSERT_TRUE(job->Start());
        EXPECT_EQ(job->StepLength, c.Step) << c.Time;
        EXPECT_EQ(Run_To_End(job), c.Frames) << c.Time;
        EXPECT_TRUE(job->Is_On_Hold());
        EXPECT_EQ(job->Balance(), 0);
        // Clear_Done only lets go of the finished object, so without this delete the units of all
        // the rows would pile up.
        delete job->Object();
        job->Clear_Done();
        delete job;
    }
}

TEST_F(FactoryTest, PaysThePriceAndRefundsWhatWasPaid)
{
    const int32_t before = house->Credits;
    Factory* job = new Factory();
    ASSERT_TRUE(job->Set_Object_Type(VehicleType, house));
    ASSERT_TRUE(job->Start());
    ASSERT_GT(Run_To_End(job), 0);
    // The slices add up to the exact price: what the early ones lose by rounding down stays in the
    // balance for the later ones.
    EXPECT_EQ(house->Credits, before - 1000);
    EXPECT_EQ(house->Spent, 1000);
    EXPECT_FALSE(job->Start());

    TechnoObject* built = job->Object();
    EXPECT_EQ(built->House, house);
    EXPECT_TRUE(job->Clear_Done());
    EXPECT_EQ(job->Object(), nullptr);
    EXPECT_EQ(Units.Count(), 1);  // delivered, not deleted
    EXPECT_FALSE(job->Clear_Done());

    // The same factory takes a second job. Cancelled half way, it must return just what the slices
    // took and delete the unfinished unit, so the count stays at the one delivered before.
    const int32_t start = house->Credits;
    ASSERT_TRUE(job->Set_Object_Type(VehicleType, house));
    ASSERT_TRUE(job->Start());
    while (job->Stage() < 54) job->Process();
    EXPECT_LT(house->Credits, start);
    EXPECT_TRUE(job->Cancel());
    EXPECT_EQ(house->Credits, start);
    EXPECT_EQ(Units.Count(), 1);
    EXPECT_EQ(job->Stage(), 0);
    EXPECT_TRUE(job->Is_On_Hold());
    EXPECT_FALSE(job->Cancel());
}

TEST_F(FactoryTest, WaitsForMoneyAndResumesAfterAPause)
{
    // Nine credits pay the first slice, 1000 / 108 = 9, and no more. The next stage cannot be paid
    // for, so the job waits at stage 1 without being lost.
    house->Credits = 9;
    Factory* job = new Factory();
    ASSERT_TRUE(job->Set_Object_Type(VehicleType, house));
    EXPECT_TRUE(job->Take_Changed());
    ASSERT_TRUE(job->Start());
    for (int frame = 0; frame < 10; ++frame) job->Process();
    EXPECT_EQ(job->Stage(), 1);
    EXPECT_EQ(house->Credits, 0);
    // Reading the mark also clears it, so a second call at once gives false.
    EXPECT_TRUE(job->Take_Changed());
    EXPECT_FALSE(job->Take_Changed());
    for (int frame = 0; frame < 10; ++frame) job->Process();
    EXPECT_EQ(job->Stage(), 1);
    // The stalled job is marked as changed although its stage did not move.
    EXPECT_TRUE(job->Take_Changed());

    house->Credits = 5000;
    // Thirty frames at ten to a stage lead from 1 to 4. The frames spent paused count for nothing,
    // and ten more after the restart give 5.
    for (int frame = 0; frame < 30; ++frame) job->Process();
    EXPECT_EQ(job->Stage(), 4);
    EXPECT_TRUE(job->Pause_Production());
    EXPECT_FALSE(job->Pause_Production());
    for (int frame = 0; frame < 30; ++frame) job->Process();
    EXPECT_EQ(job->Stage(), 4);
    EXPECT_TRUE(job->Start());
    for (int frame = 0; frame < 10; ++frame) job->Process();
    EXPECT_EQ(job->Stage(), 5);

    // Not enough for the next slice: not started again.
    job->Pause_Production();
    house->Credits = 0;
    EXPECT_FALSE(job->Start());
}

TEST_F(FactoryTest, SpecialWeaponJob)
{
    Factory* job = new Factory();
    EXPECT_FALSE(job->Start());
    EXPECT_FALSE(job->Set_Special(0, house));
    ASSERT_TRUE(job->Set_Special(SPECIAL_ION_CANNON, house));
    ASSERT_TRUE(job->Start());
    // 4500 / 108 is 41, rounded down. The human flag and three buildings set below do not shorten
    // a special's run as they do a vehicle's: it still takes 41 * 108 = 4428 frames.
    EXPECT_EQ(job->StepLength, 4500 * 256 / 256 / 108);
    house->Flags |= House::IS_HUMAN;
    house->FactoryCount[House::FACTORIES_UNITS] = 3;
    EXPECT_EQ(Run_To_End(job), 41 * 108);
    EXPECT_EQ(house->Spent, 0);
    EXPECT_FALSE(job->Cancel());
    EXPECT_TRUE(job->Clear_Done());
    EXPECT_EQ(job->Special(), 0);
}

TEST_F(FactoryTest, ProcessAllRunsFromTheLogicPass)
{
    Factory* job = new Factory();
    ASSERT_TRUE(job->Set_Object_Type(VehicleType, house));
    ASSERT_TRUE(job->Start());
    // Nothing here calls Process directly: the logic pass alone has to drive the job, and 20
    // frames make two stages.
    for (int frame = 0; frame < 20; ++frame) Logic.Frame_Update();
    EXPECT_EQ(job->Stage(), 2);
}

TEST_F(FactoryTest, ClearingTheScenarioWithJobsRunning)
{
    for (int i = 0; i < 3; ++i) {
        Factory* job = new Factory();
        ASSERT_TRUE(job->Set_Object_Type(VehicleType, house));
        ASSERT_TRUE(job->Start());
        for (int frame = 0; frame < 100; ++frame) job->Process();
    }
    // As the scenario clear does it: objects and houses first, then the factories.
    while (Units.Count() > 0) delete Units[Units.Count() - 1];
    House::Init();
    // The units and the house the jobs refer to are gone by now, so the reset must not refund or
    // delete through those pointers.
    Factory::Reset_All();
    EXPECT_EQ(Factories.Count(), 0);
    EXPECT_EQ(Houses.Count(), 0);

    // A factory deleted in play still refunds its house.
    house = Make(HOUSE_BADGUY);
    house->Power = 100;
    house->Credits = 1000;
    Factory* job = new Factory();
    ASSERT_TRUE(job->Set_Object_Type(VehicleType, house));
    ASSERT_TRUE(job->Start());
    for (int frame = 0; frame < 100; ++frame) job->Process();
    // Ten stages at 9 credits each, since 1000 / 108, 991 / 107 and so on all round down to 9.
    EXPECT_EQ(house->Credits, 1000 - 90);
    delete job;
    EXPECT_EQ(house->Credits, 1000);
    EXPECT_EQ(Units.Count(), 0);
}

TEST_F(FactoryTest, SavedImageRoundTripsAndRefusesBadStages)
{
    Factory* job = new Factory();
    ASSERT_TRUE(job->Set_Object_Type(VehicleType, house));
    ASSERT_TRUE(job->Start());
    for (int frame = 0; frame < 55; ++frame) job->Process();
    Factory* special = new Factory();
    ASSERT_TRUE(special->Set_Special(SPECIAL_AIR_STRIKE, house));

    MemoryFile first;
    ASSERT_TRUE(Factories.Save_Objects(first));
    // Four bytes lead, then each of the two records has eight bytes ahead of its image.
    ASSERT_EQ(first.Bytes.size(), size_t(4 + 2 * (4 + 4 + Factory::IMAGE_SIZE)));
    TechnoObject* object = job->Object();
    EXPECT_EQ(object->PricePaid, 1000) << "the factory records what it cost";
    // Released without a cancel, as loading a game finds the heap empty.
    job->Building = nullptr;
    Factory::Reset_All();
    ASSERT_TRUE(Factories.Load_Objects(first));
    ASSERT_EQ(Factories.Count(), 2);
    // The unit never left its heap, so the loaded factory must find the very same object again.
    EXPECT_EQ(Factories[0]->Object(), object);
    EXPECT_EQ(Factories[0]->Owner(), house);
    EXPECT_EQ(Factories[0]->Stage(), 5);
    EXPECT_EQ(Factories[1]->Special(), SPECIAL_AIR_STRIKE);
    MemoryFile second;
    ASSERT_TRUE(Factories.Save_Objects(second));
    EXPECT_EQ(first.Bytes, second.Bytes);

    // Offsets changed below: 0 and 1 hold the stage, low byte first; 12 and 13 the object; 16 the
    // special; 20 the house type.
    uint8_t bytes[Factory::IMAGE_SIZE];
    Factories[1]->Save_Image(bytes);
    EXPECT_EQ(Get_LE32(bytes + 16), uint32_t(SPECIAL_AIR_STRIKE));
    EXPECT_EQ(Get_LE32(bytes + 24), 0u);
    for (uint16_t stage : {108, 109, 65535}) {
        bytes[0] = uint8_t(stage);
        bytes[1] = uint8_t(stage >> 8);
        // 108, the finished stage, is the highest one accepted.
        EXPECT_EQ(Factories[1]->Load_Image(bytes), stage == 108) << stage;
    }
    bytes[0] = 0;
    bytes[1] = 0;
    bytes[20] = 10;  // a house type that does not exist
    EXPECT_FALSE(Factories[1]->Load_Image(bytes));
    bytes[20] = HOUSE_GOODGUY;
    bytes[16] = 0;  // no special, but an object in a free slot
    bytes[12] = 7;
    bytes[13] = 0x20;
    EXPECT_FALSE(Factories[1]->Load_Image(bytes));
    bytes[12] = uint8_t(Units.Index_Of(object));
    EXPECT_TRUE(Factories[1]->Load_Image(bytes));
    bytes[16] = SPECIAL_ION_CANNON;  // both an object and a special
    EXPECT_FALSE(Factories[1]->Load_Image(bytes));
    EXPECT_EQ(Factories[1]->Special(), 0);
}
