/*
 * Keeps the players of a series of network games in a fixed table and finds or makes the record
 * for a name. A lookup cuts the name to the stored length, scans the used records, then appends,
 * or in a full table overwrites the record with the longest unplayed run at its end. That choice
 * rests on -1 marking a game not played.
 */
#include "code/world/score.h"

#include <cstring>

MultiplayerScoreTable MPlayerScores = {};

namespace {

// At most 11 characters, always terminated.
void Copy_Name(char (&out)[12], const char* name)
{
    size_t at = 0;
    for (; at + 1 < sizeof out && name[at]; ++at) out[at] = name[at];
    for (; at < sizeof out; ++at) out[at] = '\0';
}

void Fresh(MPlayerScore& record, const char* name)
{
    Copy_Name(record.Name, name);
    record.Wins = 0;
    for (int32_t& kills : record.Kills) kills = -1;
    record.Colour = 0;
}

// Games not played in a row, counted back from the last column.
int Unplayed_Run(const MPlayerScore& record)
{
    int run = 0;
    for (int column = SCORE_GAME_COLUMNS - 1; column >= 0 && record.Kills[column] == -1; --column) ++run;
    return run;
}

}  // namespace

void MultiplayerScoreTable::Reset()
{
    for (MPlayerScore& record : Records) Fresh(record, "");
    Count = 0;
    Second = 0;
    GameIndex = 0;
    LastWinner = 0;
}

int MultiplayerScoreTable::Column() const
{
    return GameIndex < 0 ? 0 : GameIndex >= SCORE_GAME_COLUMNS ? SCORE_GAME_COLUMNS - 1 : GameIndex;
}

MPlayerScore* MultiplayerScoreTable::Record_For(const char* name)
{
    if (!name) return nullptr;
    // Names are kept to 11 characters, so a longer one finds its own record.
    char wanted[12];
    Copy_Name(wanted, name);
    // A count outside 0..8 is taken as a full table, so the scans stay inside Records.
    if (Count < 0 || Count > SCORE_RECORD_MAX) Count = SCORE_RECORD_MAX;
    for (int i = 0; i < Count; ++i) {
        if (std::strncmp(Records[i].Name, wanted, sizeof wanted) == 0) return &Records[i];
    }
    if (Count < SCORE_RECORD_MAX) {
        Fresh(Records[Count], wanted);
        return &Records[Count++];
    }
    int oldest = 0;
    for (int i = 1; i < Count; ++i) {
        // Kills of {3, -1, -1, -1} make a run of 3, {-1, -1, -1, 2} a run of 0; a tie stays with
        // the lower index.
        if (Unplayed_Run(Records[i]) > Unplayed_Run(Records[oldest])) oldest = i;
    }
    Fresh(Records[oldest], wanted);
    return &Records[oldest];
}
