/*
 * Builds each file in memory from flat colours, computed palettes and tones, then writes it into
 * one directory. Write_Side_Art runs the builders in turn and stops at the first failure, so files
 * written before it stay on disk. Nothing here is random. Colours follow from the frame or movie
 * number through Choose_Colour and Movie_Mark, which callers can use too, to work out what a file
 * should show.
 */
#include "tools/side_art.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/aud_writer.h"
#include "tools/file_io.h"
#include "tools/map_writer.h"
#include "tools/picture_writer.h"
#include "tools/qsa_writer.h"
#include "tools/scenario_writer.h"
#include "tools/vqa_writer.h"

namespace {

constexpr int32_t WIDTH = 320;
constexpr int32_t HEIGHT = 200;

std::vector<uint8_t> Flat(uint8_t colour) { return std::vector<uint8_t>(size_t(WIDTH * HEIGHT), colour); }

// Bright enough that every mark is told apart.
std::vector<uint8_t> Grey_Palette()
{
    std::vector<uint8_t> palette(768);
    // i / 3 is the colour number, so a colour's three bytes are equal and make a grey; the
    // remainder keeps them in 0 to 63. The greys repeat every 64 colours: colour 70 gets 6, just
    // as colour 6 does.
    for (int i = 0; i < 768; ++i) palette[size_t(i)] = uint8_t((i / 3) % 64);
    return palette;
}

// The bad flag switches the player's house and the house in the win trigger together, so that the
// two agree.
std::string Expansion_Text(const std::string& name, const std::string& nam3, bool bad)
{
    ScenarioText text;
    BasicSection basic;
    basic.Name = name;
    basic.Nam3 = nam3;
    basic.Player = bad ? "BadGuy" : "GoodGuy";
    Add_Basic_Section(text, basic);
    text.Section("Triggers").Key("win1", bad ? "Time,Win,1,BadGuy,None,0" : "Time,Win,1,GoodGuy,None,0");
    text.Section("MAP").Key("Theater", "TEMPERATE").Key("Width", 40).Key("Height", 30);
    return text.Text();
}

}  // namespace

// Stays within 16 to 215: frame 0 gives 16, frame 27 gives 43, and frame 200 starts again at 16.
uint8_t Choose_Colour(int32_t frame) { return uint8_t(16 + frame % 200); }

bool Make_Choose_Animation(int32_t frames, std::vector<uint8_t>& file, std::string& error)
{
    QsaAnimationSpec spec;
    spec.Width = WIDTH;
    spec.Height = HEIGHT;
    for (int32_t f = 0; f < frames; ++f) spec.Frames.push_back(Flat(Choose_Colour(f)));
    spec.Palette = Grey_Palette();
    QsaAnimationFile animation;
    if (!Make_Qsa_Animation(spec, animation, error)) return false;
    // Reached only on success, so a failed build leaves the caller's bytes as they were.
    file = animation.File;
    return true;
}

std::vector<uint8_t> Satsel_Pixels()
{
    std::vector<uint8_t> pixels(size_t(WIDTH * HEIGHT));
    for (int32_t y = 0; y < HEIGHT; ++y) {
        for (int32_t x = 0; x < WIDTH; ++x) {
            // The halves split at x = 160 and y = 100: pixel (159, 99) is still 1, while (160,
            // 100) is already 3.
            const bool left = x < WIDTH / 2, top = y < HEIGHT / 2;
            pixels[size_t(y * WIDTH + x)] = uint8_t(left ? (top ? 1 : 2) : (top ? 4 : 3));
        }
    }
    return pixels;
}

bool Make_Satsel_Picture(bool with_palette, std::vector<uint8_t>& file)
{
    const std::vector<uint8_t> pixels = Satsel_Pixels();
    const std::vector<uint8_t> palette = Satsel_Palette();
    return Make_Compressed_Picture(pixels.data(), pixels.size(), with_palette ? palette.data() : nullptr, true, file);
}

std::vector<uint8_t> Satsel_Palette(int32_t bytes)
{
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 256; ++i) {
        palette[size_t(3 * i)] = uint8_t(i % 64);
        // The third byte tells apart colours whose first two repeat every 64: colour 6 is (6, 57,
        // 1) and colour 70 is (6, 57, 17).
        palette[size_t(3 * i + 1)] = uint8_t(63 - i % 64);
        palette[size_t(3 * i + 2)] = uint8_t(i / 4);
    }
    // The count is held to 0 to 768 and may end inside a colour: 100 bytes keep 33 whole colours
    // and the first byte of the next.
    palette.resize(size_t(bytes < 0 ? 0 : bytes > 768 ? 768 : bytes));
    return palette;
}

const std::vector<SideSample>& Side_Samples()
{
    static const std::vector<SideSample> samples = {
        {"STRUGGLE.AUD", 110, 3000}, {"ZUZ_SLC3.AUD", 440, 700},   {"VUD_SLC3.AUD", 330, 900},
        {"VOSKFIN3.AUD", 550, 500},  {"LOOPIE6M.AUD", 220, 400},
    };
    return samples;
}

bool Make_Side_Sample(const SideSample& sample, std::vector<uint8_t>& file, std::string& error)
{
    // Only pitch and length differ between samples; the other settings are the same for all.
    const AudPcm pcm = Make_Tone(22050, true, false, sample.Hertz, sample.Milliseconds, 8000);
    return Write_Aud(pcm, AudWriteOptions{}, file, error);
}

const std::vector<std::string>& Side_Movie_Names()
{
    // The order matters: a movie's position gives its mark, so a name put in the middle shifts the
    // marks of those after it.
    static const std::vector<std::string> names = {
        "INTRO2",  "ZUZ1",    "VUD1PRE", "ZUZFINA", "ZUZFINB", "ZUZEND1", "ZUZEND2",  "VUDFINAL",
        "VUDEND1", "VUDEND2", "VUDEND3", "VUDEND4", "TRAILER", "HX2TEASE",
    };
    return names;
}

// The fourteen names give marks 40 to 53, all below 64, so the mask in Make_Card_Movie leaves them
// unchanged in the palette.
uint8_t Movie_Mark(int32_t index) { return uint8_t(40 + index); }

bool Make_Card_Movie(uint8_t mark, std::vector<uint8_t>& vqa, std::vector<uint8_t>& vqp, std::string& error)
{
    VqaMovieSpec spec;
    spec.Width = WIDTH;
    spec.Height = HEIGHT;
    // The second frame changes one block, so that it has something to draw.
    std::vector<uint8_t> second = Flat(mark);
    // The first four pixels of the top row take the next colour number, 41 for mark 40.
    for (int i = 0; i < 4; ++i) second[size_t(i)] = uint8_t(mark + 1);
    spec.Frames = {Flat(mark), second};
    // Each card's colours its own, so that its colour-pair table is too.
    std::vector<uint8_t> palette(768);
    // For mark 40, colour 1 comes out as (9, 49, 25): 201, 241 and 281, each mod 64.
    for (int i = 0; i < 768; ++i) palette[size_t(i)] = uint8_t((i / 3 + mark * 5 + (i % 3) * mark) % 64);
    // Must follow the loop, which had put mark * 5 mod 64 here: 8 for mark 40, where 40 is wanted.
    palette[0] = uint8_t(mark & 0x3F);
    spec.Palettes = {palette, {}};
    VqaMovie movie;
    if (!Make_Vqa_Movie(spec, movie, error)) return false;
    vqa = movie.File;
    vqp = Make_Movie_Tables(spec);
    return true;
}

std::vector<std::pair<std::string, std::string>> Expansion_Scenarios()
{
    // Its list name comes after a name long enough to lie past the end of SCG22EA.
    const std::string long_name(300, 'x');
    // These 21 bytes are the whole text, while the 300-letter name in SCG20EA alone is longer than
    // that.
    std::string short_one = "[Basic]\r\nName=Court\r\n";
    return {
        {"SCG20EA", Expansion_Text(long_name, "Premiere mission", false)},
        {"SCG22EA", short_one},
        {"SCG98EA", Expansion_Text("Derniere", "Derniere mission", false)},
        {"SCG99EA", Expansion_Text("Hors liste", "Jamais listee", false)},
        {"SCB21EA", Expansion_Text("Mission VUD", "Mission VUD", true)},
    };
}

bool Write_Side_Art(const std::string& directory, const SideArtOptions& options, std::string& error)
{
    auto put = [&](const std::string& name, const std::vector<uint8_t>& data) {
        return Write_Host_File(directory + "/" + name, data, error);
    };
    std::vector<uint8_t> file;
    if (!Make_Choose_Animation(options.ChooseFrames, file, error) || !put("CHOOSE.QSA", file)) return false;
    // The picture goes out without a palette, since SATSEL.PAL carries the colours. This builder
    // gives no reason of its own, so the message is set here.
    if (!Make_Satsel_Picture(false, file)) {
        error = "SATSEL.CPS does not fit";
        return false;
    }
    if (!put("SATSEL.CPS", file) || !put("SATSEL.PAL", Satsel_Palette(options.PaletteBytes))) return false;
    for (const SideSample& sample : Side_Samples()) {
        if (!Make_Side_Sample(sample, file, error) || !put(sample.Name, file)) return false;
    }
    if (options.Movies) {
        std::vector<uint8_t> tables;
        for (size_t i = 0; i < Side_Movie_Names().size(); ++i) {
            const std::string& name = Side_Movie_Names()[i];
            // One index picks both name and mark, and the two buffers are filled again for each
            // movie.
            if (!Make_Card_Movie(Movie_Mark(int32_t(i)), file, tables, error) || !put(name + ".VQA", file) ||
                !put(name + ".VQP", tables)) {
                return false;
            }
        }
    }
    if (options.Expansion) {
        if (!put("EXPAND.DAT", {'1'})) return false;
        for (const auto& [name, text] : Expansion_Scenarios()) {
            if (!put(name + ".INI", std::vector<uint8_t>(text.begin(), text.end()))) return false;
        }
    }
    return true;
}

int Side_Art_Command(int argc, char** argv)
{
    SideArtOptions options;
    bool good = argc >= 1;
    for (int i = 1; good && i < argc; ++i) {
        const bool valued = std::strcmp(argv[i], "--choose-frames") == 0 || std::strcmp(argv[i], "--palette-bytes") == 0;
        // A valued option that comes last has no number after it, matches no other branch and ends
        // in the usage text.
        if (valued && i + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[i + 1], &end, 10);
            // The whole word must be a number, so "12x" fails, and both options share the limit of
            // 768.
            good = *end == 0 && value >= 0 && value <= 768;
            (argv[i][2] == 'c' ? options.ChooseFrames : options.PaletteBytes) = int32_t(value);
            ++i;
        } else if (std::strcmp(argv[i], "--no-movies") == 0) {
            options.Movies = false;
        } else if (std::strcmp(argv[i], "--no-expansion") == 0) {
            options.Expansion = false;
        } else {
            good = false;
        }
    }
    if (!good) {
        std::fprintf(stderr,
                     "usage: kvdata side-art DIR [--choose-frames N] [--palette-bytes N] [--no-movies] "
                     "[--no-expansion]\n");
        return 2;
    }
    std::string error;
    if (!Write_Side_Art(argv[0], options, error)) {
        std::fprintf(stderr, "kvdata side-art: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
