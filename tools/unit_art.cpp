/*
 * Builds an archive of synthetic vehicle shapes whose pixels encode their own frame number. One
 * static table gives name, frame count and size; Unit_Art_Source paints the entry of a given name,
 * Make_Unit_Art turns the entries into archive members in table order, and Unit_Art_Command writes
 * them out. Unit_Frame_Number inverts the two colour functions, so a change to one of the three
 * must be matched in the others.
 */
#include "tools/unit_art.h"

#include <cstdio>

const std::vector<UnitArt>& Unit_Art_List()
{
    // Built once, on the first call, so the reference handed out stays valid for the rest of the
    // run.
    static const std::vector<UnitArt> list = [] {
        std::vector<UnitArt> art = {
            {"HTNK.SHP", 64, 48, 48},  {"MTNK.SHP", 64, 36, 36},  {"LTNK.SHP", 64, 24, 24},  {"STNK.SHP", 32, 24, 24},
            {"FTNK.SHP", 32, 24, 24},  {"VICE.SHP", 8, 24, 24},   {"APC.SHP", 37, 24, 24},   {"MSAM.SHP", 64, 26, 26},
            {"JEEP.SHP", 64, 24, 24},  {"BGGY.SHP", 64, 24, 24},  {"HARV.SHP", 68, 48, 48},  {"ARTY.SHP", 32, 24, 24},
            {"MLRS.SHP", 128, 26, 26}, {"LST.SHP", 1, 48, 48},    {"MHQ.SHP", 64, 24, 24},   {"BOAT.SHP", 192, 46, 18},
            {"MCV.SHP", 32, 48, 48},   {"BIKE.SHP", 32, 24, 24},  {"TRIC.SHP", 196, 48, 48}, {"TREX.SHP", 184, 48, 48},
            {"RAPT.SHP", 184, 32, 32}, {"STEG.SHP", 198, 48, 48}, {"WAKE.SHP", 12, 12, 6},   {"FLAGFLY.SHP", 14, 24, 24},
        };
        // The sidebar icons of the types a factory makes.
        for (const char* name : {"HTNK", "MTNK", "LTNK", "STNK", "FTNK", "APC", "MSAM", "JEEP", "BGGY", "HARV", "ARTY",
                                 "MLRS", "MHQ", "MCV", "BIKE"}) {
            art.push_back({std::string(name) + "ICNH.SHP", 1, 64, 48});
        }
        return art;
    }();
    return list;
}

// Frame 197 gets key 16 + 1 = 17 and fill 16 + 69 = 85, which read back as 1 * 128 + 69 = 197. The
// pairs repeat from frame 16384 on.
uint8_t Unit_Frame_Key(int frame) { return uint8_t(16 + (frame / 128) % 128); }

uint8_t Unit_Frame_Fill(int frame) { return uint8_t(16 + frame % 128); }

int Unit_Frame_Number(uint8_t key, uint8_t fill)
{
    if (key < 16 || key >= 144 || fill < 16 || fill >= 144) return -1;
    return (key - 16) * 128 + (fill - 16);
}

ShapeFileSource Unit_Art_Source(const std::string& name)
{
    ShapeFileSource source;
    for (const UnitArt& art : Unit_Art_List()) {
        if (art.Name != name) continue;
        source.Width = uint16_t(art.Width);
        source.Height = uint16_t(art.Height);
        for (int n = 0; n < art.Frames; ++n) {
            std::vector<uint8_t> pixels(size_t(art.Width * art.Height), 0);
            // Rows and columns start at 1 and stop one short, which leaves the edge at 0. In the
            // 12 x 6 wake, columns 1 to 5 take the key and 6 to 10 the fill.
            for (int y = 1; y < art.Height - 1; ++y) {
                for (int x = 1; x < art.Width - 1; ++x) {
                    pixels[size_t(y * art.Width + x)] = x < art.Width / 2 ? Unit_Frame_Key(n) : Unit_Frame_Fill(n);
                }
            }
            source.Frames.push_back(std::move(pixels));
        }
        break;
    }
    return source;
}

bool Make_Unit_Art(std::vector<MixMember>& members, std::string& error)
{
    for (const UnitArt& art : Unit_Art_List()) {
        if (!Add_Shape_Member(members, art.Name, Unit_Art_Source(art.Name), error)) return false;
    }
    return true;
}

int Unit_Art_Command(int argc, char** argv)
{
    // The caller must already have dropped the program name and the command word. Wrong usage
    // returns 2, a failed build or write 1.
    if (argc != 1) {
        std::fprintf(stderr, "usage: kvdata unit-art ARCHIVE\n");
        return 2;
    }
    std::vector<MixMember> members;
    std::string error;
    if (!Make_Unit_Art(members, error) || !Write_Mix(argv[0], members, error)) {
        std::fprintf(stderr, "kvdata unit-art: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
