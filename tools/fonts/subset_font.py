#!/usr/bin/python3
"""Cuts a font down to the characters the game can show, under a name of its own.

  subset_font.py SOURCE OUTPUT OLD-FAMILY NEW-FAMILY [OLD-FAMILY NEW-FAMILY]...

The game shows printable ASCII (every label, message and number, and the speed box, which
takes digits and a point) and the speed label's two kanji. The outlines, metrics and hinting
of those glyphs stay as they are, so that FreeType draws them exactly as from the whole font;
only the other glyphs go. The font's family names are replaced in every name record (the
licence of the Japanese faces asks a derived font for a name of its own); the copyright
notice and the licence's address stay. The output is the same for the same input, byte for
byte: its timestamps are the source's.
"""
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

# What the game can show.
CHARACTERS = "".join(chr(c) for c in range(0x20, 0x7F)) + "\u901f\u5ea6"  # 速度


def main(argv):
    if len(argv) < 5 or len(argv) % 2 != 1:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    source, output = argv[1], argv[2]
    renames = list(zip(argv[3::2], argv[4::2]))
    font = TTFont(source, recalcTimestamp=False, recalcBBoxes=False)
    options = subset.Options()
    options.hinting = True  # the same pixels at the panel's small sizes
    options.notdef_outline = True
    options.recalc_bounds = False
    options.recalc_timestamp = False
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.layout_features = []  # the game sets letters side by side, with no shaping
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=CHARACTERS)
    subsetter.subset(font)
    missing = [c for c in CHARACTERS if ord(c) not in font.getBestCmap()]
    if missing:
        print(f"{source}: no glyph for {''.join(missing)!r}", file=sys.stderr)
        return 1
    for record in font["name"].names:
        text = record.toUnicode()
        for old, new in renames:
            text = text.replace(old, new)
        record.string = text
    font.save(output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
