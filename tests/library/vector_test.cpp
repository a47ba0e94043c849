/*
 * Checks three containers: Vector with a set number of slots, DynamicVector that also counts the
 * used ones, and BitVector that packs eight bits to a byte. The first two can own their storage or
 * work in a caller's buffer, and many checks turn on that difference. BitVector holds the bit last
 * accessed in a cache and writes it back later, so the order of reads and writes matters in its
 * tests.
 */
#include "library/vector.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Vector, OwnsItsStorageOrUsesTheCallersBuffer)
{
    Vector<int32_t> owned(4);
    EXPECT_EQ(owned.Slot_Capacity(), 4);
    int32_t buffer[3] = {7, 8, 9};
    Vector<int32_t> borrowed(3, buffer);
    EXPECT_EQ(&borrowed[0], buffer);
    // A pointer to an element gives its position, while a value is searched for and gives -1 when
    // missing.
    EXPECT_EQ(borrowed.Index_Of(&buffer[2]), 2);
    EXPECT_EQ(borrowed.Index_Of(8), 1);
    EXPECT_EQ(borrowed.Index_Of(5), -1);
    // Clearing only lets go of a borrowed buffer; its contents stay with the caller.
    borrowed.Clear();
    EXPECT_EQ(borrowed.Slot_Capacity(), 0);
    EXPECT_EQ(buffer[0], 7);
    EXPECT_EQ(buffer[2], 9);
}

TEST(Vector, AssignmentCopiesAndSelfAssignmentKeepsTheData)
{
    Vector<int32_t> a(3);
    for (int32_t i = 0; i < 3; ++i) a[i] = 10 + i;
    Vector<int32_t> b;
    b = a;
    // The copy has storage of its own, so the change to b below must not reach a.
    EXPECT_NE(&b[0], &a[0]);
    EXPECT_TRUE(b == a);
    b[1] = 0;
    EXPECT_FALSE(b == a);

    Vector<int32_t>& same = a;
    // Assignment must not release the storage before copying from it, or the values would be lost
    // here.
    a = same;
    ASSERT_EQ(a.Slot_Capacity(), 3);
    EXPECT_EQ(a[0], 10);
    EXPECT_EQ(a[2], 12);

    Vector<int32_t> copy(a);
    EXPECT_TRUE(copy == a);
    Vector<int32_t> shorter(2);
    // Different lengths are enough to make two vectors unequal.
    EXPECT_FALSE(shorter == a);
}

TEST(Vector, ResizeKeepsTheFirstElements)
{
    Vector<int32_t> v(4);
    for (int32_t i = 0; i < 4; ++i) v[i] = i + 1;
    ASSERT_EQ(v.Resize(2), 1);
    EXPECT_EQ(v.Slot_Capacity(), 2);
    EXPECT_EQ(v[1], 2);
    int32_t buffer[6] = {};
    ASSERT_EQ(v.Resize(6, buffer), 1);
    EXPECT_EQ(&v[0], buffer);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[1], 2);
    // Storage that cannot be had changes nothing.
    EXPECT_EQ(v.Resize(0x7FFFFFFF), 0);
    EXPECT_EQ(&v[0], buffer);
    EXPECT_EQ(v.Slot_Capacity(), 6);
    EXPECT_EQ(v.Resize(0), 1);
    EXPECT_EQ(v.Slot_Capacity(), 0);
    // A size of 0 is valid and empties the vector; a negative one is refused.
    EXPECT_EQ(v.Resize(-1), 0);
}

int Constructed = 0;
// Counts its default constructions and marks each object with 42, so the test can tell a
// constructed element from raw memory.
struct Counted {
    int Value;
    Counted() : Value(42) { ++Constructed; }
    bool operator==(const Counted& other) const { return Value == other.Value; }
};

TEST(Vector, ElementsAreConstructedOverEveryStorage)
{
    Constructed = 0;
    Vector<Counted> owned(3);
    EXPECT_EQ(Constructed, 3);
    alignas(Counted) unsigned char raw[sizeof(Counted) * 2];
    // Zeroed first, so the 42 read back can only come from a constructor run in this memory.
    std::memset(raw, 0, sizeof(raw));
    Vector<Counted> placed(2, reinterpret_cast<Counted*>(raw));
    EXPECT_EQ(Constructed, 5);
    EXPECT_EQ(placed[1].Value, 42);
}

TEST(DynamicVector, CallersBufferTakesFiveAndRefusesTheSixth)
{
    int32_t buffer[5];
    DynamicVector<int32_t> v(5, buffer);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(v.Append(i), 1);
    // A borrowed buffer cannot grow, so once full it refuses an element at either end and keeps
    // its five.
    EXPECT_EQ(v.Append(5), 0);
    EXPECT_EQ(v.Prepend(5), 0);
    EXPECT_EQ(v.Used_Count(), 5);
    EXPECT_EQ(&v[0], buffer);
}

TEST(DynamicVector, OwnedStorageGrowsByTen)
{
    DynamicVector<int32_t> v;
    EXPECT_EQ(v.Slot_Capacity(), 0);
    ASSERT_EQ(v.Append(0), 1);
    EXPECT_EQ(v.Slot_Capacity(), 10);
    // The append of 10 is the eleventh and finds all ten slots used, which takes the capacity to
    // 20.
    for (int32_t i = 1; i < 11; ++i) ASSERT_EQ(v.Append(i), 1);
    EXPECT_EQ(v.Slot_Capacity(), 20);
    EXPECT_EQ(v.Used_Count(), 11);
    for (int32_t i = 0; i < 11; ++i) EXPECT_EQ(v[i], i);
}

TEST(DynamicVector, AppendingOwnElementSurvivesGrowth)
{
    DynamicVector<int32_t> v;
    for (int32_t i = 0; i < 10; ++i) v.Append(i + 100);
    // The vector is full, and v[3] refers to storage that growth replaces. The value 103 has to be
    // saved before the old storage goes.
    ASSERT_EQ(v.Append(v[3]), 1);
    EXPECT_EQ(v[10], 103);
    // There is room this time, but shifting the elements up would put 109 into slot 10 before it
    // is read, so the value must again be taken first.
    ASSERT_EQ(v.Prepend(v[10]), 1);
    EXPECT_EQ(v[0], 103);
    EXPECT_EQ(v[1], 100);
}

TEST(DynamicVector, RemoveKeepsOrderAndRefusesBadIndexes)
{
    DynamicVector<int32_t> v;
    for (int32_t value : {1, 2, 3, 2}) v.Append(value);
    EXPECT_EQ(v.Remove_At(-1), 0);
    // Index 4 has a slot behind it, but only places 0 to 3 are used.
    EXPECT_EQ(v.Remove_At(4), 0);
    EXPECT_EQ(v.Used_Count(), 4);
    EXPECT_EQ(v.Remove(2), 1);  // the first 2 only
    ASSERT_EQ(v.Used_Count(), 3);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 3);
    EXPECT_EQ(v[2], 2);
    EXPECT_EQ(v.Remove(9), 0);
    // Only used places count for the search.
    EXPECT_EQ(v.Index_Of(2), 2);
    v.Remove_At(2);
    EXPECT_EQ(v.Index_Of(2), -1);
    EXPECT_EQ(v.Prepend(0), 1);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[1], 1);
    EXPECT_EQ(v[2], 3);
}

TEST(DynamicVector, ResizeCutsTheUsedCount)
{
    DynamicVector<int32_t> v;
    for (int32_t i = 0; i < 8; ++i) v.Append(i);
    // Shrinking below the eight used elements keeps the first three and lowers the count to match.
    ASSERT_EQ(v.Resize(3), 1);
    EXPECT_EQ(v.Used_Count(), 3);
    EXPECT_EQ(v[2], 2);
    EXPECT_EQ(v.Resize(0), 1);
    EXPECT_EQ(v.Used_Count(), 0);
    EXPECT_EQ(v.Slot_Capacity(), 0);
    v.Append(5);
    v.Clear();
    EXPECT_EQ(v.Used_Count(), 0);
}

TEST(DynamicVector, CopyKeepsTheUsedElements)
{
    DynamicVector<int32_t> v;
    for (int32_t i = 0; i < 3; ++i) v.Append(i);
    DynamicVector<int32_t> copy(v);
    EXPECT_EQ(copy.Used_Count(), 3);
    DynamicVector<int32_t> assigned;
    assigned = v;
    EXPECT_EQ(assigned.Used_Count(), 3);
    EXPECT_EQ(assigned[2], 2);
}

TEST(BitVector, NineBitsUseTwoBytesAndWritesLandOnRecache)
{
    uint8_t buffer[2] = {0, 0};
    BitVector bits(9, buffer);
    EXPECT_EQ(bits.Byte_Count(), 2);
    bits[8] = true;
    EXPECT_EQ(buffer[1], 0);  // still only in the cache
    EXPECT_FALSE(bits[0]);
    // Reading bit 0 moved the cache and wrote bit 8 back; it is the lowest bit of byte 1, hence
    // the value 1.
    EXPECT_EQ(buffer[1], 1);
    EXPECT_EQ(buffer[0], 0);
}

TEST(BitVector, ResizeClearsTheNewBitsAndKeepsTheOld)
{
    BitVector bits(5);
    bits.Reset_All();
    bits[1] = true;
    bits[4] = true;
    ASSERT_EQ(bits.Resize(20), 1);
    EXPECT_EQ(bits.Size(), 20u);
    EXPECT_EQ(bits.Byte_Count(), 3);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(bits[i], i == 1 || i == 4) << i;
    // Bits that were never cleared before the resize still come back 0.
    BitVector dirty(3);
    // Setting all can also fill the spare bits of the first byte, so the resize has to clear bits
    // 3 to 7 as well as the added bytes.
    dirty.Set_All();
    ASSERT_EQ(dirty.Resize(30), 1);
    for (int i = 3; i < 30; ++i) EXPECT_FALSE(dirty[i]) << i;
    EXPECT_EQ(dirty.Resize(0), 1);
    EXPECT_EQ(dirty.Size(), 0u);
}

TEST(BitVector, OutOfRangeReadsZeroAndWritesGoNowhere)
{
    BitVector bits(10);
    bits.Set_All();
    // 10 and 11 fall inside the second byte yet past the last bit, so the check must go by bits
    // and not by bytes.
    for (int32_t index : {10, 11, 1000, -1, -5}) {
        EXPECT_FALSE(bits[index]) << index;
        bits[index] = true;
        EXPECT_FALSE(bits[index]) << index;
    }
    BitVector empty;
    EXPECT_FALSE(empty[0]);
    empty[0] = true;
    EXPECT_FALSE(empty[0]);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(bits[i]);
}

TEST(BitVector, ComparisonSeesCachedBits)
{
    BitVector a(12), b(12);
    a.Reset_All();
    b.Reset_All();
    a[3] = true;  // pending in a's cache
    EXPECT_FALSE(a == b);
    b[3] = true;
    EXPECT_TRUE(a == b);
    BitVector c(a);
    EXPECT_TRUE(c[3]);
    EXPECT_TRUE(c == a);
    BitVector shorter(11);
    shorter.Reset_All();
    // Eleven and twelve bits both take two bytes, so the bit counts themselves have to be
    // compared.
    EXPECT_FALSE(shorter == BitVector(12));
}

TEST(BitVector, SetAndResetAllDiscardTheCache)
{
    BitVector bits(8);
    bits.Reset_All();
    bits[2] = true;
    EXPECT_EQ(bits.Set_All(), 1);
    (void)bits[5];  // recache: the discarded bit must not be written back
    EXPECT_EQ(bits.Bytes()[0], 0xFF);
    bits[2] = false;
    EXPECT_EQ(bits.Reset_All(), 1);
    (void)bits[7];
    EXPECT_EQ(bits.Bytes()[0], 0);
    BitVector none;
    // With no storage there is nothing to set or clear, and both calls return 0.
    EXPECT_EQ(none.Reset_All(), 0);
    EXPECT_EQ(none.Set_All(), 0);
}

TEST(BitVector, AssignmentWritesItsOwnCacheBackFirst)
{
    BitVector a(16), b(16);
    a.Reset_All();
    b.Reset_All();
    b[9] = true;
    a[1] = true;
    // Both sides hold an unwritten bit: bit 9 of b must be part of the copy, and bit 1 of a must
    // not be written over it afterwards.
    a = b;
    EXPECT_TRUE(a[9]);
    EXPECT_FALSE(a[1]);
    BitVector& same = a;
    a = same;
    EXPECT_TRUE(a[9]);
}

}  // namespace
