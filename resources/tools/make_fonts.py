#!/usr/bin/python3
"""Builds the product's fonts from Debian's free fonts, reproducibly.

  make_fonts.py [--out RESOURCES]     (default: the resources/ folder beside tools/)

Writes the compiled-in fonts into RESOURCES and the installed fonts into
RESOURCES/plugin, each with its source's licence text and a provenance file.
Debian's fonttools lives with Debian's interpreter, hence /usr/bin/python3."""

import argparse
import math
import os

from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.varLib import instancer

import iconshapes as shapes
from fontkit import (DEJAVU_FILE, DEJAVU_PACKAGE, INTER_FILE, INTER_PACKAGE, TEXT_UNICODES, main_guard,
                     open_source, package_version, reload, save_atomically, set_names, subset_font, fail,
                     write_text_atomically)
from widthaxis import add_width_axis

HERE = os.path.dirname(os.path.abspath(__file__))
LICENCES = {INTER_PACKAGE: "LICENSE-Inter.txt", DEJAVU_PACKAGE: "LICENSE-DejaVu.txt"}
OFL_NOTE = "Derived from Inter (SIL Open Font License 1.1); see LICENSE-Inter.txt."

# Private-use code points of the numbers font: what each one shows.
UNIT_TEXTS = {0: "dB/Oct", 1: "kHz", 2: "Hz", 3: "dB", 4: "%", 5: "s", 6: "ms", 8: "BPM", 9: "\u00D7"}
ICONS = {
    0xE104: lambda: shapes.gear_icon(),           # preferences, preset menu
    0xE110: lambda: shapes.undo_icon(),
    0xE111: lambda: shapes.undo_icon(mirror=True),  # redo
    0xE113: lambda: shapes.chevron("down"),       # section open
    0xE114: lambda: shapes.chevron("right"),      # section closed
    0xE118: lambda: shapes.sliders_icon(),        # advanced controls
    0xE11B: lambda: shapes.book_icon(),           # manual
    0xE11C: lambda: shapes.globe_icon(),          # language
    0xE11D: lambda: shapes.link_icon(),           # settings URL
    0xE11E: lambda: shapes.pulse_icon(),          # diagnostics
    0xE11F: lambda: shapes.reset_icon(),          # reset meters
    0xE120: lambda: shapes.midi_icon(),           # MIDI learn
    0xE207: lambda: shapes.arrow_icon("right"),   # copy A to B
    0xE208: lambda: shapes.arrow_icon("left"),    # copy B to A
    0xE238: lambda: shapes.triangle("right", 220),  # sub-menu
    0xE23A: lambda: shapes.minus_icon(),          # zoom out
    0xE23B: lambda: shapes.plus_icon(),           # zoom in, new preset
    0xE906: lambda: shapes.close_icon(),
    0xE907: lambda: shapes.star_icon(),           # default preset
    0xE80A: lambda: shapes.triangle("left"),      # previous preset
    0xE80B: lambda: shapes.triangle("right"),     # next preset
    0xE80C: lambda: shapes.chevron("left"),       # step down
    0xE80D: lambda: shapes.chevron("right"),      # step up
}
# The Note grid's values: a note, then its dot (dotted) or its triplet mark.
NOTE_SYMBOLS = {
    0xE300: lambda: shapes.note_icon(stem=False),     # whole
    0xE301: lambda: shapes.note_icon(open_head=True),  # half
    0xE302: lambda: shapes.note_icon(),                # quarter
    0xE303: lambda: shapes.note_icon(1),               # eighth
    0xE304: lambda: shapes.note_icon(2),               # sixteenth
    0xE305: lambda: shapes.note_icon(3),               # thirty-second
    0xE306: lambda: shapes.dot_icon(),                 # dotted
}
TRIPLET_MARK, TRIPLET_SCALE = 0xE307, 0.55
# The multiplier's unit is only ever written in Rate Multiplier's thumb, which
# leans THUMB_LEAN degrees up to the right: its sign is drawn turned back by as
# much, or the thumb would show a plus.
MULTIPLIER_UNIT, THUMB_LEAN = 0xE809, 44
DEJAVU_SIGNS = (0x266F, 0x266D, 0x2714)  # sharp, flat, check mark
# The value texts: digits, signs, note names and suffixes, units and the A/B letters.
NUMBER_UNICODES = list(range(0x20, 0x7F)) + [0xB0, 0xD7, 0x2212, 0x221E]
# Compressed: every value text of every control fits its thumb or box at
# every value; the extra weight keeps the narrower stems as dark as before.
NUMBER_WEIGHT, NUMBER_WIDTH, NARROW_WIDTH = 650, 68, 55


class Glyphs:
    """Outlines, advances and code points of a font being assembled."""

    def __init__(self, upm):
        self.upm = upm
        self.order = [".notdef"]
        self.outlines = {}
        self.advances = {}
        self.cmap = {}

    def add(self, name, draw, advance, code=None):
        if name in self.outlines:
            fail(f"glyph {name} defined twice")
        self.order.append(name)
        self.outlines[name] = draw
        self.advances[name] = int(round(advance))
        if code is not None:
            self.cmap[code] = name


def copy_glyph(glyph_set, name, transform=(1, 0, 0, 1, 0, 0)):
    recording = DecomposingRecordingPen(glyph_set)
    glyph_set[name].draw(recording)
    return lambda pen: recording.replay(TransformPen(pen, transform))


def notdef(upm):
    def draw(pen):
        w, h, t = upm * 0.5, upm * 0.7, upm * 0.05
        for (x, y, ww, hh, hole) in ((upm * 0.05, 0, w, h, False), (upm * 0.05 + t, t, w - 2 * t, h - 2 * t, True)):
            corners = [(x, y), (x + ww, y), (x + ww, y + hh), (x, y + hh)]
            if not hole:
                corners.reverse()
            pen.moveTo(corners[0])
            for corner in corners[1:]:
                pen.lineTo(corner)
            pen.closePath()
    return draw, upm * 0.6


def assemble_ttf(glyphs, family, metrics, features=None):
    builder = FontBuilder(glyphs.upm, isTTF=True)
    builder.setupGlyphOrder(glyphs.order)
    builder.setupCharacterMap(glyphs.cmap)
    outlines = {}
    for name in glyphs.order:
        pen = TTGlyphPen(None)
        glyphs.outlines[name](pen)
        outlines[name] = pen.glyph()
    builder.setupGlyf(outlines)
    glyf = builder.font["glyf"]
    builder.setupHorizontalMetrics({name: (glyphs.advances[name], getattr(glyf[name], "xMin", 0))
                                    for name in glyphs.order})
    finish(builder, family, metrics, features)
    return builder.font


def assemble_otf(glyphs, family, metrics):
    builder = FontBuilder(glyphs.upm, isTTF=False)
    builder.setupGlyphOrder(glyphs.order)
    builder.setupCharacterMap(glyphs.cmap)
    charstrings = {}
    for name in glyphs.order:
        pen = T2CharStringPen(glyphs.advances[name], None)
        glyphs.outlines[name](pen)
        charstrings[name] = pen.getCharString()
    postscript = family.replace(" ", "")
    builder.setupCFF(postscript, {"FullName": family}, charstrings, {})
    lsb = {name: charstrings[name].calcBounds(None) for name in glyphs.order}
    builder.setupHorizontalMetrics({name: (glyphs.advances[name], int(lsb[name][0]) if lsb[name] else 0)
                                    for name in glyphs.order})
    finish(builder, family, metrics, None)
    return builder.font


def finish(builder, family, metrics, features):
    ascent, descent, cap, xheight = metrics
    builder.setupHorizontalHeader(ascent=ascent, descent=descent)
    builder.setupNameTable({"familyName": family, "styleName": "Regular"})
    builder.setupOS2(sTypoAscender=ascent, sTypoDescender=descent, usWinAscent=ascent, usWinDescent=-descent,
                     sCapHeight=cap, sxHeight=xheight, achVendID="TWL ", fsType=0)
    builder.setupPost(keepGlyphNames=False)
    if features:
        addOpenTypeFeaturesFromString(builder.font, features)
    set_names(builder.font, family)


# The fonts ---------------------------------------------------------------------

def build_text_fonts():
    source = open_source(INTER_FILE, INTER_PACKAGE)
    subset_font(source, unicodes=TEXT_UNICODES)
    source = reload(source)

    text2 = reload(source)
    set_names(text2, "Tarnwell Text Variable", licence_note=OFL_NOTE)

    textv = add_width_axis(source)
    set_names(textv, "Tarnwell Text", licence_note=OFL_NOTE)
    return reload(textv), reload(text2)


def static_instance(variable, unicodes, location):
    font = reload(variable)
    subset_font(font, unicodes=unicodes, features=["tnum"])
    return reload(instancer.instantiateVariableFont(font, location))


def build_numbers_font(textv):
    regular = static_instance(textv, NUMBER_UNICODES, {"wght": NUMBER_WEIGHT, "wdth": NUMBER_WIDTH, "slnt": 0})
    narrow = static_instance(textv, [ord(c) for c in "0123456789"],
                             {"wght": NUMBER_WEIGHT, "wdth": NARROW_WIDTH, "slnt": 0})
    dejavu = open_source(DEJAVU_FILE, DEJAVU_PACKAGE)

    upm = regular["head"].unitsPerEm
    glyphs = Glyphs(upm)
    glyphs.outlines[".notdef"], advance = notdef(upm)
    glyphs.advances[".notdef"] = int(advance)

    source_set, cmap, hmtx = regular.getGlyphSet(), regular.getBestCmap(), regular["hmtx"]
    names = {}
    for code in NUMBER_UNICODES:
        name = f"u{code:04X}"
        names[code] = name
        glyphs.add(name, copy_glyph(source_set, cmap[code]), hmtx[cmap[code]][0], code)

    tnum_map = {}
    gsub = regular["GSUB"].table
    for record in gsub.FeatureList.FeatureRecord:
        if record.FeatureTag == "tnum":
            for index in record.Feature.LookupListIndex:
                for sub in gsub.LookupList.Lookup[index].SubTable:
                    tnum_map.update(getattr(sub, "mapping", {}))
    digits = [cmap[ord(c)] for c in "0123456789"]
    missing = [digit for digit, name in zip("0123456789", digits) if name not in tnum_map]
    if missing:
        fail(f"the text font has no tabular form of {''.join(missing)}")
    # Interpolated instances may round one tabular advance a unit off; tabular
    # means one advance, so all take the widest, each outline centred in it.
    width = max(hmtx[tnum_map[name]][0] for name in digits)
    for digit, source_name in zip("0123456789", digits):
        tabular = tnum_map[source_name]
        shift = (width - hmtx[tabular][0]) // 2
        glyphs.add(f"{names[ord(digit)]}.tnum", copy_glyph(source_set, tabular, (1, 0, 0, 1, shift, 0)), width)

    narrow_set, narrow_cmap, narrow_hmtx = narrow.getGlyphSet(), narrow.getBestCmap(), narrow["hmtx"]
    for digit in "0123456789":
        source_name = narrow_cmap[ord(digit)]
        glyphs.add(f"{names[ord(digit)]}.ss01", copy_glyph(narrow_set, source_name), narrow_hmtx[source_name][0])

    dejavu_set, dejavu_cmap, scale = dejavu.getGlyphSet(), dejavu.getBestCmap(), upm / dejavu["head"].unitsPerEm
    for code in DEJAVU_SIGNS:
        name = dejavu_cmap[code]
        glyphs.add(f"u{code:04X}", copy_glyph(dejavu_set, name, (scale, 0, 0, scale, 0, 0)),
                   dejavu["hmtx"][name][0] * scale, code)

    cap = regular["OS/2"].sCapHeight
    for block, (size, raise_to_cap, squeeze) in ((0xE800, (0.78, False, 1.0)), (0xEB00, (0.64, False, 0.9)),
                                                 (0xEC00, (0.64, True, 1.0))):
        for offset, text in UNIT_TEXTS.items():
            if block != 0xE800 and offset > 6:
                continue
            draw, advance = unit_glyph(text, source_set, cmap, hmtx, size, squeeze, cap * (1 - size) if raise_to_cap else 0)
            if block + offset == MULTIPLIER_UNIT:
                draw = turned(draw, -THUMB_LEAN)
            glyphs.add(f"u{block + offset:04X}", draw, advance, block + offset)

    em = upm / 1000
    for code, make in {**ICONS, **NOTE_SYMBOLS}.items():
        icon = make()
        glyphs.add(f"u{code:04X}", lambda pen, icon=icon: icon.draw(pen, em), icon.advance * em, code)
    # The triplet mark: the figure 3, smaller, its top level with the note's stem.
    three = cmap[ord("3")]
    rise = shapes.NOTE_TOP * em - cap * TRIPLET_SCALE
    glyphs.add(f"u{TRIPLET_MARK:04X}", copy_glyph(source_set, three, (TRIPLET_SCALE, 0, 0, TRIPLET_SCALE, 0, rise)),
               hmtx[three][0] * TRIPLET_SCALE, TRIPLET_MARK)

    def seq(text):
        return " ".join(names[ord(c)] if ord(c) in names else f"u{ord(c):04X}" for c in text)

    ligatures = "\n".join(f"    sub {seq(text)} by u{0xE800 + offset:04X};"
                          for offset, text in sorted(UNIT_TEXTS.items(), key=lambda kv: -len(kv[1])) if len(text) > 1)
    digit_names = " ".join(names[ord(c)] for c in "0123456789")
    features = f"""
languagesystem DFLT dflt;
languagesystem latn dflt;
@digits = [{digit_names}];
@tabular = [{" ".join(n + ".tnum" for n in digit_names.split())}];
@narrow = [{" ".join(n + ".ss01" for n in digit_names.split())}];
feature liga {{
{ligatures}
}} liga;
feature tnum {{ sub @digits by @tabular; }} tnum;
feature ss01 {{ sub @digits by @narrow; }} ss01;
"""
    metrics = (regular["hhea"].ascent, regular["hhea"].descent, cap, regular["OS/2"].sxHeight)
    return assemble_ttf(glyphs, "Twl Numbers Compressed", metrics, features)


def turned(draw, degrees):
    """An outline turned about the centre of its bounds."""
    bounds = BoundsPen(None)
    draw(bounds)
    x0, y0, x1, y1 = bounds.bounds
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    return lambda pen: draw(TransformPen(pen, (c, s, -s, c, cx - c * cx + s * cy, cy - s * cx - c * cy)))


def unit_glyph(text, glyph_set, cmap, hmtx, size, squeeze, rise):
    """A unit written out in the numbers' own letters, smaller, as one glyph."""
    parts, x = [], 0.0
    for char in text:
        name = cmap.get(ord(char))
        if name is None:
            fail(f"the numbers font's source lacks {char!r} for the unit {text!r}")
        parts.append(copy_glyph(glyph_set, name, (size * squeeze, 0, 0, size, x, rise)))
        x += hmtx[name][0] * size * squeeze

    def draw(pen):
        for part in parts:
            part(pen)
    return draw, x


def build_symbols_font():
    upm = 1000
    glyphs = Glyphs(upm)
    glyphs.outlines[".notdef"], advance = notdef(upm)
    glyphs.advances[".notdef"] = int(advance)
    glyphs.add("space", lambda pen: None, 300, 0x20)
    for letter, make in (("A", shapes.product_mark), ("D", shapes.options_mark), ("G", shapes.prerelease_mark)):
        icon = make()
        glyphs.add(letter, icon.draw, icon.advance, ord(letter))
    return assemble_otf(glyphs, "Twl Plugin Symbols", (900, -200, 700, 500))


def build_embed_font(textv):
    font = reload(textv)
    subset_font(font, unicodes=range(0x20, 0x7F), features=["kern"])
    font = instancer.instantiateVariableFont(reload(font), {"slnt": 0})
    font = reload(font)
    set_names(font, "Twl Custom Embed", licence_note=OFL_NOTE)
    return font


def write_provenance(out, inter_version, dejavu_version):
    text = f"""Fonts of the plug-in and where they come from
==============================================

All are made by resources/tools/make_fonts.py from fonts of Debian packages,
with fontTools; nothing else goes into them. Dates inside the files are fixed
(SOURCE_DATE_EPOCH, default 0) so that the outputs are byte-identical.

Sources
- {INTER_PACKAGE} {inter_version}: {INTER_FILE}
  (variable: wght 100-400-900, slnt -10-0), licence in LICENSE-Inter.txt.
- {DEJAVU_PACKAGE} {dejavu_version}: {DEJAVU_FILE}, licence in LICENSE-DejaVu.txt.

plugin/.textv.1 - family "Tarnwell Text", font ids 0-2 and 7-11
- from {os.path.basename(INTER_FILE)}: subset to U+0020-007E, U+00A0-017F, U+2010-204F, U+20AC, U+2122,
  U+2190-2193, U+2212, U+221E, keeping the features kern, liga, calt, ccmp, locl, mark, mkmk, tnum;
- its six masters (wght 100, 400, 900 x slnt 0, -10) instanced with fontTools.varLib.instancer;
- a narrow copy of each master: x scaled by 0.5 about the master's slant (outlines, components,
  advances, GPOS kerning and anchors), so the narrow italic keeps its angle;
- the twelve masters combined with fontTools.varLib into axes wght 100-900 (real), wdth 50-100
  (synthetic, from the horizontal scaling), slnt -10-0 (real); HVAR from the masters' advances;
- renamed; the source's names are reserved for the originals.

plugin/.text2v.1 - family "Tarnwell Text Variable", font id 13
- from {os.path.basename(INTER_FILE)}: the same subset, axes unchanged (wght, slnt); renamed.

TwlNumbersCompressed.ttf - family "Twl Numbers Compressed", font ids 3, 4, 5 (compiled in)
- ASCII, degree, multiplication sign, minus, infinity and the tabular digits: Tarnwell Text at
  wght {NUMBER_WEIGHT}, wdth {NUMBER_WIDTH}, slnt 0 (static instance), outlines copied;
- narrow digits (feature ss01): Tarnwell Text at wght {NUMBER_WEIGHT}, wdth {NARROW_WIDTH};
- sharp U+266F, flat U+266D, check mark U+2714: DejaVu Sans, scaled to the em;
- units U+E800-E809, U+EB00-EB06, U+EC00-EC06: the unit's letters of the same instance, scaled
  (0.78; 0.64 and 0.9 wide; 0.64 raised to the cap height) and joined into one glyph; the multiplier
  U+E809 turned {-THUMB_LEAN} degrees, against the lean of the thumb that shows it;
- arrows U+E80A-E80D and the icons (U+E104, E110, E111, E113, E114, E118, E11B-E120, E207, E208,
  E238, E23A, E23B, E906, E907): plain geometry drawn by resources/tools/iconshapes.py;
- note values U+E300-E306 (whole to thirty-second note, dot): plain geometry drawn by
  resources/tools/iconshapes.py; triplet mark U+E307: the instance's figure 3 at {TRIPLET_SCALE} of its size;
- features: liga (unit texts to their glyphs), tnum (tabular digits), ss01 (narrow digits).

PluginSymbols.otf - family "Twl Plugin Symbols", font id 6 (compiled in)
- CFF outlines; "A", "D", "G" drawn by resources/tools/iconshapes.py; no source font.

CustomEmbedFont.ttf - family "Twl Custom Embed", font id 12 (compiled in)
- Tarnwell Text subset to ASCII (feature kern), slant pinned at 0: axes wght 100-900, wdth 50-100,
  default instance wght 400, wdth 100.
"""
    for path in (os.path.join(out, "FONT-PROVENANCE.txt"), os.path.join(out, "plugin", "FONT-PROVENANCE.txt")):
        write_text_atomically(path, text)


def copy_licences(out):
    # The licences ask for their text beside every copy: in the sources and in each bundle.
    for package, name in LICENCES.items():
        source = f"/usr/share/doc/{package}/copyright"
        if not os.path.isfile(source):
            fail(f"missing licence text {source}")
        with open(source, encoding="utf-8") as stream:
            text = stream.read()
        for folder in (out, os.path.join(out, "plugin")):
            write_text_atomically(os.path.join(folder, name), text)


def run():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", default=os.path.dirname(HERE))
    out = parser.parse_args().out
    inter_version = package_version(INTER_PACKAGE)
    dejavu_version = package_version(DEJAVU_PACKAGE)

    textv, text2 = build_text_fonts()
    numbers = build_numbers_font(textv)
    symbols = build_symbols_font()
    embed = build_embed_font(textv)

    save_atomically(textv, os.path.join(out, "plugin", ".textv.1"))
    save_atomically(text2, os.path.join(out, "plugin", ".text2v.1"))
    save_atomically(numbers, os.path.join(out, "TwlNumbersCompressed.ttf"))
    save_atomically(symbols, os.path.join(out, "PluginSymbols.otf"))
    save_atomically(embed, os.path.join(out, "CustomEmbedFont.ttf"))
    copy_licences(out)
    write_provenance(out, inter_version, dejavu_version)


if __name__ == "__main__":
    main_guard(run)
