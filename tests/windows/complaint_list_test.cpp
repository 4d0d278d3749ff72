// The converter's complaints below a preview, in-process in a real window
// under wine: one row each, hidden when there are none, a row activated
// hands its complaint on, and the name a screen reader reads for the list,
// asked the way one asks (Active Accessibility).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dataview.h>
#include <wx/frame.h>

#include "ui/AccessibleName.h"
#include "ui/PreviewPane.h"

namespace {

// A pane that shows nothing of its own: only its list is looked at.
class BarePane : public PreviewPane {
 public:
  explicit BarePane(wxWindow* parent)
      : PreviewPane(parent, wxString(), [](const ConversionProblem&) { return std::string(); }) {}

 protected:
  bool ShowOutput(const std::string& /*path*/, std::string& /*error*/) override { return true; }
};

class ComplaintListTest : public testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "complaints", wxDefaultPosition, wxSize(500, 400));
    pane = new BarePane(frame);
    pane->SetComplaintActions({[](ComplaintSeverity severity) { return severity == ComplaintSeverity::kError ? "Error" : "Warning"; },
                               [this](const ConverterComplaint& complaint) { opened.push_back(complaint); }});
    frame->Show();
  }
  void TearDown() override {
    frame->Destroy();
    wxTheApp->Yield(true);
  }
  void Show(const std::vector<ConverterComplaint>& complaints) {
    PreviewState state;
    state.phase = PreviewState::Phase::kReady;
    state.complaints = complaints;
    pane->ShowState(state);
    wxTheApp->Yield(true);
  }

  wxFrame* frame = nullptr;  // destroyed by the toolkit
  BarePane* pane = nullptr;
  std::vector<ConverterComplaint> opened;
};

TEST_F(ComplaintListTest, AFaultyDocumentIsListedAndActivatingARowOpensIt) {
  const std::vector<ConverterComplaint> complaints = {
      {ComplaintSeverity::kWarning, 2, "Title underline too short.", "C:\\docs\\a.rst"},
      {ComplaintSeverity::kError, 7, "Unknown target name: \"nowhere\".", "C:\\docs\\a.rst"}};
  Show(complaints);
  wxDataViewListCtrl* list = pane->ComplaintList();
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(list->GetTextValue(0, 0), "Warning");
  EXPECT_EQ(list->GetTextValue(0, 1), "2");
  EXPECT_EQ(list->GetTextValue(0, 2), "Title underline too short.");
  EXPECT_EQ(list->GetTextValue(1, 0), "Error");
  EXPECT_TRUE(list->IsShownOnScreen());
  EXPECT_GT(list->GetSize().GetHeight(), 40);
  EXPECT_TRUE(list->AcceptsFocusFromKeyboard());

  wxDataViewEvent activated(wxEVT_DATAVIEW_ITEM_ACTIVATED, list, list->RowToItem(1));
  list->ProcessWindowEvent(activated);
  ASSERT_EQ(opened.size(), 1U);
  EXPECT_EQ(opened[0], complaints[1]);

  Show({});
  EXPECT_EQ(list->GetItemCount(), 0);
  EXPECT_FALSE(list->IsShown());
}

TEST_F(ComplaintListTest, AScreenReaderReadsTheListsNameAndItsRows) {
  Show({{ComplaintSeverity::kWarning, 2, "Title underline too short.", ""}});
  wxDataViewListCtrl* list = pane->ComplaintList();
  EXPECT_EQ(AccessibleName(list), "The converter's messages about the document");
  // The rows are still the toolkit's: named by their first cell, the
  // others in their description.
  wxAccessible* accessible = list->GetAccessible();
  ASSERT_NE(accessible, nullptr);
  wxString name;
  wxString description;
  EXPECT_EQ(accessible->GetName(1, &name), wxACC_OK);
  EXPECT_EQ(name, "Warning");
  EXPECT_EQ(accessible->GetDescription(1, &description), wxACC_OK);
  EXPECT_TRUE(description.Contains("Title underline too short.")) << description;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  wxApp::SetInstance(new wxApp());  // owned by the toolkit from here
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    return 2;
  }
  const int status = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return status;
}
