// capcheck: tells what the pictures a headless run of the program captured
// (KORVANE_CAPTURE, 640 x 400) show. Each command prints the path of the
// capture it found and exits 0, or says what it missed and exits 1:
//   capcheck title GAMEDIR DIR  the first capture that is neither black nor
//                               the start-up movie's shows GAMEDIR's
//                               XTITLE.PCX (archives included) around the
//                               menu's panel
//   capcheck mission DIR        the last capture that shows the mission's
//                               screen (map, radar, sidebar and the tabs
//                               with their texts) at full brightness
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <string>
#include <vector>

#include "code/shell/picture.h"
#include "library/mix.h"
#include "library/video/drawbuff.h"
#include "platform/file.h"

namespace {

constexpr int W = 640, H = 400;

struct Picture {
    std::vector<uint8_t> Rgb;
    const uint8_t* At(int x, int y) const { return &Rgb[(size_t(y) * W + x) * 3]; }
    bool Black(int x, int y) const
    {
        const uint8_t* p = At(x, y);
        return p[0] == 0 && p[1] == 0 && p[2] == 0;
    }
};

bool Read_Png(const std::string& path, Picture& picture)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    if (image.width != W || image.height != H) {
        png_image_free(&image);
        return false;
    }
    picture.Rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture.Rgb.data(), 0, nullptr) != 0;
}

std::vector<std::string> Captures(const char* dir)
{
    std::vector<std::string> paths;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        if (entry.path().extension() == ".png") paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

int Share_Not_Black(const Picture& p, int x0, int y0, int x1, int y1)
{
    long lit = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) lit += !p.Black(x, y);
    return int(lit * 100 / (long(x1 - x0) * (y1 - y0)));
}

bool All_Black(const Picture& p) { return Share_Not_Black(p, 0, 0, W, H) == 0; }

// A movie is shown doubled with every second line left black.
bool Interlaced(const Picture& p)
{
    for (int y = 1; y < H; y += 2)
        for (int x = 0; x < W; ++x)
            if (!p.Black(x, y)) return false;
    return true;
}

bool Has_White(const Picture& p, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint8_t* c = p.At(x, y);
            if (c[0] > 240 && c[1] > 240 && c[2] > 240) return true;
        }
    }
    return false;
}

int Colours(const Picture& p, int x0, int y0, int x1, int y1)
{
    std::vector<uint32_t> seen;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint8_t* c = p.At(x, y);
            const uint32_t rgb = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
            if (std::find(seen.begin(), seen.end(), rgb) == seen.end()) seen.push_back(rgb);
        }
    }
    return int(seen.size());
}

// The 640 x 400 map screen: tabs 16 lines high across the top, the radar
// and the sidebar in the 160 columns from x 480, the map beside them.
bool Mission_Screen(const Picture& p)
{
    return Has_White(p, 0, 0, W, 16) && Colours(p, 330, 1, 470, 15) >= 3 && Colours(p, 10, 1, 150, 15) >= 3 &&
           Share_Not_Black(p, 486, 20, 634, 150) >= 95 && Has_White(p, 480, 150, W, H) &&
           Share_Not_Black(p, 480, 160, W, H) >= 95 && Share_Not_Black(p, 0, 16, 480, H) >= 95;
}

// Below the cursor, above the version text, around the menu's panel.
bool Title_Region(int x, int y) { return y >= 40 && y < 380 && !(x >= 170 && x < 474 && y < 272); }

// The title's pixels, each index always one colour however the palette
// stands: the picture is there, though maybe not yet in its own colours.
bool Title_Picture(const Picture& p, const DrawBuffer& title)
{
    int32_t seen[256];
    std::fill(std::begin(seen), std::end(seen), -1);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            if (!Title_Region(x, y)) continue;
            const uint8_t index = title.Offset[size_t(y) * title.Stride() + x];
            const uint8_t* c = p.At(x, y);
            const int32_t rgb = int32_t(c[0]) << 16 | int32_t(c[1]) << 8 | c[2];
            if (seen[index] < 0) seen[index] = rgb;
            if (seen[index] != rgb) return false;
        }
    }
    return true;
}

bool Title_Colours(const Picture& p, const DrawBuffer& title, const uint8_t* palette)
{
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            if (!Title_Region(x, y)) continue;
            const uint8_t index = title.Offset[size_t(y) * title.Stride() + x];
            const uint8_t* c = p.At(x, y);
            for (int k = 0; k < 3; ++k) {
                if (std::abs(int(c[k]) - (palette[index * 3 + k] << 2)) > 4) return false;
            }
        }
    }
    return true;
}

// The first picture after black and the movie is the title's; the first
// in the title's own colours is the one printed.
int Title(const char* game, const char* dir)
{
    if (!platform::Set_Current_Directory(game)) {
        std::fprintf(stderr, "capcheck: no directory %s\n", game);
        return 1;
    }
    for (const std::string& name : platform::Find_Files("*.MIX")) new MixArchive(name.c_str());
    uint8_t palette[768] = {};
    DrawBuffer* title = Decode_PCX_File("XTITLE.PCX", palette);
    if (!title || title->Width != W || title->Height != H || !title->Lock()) {
        std::fprintf(stderr, "capcheck: no 640 x 400 XTITLE.PCX in %s\n", game);
        return 1;
    }
    bool first = true;
    for (const std::string& path : Captures(dir)) {
        Picture p;
        if (!Read_Png(path, p) || All_Black(p) || (first && Interlaced(p))) continue;
        if (first && !Title_Picture(p, *title)) {
            std::fprintf(stderr, "capcheck: %s, the first picture shown, is not the title\n", path.c_str());
            return 1;
        }
        first = false;
        if (Title_Colours(p, *title, palette)) {
            std::printf("%s\n", path.c_str());
            return 0;
        }
        if (Mission_Screen(p)) break;
    }
    std::fprintf(stderr, "capcheck: no capture in %s shows the title in its colours before the mission\n", dir);
    return 1;
}

int Mission(const char* dir)
{
    std::string last;
    for (const std::string& path : Captures(dir)) {
        Picture p;
        if (Read_Png(path, p) && Mission_Screen(p)) last = path;
    }
    if (last.empty()) {
        std::fprintf(stderr, "capcheck: no capture in %s shows the mission's screen\n", dir);
        return 1;
    }
    std::printf("%s\n", last.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "title") == 0) return Title(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "mission") == 0) return Mission(argv[2]);
    std::fprintf(stderr, "usage: capcheck title GAMEDIR DIR | capcheck mission DIR\n");
    return 2;
}
