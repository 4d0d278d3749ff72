#include <windows.h>

#include <filesystem>
#include <system_error>

#include "platform/PrivateFolderPrimitives.h"
#include "platform/windows/SystemError.h"
#include "platform/windows/Utf16.h"
#include "platform/windows/WindowsCalls.h"

// The user's own temporary folder (%TEMP%), already closed to other users.
std::string TemporaryFolder() {
  wchar_t buffer[MAX_PATH + 2] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 2, buffer);
  std::wstring folder = length > 0 && length < MAX_PATH + 2 ? std::wstring(buffer, length) : std::wstring(L".");
  if (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) {
    folder.pop_back();
  }
  return Utf16ToUtf8(folder);
}

// Inside the user's temporary folder, a new folder inherits its closed
// permissions.
int MakePrivateFolder(const std::string& path) {
  return CurrentWindowsCalls().MakeFolder(WidePath(path).c_str()) ? 0 : LastErrorAsErrno();
}

// Only this user's folders are in the user's temporary folder.
bool IsOwnRealFolder(const std::string& path) {
  const DWORD attributes = CurrentWindowsCalls().Attributes(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Each program ran in a job that closed with the process that started it.
void EndProgramsNotedIn(const std::string& /*folder*/) {}

void RemoveFolderTree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(Utf8ToUtf16(path)), ignored);
}
