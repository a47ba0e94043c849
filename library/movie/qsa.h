// QSA animations: full-frame animations kept as compressed XOR deltas, each
// frame the previous one XOR a delta, with an optional loop delta from the
// last frame back to the first. Any frame is drawn by walking from the frame
// shown to the one asked for, the shorter way round.
#pragma once

#include <cstdint>

class ViewPort;

enum QSAFlag : uint16_t {
    QSA_CALLER_MEMORY = 1,
    QSA_ALLOCATED = 2,
    QSA_STREAMING = 4,
    QSA_WHOLE_FILE = 8,
    QSA_FRAME_BUFFER = 16,
    QSA_NO_LOOP = 32,
    QSA_NO_FIRST_FRAME = 64,
    QSA_PALETTE = 256,
    QSA_XOR_FIRST = 512,
};

// Open flags.
enum : int32_t {
    QSA_OPEN_STREAM = 1,           // keep only the header; read deltas from the file as needed
    QSA_OPEN_NO_FRAME_BUFFER = 2,  // deltas go straight into the target
};

// The file's delta buffer value is the delta area's size plus this: the
// area holds the largest unpacked delta and each packed one at its tail.
constexpr int32_t QSA_DELTA_BIAS = 37;
constexpr int32_t QSA_HEADER_SIZE = 14;

struct QSAAnimation {
    uint16_t CurrentFrame;  // FrameCount: none shown yet
    uint16_t FrameCount;
    uint16_t X;
    uint16_t Y;
    uint16_t Width;
    uint16_t Height;
    uint16_t DeltaBufferSize;
    uint8_t* DeltaArea;
    int32_t DeltaAreaSize;
    uint8_t* FrameBuffer;
    uint8_t* FileData;  // offset table and every delta after frame 0
    int32_t FileDataSize;
    char FileName[13];
    uint16_t Flags;
    int16_t FileHandle;
    uint32_t TotalSize;
    int32_t FirstDeltaSize;
    int32_t PaletteBytes;
    int32_t FirstFrameLength;  // unpacked frame 0
};

QSAAnimation* Open_QSA_Animation(const char* name, void* memory, int32_t memory_size, int32_t open_flags,
                                 uint8_t* palette);
void Close_QSA_Animation(QSAAnimation* animation);
int32_t Draw_QSA_Frame(QSAAnimation* animation, ViewPort& view, int32_t frame, int32_t x, int32_t y);
int32_t Get_QSA_Frame_Count(const QSAAnimation* animation);
int32_t Get_QSA_X(const QSAAnimation* animation);
int32_t Get_QSA_Y(const QSAAnimation* animation);
int32_t Get_QSA_Width(const QSAAnimation* animation);
int32_t Get_QSA_Height(const QSAAnimation* animation);
int32_t QSA_Has_Palette(const QSAAnimation* animation);
int32_t Get_QSA_Size(const QSAAnimation* animation);
