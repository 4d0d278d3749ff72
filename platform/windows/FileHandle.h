#pragma once

#include <windows.h>

// Closes a file or process handle when it goes.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle(handle) {}
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  HANDLE Get() const { return handle; }
  bool Valid() const { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }
  void Reset(HANDLE other) {
    Close();
    handle = other;
  }
  HANDLE Release() {
    HANDLE const taken = handle;
    handle = INVALID_HANDLE_VALUE;
    return taken;
  }
  // False when closing failed (a write-back error, for a file).
  bool Close() {
    bool closed = true;
    if (Valid()) {
      closed = CloseHandle(handle) != 0;
    }
    handle = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle;
};
