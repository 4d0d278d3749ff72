#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/windows/FileHandle.h"

class WindowsCalls;

// Windows has no file size limit for a process: while a program runs, this
// looks, on a thread of its own, at the files in `folder` made or written
// since the watch began, and once one holds more than `limit` bytes, ends
// the program's `job` (all of it). Looked at every kFileSizeWatchPollMs: a
// program can go past the limit by what it writes in that time.
inline constexpr DWORD kFileSizeWatchPollMs = 50;

class FileSizeWatch {
 public:
  FileSizeWatch(const std::string& folder, long long limit, HANDLE process, HANDLE job);
  ~FileSizeWatch();
  FileSizeWatch(const FileSizeWatch&) = delete;
  FileSizeWatch& operator=(const FileSizeWatch&) = delete;

  // Whether it ended the job for that; sure once the process has ended.
  bool Exceeded() const { return exceeded.load(); }

 private:
  void Watch();
  bool AnyPastLimit() const;

  WindowsCalls& calls;  // those in place when it was made
  std::wstring folder;
  long long limit;
  HANDLE process;
  HANDLE job;
  ULONGLONG since = 0;  // in FILETIME ticks
  FileHandle stop;
  std::atomic<bool> exceeded{false};
  std::thread thread;
};

