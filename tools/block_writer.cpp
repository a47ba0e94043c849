#include "tools/block_writer.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "tools/file_io.h"

namespace {

// Limits of the commands.
constexpr int32_t SHORT_MAX_DISTANCE = 4095;  // back copy: 3 to 10 bytes
constexpr int32_t SHORT_MAX_COUNT = 10;
constexpr int32_t MEDIUM_MAX_COUNT = 64;  // absolute copy with a one-byte command
constexpr int32_t LONG_MAX_COUNT = 65535;
constexpr int32_t MAX_POSITION = 65535;  // absolute copies reach only the first 64 KB
constexpr int32_t MAX_LITERALS = 63;

constexpr int32_t NEAR_STALL = 128;

constexpr int HASH_BITS = 16;
constexpr int CHAIN_DEPTH = 48;

// The first differing byte of two words loaded from memory.
int32_t Differing_Byte(uint64_t difference)
{
    if constexpr (std::endian::native == std::endian::little) return std::countr_zero(difference) / 8;
    return std::countl_zero(difference) / 8;
}

struct Choice {
    int32_t Length = 0;
    int32_t Position = 0;  // source of a copy in the output
    int32_t Cost = 0;
    bool Fill = false;
    int32_t Gain() const { return Length - Cost; }
};

class BlockEncoder {
public:
    BlockEncoder(const uint8_t* data, int32_t size)
        : Data(data), Size(size), Lent(Borrow()), Heads(*Lent), Prev(size_t(size), -1)
    {
        // The heads are kept between calls, which are mostly small frames.
        // Each call numbers its positions above every earlier call's, so a
        // head below its base is empty and nothing needs emptying afterwards.
        if (Heads.Next > UINT32_MAX - uint32_t(size) - 1) {
            std::fill(Heads.Head.begin(), Heads.Head.end(), 0);
            std::fill(Heads.LowHead.begin(), Heads.LowHead.end(), 0);
            Heads.Next = 0;
        }
        Base = Heads.Next;
        Heads.Next += uint32_t(size) + 1;
    }
    ~BlockEncoder()
    {
        std::lock_guard<std::mutex> hold(Stock_Lock());
        Stock().push_back(std::move(Lent));
    }
    BlockEncoder(const BlockEncoder&) = delete;
    BlockEncoder& operator=(const BlockEncoder&) = delete;

    std::vector<uint8_t> Run()
    {
        int32_t i = 0;
        int32_t literal_start = 0;
        // The lookahead's choice, still good when the next step starts there.
        Choice ahead;
        int32_t ahead_at = -1;
        while (i < Size) {
            const Choice best = ahead_at == i ? ahead : Best_At(i);
            if (best.Gain() > 0 && best.Gain() < 8 && i + 1 < Size) {
                // One step of lookahead: a much better command may start at the next byte.
                Insert(i);
                const Choice next = Best_At(i + 1);
                if (next.Gain() > best.Gain() + 1) {
                    ++i;
                    ahead = next;
                    ahead_at = i;
                    continue;
                }
                Emit_Literals(literal_start, i);
                Emit(best, i);
                for (int32_t k = i + 1; k < i + best.Length; ++k) Insert(k);
                i += best.Length;
                literal_start = i;
                continue;
            }
            if (best.Gain() <= 0) {
                Insert(i);
                ++i;
                continue;
            }
            Emit_Literals(literal_start, i);
            Emit(best, i);
            for (int32_t k = i; k < i + best.Length; ++k) Insert(k);
            i += best.Length;
            literal_start = i;
        }
        Emit_Literals(literal_start, Size);
        Out.push_back(0x80);
        return std::move(Out);
    }

private:
    // The newest position of each hash, and the newest within the first
    // 64 KB (kept only for data longer than that), as position + base + 1.
    struct Heads_Table {
        std::vector<uint32_t> Head = std::vector<uint32_t>(size_t(1) << HASH_BITS, 0);
        std::vector<uint32_t> LowHead = std::vector<uint32_t>(size_t(1) << HASH_BITS, 0);
        uint32_t Next = 0;  // the next call's base
    };
    // Tables are lent from a common stock rather than kept per thread: the
    // writers start many short-lived threads, and each would build its own.
    static std::mutex& Stock_Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static std::vector<std::unique_ptr<Heads_Table>>& Stock()
    {
        static std::vector<std::unique_ptr<Heads_Table>> stock;
        return stock;
    }
    static std::unique_ptr<Heads_Table> Borrow()
    {
        {
            std::lock_guard<std::mutex> hold(Stock_Lock());
            if (!Stock().empty()) {
                std::unique_ptr<Heads_Table> table = std::move(Stock().back());
                Stock().pop_back();
                return table;
            }
        }
        return std::make_unique<Heads_Table>();
    }
    int32_t Position(uint32_t head) const { return head > Base ? int32_t(head - Base - 1) : -1; }
    int32_t Head(uint32_t h) const { return Position(Heads.Head[h]); }
    int32_t Low_Head(uint32_t h) const { return Position(Heads.LowHead[h]); }

    uint32_t Hash(int32_t i) const
    {
        uint32_t v = uint32_t(Data[i]) << 16 | uint32_t(Data[i + 1]) << 8 | Data[i + 2];
        return (v * 2654435761u) >> (32 - HASH_BITS);
    }

    void Insert(int32_t i)
    {
        if (i + 2 >= Size || Inserted > i) return;
        Inserted = i + 1;
        const uint32_t h = Hash(i);
        Prev[size_t(i)] = Head(h);
        Heads.Head[h] = Base + uint32_t(i) + 1;
        if (i <= MAX_POSITION && Size > MAX_POSITION + 1) Heads.LowHead[h] = Base + uint32_t(i) + 1;
    }

    // Eight bytes at a time: flat frames make matches thousands of bytes long.
    int32_t Common(int32_t j, int32_t i, int32_t limit) const
    {
        int32_t n = 0;
        while (n + 8 <= limit) {
            uint64_t a, b;
            std::memcpy(&a, Data + j + n, 8);
            std::memcpy(&b, Data + i + n, 8);
            if (a != b) return n + Differing_Byte(a ^ b);
            n += 8;
        }
        while (n < limit && Data[j + n] == Data[i + n]) ++n;
        return n;
    }

    // The cheapest command that copies length bytes from j to i, with the
    // length cut to what the usable commands allow.
    static Choice Copy_Choice(int32_t i, int32_t j, int32_t length)
    {
        Choice c;
        c.Position = j;
        const bool near = i - j <= SHORT_MAX_DISTANCE;
        if (j > MAX_POSITION) {
            c.Length = length < SHORT_MAX_COUNT ? length : SHORT_MAX_COUNT;
            c.Cost = 2;
        } else if (near && length <= SHORT_MAX_COUNT) {
            c.Length = length;
            c.Cost = 2;
        } else {
            c.Length = length;
            c.Cost = length <= MEDIUM_MAX_COUNT ? 3 : 5;
        }
        return c;
    }

    // Between equal copies the farther source is taken while the nearer lies
    // within 128 bytes: the decoder reads a near source back out of stores
    // still in flight, which stalls it (a copy from 16 back costs five times
    // one from 128, from 64 back still a sixth more).
    static void Consider(Choice& best, const Choice& c, int32_t i)
    {
        if (c.Gain() > best.Gain() || (c.Gain() == best.Gain() && c.Length > best.Length)) {
            best = c;
        } else if (c.Gain() == best.Gain() && c.Length == best.Length && !best.Fill && i - best.Position < NEAR_STALL &&
                   c.Position < best.Position) {
            best = c;
        }
    }

    Choice Best_At(int32_t i) const
    {
        Choice best;
        const int32_t left = Size - i;
        const int32_t limit = left < LONG_MAX_COUNT ? left : LONG_MAX_COUNT;

        const int32_t run = limit > 1 ? 1 + Common(i, i + 1, limit - 1) : 1;
        if (run >= 4) {
            Choice fill;
            fill.Fill = true;
            fill.Length = run;
            fill.Cost = 4;
            best = fill;
        }
        if (left < 3) return best;

        const uint32_t h = Hash(i);
        int depth = 0;
        int32_t j = Head(h);
        while (j >= 0 && depth++ < CHAIN_DEPTH) {
            if (i - j > SHORT_MAX_DISTANCE && j > MAX_POSITION) {
                // Nothing until the first 64 KB is reachable: go there at once.
                j = Low_Head(h);
                continue;
            }
            const int32_t reach = j > MAX_POSITION ? SHORT_MAX_COUNT : limit;
            const int32_t most = reach < limit ? reach : limit;
            // A copy costs at least two bytes, so one shorter than the best
            // gain plus two cannot win: one byte tells most of them apart.
            const int32_t needed = best.Gain() + 2 > 3 ? best.Gain() + 2 : 3;
            if (needed <= most && Data[j + needed - 1] != Data[i + needed - 1]) {
                j = Prev[size_t(j)];
                continue;
            }
            const int32_t n = Common(j, i, most);
            if (n >= 3) Consider(best, Copy_Choice(i, j, n), i);
            if (n == limit) break;
            j = Prev[size_t(j)];
        }
        return best;
    }

    void Emit(const Choice& c, int32_t i)
    {
        const int32_t n = c.Length;
        if (c.Fill) {
            Out.push_back(0xFE);
            Put16(uint32_t(n));
            Out.push_back(Data[i]);
            return;
        }
        const int32_t distance = i - c.Position;
        if (c.Cost == 2) {
            Out.push_back(uint8_t(((n - 3) << 4) | (distance >> 8)));
            Out.push_back(uint8_t(distance & 0xFF));
        } else if (c.Cost == 3) {
            Out.push_back(uint8_t(0xC0 | (n - 3)));
            Put16(uint32_t(c.Position));
        } else {
            Out.push_back(0xFF);
            Put16(uint32_t(n));
            Put16(uint32_t(c.Position));
        }
    }

    void Emit_Literals(int32_t from, int32_t to)
    {
        while (from < to) {
            int32_t n = to - from < MAX_LITERALS ? to - from : MAX_LITERALS;
            Out.push_back(uint8_t(0x80 | n));
            Out.insert(Out.end(), Data + from, Data + from + n);
            from += n;
        }
    }

    void Put16(uint32_t v)
    {
        Out.push_back(uint8_t(v & 0xFF));
        Out.push_back(uint8_t(v >> 8));
    }

    const uint8_t* Data;
    int32_t Size;
    int32_t Inserted = 0;
    std::unique_ptr<Heads_Table> Lent;
    Heads_Table& Heads;
    uint32_t Base = 0;
    std::vector<int32_t> Prev;
    std::vector<uint8_t> Out;
};

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t(v >> 8));
}

// Eight bytes at a time: most of a frame is unchanged.
size_t Run_Length(const uint8_t* x, size_t i, size_t size)
{
    const uint64_t repeated = 0x0101010101010101ull * x[i];
    size_t n = 1;
    while (i + n + 8 <= size) {
        uint64_t word;
        std::memcpy(&word, x + i + n, 8);
        if (word != repeated) return n + size_t(Differing_Byte(word ^ repeated));
        n += 8;
    }
    while (i + n < size && x[i + n] == x[i]) ++n;
    return n;
}

}  // namespace

std::vector<uint8_t> Compress_Block(const uint8_t* data, size_t size)
{
    if (data == nullptr || size == 0 || size > size_t(INT32_MAX)) return {0x80};
    return BlockEncoder(data, int32_t(size)).Run();
}

std::vector<uint8_t> Make_Xor_Delta(const uint8_t* from, const uint8_t* to, size_t size)
{
    std::vector<uint8_t> x(size);
    for (size_t i = 0; i < size; ++i) x[i] = from[i] ^ to[i];
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < size) {
        size_t run = Run_Length(x.data(), i, size);
        if (x[i] == 0) {
            if (i + run == size) break;  // unchanged to the end: nothing to say
            for (size_t left = run; left > 0;) {
                if (left <= 0x7F) {
                    out.push_back(uint8_t(0x80 | left));
                    left = 0;
                } else {
                    size_t n = left < 0x7FFF ? left : 0x7FFF;
                    out.push_back(0x80);
                    Put16(out, uint32_t(n));
                    left -= n;
                }
            }
            i += run;
        } else if (run >= 4) {
            for (size_t left = run; left > 0;) {
                if (left <= 0xFF) {
                    out.push_back(0x00);
                    out.push_back(uint8_t(left));
                    out.push_back(x[i]);
                    left = 0;
                } else {
                    size_t n = left < 0x3FFF ? left : 0x3FFF;
                    out.push_back(0x80);
                    Put16(out, uint32_t(0xC000 | n));
                    out.push_back(x[i]);
                    left -= n;
                }
            }
            i += run;
        } else {
            // Changed bytes taken as they are, through gaps of one or two
            // unchanged bytes, which cost less than a skip and a new command.
            size_t j = i;
            while (j < size) {
                size_t r = Run_Length(x.data(), j, size);
                if (x[j] == 0 ? (r >= 3 || j + r == size) : (r >= 5)) break;
                j += r;
            }
            for (size_t k = i; k < j;) {
                size_t n = j - k;
                if (n <= 0x7F) {
                    out.push_back(uint8_t(n));
                } else {
                    n = n < 0x3FFF ? n : 0x3FFF;
                    out.push_back(0x80);
                    Put16(out, uint32_t(0x8000 | n));
                }
                out.insert(out.end(), x.begin() + std::ptrdiff_t(k), x.begin() + std::ptrdiff_t(k + n));
                k += n;
            }
            i = j;
        }
    }
    out.push_back(0x80);
    Put16(out, 0);
    return out;
}

int Compress_Command(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kvdata compress IN OUT\n");
        return 2;
    }
    std::vector<uint8_t> data;
    if (!Read_Host_File(argv[0], data)) return 1;
    return Write_Host_File(argv[1], Compress_Block(data.data(), data.size())) ? 0 : 1;
}

int Xor_Delta_Command(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kvdata xordelta FROM TO OUT\n");
        return 2;
    }
    std::vector<uint8_t> from, to;
    if (!Read_Host_File(argv[0], from) || !Read_Host_File(argv[1], to)) return 1;
    if (from.size() != to.size()) {
        std::fprintf(stderr, "kvdata: %s and %s differ in size\n", argv[0], argv[1]);
        return 1;
    }
    return Write_Host_File(argv[2], Make_Xor_Delta(from.data(), to.data(), from.size())) ? 0 : 1;
}
