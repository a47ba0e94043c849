// The endings of the two campaigns: movies, the score screen and, for the
// BadGuy side, the choice of a target on a world map; both close with the
// trailer (when there is one) and the teaser, each after a still picture.
#pragma once

void ZUZ_Campaign_End();
void VUD_Campaign_End();
// The ending of the side's campaign; nothing for any other side.
void Campaign_End(int house);
