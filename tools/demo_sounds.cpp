/*
 * Synthesises the demo's sounds from triangle waves and seeded noise. Tone, Chord and Burst append
 * samples to a Pcm; Into then encodes what has gathered there as one named archive member and
 * empties the Pcm for the next file. The effects, speech and theme lists give each index its own
 * slot and its own Pcm inside For_Each_Index and join the slots in list order afterwards, so the
 * result doesn't depend on which index finishes first. The two short sample lists are made one
 * file after another with a single Pcm.
 */
#include "tools/demo_sounds.h"

#include <cstdint>
#include <iterator>

#include "tools/aud_writer.h"
#include "tools/parallel.h"

namespace {

constexpr int32_t RATE = 22050;

// PCM built sample by sample in 16-bit mono.
class Pcm {
public:
    void Add(int32_t sample)
    {
        // The clamp has to come before the split into bytes: 40000 cut to 16 bits would read back
        // as -25536, a click instead of a flattened peak.
        if (sample > 32767) sample = 32767;
        if (sample < -32768) sample = -32768;
        // Low byte first, so -2 is stored as FE FF.
        Bytes.push_back(uint8_t(sample & 0xFF));
        Bytes.push_back(uint8_t((sample >> 8) & 0xFF));
    }
    // Appends another Pcm's samples unchanged. The other must not be this same object, since a
    // vector can't insert a range of its own elements.
    void Add(const Pcm& other) { Bytes.insert(Bytes.end(), other.Bytes.begin(), other.Bytes.end()); }
    // Closes the sound gathered so far: encodes it with the default options and appends it to
    // members under the given name. One call adds one member, which the callers that take front()
    // of a slot rely on.
    std::vector<MixMember>& Into(std::vector<MixMember>& members, const std::string& name)
    {
        AudPcm pcm;
        pcm.Bytes = std::move(Bytes);
        AudWriteOptions options;
        std::vector<uint8_t> file;
        std::string error;
        Write_Aud(pcm, options, file, error);
        members.push_back({name, std::move(file)});
        // A moved-from vector has no specified content, so it is emptied explicitly. Without this
        // the next file made with the same Pcm could start with leftovers.
        Bytes.clear();
        return members;
    }

private:
    // Two bytes per sample, and empty whenever a new file begins.
    std::vector<uint8_t> Bytes;
};

// A triangle wave of the given pitch at sample i, -amplitude..amplitude.
int32_t Triangle(int64_t i, int32_t hertz, int32_t amplitude)
{
    // The 64-bit index keeps the product from overflowing: one second of 440 Hz already reaches
    // about 39.7 billion before the division.
    const int64_t phase = (i * hertz * 4096 / RATE) % 4096;  // 0..4095 over one period
    const int64_t rising = phase < 2048 ? phase : 4095 - phase;
    // The rising part runs 0 to 2047, so an amplitude of 9000 gives -9000 to 8991. Sample 0 is the
    // lowest point, not zero, which is why Tone and Chord fade their start in.
    return int32_t((rising * 2 - 2048) * amplitude / 2048);
}

// The generator every noise is drawn from; a seed of its own per file.
uint32_t Next_Noise(uint32_t& state)
{
    // A linear congruential step modulo 2^32. The high half is returned because the low bits of
    // such a generator repeat after short periods.
    state = state * 1664525u + 1013904223u;
    return state >> 16;
}

// Rounds down: 90 ms is 1984 samples. The multiplication is 32-bit, which holds for lengths up to
// about 97 seconds; longer sounds are built by repeating shorter ones.
int32_t Samples(int32_t milliseconds) { return RATE * milliseconds / 1000; }

// Linear fade from full to nothing over the length, full at the start.
int32_t Decay(int32_t value, int32_t i, int32_t length) { return int32_t(int64_t(value) * (length - i) / length); }

// Smoothed noise that fades from its first sample. The seed is taken by value, so the same
// arguments give the same bytes whatever was made before. Smoothing must be at least 1, as it
// divides.
void Burst(Pcm& pcm, int32_t milliseconds, uint32_t seed, int32_t amplitude, int32_t smoothing)
{
    const int32_t length = Samples(milliseconds);
    int32_t level = 0;
    for (int32_t i = 0; i < length; ++i) {
        // Centres the 16-bit draw on zero, -32768 to 32767. The average below stays within that
        // range, so its product with an amplitude of 16000 fits in 32 bits.
        const int32_t raw = int32_t(Next_Noise(seed) & 0xFFFF) - 32768;
        // A running average darkens the noise: the longer, the duller.
        level += (raw - level) / smoothing;
        pcm.Add(Decay(level * amplitude / 32768, i, length));
    }
}

// One steady pitch with a short fade at both ends. Successive calls on one Pcm play one after
// another, and the fades keep the joins free of jumps.
void Tone(Pcm& pcm, int32_t hertz, int32_t milliseconds, int32_t amplitude)
{
    const int32_t length = Samples(milliseconds);
    // A tenth of the length; the added 1 keeps the divisor above zero for sounds shorter than ten
    // samples.
    const int32_t edge = length / 10 + 1;
    for (int32_t i = 0; i < length; ++i) {
        int32_t value = Triangle(i, hertz, amplitude);
        // Sample 0 becomes exactly 0 here, where the bare wave would start at full negative
        // amplitude.
        if (i < edge) value = value * i / edge;
        if (length - i < edge) value = value * (length - i) / edge;
        pcm.Add(value);
    }
}

// Three pitches sounded together, with fades of an eighth of the length so that chords can be laid
// end to end.
void Chord(Pcm& pcm, const int32_t (&hertz)[3], int32_t milliseconds, int32_t amplitude)
{
    const int32_t length = Samples(milliseconds);
    const int32_t edge = length / 8 + 1;
    for (int32_t i = 0; i < length; ++i) {
        int32_t value = 0;
        // Each voice gets a third of the amplitude, so the sum can't pass it: 12000 gives three
        // voices of at most 4000.
        for (int32_t h : hertz) value += Triangle(i, h, amplitude / 3);
        if (i < edge) value = value * i / edge;
        if (length - i < edge) value = value * (length - i) / edge;
        pcm.Add(value);
    }
}

// Weapons, explosions and the interface, by the kind of sound each is.
enum class Kind { Shot, Blast, Click, Chirp, Hum };
struct Effect {
    const char* Name;
    Kind Sort;
};

// The position matters as well as the name: index + 1 is the seed that sets an effect's length or
// pitch and its noise. An entry inserted in the middle changes the bytes of those after it, while
// one added at the end leaves the other effects as they are.
const Effect Effects[] = {
    {"BOMBIT1", Kind::Chirp},  {"CMON1", Kind::Chirp},    {"GOTIT1", Kind::Chirp},   {"KEEPEM1", Kind::Chirp},
    {"LAUGH1", Kind::Chirp},   {"LEFTY1", Kind::Chirp},   {"NOPRBLM1", Kind::Chirp}, {"ONIT1", Kind::Chirp},
    {"VRKYELL1", Kind::Chirp}, {"ROKROLL1", Kind::Chirp}, {"TUFFGUY1", Kind::Chirp}, {"YEAH1", Kind::Chirp},
    {"YES1", Kind::Chirp},     {"YO1", Kind::Chirp},      {"GIRLOKAY", Kind::Chirp}, {"GIRLYEAH", Kind::Chirp},
    {"GUYOKAY1", Kind::Chirp}, {"GUYYEAH1", Kind::Chirp}, {"BAZOOK1", Kind::Shot},   {"BLEEP2", Kind::Click},
    {"BOMB1", Kind::Blast},    {"BUTTON", Kind::Click},   {"COMCNTR1", Kind::Hum},   {"CONSTRU2", Kind::Hum},
    {"CRUMBLE", Kind::Blast},  {"FLAMER2", Kind::Shot},   {"GUN18", Kind::Shot},     {"GUN19", Kind::Shot},
    {"GUN20", Kind::Shot},     {"GUN5", Kind::Shot},      {"GUN8", Kind::Shot},      {"GUNCLIP1", Kind::Click},
    {"HVYDOOR1", Kind::Hum},   {"HVYGUN10", Kind::Shot},  {"ION1", Kind::Blast},     {"MGUN11", Kind::Shot},
    {"MGUN2", Kind::Shot},     {"NUKEMISL", Kind::Hum},   {"NUKEXPLO", Kind::Blast}, {"BEAMRAY1", Kind::Hum},
    {"BEAMPOWR", Kind::Hum},   {"POWRDN1", Kind::Hum},    {"VRKGUN2", Kind::Shot},   {"ROCKET1", Kind::Shot},
    {"ROCKET2", Kind::Shot},   {"SAMMOTR2", Kind::Hum},   {"SCOLD2", Kind::Click},   {"SIDBAR1C", Kind::Click},
    {"SIDBAR2C", Kind::Click}, {"SQUISH2", Kind::Shot},   {"TNKFIRE2", Kind::Shot},  {"TNKFIRE3", Kind::Shot},
    {"TNKFIRE4", Kind::Shot},  {"TNKFIRE6", Kind::Shot},  {"TONE15", Kind::Click},   {"TONE16", Kind::Click},
    {"TONE2", Kind::Click},    {"TONE5", Kind::Click},    {"TOSS", Kind::Shot},      {"TRANS1", Kind::Hum},
    {"TREEBRN1", Kind::Blast}, {"TURRFIR5", Kind::Shot},  {"XPLOBIG4", Kind::Blast}, {"XPLOBIG6", Kind::Blast},
    {"XPLOBIG7", Kind::Blast}, {"XPLODE", Kind::Blast},   {"XPLOS", Kind::Blast},    {"XPLOSML2", Kind::Blast},
    {"NUYELL1", Kind::Chirp},  {"NUYELL3", Kind::Chirp},  {"NUYELL4", Kind::Chirp},  {"NUYELL5", Kind::Chirp},
    {"NUYELL6", Kind::Chirp},  {"NUYELL7", Kind::Chirp},  {"NUYELL10", Kind::Chirp}, {"NUYELL11", Kind::Chirp},
    {"NUYELL12", Kind::Chirp}, {"YELL1", Kind::Chirp},    {"MYES1", Kind::Chirp},    {"MCOMND1", Kind::Chirp},
    {"MHELLO1", Kind::Chirp},  {"MHMMM1", Kind::Chirp},   {"MPLAN3", Kind::Chirp},   {"MCOURSE1", Kind::Chirp},
    {"MYESYES1", Kind::Chirp}, {"MDAVEZ1", Kind::Chirp},  {"MTHANKS1", Kind::Chirp}, {"CASHTURN", Kind::Click},
    {"DINOMOUT", Kind::Hum},   {"DINOYES", Kind::Chirp},  {"DINOATK1", Kind::Shot},  {"DINODIE1", Kind::Blast},
};

// The acknowledgements, four files each.
const char* const Acknowledgements[] = {"2DANGR1", "ACKNO",  "AFFIRM1", "AWAIT1", "MOVOUT1",
                                        "NEGATV1", "NOPROB", "READY",   "REPORT1", "RITWAWA",
                                        "ROGER",   "UGOTIT", "UNIT1",   "VEHIC1",  "YESSIR1"};

// Picks the generator by kind and varies it by seed, so effects of one kind don't all sound alike.
// For example, BAZOOK1 has seed 19, and 19 % 5 = 4 makes it a shot of 90 + 80 = 170 ms.
void Add_Effect(Pcm& pcm, Kind kind, uint32_t seed)
{
    switch (kind) {
    case Kind::Shot: Burst(pcm, 90 + int32_t(seed % 5) * 20, seed, 14000, 2); break;
    case Kind::Blast: Burst(pcm, 500 + int32_t(seed % 4) * 150, seed, 16000, 12); break;
    case Kind::Click: Tone(pcm, 1400 + int32_t(seed % 7) * 100, 40, 9000); break;
    case Kind::Hum: Tone(pcm, 110 + int32_t(seed % 6) * 20, 400, 9000); break;
    case Kind::Chirp: {
        // The second tone is half as high again: seed 1 gives 340 Hz and then 510 Hz.
        const int32_t low = 300 + int32_t(seed % 9) * 40;
        Tone(pcm, low, 90, 9000);
        Tone(pcm, low * 3 / 2, 110, 9000);
        break;
    }
    }
}

}  // namespace

std::vector<MixMember> Demo_Effect_Members()
{
    // Each file is made on its own and kept in list order.
    constexpr size_t EFFECTS = sizeof Effects / sizeof Effects[0];
    constexpr size_t REPLIES = sizeof Acknowledgements / sizeof Acknowledgements[0];
    // The slots are allocated before the work starts, and each call writes to its own slot alone,
    // so the vector never grows while it is in use.
    std::vector<std::vector<MixMember>> made(EFFECTS + REPLIES);
    For_Each_Index(made.size(), [&made](size_t k) {
        Pcm pcm;
        if (k < EFFECTS) {
            Add_Effect(pcm, Effects[k].Sort, uint32_t(k + 1));
            pcm.Into(made[k], std::string(Effects[k].Name) + ".AUD");
            return;
        }
        // Indices past the effects are replies: k = 92 is reply 0, whose slot receives four
        // members, 2DANGR1.V00 to 2DANGR1.V03.
        const size_t reply = k - EFFECTS;
        const int32_t low = 320 + int32_t(reply % 5) * 30;
        for (int v = 0; v < 4; ++v) {
            // The four variants of a reply differ in pitch.
            Tone(pcm, low + 40 * v, 80, 9000);
            // The second tone is five quarters of the first. Reply 0 thus runs 320 to 400 Hz in
            // variant 0 and 440 to 550 Hz in variant 3.
            Tone(pcm, (low + 40 * v) * 5 / 4, 100, 9000);
            pcm.Into(made[k], std::string(Acknowledgements[reply]) + ".V0" + char('0' + v));
        }
    });
    std::vector<MixMember> members;
    // Slots are joined in index order, effects first, and the members are moved so that no sound
    // data is copied.
    for (std::vector<MixMember>& files : made) std::move(files.begin(), files.end(), std::back_inserter(members));
    return members;
}

std::vector<MixMember> Demo_Speech_Members()
{
    // Good news rises, a warning falls; the rest is a level pair.
    static const struct {
        const char* Name;
        int Mood;  // 1 good, -1 warning, 0 neither
    } Lines[] = {
        {"ACCOM1", 1},   {"FAIL1", -1},    {"BLDG1", -1},    {"CONSTRU1", 1}, {"UNITREDY", 1}, {"NEWOPT1", 1},
        {"DEPLOY1", -1}, {"ZUZDEAD1", -1}, {"VUDDEAD1", -1}, {"CIVDEAD1", -1}, {"NOCASH1", -1}, {"BATLCON1", -1},
        {"REINFOR1", 1}, {"CANCEL1", 0},   {"BLDGING1", 0},  {"LOPOWER1", -1}, {"NOPOWER1", -1}, {"MOCASH1", -1},
        {"BASEATK1", -1}, {"INCOME1", 0},  {"ENEMYA", -1},   {"NUKE1", -1},    {"NOBUILD1", -1}, {"PRIBLDG1", 0},
        {"VUDCAPT1", 0}, {"ZUZCAPT1", 0},  {"IONCHRG1", 0},  {"IONREDY1", 1},  {"NUKAVAIL", 1},  {"NUKLNCH1", -1},
        {"UNITLOST", -1}, {"STRCLOST", -1}, {"NEEDHARV", -1}, {"SELECT1", 0},  {"AIRREDY1", 1},  {"NOREDY1", -1},
        {"TRANSSEE", 0}, {"TRANLOAD", 0},  {"ENMYAPP1", -1}, {"SILOS1", -1},   {"ONHOLD1", 0},   {"REPAIR1", 0},
        {"ESTRUCX", 1},  {"GSTRUC1", 0},   {"NSTRUC1", 0},   {"ENMYUNIT", 1},
    };
    constexpr size_t COUNT = sizeof Lines / sizeof Lines[0];
    std::vector<std::vector<MixMember>> made(COUNT);
    For_Each_Index(COUNT, [&made](size_t k) {
        const int32_t first = 440;
        // All lines open on 440 Hz and only the second tone tells the mood. The 700 ms make 15,435
        // samples, or 30,870 bytes even before compression.
        const int32_t second = Lines[k].Mood > 0 ? 587 : (Lines[k].Mood < 0 ? 330 : 440);
        Pcm pcm;
        Tone(pcm, first, 300, 10000);
        Tone(pcm, second, 400, 10000);
        pcm.Into(made[k], std::string(Lines[k].Name) + ".AUD");
    });
    std::vector<MixMember> members;
    // Into was called once for each slot, so front() exists and is the whole of it.
    for (std::vector<MixMember>& line : made) members.push_back(std::move(line.front()));
    return members;
}

std::vector<MixMember> Demo_Theme_Members()
{
    // Four-chord loops, kept short: the whole archive stays well under 3 MB.
    static const struct {
        const char* Name;
        // The pitch in hertz from which the chords are derived.
        int32_t Root;
        // Also the number of chords, at one second each. The values are multiples of 4, so a theme
        // ends on a complete round of its four chords.
        int32_t Seconds;
    } Themes[] = {{"CHRG226M", 196, 32}, {"CREP226M", 220, 32}, {"AOI", 175, 32}, {"WIN1", 262, 16}, {"MAP1", 147, 32}};
    // The themes are made side by side and kept in list order.
    constexpr size_t COUNT = sizeof Themes / sizeof Themes[0];
    std::vector<MixMember> made[COUNT];
    For_Each_Index(COUNT, [&made](size_t t) {
        const auto& theme = Themes[t];
        // Pitches in quarters of the root. For a root of 196 the first chord is 196, 245 and 294
        // Hz and the second is 147, 196 and 245.
        const int32_t steps[4][3] = {{4, 5, 6}, {3, 4, 5}, {5, 6, 8}, {4, 5, 6}};
        // Each chord of the loop is made once and repeated.
        Pcm chords[4];
        for (int32_t k = 0; k < 4; ++k) {
            const int32_t(&ratio)[3] = steps[k];
            const int32_t hertz[3] = {theme.Root * ratio[0] / 4, theme.Root * ratio[1] / 4,
                                      theme.Root * ratio[2] / 4};
            Chord(chords[k], hertz, 1000, 12000);
        }
        Pcm pcm;
        const int32_t bars = theme.Seconds;  // one chord a second
        // The chords fade to nothing at both ends, so the copies meet without a click. A theme of
        // 32 seconds goes round eight times.
        for (int32_t bar = 0; bar < bars; ++bar) pcm.Add(chords[bar % 4]);
        pcm.Into(made[t], std::string(theme.Name) + ".AUD");
    });
    std::vector<MixMember> members;
    for (std::vector<MixMember>& theme : made) members.push_back(std::move(theme.front()));
    return members;
}

std::vector<MixMember> Demo_Screen_Sample_Members()
{
    static const struct {
        const char* Name;
        int32_t Hertz;
        int32_t Milliseconds;
    } Samples[] = {
        {"COUNTRY4", 880, 60}, {"SFX4", 660, 80},     {"BEEPY6", 1320, 50},  {"CLOCK1", 1000, 30},
        {"KEYSTROK", 1760, 25}, {"APPEAR1", 523, 250}, {"TEXT2", 1175, 30},  {"TARGET1", 784, 120},
        {"TARGET2", 698, 120}, {"NEWTARG1", 932, 150}, {"BEEPY2", 1568, 50}, {"BEEPY3", 1397, 50},
        {"WORLD2", 262, 400},  {"COUNTRY1", 988, 70},  {"SCOLD1", 150, 300},
    };
    std::vector<MixMember> members;
    // One Pcm serves the whole list, since Into leaves it empty after each sample.
    Pcm pcm;
    for (const auto& sample : Samples) {
        Tone(pcm, sample.Hertz, sample.Milliseconds, 9000);
        pcm.Into(members, std::string(sample.Name) + ".AUD");
    }
    return members;
}

std::vector<MixMember> Demo_Front_End_Sample_Members()
{
    std::vector<MixMember> members;
    Pcm pcm;
    // A low drone, and two short phrases, one a side.
    Tone(pcm, 73, 1500, 9000);
    pcm.Into(members, "STRUGGLE.AUD");
    // The three tones gather in the Pcm and become one file of about 750 ms when Into is called
    // after the loop.
    for (int32_t hertz : {392, 494, 587}) Tone(pcm, hertz, 250, 10000);
    pcm.Into(members, "ZUZ_SLC3.AUD");
    for (int32_t hertz : {330, 262, 220}) Tone(pcm, hertz, 250, 10000);
    pcm.Into(members, "VUD_SLC3.AUD");
    for (int32_t hertz : {262, 330, 392, 523}) Tone(pcm, hertz, 300, 10000);
    pcm.Into(members, "VOSKFIN3.AUD");
    const int32_t loop[3] = {131, 165, 196};
    Chord(pcm, loop, 2000, 9000);
    pcm.Into(members, "LOOPIE6M.AUD");
    return members;
}
