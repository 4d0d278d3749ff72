#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process/CommandLine.h"

namespace {

struct QuoteCase {
  const char* name;
  std::string value;
  std::string shown;
};

// The shown text follows the Windows rules for one quoted argument: a quote
// inside is preceded by a backslash, and backslashes are doubled only where
// they come before a quote (including the closing one).
TEST(QuoteForDisplay, FollowsTheWindowsQuotingRules) {
  const std::vector<QuoteCase> cases = {
      {"plain", "notes.rst", R"("notes.rst")"},
      {"empty", "", R"("")"},
      {"spaces", "my notes.rst", R"("my notes.rst")"},
      {"quote", R"(a"b)", R"("a\"b")"},
      {"only a quote", R"(")", R"("\"")"},
      {"backslash not before a quote", R"(C:\docs\a.rst)", R"("C:\docs\a.rst")"},
      {"one backslash before a quote", R"(a\"b)", R"("a\\\"b")"},
      {"two backslashes before a quote", R"(a\\"b)", R"("a\\\\\"b")"},
      {"trailing backslash", R"(dir\)", R"("dir\\")"},
      {"two trailing backslashes", R"(dir\\)", R"("dir\\\\")"},
      {"shell characters untouched", "$HOME `id`; *", "\"$HOME `id`; *\""},
      {"newline kept", "a\nb", "\"a\nb\""},
      {"bytes kept", "\xCE\xBA\xFF", "\"\xCE\xBA\xFF\""},
  };
  for (const QuoteCase& c : cases) {
    EXPECT_EQ(QuoteForDisplay(c.value), c.shown) << c.name;
  }
}

TEST(CommandLine, KeepsArgumentsAndRendersTextFromThem) {
  CommandLine command("prog");
  command.Word("-o").Quoted("out \"x\".pdf").Word("--flag").Quoted("");

  const std::vector<std::string> expected = {"prog", "-o", "out \"x\".pdf", "--flag", ""};
  EXPECT_EQ(command.Arguments(), expected);
  EXPECT_EQ(command.Text(), R"(prog -o "out \"x\".pdf" --flag "")");
}

TEST(CommandLine, ProgramAloneIsItsOwnText) {
  const CommandLine command("rst2pdf");
  EXPECT_EQ(command.Arguments(), std::vector<std::string>{"rst2pdf"});
  EXPECT_EQ(command.Text(), "rst2pdf");
}

}  // namespace
