/*
 * Opens the path, asks Windows for the name behind the open handle and strips the prefix from the
 * answer. A failure to open or to name it gives an empty string.
 */
#include "platform/windows/FinalPath.h"

#include <windows.h>

#include "platform/windows/FileHandle.h"
#include "platform/windows/WindowsCalls.h"

std::wstring FinalPathOf(const std::wstring& given) {
  WindowsCalls& calls = CurrentWindowsCalls();
  // No access asked: only its name is wanted, and nobody is kept from it.
  const FileHandle file(calls.Create(given.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
  if (!file.Valid()) {
    return std::wstring();
  }
  std::wstring path(MAX_PATH, L'\0');
  DWORD size = calls.FinalPath(file.Get(), path.data(), static_cast<DWORD>(path.size()));
  // When the buffer is too small, the call returns the size it needs, terminating null included,
  // so one retry at that size follows; on success it returns the length without the null.
  if (size >= path.size()) {
    path.resize(size);
    size = calls.FinalPath(file.Get(), path.data(), static_cast<DWORD>(path.size()));
  }
  if (size == 0 || size >= path.size()) {
    return std::wstring();
  }
  path.resize(size);
  // Given as \\?\C:\... or \\?\UNC\server\share\...
  const std::wstring network = L"\\\\?\\UNC\\";
  const std::wstring local = L"\\\\?\\";
  // Tested before the shorter prefix, which it also begins with: \\?\UNC\server\share becomes
  // \\server\share.
  if (path.compare(0, network.size(), network) == 0) {
    return L"\\\\" + path.substr(network.size());
  }
  if (path.compare(0, local.size(), local) == 0) {
    return path.substr(local.size());
  }
  return path;
}
