#!/usr/bin/env python3
"""Writes the fuzzer's seed inputs into the folder given: the settings test
fixtures plus inputs a hostile or broken file could hold."""
import glob
import os
import random
import shutil
import sys


def entries(count: int) -> str:
    return "".join(
        f'<file-config><filename>/docs/{n}.rst</filename><var name="pdf.style" value="s{n}.json"/></file-config>\n'
        for n in range(count))


def seeds() -> dict:
    laughs = ['<!ENTITY lol0 "lol">'] + [
        f'<!ENTITY lol{i} "{("&lol%d;" % (i - 1)) * 10}">' for i in range(1, 10)]
    generator = random.Random(5)
    return {
        "empty": b"",
        "deep_nesting.xml": ("<quorel>" + "<a>" * 200000 + "</a>" * 200000 + "</quorel>").encode(),
        "deep_unclosed.xml": ("<quorel>" + "<file-config>" * 300000).encode(),
        "deep_just_allowed.xml": ("<quorel>" + "<a>" * 255 + "</a>" * 255 + "</quorel>").encode(),
        "huge_attribute.xml": ('<quorel><file-config><filename>a.rst</filename><var name="pdf.style" value="'
                               + "x" * (4 << 20) + '"/></file-config></quorel>').encode(),
        "huge_path.xml": ("<quorel><file-config><filename>" + "/long" * 400000
                          + "</filename></file-config></quorel>").encode(),
        "billion_laughs.xml": ('<?xml version="1.0"?><!DOCTYPE quorel [' + "".join(laughs)
                               + ']><quorel><file-config><filename>&lol9;</filename></file-config></quorel>').encode(),
        "external_entity.xml": (b'<?xml version="1.0"?><!DOCTYPE quorel [<!ENTITY x SYSTEM "file:///etc/passwd">]>'
                                b"<quorel><file-config><filename>&x;</filename></file-config></quorel>"),
        "megabytes.xml": ('<?xml version="1.0" encoding="utf-8"?>\n<quorel>\n' + entries(25000) + "</quorel>\n").encode(),
        "binary.bin": bytes(generator.getrandbits(8) for _ in range(65536)),
        "nul_bytes.xml": b"<quorel>\0<file-config>\0</file-config></quorel>",
        "latin1_declared.xml": ('<?xml version="1.0" encoding="ISO-8859-1"?><quorel><file-config>'
                                "<filename>caf\xe9.rst</filename></file-config></quorel>").encode("latin-1"),
        "utf16.xml": ('<?xml version="1.0" encoding="UTF-16"?><quorel><file-config><filename>a.rst</filename>'
                      "</file-config></quorel>").encode("utf-16"),
        "small.xml": b'<quorel><file-config><filename>a.rst</filename><var name="pdf.style" value="a.json"/>'
                     b'<var name="html.style" value="&#9;&#10;&#13;&lt;&amp;"/></file-config></quorel>',
    }


def main() -> int:
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    fixtures = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures")
    for fixture in glob.glob(os.path.join(fixtures, "**", "*.xml"), recursive=True):
        shutil.copy(fixture, os.path.join(out, "fixture_" + os.path.basename(fixture)))
    for name, data in seeds().items():
        with open(os.path.join(out, name), "wb") as seed:
            seed.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
