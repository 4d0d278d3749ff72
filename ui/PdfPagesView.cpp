/*
 * Scrolls a column of pages and draws only those in sight. The column holds every page's box in
 * pixels, and `top` and `left` are the view's offset into it. Keys, wheel and scroll bars all end
 * in ScrollTo, which clamps the offset, repaints and reports a page change. Whatever alters the
 * layout first notes the place at the top, lays out again, then scrolls back to that place.
 * Painting takes its bitmaps from the kept list and trims the list afterwards.
 */
#include "ui/PdfPagesView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <wx/dcbuffer.h>
#include <wx/settings.h>

namespace {

// Pixels of pages kept drawn: a dozen or so at a common size, whatever the
// document's length; pages on screen are always kept.
constexpr long long kKeptPixels = 4LL * 1000 * 1000;
constexpr int kLinePixels = 40;
constexpr int kWheelLines = 3;
constexpr double kZoomStep = 1.25;

}  // namespace

PdfPagesView::PdfPagesView(wxWindow* parent)
    // Wanting every key: without it, Windows' dialog navigation takes Page
    // Up/Down (to change the notebook's page) and the arrows (to move the
    // focus) before the view sees them.
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
               wxVSCROLL | wxHSCROLL | wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS) {
  // Required for the buffered drawing in OnPaint, which fills the whole area itself, so nothing is
  // erased beforehand.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetMinSize(FromDIP(wxSize(200, 240)));
  AlwaysShowScrollbars(false, true);  // a bar that comes and goes would change the width to fit
  Bind(wxEVT_PAINT, &PdfPagesView::OnPaint, this);
  Bind(wxEVT_SIZE, &PdfPagesView::OnSize, this);
  Bind(wxEVT_MOUSEWHEEL, &PdfPagesView::OnWheel, this);
  Bind(wxEVT_KEY_DOWN, &PdfPagesView::OnKey, this);
  // A click takes the focus, without which the keys do not reach OnKey.
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
    SetFocus();
    event.Skip();
  });
  // OnPaint draws a frame while the view has the focus, so gaining or losing it needs a repaint.
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
    Refresh();
    event.Skip();
  });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
    Refresh();
    event.Skip();
  });
  for (const auto& type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                                 wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                                 wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE}) {
    Bind(type, &PdfPagesView::OnScroll, this);
  }
}

// A null `next` empties the view. The place is read before anything changes, as it only has
// meaning in the old layout.
void PdfPagesView::SetDocument(std::unique_ptr<PdfDocument> next) {
  const PageColumn::Place place = column.PlaceAt(top);
  document = std::move(next);
  // Kept bitmaps are matched by page number and size only, so the old document's could pass for
  // the new one's.
  kept.clear();
  points.clear();
  if (document) {
    for (int page = 0; page < document->PageCount(); ++page) {
      const wxSize size = document->PointSize(page);
      points.push_back({static_cast<double>(size.GetWidth()), static_cast<double>(size.GetHeight())});
    }
  }
  Relayout();
  // The same page and the same way down it; the last page when there are fewer now.
  ScrollTo(left, column.YOf(place));
  // ScrollTo repaints only when the offset moves, and a new document may well land on the same
  // one.
  Refresh();
  TellPage();
}

int PdfPagesView::CurrentPage() const { return column.CurrentPage(top, GetClientSize().GetHeight()); }

// At a limit further zooming does nothing: from 2.8, a factor of 1.25 gives 3.5, clamped to 3.0,
// and the next step returns early.
void PdfPagesView::ZoomBy(double factor) {
  const double next = std::clamp(zoom * factor, PageColumn::kMinZoom, PageColumn::kMaxZoom);
  if (next == zoom) {
    return;
  }
  const PageColumn::Place place = column.PlaceAt(top);
  zoom = next;
  kept.clear();
  Relayout();
  ScrollTo(left, column.YOf(place));
  Refresh();
}

// The inverse factor brings the zoom back to 1, within rounding, and leaves ZoomBy to keep the
// place and repaint.
void PdfPagesView::ResetZoom() { ZoomBy(1.0 / zoom); }

void PdfPagesView::Relayout() {
  column.Lay(points, GetClientSize().GetWidth(), zoom);
  UpdateScrollbars();
}

void PdfPagesView::UpdateScrollbars() {
  const wxSize area = GetClientSize();
  // The range is never less than the view, so a column that fits leaves the bar nothing to scroll.
  SetScrollbar(wxVERTICAL, top, area.GetHeight(), std::max(column.Height(), area.GetHeight()));
  SetScrollbar(wxHORIZONTAL, left, area.GetWidth(), std::max(column.Width(), area.GetWidth()));
}

// Callers may pass any offset. With a column 1000 pixels high in a view of 300, a `y` of 950
// becomes 700; a column that fits stays at 0.
void PdfPagesView::ScrollTo(int x, int y) {
  const wxSize area = GetClientSize();
  const int nextTop = std::clamp(y, 0, std::max(0, column.Height() - area.GetHeight()));
  const int nextLeft = std::clamp(x, 0, std::max(0, column.Width() - area.GetWidth()));
  if (nextTop != top || nextLeft != left) {
    top = nextTop;
    left = nextLeft;
    Refresh();
  }
  // Done even when the offset stays, since the column or view size may have changed.
  UpdateScrollbars();
  TellPage();
}

void PdfPagesView::TellPage() {
  const int page = document ? CurrentPage() : -1;
  const int count = document ? column.PageCount() : -1;
  // What was told is stored only when there is a callback, so a change before one is set is told
  // at the next check. It is stored before the call, so a callback that scrolls does not repeat
  // the same news.
  if ((page != toldPage || count != toldCount) && pageChanged) {
    toldPage = page;
    toldCount = count;
    pageChanged();
  }
}

// Needs a document and a valid page. The reference stays good while other entries come and go, as
// list nodes do not move, but ends when its own entry is erased.
const wxBitmap& PdfPagesView::PageBitmap(int page) {
  const PageColumn::Box& box = column.PageBox(page);
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    // The size is compared too, because resizing the view changes the boxes without clearing the
    // list.
    if (it->page == page && it->bitmap.GetWidth() == box.width && it->bitmap.GetHeight() == box.height) {
      // Moves the entry to the front without copying it, which keeps the list in the order OnPaint
      // trims by.
      kept.splice(kept.begin(), kept, it);
      return kept.front().bitmap;
    }
  }
  kept.push_front({page, wxBitmap(document->Render(page, wxSize(box.width, box.height)))});
  return kept.front().bitmap;
}

void PdfPagesView::OnPaint(wxPaintEvent& /*event*/) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
  dc.Clear();
  const wxSize area = GetClientSize();
  if (document) {
    const auto [first, last] = column.PagesIn(top, area.GetHeight());
    long long shownPixels = 0;
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // With no page in sight `first` is -1, and the loop does not run.
    for (int page = first; page >= 0 && page <= last; ++page) {
      const PageColumn::Box& box = column.PageBox(page);
      const wxPoint at(box.x - left, box.y - top);
      // One pixel larger on each side, so that the page does not cover its outline.
      dc.DrawRectangle(at.x - 1, at.y - 1, box.width + 2, box.height + 2);
      const wxBitmap& bitmap = PageBitmap(page);
      if (bitmap.IsOk()) {
        dc.DrawBitmap(bitmap, at);
      }
      if (page == first) {
        drawnSize = wxSize(box.width, box.height);
      }
      shownPixels += static_cast<long long>(box.width) * box.height;
    }
    // Pages drawn longest ago go first; those on screen stay.
    long long keptPixels = 0;
    // The running total goes from the latest drawn to the oldest. With off-screen bitmaps of 1000
    // x 1000, the fourth reaches exactly 4 million and stays; the fifth makes 5 million and goes.
    // Pages in sight that need more than that raise the limit to their own sum.
    for (auto it = kept.begin(); it != kept.end();) {
      keptPixels += static_cast<long long>(it->bitmap.GetWidth()) * it->bitmap.GetHeight();
      const bool onScreen = it->page >= first && it->page <= last;
      if (!onScreen && keptPixels > std::max(kKeptPixels, shownPixels)) {
        it = kept.erase(it);
      } else {
        ++it;
      }
    }
  }
  if (HasFocus()) {
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT), 2));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(1, 1, area.GetWidth() - 1, area.GetHeight() - 1);
  }
}

void PdfPagesView::OnSize(wxSizeEvent& event) {
  // Taken before Relayout, since a new width rescales the pages and the same offset would then
  // show another part.
  const PageColumn::Place place = column.PlaceAt(top);
  Relayout();
  ScrollTo(left, column.YOf(place));
  Refresh();
  event.Skip();
}

void PdfPagesView::OnScroll(wxScrollWinEvent& event) {
  const bool vertical = event.GetOrientation() == wxVERTICAL;
  const int page = vertical ? GetClientSize().GetHeight() : GetClientSize().GetWidth();
  int at = vertical ? top : left;
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_SCROLLWIN_TOP) {
    at = 0;
  } else if (type == wxEVT_SCROLLWIN_BOTTOM) {
    // Past the furthest offset; ScrollTo clamps it to the end.
    at = vertical ? column.Height() : column.Width();
  } else if (type == wxEVT_SCROLLWIN_LINEUP) {
    at -= kLinePixels;
  } else if (type == wxEVT_SCROLLWIN_LINEDOWN) {
    at += kLinePixels;
  } else if (type == wxEVT_SCROLLWIN_PAGEUP) {
    at -= page;
  } else if (type == wxEVT_SCROLLWIN_PAGEDOWN) {
    at += page;
  } else {
    // Dragging the thumb, or letting it go, gives the position itself.
    at = event.GetPosition();
  }
  if (vertical) {
    ScrollTo(left, at);
  } else {
    ScrollTo(at, top);
  }
}

void PdfPagesView::OnWheel(wxMouseEvent& event) {
  // Kept at 1 or more, as it is divided by below.
  const int delta = std::max(event.GetWheelDelta(), 1);
  // May be a fraction on fine wheels: a rotation of 60 with a delta of 120 is half a notch, which
  // scrolls 60 pixels.
  const double notches = static_cast<double>(event.GetWheelRotation()) / delta;
  if (event.ControlDown()) {
    ZoomBy(std::pow(kZoomStep, notches));
    return;
  }
  const int pixels = static_cast<int>(std::lround(notches * kWheelLines * kLinePixels));
  // A positive rotation means right on the horizontal axis but up on the vertical one, hence the
  // opposite signs.
  if (event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL) {
    ScrollTo(left + pixels, top);
  } else {
    ScrollTo(left, top - pixels);
  }
}

void PdfPagesView::OnKey(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  const wxSize area = GetClientSize();
  // Shift is allowed beside Ctrl because plus is a shifted key on many keyboards.
  if (event.GetModifiers() == wxMOD_CONTROL || event.GetModifiers() == (wxMOD_CONTROL | wxMOD_SHIFT)) {
    if (key == '+' || key == '=' || key == WXK_NUMPAD_ADD) {
      ZoomBy(kZoomStep);
      return;
    }
    if (key == '-' || key == WXK_NUMPAD_SUBTRACT) {
      ZoomBy(1 / kZoomStep);
      return;
    }
    if (key == '0' || key == WXK_NUMPAD0) {
      ResetZoom();
      return;
    }
  }
  // Given every key, the view moves the focus on with Tab itself.
  if (key == WXK_TAB && (event.GetModifiers() == wxMOD_NONE || event.GetModifiers() == wxMOD_SHIFT)) {
    Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
    return;
  }
  if (event.GetModifiers() != wxMOD_NONE) {
    event.Skip();
    return;
  }
  // A page of the view less a line, so that a line stays in sight.
  const int pageStep = std::max(area.GetHeight() - kLinePixels, kLinePixels);
  // In a view 300 pixels high the step is 260; below 80 pixels it stays at 40, so the keys still
  // move the page.
  switch (key) {
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN:
    case WXK_SPACE:
      ScrollTo(left, top + pageStep);
      return;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP:
      ScrollTo(left, top - pageStep);
      return;
    case WXK_HOME:
    case WXK_NUMPAD_HOME:
      ScrollTo(left, 0);
      return;
    case WXK_END:
    case WXK_NUMPAD_END:
      ScrollTo(left, column.Height());
      return;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
      ScrollTo(left, top + kLinePixels);
      return;
    case WXK_UP:
    case WXK_NUMPAD_UP:
      ScrollTo(left, top - kLinePixels);
      return;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
      ScrollTo(left + kLinePixels, top);
      return;
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
      ScrollTo(left - kLinePixels, top);
      return;
    default:
      event.Skip();  // Escape and Enter reach the window
  }
}
