/*
 * Draws the radar and power bar shapes by formula instead of from image files, so a pixel's value
 * tells which frame is shown. Make_Radar_Art passes a pixel function for each shape to Add_Shape,
 * which renders the frames and adds the shape to the archive members. Radar_Art_Command then
 * writes those members as an archive.
 */
#include "tools/radar_art.h"

#include <cstdio>

#include "tools/shape_writer.h"

namespace {

// pixel is a plain function pointer, so the lambdas passed in cannot capture; that is why each
// side has its own with the flag written out.
bool Add_Shape(std::vector<MixMember>& members, const char* name, int32_t width, int32_t height, int32_t frames,
               uint8_t (*pixel)(int32_t frame, int32_t x, int32_t y), std::string& error)
{
    ShapeFileSource source;
    source.Width = uint16_t(width);
    source.Height = uint16_t(height);
    for (int32_t frame = 0; frame < frames; ++frame) {
        std::vector<uint8_t> pixels(size_t(width) * size_t(height));
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) pixels[size_t(y * width + x)] = pixel(frame, x, y);
        }
        source.Frames.push_back(std::move(pixels));
    }
    return Add_Shape_Member(members, name, source, error);
}

}  // namespace

uint8_t Radar_Art_Pixel(bool badguy, int32_t frame, int32_t x, int32_t y)
{
    // The map area at (16, 7), 128 x 128, with a two-pixel ring around it.
    const bool ring = x >= 14 && x < 146 && y >= 5 && y < 137 && !(x >= 16 && x < 144 && y >= 7 && y < 135);
    if (ring) return 16;
    // With 42 frames the sides use 40 to 81 and 90 to 131, so no value belongs to both.
    return uint8_t((badguy ? 90 : 40) + frame);
}

bool Make_Radar_Art(std::vector<MixMember>& members, std::string& error)
{
    // The shapes are added in turn, and the first failure stops the rest with its message in
    // error.
    return Add_Shape(
               members, "HRADAR.ZUZ", 160, 140, RADAR_ART_FRAMES,
               [](int32_t frame, int32_t x, int32_t y) { return Radar_Art_Pixel(false, frame, x, y); }, error) &&
           Add_Shape(
               members, "HRADAR.VUD", 160, 140, RADAR_ART_FRAMES,
               [](int32_t frame, int32_t x, int32_t y) { return Radar_Art_Pixel(true, frame, x, y); }, error) &&
           Add_Shape(
               members, "HPOWER.SHP", 16, 8, 1, [](int32_t, int32_t, int32_t) { return POWER_ART_MARKER; }, error) &&
           Add_Shape(
               members, "HPWRBAR.SHP", 16, 120, 8,
               [](int32_t frame, int32_t, int32_t) { return Power_Art_Pixel(frame); }, error);
}

int Radar_Art_Command(int argc, char** argv)
{
    if (argc != 1) {
        std::fprintf(stderr, "usage: kvdata radar-art ARCHIVE\n");
        return 2;
    }
    std::vector<MixMember> members;
    std::string error;
    if (!Make_Radar_Art(members, error) || !Write_Mix(argv[0], members, error)) {
        std::fprintf(stderr, "kvdata radar-art: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
