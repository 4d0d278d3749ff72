// The catalogue's one door: texts come back as written today, and the parts
// a sentence names land where its placeholders stand, whatever they hold.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "messages/Said.h"

namespace {

TEST(Said, GivesTheEnglishUnchanged) {
  // The samples include an ampersand, multibyte UTF-8 and a placeholder: Said leaves %1 as it is,
  // and filling it is left to Fill.
  for (const char* english : {"", "Style:", "&Save", "caf\xC3\xA9 \xE2\x80\x9c%1\xE2\x80\x9d", "a\nb\tc"}) {
    EXPECT_EQ(Said(english), english);
  }
}

struct FillCase {
  const char* what;
  std::string text;
  std::vector<std::string> arguments;
  // Strings with their own length rather than C strings, because the last row holds a NUL byte: 3
  // bytes go in and 7 come out.
  std::string filled;
};

// Inserted text is not scanned again, so an argument "%2%%" comes out as it went in. In "%%1" the
// pair becomes one percent sign first, and the 1 left over is plain text.
TEST(Said, FillsPlaceholders) {
  const std::vector<FillCase> cases = {
      {"no placeholder", "Show the version", {}, "Show the version"},
      {"one", "Preview with %1", {"x"}, "Preview with x"},
      {"in another order", "%2 before %1", {"one", "two"}, "two before one"},
      {"the same twice", "%1 and %1", {"a"}, "a and a"},
      {"nine", "%9%1", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}, "91"},
      {"a percent sign", "holds %%, a quote", {}, "holds %, a quote"},
      {"a lone percent sign", "50% done, %", {}, "50% done, %"},
      {"a percent sign before a digit", "%%1", {"x"}, "%1"},
      {"a placeholder with no argument", "%1 and %2", {"a"}, "a and %2"},
      {"zero is no placeholder", "%0", {"a"}, "%0"},
      // What an argument holds is the user's: a path may contain "%1".
      {"an argument holding a placeholder", "%1 then %2", {"%2%%", "b"}, "%2%% then b"},
      {"an empty argument", "[%1]", {""}, "[]"},
      {"bytes that are not text", "in %1.", {std::string("a\0\xFF", 3)}, std::string("in a\0\xFF.", 7)},
  };
  for (const FillCase& row : cases) {
    std::string filled;
    // A braced list has its length fixed when compiled, so a vector cannot be passed on as one,
    // and each argument count in the table needs its own call.
    switch (row.arguments.size()) {
      case 0:
        filled = Fill(row.text, {});
        break;
      case 1:
        filled = Fill(row.text, {row.arguments[0]});
        break;
      case 2:
        filled = Fill(row.text, {row.arguments[0], row.arguments[1]});
        break;
      default:
        // Stops the test before indexing past the end. A new row with three to eight arguments
        // needs a case of its own.
        ASSERT_EQ(row.arguments.size(), 9U) << row.what;
        filled = Fill(row.text, {row.arguments[0], row.arguments[1], row.arguments[2], row.arguments[3],
                                 row.arguments[4], row.arguments[5], row.arguments[6], row.arguments[7],
                                 row.arguments[8]});
    }
    EXPECT_EQ(filled, row.filled) << row.what;
  }
}

}  // namespace
