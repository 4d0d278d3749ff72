#pragma once

#include <string>
#include <vector>

#include "config/SettingsProblem.h"
#include "conversion/ConversionProblem.h"
#include "conversion/ConverterComplaints.h"
#include "conversion/OutputFormats.h"
#include "platform/DesktopNotification.h"
#include "platform/FileWatch.h"
#include "platform/Process.h"
#include "preview/PreviewDocumentReason.h"

// What the user is told: a box's caption and text (also written to stderr).
struct UserMessage {
  std::string caption;
  std::string text;
  // Shown in the box only, below the text: what stderr has had already.
  std::string boxDetail = std::string();
};

// The words for what the core reported. The one place that phrases them;
// every text goes through Said() (messages/Said.h).
UserMessage MessageFor(const SettingsProblem& problem);
UserMessage MessageFor(const ConversionProblem& problem);
// What a page of the options window shows in place of a preview that failed.
std::string PreviewFailureText(const ConversionProblem& problem);
// The line above the previews when they do not show the document given.
std::string PreviewDocumentNotice(PreviewDocumentReason reason);
// How a program ended, for a person: "exited with status 1", "was ended by
// signal 9 (Killed)".
std::string HowItEnded(const ProgramEnd& end);
UserMessage StartFailedMessage(const std::string& commandText, int error);
// `converterTail`: the converter's last lines on stderr, "" when not read.
UserMessage ConversionFailedMessage(const OutputFormat& format, const std::string& rstFile, const ProgramEnd& end,
                                    const std::string& converterTail = std::string());
// A recorded style whose file is not in `styleFolder` (the converter runs
// with it all the same, and falls back to its own look).
UserMessage StyleMissingMessage(const OutputFormat& format, const std::string& rstFile,
                                const std::string& recordedStyle, const std::string& styleFolder);
// A found style whose path holds a comma, which the converter would split,
// and that could not be copied into `copyFolder` (`error`).
UserMessage StyleNotCopiedMessage(const OutputFormat& format, const std::string& recordedStyle,
                                  const std::string& styleFolder, const std::string& copyFolder, int error);
UserMessage StyleNotAFileNameMessage(const OutputFormat& format, const std::string& rstFile,
                                     const std::string& recordedStyle);
// A command line that cannot be done: `said` is what the toolkit's parser
// (or the program) said of it, with the usage.
UserMessage CommandLineErrorMessage(const std::string& said);
// The display went away under the options window.
UserMessage DisplayLostMessage(const std::string& display);
// The options window was asked for with no display to show it on.
UserMessage NoDisplayMessage();
UserMessage WindowModuleMissingMessage(const std::string& modulePath, const std::string& reason);

// The desktop notification for one conversion of `rstFile` to `format` that
// succeeded or not, with what the user was told on the way (`told`).
DesktopNotification ConversionNotification(const OutputFormat& format, const std::string& rstFile, bool succeeded,
                                           const std::vector<UserMessage>& told);

// How many complaints of each kind, "1 error, 2 warnings"; "" for none.
std::string ComplaintCountText(const ComplaintCounts& complaints);
// A complaint's severity in the options window's list: "Warning".
std::string ComplaintSeverityText(ComplaintSeverity severity);
// Why the document could not be opened at a complaint's line: the editor's
// start failed with `error`, or (0) there is no editor to start.
std::string EditorFailureText(const std::string& file, int error);
// Why the converted page could not be opened in the browser: starting it
// failed with `error`, or (0) no browser is set for the page's type.
std::string BrowserFailureText(const std::string& page, int error);
// "--watch": what one conversion did, "Converted a.rst to a.rst.pdf (1.2 s)",
// with what the converter complained of: "(1.2 s, 1 error, 2 warnings)".
std::string ConvertedText(const OutputFormat& format, const std::string& rstFile, double seconds,
                          const ComplaintCounts& complaints = {});
// "--watch": the document went (it is converted again when it is back), its
// folder went (nothing more can be seen), or the folder cannot be watched.
UserMessage DocumentGoneMessage(const std::string& rstFile);
UserMessage WatchedFolderGoneMessage(const std::string& rstFile);
// `error` as `watcher`'s failure (kFolderWatcher for this platform's).
UserMessage WatchFailedMessage(const std::string& rstFile, int error, FolderWatcher watcher);
// Why "--watch" cannot go with the rest of the command line; "" when it can.
std::string WatchCommandLineError(bool anyFormat, bool config, bool noDocument);

// "--help": the usage text followed by what each exit status means.
std::string HelpText(const std::string& usage);
// "--version": the program's name and version, one line.
std::string VersionText();

// Whether the problem means something the user asked for was not done (a
// notice, such as a kept copy of an unusable file, is not).
bool IsFailure(const SettingsProblem& problem);

// A path as the user can read it: bytes that are not UTF-8 text, and control
// characters, appear as \xNN; a very long path is shortened in the middle.
std::string Printable(const std::string& path);
