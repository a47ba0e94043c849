/*
 * Picks the cursor image from a shape set and animates it. Load_Once reads and checks the set;
 * Force_Cursor_Shape then chooses a row of MouseShapes, and Frame_Update steps through that row's
 * frames whenever CursorTimer runs out. CurrentShape and the MOUSE_SMALL flag say what is wanted,
 * while DefaultShape is what Restore_Cursor_Shape goes back to. Without a valid set the calls
 * still keep their state but leave the cursor image alone.
 */
#include "code/interface/mouse.h"

#include <cstdio>
#include <vector>

#include "code/interface/tactical.h"
#include "library/gamefile.h"
#include "library/video/mouse.h"
#include "library/video/shape.h"

// The shape number is the index, so the order of the rows matters. A Rate of 0 means a still
// image, and a negative Small means there is no small version.
const MouseShape MouseShapes[MOUSE_SHAPE_COUNT] = {
    {0, 1, 0, 86, 0, 0},   // normal arrow
    {1, 1, 0, -1, 15, 0},  // scroll north ... north-west
    {2, 1, 0, -1, 29, 0},     {3, 1, 0, -1, 29, 12},   {4, 1, 0, -1, 29, 23},
    {5, 1, 0, -1, 15, 23},    {6, 1, 0, -1, 0, 23},    {7, 1, 0, -1, 0, 13},
    {8, 1, 0, -1, 0, 0},      {130, 1, 0, -1, 15, 0},  // cannot scroll north ... north-west
    {131, 1, 0, -1, 29, 0},   {132, 1, 0, -1, 29, 12}, {133, 1, 0, -1, 29, 23},
    {134, 1, 0, -1, 15, 23},  {135, 1, 0, -1, 0, 23},  {136, 1, 0, -1, 0, 13},
    {137, 1, 0, -1, 0, 0},    {11, 1, 0, 27, 15, 12},  // cannot move
    {10, 1, 0, 26, 15, 12},                            // move
    {119, 3, 4, 148, 15, 12},                          // enter
    {53, 9, 4, -1, 15, 12},                            // deploy
    {12, 6, 4, -1, 15, 12},                            // select
    {18, 8, 4, 140, 15, 12},                           // attack
    {62, 24, 2, -1, 15, 12},                           // sell building
    {154, 24, 2, -1, 15, 12},                          // sell vehicle
    {29, 24, 2, -1, 15, 12},                           // repair
    {126, 1, 0, -1, 15, 12},                           // cannot repair
    {125, 1, 0, -1, 15, 12},                           // cannot sell
    {87, 1, 0, 151, 0, 0},                             // radar
    {103, 16, 2, -1, 15, 12},                          // ion cannon target
    {96, 7, 4, -1, 15, 12},                            // nuclear missile target
    {88, 8, 2, -1, 15, 12},                            // air strike target
    {122, 3, 4, 127, 15, 12},                          // order 15
    {153, 1, 0, 152, 15, 12},                          // guard area
};

// Points into bytes held elsewhere, which must stay in place as long as it is set.
const void* MouseShapeSet = nullptr;

namespace {

// Owns the bytes behind MouseShapeSet when they come from Load_Once.
std::vector<uint8_t> MouseFile;
// Nothing has been shown yet: the first shape asked for is shown whatever it is.
bool ShapeShown = false;

// Every shape's header and body lie inside the file.
bool Whole_Shape_Set(const uint8_t* data, int32_t size)
{
    if (size < 2) return false;
    const int32_t count = data[0] | (data[1] << 8);
    // The set starts with a two-byte count and one four-byte offset per shape: 10 shapes need 2 +
    // 40 = 42 bytes. The sums are done in 64 bits so that a huge offset cannot wrap round and
    // pass.
    if (2 + 4 * int64_t(count) > size) return false;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + 2 + 4 * i;
        const uint32_t offset = uint32_t(entry[0] | (entry[1] << 8) | (entry[2] << 16)) | (uint32_t(entry[3]) << 24);
        // Offsets count from just behind the two-byte count, not from the start of the file.
        const int64_t at = 2 + int64_t(offset);
        // The header must fit before the length inside it can be read.
        if (at + SET_SHAPE_HEADER_SIZE > size) return false;
        const int32_t length = data[at + 6] | (data[at + 7] << 8);
        if (length < SET_SHAPE_HEADER_SIZE || at + length > size) return false;
    }
    return true;
}

void Show_Frame(int frame, int hot_x, int hot_y)
{
    if (!MouseShapeSet) return;
    void* image = Get_Shape_From_Set(const_cast<void*>(MouseShapeSet), frame);
    if (image) Set_Cursor_Image(hot_x, hot_y, image);
}

}  // namespace

void Install_Mouse_Shapes(const void* set, int32_t size)
{
    const uint8_t* data = static_cast<const uint8_t*>(set);
    if (data && !Whole_Shape_Set(data, size)) {
        std::fprintf(stderr, "MOUSE.SHP is damaged; the cursor keeps its image\n");
        data = nullptr;
    }
    MouseShapeSet = data;
    // Makes the next request draw even if it names the current shape, since its image may have
    // changed with the set.
    ShapeShown = false;
}

GameMouse::GameMouse() : MouseFlags(0), CurrentShape(0), DefaultShape(0), AnimCounter(0)
{
    CursorTimer.Start();
}

void GameMouse::Load_Once()
{
    Scroll::Load_Once();
    GameFile file("MOUSE.SHP");
    const int32_t size = file.Exists_Anywhere() ? file.Size() : 0;
    // An empty file or one above 1048576 bytes is passed over, and the shapes in use stay.
    if (size <= 0 || size > (1 << 20)) return;
    // Read beside the shapes in use: a short read leaves them as they were.
    std::vector<uint8_t> data(size_t(size), 0);
    if (file.Read(data.data(), size) != size) return;
    Install_Mouse_Shapes(data.data(), size);
    // Swapping hands over the buffer without moving its bytes, so the pointer just installed
    // remains good. The former buffer is released on return, when nothing points to it.
    if (MouseShapeSet) MouseFile.swap(data);
}

void GameMouse::Clear_Map_State()
{
    Scroll::Clear_Map_State();
    DefaultShape = 0;
    MouseFlags &= uint8_t(~MOUSE_SMALL);
}

// Returns true if the request was taken up, and false for an unknown shape or one already shown in
// that size. Taking it up restarts the animation at the first frame.
bool GameMouse::Force_Cursor_Shape(int shape, bool small)
{
    if (shape < 0 || shape >= MOUSE_SHAPE_COUNT) return false;
    const MouseShape& row = MouseShapes[shape];
    // Done before the comparison below, so asking for a small version that does not exist counts
    // as asking for the normal one.
    if (row.Small < 0) small = false;
    if (ShapeShown && (!MouseShapeSet || (shape == CurrentShape && small == ((MouseFlags & MOUSE_SMALL) != 0)))) {
        return false;
    }
    ShapeShown = true;
    CursorTimer.Set(row.Rate);
    AnimCounter = 0;
    Show_Frame((small ? row.Small : row.First) + AnimCounter / 4, row.HotX, row.HotY);
    CurrentShape = uint8_t(shape);
    MouseFlags = small ? uint8_t(MouseFlags | MOUSE_SMALL) : uint8_t(MouseFlags & ~MOUSE_SMALL);
    return true;
}

void GameMouse::Frame_Update(KeyCode& key, int x, int y)
{
    const MouseShape& row = MouseShapes[CurrentShape < MOUSE_SHAPE_COUNT ? CurrentShape : 0];
    if (row.Rate != 0 && CursorTimer.Time_Left() == 0) {
        // With a Count of 3 the counter runs 0, 1, 2, 0. The test for zero avoids a division by
        // it.
        AnimCounter = row.Count > 0 ? (AnimCounter + 1) % row.Count : 0;
        CursorTimer.Set(row.Rate);
        const bool small = (MouseFlags & MOUSE_SMALL) != 0;
        // Use_Small_Cursor shows the arrow for a shape without a small version; skipping the draw
        // keeps the animation from painting over it.
        if (!small || row.Small >= 0) Show_Frame((small ? row.Small : row.First) + AnimCounter, row.HotX, row.HotY);
    }
    Scroll::Frame_Update(key, x, y);
}

// Changes the size but not CurrentShape, so switching back to normal brings the same shape up
// again.
void GameMouse::Use_Small_Cursor(bool small)
{
    if (small == ((MouseFlags & MOUSE_SMALL) != 0)) return;
    MouseFlags = small ? uint8_t(MouseFlags | MOUSE_SMALL) : uint8_t(MouseFlags & ~MOUSE_SMALL);
    const MouseShape& row = MouseShapes[CurrentShape < MOUSE_SHAPE_COUNT ? CurrentShape : 0];
    if (small && row.Small < 0) {
        Show_Frame(0, MouseShapes[0].HotX, MouseShapes[0].HotY);
    } else {
        Show_Frame((small ? row.Small : row.First) + AnimCounter / 4, row.HotX, row.HotY);
    }
}

void GameMouse::Default_Cursor(int shape, bool small)
{
    // Checked here too because DefaultShape is stored as a byte: 256 would turn into 0.
    if (shape < 0 || shape >= MOUSE_SHAPE_COUNT) return;
    DefaultShape = uint8_t(shape);
    Force_Cursor_Shape(shape, small);
}

void GameMouse::Restore_Cursor_Shape()
{
    // Goes back to the normal size as well, which clears MOUSE_SMALL.
    Force_Cursor_Shape(DefaultShape, false);
}
