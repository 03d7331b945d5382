#!/usr/bin/env python3
"""Draws the interface pictures into content/data/sprites (no third-party modules needed).

Run again after changing a shape or colour here; the PNGs are what the game ships.
"""
import math
import os
import struct
import sys
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "data", "sprites")
SAMPLES = 3  # per axis, for smooth edges


def write_png(path, width, height, pixels):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        raw.extend(pixels[y * width * 4:(y + 1) * width * 4])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def render(size, shade):
    """shade(x, y) -> (r, g, b, a) in 0..1 for x, y in -1..1 (y up); supersampled."""
    px = bytearray(size * size * 4)
    for j in range(size):
        for i in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sj in range(SAMPLES):
                for si in range(SAMPLES):
                    x = ((i + (si + 0.5) / SAMPLES) / size) * 2 - 1
                    y = 1 - ((j + (sj + 0.5) / SAMPLES) / size) * 2
                    r, g, b, a = shade(x, y)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = SAMPLES * SAMPLES
            a = acc[3] / n
            k = (j * size + i) * 4
            if a > 0:
                px[k] = min(255, int(acc[0] / acc[3] * 255 + 0.5))
                px[k + 1] = min(255, int(acc[1] / acc[3] * 255 + 0.5))
                px[k + 2] = min(255, int(acc[2] / acc[3] * 255 + 0.5))
            px[k + 3] = min(255, int(a * 255 + 0.5))
    return px


def hexc(h):
    h = h.lstrip("#")
    return tuple(int(h[i:i + 2], 16) / 255 for i in (0, 2, 4))


def star(x, y, points=5, outer=1.0, inner=0.45):
    """Inside a star with one tip straight up (even-odd test against its outline)."""
    verts = []
    for k in range(points * 2):
        r = outer if k % 2 == 0 else inner
        a = math.pi * k / points
        verts.append((r * math.sin(a), r * math.cos(a)))
    inside = False
    n = len(verts)
    for k in range(n):
        (x1, y1), (x2, y2) = verts[k], verts[(k + 1) % n]
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            inside = not inside
    return inside


def medal(rim, face, light, mark):
    rim, face, light = hexc(rim), hexc(face), hexc(light)

    def shade(x, y):
        r = math.hypot(x, y)
        if r > 0.96:
            return (0, 0, 0, 0)
        if r > 0.80:
            return rim + (1.0,)
        if mark == "star" and star(x / 0.55, (y + 0.04) / 0.55):
            return (1.0, 1.0, 1.0, 1.0)
        if mark == "ribbon" and abs(y) < 0.12 and abs(x) < 0.5:
            return (1.0, 1.0, 1.0, 0.92)
        # a soft highlight toward the upper left keeps the flat disc from looking dead
        k = max(0.0, 1.0 - math.hypot(x + 0.35, y - 0.35) / 0.9)
        return tuple(face[c] + (light[c] - face[c]) * k for c in range(3)) + (1.0,)

    return shade


def rays(x, y):
    r = math.hypot(x, y)
    if r > 1.0:
        return (0, 0, 0, 0)
    ang = math.atan2(y, x)
    wedge = 0.5 + 0.5 * math.cos(ang * 12)
    fade = (1.0 - r) ** 1.3
    a = (0.15 + 0.85 * (wedge > 0.5)) * fade * 0.85
    glow = max(0.0, 1.0 - r / 0.45) * 0.6
    return (1.0, 0.93, 0.6, min(1.0, a + glow))


def main():
    os.makedirs(OUT, exist_ok=True)
    size = int(sys.argv[1]) if len(sys.argv) > 1 else 192
    shapes = {
        "Place1": medal("#d9931a", "#ffc83d", "#fff1b0", "star"),
        "Place2": medal("#8a97a8", "#cfd8e3", "#ffffff", "star"),
        "Place3": medal("#a35a2a", "#e0925a", "#ffd2ad", "star"),
        "Place4": medal("#5a6b8c", "#8fa3c8", "#d5e0f5", "ribbon"),
        "Rays": rays,
    }
    for name, shade in shapes.items():
        s = size * 2 if name == "Rays" else size
        write_png(os.path.join(OUT, name + ".png"), s, s, render(s, shade))
        print("wrote", name + ".png")


if __name__ == "__main__":
    main()
