// The converter's complaints below a preview, in-process on a real (Xvfb)
// display with the real converters: a list for a faulty document, none for
// a clean one, a name for screen readers, and a row that opens the document
// in the user's editor at its line (a stand-in editor records its arguments).
#include <wx/dataview.h>

#include "preview_fixtures.h"
#include "ui/AccessibleName.h"

namespace {

using namespace preview_fixtures;

const std::string kDocuments = std::string(QUOREL_FIXTURES) + "/converter_messages/";

class ComplaintListTest : public PaneTest {
 protected:
  void SetUp() override {
    PaneTest::SetUp();
    // real-conv DOCUMENT OUTPUT: the real converter on a fixture document,
    // chosen by the style's name.
    WriteScript(standIns->bin + "/real-conv", "case \"$2\" in\n"
                                              "  *.pdf) exec /usr/bin/rst2pdf \"" + kDocuments + "$1\" -o \"$2\" ;;\n"
                                              "  *) exec /usr/bin/rst2html \"" + kDocuments + "$1\" \"$2\" ;;\n"
                                              "esac\n");
    WriteScript(standIns->bin + "/gedit", "printf '%s\\n' \"$@\" > \"" + EditorRecord() + ".part\"\n"
                                          "mv \"" + EditorRecord() + ".part\" \"" + EditorRecord() + "\"\n");
    fs::remove(EditorRecord());
  }
  void TearDown() override {
    fs::remove(EditorRecord());
    unsetenv("VISUAL");
    PaneTest::TearDown();
  }
  static std::string EditorRecord() { return standIns->bin + "/editor.args"; }

  PreviewPane* Converted(std::size_t format, const std::string& document) {
    auto* pane = format == 0 ? static_cast<PreviewPane*>(MakePane<PdfPreviewPane>(standIns->bin + "/real-conv", 0))
                             : MakePane<HtmlPreviewPane>(standIns->bin + "/real-conv", 1, std::string("/tmp"),
                                                         std::string("/nonexistent/quorel-webview.so"));
    pane->SetComplaintActions({[](ComplaintSeverity severity) { return ComplaintSeverityText(severity); }, {}});
    Select(document);
    Activate();
    EXPECT_TRUE(PumpUntil([pane] { return Settled(pane); }, 60000));
    wxTheApp->Yield(true);
    return pane;
  }
};

std::vector<std::vector<wxString>> Rows(wxDataViewListCtrl* list) {
  std::vector<std::vector<wxString>> rows;
  for (int row = 0; row < list->GetItemCount(); ++row) {
    rows.push_back({list->GetTextValue(row, 0), list->GetTextValue(row, 1), list->GetTextValue(row, 2)});
  }
  return rows;
}

struct ListCase {
  std::size_t format;
  const char* document;
  std::vector<std::vector<wxString>> rows;
};

TEST_F(ComplaintListTest, AFaultyDocumentListsTheComplaintsAndACleanOneNone) {
  const ListCase cases[] = {
      {0, "underline.rst", {{"Warning", "2", "Title underline too short."}}},
      {1, "reference.rst",
       {{"Error", "4", "Unknown target name: \"nowhere\"."}, {"Error", "4", "Unknown target name: \"missing\"."}}},
      {0, "image.rst", {{"Error", "", "Missing image file: " + kDocuments + "missing-picture.png"}}},
      {0, "clean.rst", {}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.document);
    frame.reset(new wxFrame(nullptr, wxID_ANY, "pane", wxDefaultPosition, wxSize(400, 500)));
    PreviewPane* pane = Converted(c.format, c.document);
    wxDataViewListCtrl* list = pane->ComplaintList();
    EXPECT_EQ(Rows(list), c.rows);
    EXPECT_EQ(list->IsShown(), !c.rows.empty());
    if (c.rows.empty()) {
      EXPECT_EQ(list->GetSize().GetHeight() > 0 && list->IsShownOnScreen(), false) << "takes no room";
    } else {
      EXPECT_GT(list->GetSize().GetHeight(), 40);
      EXPECT_EQ(AccessibleName(list), "The converter's messages about the document");
      EXPECT_TRUE(list->AcceptsFocusFromKeyboard());
    }
    if (const char* shot = getenv("QUOREL_SCREENSHOT_DIR")) {
      wxTheApp->Yield(true);
      const std::string command = "import -window root " + std::string(shot) + "/complaints-" + c.document + ".png";
      EXPECT_EQ(std::system(command.c_str()), 0);
    }
  }
}

TEST_F(ComplaintListTest, TheListFollowsTheStyleShown) {
  PreviewPane* pane = Converted(0, "underline.rst");
  ASSERT_EQ(pane->ComplaintList()->GetItemCount(), 1);
  Select("clean.rst");
  ASSERT_TRUE(PumpUntil([pane] { return Settled(pane) && pane->State().style == "clean.rst"; }, 60000));
  EXPECT_EQ(pane->ComplaintList()->GetItemCount(), 0);
  EXPECT_FALSE(pane->ComplaintList()->IsShown());
  Select("underline.rst");  // kept: shown at once
  EXPECT_EQ(pane->ComplaintList()->GetItemCount(), 1);
  EXPECT_TRUE(pane->ComplaintList()->IsShown());
}

TEST_F(ComplaintListTest, ActivatingARowOpensTheDocumentInTheEditorAtItsLine) {
  PreviewPane* pane = Converted(0, "underline.rst");
  std::vector<ConverterComplaint> opened;
  pane->SetComplaintActions({[](ComplaintSeverity severity) { return ComplaintSeverityText(severity); },
                             [&opened](const ConverterComplaint& complaint) { opened.push_back(complaint); }});
  wxDataViewListCtrl* list = pane->ComplaintList();
  ASSERT_EQ(list->GetItemCount(), 1);
  wxDataViewEvent activated(wxEVT_DATAVIEW_ITEM_ACTIVATED, list, list->RowToItem(0));
  list->ProcessWindowEvent(activated);
  ASSERT_EQ(opened.size(), 1U);
  EXPECT_EQ(opened[0].line, 2);
  EXPECT_EQ(opened[0].file, kDocuments + "underline.rst");
}

template <typename Control>
Control* FindControl(wxWindow* window) {
  if (auto* found = dynamic_cast<Control*>(window)) {
    return found;
  }
  for (wxWindow* child : window->GetChildren()) {
    if (Control* found = FindControl<Control>(child)) {
      return found;
    }
  }
  return nullptr;
}

TEST_F(WindowTest, ActivatingAComplaintStartsTheUsersEditorAtItsLine) {
  const std::string record = standIns->bin + "/editor.args";
  WriteScript(standIns->bin + "/gedit", "printf '%s\\n' \"$@\" > \"" + record + ".part\"\n"
                                        "mv \"" + record + ".part\" \"" + record + "\"\n");
  fs::remove(record);
  setenv("VISUAL", (standIns->bin + "/gedit").c_str(), 1);
  setenv("EDITOR", "vim", 1);
  auto* box = FindControl<wxComboBox>(frame.get());
  ASSERT_NE(box, nullptr);
  box->SetSelection(box->FindString("warn.json"));
  wxCommandEvent chosen(wxEVT_COMBOBOX, box->GetId());
  chosen.SetEventObject(box);
  box->GetEventHandler()->ProcessEvent(chosen);
  auto* list = FindControl<wxDataViewListCtrl>(frame.get());
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(PumpUntil([list] { return list->GetItemCount() == 1; }));
  EXPECT_EQ(list->GetTextValue(0, 2), "Title underline too short.");

  wxDataViewEvent activated(wxEVT_DATAVIEW_ITEM_ACTIVATED, list, list->RowToItem(0));
  list->ProcessWindowEvent(activated);
  ASSERT_TRUE(PumpUntil([&record] { return fs::exists(record); }));
  EXPECT_EQ(ReadWhole(record), "+2\n" + document + "\n");
  fs::remove(record);
  unsetenv("VISUAL");
  unsetenv("EDITOR");
}

// The desktop's own settings, in a folder of the test's: the default
// application for a ReST document is a stand-in that records its arguments.
// Set before GLib reads them, which it does once.
struct DesktopDefaults {
  ScratchFolder folder{"quorel-desktop"};
  std::string record = folder.Path() + "/viewer.args";

  DesktopDefaults() {
    fs::create_directories(folder.Path() + "/data/applications");
    WriteScript(folder.Path() + "/viewer", "printf '%s\\n' \"$@\" > \"" + record + ".part\"\n"
                                           "mv \"" + record + ".part\" \"" + record + "\"\n");
    WriteWhole(folder.Path() + "/data/applications/quorel-test-viewer.desktop",
               "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" + folder.Path() +
                   "/viewer --new-window %U\nMimeType=text/x-rst;text/plain;\n");
    WriteWhole(folder.Path() + "/mimeapps.list",
               "[Default Applications]\ntext/x-rst=quorel-test-viewer.desktop\ntext/plain=quorel-test-viewer.desktop\n");
    setenv("XDG_DATA_HOME", (folder.Path() + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
  }
};

DesktopDefaults* desktop = nullptr;

TEST_F(WindowTest, WithoutAGraphicalEditorTheDesktopsApplicationOpensTheDocument) {
  setenv("VISUAL", "vim", 1);  // a terminal editor: passed over
  unsetenv("EDITOR");
  auto* box = FindControl<wxComboBox>(frame.get());
  ASSERT_NE(box, nullptr);
  box->SetSelection(box->FindString("warn.json"));
  wxCommandEvent chosen(wxEVT_COMBOBOX, box->GetId());
  chosen.SetEventObject(box);
  box->GetEventHandler()->ProcessEvent(chosen);
  auto* list = FindControl<wxDataViewListCtrl>(frame.get());
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(PumpUntil([list] { return list->GetItemCount() == 1; }));

  wxDataViewEvent activated(wxEVT_DATAVIEW_ITEM_ACTIVATED, list, list->RowToItem(0));
  list->ProcessWindowEvent(activated);
  ASSERT_TRUE(PumpUntil([] { return fs::exists(desktop->record); }));
  EXPECT_EQ(ReadWhole(desktop->record), "--new-window\nfile://" + document + "\n");
  fs::remove(desktop->record);
  unsetenv("VISUAL");
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(GuiTestApp);

int main(int argc, char** argv) {
  DesktopDefaults defaults;
  desktop = &defaults;
  return RunPreviewTests(argc, argv);
}
