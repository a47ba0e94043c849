// The byte image of a saved record, written and read field by field in
// little-endian order at a fixed size; what a record leaves unfilled is 0.
#pragma once

#include <cstdint>
#include <cstring>

#include "library/endian.h"

class ImageWriter {
public:
    ImageWriter(uint8_t* bytes, int32_t size) : Bytes(bytes), Size(size), At(0) { std::memset(bytes, 0, size_t(size)); }

    void U8(uint32_t value)
    {
        if (Room(1)) Bytes[At] = uint8_t(value);
        At += 1;
    }
    void U16(uint32_t value)
    {
        if (Room(2)) Put_LE16(Bytes + At, uint16_t(value));
        At += 2;
    }
    void U32(uint32_t value)
    {
        if (Room(4)) Put_LE32(Bytes + At, value);
        At += 4;
    }
    void Text(const char* text, int32_t length)
    {
        for (int32_t i = 0; i < length; ++i) U8(uint8_t(text[i]));
    }
    int32_t Position() const { return At; }

private:
    bool Room(int32_t n) const { return At >= 0 && At + n <= Size; }

    uint8_t* Bytes;
    int32_t Size;
    int32_t At;
};

class ImageReader {
public:
    ImageReader(const uint8_t* bytes, int32_t size) : Bytes(bytes), Size(size), At(0) {}

    uint8_t U8()
    {
        uint8_t value = Room(1) ? Bytes[At] : 0;
        At += 1;
        return value;
    }
    uint16_t U16()
    {
        uint16_t value = Room(2) ? Get_LE16(Bytes + At) : 0;
        At += 2;
        return value;
    }
    uint32_t U32()
    {
        uint32_t value = Room(4) ? Get_LE32(Bytes + At) : 0;
        At += 4;
        return value;
    }
    int32_t I32() { return int32_t(U32()); }
    void Text(char* text, int32_t length)
    {
        for (int32_t i = 0; i < length; ++i) text[i] = char(U8());
    }
    int32_t Position() const { return At; }

private:
    bool Room(int32_t n) const { return At >= 0 && At + n <= Size; }

    const uint8_t* Bytes;
    int32_t Size;
    int32_t At;
};

// A saved object image: its 32-bit length, then the record.
template <class File>
int Write_Image(File& file, const uint8_t* bytes, int32_t size)
{
    uint8_t length[4];
    Put_LE32(length, uint32_t(size));
    if (file.Write(length, 4) != 4) return 0;
    return file.Write(bytes, size) == size;
}

// Accepts only an image of exactly the record's size.
template <class File>
int Read_Image(File& file, uint8_t* bytes, int32_t size)
{
    uint8_t length[4];
    if (file.Read(length, 4) != 4) return 0;
    if (Get_LE32(length) != uint32_t(size)) return 0;
    return file.Read(bytes, size) == size;
}

// A record's own image through its Save_Image and Load_Image, at its IMAGE_SIZE.
template <class Record, class File>
int Save_Record(const Record& record, File& file)
{
    uint8_t bytes[Record::IMAGE_SIZE];
    record.Save_Image(bytes);
    return Write_Image(file, bytes, Record::IMAGE_SIZE);
}

// A file that holds its bytes in memory lends them instead of copying.
template <class Record, class File>
int Load_Record(Record& record, File& file)
{
    if constexpr (requires { file.Take(int32_t(0)); }) {
        const uint8_t* image = file.Take(4 + Record::IMAGE_SIZE);
        if (!image || Get_LE32(image) != uint32_t(Record::IMAGE_SIZE)) return 0;
        return record.Load_Image(image + 4) ? 1 : 0;
    } else {
        uint8_t bytes[Record::IMAGE_SIZE];
        if (!Read_Image(file, bytes, Record::IMAGE_SIZE)) return 0;
        return record.Load_Image(bytes) ? 1 : 0;
    }
}

// Declares a class's saved record of SIZE bytes: its image writer and
// reader, defined by the class, and the Save and Load its heap calls.
#define SAVED_IMAGE(SIZE)                                                 \
    static constexpr int32_t IMAGE_SIZE = SIZE;                           \
    void Save_Image(uint8_t* bytes) const;                                \
    bool Load_Image(const uint8_t* bytes);                                \
    template <class File>                                                 \
    int Save(File& file) const                                            \
    {                                                                     \
        return Save_Record(*this, file);                                  \
    }                                                                     \
    template <class File>                                                 \
    int Load(File& file)                                                  \
    {                                                                     \
        return Load_Record(*this, file);                                  \
    }
