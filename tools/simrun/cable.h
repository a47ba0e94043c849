// The runner's serial game set up as the menus do it: the cable test decides
// who hosts, the set-up dialogs agree on the game (the host presses Enter
// until it starts), and the game plays over the link that stands.
#pragma once

#include <string>

#include "tools/simrun/runner.h"

// The port is COM1 to COM4; false with a reason when no game was agreed.
bool Runner_Cable_Start(const std::string& port, RunnerOptions& options, std::string& error);
// The same over a modem: dial the number, or answer with an empty one.
bool Runner_Serial_Start(const std::string& port, const std::string& number, bool modem, RunnerOptions& options,
                         std::string& error);
// After Runner_Load: the game plays over the serial link.
void Runner_Cable_Connect();
