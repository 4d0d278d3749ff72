#include "preview/windows/GuardedEnvironment.h"

#include <windows.h>

#include <cwchar>
#include <vector>

#include "platform/AtomicFile.h"
#include "preview/NetworkGuard.h"
#include "platform/Paths.h"
#include "platform/PlainFile.h"
#include "platform/windows/SystemError.h"
#include "platform/windows/Utf16.h"

namespace {

std::wstring Variable(const wchar_t* name) {
  std::vector<wchar_t> value(256);
  for (;;) {
    const DWORD needed = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (needed == 0) {
      return {};
    }
    if (needed < value.size()) {
      return std::wstring(value.data(), needed);
    }
    value.resize(needed);
  }
}

// This process's environment with `name` set to `value`, in place of any
// variable of that name (Windows' names ignore case).
std::wstring EnvironmentWith(const std::wstring& name, const std::wstring& value) {
  std::wstring block;
  if (wchar_t* const strings = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = strings; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
      const std::wstring line(entry);
      // A drive's folder ("=C:=C:\...") begins with its '='.
      const std::wstring::size_type equals = line.find(L'=', 1);
      const bool same = equals == name.size() &&
                        CompareStringOrdinal(line.c_str(), static_cast<int>(equals), name.c_str(),
                                             static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
      if (!same) {
        block.append(line).push_back(L'\0');
      }
    }
    FreeEnvironmentStringsW(strings);
  }
  block.append(name).append(L"=").append(value).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

}  // namespace

std::wstring GuardedEnvironment(const std::string& folder, int& error) {
  error = 0;
  const std::string guardFolder = JoinPath(folder, kNetworkGuardFolderName);
  const std::string script = JoinPath(guardFolder, kNetworkGuardFileName);
  if (!IsPlainFile(script)) {
    if (!CreateDirectoryW(WidePath(guardFolder).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      error = LastErrorAsErrno();
      return {};
    }
    const FileResult written = WriteFileAtomically(script, NetworkGuardScript());
    if (!written.Ok()) {
      error = written.error;
      return {};
    }
  }
  const std::wstring users = Variable(L"PYTHONPATH");
  return EnvironmentWith(L"PYTHONPATH", Utf8ToUtf16(GuardedPythonPath(guardFolder, Utf16ToUtf8(users))));
}
