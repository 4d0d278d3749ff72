"""Where an rst2pdf preview's processor time goes, started anew (cold) and
in a child of the kept converter (warm), with and without the fonts and
style sheets parsed ahead: the interpreter's start and the imports, the
style sheets and fonts, reading the reST, and the layout with the writing
of the PDF. Each run a fresh process (or child); medians of RUNS.

    warm_cpu.py HELPER STYLE RUNS DOCUMENT...

HELPER is the installation's quorel-warm.py (its parse-ahead part, in
quorel-warm/ beside it, is what is used), STYLE a PDF style of the
installation (the others beside it are parsed ahead with it)."""
import gc
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time
import types

PHASES = ("start and imports", "style sheets and fonts", "reading the reST", "layout and writing", "the rest")


def timed_phases():
    """Wraps the parts of an rst2pdf run to add up the processor time of each."""
    import docutils.core
    import reportlab.platypus.doctemplate as doctemplate
    import rst2pdf.createpdf  # noqa: F401 -- its import is the start's, not the run's
    import rst2pdf.styles

    spent = dict.fromkeys(PHASES[1:4], 0.0)

    def timing(owner, name, phase):
        original = getattr(owner, name)

        def timed(*arguments, **named):
            start = time.process_time()
            try:
                return original(*arguments, **named)
            finally:
                spent[phase] += time.process_time() - start

        setattr(owner, name, timed)

    timing(rst2pdf.styles.StyleSheet, "__init__", PHASES[1])
    timing(docutils.core, "publish_doctree", PHASES[2])
    timing(doctemplate.BaseDocTemplate, "multiBuild", PHASES[3])
    return spent


def convert(style, document, output):
    from rst2pdf.createpdf import main

    sys.argv = ["rst2pdf", "-o", output, "-s", style, document]
    try:
        main()
    except SystemExit:
        pass


def one_run(style, document, output):
    """In this process: the phases of one conversion, the rest included."""
    spent = timed_phases()
    start = time.process_time()
    convert(style, document, output)
    spent[PHASES[4]] = time.process_time() - start - sum(spent.values())
    return spent


def cold(style, document, output):
    """A fresh interpreter that imports rst2pdf and converts, as the
    converter's own command does; its start and imports are what its
    processor time has beyond the conversion."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    result = subprocess.run([sys.executable, __file__, "--one", style, document, output], capture_output=True,
                            text=True, check=True, timeout=600)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    total = (after.ru_utime + after.ru_stime) - (before.ru_utime + before.ru_stime)
    spent = dict(zip(PHASES[1:], (float(field) for field in result.stdout.split())))
    spent[PHASES[0]] = total - sum(spent.values())
    return spent


def in_child(work, opened=None):
    """`work` in a child forked from here, as the kept converter runs each
    preview: its phases; the files it opened are added to `opened`."""
    reading, writing = os.pipe()
    gc.freeze()
    pid = os.fork()
    if pid == 0:
        os.close(reading)
        paths = []
        if opened is not None:
            sys.addaudithook(lambda event, arguments: event == "open" and isinstance(arguments[0], str)
                             and paths.append(os.path.abspath(arguments[0])))
        spent = work()
        said = " ".join(str(spent[phase]) for phase in PHASES[1:]) + "\n" + "\n".join(paths)
        with os.fdopen(writing, "w") as out:
            out.write(said)
        os._exit(0)
    os.close(writing)
    with os.fdopen(reading) as said:
        lines = said.read().split("\n")
    os.waitpid(pid, 0)
    if opened is not None:
        opened += lines[1:]
    spent = dict(zip(PHASES[1:], (float(field) for field in lines[0].split())))
    spent[PHASES[0]] = 0.0
    return spent


def main():
    if sys.argv[1] == "--one":
        spent = one_run(*sys.argv[2:5])
        print(" ".join(str(spent[phase]) for phase in PHASES[1:]))
        return
    helper, style, runs, documents = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
    part = os.path.join(os.path.dirname(helper), "quorel-warm", "parse_ahead.py")
    with open(part, "rb") as source:
        code = compile(source.read(), part, "exec")
    warm = types.ModuleType("quorel_warm_parse_ahead")
    exec(code, warm.__dict__)
    import rst2pdf.createpdf  # noqa: F401 -- what the kept converter has loaded

    output = tempfile.mktemp(suffix=".pdf")
    try:
        table = {document: {"cold": [], "warm": [], "warm, parsed ahead": []} for document in documents}
        for document, rows in table.items():
            for _ in range(runs):
                rows["cold"].append(cold(style, document, output))
                rows["warm"].append(in_child(lambda: one_run(style, document, output)))
        # As the kept converter does: what a first run opened, and the
        # sheets beside the style named, with the fonts they embed (its
        # hooks stay for the rest of this process).
        parsed_ahead = warm.ParsedAhead()
        opened = []
        in_child(lambda: one_run(style, documents[0], output), opened)
        for path in opened:
            if parsed_ahead.kind(path):
                parsed_ahead.want(path)
        parsed_ahead.named(os.getcwd(), ["-s", style])
        while parsed_ahead.step():
            pass
        for document, rows in table.items():
            for _ in range(runs):
                rows["warm, parsed ahead"].append(in_child(lambda: one_run(style, document, output)))
        for document, rows in table.items():
            print(f"{os.path.basename(document)}, processor time (s), medians of {runs}:")
            print(f"  {'':22}" + "".join(f"{mode:>20}" for mode in rows))
            for phase in PHASES + ("total",):
                cells = []
                for mode, spent in rows.items():
                    values = [sum(row.values()) if phase == "total" else row[phase] for row in spent]
                    cells.append(f"{statistics.median(values):20.3f}")
                print(f"  {phase:22}" + "".join(cells))
    finally:
        if os.path.exists(output):
            os.remove(output)


if __name__ == "__main__":
    main()
