#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/sound/audfile.h"
#include "tests/support/tempdir.h"
#include "tools/aud_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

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
    EXPECT_EQ(Run_Aud({dir.Path("BAD.AUD")}), 2);                                             // no source
    EXPECT_EQ(Run_Aud({dir.Path("BAD.AUD"), "--tone", "440"}), 2);                            // half a source
    EXPECT_EQ(Run_Aud({dir.Path("BAD.AUD"), "--silence", "10", "--bits", "12"}), 2);          // no such width
    EXPECT_EQ(Run_Aud({dir.Path("BAD.AUD"), "--tone", "440", "10", "--codec", "delta"}), 1);  // 16-bit delta
    EXPECT_EQ(Run_Aud({dir.Path("BAD.AUD"), "--pcm", dir.Path("NONE")}), 1);
}

}  // namespace
