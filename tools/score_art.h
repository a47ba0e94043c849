// The score screens' art: their shapes, animations and samples. Every pixel
// tells the frame it belongs to, and every sample is a tone of a length of
// its own, so that tests can tell what a screen showed and played.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mix_writer.h"

struct ScoreShape {
    const char* Name;
    int32_t Width;
    int32_t Height;
    int32_t Frames;
};
// The fetched shapes: TIME, HISCORE1, HISCORE2, LOGOS, BAR3YLW, BAR3RED, CREDS.
const std::vector<ScoreShape>& Score_Shape_List();
// Pixel of frame f of a shape: 1 + f (frames of the bars are f columns wide).
uint8_t Score_Art_Colour(int32_t frame);
// The frame a pixel of this art belongs to; -1 for none.
int32_t Score_Art_Frame(uint8_t pixel);

struct ScoreAnimationArt {
    const char* Name;
    int32_t Frames;
};
// The read animations: S-ZUZIN2.QSA, SCRSCN1.QSA and MLTIPLY3.QSA, 320 x 200.
const std::vector<ScoreAnimationArt>& Score_Animation_List();
// Every pixel of an animation's frame f: 160 + f.
uint8_t Score_Animation_Colour(int32_t frame);

struct ScoreSampleArt {
    const char* Name;
    int32_t Milliseconds;
};
// The fetched samples of the score screen and the hall of fame.
const std::vector<ScoreSampleArt>& Score_Sample_List();

// The shapes and samples (an archive's members) and the animations (files).
bool Make_Score_Art(std::vector<MixMember>& fetched, std::vector<MixMember>& read, std::string& error);

// kvdata score-art ARCHIVE [DIR]: the animations go to DIR, by default the archive's.
int Score_Art_Command(int argc, char** argv);
