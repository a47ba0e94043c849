// Writer of AUD sample files: raw PCM, the delta codec (8-bit, lossless:
// every run is one the decoder gives back exactly) and IMA ADPCM (8 or 16
// bits, mono or stereo), from PCM the caller makes, for instance with the
// tone, noise and silence makers below.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class AudCodec { Raw, Delta, Ima };

// PCM as the game plays it: 16-bit signed little-endian or 8-bit unsigned,
// stereo interleaved left first.
struct AudPcm {
    uint16_t Rate = 22050;
    bool Sixteen = true;
    bool Stereo = false;
    std::vector<uint8_t> Bytes;
};

struct AudWriteOptions {
    AudCodec Codec = AudCodec::Ima;
    // PCM bytes per chunk: a size that tiles the sound system's 8,192-byte
    // fills (a power of two up to 8,192) in whole frames; others are refused.
    int32_t ChunkOutput = 2048;
    // Chunks (counted from 0) stored raw inside the compressed data.
    std::vector<int32_t> RawChunks;
};

// The whole file; false with a reason for PCM or options the format cannot hold.
bool Write_Aud(const AudPcm& pcm, const AudWriteOptions& options, std::vector<uint8_t>& file, std::string& error);

// The standard IMA ADPCM encoder over one channel's predictor and step index.
struct ImaEncoderChannel {
    int32_t Predictor = 0;
    int32_t StepIndex = 0;
};
uint8_t Encode_IMA_Sample(ImaEncoderChannel& channel, int32_t sample);

// One delta-codec chunk for 8-bit samples, starting from 128.
std::vector<uint8_t> Encode_Delta_Chunk(const uint8_t* samples, int32_t count);

// PCM makers. A tone's right channel is the left one inverted, so that
// swapped channels show; noise comes from its seed alone.
AudPcm Make_Tone(uint16_t rate, bool sixteen, bool stereo, int32_t hertz, int32_t milliseconds, int32_t amplitude);
AudPcm Make_Noise(uint16_t rate, bool sixteen, bool stereo, int32_t milliseconds, int32_t amplitude, uint32_t seed);
AudPcm Make_Silence(uint16_t rate, bool sixteen, bool stereo, int32_t milliseconds);

// kvdata aud OUT SOURCE [options]
int Aud_Command(int argc, char** argv);
