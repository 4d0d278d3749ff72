// Byte strings through the toolkit's strings and back: nothing lost, nothing changed.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/StringBytes.h"
#include "platform/Utf8Sequence.h"

namespace {

struct BytesCase {
  const char* what;
  std::string bytes;
  bool validUtf8;
};

// Malformed rows must still survive the round trip; validUtf8 says only how they are classified.
// The NUL row gives its length, 3, because a plain literal would end at the zero and leave "a".
const std::vector<BytesCase> kCases = {
    {"empty", "", true},
    {"ascii with controls", "a b\t\n\r~\x7F", true},
    {"embedded NUL", std::string("a\0b", 3), true},
    {"two-byte UTF-8", "caf\xC3\xA9.rst", true},
    {"three- and four-byte UTF-8", "\xE2\x82\xAC \xE6\x97\xA5 \xF0\x9F\x98\x80", true},
    {"Latin-1 byte", "caf\xE9.rst", false},
    {"every high byte alone", "\x80\xBF\xC0\xC1\xF5\xFF", false},
    {"overlong slash", "\xC0\xAF", false},
    {"encoded surrogate", "\xED\xA0\x80", false},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
    {"truncated sequence at the end", "ab\xE2\x82", false},
    {"truncated sequence before ASCII", "\xE2\x82z", false},
    // The escape characters themselves, written as UTF-8 by someone else, are not ours to decode.
    {"encoded escape range", "\xED\xB3\xA9", false},
};

// GoogleTest finds this by argument-dependent lookup and prints the row's description instead of a
// raw dump of the struct's bytes.
[[maybe_unused]] void PrintTo(const BytesCase& c, std::ostream* out) { *out << c.what; }

class StringBytes : public testing::TestWithParam<BytesCase> {};

TEST_P(StringBytes, RoundTripsByteForByte) {
  const BytesCase& c = GetParam();
  const wxString text = ToWx(c.bytes);
  EXPECT_EQ(ToBytes(text), c.bytes);
  EXPECT_EQ(IsValidUtf8(c.bytes), c.validUtf8);
  if (c.validUtf8) {
    // Valid UTF-8 becomes the characters it encodes, so widgets show it as text.
    EXPECT_EQ(text, wxString::FromUTF8(c.bytes.data(), c.bytes.size()));
  }
}

// Tests are named by index because GoogleTest allows only letters, digits and underscores in
// names, and the descriptions hold spaces and hyphens.
INSTANTIATE_TEST_SUITE_P(Bytes, StringBytes, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<BytesCase>& info) { return std::to_string(info.index); });

// Display text is one-way: each stray byte, \xE9 and \xFF, turns into U+FFFD (EF BF BD), while the
// valid C3 A9 between them stays.
TEST(StringBytesText, DisplayTextReplacesWhatIsNotUtf8) {
  EXPECT_EQ(ToDisplayText("caf\xE9 \xC3\xA9\xFF"), wxString::FromUTF8("caf\xEF\xBF\xBD \xC3\xA9\xEF\xBF\xBD"));
  EXPECT_EQ(ToDisplayText("caf\xC3\xA9.rst"), ToWx("caf\xC3\xA9.rst"));
}

TEST(StringBytesText, ToolkitTextBecomesUtf8) {
  // The literal is split after \xB1 because the "a" of "and" would otherwise be read as another
  // hex digit of the escape.
  EXPECT_EQ(ToBytes(wxString::FromUTF8("\xC3\xB1" "and\xC3\xBA \xF0\x9F\x98\x80")), "\xC3\xB1" "and\xC3\xBA \xF0\x9F\x98\x80");
  // An undecodable byte takes exactly one character: three letters and \xE9 make 4.
  EXPECT_EQ(ToWx("caf\xE9").length(), 4U);
}

}  // namespace
