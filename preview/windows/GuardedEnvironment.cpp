/*
 * Puts the guard's script on disk and adds to the limits the one environment entry that lets
 * Python find it. A plain file already at the script's path is used as it stands. The entry is
 * added last, so a failure on the way returns false with networkGuard empty and error set.
 */
#include "preview/NetworkGuard.h"

#include <windows.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/PlainFile.h"
#include "platform/windows/SystemError.h"
#include "platform/windows/Utf16.h"

// The guard comes to a Python converter through its environment: its folder
// first on PYTHONPATH.

namespace {

std::wstring Variable(const wchar_t* name) {
  std::vector<wchar_t> value(256);
  for (;;) {
    const DWORD needed = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (needed == 0) {
      return {};
    }
    // On success the count leaves out the terminating null, but for a buffer too small it includes
    // it. A value of 300 characters first gives 301, the buffer grows to that, and the second call
    // returns 300.
    if (needed < value.size()) {
      return std::wstring(value.data(), needed);
    }
    value.resize(needed);
  }
}

}  // namespace

bool ReadyNetworkGuard(BackgroundLimits& limits, int& error) {
  error = 0;
  limits.networkGuard.clear();
  if (limits.folder.empty()) {
    error = EINVAL;
    return false;
  }
  const std::string guardFolder = JoinPath(limits.folder, kNetworkGuardFolderName);
  const std::string script = JoinPath(guardFolder, kNetworkGuardFileName);
  if (!IsPlainFile(script)) {
    if (!CreateDirectoryW(WidePath(guardFolder).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      error = LastErrorAsErrno();
      return false;
    }
    const FileResult written = WriteFileAtomically(script, NetworkGuardScript());
    if (!written.Ok()) {
      error = written.error;
      return false;
    }
  }
  const std::wstring users = Variable(L"PYTHONPATH");
  limits.networkGuard.push_back("PYTHONPATH=" + GuardedPythonPath(guardFolder, Utf16ToUtf8(users)));
  return true;
}
