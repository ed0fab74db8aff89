"""Procedural textures with Pillow alone: value noise, turbulence, gradients.

Every function takes its own random.Random so a fixed seed gives the same picture on
every run. Noise is made by scaling a small grid of random grey values up with a bicubic
filter (value noise); octaves of it summed give the cloudy "turbulence" that marble
veins and wood grain are bent with.
"""

import random

from PIL import Image, ImageChops, ImageFilter

DEJAVU_DIR = "/usr/share/fonts/truetype/dejavu"
DEJAVU_SANS = DEJAVU_DIR + "/DejaVuSans.ttf"
DEJAVU_SANS_BOLD = DEJAVU_DIR + "/DejaVuSans-Bold.ttf"
DEJAVU_SERIF_BOLD = DEJAVU_DIR + "/DejaVuSerif-Bold.ttf"


def value_noise(rng, size, cells):
    """A grey ("L") image of `size` (w, h) with about `cells` random values across."""
    w, h = size
    gw = max(2, cells)
    gh = max(2, round(cells * h / w))
    grid = Image.frombytes("L", (gw, gh), rng.randbytes(gw * gh))
    return grid.resize(size, Image.BICUBIC)


def turbulence(rng, size, base_cells=4, octaves=5):
    """Octaves of value noise, each twice as fine and half as strong, stretched to 0..255."""
    total = None
    weight_sum = 0.0
    weight = 1.0
    cells = base_cells
    for _ in range(octaves):
        layer = value_noise(rng, size, cells)
        if total is None:
            total = layer
            weight_sum = weight
        else:
            # Running weighted mean: new = old * s/(s+w) + layer * w/(s+w).
            total = Image.blend(total, layer, weight / (weight_sum + weight))
            weight_sum += weight
        weight *= 0.5
        cells *= 2
    return stretch(total)


def stretch(img):
    """Spread a grey image's values over 0..255 (auto-contrast without clipping)."""
    lo, hi = img.getextrema()
    if hi <= lo:
        return img
    scale = 255.0 / (hi - lo)
    return img.point(lambda v: int((v - lo) * scale))


def colourise(grey, dark, light):
    """Map grey 0..255 onto the colour ramp dark -> light (RGB tuples)."""
    lut = []
    for channel in range(3):
        a, b = dark[channel], light[channel]
        lut.extend(int(round(a + (b - a) * i / 255.0)) for i in range(256))
    return Image.merge("RGB", [grey] * 3).point(lut)


def vertical_gradient(size, top, bottom):
    """An RGB image fading from colour `top` to colour `bottom`."""
    w, h = size
    ramp = Image.linear_gradient("L").resize((w, h), Image.BILINEAR)
    return colourise(ramp, top, bottom)


def hex_rgb(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def soft_shadow(mask, offset, radius, opacity):
    """An "L" shadow mask: `mask` moved by `offset` (dx, dy), blurred, scaled by opacity."""
    shadow = Image.new("L", mask.size, 0)
    shadow.paste(mask, offset)
    shadow = shadow.filter(ImageFilter.GaussianBlur(radius))
    return shadow.point(lambda v: int(v * opacity))


def multiply_mask(a, b):
    return ImageChops.multiply(a, b)


def new_rng(name):
    """A generator seeded from a text, so every asset has its own fixed stream."""
    seed = 0
    for ch in name.encode("utf-8"):
        seed = (seed * 131 + ch) % (2 ** 61 - 1)
    return random.Random(seed)
