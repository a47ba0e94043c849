// The movie's sound chunks: decoding them and moving them into the ring.
// The loader writes only into blocks flagged 0 and flags them once full; the
// feeder on the timer thread reads only the block it plays and clears its
// flag when it moves on.
#include <cstring>

#include "library/movie/vqaaudio.h"
#include "library/sound/audfile.h"

namespace {

// One code through the decoder's arithmetic; answers the new predictor.
int32_t Ima_Step(MovieImaState& state, int channel, uint32_t code)
{
    const uint32_t step = uint32_t(IMAStepTable[state.StepIndex[channel]]);
    // An eighth of the step goes in whatever the code says, so with a step of 16 code 6 gives 2 +
    // 16 + 8 = 26, and code 14 gives -26.
    int32_t difference = int32_t(step >> 3);
    if (code & 4) difference += int32_t(step);
    if (code & 2) difference += int32_t(step >> 1);
    if (code & 1) difference += int32_t(step >> 2);
    if (code & 8) difference = -difference;
    int32_t predictor = state.Predictor[channel] + difference;
    // The clipped value is what gets stored, so the next difference starts from it.
    // Encode_IMA_Chunk comes through here too and clips at the same points.
    if (predictor < -32768) predictor = -32768;
    if (predictor > 32767) predictor = 32767;
    state.Predictor[channel] = predictor;
    int32_t index = state.StepIndex[channel] + IMAIndexTable[code & 15];
    // Held to 0..88, so that the next call's lookup stays inside the step table.
    state.StepIndex[channel] = index < 0 ? 0 : index > 88 ? 88 : index;
    return predictor;
}

// The slot counts samples across all channels, not bytes. 16-bit output is low byte first; 8-bit
// output keeps only the high byte and is unsigned, so 0 becomes 128 and -32768 becomes 0.
void Put_Sample(uint8_t* output, int32_t slot, int32_t bits, int32_t value)
{
    if (bits == 16) {
        output[slot * 2] = uint8_t(value);
        output[slot * 2 + 1] = uint8_t(uint32_t(value) >> 8);
    } else {
        output[slot] = uint8_t((uint32_t(value) >> 8) ^ 0x80);
    }
}

// Undoes Put_Sample. An 8-bit sample comes back on the 16-bit scale with its low byte 0: 127 gives
// -256.
int32_t Get_Sample(const uint8_t* samples, int32_t slot, int32_t bits)
{
    if (bits == 16) return int16_t(uint16_t(samples[slot * 2] | samples[slot * 2 + 1] << 8));
    return (int32_t(samples[slot]) - 128) * 256;
}

// Where sample i of a channel keeps its nibble: stereo channels take the
// even and the odd bytes, two samples a byte, low nibble first.
int32_t Nibble_Byte(int32_t sample, int32_t channel, int32_t channels)
{
    // Stereo sample 5 of channel 1 is in byte 2 * 2 + 1 = 5, mono sample 5 in byte 2.
    return channels == 2 ? (sample / 2) * 2 + channel : sample / 2;
}

bool Sound_On(const MoviePlayer* player)
{
    return player->Data && player->Data->Sound.Ring && (player->Config.OptionFlags & MOVIE_OPTION_SOUND);
}

// A write position of 0 is not enough, since it also returns there after a full turn with blocks
// still waiting. The flags settle it.
bool Ring_Empty(const MovieSound& sound)
{
    if (sound.WritePosition != 0) return false;
    for (int32_t i = 0; i < sound.BlockCount; ++i) {
        if (sound.BlockFlags[i].load(std::memory_order_acquire)) return false;
    }
    return true;
}

// Flags every block that the bytes from "from" to "to" (ring offsets, to
// past from, at most one wrap) have filled up.
void Flag_Filled_Blocks(MovieSound& sound, int64_t from, int64_t to)
{
    // Starts at the first block end past "from", so a block still partly filled stays unflagged.
    // With 4 blocks of 1000, 2500 to 4200 flags blocks 2 and 3; block 0, holding 200 bytes, waits
    // for a later call.
    for (int64_t end = (from / sound.BlockSize + 1) * sound.BlockSize; end <= to; end += sound.BlockSize) {
        const int32_t block = int32_t((end / sound.BlockSize - 1) % sound.BlockCount);
        // The release store makes the sample bytes visible before the flag, so callers must copy
        // first and flag afterwards.
        sound.BlockFlags[block].store(1, std::memory_order_release);
    }
}

// Where a chunk's output of that many bytes goes: straight into the ring when
// it primes an empty one, else the staging buffer. Null when it fits neither.
uint8_t* Sound_Target(MovieSound& sound, int32_t output, int32_t& target_size, bool& into_ring)
{
    into_ring = false;
    // More than the ring can take beside the block that plays would wait for ever.
    const int64_t stage_limit = int64_t(sound.BlockCount - 2) * sound.BlockSize;
    // Staging is tried first; the ring is taken directly only by a chunk too big for this test.
    // With 4 blocks of 1000 the limit is 2000 bytes, which touch at most 3 blocks wherever they
    // begin.
    if (output <= sound.StagingSize && output <= stage_limit) {
        // The whole buffer size is handed back, not the output length, because the packed readers
        // place their source at the far end.
        target_size = sound.StagingSize;
        return sound.Staging;
    }
    if (Ring_Empty(sound) && output <= sound.RingSize) {
        into_ring = true;
        target_size = sound.RingSize;
        return sound.Ring;
    }
    return nullptr;
}

// Staged bytes are not in the ring yet: Stage_Movie_Sound moves them later. It has to succeed
// before another chunk is read, since the next one reuses the same buffer and length.
void Chunk_Written(MovieSound& sound, int32_t output, bool into_ring)
{
    if (into_ring) {
        Flag_Filled_Blocks(sound, 0, output);
        sound.WritePosition = output >= sound.RingSize ? 0 : output;
    } else {
        sound.StagedLength = output;
    }
}

}  // namespace

void Init_Movie_Ima_State(MovieImaState& state)
{
    state = MovieImaState{};
}

// Returns the bytes written, 0 for arguments it cannot use. The state is carried on from the call
// before, so the chunks of a track must be decoded in order.
int32_t Decode_Movie_Ima(MovieImaState& state, const uint8_t* source, int32_t source_size, uint8_t* output,
                         int32_t output_size, int32_t bits, int32_t channels)
{
    if (!source || !output || source_size <= 0 || output_size <= 0 || (bits != 8 && bits != 16) ||
        (channels != 1 && channels != 2)) {
        return 0;
    }
    // Sample by sample across the channels, so that decoding over its own
    // source (held at the end of the output) reads each byte before it is written.
    const int32_t per_channel = output_size / (bits / 8) / channels;
    int32_t made = 0;
    for (; made < per_channel; ++made) {
        // The last channel has the highest byte, so testing it alone covers both and no sample is
        // made for one channel only. A stereo source of 3 bytes gives 2 samples a channel.
        if (Nibble_Byte(made, channels - 1, channels) >= source_size) break;
        for (int32_t channel = 0; channel < channels; ++channel) {
            const uint8_t byte = source[Nibble_Byte(made, channel, channels)];
            const uint32_t code = (made & 1) ? byte >> 4 : byte & 15;
            Put_Sample(output, made * channels + channel, bits, Ima_Step(state, channel, code));
        }
    }
    return made * channels * (bits / 8);
}

// Takes the channels one after the other, each with its own predictor, and writes the nibble
// layout that Decode_Movie_Ima reads. Returns the bytes used, 0 for arguments it cannot use.
int32_t Encode_IMA_Chunk(MovieImaState& state, const uint8_t* samples, int32_t sample_bytes, uint8_t* output,
                         int32_t output_size, int32_t bits, int32_t channels)
{
    if (!samples || !output || sample_bytes <= 0 || output_size <= 0 || (bits != 8 && bits != 16) ||
        (channels != 1 && channels != 2)) {
        return 0;
    }
    const int32_t per_channel = sample_bytes / (bits / 8) / channels;
    int32_t written = 0;
    for (int32_t channel = 0; channel < channels; ++channel) {
        for (int32_t i = 0; i < per_channel; ++i) {
            const int32_t at = Nibble_Byte(i, channel, channels);
            if (at >= output_size) break;
            // Measured from the predictor the decoder will have reached, not from the previous
            // input sample, so rounding errors do not pile up.
            int32_t difference = Get_Sample(samples, i * channels + channel, bits) - state.Predictor[channel];
            uint32_t code = 0;
            if (difference < 0) {
                code = 8;
                difference = -difference;
            }
            // The three low bits are picked greedily against the step, its half and its quarter.
            // With a step of 16 and a difference of 27, bit 4 leaves 11, bit 2 leaves 3, and 3 is
            // below 4, so the code is 6.
            int32_t step = IMAStepTable[state.StepIndex[channel]];
            if (difference >= step) {
                code |= 4;
                difference -= step;
            }
            step >>= 1;
            if (difference >= step) {
                code |= 2;
                difference -= step;
            }
            step >>= 1;
            if (difference >= step) code |= 1;
            // Runs the decoder's own step so that predictor and index follow what playback will
            // compute.
            Ima_Step(state, channel, code);
            if (i & 1) {
                output[at] = uint8_t(output[at] | code << 4);
            } else {
                // The even sample overwrites the whole byte, so the output needs no clearing and
                // an odd count leaves the last high nibble 0.
                output[at] = uint8_t(code);
            }
            if (at + 1 > written) written = at + 1;
        }
    }
    return written;
}

// Moves the staged chunk into the ring whole or not at all. MOVIE_SHOW_PENDING means there is no
// room yet: the chunk stays staged and the call can be repeated.
int32_t Stage_Movie_Sound(MoviePlayer* player)
{
    if (!Sound_On(player)) return MOVIE_OK;
    MovieSound& sound = player->Data->Sound;
    if (sound.StagedLength <= 0) return MOVIE_OK;
    const int64_t from = sound.WritePosition;
    const int64_t to = from + sound.StagedLength;
    // The last block touched, hence to - 1: 1500 bytes from 2500 end at 4000, which is still block
    // 3 and not block 0. Testing this one block relies on blocks being filled and freed in ring
    // order.
    const int32_t last = int32_t(((to - 1) / sound.BlockSize) % sound.BlockCount);
    if (sound.BlockFlags[last].load(std::memory_order_acquire)) return MOVIE_SHOW_PENDING;
    // Splits the copy at the ring's end: with a ring of 4000, 1200 bytes from 3500 go as 500 and
    // 700. Without a wrap the second copy has length 0.
    const int32_t first_part = int32_t(to > sound.RingSize ? sound.RingSize - from : sound.StagedLength);
    std::memcpy(sound.Ring + from, sound.Staging, size_t(first_part));
    std::memcpy(sound.Ring, sound.Staging + first_part, size_t(sound.StagedLength - first_part));
    Flag_Filled_Blocks(sound, from, to);
    sound.WritePosition = int32_t(to % sound.RingSize);
    sound.StagedLength = 0;
    return MOVIE_OK;
}

int32_t Read_Sound_Chunk_Raw(MoviePlayer* player, int32_t length)
{
    // With the sound off the chunk is still passed over, pad byte included, so that the stream
    // stands at whatever follows it.
    if (!Sound_On(player)) return player->Skip(length + (length & 1)) ? MOVIE_SEEK_ERROR : MOVIE_OK;
    MovieSound& sound = player->Data->Sound;
    const int32_t padded = length + (length & 1);
    int32_t size = 0;
    bool into_ring = false;
    uint8_t* target = Sound_Target(sound, length, size, into_ring);
    // The pad byte of an odd chunk is read into the buffer as well, so it must fit, but only the
    // real length is counted as sound.
    if (!target || padded > size) return MOVIE_READ_ERROR;
    if (player->Read(target, padded)) return MOVIE_READ_ERROR;
    Chunk_Written(sound, length, into_ring);
    return MOVIE_OK;
}

int32_t Read_Sound_Chunk_Delta(MoviePlayer* player, int32_t length)
{
    if (!Sound_On(player)) return player->Skip(length + (length & 1)) ? MOVIE_SEEK_ERROR : MOVIE_OK;
    MovieSound& sound = player->Data->Sound;
    const int32_t padded = length + (length & 1);
    uint8_t lengths[4];
    if (length < 4 || player->Read(lengths, 4)) return MOVIE_READ_ERROR;
    // Two 16-bit lengths, low byte first, lead the chunk: unpacked, then packed. Bytes 0x10 0x27
    // make 10000.
    const int32_t output = lengths[0] | lengths[1] << 8;
    const int32_t packed = lengths[2] | lengths[3] << 8;
    const int32_t data_bytes = padded - 4;
    int32_t size = 0;
    bool into_ring = false;
    uint8_t* target = Sound_Target(sound, output, size, into_ring);
    if (!target || data_bytes > size) return MOVIE_READ_ERROR;
    // Equal lengths mark a chunk stored unpacked, which is read straight to its place.
    if (packed == output) {
        if (output > data_bytes || player->Read(target, data_bytes)) return MOVIE_READ_ERROR;
    } else {
        // Packed bytes go to the end of the buffer and are unpacked towards it from the start, so
        // no second buffer is needed.
        uint8_t* tail = target + size - data_bytes;
        if (player->Read(tail, data_bytes)) return MOVIE_READ_ERROR;
        // Capped at what was read, so a packed length larger than the chunk does not run past the
        // buffer.
        const int32_t source = packed < data_bytes ? packed : data_bytes;
        int32_t made = 0;
        Decode_Delta_Chunk(tail, source, target, output, &made);
        // A chunk that gives less is made up with silence, not old bytes.
        if (made < output) std::memset(target + made, 128, size_t(output - made));
    }
    Chunk_Written(sound, output, into_ring);
    return MOVIE_OK;
}

int32_t Read_Sound_Chunk_IMA(MoviePlayer* player, int32_t length)
{
    if (!Sound_On(player)) return player->Skip(length + (length & 1)) ? MOVIE_SEEK_ERROR : MOVIE_OK;
    MovieSound& sound = player->Data->Sound;
    const int32_t padded = length + (length & 1);
    // Each byte holds two samples of Bits / 8 bytes: 100 bytes become 400 at 16 bits and 200 at 8.
    // The 64-bit product keeps a large length from overflowing before the check.
    const int64_t output = int64_t(length) * sound.Bits / 4;
    if (output > INT32_MAX) return MOVIE_READ_ERROR;
    int32_t size = 0;
    bool into_ring = false;
    uint8_t* target = Sound_Target(sound, int32_t(output), size, into_ring);
    if (!target || padded > size) return MOVIE_READ_ERROR;
    uint8_t* tail = target + size - padded;
    if (player->Read(tail, padded)) return MOVIE_READ_ERROR;
    // Decoding runs ahead of its own output, so the tail is read before it is overwritten.
    Decode_Movie_Ima(sound.Ima, tail, length, target, int32_t(output), sound.Bits, sound.Channels);
    Chunk_Written(sound, int32_t(output), into_ring);
    return MOVIE_OK;
}

// Can be called on every pass, as Play does: while staged sound waits it reports
// MOVIE_SHOW_PENDING, and once the last block is padded a further call only sets TrackDone again.
int32_t Flush_Movie_Sound(MoviePlayer* player)
{
    if (!Sound_On(player)) return MOVIE_OK;
    MovieSound& sound = player->Data->Sound;
    if (Stage_Movie_Sound(player) != MOVIE_OK) return MOVIE_SHOW_PENDING;
    const int32_t used = sound.WritePosition % sound.BlockSize;
    // A partly filled block would never be flagged, so silence completes it. With blocks of 1000
    // and a position of 2300, 700 bytes are added, block 2 is flagged and the position becomes
    // 3000.
    if (used != 0) {
        std::memset(sound.Ring + sound.WritePosition, sound.Bits == 8 ? 128 : 0, size_t(sound.BlockSize - used));
        sound.BlockFlags[sound.WritePosition / sound.BlockSize].store(1, std::memory_order_release);
        sound.WritePosition = (sound.WritePosition - used + sound.BlockSize) % sound.RingSize;
    }
    // Set after the last block's flag, so a reader that acquires this value also sees that block
    // as filled.
    sound.TrackDone.store(1, std::memory_order_release);
    return MOVIE_OK;
}

void Clear_Movie_Sound(MoviePlayer* player)
{
    if (!player->Data || !player->Data->Sound.Ring) return;
    MovieSound& sound = player->Data->Sound;
    // The sample bytes stay in the ring; with the flags at 0 they no longer count as filled.
    for (int32_t i = 0; i < sound.BlockCount; ++i) sound.BlockFlags[i].store(0, std::memory_order_release);
    sound.WritePosition = 0;
    sound.StagedLength = 0;
    sound.CurrentBlock = 0;
    sound.NextBlock = sound.BlockCount > 1 ? 1 : 0;
    sound.ReadPosition = 0;
    sound.TrackDone.store(0);
    // The next chunk starts a new run of codes and must not continue from the old predictor.
    Init_Movie_Ima_State(sound.Ima);
}
