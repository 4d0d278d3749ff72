// One conversion as the application runs it, with stand-in converters: what
// the user is told on stderr, in the box and in the desktop notification.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/Presenter.h"
#include "conversion/Conversion.h"
#include "config/FileConfigStore.h"
#include "platform/Paths.h"
#include "platform/posix/SystemCalls.h"
#include "recording_feedback.h"
#include "test_files.h"

namespace {

// Real calls, but for whether stderr is a terminal.
class Terminal : public SystemCalls {
 public:
  // Descriptor 2 counts as a terminal even while ConvertWith has stderr captured, so the code
  // under test takes its terminal path although the test can still read what was written. Other
  // descriptors get the real answer.
  bool IsTerminal(int fd) override { return fd == 2 || SystemCalls::IsTerminal(fd); }
};

// An installation folder with the shipped PDF style, stand-in converters on
// PATH, and a document with a recorded style.
class ConversionTest : public testing::Test {
 protected:
  // mkdir makes one level at a time, so each parent comes before its child. ASSERT_EQ leaves SetUp
  // at the first failure, and googletest then skips the test body but still runs TearDown.
  void SetUp() override {
    exeDir = scratch.Path() + "/install";
    document = scratch.Path() + "/docs/report.rst";
    ASSERT_EQ(mkdir(exeDir.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((exeDir + "/styles").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((exeDir + "/styles/pdf").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((scratch.Path() + "/docs").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((scratch.Path() + "/bin").c_str(), 0755), 0);
    WriteWhole(exeDir + "/styles/pdf/default.json", "{}");
    WriteWhole(exeDir + "/styles/pdf/compact.json", "{}");
    const char* const path = std::getenv("PATH");
    // The value is copied before setenv runs, because the pointer from getenv may no longer hold
    // the old text once the variable changes. An unset PATH is kept as an empty string.
    oldPath = path != nullptr ? path : "";
    setenv("PATH", (scratch.Path() + "/bin:" + oldPath).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", oldPath.c_str(), 1); }

  // Calling this again replaces the script, which is how one test can run a converter that
  // succeeds and then one that fails. The file needs its execute permission to be started by name.
  // A failed ASSERT_EQ leaves this helper, not the test that called it.
  void Converter(const std::string& body) {
    const std::string path = scratch.Path() + "/bin/rst2pdf";
    WriteWhole(path, "#!/bin/sh\n" + body + "\n");
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  }

  // Converts to PDF with `style` recorded; `stderrOut` gets what reached stderr.
  ConversionOutcome ConvertWith(const std::string& style, std::string& stderrOut) {
    // The store is opened anew on each call from the current exeDir, so a test may change exeDir
    // between conversions. An empty style is recorded as well, which replaces the style of an
    // earlier call in the same test.
    FileConfigStore config(exeDir + "/config.xml");
    static_cast<void>(config.SetVar(document, "pdf.style", style));
    // Capturing starts after the style is recorded, so onStderr holds what the conversion wrote
    // and nothing from the preparation. GetCapturedStderr ends the capture and has to run before
    // the next call starts another.
    testing::internal::CaptureStderr();
    ConversionOutcome outcome = Convert(kOutputFormats[0], document, config, exeDir, presenter);
    stderrOut = testing::internal::GetCapturedStderr();
    return outcome;
  }

  RecordingFeedback boxes;
  // Members are initialised in the order they are declared, so boxes has to stay above presenter,
  // which is built from it.
  Presenter presenter{boxes};
  ScratchFolder scratch{"quorel-conversion"};
  std::string exeDir;
  std::string document;
  std::string oldPath;
};

// Both ends are included and each line ends in a line break: Numbered(11, 30) gives twenty lines.
std::string Numbered(int from, int to) {
  std::string lines;
  for (int n = from; n <= to; ++n) {
    lines += "line " + std::to_string(n) + "\n";
  }
  return lines;
}

TEST_F(ConversionTest, AFailureShowsTheConvertersLastLinesInTheBoxOnly) {
  // Thirty lines are more than the box shows, so the test can tell the full output on stderr from
  // the shortened tail in the box.
  Converter("i=1; while [ $i -le 30 ]; do echo \"line $i\" >&2; i=$((i+1)); done; exit 1");
  std::string onStderr;
  const ConversionOutcome outcome = ConvertWith("", onStderr);

  const std::string failed =
      "rst2pdf exited with status 1 while converting " + document + " to " + document + ".pdf.";
  EXPECT_EQ(onStderr, Numbered(1, 30) + "quorel: Conversion failed: " + failed + "\n");
  std::string tail = Numbered(11, 30);
  tail.pop_back();
  EXPECT_EQ(boxes.Lines(),
            std::vector<std::string>{"Conversion failed: " + failed + "\n\nLast messages from rst2pdf:\n" + tail});
  EXPECT_TRUE(outcome.attempted);
  EXPECT_FALSE(outcome.succeeded);
  // What the presenter keeps for later is the bare sentence, without the "Conversion failed" title
  // and without the converter's lines.
  ASSERT_EQ(presenter.Told().size(), 1u);
  EXPECT_EQ(presenter.Told()[0].text, failed);
}

TEST_F(ConversionTest, QuorelsLineStartsOnALineOfItsOwn) {
  // printf leaves the output in the middle of a line. The expected text has a line break before
  // "quorel:", which the application must add itself.
  Converter("printf 'no line break' >&2; exit 2");
  std::string onStderr;
  ConvertWith("", onStderr);
  EXPECT_EQ(onStderr, "no line break\nquorel: Conversion failed: rst2pdf exited with status 2 while converting " +
                          document + " to " + document + ".pdf.\n");
}

TEST_F(ConversionTest, InATerminalTheConverterWritesThereAndTheBoxHasNoTail) {
  Converter("echo in the terminal >&2; exit 1");
  Terminal terminal;
  // The terminal object is declared first and so is destroyed last, which keeps it alive for as
  // long as the scoped replacement refers to it.
  const ScopedSystemCalls scoped(terminal);
  std::string onStderr;
  ConvertWith("", onStderr);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text,
            "rst2pdf exited with status 1 while converting " + document + " to " + document + ".pdf.");
  // A result of 0 from find means the output begins with this text, so the converter's line comes
  // first and the application's message follows directly.
  EXPECT_EQ(onStderr.find("in the terminal\nquorel: Conversion failed: "), 0u);
}

TEST_F(ConversionTest, AMissingRecordedStyleIsSaidFirstAndTheConverterStillRuns) {
  // The script prints its fourth argument, the style path, and ends with status 0 because echo
  // succeeds. Each round can then check which style was handed over.
  Converter("echo \"$4\" >&2");
  struct Case {
    const char* style;
    bool missing;
  };
  for (const Case& c : {Case{"gone.json", true}, Case{"compact.json", false}, Case{"", false}}) {
    SCOPED_TRACE(c.style);
    std::string onStderr;
    const ConversionOutcome outcome = ConvertWith(c.style, onStderr);
    // For gone.json this is the path of a file that does not exist: the converter still receives
    // the recorded path. An empty style gives the path of default.json.
    const std::string used = exeDir + "/styles/pdf/" + (*c.style != '\0' ? c.style : "default.json");
    const std::string notice = "The style file \"" + std::string(c.style) + "\" recorded for " + document +
                               " is not in " + exeDir +
                               "/styles/pdf, so rst2pdf will use its built-in default style instead. Choose a "
                               "style in the options window.";
    // The notice comes before the path that the script prints, which shows that the user is told
    // before the converter runs.
    EXPECT_EQ(onStderr, (c.missing ? "quorel: Style not found: " + notice + "\n" : std::string()) + used + "\n");
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_EQ(presenter.Told().size(), c.missing ? 1u : 0u);
    if (c.missing) {
      EXPECT_EQ(presenter.Told()[0].text, notice);
    }
    // One presenter serves all the rounds. The first round leaves one notice and the next expects
    // none, so this call has to empty what was told.
    presenter.ConversionEnded(kOutputFormats[0], document, outcome, false);
  }
  EXPECT_TRUE(boxes.Boxes().empty());
}

// Both converters split their style value at commas: a style whose path
// holds one reaches them as a comma-free link or copy of its file, which goes
// once the converter has ended; one that cannot be made is said.
TEST_F(ConversionTest, AStylePathWithACommaReachesTheConverterWhole) {
  // The script writes the path, a line break and then the bytes of that file. The bytes hold no
  // line break, so the last one in the output separates the path from the content.
  Converter("printf '%s\\n' \"$4\" >&2; cat \"$4\" >&2");
  const char* const oldTmp = std::getenv("TMPDIR");
  const std::string savedTmp = oldTmp != nullptr ? oldTmp : "";
  struct Case {
    const char* installation;
    const char* style;
    const char* tmp;
    const char* given;  // the file name the converter is given; "" for the style's own path
    bool notice;
  };
  const Case cases[] = {
      {"plain", "compact.json", "tmp", "", false},
      {"Smith, Jones", "compact.json", "tmp", "compact.json", false},
      {"plain", "wide,tall.json", "tmp", "wide_tall.json", false},
      {"a,b", "c,d.json", "tmp", "c_d.json", false},
      // Nowhere to copy it to without a comma: the converter gets it split, and the user hears why.
      {"Smith, Jones", "compact.json", "tmp, too", "", true},
  };
  // The number goes into the folder names and the file's content. Each case gets fresh folders,
  // and a copy left from an earlier case would show by its bytes.
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.installation) + " " + c.style + " " + c.tmp);
    const std::string tmp = scratch.Path() + "/" + std::to_string(++number) + c.tmp;
    // ConvertWith and the expected texts read exeDir, so it has to be changed before either is
    // used.
    exeDir = scratch.Path() + "/" + std::to_string(number) + c.installation;
    std::filesystem::create_directories(exeDir + "/styles/pdf");
    std::filesystem::create_directories(tmp);
    const std::string style = exeDir + "/styles/pdf/" + c.style;
    const std::string bytes = "{\"case\": " + std::to_string(number) + "}";
    WriteWhole(style, bytes);
    setenv("TMPDIR", tmp.c_str(), 1);
    std::string onStderr;
    const ConversionOutcome outcome = ConvertWith(c.style, onStderr);
    // TMPDIR is put back before the checks, because a failing ASSERT_NE below leaves the test at
    // once. A variable that was unset or empty before ends up unset.
    setenv("TMPDIR", savedTmp.c_str(), 1);
    if (savedTmp.empty()) {
      unsetenv("TMPDIR");
    }
    EXPECT_TRUE(outcome.succeeded);
    const std::string notice = "quorel: Style path with a comma: The style file \"" + std::string(c.style) +
                               "\" lies in " + exeDir + "/styles/pdf, whose path holds a comma, where rst2pdf "
                               "would split it; a copy could not be made in " + tmp + " (its path holds a comma too), so "
                               "rst2pdf will use its built-in default style instead. Move Quorel to a folder "
                               "without a comma in its path.\n";
    // The converter wrote the path it was given, then that file's bytes.
    const std::string::size_type last = onStderr.rfind('\n');
    ASSERT_NE(last, std::string::npos) << onStderr;
    // When the line break is the first character, last - 1 would wrap around to the largest value
    // and rfind would search the whole text, so that case is handled apart.
    const std::string::size_type before = last == 0 ? std::string::npos : onStderr.rfind('\n', last - 1);
    const std::string::size_type from = before == std::string::npos ? 0 : before + 1;
    // With "notice\n/x/c.json\n{...}", last is the second line break and from is the character
    // after the first, which leaves "/x/c.json".
    const std::string given = onStderr.substr(from, last - from);
    EXPECT_EQ(onStderr.substr(last + 1), bytes);
    if (*c.given == '\0') {
      // The style's own path is expected in two situations: no comma stands in it, or no place for
      // a copy without a comma was found.
      EXPECT_EQ(given, style);
    } else {
      EXPECT_EQ(given.find(','), std::string::npos) << given;
      // 14 is the length of "/quorel-style-". What follows it in the folder's name is left
      // unchecked, since it is not fixed.
      EXPECT_EQ(given.substr(0, tmp.size() + 14), tmp + "/quorel-style-") << given;
      EXPECT_EQ(FileNameOf(given), c.given);
    }
    EXPECT_EQ(onStderr.find("Style path with a comma") != std::string::npos, c.notice) << onStderr;
    if (c.notice) {
      EXPECT_EQ(onStderr.substr(0, notice.size()), notice) << onStderr;
    }
    // Nothing is left behind.
    EXPECT_EQ(Entries(tmp), std::set<std::string>()) << tmp;
    presenter.ConversionEnded(kOutputFormats[0], document, outcome, false);
  }
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(ConversionTest, TheDesktopIsToldHowEachConversionWent) {
  Converter("exit 0");
  const RecordingFeedback& notifications = boxes;
  std::string onStderr;
  // The conversion is an argument, so it has finished before ConversionEnded starts. The true at
  // the end goes with the notifications checked below; the rounds above pass false.
  presenter.ConversionEnded(kOutputFormats[0], document, ConvertWith("gone.json", onStderr), true);
  Converter("exit 4");
  presenter.ConversionEnded(kOutputFormats[0], document, ConvertWith("", onStderr), true);

  ASSERT_EQ(notifications.Sent().size(), 2u);
  const DesktopNotification& ready = notifications.Sent()[0];
  EXPECT_EQ(ready.summary, "report.rst.pdf is ready");
  // The body's first line names the folder and the style notice follows on a later line, so the
  // two are checked separately.
  EXPECT_EQ(ready.body.substr(0, ready.body.find('\n')), "In " + scratch.Path() + "/docs");
  EXPECT_NE(ready.body.find("\nThe style file \"gone.json\" recorded for "), std::string::npos);
  EXPECT_EQ(ready.file, document + ".pdf");
  EXPECT_EQ(ready.openLabel, "Open");
  EXPECT_EQ(ready.showLabel, "Show in Folder");
  EXPECT_FALSE(ready.failure);
  const DesktopNotification& failed = notifications.Sent()[1];
  EXPECT_EQ(failed.summary, "report.rst was not converted to PDF");
  EXPECT_EQ(failed.body, "rst2pdf exited with status 4 while converting " + document + " to " + document + ".pdf.");
  EXPECT_EQ(failed.file, "");
  EXPECT_TRUE(failed.failure);
}

TEST(ConversionNotification, NamesTheFileReadably) {
  struct Case {
    const char* document;
    bool succeeded;
    const char* summary;
    const char* body;
  };
  // A lone byte E9 is not valid UTF-8 and is spelled out as \xE9 in the summary, while the valid
  // pair C3 A9 stays as it is. A bare file name has no folder to name, and a file in the root
  // gives "In /".
  const Case cases[] = {
      {"report.rst", true, "report.rst.pdf is ready", ""},
      {"/report.rst", true, "report.rst.pdf is ready", "In /"},
      {"../a/caf\xE9.rst", true, "caf\\xE9.rst.pdf is ready", "In ../a"},
      {"/d/caf\xC3\xA9.rst", false, "caf\xC3\xA9.rst was not converted to PDF", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    const DesktopNotification notification = ConversionNotification(kOutputFormats[0], c.document, c.succeeded, {});
    EXPECT_EQ(notification.summary, c.summary);
    EXPECT_EQ(notification.body, c.body);
    // The file to open keeps the document's bytes unchanged, even where the summary spells one
    // out. A failure has no file to open.
    EXPECT_EQ(notification.file, c.succeeded ? std::string(c.document) + ".pdf" : std::string());
  }
}

}  // namespace
