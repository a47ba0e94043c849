/*
 * Writes the game's picture and palette files and 8-bit PCX files from raw pixels.
 * Make_Compressed_Picture packs the pixels and asks Unpacks_Over_Itself whether a loader could
 * expand them within one buffer, falling back to stored pixels where it could not. Palettes are
 * typed as 8-bit text, kept as 6-bit files by Make_Palette and widened again for PCX. The three
 * commands read their input files, check sizes the builders cannot check themselves, and return 0
 * for success, 1 for a failure and 2 for wrong usage.
 */
#include "tools/picture_writer.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "library/decompress.h"
#include "tools/block_writer.h"
#include "tools/file_io.h"

namespace {

// Low byte first. Values must fit 16 bits, as higher bits are lost.
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t(v >> 8));
}

}  // namespace

// Walks the packed commands without writing any pixels, tracking how far reading and writing have
// come. Also false for data that is cut short, ends before the image is full or copies from pixels
// not yet written.
bool Unpacks_Over_Itself(const std::vector<uint8_t>& packed, size_t size)
{
    // The packed bytes end where the loader's least buffer does; the image
    // grows from its start. No command may write a packed byte not yet read,
    // whether or not the bytes it leaves there happen to match.
    const size_t room = size > packed.size() + PICTURE_HEADER_SIZE ? size : packed.size() + PICTURE_HEADER_SIZE;
    // Where the packed bytes start, counted from the image's start: 600 packed bytes for a
    // 1000-byte image start at 400.
    const size_t base = room - packed.size();
    const uint8_t* in = packed.data();
    const size_t n = packed.size();
    size_t read = 0, written = 0;
    while (written < size) {
        if (read >= n) return false;
        const uint8_t c = in[read];
        // Bytes that follow the command: below 0x80 one, for a copy from a distance back; 0x81 to
        // 0xBF the literal bytes themselves; 0xC0 to 0xFD a two-byte offset from the image's
        // start; 0xFE a count and a fill value; 0xFF a count and an offset.
        size_t operands = c < 0x80 ? 1 : c == 0x80 ? 0 : c < 0xC0 ? size_t(c & 0x3F) : c < 0xFE ? 2 : c == 0xFE ? 3 : 4;
        // 0x80 ends the data, which is too early here as the image is not yet full. The
        // subtraction cannot wrap, since read is below n.
        if (c == 0x80 || n - read - 1 < operands) return false;
        const uint8_t* op = in + read + 1;
        size_t count;
        if (c < 0x80) {
            // Twelve bits, the upper four from the command: 0x23 0x10 copies 5 bytes from 0x310
            // back.
            const size_t distance = size_t(c & 0x0F) << 8 | op[0];
            if (distance == 0 || distance > written) return false;
            count = size_t(c >> 4) + 3;
        } else if (c < 0xC0) {
            count = operands;
        } else if (c < 0xFE) {
            // An offset has to point at a pixel already written. 0xC5 copies 5 + 3 = 8 bytes.
            if (size_t(op[0] | op[1] << 8) >= written) return false;
            count = size_t(c & 0x3F) + 3;
        } else if (c == 0xFE) {
            count = size_t(op[0] | op[1] << 8);
        } else {
            count = size_t(op[0] | op[1] << 8);
            // A count of zero copies nothing, so its offset does not matter.
            if (count != 0 && size_t(op[2] | op[3] << 8) >= written) return false;
        }
        read += 1 + operands;
        // The last command may run past the image; the excess is not counted.
        if (count > size - written) count = size - written;
        // The next unread byte lies at base + read. With base 400 and 50 bytes read, the image may
        // reach 450 bytes; one more would overwrite packed data still needed.
        written += count;
        // The command that completes the image is the last one read.
        if (written < size && written > base + read) return false;
    }
    return true;
}

// Builds header, optional palette and data. The file is cleared first and filled after the last
// check, so it is empty on failure.
bool Make_Compressed_Picture(const uint8_t* pixels, size_t size, const uint8_t* palette, bool compress,
                             std::vector<uint8_t>& file)
{
    file.clear();
    if (size > size_t(INT32_MAX) || (pixels == nullptr && size > 0)) return false;
    const size_t palette_size = palette != nullptr ? PICTURE_PALETTE_SIZE : 0;
    // The header's first field has 16 bits and counts the header, palette and data together, which
    // limits the whole picture.
    auto fits = [&](size_t bytes) { return PICTURE_HEADER_SIZE + palette_size + bytes <= 0xFFFF; };
    std::vector<uint8_t> data = compress ? Compress_Block(pixels, size) : std::vector<uint8_t>(pixels, pixels + size);
    // Raw pixels replace the packed ones if these are too long or would overwrite themselves, but
    // just where the raw pixels fit the 16-bit count.
    if (compress && size > 0 && (!fits(data.size()) || !Unpacks_Over_Itself(data, size)) && fits(size)) {
        // Stored pictures always unpack in place, and take no more than the
        // pixels where packing would only add to them.
        compress = false;
        data.assign(pixels, pixels + size);
    }
    const size_t follows = PICTURE_HEADER_SIZE + palette_size + data.size();
    if (follows > 0xFFFF) return false;

    Put16(file, uint32_t(follows));
    file.push_back(compress ? PICTURE_BLOCK : 0);
    file.push_back(0);
    // The unpacked size as 32 bits, low half first: 64000 is written 00 FA 00 00.
    Put16(file, uint32_t(size & 0xFFFF));
    Put16(file, uint32_t(size >> 16));
    // Zero here tells that no palette follows.
    Put16(file, uint32_t(palette_size));
    if (palette != nullptr) file.insert(file.end(), palette, palette + PICTURE_PALETTE_SIZE);
    file.insert(file.end(), data.begin(), data.end());
    return true;
}

// Drops the two low bits of each component, so 255 becomes 63 and 3 becomes 0.
std::vector<uint8_t> Make_Palette(const uint8_t* rgb)
{
    std::vector<uint8_t> out(PICTURE_PALETTE_SIZE);
    for (int i = 0; i < PICTURE_PALETTE_SIZE; ++i) out[size_t(i)] = rgb[i] >> 2;
    return out;
}

// Reads one colour a line, with "#" starting a comment. The caller's rgb must hold 768 bytes; it
// is zeroed first, so a short list leaves the remaining colours black.
bool Parse_Palette_Text(const std::string& text, uint8_t* rgb, std::string& error)
{
    std::memset(rgb, 0, PICTURE_PALETTE_SIZE);
    std::istringstream lines(text);
    std::string line;
    int colour = 0, number = 0;
    while (std::getline(lines, line)) {
        // Blank and comment lines count too, so that messages give the line as an editor shows it.
        ++number;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::istringstream fields(line);
        long r, g, b;
        std::string rest;
        // A successful read into rest means a fourth field, which is refused. A number too large
        // for a long fails to read.
        if (!(fields >> r >> g >> b) || (fields >> rest) || r < 0 || g < 0 || b < 0 || r > 255 || g > 255 || b > 255) {
            error = "line " + std::to_string(number) + ": want R G B from 0 to 255";
            return false;
        }
        // Checked when a colour has been read, so blank lines and comments may still follow the
        // 256th.
        if (colour == 256) {
            error = "line " + std::to_string(number) + ": more than 256 colours";
            return false;
        }
        rgb[colour * 3] = uint8_t(r);
        rgb[colour * 3 + 1] = uint8_t(g);
        rgb[colour * 3 + 2] = uint8_t(b);
        ++colour;
    }
    return true;
}

int Cps_Command(int argc, char** argv)
{
    const char* palette_path = nullptr;
    bool compress = true;
    std::vector<const char*> paths;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--palette") == 0 && i + 1 < argc) {
            palette_path = argv[++i];
        } else if (std::strcmp(argv[i], "--stored") == 0) {
            compress = false;
        } else {
            paths.push_back(argv[i]);
        }
    }
    if (paths.size() != 2) {
        std::fprintf(stderr, "usage: kvdata cps PIXELS OUT [--palette PAL] [--stored]\n");
        return 2;
    }
    std::vector<uint8_t> pixels, palette, file;
    if (!Read_Host_File(paths[0], pixels)) return 1;
    if (palette_path != nullptr) {
        if (!Read_Host_File(palette_path, palette)) return 1;
        // Make_Compressed_Picture copies the palette without knowing its length, so a short file
        // must be stopped here.
        if (palette.size() != PICTURE_PALETTE_SIZE) {
            std::fprintf(stderr, "kvdata: %s is not a 768-byte palette\n", palette_path);
            return 1;
        }
    }
    if (!Make_Compressed_Picture(pixels.data(), pixels.size(), palette_path ? palette.data() : nullptr, compress,
                                 file)) {
        std::fprintf(stderr, "kvdata: %s does not fit a picture file\n", paths[0]);
        return 1;
    }
    return Write_Host_File(paths[1], file) ? 0 : 1;
}

// Writes a 128-byte header, the run-length coded rows and the palette at the end. The caller must
// supply width x height pixels; a null rgb gives a black palette.
bool Make_Pcx_Picture(const uint8_t* pixels, int32_t width, int32_t height, const uint8_t* rgb,
                      std::vector<uint8_t>& file)
{
    file.clear();
    // A width of 0xFFFF would round up to a line of 0x10000 bytes, too much for its 16-bit field.
    if (!pixels || width <= 0 || height <= 0 || width > 0xFFFE || height > 0x8000) return false;
    // Rounded up to an even length: 5 becomes 6, 320 stays.
    const int32_t line = (width + 1) & ~1;
    file.assign(128, 0);
    file[0] = 10;  // manufacturer
    file[1] = 5;   // version
    file[2] = 1;   // run-length coded
    file[3] = 8;   // bits per pixel
    auto put16 = [&](size_t at, uint32_t v) {
        file[at] = uint8_t(v & 0xFF);
        file[at + 1] = uint8_t(v >> 8);
    };
    // The header holds the last column and row, not the size: 319 for a width of 320.
    put16(8, uint32_t(width - 1));
    put16(10, uint32_t(height - 1));
    put16(12, 72);
    put16(14, 72);
    file[65] = 1;  // planes
    put16(66, uint32_t(line));
    put16(68, 1);  // colour palette
    // The copy below fills width bytes, so the padding byte of an odd width stays 0 in every row.
    std::vector<uint8_t> row(size_t(line), 0);
    for (int32_t y = 0; y < height; ++y) {
        std::memcpy(row.data(), pixels + size_t(y) * size_t(width), size_t(width));
        // Runs start afresh with each row and never cross its end.
        for (int32_t x = 0; x < line;) {
            // The count has six bits, hence at most 63. A hundred equal pixels become runs of 63
            // and 37, with count bytes 0xFF and 0xE5.
            int32_t run = 1;
            while (x + run < line && run < 63 && row[size_t(x + run)] == row[size_t(x)]) ++run;
            const uint8_t value = row[size_t(x)];
            // A byte with both top bits set reads as a count, so a single pixel of such a value
            // needs a count of 1 before it: 0xC5 is written C1 C5.
            if (run > 1 || value >= 0xC0) file.push_back(uint8_t(0xC0 | run));
            file.push_back(value);
            x += run;
        }
    }
    // Marks the 256-colour palette, which takes the file's last 768 bytes.
    file.push_back(12);
    for (int i = 0; i < 768; ++i) file.push_back(rgb ? rgb[i] : 0);
    return true;
}

int Pcx_Command(int argc, char** argv)
{
    const char* palette_path = nullptr;
    int32_t width = 0, height = 0;
    std::vector<const char*> paths;
    bool ok = true;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--palette") == 0 && i + 1 < argc) {
            palette_path = argv[++i];
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            ok = std::sscanf(argv[++i], "%dx%d", &width, &height) == 2;
        } else {
            paths.push_back(argv[i]);
        }
    }
    if (!ok || paths.size() != 2 || width <= 0 || height <= 0) {
        std::fprintf(stderr, "usage: kvdata pcx PIXELS OUT --size WxH [--palette PAL]\n");
        return 2;
    }
    std::vector<uint8_t> pixels, palette, file;
    if (!Read_Host_File(paths[0], pixels)) return 1;
    // Make_Pcx_Picture takes no length and would read past the end of a shorter file.
    if (pixels.size() != size_t(width) * size_t(height)) {
        std::fprintf(stderr, "kvdata: %s is not %dx%d pixels\n", paths[0], width, height);
        return 1;
    }
    // Stays black when no palette is given.
    uint8_t rgb[768] = {};
    if (palette_path != nullptr) {
        if (!Read_Host_File(palette_path, palette)) return 1;
        if (palette.size() != PICTURE_PALETTE_SIZE) {
            std::fprintf(stderr, "kvdata: %s is not a 768-byte palette\n", palette_path);
            return 1;
        }
        // The palette file holds the game's 6 bits; a PCX file holds 8.
        for (int i = 0; i < 768; ++i) rgb[i] = uint8_t(palette[size_t(i)] << 2);
    }
    if (!Make_Pcx_Picture(pixels.data(), width, height, rgb, file)) {
        std::fprintf(stderr, "kvdata: %dx%d does not fit a PCX header\n", width, height);
        return 1;
    }
    return Write_Host_File(paths[1], file) ? 0 : 1;
}

// Turns the text into 8-bit colours and those into the 6-bit file, which the other two commands
// take with --palette.
int Palette_Command(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kvdata palette TEXT OUT\n");
        return 2;
    }
    std::vector<uint8_t> text;
    if (!Read_Host_File(argv[0], text)) return 1;
    uint8_t rgb[PICTURE_PALETTE_SIZE];
    std::string error;
    if (!Parse_Palette_Text(std::string(text.begin(), text.end()), rgb, error)) {
        std::fprintf(stderr, "kvdata: %s: %s\n", argv[0], error.c_str());
        return 1;
    }
    return Write_Host_File(argv[1], Make_Palette(rgb)) ? 0 : 1;
}
