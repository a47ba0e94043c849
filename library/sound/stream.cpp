// Streams: long sample files read into the shared ring 8,320 bytes at a
// time and handed block after block to their channel as its next piece, so
// that the decoder reads the file as one continuous sample.
#include <algorithm>

#include "library/gamefile.h"
#include "library/memory.h"
#include "library/sound/sound.h"

using namespace platform;

namespace {

constexpr int32_t START_BLOCKS = STREAM_BLOCK_COUNT / 2 + 4;  // loaded before a stream starts
constexpr int32_t REFILL_MARK = STREAM_BLOCK_COUNT - 3;       // playing streams read below this
constexpr int32_t DEFERRED_MARK = STREAM_BLOCK_COUNT / 2;     // ... or this while reads are deferred

bool Running()
{
    return SoundData.AudioState == 1 && !SoundData.ShutDown.load();
}

uint8_t* Ring_Block(int32_t index)
{
    return SoundData.StreamRing + (index % SoundData.StreamBlockCount) * SoundData.StreamBlockSize;
}

void Close_Stream(SoundChannel& channel)
{
    if (channel.StreamFile != -1) Close_File(channel.StreamFile);
    channel.StreamFile = -1;
}

// The next ring block becomes the channel's next piece. Under the lock.
void Hand_Over(SoundChannel& channel, int16_t& next_index, const uint8_t*& next_piece, int32_t& next_bytes)
{
    if (next_piece || channel.BlocksLoaded <= 0) return;
    next_piece = Ring_Block(next_index);
    ++next_index;
    --channel.BlocksLoaded;
    next_bytes = channel.BlocksLoaded ? SoundData.StreamBlockSize : channel.LastBlockSize;
}

}  // namespace

int Stream_File(const char* name, int volume, int real_time)
{
    SoundState& s = SoundData;
    if (!Running() || !name || !File_Exists(name)) return -1;
    if (!s.StreamRing) {
        s.StreamRing = static_cast<uint8_t*>(Alloc_Block(s.StreamBlockSize * s.StreamBlockCount, MEM_NORMAL));
        if (!s.StreamRing) return -1;
    }
    const int32_t file = Open_File(name, 1);
    if (file == -1) return -1;
    // Not even a header: nothing to play, and its data size would come out negative.
    if (File_Size(file) < AUD_HEADER_SIZE) {
        Close_File(file);
        return -1;
    }
    const int handle = Free_Channel(255);
    if (handle < 0) {
        Close_File(file);
        return -1;
    }
    SoundChannel& channel = s.Channels[handle];
    {
        CriticalSection::Hold hold(s.Lock);
        channel.IsStream = 1;
        channel.BlocksLoaded = 0;
        channel.LastBlockSize = 0;
        channel.NextBlockIndex = 0;
        channel.StreamWaiting = real_time ? 1 : 0;
        channel.Volume = volume;
        channel.StreamFile = file;
        channel.Ring = s.StreamRing;
    }
    Refill_Stream(handle);
    return handle;
}

int Stream_File_Full_Volume(const char* name, int real_time)
{
    return Stream_File(name, 255, real_time);
}

void Refill_Stream(int handle)
{
    SoundState& s = SoundData;
    if (!Running() || handle < 0 || handle >= SOUND_CHANNELS || !s.StreamRing) return;
    SoundChannel& channel = s.Channels[handle];
    int32_t limit = START_BLOCKS;
    if (channel.StreamWaiting) limit = std::min(channel.BlocksLoaded + 2, START_BLOCKS);
    bool ended = channel.StreamFile == -1;
    while (!ended && channel.BlocksLoaded < limit) {
        const int32_t got = Read_File(channel.StreamFile, Ring_Block(channel.BlocksLoaded), s.StreamBlockSize);
        if (got > 0) {
            channel.LastBlockSize = got;
            ++channel.BlocksLoaded;
        }
        // Any short read ends the file, an empty one too: a file of whole
        // blocks must start as surely as one with a short last block.
        if (got < s.StreamBlockSize) ended = true;
    }
    Sound_Timer_Callback(nullptr);
    if (!ended && channel.BlocksLoaded < START_BLOCKS) return;

    // The service must not hand out ring blocks while the counters move.
    CriticalSection::Hold hold(s.Lock);
    if (channel.BlocksLoaded <= 0) {
        // Nothing read at all (a file cut short after its size was taken).
        channel.StreamWaiting = 0;
        Close_Stream(channel);
        return;
    }
    const int saved = s.EffectsVolume;
    s.EffectsVolume = s.MusicVolume;
    s.StreamSkip = 1;
    const int32_t length = channel.BlocksLoaded == 1 ? channel.LastBlockSize : s.StreamBlockSize;
    Start_Streamed_Sample(Ring_Block(0), length, Stream_Block_Callback, channel.Volume, handle);
    s.StreamSkip = 0;
    s.EffectsVolume = saved;
    channel.StreamWaiting = 0;
    --channel.BlocksLoaded;
    if (channel.BlocksLoaded == 0) {
        channel.NextPiece = nullptr;
        channel.NextBytes = 0;
        channel.NextBlockIndex = 0;
        channel.LastBlockSize = 0;
        Close_Stream(channel);
        return;
    }
    channel.NextBlockIndex = 2;
    --channel.BlocksLoaded;
    channel.NextPiece = Ring_Block(1);
    channel.NextBytes = channel.BlocksLoaded ? s.StreamBlockSize : channel.LastBlockSize;
    if (ended) Close_Stream(channel);
}

int Start_Streamed_Sample(uint8_t* data, int32_t length, SoundBlockCallback callback, int volume, int handle)
{
    SoundState& s = SoundData;
    if (s.ShutDown || !data || length < AUD_HEADER_SIZE || s.AudioState != 1) return -1;
    // The block starts with the file's own header: its data size is this block's for the start.
    uint8_t saved[4];
    std::copy(data + 2, data + 6, saved);
    AudHeader header = Read_Aud_Header(data);
    header.Size = uint32_t(length - AUD_HEADER_SIZE);
    Write_Aud_Header(header, data);
    const int result = Start_Sample_On(data, 255, volume, 0, handle, length);
    std::copy(saved, saved + 4, data + 2);
    if (result != -1) {
        CriticalSection::Hold hold(s.Lock);
        s.Channels[result].NextBlockIndex = 0;
        s.Channels[result].BlockCallback = callback;
    }
    return result;
}

int Stream_Block_Callback(int16_t handle, int16_t& next_index, const uint8_t*& next_piece, int32_t& next_bytes)
{
    SoundState& s = SoundData;
    if (handle < 0 || handle >= SOUND_CHANNELS || !s.StreamRing) return 0;
    SoundChannel& channel = s.Channels[handle];
    {
        CriticalSection::Hold hold(s.Lock);
        channel.Busy = 1;
        Hand_Over(channel, next_index, next_piece, next_bytes);
        channel.Busy = 0;
    }
    const int32_t mark = Defer_Stream_Reads ? DEFERRED_MARK : REFILL_MARK;
    int32_t loaded = 0;
    {
        CriticalSection::Hold hold(s.Lock);
        loaded = channel.BlocksLoaded;
    }
    if (loaded < mark && channel.StreamFile != -1) {
        const int32_t reads = STREAM_BLOCK_COUNT - loaded - 2;
        for (int32_t n = 0; n < reads; ++n) {
            uint8_t* slot = nullptr;
            {
                CriticalSection::Hold hold(s.Lock);
                slot = Ring_Block(next_index + channel.BlocksLoaded);
            }
            // Read outside the lock: the slot lies past every block the service may hand out.
            const int32_t got = Read_File(channel.StreamFile, slot, s.StreamBlockSize);
            if (got > 0) {
                CriticalSection::Hold hold(s.Lock);
                channel.Busy = 1;
                channel.LastBlockSize = got;
                ++channel.BlocksLoaded;
                channel.Busy = 0;
            }
            if (got < s.StreamBlockSize) {
                Close_Stream(channel);
                break;
            }
        }
    }
    CriticalSection::Hold hold(s.Lock);
    Hand_Over(channel, next_index, next_piece, next_bytes);
    return channel.BlocksLoaded > 0 ? 1 : 0;
}

void Service_Streams()
{
    SoundState& s = SoundData;
    if (!Running()) return;
    Sound_Timer_Callback(nullptr);
    for (int i = 0; i < SOUND_CHANNELS; ++i) {
        SoundChannel& channel = s.Channels[i];
        if (channel.StreamWaiting) {
            Refill_Stream(i);
            continue;
        }
        SoundBlockCallback callback = nullptr;
        bool faded = false;
        {
            // The service on the timer thread fades, hands over and halts meanwhile.
            CriticalSection::Hold hold(s.Lock);
            if (!channel.Playing) {
                Close_Stream(channel);
                continue;
            }
            faded = channel.FadeStep && channel.Volume <= 0;
            if (!channel.NextPiece || (channel.StreamFile != -1 && channel.BlocksLoaded < REFILL_MARK)) {
                callback = channel.BlockCallback;
            }
        }
        if (faded) {
            Halt_Sample(i);
        } else if (callback && !callback(int16_t(i), channel.NextBlockIndex, channel.NextPiece, channel.NextBytes)) {
            CriticalSection::Hold hold(s.Lock);
            if (channel.BlockCallback == callback) channel.BlockCallback = nullptr;
        }
    }
}
