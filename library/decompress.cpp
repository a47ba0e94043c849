#include "library/decompress.h"

#include <cstring>

#include "library/endian.h"
#include "library/memory.h"

namespace {

inline uint32_t Read16(const uint8_t* p) { return Get_LE16(p); }

inline int32_t Min32(int64_t a, int64_t b)
{
    return int32_t(a < b ? a : b);
}

// Copies count bytes from "from", which lies behind out, one byte after the
// other in effect: a source that overlaps what is being written repeats the
// pattern. With wild set, up to 16 bytes past the copy may be scribbled on,
// which is harmless since the destination is filled strictly forward and
// nothing past the write position is ever read.
inline uint8_t* Copy_Back(uint8_t* out, const uint8_t* from, int32_t count, bool wild)
{
    size_t distance = size_t(out - from);
    if (wild && distance >= 16 && count <= 16) {
        std::memcpy(out, from, 16);
        return out + count;
    }
    if (distance >= size_t(count)) {
        std::memcpy(out, from, size_t(count));
        return out + count;
    }
    if (distance == 1) {
        std::memset(out, *from, size_t(count));
        return out + count;
    }
    if (count >= 32) {
        // What stands between the source and the write position repeats with
        // the period of the distance; each step copies all of it, so the
        // steps double and the pattern stays in phase.
        uint8_t* const end = out + count;
        while (out < end) {
            const size_t step = size_t(out - from) < size_t(end - out) ? size_t(out - from) : size_t(end - out);
            std::memcpy(out, from, step);
            out += step;
        }
        return end;
    }
    if (distance < 8) {
        // Step back a whole number of periods, at least 8 bytes, once enough
        // of the pattern exists, so the rest can move 8 bytes at a time.
        size_t step = distance * ((8 + distance - 1) / distance);
        size_t lead = step - distance;
        if (lead > size_t(count)) lead = size_t(count);
        for (size_t i = 0; i < lead; ++i) out[i] = from[i];
        out += lead;
        count -= int32_t(lead);
        from = out - step;
    }
    while (count >= 8) {
        std::memcpy(out, from, 8);
        out += 8;
        from += 8;
        count -= 8;
    }
    while (count-- > 0) *out++ = *from++;
    return out;
}

}  // namespace

int32_t Decompress_Block(const void* source, int32_t source_size, void* destination, int32_t destination_size)
{
    if (source == nullptr || destination == nullptr || source_size <= 0 || destination_size <= 0) return 0;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    const uint8_t* const in_end = in + source_size;
    uint8_t* const start = static_cast<uint8_t*>(destination);
    uint8_t* out = start;
    uint8_t* const out_end = start + destination_size;

    // Unpacking in place (the packed bytes at the end of the same buffer)
    // must not scribble ahead of the write position.
    uintptr_t in_lo = uintptr_t(in), in_hi = uintptr_t(in_end);
    uintptr_t out_lo = uintptr_t(start), out_hi = uintptr_t(out_end);
    const bool apart = in_hi <= out_lo || out_hi <= in_lo;
    // Packed bytes ahead of the image in the same buffer, as the picture
    // loader lays them, allow the unchecked batches while the image stays
    // far enough behind the bytes still to be read.
    const bool behind = !apart && in_lo >= out_lo;
    // Far from both ends every operand is present and a command may write up
    // to 64 bytes past its own, so no command checks its lengths there.
    const uint8_t* const in_fast_end = (apart || behind) && source_size >= 72 ? in_end - 72 : in;
    uint8_t* const out_fast_end = (apart || behind) && destination_size >= 80 ? out_end - 80 : start;

    for (;;) {
        // Every command but a fill or a long copy reads at most 64 bytes past
        // its start and writes at most 64 past the write position, so a batch
        // of that many commands needs no check of either end.
        while (in < in_fast_end && out < out_fast_end && out - start >= 16) {
            size_t batch = size_t(in_fast_end - in < out_fast_end - out ? in_fast_end - in : out_fast_end - out) / 64;
            if (!apart) {
                // No command brings the image more than 61 bytes nearer the
                // unread bytes; each must start 80 or more behind them.
                const uintptr_t gap = uintptr_t(in) - uintptr_t(out);
                const size_t room = uintptr_t(in) > uintptr_t(out) + 80 ? size_t(gap - 80) / 64 : 0;
                if (room < batch) batch = room;
            }
            if (batch == 0) break;
            // Back copies from this far or nearer are checked against the
            // batch's start; a farther one needs the exact check.
            const size_t reach = size_t(out - start < 4095 ? out - start : 4095) - 16;
            bool ends = false;
            for (; batch > 0; --batch) {
                const uint32_t c = *in;
                if (c < 0x80) {
                    // Back copies, most of every picture: one 16-byte move
                    // when the source lies 16 bytes or more behind.
                    const uint32_t pair = Read16(in);
                    const size_t distance = uint16_t(pair << 8 | pair >> 8) & 0x0FFF;
                    const size_t count = (c >> 4) + 3;
                    const uint8_t* from = out - distance;
                    in += 2;
                    if (batch > 1 && Read16(in) == pair) {
                        // A run of the same copy, as a repeating pattern packs:
                        // one copy of them all from the same distance.
                        size_t run = 2;
                        in += 2;
                        const uint64_t four = uint64_t(pair) * 0x0001000100010001ull;
                        for (uint64_t next; run + 4 <= batch; run += 4, in += 8) {
                            std::memcpy(&next, in, 8);
                            if (next != four) break;
                        }
                        while (run < batch && Read16(in) == pair) {
                            in += 2;
                            ++run;
                        }
                        if (distance == 0 || distance > size_t(out - start)) goto done;
                        batch -= run - 1;
                        out = Copy_Back(out, from, int32_t(run * count), true);
                        continue;
                    }
                    if (distance - 16 <= reach) {
                        std::memcpy(out, from, 16);
                    } else if (distance - 1 < 15) {
                        if (distance >= 8) {
                            std::memcpy(out, from, 8);
                            std::memcpy(out + 8, from + 8, 8);
                        } else {
                            for (size_t i = 0; i < count; ++i) out[i] = from[i];
                        }
                    } else if (distance != 0 && distance <= size_t(out - start)) {
                        std::memcpy(out, from, 16);
                    } else {
                        goto done;  // 0, or before the start
                    }
                    out += count;
                } else if (c < 0xC0) {
                    if (c == 0x80) goto done;
                    const size_t count = c & 0x3F;
                    std::memcpy(out, in + 1, 16);
                    if (count > 16) std::memcpy(out + 16, in + 17, 48);
                    in += 1 + count;
                    out += count;
                } else if (c < 0xFE) {
                    const uint32_t position = Read16(in + 1);
                    if (position >= uint32_t(out - start)) goto done;
                    in += 3;
                    const size_t count = (c & 0x3F) + 3;
                    const uint8_t* from = start + position;
                    if (size_t(out - from) >= 64) {
                        // Far enough behind for the whole 64 bytes at once, whatever the count.
                        std::memcpy(out, from, 64);
                        out += count;
                    } else {
                        out = Copy_Back(out, from, int32_t(count), true);
                    }
                } else {
                    ends = true;
                    break;
                }
            }
            // A fill or a long copy may run up to the destination's end: the
            // reading below takes it, and the next batch is measured after it.
            if (ends) break;
        }

        // The format, one command at a time, each checked and cut to what is
        // there: near an end, unpacking in place, and for fills and long
        // copies. The batches above repeat the first three commands unchecked.
        if (in >= in_end || out >= out_end) break;
        const uint32_t c = *in++;
        const int32_t room = int32_t(out_end - out);
        const bool wild = apart && room >= 16;
        if (c < 0x80) {
            // 0x00-0x7F, b: (c >> 4) + 3 bytes from ((c & 0x0F) << 8) + b bytes back.
            if (in >= in_end) break;
            const int32_t distance = int32_t(((c & 0x0F) << 8) | *in++);
            if (distance == 0 || distance > out - start) break;
            out = Copy_Back(out, out - distance, Min32((c >> 4) + 3, room), wild);
        } else if (c < 0xC0) {
            // 0x81-0xBF: c & 0x3F bytes as they stand; 0x80 ends the data.
            if (c == 0x80) break;
            const int32_t present = int32_t(in_end - in);
            const int32_t wanted = int32_t(c & 0x3F);
            const int32_t count = Min32(Min32(wanted, present), room);
            if (wild && count <= 16 && present >= 16) {
                std::memcpy(out, in, 16);
            } else {
                std::memmove(out, in, size_t(count));
            }
            out += count;
            in += count;
            if (wanted > present) break;
        } else if (c < 0xFE) {
            // 0xC0-0xFD, p: (c & 0x3F) + 3 bytes from output offset p.
            if (in_end - in < 2) break;
            const uint32_t position = Read16(in);
            in += 2;
            if (position >= uint32_t(out - start)) break;
            out = Copy_Back(out, start + position, Min32((c & 0x3F) + 3, room), wild);
        } else if (c == 0xFE) {
            // 0xFE, n, v: n bytes of v.
            if (in_end - in < 3) break;
            const int32_t count = Min32(Read16(in), room);
            std::memset(out, in[2], size_t(count));
            in += 3;
            out += count;
        } else {
            // 0xFF, n, p: n bytes from output offset p.
            if (in_end - in < 4) break;
            const int32_t count = Min32(Read16(in), room);
            const uint32_t position = Read16(in + 2);
            in += 4;
            if (count == 0) continue;
            if (position >= uint32_t(out - start)) break;
            out = Copy_Back(out, start + position, count, wild && room - count >= 16);
        }
    }
done:
    return int32_t(out - start);
}

namespace {

// XOR of n bytes, 8 at a time where it can.
inline void Xor_Bytes(uint8_t* p, const uint8_t* data, int32_t n)
{
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t a, b;
        std::memcpy(&a, p + i, 8);
        std::memcpy(&b, data + i, 8);
        a ^= b;
        std::memcpy(p + i, &a, 8);
    }
    for (; i < n; ++i) p[i] ^= data[i];
}

inline void Xor_Value(uint8_t* p, uint8_t value, int32_t n)
{
    const uint64_t v = 0x0101010101010101ull * value;
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t a;
        std::memcpy(&a, p + i, 8);
        a ^= v;
        std::memcpy(p + i, &a, 8);
    }
    for (; i < n; ++i) p[i] ^= value;
}

// The tail of a run under 8 bytes as one masked 8-byte XOR, where 8 bytes
// of the target (and of the data) are there to read.
inline void Xor_Tail(uint8_t* p, const uint8_t* p_end, uint64_t bytes, int32_t n)
{
    if (n == 0) return;
    if (p_end - p >= 8) {
        uint64_t a;
        std::memcpy(&a, p, 8);
        a ^= bytes & (~0ull >> (64 - 8 * n));
        std::memcpy(p, &a, 8);
    } else {
        for (int32_t i = 0; i < n; ++i) p[i] ^= uint8_t(bytes >> (8 * i));
    }
}

inline uint64_t Load_Tail(const uint8_t* data, const uint8_t* data_end, int32_t n)
{
    uint64_t b = 0;
    if (data_end - data >= 8) {
        std::memcpy(&b, data, 8);
    } else {
        for (int32_t i = 0; i < n; ++i) b |= uint64_t(data[i]) << (8 * i);
    }
    return b;
}

// A contiguous target, which has no rows to cross; n fits the target and the data.
inline void Xor_Run(uint8_t* p, const uint8_t* p_end, const uint8_t* data, const uint8_t* data_end, int32_t n)
{
    if (n <= 0) return;
    const int32_t i = n & ~7;
    Xor_Bytes(p, data, i);
    Xor_Tail(p + i, p_end, Load_Tail(data + i, data_end, n - i), n - i);
}

inline void Xor_Fill(uint8_t* p, const uint8_t* p_end, uint8_t value, int32_t n)
{
    if (n <= 0) return;
    const int32_t i = n & ~7;
    Xor_Value(p, value, i);
    Xor_Tail(p + i, p_end, 0x0101010101010101ull * value, n - i);
}

void Apply_Flat_Delta(uint8_t* t, uint8_t* const t_end, const uint8_t* d, const uint8_t* const d_end)
{
    while (d < d_end) {
        const uint32_t c = *d++;
        int32_t n;
        if (c == 0) {
            if (d_end - d < 2) return;
            n = d[0];
            const uint8_t value = d[1];
            d += 2;
            if (n > t_end - t) {
                Xor_Fill(t, t_end, value, int32_t(t_end - t));
                return;
            }
            Xor_Fill(t, t_end, value, n);
            t += n;
        } else if (c < 0x80) {
            n = int32_t(c);
            if (n > d_end - d || n > t_end - t) {
                Xor_Run(t, t_end, d, d_end, Min32(Min32(n, d_end - d), t_end - t));
                return;
            }
            Xor_Run(t, t_end, d, d_end, n);
            t += n;
            d += n;
        } else if (c > 0x80) {
            n = int32_t(c & 0x7F);
            if (n > t_end - t) return;
            t += n;
        } else {
            if (d_end - d < 2) return;
            const uint32_t w = Read16(d);
            d += 2;
            if (w == 0) return;
            n = int32_t(w & 0x3FFF);
            if (w < 0x8000) {
                if (int32_t(w) > t_end - t) return;
                t += w;
            } else if (w < 0xC000) {
                if (n > d_end - d || n > t_end - t) {
                    Xor_Run(t, t_end, d, d_end, Min32(Min32(n, d_end - d), t_end - t));
                    return;
                }
                Xor_Run(t, t_end, d, d_end, n);
                t += n;
                d += n;
            } else {
                if (d >= d_end) return;
                const uint8_t value = *d++;
                if (n > t_end - t) {
                    Xor_Fill(t, t_end, value, int32_t(t_end - t));
                    return;
                }
                Xor_Fill(t, t_end, value, n);
                t += n;
            }
        }
    }
}

// Where a delta's next command acts: a rectangle walked row by row (a
// contiguous target is one row).
struct DeltaTarget {
    uint8_t* Base;
    int64_t RowOffset;
    int32_t Column;
    int32_t RowsLeft;  // including the current one
    int32_t Width;
    int32_t LineLength;
    bool Store;

    // Applies n bytes (a run from data, or one value when data is null);
    // false when the target ended first.
    bool Apply(const uint8_t* data, uint8_t value, int32_t n)
    {
        while (n > 0) {
            if (RowsLeft <= 0) return false;
            int32_t k = Min32(n, Width - Column);
            uint8_t* p = Base + RowOffset + Column;
            if (data != nullptr) {
                if (Store) {
                    std::memcpy(p, data, size_t(k));
                } else {
                    Xor_Bytes(p, data, k);
                }
                data += k;
            } else if (Store) {
                std::memset(p, value, size_t(k));
            } else {
                Xor_Value(p, value, k);
            }
            n -= k;
            Column += k;
            if (Column == Width) {
                Column = 0;
                RowOffset += LineLength;
                --RowsLeft;
            }
        }
        return true;
    }

    bool Skip(int32_t n)
    {
        int64_t left = int64_t(RowsLeft) * Width - Column;
        if (n > left) return false;
        int64_t column = int64_t(Column) + n;
        int32_t rows = int32_t(column / Width);
        Column = int32_t(column % Width);
        RowOffset += int64_t(rows) * LineLength;
        RowsLeft -= rows;
        return true;
    }
};

void Apply_Delta(DeltaTarget& target, const uint8_t* d, const uint8_t* const end)
{
    while (d < end) {
        const uint32_t c = *d++;
        if (c == 0) {
            if (end - d < 2) return;
            int32_t n = d[0];
            uint8_t value = d[1];
            d += 2;
            if (!target.Apply(nullptr, value, n)) return;
        } else if (c < 0x80) {
            int32_t present = int32_t(end - d);
            int32_t n = Min32(int32_t(c), present);
            if (!target.Apply(d, 0, n)) return;
            d += n;
            if (int32_t(c) > present) return;
        } else if (c > 0x80) {
            if (!target.Skip(int32_t(c & 0x7F))) return;
        } else {
            if (end - d < 2) return;
            uint32_t w = Read16(d);
            d += 2;
            if (w == 0) return;
            int32_t n = int32_t(w & 0x3FFF);
            if (w < 0x8000) {
                if (!target.Skip(int32_t(w))) return;
            } else if (w < 0xC000) {
                int32_t present = int32_t(end - d);
                int32_t k = Min32(n, present);
                if (!target.Apply(d, 0, k)) return;
                d += k;
                if (n > present) return;
            } else {
                if (d >= end) return;
                uint8_t value = *d++;
                if (!target.Apply(nullptr, value, n)) return;
            }
        }
    }
}

}  // namespace

void Merge_Xor_Delta(void* target, int32_t target_size, const void* delta, int32_t delta_size)
{
    if (target == nullptr || delta == nullptr || target_size <= 0 || delta_size <= 0) return;
    uint8_t* t = static_cast<uint8_t*>(target);
    const uint8_t* d = static_cast<const uint8_t*>(delta);
    Apply_Flat_Delta(t, t + target_size, d, d + delta_size);
}

void Merge_Xor_Delta_To_Page(void* page, const void* delta, int32_t delta_size, int32_t width, int32_t line_length,
                             int32_t height, int store)
{
    if (page == nullptr || delta == nullptr || delta_size <= 0 || width <= 0 || height <= 0) return;
    if (line_length < width) return;
    DeltaTarget t{static_cast<uint8_t*>(page), 0, 0, height, width, line_length, store != 0};
    const uint8_t* d = static_cast<const uint8_t*>(delta);
    Apply_Delta(t, d, d + delta_size);
}

int32_t Expand_Data(const void* picture, int32_t picture_size, void* destination, int32_t destination_size)
{
    if (picture == nullptr || destination == nullptr || picture_size < PICTURE_HEADER_SIZE) return 0;
    const uint8_t* header = static_cast<const uint8_t*>(picture);
    const uint8_t method = header[0];
    const int32_t length = int32_t(Get_LE32(header + 2));
    const int32_t palette = int16_t(Read16(header + 6));
    if (palette != 0 && palette != PICTURE_PALETTE_SIZE) return 0;
    if (picture_size - PICTURE_HEADER_SIZE < palette) return 0;
    if (length <= 0 || destination_size <= 0 || method == PICTURE_UNSUPPORTED) return 0;

    const uint8_t* data = header + PICTURE_HEADER_SIZE + palette;
    const int32_t present = picture_size - PICTURE_HEADER_SIZE - palette;
    const int32_t limit = Min32(length, destination_size);
    if (method == PICTURE_BLOCK) return Decompress_Block(data, present, destination, limit);
    const int32_t count = Min32(limit, present);
    Move_Bytes(data, destination, count);
    return count;
}
