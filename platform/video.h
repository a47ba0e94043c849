// 8-bit video: one display mode, a primary surface that is the screen,
// off-screen surfaces, a 256-entry palette. Surfaces give a pixel address
// and a row pitch only while locked, and can be lost and restored.
// Backends: sdl (the main window, presented from the main thread) and
// headless (all in memory, with switches for tests).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Results of every video call. 0 is success; the reporter of the library
// gives each of the others a sentence.
enum VideoResult : int32_t {
    VIDEO_OK = 0,
    VIDEO_NOT_IMPLEMENTED,
    VIDEO_GENERIC_FAILURE,
    VIDEO_OUT_OF_MEMORY,
    VIDEO_INVALID_ARGUMENT,
    VIDEO_ALREADY_INITIALIZED,
    VIDEO_CANNOT_ATTACH,
    VIDEO_CANNOT_DETACH,
    VIDEO_CURRENTLY_NOT_AVAILABLE,
    VIDEO_EXCEPTION,
    VIDEO_HEIGHT_ALIGN,
    VIDEO_INCOMPATIBLE_PRIMARY,
    VIDEO_INVALID_CAPS,
    VIDEO_INVALID_CLIP_LIST,
    VIDEO_INVALID_MODE,
    VIDEO_INVALID_OBJECT,
    VIDEO_INVALID_PIXEL_FORMAT,
    VIDEO_INVALID_RECT,
    VIDEO_LOCKED_SURFACES,
    VIDEO_NO_3D,
    VIDEO_NO_ALPHA_HW,
    VIDEO_NO_CLIP_LIST,
    VIDEO_NO_COLOR_CONVERSION_HW,
    VIDEO_NO_COOPERATIVE_LEVEL,
    VIDEO_NO_COLOR_KEY,
    VIDEO_NO_COLOR_KEY_HW,
    VIDEO_NO_DISPLAY_SUPPORT,
    VIDEO_NO_EXCLUSIVE_MODE,
    VIDEO_NO_FLIP_HW,
    VIDEO_NO_GDI,
    VIDEO_NO_MIRROR_HW,
    VIDEO_NOT_FOUND,
    VIDEO_NO_OVERLAY_HW,
    VIDEO_NO_RASTER_OP_HW,
    VIDEO_NO_ROTATION_HW,
    VIDEO_NO_STRETCH_HW,
    VIDEO_NOT_4BIT_COLOR,
    VIDEO_NOT_4BIT_COLOR_INDEX,
    VIDEO_NOT_8BIT_COLOR,
    VIDEO_NO_TEXTURE_HW,
    VIDEO_NO_VSYNC_HW,
    VIDEO_NO_ZBUFFER_HW,
    VIDEO_NO_Z_OVERLAY_HW,
    VIDEO_OUT_OF_CAPS,
    VIDEO_OUT_OF_VIDEO_MEMORY,
    VIDEO_OVERLAY_CANT_CLIP,
    VIDEO_OVERLAY_ONE_COLOR_KEY,
    VIDEO_PALETTE_BUSY,
    VIDEO_COLOR_KEY_NOT_SET,
    VIDEO_SURFACE_ALREADY_ATTACHED,
    VIDEO_SURFACE_ALREADY_DEPENDENT,
    VIDEO_SURFACE_BUSY,
    VIDEO_CANT_LOCK_SURFACE,
    VIDEO_SURFACE_OBSCURED,
    VIDEO_SURFACE_LOST,
    VIDEO_SURFACE_NOT_ATTACHED,
    VIDEO_TOO_BIG_HEIGHT,
    VIDEO_TOO_BIG_SIZE,
    VIDEO_TOO_BIG_WIDTH,
    VIDEO_UNSUPPORTED_FORMAT,
    VIDEO_UNSUPPORTED_MASK,
    VIDEO_VERTICAL_BLANK_IN_PROGRESS,
    VIDEO_STILL_DRAWING,
    VIDEO_X_ALIGN,
    VIDEO_INVALID_DRIVER_ID,
    VIDEO_DISPLAY_ALREADY_CREATED,
    VIDEO_NO_DISPLAY_HW,
    VIDEO_PRIMARY_ALREADY_EXISTS,
    VIDEO_NO_EMULATION,
    VIDEO_REGION_TOO_SMALL,
    VIDEO_CLIPPER_USES_WINDOW,
    VIDEO_NO_CLIPPER_ATTACHED,
    VIDEO_NO_WINDOW,
    VIDEO_WINDOW_SUBCLASSED,
    VIDEO_WINDOW_ALREADY_SET,
    VIDEO_NO_PALETTE_ATTACHED,
    VIDEO_NO_PALETTE_HW,
    VIDEO_FAST_BLIT_CANT_CLIP,
    VIDEO_NO_BLIT_HW,
    VIDEO_NO_RASTER_OPS_HW,
    VIDEO_OVERLAY_NOT_VISIBLE,
    VIDEO_NO_OVERLAY_DEST,
    VIDEO_INVALID_POSITION,
    VIDEO_NOT_AN_OVERLAY,
    VIDEO_EXCLUSIVE_ALREADY_SET,
    VIDEO_NOT_FLIPPABLE,
    VIDEO_CANT_DUPLICATE,
    VIDEO_NOT_LOCKED,
    VIDEO_CANT_CREATE_DC,
    VIDEO_NO_DC,
    VIDEO_WRONG_MODE,
    VIDEO_IMPLICITLY_CREATED,
    VIDEO_NOT_PALETTIZED,
    VIDEO_INVALID_SURFACE_TYPE,
    VIDEO_RESULT_COUNT
};

// Capability bits of Video_Get_Caps.
enum VideoCaps : uint32_t {
    VIDEO_CAPS_BLIT = 0x01,
    VIDEO_CAPS_BLIT_QUEUE = 0x02,
    VIDEO_CAPS_PALETTE_VSYNC = 0x04,
    VIDEO_CAPS_BANK_SWITCHED = 0x08,
    VIDEO_CAPS_COLOR_FILL = 0x10,
    VIDEO_CAPS_NO_HARDWARE = 0x20,
};

struct VideoSurface;  // opaque

// Rectangles are right- and bottom-exclusive, in surface coordinates.
struct VideoRect {
    int32_t Left, Top, Right, Bottom;
};

// The display object: opened once, closed at shutdown. Opening on the main
// thread makes it the thread that presents.
int32_t Video_Open();
void Video_Close();
bool Video_Is_Open();

// 640 x 400 or 640 x 480 at 8 bits; VIDEO_INVALID_MODE otherwise.
int32_t Video_Set_Mode(int32_t width, int32_t height, int32_t bits);
int32_t Video_Restore_Mode();
int32_t Video_Mode_Width();
int32_t Video_Mode_Height();

// The primary surface is the screen at the mode's size; width and height
// are only read for off-screen surfaces.
int32_t Video_Create_Surface(bool primary, int32_t width, int32_t height, VideoSurface** surface);
int32_t Video_Release_Surface(VideoSurface* surface);
bool Video_In_System_Memory(const VideoSurface* surface);
int32_t Video_Attach_Surface(VideoSurface* primary, VideoSurface* back);

int32_t Video_Lock(VideoSurface* surface, uint8_t** pixels, int32_t* pitch);
int32_t Video_Unlock(VideoSurface* surface);
int32_t Video_Restore(VideoSurface* surface);
bool Video_Is_Lost(const VideoSurface* surface);

// Copies between two surfaces (or inside one); transparent leaves colour 0
// of the source out. Both rectangles have the same size.
int32_t Video_Blit(VideoSurface* destination, const VideoRect& to, VideoSurface* source, const VideoRect& from,
                   bool transparent);
int32_t Video_Fill(VideoSurface* destination, const VideoRect& area, uint8_t colour);
// VIDEO_OK once the last blit to the surface is done, VIDEO_STILL_DRAWING before.
int32_t Video_Blit_Status(VideoSurface* surface);

// 256 entries of red, green, blue with 8-bit components.
int32_t Video_Set_Palette(const uint8_t* rgb);
int32_t Video_Get_Caps(uint32_t* caps, uint32_t* free_video_memory);
int32_t Video_Wait_Vertical_Blank();

// Shows the primary surface through the palette now (main thread only; a
// call from another thread only marks the screen for the next present).
void Video_Present();
// Unlocks, blits and fills of the primary surface and palette changes, on
// any thread, only mark the screen changed. This presents a changed screen,
// on the main thread only; the message pump, the vertical-blank wait and
// the library's waits call it, so a frame costs one present however many
// draws reached the screen.
void Video_Update();

// The page as last shown, 3 bytes a pixel, rows of width x 3 bytes.
bool Video_Shown_Image(std::vector<uint8_t>& rgb, int32_t* width, int32_t* height);
// Writes an RGB picture as PNG; false when the file cannot be written.
bool Write_Png(const std::string& path, const uint8_t* rgb, int32_t width, int32_t height);

// What the calls reached, for tests.
struct VideoCounts {
    int32_t Locks, Unlocks, Restores, Palettes, Blits, Fills, Presents, Captures;
};
const VideoCounts& Video_Counts();

// Switches of the headless backend (defaults are what the sdl backend does).
struct HeadlessVideoSwitches {
    std::vector<std::pair<int32_t, int32_t>> Modes = {{640, 400}, {640, 480}};
    uint32_t FreeVideoMemory = 8u * 1024 * 1024;
    uint32_t Caps = VIDEO_CAPS_BLIT | VIDEO_CAPS_COLOR_FILL;
    int32_t CapsResult = VIDEO_OK;  // answer of Video_Get_Caps
    bool PrimaryInSystemMemory = false;
    bool OffscreenInVideoMemory = true;  // when the free video memory allows
    int32_t PitchPadding = 0;            // bytes added after each row
    bool ForwardOverlapBlits = false;    // a blitter that smears overlapping copies
    bool FailRestore = false;
    int32_t VerticalBlankResult = VIDEO_OK;  // VIDEO_NOT_IMPLEMENTED: a driver without it
    int32_t BlitBusyPolls = 0;               // Video_Blit_Status answers still drawing this often
    int32_t BlitStatusResult = VIDEO_OK;     // then this, for good
    bool FailOpen = false;
};
HeadlessVideoSwitches& Headless_Video_Switches();
// Back to the defaults, counts to 0.
void Reset_Headless_Video();
// Takes every surface's memory away, as when the display is lost.
void Headless_Lose_Surfaces();

}  // namespace platform
