/*
 * Checks two separate generators: the runtime one, seeded by Seed_Runtime_Random or Seed_Random,
 * and Random_Byte, whose state is the global RandomSeed. Fixed seeds make the expected sequences
 * repeat. Random_In_Range draws from the runtime generator. Tests that change RandomSeed put its
 * starting value back.
 */
#include "library/random.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/config.h"

namespace {

TEST(Random, RuntimeGeneratorIsTheGamesOwn)
{
    Seed_Runtime_Random(12345);
    const int32_t expected[] = {21468, 9988, 22117, 3498, 16927, 16045};
    for (int32_t value : expected) EXPECT_EQ(Runtime_Random(), value);
}

TEST(Random, InRangeCoversExactlyItsRange)
{
    struct Case {
        int32_t A, B, Low, High;
    };
    const Case cases[] = {{10, 3, 3, 10}, {3, 10, 3, 10}, {5, 5, 5, 5}, {-4, 4, -4, 4}, {0, 254, 0, 254}, {1, 2, 1, 2}};
    Seed_Runtime_Random(7);
    for (const Case& c : cases) {
        std::vector<int> seen(size_t(c.High - c.Low + 1));
        // About 78 draws fall on each of the 255 values of the widest case, so a value never seen
        // points to a wrong range. The bounds may come in either order.
        for (int i = 0; i < 20000; ++i) {
            int32_t r = Random_In_Range(c.A, c.B);
            ASSERT_GE(r, c.Low);
            ASSERT_LE(r, c.High);
            ++seen[size_t(r - c.Low)];
        }
        for (size_t v = 0; v < seen.size(); ++v) EXPECT_GT(seen[v], 0) << c.A << ".." << c.B << " never gave " << v;
    }
}

TEST(Random, WideRangeStaysInItsLowestPart)
{
    Seed_Runtime_Random(99);
    for (int i = 0; i < 5000; ++i) {
        // The range is wider than an int32_t can count. Results stay within 32767 of the lower
        // bound.
        int32_t r = Random_In_Range(-2000000000, 2000000000);
        ASSERT_GE(r, -2000000000);
        ASSERT_LE(r, -2000000000 + 32767);
    }
}

TEST(Random, SameSeedSameNumbers)
{
    Seed_Runtime_Random(0xBEEF);
    std::vector<int32_t> first;
    for (int i = 0; i < 100; ++i) first.push_back(Random_In_Range(0, 1000));
    Seed_Runtime_Random(0xBEEF);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(Random_In_Range(0, 1000), first[size_t(i)]);
}

TEST(Random, ByteSequenceFromTheStartingSeed)
{
    RandomSeed = RANDOM_SEED_START;
    const uint8_t expected[] = {139, 61, 111, 84, 109, 56, 128, 249, 143, 160, 31, 145};
    for (uint8_t value : expected) EXPECT_EQ(Random_Byte(), value);
    // The top byte of the word is not part of the state.
    EXPECT_EQ(RandomSeed >> 24, 0x12u);
    RandomSeed = RANDOM_SEED_START;
}

TEST(Random, ByteSequenceFollowsTheStoredSeed)
{
    RandomSeed = 0xABCDEF;
    std::vector<uint8_t> first;
    for (int i = 0; i < 64; ++i) first.push_back(Random_Byte());
    RandomSeed = 0xABCDEF;
    for (int i = 0; i < 64; ++i) EXPECT_EQ(Random_Byte(), first[size_t(i)]);
    RandomSeed = RANDOM_SEED_START;
}

}  // namespace

// A run on the manual clock must repeat: the clock seed never reads the wall clock there.
TEST(Random, TheClockSeedIsFixedOnTheManualClock)
{
    platform::Config& config = platform::Mutable_Config();
    const bool manual = config.ManualClock;
    const uint32_t state = Runtime_Random_State();
    config.ManualClock = true;
    Seed_Random();
    const uint32_t first = Runtime_Random_State();
    // Moves the state off the fixed seed, so the next check passes only if Seed_Random sets it
    // again.
    Seed_Runtime_Random(first + 1);
    Seed_Random();
    EXPECT_EQ(Runtime_Random_State(), first);
    config.ManualClock = manual;
    // Both the clock setting and the generator state are shared with later tests.
    Seed_Runtime_Random(state);
}
