/*
 * Keeps a small table of best scores, and runs the screen stage that shows it and takes a name.
 * The table is read from its file into fixed records, the new score is inserted, and the rows are
 * typed out as animations handed to the score screen's list. If the score won a row, the player
 * edits that row's name in place and the table is written back; otherwise the stage waits for a
 * key. The animations point into the table and the row texts, so they are removed before those go
 * out of scope.
 */
#include "code/shell/hallfame.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "code/shell/options.h"
#include "code/shell/score.h"
#include "code/shell/scoreanim.h"
#include "library/gamefile.h"
#include "library/keyboard.h"
#include "library/video/drawbuff.h"
#include "platform/file.h"
#include "platform/timer.h"

namespace {

// The file holds numbers low byte first, whatever the machine's own order: 10 27 00 00 reads as
// 0x2710, or 10000. Widening to unsigned before the shift keeps a high top byte out of the sign
// bit.
int32_t Read_Int(const uint8_t* at)
{
    return int32_t(uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24);
}

void Write_Int(uint8_t* at, int32_t value)
{
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(uint32_t(value) >> (8 * i));
}

// A successful add hands the animation over to the list; a negative answer leaves it owned here,
// so it is deleted. The text must stay alive as long as the animation does.
void Type_Text(const char* text, int32_t x, int32_t y, const uint8_t* colours)
{
    ScoreAnimation* typed = new (std::nothrow) ScoreTypedText(x, y, text, colours);
    if (typed && Add_Score_Animation(typed) < 0) delete typed;
}

void Wait_For_Typing()
{
    // At least one delay step runs before ScoreTyping is tested.
    do {
        Animated_Delay(1);
    } while (ScoreTyping);
}

// The name's cell at index i: blank on the pictures, colour 12 on the text page.
void Erase_Cell(int32_t x, int32_t y, int32_t i, DrawBuffer* picture)
{
    // Cells are 6 pixels apart, and the text page has twice the scale: with x 19, index 3 starts
    // at 37 on the pictures and at 74 on the text page.
    const int32_t left = x + 6 * i;
    if (ScoreWorkPage) ScoreWorkPage->Fill_Rect(int16_t(left), int16_t(y), int16_t(left + 6), int16_t(y + 6), 0);
    if (picture) picture->Fill_Rect(int16_t(left), int16_t(y), int16_t(left + 6), int16_t(y + 6), 0);
    if (ScoreTextPage) {
        ScoreTextPage->Fill_Rect(int16_t(2 * left), int16_t(2 * y), int16_t(2 * left + 12), int16_t(2 * y + 12), 12);
    }
}

}  // namespace

void HallTable::From_Bytes(const uint8_t* bytes, int32_t size)
{
    uint8_t all[HALL_FILE_SIZE] = {};
    // Only whole records count; a cut one is an empty row.
    const int32_t whole = size <= 0 ? 0 : (size < HALL_FILE_SIZE ? size : HALL_FILE_SIZE) / HALL_RECORD_SIZE;
    // A file of 50 bytes gives two whole records, 40 bytes; the zeros in the rest of the array
    // make the other rows empty.
    if (bytes && whole > 0) std::memcpy(all, bytes, size_t(whole * HALL_RECORD_SIZE));
    for (int r = 0; r < HALL_ROWS; ++r) {
        const uint8_t* at = all + r * HALL_RECORD_SIZE;
        std::memcpy(Rows[r].Name, at, 11);
        Rows[r].Name[11] = '\0';
        Rows[r].Score = Read_Int(at + 12);
        Rows[r].Level = Read_Int(at + 16);
    }
}

// A record is the name in bytes 0 to 11, the score in 12 to 15 and the level in 16 to 19. Clearing
// first leaves no stray bytes in the file.
void HallTable::To_Bytes(uint8_t (&bytes)[HALL_FILE_SIZE]) const
{
    std::memset(bytes, 0, sizeof bytes);
    for (int r = 0; r < HALL_ROWS; ++r) {
        uint8_t* at = bytes + r * HALL_RECORD_SIZE;
        std::memcpy(at, Rows[r].Name, 11);
        at[11] = 0;
        Write_Int(at + 12, Rows[r].Score);
        Write_Int(at + 16, Rows[r].Level);
    }
}

int HallTable::Insert(int32_t score, int32_t level)
{
    // Zeroing the last score lets the search below stop there. With 100 in the last row, a score
    // of 50 turns it into 0 and takes row index 6. A score of 0 still finds no row, since a row
    // holding 0 is not beaten.
    if (score <= Rows[HALL_ROWS - 1].Score) Rows[HALL_ROWS - 1].Score = 0;
    int row = 0;
    while (row < HALL_ROWS && Rows[row].Score >= score) ++row;
    if (row == HALL_ROWS) return row;
    // Moving from the bottom up copies each row before it is overwritten; the last one drops out.
    // Equal scores stay above the new one.
    for (int r = HALL_ROWS - 1; r > row; --r) Rows[r] = Rows[r - 1];
    std::memset(Rows[row].Name, ' ', 11);
    Rows[row].Name[11] = '\0';
    Rows[row].Score = score;
    Rows[row].Level = level;
    return row;
}

// The two halves of the buffer are separate strings of 16 bytes, enough for the longest 32-bit
// number, so one array per row serves two animations.
void Format_Hall_Row(const HallRecord& record, char (&texts)[32])
{
    std::snprintf(texts, 16, "%d", record.Score);
    // Levels from 20 on are the expansion missions.
    if (record.Level < 20) {
        std::snprintf(texts + 16, 16, "%d", record.Level);
    } else {
        std::snprintf(texts + 16, 16, "**");
    }
}

void HallOfFame::Read(HallTable& table) const
{
    table.From_Bytes(nullptr, 0);
    GameFile file(Name);
    if (!file.Exists_Anywhere()) {
        Write(table);
        return;
    }
    uint8_t bytes[HALL_FILE_SIZE] = {};
    int32_t got = 0;
    if (file.Open(1)) {
        got = file.Read(bytes, HALL_FILE_SIZE);
        file.Close();
    }
    // A failed open or read counts as no bytes, which gives an empty table.
    table.From_Bytes(bytes, got < 0 ? 0 : got);
}

// HALLFAME.DAT is written through HALLFAME.TMP. A name whose stem is longer than 59 characters
// does not fit the buffer and is refused before any file is touched.
bool HallOfFame::Write(const HallTable& table) const
{
    char temporary[64];
    const char* dot = std::strrchr(Name, '.');
    const int stem = int(dot ? dot - Name : std::strlen(Name));
    if (std::snprintf(temporary, sizeof temporary, "%.*s.TMP", stem, Name) >= int(sizeof temporary)) return false;
    uint8_t bytes[HALL_FILE_SIZE];
    table.To_Bytes(bytes);
    const int handle = platform::File_Open(temporary, platform::FILE_WRITE);
    if (handle < 0) return false;
    const bool whole = platform::File_Write(handle, bytes, HALL_FILE_SIZE) == HALL_FILE_SIZE;
    const bool closed = platform::File_Close(handle) == 1;
    // The rename comes only after a full write and a good close, so a partly written file never
    // takes the real name.
    if (!whole || !closed || !platform::File_Rename(temporary, Name)) {
        platform::File_Delete(temporary);
        return false;
    }
    return true;
}

void HallOfFame::Run(int32_t total, int32_t level, DrawBuffer* picture)
{
    HallTable table;
    Read(table);
    const int row = table.Insert(total, level);
    const uint8_t* colours = ScoreColours[2];
    char texts[HALL_ROWS][32] = {};
    for (int r = 0; r < HALL_ROWS; ++r) {
        const int32_t y = 120 + 8 * r;
        Type_Text(table.Rows[r].Name, 19, y, colours);
        // An empty row types only its name and adds no pause.
        if (table.Rows[r].Score != 0) {
            Format_Hall_Row(table.Rows[r], texts[r]);
            Type_Text(texts[r], 109, y, colours);
            Type_Text(texts[r] + 16, 91, y, colours);
            Animated_Delay(13);
        }
    }
    Wait_For_Typing();
    // Keys pressed while the rows were being typed must not end up in the name.
    Keyboard::Clear();
    if (row < HALL_ROWS) {
        Enter_Hall_Of_Fame_Name(table.Rows[row].Name, 19, 120 + 8 * row, colours, picture);
        Write(table);
    } else {
        ScoreAnimation* typed = new (std::nothrow) ScoreTypedText(145, 190, 577, ScoreColours[3]);
        if (typed && Add_Score_Animation(typed) < 0) delete typed;
        Wait_For_Key_Cycling();
    }
    // The texts read the table and the row texts: none may outlive them.
    for (ScoreAnimation*& slot : ScoreObjs) {
        if (dynamic_cast<ScoreTypedText*>(slot)) {
            delete slot;
            slot = nullptr;
        }
    }
}

// Meant to be called on every pass of the entry loop. A move first wipes the line under the old
// cell, then starts the new one hidden; the state flips each time the 5 ticks run out.
void NameCursor::Blink_Name_Cursor(int32_t index, int32_t y)
{
    if (!Started) {
        Started = true;
        Blink.Set(5);
    }
    // The left edge 19 is fixed here and matches the x that Run passes; a name entered at another
    // x would not line up with its cursor.
    auto draw = [&](int32_t at, bool shown) {
        if (ScoreWorkPage) {
            ScoreWorkPage->Draw_Line(6 * at + 19, y + 7, 6 * at + 24, y + 7, shown ? 10 : 0);
        }
        if (ScoreTextPage) {
            ScoreTextPage->Fill_Rect(int16_t(12 * at + 38), int16_t(2 * y + 14), int16_t(12 * at + 48),
                                     int16_t(2 * y + 15), shown ? 10 : 12);
        }
    };
    if (index != Previous) {
        draw(Previous, false);
        Previous = index;
        Visible = false;
    }
    draw(index, Visible);
    if (Blink.Time_Left() == 0) {
        Visible = !Visible;
        Blink.Set(5);
    }
}

void Enter_Hall_Of_Fame_Name(char* name, int32_t x, int32_t y, const uint8_t* colours, DrawBuffer* picture)
{
    if (!name) return;
    if (picture && ScoreWorkPage) ScoreWorkPage->Blit(*picture, 0, 0, 0, 0, 320, 200, 0);
    const ScoreSample keystroke = Fetch_Score_Sample("KEYSTROK.AUD");
    NameCursor cursor;
    int32_t i = 0;
    for (;;) {
        cursor.Blink_Name_Cursor(i, y);
        Score_Present(false);
        platform::Clock_Idle();
        if (!Keyboard::Check()) continue;
        const KeyCode word = Keyboard::Get();
        // In the last cell, whatever is queued behind this key is thrown away.
        if (i == 10) Keyboard::Clear();
        if (word & KEY_RELEASE_BIT) continue;
        const KeyCode key = Keyboard::Key_To_Char(word);
        int character = int(key);
        if (key == (KEY_VK_BIT | 0x08)) {
            // A full field's last character is overwritten, not removed.
            if (i == 10 && name[10] != '\0' && name[10] != ' ') {
                character = ' ';
            } else {
                if (i > 0) {
                    --i;
                    name[i] = '\0';
                    Erase_Cell(x, y, i, picture);
                }
                continue;
            }
        } else if (key == (KEY_VK_BIT | 0x0D)) {
            return;
        }
        if (character >= 'a' && character <= 'z') character -= 'a' - 'A';
        if (character != ' ' && (character < 0x21 || character > 0x7E)) continue;
        Erase_Cell(x, y, i, picture);
        name[i] = char(character);
        // The index never passes 10, so this terminator lands at byte 11 at the latest, the end of
        // the 12-byte name.
        name[i + 1] = '\0';
        Play_Score_Sample(keystroke, 255);
        char glyph[2] = {char(character), '\0'};
        ScoreAnimation* zoom = new (std::nothrow) ScoreZoomCharacter(glyph, x + 6 * i, y, colours);
        if (zoom && Add_Score_Animation(zoom) < 0) {
            delete zoom;
            zoom = nullptr;
        }
        while (Score_Animation_Live(zoom)) Animated_Delay(1);
        // The index stops at 10, so further typing replaces the eleventh character.
        if (i < 10) ++i;
    }
}
