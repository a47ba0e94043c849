/*
 * Builds three sets of named sound members in memory and writes them as archives into one folder.
 * The member lists pair a file name with a generated tone or noise burst, encoded by one shared
 * helper, and differ only in pitch, length or noise seed. The command checks its argument, then
 * hands the folder to the writer, which builds and writes one archive after another.
 */
#include "tools/sound_set.h"

#include <cstdio>

#include "tools/aud_writer.h"

namespace {

std::vector<uint8_t> Encode(const AudPcm& pcm)
{
    AudWriteOptions options;
    std::vector<uint8_t> file;
    std::string error;
    Write_Aud(pcm, options, file, error);
    return file;
}

std::vector<uint8_t> Tone(int32_t hertz, int32_t milliseconds) { return Encode(Make_Tone(22050, true, false, hertz, milliseconds, 9000)); }

std::vector<uint8_t> Noise(int32_t milliseconds, uint32_t seed)
{
    return Encode(Make_Noise(22050, true, false, milliseconds, 9000, seed));
}

// The weapons, explosions and interface sounds that fire in a battle.
const char* const BattleEffects[] = {
    "BAZOOK1", "BLEEP2",   "BOMB1",    "BUTTON",   "COMCNTR1", "CONSTRU2", "CRUMBLE",  "FLAMER2",  "GUN18",
    "GUN19",   "GUN20",    "GUN5",     "GUN8",     "GUNCLIP1", "HVYDOOR1", "HVYGUN10", "ION1",     "MGUN11",
    "MGUN2",   "NUKEMISL", "NUKEXPLO", "BEAMRAY1", "BEAMPOWR", "POWRDN1",  "VRKGUN2",  "ROCKET1",  "ROCKET2",
    "SAMMOTR2", "SCOLD2",  "SIDBAR1C", "SIDBAR2C", "SQUISH2",  "TNKFIRE2", "TNKFIRE3", "TNKFIRE4", "TNKFIRE6",
    "TONE15",  "TONE16",   "TONE2",    "TONE5",    "TOSS",     "TRANS1",   "TREEBRN1", "TURRFIR5", "XPLOBIG4",
    "XPLOBIG6", "XPLOBIG7", "XPLODE",  "XPLOS",    "XPLOSML2", "CASHTURN",
};
// Replies with four variations, each a step higher.
const char* const Replies[] = {"2DANGR1", "ACKNO", "AFFIRM1", "AWAIT1", "REPORT1", "UNIT1", "VEHIC1", "YESSIR1"};

}  // namespace

std::vector<MixMember> Effect_Set_Members()
{
    std::vector<MixMember> members;
    // The seed rises with the position in the list: BAZOOK1 gets 1 and BLEEP2 gets 2. Inserting a
    // name therefore changes the noise of those after it.
    uint32_t seed = 1;
    for (const char* name : BattleEffects) members.push_back({std::string(name) + ".AUD", Noise(80, seed++)});
    for (const char* name : Replies) {
        for (int v = 0; v < 4; ++v) {
            // Variation 2 of ACKNO becomes ACKNO.V02 at 400 + 200 = 600 hertz.
            members.push_back({std::string(name) + ".V0" + char('0' + v), Tone(400 + 100 * v, 120)});
        }
    }
    members.push_back({"BAZOOK1.JUV", Tone(1500, 80)});
    return members;
}

std::vector<MixMember> Speech_Set_Members()
{
    // A high line for good news, a low one for a warning.
    return {{"REINFOR1.AUD", Tone(750, 500)}, {"BASEATK1.AUD", Tone(350, 700)}};
}

std::vector<MixMember> Theme_Set_Members()
{
    return {{"CHRG226M.AUD", Tone(220, 1000)},
            {"CREP226M.AUD", Tone(262, 1000)},
            {"HEART.AUD", Tone(330, 1000)},
            {"HEART.VAR", Tone(349, 1000)},
            {"WIN1.AUD", Tone(392, 1000)}};
}

bool Write_Sound_Set(const std::string& dir, std::string& error)
{
    // The empty test comes first because back() needs a non-empty string. An empty folder stays
    // empty, giving plain relative names, while "out" becomes "out/".
    const std::string base = dir.empty() || dir.back() == '/' ? dir : dir + "/";
    // The && chain stops at the first failed write, so error keeps that failure's text.
    return Write_Mix(base + "SOUNDF.MIX", Effect_Set_Members(), error) &&
           Write_Mix(base + "SPEECF.MIX", Speech_Set_Members(), error) &&
           Write_Mix(base + "SCORES.MIX", Theme_Set_Members(), error);
}

int Sounds_Command(int argc, char** argv)
{
    if (argc < 1) {
        std::fprintf(stderr, "kvdata sounds: a folder is needed\n");
        return 2;
    }
    std::string error;
    if (!Write_Sound_Set(argv[0], error)) {
        std::fprintf(stderr, "kvdata sounds: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
