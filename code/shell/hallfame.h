// The hall of fame: the seven best mission scores in HALLFAME.DAT, shown at
// the end of the score screen, with the name the player types into the new
// row.
#pragma once

#include <cstdint>

#include "library/timer.h"

class DrawBuffer;

constexpr int HALL_ROWS = 7;
constexpr int HALL_RECORD_SIZE = 20;
constexpr int HALL_FILE_SIZE = HALL_ROWS * HALL_RECORD_SIZE;

struct HallRecord {
    char Name[12];  // at most 11 characters and the end
    int32_t Score;  // 0: an empty row
    int32_t Level;  // the scenario number
};

struct HallTable {
    HallRecord Rows[HALL_ROWS];

    // Rows the bytes do not fill are empty; byte 11 of a name counts as 0.
    void From_Bytes(const uint8_t* bytes, int32_t size);
    void To_Bytes(uint8_t (&bytes)[HALL_FILE_SIZE]) const;
    // Puts the score in the first row it beats (row 7 gives way to any score
    // not above it) with a blank name; answers the row, or 7 when none took it.
    int Insert(int32_t score, int32_t level);
};

// The score at byte 0 and the level at byte 16 of a row's texts.
void Format_Hall_Row(const HallRecord& record, char (&texts)[32]);

class HallOfFame {
public:
    explicit HallOfFame(const char* name) : Name(name) {}

    // The table on disk or in an archive; a file that exists in neither is
    // made on disk with seven empty rows first.
    void Read(HallTable& table) const;
    // Written beside the file and put in its place once whole; a failure
    // leaves the old file as it was and is not reported.
    bool Write(const HallTable& table) const;
    // The score screen's last stage: the score goes in, the rows are shown
    // and the player names the new row.
    void Run(int32_t total, int32_t level, DrawBuffer* picture);

    const char* Name;
};

// The entry cursor under one name being typed; each entry has its own.
class NameCursor {
public:
    void Blink_Name_Cursor(int32_t index, int32_t y);

    int32_t Previous = 0;
    bool Visible = false;
    bool Started = false;
    CountdownTimer Blink;
};

// Returns when Enter was pressed; name holds the typed text (12 bytes).
void Enter_Hall_Of_Fame_Name(char* name, int32_t x, int32_t y, const uint8_t* colours, DrawBuffer* picture);
