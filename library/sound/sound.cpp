/*
 * Plays samples on a fixed set of channels, each with a looping device buffer that is refilled
 * while it plays. Start_Sample picks a channel, and Start_Sample_On prepares its buffer, decodes
 * the first fill and sets it running. From then on the timer callback runs Service_Sound_Channels,
 * which decodes further fills, hands over stream blocks, steps fades and halts finished samples.
 * The shared state is SoundData: its lock covers each service pass, and a channel's Busy flag
 * keeps the service from feeding a channel that is still being set up. Sound_Init must have
 * succeeded before anything can play.
 */
#include "library/sound/sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "library/gamefile.h"
#include "library/globals.h"
#include "library/memory.h"
#include "library/video/drawbuff.h"
#include "platform/msgbox.h"
#include "platform/timer.h"

using namespace platform;

SoundState SoundData;
int16_t Audio_Available = 0;
int32_t Defer_Stream_Reads = 0;
// Optional: tested for null before each call, and called when a device buffer turns out to be
// lost.
void (*Sound_Lost_Hook)() = nullptr;

namespace {

// Samples from Load_Sample_File and the bytes of them actually read.
std::mutex LoadedLock;
// Built on first use, so it does not depend on the order in which globals are constructed. Callers
// hold LoadedLock.
std::map<const void*, int32_t>& Loaded()
{
    static std::map<const void*, int32_t> loaded;
    return loaded;
}

// -1 means the block did not come from Load_Sample_File, which is different from a known size.
int32_t Loaded_Size(const void* sample)
{
    std::lock_guard<std::mutex> guard(LoadedLock);
    auto found = Loaded().find(sample);
    return found == Loaded().end() ? -1 : found->second;
}

void Report_Sound_Error(const char* text)
{
    Message_Box(text, "Hexfall", MessageIcon::Warning);
}

// Sound_End leaves AudioState at 1, so the shutdown flag has to be tested too.
bool Running()
{
    return SoundData.AudioState == 1 && !SoundData.ShutDown.load();
}

bool Valid_Handle(int handle)
{
    return handle >= 0 && handle < SOUND_CHANNELS;
}

// Releases nothing: the buffer pointer and the file handle are simply forgotten. It is only for
// channels that own neither, as in Sound_Init before the device exists.
void Reset_Channel(SoundChannel& channel)
{
    channel.Playing = 0;
    channel.StreamWaiting = 0;
    channel.Busy = 0;
    channel.IsStream = 0;
    channel.Sample = nullptr;
    channel.Buffer = nullptr;
    channel.Rate = channel.SixteenBit = channel.Stereo = 0;
    channel.WritePosition = 0;
    channel.MoreData = channel.ShortSample = 0;
    channel.Current = channel.NextPiece = nullptr;
    channel.BytesLeft = channel.NextBytes = 0;
    channel.Priority = 0;
    channel.Handle = -1;
    channel.Volume = channel.FadeStep = 0;
    channel.Compression = 0;
    channel.Started = 0;
    channel.BlockCallback = nullptr;
    channel.NextBlockIndex = 0;
    channel.BlocksLoaded = channel.LastBlockSize = 0;
    channel.StreamFile = -1;
    channel.Ring = nullptr;
    channel.Ima = IMAState();
}

void Release_All()
{
    if (SoundData.Device) Audio_Release_Device(SoundData.Device);  // takes the primary buffer with it
    SoundData.Device = nullptr;
    SoundData.Primary = nullptr;
}

// A call on a buffer that may be lost: restored and tried again. False
// when the buffer stays lost; result holds the last answer.
template <typename Call>
bool Retry_Lost(AudioBuffer* buffer, int32_t& result, Call call)
{
    result = call();
    // Up to five calls in all, each repeat after a successful restore. True only means not lost:
    // the last answer may be another error, so callers that care test result as well.
    for (int tries = 0; result == AUDIO_BUFFER_LOST && tries < 4; ++tries) {
        if (!Attempt_Buffer_Restore(buffer)) return false;
        result = call();
    }
    return result != AUDIO_BUFFER_LOST;
}

// Status of a channel buffer with the lost handling; false when it cannot be had.
bool Buffer_Status(AudioBuffer* buffer, uint32_t& status)
{
    int32_t result = AUDIO_OK;
    if (!Retry_Lost(buffer, result, [&] { return Audio_Status(buffer, &status); })) return false;
    // A loss can show in the status bits of a call that itself succeeded, which Retry_Lost does
    // not see.
    if (result == AUDIO_OK && (status & AUDIO_STATUS_LOST)) {
        if (!Attempt_Buffer_Restore(buffer)) return false;
        result = Audio_Status(buffer, &status);
    }
    return result == AUDIO_OK && !(status & AUDIO_STATUS_LOST);
}

// Clears the flags that make the service touch the channel. Sample and priority stay.
void Mark_Stopped(SoundChannel& channel)
{
    channel.Playing = 0;
    channel.Started = 0;
    channel.MoreData = 0;
}

// The end of every refused start: the channel is left idle for the service.
int Refuse(SoundChannel& channel)
{
    channel.Busy = 0;
    return -1;
}

void Close_Stream_File(SoundChannel& channel)
{
    if (channel.StreamFile != -1) Close_File(channel.StreamFile);
    // With the handle back at -1, closing twice does nothing.
    channel.StreamFile = -1;
}

// Unsigned 8-bit samples are silent at 0x80; 0 there is the loudest negative value.
int Silence_Of(const SoundChannel& channel)
{
    return channel.SixteenBit ? 0 : 0x80;
}

}  // namespace

// Start_Sample and Start_Sample_On refuse to start anything while this answers 1.
int32_t Any_Page_Locked()
{
    return (VisiblePage.LockCount != 0 || HiddenPage.LockCount != 0) ? 1 : 0;
}

// Turns a linear volume of 0 - 255 into the device's attenuation, 0 for full and more negative for
// quieter. At 128 the exponent is 127 * k = 4.587, so the answer is -97; the curve falls steeply
// only towards the low end.
int32_t Convert_Volume(int32_t volume)
{
    if (volume <= 0) return AUDIO_VOLUME_MIN;
    if (volume >= 255) return 0;
    // This constant, a shade above ln(10,000) / 255, is what the volume curve was tuned with.
    const double k = 0.03611937255272424;
    return -int32_t(std::exp((255 - volume) * k) - 1.0);
}

int Sound_Init(WindowHandle, int bits, int stereo, int rate)
{
    SoundState& s = SoundData;
    if (s.Device) return 1;
    // Stays -1 on every failing path below, which keeps the other calls from starting anything.
    s.AudioState = -1;
    s.StreamBlockSize = STREAM_BLOCK_SIZE;
    s.StreamBlockCount = STREAM_BLOCK_COUNT;
    s.EffectsVolume = 255;
    s.MusicVolume = 255;
    s.StreamRing = nullptr;
    s.StreamSkip = 0;
    s.FadeNesting = 0;
    for (SoundChannel& channel : s.Channels) Reset_Channel(channel);

    if (Audio_Create_Device(&s.Device) != AUDIO_OK) {
        s.Device = nullptr;
        Report_Sound_Error("Warning - Unable to create Direct Sound Object");
        return 0;
    }
    if (Audio_Set_Cooperative_Level(s.Device) != AUDIO_OK) {
        Report_Sound_Error("Warning - Unable to set Direct Sound cooperative level");
        Release_All();
        return 0;
    }
    s.Format = Make_Audio_Format(uint32_t(rate), uint16_t(bits), uint16_t(stereo ? 2 : 1));
    if (Audio_Create_Primary_Buffer(s.Device, &s.Primary) != AUDIO_OK) {
        Report_Sound_Error("Warning - Unable to create Direct Sound primary buffer");
        Release_All();
        return 0;
    }
    if (Audio_Set_Format(s.Primary, s.Format) != AUDIO_OK) {
        // A card without 16 bits may still take 8; channel buffers stay as asked.
        AudioFormat retry =
            s.Format.BitsPerSample == 16 ? Make_Audio_Format(s.Format.SamplesPerSec, 8, s.Format.Channels) : s.Format;
        if (Audio_Set_Format(s.Primary, retry) != AUDIO_OK) {
            Release_All();
            Report_Sound_Error("Warning - Your sound card does not meet the products audio requirements");
            return 0;
        }
    }
    if (Audio_Play(s.Primary, true) != AUDIO_OK) {
        Report_Sound_Error("Unable to play Direct Sound primary buffer");
        Release_All();
        return 0;
    }
    s.AudioState = 1;
    s.ShutDown = 0;
    // A scratch block still there from an earlier attempt is used again.
    if (!s.Scratch) s.Scratch = static_cast<uint8_t*>(Alloc_Block(AUD_SCRATCH_SIZE, MEM_CLEAR));
    for (SoundChannel& channel : s.Channels) {
        if (Audio_Create_Buffer(s.Device, s.Format, SOUND_BUFFER_SIZE, &channel.Buffer) == AUDIO_OK) {
            channel.Rate = int32_t(s.Format.SamplesPerSec);
            // The same coding as in Start_Sample_On, 2 or 0 for the width and 1 or 0 for stereo,
            // because the two are compared there to decide whether the buffer can be kept.
            channel.SixteenBit = s.Format.BitsPerSample == 16 ? 2 : 0;
            channel.Stereo = s.Format.Channels == 2 ? 1 : 0;
        } else {
            channel.Buffer = nullptr;  // made when a sample first needs it
        }
        channel.StreamFile = -1;
        channel.NextPiece = nullptr;
    }
    // Started once the channels exist, so the first pass finds them whole.
    Start_Sound_Timer();
    Audio_Available = 1;
    return 1;
}

// The order matters. The timer goes first so that no new service pass is started on buffers being
// released, and the channels are halted before ShutDown is set, because Halt_Sample does nothing
// after that.
void Sound_End()
{
    SoundState& s = SoundData;
    Stop_Sound_Timer();
    if (s.Device && s.Primary) {
        for (int i = 0; i < SOUND_CHANNELS; ++i) {
            SoundChannel& channel = s.Channels[i];
            if (!channel.Buffer) continue;
            Halt_Sample(i);
            Audio_Stop(channel.Buffer);
            Audio_Release_Buffer(channel.Buffer);
            channel.Buffer = nullptr;
        }
    }
    s.ShutDown = 1;
    for (SoundChannel& channel : s.Channels) Close_Stream_File(channel);
    Free_Block(s.StreamRing);
    s.StreamRing = nullptr;
    // The ring block has just been freed, so no channel may keep a pointer to it.
    for (SoundChannel& channel : s.Channels) channel.Ring = nullptr;
    if (s.Primary) Audio_Stop(s.Primary);
    Release_All();
    Free_Block(s.Scratch);
    s.Scratch = nullptr;
}

int32_t Sound_State()
{
    return SoundData.AudioState;
}

// Looks for an idle channel from the top down, and failing that takes over a channel from the
// bottom up. The answer is -1 when every channel has a higher priority than the one asked for.
int Free_Channel(int priority)
{
    SoundState& s = SoundData;
    int taken = -1;
    for (int i = SOUND_CHANNELS - 1; i >= 0; --i) {
        SoundChannel& channel = s.Channels[i];
        if (channel.Playing || channel.StreamWaiting) continue;
        // Keep a stream's last channel for the next stream while another is free.
        if (channel.IsStream && !s.StreamSkip) {
            // The flag is not cleared here, so only one stream channel is passed over until
            // something else resets it.
            s.StreamSkip = 1;
            continue;
        }
        taken = i;
        break;
    }
    if (taken < 0) {
        for (int i = 0; i < SOUND_CHANNELS; ++i) {
            // The first channel that is not above the new priority is taken, not the lowest, and a
            // tie goes to the newcomer. With priorities 5, 3, 9 and a request of 5, channel 0 is
            // halted.
            if (s.Channels[i].Priority <= priority) {
                Halt_Sample(i);
                taken = i;
                break;
            }
        }
    }
    if (taken < 0) return -1;
    SoundChannel& channel = s.Channels[taken];
    CriticalSection::Hold hold(s.Lock);
    // The channel may have carried a stream before; its file and callback must not pass to the
    // next sample.
    Close_Stream_File(channel);
    if (channel.Sample && !channel.IsStream) channel.Sample = nullptr;
    channel.IsStream = 0;
    channel.BlocksLoaded = 0;
    channel.BlockCallback = nullptr;
    return taken;
}

int Start_Sample(const void* sample, int priority, int volume, int pan, int32_t loaded)
{
    // Tested before Free_Channel, which may halt a playing sample: a start that would be refused
    // anyway must not cost one. A -1 from Free_Channel is turned away by the handle test in
    // Start_Sample_On.
    if (!sample || !Running() || Any_Page_Locked()) return -1;
    return Start_Sample_On(sample, priority, volume, pan, Free_Channel(priority), loaded);
}

int Start_Sample_On(const void* sample, int priority, int volume, int, int handle, int32_t loaded)
{
    SoundState& s = SoundData;
    if (Any_Page_Locked() || s.ShutDown || !sample || s.AudioState != 1 || !Valid_Handle(handle)) return -1;
    SoundChannel& channel = s.Channels[handle];
    const auto* bytes = static_cast<const uint8_t*>(sample);
    AudHeader header = Read_Aud_Header(bytes);
    // Rates near 22050 are treated as exactly that, so a sample marked 22222 can share a buffer
    // made for 22050 instead of forcing a new one.
    if (header.Rate > 20000 && header.Rate < 24000) header.Rate = 22050;
    // The header is not trusted past the bytes really in memory.
    if (loaded < 0) loaded = Loaded_Size(sample);
    int64_t data = header.Size;
    // With 5012 bytes in memory and a header claiming 10000, 5000 are played. Fewer than 12 bytes
    // give 0, not a negative length.
    if (loaded >= 0) data = std::min<int64_t>(data, std::max<int32_t>(loaded - AUD_HEADER_SIZE, 0));
    data = std::min<int64_t>(data, INT32_MAX);
    const int32_t rate = header.Rate;
    const int32_t sixteen = (header.Flags & AUD_FLAG_16BIT) ? 2 : 0;
    const int32_t stereo = (header.Flags & AUD_FLAG_STEREO) ? 1 : 0;

    {
        CriticalSection::Hold hold(s.Lock);
        channel.Compression = header.Compression;
        channel.Sample = bytes;
        // Set under the lock, so no service pass is halfway through the channel. From here on the
        // service does not feed it, and the slow work below runs without the lock.
        channel.Busy = 1;
        channel.Priority = int16_t(priority);
        channel.FadeStep = 0;
        channel.NextPiece = nullptr;
        channel.NextBytes = 0;
        channel.NextBlockIndex = 0;
        channel.Started = 0;
        channel.BlockCallback = nullptr;  // a stream's start sets its own afterwards
        channel.Current = bytes + AUD_HEADER_SIZE;
        channel.BytesLeft = int32_t(data);
    }
    // Only IMA carries state between chunks, so a new sample must not start from the last one's
    // predictor.
    if (header.Compression == AUD_IMA) {
        channel.Ima.Channels = uint16_t(1 + stereo);
        channel.Ima.Bits = sixteen ? 16 : 8;
        channel.Ima.InputSize = uint32_t(data);
        // A source byte makes two samples: four bytes of output at 16 bits, two at 8.
        channel.Ima.OutputSize = uint32_t(data) * channel.Ima.Bits / 4;
        Init_IMA_State(channel.Ima);
    }

    uint32_t status = 0;
    // A buffer's format is fixed when it is made, so another rate, width or channel count needs a
    // new one.
    if (!channel.Buffer || rate != channel.Rate || sixteen != channel.SixteenBit || stereo != channel.Stereo) {
        Mark_Stopped(channel);
        if (channel.Buffer) {
            if (!Buffer_Status(channel.Buffer, status)) return Refuse(channel);
            if (status & (AUDIO_STATUS_PLAYING | AUDIO_STATUS_LOOPING)) Audio_Stop(channel.Buffer);
            Audio_Release_Buffer(channel.Buffer);
            channel.Buffer = nullptr;
        }
        AudioFormat format = Make_Audio_Format(uint32_t(rate), sixteen ? 16 : 8, uint16_t(stereo + 1));
        if (Audio_Create_Buffer(s.Device, format, SOUND_BUFFER_SIZE, &channel.Buffer) != AUDIO_OK) {
            channel.Buffer = nullptr;
            channel.Rate = channel.SixteenBit = channel.Stereo = 0;
            return Refuse(channel);
        }
        channel.Rate = rate;
        channel.SixteenBit = sixteen;
        channel.Stereo = stereo;
    }
    AudioBuffer* buffer = channel.Buffer;
    if (!Buffer_Status(buffer, status)) return Refuse(channel);
    // A buffer still looping is stopped before its start is overwritten.
    if (status & (AUDIO_STATUS_PLAYING | AUDIO_STATUS_LOOPING)) {
        Mark_Stopped(channel);
        Audio_Stop(buffer);
    }

    void* first = nullptr;
    void* second = nullptr;
    uint32_t first_bytes = 0, second_bytes = 0;
    int32_t result = AUDIO_OK;
    // The lock begins at 0 and spans the whole buffer, so the first piece holds the fill.
    if (!Retry_Lost(
            buffer, result,
            [&] { return Audio_Lock(buffer, 0, SOUND_BUFFER_SIZE, &first, &first_bytes, &second, &second_bytes); }) ||
        result != AUDIO_OK) {
        return Refuse(channel);
    }
    auto* to = static_cast<uint8_t*>(first);
    const int32_t made = Decode_Sample_Data(channel.Ima, channel.Current, channel.BytesLeft, channel.NextPiece,
                                            channel.NextBytes, to, SOUND_FILL_SIZE, channel.Compression, s.Scratch);
    // A sample that ends exactly with this fill also counts as having more. The next refill then
    // makes 0 bytes and ends it.
    if (made == SOUND_FILL_SIZE) {
        channel.MoreData = 1;
        channel.ShortSample = 0;
    } else {
        channel.ShortSample = 1;
        channel.MoreData = 0;
        // The silence the end-of-sample rule stops in, in the sample's own format.
        std::memset(to + made, Silence_Of(channel), SOUND_FILL_SIZE);
    }
    channel.Started = 1;
    channel.WritePosition = uint32_t(made);
    Audio_Unlock(buffer, first, first_bytes, second, second_bytes);

    // Kept in steps of 1/128, so that a slow fade has fractions to take away: volume 255 is stored
    // as 32640.
    channel.Volume = volume * 128;
    // Sample and effects volume both at 255 give 254, which Convert_Volume still answers with 0,
    // full loudness.
    Retry_Lost(buffer, result,
               [&] { return Audio_Set_Volume(buffer, Convert_Volume(s.EffectsVolume * volume / 256)); });
    // Without the game in focus this answers 0, so no sample starts in the background.
    if (!Restart_Primary_Buffer(0)) return Refuse(channel);
    if (!Retry_Lost(buffer, result, [&] { return Audio_Set_Position(buffer, 0); })) return Refuse(channel);
    if (!Retry_Lost(buffer, result, [&] { return Audio_Play(buffer, true); }) || result != AUDIO_OK) {
        Mark_Stopped(channel);
        return Refuse(channel);
    }
    {
        CriticalSection::Hold hold(s.Lock);
        // Set only now that the buffer runs, because the service takes Playing as leave to read
        // its position and refill it.
        channel.Playing = 1;
        channel.Busy = 0;
        channel.Handle = int16_t(handle);
    }
    return handle;
}

// Does nothing on an idle channel, so it may be called on any handle in range. The service calls
// it while its caller already holds the lock, so the lock must let one thread take it twice.
// IsStream is left set; Free_Channel looks at it when it next picks a channel.
void Halt_Sample(int handle)
{
    if (!Running() || !Valid_Handle(handle)) return;
    SoundChannel& channel = SoundData.Channels[handle];
    CriticalSection::Hold hold(SoundData.Lock);
    if (!channel.Playing && !channel.StreamWaiting) return;
    const bool waiting = channel.StreamWaiting != 0;
    channel.Playing = 0;
    if (!channel.IsStream) channel.Sample = nullptr;
    channel.Priority = 0;
    // A stream still waiting to start has no running buffer to stop.
    if (!waiting && channel.Buffer) Audio_Stop(channel.Buffer);
    channel.StreamWaiting = 0;
    Close_Stream_File(channel);
    channel.NextPiece = nullptr;
    channel.NextBytes = 0;
    // A halted stream's ring blocks are nobody's: the next sample here must not be fed them.
    channel.BlocksLoaded = 0;
    channel.BlockCallback = nullptr;
}

// Samples are told apart by address, and only the first channel found is halted, even if the same
// sample plays on several.
void Halt_Sample_Playing(const void* sample)
{
    if (!sample || !Running()) return;
    for (int i = 0; i < SOUND_CHANNELS; ++i) {
        if (SoundData.Channels[i].Sample == sample) {
            Halt_Sample(i);
            return;
        }
    }
}

int Sample_State(int handle)
{
    if (!Running() || !Valid_Handle(handle)) return 0;
    SoundChannel& channel = SoundData.Channels[handle];
    // A waiting stream counts as playing, though nothing is heard of it yet.
    if (channel.StreamWaiting) return 1;
    if (!channel.Playing) return 0;
    uint32_t status = 0;
    // When the device cannot tell, the channel's own flag is believed.
    if (!channel.Buffer || Audio_Status(channel.Buffer, &status) != AUDIO_OK) return 1;
    return (status & (AUDIO_STATUS_PLAYING | AUDIO_STATUS_LOOPING)) ? 1 : 0;
}

int Sample_Busy(const void* sample)
{
    if (!sample || !Running()) return 0;
    for (int i = 0; i < SOUND_CHANNELS; ++i) {
        if (SoundData.Channels[i].Sample == sample && Sample_State(i)) return 1;
    }
    return 0;
}

// Steps are service passes, not a time. The fade lowers only the volume: at 0 the channel runs on
// silently until its data ends or it is halted.
void Fade_Out_Sample(int handle, int steps)
{
    if (!Valid_Handle(handle) || !Sample_State(handle)) return;
    SoundChannel& channel = SoundData.Channels[handle];
    // A waiting stream has nothing audible to fade, so it is halted at once.
    if (steps <= 0 || channel.StreamWaiting) {
        Halt_Sample(handle);
        return;
    }
    CriticalSection::Hold hold(SoundData.Lock);
    // The added 1 makes up for the division's remainder. Volume 32640 over 60 steps gives 545, and
    // 60 * 545 = 32700 is enough to reach 0 in time.
    channel.FadeStep = int16_t(channel.Volume / steps + 1);
}

int Set_Effects_Volume(int volume)
{
    const int previous = SoundData.EffectsVolume;
    if (SoundData.AudioState != 1) return previous;
    // Running effects keep their loudness until a fade step sets it anew; later starts use the new
    // value. Only the low eight bits count, so 256 is 0.
    SoundData.EffectsVolume = volume & 0xFF;
    return previous;
}

int Set_Music_Volume(int volume)
{
    SoundState& s = SoundData;
    const int previous = s.MusicVolume;
    if (!Running()) return previous;
    CriticalSection::Hold hold(s.Lock);
    s.MusicVolume = volume & 0xFF;
    for (SoundChannel& channel : s.Channels) {
        if (!channel.IsStream || !channel.Playing || !channel.Buffer) continue;
        // Unlike the effects volume, this reaches running streams at once.
        Audio_Set_Volume(channel.Buffer, Convert_Volume((channel.Volume / 128) * s.MusicVolume / 256));
    }
    return previous;
}

// Copies the header as it stands even when fewer data bytes follow, so the header alone does not
// tell how much is there. The answer does: it counts the 12 header bytes, is 12 when no data could
// be read, and is 0 when the header itself was short.
int32_t Read_Sample(int32_t handle, void* buffer, int32_t size)
{
    if (!buffer || handle == -1 || size <= AUD_HEADER_SIZE) return 0;
    uint8_t head[AUD_HEADER_SIZE];
    if (Read_File(handle, head, AUD_HEADER_SIZE) != AUD_HEADER_SIZE) return 0;
    const AudHeader header = Read_Aud_Header(head);
    const int32_t wanted = int32_t(std::min<uint32_t>(uint32_t(size - AUD_HEADER_SIZE), header.Size));
    auto* to = static_cast<uint8_t*>(buffer);
    std::memcpy(to, head, AUD_HEADER_SIZE);
    const int32_t got = wanted > 0 ? Read_File(handle, to + AUD_HEADER_SIZE, wanted) : 0;
    return AUD_HEADER_SIZE + std::max(got, 0);
}

void* Load_Sample_File(const char* name)
{
    if (!name || SoundData.AudioState != 1 || SoundData.ShutDown) return nullptr;
    if (!File_Exists(name)) return nullptr;
    const int32_t handle = Open_File(name, 1);
    if (handle == -1) return nullptr;
    const int32_t size = File_Size(handle);
    void* sample =
        (size >= 0 && size <= INT32_MAX - AUD_HEADER_SIZE) ? Alloc_Block(size + AUD_HEADER_SIZE, MEM_NORMAL) : nullptr;
    int32_t got = 0;
    if (sample) got = Read_Sample(handle, sample, size + AUD_HEADER_SIZE);
    Close_File(handle);
    if (!sample) return nullptr;
    if (got == 0) {
        Free_Block(sample);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(LoadedLock);
    // Recorded so that Start_Sample_On plays no further than the bytes read when the file is
    // shorter than its header says.
    Loaded()[sample] = got;
    return sample;
}

// The caller's buffer is not recorded in Loaded. Unless the answer is passed on as the loaded
// count, a start goes by the header's size.
int32_t Fill_Sample_Buffer(const char* name, void* buffer, int32_t size)
{
    if (!name || !buffer || !File_Exists(name)) return 0;
    const int32_t handle = Open_File(name, 1);
    if (handle == -1) return 0;
    const int32_t got = Read_Sample(handle, buffer, size);
    Close_File(handle);
    return got;
}

void Free_Sample(const void* sample)
{
    if (!sample) return;
    {
        std::lock_guard<std::mutex> guard(LoadedLock);
        // Forgotten before the block is freed: afterwards another thread could be given the same
        // address and record its own size there, which a late erase would remove.
        Loaded().erase(sample);
    }
    Free_Block(const_cast<void*>(sample));
}

// The duration in sixtieths of a second, from the header alone. At 22050 a tick has 367 samples,
// so 44100 bytes of 16-bit mono are 22050 samples and 60 ticks.
int32_t Sample_Duration(const void* sample)
{
    if (!sample) return 0;
    const AudHeader header = Read_Aud_Header(sample);
    uint32_t samples = header.UncompSize;
    if (header.Flags & AUD_FLAG_16BIT) samples /= 2;
    if (header.Flags & AUD_FLAG_STEREO) samples /= 2;
    const uint32_t per_tick = header.Rate / 60u;
    // A rate below 60 gives 0 samples a tick, and the sample count is answered instead of dividing
    // by it.
    return int32_t(per_tick ? samples / per_tick : samples);
}

int Set_Primary_Format()
{
    if (!SoundData.Device || !SoundData.Primary) return 0;
    return Audio_Set_Format(SoundData.Primary, SoundData.Format) == AUDIO_OK ? 1 : 0;
}

// Answers 1 when the primary buffer is running afterwards. Force plays it again even if it already
// runs.
int Restart_Primary_Buffer(int force)
{
    if (!SoundData.Primary || !GameInFocus) return 0;
    uint32_t status = 0;
    if (Audio_Status(SoundData.Primary, &status) != AUDIO_OK) return 0;
    if (force || !(status & (AUDIO_STATUS_PLAYING | AUDIO_STATUS_LOOPING))) {
        if (Audio_Play(SoundData.Primary, true) != AUDIO_OK) return 0;
    }
    return 1;
}

void Halt_All_Samples()
{
    // The next successful start sets the primary buffer going again through
    // Restart_Primary_Buffer.
    if (SoundData.Primary) Audio_Stop(SoundData.Primary);
    for (int i = 0; i < SOUND_CHANNELS; ++i) Halt_Sample(i);
}

void Stop_Sound_Timer()
{
    if (!SoundData.TimerRunning) return;
    Kill_Periodic_Timer(SoundData.ServiceTimer);
    SoundData.ServiceTimer = 0;
    SoundData.TimerRunning = false;
}

void Start_Sound_Timer()
{
    if (SoundData.TimerRunning) return;
    SoundData.ServiceTimer = Start_Periodic_Timer(SOUND_SERVICE_PERIOD, Sound_Timer_Callback, nullptr);
    // A timer that could not be had leaves this false, so a later call tries again.
    SoundData.TimerRunning = SoundData.ServiceTimer != 0;
}

// Single results are not looked at; Attempt_Buffer_Restore asks for the status of the buffer it
// needs.
void Reclaim_Sound_Buffers()
{
    if (SoundData.Primary) Audio_Restore(SoundData.Primary);
    for (SoundChannel& channel : SoundData.Channels) {
        if (channel.Buffer) Audio_Restore(channel.Buffer);
    }
}

bool Attempt_Buffer_Restore(AudioBuffer* buffer)
{
    if (SoundData.ShutDown) return false;
    // Called once for each attempt, before the three rounds of restoring.
    if (Sound_Lost_Hook) Sound_Lost_Hook();
    for (int tries = 0; tries < 3; ++tries) {
        Reclaim_Sound_Buffers();
        uint32_t status = 0;
        if (Audio_Status(buffer, &status) == AUDIO_OK && !(status & AUDIO_STATUS_LOST)) return true;
    }
    return false;
}

// One pass over the channels in three stages: refill or end, hand over stream blocks, then fade.
// The caller holds the lock.
void Service_Sound_Channels()
{
    SoundState& s = SoundData;
    for (SoundChannel& channel : s.Channels) {
        if (!channel.Playing || !channel.Started || channel.Busy || !channel.Buffer) continue;
        channel.Busy = 1;
        uint32_t play = 0;
        const int32_t result = Audio_Get_Position(channel.Buffer, &play, nullptr);
        if (result != AUDIO_OK) {
            if (result == AUDIO_BUFFER_LOST && Sound_Lost_Hook) Sound_Lost_Hook();
            channel.Busy = 0;
            // Ends the whole pass: the channels behind this one, the stream blocks and the fades
            // wait for the next timer call.
            return;
        }
        const int32_t cursor = int32_t(play);
        const int32_t write = int32_t(channel.WritePosition);
        if (channel.MoreData) {
            // A refill is due once playback is within one fill of the write position. The second
            // test is the same case at the wrap, with the write position back at 0 and playback in
            // the last fill. It counts on the buffer being a whole number of fills.
            const bool due = (cursor <= write && write - cursor <= SOUND_FILL_SIZE) ||
                             (write == 0 && cursor > SOUND_BUFFER_SIZE - SOUND_FILL_SIZE);
            void* first = nullptr;
            void* second = nullptr;
            uint32_t first_bytes = 0, second_bytes = 0;
            // Two fills are locked though only one is decoded: the second takes the silence if the
            // data ends here. At the end of the buffer it comes back as the second piece.
            if (due && Audio_Lock(channel.Buffer, channel.WritePosition, SOUND_FILL_SIZE * 2, &first, &first_bytes,
                                  &second, &second_bytes) == AUDIO_OK) {
                auto* to = static_cast<uint8_t*>(first);
                const int32_t made =
                    Decode_Sample_Data(channel.Ima, channel.Current, channel.BytesLeft, channel.NextPiece,
                                       channel.NextBytes, to, SOUND_FILL_SIZE, channel.Compression, s.Scratch);
                if (made < SOUND_FILL_SIZE) {
                    // Silence behind the end: the rest of this piece and the whole next one.
                    channel.MoreData = 0;
                    std::memset(to + made, Silence_Of(channel), first_bytes - uint32_t(made));
                    if (second) std::memset(second, Silence_Of(channel), second_bytes);
                }
                // A short fill moves the position only to the true end of the data, which is what
                // the end test below measures from.
                channel.WritePosition += uint32_t(made);
                if (channel.WritePosition >= SOUND_BUFFER_SIZE) channel.WritePosition -= SOUND_BUFFER_SIZE;
                Audio_Unlock(channel.Buffer, first, first_bytes, second, second_bytes);
            }
        } else {
            // Ended when playback has passed the end by less than a fill, or has already wrapped
            // to the start while the end lies near the top of the buffer. A short sample ends
            // inside the first fill, so only the first test applies to it.
            const bool ended = (cursor >= write && cursor - write < SOUND_FILL_SIZE) ||
                               (!channel.ShortSample && write - cursor > SOUND_BUFFER_SIZE - SOUND_FILL_SIZE);
            if (ended) {
                Audio_Stop(channel.Buffer);
                channel.Started = 0;
                Halt_Sample(int(&channel - s.Channels));
            }
        }
        channel.Busy = 0;
    }

    for (SoundChannel& channel : s.Channels) {
        if (!channel.Playing || channel.Busy) continue;
        // Runs after the refills, which empty NextPiece when they move on to it, so a stream gets
        // its next block in the same pass.
        if (!channel.NextPiece && channel.BlocksLoaded > 0 && channel.Ring) {
            // The index only counts up and the remainder finds the place in the ring: with 8
            // blocks, index 9 is block 1.
            channel.NextPiece = channel.Ring + (channel.NextBlockIndex % s.StreamBlockCount) * s.StreamBlockSize;
            ++channel.NextBlockIndex;
            --channel.BlocksLoaded;
            // BlocksLoaded has just been lowered, so 0 means this is the newest block, the one
            // that may be partly filled.
            channel.NextBytes = channel.BlocksLoaded ? s.StreamBlockSize : channel.LastBlockSize;
        }
    }

    // A pass that begins while another is still fading skips this stage, so one step is not taken
    // twice. The count is lowered again either way.
    if (s.FadeNesting.fetch_add(1) == 0) {
        for (SoundChannel& channel : s.Channels) {
            if (!channel.Playing || !channel.FadeStep || channel.Volume <= 0) continue;
            // Held at 0 instead of going negative. With a step of 545, 32640 becomes 32095, which
            // is 250 after the division by 128.
            channel.Volume = channel.FadeStep >= channel.Volume ? 0 : channel.Volume - channel.FadeStep;
            const int32_t scale = channel.IsStream ? s.MusicVolume : s.EffectsVolume;
            if (channel.Buffer) Audio_Set_Volume(channel.Buffer, Convert_Volume((channel.Volume / 128) * scale / 256));
        }
    }
    s.FadeNesting.fetch_sub(1);
}

void Sound_Timer_Callback(void*)
{
    // Tested before the lock is taken, so a late timer call after shutdown returns without waiting
    // for it.
    if (SoundData.ShutDown || SoundData.AudioState != 1) return;
    CriticalSection::Hold hold(SoundData.Lock);
    Service_Sound_Channels();
}
