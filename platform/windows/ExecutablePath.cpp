/*
 * Finds the folder of the running program, without a trailing separator, or "." when Windows gives
 * no path or one without a separator.
 */
#include "platform/ExecutablePath.h"

#include <windows.h>

#include <vector>

#include "platform/windows/Utf16.h"

std::string ExecutableFolder() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      return ".";
    }
    // A name cut short returns the buffer's full size, so only a smaller length is whole.
    if (length < buffer.size()) {
      const std::wstring path(buffer.data(), length);
      const std::wstring::size_type separator = path.find_last_of(L"\\/");
      return separator == std::wstring::npos ? std::string(".") : Utf16ToUtf8(path.substr(0, separator));
    }
    buffer.resize(buffer.size() * 2);  // the name was cut short
  }
}
