/*
 * Forwards the virtual methods to the Win32 function or standard clock behind them, fixing the
 * arguments callers do not vary, and holds the pointer that decides which object receives the
 * calls. Callers ask CurrentWindowsCalls() for it; ScopedWindowsCalls swaps it and puts the old
 * one back. Results and the last error pass through unchanged, apart from ListFolder, which runs a
 * whole search itself.
 */
#include "platform/windows/WindowsCalls.h"

#include <winioctl.h>

#include <thread>

namespace {

// Built on first use, so it works even during static initialisation. The pointer is returned by
// reference so that ScopedWindowsCalls can assign through it.
WindowsCalls*& Installed() {
  static WindowsCalls real;
  static WindowsCalls* current = &real;
  return current;
}

}  // namespace

HANDLE WindowsCalls::Create(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  return ::CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
}
BOOL WindowsCalls::Read(HANDLE file, void* data, DWORD size, DWORD* got) {
  return ::ReadFile(file, data, size, got, nullptr);
}
BOOL WindowsCalls::Write(HANDLE file, const void* data, DWORD size, DWORD* written) {
  return ::WriteFile(file, data, size, written, nullptr);
}
BOOL WindowsCalls::Flush(HANDLE file) { return ::FlushFileBuffers(file); }
BOOL WindowsCalls::Close(HANDLE handle) { return ::CloseHandle(handle); }
BOOL WindowsCalls::Move(const wchar_t* from, const wchar_t* to, DWORD flags) {
  return ::MoveFileExW(from, to, flags);
}
BOOL WindowsCalls::Copy(const wchar_t* from, const wchar_t* to, BOOL failIfExists) {
  return ::CopyFileW(from, to, failIfExists);
}
BOOL WindowsCalls::Delete(const wchar_t* path) { return ::DeleteFileW(path); }
BOOL WindowsCalls::Lock(HANDLE file, DWORD flags) {
  // Zeroed, so the range starts at offset 0; the two MAXDWORD halves make it 2^64 - 1 bytes long,
  // which covers the file however it grows.
  OVERLAPPED whole{};
  return ::LockFileEx(file, flags, 0, MAXDWORD, MAXDWORD, &whole);
}
BOOL WindowsCalls::FreeSpace(const wchar_t* path, ULARGE_INTEGER* available) {
  return ::GetDiskFreeSpaceExW(path, available, nullptr, nullptr);
}
BOOL WindowsCalls::Start(const wchar_t* application, wchar_t* commandLine, DWORD flags, wchar_t* environment,
                         STARTUPINFOW* startup, PROCESS_INFORMATION* started) {
  // CreateProcessW may write into commandLine, so it must be a modifiable buffer, not a literal.
  return ::CreateProcessW(application, commandLine, nullptr, nullptr, TRUE, flags, environment, nullptr, startup,
                          started);
}
DWORD WindowsCalls::Resume(HANDLE thread) { return ::ResumeThread(thread); }
BOOL WindowsCalls::EndProcess(HANDLE process, UINT code) { return ::TerminateProcess(process, code); }
DWORD WindowsCalls::WaitFor(HANDLE handle, DWORD milliseconds) { return ::WaitForSingleObject(handle, milliseconds); }
// Gives STILL_ACTIVE (259) while the process runs, so wait for its end first.
BOOL WindowsCalls::ExitCode(HANDLE process, DWORD* code) { return ::GetExitCodeProcess(process, code); }
BOOL WindowsCalls::Pipe(HANDLE* readEnd, HANDLE* writeEnd) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreatePipe(readEnd, writeEnd, &inherit, 0);
}
HANDLE WindowsCalls::NewJob() { return ::CreateJobObjectW(nullptr, nullptr); }
BOOL WindowsCalls::LimitJob(HANDLE job, JOBOBJECT_EXTENDED_LIMIT_INFORMATION* limits) {
  return ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, limits, sizeof *limits);
}
BOOL WindowsCalls::PutInJob(HANDLE job, HANDLE process) { return ::AssignProcessToJobObject(job, process); }
BOOL WindowsCalls::EndJob(HANDLE job, UINT code) { return ::TerminateJobObject(job, code); }
BOOL WindowsCalls::ReadChanges(HANDLE folder, void* buffer, DWORD size, DWORD filter, OVERLAPPED* overlapped) {
  // FALSE leaves subfolders out. The byte count comes later from OverlappedResult, and buffer and
  // overlapped must stay alive until then.
  return ::ReadDirectoryChangesW(folder, buffer, size, FALSE, filter, nullptr, overlapped, nullptr);
}
BOOL WindowsCalls::OverlappedResult(HANDLE file, OVERLAPPED* overlapped, DWORD* got) {
  // FALSE does not wait: a read still pending fails with ERROR_IO_INCOMPLETE.
  return ::GetOverlappedResult(file, overlapped, got, FALSE);
}
DWORD WindowsCalls::FinalPath(HANDLE file, wchar_t* path, DWORD size) {
  // When size is too small, returns the size needed, null included; otherwise the length without
  // it, or 0 on failure.
  return ::GetFinalPathNameByHandleW(file, path, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
}
// SYNCHRONIZE alone is enough for WaitFor but not for EndProcess or ExitCode.
HANDLE WindowsCalls::OpenToWait(DWORD pid) { return ::OpenProcess(SYNCHRONIZE, FALSE, pid); }
BOOL WindowsCalls::ListFolder(const wchar_t* folder, std::vector<std::wstring>& names) {
  std::wstring pattern = folder;
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/' && pattern.back() != L':') {
    pattern += L'\\';
  }
  pattern += L'*';
  WIN32_FIND_DATAW found{};
  HANDLE const search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return ::GetLastError() == ERROR_FILE_NOT_FOUND;  // nothing at all in it, not even "."
  }
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") {
      names.push_back(name);
    }
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return TRUE;
}
DWORD WindowsCalls::Attributes(const wchar_t* path) { return ::GetFileAttributesW(path); }
BOOL WindowsCalls::SetAttributes(const wchar_t* path, DWORD attributes) {
  return ::SetFileAttributesW(path, attributes);
}
BOOL WindowsCalls::MakeFolder(const wchar_t* path) { return ::CreateDirectoryW(path, nullptr); }
HANDLE WindowsCalls::NewEvent() { return ::CreateEventW(nullptr, TRUE, FALSE, nullptr); }
BOOL WindowsCalls::Unsignal(HANDLE event) { return ::ResetEvent(event); }
// Only asks for the cancellation: the read still owns its buffer until it completes.
BOOL WindowsCalls::CancelRead(HANDLE file, OVERLAPPED* overlapped) { return ::CancelIoEx(file, overlapped); }
BOOL WindowsCalls::ReparseData(HANDLE link, void* buffer, DWORD size, DWORD* got) {
  return ::DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer, size, got, nullptr);
}
BOOL WindowsCalls::SetInherit(HANDLE handle, bool inherited) {
  // The second argument masks which flags change, so the handle's other flags keep their state.
  return ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, inherited ? HANDLE_FLAG_INHERIT : 0);
}
BOOL WindowsCalls::PeekPipe(HANDLE pipe, DWORD* available) {
  return ::PeekNamedPipe(pipe, nullptr, 0, nullptr, available, nullptr);
}
DWORD WindowsCalls::WaitForAny(DWORD count, const HANDLE* handles, DWORD milliseconds) {
  // FALSE returns for the first one ready, the lowest index if several are; count may not exceed
  // MAXIMUM_WAIT_OBJECTS (64).
  return ::WaitForMultipleObjects(count, handles, FALSE, milliseconds);
}
HANDLE WindowsCalls::FirstFile(const wchar_t* pattern, WIN32_FIND_DATAW* found) {
  // FindExInfoBasic leaves out the 8.3 short name; unlike ListFolder, this search also hands back
  // "." and "..".
  return ::FindFirstFileExW(pattern, FindExInfoBasic, found, FindExSearchNameMatch, nullptr,
                            FIND_FIRST_EX_LARGE_FETCH);
}
BOOL WindowsCalls::NextFile(HANDLE search, WIN32_FIND_DATAW* found) { return ::FindNextFileW(search, found); }
BOOL WindowsCalls::EndSearch(HANDLE search) { return ::FindClose(search); }
BOOL WindowsCalls::FileAttributes(const wchar_t* path, WIN32_FILE_ATTRIBUTE_DATA* attributes) {
  return ::GetFileAttributesExW(path, GetFileExInfoStandard, attributes);
}
std::chrono::steady_clock::time_point WindowsCalls::Now() { return std::chrono::steady_clock::now(); }
void WindowsCalls::Sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

WindowsCalls& CurrentWindowsCalls() { return *Installed(); }

// The old pointer is read before the body replaces it, and calls is not owned, so it must outlive
// this object.
ScopedWindowsCalls::ScopedWindowsCalls(WindowsCalls& calls) : previous(Installed()) { Installed() = &calls; }

ScopedWindowsCalls::~ScopedWindowsCalls() { Installed() = previous; }
