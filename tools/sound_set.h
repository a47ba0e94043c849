// The small sound set of the tests and the demo runs: effects in SOUNDF.MIX
// (weapons and explosions, four variations of a few replies, one .JUV), two
// announcer lines in SPEECF.MIX and four one-second themes with one .VAR in
// SCORES.MIX, every sample a short IMA tone or noise burst.
#pragma once

#include <string>
#include <vector>

#include "tools/mix_writer.h"

std::vector<MixMember> Effect_Set_Members();
std::vector<MixMember> Speech_Set_Members();
std::vector<MixMember> Theme_Set_Members();
// The three archives into DIR (a trailing "/" optional).
bool Write_Sound_Set(const std::string& dir, std::string& error);
// kvdata sounds DIR
int Sounds_Command(int argc, char** argv);
