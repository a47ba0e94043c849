// The movie player: VQA files, the player handle and its configuration, the
// movie data made at open, the frame loader and seeking. Drawing is
// vqadraw.cpp, the sound track and clock vqaaudio.cpp, playing vqaplay.cpp.
#pragma once

#include <atomic>
#include <cstdint>

#include "library/memory.h"

// Results of the player; 0 is success.
enum MovieResult : int32_t {
    MOVIE_OK = 0,
    MOVIE_END = -1,
    MOVIE_NO_FILE = -2,
    MOVIE_READ_ERROR = -3,
    MOVIE_SEEK_ERROR = -5,
    MOVIE_NOT_MOVIE = -6,
    MOVIE_NO_MEMORY = -7,
    MOVIE_NOT_LOADED = -8,
    MOVIE_TOO_EARLY = -9,
    MOVIE_SHOW_PENDING = -10,
    MOVIE_NO_SOUND = -12,
    MOVIE_PAUSED = -13,
};

// Actions of the client's I/O handler.
enum MovieIoAction : int32_t {
    MOVIE_IO_OPEN = 3,
    MOVIE_IO_CLOSE = 4,
    MOVIE_IO_READ = 5,
    MOVIE_IO_SEEK = 7,
};

enum MovieDrawFlag : int32_t {
    MOVIE_DRAW_BUFFER = 1,     // unpack whole blocks into the image buffer
    MOVIE_DRAW_NONE = 2,       // load and discard
    MOVIE_DRAW_NO_SKIP = 4,    // never drop a late frame
    MOVIE_DRAW_ANCHOR = 0x30,  // how X and Y place the picture
    MOVIE_DRAW_ANCHOR_SHIFT = 4,
};

enum MovieOptionFlag : int32_t {
    MOVIE_OPTION_SOUND = 1,
    MOVIE_OPTION_SINGLE_STEP = 2,
    MOVIE_OPTION_MONO = 4,
    MOVIE_OPTION_NO_SEEK_PALETTE = 8,
    MOVIE_OPTION_SLOW_PALETTE = 16,
    MOVIE_OPTION_ALTERNATE_TRACK = 64,
};

// Video mode 19 would draw straight to a 320 x 200 VGA screen, which does not
// exist here; any mode draws into the image buffer.
constexpr int32_t MOVIE_VGA_MODE = 19;

struct MoviePlayer;

using MovieIoHandler = int32_t (*)(MoviePlayer* player, int32_t action, void* buffer, int32_t length);
using MovieDrawerCallback = int32_t (*)(uint8_t* image, int32_t frame);
using MovieEventCallback = int32_t (*)(int32_t event, void* data, int32_t length);

struct MovieConfig {
    MovieDrawerCallback DrawerCallback;
    MovieEventCallback EventCallback;
    int32_t NotifyFlags;
    int32_t VideoMode;
    int32_t VerticalBlankBit;
    uint8_t* ImageBuffer;
    int32_t ImageWidth;
    int32_t ImageHeight;
    int32_t X;
    int32_t Y;
    int32_t FrameRate;
    int32_t DrawRate;
    int32_t TimerMethod;
    int32_t DrawFlags;
    int32_t OptionFlags;
    int32_t FrameBuffers;
    int32_t CodebookBuffers;
    void* SoundDevice;    // the sound system's device when the client shares it
    void* PrimaryBuffer;  // and its primary buffer
    int32_t Reserved;
    uint8_t* SoundBuffer;
    int32_t SoundBufferSize;
    int32_t SoundRate;
    int32_t Volume;
    int32_t SoundBlockSize;
    int32_t SoundCardHandle;
    int32_t SoundCard;
    int32_t SoundPort;
    int32_t SoundIrq;
    int32_t SoundDma;
    int32_t Reserved2[3];
};

// The VQHD chunk as the player keeps it.
constexpr int32_t VQA_HEADER_SIZE = 42;
struct VqaHeader {
    uint16_t Version;
    uint16_t Flags;  // bit 0 sound, bit 1 an alternate track
    uint16_t FrameCount;
    uint16_t Width;
    uint16_t Height;
    uint8_t BlockWidth;
    uint8_t BlockHeight;
    uint8_t FramesPerSecond;
    uint8_t CodebookParts;
    uint16_t LargestCodebook;
    uint16_t SoundRate;
    uint8_t SoundChannels;
    uint8_t SoundBits;
    uint16_t AltSoundRate;
    uint8_t AltSoundChannels;
    uint8_t AltSoundBits;
};

enum VqaHeaderFlag : uint16_t {
    VQA_HAS_SOUND = 1,
    VQA_HAS_ALT_SOUND = 2,
};

// Frame index words: the offset in words, and the mark of a group start.
constexpr uint32_t VQA_INDEX_OFFSET = 0x0FFFFFFF;
constexpr uint32_t VQA_INDEX_GROUP_START = 0x40000000;

struct MovieCodebook {
    uint8_t* Buffer;
    MovieCodebook* Next;
    int32_t Flags;       // bit 1 compressed
    int32_t DataOffset;  // of the compressed data in the buffer
    int32_t Length;      // bytes of the codebook once unpacked; of the packed data while compressed
};

enum MovieFrameFlag : int32_t {
    MOVIE_FRAME_LOADED = 1,
    MOVIE_FRAME_KEY = 2,
    MOVIE_FRAME_PALETTE = 4,
    MOVIE_FRAME_PALETTE_PACKED = 8,
    MOVIE_FRAME_POINTERS_PACKED = 16,
};
constexpr int32_t MOVIE_CODEBOOK_PACKED = 2;

struct MovieFrame {
    uint8_t* Pointers;
    MovieCodebook* Codebook;
    uint8_t* Palette;
    MovieFrame* Next;
    std::atomic<int32_t> Flags;  // the loaded bit is watched by the sound feeder's clock
    int32_t Number;
    int32_t PointerOffset;
    int32_t PointerLength;  // bytes of packed pointers at PointerOffset
    int32_t PaletteOffset;
    int32_t PaletteLength;
};

// The IMA ADPCM state a movie carries from chunk to chunk (left, right).
struct MovieImaState {
    int32_t Predictor[2];
    int32_t StepIndex[2];
};

constexpr int32_t MOVIE_SOUND_OPENED = 1;
constexpr int32_t MOVIE_SOUND_STREAMING = 64;

// The movie's sound: the ring the loader fills and the feeder empties.
struct MovieSound {
    uint8_t* Ring;
    int32_t RingSize;
    int32_t OwnRing;
    int32_t WritePosition;
    std::atomic<uint16_t>* BlockFlags;  // 1 = filled and not yet played
    int32_t BlockCount;
    int32_t BlockSize;
    int32_t CurrentBlock;
    int32_t NextBlock;
    uint8_t* Staging;
    int32_t StagedLength;
    int32_t StagingSize;
    std::atomic<int32_t> Underruns;
    std::atomic<int32_t> UnderrunSeen;  // for the player to allow skipping from now on
    std::atomic<int32_t> TrackDone;     // the whole track is in the ring
    int32_t LastChunkFrame;             // the frame whose load reads the track's last chunk
    int32_t Rate;
    int32_t Channels;
    int32_t Bits;
    int32_t BytesPerSecond;
    int32_t Flags;  // MOVIE_SOUND_OPENED, MOVIE_SOUND_STREAMING
    int32_t ReadPosition;
    std::atomic<int32_t> BlocksPlayed;
    std::atomic<int32_t> LastBlockStart;  // -1 none
    std::atomic<int32_t> SilentBlocks;    // silence fed behind the last block of the track
    std::atomic<int32_t> AfterSilence;    // silence was fed just before that block
    std::atomic<int32_t> LoaderWaiting;   // on pictures that wait on the sound: silence counts as time
    MovieImaState Ima;
    void* Stream;  // the device's stream buffer
    int32_t StreamSize;
    int32_t NextWriteOffset;
    int32_t OwnDevice;
    int32_t OwnPrimary;
};

enum MovieStateFlag : int32_t {
    MOVIE_DRAWN = 1,
    MOVIE_SHOW_WAITING = 2,
    MOVIE_CHUNK_PENDING = 4,
    MOVIE_DRAW_DONE = 8,
    MOVIE_LOAD_DONE = 16,
    MOVIE_SET_UP = 32,
    MOVIE_PAUSED_FLAG = 64,
};

struct MovieData;
using MovieDrawRoutine = int32_t (*)(MoviePlayer* player);
using MovieShowRoutine = int32_t (*)(MoviePlayer* player);
using MovieUnpackRoutine = void (*)(const uint8_t* codebook, int32_t entries, const uint8_t* pointers,
                                    uint8_t* destination, int32_t blocks_per_row, int32_t block_rows, int32_t pitch);

constexpr int32_t MOVIE_PALETTE_BUFFER = 1792;
constexpr int32_t MOVIE_FIRST_PALETTE = 1280;
constexpr int32_t MOVIE_PALETTE_SIZE = 768;

struct MovieData {
    int32_t Allocated;  // bytes taken by the player, this record first
    MovieDrawRoutine Draw;
    MovieShowRoutine Show;
    MovieUnpackRoutine Unpack;

    MovieCodebook* Codebooks;  // the ring, first node
    MovieFrame* Frames;        // the ring, first node
    int32_t CodebookNodes;
    int32_t FrameNodes;
    MovieFrame* LoadFrame;
    MovieFrame* DrawFrame;
    MovieFrame* ShownFrame;
    MovieCodebook* LoadCodebook;
    MovieCodebook* CurrentCodebook;  // the last complete one

    MovieSound Sound;
    uint32_t* Index;

    int32_t CodebookSize;
    int32_t PaletteSize;
    int32_t PointerSize;
    int32_t LastGroupFrame;

    int32_t NextFrame;  // to load
    int32_t FramesLoaded;
    int32_t LoadsRefused;
    int32_t PartsLoaded;
    int32_t PartBytes;
    int32_t FrameBytes;
    int32_t LargestFrame;
    int32_t FramesDrawn;
    int32_t FramesSkipped;
    int32_t FramesShown;
    int32_t DrawsRefused;
    int32_t FrameLimit;    // frames played
    int32_t SoundRefused;  // the stream would not start

    uint8_t FirstPalette[MOVIE_FIRST_PALETTE];
    int32_t FirstPaletteLength;
    int32_t FirstPalettePending;
    uint8_t PendingChunk[8];
    int32_t VerticalBlankBit;

    // Placement in the image buffer.
    uint8_t* Image;
    int32_t OwnImage;
    int32_t ImageWidth;
    int32_t ImageHeight;
    int32_t Left;
    int32_t Top;
    int32_t StartOffset;
    int32_t BlocksPerRow;
    int32_t BlockRows;
    int32_t BlockCount;

    // Timing (ticks of 60 a second).
    int32_t LastDrawnFrame;
    int32_t LastDrawTime;
    int32_t CurrentFrame;  // drawn last
    int32_t ShownFrameNumber;
    int32_t StartTime;
    int32_t EndTime;  // or the pause time

    int32_t State;
};

struct MovieInfo {
    int32_t FrameCount;
    int32_t Width;
    int32_t Height;
    uint8_t* Image;
};

struct MovieStats {
    int32_t StartTime;
    int32_t EndTime;
    int32_t FramesLoaded;
    int32_t FramesDrawn;
    int32_t FramesSkipped;
    int32_t LargestFrame;
    int32_t Allocated;
};

// What the player needs of the program shell; the shell installs its own.
struct MovieShellHooks {
    // Applies the palette at the shell's next palette update.
    void (*Set_Palette_Deferred)(const uint8_t* palette, int32_t length, int32_t slow);
    // Sets a 768-byte palette at once (after seeking).
    void (*Set_Movie_Palette)(const uint8_t* palette);
};
void Install_Movie_Shell_Hooks(const MovieShellHooks& hooks);
const MovieShellHooks& Current_Movie_Shell_Hooks();

// Milliseconds of the system time the clock's method 1 reads; the platform
// clock unless a test installs its own.
extern uint64_t (*Movie_System_Time)();

// Loop passes made after loading finished, over every movie.
extern int32_t MovieIdleCount;

struct MoviePlayer {
    void* IoWord;
    MovieIoHandler IoHandler;
    MovieData* Data;
    MovieConfig Config;
    VqaHeader Header;

    static MoviePlayer* Create();
    static void Destroy(MoviePlayer* player);
    static int32_t Default_Config(MovieConfig* config);
    static int32_t Read_Config(MovieConfig* config);

    void Set_IO_Handler(MovieIoHandler handler) { IoHandler = handler; }
    int32_t Open(const char* name, const MovieConfig* config);
    void Close();
    void Get_Info(MovieInfo* info) const;
    void Get_Stats(MovieStats* stats) const;
    int32_t Set_Frame_Limit(int32_t frames);
    void Reset_Counters();
    int32_t Seek_To_Frame(int32_t frame);
    int32_t Load_Frame();
    int32_t Prime();
    int32_t Play(int32_t mode);
    int32_t Show_Frame();

    void Set_Draw_Buffer(uint8_t* buffer, int32_t width, int32_t height, int32_t x, int32_t y);
    const uint8_t* Get_Palette() const;
    int32_t Get_Palette_Size() const;

    // Loader helpers shared with the sound track.
    int32_t Read(void* buffer, int32_t length) { return IoHandler(this, MOVIE_IO_READ, buffer, length); }
    int32_t Skip(int32_t length) { return IoHandler(this, MOVIE_IO_SEEK, reinterpret_cast<void*>(1), length); }
};

extern const char MovieVersionText[];
extern const char MovieShortVersion[];

// Drawing (vqadraw.cpp).
void Configure_Movie_Drawing(MoviePlayer* player);
void Unpack_Movie_Frame(MovieData* data);
int32_t Draw_Movie_Frame(MoviePlayer* player);
// Whole-picture expansion; entries is how many codebook entries are there:
// an index past them draws a solid block of colour 0.
void Unpack_Blocks_4x2(const uint8_t* codebook, int32_t entries, const uint8_t* pointers, uint8_t* destination,
                       int32_t blocks_per_row, int32_t block_rows, int32_t pitch);
void Unpack_Blocks_4x4(const uint8_t* codebook, int32_t entries, const uint8_t* pointers, uint8_t* destination,
                       int32_t blocks_per_row, int32_t block_rows, int32_t pitch);
int32_t Detect_Vertical_Blank_Bit();
void Wait_Blank_Bit_Equal(int32_t bit);
void Wait_Blank_Bit_Differ(int32_t bit);

// Playing (vqaplay.cpp).
int32_t Movie_Frame_Timing(MoviePlayer* player);
