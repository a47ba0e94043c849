// The campaign score screen: the mission's score worked out from the houses'
// counters, counted up over the side's picture with the tallies, and the
// hall of fame that takes the player's name.
#pragma once

#include <cstdint>

// The twelve 32-bit words of ScoreRecord, by name, read and written in
// little-endian order in its 48 bytes.
enum ScoreWord : int {
    SCORE_WORD_0 = 0,
    SCORE_BADGUY_UNITS_LOST = 1,
    SCORE_GOODGUY_UNITS_LOST = 2,
    SCORE_NEUTRAL_UNITS_LOST = 3,
    SCORE_BADGUY_BUILDINGS_LOST = 4,
    SCORE_GOODGUY_BUILDINGS_LOST = 5,
    SCORE_NEUTRAL_BUILDINGS_LOST = 6,
    SCORE_BADGUY_HARVESTED = 7,
    SCORE_GOODGUY_HARVESTED = 8,
    SCORE_WORD_9 = 9,
    SCORE_MISSION_TIME = 10,
    SCORE_WORD_11 = 11,
};
int32_t Score_Word(int word);
void Set_Score_Word(int word, int32_t value);

// What the score is made of: the house counters and the scenario's level.
struct ScoreInputs {
    int64_t Survivors = 0;
    int32_t GoodGuyUnitsLost = 0;
    int32_t GoodGuyBuildingsLost = 0;
    int32_t Money = 0;  // stored money + credits
    int32_t Harvested = 0;
    int32_t InitialCredits = 0;
    int32_t BuildLevel = 0;
    int32_t MissionTime = 0;
};
struct ScoreResult {
    int32_t Leadership;
    int32_t Economy;
    int32_t Total;
    int32_t Minutes;
};
// Counters a saved game brings below 0 count as 0; the total stays in 32 bits.
ScoreResult Compute_Score(const ScoreInputs& inputs);

// Copies the house counters into ScoreRecord and answers what the score is
// made of, for the player's side (0 GoodGuy, 1 BadGuy).
ScoreInputs Gather_Score(int side);

// The 16-entry font colour sets of the score screens.
extern const uint8_t ScoreColours[4][16];

// Runs the whole screen after a won mission; nothing in the hidden special mode.
void Show_Score_Screen();
