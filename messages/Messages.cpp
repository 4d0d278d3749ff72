/*
 * Turns problems, run endings and counts into the words a user reads in boxes, notifications and
 * the terminal. The two MessageFor overloads switch on a problem's kind and fill a translated
 * template; the one for conversions hands several kinds to the functions above it, while
 * PreviewFailureText words the failures of a run itself and borrows the remaining texts. Paths and
 * recorded style names pass through Printable on their way into a sentence. Nothing is kept
 * between calls, and where a function can return an empty string, that means there is nothing to
 * say.
 */
#include "messages/Messages.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>

#include "messages/PlatformWords.h"
#include "messages/Said.h"
#include "process/RunLimits.h"
#include "platform/HexDigits.h"
#include "platform/Paths.h"
#include "platform/StringBytes.h"

// Each text is one sentence (or a few) in Said(), with "%1".. for what it
// names, so that a translation sees whole sentences and may reorder them.

namespace {

// Counted in characters of the shown text, after escapes have been written out, not in bytes of
// the path.
constexpr std::string::size_type kLongestShownPath = 300;

std::string SettingsCaption() { return Said("error"); }

// The words are copied into a string at once, because a later strerror call may overwrite its
// buffer.
std::string Reason(int error) { return std::strerror(error); }

// Where to find more, for each settings file Quorel could not use.
std::string UnusableTail(const std::string& shownPath) {
  // Begins with a space because it is appended straight to a finished sentence. The path must have
  // been through Printable already.
  return Fill(Said(" Documents get the default styles; Save keeps the file as %1.bad before writing a new one."),
              {shownPath});
}

// "empty var name (3 times, in /x/config.xml)"
std::string Counted(const std::string& text, int count, const std::string& shownPath) {
  // A problem met once is told without a number, which also spares translators a "1 times".
  return count > 1 ? Fill(Said("%1 (%2 times, in %3)"), {text, std::to_string(count), shownPath})
                   : Fill(Said("%1 (in %2)"), {text, shownPath});
}

// The lock file is opened without following a link, which the system
// reports as a loop of links.
std::string LockReason(int error) {
  return error == ELOOP ? Said("it is a symbolic link, which Quorel does not follow") : Reason(error);
}

std::string Megabytes(unsigned long long bytes) {
  // Rounds up, so that a file just over a limit does not seem to be exactly at it: 1048576 bytes
  // give 1 MB, 1048577 give 2 MB, and a single byte gives 1 MB.
  return Fill(Said("%1 MB"), {std::to_string((bytes + (1U << 20) - 1) >> 20)});
}

}  // namespace

// Makes a path fit for one line of text: control characters and bytes that could not be decoded
// become "\xNN", and a very long path loses its middle. The result is for reading only; it may no
// longer name the file, so it must not be used to open one.
std::string Printable(const std::string& path) {
  wxString shown;
  for (const wxUniChar ch : ToWx(path)) {
    const auto cp = static_cast<unsigned>(ch.GetValue());
    // Raw bytes sit in a block of 256 code points from kRawByteEscapeBase on; subtracting the base
    // gives the byte back. Control characters are their own byte value.
    const bool rawByte = cp >= kRawByteEscapeBase && cp <= kRawByteEscapeBase + 0xFF;
    if (rawByte || cp < 0x20 || cp == 0x7F) {
      const unsigned byte = rawByte ? cp - kRawByteEscapeBase : cp;
      // High half first: a tab, byte 9, becomes "\x09". Both sources of the byte stay within 0xFF,
      // so each half is a valid index into the digits.
      shown << "\\x" << kHexDigits[byte >> 4] << kHexDigits[byte & 0xF];
    } else {
      shown << ch;
    }
  }
  // The start and the end are kept because they tell most, the top folders and the file's name. A
  // path of 400 characters becomes 150, an ellipsis and 150.
  if (shown.length() > kLongestShownPath) {
    const std::size_t half = kLongestShownPath / 2;
    shown = shown.Left(half) + wxString::FromUTF8("\xE2\x80\xA6") + shown.Right(half);
  }
  return ToBytes(shown);
}

// Words a settings problem. The switch has no default, so a compiler can warn of a kind added
// without a text; the return after it answers a value outside the enumeration.
UserMessage MessageFor(const SettingsProblem& problem) {
  using Kind = SettingsProblem::Kind;
  const std::string path = Printable(problem.path);
  const std::string caption = SettingsCaption();
  switch (problem.kind) {
    case Kind::EmptyDocumentPath:
      return {caption, Said("bad rst file")};
    case Kind::EntryWithoutPath:
      // The finished phrase becomes an argument of Counted's template, which adds how often and
      // where.
      return {caption, Counted(Said("no file name, not saving vars"), problem.count, path)};
    case Kind::VarWithoutName:
      return {caption, Counted(Said("empty var name"), problem.count, path)};
    case Kind::Unreadable:
      // Here a non-empty detail only selects the words for a file that is not plain; its own text
      // is not shown. Without one, the error number gives the reason.
      return {caption,
              Fill(Said("The settings file %1 could not be read: %2."),
                   {path, problem.detail.empty() ? Reason(problem.error)
                                                 : Said("it is not a plain file (a FIFO, a socket or a device)")}) +
                  UnusableTail(path)};
    case Kind::TooLarge:
      return {caption, Fill(Said("The settings file %1 is %2, larger than any settings file; it was not read."),
                            {path, Megabytes(problem.size)}) +
                           UnusableTail(path)};
    case Kind::OverLimits:
      return {caption, Fill(Said("The settings file %1 nests deeper, holds longer text or declares entities beyond "
                                 "any settings file; it was not read."),
                            {path}) +
                           UnusableTail(path)};
    case Kind::Malformed:
      return {caption, Fill(Said("XML parsing error: '%1' at line %2 of %3."),
                            {problem.detail, std::to_string(problem.line), path}) +
                           UnusableTail(path)};
    case Kind::NotSettings:
      return {caption, Fill(Said("The settings file %1 is not a Quorel settings file: its root element is <%2>, not "
                                 "<quorel>."),
                            {path, problem.detail}) +
                           UnusableTail(path)};
    case Kind::Unstorable:
      // The detail is compared with one fixed value; whatever else it holds gets the wording about
      // text that XML cannot hold. The document's path may be just such text, so it is shown
      // through Printable.
      return {caption,
              Fill(problem.detail == kUnstorableTooLong
                       ? Said("The settings for \"%1\" cannot be recorded in %2: the document path or a style name is "
                              "longer than a settings file can hold.")
                       : Said("The settings for \"%1\" cannot be recorded in %2: the document path or a style name is "
                              "not UTF-8 text that XML can hold."),
                   {Printable(problem.document), path})};
    case Kind::KeptUnusable:
      // The settings were written after all, so this is a notice and IsFailure leaves it out.
      return {caption, Fill(Said("The settings file %1 could not be read; it was kept as %2 and replaced with the "
                                 "current settings."),
                            {path, Printable(problem.keptPath)})};
    case Kind::KeepFailed:
      return {caption, Fill(Said("The settings file %1 could not be read, and a copy of it could not be kept as %2 "
                                 "(%3), so the settings were not saved."),
                            {path, Printable(problem.keptPath), Reason(problem.error)})};
    case Kind::WriteFailed:
      // The unusable old file may have been moved aside before the write failed; a second line
      // then says where it is, or the user would find neither old nor new settings.
      return {caption,
              Fill(Said("Could not save the settings to %1: %2"), {path, Reason(problem.error)}) +
                  (problem.keptPath.empty()
                       ? std::string()
                       : "\n" + Fill(Said("The settings file %1 could not be read; it was kept as %2."),
                                     {path, Printable(problem.keptPath)}))};
    case Kind::LockBusy:
      return {caption,
              Fill(Said("Another Quorel is saving the settings to %1; nothing was saved. Try again in a moment."),
                   {path})};
    case Kind::LockUnusable:
      // The reason comes from LockReason rather than Reason, since the system's words for ELOOP
      // would speak of a loop that is not there.
      return {caption, Fill(Said("Could not save the settings to %1: its lock file %2 cannot be used (%3); nothing "
                                 "was saved."),
                            {path, Printable(problem.lockPath), LockReason(problem.error)})};
    case Kind::LockWaitStopped:
      return {caption, Fill(Said("Saving the settings to %1 was stopped while another Quorel was saving them; "
                                 "nothing was saved."),
                            {path})};
  }
  return {caption, Fill(Said("unknown problem with %1"), {path})};
}

// True for the kinds that mean something was not recorded or saved. Problems met on loading, and
// an unusable file that was kept and replaced, are not among them. A new kind counts as no failure
// until it is added here, and no compiler warning will point that out.
bool IsFailure(const SettingsProblem& problem) {
  using Kind = SettingsProblem::Kind;
  return problem.kind == Kind::EmptyDocumentPath || problem.kind == Kind::Unstorable ||
         problem.kind == Kind::KeepFailed || problem.kind == Kind::WriteFailed || problem.kind == Kind::LockBusy ||
         problem.kind == Kind::LockUnusable || problem.kind == Kind::LockWaitStopped;
}

UserMessage StartFailedMessage(const std::string& commandText, int error) {
  // The command line is put in as given, without Printable's shortening or escapes.
  return {Said("Failed to execute command"),
          Fill(Said("CreateProcess failed.\nCmdline: %1\n%2"), {commandText, Reason(error)})};
}

namespace {

// A batch converter runs through cmd.exe, which cannot carry every argument.
std::string RefusedText(const char* converter, const std::string& argument) {
  // The argument may hold a line break, the very reason for the refusal; Printable turns it into
  // an escape, so it stays visible and does not break the sentence.
  return Fill(Said("%1 was not started: it is a batch file, run by cmd.exe, which would change or act on the "
                   "argument \"%2\" (it holds %%, a double quote or a line break). Rename the file, or install %1 as "
                   "a program (.exe)."),
              {converter, Printable(argument)});
}

}  // namespace

// Gives a clause without a subject, for ConversionFailedMessage to set after the converter's name:
// "rst2pdf exited with status 1 while converting ...". The code is a signal's number or an exit
// status, depending on `signalled`, so that is tested first.
std::string HowItEnded(const ProgramEnd& end) {
  if (end.signalled) {
    const std::string name = SignalName(end.code);
    // A signal without a known name is told by its number alone.
    return name.empty() ? Fill(Said("was ended by signal %1"), {std::to_string(end.code)})
                        : Fill(Said("was ended by signal %1 (%2)"), {std::to_string(end.code), name});
  }
  return Fill(Said("exited with status %1"), {std::to_string(end.code)});
}

UserMessage ConversionFailedMessage(const OutputFormat& format, const std::string& rstFile, const ProgramEnd& end,
                                    const std::string& converterTail) {
  // The converter's last messages go into a separate third part, left empty when there are none,
  // so that no heading stands over nothing.
  return {Said("Conversion failed"),
          Fill(Said("%1 %2 while converting %3 to %4."),
               {format.converter, HowItEnded(end), Printable(rstFile), Printable(rstFile + format.outputSuffix)}),
          converterTail.empty() ? std::string()
                                : Fill(Said("Last messages from %1:\n%2"), {format.converter, converterTail})};
}

UserMessage StyleMissingMessage(const OutputFormat& format, const std::string& rstFile,
                                const std::string& recordedStyle, const std::string& styleFolder) {
  // The last argument is a clause from the format table that has to read on after "will". It is
  // translated here, where it is used, as the table holds the untranslated words.
  return {Said("Style not found"),
          Fill(Said("The style file \"%1\" recorded for %2 is not in %3, so %4 will %5. Choose a style in the options "
                    "window."),
               {Printable(recordedStyle), Printable(rstFile), Printable(styleFolder), format.converter,
                Said(format.withoutStyle)})};
}

UserMessage CommandLineErrorMessage(const std::string& said) {
  // What was said up to the usage's first line: the switches' table, in
  // columns made with tabs, would wrap into a muddle in a box.
  const std::string::size_type usage = said.find("Usage: ");
  // The first usage line itself is kept: "Bad switch\nUsage: quorel ...\n  --pdf ..." ends before
  // "  --pdf". Without a usage, or without a line break after it, the end is npos and the whole
  // text stays.
  const std::string::size_type end = usage == std::string::npos ? std::string::npos : said.find('\n', usage);
  std::string text = said.substr(0, end);
  // The template brings its own blank line, so line breaks left at the end would widen the gap.
  while (!text.empty() && text.back() == '\n') {
    text.pop_back();
  }
  return {Said("Command-line error"),
          Fill(Said("%1\n\nRun \"quorel --help\" in a terminal for what each switch does."), {text})};
}

UserMessage StyleNotCopiedMessage(const OutputFormat& format, const std::string& recordedStyle,
                                  const std::string& styleFolder, const std::string& copyFolder, int error) {
  // An error of 0 means that no system call failed: the folder for the copy has a comma in its
  // path too, and that is said in place of a system reason.
  return {Said("Style path with a comma"),
          Fill(Said("The style file \"%1\" lies in %2, whose path holds a comma, where %3 would split it; a copy "
                    "could not be made in %4 (%5), so %3 will %6. Move Quorel to a folder without a comma in its "
                    "path."),
               {Printable(recordedStyle), Printable(styleFolder), format.converter, Printable(copyFolder),
                error != 0 ? Reason(error) : Said("its path holds a comma too"), Said(format.withoutStyle)})};
}

// Builds the desktop notification for one finished conversion. Success gives it a file and labels
// for its actions; failure leaves those unset and marks it as a failure. The messages already told
// follow in the body in both cases.
DesktopNotification ConversionNotification(const OutputFormat& format, const std::string& rstFile, bool succeeded,
                                           const std::vector<UserMessage>& told) {
  const std::string output = rstFile + format.outputSuffix;
  DesktopNotification notification;
  std::vector<std::string> lines;
  if (succeeded) {
    notification.summary = Fill(Said("%1 is ready"), {Printable(FileNameOf(output))});
    // An output directly under the root has its separator at 0, where the part before it would be
    // empty, so "/" is shown. A path without a separator gets no folder line.
    const std::string::size_type slash = output.rfind(kPathSeparator);
    if (slash != std::string::npos) {
      lines.push_back(Fill(Said("In %1"), {Printable(slash == 0 ? std::string("/") : output.substr(0, slash))}));
    }
    // The real path, not the Printable one: this is for opening the file, and an escaped or
    // shortened path would not find it.
    notification.file = output;
    notification.openLabel = Said("Open");
    notification.showLabel = Said("Show in Folder");
  } else {
    notification.summary =
        Fill(Said("%1 was not converted to %2"), {Printable(FileNameOf(rstFile)), Said(format.displayName)});
    notification.failure = true;
  }
  for (const UserMessage& message : told) {
    // Only the main text is taken; captions and converter messages would make the notification too
    // long.
    lines.push_back(message.text);
  }
  for (const std::string& line : lines) {
    // The line break goes before every line but the first, so the body neither starts nor ends
    // with an empty one.
    notification.body += (notification.body.empty() ? "" : "\n") + line;
  }
  return notification;
}

// The statuses are written out by hand, so a change in what the program returns has to be made
// here as well.
std::string HelpText(const std::string& usage) {
  return usage +
         Said("\nExit status:\n"
              "  0       every conversion asked for succeeded; the window was saved, cancelled or closed\n"
              "  1       a conversion failed or was not run, the settings could not be saved, or the window not "
              "opened\n"
              "  255     a command-line error (the message and the usage go to stderr; nothing is done)\n") +
         Said(kEndingStatusLines);
}

// Lists the severities that occurred, gravest first: 2 warnings and 1 error give "1 error, 2
// warnings". All zero gives an empty string, which ConvertedText takes as the sign to leave the
// counts out.
std::string ComplaintCountText(const ComplaintCounts& complaints) {
  // Gravest first, as docutils names them.
  struct Words {
    ComplaintSeverity severity;
    const char* one;
    const char* many;
  };
  // One and many have a template each, so that a translation sees the whole phrase instead of a
  // word with an ending added. The row order is the order shown, independent of the enumeration's.
  static constexpr Words kWords[] = {
      {ComplaintSeverity::kSevere, "%1 severe error", "%1 severe errors"},
      {ComplaintSeverity::kError, "%1 error", "%1 errors"},
      {ComplaintSeverity::kWarning, "%1 warning", "%1 warnings"},
      {ComplaintSeverity::kInfo, "%1 info message", "%1 info messages"},
  };
  std::string text;
  for (const Words& words : kWords) {
    // The counts are indexed by the enumeration's values, so its order and the array's size have
    // to stay in step; at() throws on an index past the end.
    const int count = complaints.at(static_cast<std::size_t>(words.severity));
    if (count > 0) {
      const std::string counted = Fill(Said(count == 1 ? words.one : words.many), {std::to_string(count)});
      // Even the comma is a template, joined from left to right: first "1 error", then "1 error, 2
      // warnings".
      text = text.empty() ? counted : Fill(Said("%1, %2"), {text, counted});
    }
  }
  return text;
}

std::string ComplaintSeverityText(ComplaintSeverity severity) {
  switch (severity) {
    case ComplaintSeverity::kInfo:
      return Said("Info");
    case ComplaintSeverity::kWarning:
      return Said("Warning");
    case ComplaintSeverity::kError:
      return Said("Error");
    case ComplaintSeverity::kSevere:
      return Said("Severe");
  }
  return std::string();
}

std::string EditorFailureText(const std::string& file, int error) {
  // Zero means there was no editor to start, so advice on choosing one helps more than a system
  // reason; any other value is the error of a failed start.
  if (error == 0) {
    return Fill(Said("No editor to open %1 with: %2."), {Printable(file), Said(kEditorChoiceAdvice)});
  }
  return Fill(Said("Could not open %1 in an editor: %2."), {Printable(file), Reason(error)});
}

std::string BrowserFailureText(const std::string& page, int error) {
  // As for the editor, zero means that no browser was found, not that starting one succeeded.
  if (error == 0) {
    return Fill(Said("No browser to open %1 with: choose a default browser, or an application for .html files, in "
                     "Windows' settings."),
                {Printable(page)});
  }
  return Fill(Said("Could not open %1 in the browser: %2."), {Printable(page), Reason(error)});
}

std::string ConvertedText(const OutputFormat& format, const std::string& rstFile, double seconds,
                          const ComplaintCounts& complaints) {
  // Tenths by hand: the decimal mark stays a point in every locale.
  const long tenths = std::lround(seconds * 10);
  const std::string took = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
  const std::string counted = ComplaintCountText(complaints);
  const std::string from = Printable(rstFile);
  const std::string to = Printable(rstFile + format.outputSuffix);
  // Two whole templates instead of one with an optional part, so no stray comma is left when there
  // were no complaints.
  return counted.empty() ? Fill(Said("Converted %1 to %2 (%3 s)"), {from, to, took})
                         : Fill(Said("Converted %1 to %2 (%3 s, %4)"), {from, to, took, counted});
}

UserMessage DocumentGoneMessage(const std::string& rstFile) {
  return {Said("Document gone"),
          Fill(Said("%1 is not there any more; it is converted again when it is back."), {Printable(rstFile)})};
}

UserMessage WatchedFolderGoneMessage(const std::string& rstFile) {
  return {Said("Watch ended"),
          Fill(Said("The folder of %1 was removed or moved away, so no more saves of the document can be seen."),
               {Printable(rstFile)})};
}

// Starts from the system's words and changes them only where they would mislead. The same number
// means different things to the two kinds of watcher, so the watcher is tested before the error.
UserMessage WatchFailedMessage(const std::string& rstFile, int error, FolderWatcher watcher) {
  std::string reason = Reason(error);
  if (watcher == FolderWatcher::kInotify) {
    // The system's words for its inotify limits are those of open files and disk space.
    if (error == EMFILE) {
      // EMFILE can also mean too many open files in this process, so the system's words stay and
      // the other possible cause is added.
      reason = Fill(Said("%1 (or the limit of inotify instances is reached: fs.inotify.max_user_instances)"), {reason});
    } else if (error == ENOSPC) {
      // Adding an inotify watch gives ENOSPC for its watch limit, not for a full disk, so the
      // system's words are replaced altogether.
      reason = Said("the limit of inotify watches is reached (fs.inotify.max_user_watches)");
    }
  } else if (error == ENOSYS) {
    reason = Said("its drive does not report changes to Windows (some network and virtual drives cannot)");
  } else if (error == ENOMEM) {
    reason = Said("Windows has no system resources or quota left to watch another folder (closing programs that "
                  "watch many folders frees them)");
  }
  return {Said("Cannot watch"),
          Fill(Said("The folder of %1 cannot be watched for saves: %2."), {Printable(rstFile), reason})};
}

// Returns the first objection to the switches given along with --watch, or an empty string when
// they go together. Only one is told at a time: with --pdf, --config and no document, it is the
// one about --config.
std::string WatchCommandLineError(bool anyFormat, bool config, bool noDocument) {
  if (!anyFormat) {
    return Said("Option '--watch' needs '--pdf' or '--html': the conversions to run after each save.");
  }
  if (config) {
    return Said("Option '--watch' cannot go with '--config': the options window follows the document by itself.");
  }
  if (noDocument) {
    return Said("Option '--watch' needs a document to watch.");
  }
  return {};
}

std::string VersionText() { return Fill(Said("quorel %1\n"), {QUOREL_VERSION}); }

UserMessage StyleNotAFileNameMessage(const OutputFormat& format, const std::string& rstFile,
                                     const std::string& recordedStyle) {
  // The caption differs from that of a missing style because here the converter is not run at all,
  // while a missing style only changes how the output looks.
  return {Said("Conversion failed"),
          Fill(Said("The style \"%1\" recorded for %2 is not the name of a file in styles/%3/, so %4 was not run. "
                    "Choose a style in the options window."),
               {Printable(recordedStyle), Printable(rstFile), format.styleFolder, format.converter})};
}

UserMessage DisplayLostMessage(const std::string& display) {
  return {Said("The options window was closed"),
          Fill(Said("The connection to the display %1 was lost, so the window closed without saving; its previews "
                    "were ended."),
               {Printable(display)})};
}

UserMessage NoDisplayMessage() {
  return {Said("Failed to open the options window"),
          Said("No display could be opened (is DISPLAY set?); the options window needs one.")};
}

UserMessage WindowModuleMissingMessage(const std::string& modulePath, const std::string& reason) {
  return {Said("Failed to open the options window"),
          Fill(Said("The options window could not be loaded from %1: %2"), {Printable(modulePath), reason})};
}

// Words a conversion's problem for a box. Kinds with a cause of their own get their own text; the
// others share the one on how the converter ended.
UserMessage MessageFor(const ConversionProblem& problem) {
  using Kind = ConversionProblem::Kind;
  // Every problem of a conversion or a preview names its format.
  const OutputFormat& format = problem.format != nullptr ? *problem.format : kOutputFormats.front();
  switch (problem.kind) {
    case Kind::StyleNotAFileName:
      return StyleNotAFileNameMessage(format, problem.rstFile, problem.style);
    case Kind::NotAFile:
      // The same kind serves for the document and for the output: a problem that names an output
      // is about that, otherwise it is about the document.
      return {Said("Conversion failed"),
              Fill(Said("%1 is not a regular file (a folder, a FIFO or a device), so %2 was not run."),
                   {Printable(problem.output.empty() ? problem.rstFile : problem.output), format.converter})};
    case Kind::OutputIsDocument:
      return {Said("Conversion failed"),
              Fill(Said("The output %1 is the document %2 itself (a link to it), so %3 was not run: it would write "
                        "over the document. Remove or rename %1."),
                   {Printable(problem.output), Printable(problem.rstFile), format.converter})};
    case Kind::StyleMissing:
      return StyleMissingMessage(format, problem.rstFile, problem.style, problem.styleFolder);
    case Kind::StyleNotCopied:
      return StyleNotCopiedMessage(format, problem.style, problem.styleFolder, problem.folder, problem.error);
    case Kind::StartFailed:
      // A refused argument means the converter was held back before any system call could fail, so
      // the refusal is explained instead of the start error.
      if (!problem.end.refusedArgument.empty()) {
        return {Said("Failed to execute command"),
                Fill(Said("%1\nCmdline: %2"), {RefusedText(format.converter, problem.end.refusedArgument),
                                              problem.command})};
      }
      return StartFailedMessage(problem.command, problem.end.startError);
    // These leave the switch for the general message, with the exit status and the converter's
    // last words. Their more exact causes, such as a full disk, are worded in PreviewFailureText.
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

// Says what the preview shows in place of the document, or nothing when it shows the document
// itself. Inside this function Reason is the enumeration, which hides the function of that name
// above.
std::string PreviewDocumentNotice(PreviewDocumentReason reason) {
  using Reason = PreviewDocumentReason;
  switch (reason) {
    case Reason::TheDocument:
      return std::string();
    case Reason::NoDocumentGiven:
      return Said("No document given: previewing Quorel's sample.");
    case Reason::DocumentNotFound:
      return Said("Document not found: previewing Quorel's sample.");
    case Reason::NotARegularFile:
      return Said("Not a regular file (a folder, a FIFO or a device): previewing Quorel's sample.");
    case Reason::EmptyDocument:
      return Said("Empty document: previewing Quorel's sample.");
    case Reason::DocumentGone:
      // The one case where the sample is not used: the last preview of the document stays.
      return Said("Document gone: the preview shows it as it was, and follows it again when it is back.");
  }
  return std::string();
}

// Words a problem for the preview itself, without a caption. Cases whose text is complete return
// at once; those that set `text` go on to the end, where the converter's last messages are added.
std::string PreviewFailureText(const ConversionProblem& problem) {
  using Kind = ConversionProblem::Kind;
  const std::string program = problem.format != nullptr ? problem.format->converter : Said("The converter");
  std::string text;
  switch (problem.kind) {
    case Kind::NoPrivateFolder:
      return Fill(Said("No private folder for previews could be made in %1: %2."),
                  {Printable(problem.folder), Reason(problem.error)});
    case Kind::FolderRemoved:
      return Fill(Said("The folder the previews convert into, %1, was removed (by a clean-up of temporary files?); "
                       "close and open the window again to preview."),
                  {Printable(problem.folder)});
    case Kind::NoSpace:
      text = Fill(Said("%1 failed: no space left in %2."), {program, Printable(problem.folder)});
      break;
    case Kind::StartFailed:
      // RefusedText needs the converter's name from the format; without a format the ordinary
      // start failure is told.
      if (!problem.end.refusedArgument.empty() && problem.format != nullptr) {
        return RefusedText(problem.format->converter, problem.end.refusedArgument);
      }
      return Fill(Said("%1 could not be started: %2.\n\n%3"),
                  {program, Reason(problem.end.startError), problem.command});
    case Kind::NoOutput:
      text = Fill(Said("%1 reported success but wrote no output."), {program});
      break;
    case Kind::FileTooLarge:
      // The shift drops whatever is below a whole GiB, so a limit of 1.5 GiB would be told as 1;
      // the assertion stops the build instead.
      static_assert(kBackgroundFileSizeLimit % (1LL << 30) == 0, "said in GiB");
      text = Fill(Said("%1 was stopped: a file it wrote reached the limit for a preview's files (%2 GiB)."),
                  {program, std::to_string(kBackgroundFileSizeLimit >> 30)});
      break;
    case Kind::ConverterFailed:
      // The code is a signal or an exit status, as in HowItEnded, but worded as a full sentence
      // and without the signal's name.
      text = problem.end.signalled
                 ? Fill(Said("%1 was ended by signal %2."), {program, std::to_string(problem.end.code)})
                 : Fill(Said("%1 failed with exit status %2."), {program, std::to_string(problem.end.code)});
      break;
    case Kind::StyleMissing: {
      // Built only for its caption, so that box and preview call the problem by the same name; the
      // sentence here leaves out the advice to open the options window, where the preview already
      // is.
      const UserMessage message = MessageFor(problem);
      return Fill(Said("%1: \"%2\" is not in %3, so %4 will %5."),
                  {message.caption, Printable(problem.style), Printable(problem.styleFolder), program,
                   problem.format != nullptr ? Said(problem.format->withoutStyle) : Said("do without it")});
    }
    case Kind::StyleNotAFileName:
    case Kind::NotAFile:
    case Kind::OutputIsDocument:
    case Kind::StyleNotCopied:
      // These have no shorter wording for the preview; the box's main text is used without its
      // caption.
      return MessageFor(problem).text;
  }
  // A blank line sets the converter's own words apart; without any, the sentence stands alone.
  return problem.converterTail.empty() ? text : Fill(Said("%1\n\n%2"), {text, problem.converterTail});
}
