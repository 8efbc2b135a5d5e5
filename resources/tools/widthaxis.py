"""The text font's width axis. The source has real weight and slant axes but no
width; narrow masters are the source's own masters scaled horizontally
(outlines, advances, kerning and anchors), and fontTools' varLib combines them
with the untouched ones into one variable font."""

import math

from fontTools.designspaceLib import AxisDescriptor, DesignSpaceDocument, SourceDescriptor
from fontTools.misc.roundTools import otRound
from fontTools.varLib import build as build_variable_font
from fontTools.varLib import instancer

from fontkit import fail, reload

NARROWEST = 50.0   # width axis minimum, in percent of the source's width
SLANT_MIN = -10.0


def _shear(slant):
    # Slanted masters are scaled about their slant, not about the vertical, so
    # that the narrow italic keeps the source's angle.
    return math.tan(math.radians(-slant))


def _map_point(x, y, factor, shear):
    return factor * x + (1.0 - factor) * shear * y


def _scale_glyf(font, factor, shear):
    glyf = font["glyf"]
    hmtx = font["hmtx"]
    for name in font.getGlyphOrder():
        glyph = glyf[name]
        if glyph.isComposite():
            for component in glyph.components:
                component.x = otRound(_map_point(component.x, component.y, factor, shear))
                if hasattr(component, "transform"):
                    # Conjugate the component's matrix with the mapping:
                    # A·M·A⁻¹, A = [[f, (1-f)k], [0, 1]].
                    (a, c), (b, d) = component.transform  # x' = a·x + b·y, y' = c·x + d·y
                    s = (1.0 - factor) * shear
                    a2 = a + s * c / factor
                    b2 = factor * b + s * d - (factor * a + s * c) * s / factor
                    c2 = c / factor
                    d2 = d - c * s / factor
                    component.transform = [[a2, c2], [b2, d2]]
        elif glyph.numberOfContours > 0:
            coordinates = glyph.coordinates
            for i in range(len(coordinates)):
                x, y = coordinates[i]
                coordinates[i] = (otRound(_map_point(x, y, factor, shear)), y)
    for name in font.getGlyphOrder():
        glyph = glyf[name]
        glyph.recalcBounds(glyf)
        advance, lsb = hmtx[name]
        new_lsb = glyph.xMin if hasattr(glyph, "xMin") and glyph.numberOfContours != 0 else otRound(lsb * factor)
        hmtx[name] = (otRound(advance * factor), new_lsb)


def _scale_layout(table, factor, shear, seen):
    """Scales every horizontal value record and anchor reachable from a GPOS table."""
    if table is None or id(table) in seen:
        return
    seen.add(id(table))
    kind = type(table).__name__
    if kind == "ValueRecord":
        for field in ("XPlacement", "XAdvance"):
            if hasattr(table, field):
                setattr(table, field, otRound(getattr(table, field) * factor))
        return
    if kind == "Anchor":
        table.XCoordinate = otRound(_map_point(table.XCoordinate, table.YCoordinate, factor, shear))
        return
    if isinstance(table, list):
        for item in table:
            _scale_layout(item, factor, shear, seen)
        return
    if hasattr(table, "__dict__"):
        for key, value in vars(table).items():
            if key.startswith("_") or isinstance(value, (int, float, str, bytes)):
                continue
            _scale_layout(value, factor, shear, seen)


def _narrow(master, factor, slant):
    font = reload(master)
    shear = _shear(slant)
    _scale_glyf(font, factor, shear)
    if "GPOS" in font:
        _scale_layout(font["GPOS"].table, factor, shear, set())
    font["OS/2"].recalcAvgCharWidth(font)
    return font


def add_width_axis(source):
    """The variable source (weight and slant axes) with a width axis from 50 to 100."""
    axes = {axis.axisTag: axis for axis in source["fvar"].axes}
    if set(axes) != {"wght", "slnt"}:
        fail(f"the text font's source should have exactly the axes wght and slnt, not {sorted(axes)}")
    weights = sorted({axes["wght"].minValue, axes["wght"].defaultValue, axes["wght"].maxValue})
    slants = sorted({axes["slnt"].minValue, axes["slnt"].defaultValue, axes["slnt"].maxValue})
    if axes["slnt"].minValue > SLANT_MIN or axes["slnt"].maxValue < 0:
        fail("the text font's source must cover slant -10 to 0")
    regions = set()
    for variations in source["gvar"].variations.values():
        for variation in variations:
            for tag, (low, peak, high) in variation.axes.items():
                regions.add((tag, peak))
    if any(abs(peak) != 1.0 for _, peak in regions):
        fail("the source has intermediate masters; this generator expects masters only at the axis ends")

    document = DesignSpaceDocument()
    for tag, name, low, default, high in (
            ("wght", "Weight", weights[0], axes["wght"].defaultValue, weights[-1]),
            ("wdth", "Width", NARROWEST, 100.0, 100.0),
            ("slnt", "Slant", slants[0], axes["slnt"].defaultValue, slants[-1])):
        axis = AxisDescriptor()
        axis.tag, axis.name, axis.minimum, axis.default, axis.maximum = tag, name, low, default, high
        document.addAxis(axis)

    for weight in weights:
        for slant in slants:
            master = instancer.instantiateVariableFont(reload(source), {"wght": weight, "slnt": slant})
            master = reload(master)
            for width in (NARROWEST, 100.0):
                font = master if width == 100.0 else _narrow(master, width / 100.0, slant)
                descriptor = SourceDescriptor()
                descriptor.font = font
                descriptor.name = f"master-{weight:g}-{width:g}-{slant:g}"
                descriptor.location = {"Weight": weight, "Width": width, "Slant": slant}
                document.addSource(descriptor)
    variable, _, _ = build_variable_font(document, exclude=["STAT", "MVAR"])
    return variable
