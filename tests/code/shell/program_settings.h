// The KORVANE.INI the program's tests start from: the settings a new game
// directory gets, no intro, and a player's name.
#pragma once

namespace programtest {

inline constexpr const char* SETTINGS =
    "[Options]\r\nResolution=0\r\nVideoBackBuffer=1\r\nHardwareFills=1\r\nCompatibility=0\r\nSocket=\r\n"
    "DestNet=\r\nGameSpeed=4\r\nScrollRate=4\r\nVolume=160\r\nScoreVolume=255\r\n\r\n[Intro]\r\nPlayIntro=No\r\n"
    "\r\n[MultiPlayer]\r\nHandle=Joueur\r\n";

}  // namespace programtest
