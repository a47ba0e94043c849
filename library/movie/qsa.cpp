/*
 * Plays animations stored as packed XOR deltas. Open_QSA_Animation lays out one block with the
 * handle, an optional private picture, the delta area and, if memory allows, the offset table and
 * later deltas; otherwise the file stays open for reading on demand. Draw_QSA_Frame walks from
 * CurrentFrame to the wanted frame, fetching, unpacking and merging a delta per step. The steps
 * share the delta area, so a delta must be applied before the next is fetched. Between calls the
 * picture must go on matching CurrentFrame, or the next delta gives garbage.
 */
#include "library/movie/qsa.h"

#include <cstring>
#include <new>

#include "library/decompress.h"
#include "library/endian.h"
#include "library/gamefile.h"
#include "library/memory.h"
#include "library/video/drawbuff.h"

namespace {

// A short read counts as failure, and so does a negative length.
bool Read_Exactly(int32_t handle, void* buffer, int32_t length)
{
    return length >= 0 && Read_File(handle, buffer, length) == length;
}

// Takes a 64-bit position so that sums of file offsets are checked before they are narrowed to
// what Seek_File accepts.
bool Seek_To(int32_t handle, int64_t position)
{
    return position >= 0 && position <= INT32_MAX && Seek_File(handle, int32_t(position), 0) == position;
}

// Unpacks a packed delta already placed at the tail of the delta area into
// the area's start; the unpacked length, 0 when nothing came out.
int32_t Unpack_Delta(QSAAnimation* animation, int32_t packed)
{
    // Source and output share one area. With 5000 bytes and 1200 packed, the source starts at 3800
    // and the output grows from 0 towards it, so no second buffer is needed.
    const uint8_t* tail = animation->DeltaArea + animation->DeltaAreaSize - packed;
    return Decompress_Block(tail, packed, animation->DeltaArea, animation->DeltaBufferSize);
}

// Delta i into the delta area, from memory or from the file; 0 when its
// place or length in the offset table does not hold up.
int32_t Fetch_Delta(QSAAnimation* animation, int32_t i)
{
    uint32_t start = 0, end = 0;
    // Delta i runs from entry i to entry i + 1, and deltas go up to n, so the table has n + 2
    // entries: 48 bytes for ten frames.
    const int32_t table = 4 * (animation->FrameCount + 2);
    if (animation->Flags & QSA_WHOLE_FILE) {
        if (int64_t(4) * i + 8 > animation->FileDataSize) return 0;
        start = Get_LE32(animation->FileData + 4 * i);
        end = Get_LE32(animation->FileData + 4 * i + 4);
    } else {
        uint8_t offsets[8];
        if (!Seek_To(animation->FileHandle, QSA_HEADER_SIZE + int64_t(4) * i) ||
            !Read_Exactly(animation->FileHandle, offsets, 8)) {
            return 0;
        }
        start = Get_LE32(offsets);
        end = Get_LE32(offsets + 4);
    }
    // Also catches the loop delta of a file whose last entry is 0, since its end then lies before
    // its start.
    if (start == 0 || end <= start) return 0;
    const int64_t length = int64_t(end) - start;
    if (length > animation->DeltaAreaSize) return 0;
    uint8_t* tail = animation->DeltaArea + animation->DeltaAreaSize - length;
    if (animation->Flags & QSA_WHOLE_FILE) {
        // Stored offsets leave the palette out, and FileData lacks the header and frame 0. With
        // ten frames and a first delta of 1000 bytes, delta 1 has offset 14 + 48 + 1000 = 1062 and
        // lies at 48, right behind the table; a lower result would point into the table itself.
        const int64_t at = int64_t(start) - animation->FirstDeltaSize - QSA_HEADER_SIZE;
        if (at < table || at + length > animation->FileDataSize) return 0;
        std::memcpy(tail, animation->FileData + at, size_t(length));
    } else {
        // In the file the palette stands between the table and frame 0, so its bytes are added to
        // the stored offset.
        if (!Seek_To(animation->FileHandle, int64_t(start) + animation->PaletteBytes) ||
            !Read_Exactly(animation->FileHandle, tail, int32_t(length))) {
            return 0;
        }
    }
    return Unpack_Delta(animation, int32_t(length));
}

// XORs the delta in the area into the private buffer or the target rectangle.
void Apply_Delta(QSAAnimation* animation, int32_t length, uint8_t* target, int32_t line_length, int store)
{
    // The private buffer ignores store: it starts zeroed, where XORing frame 0 in gives the same
    // picture as storing it.
    if (animation->Flags & QSA_FRAME_BUFFER) {
        Merge_Xor_Delta(animation->FrameBuffer, int32_t(animation->Width) * animation->Height, animation->DeltaArea,
                        length);
    } else {
        Merge_Xor_Delta_To_Page(target, animation->DeltaArea, length, animation->Width, line_length, animation->Height,
                                store);
    }
}

}  // namespace

QSAAnimation* Open_QSA_Animation(const char* name, void* memory, int32_t memory_size, int32_t open_flags,
                                 uint8_t* palette)
{
    if (!name) return nullptr;
    const int32_t handle = Open_File(name, 1);
    if (handle < 0) return nullptr;
    // Serves until the handle's block exists; from then on fail_open is used, which also gives
    // back a block allocated here.
    auto fail = [&]() -> QSAAnimation* {
        Close_File(handle);
        return nullptr;
    };

    // Reads the first two table entries along with the header, enough to know the size of frame 0.
    uint8_t header[QSA_HEADER_SIZE + 8];
    if (!Read_Exactly(handle, header, int32_t(sizeof(header)))) return fail();
    const uint16_t count = Get_LE16(header);
    const uint16_t delta_value = Get_LE16(header + 10);
    const uint16_t file_flags = Get_LE16(header + 12);
    const uint32_t offset0 = Get_LE32(header + 14);
    const uint32_t offset1 = Get_LE32(header + 18);
    // Below the bias the delta buffer would wrap round to almost 64K.
    if (count == 0 || delta_value < QSA_DELTA_BIAS) return fail();
    const int32_t table = 4 * (count + 2);
    const int32_t palette_bytes = (file_flags & 1) ? 768 : 0;
    if (palette_bytes && palette) {
        if (!Seek_To(handle, QSA_HEADER_SIZE + table) || !Read_Exactly(handle, palette, 768)) return fail();
    }

    const int32_t file_size = Seek_File(handle, 0, 2);
    int64_t first_size = 0;
    if (offset0 != 0) {
        if (offset1 <= offset0) return fail();
        first_size = int64_t(offset1) - offset0;
    }
    // What a whole-file load keeps: the offset table and the deltas after frame 0.
    const int64_t delta_data = int64_t(file_size) - (palette_bytes + first_size + QSA_HEADER_SIZE);
    if (delta_data < table) return fail();

    const uint16_t width = Get_LE16(header + 6), height = Get_LE16(header + 8);
    const int64_t picture = (open_flags & QSA_OPEN_NO_FRAME_BUFFER) ? 0 : int64_t(width) * height;
    const int32_t delta_buffer = delta_value - QSA_DELTA_BIAS;
    const int32_t delta_area = delta_buffer;
    // The least that can play is handle, picture and delta area, with the deltas streamed; full
    // adds the table and the deltas.
    const int64_t minimum = int64_t(sizeof(QSAAnimation)) + picture + delta_area;
    const int64_t full = minimum + delta_data;
    if (full > INT32_MAX) return fail();

    int64_t size = full;
    uint16_t flags = 0;
    void* block = nullptr;
    if (memory) {
        if (memory_size < minimum) return fail();
        size = ((open_flags & QSA_OPEN_STREAM) || memory_size < full) ? minimum : full;
        block = memory;
        flags |= QSA_CALLER_MEMORY;
    } else {
        // Without caller memory, memory_size is a hint: a positive value below full selects
        // streaming, but the block still takes the minimum.
        if ((open_flags & QSA_OPEN_STREAM) || (memory_size > 0 && memory_size < full)) size = minimum;
        if (Query_Free_Ram(0) < size) size = minimum;
        if (Query_Free_Ram(0) < size) return fail();
        block = Alloc_Block(int32_t(size), MEM_CLEAR);
        // A failed allocation at full size is tried once more at the streaming size.
        if (!block && size > minimum) {
            size = minimum;
            block = Alloc_Block(int32_t(size), MEM_CLEAR);
        }
        if (!block) return fail();
        flags |= QSA_ALLOCATED;
    }

    QSAAnimation* animation = new (block) QSAAnimation{};
    uint8_t* after = reinterpret_cast<uint8_t*>(animation + 1);
    animation->FrameCount = count;
    // The count itself is no valid frame number, so it marks that frame 0 has yet to be applied.
    animation->CurrentFrame = count;
    animation->X = Get_LE16(header + 2);
    animation->Y = Get_LE16(header + 4);
    animation->Width = width;
    animation->Height = height;
    animation->DeltaBufferSize = uint16_t(delta_buffer);
    if (picture) {
        animation->FrameBuffer = after;
        // Caller memory may hold old bytes, and frame 0 is XORed into this buffer, so it has to
        // start at zero.
        std::memset(after, 0, size_t(picture));
        after += picture;
        flags |= QSA_FRAME_BUFFER;
    }
    animation->DeltaArea = after;
    animation->DeltaAreaSize = delta_area;
    after += delta_area;
    // The handle was zeroed above, so copying one byte less than the array holds keeps the name
    // terminated; longer names are cut to 12 characters.
    std::strncpy(animation->FileName, name, sizeof(animation->FileName) - 1);
    animation->TotalSize = uint32_t(size);
    animation->FirstDeltaSize = int32_t(first_size);
    animation->PaletteBytes = palette_bytes;
    animation->FileHandle = -1;
    if (palette_bytes) flags |= QSA_PALETTE;
    if (file_flags & 2) flags |= QSA_XOR_FIRST;
    if (offset0 == 0) flags |= QSA_NO_FIRST_FRAME;
    animation->Flags = flags;

    auto fail_open = [&]() -> QSAAnimation* {
        Close_File(handle);
        if (animation->Flags & QSA_ALLOCATED) Free_Block(animation);
        return nullptr;
    };

    uint8_t last_entry[4];
    if (size == full) {
        animation->FileData = after;
        animation->FileDataSize = int32_t(delta_data);
        if (!Seek_To(handle, QSA_HEADER_SIZE) || !Read_Exactly(handle, after, table)) return fail_open();
        // Skips the palette and frame 0 so that the later deltas follow the table without a gap;
        // the arithmetic in Fetch_Delta depends on this layout.
        if (!Seek_To(handle, QSA_HEADER_SIZE + int64_t(table) + palette_bytes + first_size) ||
            !Read_Exactly(handle, after + table, int32_t(delta_data - table))) {
            return fail_open();
        }
        animation->Flags |= QSA_WHOLE_FILE;
        std::memcpy(last_entry, after + table - 4, 4);
    } else {
        animation->Flags |= QSA_STREAMING;
        if (!Seek_To(handle, QSA_HEADER_SIZE + int64_t(table) - 4) || !Read_Exactly(handle, last_entry, 4)) {
            return fail_open();
        }
    }
    // The last entry is the end of the loop delta. Zero means there is no step between last and
    // first frame, so drawing must not go round.
    if (Get_LE32(last_entry) == 0) animation->Flags |= QSA_NO_LOOP;

    // Frame 0 is unpacked now and waits in the delta area for the first draw, which applies it
    // before fetching another delta.
    if (first_size > 0) {
        if (first_size > delta_area) return fail_open();
        uint8_t* tail = animation->DeltaArea + delta_area - first_size;
        if (!Seek_To(handle, int64_t(offset0) + palette_bytes) || !Read_Exactly(handle, tail, int32_t(first_size))) {
            return fail_open();
        }
        animation->FirstFrameLength = Unpack_Delta(animation, int32_t(first_size));
    }
    if (animation->Flags & QSA_STREAMING) {
        animation->FileHandle = int16_t(handle);
    } else {
        Close_File(handle);
    }
    return animation;
}

void Close_QSA_Animation(QSAAnimation* animation)
{
    if (!animation) return;
    if ((animation->Flags & QSA_STREAMING) && animation->FileHandle >= 0) Close_File(animation->FileHandle);
    // With caller memory the handle outlives this call, and -1 keeps a second close from closing
    // the file again.
    animation->FileHandle = -1;
    if (animation->Flags & QSA_ALLOCATED) Free_Block(animation);
}

// Answers 1 when the wanted frame was reached; 0 for bad arguments, a failed lock, a picture that
// does not fit, or a walk cut short.
int32_t Draw_QSA_Frame(QSAAnimation* animation, ViewPort& view, int32_t frame, int32_t x, int32_t y)
{
    if (!animation || frame < 0 || frame >= animation->FrameCount) return 0;
    if (!view.Lock()) return 0;
    const int32_t n = animation->FrameCount;
    const int64_t left = int64_t(x) + animation->X, top = int64_t(y) + animation->Y;
    const bool private_buffer = (animation->Flags & QSA_FRAME_BUFFER) != 0;
    uint8_t* target = nullptr;
    const int32_t line_length = view.Stride();
    // Drawing straight into the target is not clipped, so a picture reaching outside the view is
    // refused. The target must still hold the previous frame at the same place.
    if (!private_buffer) {
        if (!view.Offset || left < 0 || top < 0 || left + animation->Width > view.Width ||
            top + animation->Height > view.Height) {
            view.Unlock();
            return 0;
        }
        target = view.Offset + top * line_length + left;
    }

    if (animation->CurrentFrame == n) {
        if (!(animation->Flags & QSA_NO_FIRST_FRAME)) {
            Apply_Delta(animation, animation->FirstFrameLength, target, line_length,
                        (animation->Flags & QSA_XOR_FIRST) ? 0 : 1);
        }
        animation->CurrentFrame = 0;
    }

    int32_t current = animation->CurrentFrame;
    bool forward = true;
    int32_t steps = 0;
    // With ten frames, going from 8 to 1 is 7 steps back or 3 forward, so deltas 9, 10 and 1 are
    // applied.
    if (frame < current) {
        const int32_t direct = current - frame, around = frame + n - current;
        forward = !(direct <= around || (animation->Flags & QSA_NO_LOOP));
        steps = forward ? around : direct;
    } else if (current < frame) {
        const int32_t direct = frame - current, around = n + current - frame;
        forward = direct <= around || (animation->Flags & QSA_NO_LOOP);
        steps = forward ? direct : around;
    }
    bool whole = true;
    for (int32_t step = 0; step < steps; ++step) {
        // Delta k turns frame k - 1 into k, and XORing it again undoes that. Going back therefore
        // uses the current frame's own delta, and from frame 0 the loop delta n, which leads to n
        // - 1.
        const int32_t delta = forward ? current + 1 : (current == 0 ? n : current);
        const int32_t length = Fetch_Delta(animation, delta);
        if (length <= 0) {
            // The walk ends here; the handle keeps the frame really shown.
            whole = false;
            break;
        }
        Apply_Delta(animation, length, target, line_length, 0);
        if (forward) {
            current = delta == n ? 0 : delta;
        } else {
            current = delta - 1;
        }
    }
    animation->CurrentFrame = uint16_t(current);
    // Done even after a broken walk, so the view shows the frame that CurrentFrame names.
    if (private_buffer) {
        ViewPort::From_Buffer(int32_t(left), int32_t(top), animation->Width, animation->Height, animation->FrameBuffer,
                              view);
    }
    view.Unlock();
    return whole ? 1 : 0;
}

int32_t Get_QSA_Frame_Count(const QSAAnimation* animation)
{
    return animation ? animation->FrameCount : 0;
}
int32_t Get_QSA_X(const QSAAnimation* animation)
{
    return animation ? animation->X : 0;
}
int32_t Get_QSA_Y(const QSAAnimation* animation)
{
    return animation ? animation->Y : 0;
}
int32_t Get_QSA_Width(const QSAAnimation* animation)
{
    return animation ? animation->Width : 0;
}
int32_t Get_QSA_Height(const QSAAnimation* animation)
{
    return animation ? animation->Height : 0;
}
// Answers 256 rather than 1 for a file with a palette.
int32_t QSA_Has_Palette(const QSAAnimation* animation)
{
    return animation && (animation->Flags & QSA_PALETTE) ? 256 : 0;
}
// The bytes of the memory block in use, which is smaller for a streamed animation; not the file's
// length.
int32_t Get_QSA_Size(const QSAAnimation* animation)
{
    return animation ? int32_t(animation->TotalSize) : 0;
}
