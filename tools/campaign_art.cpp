/*
 * Builds the world map's art in memory and writes it as one archive. Campaign_Art_Command reads
 * the optional zoom length, Make_Campaign_Art appends animations, masks, country shapes, palettes
 * and samples to one shared member list, and Write_Mix stores that list. Failures travel up as
 * false, and the command prints the error text. The public number functions fix the values drawn,
 * so a reader of the art can use them to tell what it sees.
 */
#include "tools/campaign_art.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/aud_writer.h"
#include "tools/picture_writer.h"
#include "tools/qsa_writer.h"
#include "tools/shape_writer.h"

namespace {

// Each component is a ramp of 0-63 shifted by the seed, then divided by darken, which must not be
// 0. Palette(5, 2) gives entry 10 the values 15, 20 and 25 halved and rounded down: 7, 10 and 12.
std::vector<uint8_t> Palette(int seed, int darken)
{
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) palette[size_t(i * 3 + c)] = uint8_t(((i + seed * (c + 1)) % 64) / darken);
    }
    return palette;
}

bool Add_Animation(std::vector<MixMember>& members, const char* name, int32_t frames, int seed, std::string& error)
{
    std::vector<std::vector<uint8_t>> pictures;
    for (int32_t f = 0; f < frames; ++f) pictures.emplace_back(size_t(320 * 200), Campaign_Art_Pixel(f));
    return Add_Qsa_Member(members, name, std::move(pictures), Palette(seed, 1), error);
}

bool Add_Mask(std::vector<MixMember>& members, const char* name, std::string& error)
{
    std::vector<uint8_t> pixels(320 * 200, 0);
    for (uint8_t colour : Click_Colours()) {
        const int32_t middle = Click_Band_X(colour);
        for (int32_t y = 0; y < 200; ++y) {
            // A band is 11 columns wide and the middles lie 13 apart, which leaves 2 columns of 0
            // between neighbours. The last of the 23 bands covers columns 293-303; a 24th would
            // still fit into 320, a 25th would write past the row's end.
            for (int32_t x = middle - 5; x <= middle + 5; ++x) pixels[size_t(y * 320 + x)] = colour;
        }
    }
    return Add_Picture_Member(members, name, pixels, error);
}

bool Add_Countries(std::vector<MixMember>& members, const char* name, int32_t frames, std::string& error)
{
    ShapeFileSource source;
    source.Width = COUNTRY_SHAPE_WIDTH;
    source.Height = COUNTRY_SHAPE_HEIGHT;
    for (int32_t f = 0; f < frames; ++f) {
        // 18 frames take the colours 100-117. The byte would wrap after frame 155.
        source.Frames.emplace_back(size_t(COUNTRY_SHAPE_WIDTH * COUNTRY_SHAPE_HEIGHT), uint8_t(100 + f));
    }
    return Add_Shape_Member(members, name, source, error);
}

}  // namespace

// The position is the index for Campaign_Sample_Milliseconds, so reordering the names also changes
// each sample's length.
const char* const CampaignSampleNames[12] = {
    "APPEAR1.AUD", "SFX4.AUD",   "TEXT2.AUD",  "TARGET1.AUD", "TARGET2.AUD",  "NEWTARG1.AUD",
    "BEEPY2.AUD",  "BEEPY3.AUD", "BEEPY6.AUD", "WORLD2.AUD",  "COUNTRY1.AUD", "SCOLD1.AUD",
};

// Starts at 1 to keep 0 unused, and repeats after 250 frames: frame 250 is colour 1 again, which
// Campaign_Art_Frame reads as frame 0. Longer animations are therefore ambiguous.
uint8_t Campaign_Art_Pixel(int32_t frame) { return uint8_t(frame % 250 + 1); }

int32_t Campaign_Art_Frame(uint8_t pixel) { return pixel >= 1 && pixel <= 250 ? pixel - 1 : -1; }

const std::vector<uint8_t>& Click_Colours()
{
    static const std::vector<uint8_t> colours = [] {
        std::vector<uint8_t> list;
        for (int c = 128; c <= 149; ++c) list.push_back(uint8_t(c));
        list.push_back(160);
        return list;
    }();
    return colours;
}

// The band follows from the place in Click_Colours, not from the colour's value: 128 is at 12, 149
// at 285, and 160 comes right after it at 298.
int32_t Click_Band_X(uint8_t colour)
{
    const std::vector<uint8_t>& colours = Click_Colours();
    for (size_t i = 0; i < colours.size(); ++i) {
        if (colours[i] == colour) return 12 + int32_t(i) * 13;
    }
    return -1;
}

// Runs from 40 for the first sample to 260 for the twelfth, so no two lengths are equal.
int32_t Campaign_Sample_Milliseconds(int32_t index) { return 40 + 20 * index; }

// The member joins the list only after it has been compressed, so a failure leaves the list as it
// was.
bool Add_Picture_Member(std::vector<MixMember>& members, const char* name, const std::vector<uint8_t>& pixels,
                        std::string& error)
{
    MixMember member{name, {}};
    if (!Make_Compressed_Picture(pixels.data(), pixels.size(), nullptr, true, member.Data)) {
        error = std::string(name) + ": does not fit";
        return false;
    }
    members.push_back(std::move(member));
    return true;
}

// Takes the frames by value so that they can be moved into the spec; a caller that moves them in
// avoids copying 64000 bytes per frame.
bool Add_Qsa_Member(std::vector<MixMember>& members, const char* name, std::vector<std::vector<uint8_t>> frames,
                    const std::vector<uint8_t>& palette, std::string& error)
{
    QsaAnimationSpec spec;
    spec.Width = 320;
    spec.Height = 200;
    spec.Palette = palette;
    spec.Frames = std::move(frames);
    QsaAnimationFile file;
    if (!Make_Qsa_Animation(spec, file, error)) {
        error = std::string(name) + ": " + error;
        return false;
    }
    members.push_back({name, std::move(file.File)});
    return true;
}

bool Make_Campaign_Art(std::vector<MixMember>& members, const CampaignArtSizes& sizes, std::string& error)
{
    // The chain stops at the first animation that fails. Members added before it stay in the list.
    const bool animations = Add_Animation(members, "GREYERTH.QSA", sizes.GreyFrames, 1, error) &&
                            Add_Animation(members, "E-BWTOCL.QSA", sizes.ColourFrames, 2, error) &&
                            Add_Animation(members, "HEARTH_E.QSA", sizes.ZoomFrames, 3, error) &&
                            Add_Animation(members, "HEARTH_A.QSA", sizes.ZoomFrames, 4, error) &&
                            Add_Animation(members, "EUROPE.QSA", sizes.RegionFrames[0], 5, error) &&
                            Add_Animation(members, "AFRICA.QSA", sizes.RegionFrames[1], 6, error) &&
                            Add_Animation(members, "HBOSNIA.QSA", sizes.LastFrames, 7, error) &&
                            Add_Animation(members, "HSAFRICA.QSA", sizes.LastFrames, 8, error);
    if (!animations) return false;
    // The four masks hold the same pixels and differ only in name.
    for (const char* mask : {"CLICK_E.CPS", "CLICK_A.CPS", "CLICK_EB.CPS", "CLICK_SA.CPS"}) {
        if (!Add_Mask(members, mask, error)) return false;
    }
    if (!Add_Countries(members, "COUNTRYE.SHP", 18, error) || !Add_Countries(members, "COUNTRYA.SHP", 17, error)) {
        return false;
    }
    // The seeds repeat those of EUROPE, HBOSNIA and HSAFRICA, so these are the same palettes at a
    // half or a third of their values.
    members.push_back({"DARK_E.PAL", Palette(5, 2)});
    members.push_back({"DARK_B.PAL", Palette(7, 3)});
    members.push_back({"DARK_SA.PAL", Palette(8, 3)});
    for (int32_t i = 0; i < 12; ++i) {
        // Both the 300 + 50 * i and the length tell the samples apart: 300 and 40 ms for APPEAR1,
        // 850 and 260 ms for SCOLD1.
        const AudPcm tone = Make_Tone(22050, true, false, 300 + 50 * i, Campaign_Sample_Milliseconds(i), 8000);
        MixMember member{CampaignSampleNames[i], {}};
        if (!Write_Aud(tone, AudWriteOptions{}, member.Data, error)) {
            error = member.Name + ": " + error;
            return false;
        }
        members.push_back(std::move(member));
    }
    return true;
}

int Campaign_Art_Command(int argc, char** argv)
{
    CampaignArtSizes sizes;
    if (argc == 3 && std::strcmp(argv[1], "--zoom") == 0) {
        char* end = nullptr;
        const long value = std::strtol(argv[2], &end, 10);
        // 250 is the longest run in which Campaign_Art_Pixel repeats no colour. Setting argc to 0
        // leads a bad value into the usage message below.
        if (*end || value < 2 || value > 250) argc = 0;
        sizes.ZoomFrames = int32_t(value);
    }
    if (argc != 1 && argc != 3) {
        std::fprintf(stderr, "usage: kvdata campaign-art ARCHIVE [--zoom FRAMES]\n");
        return 2;
    }
    std::vector<MixMember> members;
    std::string error;
    if (!Make_Campaign_Art(members, sizes, error) || !Write_Mix(argv[0], members, error)) {
        std::fprintf(stderr, "kvdata campaign-art: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
