/*
 * Answers questions about a path from its attributes, or from the free space where it lies. When
 * Windows cannot answer, the result is false.
 */
#include "platform/FolderState.h"

#include <windows.h>

#include "platform/windows/SystemError.h"
#include "platform/windows/WindowsCalls.h"

namespace {

// INVALID_FILE_ATTRIBUTES when nothing is there.
DWORD AttributesOf(const std::string& path) { return CurrentWindowsCalls().Attributes(WidePath(path).c_str()); }

}  // namespace

bool IsSomethingElseThanAFile(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0;
}

bool FolderExists(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A failed query counts as not full, so false does not prove there is room. Exactly `room` bytes
// available is enough: only less gives true.
bool FileSystemFull(const std::string& path, unsigned long long room) {
  ULARGE_INTEGER available{};
  if (!CurrentWindowsCalls().FreeSpace(WidePath(path).c_str(), &available)) {
    return false;
  }
  return available.QuadPart < room;
}
