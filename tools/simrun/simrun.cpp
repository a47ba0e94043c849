// simrun: reads one scenario without a screen, runs its logic frame by frame
// and prints the state's counts and checksum.
#include "tools/simrun/cable.h"
#include "tools/simrun/chatgame.h"
#include "tools/simrun/runner.h"
#include "tools/simrun/screen.h"
#include "tools/file_io.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Answers 2, which tells a bad command line apart from a run that failed with 1.
int Usage()
{
    std::fprintf(stderr,
                 "usage: simrun SCENARIO|--load SLOT [--frames N] [--seed S] [--special FLAGS] [--network MODE] [--explosions N]\n"
                 "              [--players N] [--player P] [--houses N] [--computers 0|1] [--bases 0|1] [--units N]\n"
                 "              [--credits N] [--save-at F --slot SLOT] [--each] [--log FILE] [--png FILE]\n"
                 "              [--protocol 0|1|2] [--send-rate N] [--max-ahead N] [--orders FILE] [--nudge FRAME]\n"
                 "              [--record FILE | --playback FILE] [--pair PATH,host|join | --link TEXT]\n"
                 "              [--movie NAME] [--sounds] [--screen] [--chat | --cable COMn | --modem COMn:answer|NUMBER]\n"
                 "  SCENARIO is the base name: SCENARIO.INI and SCENARIO.BIN are read through the game files.\n"
                 "  --player P makes this machine player P of the network game (1 by default).\n"
                 "  --log FILE writes the frame number and the state's checksum, one line a frame.\n"
                 "  --save-at F saves the world after F frames to SAVEGAME.SLOT (and SIMRUN.SLOT); --load SLOT\n"
                 "  starts from such a save instead of a scenario.\n"
                 "  --orders FILE posts lines \"FRAME TYPE FIELDS\" as the player's commands on their frames.\n"
                 "  --pair PATH,host|join plays a network game with another runner over a socket at PATH.\n"
                 "  --link TEXT plays it over a real link: \"ipx BIND ID=NODE[,ID=NODE...]\", \"serial COMn\"\n"
                 "  (the device KORVANE_COMn names) or \"inet ADDRESS client|server\".\n"
                 "  --movie NAME plays NAME.VQA (with NAME.VQP) doubled on the screen before the game.\n"
                 "  Under KORVANE_AUDIO=headless the effects, speech and music play on the recording device\n"
                 "  (SOUNDF.MIX, SPEECF.MIX, SCORES.MIX); --sounds prints each sample started, by file.\n"
                 "  --screen runs a headless 640 x 400 game screen after each frame, played by the script\n"
                 "  KORVANE_INPUT names and captured into the directory KORVANE_CAPTURE names.\n"
                 "  --chat waits for the chat program's start-game text, plays the Internet game it sets up\n"
                 "  and reports the statistics to it afterwards.\n"
                 "  --cable COMn decides over a null-modem cable who hosts and agrees on the game in the\n"
                 "  set-up dialogs (the host presses Enter), then plays it; the scenario and seed are the host's.\n"
                 "  --modem COMn:answer|NUMBER does the same over a modem that answers a call or dials.\n");
    return 2;
}

// Base 0 lets the prefix choose: "0x10" is 16, "010" is 8 and "10" is ten. Empty text and trailing
// characters, as in "12x", are refused. A minus sign is accepted and wraps round, so "-1" becomes
// the largest value, which an option with an upper limit then turns down.
bool Number(const char* text, unsigned long& value)
{
    char* end = nullptr;
    value = std::strtoul(text, &end, 0);
    return end != text && *end == '\0';
}

}  // namespace

// Parses the options, starts the game up, opens sound and screen, sets up a chat or cable game,
// loads the scenario or save, attaches orders, recording and links, then runs the frames and
// writes log and picture. The steps before the load may still change the options; those after it
// need the loaded game. Answers 0 on success, 1 on a failure with its reason on stderr, and 2 for
// a bad command line.
int main(int argc, char** argv)
{
    if (argc < 2) return Usage();
    unsigned long load_slot = 0;
    const bool load = std::strcmp(argv[1], "--load") == 0;
    if (load && (argc < 3 || !Number(argv[2], load_slot) || load_slot > 999)) return Usage();
    // A leading dash means that an option stands where the scenario's name belongs.
    if (!load && argv[1][0] == '-') return Usage();
    RunnerOptions options;
    unsigned long frames = 0;
    long save_at = -1;
    unsigned long save_slot = 0;
    bool each = false;
    bool sounds = false;
    bool screen = false;
    const char* picture = nullptr;
    const char* log = nullptr;
    const char* orders = nullptr;
    const char* record = nullptr;
    const char* playback = nullptr;
    const char* pair = nullptr;
    const char* link = nullptr;
    // An Internet game the chat program sets up: its start-game text names the link.
    bool chat = false;
    // Kept at this level because link points into its text after the chat set-up and is read again
    // when the link is connected.
    std::string chat_link;
    const char* cable = nullptr;
    bool modem = false;
    const char* movie = nullptr;
    // Options start after the scenario's name, or after --load and its slot. Flags and options
    // with a text value are handled first and go on to the next word; whatever is left needs a
    // number.
    for (int i = load ? 3 : 2; i < argc; ++i) {
        unsigned long value = 0;
        const char* word = argv[i];
        if (std::strcmp(word, "--each") == 0) {
            each = true;
            continue;
        }
        if (std::strcmp(word, "--sounds") == 0) {
            sounds = true;
            continue;
        }
        if (std::strcmp(word, "--cable") == 0 && i + 1 < argc) {
            cable = argv[++i];
            continue;
        }
        if (std::strcmp(word, "--modem") == 0 && i + 1 < argc) {
            // Shares its variable with --cable. The modem flag says that the text may hold a
            // number after the port.
            cable = argv[++i];
            modem = true;
            continue;
        }
        if (std::strcmp(word, "--chat") == 0) {
            chat = true;
            continue;
        }
        if (std::strcmp(word, "--screen") == 0) {
            screen = true;
            continue;
        }
        if (std::strcmp(word, "--png") == 0 && i + 1 < argc) {
            picture = argv[++i];
            continue;
        }
        if (std::strcmp(word, "--movie") == 0 && i + 1 < argc) {
            movie = argv[++i];
            continue;
        }
        if (std::strcmp(word, "--log") == 0 && i + 1 < argc) {
            log = argv[++i];
            continue;
        }
        if (std::strcmp(word, "--orders") == 0 && i + 1 < argc) {
            orders = argv[++i];
            continue;
        }
        if (std::strcmp(word, "--record") == 0 && i + 1 < argc) {
            record = argv[++i];
            continue;
        }
        if (std::strcmp(word, "--playback") == 0 && i + 1 < argc) {
            playback = argv[++i];
            continue;
        }
        if (std::strcmp(word, "--link") == 0 && i + 1 < argc) {
            link = argv[++i];
            continue;
        }
        if (std::strcmp(word, "--pair") == 0 && i + 1 < argc) {
            pair = argv[++i];
            continue;
        }
        // A text option that ends the command line without its value also lands here and gets the
        // usage text.
        if (i + 1 >= argc || !Number(argv[i + 1], value)) return Usage();
        ++i;
        // Limits are part of each condition, so a value out of range falls through to the last
        // branch: "--players 7" prints the usage text.
        if (std::strcmp(word, "--frames") == 0) {
            frames = value;
        } else if (std::strcmp(word, "--seed") == 0) {
            options.Seed = uint32_t(value);
        } else if (std::strcmp(word, "--special") == 0) {
            options.Special = uint32_t(value);
        } else if (std::strcmp(word, "--explosions") == 0 && value <= 100000) {
            options.Explosions = int32_t(value);
        } else if (std::strcmp(word, "--network") == 0 && value <= 255) {
            options.Network = uint8_t(value);
        } else if (std::strcmp(word, "--players") == 0 && value >= 1 && value <= 6) {
            options.Players = int32_t(value);
        } else if (std::strcmp(word, "--player") == 0 && value >= 1 && value <= 6) {
            // Players count from 1 on the command line and from 0 in the set-up: "--player 2"
            // stores 1.
            options.LocalPlayer = int32_t(value) - 1;
        } else if (std::strcmp(word, "--houses") == 0 && value >= 1 && value <= 6) {
            options.Houses = int32_t(value);
        } else if (std::strcmp(word, "--computers") == 0 && value <= 1) {
            options.Computers = value != 0;
        } else if (std::strcmp(word, "--bases") == 0 && value <= 1) {
            options.Bases = value != 0;
        } else if (std::strcmp(word, "--units") == 0 && value <= 100) {
            options.Units = int32_t(value);
        } else if (std::strcmp(word, "--credits") == 0 && value <= 1000000) {
            options.Credits = int32_t(value);
        } else if (std::strcmp(word, "--save-at") == 0 && value <= 10000000) {
            // The starting value of -1 matches no frame, so nothing is saved without this option.
            save_at = long(value);
        } else if (std::strcmp(word, "--slot") == 0 && value <= 999) {
            save_slot = value;
        } else if (std::strcmp(word, "--protocol") == 0 && value <= 2) {
            options.Protocol = int32_t(value);
        } else if (std::strcmp(word, "--send-rate") == 0 && value >= 1 && value <= 255) {
            options.SendRate = int32_t(value);
        } else if (std::strcmp(word, "--max-ahead") == 0 && value >= 1 && value <= 255) {
            options.MaxAhead = int32_t(value);
        } else if (std::strcmp(word, "--nudge") == 0 && value <= 10000000) {
            options.Nudge = int32_t(value);
        } else {
            return Usage();
        }
    }

    // Tested after the loop because the two options may come in either order. "--player 3
    // --players 2" stores 2 against 2 and is refused.
    if (options.LocalPlayer >= options.Players) return Usage();
    // A run either records or plays back, has at most one link, and plays back without one. A
    // saved game combines with none of these four. The chat and cable games test their own clashes
    // further down.
    if ((record && playback) || (pair && link) || ((pair || link) && playback) ||
        ((record || playback || pair || link) && load)) return Usage();
    Runner_Start_Up();
    // The answer is ignored on purpose: false only means that no recording device was asked for,
    // and the run goes on silent.
    Runner_Start_Sound(sounds);
    std::string error;
    // Opened before the movie, so that the movie plays on this screen's page and can be captured
    // from it.
    if (screen && !Screen_Open(error)) {
        std::fprintf(stderr, "simrun: %s\n", error.c_str());
        return 1;
    }
    if (movie) {
        // A movie that fails is reported, but the run carries on to the game.
        if (!Runner_Play_Movie(movie, error) || (screen && !Screen_Capture_Movie(error))) {
            std::fprintf(stderr, "simrun: %s\n", error.c_str());
        }
    }
    // Holds error by reference, so it prints the reason current at the call. Runner_Finish closes
    // a recording that may already be open.
    auto fail = [&] {
        std::fprintf(stderr, "simrun: %s\n", error.c_str());
        Runner_Finish();
        return 1;
    };
    if (chat) {
        // The clashing options are tested first, so the chat program isn't waited for when one is
        // present. Those tests leave no reason of their own, hence the message filled in below.
        if (pair || link || playback || load || !Runner_Chat_Spawn(options, chat_link, 60, error)) {
            if (error.empty()) error = "--chat plays over the link the chat program names";
            return fail();
        }
        // From here on the chat game takes the same road as --link and is connected after the
        // load.
        link = chat_link.c_str();
    }
    std::string port = cable ? cable : "", number;
    if (modem) {
        // "COM2:5550100" gives port COM2 and number 5550100. "COM2:answer" and plain "COM2" both
        // leave the number empty, which stands for answering.
        const size_t colon = port.find(':');
        number = colon == std::string::npos ? "" : port.substr(colon + 1);
        port = port.substr(0, colon);
        if (number == "answer") number.clear();
    }
    // Comes before the load because the options it is handed go on into the load. As with the chat
    // game, the clashes are tested before the port is started.
    if (cable && (chat || pair || link || playback || load || !Runner_Serial_Start(port, number, modem, options, error))) {
        if (error.empty()) error = "--cable plays over the cable alone";
        return fail();
    }
    // Runs after the command line is parsed, so what the recording's header holds replaces the
    // same options given there.
    if (playback && !Runner_Open_Playback(playback, options, error)) return fail();
    const bool started = load ? Runner_Load_Saved(int(load_slot), options, error) : Runner_Load(argv[1], options, error);
    if (!started) return fail();
    Runner_Set_Lock_Step(options);
    if (playback) Runner_Start_Playback();
    if (orders && !Runner_Read_Orders(orders, error)) return fail();
    if (record && !Runner_Record(record, error)) return fail();
    if (pair && !Runner_Pair(pair, error)) return fail();
    if (link && !Runner_Connect(link, error)) return fail();
    if (cable) Runner_Cable_Connect();
    // Has to follow the load, since it takes the palette the scenario's read left behind.
    if (screen) Screen_Ready();
    if (chat) Runner_Chat_Begin();
    std::string lines;
    // Report lines are printed at once, while log lines gather in memory and reach the file after
    // the loop. A return from inside the loop therefore leaves no log.
    auto note = [&] {
        if (each) std::printf("%s\n", Runner_Report().c_str());
        if (log) lines += Runner_Log_Line() + "\n";
    };
    // Notes the starting state, so a full run of N frames gives N + 1 lines.
    note();
    // Makes one pass more than there are frames, so that a save can fall after the last one. With
    // "--frames 100 --save-at 100" the pass for 100 saves and leaves before another frame runs;
    // "--save-at 0" saves the world as loaded.
    for (unsigned long frame = 0; frame <= frames; ++frame) {
        if (long(frame) == save_at && !Runner_Save(int(save_slot), error)) {
            std::fprintf(stderr, "simrun: %s\n", error.c_str());
            return 1;
        }
        if (frame == frames) break;
        Runner_Frame();
        // The loop counts from 0 and the script from 1, so the first logic frame is the script's
        // frame 1.
        if (screen && !Screen_Frame(long(frame) + 1, error)) {
            std::fprintf(stderr, "simrun: %s\n", error.c_str());
            return 1;
        }
        // Leaves before the note, so the frame on which the game ended gets no line of its own.
        if (Runner_Game_Over()) break;
        note();
    }
    if (chat) Runner_Chat_End();
    Runner_Finish();
    // Without --each this is the only report, and it shows the state at the end of the run.
    if (!each) std::printf("%s\n", Runner_Report().c_str());
    if (log && !Write_Host_File(log, std::vector<uint8_t>(lines.begin(), lines.end()), error)) {
        std::fprintf(stderr, "simrun: %s\n", error.c_str());
        return 1;
    }
    // Drawn last, from the world as the final frame left it.
    if (picture && !Runner_Write_Picture(picture, error)) {
        std::fprintf(stderr, "simrun: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
