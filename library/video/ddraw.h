// The display: the one video mode, the palette object, the list of surfaces
// restored when the display comes back, capability queries and waits.
#pragma once

#include <cstdint>

namespace platform {
struct VideoSurface;
}

class SurfaceListClass {
public:
    enum { SLOTS = 20 };
    SurfaceListClass();

    void Add(platform::VideoSurface* surface);
    void Remove(platform::VideoSurface* surface);
    int32_t Contains(platform::VideoSurface* surface) const;
    void Restore_All();
    void Set_Active(int32_t flag) { Active = flag; }
    void Release_All();

    int32_t SurfacesRestored;  // the screens poll it, clear it and redraw
    // True once after a restore, for the screen that then redraws.
    bool Take_Restored()
    {
        if (!SurfacesRestored) return false;
        SurfacesRestored = 0;
        return true;
    }
    platform::VideoSurface* Slots[SLOTS];
    int32_t Active;
};

extern SurfaceListClass SurfaceList;

// Installed by the shell's main-window set-up; null until then.
extern void (*Surface_Restore_Failed_Callback)(int32_t result);
extern void (*Surfaces_Restored_Callback)();
extern void (*Surface_Lost_Callback)();

extern int32_t DirectDrawObject;           // 1 while the display object is open
extern int32_t DirectDrawPalette;          // 1 once the mode's palette exists
extern uint8_t DirectDrawColours[256][4];  // red, green, blue, flags as last handed over
extern int32_t PaletteAttached;
extern int32_t OverlappedBlitsAllowed;
extern int32_t VerticalBlankWaitAllowed;

int32_t Enter_Screen_Mode(int32_t width, int32_t height, int32_t bits);
void Leave_Screen_Mode();
void Test_Overlapped_Blit();
uint32_t Get_Free_Video_Memory();
uint32_t Probe_Video_Hardware();
void Await_Retrace();
void Await_Blit();
void Set_DD_Palette(const void* palette);
// One entry of the display's palette (6-bit components); the game's own copy
// of the palette stays as it was.
void Set_DD_Palette_Entry(int32_t index, uint8_t red, uint8_t green, uint8_t blue);
void Report_DD_Result(int32_t result, int32_t report_success);
// The sentence Report_DD_Result shows for a result; null for an unknown one.
const char* DD_Result_Sentence(int32_t result);
