// Argument vectors through a real Windows command line and back: split by
// CommandLineToArgvW, and by the C runtime of a program started with it,
// every argument arrives whole and unchanged.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/windows/CommandLineQuoting.h"

namespace {

// One row of the table below. `arguments` is both what goes into BuildCommandLine and what must
// come back out, so a new case needs no separate expected value.
struct QuotingCase {
  const char* what;
  std::vector<std::wstring> arguments;
};

const std::vector<QuotingCase> kCases = {
    {"plain words", {L"--pdf", L"notes.rst"}},
    {"no arguments", {}},
    {"spaces and tabs", {L"my notes.rst", L"a\tb", L" leading", L"trailing ", L"  "}},
    {"empty arguments", {L"", L"between", L""}},
    {"quotes", {L"\"", L"say \"hi\"", L"\"\"", L"a\"b", L"\"quoted\""}},
    {"backslashes before quotes", {L"\\\"", L"a\\\\\"b", L"\\\\\\\"", L"x \\\" y"}},
    {"trailing backslashes", {L"C:\\docs\\", L"C:\\my docs\\", L"C:\\my docs\\\\", L"\\", L"\\\\"}},
    {"backslashes inside", {L"C:\\Program Files\\Quorel\\a.rst", L"\\\\server\\share\\a b.rst", L"a\\b"}},
    {"non-ASCII", {L"caf\u00e9.rst", L"\u65e5\u672c \u8a9e.rst", L"\U0001F600 smile.rst", L"\u00a0nbsp"}},
    {"lone surrogates", {std::wstring(1, static_cast<wchar_t>(0xD800)) + L" x", std::wstring(1, static_cast<wchar_t>(0xDFFF))}},
    {"shell characters", {L"a&b|c<d>e^f", L"%PATH% !x!", L"(x) ;,= 'y'"}},
    {"newline and vertical tab", {L"a\nb", L"c\vd", L"\r"}},
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so a failure
// shows the row's label.
[[maybe_unused]] void PrintTo(const QuotingCase& c, std::ostream* out) { *out << c.what; }

// Keeps the trailing separator, so a file name can be appended directly. Without a separator,
// find_last_of gives npos, adding 1 wraps to 0, and the result is empty.
std::wstring Folder(const std::wstring& path) { return path.substr(0, path.find_last_of(L"\\/") + 1); }

std::wstring OwnFolder() {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  return Folder(path);
}

std::string Hex(const std::wstring& text) {
  std::string out;
  for (const wchar_t c : text) {
    char unit[8];
    std::snprintf(unit, sizeof unit, "%04x", static_cast<unsigned>(c));
    out += unit;
  }
  return out;
}

// What the echo program printed, with the runtime's carriage returns removed.
std::optional<std::string> RunEcho(const std::wstring& program, std::wstring commandLine) {
  // TRUE makes both pipe ends inheritable; the child needs the write end as its standard output.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
    return std::nullopt;
  }
  // The read end stays with this process: the child has no use for an inherited copy.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line's buffer, which is why `commandLine` is taken
  // by value. Passing the program separately means the executable isn't searched for in the
  // command line.
  const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  // Must come before the reading: as long as this process holds a write end, ReadFile never sees
  // the end of the pipe and the loop below would hang.
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    return std::nullopt;
  }
  std::string output;
  char buffer[4096];
  DWORD count = 0;
  // Reads to the end before waiting for the process. The other way round, a child that filled the
  // pipe would block in its write while this side waited for it to exit.
  while (ReadFile(readEnd, buffer, sizeof buffer, &count, nullptr) && count > 0) {
    for (DWORD i = 0; i < count; ++i) {
      // Dropping these loses nothing of an argument, since a carriage return inside one is printed
      // as 000d.
      if (buffer[i] != '\r') {
        output += buffer[i];
      }
    }
  }
  WaitForSingleObject(process.hProcess, 60000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(readEnd);
  return output;
}

class CommandLineQuoting : public testing::TestWithParam<QuotingCase> {};

TEST_P(CommandLineQuoting, CommandLineToArgvWSplitsItBackExactly) {
  const QuotingCase& c = GetParam();
  const std::wstring program = L"C:\\Program Files\\Quorel Test\\quorel.exe";
  const std::optional<std::wstring> line = BuildCommandLine(program, c.arguments);
  ASSERT_TRUE(line.has_value());

  int count = 0;
  LPWSTR* split = CommandLineToArgvW(line->c_str(), &count);
  ASSERT_NE(split, nullptr);
  // The strings are copied first because LocalFree releases the pointers and the text together.
  std::vector<std::wstring> parsed(split, split + count);
  LocalFree(static_cast<HLOCAL>(split));

  // The program comes back as element 0, so argument i is at i + 1. Stopping here on a wrong count
  // keeps the indexing below in range.
  ASSERT_EQ(parsed.size(), c.arguments.size() + 1);
  EXPECT_EQ(Hex(parsed[0]), Hex(program));
  for (std::size_t i = 0; i < c.arguments.size(); ++i) {
    EXPECT_EQ(Hex(parsed[i + 1]), Hex(c.arguments[i])) << "argument " << i;
  }
}

TEST_P(CommandLineQuoting, AStartedProgramsRuntimeSplitsItBackExactly) {
  const QuotingCase& c = GetParam();
  // The echo program is expected in the same folder as the test's own executable.
  const std::wstring program = OwnFolder() + QUOREL_ARGUMENT_ECHO;
  const std::optional<std::wstring> line = BuildCommandLine(program, c.arguments);
  ASSERT_TRUE(line.has_value());

  std::string expected;
  for (const std::wstring& argument : c.arguments) {
    // An empty argument gives "[]", so it can be told from a missing one; no arguments at all give
    // an empty string.
    expected += "[" + Hex(argument) + "]\n";
  }
  const std::optional<std::string> printed = RunEcho(program, *line);
  ASSERT_TRUE(printed.has_value()) << "could not start the echo program, error " << GetLastError();
  EXPECT_EQ(*printed, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLineQuoting, testing::ValuesIn(kCases));

TEST(QuoteArgument, LeavesAnArgumentThatNeedsNoQuotesAsItIs) {
  // None of these holds a space, tab or quote. The trailing backslash of `C:\docs\` stays single
  // because no closing quote follows it.
  for (const std::wstring plain : {L"--html", L"C:\\docs\\", L"a\\\\b", L"caf\u00e9"}) {
    EXPECT_EQ(QuoteArgument(plain), plain);
  }
  EXPECT_EQ(QuoteArgument(L"my docs\\"), L"\"my docs\\\\\"");
  // Without the pair of quotes an empty argument would vanish from the command line.
  EXPECT_EQ(QuoteArgument(L""), L"\"\"");
}

TEST(BuildCommandLine, RefusesWhatNoCommandLineCanCarry) {
  // The program's name is split by simpler rules, in which a backslash can't escape a quote.
  EXPECT_FALSE(BuildCommandLine(L"C:\\a\"b.exe", {}).has_value());
  // A null would end the command line early. The explicit length 3 carries it into the string,
  // where the bare literal would stop at "a".
  EXPECT_FALSE(BuildCommandLine(L"C:\\a.exe", {L"x", std::wstring(L"a\0b", 3)}).has_value());
  EXPECT_FALSE(BuildCommandLine(std::wstring(L"C:\\a\0.exe", 9), {}).has_value());
}

// A batch converter through the system's cmd.exe: what it is given arrives
// unaltered and nothing else runs, or it is refused before anything starts.
struct BatchCase {
  const char* what;
  std::vector<std::wstring> arguments;
  std::optional<std::size_t> refused;  // the index of the argument refused
};

// cmd.exe expands percent signs even inside quotes, so those arguments are refused, while
// separators and redirections must get through. The number is the position of the refused
// argument: 1 for `100%PATH%.rst` after `ok.rst`.
const std::vector<BatchCase> kBatchCases = {
    {"command separators", {L"x&pwned&.rst", L"a|pwned", L"a&&pwned||pwned"}, std::nullopt},
    {"redirections", {L"a<b", L"c>pwned.txt", L"2>&1"}, std::nullopt},
    {"carets, brackets, exclamation marks", {L"x^y.rst", L"^^", L"(1) !PATH! !x"}, std::nullopt},
    {"a folder of the installation", {L"C:\\R&D\\Quorel\\styles\\pdf\\default.json", L"C:\\my docs\\"}, std::nullopt},
    {"spaces and empty", {L"my notes.rst", L"", L"caf\u00e9 \U0001F600.rst"}, std::nullopt},
    {"a variable", {L"ok.rst", L"100%PATH%.rst"}, 1},
    {"a lone percent", {L"100% sure.rst"}, 0},
    {"a double quote", {L"a\"b", L"c"}, 0},
    {"a line break", {L"x", L"y", L"a\nb"}, 2},
    {"a carriage return", {L"a\rpwned"}, 0},
};

[[maybe_unused]] void PrintTo(const BatchCase& c, std::ostream* out) { *out << c.what; }

std::wstring SystemCmd() {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  return std::wstring(folder, length) + L"\\cmd.exe";
}

// Binary mode writes the callers' \r\n as given. A failed ASSERT_NE returns only from this helper;
// the calling test goes on.
void WriteText(const std::wstring& path, const std::string& text) {
  FILE* file = _wfopen(path.c_str(), L"wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

class BatchCommandLine : public testing::TestWithParam<BatchCase> {};

TEST_P(BatchCommandLine, CarriesEachArgumentUnalteredOrRefusesIt) {
  const BatchCase& c = GetParam();
  // The batch file in a folder cmd.exe would misread too; beside it, and in
  // the current folder, a "pwned" that leaves a mark if anything runs it.
  SetCurrentDirectoryW(OwnFolder().c_str());
  const std::wstring folder = OwnFolder() + L"batch R&D (1) ^x!\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring mark = OwnFolder() + L"pwned-mark.txt";
  // A mark left by an earlier run would look like a command run by this one.
  DeleteFileW(mark.c_str());
  std::string markA(mark.begin(), mark.end());
  for (const std::wstring& pwned : {folder + L"pwned.bat", OwnFolder() + L"pwned.bat"}) {
    WriteText(pwned, "@echo ran>\"" + markA + "\"\r\n");
  }
  const std::wstring echo = OwnFolder() + QUOREL_ARGUMENT_ECHO;
  // `%*` hands on the arguments as cmd.exe received them, and `@` keeps the command itself out of
  // the captured output.
  WriteText(folder + L"converter.bat", "@\"" + std::string(echo.begin(), echo.end()) + "\" %*\r\n");

  // Lies beyond every index in the table, so a refusal that doesn't set it fails the comparison.
  std::size_t refused = 99;
  const std::wstring cmd = SystemCmd();
  const std::optional<std::wstring> line = BuildBatchCommandLine(cmd, folder + L"converter.bat", c.arguments, refused);
  if (c.refused) {
    EXPECT_FALSE(line.has_value());
    EXPECT_EQ(refused, *c.refused);
  } else {
    ASSERT_TRUE(line.has_value());
    std::string expected;
    for (const std::wstring& argument : c.arguments) {
      expected += "[" + Hex(argument) + "]\n";
    }
    const std::optional<std::string> printed = RunEcho(cmd, *line);
    ASSERT_TRUE(printed.has_value()) << "could not start cmd.exe, error " << GetLastError();
    EXPECT_EQ(*printed, expected);
  }
  // Checked for refused rows as well as accepted ones. A redirection would create pwned.txt in the
  // current folder, set above to the test's own.
  EXPECT_EQ(GetFileAttributesW(mark.c_str()), INVALID_FILE_ATTRIBUTES) << "something else ran";
  EXPECT_EQ(GetFileAttributesW((OwnFolder() + L"pwned.txt").c_str()), INVALID_FILE_ATTRIBUTES) << "redirected";
  DeleteFileW((OwnFolder() + L"pwned.txt").c_str());
  for (const std::wstring& name : {folder + L"pwned.bat", OwnFolder() + L"pwned.bat", folder + L"converter.bat"}) {
    DeleteFileW(name.c_str());
  }
  DeleteFileW(mark.c_str());
  // Removes only an empty folder, so the batch files have to be deleted first.
  RemoveDirectoryW(folder.c_str());
}

INSTANTIATE_TEST_SUITE_P(Table, BatchCommandLine, testing::ValuesIn(kBatchCases));

TEST(BuildBatchCommandLine, RefusesAProgramNameCmdWouldChange) {
  std::size_t refused = 0;
  EXPECT_FALSE(BuildBatchCommandLine(L"cmd.exe", L"C:\\100%\\rst2pdf.bat", {L"a", L"b"}, refused).has_value());
  // A refused program is reported as the number of arguments, here 2, one past the last valid
  // index.
  EXPECT_EQ(refused, 2U);
}

}  // namespace
