#!/usr/bin/env python3
"""Prepares one of the till's bundled faces at build time.

The face is written as a plain TrueType file under one family name for all its
weights (some files name their medium weight as a family of its own, which
would hide it from a request for that family at weight 500).

With --tabular, every character whose glyph has a tabular form (the font's
"tnum" substitution) is mapped to that form in the character map. Qt cannot
switch OpenType features on, and Instrument Sans draws proportional digits by
default, so amounts would not otherwise line up in columns; the derived face
carries a family name of its own so it never shadows the proportional one.

usage: prepare-font.py [--tabular] <input.woff2|woff|ttf> <output.ttf> <family name>
"""
import sys

from fontTools.ttLib import TTFont

STYLE_NAMES = {100: "Thin", 200: "ExtraLight", 300: "Light", 400: "Regular", 500: "Medium",
               600: "SemiBold", 700: "Bold", 800: "ExtraBold", 900: "Black"}


def tabular_mapping(font):
    """The single substitutions of the font's "tnum" feature, glyph to glyph."""
    gsub = font["GSUB"].table
    mapping = {}
    for record in gsub.FeatureList.FeatureRecord:
        if record.FeatureTag != "tnum":
            continue
        for index in record.Feature.LookupListIndex:
            lookup = gsub.LookupList.Lookup[index]
            for subtable in lookup.SubTable:
                if lookup.LookupType == 7:  # extension: the real subtable is inside
                    subtable = subtable.ExtSubTable
                mapping.update(getattr(subtable, "mapping", None) or {})
    return mapping


def make_tabular(font, source):
    mapping = tabular_mapping(font)
    digits = [font.getBestCmap().get(ord(c)) for c in "0123456789"]
    if not all(d in mapping for d in digits):
        raise SystemExit(f"{source}: the font has no tabular form for every digit")
    for table in font["cmap"].tables:
        if table.isUnicode():
            for code, glyph in list(table.cmap.items()):
                if glyph in mapping:
                    table.cmap[code] = mapping[glyph]


def rename(font, family):
    weight = font["OS/2"].usWeightClass
    style = STYLE_NAMES.get(weight, "Regular")
    full = family if style == "Regular" else f"{family} {style}"
    postscript = (family + "-" + style).replace(" ", "")
    table = font["name"]
    for name_id in (1, 2, 3, 4, 6, 16, 17):
        table.removeNames(nameID=name_id)
    # Legacy (1, 2) and typographic (16, 17) names agree, so every font loader
    # sees one family whose weights differ only by their weight class.
    legacy_style = "Bold" if weight == 700 else "Regular"
    for name_id, value in ((1, family), (2, legacy_style), (3, postscript), (4, full), (6, postscript),
                           (16, family), (17, style)):
        table.setName(value, name_id, 3, 1, 0x409)


def main(argv):
    args = argv[1:]
    tabular = "--tabular" in args
    args = [a for a in args if a != "--tabular"]
    if len(args) != 3:
        sys.stderr.write(__doc__)
        return 2
    source, target, family = args
    font = TTFont(source)
    if tabular:
        make_tabular(font, source)
    rename(font, family)
    font.flavor = None
    font.save(target)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
