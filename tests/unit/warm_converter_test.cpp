// Python converters kept loaded for the previews: a run through the warm
// converter is the program's own run (output, status, folder, limits, its
// process group), only started sooner; whatever cannot run that way runs as
// itself; and nothing of it outlives its use. Real programs, real Python.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "preview/BackgroundPrograms.h"
#include "platform/posix/SystemCalls.h"
#include "preview/posix/ScriptInterpreter.h"
#include "preview/posix/WarmConverter.h"
#include "scripted_calls.h"
#include "test_files.h"

namespace {

// The event loop, played by the test: waits for what is watched and calls back.
class PolledWakeups : public EventLoopWakeups {
 public:
  struct Held : Watch {
    Held(PolledWakeups& owner, int id) : owner(owner), id(id) {}
    ~Held() override { owner.watches.erase(id); }
    PolledWakeups& owner;
    int id;
  };
  std::unique_ptr<Watch> WhenReady(std::intptr_t handle, std::function<void()> callback) override {
    watches[++lastId] = {static_cast<int>(handle), std::move(callback)};
    return std::make_unique<Held>(*this, lastId);
  }
  // Until `done`, 30 s at most.
  bool RunUntil(const std::function<bool()>& done) {
    for (int turn = 0; turn < 3000 && !done(); ++turn) {
      std::vector<pollfd> wanted;
      std::vector<int> ids;
      for (const auto& [id, watch] : watches) {
        wanted.push_back({watch.first, POLLIN, 0});
        ids.push_back(id);
      }
      if (poll(wanted.data(), wanted.size(), 10) <= 0) {
        continue;
      }
      for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto found = watches.find(ids[i]);
        if (wanted[i].revents != 0 && found != watches.end()) {
          const std::function<void()> call = found->second.second;
          call();
        }
      }
    }
    return done();
  }

 private:
  std::map<int, std::pair<int, std::function<void()>>> watches;
  int lastId = 0;
};

bool Runs(pid_t pid) {
  const std::string stat = ReadWhole("/proc/" + std::to_string(pid) + "/stat");
  const std::string::size_type close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

bool GoneSoon(pid_t pid) {
  for (int i = 0; i < 300 && Runs(pid); ++i) {
    usleep(10000);
  }
  return !Runs(pid);
}

// Waits until `path` holds a whole line.
std::string LineOf(const std::string& path) {
  for (int i = 0; i < 3000 && ReadWhole(path).find('\n') == std::string::npos; ++i) {
    usleep(10000);
  }
  return ReadWhole(path);
}

// A folder on PATH holding the programs a test runs, with a private folder
// for the notes of what runs.
class Programs {
 public:
  Programs() : path((scratch.Path() + "/bin:" + std::getenv("PATH")).c_str()) {
    std::filesystem::create_directory(Bin());
    std::filesystem::create_directory(scratch.Path() + "/notes");
    std::filesystem::create_directory(scratch.Path() + "/work");
  }
  std::string Bin() const { return scratch.Path() + "/bin"; }
  std::string Note() const { return scratch.Path() + "/notes/.running-test"; }
  std::string Folder() const { return scratch.Path() + "/work"; }
  void Write(const std::string& name, const std::string& text) {
    WriteWhole(Bin() + "/" + name, text);
    chmod((Bin() + "/" + name).c_str(), 0755);
  }
  // The process id of the warm converter noted as running, 0 when none is.
  pid_t Helper() const {
    const std::string note = ReadWhole(Note() + "-warm");
    return note.empty() ? 0 : std::stoi(note);
  }

  ScratchFolder scratch{"quorel-warm"};
  ScopedPath path;
};

struct Outcome {
  ProgramEnd end;
  std::string log;
};

Outcome RunToEnd(BackgroundPrograms& programs, PolledWakeups& wakeups, const std::vector<std::string>& arguments,
             const std::string& folder) {
  std::optional<ProgramEnd> ended;
  std::string messages;
  const ProgramEnd start = programs.Start(arguments, folder, [&](const RunEnd& end) {
    ended = end.program;
    messages = end.messages.Bytes();
  });
  if (!start.Started()) {
    return {start, ""};
  }
  EXPECT_TRUE(wakeups.RunUntil([&] { return ended.has_value(); })) << "it ends";
  return {ended.value_or(ProgramEnd{}), messages};
}

// A converter in Python that shows what it was given and how it ends, as
// the case named by its first argument says. Each run also notes its
// parent, which tells a warm run (the helper's child) from a direct one.
const char kConverter[] = R"(#!/usr/bin/python3
"""A stand-in converter."""
import atexit, json, os, resource, signal, sys
with open(os.path.join(os.path.dirname(__file__), "parent"), "w") as note:
    note.write("%d\n" % os.getppid())
case = sys.argv[1]
print("argv", sys.argv, "cwd", os.getcwd(), "path0", sys.path[0], "name", __name__, "file", __file__, "doc", __doc__)
print("stdin", repr(sys.stdin.read()), "own group", os.getpgrp() == os.getpid(),
      "file size limit", resource.getrlimit(resource.RLIMIT_FSIZE))
print("signals", signal.getsignal(signal.SIGPIPE), signal.getsignal(signal.SIGINT) is signal.default_int_handler,
      signal.getsignal(signal.SIGTERM), "blocked", signal.pthread_sigmask(signal.SIG_BLOCK, []))
print("left by an earlier run", getattr(json, "quorel_mark", None))
json.quorel_mark = case
print("on stderr", file=sys.stderr)
sys.stdout.flush()
if case == "status":
    sys.exit(3)
if case == "message":
    sys.exit("stopped: a message")
if case == "exception":
    raise ValueError("a converter's fault")
if case == "signal":
    os.kill(os.getpid(), signal.SIGTERM)
if case == "atexit":
    atexit.register(lambda: print("at exit"))
    sys.stdout.write("no line end")
)";

TEST(WarmConverter, TheInterpreterLineIsReadAsTheSystemReadsIt) {
  struct Case {
    std::string start;
    std::optional<InterpreterLine> line;
  };
  const std::vector<Case> cases = {
      {"#!/usr/bin/python3\nimport x\n", InterpreterLine{"/usr/bin/python3", ""}},
      {"#! /usr/bin/python3 -E \n", InterpreterLine{"/usr/bin/python3", "-E"}},
      {"#!/usr/bin/python3 -E -s\r\n", InterpreterLine{"/usr/bin/python3", "-E -s"}},
      {"#!/usr/bin/env python3\n", InterpreterLine{"/usr/bin/env", "python3"}},
      {"#!\t/bin/sh\n", InterpreterLine{"/bin/sh", ""}},
      {"#!\n", std::nullopt},
      {"# !/usr/bin/python3\n", std::nullopt},
      {"#!/usr/bin/python3", std::nullopt},  // no line end within what was read
      {"#!/usr/bin/" + std::string(300, 'p') + "\n", std::nullopt},
      {"\x7f" "ELF", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start.substr(0, 40));
    const std::optional<InterpreterLine> line = ParseInterpreterLine(c.start);
    ASSERT_EQ(line.has_value(), c.line.has_value());
    if (line) {
      EXPECT_EQ(line->interpreter, c.line->interpreter);
      EXPECT_EQ(line->argument, c.line->argument);
    }
  }

  Programs programs;
  struct FileCase {
    std::string firstLine;
    std::optional<std::vector<std::string>> command;
  };
  const std::vector<FileCase> files = {
      {"#!/usr/bin/python3", std::vector<std::string>{"/usr/bin/python3"}},
      {"#!/usr/bin/python3.11 -I", std::vector<std::string>{"/usr/bin/python3.11", "-I"}},
      {"#!/usr/bin/env python3", std::vector<std::string>{"/usr/bin/python3"}},
      {"#!/bin/sh", std::nullopt},
      {"#!/usr/bin/python3-config", std::nullopt},
      {"#!python3", std::nullopt},  // relative: the system would not run it either
      {"#!/usr/bin/env -S python3 -E", std::nullopt},
  };
  // PATH's own python3 for the env case: this folder's first.
  programs.Write("python3", "#!/bin/sh\nexec /usr/bin/python3 \"$@\"\n");
  for (const FileCase& c : files) {
    SCOPED_TRACE(c.firstLine);
    programs.Write("program", c.firstLine + "\nprint(1)\n");
    std::optional<std::vector<std::string>> command =
        PythonInterpreterOf(CurrentSystemCalls(), programs.Bin() + "/program");
    if (c.firstLine == "#!/usr/bin/env python3") {
      ASSERT_TRUE(command.has_value());
      EXPECT_EQ(*command, std::vector<std::string>{programs.Bin() + "/python3"}) << "found as programs are found";
      continue;
    }
    EXPECT_EQ(command, c.command);
  }
}

// Warm or not, the same bytes and the same end, run after run from one
// helper; no run sees what an earlier one changed.
TEST(WarmConverter, AWarmRunIsTheProgramsOwnRun) {
  Programs programs;
  programs.Write("stand-in-converter", kConverter);
  const std::string folder = std::filesystem::current_path().string();
  PolledWakeups wakeups;
  const auto cold = NewBackgroundPrograms(wakeups, "");
  const auto warm = NewBackgroundPrograms(wakeups, programs.Note(), Network::kReachable, QUOREL_WARM_SCRIPT);
  struct Case {
    const char* name;
    bool signalled;
    int code;
  };
  const std::vector<Case> cases = {{"plain", false, 0},      {"status", false, 3},    {"message", false, 1},
                                   {"exception", false, 1}, {"signal", true, SIGTERM}, {"atexit", false, 0},
                                   {"plain", false, 0}};
  pid_t helper = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> arguments{"stand-in-converter", c.name, "an argument with spaces", "-o"};
    const Outcome direct = RunToEnd(*cold, wakeups, arguments, programs.Folder());
    EXPECT_EQ(std::stoi(ReadWhole(programs.Bin() + "/parent")), getpid()) << "run directly";
    const Outcome kept = RunToEnd(*warm, wakeups, arguments, programs.Folder());
    const pid_t parent = std::stoi(ReadWhole(programs.Bin() + "/parent"));
    EXPECT_NE(parent, getpid()) << "run by the warm converter";
    EXPECT_EQ(parent, programs.Helper());
    if (helper == 0) {
      helper = parent;
    }
    EXPECT_EQ(parent, helper) << "one helper for every run";
    EXPECT_EQ(direct.end.signalled, c.signalled);
    EXPECT_EQ(direct.end.code, c.code);
    EXPECT_EQ(kept.end.signalled, direct.end.signalled);
    EXPECT_EQ(kept.end.code, direct.end.code);
    EXPECT_EQ(kept.log, direct.log);
    EXPECT_NE(direct.log.find("left by an earlier run None"), std::string::npos) << direct.log;
    EXPECT_NE(direct.log.find("cwd " + folder), std::string::npos) << direct.log;
    EXPECT_FALSE(std::filesystem::exists(programs.Note())) << "nothing noted as running once it ended";
  }
  warm->Release();
  EXPECT_TRUE(GoneSoon(helper)) << "released, the helper ends";
  EXPECT_FALSE(std::filesystem::exists(programs.Note() + "-warm"));
}

// What cannot be kept warm runs as itself, with nothing said.
TEST(WarmConverter, WhatCannotRunWarmRunsAsItself) {
  struct Case {
    const char* name;
    std::string program;
    bool notesParent;
  };
  const std::string noteParent = "import os\nopen(os.path.dirname(__file__) + '/parent', 'w').write('%d\\n' % os.getppid())\n";
  const std::vector<Case> cases = {
      {"a shell script", "#!/bin/sh\necho $PPID > \"$(dirname \"$0\")/parent\"\necho shell\n", true},
      {"an import that fails", "#!/usr/bin/python3\n" + noteParent + "import quorel_no_such_module\n", true},
      {"another interpreter's syntax", "#!/usr/bin/python3\nprint 'two'\n", false},
      {"an interpreter that is not there", "#!/usr/bin/python3.0\nprint(1)\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Programs programs;
    programs.Write("stand-in-converter", c.program);
    PolledWakeups wakeups;
    const auto cold = NewBackgroundPrograms(wakeups, "");
    const auto warm = NewBackgroundPrograms(wakeups, programs.Note(), Network::kReachable, QUOREL_WARM_SCRIPT);
    const Outcome direct = RunToEnd(*cold, wakeups, {"stand-in-converter"}, programs.Folder());
    // A start that the next one stops, handed to a helper still loading
    // the program; the next runs directly once the helper fails, the last
    // finds the program noted as not kept.
    warm->Start({"stand-in-converter"}, programs.Folder(), [](const RunEnd&) {});
    for (int run = 0; run < 2; ++run) {
      const Outcome kept = RunToEnd(*warm, wakeups, {"stand-in-converter"}, programs.Folder());
      EXPECT_EQ(kept.end.startError, direct.end.startError);
      EXPECT_EQ(kept.end.signalled, direct.end.signalled);
      EXPECT_EQ(kept.end.code, direct.end.code);
      EXPECT_EQ(kept.log, direct.log);
      if (c.notesParent) {
        EXPECT_EQ(std::stoi(ReadWhole(programs.Bin() + "/parent")), getpid()) << "run directly";
      }
      EXPECT_EQ(programs.Helper(), 0) << "no helper kept";
    }
  }
}

// A program upgraded while its helper runs: the next run is of what is on
// disk, whether the script or a module it imports changed.
TEST(WarmConverter, WhatChangedOnDiskIsLoadedAnew) {
  Programs programs;
  programs.Write("helper_module.py", "VALUE = 'first'\n");
  programs.Write("stand-in-converter", "#!/usr/bin/python3\nimport helper_module\nprint(helper_module.VALUE)\n");
  PolledWakeups wakeups;
  const auto warm = NewBackgroundPrograms(wakeups, programs.Note(), Network::kReachable, QUOREL_WARM_SCRIPT);
  EXPECT_EQ(RunToEnd(*warm, wakeups, {"stand-in-converter"}, programs.Folder()).log, "first\n");
  EXPECT_EQ(RunToEnd(*warm, wakeups, {"stand-in-converter"}, programs.Folder()).log, "first\n");
  const pid_t first = programs.Helper();
  ASSERT_GT(first, 0);
  programs.Write("helper_module.py", "VALUE = 'second, longer'\n");
  EXPECT_EQ(RunToEnd(*warm, wakeups, {"stand-in-converter"}, programs.Folder()).log, "second, longer\n");
  EXPECT_TRUE(GoneSoon(first)) << "the helper that loaded the old module is ended";
  programs.Write("stand-in-converter", "#!/usr/bin/python3\nimport helper_module\nprint('third', helper_module.VALUE)\n");
  EXPECT_EQ(RunToEnd(*warm, wakeups, {"stand-in-converter"}, programs.Folder()).log, "third second, longer\n");
  EXPECT_EQ(RunToEnd(*warm, wakeups, {"stand-in-converter"}, programs.Folder()).log, "third second, longer\n");
  EXPECT_GT(programs.Helper(), 0) << "kept warm again";
  std::filesystem::remove_all(programs.Bin() + "/__pycache__");
}

// What a run imports as it goes, the helper imports too while that run is
// under way, so that the next run finds it loaded; the helper itself never
// runs the program.
TEST(WarmConverter, WhatARunImportsIsLoadedAheadForTheNext) {
  Programs programs;
  programs.Write("lazy_module.py",
                 "import os\n"
                 "with open(os.path.join(os.path.dirname(__file__), 'imports'), 'a') as note:\n"
                 "    note.write('%d\\n' % os.getpid())\n");
  programs.Write("stand-in-converter", "#!/usr/bin/python3\n"
                                       "import os, sys, time\n"
                                       "def imported_by(pid):\n"
                                       "    with open(os.path.dirname(__file__) + '/imports') as note:\n"
                                       "        return str(pid) in note.read().split()\n"
                                       "def convert():\n"
                                       "    print('loaded already', 'lazy_module' in sys.modules)\n"
                                       "    import lazy_module\n"
                                       "    with open('/proc/%d/cmdline' % os.getppid(), 'rb') as parent:\n"
                                       "        warm = b'quorel-warm.py' in parent.read()\n"
                                       "    print('run by the helper', warm)\n"
                                       "    if not warm:\n"
                                       "        return\n"
                                       "    for _ in range(1000):\n"
                                       "        if imported_by(os.getppid()):\n"
                                       "            break\n"
                                       "        time.sleep(0.01)\n"
                                       "    print('imported by the helper meanwhile', imported_by(os.getppid()))\n"
                                       "convert()\n");
  PolledWakeups wakeups;
  const auto warm = NewBackgroundPrograms(wakeups, programs.Note(), Network::kReachable, QUOREL_WARM_SCRIPT);
  EXPECT_EQ(RunToEnd(*warm, wakeups, {"stand-in-converter"}, programs.Folder()).log,
            "loaded already False\nrun by the helper True\nimported by the helper meanwhile True\n");
  EXPECT_EQ(RunToEnd(*warm, wakeups, {"stand-in-converter"}, programs.Folder()).log,
            "loaded already True\nrun by the helper True\nimported by the helper meanwhile True\n");
  const pid_t helper = programs.Helper();
  const std::string imports = ReadWhole(programs.Bin() + "/imports");
  EXPECT_EQ(std::count(imports.begin(), imports.end(), '\n'), 2) << "by the first run, and by the helper";
  EXPECT_NE(imports.find(std::to_string(helper) + "\n"), std::string::npos) << imports;
  warm->Release();
  std::filesystem::remove_all(programs.Bin() + "/__pycache__");
}

// A stand-in for rst2pdf's use of its style sheets and fonts: it reads the
// sheet named by its argument as rst2pdf does, and makes a face of each
// font the sheet embeds (the first twice, as a style may), printing what
// it got, whether an earlier run left anything in it, and what it parsed
// itself.
const char kSheetsAndFonts[] = R"(#!/usr/bin/python3
import hashlib, sys, yaml
from reportlab.pdfbase import ttfonts
parsed = []
def counted(parse, what):
    def counting(*arguments, **named):
        parsed.append(what)
        return parse(*arguments, **named)
    return counting
yaml.SafeLoader.compose_document = counted(yaml.SafeLoader.compose_document, "sheet")
ttfonts.TTFontFile.extractInfo = counted(ttfonts.TTFontFile.extractInfo, "font")
sheet = yaml.safe_load(open(sys.argv[1]).read())
print("sheet", sorted(sheet.items()), "left", sheet["fonts"][0].pop("left", None))
sheet["fonts"][0]["left"] = "by a run"
names = [font for family in sheet["embeddedFonts"] for font in family]
for name in names[:1] + names:
    face = ttfonts.TTFontFace(name)
    state = {key: value for key, value in vars(face).items() if key not in ("_ttf_data", "charWidths", "charToGlyph")}
    print("face", face.name, face.filename, hashlib.sha1(face._ttf_data).hexdigest(),
          hashlib.sha1(repr(sorted(state.items())).encode()).hexdigest(), len(face.charWidths),
          face.charWidths.get(65), face.charToGlyph.get(65), "left", face.charWidths.get(-1))
    face.charWidths[-1] = "by a run"
print("parsed", parsed)
)";

TEST(WarmConverter, WhatARunParsesIsParsedAheadForTheNextAsItsOwn) {
  Programs programs;
  programs.Write("stand-in-converter", kSheetsAndFonts);
  const std::string fonts = "/usr/share/fonts/truetype/dejavu/";
  const std::string styles = programs.scratch.Path() + "/styles/";
  std::filesystem::create_directory(styles);
  const auto place = [&](const std::string& font, const std::string& as) {
    std::filesystem::remove(styles + as);
    std::filesystem::copy_file(fonts + font, styles + as);
  };
  const auto sheet = [&](const std::string& name, const std::string& font, const std::string& more) {
    WriteWhole(styles + name, "fonts: [{size: 10}]\nembeddedFonts: [[" + styles + font + "]]\n" + more);
  };
  place("DejaVuSans.ttf", "a.ttf");
  place("DejaVuSerif.ttf", "b.ttf");
  sheet("one.yaml", "a.ttf", "");
  sheet("two.yaml", "b.ttf", "colour: [0.5, 1, 'red']\n");
  PolledWakeups wakeups;
  const auto cold = NewBackgroundPrograms(wakeups, "");
  const auto warm = NewBackgroundPrograms(wakeups, programs.Note(), Network::kReachable, QUOREL_WARM_SCRIPT);
  // Run warm until the run has parsed no more than `parsed` itself, at most
  // `most` times: the helper parses ahead between requests, which come
  // quicker here than from a person. Each warm run must print what the
  // direct run printed.
  const auto warmUntil = [&](const std::string& style, const std::string& parsed, int most = 100) {
    const std::vector<std::string> arguments{"stand-in-converter", styles + style};
    const Outcome direct = RunToEnd(*cold, wakeups, arguments, programs.Folder());
    EXPECT_EQ(direct.end.code, 0) << direct.log;
    const std::string::size_type cut = direct.log.rfind("parsed ");
    EXPECT_NE(direct.log.find("left None"), std::string::npos) << direct.log;
    std::string last;
    for (int run = 0; run < most && last != "parsed " + parsed + "\n" && !HasFailure(); ++run) {
      if (run > 0) {
        usleep(50000);
      }
      const Outcome kept = RunToEnd(*warm, wakeups, arguments, programs.Folder());
      EXPECT_EQ(kept.log.substr(0, cut), direct.log.substr(0, cut)) << "run " << run;
      last = kept.log.substr(cut);
    }
    return last;
  };
  // The first run parses all; later ones only the font's second face.
  EXPECT_EQ(warmUntil("one.yaml", "['sheet', 'font', 'font']"), "parsed ['sheet', 'font', 'font']\n");
  EXPECT_EQ(warmUntil("one.yaml", "['font']"), "parsed ['font']\n");
  // The sheet beside it was parsed ahead too, and the font it embeds, in
  // the time a person takes to choose it.
  sleep(3);
  EXPECT_EQ(warmUntil("two.yaml", "['font']", 1), "parsed ['font']\n");
  // Changed on disk, both are parsed by the run again.
  place("DejaVuSansMono.ttf", "a.ttf");
  sheet("one.yaml", "a.ttf", "changed: true\n");
  EXPECT_EQ(warmUntil("one.yaml", "['sheet', 'font', 'font']"), "parsed ['sheet', 'font', 'font']\n");
  warm->Release();
}

// Stop ends the warm run with what it started, at any moment, and the
// helper stays for the next; Release ends the helper.
TEST(WarmConverter, StopEndsTheRunAndWhatItStartedReleaseEndsTheHelper) {
  Programs programs;
  const std::string pids = programs.scratch.Path() + "/work/pids";
  programs.Write("stand-in-converter", std::string("#!/usr/bin/python3\n") +
                                           "import os, subprocess, sys, time\n"
                                           "if sys.argv[1] == 'quick':\n    print('quick')\n    sys.exit(0)\n"
                                           "sleeper = subprocess.Popen(['sleep', '60'])\n"
                                           "open(sys.argv[2], 'w').write('%d %d\\n' % (os.getpid(), sleeper.pid))\n"
                                           "time.sleep(60)\n");
  PolledWakeups wakeups;
  const auto warm = NewBackgroundPrograms(wakeups, programs.Note(), Network::kReachable, QUOREL_WARM_SCRIPT);
  bool ended = false;
  const auto note = [&](const RunEnd&) { ended = true; };

  // Stopped before the helper has even loaded the program: it never runs.
  ASSERT_TRUE(warm->Start({"stand-in-converter", "slow", pids}, programs.Folder(), note).Started());
  warm->Stop();
  EXPECT_EQ(RunToEnd(*warm, wakeups, {"stand-in-converter", "quick"}, programs.Folder()).log, "quick\n");
  EXPECT_FALSE(std::filesystem::exists(pids)) << "the stopped run never started";
  const pid_t helper = programs.Helper();
  ASSERT_GT(helper, 0);

  // Stopped while it runs, with a program of its own started.
  ASSERT_TRUE(warm->Start({"stand-in-converter", "slow", pids}, programs.Folder(), note).Started());
  // Its start heard of, and the program under way.
  wakeups.RunUntil([&] {
    return std::filesystem::exists(programs.Note()) && ReadWhole(pids).find('\n') != std::string::npos;
  });
  const std::string both = LineOf(pids);
  const pid_t converter = std::stoi(both);
  const pid_t sleeper = std::stoi(both.substr(both.find(' ') + 1));
  warm->Stop();
  EXPECT_FALSE(Runs(converter));
  EXPECT_TRUE(GoneSoon(sleeper)) << "what it started went too";
  EXPECT_FALSE(ended) << "a stopped run's end is not told";
  EXPECT_FALSE(std::filesystem::exists(programs.Note()));
  EXPECT_TRUE(Runs(helper)) << "the helper stays for the next run";
  EXPECT_EQ(RunToEnd(*warm, wakeups, {"stand-in-converter", "quick"}, programs.Folder()).log, "quick\n");
  EXPECT_EQ(programs.Helper(), helper);

  warm->Release();
  EXPECT_TRUE(GoneSoon(helper));
  EXPECT_FALSE(std::filesystem::exists(programs.Note() + "-warm"));
}

// A helper killed outright while a run is under way: its child goes with it
// and the window ends what that child started, before the run is started
// the usual way (which notes another process as running); nothing outlives it.
TEST(WarmConverter, AHelperThatDiesMidRunTakesWhatTheRunStartedWithIt) {
  Programs programs;
  const std::string pids = programs.scratch.Path() + "/work/pids";
  programs.Write("stand-in-converter", std::string("#!/usr/bin/python3\n") +
                                           "import os, subprocess, sys, time\n"
                                           "with open('/proc/%d/cmdline' % os.getppid(), 'rb') as parent:\n"
                                           "    warm = b'quorel-warm.py' in parent.read()\n"
                                           "if not warm:\n    print('run itself')\n    sys.exit(0)\n"
                                           "sleeper = subprocess.Popen(['sleep', '3333'])\n"
                                           "open(sys.argv[1], 'w').write('%d %d\\n' % (os.getpid(), sleeper.pid))\n"
                                           "time.sleep(60)\n");
  PolledWakeups wakeups;
  const auto warm = NewBackgroundPrograms(wakeups, programs.Note(), Network::kReachable, QUOREL_WARM_SCRIPT);
  std::optional<ProgramEnd> ended;
  std::string messages;
  ASSERT_TRUE(warm->Start({"stand-in-converter", pids}, programs.Folder(),
                          [&](const RunEnd& end) {
                            ended = end.program;
                            messages = end.messages.Bytes();
                          })
                  .Started());
  wakeups.RunUntil([&] {
    return std::filesystem::exists(programs.Note()) && ReadWhole(pids).find('\n') != std::string::npos;
  });
  const std::string both = LineOf(pids);
  const pid_t converter = std::stoi(both);
  const pid_t sleeper = std::stoi(both.substr(both.find(' ') + 1));
  const pid_t helper = programs.Helper();
  ASSERT_GT(helper, 0);
  ASSERT_EQ(kill(helper, SIGKILL), 0);
  EXPECT_TRUE(wakeups.RunUntil([&] { return ended.has_value(); }));
  EXPECT_EQ(messages, "run itself\n") << "run again the usual way";
  EXPECT_TRUE(GoneSoon(converter));
  const bool sleeperGone = GoneSoon(sleeper);
  EXPECT_TRUE(sleeperGone) << "what the run started went with it";
  if (!sleeperGone) {
    kill(sleeper, SIGKILL);
  }
  EXPECT_FALSE(std::filesystem::exists(programs.Note()));
  warm->Release();
}

// A helper of another version is not understood: the program runs itself.
TEST(WarmConverter, AHelperSpeakingAnotherVersionIsNotUsed) {
  Programs programs;
  programs.Write("stand-in-converter", "#!/usr/bin/python3\nimport os\nprint('parent', os.getppid())\n");
  for (const int version : {WarmConverter::ProtocolVersion() - 1, WarmConverter::ProtocolVersion() + 1, 0}) {
    SCOPED_TRACE(version);
    // Says `ready` with that version (none for 0), then runs nothing.
    const std::string helper = programs.Bin() + "/other-helper.py";
    WriteWhole(helper, "import os, socket, sys, time\n"
                       "window = socket.socket(fileno=os.dup(0))\n"
                       "window.send(b'ready' + (b'\\0" + std::to_string(version) + "' if " +
                           std::to_string(version) + " else b''))\n"
                       "time.sleep(60)\n");
    PolledWakeups wakeups;
    const auto warm = NewBackgroundPrograms(wakeups, programs.Note(), Network::kReachable, helper);
    const Outcome outcome = RunToEnd(*warm, wakeups, {"stand-in-converter"}, programs.Folder());
    EXPECT_EQ(outcome.end.code, 0);
    EXPECT_EQ(outcome.log, "parent " + std::to_string(getpid()) + "\n") << "run itself, by the window";
    EXPECT_EQ(programs.Helper(), 0) << "no helper kept";
  }
}

}  // namespace
