#pragma once

#include <memory>
#include <string>

#include <wx/gdicmn.h>
#include <wx/image.h>

// A PDF file, read into memory once (the file may go afterwards), whose
// pages are drawn one at a time, at any size, when they are wanted: what it
// holds does not grow with the pages drawn.
class PdfDocument {
 public:
  virtual ~PdfDocument() = default;
  virtual int PageCount() const = 0;
  // Page `index`'s size in points (from 0; each page may have its own).
  virtual wxSize PointSize(int index) const = 0;
  // Page `index` scaled to `pixels` (its aspect kept by the caller), on white.
  virtual wxImage Render(int index, const wxSize& pixels) const = 0;
};

// Null with `error` set when the file cannot be read or holds no page.
std::unique_ptr<PdfDocument> OpenPdfDocument(const std::string& path, std::string& error);
