"""Lists the characters a PDF draws without a real glyph.

Run with Debian's own Python (/usr/bin/python3), which has the pdfminer and
fontTools packages: `pdf_glyphs.py FILE.pdf` prints one JSON object:

    {"fonts": {"<font name>": {"embedded": true, "drawn": "...", "missing": "..."}}}

ReportLab embeds a subset of each TrueType font per document: every code in
a subset was drawn, its ToUnicode map tells which character it stands for,
and a character the font has no outline for is mapped to glyph 0
(.notdef), which viewers show as an empty box or nothing. Fonts that are
not embedded at all are reported with embedded false.
"""
import io
import json
import sys
import unicodedata

from fontTools.ttLib import TTFont
from pdfminer.cmapdb import CMapParser, FileUnicodeMap
from pdfminer.pdfdocument import PDFDocument
from pdfminer.pdfpage import PDFPage
from pdfminer.pdfparser import PDFParser
from pdfminer.pdftypes import resolve1
from pdfminer.psparser import PSLiteral


def name_of(value) -> str:
    value = resolve1(value)
    if isinstance(value, PSLiteral):
        value = value.name
    if isinstance(value, bytes):
        value = value.decode("latin-1")
    return str(value)


def unicode_map(stream) -> dict:
    cmap = FileUnicodeMap()
    CMapParser(cmap, io.BytesIO(resolve1(stream).get_data())).run()
    return dict(cmap.cid2unichr)


def glyph_of_code(font: TTFont) -> dict:
    """code -> glyph index, from the subset's own cmap."""
    order = {name: index for index, name in enumerate(font.getGlyphOrder())}
    mapping = {}
    for table in font["cmap"].tables:
        for code, glyph in table.cmap.items():
            # A symbol cmap (3,0) puts single-byte codes at U+F0xx.
            mapping.setdefault(code & 0xFF if table.platformID == 3 and table.platEncID == 0 else code,
                               order.get(glyph, 0))
    return mapping


def has_outline(font: TTFont, index: int) -> bool:
    if index == 0:
        return False
    if "glyf" not in font:
        return True
    glyph = font["glyf"][font.getGlyphOrder()[index]]
    return glyph.numberOfContours != 0


def probe(path: str) -> dict:
    with open(path, "rb") as stream:
        document = PDFDocument(PDFParser(stream))
        seen, fonts = set(), {}
        for page in PDFPage.create_pages(document):
            resources = resolve1(page.resources) or {}
            for ref in (resolve1(resources.get("Font")) or {}).values():
                key = getattr(ref, "objid", id(ref))
                if key in seen:
                    continue
                seen.add(key)
                font_dict = resolve1(ref)
                base = name_of(font_dict.get("BaseFont")).split("+", 1)[-1]
                entry = fonts.setdefault(base, {"embedded": True, "drawn": set(), "missing": set()})
                descriptor = resolve1(font_dict.get("FontDescriptor")) or {}
                program = descriptor.get("FontFile2")
                if program is None or "ToUnicode" not in font_dict:
                    entry["embedded"] = entry["embedded"] and program is not None
                    continue
                font = TTFont(io.BytesIO(resolve1(program).get_data()))
                glyphs = glyph_of_code(font)
                for code, text in unicode_map(font_dict["ToUnicode"]).items():
                    for char in text:
                        # ReportLab's first subset reserves the control codes.
                        if unicodedata.category(char) == "Cc":
                            continue
                        entry["drawn"].add(char)
                        # Spaces have no outline on purpose.
                        if not char.isspace() and not has_outline(font, glyphs.get(code, 0)):
                            entry["missing"].add(char)
    return {"fonts": {name: {"embedded": value["embedded"], "drawn": "".join(sorted(value["drawn"])),
                             "missing": "".join(sorted(value["missing"]))}
                      for name, value in fonts.items()}}


if __name__ == "__main__":
    json.dump(probe(sys.argv[1]), sys.stdout, ensure_ascii=False)
