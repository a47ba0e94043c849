/*
 * Checks the fixed-size slot heap, both raw (FixedHeap) and typed (ObjectHeap), including saving
 * and loading its objects. Piece sends its new and delete to the global heap Pieces, so creating
 * one in a test takes a slot and deleting it gives the slot back. Saving turns partner pointers
 * into slot numbers, then writes a count followed by a slot number and a three-byte record per
 * live object; loading reverses this. MemoryFile stands in for the disk and can cut a write or a
 * read short at a chosen byte.
 */
#include "library/heap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A file in memory; writes may be cut short after a number of bytes.
struct MemoryFile {
    std::vector<uint8_t> Bytes;
    size_t Position = 0;
    // Limits the total bytes held, not the bytes of one call; the default means no limit.
    size_t WriteLimit = SIZE_MAX;

    // With a limit of 10 and 8 bytes held, a 3-byte write stores 2 and answers 2. The comparison
    // before the subtraction keeps the unsigned room from wrapping when the limit has already been
    // passed.
    int32_t Write(const void* buffer, int32_t length)
    {
        size_t room = WriteLimit > Bytes.size() ? WriteLimit - Bytes.size() : 0;
        size_t count = size_t(length) < room ? size_t(length) : room;
        const uint8_t* from = static_cast<const uint8_t*>(buffer);
        Bytes.insert(Bytes.end(), from, from + count);
        return int32_t(count);
    }

    // Answers fewer bytes at the end, and 0 once everything is read. Position moves only here, so
    // a file just written reads from its start without rewinding.
    int32_t Read(void* buffer, int32_t length)
    {
        size_t count = Bytes.size() - Position;
        if (size_t(length) < count) count = size_t(length);
        std::memcpy(buffer, Bytes.data() + Position, count);
        Position += count;
        return int32_t(count);
    }

    // Low byte first: 4 becomes 4, 0, 0, 0 and -1 becomes four 0xFF bytes.
    void Put_Int32(int32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8) Bytes.push_back(uint8_t(uint32_t(value) >> shift));
    }
};

// Declared early because Pieces needs the type's name while Piece's own operators need Pieces.
struct Piece;
ObjectHeap<Piece> Pieces;
int LoadingConstructions = 0;

// A heap object with a virtual table, as the game's objects have.
struct Piece {
    // The noexcept is essential: it makes a new expression test for null and skip the constructor,
    // so a full heap yields a null pointer instead of a constructor run on address 0.
    static void* operator new(size_t) noexcept { return Pieces.Allocate_Object(); }
    static void operator delete(void* object) noexcept { Pieces.Release_Object(object); }

    explicit Piece(int32_t value) : Value(value), Partner(nullptr), PartnerId(-1) {}
    // Used when loading: it puts the virtual table in place and leaves the fields unset until Load
    // fills them.
    explicit Piece(NoInitClass) { ++LoadingConstructions; }
    virtual ~Piece() = default;
    virtual int32_t Kind() const { return 7; }

    // Only the low 16 bits of Value and the low 8 of PartnerId are stored, so 0x1234 is written as
    // 0x34, 0x12 and no partner as 0xFF. Pointers must have been turned into slot numbers first.
    int Save(MemoryFile& file) const
    {
        uint8_t bytes[3] = {uint8_t(Value), uint8_t(Value >> 8), uint8_t(PartnerId)};
        return file.Write(bytes, 3) == 3;
    }

    int Load(MemoryFile& file)
    {
        uint8_t bytes[3];
        // A short read returns before any field is touched.
        if (file.Read(bytes, 3) != 3) return 0;
        Value = int32_t(bytes[0] | bytes[1] << 8);
        // The signed cast turns 0xFF back into -1; without it a missing partner would become slot
        // 255.
        PartnerId = int8_t(bytes[2]);
        Partner = nullptr;
        return 1;
    }

    // A partner pointer travels as its slot number.
    void Swizzle_Pointers() { PartnerId = Partner ? Pieces.Index_Of(Partner) : -1; }
    // Slot_Object gives a slot's address even when the slot is free, so -1 has to be tested for
    // here.
    void Unswizzle_Pointers() { Partner = PartnerId >= 0 ? Pieces.Slot_Object(PartnerId) : nullptr; }

    int32_t Value;
    Piece* Partner;
    int32_t PartnerId;
};

class HeapTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Pieces.Set_Heap(3), 1); }
    void TearDown() override { Pieces.Clear(); }
};

// Lists values in the heap's live order, which is creation order rather than slot order. Each live
// slot must hold a constructed Piece.
std::vector<int32_t> Live_Values()
{
    std::vector<int32_t> values;
    for (int32_t i = 0; i < Pieces.Count(); ++i) values.push_back(Pieces.Live_Object(i)->Value);
    return values;
}

TEST_F(HeapTest, ReleasedSlotIsReusedAndCreationOrderKept)
{
    Piece* first = new Piece(1);
    Piece* second = new Piece(2);
    Piece* third = new Piece(3);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(Pieces.Index_Of(first), 0);
    EXPECT_EQ(Pieces.Index_Of(second), 1);
    EXPECT_EQ(Pieces.Index_Of(third), 2);
    delete second;
    Piece* fourth = new Piece(4);
    EXPECT_EQ(Pieces.Index_Of(fourth), 1);
    EXPECT_EQ(Live_Values(), (std::vector<int32_t>{1, 3, 4}));
    // The index counts live objects, not slots: position 2 is the newest object, which sits in
    // slot 1.
    EXPECT_EQ(Pieces[2], fourth);
}

TEST_F(HeapTest, FullHeapAnswersNullAndNothingIsMade)
{
    for (int i = 0; i < 3; ++i) ASSERT_NE(new Piece(i), nullptr);
    EXPECT_EQ(new Piece(9), nullptr);
    EXPECT_EQ(Pieces.Count(), 3);
    EXPECT_EQ(Live_Values(), (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(HeapTest, SecondReleaseIsRefused)
{
    Piece* a = Pieces.Allocate_Object();
    // A second live object makes the count meaningful: it must stay at 1 when the repeated release
    // is refused.
    Pieces.Allocate_Object();
    EXPECT_EQ(Pieces.Release_Object(a), 1);
    EXPECT_EQ(Pieces.Release_Object(a), 0);
    EXPECT_EQ(Pieces.Count(), 1);
    EXPECT_EQ(Pieces.Release_Object(static_cast<Piece*>(nullptr)), 0);
    // Slot 3 is the address just past the last of three slots, which must not be accepted as an
    // object.
    EXPECT_EQ(Pieces.Release_Object(Pieces.Slot_Object(3)), 0);
}

TEST_F(HeapTest, IndexOfNullAndFirstSlot)
{
    EXPECT_EQ(Pieces.Index_Of(nullptr), -1);
    EXPECT_EQ(Pieces.Index_Of(Pieces.Slot_Object(0)), 0);
    EXPECT_EQ(Pieces.Index_Of(Pieces.Slot_Object(2)), 2);
}

TEST_F(HeapTest, ReleaseAllStartsOverAtSlotZeroZeroFilled)
{
    Piece* a = new Piece(0x55);
    new Piece(0x66);
    ASSERT_EQ(Pieces.Release_All(), 1);
    EXPECT_EQ(Pieces.Count(), 0);
    EXPECT_EQ(Pieces.Length(), 3);
    unsigned char* slot = reinterpret_cast<unsigned char*>(Pieces.Allocate_Object());
    EXPECT_EQ(static_cast<void*>(slot), static_cast<void*>(a));
    // The old object left a value and a virtual table pointer in this slot, so zeros prove that
    // the memory was cleared.
    for (size_t i = 0; i < sizeof(Piece); ++i) ASSERT_EQ(slot[i], 0) << i;
    EXPECT_EQ(Pieces.Count(), 1);
}

TEST(Heap, SetHeapEdgeCases)
{
    ObjectHeap<Piece> heap;
    // A capacity of 0 is valid and gives a heap that is always full, while a negative one is
    // refused.
    EXPECT_EQ(heap.Set_Heap(0), 1);
    EXPECT_EQ(heap.Allocate_Object(), nullptr);
    EXPECT_EQ(heap.Set_Heap(-1), 0);
    EXPECT_EQ(heap.Allocate_Object(), nullptr);

    // Slots that cannot be had leave the heap empty.
    FixedHeap huge(1000);
    // 1000 times 3000000 is 3000000000 bytes, more than a signed 32-bit number can hold.
    EXPECT_EQ(huge.Set_Heap(3000000), 0);
    EXPECT_EQ(huge.Length(), 0);
    EXPECT_EQ(huge.Take_Slot(), nullptr);

    FixedHeap empty(0);
    EXPECT_EQ(empty.Set_Heap(4), 0);
    EXPECT_EQ(empty.Take_Slot(), nullptr);

    // A caller's buffer is used as it is.
    alignas(Piece) unsigned char area[sizeof(Piece) * 2];
    ASSERT_EQ(heap.Set_Heap(2, area), 1);
    EXPECT_EQ(static_cast<void*>(heap.Allocate_Object()), static_cast<void*>(area));
    // The heap was declared before the buffer and so outlives it; Clear lets go of the buffer
    // first.
    heap.Clear();
    EXPECT_EQ(heap.Length(), 0);
}

TEST(Heap, CapacityOneRefusesASecondObject)
{
    // All three constants have to be 1, since the second Take_Slot must fail for each of them.
    for (int32_t capacity : {int32_t(TEMPLATE_MAX), int32_t(SMUDGE_MAX), int32_t(OVERLAY_MAX)}) {
        FixedHeap heap(30);
        ASSERT_EQ(heap.Set_Heap(capacity), 1);
        void* first = heap.Take_Slot();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(heap.Take_Slot(), nullptr);
        EXPECT_EQ(heap.Release_Slot(first), 1);
        EXPECT_EQ(heap.Take_Slot(), first);
    }
}

TEST(Heap, LowestFreeSlotPastTheFirstBytes)
{
    FixedHeap heap(4);
    ASSERT_EQ(heap.Set_Heap(20), 1);
    std::vector<void*> slots;
    for (int i = 0; i < 20; ++i) slots.push_back(heap.Take_Slot());
    EXPECT_EQ(heap.Take_Slot(), nullptr);
    // Slot 17 is freed before 11, yet 11 comes back first: the lowest free slot wins, not the one
    // freed earliest or latest. Both lie beyond the first eight slots.
    heap.Release_Slot(slots[17]);
    heap.Release_Slot(slots[11]);
    EXPECT_EQ(heap.Index_Of(heap.Take_Slot()), 11);
    EXPECT_EQ(heap.Index_Of(heap.Take_Slot()), 17);
    EXPECT_EQ(heap.Take_Slot(), nullptr);
}

TEST_F(HeapTest, SaveAndLoadRoundTrip)
{
    Piece* a = new Piece(0x1234);
    Piece* b = new Piece(0x0042);
    Piece* c = new Piece(0x0777);
    // Leaves slot 0 free, so the saved slot numbers differ from the positions in the live list.
    delete a;
    c->Partner = b;
    MemoryFile file;
    // Must come before saving, because the record holds the partner's slot number and not its
    // address.
    Pieces.Pointers_To_Ids();
    ASSERT_EQ(Pieces.Save_Objects(file), 1);
    // count 2, then slot 1 and its record, slot 2 and its record
    EXPECT_EQ(file.Bytes, (std::vector<uint8_t>{2, 0, 0, 0, 1, 0, 0, 0, 0x42, 0, 0xFF, 2, 0, 0, 0, 0x77, 7, 1}));

    // Without this, slots 1 and 2 would still be in use and the load would be refused.
    Pieces.Release_All();
    LoadingConstructions = 0;
    ASSERT_EQ(Pieces.Load_Objects(file), 1);
    EXPECT_EQ(LoadingConstructions, 2);
    EXPECT_EQ(Pieces.Count(), 2);
    EXPECT_EQ(Live_Values(), (std::vector<int32_t>{0x42, 0x777}));
    EXPECT_EQ(Pieces.Index_Of(Pieces.Live_Object(0)), 1);
    EXPECT_EQ(Pieces.Live_Object(1)->Kind(), 7);  // the virtual table is in place
    Pieces.Ids_To_Pointers();
    EXPECT_EQ(Pieces.Slot_Object(2)->Partner, Pieces.Slot_Object(1));
    // The free slot 0 is still the next one handed out.
    EXPECT_EQ(Pieces.Index_Of(Pieces.Allocate_Object()), 0);
}

TEST_F(HeapTest, SaveFailsOnAShortWrite)
{
    new Piece(1);
    new Piece(2);
    // The full save is 18 bytes: a 4-byte count and two entries of 4 + 3. The limits cut the count
    // (0, 3), the first slot number (4, 7), the first record (10), the second slot number (14) and
    // the last record (17).
    for (size_t limit : {0, 3, 4, 7, 10, 14, 17}) {
        MemoryFile file;
        file.WriteLimit = limit;
        EXPECT_EQ(Pieces.Save_Objects(file), 0) << limit;
    }
    MemoryFile exact;
    exact.WriteLimit = 18;
    EXPECT_EQ(Pieces.Save_Objects(exact), 1);
}

// A saved record for the heap of capacity 3 and what loading it answers.
struct LoadCase {
    const char* Name;
    bool Resident;               // slot 2 holds a live object before the load
    std::vector<int32_t> Words;  // count, then the slot numbers; each record is 3 bytes
    int Result;
    // Includes the resident object and any records loaded before the refusal, since a failed load
    // keeps those.
    int32_t CountAfter;
};

TEST_F(HeapTest, RefusedLoads)
{
    // In "same slot twice" the first record fills slot 1 and the second is refused, leaving 1. In
    // "count fits but not with the resident" slots 0 and 1 load before slot 2 is found taken,
    // leaving 3.
    const LoadCase cases[] = {
        {"count above capacity", false, {4, 0, 1, 2, 0}, 0, 0},
        {"negative slot", false, {1, -1}, 0, 0},
        {"slot equal to capacity", false, {1, 3}, 0, 0},
        {"slot far out", false, {1, 0x7FFFFFFF}, 0, 0},
        {"same slot twice", false, {2, 1, 1}, 0, 1},
        {"slot already in use", true, {1, 2}, 0, 1},
        {"count fits but not with the resident", true, {3, 0, 1, 2}, 0, 3},
        {"empty record", true, {0}, 1, 1},
        {"negative count", true, {-5}, 0, 1},
        {"count 0xFFFFFFFF", true, {-1}, 0, 1},
    };
    for (const LoadCase& c : cases) {
        Pieces.Release_All();
        Piece* resident = nullptr;
        if (c.Resident) {
            // Two placeholders take slots 0 and 1 so that the resident lands in slot 2. They were
            // never constructed, so they are released directly and not deleted.
            Pieces.Allocate_Object();
            Pieces.Allocate_Object();
            resident = new Piece(0x99);
            Pieces.Release_Object(Pieces.Slot_Object(0));
            Pieces.Release_Object(Pieces.Slot_Object(1));
        }
        MemoryFile file;
        file.Put_Int32(c.Words[0]);
        for (size_t i = 1; i < c.Words.size(); ++i) {
            file.Put_Int32(c.Words[i]);
            file.Bytes.insert(file.Bytes.end(), {0x21, 0x00, 0xFF});
        }
        EXPECT_EQ(Pieces.Load_Objects(file), c.Result) << c.Name;
        EXPECT_EQ(Pieces.Count(), c.CountAfter) << c.Name;
        if (resident) {
            // Loaded records carry 0x21, so 0x99 shows that the resident was not overwritten.
            EXPECT_EQ(resident->Value, 0x99) << c.Name;
        }
    }
}

TEST_F(HeapTest, CountAboveCapacityReadsNoFurther)
{
    MemoryFile file;
    file.Put_Int32(4);
    file.Put_Int32(0);
    EXPECT_EQ(Pieces.Load_Objects(file), 0);
    // Only the 4-byte count was consumed; the slot number after it was not read.
    EXPECT_EQ(file.Position, 4u);
}

TEST_F(HeapTest, FailedRecordReleasesItsSlot)
{
    MemoryFile file;
    file.Put_Int32(2);
    file.Put_Int32(0);
    file.Bytes.insert(file.Bytes.end(), {5, 0, 0xFF});
    file.Put_Int32(2);
    file.Bytes.insert(file.Bytes.end(), {6, 0});  // the record is cut short
    // The slot is taken before its record is read, so a failed record has to give it back, while
    // the object already loaded in slot 0 stays.
    EXPECT_EQ(Pieces.Load_Objects(file), 0);
    EXPECT_EQ(Pieces.Count(), 1);
    EXPECT_EQ(Live_Values(), (std::vector<int32_t>{5}));
    // Slot 2 is free again: two more creations fill slots 1 and 2.
    EXPECT_EQ(Pieces.Index_Of(Pieces.Allocate_Object()), 1);
    EXPECT_EQ(Pieces.Index_Of(Pieces.Allocate_Object()), 2);
    EXPECT_EQ(Pieces.Allocate_Object(), nullptr);
}

TEST_F(HeapTest, ShortReadsStopTheLoad)
{
    for (size_t cut : {0, 2, 5, 9, 13, 17}) {
        // Needed on each round: a cut at 13 or 17 leaves the first object loaded in slot 1, where
        // the next round's record goes.
        Pieces.Release_All();
        MemoryFile file;
        file.Put_Int32(2);
        file.Put_Int32(1);
        file.Bytes.insert(file.Bytes.end(), {1, 0, 0xFF});
        file.Put_Int32(0);
        file.Bytes.insert(file.Bytes.end(), {2, 0, 0xFF});
        file.Bytes.resize(cut);
        EXPECT_EQ(Pieces.Load_Objects(file), 0) << cut;
    }
}

}  // namespace
