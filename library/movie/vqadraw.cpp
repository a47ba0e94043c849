// Movie frames into pixels: placement, in-place unpacking, block expansion.
// There is no VGA screen to write to here: every video mode draws into the
// image buffer, and the vertical-blank bit is never waited for.
#include <cstring>

#include "library/decompress.h"
#include "library/movie/vqa.h"

namespace {

// The Show step for every movie: drawing has already put the pixels into the image buffer, so it
// reports 0 at once.
int32_t No_Show(MoviePlayer*)
{
    return 0;
}

// The codebook's entries once unpacked.
int32_t Codebook_Entries(const MovieCodebook* codebook, int32_t entry_bytes)
{
    // While a codebook is packed, its Length counts compressed bytes and says nothing about
    // entries. Answering 0 makes the unpackers treat every index as out of range.
    if (!codebook || (codebook->Flags & MOVIE_CODEBOOK_PACKED) || codebook->Length <= 0) return 0;
    // An entry is 8 bytes for 4x2 blocks and 16 for 4x4; the division drops an incomplete entry at
    // the end.
    return codebook->Length / entry_bytes;
}

// Expands one byte pair per block into a 4-pixel-wide block, without clipping, so the whole
// picture must lie inside the destination. The pointer data is two planes, all low bytes and then
// all high bytes. High 1 and low 2 give index 258, which for two rows starts at codebook byte 258
// * 8 = 2064. A high byte equal to the solid marker means the low byte is itself the colour for
// the whole block.
template <int Rows>
void Unpack_Blocks(const uint8_t* codebook, int32_t entries, const uint8_t* pointers, uint8_t* destination,
                   int32_t blocks_per_row, int32_t block_rows, int32_t pitch)
{
    constexpr uint8_t solid = Rows == 2 ? 0x0F : 0xFF;
    const int32_t plane = blocks_per_row * block_rows;
    const uint8_t* low = pointers;
    const uint8_t* high = pointers + plane;
    for (int32_t row = 0; row < block_rows; ++row) {
        // Widened before multiplying, so that a large picture does not overflow 32 bits.
        uint8_t* out = destination + intptr_t(row) * pitch * Rows;
        for (int32_t column = 0; column < blocks_per_row; ++column, ++low, ++high, out += 4) {
            const int32_t index = *high * 256 + *low;
            if (*high == solid || index >= entries) {
                // An index past the codebook draws colour 0 rather than what lies beyond it.
                const uint8_t colour = *high == solid ? *low : 0;
                for (int32_t y = 0; y < Rows; ++y) std::memset(out + intptr_t(y) * pitch, colour, 4);
                continue;
            }
            const uint8_t* entry = codebook + intptr_t(index) * 4 * Rows;
            for (int32_t y = 0; y < Rows; ++y) std::memcpy(out + intptr_t(y) * pitch, entry + y * 4, 4);
        }
    }
}

// The same for a picture reaching past the buffer: each block through a
// small copy cut to the buffer.
void Unpack_Blocks_Clipped(const MovieData* data, const uint8_t* codebook, int32_t entries, const uint8_t* pointers,
                           int32_t block_height)
{
    const uint8_t solid = block_height == 2 ? 0x0F : 0xFF;
    const int32_t plane = data->BlockCount;
    for (int32_t row = 0; row < data->BlockRows; ++row) {
        // Positions are kept in 64 bits because the configured origin may be negative or far
        // outside the image. Rows, and below them columns, that miss the image entirely are
        // skipped before any block is built.
        const int64_t top = int64_t(data->Top) + int64_t(row) * block_height;
        if (top + block_height <= 0 || top >= data->ImageHeight) continue;
        for (int32_t column = 0; column < data->BlocksPerRow; ++column) {
            const int64_t left = int64_t(data->Left) + int64_t(column) * 4;
            if (left + 4 <= 0 || left >= data->ImageWidth) continue;
            // The pointer position is computed from row and column, not advanced, since skipped
            // blocks would leave a running pointer behind.
            const int32_t at = row * data->BlocksPerRow + column;
            const uint8_t lo = pointers[at], hi = pointers[plane + at];
            const int32_t index = hi * 256 + lo;
            // Sixteen bytes hold the largest block, 4x4. Draw_Movie_Frame gets here only with an
            // Unpack routine set, and Configure_Movie_Drawing sets one only for heights 2 and 4.
            uint8_t block[16];
            if (hi == solid || index >= entries) {
                std::memset(block, hi == solid ? lo : 0, sizeof(block));
            } else {
                std::memcpy(block, codebook + intptr_t(index) * 4 * block_height, size_t(4 * block_height));
            }
            for (int32_t y = 0; y < block_height; ++y) {
                const int64_t py = top + y;
                if (py < 0 || py >= data->ImageHeight) continue;
                for (int32_t x = 0; x < 4; ++x) {
                    const int64_t px = left + x;
                    if (px < 0 || px >= data->ImageWidth) continue;
                    data->Image[py * data->ImageWidth + px] = block[y * 4 + x];
                }
            }
        }
    }
}

// Works out the picture's origin and block counts from the config, the image size and the header.
// It has to run again whenever the image size or position changes, as Draw_Movie_Frame relies on
// the stored results. The header's block sizes must not be zero, because they are divisors.
void Place_Picture(MoviePlayer* player)
{
    MovieData* data = player->Data;
    const MovieConfig& config = player->Config;
    const int32_t width = player->Header.Width, height = player->Header.Height;
    // Only both coordinates at -1 mean centred: a 320-wide picture in a 640-wide image gets Left =
    // 160. A single -1 is taken as an ordinary position.
    if (config.X == -1 && config.Y == -1) {
        data->Left = int32_t((int64_t(data->ImageWidth) - width) / 2);
        data->Top = int32_t((int64_t(data->ImageHeight) - height) / 2);
    } else {
        switch ((config.DrawFlags & MOVIE_DRAW_ANCHOR) >> MOVIE_DRAW_ANCHOR_SHIFT) {
            case 2:
                // Here X and Y count back from the right and bottom edges to the picture's top
                // left corner: in a 640-wide image, X = 320 gives Left = 320. The picture's own
                // size is not subtracted.
                data->Left = int32_t(int64_t(data->ImageWidth) - config.X);
                data->Top = int32_t(int64_t(data->ImageHeight) - config.Y);
                break;
            case 3:
                data->Left = config.X;
                data->Top = int32_t(int64_t(data->ImageHeight) - config.Y);
                break;
            default:
                data->Left = config.X;
                data->Top = config.Y;
                break;
        }
    }
    data->BlocksPerRow = width / player->Header.BlockWidth;
    data->BlockRows = height / player->Header.BlockHeight;
    data->BlockCount = data->BlocksPerRow * data->BlockRows;
    // Usable only if the picture lies wholly inside the image; otherwise the clipped path works
    // from Left and Top instead.
    data->StartOffset = int32_t(int64_t(data->ImageWidth) * data->Top + data->Left);
}

bool Picture_Inside(const MovieData* data, const VqaHeader& header)
{
    return data->Left >= 0 && data->Top >= 0 && int64_t(data->Left) + header.Width <= data->ImageWidth &&
           int64_t(data->Top) + header.Height <= data->ImageHeight;
}

}  // namespace

void Unpack_Blocks_4x2(const uint8_t* codebook, int32_t entries, const uint8_t* pointers, uint8_t* destination,
                       int32_t blocks_per_row, int32_t block_rows, int32_t pitch)
{
    Unpack_Blocks<2>(codebook, entries, pointers, destination, blocks_per_row, block_rows, pitch);
}

void Unpack_Blocks_4x4(const uint8_t* codebook, int32_t entries, const uint8_t* pointers, uint8_t* destination,
                       int32_t blocks_per_row, int32_t block_rows, int32_t pitch)
{
    Unpack_Blocks<4>(codebook, entries, pointers, destination, blocks_per_row, block_rows, pitch);
}

void Configure_Movie_Drawing(MoviePlayer* player)
{
    MovieData* data = player->Data;
    if (!data) return;
    Place_Picture(player);
    // Without the buffer flag, or with a block height other than 2 or 4, this stays null.
    // Draw_Movie_Frame then writes no pixels but still handles palettes, the callback and the step
    // to the next frame.
    data->Unpack = nullptr;
    if (player->Config.DrawFlags & MOVIE_DRAW_BUFFER) {
        if (player->Header.BlockHeight == 2) data->Unpack = Unpack_Blocks_4x2;
        if (player->Header.BlockHeight == 4) data->Unpack = Unpack_Blocks_4x4;
    }
    data->Show = No_Show;
    data->Draw = Draw_Movie_Frame;
}

// Unpacks the codebook, palette and pointers of the frame about to be drawn. Each packed block
// sits at an offset inside its own buffer and is expanded to that buffer's start, overwriting the
// packed bytes. The flags must therefore be cleared, so that a repeated call, or another frame
// using the same codebook, does not unpack finished data again.
void Unpack_Movie_Frame(MovieData* data)
{
    MovieFrame* frame = data->DrawFrame;
    MovieCodebook* codebook = frame->Codebook;
    if (codebook && (codebook->Flags & MOVIE_CODEBOOK_PACKED)) {
        // Length goes in as the packed size and comes back as the unpacked one, from which
        // Codebook_Entries later derives its limit.
        codebook->Length = Decompress_Block(codebook->Buffer + codebook->DataOffset, codebook->Length, codebook->Buffer,
                                            data->CodebookSize);
        codebook->Flags &= ~MOVIE_CODEBOOK_PACKED;
    }
    if (frame->Flags & MOVIE_FRAME_PALETTE_PACKED) {
        const int32_t length = Decompress_Block(frame->Palette + frame->PaletteOffset, frame->PaletteLength,
                                                frame->Palette, data->PaletteSize);
        frame->PaletteLength = length < MOVIE_PALETTE_SIZE ? length : MOVIE_PALETTE_SIZE;
        frame->Flags &= ~MOVIE_FRAME_PALETTE_PACKED;
    }
    if (frame->Flags & MOVIE_FRAME_POINTERS_PACKED) {
        Decompress_Block(frame->Pointers + frame->PointerOffset, frame->PointerLength, frame->Pointers,
                         data->PointerSize);
        frame->Flags &= ~MOVIE_FRAME_POINTERS_PACKED;
    }
}

// Draws the next frame if its time has come and the previous one has been released. While
// MOVIE_DRAWN is still set it answers MOVIE_SHOW_PENDING and has to be called again. DrawFrame
// moves on only after a complete draw, so an early return leaves the same frame in line.
int32_t Draw_Movie_Frame(MoviePlayer* player)
{
    MovieData* data = player->Data;
    // A waiting frame has already passed its timing and been unpacked on an earlier call, so both
    // are skipped on the retry.
    if (!(data->State & MOVIE_SHOW_WAITING)) {
        const int32_t timing = Movie_Frame_Timing(player);
        if (timing != 0) return timing;
        Unpack_Movie_Frame(data);
    }
    if (data->State & MOVIE_DRAWN) {
        data->State |= MOVIE_SHOW_WAITING;
        return MOVIE_SHOW_PENDING;
    }
    if (data->State & MOVIE_SHOW_WAITING) {
        ++data->FramesShown;
        data->State &= ~MOVIE_SHOW_WAITING;
    }

    MovieFrame* frame = data->DrawFrame;
    const int32_t slow = (player->Config.OptionFlags & MOVIE_OPTION_SLOW_PALETTE) ? 1 : 0;
    const MovieShellHooks& shell = Current_Movie_Shell_Hooks();
    // The frame's own palette takes precedence and cancels a first palette still pending, which
    // would otherwise replace it on a later frame. Clearing the flag hands each palette over once.
    if (frame->Flags & MOVIE_FRAME_PALETTE) {
        const int32_t length = frame->PaletteLength < MOVIE_PALETTE_SIZE ? frame->PaletteLength : MOVIE_PALETTE_SIZE;
        shell.Set_Palette_Deferred(frame->Palette, length, slow);
        frame->Flags &= ~MOVIE_FRAME_PALETTE;
        data->FirstPalettePending = 0;
    } else if (data->FirstPalettePending) {
        shell.Set_Palette_Deferred(data->FirstPalette, data->FirstPaletteLength, slow);
        data->FirstPalettePending = 0;
    }

    if (data->Unpack && data->Image && frame->Codebook) {
        const int32_t entry_bytes = 4 * player->Header.BlockHeight;
        const int32_t entries = Codebook_Entries(frame->Codebook, entry_bytes);
        if (Picture_Inside(data, player->Header)) {
            data->Unpack(frame->Codebook->Buffer, entries, frame->Pointers, data->Image + data->StartOffset,
                         data->BlocksPerRow, data->BlockRows, data->ImageWidth);
        } else {
            Unpack_Blocks_Clipped(data, frame->Codebook->Buffer, entries, frame->Pointers, player->Header.BlockHeight);
        }
    }

    data->CurrentFrame = frame->Number;
    data->ShownFrame = frame;
    data->State |= MOVIE_DRAWN;
    // A nonzero answer from the callback ends the movie. The pixels are already in the image by
    // then, but DrawFrame still points at this frame.
    if (player->Config.DrawerCallback && player->Config.DrawerCallback(data->Image, frame->Number) != 0) {
        return MOVIE_END;
    }
    data->DrawFrame = frame->Next;
    return MOVIE_OK;
}

void MoviePlayer::Set_Draw_Buffer(uint8_t* buffer, int32_t width, int32_t height, int32_t x, int32_t y)
{
    if (!Data) return;
    // An image the player allocated itself is released before it is replaced and its size taken
    // off the total. Passing that same buffer back keeps it and its ownership.
    if (Data->OwnImage && Data->Image != buffer) {
        Free_Block(Data->Image);
        Data->Allocated -= int32_t(Header.Width) * Header.Height;
        Data->OwnImage = 0;
    }
    Data->Image = buffer;
    // Config and Data both hold the image size and must agree; Place_Picture reads the size from
    // Data and the position from Config.
    Data->ImageWidth = Config.ImageWidth = width;
    Data->ImageHeight = Config.ImageHeight = height;
    Config.ImageBuffer = buffer;
    Config.X = x;
    Config.Y = y;
    Place_Picture(this);
}

const uint8_t* MoviePlayer::Get_Palette() const
{
    // This is the movie's first palette, not the one of the frame now shown; null if there is
    // none.
    return Data && Data->FirstPaletteLength > 0 ? Data->FirstPalette : nullptr;
}

int32_t MoviePlayer::Get_Palette_Size() const
{
    return Data ? Data->FirstPaletteLength : 0;
}

// No VGA status port to sample: the polarity is taken as 0 at once.
int32_t Detect_Vertical_Blank_Bit()
{
    return 0;
}
// Both waits return at once whatever bit is passed, so callers cannot use them for pacing.
void Wait_Blank_Bit_Equal(int32_t) {}
void Wait_Blank_Bit_Differ(int32_t) {}
