#include "platform/BackgroundProcess.h"

#include <windows.h>

#include <array>
#include <cerrno>
#include <cwchar>
#include <functional>
#include <thread>
#include <utility>

#include "platform/windows/ConverterJob.h"
#include "platform/windows/FileHandle.h"
#include "platform/windows/FileSizeWatch.h"
#include "platform/windows/ProgramCommand.h"
#include "platform/windows/ProgramHandles.h"
#include "platform/windows/SystemError.h"
#include "platform/windows/Utf16.h"
#include "platform/windows/WindowsCalls.h"

// Windows has no per-process file size limit and no network cut a program
// can ask for without privileges: a program's files are watched, and a
// Python program guarded from within (see BackgroundLimits). Each program
// runs in a job of its own: ending the job ends what the program started
// too, and the job's last handle, which only this process holds, closes with
// this process however it ends, killed outright included.

namespace {

class WindowsBackgroundProcess final : public BackgroundProcess {
 public:
  WindowsBackgroundProcess(HANDLE process, HANDLE job, std::unique_ptr<FileSizeWatch> sizeWatch)
      : process(process), job(job), sizeWatch(std::move(sizeWatch)) {}
  ~WindowsBackgroundProcess() override {
    sizeWatch.reset();  // before the handles it watches
  }
  WindowsBackgroundProcess(const WindowsBackgroundProcess&) = delete;
  WindowsBackgroundProcess& operator=(const WindowsBackgroundProcess&) = delete;

  std::intptr_t EndHandle() const override { return reinterpret_cast<std::intptr_t>(process.Get()); }

  bool Ended(ProgramEnd& end) override {
    WindowsCalls& calls = CurrentWindowsCalls();
    if (calls.WaitFor(process.Get(), 0) != WAIT_OBJECT_0) {
      return false;
    }
    DWORD code = 1;
    calls.ExitCode(process.Get(), &code);
    end.code = static_cast<int>(code);
    end.pastFileSizeLimit = sizeWatch && sizeWatch->Exceeded();
    return true;
  }

  void EndGroup() override { CurrentWindowsCalls().EndJob(job.Get(), 1); }

  void EndAndWait() override {
    WindowsCalls& calls = CurrentWindowsCalls();
    calls.EndJob(job.Get(), 1);
    calls.WaitFor(process.Get(), INFINITE);
  }

  long Id() const override { return static_cast<long>(GetProcessId(process.Get())); }

 private:
  FileHandle process;
  FileHandle job;
  std::unique_ptr<FileSizeWatch> sizeWatch;
};

// A pipe cannot be waited for as a process can: it is read on a thread of
// its own, which only ends at the pipe's end.
class WindowsPipeReader final : public PipeReader {
 public:
  WindowsPipeReader(HANDLE pipe, std::function<void(const char*, std::size_t)> received)
      : calls(CurrentWindowsCalls()), pipe(pipe), received(std::move(received)), thread([this] { Read(); }) {}
  ~WindowsPipeReader() override { Finish(); }
  WindowsPipeReader(const WindowsPipeReader&) = delete;
  WindowsPipeReader& operator=(const WindowsPipeReader&) = delete;

  // Waits for the end of the pipe, which comes once every process that held
  // its write end has ended.
  void Finish() override {
    if (thread.joinable()) {
      thread.join();
    }
    pipe.Close();
  }

 private:
  void Read() {
    std::array<char, std::size_t{64} * 1024> buffer{};
    DWORD got = 0;
    while (calls.Read(pipe.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got) && got > 0) {
      received(buffer.data(), got);
    }
  }

  WindowsCalls& calls;  // those of the thread that started it
  FileHandle pipe;
  std::function<void(const char*, std::size_t)> received;
  std::thread thread;
};

// This process's environment block (CREATE_UNICODE_ENVIRONMENT) with each
// of `entries` (NAME=value) in place of any variable of that name (Windows'
// names ignore case).
std::wstring EnvironmentWith(const std::vector<std::string>& entries) {
  std::vector<std::wstring> set;
  set.reserve(entries.size());
  for (const std::string& entry : entries) {
    set.push_back(Utf8ToUtf16(entry));
  }
  const auto setHere = [&set](const std::wstring& line) {
    // A drive's folder ("=C:=C:\...") begins with its '='.
    const std::wstring::size_type equals = line.find(L'=', 1);
    for (const std::wstring& entry : set) {
      const std::wstring::size_type named = entry.find(L'=', 1);
      if (equals != std::wstring::npos && equals == named &&
          CompareStringOrdinal(line.c_str(), static_cast<int>(equals), entry.c_str(), static_cast<int>(named), TRUE) ==
              CSTR_EQUAL) {
        return true;
      }
    }
    return false;
  };
  std::wstring block;
  if (wchar_t* const strings = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = strings; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
      const std::wstring line(entry);
      if (!setHere(line)) {
        block.append(line).push_back(L'\0');
      }
    }
    FreeEnvironmentStringsW(strings);
  }
  for (const std::wstring& entry : set) {
    block.append(entry).push_back(L'\0');
  }
  block.push_back(L'\0');
  return block;
}

}  // namespace

BackgroundStart StartBackgroundProgram(const std::vector<std::string>& arguments, const BackgroundLimits& limits) {
  BackgroundStart started;
  ProgramEnd& end = started.start;
  std::wstring application;
  std::wstring commandLine;
  if (!CommandToStart(arguments, application, commandLine, end)) {
    return started;
  }
  std::wstring environment;
  if (limits.withoutNetwork) {
    if (limits.networkGuard.empty()) {
      end.startError = EINVAL;
      return started;
    }
    environment = EnvironmentWith(limits.networkGuard);
  }
  // Without a job of its own it is not started.
  FileHandle job(NewProgramJob(JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION));
  if (!job.Valid()) {
    end.startError = LastErrorAsErrno();
    return started;
  }
  FileHandle input(InheritableNullDevice(true));
  FileHandle messagesRead;
  FileHandle messagesWrite;
  if (!input.Valid() || !OpenProgramPipe(messagesRead, messagesWrite)) {
    end.startError = LastErrorAsErrno();
    return started;
  }

  // Only the three standard handles are inherited, not whatever else this
  // process holds open meanwhile.
  std::array<HANDLE, 2> inherited{input.Get(), messagesWrite.Get()};
  SIZE_T listSize = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
  std::string listBytes(listSize, '\0');
  auto* const list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listBytes.data());
  const bool listed = InitializeProcThreadAttributeList(list, 1, 0, &listSize) &&
                      UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                                sizeof(HANDLE) * inherited.size(), nullptr, nullptr);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input.Get();
  startup.StartupInfo.hStdOutput = messagesWrite.Get();
  startup.StartupInfo.hStdError = messagesWrite.Get();
  startup.lpAttributeList = listed ? list : nullptr;
  PROCESS_INFORMATION made{};
  // Suspended until it is in the job, so that nothing it starts escapes;
  // never a console window: its messages go to the pipe.
  const DWORD flags = CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW |
                      (listed ? EXTENDED_STARTUPINFO_PRESENT : 0);
  WindowsCalls& calls = CurrentWindowsCalls();
  const BOOL ran = calls.Start(application.c_str(), commandLine.data(), flags,
                               environment.empty() ? nullptr : environment.data(), &startup.StartupInfo, &made);
  const int startError = ran ? 0 : LastErrorAsErrno();
  if (listed) {
    DeleteProcThreadAttributeList(list);
  }
  if (!ran) {
    end.startError = startError;
    return started;
  }
  FileHandle process(made.hProcess);
  FileHandle thread(made.hThread);
  if (!calls.PutInJob(job.Get(), process.Get())) {
    // Never resumed, it has run nothing yet.
    end.startError = LastErrorAsErrno();
    calls.EndProcess(process.Get(), 1);
    calls.WaitFor(process.Get(), INFINITE);
    return started;
  }
  std::unique_ptr<FileSizeWatch> sizeWatch;
  if (limits.fileSizeLimit > 0 && !limits.folder.empty()) {
    sizeWatch = std::make_unique<FileSizeWatch>(limits.folder, limits.fileSizeLimit, process.Get(), job.Get());
  }
  calls.Resume(thread.Get());
  // Only the program holds these now.
  input.Close();
  messagesWrite.Close();
  started.process = std::make_unique<WindowsBackgroundProcess>(process.Release(), job.Release(), std::move(sizeWatch));
  started.output = reinterpret_cast<std::intptr_t>(messagesRead.Release());
  return started;
}

std::unique_ptr<PipeReader> ReadPipe(EventLoopWakeups& /*wakeups*/, std::intptr_t pipe,
                                     std::function<void(const char*, std::size_t)> received) {
  // The header hands handles over as integers, free of Windows' types.
  return std::make_unique<WindowsPipeReader>(reinterpret_cast<HANDLE>(pipe),  // NOLINT(performance-no-int-to-ptr)
                                             std::move(received));
}
