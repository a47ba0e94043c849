/*
 * Packs pixels into two container formats and draws sample art for them. Make_Shape_File takes
 * frames of one common size and stores them as key images or XOR deltas, while Make_Shape_Set
 * takes shapes of differing sizes, each run-coded behind its own header. Both check their input
 * before touching the output vector, so a failed call leaves it as it was. The drawing helpers
 * paint on a Canvas, whose Shape goes on to Make_Shape_Set, and the two commands turn arguments
 * into sources, call a packer and write the result.
 */
#include "tools/shape_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "library/endian.h"
#include "library/video/shape.h"
#include "tools/block_writer.h"
#include "tools/file_io.h"
#include "tools/parallel.h"

namespace {

// The two must be different vectors, since growing one would invalidate iterators into itself.
void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

// Eight pixels at a time; equal frames are compared whole besides.
uint64_t Checksum(const std::vector<uint8_t>& pixels)
{
    // The FNV-1a basis and prime, applied to whole words where possible. Words are read in the
    // host's byte order, so a sum means something only within the running program; it is never
    // stored in a file.
    uint64_t sum = 14695981039346656037ull;
    size_t i = 0;
    for (; i + 8 <= pixels.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, pixels.data() + i, 8);
        sum = (sum ^ word) * 1099511628211ull;
    }
    // The bytes left over when the size is no multiple of 8: 20 pixels make two words and four
    // single steps.
    for (; i < pixels.size(); ++i) sum = (sum ^ pixels[i]) * 1099511628211ull;
    return sum;
}

// Transparent runs as 0 and a count, every other pixel as itself.
std::vector<uint8_t> Run_Code(const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> stream;
    for (size_t i = 0; i < pixels.size();) {
        if (pixels[i]) {
            stream.push_back(pixels[i++]);
            continue;
        }
        // The count must fit a byte, so a run stops at 255: 300 transparent pixels become 0, 255,
        // 0, 45. The width is not known here, so runs carry on across row ends.
        size_t run = 0;
        while (i < pixels.size() && pixels[i] == 0 && run < 255) ++i, ++run;
        stream.push_back(0);
        stream.push_back(uint8_t(run));
    }
    return stream;
}

}  // namespace

// Without Stores every frame is a key image. Failures use the comma operator: the message is
// assigned to error, then false is returned.
bool Make_Shape_File(const ShapeFileSource& source, std::vector<uint8_t>& file, std::string& error)
{
    const size_t count = source.Frames.size();
    const size_t size = size_t(source.Width) * source.Height;
    if (count == 0 || count > 0xFFFF) return error = "a shape file holds 1 to 65535 frames", false;
    if (!source.Stores.empty() && source.Stores.size() != count) return error = "one store per frame", false;
    if (!source.Palette.empty() && source.Palette.size() != 768) return error = "a palette is 768 bytes", false;
    for (const auto& frame : source.Frames) {
        if (frame.size() != size) return error = "every frame is width x height bytes", false;
    }
    const bool palette = !source.Palette.empty();
    // The table has two entries more than there are frames: one for the end of the data, and a
    // last one left at zero.
    const size_t table = SHAPE_FILE_HEADER_SIZE + SHAPE_FRAME_ENTRY_SIZE * (count + 2);
    const size_t base = palette ? SHAPE_PALETTE_SIZE : 0;

    // First what each frame is and which it goes back to, then the frames
    // packed each on its own, then their places in the file.
    std::vector<uint8_t> kinds(count);
    std::vector<size_t> bases(count);  // the frame a delta is taken from
    int64_t key_frame = -1;            // the last key image
    int64_t chain = -1;                // the key delta a chain goes back to
    for (size_t n = 0; n < count; ++n) {
        const ShapeStore store = source.Stores.empty() ? ShapeStore::Key : source.Stores[n];
        if (store == ShapeStore::Key) {
            kinds[n] = SHAPE_KEY_FRAME;
            key_frame = int64_t(n);
            // A new key image ends the chain. A chained frame therefore has a key delta or another
            // chained frame directly before it, which is what lets the packing step use frame n -
            // 1.
            chain = -1;
        } else if (store == ShapeStore::KeyDelta) {
            if (key_frame < 0) return error = "a key delta needs a key frame before it", false;
            kinds[n] = SHAPE_KEY_DELTA;
            bases[n] = size_t(key_frame);
            chain = int64_t(n);
        } else {
            if (chain < 0) return error = "a chained delta needs a key delta or a chain before it", false;
            kinds[n] = SHAPE_CHAINED_DELTA;
            // This is the frame the entry refers to, not the one the pixels are compared with. For
            // key, key delta, chained, chained, frames 2 and 3 both refer to frame 1, yet frame 3
            // is packed as the change from frame 2.
            bases[n] = size_t(chain);
        }
    }
    // Key images often come round again (a turning unit's facings, a
    // building's frames before it is damaged): one packs as the first did.
    std::vector<size_t> same_as(count);
    std::map<uint64_t, size_t> first_with;  // by a checksum of the pixels
    for (size_t n = 0; n < count; ++n) {
        same_as[n] = n;
        if (kinds[n] != SHAPE_KEY_FRAME) continue;
        const auto [at, added] = first_with.emplace(Checksum(source.Frames[n]), n);
        // The checksum only finds a candidate; the full comparison decides. Two different images
        // with one sum are both packed, so a collision costs time but never swaps pixels.
        if (!added && source.Frames[at->second] == source.Frames[n]) same_as[n] = at->second;
    }
    std::vector<std::vector<uint8_t>> packed(count);
    // Each call writes nothing but packed[n], and the sources, kinds and bases are finished by
    // now, so the calls may run in any order or at once. Keep it that way when adding to the body.
    For_Each_Index(count, [&](size_t n) {
        const auto& frame = source.Frames[n];
        // A repeated image leaves its own slot empty; the loop that lays out the data takes the
        // first one's bytes instead.
        if (same_as[n] != n) return;
        if (kinds[n] == SHAPE_KEY_FRAME) {
            packed[n] = Compress_Block(frame.data(), size);
        } else {
            const auto& from = kinds[n] == SHAPE_KEY_DELTA ? source.Frames[bases[n]] : source.Frames[n - 1];
            packed[n] = Make_Xor_Delta(from.data(), frame.data(), size);
        }
    });
    std::vector<uint8_t> data;
    std::vector<uint32_t> offsets(count), references(count);
    for (size_t n = 0; n < count; ++n) {
        // Frames are laid out in ascending order because a key delta copies the offset of its key
        // image, which must already be filled in.
        offsets[n] = uint32_t(table + data.size());  // counted without the palette
        // A key delta names its key image by offset, a chain its key delta by number.
        if (kinds[n] == SHAPE_KEY_DELTA) references[n] = offsets[bases[n]];
        if (kinds[n] == SHAPE_CHAINED_DELTA) references[n] = uint32_t(bases[n]);
        // A repeated image is written out again at an offset of its own, so finding duplicates
        // saves packing time, not file space.
        Append(data, packed[same_as[n]]);
    }
    // The end of the data is the largest offset in the table, so this one test covers all of them.
    if (table + data.size() > 0xFFFFFF) return error = "the frames do not fit 24-bit offsets", false;

    // Zero filling matters: header bytes 2 to 5, 10 and 11, and the last table entry, are not
    // written afterwards.
    file.assign(table + base, 0);
    Put_LE16(&file[0], uint16_t(count));
    Put_LE16(&file[6], source.Width);
    Put_LE16(&file[8], source.Height);
    Put_LE16(&file[12], palette ? SHAPE_HAS_PALETTE : 0);
    for (size_t n = 0; n < count; ++n) {
        uint8_t* entry = &file[SHAPE_FILE_HEADER_SIZE + SHAPE_FRAME_ENTRY_SIZE * n];
        Put_LE32(entry, offsets[n]);
        // Must come after the offset, whose 32-bit write would clear it. Offset 0x012345 is stored
        // as 45 23 01, and the fourth byte holds the kind.
        entry[3] = kinds[n];
        Put_LE32(entry + 4, references[n]);
    }
    // The first extra entry marks the end of the data; the decoder never needs it.
    Put_LE32(&file[SHAPE_FILE_HEADER_SIZE + SHAPE_FRAME_ENTRY_SIZE * count], uint32_t(table + data.size()));
    // The palette sits between the table and the frame data. As the offsets leave it out, a reader
    // has to add its size when there is one.
    if (palette) std::memcpy(&file[table], source.Palette.data(), 768);
    Append(file, data);
    return true;
}

// The list grows only on success; on failure the message gains the member's name in front.
bool Add_Shape_Member(std::vector<MixMember>& members, const std::string& name, const ShapeFileSource& source,
                      std::string& error)
{
    MixMember member{name, {}};
    if (!Make_Shape_File(source, member.Data, error)) {
        error = name + ": " + error;
        return false;
    }
    members.push_back(std::move(member));
    return true;
}

// The same arguments give the same pixels, as all variation comes from the seed. Width and height
// must be at least 1, because places are drawn modulo the pixel count.
ShapeFileSource Sample_Shape_Source(uint16_t width, uint16_t height, int32_t frames, uint32_t seed)
{
    static const ShapeStore pattern[] = {ShapeStore::Key,      ShapeStore::KeyDelta, ShapeStore::Chained,
                                         ShapeStore::Chained,  ShapeStore::Key,      ShapeStore::KeyDelta,
                                         ShapeStore::KeyDelta, ShapeStore::Chained};
    ShapeFileSource source;
    source.Width = width;
    source.Height = height;
    uint32_t state = seed * 2654435761u + 1;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so only the upper 16 are
        // handed out.
        return state >> 16;
    };
    std::vector<uint8_t> base(size_t(width) * height);
    // Values 16 to 79, never 0, so that transparency comes from the border and the later changes
    // alone.
    for (size_t i = 0; i < base.size(); ++i) base[i] = uint8_t(16 + next() % 64);
    for (int32_t n = 0; n < frames; ++n) {
        std::vector<uint8_t> frame = base;
        // A border of transparency that moves with the frame, and a few changed pixels.
        const int32_t margin = 1 + n % 3;
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                if (x < margin || y < margin || x >= width - margin || y >= height - margin) {
                    frame[size_t(y) * width + x] = 0;
                }
            }
        }
        // The new value is drawn before its place, since C++17 evaluates the right side of an
        // assignment first. Splitting the statement the other way round would change every sample.
        for (int32_t i = 0; i < (width * height) / 16 + 1; ++i) frame[next() % frame.size()] = uint8_t(next());
        source.Frames.push_back(frame);
        // The pattern starts with a key image and puts each chained frame after a key delta or a
        // chained one, so any number of frames passes the checks in Make_Shape_File.
        source.Stores.push_back(pattern[n % 8]);
    }
    return source;
}

// An empty list is allowed and gives a set of two zero bytes, the count alone.
bool Make_Shape_Set(const std::vector<SetShapeSource>& shapes, std::vector<uint8_t>& set, std::string& error)
{
    if (shapes.size() > 0xFFFF) return error = "a set holds at most 65535 shapes", false;
    std::vector<std::vector<uint8_t>> bodies;
    for (const SetShapeSource& shape : shapes) {
        // The header keeps the width in 16 bits but the height in a single byte, hence the uneven
        // limits.
        if (shape.Width < 0 || shape.Width > 0xFFFF || shape.Height < 0 || shape.Height > 255) {
            return error = "a set shape is at most 65535 x 255 pixels", false;
        }
        if (shape.Pixels.size() != size_t(shape.Width) * shape.Height) {
            return error = "a set shape's pixels are width x height bytes", false;
        }
        std::vector<uint8_t> pixels = shape.Pixels;
        uint8_t table[SET_SHAPE_COLOUR_TABLE_SIZE] = {};
        if (shape.ColourTable) {
            // Index 0 stays reserved for transparent pixels, so colours are numbered from 1 in
            // order of first appearance. Pixels 0, 179, 181, 179 become 0, 1, 2, 1, with 179 and
            // 181 in table places 1 and 2.
            int32_t used = 1;
            for (uint8_t& pixel : pixels) {
                if (!pixel) continue;
                int32_t index = 1;
                while (index < used && table[index] != pixel) ++index;
                if (index == used) {
                    // Tested before the store, so that a sixteenth colour fails instead of writing
                    // past the table.
                    if (used == SET_SHAPE_COLOUR_TABLE_SIZE) return error = "more than 15 colours for a table", false;
                    table[used++] = pixel;
                }
                pixel = uint8_t(index);
            }
        }
        // Runs are coded after the colours are replaced. That is sound because 0 stays 0 and no
        // colour is given index 0.
        const std::vector<uint8_t> stream = Run_Code(pixels);
        if (stream.size() > 0xFFFF) return error = "a set shape's stream is at most 65535 bytes", false;
        const std::vector<uint8_t> stored = shape.Packed ? Compress_Block(stream.data(), stream.size()) : stream;
        const size_t header = SET_SHAPE_HEADER_SIZE + (shape.ColourTable ? SET_SHAPE_COLOUR_TABLE_SIZE : 0);
        if (header + stored.size() > 0xFFFF) return error = "a set shape is at most 65535 bytes", false;
        std::vector<uint8_t> body(header);
        uint16_t flags = 0;
        if (shape.ColourTable) flags |= SET_SHAPE_COLOUR_TABLE;
        // The flag marks the absence of compression, the reverse of Packed.
        if (!shape.Packed) flags |= SET_SHAPE_UNPACKED;
        Put_LE16(&body[0], flags);
        body[2] = uint8_t(shape.Height);
        Put_LE16(&body[3], uint16_t(shape.Width));
        body[5] = uint8_t(shape.Height);
        // Two lengths are kept: the whole body with header and colour table, and the run-coded
        // stream before compression. They differ by more than the header when the shape is packed.
        Put_LE16(&body[6], uint16_t(header + stored.size()));
        Put_LE16(&body[8], uint16_t(stream.size()));
        if (shape.ColourTable) std::memcpy(&body[SET_SHAPE_HEADER_SIZE], table, sizeof(table));
        Append(body, stored);
        bodies.push_back(body);
    }
    set.assign(2 + 4 * shapes.size(), 0);
    Put_LE16(&set[0], uint16_t(shapes.size()));
    size_t at = 4 * shapes.size();  // offsets count from the offset table
    for (size_t i = 0; i < bodies.size(); ++i) {
        // With three shapes the first offset is 12, which is byte 14 of the set, because the two
        // bytes of the count are not included.
        Put_LE32(&set[2 + 4 * i], uint32_t(at));
        at += bodies[i].size();
    }
    for (const auto& body : bodies) Append(set, body);
    return true;
}

// Three shapes that try different paths of Make_Shape_Set: a small filled arrow, a compressed
// cross with a colour table, and a large hollow square.
std::vector<SetShapeSource> Sample_Mouse_Shapes()
{
    std::vector<SetShapeSource> shapes(3);
    SetShapeSource& arrow = shapes[0];
    arrow.Width = 12;
    arrow.Height = 19;
    arrow.Pixels.assign(size_t(12 * 19), 0);
    for (int32_t y = 0; y < 19; ++y) {
        // The right edge moves out one column a row until row 11, then stays at the last of the 12
        // columns.
        const int32_t last = y < 11 ? y : 11;
        for (int32_t x = 0; x <= last; ++x) {
            arrow.Pixels[size_t(y * 12 + x)] = (x == 0 || x == last || y == 18) ? 12 : 15;
        }
    }
    SetShapeSource& cross = shapes[1];
    cross.Width = 21;
    cross.Height = 21;
    cross.Packed = true;
    cross.ColourTable = true;
    cross.Pixels.assign(size_t(21 * 21), 0);
    for (int32_t i = 0; i < 21; ++i) {
        // Leaves a hole of five pixels in the middle. The four arms have colours of their own, 179
        // left, 180 right, 181 above and 182 below, which gives the colour table four entries.
        if (i > 7 && i < 13) continue;
        cross.Pixels[size_t(10 * 21 + i)] = uint8_t(i < 10 ? 179 : 180);
        cross.Pixels[size_t(i * 21 + 10)] = uint8_t(i < 10 ? 181 : 182);
    }
    SetShapeSource& large = shapes[2];
    large.Width = 40;
    large.Height = 40;
    large.Pixels.assign(size_t(40 * 40), 0);
    for (int32_t i = 0; i < 40; ++i) {
        large.Pixels[size_t(i)] = large.Pixels[size_t(39 * 40 + i)] = 15;
        large.Pixels[size_t(i * 40)] = large.Pixels[size_t(i * 40 + 39)] = 15;
    }
    return shapes;
}

namespace {

// A transparent drawing surface whose Shape is the finished product. Put drops points outside it,
// so Line and Ring may run over the edges. Shapes start out marked for compression.
struct Canvas {
    SetShapeSource Shape;
    Canvas(int32_t width, int32_t height)
    {
        Shape.Width = width;
        Shape.Height = height;
        Shape.Pixels.assign(size_t(width * height), 0);
        Shape.Packed = true;
    }
    void Put(int32_t x, int32_t y, uint8_t colour)
    {
        if (x >= 0 && y >= 0 && x < Shape.Width && y < Shape.Height) Shape.Pixels[size_t(y * Shape.Width + x)] = colour;
    }
    // Bresenham's line in whole numbers, both ends included, in any direction. From (0,0) to (2,1)
    // it sets (0,0), (1,1) and (2,1).
    void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour)
    {
        const int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int32_t error = dx + dy;
        for (;;) {
            Put(x0, y0, colour);
            if (x0 == x1 && y0 == y1) break;
            // Taken once before either step, so both tests judge the same error; when both pass,
            // the move is diagonal.
            const int32_t twice = 2 * error;
            if (twice >= dy) {
                error += dy;
                x0 += sx;
            }
            if (twice <= dx) {
                error += dx;
                y0 += sy;
            }
        }
    }
    void Ring(int32_t cx, int32_t cy, int32_t radius, uint8_t colour)
    {
        for (int32_t y = -radius; y <= radius; ++y) {
            for (int32_t x = -radius; x <= radius; ++x) {
                // Squared distances avoid a root. A ring of radius 3 takes the points with 5 to 9,
                // one pixel thick; radius 0 draws nothing.
                const int32_t d = x * x + y * y;
                if (d <= radius * radius && d > (radius - 1) * (radius - 1)) Put(cx + x, cy + y, colour);
            }
        }
    }
};

// The hot spot is the middle of the canvas. The longest cross hair arm and ring reach 10 pixels
// from it, which stays inside on all sides.
constexpr int32_t CURSOR_W = 30, CURSOR_H = 24, HOT_X = 15, HOT_Y = 12;

SetShapeSource Arrow(int32_t width, int32_t height, uint8_t edge, uint8_t fill)
{
    Canvas canvas(width, height);
    for (int32_t y = 0; y < height; ++y) {
        const int32_t last = y < width - 1 ? y : width - 1;
        for (int32_t x = 0; x <= last; ++x) canvas.Put(x, y, (x == 0 || x == last || y == height - 1) ? edge : fill);
    }
    // Undoes the Canvas default, so this shape is stored without compression.
    canvas.Shape.Packed = false;
    return canvas.Shape;
}

// An arrow from the middle to its tip at the hot spot; crossed out when
// the view cannot move that way.
SetShapeSource Scroll_Arrow(int32_t tip_x, int32_t tip_y, bool blocked)
{
    Canvas canvas(CURSOR_W, CURSOR_H);
    const uint8_t colour = blocked ? 12 : 15;
    canvas.Line(HOT_X, HOT_Y, tip_x, tip_y, colour);
    // The signs point from the tip back towards the middle, the way the barbs have to run.
    const int32_t sx = tip_x < HOT_X ? 1 : (tip_x > HOT_X ? -1 : 0);
    const int32_t sy = tip_y < HOT_Y ? 1 : (tip_y > HOT_Y ? -1 : 0);
    // The barbs lean 45 degrees to either side of the shaft.
    const int32_t barbs[2][2] = {{sx != 0 && sy != 0 ? sx : sx - sy, sx != 0 && sy != 0 ? 0 : sy + sx},
                                 {sx != 0 && sy != 0 ? 0 : sx + sy, sx != 0 && sy != 0 ? sy : sy - sx}};
    // For the tip (15,0) the barbs end at (10,5) and (20,5). For the corner tip (29,0) they run
    // along the edges, to (24,0) and (29,5).
    for (const auto& barb : barbs) canvas.Line(tip_x, tip_y, tip_x + 5 * barb[0], tip_y + 5 * barb[1], colour);
    if (blocked) {
        canvas.Line(HOT_X - 4, HOT_Y - 4, HOT_X + 4, HOT_Y + 4, 12);
        canvas.Line(HOT_X - 4, HOT_Y + 4, HOT_X + 4, HOT_Y - 4, 12);
    }
    return canvas.Shape;
}

// One step of an animated cursor: fixed arms with a gap around the hot spot, and a ring that
// widens with phase, which counts from 0 to phases - 1.
SetShapeSource Cross_Hair(int32_t phase, int32_t phases, bool small, uint8_t colour, bool crossed)
{
    Canvas canvas(CURSOR_W, CURSOR_H);
    const int32_t arm = small ? 4 : 10;
    canvas.Line(HOT_X - arm, HOT_Y, HOT_X - 2, HOT_Y, colour);
    canvas.Line(HOT_X + 2, HOT_Y, HOT_X + arm, HOT_Y, colour);
    canvas.Line(HOT_X, HOT_Y - arm, HOT_X, HOT_Y - 2, colour);
    canvas.Line(HOT_X, HOT_Y + 2, HOT_X, HOT_Y + arm, colour);
    const int32_t largest = small ? 5 : 10;
    // The ring goes from radius 3 in the first phase to the largest in the last: three small
    // phases give 3, 4, 5. Multiplying before dividing keeps the steps even. A single phase
    // divides by 1 and stays at 3. Long animations repeat sizes, so with 24 phases the first four
    // look alike.
    canvas.Ring(HOT_X, HOT_Y, 3 + (largest - 3) * phase / (phases > 1 ? phases - 1 : 1), colour);
    if (crossed) {
        canvas.Line(HOT_X - arm, HOT_Y - arm, HOT_X + arm, HOT_Y + arm, 12);
        canvas.Line(HOT_X - arm, HOT_Y + arm, HOT_X + arm, HOT_Y - arm, 12);
    }
    return canvas.Shape;
}

SetShapeSource Radar_Cursor(int32_t size)
{
    Canvas canvas(size, size);
    canvas.Line(0, 0, size - 1, 0, 15);
    canvas.Line(0, 0, 0, size - 1, 15);
    canvas.Line(size - 1, 0, size - 1, size - 1, 15);
    canvas.Line(0, size - 1, size - 1, size - 1, 15);
    return canvas.Shape;
}

}  // namespace

std::vector<SetShapeSource> Game_Mouse_Shapes()
{
    // Every place starts as a blank 2 x 2 shape, so numbers that get no drawing, such as 9 and 28,
    // still hold a valid image. The stores below are not range checked and reach number 177, so
    // GAME_MOUSE_IMAGES has to be at least 178.
    std::vector<SetShapeSource> shapes(size_t(GAME_MOUSE_IMAGES), Canvas(2, 2).Shape);
    shapes[0] = Arrow(12, 19, 12, 15);
    shapes[86] = Arrow(8, 12, 12, 15);
    shapes[87] = Radar_Cursor(16);
    shapes[151] = Radar_Cursor(8);
    const int32_t tips[8][2] = {{15, 0}, {29, 0}, {29, 12}, {29, 23}, {15, 23}, {0, 23}, {0, 13}, {0, 0}};
    // The tips run clockwise from straight up. Images 1 to 8 are the free arrows, and 130 to 137
    // the blocked ones in the same order.
    for (int32_t i = 0; i < 8; ++i) {
        shapes[size_t(1 + i)] = Scroll_Arrow(tips[i][0], tips[i][1], false);
        shapes[size_t(130 + i)] = Scroll_Arrow(tips[i][0], tips[i][1], true);
    }
    struct Group {
        int32_t First, Count;
        uint8_t Colour;
        bool Small, Crossed;
    };
    // Runs of image numbers, each drawn as one animation of Count phases. They overlap neither one
    // another nor the arrows and squares set above; keep that when changing one, as a later store
    // would silently replace the earlier.
    const Group groups[] = {
        {10, 1, 15, false, false},  {11, 1, 12, false, true},   {12, 6, 15, false, false},  {18, 8, 179, false, false},
        {26, 1, 15, true, false},   {27, 1, 12, true, true},    {29, 24, 180, false, false}, {53, 9, 181, false, false},
        {62, 24, 182, false, false}, {88, 8, 179, false, false}, {96, 7, 180, false, false},  {103, 16, 181, false, false},
        {119, 3, 182, false, false}, {122, 3, 15, false, false}, {125, 1, 12, false, true},   {126, 1, 12, false, true},
        {127, 3, 15, true, false},  {140, 8, 179, true, false}, {148, 3, 182, true, false},  {152, 1, 15, true, false},
        {153, 1, 15, false, false}, {154, 24, 182, false, false},
    };
    for (const Group& group : groups) {
        for (int32_t i = 0; i < group.Count; ++i) {
            shapes[size_t(group.First + i)] = Cross_Hair(i, group.Count, group.Small, group.Colour, group.Crossed);
        }
    }
    return shapes;
}

// Returns 2 for bad arguments and 1 when reading, packing or writing fails.
int Shape_Command(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: kvdata shape OUT WIDTH HEIGHT FRAME... [--palette PAL] [--stores KDC...]\n");
        return 2;
    }
    ShapeFileSource source;
    const long width = std::strtol(argv[1], nullptr, 10), height = std::strtol(argv[2], nullptr, 10);
    // Text that is no number comes out of strtol as 0 and is turned away here too.
    if (width <= 0 || width > 0xFFFF || height <= 0 || height > 0xFFFF) {
        std::fprintf(stderr, "kvdata shape: width and height are 1 to 65535\n");
        return 2;
    }
    source.Width = uint16_t(width);
    source.Height = uint16_t(height);
    std::string stores;
    // Options and frames may be mixed. An option given last without its value falls through and is
    // taken as a frame's file name.
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--palette") == 0 && i + 1 < argc) {
            if (!Read_Host_File(argv[++i], source.Palette)) return 1;
        } else if (std::strcmp(argv[i], "--stores") == 0 && i + 1 < argc) {
            stores = argv[++i];
        } else {
            std::vector<uint8_t> frame;
            if (!Read_Host_File(argv[i], frame)) return 1;
            source.Frames.push_back(frame);
        }
    }
    if (!stores.empty()) {
        // Checked after the loop because frames may follow --stores. "KDCC" needs exactly four
        // frames; whether the order of the letters makes sense is left to Make_Shape_File.
        if (stores.size() != source.Frames.size()) {
            std::fprintf(stderr, "kvdata shape: one of K, D, C per frame\n");
            return 2;
        }
        for (char c : stores) {
            if (c == 'K')
                source.Stores.push_back(ShapeStore::Key);
            else if (c == 'D')
                source.Stores.push_back(ShapeStore::KeyDelta);
            else if (c == 'C')
                source.Stores.push_back(ShapeStore::Chained);
            else {
                std::fprintf(stderr, "kvdata shape: stores are K (key), D (key delta), C (chained)\n");
                return 2;
            }
        }
    }
    std::vector<uint8_t> file;
    std::string error;
    if (!Make_Shape_File(source, file, error)) {
        std::fprintf(stderr, "kvdata shape: %s\n", error.c_str());
        return 1;
    }
    return Write_Host_File(argv[0], file) ? 0 : 1;
}

int Shape_Set_Command(int argc, char** argv)
{
    if (argc < 1) {
        std::fprintf(stderr, "usage: kvdata shape-set OUT [--mouse] [--cursors] [W H PIXELS [packed] [table]]...\n");
        return 2;
    }
    std::vector<SetShapeSource> shapes;
    // The loop has no step of its own: each branch moves i past what it used. Shapes are numbered
    // in the order of the arguments, so --cursors must come first for its images to keep their
    // numbers.
    for (int i = 1; i < argc;) {
        if (std::strcmp(argv[i], "--mouse") == 0) {
            for (const SetShapeSource& shape : Sample_Mouse_Shapes()) shapes.push_back(shape);
            ++i;
            continue;
        }
        if (std::strcmp(argv[i], "--cursors") == 0) {
            for (const SetShapeSource& shape : Game_Mouse_Shapes()) shapes.push_back(shape);
            ++i;
            continue;
        }
        if (i + 2 >= argc) {
            std::fprintf(stderr, "kvdata shape-set: a shape is W H PIXELS\n");
            return 2;
        }
        SetShapeSource shape;
        // Sizes are not checked here; Make_Shape_Set rejects those out of range or at odds with
        // the pixel file's length.
        shape.Width = int32_t(std::strtol(argv[i], nullptr, 10));
        shape.Height = int32_t(std::strtol(argv[i + 1], nullptr, 10));
        if (!Read_Host_File(argv[i + 2], shape.Pixels)) return 1;
        i += 3;
        // The words after a shape apply to that shape alone, in either order; the first other word
        // begins the next one.
        for (; i < argc; ++i) {
            if (std::strcmp(argv[i], "packed") == 0)
                shape.Packed = true;
            else if (std::strcmp(argv[i], "table") == 0)
                shape.ColourTable = true;
            else
                break;
        }
        shapes.push_back(shape);
    }
    std::vector<uint8_t> set;
    std::string error;
    if (!Make_Shape_Set(shapes, set, error)) {
        std::fprintf(stderr, "kvdata shape-set: %s\n", error.c_str());
        return 1;
    }
    return Write_Host_File(argv[0], set) ? 0 : 1;
}
