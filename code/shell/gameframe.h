// One frame of a running game: input, the logic, the events of the lock
// step, the end of a mission, and the wait for the frame's time with the
// palette's colour effects; and Call_Back, the service every wait loop of
// the program runs. The logic step is the same for the program and the
// simulation runner, in the same three places of a frame.
#pragma once

#include <cstdint>

#include "library/timer.h"

class IpxAddress;

// The frame's length in ticks, and the work part of it.
extern CountdownTimer FrameTimer;
extern TickTimer FrameWorkTimer;
// The direction of the pulse of colour 255.
extern bool PulseRising;

// The shared logic step: the ground layer resorted and the logic pass;
// then, after the events, the start-of-scenario countdown; last, the frame
// counter.
void Game_Logic_Frame();
void Game_Countdown_Frame();
void Game_Frame_Counted();

// True when the game is over (GameActive 0 after the frame).
bool Run_Game_Frame();
void Wait_For_Next_Frame();
// The ticks a frame lasts now.
int32_t Frame_Ticks();
// The player's keys and mouse through the screen object, and its repaint.
void Frame_Input();
// True when it installed an altered GamePalette.
bool Animate_Palette();
// The body of the library's Call_Back slot: music, speech, the network's
// lobby packets, the serial link.
void Game_Call_Back();
// One lobby packet of the global channel taken during a game: a sign-off
// drops the sender's connections, a message is shown, the rest is answered.
void Handle_Lobby_Packet(const uint8_t* packet, int32_t length, const IpxAddress& sender);
