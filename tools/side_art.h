// The side selection's, the endings' and the expansion list's files: the
// emblem animation, the target map and its palette, the samples (each a
// tone of its own length), short movie cards, the expansion marker and a
// few expansion scenarios. Every frame's pixels tell its number.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

constexpr int32_t CHOOSE_FRAMES = 28;
// Every pixel of CHOOSE.QSA's frame f.
uint8_t Choose_Colour(int32_t frame);
// CHOOSE.QSA of 320 x 200 frames, with a palette.
bool Make_Choose_Animation(int32_t frames, std::vector<uint8_t>& file, std::string& error);

// SATSEL.CPS: the target map, quadrants of colours 1 (top left), 2 (bottom
// left), 3 (bottom right) and 4 (top right); with its own palette when asked.
std::vector<uint8_t> Satsel_Pixels();
bool Make_Satsel_Picture(bool with_palette, std::vector<uint8_t>& file);
// SATSEL.PAL: colour i is (i mod 64, 63 - i mod 64, i / 4), cut to bytes.
std::vector<uint8_t> Satsel_Palette(int32_t bytes = 768);

struct SideSample {
    const char* Name;
    int32_t Hertz;
    int32_t Milliseconds;
};
// STRUGGLE, the two selection speeches, the ending's speech and its loop.
const std::vector<SideSample>& Side_Samples();
bool Make_Side_Sample(const SideSample& sample, std::vector<uint8_t>& file, std::string& error);

// The movies of these screens, by name; movie i's frames are all colour
// Movie_Mark(i) and the first byte of its palette is the same value.
const std::vector<std::string>& Side_Movie_Names();
uint8_t Movie_Mark(int32_t index);
// The .VQA and its .VQP of a two-frame card.
bool Make_Card_Movie(uint8_t mark, std::vector<uint8_t>& vqa, std::vector<uint8_t>& vqp, std::string& error);

// Name and text of each expansion scenario: SCG20EA and SCB21EA with a
// list name, SCG22EA without (and shorter than SCG20EA, whose name comes
// late in its head), SCG98EA, and SCG99EA, which is never listed.
std::vector<std::pair<std::string, std::string>> Expansion_Scenarios();

struct SideArtOptions {
    int32_t ChooseFrames = CHOOSE_FRAMES;
    int32_t PaletteBytes = 768;
    bool Movies = true;
    bool Expansion = true;  // EXPAND.DAT and the expansion scenarios
};
// Every file above, loose in the directory.
bool Write_Side_Art(const std::string& directory, const SideArtOptions& options, std::string& error);

// kvdata side-art DIR [--choose-frames N] [--palette-bytes N] [--no-movies] [--no-expansion]
int Side_Art_Command(int argc, char** argv);
