// Stand-ins for operations of screens built beside the score screens.
#include "code/shell/campmap.h"
#include "code/shell/globals.h"
#include "code/shell/mainloop.h"
#include "library/video/drawbuff.h"

// The campaign map's: the whole rectangle at once.
void Dissolve_Copy(int32_t x, int32_t y, int32_t width, int32_t height, ViewPort& source, ViewPort& destination,
                   int32_t, bool)
{
    if (source.Lock()) {
        if (destination.Lock()) {
            source.Blit(destination, x, y, x, y, width, height, 0);
            destination.Unlock();
        }
        source.Unlock();
    }
}
