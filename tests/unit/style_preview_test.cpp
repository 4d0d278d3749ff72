// The preview's state machine with children the test starts and ends itself.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ui/StylePreview.h"
#include "test_files.h"

namespace {

// Children that only record: the test decides when and how each one ends,
// and writes what the converter would have written.
struct ScriptedChildren : PreviewChildren {
  struct Call {
    std::vector<std::string> arguments;
    std::string log;
    std::function<void(int)> ended;
  };
  std::vector<Call>* calls;
  int* stops;
  std::string refuse;  // when set, Start fails with this text

  ScriptedChildren(std::vector<Call>* calls, int* stops) : calls(calls), stops(stops) {}

  bool Start(const std::vector<std::string>& arguments, const std::string& logPath,
             std::function<void(int)> ended, std::string& error) override {
    if (!refuse.empty()) {
      error = refuse;
      return false;
    }
    WriteWhole(logPath, "");
    calls->push_back({arguments, logPath, std::move(ended)});
    return true;
  }
  void Stop() override {
    ++*stops;
    if (!calls->empty()) {
      calls->back().ended = nullptr;
    }
  }
};

class StylePreviewTest : public testing::Test {
 protected:
  StylePreview& Make(const std::string& refuse = "") {
    auto children = std::make_unique<ScriptedChildren>(&calls, &stops);
    children->refuse = refuse;
    StylePreview::Setup setup{[](const std::string& style, const std::string& output) {
                                return std::move(CommandLine("conv").Quoted(style).Word("-o").Quoted(output));
                              },
                              folderPath, "pdf", ".pdf"};
    preview = std::make_unique<StylePreview>(std::move(setup), std::move(children),
                                             [this](const PreviewState& state) { shown.push_back(state); });
    return *preview;
  }

  // Ends the latest child as a converter would: output and messages written first.
  void Finish(int exitStatus, const std::string& output, const std::string& messages = "") {
    ASSERT_FALSE(calls.empty());
    const std::vector<std::string>& arguments = calls.back().arguments;
    if (!output.empty()) {
      WriteWhole(arguments.back(), output);
    }
    WriteWhole(calls.back().log, messages);
    auto ended = std::move(calls.back().ended);
    ASSERT_TRUE(ended) << "the child was stopped";
    ended(exitStatus);
  }

  ScratchFolder folder{"quorel-preview-test"};
  std::string folderPath = folder.Path();
  std::vector<ScriptedChildren::Call> calls;
  int stops = 0;
  std::vector<PreviewState> shown;
  std::unique_ptr<StylePreview> preview;
};

using Phase = PreviewState::Phase;

TEST_F(StylePreviewTest, ConvertsIntoTheFolderWithTheStylesCommand) {
  StylePreview& preview = Make();
  preview.Select("compact.json");
  ASSERT_EQ(calls.size(), 1u);
  const std::string output = folder.Path() + "/pdf-1.pdf";
  EXPECT_EQ(calls[0].arguments, (std::vector<std::string>{"conv", "compact.json", "-o", output}));
  EXPECT_EQ(preview.State().phase, Phase::kConverting);
  EXPECT_EQ(preview.State().style, "compact.json");

  Finish(0, "%PDF");
  EXPECT_EQ(preview.State().phase, Phase::kReady);
  EXPECT_EQ(preview.State().output, output);
  EXPECT_EQ(Entries(folder.Path()), std::set<std::string>{"pdf-1.pdf"}) << "the log goes, the output stays";
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].phase, Phase::kConverting);
}

TEST_F(StylePreviewTest, LatestSelectionWins) {
  StylePreview& preview = Make();
  preview.Select("slow.json");
  preview.Select("fast.json");
  EXPECT_EQ(stops, 1) << "the older child is stopped";
  EXPECT_FALSE(calls[0].ended) << "and its report dropped";
  EXPECT_EQ(Entries(folder.Path()), std::set<std::string>{"pdf-2.log"}) << "its files go";
  Finish(0, "%PDF");
  EXPECT_EQ(preview.State().phase, Phase::kReady);
  EXPECT_EQ(preview.State().style, "fast.json");

  // Selecting the same style again while it converts starts nothing new.
  preview.Select("third.json");
  preview.Select("third.json");
  EXPECT_EQ(calls.size(), 3u);
  EXPECT_EQ(preview.Conversions(), 3);
}

TEST_F(StylePreviewTest, EachResultIsKeptSoSwitchingBackIsInstant) {
  StylePreview& preview = Make();
  preview.Select("a.json");
  Finish(0, "%PDF-a");
  preview.Select("b.json");
  Finish(2, "", "b.json: bad style\n");
  const std::size_t started = calls.size();

  preview.Select("a.json");
  EXPECT_EQ(preview.State().phase, Phase::kReady);
  EXPECT_EQ(ReadWhole(preview.State().output), "%PDF-a");
  preview.Select("b.json");
  EXPECT_EQ(preview.State().phase, Phase::kFailed) << "a failure is a result too";
  EXPECT_EQ(calls.size(), started);
  EXPECT_EQ(stops, 0);
}

struct FailureCase {
  const char* name;
  int exitStatus;
  std::string output;
  std::string messages;
  std::string expected;
};

TEST_F(StylePreviewTest, FailuresSayWhatHappened) {
  const std::vector<FailureCase> cases = {
      {"exit status and the converter's own words", 1, "", "Traceback...\nValueError: no style\n",
       "conv failed with exit status 1.\n\nTraceback...\nValueError: no style"},
      {"killed", 137, "", "", "conv was ended by signal 9."},
      {"success without output", 0, "", "warning: nothing\n",
       "conv reported success but wrote no output.\n\nwarning: nothing"},
      {"output but failure status", 1, "%PDF-half", "", "conv failed with exit status 1."},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    StylePreview& preview = Make();
    preview.Select("s.json");
    Finish(c.exitStatus, c.output, c.messages);
    EXPECT_EQ(preview.State().phase, Phase::kFailed);
    EXPECT_EQ(preview.State().message, c.expected);
    EXPECT_EQ(Entries(folder.Path()), std::set<std::string>{}) << "nothing half-made is kept";
  }
}

TEST_F(StylePreviewTest, AConverterThatCannotStartIsReported) {
  StylePreview& preview = Make("No such file or directory");
  preview.Select("s.json");
  EXPECT_EQ(preview.State().phase, Phase::kFailed);
  EXPECT_EQ(preview.State().message, "conv could not be started: No such file or directory.\n\nconv \"s.json\" -o \"" +
                                         folder.Path() + "/pdf-1.pdf\"");
  EXPECT_EQ(Entries(folder.Path()), std::set<std::string>{});
}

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
  folderPath.clear();
  StylePreview& preview = Make();
  preview.Select("a.json");
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(preview.State().phase, Phase::kFailed);
}

TEST(StylePreviewText, LogTail) {
  const std::string ellipsis = "\xe2\x80\xa6\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"one line\n\n  \n", "one line"},
      {"first\nsecond\nthird\n", "first\nsecond\nthird"},
      {std::string(50, 'a') + "\nkept line\n", ellipsis + "kept line"},
      {std::string(30, 'b'), ellipsis + std::string(20, 'b')},
  };
  for (const auto& [log, tail] : cases) {
    EXPECT_EQ(LogTail(log, 20), tail) << log;
  }
}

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

TEST(StylePreviewText, SampleStandsInForAMissingOrEmptyDocument) {
  const ScratchFolder scratch;
  const std::string full = scratch.Path() + "/full.rst";
  const std::string empty = scratch.Path() + "/empty.rst";
  WriteWhole(full, "Title\n=====\n");
  WriteWhole(empty, "");
  struct Case {
    std::string document;
    std::string path;
    std::string noticeStart;
  };
  const std::vector<Case> cases = {
      {full, full, ""},
      {empty, "S", "Empty document"},
      {scratch.Path() + "/gone.rst", "S", "Document not found"},
      {scratch.Path(), "S", "Document not found"},
      {"", "S", "No document given"},
  };
  for (const Case& c : cases) {
    const PreviewDocument chosen = ChoosePreviewDocument(c.document, "S");
    EXPECT_EQ(chosen.path, c.path) << c.document;
    EXPECT_EQ(chosen.notice.substr(0, c.noticeStart.size()), c.noticeStart) << c.document;
    EXPECT_EQ(chosen.notice.empty(), c.noticeStart.empty()) << c.document;
  }
}

}  // namespace
