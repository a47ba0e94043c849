/*
 * Turns picture files into pixels and palettes, reads whole files, and builds file names in fixed
 * 32-byte buffers. PCX files are decoded here: the header is checked before a buffer is made, the
 * run-length data fills it, and the palette is then read from the file's end; Load_PCX_To_Page
 * goes through that decoder and clips the result to the page. CPS decoding is left to
 * Load_Compressed_Picture. Failures come back as null, 0 or an untouched page, so callers test the
 * result.
 */
#include "code/shell/picture.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "code/shell/theater.h"
#include "library/decompress.h"
#include "library/gamefile.h"
#include "library/mix.h"
#include "library/mono.h"
#include "library/video/drawbuff.h"

namespace {

// No screen holds more: a header asking for more is not a picture of ours.
constexpr int64_t PCX_LARGEST = 16 * 1024 * 1024;

// Little-endian and signed: the bytes FF FF give -1, so a corner left of or above the origin still
// measures right.
int32_t Word(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }

// Run-length data of bytes-per-line bytes a line, of which the first width
// are the picture's; stops at the file's end or the picture's.
void Decode_PCX_Data(GameFile& file, uint8_t* pixels, int32_t width, int32_t height, int32_t line)
{
    uint8_t piece[2048];
    int32_t have = 0, at = 0;
    auto next = [&](uint8_t& byte) {
        if (at == have) {
            have = file.Read(piece, int32_t(sizeof piece));
            at = 0;
            if (have <= 0) {
                have = 0;
                return false;
            }
        }
        byte = piece[at++];
        return true;
    };
    // 64 bits, as 65535 bytes a line times tens of thousands of lines passes the 32-bit range.
    const int64_t total = int64_t(line) * height;
    int64_t position = 0;
    while (position < total) {
        uint8_t byte;
        if (!next(byte)) return;
        int32_t count = 1;
        // C5 07 stands for five bytes of 07. C0 itself is not above the limit and so is a plain
        // pixel.
        if (byte > 0xC0) {
            count = byte - 0xC0;
            if (!next(byte)) return;
        }
        for (; count > 0 && position < total; --count, ++position) {
            const int64_t x = position % line;
            if (x < width) pixels[position / line * width + x] = byte;
        }
    }
}

}  // namespace

DrawBuffer* Decode_PCX_File(const char* name, uint8_t* palette)
{
    if (!name) return nullptr;
    GameFile file(name);
    if (!file.Exists_Anywhere() || !file.Open(1)) return nullptr;
    uint8_t header[PCX_HEADER_SIZE];
    if (file.Read(header, PCX_HEADER_SIZE) != PCX_HEADER_SIZE || header[0] != 10 || header[1] != 5 ||
        header[3] != 8) {
        file.Close();
        return nullptr;
    }
    const int32_t width = Word(header + 8) - Word(header + 4) + 1;
    const int32_t height = Word(header + 10) - Word(header + 6) + 1;
    const int32_t line = header[66] | header[67] << 8;
    // Tested in 64 bits so that the 32-bit product in the allocation below cannot overflow; the
    // four spare rows count too.
    if (width <= 0 || height <= 0 || line < width || int64_t(width) * (height + 4) > PCX_LARGEST) {
        file.Close();
        return nullptr;
    }
    DrawBuffer* picture = new DrawBuffer(width, height, nullptr, width * (height + 4));
    if (!picture || !picture->Offset) {
        delete picture;
        file.Close();
        return nullptr;
    }
    std::memset(picture->Offset, 0, size_t(width) * size_t(height + 4));
    Decode_PCX_Data(file, picture->Offset, width, height, line);

    // The palette is the file's last 768 bytes, behind a header at least.
    const int32_t size = file.Size();
    // Seeking from the file's end makes it irrelevant where the decoding stopped. The caller's
    // palette is written when all 768 bytes were read, and stays as it was otherwise.
    if (palette && size >= PCX_HEADER_SIZE + PCX_PALETTE_SIZE && file.Seek(size - PCX_PALETTE_SIZE, 0) >= 0) {
        uint8_t colours[PCX_PALETTE_SIZE];
        if (file.Read(colours, PCX_PALETTE_SIZE) == PCX_PALETTE_SIZE) {
            // Eight bits to six: 255 becomes 63.
            for (int32_t i = 0; i < PCX_PALETTE_SIZE; ++i) palette[i] = uint8_t(colours[i] >> 2);
        }
    }
    file.Close();
    return picture;
}

void Load_PCX_To_Page(const char* name, ViewPort& page, uint8_t* palette)
{
    DrawBuffer* picture = Decode_PCX_File(name, palette);
    if (!picture) return;
    const int32_t width = picture->Width < page.Width ? picture->Width : page.Width;
    const int32_t height = picture->Height < page.Height ? picture->Height : page.Height;
    if (picture->IsDirectDraw && page.IsDirectDraw) {
        picture->Hardware_Blit(page, picture->XPos, picture->YPos, page.XPos, page.YPos, width, height, 0);
    } else if (picture->Lock()) {
        if (page.Lock()) {
            const int32_t from = picture->Stride(), to = page.Stride();
            for (int32_t y = 0; y < height; ++y) {
                std::memcpy(page.Offset + int64_t(y) * to, picture->Offset + int64_t(y) * from, size_t(width));
            }
            page.Unlock();
        }
        picture->Unlock();
    }
    delete picture;
}

uint16_t Load_CPS_Picture(const char* name, void* work, int32_t work_size, void* destination,
                          int32_t destination_size, uint8_t* palette)
{
    // Keeps the size within the 16-bit result: 65536 would come back as 0, the sign of failure.
    if (destination_size > 0xFFFF) destination_size = 0xFFFF;
    const int32_t size = Load_Compressed_Picture(name, work, work_size, destination, destination_size, palette);
    return uint16_t(size > 0 ? size : 0);
}

uint8_t* Read_Whole_File(const char* name, int32_t* size)
{
    if (size) *size = 0;
    if (!name) return nullptr;
    GameFile file(name);
    if (!file.Exists_Anywhere() || !file.Open(1)) return nullptr;
    int32_t length = file.Size();
    if (length < 0) length = 0;
    // The extra byte gives an empty file a real block, so null still means failure; it is neither
    // set nor counted in size.
    uint8_t* block = new (std::nothrow) uint8_t[size_t(length) + 1];
    if (!block) {
        file.Close();
        return nullptr;
    }
    // Read errors are not reported: what was read is what there is.
    const int32_t got = length > 0 ? file.Read(block, length) : 0;
    file.Close();
    if (size) *size = got > 0 ? got : 0;
    return block;
}

void Show_Fatal_Error(const char* message)
{
    if (!message) message = "";
    std::printf("%s\n", message);
    std::fflush(stdout);
    Debug_Screen_Printf("%s\n", message);
}

const char* Language_File_Name(const char* base)
{
    static char name[32];
    if (!base) return nullptr;
    // 31 characters and the NUL fit, so base may have 27; a longer one gives null instead of a cut
    // name.
    if (std::snprintf(name, sizeof name, "%s.FRE", base) >= int(sizeof name)) return nullptr;
    return name;
}

const char* Remap_File_Name(const char* base, int theater)
{
    static char name[32];
    if (!base || theater < 0 || theater >= 4) return nullptr;
    // %1.1s takes just the first letter of the theater's root, which leaves 26 characters for
    // base.
    if (std::snprintf(name, sizeof name, "%1.1s%s.MRF", Theater_Root(theater), base) >= int(sizeof name)) {
        return nullptr;
    }
    return name;
}

const void* Hires_Shape(const char* name)
{
    if (!name) return nullptr;
    if (!Is_High_Resolution()) return MixArchive::Fetch_Member(name);
    char high[32];
    if (std::snprintf(high, sizeof high, "H%s", name) >= int(sizeof high)) return nullptr;
    return MixArchive::Fetch_Member(high);
}

bool Is_High_Resolution() { return VisiblePageView.Width != 320; }

void Clear_Page(ViewPort& page)
{
    if (!page.Lock()) return;
    page.Clear(0);
    page.Unlock();
}

void Clear_Rect(ViewPort& page, int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    if (!page.Lock()) return;
    page.Fill_Rect(x1, y1, x2, y2, 0);
    page.Unlock();
}

