/*
 * Turns effect and announcer numbers into file names and starts their samples. An effect placed on
 * the map gets its volume and pan in Play_Effect_At, passes to Play_Effect, and plays at once from
 * the mix archives. Speech takes two steps: Say fills a one-line queue, and Process_Speech, which
 * has to be called regularly, loads that line into the shared buffer and starts it. Both routes
 * end in Start_Watched, which also tells the watcher.
 */
#include "code/shell/effects.h"

#include <cstdio>
#include <cstdlib>

#include "code/interface/mouse.h"
#include "code/shell/pending.h"
#include "code/world/coord.h"
#include "code/shell/options.h"
#include "library/gamefile.h"
#include "library/globals.h"
#include "library/mix.h"
#include "library/sound/sound.h"

uint8_t SpeechBuffer[SPEECH_BUFFER_SIZE];
uint8_t SpeechLoaded = 255;
int32_t SpeechLength = 0;
uint8_t SpeechQueued = 255;
SoundWatch SoundWatchers{};

namespace {

// The kind decides which file extensions an effect may use, see Effect_File_Name.
enum EffectKind : uint8_t { EFFECT_PLAIN = 0, EFFECT_ALTERNATE = 1, EFFECT_VARIATIONS = 2 };

// The position is the effect number. Kind_Of_Effect and Effect_Priority test ranges of these
// positions, so a name inserted in the middle shifts both. BLEEP2 stands here twice, as 34 and
// 103, with a different kind and priority each time.
const char* const EffectNames[EFFECT_COUNT] = {
    "BOMBIT1",  "CMON1",    "GOTIT1",   "KEEPEM1",  "LAUGH1",   "LEFTY1",   "NOPRBLM1", "ONIT1",    "VRKYELL1",
    "ROKROLL1", "TUFFGUY1", "YEAH1",    "YES1",     "YO1",      "GIRLOKAY", "GIRLYEAH", "GUYOKAY1", "GUYYEAH1",
    "2DANGR1",  "ACKNO",    "AFFIRM1",  "AWAIT1",   "MOVOUT1",  "NEGATV1",  "NOPROB",   "READY",    "REPORT1",
    "RITWAWA",  "ROGER",    "UGOTIT",   "UNIT1",    "VEHIC1",   "YESSIR1",  "BAZOOK1",  "BLEEP2",   "BOMB1",
    "BUTTON",   "COMCNTR1", "CONSTRU2", "CRUMBLE",  "FLAMER2",  "GUN18",    "GUN19",    "GUN20",    "GUN5",
    "GUN8",     "GUNCLIP1", "HVYDOOR1", "HVYGUN10", "ION1",     "MGUN11",   "MGUN2",    "NUKEMISL", "NUKEXPLO",
    "BEAMRAY1", "BEAMPOWR", "POWRDN1",  "VRKGUN2",  "ROCKET1",  "ROCKET2",  "SAMMOTR2", "SCOLD2",   "SIDBAR1C",
    "SIDBAR2C", "SQUISH2",  "TNKFIRE2", "TNKFIRE3", "TNKFIRE4", "TNKFIRE6", "TONE15",   "TONE16",   "TONE2",
    "TONE5",    "TOSS",     "TRANS1",   "TREEBRN1", "TURRFIR5", "XPLOBIG4", "XPLOBIG6", "XPLOBIG7", "XPLODE",
    "XPLOS",    "XPLOSML2", "NUYELL1",  "NUYELL3",  "NUYELL4",  "NUYELL5",  "NUYELL6",  "NUYELL7",  "NUYELL10",
    "NUYELL11", "NUYELL12", "YELL1",    "MYES1",    "MCOMND1",  "MHELLO1",  "MHMMM1",   "MPLAN3",   "MCOURSE1",
    "MYESYES1", "MDAVEZ1",  "MTHANKS1", "CASHTURN", "BLEEP2",   "DINOMOUT", "DINOYES",  "DINOATK1", "DINODIE1",
};

const char* const SpeechNames[SPEECH_COUNT] = {
    "ACCOM1",   "FAIL1",    "BLDG1",    "CONSTRU1", "UNITREDY", "NEWOPT1",  "DEPLOY1",  "ZUZDEAD1",
    "VUDDEAD1", "CIVDEAD1", "NOCASH1",  "BATLCON1", "REINFOR1", "CANCEL1",  "BLDGING1", "LOPOWER1",
    "NOPOWER1", "MOCASH1",  "BASEATK1", "INCOME1",  "ENEMYA",   "NUKE1",    "NOBUILD1", "PRIBLDG1",
    "VUDCAPT1", "ZUZCAPT1", "IONCHRG1", "IONREDY1", "NUKAVAIL", "NUKLNCH1", "UNITLOST", "STRCLOST",
    "NEEDHARV", "SELECT1",  "AIRREDY1", "NOREDY1",  "TRANSSEE", "TRANLOAD", "ENMYAPP1", "SILOS1",
    "ONHOLD1",  "REPAIR1",  "ESTRUCX",  "GSTRUC1",  "NSTRUC1",  "ENMYUNIT",
};

EffectKind Kind_Of_Effect(int effect)
{
    // These ranges run from 2DANGR1 to YESSIR1 and from BAZOOK1 to XPLOSML2. Numbers outside both,
    // even invalid ones, count as plain.
    if (effect >= 18 && effect <= 32) return EFFECT_VARIATIONS;
    if (effect >= 33 && effect <= 82) return EFFECT_ALTERNATE;
    return EFFECT_PLAIN;
}

// The priority at full volume, before Play_Effect scales it down. The tests run upwards, so each
// relies on the ones before it having failed. The highest value, 20, stays far below the 254 that
// speech is started with.
int Effect_Priority(int effect)
{
    if (effect <= 17) return 20;
    if (effect <= 32) return 10;
    if (effect <= 82) {
        if (effect == 37 || effect == 38 || effect == 72) return 10;
        if ((effect >= 40 && effect <= 45) || effect == 81) return 4;
        if (effect == 47 || (effect >= 77 && effect <= 79) || effect == 82) return 5;
        if (effect == 69 || effect == 70) return 0;
        return 1;
    }
    if (effect == 92 || effect == 102) return 1;
    return 10;
}

// The effects volume of the options; 0 silences effects and speech alike.
bool Sound_Allowed() { return Audio_Available && Options.Volume != 0; }

int Start_Watched(const char* file, const void* sample, int priority, int volume, int pan, int32_t loaded)
{
    // The sample starts before the watcher is called, so that the watcher can be given the handle.
    const int handle = Start_Sample(sample, priority, volume, pan, loaded);
    if (SoundWatchers.Sample_Started) SoundWatchers.Sample_Started(file, volume, pan, priority, handle);
    return handle;
}

}  // namespace

const char* Effect_File_Name(int effect, int variation)
{
    // One buffer serves all calls: the next call overwrites the name, so a caller that keeps it
    // must copy it. Eight letters, a four-character extension and the terminator need 13 bytes.
    static char name[16];
    name[0] = '\0';
    if (effect < 0 || effect >= EFFECT_COUNT) return name;
    const char* extension = ".AUD";
    const EffectKind kind = Kind_Of_Effect(effect);
    if (kind == EFFECT_ALTERNATE && (SpecialFlags & 0x400)) {
        extension = ".JUV";
    } else if (kind == EFFECT_VARIATIONS) {
        const bool odd = (std::abs(variation) & 1) != 0;
        // Sign and parity pick the file: -1 gives .V00, 1 gives .V01, -2 gives .V02, and 0 or 2
        // gives .V03.
        extension = variation < 0 ? (odd ? ".V00" : ".V02") : (odd ? ".V01" : ".V03");
    }
    std::snprintf(name, sizeof name, "%s%s", EffectNames[effect], extension);
    return name;
}

int Play_Effect(int effect, int volume, int variation, int pan)
{
    // Numbers past the table are none, like 255.
    if (effect < 0 || effect >= EFFECT_COUNT || !Sound_Allowed()) return -1;
    const char* file = Effect_File_Name(effect, variation);
    void* sample = nullptr;
    int32_t size = 0;
    // The sample is used where the archive holds it, so nothing is allocated or freed here.
    if (!MixArchive::Member_Offset(file, &sample, nullptr, nullptr, &size) || !sample) return -1;
    // Quiet sounds lose priority, rounded to the nearest: a base of 20 stays 20 at volume 255 but
    // becomes (25 * 20 + 128) / 256 = 2 at volume 25.
    const int priority = (volume * Effect_Priority(effect) + 128) / 256;
    return Start_Watched(file, sample, priority, volume, pan, size);
}

int Play_Effect_At(int effect, Coord at, int variation)
{
    // The watcher hears of every request, including those dropped just below.
    if (SoundWatchers.Effect_Asked) SoundWatchers.Effect_Asked(effect, at, variation);
    if (effect < 0 || effect >= EFFECT_COUNT || !Sound_Allowed()) return -1;
    int volume = 255;
    int pan = 0;
    const CellIndex cell = Coord_Cell(at);
    // A sound without a place, or in a cell within view, keeps full volume and the middle pan.
    if (at != 0 && !MapScreen.In_View(cell)) {
        const CellIndex corner = Coord_Cell(MapScreen.TacticalCoord);
        int distance = Map::Cells_Apart(cell, corner);
        if (distance > 64) distance = 64;
        // Each cell of distance from the view's corner takes off 4, and the rest is halved. At 10
        // cells that gives (255 - 40) / 2 = 107. At 64 the fall of 256 is capped to 255, and the
        // floor of 25 keeps the sound audible.
        const int fall = distance * 256 / 64;
        volume = (255 - (fall < 255 ? fall : 255)) / 2;
        if (volume < 25) volume = 25;
        const int32_t width = MapScreen.TacLeptonWidth;
        // A cell is 256 leptons wide, so a view of 5120 leptons is 20 cells and its centre lies 10
        // cells right of the corner.
        const int centre = Cell_X(corner) + ((width + 128) / 256) / 2;
        const int dx = Cell_X(cell) - centre;
        // Cells no further sideways than half the view stay in the middle. Beyond that the pan
        // grows with the distance: 12 cells give 24576, and from 16 cells on it is clamped to
        // full.
        if (std::abs(dx) > (width / 2 + 128) / 256) {
            int32_t side = int32_t(dx) * 32768 / 16;
            pan = side < -32767 ? -32767 : (side > 32767 ? 32767 : int(side));
        }
    }
    const int scaled = (volume * int(Options.Volume) + 128) / 256;
    return Play_Effect(effect, scaled < 255 ? scaled : 255, variation, pan);
}

void Say(int line)
{
    if (SoundWatchers.Speech_Asked) SoundWatchers.Speech_Asked(line);
    // A valid line lies below 46, so it fits the byte and cannot be mistaken for the empty mark
    // 255.
    if (line < 0 || line >= SPEECH_COUNT || !Sound_Allowed()) return;
    // A queued line is never replaced.
    if (SpeechQueued == 255) SpeechQueued = uint8_t(line);
}

void Process_Speech()
{
    // The buffer must not be refilled while the sound system still reads from it.
    if (!Sound_Allowed() || Sample_Busy(SpeechBuffer)) return;
    if (SpeechQueued == 255) return;
    const int line = SpeechQueued;
    // The queue is emptied before the file is tried, so a line that cannot be read is dropped and
    // not tried again on each call.
    SpeechQueued = 255;
    char file[16];
    std::snprintf(file, sizeof file, "%s.AUD", SpeechNames[line]);
    // A line said twice in a row is replayed from the buffer without touching the file.
    if (line != SpeechLoaded) {
        // The buffer is being overwritten: whatever it held is gone.
        SpeechLoaded = 255;
        SpeechLength = 0;
        GameFile speech(file);
        if (!speech.Open()) return;
        const int32_t read = speech.Read(SpeechBuffer, SPEECH_BUFFER_SIZE);
        speech.Close();
        // SpeechLoaded is still 255 here, so the next request for this line reads the file again.
        if (read <= 0) return;
        SpeechLength = read;
        SpeechLoaded = uint8_t(line);
    }
    // The bytes actually read bound the sample, whatever its header claims.
    Start_Watched(file, SpeechBuffer, 254, int(Options.Volume), 0, SpeechLength);
}

void Hush()
{
    // The buffer's contents stay valid, so the same line can start again later without a read.
    SpeechQueued = 255;
    Halt_Sample_Playing(SpeechBuffer);
}

bool Saying()
{
    // Serving the queue here lets a caller simply loop on Saying until the line is over.
    Process_Speech();
    return SpeechQueued != 255 || Sample_Busy(SpeechBuffer);
}
