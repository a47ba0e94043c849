// The program-wide state of the game in one place: what the program shell
// and the network code own and the world reads. library/globals.h holds
// the part the library itself reads (focus, screen size, GameType,
// SpecialFlags, ScenarioCRC).
#pragma once

#include <cstdint>

#include "library/gamefile.h"
#include "library/globals.h"
#include "library/types.h"
#include "platform/window.h"

class DrawBuffer;
class House;
class MixArchive;

// A game is running; objects are put on and lifted off the map only then.
extern int32_t GameActive;
// The logic frame counter, raised once a game frame.
extern int32_t Frame;
// Above 0 while a scenario is set up, or while an operation must not count
// as play.
extern int32_t ScenarioInit;

extern int32_t ScenarioNumber;
extern uint8_t ScenarioSide;
extern uint8_t ScenarioDirection;
extern uint8_t ScenarioVariant;
extern HouseTypeId ChosenHouse;
extern int32_t BuildLevel;
// Set to 450 when a scenario is cleared and lowered each game frame; the
// house trigger events of destruction wait while it is above 0. Saved games
// keep it.
extern int32_t EndCheckDelay;
// The hidden difficulty switches of the command line.
extern bool DifficultyEasy;
extern bool DifficultyHard;

extern bool PlayerWins;
extern bool PlayerLoses;
// Shows the whole map and lets every object be selected.
extern bool MapRevealed;
extern bool LocalPlayerOut;

// Set by the same start-up switch as SpecialFlags bit 24.
extern uint32_t StartupMode;
// The special mode's art and rules: SpecialFlags bit 24 and the start-up switch.
bool Hidden_Special_Mode();
// Every object selectable, and debug prints of cells.
extern bool DebugFlag;
extern bool DebugThreat;
extern bool DebugRedrawAll;
extern bool DebugCheckMap;

// 1 while the first object of a group order is told, 0 for the others, so
// that only one answers aloud; it rests at 1.
extern bool Group_Voice_Flag;
// Sound switched off on the command line.
extern bool SoundOff;
// The theater's palette as shown, as read (before the brightness and colour
// settings), and all black.
extern uint8_t GamePalette[768];
extern uint8_t UnadjustedPalette[768];
extern uint8_t BlackPalette[768];
// Every component 63: the flashes fade towards it.
extern uint8_t WhitePalette[768];
// [Options] Compatibility: the older end-state countdowns and prices.
extern int32_t Compatibility;

// Owner of every message box; set when the main window is made.
extern platform::WindowHandle MainWindow;

extern char PlayerName[12];
extern uint8_t PlayerColour;
extern House* PlayerHouse;

// The network game settings.
constexpr int MPLAYER_MAX = 6;
extern int32_t MPlayerCount;
extern int32_t MPlayerMax;
extern int32_t MPlayerCredits;
extern int32_t MPlayerUnitCount;
extern bool MPlayerBases;
extern bool MPlayerCrates;
extern bool MPlayerComputers;
extern bool MPlayerDavezozo;
extern int32_t MPlayerLocalId;
// Each player's id: colour in the high four bits, side in the low four.
extern uint8_t PlayerIds[8];
extern char MPlayerNames[MPLAYER_MAX][12];
// Players a network game over IPX takes: 4, or 6 by a hidden [Options] setting.
extern int32_t MaxPlayers;
// The text colour of each player colour.
extern const uint8_t MultiplayerColours[MPLAYER_MAX];
// The text colour of the system's own lines; also taken for a colour index
// past the players', whose scheme row would print nothing.
constexpr int SYSTEM_TEXT_COLOUR = 7;
int Player_Text_Colour(int colour);

// The colour asked for in the lobby, the side played and the seed every
// machine starts the game's generators with.
extern int32_t PreferredColour;
extern uint8_t PlayerSide;
extern uint32_t GameSeed;

// The lock step's settings: frames ahead that events are scheduled (1-255),
// the frames between exchanges under protocol 2, the host's frame rate,
// the packet form (0 whole records, 1 and 2 packed).
extern int32_t MaxAhead;
extern int32_t SendRate;
extern int32_t DesiredFrameRate;
extern uint8_t CommProtocol;
// This machine's multiplayer id (colour high, side low) and each player's
// reported processing ticks (-1: none yet).
extern uint8_t PlayerId;
extern int32_t PlayerTiming[MPLAYER_MAX];
// The player tables (ids, houses, names, timing) close up over the player at
// index, of count in use, and MPlayerCount drops by one.
void Remove_Player_Slot(int32_t index, int32_t count);
// The in-game options menu opens between frames.
extern bool OptionsRequested;
// Raised during a frame, served between frames: 1 the options menu, 2 the
// resign confirmation, 3 the special options.
extern int32_t PendingRequest;

// Escape may cut a movie short; not the very first intro.
extern int32_t MovieEscapeAllowed;
// Movie palettes change at the vertical blank.
extern int32_t SlowPalette;
// The 320 x 200 page movies are decoded into, made at start-up.
extern DrawBuffer* MovieBuffer;
// The movies, general and music archives start-up registered; a data disc
// switch registers them again.
extern MixArchive* MoviesArchive;
extern MixArchive* GeneralArchive;
extern MixArchive* ScoresArchive;

// A recorded game is being played back, this game is being recorded, and
// any input ends the playback.
extern bool PlaybackGame;
extern bool RecordingActive;
extern bool AttractMode;
extern int32_t NetworkGameCount;

// RECORD.BIN, open for the whole of a recorded or played-back game.
extern GameFile RecordFile;
// The two connection managers: the serial link and the network (IPX, or
// the Internet link while it is connected).
class SerialManager;
class IpxManager;
extern SerialManager SerialConnections;
extern IpxManager IpxConnections;

// The start-up's own: [Options] VideoBackBuffer (0 keeps the hidden page in
// memory) and the language file's numbered texts as loaded.
extern int32_t VideoBackBuffer;
extern const void* TextTable;
extern int32_t TextTableSize;
// The palette a front-end screen reads its picture's colours into and
// fades to.
extern uint8_t ScratchPalette[768];
// Set during a frame like PlayerWins; the frame restarts the mission.
extern bool PlayerRestarts;
// The palette the title picture brings.
extern uint8_t PicturePalette[768];
