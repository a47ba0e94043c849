#include "tools/demo_screens.h"

#include <algorithm>
#include <functional>

#include "tools/campaign_art.h"
#include "tools/parallel.h"
#include "tools/picture_writer.h"
#include "tools/qsa_writer.h"
#include "tools/score_art.h"
#include "tools/shape_writer.h"

namespace {

constexpr int32_t W = 320, H = 200;

using Page = std::vector<uint8_t>;

Page Blank(uint8_t colour) { return Page(size_t(W * H), colour); }

void Box(Page& page, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t colour)
{
    for (int32_t j = y < 0 ? 0 : y; j < y + h && j < H; ++j) {
        for (int32_t i = x < 0 ? 0 : x; i < x + w && i < W; ++i) page[size_t(j * W + i)] = colour;
    }
}

void Disc(Page& page, int32_t cx, int32_t cy, int32_t r, uint8_t colour)
{
    for (int32_t j = -r; j <= r; ++j) {
        for (int32_t i = -r; i <= r; ++i) {
            if (i * i + j * j <= r * r) Box(page, cx + i, cy + j, 1, 1, colour);
        }
    }
}

// Land of the map: a blob of grass and earth on the sea, the same in every
// picture that shows the map, so the zoom and the regions line up.
bool Land(int32_t x, int32_t y)
{
    const int32_t dx = x - 160, dy = (y - 100) * 3 / 2;
    const int32_t wobble = ((x * 7 + y * 3) % 23) - 11;
    return dx * dx + dy * dy < 130 * 130 + wobble * 300;
}

Page Map_Page()
{
    Page page = Blank(36);
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            if (Land(x, y)) page[size_t(y * W + x)] = uint8_t(((x / 16 + y / 16) & 1) ? 52 : 70);
        }
    }
    return page;
}

// A panel backdrop uncovered from the top over the frames, in one of the
// score screen's colour sets.
std::vector<Page> Backdrop(int32_t frames, uint8_t base)
{
    std::vector<Page> out;
    for (int32_t f = 0; f < frames; ++f) {
        Page page = Blank(12);
        const int32_t shown = (f + 1) * H / frames;
        for (int32_t y = 0; y < shown; ++y) {
            for (int32_t x = 0; x < W; ++x) {
                const bool edge = x % 80 < 2 || y % 50 < 2;
                page[size_t(y * W + x)] = uint8_t(edge ? base + 12 : base + 2 + (x + y) / 80);
            }
        }
        out.push_back(std::move(page));
    }
    return out;
}

// A disc turning: its meridians move a little each frame; grey or in colour.
std::vector<Page> Globe(int32_t frames, bool colour)
{
    std::vector<Page> out;
    for (int32_t f = 0; f < frames; ++f) {
        Page page = Blank(0);
        for (int32_t y = 20; y < 180; ++y) {
            for (int32_t x = 80; x < 240; ++x) {
                const int32_t dx = x - 160, dy = y - 100;
                if (dx * dx + dy * dy > 80 * 80) continue;
                const bool meridian = (x + f * 4) % 20 < 2;
                const bool land = ((x + f * 4) / 24 + y / 30) % 3 == 0;
                uint8_t c = meridian ? 14 : land ? (colour ? 56 : 13) : (colour ? 34 : 9);
                // Colouring in runs from the top down over the frames.
                if (colour && y > 20 + (f + 1) * 160 / frames) c = meridian ? 14 : land ? 13 : 9;
                page[size_t(y * W + x)] = c;
            }
        }
        out.push_back(std::move(page));
    }
    return out;
}

// The zoom: the map seen from ever closer towards one half of it.
std::vector<Page> Zoom(int32_t frames, bool east)
{
    const Page map = Map_Page();
    // Each frame is drawn on its own.
    std::vector<Page> out(static_cast<size_t>(frames));
    For_Each_Index(out.size(), [&](size_t at) {
        const int32_t f = int32_t(at);
        Page page = Blank(0);
        // From a quarter of the size to the whole screen on one half.
        const int32_t scale = 256 + f * 768 / (frames - 1);  // 1/4 .. 1, in 1/1024
        const int32_t centre_x = east ? 160 + f * 80 / (frames - 1) : 160 - f * 80 / (frames - 1);
        int32_t columns[W];
        for (int32_t x = 0; x < W; ++x) columns[x] = centre_x + (x - 160) * 1024 / scale / 2;
        for (int32_t y = 0; y < H; ++y) {
            const int32_t sy = 100 + (y - 100) * 1024 / scale / 2;
            if (sy < 0 || sy >= H) continue;
            for (int32_t x = 0; x < W; ++x) {
                const int32_t sx = columns[x];
                if (sx >= 0 && sx < W) page[size_t(y * W + x)] = map[size_t(sy * W + sx)];
            }
        }
        out[at] = std::move(page);
    });
    return out;
}

// The mask's regions are the click writer's bands; the region animation
// outlines them one after another in the rotating highlight colours.
std::vector<Page> Regions(int32_t frames)
{
    const Page map = Map_Page();
    std::vector<Page> out;
    const std::vector<uint8_t>& colours = Click_Colours();
    for (int32_t f = 0; f < frames; ++f) {
        Page page = map;
        for (size_t i = 0; i < colours.size(); ++i) {
            const int32_t middle = Click_Band_X(colours[i]);
            const bool lit = f > 0 && int32_t(i) % (frames - 1) == (f - 1) % (frames - 1);
            const uint8_t edge = uint8_t(lit ? 249 + f % 6 : 13);
            Box(page, middle - 5, 30, 1, 140, edge);
            Box(page, middle + 5, 30, 1, 140, edge);
            Box(page, middle - 5, 30, 11, 1, edge);
            Box(page, middle - 5, 169, 11, 1, edge);
        }
        out.push_back(std::move(page));
    }
    return out;
}

bool Add_Mask(std::vector<MixMember>& members, const char* name, std::string& error)
{
    Page pixels = Blank(0);
    for (uint8_t colour : Click_Colours()) Box(pixels, Click_Band_X(colour) - 5, 30, 11, 140, colour);
    return Add_Picture_Member(members, name, pixels, error);
}

// Country silhouettes, a blob a frame in the house colours.
bool Add_Countries(std::vector<MixMember>& members, const char* name, int32_t frames, std::string& error)
{
    ShapeFileSource source;
    source.Width = COUNTRY_SHAPE_WIDTH;
    source.Height = COUNTRY_SHAPE_HEIGHT;
    for (int32_t f = 0; f < frames; ++f) {
        std::vector<uint8_t> pixels(size_t(COUNTRY_SHAPE_WIDTH * COUNTRY_SHAPE_HEIGHT), 0);
        for (int32_t y = 1; y < COUNTRY_SHAPE_HEIGHT - 1; ++y) {
            const int32_t inset = (y * 5 + f) % 4;
            for (int32_t x = 1 + inset; x < COUNTRY_SHAPE_WIDTH - 1 - (3 - inset); ++x) {
                pixels[size_t(y * COUNTRY_SHAPE_WIDTH + x)] = uint8_t(176 + (f + y) % 8);
            }
        }
        source.Frames.push_back(std::move(pixels));
    }
    return Add_Shape_Member(members, name, source, error);
}

}  // namespace

bool Make_Demo_Screens(const std::vector<uint8_t>& rgb, std::vector<MixMember>& read, std::vector<MixMember>& fetched,
                       std::string& error)
{
    const std::vector<uint8_t> palette = Make_Palette(rgb.data());
    const CampaignArtSizes sizes;
    // The animations are drawn and packed side by side, and added in list order.
    struct Animation {
        const char* Name;
        int32_t Count;  // of frames
        std::function<std::vector<Page>()> Frames;
        std::vector<MixMember> Made;
        std::string Error;
        bool Good = true;
    };
    static const uint8_t ScoreSets[3] = {16, 32, 96};
    std::vector<Animation> animations;
    int set = 0;
    for (const ScoreAnimationArt& art : Score_Animation_List()) {
        const int32_t frames = art.Frames;
        const uint8_t base = ScoreSets[set++ % 3];
        animations.push_back({art.Name, frames, [=] { return Backdrop(frames, base); }, {}, {}, true});
    }
    animations.push_back({"GREYERTH.QSA", sizes.GreyFrames, [&] { return Globe(sizes.GreyFrames, false); }, {}, {}, true});
    animations.push_back(
        {"E-BWTOCL.QSA", sizes.ColourFrames, [&] { return Globe(sizes.ColourFrames, true); }, {}, {}, true});
    animations.push_back({"HEARTH_E.QSA", sizes.ZoomFrames, [&] { return Zoom(sizes.ZoomFrames, false); }, {}, {}, true});
    animations.push_back({"HEARTH_A.QSA", sizes.ZoomFrames, [&] { return Zoom(sizes.ZoomFrames, true); }, {}, {}, true});
    animations.push_back({"EUROPE.QSA", DEMO_REGION_FRAMES, [] { return Regions(DEMO_REGION_FRAMES); }, {}, {}, true});
    animations.push_back({"AFRICA.QSA", DEMO_REGION_FRAMES, [] { return Regions(DEMO_REGION_FRAMES); }, {}, {}, true});
    // The longest are started first.
    std::vector<size_t> order(animations.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return animations[a].Count > animations[b].Count; });
    For_Each_Index(order.size(), [&](size_t k) {
        Animation& a = animations[order[k]];
        a.Good = Add_Qsa_Member(a.Made, a.Name, a.Frames(), palette, a.Error);
    });
    for (Animation& a : animations) {
        if (!a.Good) {
            error = a.Error;
            return false;
        }
        for (MixMember& member : a.Made) read.push_back(std::move(member));
    }
    if (!Add_Mask(read, "CLICK_E.CPS", error) || !Add_Mask(read, "CLICK_A.CPS", error)) return false;
    // The attract card: a framed panel with a bright bar, "coming next".
    Page card = Blank(12);
    Box(card, 40, 40, 240, 120, 13);
    Box(card, 44, 44, 232, 112, 160);
    Box(card, 60, 96, 200, 8, 180);
    Disc(card, 160, 70, 14, 15);
    MixMember attract{"ATTRACT3.CPS", {}};
    if (!Make_Compressed_Picture(card.data(), card.size(), palette.data(), true, attract.Data)) {
        error = "ATTRACT3.CPS: does not fit";
        return false;
    }
    read.push_back(std::move(attract));
    // The score screen's shapes in their sizes and counts; the demo's shape
    // painter draws them with the rest of the art archive.
    for (const ScoreShape& shape : Score_Shape_List()) {
        ShapeFileSource source;
        source.Width = uint16_t(shape.Width);
        source.Height = uint16_t(shape.Height);
        source.Frames.assign(size_t(shape.Frames), std::vector<uint8_t>(size_t(shape.Width * shape.Height), 0));
        if (!Add_Shape_Member(fetched, shape.Name, source, error)) return false;
    }
    return Add_Countries(fetched, "COUNTRYE.SHP", 18, error) && Add_Countries(fetched, "COUNTRYA.SHP", 17, error);
}
