"""The program icon, the wide "ZEL Chess" logo and the "pawn" fallback flag."""

import os

from PIL import Image, ImageDraw, ImageFilter, ImageFont

from texture import (DEJAVU_SANS, DEJAVU_SANS_BOLD, DEJAVU_SERIF_BOLD, hex_rgb, soft_shadow,
                     vertical_gradient)

RED = hex_rgb("#e94560")
BLUE = hex_rgb("#5dade2")
NAVY_TOP = hex_rgb("#16213e")
NAVY_BOTTOM = hex_rgb("#0f3460")
KNIGHT = "\u265E"
PAWN = "\u265F"


def _text_mask(size, text, font, origin):
    mask = Image.new("L", size, 0)
    ImageDraw.Draw(mask).text(origin, text, font=font, fill=255)
    return mask


def _centred_glyph_mask(size, glyph, font_path, height_share, dy=0):
    """A glyph scaled so its ink is `height_share` of the canvas height, centred."""
    w, h = size
    font = ImageFont.truetype(font_path, h)
    left, top, right, bottom = font.getbbox(glyph)
    font = ImageFont.truetype(font_path, int(h * height_share * h / (bottom - top)))
    left, top, right, bottom = font.getbbox(glyph)
    origin = ((w - (right - left)) // 2 - left, (h - (bottom - top)) // 2 - top + dy)
    return _text_mask(size, glyph, font, origin)


def build_icon(path, ico_path):
    s = 1024  # drawn large, stored at 256
    icon = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    plate = Image.new("L", (s, s), 0)
    ImageDraw.Draw(plate).rounded_rectangle((40, 40, s - 40, s - 40), radius=200, fill=255)
    icon.paste((0, 0, 0, 255), (0, 0), soft_shadow(plate, (0, 18), 22, 0.55))
    icon.paste(vertical_gradient((s, s), NAVY_TOP, NAVY_BOTTOM), (0, 0), plate)
    ring = Image.new("L", (s, s), 0)
    ImageDraw.Draw(ring).rounded_rectangle((40, 40, s - 40, s - 40), radius=200, outline=255, width=22)
    icon.paste(RED + (255,), (0, 0), ring)

    knight = _centred_glyph_mask((s, s), KNIGHT, DEJAVU_SANS, 0.56, dy=-105)
    outline = knight.filter(ImageFilter.MaxFilter(25))
    icon.paste((0, 0, 0, 255), (0, 0), soft_shadow(outline, (12, 16), 14, 0.6))
    icon.paste((255, 255, 255, 255), (0, 0), outline)
    icon.paste(vertical_gradient((s, s), hex_rgb("#ff6f88"), hex_rgb("#b81f3d")), (0, 0), knight)

    font = ImageFont.truetype(DEJAVU_SANS_BOLD, 150)
    text = "ZEL 26.7"
    left, top, right, bottom = font.getbbox(text)
    ImageDraw.Draw(icon).text(((s - (right - left)) // 2 - left, 770 - top), text, font=font,
                              fill=(255, 255, 255, 255))
    small = icon.resize((256, 256), Image.LANCZOS)
    small.save(path, optimize=True)
    small.save(ico_path, sizes=[(16, 16), (32, 32), (48, 48), (256, 256)])


def build_logo(path):
    w, h = 1200, 380
    logo = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(logo)

    knight = _centred_glyph_mask((h, h), KNIGHT, DEJAVU_SANS, 0.8)
    glow = knight.filter(ImageFilter.MaxFilter(15)).filter(ImageFilter.GaussianBlur(10))
    logo.paste(RED + (255,), (10, 0), glow.point(lambda v: v // 2))
    logo.paste((255, 255, 255, 255), (10, 0), knight.filter(ImageFilter.MaxFilter(9)))
    logo.paste(vertical_gradient((h, h), hex_rgb("#ff6f88"), hex_rgb("#b81f3d")), (10, 0), knight)

    big = ImageFont.truetype(DEJAVU_SERIF_BOLD, 210)
    mask = _text_mask((w, h), "ZEL", big, (390, -10))
    logo.paste((0, 0, 0, 255), (0, 0), soft_shadow(mask, (6, 9), 8, 0.55))
    logo.paste(vertical_gradient((w, h), hex_rgb("#ff7d93"), hex_rgb("#c2223f")), (0, 0), mask)

    sub = ImageFont.truetype(DEJAVU_SANS_BOLD, 74)
    d.text((398, 240), "Tavrel Chess", font=sub, fill=BLUE + (255,))
    rule_end = max(d.textbbox((390, -10), "ZEL", font=big)[2], d.textbbox((398, 240), "Tavrel Chess", font=sub)[2])
    d.rectangle((398, 228, rule_end, 233), fill=RED + (255,))
    logo.crop(logo.getbbox()).save(path, optimize=True)


def build_pawn_flag(path):
    """The flag shown for an unknown country: a pennant with a pawn on it, 22 x 14."""
    w, h, k = 22, 14, 8
    flag = Image.new("RGBA", (w * k, h * k), (0, 0, 0, 0))
    d = ImageDraw.Draw(flag)
    d.rectangle((0, 0, w * k - 1, h * k - 1), fill=hex_rgb("#2a2a4e") + (255,), outline=hex_rgb("#8a8aa8") + (255,),
                width=k)
    pawn = _centred_glyph_mask((w * k, h * k), PAWN, DEJAVU_SANS, 0.78)
    flag.paste(hex_rgb("#e6e6e6") + (255,), (0, 0), pawn)
    flag.resize((w, h), Image.LANCZOS).save(path, optimize=True)


def build_logos(logos_dir, flags_dir):
    os.makedirs(logos_dir, exist_ok=True)
    os.makedirs(flags_dir, exist_ok=True)
    icon = os.path.join(logos_dir, "ZEL_26_7_Chess_Icon.png")
    ico = os.path.join(logos_dir, "ZEL_26_7_Chess_Icon.ico")
    logo = os.path.join(logos_dir, "ZEL_Chess.png")
    pawn = os.path.join(flags_dir, "pawn.png")
    build_icon(icon, ico)
    build_logo(logo)
    build_pawn_flag(pawn)
    return [icon, ico, logo, pawn]
