// All dynamic memory of the game passes through these routines.
#pragma once

#include <cstddef>
#include <cstdint>

// Allocation flags: only MEM_CLEAR has an effect.
enum MemoryFlag : uint32_t {
    MEM_NORMAL = 1,
    MEM_CLEAR = 2,
};

// Called once when an allocation fails; null when none is installed.
extern void (*Memory_Error_Handler)();

// The one large scratch area several modules borrow as temporary space.
extern void* ShapeBuffer;
extern int32_t ShapeBufferSize;

void* Alloc_Block(int32_t size, uint32_t flags);
void Free_Block(void* block);
void* Resize_Block(void* block, int32_t new_size);
int32_t Query_Free_Ram(int kind);
void Set_Shape_Buffer(void* buffer, int32_t size);

// A copy of a text in a block of its own (Free_Block releases it); null when
// it cannot be had.
char* Copy_Text(const char* text);

// Overlap-safe copy; note the source comes first.
void Move_Bytes(const void* source, void* destination, int32_t length);

// The game's classes take their memory from Alloc_Block. A failed creation
// answers null, which callers test; the global operator new is left alone
// because the standard library relies on it throwing.
struct BlockAllocated {
    static void* operator new(size_t size) noexcept { return Alloc_Block(Block_Size(size), MEM_NORMAL); }
    static void* operator new[](size_t size) noexcept { return Alloc_Block(Block_Size(size), MEM_NORMAL); }
    static void* operator new(size_t, void* where) noexcept { return where; }
    static void operator delete(void* block) noexcept { Free_Block(block); }
    static void operator delete[](void* block) noexcept { Free_Block(block); }
    static void operator delete(void*, void*) noexcept {}

private:
    // Sizes past the signed 32-bit range fail like a negative one rather
    // than wrap around to a small block.
    static int32_t Block_Size(size_t size) { return size > size_t(INT32_MAX) ? -1 : int32_t(size); }
};
