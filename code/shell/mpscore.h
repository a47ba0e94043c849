// The score screen after every multiplayer game: each player's games won
// and the kills of the last three games, over an animated background.
#pragma once

#include <cstdint>

// The font colour sets of the six player colours and of the closing message.
extern const uint8_t MultiplayerScoreColours[7][16];

void Multiplayer_Score_Screen();
