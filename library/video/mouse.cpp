/*
 * Keeps a cursor image on the screen view port by saving the pixels under it, drawing over them
 * and putting them back before it moves. HideCount decides whether it shows: hides raise it, shows
 * lower it, and the image is drawn when it comes down to 0. Process_Mouse follows the mouse from
 * the timer, while the main thread's operations raise BusyCount so that ticks leave the saved
 * position and background alone. Paint_Cursor and Remove_Cursor serve a page that is copied to the
 * screen later. The free functions forward to the object in Mouse.
 */
#include "library/video/mouse.h"

#include <atomic>
#include <cstring>

#include "library/globals.h"
#include "library/video/shape.h"
#include "platform/system.h"
#include "platform/timer.h"
#include "platform/window.h"

MouseCursor* Mouse = nullptr;

namespace {

void Freeze_Hook(DrawBuffer* buffer)
{
    if (Mouse) Mouse->Block(buffer);
}

void Thaw_Hook(DrawBuffer* buffer)
{
    if (Mouse) Mouse->Unblock(buffer);
}

bool Inside(const MouseCursor& cursor, int32_t x, int32_t y)
{
    return x >= cursor.RegionLeft && x <= cursor.RegionRight && y >= cursor.RegionTop && y <= cursor.RegionBottom;
}

// The part of the image rectangle at (x - hot x, y - hot y) that lies in the
// view port: its view position, where it starts in an image-wide buffer, its size.
struct Clipped {
    int32_t X, Y, Offset, Width, Height;
};

// A 16 x 16 image with hot spot (4, 4) at (1, 2) starts at (-3, -2). The cut leaves 13 x 14 pixels
// at view position (0, 0), and Offset is 2 x 16 + 3 = 35, the first visible pixel in the buffer.
// On false, out is left unset.
bool Clip(const MouseCursor& cursor, const ViewPort& view, int32_t x, int32_t y, int32_t hot_x, int32_t hot_y,
          Clipped& out)
{
    const int64_t left = int64_t(x) - hot_x, top = int64_t(y) - hot_y;
    const int64_t right = left + cursor.ImageWidth, bottom = top + cursor.ImageHeight;
    const int64_t cut_left = left < 0 ? 0 : left, cut_top = top < 0 ? 0 : top;
    const int64_t cut_right = right > view.Width ? view.Width : right;
    const int64_t cut_bottom = bottom > view.Height ? view.Height : bottom;
    if (cut_right <= cut_left || cut_bottom <= cut_top || !view.Offset) return false;
    out.X = int32_t(cut_left);
    out.Y = int32_t(cut_top);
    out.Offset = int32_t((cut_top - top) * cursor.ImageWidth + (cut_left - left));
    out.Width = int32_t(cut_right - cut_left);
    out.Height = int32_t(cut_bottom - cut_top);
    return true;
}

}  // namespace

// HideCount starts at 1, so nothing is drawn until the first Show_Cursor. The timer is started
// after the buffers and TimerView are set up, because a tick may come at once on another thread.
MouseCursor::MouseCursor(ViewPort* screen, int32_t max_width, int32_t max_height, uint32_t period_ms)
{
    if (max_width < 0) max_width = 0;
    if (max_height < 0) max_height = 0;
    MaxWidth = max_width;
    MaxHeight = max_height;
    const int32_t size = max_width * max_height;
    Image = static_cast<uint8_t*>(Alloc_Block(size, MEM_CLEAR));
    Background = static_cast<uint8_t*>(Alloc_Block(size, MEM_CLEAR));
    AltBackground = static_cast<uint8_t*>(Alloc_Block(size, MEM_CLEAR));
    Screen = screen;
    if (screen && screen->Owner) {
        ScreenOwner = screen->Owner;
        TimerView.Attach(ScreenOwner, screen->XPos, screen->YPos, screen->Width, screen->Height);
    }
    Mouse = this;
    CursorHooks = {Freeze_Hook, Thaw_Hook};
    TimerId = platform::Start_Periodic_Timer(period_ms, Timer_Callback, this);
    Clip_Cursor();
}

MouseCursor::~MouseCursor()
{
    // The count stays raised after the section is left, so a tick that still gets in while the
    // timer is being stopped finds the cursor busy and draws nothing.
    Section.Enter();
    ++BusyCount;
    Section.Leave();
    // The timer thread is gone before anything it reads is.
    platform::Kill_Periodic_Timer(TimerId);
    TimerId = 0;
    Free_Block(Image);
    Free_Block(Background);
    Free_Block(AltBackground);
    Image = Background = AltBackground = nullptr;
    // A cursor constructed later may have taken over Mouse and the hooks; they are then left to
    // it.
    if (Mouse == this) {
        Mouse = nullptr;
        CursorHooks = {nullptr, nullptr};
    }
    Unclip_Cursor();
}

void MouseCursor::Clip_Cursor()
{
    if (Screen) platform::Clip_Cursor(Screen->Width, Screen->Height);
}

void MouseCursor::Unclip_Cursor()
{
    platform::Clip_Cursor(0, 0);
}

void* MouseCursor::Set_Cursor(int32_t hot_x, int32_t hot_y, void* shape)
{
    if (!shape || shape == CurrentShape) return shape;
    Busy busy(*this);
    // The old image has to come off the screen first: putting its background back needs the old
    // size and hot spot, which decoding replaces. Show_Cursor then lowers the count again, so a
    // cursor that was hidden before stays hidden.
    Hide_Cursor();
    void* previous = Decode_Mouse_Shape(this, hot_x, hot_y, shape);
    Show_Cursor();
    return previous;
}

void MouseCursor::Hide_On(ViewPort& view)
{
    // A hide on top of another hide is just counted. The saved position is unset when both parts
    // are -1; a single -1 is a real place.
    if (HideCount == 0 && (SavedX != -1 || SavedY != -1) && view.Lock()) {
        Copy_Mouse_Background(this, view, Background, SavedX, SavedY, HotX, HotY, 0);
        view.Unlock();
    }
    SavedX = SavedY = -1;
    ++HideCount;
}

void MouseCursor::Show_On(ViewPort& view, int32_t x, int32_t y)
{
    if (HideCount == 0) return;
    if (--HideCount != 0) return;
    // Without the lock nothing was saved: the position stays unset so that
    // no hide puts back pixels that were never taken.
    if (!view.Lock()) return;
    // The pixels are saved before the image goes over them; the other way round, the cursor itself
    // would be put back later.
    Copy_Mouse_Background(this, view, Background, x, y, HotX, HotY, 1);
    Draw_Mouse_Image(this, view, x, y);
    SavedX = x;
    SavedY = y;
    view.Unlock();
}

void MouseCursor::Raw_Hide_Cursor()
{
    platform::CriticalSection::Hold hold(Section);
    if (Screen) {
        Hide_On(*Screen);
    } else {
        SavedX = SavedY = -1;
        ++HideCount;
    }
}

void MouseCursor::Raw_Show_Cursor(int32_t x, int32_t y)
{
    platform::CriticalSection::Hold hold(Section);
    if (Screen) {
        Show_On(*Screen, x, y);
    } else if (HideCount > 0) {
        --HideCount;
    }
}

void MouseCursor::Hide_Cursor()
{
    Busy busy(*this);
    Raw_Hide_Cursor();
}

void MouseCursor::Show_Cursor()
{
    Busy busy(*this);
    int32_t x = 0, y = 0;
    Get_Position(&x, &y);
    Raw_Show_Cursor(x, y);
}

void MouseCursor::Hide_Cursor_In_Rect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    Busy busy(*this);
    const int32_t width = Screen ? Screen->Width : 0, height = Screen ? Screen->Height : 0;
    // The rectangle grows into the range of hot spot positions whose image could touch it. With an
    // image 16 wide and hot x 4, columns 100 to 200 become 88 to 204.
    left -= ImageWidth - HotX;
    top -= ImageHeight - HotY;
    right += HotX;
    bottom += HotY;
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right > width) right = width;
    if (bottom > height) bottom = height;
    if (RegionNesting == 0) {
        RegionLeft = left;
        RegionTop = top;
        RegionRight = right;
        RegionBottom = bottom;
    } else {
        if (left < RegionLeft) RegionLeft = left;
        if (top < RegionTop) RegionTop = top;
        if (right > RegionRight) RegionRight = right;
        if (bottom > RegionBottom) RegionBottom = bottom;
    }
    // Bit 1 marks one hide that Show_Cursor_After_Rect has to undo, so a cursor the region has
    // already hidden is not hidden a second time.
    if (!(RegionFlags & 2) && (SavedX != -1 || SavedY != -1) && Inside(*this, SavedX, SavedY)) {
        Raw_Hide_Cursor();
        RegionFlags |= 2;
    }
    if (RegionNesting < 255) ++RegionNesting;
    RegionFlags |= 1;
}

void MouseCursor::Show_Cursor_After_Rect()
{
    Busy busy(*this);
    if (RegionNesting == 0) return;
    if (--RegionNesting != 0) return;
    if (RegionFlags & 2) Show_Cursor();
    RegionFlags = 0;
}

void MouseCursor::Paint_Cursor(ViewPort& page)
{
    Busy busy(*this);
    if (HideCount != 0) return;
    int32_t x = 0, y = 0;
    Get_Position(&x, &y);
    if ((RegionFlags & 1) && Inside(*this, x, y)) {
        Hide_Cursor();
        RegionFlags |= 2;
        return;
    }
    // From here until Remove_Cursor clears it the timer leaves the cursor alone, since the screen
    // gets its cursor from the page.
    DrawnElsewhere = 1;
    if (!page.Lock()) return;
    Copy_Mouse_Background(this, page, AltBackground, x, y, HotX, HotY, 1);
    // Both copies are needed: AltBackground cleans the page in Remove_Cursor, Background cleans
    // the screen in the next hide.
    std::memcpy(Background, AltBackground, size_t(MaxWidth) * MaxHeight);
    Draw_Mouse_Image(this, page, x, y);
    AltX = x;
    AltY = y;
    // The hot spot is kept with the position because Set_Cursor may change HotX and HotY before
    // the page is cleaned.
    AltHotX = HotX;
    AltHotY = HotY;
    // Once the page is copied to the screen the cursor is there, on this background.
    SavedX = x;
    SavedY = y;
    page.Unlock();
}

void MouseCursor::Remove_Cursor(ViewPort& page, int32_t forced)
{
    Busy busy(*this);
    if (forced && AltX == -1 && AltY == -1) return;
    if (forced) {
        if (page.Lock()) {
            Copy_Mouse_Background(this, page, AltBackground, AltX, AltY, AltHotX, AltHotY, 0);
            page.Unlock();
        }
        AltX = AltY = -1;
    }
    // Lets the timer draw again. With forced 0 this is all that happens, and the page keeps its
    // cursor.
    DrawnElsewhere = 0;
}

void MouseCursor::Process_Mouse()
{
    // The main thread holds the section through every cursor operation:
    // rather than wait for it, this tick is let go.
    if (!Section.Try_Enter()) return;
    if (Screen && HideCount <= 0 && BusyCount == 0 && !DrawnElsewhere && GameInFocus && TimerView.LockCount == 0) {
        int32_t x = 0, y = 0;
        Get_Position(&x, &y);
        // The lock is held across both calls, so taking the cursor off and drawing it again happen
        // as one step. A show that could not lock earlier left the position at (-1, -1), and this
        // comparison gets it drawn now.
        if ((x != SavedX || y != SavedY) && TimerView.Lock()) {
            Hide_On(TimerView);
            if ((RegionFlags & 1) && Inside(*this, x, y)) {
                // The hide just taken is kept, so later ticks skip the cursor, even once the mouse
                // has left the region. Show_Cursor_After_Rect gives the hide back.
                RegionFlags |= 2;
            } else {
                Show_On(TimerView, x, y);
            }
            TimerView.Unlock();
        }
    }
    Section.Leave();
}

void MouseCursor::Timer_Callback(void* user)
{
    // A tick that comes while another is still running is dropped. The flag is shared by the whole
    // class, not held per cursor.
    static std::atomic_flag running = ATOMIC_FLAG_INIT;
    if (!user || running.test_and_set()) return;
    static_cast<MouseCursor*>(user)->Process_Mouse();
    running.clear();
}

int32_t MouseCursor::Cursor_State()
{
    platform::CriticalSection::Hold hold(Section);
    return HideCount;
}

int32_t MouseCursor::Cursor_X()
{
    int32_t x = 0;
    Get_Position(&x, nullptr);
    return x;
}

int32_t MouseCursor::Cursor_Y()
{
    int32_t y = 0;
    Get_Position(nullptr, &y);
    return y;
}

void MouseCursor::Get_Position(int32_t* x, int32_t* y)
{
    int px = 0, py = 0;
    platform::Get_Cursor_Position(&px, &py);
    if (x) *x = px;
    if (y) *y = py;
}

void MouseCursor::Block(DrawBuffer* buffer)
{
    if (buffer && buffer == ScreenOwner) Section.Enter();
}

void MouseCursor::Unblock(DrawBuffer* buffer)
{
    if (buffer && buffer == ScreenOwner) Section.Leave();
}

void Hide_Cursor()
{
    if (Mouse) Mouse->Hide_Cursor();
}

void Show_Cursor()
{
    if (Mouse) Mouse->Show_Cursor();
}

void Hide_Cursor_In_Rect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (Mouse) Mouse->Hide_Cursor_In_Rect(left, top, right, bottom);
}

void Show_Cursor_After_Rect()
{
    if (Mouse) Mouse->Show_Cursor_After_Rect();
}

int32_t Cursor_State()
{
    // Without a cursor the answer is 0, the same as for one that is shown.
    return Mouse ? Mouse->Cursor_State() : 0;
}

void* Set_Cursor_Image(int32_t hot_x, int32_t hot_y, void* shape)
{
    return Mouse ? Mouse->Set_Cursor(hot_x, hot_y, shape) : nullptr;
}

int32_t Cursor_X()
{
    return Mouse ? Mouse->Cursor_X() : 0;
}
int32_t Cursor_Y()
{
    return Mouse ? Mouse->Cursor_Y() : 0;
}

void Copy_Mouse_Background(MouseCursor* cursor, ViewPort& view, uint8_t* buffer, int32_t x, int32_t y, int32_t hot_x,
                           int32_t hot_y, int32_t direction)
{
    Clipped area;
    if (!cursor || !buffer || !Clip(*cursor, view, x, y, hot_x, hot_y, area)) return;
    const int32_t stride = view.Stride();
    for (int32_t row = 0; row < area.Height; ++row) {
        uint8_t* screen = view.Offset + int64_t(area.Y + row) * stride + area.X;
        // Buffer rows are ImageWidth apart, not MaxWidth, so saving and putting back match only
        // with the same image size, hot spot and position.
        uint8_t* saved = buffer + area.Offset + row * cursor->ImageWidth;
        if (direction) {
            std::memcpy(saved, screen, size_t(area.Width));
        } else {
            std::memcpy(screen, saved, size_t(area.Width));
        }
    }
}

void Draw_Mouse_Image(MouseCursor* cursor, ViewPort& view, int32_t x, int32_t y)
{
    Clipped area;
    if (!cursor || !cursor->Image || !Clip(*cursor, view, x, y, cursor->HotX, cursor->HotY, area)) return;
    const int32_t stride = view.Stride();
    for (int32_t row = 0; row < area.Height; ++row) {
        uint8_t* screen = view.Offset + int64_t(area.Y + row) * stride + area.X;
        const uint8_t* image = cursor->Image + area.Offset + row * cursor->ImageWidth;
        for (int32_t column = 0; column < area.Width; ++column) {
            if (image[column]) screen[column] = image[column];
        }
    }
}

void* Decode_Mouse_Shape(MouseCursor* cursor, int32_t hot_x, int32_t hot_y, void* shape)
{
    if (!cursor) return nullptr;
    void* previous = cursor->CurrentShape;
    cursor->CurrentShape = shape;
    const int32_t size = cursor->MaxWidth * cursor->MaxHeight;
    // Decoding goes to a scratch block, because Expand_Set_Shape may have written part of the
    // image before it finds damage. Image, size and hot spot change together, on result 1 only. A
    // shape that is too large, or a lack of memory, gives 0 and no message.
    uint8_t* image = static_cast<uint8_t*>(Alloc_Block(size, MEM_NORMAL));
    int32_t width = 0, height = 0;
    const int32_t result = image && cursor->Image
                               ? Expand_Set_Shape(shape, image, cursor->MaxWidth, cursor->MaxHeight, &width, &height)
                               : 0;
    if (result < 0) platform::Debug_Output("Mouse shape damaged: the cursor keeps its image\n");
    if (result == 1) {
        std::memcpy(cursor->Image, image, size_t(width) * height);
        cursor->ImageWidth = width;
        cursor->ImageHeight = height;
        cursor->HotX = hot_x;
        cursor->HotY = hot_y;
    }
    Free_Block(image);
    return previous;
}
