// How the user is told: each line on stderr with the prefix, then the box.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "app/Presenter.h"
#include "messages/Messages.h"
#include "recording_feedback.h"

namespace {

// On stderr a text of two lines becomes two full messages, each with prefix and caption, so that
// no line stands there without its origin; the box gets the same text once, with its line break
// inside.
TEST(Presenter, EveryLineOnStderrCarriesThePrefixAndTheBoxGetsTheText) {
  RecordingFeedback boxes;
  Presenter presenter(boxes);
  testing::internal::CaptureStderr();
  presenter.Present({"Failed to execute command", "CreateProcess failed.\nCmdline: rst2pdf \"a b.rst\""});
  presenter.Present({"error", "bad rst file"});
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "quorel: Failed to execute command: CreateProcess failed.\n"
            "quorel: Failed to execute command: Cmdline: rst2pdf \"a b.rst\"\n"
            "quorel: error: bad rst file\n");
  EXPECT_EQ(boxes.Lines(), (std::vector<std::string>{
                               "Failed to execute command: CreateProcess failed.\nCmdline: rst2pdf \"a b.rst\"",
                               "error: bad rst file"}));
}

TEST(Presenter, TheBoxDetailIsShownInTheBoxOnly) {
  RecordingFeedback boxes;
  Presenter presenter(boxes);
  testing::internal::CaptureStderr();
  // The third part is the box detail. In the box it follows the text after a blank line; stderr
  // must show nothing of it.
  presenter.Present({"Conversion failed", "rst2pdf exited with status 1.", "Last messages from rst2pdf:\nLayoutError"});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "quorel: Conversion failed: rst2pdf exited with status 1.\n");
  EXPECT_EQ(boxes.Lines(), std::vector<std::string>{"Conversion failed: rst2pdf exited with status 1.\n\n"
                                                    "Last messages from rst2pdf:\nLayoutError"});
}

TEST(Presenter, BytesReachStderrUnchanged) {
  testing::internal::CaptureStderr();
  // Called without a Presenter object: this path writes the line and involves no box.
  Presenter::WriteToStderr({"error", "caf\xE9 \xC3\xA9"});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "quorel: error: caf\xE9 \xC3\xA9\n");
}

// Only the kind and the path are filled in; each case adds the fields its own wording draws on.
SettingsProblem Problem(SettingsProblem::Kind kind) {
  SettingsProblem problem;
  problem.kind = kind;
  problem.path = "/q/config.xml";
  return problem;
}

TEST(Messages, SettingsProblemsInTheirWords) {
  using Kind = SettingsProblem::Kind;
  // A count above one is told as "1000 times"; the single entry below is worded without a number.
  SettingsProblem manyVars = Problem(Kind::VarWithoutName);
  manyVars.count = 1000;
  SettingsProblem oneEntry = Problem(Kind::EntryWithoutPath);
  oneEntry.count = 1;
  // For this kind the detail is the parser's complaint, quoted together with the line it was found
  // on.
  SettingsProblem malformed = Problem(Kind::Malformed);
  malformed.detail = "mismatched tag";
  malformed.line = 7;
  // The error is an errno value, shown as the system's own words for it.
  SettingsProblem unreadable = Problem(Kind::Unreadable);
  unreadable.error = EACCES;
  // Here the detail is the name of the root element that was found, which the message puts in
  // angle brackets.
  SettingsProblem notOurs = Problem(Kind::NotSettings);
  notOurs.detail = "html";
  SettingsProblem kept = Problem(Kind::KeptUnusable);
  kept.keptPath = "/q/config.xml.bad.1";
  SettingsProblem writeFailed = Problem(Kind::WriteFailed);
  writeFailed.error = ENOSPC;
  // A path of 1000 bytes would swamp the message: its first 150 and last 150 bytes are shown with
  // an ellipsis between them.
  SettingsProblem tooLong = Problem(Kind::Unstorable);
  tooLong.document = std::string(1000, 'a');
  tooLong.detail = kUnstorableTooLong;
  // Shared by the three cases in which the settings file cannot be used as it is: malformed,
  // unreadable, or not a settings file.
  const std::string tail =
      " Documents get the default styles; Save keeps the file as /q/config.xml.bad before writing a new one.";
  const struct {
    SettingsProblem problem;
    std::string text;
    // True where something asked for could not be done: no document path, a failed save, settings
    // that cannot be recorded. Problems met while reading are reported but are no failure.
    bool failure;
  } cases[] = {
      {Problem(Kind::EmptyDocumentPath), "bad rst file", true},
      {manyVars, "empty var name (1000 times, in /q/config.xml)", false},
      {oneEntry, "no file name, not saving vars (in /q/config.xml)", false},
      {malformed, "XML parsing error: 'mismatched tag' at line 7 of /q/config.xml." + tail, false},
      {unreadable, "The settings file /q/config.xml could not be read: Permission denied." + tail, false},
      {notOurs,
       "The settings file /q/config.xml is not a Quorel settings file: its root element is <html>, not <quorel>." +
           tail,
       false},
      {kept,
       "The settings file /q/config.xml could not be read; it was kept as /q/config.xml.bad.1 and replaced with "
       "the current settings.",
       false},
      {writeFailed, "Could not save the settings to /q/config.xml: No space left on device", true},
      {tooLong,
       "The settings for \"" + std::string(150, 'a') + "\xE2\x80\xA6" + std::string(150, 'a') +
           "\" cannot be recorded in /q/config.xml: the document path or a style name is longer than a settings "
           "file can hold.",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const UserMessage message = MessageFor(c.problem);
    EXPECT_EQ(message.caption, "error");
    EXPECT_EQ(message.text, c.text);
    EXPECT_EQ(IsFailure(c.problem), c.failure);
  }
}

TEST(Messages, ConverterFailuresNameConverterDocumentAndEnd) {
  // Quoted puts the file name in quotation marks, so that the space in it does not look like a
  // break between two arguments when the command is shown.
  const CommandLine command = std::move(CommandLine("rst2pdf").Word("-o").Quoted("a b.rst.pdf"));
  // The reason from errno goes on a line of its own, after the command that was tried.
  const UserMessage start = StartFailedMessage(command.Text(), ENOENT);
  EXPECT_EQ(start.caption, "Failed to execute command");
  EXPECT_EQ(start.text, "CreateProcess failed.\nCmdline: rst2pdf -o \"a b.rst.pdf\"\nNo such file or directory");

  ProgramEnd exited;
  exited.code = 1;
  // The output's name is the document's whole name with the format's ending added, so "/d/a b.rst"
  // becomes "/d/a b.rst.pdf" and keeps its ".rst".
  EXPECT_EQ(ConversionFailedMessage(kOutputFormats[0], "/d/a b.rst", exited).text,
            "rst2pdf exited with status 1 while converting /d/a b.rst to /d/a b.rst.pdf.");
  ProgramEnd killed;
  // Once this is set, code is read as a signal number and no longer as an exit status: SIGKILL
  // gives "signal 9 (Killed)".
  killed.signalled = true;
  killed.code = SIGKILL;
  const UserMessage killedMessage = ConversionFailedMessage(kOutputFormats[1], "x.rst", killed);
  EXPECT_EQ(killedMessage.caption, "Conversion failed");
  EXPECT_EQ(killedMessage.text, "rst2html was ended by signal 9 (Killed) while converting x.rst to x.rst.html.");
}

// The window's previews word a converter's end in their own, shorter way;
// an exit status of 137 is not a signal.
TEST(Messages, PreviewFailuresTellHowTheConverterEnded) {
  using Kind = ConversionProblem::Kind;
  struct Case {
    Kind kind;
    // Decides how code is read: 9 with true is "signal 9", while 137 with false stays "exit status
    // 137".
    bool signalled;
    int code;
    int startError;
    // The converter's last messages, added after a blank line; when empty, the text ends with its
    // first sentence.
    const char* tail;
    const char* text;
  };
  const Case cases[] = {
      {Kind::ConverterFailed, false, 1, 0, "", "rst2pdf failed with exit status 1."},
      {Kind::ConverterFailed, false, 137, 0, "", "rst2pdf failed with exit status 137."},
      {Kind::ConverterFailed, true, 9, 0, "", "rst2pdf was ended by signal 9."},
      {Kind::ConverterFailed, false, 2, 0, "Traceback\nError", "rst2pdf failed with exit status 2.\n\nTraceback\nError"},
      {Kind::NoOutput, false, 0, 0, "", "rst2pdf reported success but wrote no output."},
      {Kind::FileTooLarge, false, 1, 0, "", "rst2pdf was stopped: a file it wrote reached the limit for a preview's files (1 GiB)."},
      {Kind::StartFailed, false, 0, ENOENT, "", "rst2pdf could not be started: No such file or directory.\n\nrst2pdf x"},
      {Kind::NoPrivateFolder, false, 0, 0, "", "No private folder for previews could be made in /t: No space left on device."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ConversionProblem problem;
    problem.kind = c.kind;
    problem.format = &kOutputFormats[0];
    problem.end.signalled = c.signalled;
    problem.end.code = c.code;
    problem.end.startError = c.startError;
    problem.converterTail = c.tail;
    // Command, folder and error are set for all cases, though only a failed start shows the
    // command and only a missing private folder shows the other two. The remaining cases thus also
    // prove that these stay out of their texts.
    problem.command = "rst2pdf x";
    problem.folder = "/t";
    problem.error = ENOSPC;
    EXPECT_EQ(PreviewFailureText(problem), c.text);
  }
}

// In a box, the switches' table (columns made with tabs) would wrap into a
// muddle: the box keeps what was said up to the usage's first line.
TEST(Messages, CommandLineErrorsInABoxStopAtTheUsagesFirstLine) {
  // Expected at the end of both messages, whether or not a usage text came with the error.
  const std::string hint = "\n\nRun \"quorel --help\" in a terminal for what each switch does.";
  const std::string usage = "Usage: quorel [--pdf] ReST Source File...\n  --pdf   \tConvert ReST file to PDF\n";
  EXPECT_EQ(CommandLineErrorMessage("Unknown long option 'bogus'\n" + usage).caption, "Command-line error");
  EXPECT_EQ(CommandLineErrorMessage("Unknown long option 'bogus'\n" + usage).text,
            "Unknown long option 'bogus'\nUsage: quorel [--pdf] ReST Source File..." + hint);
  // The error's own final line break is dropped first, so exactly one blank line stands before the
  // hint.
  EXPECT_EQ(CommandLineErrorMessage("Option '--watch' needs a document to watch.\n").text,
            "Option '--watch' needs a document to watch." + hint);
}

TEST(Messages, HelpEndsWithOneLinePerExitStatus) {
  const std::string help = HelpText("Usage: quorel\n");
  // With position 0, rfind only tests whether the text starts this way. It is an assertion because
  // the parsing below relies on the heading.
  ASSERT_EQ(help.rfind("Usage: quorel\n\nExit status:\n", 0), 0u);
  std::vector<std::string> statuses;
  // 13 is the length of the heading with its line break, so start is the first status line.
  std::string::size_type start = help.find("Exit status:\n") + 13;
  while (start < help.size()) {
    // The walk counts on a line break after each status line, the last one included.
    const std::string::size_type end = help.find('\n', start);
    const std::string line = help.substr(start, end - start);
    // Status lines are indented by two spaces: the word from there to the next space is the
    // status, so a line starting "  255 " gives "255".
    statuses.push_back(line.substr(2, line.find(' ', 2) - 2));
    start = end + 1;
  }
  EXPECT_EQ(statuses, (std::vector<std::string>{"0", "1", "255", "signal"}));
  EXPECT_EQ(VersionText(), std::string("quorel ") + QUOREL_VERSION + "\n");
}

// The same errno is explained differently by each watcher: EMFILE mentions the inotify instance
// limit only for kInotify, while EACCES reads alike for both.
TEST(Messages, AWatchFailureIsWordedInItsWatchersOwnTerms) {
  struct Case {
    FolderWatcher watcher;
    int error;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {FolderWatcher::kInotify, EMFILE,
       "Too many open files (or the limit of inotify instances is reached: fs.inotify.max_user_instances)"},
      {FolderWatcher::kInotify, ENOSPC, "the limit of inotify watches is reached (fs.inotify.max_user_watches)"},
      {FolderWatcher::kInotify, EACCES, "Permission denied"},
      {FolderWatcher::kDirectoryChanges, EMFILE, "Too many open files"},
      {FolderWatcher::kDirectoryChanges, EACCES, "Permission denied"},
      {FolderWatcher::kDirectoryChanges, ENOSYS,
       "its drive does not report changes to Windows (some network and virtual drives cannot)"},
      {FolderWatcher::kDirectoryChanges, ENOMEM,
       "Windows has no system resources or quota left to watch another folder (closing programs that watch many "
       "folders frees them)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const UserMessage message = WatchFailedMessage("/d/notes.rst", c.error, c.watcher);
    EXPECT_EQ(message.caption, "Cannot watch");
    EXPECT_EQ(message.text, std::string("The folder of /d/notes.rst cannot be watched for saves: ") + c.reason + ".");
  }
  // Goes beyond the table with ENOSPC and ENOENT, which have no row for this watcher.
  for (const int error : {EMFILE, ENOSPC, ENOMEM, ENOSYS, ENOENT}) {
    EXPECT_EQ(WatchFailedMessage("/d/notes.rst", error, FolderWatcher::kDirectoryChanges).text.find("inotify"),
              std::string::npos)
        << "no Linux limits on Windows: " << error;
  }
}

TEST(Messages, PathsAreShownReadably) {
  // A lone E9 is not valid UTF-8 and a line break would split the message, so both are written as
  // hex escapes; the valid pair C3 A9 below stays as it is.
  EXPECT_EQ(Printable("caf\xE9\n.rst"), "caf\\xE9\\x0A.rst");
  EXPECT_EQ(Printable("caf\xC3\xA9.rst"), "caf\xC3\xA9.rst");
}

}  // namespace
