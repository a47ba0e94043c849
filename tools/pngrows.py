"""Reads the top rows of the program's RGB captures, for the test script's checks."""
import struct
import zlib


def load(path, rows=331):
    """The picture's width and its first ROWS rows as RGB bytes."""
    d = open(path, 'rb').read()
    pos, idat, w, h = 8, b'', 0, 0
    while pos < len(d):
        n = struct.unpack('>I', d[pos:pos + 4])[0]
        t, c = d[pos + 4:pos + 8], d[pos + 8:pos + 8 + n]
        pos += 12 + n
        if t == b'IHDR':
            w, h = struct.unpack('>II', c[:8])
        elif t == b'IDAT':
            idat += c
    raw, stride, out, prev, i = zlib.decompress(idat), w * 3, bytearray(), bytearray(w * 3), 0
    for _ in range(min(h, rows)):
        f, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - 3] if x >= 3 else 0
            b, c = prev[x], prev[x - 3] if x >= 3 else 0
            if f == 1: line[x] = (line[x] + a) & 255
            elif f == 2: line[x] = (line[x] + b) & 255
            elif f == 3: line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out += line
        prev = line
    return w, out


def at(img, x, y):
    """The pixel's colour as six hex digits."""
    w, px = img
    return px[(y * w + x) * 3:(y * w + x) * 3 + 3].hex()
