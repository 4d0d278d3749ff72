"""Layout checks of the shipped styles on real documents.

The documents come from Debian's documentation packages (docutils-doc,
linux-doc-6.1, python3.11-doc, and the README of python3-dateparser),
copied at test time with the folders their include directives expect. The
Python documents are Sphinx sources: the converters report Sphinx's own
roles and directives as unknown and print them as such, with any style.
Each is converted by the built quorel with every shipped style; the
helpers here read the results back: fonts and glyphs
(pdf_glyphs.py under Debian's Python), word boxes (poppler's
`pdftotext -bbox-layout`), and the HTML laid out by headless Chromium.
"""
import concurrent.futures
import difflib
import gzip
import json
import os
import re
import shutil
import subprocess
import tempfile
import xml.etree.ElementTree as ElementTree

SUPPORT = os.path.dirname(os.path.abspath(__file__))
DEBIAN_PYTHON = "/usr/bin/python3"
DOCUTILS_DOCS = "/usr/share/doc/docutils-doc"
KERNEL_DOCS = "/usr/share/doc/linux-doc-6.1/Documentation"
PYTHON_DOCS = "/usr/share/doc/python3.11/html/_sources"
DATEPARSER_DOCS = "/usr/share/doc/python3-dateparser"

# name: (package folder, path inside it, files its includes need). Each is
# converted whole: a fault shows on the page where the text before it puts it.
CORPUS = {
    "demo": (DOCUTILS_DOCS, "docs/user/rst/demo.txt", ["docs/user/rst/images/biohazard.png",
                                                        "docs/user/rst/images/title.png"]),
    "directives": (DOCUTILS_DOCS, "docs/ref/rst/directives.txt", ["docs/header2.txt"]),
    "restructuredtext": (DOCUTILS_DOCS, "docs/ref/rst/restructuredtext.txt", ["docs/header2.txt"]),
    "mathematics": (DOCUTILS_DOCS, "docs/ref/rst/mathematics.txt", ["docs/header2.txt"]),
    "kvm-api": (KERNEL_DOCS, "virt/kvm/api.rst.gz", []),
    "ethtool-netlink": (KERNEL_DOCS, "networking/ethtool-netlink.rst.gz", []),
    "proc": (KERNEL_DOCS, "filesystems/proc.rst.gz", []),
    "memory-model": (KERNEL_DOCS, "mm/memory-model.rst.gz", []),
    "devlink-reload": (KERNEL_DOCS, "networking/devlink/devlink-reload.rst.gz", []),
    "zh-reporting-issues": (KERNEL_DOCS, "translations/zh_CN/admin-guide/reporting-issues.rst.gz",
                            ["translations/zh_CN/disclaimer-zh_CN.rst.gz"]),
    "ja-howto": (KERNEL_DOCS, "translations/ja_JP/howto.rst.gz", []),
    "ko-howto": (KERNEL_DOCS, "translations/ko_KR/howto.rst.gz", []),
    # Translators' names and addresses in a literal block.
    "zh-tw-howto": (KERNEL_DOCS, "translations/zh_TW/process/howto.rst.gz",
                    ["translations/zh_TW/disclaimer-zh_TW.rst.gz"]),
    # Latin, Greek, Cyrillic, number forms and emoji, in text and code.
    "python-unicode": (PYTHON_DOCS, "howto/unicode.rst.txt", []),
    # A table of a hundred encodings, several to a row.
    "python-codecs": (PYTHON_DOCS, "library/codecs.rst.txt", []),
    # Dates in French, Russian, Thai, Turkish and Chinese in a code block.
    "dateparser": (DATEPARSER_DOCS, "README.rst.gz", []),
}
# The long references, checked by a test of their own that the suite runs
# beside the others.
LONG_DOCUMENTS = ["kvm-api", "directives", "restructuredtext"]

CHROMIUM_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--no-first-run"]


CJK_BLOCKS = [(0x1100, 0x11FF), (0x2E80, 0x2FDF), (0x3000, 0x303F), (0x3040, 0x30FF), (0x3100, 0x31FF),
              (0x3200, 0x9FFF), (0xAC00, 0xD7AF), (0xF900, 0xFAFF), (0xFE30, 0xFE4F), (0xFF00, 0xFFEF)]
# CJK punctuation that may hang past the line end rather than start a line.
HANGING = set("、。，．・：；？！）」』】〕〉》ー々ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ")


def is_cjk(char: str) -> bool:
    return any(low <= ord(char) <= high for low, high in CJK_BLOCKS)


def run(command, timeout=120, **kwargs) -> subprocess.CompletedProcess:
    return subprocess.run(command, capture_output=True, timeout=timeout, **kwargs)


def copy_document(name: str, folder: str) -> str:
    """Copies one corpus document (unpacked) and what it includes below `folder`; returns its path."""
    package, path, extras = CORPUS[name]
    for relative in [path] + extras:
        source = os.path.join(package, relative)
        target = os.path.join(folder, relative[:-3] if relative.endswith(".gz") else relative)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with (gzip.open if relative.endswith(".gz") else open)(source, "rb") as original, \
                open(target, "wb") as copy:
            shutil.copyfileobj(original, copy)
    return os.path.join(folder, path[:-3] if path.endswith(".gz") else path)


def xml_escape(text: str) -> str:
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def write_config(path: str, styles: dict) -> None:
    """config.xml recording, per document path, its PDF and HTML style."""
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<quorel>"]
    for document, (pdf_style, html_style) in sorted(styles.items()):
        lines += ["  <file-config>", f"    <filename>{xml_escape(document)}</filename>",
                  f'    <var name="html.style" value="{xml_escape(html_style)}"/>',
                  f'    <var name="pdf.style" value="{xml_escape(pdf_style)}"/>', "  </file-config>"]
    lines.append("</quorel>")
    with open(path, "w", encoding="utf-8") as config:
        config.write("\n".join(lines) + "\n")


class Conversion:
    """One document converted with one style."""

    def __init__(self, document: str, source: str, style: str, kind: str):
        self.document, self.source, self.style, self.kind = document, source, style, kind
        self.output = f"{source}.{kind}"
        self.returncode, self.stderr = None, ""


def convert_all(quorel: str, install_dir: str, folder: str, pdf_jobs: dict, html_jobs: dict,
                workers: int = 2) -> dict:
    """Converts each document with each of its styles through quorel, `workers` at a time.

    pdf_jobs and html_jobs map a document to the styles to convert it with.
    quorel names the output after the document, so each style gets a copy
    of the document of its own; config.xml records the style for each copy.
    Returns {(document, style): Conversion}.
    """
    conversions, recorded = [], {}
    for kind, jobs in (("pdf", pdf_jobs), ("html", html_jobs)):
        for document, styles in jobs.items():
            for style in styles:
                source = copy_document(document, os.path.join(folder, style))
                conversions.append(Conversion(document, source, style, kind))
                pdf_style, html_style = recorded.get(source, ("", ""))
                recorded[source] = (style, html_style) if kind == "pdf" else (pdf_style, style)
    write_config(os.path.join(install_dir, "config.xml"), recorded)

    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)

    def convert(conversion):
        result = run([quorel, "--" + conversion.kind, conversion.source], env=env, timeout=300,
                     cwd=os.path.dirname(conversion.source))
        conversion.returncode = result.returncode
        conversion.stderr = result.stderr.decode("utf-8", "replace")

    # Longest first, so that the workers finish together.
    # Longest first, so that the workers finish together.
    order = sorted(conversions, key=lambda c: (c.kind != "pdf", -os.path.getsize(c.source)))
    parallel(convert, order, workers)
    return {(c.document, c.style): c for c in conversions}


def convert_with_converter_style(folder: str, documents, workers: int = 2) -> dict:
    """Each document converted by rst2pdf directly, with its own style, for comparison.
    Returns {document: Conversion}."""
    references = [Conversion(d, copy_document(d, os.path.join(folder, "converter-style")), None, "pdf")
                  for d in documents]

    def convert(conversion):
        result = run(["rst2pdf", "-o", conversion.output, conversion.source], timeout=300,
                     cwd=os.path.dirname(conversion.source))
        conversion.returncode = result.returncode
        conversion.stderr = result.stderr.decode("utf-8", "replace")

    parallel(convert, references, workers)
    return {c.document: c for c in references}


def parallel(function, items, workers: int = 2) -> list:
    """function(item) for each item, `workers` at a time; results in order, first error raised."""
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        return list(pool.map(function, items))


# ---- PDF -----------------------------------------------------------------

def pdf_fonts(pdf: str) -> dict:
    """{font name: {"embedded", "drawn", "missing"}} from pdf_glyphs.py."""
    result = run([DEBIAN_PYTHON, os.path.join(SUPPORT, "pdf_glyphs.py"), pdf], timeout=300, check=True)
    return json.loads(result.stdout)["fonts"]


class Word:
    # line and block: indexes into the page's lists; block is poppler's text
    # block, in a table one cell (or the cells of one column it runs together).
    __slots__ = ("page", "x0", "y0", "x1", "y1", "text", "line", "block")

    def __init__(self, page, x0, y0, x1, y1, text, line, block=0):
        self.page, self.x0, self.y0, self.x1, self.y1, self.text, self.line = page, x0, y0, x1, y1, text, line
        self.block = block

    def __repr__(self):
        return f"p{self.page + 1} {self.text!r} at x {self.x0:.0f}-{self.x1:.0f}, y {self.y0:.0f}-{self.y1:.0f}"


class Page:
    def __init__(self, number, width, height):
        self.number, self.width, self.height = number, width, height
        self.words, self.lines, self.blocks = [], [], []


def pdf_pages(pdf: str) -> list:
    """Pages with their words and lines as poppler lays them out."""
    output = run(["pdftotext", "-bbox-layout", pdf, "-"], timeout=300, check=True).stdout
    # The output is XHTML; the namespace only gets in the way.
    root = ElementTree.fromstring(re.sub(rb'\sxmlns="[^"]+"', b"", output, count=1))
    pages = []
    for number, element in enumerate(root.iter("page")):
        page = Page(number, float(element.get("width")), float(element.get("height")))
        for block_element in element.iter("block"):
            block = []
            for line_element in block_element.iter("line"):
                line = []
                for word in line_element.iter("word"):
                    line.append(Word(number, float(word.get("xMin")), float(word.get("yMin")),
                                     float(word.get("xMax")), float(word.get("yMax")), word.text or "",
                                     len(page.lines), len(page.blocks)))
                if line:
                    page.lines.append(line)
                    page.words.extend(line)
                    block.extend(line)
            if block:
                page.blocks.append(block)
        pages.append(page)
    return pages


UNITS = {"cm": 72 / 2.54, "mm": 72 / 25.4, "in": 72.0, "pt": 1.0, "": 1.0}


def length(value) -> float:
    match = re.fullmatch(r"\s*([0-9.]+)\s*([a-z]*)\s*", str(value))
    return float(match.group(1)) * UNITS[match.group(2)]


# rst2pdf's own page set-up, used when it converts without a style of ours.
CONVERTER_PAGE = {"margin-left": "1.8cm", "margin-right": "1.8cm", "margin-top": "2cm", "margin-bottom": "1.5cm"}
# rst2pdf pads each frame of a page template by 6 pt unless the template
# gives the frame's paddings: text lines end there, not at the margin.
FRAME_PADDING = 6.0


def text_frame(style_file, page: Page):
    """(left, top, right, bottom) of the body text frame, in pdftotext's top-down
    points, left and right where the text column ends; style_file None means
    the converter's own set-up."""
    sheet = {}
    if style_file is not None:
        with open(style_file, encoding="utf-8") as style:
            sheet = json.load(style)
    setup = sheet.get("pageSetup", {}) if style_file is not None else CONVERTER_PAGE
    template = sheet.get("pageTemplates", {}).get(setup.get("firstTemplate", "oneColumn"), {})
    frame = (template.get("frames") or [[]])[0]
    pad_left = length(frame[4]) if len(frame) > 4 else FRAME_PADDING
    pad_right = length(frame[6]) if len(frame) > 6 else FRAME_PADDING
    left = length(setup.get("margin-left", "2cm")) + length(setup.get("margin-gutter", "0cm")) + pad_left
    right = page.width - length(setup.get("margin-right", "2cm")) - pad_right
    top = length(setup.get("margin-top", "2cm"))
    bottom = page.height - length(setup.get("margin-bottom", "2cm"))
    return left, top, right, bottom


def furniture(pages) -> set:
    """(page number, line index) of the running header and footer, printed
    outside the body frame: a page number as the page's first or last line,
    and lines that, digits aside, recur at the same height on most pages."""
    keys, seen, found = {}, {}, set()
    for page in pages:
        ends = {min(range(len(page.lines)), key=lambda i: page.lines[i][0].y0, default=None),
                max(range(len(page.lines)), key=lambda i: page.lines[i][-1].y1, default=None)}
        for index, line in enumerate(page.lines):
            text = " ".join(w.text for w in line)
            if index in ends and PAGE_NUMBER.match(text):
                found.add((page.number, index))
            keys[(page.number, index)] = key = (re.sub(r"\d+", "#", text), round(line[0].y0))
            seen[key] = seen.get(key, 0) + 1
    return found | {place for place, key in keys.items() if seen[key] > max(1, len(pages) // 2)}


def words_outside(pages, style_file: str, slack: float = 1.5) -> list:
    """Words of the body that reach past the left or right edge of the text
    column (CJK punctuation may hang one character into the margin, as it
    is set)."""
    outside = []
    running = furniture(pages)
    for page in pages:
        left, _, right, _ = text_frame(style_file, page)
        for w in page.words:
            hang = (w.y1 - w.y0) if w.text and w.text[-1] in HANGING else 0
            if (w.x0 < left - slack or w.x1 > right + slack + hang) and (page.number, w.line) not in running:
                outside.append(w)
    return outside


def counterparts(pages, reference_pages, least: int = 3) -> dict:
    """{id of a word of `pages`: the word of reference_pages printing the same
    text at the same point of the document}, from runs of at least `least`
    words that read alike in both (a lone common word may pair wrongly)."""
    ours = [w for p in pages for w in p.words]
    theirs = [w for p in reference_pages for w in p.words]
    matcher = difflib.SequenceMatcher(None, [w.text for w in ours], [w.text for w in theirs])
    found = {}
    for a, b, size in matcher.get_matching_blocks():
        if size >= least:
            found.update((id(ours[a + i]), theirs[b + i]) for i in range(size))
    return found


def block_span(page, block) -> tuple:
    words = page.blocks[block]
    return min(w.y0 for w in words), max(w.y1 for w in words)


def words_past_converter(pages, style_file: str, reference_pages, slack: float = 1.5) -> list:
    """Words off the paper, or outside the text frame in a table row that the
    converter's own style keeps inside (reference_pages; None when it was
    not converted). rst2pdf makes tables with narrow columns wider than the
    frame with its own style too, and which words of a row reach past it
    depends on the font: a word outside is let pass when a word of its line,
    found in the converter's pages by the text around it, lies in a cell
    level with a cell of theirs that reaches outside, the same table row."""
    reference_pages = reference_pages or []
    spilling = {}
    for word in words_outside(reference_pages, None, slack):
        spilling.setdefault(word.page, set()).add(block_span(reference_pages[word.page], word.block))
    outside = words_outside(pages, style_file, slack)
    twins = counterparts(pages, reference_pages) if outside and spilling else {}

    def in_spilling_row(twin):
        top, bottom = block_span(reference_pages[twin.page], twin.block)
        return any(y0 < bottom and top < y1 for y0, y1 in spilling.get(twin.page, ()))

    faults = []
    for word in outside:
        page = pages[word.page]
        if word.x0 < 0 or word.x1 > page.width or not any(
                in_spilling_row(twins[id(w)]) for w in page.lines[word.line] if id(w) in twins):
            faults.append(word)
    return faults


def overlapping_words(pages, share: float = 0.3) -> list:
    """Pairs of words on different lines whose boxes cover each other by more than `share`."""
    pairs = []
    for page in pages:
        words = sorted(page.words, key=lambda w: w.y0)
        for i, first in enumerate(words):
            for second in words[i + 1:]:
                if second.y0 >= first.y1:
                    break
                if second.line == first.line:
                    continue
                width = min(first.x1, second.x1) - max(first.x0, second.x0)
                height = min(first.y1, second.y1) - max(first.y0, second.y0)
                if width <= 0 or height <= 0:
                    continue
                smaller = min((w.x1 - w.x0) * (w.y1 - w.y0) for w in (first, second))
                if smaller > 0 and width * height > share * smaller:
                    pairs.append((first, second))
    return pairs


def smallest_text(pages) -> float:
    """The height of the smallest word box, which follows the font size."""
    return min((w.y1 - w.y0 for p in pages for w in p.words if w.text.strip()), default=0.0)


def broken_words(pages, expected) -> list:
    """Those of `expected` (for example field names with their colon) that never appear as one word."""
    present = {w.text for p in pages for w in p.words}
    return [word for word in expected if word not in present]


PAGE_NUMBER = re.compile(r"^[\W\d]*\d+[\W\d]*$")


TABLE_TITLE = re.compile(r"^\s*\.\. (?:table|csv-table|list-table):: +(\S.*)$")


def table_titles(source: str) -> list:
    """The titles the document's table directives give, as printed (inline literals
    and emphasis without their marks)."""
    with open(source, encoding="utf-8") as document:
        return [" ".join(re.sub(r"``|\*\*?|\\", "", match.group(1)).split())
                for match in map(TABLE_TITLE.match, document) if match]


def captions_at_page_end(pages, captions, style_file: str) -> list:
    """Captions printed as the last text of a page, away from what they
    caption. A caption may run over lines; poppler keeps it one block, and
    the table below it is text below that block on the same page."""
    orphans = []
    for page in pages:
        _, top, _, bottom = text_frame(style_file, page)
        body = [w for line in page.lines if top - 2 <= line[0].y0 and line[-1].y1 <= bottom + 2
                and not PAGE_NUMBER.match(" ".join(w.text for w in line)) for w in line]
        for line in page.lines:
            text = " ".join(w.text for w in line)
            caption = next((c for c in captions if len(text) >= min(len(c), 12)
                            and (c.startswith(text) or text.startswith(c))), None)
            if caption is None:
                continue
            block = line[0].block
            end = max(w.y1 for w in page.blocks[block])
            if not any(w.y0 >= end - 1 for w in body if w.block != block):
                orphans.append(f"p{page.number + 1}: {caption!r}")
    return orphans


def write_caption_sweep(path: str, low: int, high: int, step: int) -> list:
    """A document of pages that each begin with a gap of `low`, low + step,
    ... up to `high` points, then a titled table: on one of them, for any
    page and any type size, the caption lands at the foot of the page with
    no room left for the table's first row. Returns the captions."""
    sections, captions = [], []
    for number, gap in enumerate(range(low, high + 1, step)):
        captions.append(f"Table {number + 1}: after a gap of {gap} pt")
        sections.append(f"""
.. raw:: pdf

   PageBreak

Gap {gap}.

.. raw:: pdf

   Spacer 0 {gap}

.. table:: {captions[-1]}

   ======= ==============
   File    Content
   ======= ==============
   arp     Kernel ARP table
   dev     network devices
   route   Kernel routing table
   ======= ==============
""")
    with open(path, "w", encoding="utf-8") as document:
        document.write("Captions at the foot of a page\n==============================\n" + "".join(sections))
    return captions


def wide_gaps(pages, factor: float = 2.5) -> list:
    """Gaps between neighbouring words of a text line wider than `factor` times the line height,
    in lines that hold CJK text (a justified line that could not break between characters)."""
    found = []
    for page in pages:
        for line in page.lines:
            if not any(is_cjk(c) for w in line for c in w.text):
                continue
            for before, after in zip(line, line[1:]):
                if after.x0 - before.x1 > factor * (before.y1 - before.y0):
                    found.append(f"{before!r} .. {after.text!r}")
    return found


# ---- HTML ----------------------------------------------------------------

# The listener comes before the frames, which may report as soon as they load.
COLLECTOR = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>layout probes</title>
<script>
const reports = {};
window.addEventListener("message", (event) => {
  reports[event.data.key] = event.data.report;
  let out = document.getElementById("quorel-probe");
  if (!out) {
    out = document.createElement("script");
    out.type = "application/json";
    out.id = "quorel-probe";
    document.head.appendChild(out);
  }
  out.textContent = JSON.stringify(reports).replace(/</g, "\\u003c").replace(/&/g, "\\u0026");
});
</script></head><body>
%(frames)s
</body></html>
"""


def probe_pages(jobs, timeout: int = 300) -> dict:
    """Lays out copies of converted pages in one headless Chromium and returns
    html_probe.js's findings, {key: report}.

    jobs: (key, html file, width in px, print media). Each page gets a frame
    of that width in one collecting page, so that one browser start serves
    them all; the probe in each frame posts its report to that page.
    """
    with open(os.path.join(SUPPORT, "html_probe.js"), encoding="utf-8") as script:
        probe = script.read()
    copies, frames = [], []
    try:
        for number, (key, html, width, print_media) in enumerate(jobs):
            with open(html, encoding="utf-8") as page:
                content = page.read()
            setting = "<script>window.QUOREL_PRINT = %s; window.QUOREL_KEY = %s;</script>" % (
                "true" if print_media else "false", json.dumps(key))
            content = content.replace("</body>", setting + "<script>" + probe + "</script></body>")
            # Beside the original, so that its pictures are found.
            copy = os.path.join(os.path.dirname(html), f".probe-{number}-{os.path.basename(html)}")
            with open(copy, "w", encoding="utf-8") as page:
                page.write(content)
            copies.append(copy)
            frames.append(f'<iframe src="file://{copy}" width="{width}" height="900" '
                          'style="border: 0; display: block"></iframe>')
        with tempfile.TemporaryDirectory(prefix="chromium-") as profile:
            collector = os.path.join(profile, "collect.html")
            with open(collector, "w", encoding="utf-8") as page:
                page.write(COLLECTOR % {"frames": "\n".join(frames)})
            result = run(["chromium", *CHROMIUM_FLAGS, f"--user-data-dir={profile}", "--window-size=1100,900",
                          "--virtual-time-budget=60000", "--dump-dom", "file://" + collector], timeout=timeout)
    finally:
        for copy in copies:
            os.remove(copy)
    match = re.search(r'<script type="application/json" id="quorel-probe">(.*?)</script>',
                      result.stdout.decode("utf-8", "replace"), re.S)
    reports = json.loads(match.group(1)) if match and match.group(1) else {}
    missing = [key for key, *_ in jobs if key not in reports]
    if missing:
        raise AssertionError(f"Chromium gave no layout report for {missing}")
    return reports
