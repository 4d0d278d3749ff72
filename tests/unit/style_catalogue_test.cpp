/*
 * Builds small installation trees on disk and checks which style names ListStyles returns for a
 * kind and an extension, and in which order. A table describes each tree as files and folder
 * links; the first test creates it in a fresh installation, lists it and compares the whole
 * vector, so order and duplicates count. The second test takes away the folder's permissions and
 * expects an empty list, not an error.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "conversion/StyleCatalogue.h"
#include "installation.h"

namespace fs = std::filesystem;

namespace {

// One installation tree and the listing it must give. The kind names the folder under styles, the
// extension is given without its dot, and expected holds bare file names in walking order.
struct CatalogueCase {
  const char* name;
  std::vector<std::string> files;                           // relative to the installation folder
  std::vector<std::pair<std::string, std::string>> links;  // folder symlink -> its target
  const char* kind;
  const char* extension;
  std::vector<std::string> expected;
};

// Each folder holds at most one matching file and one sub-folder, so that the
// file system's order within a folder does not matter.
const std::vector<CatalogueCase> kCases = {
    {"sub-folders are walked before the folder's own files",
     {"styles/pdf/top.json", "styles/pdf/sub/middle.json", "styles/pdf/sub/deeper/bottom.json"},
     {},
     "pdf",
     "json",
     {"bottom.json", "middle.json", "top.json"}},
    {"hidden files and hidden folders are listed",
     {"styles/pdf/.hidden.json", "styles/pdf/.secret/inner.json"},
     {},
     "pdf",
     "json",
     {"inner.json", ".hidden.json"}},
    {"other extensions are left out",
     {"styles/pdf/readme.txt", "styles/pdf/old.json.bak", "styles/pdf/jsonless", "styles/pdf/kept.json"},
     {},
     "pdf",
     "json",
     {"kept.json"}},
    {"the HTML template is never listed",
     {"styles/html/template.txt", "styles/html/plain.css"},
     {},
     "html",
     "css",
     {"plain.css"}},
    {"each kind reads its own folder only",
     {"styles/pdf/a.json", "styles/html/b.css", "styles/html/stray.json"},
     {},
     "html",
     "css",
     {"b.css"}},
    {"one name in two sub-folders is listed twice",
     {"styles/pdf/one/same.json", "styles/pdf/two/same.json"},
     {},
     "pdf",
     "json",
     {"same.json", "same.json"}},
    {"names that are not UTF-8 come back byte for byte",
     {"styles/pdf/caf\xe9.json"},
     {},
     "pdf",
     "json",
     {"caf\xe9.json"}},
    {"a missing style folder gives an empty list", {"styles/html/plain.css"}, {}, "pdf", "json", {}},
    {"a file where the folder should be gives an empty list", {"styles/pdf"}, {}, "pdf", "json", {}},
    {"symlinks back up the tree end the walk and list each file once",
     {"styles/pdf/top.json", "styles/pdf/sub/inner.json"},
     {{"styles/pdf/sub/up", ".."}, {"styles/pdf/here", "."}, {"styles/pdf/again", "."}},
     "pdf",
     "json",
     {"inner.json", "top.json"}},
};

TEST(ListStyles, FolderTrees) {
  for (const CatalogueCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so that files of an earlier tree cannot show up in the next
    // listing.
    const Installation exeDir;
    ASSERT_FALSE(exeDir.path.empty());
    for (const std::string& file : c.files) {
      exeDir.AddFile(file);
    }
    // Links come after the files, whose folders they lie in. "styles/pdf/sub/up" pointing to ".."
    // leads back to styles/pdf, so a walk that followed links blindly would meet top.json again
    // and again.
    for (const auto& [link, target] : c.links) {
      exeDir.AddLink(link, target);
    }
    EXPECT_EQ(ListStyles(c.kind, c.extension, exeDir.path), c.expected);
  }
}

TEST(ListStyles, UnreadableFolderGivesEmptyList) {
  // Root reads a folder whatever its permissions, so the empty list could not be expected there.
  if (geteuid() == 0) {
    GTEST_SKIP() << "permissions do not stop root";
  }
  const Installation exeDir;
  // Added while the folder can still be written to; once the permissions are gone, nothing could
  // be created in it.
  exeDir.AddFile("styles/pdf/locked.json");
  fs::permissions(fs::path(exeDir.path) / "styles/pdf", fs::perms::none);
  EXPECT_TRUE(ListStyles("pdf", "json", exeDir.path).empty());
}

}  // namespace
