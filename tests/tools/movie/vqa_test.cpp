/*
 * Checks the picture side of the movie player: decoding, palettes, seeking, placing in a buffer,
 * and refusing damaged files. Intact movies mostly come from Make_Vqa_Movie, which also returns
 * the frames to expect, and damaged ones from RawMovie, which writes whatever it is told. The
 * player reports through plain functions, so Record_Frame and the palette hooks write into the
 * Seen that the global Watch points to. SetUp installs these hooks and a clock that runs by
 * itself; Buffer_Config has to come before playing, as it also sets the picture size that
 * Record_Frame copies.
 */
#include "library/movie/vqa.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/endian.h"
#include "tests/tools/movie/movie_fixture.h"
#include "tools/block_writer.h"
#include "tools/vqa_writer.h"

namespace {

using namespace moviefixture;

// What the drawer callback and the palette hooks saw.
struct Seen {
    // Drawn and Images grow together, so entry i of one belongs to entry i of the other.
    std::vector<int32_t> Drawn;
    std::vector<Bytes> Images;
    std::vector<int32_t> Skipped;
    // Deferred receives the palettes met while playing, Immediate those set by a seek.
    std::vector<Bytes> Deferred;
    std::vector<Bytes> Immediate;
    int32_t Width = 0, Height = 0;
    // No frame has the number -1, so by default nothing stops playback.
    int32_t StopAt = -1;
};
// The callbacks take no user pointer, so this is how they reach the running test's record. SetUp
// sets it before a player exists.
Seen* Watch = nullptr;

// A null image reports a frame that was skipped, and playback goes on. Otherwise the pixels are
// copied, because the player draws later frames into the same memory. A result other than 0 asks
// the player to stop.
int32_t Record_Frame(uint8_t* image, int32_t frame)
{
    if (!image) {
        Watch->Skipped.push_back(frame);
        return 0;
    }
    Watch->Drawn.push_back(frame);
    Watch->Images.emplace_back(image, image + size_t(Watch->Width) * size_t(Watch->Height));
    return frame == Watch->StopAt ? 1 : 0;
}

// Keeps as many bytes as the player states, so that a test can check the length too.
void Record_Deferred(const uint8_t* palette, int32_t length, int32_t)
{
    Watch->Deferred.emplace_back(palette, palette + length);
}

// This hook gets no length; a palette is taken as 256 colours of 3 bytes.
void Record_Immediate(const uint8_t* palette)
{
    Watch->Immediate.emplace_back(palette, palette + 768);
}

// Set back to 0 by SetUp, so the first reading in a test is 5.
uint64_t FakeMilliseconds = 0;
// Each read of the clock moves it on 5 ms, so whole movies play at once.
uint64_t Racing_Time()
{
    return FakeMilliseconds += 5;
}

// Owns the player and the record of what it reported. The shell hooks and the clock are globals of
// the movie library and have to be given back, or later tests would call into a fixture that is
// gone.
class MovieTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Reset_Files();
        Watch = &SeenHere;
        Install_Movie_Shell_Hooks({Record_Deferred, Record_Immediate});
        FakeMilliseconds = 0;
        Movie_System_Time = Racing_Time;
    }
    void TearDown() override
    {
        if (Player) MoviePlayer::Destroy(Player);
        Install_Movie_Shell_Hooks({nullptr, nullptr});
        Movie_System_Time = Saved_Time;
        EXPECT_EQ(Files().Opens, Files().Closes);
    }

    // Starts from the defaults but clears the options, so sound is off and a test adds what it
    // needs. Width and height are those of the draw buffer, which may be larger than the movie.
    MovieConfig Buffer_Config(int32_t width, int32_t height)
    {
        MovieConfig config;
        MoviePlayer::Default_Config(&config);
        config.VideoMode = 0;
        config.DrawFlags = MOVIE_DRAW_BUFFER;
        config.ImageWidth = width;
        config.ImageHeight = height;
        config.OptionFlags = 0;
        config.DrawerCallback = Record_Frame;
        SeenHere.Width = width;
        SeenHere.Height = height;
        return config;
    }

    // Replaces the stored file and opens it on the same player, which may just have refused
    // another one. Its result is returned unchecked, since many tests expect an error.
    int32_t Open(const Bytes& file, const MovieConfig& config, const char* name = "MOVIE.VQA")
    {
        Files().Files[name] = file;
        if (!Player) Player = MoviePlayer::Create();
        Player->Set_IO_Handler(Memory_Io);
        return Player->Open(name, &config);
    }

    MoviePlayer* Player = nullptr;
    Seen SeenHere;
    // Initialised when the fixture is constructed, which is before SetUp replaces the clock.
    uint64_t (*Saved_Time)() = Movie_System_Time;
};

// Selects how the writer stores the same pictures: the height of a block, packed or raw chunks,
// codebooks in pieces or whole, and chunks wrapped in frame forms or not. None of it may change
// what is drawn.
struct Layout {
    int32_t BlockHeight;
    bool Compress;
    bool Partial;
    bool Forms;
};

class EveryLayout : public MovieTest, public ::testing::WithParamInterface<Layout> {};

TEST_P(EveryLayout, DecodesEveryFrameAsWritten)
{
    const Layout layout = GetParam();
    VqaMovieSpec spec = Basic_Spec(64, 48, layout.BlockHeight, 30);
    spec.CompressCodebooks = spec.CompressPalettes = spec.CompressPointers = layout.Compress;
    spec.PartialCodebooks = layout.Partial;
    spec.FrameForms = layout.Forms;
    // A second palette partway through shows that palettes are reported when they change and not
    // with each frame: two reports for 30 frames.
    spec.Palettes[12] = Make_Palette(9);
    VqaMovie movie;
    std::string error;
    ASSERT_TRUE(Make_Vqa_Movie(spec, movie, error)) << error;
    // Makes sure that the packed layouts really reach the unpacking code and that the raw ones
    // hold nothing packed.
    if (layout.Compress) {
        EXPECT_GT(movie.PackedChunks, 0);
    } else {
        EXPECT_EQ(movie.PackedChunks, 0);
    }

    MovieConfig config = Buffer_Config(64, 48);
    // All 30 pictures are compared, so the movie is stepped through instead of letting the fast
    // clock make frames late.
    config.OptionFlags = MOVIE_OPTION_SINGLE_STEP;
    ASSERT_EQ(Open(movie.File, config), 0);
    EXPECT_EQ(Player->Play(0), -1);
    ASSERT_EQ(SeenHere.Drawn.size(), 30u);
    for (int32_t f = 0; f < 30; ++f) {
        EXPECT_EQ(SeenHere.Drawn[size_t(f)], f);
        EXPECT_EQ(SeenHere.Images[size_t(f)], movie.Frames[size_t(f)]) << "frame " << f;
    }
    ASSERT_EQ(SeenHere.Deferred.size(), 2u);
    EXPECT_EQ(SeenHere.Deferred[0], spec.Palettes[0]);
    EXPECT_EQ(SeenHere.Deferred[1], spec.Palettes[12]);
    ASSERT_NE(Player->Get_Palette(), nullptr);
    EXPECT_EQ(Player->Get_Palette_Size(), 768);
    MovieStats stats;
    Player->Get_Stats(&stats);
    EXPECT_EQ(stats.FramesDrawn, 30);
    EXPECT_EQ(stats.FramesLoaded, 30);
    EXPECT_GT(stats.LargestFrame, 0);
    // Playing a finished movie reports the end again.
    EXPECT_EQ(Player->Play(0), -1);
}

// The values are block height, packed, codebook pieces and frame forms. Seven of the sixteen
// combinations are run: both heights packed and raw with codebook pieces, then whole codebooks,
// and frame forms with each kind of codebook.
INSTANTIATE_TEST_SUITE_P(Movies, EveryLayout,
                         ::testing::Values(Layout{2, true, true, false}, Layout{2, false, true, false},
                                           Layout{4, true, true, false}, Layout{4, false, true, false},
                                           Layout{2, true, false, false}, Layout{4, false, false, true},
                                           Layout{2, true, true, true}));

TEST_F(MovieTest, SeekingStartsAtTheGroupWithItsPalette)
{
    VqaMovieSpec spec = Basic_Spec(32, 16, 2, 40);
    // Gives each group of 8 frames its own palette, so the palette seen after a seek tells which
    // group decoding began from.
    for (int32_t f = 8; f < 40; f += 8) spec.Palettes[size_t(f)] = Make_Palette(uint8_t(f));
    VqaMovie movie;
    std::string error;
    ASSERT_TRUE(Make_Vqa_Movie(spec, movie, error)) << error;
    MovieConfig config = Buffer_Config(32, 16);
    config.OptionFlags = MOVIE_OPTION_SINGLE_STEP;
    ASSERT_EQ(Open(movie.File, config), 0);

    // The targets go backward as well as forward and include a group's first frame. For 21 the
    // group begins at 21 / 8 x 8 = 16, for 3 at 0 and for 37 at 32.
    for (int32_t target : {21, 8, 3, 37}) {
        SeenHere.Drawn.clear();
        SeenHere.Images.clear();
        SeenHere.Immediate.clear();
        ASSERT_EQ(Player->Seek_To_Frame(target), target);
        ASSERT_EQ(SeenHere.Immediate.size(), 1u);
        EXPECT_EQ(SeenHere.Immediate[0], spec.Palettes[size_t(target / 8 * 8)]);
        EXPECT_EQ(Player->Play(1), target);
        EXPECT_EQ(Player->Play(1), target + 1);
        // The record was emptied before the seek, so this also shows that the frames decoded on
        // the way, 16 to 20 for target 21, were not handed out as pictures.
        ASSERT_EQ(SeenHere.Drawn.size(), 2u);
        EXPECT_EQ(SeenHere.Images[0], movie.Frames[size_t(target)]) << "seek to " << target;
        EXPECT_EQ(SeenHere.Images[1], movie.Frames[size_t(target + 1)]);
    }
    // Frames are numbered from 0, so 40 is one past the last.
    EXPECT_LT(Player->Seek_To_Frame(40), 0);
}

TEST_F(MovieTest, FrameRingRefusesWhileFullAndPlacesPictures)
{
    VqaMovieSpec spec = Basic_Spec(32, 16, 4, 10);
    VqaMovie movie;
    std::string error;
    ASSERT_TRUE(Make_Vqa_Movie(spec, movie, error)) << error;
    MovieConfig config = Buffer_Config(48, 26);
    config.DrawerCallback = nullptr;
    // The buffer is larger than the picture and filled with a marker, so a pixel written outside
    // the picture's place is noticed.
    std::vector<uint8_t> image(48 * 26, 0xEE);
    config.ImageBuffer = image.data();
    config.OptionFlags = MOVIE_OPTION_SINGLE_STEP;
    ASSERT_EQ(Open(movie.File, config), 0);
    // Open has already filled the frame ring, and loading is refused until a frame has been both
    // drawn and shown.
    EXPECT_EQ(Player->Load_Frame(), MOVIE_NOT_LOADED);

    Configure_Movie_Drawing(Player);
    // By default the picture is centred: (48 - 32) / 2 = 8 and (26 - 16) / 2 = 5.
    EXPECT_EQ(Player->Data->Left, 8);
    EXPECT_EQ(Player->Data->Top, 5);
    ASSERT_EQ(Draw_Movie_Frame(Player), 0);
    // Not shown yet: the next draw waits and draws nothing.
    EXPECT_EQ(Draw_Movie_Frame(Player), MOVIE_SHOW_PENDING);
    // Drawing alone does not free the frame's place in the ring. Show_Frame does, and the load
    // after it succeeds.
    EXPECT_EQ(Player->Load_Frame(), MOVIE_NOT_LOADED);
    EXPECT_EQ(Player->Show_Frame(), 0);
    EXPECT_EQ(Player->Load_Frame(), 0);
    for (int32_t y = 0; y < 26; ++y) {
        for (int32_t x = 0; x < 48; ++x) {
            const bool inside = x >= 8 && x < 40 && y >= 5 && y < 21;
            const uint8_t want = inside ? movie.Frames[0][size_t((y - 5) * 32 + x - 8)] : 0xEE;
            ASSERT_EQ(image[size_t(y * 48 + x)], want) << x << "," << y;
        }
    }
    ASSERT_EQ(Draw_Movie_Frame(Player), 0);
    EXPECT_EQ(Player->Data->CurrentFrame, 1);

    // Anchored to the far corner, or to the bottom.
    Player->Config.DrawFlags |= 2 << MOVIE_DRAW_ANCHOR_SHIFT;
    // With this anchor the position is counted back from the far edges: 48 - 40 = 8 and 26 - 20 =
    // 6.
    Player->Set_Draw_Buffer(image.data(), 48, 26, 40, 20);
    EXPECT_EQ(Player->Data->Left, 8);
    EXPECT_EQ(Player->Data->Top, 6);
    // Or-ing 3 over the 2 already there leaves 3. Across, the position now counts from the left
    // again, and down it still counts from the bottom.
    Player->Config.DrawFlags |= 3 << MOVIE_DRAW_ANCHOR_SHIFT;
    Player->Set_Draw_Buffer(image.data(), 48, 26, 4, 20);
    EXPECT_EQ(Player->Data->Left, 4);
    EXPECT_EQ(Player->Data->Top, 6);
    Player->Config.DrawFlags &= ~MOVIE_DRAW_ANCHOR;
    // Placed partly outside the buffer, the picture is cut to it.
    std::fill(image.begin(), image.end(), 0xEE);
    // Buffer columns 30 to 47 get the picture's columns 0 to 17, and rows 0 to 9 get its rows 6 to
    // 15.
    Player->Set_Draw_Buffer(image.data(), 48, 26, 30, -6);
    // Frame 1 was drawn but not yet shown, and without this the next draw would be refused. What
    // gets drawn is frame 2.
    Player->Show_Frame();
    ASSERT_EQ(Draw_Movie_Frame(Player), 0);
    for (int32_t y = 0; y < 26; ++y) {
        for (int32_t x = 0; x < 48; ++x) {
            const bool inside = x >= 30 && y < 10;
            const uint8_t want = inside ? movie.Frames[2][size_t((y + 6) * 32 + x - 30)] : 0xEE;
            ASSERT_EQ(image[size_t(y * 48 + x)], want) << x << "," << y;
        }
    }
}

TEST_F(MovieTest, SmallMoviesFrameLimitsAndSilentMovies)
{
    VqaMovieSpec spec = Basic_Spec(16, 8, 2, 3);
    VqaMovie movie;
    std::string error;
    ASSERT_TRUE(Make_Vqa_Movie(spec, movie, error)) << error;
    MovieConfig config = Buffer_Config(16, 8);
    // Sound is asked for although the file has none; Open is expected to clear the option rather
    // than fail.
    config.OptionFlags = MOVIE_OPTION_SOUND | MOVIE_OPTION_SINGLE_STEP;
    // Fewer frames than the ring holds: all are loaded at once.
    ASSERT_EQ(Open(movie.File, config), 0);
    EXPECT_EQ(Player->Config.OptionFlags & MOVIE_OPTION_SOUND, 0);
    // A limit has to lie between 1 and the number of frames, here 3. Zero and 4 are refused; with
    // a limit of 2 frames 0 and 1 are played.
    EXPECT_EQ(Player->Set_Frame_Limit(0), -1);
    EXPECT_EQ(Player->Set_Frame_Limit(4), -1);
    EXPECT_EQ(Player->Set_Frame_Limit(2), 3);
    EXPECT_EQ(Player->Play(0), -1);
    EXPECT_EQ(SeenHere.Drawn, (std::vector<int32_t>{0, 1}));
    MovieInfo info;
    Player->Get_Info(&info);
    EXPECT_EQ(info.FrameCount, 3);
    EXPECT_EQ(info.Width, 16);
    EXPECT_NE(info.Image, nullptr);
    // Without a config to fill in, the call still returns the size of one.
    EXPECT_EQ(MoviePlayer::Default_Config(nullptr), int32_t(sizeof(MovieConfig)));
}

// Flat frames need no codebook: packing the empty one must still give a movie.
TEST_F(MovieTest, FlatRepeatedFramesNeedNoCodebook)
{
    for (const bool partial : {false, true}) {
        VqaMovieSpec spec = Basic_Spec(16, 8, 2, 4);
        spec.CodebookParts = 2;
        spec.PartialCodebooks = partial;
        spec.CompressCodebooks = spec.CompressPalettes = spec.CompressPointers = true;
        // One colour throughout lets each block be stored as a solid one, which takes no codebook
        // entry.
        for (Bytes& frame : spec.Frames) frame.assign(frame.size(), 37);
        VqaMovie movie;
        std::string error;
        ASSERT_TRUE(Make_Vqa_Movie(spec, movie, error)) << error;
        EXPECT_EQ(movie.LargestCodebook, 0);
        MovieConfig config = Buffer_Config(16, 8);
        config.OptionFlags = MOVIE_OPTION_SINGLE_STEP;
        ASSERT_EQ(Open(movie.File, config), 0);
        EXPECT_EQ(Player->Play(0), -1);
        ASSERT_EQ(SeenHere.Images.size(), 4u) << "partial " << partial;
        for (const Bytes& image : SeenHere.Images) EXPECT_EQ(image, spec.Frames[0]);
        MoviePlayer::Destroy(Player);
        // Clearing the pointer makes Open create a new player for the next round and keeps
        // TearDown from destroying this one twice.
        Player = nullptr;
        SeenHere.Images.clear();
        SeenHere.Drawn.clear();
    }
}

TEST_F(MovieTest, DrawerCallbackStopsPlayback)
{
    VqaMovieSpec spec = Basic_Spec(16, 8, 2, 20);
    VqaMovie movie;
    std::string error;
    ASSERT_TRUE(Make_Vqa_Movie(spec, movie, error)) << error;
    MovieConfig config = Buffer_Config(16, 8);
    config.OptionFlags = MOVIE_OPTION_SINGLE_STEP;
    // Frames 0 to 4 are drawn, five in all, because the frame that asks for the stop has been
    // recorded by then. The stop lasts: a further Play does not go on.
    SeenHere.StopAt = 4;
    ASSERT_EQ(Open(movie.File, config), 0);
    EXPECT_EQ(Player->Play(0), -1);
    EXPECT_EQ(SeenHere.Drawn.size(), 5u);
    EXPECT_EQ(Player->Play(1), -1);
}

// A movie built chunk by chunk, for damaged files.
struct RawMovie {
    Bytes Header = Bytes(42, 0);
    Bytes Body;
    // Fills in the fields of a sound movie, leaving the sound flag and format at zero: version 2,
    // blocks of 4 x 2, 15 frames a second, one codebook part. The largest codebook, counted in
    // entries, decides how big the player makes its codebook buffer.
    RawMovie(int32_t width, int32_t height, int32_t frames, int32_t largest)
    {
        Put_LE16(&Header[0], 2);
        Put_LE16(&Header[4], uint16_t(frames));
        Put_LE16(&Header[6], uint16_t(width));
        Put_LE16(&Header[8], uint16_t(height));
        Header[10] = 4;
        Header[11] = 2;
        Header[12] = 15;
        Header[13] = 1;
        Put_LE16(&Header[16], uint16_t(largest));
    }
    // Appends a chunk whose stated length may differ from its data. 0xFFFFFFFF stands for the
    // data's own size and so cannot itself be stated. The length is written high byte first, and
    // odd data takes a zero that the length leaves out.
    void Chunk(const char* id, const Bytes& data, uint32_t length = 0xFFFFFFFF)
    {
        Body.insert(Body.end(), id, id + 4);
        const uint32_t stated = length == 0xFFFFFFFF ? uint32_t(data.size()) : length;
        for (int shift = 24; shift >= 0; shift -= 8) Body.push_back(uint8_t(stated >> shift));
        Body.insert(Body.end(), data.begin(), data.end());
        if (data.size() & 1) Body.push_back(0);
    }
    // Puts the header, a table of zero frame offsets and the chunks together. The outer length is
    // a fixed 256, whatever follows. A header length below 42 cuts the header and one above pads
    // it with zeros. The table's length is written in one byte, which holds up to 63 frames.
    Bytes File(size_t header_length = 42) const
    {
        Bytes file = {'F', 'O', 'R', 'M', 0,   0,   1, 0, 'Q', 'V',
                      'Q', 'A', 'V', 'Q', 'H', 'D', 0, 0, 0,   uint8_t(header_length)};
        file.insert(file.end(), Header.begin(), Header.begin() + long(std::min<size_t>(header_length, 42)));
        file.resize(file.size() + (header_length > 42 ? header_length - 42 : 0), 0);
        const uint16_t frames = Get_LE16(&Header[4]);
        const char finf[] = {'F', 'I', 'N', 'F', 0, 0, 0, char(frames * 4)};
        file.insert(file.end(), finf, finf + 8);
        file.resize(file.size() + size_t(frames) * 4, 0);
        file.insert(file.end(), Body.begin(), Body.end());
        return file;
    }
};

TEST_F(MovieTest, DamagedHeadersAreNotMovies)
{
    MovieConfig config = Buffer_Config(16, 8);
    // The undamaged movie has to open first. Otherwise each refusal below could have some other
    // cause than the byte changed.
    RawMovie good(16, 8, 1, 1);
    good.Chunk("CBF0", Bytes(8, 1));
    good.Chunk("VPT0", Bytes(8, 0));
    ASSERT_EQ(Open(good.File(), config), 0);
    Player->Close();

    struct Damage {
        size_t Offset;
        uint8_t Value;
    };
    // Offsets into the header: version, block size, sizes, rate, parts, frames, sound format.
    const Damage damages[] = {{0, 3},  {0, 0},  {11, 3}, {10, 8}, {6, 0},  {6, 6},  {8, 3},
                              {12, 0}, {13, 0}, {4, 0},  {24, 0}, {26, 3}, {27, 12}};
    for (const Damage& damage : damages) {
        RawMovie bad = good;
        bad.Header[damage.Offset] = damage.Value;
        // The sound format counts only when the sound flag is set. The flag is turned on and the
        // two fields not under test get good values, so that one field alone is wrong.
        if (damage.Offset >= 24) {
            Put_LE16(&bad.Header[2], 1);
            if (damage.Offset != 24) Put_LE16(&bad.Header[24], 22050);
            if (damage.Offset != 26) bad.Header[26] = 1;
            if (damage.Offset != 27) bad.Header[27] = 8;
        }
        EXPECT_EQ(Open(bad.File(), config), MOVIE_NOT_MOVIE) << "offset " << damage.Offset;
    }
    EXPECT_EQ(Open(good.File(40), config), MOVIE_NOT_MOVIE);
    Bytes file = good.File();
    file[8] = 'X';
    EXPECT_EQ(Open(file, config), MOVIE_NOT_MOVIE);
    file = good.File();
    file[4] = file[5] = file[6] = file[7] = 0;
    EXPECT_EQ(Open(file, config), MOVIE_NOT_MOVIE);
    EXPECT_EQ(Open(Bytes(30, 0), config), MOVIE_NOT_MOVIE);
    EXPECT_EQ(Player->Open("NONE.VQA", &config), MOVIE_NO_FILE);
    file = good.File();
    // The bytes before the header take 20 and the header 42, so the cut falls two bytes before its
    // end. A file that breaks off is a read error, not a file of another kind.
    file.resize(60);
    EXPECT_EQ(Open(file, config), MOVIE_READ_ERROR);

    MovieConfig none = config;
    none.FrameBuffers = 0;
    EXPECT_EQ(Open(good.File(), none), MOVIE_NO_MEMORY);
    // Starting again from the good config leaves one buffer count at zero and not both.
    none = config;
    none.CodebookBuffers = 0;
    EXPECT_EQ(Open(good.File(), none), MOVIE_NO_MEMORY);
}

TEST_F(MovieTest, OversizedChunksAreReadErrors)
{
    MovieConfig config = Buffer_Config(16, 8);
    // One entry of 8 bytes and 250 spare, rounded down to a multiple of 4: 258 becomes 256. Each
    // case below is 2 bytes too long, the least excess that stays even and needs no padding.
    const int32_t codebook = (1 * 8 + 250) & ~3;
    struct Case {
        const char* Id;
        size_t Length;
    };
    // Codebook buffer 256 bytes, palette 1,792, pointers (16 / 2 + 256) x 4.
    const Case cases[] = {{"CBF0", size_t(codebook) + 2},
                          {"CBFZ", size_t(codebook) + 2},
                          {"CPL0", 1794},
                          {"CPLZ", 1794},
                          {"VPT0", 1058},
                          {"VPTZ", 1058}};
    for (const Case& c : cases) {
        RawMovie movie(16, 8, 1, 1);
        movie.Chunk(c.Id, Bytes(c.Length, 0x80));
        movie.Chunk("VPT0", Bytes(8, 0));
        EXPECT_EQ(Open(movie.File(), config), MOVIE_READ_ERROR) << c.Id;
    }
    // Codebook pieces: the packed pieces' place would lie before the buffer,
    // or the raw ones would run past it.
    RawMovie pieces(16, 8, 2, 1);
    // Two packed pieces of 100 bytes, reckoned like the eight further down, need 2 x 100 + 100 =
    // 300 bytes, 44 more than the 256 there are. The raw pieces pass the first time and overrun at
    // 200 + 200.
    pieces.Header[13] = 2;
    pieces.Chunk("CBPZ", Bytes(100, 0x80));
    pieces.Chunk("VPT0", Bytes(8, 0));
    EXPECT_EQ(Open(pieces.File(), config), MOVIE_READ_ERROR);
    RawMovie raw_pieces(16, 8, 2, 1);
    raw_pieces.Header[13] = 2;
    raw_pieces.Chunk("CBP0", Bytes(200, 1));
    raw_pieces.Chunk("CBP0", Bytes(200, 1));
    raw_pieces.Chunk("VPT0", Bytes(8, 0));
    EXPECT_EQ(Open(raw_pieces.File(), config), MOVIE_READ_ERROR);
    // A sub-chunk running past its frame form.
    RawMovie form(16, 8, 1, 1);
    Bytes inner = {'V', 'P', 'T', '0', 0, 0, 0, 40};
    // The form holds 16 bytes and the inner chunk's head takes 8 of them, which leaves 8 for the
    // 40 it states.
    inner.resize(16, 0);
    form.Chunk("VQFR", inner);
    EXPECT_EQ(Open(form.File(), config), MOVIE_READ_ERROR);
    // Eight packed pieces of 1,000 bytes go from the codebook's size - 8,100 on.
    RawMovie eight(16, 8, 1, 2000);
    eight.Header[13] = 8;
    eight.Chunk("CBPZ", Bytes(1000, 0x80));
    eight.Chunk("VPT0", Bytes(8, 0));
    ASSERT_EQ(Open(eight.File(), config), 0);
    // The buffer is (2000 x 8 + 250) & ~3 = 16,248 bytes, so the pieces start at 8,148. The place
    // is settled by the first piece, before the others have been read.
    EXPECT_EQ(Player->Data->LoadCodebook->DataOffset, Player->Data->CodebookSize - 8100);
    Player->Close();
    // A codebook past 64 KB fits its buffer, which is not cut to 16 bits.
    RawMovie big(16, 8, 1, 9000);
    big.Chunk("CBF0", Bytes(9000 * 8, 3));
    big.Chunk("VPT0", Bytes(8, 0));
    ASSERT_EQ(Open(big.File(), config), 0);
    // This is 72,248, which would be 6,712 if only 16 bits were kept.
    EXPECT_EQ(Player->Data->CodebookSize, (9000 * 8 + 250) & ~3);
    Player->Close();
    // A stated length near 4 GB.
    RawMovie huge(16, 8, 1, 1);
    // One less than the value that Chunk replaces with the real size. Added to a position in 32
    // bits it would wrap round to a small number and pass a simple range check.
    huge.Chunk("VPT0", Bytes(8, 0), 0xFFFFFFFF - 1);
    EXPECT_EQ(Open(huge.File(), config), MOVIE_READ_ERROR);
}

TEST_F(MovieTest, WildPointersDrawColourZeroAndLongPalettesAreCut)
{
    MovieConfig config = Buffer_Config(16, 2);
    config.OptionFlags = MOVIE_OPTION_SINGLE_STEP;
    // The stated 300 entries leave room for the 259 given, and 0x2005 lies far beyond both.
    RawMovie movie(16, 2, 1, 300);
    Bytes codebook(259 * 8, 0);
    // Entry 0 is one colour, while entry 258 has eight different ones, so that the order of pixels
    // within a block is checked as well.
    for (size_t i = 0; i < 8; ++i) {
        codebook[i] = 0x55;
        codebook[258 * 8 + i] = uint8_t(0x60 + i);
    }
    movie.Chunk("CBF0", codebook);
    // A palette that unpacks to more than 768 bytes.
    Bytes long_palette(1000, 7);
    movie.Chunk("CPLZ", Compress_Block(long_palette.data(), long_palette.size()));
    // Four blocks: entry 0, a solid 0x2A, entry 258, and entry 0x2005 past the codebook.
    movie.Chunk("VPT0", Bytes{0x00, 0x2A, 0x02, 0x05, 0x00, 0x0F, 0x01, 0x20});
    ASSERT_EQ(Open(movie.File(), config), 0);
    EXPECT_EQ(Player->Play(0), -1);
    ASSERT_EQ(SeenHere.Images.size(), 1u);
    const Bytes& image = SeenHere.Images[0];
    // The pointers hold the four low bytes first and then the four high ones: 0x02 with 0x01 is
    // entry 258, and a high byte of 0x0F makes the low one a solid colour. Each block covers 4
    // columns and both rows.
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(image[size_t(y * 16 + x)], 0x55);
            EXPECT_EQ(image[size_t(y * 16 + 4 + x)], 0x2A);
            EXPECT_EQ(image[size_t(y * 16 + 8 + x)], 0x60 + y * 4 + x);
            EXPECT_EQ(image[size_t(y * 16 + 12 + x)], 0);
        }
    }
    ASSERT_EQ(SeenHere.Deferred.size(), 1u);
    EXPECT_EQ(SeenHere.Deferred[0].size(), 768u);
    EXPECT_EQ(Player->Get_Palette_Size(), 768);
}

}  // namespace
