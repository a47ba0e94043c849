/*
 * Checks the raw block routines, the overlapping byte copy and the class-level new and delete
 * built on them. Out-of-range sizes must answer null without running the error handler, which the
 * tests observe through a counting function. The handler pointer and the shape buffer are globals,
 * so the tests that set them put them back to null.
 */
#include "library/memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

namespace {

int HandlerCalls = 0;
void Count_Handler() { ++HandlerCalls; }

// Callers pass 2, 2 + 4 and 2 + 16: the other bits must not hide the clear.
TEST(Memory, ClearFlagZeroFillsOnlyWhenAsked)
{
    for (uint32_t flags : {uint32_t(MEM_CLEAR), 2u + 4u, 2u + 16u}) {
        unsigned char* block = static_cast<unsigned char*>(Alloc_Block(257, flags));
        ASSERT_NE(block, nullptr);
        for (int i = 0; i < 257; ++i) ASSERT_EQ(block[i], 0) << flags << " @ " << i;
        // Dirties the block before it is freed, so that memory handed out again on the next turn
        // is zero through the flag and not by luck.
        std::memset(block, 0xA5, 257);
        Free_Block(block);
    }
}

TEST(Memory, NegativeSizeFailsWithoutCallingTheHandler)
{
    HandlerCalls = 0;
    Memory_Error_Handler = Count_Handler;
    EXPECT_EQ(Alloc_Block(-1, MEM_CLEAR), nullptr);
    EXPECT_EQ(Resize_Block(nullptr, -5), nullptr);
    EXPECT_EQ(HandlerCalls, 0);
    Memory_Error_Handler = nullptr;
}

TEST(Memory, ResizeKeepsContents)
{
    char* block = static_cast<char*>(Alloc_Block(4, MEM_NORMAL));
    std::memcpy(block, "abcd", 4);
    block = static_cast<char*>(Resize_Block(block, 4096));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::memcmp(block, "abcd", 4), 0);
    Free_Block(block);
    Free_Block(nullptr);
}

TEST(Memory, FreeRamIsTheFixedFigure)
{
    EXPECT_EQ(Query_Free_Ram(0), 67108864);
    EXPECT_EQ(Query_Free_Ram(7), 67108864);
}

TEST(Memory, ShapeBufferIsStored)
{
    char area[16];
    Set_Shape_Buffer(area, 16);
    EXPECT_EQ(ShapeBuffer, area);
    EXPECT_EQ(ShapeBufferSize, 16);
    // The global would otherwise keep pointing at area after this test returns.
    Set_Shape_Buffer(nullptr, 0);
}

// Overlap in both directions, below and from 14 bytes on.
TEST(Memory, MoveBytesHandlesOverlap)
{
    struct Case {
        int source, destination, length;
    };
    // With 0 to 3 by 10 the destination starts inside the source, so a plain forward copy would
    // overwrite bytes 3 to 9 before reading them; 3 to 0 is the reverse, and 0 to 40 by 20 does
    // not overlap.
    const Case cases[] = {{0, 3, 10}, {3, 0, 10}, {0, 5, 13}, {0, 1, 14}, {1, 0, 14}, {2, 9, 57}, {9, 2, 57}, {0, 40, 20}};
    for (const Case& c : cases) {
        std::vector<unsigned char> area(128);
        std::iota(area.begin(), area.end(), 0);
        std::vector<unsigned char> expected = area;
        std::memmove(expected.data() + c.destination, area.data() + c.source, c.length);
        Move_Bytes(area.data() + c.source, area.data() + c.destination, c.length);
        EXPECT_EQ(area, expected) << c.source << " -> " << c.destination << " x " << c.length;
    }
}

TEST(Memory, MoveBytesIgnoresDegenerateCalls)
{
    char area[8] = "abcdefg";
    Move_Bytes(area, area, 7);
    Move_Bytes(nullptr, area, 7);
    Move_Bytes(area, nullptr, 7);
    Move_Bytes(area + 1, area, 0);
    EXPECT_STREQ(area, "abcdefg");
}

struct Sample : BlockAllocated {
    int Value = 7;
};

TEST(Memory, ClassOperatorsUseTheBlockRoutines)
{
    Sample* sample = new Sample;
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->Value, 7);
    delete sample;
    Sample* many = new Sample[3];
    ASSERT_NE(many, nullptr);
    delete[] many;
}

// A request past the 32-bit size must not come back as a small block.
TEST(Memory, ClassOperatorsRefuseSizesPastTheSignedRange)
{
    HandlerCalls = 0;
    Memory_Error_Handler = Count_Handler;
    // Cut to 32 bits, 2^32 + 16 would ask for 16 bytes and 0x80000000 would turn negative, so the
    // size has to be checked before it is narrowed.
    for (size_t size : {size_t(0x80000000u), (size_t(1) << 32) + 16, SIZE_MAX}) {
        EXPECT_EQ(Sample::operator new(size), nullptr) << size;
        EXPECT_EQ(Sample::operator new[](size), nullptr) << size;
    }
    EXPECT_EQ(HandlerCalls, 0);
    Memory_Error_Handler = nullptr;
}

}  // namespace
