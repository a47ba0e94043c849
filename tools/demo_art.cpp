/*
 * Repaints archive members as placeholder art, keeping their names and, for shapes, their frame
 * counts and sizes. A shape's name chooses a Look, its own header gives count and size, and Paint
 * draws each frame on a Canvas of palette indices; the frames are encoded once per distinct
 * painting, on several threads, and copied to the members that share it. Template members take
 * another path: the name finds a layout, whose land types choose the colour of each 24x24 tile.
 * Members whose names match no rule stay as they came.
 */
#include "tools/demo_art.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "library/video/shape.h"
#include "tools/aircraft_art.h"
#include "tools/building_art.h"
#include "tools/combat_shapes.h"
#include "tools/gadget_art.h"
#include "tools/icon_writer.h"
#include "tools/panel_art.h"
#include "tools/parallel.h"
#include "tools/shape_writer.h"
#include "tools/theater_writer.h"
#include "tools/unit_art.h"

namespace {

// Master palette indices the placeholders draw with.
enum : uint8_t {
    // Canvas starts out filled with index 0, so that is the value of a pixel no call paints. Paint
    // adds small offsets to some of these entries, so their neighbours are in use too: a fire of 8
    // frames runs from 208 to 215 before it turns to smoke.
    SHADOW = 4,
    GREY_DARK = 9,
    GREY_FILL = 12,
    GREY_MID = 13,
    GREY_LIGHT = 14,
    WHITE = 15,
    GRASS = 52,
    TREE = 60,
    EARTH = 70,
    ROAD = 68,
    CONCRETE = 86,
    WATER = 34,
    ROCK = 84,
    RESOURCE = 136,
    HOUSE = 178,  // the house ramp 176-191, which the remap tables recolour
    HOUSE_DARK = 184,
    BAR_COLOUR = 24,
    FIRE = 208,
    SMOKE = 222,
};

// Keep leaves a member's bytes untouched; the other values pick a branch of Paint.
enum class Look { Keep, Vehicle, Infantry, Aircraft, Rotor, Building, BuildUp, Wall, Icon, Fire, Projectile,
                  Resource, Tree, Flag, Crate, Smudge, Bib, Panel, Ornament, Bar, RedBar, Hourglass, Blink, Coin, Emblem };

// Sines of the 32 facings, scaled by 1024; facing 0 points north.
int32_t Sine(int32_t facing)
{
    // Only a quarter of the wave is stored and the rest is mirrored from it: facing 20 gives
    // -quarter[4] = -724. The mask wraps other facings into 0-31, negative ones too, so -1 reads
    // as 31.
    static const int32_t quarter[9] = {0, 201, 392, 569, 724, 851, 946, 1004, 1024};
    facing &= 31;
    if (facing <= 8) return quarter[facing];
    if (facing <= 16) return quarter[16 - facing];
    if (facing <= 24) return -quarter[facing - 16];
    return -quarter[32 - facing];
}
// Eight facings are a quarter turn. A sum past 31 wraps inside Sine, so Cosine(24) is Sine(0) = 0.
int32_t Cosine(int32_t facing) { return Sine(facing + 8); }

// One byte per pixel, row after row. The drawing methods all end in Put, which drops points
// outside the canvas, so a figure may hang over an edge without its caller checking.
class Canvas {
public:
    Canvas(int32_t width, int32_t height) : Width(width), Height(height), Pixels(size_t(width * height), 0) {}
    void Put(int32_t x, int32_t y, uint8_t colour)
    {
        if (x >= 0 && y >= 0 && x < Width && y < Height) Pixels[size_t(y * Width + x)] = colour;
    }
    void Box(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t colour)
    {
        // A width or height of zero or less draws nothing, which lets callers subtract margins
        // from a small canvas.
        for (int32_t j = y; j < y + h; ++j) {
            for (int32_t i = x; i < x + w; ++i) Put(i, j, colour);
        }
    }
    void Disc(int32_t cx, int32_t cy, int32_t r, uint8_t colour)
    {
        // Radius 0 still paints the centre pixel; a negative radius paints nothing.
        for (int32_t j = -r; j <= r; ++j) {
            for (int32_t i = -r; i <= r; ++i) {
                if (i * i + j * j <= r * r) Put(cx + i, cy + j, colour);
            }
        }
    }
    // A rectangle centred at (cx, cy), length along the facing, width across it.
    void Turned_Box(int32_t cx, int32_t cy, int32_t half_length, int32_t half_width, int32_t facing, uint8_t colour)
    {
        // Works backwards: each pixel near the centre is projected onto the box's two axes and
        // painted if it falls inside, which leaves no holes as turning the box's own points would.
        // At facing 8 (east) s is 1024 and c is 0, so the pixel 5 to the right has along 5 and
        // across 0.
        const int32_t s = Sine(facing), c = Cosine(facing);
        // A corner is never farther from the centre than the two half sizes added together, so
        // this square holds the box at any facing.
        const int32_t reach = half_length + half_width + 1;
        for (int32_t j = -reach; j <= reach; ++j) {
            for (int32_t i = -reach; i <= reach; ++i) {
                // Along the facing (x east, y south; north is -y).
                const int32_t along = (i * s - j * c) / 1024;
                const int32_t across = (i * c + j * s) / 1024;
                if (along >= -half_length && along <= half_length && across >= -half_width && across <= half_width) {
                    Put(cx + i, cy + j, colour);
                }
            }
        }
    }
    void Line(int32_t cx, int32_t cy, int32_t length, int32_t facing, uint8_t colour)
    {
        // The end point is included, and y is subtracted because north is up: length 10 at facing
        // 4 ends at (cx + 7, cy - 7).
        for (int32_t t = 0; t <= length; ++t) Put(cx + t * Sine(facing) / 1024, cy - t * Cosine(facing) / 1024, colour);
    }
    void Bevel(int32_t x, int32_t y, int32_t w, int32_t h, bool pressed, uint8_t fill)
    {
        Box(x, y, w, h, fill);
        // Pressing swaps the lit and the dark edges. The dark pair is drawn last and so owns the
        // two corners where the colours meet.
        const uint8_t light = pressed ? GREY_DARK : WHITE, dark = pressed ? WHITE : GREY_DARK;
        Box(x, y, w, 1, light);
        Box(x, y, 1, h, light);
        Box(x, y + h - 1, w, 1, dark);
        Box(x + w - 1, y, 1, h, dark);
    }

    int32_t Width, Height;
    std::vector<uint8_t> Pixels;
};

// The gadget and panel lists name their files with their extensions or without.
std::string Std_Base(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Searching backwards from position 0 can only match at position 0, so the rest of the text is not
// scanned.
bool Starts_With(const std::string& text, const char* head) { return text.rfind(head, 0) == 0; }

// The first rule that matches wins, so exact names and lists must stand before the prefixes that
// would also catch them. Matching is case-sensitive.
Look Look_Of(const std::string& name)
{
    const size_t dot = name.rfind('.');
    const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    if (Ends_With(base, "ICNH") || Ends_With(base, "ICON")) return Look::Icon;
    if (Ends_With(base, "MAKE")) return Look::BuildUp;
    // What the game reads as meanings rather than pictures.
    for (const char* kept : {"HCLOCK", "SHADOW", "TRANS", "MOUSE", "SELECT", "HPIPS_F", "HPOWER", "HPWRBAR", "WAKE"}) {
        if (base == kept) return Look::Keep;
    }
    if (Starts_With(base, "HRADAR")) return Look::Keep;
    // These names are compared with the extension on; the aircraft, infantry and building lists
    // below are compared without it.
    for (const UnitArt& art : Unit_Art_List()) {
        if (art.Name == name) return Look::Vehicle;
    }
    for (const AircraftArt& art : Aircraft_Art_List()) {
        if (base == art.Name) return Ends_With(base, "ROTOR") ? Look::Rotor : Look::Aircraft;
    }
    for (const std::string& infantry : Infantry_Icon_Names()) {
        if (base == infantry) return Look::Infantry;
    }
    for (const BuildingArtLayout& building : Building_Art_List()) {
        if (base == building.Name) return building.Wall ? Look::Wall : Look::Building;
    }
    // Three characters with a digit in second place, such as V19; the length is tested before
    // base[1] is read.
    if (Starts_With(base, "V") && base.size() == 3 && base[1] >= '0' && base[1] <= '9') return Look::Building;
    for (const CombatShape& shape : Combat_Shape_List()) {
        // One frame or one per facing means something that flies: MISSILE with 32 is a projectile,
        // FBALL1 with 7 a fire.
        if (base == shape.Name) return shape.Frames == 1 || shape.Frames == 32 ? Look::Projectile : Look::Fire;
    }
    if (Starts_With(base, "TI")) return Look::Resource;
    if ((base[0] == 'T' && base.size() > 1 && base[1] >= '0' && base[1] <= '9') || Starts_With(base, "TC") ||
        base == "SPLIT2" || base == "SPLIT3") {
        return Look::Tree;
    }
    if (base == "FLAGFLY") return Look::Flag;
    // Must stay ahead of the SC prefix below, or a name such as SCRATE would become a smudge.
    if (Ends_With(base, "CRATE")) return Look::Crate;
    if (Starts_With(base, "CR") || Starts_With(base, "SC") || base == "SQUISH") return Look::Smudge;
    if (Starts_With(base, "BIB") || base == "CONC" || base == "ROAD" || base == "FPLS") return Look::Bib;
    for (const char* wall : {"SBAG", "CYCL", "BRIK", "BARB", "WOOD"}) {
        if (base == wall) return Look::Wall;
    }
    if (base == "OPTIONS") return Look::Ornament;
    // The score screen's: a bar of each length, a timer, blinking marks, a
    // spinning coin and the emblems.
    if (base == "BAR3YLW") return Look::Bar;
    if (base == "BAR3RED") return Look::RedBar;
    if (base == "TIME") return Look::Hourglass;
    if (base == "HISCORE1" || base == "HISCORE2") return Look::Blink;
    if (base == "CREDS") return Look::Coin;
    if (base == "LOGOS") return Look::Emblem;
    for (const GadgetShape& shape : Gadget_Shape_List()) {
        if (base == Std_Base(shape.Name)) return Look::Panel;
    }
    for (const PanelShape& shape : Panel_Shape_List()) {
        if (base == Std_Base(shape.Name)) return Look::Panel;
    }
    // An unknown name is kept, so new art shows as its writer made it until a rule is added here.
    return Look::Keep;
}

// One frame of a look: f of n frames, w x h.
void Paint(Look look, int32_t f, int32_t n, Canvas& c)
{
    const int32_t w = c.Width, h = c.Height, cx = w / 2, cy = h / 2;
    // Figures are scaled by the shorter side so that they fit a canvas of either proportion.
    const int32_t small = (w < h ? w : h);
    switch (look) {
    case Look::Vehicle: {
        // Frames past 32 start the turn again: frame 40 faces east like frame 8. On a 24x24 canvas
        // half is 7 and side is 4, and the barrel reaches 2 pixels past the hull.
        const int32_t facing = f % 32, half = small * 3 / 10, side = small / 5;
        c.Turned_Box(cx + 2, cy + 2, half, side, facing, SHADOW);
        c.Turned_Box(cx, cy, half, side, facing, GREY_MID);  // tracks
        c.Turned_Box(cx, cy, half - 1, side - 2, facing, HOUSE);
        c.Disc(cx, cy, side / 2 + 1, HOUSE_DARK);
        c.Line(cx, cy, half + 2, facing, GREY_LIGHT);
        break;
    }
    case Look::Infantry: {
        // Each run of 8 frames holds one leg position, and only the parity of step matters: frames
        // 0-7 have the legs together, 8-15 one pixel farther apart on each side. The division by 3
        // turns lean into -1 for the first two frames of a run, 1 for the last and 0 between.
        const int32_t step = (f / 8) % 6, lean = (f % 8) - 4;
        c.Box(cx - 2, cy + 6, 6, 2, SHADOW);
        c.Box(cx - 1 - (step & 1), cy + 2, 1, 4, GREY_MID);
        c.Box(cx + 1 + (step & 1), cy + 2, 1, 4, GREY_MID);
        c.Box(cx - 1 + lean / 3, cy - 3, 3, 5, HOUSE);
        c.Disc(cx + lean / 3, cy - 5, 1, EARTH + 6);
        break;
    }
    case Look::Aircraft: {
        const int32_t facing = f % 32, half = small * 4 / 10;
        c.Turned_Box(cx + 3, cy + 4, half, 2, facing, SHADOW);
        c.Turned_Box(cx, cy, half, 2, facing, HOUSE);
        // The wings are a second box, short along the facing and wide across it.
        c.Turned_Box(cx, cy, 2, half * 3 / 4, facing, HOUSE_DARK);
        break;
    }
    // Each frame turns the blade by 45 degrees. A blade looks the same after half a turn, so the
    // picture repeats every 4 frames.
    case Look::Rotor: c.Turned_Box(cx, cy, small / 2 - 1, 0, f * 4, GREY_LIGHT); break;
    case Look::Building:
    case Look::BuildUp: {
        // Build-ups rise from the ground; the later half of an image is damaged.
        const int32_t rise = look == Look::BuildUp ? (f + 1) * (h - 4) / (n > 0 ? n : 1) : h - 4;
        // The foot stays at row h - 2 while the top climbs. A build-up of 20 frames on a height of
        // 24 rises 1 pixel in frame 0 and 20 in frame 19, the full height of the finished
        // building.
        const int32_t top = h - 2 - rise;
        c.Box(4, top + 2, w - 6, rise, SHADOW);
        c.Bevel(2, top, w - 6, rise, false, CONCRETE);
        c.Box(3, top + 1, w - 8, rise / 4 + 1, HOUSE);
        c.Box(cx - 3, h - 2 - rise / 3, 6, rise / 3, GREY_FILL);
        if (look == Look::Building && n > 1 && f >= n / 2) {
            // Fixed strides scatter the spots instead of random numbers, so each damaged frame has
            // the same ones and a repeated run gives the same file.
            for (int32_t i = 0; i < w * h / 40; ++i) c.Disc((i * 37) % w, top + (i * 53) % (rise + 1), 1, SMOKE + 6);
        }
        break;
    }
    case Look::Wall:
        c.Bevel(1, 1, w - 2, h - 2, false, ROCK);
        c.Box(1, h / 2, w - 2, 1, GREY_DARK);
        break;
    case Look::Icon:
        c.Bevel(0, 0, w, h, false, GREY_MID);
        c.Box(w / 4, h / 4, w / 2, h / 2, HOUSE);
        c.Box(w / 4, h * 3 / 4 - 2, w / 2, 2, HOUSE_DARK);
        break;
    case Look::Fire: {
        // A fire that grows, then turns to smoke as it fades.
        const int32_t half = n / 2 > 0 ? n / 2 : 1;
        // The radius climbs in the first half and falls in the second: 8 frames at 12x12 give 0,
        // 2, 3, 5, 5, 3, 2, 0. On tiny canvases it can drop below zero, so the Disc call raises it
        // to 0 and no frame is left blank.
        const int32_t r = (f < half ? (f + 1) * small / (2 * half) : (n - f) * small / (2 * half)) - 1;
        const uint8_t colour = uint8_t(f < half ? FIRE + f * 10 / half : SMOKE + (f - half) * 10 / half);
        c.Disc(cx, cy, r > 0 ? r : 0, colour);
        if (r > 2) c.Disc(cx, cy, r / 2, uint8_t(FIRE + 1));
        break;
    }
    case Look::Projectile: c.Turned_Box(cx, cy, small / 4, small > 6 ? 1 : 0, f % 32, FIRE + 2); break;
    case Look::Resource:
        // The amount grows with the frame and starts over every 4: 3, 5, 7, then 9 discs.
        for (int32_t i = 0; i < 3 + (f % 4) * 2; ++i) c.Disc(3 + (i * 7) % (w - 6), 3 + (i * 11) % (h - 6), 2, RESOURCE);
        break;
    case Look::Tree:
        c.Box(cx, cy, 2, h / 2 - 1, EARTH);
        c.Disc(cx + 3, cy + 4, small / 3, SHADOW);
        // The last frame is the burnt tree. The test f > 0 keeps a tree with a single frame green.
        c.Disc(cx, cy - 2, small / 3, uint8_t(f > 0 && f >= n - 1 ? SMOKE : TREE));
        break;
    case Look::Flag:
        c.Box(2, 1, 1, h - 2, GREY_LIGHT);
        // Columns move up or down by a pixel in groups of three, and adding f moves that wave
        // left; it repeats after 6 frames.
        for (int32_t x = 3; x < w - 1; ++x) c.Box(x, 2 + (((x + f) / 3) % 2), 1, h / 3, HOUSE);
        break;
    case Look::Crate:
        c.Bevel(cx - 6, cy - 5, 12, 10, false, EARTH + 2);
        c.Box(cx - 6, cy, 12, 1, EARTH - 2);
        break;
    case Look::Smudge:
        for (int32_t j = -h / 3; j <= h / 3; ++j) {
            for (int32_t i = -w / 3; i <= w / 3; ++i) {
                if (i * i * h * h + j * j * w * w * 2 <= w * w * h * h / 9) c.Put(cx + i, cy + j, uint8_t(SMOKE + 8));
            }
        }
        break;
    case Look::Bib: c.Box(0, 0, w, h, CONCRETE - 2); break;
    // Odd frames are the pressed ones, and from frame 2 on the fill changes: 0 raised, 1 pressed,
    // 2 and 3 the same pair in the other grey.
    case Look::Panel: c.Bevel(0, 0, w, h, f % 2 == 1, f >= 2 ? GREY_MID : GREY_FILL); break;
    case Look::Ornament:
        c.Disc(cx, cy, small / 3, uint8_t(f % 2 ? HOUSE : HOUSE_DARK));
        c.Disc(cx, cy, small / 6, WHITE);
        break;
    case Look::Bar:
    case Look::RedBar: {
        // Frame k is k pixels long; the last frame is the full bar.
        const int32_t length = f >= n - 1 ? w : (f < w ? f : w);
        c.Box(0, 1, length, h - 2, uint8_t(look == Look::Bar ? BAR_COLOUR : 120));
        break;
    }
    case Look::Hourglass: {
        const int32_t sand = (n - 1 - f) * (h / 2 - 1) / (n > 1 ? n - 1 : 1);
        c.Box(cx - h / 2, 0, h, 1, GREY_LIGHT);
        c.Box(cx - h / 2, h - 1, h, 1, GREY_LIGHT);
        for (int32_t y = 1; y < h - 1; ++y) {
            const int32_t half = y < h / 2 ? h / 2 - y : y - h / 2;
            const bool full = y < h / 2 ? y >= h / 2 - sand : y >= h - 1 - (h / 2 - 1 - sand);
            c.Box(cx - half, y, 2 * half + 1, 1, uint8_t(full ? FIRE + 2 : GREY_MID));
        }
        break;
    }
    case Look::Blink: c.Box(0, 0, w, h, uint8_t(f % 2 ? WHITE : GREY_MID)); break;
    case Look::Coin: {
        const int32_t half_width = (Cosine(f * 2) < 0 ? -Cosine(f * 2) : Cosine(f * 2)) * (small / 2 - 1) / 1024;
        for (int32_t j = -(small / 2 - 1); j <= small / 2 - 1; ++j) c.Box(cx - half_width, cy + j, 2 * half_width + 1, 1, uint8_t(FIRE + 1));
        break;
    }
    case Look::Emblem:
        c.Disc(cx, cy, small / 2 - 2, uint8_t(f % 2 ? 120 : HOUSE));
        c.Disc(cx, cy, small / 3, GREY_FILL);
        c.Disc(cx, cy, small / 6, WHITE);
        break;
    // Paint_Demo_Shapes skips kept members before painting; the case only completes the switch.
    case Look::Keep: break;
    }
}

}  // namespace

bool Ends_With(const std::string& text, const char* tail)
{
    const size_t n = std::strlen(tail);
    // The length is compared first, since size() - n would wrap round for a text shorter than the
    // tail.
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

bool Paint_Demo_Shapes(std::vector<MixMember>& members, std::string& error)
{
    // A painting depends on nothing but the look, the frame count and the
    // size, and many members share all three (the icons, the vehicles of
    // one size): each different one is painted once.
    struct Painting {
        // Kind, Count, Width and Height are the key that Same compares; File, Error and Good are
        // the result, filled in later by the one call that paints this entry.
        Look Kind;
        int32_t Count, Width, Height;
        std::vector<uint8_t> File;
        std::string Error;
        bool Good = true;
        bool Same(const Painting& other) const
        {
            return Kind == other.Kind && Count == other.Count && Width == other.Width && Height == other.Height;
        }
    };
    std::vector<Painting> paintings;
    // Holds an index rather than a pointer because paintings moves its entries as it grows.
    // SIZE_MAX marks a member to leave alone.
    std::vector<size_t> painting_of(members.size(), SIZE_MAX);
    for (size_t m = 0; m < members.size(); ++m) {
        const MixMember& member = members[m];
        const bool shape = Ends_With(member.Name, ".SHP") || Ends_With(member.Name, ".TEM");
        // The header is read below, so data too short to hold one is passed over first.
        if (!shape || member.Data.size() < size_t(SHAPE_FILE_HEADER_SIZE)) continue;
        const Look look = Look_Of(member.Name);
        if (look == Look::Keep) continue;
        const void* file = member.Data.data();
        const Painting wanted{look, Get_Shape_File_Count(file), Get_Shape_File_Width(file),
                              Get_Shape_File_Height(file), {}, {}, true};
        // Theater icons of the sidebar are icon sets, not shapes: their
        // sizes would not read as a shape's; leave anything odd alone.
        if (wanted.Count <= 0 || wanted.Width <= 0 || wanted.Height <= 0 || wanted.Width > 640 ||
            wanted.Height > 400) {
            continue;
        }
        size_t p = 0;
        while (p < paintings.size() && !paintings[p].Same(wanted)) ++p;
        if (p == paintings.size()) paintings.push_back(wanted);
        painting_of[m] = p;
    }
    // The largest first, so that the threads finish together.
    std::vector<size_t> order(paintings.size());
    for (size_t p = 0; p < order.size(); ++p) order[p] = p;
    const auto area = [&](size_t p) {
        // Widened before multiplying: a 640x400 frame has 256,000 pixels, and 8389 of them already
        // pass the 32-bit limit.
        return int64_t(paintings[p].Count) * paintings[p].Width * paintings[p].Height;
    };
    // Equal areas keep the order in which their paintings were first met.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return area(a) > area(b); });
    // Each call writes only its own painting, and neither vector changes size meanwhile, so no
    // lock is needed. The loop after this reads the results and relies on all calls having
    // finished.
    For_Each_Index(order.size(), [&](size_t k) {
        Painting& painting = paintings[order[k]];
        ShapeFileSource source;
        // The size limits checked above make these casts lossless.
        source.Width = uint16_t(painting.Width);
        source.Height = uint16_t(painting.Height);
        for (int32_t f = 0; f < painting.Count; ++f) {
            // A new canvas for each frame starts blank, and its pixels can be moved out once
            // painted.
            Canvas canvas(painting.Width, painting.Height);
            Paint(painting.Kind, f, painting.Count, canvas);
            source.Frames.push_back(std::move(canvas.Pixels));
        }
        painting.Good = Make_Shape_File(source, painting.File, painting.Error);
    });
    // Results are handed out in member order, so the error reported does not depend on which
    // thread failed first. On failure the members ahead of the failing one already carry their new
    // data.
    for (size_t m = 0; m < members.size(); ++m) {
        if (painting_of[m] == SIZE_MAX) continue;
        const Painting& painting = paintings[painting_of[m]];
        if (!painting.Good) {
            error = members[m].Name + ": " + painting.Error;
            return false;
        }
        // Copied, not moved, as later members may share the same painting.
        members[m].Data = painting.File;
    }
    return true;
}

bool Paint_Demo_Templates(std::vector<MixMember>& members, std::string& error)
{
    // Clear ground, road, water, rock, wall, resource ground, beach.
    static const uint8_t Ground[7] = {GRASS, ROAD, WATER, ROCK, CONCRETE, RESOURCE, EARTH + 8};
    for (MixMember& member : members) {
        const std::string base = Std_Base(member.Name);
        for (int type = 0; type < 216; ++type) {
            const TemplateLayout& layout = TemplateLayouts[type];
            if (base != layout.Name) continue;
            // Type 0 gets 16 tiles whatever its layout's size, and the alternate land below is not
            // applied to it, so they all take the layout's main land.
            const int positions = type == 0 ? 16 : layout.Width * layout.Height;
            std::vector<IconTile> tiles;
            std::vector<uint8_t> map;
            for (int icon = 0; icon < positions; ++icon) {
                int land = layout.Land;
                // AltIcons lists the positions with the second land type and ends with 255;
                // without that end mark the loop would run on.
                for (const uint8_t* alt = layout.AltIcons; *alt != 255; ++alt) {
                    if (*alt == icon && type != 0) land = layout.AltLand;
                }
                // A land type of 7 or more has no entry in Ground and falls back to grass.
                const uint8_t colour = Ground[land < 7 ? land : 0];
                IconTile tile;
                tile.Pixels.assign(24 * 24, colour);
                // A little texture, different in each icon, so the ground does not look flat.
                for (int i = 0; i < 24; ++i) {
                    // Neither 7 nor 13 shares a factor with 24, so the 24 specks fall in 24
                    // different columns and rows. Icon and type only shift the pattern: with both
                    // 0, the second speck is at (7, 13).
                    const int x = (i * 7 + icon * 5 + type * 3) % 24, y = (i * 13 + icon * 3) % 24;
                    tile.Pixels[size_t(y * 24 + x)] = uint8_t(colour + 2);
                }
                tiles.push_back(std::move(tile));
                // Position and tile number are the same, so no two positions share a tile.
                map.push_back(uint8_t(icon));
            }
            if (!Make_Icon_Set(tiles, map, member.Data, error)) {
                // The message comes back in error itself and gets the member's name put in front.
                error = member.Name + ": " + error;
                return false;
            }
        }
    }
    return true;
}
