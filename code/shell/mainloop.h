// The main game function: the start-up once, then the front end chooses a
// game and its frames run until it ends, until the player quits.
#pragma once

void Main_Loop();

// The hidden special mode: its start-up switch together with SpecialFlags.
bool Hidden_Special_Mode();
