// The folder watch on Windows, on real files saved as Windows editors save
// them: what reaches the document's name counts, what reaches other names
// does not, and the way to the document is followed when it changes.
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/FileWatch.h"
#include "platform/windows/Utf16.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// Whether the watch reports a change within a second.
bool Reported(FileWatch& watch, FolderChanges& changes) {
  if (!watch.Wait(1000)) {
    return false;
  }
  changes = watch.TakeChanges();
  return true;
}

// All that is reported within a second of the last report.
FolderChanges Gathered(FileWatch& watch) {
  FolderChanges all;
  FolderChanges changes;
  while (Reported(watch, changes)) {
    all.touched = all.touched || changes.touched;
    all.folderGone = all.folderGone || changes.folderGone;
  }
  return all;
}

struct WatchCase {
  const char* name;
  std::function<void(const fs::path& folder)> act;
  bool touched;  // what the watch reports after it
};

// Each step taken in turn under `root`, with what the watch reports after it.
void TakeSteps(FileWatch& watch, const fs::path& root, const std::vector<WatchCase>& steps) {
  for (const WatchCase& step : steps) {
    SCOPED_TRACE(step.name);
    step.act(root);
    const FolderChanges changes = Gathered(watch);
    EXPECT_EQ(changes.touched, step.touched);
    EXPECT_FALSE(changes.folderGone);
  }
}

TEST(FileWatch, SeesWhatEditorsDoToTheNameAndNothingElse) {
  const std::vector<WatchCase> cases = {
      {"written in place", [](const fs::path& f) { Write(f / "doc.rst", "Changed\n=======\n"); }, true},
      {"replaced by a file renamed over it",
       [](const fs::path& f) {
         Write(f / "doc.rst.tmp", "New\n===\n");
         ASSERT_TRUE(MoveFileExW((f / "doc.rst.tmp").c_str(), (f / "doc.rst").c_str(), MOVEFILE_REPLACE_EXISTING));
       },
       true},
      {"removed", [](const fs::path& f) { ASSERT_TRUE(DeleteFileW((f / "doc.rst").c_str())); }, true},
      {"renamed away", [](const fs::path& f) { ASSERT_TRUE(MoveFileW((f / "doc.rst").c_str(), (f / "old.rst").c_str())); },
       true},
      {"written by another spelling of its name", [](const fs::path& f) { Write(f / "DOC.RST", "x"); }, true},
      {"another file written", [](const fs::path& f) { Write(f / "other.rst", "x"); }, false},
      {"a name that only begins alike", [](const fs::path& f) { Write(f / "doc.rst~", "x"); }, false},
      {"a folder made beside it", [](const fs::path& f) { ASSERT_TRUE(CreateDirectoryW((f / "sub").c_str(), nullptr)); },
       false},
  };
  for (const WatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchFolder scratch("quorel-watch-test");
    const fs::path folder = fs::u8path(scratch.Path()) / fs::u8path("notes é 😀");
    ASSERT_TRUE(fs::create_directory(folder));
    Write(folder / "doc.rst", "Title\n=====\n");
    int error = 0;
    const std::unique_ptr<FileWatch> watch = WatchFile(Utf16ToUtf8((folder / "doc.rst").wstring()), error);
    ASSERT_NE(watch, nullptr) << error;
    EXPECT_FALSE(watch->Wait(0)) << "nothing happened yet";
    c.act(folder);
    // An editor's save may come as several reports (the new file written,
    // then renamed): what counts is what they say together.
    const FolderChanges changes = Gathered(*watch);
    EXPECT_EQ(changes.touched, c.touched);
    EXPECT_FALSE(changes.folderGone);
    EXPECT_FALSE(watch->Wait(0)) << "all taken";
  }
}

TEST(FileWatch, TellsWhenItCannotWatch) {
  const ScratchFolder scratch("quorel-watch-test");
  Write(fs::u8path(scratch.Path()) / "file", "x");
  struct Case {
    const char* name;
    std::string path;
    int error;
  };
  const std::vector<Case> cases = {
      {"a missing folder", scratch.Path() + "\\missing\\doc.rst", ENOENT},
      {"a file on the way", scratch.Path() + "/file/doc.rst", ENOTDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int error = 0;
    EXPECT_EQ(WatchFile(c.path, error), nullptr);
    EXPECT_EQ(error, c.error);
  }
}

// The folder and the folders above it: each change on the way to the
// document counts as a change of it, and the document is followed into
// the folder that takes its folder's place.
TEST(FileWatch, FollowsTheWayToTheDocument) {
  const ScratchFolder scratch("quorel-watch-test");
  const fs::path root = fs::u8path(scratch.Path());
  ASSERT_TRUE(fs::create_directories(root / "above" / "documents"));
  Write(root / "above" / "documents" / "doc.rst", "First\n=====\n");
  int error = 0;
  const std::unique_ptr<FileWatch> watch = WatchFile(scratch.Path() + "/above/documents/doc.rst", error);
  ASSERT_NE(watch, nullptr) << error;
  const std::vector<WatchCase> steps = {
      {"the document's folder renamed away",
       [](const fs::path& r) { fs::rename(r / "above" / "documents", r / "above" / "gone"); }, true},
      {"a file saved where it went", [](const fs::path& r) { Write(r / "above" / "gone" / "doc.rst", "x"); }, false},
      {"the folder made again", [](const fs::path& r) { fs::create_directory(r / "above" / "documents"); }, true},
      {"the document saved in it", [](const fs::path& r) { Write(r / "above" / "documents" / "doc.rst", "x"); },
       true},
      {"the folder above renamed away", [](const fs::path& r) { fs::rename(r / "above", r / "elsewhere"); }, true},
      {"the document saved where that went",
       [](const fs::path& r) { Write(r / "elsewhere" / "documents" / "doc.rst", "y"); }, false},
      {"the folder above renamed back", [](const fs::path& r) { fs::rename(r / "elsewhere", r / "above"); }, true},
      {"the document saved there again", [](const fs::path& r) { Write(r / "above" / "documents" / "doc.rst", "z"); },
       true},
      {"the document and its folder removed", [](const fs::path& r) { fs::remove_all(r / "above" / "documents"); },
       true},
      {"the folder made once more, with the document",
       [](const fs::path& r) {
         fs::create_directory(r / "above" / "documents");
         Write(r / "above" / "documents" / "doc.rst", "again");
       },
       true},
      {"the document saved", [](const fs::path& r) { Write(r / "above" / "documents" / "doc.rst", "last"); }, true},
  };
  TakeSteps(*watch, root, steps);
}

// Windows' links where Windows makes them; under wine, which makes none,
// those the caller made (with_unix_links.sh), named by QUOREL_LINKS. Empty
// when there are none.
fs::path LinkedDocuments(const fs::path& scratch) {
  const char* const given = std::getenv("QUOREL_LINKS");
  if (given != nullptr) {
    return fs::u8path(given);
  }
  for (const char* folder : {"docs", "real", "other"}) {
    fs::create_directory(scratch / folder);
  }
  Write(scratch / "real" / "doc.rst", "Real\n====\n");
  Write(scratch / "other" / "doc.rst", "Other\n=====\n");
  for (const auto& [link, target] : {std::pair{"link.rst", "real"}, std::pair{"spare.rst", "other"}}) {
    const fs::path made = scratch / "docs" / link;
    CreateSymbolicLinkW(made.c_str(), (fs::path("..") / target / "doc.rst").c_str(),
                        SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    if (GetFileAttributesW(made.c_str()) == INVALID_FILE_ATTRIBUTES) {
      return fs::path();
    }
  }
  return scratch;
}

// A document that is a link is followed to the file it leads to: a save
// there is a save of the document, and so is the link pointed elsewhere.
TEST(FileWatch, FollowsALinkedDocumentToItsTarget) {
  const ScratchFolder scratch("quorel-watch-test");
  const fs::path root = LinkedDocuments(fs::u8path(scratch.Path()));
  if (root.empty()) {
    GTEST_SKIP() << "no symbolic links made here";
  }
  int error = 0;
  const std::unique_ptr<FileWatch> watch = WatchFile(Utf16ToUtf8((root / "docs" / "link.rst").wstring()), error);
  ASSERT_NE(watch, nullptr) << error;
  std::vector<WatchCase> steps = {
      {"the target saved", [](const fs::path& r) { Write(r / "real" / "doc.rst", "Saved\n=====\n"); }, true},
      {"a file beside the target written", [](const fs::path& r) { Write(r / "real" / "notes.rst", "x"); }, false},
      {"the target replaced by a file renamed over it",
       [](const fs::path& r) {
         Write(r / "real" / "doc.rst.tmp", "New\n===\n");
         ASSERT_TRUE(MoveFileExW((r / "real" / "doc.rst.tmp").c_str(), (r / "real" / "doc.rst").c_str(),
                                 MOVEFILE_REPLACE_EXISTING));
       },
       true},
      {"the target saved again", [](const fs::path& r) { Write(r / "real" / "doc.rst", "Again\n=====\n"); }, true},
  };
  // Wine renames and removes what a link leads to, not the link: only
  // Windows' own links can be pointed elsewhere from here.
  if (std::getenv("QUOREL_LINKS") == nullptr) {
    steps.push_back({"the link pointed elsewhere",
                     [](const fs::path& r) {
                       ASSERT_TRUE(MoveFileExW((r / "docs" / "spare.rst").c_str(), (r / "docs" / "link.rst").c_str(),
                                               MOVEFILE_REPLACE_EXISTING));
                     },
                     true});
    steps.push_back(
        {"the new target saved", [](const fs::path& r) { Write(r / "other" / "doc.rst", "New\n===\n"); }, true});
    steps.push_back(
        {"the old target saved", [](const fs::path& r) { Write(r / "real" / "doc.rst", "Old\n===\n"); }, false});
  }
  TakeSteps(*watch, root, steps);
}

// A file written through a link is written where the link leads, with the
// temporary file beside it there, so that the link stays a link.
TEST(LinkedFiles, AreWrittenWhereTheyLead) {
  const ScratchFolder scratch("quorel-linked-write-test");
  const fs::path root = LinkedDocuments(fs::u8path(scratch.Path()));
  if (root.empty()) {
    GTEST_SKIP() << "no symbolic links made here";
  }
  const std::string link = Utf16ToUtf8((root / "docs" / "link.rst").wstring());
  const std::string before = ReadWhole(Utf16ToUtf8((root / "real" / "doc.rst").wstring()));
  // The links' folder may be shared with the watch's test, which leaves a
  // file of its own beside the target: nothing is to be added to what is there.
  const std::set<std::string> beside = Entries(Utf16ToUtf8((root / "real").wstring()));
  std::string kept;
  ASSERT_TRUE(KeepCopy(link, Utf16ToUtf8((root / "kept.rst").wstring()), kept).Ok());
  ASSERT_TRUE(WriteFileAtomically(link, "Saved\n=====\n").Ok());
  EXPECT_EQ(ReadWhole(Utf16ToUtf8((root / "real" / "doc.rst").wstring())), "Saved\n=====\n");
  EXPECT_EQ(ReadWhole(kept), before);
  EXPECT_EQ(Entries(Utf16ToUtf8((root / "real").wstring())), beside);
  EXPECT_EQ(Entries(Utf16ToUtf8((root / "docs").wstring())), (std::set<std::string>{"link.rst", "spare.rst"}));
  if (std::getenv("QUOREL_LINKS") == nullptr) {
    const DWORD attributes = GetFileAttributesW((root / "docs" / "link.rst").c_str());
    EXPECT_NE(attributes & FILE_ATTRIBUTE_REPARSE_POINT, 0U) << "still a link";
  } else {
    fs::remove(root / "kept.rst");  // the caller's folder
  }
}

}  // namespace
