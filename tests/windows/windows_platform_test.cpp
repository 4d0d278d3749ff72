// The Windows side of the platform seams, as the core meets them: files
// replaced whole, the settings lock, plain-file reads, programs found on
// PATH and run to their exit status, a preview's converter guarded from the
// network and held to the file size limit.
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "preview/BackgroundPrograms.h"
#include "platform/ExecutablePath.h"
#include "platform/FileLock.h"
#include "preview/NetworkGuard.h"
#include "platform/Paths.h"
#include "platform/PlainFile.h"
#include "platform/Process.h"
#include "platform/windows/Utf16.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

std::string Utf8(const fs::path& path) { return Utf16ToUtf8(path.wstring()); }

// By the wide name: a narrow one would go through the ANSI code page.
std::string ReadPath(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets an environment variable for its scope.
class ScopedVariable {
 public:
  ScopedVariable(const wchar_t* name, const std::wstring& value) : name(name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    had = size > 0;
    if (had) {
      previous.resize(size);
      previous.resize(GetEnvironmentVariableW(name, previous.data(), size));
    }
    SetEnvironmentVariableW(name, value.c_str());
  }
  ~ScopedVariable() { SetEnvironmentVariableW(name, had ? previous.c_str() : nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const wchar_t* name;
  std::wstring previous;
  bool had = false;
};

class CollectedErrors : public ErrorOutputListener {
 public:
  void Received(const char* bytes, std::size_t size) override { text.append(bytes, size); }
  std::string text;
};

class WindowsPlatform : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(scratch.Path().empty()); }
  fs::path Folder() const { return fs::u8path(scratch.Path()); }
  ScratchFolder scratch{"quorel-windows-test"};
};

TEST_F(WindowsPlatform, AFileIsReplacedWholeWithNothingLeftBeside) {
  const fs::path target = Folder() / fs::u8path("settings é 😀.xml");
  std::ofstream(target) << "old";
  ASSERT_TRUE(WriteFileAtomically(Utf8(target), "new contents").Ok());
  EXPECT_EQ(ReadPath(target), "new contents");
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(Folder())) {
    names.push_back(Utf8(entry.path().filename()));
  }
  EXPECT_EQ(names, std::vector<std::string>{"settings é 😀.xml"});

  // A copy kept never replaces an earlier one.
  std::string kept;
  ASSERT_TRUE(KeepCopy(Utf8(target), Utf8(Folder() / "kept.xml"), kept).Ok());
  ASSERT_TRUE(KeepCopy(Utf8(target), Utf8(Folder() / "kept.xml"), kept).Ok());
  EXPECT_EQ(kept, Utf8(Folder() / "kept.xml") + ".1");
  EXPECT_EQ(ReadPath(Folder() / "kept.xml.1"), "new contents");
}

TEST_F(WindowsPlatform, AFileInAMissingFolderIsNotWritten) {
  EXPECT_EQ(WriteFileAtomically(Utf8(Folder() / "no such folder" / "config.xml"), "x").error, ENOENT);
}

TEST_F(WindowsPlatform, TheLockIsHeldOnceAndWaitedForBoundedly) {
  const std::string settings = Utf8(Folder() / "config.xml");
  const ExclusiveFileLock first(settings, LockWait{});
  ASSERT_TRUE(first.Held());
  EXPECT_EQ(first.LockPath(), Utf8(Folder() / ".config.xml.lock"));

  LockWait shortWait;
  shortWait.patience = std::chrono::milliseconds(200);
  const auto start = std::chrono::steady_clock::now();
  const ExclusiveFileLock second(settings, shortWait);
  EXPECT_EQ(second.Outcome(), ExclusiveFileLock::State::Busy);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));

  LockWait stopped;
  stopped.keepAlive = [] { return false; };
  EXPECT_EQ(ExclusiveFileLock(settings, stopped).Outcome(), ExclusiveFileLock::State::Stopped);
}

TEST_F(WindowsPlatform, TheLockIsFreeAgainOnceReleased) {
  const std::string settings = Utf8(Folder() / "config.xml");
  { const ExclusiveFileLock first(settings, LockWait{}); }
  EXPECT_TRUE(ExclusiveFileLock(settings, LockWait{}).Held());
}

TEST_F(WindowsPlatform, PlainFilesAreReadWholeWithinTheLimit) {
  const fs::path file = Folder() / fs::u8path("日本.rst");
  std::ofstream(file, std::ios::binary) << "line\r\nsecond";
  std::string bytes;
  struct Case {
    std::string path;
    std::uint64_t limit;
    PlainFileRead::State state;
  };
  const Case cases[] = {
      {Utf8(file), 100, PlainFileRead::State::Read},
      {Utf8(file), 5, PlainFileRead::State::TooLarge},
      {Utf8(Folder() / "missing.rst"), 100, PlainFileRead::State::Missing},
      {Utf8(Folder()), 100, PlainFileRead::State::Missing},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadPlainFile(c.path, c.limit, bytes).state, c.state) << c.path;
  }
  ASSERT_EQ(ReadPlainFile(Utf8(file), 100, bytes).state, PlainFileRead::State::Read);
  EXPECT_EQ(bytes, "line\r\nsecond");
  EXPECT_TRUE(IsPlainFile(Utf8(file)));
  EXPECT_FALSE(IsPlainFile(Utf8(Folder())));
}

TEST_F(WindowsPlatform, PathsUseTheBackslash) {
  EXPECT_EQ(JoinPath("C:\\Quorel", "config.xml"), "C:\\Quorel\\config.xml");
  EXPECT_EQ(JoinPath("C:\\", "config.xml"), "C:\\config.xml");
  EXPECT_EQ(FileNameOf("C:\\a b\\notes.rst"), "notes.rst");
  EXPECT_EQ(FileNameOf("C:/a/notes.rst"), "notes.rst");
  EXPECT_EQ(FileNameOf("C:notes.rst"), "notes.rst");
  const std::string folder = ExecutableFolder();
  EXPECT_TRUE(IsPlainFile(JoinPath(folder, "windows_platform_test.exe"))) << folder;
}

// The stand-in converter, copied as a program of our own, run by its bare
// name from PATH, with PATHEXT's extensions.
TEST_F(WindowsPlatform, ProgramsAreFoundInAbsolutePathFoldersAndRunToTheirStatus) {
  const fs::path bin = Folder() / fs::u8path("tools é");
  fs::create_directory(bin);
  fs::copy_file(fs::u8path(ExecutableFolder()) / "stand_in_converter.exe", bin / "stand-in.exe");
  const ScopedVariable path(L"PATH", L"relative;" + bin.wstring() + L";C:\\windows\\system32");
  const ScopedVariable extensions(L"PATHEXT", L".COM;.EXE");
  const ScopedVariable status(L"QUOREL_STAND_IN_STATUS", L"3");
  const ScopedVariable says(L"QUOREL_STAND_IN_STDERR", L"careful");

  CollectedErrors errors;
  const ProgramEnd ended = RunProgram({"stand-in", "a b", "c\\"}, &errors);
  EXPECT_TRUE(ended.Started());
  EXPECT_FALSE(ended.signalled);
  EXPECT_EQ(ended.code, 3);
  EXPECT_EQ(errors.text, "careful\r\n");  // its C runtime writes text mode

  EXPECT_EQ(RunProgram({"no-such-program"}).startError, ENOENT);
  // Only absolute folders of PATH count, never the current folder.
  const ScopedVariable relativeOnly(L"PATH", L"relative");
  SetCurrentDirectoryW(bin.c_str());
  EXPECT_EQ(RunProgram({"stand-in"}).startError, ENOENT);
  SetCurrentDirectoryW(L"C:\\");
}

// What PATHEXT names but CreateProcessW cannot start is passed over, and a
// batch file never gets an argument cmd.exe would change.
TEST_F(WindowsPlatform, OnlyStartableConvertersAreTakenAndBatchFilesAreKeptSafe) {
  const fs::path scripts = Folder() / "scripts";
  const fs::path bin = Folder() / "bin";
  fs::create_directory(scripts);
  fs::create_directory(bin);
  std::ofstream(scripts / "stand-in.py") << "print('a script')\n";
  fs::copy_file(fs::u8path(ExecutableFolder()) / "stand_in_converter.exe", bin / "stand-in.exe");
  const ScopedVariable path(L"PATH", scripts.wstring() + L";" + bin.wstring() + L";C:\\windows\\system32");
  const ScopedVariable extensions(L"PATHEXT", L".PY;.COM;.EXE;.BAT;.CMD");
  // It writes the file its last argument names.
  EXPECT_TRUE(RunProgram({"stand-in", Utf8(Folder() / "out.txt")}).Succeeded());
  EXPECT_TRUE(fs::exists(Folder() / "out.txt"));

  const fs::path mark = Folder() / "ran.txt";
  std::ofstream(scripts / "converter.bat") << "@echo ran> \"" << mark.string() << "\"\r\n";
  const ProgramEnd refused = RunProgram({"converter", "-o", "100%PATH%.rst.pdf", "notes.rst"});
  EXPECT_EQ(refused.startError, EINVAL);
  EXPECT_EQ(refused.refusedArgument, "100%PATH%.rst.pdf");
  EXPECT_FALSE(fs::exists(mark));
  const ProgramEnd ran = RunProgram({"converter", "R&D (1) ^x!.rst"});
  EXPECT_TRUE(ran.Succeeded());
  EXPECT_TRUE(ran.refusedArgument.empty());
  EXPECT_TRUE(fs::exists(mark));
}

// The event loop's part, played by the test: it waits for the one handle
// watched and calls back.
class WaitingWakeups final : public EventLoopWakeups {
 public:
  std::unique_ptr<Watch> WhenReady(std::intptr_t handle, std::function<void()> ready) override {
    watched = reinterpret_cast<HANDLE>(handle);
    call = std::move(ready);
    return std::make_unique<Watch>();
  }
  // False when the handle is not ready within `milliseconds`.
  bool Pump(DWORD milliseconds) {
    if (WaitForSingleObject(watched, milliseconds) != WAIT_OBJECT_0) {
      return false;
    }
    const std::function<void()> ready = std::move(call);
    ready();
    return true;
  }

 private:
  HANDLE watched = nullptr;
  std::function<void()> call;
};

// Kept off the network: the program finds the guard first on PYTHONPATH,
// the user's own after it; without a folder for the guard it is not started.
TEST_F(WindowsPlatform, AProgramKeptOffTheNetworkFindsTheGuardFirstOnItsPythonPath) {
  const fs::path standIn = fs::u8path(ExecutableFolder()) / "stand_in_converter.exe";
  const fs::path seen = Folder() / "environment.txt";
  const ScopedVariable users(L"PYTHONPATH", L"C:\\own;D:\\more");
  const ScopedVariable record(L"QUOREL_STAND_IN_ENVIRONMENT", seen.wstring());
  WaitingWakeups wakeups;
  const auto programs = NewBackgroundPrograms(wakeups, "", Network::kUnreachable);
  ProgramEnd end;
  ASSERT_TRUE(programs->Start({Utf8(standIn), Utf8(Folder() / "out.html")}, Utf8(Folder()),
                              [&end](const RunEnd& ended) { end = ended.program; })
                  .Started());
  ASSERT_TRUE(wakeups.Pump(30000));
  EXPECT_TRUE(end.Succeeded());
  const std::string guard = Utf8(Folder() / kNetworkGuardFolderName);
  // The stand-in writes a JSON string, each backslash as \u005c.
  std::string line = ReadPath(seen);
  for (std::string::size_type at = line.find("\\u005c"); at != std::string::npos; at = line.find("\\u005c", at)) {
    line.replace(at, 6, "\\");
  }
  EXPECT_EQ(line, "\"" + guard + ";C:\\own;D:\\more\"\n");
  EXPECT_EQ(ReadPath(Folder() / "environment.txt.sitecustomize.py"), NetworkGuardScript());

  const ProgramEnd refused = programs->Start({Utf8(standIn)}, "", [](const RunEnd&) {});
  EXPECT_EQ(refused.startError, EINVAL);
}

// Windows has no file size limit: a program whose file grows past it is
// ended, and its end says why.
TEST_F(WindowsPlatform, AProgramWhoseFileGrowsPastTheLimitIsEnded) {
  const fs::path standIn = fs::u8path(ExecutableFolder()) / "stand_in_converter.exe";
  const fs::path huge = Folder() / "huge.html";
  for (const char* grow : {"900", "1100"}) {
    SCOPED_TRACE(grow);
    const ScopedVariable growing(L"QUOREL_STAND_IN_GROW_MIB", Utf8ToUtf16(grow));
    WaitingWakeups wakeups;
    const auto programs = NewBackgroundPrograms(wakeups, "", Network::kReachable);
    ProgramEnd end;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(programs->Start({Utf8(standIn), Utf8(huge)}, Utf8(Folder()),
                                [&end](const RunEnd& ended) { end = ended.program; })
                    .Started());
    const bool past = std::string(grow) == "1100";
    // Within the limit, it runs its minute unless stopped.
    EXPECT_EQ(wakeups.Pump(past ? 30000 : 3000), past);
    if (past) {
      EXPECT_TRUE(end.pastFileSizeLimit);
      EXPECT_FALSE(end.Succeeded());
      EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    } else {
      programs->Stop();
      EXPECT_FALSE(end.pastFileSizeLimit);
    }
    fs::remove(huge);
  }
}

}  // namespace
