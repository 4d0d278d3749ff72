#pragma once

#include <string>

// A note of which program runs in the background, kept in a file, so that a
// later process can end it when the one that started it was killed outright.
// The program is known by its process id and its start time together: the
// id alone may be another program's by then. (Windows keeps none: a job
// ends its programs with the process that made it.)
void RecordRunningProgram(const std::string& path, long pid);
void ForgetRunningProgram(const std::string& path);
// Ends the process group of the program noted in `path`, if it, or what it
// started, still runs.
void EndRecordedProgram(const std::string& path);
