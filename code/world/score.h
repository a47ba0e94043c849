// The multiplayer score table: the players of a series of games, their
// games won and the kills of their last four games. The houses fill it when
// a multiplayer game ends; the score screen reads it.
#pragma once

#include <cstdint>

constexpr int SCORE_RECORD_MAX = 8;
constexpr int SCORE_GAME_COLUMNS = 4;

struct MPlayerScore {
    char Name[12];
    int32_t Wins;
    int32_t Kills[SCORE_GAME_COLUMNS];  // -1: the player did not play that game
    int32_t Colour;
};

struct MultiplayerScoreTable {
    MPlayerScore Records[SCORE_RECORD_MAX];
    int32_t Count;
    int32_t Second;
    int32_t GameIndex;  // the column of the current game, 0..3
    int32_t LastWinner;

    // Every record empty, no game played.
    void Reset();
    // The record of the name, found by exact comparison, else a new one (a
    // fresh record while there is room, else the one that sat out the most
    // games in a row, counted back from the last column); null for no name.
    MPlayerScore* Record_For(const char* name);
    // The current game's column, kept inside the table.
    int Column() const;
};

extern MultiplayerScoreTable MPlayerScores;
