#pragma once

#include "ui/PreviewPane.h"

class PdfCanvas;

// The PDF page's preview: the first page of the converted file as an image,
// scaled to fit the area and drawn again when the area changes size.
class PdfPreviewPane : public PreviewPane {
 public:
  PdfPreviewPane(wxWindow* parent, const wxString& notice, FailureText failureText);

  // Whether a page is on show, and its size in pixels as last drawn.
  bool HasPage() const;
  wxSize DrawnSize() const;

 protected:
  bool ShowOutput(const std::string& path, std::string& error) override;

 private:
  PdfCanvas* canvas = nullptr;  // owned by the window hierarchy
};
