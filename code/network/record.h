// The recording: RECORD.BIN's header of the game's settings, and frame by
// frame the player's view and selection and the events that executed;
// writing it during a game and playing a game back from it.
#pragma once

#include <cstdint>

constexpr int RECORD_HEADER_SIZE = 150;

// Writes the header to RecordFile; false when a write fell short.
bool Save_Recording_Header();
// The multiplayer settings first, then the header over them. A header that
// is short or holds a value no game has is refused (false) like a missing
// file, and changes nothing.
bool Load_Recording_Header();
// The events due exactly on this frame and not yet executed.
void Write_Frame_Events();
// The view position and selection: written while recording, read back and
// applied while playing back.
void Step_Recording();
// Process_Events during playback: input that ends it, the CRC of a
// multiplayer recording, the frame's events from the file, execution.
void Playback_Step();

// Whether the game is to record itself (KORVANE_RECORD=1).
bool Recording_Wanted();
