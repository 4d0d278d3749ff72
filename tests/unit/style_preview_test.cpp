// The preview's state machine with children the test starts and ends itself.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include <cerrno>
#include <cstring>

#include "messages/Messages.h"
#include "preview/StylePreview.h"
#include "test_files.h"

namespace {

// Programs that only record: the test decides when and how each one ends,
// and writes what the converter would have written.
struct ScriptedPrograms : BackgroundPrograms {
  // One accepted Start, kept so that a test can inspect the command and later report the program's
  // end through ended.
  struct Call {
    std::vector<std::string> arguments;
    std::string folder;
    std::function<void(const RunEnd&)> ended;
  };
  // Both point into the fixture: the preview owns this object and may be replaced, while the test
  // goes on reading what was recorded.
  std::vector<Call>* calls;
  int* stops;
  int refuse = 0;  // when set, Start fails with this errno

  ScriptedPrograms(std::vector<Call>* calls, int* stops) : calls(calls), stops(stops) {}

  // A refused start returns its errno and records nothing, so ended is dropped uncalled. An
  // accepted one returns at once, leaving the program "running" until the test calls ended.
  ProgramEnd Start(const std::vector<std::string>& arguments, const std::string& folder,
                   std::function<void(const RunEnd&)> ended) override {
    ProgramEnd start;
    start.startError = refuse;
    if (refuse == 0) {
      calls->push_back({arguments, folder, std::move(ended)});
    }
    return start;
  }
  // Clears the callback of the latest call alone, as a stopped program makes no report. Finish
  // fails its assertion if a test then tries to end that program.
  void Stop() override {
    ++*stops;
    if (!calls->empty()) {
      calls->back().ended = nullptr;
    }
  }
};

ProgramEnd Exited(int code) {
  ProgramEnd end;
  end.code = code;
  return end;
}

// The exit code is an ordinary 1; the flag alone sets this end apart from a plain failure.
ProgramEnd PastFileSizeLimit() {
  ProgramEnd end = Exited(1);
  end.pastFileSizeLimit = true;
  return end;
}

// With signalled set, code holds the signal number and not an exit status.
ProgramEnd Killed(int signal) {
  ProgramEnd end;
  end.signalled = true;
  end.code = signal;
  return end;
}

// Holds one preview together with everything it reports. A test calls Make, selects a style, ends
// the recorded program with Finish, then looks at the state, the recorded calls and the files left
// in the folder.
class StylePreviewTest : public testing::Test {
 protected:
  // Replaces any earlier preview, so its kept results go and its output numbers start at 1 again.
  // The folder is read from folderPath at this moment; a test that wants another must change it
  // first.
  StylePreview& Make(int refuse = 0) {
    auto programs = std::make_unique<ScriptedPrograms>(&calls, &stops);
    programs->refuse = refuse;
    StylePreview::Setup setup;
    setup.format = &kOutputFormats[0];
    setup.command = [](const ResolvedStyle& style, const std::string& output) {
      // The output path has to stay the last argument, since Finish writes its file to
      // arguments.back().
      return std::move(CommandLine("conv").Quoted(style.name).Word("-o").Quoted(output));
    };
    setup.folder = folderPath;
    // This parent and the error below matter only when folder is empty; they then make up the
    // failure text.
    setup.folderParent = "/nowhere";
    setup.folderError = ENOSPC;
    preview = std::make_unique<StylePreview>(std::move(setup), std::move(programs),
                                             [this](const PreviewState& state) { shown.push_back(state); });
    return *preview;
  }

  // Ends the latest program as a converter would: output and messages written first.
  void Finish(const ProgramEnd& end, const std::string& output, const std::string& messages = "") {
    ASSERT_FALSE(calls.empty());
    const std::vector<std::string>& arguments = calls.back().arguments;
    if (!output.empty()) {
      // Written before the end is reported, because the preview looks for the output when it hears
      // that the program is done.
      WriteWhole(arguments.back(), output);
    }
    RunEnd run;
    run.program = end;
    run.messages.Received(messages.data(), messages.size());
    // Moved to a local first: if the callback starts another program, the growing vector may
    // reallocate, which would destroy the function while it runs.
    auto ended = std::move(calls.back().ended);
    ASSERT_TRUE(ended) << "the program was stopped";
    ended(run);
  }
  void Finish(int exitStatus, const std::string& output, const std::string& messages = "") {
    Finish(Exited(exitStatus), output, messages);
  }

  ScratchFolder folder{"quorel-preview-test"};
  // A changeable copy of the folder's path, so that a test can clear it before Make to act out a
  // missing folder.
  std::string folderPath = folder.Path();
  std::vector<ScriptedPrograms::Call> calls;
  int stops = 0;
  std::vector<PreviewState> shown;
  // Declared last and so destroyed first, while calls, stops and shown, which its programs and its
  // callback use, still exist.
  std::unique_ptr<StylePreview> preview;
};

using Phase = PreviewState::Phase;

// Follows one conversion from selection to result. The output is named by format and a running
// number, here pdf-1.pdf, and the callback hears of two states: converting, then ready.
TEST_F(StylePreviewTest, ConvertsIntoTheFolderWithTheStylesCommand) {
  StylePreview& preview = Make();
  preview.Select("compact.json");
  // Fatal, because the lines below index calls[0].
  ASSERT_EQ(calls.size(), 1u);
  const std::string output = folder.Path() + "/pdf-1.pdf";
  EXPECT_EQ(calls[0].arguments, (std::vector<std::string>{"conv", "compact.json", "-o", output}));
  EXPECT_EQ(preview.State().phase, Phase::kConverting);
  EXPECT_EQ(preview.State().style, "compact.json");

  Finish(0, "%PDF");
  EXPECT_EQ(preview.State().phase, Phase::kReady);
  EXPECT_EQ(preview.State().output, output);
  EXPECT_EQ(Entries(folder.Path()), std::set<std::string>{"pdf-1.pdf"}) << "only the output, no log";
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].phase, Phase::kConverting);
}

// The converters split a style's path at commas: a preview gives them a
// comma-free link or copy of the style's file in its own folder.
TEST_F(StylePreviewTest, AStylePathWithACommaIsGivenAsACopyInTheFolder) {
  ScratchFolder installation{"quorel-preview-test"};
  const std::string styles = installation.Path() + "/Smith, Jones";
  ASSERT_EQ(mkdir(styles.c_str(), 0755), 0);
  const std::string style = styles + "/a,b.json";
  WriteWhole(style, "{\"pageSetup\": {}}");
  StylePreview::Setup setup;
  setup.format = &kOutputFormats[0];
  setup.command = [](const ResolvedStyle& resolved, const std::string& output) {
    return std::move(CommandLine("conv").Quoted(resolved.path).Word("-o").Quoted(output));
  };
  // Resolves any name to the one file made above, so the path handed to the command can be
  // followed without an installation.
  setup.resolve = [style](const std::string& name) {
    ResolvedStyle resolved;
    resolved.recorded = resolved.name = name;
    resolved.file = resolved.path = style;
    return resolved;
  };
  setup.folder = folderPath;
  preview = std::make_unique<StylePreview>(std::move(setup), std::make_unique<ScriptedPrograms>(&calls, &stops),
                                           [](const PreviewState&) {});
  preview->Select("a,b.json");
  ASSERT_EQ(calls.size(), 1u);
  const std::string copy = folder.Path() + "/pdf-1-a_b.json";
  EXPECT_EQ(calls[0].arguments[1], copy);
  // Reading through the path gives the same content whether the preview made a link or a copy.
  EXPECT_EQ(ReadWhole(copy), "{\"pageSetup\": {}}");
}

// With no comma-free copy of such a style to be had, the converter would
// run without it: the preview says so rather than show what was not chosen.
TEST_F(StylePreviewTest, AStyleThatCouldNotBeCopiedShowsAsAFailure) {
  const std::string styles = "/nowhere/Smith, Jones";
  struct Case {
    const char* name;
    std::string folder;  // the preview's own
    std::string reason;
  };
  const std::string splitFolder = folder.Path() + "/a,b";
  ASSERT_EQ(mkdir(splitFolder.c_str(), 0755), 0);
  const std::vector<Case> cases = {
      // Why the copy failed is the file system's to say.
      {"the style's file cannot be read", folder.Path(), ""},
      {"the preview's folder holds a comma too", splitFolder, "its path holds a comma too"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied so that the call looked at is this case's own and stands at index 0.
    calls.clear();
    StylePreview::Setup setup;
    setup.format = &kOutputFormats[0];
    setup.command = [](const ResolvedStyle& resolved, const std::string& output) {
      return std::move(CommandLine("conv").Quoted(resolved.path).Word("-o").Quoted(output));
    };
    setup.resolve = [styles](const std::string& name) {
      ResolvedStyle resolved;
      resolved.recorded = resolved.name = name;
      resolved.file = resolved.path = styles + "/" + name;
      resolved.folder = styles;
      return resolved;
    };
    setup.folder = c.folder;
    preview = std::make_unique<StylePreview>(std::move(setup), std::make_unique<ScriptedPrograms>(&calls, &stops),
                                             [](const PreviewState&) {});
    preview->Select("a,b.json");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].arguments[1], styles + "/a,b.json") << "the converter runs all the same, as a conversion's";
    // The program ends with status 0 and writes output, yet the state must be failed: that output
    // was made without the chosen style.
    Finish(0, "%PDF-without-style");
    EXPECT_EQ(preview->State().phase, Phase::kFailed);
    const ConversionProblem& problem = preview->State().problem;
    // An error number is set exactly when the reason is left to the file system; the comma case
    // has a text and no errno.
    EXPECT_EQ(problem.error != 0, c.reason.empty());
    const std::string reason = c.reason.empty() ? std::string(std::strerror(problem.error)) : c.reason;
    EXPECT_EQ(PreviewFailureText(problem),
              "The style file \"a,b.json\" lies in /nowhere/Smith, Jones, whose path holds a comma, where rst2pdf "
              "would split it; a copy could not be made in " + c.folder + " (" + reason + "), so rst2pdf will "
              "use its built-in default style instead. Move Quorel to a folder without a comma in its path.");
    EXPECT_EQ(Entries(c.folder).count("pdf-1.pdf"), 0u) << "its output goes";
  }
}

TEST_F(StylePreviewTest, LatestSelectionWins) {
  StylePreview& preview = Make();
  preview.Select("slow.json");
  preview.Select("fast.json");
  EXPECT_EQ(stops, 1) << "the older child is stopped";
  EXPECT_FALSE(calls[0].ended) << "and its report dropped";
  EXPECT_EQ(Entries(folder.Path()), std::set<std::string>{}) << "its files go";
  // Ends the latest call, the one for fast.json; the callback of slow.json was cleared when it was
  // stopped.
  Finish(0, "%PDF");
  EXPECT_EQ(preview.State().phase, Phase::kReady);
  EXPECT_EQ(preview.State().style, "fast.json");

  // Selecting the same style again while it converts starts nothing new.
  preview.Select("third.json");
  preview.Select("third.json");
  EXPECT_EQ(calls.size(), 3u);
  // Slow, fast and third make three; the repeated selection adds neither a call nor a conversion.
  EXPECT_EQ(preview.Conversions(), 3);
}

TEST_F(StylePreviewTest, EachResultIsKeptSoSwitchingBackIsInstant) {
  StylePreview& preview = Make();
  preview.Select("a.json");
  Finish(0, "%PDF-a");
  preview.Select("b.json");
  // The second result is a failure on purpose: it must be kept like the first and not be tried
  // again on return.
  Finish(2, "", "b.json: bad style\n");
  const std::size_t started = calls.size();

  preview.Select("a.json");
  EXPECT_EQ(preview.State().phase, Phase::kReady);
  EXPECT_EQ(ReadWhole(preview.State().output), "%PDF-a");
  preview.Select("b.json");
  EXPECT_EQ(preview.State().phase, Phase::kFailed) << "a failure is a result too";
  EXPECT_EQ(calls.size(), started);
  // Each program had ended before the next selection, so there was none to stop.
  EXPECT_EQ(stops, 0);
}

// Numbers go on rising through the test: a.json makes pdf-1, b.json pdf-2 and, after the save,
// pdf-3. The names in the folder thus tell which results are still there.
TEST_F(StylePreviewTest, ASaveDropsTheKeptResultsAndConvertsTheShownStyleAgain) {
  StylePreview& preview = Make();
  preview.Select("a.json");
  Finish(0, "%PDF-a1");
  preview.Select("b.json");
  Finish(0, "%PDF-b1");

  // Forgets kept results and deletes their files, except for the output on show, which must stay
  // readable until its successor is ready. It starts no conversion; ConvertAgain does that.
  preview.DropResults();
  EXPECT_EQ(ReadWhole(preview.State().output), "%PDF-b1") << "what is shown stays until the next";
  EXPECT_EQ(Entries(folder.Path()), std::set<std::string>{"pdf-2.pdf"}) << "the other result goes";
  preview.ConvertAgain();
  EXPECT_EQ(preview.State().phase, Phase::kConverting);
  EXPECT_EQ(preview.State().style, "b.json");
  Finish(0, "%PDF-b2");
  EXPECT_EQ(ReadWhole(preview.State().output), "%PDF-b2");
  EXPECT_EQ(Entries(folder.Path()), std::set<std::string>{"pdf-3.pdf"}) << "the earlier picture goes with it";

  const std::size_t started = calls.size();
  preview.Select("a.json");
  EXPECT_EQ(calls.size(), started + 1) << "no result kept from before the save";

  // A save during a conversion starts it anew.
  preview.DropResults();
  // The running a.json is stopped and started again: one call for the selection and one for the
  // restart make started + 2.
  preview.ConvertAgain();
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(calls.size(), started + 2);
  EXPECT_EQ(preview.State().style, "a.json");
}

// How a program ended, what it left behind, and the whole text shown for it.
struct FailureCase {
  const char* name;
  ProgramEnd end;
  std::string output;
  std::string messages;
  std::string expected;
};

// Exit status 137 is what a shell reports for signal 9 (128 + 9), but here it is a plain status;
// only signalled makes the text speak of a signal. Success without output counts as a failure, and
// so does output with a failing status.
TEST_F(StylePreviewTest, FailuresSayWhatHappened) {
  const std::vector<FailureCase> cases = {
      {"exit status and the converter's own words", Exited(1), "", "Traceback...\nValueError: no style\n",
       "rst2pdf failed with exit status 1.\n\nTraceback...\nValueError: no style"},
      {"killed", Killed(9), "", "", "rst2pdf was ended by signal 9."},
      {"exit status 137 is no signal", Exited(137), "", "", "rst2pdf failed with exit status 137."},
      {"success without output", Exited(0), "", "warning: nothing\n",
       "rst2pdf reported success but wrote no output.\n\nwarning: nothing"},
      {"output but failure status", Exited(1), "%PDF-half", "", "rst2pdf failed with exit status 1."},
      // The limit's end, as the runner tells it (Linux's SIGXFSZ, Windows' watch)...
      {"a file past the limit", PastFileSizeLimit(), "%PDF-huge", "",
       "rst2pdf was stopped: a file it wrote reached the limit for a preview's files (1 GiB)."},
      // ... or as Python meets it: it ignores the signal, and the write fails.
      {"a Python converter's write past the limit", Exited(1), "", "Traceback...\nOSError: [Errno 27] " +
       std::string(std::strerror(EFBIG)) + "\n",
       "rst2pdf was stopped: a file it wrote reached the limit for a preview's files (1 GiB).\n\nTraceback...\n"
       "OSError: [Errno 27] " + std::string(std::strerror(EFBIG))},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    // A new preview for each case: the same s.json would otherwise be answered from the kept
    // failure, and nothing would start.
    StylePreview& preview = Make();
    preview.Select("s.json");
    Finish(c.end, c.output, c.messages);
    EXPECT_EQ(preview.State().phase, Phase::kFailed);
    EXPECT_EQ(PreviewFailureText(preview.State().problem), c.expected);
    EXPECT_EQ(Entries(folder.Path()), std::set<std::string>{}) << "nothing half-made is kept";
  }
}

// The start is refused with ENOENT, so there is no end to wait for: Select itself leads to the
// failed state. The text adds the command, quoted, for the user to try.
TEST_F(StylePreviewTest, AConverterThatCannotStartIsReported) {
  StylePreview& preview = Make(ENOENT);
  preview.Select("s.json");
  EXPECT_EQ(preview.State().phase, Phase::kFailed);
  EXPECT_EQ(PreviewFailureText(preview.State().problem),
            "rst2pdf could not be started: No such file or directory.\n\nconv \"s.json\" -o \"" + folder.Path() +
                "/pdf-1.pdf\"");
  EXPECT_EQ(Entries(folder.Path()), std::set<std::string>{});
}

// Shutdown stops the running program and removes its files. The selection after it must start
// nothing, which is why calls stays at 1.
TEST_F(StylePreviewTest, ShutdownStopsTheChildAndIgnoresLaterSelections) {
  StylePreview& preview = Make();
  preview.Select("a.json");
  preview.Shutdown();
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(Entries(folder.Path()), std::set<std::string>{});
  preview.Select("b.json");
  EXPECT_EQ(calls.size(), 1u);
  preview.Shutdown();
  EXPECT_EQ(stops, 1) << "nothing left to stop";
}

TEST_F(StylePreviewTest, NoFolderMeansNoConversion) {
  // Has to come before Make, which copies the path into the setup.
  folderPath.clear();
  StylePreview& preview = Make();
  preview.Select("a.json");
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(preview.State().phase, Phase::kFailed);
  // The parent and the ENOSPC given in Make come back here as the place and the reason.
  EXPECT_EQ(PreviewFailureText(preview.State().problem),
            "No private folder for previews could be made in /nowhere: No space left on device.");
}

// Only the end of the messages is shown, however much a converter wrote.
TEST(StylePreviewText, MessagesEnding) {
  // U+2026 in UTF-8 on a line of its own, which marks that earlier text was left out.
  const std::string ellipsis = "\xe2\x80\xa6\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"one line\n\n  \n", "one line"},
      {"first\nsecond\nthird\n", "first\nsecond\nthird"},
      {std::string(50, 'a') + "\nkept line\n", ellipsis + "kept line"},
      {std::string(30, 'b'), ellipsis + std::string(20, 'b')},
  };
  for (const auto& [written, tail] : cases) {
    ErrorTail messages;
    messages.Received(written.data(), written.size());
    // With 20 bytes to show, "first" to "third" (18) fits whole. After the fifty a's the cut falls
    // inside their line, so the rest of that line goes too and "kept line" remains. Thirty b's
    // have no line break to cut at, so the last 20 are shown.
    EXPECT_EQ(messages.Ending(20), tail) << written;
  }
  // A converter that floods its messages: only the last line of the last kept bytes.
  ErrorTail flooded;
  const std::string block(1 << 20, 'x');
  // Eight blocks of 1 MiB, received piece by piece, so that the tail has to drop old bytes as it
  // goes.
  for (int i = 0; i < 8; ++i) {
    flooded.Received(block.data(), block.size());
  }
  flooded.Received("\nlast words\n", 12);
  EXPECT_EQ(flooded.Ending(kShownMessageBytes), ellipsis + "last words");
  // Memory stays bounded however much arrives; the limit is on the bytes kept, not just on those
  // shown.
  EXPECT_LE(flooded.Bytes().size(), kKeptMessageBytes);
}

// Slashes and the characters "-", "_", "." and "~" stay as they are; others are encoded byte by
// byte in upper-case hex. \xff is not UTF-8 and still becomes %FF, so the URL names the same file.
TEST(StylePreviewText, FileUrlKeepsEveryByte) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/home/ann/notes", "file:///home/ann/notes"},
      {"/a b/#?%", "file:///a%20b/%23%3F%25"},
      {"/caf\xc3\xa9/\xff", "file:///caf%C3%A9/%FF"},
      {"/x-y_z.~1", "file:///x-y_z.~1"},
  };
  for (const auto& [path, url] : cases) {
    EXPECT_EQ(FileUrl(path), url);
  }
}

// The sample "S" is only a marker here: it must come back as the path for each reason but
// TheDocument, which returns the document itself.
TEST(StylePreviewText, SampleStandsInForAMissingOrEmptyDocument) {
  const ScratchFolder scratch;
  const std::string full = scratch.Path() + "/full.rst";
  const std::string empty = scratch.Path() + "/empty.rst";
  WriteWhole(full, "Title\n=====\n");
  WriteWhole(empty, "");
  const std::string fifo = scratch.Path() + "/fifo.rst";
  // A pipe with no writer would block a plain open for reading, so a chooser that opened it that
  // way would hang this test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string document;
    std::string path;
    PreviewDocumentReason reason;
  };
  using Reason = PreviewDocumentReason;
  const std::vector<Case> cases = {
      {full, full, Reason::TheDocument},
      {empty, "S", Reason::EmptyDocument},
      {scratch.Path() + "/gone.rst", "S", Reason::DocumentNotFound},
      {scratch.Path(), "S", Reason::NotARegularFile},
      {fifo, "S", Reason::NotARegularFile},
      {"", "S", Reason::NoDocumentGiven},
  };
  for (const Case& c : cases) {
    const PreviewDocument chosen = ChoosePreviewDocument(c.document, "S");
    EXPECT_EQ(chosen.path, c.path) << c.document;
    EXPECT_EQ(chosen.reason, c.reason) << c.document;
  }
}

}  // namespace
