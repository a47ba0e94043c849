/*
 * Runs the single display session: opening the video layer, setting a mode, handing over the
 * palette, waiting on the hardware and closing down again. Enter_Screen_Mode has to succeed first,
 * because the palette, capability and retrace calls return at once while DirectDrawObject is 0,
 * and the palette setters also want a PrimarySurface, which the draw buffers supply. SurfaceList
 * holds the surfaces those buffers create, so that one Restore_All can bring them back after a
 * loss and then send the palette again. Video results that are to be shown go through
 * Report_DD_Result, which looks up a sentence and puts it in a message box.
 */
#include "library/video/ddraw.h"

#include <cstdio>
#include <cstring>
#include <thread>

#include "library/video/drawbuff.h"
#include "library/globals.h"
#include "library/video/palette.h"
#include "platform/msgbox.h"
#include "platform/video.h"

using namespace platform;

SurfaceListClass SurfaceList;

void (*Surface_Restore_Failed_Callback)(int32_t result) = nullptr;
void (*Surfaces_Restored_Callback)() = nullptr;
// Called by the draw buffers when a lock or a release finds the surface lost, just before they
// call Restore_All.
void (*Surface_Lost_Callback)() = nullptr;

int32_t DirectDrawObject = 0;
int32_t DirectDrawPalette = 0;
// Components are stored already widened to 8 bits, so they go to the video layer without another
// shift. The fourth byte of an entry is not written by the palette setters.
uint8_t DirectDrawColours[256][4] = {};
int32_t PaletteAttached = 0;
// Stays 1 unless Test_Overlapped_Blit sees a copy onto itself smear.
int32_t OverlappedBlitsAllowed = 1;
// Cleared the first time the video layer says it cannot wait for the blank; nothing in this code
// sets it back.
int32_t VerticalBlankWaitAllowed = 1;

// Slots start out null, which marks them free. Active starts at 0, so Restore_All does nothing
// until Set_Active has been called with a nonzero flag.
SurfaceListClass::SurfaceListClass() : SurfacesRestored(0), Slots(), Active(0) {}

// Takes the first free slot, holes left by Remove included. A surface already listed is not
// entered twice, which lets Remove stop at its first match. When all 20 slots are taken the
// surface stays unlisted, and Restore_All will not reach it.
void SurfaceListClass::Add(VideoSurface* surface)
{
    if (Contains(surface)) return;
    for (auto& slot : Slots) {
        if (!slot) {
            slot = surface;
            return;
        }
    }
}

// Leaves a null hole instead of closing the gap, so the loops over Slots have to expect empty
// entries anywhere.
void SurfaceListClass::Remove(VideoSurface* surface)
{
    for (auto& slot : Slots) {
        if (slot == surface) {
            slot = nullptr;
            return;
        }
    }
}

// A null argument matches any empty slot and answers 1; Add thereby turns null away.
int32_t SurfaceListClass::Contains(VideoSurface* surface) const
{
    for (auto* slot : Slots) {
        if (slot == surface) return 1;
    }
    return 0;
}

// Restores in slot order and gives up at the first failure. The surfaces before it stay restored,
// but the success callback, the SurfacesRestored flag and the palette are all skipped, so the
// screens do not redraw on a half-restored display.
void SurfaceListClass::Restore_All()
{
    if (!Active) return;
    for (auto* slot : Slots) {
        if (!slot) continue;
        int32_t result = Video_Restore(slot);
        if (result != VIDEO_OK) {
            if (Surface_Restore_Failed_Callback) Surface_Restore_Failed_Callback(result);
            return;
        }
    }
    if (Surfaces_Restored_Callback) Surfaces_Restored_Callback();
    SurfacesRestored = 1;
    // The colours are sent again from the game's 6-bit palette, not from DirectDrawColours.
    Set_DD_Palette(CurrentPalette);
}

// Empties each slot along with the release, so a later Restore_All cannot hand a released surface
// to the video layer.
void SurfaceListClass::Release_All()
{
    for (auto& slot : Slots) {
        if (slot) Video_Release_Surface(slot);
        slot = nullptr;
    }
}

// Answers 1 on success and 0 on failure. Calling it again while the display is open skips
// Video_Open and only changes the mode, with the palette and the overlap test done anew.
int32_t Enter_Screen_Mode(int32_t width, int32_t height, int32_t bits)
{
    if (!DirectDrawObject) {
        int32_t result = Video_Open();
        Report_DD_Result(result, 0);
        if (result != VIDEO_OK) return 0;
        DirectDrawObject = 1;
    }
    // A refused mode closes the display again, so the next attempt starts from Video_Open. This
    // failure is only answered, not shown in a message box.
    if (Video_Set_Mode(width, height, bits) != VIDEO_OK) {
        Video_Close();
        DirectDrawObject = 0;
        return 0;
    }
    if (bits == 8) {
        uint8_t rgb[768];
        // Packs the four-byte entries into the three-byte form the video layer takes: entry 2
        // lands in rgb[6] to rgb[8]. Only 8-bit modes have a palette to hand over.
        for (int i = 0; i < 256; ++i) std::memcpy(&rgb[i * 3], DirectDrawColours[i], 3);
        int32_t result = Video_Set_Palette(rgb);
        Report_DD_Result(result, 0);
        if (result != VIDEO_OK) return 0;
        DirectDrawPalette = 1;
    }
    // Comes after the mode is set because the test creates a video surface of its own.
    Test_Overlapped_Blit();
    return 1;
}

// Finds out whether a surface can be copied onto itself one row lower. With one pixel of 255 at
// the top left, a right copy shows it in rows 0 and 1 only. A copy that works downwards and
// rereads rows it has just written carries it into every row, so finding 255 in row 5 clears the
// flag. If a lock fails, its step is skipped, and without the final read the flag keeps its 1.
void Test_Overlapped_Blit()
{
    OverlappedBlitsAllowed = 1;
    DrawBuffer test(64, 64, uint8_t(GBC_VIDEOMEM));
    // Without a surface there is nothing to test: the flag keeps its 1.
    if (!test.Surface) return;
    if (test.Lock()) {
        test.Clear(0);
        test.Unlock();
    }
    if (test.Lock()) {
        test.Put_Pixel(0, 0, 255);
        test.Unlock();
    }
    // The surface is unlocked by now, as the blit goes through the video layer and not through a
    // pixel pointer. A height of 63 keeps the target, rows 1 to 63, inside the 64 rows.
    if (test.IsDirectDraw) {
        test.Hardware_Blit(test, 0, 0, 0, 1, 64, 63, 0);
    } else if (test.Lock()) {
        test.Blit(test, 0, 0, 0, 1, 64, 63, 0);
        test.Unlock();
    }
    if (test.Lock()) {
        if (test.Get_Pixel(0, 5) == 255) OverlappedBlitsAllowed = 0;
        test.Unlock();
    }
}

// The old mode is restored before the close, while the display object is still there to do it. A
// failure is reported but does not stop the close. Calling it with no display open does nothing.
void Leave_Screen_Mode()
{
    if (!DirectDrawObject) return;
    Report_DD_Result(Video_Restore_Mode(), 0);
    Video_Close();
    DirectDrawObject = 0;
    DirectDrawPalette = 0;
    PaletteAttached = 0;
}

// Answers 0 both when no display is open and when the query fails, so 0 does not prove that the
// memory is full.
uint32_t Get_Free_Video_Memory()
{
    if (!DirectDrawObject) return 0;
    uint32_t free_memory = 0;
    if (Video_Get_Caps(nullptr, &free_memory) != VIDEO_OK) return 0;
    return free_memory;
}

// Lets through only the listed capability bits; 0 can mean no display, a failed query or none of
// those bits.
uint32_t Probe_Video_Hardware()
{
    if (!DirectDrawObject) return 0;
    uint32_t caps = 0;
    int32_t result = Video_Get_Caps(&caps, nullptr);
    if (result != VIDEO_OK) {
        Report_DD_Result(result, 0);
        return 0;
    }
    // The video layer's capability bits are the ones the shell tests.
    return caps & (VIDEO_CAPS_BLIT | VIDEO_CAPS_BLIT_QUEUE | VIDEO_CAPS_PALETTE_VSYNC | VIDEO_CAPS_BANK_SWITCHED |
                   VIDEO_CAPS_COLOR_FILL | VIDEO_CAPS_NO_HARDWARE);
}

// Returns without waiting when the screen is 320 wide, when waiting has been switched off or when
// no display is open.
void Await_Retrace()
{
    if (ScreenWidth == 320 || !VerticalBlankWaitAllowed || !DirectDrawObject) return;
    int32_t result = Video_Wait_Vertical_Blank();
    // Remembered in the flag so that later calls return at once; a message box here would
    // otherwise come up on each frame that waits.
    if (result == VIDEO_NOT_IMPLEMENTED) {
        VerticalBlankWaitAllowed = 0;
        return;
    }
    Report_DD_Result(result, 0);
}

// Polls the primary surface only and yields the thread between polls. A lost surface ends the
// wait, since its blit will not finish.
void Await_Blit()
{
    if (!PrimarySurface) return;
    for (;;) {
        int32_t result = Video_Blit_Status(PrimarySurface);
        if (result == VIDEO_OK || result == VIDEO_SURFACE_LOST) return;
        // Only a blit in progress is worth waiting for; any other answer would never change.
        if (result != VIDEO_STILL_DRAWING) return;
        std::this_thread::yield();
    }
}

// Takes 256 triples of 6-bit components, 768 bytes in all. Without a display or a primary surface
// the call changes nothing, not even DirectDrawColours.
void Set_DD_Palette(const void* palette)
{
    if (!palette || !DirectDrawObject || !PrimarySurface) return;
    const uint8_t* source = static_cast<const uint8_t*>(palette);
    uint8_t rgb[768];
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) {
            // Widens 6 bits to 8: 63 becomes 252. The cast keeps the low byte only, so a component
            // of 64 would come out as 0.
            DirectDrawColours[i][c] = uint8_t(source[i * 3 + c] << 2);
            rgb[i * 3 + c] = DirectDrawColours[i][c];
        }
    }
    PaletteAttached = 1;
    Video_Set_Palette(rgb);
}

// Changes one entry but sends the whole table, as Video_Set_Palette is given all 256 colours at
// once. An index outside 0 to 255 is ignored.
void Set_DD_Palette_Entry(int32_t index, uint8_t red, uint8_t green, uint8_t blue)
{
    if (!DirectDrawObject || !PrimarySurface || index < 0 || index > 255) return;
    DirectDrawColours[index][0] = uint8_t(red << 2);
    DirectDrawColours[index][1] = uint8_t(green << 2);
    DirectDrawColours[index][2] = uint8_t(blue << 2);
    uint8_t rgb[768];
    for (int i = 0; i < 256; ++i) {
        // No shift here: the table already holds 8-bit values, and shifting again would spoil the
        // other 255 entries.
        for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = DirectDrawColours[i][c];
    }
    Video_Set_Palette(rgb);
}

namespace {

struct ResultSentence {
    int32_t Result;
    const char* Sentence;
};

// Searched from the top and the first match wins, so row order does not matter while each code has
// a single row. VIDEO_OK has no row because DD_Result_Sentence answers it before searching.
const ResultSentence Sentences[] = {
    {VIDEO_NOT_IMPLEMENTED, "This operation is not available."},
    {VIDEO_GENERIC_FAILURE, "The request failed for no more particular reason."},
    {VIDEO_OUT_OF_MEMORY, "There is not enough memory left for this request."},
    {VIDEO_INVALID_ARGUMENT, "A value passed with the request is not acceptable."},
    {VIDEO_ALREADY_INITIALIZED, "The display object was set up once already."},
    {VIDEO_CANNOT_ATTACH, "This surface cannot be attached to the one asked for."},
    {VIDEO_CANNOT_DETACH, "This surface cannot be detached from the one asked for."},
    {VIDEO_CURRENTLY_NOT_AVAILABLE, "This is not supported at the moment."},
    {VIDEO_EXCEPTION, "Something went wrong while the request was carried out."},
    {VIDEO_HEIGHT_ALIGN, "The height of the rectangle does not meet the required alignment."},
    {VIDEO_INCOMPATIBLE_PRIMARY, "The primary surface requested does not match the existing one."},
    {VIDEO_INVALID_CAPS, "The capabilities asked for cannot be had."},
    {VIDEO_INVALID_CLIP_LIST, "The clip list given is not supported."},
    {VIDEO_INVALID_MODE, "The display cannot be set to the mode asked for."},
    {VIDEO_INVALID_OBJECT, "The object given is not a valid display object."},
    {VIDEO_INVALID_PIXEL_FORMAT, "The pixel format given is not valid."},
    {VIDEO_INVALID_RECT, "The rectangle given is not valid."},
    {VIDEO_LOCKED_SURFACES, "Surfaces are locked, so this cannot be done now."},
    {VIDEO_NO_3D, "There is no three-dimensional hardware."},
    {VIDEO_NO_ALPHA_HW, "There is no hardware for alpha blending."},
    {VIDEO_NO_CLIP_LIST, "There is no clip list to give."},
    {VIDEO_NO_COLOR_CONVERSION_HW, "There is no hardware to convert colours."},
    {VIDEO_NO_COOPERATIVE_LEVEL, "The display's sharing level has not been set yet."},
    {VIDEO_NO_COLOR_KEY, "This surface has no colour key."},
    {VIDEO_NO_COLOR_KEY_HW, "There is no hardware for colour keys."},
    {VIDEO_NO_DISPLAY_SUPPORT, "This display driver offers no support for the display object."},
    {VIDEO_NO_EXCLUSIVE_MODE, "This needs the exclusive display mode, which is not set."},
    {VIDEO_NO_FLIP_HW, "There is no hardware to flip pages."},
    {VIDEO_NO_GDI, "There is no desktop drawing service."},
    {VIDEO_NO_MIRROR_HW, "There is no hardware to mirror images."},
    {VIDEO_NOT_FOUND, "The item asked for was not found."},
    {VIDEO_NO_OVERLAY_HW, "There is no overlay hardware."},
    {VIDEO_NO_RASTER_OP_HW, "There is no hardware for this raster operation."},
    {VIDEO_NO_ROTATION_HW, "There is no hardware to rotate images."},
    {VIDEO_NO_STRETCH_HW, "There is no hardware to stretch images."},
    {VIDEO_NOT_4BIT_COLOR, "This needs a 4-bit palette surface."},
    {VIDEO_NOT_4BIT_COLOR_INDEX, "This needs a 4-bit surface indexing an 8-bit palette."},
    {VIDEO_NOT_8BIT_COLOR, "This needs an 8-bit surface."},
    {VIDEO_NO_TEXTURE_HW, "There is no texture hardware."},
    {VIDEO_NO_VSYNC_HW, "There is no hardware support for waiting on the vertical blank."},
    {VIDEO_NO_ZBUFFER_HW, "There is no depth buffer hardware."},
    {VIDEO_NO_Z_OVERLAY_HW, "Overlays cannot be ordered by depth on this hardware."},
    {VIDEO_OUT_OF_CAPS, "The hardware needed is in use already."},
    {VIDEO_OUT_OF_VIDEO_MEMORY, "There is not enough memory left for this request."},
    {VIDEO_OVERLAY_CANT_CLIP, "The hardware cannot clip an overlay."},
    {VIDEO_OVERLAY_ONE_COLOR_KEY, "Only one colour key can be active on an overlay."},
    {VIDEO_PALETTE_BUSY, "The palette is locked by another thread."},
    {VIDEO_COLOR_KEY_NOT_SET, "No source colour key has been set."},
    {VIDEO_SURFACE_ALREADY_ATTACHED, "This surface is attached already."},
    {VIDEO_SURFACE_ALREADY_DEPENDENT, "This surface depends on another already."},
    {VIDEO_SURFACE_BUSY, "The surface is locked or in use and cannot be reached now."},
    {VIDEO_CANT_LOCK_SURFACE, "The surface cannot be locked."},
    {VIDEO_SURFACE_OBSCURED, "The surface is covered and cannot be reached."},
    {VIDEO_SURFACE_LOST, "The surface's memory has been taken away; it must be restored before use."},
    {VIDEO_SURFACE_NOT_ATTACHED, "The surface asked for is not attached."},
    {VIDEO_TOO_BIG_HEIGHT, "The height asked for is too large."},
    {VIDEO_TOO_BIG_SIZE, "The width and height asked for are too large together, though each is acceptable."},
    {VIDEO_TOO_BIG_WIDTH, "The width asked for is too large."},
    {VIDEO_UNSUPPORTED_FORMAT, "The pixel format asked for is not supported."},
    {VIDEO_UNSUPPORTED_MASK, "The colour mask asked for is not supported."},
    {VIDEO_VERTICAL_BLANK_IN_PROGRESS, "The vertical blank is under way."},
    {VIDEO_STILL_DRAWING, "A blit to or from this surface has not finished yet."},
    {VIDEO_X_ALIGN, "The rectangle's horizontal position does not meet the required alignment."},
    {VIDEO_INVALID_DRIVER_ID, "The display driver named is not known."},
    {VIDEO_DISPLAY_ALREADY_CREATED, "A display object exists already."},
    {VIDEO_NO_DISPLAY_HW, "There is no display hardware to use."},
    {VIDEO_PRIMARY_ALREADY_EXISTS, "A primary surface exists already."},
    {VIDEO_NO_EMULATION, "There is no software emulation for this."},
    {VIDEO_REGION_TOO_SMALL, "The region given is too small."},
    {VIDEO_CLIPPER_USES_WINDOW, "The clipper follows a window, so its clip list cannot be changed."},
    {VIDEO_NO_CLIPPER_ATTACHED, "No clipper is attached to the surface."},
    {VIDEO_NO_WINDOW, "This needs a window, and none was given."},
    {VIDEO_WINDOW_SUBCLASSED, "The window is held by another display object."},
    {VIDEO_WINDOW_ALREADY_SET, "The window has been set already."},
    {VIDEO_NO_PALETTE_ATTACHED, "No palette is attached to the surface."},
    {VIDEO_NO_PALETTE_HW, "There is no hardware for 16- or 256-colour palettes."},
    {VIDEO_FAST_BLIT_CANT_CLIP, "A fast blit cannot be clipped."},
    {VIDEO_NO_BLIT_HW, "There is no blitter hardware."},
    {VIDEO_NO_RASTER_OPS_HW, "There is no hardware for raster operations."},
    {VIDEO_OVERLAY_NOT_VISIBLE, "The overlay is hidden."},
    {VIDEO_NO_OVERLAY_DEST, "The overlay has no destination."},
    {VIDEO_INVALID_POSITION, "The position given is not valid."},
    {VIDEO_NOT_AN_OVERLAY, "This surface is not an overlay."},
    {VIDEO_EXCLUSIVE_ALREADY_SET, "Another program holds the exclusive display mode."},
    {VIDEO_NOT_FLIPPABLE, "This surface cannot be flipped."},
    {VIDEO_CANT_DUPLICATE, "This surface cannot be duplicated."},
    {VIDEO_NOT_LOCKED, "The surface is not locked, so it cannot be unlocked."},
    {VIDEO_CANT_CREATE_DC, "No drawing context can be made for this surface."},
    {VIDEO_NO_DC, "This surface has no drawing context."},
    {VIDEO_WRONG_MODE, "The surface was made in another display mode and cannot be restored."},
    {VIDEO_IMPLICITLY_CREATED, "This surface was made along with another and cannot be restored alone."},
    {VIDEO_NOT_PALETTIZED, "This surface does not use a palette."},
    {VIDEO_INVALID_SURFACE_TYPE, "This surface is of the wrong kind for the request."},
};

}  // namespace

// The sentences are string literals, so callers neither free them nor copy them to keep them.
const char* DD_Result_Sentence(int32_t result)
{
    if (result == VIDEO_OK) return "Direct Draw request went ok.";
    for (const ResultSentence& row : Sentences) {
        if (row.Result == result) return row.Sentence;
    }
    return nullptr;
}

// Success is silent unless report_success is nonzero; any other result brings up a message box.
void Report_DD_Result(int32_t result, int32_t report_success)
{
    if (result == VIDEO_OK && !report_success) return;
    const char* sentence = DD_Result_Sentence(result);
    char unknown[64];
    if (!sentence) {
        // Only the low 16 bits are shown: a result of 0x80004001 prints as 16385. The text sits in
        // a local buffer, so it is valid only until this function returns.
        std::snprintf(unknown, sizeof(unknown), "Unrecognised Direct Draw result code: %d", int(result & 0xFFFF));
        sentence = unknown;
    }
    Message_Box(sentence, "Note", MessageIcon::Warning);
}
