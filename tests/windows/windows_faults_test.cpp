// What saving the settings and starting a converter do when Windows fails
// them, through the seam its calls go through: short and failed writes, a
// full disk, a failed rename, a lock held elsewhere, a failed start. The
// user is told, and nothing they had is lost. (Windows' file calls are not
// interrupted as Linux's are by a signal: there is no such case here.)
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "config/FileConfigStore.h"
#include "platform/AtomicFile.h"
#include "platform/ExecutablePath.h"
#include "platform/Paths.h"
#include "platform/PlainFile.h"
#include "platform/Process.h"
#include "platform/windows/WindowsCalls.h"
#include "settings_said.h"
#include "test_files.h"

namespace {

using std::chrono::milliseconds;

// Real calls, but for the faults a test sets; time passes only when the
// lock sleeps.
class FaultCalls : public WindowsCalls {
 public:
  DWORD writeError = 0;    // every write fails with it
  DWORD writeMost = 0;     // a write takes at most this many bytes (0: all)
  DWORD readMost = 0;      // a read gives at most this many bytes (0: all asked)
  DWORD flushError = 0;    // writing back fails with it
  DWORD moveError = 0;     // renaming fails with it
  DWORD lockError = 0;     // the first `failingLocks` tries fail with it
  int failingLocks = -1;   // every one when negative
  DWORD startError = 0;    // starting a program fails with it
  int locks = 0;
  int sleeps = 0;
  int starts = 0;
  milliseconds slept{0};

  BOOL Write(HANDLE file, const void* data, DWORD size, DWORD* written) override {
    if (writeError != 0) {
      SetLastError(writeError);
      return FALSE;
    }
    return WindowsCalls::Write(file, data, writeMost != 0 ? std::min(size, writeMost) : size, written);
  }
  BOOL Read(HANDLE file, void* data, DWORD size, DWORD* got) override {
    return WindowsCalls::Read(file, data, readMost != 0 ? std::min(size, readMost) : size, got);
  }
  BOOL Flush(HANDLE file) override {
    if (flushError != 0) {
      SetLastError(flushError);
      return FALSE;
    }
    return WindowsCalls::Flush(file);
  }
  BOOL Move(const wchar_t* from, const wchar_t* to, DWORD flags) override {
    if (moveError != 0) {
      SetLastError(moveError);
      return FALSE;
    }
    return WindowsCalls::Move(from, to, flags);
  }
  BOOL Lock(HANDLE file, DWORD flags) override {
    ++locks;
    EXPECT_NE(flags & LOCKFILE_FAIL_IMMEDIATELY, 0U) << "a lock that blocks cannot be given up";
    if (lockError != 0 && (failingLocks < 0 || locks <= failingLocks)) {
      SetLastError(lockError);
      return FALSE;
    }
    return WindowsCalls::Lock(file, flags);
  }
  BOOL Start(const wchar_t* application, wchar_t* commandLine, DWORD flags, STARTUPINFOW* startup,
             PROCESS_INFORMATION* started) override {
    ++starts;
    if (startError != 0) {
      SetLastError(startError);
      return FALSE;
    }
    return WindowsCalls::Start(application, commandLine, flags, startup, started);
  }
  std::chrono::steady_clock::time_point Now() override { return std::chrono::steady_clock::time_point() + slept; }
  void Sleep(milliseconds duration) override {
    ++sleeps;
    slept += duration;
  }
};

const std::string kSaved =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<quorel>\n"
    "  <file-config>\n"
    "    <filename>a.rst</filename>\n"
    "    <var name=\"pdf.style\" value=\"a.json\"/>\n"
    "  </file-config>\n"
    "</quorel>\n";

class WindowsFaults : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder.empty());
    WriteWhole(path, kSaved);
  }

  // Records a change and saves it as the options window would, with `calls`.
  SettingsProblems SaveChange(FaultCalls& calls, const LockWait& wait = LockWait{milliseconds(300), nullptr}) {
    FileConfigStore store(path);
    Set(store, "b.rst", "html.style", "b.css");
    const ScopedWindowsCalls scoped(calls);
    return store.Save(wait);
  }

  bool SavedTheChange() const { return FileConfigStore(path).GetVar("b.rst", "html.style") == "b.css"; }

  ScratchFolder scratch{"quorel-windows-faults"};
  const std::string folder = scratch.Path();
  const std::string path = folder + "/config.xml";
};

struct SaveCase {
  const char* name;
  void (*fault)(FaultCalls&);
  std::vector<SettingsProblem::Kind> kinds;  // none: the change is saved
  int error;
};

TEST_F(WindowsFaults, WhatTheSaveMeetsIsSaidAndTheOldFileStaysWhole) {
  using Kind = SettingsProblem::Kind;
  const SaveCase cases[] = {
      {"writes of three bytes at a time", [](FaultCalls& c) { c.writeMost = 3; }, {}, 0},
      {"full disk", [](FaultCalls& c) { c.writeError = ERROR_DISK_FULL; }, {Kind::WriteFailed}, ENOSPC},
      {"failed write-back", [](FaultCalls& c) { c.flushError = ERROR_IO_DEVICE; }, {Kind::WriteFailed}, EIO},
      {"rename refused", [](FaultCalls& c) { c.moveError = ERROR_ACCESS_DENIED; }, {Kind::WriteFailed}, EACCES},
      {"lock busy for the whole wait", [](FaultCalls& c) { c.lockError = ERROR_LOCK_VIOLATION; }, {Kind::LockBusy}, 0},
      {"lock busy twice, then free",
       [](FaultCalls& c) {
         c.lockError = ERROR_LOCK_VIOLATION;
         c.failingLocks = 2;
       },
       {},
       0},
      {"lock refused", [](FaultCalls& c) { c.lockError = ERROR_ACCESS_DENIED; }, {Kind::LockUnusable}, EACCES},
  };
  for (const SaveCase& one : cases) {
    SCOPED_TRACE(one.name);
    WriteWhole(path, kSaved);
    FaultCalls calls;
    one.fault(calls);
    const SettingsProblems problems = SaveChange(calls);
    EXPECT_EQ(Kinds(problems), one.kinds);
    if (!problems.empty()) {
      EXPECT_EQ(problems.front().error, one.error);
      EXPECT_EQ(ReadWhole(path), kSaved);
    } else {
      EXPECT_TRUE(SavedTheChange());
    }
    EXPECT_EQ(Entries(folder), (std::set<std::string>{"config.xml", ".config.xml.lock"}));
  }
}

TEST_F(WindowsFaults, BusyLockIsTriedWithShortPausesForThePatienceGiven) {
  FaultCalls calls;
  calls.lockError = ERROR_LOCK_VIOLATION;
  EXPECT_EQ(Kinds(SaveChange(calls, LockWait{milliseconds(1000), nullptr})),
            std::vector<SettingsProblem::Kind>{SettingsProblem::Kind::LockBusy});
  EXPECT_GE(calls.slept, milliseconds(1000));
  EXPECT_LT(calls.slept, milliseconds(1300));
  EXPECT_GE(calls.sleeps, 5);
  EXPECT_EQ(calls.locks, calls.sleeps + 1);
}

TEST_F(WindowsFaults, ReadsOfAFewBytesAtATimeGiveTheWholeFile) {
  FaultCalls calls;
  calls.readMost = 5;
  std::string bytes;
  const ScopedWindowsCalls scoped(calls);
  const PlainFileRead read = ReadPlainFile(path, 1 << 20, bytes);
  EXPECT_EQ(read.state, PlainFileRead::State::Read);
  EXPECT_EQ(bytes, kSaved);
}

TEST(WindowsStartFaults, AFailedStartIsReportedAsItsErrorAndNothingIsWaitedFor) {
  const struct {
    DWORD windowsError;
    int error;
  } cases[] = {
      {ERROR_ACCESS_DENIED, EACCES},
      {ERROR_BAD_EXE_FORMAT, ENOEXEC},
      {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.windowsError);
    FaultCalls calls;
    calls.startError = one.windowsError;
    const ScopedWindowsCalls scoped(calls);
    const ProgramEnd end = RunProgram({JoinPath(ExecutableFolder(), "windows_faults_test.exe"), "--gtest_list_tests"});
    EXPECT_EQ(end.startError, one.error);
    EXPECT_FALSE(end.Started());
    EXPECT_EQ(calls.starts, 1);
  }
}

}  // namespace
