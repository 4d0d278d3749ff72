#include "platform/BackgroundPrograms.h"

#include <windows.h>

#include <array>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/windows/ConverterJob.h"
#include "platform/windows/FileHandle.h"
#include "platform/windows/FileSizeWatch.h"
#include "preview/windows/GuardedEnvironment.h"
#include "platform/windows/ProgramCommand.h"
#include "platform/windows/ProgramHandles.h"
#include "platform/windows/SystemError.h"
#include "platform/windows/WindowsCalls.h"

namespace {

// The program's standard output and error, read on a thread of its own (a
// pipe cannot be waited for as a process can); only the last
// kKeptMessageBytes are kept, so a program that writes without end fills
// nothing.
class MessageReader {
 public:
  explicit MessageReader(HANDLE pipe) : calls(CurrentWindowsCalls()), pipe(pipe), thread([this] { Read(); }) {}
  ~MessageReader() { Finish(); }
  MessageReader(const MessageReader&) = delete;
  MessageReader& operator=(const MessageReader&) = delete;

  // Waits for the end of the pipe, which comes once every process that held
  // its write end has ended; returns what was kept.
  std::string Finish() {
    if (thread.joinable()) {
      thread.join();
    }
    pipe.Close();
    return std::move(kept);
  }

 private:
  void Read() {
    std::array<char, std::size_t{64} * 1024> buffer{};
    DWORD got = 0;
    while (calls.Read(pipe.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got) && got > 0) {
      kept.append(buffer.data(), got);
      if (kept.size() > 2 * kKeptMessageBytes) {
        kept.erase(0, kept.size() - kKeptMessageBytes);
      }
    }
    if (kept.size() > kKeptMessageBytes) {
      kept.erase(0, kept.size() - kKeptMessageBytes);
    }
  }

  WindowsCalls& calls;  // those of the thread that started it
  FileHandle pipe;
  std::string kept;  // only the thread touches it until it is joined
  std::thread thread;
};

void WriteMessages(const std::string& path, const std::string& messages) {
  if (path.empty()) {
    return;
  }
  WindowsCalls& calls = CurrentWindowsCalls();
  FileHandle file(calls.Create(WidePath(path).c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL));
  DWORD wrote = 0;
  if (file.Valid() && !messages.empty()) {
    calls.Write(file.Get(), messages.data(), static_cast<DWORD>(messages.size()), &wrote);
  }
}

class WindowsBackgroundPrograms final : public BackgroundPrograms {
 public:
  WindowsBackgroundPrograms(EventLoopWakeups& wakeups, Network network) : wakeups(wakeups), network(network) {}
  ~WindowsBackgroundPrograms() override { Stop(); }
  WindowsBackgroundPrograms(const WindowsBackgroundPrograms&) = delete;
  WindowsBackgroundPrograms& operator=(const WindowsBackgroundPrograms&) = delete;

  ProgramEnd Start(const std::vector<std::string>& arguments, const std::string& outputPath,
                   std::function<void(const ProgramEnd&)> whenEnded) override {
    Stop();
    ProgramEnd end;
    std::wstring application;
    std::wstring commandLine;
    if (!CommandToStart(arguments, application, commandLine, end)) {
      return end;
    }
    // Its private folder: the guard is written there, and its files watched.
    const std::string::size_type separator = outputPath.find_last_of("\\/");
    const std::string folder = separator == std::string::npos ? std::string() : outputPath.substr(0, separator);
    std::wstring environment;
    if (network == Network::kUnreachable) {
      environment = folder.empty() ? std::wstring() : GuardedEnvironment(folder, end.startError);
      if (environment.empty()) {
        end.startError = end.startError != 0 ? end.startError : EINVAL;
        return end;
      }
    }
    // Each program runs in a job of its own: ending the job ends what the
    // program started too, and the job's last handle, which only this
    // process holds, closes with this process however it ends, killed
    // outright included. Without one it is not started.
    FileHandle newJob(NewProgramJob(JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION));
    if (!newJob.Valid()) {
      end.startError = LastErrorAsErrno();
      return end;
    }
    FileHandle input(InheritableNullDevice(true));
    FileHandle messagesRead;
    FileHandle messagesWrite;
    if (!input.Valid() || !OpenProgramPipe(messagesRead, messagesWrite)) {
      end.startError = LastErrorAsErrno();
      return end;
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
    PROCESS_INFORMATION started{};
    // Suspended until it is in the job, so that nothing it starts escapes;
    // never a console window: its messages go to the pipe.
    const DWORD flags = CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW |
                        (listed ? EXTENDED_STARTUPINFO_PRESENT : 0);
    WindowsCalls& calls = CurrentWindowsCalls();
    const BOOL made = calls.Start(application.c_str(), commandLine.data(), flags,
                                  environment.empty() ? nullptr : environment.data(), &startup.StartupInfo, &started);
    const int startError = made ? 0 : LastErrorAsErrno();
    if (listed) {
      DeleteProcThreadAttributeList(list);
    }
    if (!made) {
      end.startError = startError;
      return end;
    }
    process.Reset(started.hProcess);
    FileHandle thread(started.hThread);
    if (!calls.PutInJob(newJob.Get(), process.Get())) {
      // Never resumed, it has run nothing yet.
      end.startError = LastErrorAsErrno();
      calls.EndProcess(process.Get(), 1);
      calls.WaitFor(process.Get(), INFINITE);
      process.Close();
      return end;
    }
    job.Reset(newJob.Release());
    if (!folder.empty()) {
      sizeWatch = std::make_unique<FileSizeWatch>(folder, kBackgroundFileSizeLimit, process.Get(), job.Get());
    }
    calls.Resume(thread.Get());
    // Only the program holds these now.
    input.Close();
    messagesWrite.Close();
    reader = std::make_unique<MessageReader>(messagesRead.Release());
    messagesPath = outputPath;
    ended = std::move(whenEnded);
    watch = wakeups.WhenReady(reinterpret_cast<std::intptr_t>(process.Get()), [this] { Ended(); });
    return end;
  }

  void Stop() override {
    if (!process.Valid()) {
      return;
    }
    watch.reset();
    WindowsCalls& calls = CurrentWindowsCalls();
    calls.EndJob(job.Get(), 1);
    calls.WaitFor(process.Get(), INFINITE);
    Forget();
  }

 private:
  void Ended() {
    // What it left running goes with it; then the pipe's end comes.
    WindowsCalls& calls = CurrentWindowsCalls();
    calls.EndJob(job.Get(), 1);
    WriteMessages(messagesPath, reader->Finish());
    ProgramEnd end;
    DWORD code = 1;
    calls.ExitCode(process.Get(), &code);
    end.code = static_cast<int>(code);
    end.pastFileSizeLimit = sizeWatch && sizeWatch->Exceeded();
    const std::function<void(const ProgramEnd&)> report = std::move(ended);
    Forget();
    if (report) {
      report(end);  // may start the next program
    }
  }

  void Forget() {
    watch.reset();
    sizeWatch.reset();  // before the handles it watches
    reader.reset();  // its pipe's writers have all gone with the job
    process.Close();
    job.Close();
    ended = nullptr;
    messagesPath.clear();
  }

  EventLoopWakeups& wakeups;
  Network network;
  FileHandle job;
  FileHandle process;
  std::unique_ptr<MessageReader> reader;
  std::unique_ptr<FileSizeWatch> sizeWatch;
  std::unique_ptr<EventLoopWakeups::Watch> watch;
  std::string messagesPath;
  std::function<void(const ProgramEnd&)> ended;
};

}  // namespace

// Windows has no per-process file size limit and no network cut a program
// can ask for without privileges: a program's files are watched, and a
// Python program guarded from within (see the header). Nothing is kept
// loaded: there is no fork. Nothing is noted for a later start to end: the
// job ends it with this process.
// (The header's signature, for the platform that uses every parameter.)
std::unique_ptr<BackgroundPrograms> NewBackgroundPrograms(
    EventLoopWakeups& wakeups, std::string /*recordPath*/,  // NOLINT(performance-unnecessary-value-param)
    Network network, std::string /*warmHelper*/) {          // NOLINT(performance-unnecessary-value-param)
  return std::make_unique<WindowsBackgroundPrograms>(wakeups, network);
}
