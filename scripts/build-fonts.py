#!/usr/bin/python3
"""Builds the TrueType faces the PDF styles embed, from Debian's packaged fonts.

    build-fonts.py --list                 name the faces, one a line
    build-fonts.py FOLDER [FACE]          write every face (or one) into FOLDER
    build-fonts.py --point STYLES FONTS   make the PDF styles under STYLES name the faces in FONTS
    build-fonts.py --packaged STYLES FONTS
                                          copy into FONTS the packaged fonts the PDF styles
                                          under STYLES name by bare file name, with the
                                          packages' copyright files (for a package that
                                          carries its fonts, as on Windows)

ReportLab draws each character from one font and has no fallback, so a
character the font lacks is an empty box. Each face here is a packaged font
with the glyphs it lacks taken from other packaged fonts (scaled to its units
per em; in monospaced faces narrowed to its cell), so that one font holds
what a document in that style draws:

- QuorelCJKSans: WenQuanYi Micro Hei with DejaVu Sans's Greek, symbols and
  scripts, then GNU FreeSerif's other scripts (Thai, Indic, Ethiopic...);
  QuorelCJKMono: WenQuanYi Micro Hei Mono with DejaVu Sans Mono's, DejaVu
  Sans Condensed's and FreeSerif's.
- QuorelSansMono (four faces): DejaVu Sans Mono with the number forms,
  letterlike and other symbols and scripts of DejaVu Sans Condensed, then
  FreeSerif's other scripts, narrowed to its cell.
- FreeSerif (four faces): GNU FreeSerif with DejaVu Serif's and then
  DejaVu Sans's symbols (the ruble sign, double-struck letters, check marks),
  under its own names (FreeFont reserves none). Its files keep FreeSerif's
  file names too: rst2pdf maps bold and italic by the file names of a
  style's font list, and only for files it finds by bare name, so
  book-serif.json lists the packaged FreeSerif files after these, which
  ReportLab then opens but does not register again.

Needs Debian's python3-fonttools, fonts-dejavu-core, fonts-dejavu-extra,
fonts-freefont-ttf and fonts-wqy-microhei. The output depends on those
fonts alone: the same packages give the same bytes.

rst2pdf looks for a font named by a relative path only in the current
folder and its own, never beside the style sheet, so the installed styles
name these faces by absolute path: the shipped styles say "../fonts/NAME"
(relative to styles/pdf/) and --point rewrites that once the folders are
where they will stay.
"""
import json
import os
import subprocess
import sys

from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTCollection, TTFont
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable

PACKAGED = "/usr/share/fonts/truetype"
PLACEHOLDER = "../fonts/"

# file: (family, subfamily, base (file, face index), donors in order, monospaced);
# a family of None keeps the base font's names.
FACES = {
    "QuorelCJKSans.ttf": ("Quorel CJK Sans", "Regular", ("wqy/wqy-microhei.ttc", 0),
                          ["dejavu/DejaVuSans.ttf", "freefont/FreeSerif.ttf"], False),
    "QuorelCJKMono.ttf": ("Quorel CJK Mono", "Regular", ("wqy/wqy-microhei.ttc", 1),
                          ["dejavu/DejaVuSansMono.ttf", "dejavu/DejaVuSansCondensed.ttf", "freefont/FreeSerif.ttf"],
                          True),
}
for suffix, free in (("", ""), ("-Bold", "Bold"), ("-Oblique", "Italic"), ("-BoldOblique", "BoldItalic")):
    FACES[f"QuorelSansMono{suffix}.ttf"] = (
        "Quorel Sans Mono", suffix[1:] or "Regular", (f"dejavu/DejaVuSansMono{suffix}.ttf", 0),
        [f"dejavu/DejaVuSansCondensed{suffix}.ttf", f"freefont/FreeSerif{free}.ttf"], True)
for suffix, free, serif, sans in (("", "", "", ""), ("-Bold", "Bold", "-Bold", "-Bold"),
                                  ("-Italic", "Italic", "-Italic", "-Oblique"),
                                  ("-BoldItalic", "BoldItalic", "-BoldItalic", "-BoldOblique")):
    FACES[f"FreeSerif{free}.ttf"] = (
        None, suffix[1:] or "Regular", (f"freefont/FreeSerif{free}.ttf", 0),
        [f"dejavu/DejaVuSerif{serif}.ttf", f"dejavu/DejaVuSans{sans}.ttf"], False)

# Tables indexed by glyph that would need an entry for every added glyph;
# ReportLab reads none of them.
DROPPED = ("hdmx", "LTSH", "VDMX", "vhea", "vmtx", "DSIG", "FFTM")
# Character maps rebuilt with the added characters; any other (Mac Roman) is kept.
UNICODE_SUBTABLES = ((0, 3), (0, 4), (3, 1), (3, 10))


def load(file: str, index: int = 0) -> TTFont:
    path = os.path.join(PACKAGED, file)
    if path.endswith(".ttc"):
        return TTCollection(path).fonts[index]
    return TTFont(path)


def cell_width(font: TTFont) -> int:
    """The advance of a monospaced font's Latin letters."""
    return font["hmtx"][font.getBestCmap()[ord("0")]][0]


def copied_glyph(donor: TTFont, name: str, scale: float, cell):
    """The donor's glyph, decomposed, scaled and (for a cell) narrowed and centred:
    (glyph, advance)."""
    advance = donor["hmtx"][name][0] * scale
    x_scale, shift = scale, 0.0
    if cell and advance:
        if advance > cell:
            x_scale = scale * cell / advance
        else:
            shift = (cell - advance) / 2
        advance = cell
    recording = DecomposingRecordingPen(donor.getGlyphSet())
    donor.getGlyphSet()[name].draw(recording)
    pen = TTGlyphPen(None)
    recording.replay(TransformPen(pen, (x_scale, 0, 0, scale, shift, 0)))
    return pen.glyph(), round(advance)


def set_names(font: TTFont, family, subfamily: str, donors) -> None:
    table = font["name"]
    copyright_notice = table.getDebugName(0) or ""
    sources = "; ".join(f"{d['name'].getDebugName(4)}: {d['name'].getDebugName(0)}" for d in donors)
    if family is None:
        for platform, encoding, language in ((3, 1, 0x409), (1, 0, 0)):
            table.setName(f"{copyright_notice} Glyphs added from {sources}", 0, platform, encoding, language)
        return
    postscript = family.replace(" ", "") + "-" + subfamily
    table.names = [record for record in table.names if record.nameID not in (0, 1, 2, 3, 4, 6, 16, 17, 18, 21, 22)]
    for name_id, text in ((0, f"{copyright_notice} Glyphs added from {sources}"), (1, family), (2, subfamily),
                          (3, f"Quorel: {family} {subfamily}"), (4, f"{family} {subfamily}"), (6, postscript)):
        table.setName(text, name_id, 3, 1, 0x409)
        table.setName(text, name_id, 1, 0, 0)


def extend_cmap(font: TTFont, added: dict) -> None:
    """Replaces the Unicode character maps by a (3, 1) one for the Basic
    Multilingual Plane and a full (3, 10) one, with {code point: glyph name}
    added; ReportLab reads the last Unicode map of a font."""
    table = font["cmap"]
    full = dict(font.getBestCmap())
    full.update(added)
    kept = [t for t in table.tables if (t.platformID, t.platEncID) not in UNICODE_SUBTABLES]
    for (platform, encoding), fmt in (((3, 1), 4), ((3, 10), 12)):
        subtable = CmapSubtable.newSubtable(fmt)
        subtable.platformID, subtable.platEncID, subtable.language = platform, encoding, 0
        subtable.cmap = {c: g for c, g in full.items() if fmt == 12 or c <= 0xFFFF}
        kept.append(subtable)
    table.tables = sorted(kept, key=lambda t: (t.platformID, t.platEncID))


def build(file: str, folder: str) -> None:
    family, subfamily, (base_file, index), donor_files, monospaced = FACES[file]
    font = load(base_file, index)
    for tag in DROPPED:
        if tag in font:
            del font[tag]
    donors = [load(name) for name in donor_files]
    units = font["head"].unitsPerEm
    cell = cell_width(font) if monospaced else None
    order = list(font.getGlyphOrder())
    names = set(order)
    glyf, hmtx = font["glyf"], font["hmtx"]
    have = set(font.getBestCmap())
    added = {}
    for donor in donors:
        scale = units / donor["head"].unitsPerEm
        for code, source_name in sorted(donor.getBestCmap().items()):
            if code in have:
                continue
            name = source_name
            while name in names:
                name += ".q"
            glyph, advance = copied_glyph(donor, source_name, scale, cell)
            glyf.glyphs[name] = glyph
            glyph.recalcBounds(glyf)
            hmtx.metrics[name] = (advance, getattr(glyph, "xMin", 0))
            order.append(name)
            names.add(name)
            added[code] = name
            have.add(code)
    font.setGlyphOrder(order)
    glyf.setGlyphOrder(order)
    if "post" in font and font["post"].formatType == 2.0:
        font["post"].extraNames = []
        font["post"].mapping = {}
    extend_cmap(font, added)
    set_names(font, family, subfamily, donors)
    # The packaged font's own date, not today's: the same input gives the same bytes.
    font.recalcTimestamp = False
    target = os.path.join(folder, file)
    font.save(target + ".part")
    os.replace(target + ".part", target)
    print(f"{file}: {len(added)} characters added, {len(order)} glyphs", file=sys.stderr)


def point(styles: str, fonts: str) -> None:
    """Rewrites the PDF styles' "../fonts/NAME" into FONTS/NAME, as an absolute path."""
    absolute = json.dumps(os.path.abspath(fonts) + "/")[1:-1]
    folder = os.path.join(styles, "pdf")
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if not name.endswith(".json") or not os.path.isfile(path):
            continue
        with open(path, encoding="utf-8") as sheet:
            text = sheet.read()
        pointed = text.replace('"' + PLACEHOLDER, '"' + absolute)
        if pointed != text:
            with open(path + ".part", "w", encoding="utf-8") as sheet:
                sheet.write(pointed)
            os.replace(path + ".part", path)


def bare_font_names(styles: str) -> list:
    """The file names the PDF styles under STYLES give without a folder."""
    folder = os.path.join(styles, "pdf")
    names = set()
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if not name.endswith(".json") or not os.path.isfile(path):
            continue
        with open(path, encoding="utf-8") as sheet:
            for family in json.load(sheet).get("embeddedFonts", []):
                names.update(f for f in family if isinstance(f, str) and "/" not in f and "\\" not in f)
    return sorted(names)


def packaged_file(name: str) -> str:
    for folder, _, files in sorted(os.walk(PACKAGED)):
        if name in files:
            return os.path.join(folder, name)
    raise SystemExit(f"build-fonts: no packaged font {name} under {PACKAGED}")


def copy_packaged(styles: str, fonts: str) -> None:
    """Copies the fonts named by bare file name (except those built here,
    which are found under that name in FONTS already), and the copyright
    files of every package whose fonts FONTS holds or was built from."""
    os.makedirs(fonts, exist_ok=True)
    used = [packaged_file(n) for n in bare_font_names(styles) if n not in FACES]
    for path in used:
        with open(path, "rb") as source:
            data = source.read()
        target = os.path.join(fonts, os.path.basename(path))
        with open(target + ".part", "wb") as copy:
            copy.write(data)
        os.replace(target + ".part", target)
    sources = used + [os.path.join(PACKAGED, f) for face in FACES.values() for f in [face[2][0]] + face[3]]
    owners = subprocess.run(["dpkg-query", "-S"] + sorted(set(sources)), check=True, capture_output=True,
                            text=True).stdout
    packages = sorted({line.split(":")[0] for line in owners.splitlines() if ":" in line})
    for package in packages:
        with open(f"/usr/share/doc/{package}/copyright", "rb") as source:
            data = source.read()
        target = os.path.join(fonts, f"COPYING.{package}.txt")
        with open(target + ".part", "wb") as copy:
            copy.write(data)
        os.replace(target + ".part", target)


def main(argv) -> int:
    if argv[1:] == ["--list"]:
        print("\n".join(FACES))
        return 0
    if len(argv) == 4 and argv[1] == "--point":
        point(argv[2], argv[3])
        return 0
    if len(argv) == 4 and argv[1] == "--packaged":
        copy_packaged(argv[2], argv[3])
        return 0
    if len(argv) not in (2, 3) or argv[1].startswith("-"):
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    os.makedirs(argv[1], exist_ok=True)
    for file in ([argv[2]] if len(argv) == 3 else FACES):
        build(file, argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
