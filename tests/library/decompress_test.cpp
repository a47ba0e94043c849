/*
 * Checks the block decompressor, the XOR delta merges and the picture expander against short
 * hand-written streams and against models built one byte at a time. Decode and Xor each run one
 * stream and hand back the result for comparison, while Picture puts the header in front of the
 * data that Expand_Data takes. Known filler bytes behind or between the targets reveal writes
 * outside them. Random streams come from fixed seeds, so a failure repeats on the next run. The
 * tests share no state and can run in any order.
 */
#include "library/decompress.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The decoder is told only destination_size, not the 16 bytes behind it. The answer is cut to the
// count it returned, so comparing the string checks length and contents together.
std::string Decode(const Bytes& source, int32_t destination_size, int32_t* written = nullptr)
{
    std::string out(size_t(destination_size) + 16, '\xEE');  // a guard band catches overruns
    int32_t n = Decompress_Block(source.data(), int32_t(source.size()), out.data(), destination_size);
    for (size_t i = size_t(destination_size); i < out.size(); ++i) EXPECT_EQ(out[i], '\xEE') << "overrun at " << i;
    if (written) *written = n;
    return out.substr(0, size_t(n));
}

TEST(DecompressBlock, CommandsOfTheFormat)
{
    struct Case {
        const char* name;
        Bytes source;
        int32_t size;
        std::string expected;
    };
    // How the bytes read: 0x70, 0x01 copies 7 + 3 = 10 bytes from distance 1, so one x becomes
    // eleven. 0xC1, 0x01, 0x00 copies 1 + 3 = 4 bytes from position 1 of the output; after wxyz
    // that is x, y, z and then the x just written. 0xFE takes a 16-bit count and a value, 0xFF a
    // 16-bit count and a 16-bit position, all low byte first.
    const Case cases[] = {
        {"literal then back copy", {0x83, 'a', 'b', 'c', 0x00, 0x03, 0x80}, 100, "abcabc"},
        {"fill", {0xFE, 0x10, 0x00, 0x20, 0x80}, 100, std::string(16, ' ')},
        {"literal cut at the destination", {0x86, '1', '2', '3', '4', '5', '6', 0x80}, 4, "1234"},
        {"back copy of one byte repeats it", {0x81, 'x', 0x70, 0x01, 0x80}, 100, std::string(11, 'x')},
        {"back copy of two repeats the pair", {0x82, 'a', 'b', 0x70, 0x02, 0x80}, 100, "abababababab"},
        {"absolute copy", {0x84, 'w', 'x', 'y', 'z', 0xC1, 0x01, 0x00, 0x80}, 100, "wxyzxyzx"},
        {"absolute copy overlapping the output", {0x82, 'p', 'q', 0xC5, 0x00, 0x00, 0x80}, 100, "pqpqpqpqpq"},
        {"long copy", {0x83, 'k', 'l', 'm', 0xFF, 0x05, 0x00, 0x01, 0x00, 0x80}, 100, "klmlmlml"},
        {"long copy of nothing, from anywhere", {0x81, 'k', 0xFF, 0x00, 0x00, 0x00, 0xF0, 0x81, 'j', 0x80}, 100, "kj"},
        {"fill of nothing", {0xFE, 0x00, 0x00, 'v', 0x81, 'j', 0x80}, 100, "j"},
        {"fill cut at the destination", {0xFE, 0xFF, 0xFF, 'z', 0x80}, 5, "zzzzz"},
        {"stops at the end command", {0x81, 'a', 0x80, 0x81, 'b'}, 100, "a"},
        {"no end command: stops at the source's end", {0x82, 'a', 'b'}, 100, "ab"},
        {"literal running past the source", {0x85, 'a', 'b'}, 100, "ab"},
        {"fill with its operands cut", {0x81, 'a', 0xFE, 0x10}, 100, "a"},
        {"long copy with its operands cut", {0x81, 'a', 0xFF, 0x01, 0x00, 0x00}, 100, "a"},
        {"back copy of distance 0 is refused", {0x81, 'a', 0x00, 0x00, 0x81, 'b', 0x80}, 100, "a"},
        {"back copy reaching before the start is refused", {0x81, 'a', 0x00, 0x02, 0x80}, 100, "a"},
        {"absolute copy from the write position is refused", {0x81, 'a', 0xC0, 0x01, 0x00, 0x80}, 100, "a"},
        {"long copy from ahead is refused", {0x81, 'a', 0xFF, 0x03, 0x00, 0x10, 0x00, 0x80}, 100, "a"},
    };
    for (const Case& c : cases) {
        int32_t written = -1;
        EXPECT_EQ(Decode(c.source, c.size, &written), c.expected) << c.name;
        EXPECT_EQ(written, int32_t(c.expected.size())) << c.name;
        // Again far from the source's end, where the decoder takes its unchecked path.
        if (c.source.back() != 0x80 && std::string(c.name).find("refused") == std::string::npos) continue;
        // Sources that don't end in 0x80 were skipped above, because padding would change their
        // meaning: after 0x85, 'a', 'b' it would be taken as the three missing literal bytes.
        Bytes padded = c.source;
        padded.insert(padded.end(), 100, 0x80);
        EXPECT_EQ(Decode(padded, c.size), c.expected) << c.name << ", far from the ends";
    }
}

TEST(DecompressBlock, NullAndEmptyBuffersWriteNothing)
{
    // The stream itself is valid, so each answer of 0 below comes from the null pointer or the
    // size alone.
    uint8_t source[] = {0x81, 'a', 0x80};
    uint8_t out[4] = {};
    EXPECT_EQ(Decompress_Block(nullptr, 3, out, 4), 0);
    EXPECT_EQ(Decompress_Block(source, 3, nullptr, 4), 0);
    EXPECT_EQ(Decompress_Block(source, 0, out, 4), 0);
    EXPECT_EQ(Decompress_Block(source, 3, out, 0), 0);
    EXPECT_EQ(Decompress_Block(source, -1, out, -1), 0);
    EXPECT_EQ(out[0], 0);
}

// Copies at every short distance and many lengths, against a byte-by-byte model.
TEST(DecompressBlock, OverlappingCopiesMatchAByteAtATimeModel)
{
    for (int distance = 1; distance <= 20; ++distance) {
        // The counts lie just below, on and just above 8, 16 and 32, the places where a copy made
        // in wider steps has to handle a remainder.
        for (int count : {3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 64, 100, 1000}) {
            Bytes source;
            std::string model;
            source.push_back(uint8_t(0x80 | distance));
            for (int i = 0; i < distance; ++i) {
                source.push_back(uint8_t('A' + i));
                model += char('A' + i);
            }
            // A long copy from position 0. With distance bytes written so far, that makes the gap
            // between source and output exactly distance. A count of 1000 is stored as 0xE8, 0x03.
            source.insert(source.end(), {0xFF, uint8_t(count), uint8_t(count >> 8), 0, 0});
            // The model grows while it is read, so index i may be a byte appended earlier in this
            // loop; AB becomes ABABAB and so on.
            for (int i = 0; i < count; ++i) model += model[size_t(i)];
            source.push_back(0x80);
            // An exact fit, 40 bytes to spare, and one byte too few, where the last byte of the
            // copy must be dropped.
            for (int32_t room : {int32_t(model.size()), int32_t(model.size()) + 40, int32_t(model.size()) - 1}) {
                EXPECT_EQ(Decode(source, room), model.substr(0, size_t(room)))
                    << "distance " << distance << " count " << count << " room " << room;
            }
        }
    }
}

// Long streams of every command, decoded where the decoder runs unchecked
// batches, against the format taken one byte at a time; a refused copy far
// from both ends stops decoding exactly there.
TEST(DecompressBlock, LongStreamsMatchAByteAtATimeModel)
{
    std::mt19937 random(7);
    for (int trial = 0; trial < 40; ++trial) {
        Bytes source;
        std::string model;
        // Odd trials end in a refused copy, even ones run to the end command.
        const bool refuse = trial % 2 == 1;
        while (model.size() < 20000) {
            const uint32_t kind = random() % 10, written = uint32_t(model.size());
            // The first 20 bytes are always literals. Later commands then have something to copy,
            // and written - random() % 20 - 1 further down can't go below 0.
            if (written < 20 || kind == 0) {
                // 1 to 63, since a count of 0 would make the byte 0x80, the end command.
                const uint32_t n = random() % 63 + 1;
                source.push_back(uint8_t(0x80 | n));
                for (uint32_t i = 0; i < n; ++i) {
                    source.push_back(uint8_t('a' + random() % 4));
                    model += char(source.back());
                }
            } else if (kind < 6) {
                // A distance has 12 bits, so it can't pass 4095 however much has been written.
                const uint32_t reach = written < 4095 ? written : 4095;
                const uint32_t distance = random() % 2 ? random() % 20 + 1 : random() % reach + 1;
                const uint32_t count = random() % 8 + 3;
                if (distance > written) continue;
                // Three bits hold count - 3 and the low four bits hold the top of the distance.
                // Count 5 at distance 300 gives 0x21, 0x2C.
                source.push_back(uint8_t((count - 3) << 4 | distance >> 8));
                source.push_back(uint8_t(distance));
                // The index is taken from the growing size, so it moves forward one byte per step
                // and repeats the pattern when the count exceeds the distance.
                for (uint32_t i = 0; i < count; ++i) model += model[model.size() - distance];
            } else if (kind < 8) {
                // At most 64, which makes the command byte 0xFD at the highest; 0xFE and 0xFF are
                // the fill and the long copy.
                const uint32_t count = random() % 62 + 3;
                const uint32_t position = random() % 2 ? written - random() % 20 - 1 : random() % written;
                if (position >= 65536) continue;
                source.insert(source.end(), {uint8_t(0xC0 | (count - 3)), uint8_t(position), uint8_t(position >> 8)});
                for (uint32_t i = 0; i < count; ++i) model += model[position + i];
            } else if (kind == 8) {
                // A count of 0 can come up here and in the long copy below, and must leave the
                // output as it is.
                const uint32_t count = random() % 300, value = random() % 256;
                source.insert(source.end(), {0xFE, uint8_t(count), uint8_t(count >> 8), uint8_t(value)});
                model.append(count, char(value));
            } else {
                const uint32_t count = random() % 300, position = random() % written;
                source.insert(source.end(),
                              {0xFF, uint8_t(count), uint8_t(count >> 8), uint8_t(position), uint8_t(position >> 8)});
                for (uint32_t i = 0; i < count; ++i) model += model[position + i];
            }
            // A single command adds fewer than 300 bytes, so a refusing trial gets here soon after
            // 10000 and well before the loop's own limit.
            if (refuse && model.size() > 10000) {
                // A back copy from before the start, or an absolute one from ahead.
                const uint32_t written_now = uint32_t(model.size());
                if (written_now < 4095 || trial % 4 == 1) {
                    // Taken by trials 1, 5, 9 and so on. The position equals the number of bytes
                    // written, so the first byte to copy doesn't exist yet.
                    source.insert(source.end(), {0xC0, uint8_t(written_now), uint8_t(written_now >> 8)});
                } else {
                    // The other odd trials send a back copy of distance 0, which points at the
                    // write position itself.
                    source.insert(source.end(), {0x00, 0x00});
                }
                // A valid literal follows the refused copy. If decoding went on, the '!' would
                // show up behind the model, which stops before the refused command.
                source.insert(source.end(), {0x81, '!'});
                break;
            }
        }
        source.push_back(0x80);
        // 200 further end bytes keep the last real commands far from the source's end; decoding
        // stops before it gets to them.
        source.insert(source.end(), 200, 0x80);
        for (int32_t room : {int32_t(model.size()), int32_t(model.size()) + 500}) {
            int32_t written = 0;
            EXPECT_EQ(Decode(source, room, &written), model) << "trial " << trial << " room " << room;
            EXPECT_EQ(written, int32_t(model.size()));
        }
        // In place, the packed bytes at the end of the buffer, never overtaken.
        for (size_t margin : {size_t(0), size_t(1000)}) {
            // The buffer holds the whole image, the margin and the packed bytes one after another.
            // Even with margin 0 the image ends just where the packed bytes start.
            Bytes buffer(model.size() + margin + source.size(), 0xEE);
            uint8_t* packed = buffer.data() + buffer.size() - source.size();
            std::memcpy(packed, source.data(), source.size());
            // The destination size covers the whole buffer, packed bytes included, so source and
            // destination overlap as far as the decoder can tell.
            const int32_t n = Decompress_Block(packed, int32_t(source.size()), buffer.data(), int32_t(buffer.size()));
            ASSERT_EQ(n, int32_t(model.size())) << "trial " << trial << " in place, margin " << margin;
            EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + n), model) << "trial " << trial << " in place";
        }
    }
}

// The picture loader unpacks in place: the packed bytes sit at the end of the
// buffer the picture grows into.
TEST(DecompressBlock, UnpacksInPlaceFromTheBufferEnd)
{
    // The 18 packed bytes start at offset 5 of a 23-byte buffer. The fill brings the image to 13
    // with the reader at 15, and the copy of 4 from distance 13 brings both to 17. The last
    // literal then moves its four bytes down by one, from 18 to 17, so the image overwrites only
    // bytes already read.
    Bytes packed = {0x85, 'a', 'b', 'c', 'd', 'e', 0xFE, 0x08, 0x00, '-', 0x10, 0x0D, 0x84, 'v', 'w', 'x', 'y', 0x80};
    const std::string expected = "abcde--------abcdvwxy";
    Bytes buffer(expected.size() + 2);
    std::memcpy(buffer.data() + buffer.size() - packed.size(), packed.data(), packed.size());
    int32_t n = Decompress_Block(buffer.data() + buffer.size() - packed.size(), int32_t(packed.size()), buffer.data(),
                                 int32_t(buffer.size()));
    ASSERT_EQ(n, int32_t(expected.size()));
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + n), expected);

    // A fill brings the image to 10 bytes behind the commands still to be
    // read, which then give less than they take: each is read before the
    // image reaches it, so nothing may be written ahead of the image.
    const size_t size = 2000, length = 4 + 60 * 2 + 101, filled = size - length + 4 - 10;
    Bytes stream = {0xFE, uint8_t(filled), uint8_t(filled >> 8), 'f'};
    std::string image(filled, 'f');
    // Each literal takes two bytes and gives one, so the lead grows from 10 to 70 bytes over the
    // 60 commands.
    for (int k = 0; k < 60; ++k) {
        stream.insert(stream.end(), {0x81, uint8_t('a' + k % 26)});
        image += char('a' + k % 26);
    }
    // The first of these ends the stream; the rest only set how far the commands lie from the
    // buffer's end.
    stream.insert(stream.end(), 101, 0x80);
    ASSERT_EQ(stream.size(), length);
    Bytes tight(size);
    std::memcpy(tight.data() + size - length, stream.data(), length);
    n = Decompress_Block(tight.data() + size - length, int32_t(length), tight.data(), int32_t(size));
    ASSERT_EQ(n, int32_t(image.size()));
    EXPECT_EQ(std::string(tight.begin(), tight.begin() + n), image);
}

TEST(DecompressBlock, RandomBytesNeverWritePastTheDestination)
{
    std::mt19937 random(1);
    for (int trial = 0; trial < 3000; ++trial) {
        Bytes source(random() % 300);
        for (uint8_t& b : source) b = uint8_t(random());
        int32_t size = int32_t(random() % 600);
        int32_t written = 0;
        // The returned string is not needed, since Decode itself checks the guard bytes. Empty
        // sources and a destination size of 0 both come up among the trials.
        Decode(source, size, &written);
        EXPECT_LE(written, size);
        EXPECT_GE(written, 0);
    }
}

// The target is taken by value, so the merge changes a copy and the table entry stays as written.
// The delta changes bytes but not the target's length.
Bytes Xor(Bytes target, const Bytes& delta)
{
    Merge_Xor_Delta(target.data(), int32_t(target.size()), delta.data(), int32_t(delta.size()));
    return target;
}

TEST(XorDelta, CommandsOfTheFormat)
{
    struct Case {
        const char* name;
        Bytes target, delta, expected;
    };
    // The commands as these cases use them: 1 to 0x7F xors that many delta bytes, 0x00 takes a
    // count and one value, and 0x81 upwards skips by the low seven bits. 0x80 brings a 16-bit
    // word, low byte first: 0 ends the delta, 0x0003 skips 3, 0x8002 is a run of 2 and 0xC003 a
    // value applied 3 times.
    const Case cases[] = {
        {"xor run", {0xFF, 0xFF}, {0x02, 0x0F, 0xF0, 0x80, 0x00, 0x00}, {0xF0, 0x0F}},
        {"xor value", {1, 2, 3, 4}, {0x00, 0x03, 0x10, 0x80, 0x00, 0x00}, {0x11, 0x12, 0x13, 4}},
        {"short skip", {1, 2, 3, 4}, {0x82, 0x01, 0xFF, 0x80, 0x00, 0x00}, {1, 2, 0xFC, 4}},
        {"long skip", {1, 2, 3, 4}, {0x80, 0x03, 0x00, 0x01, 0x01, 0x80, 0x00, 0x00}, {1, 2, 3, 5}},
        {"long xor run", {1, 2, 3}, {0x80, 0x02, 0x80, 0x01, 0x01, 0x80, 0x00, 0x00}, {0, 3, 3}},
        {"long xor value", {1, 2, 3}, {0x80, 0x03, 0xC0, 0xFF, 0x80, 0x00, 0x00}, {0xFE, 0xFD, 0xFC}},
        {"counts of zero change nothing",
         {1, 2},
         {0x00, 0x00, 0x55, 0x80, 0x00, 0x80, 0x80, 0x00, 0xC0, 0x55, 0x81, 0x01, 0x01},
         {1, 3}},
        {"stops at the end command", {1, 2}, {0x80, 0x00, 0x00, 0x01, 0x01}, {1, 2}},
        {"xor run past the target is cut", {1, 2}, {0x03, 1, 1, 1, 0x80, 0x00, 0x00}, {0, 3}},
        {"xor value past the target is cut", {1, 2}, {0x80, 0x05, 0xC0, 0x01}, {0, 3}},
        {"skip past the target ends the delta", {1, 2}, {0x85, 0x01, 0x01}, {1, 2}},
        {"run cut by the delta's end", {1, 2, 3}, {0x03, 1, 1}, {0, 3, 3}},
        {"long command cut by the delta's end", {1, 2}, {0x80, 0x01}, {1, 2}},
    };
    for (const Case& c : cases) EXPECT_EQ(Xor(c.target, c.delta), c.expected) << c.name;
}

TEST(XorDelta, PageFormWalksRowsOfTheRectangle)
{
    Bytes page(320 * 3, 0);
    const Bytes delta = {0x03, 'x', 'y', 'z', 0x80, 0x00, 0x00};
    // The rectangle is 2 wide in rows of 320, so the third byte of the run goes to offset 320 and
    // not to 2. The page starts as zeros, where xor leaves the delta byte itself.
    Merge_Xor_Delta_To_Page(page.data(), delta.data(), int32_t(delta.size()), 2, 320, 3, 0);
    EXPECT_EQ(page[0], 'x');
    EXPECT_EQ(page[1], 'y');
    EXPECT_EQ(page[2], 0);
    EXPECT_EQ(page[320], 'z');
    EXPECT_EQ(page[321], 0);

    // A skip crosses rows; the store flag writes data and fill bytes as they are.
    Bytes stored(10 * 3, 0x33);
    // The run writes offsets 11 and 12. The fill of 3 has one column left in that row, at 13, then
    // passes over the gap from 14 to 19 and goes on at 20 and 21.
    const Bytes delta2 = {0x85, 0x02, 'a', 'b', 0x00, 0x03, 'f', 0x80, 0x00, 0x00};
    Merge_Xor_Delta_To_Page(stored.data(), delta2.data(), int32_t(delta2.size()), 4, 10, 3, 1);
    Bytes expected(30, 0x33);
    expected[11] = 'a';  // skip 5 = one row of 4 and one byte
    expected[12] = 'b';
    expected[13] = 'f';
    expected[20] = 'f';
    expected[21] = 'f';
    EXPECT_EQ(stored, expected);
}

TEST(XorDelta, PageFormStopsAtTheLastRow)
{
    // Guard bytes around a 3 x 2 rectangle in rows of 5.
    Bytes page(5 * 2 + 5, 0);
    // Applies the value 1 to 255 places where the rectangle has only 6. Offsets 0 to 2 and 5 to 7
    // change, and the rest of the command must be dropped at the end of the second row.
    const Bytes runs = {0x00, 0xFF, 0x01, 0x80, 0x00, 0x00};
    Merge_Xor_Delta_To_Page(page.data(), runs.data(), int32_t(runs.size()), 3, 5, 2, 0);
    const Bytes expected = {1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(page, expected);

    Bytes untouched(15, 0);
    // Skips 7 places in a rectangle of 6, so the run byte 9 behind it has nowhere to go and must
    // not be written.
    const Bytes skip = {0x80, 0x07, 0x00, 0x01, 0x09};
    Merge_Xor_Delta_To_Page(untouched.data(), skip.data(), int32_t(skip.size()), 3, 5, 2, 0);
    EXPECT_EQ(untouched, Bytes(15, 0));

    // A rectangle wider than its rows, or empty, is left alone.
    Merge_Xor_Delta_To_Page(untouched.data(), runs.data(), int32_t(runs.size()), 6, 5, 2, 0);
    Merge_Xor_Delta_To_Page(untouched.data(), runs.data(), int32_t(runs.size()), 3, 5, 0, 0);
    EXPECT_EQ(untouched, Bytes(15, 0));
}

TEST(XorDelta, RandomBytesStayInsideTheTarget)
{
    std::mt19937 random(2);
    for (int trial = 0; trial < 3000; ++trial) {
        Bytes delta(random() % 200);
        for (uint8_t& b : delta) b = uint8_t(random());
        const int32_t size = int32_t(random() % 300) + 1;
        // Only size is passed to the merge, which leaves 8 bytes behind the target to show an
        // overrun.
        Bytes target(size_t(size) + 8, 0xA5);
        Merge_Xor_Delta(target.data(), size, delta.data(), int32_t(delta.size()));
        for (size_t i = size_t(size); i < target.size(); ++i) ASSERT_EQ(target[i], 0xA5);

        // A gap of 0 to 4 bytes follows each row, so rows that touch are covered as well.
        const int32_t width = int32_t(random() % 20) + 1, line = width + int32_t(random() % 5),
                      height = int32_t(random() % 8) + 1;
        Bytes page(size_t(line) * size_t(height) + 8, 0xA5);
        // The last argument picks xor or store at random, and both must keep to the rectangle.
        Merge_Xor_Delta_To_Page(page.data(), delta.data(), int32_t(delta.size()), width, line, height,
                                int(random() & 1));
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = width; x < line; ++x) ASSERT_EQ(page[size_t(y * line + x)], 0xA5);
        }
        // The page was made with a gap after its last row too, so the 8 guard bytes start at line
        // * height.
        for (size_t i = size_t(line) * size_t(height); i < page.size(); ++i) ASSERT_EQ(page[i], 0xA5);
    }
}

// Builds the 8-byte header: method, a zero, the length in four bytes and the palette size in two,
// low byte first. Negative values keep their bit pattern, so a palette size of -8 is stored as
// 0xF8, 0xFF. What follows, a palette or the data, is the caller's to supply in rest, and nothing
// is checked, so a header can claim more than is there.
Bytes Picture(uint8_t method, int32_t length, int16_t palette, const Bytes& rest)
{
    Bytes p = {method,
               0,
               uint8_t(length),
               uint8_t(length >> 8),
               uint8_t(length >> 16),
               uint8_t(length >> 24),
               uint8_t(palette),
               uint8_t(uint16_t(palette) >> 8)};
    for (uint8_t b : rest) p.push_back(b);
    return p;
}

TEST(ExpandData, MethodsAndLimits)
{
    struct Case {
        const char* name;
        Bytes picture;
        int32_t room;
        int32_t result;
        std::string expected;
    };
    // 768 palette bytes and then the block commands. The answer "pal" shows that the palette was
    // stepped over and not decoded.
    Bytes with_palette(768, 7);
    with_palette.insert(with_palette.end(), {0x83, 'p', 'a', 'l', 0x80});
    // The result is limited by the header's length, the room and the data present, whichever is
    // smallest: length 50 with two bytes of data and room for 100 gives 2.
    const Case cases[] = {
        {"stored copies the length", Picture(0, 3, 0, {'a', 'b', 'c', 'd'}), 10, 3, "abc"},
        {"other methods are stored", Picture(1, 2, 0, {'a', 'b'}), 10, 2, "ab"},
        {"block method", Picture(4, 6, 0, {0x83, 'x', 'y', 'z', 0x00, 0x03, 0x80}), 10, 6, "xyzxyz"},
        {"block method behind a palette", Picture(4, 3, 768, with_palette), 10, 3, "pal"},
        {"method 3 writes nothing and answers 0", Picture(3, 3, 0, {'a', 'b', 'c'}), 10, 0, ""},
        {"cut at the destination", Picture(0, 4, 0, {'a', 'b', 'c', 'd'}), 2, 2, "ab"},
        {"cut at the data present", Picture(0, 50, 0, {'a', 'b'}), 100, 2, "ab"},
        {"block data cut at the length", Picture(4, 2, 0, {0x83, 'x', 'y', 'z', 0x80}), 10, 2, "xy"},
        {"a palette size other than 0 and 768", Picture(0, 2, 2, {'a', 'b', 'c', 'd'}), 10, 0, ""},
        {"a negative palette size", Picture(0, 2, -8, {'a', 'b'}), 10, 0, ""},
        {"a palette the data does not hold", Picture(0, 2, 768, {'a', 'b'}), 10, 0, ""},
        {"a negative length", Picture(0, -1, 0, {'a', 'b'}), 10, 0, ""},
        {"a short header", Bytes{0, 0, 2, 0, 0}, 10, 0, ""},
    };
    for (const Case& c : cases) {
        std::string out(size_t(c.room), '\0');
        EXPECT_EQ(Expand_Data(c.picture.data(), int32_t(c.picture.size()), out.data(), c.room), c.result) << c.name;
        EXPECT_EQ(out.substr(0, c.expected.size()), c.expected) << c.name;
        // The output starts as zeros, so a byte other than zero behind the expected text means
        // that more was written than the result says.
        EXPECT_EQ(out.find_first_not_of('\0', c.expected.size()), std::string::npos) << c.name;
    }
    // A null picture or a null destination answers 0 even though the sizes given with it are
    // usable.
    char out[4];
    EXPECT_EQ(Expand_Data(nullptr, 10, out, 4), 0);
    const Bytes p = Picture(0, 2, 0, {'a', 'b'});
    EXPECT_EQ(Expand_Data(p.data(), int32_t(p.size()), nullptr, 4), 0);
}

}  // namespace
