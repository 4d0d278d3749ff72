#pragma once

#include <vector>

#include <wx/gdicmn.h>

// The pages' sizes in points, read once when a PDF document is opened: what
// a PdfDocument answers about its pages without drawing one, whichever
// library draws them.
class PdfPageSizes {
 public:
  void Reserve(int count);
  // The next page's size, as it is shown (a page turned a quarter already
  // turned).
  void Add(double width, double height);
  int Count() const { return static_cast<int>(sizes.size()); }
  // Page `index`'s size to the nearest point; empty when there is no such page.
  wxSize Rounded(int index) const;
  // Page `index`'s size when it can be drawn at `pixels`: null when there is
  // no such page, nothing to draw into, or the page has no size.
  const wxRealPoint* Drawable(int index, const wxSize& pixels) const;

 private:
  std::vector<wxRealPoint> sizes;
};
