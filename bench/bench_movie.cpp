// Decoding a 320 x 200 movie: frames per second, and that as a multiple of
// the movie's own 15 frames a second; and decoding with every frame doubled
// onto a 640 x 400 page as the game shows movies, beside it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "code/shell/colorpair.h"
#include "library/globals.h"
#include "library/movie/vqa.h"
#include "library/video/drawbuff.h"
#include "tools/vqa_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes* MovieFile = nullptr;
// Read offset into MovieFile, which Decode must set before it opens a player.
size_t Position = 0;

// Serves the player's file calls from memory, so no disk time is measured. It returns 0 for
// success and 1 for failure or an unknown action.
int32_t Memory_Io(MoviePlayer*, int32_t action, void* buffer, int32_t length)
{
    switch (action) {
        case MOVIE_IO_OPEN:
            Position = 0;
            return 0;
        case MOVIE_IO_CLOSE:
            return 0;
        case MOVIE_IO_READ:
            // A read that asks for more than is left fails whole: nothing is copied and the
            // position stays.
            if (length < 0 || MovieFile->size() - Position < size_t(length)) return 1;
            std::memcpy(buffer, MovieFile->data() + Position, size_t(length));
            Position += size_t(length);
            return 0;
        case MOVIE_IO_SEEK:
            // The buffer pointer serves only as a flag here: non-null seeks from the current
            // position, null from the start. From position 100, a length of 20 leads to 120 or to
            // 20.
            Position = buffer ? Position + size_t(length) : size_t(length);
            return Position > MovieFile->size() ? 1 : 0;
        default:
            return 1;
    }
}

// Moving blocks drawn from a few hundred patterns, flat areas among them,
// with compressed codebooks and pointers as in a real movie.
const VqaMovie& Movie()
{
    // Built on the first call and kept, so both benchmarks decode the same movie and the encoding
    // stays outside the timed loop.
    static VqaMovie movie = [] {
        VqaMovieSpec spec;
        spec.Width = 320;
        spec.Height = 200;
        spec.BlockHeight = 2;
        for (int32_t f = 0; f < 60; ++f) {
            Bytes frame(320 * 200);
            for (int32_t y = 0; y < 200; ++y) {
                for (int32_t x = 0; x < 320; ++x) {
                    // One number for each block of 4 x 2 pixels, shifted by 3 each frame so the
                    // picture moves. A multiple of 4 makes a flat block; otherwise the eight
                    // pixels step by 29. In frame 0, pixel (5, 3) has tile 7 + 13 = 20 and is
                    // plain 20, while (5, 1) has tile 7 and becomes 35 + 5 * 29 = 180.
                    const uint32_t tile = uint32_t(x / 4 * 7 + y / 2 * 13 + f * 3) % 389;
                    frame[size_t(y * 320 + x)] =
                        tile % 4 == 0 ? uint8_t(tile) : uint8_t(tile * 5 + uint32_t(x % 4 + (y % 2) * 4) * 29);
                }
            }
            spec.Frames.push_back(std::move(frame));
        }
        spec.Palettes.assign(1, Bytes(768, 30));
        std::string error;
        VqaMovie made;
        if (!Make_Vqa_Movie(spec, made, error)) std::abort();
        return made;
    }();
    return movie;
}

// These point at locals of Decode, so Double_Frame may run only while Decode does.
DrawBuffer* Image = nullptr;
DrawBuffer* Screen = nullptr;

int32_t Double_Frame(uint8_t* image, int32_t)
{
    // The pixels come from Image, which lies over the same memory the player decodes into; the
    // argument only tells whether there is a frame.
    if (image) Upscale_2X(*Image, *Screen, nullptr);
    return 0;
}

void Decode(benchmark::State& state, bool doubled)
{
    const VqaMovie& movie = Movie();
    MovieFile = &movie.File;
    Bytes image(320 * 200);
    DrawBuffer picture(320, 200, image.data(), int32_t(image.size()));
    DrawBuffer screen(640, 400, nullptr, 0);
    Image = &picture;
    Screen = &screen;
    // Each entry is the XOR of its index's two bytes: 0x1234 gives 0x26.
    for (int i = 0; i < 65536; ++i) ColorPairTable[i] = uint8_t(i ^ (i >> 8));
    ColorPairStale = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        MoviePlayer* player = MoviePlayer::Create();
        player->Set_IO_Handler(Memory_Io);
        MovieConfig config;
        // The defaults go in first, since filling them later would wipe the settings below.
        MoviePlayer::Default_Config(&config);
        config.VideoMode = 0;
        config.DrawFlags = MOVIE_DRAW_BUFFER;
        config.ImageBuffer = image.data();
        config.OptionFlags = MOVIE_OPTION_SINGLE_STEP;
        if (doubled) config.DrawerCallback = Double_Frame;
        if (player->Open("BENCH.VQA", &config) != 0) std::abort();
        player->Play(0);
        // The last frame must match the source byte for byte, and the count below must be all 60,
        // so a faulty or skipping decoder stops the run instead of scoring well.
        if (std::memcmp(image.data(), movie.Frames.back().data(), image.size()) != 0) std::abort();
        MovieStats stats;
        player->Get_Stats(&stats);
        if (stats.FramesDrawn != int32_t(movie.Frames.size())) std::abort();
        frames += stats.FramesDrawn;
        MoviePlayer::Destroy(player);
        benchmark::ClobberMemory();
    }
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    // Frames a second divided by the movie's 15: 3000 a second reads as 200.
    state.counters["x15fps"] = benchmark::Counter(double(frames) / 15.0, benchmark::Counter::kIsRate);
}

void BM_DecodeMovie(benchmark::State& state) { Decode(state, false); }
void BM_DecodeAndDoubleMovie(benchmark::State& state) { Decode(state, true); }
BENCHMARK(BM_DecodeMovie)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAndDoubleMovie)->Unit(benchmark::kMillisecond);

}  // namespace
