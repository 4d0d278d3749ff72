// Every page of the PDF preview on a real (Xvfb) display: which page is
// shown, the keys that scroll and zoom, the place kept when a new
// conversion comes, and memory that does not grow with the pages drawn.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>

#include "ui/PdfPagesView.h"
#include "ui/PdfPreviewPane.h"
#include "gui_tests.h"
#include "pdf_files.h"
#include "test_files.h"

namespace {

// `count` pages of 200 by 300 points, each with a bar at its own height.
std::string PagesPdf(int count) {
  // Objects are numbered by position from 1: the catalog is 1, the page tree 2, and page i takes 3
  // + 2i for itself and 4 + 2i for its content. The second page (i = 1) is thus object 5 with
  // content 6. The page tree stays empty until the loop has gathered its kids.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (int page = 0; page < count; ++page) {
    const int pageObject = 3 + 2 * page;
    // Page 8 puts its bar at 20 + (296 % 260) = 56. The highest possible bar starts at 279 and is
    // 20 high, so it ends at 299, within the page's 300.
    const std::string content =
        "0.2 0.4 0.8 rg 20 " + std::to_string(20 + (page * 37) % 260) + " 160 20 re f\n";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Contents " +
                      std::to_string(pageObject + 1) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
    kids += std::to_string(pageObject) + " 0 R ";
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>";
  return PdfOfObjects(objects);
}

// Alternates between handling events and short sleeps, so timers and other work get time to
// finish; five turns take at least 25 ms.
void Pump(int turns = 5) {
  for (int turn = 0; turn < turns; ++turn) {
    wxTheApp->Yield(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

class PdfPagesTest : public testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "pages", wxDefaultPosition, wxSize(420, 640));
    // The pane is fed with finished states by hand, so no converter runs, and the callback for
    // problems has nothing to say.
    pane = new PdfPreviewPane(frame, wxString(), [](const ConversionProblem&) { return std::string(); });
    frame->Show();
    Pump();
  }
  void TearDown() override {
    frame->Destroy();
    // Destroy only queues the deletion, and these turns let it happen before the next test.
    Pump();
  }

  // Shows a converted file of `count` pages as a finished preview does.
  void ShowPages(int count) {
    // The counter gives each file a new name, so a second call looks like the output of a new
    // conversion.
    const std::string path = folder.Path() + "/doc-" + std::to_string(++shown) + ".pdf";
    WriteWhole(path, PagesPdf(count));
    PreviewState state;
    state.phase = PreviewState::Phase::kReady;
    state.output = path;
    pane->ShowState(state);
    Pump();
  }

  // The key as the focused view gets it; the view is drawn before the next.
  void Press(int key, bool control = false) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = key;
    event.m_controlDown = control;
    event.SetEventObject(pane->Pages());
    pane->Pages()->ProcessWindowEvent(event);
    // Paints at once, so that the page line, drawn size and kept pages read afterwards belong to
    // this key.
    pane->Pages()->Update();
    Pump(1);
  }

  std::string PageText() const { return pane->PageText().ToStdString(); }

  ScratchFolder folder{"quorel-pages-test"};
  wxFrame* frame = nullptr;
  PdfPreviewPane* pane = nullptr;
  int shown = 0;
};

TEST_F(PdfPagesTest, KeysScrollThroughThePagesAndTheLineSaysWhichIsShown) {
  ShowPages(40);
  EXPECT_EQ(PageText(), "Page 1 of 40");
  struct Step {
    int key;
    const char* shown;
  };
  // The steps build on each other: each starts from the page where the one before it ended.
  const std::vector<Step> steps = {
      {WXK_END, "Page 40 of 40"}, {WXK_HOME, "Page 1 of 40"}, {WXK_PAGEDOWN, "Page 2 of 40"},
      {WXK_PAGEDOWN, "Page 3 of 40"}, {WXK_PAGEUP, "Page 2 of 40"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key);
    Press(step.key);
    EXPECT_EQ(PageText(), step.shown);
  }
}

TEST_F(PdfPagesTest, ControlKeysZoomFromFittingTheWidth) {
  ShowPages(3);
  const wxSize fitted = pane->DrawnSize();
  ASSERT_GT(fitted.GetWidth(), 0);
  EXPECT_GT(fitted.GetWidth(), pane->Pages()->GetClientSize().GetWidth() * 8 / 10) << "fits the width";
  Press('+', true);
  EXPECT_GT(pane->DrawnSize().GetWidth(), fitted.GetWidth());
  // The first minus takes back the plus above, and the second goes below the fitted width.
  Press('-', true);
  Press('-', true);
  EXPECT_LT(pane->DrawnSize().GetWidth(), fitted.GetWidth());
  Press('0', true);
  EXPECT_EQ(pane->DrawnSize(), fitted);
}

TEST_F(PdfPagesTest, ANewConversionIsShownAtTheSamePlaceAsNearAsItAllows) {
  ShowPages(40);
  // Far enough down that the later file of 10 pages ends before this place, which forces the
  // fallback to its last page.
  for (int press = 0; press < 29; ++press) {
    Press(WXK_PAGEDOWN);
  }
  const std::string before = PageText();
  const int scrolled = pane->Pages()->ScrolledY();
  ShowPages(40);
  EXPECT_EQ(PageText(), before);
  // The same page number alone would allow a jump within the page, so the scroll offset must match
  // too.
  EXPECT_EQ(pane->Pages()->ScrolledY(), scrolled);
  ShowPages(10);
  EXPECT_EQ(PageText(), "Page 10 of 10") << "fewer pages now: the last";
}

TEST_F(PdfPagesTest, PagesDrawnLongAgoAreNotKept) {
  ShowPages(300);
  std::size_t most = 0;
  // The limit of 400 presses leaves room above the 299 page changes needed, and ends the loop if
  // the view gets stuck.
  for (int press = 0; press < 400 && PageText() != "Page 300 of 300"; ++press) {
    Press(WXK_PAGEDOWN);
    // Taken after every key, since the peak on the way matters and not just the number at the end.
    most = std::max(most, pane->Pages()->KeptPages());
  }
  EXPECT_EQ(PageText(), "Page 300 of 300");
  EXPECT_LE(most, 40U) << "a bounded number of pages drawn, however many were scrolled through";
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(GuiTestApp);

int main(int argc, char** argv) { return RunGuiTests(argc, argv); }
