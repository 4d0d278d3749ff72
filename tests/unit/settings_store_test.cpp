// The in-memory store: lookups, recording, and the one refusal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/FileConfigStore.h"
#include "settings_said.h"
#include "test_files.h"

namespace {

// A store whose file does not exist; Save writes it in a folder of the test's own.
class SettingsStore : public testing::Test {
 protected:
  // Declared before the store, whose path is built from it, and so also removed after the store is
  // gone.
  ScratchFolder folder{"quorel-store"};
  FileConfigStore store{folder.Path() + "/no such file.xml"};
};

// A first start has no settings file yet, so its absence must not be reported as a load problem.
TEST_F(SettingsStore, AMissingFileIsAnEmptyStoreAndNoProblem) {
  EXPECT_FALSE(std::filesystem::exists(store.Path()));
  EXPECT_TRUE(store.Variables().empty());
  EXPECT_TRUE(store.LoadProblems().empty());
}

// Asks once for an unknown document and once for a variable that a known document lacks. The final
// comparison would show an entry that either lookup had inserted.
TEST_F(SettingsStore, LookupOfUnknownDocumentIsEmptyAndAddsNothing) {
  EXPECT_EQ(store.GetVar("never.rst", "pdf.style"), "");
  Set(store, "known.rst", "pdf.style", "a.json");
  EXPECT_EQ(store.GetVar("known.rst", "html.style"), "");
  EXPECT_EQ(store.Variables(), (FileVariables{{"known.rst", {{"pdf.style", "a.json"}}}}));
}

// GetVar gives "" both for an empty value and for a missing one, so the kept html.style can be
// seen only by comparing the whole store.
TEST_F(SettingsStore, LaterValueReplacesEarlierAndEmptyValueIsKept) {
  Set(store, "a.rst", "pdf.style", "first.json");
  Set(store, "a.rst", "pdf.style", "second.json");
  Set(store, "a.rst", "html.style", "");
  EXPECT_EQ(store.GetVar("a.rst", "pdf.style"), "second.json");
  EXPECT_EQ(store.Variables(), (FileVariables{{"a.rst", {{"html.style", ""}, {"pdf.style", "second.json"}}}}));
}

// Case, a leading "./" and a byte that is not valid UTF-8 each make a separate entry. All four are
// recorded before the first lookup, so a merged pair would show as a wrong value or a smaller
// count.
TEST_F(SettingsStore, PathsAreKeptByteForByte) {
  Set(store, "Notes.rst", "pdf.style", "upper.json");
  Set(store, "notes.rst", "pdf.style", "lower.json");
  Set(store, "./notes.rst", "pdf.style", "dotted.json");
  Set(store, "caf\xE9.rst", "pdf.style", "latin1.json");
  EXPECT_EQ(store.GetVar("Notes.rst", "pdf.style"), "upper.json");
  EXPECT_EQ(store.GetVar("notes.rst", "pdf.style"), "lower.json");
  EXPECT_EQ(store.GetVar("./notes.rst", "pdf.style"), "dotted.json");
  EXPECT_EQ(store.GetVar("caf\xE9.rst", "pdf.style"), "latin1.json");
#ifdef _WIN32
  // Windows ignores case: the first entry naming the file, in the order
  // of paths, answers.
  EXPECT_EQ(store.GetVar("NOTES.rst", "pdf.style"), "dotted.json");
#else
  EXPECT_EQ(store.GetVar("NOTES.rst", "pdf.style"), "");
#endif
  EXPECT_EQ(store.Variables().size(), 4U);
}

// SetVar hands back a problem when it refuses. The second call shows that the refusal is repeated
// and not reported only once.
TEST_F(SettingsStore, EmptyDocumentPathIsRefusedEachTime) {
  const auto pdf = store.SetVar("", "pdf.style", "a.json");
  const auto html = store.SetVar("", "html.style", "a.css");
  // Both must hold a value before they are dereferenced below; reading an empty optional is
  // undefined behaviour.
  ASSERT_TRUE(pdf.has_value());
  ASSERT_TRUE(html.has_value());
  EXPECT_EQ(Said({*pdf, *html}), (std::vector<std::string>{"error: bad rst file", "error: bad rst file"}));
  EXPECT_TRUE(store.Variables().empty());
  // A refusal is no reason for Save to fail, and the file read back holds no entry with an empty
  // path.
  EXPECT_TRUE(store.Save().empty());
  EXPECT_TRUE(FileConfigStore(store.Path()).Variables().empty());
}

// A pair of spellings and whether they name one file. Rows under _WIN32 differ because case and
// slashes are treated differently there.
struct SpellingCase {
  const char* what;
  std::string recorded;  // the path the style was saved for
  std::string asked;     // the path given now
  bool same;             // whether it finds that style
};

TEST_F(SettingsStore, ADocumentIsFoundUnderAnotherSpellingOfItsPath) {
  // Relative paths are meant from the current folder, so the absolute spellings in the table are
  // built from it.
  const std::string here = std::filesystem::current_path().string();
  const std::string sep(1, std::filesystem::path::preferred_separator);
  const std::vector<SpellingCase> cases = {
      {"relative, then absolute", "a.rst", here + sep + "a.rst", true},
      {"absolute, then relative", here + sep + "a.rst", "a.rst", true},
      {"absolute, then dotted", here + sep + "a.rst", "." + sep + "a.rst", true},
      {"through its folder's parent", "sub" + sep + "a.rst", "sub" + sep + ".." + sep + "sub" + sep + "a.rst", true},
      {"another file", "a.rst", "b.rst", false},
      {"another folder", "sub" + sep + "a.rst", "a.rst", false},
#ifdef _WIN32
      {"another case", "C:\\Docs\\A.rst", "c:\\docs\\a.RST", true},
      {"forward slashes", "C:\\Docs\\A.rst", "C:/Docs/A.rst", true},
#else
      {"another case", here + "/A.rst", here + "/a.rst", false},
#endif
  };
  for (const SpellingCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new store for each case, so that entries of earlier rows cannot answer. Its file is never
    // written.
    FileConfigStore spellings(folder.Path() + "/none.xml");
    Set(spellings, c.recorded, "pdf.style", "chosen.json");
    EXPECT_EQ(spellings.GetVar(c.asked, "pdf.style"), c.same ? "chosen.json" : "");
    // Recorded under the spelling given: the other entry stays as it was.
    Set(spellings, c.asked, "pdf.style", "new.json");
    // Had the second Set changed the entry found through the other spelling, this would read
    // new.json.
    EXPECT_EQ(spellings.GetVar(c.recorded, "pdf.style"), "chosen.json");
    EXPECT_EQ(spellings.GetVar(c.asked, "pdf.style"), "new.json");
  }
}

// Both entries name the same file. The absolute path starts with a character that sorts before
// "a", so taking the first match in path order would give absolute.json for "a.rst".
TEST_F(SettingsStore, TheExactSpellingAnswersBeforeAnyOther) {
  const std::string here = std::filesystem::current_path().string();
  const std::string sep(1, std::filesystem::path::preferred_separator);
  Set(store, here + sep + "a.rst", "pdf.style", "absolute.json");
  Set(store, "a.rst", "pdf.style", "relative.json");
  Set(store, "a.rst", "html.style", "relative.css");
  EXPECT_EQ(store.GetVar("a.rst", "pdf.style"), "relative.json");
  EXPECT_EQ(store.GetVar(here + sep + "a.rst", "pdf.style"), "absolute.json");
  // A variable the exact entry lacks comes from the same file's other entry.
  EXPECT_EQ(store.GetVar(here + sep + "a.rst", "html.style"), "relative.css");
}

}  // namespace
