/*
 * Makes job objects that take their programs with them, keeps one for the whole process, and ends
 * the process after giving that job's programs time to finish.
 */
#include "platform/windows/ConverterJob.h"

#include <chrono>

#include "platform/ProgramEnding.h"
#include "platform/windows/WindowsCalls.h"

namespace {

bool AnyRunning(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
  // A failed query counts as nothing running, which cuts the wait short rather than holding up the
  // exit.
  return QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof accounting,
                                   nullptr) != 0 &&
         accounting.ActiveProcesses > 0;
}

}  // namespace

HANDLE NewProgramJob(DWORD moreLimits) {
  WindowsCalls& calls = CurrentWindowsCalls();
  HANDLE const job = calls.NewJob();
  if (job == nullptr) {
    return nullptr;
  }
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | moreLimits;
  if (!calls.LimitJob(job, &limits)) {
    // Closing may change the last error, which the caller is to read.
    const DWORD error = GetLastError();
    calls.Close(job);
    SetLastError(error);
    return nullptr;
  }
  return job;
}

HANDLE ConverterJob() {
  // Made once, on the first call; a null result is kept too, with no second try.
  static HANDLE const job = NewProgramJob();
  return job;
}

void EndWithConverters(DWORD status) {
  HANDLE const job = ConverterJob();
  if (job != nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + kEndGrace;
    while (AnyRunning(job) && std::chrono::steady_clock::now() < deadline) {
      Sleep(static_cast<DWORD>(kEndPoll.count()));
    }
    TerminateJobObject(job, status);
  }
  // At once, as the request would have ended it: the main thread may be
  // anywhere, so nothing of this process runs on.
  TerminateProcess(GetCurrentProcess(), status);
  // Keeps the promise of [[noreturn]] should the call above come back.
  for (;;) {
    Sleep(INFINITE);
  }
}
