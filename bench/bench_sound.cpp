// Sample decoding as the sound system runs it: 8,192-byte fills of a ten
// second tone through Decode_Sample_Data, beside a plain one-sample-at-a-time
// IMA decoder of the same bytes. Rates are of samples made (a stereo frame
// counts two); the summary gives each as a multiple of real time (22,050
// samples a second on each channel) and each IMA layout's ratio to the plain
// decoder, measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "library/sound/audfile.h"
#include "tools/aud_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t SECONDS = 10;
constexpr double REAL_TIME = 22050.0;

// Builds a ten-second file in memory. Noise is mixed in only for 16-bit sound; 8-bit files hold
// the bare tone.
Bytes File(bool sixteen, bool stereo, AudCodec codec)
{
    AudWriteOptions options;
    options.Codec = codec;
    Bytes file;
    std::string error;
    // A tone with some noise on it, so the step sizes move as in music.
    AudPcm pcm = Make_Tone(22050, sixteen, stereo, 440, SECONDS * 1000, 9000);
    const AudPcm noise = Make_Noise(22050, sixteen, stereo, SECONDS * 1000, 2000, 5);
    for (size_t i = 0; sixteen && i + 1 < pcm.Bytes.size(); i += 2) {
        // Each sample is two bytes, low first. The cast to int16_t brings the sign back: FF FF
        // joins to 65,535 and becomes -1.
        const int32_t sum =
            int16_t(pcm.Bytes[i] | (pcm.Bytes[i + 1] << 8)) + int16_t(noise.Bytes[i] | (noise.Bytes[i + 1] << 8));
        pcm.Bytes[i] = uint8_t(sum);
        // The shift is done unsigned so a negative sum splits cleanly: -2 gives FE, then FF.
        pcm.Bytes[i + 1] = uint8_t(uint32_t(sum) >> 8);
    }
    Write_Aud(pcm, options, file, error);
    return file;
}

// Decodes the whole file once per iteration, starting from a fresh decoder state each time. Width
// and channels come from the file's own header, so one routine serves every layout and codec.
void Decode(benchmark::State& state, const Bytes& file)
{
    const AudHeader header = Read_Aud_Header(file.data());
    const int32_t width = (header.Flags & AUD_FLAG_16BIT) ? 2 : 1;
    Bytes fill(8192), scratch(AUD_SCRATCH_SIZE);
    int64_t samples = 0;
    for (auto _ : state) {
        IMAState ima;
        ima.Bits = width == 2 ? 16 : 8;
        ima.Channels = (header.Flags & AUD_FLAG_STEREO) ? 2 : 1;
        Init_IMA_State(ima);
        const uint8_t* current = file.data() + AUD_HEADER_SIZE;
        int32_t left = int32_t(file.size()) - AUD_HEADER_SIZE;
        // No second buffer is queued, so decoding ends when the current one runs out.
        const uint8_t* next = nullptr;
        int32_t next_bytes = 0;
        for (;;) {
            // The call itself moves the source position and remaining count on; nothing else in
            // the loop does.
            const int32_t made = Decode_Sample_Data(ima, current, left, next, next_bytes, fill.data(), 8192,
                                                    header.Compression, scratch.data());
            benchmark::DoNotOptimize(fill.data());
            // Bytes become samples: a full 8,192-byte fill is 4,096 samples at 16 bits, with both
            // stereo channels counted.
            samples += made / width;
            // A short fill marks the end of the data. If the sound ends exactly on a fill, one
            // more call returns less and stops the loop.
            if (made < 8192) break;
        }
    }
    state.counters["samples_per_second"] = benchmark::Counter(double(samples), benchmark::Counter::kIsRate);
    state.counters["channels"] = (header.Flags & AUD_FLAG_STEREO) ? 2 : 1;
}

// The textbook decoder: every nibble through the step table's arithmetic,
// one sample at a time, chunk by chunk into the same 8,192-byte fills.
void Plain(benchmark::State& state, const Bytes& file)
{
    const AudHeader header = Read_Aud_Header(file.data());
    const bool sixteen = header.Flags & AUD_FLAG_16BIT;
    const int32_t channels = (header.Flags & AUD_FLAG_STEREO) ? 2 : 1;
    const int32_t width = sixteen ? 2 : 1;
    Bytes fill(8192);
    int64_t samples = 0;
    for (auto _ : state) {
        // Predictor and step index are kept per channel and carry over from chunk to chunk; only a
        // new pass over the file resets them.
        int32_t predictor[2] = {0, 0}, index[2] = {0, 0};
        int32_t filled = 0;
        // Each chunk starts with eight bytes: the packed size, then the decoded size, both low
        // byte first, then four bytes not used here. Fewer than eight bytes left ends the pass.
        for (size_t at = AUD_HEADER_SIZE; at + 8 <= file.size();) {
            const int32_t packed = file[at] | (file[at + 1] << 8);
            const int32_t output = file[at + 2] | (file[at + 3] << 8);
            const uint8_t* source = &file[at + 8];
            at += 8 + size_t(packed);
            // A chunk is never split: one that wouldn't fit starts again at the front. With
            // 2,048-byte chunks four fill the buffer and the fifth overwrites the first.
            if (filled + output > 8192) filled = 0;
            uint8_t* to = fill.data() + filled;
            const int32_t per_channel = output / width / channels;
            for (int32_t c = 0; c < channels; ++c) {
                for (int32_t i = 0; i < per_channel; ++i) {
                    // In stereo the bytes alternate between channels, each holding two samples of
                    // one channel. Sample 5 of channel 1 is in byte (5 / 2) * 2 + 1 = 5; in mono
                    // sample 5 is in byte 2.
                    const uint8_t byte = source[channels == 2 ? (i / 2) * 2 + c : i / 2];
                    // The low half of a byte is the earlier sample.
                    const int32_t code = (i & 1) ? byte >> 4 : byte & 15;
                    const int32_t step = IMAStepTable[index[c]];
                    // The low three bits add a whole, a half and a quarter step to a base of an
                    // eighth; bit 3 is the sign. With step 16, code 5 gives 2 + 16 + 4 = 22 and
                    // code 13 gives -22.
                    int32_t difference = step >> 3;
                    if (code & 4) difference += step;
                    if (code & 2) difference += step >> 1;
                    if (code & 1) difference += step >> 2;
                    if (code & 8) difference = -difference;
                    predictor[c] = std::clamp(predictor[c] + difference, -32768, 32767);
                    // Changed only after this sample's step was read, as the new index is for the
                    // next one. The clamp keeps it inside the table's 89 entries.
                    index[c] = std::clamp(index[c] + IMAIndexTable[code], 0, 88);
                    uint8_t* sample = to + (i * channels + c) * width;
                    if (sixteen) {
                        sample[0] = uint8_t(predictor[c]);
                        sample[1] = uint8_t(predictor[c] >> 8);
                    } else {
                        // 8-bit sound is unsigned around 128, so the top byte has its sign bit
                        // flipped: 0 becomes 128, -32,768 becomes 0 and 32,767 becomes 255.
                        sample[0] = uint8_t((predictor[c] >> 8) ^ 0x80);
                    }
                }
            }
            benchmark::DoNotOptimize(fill.data());
            filled += output;
            samples += output / width;
        }
    }
    state.counters["samples_per_second"] = benchmark::Counter(double(samples), benchmark::Counter::kIsRate);
    state.counters["channels"] = channels;
}

// All four files are made on the first call and kept, so both decoders of a layout get the same
// bytes. The array order must match the index below: 16-bit adds 2 and stereo adds 1, so 16-bit
// mono is file 2.
const Bytes& Ima_File(bool sixteen, bool stereo)
{
    static const Bytes files[4] = {File(false, false, AudCodec::Ima), File(false, true, AudCodec::Ima),
                                   File(true, false, AudCodec::Ima), File(true, true, AudCodec::Ima)};
    return files[(sixteen ? 2 : 0) + (stereo ? 1 : 0)];
}

// The summary pairs benchmarks by name: what follows "BM_Plain_" must equal the table-driven
// benchmark's name without its "BM_", or no ratio is printed.
void BM_Plain_IMA_16_Mono(benchmark::State& state)
{
    Plain(state, Ima_File(true, false));
}

void BM_Plain_IMA_16_Stereo(benchmark::State& state)
{
    Plain(state, Ima_File(true, true));
}

void BM_Plain_IMA_8_Mono(benchmark::State& state)
{
    Plain(state, Ima_File(false, false));
}

void BM_Plain_IMA_8_Stereo(benchmark::State& state)
{
    Plain(state, Ima_File(false, true));
}

void BM_IMA_8_Stereo(benchmark::State& state)
{
    Decode(state, Ima_File(false, true));
}

void BM_IMA_16_Mono(benchmark::State& state)
{
    Decode(state, Ima_File(true, false));
}

void BM_IMA_16_Stereo(benchmark::State& state)
{
    Decode(state, Ima_File(true, true));
}

void BM_IMA_8_Mono(benchmark::State& state)
{
    Decode(state, Ima_File(false, false));
}

// Has no plain counterpart, so its summary row shows only the rate and the multiple of real time.
void BM_Delta_8_Mono(benchmark::State& state)
{
    static const Bytes file = File(false, false, AudCodec::Delta);
    Decode(state, file);
}

// The general decoder on 16-bit mono, beside the table-driven path the fills take.
void BM_IMA_16_Mono_General(benchmark::State& state)
{
    const Bytes& file = Ima_File(true, false);
    // Every chunk is decoded over this same buffer, so no chunk may decode to more than 2,048
    // bytes.
    Bytes out(2048);
    int64_t samples = 0;
    for (auto _ : state) {
        IMAState ima;
        Init_IMA_State(ima);
        for (size_t at = AUD_HEADER_SIZE; at + 8 <= file.size();) {
            const int32_t packed = file[at] | (file[at + 1] << 8);
            const int32_t output = file[at + 2] | (file[at + 3] << 8);
            // Only the two pointers are set again for each chunk; the rest of the state must carry
            // over, as the samples continue from the chunk before.
            ima.Source = &file[at + 8];
            ima.Destination = out.data();
            samples += Decode_IMA_Chunk(ima, output, packed) / 2;
            benchmark::DoNotOptimize(out.data());
            at += 8 + size_t(packed);
        }
    }
    state.counters["samples_per_second"] = benchmark::Counter(double(samples), benchmark::Counter::kIsRate);
    state.counters["channels"] = 1;
}

// The usual report, then the median of each benchmark's repetitions.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Failed runs have no usable rate, and the library's own aggregates, such as means,
            // would be counted as if they were further repetitions.
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            auto rate = run.counters.find("samples_per_second");
            auto channels = run.counters.find("channels");
            if (rate == run.counters.end() || channels == run.counters.end()) continue;
            Rate& entry = Find(run.benchmark_name());
            // By now the library has divided the counter by the elapsed time, so this is already
            // samples a second.
            entry.PerSecond.push_back(rate->second.value);
            entry.Channels = channels->second.value;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // Interleaved runs come in any order; the summary goes by name.
        std::sort(Rates.begin(), Rates.end(), [](const Rate& a, const Rate& b) { return a.Name < b.Name; });
        std::printf("\n%-28s %16s %14s %12s\n", "decoding (medians)", "samples/s", "x real time", "x plain");
        for (const Rate& rate : Rates) {
            const double median = Median(rate.PerSecond);
            // Each channel plays 22,050 samples a second.
            std::printf("%-28s %16.0f %14.0f", rate.Name.c_str(), median, median / (REAL_TIME * rate.Channels));
            // True only for names that begin with the prefix, so the plain and delta rows get no
            // ratio.
            if (rate.Name.rfind("BM_IMA_", 0) == 0) {
                for (const Rate& other : Rates) {
                    // Dropping the first three letters turns "BM_IMA_8_Mono" into
                    // "BM_Plain_IMA_8_Mono". If that one wasn't run, the column stays blank.
                    if (other.Name == "BM_Plain_" + rate.Name.substr(3)) {
                        std::printf(" %11.2fx", median / Median(other.PerSecond));
                    }
                }
            }
            std::printf("\n");
        }
    }

private:
    struct Rate {
        std::string Name;
        std::vector<double> PerSecond;
        double Channels = 1;
    };

    // Finds the entry for a name or adds one. The reference holds only until the next entry is
    // added, since the vector may then move.
    Rate& Find(const std::string& name)
    {
        for (Rate& rate : Rates) {
            if (rate.Name == name) return rate;
        }
        Rates.push_back({name, {}, 1});
        return Rates.back();
    }

    // Takes a copy, so sorting leaves the caller's list alone. An even count averages the middle
    // two: 1, 2, 3, 4 gives 2.5. An empty list gives 0.
    static double Median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }

    std::vector<Rate> Rates;
};

}  // namespace

// Each decoder is registered next to its plain counterpart, so by default the two run close
// together under similar conditions.
BENCHMARK(BM_IMA_16_Mono);
BENCHMARK(BM_Plain_IMA_16_Mono);
BENCHMARK(BM_IMA_16_Mono_General);
BENCHMARK(BM_IMA_16_Stereo);
BENCHMARK(BM_Plain_IMA_16_Stereo);
BENCHMARK(BM_IMA_8_Mono);
BENCHMARK(BM_Plain_IMA_8_Mono);
BENCHMARK(BM_IMA_8_Stereo);
BENCHMARK(BM_Plain_IMA_8_Stereo);
BENCHMARK(BM_Delta_8_Mono);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    // Passing the reporter replaces the default console one; its Finalize prints the summary once
    // all runs are in.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
