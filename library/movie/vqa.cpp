/*
 * Opens a chunked movie through the player's IoHandler, takes the memory for playing in one go and
 * loads frames ahead into a ring. Load_Frame fills the node at LoadFrame and marks it loaded; a
 * node still marked stops loading until its flags are cleared. Codebooks have a ring of their own
 * and may arrive in pieces over several frames, so a frame depends on frames before it. Sound
 * chunks pass through a staging buffer, and when that cannot be emptied a load stops halfway and
 * is resumed by the next call. Seek_To_Frame therefore replays earlier frames before filling the
 * ring.
 */
#include "library/movie/vqa.h"

#include <cstring>
#include <new>

#include "library/decompress.h"
#include "library/endian.h"
#include "library/movie/vqaaudio.h"
#include "platform/timer.h"

const char MovieVersionText[] = "REZ32 2.42 (Nov 06 1996 00:47:36)";
const char MovieShortVersion[] = "2.42";

int32_t MovieIdleCount = 0;

namespace {

void No_Deferred_Palette(const uint8_t*, int32_t, int32_t) {}
void No_Movie_Palette(const uint8_t*) {}
MovieShellHooks ShellHooks = {No_Deferred_Palette, No_Movie_Palette};

uint64_t Platform_Time()
{
    return platform::Clock_Milliseconds();
}

// Packs four characters with the first in the top byte, matching Get_BE32 on a chunk header:
// "FORM" becomes 0x464F524D. Being constexpr, it can serve as a case label.
constexpr uint32_t Id(const char* text)
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
           uint32_t(uint8_t(text[3]));
}

// A block counted in the movie's allocation total; zeroed, which also
// touches every page of it before playback needs it.
void* Movie_Alloc(MovieData* data, int64_t size)
{
    // Sizes come in as 64-bit sums, so a total beyond int32 is refused here instead of wrapping to
    // a small block.
    if (size <= 0 || size > INT32_MAX) return nullptr;
    void* block = Alloc_Block(int32_t(size), MEM_CLEAR);
    if (block && data) data->Allocated += int32_t(size);
    return block;
}

// The padded length of a chunk, or -1 when it does not fit an int32.
int32_t Padded(uint32_t length)
{
    // Chunks are padded to even length: 7 becomes 8. The sum is made in 64 bits, as 0xFFFFFFFF
    // plus its pad byte would wrap to 0 in 32.
    const uint64_t padded = uint64_t(length) + (length & 1);
    return padded > uint64_t(INT32_MAX) ? -1 : int32_t(padded);
}

bool Header_Is_Sound(const VqaHeader& header, bool alternate)
{
    const uint32_t rate = alternate ? header.AltSoundRate : header.SoundRate;
    const uint32_t channels = alternate ? header.AltSoundChannels : header.SoundChannels;
    const uint32_t bits = alternate ? header.AltSoundBits : header.SoundBits;
    return rate > 0 && (channels == 1 || channels == 2) && (bits == 8 || bits == 16);
}

// Every later division by a rate, a block size or a part count relies on
// these being sane.
bool Header_Is_Valid(const VqaHeader& header)
{
    if (header.Version < 1 || header.Version > 2) return false;
    if (header.BlockWidth != 4 || (header.BlockHeight != 2 && header.BlockHeight != 4)) return false;
    if (header.Width == 0 || header.Height == 0) return false;
    // The picture must divide into whole blocks, because the pointer buffer is sized from width /
    // block width times height / block height.
    if (header.Width % header.BlockWidth || header.Height % header.BlockHeight) return false;
    if (header.FramesPerSecond == 0 || header.CodebookParts == 0 || header.FrameCount == 0) return false;
    // Version 1 sound fields are not checked, since Allocate_Movie_Data uses a fixed format for
    // that version.
    if (header.Version == 2) {
        if ((header.Flags & VQA_HAS_SOUND) && !Header_Is_Sound(header, false)) return false;
        if ((header.Flags & VQA_HAS_ALT_SOUND) && !Header_Is_Sound(header, true)) return false;
    }
    return true;
}

// Header fields are little-endian, unlike the big-endian chunk identifiers and lengths around
// them. Bytes 14, 15 and 18 to 23 are not kept.
void Parse_Header(const uint8_t* bytes, VqaHeader& header)
{
    header.Version = Get_LE16(bytes);
    header.Flags = Get_LE16(bytes + 2);
    header.FrameCount = Get_LE16(bytes + 4);
    header.Width = Get_LE16(bytes + 6);
    header.Height = Get_LE16(bytes + 8);
    header.BlockWidth = bytes[10];
    header.BlockHeight = bytes[11];
    header.FramesPerSecond = bytes[12];
    header.CodebookParts = bytes[13];
    header.LargestCodebook = Get_LE16(bytes + 16);
    header.SoundRate = Get_LE16(bytes + 24);
    header.SoundChannels = bytes[26];
    header.SoundBits = bytes[27];
    header.AltSoundRate = Get_LE16(bytes + 28);
    header.AltSoundChannels = bytes[30];
    header.AltSoundBits = bytes[31];
}

// Also frees a half-built movie: the node counts and Own flags tell how far Allocate_Movie_Data
// got, and buffers supplied by the caller are left alone.
void Free_Movie_Data(MoviePlayer* player)
{
    MovieData* data = player->Data;
    if (!data) return;
    if (data->Codebooks) {
        MovieCodebook* node = data->Codebooks;
        // The ring has no null end, so the count stops the walk before it returns to the first
        // node, which is freed by then. Next is read before its node goes.
        for (int32_t i = 0; i < data->CodebookNodes && node; ++i) {
            MovieCodebook* next = node->Next;
            Free_Block(node);
            node = next;
        }
    }
    if (data->Frames) {
        MovieFrame* node = data->Frames;
        for (int32_t i = 0; i < data->FrameNodes && node; ++i) {
            MovieFrame* next = node->Next;
            node->~MovieFrame();
            Free_Block(node);
            node = next;
        }
    }
    if (data->OwnImage) Free_Block(data->Image);
    if (data->Sound.OwnRing) Free_Block(data->Sound.Ring);
    Free_Block(data->Sound.BlockFlags);
    Free_Block(data->Sound.Staging);
    Free_Block(data->Index);
    data->~MovieData();
    Free_Block(data);
    player->Data = nullptr;
}

// Everything the movie needs for playing, taken once at open.
int32_t Allocate_Movie_Data(MoviePlayer* player)
{
    const VqaHeader& header = player->Header;
    MovieConfig& config = player->Config;
    // The codebook and frame pointers set up below need at least one node in each ring.
    if (config.FrameBuffers <= 0 || config.CodebookBuffers <= 0) return MOVIE_NO_MEMORY;

    void* block = Alloc_Block(int32_t(sizeof(MovieData)), MEM_CLEAR);
    if (!block) return MOVIE_NO_MEMORY;
    MovieData* data = new (block) MovieData{};
    // Attached to the player before anything else is allocated, so that after a failure further
    // down Close finds and frees what was already taken.
    player->Data = data;
    data->Allocated = int32_t(sizeof(MovieData));

    const int64_t block_bytes = int64_t(header.BlockWidth) * header.BlockHeight;
    // Room for the largest codebook plus some slack, rounded down to a multiple of 4. With 1000
    // entries of 4 x 2 pixels, 8000 + 250 gives 8248.
    data->CodebookSize = int32_t((int64_t(header.LargestCodebook) * block_bytes + 250) & ~int64_t(3));
    data->PaletteSize = MOVIE_PALETTE_BUFFER;
    const int64_t blocks = int64_t(header.Width / header.BlockWidth) * (header.Height / header.BlockHeight);
    // Two bytes a block plus 1024: a 320 x 200 picture in 4 x 2 blocks has 8000 blocks and gets
    // (4000 + 256) * 4 = 17024 bytes.
    const int64_t pointers = (blocks / 2 + 256) * 4;
    if (pointers > INT32_MAX) return MOVIE_NO_MEMORY;
    data->PointerSize = int32_t(pointers);
    // The first frame of the last group of CodebookParts frames: 100 frames in groups of 8 give 8
    // * (99 / 8) = 96.
    data->LastGroupFrame = header.CodebookParts * ((header.FrameCount - 1) / header.CodebookParts);
    data->FrameLimit = header.FrameCount;
    data->LastDrawTime = -60;
    data->LastDrawnFrame = -1;
    data->CurrentFrame = -1;
    data->ShownFrameNumber = -1;
    data->Sound.LastBlockStart = -1;

    // The codebook ring.
    MovieCodebook* last_codebook = nullptr;
    for (int32_t i = 0; i < config.CodebookBuffers; ++i) {
        auto* node =
            static_cast<MovieCodebook*>(Movie_Alloc(data, int64_t(sizeof(MovieCodebook)) + data->CodebookSize));
        if (!node) return MOVIE_NO_MEMORY;
        node->Buffer = reinterpret_cast<uint8_t*>(node + 1);
        if (last_codebook) {
            last_codebook->Next = node;
        } else {
            data->Codebooks = node;
        }
        // The ring is closed again after each node, so it is a proper circle even if the next
        // allocation fails.
        node->Next = data->Codebooks;
        last_codebook = node;
        ++data->CodebookNodes;
    }
    // Both start on the same node. A frame takes CurrentCodebook before its chunks are read, so
    // frame 0 thereby points to the very codebook that its own load fills.
    data->LoadCodebook = data->Codebooks;
    data->CurrentCodebook = data->Codebooks;

    // The frame ring; each node holds its pointers and its palette.
    MovieFrame* last_frame = nullptr;
    // One block a frame: the node, then PointerSize bytes of pointers, then the palette. The
    // pointers set below rely on that order.
    const int64_t frame_bytes = int64_t(sizeof(MovieFrame)) + data->PointerSize + data->PaletteSize;
    for (int32_t i = 0; i < config.FrameBuffers; ++i) {
        void* memory = Movie_Alloc(data, frame_bytes);
        if (!memory) return MOVIE_NO_MEMORY;
        MovieFrame* node = new (memory) MovieFrame{};
        node->Pointers = reinterpret_cast<uint8_t*>(node + 1);
        node->Palette = node->Pointers + data->PointerSize;
        node->Codebook = data->Codebooks;
        if (last_frame) {
            last_frame->Next = node;
        } else {
            data->Frames = node;
        }
        node->Next = data->Frames;
        last_frame = node;
        ++data->FrameNodes;
    }
    data->LoadFrame = data->DrawFrame = data->ShownFrame = data->Frames;

    // The image buffer.
    if (config.ImageBuffer) {
        data->Image = config.ImageBuffer;
    } else if (config.DrawFlags & MOVIE_DRAW_BUFFER) {
        data->Image = static_cast<uint8_t*>(Movie_Alloc(data, int64_t(header.Width) * header.Height));
        if (!data->Image) return MOVIE_NO_MEMORY;
        data->OwnImage = 1;
        // A buffer made here has the movie's own size, so the configured image size is overwritten
        // to match. With a caller's buffer the configured size stands.
        config.ImageWidth = header.Width;
        config.ImageHeight = header.Height;
    }
    data->ImageWidth = config.ImageWidth;
    data->ImageHeight = config.ImageHeight;

    // The sound ring, its block flags and the staging buffer.
    if ((header.Flags & VQA_HAS_SOUND) && (config.OptionFlags & MOVIE_OPTION_SOUND)) {
        MovieSound& sound = data->Sound;
        if (header.Version >= 2) {
            const bool alternate = (config.OptionFlags & MOVIE_OPTION_ALTERNATE_TRACK) != 0;
            sound.Rate = alternate ? header.AltSoundRate : header.SoundRate;
            sound.Channels = alternate ? header.AltSoundChannels : header.SoundChannels;
            sound.Bits = alternate ? header.AltSoundBits : header.SoundBits;
        } else {
            // Version 1 movies are taken as 22050 Hz, mono, 8 bits, whatever their header holds.
            sound.Rate = 22050;
            sound.Channels = 1;
            sound.Bits = 8;
        }
        sound.BytesPerSecond = sound.Rate * sound.Channels * sound.Bits / 8;
        if (config.SoundBlockSize <= 0) return MOVIE_NO_MEMORY;
        sound.BlockSize = config.SoundBlockSize;
        // By default the ring holds a second and a half, cut to whole blocks. At 22050 bytes a
        // second and blocks of 8192, 33075 bytes become 4 blocks, 32768 bytes.
        if (config.SoundBufferSize == -1) {
            const int64_t ring = int64_t(sound.BytesPerSecond) + sound.BytesPerSecond / 2;
            config.SoundBufferSize = int32_t(int64_t(sound.BlockSize) * (ring / sound.BlockSize));
        }
        int64_t blocks_in_ring = int64_t(config.SoundBufferSize) / sound.BlockSize;
        // The feeder holds a block to play and needs the next to move on to;
        // the loader needs a third to write into meanwhile.
        if (config.SoundBuffer) {
            // A caller's ring is only ever used within the size it gave.
            if (blocks_in_ring < 3) return MOVIE_NO_MEMORY;
            sound.Ring = config.SoundBuffer;
        } else {
            if (blocks_in_ring < 3) blocks_in_ring = 3;
            sound.Ring = static_cast<uint8_t*>(Movie_Alloc(data, blocks_in_ring * sound.BlockSize));
            if (!sound.Ring) return MOVIE_NO_MEMORY;
            sound.OwnRing = 1;
        }
        sound.BlockCount = int32_t(blocks_in_ring);
        sound.RingSize = int32_t(blocks_in_ring * sound.BlockSize);
        void* flags = Movie_Alloc(data, int64_t(sizeof(std::atomic<uint16_t>)) * sound.BlockCount);
        if (!flags) return MOVIE_NO_MEMORY;
        sound.BlockFlags = static_cast<std::atomic<uint16_t>*>(flags);
        // The cleared memory holds no atomic objects yet; each one is constructed in place before
        // use.
        for (int32_t i = 0; i < sound.BlockCount; ++i) new (&sound.BlockFlags[i]) std::atomic<uint16_t>(0);
        // Two frames' worth of sound and 100 bytes spare: 22050 bytes a second at 15 frames gives
        // 1470 * 2 + 100 = 3040.
        sound.StagingSize = sound.BytesPerSecond / header.FramesPerSecond * 2 + 100;
        sound.Staging = static_cast<uint8_t*>(Movie_Alloc(data, sound.StagingSize));
        if (!sound.Staging) return MOVIE_NO_MEMORY;
        sound.NextBlock = sound.BlockCount > 1 ? 1 : 0;
    }

    // Stays zeroed until the index chunk is read, so entries which a short index does not supply
    // read as 0.
    data->Index = static_cast<uint32_t*>(Movie_Alloc(data, int64_t(header.FrameCount) * 4));
    if (!data->Index) return MOVIE_NO_MEMORY;
    return MOVIE_OK;
}

// Close undoes whatever Open has done so far, the open file included, and leaves the player ready
// for another Open.
int32_t Fail_Open(MoviePlayer* player, int32_t code)
{
    player->Close();
    return code;
}

// Declared early because Scan_Frame needs it; the definition stands with the loading code below.
bool Is_Sound_Chunk(uint32_t id, bool& alternate, int32_t& codec);

// Reads the chunk headers of one frame from where the file stands, skipping
// their data; false when the file gives out first.
bool Scan_Frame(MoviePlayer* player, bool& has_sound)
{
    has_sound = false;
    const bool alternate_wanted = (player->Config.OptionFlags & MOVIE_OPTION_ALTERNATE_TRACK) != 0;
    for (;;) {
        uint8_t chunk[8];
        if (player->Read(chunk, 8)) return false;
        const uint32_t id = Get_BE32(chunk);
        const int32_t padded = Padded(Get_BE32(chunk + 4));
        if (padded < 0 || player->Skip(padded)) return false;
        bool alternate = false;
        int32_t codec = 0;
        // Sound counts towards the frame whose picture follows it, since Load_Frame reads on
        // through sound chunks until a picture chunk completes the frame. The identifiers that end
        // the scan are those that end a load.
        if (Is_Sound_Chunk(id, alternate, codec)) {
            has_sound = has_sound || alternate == alternate_wanted;
        } else if (id == Id("VQFR") || id == Id("VQFK") || id == Id("VPT0") || id == Id("VPTZ") || id == Id("VPTD") ||
                   id == Id("VPTK")) {
            return true;
        }
    }
}

// The frame whose load reads the track's last sound chunk, so that the track
// can end there rather than with the file: from the last frame backwards
// through the index, or forwards through the file when the index does not
// hold up. Leaves the file at frames_start; -1 when no frame has sound.
int32_t Find_Last_Sound_Frame(MoviePlayer* player, int64_t frames_start, bool& seek_failed)
{
    const int32_t count = player->Header.FrameCount;
    const uint32_t* index = player->Data->Index;
    int32_t last = count - 1;
    bool found = false;
    // Starting from the end, the scan usually needs few frames. An offset before the frame data, a
    // failed seek or a frame that cannot be scanned discredits the index and leaves found false.
    for (int32_t i = count - 1; i >= 0; --i) {
        const int64_t offset = int64_t(index[i] & VQA_INDEX_OFFSET) * 2;
        bool has_sound = false;
        if (offset < frames_start || player->IoHandler(player, MOVIE_IO_SEEK, nullptr, int32_t(offset)) != 0 ||
            !Scan_Frame(player, has_sound)) {
            break;
        }
        // Reaching frame 0 without sound settles the matter too: the answer is then -1, and no
        // forward scan is needed.
        if (has_sound || i == 0) {
            last = has_sound ? i : -1;
            found = true;
            break;
        }
    }
    if (!found && player->IoHandler(player, MOVIE_IO_SEEK, nullptr, int32_t(frames_start)) == 0) {
        // A file that gives out early ends its track with the loading.
        int32_t forward = -1;
        // The forward result counts only if the file could be scanned to its last frame; otherwise
        // last keeps its starting value, count - 1.
        bool whole = true;
        for (int32_t i = 0; i < count && whole; ++i) {
            bool has_sound = false;
            whole = Scan_Frame(player, has_sound);
            if (whole && has_sound) forward = i;
        }
        if (whole) last = forward;
    }
    seek_failed = player->IoHandler(player, MOVIE_IO_SEEK, nullptr, int32_t(frames_start)) != 0;
    return last;
}

}  // namespace

// A replaceable clock, answering platform milliseconds unless another function is put here.
uint64_t (*Movie_System_Time)() = Platform_Time;

// A null member selects the do-nothing function, so passing an empty structure takes the hooks out
// again.
void Install_Movie_Shell_Hooks(const MovieShellHooks& hooks)
{
    ShellHooks.Set_Palette_Deferred = hooks.Set_Palette_Deferred ? hooks.Set_Palette_Deferred : No_Deferred_Palette;
    ShellHooks.Set_Movie_Palette = hooks.Set_Movie_Palette ? hooks.Set_Movie_Palette : No_Movie_Palette;
}

const MovieShellHooks& Current_Movie_Shell_Hooks()
{
    return ShellHooks;
}

// Answers null when memory runs out. The result is to be given back through Destroy, as it comes
// from Alloc_Block.
MoviePlayer* MoviePlayer::Create()
{
    void* block = Alloc_Block(int32_t(sizeof(MoviePlayer)), MEM_CLEAR);
    return block ? new (block) MoviePlayer{} : nullptr;
}

void MoviePlayer::Destroy(MoviePlayer* player)
{
    if (!player) return;
    // Without Data there is nothing left to close: Open's failure paths past the file opening have
    // already gone through Close.
    if (player->Data) player->Close();
    Free_Block(player);
}

// Answers the size of the structure, and for a null pointer does only that. Several -1 values are
// settled in Open: the rates come from the header, the blank bit is detected and the sound buffer
// size is computed.
int32_t MoviePlayer::Default_Config(MovieConfig* config)
{
    if (!config) return int32_t(sizeof(MovieConfig));
    *config = MovieConfig{};
    config->VideoMode = MOVIE_VGA_MODE;
    config->VerticalBlankBit = -1;
    config->ImageWidth = 320;
    config->ImageHeight = 200;
    config->X = -1;
    config->Y = -1;
    config->FrameRate = -1;
    config->DrawRate = -1;
    config->TimerMethod = -1;
    config->OptionFlags = MOVIE_OPTION_SOUND;
    config->FrameBuffers = 6;
    config->CodebookBuffers = 3;
    config->SoundBufferSize = -1;
    config->SoundRate = -1;
    config->Volume = 255;
    config->SoundBlockSize = 8192;
    config->SoundCardHandle = -1;
    config->SoundCard = -1;
    config->SoundPort = -1;
    config->SoundIrq = -1;
    config->SoundDma = -1;
    return int32_t(sizeof(MovieConfig));
}

// Reads the form header, then chunks up to the frame index, allocating once the movie header is
// known, and then fills the frame ring. Errors after the file is opened leave through Fail_Open.
int32_t MoviePlayer::Open(const char* name, const MovieConfig* config)
{
    MovieIdleCount = 0;
    if (Data) Close();
    if (!IoHandler || !name) return MOVIE_NO_FILE;
    if (IoHandler(this, MOVIE_IO_OPEN, const_cast<char*>(name), 0) != 0) return MOVIE_NO_FILE;

    uint8_t form[8];
    if (Read(form, 8) || Get_BE32(form) != Id("FORM") || Get_BE32(form + 4) == 0) {
        return Fail_Open(this, MOVIE_NOT_MOVIE);
    }
    if (Read(form, 4) || Get_BE32(form) != Id("QVQA")) return Fail_Open(this, MOVIE_NOT_MOVIE);
    // The 8 bytes of the form header and the 4 of its type. From here position follows the chunks,
    // and after the index it marks where the frames begin.
    int64_t position = 12;

    if (config) {
        Config = *config;
    } else {
        Default_Config(&Config);
    }

    for (;;) {
        uint8_t chunk[8];
        if (Read(chunk, 8)) return Fail_Open(this, MOVIE_READ_ERROR);
        const uint32_t id = Get_BE32(chunk);
        const uint32_t length = Get_BE32(chunk + 4);
        const int32_t padded = Padded(length);
        position += 8 + int64_t(padded < 0 ? 0 : padded);
        if (id == Id("VQHD")) {
            // A second header would allocate over the first one's memory, so it is refused.
            if (length != VQA_HEADER_SIZE || Data) return Fail_Open(this, MOVIE_NOT_MOVIE);
            uint8_t bytes[VQA_HEADER_SIZE];
            if (Read(bytes, VQA_HEADER_SIZE)) return Fail_Open(this, MOVIE_READ_ERROR);
            Parse_Header(bytes, Header);
            if (!Header_Is_Valid(Header)) return Fail_Open(this, MOVIE_NOT_MOVIE);
            if (Config.ImageWidth == -1) Config.ImageWidth = Header.Width;
            if (Config.ImageHeight == -1) Config.ImageHeight = Header.Height;
            // A rate of 0 would divide the timing by zero like -1 would not.
            if (Config.FrameRate <= 0) Config.FrameRate = Header.FramesPerSecond;
            if (Config.DrawRate <= 0) Config.DrawRate = Header.FramesPerSecond;
            // The options must be cut to what the movie offers before Allocate_Movie_Data runs, as
            // it picks the track's format by them. Header_Is_Valid checked the alternate format
            // only where the header claims such a track.
            if (Header.Version >= 2 && !(Header.Flags & VQA_HAS_ALT_SOUND)) {
                Config.OptionFlags &= ~MOVIE_OPTION_ALTERNATE_TRACK;
            }
            if (Header.Version < 2) Config.OptionFlags &= ~MOVIE_OPTION_ALTERNATE_TRACK;
            if (!(Header.Flags & VQA_HAS_SOUND)) Config.OptionFlags &= ~MOVIE_OPTION_SOUND;
            const int32_t result = Allocate_Movie_Data(this);
            if (result != MOVIE_OK) return Fail_Open(this, result);
        } else if (id == Id("FINF")) {
            // The index buffer is made while handling the movie header, so the header has to come
            // first.
            if (!Data) return Fail_Open(this, MOVIE_NOT_MOVIE);
            // A longer index would overrun the buffer of four bytes a frame. A shorter one is
            // accepted, its missing entries staying 0.
            if (padded < 0 || padded > int32_t(Header.FrameCount) * 4) return Fail_Open(this, MOVIE_READ_ERROR);
            uint8_t* bytes = reinterpret_cast<uint8_t*>(Data->Index);
            if (Read(bytes, padded)) return Fail_Open(this, MOVIE_READ_ERROR);
            // Stored little-endian; turned into words in place.
            for (int32_t i = 0; i < Header.FrameCount; ++i) {
                const uint8_t* word = bytes + i * 4;
                Data->Index[i] =
                    uint32_t(word[0]) | uint32_t(word[1]) << 8 | uint32_t(word[2]) << 16 | uint32_t(word[3]) << 24;
            }
            break;
        } else {
            if (padded < 0 || Skip(padded)) return Fail_Open(this, MOVIE_SEEK_ERROR);
        }
    }

    Data->VerticalBlankBit = Config.VerticalBlankBit == -1 ? Detect_Vertical_Blank_Bit() : Config.VerticalBlankBit;
    if (Config.OptionFlags & MOVIE_OPTION_SOUND) {
        if (Open_Movie_Sound(this) != 0) return Fail_Open(this, MOVIE_NO_SOUND);
        if (Data->Sound.Ring) {
            bool seek_failed = false;
            // Has to happen before the first frames are loaded, as the scan moves the file; it
            // puts it back to where the frames begin.
            Data->Sound.LastChunkFrame = Find_Last_Sound_Frame(this, position, seek_failed);
            if (seek_failed) return Fail_Open(this, MOVIE_SEEK_ERROR);
        }
    }

    // A refused or pending load is no error here. MOVIE_END is accepted only at the frame limit:
    // four frames in a ring of six end the loop at the fifth call, while a file that breaks off
    // early is a read error.
    for (int32_t i = 0; i < Config.FrameBuffers; ++i) {
        const int32_t result = Load_Frame();
        if (result == MOVIE_OK) {
            ++Data->FramesLoaded;
        } else if (result == MOVIE_END && Data->NextFrame >= Data->FrameLimit) {
            // A movie shorter than the ring is whole already.
            break;
        } else if (result != MOVIE_NOT_LOADED && result != MOVIE_SHOW_PENDING) {
            return Fail_Open(this, MOVIE_READ_ERROR);
        }
    }
    return MOVIE_OK;
}

// Sound or tick timer is dealt with while Data still exists, and the buffers are freed after that.
// Everything then returns to its initial state except IoHandler, so the same player can open
// another movie.
void MoviePlayer::Close()
{
    if (Data) {
        if (Data->Sound.Flags & 1) {
            Close_Movie_Sound(this);
        } else {
            Release_Movie_Tick_Timer(this);
        }
    }
    Free_Movie_Data(this);
    if (IoHandler) IoHandler(this, MOVIE_IO_CLOSE, nullptr, 0);
    MovieIoHandler handler = IoHandler;
    *this = MoviePlayer{};
    IoHandler = handler;
}

void MoviePlayer::Get_Info(MovieInfo* info) const
{
    if (!info) return;
    info->FrameCount = Header.FrameCount;
    info->Width = Header.Width;
    info->Height = Header.Height;
    info->Image = Data ? Data->Image : nullptr;
}

void MoviePlayer::Get_Stats(MovieStats* stats) const
{
    if (!stats) return;
    *stats = MovieStats{};
    if (!Data) return;
    stats->StartTime = Data->StartTime;
    stats->EndTime = Data->EndTime;
    stats->FramesLoaded = Data->FramesLoaded;
    stats->FramesDrawn = Data->FramesDrawn;
    stats->FramesSkipped = Data->FramesSkipped;
    stats->LargestFrame = Data->LargestFrame;
    stats->Allocated = Data->Allocated;
}

// Loading stops at the limit, which may be 1 up to the movie's frame count. Answers the limit that
// was in force, or -1 when the new one is refused.
int32_t MoviePlayer::Set_Frame_Limit(int32_t frames)
{
    if (!Data || frames <= 0 || frames > Header.FrameCount) return -1;
    const int32_t previous = Data->FrameLimit;
    Data->FrameLimit = frames;
    return previous;
}

// Clears the state word and the play counters. NextFrame and the rings stay as they are, and so do
// FramesSkipped and LargestFrame.
void MoviePlayer::Reset_Counters()
{
    if (!Data) return;
    Data->State = 0;
    Data->FramesLoaded = 0;
    Data->FramesDrawn = 0;
    Data->StartTime = 0;
    Data->EndTime = 0;
}

namespace {

// One codebook, palette or pointer chunk into the nodes being loaded.
// Answers 0, -3 for a read error or a chunk that does not fit its buffer,
// 1 for an identifier that is none of these.
int32_t Load_Frame_Chunk(MoviePlayer* player, uint32_t id, uint32_t length, bool& complete)
{
    MovieData* data = player->Data;
    MovieFrame* frame = data->LoadFrame;
    MovieCodebook* codebook = data->LoadCodebook;
    const int32_t padded = Padded(length);
    if (padded < 0) return MOVIE_READ_ERROR;

    // Publishes the finished codebook and moves loading on to the next node. A frame chooses its
    // codebook when its load begins, so one finished within a later frame serves from the frame
    // after it; frame 0 shares its node and has it at once.
    auto codebook_done = [&](int32_t flags, int32_t bytes) {
        codebook->Flags = flags;
        codebook->Length = bytes;
        data->PartsLoaded = 0;
        data->PartBytes = 0;
        data->CurrentCodebook = codebook;
        data->LoadCodebook = codebook->Next;
    };

    switch (id) {
        case Id("CBF0"):
            if (padded > data->CodebookSize || player->Read(codebook->Buffer, padded)) return MOVIE_READ_ERROR;
            codebook_done(0, int32_t(length));
            return 0;
        case Id("CBFZ"): {
            // Packed data is put at the end of the buffer, its place kept in DataOffset, which
            // leaves the front free for unpacking. The same is done with packed palettes and
            // pointers.
            const int32_t offset = data->CodebookSize - padded;
            if (offset < 0 || player->Read(codebook->Buffer + offset, padded)) return MOVIE_READ_ERROR;
            codebook->DataOffset = offset;
            codebook_done(MOVIE_CODEBOOK_PACKED, int32_t(length));
            return 0;
        }
        case Id("CBP0"):
            // Pieces join on their real lengths; a pad byte is overwritten by the next piece.
            if (int64_t(data->PartBytes) + padded > data->CodebookSize ||
                player->Read(codebook->Buffer + data->PartBytes, padded)) {
                return MOVIE_READ_ERROR;
            }
            data->PartBytes += int32_t(length);
            // Parts are counted across frames; with 8 parts the codebook is finished by the eighth
            // piece, whichever frame brings it.
            if (++data->PartsLoaded >= player->Header.CodebookParts) codebook_done(0, data->PartBytes);
            return 0;
        case Id("CBPZ"): {
            // The first piece decides where the packed data starts, as if the rest were equally
            // long, with 100 bytes to spare. A buffer of 8248 with 8 pieces of 500 starts at 8248
            // - 4000 - 100 = 4148. Later pieces may be longer as long as they still fit.
            if (data->PartsLoaded == 0) {
                const int64_t offset =
                    int64_t(data->CodebookSize) - int64_t(player->Header.CodebookParts) * padded - 100;
                if (offset < 0) return MOVIE_READ_ERROR;
                codebook->DataOffset = int32_t(offset);
            }
            const int64_t at = int64_t(codebook->DataOffset) + data->PartBytes;
            if (at + padded > data->CodebookSize || player->Read(codebook->Buffer + at, padded))
                return MOVIE_READ_ERROR;
            data->PartBytes += int32_t(length);
            if (++data->PartsLoaded >= player->Header.CodebookParts)
                codebook_done(MOVIE_CODEBOOK_PACKED, data->PartBytes);
            return 0;
        }
        case Id("CPL0"):
            if (padded > data->PaletteSize || player->Read(frame->Palette, padded)) return MOVIE_READ_ERROR;
            frame->PaletteLength = int32_t(length);
            // Flags gather over the chunks of one frame, so a raw palette has to cancel the packed
            // mark of an earlier one.
            frame->Flags = (frame->Flags & ~MOVIE_FRAME_PALETTE_PACKED) | MOVIE_FRAME_PALETTE;
            // The movie's first palette is also kept apart from the ring, whose nodes are reused.
            // FirstPalettePending marks it as still to be set.
            if (data->FirstPaletteLength <= 0) {
                const int32_t bytes = int32_t(length) < MOVIE_PALETTE_SIZE ? int32_t(length) : MOVIE_PALETTE_SIZE;
                std::memcpy(data->FirstPalette, frame->Palette, size_t(bytes));
                data->FirstPaletteLength = bytes;
                data->FirstPalettePending = bytes > 0;
            }
            return 0;
        case Id("CPLZ"): {
            const int32_t offset = data->PaletteSize - padded;
            if (offset < 0 || player->Read(frame->Palette + offset, padded)) return MOVIE_READ_ERROR;
            frame->PaletteOffset = offset;
            frame->PaletteLength = int32_t(length);
            frame->Flags |= MOVIE_FRAME_PALETTE | MOVIE_FRAME_PALETTE_PACKED;
            if (data->FirstPaletteLength <= 0) {
                const int32_t bytes =
                    Decompress_Block(frame->Palette + offset, int32_t(length), data->FirstPalette, MOVIE_PALETTE_SIZE);
                // When nothing could be unpacked the length stays at 0 or below, so the next
                // palette chunk is tried as the first one.
                data->FirstPaletteLength = bytes;
                data->FirstPalettePending = bytes > 0;
            }
            return 0;
        }
        case Id("VPT0"):
            if (padded > data->PointerSize || player->Read(frame->Pointers, padded)) return MOVIE_READ_ERROR;
            frame->Flags &= ~MOVIE_FRAME_POINTERS_PACKED;
            complete = true;
            return 0;
        case Id("VPTZ"):
        case Id("VPTD"):
        case Id("VPTK"): {
            const int32_t offset = data->PointerSize - padded;
            if (offset < 0 || player->Read(frame->Pointers + offset, padded)) return MOVIE_READ_ERROR;
            frame->PointerOffset = offset;
            frame->PointerLength = int32_t(length);
            frame->Flags |= MOVIE_FRAME_POINTERS_PACKED;
            if (id == Id("VPTK")) frame->Flags |= MOVIE_FRAME_KEY;
            complete = true;
            return 0;
        }
        default:
            return 1;
    }
}

// Takes the form apart into its sub-chunks, which must fill it exactly. A form of 20 bytes can
// hold one chunk of 11: 8 for the header and 12 padded. An unknown sub-chunk is an error here,
// whereas Load_Frame skips one standing outside a form.
int32_t Load_Frame_Form(MoviePlayer* player, uint32_t length)
{
    int64_t left = Padded(length);
    if (left < 0) return MOVIE_READ_ERROR;
    while (left > 0) {
        uint8_t chunk[8];
        if (left < 8 || player->Read(chunk, 8)) return MOVIE_READ_ERROR;
        const uint32_t sub_length = Get_BE32(chunk + 4);
        const int32_t padded = Padded(sub_length);
        if (padded < 0 || int64_t(padded) + 8 > left) return MOVIE_READ_ERROR;
        // Not passed on, because the end of the form completes the frame in Load_Frame.
        bool complete = false;
        if (Load_Frame_Chunk(player, Get_BE32(chunk), sub_length, complete) != 0) return MOVIE_READ_ERROR;
        left -= int64_t(padded) + 8;
    }
    return 0;
}

bool Is_Sound_Chunk(uint32_t id, bool& alternate, int32_t& codec)
{
    // The last character is the codec, 0 raw, 1 delta and 2 IMA; the three before it tell the main
    // track from the alternate one.
    const uint32_t stem = id & 0xFFFFFF00u;
    const uint32_t last = id & 0xFF;
    if ((stem != (Id("SND0") & 0xFFFFFF00u) && stem != (Id("SNA0") & 0xFFFFFF00u)) || last < '0' || last > '2') {
        return false;
    }
    alternate = stem == (Id("SNA0") & 0xFFFFFF00u);
    codec = int32_t(last - '0');
    return true;
}

}  // namespace

// Loads one frame into LoadFrame. MOVIE_NOT_LOADED means the ring is full. MOVIE_SHOW_PENDING
// means the frame is partly loaded, and calling again carries on from the same chunk.
int32_t MoviePlayer::Load_Frame()
{
    MovieData* data = Data;
    if (!data || data->NextFrame >= data->FrameLimit) return MOVIE_END;
    MovieFrame* frame = data->LoadFrame;
    if (frame->Flags & MOVIE_FRAME_LOADED) {
        ++data->LoadsRefused;
        return MOVIE_NOT_LOADED;
    }
    // Skipped when resuming: the node already holds chunks of this frame, and clearing its flags
    // would forget them.
    if (!(data->State & MOVIE_CHUNK_PENDING)) {
        data->FrameBytes = 0;
        frame->Flags = 0;
        frame->Codebook = data->CurrentCodebook;
    }

    for (bool complete = false; !complete;) {
        // The chunk header is read into the movie data instead of a local, so it survives a return
        // halfway through a frame.
        uint8_t* chunk = data->PendingChunk;
        if (data->State & MOVIE_CHUNK_PENDING) {
            data->State &= ~MOVIE_CHUNK_PENDING;
        } else {
            if (Read(chunk, 8)) return MOVIE_END;
            const int64_t bytes = int64_t(data->FrameBytes) + Get_BE32(chunk + 4);
            // The lengths come from the file, so the sum is held at INT32_MAX rather than allowed
            // to overflow.
            data->FrameBytes = bytes > INT32_MAX ? INT32_MAX : int32_t(bytes);
        }
        const uint32_t id = Get_BE32(chunk);
        const uint32_t length = Get_BE32(chunk + 4);
        const int32_t padded = Padded(length);
        if (padded < 0) return MOVIE_READ_ERROR;

        bool alternate = false;
        int32_t codec = 0;
        if (id == Id("VQFR") || id == Id("VQFK")) {
            if (Load_Frame_Form(this, length) != 0) return MOVIE_READ_ERROR;
            if (id == Id("VQFK")) frame->Flags |= MOVIE_FRAME_KEY;
            complete = true;
        } else if (Is_Sound_Chunk(id, alternate, codec)) {
            const bool wanted = (Config.OptionFlags & MOVIE_OPTION_SOUND) && data->Sound.Ring &&
                                alternate == ((Config.OptionFlags & MOVIE_OPTION_ALTERNATE_TRACK) != 0);
            if (!wanted) {
                // The data of an unwanted track must still be passed over, so that the file stands
                // at the next chunk header.
                if (Skip(padded)) return MOVIE_SEEK_ERROR;
                continue;
            }
            // Earlier sound has to leave the staging buffer before more is read. If it cannot, the
            // file stays just behind this chunk's header, and the pending flag keeps the next call
            // from reading a new one.
            if (Stage_Movie_Sound(this) == MOVIE_SHOW_PENDING) {
                data->State |= MOVIE_CHUNK_PENDING;
                return MOVIE_SHOW_PENDING;
            }
            int32_t result = codec == 0   ? Read_Sound_Chunk_Raw(this, int32_t(length))
                             : codec == 1 ? Read_Sound_Chunk_Delta(this, int32_t(length))
                                          : Read_Sound_Chunk_IMA(this, int32_t(length));
            if (result != 0) return result;
        } else {
            const int32_t result = Load_Frame_Chunk(this, id, length, complete);
            if (result < 0) return result;
            if (result > 0 && Skip(padded)) return MOVIE_SEEK_ERROR;
        }
    }

    // Frame 0 is left out of the largest size.
    if (data->NextFrame > 0 && data->FrameBytes > data->LargestFrame) data->LargestFrame = data->FrameBytes;
    frame->Number = data->NextFrame++;
    // Set after the chunks are in, so that a node abandoned halfway does not count as loaded.
    frame->Flags |= MOVIE_FRAME_LOADED;
    data->LoadFrame = frame->Next;
    return MOVIE_OK;
}

// Fills the ring as Open does, but hands MOVIE_END back even at the frame limit; Seek_To_Frame
// accepts that for frames near the end.
int32_t MoviePlayer::Prime()
{
    if (!Data) return MOVIE_END;
    for (int32_t i = 0; i < Config.FrameBuffers; ++i) {
        const int32_t result = Load_Frame();
        if (result == MOVIE_OK) {
            ++Data->FramesLoaded;
        } else if (result != MOVIE_NOT_LOADED && result != MOVIE_SHOW_PENDING) {
            return result;
        }
    }
    return MOVIE_OK;
}

namespace {

// Back to an empty ring with loading to start at frame, after a seek.
void Restart_Loading(MoviePlayer* player, int32_t frame)
{
    MovieData* data = player->Data;
    MovieFrame* node = data->Frames;
    for (int32_t i = 0; i < data->FrameNodes; ++i, node = node->Next) node->Flags = 0;
    // The ring is not rewound: loading goes on at the present node, and drawing is made to start
    // there as well.
    data->DrawFrame = data->ShownFrame = data->LoadFrame;
    // A chunk header kept from before the seek no longer belongs to where the file stands, so the
    // pending flag has to go too.
    data->State &=
        ~(MOVIE_DRAWN | MOVIE_SHOW_WAITING | MOVIE_CHUNK_PENDING | MOVIE_DRAW_DONE | MOVIE_LOAD_DONE | MOVIE_SET_UP);
    data->PartsLoaded = 0;
    data->PartBytes = 0;
    data->NextFrame = frame;
    Clear_Movie_Sound(player);
}

}  // namespace

// Makes up to two passes. The first fetches the palette from the nearest marked frame at or before
// the target; the second replays frames to rebuild the codebook, then fills the ring. Sound is
// stopped even when the frame number is refused. Success answers the frame number.
int32_t MoviePlayer::Seek_To_Frame(int32_t frame)
{
    MovieData* data = Data;
    if (!data) return MOVIE_END;
    Stop_Movie_Sound(this);
    if (frame < 0 || frame >= Header.FrameCount || !data->Index) return MOVIE_END;

    auto seek_to = [&](int32_t number) {
        // Index entries hold flags as well as an offset in units of two bytes, so an offset of 300
        // means byte 600.
        const int32_t offset = int32_t((data->Index[number] & VQA_INDEX_OFFSET) * 2);
        return IoHandler(this, MOVIE_IO_SEEK, nullptr, offset) == 0;
    };

    if (!(Config.OptionFlags & MOVIE_OPTION_NO_SEEK_PALETTE)) {
        // Goes back to the nearest frame that the index marks as a group start, or to frame 0 if
        // there is none.
        int32_t marked = frame;
        while (marked > 0 && !(data->Index[marked] & VQA_INDEX_GROUP_START)) --marked;
        if (!seek_to(marked)) return MOVIE_SEEK_ERROR;
        Restart_Loading(this, marked);
        // Kept before loading, because Load_Frame moves LoadFrame on to the next node.
        MovieFrame* node = data->LoadFrame;
        const int32_t result = Load_Frame();
        if (result != MOVIE_OK && result != MOVIE_SHOW_PENDING) return result;
        if (result == MOVIE_OK && (node->Flags & MOVIE_FRAME_PALETTE)) {
            // Zeroed, so that a palette shorter than the buffer does not pass stack contents to
            // the hook.
            uint8_t palette[MOVIE_PALETTE_SIZE] = {};
            int32_t length = node->PaletteLength;
            if (node->Flags & MOVIE_FRAME_PALETTE_PACKED) {
                length = Decompress_Block(node->Palette + node->PaletteOffset, node->PaletteLength, palette,
                                          MOVIE_PALETTE_SIZE);
            } else {
                if (length > MOVIE_PALETTE_SIZE) length = MOVIE_PALETTE_SIZE;
                std::memcpy(palette, node->Palette, size_t(length > 0 ? length : 0));
            }
            ShellHooks.Set_Movie_Palette(palette);
            // The palette is in place; the first one is not to replace it.
            data->FirstPalettePending = 0;
        }
    }

    // Starts one group early, since a codebook sent in pieces is finished only at the end of its
    // group. With 8 parts, frame 20 lies in the group from 16, so loading starts at 8; frames 0 to
    // 7 start at 0.
    int32_t start = Header.CodebookParts * (frame / Header.CodebookParts);
    if (start > 0) start -= Header.CodebookParts;
    if (!seek_to(start)) return MOVIE_SEEK_ERROR;
    Restart_Loading(this, start);
    // The replayed frames are loaded for their codebook pieces alone and are not drawn.
    while (data->NextFrame < frame) {
        MovieFrame* node = data->LoadFrame;
        const int32_t result = Load_Frame();
        if (result == MOVIE_SHOW_PENDING) {
            // Sound of frames before the wanted one is not played.
            Clear_Movie_Sound(this);
            // The same frame is taken up again at its pending chunk, now that the waiting sound
            // has been dropped.
            continue;
        }
        if (result != MOVIE_OK) return result;
        // Frees the node at once. Replaying 12 frames through a ring of 6 would otherwise be
        // refused at the seventh.
        node->Flags = 0;
        Clear_Movie_Sound(this);
    }
    // No seek is made here, as reading the replayed frames has brought the file to the wanted
    // frame. Drawing must now start at the node where loading goes on.
    Restart_Loading(this, frame);
    const int32_t result = Prime();
    if (result != MOVIE_OK && result != MOVIE_END) return result;
    return frame;
}
