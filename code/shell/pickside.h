// The side selection of a new campaign: the two emblems animate while a
// struggle sound repeats, a click on a half chooses that side, its speech
// plays, the animation runs on to its frame and its preview movie follows.
#pragma once

struct MoviePlayer;

// Leaves the side chosen (0 GoodGuy, 1 BadGuy) in ChosenHouse and ScenarioSide.
void Pick_Side_Screen();

// A movie player opened on the named movie with the player's configuration,
// with sound unless it is switched off or there is no device; none when the
// movie does not open.
MoviePlayer* Open_Movie(const char* name);
