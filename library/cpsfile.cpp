// The compressed picture loader: reads a picture file through the game's file
// handles and unpacks it, possibly over its own packed bytes.
#include <cstring>

#include "library/decompress.h"
#include "library/gamefile.h"

int32_t Load_Compressed_Picture(const char* name, void* work, int32_t work_size, void* destination,
                                int32_t destination_size, uint8_t* palette)
{
    if (name == nullptr || work == nullptr || destination == nullptr || work_size < PICTURE_HEADER_SIZE) return 0;
    const int32_t handle = Open_File(name, 1);
    if (handle < 0) return 0;

    uint8_t size_field[2];
    uint8_t header[PICTURE_HEADER_SIZE];
    int32_t result = 0;
    do {
        if (Read_File(handle, size_field, 2) != 2) break;
        if (Read_File(handle, header, PICTURE_HEADER_SIZE) != PICTURE_HEADER_SIZE) break;
        int32_t follows = int32_t(size_field[0] | size_field[1] << 8);
        const int32_t palette_size = int16_t(header[6] | header[7] << 8);
        if (palette_size != 0 && palette_size != PICTURE_PALETTE_SIZE) break;
        if (follows < PICTURE_HEADER_SIZE + palette_size) break;
        follows -= PICTURE_HEADER_SIZE + palette_size;
        // Checked before the palette is read: a picture that does not fit loads nothing.
        if (follows > work_size - PICTURE_HEADER_SIZE) break;

        if (palette != nullptr && palette_size != 0) {
            // Read aside first, so a short file leaves the caller's palette alone.
            uint8_t colours[PICTURE_PALETTE_SIZE];
            if (Read_File(handle, colours, palette_size) != palette_size) break;
            std::memcpy(palette, colours, size_t(palette_size));
        } else if (palette_size != 0) {
            Seek_File(handle, palette_size, 1);
        }
        header[6] = header[7] = 0;

        // The packed picture ends at the work buffer's end, so the image can
        // grow over it from the front when both are the same memory.
        uint8_t* packed = static_cast<uint8_t*>(work) + (work_size - follows - PICTURE_HEADER_SIZE);
        std::memcpy(packed, header, PICTURE_HEADER_SIZE);
        const int32_t present = follows > 0 ? Read_File(handle, packed + PICTURE_HEADER_SIZE, follows) : 0;
        result = Expand_Data(packed, PICTURE_HEADER_SIZE + (present > 0 ? present : 0), destination, destination_size);
    } while (false);
    Close_File(handle);
    return result;
}
