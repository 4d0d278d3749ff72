#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <memory>

#include <wx/bitmap.h>
#include <wx/window.h>

#include "ui/PageColumn.h"
#include "ui/PdfDocument.h"

// Every page of a PDF document, one below the other, to scroll through:
// mouse wheel, scroll bars, and while it has the focus Page Up/Down,
// Home/End and the arrows; Ctrl with plus, minus or 0 (or the wheel) zooms,
// from fitting the width. A page is drawn when it comes into view, and only
// the last few drawn are kept, so that memory stays the same however long
// the document is.
class PdfPagesView : public wxWindow {
 public:
  explicit PdfPagesView(wxWindow* parent);

  // Shows `next` at the place shown in the one before, as near as it allows.
  void SetDocument(std::unique_ptr<PdfDocument> next);
  bool HasDocument() const { return document != nullptr; }
  int PageCount() const { return column.PageCount(); }
  // From 0: the page the view is on.
  int CurrentPage() const;
  // Called when the current page or the page count changes.
  void WhenPageChanges(std::function<void()> changed) { pageChanged = std::move(changed); }

  void ZoomBy(double factor);
  void ResetZoom();
  double Zoom() const { return zoom; }
  // Scrolls to `y` pixels down the column (clamped).
  void ScrollTo(int x, int y);
  int ScrolledY() const { return top; }
  // The first page drawn last, its size; none before the first drawing.
  wxSize DrawnSize() const { return drawnSize; }
  std::size_t KeptPages() const { return kept.size(); }

 private:
  struct Kept {
    int page = 0;
    wxBitmap bitmap;
  };

  void Relayout();
  void UpdateScrollbars();
  const wxBitmap& PageBitmap(int page);
  void TellPage();

  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnScroll(wxScrollWinEvent& event);
  void OnWheel(wxMouseEvent& event);
  void OnKey(wxKeyEvent& event);

  std::unique_ptr<PdfDocument> document;
  std::vector<PageColumn::Size> points;
  PageColumn column;
  double zoom = 1.0;
  int top = 0;   // pixels scrolled down
  int left = 0;  // and across, when zoomed wider than the view
  std::list<Kept> kept;  // most recently drawn first
  wxSize drawnSize;
  std::function<void()> pageChanged;
  int toldPage = -1;
  int toldCount = -1;
};
