#pragma once

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

// Every Windows call the settings file, the command runner (its pipe and its
// passing on included), the preview runner (its file size watch included)
// and the file watch make goes through this one object, as Linux's go
// through SystemCalls, so that a test can put a substitute in place and
// inject a failed start, a short or failed write, a full disk, a failed
// rename, a lock held elsewhere, a job or pipe refused, or a folder watch
// that fails or loses changes. A substitute fails as Windows does: it sets
// the last error and returns the failure. Everything else uses the real
// calls.
class WindowsCalls {
 public:
  virtual ~WindowsCalls() = default;
  virtual HANDLE Create(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags);
  virtual BOOL Read(HANDLE file, void* data, DWORD size, DWORD* got);
  virtual BOOL Write(HANDLE file, const void* data, DWORD size, DWORD* written);
  virtual BOOL Flush(HANDLE file);
  virtual BOOL Close(HANDLE handle);
  virtual BOOL Move(const wchar_t* from, const wchar_t* to, DWORD flags);
  virtual BOOL Copy(const wchar_t* from, const wchar_t* to, BOOL failIfExists);
  virtual BOOL Delete(const wchar_t* path);
  // The whole file, without waiting: LOCKFILE_FAIL_IMMEDIATELY is in `flags`.
  virtual BOOL Lock(HANDLE file, DWORD flags);
  virtual BOOL FreeSpace(const wchar_t* path, ULARGE_INTEGER* available);
  // Handles marked inheritable are inherited (only those listed, with
  // EXTENDED_STARTUPINFO_PRESENT in `flags` and `startup` a STARTUPINFOEXW).
  // `environment` is a block of CREATE_UNICODE_ENVIRONMENT, or null for
  // this process's own.
  virtual BOOL Start(const wchar_t* application, wchar_t* commandLine, DWORD flags, wchar_t* environment,
                     STARTUPINFOW* startup, PROCESS_INFORMATION* started);
  virtual DWORD Resume(HANDLE thread);
  virtual BOOL EndProcess(HANDLE process, UINT code);
  virtual DWORD WaitFor(HANDLE handle, DWORD milliseconds);
  virtual BOOL ExitCode(HANDLE process, DWORD* code);
  // A pipe whose two ends a started program could inherit.
  virtual BOOL Pipe(HANDLE* readEnd, HANDLE* writeEnd);
  virtual HANDLE NewJob();
  virtual BOOL LimitJob(HANDLE job, JOBOBJECT_EXTENDED_LIMIT_INFORMATION* limits);
  virtual BOOL PutInJob(HANDLE job, HANDLE process);
  virtual BOOL EndJob(HANDLE job, UINT code);
  // Asks, without waiting, for the next changes in `folder` (opened with
  // FILE_FLAG_OVERLAPPED); OverlappedResult takes them once done.
  virtual BOOL ReadChanges(HANDLE folder, void* buffer, DWORD size, DWORD filter, OVERLAPPED* overlapped);
  virtual BOOL OverlappedResult(HANDLE file, OVERLAPPED* overlapped, DWORD* got);
  // The path `file` was opened at, every link on the way followed.
  virtual DWORD FinalPath(HANDLE file, wchar_t* path, DWORD size);
  // What the leftovers' cleaning, the private folders and the file watch ask:
  // a process opened only to wait on (null when it cannot be), the names in
  // a folder (without "." and ".."; false when it cannot be read), a path's
  // attributes (INVALID_FILE_ATTRIBUTES when nothing is there) and setting
  // them, a new folder, and the watch's event and cancelled reads.
  virtual HANDLE OpenToWait(DWORD pid);
  virtual BOOL ListFolder(const wchar_t* folder, std::vector<std::wstring>& names);
  virtual DWORD Attributes(const wchar_t* path);
  virtual BOOL SetAttributes(const wchar_t* path, DWORD attributes);
  virtual BOOL MakeFolder(const wchar_t* path);
  // A manual-reset event, not set; and setting it back to not set.
  virtual HANDLE NewEvent();
  virtual BOOL Unsignal(HANDLE event);
  virtual BOOL CancelRead(HANDLE file, OVERLAPPED* overlapped);
  // What a link opened as itself (FILE_FLAG_OPEN_REPARSE_POINT) holds: its
  // reparse data (FSCTL_GET_REPARSE_POINT).
  virtual BOOL ReparseData(HANDLE link, void* buffer, DWORD size, DWORD* got);
  // Whether a started program inherits `handle` (SetHandleInformation).
  virtual BOOL SetInherit(HANDLE handle, bool inherited);
  // How many bytes wait in `pipe`, without reading them (PeekNamedPipe).
  virtual BOOL PeekPipe(HANDLE pipe, DWORD* available);
  // Waits for the first of `handles` to be ready (WaitForMultipleObjects).
  virtual DWORD WaitForAny(DWORD count, const HANDLE* handles, DWORD milliseconds);
  // The entries of a folder matching `pattern`, one at a time (FindFirstFileExW, FindNextFileW, FindClose).
  virtual HANDLE FirstFile(const wchar_t* pattern, WIN32_FIND_DATAW* found);
  virtual BOOL NextFile(HANDLE search, WIN32_FIND_DATAW* found);
  virtual BOOL EndSearch(HANDLE search);
  // A file's own record: its size and times (GetFileAttributesExW).
  virtual BOOL FileAttributes(const wchar_t* path, WIN32_FILE_ATTRIBUTE_DATA* attributes);
  // The monotonic clock, and a pause on it: a test can make time pass.
  virtual std::chrono::steady_clock::time_point Now();
  virtual void Sleep(std::chrono::milliseconds duration);
};

WindowsCalls& CurrentWindowsCalls();

// Installs `calls` for the lifetime of this object.
class ScopedWindowsCalls {
 public:
  explicit ScopedWindowsCalls(WindowsCalls& calls);
  ~ScopedWindowsCalls();
  ScopedWindowsCalls(const ScopedWindowsCalls&) = delete;
  ScopedWindowsCalls& operator=(const ScopedWindowsCalls&) = delete;

 private:
  WindowsCalls* previous;
};
