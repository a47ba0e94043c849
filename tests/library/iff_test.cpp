/*
 * Builds small IFF files byte by byte and checks opening them and finding, reading and writing
 * chunks through numbered file handles. Form starts a file with a zero length, Add_Chunk appends
 * to it, and Fix_Form_Length must run last because it derives the length from the finished size.
 * Write then puts the bytes on disk for Open_Iff_File. The fixture's TearDown fails a test that
 * leaves a handle open. The byte order helpers are checked separately in memory.
 */
#include "library/iff.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/gamefile.h"
#include "tests/support/tempdir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::TempDir;

constexpr uint32_t ID_ABCD = Make_Iff_Id('A', 'B', 'C', 'D');
constexpr uint32_t ID_WXYZ = Make_Iff_Id('W', 'X', 'Y', 'Z');
constexpr uint32_t ID_NONE = Make_Iff_Id('N', 'O', 'N', 'E');

// High byte first, as IFF lengths are stored: 124 becomes 0, 0, 0, 0x7C.
void Put_BE(Bytes& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

// The length is passed apart from the data so that a test can state a false one. The pad byte
// follows the real data size and is not counted in the length.
void Add_Chunk(Bytes& out, const char* id, const Bytes& data, uint32_t length)
{
    out.insert(out.end(), id, id + 4);
    Put_BE(out, length);
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() & 1) out.push_back(0);
}

Bytes Form(const char* type)
{
    Bytes file = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
    file.insert(file.end(), type, type + 4);
    return file;
}

void Fix_Form_Length(Bytes& file)
{
    // The form's id and length field, 8 bytes, are not counted, so a 100-byte file stores 92.
    const uint32_t length = uint32_t(file.size() - 8);
    for (int i = 0; i < 4; ++i) file[size_t(4 + i)] = uint8_t(length >> (24 - 8 * i));
}

uint32_t BE_At(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    // The cast stops a char above 0x7F from being sign-extended over the higher bytes.
    for (size_t i = 0; i < 4; ++i) value = value << 8 | uint8_t(bytes[at + i]);
    return value;
}

class Iff : public testing::Test {
protected:
    void TearDown() override
    {
        // Closing each handle after the check keeps one test's leak from failing the next.
        for (int32_t handle = 0; handle < FILE_TABLE_SIZE; ++handle) {
            EXPECT_FALSE(FileTable[handle].Is_Open()) << "handle " << handle << " left open";
            FileTable[handle].Close();
        }
    }
    // Each call replaces the same TEST.IFF, so the tests close the earlier handle first.
    std::string Write(const Bytes& file)
    {
        Dir.Write("TEST.IFF", file);
        return Dir.Path("TEST.IFF");
    }
    TempDir Dir;
};

TEST_F(Iff, OnlyFormFilesOpen)
{
    Bytes form = Form("TEST");
    Fix_Form_Length(form);
    const int32_t handle = Open_Iff_File(Write(form).c_str());
    ASSERT_NE(handle, -1);
    // Moving 0 bytes from the current position (origin 1) just reports where the handle stands.
    EXPECT_EQ(Seek_File(handle, 0, 1), 8);  // at the form type
    Close_Iff_File(handle);

    Bytes other = {'L', 'I', 'S', 'T', 0, 0, 0, 4, 'T', 'E', 'S', 'T'};
    EXPECT_EQ(Open_Iff_File(Write(other).c_str()), -1);
    EXPECT_EQ(Open_Iff_File(Dir.Path("MISSING.IFF").c_str()), -1);
    Close_Iff_File(-1);  // TearDown checks that nothing was left open
}

TEST_F(Iff, ReadsPartOfAChunkAndSkipsItsPadByte)
{
    Bytes file = Form("TEST");
    Add_Chunk(file, "ABCD", {1, 2, 3, 4, 5}, 5);
    Add_Chunk(file, "WXYZ", {9, 8}, 2);
    Fix_Form_Length(file);
    const int32_t handle = Open_Iff_File(Write(file).c_str());
    ASSERT_NE(handle, -1);
    uint8_t form[4];
    // Moves past the form type to offset 12, where the first chunk begins.
    ASSERT_EQ(Read_File(handle, form, 4), 4);

    uint8_t buffer[8] = {};
    // Only 3 of 5 bytes are wanted, yet the position moves past the whole chunk; otherwise the
    // next search would start in the middle of its data.
    EXPECT_EQ(Read_Iff_Chunk(handle, ID_ABCD, buffer, 3), 3u);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{1, 2, 3, 0}));
    EXPECT_EQ(Seek_File(handle, 0, 1), 12 + 8 + 6);  // five data bytes and the pad

    // The next chunk is the first look; a larger buffer answers the bytes there are.
    EXPECT_EQ(Find_Iff_Chunk(handle, ID_WXYZ), 2u);
    // Find answers the data length but leaves the position at the chunk's header, so a read can
    // follow directly.
    EXPECT_EQ(Seek_File(handle, 0, 1), 26);
    EXPECT_EQ(Read_Iff_Chunk(handle, ID_WXYZ, buffer, 8), 2u);
    EXPECT_EQ(buffer[0], 9);

    // From the end the search starts over at the first chunk.
    EXPECT_EQ(Find_Iff_Chunk(handle, ID_ABCD), 5u);
    EXPECT_EQ(Seek_File(handle, 0, 1), 12);
    // A search that wraps around must still end after one round; 0 means the chunk was not found.
    EXPECT_EQ(Find_Iff_Chunk(handle, ID_NONE), 0u);
    EXPECT_EQ(Read_Iff_Chunk(handle, ID_NONE, buffer, 8), 0u);
    Close_Iff_File(handle);
}

TEST_F(Iff, LengthsPastTheFileAreNotTrusted)
{
    // A chunk claiming almost 4 GB: rounded in 32 bits it would wrap to a
    // zero-length skip, and its data does not lie in the file anyway.
    for (uint32_t length : {0xFFFFFFFFu, 0x80000001u, 100u}) {
        Bytes file = Form("TEST");
        Add_Chunk(file, "ABCD", {1, 2, 3, 4}, length);
        Add_Chunk(file, "WXYZ", {7, 7}, 2);
        Fix_Form_Length(file);
        const int32_t handle = Open_Iff_File(Write(file).c_str());
        ASSERT_NE(handle, -1);
        uint8_t buffer[16];
        EXPECT_EQ(Find_Iff_Chunk(handle, ID_ABCD), 0u) << length;
        EXPECT_EQ(Read_Iff_Chunk(handle, ID_ABCD, buffer, sizeof(buffer)), 0u) << length;
        EXPECT_EQ(Find_Iff_Chunk(handle, ID_WXYZ), 0u) << length;
        Close_Iff_File(handle);
    }
}

TEST_F(Iff, WritingKeepsTheFormLengthRight)
{
    // A form of 100 bytes: header, type and one chunk of 80 data bytes.
    Bytes file = Form("TEST");
    Add_Chunk(file, "ABCD", Bytes(80, 0x11), 80);
    Fix_Form_Length(file);
    ASSERT_EQ(file.size(), 100u);
    const std::string path = Write(file);

    int32_t handle = Open_File(path.c_str(), 3);
    ASSERT_NE(handle, -1);
    // Read-write truncates: the form is written again first.
    ASSERT_EQ(Write_File(handle, file.data(), int32_t(file.size())), 100);
    const uint8_t ten[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // 100 bytes plus an 8-byte header and 10 of data.
    EXPECT_EQ(Write_Iff_Chunk(handle, ID_WXYZ, ten, 10), 118);
    EXPECT_EQ(Write_Iff_Chunk(handle, ID_NONE, ten, 0), 118);  // nothing for no data
    const uint8_t five[5] = {5, 4, 3, 2, 1};
    // 118 plus 8 for the header and 6 for the padded data. The length field still says 5, and the
    // form length becomes 132 - 8 = 124.
    EXPECT_EQ(Write_Iff_Chunk(handle, ID_NONE, five, 5), 132);  // padded to 6
    Close_File(handle);

    const std::string written = Dir.Read("TEST.IFF");
    ASSERT_EQ(written.size(), 132u);
    EXPECT_EQ(BE_At(written, 4), 124u);
    EXPECT_EQ(BE_At(written, 104), 10u);
    EXPECT_EQ(BE_At(written, 122), 5u);
    EXPECT_EQ(written[131], 0);

    // Overwriting a chunk inside the form leaves the form length alone.
    handle = Open_File(path.c_str(), 3);
    ASSERT_NE(handle, -1);
    Bytes all(written.begin(), written.end());
    all[4] = 0x7F;  // a length the rewrite must not touch
    ASSERT_EQ(Write_File(handle, all.data(), int32_t(all.size())), 132);
    // Offset 100 is the header of the WXYZ chunk.
    Seek_File(handle, 100, 0);
    // Writing ends at 118, but the answer is 132: it is the size of the file, not the position.
    EXPECT_EQ(Write_Iff_Chunk(handle, ID_WXYZ, ten, 10), 132);
    Close_File(handle);
    EXPECT_EQ(uint8_t(Dir.Read("TEST.IFF")[4]), 0x7F);

    // And what was written reads back.
    handle = Open_Iff_File(path.c_str());
    ASSERT_NE(handle, -1);
    uint8_t back[10] = {};
    // The file still carries the altered form length, so an overlong form does not stop the
    // search. The search also works straight from offset 8, without reading the form type first.
    EXPECT_EQ(Read_Iff_Chunk(handle, ID_WXYZ, back, sizeof(back)), 10u);
    EXPECT_EQ(std::memcmp(back, ten, 10), 0);
    Close_Iff_File(handle);
}

TEST(ByteOrder, ReverseAndSwap)
{
    // Values go in and out through memcpy, so the expected bytes hold on a host of either byte
    // order.
    const uint8_t memory[4] = {0x12, 0x34, 0x56, 0x78};
    uint32_t value;
    std::memcpy(&value, memory, 4);
    uint8_t out[4];
    const uint32_t reversed = Reverse_Long(value);
    std::memcpy(out, &reversed, 4);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{0x78, 0x56, 0x34, 0x12}));
    // Exchanges the two 16-bit halves and keeps the byte order inside each.
    const uint32_t swapped = Swap_Long(value);
    std::memcpy(out, &swapped, 4);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{0x56, 0x78, 0x12, 0x34}));
    uint16_t half;
    std::memcpy(&half, memory, 2);
    const uint16_t short_reversed = Reverse_Short(half);
    std::memcpy(out, &short_reversed, 2);
    EXPECT_EQ(Bytes(out, out + 2), (Bytes{0x34, 0x12}));
}

}  // namespace
