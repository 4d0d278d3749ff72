// The previews' private folder: made for this user only, gone with its object.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/PrivateFolder.h"
#include "platform/ProcessLiveness.h"
#include "platform/posix/SystemCalls.h"
#include "test_files.h"

namespace {

// TMPDIR pointed elsewhere for the test's life.
class TemporaryDirectory {
 public:
  // The old value is copied into a string because the pointer from getenv may no longer hold it
  // after setenv.
  explicit TemporaryDirectory(const std::string& path) {
    if (const char* old = getenv("TMPDIR")) {
      previous = old;
      hadPrevious = true;
    }
    setenv("TMPDIR", path.c_str(), 1);
  }
  ~TemporaryDirectory() {
    if (hadPrevious) {
      setenv("TMPDIR", previous.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

 private:
  std::string previous;
  // Tells an unset TMPDIR from one set to an empty string. previous is empty in both cases, but
  // only the unset one may be removed again at the end.
  bool hadPrevious = false;
};

TEST(PrivateFolder, MadeUnderTmpdirForThisUserOnlyAndRemovedWithItsContents) {
  const ScratchFolder scratch;
  // Declared before the folder that depends on it, so TMPDIR stays redirected until that folder's
  // destructor has run.
  const TemporaryDirectory tmp(scratch.Path());
  std::string path;
  {
    PrivateFolder folder("quorel-preview");
    path = folder.Path();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(std::filesystem::path(path).parent_path(), scratch.Path());
    // rfind with position 0 matches only at the start, so a result of 0 means the name begins with
    // the prefix and a dash. What follows differs from run to run.
    EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("quorel-preview-", 0), 0u);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: 0700 gives the owner full
    // access and nobody else any.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Nested folders with a file at the bottom make a plain rmdir insufficient; the removal has to
    // go down the tree.
    std::filesystem::create_directories(path + "/sub/deeper");
    WriteWhole(path + "/sub/deeper/out.pdf", "%PDF");
    WriteWhole(path + "/out.log", "log");
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(Entries(scratch.Path()).empty());
}

TEST(PrivateFolder, RemoveEarlyThenNothingMore) {
  const ScratchFolder scratch;
  const TemporaryDirectory tmp(scratch.Path());
  PrivateFolder folder("p");
  // The path is taken before Remove, which empties Path().
  const std::string path = folder.Path();
  folder.Remove();
  EXPECT_TRUE(folder.Path().empty());
  EXPECT_FALSE(std::filesystem::exists(path));
  // A second Remove, and then the destructor at the end of the test, must both cope with a folder
  // that is already gone.
  folder.Remove();
}

TEST(PrivateFolder, TmpdirThatIsNoFolderFallsBackToTmp) {
  // No scratch folder here: the fallback creates its folder in the real /tmp, and the object's
  // destructor takes it away.
  const TemporaryDirectory tmp("/nonexistent/quorel");
  const PrivateFolder folder("quorel-private-folder-test");
  EXPECT_EQ(folder.Path().rfind("/tmp/quorel-private-folder-test-", 0), 0u) << folder.Path();
}

// What the system answers when asked whether a process exists: by pid, the
// errno value of kill(pid, 0), 0 for "it runs"; a pid not listed is gone.
class ScriptedLives : public SystemCalls {
 public:
  explicit ScriptedLives(std::map<pid_t, int> answers) : answers(std::move(answers)) {}
  int Kill(pid_t pid, int signal) override {
    EXPECT_EQ(signal, 0) << "only asked, never signalled";
    asked.push_back(pid);
    const auto found = answers.find(pid);
    // Imitates kill: an unlisted pid gives ESRCH and -1, one listed with EPERM gives EPERM and -1,
    // and one listed with 0 returns 0.
    errno = found == answers.end() ? ESRCH : found->second;
    return errno == 0 ? 0 : -1;
  }
  // Pids in the order they were asked about, so a test can tell an answer from the system from one
  // reached without asking.
  std::vector<pid_t> asked;

 private:
  std::map<pid_t, int> answers;
};

TEST(ProcessLiveness, OnlyAProcessPlainlyGoneLeftSomethingBehind) {
  const struct {
    const char* name;
    unsigned long pid;
    int answer;  // of kill(pid, 0)
    bool leftBehind;
    bool asked;
  } cases[] = {
      {"no such process", 5001, ESRCH, true, true},
      {"running", 5002, 0, false, true},
      {"another user's", 5003, EPERM, false, true},
      {"the system would not say", 5004, EINVAL, false, true},
      {"id 0 names no process", 0, ESRCH, false, false},
      {"this process", static_cast<unsigned long>(getpid()), ESRCH, false, false},
      {"beyond any process id: never a process group", 4294967295UL, 0, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The largest id, 4294967295, becomes -1 in a 32-bit pid_t, which kill takes as a whole set of
    // processes. The rows that must not ask are scripted with the opposite answer: id 0 is listed
    // as gone but expected false, so asking by mistake would also change the result.
    ScriptedLives lives(std::map<pid_t, int>{{static_cast<pid_t>(c.pid), c.answer}});
    // Declared after lives, so the scripted calls are withdrawn before the object behind them is
    // destroyed.
    const ScopedSystemCalls scoped(lives);
    EXPECT_EQ(LeftBehindBy(c.pid), c.leftBehind);
    EXPECT_EQ(lives.asked.size(), c.asked ? 1U : 0U);
  }
}

TEST(ProcessLiveness, AskedForReal) {
  EXPECT_EQ(LookAtProcess(static_cast<unsigned long>(getpid())), ProcessLook::Running);
  EXPECT_EQ(LookAtProcess(2147483646UL), ProcessLook::Gone);  // beyond any pid_max
  // The parent may run as another user, or show as 0 from inside a container. Neither counts as
  // having left something behind.
  EXPECT_FALSE(LeftBehindBy(static_cast<unsigned long>(getppid())));
}

// The name must be the prefix, a dash, digits, a dash and exactly six more characters. Anything
// else yields 0, which can stand for "no owner" because 0 names no process.
TEST(PrivateFolder, OwnerIsReadFromTheNameOfOnesOwnPrefixOnly) {
  const struct {
    const char* name;
    unsigned long owner;
  } cases[] = {
      {"quorel-preview-1234-abcDE9", 1234},
      {"quorel-preview-1-zzzzzz", 1},
      {"quorel-preview-1234-abcde", 0},    // five letters
      {"quorel-preview-1234-abcdefg", 0},  // seven
      {"quorel-preview--abcdef", 0},       // no id
      {"quorel-preview-12a4-abcdef", 0},
      {"quorel-preview-1234", 0},
      {"quorel-previewer-1234-abcdef", 0},
      {"other-1234-abcdef", 0},
      {"quorel-preview-99999999999-abcdef", 0},  // too long for an id
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OwnerOfPrivateFolder(c.name, "quorel-preview"), c.owner) << c.name;
  }
}

// Left by processes that were killed outright: removed once those are
// plainly gone, with what is in them; nothing that might still be in use,
// nothing that is not a folder of this user's, nothing through a link.
TEST(PrivateFolder, RemoveAbandonedTakesOnlyRealFoldersOfEndedProcesses) {
  const ScratchFolder scratch;
  const ScratchFolder elsewhere;
  const TemporaryDirectory tmp(scratch.Path());
  const std::string base = scratch.Path() + "/quorel-preview-";
  // 5001 is not in the script below, so it counts as gone, and this is the one folder expected to
  // disappear. 5005 and 5006 are unlisted too, so only their being a file and a link keeps them.
  std::filesystem::create_directories(base + "5001-aaaaaa/sub");
  WriteWhole(base + "5001-aaaaaa/sub/out.pdf", "%PDF");
  std::filesystem::create_directory(base + "5002-bbbbbb");  // still running
  std::filesystem::create_directory(base + "5003-cccccc");  // another user's process
  std::filesystem::create_directory(base + "5004-dddddd");  // not known
  WriteWhole(base + "5005-eeeeee", "a file of that name");
  WriteWhole(elsewhere.Path() + "/keep", "kept");
  std::filesystem::create_directory_symlink(elsewhere.Path(), base + "5006-ffffff");
  std::filesystem::create_directory(scratch.Path() + "/quorel-other-5007-gggggg");
  // This process is not in the script either, so asking about it would report it gone. The folder
  // survives because one's own id is recognised without asking.
  std::filesystem::create_directory(base + std::to_string(getpid()) + "-hhhhhh");
  ScriptedLives lives(std::map<pid_t, int>{{5002, 0}, {5003, EPERM}, {5004, EIO}});
  {
    // The scripted answers cover only the call under test; the checks and the cleanup run on the
    // real system calls.
    const ScopedSystemCalls scoped(lives);
    PrivateFolder::RemoveAbandoned("quorel-preview");
  }
  EXPECT_EQ(Entries(scratch.Path()),
            (std::set<std::string>{"quorel-preview-5002-bbbbbb", "quorel-preview-5003-cccccc",
                                   "quorel-preview-5004-dddddd", "quorel-preview-5005-eeeeee",
                                   "quorel-preview-5006-ffffff", "quorel-other-5007-gggggg",
                                   "quorel-preview-" + std::to_string(getpid()) + "-hhhhhh"}));
  // Shows that the link was not followed: the file in its target folder is still there.
  EXPECT_EQ(Entries(elsewhere.Path()), std::set<std::string>{"keep"});
  for (const std::string& name : Entries(scratch.Path())) {
    // remove_all deletes the link itself and leaves its target alone.
    std::filesystem::remove_all(scratch.Path() + "/" + name);
  }
}

}  // namespace
