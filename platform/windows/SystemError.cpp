/*
 * Translates Windows error codes into errno values and UTF-8 paths into the form Windows calls
 * take.
 */
#include "platform/windows/SystemError.h"

#include <windows.h>

#include <cerrno>

#include "platform/windows/Utf16.h"

// Several codes share one value, so the original cannot be recovered from the result. A code not
// listed becomes EIO, and only ERROR_SUCCESS gives 0.
int ErrnoFromWindowsError(unsigned long code) {
  switch (code) {
    case ERROR_SUCCESS:
      return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_MOD_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
      return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
      return ENOEXEC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED:
      return ENOSYS;
    default:
      return EIO;
  }
}

// Call it directly after the failing call: another Windows call in between can replace the
// thread's last error.
int LastErrorAsErrno() { return ErrnoFromWindowsError(GetLastError()); }

std::wstring WidePath(const std::string& path) {
  std::wstring wide = Utf8ToUtf16(path);
  // Replacing unit by unit is sound in UTF-16, where '/' is a single unit and never half of a
  // surrogate pair.
  for (wchar_t& unit : wide) {
    if (unit == L'/') {
      unit = L'\\';
    }
  }
  return wide;
}
