/*
 * Packs generated frames into an animation file, opens it with the library's reader and compares
 * what lands on a page with the frames that went in. The reader goes from one frame to another by
 * applying deltas, so the frame drawn before matters, and the tests choose their draw orders to
 * force a certain route. The bytes of the last file written stay in the fixture, where tests look
 * up offsets or make damaged copies. Many tests also check that no game file is left open.
 */
#include "library/movie/qsa.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "library/decompress.h"
#include "library/endian.h"
#include "library/gamefile.h"
#include "library/video/drawbuff.h"
#include "tests/support/tempdir.h"
#include "tools/qsa_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The background stays at 127 or below and the bar starts at 200, so the two never mix. The bar is
// 5 pixels wide and moves 3 to the left per frame, wrapping round: at width 24 it covers 0 to 4 in
// frame 0 and 21 to 23 with 0 and 1 in frame 1.
std::vector<Bytes> Make_Frames(int32_t width, int32_t height, int32_t count)
{
    std::vector<Bytes> frames;
    for (int32_t f = 0; f < count; ++f) {
        Bytes frame(size_t(width) * size_t(height));
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                // A moving bar over a still background, so deltas stay small.
                const bool bar = (x + f * 3) % width < 5;
                frame[size_t(y * width + x)] = bar ? uint8_t(200 + f) : uint8_t((x * 7 + y * 3) & 0x7F);
            }
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

// Looks through the library's whole file table, so a file that a failed open forgot to close is
// noticed too.
bool No_File_Open()
{
    for (GameFile& file : FileTable) {
        if (file.Is_Open()) return false;
    }
    return true;
}

class QsaTest : public ::testing::Test {
protected:
    // The packed bytes stay in Animation until the next call, and tests read and patch them there.
    // Writing again under the same name replaces the file.
    std::string Write(const QsaAnimationSpec& spec, const char* name = "ANIM.QSA")
    {
        std::string error;
        EXPECT_TRUE(Make_Qsa_Animation(spec, Animation, error)) << error;
        Dir.Write(name, Animation.File);
        return Dir.Path(name);
    }

    // The picture's rectangle of the page at (left, top).
    Bytes Picture_At(DrawBuffer& page, int32_t left, int32_t top, int32_t width, int32_t height)
    {
        Bytes out;
        // The page's address is read only while it is locked. Rows are taken by the stride and not
        // by the width, since the picture can be narrower than the page.
        page.Lock();
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = page.Offset + (top + y) * page.Stride() + left;
            out.insert(out.end(), row, row + width);
        }
        page.Unlock();
        return out;
    }

    testsupport::TempDir Dir;
    QsaAnimationFile Animation;
};

struct QsaLayout {
    bool Stream;
    bool PrivateBuffer;
    bool Loop;
    bool Palette;
};

class QsaLayouts : public QsaTest, public ::testing::WithParamInterface<QsaLayout> {};

// Draws frames in random order in each layout, so the reader has to go forwards and backwards and
// cannot rely on starting from frame 0.
TEST_P(QsaLayouts, FramesInAnyOrderAreTheWrittenFrames)
{
    const QsaLayout layout = GetParam();
    QsaAnimationSpec spec;
    spec.X = 3;
    spec.Y = 2;
    spec.Width = 24;
    spec.Height = 10;
    spec.Frames = Make_Frames(24, 10, 12);
    spec.Loop = layout.Loop;
    if (layout.Palette) spec.Palette = Bytes(768, 21);
    const std::string path = Write(spec);

    uint8_t palette[768] = {};
    // The private buffer is the default and the flag turns it off, so this choice is inverted.
    const int32_t flags = (layout.Stream ? QSA_OPEN_STREAM : 0) | (layout.PrivateBuffer ? 0 : QSA_OPEN_NO_FRAME_BUFFER);
    QSAAnimation* animation = Open_QSA_Animation(path.c_str(), nullptr, 0, flags, palette);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(Get_QSA_Frame_Count(animation), 12);
    EXPECT_EQ(Get_QSA_X(animation), 3);
    EXPECT_EQ(Get_QSA_Width(animation), 24);
    EXPECT_EQ(Get_QSA_Height(animation), 10);
    // The answer is the number of colours, 256 or 0, and not just true or false.
    EXPECT_EQ(QSA_Has_Palette(animation), layout.Palette ? 256 : 0);
    if (layout.Palette) {
        EXPECT_EQ(palette[100], 21);
    }
    EXPECT_EQ((animation->Flags & QSA_STREAMING) != 0, layout.Stream);
    // A streamed animation reads its deltas while drawing and keeps the file open until it is
    // closed. One that is loaded whole has closed the file by now.
    EXPECT_EQ(No_File_Open(), !layout.Stream);
    EXPECT_GT(Get_QSA_Size(animation), 0);

    DrawBuffer page(64, 40, nullptr, 0);
    page.Lock();
    page.Clear(0);
    page.Unlock();
    // A fixed seed gives the same order in every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 40; ++i) {
        const int32_t frame = int32_t(random() % 12);
        ASSERT_EQ(Draw_QSA_Frame(animation, page, frame, 10, 5), 1);
        // The animation's own position adds to the one given: 10 + 3 = 13 across and 5 + 2 = 7
        // down.
        ASSERT_EQ(Picture_At(page, 13, 7, 24, 10), spec.Frames[size_t(frame)]) << "frame " << frame;
    }
    // The frame already shown again changes nothing.
    const Bytes before = Picture_At(page, 0, 0, 64, 40);
    EXPECT_EQ(Draw_QSA_Frame(animation, page, animation->CurrentFrame, 10, 5), 1);
    EXPECT_EQ(Picture_At(page, 0, 0, 64, 40), before);
    // Frames count from 0, so 12 is the first number past the end and is refused.
    EXPECT_EQ(Draw_QSA_Frame(animation, page, 12, 10, 5), 0);
    Close_QSA_Animation(animation);
    EXPECT_TRUE(No_File_Open());
}

// Six of the sixteen combinations, chosen so that streaming and the private buffer meet in all
// four ways.
INSTANTIATE_TEST_SUITE_P(Animations, QsaLayouts,
                         ::testing::Values(QsaLayout{false, true, true, true}, QsaLayout{true, true, true, false},
                                           QsaLayout{false, false, true, false}, QsaLayout{true, false, false, true},
                                           QsaLayout{false, true, false, false}, QsaLayout{true, false, true, true}));

// Checks the size of the delta area from both sides: the size in the header is enough for each
// delta, and one byte less is too little for at least one.
TEST_F(QsaTest, DeltasFitTheAreaTheHeaderNamesExactly)
{
    // Noisy frames, whose packed deltas come out longer than their unpacked ones.
    QsaAnimationSpec spec;
    spec.Width = 20;
    spec.Height = 6;
    std::mt19937 random(11);
    for (int32_t f = 0; f < 6; ++f) {
        Bytes frame(120);
        for (uint8_t& pixel : frame) pixel = uint8_t(random());
        spec.Frames.push_back(frame);
    }
    const std::string path = Write(spec);
    const Bytes& file = Animation.File;
    // The header stores the size with QSA_DELTA_BIAS added, so it has to come off here and go back
    // on when the field is patched below.
    const int32_t area = Get_LE16(&file[10]) - QSA_DELTA_BIAS;
    // Every delta, read as the header lays it out, fits the area and unpacks over itself there.
    for (int32_t i = 0; i <= 6; ++i) {
        // Delta i runs from offset i to offset i + 1. Six frames have seven deltas, the last of
        // them leading from frame 5 round to frame 0, so eight offsets are read.
        const uint32_t start = Get_LE32(&file[size_t(QSA_HEADER_SIZE + 4 * i)]);
        const uint32_t end = Get_LE32(&file[size_t(QSA_HEADER_SIZE + 4 * i + 4)]);
        ASSERT_LE(int32_t(end - start), area) << i;
        Bytes buffer(static_cast<size_t>(area));
        // The packed bytes go to the very end of the area and are unpacked from its start. This
        // works only as long as the output never overtakes the input still to be read, which is
        // what the exact size has to ensure.
        std::copy(file.begin() + start, file.begin() + end, buffer.end() - long(end - start));
        EXPECT_GT(Decompress_Block(buffer.data() + area - (end - start), int32_t(end - start), buffer.data(), area), 0)
            << i;
    }

    DrawBuffer page(20, 6, nullptr, 0);
    // Counts the frames that come out right. A file that does not open gives -1, which also passes
    // as fewer than six.
    auto frames_right = [&](const std::string& name) {
        QSAAnimation* animation = Open_QSA_Animation(name.c_str(), nullptr, 0, 0, nullptr);
        if (!animation) return -1;
        EXPECT_EQ(animation->DeltaAreaSize, area);
        int32_t right = 0;
        for (int32_t f = 0; f < 6; ++f) {
            Draw_QSA_Frame(animation, page, f, 0, 0);
            right += Picture_At(page, 0, 0, 20, 6) == spec.Frames[size_t(f)];
        }
        Close_QSA_Animation(animation);
        return right;
    };
    EXPECT_EQ(frames_right(path), 6);
    // A byte less and some delta no longer fits: nothing is read past the area.
    Bytes smaller = file;
    Put_LE16(&smaller[10], uint16_t(area - 1 + QSA_DELTA_BIAS));
    Dir.Write("SMALL.QSA", smaller);
    EXPECT_LT(frames_right(Dir.Path("SMALL.QSA")), 6);
}

// From frame 9 to frame 0 there are nine deltas backwards but only one forwards, through the loop.
// Breaking the long way shows which one the reader takes.
TEST_F(QsaTest, ShorterWayRoundThroughTheLoopDelta)
{
    QsaAnimationSpec spec;
    spec.Width = 16;
    spec.Height = 4;
    spec.Frames = Make_Frames(16, 4, 10);
    const std::string path = Write(spec);
    // Streaming is needed here: the deltas are read from disk at each draw, so a change to the
    // file reaches an animation that is already open.
    QSAAnimation* animation = Open_QSA_Animation(path.c_str(), nullptr, 0, QSA_OPEN_STREAM, nullptr);
    ASSERT_NE(animation, nullptr);
    DrawBuffer page(16, 4, nullptr, 0);
    ASSERT_EQ(Draw_QSA_Frame(animation, page, 9, 0, 0), 1);
    // Frames 1 to 8 are unreadable now: only the loop delta leads from 9 to 0.
    Bytes damaged = Animation.File;
    // A delta needs the offsets at both its ends, so clearing 2 to 8 spoils deltas 1 to 8. Delta 9
    // uses offsets 9 and 10, and the loop delta uses 10 and 11; both stay readable.
    for (int32_t i = 2; i <= 8; ++i) Put_LE32(&damaged[size_t(QSA_HEADER_SIZE + 4 * i)], 0);
    Dir.Write("ANIM.QSA", damaged);
    ASSERT_EQ(Draw_QSA_Frame(animation, page, 0, 0, 0), 1);
    EXPECT_EQ(Picture_At(page, 0, 0, 16, 4), spec.Frames[0]);
    // Every other way now needs a delta that cannot be read: the walk stops short.
    ASSERT_EQ(Draw_QSA_Frame(animation, page, 5, 0, 0), 0);
    EXPECT_NE(animation->CurrentFrame, 5);
    Close_QSA_Animation(animation);
    EXPECT_TRUE(No_File_Open());
}

// Without a stored first frame its offset is 0, and the caller must have frame 0 on the page
// already. The deltas then change those pixels in place.
TEST_F(QsaTest, WithoutAFirstFrameTheTargetIsBuiltOn)
{
    QsaAnimationSpec spec;
    spec.Width = 16;
    spec.Height = 4;
    spec.Frames = Make_Frames(16, 4, 5);
    spec.FirstFrame = false;
    const std::string path = Write(spec);
    EXPECT_EQ(Get_LE32(&Animation.File[QSA_HEADER_SIZE]), 0u);
    QSAAnimation* animation = Open_QSA_Animation(path.c_str(), nullptr, 0, QSA_OPEN_NO_FRAME_BUFFER, nullptr);
    ASSERT_NE(animation, nullptr);
    EXPECT_TRUE(animation->Flags & QSA_NO_FIRST_FRAME);
    DrawBuffer page(20, 6, nullptr, 0);
    page.Lock();
    // Frame 0 is put exactly where the animation will be drawn, at (2, 1). Anything else there
    // would remain mixed into every later frame.
    ViewPort::From_Buffer(2, 1, 16, 4, spec.Frames[0].data(), page);
    page.Unlock();
    ASSERT_EQ(Draw_QSA_Frame(animation, page, 1, 2, 1), 1);
    EXPECT_EQ(Picture_At(page, 2, 1, 16, 4), spec.Frames[1]);
    // Straight into the page, the picture must lie inside it.
    EXPECT_EQ(Draw_QSA_Frame(animation, page, 2, 6, 1), 0);
    Close_QSA_Animation(animation);
}

// The first frame is combined with what the target holds instead of replacing it. On a page of
// 0xFF each pixel comes out inverted: a 3 becomes 0xFC.
TEST_F(QsaTest, FirstFrameXoredOntoTheTarget)
{
    QsaAnimationSpec spec;
    spec.Width = 8;
    spec.Height = 2;
    spec.Frames = Make_Frames(8, 2, 3);
    spec.XorFirst = true;
    const std::string path = Write(spec);
    QSAAnimation* animation = Open_QSA_Animation(path.c_str(), nullptr, 0, QSA_OPEN_NO_FRAME_BUFFER, nullptr);
    ASSERT_NE(animation, nullptr);
    DrawBuffer page(8, 2, nullptr, 0);
    page.Lock();
    page.Clear(0xFF);
    page.Unlock();
    ASSERT_EQ(Draw_QSA_Frame(animation, page, 0, 0, 0), 1);
    Bytes want = spec.Frames[0];
    for (uint8_t& b : want) b ^= 0xFF;
    EXPECT_EQ(Picture_At(page, 0, 0, 8, 2), want);
    Close_QSA_Animation(animation);
}

TEST_F(QsaTest, CallerMemoryAndDamagedFilesFailCleanly)
{
    QsaAnimationSpec spec;
    spec.Width = 16;
    spec.Height = 4;
    spec.Frames = Make_Frames(16, 4, 6);
    const std::string path = Write(spec);

    // 64 bytes are too few, so the open must fail and still close the file it had started to read.
    std::vector<uint8_t> memory(64);
    EXPECT_EQ(Open_QSA_Animation(path.c_str(), memory.data(), int32_t(memory.size()), 0, nullptr), nullptr);
    EXPECT_TRUE(No_File_Open());
    // Enough room for the whole file, which is then loaded although no flag asks for it. The
    // memory remains the caller's, so the vector has to outlive the animation.
    memory.resize(100000);
    QSAAnimation* animation = Open_QSA_Animation(path.c_str(), memory.data(), int32_t(memory.size()), 0, nullptr);
    ASSERT_NE(animation, nullptr);
    EXPECT_TRUE(animation->Flags & QSA_CALLER_MEMORY);
    EXPECT_TRUE(animation->Flags & QSA_WHOLE_FILE);
    DrawBuffer page(16, 4, nullptr, 0);
    EXPECT_EQ(Draw_QSA_Frame(animation, page, 4, 0, 0), 1);
    EXPECT_EQ(Picture_At(page, 0, 0, 16, 4), spec.Frames[4]);
    Close_QSA_Animation(animation);

    EXPECT_EQ(Open_QSA_Animation(Dir.Path("NONE.QSA").c_str(), nullptr, 0, 0, nullptr), nullptr);
    const Bytes good = Animation.File;
    // Makes each damaged file from a fresh copy of the good one, so every case has just one fault.
    // A width of 2 writes 16 bits, any other 32.
    auto patched = [&](size_t at, uint32_t value, int width) {
        Bytes file = good;
        if (width == 2) {
            Put_LE16(&file[at], uint16_t(value));
        } else {
            Put_LE32(&file[at], value);
        }
        return file;
    };
    const size_t table = QSA_HEADER_SIZE;
    // The table entry at table + 4 * i is the start of delta i and the end of delta i - 1. That is
    // why changing offset 4, at table + 16, makes delta 3 too long.
    const std::vector<Bytes> damaged = {
        Bytes(good.begin(), good.begin() + 10),                // header cut short
        Bytes(good.begin(), good.begin() + long(table + 20)),  // offset table cut short
        patched(10, 30, 2),                                    // delta buffer value below 37
        patched(0, 0, 2),                                      // no frames
        patched(table + 4, 5, 4),                              // frame 1 before frame 0
        patched(table + 12, 0x7FFFFFF0, 4),                    // delta 3 far past the data
        patched(table + 16, uint32_t(good.size() + 400), 4),   // delta 3 runs past the data
        patched(table + 4 * 7, 0x10, 4),                       // the loop delta inside the table
    };
    for (size_t i = 0; i < damaged.size(); ++i) {
        // Each file is tried loaded whole and streamed, since a bad offset may come to light at
        // the open in one case and only at a draw in the other.
        for (int32_t flags : {0, int32_t(QSA_OPEN_STREAM)}) {
            Dir.Write("BAD.QSA", damaged[i]);
            QSAAnimation* bad = Open_QSA_Animation(Dir.Path("BAD.QSA").c_str(), nullptr, 0, flags, nullptr);
            // A damaged file may be refused at once or fail while drawing; both are accepted. What
            // counts is that the draws return and that no file stays open afterwards.
            if (bad) {
                // The jumps from 5 to 0, 3 and 1 send the walk over different deltas, so that it
                // meets the damaged one.
                for (int32_t frame : {5, 0, 3, 1}) Draw_QSA_Frame(bad, page, frame, 0, 0);
                Close_QSA_Animation(bad);
            }
            EXPECT_TRUE(No_File_Open()) << "case " << i;
        }
    }
}

}  // namespace
