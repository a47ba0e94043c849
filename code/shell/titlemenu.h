// The program's main menu: a column of text buttons in a dialog panel over
// the title picture, with the version in the corner.
#pragma once

class ViewPort;

// Answers the entry picked (0 expansion missions, 1 new campaign, 2 Internet
// game, 3 load, 4 multiplayer, 5 preview, 6 leave), 2 for a waiting
// start-game packet of the chat program, -1 once more than timeout ticks
// passed (0: never).
int Title_Menu(unsigned timeout);
