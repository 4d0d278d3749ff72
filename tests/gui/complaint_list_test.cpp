// The converter's complaints below a preview, in-process on a real (Xvfb)
// display with the real converters: a list for a faulty document, none for
// a clean one, a name for screen readers, and a row that opens the document
// in the user's editor at its line (a stand-in editor records its arguments).
#include <wx/dataview.h>

#include "preview_fixtures.h"
#include "platform/IndependentPrograms.h"
#include "ui/AccessibleName.h"

namespace {

using namespace preview_fixtures;

// Ends in a slash, so a document's name is appended to it directly.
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

  // Builds a pane for the format (0 is PDF, anything else HTML), selects the document as its style
  // and pumps events until the pane has settled. The wait is up to a minute because real
  // converters run. The expectation does not stop the helper: GoogleTest's ASSERT macros work only
  // in functions that return void.
  PreviewPane* Converted(std::size_t format, const std::string& document) {
    // The cast gives both arms of the conditional one type, since the two pane classes are
    // otherwise unrelated pointer types to the compiler.
    auto* pane = format == 0 ? static_cast<PreviewPane*>(MakePane<PdfPreviewPane>(standIns->bin + "/real-conv", 0))
                             : MakePane<HtmlPreviewPane>(standIns->bin + "/real-conv", 1, std::string("/tmp"),
                                                         std::string("/nonexistent/quorel-webview.so"));
    // The second action, the one for an activated row, is left empty here; a test that needs it
    // sets the actions again.
    pane->SetComplaintActions({[](ComplaintSeverity severity) { return ComplaintSeverityText(severity); }, {}});
    Select(document);
    Activate();
    EXPECT_TRUE(PumpUntil([pane] { return Settled(pane); }, 60000));
    wxTheApp->Yield(true);
    return pane;
  }
};

// Reads the list back as text, one entry per row with its three columns in order: severity, line
// and message.
std::vector<std::vector<wxString>> Rows(wxDataViewListCtrl* list) {
  std::vector<std::vector<wxString>> rows;
  for (int row = 0; row < list->GetItemCount(); ++row) {
    rows.push_back({list->GetTextValue(row, 0), list->GetTextValue(row, 1), list->GetTextValue(row, 2)});
  }
  return rows;
}

// One document, the format to show it in, and the rows expected in the order the list shows them.
struct ListCase {
  std::size_t format;
  const char* document;
  std::vector<std::vector<wxString>> rows;
};

// Covers one complaint, two on the same line that must both be kept, one without a line number
// (its cell stays empty) and none at all.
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
    // Each case gets a new frame and pane, so rows left by the case before cannot pass for its
    // own.
    frame.reset(new wxFrame(nullptr, wxID_ANY, "pane", wxDefaultPosition, wxSize(400, 500)));
    PreviewPane* pane = Converted(c.format, c.document);
    wxDataViewListCtrl* list = pane->ComplaintList();
    EXPECT_EQ(Rows(list), c.rows);
    EXPECT_EQ(list->IsShown(), !c.rows.empty());
    if (c.rows.empty()) {
      // A hidden control may still have a size, so what is ruled out is a height together with
      // being visible on screen.
      EXPECT_EQ(list->GetSize().GetHeight() > 0 && list->IsShownOnScreen(), false) << "takes no room";
    } else {
      EXPECT_GT(list->GetSize().GetHeight(), 40);
      EXPECT_EQ(AccessibleName(list), "The converter's messages about the document");
      EXPECT_TRUE(list->AcceptsFocusFromKeyboard());
    }
    // Pictures are taken only when the variable names a folder. The pending events are handled
    // first so that the list is painted before the root window is captured.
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
  // The pane had already settled on the former style, so the style's name is checked too: settled
  // alone could still describe the old result.
  ASSERT_TRUE(PumpUntil([pane] { return Settled(pane) && pane->State().style == "clean.rst"; }, 60000));
  EXPECT_EQ(pane->ComplaintList()->GetItemCount(), 0);
  EXPECT_FALSE(pane->ComplaintList()->IsShown());
  // No events are pumped between this selection and the checks, so the row has to be back by the
  // time Select returns.
  Select("underline.rst");  // kept: shown at once
  EXPECT_EQ(pane->ComplaintList()->GetItemCount(), 1);
  EXPECT_TRUE(pane->ComplaintList()->IsShown());
}

TEST_F(ComplaintListTest, ActivatingARowOpensTheDocumentInTheEditorAtItsLine) {
  PreviewPane* pane = Converted(0, "underline.rst");
  std::vector<ConverterComplaint> opened;
  // Replaces the actions set by Converted with a pair whose second one records the complaint
  // instead of starting an editor.
  pane->SetComplaintActions({[](ComplaintSeverity severity) { return ComplaintSeverityText(severity); },
                             [&opened](const ConverterComplaint& complaint) { opened.push_back(complaint); }});
  wxDataViewListCtrl* list = pane->ComplaintList();
  ASSERT_EQ(list->GetItemCount(), 1);
  // The event is built by hand in place of a double click. ProcessWindowEvent runs the handlers
  // before it returns, so the recorded complaint can be checked without pumping events.
  wxDataViewEvent activated(wxEVT_DATAVIEW_ITEM_ACTIVATED, list, list->RowToItem(0));
  list->ProcessWindowEvent(activated);
  ASSERT_EQ(opened.size(), 1U);
  EXPECT_EQ(opened[0].line, 2);
  EXPECT_EQ(opened[0].file, kDocuments + "underline.rst");
}

// Searches depth first, the window itself before its children, and returns the first control of
// the type, or null when there is none. Where a window holds several of one type, the order of the
// children decides.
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
  // Names a different editor from VISUAL, so the record made below also shows that VISUAL comes
  // before EDITOR.
  setenv("EDITOR", "vim", 1);
  auto* box = FindControl<wxComboBox>(frame.get());
  ASSERT_NE(box, nullptr);
  box->SetSelection(box->FindString("warn.json"));
  // SetSelection changes the box without sending an event, so the one a user's choice would send
  // is made and processed here.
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
  // Two lines mean two arguments: the line to go to, then the document's plain path.
  EXPECT_EQ(ReadWhole(record), "+2\n" + document + "\n");
  fs::remove(record);
  // The environment belongs to the whole process, so both variables would otherwise reach the
  // tests that run after this one.
  unsetenv("VISUAL");
  unsetenv("EDITOR");
}

// The desktop's own settings, in a folder of the test's: the default
// application for a ReST document is a stand-in that records its arguments.
// Set before GLib reads them, which it does once.
struct DesktopDefaults {
  // Must stay declared before the record, whose path is built from this folder when the members
  // are initialized.
  ScratchFolder folder{"quorel-desktop"};
  std::string record = folder.Path() + "/viewer.args";

  DesktopDefaults() {
    fs::create_directories(folder.Path() + "/data/applications");
    WriteScript(folder.Path() + "/viewer", "printf '%s\\n' \"$@\" > \"" + record + ".part\"\n"
                                           "mv \"" + record + ".part\" \"" + record + "\"\n");
    WriteWhole(folder.Path() + "/data/applications/quorel-test-viewer.desktop",
               "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" + folder.Path() +
                   "/viewer --new-window %U\nMimeType=text/x-rst;text/plain;\n");
    // What would run a program handed to it, and a terminal editor's entry.
    WriteScript(folder.Path() + "/runner", "printf '%s\\n' \"$@\" > \"" + folder.Path() + "/runner.args\"\n");
    // This entry is the default for program types only. Its script leaves runner.args behind when
    // started, and the tests take the absence of that file as proof that no program was handed
    // over.
    WriteWhole(folder.Path() + "/data/applications/quorel-test-runner.desktop",
               "[Desktop Entry]\nType=Application\nName=Runner\nExec=" + folder.Path() +
                   "/runner %f\nMimeType=application/x-msdownload;application/x-ms-dos-executable;"
                   "application/x-msi;application/x-executable;\n");
    WriteWhole(folder.Path() + "/data/applications/quorel-test-terminal.desktop",
               "[Desktop Entry]\nType=Application\nName=Terminal editor\nTerminal=true\nExec=" + folder.Path() +
                   "/viewer %F\nMimeType=text/x-tex;\n");
    // Ties each type to its entry: text to the viewer, programs to the runner, and TeX to the
    // entry that asks for a terminal.
    WriteWhole(folder.Path() + "/mimeapps.list",
               "[Default Applications]\ntext/x-rst=quorel-test-viewer.desktop\ntext/plain=quorel-test-viewer.desktop\n"
               "application/x-msdownload=quorel-test-runner.desktop\n"
               "application/x-ms-dos-executable=quorel-test-runner.desktop\n"
               "application/x-msi=quorel-test-runner.desktop\napplication/x-executable=quorel-test-runner.desktop\n"
               "text/x-tex=quorel-test-terminal.desktop\n");
    // Entries are looked up in the applications folder below XDG_DATA_HOME, while mimeapps.list
    // lies directly in XDG_CONFIG_HOME; hence the two different paths.
    setenv("XDG_DATA_HOME", (folder.Path() + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
  }
};

// Points to the object in main, which outlives the test run; null until main sets it.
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
  // The option comes from the entry's Exec line, and its %U turns the path into a file URI. Unlike
  // an editor, the viewer is given no line number.
  EXPECT_EQ(ReadWhole(desktop->record), "--new-window\nfile://" + document + "\n");
  fs::remove(desktop->record);
  unsetenv("VISUAL");
}

// docutils quotes the title it complains of; a title that reads like a
// message with a file name an editor takes for a command makes no row, and
// no editor and no desktop handler is ever given a name to run.
class ForgedComplaintTest : public WindowTest {
 protected:
  // Runs even when a test stops at a failed ASSERT, so files and variables never reach the next
  // test. Removing a file that was not made is no error.
  void TearDown() override {
    unsetenv("VISUAL");
    unsetenv("EDITOR");
    fs::remove(Record());
    fs::remove(desktop->record);
    fs::remove(desktop->folder.Path() + "/runner.args");
    fs::remove(fs::path(document).parent_path() / "payload.exe");
    WindowTest::TearDown();
  }
  std::string Record() const { return standIns->bin + "/gvim.args"; }

  // The document with `title`, shown with the style that complains of its underline.
  wxDataViewListCtrl* Complaining(const std::string& title) {
    // The underline has five characters, fewer than the titles the tests pass, which is what
    // brings about the genuine complaint.
    WriteWhole(document, title + "\n=====\n");
    auto* box = FindControl<wxComboBox>(frame.get());
    EXPECT_NE(box, nullptr);
    box->SetSelection(box->FindString("warn.json"));
    wxCommandEvent chosen(wxEVT_COMBOBOX, box->GetId());
    chosen.SetEventObject(box);
    box->GetEventHandler()->ProcessEvent(chosen);
    auto* list = FindControl<wxDataViewListCtrl>(frame.get());
    EXPECT_NE(list, nullptr);
    EXPECT_TRUE(PumpUntil([list] { return list->GetItemCount() >= 1; }));
    // The condition is never true, so events are pumped for the whole second.
    PumpUntil([] { return false; }, 1000);  // a late row would show now
    return list;
  }

  static void ActivateAll(wxDataViewListCtrl* list) {
    for (int row = 0; row < list->GetItemCount(); ++row) {
      wxDataViewEvent activated(wxEVT_DATAVIEW_ITEM_ACTIVATED, list, list->RowToItem(row));
      list->ProcessWindowEvent(activated);
    }
  }
};

TEST_F(ForgedComplaintTest, AQuotedTitleThatReadsLikeAMessageRunsNothingInTheEditor) {
  // Appends instead of replacing, so a second start of the editor would add lines and make the
  // comparison of the whole record fail.
  WriteScript(standIns->bin + "/gvim", "printf '%s\\n' \"$@\" >> \"" + Record() + "\"\n");
  setenv("VISUAL", (standIns->bin + "/gvim").c_str(), 1);
  unsetenv("EDITOR");
  const std::string marker = standIns->bin + "/ran";
  wxDataViewListCtrl* list = Complaining("+:!touch " + marker + ":1: (ERROR/3) Looks like a message");
  ASSERT_EQ(list->GetItemCount(), 1) << "the quote makes no row";
  EXPECT_EQ(list->GetTextValue(0, 2), "Title underline too short.");
  ActivateAll(list);
  ASSERT_TRUE(PumpUntil([this] { return fs::exists(Record()); }));
  // Gives a second start time to show, since the record may appear with the first one alone.
  PumpUntil([] { return false; }, 500);
  EXPECT_EQ(ReadWhole(Record()), "+2\n" + document + "\n");
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(ForgedComplaintTest, ARowNamingAProgramBesideTheDocumentHandsItToNoHandler) {
  const std::string payload = (fs::path(document).parent_path() / "payload.exe").string();
  // Name and first bytes are those of a Windows program, so a handler chosen by the file's own
  // type would be the runner.
  WriteWhole(payload, "MZ\x90");
  setenv("VISUAL", "vim", 1);  // a terminal editor: the desktop's application opens the file
  unsetenv("EDITOR");
  // An absolute name is how docutils names an included file: the row shows, but only a plain file opens, and
  // with what opens the document.
  wxDataViewListCtrl* list = Complaining(payload + ":1: (ERROR/3) Open me");
  // One row is the genuine complaint about the underline; the other, at index 1, comes from the
  // title and names the payload.
  ASSERT_EQ(list->GetItemCount(), 2);
  wxDataViewEvent activated(wxEVT_DATAVIEW_ITEM_ACTIVATED, list, list->RowToItem(1));
  list->ProcessWindowEvent(activated);
  ASSERT_TRUE(PumpUntil([] { return fs::exists(desktop->record); }));
  // The viewer is the document's application, not the payload's: the type of the named file has no
  // say in what opens it.
  EXPECT_EQ(ReadWhole(desktop->record), "--new-window\nfile://" + payload + "\n");
  EXPECT_FALSE(fs::exists(desktop->folder.Path() + "/runner.args"));
  // The record has to go first, or the one from the first activation would hide whether the second
  // opened anything.
  fs::remove(desktop->record);
  // A program opens nothing at all.
  fs::permissions(payload, fs::perms::owner_exec, fs::perm_options::add);
  list->ProcessWindowEvent(activated);
  // That nothing starts can only be seen by waiting, so the full second passes before the checks.
  PumpUntil([] { return false; }, 1000);
  EXPECT_FALSE(fs::exists(desktop->record));
  EXPECT_FALSE(fs::exists(desktop->folder.Path() + "/runner.args"));
}

// A desktop entry that wants a terminal (a terminal editor's) is passed
// over, as a terminal editor named in $VISUAL is: no window would show it.
TEST(DefaultApplication, AnEntryThatWantsATerminalIsPassedOver) {
  ScratchFolder scratch("quorel-terminal");
  const std::string tex = scratch.Path() + "/notes.tex";
  const std::string text = scratch.Path() + "/notes.txt";
  WriteWhole(tex, "\\section{x}\n");
  WriteWhole(text, "words\n");
  EXPECT_EQ(DefaultApplicationCommand(tex), std::vector<std::string>{});
  // The second path decides the application and the first is what it would open. The result is
  // empty although the text file has an application of its own, as the next check shows.
  EXPECT_EQ(DefaultApplicationCommandAs(text, tex), std::vector<std::string>{});
  EXPECT_EQ(DefaultApplicationCommand(text),
            (std::vector<std::string>{desktop->folder.Path() + "/viewer", "--new-window", "file://" + text}));
}

}  // namespace

// Supplies what wxWidgets needs to create the application but no main, so the one below can
// prepare the environment before the toolkit starts.
wxIMPLEMENT_APP_NO_MAIN(GuiTestApp);

int main(int argc, char** argv) {
  DesktopDefaults defaults;
  desktop = &defaults;
  return RunPreviewTests(argc, argv);
}
