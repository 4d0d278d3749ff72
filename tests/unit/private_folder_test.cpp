// The previews' private folder: made for this user only, gone with its object.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/PrivateFolder.h"
#include "test_files.h"

namespace {

// TMPDIR pointed elsewhere for the test's life.
class TemporaryDirectory {
 public:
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
  bool hadPrevious = false;
};

TEST(PrivateFolder, MadeUnderTmpdirForThisUserOnlyAndRemovedWithItsContents) {
  const ScratchFolder scratch;
  const TemporaryDirectory tmp(scratch.Path());
  std::string path;
  {
    PrivateFolder folder("quorel-preview");
    path = folder.Path();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(std::filesystem::path(path).parent_path(), scratch.Path());
    EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("quorel-preview-", 0), 0u);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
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
  const std::string path = folder.Path();
  folder.Remove();
  EXPECT_TRUE(folder.Path().empty());
  EXPECT_FALSE(std::filesystem::exists(path));
  folder.Remove();
}

TEST(PrivateFolder, TmpdirThatIsNoFolderFallsBackToTmp) {
  const TemporaryDirectory tmp("/nonexistent/quorel");
  const PrivateFolder folder("quorel-private-folder-test");
  EXPECT_EQ(folder.Path().rfind("/tmp/quorel-private-folder-test-", 0), 0u) << folder.Path();
}

}  // namespace
