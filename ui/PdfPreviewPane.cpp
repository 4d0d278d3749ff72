/*
 * Shows a converted PDF inside the PreviewPane frame, with a stretching page view above a centred
 * page count. The base class hands finished files to ShowOutput, and the page view calls back when
 * its page changes, so that PageText rewrites the count.
 */
#include "ui/PdfPreviewPane.h"

#include <memory>
#include <string>
#include <utility>

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "messages/Said.h"
#include "platform/StringBytes.h"
#include "ui/PdfDocument.h"
#include "ui/PdfPagesView.h"

PdfPreviewPane::PdfPreviewPane(wxWindow* parent, const wxString& notice, FailureText failureText)
    : PreviewPane(parent, notice, std::move(failureText)) {
  auto* view = new wxPanel(ViewHolder(), wxID_ANY);
  auto* column = new wxBoxSizer(wxVERTICAL);
  pages = new PdfPagesView(view);
  // Without wxST_NO_AUTORESIZE, SetLabel would shrink the control to its text and the text would
  // no longer sit in the middle of the column.
  pageLine = new wxStaticText(view, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                              wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
  column->Add(pages, wxSizerFlags(1).Expand());
  column->Add(pageLine, wxSizerFlags().Expand().Border(wxTOP, 4));
  view->SetSizer(column);
  SetView(view);
  pages->WhenPageChanges([this] { pageLine->SetLabel(PageText()); });
}

bool PdfPreviewPane::HasPage() const { return pages->HasDocument(); }

wxSize PdfPreviewPane::DrawnSize() const { return pages->DrawnSize(); }

wxString PdfPreviewPane::PageText() const {
  if (!pages->HasDocument()) {
    return wxString();
  }
  // CurrentPage counts from 0: on the first of three pages it gives 0, shown as "Page 1 of 3".
  return ToWx(Fill(Said("Page %1 of %2"), {std::to_string(pages->CurrentPage() + 1), std::to_string(pages->PageCount())}));
}

bool PdfPreviewPane::ShowOutput(const std::string& path, std::string& error) {
  // Opened before the page view is touched, so a failure leaves the earlier document in place.
  std::unique_ptr<PdfDocument> document = OpenPdfDocument(path, error);
  if (!document) {
    return false;
  }
  pages->SetDocument(std::move(document));
  return true;
}
