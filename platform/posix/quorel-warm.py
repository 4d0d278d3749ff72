# Keeps a Python converter loaded for the options window's previews, so that
# a preview pays for the conversion and not for the interpreter's start and
# the converter's imports.
#
# Run as `<the converter's interpreter> quorel-warm.py <converter script>`,
# with standard input a SOCK_SEQPACKET socket to the window. It loads what
# the script imports, then serves requests, one at a time: each runs the
# script in a fresh child forked from this process (so no conversion can
# change the state of the next), exactly as `<script> <arguments>` would run
# it, with standard output and error on the descriptor that came with the
# request. Between requests it loads what the runs imported, and parses
# ahead the fonts and style sheets they read (ParsedAhead). Messages, one a packet, fields separated by NUL:
#
#   window -> here:  run, id, folder, script path, arguments...  (+ descriptor)
#                    cancel, id
#   here -> window:  ready
#                    started, id, pid       (a process group of its own)
#                    ended, id, wait status
#                    cold, id               (what is loaded is no longer what
#                                            is on disk: start it anew)
#                    cancelled, id
#
# Anything it cannot do the way the script would run (an import that fails,
# a script it cannot read) ends it before "ready": the window then starts
# the converter itself. It ends when the window closes its end, or dies.

import ast
import atexit
import builtins
import ctypes
import functools
import gc
import importlib
import importlib.machinery
import marshal
import os
import select
import signal
import socket
import sys
import time
import types

PR_SET_PDEATHSIG = 1
MAX_MESSAGE = 256 * 1024
# After a run, the time the window has to read and draw its result before
# the next file is parsed ahead.
WINDOWS_TURN = 0.5


def fail(reason):
    # Said nowhere the window shows; the window starts the converter itself.
    sys.stderr.write("quorel-warm: %s\n" % reason)
    sys.exit(3)


def top_level_imports(tree):
    """Modules the script imports outside functions and classes, each with
    whether its failure is expected (inside a try)."""
    found = []

    def visit(statements, guarded):
        for node in statements:
            if isinstance(node, ast.Import):
                found.extend((alias.name, guarded) for alias in node.names)
            elif isinstance(node, ast.ImportFrom) and node.level == 0 and node.module:
                found.append((node.module, guarded))
            elif isinstance(node, ast.Try):
                visit(node.body, True)
                for handler in node.handlers:
                    visit(handler.body, True)
                visit(node.orelse, guarded)
                visit(node.finalbody, guarded)
            elif isinstance(node, (ast.If, ast.With)):
                visit(node.body, guarded)
                visit(getattr(node, "orelse", []), guarded)

    visit(tree.body, False)
    return found


def entry_points(tree):
    """The (distribution, group, name) of each load_entry_point() call with
    literal arguments: what setuptools' wrapper scripts run."""
    points = []
    for node in ast.walk(tree):
        if (isinstance(node, ast.Call) and isinstance(node.func, ast.Name) and node.func.id == "load_entry_point"
                and len(node.args) == 3 and all(isinstance(a, ast.Constant) and isinstance(a.value, str)
                                                for a in node.args)):
            points.append(tuple(a.value for a in node.args))
    return points


def load_entry_point(requirement, group, name):
    # As the wrapper finds it, which also fills the metadata caches its
    # own look-up in each child then finds warm.
    from importlib.metadata import distribution
    distribution_name = requirement.partition("==")[0]
    for point in distribution(distribution_name).entry_points:
        if point.group == group and point.name == name:
            return point.load()
    raise LookupError("no entry point %s %s in %s" % (group, name, distribution_name))


class Loaded:
    """The files behind what is loaded, to tell when one changed on disk."""

    def __init__(self):
        self.files = {}

    def note(self, path):
        if path and path not in self.files:
            try:
                status = os.stat(path)
                self.files[path] = (status.st_ino, status.st_size, status.st_mtime_ns)
            except OSError:
                pass

    def note_modules(self):
        for module in list(sys.modules.values()):
            self.note(getattr(module, "__file__", None))

    def changed(self):
        for path, seen in self.files.items():
            try:
                status = os.stat(path)
            except OSError:
                return True
            if (status.st_ino, status.st_size, status.st_mtime_ns) != seen:
                return True
        return False


def learn(name):
    """Imports here what a conversion imports, so that the next child has
    it already. What fails to import is simply left to the children."""
    if name not in sys.modules:
        try:
            importlib.import_module(name)
        except BaseException:  # noqa: B036 -- a module may even call exit()
            pass


FONT_EXTENSIONS = (".ttf", ".ttc")
SHEET_EXTENSIONS = (".json", ".yaml", ".yml")
# Bounds on what is parsed ahead: a folder of choices, not a whole library;
# and no file whose parse would keep a request waiting long (a CJK font's
# takes a sixth of a second, and 15 MiB to keep): the run parses it.
MOST_CHOICES = 16
MOST_FONTS = 64
LARGEST_SHEET = 1 << 20
LARGEST_FONT = 4 << 20


class ParsedAhead:
    """Files a converter parses afresh at every run, parsed here once so that
    the next child finds them parsed: the TrueType fonts ReportLab reads and
    the YAML (JSON) style sheets, rst2pdf's. Each run gets objects of its
    own, equal to what it would have parsed: a sheet's data is unmarshalled
    anew at each parse; a font's tables are handed over as they are to the
    first face a run makes of that file (in the run's own copy of this
    process, so nothing it does to them reaches the next run: copying
    them would touch, and so copy, every page they lie in), and any later
    face of the same file in that run parses it itself. A font is known by
    its file (device, inode, size, modification time), a sheet by its
    text, so a file changed on disk is parsed by the run as before.

    Which files: first those runs opened (the style in use, which a save
    previews again), then the sheets and fonts named in a request with the
    others beside them (the styles offered along with the one chosen) and
    the fonts those sheets embed; one file a step, between requests."""

    def __init__(self):
        self.ttfonts = None  # the modules, once loaded here
        self.yaml = None
        self.faces = {}   # key: [(attribute, value or None when the run's own)]
        self.sheets = {}  # text: marshalled data
        self.seen = {}    # path: identity when last parsed (or found not to parse)
        self.queue = []    # files runs opened
        self.choices = []  # the others
        self.later = []  # those whose parser is not loaded yet
        self.font_folders = []  # where fonts were found, to find those named bare
        self.unfound = []  # fonts named bare, not found there yet
        self.take_up()

    def take_up(self):
        """Hooks the parsers loaded since the last time, before the next
        child is forked: the script may load them only as it runs."""
        hooked = (self.ttfonts, self.yaml)
        ttfonts = sys.modules.get("reportlab.pdfbase.ttfonts")
        if self.ttfonts is None and ttfonts is not None and all(
                hasattr(ttfonts, name) for name in ("TTFontFile", "TTFontFace", "TTFOpenFile", "pdfmetrics")):
            self.ttfonts = ttfonts
            self.parse_face = ttfonts.TTFontFile.__init__
            ttfonts.TTFontFile.__init__ = self.font_hook(self.parse_face)
        yaml = sys.modules.get("yaml")
        if self.yaml is None and yaml is not None and callable(getattr(yaml, "safe_load", None)):
            self.yaml = yaml
            self.parse_sheet = yaml.safe_load
            yaml.safe_load = self.sheet_hook(self.parse_sheet)
        if (self.ttfonts, self.yaml) != hooked:
            for path in self.later:
                self.want(path, choice=True)
            self.later = []

    # In the children.

    def font_hook(self, parse):
        faces = self.faces
        ttfonts = self.ttfonts
        handed_over = set()  # in a run: the fonts whose tables it holds

        @functools.wraps(parse)
        def __init__(face, file, charInfo=1, validate=0, subfontIndex=0):  # noqa: N802,N803 -- ReportLab's names
            if faces and type(file) is str and type(subfontIndex) is int:
                found = None
                try:
                    # As the parse itself opens and reads it (so the same
                    # search); only what it makes of the bytes is kept here.
                    name, opened = ttfonts.TTFOpenFile(file)
                    with opened:
                        status = os.fstat(opened.fileno())
                        key = font_key(type(face), status, charInfo, validate, subfontIndex)
                        found = None if key in handed_over else faces.get(key)
                        data = opened.read() if found is not None else b""
                    if len(data) != status.st_size:
                        found = None
                except Exception:  # noqa: BLE001 -- the parse below fails as it would have
                    found = None
                if found is not None:
                    handed_over.add(key)
                    face.__dict__.update(handed(found, {"filename": name, "_ttf_data": data}))
                    return
            parse(face, file, charInfo=charInfo, validate=validate, subfontIndex=subfontIndex)

        return __init__

    def sheet_hook(self, parse):
        sheets = self.sheets

        @functools.wraps(parse)
        def safe_load(stream):
            if type(stream) is str:
                found = sheets.get(stream)
                if found is not None:
                    return marshal.loads(found)
            return parse(stream)

        return safe_load

    # Here.

    def want(self, path, choice=False):
        wanted = self.choices if choice else self.queue
        if path not in wanted:
            wanted.append(path)

    def pending(self):
        return bool(self.queue or self.choices)

    def named(self, folder, arguments):
        """The sheets and fonts a request names, and the others beside each."""
        for argument in arguments:
            path = os.path.join(folder, os.fsdecode(argument))
            kind = file_kind(path)
            if kind is None or not os.path.isfile(path):
                continue
            self.want(path, choice=True)
            beside = os.path.dirname(path)
            try:
                choices = sorted(name for name in os.listdir(beside) if file_kind(name) == kind)
            except OSError:
                continue
            for name in choices[:MOST_CHOICES]:
                self.want(os.path.join(beside, name), choice=True)

    def kind(self, path):
        """What it is parsed as here, if it is: "font" or "sheet"."""
        kind = file_kind(path)
        return kind if (kind == "font" and self.ttfonts) or (kind == "sheet" and self.yaml) else None

    def step(self):
        """Parses the next file; false when there is none left."""
        while self.pending():
            path = (self.queue or self.choices).pop(0)
            kind = self.kind(path)
            if kind is None and file_kind(path) is not None:
                if path not in self.later:
                    self.later.append(path)
                continue
            try:
                status = os.stat(path)
            except OSError:
                continue
            identity = (status.st_dev, status.st_ino, status.st_size, status.st_mtime_ns)
            if kind is None or self.seen.get(path) == identity:
                continue
            self.seen[path] = identity
            if kind == "font" and status.st_size <= LARGEST_FONT:
                self.font(path, status)
                return True
            if kind == "sheet" and status.st_size <= LARGEST_SHEET:
                self.sheet(path)
                return True
        return False

    def font(self, path, status):
        face_class = self.ttfonts.TTFontFace
        folder = os.path.dirname(path)
        if folder not in self.font_folders:
            self.font_folders.append(folder)
            for name in list(self.unfound):
                if os.path.isfile(os.path.join(folder, name)):
                    self.unfound.remove(name)
                    self.want(os.path.join(folder, name), choice=True)
        key = font_key(face_class, status, 1, 0, 0)
        if key in self.faces or len(self.faces) >= MOST_FONTS:
            return
        # A font without a PostScript name is named from counters of
        # ReportLab's classes: such a font is left to the runs, and the
        # counters as they were.
        owners = (self.ttfonts.TTFontFile, face_class)
        before = [naming_state(owner) for owner in owners]
        try:
            face = face_class(path)
        except Exception:  # noqa: BLE001 -- a font that does not parse is the runs' to report
            face = None
        touched = False
        for owner, state in zip(owners, before):
            if naming_state(owner) != state:
                touched = True
                restore_naming_state(owner, state)
        if face is not None and not touched and "_ttf_data" in face.__dict__:
            self.faces[key] = kept(face.__dict__, ("filename", "_ttf_data"))

    def sheet(self, path):
        try:
            # As rst2pdf reads a sheet.
            with open(path) as source:
                text = source.read()
            if text in self.sheets:
                return
            data = self.parse_sheet(text)
            self.sheets[text] = marshal.dumps(data)
        except Exception:  # noqa: BLE001 -- what does not parse, or holds more than plain data, the runs parse
            return
        # rst2pdf's sheets list the fonts they embed: four files a family.
        families = data.get("embeddedFonts") if isinstance(data, dict) else None
        for family in families if isinstance(families, list) else []:
            for name in family if isinstance(family, list) else []:
                if isinstance(name, str) and file_kind(name) == "font":
                    self.find_font(name)

    def find_font(self, name):
        """A font a sheet names: where rst2pdf finds it, most likely (a
        guess, which only decides what is parsed ahead)."""
        if os.path.isabs(name):
            self.want(name, choice=True)
            return
        for folder in self.font_folders:
            if os.path.isfile(os.path.join(folder, name)):
                self.want(os.path.join(folder, name), choice=True)
                return
        if os.sep not in name and name not in self.unfound:
            self.unfound.append(name)


def file_kind(path):
    lowered = path.lower()
    if lowered.endswith(FONT_EXTENSIONS):
        return "font"
    if lowered.endswith(SHEET_EXTENSIONS):
        return "sheet"
    return None


def naming_state(owner):
    names = owner.__dict__.get("_agfnm")
    return owner.__dict__.get("_agfnc"), dict(names) if isinstance(names, dict) else names


def restore_naming_state(owner, state):
    count, names = state
    if count is None:
        if "_agfnc" in owner.__dict__:
            delattr(owner, "_agfnc")
    else:
        owner._agfnc = count
    if isinstance(names, dict) and isinstance(owner.__dict__.get("_agfnm"), dict):
        owner._agfnm.clear()
        owner._agfnm.update(names)


def font_key(face_class, status, char_info, validate, subfont):
    return (face_class, status.st_dev, status.st_ino, status.st_size, status.st_mtime_ns, char_info, validate,
            subfont)


def kept(attributes, given):
    """A parsed face's attributes, in their order, less those `given`
    afresh to each run."""
    return [(name, None if name in given else value) for name, value in attributes.items()]


def handed(attributes, given):
    return {name: given[name] if name in given else value for name, value in attributes}


class Server:
    def __init__(self, script, code, loaded, ahead):
        self.script = script
        self.code = code
        self.loaded = loaded
        self.ahead = ahead
        self.window = socket.socket(fileno=os.dup(0))
        null = os.open(os.devnull, os.O_RDWR)
        os.dup2(null, 0)
        os.close(null)
        self.pending = []
        self.child = None  # (id, pid, pidfd)
        # The names of the modules the running child imports, as it imports
        # them, and the files it opens that are parsed ahead: loaded
        # (parsed) here one by one meanwhile (the child takes one core, this
        # the other), so that the next child finds them loaded, the one
        # after the first preview included.
        self.report = None
        self.heard = b""
        self.to_learn = []
        self.tried = set()
        self.ended = 0.0  # when the last run ended (monotonic)

    def send(self, *fields):
        try:
            self.window.send(b"\0".join(f if isinstance(f, bytes) else str(f).encode() for f in fields))
        except OSError:
            self.end()

    def receive(self, block):
        self.window.setblocking(block)
        try:
            message, descriptors, _, _ = socket.recv_fds(self.window, MAX_MESSAGE, 1)
        except BlockingIOError:
            return False
        except OSError:
            message, descriptors = b"", []
        finally:
            self.window.setblocking(True)
        if not message:
            self.end()
        self.pending.append((message.split(b"\0"), descriptors[0] if descriptors else -1))
        return True

    def end(self):
        if self.child:
            try:
                os.killpg(self.child[1], signal.SIGKILL)
            except OSError:
                pass
        os._exit(0)

    def serve(self):
        """Returns only in a child, with the request it is to run."""
        self.send(b"ready")
        while True:
            job = self.next_job()
            if job:
                return job
            watched = [self.window] + ([self.child[2]] if self.child else []) + ([self.report] if self.report else [])
            # While there is something to learn or parse ahead, a request
            # never waits for more than one module's import or one file's parse.
            readable, _, _ = select.select(watched, [], [], self.until_next_step())
            if not readable:
                if self.to_learn:
                    learn(self.to_learn.pop(0))
                elif self.until_next_step() == 0:
                    self.ahead.step()
                continue
            if self.report and self.report in readable:
                self.hear()
            if self.child and self.child[2] in readable:
                self.reap()
            if self.window in readable:
                self.receive(True)
                while self.receive(False):
                    pass  # what came behind it: a cancel may be among them

    def until_next_step(self):
        """Seconds until the next import or parse ahead, None when there is
        none to do. Parsing ahead goes on while a run runs (on the other
        core), but waits a moment after a run has ended: the window is
        reading and drawing its result then, which the person waits for."""
        if self.to_learn:
            return 0
        if not self.ahead.pending():
            return None
        if self.child:
            return 0
        return max(0.0, self.ended + WINDOWS_TURN - time.monotonic())

    def next_job(self):
        """Carries out the cancels, and starts the first request when no
        child runs; in the child, returns what it is to run."""
        for fields, descriptor in [p for p in self.pending if p[0][0] == b"cancel"]:
            self.pending.remove((fields, descriptor))
            if self.child and fields[1:] == [self.child[0]]:
                try:
                    os.killpg(self.child[1], signal.SIGKILL)
                except OSError:
                    pass
            for run in [p for p in self.pending if p[0][0] == b"run" and p[0][1:2] == fields[1:]]:
                self.pending.remove(run)
                if run[1] >= 0:
                    os.close(run[1])
                self.send(b"cancelled", fields[1])
            if descriptor >= 0:
                os.close(descriptor)
        while self.pending and not self.child:
            fields, descriptor = self.pending.pop(0)
            try:
                if fields[0] != b"run" or len(fields) < 4 or descriptor < 0:
                    continue
                request = fields[1]
                if self.loaded.changed():
                    self.send(b"cold", request)
                    continue
                job = self.start(request, fields[2], fields[3:], descriptor)
                if job:
                    descriptor = -1  # the child's now
                    return job
            finally:
                if descriptor >= 0:
                    os.close(descriptor)
        return None

    def start(self, request, folder, arguments, output):
        self.ready_to_fork()
        self.stop_hearing()
        reading, writing = os.pipe()
        parent = os.getpid()
        pid = os.fork()
        if pid == 0:
            os.close(reading)
            self.window.close()
            for _, descriptor in self.pending:
                if descriptor >= 0:
                    os.close(descriptor)
            return (folder, arguments, output, writing, parent)
        os.close(writing)
        # Here as well as in the child, so that the group is there before
        # the window hears of the child and may end it.
        try:
            os.setpgid(pid, pid)
        except OSError:
            pass
        self.child = (request, pid, os.pidfd_open(pid))
        os.set_blocking(reading, False)
        self.report = reading
        self.send(b"started", request, pid)
        self.ahead.named(os.fsdecode(folder), arguments)
        return None

    def reap(self):
        request, pid, pidfd = self.child
        self.child = None
        _, status = os.waitpid(pid, 0)
        os.close(pidfd)
        self.hear()  # what the child said before it ended is all in the pipe
        self.stop_hearing()
        self.ended = time.monotonic()
        self.send(b"ended", request, status)

    def hear(self):
        """Takes in the module names the child has told so far."""
        while self.report is not None:
            try:
                chunk = os.read(self.report, 65536)
            except BlockingIOError:
                return
            except OSError:
                chunk = b""
            if not chunk:
                self.stop_hearing()
                return
            lines = (self.heard + chunk).split(b"\n")
            self.heard = lines.pop()
            for line in lines:
                name = os.fsdecode(line)
                if name.startswith("/"):  # a file it opened
                    self.ahead.want(name)
                elif name and name not in self.tried:
                    self.tried.add(name)
                    self.to_learn.append(name)

    def stop_hearing(self):
        # Whatever a grandchild that kept the pipe says later is not heard.
        if self.report is not None:
            os.close(self.report)
            self.report = None
        self.heard = b""

    def ready_to_fork(self):
        """What has been loaded since the last child: noted, to tell when its
        files change, and set aside from the collector, so that a child's
        collections neither walk nor touch (and so copy) the pages of what
        it found loaded."""
        self.loaded.note_modules()
        if len(os.listdir("/proc/self/task")) > 1:
            self.end()  # a module started a thread: forking is no longer safe
        self.ahead.take_up()
        gc.freeze()


def run_child(job, code, script, parsed_ahead):
    folder, arguments, output, report, parent = job
    # A group of its own, so that ending it ends whatever it starts; and it
    # goes with this process, as the converter started directly goes with
    # the window.
    os.setpgid(0, 0)
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0) != 0 or os.getppid() != parent:
        os._exit(127)
    os.dup2(output, 1)
    os.dup2(output, 2)
    os.close(output)
    os.chdir(folder)
    sys.argv = [os.fsdecode(a) for a in arguments]
    main = types.ModuleType("__main__")
    main.__file__ = script
    main.__cached__ = None
    main.__builtins__ = builtins
    main.__loader__ = importlib.machinery.SourceFileLoader("__main__", script)
    sys.modules["__main__"] = main
    tell_imports(report, parsed_ahead)
    try:
        exec(code, main.__dict__)
        status = 0
    except SystemExit as done:
        status = exit_status(done.code)
    except KeyboardInterrupt as error:
        show_uncaught(error)
        leave(0, interrupted=True)
    except BaseException as error:  # noqa: B036 -- reported as the interpreter reports it
        show_uncaught(error)
        status = 1
    leave(status)


def tell_imports(report, parsed_ahead):
    """Tells the helper the name of each module this run loads, as it loads
    it (the interpreter's import audit event comes only for modules not
    loaded yet), and the path of each file it opens for reading of the
    kinds the helper parses ahead. An audit hook, unlike an import hook, is
    nothing the program can see. What does not fit into the pipe is left
    unsaid: each run then imports (parses) it itself."""
    os.set_blocking(report, False)

    def heard(event, arguments):
        if report < 0:
            return
        try:
            if event == "import":
                said = arguments[0].encode("utf-8", "replace")
            elif (event == "open" and isinstance(arguments[0], (str, bytes))
                  and read_only(arguments[1], arguments[2])):
                path = os.path.abspath(os.fsdecode(arguments[0]))
                if "\n" in path or parsed_ahead.kind(path) is None:
                    return
                said = os.fsencode(path)
            else:
                return
            os.write(report, said + b"\n")
        except BlockingIOError:
            pass
        except (OSError, ValueError, TypeError):
            pass

    sys.addaudithook(heard)


def read_only(mode, flags):
    if isinstance(mode, str):
        return not any(letter in mode for letter in "wax+")
    return isinstance(flags, int) and flags & os.O_ACCMODE == os.O_RDONLY


def exit_status(code):
    """What the interpreter makes of SystemExit's code."""
    if code is None:
        return 0
    if isinstance(code, int):
        return code
    try:
        sys.stderr.write(str(code) + "\n")
    except Exception:  # noqa: BLE001 -- as the interpreter, which says nothing either
        pass
    return 1


def show_uncaught(error):
    # As an uncaught exception in the script itself is told: without this
    # file's frame.
    error.with_traceback(error.__traceback__.tb_next)
    sys.excepthook(type(error), error, error.__traceback__)


def leave(status, interrupted=False):
    """Ends as the interpreter ends a script (threads waited for, exit
    functions run, standard streams flushed: a failed flush is status 120),
    without tearing down the objects this process shares with the helper:
    that would copy every page of them, costing more than the conversion."""
    threads = sys.modules.get("threading")
    if threads is not None and hasattr(threads, "_shutdown"):
        threads._shutdown()
    atexit._run_exitfuncs()
    for stream in (sys.stdout, sys.stderr):
        try:
            if stream is not None:
                stream.flush()
        except Exception:  # noqa: BLE001
            if stream is sys.stdout:
                status = 120
    if interrupted:
        signal.signal(signal.SIGINT, signal.SIG_DFL)
        os.kill(os.getpid(), signal.SIGINT)
    os._exit(status & 0xFF)


def main():
    if len(sys.argv) != 2:
        fail("usage: quorel-warm.py SCRIPT")
    script = sys.argv[1]
    # The interpreter set these for this file; the script would have them
    # for itself.
    here = os.path.dirname(os.path.realpath(__file__))
    if sys.path and sys.path[0] == here:
        sys.path[0] = os.path.dirname(os.path.realpath(script))
    sys.argv = [script]
    try:
        with open(script, "rb") as source:
            text = source.read()
        code = compile(text, script, "exec", dont_inherit=True)
        tree = ast.parse(text, script)
    except (OSError, SyntaxError, ValueError) as error:
        fail("cannot read %s: %s" % (script, error))
    loaded = Loaded()
    loaded.note(script)
    for name, guarded in top_level_imports(tree):
        try:
            importlib.import_module(name)
        except ImportError as error:
            if not guarded:
                fail("cannot import %s: %s" % (name, error))
    for point in entry_points(tree):
        try:
            load_entry_point(*point)
        except Exception as error:  # noqa: BLE001 -- any failure means: not warm
            fail("cannot load %s: %s" % (point, error))
    loaded.note_modules()
    parsed_ahead = ParsedAhead()
    job = Server(script, code, loaded, parsed_ahead).serve()
    run_child(job, code, script, parsed_ahead)


if __name__ == "__main__":
    main()
