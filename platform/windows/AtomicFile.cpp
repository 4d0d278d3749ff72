#include "platform/AtomicFile.h"

#include <windows.h>

#include <cerrno>
#include <cwchar>
#include <vector>

#include "platform/ReplacementNames.h"
#include "platform/windows/FileHandle.h"
#include "platform/windows/SystemError.h"
#include "platform/windows/WindowsCalls.h"

namespace {

struct PathParts {
  std::wstring folder;  // "" for a bare name, otherwise ends in a separator
  std::wstring name;
};

PathParts Split(const std::wstring& path) {
  const std::wstring::size_type separator = path.find_last_of(L"\\:");
  if (separator == std::wstring::npos) {
    return {std::wstring(), path};
  }
  return {path.substr(0, separator + 1), path.substr(separator + 1)};
}

HANDLE CreateNew(const std::wstring& path) {
  return CurrentWindowsCalls().Create(path.c_str(), GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN);
}

HANDLE CreateNewTemporary(const std::wstring& path, std::wstring& temporary) {
  const PathParts parts = Split(path);
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporary = TemporaryNameFor(parts.folder, parts.name, GetCurrentProcessId(), attempt);
    HANDLE const handle = CreateNew(temporary);
    if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
      return handle;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

bool WriteAll(HANDLE file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    const DWORD ask = left > 1U << 30 ? DWORD{1U << 30} : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!CurrentWindowsCalls().Write(file, bytes.data() + done, ask, &written)) {
      return false;
    }
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    done += written;
  }
  return true;
}

bool Runs(DWORD pid) {
  HANDLE const process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (process == nullptr) {
    return GetLastError() == ERROR_ACCESS_DENIED;  // another user's, still running
  }
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

// A run killed while saving leaves its temporary file behind. Those of
// processes that no longer run are removed; a save running in another
// process at this moment keeps its own.
void RemoveLeftoverTemporaries(const std::wstring& path) {
  const PathParts parts = Split(path);
  const std::wstring prefix = TemporaryPrefixFor(parts.name);
  WIN32_FIND_DATAW found{};
  HANDLE const search = FindFirstFileW((parts.folder + prefix + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return;
  }
  do {
    const std::wstring name = found.cFileName;
    const unsigned long pid = ProcessOfTemporary(name, prefix);
    if (pid == 0 || pid == GetCurrentProcessId()) {
      continue;
    }
    if (!Runs(static_cast<DWORD>(pid))) {
      DeleteFileW((parts.folder + name).c_str());
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace

// The bytes reach the disk before the rename, and the rename itself is
// written through, so that after a crash the file is the old one or the new
// one, whole.
FileResult WriteFileAtomically(const std::string& givenPath, const std::string& bytes) {
  const std::wstring path = WidePath(givenPath);
  std::wstring temporary;
  FileHandle file(CreateNewTemporary(path, temporary));
  if (!file.Valid()) {
    return {LastErrorAsErrno()};
  }
  if (!WriteAll(file.Get(), bytes) || !CurrentWindowsCalls().Flush(file.Get())) {
    const int error = LastErrorAsErrno();
    file.Close();
    CurrentWindowsCalls().Delete(temporary.c_str());
    return {error};
  }
  if (!file.Close()) {
    const int error = LastErrorAsErrno();
    CurrentWindowsCalls().Delete(temporary.c_str());
    return {error};
  }
  // The new file is not hidden once it is the settings file.
  SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!CurrentWindowsCalls().Move(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const int error = LastErrorAsErrno();
    CurrentWindowsCalls().Delete(temporary.c_str());
    return {error};
  }
  RemoveLeftoverTemporaries(path);
  return {};
}

FileResult KeepCopy(const std::string& givenPath, const std::string& keptBase, std::string& keptPath) {
  const std::wstring path = WidePath(givenPath);
  for (int number = 0; number < kKeptCopyNames; ++number) {
    keptPath = KeptCopyName(keptBase, number);
    // Fails rather than replace a name that is taken.
    if (CurrentWindowsCalls().Copy(path.c_str(), WidePath(keptPath).c_str(), TRUE)) {
      return {};
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      return {ErrnoFromWindowsError(error)};
    }
  }
  return {EEXIST};
}
