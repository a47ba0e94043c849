#include "code/shell/colorpair.h"

#include <cstdio>

#include "library/gamefile.h"
#include "library/globals.h"
#include "library/misc.h"
#include "library/mix.h"
#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "library/video/mouse.h"
#include "library/video/upscale.h"
#include "platform/file.h"

int32_t ColorPairStale = 0;
int32_t DoublingMode = 0;

namespace {

// A table file counts only whole: anything else is a torn or foreign file.
bool Usable_Table(GameFile& file) { return file.Exists_Anywhere() && file.Size() == COLOR_PAIR_TABLE_SIZE; }

}  // namespace

bool Load_Color_Pair_Table(const char* name)
{
    if (!name) return false;
    GameFile file(name);
    if (!Usable_Table(file) || !file.Open(1)) return false;
    const int32_t got = file.Read(ColorPairTable, COLOR_PAIR_TABLE_SIZE);
    file.Close();
    // The size was checked: a read that still comes short leaves the table half old.
    if (got != COLOR_PAIR_TABLE_SIZE) return false;
    ColorPairStale = 0;
    return true;
}

void Save_Color_Pair_Table(const char* name)
{
    if (!name) return;
    {
        // A loose file of another size is torn or foreign and is replaced;
        // an archived copy is left alone, and no loose one is made to hide it.
        PathFile loose;
        loose.Set_Name(name);
        if (loose.Exists_Anywhere()) {
            int32_t size = -1;
            if (loose.Open(1)) {
                size = loose.Size();
                loose.Close();
            }
            if (size == COLOR_PAIR_TABLE_SIZE) return;
        } else if (MixArchive::Member_Offset(name)) {
            return;
        }
    }
    // Written whole beside its place first, so a full disk leaves no short
    // file that every later run would trust. Where nothing can be written the
    // table is simply built again next time.
    char scratch[300];
    if (std::snprintf(scratch, sizeof scratch, "%s.NEW", name) >= int(sizeof scratch)) return;
    bool good = false;
    {
        GameFile file(scratch);
        if (file.Open(2)) {
            good = file.Write(ColorPairTable, COLOR_PAIR_TABLE_SIZE) == COLOR_PAIR_TABLE_SIZE;
            good = file.Close() && good;
        }
    }
    if (good) good = platform::File_Rename(scratch, name) != 0;
    if (!good) platform::File_Delete(scratch);
}

void Rebuild_Color_Pair_Table()
{
    Build_Color_Pair_Table();
    ColorPairStale = 0;
}

void Scale_Palette(uint8_t* palette, uint32_t red, uint32_t green, uint32_t blue, uint32_t maximum)
{
    if (!palette) return;
    const uint32_t percent[3] = {red, green, blue};
    for (int i = 0; i < 256 * 3; ++i) {
        const uint32_t c = palette[i];
        const uint32_t scaled = c + c * percent[i % 3] / 100;
        palette[i] = uint8_t(scaled < maximum ? scaled : maximum);
    }
}

void Upscale_2X(DrawBuffer& source, ViewPort& destination, const char* table_file)
{
    if (ColorPairStale) {
        if (table_file) Load_Color_Pair_Table(table_file);
        if (ColorPairStale) Rebuild_Color_Pair_Table();
    }
    if (table_file) Save_Color_Pair_Table(table_file);

    // Each source row lands on every second line, twice as wide; the last one
    // on line 2 x (height - 1).
    const int32_t width = source.Width;
    const int32_t height = source.Height;
    if (width <= 0 || height <= 0 || int64_t(width) * 2 > destination.Width ||
        int64_t(height) * 2 - 1 > destination.Height) {
        return;
    }

    const bool visible = &destination == &VisiblePageView;
    if (visible) Hide_Cursor();
    Await_Blit();
    if (!source.Lock()) {
        if (visible) Show_Cursor();
        return;
    }
    if (!destination.Lock()) {
        source.Unlock();
        if (visible) Show_Cursor();
        return;
    }
    const int32_t step = 2 * destination.Stride();
    const int32_t source_stride = source.Stride();
    if (source_stride == width) {
        Upscale_2X_Alternate_Lines(source.Offset, destination.Offset, height, width, step);
    } else {
        // A surface's rows lie a pitch apart: one row at a time.
        for (int32_t row = 0; row < height; ++row) {
            Upscale_2X_Alternate_Lines(source.Offset + int64_t(row) * source_stride,
                                       destination.Offset + int64_t(row) * step, 1, width, step);
        }
    }
    source.Unlock();
    destination.Unlock();
    if (visible) Show_Cursor();
}
