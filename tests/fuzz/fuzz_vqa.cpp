// Any bytes as a movie file: opened, played whole frame by frame with its
// sound on the headless device, sought into and closed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "library/movie/vqa.h"
#include "platform/config.h"

namespace {

// Position stays between 0 and Size, so Size - Position in the read case can't wrap around.
struct MemoryFile {
    const uint8_t* Data;
    size_t Size;
    size_t Position;
    bool Open;
};
MemoryFile File;

// Reads the global File because the callback gets no context besides the player. It answers 0 for
// success and 1 for failure.
int32_t Memory_Io(MoviePlayer*, int32_t action, void* buffer, int32_t length)
{
    switch (action) {
        case MOVIE_IO_OPEN:
            File.Position = 0;
            File.Open = true;
            return 0;
        case MOVIE_IO_CLOSE:
            File.Open = false;
            return 0;
        case MOVIE_IO_READ:
            // The sign is tested before the cast, which would turn -1 into a huge size. A read
            // longer than what is left fails whole and leaves Position alone.
            if (length < 0 || File.Size - File.Position < size_t(length)) return 1;
            std::memcpy(buffer, File.Data + File.Position, size_t(length));
            File.Position += size_t(length);
            return 0;
        case MOVIE_IO_SEEK: {
            // The buffer pointer only serves as a flag here: non-null seeks from the current
            // position, null from the start. At position 10 a length of -4 goes to 6, or fails
            // when counted from the start.
            const int64_t to = buffer ? int64_t(File.Position) + length : length;
            if (to < 0 || to > int64_t(File.Size)) return 1;
            File.Position = size_t(to);
            return 0;
        }
        default:
            return 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    // The static initialiser runs on the first input only, before any player exists.
    static bool ready = [] {
        platform::Mutable_Config().Audio = platform::AudioBackend::Headless;
        platform::Mutable_Config().ManualClock = true;
        return true;
    }();
    (void)ready;
    const uint8_t options = data[0];
    File = MemoryFile{data + 1, size - 1, 0, false};
    // Pictures the size of a real movie at most; larger ones only test the allocator.
    if (File.Size >= 30 && std::memcmp(File.Data + 12, "VQHD", 4) == 0) {
        // Offset 29 is the last byte read, hence the test for 30 bytes. Two 16-bit sides multiply
        // to at most 4,294,836,225, which still fits in 32 unsigned bits.
        const uint32_t width = File.Data[26] | File.Data[27] << 8, height = File.Data[28] | File.Data[29] << 8;
        if (width * height > 640u * 480u) return 0;
    }

    MoviePlayer* player = MoviePlayer::Create();
    player->Set_IO_Handler(Memory_Io);
    MovieConfig config;
    MoviePlayer::Default_Config(&config);
    config.VideoMode = 0;
    config.DrawFlags = MOVIE_DRAW_BUFFER | ((options & 3) << 4);
    // Bit 2 picks -1 for both; otherwise the whole byte is taken as signed, so 0xF8 gives X -24
    // and Y -8.
    config.X = (options & 4) ? -1 : int8_t(options) * 3;
    config.Y = (options & 4) ? -1 : int8_t(options);
    config.OptionFlags = MOVIE_OPTION_SINGLE_STEP | ((options & 8) ? MOVIE_OPTION_SOUND : 0) |
                         ((options & 16) ? MOVIE_OPTION_ALTERNATE_TRACK : 0);
    // The top three bits give 1 to 8 buffers.
    config.FrameBuffers = 1 + (options >> 5);
    if (player->Open("FUZZ.VQA", &config) == 0) {
        MovieInfo info;
        player->Get_Info(&info);
        // At most 12 frames are played, which bounds the time one input takes.
        player->Set_Frame_Limit(info.FrameCount < 12 ? info.FrameCount : 12);
        player->Play(0);
        if (player->Seek_To_Frame(info.FrameCount / 2) >= 0) {
            for (int i = 0; i < 4; ++i) player->Play(1);
        }
    }
    MoviePlayer::Destroy(player);
    // Whether the open succeeded or failed halfway, the player must have closed the file by the
    // time it is destroyed.
    if (File.Open) std::abort();
    return 0;
}
