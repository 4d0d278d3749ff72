#pragma once

#include "ui/PreviewPane.h"

class PdfPagesView;
class wxStaticText;

// The PDF page's preview: every page of the converted file, to scroll
// through and zoom, with "Page N of M" below. A new conversion is shown at
// the place shown before, as near as it allows.
class PdfPreviewPane : public PreviewPane {
 public:
  PdfPreviewPane(wxWindow* parent, const wxString& notice, FailureText failureText);

  // Whether a document is on show, and the size in pixels of its first
  // page in view as last drawn.
  bool HasPage() const;
  wxSize DrawnSize() const;
  PdfPagesView* Pages() const { return pages; }
  // "Page N of M", or "" with no document.
  wxString PageText() const;

 protected:
  bool ShowOutput(const std::string& path, std::string& error) override;

 private:
  PdfPagesView* pages = nullptr;      // owned by the window hierarchy
  wxStaticText* pageLine = nullptr;  // the "Page N of M" line
};
