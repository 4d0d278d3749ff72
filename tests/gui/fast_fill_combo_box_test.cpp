// The batch-filled style box must hold and give back exactly what a box
// filled item by item does, and stay a normal wxComboBox afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/frame.h>

#include "platform/StringBytes.h"
#include "ui/FastFillComboBox.h"
#include "gui_tests.h"

namespace {

// A failed toolkit assertion would otherwise open a box and stop the test.
int assertionsFailed = 0;

// Only counts, so the test runs on to its end; TearDown then turns a nonzero count into a failure
// of that test.
void CountAssertion(const wxString& /*file*/, int /*line*/, const wxString& /*func*/, const wxString& /*cond*/,
                    const wxString& /*msg*/) {
  ++assertionsFailed;
}

// Gives each test a hidden frame of its own as parent for the boxes, and fails the test if the
// toolkit asserted at any point up to TearDown.
class FastFillComboBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    assertionsFailed = 0;
    frame = new wxFrame(nullptr, wxID_ANY, "boxes");
  }
  void TearDown() override {
    // The boxes are children of the frame, so those a test has not destroyed itself go with it.
    frame->Destroy();
    EXPECT_EQ(assertionsFailed, 0);
  }

  // The reference: one Append call for each name, on a plain wxComboBox with the same style flags.
  wxComboBox* OneByOne(const std::vector<std::string>& names) const {
    auto* box = new wxComboBox(frame, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                               wxCB_READONLY | wxCB_DROPDOWN);
    for (const std::string& name : names) {
      box->Append(ToWx(name));
    }
    return box;
  }

  // The box under test gets all names in a single Append call. It is returned as a plain
  // wxComboBox, so the tests use it only through the base class.
  wxComboBox* AllAtOnce(const std::vector<std::string>& names) const {
    auto* box = new FastFillComboBox(frame, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                     wxCB_READONLY | wxCB_DROPDOWN);
    wxArrayString texts;
    for (const std::string& name : names) {
      texts.Add(ToWx(name));
    }
    box->Append(texts);
    return box;
  }

  wxFrame* frame = nullptr;  // destroyed through wx
};

// Names run from 0 to count - 1: Numbered(500) ends with extra-499.json at index 499.
std::vector<std::string> Numbered(int count) {
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    names.push_back("extra-" + std::to_string(i) + ".json");
  }
  return names;
}

struct FillCase {
  const char* name;
  std::vector<std::string> names;
  std::string sought;  // in other (ASCII) letter case: found case-insensitively
  int expectedIndex;
};

TEST_F(FastFillComboBoxTest, HoldsWhatAnItemByItemBoxHolds) {
  // Some literals are split because a hex escape swallows every hex digit after it: the b and e of
  // "berschrift" would otherwise become part of \x9c.
  const std::vector<FillCase> cases = {
      {"plain names", {"native.json", "Fancy.json", "plain.json"}, "FANCY.JSON", 1},
      {"UTF-8 letters", {"\xc3\x9c" "berschrift.json", "\xe6\x97\xa5.css", "na\xc3\xafve.json"}, "NA\xc3\xafVE.JSON", 2},
      {"bytes that are not UTF-8",
       {"caf\xe9.json", "\xff\xfe.css", std::string("a\x80") + "b.json", "\xed\xb2\x80.json", "\xc3", "ok.json"},
       "OK.json",
       5},
      {"five hundred", Numbered(500), "EXTRA-499.JSON", 499},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.name);
    wxComboBox* const before = OneByOne(c.names);
    wxComboBox* const box = AllAtOnce(c.names);
    // Must hold before the loop, which uses the box's indices on c.names.
    ASSERT_EQ(box->GetCount(), c.names.size());
    ASSERT_EQ(box->GetCount(), before->GetCount());
    for (unsigned int i = 0; i < box->GetCount(); ++i) {
      EXPECT_EQ(ToBytes(box->GetString(i)), ToBytes(before->GetString(i))) << i;
      // Both boxes could spoil a name in the same way, so the text is also compared with the bytes
      // that went in.
      EXPECT_EQ(ToBytes(box->GetString(i)), c.names[i]) << i;
    }
    const int found = box->FindString(ToWx(c.sought), false);
    EXPECT_EQ(found, c.expectedIndex);
    EXPECT_EQ(found, before->FindString(ToWx(c.sought), false));
    box->SetSelection(found);
    EXPECT_EQ(box->GetSelection(), found);
    EXPECT_EQ(ToBytes(box->GetValue()), c.names[static_cast<size_t>(found)]);
    before->Destroy();
    box->Destroy();
  }
}

TEST_F(FastFillComboBoxTest, StaysAnOrdinaryBoxAfterwards) {
  wxComboBox* const box = AllAtOnce({"a.json", "b.json", "c.json"});
  int marker = 0;
  // The box keeps only the untyped pointer, so a local variable can serve as the marker.
  box->SetClientData(2, &marker);
  EXPECT_EQ(box->GetClientData(2), &marker);
  EXPECT_EQ(box->GetClientData(0), nullptr);

  // Selected before the appends, to show that they do not move the selection.
  box->SetSelection(2);
  box->Append("d.json");
  box->Append(wxArrayString(1, "e.json"));
  const wxString more[] = {"f.json", "g.json"};
  box->Append(wxArrayString(2, more));  // a batch into a filled box
  // Three names from the first batch, then one, one and two more: 3 + 1 + 1 + 2 = 7.
  EXPECT_EQ(box->GetCount(), 7u);
  EXPECT_EQ(box->GetString(6), "g.json");
  EXPECT_EQ(box->GetSelection(), 2);

  // Deleting the first item moves the rest up by one: c.json goes from index 2 to 1 and has to
  // take its marker along.
  box->Delete(0);
  EXPECT_EQ(box->GetCount(), 6u);
  EXPECT_EQ(box->GetString(0), "b.json");
  EXPECT_EQ(box->GetClientData(1), &marker);

  box->Clear();
  EXPECT_EQ(box->GetCount(), 0u);
  box->Append(wxArrayString(2, more));  // empty again: the batch path once more
  EXPECT_EQ(box->GetCount(), 2u);
  EXPECT_EQ(box->GetString(1), "g.json");
  EXPECT_EQ(box->FindString("F.JSON", false), 0);
}

}  // namespace

// Defines the application object's factory but no main, because main below hands control to the
// test runner.
wxIMPLEMENT_APP_NO_MAIN(GuiTestApp);

int main(int argc, char** argv) { return RunGuiTests(argc, argv, [] { wxSetAssertHandler(CountAssertion); }); }
