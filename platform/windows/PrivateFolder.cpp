#include "platform/PrivateFolder.h"

#include <windows.h>

#include <filesystem>
#include <random>
#include <system_error>

#include "platform/windows/SystemError.h"
#include "platform/windows/Utf16.h"

namespace {

namespace fs = std::filesystem;

// The user's own temporary folder (%TEMP%), without its trailing separator.
std::wstring TemporaryFolder() {
  wchar_t buffer[MAX_PATH + 2] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 2, buffer);
  std::wstring folder = length > 0 && length < MAX_PATH + 2 ? std::wstring(buffer, length) : std::wstring(L".");
  if (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) {
    folder.pop_back();
  }
  return folder;
}

// The process id in "<prefix>-<pid>-XXXXXX", or 0 when the name is not one.
DWORD OwnerOf(const std::wstring& name, const std::wstring& prefix) {
  const std::wstring start = prefix + L"-";
  if (name.compare(0, start.size(), start) != 0) {
    return 0;
  }
  const std::wstring::size_type dash = name.find(L'-', start.size());
  if (dash == std::wstring::npos || dash == start.size() || name.size() - dash - 1 != 6) {
    return 0;
  }
  DWORD pid = 0;
  for (std::wstring::size_type i = start.size(); i < dash; ++i) {
    if (name[i] < L'0' || name[i] > L'9' || pid > 100000000) {
      return 0;
    }
    pid = pid * 10 + static_cast<DWORD>(name[i] - L'0');
  }
  return pid;
}

bool Runs(DWORD pid) {
  HANDLE const process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (process == nullptr) {
    return GetLastError() == ERROR_ACCESS_DENIED;
  }
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

}  // namespace

// The user's temporary folder is already closed to other users.
PrivateFolder::PrivateFolder(const std::string& prefix) : parent(Utf16ToUtf8(TemporaryFolder())) {
  static const wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kLetters) - 2);
  const std::wstring base = TemporaryFolder() + L"\\" + Utf8ToUtf16(prefix) + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring candidate = base;
    for (int i = 0; i < 6; ++i) {
      candidate += kLetters[pick(random)];
    }
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      path = Utf16ToUtf8(candidate);
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      break;
    }
  }
  error = LastErrorAsErrno();
}

PrivateFolder::~PrivateFolder() { Remove(); }

void PrivateFolder::Remove() {
  if (path.empty()) {
    return;
  }
  std::error_code ignored;  // what cannot be removed stays; nothing else to do about it
  fs::remove_all(fs::path(Utf8ToUtf16(path)), ignored);
  path.clear();
}

// Programs noted as running in an abandoned folder ended with the process
// that started them: each runs in a job that closes with it.
void PrivateFolder::RemoveAbandoned(const std::string& prefix) {
  const std::wstring widePrefix = Utf8ToUtf16(prefix);
  std::error_code error;
  for (fs::directory_iterator entry(fs::path(TemporaryFolder()), error), end; !error && entry != end;
       entry.increment(error)) {
    const DWORD owner = OwnerOf(entry->path().filename().wstring(), widePrefix);
    std::error_code inner;
    if (owner == 0 || owner == GetCurrentProcessId() || Runs(owner) || !entry->is_directory(inner) ||
        entry->is_symlink(inner)) {
      continue;
    }
    std::error_code ignored;
    fs::remove_all(entry->path(), ignored);
  }
}
