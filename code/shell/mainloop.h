// The main loop and the front end.
#pragma once

// The hidden special mode: its start-up switch together with SpecialFlags.
bool Hidden_Special_Mode();
