/*
 * Checks the block packer and the xor delta writer by feeding their output to the matching
 * decoders and comparing the result with the input. The packer tests share one generated corpus,
 * used once for exact round trips and once for packed size. The delta test builds pairs of frames
 * and applies each delta in two ways: onto a copy of the old frame, which must become the new one,
 * and onto an empty page. The random data comes from fixed seeds.
 */
#include "tools/block_writer.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "library/decompress.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Sample {
    std::string Name;
    Bytes Data;
};

// Both callers get the same bytes because the generator is created here with a fixed seed. The
// samples draw from it in turn, so adding or moving a random one changes the data of those after
// it.
std::vector<Sample> Corpus()
{
    std::mt19937 random(7);
    std::vector<Sample> corpus;
    auto add = [&](std::string name, size_t size, auto byte) {
        Bytes data(size);
        // Each sample's formula may exceed a byte; only the low 8 bits are kept, so index 300 in
        // the period 3000 sample gives 190, while index 600 gives 381 and is stored as 125.
        for (size_t i = 0; i < size; ++i) data[i] = uint8_t(byte(i));
        corpus.push_back({std::move(name), std::move(data)});
    };
    add("one byte", 1, [](size_t) { return 9; });
    add("two bytes", 2, [](size_t i) { return i; });
    add("random", 5000, [&](size_t) { return random(); });
    add("random over 64 KB", 150000, [&](size_t) { return random(); });
    add("zeros over 64 KB", 200000, [](size_t) { return 0; });
    add("runs", 100000, [](size_t i) { return (i / 37) % 5; });
    Bytes runs;
    while (runs.size() < 100000) runs.insert(runs.end(), 1 + random() % 60, uint8_t(random()));
    corpus.push_back({"random runs", runs});
    add("short periods", 90000, [](size_t i) { return "abcab"[i % 5] + (i / 30000); });
    add("period 3000 over 64 KB", 140000, [](size_t i) { return (i % 3000) * 7 / 11; });
    add("period 5000 over 64 KB", 140000, [](size_t i) { return (i % 5000) ^ ((i % 5000) >> 8); });
    add("few colours", 70000, [&](size_t) { return random() % 3; });
    // A picture: bands, a repeated tile and noise.
    add("picture", 640 * 400, [&](size_t i) {
        // The four areas use separate colours: bands of 10 rows (0 to 9), a pattern of 4 by 4
        // blocks repeating every 32 pixels (16 to 23), noise (32 to 47) and columns 80 wide (48 to
        // 55).
        size_t x = i % 640, y = i / 640;
        if (y < 100) return uint32_t(y / 10);
        if (y < 300 && x < 320) return uint32_t(((x / 4) ^ (y / 4)) & 7) + 16;
        if (y < 300) return uint32_t(random() % 16) + 32;
        return uint32_t(x / 80) + 48;
    });
    return corpus;
}

TEST(CompressBlock, RoundTripsTheCorpus)
{
    for (const Sample& s : Corpus()) {
        const Bytes packed = Compress_Block(s.Data.data(), s.Data.size());
        ASSERT_FALSE(packed.empty());
        EXPECT_EQ(packed.back(), 0x80) << s.Name;
        // The 64 spare bytes hold a marker: the first decode is told only the exact size and must
        // leave the marker intact, the second is offered the spare room too.
        Bytes out(s.Data.size() + 64, 0xEE);
        const int32_t n = Decompress_Block(packed.data(), int32_t(packed.size()), out.data(), int32_t(s.Data.size()));
        ASSERT_EQ(n, int32_t(s.Data.size())) << s.Name;
        EXPECT_TRUE(std::equal(s.Data.begin(), s.Data.end(), out.begin())) << s.Name;
        EXPECT_EQ(out[s.Data.size()], 0xEE) << s.Name;
        // The end command stops decoding even with room to spare.
        EXPECT_EQ(Decompress_Block(packed.data(), int32_t(packed.size()), out.data(), int32_t(out.size())), n)
            << s.Name;
    }
}

TEST(CompressBlock, PacksRunsAndRepeatsTightly)
{
    // Largest packed size as a share of the input. Only the first 64 KB can
    // be copied from at length; beyond it near copies of 10 bytes remain.
    // Data that does not pack costs one command byte per 63 literals.
    const std::map<std::string, double> limits = {
        {"zeros over 64 KB", 0.001},
        {"runs", 0.01},
        {"random runs", 0.16},
        {"short periods", 0.01},
        {"period 3000 over 64 KB", 0.03},
        {"period 5000 over 64 KB", 0.03},
        {"picture", 0.3},
        {"random", 1.0 + 1.0 / 63 + 0.001},
        {"random over 64 KB", 1.0 + 1.0 / 63 + 0.001},
    };
    for (const Sample& s : Corpus()) {
        // The end command counts as well. 5000 random bytes kept as literals need 80 command bytes
        // and the end, 5081 in all, just under the limit of about 5084. Samples without an entry
        // in limits are not judged, such as the one-byte sample, where the end command outweighs
        // the data.
        const double ratio = double(Compress_Block(s.Data.data(), s.Data.size()).size()) / double(s.Data.size());
        auto limit = limits.find(s.Name);
        if (limit != limits.end()) {
            EXPECT_LT(ratio, limit->second) << s.Name;
        }
    }
}

TEST(CompressBlock, EmptyInputIsTheEndCommand)
{
    // With size 0 the null pointer must not be read.
    EXPECT_EQ(Compress_Block(nullptr, 0), Bytes{0x80});
}

TEST(XorDeltaWriter, RoundTripsFrameChanges)
{
    std::mt19937 random(11);
    struct Pair {
        const char* name;
        Bytes from, to;
    };
    std::vector<Pair> pairs;
    Bytes base(640 * 400);
    for (uint8_t& b : base) b = uint8_t(random() % 8);
    pairs.push_back({"identical", base, base});
    Bytes moved = base;
    // Base colours are below 8 and these are 200 to 203, so each of the 40 by 40 pixels really
    // changes.
    for (size_t y = 50; y < 90; ++y) {
        for (size_t x = 100; x < 140; ++x) moved[y * 640 + x] = uint8_t(200 + (x & 3));
    }
    pairs.push_back({"a moved sprite", base, moved});
    Bytes noisy = base;
    // The xor value is at least 1, so each byte visited changes; the gaps between them are 0 to 8
    // unchanged bytes.
    for (size_t i = 0; i < noisy.size(); i += 1 + random() % 9) noisy[i] ^= uint8_t(1 + random() % 255);
    pairs.push_back({"scattered changes", base, noisy});
    Bytes flat = base;
    for (size_t i = 1000; i < 100000; ++i) flat[i] = base[i] ^ 0x40;
    pairs.push_back({"one long change of one value", base, flat});
    Bytes other(base.size());
    for (uint8_t& b : other) b = uint8_t(random());
    pairs.push_back({"everything changed", base, other});
    pairs.push_back({"short", Bytes{1, 2, 3}, Bytes{1, 9, 3}});

    for (const Pair& p : pairs) {
        const Bytes delta = Make_Xor_Delta(p.from.data(), p.to.data(), p.from.size());
        // The merge works in place, so it gets a copy of the old frame.
        Bytes target = p.from;
        Merge_Xor_Delta(target.data(), int32_t(target.size()), delta.data(), int32_t(delta.size()));
        EXPECT_EQ(target, p.to) << p.name;

        // The same delta drawn onto an empty page with the store flag draws the changes.
        Bytes page(p.from.size(), 0);
        // Full frames are drawn as 400 rows of 640; the 3-byte pair does not divide by 640 and
        // becomes a single row.
        const int32_t width = p.from.size() % 640 == 0 ? 640 : int32_t(p.from.size());
        Merge_Xor_Delta_To_Page(page.data(), delta.data(), int32_t(delta.size()), width, width,
                                int32_t(p.from.size()) / width, 1);
        for (size_t i = 0; i < page.size(); ++i) {
            if (p.from[i] != p.to[i]) {
                // The page receives the xor of both frames, not the new colour: 2 changed to 9
                // leaves 11.
                ASSERT_EQ(page[i], p.from[i] ^ p.to[i]) << p.name << " at " << i;
            }
        }
    }
    // Without changes the delta is nothing but its three-byte end command.
    const Bytes none = Make_Xor_Delta(base.data(), base.data(), base.size());
    EXPECT_EQ(none, (Bytes{0x80, 0x00, 0x00}));
    const Bytes sprite = Make_Xor_Delta(base.data(), moved.data(), base.size());
    // The bound allows one byte per changed pixel and 8 bytes of commands for each of the 40 rows,
    // 1920 in all, so unchanged pixels must be skipped rather than stored.
    EXPECT_LT(sprite.size(), 40u * 40u + 40u * 8u);
}

}  // namespace
