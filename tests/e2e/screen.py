#!/usr/bin/env python3
"""Screen dumps of the end-to-end day, standard library only.

Usage: screen.py png IN.xwd OUT.png   the true-colour X window dump as PNG
       screen.py title IN.xwd         LEFT TOP RIGHT BOTTOM of the active
                                      child window's title bar
IN may be - for standard input.
"""
import struct
import sys
import zlib


def read_xwd(data):
    """Returns (width, height, rows of RGB bytes)."""
    fields = struct.unpack(">25I", data[:100])
    (header_size, version, pixmap_format, depth, width, height, _xoff, byte_order, _unit, _bit_order, _pad, bpp,
     bytes_per_line, _visual, red_mask, green_mask, blue_mask, _bits_rgb, _cmap_entries, ncolors) = fields[:20]
    if version != 7 or pixmap_format != 2 or bpp not in (24, 32):
        raise ValueError("only true-colour ZPixmap dumps (24 or 32 bits per pixel) are supported")
    start = header_size + 12 * ncolors
    step = bpp // 8
    order = "<" if byte_order == 0 else ">"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    rs, gs, bs = shift(red_mask), shift(green_mask), shift(blue_mask)
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
        if step == 4:
            pixels = struct.unpack(order + "%dI" % width, line)
        else:
            pixels = [int.from_bytes(line[i:i + 3], "little" if order == "<" else "big") for i in range(0, len(line), 3)]
        out = bytearray(3 * width)
        out[0::3] = bytes(((p & red_mask) >> rs) & 0xFF for p in pixels)
        out[1::3] = bytes(((p & green_mask) >> gs) & 0xFF for p in pixels)
        out[2::3] = bytes(((p & blue_mask) >> bs) & 0xFF for p in pixels)
        rows.append(bytes(out))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def is_title_blue(r, g, b):
    # The highlight gradient of the active child's title bar (and of
    # selected cells, which are narrower than any title bar).
    return r < 80 and 120 <= g <= 175 and b >= 180


def active_title(width, height, rows, min_run=200):
    """The box of the topmost long highlight band: the active child window's
    title bar (child windows are drawn inside the main window, so the
    window system cannot name them)."""
    band = []
    for y in range(height):
        row = rows[y]
        best = (0, 0, 0)
        start = None
        for x in range(width + 1):
            blue = x < width and is_title_blue(row[3 * x], row[3 * x + 1], row[3 * x + 2])
            if blue and start is None:
                start = x
            elif not blue and start is not None:
                if x - start > best[0]:
                    best = (x - start, start, x - 1)
                start = None
        if best[0] >= min_run:
            band.append((y, best[1], best[2]))
        elif band:
            break
    if not band:
        return None
    return min(b[1] for b in band), band[0][0], max(b[2] for b in band), band[-1][0]


def main():
    args = sys.argv[1:]
    if len(args) < 2 or args[0] not in ("png", "title") or (args[0] == "png") != (len(args) == 3):
        sys.exit(__doc__)
    data = sys.stdin.buffer.read() if args[1] == "-" else open(args[1], "rb").read()
    image = read_xwd(data)
    if args[0] == "png":
        write_png(args[2], *image)
        return
    box = active_title(*image)
    if box is None:
        sys.exit("no active child window")
    print(*box)


if __name__ == "__main__":
    main()
