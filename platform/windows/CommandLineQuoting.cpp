#include "platform/windows/CommandLineQuoting.h"

#include "platform/BackslashQuoting.h"

namespace {

bool NeedsQuotes(const std::wstring& argument) {
  // Both parsers split on space and tab only; newline and vertical tab
  // are quoted as well, which costs nothing should a parser differ.
  return argument.empty() || argument.find_first_of(L" \t\n\v\"") != std::wstring::npos;
}

std::wstring Quoted(const std::wstring& argument) { return BackslashQuoted(argument); }

// What cmd.exe changes or acts on even inside quotes.
bool BatchCannotCarry(const std::wstring& text) {
  return text.find_first_of(std::wstring(L"%\"\r\n\0", 5)) != std::wstring::npos;
}

}  // namespace

std::wstring QuoteArgument(const std::wstring& argument) {
  if (!NeedsQuotes(argument)) {
    // Backslashes are plain characters unless a quote follows them, and
    // there is none here.
    return argument;
  }
  return Quoted(argument);
}

std::optional<std::wstring> BuildCommandLine(const std::wstring& program, const std::vector<std::wstring>& arguments) {
  // The program's name ends at the next quote, with no escapes at all.
  if (program.find_first_of(std::wstring(L"\"\0", 2)) != std::wstring::npos) {
    return std::nullopt;
  }
  std::wstring line = L"\"" + program + L"\"";
  for (const std::wstring& argument : arguments) {
    if (argument.find(L'\0') != std::wstring::npos) {
      return std::nullopt;
    }
    line += L' ';
    line += QuoteArgument(argument);
  }
  return line;
}

std::optional<std::wstring> BuildBatchCommandLine(const std::wstring& cmd, const std::wstring& program,
                                                  const std::vector<std::wstring>& arguments, std::size_t& refused) {
  if (BatchCannotCarry(program)) {
    refused = arguments.size();
    return std::nullopt;
  }
  std::wstring line = L"\"" + program + L"\"";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (BatchCannotCarry(arguments[i])) {
      refused = i;
      return std::nullopt;
    }
    line += L' ';
    line += Quoted(arguments[i]);
  }
  // /s: the outer quotes go, the rest is the command as written.
  return L"\"" + cmd + L"\" /d /v:off /s /c \"" + line + L"\"";
}
