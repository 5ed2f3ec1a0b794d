#!/usr/bin/env python3
"""Writes the pictures the golden packs are built from, byte for byte the same on every run.

PNG and BMP are written here field by field, so that no image library's choices of filter,
compression or header enter the files. Run from this folder; the packs are then made again by
running the golden test with SIGILWORK_UPDATE_GOLDEN=1.
"""
import math
import os
import struct
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(path, width, height, colour_type, rows, palette=None, alphas=None):
    """rows: one bytes object per row, already in the colour type's sample layout."""
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in rows)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
    if palette is not None:
        data += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    if alphas is not None:
        data += chunk(b"tRNS", bytes(alphas))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(data)


def bmp(path, width, height, pixel, palette=None):
    """pixel(x, y) gives (r, g, b), or a palette index when there is a palette."""
    bits = 8 if palette else 24
    row_bytes = ((width * bits + 31) // 32) * 4
    rows = []
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            p = pixel(x, y)
            row += bytes([p]) if palette else bytes([p[2], p[1], p[0]])
        rows.append(bytes(row) + b"\x00" * (row_bytes - len(row)))
    table = b"".join(bytes([b, g, r, 0]) for (r, g, b) in (palette or []))
    offset = 14 + 40 + len(table)
    pixels = b"".join(rows)
    head = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels), 2835, 2835,
                       len(palette or []), 0)
    with open(path, "wb") as out:
        out.write(head + info + table + pixels)


def clamp(v):
    return max(0, min(255, int(v)))


def edges(size):
    """A disc with a soft edge: every alpha from 0 to 255 on its rim, colours across it."""
    rows = []
    centre, radius = (size - 1) / 2, size * 0.42
    for y in range(size):
        row = bytearray()
        for x in range(size):
            d = math.hypot(x - centre, y - centre)
            alpha = clamp((radius + 0.5 - d) * 96)
            # A magenta ring inside, which collides with a magenta key.
            if abs(d - radius * 0.5) < 0.8:
                row += bytes([255, 0, 255, alpha])
            else:
                row += bytes([clamp(40 + x * 200 / size), clamp(220 - y * 180 / size), 90, alpha])
        rows.append(bytes(row))
    return rows


def main():
    for folder in ("high", "low", "extra"):
        os.makedirs(folder, exist_ok=True)

    png("high/01-edges.png", 44, 44, 6, edges(44))

    # Indexed, with a transparent entry and one below the threshold; its opaque entries use
    # magenta, green, cyan and red, so that the key is sought further down the candidates.
    palette = [(0, 0, 0), (10, 20, 30), (255, 0, 255), (0, 255, 0), (0, 255, 255), (255, 0, 0),
               (250, 250, 0), (30, 140, 200)]
    alphas = [0, 100, 255, 255, 255, 255, 200, 255]
    rows = [bytes((x // 3 + y // 4) % len(palette) for x in range(20)) for y in range(20)]
    png("high/02-palette.png", 20, 20, 3, rows, palette, alphas)

    # Grey with alpha: grey across, alpha down.
    rows = [b"".join(bytes([clamp(x * 255 / 29), clamp(y * 255 / 17)]) for x in range(30))
            for y in range(18)]
    png("high/03-grey-alpha.png", 30, 18, 4, rows)

    # Odd sizes: smaller than every slot by an odd number of pixels in each direction.
    bmp("high/04-odd.bmp", 13, 11, lambda x, y: (x * 19, y * 23, 255 - x * 9))

    # Larger than every slot, with a palette.
    grey_palette = [(i * 16, 255 - i * 16, (i * 40) % 256) for i in range(16)]
    bmp("high/05-big.bmp", 50, 37, lambda x, y: (x // 4 + y // 3) % 16, grey_palette)

    # Tiny and opaque, which fit enlarges.
    rows = [b"".join(bytes([x * 40, y * 60, 255 - x * 30]) for x in range(7)) for y in range(5)]
    png("high/06-tiny.png", 7, 5, 2, rows)

    # Wide, with stripes of alpha, which fit shrinks to another shape.
    rows = [b"".join(bytes([clamp(x * 4), 255 - clamp(x * 4), clamp(y * 12), [255, 128, 127, 0, 64][x % 5]])
                     for x in range(64)) for y in range(20)]
    png("high/07-wide.png", 64, 20, 6, rows)

    # Alpha near the threshold on colours where rounding and truncation part.
    values = [127, 128, 129, 1, 254, 200]
    rows = [b"".join(bytes([(x * 37 + 11) % 256, (y * 53 + 7) % 256, (x * y * 7) % 256,
                            values[(x + y) % len(values)]]) for x in range(18)) for y in range(18)]
    png("high/08-threshold.png", 18, 18, 6, rows)

    png("low/01-edges.png", 22, 22, 6, edges(22))
    bmp("low/02-small.bmp", 9, 9, lambda x, y: (200, x * 28, y * 28))

    bmp("extra/10-low.bmp", 11, 9, lambda x, y: ((x * 23) % 256, 100, (y * 29) % 256))


if __name__ == "__main__":
    main()
