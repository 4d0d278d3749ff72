/*
 * Polls a folder from a second thread and ends a job when a recent file in it grows past the
 * limit. The constructor starts the thread, which runs until the process ends, the limit is passed
 * or the destructor sets `stop` and joins it. `exceeded` carries the result between threads, so it
 * is atomic.
 */
#include "platform/windows/FileSizeWatch.h"

#include <array>

#include "platform/windows/SystemError.h"
#include "platform/windows/WindowsCalls.h"

namespace {

// File times of a coarse file system (FAT's two seconds) still count as since.
constexpr ULONGLONG kTimeSlack = 2ULL * 10'000'000ULL;

ULONGLONG Ticks(const FILETIME& time) { return (ULONGLONG{time.dwHighDateTime} << 32) | time.dwLowDateTime; }

}  // namespace

FileSizeWatch::FileSizeWatch(const std::string& folder, long long limit, HANDLE process, HANDLE job)
    : calls(CurrentWindowsCalls()),
      folder(WidePath(folder)),
      limit(limit),
      process(process),
      job(job),
      stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  since = Ticks(now) - kTimeSlack;
  thread = std::thread([this] { Watch(); });
}

FileSizeWatch::~FileSizeWatch() {
  SetEvent(stop.Get());
  thread.join();
}

void FileSizeWatch::Watch() {
  const std::array<HANDLE, 2> ends{process, stop.Get()};
  // Only a timeout leads to a look; a signalled handle or a failed wait ends the loop.
  while (calls.WaitForAny(static_cast<DWORD>(ends.size()), ends.data(), kFileSizeWatchPollMs) == WAIT_TIMEOUT) {
    if (AnyPastLimit()) {
      // Set before the job is ended, so that whoever sees the process gone because of it already
      // reads true.
      exceeded = true;
      calls.EndJob(job, 1);
      return;
    }
  }
}

bool FileSizeWatch::AnyPastLimit() const {
  WIN32_FIND_DATAW found{};
  HANDLE const search = calls.FirstFile((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return false;
  }
  bool past = false;
  do {
    // Either time is enough: a copied file may keep an old write time but is newly created.
    // Subfolders are not entered.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        (Ticks(found.ftCreationTime) < since && Ticks(found.ftLastWriteTime) < since)) {
      continue;
    }
    // The folder's listing may lag behind a file still open for writing
    // (NTFS); the file's own record does not.
    WIN32_FILE_ATTRIBUTE_DATA file{};
    if (calls.FileAttributes((folder + L"\\" + found.cFileName).c_str(), &file)) {
      const ULONGLONG size = (ULONGLONG{file.nFileSizeHigh} << 32) | file.nFileSizeLow;
      past = size > static_cast<ULONGLONG>(limit);
    }
  } while (!past && calls.NextFile(search, &found));
  calls.EndSearch(search);
  return past;
}
