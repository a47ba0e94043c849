/*
 * Puts the C heap behind signed 32-bit sizes. Exhaustion calls the installed handler and yields
 * null, while a negative size yields null without the handler. Copy_Text draws on Alloc_Block, so
 * Free_Block releases its result too.
 */
#include "library/memory.h"

#include <cstdlib>
#include <cstring>

void (*Memory_Error_Handler)() = nullptr;
void* ShapeBuffer = nullptr;
int32_t ShapeBufferSize = 0;

void* Alloc_Block(int32_t size, uint32_t flags)
{
    // A negative size is a caller's or a file's error, not exhaustion.
    if (size < 0) return nullptr;
    // malloc(0) may answer null, which would pass for exhaustion, so an empty block takes one
    // byte.
    void* block = std::malloc(size ? size_t(size) : 1);
    if (!block) {
        if (Memory_Error_Handler) Memory_Error_Handler();
        return nullptr;
    }
    if (flags & MEM_CLEAR) std::memset(block, 0, size_t(size));
    return block;
}

void Free_Block(void* block) { std::free(block); }

// After a null result the old block is still allocated and still the caller's, so keep its pointer
// until the result is tested.
void* Resize_Block(void* block, int32_t new_size)
{
    if (new_size < 0) return nullptr;
    void* moved = std::realloc(block, new_size ? size_t(new_size) : 1);
    if (!moved) {
        if (Memory_Error_Handler) Memory_Error_Handler();
        return nullptr;
    }
    return moved;
}

int32_t Query_Free_Ram(int) { return 0x4000000; }

void Set_Shape_Buffer(void* buffer, int32_t size)
{
    ShapeBuffer = buffer;
    ShapeBufferSize = size;
}

void Move_Bytes(const void* source, void* destination, int32_t length)
{
    if (source == destination || !source || !destination || length <= 0) return;
    const unsigned char* from = static_cast<const unsigned char*>(source);
    unsigned char* to = static_cast<unsigned char*>(destination);
    // memmove is the overlap-safe copy the word-at-a-time loop stood for.
    std::memmove(to, from, size_t(length));
}

char* Copy_Text(const char* text)
{
    if (!text) return nullptr;
    size_t length = std::strlen(text);
    // The length plus its NUL must still fit the signed size Alloc_Block takes.
    if (length >= size_t(INT32_MAX)) return nullptr;
    char* copy = static_cast<char*>(Alloc_Block(int32_t(length + 1), MEM_NORMAL));
    if (copy) std::memcpy(copy, text, length + 1);
    return copy;
}
