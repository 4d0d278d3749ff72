// The HTML preview's web view in-process: made only when its page is first
// shown. A program of its own: once WebKit is loaded, LeakSanitizer skips
// its check at exit (see WebPageViewLoader.cpp), and the other preview tests
// keep theirs.
#include "preview_fixtures.h"

namespace {

using namespace preview_fixtures;

TEST_F(PaneTest, TheWebViewIsMadeOnlyWhenThePageIsShown) {
  auto* pane = MakePane<HtmlPreviewPane>(standIns->bin + "/fake-conv", 1, std::string("/tmp"),
                                        std::string(QUOREL_WEBVIEW_MODULE));
  Select("dark.css");
  Activate();
  ASSERT_TRUE(PumpUntil([pane] { return Settled(pane); }));
  EXPECT_EQ(pane->State().phase, Phase::kReady);
  EXPECT_FALSE(pane->HasWebView()) << "converted ahead, but no web view yet";
  pane->Reveal();
  EXPECT_TRUE(pane->HasWebView());
  EXPECT_EQ(pane->ShownFile(), pane->State().output);
}

TEST_F(WindowTest, TheHtmlPagesWebViewWaitsUntilThePageIsShown) {
  wxNotebook* notebook = nullptr;
  // On the frame's one panel.
  for (wxWindow* panel : frame->GetChildren()) {
    for (wxWindow* child : panel->GetChildren()) {
      if (auto* found = dynamic_cast<wxNotebook*>(child)) {
        notebook = found;
      }
    }
  }
  ASSERT_NE(notebook, nullptr);
  HtmlPreviewPane* html = nullptr;
  for (wxWindow* child : notebook->GetPage(1)->GetChildren()) {
    if (auto* found = dynamic_cast<HtmlPreviewPane*>(child)) {
      html = found;
    }
  }
  ASSERT_NE(html, nullptr);
  EXPECT_FALSE(html->HasWebView());
  notebook->SetSelection(1);
  EXPECT_TRUE(html->HasWebView());
  ASSERT_TRUE(PumpUntil([html] { return html->State().phase == Phase::kReady; }));
  EXPECT_EQ(html->State().style, "html4css1.css");
  EXPECT_EQ(html->ShownFile(), html->State().output);
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(GuiTestApp);

int main(int argc, char** argv) { return RunPreviewTests(argc, argv); }
