// The demo's sounds, synthesised with integer arithmetic only so that two
// builds are byte-identical: every effect file the game names (a noise burst
// for a weapon, a long falling noise for an explosion, a two-tone chirp for
// a reply, a click for the interface), the announcer's lines (a rising pair
// for good news, a falling pair for a warning), a few music loops, and the
// front-end samples of the score screen, the map, the side selection and the
// endings. All are 22,050 Hz 16-bit mono IMA ADPCM in 2,048-byte chunks.
#pragma once

#include <string>
#include <vector>

#include "tools/mix_writer.h"

// The effects archive: 92 .AUD and 60 .V0x files.
std::vector<MixMember> Demo_Effect_Members();
// The 46 announcer lines, each under 50,000 bytes.
std::vector<MixMember> Demo_Speech_Members();
// Themes 2, 3, 14, 34 and 35 as short loops.
std::vector<MixMember> Demo_Theme_Members();
// The samples the score screen, the hall of fame and the campaign map fetch
// from the cached art archive.
std::vector<MixMember> Demo_Screen_Sample_Members();
// The samples the side selection and the endings read whole.
std::vector<MixMember> Demo_Front_End_Sample_Members();
