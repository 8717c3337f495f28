#!/usr/bin/env python3
"""Draws the program's icon: "NEWS" in yellow block letters over two yellow
"!!" on a green field, each shape with a black shadow, in the 16 colours of the
standard VGA palette. The drawing is a 32 x 32 grid of cells; it is written as
tallywick.svg, which scales to any size, and as SIZE/tallywick.png for the
bitmap sizes of the desktop's icon theme, each cell an exact block of pixels
(averaged where a cell is smaller than a pixel). Run it from this folder after
changing the drawing; the files are kept in the repository."""

import os
import struct
import zlib

BLACK = (0, 0, 0)
GREEN = (0, 128, 0)
YELLOW = (255, 255, 0)
GRID = 32
SIZES = (16, 24, 32, 48, 64, 128, 256)

GLYPHS = {
    "N": ["XX..XX", "XXX.XX", "XXXXXX", "XXXXXX", "XX.XXX", "XX..XX", "XX..XX", "XX..XX"],
    "E": ["XXXXXX", "XXXXXX", "XX....", "XXXXX.", "XXXXX.", "XX....", "XXXXXX", "XXXXXX"],
    "W": ["XX...XX", "XX...XX", "XX...XX", "XX.X.XX", "XX.X.XX", "XXXXXXX", "XXX.XXX", "XX...XX"],
    "S": [".XXXXX", "XXXXXX", "XX....", "XXXXX.", ".XXXXX", "....XX", "XXXXXX", "XXXXX."],
}
BANG = ["XXXX"] * 11 + [".XX.", "....", "...."] + ["XXXX"] * 3


def cells():
    """The colour of every cell of the grid, row by row."""
    image = [[GREEN] * GRID for _ in range(GRID)]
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


def svg(image):
    """One rectangle per run of cells of a colour, on the green field."""
    rects = []
    for y, row in enumerate(image):
        x = 0
        while x < GRID:
            colour = row[x]
            end = x
            while end < GRID and row[end] == colour:
                end += 1
            if colour != GREEN:
                rects.append('<rect x="%d" y="%d" width="%d" height="1" fill="#%02x%02x%02x"/>'
                             % (x, y, end - x, *colour))
            x = end
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 32 32" '
            'shape-rendering="crispEdges">\n'
            '<title>The Tallywick</title>\n'
            '<rect width="32" height="32" fill="#008000"/>\n' + "\n".join(rects) + "\n</svg>\n")


def bitmap(image, size):
    """The grid drawn at size x size pixels, each pixel the average of the
    cells it covers."""
    pixels = []
    for py in range(size):
        row = []
        for px in range(size):
            # The part of the grid this pixel covers, in cells.
            left, right = px * GRID / size, (px + 1) * GRID / size
            top, bottom = py * GRID / size, (py + 1) * GRID / size
            total = [0.0, 0.0, 0.0]
            area = 0.0
            for cy in range(int(top), min(GRID, int(bottom + 0.999999))):
                h = min(bottom, cy + 1) - max(top, cy)
                for cx in range(int(left), min(GRID, int(right + 0.999999))):
                    w = min(right, cx + 1) - max(left, cx)
                    for i in range(3):
                        total[i] += image[cy][cx][i] * w * h
                    area += w * h
            row.append(tuple(round(t / area) for t in total))
        pixels.append(row)
    return pixels


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(pixels):
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in pixels)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", len(pixels[0]), len(pixels), 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


if __name__ == "__main__":
    image = cells()
    with open("tallywick.svg", "w") as out:
        out.write(svg(image))
    for size in SIZES:
        os.makedirs(str(size), exist_ok=True)
        with open(os.path.join(str(size), "tallywick.png"), "wb") as out:
            out.write(png(bitmap(image, size)))
