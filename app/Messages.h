#pragma once

#include <string>

#include "app/OutputFormats.h"
#include "config/SettingsProblem.h"
#include "platform/Process.h"
#include "process/CommandLine.h"

// What the user is told: a box's caption and text (also written to stderr).
struct UserMessage {
  std::string caption;
  std::string text;
};

// The words for what the core reported. The one place that phrases them.
UserMessage MessageFor(const SettingsProblem& problem);
UserMessage StartFailedMessage(const CommandLine& command, int error);
UserMessage ConversionFailedMessage(const OutputFormat& format, const std::string& rstFile, const ProgramEnd& end);
UserMessage StyleNotAFileNameMessage(const OutputFormat& format, const std::string& rstFile,
                                     const std::string& recordedStyle);
UserMessage WindowModuleMissingMessage(const std::string& modulePath, const std::string& reason);

// Whether the problem means something the user asked for was not done (a
// notice, such as a kept copy of an unusable file, is not).
bool IsFailure(const SettingsProblem& problem);

// A path as the user can read it: bytes that are not UTF-8 text, and control
// characters, appear as \xNN; a very long path is shortened in the middle.
std::string Printable(const std::string& path);
