// The movie sound's stream on the audio device, its 16 ms feeder and the
// movie clock.
#include "library/movie/vqaaudio.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/audio.h"
#include "platform/timer.h"

namespace {

using platform::AudioBuffer;
using platform::AudioDevice;

// Opened means the device and the primary buffer are ready and StreamSize is set. Streaming means
// a stream buffer is playing as well, and the sound clock, pausing and resuming depend on it.
constexpr int32_t SOUND_OPENED = MOVIE_SOUND_OPENED;
constexpr int32_t SOUND_STREAMING = MOVIE_SOUND_STREAMING;

// One movie streams at a time; the feeder finds it here.
std::atomic<MoviePlayer*> CurrentMovie{nullptr};
// Changed under FeedLock. While it is set the timer feeds nothing, and starting a stream clears
// it.
std::atomic<bool> Paused{false};
uint32_t StreamTimer = 0;
// The feeder runs on the timer thread and, on resuming or starting, on the
// caller's: one at a time, and the clock reads the stream between feeds.
std::mutex FeedLock;

// One tick timer serves all its users. TickUsers counts the successful starts, so the last release
// kills it.
uint32_t TickTimer = 0;
int32_t TickUsers = 0;
std::atomic<int32_t> TickCount{0};

// 1 is the system time, 2 the tick timer, 3 the sound position. ClockOffset turns the raw value
// into the caller's time, and LastReading lets a jump be noticed.
int32_t ClockMethod = 1;
int64_t ClockOffset = 0;
int32_t LastReading = 0;

AudioDevice* Device_Of(const MoviePlayer* player)
{
    return static_cast<AudioDevice*>(player->Config.SoundDevice);
}
AudioBuffer* Primary_Of(const MoviePlayer* player)
{
    return static_cast<AudioBuffer*>(player->Config.PrimaryBuffer);
}
AudioBuffer* Stream_Of(const MoviePlayer* player)
{
    return static_cast<AudioBuffer*>(player->Data->Sound.Stream);
}

// Accepts a null player or one without movie data, so callers can pass CurrentMovie unchecked.
bool Streaming(const MoviePlayer* player)
{
    return player && player->Data && (player->Data->Sound.Flags & SOUND_STREAMING);
}

void Tick_Callback(void*)
{
    TickCount.fetch_add(1, std::memory_order_relaxed);
}

// Gives ticks of 60 a second from an arbitrary origin, which Set_Movie_Clock cancels. Method 3
// takes FeedLock so that the counters and the cursor belong to the same feed. A caller must not
// hold that lock already.
int64_t Raw_Clock(MoviePlayer* player, int32_t method)
{
    if (method == 2) return TickCount.load(std::memory_order_relaxed);
    if (method == 3 && Streaming(player)) {
        std::lock_guard<std::mutex> hold(FeedLock);
        const MovieSound& sound = player->Data->Sound;
        const int64_t played = sound.BlocksPlayed.load(std::memory_order_acquire);
        const int32_t last_start = sound.LastBlockStart.load(std::memory_order_acquire);
        const int32_t silent = sound.SilentBlocks.load(std::memory_order_acquire);
        // This base runs one block ahead of what was heard, because the last block counts as soon
        // as it is handed over. The lead is constant, so ClockOffset absorbs it.
        int64_t bytes = played * sound.BlockSize;
        uint32_t cursor = 0, write = 0;
        if (platform::Audio_Get_Position(Stream_Of(player), &cursor, &write) != platform::AUDIO_OK) {
            bytes = (played - 1) * sound.BlockSize;
        } else if (last_start >= 0) {
            // The remainder can be negative, hence the correction below. With blocks of 1000, a
            // stream of 4000, 5 blocks played, the last at 2000 and the cursor at 1500, the
            // distance becomes 3500, then -500, giving 4500 bytes.
            int64_t distance = (int64_t(cursor) - last_start) % sound.StreamSize;
            if (distance < 0) distance += sound.StreamSize;
            if (silent >= 2) {
                // The cursor is in the silence of an underrun: the track stands still.
                distance = sound.BlockSize;
            } else if (silent == 1) {
                // One block of silence follows the last block: the cursor may still be inside that
                // block, so time runs to its end and stops there.
                if (distance > sound.BlockSize) distance = sound.BlockSize;
            } else if (distance >= sound.BlockSize) {
                // The cursor trails the last block handed over, round the
                // stream buffer's wrap; in silence it has not reached the block yet.
                distance = sound.AfterSilence.load(std::memory_order_acquire) ? 0 : distance - sound.StreamSize;
            }
            bytes += distance;
        } else if (int64_t(cursor) > int64_t(sound.StreamSize) * 3 / 4) {
            // No block has a known start since the stream was restarted. A cursor in the last
            // quarter counts as just before the wrap: 3500 of 4000 takes off 500, while 200 adds
            // 200.
            bytes -= int64_t(sound.StreamSize) - cursor;
        } else {
            bytes += cursor;
        }
        // Bytes become samples, then ticks: 44100 bytes of 16-bit mono at 22050 Hz are 22050
        // samples, or 60 ticks. Channels and Rate must not be 0, and Bits must be at least 8.
        return bytes / sound.Channels / (sound.Bits / 8) * 60 / sound.Rate;
    }
    // Method 3 ends here too when nothing streams. Multiplying first keeps the fraction: 50 ms
    // gives 3 ticks.
    return int64_t(Movie_System_Time() * 60 / 1000);
}

// Fills one block of the stream with silence of the movie's format.
void Fill_Silence(const MovieSound& sound, void* first, uint32_t first_bytes, void* second, uint32_t second_bytes)
{
    // 8-bit samples are unsigned with their middle at 128; 16-bit samples are signed around 0.
    const int value = sound.Bits == 8 ? 128 : 0;
    if (first) std::memset(first, value, first_bytes);
    if (second) std::memset(second, value, second_bytes);
}

// How close the play cursor may come to the end of what was fed before a
// block the loader has not filled yet is given up for silence.
constexpr int64_t UNDERRUN_MARGIN_MS = 48;

// The acquire load makes the block's bytes visible along with a flag that was stored with release.
bool Block_Ready(const MovieSound& sound)
{
    return sound.BlockFlags[sound.CurrentBlock].load(std::memory_order_acquire) != 0;
}

// Hands the ring's current block to the stream, once: a block the loader has
// not filled is silence instead, and the ring waits for it. Holds FeedLock.
int32_t Feed_Block(MoviePlayer* player)
{
    if (!player || !player->Data || !player->Data->Sound.Stream) return 0;
    MovieSound& sound = player->Data->Sound;
    void* first = nullptr;
    void* second = nullptr;
    uint32_t first_bytes = 0, second_bytes = 0;
    AudioBuffer* stream = Stream_Of(player);
    if (platform::Audio_Lock(stream, uint32_t(sound.NextWriteOffset), uint32_t(sound.BlockSize), &first, &first_bytes,
                             &second, &second_bytes) != platform::AUDIO_OK) {
        return 0;
    }
    uint32_t status = 0;
    // With the primary buffer lost, the block is unlocked with nothing written and no position
    // moves, so the same block can be fed after the timer restores the buffers.
    if (platform::Audio_Status(Primary_Of(player), &status) == platform::AUDIO_OK &&
        (status & platform::AUDIO_STATUS_LOST)) {
        platform::Audio_Unlock(stream, first, 0, second, 0);
        return 0;
    }
    // Read once, because the loader may fill the block meanwhile: the copy and the bookkeeping
    // below must agree on whether it was sound or silence.
    const bool ready = Block_Ready(sound);
    if (ready) {
        const uint8_t* block = sound.Ring + sound.ReadPosition;
        if (first) std::memcpy(first, block, first_bytes);
        if (second) std::memcpy(second, block + first_bytes, second_bytes);
    } else {
        Fill_Silence(sound, first, first_bytes, second, second_bytes);
    }
    platform::Audio_Unlock(stream, first, first_bytes, second, second_bytes);
    // Kept from before the advance, since the clock needs where this block starts, not where the
    // next one goes.
    const int32_t offset = sound.NextWriteOffset;
    sound.NextWriteOffset += sound.BlockSize;
    if (sound.NextWriteOffset >= sound.StreamSize) sound.NextWriteOffset = 0;

    if (ready) {
        // Cleared only after the copy. The release order keeps the ring's bytes from being reused
        // while they are still being read.
        sound.BlockFlags[sound.CurrentBlock].store(0, std::memory_order_release);
        sound.ReadPosition += sound.BlockSize;
        if (sound.ReadPosition >= sound.RingSize) sound.ReadPosition = 0;
        sound.CurrentBlock = (sound.CurrentBlock + 1) % sound.BlockCount;
        sound.NextBlock = (sound.CurrentBlock + 1) % sound.BlockCount;
        sound.LoaderWaiting.store(0, std::memory_order_release);
    }
    // The exchange runs only for silence before the track's end, and it uses up the mark: one
    // request from the loader lets one silent block count as time.
    if (ready || sound.TrackDone.load(std::memory_order_acquire) || sound.LoaderWaiting.exchange(0)) {
        // The track moves on, through the silence after its end too, so the
        // clock runs on; and through an underrun that only the clock can end.
        sound.AfterSilence.store(sound.SilentBlocks.load() > 0 ? 1 : 0, std::memory_order_release);
        // Reset after AfterSilence has been taken from it; the other way round the silence before
        // this block would be forgotten.
        sound.SilentBlocks.store(0, std::memory_order_release);
        sound.LastBlockStart.store(offset, std::memory_order_release);
        sound.BlocksPlayed.fetch_add(1, std::memory_order_acq_rel);
        return ready ? 1 : 0;
    }
    // BlocksPlayed and LastBlockStart stay as they are, which is what lets the clock stand at the
    // end of the last real block.
    sound.SilentBlocks.fetch_add(1, std::memory_order_acq_rel);
    sound.Underruns.fetch_add(1, std::memory_order_acq_rel);
    sound.UnderrunSeen.store(1, std::memory_order_release);
    return 0;
}

}  // namespace

// Maps 0..255 linearly to an attenuation, clamping what lies outside: 0 gives -1000, 128 gives
// -500 and 255 gives -3.
int32_t Movie_Volume_To_Attenuation(int32_t volume)
{
    if (volume < 0) volume = 0;
    if (volume > 255) volume = 255;
    return -((1000 * (32768 - 128 * volume)) >> 15);
}

// Needs the sound's Rate and BlockSize and the movie header filled in beforehand. A device or
// primary buffer the client supplied is used as it is. On failure a device created here is
// released again, and the result is -1.
int32_t Open_Movie_Sound(MoviePlayer* player)
{
    MovieConfig& config = player->Config;
    MovieSound& sound = player->Data->Sound;
    sound.Flags = 0;
    sound.OwnDevice = 0;
    sound.OwnPrimary = 0;
    if (!config.SoundDevice) {
        AudioDevice* device = nullptr;
        if (platform::Audio_Create_Device(&device) != platform::AUDIO_OK) return -1;
        config.SoundDevice = device;
        sound.OwnDevice = 1;
        if (platform::Audio_Set_Cooperative_Level(device) != platform::AUDIO_OK) {
            platform::Audio_Release_Device(device);
            config.SoundDevice = nullptr;
            sound.OwnDevice = 0;
            return -1;
        }
    }
    if (!config.PrimaryBuffer) {
        // -1 asks for the track's rate scaled by the playing speed: a 22050 Hz track of a 15 frame
        // movie played at 30 gives 44100.
        if (config.SoundRate == -1) {
            const int32_t fps = player->Header.FramesPerSecond;
            config.SoundRate =
                config.FrameRate == fps ? sound.Rate : int32_t(int64_t(sound.Rate) * config.FrameRate / fps);
        }
        AudioBuffer* primary = nullptr;
        if (platform::Audio_Create_Primary_Buffer(Device_Of(player), &primary) != platform::AUDIO_OK) {
            if (sound.OwnDevice) {
                platform::Audio_Release_Device(Device_Of(player));
                config.SoundDevice = nullptr;
                sound.OwnDevice = 0;
            }
            return -1;
        }
        config.PrimaryBuffer = primary;
        sound.OwnPrimary = 1;
    }
    Init_Movie_Ima_State(sound.Ima);
    // Four blocks, so the quarter of the stream that the timer compares with is exactly one block,
    // and write offsets wrap on a block boundary.
    sound.StreamSize = 4 * sound.BlockSize;
    sound.Flags |= SOUND_OPENED;
    return 0;
}

void Close_Movie_Sound(MoviePlayer* player)
{
    if (!player->Data) return;
    Stop_Movie_Sound(player);
    MovieSound& sound = player->Data->Sound;
    // Stopping has already released a playing stream. One still here was left by a start that
    // failed after creating it.
    if (sound.Stream) {
        platform::Audio_Release_Buffer(Stream_Of(player));
        sound.Stream = nullptr;
    }
    // A primary buffer goes with its device.
    if (sound.OwnDevice) {
        platform::Audio_Release_Device(Device_Of(player));
        player->Config.SoundDevice = nullptr;
        player->Config.PrimaryBuffer = nullptr;
    } else if (sound.OwnPrimary) {
        player->Config.PrimaryBuffer = nullptr;
    }
    sound.OwnDevice = sound.OwnPrimary = 0;
    sound.Flags &= ~SOUND_OPENED;
}

// Creates the stream, sets the primary buffer's format, feeds up to two blocks, then plays and
// starts the timer. It returns -1 if the sound is not opened, already streams or the device
// refuses. After a late failure the stream buffer stays for the next start or the close to
// release.
int32_t Start_Movie_Sound(MoviePlayer* player)
{
    if (!player->Data || !(player->Data->Sound.Flags & SOUND_OPENED)) return -1;
    MovieSound& sound = player->Data->Sound;
    CurrentMovie.store(player);
    if (sound.Flags & SOUND_STREAMING) return -1;
    if (sound.Stream) {
        platform::Audio_Release_Buffer(Stream_Of(player));
        sound.Stream = nullptr;
    }
    const platform::AudioFormat format =
        platform::Make_Audio_Format(uint32_t(sound.Rate), uint16_t(sound.Bits), uint16_t(sound.Channels));
    AudioBuffer* stream = nullptr;
    if (platform::Audio_Create_Buffer(Device_Of(player), format, uint32_t(sound.StreamSize), &stream) !=
        platform::AUDIO_OK) {
        return -1;
    }
    sound.Stream = stream;
    AudioBuffer* primary = Primary_Of(player);
    platform::Audio_Stop(primary);
    // If the primary buffer refuses 16 bits, 8 bits are tried. The stream buffer keeps the movie's
    // own format either way.
    if (platform::Audio_Set_Format(primary, format) != platform::AUDIO_OK && sound.Bits == 16) {
        platform::Audio_Set_Format(primary,
                                   platform::Make_Audio_Format(uint32_t(sound.Rate), 8, uint16_t(sound.Channels)));
    }
    if (platform::Audio_Play(primary, true) != platform::AUDIO_OK) return -1;

    {
        std::lock_guard<std::mutex> hold(FeedLock);
        sound.NextWriteOffset = 0;
        sound.BlocksPlayed = 0;
        sound.LastBlockStart = -1;
        sound.SilentBlocks = 0;
        sound.AfterSilence = 0;
        sound.LoaderWaiting = 0;
        Paused.store(false);
        // A block not yet loaded is left to the timer, which waits for it
        // as long as the stream can.
        Feed_Block(player);
        // A second block gives the cursor more to play before the timer must act. Fed unfilled, it
        // would only add silence and count as an underrun.
        if (Block_Ready(sound)) Feed_Block(player);
    }
    platform::Audio_Set_Position(stream, 0);
    if (platform::Audio_Play(stream, true) != platform::AUDIO_OK) return -1;
    platform::Audio_Set_Volume(stream, Movie_Volume_To_Attenuation(player->Config.Volume));
    // Set only once the stream plays, because the sound clock trusts the cursor from here on.
    sound.Flags |= SOUND_STREAMING;
    StreamTimer = platform::Start_Periodic_Timer(16, Movie_Sound_Timer, nullptr);
    return 0;
}

void Stop_Movie_Sound(MoviePlayer* player)
{
    if (Streaming(player)) {
        platform::Audio_Stop(Primary_Of(player));
        // The timer goes before the stream buffer is released, since its callback reads and locks
        // that buffer.
        if (StreamTimer) platform::Kill_Periodic_Timer(StreamTimer);
        StreamTimer = 0;
        MovieSound& sound = player->Data->Sound;
        platform::Audio_Stop(Stream_Of(player));
        platform::Audio_Release_Buffer(Stream_Of(player));
        sound.Stream = nullptr;
        sound.Flags &= ~SOUND_STREAMING;
    }
    // Clears the current movie only if it is this one, so closing an idle movie does not detach
    // another that is playing. The exchange overwrites its expected value on failure, hence the
    // local copy.
    MoviePlayer* expected = player;
    CurrentMovie.compare_exchange_strong(expected, nullptr);
}

// For callers that do not hold FeedLock; the result is 1 only when a filled block of the ring was
// handed over.
int32_t Feed_Movie_Sound_Block()
{
    std::lock_guard<std::mutex> hold(FeedLock);
    return Feed_Block(CurrentMovie.load());
}

// Feeds at most one block a pass, and only when a block or less is left ahead of the cursor. Lost
// buffers are restored and the stream begun again at offset 0, while BlocksPlayed is kept so the
// clock goes on.
void Movie_Sound_Timer(void*)
{
    std::lock_guard<std::mutex> hold(FeedLock);
    MoviePlayer* player = CurrentMovie.load();
    if (Paused.load() || !player || !player->Data || !player->Data->Sound.Stream) return;
    MovieSound& sound = player->Data->Sound;
    AudioBuffer* stream = Stream_Of(player);
    AudioBuffer* primary = Primary_Of(player);
    uint32_t cursor = 0, write = 0, status = 0;
    const int32_t position = platform::Audio_Get_Position(stream, &cursor, &write);
    const bool primary_lost =
        platform::Audio_Status(primary, &status) == platform::AUDIO_OK && (status & platform::AUDIO_STATUS_LOST);
    if (position == platform::AUDIO_BUFFER_LOST || primary_lost) {
        platform::Audio_Restore(primary);
        platform::Audio_Restore(stream);
        platform::Audio_Stop(stream);
        platform::Audio_Set_Position(stream, 0);
        sound.NextWriteOffset = 0;
        sound.LastBlockStart.store(-1);
        Feed_Block(player);
        // Fed again: the stream plays on from its start.
        if (sound.NextWriteOffset != 0) platform::Audio_Play(stream, true);
        return;
    }
    if (position != platform::AUDIO_OK) return;
    // Bytes fed but not yet played. When the write offset has just wrapped to 0, the stream size
    // is added: with a stream of 16384 and the cursor at 14000, 2384 bytes are left.
    int64_t behind = int64_t(sound.NextWriteOffset) - cursor;
    if (behind < 0 && sound.NextWriteOffset == 0 && int64_t(cursor) > int64_t(sound.StreamSize) * 3 / 4) {
        behind += sound.StreamSize;
    }
    // Still negative usually means the write offset wrapped and the cursor has not: offset 4096
    // with the cursor at 13000 of 16384 leaves 7480 bytes, more than a block of 4096.
    if (behind < 0 || behind > sound.StreamSize / 4) return;
    // After the track's end silence goes out without waiting, as no further block will come and
    // the clock must keep running.
    if (Block_Ready(sound) || sound.TrackDone.load(std::memory_order_acquire)) {
        Feed_Block(player);
        return;
    }
    // The loader is late: silence only once the stream is about to run out.
    const int64_t margin = int64_t(sound.BytesPerSecond) * UNDERRUN_MARGIN_MS / 1000;
    // At 44100 bytes a second the margin is 2116 bytes, about three passes of the timer in which
    // the loader can still deliver.
    if (behind <= margin) Feed_Block(player);
}

// Does nothing unless a movie streams and is not paused yet. The primary buffer plays on; only the
// stream stops.
void Pause_Movie_Audio()
{
    std::lock_guard<std::mutex> hold(FeedLock);
    MoviePlayer* player = CurrentMovie.load();
    if (!Streaming(player) || Paused.load()) return;
    platform::Audio_Stop(Stream_Of(player));
    Paused.store(true);
}

// Restarts the stream at offset 0 with the ring's current block, fed before playing so that old
// contents are not heard. The lock keeps the timer out until everything is consistent.
void Resume_Movie_Audio()
{
    std::lock_guard<std::mutex> hold(FeedLock);
    MoviePlayer* player = CurrentMovie.load();
    if (!Paused.load() || !Streaming(player)) return;
    MovieSound& sound = player->Data->Sound;
    AudioBuffer* stream = Stream_Of(player);
    platform::Audio_Set_Position(stream, 0);
    sound.NextWriteOffset = 0;
    // The old start offset no longer fits the restarted stream. If the feed below yields uncounted
    // silence, the clock goes by the cursor alone.
    sound.LastBlockStart.store(-1);
    Feed_Block(player);
    platform::Audio_Play(stream, true);
    Paused.store(false);
}

int32_t Start_Movie_Tick_Timer(MoviePlayer*)
{
    if (!TickTimer) {
        TickTimer = platform::Start_Periodic_Timer(16, Tick_Callback, nullptr);
        if (!TickTimer) return -1;
    }
    // Counted only on success, so each start that returned 0 needs one release and a failed one
    // needs none.
    ++TickUsers;
    return 0;
}

void Release_Movie_Tick_Timer(MoviePlayer*)
{
    if (TickUsers <= 0) return;
    if (--TickUsers == 0 && TickTimer) {
        platform::Kill_Periodic_Timer(TickTimer);
        TickTimer = 0;
    }
}

// Makes the clock read the given ticks now. Method -1 picks the sound position, else the tick
// timer, else the system time.
void Set_Movie_Clock(MoviePlayer* player, int32_t ticks, int32_t method)
{
    const bool streaming = Streaming(player);
    if (method == -1) method = streaming ? 3 : TickTimer ? 2 : 1;
    // The order matters: sound falls back to the tick timer, and the next test takes that on to
    // the system time if no timer runs.
    if (method == 3 && !streaming) method = 2;
    if (method == 2 && !TickTimer) method = 1;
    if (method != 2 && method != 3) method = 1;
    ClockMethod = method;
    // With a raw clock of 5000 and ticks 0 the offset is -5000, so a raw 5060 later reads 60.
    ClockOffset = int64_t(ticks) - Raw_Clock(player, method);
    LastReading = ticks;
}

// On the sound clock, past 100 ticks, a reading more than 20 ahead of the last is replaced by the
// last plus one. After 200, a jump to 260 reads 201, then 202 on the next call, until the gap is
// 20 or less.
int32_t Read_Movie_Clock(MoviePlayer* player)
{
    int32_t reading = int32_t(Raw_Clock(player, ClockMethod) + ClockOffset);
    // The sound position jumps when the stream restarts; one tick at a time instead.
    if (ClockMethod == 3 && reading > 100 && reading > LastReading + 20) reading = LastReading + 1;
    LastReading = reading;
    return reading;
}

// The method in effect after the fallbacks, which may differ from the one asked for.
int32_t Movie_Clock_Method()
{
    return ClockMethod;
}
