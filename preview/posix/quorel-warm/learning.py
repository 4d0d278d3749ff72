# Learning what a converter imports, for the kept converter (quorel-warm.py):
# what its script imports at the top is loaded before the first run; what a
# run imports as it goes, the run tells through a pipe (an audit hook, which
# unlike an import hook is nothing the program can see), and the kept
# process loads it meanwhile, so that the next run finds it loaded.

import ast
import importlib
import os
import sys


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


def load_script_imports(tree):
    """Loads what the script imports before it runs; the reason it cannot
    run warm, or None."""
    for name, guarded in top_level_imports(tree):
        try:
            importlib.import_module(name)
        except ImportError as error:
            if not guarded:
                return "cannot import %s: %s" % (name, error)
    for point in entry_points(tree):
        try:
            load_entry_point(*point)
        except Exception as error:  # noqa: BLE001 -- any failure means: not warm
            return "cannot load %s: %s" % (point, error)
    return None


class Learning:
    """In the kept process: the names a run tells, loaded one by one."""

    def __init__(self):
        self.to_learn = []
        self.tried = set()

    def heard(self, name):
        if name not in self.tried:
            self.tried.add(name)
            self.to_learn.append(name)

    def pending(self):
        return bool(self.to_learn)

    def step(self):
        """Imports here the next module a run imported. What fails to
        import is simply left to the runs."""
        name = self.to_learn.pop(0)
        if name not in sys.modules:
            try:
                importlib.import_module(name)
            except BaseException:  # noqa: B036 -- a module may even call exit()
                pass


def tell_imports(report, wants_file):
    """In a run: tells the kept process the name of each module this run
    loads, as it loads it (the import audit event comes only for modules not
    loaded yet), and the absolute path of each file it opens for reading
    that `wants_file` wants, a path a line. What does not fit into the pipe
    is left unsaid: each run then imports (parses) it itself."""
    os.set_blocking(report, False)

    def heard(event, arguments):
        try:
            if event == "import":
                said = arguments[0].encode("utf-8", "replace")
            elif (event == "open" and isinstance(arguments[0], (str, bytes))
                  and read_only(arguments[1], arguments[2])):
                path = os.path.abspath(os.fsdecode(arguments[0]))
                if "\n" in path or not wants_file(path):
                    return
                said = os.fsencode(path)
            else:
                return
            os.write(report, said + b"\n")
        except Exception:  # noqa: BLE001 -- never the run's concern
            pass

    sys.addaudithook(heard)


def read_only(mode, flags):
    if isinstance(mode, str):
        return not any(letter in mode for letter in "wax+")
    return isinstance(flags, int) and flags & os.O_ACCMODE == os.O_RDONLY
