"""Shared steps of the font generators: reproducible saving, naming, subsetting
and the horizontal scaling that gives the text font its width axis."""

import io
import os
import subprocess
import sys
import tempfile

from fontTools import subset
from fontTools.misc.timeTools import epoch_diff
from fontTools.ttLib import TTFont

INTER_PACKAGE = "fonts-inter-variable"
INTER_FILE = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf"
DEJAVU_PACKAGE = "fonts-dejavu-core"
DEJAVU_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

# Latin-1, Latin Extended-A and general punctuation: the interface's English,
# French and Spanish texts, preset names typed on Western keyboards, and the
# signs the value texts use.
TEXT_UNICODES = (list(range(0x20, 0x7F)) + list(range(0xA0, 0x180)) + list(range(0x2010, 0x2050)) +
                 [0x20AC, 0x2122, 0x2190, 0x2191, 0x2192, 0x2193, 0x2212, 0x221E])
TEXT_FEATURES = ["kern", "liga", "calt", "ccmp", "locl", "mark", "mkmk", "tnum"]


class GeneratorError(Exception):
    pass


def fail(message):
    raise GeneratorError(message)


def source_date_epoch():
    # Fixed dates keep the outputs byte-identical between runs.
    value = os.environ.get("SOURCE_DATE_EPOCH", "0")
    try:
        return int(value)
    except ValueError:
        fail(f"SOURCE_DATE_EPOCH is not a whole number: {value!r}")


def package_version(package):
    try:
        out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], check=True,
                             capture_output=True, text=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        out = ""
    if not out:
        fail(f"Debian package {package} is not installed (scripts/install-deps.sh installs it)")
    return out


def open_source(path, package):
    if not os.path.isfile(path):
        fail(f"missing source font {path} (from the Debian package {package})")
    return TTFont(path, recalcTimestamp=False)


def reload(font):
    """A fresh copy, compiled once: later steps see the tables as a saved file would have them."""
    data = io.BytesIO()
    font.save(data)
    data.seek(0)
    return TTFont(data, recalcTimestamp=False)


def subset_font(font, unicodes=(), glyphs=(), features=TEXT_FEATURES, keep_names=True):
    options = subset.Options()
    options.layout_features = list(features)
    options.name_IDs = ["*"] if keep_names else []
    options.name_languages = [0x409]
    options.notdef_outline = True
    options.glyph_names = True
    options.hinting = False
    options.drop_tables += ["DSIG", "STAT"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=list(unicodes), glyphs=list(glyphs))
    subsetter.subset(font)
    return font


def set_names(font, family, style="Regular", postscript=None, licence_note=""):
    """Our own family names: the sources' licences reserve their names for the originals."""
    name = font["name"]
    keep = {0, 7, 8, 9, 11, 12, 13, 14}
    name.names = [record for record in name.names if record.nameID in keep and record.platformID == 3]
    postscript = postscript or (family + "-" + style).replace(" ", "")
    values = {1: family, 2: style, 3: f"{postscript};Tarnwell", 4: f"{family} {style}".replace(" Regular", ""),
              5: "Version 1.000", 6: postscript, 16: family, 17: style}
    if licence_note:
        values[10] = licence_note
    for name_id, text in values.items():
        name.setName(text, name_id, 3, 1, 0x409)
    if "fvar" in font:
        # Instance and axis names that referred to the source's name ids now point at ours.
        fvar = font["fvar"]
        for axis in fvar.axes:
            axis.axisNameID = name.addName(axis_label(axis.axisTag))
        for instance in fvar.instances:
            instance.subfamilyNameID = 2
            instance.postscriptNameID = 0xFFFF
        fvar.instances = fvar.instances[:1]


def axis_label(tag):
    return {"wght": "Weight", "wdth": "Width", "slnt": "Slant", "ital": "Italic"}.get(tag, tag)


def set_dates(font):
    epoch = source_date_epoch()
    head = font["head"]
    head.created = head.modified = epoch - epoch_diff


def save_atomically(font, path):
    set_dates(font)
    data = io.BytesIO()
    font.save(data)
    write_bytes_atomically(path, data.getvalue())


def write_text_atomically(path, text):
    write_bytes_atomically(path, text.encode("utf-8"))


def write_bytes_atomically(path, data):
    """The output appears whole or not at all."""
    folder = os.path.dirname(os.path.abspath(path))
    os.makedirs(folder, exist_ok=True)
    descriptor, temporary = tempfile.mkstemp(dir=folder, prefix=".tmp-")
    try:
        with os.fdopen(descriptor, "wb") as out:
            out.write(data)
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def main_guard(run):
    try:
        run()
    except GeneratorError as error:
        print(f"{os.path.basename(sys.argv[0])}: {error}", file=sys.stderr)
        sys.exit(1)
