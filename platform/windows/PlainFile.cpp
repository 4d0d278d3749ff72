/*
 * Reads a whole disk file into memory, telling a file that is there but cannot be read from a path
 * that is no plain file. The open handle supplies type and size, and ReadToEnd then drives the
 * reading through a callback.
 */
#include "platform/PlainFile.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/ReadToEnd.h"
#include "platform/windows/FileHandle.h"
#include "platform/windows/SystemError.h"
#include "platform/windows/WindowsCalls.h"

namespace {

// A folder or a device is no plain file.
bool IsPlainAttributes(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

}  // namespace

PlainFileRead ReadPlainFile(const std::string& path, std::uint64_t limit, std::string& bytes) {
  PlainFileRead result;
  const std::wstring wide = WidePath(path);
  // Others may go on reading, writing, renaming or removing it meanwhile, as
  // on Linux: an editor saving at this moment is not refused.
  const FileHandle file(CurrentWindowsCalls().Create(
      wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
      FILE_ATTRIBUTE_NORMAL));
  if (!file.Valid()) {
    // Taken before the attributes are queried, since that call can replace the last error.
    const int error = LastErrorAsErrno();
    if (IsPlainAttributes(GetFileAttributesW(wide.c_str()))) {
      result.state = PlainFileRead::State::Unreadable;
      result.error = error;
    }
    // Nothing there, a folder or a device: the result keeps its initial state.
    return result;
  }
  // Device names such as NUL can open successfully, so the handle's type is checked as well.
  if (GetFileType(file.Get()) != FILE_TYPE_DISK) {
    return result;
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.Get(), &size)) {
    result.state = PlainFileRead::State::Unreadable;
    result.error = LastErrorAsErrno();
    return result;
  }
  return ReadToEnd(static_cast<std::uint64_t>(size.QuadPart), limit, bytes, [&](char* buffer, std::size_t room, int& error) -> std::int64_t {
    // A read's size is a DWORD, so one call asks for at most 1 GiB: with 3 GiB of room, 1 GiB is
    // requested.
    const DWORD ask = room > 1U << 30 ? DWORD{1U << 30} : static_cast<DWORD>(room);
    DWORD got = 0;
    if (!CurrentWindowsCalls().Read(file.Get(), buffer, ask, &got)) {
      error = LastErrorAsErrno();
      return -1;
    }
    return got;
  });
}

bool IsPlainFile(const std::string& path) { return IsPlainAttributes(GetFileAttributesW(WidePath(path).c_str())); }
