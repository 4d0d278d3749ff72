#pragma once

#include <memory>
#include <string>

#include <wx/gdicmn.h>
#include <wx/image.h>

// The first page of a PDF file, read into memory once (the file may go
// afterwards) and drawn at any size.
class PdfFirstPage {
 public:
  virtual ~PdfFirstPage() = default;
  // The page's size in points.
  virtual wxSize PointSize() const = 0;
  // The page scaled to `pixels` (its aspect kept by the caller), on white.
  virtual wxImage Render(const wxSize& pixels) const = 0;
};

// Null with `error` set when the file cannot be read or holds no page.
std::unique_ptr<PdfFirstPage> OpenPdfFirstPage(const std::string& path, std::string& error);
