#!/usr/bin/env python3
"""Draws the program's bitmaps (navigation icons, lights, buttons, toggles, the grid picture) into data/images."""
import math
import os
import struct
import sys

PALETTE = [0x000080, 0x0000FF, 0x008080, 0x00FFFF, 0x008000, 0x00FF00, 0x808000,
           0xFFFF00, 0x800000, 0xFF0000, 0x800080, 0xFF00FF, 0xFFFFFF, 0x808080]  # OLE BGR


def bgr_to_rgb(c):
    return (c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF)


class Img:
    def __init__(self, w, h, bg=(192, 192, 192)):
        self.w, self.h = w, h
        self.px = [[bg for _ in range(w)] for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.px[y][x] = c

    def disc(self, cx, cy, r, c, r_in=0.0):
        for y in range(self.h):
            for x in range(self.w):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if r_in <= d <= r:
                    self.px[y][x] = c

    def poly(self, pts, c):
        for y in range(self.h):
            for x in range(self.w):
                px, py = x + 0.5, y + 0.5
                inside = False
                j = len(pts) - 1
                for i in range(len(pts)):
                    xi, yi = pts[i]
                    xj, yj = pts[j]
                    if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                        inside = not inside
                    j = i
                if inside:
                    self.px[y][x] = c

    def line(self, x0, y0, x1, y1, c, width=1.0):
        for y in range(self.h):
            for x in range(self.w):
                px, py = x + 0.5, y + 0.5
                dx, dy = x1 - x0, y1 - y0
                t = 0.0 if dx == dy == 0 else max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy)))
                if math.hypot(px - (x0 + t * dx), py - (y0 + t * dy)) <= width / 2:
                    self.px[y][x] = c

    def save(self, path):
        row = (self.w * 3 + 3) & ~3
        data = bytearray()
        for y in range(self.h - 1, -1, -1):
            line = bytearray()
            for (r, g, b) in self.px[y]:
                line += bytes((b, g, r))
            line += b"\0" * (row - self.w * 3)
            data += line
        header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        with open(path, "wb") as f:
            f.write(header + info + data)


def nav_icons(out):
    BG = (64, 64, 72)
    icons = {}
    i = Img(32, 32, BG); i.disc(16, 16, 12, (90, 200, 255), 8); i.poly([(24, 4), (30, 12), (20, 12)], (90, 200, 255)); icons["cycle"] = i
    i = Img(32, 32, BG); i.rect(14, 3, 18, 22, (220, 220, 220)); i.poly([(6, 28), (26, 28), (18, 22), (14, 22)], (220, 220, 220)); icons["vt"] = i
    i = Img(32, 32, BG); i.poly([(9, 5), (27, 16), (9, 27)], (40, 200, 60)); icons["Start"] = i
    i = Img(32, 32, BG); i.rect(8, 6, 14, 26, (240, 200, 40)); i.rect(18, 6, 24, 26, (240, 200, 40)); icons["Pause"] = i
    i = Img(32, 32, BG); i.poly([(11, 4), (21, 4), (28, 11), (28, 21), (21, 28), (11, 28), (4, 21), (4, 11)], (220, 40, 40)); icons["Stop"] = i
    i = Img(32, 32, BG); i.line(8, 24, 22, 10, (200, 200, 210), 4); i.disc(23, 9, 6, (200, 200, 210), 2.5); icons["wrench"] = i
    i = Img(32, 32, BG); i.line(6, 17, 13, 25, (60, 220, 90), 4); i.line(13, 25, 26, 7, (60, 220, 90), 4); icons["Check"] = i
    i = Img(32, 32, BG); i.rect(8, 5, 24, 28, (235, 235, 220)); [i.rect(11, y, 21, y + 2, (90, 90, 90)) for y in (10, 15, 20)]; icons["Tests"] = i
    i = Img(32, 32, BG); i.rect(4, 6, 28, 22, (200, 200, 200)); i.rect(6, 8, 26, 20, (30, 60, 120)); i.rect(13, 22, 19, 27, (200, 200, 200)); icons["Screens"] = i
    i = Img(32, 32, BG); i.rect(7, 8, 25, 26, (180, 140, 60)); i.disc(16, 8, 9, (210, 170, 80)); icons["dbCheck"] = i
    i = Img(32, 32, BG); i.rect(5, 12, 27, 24, (190, 190, 190)); i.rect(9, 5, 23, 12, (250, 250, 250)); i.rect(9, 20, 23, 28, (250, 250, 250)); icons["printer"] = i
    i = Img(32, 32, BG); i.disc(14, 16, 10, (80, 120, 200)); i.rect(22, 14, 30, 18, (200, 200, 200)); icons["Drive"] = i
    i = Img(32, 32, BG); i.rect(5, 5, 27, 27, (235, 235, 235)); [i.rect(5, y, 27, y + 1, (80, 80, 80)) for y in (11, 17, 23)]; i.rect(14, 5, 15, 27, (80, 80, 80)); icons["RegEdit"] = i
    i = Img(32, 32, BG); i.rect(8, 4, 22, 28, (150, 100, 60)); i.disc(19, 16, 1.5, (240, 220, 80)); i.poly([(22, 16), (29, 11), (29, 21)], (220, 60, 60)); icons["exit"] = i
    for name, img in icons.items():
        img.save(os.path.join(out, name + ".bmp"))


def lights(out):
    BG = (192, 192, 192)
    for n, ole in enumerate(PALETTE, start=1):
        c = bgr_to_rgb(ole)
        dark = tuple(v // 2 for v in c)
        i = Img(32, 32, BG); i.disc(16, 16, 14, (40, 40, 40)); i.disc(16, 16, 12, c); i.disc(12, 11, 3, tuple(min(255, v + 90) for v in c)); i.save(os.path.join(out, f"Lt{n}.bmp"))
        i = Img(32, 32, BG); i.rect(2, 2, 30, 30, (40, 40, 40)); i.rect(4, 4, 28, 28, c); i.save(os.path.join(out, f"SqLt{n}.bmp"))
        i = Img(32, 32, BG); i.disc(16, 16, 14, dark); i.disc(15, 15, 11, c); i.disc(12, 11, 4, (255, 255, 255)); i.save(os.path.join(out, f"Pl{n}.bmp"))
        i = Img(40, 32, BG); i.rect(0, 0, 40, 32, (255, 255, 255)); i.rect(2, 2, 40, 32, (90, 90, 90)); i.rect(2, 2, 38, 30, c); i.save(os.path.join(out, f"pb{n}u.bmp"))
        i = Img(40, 32, BG); i.rect(0, 0, 40, 32, (90, 90, 90)); i.rect(2, 2, 40, 32, (255, 255, 255)); i.rect(3, 3, 38, 30, dark); i.save(os.path.join(out, f"pb{n}d.bmp"))
    for name, left in (("Togglel", True), ("ToggleR", False)):
        i = Img(48, 24, BG); i.rect(2, 6, 46, 18, (60, 60, 60)); x = 4 if left else 28
        i.rect(x, 2, x + 16, 22, (200, 40, 40) if left else (40, 200, 60)); i.save(os.path.join(out, name + ".bmp"))


def logo(out):
    # The start-up picture and the strip chart's default background: a plain, quiet grid, so that a
    # live trace is the only thing drawn on it.
    w, h = 360, 220
    i = Img(w, h, (16, 24, 32))
    for k in range(11):
        x = min(w - 1, k * w // 10)
        i.rect(x, 0, x + 1, h, (36, 48, 58))
        y = min(h - 1, k * h // 10)
        i.rect(0, y, w, y + 1, (36, 48, 58))
    i.save(os.path.join(out, "MorvanelStripChart.bmp"))


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data", "images")
    os.makedirs(out, exist_ok=True)
    nav_icons(out)
    lights(out)
    logo(out)
