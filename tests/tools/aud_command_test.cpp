/*
 * Drives the sound file writer through its command function and checks the exit status, the header
 * and the decoded length of what it wrote. The first test covers the kinds of source and some
 * refused argument lists. The second covers chunk sizes, first by the message on stderr, then by
 * decoding one file in fills of 8192 bytes. Each test reuses one output name in its own temporary
 * directory, so a successful run has to replace the earlier file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/sound/audfile.h"
#include "tests/support/tempdir.h"
#include "tools/aud_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// argv points into words, so words must not change until the command returns. The output path
// comes first, with no program name before it.
int Run_Aud(std::vector<std::string> words)
{
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    return Aud_Command(int(argv.size()), argv.data());
}

TEST(AudCommand, WritesSamplesFromEverySource)
{
    testsupport::TempDir dir;
    dir.Write("IN.PCM", Bytes{0x80, 0x81, 0x82, 0x83});
    struct Case {
        std::vector<std::string> Words;
        uint16_t Rate;
        uint8_t Flags, Compression;
        uint32_t Output;
    };
    // Output is the unpacked size in bytes, whatever the codec. 100 ms at 22050 Hz is 2205 samples
    // of 2 bytes, so 4410; 10 ms of stereo is 220 whole frames of 4 bytes, so 880. Cases that
    // leave out --rate, --bits or --codec pin the defaults: 22050 Hz, 16 bits, IMA.
    const Case cases[] = {
        {{"--tone", "440", "100"}, 22050, AUD_FLAG_16BIT, AUD_IMA, 4410},
        {{"--silence", "1000", "--rate", "11025", "--bits", "8", "--codec", "delta"}, 11025, 0, AUD_DELTA, 11025},
        {{"--noise", "10", "--stereo", "--codec", "raw"}, 22050, AUD_FLAG_16BIT | AUD_FLAG_STEREO, AUD_RAW, 880},
        {{"--pcm", dir.Path("IN.PCM"), "--bits", "8", "--codec", "raw"}, 22050, 0, AUD_RAW, 4},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = {dir.Path("OUT.AUD")};
        words.insert(words.end(), c.Words.begin(), c.Words.end());
        ASSERT_EQ(Run_Aud(words), 0) << c.Words[0];
        const std::string file = dir.Read("OUT.AUD");
        ASSERT_GE(file.size(), size_t(AUD_HEADER_SIZE));
        const AudHeader header = Read_Aud_Header(file.data());
        EXPECT_EQ(header.Rate, c.Rate) << c.Words[0];
        EXPECT_EQ(header.Flags, c.Flags) << c.Words[0];
        EXPECT_EQ(header.Compression, c.Compression) << c.Words[0];
        EXPECT_EQ(header.UncompSize, c.Output) << c.Words[0];
        EXPECT_EQ(header.Size, file.size() - AUD_HEADER_SIZE) << c.Words[0];
    }
    // Status 2 answers a malformed argument list, 1 a well-formed one that cannot be carried out.
    EXPECT_EQ(Run_Aud({dir.Path("BAD.AUD")}), 2);                                             // no source
    EXPECT_EQ(Run_Aud({dir.Path("BAD.AUD"), "--tone", "440"}), 2);                            // half a source
    EXPECT_EQ(Run_Aud({dir.Path("BAD.AUD"), "--silence", "10", "--bits", "12"}), 2);          // no such width
    EXPECT_EQ(Run_Aud({dir.Path("BAD.AUD"), "--tone", "440", "10", "--codec", "delta"}), 1);  // 16-bit delta
    EXPECT_EQ(Run_Aud({dir.Path("BAD.AUD"), "--pcm", dir.Path("NONE")}), 1);
}

TEST(AudCommand, ChunkSizesThatDoNotTileTheFillsAreRefusedNamingThoseThatDo)
{
    testsupport::TempDir dir;
    struct Case {
        std::vector<std::string> Words;
        int Result;
        std::string Sizes;  // named in the message
    };
    // A newline ending the expected text pins where the list of sizes stops; without it only the
    // start is pinned.
    const Case cases[] = {
        {{"--chunk", "3000"}, 1, "sizes that do: 2 4 8 16 32 64 128 256 512 1024 2048 4096 8192\n"},
        {{"--chunk", "16384"}, 1, "sizes that do: 2 4 8"},
        {{"--chunk", "8192", "--bits", "8"}, 1, "sizes that do: 1 2 4 8 16 32 64 128 256 512 1024 2048 4096\n"},
        {{"--chunk", "2", "--stereo"}, 1, "sizes that do: 4 8"},
        {{"--chunk", "8192", "--codec", "delta", "--bits", "8"}, 0, ""},
        {{"--chunk", "4096", "--stereo"}, 0, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = {dir.Path("OUT.AUD"), "--tone", "440", "500"};
        words.insert(words.end(), c.Words.begin(), c.Words.end());
        testing::internal::CaptureStderr();
        // A fatal assertion here would leave the test before the capture of stderr is ended.
        EXPECT_EQ(Run_Aud(words), c.Result) << c.Words[1];
        const std::string said = testing::internal::GetCapturedStderr();
        if (c.Result != 0) {
            EXPECT_NE(said.find(c.Sizes), std::string::npos) << said;
        }
    }
    // What is written plays whole through the fills.
    ASSERT_EQ(Run_Aud({dir.Path("OUT.AUD"), "--tone", "440", "500", "--chunk", "512", "--bits", "8"}), 0);
    const std::string file = dir.Read("OUT.AUD");
    IMAState ima;
    ima.Bits = 8;
    Init_IMA_State(ima);
    const auto* current = reinterpret_cast<const uint8_t*>(file.data()) + AUD_HEADER_SIZE;
    int32_t left = int32_t(file.size()) - AUD_HEADER_SIZE;
    const uint8_t* next = nullptr;
    int32_t next_bytes = 0;
    Bytes fill(8192), scratch(AUD_SCRATCH_SIZE);
    int32_t total = 0;
    // The initial 8192 only lets the loop start. Half a second at 22050 Hz in 8 bits is 11025
    // bytes: a full fill, then one of 2833, which is added to total before the condition ends the
    // loop.
    for (int32_t made = 8192; made == 8192; total += made) {
        made = Decode_Sample_Data(ima, current, left, next, next_bytes, fill.data(), 8192, AUD_IMA, scratch.data());
    }
    EXPECT_EQ(total, 11025);
}

}  // namespace
