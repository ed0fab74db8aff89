"""Image board themes: 8 x 8 boards of procedurally textured squares.

A theme is two textures (light and dark squares) cut into squares: each square takes
its own randomly placed patch, so neighbouring squares never look cloned, and gets a
faint bevel (lighter top-left edge, darker bottom-right) so the grid reads at a glance.
Pictures are stored as 256-colour PNGs to keep the repository small.
"""

import math
import os

from PIL import Image, ImageChops, ImageDraw

from texture import colourise, hex_rgb, new_rng, stretch, turbulence, value_noise

BOARD = 800
SQUARE = BOARD // 8
TEXTURE = 1000  # patches are cut from a texture somewhat larger than the board


def _streaks(rng, size, across, along, octaves=4):
    """Noise stretched along x: `across` cells vertically, `along` horizontally."""
    total = None
    for i in range(octaves):
        w, h = size
        grid = Image.frombytes("L", (along * (i + 1), across * (2 ** i)),
                               rng.randbytes(along * (i + 1) * across * (2 ** i)))
        layer = grid.resize(size, Image.BICUBIC)
        total = layer if total is None else Image.blend(total, layer, 0.5 / (i + 1))
    return stretch(total)


def wood_texture(rng, light, dark, rings):
    grain = _streaks(rng, (TEXTURE, TEXTURE), 40, 3)
    figure = turbulence(rng, (TEXTURE, TEXTURE), 3, 4)
    # Growth rings: bands of the slowly varying figure, bent by the grain.
    mixed = Image.blend(figure, grain, 0.35)
    ring_lut = [int(127.5 + 127.5 * math.sin(v / 255.0 * 2 * math.pi * rings)) for v in range(256)]
    ring = mixed.point(ring_lut)
    fine = _streaks(rng, (TEXTURE, TEXTURE), 260, 6, 2)
    tone = Image.blend(Image.blend(ring, grain, 0.45), fine, 0.25)
    return colourise(stretch(tone), hex_rgb(dark), hex_rgb(light))


def marble_texture(rng, light, dark, vein):
    base = turbulence(rng, (TEXTURE, TEXTURE), 4, 6)
    clouds = turbulence(rng, (TEXTURE, TEXTURE), 2, 3)
    # Veins: thin dark lines where a diagonal ramp bent by the turbulence crosses a level.
    ramp = Image.linear_gradient("L").rotate(35, resample=Image.BILINEAR, expand=False).resize((TEXTURE, TEXTURE))
    bent = ImageChops.add_modulo(ramp, base.point(lambda v: int(v * 1.6) % 256))
    vein_lut = [int(255 * (1 - abs(math.sin(v / 255.0 * math.pi * 3)) ** 0.18)) for v in range(256)]
    veins = bent.point(vein_lut)
    body = colourise(clouds, hex_rgb(dark), hex_rgb(light))
    vein_colour = Image.new("RGB", body.size, hex_rgb(vein))
    return Image.composite(vein_colour, body, veins.point(lambda v: int(v * 0.75)))


def brushed_texture(rng, light, dark):
    brush = _streaks(rng, (TEXTURE, TEXTURE), 320, 4, 3)
    clouds = value_noise(rng, (TEXTURE, TEXTURE), 5)
    tone = Image.blend(brush.point(lambda v: 96 + v // 3), clouds, 0.35)
    return colourise(stretch(tone), hex_rgb(dark), hex_rgb(light))


def _bevel(square, strength):
    """An RGBA overlay: light top and left edges, dark bottom and right edges."""
    over = Image.new("RGBA", (square, square), (0, 0, 0, 0))
    d = ImageDraw.Draw(over)
    width = max(2, square // 30)
    for i in range(width):
        a = int(strength * (1 - i / width))
        d.line([(i, i), (square - 1 - i, i)], fill=(255, 255, 255, a))
        d.line([(i, i), (i, square - 1 - i)], fill=(255, 255, 255, a))
        d.line([(i, square - 1 - i), (square - 1 - i, square - 1 - i)], fill=(0, 0, 0, a))
        d.line([(square - 1 - i, i), (square - 1 - i, square - 1 - i)], fill=(0, 0, 0, a))
    return over


def assemble(rng, light_tex, dark_tex, bevel=40, turn_dark=False):
    board = Image.new("RGBA", (BOARD, BOARD))
    bevel_img = _bevel(SQUARE, bevel)
    for row in range(8):
        for col in range(8):
            # Row 0 is rank 8; a1 (row 7, col 0) is dark.
            is_light = (row + col) % 2 == 0
            tex = light_tex if is_light else dark_tex
            x = rng.randrange(0, TEXTURE - SQUARE)
            y = rng.randrange(0, TEXTURE - SQUARE)
            patch = tex.crop((x, y, x + SQUARE, y + SQUARE))
            if turn_dark and not is_light:
                patch = patch.transpose(Image.ROTATE_90)
            patch = patch.convert("RGBA")
            patch.alpha_composite(bevel_img)
            board.paste(patch, (col * SQUARE, row * SQUARE))
    return board.convert("RGB")


THEMES = {
    "ZEL_Studio_Pro": lambda rng: assemble(
        rng, brushed_texture(rng, "#b7c3dc", "#8593b3"), brushed_texture(rng, "#2e3f66", "#17223d"), bevel=55),
    "Walnut": lambda rng: assemble(
        rng, wood_texture(rng, "#e8c99a", "#c49a62", 5), wood_texture(rng, "#7a4a2a", "#4a2a16", 7), turn_dark=True),
    "Carrara_Marble": lambda rng: marble_board(rng),
    "Emerald_Slate": lambda rng: assemble(
        rng, marble_texture(rng, "#e6efe6", "#c9d6cb", "#9fb3a6"),
        marble_texture(rng, "#2f6f55", "#1b4636", "#0e2a20"), bevel=45),
}


def marble_board(rng):
    light = marble_texture(rng, "#f4f2ee", "#d9d6cf", "#8e8a86")
    dark = marble_texture(rng, "#6b6f78", "#3f434b", "#1e2026")
    return assemble(rng, light, dark, bevel=45)


def _small_png(img, path):
    img.quantize(colors=256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE).save(path, optimize=True)


def build_boards(boards_dir):
    os.makedirs(boards_dir, exist_ok=True)
    written = []
    for name, make in THEMES.items():
        path = os.path.join(boards_dir, name + ".png")
        _small_png(make(new_rng("board:" + name)), path)
        written.append(path)
    return written
