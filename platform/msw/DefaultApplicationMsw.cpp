/*
 * Finds the executable registered for a file name's extension and returns it with the path as a
 * two-part command, or an empty vector when there is none.
 */
#include <windows.h>

#include <shlwapi.h>

#include <array>

#include "platform/IndependentPrograms.h"
#include "platform/windows/Utf16.h"

// The program Windows opens the file's type with ("Open with"'s choice).
std::vector<std::string> DefaultApplicationCommand(const std::string& path) {
  return DefaultApplicationCommandAs(path, path);
}

std::vector<std::string> DefaultApplicationCommandAs(const std::string& path, const std::string& like) {
  const std::wstring wide = Utf8ToUtf16(like);
  // Separators are searched too, so a dot in a folder name does not count: "a.b\readme" stops at
  // the backslash, "a.b\c.txt" gives ".txt".
  const std::wstring::size_type dot = wide.find_last_of(L".\\/");
  if (dot == std::wstring::npos || wide[dot] != L'.') {
    return {};
  }
  std::array<wchar_t, std::size_t{4} * MAX_PATH> program{};
  auto size = static_cast<DWORD>(program.size());
  if (AssocQueryStringW(ASSOCF_NOTRUNCATE, ASSOCSTR_EXECUTABLE, wide.substr(dot).c_str(), nullptr, program.data(),
                        &size) != S_OK) {
    return {};
  }
  return {Utf16ToUtf8(program.data()), path};
}
