/*
 * Turns PCM into AUD files and supplies the command and the test signals that feed it. The command
 * parses its options, loads or generates PCM, and hands both to the writer, which cuts the PCM
 * into chunks, packs each with the chosen codec and puts the file header in front. Raw files skip
 * the chunks altogether. IMA state runs on from chunk to chunk, so chunks must be encoded in
 * order, while each delta chunk starts afresh.
 */
#include "tools/aud_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "library/sound/audfile.h"
#include "library/sound/sound.h"
#include "tools/file_io.h"

namespace {

// Low byte first; bits above the sixteenth are dropped, so callers keep to values that fit.
void Put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// Eight bytes: two 16-bit sizes, then the 32-bit ID as two halves, low half first.
void Put_Chunk_Header(std::vector<uint8_t>& out, int32_t packed, int32_t output)
{
    Put16(out, uint32_t(packed));
    Put16(out, uint32_t(output));
    Put16(out, AUD_CHUNK_ID & 0xFFFF);
    Put16(out, AUD_CHUNK_ID >> 16);
}

// The index counts samples, not frames or bytes. 8-bit samples are scaled to the 16-bit range, so
// 128 becomes 0, 0 becomes -32768 and 255 becomes 32512.
int32_t Sample_At(const AudPcm& pcm, size_t index)
{
    if (pcm.Sixteen) return int16_t(uint16_t(pcm.Bytes[index * 2] | (pcm.Bytes[index * 2 + 1] << 8)));
    return (int32_t(pcm.Bytes[index]) - 128) * 256;
}

// Runs of deltas one of the packed modes can carry exactly, from v on.
int32_t Fitting_Run(const uint8_t* samples, int32_t count, int32_t v, bool four_bit, int32_t limit)
{
    int32_t n = 0;
    for (; n < count && n < limit; ++n) {
        // The delta is not wrapped here: a step from 250 to 2 counts as -248 and ends the run.
        const int32_t delta = int32_t(samples[n]) - v;
        bool fits = false;
        if (four_bit) {
            for (int8_t table : DeltaTable4) fits = fits || table == delta;
        } else {
            fits = delta >= -2 && delta <= 1;
        }
        if (!fits) break;
        v = samples[n];
    }
    return n;
}

// Expects a delta that Fitting_Run has accepted for the same mode. In the two-bit mode -2 to 1
// become codes 0 to 3.
uint32_t Code_Of(int32_t delta, bool four_bit)
{
    if (!four_bit) return uint32_t(delta + 2);
    for (uint32_t code = 0; code < 16; ++code) {
        if (DeltaTable4[code] == delta) return code;
    }
    return 8;
}

// Inline, for the chunk loops.
inline uint8_t Encode_Sample(ImaEncoderChannel& channel, int32_t sample)
{
    // The code is a sign bit and three bits that weigh the difference against the step, its half
    // and its quarter. With predictor 0, step 7 and sample 10, the difference takes 7 and then 3,
    // giving code 6. The change rebuilt below is 0 + 7 + 3, so the predictor lands on 10.
    const int32_t step = IMAStepTable[channel.StepIndex];
    int32_t difference = sample - channel.Predictor;
    uint8_t code = 0;
    if (difference < 0) {
        code = 8;
        difference = -difference;
    }
    int32_t part = step;
    if (difference >= part) {
        code |= 4;
        difference -= part;
    }
    part >>= 1;
    if (difference >= part) {
        code |= 2;
        difference -= part;
    }
    part >>= 1;
    if (difference >= part) code |= 1;
    // Follow the decoder exactly, so both sides keep the same predictor.
    int32_t change = step >> 3;
    if (code & 4) change += step;
    if (code & 2) change += step >> 1;
    if (code & 1) change += step >> 2;
    if (code & 8) change = -change;
    channel.Predictor = std::clamp(channel.Predictor + change, -32768, 32767);
    // Large codes raise the step and small ones lower it; the clamp keeps the index inside the 89
    // steps of the IMA table.
    channel.StepIndex = std::clamp(channel.StepIndex + IMAIndexTable[code], 0, 88);
    return code;
}

// Both first and count are in samples over all channels, so a stereo count is twice the number of
// frames.
void Encode_Ima_Chunk(const AudPcm& pcm, size_t first, int32_t count, ImaEncoderChannel* channels,
                      std::vector<uint8_t>& out)
{
    const int32_t channel_count = pcm.Stereo ? 2 : 1;
    if (channel_count == 1) {
        for (int32_t i = 0; i < count; i += 2) {
            uint8_t low = Encode_Sample(channels[0], Sample_At(pcm, first + i));
            // An odd last sample leaves the high nibble zero. The padding is not run through the
            // encoder, so the channel's state stays at the last real sample.
            uint8_t high = i + 1 < count ? Encode_Sample(channels[0], Sample_At(pcm, first + i + 1)) : 0;
            out.push_back(uint8_t(low | (high << 4)));
        }
        return;
    }
    // Left nibbles in the even bytes, right in the odd ones, two samples of a channel a byte.
    const int32_t frames = count / 2;
    const size_t base = out.size();
    // Each channel gets whole bytes, so 5 frames take 6 bytes. They must start at zero because the
    // nibbles are ORed in.
    out.resize(base + size_t((frames + 1) / 2) * 2, 0);
    for (int32_t side = 0; side < 2; ++side) {
        for (int32_t frame = 0; frame < frames; ++frame) {
            uint8_t code = Encode_Sample(channels[side], Sample_At(pcm, first + size_t(frame) * 2 + side));
            // Frame 3 of the right channel goes to byte 3 of the chunk, in the high nibble.
            out[base + size_t(frame / 2) * 2 + side] |= uint8_t(frame & 1 ? code << 4 : code);
        }
    }
}

}  // namespace

// Feed a channel its samples in order: each code depends on the state the one before left behind.
uint8_t Encode_IMA_Sample(ImaEncoderChannel& channel, int32_t sample)
{
    return Encode_Sample(channel, sample);
}

// Greedy: at each position it tries a repeat of the last value, then two-bit deltas, then four-bit
// ones, then a single five-bit delta, and last a raw byte. The top two bits of a control byte
// choose the mode. An empty input gives an empty result.
std::vector<uint8_t> Encode_Delta_Chunk(const uint8_t* samples, int32_t count)
{
    std::vector<uint8_t> out;
    // The last value the decoder will have produced; each branch must leave it at the last sample
    // coded.
    int32_t v = 128;
    int32_t i = 0;
    size_t raw_control = SIZE_MAX;  // the raw run that may still grow
    while (i < count) {
        int32_t run = 0;
        while (i + run < count && run < 64 && samples[i + run] == v) ++run;
        // The low six bits hold the count less one, so ten repeats give 0xC9. A lone repeat is
        // left to the delta modes.
        if (run >= 2) {
            out.push_back(uint8_t(0xC0 | (run - 1)));
            i += run;
            raw_control = SIZE_MAX;
            continue;
        }
        bool packed = false;
        for (bool four_bit : {false, true}) {
            const int32_t per_byte = four_bit ? 2 : 4;
            // The count field allows 64 code bytes, which is 256 samples at two bits or 128 at
            // four.
            const int32_t fit = Fitting_Run(samples + i, count - i, v, four_bit, 64 * per_byte);
            // Only full code bytes are written. Eleven fitting two-bit samples make two bytes for
            // eight of them, and the other three are looked at again in the next round.
            const int32_t bytes = fit / per_byte;
            if (bytes < 2) continue;
            out.push_back(uint8_t((four_bit ? 0x40 : 0x00) | (bytes - 1)));
            for (int32_t b = 0; b < bytes; ++b) {
                uint8_t codes = 0;
                for (int32_t k = 0; k < per_byte; ++k) {
                    const int32_t target = samples[i + b * per_byte + k];
                    // The earliest sample takes the lowest bits: two-bit deltas -2, -1, 0, 1 pack
                    // to 0xE4.
                    codes |= uint8_t(Code_Of(target - v, four_bit) << (k * (8 / per_byte)));
                    v = target;
                }
                out.push_back(codes);
            }
            i += bytes * per_byte;
            raw_control = SIZE_MAX;
            packed = true;
            break;
        }
        if (packed) continue;
        // From 250 to 2 is thus a delta of 8, which the single-delta command can carry.
        const int32_t delta = int8_t(uint8_t(samples[i] - v));  // the decoder wraps
        if (delta >= -16 && delta <= 15) {
            // The delta is stored as five-bit two's complement, so -3 gives 0xBD.
            out.push_back(uint8_t(0xA0 | (delta & 0x1F)));
            v = samples[i++];
            raw_control = SIZE_MAX;
            continue;
        }
        // A raw control byte counts up to 32 bytes, less one, in its low five bits. One more
        // increment would carry into bit 5 and turn it into a single-delta command, so a full run
        // starts a new control byte.
        if (raw_control != SIZE_MAX && (out[raw_control] & 0x1F) < 31) {
            ++out[raw_control];
        } else {
            raw_control = out.size();
            out.push_back(0x80);
        }
        v = samples[i++];
        out.push_back(uint8_t(v));
    }
    return out;
}

bool Write_Aud(const AudPcm& pcm, const AudWriteOptions& options, std::vector<uint8_t>& file, std::string& error)
{
    // Cleared before any check, so a refused call leaves no old contents behind.
    file.clear();
    const int32_t width = (pcm.Sixteen ? 2 : 1) * (pcm.Stereo ? 2 : 1);
    if (pcm.Bytes.size() % size_t(width) != 0) {
        error = "the PCM does not end on a whole frame";
        return false;
    }
    if (pcm.Bytes.size() > 0x7FFFFFF0u) {
        error = "too much PCM for one file";
        return false;
    }
    AudHeader header;
    header.Rate = pcm.Rate;
    header.UncompSize = uint32_t(pcm.Bytes.size());
    header.Flags = uint8_t((pcm.Stereo ? AUD_FLAG_STEREO : 0) | (pcm.Sixteen ? AUD_FLAG_16BIT : 0));
    std::vector<uint8_t> data;
    if (options.Codec == AudCodec::Raw) {
        header.Compression = AUD_RAW;
        data = pcm.Bytes;
    } else {
        if (options.Codec == AudCodec::Delta && pcm.Sixteen) {
            error = "the delta codec makes 8-bit samples only";
            return false;
        }
        // Chunks must tile the sound system's fills (a chunk that straddles
        // one ends the sample), hold whole frames and, packed, fit the
        // decoder's scratch buffer (IMA packs a sample into a nibble).
        auto fits = [&](int32_t size) {
            const int32_t samples = size / (pcm.Sixteen ? 2 : 1);
            return size > 0 && SOUND_FILL_SIZE % size == 0 && size % width == 0 &&
                   (options.Codec != AudCodec::Ima || (samples + 3) / 2 <= AUD_SCRATCH_SIZE);
        };
        const int32_t chunk = options.ChunkOutput;
        if (!fits(chunk)) {
            error = "chunks of " + std::to_string(chunk) + " bytes do not play whole; sizes that do:";
            // The suggestions go through the same test, so they suit the sample format and codec
            // asked for.
            for (int32_t size = 1; size <= SOUND_FILL_SIZE; size *= 2) {
                if (fits(size)) error += " " + std::to_string(size);
            }
            return false;
        }
        header.Compression = options.Codec == AudCodec::Ima ? AUD_IMA : AUD_DELTA;
        // Declared outside the loop because predictor and step carry over from one chunk to the
        // next.
        ImaEncoderChannel channels[2];
        int32_t index = 0;
        for (size_t at = 0; at < pcm.Bytes.size(); at += size_t(chunk), ++index) {
            // The last chunk may be short: 5000 bytes in chunks of 2048 give 2048, 2048 and 904.
            const int32_t output = int32_t(std::min(size_t(chunk), pcm.Bytes.size() - at));
            const bool raw =
                std::find(options.RawChunks.begin(), options.RawChunks.end(), index) != options.RawChunks.end();
            std::vector<uint8_t> packed;
            // The encoder moves the state on before the packed size is known, so a copy is needed
            // to undo it.
            const ImaEncoderChannel before[2] = {channels[0], channels[1]};
            if (!raw && options.Codec == AudCodec::Ima) {
                const int32_t sample_width = pcm.Sixteen ? 2 : 1;
                // The byte offset becomes a sample index: byte 2048 of 16-bit PCM is sample 1024.
                Encode_Ima_Chunk(pcm, at / size_t(sample_width), output / sample_width, channels, packed);
            } else if (!raw) {
                packed = Encode_Delta_Chunk(&pcm.Bytes[at], output);
            }
            // A chunk that packs no smaller is stored as it is: equal sizes mean raw.
            if (raw || packed.size() >= size_t(output) || packed.size() > size_t(AUD_SCRATCH_SIZE)) {
                // The decoder leaves its state alone over a raw chunk; so does the encoder.
                channels[0] = before[0];
                channels[1] = before[1];
                packed.assign(pcm.Bytes.begin() + long(at), pcm.Bytes.begin() + long(at) + output);
            }
            Put_Chunk_Header(data, int32_t(packed.size()), output);
            data.insert(data.end(), packed.begin(), packed.end());
        }
    }
    // Counts the chunk headers along with the packed bytes, unlike UncompSize, which is the PCM
    // alone.
    header.Size = uint32_t(data.size());
    file.resize(AUD_HEADER_SIZE);
    Write_Aud_Header(header, file.data());
    file.insert(file.end(), data.begin(), data.end());
    return true;
}

namespace {

// Only reserves the room; Bytes comes back empty and the makers push the samples. A negative
// length counts as zero.
AudPcm Make_Pcm(uint16_t rate, bool sixteen, bool stereo, int32_t milliseconds)
{
    AudPcm pcm;
    pcm.Rate = rate;
    pcm.Sixteen = sixteen;
    pcm.Stereo = stereo;
    const size_t frames = size_t(std::max(milliseconds, 0)) * rate / 1000;
    pcm.Bytes.reserve(frames * (sixteen ? 2 : 1) * (stereo ? 2 : 1));
    return pcm;
}

// Takes values on the 16-bit scale for both widths. For 8 bits the division rounds toward zero, so
// -255 to 255 all become 128.
void Push_Sample(AudPcm& pcm, int32_t value)
{
    value = std::clamp(value, -32768, 32767);
    if (pcm.Sixteen) {
        Put16(pcm.Bytes, uint32_t(uint16_t(int16_t(value))));
    } else {
        pcm.Bytes.push_back(uint8_t(std::clamp(128 + value / 256, 0, 255)));
    }
}

}  // namespace

AudPcm Make_Tone(uint16_t rate, bool sixteen, bool stereo, int32_t hertz, int32_t milliseconds, int32_t amplitude)
{
    AudPcm pcm = Make_Pcm(rate, sixteen, stereo, milliseconds);
    const size_t frames = size_t(std::max(milliseconds, 0)) * rate / 1000;
    for (size_t i = 0; i < frames; ++i) {
        // The phase comes from the frame number rather than a running sum, so rounding does not
        // build up over a long tone.
        const int32_t value = int32_t(std::lround(amplitude * std::sin(2.0 * M_PI * hertz * double(i) / rate)));
        Push_Sample(pcm, value);
        if (stereo) Push_Sample(pcm, -value);
    }
    return pcm;
}

AudPcm Make_Noise(uint16_t rate, bool sixteen, bool stereo, int32_t milliseconds, int32_t amplitude, uint32_t seed)
{
    AudPcm pcm = Make_Pcm(rate, sixteen, stereo, milliseconds);
    // Dividing before doubling keeps stereo to whole frames: 1 ms at 22500 Hz is 22 frames and 44
    // samples, where doubling first would give 45.
    const size_t samples = size_t(std::max(milliseconds, 0)) * rate / 1000 * (stereo ? 2 : 1);
    uint32_t state = seed;
    for (size_t i = 0; i < samples; ++i) {
        state = state * 1664525u + 1013904223u;
        // The upper half is used because the low bits of a linear congruential generator repeat
        // after short periods.
        const int32_t unit = int32_t(state >> 16) - 32768;  // -32768..32767
        // The 64-bit product cannot overflow whatever the amplitude. A unit of -16384 at amplitude
        // 16000 gives -8000.
        Push_Sample(pcm, int32_t(int64_t(unit) * amplitude / 32768));
    }
    return pcm;
}

AudPcm Make_Silence(uint16_t rate, bool sixteen, bool stereo, int32_t milliseconds)
{
    AudPcm pcm = Make_Pcm(rate, sixteen, stereo, milliseconds);
    const size_t samples = size_t(std::max(milliseconds, 0)) * rate / 1000 * (stereo ? 2 : 1);
    // Goes through Push_Sample because silence is 128, not 0, in 8-bit PCM.
    for (size_t i = 0; i < samples; ++i) Push_Sample(pcm, 0);
    return pcm;
}

int Aud_Command(int argc, char** argv)
{
    static const char usage[] =
        "usage: kvdata aud OUT (--pcm FILE | --tone HZ MS | --noise MS | --silence MS) [--rate N] [--bits 8|16]\n"
        "                  [--stereo] [--codec raw|delta|ima] [--chunk BYTES] [--volume N]\n";
    if (argc < 1) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    const char* out = argv[0];
    const char* source = nullptr;
    const char* pcm_file = nullptr;
    long hertz = 0, milliseconds = 0, rate = 22050, bits = 16, chunk = 2048, volume = 16000;
    bool stereo = false;
    AudWriteOptions options;
    // Reads the word after i and moves i onto it, so two calls in a row read two operands.
    // Trailing characters and values out of range are refused.
    auto number = [&](int& i, long& value, long low, long high) {
        if (i + 1 >= argc) return false;
        char* end = nullptr;
        value = std::strtol(argv[++i], &end, 10);
        return end && *end == '\0' && value >= low && value <= high;
    };
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        bool ok = true;
        // Without a file name after it, the word falls through to the last branch and ends in the
        // usage message.
        if (std::strcmp(word, "--pcm") == 0 && i + 1 < argc) {
            source = word;
            pcm_file = argv[++i];
        } else if (std::strcmp(word, "--tone") == 0) {
            source = word;
            ok = number(i, hertz, 1, 20000) && number(i, milliseconds, 0, 600000);
        } else if (std::strcmp(word, "--noise") == 0 || std::strcmp(word, "--silence") == 0) {
            source = word;
            ok = number(i, milliseconds, 0, 600000);
        } else if (std::strcmp(word, "--rate") == 0) {
            ok = number(i, rate, 1, 65535);
        } else if (std::strcmp(word, "--bits") == 0) {
            ok = number(i, bits, 8, 16) && (bits == 8 || bits == 16);
        } else if (std::strcmp(word, "--chunk") == 0) {
            ok = number(i, chunk, 1, 65535);
        } else if (std::strcmp(word, "--volume") == 0) {
            ok = number(i, volume, 0, 32767);
        } else if (std::strcmp(word, "--stereo") == 0) {
            stereo = true;
        } else if (std::strcmp(word, "--codec") == 0 && i + 1 < argc) {
            const char* codec = argv[++i];
            if (std::strcmp(codec, "raw") == 0) {
                options.Codec = AudCodec::Raw;
            } else if (std::strcmp(codec, "delta") == 0) {
                options.Codec = AudCodec::Delta;
            } else if (std::strcmp(codec, "ima") == 0) {
                options.Codec = AudCodec::Ima;
            } else {
                ok = false;
            }
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "%s", usage);
            return 2;
        }
    }
    if (!source) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    AudPcm pcm;
    const bool sixteen = bits == 16;
    // The file is taken as bare samples, so its format is whatever --rate, --bits and --stereo
    // say.
    if (pcm_file) {
        pcm.Rate = uint16_t(rate);
        pcm.Sixteen = sixteen;
        pcm.Stereo = stereo;
        if (!Read_Host_File(pcm_file, pcm.Bytes)) return 1;
    } else if (std::strcmp(source, "--tone") == 0) {
        pcm = Make_Tone(uint16_t(rate), sixteen, stereo, int32_t(hertz), int32_t(milliseconds), int32_t(volume));
    } else if (std::strcmp(source, "--noise") == 0) {
        // The fixed seed makes the same options give the same noise on every run.
        pcm = Make_Noise(uint16_t(rate), sixteen, stereo, int32_t(milliseconds), int32_t(volume), 1);
    } else {
        pcm = Make_Silence(uint16_t(rate), sixteen, stereo, int32_t(milliseconds));
    }
    // Parsing checked only the range. A chunk of 3000 gets this far and is refused by Write_Aud
    // for the packed codecs, while raw output ignores it.
    options.ChunkOutput = int32_t(chunk);
    std::vector<uint8_t> file;
    std::string error;
    if (!Write_Aud(pcm, options, file, error)) {
        std::fprintf(stderr, "kvdata: %s: %s\n", out, error.c_str());
        return 1;
    }
    // Reached only with a complete file in memory, so a refused conversion does not touch the
    // output path.
    return Write_Host_File(out, file) ? 0 : 1;
}
