/*
 * Draws numbered pictures for the buildings and packs them as archive members.
 * Building_Art_Command parses the options, Make_Building_Art derives the file names from the
 * layout table, and Building_Art_Source takes each name apart again to draw its frames; Write_Mix
 * then stores the result. The naming rules thus stand in two places that must agree. Frame numbers
 * become pixel values through Building_Frame_Colour, and Building_Frame_Of_Colour undoes this. The
 * layout table is built once and only read afterwards.
 */
#include "tools/building_art.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int ICON_W = 64, ICON_H = 48;

const char* const TheaterSuffixes[4] = {"DES", "JUN", "TEM", "WIN"};

// 23 rows written out, 37 civilian types from the loop and 5 walls make the 65 entries.
// Make_Building_Art walks them in this order, so it also sets the order of the archive's members.
std::vector<BuildingArtLayout> Make_List()
{
    // Name, cells, image frames, theater image, icon, wall, build-up.
    std::vector<BuildingArtLayout> list = {
        {"WEAP", 3, 3, 3, false, true, false, true},   {"GTWR", 1, 1, 3, false, true, false, true},
        {"ATWR", 1, 2, 3, false, true, false, true},   {"OBLI", 1, 2, 9, false, true, false, true},
        {"HQ", 2, 2, 33, false, true, false, true},    {"GUN", 1, 1, 129, false, true, false, true},
        {"FACT", 3, 2, 49, false, false, false, true}, {"PROC", 3, 3, 61, false, true, false, true},
        {"SILO", 2, 1, 11, false, true, false, true},  {"HPAD", 2, 2, 3, false, true, false, true},
        {"SAM", 2, 1, 128, false, true, false, true},  {"AFLD", 4, 2, 33, false, true, false, true},
        {"NUKE", 2, 2, 6, false, true, false, true},   {"NUK2", 2, 2, 6, false, true, false, true},
        {"HOSP", 2, 2, 9, false, true, false, true},   {"PYLE", 2, 2, 21, false, true, false, true},
        {"ARCO", 2, 1, 3, false, false, false, true},  {"FIX", 3, 3, 15, false, true, false, true},
        {"BIO", 2, 2, 3, false, true, false, true},    {"HAND", 2, 3, 3, false, true, false, true},
        {"TMPL", 3, 3, 7, false, true, false, true},   {"EYE", 2, 2, 33, false, true, false, true},
        {"MISS", 3, 2, 3, false, false, false, true},
    };
    // The civilian buildings: their cells, and V19-V23 with animations.
    static const uint8_t civilian[37][2] = {
        {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 1}, {2, 1}, {2, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1},
        {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {2, 2}, {2, 2}, {2, 1}, {1, 1}, {2, 2}, {2, 2}, {2, 1},
        {1, 1}, {1, 1}, {1, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {1, 1}, {1, 1}, {1, 1}, {4, 2},
    };
    static const char* const names[37] = {"V01", "V02", "V03", "V04", "V05", "V06", "V07", "V08", "V09", "V10",
                                          "V11", "V12", "V13", "V14", "V15", "V16", "V17", "V18", "V19", "V20",
                                          "V21", "V22", "V23", "V24", "V25", "V26", "V27", "V28", "V29", "V30",
                                          "V31", "V32", "V33", "V34", "V35", "V36", "V37"};
    for (int n = 0; n < 37; ++n) {
        const int number = n + 1;
        // number counts from 1 as the names do: n = 18 is V19, the one civilian type with 29
        // frames and a .SHP image. V20 to V23 get 7 frames, the others 3.
        const uint8_t frames = number == 19 ? 29 : (number >= 20 && number <= 23 ? 7 : 3);
        list.push_back({names[n], civilian[n][0], civilian[n][1], frames, number != 19, false, false, false});
    }
    // The Wall flag keeps these out of the image branches of Make_Building_Art and
    // Building_Art_Source, so icons are all the walls get here.
    list.push_back({"SBAG", 1, 1, 16, false, true, true, false});
    list.push_back({"CYCL", 1, 1, 32, false, true, true, false});
    list.push_back({"BRIK", 1, 1, 48, false, true, true, false});
    list.push_back({"BARB", 1, 1, 16, false, true, true, false});
    list.push_back({"WOOD", 1, 1, 16, false, true, true, false});
    return list;
}

// The pointer aims into the static list and stays valid until the program ends. The match is
// exact, case included; null means there is no such type.
const BuildingArtLayout* Find(const std::string& name)
{
    for (const BuildingArtLayout& layout : Building_Art_List()) {
        if (name == layout.Name) return &layout;
    }
    return nullptr;
}

// The first entry for a type wins: NUKE=5 followed by NUKE=8 gives 5. A type without an entry gets
// the common BuildUpFrames.
int Build_Up_Count(const std::string& name, const BuildingArtOptions& options)
{
    for (const auto& [type, count] : options.BuildUpCounts) {
        if (type == name) return count;
    }
    return options.BuildUpFrames;
}

// Frames of the colour of their number over the pixels the mask leaves.
ShapeFileSource Numbered_Frames(int width, int height, int frames, int x0, int y0, int x1, int y1)
{
    ShapeFileSource source;
    source.Width = uint16_t(width);
    source.Height = uint16_t(height);
    for (int n = 0; n < frames; ++n) {
        // Pixels outside the rectangle keep index 0, which is transparent. x1 and y1 are
        // exclusive, so 0, 0, width, height fills the whole frame.
        std::vector<uint8_t> pixels(size_t(width * height), 0);
        // From frame 238 on the colour is 0 and the frame would look empty, so callers keep the
        // count at 238 or less.
        const uint8_t colour = Building_Frame_Colour(n);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) pixels[size_t(y * width + x)] = colour;
        }
        source.Frames.push_back(std::move(pixels));
    }
    return source;
}

// The index doubles as the theater number of BuildingArtOptions, so the order of TheaterSuffixes
// matters. -1 covers every other suffix, SHP included.
int Theater_Of(const std::string& suffix)
{
    for (int t = 0; t < 4; ++t) {
        if (suffix == TheaterSuffixes[t]) return t;
    }
    return -1;
}

}  // namespace

const std::vector<BuildingArtLayout>& Building_Art_List()
{
    // Built on the first call. Since the list never changes after that, references and element
    // pointers handed out stay good.
    static const std::vector<BuildingArtLayout> list = Make_List();
    return list;
}

uint8_t Building_Frame_Colour(int frame)
{
    if (frame < 0 || frame > 237) return 0;
    int colour = frame + 1;
    // This skip must come before the next, which tests the shifted number: frame 174 gives 175,
    // then 176, then 192. The other way round it would stop at 176, a house colour. Frame 3 gives
    // 4, then 5, and frame 237 ends on 255, the largest byte.
    if (colour >= 4) ++colour;
    if (colour >= 176) colour += 16;
    return uint8_t(colour);
}

int Building_Frame_Of_Colour(uint8_t colour)
{
    if (colour == 0 || colour == 4 || (colour >= 176 && colour <= 191)) return -1;
    int frame = colour;
    // Takes the two skips back in reverse order: 192 becomes 176, then 175, which is frame 174; 5
    // becomes 4, which is frame 3.
    if (frame > 191) frame -= 16;
    if (frame > 4) --frame;
    return frame - 1;
}

ShapeFileSource Building_Art_Source(const std::string& name, const BuildingArtOptions& options)
{
    const size_t dot = name.find('.');
    if (dot == std::string::npos) return {};
    std::string base = name.substr(0, dot);
    const std::string suffix = name.substr(dot + 1);
    const bool shp = suffix == "SHP";
    const int theater = Theater_Of(suffix);
    if (!shp && theater < 0) return {};
    // A theater file exists only for the theater chosen in the options; with Theater at -1 no
    // theater name yields frames.
    if (theater >= 0 && theater != options.Theater) return {};

    // WEAP2 has no entry in the list, so it is caught before the lookups. The door covers columns
    // 24-47 and rows 48-71 of each 72 x 72 frame.
    if (base == "WEAP2") {
        // The door alone, at the bottom middle of the factory.
        return shp ? Numbered_Frames(72, 72, 21, 24, 48, 48, 72) : ShapeFileSource{};
    }
    // The strict comparison keeps a bare tail such as MAKE from matching, which would leave an
    // empty type name.
    auto ends = [&](const char* tail) {
        const size_t length = std::strlen(tail);
        return base.size() > length && base.compare(base.size() - length, length, tail) == 0;
    };
    if (ends("ICNH")) {
        const std::string type = base.substr(0, base.size() - 4);
        // The theater's icons go by the first four letters of the name.
        for (const BuildingArtLayout& layout : Building_Art_List()) {
            if (!layout.Icon) continue;
            const std::string full = layout.Name;
            // The cut to four letters has to match the one in Make_Building_Art. A shorter name
            // such as GUN stays whole.
            const bool match = shp ? full == type : full.substr(0, 4) == type;
            if (match) return Numbered_Frames(ICON_W, ICON_H, 1, 0, 0, ICON_W, ICON_H);
        }
        return {};
    }
    if (ends("MAKE")) {
        const BuildingArtLayout* layout = Find(base.substr(0, base.size() - 4));
        if (!shp || !layout || !layout->BuildUp) return {};
        const int frames = Build_Up_Count(layout->Name, options);
        // A cell is 24 pixels each way, so AFLD with 4 x 2 cells gives frames of 96 x 48.
        return Numbered_Frames(layout->Width * 24, layout->Height * 24, frames, 0, 0, layout->Width * 24,
                               layout->Height * 24);
    }
    const BuildingArtLayout* layout = Find(base);
    // Theater == shp means that suffix and type disagree: V01.SHP has both true, NUKE.TEM both
    // false, and neither file exists.
    if (!layout || layout->Wall || layout->Theater == shp) return {};
    return Numbered_Frames(layout->Width * 24, layout->Height * 24, layout->Frames, 0, 0, layout->Width * 24,
                           layout->Height * 24);
}

bool Make_Building_Art(const BuildingArtOptions& options, std::vector<MixMember>& members, std::string& error)
{
    std::vector<std::string> names;
    // A theater outside 0-3 leaves th null, and then only .SHP names are listed.
    const char* th = options.Theater >= 0 && options.Theater < 4 ? TheaterSuffixes[options.Theater] : nullptr;
    for (const BuildingArtLayout& layout : Building_Art_List()) {
        const std::string name = layout.Name;
        if (!layout.Wall) {
            if (!layout.Theater) {
                names.push_back(name + ".SHP");
            } else if (th) {
                names.push_back(name + "." + th);
            }
        }
        // A count of 0 leaves the build-up file out instead of adding a shape without frames.
        if (layout.BuildUp && Build_Up_Count(name, options) > 0) names.push_back(name + "MAKE.SHP");
        if (layout.Icon) {
            names.push_back(name + "ICNH.SHP");
            if (th) names.push_back(name.substr(0, 4) + "ICNH." + th);
        }
    }
    names.push_back("WEAP2.SHP");
    for (const std::string& name : names) {
        // The options passed here must be those the names were made with, or the theater names
        // would come back without frames.
        if (!Add_Shape_Member(members, name, Building_Art_Source(name, options), error)) return false;
    }
    return true;
}

// argv[0] is the archive, not the command. Returns 2 for bad usage, 1 when making or writing
// fails, 0 on success.
int Building_Art_Command(int argc, char** argv)
{
    const char* usage = "usage: kvdata building-art ARCHIVE [--theater 0-3] [--make FRAMES] [--make NAME=FRAMES]...\n";
    if (argc < 1) {
        std::fputs(usage, stderr);
        return 2;
    }
    BuildingArtOptions options;
    for (int i = 1; i < argc; ++i) {
        // An option given as the last word has no value and ends in the usage message.
        const bool has_value = i + 1 < argc;
        if (std::strcmp(argv[i], "--theater") == 0 && has_value) {
            char* end = nullptr;
            options.Theater = int(std::strtol(argv[++i], &end, 10));
            if (*end || options.Theater < 0 || options.Theater > 3) {
                std::fputs(usage, stderr);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--make") == 0 && has_value) {
            const std::string value = argv[++i];
            const size_t equals = value.find('=');
            // Without an equals sign the whole value is the common count; NUKE=12 splits into the
            // type NUKE and the count 12.
            const std::string count = equals == std::string::npos ? value : value.substr(equals + 1);
            char* end = nullptr;
            const long frames = std::strtol(count.c_str(), &end, 10);
            // 238 is how many frames have a colour of their own (0 to 237).
            if (count.empty() || *end || frames < 0 || frames > 238) {
                std::fputs(usage, stderr);
                return 2;
            }
            if (equals == std::string::npos) {
                options.BuildUpFrames = int(frames);
            } else {
                options.BuildUpCounts.emplace_back(value.substr(0, equals), int(frames));
            }
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    std::vector<MixMember> members;
    std::string error;
    // Write_Mix runs only once every member has been made.
    if (!Make_Building_Art(options, members, error) || !Write_Mix(argv[0], members, error)) {
        std::fprintf(stderr, "kvdata building-art: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
