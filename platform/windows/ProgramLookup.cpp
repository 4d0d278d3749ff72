#include "platform/windows/ProgramLookup.h"

#include <windows.h>

#include <cerrno>
#include <cwctype>
#include <vector>

namespace {

// What Windows takes when PATHEXT is not set.
constexpr wchar_t kDefaultExtensions[] = L".COM;.EXE;.BAT;.CMD";

std::wstring Variable(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) {
    return {};
  }
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
  value.resize(length < size ? length : 0);
  return value;
}

std::vector<std::wstring> Split(const std::wstring& list) {
  std::vector<std::wstring> parts;
  std::wstring::size_type start = 0;
  for (;;) {
    const std::wstring::size_type end = list.find(L';', start);
    std::wstring part = list.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    // A folder in PATH may be written in quotes.
    if (part.size() >= 2 && part.front() == L'"' && part.back() == L'"') {
      part = part.substr(1, part.size() - 2);
    }
    if (!part.empty()) {
      parts.push_back(part);
    }
    if (end == std::wstring::npos) {
      return parts;
    }
    start = end + 1;
  }
}

// Of PATHEXT's extensions, those CreateProcessW starts (a batch file through
// cmd.exe). Others (.PY, .VBS, ...) run through the program registered for
// them, never for a converter: a later folder's .exe is taken instead.
std::vector<std::wstring> Startable(const std::vector<std::wstring>& extensions) {
  std::vector<std::wstring> kept;
  for (const std::wstring& extension : extensions) {
    std::wstring lower = extension;
    for (wchar_t& c : lower) {
      c = static_cast<wchar_t>(std::towlower(c));
    }
    if (lower == L".com" || lower == L".exe" || lower == L".bat" || lower == L".cmd") {
      kept.push_back(extension);
    }
  }
  return kept;
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "C:\..." or "\\server\...": the current folder plays no part.
bool IsAbsolute(const std::wstring& folder) {
  return (folder.size() >= 3 && std::iswalpha(folder[0]) && folder[1] == L':' && IsSeparator(folder[2])) ||
         (folder.size() >= 2 && IsSeparator(folder[0]) && IsSeparator(folder[1]));
}

bool HasExtension(const std::wstring& path) {
  const std::wstring::size_type dot = path.rfind(L'.');
  return dot != std::wstring::npos && path.find_first_of(L"\\/", dot) == std::wstring::npos;
}

// 0: a file is there; otherwise the errno value of why not.
int FileThere(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return ENOENT;
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EACCES : 0;
}

// `path` itself when it has an extension and is there, else `path` with the
// first of the extensions that gives a file.
std::wstring WithExtension(const std::wstring& path, const std::vector<std::wstring>& extensions, int& error) {
  if (HasExtension(path)) {
    const int there = FileThere(path);
    if (there == 0) {
      return path;
    }
    if (there != ENOENT) {
      error = there;
    }
  }
  for (const std::wstring& extension : extensions) {
    std::wstring candidate = path + extension;
    if (FileThere(candidate) == 0) {
      return candidate;
    }
  }
  return {};
}

}  // namespace

std::wstring FindProgram(const std::wstring& name, int& error) {
  error = ENOENT;
  if (name.empty()) {
    return {};
  }
  std::wstring extensionList = Variable(L"PATHEXT");
  const std::vector<std::wstring> extensions =
      Startable(Split(extensionList.empty() ? kDefaultExtensions : extensionList));
  if (name.find_first_of(L"\\/:") != std::wstring::npos) {
    std::wstring found = WithExtension(name, extensions, error);
    if (!found.empty()) {
      error = 0;
    }
    return found;
  }
  for (std::wstring folder : Split(Variable(L"PATH"))) {
    if (!IsAbsolute(folder)) {
      continue;
    }
    if (!IsSeparator(folder.back())) {
      folder += L'\\';
    }
    std::wstring found = WithExtension(folder + name, extensions, error);
    if (!found.empty()) {
      error = 0;
      return found;
    }
  }
  return {};
}

bool IsBatchFile(const std::wstring& path) {
  if (path.size() < 4) {
    return false;
  }
  std::wstring extension = path.substr(path.size() - 4);
  for (wchar_t& c : extension) {
    c = static_cast<wchar_t>(std::towlower(c));
  }
  return extension == L".bat" || extension == L".cmd";
}
