// The mouse cursor the program draws itself: an image from a shape set,
// drawn on the screen view port from a timer thread whenever the mouse
// moves, with the pixels under it saved and put back. The main thread hides
// and shows it around its own drawing.
//
// Both threads draw only while holding the cursor's critical section, the
// one the screen's buffer takes around its lock bookkeeping: every
// main-thread operation holds it throughout, and the timer thread only tries
// it and lets a tick go by while the main thread has it.
#pragma once

#include <cstdint>

#include "library/memory.h"
#include "library/video/drawbuff.h"
#include "platform/lock.h"

class MouseCursor : public BlockAllocated {
public:
    // period_ms: how often the timer thread looks at the mouse.
    MouseCursor(ViewPort* screen, int32_t max_width, int32_t max_height, uint32_t period_ms = 16);
    ~MouseCursor();
    MouseCursor(const MouseCursor&) = delete;
    MouseCursor& operator=(const MouseCursor&) = delete;

    void Clip_Cursor();
    void Unclip_Cursor();
    void* Set_Cursor(int32_t hot_x, int32_t hot_y, void* shape);
    void Raw_Hide_Cursor();
    void Hide_Cursor();
    void Raw_Show_Cursor(int32_t x, int32_t y);
    void Show_Cursor();
    void Hide_Cursor_In_Rect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void Show_Cursor_After_Rect();
    void Paint_Cursor(ViewPort& page);
    void Remove_Cursor(ViewPort& page, int32_t forced);
    void Process_Mouse();
    static void Timer_Callback(void* user);
    int32_t Cursor_State();
    int32_t Cursor_X();
    int32_t Cursor_Y();
    void Get_Position(int32_t* x, int32_t* y);
    void Block(DrawBuffer* buffer);
    void Unblock(DrawBuffer* buffer);

    uint8_t* Image = nullptr;
    int32_t HotX = 0;
    int32_t HotY = 0;
    int32_t ImageWidth = 0;
    int32_t ImageHeight = 0;
    uint8_t* Background = nullptr;
    int32_t SavedX = -1;
    int32_t SavedY = -1;
    int32_t MaxWidth = 0;
    int32_t MaxHeight = 0;
    int32_t RegionLeft = 0;
    int32_t RegionTop = 0;
    int32_t RegionRight = 0;
    int32_t RegionBottom = 0;
    uint8_t RegionFlags = 0;  // bit 0 a region is in force, bit 1 it hid the cursor
    uint8_t RegionNesting = 0;
    ViewPort* Screen = nullptr;
    void* CurrentShape = nullptr;
    int32_t BusyCount = 0;
    int32_t HideCount = 1;
    uint8_t* AltBackground = nullptr;
    int32_t AltX = -1;
    int32_t AltY = -1;
    int32_t AltHotX = 0;
    int32_t AltHotY = 0;
    int32_t DrawnElsewhere = 0;
    platform::CriticalSection Section;
    uint32_t TimerId = 0;

private:
    // The main thread's cursor operations: the section held, the busy count raised.
    class Busy {
    public:
        explicit Busy(MouseCursor& cursor) : Cursor(cursor)
        {
            Cursor.Section.Enter();
            ++Cursor.BusyCount;
        }
        ~Busy()
        {
            --Cursor.BusyCount;
            Cursor.Section.Leave();
        }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        MouseCursor& Cursor;
    };

    void Hide_On(ViewPort& view);
    void Show_On(ViewPort& view, int32_t x, int32_t y);

    DrawBuffer* ScreenOwner = nullptr;  // fixed at construction: the timer thread reads it
    ViewPort TimerView;                 // the timer thread's own view of the screen
};

extern MouseCursor* Mouse;

void Hide_Cursor();
void Show_Cursor();
void Hide_Cursor_In_Rect(int32_t left, int32_t top, int32_t right, int32_t bottom);
void Show_Cursor_After_Rect();
int32_t Cursor_State();
void* Set_Cursor_Image(int32_t hot_x, int32_t hot_y, void* shape);
int32_t Cursor_X();
int32_t Cursor_Y();

// direction 1: view port to buffer; 0: buffer to view port. The view port is locked.
void Copy_Mouse_Background(MouseCursor* cursor, ViewPort& view, uint8_t* buffer, int32_t x, int32_t y, int32_t hot_x,
                           int32_t hot_y, int32_t direction);
void Draw_Mouse_Image(MouseCursor* cursor, ViewPort& view, int32_t x, int32_t y);
// A damaged shape, or one larger than the cursor's maximum, leaves the image as
// it was; the shape becomes the current one all the same.
void* Decode_Mouse_Shape(MouseCursor* cursor, int32_t hot_x, int32_t hot_y, void* shape);
