#!/usr/bin/python3
"""Writes a copy of a Tahoma-compatible face whose capital dotted I (U+0130) is drawn like its I.

The face Debian ships with Wine draws U+0130 as a bare stem at the left edge of an I-wide cell,
so Turkish words such as "İNGİLİZ" show a gap after every İ. The copy draws the I's own outline
with the dot centred above it, and drops that glyph's embedded bitmaps so every size uses the
outline. Everything else is left as it is.

usage: mend-tahoma.py SOURCE.ttf DEST.ttf
"""
import sys

from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphCoordinates


def mend(source, dest):
    font = TTFont(source)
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
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    mend(sys.argv[1], sys.argv[2])
