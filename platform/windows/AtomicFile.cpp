#include <windows.h>
#include <ntdef.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/AtomicFilePrimitives.h"
#include "platform/FolderNames.h"
#include "platform/windows/FileHandle.h"
#include "platform/windows/FinalPath.h"
#include "platform/windows/SystemError.h"
#include "platform/windows/Utf16.h"
#include "platform/windows/WindowsCalls.h"

struct NewFileHandle {
  HANDLE file;
};

void NewFileClose::operator()(NewFileHandle* handle) const {
  const std::unique_ptr<NewFileHandle> owned(handle);
  CurrentWindowsCalls().Close(owned->file);
}

// Hidden while it is a temporary file; CREATE_NEW fails on any name that is
// taken, a link included.
OwnedNewFile CreateNewFile(const std::string& path, int& error) {
  HANDLE const file =
      CurrentWindowsCalls().Create(WidePath(path).c_str(), GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN);
  if (file == INVALID_HANDLE_VALUE) {
    error = LastErrorAsErrno();
    return nullptr;
  }
  return OwnedNewFile(std::make_unique<NewFileHandle>(NewFileHandle{file}).release());
}

// A new file takes the folder's permissions, as the old one did.
void TakePermissions(NewFileHandle& /*file*/, const std::string& /*replaced*/) {}

int WriteAndFlush(NewFileHandle& file, const std::string& bytes) {
  WindowsCalls& calls = CurrentWindowsCalls();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    const DWORD ask = left > 1U << 30 ? DWORD{1U << 30} : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!calls.Write(file.file, bytes.data() + done, ask, &written)) {
      return LastErrorAsErrno();
    }
    if (written == 0) {
      return ErrnoFromWindowsError(ERROR_WRITE_FAULT);
    }
    done += written;
  }
  return calls.Flush(file.file) ? 0 : LastErrorAsErrno();
}

int CloseNewFile(OwnedNewFile file) {
  const std::unique_ptr<NewFileHandle> owned(file.release());
  return CurrentWindowsCalls().Close(owned->file) ? 0 : LastErrorAsErrno();
}

// The rename is written through, so that it is on the disk when it returns.
int PutInPlace(const std::string& temporary, const std::string& path) {
  WindowsCalls& calls = CurrentWindowsCalls();
  const std::wstring from = WidePath(temporary);
  // The new file is not hidden once it is the settings file.
  calls.SetAttributes(from.c_str(), FILE_ATTRIBUTE_NORMAL);
  return calls.Move(from.c_str(), WidePath(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : LastErrorAsErrno();
}

// PutInPlace wrote the folder's entry through already.
void FlushFolderOf(const std::string& /*path*/) {}

void RemoveFile(const std::string& path) { CurrentWindowsCalls().Delete(WidePath(path).c_str()); }

// The system's copy fails rather than replace a name that is taken.
int KeepUnderNewName(const std::string& path, const std::string& keptPath) {
  if (CurrentWindowsCalls().Copy(WidePath(path).c_str(), WidePath(keptPath).c_str(), TRUE)) {
    return 0;
  }
  return LastErrorAsErrno();
}

namespace {

// Where the symbolic link or junction `path` leads, as written in it: for
// a link whose target is missing, which cannot be opened through. ENOENT
// when nothing is there, EINVAL when it is no such link.
int ReadLinkItself(const std::wstring& path, std::wstring& target) {
  WindowsCalls& calls = CurrentWindowsCalls();
  const FileHandle link(calls.Create(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS));
  if (!link.Valid()) {
    return LastErrorAsErrno();
  }
  std::vector<BYTE> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD got = 0;
  if (!calls.ReparseData(link.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got) ||
      got < offsetof(REPARSE_DATA_BUFFER, GenericReparseBuffer)) {
    return EINVAL;
  }
  const auto* data = reinterpret_cast<const REPARSE_DATA_BUFFER*>(buffer.data());
  std::size_t names = 0;  // where the names start in `buffer`
  USHORT offset = 0;
  USHORT length = 0;
  bool relative = false;
  if (data->ReparseTag == IO_REPARSE_TAG_SYMLINK) {
    const auto& symbolic = data->SymbolicLinkReparseBuffer;
    names = offsetof(REPARSE_DATA_BUFFER, SymbolicLinkReparseBuffer.PathBuffer);
    offset = symbolic.SubstituteNameOffset;
    length = symbolic.SubstituteNameLength;
    relative = (symbolic.Flags & SYMLINK_FLAG_RELATIVE) != 0;
  } else if (data->ReparseTag == IO_REPARSE_TAG_MOUNT_POINT) {
    names = offsetof(REPARSE_DATA_BUFFER, MountPointReparseBuffer.PathBuffer);
    offset = data->MountPointReparseBuffer.SubstituteNameOffset;
    length = data->MountPointReparseBuffer.SubstituteNameLength;
  } else {
    return EINVAL;
  }
  if (names + offset + length > got) {
    return EINVAL;
  }
  target.resize(length / sizeof(WCHAR));
  std::memcpy(target.data(), buffer.data() + names + offset, target.size() * sizeof(WCHAR));
  // A whole path is written in the system's own form, \??\C:\...
  const std::wstring system = L"\\??\\";
  if (!relative && target.compare(0, system.size(), system) == 0) {
    target.erase(0, system.size());
    if (target.compare(0, 4, L"UNC\\") == 0) {
      target.replace(0, 4, L"\\\\");
    }
  }
  return 0;
}

}  // namespace

// Windows opens a file through every link on the way and says where it
// arrived, so the whole way is one step here; only a link whose target is
// missing is read as itself.
int FollowLinkOnce(const std::string& path, std::string& target) {
  const std::wstring given = WidePath(path);
  const std::wstring arrived = FinalPathOf(given);
  if (arrived.empty()) {
    std::wstring written;
    const int error = ReadLinkItself(given, written);
    if (error == 0) {
      target = Utf16ToUtf8(written);
    }
    return error;
  }
  wchar_t whole[MAX_PATH + 1] = {};
  const DWORD length = GetFullPathNameW(given.c_str(), MAX_PATH + 1, whole, nullptr);
  const std::wstring full = length > 0 && length <= MAX_PATH ? std::wstring(whole, length) : given;
  if (CompareStringOrdinal(full.c_str(), static_cast<int>(full.size()), arrived.c_str(),
                           static_cast<int>(arrived.size()), TRUE) == CSTR_EQUAL) {
    return EINVAL;
  }
  target = Utf16ToUtf8(arrived);
  return 0;
}

bool ListFolderNames(const std::string& folder, std::vector<std::string>& names) {
  std::vector<std::wstring> wide;
  if (!CurrentWindowsCalls().ListFolder(WidePath(folder).c_str(), wide)) {
    return false;
  }
  for (const std::wstring& name : wide) {
    names.push_back(Utf16ToUtf8(name));
  }
  return true;
}
