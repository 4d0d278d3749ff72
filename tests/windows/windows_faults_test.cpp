// What saving the settings, starting a converter and starting a preview's
// converter do when Windows fails them, through the seam its calls go
// through: short and failed writes, a full disk, a failed rename, a lock
// held elsewhere, a failed start, a job or a pipe refused. The user is told,
// nothing they had is lost, and no converter runs outside its job.
// (Windows' file calls are not interrupted as Linux's are by a signal: there
// is no such case here.)
#include <gtest/gtest.h>
#include <windows.h>
#include <ntdef.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "config/FileConfigStore.h"
#include "conversion/DocumentFollow.h"
#include "messages/Messages.h"
#include "platform/AtomicFile.h"
#include "preview/BackgroundPrograms.h"
#include "platform/ExecutablePath.h"
#include "platform/FileWatch.h"
#include "platform/Paths.h"
#include "platform/PlainFile.h"
#include "platform/PrivateFolder.h"
#include "platform/Process.h"
#include "platform/windows/Utf16.h"
#include "platform/windows/WindowsCalls.h"
#include "process/ErrorTail.h"
#include "preview/StylePreview.h"
#include "settings_change.h"
#include "settings_said.h"
#include "test_files.h"

namespace {

using std::chrono::milliseconds;

// Real calls, but for the faults a test sets; time passes only when the
// lock sleeps.
class FaultCalls : public PausesCounted<WindowsCalls> {
 public:
  DWORD writeError = 0;    // every write fails with it
  DWORD writeMost = 0;     // a write takes at most this many bytes (0: all)
  DWORD readMost = 0;      // a read gives at most this many bytes (0: all asked)
  DWORD flushError = 0;    // writing back fails with it
  DWORD moveError = 0;     // renaming fails with it
  DWORD lockError = 0;     // the first `failingLocks` tries fail with it
  int failingLocks = -1;   // every one when negative
  DWORD startError = 0;    // starting a program fails with it
  DWORD pipeError = 0;     // making a pipe fails with it
  DWORD newJobError = 0;   // making a job fails with it
  DWORD limitJobError = 0; // limiting a job fails with it
  DWORD putInJobError = 0; // putting a process in a job fails with it
  DWORD inheritError = 0;  // choosing whether a handle is inherited fails with it
  DWORD peekError = 0;     // looking into a pipe fails with it
  int peeks = 0;
  std::wstring refusedOpen;  // opening this folder for its changes fails with folderError
  std::wstring refusedRead;  // reading this folder's changes fails with folderError...
  int readRefusals = -1;     // ...this many times (every time when negative)
  DWORD folderError = 0;
  DWORD lostChanges = 0;     // the next folder read completed says changes were lost: ERROR_NOTIFY_ENUM_DIR,
                             // or ERROR_SUCCESS for nothing read
  bool losing = false;
  std::map<HANDLE, std::wstring> folders;  // opened for their changes
  // By process id, what opening it to wait on meets: 0 for "it runs".
  std::map<DWORD, DWORD> processAnswers;
  DWORD listError = 0;        // listing a folder fails with it
  DWORD makeFolderError = 0;  // making a folder fails with it...
  int makeFolderRefusals = -1;  // ...this many times (every time when negative)
  DWORD newEventError = 0;    // making an event fails with it
  std::wstring reparsePoint;  // this path's attributes say it is a link
  std::wstring linkFrom;      // opened, this path is said to arrive at linkTo
  std::wstring linkTo;
  std::map<HANDLE, std::wstring> opened;  // opened for their names only
  std::wstring danglingLink;  // a link to nothing, holding danglingTarget
  std::wstring danglingTarget;
  bool danglingRelative = false;
  std::set<HANDLE> linksOpened;
  int locks = 0;
  int starts = 0;
  int resumes = 0;
  std::vector<HANDLE> started;  // each process started, to see whether it still runs

  FaultCalls() = default;
  ~FaultCalls() override {
    for (HANDLE const process : started) {
      CloseHandle(process);
    }
  }
  FaultCalls(const FaultCalls&) = delete;
  FaultCalls& operator=(const FaultCalls&) = delete;

  // Whether a process this started has not ended.
  bool AnyRunning() const {
    return std::any_of(started.begin(), started.end(),
                       [](HANDLE process) { return WaitForSingleObject(process, 0) != WAIT_OBJECT_0; });
  }

  HANDLE Create(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) override {
    const bool folder = access == FILE_LIST_DIRECTORY;
    if (folder && !refusedOpen.empty() && refusedOpen == path) {
      SetLastError(folderError);
      return INVALID_HANDLE_VALUE;
    }
    if (!danglingLink.empty() && danglingLink == path) {
      if ((flags & FILE_FLAG_OPEN_REPARSE_POINT) == 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);  // nothing to arrive at
        return INVALID_HANDLE_VALUE;
      }
      // Any handle stands for the link itself.
      HANDLE const link = WindowsCalls::Create(L".", 0, share, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
      linksOpened.insert(link);
      return link;
    }
    HANDLE const made = WindowsCalls::Create(path, access, share, disposition, flags);
    if (folder) {
      folders[made] = path;
    } else if (access == 0) {
      opened[made] = path;
    }
    return made;
  }
  DWORD FinalPath(HANDLE file, wchar_t* path, DWORD size) override {
    const auto found = opened.find(file);
    if (linkFrom.empty() || found == opened.end() || found->second != linkFrom) {
      return WindowsCalls::FinalPath(file, path, size);
    }
    const std::wstring arrived = L"\\\\?\\" + linkTo;
    if (size <= arrived.size()) {
      return static_cast<DWORD>(arrived.size() + 1);
    }
    std::copy(arrived.begin(), arrived.end(), path);
    path[arrived.size()] = L'\0';
    return static_cast<DWORD>(arrived.size());
  }
  BOOL ReparseData(HANDLE link, void* buffer, DWORD size, DWORD* got) override {
    if (linksOpened.count(link) == 0) {
      return WindowsCalls::ReparseData(link, buffer, size, got);
    }
    auto* data = static_cast<REPARSE_DATA_BUFFER*>(buffer);
    data->ReparseTag = IO_REPARSE_TAG_SYMLINK;
    auto& symbolic = data->SymbolicLinkReparseBuffer;
    const std::wstring written = danglingRelative ? danglingTarget : L"\\??\\" + danglingTarget;
    symbolic.SubstituteNameOffset = 0;
    symbolic.SubstituteNameLength = static_cast<USHORT>(written.size() * sizeof(wchar_t));
    symbolic.PrintNameOffset = 0;
    symbolic.PrintNameLength = 0;
    symbolic.Flags = danglingRelative ? SYMLINK_FLAG_RELATIVE : 0;
    const std::size_t names = offsetof(REPARSE_DATA_BUFFER, SymbolicLinkReparseBuffer.PathBuffer);
    const std::size_t bytes = written.size() * sizeof(wchar_t);
    if (names + bytes > size) {
      SetLastError(ERROR_MORE_DATA);
      return FALSE;
    }
    std::memcpy(static_cast<BYTE*>(buffer) + names, written.data(), bytes);
    *got = static_cast<DWORD>(names + bytes);
    return TRUE;
  }
  HANDLE OpenToWait(DWORD pid) override {
    const auto found = processAnswers.find(pid);
    if (found == processAnswers.end()) {
      return WindowsCalls::OpenToWait(pid);
    }
    if (found->second == 0) {
      return WindowsCalls::OpenToWait(GetCurrentProcessId());  // one that surely runs
    }
    SetLastError(found->second);
    return nullptr;
  }
  BOOL ListFolder(const wchar_t* path, std::vector<std::wstring>& names) override {
    if (listError != 0) {
      SetLastError(listError);
      return FALSE;
    }
    return WindowsCalls::ListFolder(path, names);
  }
  BOOL MakeFolder(const wchar_t* path) override {
    if (makeFolderError != 0 && makeFolderRefusals != 0) {
      --makeFolderRefusals;
      SetLastError(makeFolderError);
      return FALSE;
    }
    return WindowsCalls::MakeFolder(path);
  }
  HANDLE NewEvent() override {
    if (newEventError != 0) {
      SetLastError(newEventError);
      return nullptr;
    }
    return WindowsCalls::NewEvent();
  }
  DWORD Attributes(const wchar_t* path) override {
    const DWORD real = WindowsCalls::Attributes(path);
    return !reparsePoint.empty() && reparsePoint == path && real != INVALID_FILE_ATTRIBUTES
               ? real | FILE_ATTRIBUTE_REPARSE_POINT
               : real;
  }
  BOOL ReadChanges(HANDLE folder, void* buffer, DWORD size, DWORD filter, OVERLAPPED* overlapped) override {
    if (!refusedRead.empty() && folders[folder] == refusedRead && readRefusals != 0) {
      --readRefusals;
      SetLastError(folderError);
      return FALSE;
    }
    return WindowsCalls::ReadChanges(folder, buffer, size, filter, overlapped);
  }
  BOOL OverlappedResult(HANDLE file, OVERLAPPED* overlapped, DWORD* got) override {
    const BOOL read = WindowsCalls::OverlappedResult(file, overlapped, got);
    if (!losing || !read) {
      return read;
    }
    losing = false;
    *got = 0;
    if (lostChanges != ERROR_SUCCESS) {
      SetLastError(lostChanges);
      return FALSE;
    }
    return TRUE;
  }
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
  BOOL Start(const wchar_t* application, wchar_t* commandLine, DWORD flags, wchar_t* environment,
             STARTUPINFOW* startup, PROCESS_INFORMATION* startedNow) override {
    ++starts;
    if (startError != 0) {
      SetLastError(startError);
      return FALSE;
    }
    const BOOL made = WindowsCalls::Start(application, commandLine, flags, environment, startup, startedNow);
    HANDLE copy = nullptr;
    if (made && DuplicateHandle(GetCurrentProcess(), startedNow->hProcess, GetCurrentProcess(), &copy, SYNCHRONIZE,
                                FALSE, 0)) {
      started.push_back(copy);
    }
    return made;
  }
  DWORD Resume(HANDLE thread) override {
    ++resumes;
    return WindowsCalls::Resume(thread);
  }
  BOOL Pipe(HANDLE* readEnd, HANDLE* writeEnd) override {
    if (pipeError != 0) {
      SetLastError(pipeError);
      return FALSE;
    }
    return WindowsCalls::Pipe(readEnd, writeEnd);
  }
  HANDLE NewJob() override {
    if (newJobError != 0) {
      SetLastError(newJobError);
      return nullptr;
    }
    return WindowsCalls::NewJob();
  }
  BOOL LimitJob(HANDLE job, JOBOBJECT_EXTENDED_LIMIT_INFORMATION* limits) override {
    if (limitJobError != 0) {
      SetLastError(limitJobError);
      return FALSE;
    }
    return WindowsCalls::LimitJob(job, limits);
  }
  BOOL SetInherit(HANDLE handle, bool inherited) override {
    if (inheritError != 0) {
      SetLastError(inheritError);
      return FALSE;
    }
    return WindowsCalls::SetInherit(handle, inherited);
  }
  BOOL PeekPipe(HANDLE pipe, DWORD* available) override {
    ++peeks;
    if (peekError != 0) {
      SetLastError(peekError);
      return FALSE;
    }
    return WindowsCalls::PeekPipe(pipe, available);
  }
  BOOL PutInJob(HANDLE job, HANDLE process) override {
    if (putInJobError != 0) {
      SetLastError(putInJobError);
      return FALSE;
    }
    return WindowsCalls::PutInJob(job, process);
  }
};

class WindowsFaults : public SettingsChangeTest {
 protected:
  WindowsFaults() : SettingsChangeTest("quorel-windows-faults") {}

  // Records a change and saves it as the options window would, with `calls`.
  SettingsProblems SaveChange(FaultCalls& calls, const LockWait& wait = LockWait{milliseconds(300), nullptr}) {
    FileConfigStore store(path);
    RecordChange(store);
    const ScopedWindowsCalls scoped(calls);
    return store.Save(wait);
  }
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

// A save killed halfway leaves its temporary file; the next save removes it
// only when Windows says plainly that its process is gone.
TEST_F(WindowsFaults, LeftoversGoOnlyWithAProcessPlainlyGone) {
  const std::string leftover = ".config.xml.tmp-5001-0";
  const struct {
    const char* name;
    DWORD answer;  // of opening process 5001; 0: it runs
    DWORD listError;
    bool removed;
  } cases[] = {
      {"no such process", ERROR_INVALID_PARAMETER, 0, true},
      {"running", 0, 0, false},
      {"another user's", ERROR_ACCESS_DENIED, 0, false},
      {"Windows would not say", ERROR_NOT_ENOUGH_MEMORY, 0, false},
      {"the folder cannot be listed", ERROR_INVALID_PARAMETER, ERROR_ACCESS_DENIED, false},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    WriteWhole(JoinPath(folder, leftover), "half");
    FaultCalls calls;
    calls.processAnswers[5001] = one.answer;
    calls.listError = one.listError;
    {
      const ScopedWindowsCalls scoped(calls);
      EXPECT_TRUE(WriteFileAtomically(path, kSaved).Ok());
    }
    EXPECT_EQ(ReadWhole(path), kSaved);
    EXPECT_EQ(Entries(folder).count(leftover), one.removed ? 0U : 1U);
    std::filesystem::remove(std::filesystem::u8path(JoinPath(folder, leftover)));
  }
}

// A settings file that is a link is replaced where it leads, with the
// temporary file beside that, and the link is left as it is; a copy kept
// of it is of the file it leads to.
TEST_F(WindowsFaults, ALinkedFileIsWrittenWhereItLeads) {
  const std::string elsewhere = JoinPath(folder, "dotfiles");
  ASSERT_TRUE(std::filesystem::create_directory(std::filesystem::u8path(elsewhere)));
  const std::string target = JoinPath(elsewhere, "quorel.xml");
  WriteWhole(target, "target's own");
  FaultCalls calls;
  calls.linkFrom = std::filesystem::absolute(std::filesystem::u8path(path)).lexically_normal().wstring();
  calls.linkTo = std::filesystem::absolute(std::filesystem::u8path(target)).lexically_normal().wstring();
  const ScopedWindowsCalls scoped(calls);
  std::string kept;
  ASSERT_TRUE(KeepCopy(path, JoinPath(folder, "config.xml.bad"), kept).Ok());
  EXPECT_EQ(ReadWhole(kept), "target's own");
  ASSERT_TRUE(WriteFileAtomically(path, "new").Ok());
  EXPECT_EQ(ReadWhole(target), "new");
  EXPECT_EQ(ReadWhole(path), kSaved) << "the link itself is not replaced";
  EXPECT_EQ(Entries(elsewhere), std::set<std::string>{"quorel.xml"});
  EXPECT_EQ(Entries(folder), (std::set<std::string>{"config.xml", "config.xml.bad", "dotfiles"}));
}

// A link to a file not yet there leads to the file it names, which the
// write makes; the link is left as it is.
TEST_F(WindowsFaults, ALinkToNothingLeadsToTheFileItNames) {
  const std::filesystem::path dotfiles = std::filesystem::absolute(std::filesystem::u8path(folder)) / "dotfiles";
  ASSERT_TRUE(std::filesystem::create_directory(dotfiles));
  const std::string link = JoinPath(folder, "linked.xml");
  for (const bool relative : {true, false}) {
    SCOPED_TRACE(relative ? "relative" : "whole path");
    FaultCalls calls;
    calls.danglingLink = std::filesystem::u8path(link).wstring();
    std::replace(calls.danglingLink.begin(), calls.danglingLink.end(), L'/', L'\\');
    calls.danglingRelative = relative;
    calls.danglingTarget = relative ? L"dotfiles\\quorel.xml" : (dotfiles / "quorel.xml").lexically_normal().wstring();
    {
      const ScopedWindowsCalls scoped(calls);
      ASSERT_TRUE(WriteFileAtomically(link, "new").Ok());
    }
    EXPECT_EQ(ReadWhole(Utf16ToUtf8((dotfiles / "quorel.xml").wstring())), "new");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(link)));
    std::filesystem::remove(dotfiles / "quorel.xml");
  }
}

// Made in the user's temporary folder, under a name of this process; a
// name taken is passed over, a refusal is told.
TEST(WindowsPrivateFolder, AFolderRefusedIsToldAndATakenNamePassedOver) {
  {
    FaultCalls calls;
    calls.makeFolderError = ERROR_ACCESS_DENIED;
    const ScopedWindowsCalls scoped(calls);
    const PrivateFolder refused("quorel-faults-test");
    EXPECT_TRUE(refused.Path().empty());
    EXPECT_EQ(refused.Error(), EACCES);
  }
  FaultCalls calls;
  calls.makeFolderError = ERROR_ALREADY_EXISTS;
  calls.makeFolderRefusals = 2;
  const ScopedWindowsCalls scoped(calls);
  std::string made;
  {
    const PrivateFolder folder("quorel-faults-test");
    made = folder.Path();
    ASSERT_FALSE(made.empty()) << folder.Error();
    EXPECT_EQ(OwnerOfPrivateFolder(FileNameOf(made), "quorel-faults-test"), GetCurrentProcessId());
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::u8path(made)));
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(made)));
}

// Left by processes killed outright: removed once Windows says plainly
// that those are gone; never one that may still be in use, never a link.
TEST(WindowsPrivateFolder, OnlyFoldersOfProcessesPlainlyGoneAreRemoved) {
  const std::string parent = PrivateFolder("quorel-faults-probe").Parent();
  const std::string base = JoinPath(parent, "quorel-faults-test-");
  const std::vector<std::pair<std::string, bool>> folders = {
      {"5001-aaaaaa", true},    // gone
      {"5002-bbbbbb", false},   // another user's
      {"5003-cccccc", false},   // Windows would not say
      {"5004-dddddd", false},   // a link, as its attributes say
  };
  for (const auto& [name, removed] : folders) {
    ASSERT_TRUE(std::filesystem::create_directory(std::filesystem::u8path(base + name)));
    WriteWhole(JoinPath(base + name, "out.pdf"), "%PDF");
  }
  FaultCalls calls;
  calls.processAnswers = {{5001, ERROR_INVALID_PARAMETER},
                          {5002, ERROR_ACCESS_DENIED},
                          {5003, ERROR_NOT_ENOUGH_MEMORY},
                          {5004, ERROR_INVALID_PARAMETER}};
  calls.reparsePoint = std::filesystem::u8path(base + "5004-dddddd").wstring();
  {
    const ScopedWindowsCalls scoped(calls);
    PrivateFolder::RemoveAbandoned("quorel-faults-test");
  }
  for (const auto& [name, removed] : folders) {
    EXPECT_EQ(std::filesystem::exists(std::filesystem::u8path(base + name)), !removed) << name;
    std::filesystem::remove_all(std::filesystem::u8path(base + name));
  }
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

// The event loop, played by the test: waits for the one handle watched.
class WaitingWakeups : public EventLoopWakeups {
 public:
  struct Held : Watch {
    Held(WaitingWakeups& owner, int id) : owner(owner), id(id) {}
    ~Held() override { owner.watches.erase(id); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    WaitingWakeups& owner;
    int id;
  };
  std::unique_ptr<Watch> WhenReady(std::intptr_t handle, std::function<void()> ready) override {
    watches[++lastId] = {reinterpret_cast<HANDLE>(handle), std::move(ready)};
    return std::make_unique<Held>(*this, lastId);
  }
  bool Watching() const { return !watches.empty(); }
  // Waits up to ten seconds for the first handle watched, then calls back.
  void RunOnce() {
    ASSERT_TRUE(Watching());
    const auto first = watches.begin();
    ASSERT_EQ(WaitForSingleObject(first->second.first, 10000), WAIT_OBJECT_0);
    const std::function<void()> call = first->second.second;
    call();
  }

 private:
  std::map<int, std::pair<HANDLE, std::function<void()>>> watches;
  int lastId = 0;
};

// The converter's standard error read through the same seam: a pipe that
// cannot be looked into ends the reading, never the wait for the converter,
// whose end is told as it was; one that can passes every line on.
TEST(WindowsStartFaults, AConvertersMessagesAreReadThroughTheSeam) {
  const ScratchFolder scratch("quorel-start-faults");
  SetEnvironmentVariableW(L"QUOREL_STAND_IN_STDERR", L"boom: the style is broken");
  SetEnvironmentVariableW(L"QUOREL_STAND_IN_STATUS", L"3");
  for (const DWORD peekError : {DWORD{0}, DWORD{ERROR_BROKEN_PIPE}}) {
    SCOPED_TRACE(peekError);
    FaultCalls calls;
    calls.peekError = peekError;
    const ScopedWindowsCalls scoped(calls);
    ErrorTail tail;
    const ProgramEnd end =
        RunProgram({JoinPath(ExecutableFolder(), "stand_in_converter.exe"), JoinPath(scratch.Path(), "out.pdf")}, &tail);
    EXPECT_TRUE(end.Started());
    EXPECT_EQ(end.code, 3);
    EXPECT_GE(calls.peeks, 1);
    EXPECT_EQ(tail.Text(), peekError == 0 ? "boom: the style is broken" : "");
    EXPECT_FALSE(calls.AnyRunning());
  }
  SetEnvironmentVariableW(L"QUOREL_STAND_IN_STDERR", nullptr);
  SetEnvironmentVariableW(L"QUOREL_STAND_IN_STATUS", nullptr);
}

// A preview's converter is started, as on Linux, only where it is held
// (there its process group, here its job); what keeps it from running so
// is a start that failed, told as one, with nothing left running and no
// file left behind.
TEST(WindowsPreviewFaults, AConverterIsNeverLeftRunningOutsideItsJob) {
  const struct {
    const char* name;
    void (*fault)(FaultCalls&);
    int error;
    int starts;
  } cases[] = {
      {"no job to be had", [](FaultCalls& c) { c.newJobError = ERROR_NOT_ENOUGH_MEMORY; }, ENOMEM, 0},
      {"the job's limits refused", [](FaultCalls& c) { c.limitJobError = ERROR_ACCESS_DENIED; }, EACCES, 0},
      {"the converter refused a place in its job", [](FaultCalls& c) { c.putInJobError = ERROR_ACCESS_DENIED; },
       EACCES, 1},
      {"no pipe for its messages", [](FaultCalls& c) { c.pipeError = ERROR_TOO_MANY_OPEN_FILES; }, EMFILE, 0},
      {"its handles cannot be kept to it", [](FaultCalls& c) { c.inheritError = ERROR_ACCESS_DENIED; }, EACCES, 0},
  };
  const std::string converter = JoinPath(ExecutableFolder(), "stand_in_converter.exe");
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    const ScratchFolder scratch("quorel-preview-faults");
    FaultCalls calls;
    one.fault(calls);
    const ScopedWindowsCalls scoped(calls);
    WaitingWakeups wakeups;
    StylePreview::Setup setup;
    setup.format = &kOutputFormats[0];
    setup.command = [&converter](const ResolvedStyle& style, const std::string& output) {
      return std::move(CommandLine(converter).Quoted(style.name).Word("-o").Quoted(output));
    };
    setup.folder = scratch.Path();
    std::vector<PreviewState> shown;
    StylePreview preview(std::move(setup), NewBackgroundPrograms(wakeups, ""),
                         [&shown](const PreviewState& state) { shown.push_back(state); });
    preview.Select("s.json");
    EXPECT_EQ(preview.State().phase, PreviewState::Phase::kFailed);
    EXPECT_EQ(preview.State().problem.end.startError, one.error);
    const std::string said = PreviewFailureText(preview.State().problem);
    EXPECT_EQ(said.substr(0, said.find('\n')),
              std::string("rst2pdf could not be started: ") + std::strerror(one.error) + ".");
    EXPECT_FALSE(wakeups.Watching()) << "nothing to wait for";
    EXPECT_EQ(calls.starts, one.starts);
    EXPECT_EQ(calls.resumes, 0) << "never let run";
    EXPECT_FALSE(calls.AnyRunning());
    EXPECT_EQ(Entries(scratch.Path()), std::set<std::string>{}) << "no file left behind";
  }
}

// The runner with nothing refused, through the same seam: the converter
// runs in its job, its end and messages told.
TEST(WindowsPreviewFaults, WithNothingRefusedTheConverterRunsToItsEnd) {
  const ScratchFolder scratch("quorel-preview-faults");
  FaultCalls calls;
  const ScopedWindowsCalls scoped(calls);
  WaitingWakeups wakeups;
  const std::unique_ptr<BackgroundPrograms> programs = NewBackgroundPrograms(wakeups, "");
  std::optional<ProgramEnd> ended;
  const std::string output = JoinPath(scratch.Path(), "out.pdf");
  ASSERT_TRUE(programs
                  ->Start({JoinPath(ExecutableFolder(), "stand_in_converter.exe"), output}, scratch.Path(),
                          [&ended](const RunEnd& end) { ended = end.program; })
                  .Started());
  EXPECT_EQ(calls.resumes, 1);
  while (!ended && wakeups.Watching()) {
    wakeups.RunOnce();
  }
  ASSERT_TRUE(ended.has_value());
  EXPECT_TRUE(ended->Succeeded());
  EXPECT_FALSE(calls.AnyRunning());
  EXPECT_EQ(Entries(scratch.Path()), (std::set<std::string>{"out.pdf"})) << "no log written";
}

// All that the watch reports within a second of the last report.
FolderChanges Gathered(FileWatch& watch) {
  FolderChanges all;
  while (watch.Wait(1000)) {
    const FolderChanges changes = watch.TakeChanges();
    all.touched = all.touched || changes.touched;
    all.folderGone = all.folderGone || changes.folderGone;
  }
  return all;
}

// What the follow logic makes of a report, the quiet time over and the
// document there.
DocumentFollow::Step Followed(const FolderChanges& changes) {
  DocumentFollow follow(true, 0);
  if (changes.touched) {
    follow.Touched(0);
  }
  return follow.Settle(0, true);
}

class WatchFaults : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(CreateDirectoryW(WideFolder().c_str(), nullptr));
    WriteWhole(document, "Title\n=====\n");
  }
  // As the watch names the folders it opens.
  static std::wstring Named(const std::string& path) {
    return std::filesystem::absolute(std::filesystem::u8path(path)).lexically_normal().wstring();
  }
  std::wstring WideFolder() const { return Named(folder); }
  std::wstring WideRoot() const { return Named(root); }

  ScratchFolder scratch{"quorel-watch-faults"};
  const std::string root = scratch.Path();
  const std::string folder = JoinPath(root, "notes");
  const std::string document = JoinPath(folder, "doc.rst");
};

TEST_F(WatchFaults, AFolderThatCannotBeWatchedIsToldOrWatchedAround) {
  const struct {
    const char* name;
    void (*fault)(FaultCalls&, const std::wstring& folder, const std::wstring& above);
    int error;  // 0: watched all the same
  } cases[] = {
      {"its own folder not opened",
       [](FaultCalls& c, const std::wstring& f, const std::wstring&) {
         c.refusedOpen = f;
         c.folderError = ERROR_ACCESS_DENIED;
       },
       EACCES},
      {"its own folder's changes not to be read",
       [](FaultCalls& c, const std::wstring& f, const std::wstring&) {
         c.refusedRead = f;
         c.folderError = ERROR_NOT_SUPPORTED;
       },
       ENOSYS},
      {"a folder above not opened",
       [](FaultCalls& c, const std::wstring&, const std::wstring& a) {
         c.refusedOpen = a;
         c.folderError = ERROR_ACCESS_DENIED;
       },
       0},
      {"a folder above not to be read",
       [](FaultCalls& c, const std::wstring&, const std::wstring& a) {
         c.refusedRead = a;
         c.folderError = ERROR_NOT_SUPPORTED;
       },
       0},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    FaultCalls calls;
    one.fault(calls, WideFolder(), WideRoot());
    const ScopedWindowsCalls scoped(calls);
    int error = 0;
    const std::unique_ptr<FileWatch> watch = WatchFile(document, error);
    EXPECT_EQ(error, one.error);
    EXPECT_EQ(watch == nullptr, one.error != 0);
    if (watch) {
      WriteWhole(document, "Saved\n=====\n");
      EXPECT_TRUE(Gathered(*watch).touched);
    }
  }
}

// More changes than a read holds: Windows says only that some were lost.
// They may have been saves: the document is looked at again, and watched
// on as before.
TEST_F(WatchFaults, AWatchWithoutItsEventIsTold) {
  FaultCalls calls;
  calls.newEventError = ERROR_NOT_ENOUGH_MEMORY;
  const ScopedWindowsCalls scoped(calls);
  int error = 0;
  EXPECT_EQ(WatchFile(document, error), nullptr);
  EXPECT_EQ(error, ENOMEM);
}

TEST_F(WatchFaults, LostChangesAreTakenForASave) {
  const struct {
    const char* name;
    DWORD lost;
  } cases[] = {
      {"told by ERROR_NOTIFY_ENUM_DIR", ERROR_NOTIFY_ENUM_DIR},
      {"told by a read of nothing", ERROR_SUCCESS},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    FaultCalls calls;
    const ScopedWindowsCalls scoped(calls);
    int error = 0;
    const std::unique_ptr<FileWatch> watch = WatchFile(document, error);
    ASSERT_NE(watch, nullptr) << error;
    calls.lostChanges = one.lost;
    calls.losing = true;
    WriteWhole(JoinPath(folder, "other.rst"), "x");  // what was lost, for all the watch knows
    const FolderChanges lost = Gathered(*watch);
    EXPECT_TRUE(lost.touched);
    EXPECT_FALSE(lost.folderGone);
    EXPECT_EQ(Followed(lost), DocumentFollow::Step::kConvert);

    WriteWhole(JoinPath(folder, "other.rst"), "y");
    EXPECT_EQ(Followed(Gathered(*watch)), DocumentFollow::Step::kNothing) << "others' files are others' again";
    WriteWhole(document, "Saved\n=====\n");
    EXPECT_EQ(Followed(Gathered(*watch)), DocumentFollow::Step::kConvert);
  }
}

// A folder whose changes cannot be read again (a network share gone away a
// moment): what came is taken, the folder opened anew, and saves are seen.
TEST_F(WatchFaults, AFolderReadRefusedOnceIsWatchedAnew) {
  FaultCalls calls;
  const ScopedWindowsCalls scoped(calls);
  int error = 0;
  const std::unique_ptr<FileWatch> watch = WatchFile(document, error);
  ASSERT_NE(watch, nullptr) << error;
  calls.refusedRead = WideFolder();
  calls.readRefusals = 1;
  calls.folderError = ERROR_NETNAME_DELETED;
  WriteWhole(document, "First\n=====\n");
  const FolderChanges first = Gathered(*watch);
  EXPECT_TRUE(first.touched);
  EXPECT_FALSE(first.folderGone);
  EXPECT_EQ(calls.readRefusals, 0);
  WriteWhole(document, "Second\n======\n");
  EXPECT_TRUE(Gathered(*watch).touched);
}

}  // namespace
