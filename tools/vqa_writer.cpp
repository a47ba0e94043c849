/*
 * Turns raw 8-bit frames, palettes and PCM into a chunked VQA file, and builds the colour-pair
 * tables that go beside it. Make_Vqa_Movie checks the spec, codes the frames group by group, cuts
 * the sound into per-frame chunks, then writes header, frame index and frames in order. The groups
 * must be coded before the header, since the largest codebook is stored there and sets the buffer
 * size packing is tried in. A packed codebook, palette or pointer chunk is used only after a trial
 * unpacking in a buffer laid out like the player's. Vqa_Command drives all this from host files.
 */
#include "tools/vqa_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "library/decompress.h"
#include "library/globals.h"
#include "library/misc.h"
#include "library/movie/vqaaudio.h"
#include "tools/block_writer.h"
#include "tools/file_io.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian, and only the low 16 bits are kept, so callers check ranges beforehand.
void Put16(Bytes& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Overwrites four bytes that must already exist, most significant first. This lets a length be
// filled in after the data behind it is known.
void Put32BE(Bytes& out, size_t at, uint32_t v)
{
    out[at] = uint8_t(v >> 24);
    out[at + 1] = uint8_t(v >> 16);
    out[at + 2] = uint8_t(v >> 8);
    out[at + 3] = uint8_t(v);
}

// The stored length leaves out the pad byte: 5 bytes of data give length 5 but take 8 + 5 + 1 = 14
// bytes. Chunks therefore have an even size, which the halved offsets of the frame index depend
// on.
void Chunk(Bytes& out, const char* id, const Bytes& data)
{
    out.insert(out.end(), id, id + 4);
    out.resize(out.size() + 4);
    Put32BE(out, out.size() - 4, uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() & 1) out.push_back(0);
}

// Whether the player, holding the packed bytes at offset of a buffer of
// size bytes, unpacks them over themselves into the original.
bool Unpacks_In_Place(const Bytes& packed, const Bytes& original, int64_t size, int64_t offset)
{
    if (offset < 0 || offset + int64_t(packed.size()) > size || int64_t(original.size()) > size) return false;
    // Source and destination share one buffer, as in the player. If the output overtakes packed
    // bytes not yet read, it destroys them, and the comparison below then rejects the packed form.
    Bytes buffer(size_t(size), 0xCD);
    std::memcpy(buffer.data() + offset, packed.data(), packed.size());
    const int32_t n = Decompress_Block(buffer.data() + offset, int32_t(packed.size()), buffer.data(), int32_t(size));
    // An all-flat group has an empty codebook, whose data() may be null.
    return size_t(n) == original.size() &&
           (original.empty() || std::memcmp(buffer.data(), original.data(), original.size()) == 0);
}

// The room a chunk's data takes with its pad byte: 5 gives 6, and 6 stays 6.
int64_t Padded(size_t n)
{
    return int64_t(n + (n & 1));
}

// A run of CodebookParts frames, fewer in the last group, that share one codebook. Pointers is
// indexed by the frame's place within the group, not within the movie.
struct Group {
    Bytes Codebook;  // entries x entry bytes
    int32_t Entries = 0;
    std::vector<Bytes> Pointers;  // per frame: low plane then high plane
};

// Codebook numbers skip those whose high byte marks a solid block.
int32_t Next_Index(int32_t index, uint8_t solid)
{
    // For blocks two rows high, solid is 0x0F, so 0x0EFF is followed by 0x1000. For four rows it
    // is 0xFF, so 0xFEFF is followed by 0x10000, which Code_Group refuses as full.
    ++index;
    if ((index >> 8) == solid) index = (solid + 1) << 8;
    return index;
}

// Codes frames first to last - 1 against one codebook. The map finds a block seen earlier in the
// group, so equal blocks share an index, and indexes are given in order of first appearance. The
// caller has checked that the picture divides evenly into blocks, so the copies stay inside the
// frame.
bool Code_Group(const VqaMovieSpec& spec, size_t first, size_t last, Group& group, std::string& error)
{
    const int32_t bh = spec.BlockHeight, entry = 4 * bh;
    const uint8_t solid = bh == 2 ? 0x0F : 0xFF;
    const int32_t per_row = spec.Width / 4, rows = spec.Height / bh, blocks = per_row * rows;
    std::map<Bytes, int32_t> known;
    int32_t next = 0;
    for (size_t f = first; f < last; ++f) {
        const Bytes& frame = spec.Frames[f];
        Bytes pointers(size_t(blocks) * 2);
        for (int32_t b = 0; b < blocks; ++b) {
            const int32_t x = (b % per_row) * 4, y = (b / per_row) * bh;
            Bytes pixels(static_cast<size_t>(entry));
            for (int32_t r = 0; r < bh; ++r) {
                std::memcpy(&pixels[size_t(r * 4)], &frame[size_t((y + r) * spec.Width + x)], 4);
            }
            bool flat = true;
            for (uint8_t p : pixels) flat = flat && p == pixels[0];
            uint8_t lo, hi;
            // A block of one colour needs no codebook entry: the low byte holds the colour itself
            // and the high byte the solid mark. This is why real indexes must not have that high
            // byte.
            if (flat) {
                lo = pixels[0];
                hi = solid;
            } else {
                auto found = known.find(pixels);
                int32_t index;
                if (found != known.end()) {
                    index = found->second;
                } else {
                    if (next > 0xFFFF || (next >> 8) == solid) {
                        error = "more distinct blocks in a codebook group than a codebook holds";
                        return false;
                    }
                    index = next;
                    known.emplace(pixels, index);
                    // The codebook grows to reach the index, not by one entry. After the jump from
                    // 0x0EFF to 0x1000 the 256 skipped entries are filled with zeros, so an
                    // entry's position still equals its index.
                    if (group.Codebook.size() < size_t(index + 1) * entry)
                        group.Codebook.resize(size_t(index + 1) * entry);
                    std::memcpy(&group.Codebook[size_t(index) * entry], pixels.data(), size_t(entry));
                    next = Next_Index(next, solid);
                }
                lo = uint8_t(index);
                hi = uint8_t(index >> 8);
            }
            // The low bytes of the frame's blocks come first and the high bytes after them, so
            // block b has its halves at b and blocks + b.
            pointers[size_t(b)] = lo;
            pointers[size_t(blocks + b)] = hi;
        }
        group.Pointers.push_back(std::move(pointers));
    }
    // Counts the zero-filled gap entries too, because they take up room in the buffer. A group of
    // only flat blocks has 0 entries.
    group.Entries = int32_t(group.Codebook.size()) / entry;
    return true;
}

// One frame's worth of a track's chunks: PCM for each frame, the first
// carrying prime frames' worth.
struct TrackChunks {
    std::vector<Bytes> Data;  // per frame, empty for none
    Bytes Decoded;
};

// Cuts one track into at most one chunk per frame and records in Decoded the PCM those chunks give
// back. Sound left over after the last frame's chunk goes into neither, so the two always agree.
bool Make_Track(const VqaMovieSpec& spec, const VqaSoundTrack& track, TrackChunks& chunks, std::string& error)
{
    // Version 1 ignores the track's own format and treats the samples as 22050 Hz, mono, 8-bit.
    const int32_t rate = spec.Version == 1 ? 22050 : track.Rate;
    const int32_t channels = spec.Version == 1 ? 1 : track.Channels;
    const int32_t bits = spec.Version == 1 ? 8 : track.Bits;
    if (rate <= 0 || rate > 0xFFFF || (channels != 1 && channels != 2) || (bits != 8 && bits != 16)) {
        error = "sound format: rate 1 to 65535, 1 or 2 channels, 8 or 16 bits";
        return false;
    }
    const int32_t frame_bytes = channels * bits / 8;
    // Whole groups of 4 sample frames, so IMA chunks end on whole bytes of each channel.
    const int64_t quantum = int64_t(frame_bytes) * 4;
    // At 22050 Hz, mono, 8-bit and 15 frames a second this is 1470 bytes, cut to 1468 to keep
    // whole quanta. A rate too low for one quantum per frame still gets one.
    int64_t per_frame = int64_t(rate) * frame_bytes / spec.FramesPerSecond / quantum * quantum;
    if (per_frame <= 0) per_frame = quantum;
    // A tail shorter than a quantum is dropped, so each chunk size below stays a multiple of the
    // quantum, including the last.
    const size_t usable = track.Samples.size() / size_t(quantum) * size_t(quantum);
    // The prime goes into the player's ring whole, beside a block left for
    // the loader: the default ring of 8,192-byte blocks, 1.5 s rounded down.
    const int64_t bytes_per_second = int64_t(rate) * frame_bytes;
    const int64_t block = 8192;
    // At 22050 bytes a second, 33075 / 8192 gives 4 blocks, so the ring is 32768 bytes and the
    // prime may take 24576. The minimum of 3 blocks keeps slow tracks from getting a ring too
    // small for this split.
    const int64_t ring = std::max<int64_t>(3, (bytes_per_second + bytes_per_second / 2) / block) * block;
    const int64_t prime_limit = std::max<int64_t>(quantum, (ring - block) / quantum * quantum);
    MovieImaState state;
    Init_Movie_Ima_State(state);
    // Encoder and decoder each carry their state from chunk to chunk, so the chunks form one
    // continuous stream. Resetting either one between frames would make Decoded differ from what
    // the stream yields.
    MovieImaState decode_state = state;
    size_t at = 0;
    chunks.Data.assign(spec.Frames.size(), Bytes());
    for (size_t f = 0; f < spec.Frames.size() && at < usable; ++f) {
        int64_t want = f == 0 ? per_frame * (track.PrimeFrames > 0 ? track.PrimeFrames : 1) : per_frame;
        // Fifteen prime frames at 10 frames a second want 15 * 2204 = 33060 bytes at 22050 bytes a
        // second, and are cut to 24576. The prime is never cut below one frame's worth.
        if (f == 0 && want > prime_limit) want = std::max(per_frame, prime_limit);
        if (int64_t(usable - at) < want) want = int64_t(usable - at);
        const uint8_t* pcm = track.Samples.data() + at;
        if (track.Codec == VQA_SOUND_IMA) {
            // Each sample becomes 4 bits, so 1468 bytes of 8-bit sound pack into 734 and the same
            // bytes of 16-bit sound into 367.
            Bytes packed(size_t(want * 4 / bits), 0);
            Encode_IMA_Chunk(state, pcm, int32_t(want), packed.data(), int32_t(packed.size()), bits, channels);
            // IMA loses detail, so the chunk is decoded again and the result kept, rather than the
            // source samples.
            Bytes decoded(static_cast<size_t>(want));
            Decode_Movie_Ima(decode_state, packed.data(), int32_t(packed.size()), decoded.data(), int32_t(want), bits,
                             channels);
            chunks.Decoded.insert(chunks.Decoded.end(), decoded.begin(), decoded.end());
            chunks.Data[f] = std::move(packed);
        } else {
            chunks.Data[f].assign(pcm, pcm + want);
            chunks.Decoded.insert(chunks.Decoded.end(), pcm, pcm + want);
        }
        at += size_t(want);
    }
    return true;
}

// The packed form when it unpacks in place at its place in the player's
// buffer, else nothing (the raw chunk is written instead).
bool Pack_For(const Bytes& data, int64_t buffer_size, Bytes& packed)
{
    // The packed data is tried at the very end of the buffer, pad byte included. packed is filled
    // even when the answer is false, so callers must look at the result before using it.
    packed = Compress_Block(data.data(), data.size());
    return Unpacks_In_Place(packed, data, buffer_size, buffer_size - Padded(packed.size()));
}

}  // namespace

// Clears movie first, so nothing of an earlier result survives. On failure File stays empty,
// though LargestCodebook may already be set.
bool Make_Vqa_Movie(const VqaMovieSpec& spec, VqaMovie& movie, std::string& error)
{
    movie = VqaMovie{};
    const size_t count = spec.Frames.size();
    if (spec.Version < 1 || spec.Version > 2 || (spec.BlockHeight != 2 && spec.BlockHeight != 4) || spec.Width <= 0 ||
        spec.Height <= 0 || spec.Width > 0xFFFF || spec.Height > 0xFFFF || spec.Width % 4 ||
        spec.Height % spec.BlockHeight) {
        error = "picture size must be a multiple of the 4 x 2 or 4 x 4 block";
        return false;
    }
    // These limits follow from the header, which stores the frame count in 16 bits and the frame
    // rate and codebook parts in one byte each.
    if (count == 0 || count > 0xFFFF || spec.FramesPerSecond <= 0 || spec.FramesPerSecond > 255 ||
        spec.CodebookParts <= 0 || spec.CodebookParts > 255) {
        error = "1 to 65535 frames, 1 to 255 frames a second and codebook parts";
        return false;
    }
    const size_t picture = size_t(spec.Width) * spec.Height;
    for (const Bytes& frame : spec.Frames) {
        if (frame.size() != picture) {
            error = "a frame is not width x height bytes";
            return false;
        }
    }
    for (const Bytes& palette : spec.Palettes) {
        if (!palette.empty() && palette.size() != 768) {
            error = "a palette is not 768 bytes";
            return false;
        }
    }

    // Code every group.
    const size_t parts = size_t(spec.CodebookParts);
    // Rounded up so that a short last group counts: 20 frames in 8 parts make 3 groups, of 8, 8
    // and 4 frames.
    std::vector<Group> groups((count + parts - 1) / parts);
    for (size_t g = 0; g < groups.size(); ++g) {
        if (!Code_Group(spec, g * parts, std::min(count, (g + 1) * parts), groups[g], error)) return false;
        movie.LargestCodebook = std::max(movie.LargestCodebook, groups[g].Entries);
    }
    // Only blocks two rows high can get here: their indexes may reach 0xFFFF, which makes 65536
    // entries, one more than the header's 16-bit field holds.
    if (movie.LargestCodebook > 0xFFFF) {
        error = "a codebook of more than 65535 entries";
        return false;
    }
    const int32_t entry = 4 * spec.BlockHeight;
    // The sizes the packed forms are tried in must match the player's own buffers, or a passing
    // trial proves nothing. For 100 entries of 8 bytes this gives 1050 rounded down to 1048; for a
    // 320 x 200 picture in 4 x 2 blocks the pointer buffer is (4000 + 256) * 4 = 17024 bytes.
    const int64_t codebook_size = (int64_t(movie.LargestCodebook) * entry + 250) & ~int64_t(3);
    const int64_t blocks = int64_t(spec.Width / 4) * (spec.Height / spec.BlockHeight);
    const int64_t pointer_size = (blocks / 2 + 256) * 4;

    TrackChunks main_track, alternate_track;
    // Version 1 has no second track, so a given one is left out without an error. The flags and
    // sound fields of the header follow this value, not HasAlternate.
    const bool alternate = spec.HasAlternate && spec.Version >= 2;
    if (spec.HasSound && !Make_Track(spec, spec.Sound, main_track, error)) return false;
    if (alternate && !Make_Track(spec, spec.Alternate, alternate_track, error)) return false;

    Bytes file = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'Q', 'V', 'Q', 'A'};
    Bytes header;
    Put16(header, uint32_t(spec.Version));
    Put16(header, (spec.HasSound ? 1u : 0u) | (alternate ? 2u : 0u));
    Put16(header, uint32_t(count));
    Put16(header, uint32_t(spec.Width));
    Put16(header, uint32_t(spec.Height));
    header.push_back(4);
    header.push_back(uint8_t(spec.BlockHeight));
    header.push_back(uint8_t(spec.FramesPerSecond));
    header.push_back(uint8_t(spec.CodebookParts));
    Put16(header, 0);
    Put16(header, uint32_t(movie.LargestCodebook));
    // The fields so far take 18 bytes. The zero fill puts the sound format at offset 24, and the
    // later one brings the header to 42 bytes.
    header.resize(24, 0);
    Put16(header, uint32_t(spec.HasSound ? spec.Sound.Rate : 0));
    header.push_back(uint8_t(spec.HasSound ? spec.Sound.Channels : 0));
    header.push_back(uint8_t(spec.HasSound ? spec.Sound.Bits : 0));
    Put16(header, uint32_t(alternate ? spec.Alternate.Rate : 0));
    header.push_back(uint8_t(alternate ? spec.Alternate.Channels : 0));
    header.push_back(uint8_t(alternate ? spec.Alternate.Bits : 0));
    header.resize(42, 0);
    Chunk(file, "VQHD", header);
    // Skips the chunk's id and length to reach its data. The index is written as zeros now and
    // filled in as each frame's offset becomes known, so nothing may be inserted ahead of the
    // frames afterwards.
    const size_t index_at = file.size() + 8;
    Chunk(file, "FINF", Bytes(count * 4, 0));

    // A codebook's chunks: whole (CBF0 / CBFZ) or in parts pieces.
    auto whole_codebook = [&](const Bytes& codebook, Bytes& out) {
        Bytes packed;
        if (spec.CompressCodebooks && Pack_For(codebook, codebook_size, packed)) {
            Chunk(out, "CBFZ", packed);
            ++movie.PackedChunks;
        } else {
            Chunk(out, "CBF0", codebook);
            ++movie.RawChunks;
        }
    };
    // Splits a codebook into exactly parts pieces, so each frame of the group before it carries
    // one. The codebook is packed as a whole and then cut, so no piece can be unpacked by itself.
    auto codebook_pieces = [&](const Bytes& codebook) {
        std::vector<std::pair<const char*, Bytes>> pieces;
        Bytes data = codebook;
        const char* id = "CBP0";
        if (spec.CompressCodebooks) {
            Bytes packed = Compress_Block(codebook.data(), codebook.size());
            size_t piece = (packed.size() + parts - 1) / parts;
            // An even piece size keeps pad bytes out of the middle of the joined data; only the
            // last piece with data in it can be odd.
            piece += piece & 1;
            // The player places the pieces by the first one's length.
            const int64_t offset = codebook_size - int64_t(parts) * Padded(std::min(piece, packed.size())) - 100;
            if (Unpacks_In_Place(packed, codebook, codebook_size, offset)) {
                data = packed;
                id = "CBPZ";
            }
        }
        size_t piece = (data.size() + parts - 1) / parts;
        piece += piece & 1;
        for (size_t k = 0; k < parts; ++k) {
            // Both ends are clamped, so later pieces may be empty. Ten bytes in 8 parts give five
            // pieces of 2 and three of none, which are still written as chunks.
            const size_t from = std::min(data.size(), k * piece), to = std::min(data.size(), from + piece);
            pieces.emplace_back(id, Bytes(data.begin() + long(from), data.begin() + long(to)));
        }
        return pieces;
    };

    // The pieces of a group are made at the first frame of the group before it and used up over
    // that group's frames, so the frames must be written in order.
    std::vector<std::vector<std::pair<const char*, Bytes>>> pieces(groups.size());
    for (size_t f = 0; f < count; ++f) {
        const size_t g = f / parts, k = f % parts;
        movie.FrameOffsets.push_back(uint32_t(file.size()));
        // The index holds the offset in 16-bit units, so byte 150 is stored as 75, with bit 30
        // marking the first frame of a group. FrameOffsets keeps the plain byte offset.
        const uint32_t word = uint32_t(file.size() / 2) | (k == 0 ? 0x40000000u : 0u);
        for (int i = 0; i < 4; ++i) file[index_at + f * 4 + size_t(i)] = uint8_t(word >> (8 * i));

        // Sound goes ahead of the frame's pictures and stays outside the frame form when there is
        // one.
        if (spec.HasSound && !main_track.Data[f].empty()) {
            Chunk(file, spec.Sound.Codec == VQA_SOUND_IMA ? "SND2" : "SND0", main_track.Data[f]);
        }
        if (alternate && !alternate_track.Data[f].empty()) {
            Chunk(file, spec.Alternate.Codec == VQA_SOUND_IMA ? "SNA2" : "SNA0", alternate_track.Data[f]);
        }

        Bytes body;
        // No earlier frame can deliver the first group's codebook, so frame 0 carries it whole
        // even when the others travel in pieces.
        if (f == 0) whole_codebook(groups[0].Codebook, body);
        // Each group carries the codebook of the next one. A group with a successor has its full
        // number of frames, so all pieces arrive before the next group starts, and the last group
        // carries none.
        if (g + 1 < groups.size()) {
            if (spec.PartialCodebooks) {
                if (k == 0) pieces[g + 1] = codebook_pieces(groups[g + 1].Codebook);
                Chunk(body, pieces[g + 1][k].first, pieces[g + 1][k].second);
                if (pieces[g + 1][k].first[3] == 'Z') {
                    ++movie.PackedChunks;
                } else {
                    ++movie.RawChunks;
                }
            } else if (k == parts - 1) {
                // A whole codebook counts from the frame after the one carrying it.
                whole_codebook(groups[g + 1].Codebook, body);
            }
        }
        // Palettes may be shorter than Frames, and a missing or empty one writes no chunk for that
        // frame.
        if (f < spec.Palettes.size() && !spec.Palettes[f].empty()) {
            Bytes packed;
            if (spec.CompressPalettes && Pack_For(spec.Palettes[f], 1792, packed)) {
                Chunk(body, "CPLZ", packed);
                ++movie.PackedChunks;
            } else {
                Chunk(body, "CPL0", spec.Palettes[f]);
                ++movie.RawChunks;
            }
        }
        const Bytes& pointers = groups[g].Pointers[k];
        Bytes packed;
        const bool key = k == 0;
        if (spec.CompressPointers && Pack_For(pointers, pointer_size, packed)) {
            // The separate key id is used only without frame forms, since with them the form's own
            // id marks the key frame. Raw pointers use one id in both cases.
            Chunk(body, key && !spec.FrameForms ? "VPTK" : "VPTZ", packed);
            ++movie.PackedChunks;
        } else {
            Chunk(body, "VPT0", pointers);
            ++movie.RawChunks;
        }
        if (spec.FrameForms) {
            Chunk(file, key ? "VQFK" : "VQFR", body);
        } else {
            file.insert(file.end(), body.begin(), body.end());
        }
    }
    // The length counts what follows the id and the length field, hence the 8 bytes less. It can
    // be set only now that the last frame is in place.
    Put32BE(file, 4, uint32_t(file.size() - 8));

    // What the frames draw as: the coded frames are exact.
    movie.Frames = spec.Frames;
    movie.Track = main_track.Decoded;
    movie.AlternateTrack = alternate_track.Decoded;
    movie.File = std::move(file);
    return true;
}

std::vector<uint8_t> Make_Movie_Tables(const std::vector<std::vector<uint8_t>>& palettes)
{
    // The builder works on the library's one table: what it held before is put back.
    std::vector<uint8_t> kept(ColorPairTable, ColorPairTable + sizeof ColorPairTable);
    const uint8_t* kept_palette = ColorPairPalette;
    std::vector<uint8_t> file;
    const uint32_t count = uint32_t(palettes.size());
    for (int shift = 0; shift < 32; shift += 8) file.push_back(uint8_t(count >> shift));
    for (const std::vector<uint8_t>& palette : palettes) {
        std::vector<uint8_t> colours(palette);
        // A shorter palette is filled up with zeros and a longer one is cut, so the builder gets
        // 768 bytes either way.
        colours.resize(768);
        ColorPairPalette = colours.data();
        Build_Color_Pair_Table();
        // Row r gives r + 1 bytes, so each palette adds 256 * 257 / 2 = 32896 bytes after the
        // 4-byte count.
        for (int r = 0; r < 256; ++r) file.insert(file.end(), ColorPairTable + r * 256, ColorPairTable + r * 256 + r + 1);
    }
    std::memcpy(ColorPairTable, kept.data(), kept.size());
    // The pointer last pointed into a local vector that is already gone, so it must be put back
    // before returning.
    ColorPairPalette = kept_palette;
    return file;
}

std::vector<uint8_t> Make_Movie_Tables(const VqaMovieSpec& spec)
{
    std::vector<std::vector<uint8_t>> palettes;
    for (const std::vector<uint8_t>& palette : spec.Palettes) {
        // Frames without a palette change are skipped, so the tables are numbered by palette
        // change and not by frame.
        if (!palette.empty()) palettes.push_back(palette);
    }
    return Make_Movie_Tables(palettes);
}

int Vqa_Command(int argc, char** argv)
{
    VqaMovieSpec spec;
    const char* palette_path = nullptr;
    const char* sound_path = nullptr;
    bool tables = false;
    std::vector<const char*> paths;
    for (int i = 0; i < argc; ++i) {
        const std::string word = argv[i];
        // Takes the word after the option and moves i past it, so that word is not read again as a
        // path. A missing word, trailing letters or a value outside 0 to 65535 fails.
        auto number = [&](int32_t& value) {
            if (i + 1 >= argc) return false;
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (*end != 0 || n < 0 || n > 0xFFFF) return false;
            value = int32_t(n);
            return true;
        };
        bool ok = true;
        if (word == "--size" && i + 1 < argc) {
            ok = std::sscanf(argv[++i], "%dx%d", &spec.Width, &spec.Height) == 2;
        } else if (word == "--block" && i + 1 < argc) {
            const std::string block = argv[++i];
            ok = block == "4x2" || block == "4x4";
            spec.BlockHeight = block == "4x4" ? 4 : 2;
        } else if (word == "--fps") {
            ok = number(spec.FramesPerSecond);
        } else if (word == "--parts") {
            ok = number(spec.CodebookParts);
        } else if (word == "--palette" && i + 1 < argc) {
            palette_path = argv[++i];
        } else if (word == "--sound" && i + 1 < argc) {
            sound_path = argv[++i];
        } else if (word == "--rate") {
            ok = number(spec.Sound.Rate);
        } else if (word == "--bits") {
            ok = number(spec.Sound.Bits);
        } else if (word == "--channels") {
            ok = number(spec.Sound.Channels);
        } else if (word == "--ima") {
            spec.Sound.Codec = VQA_SOUND_IMA;
        } else if (word == "--whole-codebooks") {
            spec.PartialCodebooks = false;
        } else if (word == "--forms") {
            spec.FrameForms = true;
        } else if (word == "--stored") {
            spec.CompressCodebooks = spec.CompressPalettes = spec.CompressPointers = false;
        } else if (word == "--tables") {
            tables = true;
        } else {
            paths.push_back(argv[i]);
        }
        // One bad option ends the loop and empties the paths, which leads to the usage text below
        // instead of a half-read command.
        if (!ok) paths.clear(), i = argc;
    }
    if (paths.size() != 2 || spec.Width <= 0 || spec.Height <= 0) {
        std::fprintf(stderr,
                     "usage: kvdata vqa FRAMES OUT --size WxH [--block 4x2|4x4] [--fps N] [--parts N] [--palette PAL]"
                     " [--sound PCM [--rate R] [--bits B] [--channels C] [--ima]] [--whole-codebooks] [--forms]"
                     " [--stored] [--tables]\n");
        return 2;
    }
    Bytes frames, palette;
    if (!Read_Host_File(paths[0], frames)) return 1;
    const size_t picture = size_t(spec.Width) * size_t(spec.Height);
    // The size check above has ruled out zero or negative sides, so this division is by at least
    // 1.
    if (frames.empty() || frames.size() % picture) {
        std::fprintf(stderr, "kvdata: %s is not a whole number of %dx%d frames\n", paths[0], spec.Width, spec.Height);
        return 1;
    }
    for (size_t at = 0; at < frames.size(); at += picture) {
        spec.Frames.emplace_back(frames.begin() + long(at), frames.begin() + long(at + picture));
    }
    if (palette_path) {
        if (!Read_Host_File(palette_path, palette)) return 1;
        if (palette.size() != 768) {
            std::fprintf(stderr, "kvdata: %s is not a 768-byte palette\n", palette_path);
            return 1;
        }
        // A single palette, installed with frame 0 and kept for the whole movie.
        spec.Palettes.push_back(palette);
    }
    if (sound_path) {
        spec.HasSound = true;
        if (!Read_Host_File(sound_path, spec.Sound.Samples)) return 1;
    }
    VqaMovie movie;
    std::string error;
    if (!Make_Vqa_Movie(spec, movie, error)) {
        std::fprintf(stderr, "kvdata: %s\n", error.c_str());
        return 1;
    }
    if (!Write_Host_File(paths[1], movie.File)) return 1;
    // The movie is on disk by this point, so a failure to write the tables returns 1 but leaves
    // the movie there.
    if (!tables) return 0;
    // Beside the movie, under its name with the extension .VQP.
    std::string name = paths[1];
    const size_t dot = name.find_last_of('.');
    const size_t slash = name.find_last_of('/');
    // A dot counts as an extension only after the last slash: out/intro.VQA becomes out/intro.VQP,
    // while out.d/intro becomes out.d/intro.VQP.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
    return Write_Host_File(name + ".VQP", Make_Movie_Tables(spec)) ? 0 : 1;
}
