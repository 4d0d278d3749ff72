/*
 * Puts problems and results into words for stderr, message boxes, desktop notifications and
 * previews. The functions build text from what the caller hands in and show nothing themselves.
 * Paths woven into the text pass through Printable first, and errno values through Reason. The two
 * MessageFor overloads choose the words by a problem's kind; PreviewFailureText does the same for
 * previews and borrows from MessageFor where the wording is shared.
 */
#include "app/Messages.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>

#include "app/PlatformOffers.h"
#include "process/RunLimits.h"
#include "platform/HexDigits.h"
#include "platform/Paths.h"
#include "platform/StringBytes.h"

namespace {

const char kSettingsCaption[] = "error";
constexpr std::string::size_type kLongestShownPath = 300;

// Copies the words at once, since strerror may reuse its buffer at the next call.
std::string Reason(int error) { return std::strerror(error); }

// Where to find more, for each settings file Quorel could not use.
std::string UnusableTail(const std::string& shownPath) {
  return " Documents get the default styles; Save keeps the file as " + shownPath +
         ".bad before writing a new one.";
}

// "empty var name (3 times, in /x/config.xml)"
std::string Counted(const char* text, int count, const std::string& shownPath) {
  // A count of 1 is left unsaid: "empty var name (in /x/config.xml)".
  const std::string times = count > 1 ? std::to_string(count) + " times, " : std::string();
  return std::string(text) + " (" + times + "in " + shownPath + ")";
}

// The lock file is opened without following a link, which the system
// reports as a loop of links.
std::string LockReason(int error) {
  return error == ELOOP ? "it is a symbolic link, which Quorel does not follow" : Reason(error);
}

// Rounds up to whole MB of 1048576 bytes, so a file just over a limit is not shown as being
// exactly at it: 1048576 bytes give "1 MB", 1048577 give "2 MB".
std::string Megabytes(unsigned long long bytes) { return std::to_string((bytes + (1U << 20) - 1) >> 20) + " MB"; }


}  // namespace

// Makes a path fit to stand inside a message. Control characters, such as a line break in a file
// name, and bytes that are not text become visible escapes, and a very long path loses its middle.
// The result is for reading only: it may no longer name the file, so it must not be used to open
// one.
std::string Printable(const std::string& path) {
  wxString shown;
  for (const wxUniChar ch : ToWx(path)) {
    const auto cp = static_cast<unsigned>(ch.GetValue());
    // Such code points stand for single bytes of the path, offset by the base; taking the base off
    // gives the byte back. Base + 0xE9 is thus shown as the byte E9.
    const bool rawByte = cp >= kRawByteEscapeBase && cp <= kRawByteEscapeBase + 0xFF;
    if (rawByte || cp < 0x20 || cp == 0x7F) {
      // Both cases leave a value of at most 0xFF, so each of the two digit lookups below stays
      // within 0 to 15. A tab, 0x09, is written as a backslash, "x09".
      const unsigned byte = rawByte ? cp - kRawByteEscapeBase : cp;
      shown << "\\x" << kHexDigits[byte >> 4] << kHexDigits[byte & 0xF];
    } else {
      shown << ch;
    }
  }
  // Measured after escaping, since it is the shown length that must fit. A path of 400 characters
  // keeps its first 150 and last 150 with an ellipsis between them, 301 in all; the end is kept
  // because it holds the file name.
  if (shown.length() > kLongestShownPath) {
    const std::size_t half = kLongestShownPath / 2;
    shown = shown.Left(half) + wxString::FromUTF8("\xE2\x80\xA6") + shown.Right(half);
  }
  return ToBytes(shown);
}

// Chooses the words for a settings problem by its kind; the other fields count only for the kinds
// that read them. The switch has no default, so a compiler that checks enum switches can point out
// a kind without words.
UserMessage MessageFor(const SettingsProblem& problem) {
  using Kind = SettingsProblem::Kind;
  const std::string path = Printable(problem.path);
  switch (problem.kind) {
    case Kind::EmptyDocumentPath:
      return {kSettingsCaption, "bad rst file"};
    case Kind::EntryWithoutPath:
      return {kSettingsCaption, Counted("no file name, not saving vars", problem.count, path)};
    case Kind::VarWithoutName:
      return {kSettingsCaption, Counted("empty var name", problem.count, path)};
    case Kind::Unreadable:
      // An empty detail means that a system call failed and the errno value tells why. A detail
      // that is set means the path names something other than a plain file, for which there is no
      // errno value to quote.
      return {kSettingsCaption, "The settings file " + path + " could not be read: " +
                                    (problem.detail.empty() ? Reason(problem.error)
                                                            : "it is not a plain file (a FIFO, a socket or a device)") +
                                    "." + UnusableTail(path)};
    case Kind::TooLarge:
      return {kSettingsCaption, "The settings file " + path + " is " + Megabytes(problem.size) +
                                    ", larger than any settings file; it was not read." + UnusableTail(path)};
    case Kind::OverLimits:
      return {kSettingsCaption, "The settings file " + path +
                                    " nests deeper, holds longer text or declares entities beyond any settings "
                                    "file; it was not read." +
                                    UnusableTail(path)};
    case Kind::Malformed:
      return {kSettingsCaption, "XML parsing error: '" + problem.detail + "' at line " + std::to_string(problem.line) +
                                    " of " + path + "." + UnusableTail(path)};
    case Kind::NotSettings:
      return {kSettingsCaption, "The settings file " + path + " is not a Quorel settings file: its root element is <" +
                                    problem.detail + ">, not <quorel>." + UnusableTail(path)};
    case Kind::Unstorable:
      // The detail chooses between two causes: the marker for too long a text, and for anything
      // else the wording about text that XML cannot hold.
      return {kSettingsCaption,
              "The settings for \"" + Printable(problem.document) + "\" cannot be recorded in " + path +
                  (problem.detail == kUnstorableTooLong
                       ? ": the document path or a style name is longer than a settings file can hold."
                       : ": the document path or a style name is not UTF-8 text that XML can hold.")};
    case Kind::KeptUnusable:
      return {kSettingsCaption, "The settings file " + path + " could not be read; it was kept as " +
                                    Printable(problem.keptPath) + " and replaced with the current settings."};
    case Kind::KeepFailed:
      return {kSettingsCaption, "The settings file " + path + " could not be read, and a copy of it could not be kept as " +
                                    Printable(problem.keptPath) + " (" + Reason(problem.error) +
                                    "), so the settings were not saved."};
    case Kind::WriteFailed:
      // Two facts may need telling at once. When keptPath is set, the unreadable old file had
      // already been kept under that name before the write failed, and the user must learn where
      // it went.
      return {kSettingsCaption,
              "Could not save the settings to " + path + ": " + Reason(problem.error) +
                  (problem.keptPath.empty() ? std::string()
                                            : "\nThe settings file " + path + " could not be read; it was kept as " +
                                                  Printable(problem.keptPath) + ".")};
    case Kind::LockBusy:
      return {kSettingsCaption,
              "Another Quorel is saving the settings to " + path + "; nothing was saved. Try again in a moment."};
    case Kind::LockUnusable:
      return {kSettingsCaption, "Could not save the settings to " + path + ": its lock file " +
                                    Printable(problem.lockPath) + " cannot be used (" + LockReason(problem.error) +
                                    "); nothing was saved."};
    case Kind::LockWaitStopped:
      return {kSettingsCaption, "Saving the settings to " + path +
                                    " was stopped while another Quorel was saving them; nothing was saved."};
  }
  // Reached only with a value that is none of the kinds above.
  return {kSettingsCaption, "unknown problem with " + path};
}

// Tells problems that kept something from being saved, or left no document to save for, from those
// that only cost some settings. KeptUnusable is not among them, because there the current settings
// did replace the old file. A new kind counts as no failure until it is added here.
bool IsFailure(const SettingsProblem& problem) {
  using Kind = SettingsProblem::Kind;
  return problem.kind == Kind::EmptyDocumentPath || problem.kind == Kind::Unstorable ||
         problem.kind == Kind::KeepFailed || problem.kind == Kind::WriteFailed || problem.kind == Kind::LockBusy ||
         problem.kind == Kind::LockUnusable || problem.kind == Kind::LockWaitStopped;
}

UserMessage StartFailedMessage(const std::string& commandText, int error) {
  return {"Failed to execute command", "CreateProcess failed.\nCmdline: " + commandText + "\n" + Reason(error)};
}

namespace {

// A batch converter runs through cmd.exe, which cannot carry every argument.
std::string RefusedText(const char* converter, const std::string& argument) {
  // Both callers come here only when refusedArgument is not empty, and then leave startError out
  // of the message, since the refusal itself is the reason.
  return std::string(converter) +
         " was not started: it is a batch file, run by cmd.exe, which would change or act on the argument \"" +
         Printable(argument) + "\" (it holds %, a double quote or a line break). Rename the file, or install " +
         converter + " as a program (.exe).";
}

}  // namespace

// Returns a verb phrase to follow the converter's name. The code has two meanings: a signal number
// when signalled is set, an exit status otherwise. A signal without a known name is given by
// number alone, as "was ended by signal 40".
std::string HowItEnded(const ProgramEnd& end) {
  if (end.signalled) {
    const std::string name = SignalName(end.code);
    return "was ended by signal " + std::to_string(end.code) + (!name.empty() ? " (" + name + ")" : std::string());
  }
  return "exited with status " + std::to_string(end.code);
}

// The converter's last lines go into a field of their own, apart from the main text. That field
// stays empty when there is no tail, so no heading appears with nothing under it.
UserMessage ConversionFailedMessage(const OutputFormat& format, const std::string& rstFile, const ProgramEnd& end,
                                    const std::string& converterTail) {
  return {"Conversion failed",
          std::string(format.converter) + " " + HowItEnded(end) + " while converting " + Printable(rstFile) + " to " +
              Printable(rstFile + format.outputSuffix) + ".",
          converterTail.empty() ? std::string()
                                : "Last messages from " + std::string(format.converter) + ":\n" + converterTail};
}

// The format's withoutStyle has to be a phrase that reads on after "will", as it is put straight
// into the sentence here and in the other style messages.
UserMessage StyleMissingMessage(const OutputFormat& format, const std::string& rstFile,
                                const std::string& recordedStyle, const std::string& styleFolder) {
  return {"Style not found", "The style file \"" + Printable(recordedStyle) + "\" recorded for " +
                                 Printable(rstFile) + " is not in " + Printable(styleFolder) + ", so " +
                                 format.converter + " will " + format.withoutStyle +
                                 ". Choose a style in the options window."};
}

UserMessage CommandLineErrorMessage(const std::string& said) {
  // What was said up to the usage's first line: the switches' table, in
  // columns made with tabs, would wrap into a muddle in a box.
  const std::string::size_type usage = said.find("Usage: ");
  // Keeps the first usage line and drops what follows: "Bad option\nUsage: quorel [--pdf]\n  --pdf
  // ..." becomes "Bad option\nUsage: quorel [--pdf]". Without a usage, or with no line break after
  // it, end is npos and substr keeps the whole text.
  const std::string::size_type end = usage == std::string::npos ? std::string::npos : said.find('\n', usage);
  std::string text = said.substr(0, end);
  // Trailing line breaks go, so that exactly one blank line comes before the advice added below.
  while (!text.empty() && text.back() == '\n') {
    text.pop_back();
  }
  return {"Command-line error", text + "\n\nRun \"quorel --help\" in a terminal for what each switch does."};
}

// An error of 0 means that no system call failed: the folder meant for the copy has a comma in its
// own path, so a copy there would not have helped.
UserMessage StyleNotCopiedMessage(const OutputFormat& format, const std::string& recordedStyle,
                                  const std::string& styleFolder, const std::string& copyFolder, int error) {
  return {"Style path with a comma",
          "The style file \"" + Printable(recordedStyle) + "\" lies in " + Printable(styleFolder) +
              ", whose path holds a comma, where " + format.converter +
              " would split it; a copy could not be made in " + Printable(copyFolder) + " (" +
              (error != 0 ? Reason(error) : std::string("its path holds a comma too")) + "), so " + format.converter + " will " + format.withoutStyle +
              ". Move Quorel to a folder without a comma in its path."};
}

// A success names the output and offers to open it; a failure names the document and sets the
// failure flag. In both cases the texts of the messages told on the way follow in the body,
// without their captions, so a missing style is also mentioned when the conversion succeeded.
DesktopNotification ConversionNotification(const OutputFormat& format, const std::string& rstFile, bool succeeded,
                                           const std::vector<UserMessage>& told) {
  const std::string output = rstFile + format.outputSuffix;
  DesktopNotification notification;
  std::vector<std::string> lines;
  if (succeeded) {
    notification.summary = Printable(FileNameOf(output)) + " is ready";
    // The folder is what stands before the last separator: "/home/a/notes.rst.pdf" gives "In
    // /home/a". For a file directly under the root that part would be empty, hence "/". A bare
    // name has no separator and gets no folder line.
    const std::string::size_type slash = output.rfind(kPathSeparator);
    if (slash != std::string::npos) {
      lines.push_back("In " + Printable(slash == 0 ? std::string("/") : output.substr(0, slash)));
    }
    // The real path, not the printable one, because this names the file itself rather than showing
    // it.
    notification.file = output;
    notification.openLabel = "Open";
    notification.showLabel = "Show in Folder";
  } else {
    notification.summary = Printable(FileNameOf(rstFile)) + " was not converted to " + format.displayName;
    notification.failure = true;
  }
  for (const UserMessage& message : told) {
    lines.push_back(message.text);
  }
  // The line break goes before each line but the first, so the body neither starts nor ends with
  // an empty line.
  for (const std::string& line : lines) {
    notification.body += (notification.body.empty() ? "" : "\n") + line;
  }
  return notification;
}

std::string HelpText(const std::string& usage) {
  return usage +
         "\nExit status:\n"
         "  0       every conversion asked for succeeded; the window was saved, cancelled or closed\n"
         "  1       a conversion failed or was not run, the settings could not be saved, or the window not opened\n"
         "  255     a command-line error (the message and the usage go to stderr; nothing is done)\n" +
         kEndingStatusLines;
}

// Joins the counts that are not zero, as in "2 errors, 1 warning"; with no complaints the result
// is empty, which ConvertedText relies on to leave out the comma.
std::string ComplaintCountText(const ComplaintCounts& complaints) {
  // Gravest first, as docutils names them.
  struct Words {
    ComplaintSeverity severity;
    const char* one;
    const char* many;
  };
  static constexpr Words kWords[] = {
      {ComplaintSeverity::kSevere, "severe error", "severe errors"},
      {ComplaintSeverity::kError, "error", "errors"},
      {ComplaintSeverity::kWarning, "warning", "warnings"},
      {ComplaintSeverity::kInfo, "info message", "info messages"},
  };
  std::string text;
  for (const Words& words : kWords) {
    // The severity's numeric value is the index into the counts, so the enumerators and the
    // container must keep the same order. at() throws if a value lies outside it.
    const int count = complaints.at(static_cast<std::size_t>(words.severity));
    if (count > 0) {
      text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + (count == 1 ? words.one : words.many);
    }
  }
  return text;
}

std::string ComplaintSeverityText(ComplaintSeverity severity) {
  switch (severity) {
    case ComplaintSeverity::kInfo:
      return "Info";
    case ComplaintSeverity::kWarning:
      return "Warning";
    case ComplaintSeverity::kError:
      return "Error";
    case ComplaintSeverity::kSevere:
      return "Severe";
  }
  return std::string();
}

// An error of 0 means that no editor was found, so the text gives advice; any other value is the
// errno of a failed attempt to open one. BrowserFailureText follows the same rule.
std::string EditorFailureText(const std::string& file, int error) {
  if (error == 0) {
    return "No editor to open " + Printable(file) + " with: " + kEditorChoiceAdvice + ".";
  }
  return "Could not open " + Printable(file) + " in an editor: " + Reason(error) + ".";
}

std::string BrowserFailureText(const std::string& page, int error) {
  if (error == 0) {
    return "No browser to open " + Printable(page) +
           " with: choose a default browser, or an application for .html files, in Windows' settings.";
  }
  return "Could not open " + Printable(page) + " in the browser: " + Reason(error) + ".";
}

std::string ConvertedText(const OutputFormat& format, const std::string& rstFile, double seconds,
                          const ComplaintCounts& complaints) {
  // Tenths by hand: the decimal mark stays a point in every locale.
  const long tenths = std::lround(seconds * 10);
  const std::string counted = ComplaintCountText(complaints);
  return "Converted " + Printable(rstFile) + " to " + Printable(rstFile + format.outputSuffix) + " (" +
         std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s" +
         (counted.empty() ? "" : ", " + counted) + ")";
}

// Not an end: FollowSaves says this and goes on waiting, whereas a folder that is gone makes it
// return.
UserMessage DocumentGoneMessage(const std::string& rstFile) {
  return {"Document gone", Printable(rstFile) + " is not there any more; it is converted again when it is back."};
}

UserMessage WatchedFolderGoneMessage(const std::string& rstFile) {
  return {"Watch ended", "The folder of " + Printable(rstFile) +
                             " was removed or moved away, so no more saves of the document can be seen."};
}

// The same errno value means different things to different watchers, so the watcher is looked at
// before the error. Errors not singled out below keep the system's own words.
UserMessage WatchFailedMessage(const std::string& rstFile, int error, FolderWatcher watcher) {
  std::string reason = Reason(error);
  if (watcher == FolderWatcher::kInotify) {
    // The system's words for its inotify limits are those of open files and disk space.
    if (error == EMFILE) {
      // Added to the system's words rather than put in their place, as EMFILE can also mean that
      // the process has too many open files.
      reason += " (or the limit of inotify instances is reached: fs.inotify.max_user_instances)";
    } else if (error == ENOSPC) {
      // Replaces the system's words, which would speak of a full disk although no disk space is
      // involved.
      reason = "the limit of inotify watches is reached (fs.inotify.max_user_watches)";
    }
  } else if (error == ENOSYS) {
    reason = "its drive does not report changes to Windows (some network and virtual drives cannot)";
  } else if (error == ENOMEM) {
    reason = "Windows has no system resources or quota left to watch another folder (closing programs that "
             "watch many folders frees them)";
  }
  return {"Cannot watch", "The folder of " + Printable(rstFile) + " cannot be watched for saves: " + reason + "."};
}

// Returns the first objection to a "--watch" line, or an empty string when it can be done. The
// order decides what is said when several apply: "--watch --config" without a format hears about
// the missing format, not about "--config".
std::string WatchCommandLineError(bool anyFormat, bool config, bool noDocument) {
  if (!anyFormat) {
    return "Option '--watch' needs '--pdf' or '--html': the conversions to run after each save.";
  }
  if (config) {
    return "Option '--watch' cannot go with '--config': the options window follows the document by itself.";
  }
  if (noDocument) {
    return "Option '--watch' needs a document to watch.";
  }
  return {};
}

std::string VersionText() { return std::string("quorel ") + QUOREL_VERSION + "\n"; }

// Captioned as a failed conversion, unlike StyleMissingMessage: here the converter is not run at
// all, while a missing style only changes how the output looks.
UserMessage StyleNotAFileNameMessage(const OutputFormat& format, const std::string& rstFile,
                                     const std::string& recordedStyle) {
  return {"Conversion failed", "The style \"" + Printable(recordedStyle) + "\" recorded for " + Printable(rstFile) +
                                   " is not the name of a file in styles/" + format.styleFolder + "/, so " +
                                   format.converter + " was not run. Choose a style in the options window."};
}

UserMessage DisplayLostMessage(const std::string& display) {
  return {"The options window was closed",
          "The connection to the display " + Printable(display) +
              " was lost, so the window closed without saving; its previews were ended."};
}

UserMessage NoDisplayMessage() {
  return {"Failed to open the options window",
          "No display could be opened (is DISPLAY set?); the options window needs one."};
}

UserMessage WindowModuleMissingMessage(const std::string& modulePath, const std::string& reason) {
  return {"Failed to open the options window",
          "The options window could not be loaded from " + Printable(modulePath) + ": " + reason};
}

// Words a conversion's problem by passing its fields to the message functions above. The kinds
// that only break out of the switch are all told by how the converter ended, with its last lines.
UserMessage MessageFor(const ConversionProblem& problem) {
  using Kind = ConversionProblem::Kind;
  // Every problem of a conversion or a preview names its format.
  const OutputFormat& format = problem.format != nullptr ? *problem.format : kOutputFormats.front();
  switch (problem.kind) {
    case Kind::StyleNotAFileName:
      return StyleNotAFileNameMessage(format, problem.rstFile, problem.style);
    case Kind::NotAFile:
      return {"Conversion failed", Printable(problem.rstFile) + " is not a regular file (a folder, a FIFO or a device), so " +
                                       format.converter + " was not run."};
    case Kind::OutputIsDocument:
      return {"Conversion failed", "The output " + Printable(problem.output) + " is the document " +
                                       Printable(problem.rstFile) + " itself (a link to it), so " + format.converter +
                                       " was not run: it would write over the document. Remove or rename " +
                                       Printable(problem.output) + "."};
    case Kind::StyleMissing:
      return StyleMissingMessage(format, problem.rstFile, problem.style, problem.styleFolder);
    case Kind::StyleNotCopied:
      return StyleNotCopiedMessage(format, problem.style, problem.styleFolder, problem.folder, problem.error);
    case Kind::StartFailed:
      // Checked before startError, because a refused argument has its own explanation and the
      // errno wording would not tell the user which argument to change.
      if (!problem.end.refusedArgument.empty()) {
        return {"Failed to execute command", RefusedText(format.converter, problem.end.refusedArgument) +
                                                 "\nCmdline: " + problem.command};
      }
      return StartFailedMessage(problem.command, problem.end.startError);
    case Kind::ConverterFailed:
    case Kind::NoOutput:
    case Kind::NoPrivateFolder:
    case Kind::FolderRemoved:
    case Kind::NoSpace:
    case Kind::FileTooLarge:
      break;
  }
  return ConversionFailedMessage(format, problem.rstFile, problem.end, problem.converterTail);
}

// An empty result means that the document itself is previewed and there is nothing to explain.
// DocumentGone does not get the sample's ending, since the preview then still shows the document
// as it last was.
std::string PreviewDocumentNotice(PreviewDocumentReason reason) {
  using Reason = PreviewDocumentReason;
  const std::string sample = ": previewing Quorel's sample.";
  switch (reason) {
    case Reason::TheDocument:
      return std::string();
    case Reason::NoDocumentGiven:
      return "No document given" + sample;
    case Reason::DocumentNotFound:
      return "Document not found" + sample;
    case Reason::NotARegularFile:
      return "Not a regular file (a folder, a FIFO or a device)" + sample;
    case Reason::EmptyDocument:
      return "Empty document" + sample;
    case Reason::DocumentGone:
      return "Document gone: the preview shows it as it was, and follows it again when it is back.";
  }
  return std::string();
}

// Words a problem for the previews. Cases that return give a complete text; those that break leave
// a sentence in text, to which the converter's last lines are added at the end. A problem without
// a format is allowed, and the program is then called "The converter".
std::string PreviewFailureText(const ConversionProblem& problem) {
  using Kind = ConversionProblem::Kind;
  const std::string program = problem.format != nullptr ? problem.format->converter : "The converter";
  std::string text;
  switch (problem.kind) {
    case Kind::NoPrivateFolder:
      return "No private folder for previews could be made in " + Printable(problem.folder) + ": " +
             Reason(problem.error) + ".";
    case Kind::FolderRemoved:
      return "The folder the previews convert into, " + Printable(problem.folder) +
             ", was removed (by a clean-up of temporary files?); close and open the window again to preview.";
    case Kind::NoSpace:
      text = program + " failed: no space left in " + Printable(problem.folder) + ".";
      break;
    case Kind::StartFailed:
      if (!problem.end.refusedArgument.empty() && problem.format != nullptr) {
        return RefusedText(problem.format->converter, problem.end.refusedArgument);
      }
      return program + " could not be started: " + Reason(problem.end.startError) + ".\n\n" + problem.command;
    case Kind::NoOutput:
      text = program + " reported success but wrote no output.";
      break;
    case Kind::FileTooLarge:
      // The shift below drops any remainder, so a limit of 1.5 GiB would be shown as 1 GiB. The
      // build stops instead if the limit is not a whole number of GiB.
      static_assert(kBackgroundFileSizeLimit % (1LL << 30) == 0, "said in GiB");
      text = program + " was stopped: a file it wrote reached the limit for a preview's files (" +
             std::to_string(kBackgroundFileSizeLimit >> 30) + " GiB).";
      break;
    case Kind::ConverterFailed:
      text = problem.end.signalled ? program + " was ended by signal " + std::to_string(problem.end.code) + "."
                                   : program + " failed with exit status " + std::to_string(problem.end.code) + ".";
      break;
    case Kind::StyleMissing: {
      // Only the caption is taken from here, and it is the same for each format, so MessageFor's
      // fallback to the first format does no harm when none is set. The sentence is built anew,
      // without the document's name and the advice to open the options window.
      const UserMessage message = MessageFor(problem);
      return message.caption + ": \"" + Printable(problem.style) + "\" is not in " + Printable(problem.styleFolder) +
             ", so " + program + " will " +
             (problem.format != nullptr ? problem.format->withoutStyle : "do without it") + ".";
    }
    case Kind::StyleNotAFileName:
    case Kind::NotAFile:
    case Kind::OutputIsDocument:
    case Kind::StyleNotCopied:
      // MessageFor words these kinds without calling back into this function, so the two cannot
      // recurse. Only the text is used; the caption is dropped.
      return MessageFor(problem).text;
  }
  // A blank line sets the converter's own words apart from the sentence; without a tail the
  // sentence stands alone.
  return problem.converterTail.empty() ? text : text + "\n\n" + problem.converterTail;
}
