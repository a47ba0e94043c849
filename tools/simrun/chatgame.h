// The runner's Internet game set up by the chat program: it waits for the
// start-game text, takes the address, role and settings from it, and after
// the game reports the statistics and hands control back.
#pragma once

#include <string>

#include "tools/simrun/runner.h"

// Fills the options and the link text ("inet ADDRESS server|client");
// false with a reason when no usable spawn text came within the seconds.
bool Runner_Chat_Spawn(RunnerOptions& options, std::string& link, int seconds, std::string& error);
// Before the first frame.
void Runner_Chat_Begin();
// After the last frame: the statistics and the return to the chat program.
void Runner_Chat_End();
