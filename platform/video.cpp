// The surface layer both video backends share: surfaces live in memory;
// the sdl backend differs only in where a present goes.
#include "platform/video.h"

#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/config.h"
#include "platform/headless/headless_video.h"
#include "platform/sdl/sdl_video.h"

// Keeps 8-bit surfaces in plain memory and turns the primary one into a shown picture through a
// 768-byte palette. Callers open the display, set a mode, then create surfaces; a primary is
// refused until a mode is set. Unlocks, blits, fills and palette changes that touch the screen go
// through Screen_Changed to Present_Now, which copies the page and palette aside, hands it to the
// window under sdl and may write a PNG. One VideoState, guarded by a recursive mutex, holds the
// surface list, the mode and the last shown page. Surface pointers are checked against that list
// before use.
struct platform::VideoSurface {
    bool Primary = false;
    int32_t Width = 0;
    int32_t Height = 0;
    // Bytes from one row to the next. It may exceed Width, so pixel (x, y) is at y * Pitch + x,
    // not y * Width + x.
    int32_t Pitch = 0;
    std::vector<uint8_t> Pixels;
    bool SystemMemory = false;
    uint32_t VideoBytes = 0;  // taken from the free video memory
    bool Locked = false;
    // Set by Headless_Lose_Surfaces. Locks, blits and fills are refused until Video_Restore clears
    // it.
    bool Lost = false;
    // How many more times Video_Blit_Status answers still drawing. The pixels themselves are
    // already in place by then.
    int32_t BusyPolls = 0;
    // Not owned. Free_Surface clears it when the surface it points to goes away.
    VideoSurface* Attached = nullptr;
};

namespace platform {

namespace {

struct VideoState {
    // Recursive because public calls nest: Video_Unlock can reach Capture, which calls
    // Video_Shown_Image, and that takes the lock again on the same thread.
    std::recursive_mutex Lock;
    bool Open = false;
    bool Sdl = false;
    // The thread that called Video_Open, whichever that was. Present_Now runs on this thread only.
    std::thread::id MainThread;
    int32_t ModeWidth = 0;
    int32_t ModeHeight = 0;
    // Counted down as off-screen surfaces are made and back up as they are freed. The primary is
    // not charged to it.
    uint32_t FreeVideo = 0;
    std::vector<VideoSurface*> Surfaces;
    // Released surfaces keep their few bytes so that no new surface ever
    // reuses an address a stale pointer might still hold.
    std::vector<VideoSurface*> Released;
    VideoSurface* Primary = nullptr;
    uint8_t Palette[768] = {};
    // A change is waiting to be shown, left by another thread or by a present that found the
    // primary locked.
    bool Dirty = false;
    VideoCounts Counts = {};
    // What the last present showed: the page's indices and the palette.
    std::vector<uint8_t> ShownPixels;
    uint8_t ShownPalette[768] = {};
    int32_t ShownWidth = 0;
    int32_t ShownHeight = 0;
    std::vector<uint32_t> Frame;  // converted for the window
    uint64_t LastCaptureHash = 0;
    bool Captured = false;
};

// Never destroyed: the game's standing pages give their surfaces back from
// their destructors at exit, after function statics would be gone.
VideoState& State()
{
    static VideoState* state = new VideoState;
    return *state;
}

// Consulted under both backends for modes, pitch padding, memory and blit behaviour. FailOpen and
// VerticalBlankResult count for headless alone.
const HeadlessVideoSwitches& Switches()
{
    return headless::Video_Switches();
}

// Compares addresses without reading through the pointer, so a released surface can be passed in
// and is simply not found. The caller holds the lock.
bool Known(VideoState& state, const VideoSurface* surface)
{
    return surface && std::find(state.Surfaces.begin(), state.Surfaces.end(), surface) != state.Surfaces.end();
}

// Right and Bottom are exclusive, so they may equal the surface's size: on a 640 wide surface
// Right 640 passes and 641 does not.
bool Valid_Rect(const VideoSurface* surface, const VideoRect& rect)
{
    return rect.Left >= 0 && rect.Top >= 0 && rect.Left <= rect.Right && rect.Top <= rect.Bottom &&
           rect.Right <= surface->Width && rect.Bottom <= surface->Height;
}

bool On_Main_Thread(const VideoState& state)
{
    return std::this_thread::get_id() == state.MainThread;
}

// The palette is hashed along with the pixels, so a fade that leaves every index alone still
// counts as a new picture.
uint64_t Hash(const std::vector<uint8_t>& pixels, const uint8_t* palette)
{
    uint64_t hash = 1469598103934665603ull;
    for (uint8_t byte : pixels) hash = (hash ^ byte) * 1099511628211ull;
    for (int i = 0; i < 768; ++i) hash = (hash ^ palette[i]) * 1099511628211ull;
    return hash;
}

void Capture(VideoState& state)
{
    const std::string& dir = Get_Config().CaptureDir;
    if (dir.empty() || state.ShownPixels.empty()) return;
    uint64_t hash = Hash(state.ShownPixels, state.ShownPalette);
    if (state.Captured && hash == state.LastCaptureHash) return;  // an unchanged screen makes no new file
    std::vector<uint8_t> rgb;
    int32_t width = 0, height = 0;
    if (!Video_Shown_Image(rgb, &width, &height)) return;
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    char name[32];
    // The name starts with a slash because it is appended straight to the directory.
    std::snprintf(name, sizeof(name), "/frame-%06d.png", state.Counts.Captures);
    // The number and the hash move on only after a successful write. A failed one is tried again
    // at the next present under the same number.
    if (Write_Png(dir + name, rgb.data(), width, height)) {
        ++state.Counts.Captures;
        state.LastCaptureHash = hash;
        state.Captured = true;
    }
}

void Present_Now(VideoState& state)
{
    VideoSurface* primary = state.Primary;
    if (!primary) return;
    // The mouse cursor's thread draws on the screen while it holds it
    // locked: the picture is taken once the last lock is gone.
    if (primary->Locked) {
        state.Dirty = true;
        return;
    }
    state.Dirty = false;
    ++state.Counts.Presents;
    const int32_t width = primary->Width;
    const int32_t height = primary->Height;
    state.ShownWidth = width;
    state.ShownHeight = height;
    state.ShownPixels.resize(size_t(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        // Rows are packed as they are copied. With a pitch of 656 and a width of 640, row 1 is
        // read from offset 656 and stored at 640.
        std::memcpy(&state.ShownPixels[size_t(y) * width], &primary->Pixels[size_t(y) * primary->Pitch], width);
    }
    std::memcpy(state.ShownPalette, state.Palette, 768);
    if (state.Sdl) {
        uint32_t lookup[256];
        for (int i = 0; i < 256; ++i) {
            // Opaque alpha on top, then red, green and blue. A palette entry of 0x10, 0x20, 0x30
            // becomes 0xFF102030.
            lookup[i] = 0xFF000000u | (uint32_t(state.Palette[i * 3]) << 16) |
                        (uint32_t(state.Palette[i * 3 + 1]) << 8) | state.Palette[i * 3 + 2];
        }
        state.Frame.resize(state.ShownPixels.size());
        const uint8_t* from = state.ShownPixels.data();
        uint32_t* to = state.Frame.data();
        for (size_t i = 0, n = state.ShownPixels.size(); i < n; ++i) to[i] = lookup[from[i]];
        sdl::Video_Window_Show(state.Frame.data(), width, height);
    }
    // Comes last because it reads the shown page and palette filled in above.
    Capture(state);
}

// The screen changed: the main thread shows it now, any other thread leaves
// it for the main thread's next present.
void Screen_Changed(VideoState& state)
{
    // Without a primary nothing is marked. A palette set this early stays in state.Palette and
    // appears with the first present.
    if (!state.Primary) return;
    if (On_Main_Thread(state)) {
        Present_Now(state);
    } else {
        state.Dirty = true;
    }
}

// The surface must be in the list, since the erase relies on finding it; callers check with Known
// or take it from the list itself. The object moves to Released, so later calls with the old
// pointer get VIDEO_INVALID_OBJECT.
void Free_Surface(VideoState& state, VideoSurface* surface)
{
    for (VideoSurface* other : state.Surfaces) {
        if (other->Attached == surface) other->Attached = nullptr;
    }
    state.Surfaces.erase(std::find(state.Surfaces.begin(), state.Surfaces.end(), surface));
    // VideoBytes is 0 for the primary and for surfaces in system memory, so those give nothing
    // back.
    state.FreeVideo += surface->VideoBytes;
    if (state.Primary == surface) state.Primary = nullptr;
    // Swapping with an empty vector gives the pixel memory back at once; clear() would keep the
    // capacity.
    std::vector<uint8_t>().swap(surface->Pixels);
    state.Released.push_back(surface);
}

}  // namespace

int32_t Video_Open()
{
    VideoState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    if (state.Open) return VIDEO_DISPLAY_ALREADY_CREATED;
    state.Sdl = Get_Config().Video == VideoBackend::Sdl;
    // Each backend has its own test: sdl asks whether video is available, headless obeys its
    // switch. On failure Open stays false, so the call can be made again.
    if (state.Sdl ? !sdl::Video_Available() : Switches().FailOpen) return VIDEO_NO_DISPLAY_HW;
    state.Open = true;
    state.MainThread = std::this_thread::get_id();
    // Copied once here. Changing the FreeVideoMemory switch later has no effect until the display
    // is opened again.
    state.FreeVideo = Switches().FreeVideoMemory;
    state.ModeWidth = state.ModeHeight = 0;
    std::memset(state.Palette, 0, sizeof(state.Palette));
    return VIDEO_OK;
}

// Frees every surface still alive, so pointers callers kept are refused from then on. The last
// shown page is kept and Video_Shown_Image can still return it.
void Video_Close()
{
    VideoState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    if (!state.Open) return;
    while (!state.Surfaces.empty()) Free_Surface(state, state.Surfaces.back());
    if (state.Sdl) sdl::Video_Window_Close();
    state.Open = false;
    state.ModeWidth = state.ModeHeight = 0;
}

bool Video_Is_Open()
{
    std::lock_guard<std::recursive_mutex> guard(State().Lock);
    return State().Open;
}

int32_t Video_Set_Mode(int32_t width, int32_t height, int32_t bits)
{
    VideoState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    if (!state.Open) return VIDEO_INVALID_OBJECT;
    if (bits != 8) return VIDEO_INVALID_MODE;
    const auto& modes = Switches().Modes;
    if (std::find(modes.begin(), modes.end(), std::make_pair(width, height)) == modes.end()) return VIDEO_INVALID_MODE;
    // The screen cannot change size under a living primary. With a 640 x 400 primary, asking for
    // 640 x 480 is refused, while asking for 640 x 400 again goes through.
    if (state.Primary && (state.Primary->Width != width || state.Primary->Height != height)) {
        return VIDEO_PRIMARY_ALREADY_EXISTS;
    }
    // The window comes before the mode is recorded, so a failure here leaves the former mode's
    // numbers in place.
    if (state.Sdl && !sdl::Video_Window_Open(width, height)) return VIDEO_NO_DISPLAY_HW;
    state.ModeWidth = width;
    state.ModeHeight = height;
    return VIDEO_OK;
}

// Only forgets the mode. An existing primary keeps its size, but a new one needs Video_Set_Mode
// first.
int32_t Video_Restore_Mode()
{
    VideoState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    if (!state.Open) return VIDEO_INVALID_OBJECT;
    state.ModeWidth = state.ModeHeight = 0;
    return VIDEO_OK;
}

int32_t Video_Mode_Width()
{
    return State().ModeWidth;
}
int32_t Video_Mode_Height()
{
    return State().ModeHeight;
}

// Once the surface argument itself is accepted, it is set to null, so every later failure leaves
// the caller with a null pointer. For a primary the mode's size replaces the width and height
// passed in.
int32_t Video_Create_Surface(bool primary, int32_t width, int32_t height, VideoSurface** surface)
{
    VideoState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    if (!surface) return VIDEO_INVALID_ARGUMENT;
    *surface = nullptr;
    if (!state.Open) return VIDEO_INVALID_OBJECT;
    const HeadlessVideoSwitches& switches = Switches();
    auto made = new VideoSurface;
    if (primary) {
        if (state.ModeWidth == 0) {
            delete made;
            return VIDEO_NO_EXCLUSIVE_MODE;
        }
        if (state.Primary) {
            delete made;
            return VIDEO_PRIMARY_ALREADY_EXISTS;
        }
        made->Primary = true;
        width = state.ModeWidth;
        height = state.ModeHeight;
        made->SystemMemory = switches.PrimaryInSystemMemory;
    } else {
        if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
            delete made;
            return VIDEO_INVALID_ARGUMENT;
        }
    }
    made->Width = width;
    made->Height = height;
    // Negative padding counts as 0, so the pitch is never less than the width.
    made->Pitch = width + std::max(0, switches.PitchPadding);
    made->Pixels.assign(size_t(made->Pitch) * height, 0);
    if (!primary) {
        uint32_t bytes = uint32_t(made->Pitch) * uint32_t(height);
        // A surface that does not fit falls back to system memory instead of failing. From 8388608
        // free bytes, 27 unpadded 640 x 480 surfaces of 307200 bytes fit, leaving 94208, and the
        // 28th goes to system memory.
        if (switches.OffscreenInVideoMemory && state.FreeVideo >= bytes) {
            state.FreeVideo -= bytes;
            made->VideoBytes = bytes;
        } else {
            made->SystemMemory = true;
        }
    }
    state.Surfaces.push_back(made);
    if (primary) state.Primary = made;
    *surface = made;
    return VIDEO_OK;
}

int32_t Video_Release_Surface(VideoSurface* surface)
{
    VideoState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    if (!Known(state, surface)) return VIDEO_INVALID_OBJECT;
    Free_Surface(state, surface);
    return VIDEO_OK;
}

bool Video_In_System_Memory(const VideoSurface* surface)
{
    VideoState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    return Known(state, surface) && surface->SystemMemory;
}

// Records the link and nothing more: presents read the primary's own pixels. Sizes must match, and
// a surface that already has one attached takes no second.
int32_t Video_Attach_Surface(VideoSurface* primary, VideoSurface* back)
{
    VideoState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    if (!Known(state, primary) || !Known(state, back) || primary == back) return VIDEO_INVALID_OBJECT;
    if (back->Width != primary->Width || back->Height != primary->Height) return VIDEO_CANNOT_ATTACH;
    if (primary->Attached) return VIDEO_SURFACE_ALREADY_ATTACHED;
    primary->Attached = back;
    return VIDEO_OK;
}

// The mutex is held only for this call; Locked is what lasts while the caller draws through the
// pointer. Locks do not nest, so a second one answers VIDEO_SURFACE_BUSY until Video_Unlock.
// Refused calls are counted too.
int32_t Video_Lock(VideoSurface* surface, uint8_t** pixels, int32_t* pitch)
{
    VideoState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    ++state.Counts.Locks;
    if (!Known(state, surface)) return VIDEO_INVALID_OBJECT;
    if (!pixels || !pitch) return VIDEO_INVALID_ARGUMENT;
    if (surface->Lost) return VIDEO_SURFACE_LOST;
    if (surface->Locked) return VIDEO_SURFACE_BUSY;
    surface->Locked = true;
    *pixels = surface->Pixels.data();
    *pitch = surface->Pitch;
    return VIDEO_OK;
}

int32_t Video_Unlock(VideoSurface* surface)
{
    VideoState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    ++state.Counts.Unlocks;
    if (!Known(state, surface)) return VIDEO_INVALID_OBJECT;
    if (!surface->Locked) return VIDEO_NOT_LOCKED;
    // Cleared before Screen_Changed, or Present_Now would still see the lock and put the picture
    // off.
    surface->Locked = false;
    // The lock is gone either way: a lost surface that answered "lost" here
    // would stay counted as locked by its owner until it is released.
    if (surface->Lost) return VIDEO_OK;
    if (surface->Primary) Screen_Changed(state);
    return VIDEO_OK;
}

// Makes the surface usable again but does not bring its picture back; the caller has to redraw it.
// With FailRestore it stays lost.
int32_t Video_Restore(VideoSurface* surface)
{
    VideoState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    ++state.Counts.Restores;
    if (!Known(state, surface)) return VIDEO_INVALID_OBJECT;
    if (!surface->Lost) return VIDEO_OK;
    if (Switches().FailRestore) return VIDEO_WRONG_MODE;
    surface->Lost = false;
    return VIDEO_OK;
}

bool Video_Is_Lost(const VideoSurface* surface)
{
    VideoState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    return Known(state, surface) && surface->Lost;
}

// Checks run in order: known surfaces, not lost, rectangles inside, equal sizes. The copy is
// complete on return, and overlapping areas of one surface come out right unless
// ForwardOverlapBlits is set.
int32_t Video_Blit(VideoSurface* destination, const VideoRect& to, VideoSurface* source, const VideoRect& from,
                   bool transparent)
{
    VideoState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    ++state.Counts.Blits;
    if (!Known(state, destination) || !Known(state, source)) return VIDEO_INVALID_OBJECT;
    if (destination->Lost || source->Lost) return VIDEO_SURFACE_LOST;
    if (!Valid_Rect(destination, to) || !Valid_Rect(source, from)) return VIDEO_INVALID_RECT;
    const int32_t width = to.Right - to.Left;
    const int32_t height = to.Bottom - to.Top;
    if (width != from.Right - from.Left || height != from.Bottom - from.Top) return VIDEO_NO_STRETCH_HW;
    uint8_t* target = &destination->Pixels[size_t(to.Top) * destination->Pitch + to.Left];
    const uint8_t* origin = &source->Pixels[size_t(from.Top) * source->Pitch + from.Left];
    const bool same = destination == source;
    // Later pixels read what earlier ones just wrote: moving 1 2 3 one column to the right within
    // 1 2 3 4 gives 1 1 1 1.
    if (same && Switches().ForwardOverlapBlits) {
        // A blitter that goes top row first and left to right whatever overlaps.
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                uint8_t pixel = origin[size_t(y) * source->Pitch + x];
                if (!transparent || pixel) target[size_t(y) * destination->Pitch + x] = pixel;
            }
        }
    } else {
        // When the target lies further on in the same surface, going top first would overwrite
        // rows not yet read. Moving rows 0 to 9 down by one must copy row 9 to row 10 before row 8
        // lands on row 9.
        const bool upward = same && target > origin;  // copy bottom row first
        for (int32_t row = 0; row < height; ++row) {
            int32_t y = upward ? height - 1 - row : row;
            uint8_t* to_row = target + size_t(y) * destination->Pitch;
            const uint8_t* from_row = origin + size_t(y) * source->Pitch;
            if (!transparent) {
                // Not memcpy: a sideways move within one surface makes the two rows overlap.
                std::memmove(to_row, from_row, width);
            } else if (to_row > from_row) {
                // Right to left for the same reason within a row. Shifting 5 6 7 right by one
                // writes the 7 first, then the 6, then the 5, each read before it is overwritten.
                for (int32_t x = width - 1; x >= 0; --x) {
                    if (from_row[x]) to_row[x] = from_row[x];
                }
            } else {
                for (int32_t x = 0; x < width; ++x) {
                    if (from_row[x]) to_row[x] = from_row[x];
                }
            }
        }
    }
    // Set, not added, so each new blit or fill restarts the count.
    destination->BusyPolls = Switches().BlitBusyPolls;
    if (destination->Primary) Screen_Changed(state);
    return VIDEO_OK;
}

int32_t Video_Fill(VideoSurface* destination, const VideoRect& area, uint8_t colour)
{
    VideoState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    ++state.Counts.Fills;
    if (!Known(state, destination)) return VIDEO_INVALID_OBJECT;
    if (destination->Lost) return VIDEO_SURFACE_LOST;
    if (!Valid_Rect(destination, area)) return VIDEO_INVALID_RECT;
    for (int32_t y = area.Top; y < area.Bottom; ++y) {
        // Only the area's own columns are written; padding after the row is left alone.
        std::memset(&destination->Pixels[size_t(y) * destination->Pitch + area.Left], colour, area.Right - area.Left);
    }
    destination->BusyPolls = Switches().BlitBusyPolls;
    if (destination->Primary) Screen_Changed(state);
    return VIDEO_OK;
}

int32_t Video_Blit_Status(VideoSurface* surface)
{
    VideoState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    if (!Known(state, surface)) return VIDEO_INVALID_OBJECT;
    if (surface->Lost) return VIDEO_SURFACE_LOST;
    // Each poll uses up one answer. With BlitBusyPolls at 2, a caller hears still drawing twice
    // and then gets BlitStatusResult.
    if (surface->BusyPolls > 0) {
        --surface->BusyPolls;
        return VIDEO_STILL_DRAWING;
    }
    return Switches().BlitStatusResult;
}

int32_t Video_Set_Palette(const uint8_t* rgb)
{
    VideoState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    if (!state.Open) return VIDEO_INVALID_OBJECT;
    if (!rgb) return VIDEO_INVALID_ARGUMENT;
    ++state.Counts.Palettes;
    // The caller must supply all 768 bytes, three for each of 256 entries.
    std::memcpy(state.Palette, rgb, 768);
    Screen_Changed(state);
    return VIDEO_OK;
}

// Either output may be null. When the CapsResult switch is not VIDEO_OK, neither is written.
int32_t Video_Get_Caps(uint32_t* caps, uint32_t* free_video_memory)
{
    VideoState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    if (!state.Open) return VIDEO_INVALID_OBJECT;
    if (Switches().CapsResult != VIDEO_OK) return Switches().CapsResult;
    if (caps) *caps = Switches().Caps;
    if (free_video_memory) *free_video_memory = state.FreeVideo;
    return VIDEO_OK;
}

int32_t Video_Wait_Vertical_Blank()
{
    VideoState& state = State();
    {
        std::lock_guard<std::recursive_mutex> guard(state.Lock);
        if (!state.Open) return VIDEO_INVALID_OBJECT;
        // Headless answers at once, without sleeping or presenting.
        if (!state.Sdl) return Switches().VerticalBlankResult;
        // Shows what other threads left marked before the wait. The lock ends with this block, so
        // they can go on drawing during the sleep.
        if (state.Dirty && On_Main_Thread(state)) Present_Now(state);
    }
    // No blank to see through the window system: wait for the next 60 Hz boundary.
    using namespace std::chrono;
    const auto period = microseconds(16667);
    auto now = steady_clock::now().time_since_epoch();
    // Sleeps for the rest of the current period. At 40000 microseconds the remainder is 6666, so
    // the wait is 10001; exactly on a boundary it is a full 16667.
    std::this_thread::sleep_for(period - duration_cast<microseconds>(now) % period);
    return VIDEO_OK;
}

// Presents even when nothing is marked dirty, unlike Video_Update. From another thread, or while
// closed, it only leaves the mark.
void Video_Present()
{
    VideoState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    if (!state.Open || !On_Main_Thread(state)) {
        state.Dirty = true;
        return;
    }
    Present_Now(state);
}

// Also picks up a present that was put off because the primary was locked; if it still is, the
// mark stays for the next call.
void Video_Update()
{
    VideoState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    if (state.Open && state.Dirty && On_Main_Thread(state)) Present_Now(state);
}

// Built from the copies made at the last present, so drawing done since then does not show. False
// until something has been presented.
bool Video_Shown_Image(std::vector<uint8_t>& rgb, int32_t* width, int32_t* height)
{
    VideoState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    if (state.ShownPixels.empty()) return false;
    rgb.resize(state.ShownPixels.size() * 3);
    for (size_t i = 0; i < state.ShownPixels.size(); ++i) {
        // Index 5 takes palette bytes 15 to 17.
        std::memcpy(&rgb[i * 3], &state.ShownPalette[state.ShownPixels[i] * 3], 3);
    }
    if (width) *width = state.ShownWidth;
    if (height) *height = state.ShownHeight;
    return true;
}

bool Write_Png(const std::string& path, const uint8_t* rgb, int32_t width, int32_t height)
{
    if (!rgb || width <= 0 || height <= 0) return false;
    // Written next to the target and renamed over it once complete.
    const std::string partial = path + ".part";
    FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile bool ok = false;  // survives libpng's longjmp
    // libpng reports errors by jumping back here with a nonzero value, which skips the writing and
    // falls through to the cleanup with ok still false.
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, uint32_t(width), uint32_t(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int32_t y = 0; y < height; ++y) png_write_row(png, rgb + size_t(y) * width * 3);
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // Closing flushes the last buffered bytes, so a full disk may only show here. It has to
    // succeed before the rename.
    if (std::fclose(file) != 0) ok = false;
    if (ok) ok = std::rename(partial.c_str(), path.c_str()) == 0;
    // A failed write leaves no partial file, and an older picture at the target path is untouched
    // unless the rename went through.
    if (!ok) std::remove(partial.c_str());
    return ok;
}

// Refers to the live counters, which later calls keep changing. Copy the values to compare before
// and after.
const VideoCounts& Video_Counts()
{
    return State().Counts;
}

// Leaves the display and its surfaces as they are. Capture numbering also restarts at 000000, so
// new captures in the same directory reuse earlier names.
void Reset_Headless_Video()
{
    Headless_Video_Switches() = HeadlessVideoSwitches();
    VideoState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    state.Counts = {};
    state.ShownPixels.clear();
    state.Captured = false;
}

// Takes the primary too, but presents nothing, so the last shown page stays. Surfaces that were
// locked remain locked and still need their Video_Unlock.
void Headless_Lose_Surfaces()
{
    VideoState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.Lock);
    for (VideoSurface* surface : state.Surfaces) {
        surface->Lost = true;
        std::fill(surface->Pixels.begin(), surface->Pixels.end(), uint8_t(0xCD));  // the memory is gone
    }
}

}  // namespace platform
