/*
 * Turns a list of equal-sized frames into a QSA animation: header, offset table, optional palette,
 * then the packed deltas. Make_Qsa_Animation XORs each frame with the one before, packs the
 * results, and searches for the smallest delta area, from a lower bound up, in which they all
 * unpack in place. Qsa_Command fills the spec from the command line, cuts one raw file into frames
 * and writes the result.
 */
#include "tools/qsa_writer.h"

#include <cstdio>
#include <cstring>

#include "library/decompress.h"
#include "library/movie/qsa.h"
#include "tools/block_writer.h"
#include "tools/file_io.h"
#include "tools/parallel.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Overwrites two bytes, low byte first; the buffer must already reach at + 2, as nothing is
// appended.
void Put16(Bytes& out, size_t at, uint32_t v)
{
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

void Put32(Bytes& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Whether every packed delta unpacks over itself from the tail of a delta
// area of that size.
bool Fits_Area(const std::vector<Bytes>& packed, const std::vector<Bytes>& raw, size_t area)
{
    // One buffer serves all deltas, as a player with a single area would: the packed bytes sit at
    // its end and unpack to its start. If the output overtakes input not yet read, the comparison
    // with the raw delta fails and the area is too small.
    Bytes buffer(area);
    for (size_t i = 0; i < packed.size(); ++i) {
        if (packed[i].empty()) continue;
        if (packed[i].size() > area || raw[i].size() > area) return false;
        std::memcpy(buffer.data() + area - packed[i].size(), packed[i].data(), packed[i].size());
        const int32_t n = Decompress_Block(buffer.data() + area - packed[i].size(), int32_t(packed[i].size()),
                                           buffer.data(), int32_t(area));
        if (size_t(n) != raw[i].size() || std::memcmp(buffer.data(), raw[i].data(), raw[i].size()) != 0) return false;
    }
    return true;
}

}  // namespace

bool Make_Qsa_Animation(const QsaAnimationSpec& spec, QsaAnimationFile& animation, std::string& error)
{
    // Cleared first and given its File only at the end, so a failed call leaves File empty.
    animation = QsaAnimationFile{};
    const size_t n = spec.Frames.size();
    const size_t picture = size_t(spec.Width) * size_t(spec.Height);
    // The frame count, position and size all go into 16-bit header fields, which sets the limits
    // here.
    if (n == 0 || n > 0xFFFF || spec.Width <= 0 || spec.Height <= 0 || spec.Width > 0xFFFF || spec.Height > 0xFFFF ||
        spec.X < 0 || spec.Y < 0 || spec.X > 0xFFFF || spec.Y > 0xFFFF) {
        error = "1 to 65535 frames of a positive size";
        return false;
    }
    if (!spec.Palette.empty() && spec.Palette.size() != 768) {
        error = "the palette is not 768 bytes";
        return false;
    }
    for (const Bytes& frame : spec.Frames) {
        if (frame.size() != picture) {
            error = "a frame is not width x height bytes";
            return false;
        }
    }

    // Delta i leads from frame i - 1 to frame i; delta 0 from nothing, delta n back to frame 0.
    std::vector<Bytes> raw(n + 1), packed(n + 1);
    // XOR with zeros leaves the pixels as they are, so delta 0 carries frame 0 itself.
    const Bytes blank(picture, 0);
    // Each delta is made and packed on its own.
    For_Each_Index(n + 1, [&](size_t i) {
        // A delta that is left out stays empty in raw and packed, and the later steps skip it.
        // Every index writes only its own two slots, so the calls need no lock.
        if (i == 0 && !spec.FirstFrame) return;
        if (i == n && !spec.Loop) return;
        const Bytes& from = i == 0 ? blank : spec.Frames[i - 1];
        const Bytes& to = i == n ? spec.Frames[0] : spec.Frames[i];
        raw[i] = Make_Xor_Delta(from.data(), to.data(), picture);
        packed[i] = Compress_Block(raw[i].data(), raw[i].size());
    });
    for (const Bytes& delta : raw) animation.LargestDelta = std::max(animation.LargestDelta, int32_t(delta.size()));
    // The search starts at the largest raw or packed delta, since a smaller area could not hold
    // it, and grows a byte at a time until every delta fits.
    size_t area = size_t(animation.LargestDelta);
    for (const Bytes& p : packed) area = std::max(area, p.size());
    while (!Fits_Area(packed, raw, area)) ++area;
    // The header stores the area plus a bias, and it is this sum that must fit 16 bits.
    const size_t value = area + QSA_DELTA_BIAS;
    if (value > 0xFFFF || packed[0].size() > 0xFFFF) {
        error = "a delta too large for the format";
        return false;
    }

    // One entry for each of the n frames, one for the loop delta and one for the end: 3 frames
    // take 5 entries, 20 bytes. Entries not filled in below stay 0.
    const size_t table = 4 * (n + 2);
    Bytes file(QSA_HEADER_SIZE + table, 0);
    Put16(file, 0, uint32_t(n));
    Put16(file, 2, uint32_t(spec.X));
    Put16(file, 4, uint32_t(spec.Y));
    Put16(file, 6, uint32_t(spec.Width));
    Put16(file, 8, uint32_t(spec.Height));
    Put16(file, 10, uint32_t(value));
    // Bit 0 says that a palette follows the table, bit 1 that frame 0 is XORed onto the target.
    Put16(file, 12, (spec.Palette.empty() ? 0u : 1u) | (spec.XorFirst ? 2u : 0u));
    file.insert(file.end(), spec.Palette.begin(), spec.Palette.end());
    // Offsets leave the palette out.
    const size_t palette = spec.Palette.size();
    for (size_t i = 0; i <= n; ++i) {
        if (packed[i].empty()) continue;
        Put32(file, QSA_HEADER_SIZE + 4 * i, uint32_t(file.size() - palette));
        file.insert(file.end(), packed[i].begin(), packed[i].end());
    }
    // The end offset follows the last delta's entry. With 3 frames and a loop, entry 3 is the loop
    // delta and entry 4 the end; without a loop, entry 3 is the end and entry 4 stays 0, which
    // tells the two apart.
    const uint32_t end = uint32_t(file.size() - palette);
    if (spec.Loop) {
        Put32(file, QSA_HEADER_SIZE + 4 * (n + 1), end);
    } else {
        Put32(file, QSA_HEADER_SIZE + 4 * n, end);
    }
    animation.File = std::move(file);
    animation.Frames = spec.Frames;
    return true;
}

int Qsa_Command(int argc, char** argv)
{
    QsaAnimationSpec spec;
    const char* palette_path = nullptr;
    std::vector<const char*> paths;
    bool ok = true;
    for (int i = 0; i < argc && ok; ++i) {
        const std::string word = argv[i];
        // An option that takes a value is matched only when another word follows; otherwise it is
        // counted as a path.
        if (word == "--size" && i + 1 < argc) {
            ok = std::sscanf(argv[++i], "%dx%d", &spec.Width, &spec.Height) == 2;
        } else if (word == "--at" && i + 1 < argc) {
            ok = std::sscanf(argv[++i], "%d,%d", &spec.X, &spec.Y) == 2;
        } else if (word == "--palette" && i + 1 < argc) {
            palette_path = argv[++i];
        } else if (word == "--no-loop") {
            spec.Loop = false;
        } else if (word == "--no-first-frame") {
            spec.FirstFrame = false;
        } else if (word == "--xor-first") {
            spec.XorFirst = true;
        } else {
            paths.push_back(argv[i]);
        }
    }
    // Bad usage returns 2; a failure to read, build or write returns 1.
    if (!ok || paths.size() != 2 || spec.Width <= 0 || spec.Height <= 0) {
        std::fprintf(stderr,
                     "usage: kvdata qsa FRAMES OUT --size WxH [--at X,Y] [--palette PAL] [--no-loop]"
                     " [--no-first-frame] [--xor-first]\n");
        return 2;
    }
    Bytes frames;
    if (!Read_Host_File(paths[0], frames)) return 1;
    const size_t picture = size_t(spec.Width) * size_t(spec.Height);
    // The frames lie end to end without a header: at 320x200 a file of 192000 bytes gives 3
    // frames, and one byte more is refused.
    if (frames.empty() || frames.size() % picture) {
        std::fprintf(stderr, "kvdata: %s is not a whole number of %dx%d frames\n", paths[0], spec.Width, spec.Height);
        return 1;
    }
    for (size_t at = 0; at < frames.size(); at += picture) {
        spec.Frames.emplace_back(frames.begin() + long(at), frames.begin() + long(at + picture));
    }
    if (palette_path && !Read_Host_File(palette_path, spec.Palette)) return 1;
    QsaAnimationFile animation;
    std::string error;
    if (!Make_Qsa_Animation(spec, animation, error)) {
        std::fprintf(stderr, "kvdata: %s\n", error.c_str());
        return 1;
    }
    return Write_Host_File(paths[1], animation.File) ? 0 : 1;
}
