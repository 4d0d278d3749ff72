// The options window built in-process on a real (Xvfb) display.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "config/FileConfigStore.h"
#include "platform/StringBytes.h"
#include "ui/QuorelFrame.h"
#include "installation.h"
#include "test_host.h"
#include "settings_said.h"
#include "test_files.h"
#include "gui_tests.h"

namespace fs = std::filesystem;

namespace {

// Taken from the window's own class, so the lookups by id here follow any change of the numbers
// there.
constexpr int kSaveId = QuorelFrame::kSaveId;
constexpr int kCancelId = QuorelFrame::kCancelId;


// A wxFrame must be ended with Destroy rather than delete, since events for it may still be
// queued; wx deletes it once they are handled. The tests declare the store and the installation
// before the frame, so Destroy is called before those two go.
struct FrameDestroyer {
  void operator()(wxFrame* frame) const { frame->Destroy(); }
};
using FramePtr = std::unique_ptr<QuorelFrame, FrameDestroyer>;

// The host of every window a test opens; its boxes are recorded.
TestHost& Host() {
  // Built on first use and shared by all tests in this program. Its recorded boxes add up from
  // test to test, so a test that checks them first notes how many there are.
  static TestHost host;
  return host;
}

FramePtr OpenWindow(FileConfigStore* store, const std::string& document, const Installation& installation) {
  FramePtr frame(new QuorelFrame(store, document, installation.path, Host().ForWindow()));
  frame->Show(true);
  // Handles the events that showing the window has queued, so that sizes and positions can be read
  // by the caller.
  wxYield();
  return frame;
}

// The notebook, wherever it sits below `window` (on the frame's panel).
wxNotebook* NotebookOf(wxWindow* window) {
  // Depth first: a child is tested itself before its own children are searched, and the first
  // notebook found ends the search. Null means there is none below this window.
  for (wxWindow* child : window->GetChildren()) {
    if (auto* notebook = dynamic_cast<wxNotebook*>(child)) {
      return notebook;
    }
    if (wxNotebook* below = NotebookOf(child)) {
      return below;
    }
  }
  return nullptr;
}

// Finds the first control of the given type among the direct children of a page; controls nested
// deeper are not seen. Returns null when there is no notebook, no such page or no such control, so
// callers test the result before they rely on it.
template <typename Control>
Control* ControlOnPage(wxWindow* frame, size_t page) {
  wxNotebook* notebook = NotebookOf(frame);
  if (notebook == nullptr || page >= notebook->GetPageCount()) {
    return nullptr;
  }
  for (wxWindow* child : notebook->GetPage(page)->GetChildren()) {
    if (auto* control = dynamic_cast<Control*>(child)) {
      return control;
    }
  }
  return nullptr;
}

// Positions of the tabs in the notebook; a change of tab order must be repeated here.
constexpr size_t kPdfPage = 0;
constexpr size_t kHtmlPage = 1;

// Gives "(none)" both for a missing box and for a box without a selection, so a test can compare
// plain text in either case.
std::string Selected(wxWindow* frame, size_t page) {
  const wxComboBox* box = ControlOnPage<wxComboBox>(frame, page);
  if (box == nullptr || box->GetSelection() == wxNOT_FOUND) {
    return "(none)";
  }
  return ToBytes(box->GetString(static_cast<unsigned>(box->GetSelection())));
}

// The asserts leave only this function, not the test that called it; the failure is still
// recorded. SetSelection sends no selection event, so a test that saves afterwards relies on the
// window reading the box itself.
void Choose(wxWindow* frame, size_t page, const std::string& style) {
  wxComboBox* box = ControlOnPage<wxComboBox>(frame, page);
  ASSERT_NE(box, nullptr);
  const int index = box->FindString(ToWx(style), true);
  ASSERT_NE(index, wxNOT_FOUND) << style;
  box->SetSelection(index);
}

// Clicks a button inside a loop of our own and returns the status the window
// ended that loop with; -1 when it did not end it within ten seconds.
int ClickAndRunLoop(wxWindow* frame, int buttonId) {
  // A missing button gives -2, distinct from the -1 of the timeout, and no loop is started.
  wxWindow* button = frame->FindWindow(buttonId);
  if (button == nullptr) {
    return -2;
  }
  wxGUIEventLoop loop;
  wxTimer guard;
  // Without this guard a window that never ends the loop would hang the whole test program.
  guard.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.ScheduleExit(-1); });
  guard.StartOnce(10000);
  // The click is queued before the loop runs and handled inside it, because the window can end
  // only a loop that is already running. Sent directly, the click would come before Run.
  wxTheApp->CallAfter([button, buttonId] {
    wxCommandEvent click(wxEVT_BUTTON, buttonId);
    // The event is made by hand, so it must name its sender as a real click does. As a command
    // event it then travels from the button up to its parents until a handler takes it.
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
  });
  return loop.Run();
}

// The first folder decides the page: pdf for the first, html for the second. The text file is
// there to be left out of the list, so of the three html entries two are offered.
const std::vector<std::string> kStyles = {"pdf/native.json", "pdf/Fancy.json", "pdf/plain.json",
                                          "html/html4css1.css", "html/dark.css", "html/template.txt"};

// Checks the window without running a loop: titles, labels, parents, spacing in pixels, smallest
// size and visible tabs. Moving or renaming a control in the window means changing the numbers or
// texts here.
TEST(OptionsWindow, BuildsTheTwoPagesAndButtons) {
  const Installation installation(kStyles);
  FileConfigStore store(installation.ConfigPath());
  const FramePtr frame = OpenWindow(&store, "doc.rst", installation);

  EXPECT_EQ(frame->GetTitle(), "Quorel");
  wxNotebook* notebook = NotebookOf(frame.get());
  ASSERT_NE(notebook, nullptr);
  ASSERT_EQ(notebook->GetPageCount(), 2u);
  EXPECT_EQ(notebook->GetPageText(kPdfPage), "PDF Conversion Options");
  EXPECT_EQ(notebook->GetPageText(kHtmlPage), "HTML Conversion Options");
  for (size_t page : {kPdfPage, kHtmlPage}) {
    const wxStaticText* label = ControlOnPage<wxStaticText>(frame.get(), page);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetLabel(), "Style:");
    const wxComboBox* box = ControlOnPage<wxComboBox>(frame.get(), page);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->HasFlag(wxCB_READONLY));
  }
  const wxComboBox* htmlBox = ControlOnPage<wxComboBox>(frame.get(), kHtmlPage);
  EXPECT_EQ(htmlBox->GetCount(), 2u) << "the template is not offered";

  wxWindow* save = frame->FindWindow(kSaveId);
  wxWindow* cancel = frame->FindWindow(kCancelId);
  ASSERT_NE(dynamic_cast<wxButton*>(save), nullptr);
  ASSERT_NE(dynamic_cast<wxButton*>(cancel), nullptr);
  // The mnemonic's ampersand is removed to compare the word a person reads; the raw labels are
  // compared just below.
  EXPECT_EQ(wxControl::RemoveMnemonics(save->GetLabel()), "Save");
  EXPECT_EQ(wxControl::RemoveMnemonics(cancel->GetLabel()), "Cancel");
  EXPECT_EQ(save->GetLabel(), "&Save") << "a mnemonic";
  EXPECT_EQ(cancel->GetLabel(), "&Cancel");
  // One panel holds the notebook and the buttons, the frame's only child:
  // a panel moves the focus with Tab and takes the mnemonics.
  ASSERT_EQ(frame->GetChildren().GetCount(), 1u);
  // The count has been asserted to be one, so GetFirst cannot be null here.
  auto* panel = dynamic_cast<wxPanel*>(frame->GetChildren().GetFirst()->GetData());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(save->GetParent(), panel);
  EXPECT_EQ(cancel->GetParent(), panel);
  EXPECT_EQ(notebook->GetParent(), panel);
  // As the frame's single child the panel fills the client area, which lets the positions below be
  // measured against the frame's client size.
  EXPECT_EQ(panel->GetSize(), frame->GetClientSize());

  // GNOME's spacing: 12 px around the groups, 6 px between the buttons and
  // between a label and its list, the label centred on the list's line;
  // Cancel left of Save at the right end of their row.
  const wxSize client = frame->GetClientSize();
  // wxRect gives the last pixel inside as right and bottom, so 1 is added to get the edge. A
  // button at x 100 and 80 wide has right 179 and edge 180; with a gap of 6 the next one starts at
  // 186.
  EXPECT_EQ(save->GetRect().GetRight() + 1, client.GetWidth() - 12);
  EXPECT_EQ(save->GetRect().GetBottom() + 1, client.GetHeight() - 12);
  EXPECT_EQ(cancel->GetRect().GetRight() + 1 + 6, save->GetRect().GetLeft());
  EXPECT_EQ(notebook->GetRect().GetTopLeft(), wxPoint(12, 12));
  EXPECT_EQ(notebook->GetRect().GetRight() + 1, client.GetWidth() - 12);
  EXPECT_EQ(notebook->GetRect().GetBottom() + 1 + 12, save->GetRect().GetTop());
  for (size_t page : {kPdfPage, kHtmlPage}) {
    const wxRect label = ControlOnPage<wxStaticText>(frame.get(), page)->GetRect();
    const wxRect box = ControlOnPage<wxComboBox>(frame.get(), page)->GetRect();
    EXPECT_EQ(label.GetLeft(), 12);
    EXPECT_EQ(box.GetTop(), 12);
    EXPECT_EQ(label.GetRight() + 1 + 6, box.GetLeft());
    // Compares the middles of both heights and allows one pixel for rounding. A label 17 high at
    // top 20 has its middle at 28.5, a box 34 high at top 12 at 29.0: a difference of 0.5 passes.
    EXPECT_NEAR(label.GetTop() + label.GetHeight() / 2.0, box.GetTop() + box.GetHeight() / 2.0, 1.0);
  }

  // Resizable, and the smallest size still shows every control.
  EXPECT_TRUE(frame->HasFlag(wxRESIZE_BORDER));
  // The width may not be made smaller than the layout asks for, while of the height it is only
  // required that some minimum is set.
  EXPECT_GE(frame->GetMinSize().GetWidth(), frame->GetBestSize().GetWidth());
  EXPECT_GT(frame->GetMinSize().GetHeight(), 0);

  // Both tab titles are shown at once: somewhere in the tab row each page's
  // tab answers a hit test (a tab scrolled out of sight answers none).
  std::vector<bool> tabSeen(notebook->GetPageCount(), false);
  const int width = notebook->GetSize().GetWidth();
  // Probes a grid of points 4 pixels apart over the top 40 pixels and the full width, so neither
  // the exact place nor the height of the tabs has to be known.
  for (int y = 2; y < 40; y += 4) {
    for (int x = 0; x < width; x += 4) {
      const int tab = notebook->HitTest(wxPoint(x, y));
      if (tab != wxNOT_FOUND) {
        tabSeen[static_cast<size_t>(tab)] = true;
      }
    }
  }
  EXPECT_TRUE(tabSeen[kPdfPage]);
  EXPECT_TRUE(tabSeen[kHtmlPage]);
}

// The flag keeps two cases apart that look the same in the style fields: a document recorded with
// empty styles, and one with no record at all.
struct PreselectionCase {
  const char* name;
  bool recorded;
  std::string pdfStyle;   // as recorded
  std::string htmlStyle;  // as recorded
  std::vector<std::string> styles;
  std::string expectedPdf;
  std::string expectedHtml;
};

TEST(OptionsWindow, Preselection) {
  // The rows fix these rules: letter case is ignored, but the whole name must match; of several
  // matches the first in the list wins; a recorded style that is gone leaves the box unselected.
  // Only an empty or absent record falls back to native.json and html4css1.css, and when these are
  // not installed nothing is selected. In the row with two matches, pdf/a/Fancy.json comes first
  // and is listed without its folder.
  const std::vector<PreselectionCase> cases = {
      {"recorded styles present", true, "plain.json", "dark.css", kStyles, "plain.json", "dark.css"},
      {"recorded in other letter case", true, "FANCY.JSON", "Dark.Css", kStyles, "Fancy.json", "dark.css"},
      {"recorded but gone", true, "gone.json", "gone.css", kStyles, "(none)", "(none)"},
      {"only a part of a name", true, "Fancy", "dark", kStyles, "(none)", "(none)"},
      {"recorded empty means not configured", true, "", "", kStyles, "native.json", "html4css1.css"},
      {"never configured", false, "", "", kStyles, "native.json", "html4css1.css"},
      {"never configured, defaults absent", false, "", "", {"pdf/plain.json", "html/dark.css"}, "(none)", "(none)"},
      {"first match in list order",
       true,
       "fancy.json",
       "DARK.css",
       {"pdf/a/Fancy.json", "pdf/fancy.json", "html/a/DARK.css", "html/dark.css"},
       "Fancy.json",
       "DARK.css"},
      {"no styles at all", false, "", "", {}, "(none)", "(none)"},
  };
  for (const PreselectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Installation installation(c.styles);
    if (c.recorded) {
      // The record has to be in the file before a store is opened on it.
      installation.Record("doc.rst", c.pdfStyle, c.htmlStyle);
    }
    FileConfigStore store(installation.ConfigPath());
    const FramePtr frame = OpenWindow(&store, "doc.rst", installation);
    EXPECT_EQ(Selected(frame.get(), kPdfPage), c.expectedPdf);
    EXPECT_EQ(Selected(frame.get(), kHtmlPage), c.expectedHtml);
  }
}

// An empty recordedPdf means that nothing is recorded for the document, whatever recordedHtml
// holds, as the test looks at the first alone.
struct SaveCase {
  const char* name;
  std::string recordedPdf;
  std::string recordedHtml;
  std::string choosePdf;  // "" leaves the box as it was preselected
  std::string chooseHtml;
  std::string expectedPdf;
  std::string expectedHtml;
};

TEST(OptionsWindow, SaveRecordsWhatIsSelectedAndEndsTheLoop) {
  // In the second row only the PDF box is changed, yet the HTML default html4css1.css is written
  // too: Save records both boxes, touched or not. In the third, the recorded fancy.json preselects
  // the listed Fancy.json, and that spelling replaces the recorded one. In the last, nothing
  // matches, so both boxes are unselected and empty names are written.
  const std::vector<SaveCase> cases = {
      {"both chosen", "", "", "plain.json", "dark.css", "plain.json", "dark.css"},
      {"one page changed, both recorded", "", "", "Fancy.json", "", "Fancy.json", "html4css1.css"},
      {"preselected in other case, recorded as listed", "fancy.json", "DARK.CSS", "", "", "Fancy.json",
       "dark.css"},
      {"gone and not chosen, recorded empty", "gone.json", "gone.css", "", "", "", ""},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Installation installation(kStyles);
    // A second document in the same file, to show that saving one does not drop the other.
    installation.Record("other.rst", "plain.json", "dark.css");
    if (!c.recordedPdf.empty()) {
      installation.Record("doc.rst", c.recordedPdf, c.recordedHtml);
    }
    FileConfigStore store(installation.ConfigPath());
    const FramePtr frame = OpenWindow(&store, "doc.rst", installation);
    if (!c.choosePdf.empty()) {
      Choose(frame.get(), kPdfPage, c.choosePdf);
    }
    if (!c.chooseHtml.empty()) {
      Choose(frame.get(), kHtmlPage, c.chooseHtml);
    }
    // Zero is the window's status for success; a timeout or a missing button would give a negative
    // number.
    EXPECT_EQ(ClickAndRunLoop(frame.get(), kSaveId), 0);

    // A second store reads the file again, so the checks see what was written and not what the
    // first store holds in memory.
    const FileConfigStore written(installation.ConfigPath());
    EXPECT_EQ(written.GetVar("doc.rst", "pdf.style"), c.expectedPdf);
    EXPECT_EQ(written.GetVar("doc.rst", "html.style"), c.expectedHtml);
    EXPECT_EQ(written.GetVar("other.rst", "pdf.style"), "plain.json") << "other documents are kept";
  }
}

// Covers both starting points: without a configuration file none may appear, and an existing one
// must keep its exact bytes. A style is chosen each time, so there would be something to write.
TEST(OptionsWindow, CancelWritesNothing) {
  const Installation installation(kStyles);
  FileConfigStore store(installation.ConfigPath());
  {
    // The inner block ends this window before the second one is opened on the same path.
    const FramePtr frame = OpenWindow(&store, "doc.rst", installation);
    Choose(frame.get(), kPdfPage, "plain.json");
    EXPECT_EQ(ClickAndRunLoop(frame.get(), kCancelId), 0);
  }
  EXPECT_FALSE(fs::exists(installation.ConfigPath()));

  installation.Record("doc.rst", "Fancy.json", "dark.css");
  const std::string before = ReadWhole(installation.ConfigPath());
  // A new store is needed, as the first was opened before this record existed.
  FileConfigStore loaded(installation.ConfigPath());
  const FramePtr frame = OpenWindow(&loaded, "doc.rst", installation);
  Choose(frame.get(), kPdfPage, "plain.json");
  EXPECT_EQ(ClickAndRunLoop(frame.get(), kCancelId), 0);
  EXPECT_EQ(ReadWhole(installation.ConfigPath()), before);
}

// Every label and shown text in the window, however deep.
void CollectLabels(wxWindow* window, std::vector<std::string>& labels) {
  // IsShown tells only whether the control itself is hidden, not whether its parents are. Text on
  // the notebook page that is not in front is therefore collected too.
  if (auto* text = dynamic_cast<wxStaticText*>(window); text != nullptr && text->IsShown()) {
    labels.push_back(ToBytes(text->GetLabel()));
  }
  if (auto* text = dynamic_cast<wxTextCtrl*>(window); text != nullptr && text->IsShown()) {
    labels.push_back(ToBytes(text->GetValue()));
  }
  // Children are visited even when this window is hidden or is a text itself; the results are
  // appended in the order of the window tree.
  for (wxWindow* child : window->GetChildren()) {
    CollectLabels(child, labels);
  }
}

// Each page says once why its preview shows the sample instead of the document.
TEST(OptionsWindow, SaysWhyThePreviewShowsTheSample) {
  // The notice depends on the document alone, so the styles stay the same in all cases.
  const Installation installation(kStyles);
  const ScratchFolder scratch;
  const std::string empty = scratch.Path() + "/empty.rst";
  // The empty file must exist, or its case would give the notice for a missing document.
  WriteWhole(empty, "");
  struct Case {
    std::string document;
    std::string notice;
  };
  const std::vector<Case> cases = {
      {scratch.Path() + "/missing.rst", "Document not found: previewing Quorel's sample."},
      {empty, "Empty document: previewing Quorel's sample."},
      {scratch.Path(), "Not a regular file (a folder, a FIFO or a device): previewing Quorel's sample."},
      {"", "No document given: previewing Quorel's sample."},
  };
  for (const Case& c : cases) {
    FileConfigStore store(installation.ConfigPath());
    const FramePtr frame = OpenWindow(&store, c.document, installation);
    std::vector<std::string> labels;
    CollectLabels(frame.get(), labels);
    // Two, because there is one notice on each of the two pages. Whole texts are compared, so a
    // longer line that contains the notice does not count.
    EXPECT_EQ(std::count(labels.begin(), labels.end(), c.notice), 2) << c.document;
    EXPECT_EQ(ClickAndRunLoop(frame.get(), kCancelId), 0);
  }
}

// A recorded style found nowhere is previewed as a conversion would use it,
// and the page says so, naming it, whether the converter then fails or not.
TEST(OptionsWindow, SaysARecordedStyleIsNotFound) {
  const Installation installation(kStyles);
  installation.Record("doc.rst", "gone.json", "dark.css");
  FileConfigStore store(installation.ConfigPath());
  const FramePtr frame = OpenWindow(&store, "doc.rst", installation);
  EXPECT_EQ(Selected(frame.get(), kPdfPage), "(none)");
  // Only the start of the line is fixed; what follows depends on where this test's installation
  // lies.
  const std::string said = "Style not found: \"gone.json\" is not in ";
  bool found = false;
  // Polls for at most 100 times 50 ms, about five seconds, because the line may appear only after
  // the converter has ended. The sleep handles no events; the yield after it does.
  for (int i = 0; i < 100 && !found; ++i) {
    wxMilliSleep(50);
    wxYield();
    std::vector<std::string> labels;
    CollectLabels(frame.get(), labels);
    // A match at position 0, searched from position 0, is a test for "starts with".
    found = std::any_of(labels.begin(), labels.end(),
                        [&said](const std::string& label) { return label.rfind(said, 0) == 0; });
  }
  EXPECT_TRUE(found) << "no line says the recorded style is not found";
  EXPECT_EQ(ClickAndRunLoop(frame.get(), kCancelId), 0);
}

// The settings of an empty document path cannot be recorded: said once per
// format, the file still written with everything else, and a failure status.
TEST(OptionsWindow, EmptyDocumentPathWarnsTwiceAndStillWrites) {
  const Installation installation(kStyles);
  installation.Record("other.rst", "plain.json", "dark.css");
  FileConfigStore store(installation.ConfigPath());

  // Earlier tests may have left boxes with the shared host, so only what comes after this count
  // belongs to this test.
  const std::size_t earlier = Host().feedback.Boxes().size();
  const FramePtr frame = OpenWindow(&store, "", installation);
  // The window still ends its loop, but with 1 instead of 0.
  EXPECT_EQ(ClickAndRunLoop(frame.get(), kSaveId), 1);

  const std::vector<std::string> lines = Host().feedback.Lines();
  // Skips the earlier lines and expects exactly two equal ones. The number of boxes serves as the
  // offset, which needs one line for each box.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(earlier), lines.end()),
            std::vector<std::string>(2, "error: bad rst file"));
  const FileConfigStore written(installation.ConfigPath());
  EXPECT_EQ(written.GetVar("other.rst", "pdf.style"), "plain.json");
  // The single entry is that of other.rst; none may have been made for the empty path.
  EXPECT_EQ(written.Variables().size(), 1u);
}

TEST(OptionsWindow, SaveThatCannotWriteEndsWithFailureStatus) {
  const Installation installation(kStyles);
  FileConfigStore store(installation.ConfigPath());
  // Made after the store is opened, so opening finds no file and only the save fails. A folder in
  // the way also stops a user who may write everywhere, which file permissions would not.
  fs::create_directory(installation.ConfigPath());  // nothing can replace a folder by a file

  const std::size_t earlier = Host().feedback.Boxes().size();
  const FramePtr frame = OpenWindow(&store, "doc.rst", installation);
  EXPECT_NE(ClickAndRunLoop(frame.get(), kSaveId), 0);
  // Exactly one new box; the assert also makes sure that back() below has an element to return.
  ASSERT_EQ(Host().feedback.Boxes().size(), earlier + 1);
  EXPECT_EQ(Host().feedback.Boxes().back().caption, "error");
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(GuiTestApp);

int main(int argc, char** argv) {
  // The windows preview with converters that end at once: these tests are
  // about the window, and the real converters would only cost time.
  const ScratchFolder bin("quorel-window-bin");
  // The names under which the windows look for the two converters on the PATH.
  for (const char* name : {"rst2pdf", "rst2html"}) {
    const std::string path = bin.Path() + "/" + name;
    WriteWhole(path, "#!/bin/sh\nexit 0\n");
    // Without the execute permission the scripts could not be started as programs.
    fs::permissions(path, fs::perms::owner_all);
  }
  // Put in front of the old PATH, so these scripts are found before any installed converter while
  // the shell and other tools stay reachable. It must be set before the tests run, because child
  // processes inherit it; the folder lasts until main returns.
  setenv("PATH", (bin.Path() + ":" + getenv("PATH")).c_str(), 1);
  return RunGuiTests(argc, argv);
}
