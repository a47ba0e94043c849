// The keys of a game once the screen has had them: the messages to the
// other players (opening the line, typing, sending it in pieces) and the
// battlefield's keyboard commands. Orders never act here: they go out as
// events, so that every machine carries them out on the same frame.
#pragma once

#include <cstdint>

#include "code/network/ipxaddr.h"
#include "library/keyboard.h"

// Where the message being typed goes; the broadcast address is every player.
extern IpxAddress MessageTarget;

// Modifier modes of the team and bookmark keys.
enum KeyMode : int { KEY_MODE_NONE = 0, KEY_MODE_SHIFT = 1, KEY_MODE_CTRL = 2, KEY_MODE_ALT = 3 };

// Sets key to 0 when it used it up.
void Process_Game_Key(KeyCode& key);
void Handle_Message_Keys(KeyCode& key);
// Team 0-8 for the keys 1 to 9; -1 (the key 0) is no team.
void Team_Key(int team, int mode);
void Bookmark_Key(int bookmark, int mode);

// A message goes out in pieces of this many characters, numbered from
// MESSAGE_FIRST_PIECE, each with the checksum of the whole text.
constexpr int MESSAGE_PIECE_SIZE = 23;
constexpr uint16_t MESSAGE_FIRST_PIECE = 0xFACE;
