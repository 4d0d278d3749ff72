/*
 * Reads environment variables as UTF-8, splits a command line into words and reduces a program's
 * path to a bare lower-case name. The functions keep no state and do not call one another.
 */
#include "platform/UserCommand.h"

#include <windows.h>

#include <string_view>

#include "platform/Paths.h"
#include "platform/windows/Utf16.h"

std::optional<std::string> EnvironmentValue(const char* name) {
  // Read wide: the narrow environment is in the ANSI code page, which cannot
  // hold every path.
  const std::wstring wide = Utf8ToUtf16(name);
  const DWORD size = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (size == 0) {
    return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<std::string>(std::string());
  }
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(wide.c_str(), value.data(), size);
  // The first call's size counts the terminating null, the second's length does not.
  value.resize(length < size ? length : 0);
  return Utf16ToUtf8(value);
}

// Quotes group but are dropped, and may open mid-word: a"b c"d gives ab cd as one word. Without a
// closing quote, the rest of the command, spaces included, joins the last word.
std::vector<std::string> CommandWords(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (const char c : command) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;  // "" is an empty word
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) {
        words.push_back(word);
        word.clear();
        inWord = false;
      }
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) {
    words.push_back(word);
  }
  return words;
}

std::string ProgramName(const std::string& program) {
  std::string name = FileNameOf(program);
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  constexpr std::string_view kExe = ".exe";
  // Strictly longer, so a file named just .exe keeps its name; Python.EXE gives python.
  if (name.size() > kExe.size() && name.compare(name.size() - kExe.size(), kExe.size(), kExe) == 0) {
    name.resize(name.size() - kExe.size());
  }
  return name;
}
