#include "platform/ProgramRecord.h"

// Windows keeps no run record: each background program's job ends it, and
// what it started, with this process however it ends.
void RecordRunningProgram(const std::string& /*path*/, long /*pid*/) {}
void ForgetRunningProgram(const std::string& /*path*/) {}
void EndRecordedProgram(const std::string& /*path*/) {}
