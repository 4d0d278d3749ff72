// The previews in-process on a real (Xvfb) display, with stand-in converters
// started as real children: latest selection wins, results are kept,
// failures show the converter's words, and closing leaves nothing behind.
// The web view's own tests are in web_preview_test.cpp.
#include "conversion/ConversionCommands.h"
#include "preview_fixtures.h"

namespace {

using namespace preview_fixtures;

// A selection made before activation is remembered but not run. Activate then starts exactly one
// conversion, already counted before any event is handled.
TEST_F(PaneTest, NothingStartsBeforeThePaneIsActivated) {
  auto* pane = MakePane<PdfPreviewPane>(standIns->bin + "/fake-conv", 0);
  Select("a.json");
  wxTheApp->Yield(true);
  EXPECT_EQ(Conversions(), 0);
  Activate();
  EXPECT_EQ(Conversions(), 1);
  ASSERT_TRUE(PumpUntil([pane] { return Settled(pane); }));
  EXPECT_EQ(pane->State().phase, Phase::kReady);
  EXPECT_EQ(pane->State().style, "a.json");
}

TEST_F(PaneTest, LatestSelectionWinsAndTheOlderChildIsEnded) {
  auto* pane = MakePane<PdfPreviewPane>(standIns->bin + "/fake-conv", 0);
  Select("slow.json");
  Activate();
  // A nonzero process id shows that the slow child has really started; selecting again earlier
  // would not test that a running child is ended.
  ASSERT_TRUE(PumpUntil([] { return SlowPid() != 0; }));
  const pid_t slow = SlowPid();
  EXPECT_EQ(pane->State().phase, Phase::kConverting);

  Select("fine.json");
  // Checked without an event loop turn in between, so the selection itself must end the child and
  // collect its exit status.
  EXPECT_TRUE(ProcessGone(slow)) << "ended and reaped at once";
  ASSERT_TRUE(PumpUntil([pane] { return Settled(pane); }));
  EXPECT_EQ(pane->State().phase, Phase::kReady);
  EXPECT_EQ(pane->State().style, "fine.json");
  EXPECT_TRUE(pane->HasPage());
  // Output files are numbered by run: the slow run was the first and the fine one the second, so
  // only pdf-2.pdf may remain.
  EXPECT_EQ(Entries(folder.Path()), std::set<std::string>{"pdf-2.pdf"}) << "the stopped run left nothing";
}

TEST_F(PaneTest, SwitchingBackShowsTheKeptResultAtOnce) {
  auto* pane = MakePane<PdfPreviewPane>(standIns->bin + "/fake-conv", 0);
  Activate();
  Select("a.json");
  // The style is checked as well as the settled state, because activating may first settle on a
  // preview for another selection.
  ASSERT_TRUE(PumpUntil([pane] { return Settled(pane) && pane->State().style == "a.json"; }));
  Select("fail.json");
  ASSERT_TRUE(PumpUntil([pane] { return Settled(pane) && pane->State().style == "fail.json"; }));
  const int conversions = Conversions();

  Select("a.json");  // no event loop turn in between
  // No events are handled between selecting and checking, so the kept result has to be in place
  // when Select returns.
  EXPECT_EQ(pane->State().phase, Phase::kReady);
  EXPECT_TRUE(pane->HasPage());
  EXPECT_EQ(pane->StatusText(), wxString::FromUTF8("Preview with \xe2\x80\x9c" "a.json\xe2\x80\x9d"));
  Select("fail.json");
  EXPECT_EQ(pane->State().phase, Phase::kFailed);
  // The count has not moved, so the failed result was kept like the good one and not converted
  // again.
  EXPECT_EQ(Conversions(), conversions);
}

struct FailureCase {
  const char* name;
  std::string program;
  std::string style;
  std::vector<std::string> shown;  // parts of the message the person reads
};

TEST_F(PaneTest, AFailureShowsTheConvertersMessageInThePreviewArea) {
  // Both rows about the size limit expect the same first sentence; the Python row also expects
  // "File too large", the system's own words for a write beyond the limit.
  const std::vector<FailureCase> cases = {
      {"converter fails", standIns->bin + "/fake-conv", "fail.json",
       {"rst2pdf failed with exit status 3.", "boom: fail.json is broken"}},
      {"converter missing", "/nonexistent/quorel-converter", "a.json",
       {"rst2pdf could not be started: No such file or directory.", "/nonexistent/quorel-converter \"a.json\""}},
      {"a file grown past the limit", standIns->bin + "/fake-conv", "grow.json",
       {"rst2pdf was stopped: a file it wrote reached the limit for a preview's files (1 GiB)."}},
      {"a Python converter's file grown past the limit", standIns->bin + "/fake-conv", "grow-py.json",
       {"rst2pdf was stopped: a file it wrote reached the limit for a preview's files (1 GiB).", "File too large"}},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto* pane = MakePane<PdfPreviewPane>(c.program, 0);
    Select(c.style);
    Activate();
    // A failure counts as settled too, so this wait ends for every row and the phase tells how it
    // ended.
    ASSERT_TRUE(PumpUntil([pane] { return Settled(pane); }));
    EXPECT_EQ(pane->State().phase, Phase::kFailed);
    EXPECT_TRUE(pane->StatusText().StartsWith("Could not preview with")) << pane->StatusText();
    const wxTextCtrl* text = FailureText(pane);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->IsShown());
    for (const std::string& part : c.shown) {
      EXPECT_NE(ToBytes(text->GetValue()).find(part), std::string::npos) << part << " in " << text->GetValue();
    }
    EXPECT_FALSE(pane->HasPage());
    // Each row makes its own pane with its own program, so the old one goes before the next is
    // made.
    pane->Destroy();
  }
}

TEST_F(PaneTest, ThePageGrowsWithTheArea) {
  auto* pane = MakePane<PdfPreviewPane>(standIns->bin + "/fake-conv", 0);
  Activate();
  ASSERT_TRUE(PumpUntil([pane] { return Settled(pane); }));
  // A settled conversion does not yet mean a drawn page, and without a size the proportions below
  // could not be computed.
  ASSERT_TRUE(PumpUntil([pane] { return pane->DrawnSize().GetWidth() > 0; }));
  const wxSize before = pane->DrawnSize();
  // The page keeps its 2:3 proportions.
  EXPECT_NEAR(before.GetWidth() * 3.0 / before.GetHeight(), 2.0, 0.05);
  frame->SetSize(wxSize(700, 900));
  ASSERT_TRUE(PumpUntil([pane, before] { return pane->DrawnSize().GetHeight() > before.GetHeight(); }));
}

TEST_F(PaneTest, WithoutItsModuleTheHtmlPreviewSaysSo) {
  auto* pane = MakePane<HtmlPreviewPane>(standIns->bin + "/fake-conv", 1, std::string("/tmp"),
                                        std::string("/nonexistent/quorel-webview.so"));
  Activate();
  ASSERT_TRUE(PumpUntil([pane] { return Settled(pane); }));
  pane->Reveal();
  EXPECT_FALSE(pane->HasWebView());
  EXPECT_TRUE(pane->StatusText().StartsWith("Could not show the preview")) << pane->StatusText();
  const wxTextCtrl* text = FailureText(pane);
  ASSERT_NE(text, nullptr);
  // Only the beginning is compared, because the rest of the message is the reason given by the
  // system's loader.
  EXPECT_TRUE(text->GetValue().StartsWith("the web view module /nonexistent/quorel-webview.so cannot be loaded: "))
      << text->GetValue();
}

TEST_F(WindowTest, PreviewsRunTheConversionsOwnCommandWithAnotherOutput) {
  const std::string folder = standIns->tmp + "/" + *PreviewFolders().begin();
  // Built with the same ConversionCommand as a real conversion, so the preview cannot drift away
  // from it unnoticed; only the output path may differ.
  std::vector<std::string> expected = ConversionCommand(kOutputFormats[0], document, "slow.json", install.Path()).Arguments();
  expected.erase(expected.begin());  // the program's name
  // With the program's name gone, index 1 is the output path, replaced by the first numbered file
  // in the preview's folder.
  expected[1] = folder + "/pdf-1.pdf";
  const std::string args = ReadWhole(standIns->bin + "/rst2pdf.args");
  std::string joined;
  for (const std::string& argument : expected) {
    joined += argument + "\n";
  }
  EXPECT_EQ(args, joined);
}

TEST_F(WindowTest, CancelWhileAPreviewRunsLeavesNothing) {
  // The click is made from inside the loop, which the window then ends with the returned status.
  EXPECT_EQ(RunLoop([this] { Click(kCancelId); }), 0);
  ExpectNothingLeft();
}

TEST_F(WindowTest, SaveWhileAPreviewRunsRecordsAndLeavesNothing) {
  EXPECT_EQ(RunLoop([this] { Click(kSaveId); }), 0);
  ExpectNothingLeft();
  // The selected style is recorded although its preview never finished: saving does not wait for
  // the conversion.
  EXPECT_EQ(FileConfigStore(ConfigPath()).GetVar(document, "pdf.style"), "slow.json");
}

TEST_F(WindowTest, CloseBoxWhileAPreviewRunsLeavesNothing) {
  frame->Close();
  frame.release();  // the close destroys it
  // Closing only queues the deletion of the window, so a turn of events is needed before looking
  // for leftovers.
  wxTheApp->Yield(true);
  ExpectNothingLeft();
}

TEST_F(WindowTest, EscapeCancels) {
  // Read before the key is pressed, to compare the whole file byte for byte afterwards.
  const std::string before = ReadWhole(ConfigPath());
  EXPECT_EQ(RunLoop([this] { Press(WXK_ESCAPE); }), 0);
  ExpectNothingLeft();
  EXPECT_EQ(ReadWhole(ConfigPath()), before);
}

TEST_F(WindowTest, EnterSaves) {
  wxComboBox* const pdfBox = dynamic_cast<wxComboBox*>(frame->FindWindowByName("comboBox"));
  ASSERT_NE(pdfBox, nullptr);
  // Changes the style from the slow.json the window starts with, so the file shows that Enter
  // saved the new choice.
  pdfBox->SetSelection(pdfBox->FindString("fine.json"));
  EXPECT_EQ(RunLoop([this] { Press(WXK_RETURN); }), 0);
  ExpectNothingLeft();
  EXPECT_EQ(FileConfigStore(ConfigPath()).GetVar(document, "pdf.style"), "fine.json");
}

TEST_F(WindowTest, ASignalEndsTheWindowAndItsPreviews) {
  // The signal is raised once the loop runs. The status follows the shell's convention of 128 plus
  // the signal number, here 128 + 15 = 143.
  EXPECT_EQ(RunLoop([] { raise(SIGTERM); }), 128 + SIGTERM);
  ExpectNothingLeft();
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(GuiTestApp);

int main(int argc, char** argv) { return RunPreviewTests(argc, argv); }
