"""Conversion mode with stand-in converters that record the arguments they get."""
import os

from quorel_test import QuorelTestCase, clear_calls, headless_env, read_calls, write_settings, write_stand_in


def can_record(value: bytes) -> bool:
    try:
        value.decode("utf-8")
    except UnicodeDecodeError:
        return False
    return True


class ConversionTest(QuorelTestCase):
    def setUp(self):
        super().setUp()
        self.bin = os.path.join(self.scratch, "bin")
        self.docs = os.path.join(self.scratch, "docs")
        os.makedirs(self.docs)
        self.install = os.fsencode(self.install_dir)
        self.use_stand_ins()

    def use_stand_ins(self, pdf_body: str = "", html_body: str = "") -> None:
        write_stand_in(self.bin, "rst2pdf", pdf_body)
        write_stand_in(self.bin, "rst2html", html_body)

    def forget_calls(self) -> None:
        clear_calls(self.bin)

    def convert(self, *args, cwd=None):
        env = headless_env(PATH=self.bin + os.pathsep + os.environ["PATH"])
        return self.run_quorel(*args, env=env, cwd=cwd, timeout=60)

    def expected_pdf(self, document: bytes, style: bytes = b"default.json") -> list:
        return [b"rst2pdf", b"-o", document + b".pdf", b"-s", self.install + b"/styles/pdf/" + style, document]

    def expected_html(self, document: bytes, style: bytes = b"html4css1.css") -> list:
        return [b"rst2html", b"--traceback", b"-i", b"utf-8", b"-o", b"utf-8",
                b"--stylesheet", self.install + b"/styles/html/" + style,
                b"--template", self.install + b"/styles/html/template.txt",
                document, document + b".html"]

    def test_both_switches_run_pdf_to_its_end_then_html(self):
        # The HTML stand-in fails unless the PDF one has already finished.
        marker = os.path.join(self.bin, "pdf.ended")
        self.use_stand_ins(pdf_body=f'sleep 0.5; : > "{marker}"', html_body=f'test -e "{marker}" || exit 3')
        document = os.fsencode(os.path.join(self.docs, "notes.rst"))

        result = self.convert("--html", "--pdf", document)

        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(read_calls(self.bin), [self.expected_pdf(document), self.expected_html(document)])

    def test_each_switch_runs_only_its_converter(self):
        document = os.fsencode(os.path.join(self.docs, "notes.rst"))
        for switch, expected in (("--pdf", [self.expected_pdf(document)]),
                                 ("--html", [self.expected_html(document)])):
            with self.subTest(switch):
                self.forget_calls()
                result = self.convert(switch, document)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(read_calls(self.bin), expected)

    def test_output_lands_next_to_the_document(self):
        # The stand-ins write where they are told to; a relative document
        # path names files relative to the current folder.
        self.use_stand_ins(pdf_body='printf pdf > "$2"', html_body='for last; do :; done; printf html > "$last"')
        for name, argument, cwd in (("absolute", os.path.join(self.docs, "notes.rst"), None),
                                    ("relative", "guide.rst", self.docs)):
            with self.subTest(name):
                result = self.convert("--pdf", "--html", argument, cwd=cwd)
                self.assertEqual(result.returncode, 0, result.stderr)
                stem = os.path.join(self.docs, os.path.basename(argument))
                for suffix, content in ((".pdf", "pdf"), (".html", "html")):
                    with open(stem + suffix) as output:
                        self.assertEqual(output.read(), content)

    def test_style_recorded_for_the_document_is_used(self):
        document = os.fsencode(os.path.join(self.docs, "notes.rst"))
        other = os.fsencode(os.path.join(self.docs, "other.rst"))
        cases = [
            # (name, variables recorded for the document, expected PDF style, expected HTML style)
            ("never configured", None, b"default.json", b"html4css1.css"),
            ("both recorded", {b"pdf.style": b"book-serif.json", b"html.style": b"dark.css"},
             b"book-serif.json", b"dark.css"),
            ("empty means default", {b"pdf.style": b"", b"html.style": b""}, b"default.json", b"html4css1.css"),
            ("only one recorded", {b"html.style": b"print-serif.css"}, b"default.json", b"print-serif.css"),
            ("a style with no file is still named", {b"pdf.style": b"gone.json"}, b"gone.json", b"html4css1.css"),
        ]
        for name, variables, pdf_style, html_style in cases:
            with self.subTest(name):
                entries = {other: {b"pdf.style": b"compact.json", b"html.style": b"dark.css"}}
                if variables is not None:
                    entries[document] = variables
                write_settings(self.config_path, entries)
                self.forget_calls()

                result = self.convert("--pdf", "--html", document)

                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(read_calls(self.bin),
                                 [self.expected_pdf(document, pdf_style), self.expected_html(document, html_style)])

    def test_awkward_values_reach_the_converter_as_one_argument_each(self):
        # Each value is the document's file name and, where config.xml can
        # hold it, the recorded style name as well.
        cases = [
            ("spaces", b"my  notes .rst"),
            ("double quotes", b'say "hi".rst'),
            ("backslashes", b"back\\slash\\\\.rst"),
            ("backslash before a quote", b'a\\"b.rst'),
            ("trailing backslash", b"trail\\"),
            ("dollar", b"$HOME $(id) ${x}.rst"),
            ("backticks", b"`id`.rst"),
            ("semicolon", b"a; echo b.rst"),
            ("star", b"*.rst"),
            ("newline", b"line\nbreak.rst"),
            ("non-ASCII UTF-8", "Καλημέρα € мир.rst".encode()),
            ("not UTF-8", b"latin\xe9\xff\xfe.rst"),
        ]
        for name, value in cases:
            with self.subTest(name):
                document = os.fsencode(self.docs) + b"/" + value
                if can_record(value):
                    write_settings(self.config_path,
                                 {document: {b"pdf.style": value + b".json", b"html.style": value + b".css"}})
                    pdf_style, html_style = value + b".json", value + b".css"
                else:
                    write_settings(self.config_path, {})
                    pdf_style, html_style = b"default.json", b"html4css1.css"
                self.forget_calls()

                result = self.convert("--pdf", "--html", document)

                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(read_calls(self.bin),
                                 [self.expected_pdf(document, pdf_style), self.expected_html(document, html_style)])

    def test_installation_folder_with_awkward_characters(self):
        folder = os.path.join(self.scratch, 'my "tools" $x\\')
        os.rename(self.install_dir, folder)
        self.quorel, self.install = os.path.join(folder, "quorel"), os.fsencode(folder)
        document = os.fsencode(os.path.join(self.docs, "notes.rst"))

        result = self.convert("--pdf", "--html", document)

        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(read_calls(self.bin), [self.expected_pdf(document), self.expected_html(document)])

    def test_document_beginning_with_a_dash_is_not_taken_for_an_option(self):
        result = self.convert("--pdf", "--html", "--", "-notes.rst", cwd=self.docs)

        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(read_calls(self.bin), [self.expected_pdf(b"./-notes.rst"), self.expected_html(b"./-notes.rst")])

    def test_exit_status_tells_whether_every_conversion_succeeded(self):
        cases = [
            # (name, PDF stand-in body, HTML stand-in body, expected exit status)
            ("both succeed", "", "", 0),
            ("PDF fails", "exit 2", "", 1),
            ("HTML fails", "", "exit 1", 1),
            ("PDF killed by a signal", "kill -9 $$", "", 1),
        ]
        document = os.fsencode(os.path.join(self.docs, "notes.rst"))
        for name, pdf_body, html_body, status in cases:
            with self.subTest(name):
                self.use_stand_ins(pdf_body, html_body)
                self.forget_calls()

                result = self.convert("--pdf", "--html", document)

                self.assertEqual(result.returncode, status, result.stderr)
                # A failed PDF conversion does not stop the HTML one.
                self.assertEqual([call[0] for call in read_calls(self.bin)], [b"rst2pdf", b"rst2html"])

    def test_converter_messages_reach_the_callers_streams(self):
        self.use_stand_ins(pdf_body="echo pdf-out; echo pdf-err >&2", html_body="echo html-out; echo html-err >&2")

        result = self.convert("--pdf", "--html", os.path.join(self.docs, "notes.rst"))

        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, b"pdf-out\nhtml-out\n")
        self.assertEqual(result.stderr, b"pdf-err\nhtml-err\n")

    def test_empty_document_path_converts_nothing(self):
        result = self.convert("--pdf", "--html", "")

        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(read_calls(self.bin), [])
