// Which file a complaint's row may open: the document, or a plain file
// beside it or below it (one it includes), never a program, never a file
// elsewhere, always by an absolute path.
#include "conversion/ComplaintFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "test_files.h"

namespace {

namespace fs = std::filesystem;

TEST(ComplaintFile, OnlyTheDocumentOrAPlainFileItMayIncludeOpens) {
  ScratchFolder scratch("quorel-complaint-file");
  ScratchFolder elsewhere("quorel-complaint-elsewhere");
  const std::string folder = fs::canonical(scratch.Path()).string() + "/received";
  fs::create_directories(folder + "/parts");
  const std::string document = folder + "/doc.rst";
  WriteWhole(document, "Title\n=\n");
  WriteWhole(folder + "/parts/inc.rst", "included\n");
  WriteWhole(folder + "/+:!touch x", "a plain file, oddly named\n");
  WriteWhole(folder + "/run.sh", "#!/bin/sh\n");
  fs::permissions(folder + "/run.sh", fs::perms::owner_exec, fs::perm_options::add);
  WriteWhole(folder + "/payload.exe", "MZ");
  fs::permissions(folder + "/payload.exe", fs::perms::group_exec, fs::perm_options::add);
  ASSERT_EQ(mkfifo((folder + "/fifo.rst").c_str(), 0600), 0);
  WriteWhole(elsewhere.Path() + "/secret.rst", "elsewhere\n");
  fs::create_symlink(elsewhere.Path() + "/secret.rst", folder + "/link.rst");
  fs::create_symlink("doc.rst", folder + "/same.rst");
  WriteWhole(scratch.Path() + "/above.rst", "above\n");

  struct Case {
    std::string named;
    std::string opened;  // "" for nothing
  };
  const Case cases[] = {
      {"", document},  // rst2pdf's own complaints name no file
      {document, document},
      {folder + "/./doc.rst", document},
      {folder + "/same.rst", document},
      {folder + "/parts/inc.rst", folder + "/parts/inc.rst"},
      {folder + "/parts/../parts/inc.rst", folder + "/parts/inc.rst"},
      {folder + "/+:!touch x", folder + "/+:!touch x"},
      {"+:!touch /tmp/X", ""},  // a quoted line read as a message: no such file
      {folder + "/run.sh", ""},
      {folder + "/payload.exe", ""},
      {folder + "/fifo.rst", ""},
      {folder + "/parts", ""},
      {folder + "/link.rst", ""},
      {elsewhere.Path() + "/secret.rst", ""},
      {folder + "/../above.rst", ""},
      {"/bin/sh", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComplaintFileToOpen(c.named, document), c.opened) << c.named;
  }
}

// A document named by a relative path, even one that reads like an option
// or a command, opens by its absolute path.
TEST(ComplaintFile, ARelativeDocumentOpensByItsAbsolutePath) {
  ScratchFolder scratch("quorel-complaint-file");
  const std::string before = fs::current_path().string();
  const std::string here = fs::canonical(scratch.Path()).string();
  fs::current_path(here);
  WriteWhole("+:!touch x.rst", "Title\n=\n");
  WriteWhole("-inc.rst", "included\n");
  EXPECT_EQ(ComplaintFileToOpen("", "+:!touch x.rst"), here + "/+:!touch x.rst");
  EXPECT_EQ(ComplaintFileToOpen("+:!touch x.rst", "+:!touch x.rst"), here + "/+:!touch x.rst");
  EXPECT_EQ(ComplaintFileToOpen("-inc.rst", "+:!touch x.rst"), here + "/-inc.rst");
  fs::current_path(before);
}

}  // namespace
