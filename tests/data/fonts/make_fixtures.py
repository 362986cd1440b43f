#!/usr/bin/python3
"""Builds the small fixture fonts of the glyph tests, one fault each.

Every font has 96 units per em, so at 72 points and 96 dpi one font unit is
one pixel and the tests can state exact coordinates. Run from any folder:
    /usr/bin/python3 tests/data/fonts/make_fixtures.py
(Debian's python3-fonttools, installed by scripts/setup.)
"""

import io
import os
import struct

from fontTools.fontBuilder import FontBuilder
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables import ttProgram
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable
from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphCoordinates

HERE = os.path.dirname(os.path.abspath(__file__))
UNITS_PER_EM = 96


def glyph(*contours):
    """A simple glyph from contours of (x, y, on-curve) points, kept in the
    given order so that a contour may start off the curve."""
    g = Glyph()
    coordinates, flags, ends = [], [], []
    for contour in contours:
        for x, y, on in contour:
            coordinates.append((x, y))
            flags.append(1 if on else 0)
        ends.append(len(coordinates) - 1)
    g.coordinates = GlyphCoordinates(coordinates)
    g.flags = bytearray(flags)
    g.endPtsOfContours = ends
    g.numberOfContours = len(contours)
    g.program = ttProgram.Program()
    g.program.fromBytecode(b"")
    return g


def box(x0, y0, x1, y1, clockwise=True):
    """A rectangle; clockwise (y up) is an outer contour, the other way a hole."""
    points = [(x0, y0, True), (x0, y1, True), (x1, y1, True), (x1, y0, True)]
    return points if clockwise else points[::-1]


def notdef():
    return glyph(box(8, 0, 72, 80), box(16, 8, 64, 72, clockwise=False))


def build(glyphs, cmap=None, advances=None):
    """glyphs: name -> Glyph in glyph order; cmap: code -> name for one
    Windows Unicode map, or None to leave the cmap to the caller; advances:
    name -> advance where it is not 96."""
    order = [".notdef"] + list(glyphs)
    fb = FontBuilder(UNITS_PER_EM, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap or {})
    fb.setupGlyf({".notdef": notdef(), **glyphs})
    # FreeType places a glyph by its left side bearing, so it must be the
    # glyph's own left edge for the coordinates to stay as drawn.
    all_glyphs = {".notdef": notdef(), **glyphs}
    fb.setupHorizontalMetrics({
        name: ((advances or {}).get(name, 96), min((x for x, _ in all_glyphs[name].coordinates), default=0)
               if all_glyphs[name].numberOfContours > 0 else 0)
        for name in order})
    fb.setupHorizontalHeader(ascent=80, descent=-16)
    fb.setupNameTable({"familyName": "Velmora Fixture", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=80, sTypoDescender=-16, usWinAscent=80, usWinDescent=16)
    fb.setupPost()
    # FreeType hands TrueType glyphs without any instructions to its
    # auto-hinter, which would move the points; a non-zero maximum keeps the
    # font's own (empty) hinting and so the exact coordinates.
    fb.font["maxp"].maxSizeOfInstructions = 1
    return fb.font


def save(font, name):
    font.save(os.path.join(HERE, name))


def format4(platform, encoding, mapping):
    table = CmapSubtable.newSubtable(4)
    table.platformID = platform
    table.platEncID = encoding
    table.language = 0
    table.cmap = mapping
    return table


def reorder_cmap_records(data, order):
    """fontTools sorts cmap records on writing; put them back in the order
    of (platform, encoding) pairs given."""
    num_tables = struct.unpack(">H", data[4:6])[0]
    for i in range(num_tables):
        tag, _, offset, _ = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        if tag == b"cmap":
            break
    count = struct.unpack(">H", data[offset + 2:offset + 4])[0]
    first = offset + 4
    records = [data[first + 8 * i:first + 8 * i + 8] for i in range(count)]
    by_ids = {struct.unpack(">HH", r[:4]): r for r in records}
    ordered = b"".join(by_ids[ids] for ids in order)
    return data[:first] + ordered + data[first + 8 * count:]


def cmap_order():
    """Char maps (3, 0), (0, 0), (3, 1) in that order, each sending 'A' to a
    glyph of its own; only (3, 1) knows 'B'."""
    glyphs = {name: box(8, 0, 8 + 16 * (i + 1), 64) for i, name in enumerate(["win_symbol", "apple_unicode", "win_unicode"])}
    font = build({name: glyph(contour) for name, contour in glyphs.items()})
    font["cmap"].tables = [
        format4(3, 0, {0x41: "win_symbol"}),
        format4(0, 0, {0x41: "apple_unicode"}),
        format4(3, 1, {0x41: "win_unicode", 0x42: "win_unicode"}),
    ]
    buffer = io.BytesIO()
    font.save(buffer)
    data = reorder_cmap_records(buffer.getvalue(), [(3, 0), (0, 0), (3, 1)])
    with open(os.path.join(HERE, "cmap-order.ttf"), "wb") as out:
        out.write(data)


def symbol_only():
    """Only a Windows symbol map, with its characters at 0xF000 and up."""
    font = build({"symbol_a": glyph(box(8, 0, 40, 64))})
    font["cmap"].tables = [format4(3, 0, {0xF041: "symbol_a"})]
    save(font, "symbol-only.ttf")


def no_cmap():
    """No char map at all."""
    font = build({"lonely": glyph(box(8, 0, 40, 64))})
    del font["cmap"]
    save(font, "no-cmap.ttf")


def contours():
    """Glyphs whose contours show the vectorizer's rules; see each code."""
    glyphs = {
        # 'A': the hole comes before the outer contour that holds it.
        "hole_first": glyph(box(24, 24, 72, 72, clockwise=False), box(0, 0, 96, 96)),
        # 'B': two outer contours with a hole each, a hole outside both, and
        # a hole in the notch of the L-shaped outer contour: inside its box
        # but not inside it.
        "nesting": glyph(
            box(30, 80, 40, 90, clockwise=False),            # stray hole
            [(0, 0, True), (0, 60, True), (20, 60, True), (20, 20, True),
             (60, 20, True), (60, 0, True)],                  # L-shaped outer
            box(64, 64, 96, 96),                              # second outer
            box(72, 72, 78, 78, clockwise=False),             # its hole
            box(4, 4, 16, 16, clockwise=False),               # hole of the L
            box(30, 30, 50, 50, clockwise=False),             # in the L's notch
        ),
        # 'C': a one-point contour, a triangle and a two-point contour.
        "short_contours": glyph(
            [(10, 10, True)],
            [(0, 0, True), (48, 96, True), (96, 0, True)],
            [(20, 20, True), (70, 30, True)],
        ),
        # 'D': a rounded square whose contour starts at an off-curve corner.
        "first_off": glyph([
            (0, 0, False), (0, 48, True), (0, 96, False), (48, 96, True),
            (96, 96, False), (96, 48, True), (96, 0, False), (48, 0, True),
        ]),
        # 'E': one curve spanning 40 pixels.
        "arch": glyph([(0, 0, True), (20, 40, False), (40, 0, True)]),
        # 'F': every contour counter-clockwise, so none is exterior.
        "holes_only": glyph(box(0, 0, 40, 40, clockwise=False), box(50, 50, 90, 90, clockwise=False)),
        # 'G': a five-pointed star drawn in one contour that crosses itself,
        # clockwise overall.
        "star": glyph([(48, 96, True), (76, 6, True), (2, 62, True), (94, 62, True), (20, 6, True)]),
    }
    # ' ': no contours, an advance of 40 pixels.
    empty = Glyph()
    empty.numberOfContours = 0
    glyphs["space"] = empty
    codes = {ord(c): name for c, name in zip("ABCDEFG ", glyphs)}
    # Code 0 has a glyph too, so that codes read as 0 can be told apart.
    codes[0] = "arch"
    save(build(glyphs, codes, {"space": 40}), "contours.ttf")


def missing_glyph():
    """'A' and 'B' are 96-pixel squares; 'x' maps to a composite glyph whose
    component index lies beyond the font, so FreeType cannot load it."""
    from fontTools.ttLib.tables._g_l_y_f import GlyphComponent
    broken = Glyph()
    broken.numberOfContours = -1
    component = GlyphComponent()
    component.glyphName = "square_a"
    component.x = component.y = 0
    component.flags = 0x0003  # word arguments, given as x and y offsets
    broken.components = [component]
    glyphs = {"square_a": glyph(box(0, 0, 96, 96)), "square_b": glyph(box(0, 0, 96, 96)), "broken": broken}
    font = build(glyphs, {ord("A"): "square_a", ord("B"): "square_b", ord("x"): "broken"})
    data = io.BytesIO()
    font.save(data)
    data = bytearray(data.getvalue())
    # Point the component at glyph 0xFFFE: past the header (10 bytes) and
    # the component's flags (2 bytes) of the broken glyph's record.
    reread = TTFont(io.BytesIO(bytes(data)))
    glyf_offset = reread.reader.tables["glyf"].offset
    index = reread.getGlyphOrder().index("broken")
    record = glyf_offset + reread["loca"][index]
    struct.pack_into(">H", data, record + 12, 0xFFFE)
    with open(os.path.join(HERE, "missing-glyph.ttf"), "wb") as out:
        out.write(data)


def advances():
    """Solid boxes with exact advances at 72 points: 'C' 100 pixels wide and
    64 high, 'W' as wide but advancing only 50 so that it overlaps the next
    glyph, '1' one pixel wide, '.' a 4-pixel square on the baseline, and a
    space of 10 pixels."""
    glyphs = {
        "hundred": glyph(box(0, 0, 100, 64)),
        "overlapping": glyph(box(0, 0, 100, 64)),
        "one": glyph(box(0, 0, 1, 64)),
        "dot": glyph(box(0, 0, 4, 4)),
    }
    empty = Glyph()
    empty.numberOfContours = 0
    glyphs["space"] = empty
    codes = {ord("C"): "hundred", ord("W"): "overlapping", ord("1"): "one", ord("."): "dot", ord(" "): "space"}
    save(build(glyphs, codes, {"hundred": 100, "overlapping": 50, "one": 1, "dot": 4, "space": 10}), "advances.ttf")


def cubic():
    """A CFF font whose outlines run the PostScript way: outer contours
    counter-clockwise, holes clockwise, with cubic curves."""
    from fontTools.pens.t2CharStringPen import T2CharStringPen

    def charstring(draw, advance=96):
        pen = T2CharStringPen(advance, None)
        draw(pen)
        return pen.getCharString()

    def square(pen, x0, y0, x1, y1, counter_clockwise=True):
        points = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
        if not counter_clockwise:
            points = [points[0]] + points[:0:-1]
        pen.moveTo(points[0])
        for point in points[1:]:
            pen.lineTo(point)
        pen.closePath()

    def arch(pen):
        # 'A': one cubic from (0, 0) over (0, 40) and (40, 40) to (40, 0),
        # 40 pixels across, closed by the straight baseline.
        pen.moveTo((40, 0))
        pen.curveTo((40, 40), (0, 40), (0, 0))
        pen.closePath()

    def ring(pen):
        # 'B': a square with a square hole.
        square(pen, 0, 0, 96, 96)
        square(pen, 24, 24, 72, 72, counter_clockwise=False)

    def disc(pen):
        # 'C': a circle of radius 40 about (48, 48) in four cubics that end
        # where the contour began.
        k = 40 * 0.5522847498
        pen.moveTo((88, 48))
        pen.curveTo((88, 48 + k), (48 + k, 88), (48, 88))
        pen.curveTo((48 - k, 88), (8, 48 + k), (8, 48))
        pen.curveTo((8, 48 - k), (48 - k, 8), (48, 8))
        pen.curveTo((48 + k, 8), (88, 48 - k), (88, 48))
        pen.closePath()

    order = [".notdef", "arch", "ring", "disc"]
    fb = FontBuilder(UNITS_PER_EM, isTTF=False)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({ord("A"): "arch", ord("B"): "ring", ord("C"): "disc"})
    strings = {
        ".notdef": charstring(lambda pen: square(pen, 8, 0, 72, 80)),
        "arch": charstring(arch),
        "ring": charstring(ring),
        "disc": charstring(disc),
    }
    fb.setupCFF("VelmoraCubic", {"FullName": "Velmora Cubic"}, strings, {})
    boxes = {".notdef": 8, "arch": 0, "ring": 0, "disc": 8}
    fb.setupHorizontalMetrics({name: (96, boxes[name]) for name in order})
    fb.setupHorizontalHeader(ascent=80, descent=-16)
    fb.setupNameTable({"familyName": "Velmora Cubic", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=80, sTypoDescender=-16, usWinAscent=80, usWinDescent=16)
    fb.setupPost()
    save(fb.font, "cubic.otf")


def named(font, family, style, typographic=None):
    """Sets the family and style names; typographic = (family, style) adds
    the preferred names that fontconfig lists first."""
    font["name"].names = []
    font["name"].setName(family, 1, 3, 1, 0x409)
    font["name"].setName(style, 2, 3, 1, 0x409)
    font["name"].setName(f"{family} {style}", 4, 3, 1, 0x409)
    font["name"].setName(f"{family}-{style}".replace(" ", ""), 6, 3, 1, 0x409)
    if typographic:
        font["name"].setName(typographic[0], 16, 3, 1, 0x409)
        font["name"].setName(typographic[1], 17, 3, 1, 0x409)


def collection():
    """Two faces in one file: 'A' is a wide box in the first and a narrow
    one in the second. The second has a legacy family name of its own
    ("Velmora Pair Black", style Regular) beside its preferred one
    ("Velmora Pair", style Heavy)."""
    from fontTools.ttLib import TTCollection
    first = build({"wide": glyph(box(0, 0, 96, 48))}, {ord("A"): "wide"})
    named(first, "Velmora Pair", "Regular")
    second = build({"narrow": glyph(box(0, 0, 24, 96))}, {ord("A"): "narrow"})
    named(second, "Velmora Pair Black", "Regular", typographic=("Velmora Pair", "Heavy"))
    second["OS/2"].usWeightClass = 900
    pair = TTCollection()
    pair.fonts = [first, second]
    pair.save(os.path.join(HERE, "pair.ttc"))


def variable():
    """A variable font with a weight axis from 100 to 900 and the named
    styles Thin, Regular and Black: 'A' is a box whose width follows the
    weight, 24 pixels at Thin and 96 at Black."""
    from fontTools.designspaceLib import AxisDescriptor
    from fontTools.ttLib.tables._g_l_y_f import GlyphCoordinates as Coordinates
    from fontTools.ttLib.tables.TupleVariation import TupleVariation

    font = build({"bar": glyph(box(0, 0, 48, 96))}, {ord("A"): "bar"})
    named(font, "Velmora Var", "Regular")
    fb = FontBuilder(font=font)
    axis = AxisDescriptor()
    axis.tag, axis.name, axis.minimum, axis.default, axis.maximum = "wght", "Weight", 100, 400, 900
    fb.setupFvar([axis], [
        {"stylename": "Thin", "location": {"wght": 100}},
        {"stylename": "Regular", "location": {"wght": 400}},
        {"stylename": "Black", "location": {"wght": 900}},
    ])
    # The box's right side moves 24 pixels left at Thin and 48 right at
    # Black; the four phantom points stay.
    def moves(dx):
        return [(0, 0), (0, 0), (dx, 0), (dx, 0), (0, 0), (0, 0), (0, 0), (0, 0)]
    fb.setupGvar({"bar": [TupleVariation({"wght": (-1.0, -1.0, 0)}, moves(-24)),
                          TupleVariation({"wght": (0, 1.0, 1.0)}, moves(48))],
                  ".notdef": []})
    save(fb.font, "variable.ttf")


def bitmap():
    """A bitmap-only font: one 8 by 8 strike in BDF, no outlines at all."""
    rows = ["FF", "81", "81", "81", "81", "81", "81", "FF"]
    lines = [
        "STARTFONT 2.1", "FONT -velmora-bitmap-medium-r-normal--8-80-75-75-c-80-iso10646-1",
        "SIZE 8 75 75", "FONTBOUNDINGBOX 8 8 0 0", "STARTPROPERTIES 2", "FONT_ASCENT 8", "FONT_DESCENT 0",
        "ENDPROPERTIES", "CHARS 1", "STARTCHAR A", "ENCODING 65", "SWIDTH 1000 0", "DWIDTH 8 0",
        "BBX 8 8 0 0", "BITMAP", *rows, "ENDCHAR", "ENDFONT",
    ]
    with open(os.path.join(HERE, "bitmap.bdf"), "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    cmap_order()
    symbol_only()
    no_cmap()
    contours()
    missing_glyph()
    advances()
    cubic()
    collection()
    variable()
    bitmap()
