# Keeps a Python converter loaded for the options window's previews, so that
# a preview pays for the conversion and not for the interpreter's start and
# the converter's imports.
#
# Run as `<the converter's interpreter> quorel-warm.py <converter script>`,
# with standard input a SOCK_SEQPACKET socket to the window, over which it
# speaks as quorel-warm/protocol.py says. It loads what the script imports,
# then serves requests, one at a time: each runs the script in a fresh child
# forked from this process (so no conversion can change the state of the
# next), exactly as `<script> <arguments>` would run it, with standard
# output and error on the descriptor that came with the request.
#
# Its parts, in quorel-warm/ beside it: the protocol; learning what the runs
# import (learning.py), loaded here meanwhile for the next run; and parsing
# ahead the fonts and style sheets runs read (parse_ahead.py), which is
# optional: without it, or once it has failed, runs parse for themselves.

import ast
import atexit
import builtins
import ctypes
import gc
import importlib.machinery
import os
import select
import signal
import socket
import sys
import time
import types

PR_SET_PDEATHSIG = 1
# After a run, the time the window has to read and draw its result before
# the next file is parsed ahead.
WINDOWS_TURN = 0.5
PARTS = os.path.join(os.path.dirname(os.path.realpath(__file__)), "quorel-warm")


def fail(reason):
    # Said nowhere the window shows; the window starts the converter itself.
    sys.stderr.write("quorel-warm: %s\n" % reason)
    sys.exit(3)


def part(name):
    """The part `name` of this program, loaded from its source without
    writing a compiled copy beside it, and without a place in sys.modules,
    where the converter's runs would see it."""
    path = os.path.join(PARTS, name + ".py")
    with open(path, "rb") as source:
        code = compile(source.read(), path, "exec", dont_inherit=True)
    module = types.ModuleType("quorel_warm_" + name)
    module.__file__ = path
    exec(code, module.__dict__)
    return module


class NoParseAhead:
    """What stands for the parse-ahead part when there is none: each run
    parses for itself."""

    def take_up(self):
        pass

    def kind(self, path):
        return None

    def want(self, path):
        pass

    def named(self, folder, arguments):
        pass

    def pending(self):
        return False

    def step(self):
        return False

    def unhook(self):
        pass


class Optional:
    """The parse-ahead part, should it fail, is set aside with its hooks:
    a failure there costs the runs time, never their output."""

    def __init__(self, make):
        self.part = NoParseAhead()
        self.call(lambda: setattr(self, "part", make()))

    def call(self, action, otherwise=None):
        try:
            return action()
        except Exception:  # noqa: BLE001 -- any failure: runs parse for themselves
            failed, self.part = self.part, NoParseAhead()
            try:
                failed.unhook()
            except Exception:  # noqa: BLE001
                pass
            return otherwise

    def take_up(self):
        self.call(lambda: self.part.take_up())

    def kind(self, path):
        return self.call(lambda: self.part.kind(path))

    def want(self, path):
        self.call(lambda: self.part.want(path))

    def named(self, folder, arguments):
        self.call(lambda: self.part.named(folder, arguments))

    def pending(self):
        return self.call(lambda: self.part.pending(), False)

    def step(self):
        return self.call(lambda: self.part.step(), False)


def parse_ahead():
    try:
        return Optional(part("parse_ahead").ParsedAhead)
    except BaseException:  # noqa: B036 -- missing or broken, even exiting: runs parse for themselves
        return Optional(NoParseAhead)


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


class Server:
    def __init__(self, protocol, learning, loaded, ahead):
        self.protocol = protocol
        self.learning = learning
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
        self.ended = 0.0  # when the last run ended (monotonic)

    def send(self, *fields):
        try:
            self.window.send(self.protocol.message(*fields))
        except OSError:
            self.end()

    def receive(self, block):
        self.window.setblocking(block)
        try:
            # Four times what the window sends at most: a longer one is not
            # the window's.
            packet, descriptors, _, _ = socket.recv_fds(self.window, 4 * self.protocol.LONGEST_REQUEST, 1)
        except BlockingIOError:
            return False
        except OSError:
            packet, descriptors = b"", []
        finally:
            self.window.setblocking(True)
        if not packet:
            self.end()
        self.pending.append((self.protocol.fields_of(packet), descriptors[0] if descriptors else -1))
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
        self.send(b"ready", self.protocol.VERSION)
        while True:
            job = self.next_job()
            if job:
                return job
            watched = [self.window] + ([self.child[2]] if self.child else []) + ([self.report] if self.report else [])
            # While there is something to learn or parse ahead, a request
            # never waits for more than one module's import or one file's parse.
            readable, _, _ = select.select(watched, [], [], self.until_next_step())
            if not readable:
                if self.learning.pending():
                    self.learning.step()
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
        if self.learning.pending():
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
        # The child waits for this to close before it runs anything: by then
        # the window has heard of its group, and ends it should this process
        # die; what it starts is never unknown to the window.
        go, going = os.pipe()
        parent = os.getpid()
        pid = os.fork()
        if pid == 0:
            os.close(reading)
            os.close(going)
            self.window.close()
            for _, descriptor in self.pending:
                if descriptor >= 0:
                    os.close(descriptor)
            return (folder, arguments, output, writing, parent, go)
        os.close(writing)
        os.close(go)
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
        os.close(going)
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
        """Takes in the module names and file paths the child has told so far."""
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
                elif name:
                    self.learning.heard(name)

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


def run_child(job, code, script, learning, ahead):
    folder, arguments, output, report, parent, go = job
    # A group of its own, so that ending it ends whatever it starts; and it
    # goes with this process, as the converter started directly goes with
    # the window.
    os.setpgid(0, 0)
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0) != 0 or os.getppid() != parent:
        os._exit(127)
    while True:
        try:
            os.read(go, 1)  # returns once the kept process has told the window
            break
        except InterruptedError:
            continue
    os.close(go)
    if os.getppid() != parent:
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
    learning.tell_imports(report, lambda path: ahead.kind(path) is not None)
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
        protocol = part("protocol")
        learning = part("learning")
    except (OSError, SyntaxError, ValueError) as error:
        fail("cannot load a part: %s" % error)
    try:
        with open(script, "rb") as source:
            text = source.read()
        code = compile(text, script, "exec", dont_inherit=True)
        tree = ast.parse(text, script)
    except (OSError, SyntaxError, ValueError) as error:
        fail("cannot read %s: %s" % (script, error))
    loaded = Loaded()
    loaded.note(script)
    reason = learning.load_script_imports(tree)
    if reason:
        fail(reason)
    loaded.note_modules()
    ahead = parse_ahead()
    job = Server(protocol, learning.Learning(), loaded, ahead).serve()
    run_child(job, code, script, learning, ahead)


if __name__ == "__main__":
    main()
