"""Image piece sets rendered from DejaVu Sans' outline chess glyphs (U+2654..U+2659).

Each piece is drawn four times larger than its final size and scaled down at the end:
a soft drop shadow, a rim, the body filled with a gradient and a gloss, and the glyph's
own lines on top. The body is the glyph's silhouette: everything the outer contour
encloses, found by flood-filling the outside.
"""

import os

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

from texture import DEJAVU_SANS, hex_rgb, soft_shadow, vertical_gradient

SIZE = 150
SUPER = 4

# File stem -> outline glyph.
GLYPHS = {"k": "\u2654", "q": "\u2655", "r": "\u2656", "b": "\u2657", "n": "\u2658", "p": "\u2659"}

# Per set and colour: body gradient (top, bottom), lines inside the body, rim and outer contour.
SETS = {
    "cardinal": {
        "w": {"top": "#fffdf6", "bottom": "#d6c39c", "lines": "#2a1f16", "rim": "#1d150f"},
        "b": {"top": "#5b5b68", "bottom": "#121216", "lines": "#ece6d8", "rim": "#08080a"},
    },
    "tavrel": {
        "w": {"top": "#ffffff", "bottom": "#9fc2e6", "lines": "#16213e", "rim": "#0c1428"},
        "b": {"top": "#ff7088", "bottom": "#9c1730", "lines": "#ffe6eb", "rim": "#250810"},
    },
    "gilded": {
        "w": {"top": "#fff3c4", "bottom": "#c38f1c", "lines": "#4a3000", "rim": "#2e1e00"},
        "b": {"top": "#8a9ab0", "bottom": "#161c28", "lines": "#eef2f8", "rim": "#06080c"},
    },
}


def _glyph_mask(glyph, canvas):
    """The glyph's lines as an "L" mask centred on a square canvas (about 86 % tall)."""
    font = ImageFont.truetype(DEJAVU_SANS, int(canvas * 0.95))
    left, top, right, bottom = font.getbbox(glyph)
    scale = 0.86 * canvas / max(right - left, bottom - top)
    font = ImageFont.truetype(DEJAVU_SANS, int(canvas * 0.95 * scale))
    left, top, right, bottom = font.getbbox(glyph)
    mask = Image.new("L", (canvas, canvas), 0)
    x = (canvas - (right - left)) // 2 - left
    y = (canvas - (bottom - top)) // 2 - top + canvas // 40  # a little low: the shadow falls down
    ImageDraw.Draw(mask).text((x, y), glyph, font=font, fill=255)
    return mask


def _silhouette(lines):
    """Everything inside the glyph's outer contour."""
    solid = lines.point(lambda v: 255 if v >= 96 else 0)
    ImageDraw.floodfill(solid, (0, 0), 128)
    return solid.point(lambda v: 0 if v == 128 else 255)


def _odd(n):
    n = max(3, int(n))
    return n if n % 2 else n + 1


def render_piece(glyph, style):
    canvas = SIZE * SUPER
    lines = _glyph_mask(glyph, canvas)
    body = _silhouette(lines)
    rim = body.filter(ImageFilter.MaxFilter(_odd(canvas * 0.02)))
    inner = body.filter(ImageFilter.MinFilter(_odd(canvas * 0.03)))

    out = Image.new("RGBA", (canvas, canvas), (0, 0, 0, 0))
    shadow = soft_shadow(rim, (canvas // 60, canvas // 45), canvas / 90, 0.5)
    out.paste((0, 0, 0, 255), (0, 0), shadow)
    out.paste(hex_rgb(style["rim"]) + (255,), (0, 0), rim)

    bbox = body.getbbox() or (0, 0, canvas, canvas)
    fill = Image.new("RGB", (canvas, canvas), hex_rgb(style["bottom"]))
    gradient = vertical_gradient((canvas, bbox[3] - bbox[1]), hex_rgb(style["top"]), hex_rgb(style["bottom"]))
    fill.paste(gradient, (0, bbox[1]))
    out.paste(fill, (0, 0), body)

    # Gloss: a light band over the upper left of the body, fading out downwards.
    gloss = Image.new("L", (canvas, canvas), 0)
    ImageDraw.Draw(gloss).ellipse((bbox[0] - canvas // 6, bbox[1] - canvas // 5,
                                   (bbox[0] + bbox[2]) // 2 + canvas // 10, (bbox[1] + bbox[3]) // 2), fill=80)
    gloss = ImageChops.multiply(gloss.filter(ImageFilter.GaussianBlur(canvas / 25)), inner)
    out.paste((255, 255, 255, 255), (0, 0), gloss)

    # Lines: the glyph's own strokes; inside the body in the line colour, on the edge in the rim colour.
    inner_lines = ImageChops.multiply(lines, inner)
    edge_lines = ImageChops.subtract(lines, inner_lines)
    out.paste(hex_rgb(style["rim"]) + (255,), (0, 0), edge_lines)
    out.paste(hex_rgb(style["lines"]) + (255,), (0, 0), inner_lines)
    return out.resize((SIZE, SIZE), Image.LANCZOS)


def build_piece_sets(pieces_dir):
    written = []
    for set_name, colours in SETS.items():
        folder = os.path.join(pieces_dir, set_name)
        os.makedirs(folder, exist_ok=True)
        for colour, style in colours.items():
            for letter, glyph in GLYPHS.items():
                path = os.path.join(folder, colour + letter + ".png")
                render_piece(glyph, style).save(path, optimize=True)
                written.append(path)
    return written
