// Text between Quorel's UTF-8 and Windows' UTF-16: names come back exactly,
// Windows' own conversion agrees wherever the text is valid, and a file
// named beyond ASCII is found again by the converted name.
#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/windows/Utf16.h"

namespace {

const wchar_t kHighSurrogate = static_cast<wchar_t>(0xD83D);
const wchar_t kLowSurrogate = static_cast<wchar_t>(0xDE00);

// `valid` is false where `units` holds an unpaired surrogate. Such text has no well-formed UTF-8,
// so the comparison with Windows' strict conversion leaves it out.
struct Utf16Case {
  const char* what;
  std::wstring units;
  std::string bytes;
  bool valid;
};

// A lone surrogate is expected as the three bytes its bare value would take: 0xD83D gives ED A0 BD
// and 0xDE00 gives ED B8 80. Literals are split before "b" because a hex escape would take the b
// as another digit, and the embedded NUL needs its length of 3 given or the string would end at
// "a".
const std::vector<Utf16Case> kCases = {
    {"empty", L"", "", true},
    {"ASCII path", L"C:\\docs\\notes.rst", "C:\\docs\\notes.rst", true},
    {"embedded NUL", std::wstring(L"a\0b", 3), std::string("a\0b", 3), true},
    {"two- and three-byte", L"caf\u00e9 \u65e5\u672c", "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", true},
    {"surrogate pair", L"\U0001F600.rst", "\xF0\x9F\x98\x80.rst", true},
    {"highest code points", L"\uFFFF\U0010FFFF", "\xEF\xBF\xBF\xF4\x8F\xBF\xBF", true},
    {"lone high surrogate", std::wstring(L"a") + kHighSurrogate + L"b", "a\xED\xA0\xBD" "b", false},
    {"lone low surrogate", std::wstring(1, kLowSurrogate) + L"b", "\xED\xB8\x80" "b", false},
    {"reversed pair", std::wstring{kLowSurrogate, kHighSurrogate}, "\xED\xB8\x80\xED\xA0\xBD", false},
    {"high surrogate at the end", std::wstring(L"x") + kHighSurrogate, "x\xED\xA0\xBD", false},
};

// GoogleTest finds this by argument type and names a failing case by its label.
[[maybe_unused]] void PrintTo(const Utf16Case& c, std::ostream* out) { *out << c.what; }

class Utf16 : public testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16, ConvertsBothWaysExactly) {
  const Utf16Case& c = GetParam();
  EXPECT_EQ(Utf16ToUtf8(c.units), c.bytes);
  EXPECT_EQ(Utf8ToUtf16(c.bytes), c.units);
}

INSTANTIATE_TEST_SUITE_P(Table, Utf16, testing::ValuesIn(kCases));

TEST(Utf16WithWindows, AgreesWhereTheTextIsValid) {
  for (const Utf16Case& c : kCases) {
    // An empty text is skipped too: given a length of 0, the Windows calls return 0, just as they
    // do on failure.
    if (!c.valid || c.units.empty()) {
      continue;
    }
    SCOPED_TRACE(c.what);
    const int units = static_cast<int>(c.units.size());
    // Four bytes a unit is always enough: a single unit takes at most three, and a pair takes four
    // for its two units.
    std::string bytes(static_cast<std::size_t>(units) * 4, '\0');
    // The length is passed rather than -1, so an embedded NUL is converted like any other unit and
    // no terminator is counted.
    const int byteCount = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, c.units.data(), units, bytes.data(),
                                              static_cast<int>(bytes.size()), nullptr, nullptr);
    ASSERT_GT(byteCount, 0);
    bytes.resize(static_cast<std::size_t>(byteCount));
    EXPECT_EQ(Utf16ToUtf8(c.units), bytes);

    // UTF-16 never needs more units than UTF-8 has bytes; the four bytes of U+1F600 become two
    // units.
    std::wstring back(bytes.size(), L'\0');
    const int unitCount = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                              static_cast<int>(bytes.size()), back.data(),
                                              static_cast<int>(back.size()));
    ASSERT_GT(unitCount, 0);
    back.resize(static_cast<std::size_t>(unitCount));
    EXPECT_EQ(Utf8ToUtf16(bytes), back);
  }
}

// Checked in one direction only: once a byte has become U+FFFD, its value cannot be recovered.
struct DamagedCase {
  const char* what;
  std::string bytes;
  std::wstring units;
};

// Each byte that starts no valid sequence reads as one U+FFFD, and reading
// goes on with the next byte.
const std::vector<DamagedCase> kDamaged = {
    {"Latin-1 byte", "caf\xE9.rst", L"caf\uFFFD.rst"},
    {"stray continuation bytes", "\x80\xBF", L"\uFFFD\uFFFD"},
    {"bytes never in UTF-8", "\xC0\xC1\xF5\xFF", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"overlong slash", "\xC0\xAF", L"\uFFFD\uFFFD"},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"truncated at the end", "ab\xE2\x82", L"ab\uFFFD\uFFFD"},
    {"truncated before ASCII", "\xE2\x82z", L"\uFFFD\uFFFDz"},
};

[[maybe_unused]] void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.what; }

class Utf16Damaged : public testing::TestWithParam<DamagedCase> {};

TEST_P(Utf16Damaged, ReadsEachBadByteAsAReplacementCharacter) {
  const DamagedCase& c = GetParam();
  EXPECT_EQ(Utf8ToUtf16(c.bytes), c.units);
}

INSTANTIATE_TEST_SUITE_P(Table, Utf16Damaged, testing::ValuesIn(kDamaged));

// ED A0 BD reads as 0xD83D and ED B8 80 as 0xDE00, which side by side are the same units that F0
// 9F 98 80 gives.
TEST(Utf16Halves, SurrogatePairWrittenAsTwoHalvesReadsAsThePair) {
  // Not what Utf16ToUtf8 writes, but it names the same file.
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\xBD\xED\xB8\x80"), std::wstring({kHighSurrogate, kLowSurrogate}));
}

TEST(Utf16WithWindows, AFileNamedBeyondAsciiIsFoundByItsConvertedName) {
  std::wstring temp(MAX_PATH + 1, L'\0');
  // On success the result is the length without the terminator, so this cuts the slack; on failure
  // it is 0 and the next check stops the test.
  temp.resize(GetTempPathW(static_cast<DWORD>(temp.size()), temp.data()));
  ASSERT_FALSE(temp.empty());
  // The temporary path already ends in a backslash. The process id keeps runs at the same time
  // apart.
  const std::wstring folder = temp + L"quorel utf16 \u00e9\u65e5 " + std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::wstring name = L"caf\u00e9 \u65e5\u672c \U0001F600.rst";
  const HANDLE created = CreateFileW((folder + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(created, INVALID_HANDLE_VALUE);
  // Opened with no sharing, the file could not be deleted below while this handle stayed open.
  CloseHandle(created);

  // The name as the folder listing gives it, through UTF-8 and back.
  WIN32_FIND_DATAW found{};
  // The folder is new and holds one file, so the first match is that file.
  const HANDLE search = FindFirstFileW((folder + L"\\*.rst").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  FindClose(search);
  const std::string utf8 = Utf16ToUtf8(folder + L"\\" + found.cFileName);
  const std::wstring back = Utf8ToUtf16(utf8);
  EXPECT_NE(GetFileAttributesW(back.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(std::wstring(found.cFileName), name);

  // Deleting by the converted name also proves it reaches the file, and the folder must be empty
  // before it can be removed.
  EXPECT_TRUE(DeleteFileW(back.c_str()));
  EXPECT_TRUE(RemoveDirectoryW(folder.c_str()));
}

}  // namespace
