#!/usr/bin/python3
# SPDX-FileCopyrightText: Selvoran contributors
# SPDX-License-Identifier: GPL-3.0-or-later

"""Writes a copy of a Tahoma-compatible face whose capital dotted I (U+0130) is drawn like its I,
under a family name of its own.

The face Debian ships with Wine draws U+0130 as a bare stem at the left edge of an I-wide cell,
so Turkish words such as "İNGİLİZ" show a gap after every İ. The copy draws the I's own outline
with the dot centred above it, and drops that glyph's embedded bitmaps so every size uses the
outline. It is renamed to FAMILY, so it never stands in for (or is taken for) the system's own
Tahoma, and its name table says that it is a modified version and how. The copyright and licence
entries are kept as they are.

usage: mend-tahoma.py SOURCE.ttf DEST.ttf FAMILY
"""
import sys

from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphCoordinates


# Recorded in each copy, as the face's licence asks of a modified version.
MODIFICATION = ('Modified by Selvoran (2026-12-11, 2026-12-12) from the Tahoma face of Wine: '
                'the capital dotted I (U+0130) is drawn as the I with the dot centred above it, '
                'its embedded bitmaps are removed, and the family is renamed to {family}.')

# Name table entries that carry the family: family, unique identifier, full name, PostScript
# name, typographic family, WWS family.
FAMILY_NAMES = (1, 3, 4, 6, 16, 21)


def rename(font, family):
    """Puts `family` in place of the old family name wherever the name table spells it."""
    name = font['name']
    old = name.getDebugName(1)
    style = name.getDebugName(2) or 'Regular'
    postscript = family.replace(' ', '') + ('' if style == 'Regular' else '-' + style.replace(' ', ''))
    for record in name.names:
        text = record.toUnicode()
        if record.nameID == 1:
            record.string = family
        elif record.nameID == 3:
            record.string = f'{family} {style}'
        elif record.nameID == 6:
            record.string = postscript
        elif record.nameID in FAMILY_NAMES:
            record.string = text.replace(old, family, 1) if old in text else family
    name.setName(MODIFICATION.format(family=family), 10, 3, 1, 0x409)
    name.setName(MODIFICATION.format(family=family), 10, 1, 0, 0)


def mend(source, dest, family):
    # The copy keeps the source's timestamps, so the same input always gives the same bytes.
    font = TTFont(source, recalcTimestamp=False)
    rename(font, family)
    glyf = font['glyf']
    cmap = font.getBestCmap()
    dotted, plain = cmap.get(0x130), cmap.get(0x49)
    if dotted is None or plain is None:
        font.save(dest)
        return
    stem = glyf[plain]
    old = glyf[dotted]
    if stem.isComposite() or old.isComposite() or old.numberOfContours < 2:
        font.save(dest)
        return

    # The contour of the old glyph that lies above the I's cap height is the dot.
    coords, ends, flags = old.getCoordinates(glyf)
    start = 0
    dot = None
    for end in ends:
        points = list(coords[start:end + 1])
        if min(y for _, y in points) > stem.yMax:
            dot = (points, list(flags[start:end + 1]))
        start = end + 1
    if dot is None:
        font.save(dest)
        return

    points, dot_flags = dot
    dot_centre = (min(x for x, _ in points) + max(x for x, _ in points)) / 2
    shift = round((stem.xMin + stem.xMax) / 2 - dot_centre)

    stem_coords, stem_ends, stem_flags = stem.getCoordinates(glyf)
    glyph = Glyph()
    glyph.numberOfContours = len(stem_ends) + 1
    glyph.coordinates = GlyphCoordinates(list(stem_coords) + [(x + shift, y) for x, y in points])
    glyph.endPtsOfContours = list(stem_ends) + [len(stem_coords) + len(points) - 1]
    glyph.flags = bytearray(list(stem_flags) + dot_flags)
    glyph.program = stem.program if hasattr(stem, 'program') else None
    if glyph.program is None:
        from fontTools.ttLib.tables import ttProgram
        glyph.program = ttProgram.Program()
        glyph.program.fromBytecode(b'')
    glyph.recalcBounds(glyf)
    glyf[dotted] = glyph
    font['hmtx'][dotted] = font['hmtx'][plain]

    # Embedded bitmaps of the glyph would still show the old drawing at small sizes.
    if 'EBLC' in font and 'EBDT' in font:
        for index, strike in enumerate(font['EBLC'].strikes):
            for sub in strike.indexSubTables:
                if dotted in sub.names:
                    sub.names = [n for n in sub.names if n != dotted]
            font['EBDT'].strikeData[index].pop(dotted, None)
        for strike in font['EBLC'].strikes:
            strike.indexSubTables = [s for s in strike.indexSubTables if s.names]
    font.save(dest)


if __name__ == '__main__':
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    mend(sys.argv[1], sys.argv[2], sys.argv[3])
