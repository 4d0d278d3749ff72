// Replacing a file atomically, with the system calls failing or interrupted
// the ways a real disk and kernel can.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/posix/SystemCalls.h"
#include "test_files.h"

namespace {

mode_t CurrentUmask() {
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

enum class Call { Open, Write, Fsync, Close, Rename, Link };

// What one call does instead of the real thing: fail with `error`, or, for
// writes, pass at most `limit` bytes on to the real call.
struct Step {
  int error = 0;
  std::size_t limit = 0;
};

// Real calls, except for the scripted steps, taken in order per kind of call.
class ScriptedCalls : public SystemCalls {
 public:
  void Script(Call call, std::deque<Step> steps) { script[call] = std::move(steps); }
  // Every write passes at most `bytes` bytes.
  void LimitWrites(std::size_t bytes) { writeLimit = bytes; }

  int Open(const char* path, int flags, mode_t mode) override {
    return Failing(Call::Open) ? -1 : SystemCalls::Open(path, flags, mode);
  }
  ssize_t Write(int fd, const void* data, std::size_t size) override {
    Step step;
    if (Next(Call::Write, step)) {
      if (step.error != 0) {
        errno = step.error;
        return -1;
      }
      return step.limit == 0 ? 0 : SystemCalls::Write(fd, data, std::min(size, step.limit));
    }
    return SystemCalls::Write(fd, data, writeLimit == 0 ? size : std::min(size, writeLimit));
  }
  int Fsync(int fd) override { return Failing(Call::Fsync) ? -1 : SystemCalls::Fsync(fd); }
  int Close(int fd) override {
    // A failing close still releases the descriptor, as on Linux.
    const bool fail = Failing(Call::Close);
    const int result = SystemCalls::Close(fd);
    return fail ? -1 : result;
  }
  int Rename(const char* from, const char* to) override {
    return Failing(Call::Rename) ? -1 : SystemCalls::Rename(from, to);
  }
  int Link(const char* from, const char* to) override {
    return Failing(Call::Link) ? -1 : SystemCalls::Link(from, to);
  }

 private:
  bool Next(Call call, Step& step) {
    auto found = script.find(call);
    if (found == script.end() || found->second.empty()) {
      return false;
    }
    step = found->second.front();
    found->second.pop_front();
    return true;
  }
  bool Failing(Call call) {
    Step step;
    if (Next(call, step) && step.error != 0) {
      errno = step.error;
      return true;
    }
    return false;
  }

  std::map<Call, std::deque<Step>> script;
  std::size_t writeLimit = 0;
};

class AtomicFile : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder.empty()); }

  ScratchFolder scratch{"quorel-atomic"};
  const std::string folder = scratch.Path();
  const std::string path = folder + "/config.xml";
  const std::string oldBytes = "<?xml version=\"1.0\"?>\n<quorel/>\n";
  // Large enough that a limited write needs many calls.
  const std::string newBytes = std::string(10000, 'n') + "\n";
};

struct FaultCase {
  const char* name;
  Call call;
  std::deque<Step> steps;
  std::size_t writeLimit;
  int expectedError;  // 0: the save succeeds
};

TEST_F(AtomicFile, FaultsLeaveTheOldFileOrTheNewOneAndNoTemporary) {
  const std::vector<FaultCase> cases = {
      {"interrupted open is retried", Call::Open, {{EINTR}, {EINTR}}, 0, 0},
      {"interrupted write is retried", Call::Write, {{EINTR}, {EINTR}, {EINTR}}, 0, 0},
      {"interrupted fsync is retried", Call::Fsync, {{EINTR}}, 0, 0},
      {"interrupted close still counts as closed", Call::Close, {{EINTR}}, 0, 0},
      {"short writes are completed", Call::Write, {{0, 1}, {0, 3}}, 7, 0},
      {"temporary file cannot be created", Call::Open, {{EACCES}}, 0, EACCES},
      {"disk full", Call::Write, {{0, 100}, {ENOSPC}}, 0, ENOSPC},
      {"write that makes no progress", Call::Write, {{0, 0}}, 0, EIO},
      {"write error", Call::Write, {{EIO}}, 0, EIO},
      {"fsync fails", Call::Fsync, {{EIO}}, 0, EIO},
      {"close fails", Call::Close, {{EIO}}, 0, EIO},
      {"rename fails", Call::Rename, {{EXDEV}}, 0, EXDEV},
      {"folder became read-only", Call::Rename, {{EROFS}}, 0, EROFS},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWhole(path, oldBytes);
    ScriptedCalls calls;
    calls.Script(c.call, c.steps);
    calls.LimitWrites(c.writeLimit);
    FileResult result;
    {
      ScopedSystemCalls scoped(calls);
      result = WriteFileAtomically(path, newBytes);
    }
    if (c.expectedError == 0) {
      EXPECT_TRUE(result.Ok()) << std::strerror(result.error);
      EXPECT_EQ(ReadWhole(path), newBytes);
    } else {
      EXPECT_EQ(result.error, c.expectedError);
      EXPECT_EQ(ReadWhole(path), oldBytes);
    }
    EXPECT_EQ(Entries(folder), std::set<std::string>{"config.xml"});
  }
}

TEST_F(AtomicFile, CreatesAMissingFile) {
  ASSERT_TRUE(WriteFileAtomically(path, newBytes).Ok());
  EXPECT_EQ(ReadWhole(path), newBytes);
  EXPECT_EQ(Entries(folder), std::set<std::string>{"config.xml"});
}

TEST_F(AtomicFile, FolderInTheWayIsReportedAndLeftAlone) {
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  WriteWhole(path + "/inside", "kept");
  const FileResult result = WriteFileAtomically(path, newBytes);
  EXPECT_EQ(result.error, EISDIR);
  EXPECT_EQ(ReadWhole(path + "/inside"), "kept");
  EXPECT_EQ(Entries(folder), std::set<std::string>{"config.xml"});
}

TEST_F(AtomicFile, MissingFolderIsReported) {
  EXPECT_EQ(WriteFileAtomically(folder + "/gone/config.xml", newBytes).error, ENOENT);
}

// The old file's permissions stay, but the owner can always read and write
// the new one: a file saved unreadable could not be loaded again.
TEST_F(AtomicFile, ReplacementKeepsThePermissionsOfTheOldFileReadableByItsOwner) {
  const std::vector<std::pair<mode_t, mode_t>> cases = {
      {0600, 0600}, {0644, 0644}, {0000, 0600}, {0440, 0640}, {0604, 0604}};
  for (const auto& [before, after] : cases) {
    SCOPED_TRACE(before);
    WriteWhole(path, oldBytes);
    ASSERT_EQ(chmod(path.c_str(), before), 0);
    ASSERT_TRUE(WriteFileAtomically(path, newBytes).Ok());
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, after);
  }
}

// A run killed mid-save leaves its temporary file; the next save removes it,
// but not the one of a save still running in another process.
TEST_F(AtomicFile, SuccessfulSaveRemovesLeftoversOfDeadRunsOnly) {
  const std::string deadRun = ".config.xml.tmp-2147483646-0";  // beyond any pid_max
  const std::string liveRun = ".config.xml.tmp-" + std::to_string(getppid()) + "-0";
  const std::string deadKeep = ".config.xml.bad.tmp-2147483646-0";
  WriteWhole(folder + "/" + deadRun, "half");
  WriteWhole(folder + "/" + liveRun, "in progress");
  WriteWhole(folder + "/" + deadKeep, "half");
  WriteWhole(folder + "/unrelated.tmp-1-0", "other");
  ASSERT_TRUE(WriteFileAtomically(path, newBytes).Ok());
  EXPECT_EQ(Entries(folder),
            (std::set<std::string>{"config.xml", liveRun, deadKeep, "unrelated.tmp-1-0"}));
  std::string kept;
  ASSERT_TRUE(KeepCopy(path, path + ".bad", kept).Ok());
  EXPECT_EQ(Entries(folder),
            (std::set<std::string>{"config.xml", "config.xml.bad", liveRun, "unrelated.tmp-1-0"}));
}

TEST_F(AtomicFile, KeepCopyNeverReplacesAnOlderCopyAndLeavesTheFile) {
  WriteWhole(path, oldBytes);
  WriteWhole(path + ".bad", "older copy");
  WriteWhole(path + ".bad.1", "oldest copy");
  std::string kept;
  ASSERT_TRUE(KeepCopy(path, path + ".bad", kept).Ok());
  EXPECT_EQ(kept, path + ".bad.2");
  EXPECT_EQ(ReadWhole(path + ".bad"), "older copy");
  EXPECT_EQ(ReadWhole(path + ".bad.1"), "oldest copy");
  EXPECT_EQ(ReadWhole(kept), oldBytes);
  EXPECT_EQ(ReadWhole(path), oldBytes);
  EXPECT_EQ(Entries(folder), (std::set<std::string>{"config.xml", "config.xml.bad", "config.xml.bad.1",
                                                    "config.xml.bad.2"}));
}

// Where hard links are refused (some file systems, protected links) the copy
// is made from the bytes instead.
TEST_F(AtomicFile, KeepCopyFallsBackToCopyingTheBytes) {
  WriteWhole(path, oldBytes);
  ScriptedCalls calls;
  calls.Script(Call::Link, {{EPERM}});
  ScopedSystemCalls scoped(calls);
  std::string kept;
  ASSERT_TRUE(KeepCopy(path, path + ".bad", kept).Ok());
  EXPECT_EQ(kept, path + ".bad");
  EXPECT_EQ(ReadWhole(path + ".bad"), oldBytes);
  EXPECT_EQ(Entries(folder), (std::set<std::string>{"config.xml", "config.xml.bad"}));
}

TEST_F(AtomicFile, KeepCopyReportsWhenNeitherLinkNorCopyWorks) {
  WriteWhole(path, oldBytes);
  ScriptedCalls calls;
  calls.Script(Call::Link, {{EPERM}});
  calls.Script(Call::Open, {{ENOSPC}});
  ScopedSystemCalls scoped(calls);
  std::string kept;
  EXPECT_EQ(KeepCopy(path, path + ".bad", kept).error, ENOSPC);
  EXPECT_EQ(ReadWhole(path), oldBytes);
  EXPECT_EQ(Entries(folder), std::set<std::string>{"config.xml"});
}

// Records each rename, then makes it.
class RecordedRenames : public SystemCalls {
 public:
  std::vector<std::pair<std::string, std::string>> renames;
  int Rename(const char* from, const char* to) override {
    renames.emplace_back(from, to);
    return SystemCalls::Rename(from, to);
  }
};

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// A settings file kept elsewhere and linked in (as dotfile managers do) is
// replaced where it is, by one rename beside it, and the link stays.
TEST_F(AtomicFile, LinkedFileIsReplacedWhereItIsAndTheLinkStays) {
  ScratchFolder elsewhere{"quorel-dotfiles"};
  const std::string dotfiles = elsewhere.Path();
  const std::string target = dotfiles + "/quorel.xml";
  const struct {
    const char* name;
    std::string link;    // what config.xml holds
    std::string middle;  // a link config.xml leads through, "" for none
    bool targetThere;
  } cases[] = {
      {"absolute link", target, "", true},
      {"relative link", "../" + std::filesystem::path(dotfiles).filename().string() + "/quorel.xml", "", true},
      {"link to a link", dotfiles + "/middle", "quorel.xml", true},
      {"link to a file not yet there", target, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path);
    for (const std::string& name : Entries(dotfiles)) {
      std::filesystem::remove(dotfiles + "/" + name);
    }
    if (c.targetThere) {
      WriteWhole(target, oldBytes);
      ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    }
    if (!c.middle.empty()) {
      ASSERT_EQ(symlink(c.middle.c_str(), (dotfiles + "/middle").c_str()), 0);
    }
    ASSERT_EQ(symlink(c.link.c_str(), path.c_str()), 0);
    RecordedRenames calls;
    FileResult result;
    {
      ScopedSystemCalls scoped(calls);
      result = WriteFileAtomically(path, newBytes);
    }
    ASSERT_TRUE(result.Ok()) << std::strerror(result.error);
    EXPECT_EQ(std::filesystem::read_symlink(path).string(), c.link);
    EXPECT_EQ(ReadWhole(target), newBytes);
    ASSERT_EQ(calls.renames.size(), 1U);
    const std::filesystem::path from = std::filesystem::path(calls.renames[0].first).lexically_normal();
    EXPECT_EQ(from.parent_path(), dotfiles);
    EXPECT_TRUE(StartsWith(from.filename().string(), ".quorel.xml.tmp-")) << from;
    EXPECT_EQ(std::filesystem::path(calls.renames[0].second).lexically_normal(), target);
    struct stat status {};
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, c.targetThere ? 0640U : 0666U & ~CurrentUmask());
    EXPECT_EQ(Entries(folder), std::set<std::string>{"config.xml"});
    std::set<std::string> expected{"quorel.xml"};
    if (!c.middle.empty()) {
      expected.insert("middle");
    }
    EXPECT_EQ(Entries(dotfiles), expected);
  }
}

TEST_F(AtomicFile, LinksThatLeadNowhereAreReported) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // name in the folder -> what it holds
    int error;
  } cases[] = {
      {"a link to itself", {{"config.xml", "config.xml"}}, ELOOP},
      {"two links to each other", {{"config.xml", "other"}, {"other", "config.xml"}}, ELOOP},
      {"a link into a missing folder", {{"config.xml", "gone/config.xml"}}, ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : Entries(folder)) {
      std::filesystem::remove(folder + "/" + name);
    }
    for (const auto& [name, target] : c.links) {
      ASSERT_EQ(symlink(target.c_str(), (folder + "/" + name).c_str()), 0);
    }
    EXPECT_EQ(WriteFileAtomically(path, newBytes).error, c.error);
    std::string kept;
    EXPECT_FALSE(KeepCopy(path, path + ".bad", kept).Ok());
    EXPECT_EQ(Entries(folder).size(), c.links.size()) << "nothing is made";
  }
}

// The copy kept of a linked file is of the file itself: a copy of the link
// would show the new contents once the file is replaced.
TEST_F(AtomicFile, KeepCopyOfALinkedFileKeepsItsBytes) {
  ScratchFolder elsewhere{"quorel-dotfiles"};
  const std::string target = elsewhere.Path() + "/quorel.xml";
  WriteWhole(target, oldBytes);
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
  std::string kept;
  ASSERT_TRUE(KeepCopy(path, path + ".bad", kept).Ok());
  ASSERT_TRUE(WriteFileAtomically(path, newBytes).Ok());
  EXPECT_FALSE(std::filesystem::is_symlink(kept));
  EXPECT_EQ(ReadWhole(kept), oldBytes);
  EXPECT_EQ(ReadWhole(target), newBytes);
  EXPECT_TRUE(std::filesystem::is_symlink(path));
}

// The leftovers' rule asked through the system's own answer: a temporary of
// a process that may still run (another user's, or one the system would not
// say about) stays; nor does a folder that cannot be listed fail the save.
class LeftoverCalls : public SystemCalls {
 public:
  int killAnswer = ESRCH;
  bool listFails = false;
  int Kill(pid_t /*pid*/, int /*signal*/) override {
    errno = killAnswer;
    return killAnswer == 0 ? 0 : -1;
  }
  bool ListFolder(const char* folder, std::vector<std::string>& names) override {
    return !listFails && SystemCalls::ListFolder(folder, names);
  }
};

TEST_F(AtomicFile, LeftoversStayUnlessTheirProcessIsPlainlyGone) {
  const std::string leftover = ".config.xml.tmp-5001-0";
  const struct {
    const char* name;
    int killAnswer;
    bool listFails;
    bool removed;
  } cases[] = {
      {"gone", ESRCH, false, true},
      {"running", 0, false, false},
      {"another user's", EPERM, false, false},
      {"the system would not say", EINVAL, false, false},
      {"the folder cannot be listed", ESRCH, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWhole(folder + "/" + leftover, "half");
    LeftoverCalls calls;
    calls.killAnswer = c.killAnswer;
    calls.listFails = c.listFails;
    FileResult result;
    {
      ScopedSystemCalls scoped(calls);
      result = WriteFileAtomically(path, newBytes);
    }
    EXPECT_TRUE(result.Ok());
    EXPECT_EQ(ReadWhole(path), newBytes);
    EXPECT_EQ(Entries(folder).count(leftover), c.removed ? 0U : 1U);
    std::filesystem::remove(folder + "/" + leftover);
  }
}

}  // namespace
