// Writer of QSA animations: each frame a compressed XOR delta from the one
// before, with an optional loop delta back to the first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct QsaAnimationSpec {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    // Width x Height each. Without a first frame of its own, frame 0 is what
    // the target is expected to hold already; no delta is stored for it.
    std::vector<std::vector<uint8_t>> Frames;
    std::vector<uint8_t> Palette;  // 768 bytes, or empty for none
    bool Loop = true;
    bool FirstFrame = true;
    bool XorFirst = false;  // frame 0 XORed onto the target rather than stored
};

struct QsaAnimationFile {
    std::vector<uint8_t> File;
    std::vector<std::vector<uint8_t>> Frames;  // what each frame shows
    int32_t LargestDelta = 0;                  // unpacked
};

bool Make_Qsa_Animation(const QsaAnimationSpec& spec, QsaAnimationFile& animation, std::string& error);

// kvdata qsa FRAMES OUT --size WxH [--at X,Y] [--palette PAL] [--no-loop] [--no-first-frame] [--xor-first]
int Qsa_Command(int argc, char** argv);
