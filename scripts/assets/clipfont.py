"""The "Clip" piece font: DejaVu Sans' chess glyphs reached through plain letters.

White king, queen, bishop, knight, rook, pawn are typed K Q B N R P; Black's are
L W V M T O. The chess code points U+2654..U+265F stay mapped as well. The font is
renamed, as the Bitstream Vera licence asks of modified versions; its copyright and
licence entries are kept and the licence text is written beside it.
"""

from fontTools import subset
from fontTools.ttLib import TTFont

from texture import DEJAVU_SANS

LICENCE_SOURCE = "/usr/share/doc/fonts-dejavu-core/copyright"

# Letter -> chess code point.
LETTERS = {
    "K": 0x2654, "Q": 0x2655, "R": 0x2656, "B": 0x2657, "N": 0x2658, "P": 0x2659,
    "L": 0x265A, "W": 0x265B, "T": 0x265C, "V": 0x265D, "M": 0x265E, "O": 0x265F,
}

# A fixed date (seconds since 1904-01-01, the font clock) so the file never changes
# between runs: 2026-01-01 00:00 UTC.
FIXED_TIMESTAMP = 3849984000


def build_clip_font(out_path, licence_path):
    font = TTFont(DEJAVU_SANS, recalcTimestamp=False)
    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.glyph_names = True
    options.layout_features = []
    options.hinting = False
    options.drop_tables += ["FFTM"]  # FontForge's build stamps: not needed
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=list(LETTERS.values()) + [0x20])
    subsetter.subset(font)

    chess_cmap = font.getBestCmap()
    for table in font["cmap"].tables:
        if table.isUnicode():
            for letter, code in LETTERS.items():
                table.cmap[ord(letter)] = chess_cmap[code]

    _rename(font)
    head = font["head"]
    head.created = FIXED_TIMESTAMP
    head.modified = FIXED_TIMESTAMP
    font.save(out_path, reorderTables=True)

    with open(LICENCE_SOURCE, encoding="utf-8") as src, open(licence_path, "w", encoding="utf-8") as dst:
        dst.write("Clip.ttf holds the chess glyphs of DejaVu Sans (Debian package fonts-dejavu-core),\n")
        dst.write("re-mapped to letters and renamed \"Clip\" by scripts/assets/clipfont.py.\n")
        dst.write("The DejaVu licence follows.\n\n")
        dst.write(src.read())


def _rename(font):
    names = {1: "Clip", 2: "Regular", 3: "Clip Regular", 4: "Clip", 6: "Clip",
             16: "Clip", 17: "Regular"}
    table = font["name"]
    for record in list(table.names):
        if record.nameID in names:
            table.removeNames(nameID=record.nameID)
    for name_id, text in names.items():
        table.setName(text, name_id, 3, 1, 0x409)
        table.setName(text, name_id, 1, 0, 0)
    # Keep copyright (0), version (5), licence (13, 14); drop other mentions of the old name.
    for record in list(table.names):
        if record.nameID not in (0, 5, 13, 14) and record.nameID not in names:
            table.removeNames(nameID=record.nameID)
