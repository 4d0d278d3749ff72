#include "platform/windows/ConverterJob.h"

#include <chrono>

#include "platform/ProgramEnding.h"

namespace {

bool AnyRunning(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
  return QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof accounting,
                                   nullptr) != 0 &&
         accounting.ActiveProcesses > 0;
}

}  // namespace

HANDLE ConverterJob() {
  static HANDLE const job = [] {
    HANDLE const made = CreateJobObjectW(nullptr, nullptr);
    if (made != nullptr) {
      JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
      limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
      SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    return made;
  }();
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
  for (;;) {
    Sleep(INFINITE);
  }
}
