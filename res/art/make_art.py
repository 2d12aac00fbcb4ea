#!/usr/bin/env python3
"""Draws Kestrom's pictures: the user-interface archive's images (res/xrc), the built-in art, the emulator
pictures, the application icon, the skins, the font strip and the about-box picture (res/art).

Run once by hand after changing a drawing; the build uses the committed files. Only the Python standard
library is used, plus netpbm's pnmtojpeg for the one JPEG picture.

Shapes are signed distance functions evaluated at pixel centres, which gives smooth edges at any size;
text uses our own 8x8 character set, which is also written out as cpcfont.xbm.
"""
import math
import os
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ART = HERE
XRC = os.path.join(os.path.dirname(HERE), "xrc")

# --------------------------------------------------------------------------------------------------------
# Character set: codes 32 to 127, 5x7 glyphs (descenders reach an eighth row) placed in 8x8 cells.
# --------------------------------------------------------------------------------------------------------
GLYPHS = {
    " ": "",
    "!": "..#../..#../..#../..#../..#../...../..#..",
    '"': ".#.#./.#.#./.#.#.",
    "#": ".#.#./.#.#./#####/.#.#./#####/.#.#./.#.#.",
    "$": "..#../.####/#.#../.###./..#.#/####./..#..",
    "%": "##.../##..#/...#./..#../.#.../#..##/...##",
    "&": ".##../#..#./#.#../.#.../#.#.#/#..#./.##.#",
    "'": "..#../..#../.#...",
    "(": "...#./..#../.#.../.#.../.#.../..#../...#.",
    ")": ".#.../..#../...#./...#./...#./..#../.#...",
    "*": "...../..#../#.#.#/.###./#.#.#/..#../.....",
    "+": "...../..#../..#../#####/..#../..#../.....",
    ",": "...../...../...../...../..##./..#../.#...",
    "-": "...../...../...../#####/...../...../.....",
    ".": "...../...../...../...../...../.##../.##..",
    "/": "...../....#/...#./..#../.#.../#..../.....",
    "0": ".###./#...#/#..##/#.#.#/##..#/#...#/.###.",
    "1": "..#../.##../..#../..#../..#../..#../.###.",
    "2": ".###./#...#/....#/..##./.#.../#..../#####",
    "3": "#####/...#./..#../...#./....#/#...#/.###.",
    "4": "...#./..##./.#.#./#..#./#####/...#./...#.",
    "5": "#####/#..../####./....#/....#/#...#/.###.",
    "6": "..##./.#.../#..../####./#...#/#...#/.###.",
    "7": "#####/....#/...#./..#../.#.../.#.../.#...",
    "8": ".###./#...#/#...#/.###./#...#/#...#/.###.",
    "9": ".###./#...#/#...#/.####/....#/...#./.##..",
    ":": "...../.##../.##../...../.##../.##../.....",
    ";": "...../.##../.##../...../.##../..#../.#...",
    "<": "...#./..#../.#.../#..../.#.../..#../...#.",
    "=": "...../...../#####/...../#####/...../.....",
    ">": ".#.../..#../...#./....#/...#./..#../.#...",
    "?": ".###./#...#/....#/...#./..#../...../..#..",
    "@": ".###./#...#/#.###/#.#.#/#.###/#..../.###.",
    "A": ".###./#...#/#...#/#####/#...#/#...#/#...#",
    "B": "####./#...#/#...#/####./#...#/#...#/####.",
    "C": ".###./#...#/#..../#..../#..../#...#/.###.",
    "D": "###../#..#./#...#/#...#/#...#/#..#./###..",
    "E": "#####/#..../#..../####./#..../#..../#####",
    "F": "#####/#..../#..../####./#..../#..../#....",
    "G": ".###./#...#/#..../#.###/#...#/#...#/.####",
    "H": "#...#/#...#/#...#/#####/#...#/#...#/#...#",
    "I": ".###./..#../..#../..#../..#../..#../.###.",
    "J": "..###/...#./...#./...#./...#./#..#./.##..",
    "K": "#...#/#..#./#.#../##.../#.#../#..#./#...#",
    "L": "#..../#..../#..../#..../#..../#..../#####",
    "M": "#...#/##.##/#.#.#/#.#.#/#...#/#...#/#...#",
    "N": "#...#/#...#/##..#/#.#.#/#..##/#...#/#...#",
    "O": ".###./#...#/#...#/#...#/#...#/#...#/.###.",
    "P": "####./#...#/#...#/####./#..../#..../#....",
    "Q": ".###./#...#/#...#/#...#/#.#.#/#..#./.##.#",
    "R": "####./#...#/#...#/####./#.#../#..#./#...#",
    "S": ".####/#..../#..../.###./....#/....#/####.",
    "T": "#####/..#../..#../..#../..#../..#../..#..",
    "U": "#...#/#...#/#...#/#...#/#...#/#...#/.###.",
    "V": "#...#/#...#/#...#/#...#/#...#/.#.#./..#..",
    "W": "#...#/#...#/#...#/#.#.#/#.#.#/#.#.#/.#.#.",
    "X": "#...#/#...#/.#.#./..#../.#.#./#...#/#...#",
    "Y": "#...#/#...#/.#.#./..#../..#../..#../..#..",
    "Z": "#####/....#/...#./..#../.#.../#..../#####",
    "[": ".###./.#.../.#.../.#.../.#.../.#.../.###.",
    "\\": "...../#..../.#.../..#../...#./....#/.....",
    "]": ".###./...#./...#./...#./...#./...#./.###.",
    "^": "..#../.#.#./#...#",
    "_": "...../...../...../...../...../...../...../#####",
    "`": ".#.../..#../...#.",
    "a": "...../...../.###./....#/.####/#...#/.####",
    "b": "#..../#..../#.##./##..#/#...#/#...#/####.",
    "c": "...../...../.###./#..../#..../#...#/.###.",
    "d": "....#/....#/.##.#/#..##/#...#/#...#/.####",
    "e": "...../...../.###./#...#/#####/#..../.###.",
    "f": "..##./.#..#/.#.../###../.#.../.#.../.#...",
    "g": "...../...../.####/#...#/#...#/.####/....#/.###.",
    "h": "#..../#..../#.##./##..#/#...#/#...#/#...#",
    "i": "..#../...../.##../..#../..#../..#../.###.",
    "j": "...#./...../..##./...#./...#./...#./#..#./.##..",
    "k": "#..../#..../#..#./#.#../##.../#.#../#..#.",
    "l": ".##../..#../..#../..#../..#../..#../.###.",
    "m": "...../...../##.#./#.#.#/#.#.#/#.#.#/#...#",
    "n": "...../...../#.##./##..#/#...#/#...#/#...#",
    "o": "...../...../.###./#...#/#...#/#...#/.###.",
    "p": "...../...../####./#...#/#...#/####./#..../#....",
    "q": "...../...../.####/#...#/#...#/.####/....#/....#",
    "r": "...../...../#.##./##..#/#..../#..../#....",
    "s": "...../...../.####/#..../.###./....#/####.",
    "t": ".#.../.#.../###../.#.../.#.../.#..#/..##.",
    "u": "...../...../#...#/#...#/#...#/#..##/.##.#",
    "v": "...../...../#...#/#...#/#...#/.#.#./..#..",
    "w": "...../...../#...#/#...#/#.#.#/#.#.#/.#.#.",
    "x": "...../...../#...#/.#.#./..#../.#.#./#...#",
    "y": "...../...../#...#/#...#/#...#/.####/....#/.###.",
    "z": "...../...../#####/...#./..#../.#.../#####",
    "{": "...##/..#../..#../##.../..#../..#../...##",
    "|": "..#../..#../..#../..#../..#../..#../..#..",
    "}": "##.../..#../..#../...##/..#../..#../##...",
    "~": "...../.#.../#.#.#/...#./.....",
}


def glyph_rows(ch):
    """The 8x8 cell of a character as eight strings of eight '#'/'.' (code 127: a solid block)."""
    if ord(ch) == 127:
        return ["#" * 8] * 8
    rows = [r for r in GLYPHS[ch].split("/") if r] if GLYPHS[ch] else []
    cell = []
    for y in range(8):
        row = rows[y] if y < len(rows) else "....."
        cell.append("." + row + "..")
    return cell


def write_xbm_font(path):
    codes = list(range(32, 128))
    width, height = 8 * len(codes), 8
    data = []
    for y in range(height):
        for code in codes:
            row = glyph_rows(chr(code))[y]
            byte = 0
            for x in range(8):  # XBM: least significant bit is the leftmost pixel
                if row[x] == "#":
                    byte |= 1 << x
            data.append(byte)
    lines = ["#define cpcfont_width %d" % width, "#define cpcfont_height %d" % height,
             "static unsigned char cpcfont_bits[] = {"]
    for i in range(0, len(data), 12):
        chunk = ", ".join("0x%02x" % b for b in data[i:i + 12])
        lines.append("   " + chunk + ("," if i + 12 < len(data) else " };"))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


# --------------------------------------------------------------------------------------------------------
# Canvas and shapes
# --------------------------------------------------------------------------------------------------------
def hexcolor(text, alpha=1.0):
    text = text.lstrip("#")
    return (int(text[0:2], 16) / 255.0, int(text[2:4], 16) / 255.0, int(text[4:6], 16) / 255.0, alpha)


class Canvas:
    def __init__(self, width, height, background=None):
        self.width, self.height = width, height
        fill = background if background else (0.0, 0.0, 0.0, 0.0)
        self.pixels = [list(fill) for _ in range(width * height)]

    def blend(self, x, y, color, coverage=1.0):
        if not (0 <= x < self.width and 0 <= y < self.height) or coverage <= 0:
            return
        r, g, b, a = color
        a *= min(coverage, 1.0)
        dst = self.pixels[y * self.width + x]
        out_a = a + dst[3] * (1 - a)
        if out_a <= 0:
            return
        for i, c in enumerate((r, g, b)):
            dst[i] = (c * a + dst[i] * dst[3] * (1 - a)) / out_a
        dst[3] = out_a

    def paint(self, sdf, color, unit=1.0):
        """Fills the shape sdf (in units of `unit` pixels); color is a tuple or a function of (x, y)."""
        for py in range(self.height):
            for px in range(self.width):
                x, y = (px + 0.5) / unit, (py + 0.5) / unit
                coverage = 0.5 - sdf(x, y) * unit
                if coverage > 0:
                    self.blend(px, py, color(x, y) if callable(color) else color, coverage)

    def text(self, string, x, y, color, scale=1):
        for i, ch in enumerate(string):
            self.pattern(glyph_rows(ch), x + i * 8 * scale, y, color, scale)

    def pattern(self, rows, x, y, color, scale=1):
        for gy, row in enumerate(rows):
            for gx, bit in enumerate(row):
                if bit == "#":
                    for sy in range(scale):
                        for sx in range(scale):
                            self.blend(x + gx * scale + sx, y + gy * scale + sy, color)

    def rgba_bytes(self):
        out = bytearray()
        for p in self.pixels:
            out += bytes(max(0, min(255, int(round(c * 255)))) for c in p)
        return out

    def save_png(self, path):
        raw = bytearray()
        data = self.rgba_bytes()
        stride = self.width * 4
        for y in range(self.height):
            raw.append(0)
            raw += data[y * stride:(y + 1) * stride]

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n"
        png += chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
        png += chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)

    def save_jpeg(self, path):
        rgb = bytearray()
        for p in self.pixels:
            rgb += bytes(max(0, min(255, int(round(c * 255)))) for c in p[:3])
        with tempfile.NamedTemporaryFile(suffix=".ppm", delete=False) as tmp:
            tmp.write(b"P6\n%d %d\n255\n" % (self.width, self.height) + bytes(rgb))
        try:
            with open(path, "wb") as out:
                subprocess.run(["pnmtojpeg", "--quality=90", tmp.name], stdout=out, check=True)
        finally:
            os.unlink(tmp.name)


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def box(x0, y0, x1, y1, radius=0.0):
    cx, cy, hx, hy = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius

    def sdf(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - radius
    return sdf


def capsule(ax, ay, bx, by, r):
    def sdf(x, y):
        px, py, dx, dy = x - ax, y - ay, bx - ax, by - ay
        t = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy)))
        return math.hypot(px - dx * t, py - dy * t) - r
    return sdf


def polygon(points):
    def sdf(x, y):
        d = min((x - px) ** 2 + (y - py) ** 2 for px, py in points)
        sign = 1.0
        n = len(points)
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[i - 1]
            ex, ey, wx, wy = bx - ax, by - ay, x - ax, y - ay
            t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
            d = min(d, (wx - ex * t) ** 2 + (wy - ey * t) ** 2)
            c1, c2, c3 = y >= ay, y < by, ex * wy > ey * wx
            if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
                sign = -sign
        return sign * math.sqrt(d)
    return sdf


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def intersect(*shapes):
    return lambda x, y: max(s(x, y) for s in shapes)


def subtract(shape, cut):
    return lambda x, y: max(shape(x, y), -cut(x, y))


def grow(shape, amount):
    return lambda x, y: shape(x, y) - amount


def ring(shape, thickness):
    return lambda x, y: abs(shape(x, y)) - thickness / 2


def mirror(shape, width=16.0):
    return lambda x, y: shape(width - x, y)


def gradient(top, bottom, y0=0.0, y1=16.0):
    def color(x, y):
        t = max(0.0, min(1.0, (y - y0) / (y1 - y0)))
        return tuple(a + (b - a) * t for a, b in zip(top, bottom))
    return color


def outlined(canvas, shape, fill, line, unit, width=0.9):
    canvas.paint(grow(shape, width), line, unit)
    canvas.paint(shape, fill, unit)


# --------------------------------------------------------------------------------------------------------
# Pictures, drawn on a 16-unit square and scaled to the requested size
# --------------------------------------------------------------------------------------------------------
DARK = hexcolor("333840")
WHITE = hexcolor("ffffff")


def draw_world(c, k):
    globe = circle(8, 8, 6.6)
    outlined(c, globe, gradient(hexcolor("6cb6f2"), hexcolor("1f62b4")), hexcolor("174a86"), k, 0.8)
    land = intersect(globe, union(circle(6, 6, 2.5), circle(4.6, 8.6, 1.8), circle(11.2, 10.2, 2.1),
                                  circle(10.2, 12.6, 1.4), circle(11.6, 4.4, 1.1)))
    c.paint(land, hexcolor("3d9b3a"), k)
    c.paint(circle(5.4, 4.8, 1.4), hexcolor("ffffff", 0.35), k)


def draw_wrench(c, k):
    head = subtract(circle(11.2, 4.8, 3.3), union(circle(13.4, 2.6, 2.0), capsule(11.5, 4.5, 14.5, 1.5, 0.9)))
    shape = subtract(union(capsule(3.6, 12.4, 10.2, 5.8, 1.5), head, circle(3.6, 12.4, 2.0)), circle(3.6, 12.4, 0.7))
    outlined(c, shape, gradient(hexcolor("e3e7ec"), hexcolor("9aa3ad")), hexcolor("4a5058"), k)


def draw_side_window(c, k, flip):
    def m(shape):
        return mirror(shape) if flip else shape
    outlined(c, box(1, 2, 15, 14, 1.0), WHITE, hexcolor("4d6a8c"), k, 0.8)
    c.paint(intersect(box(1, 2, 15, 14, 1.0), box(0, 0, 16, 4.6)), gradient(hexcolor("8fb8e6"), hexcolor("4f86c6"), 2, 4.6), k)
    c.paint(m(box(2, 5.4, 6, 13)), hexcolor("c5d8f0"), k)
    arrow = union(polygon([(7.2, 9.2), (10.6, 6.2), (10.6, 12.2)]), box(10, 8.3, 13.8, 10.1))
    c.paint(m(arrow), hexcolor("2b62aa"), k)


def draw_map_go(c, k):
    sheet = polygon([(1, 4), (5.5, 2.5), (10, 4), (14.5, 2.5), (14.5, 12), (10, 13.5), (5.5, 12), (1, 13.5)])
    outlined(c, sheet, hexcolor("f1e4b8"), hexcolor("8a7440"), k, 0.7)
    c.paint(intersect(sheet, box(5.5, 0, 10, 16)), hexcolor("e2d19c"), k)
    c.paint(union(capsule(3, 10, 6.5, 7, 0.45), capsule(6.5, 7, 9.5, 8.5, 0.45)), hexcolor("c0392b"), k)
    go = circle(11.6, 11.6, 3.7)
    outlined(c, go, gradient(hexcolor("7fd66b"), hexcolor("2f8f2a"), 8, 15), hexcolor("1e5e1b"), k, 0.7)
    c.paint(union(polygon([(11.2, 9.4), (14, 11.6), (11.2, 13.8)]), box(9.2, 11, 11.6, 12.2)), WHITE, k)


def draw_information(c, k):
    outlined(c, circle(8, 8, 6.8), gradient(hexcolor("6aa8ee"), hexcolor("1c58b0")), hexcolor("16427f"), k, 0.8)
    c.paint(union(circle(8, 4.4, 1.25), box(7, 6.6, 9, 12, 0.4), box(6, 11, 10, 12.3, 0.3), box(6.2, 6.6, 8.6, 7.7)), WHITE, k)


def draw_computer(c, k):
    outlined(c, box(1, 1.5, 15, 11.5, 1.0), gradient(hexcolor("eceff2"), hexcolor("b9c0c8")), hexcolor("4a5058"), k, 0.8)
    c.paint(box(2.6, 3.0, 13.4, 10.0), gradient(hexcolor("5fa8ff"), hexcolor("1a4fb8"), 3, 10), k)
    c.paint(box(3.2, 3.6, 7.5, 4.4), hexcolor("ffffff", 0.6), k)
    outlined(c, polygon([(5.5, 12), (10.5, 12), (12.5, 14.6), (3.5, 14.6)]), hexcolor("c6ccd3"), hexcolor("4a5058"), k, 0.7)


MINI = {"L": ["#..", "#..", "#..", "#..", "###"], "u": ["...", "#.#", "#.#", "#.#", "###"],
        "a": ["...", "##.", "..#", "###", "###"]}


def draw_lua(c, k):
    outlined(c, circle(8, 8.5, 6.6), gradient(hexcolor("3a55c8"), hexcolor("101f78")), hexcolor("0b1550"), k, 0.8)
    c.paint(circle(14, 2, 1.3), hexcolor("3a55c8"), k)
    scale = max(1, int(k))
    left = int(round(8 * k)) - (11 * scale) // 2
    top = int(round(8.5 * k)) - (5 * scale) // 2
    for i, ch in enumerate("Lua"):
        c.pattern(MINI[ch], left + i * 4 * scale, top, WHITE, scale)


def star_points(cx, cy, outer, inner):
    points = []
    for i in range(10):
        angle = -math.pi / 2 + i * math.pi / 5
        r = outer if i % 2 == 0 else inner
        points.append((cx + r * math.cos(angle), cy + r * math.sin(angle)))
    return points


def draw_star(c, k):
    outlined(c, polygon(star_points(8, 8.7, 7.0, 2.9)), gradient(hexcolor("ffe45c"), hexcolor("f0a000"), 2, 15),
             hexcolor("a05a00"), k, 0.8)


def draw_app(c, k):
    tile = box(0.6, 0.6, 15.4, 15.4, 3.0)
    outlined(c, tile, gradient(hexcolor("2f5fd8"), hexcolor("0e2470")), hexcolor("0a1a50"), k, 0.6)
    letter = union(capsule(5, 3.4, 5, 10.6, 1.05), capsule(5.6, 7.4, 10.8, 3.4, 1.05), capsule(6.6, 6.6, 11, 10.6, 1.05))
    c.paint(letter, hexcolor("ffee33"), k)
    band = intersect(tile, box(0, 12.2, 16, 14.2))
    c.paint(intersect(band, box(0, 0, 6.0, 16)), hexcolor("ff3030"), k)
    c.paint(intersect(band, box(6.0, 0, 10.5, 16)), hexcolor("30e040"), k)
    c.paint(intersect(band, box(10.5, 0, 16, 16)), hexcolor("30d8ff"), k)


def draw_preview(c, k):
    page = polygon([(2.5, 1), (9.5, 1), (12.5, 4), (12.5, 15), (2.5, 15)])
    outlined(c, page, WHITE, hexcolor("6a7078"), k, 0.7)
    c.paint(polygon([(9.5, 1), (9.5, 4), (12.5, 4)]), hexcolor("c8ccd2"), k)
    for y in (4.5, 6.5, 8.5):
        c.paint(box(4, y, 8.5 if y == 4.5 else 10.5, y + 0.8), hexcolor("9aa0a8"), k)
    lens = circle(9, 10.5, 2.9)
    c.paint(lens, hexcolor("cfe6ff", 0.85), k)
    c.paint(ring(lens, 1.2), DARK, k)
    c.paint(capsule(11.2, 12.7, 14, 15.2, 1.1), DARK, k)


def draw_help(c, k):
    outlined(c, circle(8, 8, 6.8), gradient(hexcolor("6aa8ee"), hexcolor("1c58b0")), hexcolor("16427f"), k, 0.8)
    scale = max(1, int(k))
    c.text("?", int(round(8 * k)) - 4 * scale + scale // 2 if scale > 1 else 4, int(round(8 * k)) - 4 * scale + (1 if scale == 1 else 0), WHITE, scale)


def draw_forwardx2(c, k):
    fill = gradient(hexcolor("7bd86c"), hexcolor("2a8c2a"), 3, 13)
    for x0 in (1.5, 8):
        outlined(c, polygon([(x0, 3), (x0 + 6.5, 8), (x0, 13)]), fill, hexcolor("1b5a1b"), k, 0.7)


def magnifier(c, k):
    lens = circle(6.5, 6.5, 4.4)
    c.paint(lens, hexcolor("eaf4ff"), k)
    c.paint(ring(lens, 1.3), DARK, k)
    c.paint(capsule(9.9, 9.9, 14, 14, 1.35), hexcolor("5a4632"), k)


def draw_zoom(kind):
    def draw(c, k):
        magnifier(c, k)
        mark = hexcolor("1c4fa0")
        if kind == "in":
            c.paint(union(box(4.2, 6, 8.8, 7), box(6, 4.2, 7, 8.8)), mark, k)
        elif kind == "out":
            c.paint(box(4.2, 6, 8.8, 7), mark, k)
        else:
            scale = max(1, int(k))
            rows = [".#.", "##.", ".#.", ".#.", "###"]
            c.pattern(rows, int(round(6.5 * k)) - (3 * scale) // 2, int(round(6.5 * k)) - (5 * scale) // 2, mark, scale)
    return draw


def draw_monitor(screen, letter, ink, body="d9dde2"):
    def draw(c, k):
        outlined(c, box(0.5, 0.5, 14.5, 12, 1.4), hexcolor(body), hexcolor("3c4148"), k, 0.7)
        c.paint(box(2, 2, 13, 11, 0.5), gradient(hexcolor(screen), tuple(v * 0.7 for v in hexcolor(screen)[:3]) + (1.0,), 2, 11), k)
        c.paint(box(2.4, 2.4, 7, 3.0), hexcolor("ffffff", 0.3), k)
        outlined(c, union(box(6, 12, 9, 14), box(3, 14, 12, 15.5, 0.5)), hexcolor(body), hexcolor("3c4148"), k, 0.6)
        scale = max(1, int(k))
        c.text(letter, int(round(7.5 * k)) - 4 * scale, int(round(6.5 * k)) - 4 * scale + scale // 2, hexcolor(ink), scale)
    return draw


def draw_explorer(c, k):
    folder = union(polygon([(1, 3), (6, 3), (7.5, 4.5), (7.5, 6), (1, 6)]), box(1, 4.5, 15, 14, 0.8))
    outlined(c, folder, gradient(hexcolor("ffd86a"), hexcolor("e8a020"), 3, 14), hexcolor("8a5a10"), k, 0.7)
    c.paint(box(1.6, 6.2, 14.4, 7.0), hexcolor("fff0b0", 0.8), k)
    lens = circle(9.5, 9.5, 2.7)
    c.paint(lens, hexcolor("eaf4ff", 0.9), k)
    c.paint(ring(lens, 1.1), DARK, k)
    c.paint(capsule(11.5, 11.5, 14.2, 14.2, 1.1), DARK, k)


ARROW_R = ["........", "..#.....", "..##....", "..###...", "..####..", "..###...", "..##....", "..#.....", "........"]


def draw_arrow_r(c):
    c.pattern(ARROW_R, 0, 0, hexcolor("000000"))


def render(draw, size, path):
    canvas = Canvas(size, size)
    draw(canvas, size / 16.0)
    canvas.save_png(path)
    return canvas


# Emulator pictures by registry index: letter on a coloured screen.
EMULATORS = [
    ("Arnold", "c62828", "A", "ffffff"),
    ("Caprice32", "1e4fd8", "C", "ffff40"),
    ("CPCEMU", "2e7d32", "M", "ffffff"),
    ("JavaCPC", "ef6c00", "J", "ffffff"),
    ("CPCE", "6a1b9a", "E", "ffffff"),
    ("WinAPE", "00838f", "W", "ffffff"),
    ("WinCPC", "fdd835", "V", "1e3a8a"),
    ("PCW", "0b2a0b", "P", "4cff4c"),
]


# --------------------------------------------------------------------------------------------------------
# Skins, the about-box picture and the arrow image of the ROM page
# --------------------------------------------------------------------------------------------------------
def skin_stripes():
    c = Canvas(256, 256)
    base, stripe = hexcolor("eef3fb"), hexcolor("e0e9f6")
    for y in range(256):
        for x in range(256):
            c.pixels[y * 256 + x] = list(stripe if (x + y) % 32 < 12 else base)
    return c


def skin_tiles():
    c = Canvas(256, 256)
    light, dark, line = hexcolor("f5f2eb"), hexcolor("ece7db"), hexcolor("ddd6c6")
    for y in range(256):
        for x in range(256):
            tile = light if ((x // 32) + (y // 32)) % 2 == 0 else dark
            c.pixels[y * 256 + x] = list(line if x % 32 == 0 or y % 32 == 0 else tile)
    return c


def skin_pixels():
    """Soft squares on a pale blue ground, like magnified screen pixels; tiles without seams."""
    c = Canvas(256, 256, hexcolor("f3f6fb"))
    seed = 12345
    tints = [hexcolor("e6edf8"), hexcolor("dde7f5"), hexcolor("eaf0f9"), hexcolor("f0f3fa")]
    for ty in range(16):
        for tx in range(16):
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            tint = tints[(seed >> 16) % len(tints)]
            for y in range(ty * 16 + 2, ty * 16 + 14):
                for x in range(tx * 16 + 2, tx * 16 + 14):
                    c.pixels[y * 256 + x] = list(tint)
    return c


CPC_STRIPES = ["000080", "0000ff", "8000ff", "ff00ff", "ff0080", "ff0000", "ff8000", "ffff00", "80ff00",
               "00ff00", "00ff80", "00ffff", "0080ff"]


def about_picture():
    c = Canvas(320, 200, hexcolor("000080"))
    title = "KESTROM"
    c.text(title, (320 - len(title) * 32) // 2 + 3, 17, hexcolor("000000"), 4)
    c.text(title, (320 - len(title) * 32) // 2, 14, hexcolor("ffff00"), 4)
    for i, color in enumerate(CPC_STRIPES):
        for y in range(56 + i * 4, 60 + i * 4):
            for x in range(24, 296):
                c.pixels[y * 320 + x] = list(hexcolor(color))
    lines = [("Amstrad CPC game collections", "00ffff"), ("", ""), ("Kestrom 2.0", "ffff00"),
             ("Games, discs and emulators", "ffff00"), ("", ""), ("Ready", "ffff00")]
    for i, (text, color) in enumerate(lines):
        if text:
            c.text(text, 16, 120 + i * 10, hexcolor(color))
    c.text(chr(127), 16, 120 + len(lines) * 10, hexcolor("ffff00"))
    return c


def write_xpm_arrow(path):
    rows = [r.replace(".", " ").replace("#", ".") for r in ARROW_R]
    body = ",\n".join('"%s"' % r for r in rows)
    with open(path, "w") as f:
        f.write('/* XPM */\nstatic const char *arrow_r[] = {\n"8 9 2 1",\n"  c None",\n". c #000000",\n%s\n};\n' % body)


def main():
    xrc_pictures = {
        "world": draw_world, "wrench": draw_wrench,
        "application_side_contract": lambda c, k: draw_side_window(c, k, False),
        "application_side_contract_right": lambda c, k: draw_side_window(c, k, True),
        "map_go": draw_map_go, "information": draw_information, "computer": draw_computer,
        "lua-16x16": draw_lua, "star": draw_star,
    }
    for name, draw in xrc_pictures.items():
        render(draw, 16, os.path.join(XRC, name + ".png"))
    render(draw_app, 32, os.path.join(XRC, "resource.xrs$000-app.png"))
    write_xpm_arrow(os.path.join(XRC, "resource.xrs$000-arrow_r.xpm"))

    builtin = {"preview": draw_preview, "help": draw_help, "forwardx2": draw_forwardx2,
               "zoom_in": draw_zoom("in"), "zoom_out": draw_zoom("out"), "zoom_100": draw_zoom("100")}
    for name, draw in builtin.items():
        render(draw, 16, os.path.join(ART, name + ".png"))
    arrow = Canvas(8, 9)
    draw_arrow_r(arrow)
    arrow.save_png(os.path.join(ART, "arrow_r.png"))

    for index, (_, screen, letter, ink) in enumerate(EMULATORS):
        draw = draw_monitor(screen, letter, ink, "e8e0c8" if letter == "P" else "d9dde2")
        for size in (16, 32):
            render(draw, size, os.path.join(ART, "emu%d_%d.png" % (index, size)))
    for size in (16, 32):
        render(draw_explorer, size, os.path.join(ART, "explorer_%d.png" % size))
    for size in (16, 32, 48):
        render(draw_app, size, os.path.join(ART, "appicon_%d.png" % size))

    skin_stripes().save_png(os.path.join(ART, "skin1.png"))
    skin_tiles().save_png(os.path.join(ART, "skin2.png"))
    skin_pixels().save_png(os.path.join(ART, "skin3.png"))
    about_picture().save_jpeg(os.path.join(ART, "kestrom.jpg"))
    write_xbm_font(os.path.join(ART, "cpcfont.xbm"))

    # A contact sheet for looking the pictures over; not part of the build.
    if "--sheet" in sys.argv:
        sheet = Canvas(16 * 34, 130, hexcolor("ffffff"))
        names = list(xrc_pictures) + list(builtin)
        for i, name in enumerate(names):
            folder = XRC if name in xrc_pictures else ART
            blit_png(sheet, os.path.join(folder, name + ".png"), 4 + i * 34, 4, 2)
        for i in range(8):
            blit_png(sheet, os.path.join(ART, "emu%d_32.png" % i), 4 + i * 40, 44, 1)
            blit_png(sheet, os.path.join(ART, "emu%d_16.png" % i), 4 + i * 40, 80, 2)
        blit_png(sheet, os.path.join(ART, "explorer_32.png"), 4 + 8 * 40, 44, 1)
        blit_png(sheet, os.path.join(ART, "explorer_16.png"), 4 + 8 * 40, 80, 2)
        blit_png(sheet, os.path.join(ART, "appicon_48.png"), 4 + 9 * 40, 44, 1)
        blit_png(sheet, os.path.join(ART, "appicon_16.png"), 4 + 9 * 40 + 50, 44, 2)
        blit_png(sheet, os.path.join(ART, "arrow_r.png"), 4 + 9 * 40 + 90, 44, 4)
        sheet.save_png(sys.argv[sys.argv.index("--sheet") + 1])


def blit_png(canvas, path, left, top, scale):
    """Reads back one of our own PNG files (8-bit RGBA, filter 0) onto a canvas, enlarged."""
    with open(path, "rb") as f:
        data = f.read()
    pos, width, height, idat = 8, 0, 0, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 4 + 1
    for y in range(height):
        for x in range(width):
            r, g, b, a = raw[y * stride + 1 + x * 4:y * stride + 5 + x * 4]
            for sy in range(scale):
                for sx in range(scale):
                    canvas.blend(left + x * scale + sx, top + y * scale + sy, (r / 255, g / 255, b / 255, a / 255))


if __name__ == "__main__":
    main()
