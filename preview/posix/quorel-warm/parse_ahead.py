# Parsing ahead, for the kept converter (quorel-warm.py): the files a
# converter parses afresh at every run, parsed once in the kept process so
# that the next run finds them parsed. Optional: the kept converter runs
# without this file, and ends its use at this file's first failure; either
# way a run then parses for itself, as a converter started directly does,
# only later.

import collections
import functools
import io
import marshal
import os
import stat
import sys

FONT_EXTENSIONS = (".ttf", ".ttc")
SHEET_EXTENSIONS = (".json", ".yaml", ".yml")
# The ReportLab versions whose private state the font hook was checked
# against (the face's attributes, the counters naming fonts without a
# PostScript name): with any other, fonts are left to the runs.
KNOWN_REPORTLAB = ("3.6.",)

# What is parsed ahead: a folder of choices, not a whole library; the first
# files a run opens (a style's few sheets and 16 faces), not all of a
# document that includes a hundred sheets;
# no file whose parse would keep a request waiting long: a CJK font's takes
# a sixth of a second, and 15 MiB to keep, a 128 KiB sheet's a fifth (the
# largest sheets rst2pdf and Quorel ship are 13 and 20 KiB): the run parses
# it.
MOST_CHOICES = 16
MOST_OPENED_A_RUN = 32
LARGEST_SHEET = 128 << 10
LARGEST_FONT = 4 << 20
# What is kept, the least recently used going first. The PDF styles Quorel
# ships embed 26 faces between them, about 55 MiB once parsed (a parsed face
# keeps 2.5 to 4 times its file), and their sheets are 20 KiB each: the
# bounds keep every one of them warm, so that a switch between any two
# styles finds both parsed, and cost a document's own sheets and fonts no
# more than about twice that, however many it names or however often they
# are edited.
MOST_FONTS = 48
MOST_FONT_BYTES = 96 << 20
FONT_BYTES_PER_FILE_BYTE = 4
MOST_SHEETS = 32
MOST_SHEET_BYTES = 8 << 20
# Paths remembered as parsed (or found not to parse), and other paths
# waiting: each a few hundred bytes.
MOST_PATHS = 1024


def read_regular(path, largest):
    """The bytes of the regular file at `path` and the status of what was
    read, when it is no larger than `largest`; None otherwise. Never a
    device, a FIFO or a socket (a name may lead to /dev/zero or to a FIFO
    whose writer never comes): refused by name first, so that nothing else
    is even opened, then by what was opened, without waiting for a writer."""
    try:
        if not stat.S_ISREG(os.stat(path).st_mode):
            return None
        descriptor = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_NOCTTY | os.O_CLOEXEC)
    except (OSError, ValueError):
        return None
    try:
        status = os.fstat(descriptor)
        if not stat.S_ISREG(status.st_mode) or status.st_size > largest:
            return None
        chunks = []
        size = 0
        while size <= largest:
            chunk = os.read(descriptor, largest + 1 - size)
            if not chunk:
                break
            chunks.append(chunk)
            size += len(chunk)
        # Grown or cut while read: not what a run will find.
        return (b"".join(chunks), status) if size == status.st_size else None
    except OSError:
        return None
    finally:
        os.close(descriptor)


def file_kind(path):
    lowered = path.lower()
    if lowered.endswith(FONT_EXTENSIONS):
        return "font"
    if lowered.endswith(SHEET_EXTENSIONS):
        return "sheet"
    return None


class Kept:
    """Parsed data, bounded in entries and in bytes, the least recently
    used going first."""

    def __init__(self, most, most_bytes):
        self.most = most
        self.most_bytes = most_bytes
        self.entries = collections.OrderedDict()  # key: (value, bytes)
        self.size = 0

    def __contains__(self, key):
        return key in self.entries

    def __len__(self):
        return len(self.entries)

    def get(self, key):
        found = self.entries.get(key)
        return found[0] if found is not None else None

    def touch(self, key):
        if key in self.entries:
            self.entries.move_to_end(key)

    def put(self, key, value, size):
        if size > self.most_bytes:
            return
        self.drop(key)
        self.entries[key] = (value, size)
        self.size += size
        while len(self.entries) > self.most or self.size > self.most_bytes:
            _, (_, gone) = self.entries.popitem(last=False)
            self.size -= gone

    def drop(self, key):
        found = self.entries.pop(key, None)
        if found is not None:
            self.size -= found[1]


class ParsedAhead:
    """The TrueType fonts ReportLab reads and the YAML (JSON) style sheets,
    rst2pdf's. Each run gets objects of its own, equal to what it would have
    parsed: a sheet's data is unmarshalled anew at each parse; a font's
    tables are handed over as they are to the first face a run makes of that
    file (in the run's own copy of this process, so nothing it does to them
    reaches the next run: copying them would touch, and so copy, every page
    they lie in), and any later face of the same file in that run parses it
    itself. A font is known by its file (device, inode, size, modification
    time), a sheet by its text, so a file changed on disk is parsed by the
    run as before.

    Which files: first those runs opened (the style in use, which a save
    previews again), then the sheets and fonts named in a request with the
    others beside them (the styles offered along with the one chosen) and
    the fonts those sheets embed; one file a step, between requests."""

    def __init__(self):
        self.ttfonts = None  # the modules, once loaded here
        self.yaml = None
        self.unhooks = []
        self.faces = Kept(MOST_FONTS, MOST_FONT_BYTES)  # key: [(attribute, value or None when the run's own)]
        self.sheets = Kept(MOST_SHEETS, MOST_SHEET_BYTES)  # text: marshalled data
        self.seen = collections.OrderedDict()  # path: (identity when last parsed, what it was kept as)
        self.queue = []  # files runs opened
        self.choices = []  # the others
        self.later = []  # those whose parser is not loaded yet
        self.font_folders = []  # where fonts were found, to find those named bare
        self.unfound = []  # fonts named bare, not found there yet
        self.opened = 0  # files the current run opened, taken up
        self.take_up()

    def take_up(self):
        """Hooks the parsers loaded since the last time, before the next
        child is forked: the script may load them only as it runs."""
        hooked = (self.ttfonts, self.yaml)
        ttfonts = sys.modules.get("reportlab.pdfbase.ttfonts")
        version = str(getattr(sys.modules.get("reportlab"), "Version", ""))
        if (self.ttfonts is None and ttfonts is not None and version.startswith(KNOWN_REPORTLAB)
                and all(hasattr(ttfonts, name) for name in ("TTFontFile", "TTFontFace", "TTFOpenFile"))):
            self.ttfonts = ttfonts
            self.parse_face = ttfonts.TTFontFile.__init__
            ttfonts.TTFontFile.__init__ = self.font_hook(self.parse_face)
            self.unhooks.append(lambda: setattr(ttfonts.TTFontFile, "__init__", self.parse_face))
        yaml = sys.modules.get("yaml")
        if self.yaml is None and yaml is not None and callable(getattr(yaml, "safe_load", None)):
            self.yaml = yaml
            self.parse_sheet = yaml.safe_load
            yaml.safe_load = self.sheet_hook(self.parse_sheet)
            self.unhooks.append(lambda: setattr(yaml, "safe_load", self.parse_sheet))
        if (self.ttfonts, self.yaml) != hooked:
            for path in self.later:
                self.want(path, choice=True)
            self.later = []

    def unhook(self):
        """Leaves the parsers as they were."""
        while self.unhooks:
            self.unhooks.pop()()
        self.faces = Kept(0, 0)
        self.sheets = Kept(0, 0)

    # In the runs.

    def font_hook(self, parse):
        ahead = self
        ttfonts = self.ttfonts
        handed_over = set()  # in a run: the fonts whose tables it holds

        @functools.wraps(parse)
        def __init__(face, file, charInfo=1, validate=0, subfontIndex=0):  # noqa: N802,N803 -- ReportLab's names
            if len(ahead.faces) and type(file) is str and type(subfontIndex) is int:
                found = None
                try:
                    # As the parse itself opens and reads it (so the same
                    # search); only what it makes of the bytes is kept here.
                    name, opened = ttfonts.TTFOpenFile(file)
                    with opened:
                        status = os.fstat(opened.fileno())
                        key = font_key(type(face), status, charInfo, validate, subfontIndex)
                        found = None if key in handed_over else ahead.faces.get(key)
                        data = opened.read() if found is not None else b""
                    if found is not None and len(data) == status.st_size:
                        handed_over.add(key)
                        face.__dict__.update(handed(found, {"filename": name, "_ttf_data": data}))
                        return
                except Exception:  # noqa: BLE001 -- the parse below fails as it would have
                    pass
            parse(face, file, charInfo=charInfo, validate=validate, subfontIndex=subfontIndex)

        return __init__

    def sheet_hook(self, parse):
        ahead = self

        @functools.wraps(parse)
        def safe_load(stream):
            if type(stream) is str:
                found = ahead.sheets.get(stream)
                if found is not None:
                    return marshal.loads(found)
            return parse(stream)

        return safe_load

    # In the kept process.

    def want(self, path, choice=False):
        """A file to parse: one a run opened, or a choice."""
        if not choice:
            self.opened += 1
            if self.opened > MOST_OPENED_A_RUN:
                return
            seen = self.seen.get(path)
            if seen is not None:
                self.seen.move_to_end(path)
                touch = self.sheets.touch if file_kind(path) == "sheet" else self.faces.touch
                touch(seen[1])  # in use: kept the longest
        wanted = self.choices if choice else self.queue
        if path not in wanted and len(wanted) < MOST_PATHS:
            wanted.append(path)

    def pending(self):
        return bool(self.queue or self.choices)

    def named(self, folder, arguments):
        """A run starts: the sheets and fonts its request names, and the
        others beside each."""
        self.opened = 0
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
            if kind is None:
                if file_kind(path) is not None and path not in self.later and len(self.later) < MOST_PATHS:
                    self.later.append(path)
                continue
            largest = LARGEST_FONT if kind == "font" else LARGEST_SHEET
            try:
                status = os.stat(path)
            except (OSError, ValueError):
                continue
            if self.seen.get(path, (None,))[0] == identity_of(status) or not stat.S_ISREG(status.st_mode):
                continue
            read = read_regular(path, largest)
            if read is None:
                continue
            data, status = read
            kept = self.font(path, data, status) if kind == "font" else self.sheet(path, data)
            self.seen.pop(path, None)
            self.seen[path] = (identity_of(status), kept)
            while len(self.seen) > MOST_PATHS:
                self.seen.popitem(last=False)
            return True
        return False

    def font(self, path, data, status):
        face_class = self.ttfonts.TTFontFace
        folder = os.path.dirname(path)
        if folder not in self.font_folders and len(self.font_folders) < MOST_CHOICES:
            self.font_folders.append(folder)
            for name in list(self.unfound):
                if os.path.isfile(os.path.join(folder, name)):
                    self.unfound.remove(name)
                    self.want(os.path.join(folder, name), choice=True)
        key = font_key(face_class, status, 1, 0, 0)
        if key in self.faces:
            return key
        # A font without a PostScript name is named from counters of
        # ReportLab's classes: such a font is left to the runs, and the
        # counters as they were.
        owners = (self.ttfonts.TTFontFile, face_class)
        before = [naming_state(owner) for owner in owners]
        # The bytes read here, never the file again: it may have become
        # something else since.
        source = io.BytesIO(data)
        source.name = path
        try:
            face = face_class(source)
        except Exception:  # noqa: BLE001 -- a font that does not parse is the runs' to report
            face = None
        touched = False
        for owner, state in zip(owners, before):
            if naming_state(owner) != state:
                touched = True
                restore_naming_state(owner, state)
        if face is not None and not touched and "_ttf_data" in face.__dict__:
            self.faces.put(key, kept(face.__dict__, ("filename", "_ttf_data")),
                           FONT_BYTES_PER_FILE_BYTE * len(data))
        return key

    def sheet(self, path, data):
        try:
            # As rst2pdf reads a sheet: text in the locale's encoding.
            text = io.TextIOWrapper(io.BytesIO(data)).read()
        except (UnicodeError, ValueError):
            return None
        earlier = self.seen.get(path, (None, None))[1]
        if earlier is not None and earlier != text:
            self.sheets.drop(earlier)  # an edited sheet's earlier text
        if text in self.sheets:
            return text
        try:
            parsed = self.parse_sheet(text)
            compact = marshal.dumps(parsed)
        except Exception:  # noqa: BLE001 -- what does not parse, or holds more than plain data, the runs parse
            return None
        self.sheets.put(text, compact, len(data) + len(compact))
        # rst2pdf's sheets list the fonts they embed: four files a family.
        families = parsed.get("embeddedFonts") if isinstance(parsed, dict) else None
        for family in families if isinstance(families, list) else []:
            for name in family if isinstance(family, list) else []:
                if isinstance(name, str) and file_kind(name) == "font":
                    self.find_font(name)
        return text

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
        if os.sep not in name and name not in self.unfound and len(self.unfound) < MOST_PATHS:
            self.unfound.append(name)


def identity_of(status):
    return (status.st_dev, status.st_ino, status.st_size, status.st_mtime_ns)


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
