// The lock Save takes on config.xml: waited for a bounded time, with the
// caller kept alive between tries, and never replaced by an unlocked save
// when the lock file cannot be used.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "config/FileConfigStore.h"
#include "platform/FileLock.h"
#include "platform/posix/SystemCalls.h"
#include "settings_change.h"
#include "settings_said.h"
#include "test_files.h"

namespace {

using std::chrono::milliseconds;

bool IsLockFile(const char* path) {
  const std::string name = path;
  return name.size() >= 5 && name.compare(name.size() - 5, 5, ".lock") == 0;
}

// Real calls, but for the lock file: its open can fail, its first
// `failingFlocks` tries (every one when negative) fail with `flockError`,
// and time passes only when the lock sleeps.
class LockCalls : public PausesCounted<SystemCalls> {
 public:
  int openError = 0;
  int flockError = 0;
  int failingFlocks = -1;
  int lockOpenFlags = 0;
  int flocks = 0;

  int Open(const char* path, int flags, mode_t mode) override {
    if (IsLockFile(path)) {
      lockOpenFlags = flags;
      if (openError != 0) {
        errno = openError;
        return -1;
      }
    }
    return SystemCalls::Open(path, flags, mode);
  }
  int Flock(int fd, int operation) override {
    ++flocks;
    EXPECT_EQ(operation, LOCK_EX | LOCK_NB) << "a lock that blocks cannot be given up";
    if (flockError != 0 && (failingFlocks < 0 || flocks <= failingFlocks)) {
      errno = flockError;
      return -1;
    }
    return SystemCalls::Flock(fd, operation);
  }
};

class SettingsLock : public SettingsChangeTest {
 protected:
  SettingsLock() : SettingsChangeTest("quorel-lock") {}

  // Records a change and saves it as the options window would.
  SettingsProblems SaveChange(const LockWait& wait = LockWait()) {
    FileConfigStore store(path);
    RecordChange(store);
    return store.Save(wait);
  }

  const std::string lockPath = folder + "/.config.xml.lock";
};

struct InjectedCase {
  const char* name;
  int openError;
  int flockError;
  int failingFlocks;
  std::vector<std::string> said;  // nothing said: the change is saved
};

TEST_F(SettingsLock, WhatTheLockMeetsIsSaidAndNothingIsWrittenUnlocked) {
  const std::string path = this->path;
  const std::string unusable = "error: Could not save the settings to " + path + ": its lock file " + lockPath +
                               " cannot be used (";
  const std::vector<InjectedCase> cases = {
      {"free", 0, 0, 0, {}},
      {"held for a while, then free", 0, EWOULDBLOCK, 40, {}},
      {"interrupted tries are tried again", 0, EINTR, 3, {}},
      {"held for the whole wait", 0, EWOULDBLOCK, -1,
       {"error: Another Quorel is saving the settings to " + path + "; nothing was saved. Try again in a moment."}},
      {"lock file is a folder", EISDIR, 0, 0, {unusable + "Is a directory); nothing was saved."}},
      {"lock file of another user, read-only", EACCES, 0, 0, {unusable + "Permission denied); nothing was saved."}},
      {"lock file is a link", ELOOP, 0, 0,
       {unusable + "it is a symbolic link, which Quorel does not follow); nothing was saved."}},
      {"no locks left", 0, ENOLCK, -1, {unusable + "No locks available); nothing was saved."}},
  };
  for (const InjectedCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWhole(path, kSaved);
    LockCalls calls;
    calls.openError = c.openError;
    calls.flockError = c.flockError;
    calls.failingFlocks = c.failingFlocks;
    SettingsProblems problems;
    {
      ScopedSystemCalls scoped(calls);
      problems = SaveChange();
    }
    EXPECT_EQ(Said(problems), c.said);
    for (const SettingsProblem& problem : problems) {
      EXPECT_TRUE(IsFailure(problem));
      EXPECT_EQ(problem.lockPath, lockPath);
    }
    EXPECT_EQ(SavedTheChange(), c.said.empty());
    if (!c.said.empty()) {
      EXPECT_EQ(ReadWhole(path), kSaved);
    }
    EXPECT_NE(calls.lockOpenFlags & O_NOFOLLOW, 0) << "the lock file is never followed";
    EXPECT_EQ(Entries(folder), (std::set<std::string>{"config.xml", ".config.xml.lock"}));
  }
}

// Tries go on, with short pauses, until the wait's end and no longer.
TEST_F(SettingsLock, BusyLockIsTriedWithShortPausesForThePatienceGiven) {
  for (const milliseconds patience : {milliseconds(0), milliseconds(100), milliseconds(5000)}) {
    SCOPED_TRACE(patience.count());
    LockCalls calls;
    calls.flockError = EWOULDBLOCK;
    int keptAlive = 0;
    LockWait wait{patience, [&keptAlive] { return ++keptAlive > 0; }};
    ScopedSystemCalls scoped(calls);
    const ExclusiveFileLock lock(path, wait);
    EXPECT_EQ(lock.Outcome(), ExclusiveFileLock::State::Busy);
    EXPECT_EQ(calls.slept, patience);
    EXPECT_EQ(calls.sleeps, patience / ExclusiveFileLock::kRetryPause);
    EXPECT_EQ(keptAlive, calls.sleeps) << "the caller is kept alive before every pause";
    EXPECT_EQ(calls.flocks, calls.sleeps + 1);
  }
}

// The caller ends the wait at once (its window was cancelled, closed or
// signalled): no further try, nothing written.
TEST_F(SettingsLock, KeepAliveThatSaysStopEndsTheWaitAtOnce) {
  LockCalls calls;
  calls.flockError = EWOULDBLOCK;
  int keptAlive = 0;
  SettingsProblems problems;
  {
    ScopedSystemCalls scoped(calls);
    problems = SaveChange(LockWait{milliseconds(5000), [&keptAlive] { return ++keptAlive < 3; }});
  }
  EXPECT_EQ(Kinds(problems), std::vector<SettingsProblem::Kind>{SettingsProblem::Kind::LockWaitStopped});
  EXPECT_TRUE(IsFailure(problems.front()));
  EXPECT_EQ(keptAlive, 3);
  EXPECT_EQ(calls.flocks, 3);
  EXPECT_EQ(ReadWhole(path), kSaved);
}

// A lock held through another open file, as another process holds it: the
// real clock and the real system calls.
TEST_F(SettingsLock, LockHeldElsewhereIsWaitedForThenGivenUp) {
  const int holder = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  int keptAlive = 0;
  const auto started = std::chrono::steady_clock::now();
  const SettingsProblems problems = SaveChange(LockWait{milliseconds(300), [&keptAlive] { return ++keptAlive > 0; }});
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(Kinds(problems), std::vector<SettingsProblem::Kind>{SettingsProblem::Kind::LockBusy});
  EXPECT_GE(waited, milliseconds(300));
  EXPECT_LT(waited, milliseconds(3000));
  EXPECT_GE(keptAlive, 5);
  EXPECT_EQ(ReadWhole(path), kSaved);

  close(holder);
  EXPECT_TRUE(SaveChange(LockWait{milliseconds(300), nullptr}).empty());
  EXPECT_TRUE(SavedTheChange());
}

// Lock files that cannot be used, made for real: the save fails, and a
// link's target is neither made nor changed.
TEST_F(SettingsLock, UnusableLockFilesOnDisk) {
  ScratchFolder elsewhere{"quorel-lock-elsewhere"};
  const std::string outside = elsewhere.Path() + "/target";
  const struct {
    const char* name;
    void (*make)(const std::string& lockPath, const std::string& outside);
    int error;
    const char* outsideAfter;  // nullptr: not there
  } cases[] = {
      {"a folder", [](const std::string& lock, const std::string&) { mkdir(lock.c_str(), 0755); }, EISDIR, nullptr},
      {"a link to nothing",
       [](const std::string& lock, const std::string& target) { static_cast<void>(symlink(target.c_str(), lock.c_str())); },
       ELOOP, nullptr},
      {"a link to a file",
       [](const std::string& lock, const std::string& target) {
         WriteWhole(target, "not to be touched");
         static_cast<void>(symlink(target.c_str(), lock.c_str()));
       },
       ELOOP, "not to be touched"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(lockPath);
    std::filesystem::remove_all(outside);
    c.make(lockPath, outside);
    const SettingsProblems problems = SaveChange();
    ASSERT_EQ(Kinds(problems), std::vector<SettingsProblem::Kind>{SettingsProblem::Kind::LockUnusable});
    EXPECT_EQ(problems.front().error, c.error);
    EXPECT_EQ(ReadWhole(path), kSaved);
    if (c.outsideAfter == nullptr) {
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(outside)));
    } else {
      EXPECT_EQ(ReadWhole(outside), c.outsideAfter);
    }
    EXPECT_EQ(Entries(folder), (std::set<std::string>{"config.xml", ".config.xml.lock"}));
  }
}

}  // namespace
