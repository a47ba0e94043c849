/*
 * Builds recognisable test art for the score screens and writes it to disk. The three lists drive
 * everything: Make_Score_Art walks them, paints or synthesises each entry, and returns shapes and
 * samples in one vector and animations in another. The colour functions tie a pixel to its frame,
 * shapes using 1 to 121 and animations 160 to 179, so the two ranges never meet. Score_Art_Command
 * then packs the first vector into an archive and writes the second as loose files.
 */
#include "tools/score_art.h"

#include <cstdio>

#include "tools/aud_writer.h"
#include "tools/file_io.h"
#include "tools/qsa_writer.h"
#include "tools/shape_writer.h"

const std::vector<ScoreShape>& Score_Shape_List()
{
    static const std::vector<ScoreShape> list = {
        {"TIME.SHP", 60, 20, 30},  {"HISCORE1.SHP", 16, 60, 10}, {"HISCORE2.SHP", 16, 60, 10},
        {"LOGOS.SHP", 128, 88, 2}, {"BAR3YLW.SHP", 124, 9, 121}, {"BAR3RED.SHP", 124, 9, 121},
        {"CREDS.SHP", 32, 32, 32},
    };
    return list;
}

uint8_t Score_Art_Colour(int32_t frame)
{
    return uint8_t(1 + frame);
}

// Inverse of Score_Art_Colour for the longest shapes, the 121-frame bars: pixel 121 gives frame
// 120. Transparent 0 and the animations' colours give -1.
int32_t Score_Art_Frame(uint8_t pixel)
{
    return pixel >= 1 && pixel <= 121 ? pixel - 1 : -1;
}

const std::vector<ScoreAnimationArt>& Score_Animation_List()
{
    static const std::vector<ScoreAnimationArt> list = {
        {"S-ZUZIN2.QSA", 20}, {"SCRSCN1.QSA", 20}, {"MLTIPLY3.QSA", 12}};
    return list;
}

uint8_t Score_Animation_Colour(int32_t frame)
{
    return uint8_t(160 + frame);
}

const std::vector<ScoreSampleArt>& Score_Sample_List()
{
    static const std::vector<ScoreSampleArt> list = {{"COUNTRY4.AUD", 400}, {"SFX4.AUD", 150},    {"BEEPY6.AUD", 20},
                                                     {"CLOCK1.AUD", 25},    {"CASHTURN.AUD", 90}, {"KEYSTROK.AUD", 45}};
    return list;
}

// Appends to both vectors without clearing them; on failure, members made earlier stay in them.
bool Make_Score_Art(std::vector<MixMember>& fetched, std::vector<MixMember>& read, std::string& error)
{
    for (const ScoreShape& shape : Score_Shape_List()) {
        // The frame count alone marks a bar, so another shape of 121 frames would be drawn as one
        // too. Bar frame 0 is wholly transparent, frame 119 fills 119 columns and frame 120 jumps
        // to all 124.
        const bool bar = shape.Frames == 121;
        ShapeFileSource source;
        source.Width = uint16_t(shape.Width);
        source.Height = uint16_t(shape.Height);
        for (int32_t frame = 0; frame < shape.Frames; ++frame) {
            std::vector<uint8_t> pixels(size_t(shape.Width) * size_t(shape.Height), 0);
            // A bar's frame is as many columns long as its number; the last is the whole bar.
            const int32_t columns = !bar ? shape.Width : frame >= 120 ? shape.Width : frame;
            for (int32_t y = 0; y < shape.Height; ++y) {
                for (int32_t x = 0; x < columns; ++x) pixels[size_t(y * shape.Width + x)] = Score_Art_Colour(frame);
            }
            source.Frames.push_back(std::move(pixels));
        }
        if (!Add_Shape_Member(fetched, shape.Name, source, error)) return false;
    }
    int32_t hertz = 300;
    for (const ScoreSampleArt& sample : Score_Sample_List()) {
        MixMember member{sample.Name, {}};
        if (!Write_Aud(Make_Tone(22050, true, false, hertz, sample.Milliseconds, 9000), AudWriteOptions(), member.Data,
                       error)) {
            return false;
        }
        // Pitch rises with list order, from 300 for the first sample to 1050 for the sixth, so
        // reordering the list changes the tones.
        hertz += 150;
        fetched.push_back(std::move(member));
    }
    std::vector<uint8_t> palette(768);
    // The colours repeat every 64 entries, but 160 to 179 stay distinct, with first components 32
    // to 51.
    for (int32_t i = 0; i < 256; ++i) {
        palette[size_t(3 * i)] = uint8_t(i % 64);
        palette[size_t(3 * i + 1)] = uint8_t((i * 3) % 64);
        palette[size_t(3 * i + 2)] = uint8_t((i * 7) % 64);
    }
    for (const ScoreAnimationArt& art : Score_Animation_List()) {
        QsaAnimationSpec spec;
        spec.Width = 320;
        spec.Height = 200;
        spec.Palette = palette;
        for (int32_t frame = 0; frame < art.Frames; ++frame) {
            spec.Frames.emplace_back(size_t(320 * 200), Score_Animation_Colour(frame));
        }
        QsaAnimationFile animation;
        if (!Make_Qsa_Animation(spec, animation, error)) {
            error = std::string(art.Name) + ": " + error;
            return false;
        }
        read.push_back({art.Name, std::move(animation.File)});
    }
    return true;
}

int Score_Art_Command(int argc, char** argv)
{
    if (argc != 1 && argc != 2) {
        std::fprintf(stderr, "usage: kvdata score-art ARCHIVE [DIR]\n");
        return 2;
    }
    std::string dir = argc == 2 ? std::string(argv[1]) : std::string(argv[0]);
    if (argc == 1) {
        const size_t slash = dir.find_last_of('/');
        // For "/x.mix" this leaves an empty string, and the "/" added below still makes a path in
        // the root.
        dir = slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
    }
    std::vector<MixMember> fetched, read;
    std::string error;
    // The archive goes first, and the first failure stops all later writes.
    bool good = Make_Score_Art(fetched, read, error) && Write_Mix(argv[0], fetched, error);
    for (size_t i = 0; good && i < read.size(); ++i)
        good = Write_Host_File(dir + "/" + read[i].Name, read[i].Data, error);
    if (!good) {
        std::fprintf(stderr, "kvdata score-art: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
