/*
 * Walks a special weapon's charge through its life: enabled, counting down, suspended, ready,
 * fired and removed. The tests move the shared Frame counter or write the count directly, then
 * compare the stage, the return values and the speech numbers recorded in Calls. A running charge
 * is read from Countdown and a suspended one from Remaining, so a test must put the charge in the
 * right state before it writes either field.
 */
#include "tests/code/world/house_fixture.h"

#include "code/world/specialcharge.h"

using namespace housetest;

namespace {

using ChargeTest = HouseTest;

SpecialCharge Ion() { return SpecialCharge(9000, 27, 26, 26, 16); }

}  // namespace

TEST_F(ChargeTest, AnimStage)
{
    SpecialCharge charge = Ion();
    EXPECT_EQ(charge.Anim_Stage(), 0);
    ASSERT_TRUE(charge.Enable(false, false, false));
    const struct {
        int32_t Left;
        int Stage;
    } cases[] = {{9000, 0}, {4500, 51}, {0, 102}, {90, 101}, {1, 102}};
    // The stages match 102 * (9000 - left) / 9000 rounded to the nearest: 90 left gives 100.98,
    // read as 101, and 1 left gives 101.99, read as 102 one frame before the count ends.
    for (const auto& c : cases) {
        charge.Countdown.Start = Frame;
        charge.Countdown.Delay = c.Left;
        EXPECT_EQ(charge.Anim_Stage(), c.Stage) << c.Left;
    }
    // A saved game's count beyond a whole charge reads as not charged at all.
    ASSERT_TRUE(charge.Suspend(true));
    for (int32_t left : {9001, 70000, INT32_MAX, -5}) {
        charge.Remaining = left;
        EXPECT_EQ(charge.Anim_Stage(), left < 0 ? 102 : 0) << left;
    }
    charge.Force_Charged(false);
    EXPECT_EQ(charge.Anim_Stage(), 102);

    // With no recharge time there is no ratio to take, so the stage is pinned at 0 even after
    // Enable.
    SpecialCharge none(0, 255, 255, 255, 255);
    none.Enable(false, false, false);
    EXPECT_EQ(none.Anim_Stage(), 0);
}

TEST_F(ChargeTest, EnableSuspendAndResume)
{
    SpecialCharge charge = Ion();
    EXPECT_FALSE(charge.Suspend(true));
    ASSERT_TRUE(charge.Enable(false, true, false));
    EXPECT_EQ(Calls.Speeches, std::vector<int>{26});
    const SpecialCharge before = charge;
    // A second Enable is refused whole: it neither turns the weapon into a one-time one, nor
    // restarts the count, nor speaks again.
    EXPECT_FALSE(charge.Enable(true, true, false));
    EXPECT_FALSE(charge.Is_One_Time());
    EXPECT_EQ(charge.Countdown.Delay, before.Countdown.Delay);
    EXPECT_EQ(Calls.Speeches.size(), 1u);

    charge.Countdown.Start = Frame;
    charge.Countdown.Delay = 1000;
    ASSERT_TRUE(charge.Suspend(true));
    EXPECT_FALSE(charge.Suspend(true));
    Frame += 500;
    ASSERT_TRUE(charge.Suspend(false));
    EXPECT_EQ(charge.Countdown.Remaining(), 1000);

    SpecialCharge quiet = Ion();
    ASSERT_TRUE(quiet.Enable(false, true, true));
    EXPECT_TRUE(quiet.Is_Suspended());
    EXPECT_EQ(Calls.Speeches.size(), 1u);
}

TEST_F(ChargeTest, OneTimeWeapons)
{
    SpecialCharge charge = Ion();
    ASSERT_TRUE(charge.Enable(true, false, false));
    EXPECT_FALSE(charge.Suspend(true));
    EXPECT_FALSE(charge.Is_Suspended());
    EXPECT_FALSE(charge.Remove(false));
    EXPECT_FALSE(charge.Discharge(false));
    charge.Force_Charged(false);
    // Discharge answers whether firing used the weapon up: true here, false for the lasting one
    // below, which starts again at 9000.
    EXPECT_TRUE(charge.Discharge(false));
    EXPECT_FALSE(charge.Is_Present());
    EXPECT_FALSE(charge.Is_One_Time());

    SpecialCharge lasting = Ion();
    ASSERT_TRUE(lasting.Enable(false, false, false));
    lasting.Force_Charged(false);
    EXPECT_FALSE(lasting.Discharge(false));
    EXPECT_TRUE(lasting.Is_Present());
    EXPECT_FALSE(lasting.Is_Ready());
    EXPECT_EQ(lasting.Countdown.Remaining(), 9000);
    EXPECT_TRUE(lasting.Remove(false));
    EXPECT_FALSE(lasting.Remove(true));
}

TEST_F(ChargeTest, AIRedrawsOnStageChangesAndSaysReadyOnce)
{
    SpecialCharge charge = Ion();
    EXPECT_FALSE(charge.AI(true));
    ASSERT_TRUE(charge.Enable(false, false, false));
    EXPECT_TRUE(charge.AI(true));
    EXPECT_FALSE(charge.AI(true));
    Frame += 100;
    EXPECT_TRUE(charge.AI(true));
    charge.Suspend(true);
    EXPECT_TRUE(charge.AI(true));
    EXPECT_FALSE(charge.AI(true));
    charge.Suspend(false);
    // 8900 frames are left, so the loop runs 100 past readiness and would catch speech 27 being
    // repeated.
    for (int frame = 0; frame < 9000; ++frame) {
        ++Frame;
        charge.AI(true);
    }
    EXPECT_TRUE(charge.Is_Ready());
    EXPECT_FALSE(charge.AI(true));
    EXPECT_EQ(Calls.Speeches, std::vector<int>{27});

    charge.Repeat_Click_Response();
    // Ion holds 26 in two places. This charge has 255 and 35 there, which shows which of the two a
    // click speaks.
    SpecialCharge strike(7200, 34, 255, 35, 35);
    strike.Repeat_Click_Response();
    EXPECT_EQ(Calls.Speeches, (std::vector<int>{27, 26, 35}));
}

TEST_F(ChargeTest, SavedImageRoundTrips)
{
    SpecialCharge charge = Ion();
    charge.Enable(false, false, false);
    Frame = 77;
    charge.Suspend(true);
    charge.LastStage = 40;
    uint8_t first[SpecialCharge::IMAGE_SIZE];
    charge.Save_Image(first);
    EXPECT_EQ(first[0], SpecialCharge::IS_PRESENT | SpecialCharge::IS_SUSPENDED);
    SpecialCharge loaded;
    loaded.Load_Image(first);
    uint8_t second[SpecialCharge::IMAGE_SIZE];
    loaded.Save_Image(second);
    EXPECT_EQ(std::vector<uint8_t>(first, first + sizeof first), std::vector<uint8_t>(second, second + sizeof second));
    EXPECT_EQ(loaded.RechargeTime, 9000);
    EXPECT_EQ(loaded.Remaining, charge.Remaining);
}
