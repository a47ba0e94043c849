#include "library/texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(TableString, FindsTextsByNumberInsideTheBlock)
{
    // Offsets 6, 10 and 15, then the three texts.
    const std::vector<uint8_t> block = {6, 0, 10, 0, 15, 0, 'o', 'u', 'i', 0, 'n', 'o', 'n', 0, 0, 'f', 'i', 'n', 0};
    const int32_t size = int32_t(block.size());
    EXPECT_EQ(Get_Table_String(block.data(), 2, size), reinterpret_cast<const char*>(block.data() + 15));
    EXPECT_STREQ(Get_Table_String(block.data(), 0, size), "oui");
    EXPECT_STREQ(Get_Table_String(block.data(), 1, size), "non");
    EXPECT_EQ(Get_Table_String(block.data(), -1, size), nullptr);
    EXPECT_EQ(Get_Table_String(nullptr, 0, size), nullptr);
    // Past the table: the first text begins where the table ends.
    EXPECT_STREQ(Get_Table_String(block.data(), 3, size), "");
    EXPECT_STREQ(Get_Table_String(block.data(), 100000, size), "");
}

TEST(TableString, DamagedBlocksGiveEmptyTexts)
{
    // Entry 1 points past the block, entry 2 to a text with no end inside it.
    const std::vector<uint8_t> block = {6, 0, 40, 0, 9, 0, 'a', 0, 0, 'b', 'c'};
    const int32_t size = int32_t(block.size());
    EXPECT_STREQ(Get_Table_String(block.data(), 0, size), "a");
    EXPECT_STREQ(Get_Table_String(block.data(), 1, size), "");
    EXPECT_STREQ(Get_Table_String(block.data(), 2, size), "");
    // A block too short for its own table.
    EXPECT_STREQ(Get_Table_String(block.data(), 0, 1), "");
    EXPECT_STREQ(Get_Table_String(block.data(), 2, 5), "");

    std::mt19937 random(3);
    for (int trial = 0; trial < 2000; ++trial) {
        std::vector<uint8_t> junk(random() % 64 + 1);
        for (uint8_t& b : junk) b = uint8_t(random());
        for (int n = 0; n < 40; ++n) {
            const char* text = Get_Table_String(junk.data(), n, int32_t(junk.size()));
            ASSERT_NE(text, nullptr);
            ASSERT_LT(std::strlen(text), junk.size() + 1);
        }
    }
}

TEST(PairText, DecodesCommonPairs)
{
    char out[32];
    EXPECT_EQ(Decode_Pair_Text("\x90\x65", out, sizeof out), 3);
    EXPECT_STREQ(out, "the");
    EXPECT_EQ(Decode_Pair_Text("\x85", out, sizeof out), 2);
    EXPECT_STREQ(out, "  ");
    Decode_Pair_Text("\x80\x88\xFF", out, sizeof out);
    EXPECT_STREQ(out, " te mm");
    // A pair that does not fit whole is left out; the text stays terminated.
    EXPECT_EQ(Decode_Pair_Text("a\x90", out, 3), 1);
    EXPECT_STREQ(out, "a");
    EXPECT_EQ(Decode_Pair_Text(nullptr, out, 3), 0);
    EXPECT_STREQ(out, "");
}

}  // namespace
