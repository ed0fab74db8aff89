#!/usr/bin/python3
"""Writes the GUI's generated pictures and the "Clip" font into data/assets.

    scripts/assets/make_assets.py [--out DIR]

Needs Debian's python3-pil, python3-fonttools and fonts-dejavu-core (run with the
system interpreter /usr/bin/python3). Every random choice comes from a fixed seed, so
running it again rewrites byte-identical files; commit what it writes.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import boards  # noqa: E402
import clipfont  # noqa: E402
import logos  # noqa: E402
import pieces  # noqa: E402


def main():
    repo = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(repo, "data", "assets"), help="assets folder to write into")
    args = parser.parse_args()
    out = args.out

    fonts_dir = os.path.join(out, "fonts")
    os.makedirs(fonts_dir, exist_ok=True)
    written = []
    clipfont.build_clip_font(os.path.join(fonts_dir, "Clip.ttf"), os.path.join(fonts_dir, "LICENSE-Clip.txt"))
    written += [os.path.join(fonts_dir, "Clip.ttf"), os.path.join(fonts_dir, "LICENSE-Clip.txt")]
    written += pieces.build_piece_sets(os.path.join(out, "chessboard", "pieces"))
    written += boards.build_boards(os.path.join(out, "chessboard", "boards"))
    written += logos.build_logos(os.path.join(out, "logos"), os.path.join(out, "flags"))
    total = sum(os.path.getsize(p) for p in written)
    print("wrote %d files, %.1f KB, under %s" % (len(written), total / 1024.0, out))


if __name__ == "__main__":
    main()
