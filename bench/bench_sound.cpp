// Sample decoding as the sound system runs it: 8,192-byte fills of a ten
// second tone through Decode_Sample_Data. Rates are of samples made (a
// stereo frame counts two); the summary gives each as a multiple of real
// time, 22,050 samples a second a channel, measured in the same run.
#include <benchmark/benchmark.h>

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
        const int32_t sum =
            int16_t(pcm.Bytes[i] | (pcm.Bytes[i + 1] << 8)) + int16_t(noise.Bytes[i] | (noise.Bytes[i + 1] << 8));
        pcm.Bytes[i] = uint8_t(sum);
        pcm.Bytes[i + 1] = uint8_t(uint32_t(sum) >> 8);
    }
    Write_Aud(pcm, options, file, error);
    return file;
}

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
        const uint8_t* next = nullptr;
        int32_t next_bytes = 0;
        for (;;) {
            const int32_t made = Decode_Sample_Data(ima, current, left, next, next_bytes, fill.data(), 8192,
                                                    header.Compression, scratch.data());
            benchmark::DoNotOptimize(fill.data());
            samples += made / width;
            if (made < 8192) break;
        }
    }
    state.counters["samples_per_second"] = benchmark::Counter(double(samples), benchmark::Counter::kIsRate);
}

void BM_IMA_16_Mono(benchmark::State& state)
{
    static const Bytes file = File(true, false, AudCodec::Ima);
    Decode(state, file);
}

void BM_IMA_16_Stereo(benchmark::State& state)
{
    static const Bytes file = File(true, true, AudCodec::Ima);
    Decode(state, file);
}

void BM_IMA_8_Mono(benchmark::State& state)
{
    static const Bytes file = File(false, false, AudCodec::Ima);
    Decode(state, file);
}

void BM_Delta_8_Mono(benchmark::State& state)
{
    static const Bytes file = File(false, false, AudCodec::Delta);
    Decode(state, file);
}

// The general decoder on 16-bit mono, beside the table-driven path the fills take.
void BM_IMA_16_Mono_General(benchmark::State& state)
{
    static const Bytes file = File(true, false, AudCodec::Ima);
    Bytes out(2048);
    int64_t samples = 0;
    for (auto _ : state) {
        IMAState ima;
        Init_IMA_State(ima);
        for (size_t at = AUD_HEADER_SIZE; at + 8 <= file.size();) {
            const int32_t packed = file[at] | (file[at + 1] << 8);
            const int32_t output = file[at + 2] | (file[at + 3] << 8);
            ima.Source = &file[at + 8];
            ima.Destination = out.data();
            samples += Decode_IMA_Chunk(ima, output, packed) / 2;
            benchmark::DoNotOptimize(out.data());
            at += 8 + size_t(packed);
        }
    }
    state.counters["samples_per_second"] = benchmark::Counter(double(samples), benchmark::Counter::kIsRate);
}

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            auto rate = run.counters.find("samples_per_second");
            if (rate != run.counters.end()) Rates.emplace_back(run.benchmark_name(), rate->second.value);
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-28s %16s %16s\n", "decoding", "samples/s", "x real time");
        for (const auto& [name, rate] : Rates) {
            std::printf("%-28s %16.0f %16.0f\n", name.c_str(), rate, rate / REAL_TIME);
        }
    }

private:
    std::vector<std::pair<std::string, double>> Rates;
};

}  // namespace

BENCHMARK(BM_IMA_16_Mono);
BENCHMARK(BM_IMA_16_Mono_General);
BENCHMARK(BM_IMA_16_Stereo);
BENCHMARK(BM_IMA_8_Mono);
BENCHMARK(BM_Delta_8_Mono);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
