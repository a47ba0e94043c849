// The mixer both audio backends share: buffers live in memory; the sdl
// backend's callback and the headless clock differ only in who asks for the
// next frames.
#include "platform/audio.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/config.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/timer.h"

// One sound in memory with its own play cursor. Play and Fraction together are the position: a
// byte offset on a frame boundary plus the part of a frame beyond it. A primary buffer has no Data
// and a Playable of 0, so it must never reach Mix_Buffer.
struct platform::AudioBuffer {
    AudioDevice* Owner = nullptr;
    bool Primary = false;
    AudioFormat Format;
    std::vector<uint8_t> Data;
    uint32_t Size = 0;      // bytes asked for
    // A trailing partial frame can be locked and written but is never played; 10 bytes of 4-byte
    // frames give 8.
    uint32_t Playable = 0;  // whole frames of them
    uint32_t Play = 0;      // byte offset of the next frame to mix
    uint32_t Fraction = 0;  // 16.16 part of a frame already stepped
    uint32_t Step = 0;      // source frames per output frame, 16.16
    bool Playing = false;
    bool Looping = false;
    bool Lost = false;
    // Set from Audio_Lock to a successful Audio_Unlock; a second lock meanwhile is refused.
    bool Locked = false;
    uint32_t LockOffset = 0;
    std::vector<uint8_t> Staging;  // what a lock hands out, copied in on unlock
    // In hundredths of a decibel, as the caller gave it; Gain is the factor the mixer multiplies
    // by.
    int32_t Volume = 0;
    int32_t Gain = 65536;  // 16.16
};

struct platform::AudioDevice {
    bool Cooperative = false;
    AudioBuffer* Primary = nullptr;
};

namespace platform {

namespace {

enum class Output { None, Sdl, Headless };

// Everything shared between callers, the sdl callback and the clock timer. The lists of live
// objects also decide which handles are valid: a pointer missing from them is refused.
struct AudioState {
    std::recursive_mutex Lock;
    std::vector<AudioDevice*> Devices;
    std::vector<AudioBuffer*> Buffers;
    // Released objects keep their few bytes so that no new one ever reuses
    // an address a stale pointer might still hold.
    std::vector<AudioDevice*> ReleasedDevices;
    std::vector<AudioBuffer*> ReleasedBuffers;
    Output Backend = Output::None;
    AudioCounts Counts = {};
    std::vector<int16_t> Kept;  // headless output
    std::vector<int32_t> Accumulator;
    // Nonzero while the manual clock's timer runs; releasing the last device clears it and stops
    // the timer.
    uint32_t ClockTimer = 0;
    uint64_t ClockStart = 0;   // manual milliseconds when the clock began to drive
    uint64_t ClockFrames = 0;  // frames the clock has mixed since then
    HeadlessAudioSwitches Switches;
};

// Kept output stops growing past about three minutes.
constexpr size_t KEPT_LIMIT = size_t(AUDIO_OUTPUT_RATE) * AUDIO_OUTPUT_CHANNELS * 180;

// Atomic, so Audio_Frames_Mixed can read it without waiting for a mix to finish.
std::atomic<uint64_t> FramesMixed{0};

// Never destroyed: buffers may be released from static destructors.
AudioState& State()
{
    static AudioState* state = new AudioState;
    return *state;
}

// Compares addresses only and never follows the pointer, so a released or foreign one can be
// passed in. Call it under the lock, as the list may change.
bool Known(AudioState& state, const AudioBuffer* buffer)
{
    return buffer && std::find(state.Buffers.begin(), state.Buffers.end(), buffer) != state.Buffers.end();
}

bool Known(AudioState& state, const AudioDevice* device)
{
    return device && std::find(state.Devices.begin(), state.Devices.end(), device) != state.Devices.end();
}

// BlockAlign must match the other fields, 4 for 16-bit stereo, because the mixer steps by it and
// Read_Frame relies on whole frames. AvgBytesPerSec is not checked.
bool Valid_Format(const AudioFormat& format)
{
    return format.FormatTag == 1 && (format.Channels == 1 || format.Channels == 2) &&
           (format.BitsPerSample == 8 || format.BitsPerSample == 16) && format.SamplesPerSec >= 100 &&
           format.SamplesPerSec <= 200000 && format.BlockAlign == format.Channels * format.BitsPerSample / 8;
}

// Every 2000 hundredths, or 20 dB, is a factor of ten in amplitude: 0 gives 65536 and -2000 gives
// 6554. The minimum gives true silence instead of a tiny factor.
int32_t Gain_Of(int32_t hundredths)
{
    if (hundredths <= AUDIO_VOLUME_MIN) return 0;
    return int32_t(std::lround(65536.0 * std::pow(10.0, hundredths / 2000.0)));
}

// Widens a frame to signed 16-bit stereo. 16-bit samples are read low byte first; 8-bit ones are
// unsigned around 128, so 0 becomes -32768 and 255 becomes 32512. Mono goes to both sides. Play
// must lie on a frame boundary below Playable.
void Read_Frame(const AudioBuffer& buffer, int32_t& left, int32_t& right)
{
    const uint8_t* at = &buffer.Data[buffer.Play];
    if (buffer.Format.BitsPerSample == 16) {
        left = int16_t(uint16_t(at[0] | (at[1] << 8)));
        right = buffer.Format.Channels == 2 ? int16_t(uint16_t(at[2] | (at[3] << 8))) : left;
    } else {
        left = (int32_t(at[0]) - 128) * 256;
        right = buffer.Format.Channels == 2 ? (int32_t(at[1]) - 128) * 256 : left;
    }
}

// Adds the buffer to the sum, resampling by repeating or skipping source frames without
// interpolation. At half the output rate Step is 32768, so the whole part advances on every second
// output frame and each source frame is heard twice.
void Mix_Buffer(AudioBuffer& buffer, int32_t* accumulator, uint32_t frames)
{
    const uint32_t align = buffer.Format.BlockAlign;
    for (uint32_t i = 0; i < frames && buffer.Playing; ++i) {
        int32_t left = 0, right = 0;
        Read_Frame(buffer, left, right);
        accumulator[i * 2] += int32_t((int64_t(left) * buffer.Gain) >> 16);
        accumulator[i * 2 + 1] += int32_t((int64_t(right) * buffer.Gain) >> 16);
        buffer.Fraction += buffer.Step;
        buffer.Play += (buffer.Fraction >> 16) * align;
        // The part below one frame is carried over, so rates that do not divide evenly keep their
        // pitch.
        buffer.Fraction &= 0xFFFF;
        if (buffer.Play >= buffer.Playable) {
            if (buffer.Looping) {
                // The overshoot is kept across the loop point: with 100 playable bytes, an offset
                // of 104 becomes 4. Both numbers are multiples of the frame size, so the result
                // stays aligned. Playable is never 0 here, as Audio_Create_Buffer demands at least
                // one frame.
                buffer.Play %= buffer.Playable;
            } else {
                // A finished sound rewinds itself, so the next Audio_Play starts it from the
                // beginning; this also ends the loop and leaves the remaining frames silent.
                buffer.Playing = false;
                buffer.Play = 0;
                buffer.Fraction = 0;
            }
        }
    }
}

// Under the state's lock.
void Mix_Locked(AudioState& state, int16_t* out, uint32_t frames)
{
    state.Accumulator.assign(size_t(frames) * 2, 0);
    for (AudioBuffer* buffer : state.Buffers) {
        // A primary buffer may be marked as playing, but it has no samples to read.
        if (buffer->Primary || !buffer->Playing || buffer->Lost) continue;
        Mix_Buffer(*buffer, state.Accumulator.data(), frames);
    }
    for (size_t i = 0; i < size_t(frames) * 2; ++i) {
        // Clamping waits until all buffers are summed in 32 bits. 30000 + 30000 - 40000 thus comes
        // out as 20000, where clamping after each addition would spoil it.
        out[i] = int16_t(std::clamp(state.Accumulator[i], -32768, 32767));
    }
    // Silent frames count too, so the total measures output time and not sound played.
    FramesMixed += frames;
}

// Called by the sdl backend when it wants frames. It waits for the state's lock, which is why the
// device is opened and closed without holding it.
void Mix_For_Sdl(int16_t* out, uint32_t frames)
{
    AudioState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    Mix_Locked(state, out, frames);
}

// The caller holds the lock. Work is cut into pieces of 1024 frames to fit the array on the stack.
void Headless_Mix(AudioState& state, uint32_t frames)
{
    int16_t chunk[1024 * 2];
    while (frames > 0) {
        uint32_t now = std::min<uint32_t>(frames, 1024);
        Mix_Locked(state, chunk, now);
        // The limit is tested before the insert, so the kept output may pass it by less than one
        // piece. Mixing goes on afterwards, and cursors and counts still advance.
        if (state.Kept.size() < KEPT_LIMIT) state.Kept.insert(state.Kept.end(), chunk, chunk + now * 2);
        frames -= now;
    }
}

// The manual clock's share of the output: every frame due by now.
void Clock_Tick(void*)
{
    AudioState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    // A tick can still arrive while the last device is being released, since the timer is stopped
    // outside the lock; Backend is then None and nothing is mixed.
    if (state.Backend != Output::Headless || !state.Switches.ClockDriven) return;
    // Worked out from the start and not per tick, so rounding does not add up. At 22050 frames a
    // second, 5 ms are 110.25 frames: the first tick mixes 110, yet after 20 ms the total is
    // exactly 441.
    const uint64_t due = (Clock_Milliseconds() - state.ClockStart) * AUDIO_OUTPUT_RATE / 1000;
    if (due > state.ClockFrames) {
        Headless_Mix(state, uint32_t(due - state.ClockFrames));
        state.ClockFrames = due;
    }
}

// The buffer must be in the live list and the lock held. It leaves the list first, so neither the
// mixer nor a later call can find it.
void Free_Buffer(AudioState& state, AudioBuffer* buffer)
{
    state.Buffers.erase(std::find(state.Buffers.begin(), state.Buffers.end(), buffer));
    if (buffer->Primary && buffer->Owner) buffer->Owner->Primary = nullptr;
    // Swapping with an empty vector gives the memory back, whereas clear would keep the capacity.
    // Only the small object itself is retained.
    std::vector<uint8_t>().swap(buffer->Data);
    std::vector<uint8_t>().swap(buffer->Staging);
    buffer->Playing = false;
    state.ReleasedBuffers.push_back(buffer);
    ++state.Counts.Releases;
}

}  // namespace

// Derives the dependent fields: 16 bits and 2 channels give 4 bytes a frame, which at 22050 frames
// a second makes 88200 bytes a second. Nothing is validated here.
AudioFormat Make_Audio_Format(uint32_t rate, uint16_t bits, uint16_t channels)
{
    AudioFormat format;
    format.FormatTag = 1;
    format.Channels = channels;
    format.SamplesPerSec = rate;
    format.BitsPerSample = bits;
    format.BlockAlign = uint16_t(channels * bits / 8);
    format.AvgBytesPerSec = rate * format.BlockAlign;
    return format;
}

// The result is set to null before anything can fail, so the caller never keeps an old handle.
// Only the first device opens an output; later ones share it.
int32_t Audio_Create_Device(AudioDevice** device)
{
    if (!device) return AUDIO_INVALID_ARGUMENT;
    *device = nullptr;
    AudioState& state = State();
    const AudioBackend wanted = Get_Config().Audio;
    if (wanted == AudioBackend::Off) return AUDIO_NO_DEVICE;
    bool first = false;
    {
        std::lock_guard<std::recursive_mutex> guard(state.Lock);
        if (wanted == AudioBackend::Headless && state.Switches.FailDevice) return AUDIO_NO_DEVICE;
        first = state.Devices.empty();
    }
    // The output opens with the first device, outside the lock its callback takes.
    Output backend = wanted == AudioBackend::Sdl ? Output::Sdl : Output::Headless;
    if (first && backend == Output::Sdl && !sdl::Audio_Device_Open(Mix_For_Sdl)) return AUDIO_NO_DEVICE;
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    if (first) {
        state.Backend = backend;
        // Under a manual clock, output follows the clock in 5 ms ticks. Otherwise headless frames
        // are mixed only when Headless_Audio_Advance asks for them.
        if (backend == Output::Headless && Clock_Is_Manual()) {
            state.ClockStart = Clock_Milliseconds();
            state.ClockFrames = 0;
            state.ClockTimer = Start_Periodic_Timer(5, Clock_Tick, nullptr);
        }
    }
    auto made = new AudioDevice;
    state.Devices.push_back(made);
    ++state.Counts.Devices;
    *device = made;
    return AUDIO_OK;
}

// Frees the device's buffers, primary included, so their handles become invalid with it. The last
// device also shuts the output down, which is prepared under the lock and carried out after it is
// let go.
int32_t Audio_Release_Device(AudioDevice* device)
{
    AudioState& state = State();
    Output closing = Output::None;
    uint32_t timer = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(state.Lock);
        if (!Known(state, device)) return AUDIO_INVALID_OBJECT;
        // Runs backwards because Free_Buffer erases the entry; the indexes still to be visited do
        // not shift.
        for (size_t i = state.Buffers.size(); i-- > 0;) {
            if (state.Buffers[i]->Owner == device) Free_Buffer(state, state.Buffers[i]);
        }
        state.Devices.erase(std::find(state.Devices.begin(), state.Devices.end(), device));
        state.ReleasedDevices.push_back(device);
        if (state.Devices.empty()) {
            closing = state.Backend;
            timer = state.ClockTimer;
            state.ClockTimer = 0;
            state.Backend = Output::None;
        }
    }
    // Both wait for a mix under way, which takes the lock: never call them holding it.
    if (timer) Kill_Periodic_Timer(timer);
    if (closing == Output::Sdl) sdl::Audio_Device_Close();
    return AUDIO_OK;
}

// Must come before Audio_Create_Primary_Buffer, which refuses a device without this flag. Ordinary
// buffers do not need it.
int32_t Audio_Set_Cooperative_Level(AudioDevice* device)
{
    AudioState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    if (!Known(state, device)) return AUDIO_INVALID_OBJECT;
    if (state.Backend == Output::Headless && state.Switches.FailCooperativeLevel) return AUDIO_COOPERATIVE_LEVEL;
    device->Cooperative = true;
    return AUDIO_OK;
}

// A device has at most one primary buffer, so a repeated call answers the same one and counts no
// new buffer.
int32_t Audio_Create_Primary_Buffer(AudioDevice* device, AudioBuffer** primary)
{
    if (!primary) return AUDIO_INVALID_ARGUMENT;
    *primary = nullptr;
    AudioState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    if (!Known(state, device)) return AUDIO_INVALID_OBJECT;
    if (!device->Cooperative) return AUDIO_COOPERATIVE_LEVEL;
    if (state.Backend == Output::Headless && state.Switches.FailPrimary) return AUDIO_GENERIC_FAILURE;
    if (!device->Primary) {
        auto made = new AudioBuffer;
        made->Owner = device;
        made->Primary = true;
        made->Format = Make_Audio_Format(AUDIO_OUTPUT_RATE, 16, AUDIO_OUTPUT_CHANNELS);
        state.Buffers.push_back(made);
        ++state.Counts.Buffers;
        device->Primary = made;
    }
    *primary = device->Primary;
    return AUDIO_OK;
}

// The format is stored for Audio_Get_Format only; the mixer takes no notice of it and keeps its
// fixed output rate. The attempt is counted before the later checks, so refused formats show in
// the counts as well.
int32_t Audio_Set_Format(AudioBuffer* primary, const AudioFormat& format)
{
    AudioState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    if (!Known(state, primary)) return AUDIO_INVALID_OBJECT;
    if (!primary->Primary) return AUDIO_INVALID_CALL;
    ++state.Counts.Formats;
    if (primary->Lost) return AUDIO_BUFFER_LOST;
    if (!Valid_Format(format)) return AUDIO_BAD_FORMAT;
    if (state.Backend == Output::Headless) {
        const auto& refused = state.Switches.RefusedBits;
        if (std::find(refused.begin(), refused.end(), format.BitsPerSample) != refused.end()) return AUDIO_BAD_FORMAT;
    }
    primary->Format = format;
    return AUDIO_OK;
}

int32_t Audio_Get_Format(AudioBuffer* buffer, AudioFormat* format)
{
    AudioState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    if (!Known(state, buffer)) return AUDIO_INVALID_OBJECT;
    if (!format) return AUDIO_INVALID_ARGUMENT;
    *format = buffer->Format;
    return AUDIO_OK;
}

int32_t Audio_Create_Buffer(AudioDevice* device, const AudioFormat& format, uint32_t bytes, AudioBuffer** buffer)
{
    if (!buffer) return AUDIO_INVALID_ARGUMENT;
    *buffer = nullptr;
    AudioState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    if (!Known(state, device)) return AUDIO_INVALID_OBJECT;
    if (!Valid_Format(format)) return AUDIO_BAD_FORMAT;
    // At least one whole frame and at most 16 MiB. The lower bound keeps Playable above 0, which
    // the mixer's modulo needs.
    if (bytes < format.BlockAlign || bytes > (1u << 24)) return AUDIO_INVALID_ARGUMENT;
    // Counts down, so a value of 2 makes exactly the next two valid requests fail.
    if (state.Backend == Output::Headless && state.Switches.FailBuffers > 0) {
        --state.Switches.FailBuffers;
        return AUDIO_OUT_OF_MEMORY;
    }
    auto made = new AudioBuffer;
    made->Owner = device;
    made->Format = format;
    // A new buffer is silent: unsigned 8-bit samples rest at 0x80, 16-bit ones at 0.
    made->Data.assign(bytes, format.BitsPerSample == 8 ? 0x80 : 0);
    made->Size = bytes;
    made->Playable = bytes - bytes % format.BlockAlign;
    // The shift needs 64 bits, since 200000 << 16 does not fit in 32. A source at twice the output
    // rate gets 131072 and skips every other frame.
    made->Step = uint32_t((uint64_t(format.SamplesPerSec) << 16) / AUDIO_OUTPUT_RATE);
    state.Buffers.push_back(made);
    ++state.Counts.Buffers;
    *buffer = made;
    return AUDIO_OK;
}

int32_t Audio_Release_Buffer(AudioBuffer* buffer)
{
    AudioState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    if (!Known(state, buffer)) return AUDIO_INVALID_OBJECT;
    // A primary buffer goes only with its device.
    if (buffer->Primary) return AUDIO_INVALID_CALL;
    Free_Buffer(state, buffer);
    return AUDIO_OK;
}

// Does not rewind: a stopped buffer goes on from where it was, and one already playing only takes
// the new looping flag. A lost buffer must go through Audio_Restore first.
int32_t Audio_Play(AudioBuffer* buffer, bool looping)
{
    AudioState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    if (!Known(state, buffer)) return AUDIO_INVALID_OBJECT;
    ++state.Counts.Plays;
    if (buffer->Lost) return AUDIO_BUFFER_LOST;
    if (buffer->Primary && state.Backend == Output::Headless && state.Switches.FailPrimaryPlay) {
        return AUDIO_GENERIC_FAILURE;
    }
    buffer->Playing = true;
    buffer->Looping = looping;
    return AUDIO_OK;
}

// Keeps the position, so Audio_Play resumes there; use Audio_Set_Position to start over. Lost
// buffers are accepted too.
int32_t Audio_Stop(AudioBuffer* buffer)
{
    AudioState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    if (!Known(state, buffer)) return AUDIO_INVALID_OBJECT;
    ++state.Counts.Stops;
    buffer->Playing = false;
    buffer->Looping = false;
    return AUDIO_OK;
}

int32_t Audio_Status(AudioBuffer* buffer, uint32_t* status)
{
    AudioState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    if (!Known(state, buffer)) return AUDIO_INVALID_OBJECT;
    if (!status) return AUDIO_INVALID_ARGUMENT;
    *status = (buffer->Playing ? AUDIO_STATUS_PLAYING : 0u) |
              (buffer->Playing && buffer->Looping ? AUDIO_STATUS_LOOPING : 0u) |
              (buffer->Lost ? AUDIO_STATUS_LOST : 0u);
    return AUDIO_OK;
}

// Both offsets are the next frame to be mixed, and either pointer may be null if it is not wanted.
int32_t Audio_Get_Position(AudioBuffer* buffer, uint32_t* play, uint32_t* write)
{
    AudioState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    if (!Known(state, buffer)) return AUDIO_INVALID_OBJECT;
    if (buffer->Primary) return AUDIO_INVALID_CALL;
    if (buffer->Lost) return AUDIO_BUFFER_LOST;
    if (state.Backend == Output::Headless && state.Switches.FailPosition) return AUDIO_GENERIC_FAILURE;
    if (play) *play = buffer->Play;
    if (write) *write = buffer->Play;
    return AUDIO_OK;
}

int32_t Audio_Set_Position(AudioBuffer* buffer, uint32_t play)
{
    AudioState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    if (!Known(state, buffer)) return AUDIO_INVALID_OBJECT;
    if (buffer->Primary) return AUDIO_INVALID_CALL;
    if (buffer->Lost) return AUDIO_BUFFER_LOST;
    if (play >= buffer->Playable) return AUDIO_INVALID_ARGUMENT;
    // Rounded down to a frame boundary, so 10 becomes 8 with 4-byte frames; otherwise the mixer
    // would read across frames. Playing state is unchanged.
    buffer->Play = play - play % buffer->Format.BlockAlign;
    buffer->Fraction = 0;
    return AUDIO_OK;
}

// Hands out a copy of the range, so the mixer keeps playing the old samples until Audio_Unlock. A
// range past the end wraps: with 1000 bytes, offset 900 and length 300 give a first part of 100
// and a second of 200 from the start of the buffer.
int32_t Audio_Lock(AudioBuffer* buffer, uint32_t offset, uint32_t bytes, void** first, uint32_t* first_bytes,
                   void** second, uint32_t* second_bytes)
{
    AudioState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    if (!Known(state, buffer)) return AUDIO_INVALID_OBJECT;
    ++state.Counts.Locks;
    if (!first || !first_bytes) return AUDIO_INVALID_ARGUMENT;
    *first = nullptr;
    *first_bytes = 0;
    if (second) *second = nullptr;
    if (second_bytes) *second_bytes = 0;
    // There is only one staging area, so locks cannot nest.
    if (buffer->Primary || buffer->Locked) return AUDIO_INVALID_CALL;
    if (buffer->Lost) return AUDIO_BUFFER_LOST;
    if (state.Backend == Output::Headless && state.Switches.FailLock) return AUDIO_GENERIC_FAILURE;
    // Zero asks for the whole buffer, which still wraps if the offset is not 0.
    if (bytes == 0) bytes = buffer->Size;
    if (offset >= buffer->Size || bytes > buffer->Size) return AUDIO_INVALID_ARGUMENT;
    const uint32_t head = std::min(bytes, buffer->Size - offset);
    const uint32_t tail = bytes - head;
    if (tail && (!second || !second_bytes)) return AUDIO_INVALID_ARGUMENT;
    buffer->Staging.resize(bytes);
    // The staging area starts with the present contents, so bytes the caller leaves alone go back
    // unchanged.
    std::memcpy(buffer->Staging.data(), &buffer->Data[offset], head);
    if (tail) std::memcpy(buffer->Staging.data() + head, buffer->Data.data(), tail);
    buffer->Locked = true;
    buffer->LockOffset = offset;
    *first = buffer->Staging.data();
    *first_bytes = head;
    if (tail) {
        *second = buffer->Staging.data() + head;
        *second_bytes = tail;
    }
    return AUDIO_OK;
}

int32_t Audio_Unlock(AudioBuffer* buffer, void* first, uint32_t first_bytes, void* second, uint32_t second_bytes)
{
    AudioState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    if (!Known(state, buffer)) return AUDIO_INVALID_OBJECT;
    if (!buffer->Locked) return AUDIO_INVALID_CALL;
    uint8_t* staging = buffer->Staging.data();
    // Rebuilds the split made by Audio_Lock from the staging size and the stored offset, without
    // trusting the caller's counts.
    const uint32_t head = std::min<uint32_t>(uint32_t(buffer->Staging.size()), buffer->Size - buffer->LockOffset);
    const uint32_t tail = uint32_t(buffer->Staging.size()) - head;
    // The pointers must be the ones handed out, and the counts may be smaller but not larger. On a
    // mismatch the buffer stays locked, so the caller can try again with the right values.
    if (first != staging || first_bytes > head || (second && (second != staging + head || second_bytes > tail))) {
        return AUDIO_INVALID_ARGUMENT;
    }
    buffer->Locked = false;
    // A buffer lost while locked keeps nothing of what was written.
    if (buffer->Lost) return AUDIO_OK;
    // Only the bytes reported as written are copied, the second part to the start of the buffer.
    // The lock keeps the mixer from hearing half of the change.
    std::memcpy(&buffer->Data[buffer->LockOffset], staging, first_bytes);
    if (second && second_bytes) std::memcpy(buffer->Data.data(), staging + head, second_bytes);
    return AUDIO_OK;
}

int32_t Audio_Set_Volume(AudioBuffer* buffer, int32_t hundredths)
{
    AudioState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    if (!Known(state, buffer)) return AUDIO_INVALID_OBJECT;
    ++state.Counts.Volumes;
    if (hundredths < AUDIO_VOLUME_MIN || hundredths > AUDIO_VOLUME_MAX) return AUDIO_INVALID_ARGUMENT;
    if (buffer->Lost) return AUDIO_BUFFER_LOST;
    buffer->Volume = hundredths;
    // Worked out once here, so the mixer needs no power function for each frame. A refused value
    // leaves both numbers as they were.
    buffer->Gain = Gain_Of(hundredths);
    return AUDIO_OK;
}

int32_t Audio_Get_Volume(AudioBuffer* buffer, int32_t* hundredths)
{
    AudioState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    if (!Known(state, buffer)) return AUDIO_INVALID_OBJECT;
    if (!hundredths) return AUDIO_INVALID_ARGUMENT;
    *hundredths = buffer->Volume;
    return AUDIO_OK;
}

// Brings back the buffer but not its sound: it is silent, rewound and stopped, so the caller has
// to write the samples and start it again. Volume is kept. A buffer that was not lost is left
// untouched.
int32_t Audio_Restore(AudioBuffer* buffer)
{
    AudioState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    if (!Known(state, buffer)) return AUDIO_INVALID_OBJECT;
    ++state.Counts.Restores;
    if (!buffer->Lost) return AUDIO_OK;
    if (state.Backend == Output::Headless && state.Switches.FailRestores > 0) {
        --state.Switches.FailRestores;
        return AUDIO_BUFFER_LOST;
    }
    buffer->Lost = false;
    std::fill(buffer->Data.begin(), buffer->Data.end(), buffer->Format.BitsPerSample == 8 ? 0x80 : 0);
    buffer->Play = 0;
    buffer->Fraction = 0;
    return AUDIO_OK;
}

uint64_t Audio_Frames_Mixed()
{
    return FramesMixed.load();
}

AudioCounts Audio_Get_Counts()
{
    AudioState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    return state.Counts;
}

// The live object, not a copy, so changes apply to the next call that looks at them.
HeadlessAudioSwitches& Headless_Audio_Switches()
{
    return State().Switches;
}

// Devices, buffers, the clock and the total of mixed frames carry on; only the switches, the
// counts and the kept output start afresh.
void Reset_Headless_Audio()
{
    AudioState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    state.Switches = HeadlessAudioSwitches();
    state.Counts = {};
    std::vector<int16_t>().swap(state.Kept);
}

// Does nothing without a headless device. Frames mixed here are not credited to the clock, so its
// ticks still add their full share.
void Headless_Audio_Advance(uint32_t frames)
{
    AudioState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    if (state.Backend != Output::Headless) return;
    Headless_Mix(state, frames);
}

// Returns a copy taken under the lock, with left and right samples alternating, so later mixing
// does not alter it.
std::vector<int16_t> Headless_Audio_Output()
{
    AudioState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    return state.Kept;
}

void Headless_Audio_Clear_Output()
{
    AudioState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    state.Kept.clear();
}

// Puts every live buffer, primary ones included, into the lost state. Playing, locking and moving
// the cursor then answer AUDIO_BUFFER_LOST until Audio_Restore. The samples are overwritten so
// that code relying on the old contents shows up.
void Headless_Lose_Audio_Buffers()
{
    AudioState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    for (AudioBuffer* buffer : state.Buffers) {
        buffer->Lost = true;
        buffer->Playing = false;
        std::fill(buffer->Data.begin(), buffer->Data.end(), uint8_t(0xCD));  // the memory is gone
    }
}

}  // namespace platform
