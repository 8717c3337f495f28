#!/usr/bin/env python3
"""Draws tallywick.png, the program's 32 x 32 icon in the 16 colours of the
standard VGA palette: "NEWS" in yellow block letters over two yellow "!!" on a
green field, each shape with a black shadow. Run it from this folder after
changing the drawing; the PNG is kept in the repository."""

import struct
import zlib

PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, GREEN, YELLOW = 0, 2, 11

GLYPHS = {
    "N": ["XX..XX", "XXX.XX", "XXXXXX", "XXXXXX", "XX.XXX", "XX..XX", "XX..XX", "XX..XX"],
    "E": ["XXXXXX", "XXXXXX", "XX....", "XXXXX.", "XXXXX.", "XX....", "XXXXXX", "XXXXXX"],
    "W": ["XX...XX", "XX...XX", "XX...XX", "XX.X.XX", "XX.X.XX", "XXXXXXX", "XXX.XXX", "XX...XX"],
    "S": [".XXXXX", "XXXXXX", "XX....", "XXXXX.", ".XXXXX", "....XX", "XXXXXX", "XXXXX."],
}
BANG = ["XXXX"] * 11 + [".XX.", "....", "...."] + ["XXXX"] * 3


def draw():
    size = 32
    image = [[GREEN] * size for _ in range(size)]
    shapes = []
    x = 2
    for letter in "NEWS":
        shapes.append((x, 3, GLYPHS[letter]))
        x += len(GLYPHS[letter][0]) + 1
    shapes.append((9, 13, BANG))
    shapes.append((19, 13, BANG))
    for colour, offset in ((BLACK, 1), (YELLOW, 0)):
        for left, top, rows in shapes:
            for dy, row in enumerate(rows):
                for dx, cell in enumerate(row):
                    if cell == "X":
                        image[top + dy + offset][left + dx + offset] = colour
    return image


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(image):
    raw = b""
    for row in image:
        raw += b"\0" + bytes((row[i] << 4) | row[i + 1] for i in range(0, len(row), 2))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", len(image[0]), len(image), 4, 3, 0, 0, 0))
            + chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


if __name__ == "__main__":
    with open("tallywick.png", "wb") as out:
        out.write(png(draw()))
