// Loading config.xml: which entries and variables a settings file gives the
// store, and what it reports on the way.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "config/FileConfigStore.h"
#include "settings_said.h"

namespace {

using Kind = SettingsProblem::Kind;

struct Problem {
  Kind kind;
  int count;
  bool operator==(const Problem& other) const { return kind == other.kind && count == other.count; }
};

[[maybe_unused]] void PrintTo(const Problem& problem, std::ostream* out) {
  *out << static_cast<int>(problem.kind) << " x" << problem.count;
}

struct LoadCase {
  const char* fixture;
  FileVariables expected;
  std::vector<Problem> problems;
};

const std::vector<LoadCase>& LoadCases() {
  static const std::vector<LoadCase> cases = {
      // A later entry for a path replaces the earlier one whole, and a later
      // variable of the same name replaces the earlier value.
      {"later_entries_replace.xml",
       {{"a.rst", {{"pdf.style", "second.json"}}}, {"b.rst", {{"pdf.style", "two.json"}}}},
       {}},
      {"later_filename_replaces.xml", {{"second.rst", {{"pdf.style", "p.json"}}}}, {}},
      {"var_without_value.xml", {{"a.rst", {{"pdf.style", ""}, {"html.style", ""}}}}, {}},
      {"var_without_name.xml", {{"a.rst", {{"pdf.style", "kept.json"}}}}, {{Kind::VarWithoutName, 2}}},
      {"file_config_without_filename.xml", {{"kept.rst", {{"pdf.style", "kept.json"}}}}, {{Kind::EntryWithoutPath, 2}}},
      {"wrong_root.xml", {}, {{Kind::NotSettings, 0}}},
      {"names_are_case_sensitive.xml",
       {{"a.rst", {{"html.style", ""}, {"PDF.style", "upper.json"}}},
        {"A.rst", {{"pdf.style", "other document.json"}}}},
       {{Kind::VarWithoutName, 1}}},
      {"comments_whitespace_unknown.xml", {{"a.rst", {{"pdf.style", "spaced.json"}}}}, {}},
      {"cdata_and_escapes.xml",
       {{"a & b <c>.rst", {{"pdf.style", "<&>\"'.json"}}},
        {"d & e \xC3\xA9.rst", {{"html.style", "line\nbreak\ttab\rcr.css"}}},
        {"caf\xC3\xA9/\xC3\xB1" "and\xC3\xBA \xE2\x82\xAC.rst", {{"pdf.style", "\xE6\x97\xA5\xE6\x9C\xAC.json"}}}},
       {}},
      // What Save writes for such paths must read back as the same path.
      {"whitespace_paths.xml", {{"   ", {}}, {" lead and trail.rst ", {}}, {"\nnew\tline.rst\n", {}}}, {}},
      {"entry_without_vars.xml", {{"bare.rst", {}}}, {}},
      // A file that is not usable leaves the store empty, and is reported.
      {"unparseable.xml", {}, {{Kind::Malformed, 0}}},
      {"empty.xml", {}, {{Kind::Malformed, 0}}},
      {"no such file.xml", {}, {}},
      // A folder where the file should be.
      {".", {}, {}},
  };
  return cases;
}

[[maybe_unused]] void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.fixture; }

class SettingsLoad : public testing::TestWithParam<LoadCase> {};

TEST_P(SettingsLoad, GivesTheStoreItsEntries) {
  const LoadCase& loadCase = GetParam();
  const FileConfigStore store(std::string(QUOREL_FIXTURES) + "/settings/" + loadCase.fixture);

  EXPECT_EQ(store.Variables(), loadCase.expected);
  std::vector<Problem> problems;
  for (const SettingsProblem& problem : store.LoadProblems()) {
    problems.push_back({problem.kind, problem.count});
  }
  EXPECT_EQ(problems, loadCase.problems);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SettingsLoad, testing::ValuesIn(LoadCases()),
                         [](const testing::TestParamInfo<LoadCase>& info) {
                           std::string name = std::to_string(info.index) + "_";
                           for (const char c : std::string(info.param.fixture)) {
                             name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
                           }
                           return name;
                         });

}  // namespace
