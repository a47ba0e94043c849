#include "tools/demo_set.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <functional>
#include <iterator>
#include <set>

#include "tools/aircraft_art.h"
#include "tools/building_art.h"
#include "tools/combat_shapes.h"
#include "tools/demo_art.h"
#include "tools/demo_screens.h"
#include "tools/demo_sounds.h"
#include "tools/display_art.h"
#include "tools/file_io.h"
#include "tools/gadget_art.h"
#include "tools/infantry_art.h"
#include "tools/language_writer.h"
#include "tools/panel_art.h"
#include "tools/parallel.h"
#include "tools/picture_writer.h"
#include "tools/qsa_writer.h"
#include "tools/radar_art.h"
#include "tools/scenario_writer.h"
#include "tools/shape_writer.h"
#include "tools/theater_writer.h"
#include "tools/unit_art.h"
#include "tools/vqa_writer.h"

namespace {

constexpr int TEMPERATE = 2;

struct Rgb {
    int R, G, B;
};

void Set(std::vector<uint8_t>& palette, int index, Rgb colour)
{
    palette[size_t(index * 3)] = uint8_t(colour.R);
    palette[size_t(index * 3 + 1)] = uint8_t(colour.G);
    palette[size_t(index * 3 + 2)] = uint8_t(colour.B);
}

// count colours from one to the other, both ends included.
void Ramp(std::vector<uint8_t>& palette, int first, int count, Rgb from, Rgb to)
{
    for (int i = 0; i < count; ++i) {
        const int d = count > 1 ? count - 1 : 1;
        Set(palette, first + i,
            {from.R + (to.R - from.R) * i / d, from.G + (to.G - from.G) * i / d, from.B + (to.B - from.B) * i / d});
    }
}

// A 5 x 7 block alphabet, enough for the title.
struct Glyph {
    char Letter;
    const char* Rows[7];
};
const Glyph Letters[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
};

// Block letters of the text at (x, y), each cell scale pixels square, with
// a drop shadow of colour 12.
void Draw_Words(std::vector<uint8_t>& pixels, int32_t width, int32_t height, const char* text, int32_t x, int32_t y,
                int32_t scale, uint8_t colour)
{
    for (int pass = 0; pass < 2; ++pass) {
        const int32_t shift = pass == 0 ? scale / 2 + 1 : 0;
        int32_t left = x + shift;
        for (const char* c = text; *c; ++c, left += 6 * scale) {
            for (const Glyph& glyph : Letters) {
                if (glyph.Letter != *c) continue;
                for (int32_t row = 0; row < 7; ++row) {
                    for (int32_t col = 0; col < 5; ++col) {
                        if (glyph.Rows[row][col] != '#') continue;
                        for (int32_t py = 0; py < scale; ++py) {
                            for (int32_t px = 0; px < scale; ++px) {
                                const int32_t sx = left + col * scale + px, sy = y + shift + row * scale + py;
                                if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
                                pixels[size_t(sy * width + sx)] = pass == 0 ? 12 : colour;
                            }
                        }
                    }
                }
            }
        }
    }
}

std::vector<uint8_t> Palette_File(const std::vector<uint8_t>& rgb) { return Make_Palette(rgb.data()); }

// The palette darkened to a share of itself, as the map's closing palettes are.
std::vector<uint8_t> Darkened(const std::vector<uint8_t>& rgb, int percent)
{
    std::vector<uint8_t> dark(rgb);
    for (uint8_t& c : dark) c = uint8_t(c * percent / 100);
    return Make_Palette(dark.data());
}

// The logo movie: two seconds of a card with the name and a bar sweeping
// under it, one palette, and the colour-pair tables that go with it.
bool Make_Logo(std::vector<MixMember>& members, std::string& error)
{
    const std::vector<uint8_t> palette = Palette_File(Demo_Palette());
    VqaMovieSpec spec;
    spec.Width = 320;
    spec.Height = 200;
    spec.BlockHeight = 4;
    spec.FramesPerSecond = 15;
    for (int frame = 0; frame < 30; ++frame) {
        std::vector<uint8_t> pixels(320 * 200, 12);
        Draw_Words(pixels, 320, 200, "KORVANE", 54, 70, 6, 15);
        for (int y = 130; y < 138; ++y) {
            for (int x = 40; x < 40 + frame * 8 && x < 280; ++x) pixels[size_t(y * 320 + x)] = 180;
        }
        spec.Frames.push_back(std::move(pixels));
        spec.Palettes.push_back(frame == 0 ? palette : std::vector<uint8_t>());
    }
    // The colour-pair tables take as long as the movie: both are made at once.
    VqaMovie movie;
    bool good = true;
    std::vector<uint8_t> tables;
    For_Each_Index(2, [&](size_t piece) {
        if (piece == 0) good = Make_Vqa_Movie(spec, movie, error);
        if (piece == 1) tables = Make_Movie_Tables(spec);
    });
    if (!good) return false;
    members.push_back({"LOGO.VQA", std::move(movie.File)});
    members.push_back({"LOGO.VQP", std::move(tables)});
    return true;
}

// The side choice: the left emblem lit at frame 0, the right one at 14, the
// light moving across between them.
bool Make_Choose(std::vector<MixMember>& members, std::string& error)
{
    const std::vector<uint8_t> rgb = Demo_Palette();
    QsaAnimationSpec spec;
    spec.Width = 320;
    spec.Height = 200;
    spec.Palette = Palette_File(rgb);
    for (int frame = 0; frame < 28; ++frame) {
        // How lit each emblem is: full at its own frame, none half a loop away.
        const int distance_left = frame <= 14 ? frame : 28 - frame;
        const int left_light = 14 - distance_left, right_light = distance_left;
        std::vector<uint8_t> pixels(320 * 200, 12);
        for (int y = 50; y < 150; ++y) {
            for (int x = 0; x < 320; ++x) {
                const int lx = x - 80, rx = x - 240, ry = y - 100;
                // The house ramp runs from bright (176) to dark (191).
                if (lx * lx + ry * ry < 45 * 45) pixels[size_t(y * 320 + x)] = uint8_t(190 - left_light);
                if (rx * rx + ry * ry < 45 * 45) pixels[size_t(y * 320 + x)] = uint8_t(112 + right_light);
            }
        }
        spec.Frames.push_back(std::move(pixels));
    }
    QsaAnimationFile file;
    if (!Make_Qsa_Animation(spec, file, error)) return false;
    members.push_back({"CHOOSE.QSA", std::move(file.File)});
    return true;
}

bool Add_Scenarios(std::vector<MixMember>& members)
{
    const std::pair<const char*, WholeScenario> scenarios[] = {
        {"SCG01EA", Demo_Scenario(false)},          {"SCB01EA", Demo_Scenario(true)},
        {"SCG02EA", Stub_Scenario("Suite")},        {"SCB02EA", Stub_Scenario("Suite", true)},
        {"SCB02EB", Stub_Scenario("Suite", true)}, {"SCM01EA", Multiplayer_Scenario(6)},
        {"SCM02EA", Multiplayer_Scenario(2)},
    };
    for (const auto& [name, scenario] : scenarios) {
        members.push_back({std::string(name) + ".INI", std::vector<uint8_t>(scenario.Text.begin(), scenario.Text.end())});
        if (!scenario.Map.empty()) members.push_back({std::string(name) + ".BIN", scenario.Map});
    }
    const std::string missions = Demo_Missions_Text();
    members.push_back({"MISSFRE.INI", std::vector<uint8_t>(missions.begin(), missions.end())});
    return true;
}

// Our texts with a short neutral one for each number 18-750 they leave out,
// so that no caption the game asks for comes out empty.
std::string With_Every_Number(const std::string& source)
{
    std::string out;
    long next = 18;
    size_t at = 0;
    while (at < source.size()) {
        size_t end = source.find('\n', at);
        if (end == std::string::npos) end = source.size();
        const std::string line = source.substr(at, end - at);
        at = end + 1;
        char* rest = nullptr;
        const long number = line.empty() || line[0] == '#' ? -1 : std::strtol(line.c_str(), &rest, 10);
        for (; number >= 0 && next < number && next <= 750; ++next) out += std::to_string(next) + "\t...\n";
        if (number >= next) next = number + 1;
        out += line + "\n";
    }
    for (; next <= 750; ++next) out += std::to_string(next) + "\t...\n";
    return out;
}

// One copy of every name across the set: the first writer to make a name
// keeps it, so the order of the calls below decides (the building art's
// three-frame V12-V18 come before the theater's one-frame files).
class SetBuilder {
public:
    explicit SetBuilder(std::vector<DemoArchive>& archives) : Archives(archives) {}
    DemoArchive& Archive(const char* name)
    {
        for (DemoArchive& archive : Archives) {
            if (archive.Name == name) return archive;
        }
        Archives.push_back({name, {}});
        return Archives.back();
    }
    void Add(const char* archive, MixMember member, bool shared = false)
    {
        if (!shared && !Names.insert(member.Name).second) return;
        Archive(archive).Members.push_back(std::move(member));
    }
    // Theater files (".TEM", the ".MRF" tables) go to the theater archive,
    // everything else to the given one.
    void Add_Art(const char* archive, std::vector<MixMember> members)
    {
        for (MixMember& member : members) {
            const bool theater = Ends_With(member.Name, ".TEM") || Ends_With(member.Name, ".MRF");
            Add(theater ? "TEMPERAT.MIX" : archive, std::move(member));
        }
    }

private:
    std::vector<DemoArchive>& Archives;
    std::set<std::string> Names;
};

// What start-up reads before the other archives exist, and the title.
bool Make_Start_Up(const std::vector<uint8_t>& rgb, std::vector<MixMember>& first, std::vector<MixMember>& title,
                   std::string& error)
{
    std::vector<uint8_t> source, language;
    if (!Read_Host_File(Default_Texts_Path(), source, error)) return false;
    if (!Build_Language_File(With_Every_Number(std::string(source.begin(), source.end())), language, error)) {
        return false;
    }
    first.push_back({"KORVANE.FRE", std::move(language)});
    if (!Make_Game_Fonts(first, error)) return false;
    MixMember mouse{"MOUSE.SHP", {}};
    if (!Make_Shape_Set(Game_Mouse_Shapes(), mouse.Data, error)) return false;
    first.push_back(std::move(mouse));
    first.push_back({"TEMPERAT.PAL", Palette_File(rgb)});
    MixMember picture{"XTITLE.PCX", {}};
    if (!Make_Pcx_Picture(Demo_Title_Pixels().data(), 640, 400, rgb.data(), picture.Data)) {
        error = "the title picture";
        return false;
    }
    title.push_back(std::move(picture));
    return true;
}

}  // namespace

std::vector<uint8_t> Demo_Palette()
{
    std::vector<uint8_t> p(768, 0);
    // 1-8: the text colours drawn directly and the multiplayer text colours.
    Set(p, 1, {96, 200, 96});    // green
    Set(p, 2, {220, 72, 60});    // red
    Set(p, 3, {236, 200, 96});   // gold: friendly tips, captions
    Set(p, 4, {16, 16, 20});     // the shadow pixel
    Set(p, 5, {240, 160, 40});   // orange: shroud tips, first multiplayer colour
    Set(p, 6, {232, 96, 96});    // enemy tips
    Set(p, 7, {180, 180, 220});
    Set(p, 8, {96, 180, 236});   // blue
    // 9-15: the dialog greys, 12 the dark fill and 15 white.
    Ramp(p, 9, 7, {56, 60, 64}, {252, 252, 252});
    Set(p, 10, {132, 136, 140});  // also a multiplayer text colour
    Set(p, 11, {56, 100, 160});   // tab captions; water on the radar
    Set(p, 12, {28, 30, 34});
    Set(p, 13, {72, 74, 78});
    Set(p, 14, {168, 170, 176});
    // 16-31 and 32-47: the score screen's first two colour sets; 32-38 also
    // rotate in a game, as flowing water.
    Ramp(p, 16, 16, {40, 24, 8}, {252, 216, 120});
    Ramp(p, 32, 16, {8, 32, 72}, {120, 200, 252});
    // 48-95: the ground, grass and earth, with the radar's trees (60),
    // clear ground (66) and road (68) among them.
    Ramp(p, 48, 16, {24, 56, 20}, {120, 168, 72});
    Ramp(p, 64, 16, {72, 60, 36}, {200, 176, 128});
    Ramp(p, 80, 16, {60, 56, 52}, {180, 172, 164});
    Set(p, 60, {40, 92, 36});
    Set(p, 66, {148, 132, 92});
    Set(p, 68, {112, 104, 96});
    // 96-111: the third score colour set.
    Ramp(p, 96, 16, {48, 8, 48}, {236, 140, 236});
    // 112-127 the BadGuy reds (123, 127 its radar and text colours), the
    // beam's 125 and 127 among them; 128-175 more ramps, with the resource
    // at 143 and the multiplayer squares 127 and 135.
    Ramp(p, 112, 16, {64, 8, 8}, {252, 96, 80});
    Ramp(p, 128, 16, {20, 60, 20}, {150, 252, 90});
    Set(p, 143, {140, 232, 40});
    Ramp(p, 144, 16, {60, 20, 8}, {252, 150, 80});
    Set(p, 135, {200, 48, 40});
    Ramp(p, 160, 16, {24, 24, 64}, {160, 160, 252});
    // 176-191: the house ramp the remap tables change, GoodGuy's gold.
    Ramp(p, 176, 16, {252, 236, 120}, {80, 56, 8});
    // 192-207: the other houses' colours and the VCR font's 200-205.
    Ramp(p, 192, 8, {40, 120, 120}, {140, 240, 240});
    Ramp(p, 200, 6, {252, 252, 160}, {200, 120, 20});
    Set(p, 202, {200, 140, 40});
    Set(p, 205, {180, 100, 20});
    Ramp(p, 206, 2, {100, 100, 100}, {160, 160, 160});
    // 208-231: fire and smoke for the explosions.
    Ramp(p, 208, 12, {252, 240, 120}, {160, 40, 8});
    Ramp(p, 220, 12, {120, 116, 112}, {40, 38, 36});
    // 232 an outline; 233-237 message colours that rotate; 238-248 spare;
    // 249-254 the map's region highlight; 255 pulses in a game.
    Set(p, 232, {8, 8, 8});
    Ramp(p, 233, 5, {120, 252, 120}, {20, 120, 20});
    Ramp(p, 238, 11, {100, 80, 60}, {220, 200, 180});
    Ramp(p, 249, 6, {252, 252, 40}, {160, 120, 8});
    Set(p, 255, {252, 64, 64});
    return p;
}

std::vector<uint8_t> Demo_Title_Pixels()
{
    constexpr int32_t W = 640, H = 400;
    std::vector<uint8_t> pixels(size_t(W * H));
    for (int32_t y = 0; y < H; ++y) {
        // A dusk sky over dark ground, in the ground and grey ramps.
        const uint8_t sky = uint8_t(y < 280 ? 160 + y * 10 / 280 : 48 + (y - 280) * 6 / 120);
        for (int32_t x = 0; x < W; ++x) pixels[size_t(y * W + x)] = sky;
    }
    // Hills along the horizon, away from the menu panel (170, 0, 304 x 272).
    for (int32_t x = 0; x < W; ++x) {
        const int32_t ridge = 276 - ((x * 7) % 97 < 48 ? (x * 7) % 97 : 96 - (x * 7) % 97) / 3;
        for (int32_t y = ridge; y < 290; ++y) pixels[size_t(y * W + x)] = 50;
    }
    Draw_Words(pixels, W, H, "KORVANE", 68, 300, 12, 180);
    return pixels;
}

const std::vector<std::string>& Demo_Shared_Names()
{
    // The score screen fetches it from the art archive; the money effect
    // plays it from the effects archive when that one is first.
    static const std::vector<std::string> names = {"CASHTURN.AUD"};
    return names;
}

bool Make_Demo_Set(std::vector<DemoArchive>& archives, std::string& error)
{
    archives.clear();
    SetBuilder set(archives);
    for (const char* name : {"HXLOCAL.MIX", "GENERAL.MIX", "KORVANE.MIX", "MOVIES.MIX", "SCORES.MIX", "SPEECF.MIX",
                             "SOUNDF.MIX", "TEMPERAT.MIX", "TEMPICNF.MIX"}) {
        set.Archive(name);
    }
    const std::vector<uint8_t> rgb = Demo_Palette();

    // The writers share nothing, so they run side by side; their members
    // are added below in a fixed order, which alone decides the bytes.
    struct Part {
        std::vector<MixMember> Members;
        std::vector<MixMember> Extra;
        std::string Error;
        bool Good = true;
    };
    using Job = std::function<bool(Part&)>;
    // The art and the theater's shapes are painted in their own jobs: a
    // member keeps the archive its job gives it, and only those of the art
    // and theater archives are painted.
    const auto art = [](bool (*make)(std::vector<MixMember>&, std::string&)) {
        return [make](Part& p) { return make(p.Members, p.Error) && Paint_Demo_Shapes(p.Members, p.Error); };
    };
    const std::vector<Job> jobs = {
        [&](Part& p) {
            // The side choice and the screens are made at once.
            std::vector<MixMember> fetched;
            std::string screens_error;
            bool chosen = true, screens = true;
            For_Each_Index(2, [&](size_t piece) {
                if (piece == 0) chosen = Make_Choose(p.Members, p.Error);
                if (piece == 1) {
                    screens = Make_Demo_Screens(rgb, p.Extra, fetched, screens_error) &&
                              Paint_Demo_Shapes(fetched, screens_error);
                }
            });
            if (!chosen) return false;
            if (!screens) {
                p.Error = screens_error;
                return false;
            }
            std::move(fetched.begin(), fetched.end(), std::back_inserter(p.Extra));
            return true;
        },
        [](Part& p) {
            BuildingArtOptions buildings;
            buildings.Theater = TEMPERATE;
            return Make_Building_Art(buildings, p.Members, p.Error) && Paint_Demo_Shapes(p.Members, p.Error);
        },
        art(Make_Gadget_Shapes),
        art(Make_Radar_Art),
        art(Make_Display_Art),
        art(Make_Unit_Art),
        art(Make_Infantry_Art),
        art(Make_Aircraft_Art),
        art(Make_Combat_Shapes),
        art(Build_Plain_Overlays),
        [](Part& p) { return Make_Panel_Art(p.Members, TEMPERATE, p.Error) && Paint_Demo_Shapes(p.Members, p.Error); },
        [](Part& p) {
            TheaterFiles theater;
            if (!Build_Theater(TEMPERATE, theater, p.Error) || !Paint_Demo_Templates(theater.IconArchive, p.Error)) {
                return false;
            }
            p.Members = std::move(theater.Archive);
            p.Extra = std::move(theater.IconArchive);
            return Paint_Demo_Shapes(p.Members, p.Error);
        },
        [](Part& p) { return Make_Logo(p.Members, p.Error); },
        [](Part& p) {
            p.Members = Demo_Effect_Members();
            return true;
        },
        [](Part& p) {
            p.Members = Demo_Theme_Members();
            p.Extra = Demo_Screen_Sample_Members();
            return true;
        },
        [](Part& p) {
            p.Members = Demo_Front_End_Sample_Members();
            return true;
        },
        [](Part& p) {
            p.Members = Demo_Speech_Members();
            return true;
        },
        [&](Part& p) { return Make_Start_Up(rgb, p.Members, p.Extra, p.Error); },
    };
    std::vector<Part> parts(jobs.size());
    {
        // The writers split their own work in turn: one set of threads serves all.
        const WorkPool pool;
        For_Each_Index(jobs.size(), [&](size_t i) { parts[i].Good = jobs[i](parts[i]); });
    }
    for (const Part& part : parts) {
        if (!part.Good) {
            error = part.Error;
            return false;
        }
    }
    Part& choose = parts[0];
    Part& buildings = parts[1];
    Part& theater = parts[11];
    Part& logo = parts[12];
    Part& effects_part = parts[13];
    Part& themes_samples = parts[14];
    Part& front_end_samples = parts[15];
    Part& speech = parts[16];
    Part& start_up = parts[17];

    for (MixMember& member : start_up.Members) set.Add("HXLOCAL.MIX", std::move(member));
    // The front end's pictures, the scenarios and the samples read whole.
    for (MixMember& member : start_up.Extra) set.Add("GENERAL.MIX", std::move(member));
    std::vector<MixMember> general = std::move(choose.Members);
    Add_Scenarios(general);
    general.push_back({"VERSION.TXT", {'d', 'e', 'm', 'o'}});
    for (MixMember& member : front_end_samples.Members) general.push_back(std::move(member));
    // The screens' files read whole, then their fetched shapes.
    std::vector<MixMember> screen_art;
    for (MixMember& member : choose.Extra) {
        const bool fetched = Ends_With(member.Name, ".SHP");
        (fetched ? screen_art : general).push_back(std::move(member));
    }
    for (MixMember& member : general) set.Add("GENERAL.MIX", std::move(member));
    for (MixMember& member : screen_art) set.Add("KORVANE.MIX", std::move(member));

    // Every fetched shape, icon and sample of the game and its screens.
    set.Add_Art("KORVANE.MIX", std::move(buildings.Members));
    for (size_t i = 2; i <= 10; ++i) set.Add_Art("KORVANE.MIX", std::move(parts[i].Members));
    // The sidebar shows the theater's copy of each icon, so every type it can
    // offer needs one there: the writers give the buildings' and infantry's.
    // The icons are painted already, as an icon of the theater would be.
    std::vector<MixMember> theater_icons;
    for (const MixMember& member : set.Archive("KORVANE.MIX").Members) {
        const size_t at = member.Name.rfind("ICNH.SHP");
        if (at == std::string::npos || at + 8 != member.Name.size()) continue;
        theater_icons.push_back({member.Name.substr(0, at < 4 ? at : 4) + "ICNH.TEM", member.Data});
    }
    for (MixMember& icon : theater_icons) set.Add("TEMPERAT.MIX", std::move(icon));
    for (MixMember& member : themes_samples.Extra) set.Add("KORVANE.MIX", std::move(member));
    std::vector<MixMember>& effects = effects_part.Members;
    for (const MixMember& effect : effects) {
        if (effect.Name == "CASHTURN.AUD") set.Add("KORVANE.MIX", effect);
    }
    // Loaded with the interface though the marks are drawn as lines: one bracket frame.
    ShapeFileSource brackets;
    brackets.Width = brackets.Height = 24;
    brackets.Frames.assign(1, std::vector<uint8_t>(24 * 24, 0));
    for (int i = 0; i < 6; ++i) {
        for (const int corner : {0, 23}) {
            for (const int along : {i, 23 - i}) {
                brackets.Frames[0][size_t(corner * 24 + along)] = 15;
                brackets.Frames[0][size_t(along * 24 + corner)] = 15;
            }
        }
    }
    MixMember select{"SELECT.SHP", {}};
    if (!Make_Shape_File(brackets, select.Data, error)) return false;
    set.Add("KORVANE.MIX", std::move(select));
    set.Add("KORVANE.MIX", {"DARK_E.PAL", Darkened(rgb, 40)});
    set.Add("KORVANE.MIX", {"DARK_B.PAL", Darkened(rgb, 25)});
    set.Add("KORVANE.MIX", {"DARK_SA.PAL", Darkened(rgb, 10)});

    // The theater: its shapes, tables and templates; its palette is the
    // one in the first archive.
    for (MixMember& member : theater.Members) {
        if (member.Name != "TEMPERAT.PAL") set.Add("TEMPERAT.MIX", std::move(member));
    }
    for (MixMember& member : theater.Extra) set.Add("TEMPICNF.MIX", std::move(member));

    for (MixMember& member : logo.Members) set.Add("MOVIES.MIX", std::move(member));

    // Sound: the effects (the money sound also in the art archive), the
    // announcer and the themes.
    for (MixMember& member : effects) {
        const bool shared = member.Name == "CASHTURN.AUD";
        set.Add("SOUNDF.MIX", std::move(member), shared);
    }
    for (MixMember& member : speech.Members) set.Add("SPEECF.MIX", std::move(member));
    for (MixMember& member : themes_samples.Members) set.Add("SCORES.MIX", std::move(member));
    return true;
}

bool Write_Demo_Set(const std::string& dir, std::string& error)
{
    std::vector<DemoArchive> archives;
    if (!Make_Demo_Set(archives, error)) return false;
    const std::string base = dir.empty() || dir.back() == '/' ? dir : dir + "/";
    for (const DemoArchive& archive : archives) {
        if (!Write_Mix(base + archive.Name, archive.Members, error)) return false;
    }
    return true;
}

int Demo_Command(int argc, char** argv)
{
    if (argc != 1) {
        std::fprintf(stderr, "usage: kvdata demo DIR\n");
        return 2;
    }
    std::string error;
    if (!Write_Demo_Set(argv[0], error)) {
        std::fprintf(stderr, "kvdata demo: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
